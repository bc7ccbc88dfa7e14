// The one-line adjustment scans: the scanner's windows set to 12 bits and a
// short strip, the image such a scan is read into, its reduction to one
// averaged line at the sensor's usable width, and the manual adjust data.
//
// AverageToOneLine sums each sample position over the lines in 64 bits:
// cost linear in the image's samples.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kDefaultAdjustScanLines = 100;
constexpr uint32_t kAdjustBitsPerSample = 12;
constexpr uint8_t kAutoSizeBit = 0x20;
constexpr uint32_t kReadControlFlagsByte = 10;

}  // namespace

// Sends the read-control page with one flag cleared. The change is made in a copy, so the kept
// page still has its own flag for later use.
int32_t CVyrVSKorrix::SendOnelineReadControl() {
  CVyrDefineScanModeData page;
  CVyrDefineScanModeData* kept = ReadControlAt(SCANNER, FRONT, 0);
  // The page must be longer than 10 bytes, or the flags byte at index 10 would lie outside it.
  if (kept == nullptr || kept->GetSize() <= kReadControlFlagsByte || !page.Copy(kept->GetPtr(), kept->GetSize())) {
    return kVyrErrorFailed;
  }
  // The mask clears that one bit and leaves its neighbours: 0x35 becomes 0x15.
  page.At(kReadControlFlagsByte) = static_cast<uint8_t>(page.At(kReadControlFlagsByte) & ~kAutoSizeBit);
  return SendScanModeBlock(page);
}

// Runs in two stages: first everything that can be refused without touching the scanner's windows
// is checked and worked out, then the read control and the changed windows are sent.
int32_t CVyrVSKorrix::PrepareAdjustOneline() {
  CLogFile::Printf("CVyrVSKorrix::PrepareAdjustOneline is called");
  const uint32_t lines = m_GeneralKey.QueryDWORDValue("AdjustScanLine", kDefaultAdjustScanLines);
  if (IsPlatenSelected()) {
    if (const int32_t code = GetFlatbedInformation(); code != kVyrSuccess) return code;
  }
  // Every side's window must take the one-line settings before anything is
  // sent, so a refused side leaves the scanner as it was.
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    const CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    if (window == nullptr || !window->HasField(CVyrWindowData::Bps)) {
      LogError("CVyrVSKorrix::PrepareAdjustOneline m_WindowData [SCANNER] [nSide].SetBps(12) failed");
      return kVyrErrorFailed;
    }
  }
  // The lengths for the requested number of lines are worked out before the windows change, and
  // are applied per side in the sending loop.
  uint32_t lengths[kSideCount] = {};
  if (!GetAdjustLengths(lines, lengths,
                        "CVyrVSKorrix::PrepareAdjustOneline m_WindowData[SCANNER][nSide][0].SetLength(nLengthMin * "
                        "m_ModeSelect.GetMUD() / setWin[FRONT].GetYResolution()")) {
    return kVyrErrorFailed;
  }
  if (const int32_t code = SendOnelineReadControl(); code != kVyrSuccess) return code;
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    // The pointer can be followed without a test because the first loop refused a missing window
    // for the same sides.
    CVyrWindowData& window = *WindowDataAt(SCANNER, side, 0);
    // The window is saved before its depth and length are overwritten, since the old values could
    // not be recovered afterwards.
    m_AdjustOnelineWindowData[side] = window;
    window.SetValue(CVyrWindowData::Bps, kAdjustBitsPerSample);
    window.SetValue(CVyrWindowData::Length, lengths[side]);
    if (const int32_t code = SendWindowBlock(window); code != kVyrSuccess) {
      LogError("CVyrVSKorrix::PrepareAdjustOneline() (iErr = ExecWrite(cdb, data)) != VS_SUCCESS");
      return code;
    }
  }
  return kVyrSuccess;
}

