// The gamma steps: GRC compares the curve the scanner applied with the one
// the page's output needs, undoes the scanner's (InverseGamma) and applies
// the right one: the scanner family's own (InternalGamma), the host's
// downloaded tables (CustomGamma) or the picture-mode curve (PictureGamma).
// Every table has 256 one-byte entries; a table is applied to the pixels
// of every line, never to the line padding. Cost: one look-up a sample.
#include <algorithm>
#include <cstring>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

// A one-byte sample cannot index past a table of this size, which is why the table users below
// refuse any other size.
constexpr uint32_t kPrimaryGammaSize = 256;
// Selectors for GetInverseGammaTable only; it translates them into the send-data families of the
// settings.
constexpr uint32_t kColourRed = 16;
constexpr uint32_t kColourGreen = 8;
constexpr uint32_t kColourBlue = 4;
constexpr uint32_t kColourGray = 2;

// The downloaded table of a family, with its size (0 when absent).
const uint8_t* TableOf(CVyrSetting& setting, uint32_t family, uint32_t source, uint32_t side, uint32_t window,
                       uint32_t& size) {
  // Absent data gives a null pointer and size 0. Data may also have the wrong size, so callers
  // test both.
  CVyrSendData* data = setting.SendDataAt(family, source, side, window);
  size = data != nullptr ? data->GetSize() : 0;
  return data != nullptr ? data->GetPtr() : nullptr;
}

// The image holds every line it says it has.
bool HoldsItsLines(CVyrImageRaster& image) {
  // The bounds check for ApplyTables, which has none of its own. It covers both the whole buffer
  // and the pixels of a single line, with the products taken in 64 bits.
  return image.GetFileType() != VYR_FILETYPE_TEMPFILE && image.GetPtr() != nullptr &&
         uint64_t{image.GetSync()} * image.GetHeight() <= image.GetSize() &&
         uint64_t{image.GetWidth()} * image.GetSpp() * image.GetBps() / 8 <= image.GetSync();
}

// Every sample of a line through one table, or each channel through its
// own (tables[c] for channel c).
void ApplyTables(CVyrImageRaster& image, const uint8_t* const* tables, uint32_t channels) {
  // Works in place, and expects the channels of a pixel in adjacent bytes. Callers must have run
  // HoldsItsLines first and must pass as many tables as channels.
  const uint64_t width = image.GetWidth();
  const uint64_t stride = image.GetSync();
  uint8_t* data = image.GetPtr();
  for (uint64_t y = 0; y < image.GetHeight(); ++y) {
    uint8_t* line = data + y * stride;
    for (uint64_t x = 0; x < width; ++x) {
      // With three channels, pixel 2 occupies bytes 6, 7 and 8 of its line, which go through
      // tables 0, 1 and 2.
      for (uint32_t c = 0; c < channels; ++c) line[x * channels + c] = tables[c][line[x * channels + c]];
    }
  }
}

}  // namespace

// ------------------------------------------------------------ GRC

