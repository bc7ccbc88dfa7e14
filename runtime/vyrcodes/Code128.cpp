// Code 128.
//
// Every symbol is six elements over eleven modules (the stop seven over
// thirteen). A symbol's widths are put in modules of its own width / 11
// and matched with the 107 patterns by the least summed difference; a
// match farther than kMatchLimit modules is no symbol. The check symbol is
// the start's value plus every data symbol's value times its place, modulo
// 103. Code sets A, B and C, the shift and FNC1 (a group separator after
// the first place) are spelled out. Cost: 107 comparisons per symbol.
#include <cmath>
#include <vector>

#include "runtime/vyrcodes/Symbologies.h"

namespace vyrcodes {

namespace {

// Six module counts per symbol, as bar, space, bar, space, bar, space.
constexpr char kPatterns[107][7] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "233111",
};
constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;  // its six first elements; a 2-module bar follows
constexpr double kMatchLimit = 1.6;

// The symbol of the six widths from `first`, -1 when none is near.
int ReadSymbol(const uint32_t* first, double& module) {
  uint32_t width = 0;
  for (size_t i = 0; i < 6; ++i) width += first[i];
  if (width == 0) return -1;
  module = width / 11.0;
  int best = -1;
  double bestDistance = kMatchLimit;
  for (int s = 0; s < 107; ++s) {
    double distance = 0;
    for (size_t i = 0; i < 6 && distance < bestDistance; ++i) {
      distance += std::fabs(first[i] / module - (kPatterns[s][i] - '0'));
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = s;
    }
  }
  return best;
}

enum class Set { A, B, C };

// The text of the data symbols (check and stop taken off), from the start.
bool SpellOut(int start, const std::vector<int>& symbols, std::string& text) {
  Set set = start == kStartA ? Set::A : start == kStartB ? Set::B : Set::C;
  bool shift = false;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const int v = symbols[i];
    if (v >= kStartA) return false;
    const Set now = shift ? (set == Set::A ? Set::B : Set::A) : set;
    shift = false;
    if (now == Set::C) {
      if (v < 100) {
        text.push_back(static_cast<char>('0' + v / 10));
        text.push_back(static_cast<char>('0' + v % 10));
      } else if (v == 100) {
        set = Set::B;
      } else if (v == 101) {
        set = Set::A;
      } else if (v == 102 && i > 0) {
        text.push_back('\x1D');  // FNC1 after the first place
      }
      continue;
    }
    if (v < 64) {
      text.push_back(static_cast<char>(v + 32));
    } else if (v < 96) {
      text.push_back(static_cast<char>(now == Set::A ? v - 64 : v + 32));
    } else if (v == 98) {
      shift = true;
    } else if (v == 99) {
      set = Set::C;
    } else if (v == 100) {
      set = now == Set::A ? Set::B : set;  // FNC4 in B: extended characters, not spelled
    } else if (v == 101) {
      set = now == Set::B ? Set::A : set;
    } else if (v == 102 && i > 0) {
      text.push_back('\x1D');
    }
  }
  for (char c : text) {
    if (c == '\0') return false;  // a C text cannot carry it
  }
  return true;
}

}  // namespace

bool DecodeCode128(const Runs& runs, size_t bar, RawRead& read) {
  const uint32_t* w = runs.widths;
  if (bar + 6 > runs.count) return false;
  double module = 0;
  const int start = ReadSymbol(w + bar, module);
  if (start < kStartA || start > kStartC) return false;
  if (!QuietBefore(runs, bar, module)) return false;
  const double startModule = module;
  std::vector<int> symbols;
  size_t at = bar + 6;
  while (at + 7 <= runs.count) {
    const int v = ReadSymbol(w + at, module);
    if (v < 0 || std::fabs(module - startModule) > 0.25 * startModule + 0.2) return false;
    if (v == kStop) {
      // The stop's last bar is two modules.
      const double last = w[at + 6] / startModule;
      if (last < 1.2 || last > 3.0 || !QuietAfter(runs, at + 7, startModule)) return false;
      if (symbols.size() < 2) return false;  // one data symbol and the check at least
      const int check = symbols.back();
      symbols.pop_back();
      long sum = start;
      for (size_t i = 0; i < symbols.size(); ++i) sum += static_cast<long>(symbols[i]) * static_cast<long>(i + 1);
      if (sum % 103 != check) return false;
      std::string text;
      if (!SpellOut(start, symbols, text) || text.empty()) return false;
      read.symbology = Symbology::Code128;
      read.variant = EanVariant::None;
      read.text = std::move(text);
      read.firstBar = bar;
      read.endRun = at + 7;
      return true;
    }
    symbols.push_back(v);
    at += 6;
  }
  return false;
}

}  // namespace vyrcodes
