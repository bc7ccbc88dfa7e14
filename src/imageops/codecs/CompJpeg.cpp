/*
 * Codes a page as JPEG by answering the events the codec raises while it runs. Process copies the
 * page's description into m_SrcInfo, derives the template m_OutputImage from it and calls Run;
 * OnCodecEvent then fills the codec's records or line buffers and passes finished code to
 * CompBuffer, which pushes it in a message built from the template. m_nStatus keeps the first
 * failure and stops the work of later events, while m_nReadOffset marks how far unzoomed lines
 * have been read. Zoom, line mode and enlarged size must be set before a Process that needs them,
 * because a success restores their defaults.
 */
#include "imageops/codecs/CompJpeg.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/base/VyrTimeout.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "imageops/codecs/BuiltInJpeg.h"
#include "imageops/codecs/JpegMarkers.h"
#include "imageops/codecs/JpegResult.h"

namespace {

int32_t Clamped(int32_t value) { return std::min(value, kVyrJpegMaxDimension); }

// The record's bytes that fit both it and `size`.
size_t RecordBytes(uint32_t size) { return std::min<size_t>(size, sizeof(VYRIMAGEINFO)); }

}  // namespace

void CCompJpeg::PrepareOutputImage(CVyrImageRasterAndInformation& image) {
  VYRIMAGEINFO& out = m_OutputImage.m_vyrImageInfo;
  out = m_SrcInfo;
  out.lpData = nullptr;
  out.ullDataSize = 0;
  out.lCompType = COMPTYPE_JPEG;
  out.lCompArgument = static_cast<int32_t>(m_nQuality);
  if (m_dZoom == 2.0 || m_dZoom == 4.0) {
    const auto zoom = static_cast<int32_t>(m_dZoom);
    out.lWidth = Clamped(static_cast<int32_t>(m_nDstWidth));
    out.lHeight = Clamped(static_cast<int32_t>(m_nDstHeight));
    // One byte a sample and no padding: 3 samples by 1000 pixels make 3000 bytes.
    out.lSync = out.lSpp * out.lWidth;
    out.lXResolution *= zoom;
    out.lYResolution *= zoom;
    out.lExtra1 *= zoom;
    out.lExtra2 *= zoom;
  }
  // The chunks share the page's results and carry its states and side data.
  m_OutputImage.CVyrDetectedInformation::operator=(image);
  std::copy(std::begin(image.m_nProcessFlag), std::end(image.m_nProcessFlag), m_OutputImage.m_nProcessFlag);
  m_OutputImage.CopyAssistantInformation(image.m_AssistantInformation);
}

int32_t CCompJpeg::Process(CVyrImageRasterAndInformation& image) {
  if (!IsBound()) {
    LogError("CCompJpeg::Process, the codec library is not loaded");
    return VYR_E_INVALIDARG;
  }
  uint8_t* data = image.IsFileMode() ? nullptr : image.GetPtr();
  if (data == nullptr) {
    LogError("CCompJpeg::Process, image.GetVyrImageInfo() == NULL");
    return VYR_E_POINTER;
  }
  m_SrcInfo = *image.GetImageInfo();
  m_SrcInfo.lpData = data;
  m_SrcInfo.ullDataSize = image.GetSize();
  // The clamp changes the copy, not the page, and lSync stays as it was, so the distance between
  // lines still fits the data.
  m_SrcInfo.lWidth = Clamped(m_SrcInfo.lWidth);
  m_SrcInfo.lHeight = Clamped(m_SrcInfo.lHeight);
  m_pSrcInfo = &m_SrcInfo;
  m_nStatus = 0;
  m_nReadOffset = 0;
  m_nCodeBytes = 0;
  // Needs m_SrcInfo complete, as the template starts as a copy of it.
  PrepareOutputImage(image);

  int32_t result = VYR_E_FAIL;
  if (!CreateCodec()) {
    result = VYR_E_OUTOFMEMORY;
  } else {
    const VYRJPEGEVENTHANDLER handler = EventHandler(m_bLineMode ? kVyrJpegFeedLines : kVyrJpegFeedImage);
    m_pCodec->SetEventHandler(&handler);
    // The built-in picture merely sets the codec going. The page reaches it through the events,
    // which must arrive before Run returns, as the codec is deleted next.
    const int32_t ran = m_pCodec->Run(BuiltInJpeg(), kBuiltInJpegSize);
    DeleteCodec();
    if (ran == 0 || m_nStatus < 0) {
      LogError("CCompJpeg::Process, coding failed (run=%d, status=0x%08x)", ran, static_cast<uint32_t>(m_nStatus));
    } else if (m_nCodeBytes == 0) {
      LogError("CCompJpeg::Process, the codec gave no code: nothing was sent");
    } else {
      // After a failure these settings stay, so the same page can be tried again as it was; for
      // another page the owner has to set them anew.
      m_bLineMode = false;
      m_dZoom = 1.0;
      m_nDstWidth = 0;
      m_nDstHeight = 0;
      result = VYR_S_OK;
    }
  }
  m_nReadOffset = 0;
  m_pSrcInfo = nullptr;
  m_SrcInfo.lpData = nullptr;
  m_Bicubic.Reset();
  // Nothing of the page stays with the compressor.
  m_OutputImage.CVyrDetectedInformation::Release();
  m_OutputImage.m_AssistantInformation.Clear();
  return result;
}

