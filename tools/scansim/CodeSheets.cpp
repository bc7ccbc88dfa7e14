// The test encoders and the drawing of codes and text. Each encoder spells
// its symbology from the published tables; a shape inks the pixels whose
// centres it covers, so a code at a right angle has whole-pixel edges.
// Cost: one test per pixel of a shape's box.
#include "tools/scansim/CodeSheets.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace scansim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A seeded xorshift, the same on every platform.
class Seeded {
 public:
  // The multiplication spreads neighbouring seeds apart. A state of 0 has to be replaced, because
  // shifts and exclusive-ors of 0 give 0 again and the generator would never leave it.
  explicit Seeded(uint32_t seed) : m_state(seed * 2654435761u ^ 0x9E3779B9u) {
    if (m_state == 0) m_state = 1;
  }
  // Gives 0 to n - 1. The state moves on even for n = 0, so such a call still changes the numbers
  // that follow.
  uint32_t Below(uint32_t n) {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return n == 0 ? 0 : m_state % n;
  }

 private:
  uint32_t m_state;
};

// Does not check x and y, which must lie on the sheet.
void SetGray(SheetImage& sheet, uint32_t x, uint32_t y, uint8_t level) {
  uint8_t* p = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine() + uint64_t{x} * sheet.samplesPerPixel;
  for (uint32_t c = 0; c < sheet.samplesPerPixel; ++c) p[c] = level;
}

void SetRgb(SheetImage& sheet, uint32_t x, uint32_t y, Rgb ink) {
  uint8_t* p = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine() + uint64_t{x} * sheet.samplesPerPixel;
  if (sheet.samplesPerPixel == 3) {
    p[0] = ink.r;
    p[1] = ink.g;
    p[2] = ink.b;
  } else {
    // The weights add up to 256, so the shift by 8 brings the sum back to 0 to 255 and white stays
    // 255. Just the first sample of the pixel is written on this path.
    p[0] = static_cast<uint8_t>((77u * ink.r + 150u * ink.g + 29u * ink.b) >> 8);
  }
}

// ------------------------------------------------------------ encoders

constexpr char kCode39Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// One pattern per character, in the order of the alphabet above, whose index is also the
// character's check value. Bit 8 is the first bar, then spaces and bars take turns; a set bit is a
// wide element. For "0", 0x034 is 000110100: the fourth, fifth and seventh elements are wide.
constexpr uint16_t kCode39Patterns[43] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, 0x109, 0x049, 0x148, 0x019, 0x118,
    0x058, 0x00D, 0x10C, 0x04C, 0x01C, 0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A,
};
// The start and stop character stands apart from the alphabet, so Code39Index refuses it inside
// the data and it takes no part in the check sum.
constexpr uint16_t kCode39Star = 0x094;

int Code39Index(char c) {
  for (int i = 0; i < 43; ++i) {
    if (kCode39Alphabet[i] == c) return i;
  }
  throw std::invalid_argument("not a Code 39 character");
}

// Nine elements and the narrow gap make ten, so the next character begins at an even index again.
// DrawBars inks the even elements, so leaving out a gap between characters would swap bars and
// spaces from there on.
void PushCode39(std::vector<double>& modules, uint16_t pattern, double wide, bool gap) {
  for (int i = 8; i >= 0; --i) modules.push_back((pattern >> i) & 1 ? wide : 1.0);
  if (gap) modules.push_back(1.0);
}