bool CVyrFilter::GRC(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t mode, uint32_t source,
                     uint32_t) {
  CLogFile::Printf("CVyrFilter::GRC");
  uint32_t cancel = 0;
  // A non-zero CancelGamma value leaves the page exactly as it came, flags included.
  if (ReadFilterValue("CancelGamma", cancel) && cancel != 0) return true;
  const uint32_t processed = image.GetProcessedGamma();
  uint32_t required = 0;
  if (!GetRequiredGamma(image, required)) {
    LogError("CVyrFilter::GetFilterState_GRC, GetRequiredGamma is failed");
    // This failure leaves by exception, unlike the others here, which return false; callers have
    // to be ready for both.
    throw kGenericFailure;
  }
  // Equal kinds need no work, which includes the case where neither side has a gamma.
  if (processed == required) {
    CLogFile::Printf("CVyrFilter::GetFilterState_GRC, NOTSELECTED (processed == required)");
    CLogFile::Printf("CVyrFilter::GRC exit (state=%s)", required != 0 ? "DONE" : "NOTSELECTED");
    return true;
  }
  CLogFile::Printf("CVyrFilter::GetFilterState_GRC, NOTYET");
  // The old curve is undone before a new one goes on, as the pixels would otherwise carry both
  // curves, one on top of the other.
  if (processed != NO_GAMMA_PROCESSED && !InverseGamma(image)) {
    LogError("CVyrFilter::ColorToGray, InverseGamma(image) is failed");
    return false;
  }
  // Only the undoing was wanted: the two kinds differ, so a scanner curve was present and
  // InverseGamma has just removed it.
  if (required == NO_GAMMA_PROCESSED) {
    CLogFile::Printf("CVyrFilter::GRC, GRC is not required for this image");
    return true;
  }
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  const uint32_t window = keys.Window();
  const bool driverPicture = m_pSetting->GetPictureMode(CVyrSetting::DRIVER, side, window) == 1;
  const bool downloaded = FieldOf(m_pSetting->WindowDataAt(source, side, window), CVyrWindowData::GRC) != 0;
  bool applied = false;
  // Either condition leads away from the internal curve, but the choice between picture and custom
  // depends on the picture mode of the given source. If only the driver's picture mode is on and
  // source is another one, CustomGamma runs.
  if (driverPicture || downloaded) {
    applied = m_pSetting->GetPictureMode(source, side, window) == 1 ? PictureGamma(image, required)
                                                                     : CustomGamma(image, required);
  } else {
    applied = InternalGamma(image, imageStatus, mode, source, required);
  }
  // The page has had its gamma step, whatever came of it.
  image.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  return applied;
}

// Does nothing here and reports success, so GRC marks the step done with the pixels unchanged.
bool CVyrFilter::InternalGamma(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) {
  return true;
}

// ------------------------------------------------------------ the inverse of the scanner's curve

void CVyrFilter::BuildInverseGammaTable(const uint8_t gamma[256], uint8_t inverse[256]) {
  // next is the lowest output value that has no input yet; everything below it is already filled
  // in.
  uint32_t next = 0;
  for (uint32_t i = 0; i < kPrimaryGammaSize; ++i) {
    const uint32_t g = gamma[i];
    // Each output gets the first input whose curve value reaches it. A curve starting 0, 3, 3, 7
    // gives inverse[0] = 0, inverse[1..3] = 1 and inverse[4..7] = 3; the second 3 adds nothing
    // because next is already 4. This reading assumes a curve that never falls.
    for (uint32_t y = next; y <= g; ++y) inverse[y] = static_cast<uint8_t>(i);
    next = g + 1;
  }
  // Outputs above the curve's end map to white: if the curve stops at 250, entries 251 to 255
  // become 255. Together with the loop above this leaves no entry unset.
  for (uint32_t y = next; y < kPrimaryGammaSize; ++y) inverse[y] = 255;
}

// The table is written only when the call succeeds, so callers must not use it after a false
// return.
bool CVyrFilter::GetInverseGammaTable(uint8_t table[256], uint32_t colour, uint32_t side, uint32_t) {
  CLogFile::Printf("CVyrFilter::GetInverseGammaTable start");
  uint32_t family = 0;
  switch (colour) {
    case kColourRed:
      family = CVyrSetting::kSendRedGamma;
      break;
    case kColourGreen:
      family = CVyrSetting::kSendGreenGamma;
      break;
    case kColourBlue:
      family = CVyrSetting::kSendBlueGamma;
      break;
    case kColourGray:
      family = CVyrSetting::kSendGrayGamma;
      break;
    default:
      LogError("CVyrFilter::GetInverseGammaTable, invalid gamma size (%d)", 0);
      return false;
  }
  uint32_t size = 0;
  // The curve to undo is the one stored for the scanner, and it is read from window 0 whichever
  // window the image belongs to.
  const uint8_t* gamma = TableOf(*m_pSetting, family, CVyrSetting::SCANNER, side, 0, size);
  if (gamma == nullptr || size != kPrimaryGammaSize) {
    LogError("CVyrFilter::GetInverseGammaTable, invalid gamma size (%d)", static_cast<int32_t>(size));
    return false;
  }
  BuildInverseGammaTable(gamma, table);
  CLogFile::Printf("CVyrFilter::GetInverseGammaTable end");
  return true;
}

