// The JPEG codec library (vyrjcodec.dll / libvyrjcodec.so): its two entry
// points, the codec object they hand out, the event record through which the
// codec talks back, and the JPEG image block. The library and the wrappers
// that load it both build on this header, so its layouts are pinned below.
//
// One run of a codec object:
//   SetEventHandler(record)  the callback, its context and the feed flag;
//   Run(stream, length)      codes one image: it asks for the image with
//                            event 3 (flag 1) or events 1 and 2 (flag 0,
//                            line by line) and hands out the code in chunks
//                            with event 4. `stream` is a baseline JPEG
//                            template; its JFIF density is the default for
//                            an image that states no resolution;
//   Decode(stream, length, destination, width, height)
//                            decodes a JFIF stream or a JPEG image block;
//                            it describes the image with event 3 and
//                            writes its lines only into the buffer that the
//                            handler answers in that record;
//   PrepareImageInfo(quality, record, size)
//                            sets the quality of the next coding and clears
//                            the record for the handler to fill.
// Each of them answers nonzero on success. A callback answering a negative
// value stops the run, which then answers 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#ifdef _WIN32
#define VYR_JCODEC_EXPORT extern "C" __declspec(dllexport)
#else
#define VYR_JCODEC_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Events of a run; `data` and `size` as listed.
enum : uint32_t {
  // Line feed: a VYRJPEGIMAGEINFO (size bytes) for the handler to describe
  // the image that is coming line by line.
  VYRJPEG_EVENT_LINE_IMAGE_INFO = 1,
  // Line feed: a buffer of size bytes (one line) for the next line.
  VYRJPEG_EVENT_LINES = 2,
  // A VYRJPEGIMAGEINFO (size bytes). Run: the handler fills it with the image,
  // data pointer included. Decode: the codec describes the decoded image;
  // the handler answers the buffer to write into (lpData, lSync and
  // ullDataSize), which must hold lHeight lines of lSync bytes.
  VYRJPEG_EVENT_IMAGE_INFO = 3,
  // size bytes of code (Run).
  VYRJPEG_EVENT_DATA = 4,
};

// Feed flag of the event record.
constexpr uint32_t kVyrJpegFeedLines = 0;  // events 1 and 2
constexpr uint32_t kVyrJpegFeedImage = 1;  // event 3

// The largest width and height of a coded image.
constexpr int32_t kVyrJpegMaxDimension = 65500;
// The quality of a coding that was never given one.
constexpr uint32_t kVyrJpegDefaultQuality = 75;

// The 128-byte description of an image that the codec and its caller
// exchange: the image to code, or the image a decoding gives.
constexpr uint64_t kVyrJpegImageInfoSize = 128;
// Line layout of colour images (lRGBOrder).
constexpr int32_t kVyrJpegPixelOrder = 0;  // the samples of a pixel side by side
constexpr int32_t kVyrJpegLineOrder = 1;   // each line a red, a green and a blue plane line
// lCompType of an image to code: plain samples.
constexpr int32_t kVyrJpegCompNone = 0;
constexpr int32_t kVyrJpegCompJpeg = 128;

