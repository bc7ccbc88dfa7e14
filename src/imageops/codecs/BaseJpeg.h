// CBaseJpeg: the holder of the JPEG codec library (vyrjcodec.dll) and of
// the codec object while one call runs. The derived compressor and
// decompressor answer the codec's events.
#pragma once

#include <cstdint>

#include <cstddef>

#include "foundation/image/VyrImageInfo.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/vyrjcodec/VyrJcodecApi.h"

// The codec's image record is the system's image record byte for byte, so
// the wrappers copy one into the other.
#define VYR_JPEG_PIN(field)                                                           \
  static_assert(offsetof(VYRJPEGIMAGEINFO, field) == offsetof(VYRIMAGEINFO, field) && \
                    sizeof(VYRJPEGIMAGEINFO::field) == sizeof(VYRIMAGEINFO::field),   \
                "the codec's image record differs in " #field)
static_assert(sizeof(VYRJPEGIMAGEINFO) == sizeof(VYRIMAGEINFO) && kVyrJpegImageInfoSize == kVyrImageInfoSize);
VYR_JPEG_PIN(cbSize);
VYR_JPEG_PIN(lpData);
VYR_JPEG_PIN(lExtra1);
VYR_JPEG_PIN(lExtra2);
VYR_JPEG_PIN(lWidth);
VYR_JPEG_PIN(lHeight);
VYR_JPEG_PIN(lSync);
VYR_JPEG_PIN(dwReserved36);
VYR_JPEG_PIN(ullDataSize);
VYR_JPEG_PIN(lBps);
VYR_JPEG_PIN(lSpp);
VYR_JPEG_PIN(lRGBOrder);
VYR_JPEG_PIN(lXResolution);
VYR_JPEG_PIN(lYResolution);
VYR_JPEG_PIN(lFileType);
VYR_JPEG_PIN(lCompType);
VYR_JPEG_PIN(lCompArgument);
VYR_JPEG_PIN(lPixelFlavor);
VYR_JPEG_PIN(lRealImageHeight);
VYR_JPEG_PIN(byReserved88);
#undef VYR_JPEG_PIN
static_assert(kVyrJpegPixelOrder == PIXEL_ORDER && kVyrJpegLineOrder == LINE_ORDER &&
              kVyrJpegCompNone == COMPTYPE_NONE && kVyrJpegCompJpeg == COMPTYPE_JPEG);

class CBaseJpeg : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrjcodec.dll";

  CBaseJpeg() = default;
  // Ends a codec object still held, then frees the library.
  ~CBaseJpeg() override;

  // Loads the library by its bare name (the search order of run-time
  // libraries) and binds both entry points: 0, or the system error as a
  // result. Without both entry points nothing is bound.
  int32_t Init();
  bool IsBound() const { return m_pfnCreate != nullptr && m_pfnDelete != nullptr; }

  // The quality of the next coding; false, unchanged, above 100.
  bool SetQuality(uint32_t quality);
  uint32_t GetQuality() const { return m_nQuality; }

 protected:
  // The codec's events, forwarded by the event callback.
  virtual int32_t OnCodecEvent(uint32_t event, void* data, uint32_t size) = 0;
  virtual int32_t OnImageInfo(VYRJPEGIMAGEINFO* record, uint32_t size) = 0;
  virtual int32_t OnData(const uint8_t* data, uint32_t size) = 0;

  // The record handed to SetEventHandler, with `flag` kVyrJpegFeedLines or
  // kVyrJpegFeedImage.
  VYRJPEGEVENTHANDLER EventHandler(uint32_t flag);
  // A new codec object in m_pCodec; false when none could be made.
  bool CreateCodec();
  void DeleteCodec();

  PFN_CreateJpgDCClassObject m_pfnCreate = nullptr;
  PFN_DeleteJpgDCClassObject m_pfnDelete = nullptr;
  IVyrJpegCodec* m_pCodec = nullptr;
  uint32_t m_nQuality = kVyrJpegDefaultQuality;

 private:
  static int32_t EventCallback(void* context, uint32_t event, void* data, uint32_t size);
};
