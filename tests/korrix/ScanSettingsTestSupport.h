// The settings translation tests: a scan as a host sets it up (window
// counts, MODE SELECT, SET WINDOW and the three DEFINE SCAN MODE pages per
// window, filter and feed settings, AllWindowFinished, registry values), and
// the commands the scanner is then expected to receive, byte for byte.
//
// The expectations start from golden blocks written out in full below and
// change only what a case is about; the field offsets are those of the
// scanner's command set, written here apart from the library's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KorrixTestSupport.h"
#include "common/HostRecord.h"
#include "common/LogCapture.h"
#include "foundation/system/RegistryKey.h"
#include "settings/HostRecords.h"

namespace vyrtest::scansettings {

using scansim::Bytes;

inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
  return bytes;
}

inline void PutBE(Bytes& bytes, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

inline void PutBits(Bytes& bytes, size_t offset, uint8_t mask, bool on) {
  bytes.at(offset) = static_cast<uint8_t>(on ? bytes.at(offset) | mask : bytes.at(offset) & ~mask);
}

// A SET WINDOW block by its fields.
struct WindowBytes {
  Bytes bytes;
  WindowBytes& Id(uint8_t id) { return Byte(8, id); }
  WindowBytes& Resolution(uint16_t x, uint16_t y) {
    PutBE(bytes, 10, x, 2);
    PutBE(bytes, 12, y, 2);
    return *this;
  }
  WindowBytes& Ulx(int32_t ulx) { return Field32(14, static_cast<uint32_t>(ulx)); }
  WindowBytes& Uly(int32_t uly) { return Field32(18, static_cast<uint32_t>(uly)); }
  WindowBytes& Width(uint32_t width) { return Field32(22, width); }
  WindowBytes& Length(uint32_t length) { return Field32(26, length); }
  WindowBytes& Tone(uint8_t brightness, uint8_t threshold, uint8_t contrast) {
    return Byte(30, brightness).Byte(31, threshold).Byte(32, contrast);
  }
  WindowBytes& Composition(uint8_t composition) { return Byte(33, composition); }
  WindowBytes& Bps(uint8_t bps) { return Byte(34, bps); }
  WindowBytes& Compression(uint8_t type, uint8_t argument) { return Byte(40, type).Byte(41, argument); }
  WindowBytes& Rotation(uint16_t rotation) {
    PutBE(bytes, 48, rotation, 2);
    return *this;
  }
  // Byte 50: HighSpeed 80h, GRC 08h, ThroughGRC 04h, AEMode 03h.
  WindowBytes& Flags(uint8_t flags) { return Byte(50, flags); }
  WindowBytes& Byte(size_t offset, uint8_t value) {
    bytes.at(offset) = value;
    return *this;
  }
  WindowBytes& Field32(size_t offset, uint32_t value) {
    PutBE(bytes, offset, value, 4);
    return *this;
  }
};

// A scan-mode page by its bytes.
struct PageBytes {
  Bytes bytes;
  PageBytes& Byte(size_t offset, uint8_t value) {
    bytes.at(offset) = value;
    return *this;
  }
  PageBytes& Bits(size_t offset, uint8_t mask, bool on = true) {
    PutBits(bytes, offset, mask, on);
    return *this;
  }
  PageBytes& BE16(size_t offset, uint16_t value) {
    PutBE(bytes, offset, value, 2);
    return *this;
  }
};

// Bits of the pages.
namespace bits {
// read control, byte 10
constexpr uint8_t kNsf = 0x80, kBatch = 0x40, kAutoSize = 0x20, kPlaten = 0x10, kBizCard = 0x08;
// read control, byte 14
constexpr uint8_t kSeparation = 0x80, kMixture = 0x08;
// option control, byte 7
constexpr uint8_t kSkewDetect = 0x40, kDeskew = 0x20, kDFDbyUSS = 0x04, kDFDbyLength = 0x01;
// option control, byte 8 and 9
constexpr uint8_t kPatchCode = 0x02, kBarcode = 0x01, kContinueScan = 0x10;
}  // namespace bits

// The host's window of the tests: a gray letter page at 300 dpi in 1/1200
// inch, 10200 x 13200 units at the top left, tone 128, HighSpeed on.
inline Bytes HostWindowBytes() {
  return Hex(
      "00 00 00 00 00 00 00 2C 00 00 01 2C 01 2C 00 00 00 00 00 00 00 00 00 00 27 D8 00 00 33 90 "
      "80 80 80 02 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00");
}

// What the scanner is told for it: the full width of 21440 units (10720
// pixels at 600 dpi), RGBFormat 1, GRC on.
inline Bytes SentWindowBytes() {
  return Hex(
      "00 00 00 00 00 00 00 2C 00 00 01 2C 01 2C 00 00 00 00 00 00 00 00 00 00 53 C0 00 00 33 90 "
      "80 80 80 02 08 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 88 00");
}

// A host page: its code in byte 4, the page length in byte 5.
inline Bytes HostPageBytes(uint8_t code) {
  Bytes page(20, 0);
  page[4] = code;
  page[5] = 0x0E;
  return page;
}

// The scanner's page as GET SCAN MODE answered it at the open (its mode
// data length in byte 0): the SCANNER page keeps these bytes where the
// translation writes nothing, the host's page being of the same size.
inline Bytes ScannerPageBytes(uint8_t code) {
  Bytes page = scansim::ScannerSimulator::ScanModeAnswer(code);
  return page;
}

inline constexpr uint32_t kFilterRecordSize = kFilterSettingsTransfer;  // 257: every field the translation reads

struct HostWindow {
  WindowBytes window{HostWindowBytes()};
  PageBytes readControl{HostPageBytes(0x32)};
  PageBytes filterControl{HostPageBytes(0x36)};
  PageBytes optionControl{HostPageBytes(0x30)};
  std::optional<SCANFILTERSETTINGS> filter;
  uint32_t filterSize = kFilterRecordSize;
  bool sendWindow = true;

  // The window's filter settings, created zero on first use.
  SCANFILTERSETTINGS& Filter() {
    if (!filter) {
      filter.emplace();
      std::memset(&*filter, 0, sizeof(SCANFILTERSETTINGS));
    }
    return *filter;
  }
};

struct HostScan {
  uint16_t mud = 1200;
  std::vector<HostWindow> front{HostWindow{}};
  std::vector<HostWindow> back;
  // nContinueScan at 32 and nAutoNewFile at 44 of a record of this size.
  std::optional<uint32_t> feedSize;
  uint32_t continueScan = 0;
  uint32_t autoNewFile = 0;
  std::vector<std::pair<std::string, uint32_t>> registry;
  // Replaces the feeding type AllWindowFinished set, as SCAN does.
  std::optional<uint32_t> feedingType;
  bool insideScan = false;

  // Every window of both sides.
  template <class Change>
  void EachWindow(Change change) {
    for (HostWindow& w : front) change(w);
    for (HostWindow& w : back) change(w);
  }
};

// The commands the scanner must receive.
struct ExpectedScan {
  std::vector<std::string> before;  // commands ahead of the windows
  std::optional<WindowBytes> front;
  std::optional<WindowBytes> back;
  PageBytes readControl{ScannerPageBytes(0x32)};
  PageBytes optionControl{ScannerPageBytes(0x30)};
  PageBytes filterControl{ScannerPageBytes(0x36)};

  // Both windows at once (the merged geometry and format they share).
  template <class Change>
  void EachWindow(Change change) {
    if (front) change(*front);
    if (back) change(*back);
  }
  std::vector<std::string> Traffic() const {
    std::vector<std::string> traffic = before;
    const auto add = [&traffic](const Bytes& cdb, const Bytes& data) {
      traffic.push_back("W " + scansim::HexOf(cdb) + " | " + scansim::HexOf(data));
    };
    const auto setWindow = [](const Bytes& data) {
      Bytes cdb = Hex("24 00 00 00 00 00 00 00 00 00");
      PutBE(cdb, 6, data.size(), 3);
      return cdb;
    };
    const auto defineScanMode = [](const Bytes& data) {
      Bytes cdb = Hex("D6 10 00 00 00 00");
      cdb[4] = static_cast<uint8_t>(data.size());
      return cdb;
    };
    if (front) add(setWindow(front->bytes), front->bytes);
    if (back) add(setWindow(back->bytes), back->bytes);
    for (const PageBytes* page : {&readControl, &optionControl, &filterControl})
      add(defineScanMode(page->bytes), page->bytes);
    return traffic;
  }
};

// The golden expectations of a front-only and of a duplex scan of the
// default host windows.
inline ExpectedScan FrontOnly() {
  ExpectedScan expected;
  expected.front = WindowBytes{SentWindowBytes()};
  expected.readControl.Byte(7, 1);  // BothScanMode
  return expected;
}

inline ExpectedScan Duplex() {
  ExpectedScan expected = FrontOnly();
  expected.back = WindowBytes{SentWindowBytes()};
  expected.back->Id(1);
  expected.readControl.Byte(6, 2);  // both sides
  return expected;
}

inline ExpectedScan BackOnly() {
  ExpectedScan expected = FrontOnly();
  expected.back = expected.front;
  expected.back->Id(1);
  expected.front.reset();
  return expected;
}

// The software's detection margin: 10 mm in units of 1/1200 inch.
inline constexpr int32_t kDetectionMargin = 472;
// The scanner's maximum length: 16800 pixels at 600 dpi.
inline constexpr uint32_t kMaxLength = 33600;

// The whole page read with the scanner's AutoSize: from above the sheet to
// below its maximum length, with or without the detection margins.
inline void ExpectWholePage(ExpectedScan& expected, bool margins) {
  const int32_t margin = margins ? kDetectionMargin : 0;
  expected.EachWindow([&](WindowBytes& w) { w.Uly(-margin).Length(kMaxLength + 2 * margin); });
  expected.readControl.Bits(10, bits::kAutoSize);
}

inline void SetRegistryValue(const std::string& name, uint32_t value) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
  ASSERT_EQ(key.SetDWORDValue(value, name.c_str()), 0);
}

