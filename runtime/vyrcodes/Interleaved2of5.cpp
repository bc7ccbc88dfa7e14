// Interleaved 2 of 5.
//
// Digits come in pairs: the five bars of ten elements spell the first,
// the five spaces the second, two of each five wide. Four narrow elements
// start the code, a wide bar, a narrow space and a narrow bar stop it. The
// narrow width comes from the start; each group of five is classed by its
// own widths (the two widest are wide when they stand clear of the three
// others). Cost: constant per pair.
#include <algorithm>
#include <array>

#include "runtime/vyrcodes/Symbologies.h"

namespace vyrcodes {

namespace {

// Five elements, first in the highest bit; a set bit is wide.
constexpr uint8_t kDigits[10] = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};

// The digit of five widths taken every `step` elements; -1 when none.
int ReadDigit(const uint32_t* first, size_t step) {
  std::array<uint32_t, 5> sorted;
  for (size_t i = 0; i < 5; ++i) sorted[i] = first[i * step];
  std::sort(sorted.begin(), sorted.end());
  if (sorted[3] * 4 < sorted[2] * 5 + 2) return -1;
  const double threshold = (sorted[2] + sorted[3]) / 2.0;
  uint8_t pattern = 0;
  for (size_t i = 0; i < 5; ++i) {
    if (first[i * step] > threshold) pattern |= static_cast<uint8_t>(1u << (4 - i));
  }
  for (int d = 0; d < 10; ++d) {
    if (kDigits[d] == pattern) return d;
  }
  return -1;
}

bool IsNarrow(uint32_t width, double narrow) { return width < 1.6 * narrow + 1; }
bool IsWide(uint32_t width, double narrow) { return width > 1.6 * narrow; }

}  // namespace

bool DecodeInterleaved2of5(const Runs& runs, size_t bar, RawRead& read) {
  const uint32_t* w = runs.widths;
  if (bar + 4 + 3 > runs.count) return false;
  const double narrow = (w[bar] + w[bar + 1] + w[bar + 2] + w[bar + 3]) / 4.0;
  for (size_t i = 0; i < 4; ++i) {
    if (w[bar + i] > 1.5 * narrow + 1 || w[bar + i] * 1.5 + 1 < narrow) return false;
  }
  if (!QuietBefore(runs, bar, narrow)) return false;
  std::string text;
  size_t at = bar + 4;
  while (at + 3 <= runs.count) {
    // The stop: wide bar, narrow space, narrow bar, then the quiet zone.
    if (IsWide(w[at], narrow) && IsNarrow(w[at + 1], narrow) && IsNarrow(w[at + 2], narrow) &&
        QuietAfter(runs, at + 3, narrow)) {
      if (text.empty()) return false;
      read.symbology = Symbology::Interleaved2of5;
      read.variant = EanVariant::None;
      read.text = std::move(text);
      read.firstBar = bar;
      read.endRun = at + 3;
      return true;
    }
    if (at + 10 > runs.count) return false;
    const int first = ReadDigit(w + at, 2);
    const int second = ReadDigit(w + at + 1, 2);
    if (first < 0 || second < 0) return false;
    uint32_t pairWidth = 0;
    for (size_t i = 0; i < 10; ++i) pairWidth += w[at + i];
    // A pair is 14 narrow wide at 2:1 and 18 at 3:1.
    if (pairWidth < 12 * narrow || pairWidth > 20 * narrow + 4) return false;
    text.push_back(static_cast<char>('0' + first));
    text.push_back(static_cast<char>('0' + second));
    at += 10;
  }
  return false;
}

int Modulo10Check(const std::string& digits) {
  int sum = 0;
  int weight = 3;
  for (size_t i = digits.size(); i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

}  // namespace vyrcodes
