// Tone tables and their application.
//
// Method: GetGammaData fills a 256-entry table with the straight line
// y = 128 + c (x - 128) + brightness, clamped to 0..255, its slope c =
// 2^((level - 4) / 2) held in 16-bit fixed point and every product rounded
// half away from zero, so the curve is the same on every platform and
// level 4 with brightness 0 is the identity to the bit. GammaFuncEx looks
// every sample of the source up in its channel's table and writes it to
// the destination: width x samples bytes a line, never the padding.
// A channel whose table is the identity is copied (and, in place, left
// alone): the window's middle brightness and contrast give that curve, and
// a batch then pays nothing for it. Runs of samples (gray, line order) are
// looked up eight at a time into one 64-bit store; pixel-ordered colour is
// mapped pixel by pixel through the three tables in one pass over the
// line (a pass per channel, striding over the other two, took over twice
// as long).
// Cost: 256 products per table; one table look-up per sample, none for an
// identity curve in place.
#include <cstring>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr int32_t kBrightnessReach = 255;
// round(65536 x 2^((level - 4) / 2)) for levels 1 to 7.
constexpr int64_t kSlope[] = {23170, 32768, 46341, 65536, 92682, 131072, 185364};
constexpr int kSlopeShift = 16;

bool IsKnownKind(uint32_t kind) {
  return kind == kVyrPixGammaKindColor || kind == kVyrPixGammaKindGray || kind == kVyrPixGammaKindPicture ||
         kind == kVyrPixGammaKindBinary;
}

int64_t RoundedShift(int64_t value) {
  const int64_t half = int64_t{1} << (kSlopeShift - 1);
  return value >= 0 ? (value + half) >> kSlopeShift : -((-value + half) >> kSlopeShift);
}

// An image GammaFuncEx serves: 8-bit gray, or colour in pixel or line
// order. `plane` is the distance from one channel's plane line to the next
// (line order), 1 in pixel order.
struct ToneView {
  uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  bool lineOrder = false;
  size_t stride = 0;  // from one image line to the next
  size_t plane = 0;

  bool SameGeometry(const ToneView& other) const {
    return width == other.width && height == other.height && channels == other.channels &&
           lineOrder == other.lineOrder;
  }
};

uint32_t ReadToneImage(const VYRPIXIMAGEINFO* image, ToneView& view) {
  if (image == nullptr) return VYRPIX_E_NULL;
  if (image->lRGBOrder != kVyrPixLineOrder) {
    vyrrt::RasterView raster;
    const uint32_t code = CodeOf(vyrrt::ReadRaster(image, vyrrt::RasterFormats{}, raster));
    if (code != VYRPIX_OK) return code;
    view = {raster.data, raster.width, raster.height, raster.channels, false, raster.stride, 1};
    return VYRPIX_OK;
  }
  // Line order: each image line is a red, a green and a blue plane line
  // of lSync bytes each.
  if (image->cbSize != sizeof(VYRPIXIMAGEINFO)) return VYRPIX_E_RECORD_SIZE;
  if (image->lpData == nullptr) return VYRPIX_E_NULL;
  if (image->lBps != 8 || image->lSpp != 3) return VYRPIX_E_FORMAT;
  if (image->lWidth <= 0 || image->lHeight <= 0 || image->lSync < image->lWidth) return VYRPIX_E_GEOMETRY;
  const uint64_t planeBytes = static_cast<uint64_t>(image->lSync);
  const uint64_t bytes = 3 * planeBytes * static_cast<uint64_t>(image->lHeight);
  if (bytes > vyrrt::kMaxRasterBytes || image->ullDataSize < bytes) return VYRPIX_E_GEOMETRY;
  view = {image->lpData,
          static_cast<uint32_t>(image->lWidth),
          static_cast<uint32_t>(image->lHeight),
          3,
          true,
          static_cast<size_t>(3 * planeBytes),
          static_cast<size_t>(planeBytes)};
  return VYRPIX_OK;
}

bool IsIdentity(const uint8_t* table) {
  for (uint32_t x = 0; x < kVyrPixGammaLength; ++x) {
    if (table[x] != x) return false;
  }
  return true;
}

// `count` neighbouring samples, eight looked up into one word at a time
// (each word is read whole before its results are stored, so in place too).
void MapRun(uint8_t* out, const uint8_t* in, uint32_t count, const uint8_t* table) {
  uint32_t i = 0;
  for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
    uint8_t samples[sizeof(uint64_t)];
    std::memcpy(samples, in + i, sizeof(samples));
    uint8_t mapped[sizeof(uint64_t)];
    for (size_t k = 0; k < sizeof(mapped); ++k) mapped[k] = table[samples[k]];
    std::memcpy(out + i, mapped, sizeof(mapped));
  }
  for (; i < count; ++i) out[i] = table[in[i]];
}

