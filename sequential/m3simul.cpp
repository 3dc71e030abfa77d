// The three-valued good machine of a sequence (see m3simul.h): frame by
// frame, or through the word forms of seqword.cpp where they apply; and the
// walk of one graph in one frame (m3eval), which the frame-by-frame fault
// simulator of sqsim.cpp takes too.
#include "m3simul.h"

#include <algorithm>

#include "messages.h"
#include "mudel.h"
#include "seqword.h"
#include "vector.h"

std::vector<uint32_t> reached_mas;
uint32_t reached_code = 0;
std::vector<uint32_t> tstack;

void alloc_m3simul() {
  reached_mas.assign(NodCount, 0);
  tstack.assign(NodCount, 0);
  reached_code = 0;
}

void free_m3simul() {
  ReleaseWordSimulation();
  ReleaseGoodBlockRails();
  std::vector<uint32_t>().swap(tstack);
  std::vector<uint32_t>().swap(reached_mas);
}

void init_m3simul() {
  // A new sequence: the rails of the last one are stale.
  ReleaseWordSimulation();
  ReleaseGoodBlockRails();
  for (uint32_t j = 0; j < vcount; ++j) {
    unsigned char fill = j == 0 ? 'x' : kUncomputed;
    std::fill(vects[j].begin() + InpCount + ConCount, vects[j].begin() + VarCount, fill);
  }
}

void NextReachedCode() {
  if (++reached_code > 0xFFFFFFF0u) {
    std::fill(reached_mas.begin(), reached_mas.end(), 0);
    reached_code = 1;
  }
}

namespace {

// The byte a node reads, checked.
inline unsigned char NodeValue(uint32_t n, const unsigned char* prev, const unsigned char* cur) {
  uint32_t v = Nods[n].n_var;
  unsigned char b = (Vars[v].v_flags & VF_DELAYED) ? prev[v] : cur[v];
  if (b != 0 && b != 1 && b != 'x') Errors(NodNames[n], "Uninitialized node", -1);
  return b;
}

}  // namespace

unsigned char m3eval(uint32_t k, const unsigned char* prev, const unsigned char* cur, uint32_t fault_node,
                     uint32_t forced_edge) {
  const uint32_t beg = Grps[k].g_beg;
  uint32_t low = 0;               // entries of the low stack
  uint32_t high = NodCount;       // the high stack occupies [high, NodCount)
  // First walk: every unknown literal at 1.
  uint32_t node = 0, value = 0;
  for (;;) {
    uint32_t n = beg + node;
    uint32_t e;
    if (n == fault_node) {
      e = forced_edge;
    } else {
      unsigned char b = NodeValue(n, prev, cur);
      if (b == 'x') {
        tstack[low++] = n;
        reached_mas[n] = reached_code;
        e = 1;
      } else {
        e = b ^ (Nods[n].n_flags & 1);
      }
    }
    value = e;
    node = Nods[n].n_dst[e];
    if (node == 0) break;
  }
  if (value == 0) return 0;
  if (low == 0) return 1;
  // Alternative walks: one unknown literal of the first path at 0, every
  // later unknown literal at 0 as well.
  while (low > 0) {
    uint32_t start = tstack[--low];
    node = Nods[start].n_dst[0];
    value = 0;
    while (node != 0) {
      uint32_t n = beg + node;
      uint32_t e;
      if (n == fault_node) {
        e = forced_edge;
      } else {
        unsigned char b = NodeValue(n, prev, cur);
        if (b == 'x') {
          // Each node is stamped once a frame, so the two stacks never meet.
          if (reached_mas[n] != reached_code && high > low) {
            reached_mas[n] = reached_code;
            tstack[--high] = n;
          }
          e = 0;
        } else {
          e = b ^ (Nods[n].n_flags & 1);
        }
      }
      value = e;
      node = Nods[n].n_dst[e];
    }
    if (value == 0) return 'x';
    high = NodCount;
  }
  return 1;
}

namespace {

// A node as the walk of a frame with binary values reads it.
struct WalkNode {
  uint32_t var;       // index into the row
  uint16_t delayed;   // 1: read from the previous frame's row
  uint16_t inv;       // the edge taken is the value ^ inv
  uint32_t dst[2];    // as NodRec's
};

}  // namespace

void m3simul() {
  if (vcount == 0xFFFFFFFFu) Error("Vector count too big", -1);
  if (vcount < 2) return;
  if (word_m3simul()) return;
  const uint32_t first = InpCount + ConCount;
  // Most graphs of most frames read only binary values: their value is the
  // end of one walk, taken on compact tables.  A graph that meets anything
  // else is evaluated by m3eval from its root, which gives 'x' its meaning
  // and reports values that are not 0, 1 or 'x'.
  std::vector<WalkNode> walk(NodCount);
  for (uint32_t n = 0; n < NodCount; ++n) {
    const uint32_t v = Nods[n].n_var;
    walk[n] = {v, static_cast<uint16_t>((Vars[v].v_flags & VF_DELAYED) ? 1 : 0),
               static_cast<uint16_t>(Nods[n].n_flags & 1), {Nods[n].n_dst[0], Nods[n].n_dst[1]}};
  }
  auto frames = [&walk, first](uint32_t from, uint32_t to) {
    for (uint32_t j = from; j <= to; ++j) {
      NextReachedCode();
      const unsigned char* rows[2] = {vects[j].data(), vects[j - 1].data()};
      unsigned char* cur = vects[j].data();
      for (uint32_t k = 0; k < GrpCount; ++k) {
        const WalkNode* g = walk.data() + Grps[k].g_beg;
        uint32_t node = 0, edge;
        bool binary = true;
        do {
          const WalkNode& w = g[node];
          const unsigned char b = rows[w.delayed][w.var];
          if (b > 1) {
            binary = false;
            break;
          }
          edge = b ^ w.inv;
          node = w.dst[edge];
        } while (node != 0);
        cur[first + k] = binary ? static_cast<unsigned char>(edge) : m3eval(k, rows[1], cur);
      }
    }
  };
  if (!block_m3simul(frames)) frames(1, vcount - 1);
}
