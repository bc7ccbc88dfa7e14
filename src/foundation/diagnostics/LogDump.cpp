// Structured dumps into the diagnostic log: hex text, command blocks with
// their names, pipeline messages, detection results and raw image files.
//
// Every dump asks for its level first, so a switched-off dump costs one
// library call, and at most 64 data bytes go into one line. Every dump keeps
// the caller's last-error value. Addresses are printed at their full 64-bit
// width.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/diagnostics/LogDump.h"

#include "foundation/base/LastErrorGuard.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/image/VyrImageFile.h"
#include "foundation/image/VyrImageRaster.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsg.h"
#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"

namespace {

constexpr size_t kWholeDumpLimit = 64;  // longer buffers show only their ends
// Twice this equals kWholeDumpLimit, so the two ends never overlap: a 65-byte buffer leaves out
// exactly one byte.
constexpr size_t kDumpEndBytes = 32;
// The header has a fixed size so that it can be rewritten in place with a new height while the
// image data behind it stays where it is.
constexpr size_t kRawHeaderSize = 256;
constexpr size_t kRawHeightProbe = 14;  // "height=" and up to seven digits

// Appends printf-formatted text, cutting at the line buffer's end like every
// other log line.
class LineBuilder {
 public:
  // The text goes in as an argument of "%s", so a percent sign inside it is printed and not read
  // as a conversion.
  void Append(const char* text) { AppendFormatted("%s", text); }
  void AppendFormatted(const char* format, ...) VYR_PRINTF_FORMAT(2, 3) {
    // At this length only the terminator's place is left, so further text is dropped.
    if (m_length >= sizeof(m_text) - 1) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(m_text + m_length, sizeof(m_text) - m_length, format, args);
    va_end(args);
    // vsnprintf returns the length the complete text would have had, which can exceed the room:
    // with 10 bytes left and 25 characters to print, 9 are stored and n is 25. The clamp then puts
    // m_length on the terminator. A negative result is an error and leaves the length alone.
    if (n > 0) m_length = std::min(sizeof(m_text) - 1, m_length + static_cast<size_t>(n));
  }
  void AppendHex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Each byte takes three characters (0x5A becomes "5A "), and one more place must stay free for
    // the terminator. A byte that does not fit whole is left out, so no half byte is printed.
    for (size_t i = 0; i < count && m_length + 3 < sizeof(m_text); ++i) {
      m_text[m_length++] = kDigits[bytes[i] >> 4];
      m_text[m_length++] = kDigits[bytes[i] & 0x0F];
      m_text[m_length++] = ' ';
    }
    // The loop has overwritten the previous terminator. The loop condition keeps m_length below
    // the array size, so this store stays in bounds.
    m_text[m_length] = '\0';
  }
  const char* Text() const { return m_text; }

 private:
  // Zero-filled, so Text() is a valid empty string before anything is appended.
  char m_text[CLogFile::kLineBufferSize] = {};
  size_t m_length = 0;
};

