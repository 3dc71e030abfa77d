// Fault-parallel form of the sequential fault simulator (see
// faultwords.h): the words of faults, the frames they run in spans and in
// pieces, the checks that leave a fault off early, and the orders that let
// the faults of a word share their evaluations.
#include "faultwords.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "isa.h"
#include "laneword.h"
#include "mudel.h"
#include "rails.h"
#include "seqstate.h"
#include "seqword.h"
#include "vector.h"

using namespace lanes;

namespace {

// Only the bytes the frame-by-frame method accepts; anything else is left
// to it, so that it names the node as it always has.
bool RowsAreThreeValued() {
  for (uint32_t j = 0; j < vcount; ++j) {
    // A whole row at a time, without a branch per byte.
    unsigned char other = 0;
    for (unsigned char c : vects[j]) other |= (c > 1) & (c != 'x');
    if (other) return false;
  }
  return true;
}

std::vector<uint32_t> writtenCur, writtenPrev;
// Per node: the index in wforced of the lanes whose fault sits there and
// the edges they force (set in those lanes only); entry 0 forces nothing.
std::vector<uint32_t> forcedAt;

// The nodes as the words' walk reads them: successors as byte offsets of
// their slots in wwalks.
struct WordNode {
  uint32_t var;
  uint32_t off0, off1;
  uint16_t literals;  // byte offset of the node's table in LiteralTable (by inversion)
  uint16_t side;      // byte offset of its side in FrameReads (by delayed flag)
};
// Per graph: 1 while a fault of the word being run sits in it.
std::vector<uint8_t> siteGraph;
// Per graph: 1 when an active lane read an unknown literal the last time it
// was evaluated; it is likely to again, so it takes the full walk at once.
std::vector<uint8_t> unknownGraph;

// Graphs small enough to be evaluated without the walk's slots, by shape.
enum GraphShape : uint8_t {
  kWalked,   // any other
  kOneNode,  // its successors are the terminals: the value is its literal
  kAndPair,  // a second node, on the first one's 1-edge (its 0-edge: terminal 0)
  kOrPair,   // a second node, on the first one's 0-edge (its 1-edge: terminal 1)
};
std::vector<uint8_t> graphShape;

GraphShape ShapeOf(uint32_t g) {
  if (Grps[g].g_len == 1) return kOneNode;
  if (Grps[g].g_len != 2) return kWalked;
  const LaneNode& first = lnodes[Grps[g].g_beg];
  if (first.s1 == 3 && first.s0 == 0) return kAndPair;
  if (first.s1 == 1 && first.s0 == 3) return kOrPair;
  return kWalked;
}

// The good rows a span of frames reads, at most (about what the cache next
// to the processor holds).
constexpr size_t kSpanBytes = 1024 * 1024;
// Frames all faults of a list run together before its pieces go on one
// after the other (the end of the spans that reach it).
constexpr uint32_t kTogether = 240;
// Dropping faults, a fault whose machine differs from the good one in this
// many state variables or more at the end of those frames fills words with
// others like it.
constexpr uint32_t kHeavyState = 8;

// The good machine of the sequence as rails of 64 frames, one a lane:
// frames 64b .. 64b+63 of variable v at [b * VarCount + v], frames past
// `frames` clear.  Read in place from the rails m3simul kept, or made from
// the rows when first asked for.
class FrameBlocks {
 public:
  explicit FrameBlocks(uint32_t frames) : frames_(frames) {}
  // Block b as read by a graph of its frames: a delayed variable from the
  // frame before (all clear in lane 0 of block 0, which no graph computes).
  struct Good {
    const Rail* now;
    const Rail* earlier;  // block b - 1 (nullptr for block 0)
    void Read(uint32_t delayed, uint32_t var, uint64_t& v, uint64_t& x) const {
      const Rail& r = now[var];
      if (!delayed) {
        v = r.v;
        x = r.x;
        return;
      }
      v = r.v << 1;
      x = r.x << 1;
      if (earlier) {
        v |= earlier[var].v >> 63;
        x |= earlier[var].x >> 63;
      }
    }
  };
  Good At(uint32_t b) {
    if (!base_) Make();
    return {Block(b), b == 0 ? nullptr : Block(b - 1)};
  }

