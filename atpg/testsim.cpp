#include "testsim.h"

#include <algorithm>

#include "mudel.h"
#include "vector.h"

uint32_t CurrentNode = 0, CurrentGraph = 0, CurrentFault = 0, RealFault = 0;
std::vector<uint64_t> events;
std::vector<std::vector<uint32_t>> NextGrps;
std::vector<uint32_t> reached_mas;
uint32_t reached_code1 = 0;
std::vector<uint32_t> tstack;
std::vector<BacktrackEntry> BacktrackTree;
int32_t BacktrackPtr = -1;

namespace {

constexpr unsigned char X = 'x';

// The helpers of the evaluation loops run once per graph evaluated.
#define ALWAYS_INLINE inline __attribute__((always_inline))

// Site class of the current call (0, 1 or 3).
int32_t site_class = 0;

// Three-valued value of graph g, its node variables' values given by
// `value(node index)`.  `site_rule`: the site node takes the forced edge of
// its machine (`good` tells which) instead of its variable.  Only the fault
// graph holds the site, so the rule is compiled in for it alone: without the
// site the walks are the same either way.  `marks` and `stack` are scratch
// arrays over the nodes; S is a mark no earlier walk of the graph has left.
template <bool site_rule, class Value>
ALWAYS_INLINE unsigned char WalkGraph(uint32_t g, const Value& value, bool good, uint32_t S, uint32_t* marks,
                                      uint32_t* stack) {
  const uint32_t beg = Grps[g].g_beg;
  const uint32_t forced = good ? 1 - CurrentFault : CurrentFault;
  uint32_t top = 0;
  uint32_t k = 0, e;
  for (;;) {
    const uint32_t idx = beg + k;
    const NodRec& n = Nods[idx];
    if (site_rule && idx == CurrentNode) {
      e = forced;
    } else {
      unsigned char v = value(idx);
      if (v == X) {
        stack[top++] = idx;
        marks[idx] = S;
        e = 1;
      } else {
        e = v ^ (n.n_flags & 1u);
      }
    }
    uint32_t next = n.n_dst[e];
    if (next == 0) break;
    k = next;
  }
  if (e == 0) return 0;
  if (top == 0) return 1;
  // The graphs from the fault graph on always hold the values of the machine
  // with the site activated (the main walk forces the site's edge), so the
  // alternatives force it too: values computed before activation then stay
  // right once it happens, even when nothing schedules those graphs again.
  const bool site_in_alternatives = site_rule;
  while (top > 0) {
    const uint32_t from = stack[--top];
    uint32_t next = Nods[from].n_dst[0];
    uint32_t last = 0;
    while (next != 0) {
      const uint32_t idx = beg + next;
      if (marks[idx] == S) {
        last = 1;  // its own alternatives were already found to give 1
        break;
      }
      const NodRec& n = Nods[idx];
      if (site_in_alternatives && idx == CurrentNode) {
        last = forced;
      } else {
        unsigned char v = value(idx);
        last = (v == X) ? 0 : (v ^ (n.n_flags & 1u));
      }
      next = n.n_dst[last];
    }
    if (last == 0) return X;
  }
  return 1;
}

// Three-valued value of graph g in `row`.
template <bool site_rule>
unsigned char EvalGraph(uint32_t g, unsigned char* row, bool good, uint32_t S) {
  return WalkGraph<site_rule>(
      g, [row](uint32_t idx) { return row[Nods[idx].n_var]; }, good, S, reached_mas.data(), tstack.data());
}

// A graph that reads one or two variables (most graphs of a gate-level
// model) has its value for every combination of their values worked out
// beforehand by the walk above: the walk depends on nothing else outside
// the fault graph.  Values 0, 1 and 'x' have the codes 0, 1 and 3 (the low
// two bits of the value or'ed with its bits 5 and 6, set in 'x' alone); the
// table is indexed by the code of the first variable plus four times the
// code of the second, and holds the code of the value, two bits each (small,
// so that the tables of many graphs stay in the cache).  A graph that reads
// three variables (an exclusive or with a third input, common at macro
// level) has a table of its own, in `triples`, indexed by the values as
// digits 0, 1, 2 of a number in base three.
struct SmallGraph {
  uint32_t var0;  // kNotSmall for a graph of more variables, kTriple for three
  uint32_t var1;  // var0 again for a graph of one variable; with kTriple, the place in triples
  uint32_t codes;
};
constexpr uint32_t kTriple = UINT32_MAX - 1;
constexpr uint32_t kNotSmall = UINT32_MAX;
std::vector<SmallGraph> small_graphs;
struct TripleGraph {
  uint32_t var[3];
  uint64_t codes;
};
std::vector<TripleGraph> triples;

ALWAYS_INLINE uint32_t ValueCode(unsigned char v) { return (v | (v >> 5)) & 3u; }
constexpr unsigned char kValueOfCode[4] = {0, 1, X, X};
ALWAYS_INLINE uint32_t ValueDigit(unsigned char v) {
  const uint32_t c = ValueCode(v);
  return c - (c >> 1);
}

void BuildSmallGraphs() {
  small_graphs.assign(GrpCount, SmallGraph{kNotSmall, kNotSmall, 0});
  triples.clear();
  std::vector<uint32_t> marks(NodCount, 0), stack(NodCount, 0);
  const unsigned char values[3] = {0, 1, X};
  std::vector<uint32_t> place;  // per node of a graph, the place of its variable in `vars`
  uint32_t S = 0;
  for (uint32_t g = 0; g < GrpCount; ++g) {
    const uint32_t len = Grps[g].g_len;
    const uint32_t beg = Grps[g].g_beg;
    uint32_t vars[4];
    uint32_t count = 0;
    place.resize(len);
    for (uint32_t k = 0; k < len && count < 4; ++k) {
      const uint32_t var = Nods[beg + k].n_var;
      uint32_t i = 0;
      while (i < count && vars[i] != var) ++i;
      if (i == count) vars[count++] = var;
      place[k] = i;
    }
    if (count == 0 || count > 3) continue;
    SmallGraph& sg = small_graphs[g];
    uint64_t codes = 0;
    const uint32_t combinations = count == 1 ? 3 : count == 2 ? 9 : 27;
    for (uint32_t c = 0; c < combinations; ++c) {
      const uint32_t digits[3] = {c % 3, c / 3 % 3, c / 9};
      const unsigned char value = WalkGraph<false>(
          g, [&](uint32_t idx) { return values[digits[place[idx - beg]]]; }, true, ++S, marks.data(),
          stack.data());
      if (count == 3) {
        codes |= uint64_t{ValueCode(value)} << (2 * c);
      } else {
        const uint32_t c0 = ValueCode(values[digits[0]]);
        const uint32_t c1 = ValueCode(values[digits[count == 2 ? 1 : 0]]);
        sg.codes |= ValueCode(value) << (2 * (c0 + 4 * c1));
      }
    }
    if (count == 3) {
      sg.var0 = kTriple;
      sg.var1 = static_cast<uint32_t>(triples.size());
      triples.push_back(TripleGraph{{vars[0], vars[1], vars[2]}, codes});
    } else {
      sg.var0 = vars[0];
      sg.var1 = count == 2 ? vars[1] : vars[0];
    }
  }
}

// Graphs scheduled for evaluation: `events` holds one bit per graph and
// `event_words` one bit per word of `events` that may be nonzero, so that
// finding the next scheduled graph and clearing them all cost little more
// than the graphs scheduled, however many graphs the model has.
std::vector<uint64_t> event_words;

// Per variable, the bits SetEvent sets: its readers grouped by word of
// `events`, a word index and its mask each (readers of a variable often
// share words, and a variable read by a thousand graphs is common).  The
// first mask of each variable is in `first_masks`, found with one read
// (a variable read by no graph has an empty mask of word 0 there); the
// others are in `more_masks`, from the `more` of the variable's first mask
// to that of the next variable's.
struct EventMask {
  uint32_t word;
  uint32_t more;
  uint64_t bits;
};
std::vector<EventMask> first_masks;
std::vector<EventMask> more_masks;

void BuildEventMasks() {
  first_masks.assign(NextGrps.size() + 1, EventMask{0, 0, 0});
  more_masks.clear();
  for (uint32_t var = 0; var < NextGrps.size(); ++var) {
    EventMask& first = first_masks[var];
    first.more = static_cast<uint32_t>(more_masks.size());
    bool any = false;
    for (uint32_t g : NextGrps[var]) {
      const uint64_t bit = uint64_t{1} << (g & 63);
      if (!any || first.word == (g >> 6)) {
        first.word = g >> 6;
        first.bits |= bit;
        any = true;
        continue;
      }
      if (more_masks.size() == first.more || more_masks.back().word != (g >> 6))
        more_masks.push_back(EventMask{g >> 6, 0, 0});
      more_masks.back().bits |= bit;
    }
  }
  first_masks.back().more = static_cast<uint32_t>(more_masks.size());
}

// Calls f on each reader mask of variable var.
template <class F>
ALWAYS_INLINE void ForEachMask(const EventMask* first, const EventMask* more, uint32_t var, const F& f) {
  f(first[var]);
  for (uint32_t i = first[var].more, end = first[var + 1].more; i < end; ++i) f(more[i]);
}

// Graph g's bit in the bit set `bits`.
ALWAYS_INLINE bool GraphBit(const uint64_t* bits, uint32_t g) { return (bits[g >> 6] >> (g & 63)) & 1u; }

// The graphs the fault's effect can reach: the fault graph and every graph
// that reads the variable of one of them.  Elsewhere both machines read the
// same values and so hold the same values, which is why the faulty pass
// evaluates only these graphs.
std::vector<uint64_t> fault_cone;
std::vector<uint32_t> cone_stack;

ALWAYS_INLINE bool InCone(uint32_t g) { return GraphBit(fault_cone.data(), g); }

// The graph whose cone fault_cone holds (kNoCone: none yet).
constexpr uint32_t kNoCone = UINT32_MAX;
uint32_t cone_of = kNoCone;

// Every graph reads only inputs, constants and graphs before it: a graph's
// readers come after it.
bool readers_later = false;

bool ReadersComeLater() {
  for (uint32_t g = 0; g < GrpCount; ++g)
    for (uint32_t k = 0; k < Grps[g].g_len; ++k)
      if (Nods[Grps[g].g_beg + k].n_var >= GraphVar(g)) return false;
  return true;
}

void BuildCone(uint32_t graph) {
  // Faults of one graph are often searched one after the other.
  if (graph == cone_of) return;
  cone_of = graph;
  std::fill(fault_cone.begin(), fault_cone.end(), 0);
  if (graph >= GrpCount) return;
  fault_cone[graph >> 6] |= uint64_t{1} << (graph & 63);
  if (readers_later) {
    // The graphs of the cone in ascending order, each adding its readers,
    // which come after it: one sweep over the bit set, no stack.
    const EventMask* first = first_masks.data();
    const EventMask* more = more_masks.data();
    uint64_t* cone = fault_cone.data();
    const uint32_t words = (GrpCount + 63) / 64;
    uint64_t above = ~uint64_t{0} << (graph & 63);  // the bits of the word not yet followed
    for (uint32_t w = graph >> 6; w < words; ++w, above = ~uint64_t{0}) {
      // The word at hand is followed in a register as well: read back from
      // memory, each graph would wait for the stores of the one before.
      uint64_t word = cone[w];
      for (uint64_t todo = word & above; todo != 0; todo = word & above) {
        const uint32_t b = static_cast<uint32_t>(__builtin_ctzll(todo));
        above = (~uint64_t{0} << b) << 1;
        ForEachMask(first, more, GraphVar((w << 6) + b), [cone, w, &word](const EventMask& m) {
          cone[m.word] |= m.bits;
          word |= m.word == w ? m.bits : 0;
        });
      }
    }
    return;
  }
  cone_stack.assign(1, graph);
  // The readers come a word of the bit set at a time, from the masks of
  // SetEvent.
  while (!cone_stack.empty()) {
    const uint32_t var = GraphVar(cone_stack.back());
    cone_stack.pop_back();
    ForEachMask(first_masks.data(), more_masks.data(), var, [](const EventMask& m) {
      uint64_t fresh = m.bits & ~fault_cone[m.word];
      fault_cone[m.word] |= fresh;
      for (; fresh != 0; fresh &= fresh - 1)
        cone_stack.push_back((m.word << 6) + static_cast<uint32_t>(__builtin_ctzll(fresh)));
    });
  }
}

// Outputs that hold opposite binary values in the two machines, kept up to
// date at every write of an output's value, so that a call need not look at
// every output to find one that shows the effect.
uint32_t differing_outputs = 0;

ALWAYS_INLINE bool Opposite(unsigned char a, unsigned char b) { return (a == 0 && b == 1) || (a == 1 && b == 0); }

// One bit per graph whose variable holds opposite binary values in the two
// rows, kept with the count above, so that the search finds the graphs that
// carry the effect without looking at every graph.
std::vector<uint64_t> differing;

// Sets or clears graph g's bit in the bit set `bits`.
ALWAYS_INLINE void SetGraphBit(uint64_t* bits, uint32_t g, bool on) {
  const uint64_t bit = uint64_t{1} << (g & 63);
  if (on)
    bits[g >> 6] |= bit;
  else
    bits[g >> 6] &= ~bit;
}

ALWAYS_INLINE void NoteDifference(uint32_t g, bool opposite) { SetGraphBit(differing.data(), g, opposite); }

// The count and the bits from the rows as they are.
void RecountDifferences() {
  const unsigned char* good = vects[GoodRow()].data();
  const unsigned char* faulty = vects[FaultyRow()].data();
  std::fill(differing.begin(), differing.end(), 0);
  differing_outputs = 0;
  for (uint32_t g = 0; g < GrpCount; ++g) {
    const uint32_t gv = GraphVar(g);
    if (!Opposite(good[gv], faulty[gv])) continue;
    NoteDifference(g, true);
    if (IsOutputGraph(g)) ++differing_outputs;
  }
}

// The graphs whose value a call has written since the rows were last reset
// by ResetMachines, a bit each (set at every write: no test), so that the
// reset clears just those instead of every graph column; `rows_known` is
// false until the first full reset.
std::vector<uint64_t> written;
bool rows_known = false;

// The search's way back.  While `undo_active`, every write of a graph's
// values is logged with the values it replaces, and a decision notes the
// length of the log before it (`checkpoints`, per depth of BacktrackTree), so
// that a backtrack puts the values back instead of simulating the assignments
// undone.  The state put back is the one simulation would give: after a call
// that ran to its end (no graph left scheduled) every graph holds the value
// of its variables' values, except a graph never evaluated since the reset,
// whose variables have held 'x' all along; it holds 'x', which is its value
// too unless it is the fault graph (whose forced site can make it binary) or
// a graph that is binary with every variable 'x' (`undo_possible` is false in
// a model that has one).  Once evaluated, the fault graph is scheduled again
// after a return, as simulation would have kept it up to date.
struct UndoEntry {
  uint32_t graph;
  unsigned char good, faulty;
};
std::vector<UndoEntry> undo_log;  // entries [0, undo_size) are in use
size_t undo_size = 0;

__attribute__((noinline)) void GrowUndoLog() { undo_log.resize(std::max<size_t>(1024, 2 * undo_log.size())); }
// A graph is logged once per stretch between two checkpoints (an epoch):
// its first write there holds the values the checkpoint needs.
std::vector<uint32_t> logged_in;
uint32_t epoch = 1;

void NewEpoch() {
  if (++epoch == 0) {
    std::fill(logged_in.begin(), logged_in.end(), 0);
    epoch = 1;
  }
}
constexpr size_t kNoCheckpoint = SIZE_MAX;
std::vector<size_t> checkpoints;
bool undo_possible = false;
bool undo_active = false;
bool rows_fresh = false;
bool fault_graph_evaluated = false;
// Set while SetEvent has scheduled graphs that no call has evaluated yet.
bool events_pending = false;

// Whether no graph is binary with all its variables 'x' (see undo_log), and
// every graph reads only inputs, constants and graphs before it, so that one
// call in ascending order leaves no graph behind its variables.
void CheckUndoPossible() {
  std::vector<uint32_t> marks(NodCount, 0), stack(NodCount, 0);
  undo_possible = readers_later;
  for (uint32_t g = 0; g < GrpCount && undo_possible; ++g) {
    if (Grps[g].g_len == 0) continue;
    undo_possible = WalkGraph<false>(
                        g, [](uint32_t) { return X; }, true, 1, marks.data(), stack.data()) == X;
  }
}

}  // namespace