bool CVyrFilter::GetInverseGammaTableGray(CVyrImageRasterAndInformation& image, uint32_t kind, uint8_t table[256]) {
  if (image.GetBpp() != 8) {
    LogError("CVyrFilter::GetInverseGammaTableGray, image.GetBpp() != 8");
    return false;
  }
  // All three kinds were made with the one gray curve, so they share its inverse.
  if (kind != SIMPLE_BINARY_GAMMA_PROCESSED && kind != DITHER_GAMMA_PROCESSED && kind != GRAY_GAMMA_PROCESSED) {
    LogError(
        "CVyrFilter::GetInverseGammaTableGray, processed is neither GRAY_GAMMA_PROCESSED, "
        "SIMPLE_BINARY_GAMMA_PROCESSED nor DITHER_GAMMA_PROCESSED");
    return false;
  }
  if (!GetInverseGammaTable(table, kColourGray, KeysOf(image).Side(), 0)) {
    LogError("CVyrFilter::GetInverseGammaTableGray, GetInverseGammaTable is failed");
    return false;
  }
  return true;
}

bool CVyrFilter::GetInverseGammaTableColor(CVyrImageRasterAndInformation& image, uint32_t kind, uint8_t red[256],
                                           uint8_t green[256], uint8_t blue[256]) {
  if (image.GetBpp() != 24) {
    LogError("CVyrFilter::GetInverseGammaTableColor, image.GetBpp() != 24");
    return false;
  }
  if (kind != COLOR_GAMMA_PROCESSED) {
    LogError("CVyrFilter::GetInverseGammaTableColor, image.GetProcessedGamma() != COLOR_GAMMA_PROCESSED");
    return false;
  }
  const ImageKeys keys = KeysOf(image);
  const struct {
    uint8_t* table;
    uint32_t colour;
    const char* name;
    const char* tableName;
  } channels[] = {{red, kColourRed, "RED_GAMMA", "redTable"},
                  {green, kColourGreen, "GREEN_GAMMA", "greenTable"},
                  {blue, kColourBlue, "BLUE_GAMMA", "blueTable"}};
  // Stops at the first missing curve, which may leave earlier tables filled; InverseGamma then
  // gives up before it touches a pixel.
  for (const auto& channel : channels) {
    if (!GetInverseGammaTable(channel.table, channel.colour, keys.Side(), 0)) {
      LogError("CVyrFilter::GetInverseGammaTableColor, GetInverseGammaTable(%s, %s, %s, %d) is failed",
               channel.tableName, channel.name, GetSideName(keys.Side()), keys.window);
      return false;
    }
  }
  return true;
}

// The kind recorded in the image selects the tables. Every check precedes the first write, so a
// false return leaves the pixels as they were.
bool CVyrFilter::InverseGamma(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::InverseGamma start");
  const uint32_t kind = image.GetProcessedGamma();
  switch (kind) {
    // There is no curve to undo. GRC does not call with this kind, so getting here means the
    // image's records disagree.
    case NO_GAMMA_PROCESSED:
      LogError("CVyrFilter::InverseGamma, NO_GAMMA_PROCESSED nevertheless image.GetProcessFlag(ProcessList_GRC)==DONE");
      return false;
    case SIMPLE_BINARY_GAMMA_PROCESSED:
    case DITHER_GAMMA_PROCESSED:
    case GRAY_GAMMA_PROCESSED: {
      uint8_t gray[kPrimaryGammaSize];
      if (!GetInverseGammaTableGray(image, kind, gray)) {
        LogError("CVyrFilter::InverseGamma, GetInverseGammaTableGray is failed");
        return false;
      }
      if (image.GetBpp() != 8 || !HoldsItsLines(image)) {
        LogError("CVyrFilter::InverseGammaGray, image.GetBpp() != 8");
        LogError("CVyrFilter::InverseGamma, GrayGamma(image, grayTable) is failed");
        return false;
      }
      const uint8_t* tables[] = {gray};
      ApplyTables(image, tables, 1);
      break;
    }
    case COLOR_GAMMA_PROCESSED: {
      uint8_t red[kPrimaryGammaSize];
      uint8_t green[kPrimaryGammaSize];
      uint8_t blue[kPrimaryGammaSize];
      if (!GetInverseGammaTableColor(image, kind, red, green, blue)) {
        LogError("CVyrFilter::InverseGamma, GetInverseGammaTableColor is failed");
        return false;
      }
      // Pixel order is required because ApplyTables takes the three channels of a pixel from
      // neighbouring bytes.
      if (image.GetBpp() != 24 || image.GetRGBOrder() != PIXEL_ORDER || !HoldsItsLines(image)) {
        LogError("CVyrFilter::InverseGammaColor, image.GetBpp() != 24");
        CLogFile::Printf("CVyrFilter::InverseGamma, ColorGamma(image, redTable, greenTable, blueTable) is failed");
        return false;
      }
      // The position in this array is the byte position within a pixel, so the order red, green,
      // blue matters.
      const uint8_t* tables[] = {red, green, blue};
      ApplyTables(image, tables, 3);
      break;
    }
    default:
      break;
  }
  // The flag and the recorded kind are reset together, so the image reads as one that never had a
  // gamma and the same curve is not undone twice.
  image.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_NOTYET);
  image.m_AssistantInformation.nProcessedGamma = NO_GAMMA_PROCESSED;
  CLogFile::Printf("CVyrFilter::InverseGamma end");
  return true;
}

