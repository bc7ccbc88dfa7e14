// The replaceable global allocation functions of this test program, all on
// malloc and free so that the sanitizers still see every block. Only the
// thread that armed a FailingAllocations is affected.
#include "FailingAllocations.h"

#include <cstdlib>
#include <new>

#include "foundation/log/LogFile.h"

namespace {

// Allocations this thread may still make; at 0 each further one is refused.
thread_local int32_t t_allowed = -1;  // -1: not armed
thread_local int32_t t_refused = 0;

// Armed with 2, the count goes 2, 1, 0 and the third request is refused; it stays at 0, since -1
// would disarm.
bool Refuse() {
  if (t_allowed < 0) return false;
  if (t_allowed > 0) {
    --t_allowed;
    return false;
  }
  ++t_refused;
  return true;
}

void DropLine(void*, uint32_t, const char*) {}

void* Allocate(std::size_t size) {
  if (Refuse()) return nullptr;
  // malloc(0) may return null, which would pass for a refusal.
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

namespace vyrtest {

FailingAllocations::FailingAllocations(int32_t allowed) {
  // The sink is set before arming, so allocations made while setting it are not counted.
  CLogFile::SetLineSinkForTesting(&DropLine, nullptr);
  t_refused = 0;
  // A negative count would mean not armed, so it becomes 0 and the first allocation is refused.
  t_allowed = allowed < 0 ? 0 : allowed;
}

FailingAllocations::~FailingAllocations() {
  // Disarmed first, so that restoring the sink cannot be refused memory.
  t_allowed = -1;
  CLogFile::SetLineSinkForTesting(nullptr, nullptr);
}

int32_t FailingAllocations::Refused() const { return t_refused; }

}  // namespace vyrtest

void* operator new(std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
// The nothrow forms share the count but report a refusal as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
