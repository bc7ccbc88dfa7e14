/*
 * A function-local static runs the CPU query on the first call and keeps the answer afterwards.
 */
#include "platform/ProcessorFeatures.h"

namespace vyr::platform {

bool ProcessorHasSsse3() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace vyr::platform