// The full-ASCII pair (or single character) of one character.
std::string FullAsciiPair(char c) {
  // Going through unsigned char keeps bytes above 127 from turning negative. They match no range
  // below and end in the exception, as the zero byte does.
  const int v = static_cast<unsigned char>(c);
  // This test has to come first: '-' and '.' also lie in the range from '!' to '/' below, which
  // would turn them into pairs.
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ' ') return std::string(1, c);
  if (v >= 1 && v <= 26) return std::string("$") + static_cast<char>('A' + v - 1);
  if (v >= 27 && v <= 31) return std::string("%") + static_cast<char>('A' + v - 27);
  if (c >= 'a' && c <= 'z') return std::string("+") + static_cast<char>(c - 'a' + 'A');
  // The letter is the distance from '!': '!' becomes "/A" and '$' becomes "/D". The ranges below
  // count in the same way from their own first letters.
  if (c >= '!' && c <= '/') return std::string("/") + static_cast<char>('A' + v - '!');
  if (c == ':') return "/Z";
  if (c >= ';' && c <= '?') return std::string("%") + static_cast<char>('F' + v - ';');
  if (c == '@') return "%V";
  if (c >= '[' && c <= '_') return std::string("%") + static_cast<char>('K' + v - '[');
  if (c == '`') return "%W";
  if (c >= '{' && c <= '~') return std::string("%") + static_cast<char>('P' + v - '{');
  if (v == 127) return "%T";
  throw std::invalid_argument("not a full-ASCII character");
}

BarSymbol Code39(const std::string& data, bool withCheck, double wide, bool corruptCheck, bool fullAscii) {
  std::string raw;
  if (fullAscii) {
    for (char c : data) raw += FullAsciiPair(c);
  } else {
    raw = data;
  }
  if (withCheck) {
    int sum = 0;
    for (char c : raw) sum += Code39Index(c);
    // The sum runs over the characters as encoded, after the full-ASCII pairs are spelled out.
    // "AB" gives 10 + 11 = 21, which is 'L'; a corrupt check takes the next one, 'M'.
    raw.push_back(kCode39Alphabet[(sum + (corruptCheck ? 1 : 0)) % 43]);
  }
  BarSymbol symbol;
  PushCode39(symbol.modules, kCode39Star, wide, true);
  for (char c : raw) PushCode39(symbol.modules, kCode39Patterns[Code39Index(c)], wide, true);
  PushCode39(symbol.modules, kCode39Star, wide, false);
  // For full ASCII the text is the data as given, without pairs or check character; otherwise it
  // includes the check character if there is one.
  symbol.text = fullAscii ? data : raw;
  return symbol;
}

