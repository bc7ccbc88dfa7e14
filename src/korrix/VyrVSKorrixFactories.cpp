// The Korrix scanner object's filter factories, and the shading-line files
// a developer may load instead of the calibration's lines.
//
// The band filter of a scan carries what the calibration left in the
// scanner object: the shading lines, the background averages and, with warp
// correction, the background images. With "ShadingFromFile" set, a side
// without calibrated lines asks the user for two text files (black, then
// white); a file that cannot be had only shows a message and the filter
// goes on without that line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "filters/VyrResamplingFilter.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "platform/Platform.h"

namespace {

// Lines of a shading file are read with room for 99 characters.
constexpr int kLineCharacters = 100;

template <class Filter>
Filter* MakeFilter(CVyrSetting* setting) {
  try {
    return new Filter(setting);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

class TextFile {
 public:
  explicit TextFile(const std::string& path) : m_file(std::fopen(path.c_str(), "r")) {}
  ~TextFile() {
    if (m_file != nullptr) std::fclose(m_file);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  // The next line as a decimal number; false at the end of the file.
  bool ReadNumber(long long& value) {
    char line[kLineCharacters];
    if (std::fgets(line, sizeof(line), m_file) == nullptr) return false;
    value = std::strtoll(line, nullptr, 10);
    return true;
  }

 private:
  FILE* m_file;
};

}  // namespace

VyrShadingFile ReadShadingFile(const std::string& path, uint32_t maxSamples) {
  VyrShadingFile result;
  TextFile file(path);
  if (!file.IsOpen()) return result;
  long long count = 0;
  if (!file.ReadNumber(count)) {
    result.status = VyrShadingFile::Status::kEmpty;
    return result;
  }
  result.declared = count < 1 ? 0 : count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
  if (result.declared > maxSamples) {
    result.status = VyrShadingFile::Status::kTooManySamples;
    return result;
  }
  result.samples.assign(result.declared, 0);
  for (uint16_t& sample : result.samples) {
    long long value = 0;
    if (!file.ReadNumber(value)) break;  // a short file leaves the rest at 0
    sample = static_cast<uint16_t>(value);
  }
  result.status = VyrShadingFile::Status::kRead;
  return result;
}

// ------------------------------------------------------------ the factories

uint32_t CVyrVSKorrix::GetScanSideCount() const { return m_ScanData[CVyrSetting::SCANNER].GetSize() == 1 ? 1 : 2; }

void CVyrVSKorrix::CopyBackGroundAverages(CVyrFilter& filter) const {
  filter.SetBackGroundAverage(FRONT, m_BackGroundAverage[FRONT]);
  if (GetScanSideCount() == 2) filter.SetBackGroundAverage(BACK, m_BackGroundAverage[BACK]);
}

CVyrKorrixFilter* CVyrVSKorrix::CreateFilterObject() {
  CVyrKorrixFilter* filter =
      IsResamplingOn() ? MakeFilter<CVyrKorrixFilterForResampling>(this) : MakeFilter<CVyrKorrixFilter>(this);
  if (filter == nullptr) return nullptr;
  const bool shadingFromFile = m_GeneralKey.QueryDWORDValue("ShadingFromFile", 0) != 0;
  for (uint32_t side = FRONT; side < GetScanSideCount(); ++side) {
    if (m_BlackShadingData[side].GetSize() > 0 && m_WhiteShadingData[side].GetSize() > 0) {
      if (!filter->SetShadingData(m_BlackShadingData[side], m_WhiteShadingData[side], side)) {
        LogError("CVyrVSKorrix::CreateFilterObject SetShadingData failed");
        delete filter;
        return nullptr;
      }
    } else if (shadingFromFile) {
      if (!LoadShadingFile(*filter, side, false) || !LoadShadingFile(*filter, side, true)) {
        delete filter;
        return nullptr;
      }
    }
  }
  CopyBackGroundAverages(*filter);
  if (IsCorrectWarpSelected()) {
    for (uint32_t side = FRONT; side <= BACK; ++side) {
      if (GetWindowCount(CVyrSetting::SCANNER, side) == 0) continue;
      if (!filter->SetBackgroundImageData(m_BackgroundImage[side], side)) {
        LogError("CVyrVSKorrix::CreateFilterObject SetBackgroundImageData(%s) failed", GetSideName(side));
        delete filter;
        return nullptr;
      }
    }
  }
  return filter;
}

CVyrKorrixFilter* CVyrVSKorrix::CreateDriverFilterObject() { return MakeFilter<CVyrKorrixFilter>(this); }

CVyrPreprocFilter* CVyrVSKorrix::CreatePreprocFilterObject() {
  CVyrPreprocFilter* filter = MakeFilter<CVyrPreprocFilter>(this);
  if (filter != nullptr) CopyBackGroundAverages(*filter);
  return filter;
}

CVyrEditPageFilter* CVyrVSKorrix::CreatePageFilterObject() {
  CVyrEditPageFilter* filter = MakeFilter<CVyrEditPageFilter>(this);
  if (filter != nullptr) CopyBackGroundAverages(*filter);
  return filter;
}

// The page filter of a prescan, around a band filter of its own. Without
// that band filter it could only deliver the page unprocessed: it is not
// made then, and the batch fails.
CVyrEditPageFilter* CVyrVSKorrix::CreateResamplingFilterObject() {
  CVyrKorrixFilter* band = CreateFilterObject();
  if (band == nullptr) {
    LogError("CVyrVSKorrix::CreateResamplingFilterObject, CreateFilterObject failed");
    return nullptr;
  }
  CVyrResamplingFilter* filter = nullptr;
  try {
    filter = new CVyrResamplingFilter(this, band);
  } catch (const std::bad_alloc&) {
    delete band;
    return nullptr;
  }
  CopyBackGroundAverages(*filter);
  return filter;
}

// ------------------------------------------------------------ shading files

uint32_t CVyrVSKorrix::GetMaxShadingSamples() const {
  // The inquiry gives both widths in pixels of the sensor's own resolution,
  // the finest the scanner reads.
  const CVyrInquiryExData& inquiry = m_InquiryEx[CVyrSetting::SCANNER];
  const uint64_t widest = std::max(inquiry.GetMaxWidth(), inquiry.GetPlatenWidth());
  return static_cast<uint32_t>(std::min<uint64_t>(widest * 3, UINT32_MAX));
}

bool CVyrVSKorrix::LoadShadingFile(CVyrKorrixFilter& filter, uint32_t side, bool white) {
  vyr::platform::OpenFileRequest request;
  request.title = white ? "Select ShadingWhite data" : "Select ShadingBlack data";
  request.filters = {{"log files", "*.log"}, {"All files", "*.*"}};
  request.proposedName = white ? "ShadingWhiteData.log" : "ShadingBlackData.log";
  std::string path;
  uint32_t dialogError = 0;
  if (!vyr::platform::ChooseFileToOpen(request, path, dialogError)) {
    vyr::platform::ShowMessageBox(vyr::platform::SystemMessageText(dialogError));
    return true;
  }
  const uint32_t limit = GetMaxShadingSamples();
  VyrShadingFile file = ReadShadingFile(path, limit);
  switch (file.status) {
    case VyrShadingFile::Status::kCannotOpen:
      LogError("CVyrVSKorrix::CreateFilterObject, the shading file %s cannot be read", path.c_str());
      vyr::platform::ShowMessageBox(vyr::platform::SystemMessageText(dialogError));
      return true;
    case VyrShadingFile::Status::kEmpty:
      return true;
    case VyrShadingFile::Status::kTooManySamples: {
      LogError("CVyrVSKorrix::CreateFilterObject, the shading file %s states %u samples, more than the %u of a line",
               path.c_str(), file.declared, limit);
      char text[160];
      std::snprintf(text, sizeof(text), "The file states %u samples; a shading line holds at most %u.", file.declared,
                    limit);
      vyr::platform::ShowMessageBox(text);
      return true;
    }
    case VyrShadingFile::Status::kRead:
      break;
  }
  // A black file holds the sensor's dark levels as the debug dump writes
  // them; the filter keeps its black line at a sixteenth of those, as it
  // does for a line from the calibration.
  if (!white) {
    for (uint16_t& sample : file.samples) sample = static_cast<uint16_t>(sample >> 4);
  }
  CVyrImageRasterAndInformation& line = white ? m_WhiteBackGroundData[side] : m_BlackBackGroundData[side];
  const uint32_t bytes = static_cast<uint32_t>(file.samples.size() * sizeof(uint16_t));
  if (!line.CVyrImageRaster::SetSize(bytes)) {
    LogError("CVyrVSKorrix::CreateFilterObject, no memory for a shading line of %u bytes", bytes);
    return false;
  }
  if (bytes > 0) std::memcpy(line.GetPtr(), file.samples.data(), bytes);
  if (!filter.SetShadingRawData(line, side, white)) {
    LogError("CVyrVSKorrix::CreateFilterObject, SetShadingRawData(%s) failed", GetSideName(side));
    return false;
  }
  return true;
}
