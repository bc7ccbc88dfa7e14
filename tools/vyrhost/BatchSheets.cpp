#include "tools/vyrhost/BatchSheets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "tools/scansim/CodeSheets.h"
#include "tools/scansim/DotSheets.h"
#include "tools/scansim/PageStepSheets.h"
#include "tools/scansim/EdgeShadow.h"
#include "tools/scansim/OffsetColourSensor.h"
#include "tools/scansim/ScannerSimulator.h"
#include "tools/scansim/SheetEncoder.h"
#include "tools/vyrhost/ScannerToneCurve.h"
#include "tools/vyrhost/SensorColours.h"
#include "tools/vyrhost/SheetFiles.h"

namespace vyrhost {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kUnitsPerInch = kHostUnitsPerInch;
constexpr double kMmPerInch = 25.4;
// Byte 6 of the read-control page: the sides the scanner reads.
constexpr uint8_t kScanSideFront = 0;
constexpr uint8_t kScanSideBoth = 2;
// Byte 10 of the read-control page: scan every sheet of the feeder.
constexpr uint8_t kBatch = 0x40;
// Compositions of a window descriptor.
constexpr uint8_t kLineArt = 0;
constexpr uint8_t kGray = 2;
constexpr uint8_t kColour = 5;
// Bytes 11 and 12 of the filter control page: the drop-out colour of the
// front and the back (1 red, 2 green, 3 blue).
constexpr size_t kDropOutFront = 11;
constexpr size_t kDropOutBack = 12;
// Bytes 15 and 16 of the filter control page: the filter mode of the
// front and the back.
constexpr size_t kFilterModeFront = 15;
constexpr size_t kFilterModeBack = 16;
constexpr uint8_t kErrorDiffusionMode = 2;
constexpr uint8_t kLastDropOut = 3;

void PutBE(Bytes& bytes, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

uint32_t Units(double mm) { return static_cast<uint32_t>(std::lround(mm * kUnitsPerInch / kMmPerInch)); }
// The widest and longest sheet the scanner takes (extended INQUIRY, 600 dpi).
constexpr double kMaxWidthMm = scansim::ScannerSimulator::kMaxWidth * kMmPerInch / 600;
constexpr double kMaxLengthMm = scansim::ScannerSimulator::kMaxLength * kMmPerInch / 600;
bool ParseNumber(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

// Numbers separated by commas, at least one.
bool ParseNumberList(const std::string& text, std::vector<uint32_t>& values) {
  values.clear();
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    uint32_t value = 0;
    if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), value))
      return false;
    values.push_back(value);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// ---- the sheets as the scanner sends them

// What the scanner was told for the front window: the line it sends.
struct ScannerLine {
  uint32_t bits = 0;    // per sample: 1 or 8 (12 through the sensor model)
  uint32_t planes = 1;  // 3 for colour, sent plane line by plane line
  uint32_t sync = 0;    // bytes of a raw line (both sides of a combined line)
  uint32_t compression = 0;
  uint32_t resolution = 0;
};

uint32_t BE(const Bytes& bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = value << 8 | bytes[offset + i];
  return value;
}

bool ReadScannerLine(const std::vector<Bytes>& windows, bool duplex, ScannerLine& line) {
  if (windows.empty() || windows[0].size() < 52) return false;
  const Bytes& window = windows[0];
  line.resolution = BE(window, 10, 2);
  const uint32_t pixels = static_cast<uint32_t>(uint64_t{BE(window, 22, 4)} * line.resolution / kUnitsPerInch);
  line.planes = window[33] == kColour ? 3 : 1;
  line.bits = window[34];
  line.compression = window[40];
  line.sync = static_cast<uint32_t>((uint64_t{pixels} * (duplex ? 2 : 1) * line.bits + 7) / 8);
  return line.sync != 0;
}

// One side's lines at the sensor's width, in the form of the window: the
// sheet, the scanner's backing beyond it.
struct SideSource {
  scansim::SheetImage sheet;
  std::vector<uint8_t> bits;  // binarised, one byte per pixel (0 white, 1 black), for 1-bit lines
  uint32_t pixels = 0;        // the sensor's side width
  uint32_t planes = 1;        // of the window: 3 for colour
  uint8_t backing = kBackingLevel;

