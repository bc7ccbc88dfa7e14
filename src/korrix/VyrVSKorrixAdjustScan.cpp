// The calibration's scans through the real scanner outside any batch: one
// scan of a special window id (255 dark, 254 lit) read into an image of the
// adjustment geometry, and the dark and lit background lines made from two
// such scans, each averaged to one 16-bit line per side.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "filterbase/ProcessList.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/buffers/VyrFile.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"
#include "korrix/SensorLineCoverage.h"
#include "korrix/VyrVSKorrix.h"
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"

namespace {

// Runs the calibration scans and turns two of them into the background lines kept in the object.
// PrepareReadBackGroundData has to come first, as it gives the scanner's windows their short
// calibration length. ReadBackGroundData then makes a dark and a lit pass through one shared
// routine, which scans, splits a duplex image into its sides, extends them to 16 bits, averages
// them and stores the result. A pass empties its stored lines at the start and fills them at the
// very end, so a failed pass leaves that colour empty.
constexpr uint32_t kDarkWindowId = 255;
constexpr uint32_t kLitWindowId = 254;
constexpr uint32_t kDefaultShadingScanLines = 100;
// What a host answers for a READ that ended the image before its length:
// the adjustment takes what came.
constexpr int32_t kReadEndedEarly = -4700;
// The filter step's form: the whole image, the SCANNER settings.
constexpr uint32_t kScannerSource = 1;
constexpr uint32_t kDriverSource = 0;

// The lit scan as text: per 16-bit sample position one line holding that
// position of every line row of the image ("%d," each), CR LF. Rows past the
// image's data and positions past a row are left out.
bool WriteRawBackground(CVyrImageRasterAndInformation& image, const std::string& path) {
  const uint64_t sync = image.GetSync();
  // Each colour is taken to have a row of its own, so a 3-sample image of 100 lines asks for 300
  // rows; fewer are written when the data holds fewer. A row size of 0 gives no rows rather than a
  // division by zero.
  const uint64_t rowsWanted = uint64_t{image.GetSpp()} * image.GetHeight();
  const uint64_t rows = sync == 0 ? 0 : std::min<uint64_t>(rowsWanted, image.GetSize() / sync);
  const uint64_t positions = std::min<uint64_t>(image.GetWidth(), sync / 2);
  const uint8_t* data = image.GetPtr();
  std::string text;
  char value[16];
  for (uint64_t x = 0; x < positions; ++x) {
    for (uint64_t row = 0; row < rows; ++row) {
      uint16_t sample;
      std::memcpy(&sample, data + row * sync + 2 * x, sizeof(sample));
      std::snprintf(value, sizeof(value), "%d,", sample);
      text += value;
    }
    text += "\r\n";
  }
  CVyrFile file;
  if (!file.Open(path.c_str(), CVyrFile::kGenericWrite, CVyrFile::kCreateAlways, 0)) return false;
  const bool written = text.empty() || file.Write(text.data(), static_cast<uint32_t>(text.size())) == text.size();
  // Close comes first in the condition, so the file is closed after a failed write too, and a
  // failing close also makes the result false.
  return file.Close() && written;
}

}  // namespace