struct VYRJPEGIMAGEINFO {
  uint64_t cbSize = kVyrJpegImageInfoSize;
  uint8_t* lpData = nullptr;  // first image byte, or null
  int32_t lExtra1 = 0;
  int32_t lExtra2 = 0;
  int32_t lWidth = 0;   // pixels
  int32_t lHeight = 0;  // lines
  int32_t lSync = 0;    // bytes per line (per plane line in line order)
  uint32_t dwReserved36 = 0;
  uint64_t ullDataSize = 0;  // image bytes
  int32_t lBps = 0;          // bits per sample
  int32_t lSpp = 0;          // samples per pixel
  int32_t lRGBOrder = 0;     // kVyrJpegPixelOrder or kVyrJpegLineOrder
  int32_t lXResolution = 0;  // dots per inch; 0: the template's density
  int32_t lYResolution = 0;
  int32_t lFileType = 0;
  int32_t lCompType = 0;
  int32_t lCompArgument = 0;
  int32_t lPixelFlavor = 0;
  int32_t lRealImageHeight = 0;
  uint8_t byReserved88[40] = {};
};
static_assert(sizeof(void*) == 8, "the record carries an 8-byte data pointer");
static_assert(sizeof(VYRJPEGIMAGEINFO) == kVyrJpegImageInfoSize);
static_assert(std::is_standard_layout_v<VYRJPEGIMAGEINFO>);
static_assert(std::is_trivially_copyable_v<VYRJPEGIMAGEINFO>);
static_assert(offsetof(VYRJPEGIMAGEINFO, lpData) == 8);
static_assert(offsetof(VYRJPEGIMAGEINFO, lWidth) == 24);
static_assert(offsetof(VYRJPEGIMAGEINFO, lHeight) == 28);
static_assert(offsetof(VYRJPEGIMAGEINFO, lSync) == 32);
static_assert(offsetof(VYRJPEGIMAGEINFO, ullDataSize) == 40);
static_assert(offsetof(VYRJPEGIMAGEINFO, lBps) == 48);
static_assert(offsetof(VYRJPEGIMAGEINFO, lSpp) == 52);
static_assert(offsetof(VYRJPEGIMAGEINFO, lRGBOrder) == 56);
static_assert(offsetof(VYRJPEGIMAGEINFO, lXResolution) == 60);
static_assert(offsetof(VYRJPEGIMAGEINFO, lYResolution) == 64);
static_assert(offsetof(VYRJPEGIMAGEINFO, lFileType) == 68);
static_assert(offsetof(VYRJPEGIMAGEINFO, lCompType) == 72);
static_assert(offsetof(VYRJPEGIMAGEINFO, lCompArgument) == 76);
static_assert(offsetof(VYRJPEGIMAGEINFO, lPixelFlavor) == 80);
static_assert(offsetof(VYRJPEGIMAGEINFO, lRealImageHeight) == 84);
static_assert(offsetof(VYRJPEGIMAGEINFO, byReserved88) == 88);

using PFN_VyrJpegEvent = int32_t (*)(void* context, uint32_t event, void* data, uint32_t size);

struct VYRJPEGEVENTHANDLER {
  PFN_VyrJpegEvent pfnCallback;
  void* pContext;
  uint32_t dwFlag;
};
static_assert(std::is_standard_layout_v<VYRJPEGEVENTHANDLER>);
static_assert(sizeof(VYRJPEGEVENTHANDLER) == 24);
static_assert(offsetof(VYRJPEGEVENTHANDLER, pfnCallback) == 0);
static_assert(offsetof(VYRJPEGEVENTHANDLER, pContext) == 8);
static_assert(offsetof(VYRJPEGEVENTHANDLER, dwFlag) == 16);

// The codec object. Its four operations are its whole table of virtual
// operations, in this order; it is ended by DeleteJpgDCClassObject only.
class IVyrJpegCodec {
 public:
  virtual int32_t SetEventHandler(const VYRJPEGEVENTHANDLER* handler) = 0;
  virtual int32_t Run(const uint8_t* stream, uint32_t length) = 0;
  virtual int32_t Decode(const uint8_t* stream, uint32_t length, uint8_t* destination, int32_t width,
                         int32_t height) = 0;
  virtual int32_t PrepareImageInfo(uint32_t quality, VYRJPEGIMAGEINFO* record, uint32_t size) = 0;

 protected:
  ~IVyrJpegCodec() = default;
};
static_assert(sizeof(IVyrJpegCodec) == sizeof(void*), "the object is its table pointer");

// JPEGIMAGEBLOCK: a JPEG stream with the page's image record in front.
// Offsets in bytes, integers little-endian:
//   0    2    FF FF
//   2    4    header size, always 138
//   6    4    block size: header and stream
//   10   128  the page's VYRJPEGIMAGEINFO, its data pointer 0
//   138  ...  the JPEG stream
constexpr uint32_t kJpegBlockMarkerOffset = 0;
constexpr uint32_t kJpegBlockHeaderSizeOffset = 2;
constexpr uint32_t kJpegBlockSizeOffset = 6;
constexpr uint32_t kJpegBlockInfoOffset = 10;
constexpr uint32_t kJpegBlockHeaderSize = 138;
static_assert(kJpegBlockInfoOffset + sizeof(VYRJPEGIMAGEINFO) == kJpegBlockHeaderSize);

#ifdef VYR_JCODEC_IMPLEMENTATION
#define VYR_JCODEC_API VYR_JCODEC_EXPORT
#else
#define VYR_JCODEC_API extern "C"
#endif

// A new codec object, or null.
VYR_JCODEC_API IVyrJpegCodec* CreateJpgDCClassObject();
// Ends an object made by CreateJpgDCClassObject; null is ignored.
VYR_JCODEC_API void DeleteJpgDCClassObject(IVyrJpegCodec* codec);

using PFN_CreateJpgDCClassObject = IVyrJpegCodec* (*)();
using PFN_DeleteJpgDCClassObject = void (*)(IVyrJpegCodec* codec);