uint32_t GoodRow() { return vcount - 2; }
uint32_t FaultyRow() { return vcount - 1; }

namespace {

// Schedules the readers of variable var, handing each mask to `also`.
template <class Also>
ALWAYS_INLINE void ScheduleReaders(uint64_t* ev, uint64_t* summary, const EventMask* first, const EventMask* more,
                                   uint32_t var, const Also& also) {
  // An empty first mask marks word 0 in the summary, which costs a look at
  // that word and nothing else.
  ForEachMask(first, more, var, [ev, summary, &also](const EventMask& m) {
    ev[m.word] |= m.bits;
    summary[m.word >> 6] |= uint64_t{1} << (m.word & 63);
    also(m);
  });
}

}  // namespace

void SetEvent(uint32_t var) {
  ScheduleReaders(events.data(), event_words.data(), first_masks.data(), more_masks.data(), var,
                  [](const EventMask&) {});
  events_pending = true;
}

void ResetEvents() {
  events_pending = false;
  for (uint32_t s = 0; s < event_words.size(); ++s) {
    for (uint64_t word = event_words[s]; word != 0; word &= word - 1)
      events[(s << 6) + static_cast<uint32_t>(__builtin_ctzll(word))] = 0;
    event_words[s] = 0;
  }
}

void ResetMachines() {
  unsigned char* rows[2] = {vects[GoodRow()].data(), vects[FaultyRow()].data()};
  // Where a call wrote a good share of the graphs, clearing every column
  // costs less than going through the ones written (the others hold 'x'
  // already).
  uint64_t count = 0;
  for (uint64_t w : written) count += static_cast<uint64_t>(__builtin_popcountll(w));
  const bool all = !rows_known || count * 8 > GrpCount;
  for (unsigned char* row : rows) std::fill(row, row + InpCount, X);
  if (all) {
    for (unsigned char* row : rows) std::fill(row + InpCount + ConCount, row + VarCount, X);
    std::fill(differing.begin(), differing.end(), 0);
  } else {
    for (uint32_t w = 0; w < written.size(); ++w)
      for (uint64_t bits = written[w]; bits != 0; bits &= bits - 1) {
        const uint32_t g = (w << 6) + static_cast<uint32_t>(__builtin_ctzll(bits));
        for (unsigned char* row : rows) row[GraphVar(g)] = X;
        NoteDifference(g, false);
      }
  }
  std::fill(written.begin(), written.end(), 0);
  undo_size = 0;
  rows_fresh = true;
  fault_graph_evaluated = false;
  differing_outputs = 0;
  rows_known = true;
}