 private:
  const Rail* Block(uint32_t b) const { return b == frames_ / 64 ? last_.data() : base_ + size_t(b) * VarCount; }
  void Make() {
    const uint32_t lastBlock = frames_ / 64;
    const std::vector<Rail>& kept = GoodBlockRails();
    if (!kept.empty()) {
      base_ = kept.data();
    } else {
      own_.assign(size_t(lastBlock + 1) * VarCount, Rail{0, 0});
      for (uint32_t j = 0; j <= frames_; ++j)
        AddRow(own_.data() + size_t(j / 64) * VarCount, vects[j].data(), uint64_t(1) << (j & 63));
      base_ = own_.data();
    }
    // The last block is a copy, with the frames past `frames` clear.
    const Rail* from = base_ + size_t(lastBlock) * VarCount;
    const uint64_t lanes = kAll >> (63 - frames_ % 64);
    last_.resize(VarCount);
    for (uint32_t v = 0; v < VarCount; ++v) last_[v] = {from[v].v & lanes, from[v].x & lanes};
  }
  uint32_t frames_;
  const Rail* base_ = nullptr;
  std::vector<Rail> own_, last_;
};

// How often the frames of a block below may be taken again before the
// check gives up (each time settles at least one more frame).
constexpr uint32_t kTrackRounds = 65;

// Work space of StaysUnobserved, one entry per variable.
struct TrackSpace {
  std::vector<uint32_t> list;  // the variables tracked
  std::vector<uint8_t> tracked;
  std::vector<Rail> carry, next;
  explicit TrackSpace(uint32_t vars) : tracked(vars, 0), carry(vars), next(vars) {}
};

// Whether the faulty machine of fault f, whose delayed variables differ
// from the good machine's at the end of frame `last` only as `state` says
// (a value per variable, every lane alike), is detected in no frame up to
// `frames`, shown without simulating it frame after frame, in at most
// `budget` evaluations of a graph over 64 frames (a fault whose effect
// keeps much of the state unknown, such as one that stops a reset, costs
// its word every graph that state reaches in every frame).  Where every
// graph the fault's value reaches is monotone, a faulty machine no more
// defined than a machine U at the start of a frame is no more defined than
// the faulty graphs on U's state all through the frame.  Here U's state is
// the faulty graphs' value of the frame before in the tracked delayed
// variables (at first, those of `state`), and the good state in the others.
// So when, in every frame, those graphs give the untracked delayed
// variables values no more defined than the good ones, and no output a
// binary value opposite to a binary good one, the faulty machine is never
// detected.  The frames are taken 64 at a time, one a lane, from the good
// machine in `blocks`; a block starts from an unknown tracked state in all
// but its first frame and is taken again, each time only the graphs that a
// changed value reaches, until every frame starts from the state the frame
// before gave (each round settles at least one more frame).  An untracked
// variable given another value is tracked from then on.
bool StaysUnobserved(const SeqFault& f, const std::vector<std::pair<uint32_t, Rail>>& state, uint32_t last,
                     uint32_t frames, FrameBlocks& blocks, TrackSpace& ts, uint64_t budget) {
  const uint32_t first = InpCount + ConCount;
  const uint32_t internal = GrpCount - OutCount;
  const OneForcing forcing{f.node, f.forced_edge ? kAll : 0};
  uint64_t spent = 0;
  bool ok = true;
  std::vector<uint32_t>& tracked = ts.list;
  tracked.clear();
  for (const auto& [v, value] : state) {
    ts.tracked[v] = 1;
    ts.carry[v] = value;
    tracked.push_back(v);
  }
  for (uint32_t b = (last + 1) / 64; ok && b <= frames / 64; ++b) {
    const uint32_t lo = std::max(last + 1, 64 * b) - 64 * b, hi = std::min(frames, 64 * b + 63) - 64 * b;
    const uint64_t valid = (hi == 63 ? kAll : (uint64_t(1) << (hi + 1)) - 1) & ~((uint64_t(1) << lo) - 1);
    const uint64_t fixed = kAll >> (63 - lo);  // lanes whose state the carry gives
    const FrameBlocks::Good good = blocks.At(b);
    frameStamp += 2;  // earlier values match no read
    // A tracked variable's state: its carry in the block's first frame (and
    // those before it), unknown in the later ones, and its readers due.
    auto start = [&](uint32_t v) {
      prev[v] = {frameStamp - 1, ts.carry[v].v & fixed, ts.carry[v].x | ~fixed};
      for (uint32_t r : nextgrps[v - first]) SetDue(r);
    };
    for (uint32_t v : tracked) {
      start(v);
      SetDue(v - first);  // it gives the state the next frame starts from
    }
    SetDue(f.graph);
    for (uint32_t round = 0; ok && pending > 0; ++round) {
      ok = round < kTrackRounds;
      while (pending > 0 && ok) {
        const uint32_t k = TakeDue();
        const uint32_t col = first + k;
        uint64_t rv, rx, gv, gx;
        Evaluate(k, good, rv, rx, forcing);
        if (++spent > budget) {
          ok = false;
          break;
        }
        good.Read(0, col, gv, gx);
        if (k >= internal) {
          ok = (~rx & ~gx & (rv ^ gv) & valid) == 0;
        } else if (Vars[col].v_flags & VF_DELAYED) {
          ts.next[col] = {rv, rx};
          if (!ts.tracked[col] && (~rx & (gx | (rv ^ gv)) & valid)) {
            // Up to here its values were no more defined than the good
            // ones: the good value of the frame before is its carry.
            ts.tracked[col] = 1;
            good.Read(1, col, ts.carry[col].v, ts.carry[col].x);
            tracked.push_back(col);
            start(col);
          }
        } else {
          const LaneValue& old = cur[col];
          const bool had = old.stamp == frameStamp;
          const uint64_t nv = (rv & valid) | (gv & ~valid), nx = (rx & valid) | (gx & ~valid);
          if (had ? nv != old.v || nx != old.x : nv != gv || nx != gx) {
            cur[col] = {frameStamp, nv, nx};
            for (uint32_t r : nextgrps[k]) SetDue(r);
          }
        }
      }
      if (!ok) break;
      // Each frame starts from the state the frame before gave.
      for (uint32_t v : tracked) {
        const Rail& e = ts.next[v];
        LaneValue& p = prev[v];
        const uint64_t uv = ((e.v << 1) & ~fixed) | (p.v & fixed), ux = ((e.x << 1) & ~fixed) | (p.x & fixed);
        if (uv != p.v || ux != p.x) {
          p.v = uv;
          p.x = ux;
          for (uint32_t r : nextgrps[v - first]) SetDue(r);
        }
      }
    }
    while (pending > 0) TakeDue();
    // The next block's first frame starts from this block's last.
    for (uint32_t v : tracked) ts.carry[v] = {ts.next[v].v >> 63, ts.next[v].x >> 63};
  }
  for (uint32_t v : tracked) ts.tracked[v] = 0;
  return ok;
}

// A fault as the table of detections per pattern marks it.
struct FaultMark {
  uint32_t node;
  char stuck;  // '0' or '1'
};

// The frames of one block of 64 (block + 1; 0 for none yet) in which a
// fault changes its graph's value on the good machine's inputs.
struct SiteChanges {
  uint32_t block;
  uint64_t frames;
};

// What the words of one fault list share: the simulated faults, and with
// NoDrop, per simulated fault c, the faults with its faulty machine at
// members[start[c] .. start[c+1]-1].  detected[c] is set when fault c is.
struct WordFaults {
  const std::vector<SeqFault>* list;
  const std::vector<uint32_t>* at;  // the simulated faults' places in list
  const FaultMark* members;
  const uint32_t* start;
  unsigned char* detected;
  const uint32_t* lastStrong;  // per simulated fault, as FindLastStrongFrames gives it
  uint32_t frames;             // the last frame simulated
  // Per simulated fault: the first frame after which StaysUnobserved may be
  // tried for it again, and the frames to wait after its next failure.
  uint32_t* unobservedAfter;
  uint32_t* unobservedWait;
  FrameBlocks* blocks;
  TrackSpace* track;
  // The readers of each internal graph k (readers[readersAt[k] ..
  // readersAt[k+1]-1]) and whether its variable is delayed.
  const uint32_t* readersAt;
  const uint32_t* readers;
  const uint8_t* delayedGraph;
  SiteChanges* siteChanges;  // per simulated fault
  // The faults in pieces 0 .. pieces-1 (pieceOf per simulated fault), and
  // what to call once all faults of a piece have their results.
  uint32_t pieces;
  const uint32_t* pieceOf;
  const std::function<void(uint32_t)>* finished;
};

// The fault-parallel form for words of one width (Lanes, a LaneWord).
template <class Lanes>
struct WordSim {
  static constexpr uint32_t kWidth = Lanes::kCount;
  static WORD_INLINE Lanes Fill(uint64_t w) { return ::Fill<Lanes>(w); }

  // The faulty machines of a word, per variable, as their difference from
  // the good machine's rails (zero where a lane equals the good value), so a
  // read needs no test: of this frame and of the frame before, each with the
  // variables written in it (cleared before it is used again).
  struct Delta {
    Lanes v, x;
  };
  // Per variable a place in a pool of the differences written (its byte
  // offset; place 0 holds none), so that reads stay among the few entries
  // written.
  struct FrameDeltas {
    std::vector<uint32_t> at;
    std::vector<Delta> pool;  // room for every variable: it never moves
    void Reset(uint32_t vars) {
      at.assign(vars, 0);
      pool.reserve(size_t(vars) + 1);
      pool.assign(1, Delta{Fill(0), Fill(0)});
    }
    WORD_INLINE const char* Pool() const { return reinterpret_cast<const char*>(pool.data()); }
    WORD_INLINE const Delta& operator[](uint32_t v) const { return *reinterpret_cast<const Delta*>(Pool() + at[v]); }
    WORD_INLINE void Set(uint32_t v, const Delta& d) {
      at[v] = static_cast<uint32_t>(pool.size() * sizeof(Delta));
      pool.push_back(d);
    }
    WORD_INLINE void Clear(const std::vector<uint32_t>& written) {
      for (uint32_t v : written) at[v] = 0;
      pool.resize(1);
    }
    WORD_INLINE void swap(FrameDeltas& o) {
      at.swap(o.at);
      pool.swap(o.pool);
    }
  };
  static inline FrameDeltas dcur, dprev;
  using WordWalks = WalkRails<Lanes>;
  static inline std::vector<WordWalks> wwalks;
  struct WordForcing {
    Lanes mask, edge;
  };
  static inline std::vector<WordForcing> wforced;
  static inline std::vector<WordNode> wnodes;

  // A node's literal on the good machine, every lane alike, per inversion
  // and value byte: its edge (v) and where it is unknown (x).  Filled by the
  // first Run of this width, not at start-up: a program uses one width.
  struct LiteralTable {
    Delta at[2][256];
  };
  static inline LiteralTable literalTable;
  static inline bool literalTableFilled = false;