// The PRIx64 conversions of the callers need an argument of exactly 64 bits, whatever the pointer
// width of the build.
uint64_t AddressOf(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// A null title counts as empty, because std::string must not be built from a null pointer. The
// result is a temporary: callers use its c_str() only within the same full expression.
std::string Titled(const char* title, const char* suffix) { return std::string(title ? title : "") + suffix; }

// Returns string literals and never null, so the result can be appended without a check.
const char* MessageName(uint32_t type) {
  switch (type) {
    case VYR_MSG_ABORT:
      return "VYR_MSG_ABORT";
    case VYR_MSG_BATCH_START:
      return "VYR_MSG_BATCH_START";
    case VYR_MSG_PRE_IMAGE_INFORMATION:
      return "VYR_MSG_PRE_IMAGE_INFORMATION";
    case VYR_MSG_IMAGE_START:
      return "VYR_MSG_IMAGE_START";
    case VYR_MSG_IMAGE:
      return "VYR_MSG_IMAGE";
    case VYR_MSG_IMAGE_DONE:
      return "VYR_MSG_IMAGE_DONE";
    case VYR_MSG_NEXT_INFORMATION:
      return "VYR_MSG_NEXT_INFORMATION";
    case VYR_MSG_NEXT_PAGE:
      return "VYR_MSG_NEXT_PAGE";
    case VYR_MSG_BATCH_DONE:
      return "VYR_MSG_BATCH_DONE";
    case VYR_MSG_ERROR:
      return "VYR_MSG_ERROR";
    case VYR_MSG_TAG_LONG:
      return "VYR_MSG_TAG_LONG";
    case VYR_MSG_TAG_ASCII:
      return "VYR_MSG_TAG_ASCII";
    case VYR_MSG_TAG_RAT:
      return "VYR_MSG_TAG_RAT";
    case VYR_MSG_TAG_POINTER:
      return "VYR_MSG_TAG_POINTER";
    case VYR_MSG_TAG_RASTER:
      return "VYR_MSG_TAG_RASTER";
    case VYR_MSG_SEMAPHORE:
      return "VYR_MSG_SEMAPHORE";
    case VYR_MSG_IMAGEINFO_START:
      return "VYR_MSG_IMAGEINFO_START";
    case VYR_MSG_IMAGEINFO_END:
      return "VYR_MSG_IMAGEINFO_END";
    case VYR_MSG_SCANNING_RESULT:
      return "VYR_MSG_SCANNING_RESULT";
    case VYR_MSG_SHADING_DATA:
      return "VYR_MSG_SHADING_DATA";
    case VYR_MSG_BACKGROUND_IMAGE_DATA:
      return "VYR_MSG_BACKGROUND_IMAGE_DATA";
    default:
      return "UnKnownMessage";
  }
}

// The type code selects this function, but the cast decides: a message of another class adds
// nothing, and the line keeps just the message name.
void DescribeTagLong(CVyrMsg* message, LineBuilder& line) {
  auto* tagLong = dynamic_cast<CVyrTagLongMsg*>(message);
  if (tagLong == nullptr) return;
  const uint32_t value = tagLong->GetValue();
  // Every tag but the scan side prints its id in hex and its value as a signed number, so
  // 0xFFFFFFFF appears as -1.
  if (tagLong->GetTagID() != VYR_SCANSIDE) {
    line.AppendFormatted(" tagid=%08x, value=%d", tagLong->GetTagID(), static_cast<int32_t>(value));
    return;
  }
  line.Append(" tagID :VYR_SCANSIDE,");
  // A value that matches none of the three sides adds no text, so the line then ends after the
  // comma.
  if (value == VYR_SIDE_FRONT) line.Append(" side = VYR_SIDE_FRONT");
  if (value == VYR_SIDE_BACK) line.Append(" side = VYR_SIDE_BACK");
  if (value == VYR_SIDE_MIX) line.Append(" side = VYR_SIDE_MIX");
}

// The scanner's result blocks have the length the scanner chose: a field it
// did not send reads as 0 instead of throwing inside a log call.
uint32_t ReadField(const CVyrReadData& data, uint32_t field) { return data.GetValueOr(field, 0); }

// The tag decides which fields of the block are read and how they are printed. Fields 5 and 6
// serve two tags: in hex as the width and length of the auto size result, in decimal as the paper
// size.
void DescribeReadData(uint32_t tag, const CVyrReadData& d, LineBuilder& line) {
  switch (tag) {
    case VYR_AUTO_SIZE_RESULT:
      line.AppendFormatted(" ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x", ReadField(d, 3), ReadField(d, 4), ReadField(d, 5),
                           ReadField(d, 6));
      break;
    case VYR_MARGIN_RESULT:
      line.AppendFormatted(" left=0x%x, top=0x%x, right=0x%x, bottom=0x%x", ReadField(d, 7), ReadField(d, 8),
                           ReadField(d, 9), ReadField(d, 10));
      break;
    case VYR_DETECT_COLOR_OR_GRAY_RESULT:
      line.AppendFormatted(" DCGResultFront=%d, DCGColorLinesFront=%d, DCGResultBack=%d, DCGColorLinesBack=%d",
                           ReadField(d, 11), ReadField(d, 12), ReadField(d, 13), ReadField(d, 14));
      break;
    case VYR_DETECT_SLANT_RESULT:
      line.AppendFormatted(
          " leftTop.x=0x%x, leftTop.y=0x%x; rightTop.x=0x%x, rightTop.y=0x%x, leftBottom.x=0x%x, "
          "leftBottom.y=0x%x; rightBottom.x=0x%x, rightBottom.y=0x%x",
          ReadField(d, 15), ReadField(d, 16), ReadField(d, 17), ReadField(d, 18), ReadField(d, 19), ReadField(d, 20),
          ReadField(d, 21), ReadField(d, 22));
      break;
    case VYR_DETECT_PAPER_SIZE_RESULT:
      line.AppendFormatted(" PaperSize.x=%d, PaperSize.y=%d", ReadField(d, 5), ReadField(d, 6));
      break;
    case VYR_DETECT_BLANK_PAPER_RESULT:
      line.AppendFormatted(" FrontChangePointX=%d, FrontChangePointY=%d, BackChangePointX=%d, BackChangePointY=%d",
                           ReadField(d, 49), ReadField(d, 50), ReadField(d, 51), ReadField(d, 52));
      break;
    case VYR_DETECT_PATCHCODE_RESULT:
      // Only the low four bits of field 54 are printed as the type: 0x13 shows as 3.
      line.AppendFormatted(" Patchcode=%s, PatchcodeType=%d", ReadField(d, 53) != 0 ? "TRUE" : "FALSE",
                           ReadField(d, 54) & 15);
      break;
    default:
      break;
  }
}

// Null means that the tag is not described at all; DescribeTagPointer then stops before it looks
// at the payload.
const char* PointerTagText(uint32_t tag) {
  switch (tag) {
    case VYR_FILTER_OBJECT:
      return " tagID :VYR_FILTER_OBJECT (Band Filter)";
    case VYR_AUTO_SIZE_RESULT:
      return " tagID :VYR_AUTO_SIZE_RESULT";
    case VYR_MARGIN_RESULT:
      return " tagID :VYR_MARGIN_RESULT";
    case VYR_IMPRINTED_STRING:
      return " tagID :VYR_IMPRINTED_STRING";
    case VYR_DETECT_COLOR_OR_GRAY_RESULT:
      return " tagID :VYR_DETECT_COLOR_OR_GRAY_RESULT";
    case VYR_DETECT_SLANT_RESULT:
      return " tagID :VYR_DETECT_SLANT_RESULT";
    case VYR_DETECT_PAPER_SIZE_RESULT:
      return " tagID :VYR_DETECT_PAPER_SIZE_RESULT";
    case VYR_PREPROC_OBJECT:
      return " tagID :VYR_PREPROC_OBJECT (Preprocess Filter)";
    case VYR_PAGEFILTER_OBJECT:
      return " tagID :VYR_PAGEFILTER_OBJECT (Page Filter)";
    case VYR_DETECT_BLANK_PAPER_RESULT:
      return " tagID :VYR_DETECT_BLANK_PAPER_RESULT";
    case VYR_DETECT_PATCHCODE_RESULT:
      return " tagID :VYR_DETECT_PATCHCODE_RESULT";
    default:
      return nullptr;
  }
}

// Works in two steps: the tag id, reached through the common tag class, gives the text, and a
// second cast to the payload's own template type gives the values. If the second cast fails or the
// payload is not valid, the tag text stands alone.
void DescribeTagPointer(CVyrMsg* message, LineBuilder& line) {
  auto* tagMsg = dynamic_cast<CVyrTagMsg*>(message);
  if (tagMsg == nullptr) return;
  const uint32_t tag = tagMsg->GetTagID();
  const char* text = PointerTagText(tag);
  if (text == nullptr) return;
  line.Append(text);
  // This tag carries an imprinter record instead of a CVyrReadData block, so it needs a cast of
  // its own and leaves before the general one.
  if (tag == VYR_IMPRINTED_STRING) {
    auto* imprinter = dynamic_cast<CVyrTagPtrMsg<tagIMPRINTERRESULT>*>(message);
    if (imprinter != nullptr && imprinter->IsValid())
      line.AppendFormatted(" nCountHeadID=%d, nCountLayer=%d", imprinter->Get()->countHeadID,
                           imprinter->Get()->countLayer);
    return;
  }
  // Tags without a case in DescribeReadData, such as the filter objects, add no values here even
  // when the cast succeeds.
  auto* readData = dynamic_cast<CVyrTagPtrMsg<CVyrReadData>*>(message);
  if (readData != nullptr && readData->IsValid()) DescribeReadData(tag, *readData->Get(), line);
}

void DescribeScanningResult(CVyrMsg* message, LineBuilder& line) {
  auto* result = dynamic_cast<CVyrScanningResultMsg*>(message);
  if (result == nullptr) return;
  const SCANNINGRESULT& r = result->GetScanningResult();
  line.AppendFormatted(" nContinueScanCancel=%d, nContinueScanSaveContinue=%d, nContinueScanDiscardContinue=%d",
                       r.IsCancel() ? 1 : 0, r.IsSaveContinue() ? 1 : 0, r.IsDiscardContinue() ? 1 : 0);
}

// The error message whose sense data a message type dumps, or null.
CVyrErrorMsg* CarriedError(CVyrMsg* message) {
  // An error message is its own carrier, while an image-info end message only refers to one. The
  // cast of a null GetErrMsg() is null again, so an end message without an error needs no separate
  // test. The caller gets a borrowed pointer and must not delete it.
  if (message->GetType() == VYR_MSG_ERROR) return dynamic_cast<CVyrErrorMsg*>(message);
  if (message->GetType() == VYR_MSG_IMAGEINFO_END) {
    auto* end = dynamic_cast<CVyrImageInfoEndMsg*>(message);
    return end ? dynamic_cast<CVyrErrorMsg*>(end->GetErrMsg()) : nullptr;
  }
  return nullptr;
}

// The dump reads from a local block that is filled from the message, so the const error object is
// not touched.
bool DumpSense(const char* title, const CVyrErrorMsg& error) {
  CVyrRequestSenseData sense;
  sense = error.GetSenseData();
  return HexDump(Titled(title, ", Error Sense Data").c_str(), sense.GetPtr(), sense.GetSize(), CLogFile::kLevelInfo);
}

// Null stands both for a message of another class and for an image message that holds no image;
// the callers treat the two alike. The image still belongs to the message side, so it is not
// deleted here.
CVyrImageRasterAndInformation* CarriedImage(CVyrMsg* message) {
  auto* imgMsg = dynamic_cast<CVyrImgMsg*>(message);
  return imgMsg ? imgMsg->Get() : nullptr;
}

void DescribeImageMessage(CVyrMsg* message, LineBuilder& line) {
  CVyrImageRasterAndInformation* image = CarriedImage(message);
  line.AppendFormatted(" imgraster=0x%016" PRIx64, AddressOf(image));
  // The address is already in the line at this point, so a message without an image shows sixteen
  // zeros and no further values.
  if (image == nullptr) return;
  line.AppendFormatted(",w=%d,h=%d,sync=%d,xdpi=%d,ydpi=%d,spp=%d,bps=%d,compType=%d,size=%d",
                       static_cast<int32_t>(image->GetWidth()), static_cast<int32_t>(image->GetHeight()),
                       static_cast<int32_t>(image->GetSync()), static_cast<int32_t>(image->GetXResolution()),
                       static_cast<int32_t>(image->GetYResolution()), static_cast<int32_t>(image->GetSpp()),
                       static_cast<int32_t>(image->GetBps()), static_cast<int32_t>(image->GetCompType()),
                       static_cast<int32_t>(image->GetSize()));
  // Pre-image information messages come through here as well, but only a real image message adds
  // its file type and binarise mode.
  if (message->GetType() == VYR_MSG_IMAGE)
    line.AppendFormatted(",fileType=%d,binarizeMode=%s", static_cast<int32_t>(image->GetFileType()),
                         GetBinarizeModeName(static_cast<int32_t>(image->GetBinarizeMode())));
}

// The dumps that follow an image message's line; the result is that of the
// last hex dump made, or true when none was made.
bool DumpImageMessageData(const char* title, CVyrMsg* message) {
  CVyrImageRasterAndInformation* image = CarriedImage(message);
  if (image == nullptr) return true;
  // This message type dumps the raw bytes of the image info structure and returns without looking
  // at pixel data or detection results.
  if (message->GetType() == VYR_MSG_PRE_IMAGE_INFORMATION) {
    return HexDump(Titled(title, ", PreImageInformation").c_str(), image->GetImageInfo(), sizeof(VYRIMAGEINFO),
                   CLogFile::kLevelInfo);
  }
  bool result = true;
  // Image bytes are dumped for the memory file type only. For other types the result stays true.
  if (image->GetFileType() == static_cast<uint32_t>(VYR_FILETYPE_MEMORY))
    result = HexDump(Titled(title, ", Image Data").c_str(), image->GetPtr(), image->GetSize(), CLogFile::kLevelInfo);
  // The records are printed from a deep-lived local copy that lasts until the end of this block.
  // DumpDetectedInformation always returns true, so its result would add nothing to this one.
  if (const DETECTEDINFORMATION* block = image->GetDetectedInformation()) {
    DETECTEDINFORMATION copy;  // cleared again by its destructor
    copy.Copy(*block);
    DumpDetectedInformation(&copy);
  }
  return result;
}

}  // namespace

