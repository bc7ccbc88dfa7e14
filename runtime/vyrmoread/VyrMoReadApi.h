// The MICR line reader (vyrmoread.dll / libvyrmoread.so): one reader
// object, handed out by CreateVyrMocrInstance and used through its table
// of virtual operations in the order below (the library and its callers
// are built by one compiler, so the table's layout is shared). The object
// belongs to the library and lives until it is unloaded; it keeps the
// last reading for the Get calls that follow a Decode.
//
// Decode reads the E-13B code line optically in a band along the foot of
// the page, against the font's MICR symbols. Field 0 is each character's
// best symbol (spaces between the groups), field 1 its second best; one
// confidence 0-100 per character. The magnetic waveform the request may
// carry is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/support/ImageRecord.h"
#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

enum : int32_t {
  VYRMOCR_OK = 0,
  VYRMOCR_E_REQUEST = 1,  // a null or short request, no page, a band off the page
  VYRMOCR_E_IMAGE = 2,    // a page record the reader cannot read
  VYRMOCR_E_FIELD = 3,    // a field other than 0 and 1, a null length
  VYRMOCR_E_MEMORY = 4,
  VYRMOCR_E_INTERNAL = 5,
};

// The page: the system's 128-byte image record (1-bit, gray or colour in
// pixel order).
using VYRMOCRIMAGEINFO = VYRRTIMAGEINFO;

constexpr uint64_t kVyrMocrRequestSize = 40;

struct VYRMOCRREQUEST {
  uint64_t cbSize = kVyrMocrRequestSize;
  uint32_t dwFlags = 0;  // none defined; kept for the caller
  uint32_t dwReserved12 = 0;
  const VYRMOCRIMAGEINFO* lpPage = nullptr;
  const uint8_t* lpWaveform = nullptr;  // not read
  uint32_t dwWaveformLength = 0;
  uint32_t dwBandLines = 0;  // the band's height in pixels; 0: the bottom 5/8 inch
};

static_assert(sizeof(void*) == 8, "the records carry 8-byte pointers");
static_assert(sizeof(VYRMOCRREQUEST) == kVyrMocrRequestSize && std::is_standard_layout_v<VYRMOCRREQUEST>);
static_assert(offsetof(VYRMOCRREQUEST, dwFlags) == 8 && offsetof(VYRMOCRREQUEST, lpPage) == 16 &&
              offsetof(VYRMOCRREQUEST, lpWaveform) == 24 && offsetof(VYRMOCRREQUEST, dwWaveformLength) == 32 &&
              offsetof(VYRMOCRREQUEST, dwBandLines) == 36);

// The reader. Every operation answers 0 or an error code.
class IVyrMocrReader {
 public:
  // Reads the request's page; the fields of an earlier reading go.
  virtual int32_t Decode(const VYRMOCRREQUEST* request) = 0;
  // Copies field `field`'s characters into `buffer`, never more than
  // *length bytes; with `terminate` nonzero a NUL follows when it fits.
  // *length receives the characters copied.
  virtual int32_t GetString(char* buffer, uint32_t* length, uint32_t field, uint32_t terminate) = 0;
  // With a null buffer: *length receives the length of field `field`;
  // else as above, without a NUL.
  virtual int32_t GetString(char* buffer, uint32_t* length, uint32_t field) = 0;
  // With null values: *byteCount receives 4 bytes per character of field
  // `field`; else the confidences (0-100) of as many characters as
  // *byteCount / 4 holds, and *byteCount the bytes written.
  virtual int32_t GetConfidential(uint32_t* values, uint32_t* byteCount, uint32_t field) = 0;

 protected:
  ~IVyrMocrReader() = default;  // the library's own: never deleted through this
};

#ifdef VYR_MOREAD_IMPLEMENTATION
#define VYR_MOREAD_API VYR_RUNTIME_EXPORT
#else
#define VYR_MOREAD_API extern "C"
#endif

VYR_MOREAD_API IVyrMocrReader* CreateVyrMocrInstance();

using PFN_CreateVyrMocrInstance = IVyrMocrReader* (*)();
