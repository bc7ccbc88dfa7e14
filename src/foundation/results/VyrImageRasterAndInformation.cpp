/*
 * Gives an image raster the page knowledge that travels with it: detection results, one state per
 * processing step, and side data such as the place on the sheet, the file description and the hole
 * and contour handles. The format getters go through FormatRecord(), which picks the file's
 * description or the raster's own record, so one call serves both storage modes. The copy and move
 * methods handle results, step states, side data and, except in TakeInformation, pixels in that
 * order; they differ in whether results are shared or copied and whether side data is copied,
 * moved or left alone. File mode is itself part of the side data, so moving that data changes what
 * the source's getters answer.
 */
#include "foundation/results/VyrImageRasterAndInformation.h"

#include <cstring>
#include <new>

#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"

namespace {

// The records hold signed 32-bit fields while the getters return unsigned ones. The bits are kept,
// so a caller that casts back to int32_t, as the log lines below do, gets a negative value again:
// -1 travels as 4294967295.
uint32_t Field(int32_t value) { return static_cast<uint32_t>(value); }

}  // namespace

CVyrImageRasterAndInformation::CVyrImageRasterAndInformation() {
  // NOTSELECTED is 2, so the array can't simply be zeroed: 0 means NOTYET and would mark all steps
  // of a new image as still to be run.
  for (uint32_t& state : m_nProcessFlag) {
    state = VYR_PROCESS_NOTSELECTED;
  }
}

CVyrImageRasterAndInformation::~CVyrImageRasterAndInformation() {
  // The side data is cleared and this image's hold on the results is released. The results block
  // may be shared with copies of the image, so other holders can still be using it afterwards.
  m_AssistantInformation.Clear();
  CVyrDetectedInformation::Release();
}

// ------------------------------------------------------------ file mode

const VYRIMAGEINFO& CVyrImageRasterAndInformation::FormatRecord() const {
  // Chosen anew on each call, so the getters switch records as soon as FileInfo gains or loses its
  // file. Don't keep the returned reference across a call that moves or copies side data.
  return IsFileMode() ? m_AssistantInformation.FileInfo.ImageInfo : m_vyrImageInfo;
}