// Every path returns a literal, so the name can go straight into a "%s" conversion.
const char* GetBinarizeModeName(int32_t mode) {
  switch (mode) {
    case 0:
      return "DEFAULT";
    case 1:
      return "SIMPLE_BINARY";
    case 2:
      return "ERROR_DIFFUSION";
    case 3:
      return "GRAY";
    case 4:
      return "COLOR";
    case 101:
      return "KOV1";
    case 102:
      return "KOV2";
    case 103:
      return "FTF";
    case 104:
      return "ABC";
    default:
      return "unknown";
  }
}

// The shared exit of the command, sense and image dumps. False means that nothing was written,
// either because the level is off or because the write failed, and DumpCdb relies on this to skip
// the data that would follow.
bool HexDump(const char* title, const void* bytes, size_t length, uint32_t level) {
  CLastErrorGuard keepLastError;
  // Must come before the level check, which would otherwise ask for level 0.
  if (level == 0) level = CLogFile::kLevelInfo;
  if (!CLogFile::IsLevelEnabled(level)) return false;
  LineBuilder line;
  if (title != nullptr && title[0] != '\0') line.AppendFormatted("%s   ", title);
  const auto* data = static_cast<const uint8_t*>(bytes);
  // With null bytes the line is still written and holds the title alone, whatever the length says.
  if (data != nullptr) {
    // 64 bytes are shown whole. Of 100 bytes the line shows 0 to 31, then dots, then 68 to 99. The
    // subtraction below cannot wrap, because length is above 64 in that branch.
    if (length <= kWholeDumpLimit) {
      line.AppendHex(data, length);
    } else {
      line.AppendHex(data, kDumpEndBytes);
      line.Append("... ");
      line.AppendHex(data + length - kDumpEndBytes, kDumpEndBytes);
    }
  }
  return CLogFile::WriteText(level, line.Text());
}

