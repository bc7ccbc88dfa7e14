// Sample sheets. Text: lines of text height 1/6 inch, each a run of
// "words" of dark vertical strokes of random width on a white ground;
// margins of 20 mm. Photo: a smooth two-dimensional colour gradient with a
// soft disc, the kind of content JPEG codes well. Blank: white with a
// grain of +-2 levels. A small linear congruential generator keeps every
// sheet the same on every platform.
#include "tools/scansim/SampleSheets.h"

#include "tools/scansim/DetectionSheets.h"

#include <algorithm>
#include <cmath>

namespace scansim {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr uint8_t kPaper = 240;
constexpr uint8_t kInk = 30;

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
  uint32_t Next() {
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }

 private:
  uint32_t m_state;
};

uint32_t Pixels(double mm, uint32_t resolution) {
  return mm <= 0 ? 0 : static_cast<uint32_t>(std::lround(mm * resolution / kMmPerInch));
}

// Callers keep inside the sheet; a pixel outside it is a fault of theirs,
// and is dropped rather than written past the image.
void SetPixel(SheetImage& sheet, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
  if (x >= sheet.width || y >= sheet.height) return;
  uint8_t* p = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine() + uint64_t{x} * sheet.samplesPerPixel;
  if (sheet.samplesPerPixel == 3) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
  } else {
    p[0] = static_cast<uint8_t>((r * 30 + g * 59 + b * 11) / 100);
  }
}

void DrawText(SheetImage& sheet, Lcg& random) {
  const uint32_t margin = Pixels(20, sheet.resolution);
  const uint32_t lineHeight = std::max(6u, sheet.resolution / 6);
  const uint32_t glyphHeight = lineHeight * 3 / 5;
  const uint32_t unit = std::max(1u, sheet.resolution / 100);
  // A sheet narrower than its two margins has no room for text.
  if (sheet.width <= 2 * margin) return;
  const uint32_t writable = sheet.width - 2 * margin;
  for (uint32_t top = margin; top + lineHeight + margin <= sheet.height; top += lineHeight) {
    uint32_t x = margin;
    // Paragraphs: some lines end early.
    const uint32_t end = sheet.width - margin - random.Below(writable / 3 + 1);
    while (x < end) {
      const uint32_t word = 3 + random.Below(8);
      for (uint32_t glyph = 0; glyph < word && x < end; ++glyph) {
        const uint32_t stroke = unit * (1 + random.Below(2));
        const uint32_t rise = random.Below(3) == 0 ? glyphHeight / 3 : 0;  // ascenders
        for (uint32_t dx = 0; dx < stroke && x + dx < end; ++dx) {
          for (uint32_t y = top + glyphHeight / 3 - rise; y < top + glyphHeight; ++y) {
            SetPixel(sheet, x + dx, y, kInk, kInk, kInk);
          }
        }
        x += stroke + unit * (2 + random.Below(3));
      }
      x += unit * 6;  // the space between words
    }
  }
}

void DrawPhoto(SheetImage& sheet) {
  const double cx = sheet.width * 0.6;
  const double cy = sheet.height * 0.4;
  const double radius = std::max(0.5, std::min(sheet.width, sheet.height) * 0.25);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      const double u = static_cast<double>(x) / std::max(1u, sheet.width - 1);
      const double v = static_cast<double>(y) / std::max(1u, sheet.height - 1);
      const double d = std::hypot(x - cx, y - cy) / radius;
      const double disc = d < 1.0 ? 0.5 * (1.0 + std::cos(d * 3.14159265358979)) : 0.0;
      const auto level = [](double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5); };
      SetPixel(sheet, x, y, level(0.15 + 0.7 * u + 0.15 * disc), level(0.2 + 0.6 * v + 0.2 * disc),
               level(0.85 - 0.6 * u * v - 0.3 * disc));
    }
  }
}

void AddGrain(SheetImage& sheet, Lcg& random) {
  for (uint8_t& sample : sheet.pixels) {
    const int value = sample + static_cast<int>(random.Below(5)) - 2;
    sample = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
}

}  // namespace