int32_t CCompJpeg::OnCodecEvent(uint32_t event, void* data, uint32_t size) {
  // After a failure a later event gets the same code back and does no work.
  if (m_nStatus != 0) return m_nStatus;
  int32_t result = VYR_S_OK;
  switch (event) {
    case VYRJPEG_EVENT_LINE_IMAGE_INFO:
      if (!m_bLineMode) break;
      // Must come before DecompStart, which reads the record and keeps those fields it does not
      // replace with the page's.
      m_pCodec->PrepareImageInfo(m_nQuality, static_cast<VYRJPEGIMAGEINFO*>(data), size);
      result = DecompStart(static_cast<VYRJPEGIMAGEINFO*>(data), size);
      break;
    case VYRJPEG_EVENT_LINES:
      if (!m_bLineMode) break;
      result = DecompLine(static_cast<uint8_t*>(data), size);
      break;
    case VYRJPEG_EVENT_IMAGE_INFO:
      m_pCodec->PrepareImageInfo(m_nQuality, static_cast<VYRJPEGIMAGEINFO*>(data), size);
      result = OnImageInfo(static_cast<VYRJPEGIMAGEINFO*>(data), size);
      break;
    case VYRJPEG_EVENT_DATA:
      result = OnData(static_cast<const uint8_t*>(data), size);
      break;
    default:
      break;
  }
  if (result < 0) m_nStatus = result;
  return result;
}

int32_t CCompJpeg::OnImageInfo(VYRJPEGIMAGEINFO* record, uint32_t size) {
  if (record == nullptr || m_pSrcInfo == nullptr) return VYR_E_OUTOFMEMORY;
  if (!IsZoomOne()) return VYR_E_NOTIMPL;
  // Three limits apply: the codec's record, the structure itself, and the size the source states
  // in cbSize. The record's cbSize is then set to what was copied, if there was room for those 8
  // bytes.
  const size_t bytes = std::min<size_t>(RecordBytes(size), m_pSrcInfo->cbSize);
  std::memcpy(static_cast<void*>(record), m_pSrcInfo, bytes);
  if (bytes >= sizeof(uint64_t)) record->cbSize = bytes;
  return VYR_S_OK;
}

