// The OCR detector: a page of more than one bit per pixel is binarised
// into a working copy (fixed threshold 112), the area worked out from the
// parameters with a millimetre of margin, and the reader called under the
// machine-wide lock; its candidates are copied into the result, spaces
// left out when asked. Cost: the binarisation's pass and the reader's.
#include "imageops/libraries/OcrDetection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrBinalize.h"

namespace {

// Given to the binariser as both of its first two parameters, so there is one cut-off and not a
// range.
constexpr uint32_t kBinarisationThreshold = 112;

const char* TrueFalse(uint8_t flag) { return flag != 0 ? "TRUE" : "FALSE"; }

// Brings the result to the empty state that a failed reading ends in. The size is written after
// Clear, so the record carries it whatever Clear leaves there.
void ResetResult(OCRRESULT& result) {
  result.Clear();
  result.cbSize = sizeof(OCRRESULT);
}

// The debug switch is read once per process, by the first detection.
std::once_flag g_debugOnce;
// Shared by all detectors of the process: the value comes from the registry key of whichever
// object detects first, and the keys of later objects are not asked.
std::atomic<uint32_t> g_debugWriteOcrImage{0};

// Copies a candidate's characters up to a NUL (spaces left out when asked,
// at most `limit`) into the arrays, the rectangles too when given; answers
// how many were stored.
uint16_t CopyCharacters(const VYROCRANSWER& answer, uint16_t length, bool dropSpaces, uint16_t limit, uint8_t* codes,
                        uint8_t* scores, VYRRECT* rects) {
  // `i` walks the reader's characters and `stored` the output, which lag apart once a space is
  // dropped: "A B" with dropSpaces stores A at 0 and B at 1 and answers 2.
  uint16_t stored = 0;
  for (uint16_t i = 0; i < length && stored < limit; ++i) {
    const VYROCRCHAR& ch = answer.lpChars[i];
    // The reader's length may run past a NUL; whatever follows it is ignored.
    if (ch.byCode == '\0') break;
    // Skipping without advancing `stored` keeps the arrays packed, so one index means the same
    // character in codes, scores and rects.
    if (dropSpaces && ch.byCode == ' ') continue;
    codes[stored] = ch.byCode;
    scores[stored] = ch.byScore;
    // The second candidate passes null here: the result keeps rectangles for the first one only.
    if (rects != nullptr) {
      rects[stored] = VYRRECT{static_cast<int32_t>(ch.dwLeft), static_cast<int32_t>(ch.dwTop),
                              static_cast<int32_t>(ch.dwRight), static_cast<int32_t>(ch.dwBottom)};
    }
    ++stored;
  }
  return stored;
}

}  // namespace

// Opens only the registry key. The reader and the lock are set up by Init, and until that succeeds
// the null m_lpfnCreateOCRHandleEx makes detection leave an empty result.
COcrDetection::COcrDetection() { OpenFilterKey(m_hFilterKey); }

// No reader handle can be open here, because detection closes the one it creates before it
// returns; the libraries can therefore be released directly.
COcrDetection::~COcrDetection() {
  m_hFilterKey.Close();
  m_lockUser.FreeLibrary();
  FreeLibrary();
}

