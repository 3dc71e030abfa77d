// Three-valued values of many lanes at once (64 frames, 64 sequences or the
// faults of a word) as two bit rails, one for "is 1" and one for "is x",
// and the walk rule of the three-valued simulator (m3simul) over such
// rails, one node at a time, for a lane word of any width: every simulator
// of this folder that works on lanes evaluates its graphs with it.  It
// includes no other file of the folder.
#pragma once
#include <cstdint>

#include "laneword.h"

// A variable over 64 lanes: where it is 1, where it is 'x'.
struct Rail {
  uint64_t v, x;
};

// Per node of a graph during an evaluation, for the walk from that node:
// its value with every unknown literal at 1 (p1), its value with every one
// at 0 (p0), and where the walk at 1 meets no unknown literal whose 0-edge,
// with all later unknown literals at 0, ends in 0 (nalt; where it does, the
// graph's value is 'x').  A graph's nodes are walked from the last to the
// first, each between the slots of its two successors; the terminals are
// slots of their own: 0 {0, 0, all} and 1 {all, all, all}.
template <typename T>
struct WalkRails {
  T p1, p0, nalt;  // nalt: kept inverted, which takes fewer operations
};

// The walk rule at one node, whose literal is e (unknown where x), between
// the slots of its successors t1 and t0.
template <typename T>
WORD_INLINE void WalkStep(const T& e, const T& x, const WalkRails<T>& t1, const WalkRails<T>& t0, WalkRails<T>& out) {
  const T up = e | x;     // edge taken with unknown literals at 1
  const T down = e & ~x;  // edge taken with them at 0
  out.p1 = (up & t1.p1) | (~up & t0.p1);
  out.p0 = (down & t1.p0) | (~down & t0.p0);
  out.nalt = (x & t0.p0 & t1.nalt) | (~x & ((e & t1.nalt) | (~e & t0.nalt)));
}

// The same where no literal is unknown: each lane follows one path, and
// only the first rail is needed (p1 of the successors t1 and t0).
template <typename T>
WORD_INLINE T WalkStepBinary(const T& e, const T& t1, const T& t0) {
  return (e & t1) | (~e & t0);
}

// The graph's value from the slot of its first node: 1 (rv) or 'x' (rx).
template <typename T>
WORD_INLINE void WalkValue(const WalkRails<T>& top, T& rv, T& rx) {
  rv = top.p1 & top.nalt;
  rx = top.p1 & ~top.nalt;
}
