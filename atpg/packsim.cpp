#include "packsim.h"

#include <algorithm>
#include <tuple>

#include "fastgraph.h"
#include "fsimul.h"
#include "isa.h"
#include "laneword.h"
#include "mudel.h"
#include "vector.h"

// How the word-parallel form gives the single-fault simulator's rows.
// fsimul marks, per pattern, every node on the fault-free path of its graph
// whose fault the status still lacks (stuck-at-0 where the node's variable is
// 1, stuck-at-1 where it is 0); the fault, which inverts the node's edge
// choice, changes the graph's value exactly when the two successors of the
// node lead to different values; and a changed graph value is detected when
// complementing the graph's variable changes an output, which decides for
// every fault of the graph at once.  Here all of that is computed for 32
// patterns per word: the reach masks of a graph's nodes, the value of the
// graph from each node on (its "slots"), the patterns in which a node's fault
// is both wanted and changes the graph (its activation), and, once per graph
// with any activation, the patterns in which complementing the graph's value
// reaches an output, spread only through graphs that read a changed variable,
// in index order, and only over the activated patterns.  A node's mark in a
// row is then its activation bit and the graph's observation bit of that
// row's pattern.  Where many graphs are to be observed in a pattern, they are
// observed together instead, one graph complemented per lane of a vector
// word (ObserveLanes).

namespace {

inline bool Any(uint32_t b) { return b != 0; }

// The tests' choice of lane words (PackSimulator::LimitLanes).
int laneIsaLimit = 2;  // the widest instruction set the words may use
int lanesUsed = -1;    // never (0), wherever there are graphs (1), where they pay (-1)

// How a packet's marks go into the fault table and the status.
enum class MarkMode {
  Count,  // dropping, status as it is: every row marks what it detects, counted
  All,    // no dropping: every fault, merged into the status
  First,  // dropping, the status updated row after row: each fault in the first row that detects it
};

// The simulator of one packet of up to 32 patterns at a time.
class Core {
 public:
  void Prepare();
  // Rows first .. first+rows-1 of vects (rows at most 32), marked as `mode`
  // says; counts (mode Count) receives each row's marks.
  // Returns the number of faults mode First merged into the status.
  uint32_t Packet(uint32_t first, uint32_t rows, MarkMode mode, std::vector<uint32_t>* counts);
  // The rows among first .. first+rows-1 (bit j for row first+j) in which
  // the fault of `node` with mark `mark` is detected.
  uint32_t Detecting(uint32_t first, uint32_t rows, uint32_t node, char mark);
  // The fault-free values loaded are those of rows that the caller may have
  // changed since.  Without it, the rows loaded keep their input columns and
  // a packet of the same first row and more rows loads only the rows added.
  void Forget() { loaded = false; }
  // Nodes evaluated so far, the measure of the work done.
  uint64_t effort = 0;
  // Mode First writes its marks into the fault table (which then has the
  // rows) only when `table` is set.
  bool table = true;
  // Observes, row by row, Lanes::kCount at a time, the graphs of liveGraphs
  // (not outputs) whose bit of the row is in activeOf and not in known,
  // where there are enough of them and lanes cost less than Seen.
  template <class Lanes>
  WORD_INLINE void ObserveRows();

 private:
  // Fault-free values of the rows into goodV and goodD, unless those rows
  // are loaded already.
  void Load(uint32_t first, uint32_t rows);
  static constexpr uint32_t kNoGraph = UINT32_MAX;
  uint32_t Observe(uint32_t g, uint32_t active, uint32_t& next, uint32_t& change);
  // Observe with its result kept in obs and known, and taken from there for
  // the patterns already known; a spread that stops at a single graph goes on
  // as that graph's own, whose mask is kept too.
  uint32_t Seen(uint32_t g, uint32_t active);
  // obs and known of graph g as of this packet.
  void Fresh(uint32_t g) {
    if (stamp[g] != packetStamp) {
      stamp[g] = packetStamp;
      obs[g] = 0;
      known[g] = 0;
    }
  }
  // A graph whose spread stopped at the single graph `next`: the patterns
  // it was asked about, those that had reached an output before, and those
  // in which `next` changed.
  struct Waiting {
    uint32_t graph, active, diff, change, next;
  };
  std::vector<Waiting> chain;

