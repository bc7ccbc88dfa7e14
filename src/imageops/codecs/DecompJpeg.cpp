/*
 * Decodes a JPEG page and puts the raster in the place of the stream in the caller's image.
 * Process writes the caller's size into the frame header, makes a provisional output image and
 * calls Decode; during that call OnImageInfo rebuilds the output from the codec's description and
 * points the codec at its buffer, while OnData keeps the side data. Raster and side data are
 * handed over after the decode and its events have succeeded.
 */
#include "imageops/codecs/DecompJpeg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"
#include "imageops/codecs/JpegMarkers.h"
#include "imageops/codecs/JpegResult.h"

CDecompJpeg::~CDecompJpeg() { DeleteOutputImage(); }

void CDecompJpeg::DeleteOutputImage() {
  delete m_pOutImage;
  m_pOutImage = nullptr;
}

// The output image before the codec has described the page: 32-bit
// aligned lines of the caller's size, in the compressed page's format.
bool CDecompJpeg::CreateOutputImage(const CVyrImageRasterAndInformation& image, int32_t width, int32_t height) {
  m_pOutImage = new (std::nothrow) CVyrImageRasterAndInformation;
  if (m_pOutImage == nullptr) return false;
  const uint64_t bits = uint64_t(image.GetSpp()) * image.GetBps() * uint64_t(std::max(width, 0));
  // Rounds up to whole 32-bit words: 1001 pixels of 8 bits are 8008 bits, which become 8032, or
  // 1004 bytes.
  const uint64_t line = ((bits + 31) & ~uint64_t{31}) / 8;
  const uint64_t bytes = line * uint64_t(std::max(height, 0));
  if (bytes > CVyrImageRaster::kMaxImageBytes) return false;
  return m_pOutImage->CVyrImageRaster::SetSize(static_cast<uint32_t>(bytes));
}

int32_t CDecompJpeg::Process(CVyrImageRasterAndInformation& image, int32_t width, int32_t height, int32_t xResolution,
                             int32_t yResolution, rst::CVyrRaster& receiver) {
  CLogFile::Printf("CDecompJpeg::Process start");
  if (!IsBound()) return VYR_E_INVALIDARG;
  uint8_t* stream = image.IsFileMode() ? nullptr : image.GetPtr();
  const uint32_t length = stream == nullptr ? 0 : image.GetSize();
  if (length < 2) {
    LogError("CDecompJpeg::Process, no JPEG stream (%u bytes)", length);
    return VYR_E_FAIL;
  }
  // A stream that starts with FF FF goes to the codec unpatched and without a search for SOF0.
  const bool block = stream[0] == 0xFF && stream[1] == 0xFF;
  if (!block) {
    const size_t frame = jpegmarkers::FindSof0BeforeEoi(stream, length);
    if (frame == jpegmarkers::kNotFound) {
      LogError("CDecompJpeg::Process, no SOF0 before EOI");
      return VYR_E_FAIL;
    }
    // Writes into the caller's stream itself, so the new size stays there even when decoding fails
    // later.
    jpegmarkers::PatchFrameSize(stream, length, frame, std::min(height, kVyrJpegMaxDimension),
                                std::min(width, kVyrJpegMaxDimension));
  }
  if (!CreateCodec()) return VYR_E_OUTOFMEMORY;
  // 0 stands for no resolution given; OnImageInfo then keeps the codec's.
  m_nXRes = xResolution > 0 ? static_cast<uint32_t>(xResolution) : 0;
  m_nYRes = yResolution > 0 ? static_cast<uint32_t>(yResolution) : 0;
  m_nStatus = 0;
  m_bDescribed = false;
  const VYRJPEGEVENTHANDLER handler = EventHandler(kVyrJpegFeedImage);
  m_pCodec->SetEventHandler(&handler);

  DeleteOutputImage();
  if (!CreateOutputImage(image, width, height)) {
    DeleteCodec();
    // A failed CreateOutputImage can leave the image object behind without its memory.
    DeleteOutputImage();
    return VYR_E_FAIL;
  }
  CLogFile::Printf("JPEG decompression start");
  const int32_t decoded = m_pCodec->Decode(stream, length, m_pOutImage->GetPtr(), width, height);
  DeleteCodec();

  // A decode without an image event counts as failed, because the output would still be the
  // provisional one.
  if (decoded == 0 || m_nStatus < 0 || !m_bDescribed) {
    LogError("CDecompJpeg::Process failed.  lasterror is %d", m_nStatus);
    DeleteOutputImage();
    return VYR_E_FAIL;
  }
  CLogFile::Printf("JPEG decompression end");
  m_pOutImage->RefreshImageInfo();
  image.Attach(*m_pOutImage);
  DeleteOutputImage();
  receiver.TakeBuffer(m_SideData);
  CLogFile::Printf("CDecompJpeg::Process end");
  return VYR_S_OK;
}

int32_t CDecompJpeg::OnCodecEvent(uint32_t event, void* data, uint32_t size) {
  if (m_nStatus != 0) return m_nStatus;
  int32_t result = VYR_S_OK;
  if (event == VYRJPEG_EVENT_IMAGE_INFO) {
    result = OnImageInfo(static_cast<VYRJPEGIMAGEINFO*>(data), size);
  } else if (event == VYRJPEG_EVENT_DATA) {
    result = OnData(static_cast<const uint8_t*>(data), size);
  }
  if (result < 0) m_nStatus = result;
  return result;
}

// Builds the output image from the codec's description and answers its
// buffer: the codec writes nowhere else.
int32_t CDecompJpeg::OnImageInfo(VYRJPEGIMAGEINFO* record, uint32_t size) {
  if (record == nullptr || size < offsetof(VYRIMAGEINFO, lBps) || m_pOutImage == nullptr) return VYR_E_OUTOFMEMORY;
  // Side data of an earlier page is dropped here, so what OnData stores has to follow this event.
  m_SideData.SetSize(0);
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  std::memcpy(static_cast<void*>(&info), record, std::min<size_t>(size, sizeof info));
  info.cbSize = kVyrImageInfoSize;
  if (m_nXRes != 0) info.lXResolution = static_cast<int32_t>(m_nXRes);
  if (m_nYRes != 0) info.lYResolution = static_cast<int32_t>(m_nYRes);
  info.lCompType = COMPTYPE_NONE;
  info.lCompArgument = 0;
  if (!m_pOutImage->CreateImageEx(&info)) return VYR_E_OUTOFMEMORY;
  m_pOutImage->RefreshImageInfo();
  // The rebuilt image may lie elsewhere than the buffer given to Decode, so the codec must get the
  // new address, line length and size.
  record->lpData = m_pOutImage->GetPtr();
  record->lSync = static_cast<int32_t>(m_pOutImage->GetSync());
  record->ullDataSize = m_pOutImage->GetSize();
  m_bDescribed = true;
  return VYR_S_OK;
}

int32_t CDecompJpeg::OnData(const uint8_t* data, uint32_t size) {
  if (data == nullptr && size != 0) return VYR_E_OUTOFMEMORY;
  // An event replaces what the one before it stored; nothing is appended, and size 0 leaves the
  // data empty.
  if (!m_SideData.SetSize(size)) return VYR_E_OUTOFMEMORY;
  if (size == 0) return VYR_S_OK;
  if (!m_SideData.Seek(0, SEEK_SET) || m_SideData.Write(data, size) != size) return VYR_E_OUTOFMEMORY;
  return VYR_S_OK;
}
