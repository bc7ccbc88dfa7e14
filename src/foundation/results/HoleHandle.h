// CHoleHandle: holder of one punch-hole detection handle of the run-time
// punch-hole library, kept on an image from hole detection to hole removal.
//
// The library wrapper that detects holes creates the holder with the
// library's handle and its close entry point (the simplex or the duplex
// close, by kind); a wrapper that must also free its library derives and
// does so in its destructor. Tests pass a counting close function.
#pragma once

#include <cstdint>

#include "foundation/log/LogFile.h"

class CHoleHandle {
 public:
  // The library's close call; a negative result is a failure.
  using CloseFunction = int32_t (*)(void* handle);

  static constexpr uint8_t kSimplex = 0;
  static constexpr uint8_t kDuplex = 1;

  explicit CHoleHandle(uint8_t kind) : m_nKind(kind) {}
  CHoleHandle(uint8_t kind, void* handle, CloseFunction close) : m_nKind(kind), m_hHandle(handle), m_pfnClose(close) {}
  CHoleHandle(const CHoleHandle&) = delete;
  CHoleHandle& operator=(const CHoleHandle&) = delete;
  virtual ~CHoleHandle() { CloseHandle(); }

  uint8_t GetKind() const { return m_nKind; }
  bool IsDuplex() const { return m_nKind != kSimplex; }
  void* GetHandle() const { return m_hHandle; }

  // Closes the held handle. False when the close fails; the handle is then
  // kept, so nothing is lost that could still be closed.
  bool CloseHandle() {
    if (m_hHandle == nullptr) {
      return true;
    }
    if (m_pfnClose != nullptr && m_pfnClose(m_hHandle) < 0) {
      LogError(IsDuplex() ? "CHoleInformation::CloseHandle, ImgDeleteHole2_close failed"
                          : "CHoleInformation::CloseHandle, ImgDeleteHole1_close failed");
      return false;
    }
    m_hHandle = nullptr;
    return true;
  }

  // Takes ownership of a new handle. The one already held is closed first;
  // when that close fails it stays and false is returned (the new handle is
  // then the caller's). The held handle itself is kept without a close.
  bool SetHandle(void* handle) {
    if (handle == m_hHandle) {
      return true;
    }
    if (!CloseHandle()) {
      return false;
    }
    m_hHandle = handle;
    return true;
  }

  // Takes over another holder's handle and its close (the other is left
  // without one). With null, closes this holder's own handle.
  bool Attach(CHoleHandle* other) {
    if (other == this) {
      return true;
    }
    if (other == nullptr) {
      return CloseHandle();
    }
    if (!SetHandle(other->m_hHandle)) {
      return false;
    }
    m_pfnClose = other->m_pfnClose;
    other->m_hHandle = nullptr;
    return true;
  }

 protected:
  uint8_t m_nKind = kSimplex;
  void* m_hHandle = nullptr;
  CloseFunction m_pfnClose = nullptr;
};
