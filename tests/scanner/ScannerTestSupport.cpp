#include "ScannerTestSupport.h"

#include <new>

#include "foundation/log/LogFile.h"
#include "scanner/VyrScannerObject.h"

namespace vyrtest {

std::atomic<int> CountedScanner::s_created{0};
std::atomic<int> CountedScanner::s_destroyed{0};
std::atomic<int> CountedScanner::s_nextCreation{0};
std::atomic<int32_t> CountedScanner::s_clearResult{0};

CountedScanner::~CountedScanner() {
  CLogFile::Printf("CountedScanner destroyed");
  ++s_destroyed;
}

}  // namespace vyrtest

// The scanner family of this test program.
CVyrVS* CreateScannerFamilyObject() {
  switch (vyrtest::CountedScanner::s_nextCreation.exchange(0)) {
    case 1:
      return nullptr;
    case 2:
      throw std::bad_alloc();
    default:
      return new vyrtest::CountedScanner();
  }
}
