// Sequence-parallel form of the sequential fault simulator (see
// seqlanes.h): the good machines of the sequences, a fault over all of
// them, and the search for the sequences in which a fault can be detected
// at all.
#include "seqlanes.h"

#include <algorithm>
#include <vector>

#include "mudel.h"
#include "rails.h"
#include "seqstate.h"
#include "vector.h"

using namespace lanes;

namespace {

// Graph k's faulty value differs from the good one in the lanes `diff`: it
// is kept for this frame and its readers are due, in this frame or, behind
// a flip-flop, in the next.
inline void Spread(uint32_t k, uint32_t col, uint64_t diff, uint64_t rv, uint64_t rx, uint64_t gv, uint64_t gx) {
  cur[col] = {frameStamp, (rv & diff) | (gv & ~diff), (rx & diff) | (gx & ~diff)};
  const bool delayed = Vars[col].v_flags & VF_DELAYED;
  for (uint32_t r : nextgrps[k]) {
    if (!delayed) {
      SetDue(r);
    } else if (nextMark[r] != frameStamp) {
      nextMark[r] = frameStamp;
      nextList.push_back(r);
    }
  }
}

// The good machine of the sequence lanes, each lane its own sequence's,
// from rails kept variable by variable (a fault's cone reads the same
// variables frame after frame).
struct RailGood {
  const Rail* frame;  // variable v of this frame at frame[v * frames]
  size_t frames;
  void Read(uint32_t delayed, uint32_t var, uint64_t& v, uint64_t& x) const {
    const Rail& r = frame[var * frames - delayed];
    v = r.v;
    x = r.x;
  }
};

// The lanes in which a fault site's node does not already take its forced
// edge (`forced` all ones for the 1-edge): its value there is the other one
// or unknown, so forcing it changes something.  A delayed variable reads the
// faulty machine's value of the frame before where one was written.
inline uint64_t SiteChangedLanes(const RailGood& good, const LaneNode& site, uint64_t forced) {
  uint64_t v, x;
  const LaneValue& lv = prev[site.var];
  if (site.delayed && lv.stamp == frameStamp - 1) {
    v = lv.v;
    x = lv.x;
  } else {
    good.Read(site.delayed, site.var, v, x);
  }
  return x | (v ^ -static_cast<uint64_t>(site.inv) ^ forced);
}

// Frames 1 .. vcount-1 of the faulty machines in the lanes of `active`,
// event-driven: dueSites(good, active) makes the fault sites due at the
// start of each frame, and a graph reading a changed value is due in the
// frame it sees the change.  goodAt(j) gives frame j's good machine;
// value(k, good, gv, gx, active, rv, rx) gives graph k's faulty value
// (rv, rx) and returns the lanes of `active` in which it differs from the
// good one (gv, gx); detect(j, lanes, active) is told of the lanes in which
// an output differs with both values binary and returns the lanes that go
// on.
template <typename GoodAt, typename DueSites, typename Value, typename Detect>
void RunFrames(uint64_t active, GoodAt goodAt, DueSites dueSites, Value value, Detect detect) {
  const uint32_t first = InpCount + ConCount;
  const uint32_t internal = GrpCount - OutCount;
  // Stamps left by the last run match no frame of this one.
  frameStamp += 2;
  nextList.clear();
  for (uint32_t j = 1; j < vcount && active != 0; ++j) {
    ++frameStamp;
    cursor = static_cast<uint32_t>(due.size());
    const auto good = goodAt(j);
    dueSites(good, active);
    for (uint32_t g : nextList) SetDue(g);
    nextList.clear();
    while (pending > 0) {
      const uint32_t k = TakeDue();
      const uint32_t col = first + k;
      uint64_t gv, gx, rv, rx;
      good.Read(0, col, gv, gx);
      const uint64_t diff = value(k, good, gv, gx, active, rv, rx);
      if (diff == 0) continue;
      if (k < internal) {
        Spread(k, col, diff, rv, rx, gv, gx);
        continue;
      }
      const uint64_t det = diff & ~rx & ~gx;
      if (det != 0 && (active = detect(j, det, active)) == 0) {
        while (pending > 0) TakeDue();  // no lane left to read them
        break;
      }
    }
    cur.swap(prev);
  }
  nextList.clear();
}

// RunFrames' value for the faulty machines under `forcing`.
template <typename Forcing>
auto FaultyValue(const Forcing& forcing) {
  return [&forcing](uint32_t k, const RailGood& good, uint64_t gv, uint64_t gx, uint64_t active, uint64_t& rv,
                    uint64_t& rx) {
    Evaluate(k, good, rv, rx, forcing);
    return ((rv ^ gv) | (rx ^ gx)) & active;
  };
}

// The good machines of the sequence lanes: frame j's rails of variable v at
// v * vcount + j.
std::vector<Rail> laneRails;
uint32_t railFrames = 0;

}  // namespace

