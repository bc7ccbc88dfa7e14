// Table binarisation: the page's lines are padded to whole words (the
// library's and the result's line form), the 1-bit destination is made
// with the page's geometry and carries the page's information while the
// library runs; on success it becomes the page. Cost: the library's, a
// constant number of operations per pixel, plus one copy of the result.
#include "imageops/libraries/VyrTableOut.h"

#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

namespace {

constexpr int32_t kBlackIsSet = 0;

}  // namespace

bool CVyrTableOut::Init() {
  FreeLibrary();
  m_lpfnTableBinaEx = nullptr;
  if (!LoadLibrary(kLibraryName)) {
    LogError("LoadLibrary(\"%s\") failed. (%d)", kLibraryName, vyr::platform::GetLastErrorValue());
    LogError("Error LoadLibrary(\"lutbin.dll\")");
    return false;
  }
  m_lpfnTableBinaEx = reinterpret_cast<PFN_Table_Bina_Ex>(GetProcAddress("Table_Bina_Ex"));
  if (m_lpfnTableBinaEx == nullptr) {
    LogError("Error GetProcAddress(\"Table_Bina_Ex\")");
    return false;
  }
  return true;
}

int32_t CVyrTableOut::BrightnessOf(uint32_t level) {
  // 32-bit, truncating toward zero, as the window's level always was read.
  const auto scaled = static_cast<int32_t>(101u - 101u * level);
  return 50 + scaled / 255;
}

bool CVyrTableOut::IpFunc(CVyrImageRasterAndInformation& page) {
  if (m_lpfnTableBinaEx == nullptr) {
    LogError("CVyrTableOut::IpFunc, Table_Bina_Ex is not bound");
    return false;
  }
  if (page.GetBpp() != 8 || page.GetCompType() != COMPTYPE_NONE || page.IsFileMode() || page.GetWidth() == 0 ||
      page.GetHeight() == 0) {
    LogError("CVyrTableOut::IpFunc, the page is no 8-bit gray page in memory (bpp=%d)",
             static_cast<int>(page.GetBpp()));
    return false;
  }
  if (!page.SetPack4()) return false;
  // The library reads sync x height bytes: the buffer must hold them.
  if (page.GetPtr() == nullptr || page.GetSize() < uint64_t{page.GetSync()} * page.GetHeight()) {
    LogError("CVyrTableOut::IpFunc, the page does not hold its lines");
    return false;
  }
  VYRIMAGEINFO shape{};
  shape.cbSize = kVyrImageInfoSize;
  shape.lWidth = static_cast<int32_t>(page.GetWidth());
  shape.lHeight = static_cast<int32_t>(page.GetHeight());
  shape.lSync = static_cast<int32_t>(((page.GetWidth() + 31) & ~31u) / 8);
  shape.lBps = 1;
  shape.lSpp = 1;
  shape.lXResolution = static_cast<int32_t>(page.GetXResolution());
  shape.lYResolution = static_cast<int32_t>(page.GetYResolution());
  CVyrImageRasterAndInformation result;
  if (!result.CreateImageEx(&shape)) return false;
  result.TakeInformation(page);

  LUTBINSOURCE source;
  source.lpData = page.GetPtr();
  source.dwSync = page.GetSync();
  source.dwHeight = page.GetHeight();
  source.lAreaRight = static_cast<int32_t>(page.GetWidth());
  source.lAreaBottom = static_cast<int32_t>(page.GetHeight());
  LUTBINDESTINATION destination;
  destination.lpData = result.GetPtr();
  destination.dwDataSize = result.GetSize();
  destination.dwSync = result.GetSync();
  const int32_t answer = m_lpfnTableBinaEx(source, destination, BrightnessOf(m_Level));
  CLogFile::Printf("CTableOutEx return %d", answer);
  if (answer != LUTBIN_OK) {
    LogError("CTableOutEx failed %d", answer);
    page.TakeInformation(result);
    return false;
  }
  // The library's set bit is white: the system's flavour 0 has it black.
  result.InvertImage();
  result.SetPixelFlavor(kBlackIsSet);
  result.SetPack1();
  page.Attach(result);
  return true;
}