// Writes up to two lines. The first holds the command bytes under "title: command name", and the
// second holds the data under the same text with ": Data" added. The cdb must have at least as
// many readable bytes as VyrGetCdbLength gives for its first byte.
bool DumpCdb(const char* title, const uint8_t* cdb, const void* data, size_t dataLength) {
  CLastErrorGuard keepLastError;
  if (!CLogFile::IsLevelEnabled(CLogFile::kLevelInfo) || cdb == nullptr) return false;
  const uint8_t opcode = cdb[0];
  std::string nameTitle = (title != nullptr && title[0] != '\0') ? std::string(title) + ": " : std::string();
  nameTitle += GetCdbCommandName(opcode);
  // Without the command line the data line would have nothing to refer to, so a failure here ends
  // the dump.
  if (!HexDump(nameTitle.c_str(), cdb, VyrGetCdbLength(opcode), CLogFile::kLevelInfo)) return false;
  if (data == nullptr) return true;
  // Image data read from the scanner has a level of its own.
  constexpr uint8_t kOpRead = 0x28;
  // Only a read whose third byte is 0 counts as image data; other reads stay at the info level.
  // When the image data level is off, the function returns false although the command line has
  // been written.
  const uint32_t level = (opcode == kOpRead && cdb[2] == 0) ? CLogFile::kLevelImageData : CLogFile::kLevelInfo;
  return HexDump((nameTitle + ": Data").c_str(), data, dataLength, level);
}