SheetImage MakeSheet(SheetKind kind, double widthMm, double heightMm, uint32_t resolution, bool colour, uint32_t seed) {
  SheetImage sheet;
  sheet.width = Pixels(widthMm, resolution);
  sheet.height = Pixels(heightMm, resolution);
  sheet.samplesPerPixel = colour ? 3 : 1;
  sheet.resolution = resolution;
  sheet.pixels.assign(uint64_t{sheet.BytesPerLine()} * sheet.height, kPaper);
  Lcg random(seed);
  switch (kind) {
    case SheetKind::Text:
      DrawText(sheet, random);
      break;
    case SheetKind::Photo:
      DrawPhoto(sheet);
      break;
    case SheetKind::Blank:
      AddGrain(sheet, random);
      break;
    default:  // the detection sheets draw their own ground
      sheet = MakeDetectionSheet(kind, sheet.width, sheet.height, resolution, colour, seed);
      break;
  }
  return sheet;
}

SheetImage MakeA4Sheet(SheetKind kind, uint32_t resolution, bool colour, uint32_t seed) {
  return MakeSheet(kind, 210, 297, resolution, colour, seed);
}

SheetImage MakeHalftoneSheet(uint32_t width, uint32_t height, uint32_t resolution, double linesPerInch,
                             double angleDegrees, uint8_t level, bool colour) {
  SheetImage sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.samplesPerPixel = colour ? 3 : 1;
  sheet.resolution = resolution;
  sheet.pixels.assign(uint64_t{sheet.BytesPerLine()} * height, 255);
  const double pi = 3.14159265358979323846;
  const double period = resolution / linesPerInch;  // pixels from dot to dot
  const double c = std::cos(angleDegrees * pi / 180) / period;
  const double s = std::sin(angleDegrees * pi / 180) / period;
  // The spot function (cos u + cos v) / 2 runs from -1 (between dots) to
  // 1 (dot centres); the threshold grows the dot with the ink coverage.
  const double coverage = 1.0 - level / 255.0;
  const double threshold = 1.0 - 2.0 * coverage;
  // A sensor pixel sees the ink over its whole area: 4 x 4 points of it.
  constexpr uint32_t kPoints = 4;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* line = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine();
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t paper = 0;
      for (uint32_t i = 0; i < kPoints * kPoints; ++i) {
        const double px = x + (i % kPoints + 0.5) / kPoints;
        const double py = y + (i / kPoints + 0.5) / kPoints;
        const double u = 2 * pi * (px * c + py * s);
        const double v = 2 * pi * (py * c - px * s);
        if ((std::cos(u) + std::cos(v)) / 2 <= threshold) ++paper;
      }
      const auto level = static_cast<uint8_t>((paper * 255 + kPoints * kPoints / 2) / (kPoints * kPoints));
      for (uint32_t k = 0; k < sheet.samplesPerPixel; ++k) line[uint64_t{x} * sheet.samplesPerPixel + k] = level;
    }
  }
  return sheet;
}

std::vector<uint8_t> BinarizeSheet(const SheetImage& sheet, uint8_t threshold) {
  const uint32_t bytesPerLine = (sheet.width + 7) / 8;
  std::vector<uint8_t> bits(uint64_t{bytesPerLine} * sheet.height, 0);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    const uint8_t* line = sheet.Line(y);
    for (uint32_t x = 0; x < sheet.width; ++x) {
      uint32_t level = line[uint64_t{x} * sheet.samplesPerPixel];
      if (sheet.samplesPerPixel == 3) level = (level + line[3 * x + 1] + line[3 * x + 2]) / 3;
      if (level < threshold) bits[uint64_t{y} * bytesPerLine + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return bits;
}

std::vector<SheetKind> BatchOfSheets(uint32_t count) {
  static constexpr SheetKind kOrder[] = {SheetKind::Text, SheetKind::Photo, SheetKind::Blank};
  std::vector<SheetKind> kinds;
  for (uint32_t i = 0; i < count; ++i) kinds.push_back(kOrder[i % 3]);
  return kinds;
}

std::string SheetName(SheetKind kind) {
  switch (kind) {
    case SheetKind::Text:
      return "text";
    case SheetKind::Photo:
      return "photo";
    case SheetKind::Blank:
      return "blank";
    default:
      return DetectionSheetName(kind);
  }
  return "sheet";
}

}  // namespace scansim
