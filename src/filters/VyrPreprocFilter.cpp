// The preprocess filter: whether a JPEG page from the scanner stays JPEG
// or is decoded before the band stage, the frame-header patch of a page
// that stays, and the decoding of one that does not.
#include "filters/VyrPreprocFilter.h"

#include <algorithm>
#include <new>

#include "filters/VyrEditPageFilter.h"
#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/codecs/JpegMarkers.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kCompressionJpeg = 128;
// Keeps both sizes within the 16-bit fields of a JPEG frame header: an expected height of 70000 is
// written as 65500.
constexpr int32_t kMaxJpegDimension = 65500;

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

// Every id the band and page filters may still run on a page.
bool IsEveryStepSettled(const CVyrImageRasterAndInformation& image) {
  // The band lists are walked without a length: a negative id ends each one, so the inner loop
  // relies on that terminator.
  for (uint32_t list : {CVyrKorrixFilter::kCommonList, CVyrKorrixFilter::kIndividualList}) {
    for (uint32_t i = 0;; ++i) {
      const int id = CVyrKorrixFilter::GetFilterFuncPtr(list, i);
      if (id < 0) break;
      if (id == ProcessList_End) continue;  // the end step needs no pixels
      if (image.GetProcessFlag(id) == VYR_PROCESS_NOTYET) return false;
    }
  }
  for (uint32_t i = 0; i < CVyrEditPageFilter::kPageListLength; ++i) {
    if (image.GetProcessFlag(CVyrEditPageFilter::GetPageFilterList(i)) == VYR_PROCESS_NOTYET) return false;
  }
  return true;
}

}  // namespace

CVyrPreprocFilter::CVyrPreprocFilter(CVyrSetting* setting)
    : CVyrFilter(setting), m_widthForJpegData{}, m_heightForJpegData{}, m_sizeForJpegData{} {
  // A failed allocation leaves the pointer null instead of throwing; DeCompressionFilter checks it
  // before use, and pages that stay JPEG do not need the codec.
  m_pDecompJpeg.reset(new (std::nothrow) CDecompJpeg);
  // Without the library only the JPEG pages that must be decoded fail.
  if (m_pDecompJpeg != nullptr) m_pDecompJpeg->Init();
}

CVyrPreprocFilter::~CVyrPreprocFilter() = default;

bool CVyrPreprocFilter::SetJpegData(uint32_t side, int32_t width, int32_t height, uint64_t size) {
  if (side >= kSideCount) return false;
  // The values are stored unchecked and stay until the next call for the side, so a new JPEG page
  // needs its own call first.
  m_widthForJpegData[side] = width;
  m_heightForJpegData[side] = height;
  m_sizeForJpegData[side] = size;
  return true;
}

bool CVyrPreprocFilter::IsOnlyJpegAcceptedProcess(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrPreprocFilter::IsOnlyJpegAcceptedProcess start");
  // False is a verdict, not an error: PageFilterCore then decodes the JPEG page.
  if (!IsEveryStepSettled(image)) return false;
  if (image.m_AssistantInformation.bRequestSense != 0) return false;
  if (m_pSetting->IsPrescan(CVyrSetting::DRIVER, KeysOf(image).Side())) return false;
  CLogFile::Printf("CVyrPreprocFilter::IsOnlyJpegAcceptedProcess end (all process accept jpeg image)");
  return true;
}

bool CVyrPreprocFilter::PageFilter(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrPreprocFilter::PageFilter start");
  if (!PageFilterCore(image, IsOnlyJpegAcceptedProcess(image))) {
    LogError("CVyrPreprocFilter::PageFilter, PageFilterCore failed");
    return false;
  }
  CLogFile::Printf("CVyrPreprocFilter::PageFilter end");
  return true;
}

bool CVyrPreprocFilter::PageFilterDuplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) {
  CLogFile::Printf("CVyrPreprocFilter::PageFilterDuplex start");
  const int32_t frontType = KeysOf(front).feedingType;
  const int32_t backType = KeysOf(back).feedingType;
  // The sheet must have one feeding type because the duplex filter setting below is looked up with
  // the front's type alone.
  if (frontType != backType) {
    LogError("CVyrPreprocFilter::PageFilterDuplex, different FeedingType(frontType=%d, backType=%d)", frontType,
             backType);
    return false;
  }
  // Each side is judged alone, so without the duplex filter the front may stay JPEG while the back
  // is decoded.
  bool frontOnlyJpeg = IsOnlyJpegAcceptedProcess(front);
  bool backOnlyJpeg = IsOnlyJpegAcceptedProcess(back);
  // Both sides go through the duplex page filter, which needs pixels.
  if (m_ImageSetting.IsDuplexFilterOn(ToIndex(frontType))) {
    frontOnlyJpeg = false;
    backOnlyJpeg = false;
  }
  if (!PageFilterCore(front, frontOnlyJpeg)) {
    LogError("CVyrPreprocFilter::PageFilterDuplex, PageFilterCore(first) failed");
    return false;
  }
  // The front has already been patched or decoded in place here, and a failure of the back does
  // not undo that.
  if (!PageFilterCore(back, backOnlyJpeg)) {
    LogError("CVyrPreprocFilter::PageFilterDuplex, PageFilterCore(second) failed");
    return false;
  }
  CLogFile::Printf("CVyrPreprocFilter::PageFilterDuplex end");
  return true;
}

