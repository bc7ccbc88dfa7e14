/*
 * Carries a curved page through three stages whose results pass between calls as library handles.
 * SetGammaInfo keeps a gamma handle in m_ullGamma, Detect hands it to the library and hangs the
 * contour it gets back on the image, and CorrectWarp reads that contour from the image, has a
 * second image filled and swaps it in. So Detect must have run on an image before CorrectWarp. The
 * release entry is also kept per side in g_release, outside the objects, because contour holders
 * call it without knowing which object made them.
 */
#include "imageops/libraries/CorrectWarp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"

namespace {

// The release entry each side's object has bound, for the contour holders
// it made: they release through it however long they outlive the call.
std::atomic<PFN_ReleaseWarpCorrectionHandle> g_release[CCorrectWarp::kSides];

// A holder's callback receives only the handle, so the side is fixed at compile time and each side
// gets a plain function of its own.
template <uint32_t Side>
int32_t ReleaseThroughSide(void* handle) {
  // Loaded once, so the null test and the call below see the same pointer even if another thread
  // publishes a new one in between.
  const PFN_ReleaseWarpCorrectionHandle release = g_release[Side].load();
  // Without the library the handle went with it.
  if (release == nullptr) return 1;
  return release(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle))) != 0 ? 1 : 0;
}

}  // namespace

// The index given to each object selects its slot in g_release. A side of 2 or more gives null,
// which callers must test for.
CCorrectWarp* CCorrectWarp::ForSide(uint32_t side) {
  // Built on first use, destroyed (gamma released, library freed) at exit.
  static CCorrectWarp objects[kSides] = {CCorrectWarp(0), CCorrectWarp(1)};
  return side < kSides ? &objects[side] : nullptr;
}

// The gamma goes first, while its release entry is still bound. The slot is then cleared, so
// holders that outlive the object get 1 back without a call into the library.
CCorrectWarp::~CCorrectWarp() {
  ReleaseGammaInfo();
  PublishRelease(nullptr);
}

// The old gamma has to be released before the base Init, which may replace the entry that can
// release it. The slot stays null during loading and after a failed load, and is filled again only
// when everything is bound.
bool CCorrectWarp::Init() {
  ReleaseGammaInfo();
  m_ullGamma = 0;  // a gamma the old library would not release goes with it
  PublishRelease(nullptr);
  const bool ready = CVyrIpBase::Init();
  if (ready) PublishRelease(m_lpfnReleaseWarpCorrectionHandle);
  return ready;
}

// The order matters: the gamma is released through a live entry, then the slot is withdrawn from
// the contour holders, and the library is freed last, when no member points into it any more.
void CCorrectWarp::Unload() {
  ReleaseGammaInfo();
  m_ullGamma = 0;
  PublishRelease(nullptr);
  m_lpfnInitializeWarpGammaInfo = nullptr;
  m_lpfnCreateGammaForWarpCorrection = nullptr;
  m_lpfnReleaseGammaForWarpCorrection = nullptr;
  m_lpfnInitializeWarpContourInfo = nullptr;
  m_lpfnDetectContour = nullptr;
  m_lpfnReleaseWarpCorrectionHandle = nullptr;
  m_lpfnCorrectWarp = nullptr;
  m_lpfnIpGetLastError = nullptr;
  FreeLibrary();
}

bool CCorrectWarp::raw_GetProcAddress() {
  m_lpfnInitializeWarpGammaInfo = Bind<PFN_InitializeWarpGammaInfo>("InitializeWarpGammaInfo");
  m_lpfnCreateGammaForWarpCorrection = Bind<PFN_CreateGammaForWarpCorrection>("CreateGammaForWarpCorrection");
  m_lpfnReleaseGammaForWarpCorrection = Bind<PFN_ReleaseGammaForWarpCorrection>("ReleaseGammaForWarpCorrection");
  m_lpfnInitializeWarpContourInfo = Bind<PFN_InitializeWarpContourInfo>("InitializeWarpContourInfo");
  m_lpfnDetectContour = Bind<PFN_DetectContour>("DetectContour");
  m_lpfnReleaseWarpCorrectionHandle = Bind<PFN_ReleaseWarpCorrectionHandle>("ReleaseWarpCorrectionHandle");
  m_lpfnCorrectWarp = Bind<PFN_CorrectWarp>("CorrectWarp");
  // One missing entry fails the whole binding, since the three stages depend on each other.
  // m_lpfnIpGetLastError is not bound here and so does not count.
  const bool all = m_lpfnInitializeWarpGammaInfo != nullptr && m_lpfnCreateGammaForWarpCorrection != nullptr &&
                   m_lpfnReleaseGammaForWarpCorrection != nullptr && m_lpfnInitializeWarpContourInfo != nullptr &&
                   m_lpfnDetectContour != nullptr && m_lpfnReleaseWarpCorrectionHandle != nullptr &&
                   m_lpfnCorrectWarp != nullptr;
  if (!all) LogError("GetProcAddress Error in CCorrectWarp::raw_GetProcAddress()");
  return all;
}

