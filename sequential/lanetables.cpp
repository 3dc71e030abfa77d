// What the two lane forms of the sequential fault simulator share (see
// lanetables.h): its state, the model checks, monotone graphs and cones,
// and faults with the same faulty machine.
#include "lanetables.h"

#include <algorithm>
#include <vector>

#include "seqstate.h"
#include "vector.h"

namespace lanes {

std::vector<LaneNode> lnodes;
std::vector<uint64_t> forcedMask, forcedEdge;
std::vector<LaneValue> cur, prev;
uint64_t frameStamp = 0;
std::vector<Walks> walks;
std::vector<uint64_t> due;
uint32_t pending = 0, cursor = 0;
std::vector<uint32_t> nextList;
std::vector<uint64_t> nextMark;
std::vector<uint8_t> monotoneCone;
std::vector<uint8_t> monotoneGraph;

bool PrepareLanes() {
  if (vcount < 2) return false;
  const uint32_t first = InpCount + ConCount;
  const uint32_t internal = GrpCount - OutCount;
  uint32_t maxLen = 1;
  for (uint32_t g = 0; g < GrpCount; ++g) {
    const GrpRec& gr = Grps[g];
    maxLen = std::max(maxLen, gr.g_len);
    for (uint32_t i = 0; i < gr.g_len; ++i) {
      const NodRec& nd = Nods[gr.g_beg + i];
      for (uint32_t d : nd.n_dst)
        if (d != 0 && (d <= i || d >= gr.g_len)) return false;
      const uint32_t v = nd.n_var;
      if (v >= VarCount) return false;
      if (v >= first && (v - first >= internal || (!(Vars[v].v_flags & VF_DELAYED) && v - first >= g))) return false;
    }
  }
  lnodes.resize(NodCount);
  for (uint32_t n = 0; n < NodCount; ++n) {
    const NodRec& nd = Nods[n];
    lnodes[n] = {nd.n_var, nd.n_dst[0] ? nd.n_dst[0] + 2 : 0, nd.n_dst[1] ? nd.n_dst[1] + 2 : 1,
                 static_cast<uint16_t>(nd.n_flags & 1),
                 static_cast<uint16_t>((Vars[nd.n_var].v_flags & VF_DELAYED) ? 1 : 0)};
  }
  if (forcedMask.size() != NodCount) {
    forcedMask.assign(NodCount, 0);
    forcedEdge.assign(NodCount, 0);
  }
  if (cur.size() != VarCount) {
    cur.assign(VarCount, LaneValue{0, 0, 0});
    prev.assign(VarCount, LaneValue{0, 0, 0});
    frameStamp = 0;
  }
  if (walks.size() < maxLen + 2) {
    walks.assign(maxLen + 2, Walks{0, 0, kAll});
    walks[1] = {kAll, kAll, kAll};  // the terminal 1; slot 0 is the terminal 0
  }
  if (nextMark.size() != GrpCount) {
    due.assign((GrpCount >> 6) + 1, 0);
    nextMark.assign(GrpCount, 0);
    pending = 0;
  }
  nextList.clear();
  return true;
}

namespace {

// Longer graphs are taken as not monotone (the check is quadratic).
constexpr uint32_t kLongestChecked = 256;

// The inputs of a graph, (variable, delayed) each, as rails over every
// combination of their three values, one combination a lane.
struct TableGood {
  const std::vector<uint32_t>* slotOf;  // per 2 * variable + delayed: input or kNone
  const Rail* rails;
  void Read(uint32_t delayed, uint32_t var, uint64_t& v, uint64_t& x) const {
    const Rail& r = rails[(*slotOf)[2 * var + delayed]];
    v = r.v;
    x = r.x;
  }
};

// Graphs with more distinct inputs get no table (3^6 combinations).
constexpr uint32_t kMostInputs = 6;

// The three-valued function of a graph, with or without a fault, as a
// table over every combination of its inputs (combination c: digit i of c
// in base 3 is input i's value, 0, 1 or x): rails v and x of combinations
// 64w .. 64w+63 at 2w and 2w + 1.
class FunctionTables {
 public:
  FunctionTables() : slotOf_(2 * size_t(VarCount), kNone) {}
  // False when the graph has more than `most` inputs.
  bool Begin(uint32_t g, uint32_t most = kMostInputs) {
    const GrpRec& gr = Grps[g];
    for (uint32_t n = gr.g_beg; n < gr.g_beg + gr.g_len && inputs_.size() <= most; ++n) {
      const uint32_t key = 2 * lnodes[n].var + lnodes[n].delayed;
      if (slotOf_[key] == kNone) {
        slotOf_[key] = static_cast<uint32_t>(inputs_.size());
        inputs_.push_back(key);
      }
    }
    if (inputs_.size() > most) return false;
    combos_ = 1;
    for (size_t i = 0; i < inputs_.size(); ++i) combos_ *= 3;
    words_ = (combos_ + 63) / 64;
    // Rails of input i in word w at w * inputs + i.
    rails_.assign(size_t(words_) * inputs_.size(), Rail{0, 0});
    for (uint32_t c = 0; c < combos_; ++c) {
      uint32_t rest = c;
      for (size_t i = 0; i < inputs_.size(); ++i, rest /= 3) {
        Rail& r = rails_[(c >> 6) * inputs_.size() + i];
        if (rest % 3 == 1) r.v |= uint64_t(1) << (c & 63);
        if (rest % 3 == 2) r.x |= uint64_t(1) << (c & 63);
      }
    }
    // No faulty value left by a run matches the stamps of these evaluations.
    frameStamp += 2;
    return true;
  }
  // With node `node` forced onto `edge` (kNone: the good function).
  void Table(uint32_t g, std::vector<uint64_t>& t, uint32_t node = kNone, uint32_t edge = 0) {
    if (node != kNone) {
      forcedMask[node] = kAll;
      forcedEdge[node] = edge ? kAll : 0;
    }
    t.assign(2 * size_t(words_), 0);
    for (uint32_t w = 0; w < words_; ++w) {
      const uint64_t lanes = w + 1 < words_ || combos_ % 64 == 0 ? kAll : (uint64_t(1) << (combos_ % 64)) - 1;
      Evaluate(g, TableGood{&slotOf_, rails_.data() + size_t(w) * inputs_.size()}, t[2 * w], t[2 * w + 1]);
      t[2 * w] &= lanes;
      t[2 * w + 1] &= lanes;
    }
    if (node != kNone) {
      forcedMask[node] = 0;
      forcedEdge[node] = 0;
    }
  }
  // Whether the function of t only becomes more defined with its inputs:
  // where it is binary, setting an 'x' input to 0 or 1 keeps the value.
  bool Monotone(const std::vector<uint64_t>& t) const {
    auto at = [&t](uint32_t c, uint32_t rail) { return (t[2 * (c >> 6) + rail] >> (c & 63)) & 1; };
    for (uint32_t c = 0; c < combos_; ++c) {
      if (at(c, 1)) continue;
      uint32_t rest = c, weight = 1;
      for (size_t i = 0; i < inputs_.size(); ++i, rest /= 3, weight *= 3) {
        if (rest % 3 != 2) continue;
        for (uint32_t d : {c - 2 * weight, c - weight})
          if (at(d, 1) || at(d, 0) != at(c, 0)) return false;
      }
    }
    return true;
  }
  void End() {
    for (uint32_t key : inputs_) slotOf_[key] = kNone;
    inputs_.clear();
  }

