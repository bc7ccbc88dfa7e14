// How an entry point of the image-processing library runs an operation:
// no exception leaves the library (each becomes a code), the calling
// thread's last code is kept for IpGetLastError, and in the test builds of
// tests/imageops/fixtures an observer sees every call (VYRPIX_ENTRY_OBSERVER;
// the shipped library is built without it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime/vyrpix/VyrPixApi.h"

// Which entry points a build exports, as bits of VYRPIX_EXPORTED. The
// shipped library exports all of them; a test build leaves some out.
#define VYRPIX_EXPORTS_LAST_ERROR 0x01
#define VYRPIX_EXPORTS_DETECT_WIDTH 0x02
#define VYRPIX_EXPORTS_DETECT_COLOR_MODE 0x04
#define VYRPIX_EXPORTS_IS_COLOR_IMAGE 0x08
#define VYRPIX_EXPORTS_DETECT_RESOLUTION 0x10
#define VYRPIX_EXPORTS_ERASE_BACK_PAGE 0x20
#define VYRPIX_EXPORTS_REMOVE_SHADOW 0x40
#define VYRPIX_EXPORTS_COLOR_SATURATION 0x80
#define VYRPIX_EXPORTS_GET_GAMMA_DATA 0x100
#define VYRPIX_EXPORTS_GAMMA_FUNC_EX 0x200
#define VYRPIX_EXPORTS_REDUCE_MOIRE 0x400
#define VYRPIX_EXPORTS_MASK_FILTER_H 0x800
#define VYRPIX_EXPORTS_MASK_FILTER_V 0x1000
#define VYRPIX_EXPORTS_RESOLUTION_CONVERT_H 0x2000
#define VYRPIX_EXPORTS_RESOLUTION_CONVERT_V 0x4000
#define VYRPIX_EXPORTS_COUNT_EDGE 0x8000
#define VYRPIX_EXPORTS_IS_BLANK_PAGE 0x10000
#define VYRPIX_EXPORTS_ABC_FILTER 0x20000
#define VYRPIX_EXPORTS_PATCH_CODE 0x40000
#define VYRPIX_EXPORTS_OUTLINE 0x80000
#define VYRPIX_EXPORTS_BINALIZE 0x100000  // BinalizeRectEx, ReleaseBinalizeHandle
#define VYRPIX_EXPORTS_CREATE_BINALIZE_HANDLE 0x200000
#define VYRPIX_EXPORTS_EDGE 0x400000  // the four passes and ReleaseEdgeFuncHandle
#define VYRPIX_EXPORTS_CREATE_EDGE_HANDLE 0x800000
#define VYRPIX_EXPORTS_BIN_FILTER 0x1000000  // the four passes
#define VYRPIX_EXPORTS_RELEASE_BIN_FILTER_HANDLE 0x2000000
#define VYRPIX_EXPORTS_ERASE_DOT 0x4000000  // the four passes
#define VYRPIX_EXPORTS_RELEASE_ERASE_DOT_HANDLE 0x8000000
#define VYRPIX_EXPORTS_ALL 0xFFFFFFF
#ifndef VYRPIX_EXPORTED
#define VYRPIX_EXPORTED VYRPIX_EXPORTS_ALL
#endif
#ifndef VYRPIX_ENTRY_OBSERVER
#define VYRPIX_ENTRY_OBSERVER 0
#endif

namespace vyrpix {

// The calling thread's last code.
void SetLastCode(uint32_t code);
uint32_t LastCode();

#if VYRPIX_ENTRY_OBSERVER
// Asked before the operation runs; a nonzero answer is the call's code and
// the operation does not run.
uint32_t ObserveCall(const char* entry, const void* image, size_t imageSize, void* record, size_t recordSize);
// Told after the operation, with its code.
void ObserveReturn(const char* entry, void* record, uint32_t code);
#endif

template <class Operation>
uint32_t RunEntry(const char* entry, const void* image, void* record, size_t recordSize, Operation operation) noexcept {
  uint32_t code = VYRPIX_OK;
#if VYRPIX_ENTRY_OBSERVER
  code = ObserveCall(entry, image, sizeof(VYRPIXIMAGEINFO), record, recordSize);
#else
  (void)entry;
  (void)image;
  (void)record;
  (void)recordSize;
#endif
  if (code == VYRPIX_OK) {
    try {
      code = operation();
    } catch (const std::bad_alloc&) {
      code = VYRPIX_E_MEMORY;
    } catch (...) {
      code = VYRPIX_E_INTERNAL;
    }
  }
#if VYRPIX_ENTRY_OBSERVER
  ObserveReturn(entry, record, code);
#endif
  SetLastCode(code);
  return code;
}

}  // namespace vyrpix