int32_t CCompJpeg::DecompStart(VYRJPEGIMAGEINFO* record, uint32_t size) {
  if (record == nullptr || m_pSrcInfo == nullptr) return VYR_E_OUTOFMEMORY;
  const size_t bytes = RecordBytes(size);
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  std::memcpy(static_cast<void*>(&info), record, bytes);
  info.lWidth = m_pSrcInfo->lWidth;
  info.lHeight = m_pSrcInfo->lHeight;
  info.lBps = m_pSrcInfo->lBps;
  info.lSpp = m_pSrcInfo->lSpp;
  info.lRGBOrder = m_pSrcInfo->lRGBOrder;
  info.lSync = m_pSrcInfo->lSync;
  info.lXResolution = m_pSrcInfo->lXResolution;
  info.lYResolution = m_pSrcInfo->lYResolution;
  info.lCompType = m_pSrcInfo->lCompType;
  info.lCompArgument = m_pSrcInfo->lCompArgument;
  info.lpData = nullptr;
  // In line order a colour row is three lines of lSync bytes, one per sample: lSync 1000 and
  // height 10 give 30000 bytes.
  const uint64_t planes = info.lRGBOrder == LINE_ORDER && info.lSpp == 3 ? 3 : 1;
  info.ullDataSize = uint64_t(std::max(info.lSync, 0)) * planes * uint64_t(std::max(info.lHeight, 0));
  if (IsZoomOne()) {
    std::memcpy(static_cast<void*>(record), &info, bytes);
    return VYR_S_OK;
  }
  if (!IsEnlarging()) {
    LogError("CCompJpeg::DecompStart, no enlargement by %f", m_dZoom);
    return VYR_E_NOTIMPL;
  }
  // The codec codes the page as the enlarger gives it: enlarged, in pixel
  // order, without padding.
  const auto zoom = static_cast<int32_t>(m_dZoom);
  info.lWidth = Clamped(static_cast<int32_t>(m_nDstWidth));
  info.lHeight = Clamped(static_cast<int32_t>(m_nDstHeight));
  info.lXResolution *= zoom;
  info.lYResolution *= zoom;
  info.lRGBOrder = PIXEL_ORDER;
  // 1001 pixels of 3 samples at 8 bits give 24024 bits, or 3003 bytes. The product is taken in 64
  // bits so that a wide line cannot overflow it.
  info.lSync = static_cast<int32_t>((int64_t{info.lWidth} * info.lSpp * info.lBps + 7) / 8);
  info.ullDataSize = uint64_t(std::max(info.lSync, 0)) * uint64_t(std::max(info.lHeight, 0));
  // Both ratios, given as target and then source, and the source itself go in before Initialize.
  // The record is written after that succeeds, so a failure leaves it as it came.
  m_Bicubic.SetXRatio(static_cast<uint32_t>(std::max(info.lWidth, 0)),
                      static_cast<uint32_t>(std::max(m_pSrcInfo->lWidth, 0)));
  m_Bicubic.SetYRatio(info.lHeight, m_pSrcInfo->lHeight);
  m_Bicubic.SetSourceInfo(m_pSrcInfo);
  if (const int32_t code = m_Bicubic.Initialize(); code != VYR_S_OK) {
    LogError("CCompJpeg::DecompStart is failed, bicubic cannot initialize!! rtn = 0x%08x", static_cast<uint32_t>(code));
    return code;
  }
  std::memcpy(static_cast<void*>(record), &info, bytes);
  return VYR_S_OK;
}

bool CCompJpeg::EnlargedLine(uint8_t* buffer, uint32_t size, int32_t zoom) {
  // Wraps the codec's buffer as an image one line high, so the enlarger writes straight into it.
  // The zoom argument scales just the resolutions here; the ratio was fixed in DecompStart.
  VYRIMAGEINFO chunk = VyrEmptyImageInfo();
  chunk.lpData = buffer;
  chunk.lWidth = Clamped(static_cast<int32_t>(m_nDstWidth));
  chunk.lHeight = 1;
  chunk.lSync = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
  chunk.ullDataSize = size;
  chunk.lXResolution = m_pSrcInfo->lXResolution * zoom;
  chunk.lYResolution = m_pSrcInfo->lYResolution * zoom;
  return m_Bicubic.WriteBuffer(&chunk) == 1;
}

int32_t CCompJpeg::DecompLineDouble(uint8_t* buffer, uint32_t size) {
  if (EnlargedLine(buffer, size, 2)) return VYR_S_OK;
  LogError("CCompJpeg::DecompLineDouble is failed, bicubic cannot writebuffer!");
  return VYR_E_FAIL;
}

int32_t CCompJpeg::DecompLineQuadruple(uint8_t* buffer, uint32_t size) {
  if (EnlargedLine(buffer, size, 4)) return VYR_S_OK;
  LogError("CCompJpeg::DecompLineQuadruple is failed, bicubic cannot writebuffer!");
  return VYR_E_FAIL;
}