uint32_t CVyrImageRasterAndInformation::GetSize() const {
  if (!IsFileMode()) {
    return CVyrImageRaster::GetSize();
  }
  // The file's size is 64 bits wide but the getter returns 32, so a larger value is capped instead
  // of wrapping: 5,000,000,000 bytes reads as 4294967295, where a plain cast would give 705032704.
  // A caller that needs the exact size of a large file must read ullDataSize.
  const uint64_t size = m_AssistantInformation.FileInfo.ImageInfo.ullDataSize;
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

uint8_t* CVyrImageRasterAndInformation::GetPtr() {
  if (IsFileMode()) {
    // In this mode the pointer and GetSize() don't describe one buffer: the size counts the image
    // bytes in the file, while the pointer leads to the short path text. Copying GetSize() bytes
    // from here would run past the path.
    return reinterpret_cast<uint8_t*>(m_AssistantInformation.FileInfo.szFilePath);
  }
  return CVyrImageRaster::GetPtr();
}

uint32_t CVyrImageRasterAndInformation::GetExtra1() const { return Field(FormatRecord().lExtra1); }
uint32_t CVyrImageRasterAndInformation::GetExtra2() const { return Field(FormatRecord().lExtra2); }
uint32_t CVyrImageRasterAndInformation::GetWidth() const { return Field(FormatRecord().lWidth); }
uint32_t CVyrImageRasterAndInformation::GetHeight() const { return Field(FormatRecord().lHeight); }
uint32_t CVyrImageRasterAndInformation::GetSync() const { return Field(FormatRecord().lSync); }
uint32_t CVyrImageRasterAndInformation::GetBps() const { return Field(FormatRecord().lBps); }
uint32_t CVyrImageRasterAndInformation::GetSpp() const { return Field(FormatRecord().lSpp); }
uint32_t CVyrImageRasterAndInformation::GetRGBOrder() const { return Field(FormatRecord().lRGBOrder); }
uint32_t CVyrImageRasterAndInformation::GetXResolution() const { return Field(FormatRecord().lXResolution); }
uint32_t CVyrImageRasterAndInformation::GetYResolution() const { return Field(FormatRecord().lYResolution); }
uint32_t CVyrImageRasterAndInformation::GetFileType() const {
  // Read from the file description in both modes, unlike the other format getters. This is the
  // value callers test to learn where the bytes are, so it must not come from the raster's record.
  return Field(m_AssistantInformation.FileInfo.ImageInfo.lFileType);
}
uint32_t CVyrImageRasterAndInformation::GetCompType() const { return Field(FormatRecord().lCompType); }
uint32_t CVyrImageRasterAndInformation::GetCompArgument() const { return Field(FormatRecord().lCompArgument); }
uint32_t CVyrImageRasterAndInformation::GetPixelFlavor() const { return Field(FormatRecord().lPixelFlavor); }
uint32_t CVyrImageRasterAndInformation::GetRealImageHeight() const { return Field(FormatRecord().lRealImageHeight); }

// ------------------------------------------------------------ step states

uint32_t CVyrImageRasterAndInformation::GetProcessFlag(int id) const {
  // The valid ids are 0 to 55. Any other id reads as a step that was not chosen, so a caller can
  // ask without a range check of its own.
  if (id < 0 || id >= kProcessCount) {
    return VYR_PROCESS_NOTSELECTED;
  }
  return m_nProcessFlag[id];
}

void CVyrImageRasterAndInformation::SetProcessFlag(int id, uint32_t state) {
  // An id outside the list is dropped without a report. The state itself is stored as given, with
  // no check against the three known values.
  if (id >= 0 && id < kProcessCount) {
    m_nProcessFlag[id] = state;
  }
}

void CVyrImageRasterAndInformation::CopyProcessFlags(const CVyrImageRasterAndInformation& source) {
  // sizeof is taken of the member array, not of a pointer, so all 56 states (224 bytes) are copied
  // and the call keeps up with a change of kProcessCount.
  std::memcpy(m_nProcessFlag, source.m_nProcessFlag, sizeof(m_nProcessFlag));
}

// ------------------------------------------------------------ image location

void CVyrImageRasterAndInformation::SetImageLocationUpperLeft(int32_t x, int32_t y) {
  m_AssistantInformation.ImageLocation.ulx = x;
  m_AssistantInformation.ImageLocation.uly = y;
}

void CVyrImageRasterAndInformation::SetImageLocationLowerRight(int32_t x, int32_t y) {
  m_AssistantInformation.ImageLocation.lrx = x;
  m_AssistantInformation.ImageLocation.lry = y;
}

void CVyrImageRasterAndInformation::SetImageLocationDegree(int32_t degree) {
  // Stored as given, without bringing it into 0 to 359. A stored 360 makes
  // ChangeImageLocation_CutOut refuse, whereas RotateImageLocation(0) would turn it into 0.
  m_AssistantInformation.ImageLocation.degree = degree;
}

bool CVyrImageRasterAndInformation::ChangeImageLocation_CutOut(int32_t left, int32_t top, int32_t right,
                                                               int32_t bottom) {
  IMAGELOCATION& location = m_AssistantInformation.ImageLocation;
  // The edges of the image as it lies, mapped to the edges of the sheet:
  // {ulx grows by, uly grows by, lrx shrinks by, lry shrinks by}.
  int32_t sheet[4];
  // Cuts are given for the image as it lies now, but the corners are kept in sheet directions, so
  // the four values are rotated into place first. With degree 90 and cuts left 10, top 20, right
  // 30, bottom 40, the corners (100, 100) to (1100, 2100) become (120, 130) to (1060, 2090): ulx
  // takes top, uly takes right, lrx takes bottom and lry takes left.
  switch (location.degree) {
    case 0:
      sheet[0] = left, sheet[1] = top, sheet[2] = right, sheet[3] = bottom;
      break;
    case 90:
      sheet[0] = top, sheet[1] = right, sheet[2] = bottom, sheet[3] = left;
      break;
    case 180:
      sheet[0] = right, sheet[1] = bottom, sheet[2] = left, sheet[3] = top;
      break;
    case 270:
      sheet[0] = bottom, sheet[1] = left, sheet[2] = top, sheet[3] = right;
      break;
    default:
      // Leaves before any corner is touched, so a refused call changes nothing and writes no log
      // line.
      return false;
  }
  // The sums are formed in 64 bits because signed 32-bit overflow is undefined in C++. Nothing
  // checks that the corners stay in order: cuts larger than the image leave lrx below ulx.
  location.ulx = static_cast<int32_t>(static_cast<int64_t>(location.ulx) + sheet[0]);
  location.uly = static_cast<int32_t>(static_cast<int64_t>(location.uly) + sheet[1]);
  location.lrx = static_cast<int32_t>(static_cast<int64_t>(location.lrx) - sheet[2]);
  location.lry = static_cast<int32_t>(static_cast<int64_t>(location.lry) - sheet[3]);
  CLogFile::Printf(
      "CVyrImageRasterAndInformation::ChangeImageLocation_CutOut w = %d, h = %d, ulx = %d, uly = %d, lrx = %d, "
      "lry = %d, deg = %d",
      static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight()), location.ulx, location.uly, location.lrx,
      location.lry, location.degree);
  return true;
}