bool DumpDetectedInformation(const DETECTEDINFORMATION* b) {
  CLastErrorGuard keepLastError;
  // No block means nothing to print, which counts as success.
  if (b == nullptr) return true;
  // Each record hangs on its own pointer, and a null one simply gives no line. A new record type
  // needs the same test before its fields are read.
  if (const VYRIMAGEINFO* r = b->pImageInfo)
    CLogFile::Printf(
        " VYRIMAGEINFO: cbSize=%d,w=%d,h=%d,sync=%d,xdpi=%d,ydpi=%d,spp=%d,bps=%d,compType=%d,compArg=%d,"
        "flavor=%d,size=%d",
        static_cast<int32_t>(r->cbSize), r->lWidth, r->lHeight, r->lSync, r->lXResolution, r->lYResolution, r->lSpp,
        r->lBps, r->lCompType, r->lCompArgument, r->lPixelFlavor, static_cast<int32_t>(r->ullDataSize));
  if (const auto* r = b->pTextOrientationResult)
    CLogFile::Printf(" TEXTORIENTATIONRESULT: nTextAngle=%d", r->nTextAngle);
  if (const auto* r = b->pBarcodeResult) CLogFile::Printf(" BARCODERESULT: nBarcodeCount=%d", r->nBarcodeCount);
  if (const auto* r = b->pDetectSlantResult)
    CLogFile::Printf(" DETECTSLANTRESULT: slant=(%d, %d)", r->SlantVector.x, r->SlantVector.y);
  if (const auto* r = b->pPaperSizeResult) CLogFile::Printf(" PAPERSIZERESULT: Length=%d", r->Length);
  if (const auto* r = b->pAutoSizeResult)
    CLogFile::Printf(" AUTOSIZERESULT: UpperLeftX=%d, UpperLeftY=%d, Width=%d, Length=%d", r->UpperLeftX, r->UpperLeftY,
                     r->Width, r->Length);
  if (const auto* r = b->pMarginResult)
    CLogFile::Printf(" MARGINRESULT: LeftMargin=%d, TopMargin=%d, RightMargin=%d, BottomMargin=%d", r->LeftMargin,
                     r->TopMargin, r->RightMargin, r->BottomMargin);
  if (const auto* r = b->pBlankPageResult)
    CLogFile::Printf(" BLANKPAGERESULT: bIsBlankPage=%d", r->bIsBlankPage ? 1 : 0);
  if (const auto* r = b->pColorOrGrayResult) CLogFile::Printf(" COLORORGRAYRESULT: nImageMode=%d", r->nImageMode);
  if (const auto* r = b->pColorSaturationResult) CLogFile::Printf(" COLORSATURATIONRESULT: crResult=%08x", r->crResult);
  if (const auto* r = b->pResolutionResult)
    CLogFile::Printf(" RESOLUTIONRESULT: ResultDPI=%08x", static_cast<uint32_t>(r->ResultDPI));
  if (const auto* r = b->pPatchcodeResult)
    CLogFile::Printf(" DETECTPATCHCODERESULT: nDetectedPatchcode=%d, nDetectedAutoNewFile=%d", r->nDetectedPatchcode,
                     r->nDetectedAutoNewFile);
  if (const auto* r = b->pAdditionalImageInformation)
    CLogFile::Printf(" ADDITIONALIMAGEINFORMATION: nSide=%d, nWindowID=%d, nfeedingType=%d", r->nSide, r->nWindowID,
                     r->nfeedingType);
  if (const auto* r = b->pMicrResult) {
    // The MICR line is bank data: the log only ever sees it masked.
    char masked[DETECTMICRRESULT::kTextCapacity + 1];
    // The array has one byte more than the text capacity, for the terminator. The masking has to
    // run before Printf, which must be given only the masked array.
    MaskMicrText(*r, masked, sizeof(masked));
    CLogFile::Printf(" DETECTMICRRESULT: nFont=%d, szText=\"%s\"", r->nFont, masked);
  }
  return true;
}