// ------------------------------------------------------------ the curves applied

bool CVyrFilter::CustomGamma(CVyrImageRasterAndInformation& image, uint32_t required) {
  CLogFile::Printf("CVyrFilter::CustomGamma Start, required=%d", static_cast<int32_t>(required));
  if (image.GetSize() == 0) return true;
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  const uint32_t window = keys.Window();
  uint32_t graySize = 0;
  // Looked up for both depths: it serves 8-bit images and also 24-bit images whose output is not
  // colour. Unlike the inverse tables, it comes from the driver's data for the image's own window.
  const uint8_t* gray = TableOf(*m_pSetting, CVyrSetting::kSendGrayGamma, CVyrSetting::DRIVER, side, window, graySize);
  if (image.GetBpp() == 8) {
    if (required == COLOR_GAMMA_PROCESSED) {
      LogError("CVyrFilter::CustomGamma, bpp=8, COLOR_GAMMA_PROCESSED is required ");
      return false;
    }
    if (gray == nullptr || graySize != kPrimaryGammaSize) {
      LogError("CVyrFilter::CustomGamma, gamma size(=%d) is not PRIMARY_GAMMA_SIZE", static_cast<int32_t>(graySize));
      return false;
    }
    if (!HoldsItsLines(image)) return false;
    const uint8_t* tables[] = {gray};
    ApplyTables(image, tables, 1);
    CLogFile::Printf("CVyrFilter::CustomGamma Gray End");
    return true;
  }
  if (image.GetBpp() == 24) {
    // A 24-bit page bound for gray or binary output gets the gray curve on all three channels, so
    // a pixel with equal channels stays neutral.
    uint32_t sizes[3] = {graySize, graySize, graySize};
    const uint8_t* tables[3] = {gray, gray, gray};
    if (required == COLOR_GAMMA_PROCESSED) {
      const uint32_t families[] = {CVyrSetting::kSendRedGamma, CVyrSetting::kSendGreenGamma,
                                   CVyrSetting::kSendBlueGamma};
      // For colour output all three entries are replaced, so a missing gray table does not matter
      // then.
      for (int c = 0; c < 3; ++c) {
        tables[c] = TableOf(*m_pSetting, families[c], CVyrSetting::DRIVER, side, window, sizes[c]);
      }
    }
    // One missing or wrongly sized table rejects the whole set before any channel is changed.
    if (std::any_of(std::begin(sizes), std::end(sizes), [](uint32_t size) { return size != kPrimaryGammaSize; }) ||
        std::any_of(std::begin(tables), std::end(tables), [](const uint8_t* table) { return table == nullptr; })) {
      LogError("CVyrFilter::CustomGamma, gamma size(r=%d,g=%d,b=%d) is not PRIMARY_GAMMA_SIZE",
               static_cast<int32_t>(sizes[0]), static_cast<int32_t>(sizes[1]), static_cast<int32_t>(sizes[2]));
      return false;
    }
    if (image.GetRGBOrder() != PIXEL_ORDER || !HoldsItsLines(image)) return false;
    ApplyTables(image, tables, 3);
    CLogFile::Printf("CVyrFilter::CustomGamma Color End");
    return true;
  }
  LogError("CVyrFilter::CustomGamma, invalid bpp");
  return false;
}