// Weights run 3, 1, 3, 1 from the last digit leftwards. "123456789012" sums to 92, so the check is
// 8; the outer modulo turns 10 into 0. The input must be digits without their check digit.
int Modulo10(const std::string& digits) {
  int sum = 0, weight = 3;
  for (size_t i = digits.size(); i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

// A corrupt check digit is the right one plus one, with 9 going round to 0, so it is still a digit
// but never the right one.
std::string WithCheck(const std::string& digits, bool corrupt) {
  return digits + static_cast<char>('0' + (Modulo10(digits) + (corrupt ? 1 : 0)) % 10);
}

// Five elements per digit, bit 4 first, with two set bits for the wide ones. The index is the
// digit itself, so callers must pass nothing but '0' to '9'.
constexpr uint8_t kItfDigits[10] = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};

BarSymbol Interleaved(const std::string& data, bool withCheck, double wide, bool corruptCheck) {
  const std::string digits = withCheck ? WithCheck(data, corruptCheck) : data;
  // The check digit counts towards the even number: with a check the data must have an odd count
  // of digits, without one an even count.
  if (digits.size() % 2 != 0) throw std::invalid_argument("ITF needs an even count of digits");
  BarSymbol symbol;
  symbol.modules = {1, 1, 1, 1};
  for (size_t i = 0; i < digits.size(); i += 2) {
    // Digits go in pairs, the first in the bars and the second in the spaces between them. For
    // "12" the bars follow 10001 and the spaces 01001, 1 being wide.
    const uint8_t a = kItfDigits[digits[i] - '0'], b = kItfDigits[digits[i + 1] - '0'];
    for (int k = 4; k >= 0; --k) {
      symbol.modules.push_back((a >> k) & 1 ? wide : 1.0);
      symbol.modules.push_back((b >> k) & 1 ? wide : 1.0);
    }
  }
  symbol.modules.insert(symbol.modules.end(), {wide, 1, 1});
  symbol.text = digits;
  return symbol;
}

// Widths of each symbol's elements, bar first, indexed by symbol value. Values 104 and 105 start
// sets B and C. The stop, 106, has seven elements instead of six, so that the code ends with a
// bar.
constexpr const char* kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

BarSymbol Code128(const std::string& data) {
  // One set serves the whole code. "1234" goes in set C as the values 12 and 34, while "123", with
  // its odd count, goes in set B as one value per character.
  const bool setC = !data.empty() && data.size() % 2 == 0 &&
                    std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
  std::vector<int> values{setC ? 105 : 104};
  if (setC) {
    for (size_t i = 0; i < data.size(); i += 2) values.push_back((data[i] - '0') * 10 + (data[i + 1] - '0'));
  } else {
    for (char c : data) {
      if (c < 32 || c > 126) throw std::invalid_argument("not a Code 128 set B character");
      values.push_back(c - 32);
    }
  }
  // The start value counts once and each later value by its position. "12" in set C gives 105 + 1
  // * 12 = 117, so the check value is 14. The stop is appended after the sum and is not part of
  // it.
  long sum = values[0];
  for (size_t i = 1; i < values.size(); ++i) sum += values[i] * static_cast<long>(i);
  values.push_back(static_cast<int>(sum % 103));
  values.push_back(106);
  BarSymbol symbol;
  for (int v : values) {
    for (const char* m = kCode128[v]; *m != '\0'; ++m) symbol.modules.push_back(*m - '0');
  }
  symbol.text = data;
  return symbol;
}

// Four widths per digit. Whether the first is a space or a bar depends on where the digit falls:
// left digits follow a three-element guard and begin with a space, while right digits begin with a
// bar.
constexpr const char* kEanOdd[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
// One bit per left digit, the highest for the leftmost, where 1 asks for the even form. This is
// how the first of the 13 digits is carried, since it gets no elements of its own.
constexpr uint8_t kEanFirst[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};
// The parities for number system 0, indexed by the check digit; Ean inverts them for the other
// system.
constexpr uint8_t kUpcEParity[10] = {0x38, 0x34, 0x32, 0x31, 0x2C, 0x26, 0x23, 0x2A, 0x29, 0x25};

void PushDigit(std::vector<double>& modules, char digit, bool even) {
  const char* m = kEanOdd[digit - '0'];
  // The even form is the odd one read backwards: '0' is 3211 odd and 1123 even.
  for (int i = 0; i < 4; ++i) modules.push_back(m[even ? 3 - i : i] - '0');
}

// Expands the system digit and the six digits to the 11 of UPC-A, without a check, which is worked
// out over the long form. The last digit selects where the zeros go: "0123450" becomes
// "01200000345".
std::string UpcEAsUpcA(const std::string& systemAndSix) {
  const std::string s = systemAndSix.substr(0, 1), d = systemAndSix.substr(1, 6);
  switch (d[5]) {
    case '0':
    case '1':
    case '2':
      return s + d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3);
    case '3':
      return s + d.substr(0, 3) + "00000" + d.substr(3, 2);
    case '4':
      return s + d.substr(0, 4) + "00000" + d[4];
    default:
      return s + d.substr(0, 5) + "0000" + d[5];
  }
}

// EAN-13 from its 13 digits, EAN-8 from its 8.
BarSymbol EanHalves(const std::string& digits) {
  BarSymbol symbol;
  symbol.modules = {1, 1, 1};
  const bool thirteen = digits.size() == 13;
  const std::string left = thirteen ? digits.substr(1, 6) : digits.substr(0, 4);
  const std::string right = thirteen ? digits.substr(7, 6) : digits.substr(4, 4);
  const uint8_t parity = thirteen ? kEanFirst[digits[0] - '0'] : 0;
  for (size_t i = 0; i < left.size(); ++i) {
    // For a first digit of 5 the parity is 011001, so the second, third and sixth left digits take
    // the even form. EAN-8 has parity 0 and so uses the odd form throughout.
    PushDigit(symbol.modules, left[i], (parity >> (left.size() - 1 - i)) & 1);
  }
  // The five elements of the middle guard begin and end with a space. Being odd in number, they
  // make the right digits start on a bar.
  symbol.modules.insert(symbol.modules.end(), {1, 1, 1, 1, 1});
  for (char d : right) PushDigit(symbol.modules, d, false);
  symbol.modules.insert(symbol.modules.end(), {1, 1, 1});
  symbol.text = digits;
  return symbol;
}

BarSymbol Ean(BarKind kind, const std::string& data, bool corruptCheck) {
  switch (kind) {
    case BarKind::Ean13:
      return EanHalves(WithCheck(data, corruptCheck));
    case BarKind::Ean8:
      return EanHalves(WithCheck(data, corruptCheck));
    case BarKind::UpcA: {
      // Built by insert: "0" + a temporary trips a false overlap warning of
      // the cross compiler at -O3.
      std::string digits = WithCheck(data, corruptCheck);
      // UPC-A is drawn as EAN-13 with a first digit of 0. The check digit is worked out before
      // that and stays right, as a 0 adds nothing to the sum. The text leaves the 0 out again.
      digits.insert(digits.begin(), '0');
      BarSymbol symbol = EanHalves(digits);
      symbol.text = symbol.text.substr(1);
      return symbol;
    }
    default: {
      const int check = (Modulo10(UpcEAsUpcA(data)) + (corruptCheck ? 1 : 0)) % 10;
      // The six-digit parity carries both the check digit and the number system, neither of which
      // is drawn as a digit. The mask keeps the six bits after the inversion.
      const uint8_t parity = data[0] == '0' ? kUpcEParity[check] : static_cast<uint8_t>(~kUpcEParity[check] & 0x3F);
      BarSymbol symbol;
      symbol.modules = {1, 1, 1};
      for (size_t i = 0; i < 6; ++i) PushDigit(symbol.modules, data[1 + i], (parity >> (5 - i)) & 1);
      symbol.modules.insert(symbol.modules.end(), {1, 1, 1, 1, 1, 1});  // the end guard 010101
      symbol.text = data + static_cast<char>('0' + check);
      return symbol;
    }
  }
}

// ------------------------------------------------------------ drawing

struct Box {
  // Starts inside out, so the first point added sets all four limits.
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  void Add(double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
};

void Grow(SheetRect& box, bool& any, uint32_t x, uint32_t y) {
  if (!any) {
    box = SheetRect{x, y, 1, 1};
    any = true;
    return;
  }
  // Right and bottom must be taken before x and y move, because they are worked out from the old
  // corner. The + 1 counts the pixel itself: adding (7, 5) to a single pixel at (4, 5) gives a
  // width of 4.
  const uint32_t right = std::max(box.x + box.width, x + 1), bottom = std::max(box.y + box.height, y + 1);
  box.x = std::min(box.x, x);
  box.y = std::min(box.y, y);
  box.width = right - box.x;
  box.height = bottom - box.y;
}

// Inks a turned rectangle pattern: `inside`(u, v) in the shape's own frame
// (u along `angle`, v across it, both from the shape's top left corner).
template <class Inside>
SheetRect DrawTurned(SheetImage& sheet, double centreX, double centreY, double length, double height, double angle,
                     Inside inside, Rgb ink) {
  const double a = angle * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  Box box;
  // The four turned corners bound the pixels to be tested. As y grows downwards, a positive angle
  // turns the shape clockwise on the sheet.
  for (double u : {-length / 2, length / 2}) {
    for (double v : {-height / 2, height / 2}) box.Add(centreX + u * c - v * s, centreY + u * s + v * c);
  }
  SheetRect drawn;
  bool any = false;
  // Clipping to the sheet here keeps SetRgb within the pixels, so a shape may hang over an edge or
  // lie wholly outside, in which case the returned rectangle stays as it was made.
  const auto x0 = static_cast<int64_t>(std::max(0.0, std::floor(box.minX)));
  const auto y0 = static_cast<int64_t>(std::max(0.0, std::floor(box.minY)));
  const auto x1 = static_cast<int64_t>(std::min<double>(sheet.width, std::ceil(box.maxX)));
  const auto y1 = static_cast<int64_t>(std::min<double>(sheet.height, std::ceil(box.maxY)));
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      const double dx = x + 0.5 - centreX, dy = y + 0.5 - centreY;
      // Turns the pixel's centre back into the shape's frame and moves the origin from the centre
      // to the corner. The test below includes the near edges and leaves out the far ones, so
      // shapes that touch do not share pixels.
      const double u = dx * c + dy * s + length / 2, v = -dx * s + dy * c + height / 2;
      if (u < 0 || u >= length || v < 0 || v >= height || !inside(u, v)) continue;
      SetRgb(sheet, static_cast<uint32_t>(x), static_cast<uint32_t>(y), ink);
      Grow(drawn, any, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    }
  }
  return drawn;
}

// DrawTextPage takes the size from the table, but AddClutter draws an index below 50, so the table
// must keep at least 50 entries. Each must begin with a small letter, as DrawTextPage makes a
// capital by arithmetic.
const char* const kWords[] = {
    "the",    "quick",   "brown",  "fox",    "jumps",   "over",    "lazy",     "dog",    "paper",  "scanner",
    "light",  "page",    "binds",  "hold",   "height",  "field",   "public",   "object", "tidy",   "glyph",
    "keeps",  "folder",  "quality", "daily", "jury",    "apply",   "trade",    "block",  "highly", "equal",
    "budget", "deliver", "spring", "kind",   "people",  "thought", "behind",   "family", "should", "by",
    "ledger", "archive", "patch",  "bright", "figure",  "copy",    "slightly", "and",    "of",     "to",
};

}  // namespace