// Sizes the image from the front window alone, so it must run after PrepareAdjustOneline has put
// the short length and the 12 bits there if it is to describe the strip.
int32_t CVyrVSKorrix::CreateAdjustImageObject(CVyrImageRasterAndInformation& image) {
  const CVyrWindowData* window = WindowDataAt(SCANNER, FRONT, 0);
  const uint64_t mud = GetMUD();
  if (window == nullptr || mud == 0 || !window->HasField(CVyrWindowData::Bps)) {
    LogError("CVyrVSKorrix::CreateAdjustImageObject, no front window or a measurement unit of 0");
    return -1;
  }
  const uint64_t bits = window->GetValue(CVyrWindowData::Bps) & 0xFFFF;
  const uint64_t xResolution = window->GetValue(CVyrWindowData::XResolution) & 0xFFFF;
  const uint64_t yResolution = window->GetValue(CVyrWindowData::YResolution) & 0xFFFF;
  // The size is held in measurement units and becomes pixels through resolution over unit: 10200
  // at 300 with a unit of 1200 gives 2550. The 64-bit product keeps a large window from
  // overflowing before the division.
  const uint64_t width = uint64_t{window->GetValue(CVyrWindowData::Width)} * xResolution / mud;
  const uint64_t height = uint64_t{window->GetValue(CVyrWindowData::Length)} * yResolution / mud;
  const bool color = window->GetValue(CVyrWindowData::ImageComposition) == CVyrWindowData::kCompositionRGB;
  const bool flatbed = IsPlatenSelected();
  const bool duplex = GetScanSideCount() == 2;
  // A two-sided line holds both sides next to each other, hence twice the width. In a one-sided
  // scan, flatbed colour has three samples per pixel in the line, while the feeder's colours come
  // in line order and take one width.
  const uint64_t samplesPerLine = duplex ? 2 * width : (color && flatbed ? 3 : 1) * width;
  // Rounded up to whole bytes: 2551 samples of 12 bits are 30612 bits, which need 3827 bytes.
  const uint64_t sync = (bits * samplesPerLine + 7) / 8;
  const uint64_t imageWidth = duplex ? 2 * width : width;
  // The record's fields are signed 32-bit numbers, so larger values are refused before the casts
  // below could change them.
  if (imageWidth > INT32_MAX || height > INT32_MAX || sync > INT32_MAX) {
    LogError("CVyrVSKorrix::CreateAdjustImageObject, an image of %llu x %llu pixels cannot be made",
             static_cast<unsigned long long>(imageWidth), static_cast<unsigned long long>(height));
    return -1;
  }
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = static_cast<int32_t>(imageWidth);
  record.lHeight = static_cast<int32_t>(height);
  record.lSync = static_cast<int32_t>(sync);
  record.lBps = static_cast<int32_t>(bits);
  record.lSpp = color ? 3 : 1;
  record.lRGBOrder = flatbed ? PIXEL_ORDER : LINE_ORDER;
  record.lXResolution = static_cast<int32_t>(xResolution);
  record.lYResolution = static_cast<int32_t>(yResolution);
  if (!image.CreateImageEx(&record)) {
    LogError("CVyrVSKorrix::CreateAdjustImageObject, CreateImageEx failed");
    return -1;
  }
  return kVyrSuccess;
}

// Averages in place, writing the result over the first line, then trims the image to that line.
// Data that are not 16-bit skip the averaging but are still trimmed.
int32_t CVyrVSKorrix::AverageToOneLine(CVyrImageRasterAndInformation& image) {
  const uint64_t lineBytes = image.GetLineSize64();
  const uint64_t height = image.GetHeight();
  if (image.GetBps() == 16 && lineBytes >= 2 && height != 0) {
    // Only the lines the data hold are summed; a short image is told.
    const uint64_t lines = std::min<uint64_t>(height, image.GetSize() / lineBytes);
    if (lines < height) {
      LogError("CVyrVSKorrix::AverageToOneLine, the data hold %llu of %llu lines", static_cast<unsigned long long>(lines),
               static_cast<unsigned long long>(height));
    }
    uint8_t* data = image.GetPtr();
    const uint64_t positions = lineBytes / 2;
    // With no complete line the vector is empty, so the loop that divides by `lines` does not run
    // and the division by 0 is avoided.
    std::vector<uint64_t> sums(lines != 0 ? positions : 0, 0);
    for (uint64_t line = 0; line < lines; ++line) {
      for (uint64_t x = 0; x < positions; ++x) {
        uint16_t sample;
        std::memcpy(&sample, data + line * lineBytes + 2 * x, sizeof(sample));
        sums[x] += sample;
      }
    }
    for (uint64_t x = 0; x < sums.size(); ++x) {
      // The first line is overwritten only now that the sums are complete. The fraction is
      // dropped: 100, 101 and 103 give 304 / 3 = 101.
      const uint16_t average = static_cast<uint16_t>(sums[x] / lines);
      std::memcpy(data + 2 * x, &average, sizeof(average));
    }
  }
  const uint32_t usable = GetWidthInPixels(SCANNER, FRONT, 0);
  CLogFile::Printf("img.Width() = %d, AvailWidth = %d", static_cast<int>(image.GetWidth()), static_cast<int>(usable));
  // The width is cut after the averaging, which steps through the data by the original line size.
  // A usable width of 0 leaves the image as wide as it was.
  if (usable != 0 && image.GetWidth() > usable) image.SetWidth(static_cast<int32_t>(usable));
  image.SetHeight(1);
  return kVyrSuccess;
}

// Fills the block from stored values instead of measured ones; a value that is not stored counts
// as 0. Offset and gain, unlike the LED powers, have a value of their own for each side.
int32_t CVyrVSKorrix::SetManualAdjustData(CVyrStrandelAdjustData& adj) {
  const auto value = [this](const char* name) { return m_GeneralKey.QueryDWORDValue(name, 0); };
  const uint32_t red = value("FeederColorLight.Front.Red");
  const uint32_t green = value("FeederColorLight.Front.Green");
  const uint32_t blue = value("FeederColorLight.Front.Blue");
  // The front's LED powers serve both sides.
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    adj.SetLEDPowerRed(side, red);
    adj.SetLEDPowerGreen(side, green);
    adj.SetLEDPowerBlue(side, blue);
  }
  adj.SetOffset(FRONT, value("FeederOffset.Front"));
  adj.SetOffset(BACK, value("FeederOffset.Back"));
  adj.SetGain(FRONT, value("FeederGain.Front"));
  adj.SetGain(BACK, value("FeederGain.Back"));
  return kVyrSuccess;
}
