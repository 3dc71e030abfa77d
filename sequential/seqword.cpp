// Word-parallel form of the sequential fault simulator, and the good
// machine 64 frames at a time (see seqword.h).
#include "seqword.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "mudel.h"
#include "seqstate.h"
#include "vector.h"

namespace {

constexpr uint64_t kAll = ~uint64_t(0);

// Value slots: one per variable, then one per delayed input or constant (its
// value in the pattern before).  Block b holds frames 64b .. 64b+63.
uint32_t slots = 0;
uint32_t blocks = 0;
std::vector<uint64_t> goodV, goodX;  // [b * slots + slot]
std::vector<uint64_t> valid;         // per block: frames 1 .. vcount-1
std::vector<unsigned char> blockHasX;

// Per node: the slot it reads, its inverted bit as a mask, the walk slots
// of its successors (see WalkRails).
struct WordNode {
  uint32_t slot;
  uint32_t s0, s1;
  uint64_t inv;
};
std::vector<WordNode> wnodes;

// The faulty machine of the block under simulation: a slot's own value when
// its stamp is the current one, else the good value.
std::vector<uint64_t> faultV, faultX, stamp;
uint64_t curStamp = 0;

// The walk's slots during an evaluation: the terminals, then node i of the
// graph at i + 2; of the walk without unknown literals, only the first
// rail, in an array of its own (read from the cache nearest at hand).
std::vector<WalkRails<uint64_t>> walks;
std::vector<uint64_t> binaryWalks;

std::vector<uint64_t> due;
uint32_t maxLen = 0;

struct DelayedInput {
  uint32_t var, slot;
};
std::vector<DelayedInput> delayedInputs;
// Per graph: the slot of its variable read delayed, or 0 (PrepareModel's
// sequence mode only).
std::vector<uint32_t> delayedGraphSlot;

constexpr uint32_t kNoNode = UINT32_MAX;

inline void Read(uint32_t s, size_t base, uint64_t& v, uint64_t& x) {
  if (stamp[s] == curStamp) {
    v = faultV[s];
    x = faultX[s];
  } else {
    v = goodV[base + s];
    x = goodX[base + s];
  }
}

// Graph k for every frame of the block, no unknown literal among them.
uint64_t EvalBinary(uint32_t k, size_t base, uint32_t fault_node, uint64_t forced) {
  const uint32_t beg = Grps[k].g_beg;
  uint64_t* wk = binaryWalks.data();
  for (uint32_t i = Grps[k].g_len; i-- > 0;) {
    const uint32_t n = beg + i;
    const WordNode& w = wnodes[n];
    uint64_t e;
    if (n == fault_node) {
      e = forced;
    } else {
      uint64_t v, x;
      Read(w.slot, base, v, x);
      e = v ^ w.inv;
    }
    wk[i + 2] = WalkStepBinary(e, wk[w.s1], wk[w.s0]);
  }
  return wk[2];
}

// Graph k for every frame of the block in three values; x comes back as
// rail x set, rail v clear.
void EvalThree(uint32_t k, size_t base, uint32_t fault_node, uint64_t forced, uint64_t& rv, uint64_t& rx) {
  const uint32_t beg = Grps[k].g_beg;
  WalkRails<uint64_t>* wk = walks.data();
  for (uint32_t i = Grps[k].g_len; i-- > 0;) {
    const uint32_t n = beg + i;
    const WordNode& w = wnodes[n];
    uint64_t e, x;
    if (n == fault_node) {
      e = forced;
      x = 0;
    } else {
      uint64_t v;
      Read(w.slot, base, v, x);
      e = v ^ w.inv;
    }
    WalkStep(e, x, wk[w.s1], wk[w.s0], wk[i + 2]);
  }
  WalkValue(wk[2], rv, rx);
}

// The vects rows the rails were computed for (valid until the next m3simul
// or seq_simul), so the fault simulation need not convert them again.
const void* railRows = nullptr;
uint32_t railCount = 0;

void Release() {
  std::vector<uint64_t>().swap(goodV);
  std::vector<uint64_t>().swap(goodX);
  std::vector<uint64_t>().swap(valid);
  std::vector<unsigned char>().swap(blockHasX);
  std::vector<WordNode>().swap(wnodes);
  std::vector<uint64_t>().swap(faultV);
  std::vector<uint64_t>().swap(faultX);
  std::vector<uint64_t>().swap(stamp);
  std::vector<WalkRails<uint64_t>>().swap(walks);
  std::vector<uint64_t>().swap(binaryWalks);
  std::vector<uint64_t>().swap(due);
  std::vector<uint32_t>().swap(delayedGraphSlot);
  railRows = nullptr;
  railCount = 0;
}

// Checks the model and sets up slots and wnodes; false when some node reads
// a delayed graph variable (or the model breaks the reader's own rules).
// With `sequence`, a delayed graph variable gets a slot of its own like a
// delayed input (its value in the frame before), listed in delayedGraphSlot.
bool PrepareModel(bool sequence = false) {
  const uint32_t first = InpCount + ConCount;
  // Every graph variable read undelayed and from an earlier graph, every
  // successor further on: then a graph's frames need nothing of other frames
  // of the faulty machine, and one pass in index order settles a frame.
  std::vector<uint32_t> delayedSlot(sequence ? VarCount : first, 0);
  slots = VarCount;
  maxLen = 1;
  for (uint32_t g = 0; g < GrpCount; ++g) {
    const GrpRec& gr = Grps[g];
    maxLen = std::max(maxLen, gr.g_len);
    for (uint32_t i = 0; i < gr.g_len; ++i) {
      const NodRec& nd = Nods[gr.g_beg + i];
      for (uint32_t d : nd.n_dst)
        if (d != 0 && (d <= i || d >= gr.g_len)) return false;
      uint32_t v = nd.n_var;
      if (v >= VarCount) return false;
      bool delayed = Vars[v].v_flags & VF_DELAYED;
      if (v >= first && !(sequence && delayed)) {
        if (delayed || v - first >= g || IsOutputGraph(v - first)) return false;
      } else if (delayed && delayedSlot[v] == 0) {
        delayedSlot[v] = slots++;
      }
    }
  }
  wnodes.resize(NodCount);
  for (uint32_t n = 0; n < NodCount; ++n) {
    const NodRec& nd = Nods[n];
    uint32_t v = nd.n_var;
    uint32_t s = (sequence || v < first) && (Vars[v].v_flags & VF_DELAYED) ? delayedSlot[v] : v;
    wnodes[n] = {s, nd.n_dst[0] ? nd.n_dst[0] + 2 : 0, nd.n_dst[1] ? nd.n_dst[1] + 2 : 1, (nd.n_flags & 1) ? kAll : 0};
  }
  delayedInputs.clear();
  for (uint32_t i = 0; i < first; ++i)
    if (delayedSlot[i] != 0) delayedInputs.push_back({i, delayedSlot[i]});
  delayedGraphSlot.clear();
  if (sequence) delayedGraphSlot.assign(delayedSlot.begin() + first, delayedSlot.end());
  walks.assign(maxLen + 2, WalkRails<uint64_t>{0, 0, kAll});
  walks[1] = {kAll, kAll, kAll};
  binaryWalks.assign(maxLen + 2, 0);
  binaryWalks[1] = kAll;
  return true;
}

// Rails of the columns below `last` (inputs and constants, or every column)
// and of the delayed inputs; false when some byte there is not 0, 1 or 'x'
// (left to the frame-by-frame method, so that it names the node as always).
// Graph columns of row 0 are not checked: they are 'x', never read.
bool BuildRails(uint32_t last) {
  const uint32_t first = InpCount + ConCount;
  for (uint32_t j = 0; j < vcount; ++j) {
    const unsigned char* row = vects[j].data();
    for (uint32_t i = 0; i < (j == 0 ? first : last); ++i)
      if (row[i] > 1 && row[i] != 'x') return false;
  }
  blocks = (vcount + 63) / 64;
  goodV.assign(size_t(blocks) * slots, 0);
  goodX.assign(size_t(blocks) * slots, 0);
  valid.assign(blocks, 0);
  blockHasX.assign(blocks, 0);
  for (uint32_t j = 1; j < vcount; ++j) valid[j >> 6] |= uint64_t(1) << (j & 63);
  for (uint32_t j = 0; j < vcount; ++j) {
    const uint32_t shift = j & 63;
    // data() + offset: a model without variables has no slots at all.
    uint64_t* gv = goodV.data() + size_t(j >> 6) * slots;
    uint64_t* gx = goodX.data() + size_t(j >> 6) * slots;
    const unsigned char* row = vects[j].data();
    uint64_t anyX = 0;
    for (uint32_t i = 0; i < last; ++i) {
      uint64_t one = row[i] == 1, x = row[i] == 'x';
      gv[i] |= one << shift;
      gx[i] |= x << shift;
      if (i < first) anyX |= x;
    }
    if (j > 0) {
      const unsigned char* prev = vects[j - 1].data();
      for (const DelayedInput& d : delayedInputs) {
        uint64_t one = prev[d.var] == 1, x = prev[d.var] == 'x';
        gv[d.slot] |= one << shift;
        gx[d.slot] |= x << shift;
        anyX |= x;
      }
      if (anyX) blockHasX[j >> 6] = 1;
    }
  }
  return true;
}

void RememberRails() {
  railRows = vects.data();
  railCount = vcount;
}

}  // namespace