BarSymbol EncodeBars(BarKind kind, const std::string& data, bool withCheck, double wide, bool corruptCheck) {
  switch (kind) {
    case BarKind::Code39:
      return Code39(data, withCheck, wide, corruptCheck, false);
    case BarKind::Code39FullAscii:
      return Code39(data, withCheck, wide, corruptCheck, true);
    case BarKind::Interleaved2of5:
      return Interleaved(data, withCheck, wide, corruptCheck);
    case BarKind::Code128:
      // The check symbol is part of every Code 128 and its widths are fixed, so `withCheck`,
      // `wide` and `corruptCheck` have no effect here.
      return Code128(data);
    default:
      // The EAN and UPC kinds append a check digit whatever `withCheck` says, so the data must
      // come without one.
      return Ean(kind, data, corruptCheck);
  }
}

double SymbolLength(const BarSymbol& symbol) {
  double length = 0;
  for (double m : symbol.modules) length += m;
  return length;
}

SheetRect DrawBars(SheetImage& sheet, const BarSymbol& symbol, const BarPlacement& placement, uint8_t ink) {
  std::vector<double> edges{0};  // module edges, in pixels along the code
  for (double m : symbol.modules) edges.push_back(edges.back() + m * placement.module);
  const auto inBar = [&](double u, double) {
    // Finds the element that holds u. Modules 1, 2, 1 at 3 pixels have edges 0, 3, 9, 12; u = 3
    // finds the edge at index 2 and so element 1, a space. DrawTurned passes u from 0 to below the
    // last edge, which keeps the index in range.
    const size_t element = static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), u) - edges.begin()) - 1;
    return element % 2 == 0;  // bars are the even elements
  };
  return DrawTurned(sheet, placement.centreX, placement.centreY, edges.back(), placement.barHeight, placement.angle,
                    inBar, Gray(ink));
}

