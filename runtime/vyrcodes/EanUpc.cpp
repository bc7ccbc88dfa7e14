// EAN-13 (with UPC-A, its form with a leading 0), EAN-8 and UPC-E.
//
// Each digit is four elements over seven modules, matched by the least
// summed difference in modules of its own width / 7 against the odd (L),
// even (G) and right-hand (R, the widths of L) sets. The guards 101,
// 01010 and 101 (UPC-E ends in 010101) are one module each. EAN-13 spells
// its first digit in the odd/even pattern of the left six, UPC-E its
// number system and check in the pattern of its six. The module comes from
// the start guard and every digit must stay near it. Cost: twenty
// comparisons per digit.
#include <cmath>
#include <string_view>

#include "runtime/vyrcodes/Symbologies.h"

namespace vyrcodes {

namespace {

// Space, bar, space, bar of the odd set (L); R has the same widths from a
// bar, G is L reversed.
constexpr char kOdd[10][5] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
// The left six of EAN-13: bit 5 - i set when digit i is even (G), per first digit.
constexpr uint8_t kFirstDigitParity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};
// UPC-E with number system 0, per check digit; number system 1 is the complement.
constexpr uint8_t kUpcEParity[10] = {0x38, 0x34, 0x32, 0x31, 0x2C, 0x26, 0x23, 0x2A, 0x29, 0x25};
constexpr double kDigitLimit = 1.5;  // summed modules a digit may be off its pattern

struct Digit {
  int value = -1;
  bool even = false;
};

// The digit of four widths from `first`; `leftHand` allows L and G, else R.
Digit ReadDigit(const uint32_t* first, bool leftHand, double module) {
  const uint32_t width = first[0] + first[1] + first[2] + first[3];
  Digit out;
  if (std::fabs(width - 7 * module) > 2.0 * module + 1) return out;
  const double unit = width / 7.0;
  double best = kDigitLimit;
  for (int d = 0; d < 10; ++d) {
    for (int even = 0; even < (leftHand ? 2 : 1); ++even) {
      double distance = 0;
      for (size_t i = 0; i < 4; ++i) {
        const char m = even ? kOdd[d][3 - i] : kOdd[d][i];
        distance += std::fabs(first[i] / unit - (m - '0'));
      }
      if (distance < best) {
        best = distance;
        out.value = d;
        out.even = even != 0;
      }
    }
  }
  return out;
}

// `count` elements of one module each from `first`.
bool Guard(const uint32_t* first, size_t count, double module) {
  for (size_t i = 0; i < count; ++i) {
    if (first[i] > 1.8 * module + 1 || first[i] * 1.8 + 1 < module) return false;
  }
  return true;
}

bool ReadDigits(const uint32_t* first, size_t count, bool leftHand, double module, std::string& digits,
                uint8_t& parity) {
  for (size_t i = 0; i < count; ++i) {
    const Digit d = ReadDigit(first + 4 * i, leftHand, module);
    if (d.value < 0) return false;
    digits.push_back(static_cast<char>('0' + d.value));
    parity = static_cast<uint8_t>(parity << 1 | (d.even ? 1 : 0));
  }
  return true;
}

bool CheckOk(const std::string& digits) {
  return Modulo10Check(digits.substr(0, digits.size() - 1)) == digits.back() - '0';
}

void Found(RawRead& read, EanVariant variant, std::string text, size_t bar, size_t end) {
  read.symbology = Symbology::EanUpc;
  read.variant = variant;
  read.text = std::move(text);
  read.firstBar = bar;
  read.endRun = end;
}

// Left digits, middle guard, right digits, end guard: EAN-13 (six each)
// or EAN-8 (four each).
bool ReadTwoHalves(const Runs& runs, size_t bar, size_t half, double module, RawRead& read) {
  const uint32_t* w = runs.widths;
  const size_t left = bar + 3;
  const size_t middle = left + 4 * half;
  const size_t right = middle + 5;
  const size_t end = right + 4 * half + 3;
  if (end > runs.count) return false;
  std::string digits;
  uint8_t parity = 0;
  if (!ReadDigits(w + left, half, true, module, digits, parity)) return false;
  if (!Guard(w + middle, 5, module)) return false;
  uint8_t none = 0;
  if (!ReadDigits(w + right, half, false, module, digits, none)) return false;
  if (!Guard(w + end - 3, 3, module) || !QuietAfter(runs, end, module)) return false;
  if (half == 4) {
    if (parity != 0 || !CheckOk(digits)) return false;
    Found(read, EanVariant::Ean8, digits, bar, end);
    return true;
  }
  for (int first = 0; first < 10; ++first) {
    if (kFirstDigitParity[first] != parity) continue;
    std::string all = static_cast<char>('0' + first) + digits;
    if (!CheckOk(all)) return false;
    Found(read, EanVariant::Ean13, all, bar, end);
    return true;
  }
  return false;
}

bool ReadUpcE(const Runs& runs, size_t bar, double module, RawRead& read) {
  const uint32_t* w = runs.widths;
  const size_t left = bar + 3;
  const size_t end = left + 24 + 6;
  if (end > runs.count) return false;
  std::string six;
  uint8_t parity = 0;
  if (!ReadDigits(w + left, 6, true, module, six, parity)) return false;
  // The end guard 010101 is space, bar, space, bar, space, bar.
  if (!Guard(w + left + 24, 6, module) || !QuietAfter(runs, end, module)) return false;
  for (int system = 0; system < 2; ++system) {
    for (int check = 0; check < 10; ++check) {
      const uint8_t expected = system == 0 ? kUpcEParity[check] : static_cast<uint8_t>(~kUpcEParity[check] & 0x3F);
      if (expected != parity) continue;
      const std::string text = static_cast<char>('0' + system) + six + static_cast<char>('0' + check);
      if (Modulo10Check(UpcEToUpcA(text)) != check) return false;
      Found(read, EanVariant::UpcE, text, bar, end);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string UpcEToUpcA(const std::string& upcE) {
  // upcE: number system, six digits (check, when present, not used).
  // Built by appends: concatenated temporaries trip a false overlap
  // warning of the cross compiler at -O3.
  if (upcE.size() < 7) return std::string();
  const std::string_view d = std::string_view(upcE).substr(1, 6);
  std::string upcA(1, upcE[0]);
  upcA.reserve(11);
  switch (d[5]) {
    case '0':
    case '1':
    case '2':
      upcA.append(d.substr(0, 2)).append(1, d[5]).append("0000").append(d.substr(2, 3));
      break;
    case '3':
      upcA.append(d.substr(0, 3)).append("00000").append(d.substr(3, 2));
      break;
    case '4':
      upcA.append(d.substr(0, 4)).append("00000").append(1, d[4]);
      break;
    default:
      upcA.append(d.substr(0, 5)).append("0000").append(1, d[5]);
      break;
  }
  return upcA;
}

bool DecodeEanUpc(const Runs& runs, size_t bar, RawRead& read) {
  const uint32_t* w = runs.widths;
  if (bar + 3 > runs.count) return false;
  const double module = (w[bar] + w[bar + 1] + w[bar + 2]) / 3.0;
  if (!Guard(w + bar, 3, module) || !QuietBefore(runs, bar, module)) return false;
  return ReadTwoHalves(runs, bar, 6, module, read) || ReadTwoHalves(runs, bar, 4, module, read) ||
         ReadUpcE(runs, bar, module, read);
}

}  // namespace vyrcodes
