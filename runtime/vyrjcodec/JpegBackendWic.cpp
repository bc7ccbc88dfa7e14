// The Windows backend: the JPEG encoder and decoder of the Windows Imaging
// Component.
//
// COM is initialised on the calling thread for the length of one call and
// released only when this call was the one that initialised it; a thread
// that already runs another apartment keeps it. The encoder codes into a
// memory stream that is handed out in chunks afterwards. Asked for RGB, the
// encoder and decoder answer BGR, so red and blue are swapped per line.
#if defined(_WIN32)

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "runtime/vyrjcodec/JpegBackend.h"

namespace vyrjcodec {

namespace {

// Lines coded per WritePixels call, so no buffer for the whole image is needed: 40 lines go in as
// 16, 16 and 8.
constexpr size_t kBandLines = 16;

class ComScope {
 public:
  ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  // S_FALSE, the answer when the thread already runs COM in this mode, is a success too and needs
  // its own CoUninitialize. RPC_E_CHANGED_MODE took no reference, so uninitialising after it would
  // take COM away from the code that set it up.
  ~ComScope() {
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // COM can be used: initialised here, or running in another apartment.
  bool Usable() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

 private:
  HRESULT m_hr;
};

// Owns one COM reference and releases it at the end of the scope, which covers every early return
// below. Copying is off because two owners would release the same reference twice.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (m_p != nullptr) m_p->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Gives out the raw slot for calls that return an interface through a pointer. The old pointer
  // is not released first, so use it only while the object is still empty.
  T** operator&() { return &m_p; }
  T* operator->() const { return m_p; }
  T* get() const { return m_p; }

 private:
  T* m_p = nullptr;
};

// `count` is in pixels, not bytes. The exchange is its own inverse, so one function serves both
// coding and decoding.
void SwapRedAndBlue(uint8_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t red = pixels[3 * i];
    pixels[3 * i] = pixels[3 * i + 2];
    pixels[3 * i + 2] = red;
  }
}

bool CreateFactory(ComPtr<IWICImagingFactory>& factory) {
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&factory)));
}

// The encoder takes its quality as a float from 0 to 1, so 85 becomes 0.85. The option counts only
// if it is in the bag before the frame is initialised with that bag.
bool SetQuality(IPropertyBag2* options, uint32_t quality) {
  PROPBAG2 option{};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R4;
  value.fltVal = static_cast<float>(quality) / 100.0f;
  return SUCCEEDED(options->Write(1, &option, &value));
}

bool EncodeInto(IWICImagingFactory* factory, IStream* memory, const EncodeJob& job, LineSource& source) {
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(memory, WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, &options)) || !SetQuality(options.get(), job.quality) ||
      FAILED(frame->Initialize(options.get())) ||
      FAILED(frame->SetSize(static_cast<UINT>(job.width), static_cast<UINT>(job.height))) ||
      FAILED(frame->SetResolution(job.xDensity, job.yDensity))) {
    return false;
  }
  const bool colour = job.components == 3;
  WICPixelFormatGUID format = colour ? GUID_WICPixelFormat24bppRGB : GUID_WICPixelFormat8bppGray;
  // The format goes in as a wish and comes back as what the encoder will really take, so the call
  // can succeed with another layout. The checks below accept BGR by swapping and refuse anything
  // else.
  if (FAILED(frame->SetPixelFormat(&format))) return false;
  bool swap = false;
  if (colour) {
    if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
      swap = true;
    } else if (!IsEqualGUID(format, GUID_WICPixelFormat24bppRGB)) {
      return false;
    }
  } else if (!IsEqualGUID(format, GUID_WICPixelFormat8bppGray)) {
    return false;
  }
  // Lines are packed without padding: 100 RGB pixels make a stride of 300 bytes.
  const size_t stride = static_cast<size_t>(job.width) * static_cast<size_t>(job.components);
  std::vector<uint8_t> band(stride * kBandLines);
  for (int32_t y = 0; y < job.height;) {
    const size_t lines = std::min<size_t>(kBandLines, static_cast<size_t>(job.height - y));
    for (size_t i = 0; i < lines; ++i) {
      uint8_t* line = band.data() + i * stride;
      const uint8_t* next = source.ReadLine(line);
      if (next == nullptr) return false;
      // The source may answer with a line of the image itself. Copying it into the band keeps the
      // lines contiguous for WritePixels and lets the swap below change the copy, not the caller's
      // pixels.
      if (next != line) std::memcpy(line, next, stride);
      if (swap) SwapRedAndBlue(line, static_cast<size_t>(job.width));
    }
    if (FAILED(frame->WritePixels(static_cast<UINT>(lines), static_cast<UINT>(stride),
                                  static_cast<UINT>(stride * lines), band.data()))) {
      return false;
    }
    y += static_cast<int32_t>(lines);
  }
  // The frame must be committed before its encoder; the stream is complete only after both.
  return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

bool SendStream(IStream* memory, ByteSink& sink) {
  HGLOBAL global = nullptr;
  STATSTG stat{};
  if (FAILED(GetHGlobalFromStream(memory, &global)) || FAILED(memory->Stat(&stat, STATFLAG_NONAME))) return false;
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(global));
  if (bytes == nullptr) return false;
  // The length comes from Stat because the global block behind the stream can be larger than the
  // data written to it. The block still belongs to the stream, which frees it on its last release,
  // so here it is only unlocked.
  const bool sent = sink.Write(bytes, static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(global);
  return sent;
}

}  // namespace

bool EncodeJpeg(const EncodeJob& job, LineSource& source, ByteSink& sink) {
  // Declared before the interface pointers so that it is destroyed after them: each Release has to
  // run while COM is still initialised.
  ComScope com;
  if (!com.Usable()) return false;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> memory;
  if (!CreateFactory(factory) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory))) return false;
  return EncodeInto(factory.get(), memory.get(), job, source) && SendStream(memory.get(), sink);
}

bool DecodeJpeg(const uint8_t* stream, size_t length, DecodeTarget& target) {
  ComScope com;
  // InitializeFromMemory takes a 32-bit length, so a longer stream is refused rather than
  // truncated by the cast below.
  if (!com.Usable() || length > 0xFFFFFFFFu) return false;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> input;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  // The WIC stream reads the caller's bytes in place, so they must stay valid until this call
  // returns. The const_cast only satisfies the signature.
  if (!CreateFactory(factory) || FAILED(factory->CreateStream(&input)) ||
      FAILED(input->InitializeFromMemory(const_cast<BYTE*>(stream), static_cast<DWORD>(length))) ||
      FAILED(factory->CreateDecoderFromStream(input.get(), &GUID_VendorMicrosoft, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame))) {
    return false;
  }
  UINT width = 0;
  UINT height = 0;
  WICPixelFormatGUID format{};
  double xDpi = 0;
  double yDpi = 0;
  // JPEG stores each dimension in 16 bits, hence 65535. The bound also keeps the stride below
  // small: 65535 x 3 is 196605 bytes.
  if (FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format)) || width == 0 || height == 0 ||
      width > 65535 || height > 65535) {
    return false;
  }
  // A failure here does not end the decoding. The density is rounded to whole dots per inch
  // further down, so 71.98 becomes 72.
  frame->GetResolution(&xDpi, &yDpi);
  int32_t components = 0;
  bool swap = false;
  if (IsEqualGUID(format, GUID_WICPixelFormat8bppGray)) {
    components = 1;
  } else if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    components = 3;
    swap = true;
  } else if (IsEqualGUID(format, GUID_WICPixelFormat24bppRGB)) {
    components = 3;
  } else {
    return false;
  }
  const DecodedImage image{static_cast<int32_t>(width), static_cast<int32_t>(height), components,
                           static_cast<int32_t>(xDpi + 0.5), static_cast<int32_t>(yDpi + 0.5)};
  if (!target.Describe(image)) return false;
  const UINT stride = width * static_cast<UINT>(components);
  // One line per call, since the target names a place for each line and these need not be
  // adjacent. A failure midway leaves the earlier lines written.
  for (UINT y = 0; y < height; ++y) {
    const WICRect row{0, static_cast<INT>(y), static_cast<INT>(width), 1};
    uint8_t* line = target.Line(static_cast<int32_t>(y));
    if (FAILED(frame->CopyPixels(&row, stride, stride, line))) return false;
    if (swap) SwapRedAndBlue(line, width);
  }
  return true;
}

}  // namespace vyrjcodec

#endif
