// The batches of the end-to-end tests and the fixture that loads the
// product for them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/VyrHost.h"

namespace endtoend {

// The sheets of a long batch.
constexpr uint32_t kLongBatchSheets = 50;

// The window brightness at which a gray page of the photo sheet keeps its
// darks through the scanner's tone curve: at the middle brightness (128)
// the curve lifts the photo's gray (65 to 192 read) to 111 and above, and
// the blank-page detection then finds it blank.
constexpr uint8_t kGrayPhotoKeepsItsDarks = 80;

// One batch of the table: sheets, sides, depth and compression.
struct BatchCase {
  uint32_t sheets;
  bool duplex;
  uint32_t bitsPerPixel;
  uint32_t compression;
  // A binary page binarised by the scanner (its text enhancement), not by
  // the product.
  bool binarisedInScanner = false;
  // Sheets of A4 width at 300 dpi, 100 mm long (60 mm in a long batch):
  // the sensor's width, and short enough that the batches stay quick under
  // the sanitizers.
  vyrhost::BatchSpec Spec() const;
  // "Duplex50Gray8Jpeg" and the like.
  std::string Name() const;
};

std::string BatchCaseName(const ::testing::TestParamInfo<BatchCase>& info);

// Simplex and duplex batches of 1 and 2 sheets in every form a host asks
// for (1 bit binarised by the scanner or by the product, 8 and 24 bits,
// uncompressed; gray and colour JPEG; G4), and a long batch of each form,
// simplex and duplex in turn.
std::vector<BatchCase> AllBatchCases();

// One run of `vyrhost scan` in a fresh process: its exit code and the
// figures of its report.
struct ScanRun {
  int exitCode = -1;
  uint32_t pages = 0;
  uint64_t peakResidentBytes = 0;
  std::vector<std::string> report;
};
ScanRun RunScanProgram(const std::vector<std::string>& words);

// One run of the vyrhost program with these arguments, its standard
// output and standard error kept.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  // The lines of a report file it wrote.
  std::vector<std::string> report;
};
ProgramRun RunHostProgram(const std::vector<std::string>& arguments, const std::string& reportPath = "");

// The product loaded as a driver loads it, in a registry of the test
// program's own with the log in a folder of its own and its levels off
// (a 50-sheet batch would write hundreds of megabytes of lines); a fresh
// scanner object for every test.
struct ProductFixture : ::testing::Test {
  vyrhost::Host& host = Product();
  void SetUp() override;
  void TearDown() override;
  static vyrhost::Host& Product();
};

// One batch through the product on a simulator of its own: the pages in
// the order they arrived, with the sheet and side of each. A failure of
// the set-up or the run is a test failure.
std::vector<vyrhost::ScannedPage> ScanBatch(vyrhost::Host& host, const vyrhost::BatchSpec& spec);

// DWORD values of the product's own keys ("General", "Filter") for one
// test, removed when it ends: the program's later cases share the store.
class ScopedProductValues {
 public:
  explicit ScopedProductValues(vyrhost::Host& host) : m_host(host) {}
  ~ScopedProductValues();
  ScopedProductValues(const ScopedProductValues&) = delete;
  ScopedProductValues& operator=(const ScopedProductValues&) = delete;
  bool Set(const char* key, const char* name, uint32_t value);

 private:
  std::string KeyPath(const std::string& key) const;
  vyrhost::Host& m_host;
  std::vector<std::pair<std::string, std::string>> m_set;  // key, name
};

}  // namespace endtoend
