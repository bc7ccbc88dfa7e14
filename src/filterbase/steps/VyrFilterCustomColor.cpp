// The custom colours of the host: dropped out of a colour page or
// emphasised in it while it becomes gray, either by the library's
// full-colour drop (one colour, its hue range, saturation and value) or by
// the scanner's own lattice filter done in software (the cells of the
// scanner's 9 x 9 x 9 colour lattice that hold the colour).
//
// Both replace the page's raster; its detection results, step states and
// side data wait in a holder meanwhile and come back on every path, so a
// failing library leaves the page its information.
#include <algorithm>
#include <cmath>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/CustomColorCreater.h"
#include "imageops/libraries/VyrFullColorDrop.h"
#include "imageops/libraries/VyrFullColorDrop2.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

// A hue is held to this limit, not wrapped: 400 becomes 360, which HSVToRGB treats as hue 0.
constexpr uint32_t kMaxHue = 360;
constexpr uint32_t kRangeLimit = 360;  // registry ranges below it are taken
constexpr uint32_t kByteLimit = 256;   // registry saturations and values below it

// Takes a channel in 0 to 1 and cuts the fraction off, so 0.5 gives 127. The clamp comes first
// because converting a double outside the byte's range is undefined.
uint8_t ToByte(double unit) { return static_cast<uint8_t>(std::clamp(unit * 255, 0.0, 255.0)); }

// The information of a page kept aside while a wrapper replaces its raster.
class InformationAside {
 public:
  // The page is without its information while this object lives, so whatever is looked up by the
  // page's keys or side has to be read before it is built.
  explicit InformationAside(CVyrImageRasterAndInformation& image) : m_image(image) { m_holder.TakeInformation(image); }
  // Runs when the scope is left, including the early return after a failed library call. The page
  // must therefore outlive this object.
  ~InformationAside() { m_image.TakeInformation(m_holder); }
  // A copy would give its own holder back to the same page a second time.
  InformationAside(const InformationAside&) = delete;
  InformationAside& operator=(const InformationAside&) = delete;

 private:
  CVyrImageRasterAndInformation& m_image;
  CVyrImageRasterAndInformation m_holder;
};

}  // namespace

// What differs between drop-out and emphasis, so that RunCustomColor serves both: the direction,
// the name for the log and the three registry values that may override the host's settings.
struct CVyrFilter::CustomColorKind {
  bool dropOut;
  const char* name;  // the _Org step's, for its log lines
  const char* rangeValue;
  const char* saturationValue;
  const char* valueValue;
};

// Takes the hue in degrees and saturation and value in 0 to 1. The circle is split into six
// sectors of 60 degrees; in each, one channel holds the value, one the low level p, and the third
// lies between them. Hue 210, saturation 0.5 and value 0.8 give sector 3 with f = 0.5, p = 0.4 and
// q = 0.6, so the colour is (0.4, 0.6, 0.8). A negative hue would index before the table.
void CVyrFilter::HSVToRGB(double hue, double saturation, double value, double& red, double& green, double& blue) {
  const double h = hue / 60;
  const double whole = std::trunc(h);
  // The remainder brings hue 360 back to sector 0. The fraction below is taken from the whole part
  // before that, so it is 0 there and the result equals that of hue 0.
  const int sector = static_cast<int>(whole) % 6;
  const double f = h - whole;
  const double p = value * (1 - saturation);
  const double q = value * (1 - f * saturation);
  const double t = value * (1 - (1 - f) * saturation);
  const double rgb[6][3] = {{value, t, p}, {q, value, p}, {p, value, t},
                            {p, q, value}, {t, p, value}, {value, p, q}};
  red = rgb[sector][0];
  green = rgb[sector][1];
  blue = rgb[sector][2];
}

// The side argument is not used: RunCustomColor takes side and window from the page's own keys.
bool CVyrFilter::CustomColorDropOut(CVyrImageRasterAndInformation& image, uint32_t) {
  CLogFile::Printf("CVyrFilter::CustomColorDropOut Start");
  return CustomColorDropOut_Org(image);
}

bool CVyrFilter::CustomColorEmphasis(CVyrImageRasterAndInformation& image, uint32_t) {
  CLogFile::Printf("CVyrFilter::CustomColorEmphasis Start");
  return CustomColorEmphasis_Org(image);
}

bool CVyrFilter::CustomColorDropOut_Org(CVyrImageRasterAndInformation& image) {
  static const CustomColorKind kDropOut = {true, "CVyrFilter::CustomColorDropOut_Org", "CUSTOM_COLOR_DROPOUT_RANGE",
                                           "CUSTOM_COLOR_DROPOUT_SATURATION", "CUSTOM_COLOR_DROPOUT_VALUE"};
  return RunCustomColor(image, kDropOut);
}