bool word_m3simul() {
  Release();
  if (seq_plain || vcount < 2 || !PrepareModel() || !BuildRails(InpCount + ConCount)) {
    Release();
    return false;
  }
  const uint32_t first = InpCount + ConCount;
  ++curStamp;  // nothing is stamped: every read is a good value
  stamp.assign(slots, 0);
  for (uint32_t b = 0; b < blocks; ++b) {
    const size_t base = size_t(b) * slots;
    const uint64_t mask = valid[b];
    for (uint32_t k = 0; k < GrpCount; ++k) {
      uint64_t rv, rx = 0;
      if (blockHasX[b])
        EvalThree(k, base, kNoNode, 0, rv, rx);
      else
        rv = EvalBinary(k, base, kNoNode, 0);
      // Row 0 is never computed: its graph values stay 'x'.
      goodV[base + first + k] = rv & mask;
      goodX[base + first + k] = (rx & mask) | (b == 0 ? 1 : 0);
    }
  }
  for (uint32_t j = 1; j < vcount; ++j) {
    const size_t base = size_t(j >> 6) * slots;
    const uint32_t shift = j & 63;
    unsigned char* row = vects[j].data();
    for (uint32_t c = first; c < VarCount; ++c) {
      if ((goodX[base + c] >> shift) & 1)
        row[c] = 'x';
      else
        row[c] = static_cast<unsigned char>((goodV[base + c] >> shift) & 1);
    }
  }
  RememberRails();
  return true;
}