// The line is put together in two parts: the type-specific description first, then the title and
// message address in front of it. The longer dumps of the image or sense data follow as separate
// lines.
bool DumpMessage(const char* title, CVyrMsg* message) {
  CLastErrorGuard keepLastError;
  // The null test must stay ahead of GetType() below. With the info level off, no text is built
  // and no payload is visited.
  if (!CLogFile::IsLevelEnabled(CLogFile::kLevelInfo) || message == nullptr) return false;
  const uint32_t type = message->GetType();
  LineBuilder description;
  description.Append(MessageName(type));
  switch (type) {
    case VYR_MSG_PRE_IMAGE_INFORMATION:
    case VYR_MSG_IMAGE:
      DescribeImageMessage(message, description);
      break;
    case VYR_MSG_TAG_LONG:
      DescribeTagLong(message, description);
      break;
    case VYR_MSG_TAG_POINTER:
      DescribeTagPointer(message, description);
      break;
    case VYR_MSG_IMAGEINFO_END: {
      auto* end = dynamic_cast<CVyrImageInfoEndMsg*>(message);
      // A failed cast and an end message without an error both print a zero address.
      description.AppendFormatted(" ErrMsg=0x%016" PRIx64, AddressOf(end ? end->GetErrMsg() : nullptr));
      break;
    }
    case VYR_MSG_SCANNING_RESULT:
      DescribeScanningResult(message, description);
      break;
    default:
      break;
  }
  // Both builders have the same size, so with a title and address in front, a very long
  // description loses its end.
  LineBuilder line;
  line.AppendFormatted("%s,(pMsg=0x%016" PRIx64 ")%s", title ? title : "", AddressOf(message), description.Text());
  // The follow-up dumps make sense only under their message line, so they are skipped when it
  // cannot be written.
  if (!CLogFile::WriteText(CLogFile::kLevelInfo, line.Text())) return false;

  if (type == VYR_MSG_PRE_IMAGE_INFORMATION || type == VYR_MSG_IMAGE) return DumpImageMessageData(title, message);
  // Reached by every type except the two image types; CarriedError gives null for those that have
  // no sense data, and the dump is then complete.
  if (CVyrErrorMsg* error = CarriedError(message)) return DumpSense(title, *error);
  return true;
}

