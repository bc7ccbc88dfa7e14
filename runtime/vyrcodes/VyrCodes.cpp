// The entry points of the barcode library: the request checked before a
// byte of the page is read, the search, and the result handed out and
// taken back. No exception leaves the library. Every item list the library
// hands out is remembered until its release, so a release of a list it did
// not make (a stale copy, a caller's own) frees nothing.
#define VYR_CODES_IMPLEMENTATION
#include "runtime/vyrcodes/VyrCodesApi.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "runtime/support/RasterView.h"
#include "runtime/vyrcodes/BarcodeSearch.h"

// Test builds (tests/imageops/fixtures) may leave the one-pass answer out,
// and may let a test choose it and watch every search.
#ifndef VYRCODES_ONE_PASS_ENTRY
#define VYRCODES_ONE_PASS_ENTRY 1
#endif
#ifndef VYRCODES_SEARCH_OBSERVER
#define VYRCODES_SEARCH_OBSERVER 0
#endif
#if VYRCODES_SEARCH_OBSERVER
void VyrCodesObserveSearch(const VYRBARDETECTINFO* request);
uint32_t VyrCodesOnePassAnswer();
#endif

namespace {

constexpr uint32_t kLinesPerInch = 75;

std::mutex& ListsLock() {
  static std::mutex lock;
  return lock;
}
// Each list handed out, with the number of its items.
std::unordered_map<VYRBARDETECTITEM*, uint32_t>& LiveLists() {
  static std::unordered_map<VYRBARDETECTITEM*, uint32_t> lists;
  return lists;
}

uint32_t CodeOf(vyrrt::RasterFault fault) {
  switch (fault) {
    case vyrrt::RasterFault::None:
      return VYRBAR_OK;
    case vyrrt::RasterFault::Null:
      return VYRBAR_E_NULL;
    case vyrrt::RasterFault::RecordSize:
      return VYRBAR_E_RECORD_SIZE;
    case vyrrt::RasterFault::Geometry:
      return VYRBAR_E_GEOMETRY;
    case vyrrt::RasterFault::Format:
      return VYRBAR_E_FORMAT;
  }
  return VYRBAR_E_INTERNAL;
}

// The request's rules: the known types of its list, or with no list every
// type of one orientation with no check and no least length.
uint32_t ReadRules(const VYRBARDETECTINFO& request, std::vector<vyrcodes::TypeRule>& rules) {
  if (request.dwTypeCount == 0) {
    for (uint32_t type = kVyrBarCode39; type <= kVyrBarUpcE; ++type) {
      if (type != kVyrBarCode39FullAscii) rules.push_back(vyrcodes::TypeRule{type, 0, kVyrBarCheckNone});
    }
    return VYRBAR_OK;
  }
  if (request.lpTypes == nullptr) return VYRBAR_E_PARAMETER;
  for (uint32_t i = 0; i < request.dwTypeCount; ++i) {
    const VYRBARTYPEITEM& item = request.lpTypes[i];
    if (item.dwCheckDigit > kVyrBarCheckVerifyAndStrip) return VYRBAR_E_PARAMETER;
    if (!vyrcodes::KnownType(item.dwBarType)) continue;  // a type of a richer library: not searched
    rules.push_back(vyrcodes::TypeRule{item.dwBarType, item.dwOption, item.dwCheckDigit});
  }
  return VYRBAR_OK;
}

// The area clipped to the page; inverted stays empty.
vyrcodes::Area AreaOf(const VYRBARDETECTINFO& request, const vyrrt::RasterView& view) {
  vyrcodes::Area area{0, 0, view.width, view.height};
  if ((request.byFlags & kVyrBarAreaGiven) == 0) return area;
  const auto clip = [](int32_t value, uint32_t limit) {
    return value < 0 ? 0u : static_cast<uint32_t>(value) > limit ? limit : static_cast<uint32_t>(value);
  };
  area.left = clip(request.lAreaLeft, view.width);
  area.right = clip(request.lAreaRight, view.width);
  area.top = clip(request.lAreaTop, view.height);
  area.bottom = clip(request.lAreaBottom, view.height);
  return area;
}

uint32_t Spacing(int32_t resolution) {
  const uint32_t spacing = static_cast<uint32_t>(resolution) / kLinesPerInch;
  return spacing == 0 ? 1 : spacing;
}

void FreeItems(VYRBARDETECTITEM* items, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) delete[] items[i].lpszText;
  delete[] items;
}