namespace {

std::vector<Rail> keptRails;
const void* keptRows = nullptr;  // the vects they were made for
uint32_t keptCount = 0;

}  // namespace

void AddRow(Rail* rails, const unsigned char* row, uint64_t bit) {
  for (uint32_t v = 0; v < VarCount; ++v) {
    rails[v].v |= -static_cast<uint64_t>(row[v] == 1) & bit;
    rails[v].x |= -static_cast<uint64_t>(row[v] == 'x') & bit;
  }
}

const std::vector<Rail>& GoodBlockRails() {
  if (keptRows != vects.data() || keptCount != vcount) ReleaseGoodBlockRails();
  return keptRails;
}

void ReleaseGoodBlockRails() {
  std::vector<Rail>().swap(keptRails);
  keptRows = nullptr;
  keptCount = 0;
}

bool block_m3simul(const std::function<void(uint32_t, uint32_t)>& frames) {
  Release();
  ReleaseGoodBlockRails();
  const uint32_t first = InpCount + ConCount;
  if (seq_plain || vcount < 2 || !PrepareModel(true)) {
    Release();
    return false;
  }
  // The bytes every frame reads: the frame-by-frame method names a node
  // that reads anything other than 0, 1 or 'x'.
  for (uint32_t j = 0; j < vcount; ++j)
    for (uint32_t i = 0; i < first; ++i)
      if (vects[j][i] > 1 && vects[j][i] != 'x') {
        Release();
        return false;
      }
  // The graphs reading each slot.
  std::vector<uint32_t> readAt(slots + 1, 0), reads;
  {
    std::vector<std::vector<uint32_t>> by(slots);
    for (uint32_t g = 0; g < GrpCount; ++g)
      for (uint32_t n = Grps[g].g_beg; n < Grps[g].g_beg + Grps[g].g_len; ++n) {
        std::vector<uint32_t>& r = by[wnodes[n].slot];
        if (r.empty() || r.back() != g) r.push_back(g);
      }
    for (uint32_t i = 0; i < slots; ++i) {
      readAt[i + 1] = readAt[i] + static_cast<uint32_t>(by[i].size());
      reads.insert(reads.end(), by[i].begin(), by[i].end());
    }
  }
  goodV.assign(slots, 0);
  goodX.assign(slots, 0);
  stamp.assign(slots, 0);
  curStamp = 1;  // nothing is stamped: every read is a good value
  due.assign((GrpCount >> 6) + 1, 0);
  std::vector<uint64_t> carryV(VarCount, 0), carryX(VarCount, 1);  // frame before the block, lane 0
  for (uint32_t i = 0; i < first; ++i) {
    carryV[i] = vects[0][i] == 1;
    carryX[i] = vects[0][i] == 'x';
  }
  // A block whose frames take more evaluations than this is simulated frame
  // by frame instead; after such a block the next ones are, for a while.
  const uint64_t budget = uint64_t(GrpCount) * 8;
  uint32_t wait = 0, skip = 0;
  const uint32_t blockCount = (vcount + 63) / 64;
  keptRails.assign(size_t(blockCount) * VarCount, Rail{0, 0});
  for (uint32_t b = 0; b < blockCount; ++b) {
    const uint32_t lo = b * 64, hi = std::min(vcount - 1, lo + 63);
    const uint64_t lanes = hi - lo == 63 ? kAll : (uint64_t(1) << (hi - lo + 1)) - 1;
    Rail* kept = keptRails.data() + size_t(b) * VarCount;
    // A block simulated frame by frame: its rails from its rows.
    auto keepRows = [&]() {
      for (uint32_t j = lo; j <= hi; ++j) AddRow(kept, vects[j].data(), uint64_t(1) << (j - lo));
    };
    if (skip > 0) {
      --skip;
      frames(std::max(lo, 1u), hi);
      keepRows();
    } else {
      // Frame 0 keeps its graph values 'x'; lanes past the sequence hold
      // what they were given.
      const uint64_t valid = b == 0 ? lanes & ~uint64_t(1) : lanes;
      // Inputs and constants of the block's frames; every graph variable
      // guessed to keep the value of the frame before the block, and the
      // delayed slots read from there.
      std::fill(goodV.begin(), goodV.begin() + first, 0);
      std::fill(goodX.begin(), goodX.begin() + first, 0);
      for (uint32_t j = lo; j <= hi; ++j) {
        const unsigned char* row = vects[j].data();
        for (uint32_t i = 0; i < first; ++i) {
          goodV[i] |= uint64_t(row[i] == 1) << (j - lo);
          goodX[i] |= uint64_t(row[i] == 'x') << (j - lo);
        }
      }
      for (uint32_t c = first; c < VarCount; ++c) {
        goodV[c] = -carryV[c];
        goodX[c] = -carryX[c];
      }
      auto delayedRails = [&](uint32_t var, uint64_t& v, uint64_t& x) {
        v = (goodV[var] << 1) | carryV[var];
        x = (goodX[var] << 1) | carryX[var];
      };
      for (const DelayedInput& d : delayedInputs) delayedRails(d.var, goodV[d.slot], goodX[d.slot]);
      for (uint32_t k = 0; k < GrpCount; ++k)
        if (delayedGraphSlot[k] != 0) delayedRails(first + k, goodV[delayedGraphSlot[k]], goodX[delayedGraphSlot[k]]);
      // Without an unknown value read anywhere, none arises.
      const bool anyX = std::any_of(goodX.begin(), goodX.end(), [](uint64_t x) { return x != 0; });
      // Every graph once in index order, then those whose inputs changed,
      // lowest first, until nothing changes: frame lo is exact from the
      // start, and each frame is exact once the frame before is, so the
      // values that no longer change are the sequence's.
      uint32_t pending = 0, word = 0;
      auto setDue = [&](uint32_t g) {
        const uint64_t bit = uint64_t(1) << (g & 63);
        if (due[g >> 6] & bit) return;
        due[g >> 6] |= bit;
        ++pending;
        word = std::min(word, g >> 6);
      };
      for (uint32_t g = 0; g < GrpCount; ++g) setDue(g);
      uint64_t spent = 0;
      while (pending > 0 && spent <= budget) {
        while (due[word] == 0) ++word;
        uint64_t& dw = due[word];
        const uint32_t k = (word << 6) + static_cast<uint32_t>(__builtin_ctzll(dw));
        dw &= dw - 1;
        --pending;
        ++spent;
        const uint32_t col = first + k;
        uint64_t rv, rx = 0;
        if (anyX)
          EvalThree(k, 0, kNoNode, 0, rv, rx);
        else
          rv = EvalBinary(k, 0, kNoNode, 0);
        rv = (rv & valid) | (goodV[col] & ~valid);
        rx = (rx & valid) | (goodX[col] & ~valid);
        if (rv == goodV[col] && rx == goodX[col]) continue;
        goodV[col] = rv;
        goodX[col] = rx;
        for (uint32_t i = readAt[col]; i < readAt[col + 1]; ++i) setDue(reads[i]);
        const uint32_t ds = delayedGraphSlot[k];
        if (ds == 0) continue;
        uint64_t dv, dx;
        delayedRails(col, dv, dx);
        if (dv == goodV[ds] && dx == goodX[ds]) continue;
        goodV[ds] = dv;
        goodX[ds] = dx;
        for (uint32_t i = readAt[ds]; i < readAt[ds + 1]; ++i) setDue(reads[i]);
      }
      if (pending > 0) {
        std::fill(due.begin(), due.end(), 0);
        frames(std::max(lo, 1u), hi);
        keepRows();
        skip = wait = std::max(1u, 2 * wait);
      } else {
        wait = 0;
        for (uint32_t c = 0; c < VarCount; ++c) kept[c] = {goodV[c] & lanes, goodX[c] & lanes};
        for (uint32_t j = std::max(lo, 1u); j <= hi; ++j) {
          unsigned char* row = vects[j].data();
          const uint32_t shift = j - lo;
          for (uint32_t c = first; c < VarCount; ++c)
            row[c] = (goodX[c] >> shift) & 1 ? 'x' : static_cast<unsigned char>((goodV[c] >> shift) & 1);
        }
      }
    }
    const unsigned char* last = vects[hi].data();
    for (uint32_t c = 0; c < VarCount; ++c) {
      carryV[c] = last[c] == 1;
      carryX[c] = last[c] == 'x';
    }
  }
  Release();
  keptRows = vects.data();
  keptCount = vcount;
  return true;
}