bool PrepareSequenceLanes() {
  if (!PrepareLanes()) return false;
  FindMonotoneCones();
  if (railFrames != vcount) {
    laneRails.assign(size_t(vcount) * VarCount, Rail{0, 0});
    railFrames = vcount;
  }
  return true;
}

bool SetSequenceLane(uint32_t lane) {
  const uint32_t first = InpCount + ConCount;
  for (uint32_t j = 0; j < vcount; ++j)
    for (uint32_t i = 0; i < first; ++i)
      if (vects[j][i] > 1 && vects[j][i] != 'x') return false;
  const uint64_t bit = uint64_t(1) << lane;
  // Variable by variable, so the rails are written in their order.
  Rail* r = laneRails.data();
  for (uint32_t v = 0; v < first; ++v)
    for (uint32_t j = 0; j < vcount; ++j, ++r) {
      const unsigned char b = vects[j][v];
      r->v = (r->v & ~bit) | (OneRail(b) & bit);
      r->x = (r->x & ~bit) | (XRail(b) & bit);
    }
  return true;
}

void SimulateGoodOverSequences() {
  const uint32_t first = InpCount + ConCount;
  Rail* rails = laneRails.data();
  const size_t count = vcount;
  // Row 0 is never computed: its graph values stay 'x'.
  for (uint32_t v = first; v < VarCount; ++v) rails[v * count] = {0, kAll};
  frameStamp += 2;  // no faulty value matches: every read is a good one
  for (uint32_t j = 1; j < vcount; ++j) {
    const RailGood good{rails + j, count};
    for (uint32_t k = 0; k < GrpCount; ++k) {
      Rail& r = rails[(first + k) * count + j];
      Evaluate(k, good, r.v, r.x);
    }
  }
}

void LaneGoodMachine(uint32_t lane) {
  const Rail* r = laneRails.data();
  for (uint32_t v = 0; v < VarCount; ++v)
    for (uint32_t j = 0; j < vcount; ++j, ++r)
      vects[j][v] = (r->x >> lane) & 1 ? 'x' : static_cast<unsigned char>((r->v >> lane) & 1);
}

namespace {
// The lanes in which a flip of fault f (a binary faulty value opposite to a
// binary good one) can reach an output, when every graph its value reaches
// is monotone.  Simulated on a machine that holds 'x' where a flip may be
// and the good value elsewhere: a monotone graph can flip only where that
// machine gives 'x' and the good value is binary; the fault's graph, only
// where the fault gives there something else than the good binary value.
// siteFlip[j]: the lanes in which the fault's graph can flip in frame j
// while its inputs do not (its good value binary, its node not held on the
// forced edge).  With `group`, f stands for every fault of its graph, whose
// own siteFlip words are merged: the graph may then flip wherever its good
// value is binary and one of its inputs may flip or is unknown.
uint64_t ReachableFlips(const SeqFault& f, const uint64_t* siteFlip, uint64_t active, bool group = false) {
  const uint32_t internal = GrpCount - OutCount;
  const Rail* rails = laneRails.data();
  const size_t count = vcount;
  const OneForcing forcing{f.node, f.forced_edge ? kAll : 0};
  uint64_t reached = 0;
  uint32_t j = 0;
  auto goodAt = [&](uint32_t frame) {
    j = frame;
    return RailGood{rails + frame, count};
  };
  auto dueSite = [&](const RailGood&, uint64_t act) {
    if (siteFlip[j] & act) SetDue(f.graph);
  };
  auto mayFlip = [&](uint32_t k, const RailGood& good, uint64_t gv, uint64_t gx, uint64_t act, uint64_t& rv,
                     uint64_t& rx) -> uint64_t {
    if ((act & ~gx) == 0) return 0;
    uint64_t pf;
    if (k == f.graph && group) {
      pf = siteFlip[j];
      const uint32_t beg = Grps[k].g_beg;
      for (uint32_t n = beg; n < beg + Grps[k].g_len; ++n) {
        const LaneNode& w = lnodes[n];
        const LaneValue& lv = w.delayed ? prev[w.var] : cur[w.var];
        if (lv.stamp == frameStamp - w.delayed) pf |= lv.x;
      }
    } else if (k == f.graph) {
      Evaluate(k, good, rv, rx, forcing);
      pf = rx | (rv ^ gv);
    } else {
      Evaluate(k, good, rv, rx);
      pf = rx;
    }
    pf &= act & ~gx;
    // 'x' where a graph may flip; at an output the flip itself, taken for a
    // detection.
    rv = k < internal ? gv & ~pf : gv ^ pf;
    rx = k < internal ? gx | pf : gx;
    return pf;
  };
  auto detect = [&](uint32_t, uint64_t det, uint64_t act) {
    reached |= det;
    return act & ~det;
  };
  RunFrames(active, goodAt, dueSite, mayFlip, detect);
  return reached;
}
}  // namespace

