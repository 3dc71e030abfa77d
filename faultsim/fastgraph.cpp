/*
 * Flattens the model's graphs into FastGraphs: nodes with terminal slots, per-graph slot bases,
 * and the graphs reading each graph's variable. It also sizes and clears PendingGraphs' two-level
 * bit set. Build lists the readers in two passes, counting them and then placing them.
 */
#include "fastgraph.h"

#include <algorithm>
#include <cstdint>

#include "mudel.h"

void FastGraphs::Build() {
  readsLater = false;
  nodes.resize(NodCount);
  slotBase.resize(GrpCount);
  maxLen = 1;
  for (uint32_t g = 0; g < GrpCount; ++g) {
    uint32_t b = Grps[g].g_beg, n = Grps[g].g_len;
    maxLen = std::max(maxLen, n);
    // Each graph gets its n nodes plus two terminal slots, so every earlier graph shifts the base
    // by 2.
    slotBase[g] = b + 2 * g;
    for (uint32_t k = b; k < b + n; ++k) {
      const NodRec& nd = Nods[k];
      // A zero successor means a terminal: a missing 1-edge goes to slot n (all ones), a missing
      // 0-edge to slot n + 1 (all zeros).
      nodes[k] = FastNode{nd.n_var, (nd.n_flags & 1) ? ~0u : 0u, nd.n_dst[1] ? nd.n_dst[1] : n,
                          nd.n_dst[0] ? nd.n_dst[0] : n + 1};
      if (nd.n_var >= GraphVar(g)) readsLater = true;
    }
  }
  // The readers of each graph, each once and in ascending order: counted,
  // then placed.  forEachRead(f) calls f(h, g) once for each graph g and
  // graph h whose variable a node of g reads, g ascending.
  std::vector<uint32_t> lastReader(GrpCount);
  const auto forEachRead = [&lastReader](const auto& f) {
    std::fill(lastReader.begin(), lastReader.end(), UINT32_MAX);
    for (uint32_t g = 0; g < GrpCount; ++g)
      for (uint32_t k = Grps[g].g_beg; k < Grps[g].g_beg + Grps[g].g_len; ++k) {
        const uint32_t var = Nods[k].n_var;
        if (var < GraphVar(0)) continue;
        const uint32_t h = var - GraphVar(0);
        // Skips a repeat read of h within the same graph g.
        if (lastReader[h] == g) continue;
        lastReader[h] = g;
        f(h, g);
      }
  };
  readStart.assign(GrpCount + 1, 0);
  forEachRead([this](uint32_t h, uint32_t) { ++readStart[h + 1]; });
  // Prefix sum: graph h's readers sit in reads[readStart[h], readStart[h + 1]).
  for (uint32_t g = 0; g < GrpCount; ++g) readStart[g + 1] += readStart[g];
  reads.resize(readStart[GrpCount]);
  // Write cursors, one per graph, starting at each graph's first place.
  std::vector<uint32_t> at(readStart.begin(), readStart.end() - 1);
  forEachRead([this, &at](uint32_t h, uint32_t g) { reads[at[h]++] = g; });
}

size_t FastGraphs::SlotCount() const { return size_t(NodCount) + 2 * size_t(GrpCount); }

void PendingGraphs::Reset(uint32_t graphs) {
  bits_.assign((graphs + 63) / 64, 0);
  // One summary word covers 64 words, so 4096 graphs: 5000 graphs need 79 words and 2 summary
  // words.
  words_.assign((bits_.size() + 63) / 64, 0);
  count_ = 0;
}

void PendingGraphs::Clear() {
  std::fill(bits_.begin(), bits_.end(), 0);
  std::fill(words_.begin(), words_.end(), 0);
  count_ = 0;
}
