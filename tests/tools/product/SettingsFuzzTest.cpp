// The settings exports fuzzed through the loaded product, with a batch
// behind them: random record sizes, counts, pointed arrays and window
// choices, then a short batch scanned (or given up part way). No call may
// hang (each is bounded, BoundedCall.h) and nothing may be left behind (the
// native build's leak check runs at the program's end).
//
// The run is seeded and short; VYRVS_FUZZ_ROUNDS and VYRVS_FUZZ_SEED run it
// longer or from another seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ProductEnvironment.h"
#include "common/BoundedCall.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;

constexpr double kBoundSeconds = 30.0;

uint32_t EnvironmentNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

// The arrays a host record points to, kept alive while the library may
// read them (it copies what it keeps).
struct HostArrays {
  std::vector<uint32_t> dropoutColors, dropoutNewColors, emphasisColors, emphasisNewColors;
  std::vector<FOLIOSETTING> folio;
  DETECTIONBYSPECIFIEDIMAGE specified{};
  DETECTBARCODEINFO barcode{};
  DETECTBARCODESUBINFO barcodeSub{};
  std::vector<DETECTBARCODEITEM> barcodeItems;
  std::vector<uint8_t> barcodeData;
  std::string barcodeText;
  std::vector<uint8_t> additional, ocr, micr;
};

class Fuzzer {
 public:
  explicit Fuzzer(uint32_t seed) : m_random(seed) {}