bool GraphIsMonotone(uint32_t g) { return monotoneGraph[g]; }

int SimulateFaultOverSequences(const SeqFault& f, uint32_t lanes, uint32_t& frame) {
  uint64_t found = 0;
  uint32_t frames[64];
  const Rail* rails = laneRails.data();
  const size_t count = vcount;
  auto goodAt = [rails, count](uint32_t j) { return RailGood{rails + j, count}; };
  // The first lane that detects f is the sequence that will: later lanes
  // need not go on.
  auto detect = [&](uint32_t j, uint64_t det, uint64_t active) {
    found |= det;
    for (uint64_t d = det; d != 0; d &= d - 1) frames[__builtin_ctzll(d)] = j;
    return active & ((det & -det) - 1);
  };
  // A node forced onto the edge it takes anyway changes nothing: its graph
  // is then due only when a changed value reaches it.  (At the start of a
  // frame an undelayed variable still holds its good value in every lane; a
  // change to it later in the frame schedules the graph anyway.)
  const LaneNode& site = lnodes[f.node];
  const uint64_t forced = f.forced_edge ? kAll : 0;
  auto activated = [&](const RailGood& good, uint64_t active) {
    return (SiteChangedLanes(good, site, forced) & active) != 0;
  };
  const uint64_t active = lanes >= 64 ? kAll : (uint64_t(1) << lanes) - 1;
  auto dueSite = [&](const RailGood& good, uint64_t active) {
    if (activated(good, active)) SetDue(f.graph);
  };
  const OneForcing forcing{f.node, forced};
  RunFrames(active, goodAt, dueSite, FaultyValue(forcing), detect);
  if (found == 0) return -1;
  const int lane = __builtin_ctzll(found);
  frame = frames[lane];
  return lane;
}

namespace {

// Faults of one packed word: fault `index` of the list in the lanes `lanes`.
struct PackedFault {
  uint32_t index;
  uint64_t lanes;
};

// Simulates faults in disjoint lanes at once; lane[i] and frame[i] as
// SimulateFaultOverSequences gives them for each fault of the word.
void SimulatePacked(const std::vector<SeqFault>& list, const std::vector<PackedFault>& word, std::vector<int>& lane,
                    std::vector<uint32_t>& frame) {
  uint64_t active = 0;
  uint8_t owner[64];
  uint64_t found[64];
  uint32_t frames[64];
  for (uint32_t e = 0; e < word.size(); ++e) {
    const SeqFault& f = list[word[e].index];
    forcedMask[f.node] |= word[e].lanes;
    if (f.forced_edge) forcedEdge[f.node] |= word[e].lanes;
    for (uint64_t d = word[e].lanes; d != 0; d &= d - 1) owner[__builtin_ctzll(d)] = static_cast<uint8_t>(e);
    active |= word[e].lanes;
    found[e] = 0;
  }
  const Rail* rails = laneRails.data();
  const size_t count = vcount;
  auto goodAt = [rails, count](uint32_t j) { return RailGood{rails + j, count}; };
  auto detect = [&](uint32_t j, uint64_t det, uint64_t act) {
    for (uint64_t d = det; d != 0; d &= d - 1) frames[__builtin_ctzll(d)] = j;
    while (det != 0) {
      const uint32_t e = owner[__builtin_ctzll(det)];
      const uint64_t mine = det & word[e].lanes;
      det &= ~mine;
      found[e] |= mine;
      act &= ~(word[e].lanes & ~((mine & -mine) - 1));
    }
    return act;
  };
  auto dueSites = [&](const RailGood& good, uint64_t act) {
    for (const PackedFault& pf : word) {
      const SeqFault& f = list[pf.index];
      if (SiteChangedLanes(good, lnodes[f.node], f.forced_edge ? kAll : 0) & pf.lanes & act) SetDue(f.graph);
    }
  };
  const MaskForcing forcing;
  RunFrames(active, goodAt, dueSites, FaultyValue(forcing), detect);
  for (uint32_t e = 0; e < word.size(); ++e) {
    const SeqFault& f = list[word[e].index];
    forcedMask[f.node] = 0;
    forcedEdge[f.node] = 0;
    if (found[e] != 0) {
      lane[word[e].index] = __builtin_ctzll(found[e]);
      frame[word[e].index] = frames[lane[word[e].index]];
    }
  }
}

}  // namespace