// Starts the scan by writing the window id, reads into a local image and then sends object
// position 0. The caller's image is replaced only after the last step, so every error return
// leaves it as it was.
int32_t CVyrVSKorrix::ScanAdjustImage(CVyrImageRasterAndInformation& image, uint32_t windowId) {
  CLogFile::Printf("CVyrVSKorrix::ScanAdjustImage");
  if (IsPlatenSelected()) {
    if (const int32_t code = GetFlatbedInformation(); code != kVyrSuccess) {
      LogError("ScanAdjustImage  GetFlatbedInformation error %d", code);
      return code;
    }
  }
  const bool duplex = GetScanSideCount() == 2;
  CVyrScanCDB cdb;
  CVyrScanData data;
  // The transfer length is the number of window ids sent: one for simplex, two for duplex, where
  // both sides are given the same id.
  if (!cdb.SetTransferLength(duplex ? 2 : 1) || !(duplex ? data.SetDuplex(windowId) : data.SetSimplex(windowId))) {
    LogError("ScanAdjustImage  scandata error %d", kVyrErrorFailed);
    return kVyrErrorFailed;
  }
  if (const int32_t code = ExecWrite(cdb, data); code != kVyrSuccess) {
    LogError("ScanAdjustImage  scandata error %d", code);
    return code;
  }
  CVyrImageRasterAndInformation local;
  if (const int32_t code = CreateAdjustImageObject(local); code != kVyrSuccess) {
    LogError("ScanAdjustImage  CreateAdjustImageObject error %d", code);
    return code;
  }
  if (const int32_t code = ExecReadImage(local); code != kVyrSuccess && code != kReadEndedEarly) {
    LogError("ScanAdjustImage  ExecReadImage error %d", code);
    return code;
  }
  // A failure here is logged under the name AbortScan, and the image just read is dropped with it.
  if (const int32_t code = SendObjectPosition(0); code != kVyrSuccess) {
    LogError("ScanAdjustImage  AbortScan error %d", code);
    return code;
  }
  image.Attach(local);
  return kVyrSuccess;
}

// Converts a number of scan lines to the window's length unit as lines * MUD / Y resolution,
// rounded down: with a MUD of 1200 and a Y resolution of 300, 100 lines give 400. The product is
// formed in 64 bits so that it cannot wrap before the division. Entries of sides that are not
// scanned keep the caller's values.
bool CVyrVSKorrix::GetAdjustLengths(uint32_t lines, uint32_t (&lengths)[kSideCount], const char* failure) const {
  const uint64_t mud = GetMUD();
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    const CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    const uint64_t yResolution = window != nullptr ? window->GetValueOr(CVyrWindowData::YResolution, 0) : 0;
    const uint64_t length = yResolution != 0 ? uint64_t{lines} * mud / yResolution : 0;
    // A resolution of 0 also stands for a missing window. It is tested first, so a null window is
    // never asked for its Length field.
    if (yResolution == 0 || length > UINT32_MAX || !window->HasField(CVyrWindowData::Length)) {
      LogError("%s", failure);
      return false;
    }
    lengths[side] = static_cast<uint32_t>(length);
  }
  return true;
}