  // What the evaluations of one frame read, set up once for the frame.
  struct FrameReads {
    // Per delayed flag (0: this frame, 1: the frame before, at the byte
    // offset WordNode::side): the places and pool of the differences and
    // the good row.
    struct Side {
      const uint32_t* places;
      const char* pool;
      const unsigned char* row;
    };
    Side sides[2];
    const WordNode* nodes;
    const uint32_t* forced;
    const WordForcing* forcings;
    WordWalks* walks;
    WORD_INLINE FrameReads(const unsigned char* prevRow, const unsigned char* curRow)
        : sides{{dcur.at.data(), dcur.Pool(), curRow}, {dprev.at.data(), dprev.Pool(), prevRow}},
          nodes(wnodes.data()),
          forced(forcedAt.data()),
          forcings(wforced.data()),
          walks(wwalks.data()) {}
  };

  // Evaluate for a word: the good machine read from the rows of vects.
  // A graph without a fault of the word (`Forced` false) skips the forcing.
  // `unknown` gains the lanes that read an unknown literal.  While no lane
  // does, each lane follows one path and its value is that path's terminal:
  // with `Binary` only the first rail of a slot is computed, and rx is left
  // as it was (the result is right only in lanes that read no unknown).
  template <bool Forced, bool Binary>
  static WORD_INLINE void EvaluateLanes(uint32_t k, const FrameReads& fr, Lanes& rv, Lanes& rx, Lanes& unknown) {
    const uint32_t beg = Grps[k].g_beg;
    const WordNode* nodes = fr.nodes + beg;
    const uint32_t* forced = fr.forced + beg;
    WordWalks* wk = fr.walks;
    const char* slots = reinterpret_cast<const char*>(wk);
    const WordForcing* forcings = fr.forcings;
    const char* sides = reinterpret_cast<const char*>(fr.sides);
    const char* literals = reinterpret_cast<const char*>(literalTable.at);
    WordWalks* out = wk + Grps[k].g_len + 2;
    for (uint32_t i = Grps[k].g_len; i-- > 0;) {
      const WordNode& w = nodes[i];
      --out;
      const typename FrameReads::Side& sd = *reinterpret_cast<const typename FrameReads::Side*>(sides + w.side);
      const Delta& d = *reinterpret_cast<const Delta*>(sd.pool + sd.places[w.var]);
      const Delta& g = *reinterpret_cast<const Delta*>(literals + w.literals + sizeof(Delta) * sd.row[w.var]);
      Lanes e = g.v ^ d.v;
      Lanes x = g.x ^ d.x;
      if (Forced) {
        const WordForcing& fc = forcings[forced[i]];
        e = (e & ~fc.mask) | fc.edge;
        x = x & ~fc.mask;
      }
      unknown = unknown | x;
      const WordWalks& t1 = *reinterpret_cast<const WordWalks*>(slots + w.off1);
      const WordWalks& t0 = *reinterpret_cast<const WordWalks*>(slots + w.off0);
      if (Binary)
        out->p1 = WalkStepBinary(e, t1.p1, t0.p1);
      else
        WalkStep(e, x, t1, t0, *out);
    }
    if (Binary)
      rv = wk[2].p1;
    else
      WalkValue(wk[2], rv, rx);
  }

  // Graph k's value in the word's lanes, by the one-rail walk where that is
  // exact (rx clear then).
  template <bool Forced>
  static WORD_INLINE void EvaluateWord(uint32_t k, const FrameReads& fr, const Lanes& active, Lanes& rv, Lanes& rx) {
    uint8_t& unknownLast = unknownGraph[k];
    Lanes unknown = Fill(0);
    rx = Fill(0);
    if (!unknownLast) {
      EvaluateLanes<Forced, true>(k, fr, rv, rx, unknown);
      if (!Any(unknown & active)) return;
      unknown = Fill(0);
    }
    EvaluateLanes<Forced, false>(k, fr, rv, rx, unknown);
    unknownLast = Any(unknown & active) ? 1 : 0;
  }

  // The literal of node n in the word's lanes: its edge e, unknown where x.
  // (EvaluateLanes reads literals the same way, from bases it sets up once
  // per graph: calling this from its loop made the loop 5 % longer.)
  static WORD_INLINE void NodeLiteral(const FrameReads& fr, uint32_t n, bool forced, Lanes& e, Lanes& x) {
    const WordNode& w = fr.nodes[n];
    const typename FrameReads::Side& sd =
        *reinterpret_cast<const typename FrameReads::Side*>(reinterpret_cast<const char*>(fr.sides) + w.side);
    const Delta& d = *reinterpret_cast<const Delta*>(sd.pool + sd.places[w.var]);
    const Delta& g = *reinterpret_cast<const Delta*>(reinterpret_cast<const char*>(literalTable.at) + w.literals +
                                                     sizeof(Delta) * sd.row[w.var]);
    e = g.v ^ d.v;
    x = g.x ^ d.x;
    if (forced) {
      const WordForcing& fc = fr.forcings[fr.forced[n]];
      e = (e & ~fc.mask) | fc.edge;
      x = x & ~fc.mask;
    }
  }

  static WORD_INLINE void OneNodeValue(uint32_t k, const FrameReads& fr, bool forced, Lanes& rv, Lanes& rx) {
    Lanes e, x;
    NodeLiteral(fr, Grps[k].g_beg, forced, e, x);
    rv = e & ~x;
    rx = x;
  }

  // The walk rule over a pair, the second node's slot worked out in place.
  template <bool AndPair>
  static WORD_INLINE void PairValue(uint32_t k, const FrameReads& fr, bool forced, Lanes& rv, Lanes& rx) {
    Lanes e0, x0, e1, x1;
    NodeLiteral(fr, Grps[k].g_beg, forced, e0, x0);
    NodeLiteral(fr, Grps[k].g_beg + 1, forced, e1, x1);
    if (!Any(x0 | x1)) {
      rv = AndPair ? e0 & e1 : e0 | e1;
      rx = Fill(0);
      return;
    }
    const WordWalks second{e1 | x1, e1 & ~x1, ~x1};
    const WordWalks terminal =
        AndPair ? WordWalks{Fill(0), Fill(0), Fill(kAll)} : WordWalks{Fill(kAll), Fill(kAll), Fill(kAll)};
    WordWalks top;
    if (AndPair)
      WalkStep(e0, x0, second, terminal, top);
    else
      WalkStep(e0, x0, terminal, second, top);
    WalkValue(top, rv, rx);
  }

  // A word of faults between runs over spans of frames: the simulated faults
  // in its lanes, those not yet dropped, and its faulty machines at the end of
  // the last frame run, as the differences of the delayed variables (only
  // they are read in the next frame; a graph no difference reaches takes the
  // good value).
  struct FaultWord {
    std::vector<uint32_t> fault;  // per lane, the index among the simulated faults
    Lanes active;
    std::vector<std::pair<uint32_t, Delta>> state;
  };