  FastGraphs fast;                         // the nodes as slots, and the readers of each graph
  std::vector<uint32_t> goodV, faultV;     // per variable: fault-free values, values with one graph changed
  std::vector<uint32_t> goodD;             // per graph slot: fault-free value of the graph from that node on
  std::vector<uint32_t> work;              // slots of one graph evaluated on faultV
  std::vector<uint32_t> reach;             // per node of one graph: reach masks
  // Per graph: observation mask over the patterns `known`, valid while its
  // stamp is the packet's (the fault-free values it depends on change with
  // every packet; rows added to a packet leave the patterns known as they
  // were).
  std::vector<uint32_t> obs, known, stamp;
  uint32_t packetStamp = 0;
  PendingGraphs pending;          // graphs waiting for re-evaluation
  std::vector<uint32_t> touched;  // variables changed in faultV
  std::vector<uint32_t> graphOf;  // per node: its graph
  bool loaded = false;            // goodV and goodD hold rows loadedFirst .. + loadedRows - 1
  // goodD holds every graph's slots (allSlots), or those of the graphs whose
  // slotStamp is slotGen, the others being evaluated when asked for.
  bool allSlots = false;
  uint32_t slotGen = 0;
  std::vector<uint32_t> slotStamp;
  // Rows added to a packet are evaluated on demand: the graph variables of
  // rows lazyFrom .. loadedRows-1 hold their values only where varStamp is
  // lazyGen (Need), until Complete evaluates every graph.  The input and
  // constant columns are always loaded, and so are all earlier rows.
  uint32_t lazyFrom = 0, lazyGen = 0;
  std::vector<uint32_t> varStamp;
  std::vector<uint32_t> needStack;  // graphs waiting for their inputs' values
  std::vector<uint32_t> needD;      // slots of one graph being evaluated on demand
  uint32_t needCount = 0;           // graphs evaluated on demand since the last rows were added
  // Rows still to be added with every graph evaluated at once: chosen for a
  // few rows at a time, after which one row's look-ups go on demand again to
  // see whether they still come to many graphs.
  static constexpr uint32_t kEagerRows = 8;
  uint32_t eagerLeft = 0;
  bool Lazy() const { return lazyFrom < loadedRows; }
  // The fault-free value of variable v (and its copy in faultV, which v may
  // not have changed yet) for every row loaded.
  void Need(uint32_t v);
  void NeedInputsOf(uint32_t g) {
    const FastNode* nd = fast.nodes.data() + Grps[g].g_beg;
    for (uint32_t k = 0; k < Grps[g].g_len; ++k) Need(nd[k].var);
  }
  void Complete();
  // Every graph's slots and value for the rows loaded, on demand or not.
  void EvaluateAll();
  // The slots of graph g for the rows loaded.
  const uint32_t* Slots(uint32_t g) {
    uint32_t* D = goodD.data() + fast.slotBase[g];
    if (!allSlots && slotStamp[g] != slotGen) {
      if (Lazy()) NeedInputsOf(g);
      EvalSlots(fast.nodes.data() + Grps[g].g_beg, Grps[g].g_len, goodV.data(), D);
      effort += Grps[g].g_len;
      slotStamp[g] = slotGen;
    }
    return D;
  }
  uint32_t loadedFirst = 0, loadedRows = 0, loadedValid = 0;