void CCorrectWarp::PublishRelease(PFN_ReleaseWarpCorrectionHandle release) { g_release[m_nSide].store(release); }

// Side 0 gets the first function and any other value the second, which fits kSides = 2. A further
// side would need its own case here.
CContourHandle::ReleaseFunction CCorrectWarp::ReleaseEntry() const {
  return m_nSide == 0 ? &ReleaseThroughSide<0> : &ReleaseThroughSide<1>;
}

// ------------------------------------------------------------ the warp gamma

int32_t CCorrectWarp::SetGammaInfo(CVyrImageRasterAndInformation& reference) {
  CLogFile::Printf("CCorrectWarp::SetGammaInfo start");
  // A gamma already held is a success and the reference is not looked at. To build from a new
  // reference, call ResetGammaInfo.
  if (m_ullGamma != 0) {
    CLogFile::Printf("CCorrectWarp::SetGammaInfo gamma is already set");
    return 0;
  }
  VYRPIXWARPGAMMA record;
  if (!CanCall(m_lpfnInitializeWarpGammaInfo) || m_lpfnInitializeWarpGammaInfo(&record) == 0) {
    LogError("CCorrectWarp::SetGammaInfo, InitializeWarpGammaInfo failed");
    return kFailure;
  }
  VYRPIXIMAGEINFO image;
  if (!PrepareImage(reference, image, "CCorrectWarp::SetGammaInfo")) return kFailure;
  CLogFile::Printf("CCorrectWarp::SetGammaInfo, width=%d, height=%d, sync=%d, spp=%d, bps=%d", image.lWidth,
                   image.lHeight, image.lSync, image.lSpp, image.lBps);
  // 0 stands for no gamma, so after a failure here a later call tries again from the start.
  m_ullGamma = CanCall(m_lpfnCreateGammaForWarpCorrection) ? m_lpfnCreateGammaForWarpCorrection(&image, &record) : 0;
  if (m_ullGamma == 0) {
    LogError("CCorrectWarp::SetGammaInfo, CreateGammaForWarpCorrection failed");
    return kFailure;
  }
  CLogFile::Printf("CCorrectWarp::SetGammaInfo end");
  return 0;
}

// Holding nothing counts as success. On failure the handle is kept, so the release can be tried
// again; Init and Unload drop it themselves.
int32_t CCorrectWarp::ReleaseGammaInfo() {
  if (m_ullGamma == 0) return 0;
  if (!CanCall(m_lpfnReleaseGammaForWarpCorrection) || m_lpfnReleaseGammaForWarpCorrection(m_ullGamma) == 0) {
    LogError("CCorrectWarp::ReleaseGammaInfo, ReleaseGammaForWarpCorrection failed");
    return kFailure;
  }
  m_ullGamma = 0;
  return 0;
}

int32_t CCorrectWarp::ResetGammaInfo(CVyrImageRasterAndInformation& reference) {
  CLogFile::Printf("CCorrectWarp::ResetGammaInfo start");
  // Going on with the old gamma still held would make SetGammaInfo return 0 at once, reporting
  // success for a reference it never used.
  if (ReleaseGammaInfo() != 0) {
    LogError("CCorrectWarp::ResetGammaInfo, ReleaseGammaInfo failed(%d)", kFailure);
    return kFailure;
  }
  const int32_t result = SetGammaInfo(reference);
  if (result == 0) {
    CLogFile::Printf("CCorrectWarp::ResetGammaInfo end");
  } else {
    LogError("CCorrectWarp::ResetGammaInfo, SetGammaInfo failed(%d)", result);
  }
  return result;
}

// ------------------------------------------------------------ the contour