int32_t LastDifferingGraph(int32_t from, uint32_t low) {
  if (from < 0 || static_cast<uint32_t>(from) < low) return -1;
  const uint32_t top = static_cast<uint32_t>(from);
  uint32_t w = top >> 6;
  uint64_t word = differing[w] & (~uint64_t{0} >> (63 - (top & 63)));
  for (;;) {
    if (word) {
      const uint32_t g = (w << 6) + 63 - static_cast<uint32_t>(__builtin_clzll(word));
      return g >= low ? static_cast<int32_t>(g) : -1;
    }
    if (w == 0 || (w << 6) <= low) return -1;
    word = differing[--w];
  }
}

void SetInitialEvents() {
  ResetEvents();
  for (uint32_t c = InpCount; c < InpCount + ConCount; ++c) SetEvent(c);
  BuildCone(CurrentGraph);
  // Rows reset through ResetMachines differ nowhere; others are looked at.
  if (!rows_known) RecountDifferences();
}

namespace {

// One call of testsimul.  What its loops read is copied out of the globals
// once: the loops write bytes into the rows, and a byte written may, for the
// compiler, be any global, so every table's address and every count would
// otherwise be read again after each write.
struct Passes {
  unsigned char* good = vects[GoodRow()].data();
  unsigned char* faulty = vects[FaultyRow()].data();
  const SmallGraph* small = small_graphs.data();
  const TripleGraph* triple = triples.data();
  uint64_t* ev = events.data();
  uint64_t* summary = event_words.data();
  const EventMask* first = first_masks.data();
  const EventMask* more = more_masks.data();
  const uint64_t* cone = fault_cone.data();
  uint64_t* written_bits = written.data();
  uint32_t* logged = logged_in.data();
  uint64_t* differs = differing.data();
  const uint32_t fixed = InpCount + ConCount;
  const uint32_t graphs = GrpCount;
  const uint32_t first_output = GrpCount - OutCount;
  const uint32_t fault_graph = CurrentGraph;
  const uint32_t epoch_now = epoch;
  const bool undo = undo_active;
  // Every graph reads only graphs before it, and none is binary with all its
  // variables 'x' (so one never evaluated holds its value).
  const bool ordered = undo_possible;