  // Per packet: the graphs with a fault to be marked (last graph first), the
  // rows in which each graph's faults are active, and each node's.
  std::vector<uint32_t> liveGraphs, activeOf, actOf;
  // The graphs observed in lanes, row after row, each row's lowest first,
  // and the pieces of rows in words of lanes (a row's graphs
  // laneGraphs[begin .. begin+count-1]); two pieces may share a word.
  std::vector<uint32_t> laneGraphs;
  struct RowLanes {
    uint32_t row, begin, count;
  };
  std::vector<RowLanes> rowLanes;
  // The lanes in which a variable differs from the row's fault-free value,
  // for the variables a spread has changed, one after the other from index 1
  // (index 0 holds no lane), and the slots of one graph, in words of each
  // width.  diffAt gives a variable's index there (0 between spreads): the
  // spread reads it for every node, and a small table stays in the cache
  // where a word per variable would not.
  template <class Lanes>
  struct LaneArrays {
    std::vector<Lanes> diff, slots;
  };
  std::vector<uint32_t> diffAt;
  std::tuple<LaneArrays<LaneWord<128>>, LaneArrays<LaneWord<256>>, LaneArrays<LaneWord<512>>> laneArrays;
  template <class Lanes, bool TwoRows>
  WORD_INLINE void ObserveLanes(const RowLanes* rows, LaneArrays<Lanes>& a);
  // ObserveRows in the widest words the processor has.
  void ObserveRowsWidest();
  static constexpr size_t kFewLanes = 8;
  static constexpr size_t kSamples = 8;
  // Packets observed so far: the first kSampledPackets are all sampled, then
  // one in kSampleEvery, as the cost of Seen changes slowly and sampling
  // costs where the lanes are cheaper.
  uint64_t packets = 0;
  static constexpr uint64_t kSampledPackets = 4, kSampleEvery = 4;
  // The work of the two ways of observing so far, and the observations it
  // gave (a graph in a row): the choice goes to the one with the lower cost
  // per observation, a lane's node counted as kLaneCost of Seen's.
  uint64_t seenEffort = 0, seenPairs = 0, laneEffort = 0, lanePairs = 0;
  static constexpr double kLaneCost = 2;
  bool LanesPay() const {
    if (lanesUsed >= 0) return lanesUsed > 0;
    if (lanePairs == 0 || seenPairs == 0) return true;
    return kLaneCost * double(laneEffort) / double(lanePairs) < double(seenEffort) / double(seenPairs);
  }
};

void Core::Prepare() {
  fast.Build();
  const uint32_t M = fast.maxLen;
  goodV.assign(VarCount, 0);
  faultV.assign(VarCount, 0);
  goodD.assign(fast.SlotCount(), 0);
  for (uint32_t g = 0; g < GrpCount; ++g) goodD[fast.slotBase[g] + Grps[g].g_len] = ~0u;
  slotStamp.assign(GrpCount, 0);
  varStamp.assign(VarCount, 0);
  lazyGen = 0;
  lazyFrom = 0;
  needStack.clear();
  needD.assign(M + 2, 0);
  slotGen = 0;
  allSlots = false;
  work.assign(M + 2, 0);
  reach.assign(M + 2, 0);
  obs.assign(GrpCount, 0);
  known.assign(GrpCount, 0);
  stamp.assign(GrpCount, 0);
  pending.Reset(GrpCount);
  touched.clear();
  touched.reserve(GrpCount);
  graphOf.assign(NodCount, 0);
  actOf.assign(NodCount, 0);
  activeOf.assign(GrpCount, 0);
  for (uint32_t g = 0; g < GrpCount; ++g)
    std::fill(graphOf.begin() + Grps[g].g_beg, graphOf.begin() + Grps[g].g_beg + Grps[g].g_len, g);
  loaded = false;
}

// The patterns among `active` in which complementing the value of the
// non-output graph g changes an output, spread in index order through the
// graphs that read a changed variable.  When a single graph h is left to
// evaluate and no changed variable has a reader after it, the rest depends on
// h alone: the result is what has reached the outputs so far and, over the
// patterns `change` in which h changed, h's own observation mask.  Where that
// mask is known for all of them it finishes the spread here; otherwise the
// spread stops with h in `next` (kNoGraph when it finished), and h's mask
// is found, and kept, by the caller.
uint32_t Core::Observe(uint32_t g, uint32_t active, uint32_t& next, uint32_t& change) {
  next = kNoGraph;
  uint32_t diff = 0;
  uint32_t gv = GraphVar(g);
  faultV[gv] = goodV[gv] ^ active;
  touched.push_back(gv);
  pending.ScheduleReaders(fast, g);
  uint32_t from = g;
  while (pending.Count() > 0) {
    uint32_t h = pending.Pop(from);
    from = h;
    uint32_t n = Grps[h].g_len;
    uint32_t hv = GraphVar(h);
    if (Lazy()) {
      // Every variable changed so far has its value: only unchanged ones,
      // whose faultV is goodV, are evaluated here.
      NeedInputsOf(h);
      Need(hv);
    }
    const uint32_t* val = faultV.data();
    const uint32_t top = EvalTop(
        fast.nodes.data() + Grps[h].g_beg, n, [val](const FastNode& node) { return val[node.var] ^ node.inv; },
        [](uint64_t w) { return static_cast<uint32_t>(w); }, work.data());
    effort += n;
    const uint32_t changed = top ^ goodV[hv];
    if (!Any(changed)) continue;
    if (IsOutputGraph(h)) {
      // An output's readers change only in patterns already observed here.
      diff |= changed;
      if (diff == active) {
        pending.Clear();
        break;
      }
      continue;
    }
    if (pending.Count() == 0) {
      if (stamp[h] == packetStamp && (changed & ~known[h]) == 0) {
        diff |= changed & obs[h];
      } else {
        next = h;
        change = changed;
      }
      break;
    }
    faultV[hv] = top;
    touched.push_back(hv);
    pending.ScheduleReaders(fast, h);
  }
  for (uint32_t v : touched) faultV[v] = goodV[v];
  touched.clear();
  return diff;
}

// Undetected ('X', or 'x' read from a file) counts like 'X' for both faults.
inline bool Wants0(char f) { return f == 'X' || f == 'x' || f == '1'; }
inline bool Wants1(char f) { return f == 'X' || f == 'x' || f == '0'; }

uint32_t Core::Seen(uint32_t g, uint32_t active) {
  Fresh(g);
  uint32_t unknown = active & ~known[g];
  if (!Any(unknown)) return obs[g] & active;
  // The graphs whose spread stopped at a single graph, each waiting for the
  // next one's mask; the last one's spread finished.
  chain.clear();
  uint32_t cur = g;
  uint32_t result;
  for (;;) {
    uint32_t next, change = 0;
    result = Observe(cur, unknown, next, change);
    if (next == kNoGraph) break;
    chain.push_back({cur, unknown, result, change, next});
    Fresh(next);
    cur = next;
    unknown = change & ~known[next];
  }
  obs[cur] |= result;
  known[cur] |= unknown;
  for (size_t i = chain.size(); i-- > 0;) {
    const Waiting& w = chain[i];
    obs[w.graph] |= w.diff | (w.change & obs[w.next]);
    known[w.graph] |= w.active;
  }
  return obs[g] & active;
}

// Lane i of the words is a row with the value of one graph complemented:
// the graphs of rows[0] in its lanes 0 .. rows[0].count-1 (ascending, none
// an output graph) and, with TwoRows, those of rows[1] in the lanes after
// them.  The spread goes, as in Observe, through the graphs that read a
// changed variable, in index order, for all lanes at once, each lane reading
// its own row's fault-free values.  A lane stops spreading once an output
// has shown its change.  Each graph's observation bit of its row is kept.
template <class Lanes, bool TwoRows>
void Core::ObserveLanes(const RowLanes* rows, LaneArrays<Lanes>& a) {
  // Counts and tables in locals: a value stored could, for the compiler, be
  // one of them, to be read again after every graph.
  Lanes* diff = a.diff.data();
  Lanes* D = a.slots.data();
  uint32_t* at = diffAt.data();
  uint32_t changed = 0;
  const uint32_t* good = goodV.data();
  const GrpRec* grps = Grps.data();
  const FastNode* nodes = fast.nodes.data();
  const uint32_t firstVar = GraphVar(0), firstOutput = GrpCount - OutCount;
  const uint32_t row0 = rows[0].row, row1 = TwoRows ? rows[1].row : row0;
  const uint32_t count0 = rows[0].count, count = count0 + (TwoRows ? rows[1].count : 0);
  const uint32_t* lanes0 = laneGraphs.data() + rows[0].begin;
  const uint32_t* lanes1 = laneGraphs.data() + (TwoRows ? rows[1].begin : 0);
  const Lanes first = FirstLanes<Lanes>(count0);
  // Variable var's fault-free value in every lane, inverted where `inv`.
  const auto goodLanes = [&](uint32_t var, uint32_t inv) {
    const uint64_t v0 = (uint64_t{0} - ((good[var] >> row0) & 1u)) ^ uint64_t(int64_t(int32_t(inv)));
    if (!TwoRows) return Fill<Lanes>(v0);
    const uint64_t v1 = (uint64_t{0} - ((good[var] >> row1) & 1u)) ^ uint64_t(int64_t(int32_t(inv)));
    return (Fill<Lanes>(v0) & first) | (Fill<Lanes>(v1) & ~first);
  };
  Lanes undetected = FirstLanes<Lanes>(count);
  uint64_t spent = 0;
  for (uint32_t i = 0; i < count0; ++i) pending.Schedule(lanes0[i]);
  if (TwoRows)
    for (uint32_t i = 0; i < rows[1].count; ++i) pending.Schedule(lanes1[i]);
  uint32_t next0 = 0, next1 = 0;
  uint32_t from = TwoRows ? std::min(lanes0[0], lanes1[0]) : lanes0[0];
  while (pending.Count() > 0) {
    const uint32_t h = pending.Pop(from);
    from = h;
    const uint32_t n = grps[h].g_len;
    const FastNode* nd = nodes + grps[h].g_beg;
    // A node's variable in every lane: the fault-free value of the lane's
    // row, the inversion and the lanes' differences.
    const auto literal = [&](const FastNode& node) { return goodLanes(node.var, node.inv) ^ diff[at[node.var]]; };
    const Lanes top = EvalTop(nd, n, literal, [](uint64_t w) { return Fill<Lanes>(w); }, D);
    spent += n;
    const uint32_t hv = firstVar + h;
    Lanes d = top ^ goodLanes(hv, 0);
    // A lane's own graph reads its row's fault-free values only.
    if (next0 < count0 && lanes0[next0] == h) d = d | OneLane<Lanes>(next0++);
    if (TwoRows && next1 < rows[1].count && lanes1[next1] == h) d = d | OneLane<Lanes>(count0 + next1++);
    if (h >= firstOutput) {
      undetected = undetected & ~d;
      if (!Any(undetected)) {
        pending.Clear();
        break;
      }
      continue;
    }
    d = d & undetected;
    if (!Any(d)) continue;
    diff[++changed] = d;
    at[hv] = changed;
    touched.push_back(hv);
    pending.ScheduleReaders(fast, h);
  }
  for (uint32_t v : touched) at[v] = 0;
  touched.clear();
  effort += spent;
  laneEffort += spent;
  lanePairs += count;
  uint64_t unseen[Lanes::kCount / 64];
  memcpy(unseen, &undetected, sizeof unseen);
  for (uint32_t i = 0; i < count; ++i) {
    const bool second = TwoRows && i >= count0;
    const uint32_t g = second ? lanes1[i - count0] : lanes0[i];
    const uint32_t bit = 1u << (second ? row1 : row0);
    Fresh(g);
    if (!((unseen[i >> 6] >> (i & 63)) & 1u)) obs[g] |= bit;
    known[g] |= bit;
  }
}

template <class Lanes>
void SizeLaneArrays(std::vector<Lanes>& diff, std::vector<Lanes>& slots, uint32_t maxLen) {
  // Value-initialised: every lane 0.
  if (diff.size() != GrpCount + 1) diff = std::vector<Lanes>(GrpCount + 1);
  if (slots.size() != maxLen + 2) slots = std::vector<Lanes>(maxLen + 2);
}

template <class Lanes>
void Core::ObserveRows() {
  LaneArrays<Lanes>& a = std::get<LaneArrays<Lanes>>(laneArrays);
  SizeLaneArrays(a.diff, a.slots, fast.maxLen);
  constexpr uint32_t width = Lanes::kCount;
  laneGraphs.clear();
  rowLanes.clear();
  for (uint32_t j = 0; j < loadedRows; ++j) {
    const uint32_t begin = static_cast<uint32_t>(laneGraphs.size());
    for (size_t k = liveGraphs.size(); k-- > 0;) {
      const uint32_t g = liveGraphs[k];
      if (IsOutputGraph(g) || !((activeOf[g] >> j) & 1u)) continue;
      if (stamp[g] == packetStamp && ((known[g] >> j) & 1u)) continue;
      laneGraphs.push_back(g);
    }
    const uint32_t n = static_cast<uint32_t>(laneGraphs.size()) - begin;
    // A few graphs are left to Seen: a spread of a few lanes costs as much
    // as one of many.
    if (n == 0 || (lanesUsed < 0 && n < kFewLanes)) {
      laneGraphs.resize(begin);
      continue;
    }
    for (uint32_t i = 0; i < n; i += width) rowLanes.push_back({j, begin + i, std::min(width, n - i)});
  }
  // Two rows whose lanes fit in one word share it: a spread costs about
  // the same for a few lanes more.
  for (size_t r = 0; r < rowLanes.size() && LanesPay();) {
    if (r + 1 < rowLanes.size() && rowLanes[r].count + rowLanes[r + 1].count <= width) {
      ObserveLanes<Lanes, true>(&rowLanes[r], a);
      r += 2;
    } else {
      ObserveLanes<Lanes, false>(&rowLanes[r], a);
      r += 1;
    }
  }
}

void Core::Load(uint32_t first, uint32_t rows) {
  if (loaded && loadedFirst == first && loadedRows == rows) return;
  const uint32_t fixed = InpCount + ConCount;
  // Rows added to the packet loaded: the earlier rows are as they were, and
  // so are their observation masks.
  const bool grown = loaded && loadedFirst == first && loadedRows < rows;
  if (!grown && ++packetStamp == 0) {
    std::fill(stamp.begin(), stamp.end(), 0);
    packetStamp = 1;
  }
  if (!grown) std::fill(goodV.begin(), goodV.begin() + fixed, 0);
  for (uint32_t j = grown ? loadedRows : 0; j < rows; ++j) {
    const unsigned char* row = vects[first + j].data();
    uint32_t bit = 1u << j;
    for (uint32_t i = 0; i < fixed; ++i)
      if (row[i] != 0) goodV[i] |= bit;
  }
  if (grown) {
    if (!Lazy()) lazyFrom = loadedRows;
    if (++lazyGen == 0) {
      std::fill(varStamp.begin(), varStamp.end(), 0);
      lazyGen = 1;
    }
    ++slotGen;
    allSlots = false;
    std::copy(goodV.begin(), goodV.begin() + fixed, faultV.begin());
    loadedRows = rows;
    loadedValid = rows == 32 ? ~0u : (1u << rows) - 1;
    // Where the queries since the last row came to evaluate many graphs on
    // demand, the next rows' will too: evaluating all of them at once costs
    // less than finding out which are missing.  (Rows evaluated at once tell
    // nothing of what the queries would have needed.)
    if (eagerLeft == 0 && 4 * uint64_t{needCount} > GrpCount) eagerLeft = kEagerRows;
    needCount = 0;
    if (eagerLeft > 0) {
      --eagerLeft;
      Complete();
    }
    return;
  }
  loaded = true;
  loadedFirst = first;
  loadedRows = rows;
  loadedValid = rows == 32 ? ~0u : (1u << rows) - 1;
  needCount = 0;
  EvaluateAll();
}

void Core::Need(uint32_t v) {
  const uint32_t fixed = InpCount + ConCount;
  if (v < fixed || varStamp[v] == lazyGen) return;
  needStack.assign(1, v - fixed);
  while (!needStack.empty()) {
    const uint32_t g = needStack.back();
    const uint32_t gv = GraphVar(g);
    if (varStamp[gv] == lazyGen) {
      needStack.pop_back();
      continue;
    }
    const FastNode* nd = fast.nodes.data() + Grps[g].g_beg;
    const uint32_t n = Grps[g].g_len;
    bool ready = true;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t u = nd[k].var;
      if (u >= fixed && varStamp[u] != lazyGen) {
        needStack.push_back(u - fixed);
        ready = false;
      }
    }
    if (!ready) continue;
    needStack.pop_back();
    uint32_t* D = needD.data();
    D[n] = ~0u;
    D[n + 1] = 0;
    EvalSlots(nd, n, goodV.data(), D);
    effort += n;
    goodV[gv] = D[0];
    faultV[gv] = D[0];
    varStamp[gv] = lazyGen;
    ++needCount;
  }
}