// `left` and `top` are the corner of the code's box as it lies on the sheet, after turning. This
// holds for right angles; another angle is placed as if the code were upright.
BarPlacement PlaceBars(const BarSymbol& symbol, uint32_t left, uint32_t top, double module, double barHeight,
                       int angle) {
  const double length = SymbolLength(symbol) * module;
  const bool lying = angle == 90 || angle == 270;
  BarPlacement placement;
  placement.module = module;
  placement.barHeight = barHeight;
  placement.angle = angle;
  // A code 200 long and 50 high at 90 degrees, with its corner at (10, 20), has its centre at (35,
  // 120).
  placement.centreX = left + (lying ? barHeight : length) / 2;
  placement.centreY = top + (lying ? length : barHeight) / 2;
  return placement;
}

SheetRect DrawPatch(SheetImage& sheet, int patch, int orientation, double offsetInches) {
  // `patch` counts from 1 to 6 and indexes this table unchecked. W is a wide bar and N a narrow
  // one.
  static const char* const kPatches[6] = {"WWNN", "WNNW", "WNWN", "NWWN", "NWNW", "NNWW"};
  const double dpi = sheet.resolution;
  std::vector<double> modules;  // in inches, bar first
  for (const char* p = kPatches[patch - 1]; *p != '\0'; ++p) {
    // The gap goes in before every bar but the first, so bars stay at the even indexes that
    // DrawBars inks.
    if (!modules.empty()) modules.push_back(kPatchGapInches);
    modules.push_back(*p == 'W' ? 0.20 : 0.08);
  }
  BarSymbol symbol;
  symbol.modules = modules;
  const double across = SymbolLength(symbol) * dpi;  // pixels from the first bar to the last
  const double length = kPatchLengthInches * dpi;
  const double offset = offsetInches * dpi;
  BarPlacement placement;
  // The modules are widths in inches, so a module of one inch in pixels scales them in DrawBars.
  placement.module = dpi;
  placement.barHeight = length;
  // The code runs away from the edge it starts at: down, right, up, left.
  switch (orientation) {
    case 0:
      placement.angle = 90;
      placement.centreX = sheet.width / 2.0;
      placement.centreY = offset + across / 2;
      break;
    case 1:
      placement.angle = 0;
      placement.centreX = offset + across / 2;
      placement.centreY = sheet.height / 2.0;
      break;
    case 2:
      placement.angle = 270;
      placement.centreX = sheet.width / 2.0;
      // From the far edges the offset and half the code's extent are subtracted, so the first bar
      // begins at `offset` from its edge in each orientation.
      placement.centreY = sheet.height - offset - across / 2;
      break;
    default:
      placement.angle = 180;
      placement.centreX = sheet.width - offset - across / 2;
      placement.centreY = sheet.height / 2.0;
      break;
  }
  return DrawBars(sheet, symbol, placement);
}