void CVyrImageRasterAndInformation::RotateImageLocation(int32_t degrees) {
  IMAGELOCATION& location = m_AssistantInformation.ImageLocation;
  // The sum is widened so that two large angles can't overflow. The remainder keeps the sign of
  // the sum, hence the correction below: 0 turned by -90 gives -90 and then 270, while 270 turned
  // by 180 gives 450 and then 90. The corners stay as they are; the new angle changes how later
  // cuts are mapped to them.
  int64_t degree = (static_cast<int64_t>(location.degree) + degrees) % 360;
  if (degree < 0) {
    degree += 360;
  }
  location.degree = static_cast<int32_t>(degree);
  CLogFile::Printf(
      "CVyrImageRasterAndInformation::RotateImageLocation w = %d, h = %d, ulx = %d, uly = %d, lrx = %d, lry = %d, "
      "deg = %d",
      static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight()), location.ulx, location.uly, location.lrx,
      location.lry, location.degree);
}

// ------------------------------------------------------------ side data

bool CVyrImageRasterAndInformation::MoveAssistantInformation(tagASSISTANTINFORMATION& source) {
  tagASSISTANTINFORMATION& own = m_AssistantInformation;
  // Moving onto itself would drop the contour reference that the image still needs, so it counts
  // as done.
  if (&source == &own) {
    return true;
  }
  own.nProcessedGamma = source.nProcessedGamma;
  // The hole handle has one owner: this image's holder takes the source's
  // library handle, and the source's holder is left without one.
  if (own.pHoleHandle == nullptr && source.pHoleHandle != nullptr) {
    // The new holder is made with the source's kind, so that it can take over a handle of that
    // kind. If it can't be allocated, the method stops here and the location, file, contour and
    // outline stay with the source.
    own.pHoleHandle = new (std::nothrow) CHoleHandle(source.pHoleHandle->GetKind());
    if (own.pHoleHandle == nullptr) {
      LogError("CVyrImageRasterAndInformation::MoveAssistantInformation, CHoleHandle allocation failed");
      return false;
    }
  }
  bool moved = true;
  if (own.pHoleHandle != nullptr) {
    moved = own.pHoleHandle->Attach(source.pHoleHandle);
  }
  own.ImageLocation.Assign(&source.ImageLocation);
  own.bRequestSense = source.bRequestSense;
  own.MoveFileInfo(source.FileInfo);
  // The source's reference moves here. When both already hold the same
  // holder, the source's reference is dropped instead of being lost, or the
  // count would never reach 0.
  if (source.pContourHandle != own.pContourHandle) {
    CContourHandle::Drop(own.pContourHandle);
    own.pContourHandle = source.pContourHandle;
    source.pContourHandle = nullptr;
  } else {
    CContourHandle::Drop(source.pContourHandle);
  }
  // The outline goes through the same call that the copying method uses on a const source. A
  // failure is remembered instead of returned at once, so the binarize mode below is still taken
  // over.
  if (!own.SetOutlineInfo(source.OutlineInfo)) {
    moved = false;
  }
  own.nBinarizeMode = source.nBinarizeMode;
  return moved;
}

