#include "tools/vyrhost/BatchSheets.h"

#include <algorithm>
#include <cmath>

#include "tools/scansim/ScannerSimulator.h"
#include "tools/scansim/SheetEncoder.h"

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

void PutBE(Bytes& bytes, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

uint32_t Units(uint32_t mm) { return static_cast<uint32_t>(std::lround(mm * kUnitsPerInch / kMmPerInch)); }
// The widest and longest sheet the scanner takes (extended INQUIRY, 600 dpi).
constexpr uint32_t kMaxWidthMm = static_cast<uint32_t>(scansim::ScannerSimulator::kMaxWidth * kMmPerInch / 600);
constexpr uint32_t kMaxLengthMm = static_cast<uint32_t>(scansim::ScannerSimulator::kMaxLength * kMmPerInch / 600);
bool ParseNumber(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

// ---- the sheets as the scanner sends them

// What the scanner was told for the front window: the line it sends.
struct ScannerLine {
  uint32_t bits = 0;    // per sample: 1 or 8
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

// One side's lines at the sensor's width: the sheet, paper beyond it.
struct SideSource {
  scansim::SheetImage sheet;
  std::vector<uint8_t> bits;  // binarised, one byte per pixel (0 white, 1 black), for 1-bit lines
  uint32_t pixels = 0;        // the sensor's side width

  Bytes Line(uint32_t y, uint32_t plane) const {
    Bytes line(pixels, bits.empty() ? 240 : 0);
    const uint32_t width = std::min(pixels, sheet.width);
    const uint32_t step = sheet.samplesPerPixel;
    if (!bits.empty()) {
      std::copy_n(bits.begin() + uint64_t{y} * sheet.width, width, line.begin());
    } else {
      const uint8_t* row = sheet.Line(y);
      for (uint32_t x = 0; x < width; ++x) line[x] = row[uint64_t{x} * step + plane];
    }
    return line;
  }
};

SideSource SourceOfSide(const BatchSpec& spec, uint32_t sheet, uint32_t side, uint32_t pixels) {
  SideSource source;
  source.sheet = SourceSheet(spec, sheet, side);
  source.pixels = pixels;
  if (spec.bitsPerPixel == 1) {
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

}  // namespace

Bytes ScannerSheet(const BatchSpec& spec, uint32_t sheet, const std::vector<Bytes>& windows) {
  ScannerLine window;
  if (!ReadScannerLine(windows, spec.duplex, window) || window.compression != kCompressionNone ||
      (window.bits != 1 && window.bits != 8) || window.resolution != spec.resolution)
    return {};
  const scansim::SheetSensor sensor{0, spec.resolution};
  const uint32_t pixels = scansim::SidePixels(sensor);
  const SideSource front = SourceOfSide(spec, sheet, 0, pixels);
  SideSource back;
  if (spec.duplex) back = SourceOfSide(spec, sheet, 1, pixels);
  Bytes data;
  data.reserve(uint64_t{window.sync} * window.planes * front.sheet.height);
  for (uint32_t y = 0; y < front.sheet.height; ++y) {
    for (uint32_t plane = 0; plane < window.planes; ++plane) {
      const Bytes frontLine = front.Line(y, plane);
      const Bytes raw = spec.duplex ? RawLine(sensor, window, &frontLine, back.Line(y, plane))
                                    : RawLine(sensor, window, nullptr, frontLine);
      data.insert(data.end(), raw.begin(), raw.end());
    }
  }
  return data;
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
  if (spec.widthMm == 0 || spec.heightMm == 0 || spec.widthMm > kMaxWidthMm || spec.heightMm > kMaxLengthMm)
    return "the sheet is at most " + std::to_string(kMaxWidthMm) + " x " + std::to_string(kMaxLengthMm) + " mm";
  return "";
}

bool ParseBatchWord(const std::string& word, BatchSpec& spec, std::string& error) {
  const size_t equals = word.find('=');
  const std::string name = word.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
  uint32_t number = 0;
  if (word == "duplex" || word == "simplex") {
    spec.duplex = word == "duplex";
  } else if (word == "color" || word == "colour") {
    spec.bitsPerPixel = 24;
  } else if (word == "gray" || word == "grey") {
    spec.bitsPerPixel = 8;
  } else if (word == "bw" || word == "scanner-bw") {
    spec.bitsPerPixel = 1;
    spec.binarisedInScanner = word == "scanner-bw";
  } else if (word == "jpeg") {
    spec.compression = kCompressionJpeg;
  } else if (word == "g4") {
    spec.compression = kCompressionG4;
  } else if (word == "none") {
    spec.compression = kCompressionNone;
  } else if (word == "log") {
    spec.log = true;
  } else if (name == "sheets" && ParseNumber(value, number)) {
    spec.sheets = number;
  } else if (name == "dpi" && ParseNumber(value, number)) {
    spec.resolution = number;
  } else if (name == "quality" && ParseNumber(value, number)) {
    spec.quality = number;
  } else if (name == "size" && value.find('x') != std::string::npos) {
    uint32_t width = 0;
    uint32_t height = 0;
    const size_t x = value.find('x');
    if (!ParseNumber(value.substr(0, x), width) || !ParseNumber(value.substr(x + 1), height)) {
      error = "cannot read the size " + value;
      return false;
    }
    spec.widthMm = width;
    spec.heightMm = height;
  } else {
    error = "unknown batch word " + word;
    return false;
  }
  return true;
}

Bytes HostWindowData(const BatchSpec& spec, uint8_t windowId) {
  // The 8-byte header (descriptor length 44 in byte 7), then the descriptor.
  Bytes data(52, 0);
  data[7] = 44;
  data[8] = windowId;
  PutBE(data, 10, spec.resolution, 2);
  PutBE(data, 12, spec.resolution, 2);
  PutBE(data, 22, Units(spec.widthMm), 4);
  PutBE(data, 26, Units(spec.heightMm), 4);
  data[30] = 128;  // brightness, threshold and contrast in the middle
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
  return page;
}

Bytes HostModeSelectData() {
  Bytes data(12, 0);
  PutBE(data, 8, kUnitsPerInch, 2);
  return data;
}

Bytes HostScanWindows(const BatchSpec& spec) { return spec.duplex ? Bytes{0, 1} : Bytes{0}; }

uint32_t WindowPixels(uint32_t mm, uint32_t resolution) {
  return static_cast<uint32_t>(uint64_t{Units(mm)} * resolution / kUnitsPerInch);
}

scansim::SheetImage SourceSheet(const BatchSpec& spec, uint32_t sheet, uint32_t side) {
  const scansim::SheetKind kind = scansim::BatchOfSheets(sheet)[sheet - 1];
  scansim::SheetImage made =
      scansim::MakeSheet(kind, spec.widthMm, spec.heightMm, spec.resolution, spec.bitsPerPixel == 24, sheet * 2 + side);
  // The sheet as large as the window in whole pixels, as the library
  // counts them: a line or column the rounding of millimetres added goes.
  const uint32_t width = std::min(made.width, WindowPixels(spec.widthMm, spec.resolution));
  const uint32_t height = std::min(made.height, WindowPixels(spec.heightMm, spec.resolution));
  if (width == made.width && height == made.height) return made;
  scansim::SheetImage cut = made;
  cut.width = width;
  cut.height = height;
  cut.pixels.resize(uint64_t{cut.BytesPerLine()} * height);
  for (uint32_t y = 0; y < height; ++y)
    std::copy_n(made.Line(y), cut.BytesPerLine(), cut.pixels.begin() + uint64_t{y} * cut.BytesPerLine());
  return cut;
}

DeliveredPage ExpectedPage(const BatchSpec& spec, uint32_t sheet, uint32_t side) {
  scansim::SheetImage source = SourceSheet(spec, sheet, side);
  DeliveredPage page;
  page.width = source.width;
  page.height = source.height;
  page.bitsPerPixel = spec.bitsPerPixel;
  page.xResolution = spec.resolution;
  page.yResolution = spec.resolution;
  page.compression = kCompressionNone;
  if (spec.bitsPerPixel == 1) {
    page.bytesPerLine = (source.width + 7) / 8;
    page.data = scansim::BinarizeSheet(source);
  } else {
    page.bytesPerLine = source.BytesPerLine();
    page.data = std::move(source.pixels);
  }
  return page;
}

Bytes SheetCache::Sheet(const BatchSpec& spec, uint32_t sheet, const std::vector<Bytes>& windows) {
  std::lock_guard<std::mutex> hold(m_mutex);
  auto key = std::make_pair(sheet, windows);
  auto found = m_sheets.find(key);
  if (found == m_sheets.end()) found = m_sheets.emplace(std::move(key), ScannerSheet(spec, sheet, windows)).first;
  return found->second;
}

std::string FeedSheets(const BatchSpec& spec, scansim::ScannerSimulator& scanner, SheetCache* cache) {
  const std::string invalid = CheckBatchSpec(spec);
  if (!invalid.empty()) return invalid;
  if (spec.resolution != 300 && spec.resolution != 600) return "the sensor reads at 300 or 600 dpi";
  for (uint32_t sheet = 1; sheet <= spec.sheets; ++sheet) {
    scansim::ScannerSimulator::Sheet paper;
    paper.make = [spec, sheet, cache](const std::vector<Bytes>& windows) {
      return cache != nullptr ? cache->Sheet(spec, sheet, windows) : ScannerSheet(spec, sheet, windows);
    };
    scanner.AddSheet(std::move(paper));
  }
  return "";
}

}  // namespace vyrhost