int32_t CCorrectWarp::DetectionImage(CVyrImageRasterAndInformation& image, CVyrImageRasterAndInformation& copy,
                                     VYRPIXIMAGEINFO& record) {
  if (!PrepareImage(image, record, "CCorrectWarp::Detect")) return kFailure;
  // A real height of 0 says nothing: the whole image is the page.
  const uint32_t real = image.GetRealImageHeight();
  // An image of 3508 lines with a real height of 3300 is detected on 3300 lines. Only the record
  // is cut; the image keeps its height.
  const bool shorter = real != 0 && real < image.GetHeight();
  if (shorter) record.lHeight = static_cast<int32_t>(real);
  // Everything except three-sample line-order pages is detected on directly, with the record
  // already complete and the copy left unused.
  if (image.GetSpp() != 3 || image.GetRGBOrder() != LINE_ORDER) return 0;

  VYRIMAGEINFO pixels = image.m_vyrImageInfo;
  pixels.lRGBOrder = PIXEL_ORDER;
  pixels.lHeight = record.lHeight;
  // Bytes per row, rounded up to a whole byte: 3 samples of 8 bits at width 2480 are 59520 bits,
  // giving 7440. The 64-bit start keeps the product from wrapping.
  pixels.lSync = static_cast<int32_t>((uint64_t{image.GetSpp()} * image.GetBps() * image.GetWidth() + 7) / 8);
  if (!MakeResult(pixels, pixels.lHeight, copy)) {
    LogError("CCorrectWarp::Detect, temp.CreateImageEx(pixel) failed");
    return kImageFailure;
  }
  const uint64_t planeSync = image.GetSync();
  // Guards the reads in the loop below. Each row takes three plane lines, so a stride of 2480 and
  // 3300 rows need 24552000 bytes, and a stride under the width would let x run into the next
  // colour.
  if (planeSync * 3 * static_cast<uint32_t>(record.lHeight) > image.GetSize() || planeSync < image.GetWidth()) {
    LogError("CCorrectWarp::Detect, the image does not hold its plane lines");
    return kFailure;
  }
  const uint8_t* source = image.GetPtr();
  uint8_t* out = copy.GetPtr();
  for (uint32_t y = 0; y < static_cast<uint32_t>(record.lHeight); ++y) {
    const uint8_t* red = source + planeSync * 3 * y;
    uint8_t* line = out + uint64_t{copy.GetSync()} * y;
    for (uint32_t x = 0; x < image.GetWidth(); ++x) {
      // The three colour lines of a row lie one after another: for x = 5 and c = 2, byte 2 *
      // planeSync + 5 goes to byte 17 of the output row.
      for (uint32_t c = 0; c < 3; ++c) line[3 * x + c] = red[c * planeSync + x];
    }
  }
  // The record now describes the copy, which was created with the shortened height, so the copy
  // must live as long as the record is used.
  return PrepareImage(copy, record, "CCorrectWarp::Detect") ? 0 : kFailure;
}

int32_t CCorrectWarp::Detect(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CCorrectWarp::Detect start");
  VYRPIXWARPCONTOUR contour;
  contour.ullGamma = m_ullGamma;
  if (!CanCall(m_lpfnInitializeWarpContourInfo) || m_lpfnInitializeWarpContourInfo(&contour) == 0) {
    LogError("CCorrectWarp::Detect, InitializeWarpContourInfo failed");
    return kFailure;
  }
  // Declared here so that converted pixels last through the DetectContour call.
  CVyrImageRasterAndInformation pixelOrder;
  VYRPIXIMAGEINFO record;
  const int32_t prepared = DetectionImage(image, pixelOrder, record);
  if (prepared != 0) return prepared;
  VYRPIXWARPERROR error;
  const uint64_t handle = CanCall(m_lpfnDetectContour) ? m_lpfnDetectContour(&record, &contour, &error) : 0;
  if (handle == 0) {
    // A null text is replaced because printing null with %s is undefined.
    LogError("CCorrectWarp::Detect, DetectContour failed(%d, %s)", error.lCode,
             error.lpText != nullptr ? error.lpText : "");
    return kFailure;
  }
  // With nothrow a failed allocation returns null, and the handle, which has no owner yet, can
  // still be released below.
  auto* holder =
      new (std::nothrow) CContourHandle(reinterpret_cast<void*>(static_cast<uintptr_t>(handle)), ReleaseEntry());
  if (holder == nullptr) {
    m_lpfnReleaseWarpCorrectionHandle(handle);
    LogError("CCorrectWarp::Detect, CContourHandle allocation failed");
    return kFailure;
  }
  // From here on the holder belongs with the image, where CorrectWarp looks for it.
  image.SetContourHandle(holder);
  CLogFile::Printf("CCorrectWarp::Detect end");
  return 0;
}

// ------------------------------------------------------------ the correction