namespace {

// The height already recorded in a raw image file's header: 0 for a new
// file or text that does not start with "height="; false when the file
// starts with a zero byte (not a header of ours).
bool ReadRecordedHeight(std::FILE* file, int64_t& height) {
  // Set before any return, so a new file and unrecognised text both count from 0.
  height = 0;
  // The extra byte is never read into and stays zero, which ends the text for sscanf.
  char probe[kRawHeightProbe + 1] = {};
  const size_t got = std::fread(probe, 1, kRawHeightProbe, file);
  if (got == 0) return true;
  // The caller closes the file on false without writing, so such a file keeps its contents.
  if (probe[0] == '\0') return false;
  int value = 0;
  // The number ends at the first character that is not a digit: the 14 bytes "height=120",
  // carriage return, line feed and "wi" give 120. Zero and negative heights are ignored.
  if (std::sscanf(probe, "height=%d", &value) == 1 && value > 0) height = value;
  return true;
}

}  // namespace

// The file grows by one band per call: the height in the header is read, raised by this band and
// written back, and the band's bytes go to the end. After bands of 100 and 50 lines the header
// says 150. The other header values are those of the latest band.
bool DumpRawImage(const char* fileName, CVyrImageRaster& image) {
  CLastErrorGuard keepLastError;
  const uint32_t dataSize = image.GetSize();
  if (dataSize == 0 || fileName == nullptr) return false;
  const CLogFile* log = CLogFile::GetInstance();
  if (log == nullptr) return false;
  const std::string path = vyr::platform::FolderOf(log->GetLogPath()) + fileName;

  // Only a missing file is created: an existing one is never truncated.
  std::FILE* file = std::fopen(path.c_str(), vyr::platform::FileExists(path) ? "r+b" : "w+b");
  if (file == nullptr) {
    LogError("CLogFile::DumpRawImage, cannot open %s", path.c_str());
    return false;
  }
  int64_t height = 0;
  // The old height must be read before the header is overwritten further down.
  if (!ReadRecordedHeight(file, height)) {
    std::fclose(file);
    return false;
  }
  // The sum is kept in 64 bits so that it cannot overflow before the next line limits it to what
  // the header's %d can print.
  height += image.GetHeight();
  if (height > INT32_MAX) height = INT32_MAX;

  const uint32_t spp = image.GetSpp();
  const uint32_t bps = image.GetBps();
  // With three samples in line order, GetSync() covers one colour's line, so a full row takes
  // three of them: a sync of 1000 is written as 3000.
  const bool planeLines = spp == 3 && image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  const uint32_t lineBytes = planeLines ? 3 * image.GetSync() : image.GetSync();
  // Zero-filled and later written whole, so the image data always starts at byte 256. The text
  // needs at most 132 characters even with the longest numbers, so it is never cut.
  char header[kRawHeaderSize] = {};
  std::snprintf(header, sizeof(header),
                "height=%d\r\nwidth=%d\r\nsync=%d\r\nbps=%d\r\nspp=%d\r\nbpp=%d\r\ndpi=%d\r\n\r\nData:",
                static_cast<int32_t>(height), static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(lineBytes),
                static_cast<int32_t>(bps), static_cast<int32_t>(spp), static_cast<int32_t>(spp * bps),
                static_cast<int32_t>(image.GetXResolution()));

  const uint8_t* data = image.GetPtr();
  // The steps stop at the first failure. The first fseek is needed for more than the position: the
  // C standard requires one between reading and writing the same update stream. The second moves
  // past the bands already stored, or to byte 256 in a new file.
  bool written = data != nullptr && std::fseek(file, 0, SEEK_SET) == 0 &&
                 std::fwrite(header, 1, sizeof(header), file) == sizeof(header) && std::fseek(file, 0, SEEK_END) == 0 &&
                 std::fwrite(data, 1, dataSize, file) == dataSize;
  // fclose flushes what is still buffered, so a full disk may show up only here; its failure
  // therefore counts as a failed write.
  if (std::fclose(file) != 0) written = false;
  if (!written) LogError("CLogFile::DumpRawImage, writing %s failed", path.c_str());
  return written;
}