bool PrepareWordSimulation() {
  if (seq_plain || vcount < 2) {
    Release();
    return false;
  }
  if (railRows != vects.data() || railCount != vcount) {
    Release();
    if (!PrepareModel() || !BuildRails(VarCount)) {
      Release();
      return false;
    }
  }
  faultV.assign(slots, 0);
  faultX.assign(slots, 0);
  stamp.assign(slots, 0);
  curStamp = 0;
  due.assign((GrpCount >> 6) + 1, 0);
  return true;
}

void ReleaseWordSimulation() { Release(); }

int word_sim_pat(uint32_t node, uint32_t forced_edge, uint32_t stuck, uint32_t graph) {
  const uint32_t first = InpCount + ConCount;
  const uint32_t internal = GrpCount - OutCount;
  const uint64_t forced = forced_edge ? kAll : 0;
  bool found = false;
  for (uint32_t b = 0; b < blocks; ++b) {
    ++curStamp;
    const size_t base = size_t(b) * slots;
    const bool three = blockHasX[b];
    const uint64_t mask = valid[b];
    uint64_t det = 0;
    // Graphs due in this block, taken in index order; readers always come
    // later, so the cursor only moves forward.
    due[graph >> 6] |= uint64_t(1) << (graph & 63);
    uint32_t pending = 1;
    uint32_t word = graph >> 6;
    while (pending > 0) {
      while (due[word] == 0) ++word;
      uint64_t& dw = due[word];
      const uint32_t k = (word << 6) + static_cast<uint32_t>(__builtin_ctzll(dw));
      dw &= dw - 1;
      --pending;
      const uint32_t col = first + k;
      const uint64_t gv = goodV[base + col], gx = goodX[base + col];
      uint64_t rv, rx = 0, diff;
      if (three) {
        EvalThree(k, base, node, forced, rv, rx);
        diff = ((rv ^ gv) | (rx ^ gx)) & mask;
      } else {
        rv = EvalBinary(k, base, node, forced);
        diff = (rv ^ gv) & mask;
      }
      if (diff == 0) continue;
      if (k < internal) {
        // Frames outside the sequence keep the good value.
        faultV[col] = (rv & diff) | (gv & ~diff);
        faultX[col] = (rx & diff) | (gx & ~diff);
        stamp[col] = curStamp;
        for (uint32_t r : nextgrps[k]) {
          uint64_t bit = uint64_t(1) << (r & 63);
          if (!(due[r >> 6] & bit)) {
            due[r >> 6] |= bit;
            ++pending;
          }
        }
      } else {
        det |= diff & ~rx & ~gx;
      }
    }
    if (det == 0) continue;
    const uint32_t low = b * 64 + static_cast<uint32_t>(__builtin_ctzll(det));
    if (!NoDrop) {
      last_vector = std::max(last_vector, low);
      return 1;
    }
    found = true;
    const char c = static_cast<char>('0' + stuck);
    for (uint64_t d = det; d != 0; d &= d - 1) {
      const uint32_t j = b * 64 + static_cast<uint32_t>(__builtin_ctzll(d));
      MarkDetection(ftable[j][node], c);
      last_vector = std::max(last_vector, j);
    }
  }
  return found ? 1 : 0;
}