bool CVyrImageRasterAndInformation::CopyAssistantInformation(const tagASSISTANTINFORMATION& source) {
  tagASSISTANTINFORMATION& own = m_AssistantInformation;
  if (&source == &own) {
    return true;
  }
  own.nProcessedGamma = source.nProcessedGamma;
  // The source is const here and the hole handle has a single owner, so it can't be passed on.
  // This image drops its old one too, because that belonged to the content being replaced.
  own.DeleteHoleHandle();  // a pending detection stays with its one image
  own.ImageLocation.Assign(&source.ImageLocation);
  own.bRequestSense = source.bRequestSense;
  bool copied = own.CopyFileInfo(source.FileInfo);
  // Sharing adds a reference to the source's holder. When both images already point to the same
  // holder, this one has its reference and must not count a second.
  if (source.pContourHandle != own.pContourHandle) {
    own.ShareContourHandle(source.pContourHandle);
  }
  if (!own.SetOutlineInfo(source.OutlineInfo)) {
    copied = false;
  }
  own.nBinarizeMode = source.nBinarizeMode;
  return copied;
}

// ------------------------------------------------------------ results

void CVyrImageRasterAndInformation::CopyDetectedInformation(const CVyrDetectedInformation& source) {
  // The block is made before the source is looked at, so this image has one afterwards even when
  // the source brings no results. Without a block there is nowhere to store anything, and the call
  // ends quietly.
  if (!HasBlock() && !Create()) {
    return;
  }
  // Two images that share one block already hold the same results. Going on would hand each setter
  // data that lies in the very block it writes to.
  if (!source.HasBlock() || source.GetDetectedInformation() == GetDetectedInformation()) {
    return;
  }
  // From here on each result is taken only if the source has it, so a result that this image found
  // earlier survives a source without one. The call names its base class to reach the results'
  // copy of the image record and not the raster's own record.
  if (!source.IsNullImageInfo()) {
    CVyrDetectedInformation::SetImageInfo(source.GetImageInfo());
  }
  if (!source.IsNullAdditionalImageInformation()) {
    SetAdditionalImageInformation(source.GetAdditionalImageInformation());
  }
  if (!source.IsNullTextOrientationResult()) {
    SetTextOrientationResult(source.GetTextOrientationResult());
  }
  // The setters that can fail are logged and passed over: one lost result must not hold back the
  // others. The method returns nothing, so the log is the only sign of a partial copy.
  if (!source.IsNullBarcodeResult() && !SetBarcodeResult(source.GetBarcodeResult())) {
    LogError("CVyrImageRasterAndInformation::CopyDetectedInformation, SetBarcodeResult failed");
  }
  if (!source.IsNullAutoSizeResult()) {
    SetAutoSizeResult(source.GetAutoSizeResult());
  }
  if (!source.IsNullDetectSlantResult()) {
    SetDetectSlantResult(source.GetDetectSlantResult());
  }
  if (!source.IsNullMarginResult()) {
    SetMarginResult(source.GetMarginResult());
  }
  if (!source.IsNullPaperSizeResult()) {
    SetPaperSizeResult(source.GetPaperSizeResult());
  }
  if (!source.IsNullBlankPageResult()) {
    SetBlankPageResult(source.GetBlankPageResult());
  }
  if (!source.IsNullColorOrGrayResult()) {
    SetColorOrGrayResult(source.GetColorOrGrayResult());
  }
  if (!source.IsNullColorSaturationResult()) {
    SetColorSaturationResult(source.GetColorSaturationResult());
  }
  if (!source.IsNullResolutionResult()) {
    SetResolutionResult(source.GetResolutionResult());
  }
  if (!source.IsNullPatchcodeResult()) {
    SetPatchcodeResult(source.GetPatchcodeResult());
  }
  if (!source.IsNullImprinterResult() && !SetImprinterResult(source.GetImprinterResult())) {
    LogError("CVyrImageRasterAndInformation::CopyDetectedInformation, SetImprinterResult failed");
  }
  if (!source.IsNullLampOffImageResult() && !SetLampOffImageResultCopy(source.GetLampOffImageResult())) {
    LogError("CVyrImageRasterAndInformation::CopyDetectedInformation, SetLampOffImageResultCopy failed");
  }
  if (!source.IsNullMicrWaveformResult() && !SetMicrWaveformData(source.GetMicrWaveformResult())) {
    LogError("CVyrImageRasterAndInformation::CopyDetectedInformation, SetMicrWaveformData failed");
  }
  if (!source.IsNullOcrResult() && !SetOcrResultCopy(source.GetOcrResult())) {
    LogError("CVyrImageRasterAndInformation::CopyDetectedInformation, SetOcrResultCopy failed");
  }
}

