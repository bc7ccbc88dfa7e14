// The calling thread's last code. A plain thread-local word: nothing to
// construct or destroy, so the library can be loaded and freed at will.
#include "runtime/vyrpix/PixEntry.h"

namespace vyrpix {

namespace {
// In the static TLS block on POSIX (initial-exec): the library is loaded
// and freed by every wrapper, and a block the loader made on a thread's
// first use would leave the host's threads a TLS vector entry of a freed
// module, which the leak checker scans as a garbage range at exit.
#ifdef _WIN32
thread_local uint32_t t_lastCode = VYRPIX_OK;
#else
thread_local uint32_t t_lastCode __attribute__((tls_model("initial-exec"))) = VYRPIX_OK;
#endif
}

void SetLastCode(uint32_t code) { t_lastCode = code; }
uint32_t LastCode() { return t_lastCode; }

}  // namespace vyrpix