  // Frames from .. to of the faults of `word`, on from the state it holds,
  // which it then holds at the end of frame `to`.
  static WORD_INLINE void RunFaultWord(FaultWord& word, const WordFaults& wf, uint32_t from, uint32_t to) {
    const uint32_t first = InpCount + ConCount;
    const uint32_t internal = GrpCount - OutCount;
    const uint32_t count = static_cast<uint32_t>(word.fault.size());
    Lanes& active = word.active;
    // A fault's site, so that its graph is due only in frames where the fault
    // changes its value.
    struct Site {
      uint32_t graph, lane, node, edge, fault;
    };
    std::vector<Site> sites;
    sites.reserve(count);
    uint32_t siteGraphOf[kWidth];  // per lane, its site's graph
    wforced.assign(1, {Fill(0), Fill(0)});
    for (uint32_t i = 0; i < count; ++i) {
      const SeqFault& f = (*wf.list)[(*wf.at)[word.fault[i]]];
      if (!Bit(active, i)) continue;
      uint32_t& at = forcedAt[f.node];
      if (at == 0) {
        at = static_cast<uint32_t>(wforced.size());
        wforced.push_back({Fill(0), Fill(0)});
      }
      SetBit(wforced[at].mask, i);
      if (f.forced_edge) SetBit(wforced[at].edge, i);
      siteGraph[f.graph] = 1;
      sites.push_back({f.graph, i, f.node, f.forced_edge, word.fault[i]});
      siteGraphOf[i] = f.graph;
    }
    // Where the fault, on the good machine's inputs, leaves its graph's value
    // as it is, its lane there equals the good machine unless it reads a
    // difference, and a difference makes the graph due anyway.  So a site's
    // graph is due only in the frames in which the fault, on the good
    // inputs, changes it: those frames are found 64 at a time, one a lane
    // (the last block a fault's span touched is kept: the next span starts
    // in it), and per frame of the span the lanes whose site is due.
    std::vector<Lanes> siteDue(to - from + 1, Fill(0));
    frameStamp += 2;  // no faulty value matches: every read is a good one
    for (uint32_t block = from / 64; block <= to / 64; ++block) {
      const FrameBlocks::Good good = wf.blocks->At(block);
      const uint32_t lo = std::max(from, 64 * block) - 64 * block, hi = std::min(to, 64 * block + 63) - 64 * block;
      const uint64_t span = (kAll >> (63 - hi)) & (kAll << lo);
      for (size_t i = 0; i < sites.size(); ++i) {
        const Site& st = sites[i];
        SiteChanges& kept = wf.siteChanges[st.fault];
        if (kept.block != block + 1) {
          const LaneNode& w = lnodes[st.node];
          uint64_t v, x;
          good.Read(w.delayed, w.var, v, x);
          const uint64_t e = v ^ -static_cast<uint64_t>(w.inv);
          kept = {block + 1, 0};
          // A node binary on the forced edge in every frame changes nothing.
          if (~(~x & (st.edge ? e : ~e))) {
            uint64_t rv, rx, gv, gx;
            Evaluate(st.graph, good, rv, rx, OneForcing{st.node, st.edge ? kAll : 0});
            good.Read(0, first + st.graph, gv, gx);
            kept.frames = (rv ^ gv) | (rx ^ gx);
          }
        }
        for (uint64_t d = kept.frames & span; d != 0; d &= d - 1)
          SetBit(siteDue[64 * block + static_cast<uint32_t>(__builtin_ctzll(d)) - from], st.lane);
      }
    }
    // Stamps left by the last run match no frame of this one.
    frameStamp += 2;
    nextList.clear();
    for (const auto& [v, d] : word.state) {
      dprev.Set(v, d);
      writtenPrev.push_back(v);
      for (uint32_t r : nextgrps[v - first])
        if (nextMark[r] != frameStamp) {
          nextMark[r] = frameStamp;
          nextList.push_back(r);
        }
    }
    word.state.clear();
    uint32_t last = from - 1;  // the last frame run
    uint64_t evaluations = 0;
    Lanes detectedHere = Fill(0);  // with NoDrop: the lanes detected in this frame so far
    for (uint32_t j = from; j <= to && Any(active); last = j++) {
      ++frameStamp;
      cursor = static_cast<uint32_t>(due.size());
      const unsigned char* prevRow = vects[j - 1].data();
      const unsigned char* curRow = vects[j].data();
      const Lanes fire = siteDue[j - from] & active;
      for (uint32_t h = 0; h < kWidth / 64; ++h)
        for (uint64_t d = Piece(fire, h); d != 0; d &= d - 1)
          SetDue(siteGraphOf[64 * h + static_cast<uint32_t>(__builtin_ctzll(d))]);
      for (uint32_t g : nextList) SetDue(g);
      nextList.clear();
      const FrameReads reads(prevRow, curRow);
      while (pending > 0) {
        const uint32_t k = TakeDue();
        Lanes rv, rx;
        switch (graphShape[k]) {
          case kOneNode:
            OneNodeValue(k, reads, siteGraph[k], rv, rx);
            break;
          case kAndPair:
            PairValue<true>(k, reads, siteGraph[k], rv, rx);
            break;
          case kOrPair:
            PairValue<false>(k, reads, siteGraph[k], rv, rx);
            break;
          default:
            if (siteGraph[k])
              EvaluateWord<true>(k, reads, active, rv, rx);
            else
              EvaluateWord<false>(k, reads, active, rv, rx);
        }
        ++evaluations;
        const uint32_t col = first + k;
        const Delta& good = literalTable.at[0][curRow[col]];
        const Lanes &gv = good.v, &gx = good.x;
        const Lanes diff = ((rv ^ gv) | (rx ^ gx)) & active;
        if (!Any(diff)) continue;
        if (k < internal) {
          dcur.Set(col, {(rv ^ gv) & diff, (rx ^ gx) & diff});
          writtenCur.push_back(col);
          const uint32_t* r = wf.readers + wf.readersAt[k];
          const uint32_t* end = wf.readers + wf.readersAt[k + 1];
          if (!wf.delayedGraph[k]) {
            for (; r != end; ++r) SetDue(*r);
          } else {
            for (; r != end; ++r)
              if (nextMark[*r] != frameStamp) {
                nextMark[*r] = frameStamp;
                nextList.push_back(*r);
              }
          }
          continue;
        }
        const Lanes det = diff & ~rx & ~gx;
        if (!Any(det)) continue;
        last_vector = std::max(last_vector, j);
        if (NoDrop) {
          // Marked once, after the frame: a fault's effect often reaches
          // several outputs.
          detectedHere = detectedHere | det;
          continue;
        }
        active = active & ~det;
        for (uint32_t h = 0; h < kWidth / 64; ++h)
          for (uint64_t d = Piece(det, h); d != 0; d &= d - 1)
            wf.detected[word.fault[64 * h + static_cast<uint32_t>(__builtin_ctzll(d))]] = 1;
      }
      if (NoDrop && Any(detectedHere)) {
        char* marks = ftable[j].data();
        for (uint32_t h = 0; h < kWidth / 64; ++h)
          for (uint64_t d = Piece(detectedHere, h); d != 0; d &= d - 1) {
            const uint32_t c = word.fault[64 * h + static_cast<uint32_t>(__builtin_ctzll(d))];
            wf.detected[c] = 1;
            for (uint32_t e = wf.start[c]; e < wf.start[c + 1]; ++e)
              MarkDetection(marks[wf.members[e].node], wf.members[e].stuck);
          }
        detectedHere = Fill(0);
      }
      dcur.swap(dprev);
      writtenCur.swap(writtenPrev);
      dcur.Clear(writtenCur);
      writtenCur.clear();
    }
    nextList.clear();
    // A lane whose machine is no more defined than the good one, its fault's
    // graph giving no other binary value after this frame, is not detected
    // again.
    if (Any(active)) {
      Lanes stronger = Fill(0);  // more defined somewhere
      const unsigned char* row = vects[last].data();
      for (uint32_t v : writtenPrev)
        if (Vars[v].v_flags & VF_DELAYED) {
          const Delta& d = dprev[v];
          stronger = stronger | ((d.v | d.x) & ~(Fill(XRail(row[v])) ^ d.x));
        }
      const Lanes weaker = active & ~stronger;
      for (uint32_t h = 0; h < kWidth / 64; ++h)
        for (uint64_t d = Piece(weaker, h); d != 0; d &= d - 1) {
          const uint32_t i = 64 * h + static_cast<uint32_t>(__builtin_ctzll(d));
          if (wf.lastStrong[word.fault[i]] <= last) ClearBit(active, i);
        }
      // The lanes whose machine differs from the good one: each one's share
      // of the word's differences.
      std::vector<uint32_t> own(kWidth, 0);
      uint64_t differences = 0;
      for (uint32_t v : writtenPrev)
        if (Vars[v].v_flags & VF_DELAYED)
          for (uint32_t h = 0; h < kWidth / 64; ++h)
            for (uint64_t d = Piece((dprev[v].v | dprev[v].x) & active, h); d != 0; d &= d - 1) {
              ++own[64 * h + static_cast<uint32_t>(__builtin_ctzll(d))];
              ++differences;
            }
      // StaysUnobserved pays where such a lane keeps its word busy: it is
      // tried for a lane with a quarter of the differences or more (not for a
      // fault detected already, kept on by -nodrop: its machine reaches an
      // output), and may take a third of what the word would cost over the
      // frames left, at this span's rate, times the lane's share.
      const uint64_t projected = evaluations * (wf.frames - last) / (last + 1 - from);
      std::vector<std::pair<uint32_t, Rail>> state;
      for (uint32_t h = 0; h < kWidth / 64 && last < wf.frames; ++h)
        for (uint64_t d = Piece(active, h); d != 0; d &= d - 1) {
          const uint32_t i = 64 * h + static_cast<uint32_t>(__builtin_ctzll(d));
          const uint32_t c = word.fault[i];
          if (4 * own[i] < differences || own[i] == 0 || wf.detected[c] || wf.lastStrong[c] == UINT32_MAX ||
              wf.unobservedAfter[c] > last)
            continue;
          state.clear();
          for (uint32_t v : writtenPrev) {
            const Delta& dv = dprev[v];
            if (!(Vars[v].v_flags & VF_DELAYED) || !(Bit(dv.v, i) || Bit(dv.x, i))) continue;
            const uint64_t one = (OneRail(row[v]) ^ -static_cast<uint64_t>(Bit(dv.v, i))) & 1;
            const uint64_t unknown = (XRail(row[v]) ^ -static_cast<uint64_t>(Bit(dv.x, i))) & 1;
            state.push_back({v, {-one, -unknown}});
          }
          const uint64_t budget = projected * own[i] / (3 * differences);
          if (StaysUnobserved((*wf.list)[(*wf.at)[c]], state, last, wf.frames, *wf.blocks, *wf.track, budget)) {
            ClearBit(active, i);
          } else {
            // Tried again after twice as many frames as the last time.
            wf.unobservedWait[c] = std::max(2 * wf.unobservedWait[c], last + 1 - from);
            wf.unobservedAfter[c] = last + wf.unobservedWait[c];
          }
        }
    }
    for (uint32_t v : writtenPrev) {
      const Delta& d = dprev[v];
      if (Vars[v].v_flags & VF_DELAYED) {
        const Delta kept{d.v & active, d.x & active};
        if (Any(kept.v | kept.x)) word.state.push_back({v, kept});
      }
    }
    dprev.Clear(writtenPrev);
    writtenPrev.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const SeqFault& f = (*wf.list)[(*wf.at)[word.fault[i]]];
      forcedAt[f.node] = 0;
      siteGraph[f.graph] = 0;
    }
  }