// A Korrix object opened on its own simulator, as SetDriverInformation
// leaves it, and the host's part of a scan.
struct ScanSession {
  const Bytes kModeSelect = Hex("15 10 00 00 0C 00");
  scansim::ScannerSimulator scanner;
  KorrixUnderTest korrix;

  void Open() {
    ConnectKorrix(korrix, scanner);
    ASSERT_TRUE(korrix.Initialize());
    ASSERT_TRUE(korrix.SetScannerReady());
    ASSERT_TRUE(korrix.OpenScanner());
  }

  int32_t Write(Bytes cdb, Bytes data) {
    return korrix.ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
  }

  void SendWindow(int32_t side, uint32_t id, const HostWindow& w) {
    ASSERT_TRUE(korrix.SetSideAndWindowIDOfFollowingSettings(side, id));
    if (w.sendWindow) {
      Bytes cdb = Hex("24 00 00 00 00 00 00 00 00 00");
      PutBE(cdb, 6, w.window.bytes.size(), 3);
      ASSERT_EQ(Write(cdb, w.window.bytes), 0);
    }
    for (const PageBytes* page : {&w.readControl, &w.filterControl, &w.optionControl}) {
      Bytes cdb = Hex("D6 10 00 00 00 00");
      cdb[4] = static_cast<uint8_t>(page->bytes.size());
      ASSERT_EQ(Write(cdb, page->bytes), 0);
    }
    if (w.filter) {
      SCANFILTERSETTINGS record = *w.filter;
      record.cbSize = w.filterSize;
      HostRecord<SCANFILTERSETTINGS> host(record, w.filterSize, w.filterSize);
      ASSERT_EQ(korrix.SetScanFilterSettings(host.get(), 0, 0), 0);
    }
  }

