// Words of lanes for the fault-parallel loops: kBits independent lanes in
// one vector register, 128 with the common x86-64 target's own set (SSE2),
// 256 with AVX2 and 512 with AVX-512.  A loop is compiled once per width, in
// a function built for that instruction set, and every width gives the same
// results, lanes being independent.
#pragma once
#include <cstdint>
#include <cstring>

// Always inlined, so that each copy of a loop, compiled for its own
// instruction set, gets its own.
#define WORD_INLINE inline __attribute__((always_inline))

template <uint32_t kBits>
struct alignas(kBits / 8) LaneWord {
  typedef uint64_t Vec __attribute__((vector_size(kBits / 8)));
  static constexpr uint32_t kCount = kBits;
  Vec p;
};
#define LANES_OP(op)                                                                \
  template <uint32_t B>                                                             \
  WORD_INLINE LaneWord<B> operator op(const LaneWord<B>& a, const LaneWord<B>& b) { \
    return {a.p op b.p};                                                            \
  }
LANES_OP(&)
LANES_OP(|)
LANES_OP(^)
#undef LANES_OP
template <uint32_t B>
WORD_INLINE LaneWord<B> operator~(const LaneWord<B>& a) {
  return {~a.p};
}
// Every lane a copy of the 64 lanes w.  Written as all ones and w: the
// plainer `Vec{} + w`, inlined into a function built for a wider
// instruction set, becomes one masked insert per element, not a broadcast.
template <class Lanes>
WORD_INLINE Lanes Fill(uint64_t w) {
  using Vec = typename Lanes::Vec;
  return {(Vec{} == Vec{}) & w};
}
template <uint32_t B>
WORD_INLINE bool Any(const LaneWord<B>& a) {
  if constexpr (B > 128) {
    // The two halves or'ed, in registers, down to 128 lanes (taking the
    // 64-bit pieces out one by one costs far more).
    LaneWord<B / 2> lo, hi;
    memcpy(&lo, &a, sizeof lo);
    memcpy(&hi, reinterpret_cast<const char*>(&a) + sizeof lo, sizeof hi);
    return Any(lo | hi);
  } else {
    return (a.p[0] | a.p[1]) != 0;
  }
}
// Lanes 64h .. 64h+63.
template <uint32_t B>
WORD_INLINE uint64_t Piece(const LaneWord<B>& a, uint32_t h) {
  return a.p[h];
}
template <uint32_t B>
WORD_INLINE bool Bit(const LaneWord<B>& a, uint32_t lane) {
  return (a.p[lane >> 6] >> (lane & 63)) & 1;
}
template <uint32_t B>
WORD_INLINE void SetBit(LaneWord<B>& a, uint32_t lane) {
  a.p[lane >> 6] |= uint64_t(1) << (lane & 63);
}
template <uint32_t B>
WORD_INLINE void ClearBit(LaneWord<B>& a, uint32_t lane) {
  a.p[lane >> 6] &= ~(uint64_t(1) << (lane & 63));
}
// Lane `lane` alone, and lanes 0 .. count-1, made in registers: SetBit on a
// word kept in a register has it stored and loaded again, and the load waits
// for the narrower store before it.
template <class Lanes>
WORD_INLINE Lanes OneLane(uint32_t lane) {
  using Vec = typename Lanes::Vec;
  Vec piece;
  for (uint32_t i = 0; i < Lanes::kCount / 64; ++i) piece[i] = i;
  return {reinterpret_cast<Vec>(piece == Fill<Lanes>(lane >> 6).p) & Fill<Lanes>(uint64_t{1} << (lane & 63)).p};
}
template <class Lanes>
WORD_INLINE Lanes FirstLanes(uint32_t count) {
  Lanes r;
  for (uint32_t i = 0; i < Lanes::kCount / 64; ++i) {
    const uint32_t c = count > 64 * i ? count - 64 * i : 0;
    r.p[i] = c >= 64 ? ~uint64_t{0} : (uint64_t{1} << c) - 1;
  }
  return r;
}