SheetRect DrawText(SheetImage& sheet, vyrrt::FontFace face, const std::string& text, int32_t x, int32_t y,
                   uint32_t pixelHeight, Rgb ink) {
  SheetRect drawn;
  bool any = false;
  for (const vyrrt::InkSpan& span : vyrrt::LayOutText(face, text, pixelHeight)) {
    // 64-bit sums let x and y be negative or large without overflow. Text over an edge is clipped
    // pixel by pixel, and the returned rectangle covers just what was inked.
    const int64_t row = int64_t{y} + span.y;
    if (row < 0 || row >= sheet.height) continue;
    for (int64_t column = int64_t{x} + span.left; column < int64_t{x} + span.right; ++column) {
      if (column < 0 || column >= sheet.width) continue;
      SetRgb(sheet, static_cast<uint32_t>(column), static_cast<uint32_t>(row), ink);
      Grow(drawn, any, static_cast<uint32_t>(column), static_cast<uint32_t>(row));
    }
  }
  return drawn;
}

uint32_t DrawTextPage(SheetImage& sheet, uint32_t pixelHeight, uint32_t margin, uint32_t seed, Rgb ink) {
  Seeded random(seed);
  // Line pitch of 1.3 text heights in whole pixels: 20 gives 26.
  const uint32_t pitch = pixelHeight * 13 / 10;
  const uint32_t cell = vyrrt::CellWidth(pixelHeight);
  // Keeps the unsigned subtraction below from wrapping and the division from having a divisor of
  // 0.
  if (sheet.width <= 2 * margin || cell == 0) return 0;
  const uint32_t perLine = (sheet.width - 2 * margin) / cell;
  uint32_t lines = 0;
  bool sentenceStart = true;
  for (uint32_t top = margin; top + pixelHeight + margin <= sheet.height; top += pitch) {
    std::string line;
    while (true) {
      std::string word = kWords[random.Below(sizeof(kWords) / sizeof(kWords[0]))];
      if (sentenceStart) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      sentenceStart = random.Below(7) == 0;
      if (sentenceStart) word += '.';
      // The 1 stands for the space before the word and is counted for the first word too. A word
      // that does not fit is dropped, not carried to the next line, though its random numbers are
      // used up.
      if (line.size() + word.size() + 1 > perLine) break;
      if (!line.empty()) line += ' ';
      line += word;
    }
    DrawText(sheet, vyrrt::FontFace::Text, line, static_cast<int32_t>(margin), static_cast<int32_t>(top),
             pixelHeight, ink);
    ++lines;
  }
  return lines;
}

