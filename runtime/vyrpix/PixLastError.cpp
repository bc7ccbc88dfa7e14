// The calling thread's last code. A plain thread-local word: nothing to
// construct or destroy, so the library can be loaded and freed at will.
#include "runtime/vyrpix/PixEntry.h"

namespace vyrpix {

namespace {
thread_local uint32_t t_lastCode = VYRPIX_OK;
}

void SetLastCode(uint32_t code) { t_lastCode = code; }
uint32_t LastCode() { return t_lastCode; }

}  // namespace vyrpix