void Core::Complete() {
  if (Lazy()) EvaluateAll();
}

void Core::EvaluateAll() {
  // The counts in locals: a value stored could, for the compiler, be one of
  // them, to be read again after every graph.
  const uint32_t graphs = GrpCount, first = GraphVar(0);
  const GrpRec* grps = Grps.data();
  const FastNode* nodes = fast.nodes.data();
  const uint32_t* base = fast.slotBase.data();
  uint32_t* slots = goodD.data();
  uint32_t* val = goodV.data();
  for (uint32_t g = 0; g < graphs; ++g) {
    uint32_t* D = slots + base[g];
    EvalSlots(nodes + grps[g].g_beg, grps[g].g_len, val, D);
    val[first + g] = D[0];
  }
  effort += NodCount;
  std::copy(goodV.begin(), goodV.end(), faultV.begin());
  allSlots = true;
  lazyFrom = loadedRows;
}

uint32_t Core::Detecting(uint32_t first, uint32_t rows, uint32_t node, char mark) {
  Load(first, rows);
  const uint32_t g = graphOf[node];
  if (Lazy()) Need(GraphVar(g));
  const uint32_t b = Grps[g].g_beg, n = Grps[g].g_len, c = node - b;
  const FastNode* nd = fast.nodes.data() + b;
  const uint32_t* D = Slots(g);
  uint32_t* L = reach.data();
  ReachMasks(nd, n, goodV.data(), loadedValid, L);
  effort += n;
  const uint32_t v = goodV[nd[c].var];
  const uint32_t active = (D[nd[c].one] ^ D[nd[c].zero]) & L[c] & (mark == '0' ? v : ~v);
  if (!Any(active) || IsOutputGraph(g)) return active;
  // The graph's other faults are asked about next: one spread over the
  // patterns in which any of them changes the graph answers for all.
  uint32_t any = 0;
  for (uint32_t k = 0; k < n; ++k) any |= (D[nd[k].one] ^ D[nd[k].zero]) & L[k];
  return active & Seen(g, any);
}

