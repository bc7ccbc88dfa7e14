// CContourHandle: use-counted holder of a warp-correction contour handle.
//
// Copies of an image share one contour; each image that holds the holder
// counts once. The count is changed atomically because images that share it
// are released on different pipeline threads, and the one drop that takes
// the count to 0 releases the handle and deletes the holder. The warp
// library wrapper creates the holder with its handle and release entry
// point (a wrapper that must also free its library derives); tests pass a
// counting release function.
#pragma once

#include <atomic>
#include <cstdint>

class CContourHandle {
 public:
  // The library's release call; 0 is a failure.
  using ReleaseFunction = int32_t (*)(void* handle);

  // The creator holds the first reference.
  CContourHandle(void* handle, ReleaseFunction release) : m_hHandle(handle), m_pfnRelease(release) {}
  CContourHandle(const CContourHandle&) = delete;
  CContourHandle& operator=(const CContourHandle&) = delete;
  // Deleted while still counted (not through Drop): the handle is released
  // once more so it does not outlive its holder.
  virtual ~CContourHandle();

  void* GetHandle() const { return m_hHandle; }
  uint32_t GetUseCount() const { return m_nUseCount.load(std::memory_order_acquire); }
  void AddReference() { m_nUseCount.fetch_add(1, std::memory_order_relaxed); }

  // Drops one reference held through `holder` and nulls the pointer. The
  // caller whose own decrement reaches 0 releases the handle and deletes the
  // holder; no other caller touches the holder after its decrement.
  static void Drop(CContourHandle*& holder);

 private:
  void ReleaseHandle();

  void* m_hHandle = nullptr;
  std::atomic<uint32_t> m_nUseCount{1};
  ReleaseFunction m_pfnRelease = nullptr;
};

static_assert(sizeof(void*) == 8 && sizeof(std::atomic<uint32_t>) == 4);