bool CVyrFilter::CustomColorEmphasis_Org(CVyrImageRasterAndInformation& image) {
  static const CustomColorKind kEmphasis = {false, "CVyrFilter::CustomColorEmphasis_Org",
                                            "CUSTOM_COLOR_EMPHASIS_RANGE", "CUSTOM_COLOR_EMPHASIS_SATURATION",
                                            "CUSTOM_COLOR_EMPHASIS_VALUE"};
  return RunCustomColor(image, kEmphasis);
}

bool CVyrFilter::RunCustomColor(CVyrImageRasterAndInformation& image, const CustomColorKind& kind) {
  CLogFile::Printf("%s Start", kind.name);
  CVyrFullColorDrop drop;
  // Done before the page is touched, so a library that cannot start leaves the raster as it was.
  if (!drop.Init()) {
    LogError("%s Init Error", kind.name);
    return false;
  }
  const ImageKeys keys = KeysOf(image);
  const CVyrFilterSettingsElement* element = m_pSetting->FilterSettingsAt(kDriverSource, keys.Side(), keys.Window());
  const SCANFILTERSETTINGS* record = element != nullptr ? element->Record() : nullptr;
  uint32_t colour = 0;
  // A window without a settings element is no error here: the colour stays 0 and the step goes on.
  if (element != nullptr) {
    colour = kind.dropOut ? element->GetFirstCustomDropoutColor() : element->GetFirstCustomEmphasisColor();
  }
  uint32_t range = ff::Word(record, kind.dropOut ? ff::kCustomDropoutColorRange : ff::kCustomEmphasisColorRange);
  const bool hsv = (ff::Word(record, ff::kFlags104) & ff::kHsvForCustomColorBit) != 0;

  double saturation = 0;
  double value = 0;
  if (hsv) {
    // In the HSV form the colour word holds the hue in its low 16 bits, then the saturation and
    // the value in a byte each. 0xFFFF00F0 is hue 240 with saturation and value 255.
    const double hue = std::min(colour & 0xFFFF, kMaxHue);
    saturation = (colour >> 16) & 0xFF;
    value = colour >> 24;
    double red = 0;
    double green = 0;
    double blue = 0;
    HSVToRGB(hue, saturation / 255, value / 255, red, green, blue);
    // The library gets red in the lowest byte in both cases, so the HSV word is replaced by its
    // RGB form. Hue 240 at full saturation and value becomes 0x00FF0000. Saturation and value keep
    // the host's numbers and are not worked out again from the rounded bytes.
    colour = uint32_t{ToByte(red)} | uint32_t{ToByte(green)} << 8 | uint32_t{ToByte(blue)} << 16;
    CLogFile::Printf("%s, HSV case (H=%f, S=%f, V=%f, color=%d)", kind.name, hue, saturation, value,
                     static_cast<int32_t>(colour));
  } else {
    const double red = (colour & 0xFF) / 255.0;
    const double green = ((colour >> 8) & 0xFF) / 255.0;
    const double blue = ((colour >> 16) & 0xFF) / 255.0;
    // An RGB colour brings no saturation or value of its own, so both are derived on the 0 to 255
    // scale: value from the largest channel, saturation from the spread relative to it. Channels
    // 200, 100 and 100 give saturation 127.5, handed on as 127. Black is caught because it would
    // divide by zero.
    const double high = std::max({red, green, blue});
    value = high * 255;
    saturation = high == 0 ? 0 : (high - std::min({red, green, blue})) / high * 255;
  }
  uint32_t override = 0;
  // A registry number wins over the host's only when it is readable and below its limit; otherwise
  // the earlier one stays. A saturation of 255 is taken, 256 is ignored. The overrides do not
  // alter the colour itself, only what goes along with it.
  if (ReadFilterValue(kind.rangeValue, override) && override < kRangeLimit) range = override;
  if (ReadFilterValue(kind.saturationValue, override) && override < kByteLimit) saturation = override;
  if (ReadFilterValue(kind.valueValue, override) && override < kByteLimit) value = override;

  // Saturation and value lie in 0 to 255 on every path to here, so the casts only drop a fraction.
  if (!drop.SetInfo(&colour, range, kind.dropOut, static_cast<uint8_t>(saturation), static_cast<uint8_t>(value))) {
    LogError("%s SetFullColorDrop Error", kind.name);
    return false;
  }
  {
    // The inner block ends the object's life before the closing log line, so the page has its
    // information back by then.
    InformationAside aside(image);
    if (!drop.FullColorDrop(image)) {
      LogError("%s FullColorDrop Error", kind.name);
      return false;
    }
  }
  CLogFile::Printf("%s End", kind.name);
  return true;
}