 private:
  std::vector<uint32_t> slotOf_;
  std::vector<uint32_t> inputs_;
  std::vector<Rail> rails_;
  uint32_t combos_ = 0, words_ = 0;
};

// Graphs with more distinct inputs are checked for monotony by their
// structure alone (3^10 combinations).
constexpr uint32_t kMostMonotoneInputs = 10;

// The good function and that of every fault of graph g are monotone, by
// their tables.
bool TablesAreMonotone(uint32_t g, FunctionTables& tables) {
  bool yes = tables.Begin(g, kMostMonotoneInputs);
  std::vector<uint64_t> t;
  for (uint32_t n = Grps[g].g_beg; yes && n < Grps[g].g_beg + Grps[g].g_len + 1; ++n) {
    const bool good = n == Grps[g].g_beg + Grps[g].g_len;
    for (uint32_t edge = 0; yes && edge < (good ? 1u : 2u); ++edge) {
      tables.Table(g, t, good ? kNone : n, edge);
      yes = tables.Monotone(t);
    }
  }
  tables.End();
  return yes;
}

// Whether the walk rule of graph g is monotone.  Take every node's literal
// as an input of its own (refining a variable refines each literal read
// from it, whatever the inversion).  When the graph's Boolean function
// grows with each literal, the walk with unknown literals at 1 gives the
// largest value over all completions, the walk from the first unknown node
// with all unknown literals at 0 the smallest, and the other alternative
// walks completions in between; so the rule gives exactly the value all
// completions agree on, or 'x', which is monotone, and so is the rule with
// any node forced.  Growth is shown node by node: the function of the
// 1-successor is at least that of the 0-successor, decided by a sufficient
// test (`memo` holds its answers per slot pair).
bool WalkIsMonotone(uint32_t g, std::vector<uint8_t>& memo) {
  const GrpRec& gr = Grps[g];
  if (gr.g_len > kLongestChecked) return false;
  const LaneNode* nodes = lnodes.data() + gr.g_beg;
  const uint32_t slots = gr.g_len + 2;
  memo.assign(size_t(slots) * slots, 0);  // 0 unknown, 1 no, 2 yes
  // At least(w, u): the function from slot w is at least that from slot u
  // for every input; slot 0 is the terminal 0, slot 1 the terminal 1.
  auto atLeast = [&](auto& self, uint32_t w, uint32_t u) -> bool {
    if (w == u || w == 1 || u == 0) return true;
    if (w == 0 || u == 1) return false;
    uint8_t& m = memo[size_t(w) * slots + u];
    if (m == 0) {
      const LaneNode& a = nodes[w - 2];
      const LaneNode& b = nodes[u - 2];
      const bool yes = (self(self, a.s1, u) && self(self, a.s0, u)) || (self(self, w, b.s1) && self(self, w, b.s0));
      memo[size_t(w) * slots + u] = yes ? 2 : 1;
    }
    return memo[size_t(w) * slots + u] == 2;
  };
  for (uint32_t i = 0; i < gr.g_len; ++i)
    if (!atLeast(atLeast, nodes[i].s1, nodes[i].s0)) return false;
  return true;
}

// The model the cones were found for: they are found again only when it
// changes (a batch of sequences after another keeps them).
uint64_t conesPrint = 0;

uint64_t ModelPrint() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(GrpCount);
  mix(VarCount);
  mix(InpCount + ConCount);
  for (const GrpRec& g : Grps) mix((uint64_t(g.g_beg) << 32) | g.g_len);
  for (const LaneNode& w : lnodes) {
    mix((uint64_t(w.var) << 32) | (w.inv << 1) | w.delayed);
    mix((uint64_t(w.s0) << 32) | w.s1);
  }
  return h;
}

}  // namespace