// One channel of one line: `count` samples `step` bytes apart; a null
// table keeps the samples as they are.
void MapSamples(uint8_t* out, const uint8_t* in, uint32_t count, size_t step, const uint8_t* table) {
  if (table == nullptr) {
    if (out == in) return;
    for (uint32_t i = 0; i < count; ++i) out[i * step] = in[i * step];
    return;
  }
  if (step == 1) {
    MapRun(out, in, count, table);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) out[i * step] = table[in[i * step]];
}

// A pixel-ordered colour line: `count` pixels of three samples, each
// through its channel's table.
void MapPixels(uint8_t* out, const uint8_t* in, uint32_t count, const uint8_t* const (&tables)[3]) {
  const uint8_t* red = tables[0];
  const uint8_t* green = tables[1];
  const uint8_t* blue = tables[2];
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t r = in[3 * i], g = in[3 * i + 1], b = in[3 * i + 2];
    out[3 * i] = red[r];
    out[3 * i + 1] = green[g];
    out[3 * i + 2] = blue[b];
  }
}

}  // namespace

uint32_t GetGammaDataOperation(uint8_t* table, uint32_t length, uint32_t bpp, uint32_t kind, int32_t brightness,
                               int32_t level) {
  if (table == nullptr) return VYRPIX_E_NULL;
  if (bpp != 8 && bpp != 24) return VYRPIX_E_FORMAT;
  if (length != kVyrPixGammaLength || !IsKnownKind(kind) || level < kVyrPixGammaLevelLeast ||
      level > kVyrPixGammaLevelMost || brightness < -kBrightnessReach || brightness > kBrightnessReach) {
    return VYRPIX_E_PARAMETER;
  }
  const int64_t slope = kSlope[level - kVyrPixGammaLevelLeast];
  for (int32_t x = 0; x < static_cast<int32_t>(kVyrPixGammaLength); ++x) {
    const int64_t y = 128 + RoundedShift(slope * (x - 128)) + brightness;
    table[x] = static_cast<uint8_t>(y < 0 ? 0 : y > 255 ? 255 : y);
  }
  return VYRPIX_OK;
}

uint32_t GammaFuncExOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              const VYRPIXGAMMATABLE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  ToneView from;
  ToneView to;
  if (const uint32_t code = ReadToneImage(source, from); code != VYRPIX_OK) return code;
  if (const uint32_t code = ReadToneImage(destination, to); code != VYRPIX_OK) return code;
  if (!to.SameGeometry(from)) return VYRPIX_E_GEOMETRY;

  // An identity curve maps every sample to itself: the channel is kept.
  const uint8_t* tables[3] = {};
  for (uint32_t c = 0; c < from.channels && c < 3; ++c) {
    const uint8_t* table = record->lpTable[c];
    tables[c] = table != nullptr && !IsIdentity(table) ? table : nullptr;
  }
  const bool inPlace = from.data == to.data && from.stride == to.stride && from.plane == to.plane;
  if (inPlace && tables[0] == nullptr && tables[1] == nullptr && tables[2] == nullptr) return VYRPIX_OK;

  if (!from.lineOrder && from.channels == 3) {
    uint8_t identity[kVyrPixGammaLength];
    for (uint32_t x = 0; x < kVyrPixGammaLength; ++x) identity[x] = static_cast<uint8_t>(x);
    const uint8_t* const pixelTables[3] = {tables[0] != nullptr ? tables[0] : identity,
                                           tables[1] != nullptr ? tables[1] : identity,
                                           tables[2] != nullptr ? tables[2] : identity};
    for (uint32_t y = 0; y < from.height; ++y)
      MapPixels(to.data + to.stride * y, from.data + from.stride * y, from.width, pixelTables);
    return VYRPIX_OK;
  }

  for (uint32_t y = 0; y < from.height; ++y) {
    const uint8_t* in = from.data + from.stride * y;
    uint8_t* out = to.data + to.stride * y;
    for (uint32_t c = 0; c < from.channels; ++c) {
      const uint8_t* table = tables[c];
      if (from.lineOrder) {
        MapSamples(out + to.plane * c, in + from.plane * c, from.width, 1, table);
      } else {
        MapSamples(out + c, in + c, from.width, from.channels, table);
      }
    }
  }
  return VYRPIX_OK;
}

}  // namespace vyrpix