int32_t CCompJpeg::DecompLine(uint8_t* buffer, uint32_t size) {
  if (buffer == nullptr || m_pSrcInfo == nullptr) return VYR_E_FAIL;
  if (m_dZoom == 2.0) return DecompLineDouble(buffer, size);
  if (m_dZoom == 4.0) return DecompLineQuadruple(buffer, size);
  if (!IsZoomOne()) return VYR_E_NOTIMPL;
  const uint64_t total = m_pSrcInfo->ullDataSize;
  if (m_nReadOffset >= total) return VYR_E_FAIL;
  // With 2998 bytes in all and requests of 1000, the third copies 998 and clears 2, and a fourth
  // fails above. The offset moves by what was copied, so lines are served strictly in page order.
  const size_t copied = static_cast<size_t>(std::min<uint64_t>(size, total - m_nReadOffset));
  std::memcpy(buffer, m_pSrcInfo->lpData + m_nReadOffset, copied);
  std::memset(buffer + copied, 0, size - copied);  // a last line without its padding
  m_nReadOffset += static_cast<uint32_t>(copied);
  return VYR_S_OK;
}

int32_t CCompJpeg::CompBuffer(const uint8_t* data, uint32_t size) {
  // An empty chunk is no failure, yet it adds nothing to m_nCodeBytes, so a run that gives nothing
  // but empty chunks still fails in Process.
  if (size == 0) {
    CLogFile::Printf("CCompJpeg::CompBuffer, buffer size is 0 --> send no message");
    return VYR_S_OK;
  }
  if (data == nullptr) return VYR_E_FAIL;
  if (m_pQueue == nullptr) {
    LogError("CCompJpeg::CompBuffer, no queue to send %u bytes to", size);
    return VYR_E_FAIL;
  }
  auto* chunk = new (std::nothrow) CVyrImageRasterAndInformation;
  if (chunk == nullptr) return VYR_E_OUTOFMEMORY;
  const VYRIMAGEINFO& from = m_OutputImage.m_vyrImageInfo;
  VYRIMAGEINFO& info = chunk->m_vyrImageInfo;
  info = VyrEmptyImageInfo();
  // Copied field by field, leaving out the data pointer and size: the chunk gets its own memory
  // from SetSize.
  info.lExtra1 = from.lExtra1;
  info.lExtra2 = from.lExtra2;
  info.lWidth = from.lWidth;
  info.lHeight = from.lHeight;
  info.lBps = from.lBps;
  info.lSpp = from.lSpp;
  info.lSync = from.lSync;
  info.lXResolution = from.lXResolution;
  info.lYResolution = from.lYResolution;
  info.lCompType = from.lCompType;
  info.lCompArgument = from.lCompArgument;
  if (!chunk->CVyrImageRaster::SetSize(size)) {
    delete chunk;
    return VYR_E_OUTOFMEMORY;
  }
  uint8_t* bytes = chunk->GetPtr();
  std::memcpy(bytes, data, size);
  chunk->RefreshImageInfo();
  chunk->CVyrDetectedInformation::operator=(m_OutputImage);
  std::copy(std::begin(m_OutputImage.m_nProcessFlag), std::end(m_OutputImage.m_nProcessFlag), chunk->m_nProcessFlag);
  chunk->CopyAssistantInformation(m_OutputImage.m_AssistantInformation);

  // The density is set in the chunk's copy, as the codec's bytes are const. The resolutions are
  // the template's, so an enlarged page shows its raised values; a chunk without APP0 goes out
  // unchanged.
  const size_t app0 = jpegmarkers::FindApp0BeforeEoi(bytes, size);
  if (app0 != jpegmarkers::kNotFound) {
    jpegmarkers::PatchJfifDensity(bytes, size, app0, chunk->GetXResolution(), chunk->GetYResolution());
  }

  auto* message = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
  if (message == nullptr) {
    delete chunk;
    return VYR_E_OUTOFMEMORY;
  }
  // The message owns the chunk from here, so a failed push deletes the message alone.
  message->reset(chunk);
  if (!m_pQueue->Push(message, VYR_INFINITE)) {
    LogError("CCompJpeg::CompBuffer, pushing %u bytes failed", size);
    delete message;
    return VYR_E_FAIL;
  }
  m_nCodeBytes += size;
  return VYR_S_OK;
}