bool DumpDebugBitmap(const char* valueName, CRegistryKey& key, CVyrImageRasterAndInformation& image) {
  CLastErrorGuard keepLastError;
  if (valueName == nullptr) return true;
  // A missing value reads as the default 0, which leaves the dump switched off.
  const uint32_t counter = key.QueryDWORDValue(valueName, 0);
  if (counter == 0) return true;

  CVyrImageRasterAndInformation copy;
  copy.Copy(image);

  // The value name is text, never part of a format.
  constexpr size_t kFileNameLimit = 255;
  // Counts the characters of the format text, which is 10. A two-digit counter needs only 8, as in
  // "[07].bmp".
  constexpr size_t kSuffixLength = sizeof("[%02d].bmp") - 1;
  // This name is used when the value name is too long; the counter then stays as it is.
  char fileName[kFileNameLimit + 1] = "error";
  // The longest value name accepted has 244 characters, since 244 + 10 is below 255.
  if (std::strlen(valueName) + kSuffixLength < kFileNameLimit) {
    std::snprintf(fileName, sizeof(fileName), "%s[%02d].bmp", valueName, static_cast<int>(counter));
    // A counter of 7 names the file "[07]" and stores 8 for the next call. The argument order is
    // value then name, the reverse of QueryDWORDValue. The counter is raised before the file is
    // saved, so a failed save still uses up its number.
    key.SetDWORDValue(counter + 1, valueName);
  }
  CVyrImageFile::SaveToFile(copy, fileName);
  return true;
}