// Builds the lattice cells for one colour. Two sides are needed: `side` with `window` finds the
// host's colour settings, `sideRead` the gamma block sent to the scanner.
bool CVyrFilter::GetReadCustom(rst::CVyrVectorBuffer& data, uint32_t side, uint32_t sideRead, uint32_t window,
                               uint8_t dropOut) {
  const CVyrFilterSettingsElement* element = m_pSetting->FilterSettingsAt(kDriverSource, side, window);
  const SCANFILTERSETTINGS* record = element != nullptr ? element->Record() : nullptr;
  CUSTOMCOLORINFO info;
  ClearCustomColorInfo(info);
  uint32_t colour = 0;
  if (element != nullptr) {
    colour = dropOut != 0 ? element->GetFirstCustomDropoutColor() : element->GetFirstCustomEmphasisColor();
  }
  // The word is split lowest byte first and not converted: 0xFFFF00F0 becomes F0, 00, FF, FF, and
  // bHsv says how to read it.
  for (int n = 0; n < 4; ++n) info.color[n] = static_cast<uint8_t>(colour >> (8 * n));
  info.dwRange = ff::Word(record, dropOut != 0 ? ff::kCustomDropoutColorRange : ff::kCustomEmphasisColorRange);
  info.bHsv = (ff::Word(record, ff::kFlags104) & ff::kHsvForCustomColorBit) != 0 ? 1 : 0;
  info.bPaleCellTest = dropOut != 0 ? 0 : 1;

  const CVyrSendData* block = m_pSetting->SendDataAt(CVyrSetting::kSendFullColorGamma, kScannerSource, sideRead, 0);
  rst::CVyrVectorBuffer gamma;
  // A missing or empty gamma block is accepted here and leaves the buffer empty; only a failed
  // copy ends the call. CustomColorFilter_EmulateHardware has already refused such a block before
  // it calls.
  if (block != nullptr && block->GetSize() != 0 &&
      !gamma.Copy(block->GetData(), block->GetSize())) {
    LogError("CVyrFilter::GetReadCustom, CVyrSendData setsize failed");
    return false;
  }
  CCustomColorCreater creater;
  if (!creater.SetInfo(info, gamma.GetData(), gamma.GetSize())) {
    LogError("CVyrFilter::GetReadCustom, creater.SetInfo failed");
    return false;
  }
  if (!creater.CreateCustomColorData(data)) {
    LogError("CVyrFilter::GetReadCustom, creater.CreateCustomColorData failed");
    return false;
  }
  return true;
}

bool CVyrFilter::CustomColorFilter_EmulateHardware(CVyrImageRasterAndInformation& image, uint32_t,
                                                   uint8_t dropOut) {
  static const char* const kName = "CVyrFilter::CustomColorFilter_EmulateHardware";
  CLogFile::Printf("%s Start", kName);
  // This step has to come before the sRGB conversion; a page already converted is refused with its
  // raster unchanged.
  if (image.GetProcessFlag(ProcessList_SRGBConversion) == VYR_PROCESS_DONE) {
    CLogFile::Printf("CVyrFilter::GetFilterState_SRGBConversion, DONE");
    LogError("%s not support!! SRGBConversion.", kName);
    return false;
  }
  CLogFile::Printf("CVyrFilter::GetFilterState_SRGBConversion, NOTYET");
  const uint32_t sideRead = GetScannerSide(image);
  const CVyrSendData* block = m_pSetting->SendDataAt(CVyrSetting::kSendFullColorGamma, kScannerSource, sideRead, 0);
  // A missing or empty block fails without an error line of its own, unlike a block of the wrong
  // size.
  if (block == nullptr || block->GetSize() == 0) return false;
  if (block->GetSize() != CCustomColorCreater::kGammaBlockSize) {
    LogError("%s Invalid FullColorGammaSize!", kName);
    return false;
  }
  CVyrFullColorDrop2 drop;
  drop.PrepareColorLattice();
  drop.SetEmphasis(dropOut == 0);
  const ImageKeys keys = KeysOf(image);
  rst::CVyrVectorBuffer cells;
  if (!GetReadCustom(cells, keys.Side(), sideRead, keys.Window(), dropOut)) {
    LogError("%s GetReadCustom failed!!", kName);
    return false;
  }
  // The lattice takes entries of two bytes, and the halved size below is their count. An odd size
  // would lose its last byte in that division.
  if (cells.GetSize() % 2 != 0) {
    LogError("%s Invalid FullColorGammaSize!", kName);
    return false;
  }
  if (!drop.SetColorLattice(cells.GetData(), cells.GetSize() / 2)) {
    LogError("%s, SetConvertTable failed", kName);
    return false;
  }
  {
    // The lattice is complete by now, so the failures above never reach the raster or the page's
    // information.
    InformationAside aside(image);
    if (!drop.FullColorDrop(image)) {
      LogError("%s, FullColorDrop failed", kName);
      return false;
    }
  }
  CLogFile::Printf("%s End", kName);
  return true;
}