  // A lane of a word in a list of words.
  struct LaneRef {
    uint32_t word, lane;
  };

  // The faults of the lanes `lanes` of `words`, in that order, packed into
  // as few words as they fill, each lane with its faulty machine.
  static WORD_INLINE std::vector<FaultWord> Gather(const std::vector<FaultWord>& words,
                                                   const std::vector<LaneRef>& lanes) {
    std::vector<FaultWord> packed;
    std::vector<uint32_t> entry(VarCount, kNone);  // per variable, its place in the new word's state
    auto close = [&]() {
      if (!packed.empty())
        for (const auto& e : packed.back().state) entry[e.first] = kNone;
    };
    for (const LaneRef& r : lanes) {
      const FaultWord& w = words[r.word];
      const uint32_t i = r.lane;
      if (packed.empty() || packed.back().fault.size() == kWidth) {
        close();
        packed.push_back({{}, Fill(0), {}});
      }
      FaultWord& p = packed.back();
      const uint32_t lane = static_cast<uint32_t>(p.fault.size());
      p.fault.push_back(w.fault[i]);
      SetBit(p.active, lane);
      for (const auto& [v, d] : w.state) {
        const bool one = Bit(d.v, i), unknown = Bit(d.x, i);
        if (!one && !unknown) continue;
        if (entry[v] == kNone) {
          entry[v] = static_cast<uint32_t>(p.state.size());
          p.state.push_back({v, {Fill(0), Fill(0)}});
        }
        Delta& nd = p.state[entry[v]].second;
        if (one) SetBit(nd.v, lane);
        if (unknown) SetBit(nd.x, lane);
      }
    }
    close();
    return packed;
  }

  // The faults still active in `words`, in their order, packed anew.
  static WORD_INLINE void PackWords(std::vector<FaultWord>& words) {
    std::vector<LaneRef> lanes;
    for (uint32_t w = 0; w < words.size(); ++w)
      for (uint32_t i = 0; i < words[w].fault.size(); ++i)
        if (Bit(words[w].active, i)) lanes.push_back({w, i});
    words = Gather(words, lanes);
  }

  // Spans of frames from `from` on, every word a span before the next one
  // does, so the good machine of those frames is still at hand in the
  // cache; between spans the faults left (when some were dropped) fill
  // fewer words.  Ends after the span that reaches frame `until`, or the
  // last frame; returns the first frame not run.
  static WORD_INLINE uint32_t RunSpans(std::vector<FaultWord>& words, const WordFaults& wf, uint32_t from,
                                       uint32_t& length, uint32_t span, uint32_t until) {
    for (; from <= wf.frames && !words.empty(); length = std::min(span, 2 * length)) {
      const uint32_t to = std::min(wf.frames, from + length - 1);
      for (FaultWord& w : words)
        if (Any(w.active)) RunFaultWord(w, wf, from, to);
      size_t live = 0;
      for (const FaultWord& w : words)
        for (uint32_t h = 0; h < kWidth / 64; ++h) live += __builtin_popcountll(Piece(w.active, h));
      if (live == 0)
        words.clear();
      else if ((live + kWidth - 1) / kWidth < words.size())
        PackWords(words);
      from = to + 1;
      if (to >= until) break;
    }
    return from;
  }