  // Everything a host does before SCAN, then what SCAN does before it asks
  // for the settings: the feeding type and the read-resolution tables.
  void Configure(const HostScan& scan) {
    for (const auto& [name, value] : scan.registry) SetRegistryValue(name, value);
    ASSERT_TRUE(
        korrix.SetWindowCount(static_cast<uint32_t>(scan.front.size()), static_cast<uint32_t>(scan.back.size())));
    Bytes units(12, 0);
    PutBE(units, 8, scan.mud, 2);
    ASSERT_EQ(Write(kModeSelect, units), 0);
    for (size_t i = 0; i < scan.front.size(); ++i) SendWindow(0, static_cast<uint32_t>(i + 1), scan.front[i]);
    for (size_t i = 0; i < scan.back.size(); ++i) SendWindow(1, static_cast<uint32_t>(i + 1), scan.back[i]);
    if (scan.feedSize) {
      HostRecord<SCANFEEDSETTINGS> feed(*scan.feedSize);
      if (*scan.feedSize >= 48) {
        feed.Set<uint32_t>(32, scan.continueScan);
        feed.Set<uint32_t>(44, scan.autoNewFile);
      }
      ASSERT_EQ(korrix.SetScanFeedSettings(feed.get()), 0);
    }
    ASSERT_TRUE(korrix.AllWindowFinished());
    if (scan.feedingType) korrix.SetFeedingType(*scan.feedingType);
    korrix.MakeReadResolutionTables(korrix.FeedingType());
  }

