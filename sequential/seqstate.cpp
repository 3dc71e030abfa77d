// The state every sequence simulator shares (see seqstate.h).
#include "seqstate.h"

#include "mudel.h"

std::vector<std::vector<uint32_t>> nextgrps;
int NoDrop = 0;
int seq_plain = 0;
uint32_t last_vector = 0;

void InitNextGraphs() {
  uint32_t internal = GrpCount - OutCount;
  nextgrps.assign(internal, {});
  for (uint32_t g = 0; g < GrpCount; ++g) {
    for (uint32_t n = Grps[g].g_beg; n < Grps[g].g_beg + Grps[g].g_len; ++n) {
      uint32_t v = Nods[n].n_var;
      if (v < InpCount + ConCount) continue;
      uint32_t src = v - InpCount - ConCount;
      if (src >= internal) continue;  // refused by CheckSequentialModel
      std::vector<uint32_t>& list = nextgrps[src];
      if (list.empty() || list.back() != g) list.push_back(g);  // graphs come in order
    }
  }
}