// The found codes as a list the caller can read; registered before the
// result sees it.
uint32_t HandOut(const std::vector<vyrcodes::FoundCode>& codes, VYRBARDETECTRESULT& result) {
  VYRBARDETECTITEM* items = nullptr;
  if (!codes.empty()) {
    items = new VYRBARDETECTITEM[codes.size()]();
    uint32_t made = 0;
    try {
      for (const vyrcodes::FoundCode& code : codes) {
        char* text = new char[code.text.size() + 1];
        std::memcpy(text, code.text.c_str(), code.text.size() + 1);
        VYRBARDETECTITEM& item = items[made++];
        item.dwBarType = code.type;
        item.lpszText = text;
        item.lLeft = code.left;
        item.lTop = code.top;
        item.lRight = code.right;
        item.lBottom = code.bottom;
      }
      std::lock_guard<std::mutex> hold(ListsLock());
      LiveLists().emplace(items, made);
    } catch (...) {
      FreeItems(items, made);
      throw;
    }
  }
  result.dwCount = static_cast<uint32_t>(codes.size());
  result.lpItems = items;
  return VYRBAR_OK;
}

uint32_t Detect(const VYRBARDETECTINFO* request, VYRBARDETECTRESULT* result) {
  if (request == nullptr || result == nullptr) return VYRBAR_E_NULL;
  if (request->cbSize < sizeof(VYRBARDETECTINFO) || result->cbSize < sizeof(VYRBARDETECTRESULT)) {
    return VYRBAR_E_RECORD_SIZE;
  }
  vyrrt::RasterView view;
  const uint32_t imageCode =
      CodeOf(vyrrt::ReadRaster(request->lpImage, vyrrt::RasterFormats{true, false, true}, view));
  if (imageCode != VYRBAR_OK) return imageCode;
  if (view.xResolution < 1 || view.yResolution < 1) return VYRBAR_E_GEOMETRY;
  const uint32_t orientation = request->dwSearchOrientation;
  if (orientation < kVyrBarBarsUpright || orientation > kVyrBarBothWays) return VYRBAR_E_PARAMETER;
  vyrcodes::SearchRequest search;
  const uint32_t rulesCode = ReadRules(*request, search.rules);
  if (rulesCode != VYRBAR_OK) return rulesCode;
  search.orientation = orientation;
  search.count = request->dwSearchCount;
  search.area = AreaOf(*request, view);
  search.rowSpacing = Spacing(view.yResolution);
  search.columnSpacing = Spacing(view.xResolution);
  vyrcodes::PageBits page;
  page.data = view.data;
  page.stride = view.stride;
  page.width = view.width;
  page.height = view.height;
  page.bilevel = view.bits == 1;
  return HandOut(vyrcodes::SearchCodes(page, search), *result);
}

uint32_t Release(VYRBARDETECTRESULT* result) {
  if (result == nullptr) return VYRBAR_E_NULL;
  if (result->cbSize < sizeof(VYRBARDETECTRESULT)) return VYRBAR_E_RECORD_SIZE;
  if (result->lpItems != nullptr) {
    std::lock_guard<std::mutex> hold(ListsLock());
    const auto list = LiveLists().find(result->lpItems);
    if (list == LiveLists().end()) return VYRBAR_E_PARAMETER;  // not the library's: left alone
    FreeItems(list->first, list->second);
    LiveLists().erase(list);
  }
  result->dwCount = 0;
  result->lpItems = nullptr;
  return VYRBAR_OK;
}

template <class Operation>
uint32_t Guarded(Operation operation) noexcept {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return VYRBAR_E_MEMORY;
  } catch (...) {
    return VYRBAR_E_INTERNAL;
  }
}

}  // namespace

VYR_CODES_API uint32_t VyrBarDetectBarcodeA(const VYRBARDETECTINFO* request, VYRBARDETECTRESULT* result) {
#if VYRCODES_SEARCH_OBSERVER
  VyrCodesObserveSearch(request);
#endif
  return Guarded([&] { return Detect(request, result); });
}

VYR_CODES_API uint32_t VyrBarReleaseInfoA(VYRBARDETECTRESULT* result) {
  return Guarded([&] { return Release(result); });
}

#if VYRCODES_ONE_PASS_ENTRY
#if VYRCODES_SEARCH_OBSERVER
VYR_CODES_API uint32_t VyrBarIsOnePassModule() { return VyrCodesOnePassAnswer(); }
#else
VYR_CODES_API uint32_t VyrBarIsOnePassModule() { return 0; }
#endif
#endif