  ALWAYS_INLINE bool Cone(uint32_t g) const { return GraphBit(cone, g); }
  // The ascending walk of the single pass over the scheduled graphs (see
  // Walk): the word of `ev` at hand, and its bits not yet taken.
  uint32_t walk_word = 0;
  uint64_t walk_bits = 0;

  ALWAYS_INLINE void Schedule(uint32_t var) {
    ScheduleReaders(ev, summary, first, more, var,
                    [this](const EventMask& m) { walk_bits |= m.word == walk_word ? m.bits : 0; });
  }
  ALWAYS_INLINE void Unschedule(uint32_t g) { SetGraphBit(ev, g, false); }

  // EvalGraph<false> for any graph but the fault graph.
  ALWAYS_INLINE unsigned char EvalPlain(uint32_t g, unsigned char* row, uint32_t S) const {
    const SmallGraph& sg = small[g];
    if (sg.var0 < kTriple) {
      const uint32_t code = (sg.codes >> (2 * (ValueCode(row[sg.var0]) + 4 * ValueCode(row[sg.var1])))) & 3u;
      return kValueOfCode[code];
    }
    if (sg.var0 == kTriple) {
      const TripleGraph& t = triple[sg.var1];
      const uint32_t c = ValueDigit(row[t.var[0]]) + 3 * ValueDigit(row[t.var[1]]) + 9 * ValueDigit(row[t.var[2]]);
      return kValueOfCode[(t.codes >> (2 * c)) & 3u];
    }
    return EvalGraph<false>(g, row, true, S);
  }