void CVyrImageRasterAndInformation::MergeDetectedInformation(CVyrImageRasterAndInformation& other, int32_t unit) {
  if (&other == this) {
    return;
  }
  MergeDetectSlantResult(other, unit);
  MergeAutoSizeResult(other, unit);

  // The blank-page decision of the joined page stands only when both halves
  // were judged the same way; otherwise the step runs again on the page.
  const BLANKPAGERESULT* left = GetBlankPageResult();
  const BLANKPAGERESULT* right = other.GetBlankPageResult();
  // Compared before MergeBlankPageResult runs below, because left points into this image's own
  // results, which that call is there to change. A missing result on either side counts as
  // different.
  const bool sameJudgement = left != nullptr && right != nullptr && left->GetDetectType() == right->GetDetectType() &&
                             left->GetDetectXResolution() == right->GetDetectXResolution() &&
                             left->GetDetectYResolution() == right->GetDetectYResolution();
  if (!sameJudgement) {
    // If at least one half had the step selected, the joined page gets NOTYET. For example, DONE
    // on the left and NOTSELECTED on the right without a result gives NOTYET; NOTSELECTED on both
    // sides stays so. With equal judgements the flag is left as it was.
    const bool neitherSelected = GetProcessFlag(kProcessBlankPageDetection) == VYR_PROCESS_NOTSELECTED &&
                                 other.GetProcessFlag(kProcessBlankPageDetection) == VYR_PROCESS_NOTSELECTED;
    SetProcessFlag(kProcessBlankPageDetection, neitherSelected ? VYR_PROCESS_NOTSELECTED : VYR_PROCESS_NOTYET);
  }

  MergeBlankPageResult(other);
  MergeColorOrGrayResult(other);
  MergePaperSizeResult(other);
  MergeTextOrientationResult(other);
  MergeBarcodeResult(other);
  MergeResolutionResult(other);

  // One finished half is enough to mark the joined page as done, even if this half reads
  // NOTSELECTED. If neither is done, this image keeps its own state.
  if (GetProcessFlag(kProcessAddonFilter) == VYR_PROCESS_DONE ||
      other.GetProcessFlag(kProcessAddonFilter) == VYR_PROCESS_DONE) {
    SetProcessFlag(kProcessAddonFilter, VYR_PROCESS_DONE);
  }

  MergeImprinterResult(other);
  MergeMicrWaveformResult(other);
  MergeOcrResult(other, unit);
}

// ------------------------------------------------------------ copies and moves

bool CVyrImageRasterAndInformation::CopyRaster(CVyrImageRasterAndInformation& source) {
  if (source.IsFileMode()) {
    // The bytes are in the source's file, which the side data has copied;
    // its buffer is empty, and reading it through the file-mode size and
    // pointer would read the path as pixels.
    m_vyrImageInfo = source.m_vyrImageInfo;
    SetBuffer(nullptr);
    return true;
  }
  return CVyrImageRaster::Copy(source);
}

bool CVyrImageRasterAndInformation::Copy(CVyrImageRasterAndInformation& source) {
  if (&source == this) {
    return true;
  }
  CVyrDetectedInformation::operator=(source);
  CopyProcessFlags(source);
  // Both parts are run before their results are joined. Writing them as one && expression would
  // skip the pixels whenever the side data failed. The side data goes first because it carries the
  // file description that CopyRaster relies on.
  const bool sideData = CopyAssistantInformation(source.m_AssistantInformation);
  const bool pixels = CopyRaster(source);
  return sideData && pixels;
}

bool CVyrImageRasterAndInformation::Duplicate(CVyrImageRasterAndInformation& source) {
  if (&source == this) {
    return true;
  }
  // Fills this image's own block instead of joining the source's, which is the difference from
  // Copy. If the two already share a block, CopyDetectedInformation returns early and they go on
  // sharing it.
  CopyDetectedInformation(source);
  CopyProcessFlags(source);
  const bool sideData = CopyAssistantInformation(source.m_AssistantInformation);
  const bool pixels = CopyRaster(source);
  return sideData && pixels;
}