bool CVyrPreprocFilter::PageFilterCore(CVyrImageRasterAndInformation& image, bool onlyJpegAcceptedProcess) {
  CLogFile::Printf("CVyrPreprocFilter::PageFilterCore start(bOnlyJpegAcceptedProcess=%s)",
                   TrueFalse(onlyJpegAcceptedProcess));
  const uint32_t side = KeysOf(image).Side();
  if (image.GetCompType() == kCompressionJpeg) {
    // Settled steps are not enough to stay JPEG: when the host's window asks for another
    // compression, the page is still decoded.
    const bool hostWantsJpeg = m_pSetting->GetCompType(CVyrSetting::DRIVER, side, 0) == kCompressionJpeg;
    if (hostWantsJpeg && onlyJpegAcceptedProcess) {
      if (!KeepAsJpeg(image, side)) return false;
    } else if (!DeCompressionFilter(image, COMPLETE_IMAGE, side)) {
      LogError("CVyrPreprocFilter::PageFilterCore, DeCompressionFilter failed");
      return false;
    }
  }
  CLogFile::Printf("CVyrPreprocFilter::PageFilterCore end");
  return true;
}

bool CVyrPreprocFilter::KeepAsJpeg(CVyrImageRasterAndInformation& image, uint32_t side) {
  const int32_t width = side < kSideCount ? std::min(m_widthForJpegData[side], kMaxJpegDimension) : 0;
  const int32_t height = side < kSideCount ? std::min(m_heightForJpegData[side], kMaxJpegDimension) : 0;
  // A file-mode page yields no pointer here, so size becomes 0 and the check below refuses it.
  uint8_t* data = image.IsFileMode() ? nullptr : image.GetPtr();
  const uint32_t size = data != nullptr ? image.GetSize() : 0;
  size_t frame = jpegmarkers::kNotFound;
  // A bare JPEG stream begins FF D8, so a leading FF FF tells the block layout apart. A block gets
  // no frame search and no patch; only its image information and size are updated.
  const bool block = size >= 2 && data[0] == 0xFF && data[1] == 0xFF;  // an image block, not a bare stream
  if (size >= 2 && !block) frame = jpegmarkers::FindSof0BeforeEoi(data, size);
  // These checks come before the first write to the page, so a refusal here leaves its bytes and
  // information as they were.
  if (side >= kSideCount || size < 2 || (!block && frame == jpegmarkers::kNotFound)) {
    LogError("CVyrPreprocFilter::PageFilter, SetJpegDimension failed(width=%d, height=%d)", width, height);
    return false;
  }
  // Height goes before width, the order in which the frame header stores them; both are int32_t,
  // so swapped arguments would compile unnoticed.
  if (!block) jpegmarkers::PatchFrameSize(data, size, frame, height, width);

  image.RefreshImageInfo();
  VYRIMAGEINFO& info = image.m_vyrImageInfo;
  info.lWidth = width;
  info.lHeight = height;
  // One byte per sample: 2480 pixels of 3 samples give a line of 7440 bytes.
  info.lSync = width * info.lSpp;
  const uint64_t sent = m_sizeForJpegData[side];
  // The 64-bit size is bounded before it is narrowed; without that, 4294967396 bytes would be cast
  // to 100.
  if (sent > CVyrImageRaster::kMaxImageBytes || !image.CVyrImageRaster::SetSize(static_cast<uint32_t>(sent))) {
    LogError("CVyrPreprocFilter::PageFilterCore, SetSize(%d) failed", static_cast<int32_t>(sent));
    return false;
  }
  image.RefreshImageInfo();
  return true;
}

bool CVyrPreprocFilter::DeCompressionFilter(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  // The status and side arguments are ignored: the side comes from the page's own keys, read
  // before the information is parked below.
  const uint32_t side = KeysOf(image).Side();
  if (side >= kSideCount || m_pSetting->GetCompType(CVyrSetting::SCANNER, side, 0) != kCompressionJpeg) return true;
  // The expected size replaces the stream's when it is above 0; a negative
  // one is no size at all.
  const int32_t width = m_widthForJpegData[side];
  const int32_t height = m_heightForJpegData[side];
  if (width < 0) {
    LogError("DeCompressionFilter failed.  invalid m_widthForJpegData(=%d)", width);
    return false;
  }
  if (height < 0) {
    LogError("DeCompressionFilter failed.  invalid m_heightForJpegData(=%d)", height);
    return false;
  }
  if (m_pDecompJpeg == nullptr) {
    LogError("DeCompressionFilter failed.  m_pDecompJpeg error 0x%08x", 0x8007000Eu);
    return false;
  }
  // The page's information is set aside while the codec works on the raster. It is put back before
  // the result is checked, so a failed decode also returns the page with its information.
  CVyrImageRasterAndInformation parked;
  parked.TakeInformation(image);
  rst::CVyrRaster sideData;
  const int32_t code =
      m_pDecompJpeg->Process(image, width, height, m_pSetting->GetXResolution(CVyrSetting::SCANNER, side, 0),
                             m_pSetting->GetYResolution(CVyrSetting::SCANNER, side, 0), sideData);
  image.TakeInformation(parked);
  // Only negative codes are failures; zero and positive results count as decoded.
  if (code < 0) {
    LogError("DeCompressionFilter failed.  m_pDecompJpeg error 0x%08x", static_cast<uint32_t>(code));
    return false;
  }
  return true;
}

// ------------------------------------------------------------ special band operations

bool CVyrPreprocFilter::SpecialFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, uint32_t) {
  return true;
}
// The special operations answer true without touching the image, because false is this class's
// sign of a failed page.
bool CVyrPreprocFilter::SpecialFilter(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }
bool CVyrPreprocFilter::SpecialFilter_First(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }
bool CVyrPreprocFilter::FourPointDetectionFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&) {
  return true;
}
bool CVyrPreprocFilter::FourPointDetectionFilter(CVyrImageRasterAndInformation&, uint32_t) { return true; }
bool CVyrPreprocFilter::SpecialFilter_Second(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }
