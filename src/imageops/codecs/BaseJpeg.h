// CBaseJpeg: the holder of the JPEG codec library (vyrjcodec.dll) and of
// the codec object while one call runs. The derived compressor and
// decompressor answer the codec's events.
#pragma once

#include <cstdint>

#include "foundation/system/VyrLibrary.h"
#include "runtime/vyrjcodec/VyrJcodecApi.h"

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
  virtual int32_t OnImageInfo(VYRIMAGEINFO* record, uint32_t size) = 0;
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