bool CVyrFilter::PictureGamma(CVyrImageRasterAndInformation& image, uint32_t required) {
  CLogFile::Printf("CVyrFilter::PictureGamma start, required=%d", static_cast<int32_t>(required));
  if (image.GetSize() == 0) return true;
  const ImageKeys keys = KeysOf(image);
  // Brightness and contrast come from window 0 of the driver's settings, whichever window the
  // image has.
  const CVyrWindowData* data = m_pSetting->WindowDataAt(CVyrSetting::DRIVER, keys.Side(), 0);
  const uint32_t rawBrightness = FieldOf(data, CVyrWindowData::Brightness);
  // Zero counts as not set and becomes the middle value 128; anything above 255 is cut to 255.
  const int32_t brightness = rawBrightness == 0 ? 128 : static_cast<int32_t>(std::min<uint32_t>(rawBrightness, 255));
  const uint32_t rawContrast = FieldOf(data, CVyrWindowData::Contrast);
  const int32_t level =
      rawContrast == 0 ? 4 : std::clamp(static_cast<int32_t>(rawContrast * 7 / 255 + 1), 1, 7);
  // Any other kind, simple binary among them, uses mode 0.
  const uint32_t mode = required == DITHER_GAMMA_PROCESSED  ? 1
                        : required == GRAY_GAMMA_PROCESSED  ? 2
                        : required == COLOR_GAMMA_PROCESSED ? 5
                                                            : 0;
  CLogFile::Printf("CVyrSetting::CreateGammaTable called");
  CLogFile::Printf("CVyrSetting::CreatePictureOnGammaTable called");
  uint8_t table[kPrimaryGammaSize];
  bool built = false;
  // Each feeding type has its own curve builder. An unknown type leaves built false, so the table,
  // which is uninitialised until then, is never applied.
  switch (keys.feedingType) {
    case 0:
      built = CVyrSetting::CreatePictureOnFeederGammaTable(table, kPrimaryGammaSize, brightness, level, mode);
      break;
    case 1:
      built = CVyrSetting::CreatePictureOnFlatbedGammaTable(table, kPrimaryGammaSize, brightness, level, mode);
      break;
    case 2:
      built = CVyrSetting::CreatePictureOnBizCardGammaTable(table, kPrimaryGammaSize, brightness, level, mode);
      break;
    default:
      LogError("CVyrSetting::CreatePictureOnGammaTable, invalid feeding type(%d)", keys.feedingType);
      break;
  }
  if (!built || !HoldsItsLines(image) || (image.GetBpp() != 8 && image.GetBpp() != 24)) {
    LogError("CVyrFilter::PictureGamma, CreateGammaTable failed");
    return false;
  }
  // One curve serves every channel; the sample count decides whether one or three of these entries
  // are used.
  const uint8_t* tables[] = {table, table, table};
  ApplyTables(image, tables, image.GetSpp());
  CLogFile::Printf("CVyrFilter::PictureGamma end");
  return true;
}

// Reads 1024 two-byte entries, so in must point to at least 2048 bytes; no length is passed to
// check this.
bool CVyrFilter::ChangeGammaTable10to8(uint8_t out[256], const uint8_t* in) {
  // Entries are stored high byte first: the bytes 0x02, 0x01 make 513.
  const auto entry = [in](uint32_t j) { return static_cast<uint16_t>(in[2 * j] << 8 | in[2 * j + 1]); };
  for (uint32_t i = 0; i < kPrimaryGammaSize; ++i) {
    // Four neighbouring 10-bit entries make one output entry. Their sum is at most 4 * 1023 =
    // 4092, which fits in 16 bits.
    uint16_t sum = entry(4 * i);
    for (uint32_t k = 1; k < 4; ++k) sum = static_cast<uint16_t>(sum + entry(4 * i + k));
    // Dividing by 16 covers both the average of four and the step from 10 to 8 bits, and adding 8
    // rounds to nearest. Entries 512 to 515 sum to 2054, and 2062 >> 4 is 128.
    const uint16_t value = static_cast<uint16_t>(static_cast<uint16_t>(sum + 8) >> 4);
    // Rounding can overshoot at the top: four entries of 1023 give 4100 >> 4 = 256, which would
    // become 0 in a byte without the limit.
    out[i] = static_cast<uint8_t>(std::min<uint16_t>(value, 255));
  }
  return true;
}
