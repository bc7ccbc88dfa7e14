/*
 * Supplies the scanner objects of this test program: the maker, installed during static
 * initialisation, first uses up a one-shot factory, then a one-shot creation code, and otherwise
 * returns a new CountedScanner.
 */
#include "ScannerTestSupport.h"

#include <mutex>
#include <new>

#include "foundation/log/LogFile.h"
#include "scanner/VyrScannerObject.h"

namespace vyrtest {

std::atomic<int> CountedScanner::s_created{0};
std::atomic<int> CountedScanner::s_destroyed{0};
std::atomic<int> CountedScanner::s_nextCreation{0};
std::atomic<int32_t> CountedScanner::s_clearResult{0};

namespace {
std::mutex g_factoryLock;
std::function<CVyrVS*()> g_nextFactory;
}  // namespace

void MakeNextScannerWith(std::function<CVyrVS*()> factory) {
  std::lock_guard<std::mutex> hold(g_factoryLock);
  g_nextFactory = std::move(factory);
}

CountedScanner::~CountedScanner() {
  CLogFile::Printf("CountedScanner destroyed");
  ++s_destroyed;
}

}  // namespace vyrtest

namespace {

// The scanner class of this test program.
CVyrVS* MakeTestScanner() {
  std::function<CVyrVS*()> factory;
  {
    // The swap empties the shared slot, so a factory serves once. It is called after the lock is
    // released, so one that itself calls MakeNextScannerWith does not block on this non-recursive
    // mutex.
    std::lock_guard<std::mutex> hold(vyrtest::g_factoryLock);
    factory.swap(vyrtest::g_nextFactory);
  }
  if (factory) return factory();
  switch (vyrtest::CountedScanner::s_nextCreation.exchange(0)) {
    case 1:
      return nullptr;
    case 2:
      throw std::bad_alloc();
    default:
      return new vyrtest::CountedScanner();
  }
}

// Installed before the tests run, as the product installs its own.
const bool g_makerInstalled = (SetScannerObjectMaker(&MakeTestScanner), true);

}  // namespace
