/*
 * Wraps a new edit page filter in the stage's adapter; the filter is deleted when the adapter
 * cannot be allocated, and null is returned.
 */
#include "filters/VyrPageStageFilterFactory.h"

#include <new>

#include "filters/VyrStageFilterAdapters.h"

CVyrPageStageFilter* CreatePageStageFilter(CVyrSetting* setting) {
  if (setting == nullptr) return nullptr;
  auto* filter = new (std::nothrow) CVyrEditPageFilter(setting);
  if (filter == nullptr) return nullptr;
  auto* adapter = new (std::nothrow) CVyrPageFilterAdapter(filter);
  if (adapter == nullptr) delete filter;
  return adapter;
}
