// CVyrTableOut: table binarisation of a gray page through lutbin.dll
// (Table_Bina_Ex): text stays black on a background that shades slowly,
// because each pixel is weighed against the mean of its own neighbourhood.
// The page is replaced by the 1-bit result (flavour 0, no line padding);
// a refusal leaves the page gray with its information. One object serves
// one call of the text-enhancement step.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/lutbin/LutBinApi.h"

class CVyrTableOut : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "lutbin.dll";
  static constexpr uint32_t kDefaultLevel = 128;

  CVyrTableOut() = default;
  ~CVyrTableOut() override = default;

  // Loads the library and binds Table_Bina_Ex; false when either fails.
  virtual bool Init();
  void SetLevel(uint32_t level) { m_Level = level; }
  uint32_t GetLevel() const { return m_Level; }
  // True when the page (8-bit gray, in memory) now holds the 1-bit result.
  bool IpFunc(CVyrImageRasterAndInformation& page);

  // The library's brightness for a window level: 128 is neutral (0), 1
  // the darkest (50), 255 the lightest (-50).
  static int32_t BrightnessOf(uint32_t level);

 protected:
  PFN_Table_Bina_Ex m_lpfnTableBinaEx = nullptr;
  uint32_t m_Level = kDefaultLevel;
};