// Loads the reader, binds its entry points and then sets up the lock. m_lpfnCreateOCRHandleEx
// doubles as the "ready" mark that detection tests, so the failures after loading set it back to
// null.
bool COcrDetection::Init() {
  CLogFile::Printf("COcrDetection::Init() start");
  if (!LoadLibrary(kLibraryName)) {
    LogError("CMocrDetection::Init, this->LoadLibrary(_T(\"vyrtextread.dll\")) == FALSE : %d",
             static_cast<int>(vyr::platform::GetLastErrorValue()));
    return false;
  }
  CLogFile::Printf("COcrDetection::Init, LoadLibrary successed");
  m_lpfnCreateOCRHandle = reinterpret_cast<PFN_VyrCreateOCRHandle>(GetProcAddress("VyrCreateOCRHandle"));
  m_lpfnCreateOCRHandleEx = reinterpret_cast<PFN_VyrCreateOCRHandleEx>(GetProcAddress("VyrCreateOCRHandleEx"));
  m_lpfnCloseOCRHandle = reinterpret_cast<PFN_VyrCloseOCRHandle>(GetProcAddress("VyrCloseOCRHandle"));
  m_lpfnGetLastOcrError = reinterpret_cast<PFN_VyrGetLastOcrError>(GetProcAddress("VyrGetLastOcrError"));
  m_lpfnGetOcrInfo = reinterpret_cast<PFN_VyrGetOcrInfo>(GetProcAddress("VyrGetOcrInfo"));
  m_lpfnGetOcrResult = reinterpret_cast<PFN_VyrGetOcrResult>(GetProcAddress("VyrGetOcrResult"));
  // All the entry points must be there, since detection tests only the Ex pointer and then calls
  // the others unchecked.
  if (m_lpfnCreateOCRHandle == nullptr || m_lpfnCreateOCRHandleEx == nullptr || m_lpfnCloseOCRHandle == nullptr ||
      m_lpfnGetLastOcrError == nullptr || m_lpfnGetOcrInfo == nullptr || m_lpfnGetOcrResult == nullptr) {
    LogError("COcrDetection::Init, GetProcAddress failed");
    m_lpfnCreateOCRHandleEx = nullptr;  // never called on a half-bound library
    return false;
  }
  CLogFile::Printf("COcrDetection::Init, GetProcAddress successed");
  if (!m_lockUser.Init()) {
    CLogFile::Printf("COcrDetection::Init m_lockUser.Init failed");
    // The reader is bound by now but must not run without the machine-wide lock, so the ready mark
    // is taken away again.
    m_lpfnCreateOCRHandleEx = nullptr;
    return false;
  }
  CLogFile::Printf("COcrDetection::Init m_lockUser.Init successed");
  CLogFile::Printf("COcrDetection::Init() end");
  return true;
}

// A caller's shorter record changes only its leading fields: with cbSize 32 the filter, mode and
// rectangle are replaced, while the space and origin flags keep their earlier values. A larger
// cbSize is cut to 40.
void COcrDetection::SetDetectionParam(const OCR_DETECTION_PARAM& param) {
  const size_t size = std::min<uint64_t>(param.cbSize, sizeof(OCR_DETECTION_PARAM));
  std::memcpy(&m_Param, &param, size);
  // The copy has just overwritten the size with the caller's, so it is put back.
  m_Param.cbSize = sizeof(OCR_DETECTION_PARAM);
  CLogFile::Printf("========= OCR_DETECTION_PARAM =========");
  CLogFile::Printf("cbSize=%d", static_cast<int>(m_Param.cbSize));
  CLogFile::Printf("dwOcrCharFilter=%d", static_cast<int>(m_Param.dwOcrCharFilter));
  CLogFile::Printf("rectOcr.left=%d", m_Param.rectOcr.left);
  CLogFile::Printf("rectOcr.right=%d", m_Param.rectOcr.right);
  CLogFile::Printf("rectOcr.top=%d", m_Param.rectOcr.top);
  CLogFile::Printf("rectOcr.bottom=%d", m_Param.rectOcr.bottom);
  CLogFile::Printf("bRemoveSpace=%s", TrueFalse(m_Param.bRemoveSpace));
  CLogFile::Printf("bOriginRight=%s", TrueFalse(m_Param.bOriginRight));
  CLogFile::Printf("bOriginBottom=%s", TrueFalse(m_Param.bOriginBottom));
  CLogFile::Printf("=======================================");
}

// Picks the image to read (the page itself when 1-bit, otherwise a binarised copy), then runs
// detection under the lock. A false return comes before detection, so the result is then still as
// the caller passed it.
bool COcrDetection::Detect(CVyrImageRasterAndInformation& image, OCRRESULT& result) {
  CLogFile::Printf("COcrDetection::Detect start");
  CVyrImageRasterAndInformation binary;
  CVyrImageRaster* read = &image;
  if (image.GetBpp() > 1) {
    // A page without bytes skips the binariser and goes on as the untouched, empty working image
    // instead of counting as a failure.
    if (image.GetSize() != 0) {
      CVyrBinalize binalize;
      binalize.SetParameter(kBinarisationThreshold, kBinarisationThreshold, 0);
      if (!binalize.Init() || !binalize.Binalize(image, binary)) {
        LogError("COcrDetection::Detect, Binalize failed");
        return false;
      }
    }
    // The working copy lives until Detect returns, which is after detection has closed the handle
    // that was given its bytes.
    read = &binary;
  }
  // Binarising and dumping come before the lock, so other processes wait only while the reader
  // itself is in use.
  DumpImageWhenAsked(*read);
  // Detection reports failure through the result and not by a return value, so control comes back
  // to unlock on its early return too. An exit added between the two calls would leave other
  // processes waiting.
  lock();
  detection(*read, result);
  unlock();
  CLogFile::Printf("COcrDetection::Detect end");
  return true;
}

