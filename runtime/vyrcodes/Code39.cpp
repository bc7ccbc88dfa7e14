// Code 39 and its full-ASCII spelling.
//
// Every character is nine elements (five bars, four spaces), three of them
// wide, followed by a narrow gap; '*' starts and stops the code. A
// character's elements are classed by its own widths: the three widest are
// wide when they stand clear of the six others. Each character must be
// about as wide as the start character. Cost: constant per character.
#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/vyrcodes/Symbologies.h"

namespace vyrcodes {

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Nine elements, first in the highest bit; a set bit is a wide element.
constexpr uint16_t kPatterns[43] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064,  // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C,  // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,  // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8,  // U-$
    0x0A2, 0x08A, 0x02A,                                                   // / + %
};
constexpr uint16_t kStartStop = 0x094;
constexpr size_t kElements = 9;

struct Character {
  uint16_t pattern = 0;
  uint32_t width = 0;
  double narrow = 0;  // mean narrow element
};

// Classes the nine widths from `first`; false when the three widest do not
// stand clear of the rest.
bool ReadCharacter(const uint32_t* first, Character& character) {
  std::array<uint32_t, kElements> sorted;
  std::copy(first, first + kElements, sorted.begin());
  std::sort(sorted.begin(), sorted.end());
  const uint32_t widestNarrow = sorted[5];
  const uint32_t narrowestWide = sorted[6];
  if (narrowestWide * 4 < widestNarrow * 5 + 2) return false;  // wide at least 1.25 x narrow, with a pixel's play
  const double threshold = (widestNarrow + narrowestWide) / 2.0;
  uint16_t pattern = 0;
  uint32_t width = 0;
  uint32_t narrowSum = 0;
  int wide = 0;
  for (size_t i = 0; i < kElements; ++i) {
    width += first[i];
    if (first[i] > threshold) {
      pattern |= static_cast<uint16_t>(1u << (kElements - 1 - i));
      ++wide;
    } else {
      narrowSum += first[i];
    }
  }
  if (wide != 3) return false;
  character.pattern = pattern;
  character.width = width;
  character.narrow = narrowSum / 6.0;
  return true;
}

char CharacterOf(uint16_t pattern) {
  for (size_t i = 0; i < 43; ++i) {
    if (kPatterns[i] == pattern) return kAlphabet[i];
  }
  return pattern == kStartStop ? '*' : '\0';
}

}  // namespace

int Code39Value(char c) {
  for (int i = 0; i < 43; ++i) {
    if (kAlphabet[i] == c) return i;
  }
  return -1;
}

char Code39Character(int value) { return value >= 0 && value < 43 ? kAlphabet[value] : '\0'; }

bool DecodeCode39(const Runs& runs, size_t bar, RawRead& read) {
  const uint32_t* w = runs.widths;
  if (bar + kElements > runs.count) return false;
  Character start;
  if (!ReadCharacter(w + bar, start) || start.pattern != kStartStop) return false;
  if (!QuietBefore(runs, bar, start.narrow)) return false;
  std::string text;
  size_t at = bar + kElements;  // the gap after the start
  while (at + 1 + kElements <= runs.count) {
    const uint32_t gap = w[at];
    if (gap > 3.5 * start.narrow + 1) return false;
    Character next;
    if (!ReadCharacter(w + at + 1, next)) return false;
    if (std::fabs(static_cast<double>(next.width) - start.width) > 0.25 * start.width + 2) return false;
    const char c = CharacterOf(next.pattern);
    if (c == '\0') return false;
    const size_t end = at + 1 + kElements;
    if (c == '*') {
      if (text.empty() || !QuietAfter(runs, end, start.narrow)) return false;
      read.symbology = Symbology::Code39;
      read.variant = EanVariant::None;
      read.text = std::move(text);
      read.firstBar = bar;
      read.endRun = end;
      return true;
    }
    text.push_back(c);
    at = end;
  }
  return false;
}

bool ExpandFullAscii(const std::string& raw, std::string& text) {
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '$' && c != '%' && c != '/' && c != '+') {
      text.push_back(c);
      continue;
    }
    if (i + 1 >= raw.size()) return false;
    const char n = raw[++i];
    int out = -1;
    if (c == '$' && n >= 'A' && n <= 'Z') out = n - 'A' + 1;
    if (c == '+' && n >= 'A' && n <= 'Z') out = n - 'A' + 'a';
    if (c == '/' && n >= 'A' && n <= 'O') out = n - 'A' + '!';
    if (c == '/' && n == 'Z') out = ':';
    if (c == '%') {
      if (n >= 'A' && n <= 'E') out = n - 'A' + 27;
      if (n >= 'F' && n <= 'J') out = n - 'F' + ';';
      if (n >= 'K' && n <= 'O') out = n - 'K' + '[';
      if (n >= 'P' && n <= 'T') out = n - 'P' + '{';
      if (n == 'V') out = '@';
      if (n == 'W') out = '`';
      if (n >= 'X' && n <= 'Z') out = 127;
    }
    if (out <= 0) return false;  // not a pair of the code, or NUL (%U), which a C text cannot carry
    text.push_back(static_cast<char>(out));
  }
  return true;
}

}  // namespace vyrcodes