  // The first graph at or after `from`, before `end`, whose bit is set in
  // `events` and, with `within`, also in `within`; `end` when there is none.
  // Reads the words afresh, so graphs scheduled meanwhile are seen.
  ALWAYS_INLINE uint32_t NextScheduled(uint32_t from, uint32_t end, const uint64_t* within = nullptr) {
    while (from < end) {
      const uint32_t w = from >> 6;
      uint64_t word = ev[w] >> (from & 63);
      if (within) word &= within[w] >> (from & 63);
      if (word) {
        uint32_t g = from + static_cast<uint32_t>(__builtin_ctzll(word));
        return g < end ? g : end;
      }
      const uint32_t next = NextWord(w + 1, end);
      if (next == kNoWord) return end;
      from = next << 6;
    }
    return end;
  }

  // The first word of `ev` from word `next` on that may hold a scheduled
  // graph, the words known to be zero skipped 64 at a time; kNoWord when
  // none starts before graph `end`.
  static constexpr uint32_t kNoWord = UINT32_MAX;
  ALWAYS_INLINE uint32_t NextWord(uint32_t next, uint32_t end) const {
    uint64_t words = summary[next >> 6] & (~uint64_t{0} << (next & 63));
    while (words == 0) {
      next = ((next >> 6) + 1) << 6;
      if ((uint64_t{next} << 6) >= end) return kNoWord;
      words = summary[next >> 6];
    }
    return (next & ~63u) + static_cast<uint32_t>(__builtin_ctzll(words));
  }