void ObserveRows128(Core& c) { c.ObserveRows<LaneWord<128>>(); }
#if ISA_DISPATCH
__attribute__((target("avx2"))) void ObserveRows256(Core& c) { c.ObserveRows<LaneWord<256>>(); }
__attribute__((target("avx512f"))) void ObserveRows512(Core& c) { c.ObserveRows<LaneWord<512>>(); }
#endif

void Core::ObserveRowsWidest() {
  if (lanesUsed == 0) return;
  if (diffAt.size() != VarCount) diffAt.assign(VarCount, 0);
  switch (WidestIsa(laneIsaLimit)) {
#if ISA_DISPATCH
    case 2:
      ObserveRows512(*this);
      return;
    case 1:
      ObserveRows256(*this);
      return;
#endif
    default:
      ObserveRows128(*this);
  }
}

uint32_t Core::Packet(uint32_t first, uint32_t rows, MarkMode mode, std::vector<uint32_t>* counts) {
  uint32_t merged = 0;
  Load(first, rows);
  Complete();
  const uint32_t valid = loadedValid;
  const bool dropping = mode != MarkMode::All;
  const uint32_t fixed = InpCount + ConCount;
  const uint32_t vars = VarCount;
  const uint32_t* good = goodV.data();  // not reloaded after every byte written
  for (uint32_t j = 0; j < rows; ++j) {
    unsigned char* row = vects[first + j].data();
    for (uint32_t v = fixed; v < vars; ++v) row[v] = static_cast<unsigned char>((good[v] >> j) & 1);
    // fsimul with dropping and update on leaves the earlier marks of a row.
    if (mode != MarkMode::First) std::fill(ftable[first + j].begin(), ftable[first + j].end(), 'X');
    if (counts) (*counts)[first + j] = 0;
  }

  char* status = faults.data();
  // First the rows in which each graph's faults are active, then the graphs'
  // observation, many at once where they are many, then the marks.
  liveGraphs.clear();
  for (uint32_t g = GrpCount; g-- > 0;) {
    const uint32_t b = Grps[g].g_beg, n = Grps[g].g_len;
    bool live = !dropping;
    for (uint32_t c = 0; c < n && !live; ++c) live = Wants0(status[b + c]) || Wants1(status[b + c]);
    if (!live) continue;
    const FastNode* nd = fast.nodes.data() + b;
    const uint32_t* D = Slots(g);
    uint32_t* L = reach.data();
    ReachMasks(nd, n, goodV.data(), valid, L);
    effort += n;
    uint32_t active = 0;
    for (uint32_t c = 0; c < n; ++c) {
      char f = status[b + c];
      uint32_t v = goodV[nd[c].var];
      uint32_t wanted = !dropping ? ~0u : (Wants0(f) ? v : 0) | (Wants1(f) ? ~v : 0);
      actOf[b + c] = (D[nd[c].one] ^ D[nd[c].zero]) & L[c] & wanted;
      active |= actOf[b + c];
    }
    if (!Any(active)) continue;
    // Without dropping nearly every graph is observed: over all patterns,
    // so that every earlier graph narrowing down to this one finds them.
    if (!dropping && !IsOutputGraph(g)) active = valid;
    activeOf[g] = active;
    liveGraphs.push_back(g);
  }
  // A few of the graphs, spread over the packet, observed one by one
  // measure what observing them so costs here.
  const bool sample = lanesUsed < 0 && (packets < kSampledPackets || packets % kSampleEvery == 0);
  ++packets;
  const size_t step = std::max<size_t>(1, liveGraphs.size() / kSamples);
  for (size_t k = 0; sample && k < liveGraphs.size(); k += step) {
    const uint32_t g = liveGraphs[k];
    if (IsOutputGraph(g)) continue;
    Fresh(g);
    const uint64_t before = effort;
    seenPairs += static_cast<uint32_t>(__builtin_popcount(activeOf[g] & ~known[g]));
    Seen(g, activeOf[g]);
    seenEffort += effort - before;
  }
  ObserveRowsWidest();
  // From the last graph, so that a graph whose change narrows down to a
  // later one may find that one's observation mask ready.
  for (uint32_t g : liveGraphs) {
    const uint32_t b = Grps[g].g_beg, n = Grps[g].g_len;
    const FastNode* nd = fast.nodes.data() + b;
    const uint32_t active = activeOf[g];
    const uint32_t seen = IsOutputGraph(g) ? active : Seen(g, active);
    if (!Any(seen)) continue;
    for (uint32_t c = 0; c < n; ++c) {
      uint32_t d = actOf[b + c] & seen;
      if (!Any(d)) continue;
      uint32_t v = goodV[nd[c].var];
      if (mode == MarkMode::First) {
        // The status is that before the packet's first row: a fault goes to
        // the first row that detects it, after which no later row wants it.
        if (d & v) {
          if (table) ftable[first + static_cast<uint32_t>(__builtin_ctz(d & v))][b + c] = '0';
          MergeMark(status[b + c], '0');
          ++merged;
        }
        if (d & ~v) {
          if (table) ftable[first + static_cast<uint32_t>(__builtin_ctz(d & ~v))][b + c] = '1';
          MergeMark(status[b + c], '1');
          ++merged;
        }
        continue;
      }
      for (uint32_t w = d; w != 0; w &= w - 1) {
        uint32_t j = static_cast<uint32_t>(__builtin_ctz(w));
        ftable[first + j][b + c] = ((v >> j) & 1) ? '0' : '1';
        if (counts) ++(*counts)[first + j];
      }
      if (!dropping) {
        // The merge of fsimul's status update, which gives the same status
        // whatever the order of the patterns.
        if (d & v) MergeMark(status[b + c], '0');
        if (d & ~v) MergeMark(status[b + c], '1');
      }
    }
  }
  return merged;
}

}  // namespace