// Saves the image the reader is about to get, that is after binarisation, under one fixed relative
// name.
void COcrDetection::DumpImageWhenAsked(CVyrImageRaster& image) {
  std::call_once(g_debugOnce, [this] {
    g_debugWriteOcrImage = m_hFilterKey.QueryDWORDValue("DebugWriteOcrImage", 0);
  });
  if (g_debugWriteOcrImage != 0) CVyrImageFile::SaveToFile(image, "OCRRECOG.bmp");
}

// Works in 64 bits, because the rectangle may hold any 32-bit values and the page sizes are
// unsigned; the sums below then cannot overflow. Order matters: fill an empty rectangle, move the
// origin, apply the margin, fill again.
VYRRECT COcrDetection::GetDetectArea(uint32_t width, uint32_t height, uint32_t xResolution,
                                     uint32_t yResolution) const {
  const auto w = static_cast<int64_t>(width), h = static_cast<int64_t>(height);
  int64_t left = m_Param.rectOcr.left, top = m_Param.rectOcr.top;
  int64_t right = m_Param.rectOcr.right, bottom = m_Param.rectOcr.bottom;
  // An empty span is stretched until it ends as far from the far edge as it starts from the near
  // one: left 100, right 0 on a width of 1700 gives 100 to 1600, and an all-zero rectangle gives
  // the whole page.
  const auto fillEmpty = [&] {
    if (left >= right) right = w - left;
    if (top >= bottom) bottom = h - top;
  };
  // Has to come before the origin step: there an unfilled right of 0 would give an area from w to
  // w, with no width.
  fillEmpty();
  // Measured from the right edge, a right of 500 on a width of 1700 gives 1200 to 1700.
  if (m_Param.bOriginRight != 0) {
    left = w - right;
    right = w;
  }
  if (m_Param.bOriginBottom != 0) {
    top = h - bottom;
    bottom = h;
  }
  // A millimetre of margin on every side.
  const int64_t mx = int64_t{xResolution} * 10 / 254;
  // The division truncates: 200 dpi gives 2000 / 254 = 7 pixels, so a full width of 1700 becomes 7
  // to 1693.
  const int64_t my = int64_t{yResolution} * 10 / 254;
  left = std::max(left, mx);
  right = std::min(right, w - mx);
  top = std::max(top, my);
  bottom = std::min(bottom, h - my);
  // The margin can empty a narrow area: 0 to 5 at 200 dpi becomes 7 to 5, and is filled again to 7
  // to 1693.
  fillEmpty();
  // Clamps instead of wrapping round when a value no longer fits the 32-bit rectangle.
  const auto narrow = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const VYRRECT area{narrow(left), narrow(top), narrow(right), narrow(bottom)};
  CLogFile::Printf("COcrDetection::getDetectArea, width=%d, height=%d, left=%d, right=%d, top=%d, bottom=%d",
                   static_cast<int>(width), static_cast<int>(height), area.left, area.right, area.top, area.bottom);
  return area;
}

// One reading from handle to close, with the lock already held by Detect. The result starts empty
// and is filled candidate by candidate; any failure empties it again, so the caller gets a whole
// reading or none.
void COcrDetection::detection(CVyrImageRaster& image, OCRRESULT& result) {
  CLogFile::Printf("COcrDetection::detection start");
  ResetResult(result);
  if (m_lpfnCreateOCRHandleEx == nullptr) {
    LogError("COcrDetection::detection, null handle");
    CLogFile::Printf("COcrDetection::detection end");
    return;
  }
  const VYRRECT area =
      GetDetectArea(image.GetWidth(), image.GetHeight(), image.GetXResolution(), image.GetYResolution());
  const VYROCRHANDLE handle = createOcrHandle(image, area);
  bool failed = handle == nullptr;
  if (failed) LogError("COcrDetection::detection, null handle");
  if (!failed) {
    const uint16_t candidates = getNumOfCandidate(handle);
    // Two is all the result has room for. Index 0 must go first, because the second candidate is
    // sized by the character count of the first. With no candidates the loop is skipped and the
    // result stays empty without counting as a failure.
    for (int32_t i = 0; i < std::min<int32_t>(candidates, 2) && !failed; ++i) {
      const int32_t code = i == 0 ? getFirstOcrResult(handle, result) : getNextOcrResult(handle, i, result);
      if (code != 0) {
        LogError(i == 0 ? "COcrDetection::detection, GetFirstOcrResult failed(%d)"
                        : "COcrDetection::detection, GetNextOcrResult failed(%d)",
                 code);
        failed = true;
      }
    }
  }
  // Asked before the handle is closed, so that closing cannot replace the code. A failure on the
  // second candidate discards the first as well.
  if (failed) {
    LogError("COcrDetection::detection, LastOcrError=%d", m_lpfnGetLastOcrError());
    ResetResult(result);
  }
  // Reached on success and failure alike, still under the lock.
  if (handle != nullptr) m_lpfnCloseOCRHandle(handle);
  CLogFile::Printf("COcrDetection::detection end");
}

