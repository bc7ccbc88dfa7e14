// Blankness by ink: the library counts the black pixels of the whole page
// once; the decision is a comparison. Cost: one pass over the page.
#include "imageops/libraries/FilterBlankPageDetection.h"

#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

constexpr double kBlackScale = 1931188;
constexpr double kTopThreshold = 37623;
constexpr double kKnee = 1250;
constexpr uint16_t kShareDenominator = 30000;
constexpr uint32_t kOptionWhole = 257;

}  // namespace

CFilterBlankPageDetection::CFilterBlankPageDetection() {
  if (!LoadLibrary(kLibraryName)) {
    LogError("Error LoadLibrary(\"vyrpix.dll\")");
    return;
  }
  m_lpfnIsBlankPageEx2 = reinterpret_cast<PFN_IsBlankPageEx2>(GetProcAddress("IsBlankPageEx2"));
  if (m_lpfnIsBlankPageEx2 == nullptr) LogError("Error GetProcAddress(\"IsBlankPageEx2\")");
}

int32_t CFilterBlankPageDetection::LevelThreshold(double level) {
  if (level < 50) return static_cast<int32_t>(level * 25);
  return static_cast<int32_t>((kTopThreshold - kKnee) / 50.0 * (level - 50) + kKnee);
}

int32_t CFilterBlankPageDetection::IpFunc(CVyrImageRasterAndInformation& image) {
  const int32_t threshold = LevelThreshold(m_Level);
  // An image whose bytes lie in a file has none in memory to count.
  if (image.GetSize() == 0 || image.GetFileType() == VYR_FILETYPE_TEMPFILE || image.GetPtr() == nullptr) {
    LogError("Img.GetSize() = NULL, CFilterBlankPageDetection::IpFunc(CVyrImageRasterAndInformation& Img)");
    return kEmptyImage;
  }
  if (threshold == 0) {
    m_bBlank = false;
    return 0;
  }
  if (m_lpfnIsBlankPageEx2 == nullptr) {
    LogError("CFilterBlankPageDetection::IpFunc, IsBlankPageEx2 is not bound");
    return static_cast<int32_t>(VYRPIX_E_PARAMETER);
  }
  image.RefreshImageInfo();
  VYRPIXIMAGEINFO copy;
  static_assert(sizeof(copy) == sizeof(VYRIMAGEINFO));
  std::memcpy(static_cast<void*>(&copy), image.GetImageInfo(), sizeof(copy));
  m_Record = VYRPIXBLANKPAGE{};
  m_Record.dwSlice = 128;
  m_Record.wNumerator = 0;
  m_Record.wDenominator = kShareDenominator;
  m_Record.dwPercent = uint32_t{m_Record.wNumerator} * 100 / m_Record.wDenominator;
  // The system's flavour 1 has the set bit white.
  m_Record.dwSetBitWhite = image.GetBps() == 1 && image.GetPixelFlavor() == 1 ? 1 : 0;
  m_Record.dwOption = kOptionWhole;
  // A refused count says nothing about the page: it must not read as an
  // empty, hence blank, page.
  m_bBlank = false;
  if (const uint32_t answer = m_lpfnIsBlankPageEx2(&copy, &m_Record); answer != VYRPIX_OK) {
    LogError("CFilterBlankPageDetection::IpFunc, IsBlankPageEx2 failed(%d)", static_cast<int>(answer));
    return static_cast<int32_t>(answer);
  }
  const double resolution = image.GetXResolution();
  CLogFile::Printf("BlankSkip Calc. Data  Resolution XY-Edge,%d,%d,%d,", static_cast<int>(image.GetXResolution()),
                   static_cast<int>(m_Record.dwEdgeX), static_cast<int>(m_Record.dwEdgeY));
  CLogFile::Printf("ratio of black pixels is %5.2f%%", m_Record.dwBlackPixels * 10000.0 / resolution / kBlackScale);
  m_bBlank = threshold > m_Record.dwBlackPixels / (resolution / 100.0);
  return 0;
}