int32_t CVyrVSKorrix::PrepareReadBackGroundData() {
  CLogFile::Printf("CVyrVSKorrix::PrepareReadBackGroundData start");
  const uint32_t lines = m_GeneralKey.QueryDWORDValue("ShadingScanLine", kDefaultShadingScanLines);
  uint32_t lengths[kSideCount] = {};
  // Every length is worked out before the first window goes out.
  if (!GetAdjustLengths(lines, lengths,
                        "CVyrVSKorrix::ReadBackGroundData setWin[nSide].SetLength(nLengthMin * m_ModeSelect.GetMUD() / "
                        "setWin[FRONT].GetYResolution()) failed")) {
    return kVyrErrorFailed;
  }
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    // The pointer is used unchecked because GetAdjustLengths has already failed for a side without
    // a window. The new length also stays in the settings after the return, and the caller has to
    // put the old one back.
    CVyrWindowData& window = *WindowDataAt(SCANNER, side, 0);
    window.SetValue(CVyrWindowData::Length, lengths[side]);
    if (const int32_t code = SendWindowBlock(window); code != kVyrSuccess) {
      LogError("CVyrVSKorrix::ReadBackGroundData ExecRead(SetWindow) failed");
      return code;
    }
  }
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ReadBackGroundData() {
  if (const int32_t code = ReadBackGroundDataBlack(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::ReadBackGroundData (iErr = ReadBackGroundDataBlack()) != VS_SUCCESS");
    return code;
  }
  if (const int32_t code = ReadBackGroundDataWhite(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::ReadBackGroundData (iErr = ReadBackGroundDataWhite()) != VS_SUCCESS");
    return code;
  }
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ReadBackGroundDataBlack() { return ReadBackGroundDataLine(kDarkWindowId, false); }

int32_t CVyrVSKorrix::ReadBackGroundDataWhite() { return ReadBackGroundDataLine(kLitWindowId, true); }

int32_t CVyrVSKorrix::ReadBackGroundDataLine(uint32_t windowId, bool white) {
  const char* title = white ? "ShadingWhite" : "ShadingBlack";
  // The lines of the last adjustment go first: a failed scan leaves none,
  // never an old line beside a new one of the other colour.
  CVyrImageRasterAndInformation* lines = white ? m_WhiteBackGroundData : m_BlackBackGroundData;
  // Both sides are emptied even for a simplex scan, so a back line from an earlier duplex
  // adjustment does not linger.
  for (uint32_t side = 0; side < kSideCount; ++side) lines[side].SetSize(0);
  CVyrImageRasterAndInformation front;
  if (const int32_t code = ScanAdjustImage(front, windowId); code != kVyrSuccess) return code;
  HexDump(title, front.GetPtr(), front.GetSize(), CLogFile::kLevelInfo);
  std::unique_ptr<CVyrKorrixFilter> filter(CreateFilterObject());
  if (filter == nullptr) {
    LogError("CVyrVSKorrix::ReadBackGroundData, no band filter for the %s background", white ? "lit" : "dark");
    return -1;
  }
  uint32_t rawDebug = 0;
  // The switch counts only when the query answers 0 and the value is not 0, and only in the lit
  // pass.
  const bool writeRaw = white && m_GeneralKey.QueryValue(rawDebug, "shadingRawDebug") == 0 && rawDebug != 0;
  const bool duplex = GetScanSideCount() == 2;
  CVyrImageRasterAndInformation back;
  // A duplex scan arrives as one image; Separate leaves the front in its first argument and puts
  // the back in the second. For simplex, back stays empty and the loops below stop after the
  // front.
  if (duplex && !filter->Separate(front, back)) return -1;
  CVyrImageRasterAndInformation* sides[kSideCount] = {&front, &back};
  const uint32_t sideCount = duplex ? 2 : 1;
  for (uint32_t side = 0; side < sideCount; ++side) {
    if (!filter->ImageExtend16(*sides[side], COMPLETE_IMAGE, kScannerSource, kDriverSource, side)) return -1;
  }
  // Written before the averaging, so the text still has the separate rows of the scan. A file that
  // cannot be written is only logged, since the pass ends with -1 either way.
  if (writeRaw) {
    const char* names[kSideCount] = {"aho.txt", "aho2.txt"};
    for (uint32_t side = 0; side < sideCount; ++side) {
      const std::string path = vyr::platform::JoinPath(vyr::platform::TempFolder(), names[side]);
      if (!WriteRawBackground(*sides[side], path)) {
        LogError("CVyrVSKorrix::ReadBackGroundDataWhite, %s cannot be written", path.c_str());
      }
    }
    LogError("CVyrVSKorrix::ReadBackGroundDataWhite, \"shadingRawDebug\" is set: the lit background went to the "
             "temporary folder as text and the adjustment stops");
    return -1;
  }
  // Averaging goes first, which leaves a single line per side in which to fill the positions the
  // sensor does not read. Both sides are finished before either is stored, so a failure on the
  // back keeps the front out as well.
  for (uint32_t side = 0; side < sideCount; ++side) {
    if (const int32_t code = AverageToOneLine(*sides[side]); code != kVyrSuccess) return code;
    korrix::FillUnreadSensorPositions(*sides[side], side, CVyrKorrixFilter::GetSensorKind());
  }
  for (uint32_t side = 0; side < sideCount; ++side) {
    const std::string name = duplex ? std::string(title) + (side == 0 ? " front" : " back") : std::string(title);
    HexDump(name.c_str(), sides[side]->GetPtr(), sides[side]->GetSize(), CLogFile::kLevelInfo);
    lines[side].Attach(*sides[side]);
  }
  return kVyrSuccess;
}