  uint32_t Below(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(m_random() % bound); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  uint32_t Any() { return static_cast<uint32_t>(m_random()); }
  template <class T>
  T Pick(std::initializer_list<T> values) {
    return *(values.begin() + Below(static_cast<uint32_t>(values.size())));
  }
  // Small most of the time, now and then at the edges of 32 bits.
  uint32_t Count(uint32_t small) {
    if (OneIn(20)) return Pick<uint32_t>({0xFFFFFFFFu, 0x80000000u, 4097, 65536});
    return Below(small + 1);
  }

  uint64_t FilterRecordSize() {
    return Pick<uint64_t>({0,   7,   8,   100, 227, 228, 244, 245, 256, 257,  267,           268,
                           280, 281, 282, 296, 297, 312, 313, 320, 321, 1000, 0xFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull});
  }

  void FillFilterRecord(SCANFILTERSETTINGS& record, HostArrays& arrays) {
    std::memset(&record, 0, sizeof(record));
    // Scalars: random bytes over the whole record, pointers and owner bytes
    // put right below.
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    for (size_t i = 0; i < sizeof(record); ++i) bytes[i] = OneIn(3) ? static_cast<uint8_t>(Any()) : 0;
    record.cbSize = FilterRecordSize();
    record.lpDetectBarcodeInfo = nullptr;
    record.lpcrCustomDropoutColor = record.lpcrCustomDropoutNewColor = nullptr;
    record.lpcrCustomEmphasisColor = record.lpcrCustomEmphasisNewColor = nullptr;
    record.lpDetectMicrInfo = nullptr;
    record.lpFolioSetting = nullptr;
    record.lpDetectionBySpecifiedImage = nullptr;
    record.lpAdditionalInfo = nullptr;
    record.lpDetectOcrInfo = nullptr;
    record.bOwnCustomDropoutColor = record.bOwnCustomDropoutNewColor = 0;
    record.bOwnCustomEmphasisColor = record.bOwnCustomEmphasisNewColor = 0;
    record.bOwnFolioSetting = record.bOwnDetectBarcodeInfo = record.bOwnDetectionBySpecifiedImage = 0;
    record.bOwnAdditionalInfo = record.bOwnDetectOcrInfo = 0;
    // Margins and scalars of everyday size most of the time, so the batch
    // behind gets pages as well as refusals.
    if (!OneIn(4)) {
      record.nTopMargin = record.nBottomMargin = record.nLeftMargin = record.nRightMargin = 0;
      record.nFeedingAngle = 0;
      record.nDeskew = 0;
    }
    Colours(record.nCustomDropoutColorCount, arrays.dropoutColors, arrays.dropoutNewColors,
            record.lpcrCustomDropoutColor, record.lpcrCustomDropoutNewColor);
    Colours(record.nCustomEmphasisColorCount, arrays.emphasisColors, arrays.emphasisNewColors,
            record.lpcrCustomEmphasisColor, record.lpcrCustomEmphasisNewColor);
    if (OneIn(2)) {
      arrays.folio.assign(Below(4), FOLIOSETTING{});
      for (FOLIOSETTING& element : arrays.folio) element.cbSize = Pick<uint64_t>({0, 8, 31, 32, 64});
      record.lpFolioSetting = arrays.folio.empty() ? nullptr : arrays.folio.data();
      record.nFolioSettingCount = static_cast<uint32_t>(arrays.folio.size());
    } else {
      record.nFolioSettingCount = OneIn(2) ? Count(8) : 0;
    }
    if (OneIn(2)) {
      arrays.specified.cbSize = Pick<uint64_t>({0, 8, 31, 32, 100});
      arrays.specified.bpp = Pick<uint32_t>({0, 1, 8, 24, 7});
      arrays.specified.resolution = Pick<uint32_t>({0, 150, 300, 600, 65535});
      record.lpDetectionBySpecifiedImage = &arrays.specified;
    }
    if (OneIn(2)) Barcode(record, arrays);
    if (OneIn(3)) {
      arrays.additional.assign(1064, static_cast<uint8_t>(Any()));
      record.lpAdditionalInfo = arrays.additional.data();
    }
    if (OneIn(3)) {
      arrays.ocr.assign(40, static_cast<uint8_t>(Any()));
      record.lpDetectOcrInfo = arrays.ocr.data();
    }
    if (OneIn(3)) {
      arrays.micr.assign(64, static_cast<uint8_t>(Any()));
      record.lpDetectMicrInfo = arrays.micr.data();
    }
  }

  void FillFeedRecord(SCANFEEDSETTINGS& record) {
    std::memset(&record, 0, sizeof(record));
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    for (size_t i = 0; i < sizeof(record); ++i) bytes[i] = OneIn(3) ? static_cast<uint8_t>(Any()) : 0;
    record.cbSize = Pick<uint64_t>({0, 8, 63, 64, 68, 72, 80, 84, 88, 200, 0xFFFFFFFFFFFFFFFFull});
    // A manual feed waits for a sheet nobody puts in, and the callback
    // would be a wild pointer: the fuzz keeps both out.
    record.nManualFeed = 0;
    record.lpfnManualFeedYieldProc = nullptr;
    record.lpManualFeedParam = nullptr;
  }

 private:
  void Colours(uint32_t& count, std::vector<uint32_t>& colours, std::vector<uint32_t>& newColours, uint32_t*& first,
               uint32_t*& second) {
    if (OneIn(2)) {
      count = OneIn(3) ? Count(8) : 0;  // a count without its arrays
      return;
    }
    count = Below(6);
    colours.assign(count, Any());
    newColours.assign(count, Any());
    first = colours.empty() ? nullptr : colours.data();
    second = OneIn(4) || newColours.empty() ? nullptr : newColours.data();
  }
  void Barcode(SCANFILTERSETTINGS& record, HostArrays& arrays) {
    DETECTBARCODEINFO& info = arrays.barcode;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = Pick<uint64_t>({0, 8, 24, 48, 71, 72, 1000});
    arrays.barcodeItems.assign(Below(4), DETECTBARCODEITEM{{Any(), Any(), Any()}});
    info.nItemCount = static_cast<uint32_t>(arrays.barcodeItems.size());
    info.lpItems = arrays.barcodeItems.empty() ? nullptr : arrays.barcodeItems.data();
    if (OneIn(2)) {
      arrays.barcodeText.assign(Below(40), 'A');
      info.lpszText = arrays.barcodeText.data();
    }
    if (OneIn(2)) {
      arrays.barcodeData.assign(Below(300), static_cast<uint8_t>(Any()));
      arrays.barcodeSub = DETECTBARCODESUBINFO{};
      arrays.barcodeSub.cbSize = Pick<uint64_t>({0, 8, 16, 48, 127, 128});
      arrays.barcodeSub.lpData = arrays.barcodeData.empty() ? nullptr : arrays.barcodeData.data();
      arrays.barcodeSub.nDataLength = arrays.barcodeData.size();
      info.lpSubInfo = &arrays.barcodeSub;
    }
    record.lpDetectBarcodeInfo = &info;
  }

  std::mt19937_64 m_random;
};

// Hands every record the library filled back to it, at its whole size.
class ReleaseAtEnd {
 public:
  ReleaseAtEnd(vyrhost::Host& host, std::vector<std::unique_ptr<SCANFILTERSETTINGS>>& records)
      : m_host(host), m_records(records) {}
  ~ReleaseAtEnd() {
    for (auto& record : m_records) {
      record->cbSize = sizeof(SCANFILTERSETTINGS);
      m_host->ReleaseScanFilterSettings(record.get());
    }
  }
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