int32_t CCorrectWarp::CorrectWarp(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CCorrectWarp::CorrectWarp start");
  const CContourHandle* holder = image.GetContourHandle();
  if (holder == nullptr) {
    LogError("CCorrectWarp::CorrectWarp, null ContourHandle");
    return kFailure;
  }
  if (holder->GetHandle() == nullptr) {
    LogError("CCorrectWarp::CorrectWarp, null handle");
    return kFailure;
  }
  // The caller must set mud beforehand: it divides in the top-margin sum below and scales every
  // result in changeResult.
  if (mud == 0) {
    LogError("CCorrectWarp::CorrectWarp, mud == 0");
    return kFailure;
  }
  // The corrected box is turned into units by the resolutions.
  if (image.GetXResolution() == 0 || image.GetYResolution() == 0) {
    LogError("CCorrectWarp::CorrectWarp, xres=%u, yres=%u", image.GetXResolution(), image.GetYResolution());
    return kFailure;
  }
  VYRPIXWARPCORRECT record;
  record.ullContour = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(holder->GetHandle()));
  record.dwBackground = m_dwBackgroundColor;
  VYRPIXIMAGEINFO source;
  if (!PrepareImage(image, source, "CCorrectWarp::CorrectWarp")) return kFailure;
  CVyrImageRasterAndInformation corrected;
  VYRPIXIMAGEINFO destination;
  // The correction is written to a separate image with the source's format and height, so the
  // source pixels survive a failure.
  if (!MakeResult(image.m_vyrImageInfo, source.lHeight, corrected) ||
      !PrepareImage(corrected, destination, "CCorrectWarp::CorrectWarp")) {
    LogError("CCorrectWarp::CorrectWarp, CreateImageEx failed");
    return kImageFailure;
  }
  // The margin is in units of mud to the inch: 300 dpi, a TopMargin of 120 and mud = 1200 give 30
  // lines. Zero or negative margins fill nothing, which also keeps the unsigned cast valid.
  if (const MARGINRESULT* margin = image.GetMarginResult(); margin != nullptr && margin->TopMargin > 0) {
    // Never past the new image's own lines.
    const uint64_t lines = uint64_t{image.GetYResolution()} * static_cast<uint32_t>(margin->TopMargin) / mud;
    record.dwTopFillLines = static_cast<uint32_t>(std::min<uint64_t>(lines, corrected.GetHeight()));
    if (!corrected.FillLines(m_dwBackgroundColor, 0, static_cast<int32_t>(record.dwTopFillLines))) {
      LogError("CCorrectWarp::CorrectWarp, the top lines could not be filled");
      return kImageFailure;
    }
  }
  // An entry that cannot be called yields kFailure, which passes through the unsigned type and
  // comes back as -4996 in the return below.
  const uint32_t result =
      CanCall(m_lpfnCorrectWarp) ? m_lpfnCorrectWarp(&destination, &source, &record) : static_cast<uint32_t>(kFailure);
  if (result != 0) {
    LogError("CCorrectWarp::CorrectWarp, CorrectWarp failed(%d)", static_cast<int32_t>(result));
    return static_cast<int32_t>(result);
  }
  // The information moves only once the correction is there, so a failure
  // leaves the image and its results as they were.
  corrected.TakeInformation(image);
  // Attach follows TakeInformation so that the results return to the image along with the new
  // pixels; changeResult comes last because it edits those results.
  image.Attach(corrected);
  changeResult(image, record);
  CLogFile::Printf("CCorrectWarp::CorrectWarp end");
  return 0;
}

void CCorrectWarp::changeResult(CVyrImageRasterAndInformation& image, const VYRPIXWARPCORRECT& record) const {
  const int64_t xres = image.GetXResolution();
  const int64_t yres = image.GetYResolution();
  // CorrectWarp has already refused zero resolutions, but this method is public and divides by
  // both.
  if (xres == 0 || yres == 0) return;
  // Pixels to units, with fractions cut off: 450 pixels at 300 dpi with mud = 1200 give 1800. The
  // product is formed in 64 bits, so it does not wrap at 32.
  const auto left = static_cast<int32_t>(int64_t{record.dwLeft} * mud / xres);
  const auto right = static_cast<int32_t>(int64_t{record.dwRight} * mud / xres);
  const auto top = static_cast<int32_t>(int64_t{record.dwTop} * mud / yres);
  const auto bottom = static_cast<int32_t>(int64_t{record.dwBottom} * mud / yres);
  // A box that is zero on all four sides after conversion is taken as not reported, and the
  // earlier results stay.
  if (left == 0 && right == 0 && top == 0 && bottom == 0) {
    CLogFile::Printf("CCorrectWarp::changeResult, no corrected_pos information");
    return;
  }
  // Only the length is replaced; the paper width stays as detected. Each of the three results is
  // optional and is skipped when absent.
  if (PAPERSIZERESULT* size = image.GetPaperSizeResult(); size != nullptr) size->Length = bottom - top;
  if (DETECTSLANTRESULT* slant = image.GetDetectSlantResult(); slant != nullptr) {
    slant->UpperLeft = {left, top};
    slant->UpperRight = {right, top};
    slant->LowerLeft = {left, bottom};
    slant->LowerRight = {right, bottom};
    // One pixel's step along X in units, with no Y part because the corrected box is level: mud =
    // 1200 at 300 dpi gives {4, 0}.
    slant->SlantVector = {static_cast<int32_t>(mud / xres), 0};
  }
  if (AUTOSIZERESULT* autoSize = image.GetAutoSizeResult(); autoSize != nullptr) {
    autoSize->UpperLeftX = left;
    autoSize->UpperLeftY = top;
    autoSize->Width = right - left;
    autoSize->Length = bottom - top;
  }
}