  // NextScheduled where every reader of a graph comes after it: the word at
  // hand is kept in registers, a graph scheduled into it added there, so
  // that taking the next graph need not wait for the stores of the last one.
  // Walk(from, end) starts at `from`, Walk(end) goes on; `end` when no
  // graph is left before it.
  ALWAYS_INLINE uint32_t Walk(uint32_t from, uint32_t end) {
    if (from >= end) return end;
    walk_word = from >> 6;
    walk_bits = ev[walk_word] & (~uint64_t{0} << (from & 63));
    return Walk(end);
  }
  ALWAYS_INLINE uint32_t Walk(uint32_t end) {
    while (walk_bits == 0) {
      walk_word = NextWord(walk_word + 1, end);
      if (walk_word == kNoWord) return end;
      walk_bits = ev[walk_word];
    }
    const uint32_t g = (walk_word << 6) + static_cast<uint32_t>(__builtin_ctzll(walk_bits));
    walk_bits &= walk_bits - 1;
    return g < end ? g : end;
  }

  // Writes value r of graph g into the good row, the faulty row or both, and
  // keeps the differences of a graph of the cone; outside the cone both rows
  // are written alike and never differ.
  ALWAYS_INLINE void WriteValue(uint32_t g, unsigned char r, bool to_good, bool to_faulty) {
    const uint32_t gv = fixed + g;
    SetGraphBit(written_bits, g, true);
    if (undo && logged[g] != epoch_now) {
      logged[g] = epoch_now;
      if (undo_size == undo_log.size()) GrowUndoLog();
      undo_log[undo_size++] = UndoEntry{g, good[gv], faulty[gv]};
    }
    if (to_good && to_faulty && !Cone(g)) {
      good[gv] = r;
      faulty[gv] = r;
      return;
    }
    const bool output = g >= first_output;
    if (output && Opposite(good[gv], faulty[gv])) --differing_outputs;
    if (to_good) good[gv] = r;
    if (to_faulty) faulty[gv] = r;
    const bool opposite = Opposite(good[gv], faulty[gv]);
    if (output && opposite) ++differing_outputs;
    SetGraphBit(differs, g, opposite);
  }

