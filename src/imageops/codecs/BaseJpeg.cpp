/*
 * Binds the JPEG codec library's create and delete functions and manages the one codec object made
 * through them. Init must succeed before CreateCodec can yield an object, and codec events come
 * back through a static callback to the derived class.
 */
#include "imageops/codecs/BaseJpeg.h"

#include "foundation/log/LogFile.h"
#include "imageops/codecs/JpegResult.h"
#include "platform/Platform.h"

CBaseJpeg::~CBaseJpeg() { DeleteCodec(); }

int32_t CBaseJpeg::Init() {
  // Comes first because it needs the old delete function, with its library still loaded.
  DeleteCodec();
  m_pfnCreate = nullptr;
  m_pfnDelete = nullptr;
  FreeLibrary();
  if (!LoadLibrary(kLibraryName)) return VyrResultFromSystemError(vyr::platform::GetLastErrorValue());
  auto create = reinterpret_cast<PFN_CreateJpgDCClassObject>(GetProcAddress("CreateJpgDCClassObject"));
  auto destroy = reinterpret_cast<PFN_DeleteJpgDCClassObject>(GetProcAddress("DeleteJpgDCClassObject"));
  if (create == nullptr || destroy == nullptr) {
    // Read before logging, which could overwrite the last error.
    const uint32_t error = vyr::platform::GetLastErrorValue();
    LogError("GetProcAddress Error in CBaseJpeg::Init()");
    return VyrResultFromSystemError(error != 0 ? error : uint32_t(vyr::platform::kErrorProcNotFound));
  }
  m_pfnCreate = create;
  m_pfnDelete = destroy;
  return VYR_S_OK;
}

bool CBaseJpeg::SetQuality(uint32_t quality) {
  if (quality > 100) return false;
  m_nQuality = quality;
  return true;
}

// The record carries this object's address, so the object must outlive the codec's use of it.
VYRJPEGEVENTHANDLER CBaseJpeg::EventHandler(uint32_t flag) { return VYRJPEGEVENTHANDLER{&EventCallback, this, flag}; }

bool CBaseJpeg::CreateCodec() {
  DeleteCodec();
  if (m_pfnCreate != nullptr) m_pCodec = m_pfnCreate();
  return m_pCodec != nullptr;
}

void CBaseJpeg::DeleteCodec() {
  if (m_pCodec != nullptr && m_pfnDelete != nullptr) m_pfnDelete(m_pCodec);
  m_pCodec = nullptr;
}

int32_t CBaseJpeg::EventCallback(void* context, uint32_t event, void* data, uint32_t size) {
  return static_cast<CBaseJpeg*>(context)->OnCodecEvent(event, data, size);
}