  // Every simulated fault of `wf` (`simulated` of them, in their order) over
  // every frame, in words of kWidth faults.
  static WORD_INLINE void Run(const WordFaults& wf, uint32_t simulated) {
    if (!literalTableFilled) {
      for (uint32_t inv = 0; inv < 2; ++inv)
        for (uint32_t b = 0; b < 256; ++b) {
          const unsigned char c = static_cast<unsigned char>(b);
          literalTable.at[inv][b] = {Fill(OneRail(c) ^ -static_cast<uint64_t>(inv)), Fill(XRail(c))};
        }
      literalTableFilled = true;
    }
    uint32_t maxLen = 1;
    for (uint32_t g = 0; g < GrpCount; ++g) maxLen = std::max(maxLen, Grps[g].g_len);
    if (wwalks.size() < maxLen + 2) {
      wwalks.assign(maxLen + 2, WordWalks{Fill(0), Fill(0), Fill(kAll)});
      wwalks[1] = {Fill(kAll), Fill(kAll), Fill(kAll)};  // the terminal 1; slot 0 is the terminal 0
    }
    if (dcur.at.size() != VarCount) {
      dcur.Reset(VarCount);
      dprev.Reset(VarCount);
    }
    static_assert(sizeof(LiteralTable::at[0]) <= UINT16_MAX, "a node's table offset fits its 16 bits");
    wnodes.resize(NodCount);
    for (uint32_t n = 0; n < NodCount; ++n) {
      const LaneNode& w = lnodes[n];
      wnodes[n] = {w.var, static_cast<uint32_t>(w.s0 * sizeof(WordWalks)),
                   static_cast<uint32_t>(w.s1 * sizeof(WordWalks)),
                   static_cast<uint16_t>(w.inv * sizeof(LiteralTable::at[0])),
                   static_cast<uint16_t>(w.delayed * sizeof(typename FrameReads::Side))};
    }
    // Dropping faults, the first piece (the faults of the first graph, a
    // few) fills words of its own and runs first: its faults are dropped
    // once detected, and cost little alone.  Without dropping, such a fault
    // runs to the last frame, and alone it may cost as much as the word it
    // shares with others: it runs with them, and its result is known once
    // it is detected (see below).
    const bool firstAlone = wf.pieces > 1 && !NoDrop;
    std::vector<FaultWord> words, firstWords;
    for (uint32_t c = 0; c < simulated; ++c) {
      std::vector<FaultWord>& into = firstAlone && wf.pieceOf[c] == 0 ? firstWords : words;
      if (into.empty() || into.back().fault.size() == kWidth) into.push_back({{}, Fill(0), {}});
      SetBit(into.back().active, static_cast<uint32_t>(into.back().fault.size()));
      into.back().fault.push_back(c);
    }
    const size_t rowBytes = VarCount;
    const uint32_t span = static_cast<uint32_t>(std::clamp<size_t>(kSpanBytes / std::max<size_t>(rowBytes, 1), 8, 256));
    // The first spans are short: most faults that are detected at all are
    // detected early, and those whose machines differ the most are tried
    // for StaysUnobserved early, before the words are packed anew.
    uint32_t length = std::min<uint32_t>(span, 16);
    if (firstAlone) {
      uint32_t firstLength = length;
      RunSpans(firstWords, wf, 1, firstLength, span, UINT32_MAX);
      (*wf.finished)(0);
    }
    // All (other) faults together over the first frames, where most of
    // those detected at all are dropped; then the faults left piece by piece
    // (WordFaults::pieces), each piece to the last frame, so that the
    // results of the first pieces are known early.
    uint32_t from = RunSpans(words, wf, 1, length, span, wf.pieces > 1 ? kTogether : UINT32_MAX);
    if (words.empty() || from > wf.frames) return;
    // The lanes in the order of their pieces, cut into words; a word runs
    // with the first piece it holds a fault of.  Without dropping, the first
    // piece is the faults of the first graph not detected yet, in words of
    // their own (a fault detected already has its result, and goes on in its
    // place among the others).
    // Dropping faults, those whose machines differ from the good one in
    // many state variables reach much of the model in every frame whatever
    // else their words hold: they fill words of their own, so that the
    // others share words that reach little.  (Without dropping, the faults
    // detected already keep such words busy to the end anyway, and the
    // others are best left with them.)
    std::vector<uint8_t> heavy(simulated, 0);
    if (!NoDrop)
      for (const FaultWord& w : words) {
        std::vector<uint32_t> own(w.fault.size(), 0);
        for (const auto& e : w.state)
          for (uint32_t h = 0; h < kWidth / 64; ++h)
            for (uint64_t d = Piece(e.second.v | e.second.x, h); d != 0; d &= d - 1)
              ++own[64 * h + static_cast<uint32_t>(__builtin_ctzll(d))];
        for (uint32_t i = 0; i < w.fault.size(); ++i) heavy[w.fault[i]] = own[i] >= kHeavyState;
      }
    std::vector<std::vector<LaneRef>> groups(wf.pieces);
    std::vector<std::pair<uint32_t, LaneRef>> seq;  // piece, lane
    for (uint8_t cls : {1, 0}) {
      seq.clear();
      for (uint32_t w = 0; w < words.size(); ++w)
        for (uint32_t i = 0; i < words[w].fault.size(); ++i) {
          const uint32_t c = words[w].fault[i];
          if (Bit(words[w].active, i) && heavy[c] == cls)
            seq.push_back({wf.pieceOf[c] == 0 && wf.detected[c] ? 1 : wf.pieceOf[c], {w, i}});
        }
      std::stable_sort(seq.begin(), seq.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      size_t i = 0;
      for (; i < seq.size() && seq[i].first == 0; ++i) groups[0].push_back(seq[i].second);
      for (; i < seq.size(); i += kWidth)
        for (size_t e = i; e < std::min(seq.size(), i + kWidth); ++e) groups[seq[i].first].push_back(seq[e].second);
    }
    for (uint32_t p = firstAlone ? 1 : 0; p < wf.pieces; ++p) {
      if (!groups[p].empty()) {
        std::vector<FaultWord> group = Gather(words, groups[p]);
        uint32_t groupLength = length;
        RunSpans(group, wf, from, groupLength, span, UINT32_MAX);
      }
      (*wf.finished)(p);
    }
  }

  static void Release() {
    Free(dcur.at);
    Free(dcur.pool);
    Free(dprev.at);
    Free(dprev.pool);
    Free(wwalks);
    Free(wnodes);
  }
};

void RunWords(const WordFaults& wf, uint32_t simulated) { WordSim<LaneWord<128>>::Run(wf, simulated); }
#if ISA_DISPATCH
__attribute__((target("avx2"))) void RunWordsAvx2(const WordFaults& wf, uint32_t simulated) {
  WordSim<LaneWord<256>>::Run(wf, simulated);
}
__attribute__((target("avx512f"))) void RunWordsAvx512(const WordFaults& wf, uint32_t simulated) {
  WordSim<LaneWord<512>>::Run(wf, simulated);
}
#endif

int wordIsaLimit = 2;  // the widest instruction set the words may use

// 0 (the base set, 128 lanes), 1 (AVX2, 256) or 2 (AVX-512, 512).
int WordIsa() { return WidestIsa(wordIsaLimit); }

// The last frame in which the good value of some output is binary (0 for
// none): no fault is detected after it.
uint32_t LastObservableFrame() {
  const uint32_t from = InpCount + ConCount + GrpCount - OutCount;
  for (uint32_t j = vcount; j-- > 1;)
    for (uint32_t v = from; v < VarCount; ++v)
      if (vects[j][v] != 'x') return j;
  return 0;
}

// A block of FrameBlocks with what a delayed variable reads worked out once
// per variable, for a pass that reads each many times: `before` holds, per
// variable, the frame before each lane's.
struct BlockGood {
  const Rail* now;
  const Rail* before;
  BlockGood(const FrameBlocks::Good& good, std::vector<Rail>& room) : now(good.now), before(room.data()) {
    for (uint32_t v = 0; v < VarCount; ++v) good.Read(1, v, room[v].v, room[v].x);
  }
  void Read(uint32_t delayed, uint32_t var, uint64_t& v, uint64_t& x) const {
    const Rail& r = delayed ? before[var] : now[var];
    v = r.v;
    x = r.x;
  }
};

// Per node i of one graph, on the good machine: the lanes in which some walk
// passes it (an unknown literal leads both ways) at reachAny[i + 2], slots
// numbered as the walks' are, and the lanes in which it is binary on edge 0
// (held[2i]) or on edge 1 (held[2i + 1]).
std::vector<uint64_t> reachAny, held;

void ReachAndHeld(uint32_t g, const BlockGood& good, uint64_t valid) {
  const uint32_t beg = Grps[g].g_beg, n = Grps[g].g_len;
  reachAny.assign(n + 2, 0);
  held.resize(2 * n);
  uint64_t* r = reachAny.data();
  r[2] = valid;
  for (uint32_t i = 0; i < n; ++i) {
    const LaneNode& w = lnodes[beg + i];
    uint64_t v, x;
    good.Read(w.delayed, w.var, v, x);
    const uint64_t e = v ^ -static_cast<uint64_t>(w.inv);
    r[w.s1] |= r[i + 2] & (e | x);
    r[w.s0] |= r[i + 2] & (~e | x);
    held[2 * i] = ~x & ~e;
    held[2 * i + 1] = ~x & e;
  }
}

// Where every graph a fault's value reaches is monotone and the fault's
// graph, computed with the fault on the good machine's inputs, gives no
// binary value other than the good one after frame t, a faulty machine no
// more defined than the good one (each value equal, or 'x') at the end of
// frame t stays so: graph by graph and frame by frame, a monotone graph
// gives on less defined inputs a less defined value.  Such a fault is not
// detected after frame t.  lastStrong[i], for fault i of `list` over frames
// 1 .. frames: the last frame in which its graph gives such a value (0 for
// none: the fault is never detected), or UINT32_MAX where some graph its
// value reaches is not monotone.
void FindLastStrongFrames(const std::vector<SeqFault>& list, uint32_t frames, FrameBlocks& blocks,
                          std::vector<uint32_t>& lastStrong) {
  lastStrong.assign(list.size(), 0);
  if (frames == 0) return;
  FindMonotoneCones();
  std::vector<uint32_t> open;
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (monotoneCone[list[i].graph])
      open.push_back(i);
    else
      lastStrong[i] = UINT32_MAX;
  }
  // The faults of a graph one after another, so they share its reach.
  std::stable_sort(open.begin(), open.end(), [&](uint32_t a, uint32_t b) { return list[a].graph < list[b].graph; });
  std::vector<Rail> before(VarCount);
  const uint32_t first = InpCount + ConCount;
  frameStamp += 2;  // no faulty value matches: every read is a good one
  // From the last block back: most faults give such a value often, and are
  // done with in the last block or two.
  for (uint32_t base = frames / 64 * 64 + 64; base > 0 && !open.empty();) {
    base -= 64;
    const uint32_t end = std::min(frames + 1, base + 64);
    // Frame 0 is never simulated.
    const uint64_t valid = (end - base == 64 ? kAll : (uint64_t(1) << (end - base)) - 1) & (base == 0 ? ~uint64_t(1) : kAll);
    const BlockGood good(blocks.At(base / 64), before);
    size_t kept = 0;
    uint32_t graph = UINT32_MAX;
    for (uint32_t i : open) {
      const SeqFault& f = list[i];
      if (f.graph != graph) {
        graph = f.graph;
        ReachAndHeld(graph, good, valid);
      }
      // Where no walk of the good values passes the fault's node, or the
      // node is binary on the forced edge already, the faulty value is the
      // good one.
      const uint32_t c = f.node - Grps[graph].g_beg;
      if ((reachAny[c + 2] & ~held[2 * c + (f.forced_edge ? 1 : 0)]) == 0) {
        open[kept++] = i;
        continue;
      }
      uint64_t rv, rx;
      Evaluate(f.graph, good, rv, rx, OneForcing{f.node, f.forced_edge ? kAll : 0});
      const Rail& g = good.now[first + f.graph];
      if (const uint64_t strong = ~rx & (g.x | (rv ^ g.v)) & valid)
        lastStrong[i] = base + 63 - static_cast<uint32_t>(__builtin_clzll(strong));
      else
        open[kept++] = i;
    }
    open.resize(kept);
  }
}

}  // namespace