// Describes the page and the area to the reader. The record carries a pointer to the image's own
// bytes, not a copy, so the image has to outlive the handle.
VYROCRHANDLE COcrDetection::createOcrHandle(CVyrImageRaster& image, const VYRRECT& area) {
  CLogFile::Printf("COcrDetection::createOcrHandle start");
  OCR_INFORMATIONEX info;
  info.pImg = image.GetPtr();
  info.nWidth = static_cast<int32_t>(image.GetWidth());
  info.nHeight = static_cast<int32_t>(image.GetHeight());
  info.nSync = static_cast<int32_t>(image.GetSync());
  // One resolution stands for both axes: the horizontal one.
  info.nDpi = static_cast<int32_t>(image.GetXResolution());
  info.nAreaLeft = area.left;
  // Y1 takes the area's lower edge and Y2 the upper one. The log below prints Y1 as rect.top, so
  // the larger number normally appears there.
  info.nAreaY1 = area.bottom;
  info.nAreaRight = area.right;
  info.nAreaY2 = area.top;
  info.dwMode = m_Param.dwMode;
  info.dwCharacterType = m_Param.dwOcrCharFilter;
  // A page whose bytes are short of its lines never reaches the reader.
  if (image.GetSize() < uint64_t{image.GetSync()} * image.GetHeight()) info.pImg = nullptr;
  CLogFile::Printf("========== OCR_INFORMATIONEX ==========");
  CLogFile::Printf("pImg=%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(info.pImg)));
  CLogFile::Printf("width=%d", info.nWidth);
  CLogFile::Printf("sync=%d", info.nSync);
  CLogFile::Printf("height=%d", info.nHeight);
  CLogFile::Printf("dpi=%d", info.nDpi);
  CLogFile::Printf("dic_name=%s", "(null)");
  CLogFile::Printf("mode=%d", static_cast<int>(info.dwMode));
  CLogFile::Printf("rect.left=%d", info.nAreaLeft);
  CLogFile::Printf("rect.right=%d", info.nAreaRight);
  CLogFile::Printf("rect.top=%d", info.nAreaY1);
  CLogFile::Printf("rect.bottom=%d", info.nAreaY2);
  CLogFile::Printf("character_type=%d", static_cast<int>(info.dwCharacterType));
  CLogFile::Printf("=======================================");
  const VYROCRHANDLE handle = m_lpfnCreateOCRHandleEx(&info);
  CLogFile::Printf("COcrDetection::createOcrHandle end(handle=%08X)",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)));
  return handle;
}

// A failed query answers 0, which detection treats like an area without text: an empty result and
// no error path.
uint16_t COcrDetection::getNumOfCandidate(VYROCRHANDLE handle) {
  CLogFile::Printf("COcrDetection::getNumOfCandidate start");
  VYROCRINFO info;
  const int32_t code = m_lpfnGetOcrInfo(handle, &info);
  if (code != 0) {
    LogError("COcrDetection::getNumOfCandidate, GetOcrInfo failed(%d) --> return 0", code);
    return 0;
  }
  CLogFile::Printf("COcrDetection::getNumOfCandidate end(n_candidates=%d)", info.wCandidates);
  return info.wCandidates;
}