  // Line y of plane `plane`; lines past the sheet are the backing.
  Bytes Line(uint32_t y, uint32_t plane) const {
    const bool binary = planes == 1 && !bits.empty();
    Bytes line(pixels, binary ? 0 : backing);
    if (y >= sheet.height || plane >= sheet.samplesPerPixel) return line;
    const uint32_t width = std::min(pixels, sheet.width);
    if (binary) {
      std::copy_n(bits.begin() + uint64_t{y} * sheet.width, width, line.begin());
    } else {
      const uint8_t* row = sheet.Line(y);
      const uint32_t step = sheet.samplesPerPixel;
      for (uint32_t x = 0; x < width; ++x) line[x] = row[uint64_t{x} * step + plane];
    }
    return line;
  }
};

SideSource SourceOfSide(const BatchSpec& spec, uint32_t sheet, uint32_t side, uint32_t pixels,
                        const ScannerLine& window) {
  SideSource source;
  source.planes = window.planes;
  // A slanted sheet lies on the dark backing its own image shows around
  // the paper, as far as the sensor reaches.
  if (spec.slanted) source.backing = scansim::SlantedSheetSpec{}.backing;
  source.sheet = scansim::AsFed(SourceSheet(spec, sheet, side, window.planes == 3), spec.feed);
  if (spec.edgeShadow) source.sheet = SheetOnShadowedBacking(spec, source.sheet, side, true);
  if (spec.colourLinesApart && window.planes == 3)
    source.sheet = scansim::ReadThroughOffsetLines(source.sheet, window.resolution, source.backing);
  source.pixels = pixels;
  if (window.bits == 1) {
    const Bytes packed = scansim::BinarizeSheet(source.sheet);
    const uint32_t lineBytes = (source.sheet.width + 7) / 8;
    source.bits.resize(uint64_t{source.sheet.width} * source.sheet.height);
    for (uint32_t y = 0; y < source.sheet.height; ++y) {
      for (uint32_t x = 0; x < source.sheet.width; ++x)
        source.bits[uint64_t{y} * source.sheet.width + x] =
            (packed[uint64_t{y} * lineBytes + x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return source;
}

Bytes PackBits(const Bytes& samples) {
  Bytes packed((samples.size() + 7) / 8, 0);
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) packed[i / 8] = static_cast<uint8_t>(packed[i / 8] | (0x80 >> (i % 8)));
  return packed;
}

// The raw line as the scanner sends it for the window: the sensor's
// arrangement (a combined line of both sides, or one side's), the bits of a
// binary read packed most significant first, then cut or filled with
// white to the window's line.
Bytes RawLine(const scansim::SheetSensor& sensor, const ScannerLine& window, const Bytes* front, const Bytes& first) {
  Bytes raw;
  if (window.bits == 1) {
    // A binary duplex line keeps the 8-bit arrangement bit for bit; a
    // binary simplex line comes in image order.
    raw = front != nullptr ? PackBits(scansim::EncodeDuplexLine8(sensor, *front, first, 0)) : PackBits(first);
  } else {
    raw = front != nullptr ? scansim::EncodeDuplexLine8(sensor, *front, first, 0xFF)
                           : scansim::EncodeSimplexLine8(sensor, first, 0xFF);
  }
  raw.resize(window.sync, window.bits == 1 ? 0x00 : 0xFF);
  return raw;
}

// The window the scanner reads the back with. The product gives the
// scanner one (a copy of the front's) when it must see both sides of a
// sheet the host scans on one side only: to measure the sheet, or to
// find holes, or with the back read first.
constexpr uint8_t kBackWindow = 1;
// The lines the sensor reads before the sheet's leading edge: a window
// whose (signed) upper-left Y lies above the paper, as the product asks
// when it wants the backing around the sheet, starts that far ahead of it.
uint32_t LinesBeforeTheSheet(const Bytes& window, uint32_t resolution) {
  const int32_t upperLeftY = static_cast<int32_t>(BE(window, 18, 4));
  if (upperLeftY >= 0) return 0;
  return static_cast<uint32_t>(uint64_t{0u - static_cast<uint32_t>(upperLeftY)} * resolution / kUnitsPerInch);
}

bool HasBackWindow(const std::vector<Bytes>& windows) {
  return windows.size() > kBackWindow && windows[kBackWindow].size() >= 52;
}

// The back of a sheet the host scans on one side: what lies in the feeder
// for it where the batch makes one; an own image has no back, and the
// sensor sees as much as the backing there.
SideSource UnseenBack(const BatchSpec& spec, uint32_t sheet, uint32_t pixels, const ScannerLine& window,
                      const SideSource& front) {
  if (spec.sheetFiles.empty()) return SourceOfSide(spec, sheet, 1, pixels, window);
  SideSource back = front;
  std::fill(back.sheet.pixels.begin(), back.sheet.pixels.end(), back.backing);
  std::fill(back.bits.begin(), back.bits.end(), 0);
  return back;
}

// The drop-out colour the scanner was told for a side, 0 where none.
uint8_t ToldDropOut(const Bytes& filterControl, uint32_t side) {
  const size_t at = side == 0 ? kDropOutFront : kDropOutBack;
  return filterControl.size() > at && filterControl[at] <= kLastDropOut ? filterControl[at] : 0;
}

// How the sensor reads a side of a window: colour planes or one gray, the
// drop-out and emphasis colours the filter control page tells.
scansim::SensorReading ReadingOfSide(const ScannerLine& window, const Bytes& filterControl, uint32_t side) {
  constexpr size_t kEmphasisFront = 13;
  scansim::SensorReading reading;
  reading.colour = window.planes == 3;
  reading.xResolution = window.resolution;
  reading.dropOut = ToldDropOut(filterControl, side);
  const size_t emphasis = kEmphasisFront + (side == 0 ? 0 : 1);
  reading.emphasis = filterControl.size() > emphasis ? filterControl[emphasis] : 0;
  return reading;
}

// A side's line as the sensor reads it, when the sheet goes through one
// (8-bit lines only: a binary line is the scanner's own threshold).
Bytes SensorLine(const scansim::PageSensor* sensor, const ScannerLine& window, const Bytes& filterControl,
                 uint32_t side, uint32_t plane, Bytes line) {
  if (sensor == nullptr || window.bits != 8) return line;
  const scansim::SensorReading reading = ReadingOfSide(window, filterControl, side);
  return scansim::ReadLineThroughSensor(*sensor, side, reading.colour ? plane : 0, reading, line);
}

// A front line of a 12-bit simplex transfer as the sensor reads it: the
// window's samples packed in the sensor's arrangement, the positions past
// the sheet white.
Bytes SensorLine12(const scansim::PageSensor& pageSensor, const scansim::SheetSensor& sensor,
                   const ScannerLine& window, const Bytes& filterControl, uint32_t plane, Bytes line) {
  constexpr uint16_t kWhite12 = 0x0FFF;
  const uint32_t rawSamples = static_cast<uint32_t>(uint64_t{window.sync} * 8 / 12);
  line.resize(scansim::CountedSimplexPixels(sensor, rawSamples), 0xFF);
  const scansim::SensorReading reading = ReadingOfSide(window, filterControl, 0);
  Bytes raw = scansim::EncodeWideSimplexLine12(
      sensor, scansim::ReadLineThroughSensor12(pageSensor, 0, reading.colour ? plane : 0, reading, line), rawSamples,
      kWhite12);
  raw.resize(window.sync, 0xFF);
  return raw;
}

Bytes MakeScannerSheet(const BatchSpec& spec, uint32_t sheet, const std::vector<Bytes>& windows,
                       const Bytes& filterControl, const scansim::PageSensor* pageSensor) {
  // A folio sheet is read on both sides, whatever the host's windows; a
  // sheet the host scans on one side is read on both when the product
  // gave the scanner a back window.
  const bool bothSides = spec.duplex || spec.folio || HasBackWindow(windows);
  ScannerLine window;
  // A 12-bit transfer is served on one side through the sensor model,
  // whose levels it carries as they are.
  const bool twelveBits = pageSensor != nullptr && !bothSides && windows.size() > 0 && windows[0].size() >= 52 &&
                          windows[0][34] == 12;
  if (!ReadScannerLine(windows, bothSides, window) || window.compression != kCompressionNone ||
      (window.bits != 1 && window.bits != 8 && !twelveBits) || (window.resolution != 300 && window.resolution != 600))
    return {};
  // The sheet at the resolution the scanner was told to read: the host's
  // own, or, for a window above what the sensor reads, the sensor's (the
  // product then enlarges the page to the window).
  BatchSpec read = spec;
  read.resolution = window.resolution;
  const scansim::SheetSensor sensor{0, read.resolution};
  const uint32_t pixels = scansim::SidePixels(sensor);
  read.dropOut = ToldDropOut(filterControl, 0);
  const SideSource front = SourceOfSide(read, sheet, 0, pixels, window);
  SideSource back;
  read.dropOut = ToldDropOut(filterControl, 1);
  if (bothSides) {
    back = spec.duplex || spec.folio ? SourceOfSide(read, sheet, 1, pixels, window)
                                     : UnseenBack(read, sheet, pixels, window, front);
  }
  if (front.sheet.pixels.empty() || (bothSides && back.sheet.pixels.empty())) return {};
  // Lines ahead of the sheet read the backing (a line past the sheet).
  const uint32_t ahead = LinesBeforeTheSheet(windows[0], window.resolution);
  constexpr uint32_t kPastTheSheet = std::numeric_limits<uint32_t>::max();
  Bytes data;
  data.reserve(uint64_t{window.sync} * window.planes * (uint64_t{ahead} + front.sheet.height));
  for (uint64_t line = 0; line < uint64_t{ahead} + front.sheet.height; ++line) {
    const uint32_t y = line < ahead ? kPastTheSheet : static_cast<uint32_t>(line - ahead);
    for (uint32_t plane = 0; plane < window.planes; ++plane) {
      if (twelveBits) {
        Bytes raw = SensorLine12(*pageSensor, sensor, window, filterControl, plane, front.Line(y, plane));
        data.insert(data.end(), raw.begin(), raw.end());
        continue;
      }
      const Bytes frontLine = SensorLine(pageSensor, window, filterControl, 0, plane, front.Line(y, plane));
      const Bytes raw =
          bothSides ? RawLine(sensor, window, &frontLine,
                              SensorLine(pageSensor, window, filterControl, 1, plane, back.Line(y, plane)))
                    : RawLine(sensor, window, nullptr, frontLine);
      data.insert(data.end(), raw.begin(), raw.end());
    }
  }
  return data;
}

}  // namespace

Bytes ScannerSheet(const BatchSpec& spec, uint32_t sheet, const std::vector<Bytes>& windows,
                   const Bytes& filterControl) {
  return MakeScannerSheet(spec, sheet, windows, filterControl, nullptr);
}

Bytes ScannerSheetThroughSensor(const BatchSpec& spec, uint32_t sheet, const std::vector<Bytes>& windows,
                                const Bytes& filterControl, const scansim::PageSensor& sensor) {
  return MakeScannerSheet(spec, sheet, windows, filterControl, &sensor);
}

std::string CheckBatchSpec(const BatchSpec& spec) {
  if (spec.sheets == 0) return "a batch needs at least one sheet";
  if (spec.bitsPerPixel != 1 && spec.bitsPerPixel != 8 && spec.bitsPerPixel != 24)
    return "the depth is 1, 8 or 24 bits";
  if (spec.compression != kCompressionNone && spec.compression != kCompressionG4 &&
      spec.compression != kCompressionJpeg)
    return "the compression is none, G4 or JPEG";
  if (spec.compression == kCompressionG4 && spec.bitsPerPixel != 1) return "G4 codes 1-bit pages only";
  if (spec.compression == kCompressionJpeg && spec.bitsPerPixel == 1) return "JPEG codes gray and colour pages only";
  if (spec.quality > 100) return "the JPEG quality is 0 to 100";
  if (spec.resolution == 0 || spec.resolution > 1200) return "the resolution is 1 to 1200 dpi";
  if (spec.secondWindowResolution > 1200) return "the second window's resolution is 1 to 1200 dpi";
  if (spec.secondWindowWidthMm > 0 &&
      (spec.secondWindowLeftMm < 0 || spec.secondWindowTopMm < 0 || spec.secondWindowHeightMm <= 0 ||
       spec.secondWindowLeftMm + spec.secondWindowWidthMm > spec.widthMm ||
       spec.secondWindowTopMm + spec.secondWindowHeightMm > spec.heightMm))
    return "the second window lies on the sheet";
  // A window of no whole pixel, or larger than the scanner takes.
  if (WindowPixels(spec.widthMm, spec.resolution) == 0 || WindowPixels(spec.heightMm, spec.resolution) == 0 ||
      spec.widthMm > kMaxWidthMm || spec.heightMm > kMaxLengthMm) {
    char text[128];
    std::snprintf(text, sizeof(text), "the sheet is at most %.0f x %.0f mm and at least a pixel",
                  std::floor(kMaxWidthMm), std::floor(kMaxLengthMm));
    return text;
  }
  if (spec.folio && (spec.duplex || !spec.sheetFiles.empty()))
    return "a folio batch reads both sides of the sample sheets itself: not with duplex or own sheets";
  if (spec.dropOut > kLastDropOut) return "the drop-out colour is red, green or blue";
  if (spec.dropOut != 0 && spec.bitsPerPixel == 24) return "a colour is dropped from gray or black-and-white pages";
  if (spec.forms && !spec.sheetFiles.empty()) return "forms or own sheets, not both";
  if (spec.patchCode > 6) return "the patch codes are 1 to 6";
  if (spec.colourSaturationMode > 3) return "the saturation modes are 1 to 3";
  if (spec.quarterTurns % 2 != 0 &&
      WindowPixels(spec.widthMm, spec.resolution) != WindowPixels(spec.heightMm, spec.resolution))
    return "a sheet turned by a quarter fits only a square window";
  if (spec.quarterTurns != 0 && (spec.forms || spec.slanted || !spec.sheetFiles.empty()))
    return "only the sample sheets lie turned";
  if (!spec.sheetFiles.empty() && spec.duplex && spec.sheetFiles.size() % 2 != 0)
    return "a duplex batch takes two files a sheet (front, back): " + std::to_string(spec.sheetFiles.size()) +
           " files were given";
  if (spec.filterMode == kErrorDiffusionMode) return "filter mode 2 (error diffusion's curve) is not modelled";
  return "";
}

namespace {

// "A4", "letter", "WxH" or "WxHmm" (whole millimetres).
bool SetSize(const std::string& value, BatchSpec& spec) {
  std::string lower;
  for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  double width = 0, height = 0;
  if (lower == "a4") {
    width = 210, height = 297;
  } else if (lower == "letter") {
    width = 215.9, height = 279.4;
  } else {
    std::string size = lower;
    if (size.size() > 2 && size.compare(size.size() - 2, 2, "mm") == 0) size.resize(size.size() - 2);
    const size_t x = size.find('x');
    uint32_t w = 0, h = 0;
    if (x == std::string::npos || !ParseNumber(size.substr(0, x), w) || !ParseNumber(size.substr(x + 1), h))
      return false;
    width = w, height = h;
  }
  spec.widthMm = width;
  spec.heightMm = height;
  spec.sizeNamed = true;
  return true;
}

bool SetDropOut(const std::string& value, BatchSpec& spec) {
  static const char* const kNames[] = {"red", "green", "blue"};
  for (uint8_t code = 1; code <= kLastDropOut; ++code) {
    if (value == kNames[code - 1]) return spec.dropOut = code, true;
  }
  return false;
}

}  // namespace

const std::vector<BatchWord>& BatchWords() {
  using S = BatchSpec;
  using V = const std::string&;
  static const std::vector<BatchWord> words = {
      {"simplex", "", "scan the front of each sheet (the default)", [](V, S& s) { return s.duplex = false, true; }},
      {"duplex", "", "scan both sides of each sheet", [](V, S& s) { return s.duplex = true, true; }},
      {"color", "", "24-bit colour pages (the default)", [](V, S& s) { return s.bitsPerPixel = 24, true; }},
      {"colour", "", "as color", [](V, S& s) { return s.bitsPerPixel = 24, true; }},
      {"gray", "", "8-bit gray pages", [](V, S& s) { return s.bitsPerPixel = 8, true; }},
      {"grey", "", "as gray", [](V, S& s) { return s.bitsPerPixel = 8, true; }},
      {"bw", "", "1-bit pages binarised by the product from the gray the scanner reads",
       [](V, S& s) { return s.bitsPerPixel = 1, s.binarisedInScanner = false, true; }},
      {"scanner-bw", "", "1-bit pages binarised by the scanner (its text enhancement)",
       [](V, S& s) { return s.bitsPerPixel = 1, s.binarisedInScanner = true, true; }},
      {"none", "", "pages uncompressed (the default), written as BMP",
       [](V, S& s) { return s.compression = kCompressionNone, true; }},
      {"jpeg", "", "gray and colour pages coded as JPEG, written as JPG",
       [](V, S& s) { return s.compression = kCompressionJpeg, true; }},
      {"g4", "", "1-bit pages coded as G4, written as TIFF",
       [](V, S& s) { return s.compression = kCompressionG4, true; }},
      {"folio", "", "both sides of each sheet read and delivered as one page, the front on the left",
       [](V, S& s) { return s.folio = true, true; }},
      {"auto-dpi", "", "the product finds the resolution the text needs and delivers the page at it",
       [](V, S& s) { return s.autoResolution = true, true; }},
      {"auto-colour", "", "the product delivers colour pages in colour, neutral ones gray and text-only ones 1-bit",
       [](V, S& s) { return s.autoColor = true, true; }},
      {"form", "", "the sheets are forms: black text, a red and a blue rule on paper 240",
       [](V, S& s) { return s.forms = true, true; }},
      {"dropout=", "red|green|blue", "the colour the scanner drops from a gray or black-and-white window",
       [](V v, S& s) { return SetDropOut(v, s); }},
      {"text-orientation", "", "the product finds which way each page's text runs and turns it upright",
       [](V, S& s) { return s.textOrientation = true, true; }},
      {"font-text", "",
       "the text sheets are sentences in the system's bitmap font (their letters tell which way they run)",
       [](V, S& s) { return s.fontText = true, true; }},
      {"fibres", "", "the blank sheets show paper fibres", [](V, S& s) { return s.fibres = true, true; }},
      {"patch=", "1..6", "the blank sheets carry that patch code; the product tells it",
       [](V v, S& s) { return ParseNumber(v, s.patchCode) && s.patchCode >= 1 && s.patchCode <= 6; }},
      {"barcode", "", "the blank sheets carry a Code 39 label; the product reads it",
       [](V, S& s) { return s.barcode = true, true; }},
      {"any-angle-codes", "",
       "the blank sheets carry codes read at any angle (Code 128, Code 39, EAN-13); the product reads them",
       [](V, S& s) { return s.barcode = s.anyAngleCodes = true, true; }},
      {"speckled-codes", "", "as any-angle-codes, the codes carrying fine specks (read at 600 dpi by the retry)",
       [](V, S& s) { return s.barcode = s.anyAngleCodes = s.speckledCodes = true, true; }},
      {"barcode-types=", "31,38,40", "the bar types the host's barcode request names (default 1,5)",
       [](V v, S& s) { return s.barcode = true, ParseNumberList(v, s.barcodeTypes); }},
      {"barcode-library=", "PATH", "the barcode library the host's request names (default the product's own)",
       [](V v, S& s) { return s.barcode = true, s.barcodeLibrary = v, !v.empty(); }},
      {"dots", "", "every sheet is a dot sheet: black blocks, lone dots on the paper and in the blocks",
       [](V, S& s) { return s.dotSheets = DotSheets::Dotted, true; }},
      {"embery=", "1..3", "the product's noise filter of 1-bit pages at this level (lone dots go)",
       [](V v, S& s) { return ParseNumber(v, s.emberyLevel) && s.emberyLevel >= 1 && s.emberyLevel <= 3; }},
      {"turned=", "0..3", "the sample sheets lie in the feeder turned clockwise by that many quarter turns",
       [](V v, S& s) { return ParseNumber(v, s.quarterTurns) && s.quarterTurns < 4; }},
      {"blank=", "1..N", "the product tells blank pages, at that intensity of its blank-page detection",
       [](V v, S& s) { return ParseNumber(v, s.blankPageIntensity); }},
      {"saturation=", "1..3",
       "the product tells the colour of each page's saturated pixels (1 all colours, 2 the fullest hue, 3 red's)",
       [](V v, S& s) {
         s.saturationColour = 0x0000FF;
         return ParseNumber(v, s.colourSaturationMode) && s.colourSaturationMode >= 1 && s.colourSaturationMode <= 3;
       }},
      {"blank-separation", "", "the product marks the front of each blank sheet as the start of a new batch",
       [](V, S& s) { return s.blankPageSeparation = true, true; }},
      {"log", "", "the product logs every level into the temporary folder (else errors only, privately)",
       [](V, S& s) { return s.log = true, true; }},
      {"sheets=", "N", "that many sample sheets (text, photo, blank in turn; default 1); not with --sheet",
       [](V v, S& s) { return ParseNumber(v, s.sheets); }},
      {"dpi=", "300|600|1200",
       "the scan's resolution (default 300; 1200 for sample sheets, read at 600 and enlarged by the product), and an "
       "own image's where its file states none",
       [](V v, S& s) { return ParseNumber(v, s.resolution); }},
      {"quality=", "0..100", "of a JPEG page (default 75)", [](V v, S& s) { return ParseNumber(v, s.quality); }},
      {"size=", "A4|letter|WxHmm",
       "the sheet and window (default A4, or for own sheets the size of their largest image)",
       [](V v, S& s) { return SetSize(v, s); }},
      {"sensor-adjust", "", "the product adjusts the scanner's sensor before the batch, as with a real scanner",
       [](V, S& s) { return s.sensorAdjustment = true, true; }},
      {"second-window=", "1..1200",
       "a second window on each side over the same area at that resolution, delivered after the first",
       [](V v, S& s) { return ParseNumber(v, s.secondWindowResolution) && s.secondWindowResolution != 0; }},
      {"moire300", "", "every window read at 300 dpi and reduced with the moire kept down",
       [](V, S& s) { return s.reduceMoireAt300 = true, true; }},
  };
  return words;
}

bool ParseBatchWord(const std::string& word, BatchSpec& spec, std::string& error) {
  const size_t equals = word.find('=');
  const std::string name = equals == std::string::npos ? word : word.substr(0, equals + 1);
  const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
  for (const BatchWord& entry : BatchWords()) {
    if (name != entry.word) continue;
    if (entry.apply(value, spec)) return true;
    error = "cannot read the value of " + word + " (" + entry.values + ")";
    return false;
  }
  error = "unknown batch word " + word;
  return false;
}

Bytes HostWindowData(const BatchSpec& spec, uint8_t windowId) {
  // The 8-byte header (descriptor length 44 in byte 7), then the descriptor.
  Bytes data(52, 0);
  data[7] = 44;
  data[8] = windowId;
  PutBE(data, 10, spec.resolution, 2);
  PutBE(data, 12, spec.resolution, 2);
  PutBE(data, 14, Units(spec.windowLeftMm), 4);
  PutBE(data, 18, Units(spec.windowTopMm), 4);
  PutBE(data, 22, Units(spec.widthMm), 4);
  PutBE(data, 26, Units(spec.heightMm), 4);
  data[30] = spec.brightness;  // threshold and contrast in the middle
  data[31] = 128;
  data[32] = 128;
  data[33] = spec.bitsPerPixel == 1 ? kLineArt : spec.bitsPerPixel == 8 ? kGray : kColour;
  data[34] = spec.bitsPerPixel == 1 ? 1 : 8;
  data[40] = static_cast<uint8_t>(spec.compression);
  data[41] = spec.compression == kCompressionJpeg ? static_cast<uint8_t>(spec.quality) : 0;
  data[50] = 0x80;  // HighSpeed
  return data;
}

Bytes HostScanModePage(const BatchSpec& spec, uint8_t code) {
  // The code in byte 4, the page length in byte 5.
  Bytes page(20, 0);
  page[4] = code;
  page[5] = 0x0E;
  if (code == 0x32) {
    page[6] = spec.duplex ? kScanSideBoth : kScanSideFront;
    // A batch from the feeder, as many sheets as it holds (bytes 12-13: 0).
    page[10] = kBatch;
  }
  if (code == 0x36) page[kDropOutFront] = page[kDropOutBack] = spec.dropOut;
  // Byte 9 of the option control page: read at 300 dpi, moire reduced.
  constexpr uint8_t kReduceMoireAt300 = 0x80;
  if (code == 0x30 && spec.reduceMoireAt300) page[9] = kReduceMoireAt300;
  if (code == 0x36) page[kFilterModeFront] = page[kFilterModeBack] = spec.filterMode;
  return page;
}

uint32_t WindowsPerSide(const BatchSpec& spec) { return spec.secondWindowResolution != 0 ? 2 : 1; }

BatchSpec WindowSpec(const BatchSpec& spec, uint32_t window) {
  BatchSpec asked = spec;
  if (window != 1 || spec.secondWindowResolution == 0) return asked;
  asked.resolution = spec.secondWindowResolution;
  if (spec.secondWindowWidthMm > 0) {
    asked.windowLeftMm = spec.secondWindowLeftMm;
    asked.windowTopMm = spec.secondWindowTopMm;
    asked.widthMm = spec.secondWindowWidthMm;
    asked.heightMm = spec.secondWindowHeightMm;
  }
  return asked;
}

Bytes HostModeSelectData() {
  Bytes data(12, 0);
  PutBE(data, 8, kUnitsPerInch, 2);
  return data;
}

Bytes HostScanWindows(const BatchSpec& spec) { return spec.duplex ? Bytes{0, 1} : Bytes{0}; }

uint32_t WindowPixels(double mm, uint32_t resolution) {
  return static_cast<uint32_t>(uint64_t{Units(mm)} * resolution / kUnitsPerInch);
}

namespace {

// A form as large as the window; read in gray, each pixel is the channel
// of the colour dropped, else the system's weighted gray (307, 604, 113).
scansim::SheetImage FormSheet(const BatchSpec& spec, uint32_t width, uint32_t height, bool colour) {
  scansim::SheetImage form = scansim::MakeFormSheet(width, height, spec.resolution, spec.formColours);
  if (colour) return form;
  scansim::SheetImage gray = form;
  gray.samplesPerPixel = 1;
  gray.pixels.resize(uint64_t{width} * height);
  for (uint64_t i = 0; i < gray.pixels.size(); ++i) {
    const uint8_t* rgb = form.pixels.data() + 3 * i;
    gray.pixels[i] = spec.dropOut != 0
                         ? rgb[spec.dropOut - 1]
                         : static_cast<uint8_t>((307u * rgb[0] + 604u * rgb[1] + 113u * rgb[2] + 512u) >> 10);
  }
  return gray;
}

}  // namespace

scansim::SheetImage SourceSheet(const BatchSpec& spec, uint32_t sheet, uint32_t side) {
  return SourceSheet(spec, sheet, side, spec.bitsPerPixel == 24);
}

namespace {

// Fibres of a millimetre or two, about one per square centimetre, 40
// levels darker than the paper: what a blank sheet of office paper shows.
void AddSheetFibres(scansim::SheetImage& sheet, uint32_t resolution, uint32_t seed) {
  const double pixelsPerCm = resolution / 2.54;
  const auto count = static_cast<uint32_t>(sheet.width * double(sheet.height) / (pixelsPerCm * pixelsPerCm));
  scansim::AddFibres(sheet, count, std::max(2u, resolution / 16), 40, seed);
}

}  // namespace

scansim::SheetImage SourceSheet(const BatchSpec& spec, uint32_t sheet, uint32_t side, bool colour) {
  // The sheet as large as the window in whole pixels, as the library
  // counts them: a line or column the rounding of millimetres added goes.
  const uint32_t windowWidth = WindowPixels(spec.widthMm, spec.resolution);
  const uint32_t windowHeight = WindowPixels(spec.heightMm, spec.resolution);
  if (!spec.sheetFiles.empty()) {
    const uint64_t index = uint64_t{sheet - 1} * (spec.duplex ? 2 : 1) + side;
    PageImage image;
    std::string error;
    if (sheet == 0 || index >= spec.sheetFiles.size() || !ReadPageImage(spec.sheetFiles[index], image, error))
      return {};
    return SheetOfImage(image, spec.resolution, spec.resolution, colour, windowWidth, windowHeight);
  }
  if (spec.forms) return FormSheet(spec, windowWidth, windowHeight, colour);
  if (spec.dotSheets != DotSheets::None) {
    scansim::DotSheet dots =
        scansim::MakeDotSheet(windowWidth, windowHeight, spec.resolution, colour, sheet * 2 + side);
    return spec.dotSheets == DotSheets::Dotted ? std::move(dots.sheet) : std::move(dots.clean);
  }
  if (spec.slanted) return SlantedSource(spec, sheet, side, colour).image;
  if (spec.quarterTurns % 4 != 0) {
    BatchSpec upright = spec;
    upright.quarterTurns = 0;
    return scansim::TurnSheet(SourceSheet(upright, sheet, side, colour), static_cast<int>(spec.quarterTurns % 4));
  }
  const scansim::SheetKind kind = scansim::BatchOfSheets(sheet)[sheet - 1];
  scansim::SheetImage made =
      spec.fontText && kind == scansim::SheetKind::Text
          ? scansim::MakeFontTextSheet(windowWidth, windowHeight, spec.resolution, colour, sheet * 2 + side)
          : scansim::MakeSheet(kind, spec.widthMm, spec.heightMm, spec.resolution, colour, sheet * 2 + side);
  if (spec.fibres && kind == scansim::SheetKind::Blank) AddSheetFibres(made, spec.resolution, sheet * 2 + side);
  if (spec.patchCode != 0 && kind == scansim::SheetKind::Blank)
    scansim::DrawPatch(made, static_cast<int>(spec.patchCode), 0);
  if (spec.barcode && kind == scansim::SheetKind::Blank) {
    if (spec.anyAngleCodes) {
      const std::vector<scansim::PlacedCode> codes = scansim::DrawAnyAngleCodes(made);
      const uint32_t around = spec.resolution / 10;
      for (size_t i = 0; spec.speckledCodes && i < codes.size(); ++i) {
        const scansim::SheetRect& box = codes[i].box;
        const uint32_t x = box.x > around ? box.x - around : 0, y = box.y > around ? box.y - around : 0;
        constexpr uint8_t kSpeckLevel = 60;
        scansim::AddSpecks(made, {x, y, box.width + 2 * around, box.height + 2 * around}, kSpeckLevel,
                           sheet * 8 + static_cast<uint32_t>(i));
      }
    } else {
      scansim::DrawCodeLabel(made);
    }
  }
  const uint32_t width = std::min(made.width, windowWidth);
  const uint32_t height = std::min(made.height, windowHeight);
  if (width == made.width && height == made.height) return made;
  scansim::SheetImage cut = made;
  cut.width = width;
  cut.height = height;
  cut.pixels.resize(uint64_t{cut.BytesPerLine()} * height);
  for (uint32_t y = 0; y < height; ++y)
    std::copy_n(made.Line(y), cut.BytesPerLine(), cut.pixels.begin() + uint64_t{y} * cut.BytesPerLine());
  return cut;
}

scansim::SlantedSheet SlantedSource(const BatchSpec& spec, uint32_t sheet, uint32_t side, bool colour) {
  const double pixelsPerMm = spec.resolution / kMmPerInch;
  scansim::SlantedSheetSpec slant;
  slant.imageWidth = WindowPixels(spec.widthMm, spec.resolution);
  slant.imageHeight = WindowPixels(spec.heightMm, spec.resolution);
  slant.paperWidth = spec.slantPaperWidthMm * pixelsPerMm;
  slant.paperLength = spec.slantPaperLengthMm * pixelsPerMm;
  // Every second sheet leans the other way, so a page measured with the
  // sheet before's findings shows. The back sensor looks at the other
  // face: the same turn, mirrored.
  const double degrees = sheet % 2 == 1 ? spec.skewDegrees : -spec.skewDegrees;
  slant.degrees = side == 0 ? degrees : -degrees;
  slant.centreX = slant.imageWidth / 2.0;
  slant.centreY = slant.imageHeight / 2.0;
  slant.colour = colour;
  slant.resolution = spec.resolution;
  slant.seed = sheet * 2 + side;
  return scansim::MakeSlantedSheet(slant);
}

namespace {

// The scanner binarises line art at the middle of the range; the product
// binarises the gray it reads at the threshold its table gives the
// window's brightness (128 here, HostWindowData), 147 for the simulator's
// sensor.
constexpr uint8_t kScannerThreshold = 128;
constexpr uint8_t kProductThreshold = 147;

}  // namespace

// The colour of a sheet read through offset lines, realigned as the
// product's colour-gap step does when the batch leaves it on, else with
// the sensor's fringes (sheets of a normal feed: their lines in order).
scansim::SheetImage ColourAsRealigned(const BatchSpec& spec, const scansim::SheetImage& sheet) {
  const scansim::SheetImage raw = scansim::ReadThroughOffsetLines(sheet, spec.resolution, kBackingLevel);
  return spec.colourGapCorrection ? scansim::RealignOffsetLines(raw, spec.resolution) : raw;
}

namespace {

// The filter mode leaves the product a curve (0 the page's own, 1 the
// line-art one); above 2 it applies none.
bool IsCurved(const BatchSpec& spec) { return spec.filterMode <= 1; }

// The curve the product gives a gray or colour page.
ToneTable ToneCurveOf(const BatchSpec& spec) {
  if (spec.filterMode == 1) return ScannerToneCurve(ToneKind::kLineArt, spec.brightness);
  return ScannerToneCurve(spec.bitsPerPixel == 24 ? ToneKind::kColour : ToneKind::kGray, spec.brightness);
}

// What becomes of the levels read: the product's curve on them, or the
// levels as the scanner sends them.
enum class Levels { kDelivered, kRead };

// A source sheet as a page of the batch's depth: binarised at the
// scanner's threshold or the product's, else through the window's curve.
DeliveredPage PageOfSource(const BatchSpec& spec, scansim::SheetImage source, Levels levels) {
  DeliveredPage page;
  page.width = source.width;
  page.height = source.height;
  page.bitsPerPixel = spec.bitsPerPixel;
  page.xResolution = spec.resolution;
  page.yResolution = spec.resolution;
  page.compression = kCompressionNone;
  if (spec.bitsPerPixel == 1) {
    page.bytesPerLine = (source.width + 7) / 8;
    // The product binarises the gray it reads after the line-art curve.
    if (!spec.binarisedInScanner && levels == Levels::kDelivered && IsCurved(spec))
      MapThroughTone(source.pixels, ScannerToneCurve(ToneKind::kLineArt, spec.brightness));
    page.data = scansim::BinarizeSheet(source, spec.binarisedInScanner ? kScannerThreshold : kProductThreshold);
  } else {
    page.bytesPerLine = source.BytesPerLine();
    page.data = std::move(source.pixels);
    // The product applies the scanner's curve of the window's brightness
    // where the scanner applied none.
    if (levels == Levels::kDelivered && IsCurved(spec)) MapThroughTone(page.data, ToneCurveOf(spec));
  }
  return page;
}

bool ReadsColourApart(const BatchSpec& spec) { return spec.colourLinesApart && spec.bitsPerPixel == 24; }

}  // namespace

DeliveredPage ExpectedPage(const BatchSpec& spec, uint32_t sheet, uint32_t side) {
  scansim::SheetImage source = SourceSheet(spec, sheet, side);
  if (ReadsColourApart(spec)) source = ColourAsRealigned(spec, source);
  if (spec.edgeShadow) source = SheetOnShadowedBacking(spec, source, side, false);
  DeliveredPage page = PageOfSource(spec, std::move(source), Levels::kDelivered);
  // After the curve, colour through the sRGB matrix of the sensor.
  if (spec.bitsPerPixel == 24) ToSRGBOfSensor(page.data, page.width, page.bytesPerLine, kSimulatorSensorVersion);
  return page;
}

DeliveredPage ScannerReadPage(const BatchSpec& spec, uint32_t sheet, uint32_t side) {
  scansim::SheetImage source = SourceSheet(spec, sheet, side);
  if (ReadsColourApart(spec)) source = scansim::ReadThroughOffsetLines(source, spec.resolution, kBackingLevel);
  return PageOfSource(spec, std::move(source), Levels::kRead);
}

uint32_t ShadowMarginLines(const BatchSpec& spec) { return spec.resolution / 10; }

// The backing a sheet lies on in a batch of BatchSpec::edgeShadow: its last
// ShadowMarginLines lines, and on the back (`shadow`) the trailing edge's
// band cast on it.
scansim::SheetImage SheetOnShadowedBacking(const BatchSpec& spec, const scansim::SheetImage& sheet, uint32_t side,
                                           bool shadow) {
  scansim::SheetImage lying = sheet;
  const uint32_t margin = std::min(ShadowMarginLines(spec), sheet.height);
  scansim::FillRect(lying, scansim::SheetRect{0, sheet.height - margin, sheet.width, margin},
                    scansim::Gray(kBackingLevel));
  if (shadow && side == 1)
    scansim::CastEdgeShadow(lying, sheet.height - margin, false, scansim::EdgeShadowAt(spec.resolution));
  return lying;
}

Bytes SheetCache::Sheet(const BatchSpec& spec, uint32_t sheet, const std::vector<Bytes>& windows,
                        const Bytes& filterControl) {
  std::lock_guard<std::mutex> hold(m_mutex);
  std::vector<Bytes> settings = windows;
  settings.push_back(filterControl);
  auto key = std::make_pair(sheet, std::move(settings));
  auto found = m_sheets.find(key);
  if (found == m_sheets.end())
    found = m_sheets.emplace(std::move(key), ScannerSheet(spec, sheet, windows, filterControl)).first;
  return found->second;
}

std::string ReadOwnSheets(BatchSpec& spec) {
  if (spec.sheetFiles.empty()) return "";
  double width = 0, height = 0;
  for (const std::string& file : spec.sheetFiles) {
    PageImage image;
    std::string error;
    if (!ReadPageImage(file, image, error)) return error;
    const double imageWidth = ImageWidthMm(image, spec.resolution);
    const double imageHeight = ImageHeightMm(image, spec.resolution);
    if (imageWidth > kMaxWidthMm || imageHeight > kMaxLengthMm) {
      char text[256];
      std::snprintf(
          text, sizeof(text),
          ": %.0f x %.0f mm (%u x %u pixels at %u x %u dpi) is larger than the %.0f x %.0f mm the scanner takes",
          imageWidth, imageHeight, image.width, image.height,
          image.xResolution != 0 ? image.xResolution : spec.resolution,
          image.yResolution != 0 ? image.yResolution : spec.resolution, std::floor(kMaxWidthMm),
          std::floor(kMaxLengthMm));
      return file + text;
    }
    width = std::max(width, imageWidth);
    height = std::max(height, imageHeight);
  }
  const uint32_t sides = spec.duplex ? 2 : 1;
  spec.sheets = static_cast<uint32_t>((spec.sheetFiles.size() + sides - 1) / sides);
  if (!spec.sizeNamed) {
    spec.widthMm = width;
    spec.heightMm = height;
  }
  return "";
}

namespace {

// What the scanner measures of an upright sheet of `width` x `height`
// pixels whose last `backingLines` show the backing, lying `top` lines
// into the scanner's read.
scansim::SheetExtentResults UprightExtent(const BatchSpec& spec, uint32_t width, uint32_t height, uint32_t backingLines,
                                          double top) {
  scansim::SlantedSheet lying;
  const double bottom = top + std::max(0.0, double(height) - backingLines);
  lying.image.width = width;
  lying.image.height = height + static_cast<uint32_t>(top);
  lying.image.resolution = spec.resolution;
  lying.leftTop = {0, top};
  lying.rightTop = {double(width), top};
  lying.leftBottom = {0, bottom};
  lying.rightBottom = {double(width), bottom};
  return scansim::ExtentResultsOf(lying, kUnitsPerInch);
}

// An upright sheet whose read the product opens ahead of it (to read the
// sheet whole and see the backing around it, as it does to find a page's
// corners) is measured as a real scanner measures it: without a length
// the product could not cut the read back to the host's window. A read of
// the host's window itself is not measured (the answers stay zeros).
void MeasureUprightSheet(const BatchSpec& spec, const std::vector<Bytes>& windows,
                         scansim::ScannerSimulator::Sheet& sheet) {
  if (windows.empty() || windows[0].size() < 22) return;
  const uint32_t ahead = LinesBeforeTheSheet(windows[0], spec.resolution);
  if (ahead == 0) return;
  const scansim::SheetExtentResults extent = UprightExtent(spec, WindowPixels(spec.widthMm, spec.resolution),
                                                           WindowPixels(spec.heightMm, spec.resolution), 0, ahead);
  sheet.paperSize.answer = extent.paperSize;
  sheet.margins.answer = extent.margins;
}

}  // namespace

std::string FeedSheets(const BatchSpec& spec, scansim::ScannerSimulator& scanner, SheetCache* cache) {
  const std::string invalid = CheckBatchSpec(spec);
  if (!invalid.empty()) return invalid;
  // The sensor reads at 300 or 600 dpi; a 1200 dpi window of the sample
  // sheets is read at 600 and enlarged by the product (an own image is
  // laid on the sensor pixel for pixel, so it is read at its own).
  const bool enlarged = spec.resolution == 1200 && spec.sheetFiles.empty();
  if (spec.resolution != 300 && spec.resolution != 600 && !enlarged)
    return "the sensor reads at 300 or 600 dpi (sample sheets also at 1200, read at 600 and enlarged)";
  for (uint32_t sheet = 1; sheet <= spec.sheets; ++sheet) {
    scansim::ScannerSimulator::Sheet paper;
    if (spec.slanted) {
      // The scanner measures the paper of the front as fed.
      scansim::SlantedSheet fed = SlantedSource(spec, sheet, 0, false);
      const uint32_t width = fed.image.width, height = fed.image.height;
      for (scansim::SheetPoint* corner : {&fed.leftTop, &fed.rightTop, &fed.leftBottom, &fed.rightBottom})
        *corner = scansim::AsFed(*corner, width, height, spec.feed);
      const scansim::SheetExtentResults extent = scansim::ExtentResultsOf(fed, kUnitsPerInch);
      paper.paperSize.answer = extent.paperSize;
      paper.autoSize.answer = extent.autoSize;
      paper.margins.answer = extent.margins;
    }
    if (spec.edgeShadow) {
      const scansim::SheetImage source = SourceSheet(spec, sheet, 0);
      // The paper lies where the scanner read it: after the lines the
      // product asks ahead of the sheet to see the backing around it.
      const scansim::SheetExtentResults extent =
          UprightExtent(spec, source.width, source.height, ShadowMarginLines(spec),
                        WindowPixels(kProductAddedMarginMm, spec.resolution));
      paper.paperSize.answer = extent.paperSize;
      paper.margins.answer = extent.margins;
    } else if (!spec.slanted) {
      paper.measure = [spec](const std::vector<Bytes>& windows, scansim::ScannerSimulator::Sheet& taken) {
        MeasureUprightSheet(spec, windows, taken);
      };
    }
    paper.make = [spec, sheet, cache](const std::vector<Bytes>& windows, const Bytes& filterControl) {
      return cache != nullptr ? cache->Sheet(spec, sheet, windows, filterControl)
                              : ScannerSheet(spec, sheet, windows, filterControl);
    };
    // A sheet read through the sensor depends on the registers the
    // product's adjustment sent: made each time, never cached.
    if (spec.sensorAdjustment) {
      paper.make = nullptr;
      paper.makeThroughSensor = [spec, sheet](const std::vector<Bytes>& windows, const Bytes& filterControl,
                                              const scansim::PageSensor& sensor) {
        return ScannerSheetThroughSensor(spec, sheet, windows, filterControl, sensor);
      };
    }
    scanner.AddSheet(std::move(paper));
  }
  return "";
}

}  // namespace vyrhost