bool PrepareFaultWords() {
  // A difference's place is a byte offset in 32 bits; a difference is two
  // words (of 16 bytes with the base instruction set, twice as many with
  // AVX2, four times with AVX-512).
  const size_t deltaBytes = size_t(32) << WordIsa();
  return VarCount < UINT32_MAX / deltaBytes && PrepareLanes() && RowsAreThreeValued();
}

int LimitFaultWordIsa(int level) {
  wordIsaLimit = level;
  return WordIsa();
}

void ReleaseFaultWords() {
  WordSim<LaneWord<128>>::Release();
  WordSim<LaneWord<256>>::Release();
  WordSim<LaneWord<512>>::Release();
  Free(writtenCur);
  Free(writtenPrev);
  Free(forcedAt);
  Free(siteGraph);
  Free(unknownGraph);
  Free(graphShape);
  Free(reachAny);
  Free(held);
  ReleaseLaneTables();
}

namespace {

// Graphs in the order their faults share words: depth first from the
// outputs (the last one first) through the graphs they read, each graph
// after those it reads; graphs no output reads come last.  Faults whose
// effects run through the same graphs then sit in the same word, so one
// evaluation serves many of them.
std::vector<uint32_t> ConeOrder() {
  const uint32_t first = InpCount + ConCount;
  std::vector<uint32_t> pos(GrpCount, kNone);
  uint32_t next = 0;
  std::vector<uint8_t> seen(GrpCount, 0);
  std::vector<std::pair<uint32_t, uint32_t>> stack;  // graph, next node to follow
  for (uint32_t o = GrpCount; o-- > GrpCount - OutCount;) {
    seen[o] = 1;
    stack.push_back({o, Grps[o].g_beg});
    while (!stack.empty()) {
      const uint32_t g = stack.back().first;
      if (stack.back().second == Grps[g].g_beg + Grps[g].g_len) {
        pos[g] = next++;
        stack.pop_back();
        continue;
      }
      const uint32_t v = lnodes[stack.back().second++].var;
      if (v >= first && !seen[v - first]) {
        seen[v - first] = 1;
        stack.push_back({v - first, Grps[v - first].g_beg});
      }
    }
  }
  for (uint32_t g = 0; g < GrpCount; ++g)
    if (pos[g] == kNone) pos[g] = next++;
  return pos;
}

// Graphs in the order of depth-first walks forward, through the graphs that
// read each one, from each graph of `roots` in turn that no walk reached:
// a graph comes before those it reaches (but within a loop of flip-flops),
// so the graphs a value runs through sit together.
std::vector<uint32_t> ReachOrder(const std::vector<uint32_t>& roots) {
  std::vector<uint32_t> pos(GrpCount, kNone);
  uint32_t next = GrpCount;  // given from the last place back, as walks end
  std::vector<std::pair<uint32_t, uint32_t>> stack;  // graph, next reader to follow
  for (uint32_t root : roots) {
    if (pos[root] != kNone) continue;
    pos[root] = 0;  // reached
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto& [g, r] = stack.back();
      if (IsOutputGraph(g) || r == nextgrps[g].size()) {
        pos[g] = --next;
        stack.pop_back();
        continue;
      }
      const uint32_t reader = nextgrps[g][r++];
      if (pos[reader] == kNone) {
        pos[reader] = 0;
        stack.push_back({reader, 0});
      }
    }
  }
  return pos;
}

// The faults of `at` in the order of their graphs' places in `pos`.
void SortByGraph(const std::vector<SeqFault>& list, const std::vector<uint32_t>& pos, std::vector<uint32_t>& at) {
  std::stable_sort(at.begin(), at.end(),
                   [&](uint32_t a, uint32_t b) { return pos[list[a].graph] < pos[list[b].graph]; });
}