SheetImage TurnSheet(const SheetImage& sheet, int quarterTurns) {
  // Brings negative and large counts into 0 to 3: -1 becomes 3, a turn to the left.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  SheetImage out = sheet;
  if (turns % 2 == 1) std::swap(out.width, out.height);
  const uint32_t spp = sheet.samplesPerPixel;
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      // The source pixel that the clockwise turn brings to (x, y).
      uint32_t sx = x, sy = y;
      // On a sheet 4 wide and 3 high, one turn fills the new corner (0, 0) from (0, 2), the old
      // bottom left.
      if (turns == 1) sx = y, sy = sheet.height - 1 - x;
      if (turns == 2) sx = sheet.width - 1 - x, sy = sheet.height - 1 - y;
      if (turns == 3) sx = sheet.width - 1 - y, sy = x;
      const uint8_t* from = sheet.Line(sy) + uint64_t{sx} * spp;
      uint8_t* to = out.pixels.data() + uint64_t{y} * out.BytesPerLine() + uint64_t{x} * spp;
      std::copy(from, from + spp, to);
    }
  }
  return out;
}

// The sheet keeps its size, so turned corners are cut off and the places they leave get `fill`.
SheetImage SkewSheet(const SheetImage& sheet, double degrees, uint8_t fill) {
  SheetImage out = sheet;
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  const double cx = sheet.width / 2.0, cy = sheet.height / 2.0;
  const uint32_t spp = sheet.samplesPerPixel;
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      // Turned clockwise by `degrees`: the source is the point turned back.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double sx = dx * c + dy * s + cx, sy = -dx * s + dy * c + cy;
      uint8_t* to = out.pixels.data() + uint64_t{y} * out.BytesPerLine() + uint64_t{x} * spp;
      // This test must come before the casts below, since a negative value cannot be converted to
      // an unsigned type. The casts then cut the point down to the pixel that contains it, without
      // blending neighbours.
      if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) {
        std::fill(to, to + spp, fill);
        continue;
      }
      const uint8_t* from = sheet.Line(static_cast<uint32_t>(sy)) + uint64_t{static_cast<uint32_t>(sx)} * spp;
      std::copy(from, from + spp, to);
    }
  }
  return out;
}

void AddPepperNoise(SheetImage& sheet, double share, uint32_t seed) {
  Seeded random(seed);
  // Counts draws, not distinct pixels: a share of 0.01 on 1000 by 1000 pixels makes 10000 draws,
  // and a pixel hit twice counts twice.
  const uint64_t count = static_cast<uint64_t>(std::llround(share * sheet.width * static_cast<double>(sheet.height)));
  for (uint64_t i = 0; i < count; ++i) SetGray(sheet, random.Below(sheet.width), random.Below(sheet.height), 0);
}