void SimulateFaultsOverSequences(const std::vector<SeqFault>& list, const std::vector<uint32_t>& rep, uint32_t lanes,
                                 std::vector<int>& lane, std::vector<uint32_t>& frame) {
  lane.assign(list.size(), -1);
  frame.assign(list.size(), 0);
  const uint64_t all = lanes >= 64 ? kAll : (uint64_t(1) << lanes) - 1;
  // Words being filled: a fault goes into the first whose lanes are free.
  constexpr size_t kOpenWords = 4;
  std::vector<std::vector<PackedFault>> open;
  std::vector<uint64_t> used;
  auto add = [&](uint32_t i, uint64_t m) {
    for (size_t w = 0; w < open.size(); ++w)
      if ((used[w] & m) == 0) {
        open[w].push_back({i, m});
        used[w] |= m;
        return;
      }
    if (open.size() == kOpenWords) {
      SimulatePacked(list, open[0], lane, frame);
      open.erase(open.begin());
      used.erase(used.begin());
    }
    open.push_back({{i, m}});
    used.push_back(m);
  };
  // Fault f's siteFlip words (see ReachableFlips) merged into `into`; their
  // union is returned.
  const Rail* rails = laneRails.data();
  auto siteFlips = [&](const SeqFault& f, std::vector<uint64_t>& into) {
    const Rail* out = rails + size_t(InpCount + ConCount + f.graph) * vcount;
    const LaneNode& site = lnodes[f.node];
    const Rail* in = rails + size_t(site.var) * vcount - site.delayed;
    const uint64_t held = -static_cast<uint64_t>(site.inv) ^ (f.forced_edge ? kAll : 0);
    uint64_t any = 0;
    for (uint32_t j = 1; j < vcount; ++j) any |= into[j] |= ~out[j].x & (in[j].x | (in[j].v ^ held));
    return any;
  };
  std::vector<uint64_t> groupFlip(vcount), oneFlip(vcount);
  // Flips are sought only where the good machines leave a quarter of the
  // graph values unknown or more: elsewhere nearly every lane may flip, and
  // the search costs more than the lanes it spares.
  uint64_t unknown = 0;
  for (uint32_t v = InpCount + ConCount; v < VarCount; ++v)
    for (uint32_t j = 1; j < vcount; ++j) unknown += __builtin_popcountll(rails[size_t(v) * vcount + j].x & all);
  const bool seek = 4 * unknown >= uint64_t(VarCount - InpCount - ConCount) * (vcount - 1) * lanes;
  for (size_t a = 0; a < list.size();) {
    const uint32_t g = list[a].graph;
    size_t b = a;
    while (b < list.size() && list[b].graph == g) ++b;
    if (!seek || !monotoneCone[g]) {
      for (size_t i = a; i < b; ++i)
        if (rep[i] == i) lane[i] = SimulateFaultOverSequences(list[i], lanes, frame[i]);
      a = b;
      continue;
    }
    // The lanes in which some fault of the graph may be detected, then
    // those of each fault alone: only they are simulated.
    std::fill(groupFlip.begin(), groupFlip.end(), 0);
    uint64_t candidates = 0;
    for (size_t i = a; i < b; ++i)
      if (rep[i] == i) candidates |= siteFlips(list[i], groupFlip);
    if ((candidates &= all) != 0) candidates = ReachableFlips(list[a], groupFlip.data(), candidates, true);
    for (size_t i = a; i < b && candidates != 0; ++i) {
      if (rep[i] != i) continue;
      std::fill(oneFlip.begin(), oneFlip.end(), 0);
      uint64_t mine = siteFlips(list[i], oneFlip) & candidates;
      if (mine != 0) mine = ReachableFlips(list[i], oneFlip.data(), mine);
      if (mine != 0) add(static_cast<uint32_t>(i), mine);
    }
    a = b;
  }
  for (const std::vector<PackedFault>& w : open) SimulatePacked(list, w, lane, frame);
  for (size_t i = 0; i < list.size(); ++i)
    if (rep[i] != i && rep[i] != kNone) {
      lane[i] = lane[rep[i]];
      frame[i] = frame[rep[i]];
    }
}

void ReleaseSequenceLanes() {
  Free(laneRails);
  railFrames = 0;
  ReleaseLaneTables();
}