// What words of `width` faults, taken in the order of `at`, would evaluate
// in a frame where every fault changes its graph: per word, the graphs its
// faults' values reach within the frame.
uint64_t WordReach(const std::vector<SeqFault>& list, const std::vector<uint32_t>& at, uint32_t width) {
  const uint32_t first = InpCount + ConCount;
  std::vector<uint32_t> stamp(GrpCount, 0), reached;
  uint64_t total = 0;
  for (size_t a = 0, word = 1; a < at.size(); a += width, ++word) {
    reached.clear();
    auto reach = [&](uint32_t g) {
      if (stamp[g] != word) {
        stamp[g] = static_cast<uint32_t>(word);
        reached.push_back(g);
      }
    };
    for (size_t c = a; c < at.size() && c < a + width; ++c) reach(list[at[c]].graph);
    for (size_t i = 0; i < reached.size(); ++i) {
      const uint32_t g = reached[i];
      if (IsOutputGraph(g) || (Vars[first + g].v_flags & VF_DELAYED)) continue;
      for (uint32_t r : nextgrps[g]) reach(r);
    }
    total += reached.size();
  }
  return total;
}

}  // namespace

namespace {

// The places in `list` (its faults in graph order) where its pieces end:
// the faults of the first graph (whose first node is reported on first),
// then those of the graphs up to the one holding the model's middle node
// (in graph order, as seq_simul reports on them), then the rest.
std::vector<size_t> PieceEnds(const std::vector<SeqFault>& list) {
  std::vector<size_t> ends;
  size_t i = 0;
  while (i < list.size() && list[i].graph == 0) ++i;
  ends.push_back(i);
  uint32_t nodes = 0;
  for (uint32_t g = 0; g < GrpCount; ++g) {
    nodes += Grps[g].g_len;
    while (i < list.size() && list[i].graph <= g) ++i;
    if (nodes > NodCount / 2) break;
  }
  ends.push_back(i);
  ends.push_back(list.size());
  return ends;
}

}  // namespace

void SimulateFaultList(const std::vector<SeqFault>& list, std::vector<unsigned char>& detected,
                       const std::function<void(size_t)>& done) {
  detected.assign(list.size(), 0);
  const uint32_t frames = LastObservableFrame();
  std::vector<uint32_t> lastStrong;
  FrameBlocks blocks(frames);
  FindLastStrongFrames(list, frames, blocks, lastStrong);
  // One fault of each class with the same faulty machine is simulated.
  std::vector<uint32_t> rep;
  GroupEquivalentFaults(list, rep);
  std::vector<uint32_t> at;  // the faults simulated
  std::vector<uint32_t> slot(list.size(), kNone);
  for (uint32_t i = 0; i < list.size(); ++i)
    if (rep[i] == i && lastStrong[i] != 0) {
      slot[i] = static_cast<uint32_t>(at.size());
      at.push_back(i);
    }
  if (at.empty()) {
    if (done) done(list.size());
    return;
  }
  const std::vector<uint32_t> pos = ConeOrder();
  SortByGraph(list, pos, at);
  // With `done`, the list in pieces of whole graphs, in its order, so that
  // the caller can report on the first faults while the later ones are
  // still simulated.
  std::vector<size_t> cut(1, 0);
  if (done) {
    const std::vector<size_t> ends = PieceEnds(list);
    cut.insert(cut.end(), ends.begin(), ends.end());
  } else {
    cut.push_back(list.size());
  }
  const uint32_t pieces = static_cast<uint32_t>(cut.size() - 1);
  auto pieceOfFault = [&](uint32_t i) {
    return static_cast<uint32_t>(std::upper_bound(cut.begin(), cut.end(), i) - cut.begin() - 1);
  };
  if (NoDrop) {
    // Kept to the end, a fault whose machine differs from the good one goes
    // on differing frame after frame, and its word evaluates what its value
    // reaches: the order whose words reach the fewest graphs is taken, of
    // the cone order and two forward ones (from the last graph back, and
    // from the graphs in the cone order).  Dropping faults, the words empty
    // early, and the faults left share the most in the cone order.
    const uint32_t width = 128u << WordIsa();
    uint64_t least = WordReach(list, at, width);
    std::vector<uint32_t> roots(GrpCount);
    for (uint32_t g = 0; g < GrpCount; ++g) roots[g] = GrpCount - 1 - g;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1)
        std::sort(roots.begin(), roots.end(), [&](uint32_t a, uint32_t b) { return pos[a] < pos[b]; });
      std::vector<uint32_t> other = at;
      SortByGraph(list, ReachOrder(roots), other);
      const uint64_t reach = WordReach(list, other, width);
      if (reach < least) {
        least = reach;
        at.swap(other);
      }
    }
  }
  for (uint32_t c = 0; c < at.size(); ++c) slot[at[c]] = c;
  // Each simulated fault's class, members in list order.
  std::vector<uint32_t> start(at.size() + 1, 0);
  for (uint32_t i = 0; i < list.size(); ++i)
    if (rep[i] != kNone && slot[rep[i]] != kNone) ++start[slot[rep[i]] + 1];
  for (size_t c = 0; c < at.size(); ++c) start[c + 1] += start[c];
  std::vector<FaultMark> members(start.back());
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < list.size(); ++i)
      if (rep[i] != kNone && slot[rep[i]] != kNone)
        members[fill[slot[rep[i]]]++] = {list[i].node, static_cast<char>('0' + list[i].stuck)};
  }
  std::vector<uint32_t> strong(at.size());
  for (uint32_t c = 0; c < at.size(); ++c) strong[c] = lastStrong[at[c]];
  std::vector<uint32_t> unobservedAfter(at.size(), 0), unobservedWait(at.size(), 0);
  std::vector<SiteChanges> siteChanges(at.size(), SiteChanges{0, 0});
  forcedAt.assign(NodCount, 0);
  TrackSpace track(VarCount);
  const uint32_t internal = GrpCount - OutCount;
  std::vector<uint32_t> readersAt(internal + 1, 0), readers;
  std::vector<uint8_t> delayedGraph(internal);
  for (uint32_t k = 0; k < internal; ++k) {
    readers.insert(readers.end(), nextgrps[k].begin(), nextgrps[k].end());
    readersAt[k + 1] = static_cast<uint32_t>(readers.size());
    delayedGraph[k] = (Vars[InpCount + ConCount + k].v_flags & VF_DELAYED) != 0;
  }
  siteGraph.assign(GrpCount, 0);
  unknownGraph.assign(GrpCount, 0);
  graphShape.resize(GrpCount);
  for (uint32_t g = 0; g < GrpCount; ++g) graphShape[g] = ShapeOf(g);
  std::vector<uint32_t> pieceOf(at.size());
  for (uint32_t c = 0; c < at.size(); ++c) pieceOf[c] = pieceOfFault(at[c]);
  std::vector<unsigned char> got(at.size(), 0);
  // The results of the faults of a piece, once all of them are known.
  auto results = [&](size_t a, size_t b) {
    for (size_t i = a; i < b; ++i) {
      if (slot[i] != kNone)
        detected[i] = got[slot[i]];
      else if (rep[i] != kNone && rep[i] != i)
        detected[i] = detected[rep[i]];
    }
  };
  const std::function<void(uint32_t)> finished = [&](uint32_t p) {
    results(cut[p], cut[p + 1]);
    if (done) done(cut[p + 1]);
  };
  const WordFaults wf{&list,
                      &at,
                      members.data(),
                      start.data(),
                      got.data(),
                      strong.data(),
                      frames,
                      unobservedAfter.data(),
                      unobservedWait.data(),
                      &blocks,
                      &track,
                      readersAt.data(),
                      readers.data(),
                      delayedGraph.data(),
                      siteChanges.data(),
                      pieces,
                      pieceOf.data(),
                      &finished};
  const uint32_t simulated = static_cast<uint32_t>(at.size());
  switch (WordIsa()) {
#if ISA_DISPATCH
    case 2:
      RunWordsAvx512(wf, simulated);
      break;
    case 1:
      RunWordsAvx2(wf, simulated);
      break;
#endif
    default:
      RunWords(wf, simulated);
  }
  results(0, list.size());
  if (done) done(list.size());
}

