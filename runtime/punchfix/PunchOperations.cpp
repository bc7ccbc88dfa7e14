// The punch-hole operations: the checks of the callers' records, then
// detection (HoleFinder.h) into a new handle, or deletion (HoleFiller.h)
// with the holes of a live one. Every check comes before anything is
// written, so a refused call leaves image and handle output as they were.
#include "runtime/punchfix/PunchOperations.h"

#include <memory>
#include <utility>

#include "runtime/punchfix/HoleFiller.h"
#include "runtime/punchfix/HoleFinder.h"
#include "runtime/punchfix/PunchImage.h"

namespace punchfix {

namespace {

// Detection checks its parameters and images, finds the holes and stores them in the table of its
// kind; the handle that comes back is the only link to them. Deletion and closing look the handle
// up in the table their kind selects. Both tables are shared by all callers in the process and
// start from different bases.
constexpr uint64_t kSimplexHandleBase = 0x5031;  // "P1"
constexpr uint64_t kDuplexHandleBase = 0x5032;   // "P2"
constexpr uint32_t kMostLevel = 255;

bool LevelInRange(uint32_t level) { return level >= 1 && level <= kMostLevel; }

// The count is taken before the set is moved into the table, since the pointer is empty
// afterwards. The handle is written last, so an exception on the way leaves the caller's value
// alone.
int32_t Keep(std::vector<Hole> holes, uint32_t level, HoleKind kind, uint64_t* handle) {
  auto set = std::make_shared<HoleSet>();
  set->level = level;
  set->holes = std::move(holes);
  const auto count = static_cast<int32_t>(set->holes.size());
  *handle = HoleSets(kind).Add(std::move(set));
  return count;
}

}  // namespace

// Both tables are built on the first call, whichever kind it asks for, and the language makes that
// initialisation thread-safe.
vyrrt::HandleTable<HoleSet>& HoleSets(HoleKind kind) {
  static vyrrt::HandleTable<HoleSet> simplex(kSimplexHandleBase);
  static vyrrt::HandleTable<HoleSet> duplex(kDuplexHandleBase);
  return kind == HoleKind::Simplex ? simplex : duplex;
}

int32_t DetectSimplexOperation(const PUNCHFIXIMAGE* record, const PUNCHFIXSIMPLEX* parameters, uint64_t* handle) {
  if (parameters == nullptr || handle == nullptr) return PUNCHFIX_E_NULL;
  // The level is checked before the image is read, so 0 is refused even for a 1-bit image, whose
  // pixels are not compared with it.
  if (parameters->cbSize != sizeof(PUNCHFIXSIMPLEX) || !LevelInRange(parameters->dwLevel)) return PUNCHFIX_E_PARAMETER;
  PunchImage image;
  if (const int32_t code = PunchImage::Read(record, image); code != 0) return code;
  return Keep(FindHoles(image, parameters->dwLevel), parameters->dwLevel, HoleKind::Simplex, handle);
}

int32_t DetectDuplexOperation(const PUNCHFIXIMAGE* first, const PUNCHFIXIMAGE* second,
                              const PUNCHFIXDUPLEX* parameters, uint64_t* handle) {
  if (parameters == nullptr || handle == nullptr) return PUNCHFIX_E_NULL;
  if (parameters->cbSize != sizeof(PUNCHFIXDUPLEX) || parameters->dwSidesAligned > 1 ||
      !LevelInRange(parameters->byLevel))
    return PUNCHFIX_E_PARAMETER;
  PunchImage front;
  PunchImage back;
  if (const int32_t code = PunchImage::Read(first, front); code != 0) return code;
  if (const int32_t code = PunchImage::Read(second, back); code != 0) return code;
  const uint32_t level = parameters->byLevel;
  // The kept holes are those of the front image, so the handle holds front-side places.
  std::vector<Hole> kept =
      MirroredHoles(FindHoles(front, level), FindHoles(back, level), back, parameters->dwSidesAligned == 1);
  return Keep(std::move(kept), level, HoleKind::Duplex, handle);
}

int32_t DeleteOperation(HoleKind kind, PUNCHFIXIMAGE* record, uint64_t handle) {
  // This share keeps the holes alive through the filling even if another thread closes the handle
  // meanwhile. The lookup comes first, so a bad handle with a bad record answers
  // PUNCHFIX_E_HANDLE.
  const std::shared_ptr<HoleSet> set = HoleSets(kind).Find(handle);
  if (set == nullptr) return PUNCHFIX_E_HANDLE;
  PunchImage image;
  if (const int32_t code = PunchImage::Read(record, image); code != 0) return code;
  return FillHoles(image, set->holes);
}

int32_t CloseOperation(HoleKind kind, uint64_t handle) {
  return HoleSets(kind).Remove(handle) ? 0 : PUNCHFIX_E_HANDLE;
}

int32_t LevelOfHandle(uint64_t handle) {
  for (const HoleKind kind : {HoleKind::Simplex, HoleKind::Duplex}) {
    // Stored levels lie between 1 and 255, so -1 cannot be mistaken for one.
    if (const std::shared_ptr<HoleSet> set = HoleSets(kind).Find(handle)) return static_cast<int32_t>(set->level);
  }
  return -1;
}

size_t LiveHandles() { return HoleSets(HoleKind::Simplex).Count() + HoleSets(HoleKind::Duplex).Count(); }

}  // namespace punchfix