  // Graph g, before the fault graph: both machines alike.
  ALWAYS_INLINE void BeforeStep(uint32_t g, uint32_t S) {
    const uint32_t gv = fixed + g;
    const unsigned char r = EvalPlain(g, good, S);
    if (r != good[gv]) {
      WriteValue(g, r, true, true);
      Schedule(gv);
    }
    Unschedule(g);
  }

  // Graph g, at or after the fault graph, in the good machine: outside the
  // cone the faulty machine takes the value too.
  ALWAYS_INLINE void GoodStep(uint32_t g, uint32_t S, bool in_cone) {
    const uint32_t gv = fixed + g;
    if (g == fault_graph) fault_graph_evaluated = true;
    const unsigned char r = g == fault_graph ? EvalGraph<true>(g, good, true, S) : EvalPlain(g, good, S);
    if (r != good[gv]) {
      WriteValue(g, r, true, !in_cone);
      Schedule(gv);
    }
  }

  // Graph g of the cone in the faulty machine; true, writing nothing, when it
  // is an output that shows the effect (`site` 3: the site is activated).
  ALWAYS_INLINE bool FaultyStep(uint32_t g, uint32_t S, int32_t site) {
    const uint32_t gv = fixed + g;
    const unsigned char r = g == fault_graph ? EvalGraph<true>(g, faulty, false, S) : EvalPlain(g, faulty, S);
    if (site == 3 && g >= first_output && Opposite(r, good[gv])) return true;
    if (r != faulty[gv]) {
      WriteValue(g, r, false, true);
      Schedule(gv);
    }
    return false;
  }

  int32_t Run() {
    const uint32_t v = Nods[CurrentNode].n_var;
    if (v < fixed) {
      if (good[v] == X) return 0;
      if (good[v] == RealFault) return 1;
    }
    const uint32_t F = fault_graph;
    uint32_t S = reached_code1;
    if (ordered) {
      for (uint32_t g = Walk(0, F); g < F; g = Walk(F)) BeforeStep(g, S);
    } else {
      for (uint32_t g = NextScheduled(0, F); g < F; g = NextScheduled(g + 1, F)) BeforeStep(g, S);
    }
    const int32_t site = good[v] == X ? 0 : (good[v] == RealFault ? 1 : 3);
    site_class = site;
    if (ordered) {
      // One pass evaluates both machines, a graph of the cone in the faulty
      // one right after the good one (its tables are at hand then).  Every
      // graph reading only graphs before it, each graph's inputs are final
      // in both machines when it comes up, as in the two passes below; and
      // a graph scheduled by a faulty change alone keeps its good value.
      const uint32_t S2 = S + 2;
      for (uint32_t g = Walk(F, graphs); g < graphs; g = Walk(graphs)) {
        const bool in_cone = Cone(g);
        GoodStep(g, S, in_cone);
        if (in_cone && FaultyStep(g, S2, site)) {
          // The good machine is finished as the good pass would leave it.
          for (g = Walk(graphs); g < graphs; g = Walk(graphs)) GoodStep(g, S, Cone(g));
          reached_code1 = S2 + 2;
          return 2;
        }
      }
      S = S2;
    } else {
      // The good pass also gives the faulty machine its values outside the
      // fault's cone, so the faulty pass evaluates the cone alone.  A graph's
      // readers are scheduled by the good pass when its value changes there,
      // which is also when it changes in the faulty machine.
      for (uint32_t g = NextScheduled(F, graphs); g < graphs; g = NextScheduled(g + 1, graphs)) GoodStep(g, S, Cone(g));
      S += 2;
      for (uint32_t g = NextScheduled(F, graphs, cone); g < graphs; g = NextScheduled(g + 1, graphs, cone)) {
        if (FaultyStep(g, S, site)) {
          reached_code1 = S + 2;
          return 2;
        }
      }
    }
    reached_code1 = S + 2;
    // An output may already differ from an evaluation made before the site
    // was activated; no event brings it up again, so the count of differing
    // outputs decides.
    ResetEvents();
    if (site == 3 && differing_outputs > 0) return 2;
    return site;
  }
};

}  // namespace