struct PackSimulator::Tables {
  bool plain = false;  // a node reads a delayed variable
  Core core;
};

PackSimulator::PackSimulator() : t_(new Tables) {
  for (uint32_t k = 0; k < NodCount; ++k)
    if (Vars[Nods[k].n_var].v_flags & VF_DELAYED) t_->plain = true;
  if (!t_->plain) t_->core.Prepare();
}

PackSimulator::~PackSimulator() = default;

void PackSimulator::Simulate(std::vector<uint32_t>& counts) {
  if (t_->plain) {
    fsimul();
    for (uint32_t r = 0; r < vcount; ++r) {
      uint32_t n = 0;
      for (char m : ftable[r]) n += m == '0' || m == '1';
      counts[r] = n;
    }
    return;
  }
  t_->core.Forget();
  for (uint32_t first = 0; first < vcount; first += 32)
    t_->core.Packet(first, std::min<uint32_t>(32, vcount - first), MarkMode::Count, &counts);
}

void PackSimulator::SimulateAll() {
  if (t_->plain) {
    fsimul();
    return;
  }
  t_->core.Forget();
  for (uint32_t first = 0; first < vcount; first += 32)
    t_->core.Packet(first, std::min<uint32_t>(32, vcount - first), MarkMode::All, nullptr);
}

uint64_t PackSimulator::Effort() const { return t_->core.effort; }

uint32_t PackSimulator::BatchRows() const { return t_->plain ? 1 : 32; }

uint32_t PackSimulator::SimulateNew(uint32_t first, uint32_t rows, bool table) {
  if (t_->plain) {
    for (uint32_t j = first; j < first + rows; ++j) fsimul_one(j);
    return 0;
  }
  t_->core.table = table;
  uint32_t merged = 0;
  for (uint32_t r = first; r < first + rows; r += 32)
    merged += t_->core.Packet(r, std::min<uint32_t>(32, first + rows - r), MarkMode::First, nullptr);
  return merged;
}

uint32_t PackSimulator::Detecting(uint32_t first, uint32_t rows, uint32_t node, char mark) {
  return t_->core.Detecting(first, rows, node, mark);
}

int PackSimulator::LimitLanes(int used, int isa) {
  lanesUsed = used;
  laneIsaLimit = isa;
  return WidestIsa(isa);
}
