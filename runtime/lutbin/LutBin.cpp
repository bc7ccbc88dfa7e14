// The entry point of the table-binarisation library: the records checked
// before a byte is read or written, the area clipped to the page, then
// the binarisation. No exception leaves the library.
#define VYR_LUTBIN_IMPLEMENTATION
#include "runtime/lutbin/LutBinApi.h"

#include <algorithm>
#include <new>

#include "runtime/lutbin/TableBinarize.h"

namespace {

uint32_t Clip(int32_t value, uint32_t limit) { return value < 0 ? 0u : std::min(static_cast<uint32_t>(value), limit); }

// The offset below the mean that a black pixel must reach: 12 levels at
// brightness 0, half a level less for every step of brightness.
int32_t OffsetOf(int32_t brightness) { return 12 - brightness / 2; }

}  // namespace

int32_t Table_Bina_Ex(LUTBINSOURCE source, LUTBINDESTINATION destination, int32_t brightness) {
  if (source.lpData == nullptr || destination.lpData == nullptr) return LUTBIN_E_NULL;
  if (source.dwSync == 0 || source.dwHeight == 0) return LUTBIN_E_GEOMETRY;
  lutbin::GrayArea area;
  area.data = source.lpData;
  area.stride = source.dwSync;
  area.left = Clip(source.lAreaLeft, source.dwSync);
  area.right = Clip(source.lAreaRight, source.dwSync);
  area.top = Clip(source.lAreaTop, source.dwHeight);
  area.bottom = Clip(source.lAreaBottom, source.dwHeight);
  if (area.left >= area.right || area.top >= area.bottom) return LUTBIN_E_GEOMETRY;
  if (uint64_t{destination.dwSync} * 8 < area.right ||
      uint64_t{destination.dwSync} * source.dwHeight > destination.dwDataSize) {
    return LUTBIN_E_GEOMETRY;
  }
  try {
    lutbin::BinarizeByLocalMean(area, OffsetOf(brightness),
                                lutbin::BitLines{destination.lpData, destination.dwSync, source.dwHeight});
    return LUTBIN_OK;
  } catch (const std::bad_alloc&) {
    return LUTBIN_E_MEMORY;
  } catch (...) {
    return LUTBIN_E_INTERNAL;
  }
}
