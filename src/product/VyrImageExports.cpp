// The six exports of the image API (ordinals 33 to 38). Unlike the scanner
// interface's they run no start-up and make no scanner object; no exception
// leaves them (a failure, a failed allocation among them, answers null or
// 0). VSFilter hands the image API the filters' sRGB step.
#include <type_traits>

#include "filters/VyrImageApiFilter.h"
#include "imageops/api/VyrImageApi.h"
#include "scanner/VyrPublicApi.h"

static_assert(sizeof(vyrapi::VYRIMAGEINFO) == sizeof(::VYRIMAGEINFO), "the public image record is the system's");

extern "C" void* VSCreateImageRaster(vyrapi::VYRIMAGEINFO* record) {
  try {
    return vyrimageapi::CreateImageRaster(reinterpret_cast<::VYRIMAGEINFO*>(record));
  } catch (...) {
    return nullptr;
  }
}

extern "C" int32_t VSFilter(uint32_t mode, void* destination, void* source) {
  try {
    return vyrimageapi::Filter(mode, destination, source, &RunImageApiSrgbStep);
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t VSResize(void* destination, void* source) {
  try {
    return vyrimageapi::Resize(destination, source);
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t VSSaveImageRasterA(void* handle, const char* name) {
  try {
    return vyrimageapi::SaveImageRaster(handle, name);
  } catch (...) {
    return 0;
  }
}

// The wide form saves nothing.
extern "C" int32_t VSSaveImageRasterW(void*, const wchar_t*) { return 0; }

extern "C" void VSReleaseHandle(void* handle) {
  try {
    vyrimageapi::ReleaseHandle(handle);
  } catch (...) {
  }
}

#define VYR_SAME_AS_PROTOTYPE(name) \
  static_assert(std::is_same_v<decltype(&::name), vyrapi::PFN_##name>, #name " differs from its prototype")
VYR_SAME_AS_PROTOTYPE(VSCreateImageRaster);
VYR_SAME_AS_PROTOTYPE(VSFilter);
VYR_SAME_AS_PROTOTYPE(VSResize);
VYR_SAME_AS_PROTOTYPE(VSSaveImageRasterA);
VYR_SAME_AS_PROTOTYPE(VSSaveImageRasterW);
VYR_SAME_AS_PROTOTYPE(VSReleaseHandle);
#undef VYR_SAME_AS_PROTOTYPE
