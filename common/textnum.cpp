/*
 * Reads numbers out of text and writes numbers as fixed-point text. AtoiAt and ScanUnsigned follow
 * atoi and strtoul but index a std::string and never read past its size. WholeNumber is the strict
 * check used for option values and counts. NumberOption ends the run through Errors when that
 * check fails. AppendFixed2 reproduces "%.2f" with integer arithmetic on the exact binary value of
 * x.
 */
#include "textnum.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>

#include "messages.h"

long long AtoiAt(const std::string& s, size_t pos) {
  while (pos < s.size() && isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  bool neg = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) neg = s[pos++] == '-';
  long long v = 0;
  while (pos < s.size() && isdigit(static_cast<unsigned char>(s[pos]))) {
    // After the value reaches 10^10 further digits are consumed but no longer added, so the result
    // stays below 10^11.
    if (v < 10000000000LL) v = v * 10 + (s[pos] - '0');
    ++pos;
  }
  return neg ? -v : v;
}

bool ScanUnsigned(const std::string& s, size_t& pos, unsigned long& value) {
  while (pos < s.size() && isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  if (pos >= s.size() || !isdigit(static_cast<unsigned char>(s[pos]))) return false;
  unsigned long long v = 0;
  while (pos < s.size() && isdigit(static_cast<unsigned char>(s[pos]))) {
    v = v * 10 + static_cast<unsigned>(s[pos] - '0');
    // Checked after every digit, so v is at most ten times 2^32 plus 9 and never wraps; on false,
    // pos has already moved into the digits.
    if (v > 0xffffffffULL) return false;
    ++pos;
  }
  value = static_cast<unsigned long>(v);
  return true;
}

bool WholeNumber(const char* text, long long lo, long long hi, long long& value) {
  if (text == nullptr) return false;
  const char* p = text;
  bool neg = *p == '-';
  // A '-' is refused whenever the range has no negatives, before any digit is looked at.
  if (neg && lo >= 0) return false;  // "-0" is no count either
  if (neg) ++p;
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  // Accumulate as a magnitude with a ceiling, so no length of digits overflows.
  const unsigned long long ceiling = 1ULL << 63;
  unsigned long long mag = 0;
  for (; *p; ++p) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    if (mag <= ceiling) mag = mag * 10 + static_cast<unsigned>(*p - '0');
  }
  if (neg) {
    if (mag > ceiling) return false;
    // A magnitude of exactly 2^63 fits only as LLONG_MIN; negating it as a long long would
    // overflow. Example: "-9223372036854775808".
    long long v = mag == ceiling ? LLONG_MIN : -static_cast<long long>(mag);
    if (v < lo || v > hi) return false;
    value = v;
  } else {
    // A positive magnitude of 2^63 is one past LLONG_MAX, so it is refused before the cast.
    if (mag >= ceiling || static_cast<long long>(mag) < lo || static_cast<long long>(mag) > hi) return false;
    value = static_cast<long long>(mag);
  }
  return true;
}

long long NumberOption(const char* text, long long lo, long long hi, const char* message) {
  long long v = 0;
  // For example text "5abc" gives "Error: Illegal option : 5abc!" and exit code 14; null text is
  // named as an empty string.
  if (!WholeNumber(text, lo, hi, v)) Errors(message, text ? text : "", -1);
  return v;
}

void AppendFixed2(std::string& out, double x) {
  // x = m * 2^e exactly, m below 2^53, so 100 x = p * 2^e with p below 2^60.
  int e = 0;
  // frexp gives a fraction in [0.5, 1); scaled by 2^53 it is the integer mantissa m, and e is
  // lowered to match. For x = 0 both m and p are 0, giving "0.00".
  const uint64_t m = static_cast<uint64_t>(std::ldexp(std::frexp(x, &e), 53));
  e -= 53;
  const uint64_t p = m * 100;
  uint64_t hundredths = 0;
  if (e >= 0) {
    hundredths = p << e;
  } else if (e > -61) {  // from 2^-61 on, 100 x is below a half
    // Example 0.125: m = 2^52, s = 55, p >> s = 12 and the rest equals half; 12 is even, so "0.12"
    // as printf writes. For 0.375 the quotient 37 is odd and becomes 38.
    const int s = -e;
    hundredths = p >> s;
    const uint64_t rest = p & ((uint64_t(1) << s) - 1), half = uint64_t(1) << (s - 1);
    if (rest > half || (rest == half && (hundredths & 1))) ++hundredths;
  }
  // The whole part in decimal, then the two digits of hundredths.
  out += std::to_string(hundredths / 100);
  out += '.';
  out += static_cast<char>('0' + hundredths / 10 % 10);
  out += static_cast<char>('0' + hundredths % 10);
}
