// The run-time choice among copies of a loop compiled for wider instruction
// sets (each copy a function with a `target` attribute, built only where
// ISA_DISPATCH is 1); every copy computes the same results.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define ISA_DISPATCH 1
#else
#define ISA_DISPATCH 0
#endif

// The widest instruction set this processor has, at most `limit`: 0 (the
// base set), 1 (AVX2) or 2 (AVX-512).
inline int WidestIsa(int limit) {
#if ISA_DISPATCH
  __builtin_cpu_init();
  if (limit >= 2 && __builtin_cpu_supports("avx512f")) return 2;
  if (limit >= 1 && __builtin_cpu_supports("avx2")) return 1;
#else
  (void)limit;
#endif
  return 0;
}