void FindMonotoneCones() {
  const uint64_t print = ModelPrint();
  if (monotoneCone.size() == GrpCount && conesPrint == print) return;
  conesPrint = print;
  monotoneCone.assign(GrpCount, 1);
  monotoneGraph.assign(GrpCount, 1);
  std::vector<uint8_t> memo;
  std::vector<uint32_t> work;
  FunctionTables tables;
  for (uint32_t g = 0; g < GrpCount; ++g)
    if (!WalkIsMonotone(g, memo) && !TablesAreMonotone(g, tables)) {
      monotoneCone[g] = 0;
      monotoneGraph[g] = 0;
      work.push_back(g);
    }
  if (work.empty()) return;
  // Every graph whose value reaches one that is not monotone.
  const uint32_t first = InpCount + ConCount;
  std::vector<std::vector<uint32_t>> sources(GrpCount);
  for (uint32_t g = 0; g < GrpCount; ++g)
    for (uint32_t n = Grps[g].g_beg; n < Grps[g].g_beg + Grps[g].g_len; ++n)
      if (lnodes[n].var >= first) sources[g].push_back(lnodes[n].var - first);
  while (!work.empty()) {
    const uint32_t g = work.back();
    work.pop_back();
    for (uint32_t s : sources[g])
      if (monotoneCone[s]) {
        monotoneCone[s] = 0;
        work.push_back(s);
      }
  }
}


void ReleaseLaneTables() {
  Free(lnodes);
  Free(forcedMask);
  Free(forcedEdge);
  Free(cur);
  Free(prev);
  Free(walks);
  Free(due);
  Free(nextList);
  Free(nextMark);
  Free(monotoneCone);
  Free(monotoneGraph);
  pending = 0;
}

}  // namespace lanes

using namespace lanes;

void GroupEquivalentFaults(const std::vector<SeqFault>& list, std::vector<uint32_t>& rep) {
  rep.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i) rep[i] = static_cast<uint32_t>(i);
  FunctionTables tables;
  std::vector<std::vector<uint64_t>> of;
  for (size_t a = 0; a < list.size();) {
    const uint32_t g = list[a].graph;
    size_t b = a;
    while (b < list.size() && list[b].graph == g) ++b;
    if (tables.Begin(g)) {
      of.resize(b - a + 1);
      tables.Table(g, of[b - a]);  // the good function
      for (size_t i = a; i < b; ++i) {
        const SeqFault& f = list[i];
        tables.Table(g, of[i - a], f.node, f.forced_edge);
        if (of[i - a] == of[b - a]) {
          rep[i] = kNone;
          continue;
        }
        for (size_t e = a; e < i; ++e)
          if (rep[e] == e && of[e - a] == of[i - a]) {
            rep[i] = static_cast<uint32_t>(e);
            break;
          }
      }
    }
    tables.End();
    a = b;
  }
}
