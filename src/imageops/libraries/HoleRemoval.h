// CHoleRemoval: the process's one gate to the punch-hole library
// (punchfix.dll). It finds the punched holes of one side, or of both sides
// of a sheet together, into a library handle kept by a hole holder
// (CHoleHandle) that travels with the image, and later fills them.
//
// The library is loaded on first use and stays loaded to process exit, so a
// holder needs only the close entry of its kind (an entry of this module
// that reaches the library through the instance): a holder moved to
// another image closes its handle all the same.
//
// Band and page threads detect at once: binding happens once under a lock,
// and each detection sets the shared level and calls the library under one
// lock, so no detection runs at another one's level.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/results/HoleHandle.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/punchfix/PunchfixApi.h"

class CHoleRemoval : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "punchfix.dll";
  static constexpr uint8_t kDefaultLevel = 128;

  static CHoleRemoval& Instance();
  ~CHoleRemoval() override;

  // An empty holder of `kind` (CHoleHandle::kSimplex or kDuplex) that
  // closes through the library's close entry of that kind. Null when no
  // memory could be had.
  static CHoleHandle* NewHandle(uint8_t kind);

  // Holes of one bilevel image, detected at `level`, into the holder.
  // True unless the entry point is missing (a library failure is logged;
  // the handle it gave, if any, is kept).
  bool DetectSimplex(CVyrImageRasterAndInformation& image, CHoleHandle& holder, uint8_t level);
  // Holes of both sides: `second` is the other side, bilevel, reduced and
  // turned to match `first`. False as well for a missing or non-bilevel
  // second image.
  bool DetectDuplex(CVyrImageRasterAndInformation& first, CVyrImageRasterAndInformation* second, CHoleHandle& holder,
                    uint8_t level);
  // Fills the holder's holes in the image, then closes the holder's handle.
  bool DeleteSimplex(CVyrImageRasterAndInformation& image, CHoleHandle& holder);
  bool DeleteDuplex(CVyrImageRasterAndInformation& image, CHoleHandle& holder);

  // True for a bilevel image; false for null, logged for any other.
  static bool check(const CVyrImageRaster* image);
  // Frees the library, so that the next use loads it again (tests load
  // another build this way). Holders still open drop their handles.
  void UnloadForTesting();
  // The level of the last detection.
  uint8_t GetLevel() const { return m_byLevel.load(std::memory_order_relaxed); }

  // The library's record of an image. False when the image's bytes are not
  // in memory or do not hold lines x bytes per line.
  static bool RecordOf(CVyrImageRaster& image, PUNCHFIXIMAGE& record);
  // 1 when the two sides' turns leave them aligned top to bottom.
  static uint32_t SidesAligned(int32_t firstDegree, int32_t secondDegree);

 private:
  CHoleRemoval() = default;
  // Loads and binds once (a failed load is tried again next time). Called
  // with m_mutex held.
  bool EnsureLoaded();
  void Unload();
  static int32_t CloseSimplex(void* handle);
  static int32_t CloseDuplex(void* handle);
  static int32_t CloseThrough(const std::atomic<PFN_ImgDeleteHole1_close>& entry, void* handle);
  // Gives a new library handle to the holder; a handle the holder cannot
  // take (its old one would not close) is closed at once, not lost.
  static void GiveHandle(CHoleHandle& holder, uint64_t handle);
  bool Delete(CVyrImageRasterAndInformation& image, CHoleHandle& holder, bool duplex);

  std::mutex m_mutex;
  PFN_ImgDeleteHole1_detect m_lpfnImgDeleteHole1_detect = nullptr;
  PFN_ImgDeleteHole1_delete m_lpfnImgDeleteHole1_delete = nullptr;
  PFN_ImgDeleteHole2_detect m_lpfnImgDeleteHole2_detect = nullptr;
  PFN_ImgDeleteHole2_delete m_lpfnImgDeleteHole2_delete = nullptr;
  std::atomic<PFN_ImgDeleteHole1_close> m_lpfnImgDeleteHole1_close{nullptr};
  std::atomic<PFN_ImgDeleteHole2_close> m_lpfnImgDeleteHole2_close{nullptr};
  std::atomic<uint8_t> m_byLevel{kDefaultLevel};

  friend struct HoleRemovalExit;
};