// Counts the characters to keep, allocates arrays of that size, then copies. Zero means success,
// even when nothing was read.
int32_t COcrDetection::getFirstOcrResult(VYROCRHANDLE handle, OCRRESULT& result) {
  CLogFile::Printf("COcrDetection::getFirstOcrResult start");
  VYROCRANSWER answer;
  const int32_t code = m_lpfnGetOcrResult(handle, 0, &answer, 0);
  if (code != 0) {
    LogError("COcrDetection::getFirstOcrResult, GetOcrResult failed(%d)", code);
    ResetResult(result);
    return code;
  }
  const uint16_t length = answer.lpChars == nullptr ? 0 : answer.wLength;
  CLogFile::Printf("COcrDetection::getFirstOcrResult, nStringLength = %d", length);
  // An empty string adds no candidate, so the count of candidates stays 0.
  if (length == 0) return 0;
  const bool dropSpaces = m_Param.bRemoveSpace != 0;
  uint16_t count = 0;
  // Adds one for each character kept: "12 34" without spaces counts 4 of 5. The count does not
  // stop at a NUL, so it is an upper limit for the copy.
  for (uint16_t i = 0; i < length; ++i) count += !(dropSpaces && answer.lpChars[i].byCode == ' ');
  result.nCandidateCount += 1;
  result.nCharCount = count;
  // At least one element, so a string of nothing but dropped spaces still gets arrays. They go
  // straight into the result, which leaves a partial allocation to ResetResult.
  result.lpFirstCandidate = new (std::nothrow) uint8_t[std::max<uint16_t>(count, 1)];
  result.lpFirstCandidateSub = new (std::nothrow) uint8_t[std::max<uint16_t>(count, 1)];
  result.lpCharRect = new (std::nothrow) VYRRECT[std::max<uint16_t>(count, 1)];
  if (result.lpFirstCandidate == nullptr || result.lpFirstCandidateSub == nullptr || result.lpCharRect == nullptr) {
    LogError("COcrDetection::getFirstOcrResult, allocation failed(length=%d)", count);
    ResetResult(result);
    // A code of this class, not the reader's; detection only tests for nonzero.
    return -2;
  }
  // A string cut by a NUL counts only what it holds.
  result.nCharCount = CopyCharacters(answer, length, dropSpaces, count, result.lpFirstCandidate,
                                     result.lpFirstCandidateSub, result.lpCharRect);
  CLogFile::Printf("COcrDetection::getFirstOcrResult end");
  return 0;
}

// Fills the second candidate's codes and scores only, in arrays as long as the first candidate's,
// so that one nCharCount serves both.
int32_t COcrDetection::getNextOcrResult(VYROCRHANDLE handle, int32_t index, OCRRESULT& result) {
  CLogFile::Printf("COcrDetection::getNextOcrResult start");
  VYROCRANSWER answer;
  const int32_t code = m_lpfnGetOcrResult(handle, index, &answer, 0);
  if (code != 0) {
    LogError("COcrDetection::getNextOcrResult, GetOcrResult failed(%d)", code);
    ResetResult(result);
    return code;
  }
  const uint16_t length = answer.lpChars == nullptr ? 0 : answer.wLength;
  CLogFile::Printf("COcrDetection::getNextOcrResult, nStringLength = %d", length);
  if (length == 0) return 0;
  const uint16_t count = result.nCharCount;  // as many as the first candidate holds
  result.nCandidateCount += 1;
  // Zeroed by the trailing (), because the second string may be shorter: beside a first of 4
  // characters, "12" is followed by two zeros. A longer one is cut at 4.
  result.lpSecondCandidate = new (std::nothrow) uint8_t[std::max<uint16_t>(count, 1)]();
  result.lpSecondCandidateSub = new (std::nothrow) uint8_t[std::max<uint16_t>(count, 1)]();
  if (result.lpSecondCandidate == nullptr || result.lpSecondCandidateSub == nullptr) {
    LogError("COcrDetection::getNextOcrResult, allocation failed(length=%d)", count);
    ResetResult(result);
    return -2;
  }
  CopyCharacters(answer, length, m_Param.bRemoveSpace != 0, count, result.lpSecondCandidate,
                 result.lpSecondCandidateSub, nullptr);
  CLogFile::Printf("COcrDetection::getNextOcrResult end");
  return 0;
}

// Logged before and after, so a wait for another process shows as a gap between the two lines.
void COcrDetection::lock() {
  CLogFile::Printf("COcrDetection::lock start");
  m_lockUser.Lock();
  CLogFile::Printf("COcrDetection::lock end");
}

void COcrDetection::unlock() {
  CLogFile::Printf("COcrDetection::unlock start");
  m_lockUser.Unlock();
  CLogFile::Printf("COcrDetection::unlock end");
}
