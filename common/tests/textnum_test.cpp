/*
 * Checks the number helpers of textnum.h against fixed cases and against the C library's printf.
 * WholeNumber is run over range bounds, stray signs and blanks, and counts too long for 64 bits.
 * NumberOption must exit with code 14 and a message naming the bad value. AppendFixed2 must match
 * snprintf "%.2f" digit for digit on every progress fraction up to 700, on ties and their nearest
 * neighbours, and on pseudorandom values.
 */
#include "textnum.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

TEST(WholeNumber, AcceptsOnlyWholeNumbersInRange) {
  struct Case {
    const char* text;
    long long lo, hi;
    bool ok;
    long long value;
  } cases[] = {
      {"0", 0, 10, true, 0},
      {"10", 0, 10, true, 10},
      {"11", 0, 10, false, 0},
      {"007", 0, 10, true, 7},
      {"", 0, 10, false, 0},
      {"abc", 0, 10, false, 0},
      {"5abc", 0, 10, false, 0},
      {" 5", 0, 10, false, 0},
      {"5 ", 0, 10, false, 0},
      {"+5", 0, 10, false, 0},
      {"-1", 0, 10, false, 0},
      {"-0", 0, 10, false, 0},
      {"-1", -5, 10, true, -1},
      {"-", -5, 10, false, 0},
      {"design", 0, 10, false, 0},
      {"99999999999999999999", 0, LLONG_MAX, false, 0},
      {"9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX},
      {"9223372036854775808", 0, LLONG_MAX, false, 0},
      {"-9223372036854775808", LLONG_MIN, 0, true, LLONG_MIN},
      {"-99999999999999999999", LLONG_MIN, 0, false, 0},
      {"4294967295", 0, 4294967295LL, true, 4294967295LL},
      {"4294967296", 0, 4294967295LL, false, 0},
  };
  for (const Case& c : cases) {
    // Starts far from any expected value, so a true result must really have written v (the "0"
    // case would pass by accident with 0).
    long long v = -12345;
    bool ok = WholeNumber(c.text, c.lo, c.hi, v);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  long long v = 0;
  EXPECT_FALSE(WholeNumber(nullptr, 0, 1, v));
}

TEST(WholeNumberDeath, BadOptionValueNamesIt) {
  EXPECT_EXIT(NumberOption("5abc", 0, 10), testing::ExitedWithCode(14), "Error: Illegal option : 5abc!");
  EXPECT_EXIT(NumberOption("-1", 0, 10, "Bad switch"), testing::ExitedWithCode(14), "Error: Bad switch : -1!");
  EXPECT_EQ(NumberOption("7", 0, 10), 7);
}

TEST(AppendFixed2, MatchesPrintf) {
  auto printed = [](double x) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.2f", x);
    return std::string(buf);
  };
  auto mine = [](double x) {
    // The leading "<" is stripped afterwards, so output that replaced the string instead of
    // appending to it would lose its first character and fail.
    std::string s = "<";
    AppendFixed2(s, x);
    return s.substr(1);
  };
  // The percentages of a progress line, and values at and next to the ties.
  for (uint32_t all = 1; all <= 700; ++all)
    for (uint32_t part = 0; part <= all; ++part) {
      // For example part 1 of all 8 gives 12.5, a tie written as 12.50.
      const double x = part * 100.0 / all;
      ASSERT_EQ(mine(x), printed(x)) << part << "/" << all;
    }
  // 70368744177663.99 sits just below the 2^46 bound that textnum.h gives for x.
  for (double x : {0.0, 0.005, 0.015, 0.125, 0.375, 2.675, 1.005, 99.995, 99.999, 100.0, 1e-30, 5e-3, 12345678.125,
                   70368744177663.99})
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300)}) EXPECT_EQ(mine(y), printed(y)) << y;
  uint64_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential step from a fixed seed, so a failing value recurs on every run.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits scaled by 2^-53 give a fraction in [0, 1), times 2^-10 up to 2^45, so x
    // spans many binades and stays inside the range AppendFixed2 accepts.
    const double x = std::ldexp(static_cast<double>(seed >> 11), -53) * std::ldexp(1.0, static_cast<int>(seed % 56) - 10);
    ASSERT_EQ(mine(x), printed(x)) << x;
  }
}