CVyrImageRasterAndInformation& CVyrImageRasterAndInformation::operator=(CVyrImageRasterAndInformation& source) {
  if (&source == this) {
    return *this;
  }
  CVyrDetectedInformation::operator=(source);
  CopyProcessFlags(source);
  // The results and step states have already been taken over at this point; just the raster is
  // left alone. The side data is not assigned in either case.
  if (source.IsFileMode()) {
    // Its pointer names a file: there are no bytes in memory to assign.
    LogError("CVyrImageRasterAndInformation::operator=, source image is in file mode");
    return *this;
  }
  CVyrImageRaster::operator=(source);
  return *this;
}

void CVyrImageRasterAndInformation::Attach(CVyrImageRasterAndInformation& source) {
  if (&source == this) {
    return;
  }
  CVyrDetectedInformation::operator=(source);
  // Released after this image has joined the block; the other way round there would be nothing
  // left to join. The source's step states are copied and stay in place there.
  source.CVyrDetectedInformation::Release();
  CopyProcessFlags(source);
  MoveAssistantInformation(source.m_AssistantInformation);
  CVyrImageRaster::Attach(source);
}

bool CVyrImageRasterAndInformation::PutContent(CVyrImageRasterAndInformation& source) {
  if (&source == this) {
    // An image can't be appended to itself, so this is reported as a failure, unlike the self case
    // of Copy and Duplicate.
    return false;
  }
  CopyDetectedInformation(source);
  // The states of the newest band replace those gathered so far, whereas its results are added to
  // the ones already present.
  CopyProcessFlags(source);
  MoveAssistantInformation(source.m_AssistantInformation);
  return CVyrImageRaster::PutContent(source);
}

bool CVyrImageRasterAndInformation::PutContent(CVyrImageRasterAndInformation*& source) {
  if (source == nullptr || !PutContent(*source)) {
    return false;
  }
  // Ownership passes only on success: the band is deleted and the caller's pointer is set to null.
  // On false the object still belongs to the caller.
  delete source;
  source = nullptr;
  return true;
}

void CVyrImageRasterAndInformation::TakeInformation(CVyrImageRasterAndInformation& source) {
  if (&source == this) {
    return;
  }
  // The source keeps its own hold on the shared results here; Attach is the method that releases
  // it.
  CVyrDetectedInformation::operator=(source);
  CopyProcessFlags(source);
  MoveAssistantInformation(source.m_AssistantInformation);
}

bool CVyrImageRasterAndInformation::SaveLampOffImage(const char* fileName) {
  const tagLAMPOFFIMAGERESULT* lampOff = GetLampOffImageResult();
  // Having no lamp-off image is a normal outcome and counts as success, with no file written.
  if (lampOff == nullptr || lampOff->lpData == nullptr || lampOff->ullDataSize == 0) {
    return true;
  }
  static_assert(sizeof(tagLAMPOFFIMAGERESULT) == sizeof(VYRIMAGEINFO));
  VYRIMAGEINFO record{};
  // The lamp-off record is read as an image description through a byte copy, which relies on both
  // types having the same layout; the assertion above guards the size alone. A field added to one
  // type must be added to the other at the same place.
  std::memcpy(&record, static_cast<const void*>(lampOff), sizeof(record));
  record.cbSize = kVyrImageInfoSize;

  CVyrImageRasterAndInformation* image = new (std::nothrow) CVyrImageRasterAndInformation;
  if (image == nullptr) {
    return false;
  }
  bool saved = false;
  if (image->CreateImageEx(&record)) {
    // The lamp-off record states its own data size; it must fit the image
    // that its geometry describes, or the copy would run past the buffer.
    if (lampOff->ullDataSize > image->GetSize() || image->GetPtr() == nullptr) {
      // For example, 1000 stated bytes for an image of 960 are refused, while 900 are copied and
      // leave the last 60 bytes as CreateImageEx made them.
      LogError("CVyrImageRasterAndInformation::SaveLampOffImage, data size %llu exceeds the image (%u)",
               static_cast<unsigned long long>(lampOff->ullDataSize), image->GetSize());
    } else {
      std::memcpy(image->GetPtr(), lampOff->lpData, static_cast<size_t>(lampOff->ullDataSize));
      saved = CVyrImageFile::SaveToFile(*image, fileName);
    }
  }
  delete image;
  return saved;
}