int32_t testsimul() {
  if (reached_code1 == 0) {
    std::fill(reached_mas.begin(), reached_mas.end(), 0);
    reached_code1 = 2;
  }
  Passes passes;
  return passes.Run();
}

void BeginSearch() {
  undo_active = undo_possible && rows_fresh && CurrentGraph < GrpCount;
  rows_fresh = false;
  undo_size = 0;
  NewEpoch();
}

void SaveSearchState(uint32_t depth) {
  if (!undo_active) return;
  if (checkpoints.size() <= depth) checkpoints.resize(depth + 1, kNoCheckpoint);
  checkpoints[depth] = events_pending ? kNoCheckpoint : undo_size;
  NewEpoch();
}

void NoSearchState() {
  undo_active = false;
  undo_size = 0;
}

bool RestoreSearchState(uint32_t depth) {
  if (!undo_active || depth >= checkpoints.size() || checkpoints[depth] == kNoCheckpoint) return false;
  unsigned char* good = vects[GoodRow()].data();
  unsigned char* faulty = vects[FaultyRow()].data();
  const size_t to = checkpoints[depth];
  while (undo_size > to) {
    const UndoEntry e = undo_log[--undo_size];
    const uint32_t gv = GraphVar(e.graph);
    if (!InCone(e.graph)) {  // both rows alike, never differing
      good[gv] = e.good;
      faulty[gv] = e.faulty;
      continue;
    }
    const bool output = IsOutputGraph(e.graph);
    if (output && Opposite(good[gv], faulty[gv])) --differing_outputs;
    good[gv] = e.good;
    faulty[gv] = e.faulty;
    const bool opposite = Opposite(e.good, e.faulty);
    if (output && opposite) ++differing_outputs;
    NoteDifference(e.graph, opposite);
  }
  NewEpoch();
  ResetEvents();
  if (fault_graph_evaluated) {
    events[CurrentGraph >> 6] |= uint64_t{1} << (CurrentGraph & 63);
    event_words[CurrentGraph >> 12] |= uint64_t{1} << ((CurrentGraph >> 6) & 63);
    events_pending = true;
  }
  return true;
}

void alloc_testsimul() {
  reached_mas.assign(NodCount, 0);
  tstack.assign(NodCount, 0);
  events.assign((GrpCount + 63) / 64, 0);
  event_words.assign((events.size() + 63) / 64 + 1, 0);
  fault_cone.assign(events.size() + 1, 0);
  cone_of = kNoCone;
  differing.assign(events.size() + 1, 0);
  written.assign(events.size(), 0);
  rows_known = false;
  BacktrackTree.assign(InpCount, BacktrackEntry{0, 0, 0});
  checkpoints.assign(InpCount, kNoCheckpoint);
  logged_in.assign(GrpCount, 0);
  undo_size = 0;
  undo_active = false;
  rows_fresh = false;
}

void init_testsimul() {
  std::fill(reached_mas.begin(), reached_mas.end(), 0);
  reached_code1 = 0;
}

void free_testsimul() {
  reached_mas.clear();
  tstack.clear();
  events.clear();
  event_words.clear();
  fault_cone.clear();
  cone_of = kNoCone;
  differing.clear();
  written.clear();
  rows_known = false;
  BacktrackTree.clear();
  checkpoints.clear();
  logged_in.clear();
  undo_log.clear();
  undo_size = 0;
  undo_active = false;
}

void tg_preprocess() {
  cone_of = kNoCone;
  NextGrps.assign(VarCount, {});
  for (uint32_t g = 0; g < GrpCount; ++g) {
    for (uint32_t k = 0; k < Grps[g].g_len; ++k) {
      std::vector<uint32_t>& list = NextGrps[Nods[Grps[g].g_beg + k].n_var];
      if (list.empty() || list.back() != g) list.push_back(g);
    }
  }
  BuildEventMasks();
  BuildSmallGraphs();
  readers_later = ReadersComeLater();
  CheckUndoPossible();
}