 private:
  vyrhost::Host& m_host;
  std::vector<std::unique_ptr<SCANFILTERSETTINGS>>& m_records;
};

class SettingsFuzz : public ::testing::Test {
 protected:
  template <class Call>
  auto Bounded(const std::string& what, Call&& call) -> decltype(call()) {
    return vyrtest::WithinSeconds(what + " (fuzz seed " + std::to_string(m_seed) + ")", kBoundSeconds,
                                  std::forward<Call>(call));
  }

  void SetUp() override { ASSERT_TRUE(host.IsReady()) << host.Error(); }
  void TearDown() override {
    Bounded("DestroyVirtualScan", [this] { return host->DestroyVirtualScan(); });
  }

  // One random settings call.
  void SettingsCall(Fuzzer& fuzz, std::vector<std::unique_ptr<SCANFILTERSETTINGS>>& filled) {
    switch (fuzz.Below(8)) {
      case 0:
        host->SetWindowCount(fuzz.Count(3), fuzz.Count(3));
        break;
      case 1:
        host->SetSideAndWindowIDOfFollowingSettings(static_cast<int32_t>(fuzz.Below(4)) - 1, fuzz.Count(4));
        break;
      case 2:
      case 3: {
        SCANFILTERSETTINGS record;
        HostArrays arrays;
        fuzz.FillFilterRecord(record, arrays);
        host->SetScanFilterSettings(fuzz.OneIn(10) ? nullptr : &record, fuzz.Any(), fuzz.Any());
        break;
      }
      case 4: {
        SCANFEEDSETTINGS record;
        fuzz.FillFeedRecord(record);
        host->SetScanFeedSettings(fuzz.OneIn(10) ? nullptr : &record);
        break;
      }
      case 5: {
        // The host's record for the library's copies: zero owner bytes the
        // first time, or one the library filled before.
        if (filled.empty() || fuzz.OneIn(2)) {
          filled.push_back(std::make_unique<SCANFILTERSETTINGS>());
          std::memset(filled.back().get(), 0, sizeof(SCANFILTERSETTINGS));
        }
        SCANFILTERSETTINGS& record = *filled[fuzz.Below(static_cast<uint32_t>(filled.size()))];
        record.cbSize = fuzz.FilterRecordSize();
        if (record.cbSize > sizeof(record)) record.cbSize = sizeof(record);
        host->GetScanFilterSettings(&record, static_cast<int32_t>(fuzz.Below(2)), fuzz.Count(3));
        if (fuzz.OneIn(2)) host->ReleaseScanFilterSettings(&record);
        break;
      }
      case 6: {
        SCANFEEDSETTINGS record;
        std::memset(&record, 0, sizeof(record));
        record.cbSize = fuzz.Pick<uint64_t>({0, 8, 64, 88});
        host->GetScanFeedSettings(&record);
        break;
      }
      default:
        host->AllWindowFinished();
        break;
    }
  }

