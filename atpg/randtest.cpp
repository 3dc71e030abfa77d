/*
 * Runs the random-package loop. Each package fills every row with random inputs and counts, per
 * row, the faults new against the shared status, by fsimul over ftable or by PackSimulator.
 * ExchangeSort reorders the counts, and its callback swaps the vects and ftable rows alongside so
 * that each row keeps its count. Each row meeting the criterion is kept: its marks are merged into
 * the status, and the counts of later rows are lowered. The loop ends after params.packages
 * packages, or once failure_limit packages in a row keep nothing.
 */
#include "randtest.h"

#include <utility>

#include "fsimul.h"
#include "messages.h"
#include "mudel.h"
#include "packsim.h"
#include "randfill.h"
#include "vector.h"

// status is indexed by the row's positions, so it must be at least as long as the row.
uint32_t CountNewFaults(const std::vector<char>& row, const std::vector<char>& status) {
  uint32_t n = 0;
  for (size_t k = 0; k < row.size(); ++k)
    if (NewFault(row[k], status[k])) ++n;
  return n;
}

// Only '0' and '1' marks are merged. The result gives each node whose status changed, with its
// earlier mark, for Recount.
std::vector<StatusChange> MergeFaults(const std::vector<char>& row, std::vector<char>& status) {
  std::vector<StatusChange> changed;
  for (size_t k = 0; k < row.size(); ++k) {
    char m = row[k];
    if (m != '0' && m != '1') continue;
    char& f = status[k];
    char before = f;
    MergeMark(f, m);
    if (f != before) changed.push_back({static_cast<uint32_t>(k), before});
  }
  return changed;
}

namespace {

// A merge only ever turns new marks into old ones, so a later row's count
// falls by the changed nodes whose mark was new before and is not now.
void Recount(std::vector<uint32_t>& counts, size_t after, const std::vector<StatusChange>& changed,
             bool plain) {
  for (size_t r = after; r < counts.size(); ++r) {
    if (plain) {
      counts[r] = CountNewFaults(ftable[r], faults);
      continue;
    }
    const std::vector<char>& row = ftable[r];
    for (const StatusChange& c : changed)
      if (NewFault(row[c.node], c.before) && !NewFault(row[c.node], faults[c.node])) --counts[r];
  }
}

}  // namespace

RandomResult RandomPackages(const RandomParams& params) {
  RandomResult result;
  result.tested = CountDetected(faults, false);
  // There is one count per row, so vcount must stay fixed during the call.
  std::vector<uint32_t> counts(vcount);
  uint32_t failures = 0;
  PackSimulator sim;
  TextOut("\n\nStarting random test pattern generation\n\n");
  for (uint32_t pkg = 0; pkg < params.packages; ++pkg) {
    FillRandomInputs(functionals, vcount);
    if (params.plain_simulation) {
      fsimul();
      for (uint32_t r = 0; r < vcount; ++r) counts[r] = CountNewFaults(ftable[r], faults);
    } else {
      sim.Simulate(counts);
    }
    ExchangeSort(counts, [](size_t i, size_t j) {
      std::swap(vects[i], vects[j]);
      std::swap(ftable[i], ftable[j]);
    });
    uint32_t kept_here = 0;
    for (uint32_t r = 0; r < vcount; ++r) {
      if (counts[r] < params.criterion) continue;
      result.kept.push_back(vects[r]);
      std::vector<StatusChange> changed = MergeFaults(ftable[r], faults);
      result.tested += counts[r];
      ++kept_here;
      // The break comes before Recount: no further row is taken, so later counts need no update.
      if (params.select_max != 0 && kept_here >= params.select_max) break;
      Recount(counts, r + 1, changed, params.plain_recount);
    }
    if (kept_here == 0) {
      // A limit of 0 stops at the first fruitless package, like a limit of 1.
      if (++failures >= params.failure_limit) break;
    } else {
      failures = 0;
    }
  }
  uint32_t total = 2 * NodCount;
  // There are two faults per node, and a model with no nodes gives 0 instead of dividing by zero.
  long double coverage = total ? static_cast<long double>(result.tested) / total * 100 : 0;
  TextOut(Format("\nTested %u of %u faults\nFault coverage: %Lf %%\n%u vectors generated\n", result.tested, total,
                 coverage, static_cast<uint32_t>(result.kept.size())));
  return result;
}