  // Configures the scan, forgets the traffic so far and makes and sends
  // its settings, inside the SCAN guard when the scan says so.
  bool MakeAndSend(const HostScan& scan) {
    Configure(scan);
    scanner.ClearLog();
    if (scan.insideScan) return korrix.InScanCommand([this] { return korrix.MakeAndSendScanSettings(); });
    return korrix.MakeAndSendScanSettings();
  }
};

struct ScanSettingsFixture : ::testing::Test {
  RegistrySandbox sandbox{{"HKCU\\" + RegistrySandbox::ProgramKeyPath()}};
  SensorVersionGuard version;
  ScanSession session;
  scansim::ScannerSimulator& scanner = session.scanner;
  KorrixUnderTest& korrix = session.korrix;

  void SetUp() override { session.Open(); }
  bool MakeAndSend(const HostScan& scan) { return session.MakeAndSend(scan); }
};

}  // namespace vyrtest::scansettings

namespace vyrtest::scansettings {

// The host of a duplex scan: one window per side, the back's with
// identifier 1, both read-control pages asking both sides (ScanSide 2).
inline HostScan DuplexHost() {
  HostScan scan;
  scan.back.emplace_back();
  scan.back[0].window.Id(1);
  scan.EachWindow([](HostWindow& w) { w.readControl.Byte(6, 2); });
  return scan;
}

// One row of a golden table: how the host differs from the default scan
// (front only, or duplex), and how the traffic then differs from the
// golden one; error lines that must be written.
struct GoldenCase {
  using HostChange = std::function<void(HostScan&)>;
  using ExpectedChange = std::function<void(ExpectedScan&)>;
  using ScannerScript = std::function<void(scansim::ScannerSimulator&)>;
  GoldenCase(std::string name_, bool duplex_ = false, HostChange host_ = {}, ExpectedChange expect_ = {},
             ScannerScript scanner_ = {}, std::vector<std::string> errorLines_ = {})
      : name(std::move(name_)),
        duplex(duplex_),
        host(std::move(host_)),
        expect(std::move(expect_)),
        scanner(std::move(scanner_)),
        errorLines(std::move(errorLines_)) {}

  std::string name;
  bool duplex;
  HostChange host;
  ExpectedChange expect;
  ScannerScript scanner;
  std::vector<std::string> errorLines;
};

inline void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

inline std::string GoldenName(const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; }

struct GoldenFixture : ScanSettingsFixture, ::testing::WithParamInterface<GoldenCase> {
  void RunGolden() {
    const GoldenCase& c = GetParam();
    HostScan scan = c.duplex ? DuplexHost() : HostScan{};
    if (c.host) c.host(scan);
    ExpectedScan expected = c.duplex ? Duplex() : FrontOnly();
    if (c.expect) c.expect(expected);
    if (c.scanner) c.scanner(scanner);
    LogCapture log;
    EXPECT_TRUE(MakeAndSend(scan));
    EXPECT_EQ(Traffic(scanner), expected.Traffic());
    for (const std::string& line : c.errorLines) EXPECT_TRUE(log.Has(CLogFile::kLevelError, line)) << line;
  }
};

}  // namespace vyrtest::scansettings