void AddClutter(SheetImage& sheet, const std::vector<SheetRect>& keep, uint32_t keepClear, uint32_t seed) {
  Seeded random(seed);
  const uint32_t textHeight = std::max<uint32_t>(12, sheet.resolution / 8);
  const auto clear = [&](const SheetRect& r) {
    for (const SheetRect& k : keep) {
      // Signed 64-bit values let the margin reach past the left and top edges without wrapping.
      const int64_t kx0 = int64_t{k.x} - keepClear, ky0 = int64_t{k.y} - keepClear;
      const int64_t kx1 = int64_t{k.x} + k.width + keepClear, ky1 = int64_t{k.y} + k.height + keepClear;
      // Two boxes overlap when each begins before the other ends, in both directions. Touching the
      // margin is allowed.
      if (r.x < kx1 && kx0 < int64_t{r.x} + r.width && r.y < ky1 && ky0 < int64_t{r.y} + r.height) return false;
    }
    return r.x + r.width <= sheet.width && r.y + r.height <= sheet.height;
  };
  // A shape that does not fit is given up without another try at its place, so up to 60 are drawn,
  // perhaps none. They are tested against `keep` but not against each other, and may cross.
  for (int tries = 0; tries < 60; ++tries) {
    SheetRect r;
    const uint32_t kind = random.Below(3);
    if (kind == 0) {  // a line of text
      const std::string word = std::string(kWords[random.Below(50)]) + " " + kWords[random.Below(50)] + " 1024";
      r = SheetRect{random.Below(sheet.width), random.Below(sheet.height), vyrrt::TextWidth(word, textHeight),
                    textHeight};
      if (clear(r)) DrawText(sheet, vyrrt::FontFace::Text, word, r.x, r.y, textHeight);
      continue;
    }
    const uint32_t thick = 1 + random.Below(3);
    // Half an inch to just under one and a half: 150 to 449 pixels at 300 dpi. A box below takes
    // half of this as its width and a third as its height.
    const uint32_t length = sheet.resolution / 2 + random.Below(sheet.resolution);
    r = kind == 1 ? SheetRect{random.Below(sheet.width), random.Below(sheet.height), length, thick}
                  : SheetRect{random.Below(sheet.width), random.Below(sheet.height), length / 2, length / 3};
    if (!clear(r)) continue;
    if (kind == 1) {
      FillRect(sheet, r, Gray(0));
    } else {  // a box outline
      // The four sides are laid inside the rectangle, so the outline stays within what `clear` has
      // tested.
      FillRect(sheet, SheetRect{r.x, r.y, r.width, thick}, Gray(0));
      FillRect(sheet, SheetRect{r.x, r.y + r.height - thick, r.width, thick}, Gray(0));
      FillRect(sheet, SheetRect{r.x, r.y, thick, r.height}, Gray(0));
      FillRect(sheet, SheetRect{r.x + r.width - thick, r.y, thick, r.height}, Gray(0));
    }
  }
}

SheetImage CropSheet(const SheetImage& sheet, const SheetRect& rect) {
  SheetImage out;
  // The inner minimum keeps the subtraction from wrapping when the rectangle begins past the edge,
  // which gives a width of 0. A rectangle 20 wide at x = 90 on a sheet of 100 is cut to 10.
  out.width = std::min(rect.width, sheet.width - std::min(rect.x, sheet.width));
  out.height = std::min(rect.height, sheet.height - std::min(rect.y, sheet.height));
  out.samplesPerPixel = sheet.samplesPerPixel;
  out.resolution = sheet.resolution;
  out.pixels.resize(uint64_t{out.width} * out.height * out.samplesPerPixel);
  for (uint32_t y = 0; y < out.height; ++y) {
    const uint8_t* from = sheet.Line(rect.y + y) + uint64_t{rect.x} * sheet.samplesPerPixel;
    std::copy(from, from + out.BytesPerLine(), out.pixels.data() + uint64_t{y} * out.BytesPerLine());
  }
  return out;
}

}  // namespace scansim
