// What the two lane forms of the sequential fault simulator share
// (faultwords: the faults of one sequence, a fault a lane; seqlanes: one
// fault over up to 64 sequences, a sequence a lane): the model as their
// walks read it, the faulty machines of a frame over 64 lanes, the walk of
// a graph over 64 lanes with some of its nodes forced, the graphs due in a
// frame, which graphs are monotone, and which faults of a graph have the
// same faulty machine.  Below both forms; builds on rails.h and seqstate.h.
#pragma once
#include <cstdint>
#include <vector>

#include "mudel.h"
#include "rails.h"

// A stuck-at fault: the node, the edge it forces there, the stuck value and
// the node's graph.
struct SeqFault {
  uint32_t node, forced_edge, stuck, graph;
};

// Faults of one graph under which it computes the same three-valued function
// of its inputs have the same faulty machine, so the same detections; a
// fault under which it computes the good function is never detected.  For
// `list` (faults grouped by graph, as seq_simul takes them; the lane tables
// prepared): rep[i] is the first fault of the list with the same function
// as fault i (i itself when none comes earlier), or UINT32_MAX when the
// function is the good one.  Graphs with more than six distinct inputs keep
// every fault apart.
void GroupEquivalentFaults(const std::vector<SeqFault>& list, std::vector<uint32_t>& rep);

namespace lanes {

constexpr uint64_t kAll = ~uint64_t(0);
constexpr uint32_t kNone = UINT32_MAX;

// A node's successors are slots of the evaluation arrays: slot 0 holds the
// terminal 0, slot 1 the terminal 1, slot i + 2 the node at position i.
struct LaneNode {
  uint32_t var;
  uint32_t s0, s1;
  uint16_t inv;      // 1 when inverted
  uint16_t delayed;  // 1 when the variable is read from the frame before
};
extern std::vector<LaneNode> lnodes;
// Per node: the lanes whose fault sits there and the edge they force.
extern std::vector<uint64_t> forcedMask, forcedEdge;

// The faulty machines of this frame and of the frame before, per variable: a
// lane differs from the good value only where the stamp is that frame's.
struct LaneValue {
  uint64_t stamp, v, x;
};
extern std::vector<LaneValue> cur, prev;
extern uint64_t frameStamp;

// The walk's slots during an evaluation (see WalkRails), of 64 lanes.
using Walks = WalkRails<uint64_t>;
extern std::vector<Walks> walks;

// Graphs due in this frame, in index order; graphs due in the next one.
extern std::vector<uint64_t> due;
extern uint32_t pending, cursor;
extern std::vector<uint32_t> nextList;
extern std::vector<uint64_t> nextMark;

// A good value byte as rails, every lane alike.
inline uint64_t OneRail(unsigned char b) { return -static_cast<uint64_t>(b == 1); }
inline uint64_t XRail(unsigned char b) { return -static_cast<uint64_t>(b == 'x'); }

inline void SetDue(uint32_t g) {
  uint64_t bit = uint64_t(1) << (g & 63);
  if (due[g >> 6] & bit) return;
  due[g >> 6] |= bit;
  ++pending;
  cursor = std::min(cursor, g >> 6);
}

inline uint32_t TakeDue() {
  while (due[cursor] == 0) ++cursor;
  uint64_t& w = due[cursor];
  uint32_t g = (cursor << 6) + static_cast<uint32_t>(__builtin_ctzll(w));
  w &= w - 1;
  --pending;
  return g;
}

// The forced edges: of the faults of a word, per node (the tables)...
struct MaskForcing {
  void Apply(uint32_t n, uint64_t& e, uint64_t& x) const {
    if (const uint64_t fm = forcedMask[n]) {
      e = (e & ~fm) | (forcedEdge[n] & fm);
      x &= ~fm;
    }
  }
};

// ... or of one fault in every lane.
struct OneForcing {
  uint32_t node;
  uint64_t edge;
  void Apply(uint32_t n, uint64_t& e, uint64_t& x) const {
    if (n == node) {
      e = edge;
      x = 0;
    }
  }
};

template <typename Good, typename Forcing = MaskForcing>
void Evaluate(uint32_t k, const Good& good, uint64_t& rv, uint64_t& rx, const Forcing& forcing = Forcing{}) {
  const uint32_t beg = Grps[k].g_beg;
  const LaneNode* nodes = lnodes.data() + beg;
  Walks* wk = walks.data();
  const LaneValue* vals[2] = {cur.data(), prev.data()};
  const uint64_t stamps[2] = {frameStamp, frameStamp - 1};
  for (uint32_t i = Grps[k].g_len; i-- > 0;) {
    const LaneNode& w = nodes[i];
    uint64_t v, x;
    const LaneValue& lv = vals[w.delayed][w.var];
    if (lv.stamp == stamps[w.delayed]) {
      v = lv.v;
      x = lv.x;
    } else {
      good.Read(w.delayed, w.var, v, x);
    }
    uint64_t e = v ^ -static_cast<uint64_t>(w.inv);
    forcing.Apply(beg + i, e, x);
    WalkStep(e, x, wk[w.s1], wk[w.s0], wk[i + 2]);
  }
  WalkValue(wk[2], rv, rx);
}

template <typename T>
void Free(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// The model checks and tables both lane forms share; false when some node
// reads a later undelayed graph or an output (or the model breaks the
// reader's own rules).
bool PrepareLanes();

// Per graph: 1 when the graph and every graph its value reaches, in this
// frame or a later one, are monotone: their three-valued value can only
// become more defined when their inputs do.  A faulty machine then stays
// compatible with the good one (each value equal, or one of the two 'x')
// until the fault's own graph gives a binary value opposite to a binary good
// one; so a fault there is detected only in a lane where, in some frame,
// the good value of its graph is binary and its node is not held on the
// edge the fault forces.
extern std::vector<uint8_t> monotoneCone;
extern std::vector<uint8_t> monotoneGraph;  // the graph alone
// Finds them for the model (again only when it has changed).
void FindMonotoneCones();

// Frees what the lane forms share.
void ReleaseLaneTables();

}  // namespace lanes