  // One round: a batch set up as a driver does, fuzzed settings calls, then
  // the batch scanned; a round in three gives it up part way.
  void Round(uint32_t seed) {
    m_seed = seed;
    Fuzzer fuzz(seed);
    Bounded("DestroyVirtualScan", [this] { return host->DestroyVirtualScan(); });
    scansim::ScannerSimulator scanner;
    auto batch = std::make_unique<vyrhost::HostBatch>(host, scanner);
    BatchSpec spec;
    spec.sheets = 1 + fuzz.Below(3);
    spec.duplex = fuzz.OneIn(2);
    spec.bitsPerPixel = fuzz.Pick<uint32_t>({8, 24});
    spec.compression = fuzz.OneIn(3) ? vyrhost::kCompressionJpeg : vyrhost::kCompressionNone;
    spec.heightMm = 30;
    spec.widthMm = 100;
    ASSERT_EQ(batch->Prepare(spec), "") << "seed " << seed;
    std::vector<std::unique_ptr<SCANFILTERSETTINGS>> filled;
    // What the library placed in the host's records goes back to it however
    // the round ends (a SCAN the fuzzed settings refuse ends it early): a
    // host that never hands a record back keeps its arrays, which is the
    // host's leak, not the library's.
    const ReleaseAtEnd release(host, filled);
    const uint32_t calls = 1 + fuzz.Below(12);
    for (uint32_t i = 0; i < calls; ++i) Bounded("a settings call", [&] { SettingsCall(fuzz, filled); });
    // Sheets of raw bytes: the fuzzed windows are not what a sheet made
    // for the batch's window would fit.
    for (uint32_t sheet = 0; sheet < spec.sheets; ++sheet)
      scanner.AddSheet(scansim::ScannerSimulator::GeneratedSheet(64 * 1024 + fuzz.Below(512 * 1024)));
    // A prescan or a continue-scan question waits for the user: the start
    // button is held, so every question is answered at its first poll.
    scanner.HoldPanel({0x80, 0, 0, 0, 0, 0, 0, 0});
    if (Bounded("SCAN", [&] { return host.Scan(vyrhost::HostScanWindows(spec)); }) != 0) return;
    const bool giveUp = fuzz.OneIn(3);
    for (uint32_t page = 0; page < 8; ++page) {
      if (giveUp && page == 1) break;
      if (Bounded("OBJECT POSITION 1", [this] { return host.ObjectPosition(1); }) != 0) break;
      IVSImageData* image = nullptr;
      if (Bounded("GetImageData", [&] { return host->GetImageData(&image); }) != 0 || image == nullptr) break;
      image->Release();
      // Settings calls between the pages are refused while the batch runs.
      if (fuzz.OneIn(2)) Bounded("a settings call between pages", [&] { SettingsCall(fuzz, filled); });
    }
    if (fuzz.OneIn(2)) Bounded("OBJECT POSITION 0", [this] { return host.ObjectPosition(0); });
    Bounded("DestroyVirtualScan", [&] {
      batch.reset();  // destroys the object while the simulator still answers
      return 0;
    });
  }

  vyrhost::Host& host = vyrtest::ProductHost();
  uint32_t m_seed = 0;
};

TEST_F(SettingsFuzz, SeededRoundsEndAndLeaveNothing) {
  const uint32_t rounds = EnvironmentNumber("VYRVS_FUZZ_ROUNDS", 12);
  const uint32_t first = EnvironmentNumber("VYRVS_FUZZ_SEED", 20261228);
  for (uint32_t round = 0; round < rounds; ++round) {
    Round(first + round);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
