// Deep copy of the host's filter settings: the element must own everything
// it points to, follow a pointer only when the host's record version holds
// it, and release exactly what it made. Host records are allocated with
// exactly their cbSize, so AddressSanitizer reports any read past it; the
// host's arrays are freed right after the copy, so any pointer the element
// kept into them is reported as a use after free.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "settings/VyrFilterSettingsElement.h"

namespace {

// The host's side of one filter-settings call: the record in a buffer of
// exactly `size` bytes and every array it points to, all owned here.
class HostRecord {
 public:
  explicit HostRecord(uint32_t size) : m_size(size), m_bytes(new uint8_t[size]) {
    std::memset(m_bytes.get(), 0, size);
    full.cbSize = size;
    full.dwFlags8 = kFlag8Folio;
    full.nDeskew = 0x10001;
    full.nTextEnhancement = 2;
    full.nNotchIsolateComplement = 5;
    full.nAutoColorBinarizeMode = 4;
    full.dwFlags104 = kFlag104CustomColorDropout | kFlag104CustomColorEmphasis;
    dropout = {0x112233, 0x445566, 0x778899};
    dropoutNew = {1, 2, 3};
    emphasis = {0xAABBCC, 0xDDEEFF};
    emphasisNew = {7, 8};
    full.lpcrCustomDropoutColor = dropout.data();
    full.lpcrCustomDropoutNewColor = dropoutNew.data();
    full.nCustomDropoutColorCount = 3;
    full.lpcrCustomEmphasisColor = emphasis.data();
    full.lpcrCustomEmphasisNewColor = emphasisNew.data();
    full.nCustomEmphasisColorCount = 2;
    full.lpDetectMicrInfo = &micrMarker;

    barcodeData = {9, 8, 7, 6, 5};
    sub = {};
    sub.cbSize = 48;
    sub.lpData = barcodeData.data();
    sub.nDataLength = barcodeData.size();
    text = "CODE39";
    items = {{{1, 2, 3}}, {{4, 5, 6}}};
    barcode = {};
    barcode.cbSize = sizeof(DETECTBARCODEINFO);
    barcode.lpSubInfo = &sub;
    barcode.lpszText = text.data();
    barcode.nItemCount = 2;
    barcode.lpItems = items.data();
    full.lpDetectBarcodeInfo = &barcode;

    folio.resize(2);
    folio[0].nFeederType = 3;
    folio[1].bDoBind = 0;
    folio[1].nRotateAngleBoundImage = 90;
    full.lpFolioSetting = folio.data();
    full.nFolioSettingCount = 2;
    full.nScannerTransferType = 2;
    full.nPictureMode = 1;
    full.nCoverOpenScan = 1;
    full.nCorrectWarp = 1;
    detection = {};
    detection.nResolution = 200;
    detection.bUseForBlankPageDetection = 1;
    full.lpDetectionBySpecifiedImage = &detection;
    full.bBinaryPixelFlavor1 = 1;
    ext1.assign(kExtensionRecord1Size / 8, 0x0101010101010101ull);
    ext1[0] = kExtensionRecord1Size;
    ext2.assign(kExtensionRecord2Size / 8, 0x0202020202020202ull);
    ext2[0] = kExtensionRecord2Size;
    full.lpExtensionRecord1 = ext1.data();
    full.lpExtensionRecord2 = ext2.data();
    // Reserved bytes the host may leave nonzero: they must never count as
    // ownership in the copy.
    full.bOwnCustomDropoutColor = 1;
    full.bOwnFolioSetting = 1;
    std::memcpy(m_bytes.get(), &full, std::min<size_t>(size, sizeof(full)));
  }

  const SCANFILTERSETTINGS* Record() const { return reinterpret_cast<const SCANFILTERSETTINGS*>(m_bytes.get()); }

  // The host frees its arrays: scribble over them first, so that a copy
  // that merely kept the pointers would also read wrong values.
  void FreeArrays() {
    auto scribble = [](auto& v) { std::memset(static_cast<void*>(v.data()), 0xEE, v.size() * sizeof(v[0])); };
    scribble(dropout), scribble(dropoutNew), scribble(emphasis), scribble(emphasisNew), scribble(barcodeData);
    scribble(items), scribble(folio), scribble(ext1), scribble(ext2);
    std::memset(text.data(), 'X', text.size());
    std::memset(&sub, 0xEE, sizeof(sub));
    std::memset(&barcode, 0xEE, sizeof(barcode));
    std::memset(static_cast<void*>(&detection), 0xEE, sizeof(detection));
    for (auto* v : {&dropout, &dropoutNew, &emphasis, &emphasisNew}) std::vector<uint32_t>().swap(*v);
    std::vector<uint8_t>().swap(barcodeData);
    std::vector<DETECTBARCODEITEM>().swap(items);
    std::vector<FOLIOSETTING>().swap(folio);
    std::vector<uint64_t>().swap(ext1);
    std::vector<uint64_t>().swap(ext2);
    std::string().swap(text);
  }

  SCANFILTERSETTINGS full{};
  std::vector<uint32_t> dropout, dropoutNew, emphasis, emphasisNew;
  std::vector<uint8_t> barcodeData;
  DETECTBARCODESUBINFO sub{};
  std::string text;
  std::vector<DETECTBARCODEITEM> items;
  DETECTBARCODEINFO barcode{};
  std::vector<FOLIOSETTING> folio;
  DETECTIONBYSPECIFIEDIMAGE detection{};
  std::vector<uint64_t> ext1, ext2;
  int micrMarker = 0;

 private:
  uint32_t m_size;
  std::unique_ptr<uint8_t[]> m_bytes;
};

struct VersionCase {
  uint32_t cbSize;
  bool colorsAndBarcode;  // pointers of the first version
  bool folio;             // 245
  bool transfer;          // 257
  bool warp;              // 268
  bool detection;         // 281
  bool flavor;            // 282
  bool extension1;        // 297
  bool extension2;        // pointer at 304 wholly inside: 312
};

class FilterSettingsVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FilterSettingsVersionTest, CopyOwnsWhatTheVersionHoldsAndOutlivesTheHost) {
  const VersionCase& c = GetParam();
  HostRecord host(c.cbSize);
  CVyrFilterSettingsElement element(host.Record());
  host.FreeArrays();
  const SCANFILTERSETTINGS* r = element.Record();

  EXPECT_EQ(r->cbSize, 320u);
  if (c.colorsAndBarcode) {
    ASSERT_NE(r->lpcrCustomDropoutColor, nullptr);
    EXPECT_EQ(r->bOwnCustomDropoutColor, 1);
    EXPECT_EQ(r->lpcrCustomDropoutColor[2], 0x778899u);
    EXPECT_EQ(r->lpcrCustomDropoutNewColor[0], 1u);
    EXPECT_EQ(r->lpcrCustomEmphasisColor[1], 0xDDEEFFu);
    EXPECT_EQ(r->lpcrCustomEmphasisNewColor[1], 8u);
    EXPECT_EQ(element.GetFirstCustomDropoutColor(), 0x112233u);
    EXPECT_EQ(element.GetCustomDropoutColorCount(), 3u);
    EXPECT_TRUE(element.IsCustomColorDropout());
    ASSERT_NE(r->lpDetectBarcodeInfo, nullptr);
    EXPECT_EQ(r->bOwnDetectBarcodeInfo, 1);
    EXPECT_EQ(r->lpDetectBarcodeInfo->cbSize, 72u);
    ASSERT_NE(r->lpDetectBarcodeInfo->lpSubInfo, nullptr);
    EXPECT_EQ(r->lpDetectBarcodeInfo->lpSubInfo->cbSize, 128u);
    ASSERT_EQ(r->lpDetectBarcodeInfo->lpSubInfo->nDataLength, 5u);
    EXPECT_EQ(r->lpDetectBarcodeInfo->lpSubInfo->lpData[4], 5);
    EXPECT_STREQ(r->lpDetectBarcodeInfo->lpszText, "CODE39");
    EXPECT_EQ(r->lpDetectBarcodeInfo->lpItems[1].nValue[2], 6u);
  } else {
    EXPECT_EQ(r->lpcrCustomDropoutColor, nullptr);
    EXPECT_EQ(r->lpDetectBarcodeInfo, nullptr);
  }
  EXPECT_EQ(r->bOwnFolioSetting, c.folio ? 1 : 0);
  if (c.folio) {
    ASSERT_NE(element.GetFolioSetting(), nullptr);
    EXPECT_EQ(element.GetFolioSettingCount(), 2u);
    EXPECT_EQ(element.GetFolioSetting()[0].nFeederType, 3u);
    EXPECT_EQ(element.GetFolioSetting()[1].bDoBind, 0);
    EXPECT_EQ(element.GetFolioSetting()[1].nRotateAngleBoundImage, 90);
  } else {
    EXPECT_EQ(element.GetFolioSetting(), nullptr);
    EXPECT_EQ(element.GetFolioSettingCount(), 0u);
  }
  EXPECT_EQ(element.GetScannerTransferType(), c.transfer ? 2u : 0u);
  EXPECT_EQ(element.GetPictureMode(), c.transfer ? 1u : 0u);
  EXPECT_EQ(element.GetCorrectWarp(), c.warp ? 1u : 0u);
  EXPECT_EQ(element.IsBinaryPixelFlavor1(), c.flavor);
  if (c.detection) {
    ASSERT_NE(element.GetDetectionBySpecifiedImage(), nullptr);
    EXPECT_EQ(element.GetDetectionBySpecifiedImage()->nResolution, 200u);
    EXPECT_EQ(element.GetDetectionBySpecifiedImage()->bUseForBlankPageDetection, 1);
  } else {
    EXPECT_EQ(element.GetDetectionBySpecifiedImage(), nullptr);
  }
  EXPECT_EQ(r->bOwnExtensionRecord1, c.extension1 ? 1 : 0);
  if (c.extension1) {
    const uint64_t* ext = static_cast<const uint64_t*>(r->lpExtensionRecord1);
    EXPECT_EQ(ext[0], 1064u);
    EXPECT_EQ(ext[132], 0x0101010101010101ull);
  } else {
    EXPECT_EQ(r->lpExtensionRecord1, nullptr);
  }
  EXPECT_EQ(r->bOwnExtensionRecord2, c.extension2 ? 1 : 0);
  if (c.extension2) {
    const uint64_t* ext = static_cast<const uint64_t*>(r->lpExtensionRecord2);
    EXPECT_EQ(ext[0], 40u);
    EXPECT_EQ(ext[4], 0x0202020202020202ull);
  } else {
    EXPECT_EQ(r->lpExtensionRecord2, nullptr);
  }
}

// Every step of the host's record versions, one below the first and some
// sizes that end inside a pointer.
INSTANTIATE_TEST_SUITE_P(EveryVersion, FilterSettingsVersionTest,
                         ::testing::Values(VersionCase{200, true, false, false, false, false, false, false, false},
                                           VersionCase{228, true, false, false, false, false, false, false, false},
                                           VersionCase{244, true, false, false, false, false, false, false, false},
                                           VersionCase{245, true, true, false, false, false, false, false, false},
                                           VersionCase{257, true, true, true, false, false, false, false, false},
                                           VersionCase{268, true, true, true, true, false, false, false, false},
                                           VersionCase{281, true, true, true, true, true, false, false, false},
                                           VersionCase{282, true, true, true, true, true, true, false, false},
                                           VersionCase{297, true, true, true, true, true, true, true, false},
                                           VersionCase{308, true, true, true, true, true, true, true, false},
                                           VersionCase{312, true, true, true, true, true, true, true, true},
                                           VersionCase{320, true, true, true, true, true, true, true, true},
                                           VersionCase{400, true, true, true, true, true, true, true, true}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           return "cbSize" + std::to_string(info.param.cbSize);
                         });

TEST(FilterSettingsElementTest, NewElementIsZeroWithItsSize) {
  CVyrFilterSettingsElement element;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(element.Record());
  EXPECT_EQ(element.Record()->cbSize, 320u);
  for (size_t i = 8; i < 320; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  FOLIOSETTING folio;
  EXPECT_EQ(folio.cbSize, 32u);
  EXPECT_EQ(folio.bDoBind, 1);
}

TEST(FilterSettingsElementTest, ShortRecordReadsOnlyItsBytes) {
  // A record of the first version keeps a stale folio pointer beyond its
  // size: it must not be followed, and the fields beyond read as 0.
  HostRecord host(228);
  CVyrFilterSettingsElement element(host.Record());
  EXPECT_EQ(element.GetFolioSetting(), nullptr);
  EXPECT_EQ(element.Record()->bOwnFolioSetting, 0);
  EXPECT_EQ(element.GetFolioSettingCount(), 0u);
  EXPECT_EQ(element.GetNotchIsolateComplement(), 5u);
  EXPECT_EQ(element.GetDeskew(), 0x10001u);
  EXPECT_TRUE(element.IsDeskewFlag16Set());
  EXPECT_TRUE(element.IsFolio());
  // The MICR pointer is kept as the host's value: only tested for null.
  EXPECT_TRUE(element.IsMicrDetectionAsked());
}

TEST(FilterSettingsElementTest, SelfCopyChangesNothing) {
  HostRecord host(320);
  CVyrFilterSettingsElement element(host.Record());
  const uint32_t* colors = element.GetCustomDropoutColor();
  const FOLIOSETTING* folio = element.GetFolioSetting();
  CVyrFilterSettingsElement& alias = element;
  element = alias;
  CopyScanFilterSettings(element.Record(), element.Record());
  EXPECT_EQ(element.GetCustomDropoutColor(), colors);
  EXPECT_EQ(element.GetFolioSetting(), folio);
  EXPECT_EQ(element.GetCustomDropoutColor()[1], 0x445566u);
  EXPECT_EQ(element.Record()->bOwnCustomDropoutColor, 1);
}

TEST(FilterSettingsElementTest, ElementCopiesOwnSeparateArrays) {
  HostRecord host(320);
  auto first = std::make_unique<CVyrFilterSettingsElement>(host.Record());
  host.FreeArrays();
  CVyrFilterSettingsElement second(*first);
  EXPECT_NE(second.GetCustomEmphasisColor(), first->GetCustomEmphasisColor());
  EXPECT_NE(second.GetFolioSetting(), first->GetFolioSetting());
  EXPECT_NE(second.Record()->lpDetectBarcodeInfo, first->Record()->lpDetectBarcodeInfo);
  first.reset();  // the second copy must not depend on the first
  EXPECT_EQ(second.GetFirstCustomEmphasisColor(), 0xAABBCCu);
  EXPECT_EQ(second.GetFolioSetting()[0].nFeederType, 3u);
  EXPECT_STREQ(second.Record()->lpDetectBarcodeInfo->lpszText, "CODE39");
}

TEST(FilterSettingsElementTest, CopyOverElementReplacesItsArrays) {
  HostRecord oldHost(320);
  CVyrFilterSettingsElement element(oldHost.Record());
  HostRecord newHost(245);
  newHost.dropout[0] = 0x010203;
  // The leak checker reports the old arrays if they are not freed; a
  // double free of anything is reported at once.
  element.Assign(newHost.Record());
  newHost.FreeArrays();
  EXPECT_EQ(element.GetFirstCustomDropoutColor(), 0x010203u);
  EXPECT_EQ(element.GetDetectionBySpecifiedImage(), nullptr);
  EXPECT_EQ(element.Record()->bOwnExtensionRecord1, 0);
  element.Clear();
  EXPECT_EQ(element.Record()->cbSize, 320u);
  EXPECT_EQ(element.GetCustomDropoutColor(), nullptr);
  EXPECT_FALSE(element.IsCustomColorDropout());
}

TEST(FilterSettingsElementTest, ColorPointerWithoutColorsKeepsNoHostPointer) {
  HostRecord host(228);
  SCANFILTERSETTINGS* record = const_cast<SCANFILTERSETTINGS*>(host.Record());
  record->nCustomDropoutColorCount = 0;
  CVyrFilterSettingsElement element(record);
  EXPECT_EQ(element.GetCustomDropoutColor(), nullptr);
  EXPECT_EQ(element.GetCustomDropoutNewColor(), nullptr);
  EXPECT_EQ(element.GetFirstCustomDropoutColor(), 0u);
  EXPECT_NE(element.GetCustomEmphasisColor(), nullptr);
  EXPECT_EQ(element.GetCustomEmphasisColorCount(), 2u);
  // Folio elements announced without an array count nothing.
  HostRecord folioHost(245);
  const_cast<SCANFILTERSETTINGS*>(folioHost.Record())->lpFolioSetting = nullptr;
  CVyrFilterSettingsElement noFolio(folioHost.Record());
  EXPECT_EQ(noFolio.GetFolioSettingCount(), 0u);
}

TEST(FilterSettingsElementTest, HostBufferReceivesOnlyItsOwnSize) {
  HostRecord host(320);
  CVyrFilterSettingsElement element(host.Record());
  // A host buffer of 200 bytes inside a larger block of sentinels.
  std::vector<uint8_t> buffer(320, 0xA5);
  SCANFILTERSETTINGS* target = reinterpret_cast<SCANFILTERSETTINGS*>(buffer.data());
  target->cbSize = 200;
  CopyScanFilterSettings(target, element.Record());
  EXPECT_EQ(target->cbSize, 200u);
  EXPECT_EQ(target->nNotchIsolateComplement, 5u);
  for (size_t i = 200; i < 320; ++i) ASSERT_EQ(buffer[i], 0xA5) << "byte " << i;
  // The colour arrays' ownership bytes lie beyond 200, so the buffer keeps
  // the element's pointers without owning them; nothing is allocated.
  EXPECT_EQ(target->lpcrCustomDropoutColor, element.GetCustomDropoutColor());
}

TEST(FilterSettingsElementTest, SettingColorArrayFreesTheOwnedOne) {
  HostRecord host(228);
  CVyrFilterSettingsElement element(host.Record());
  uint32_t mine[1] = {0xCAFE};
  element.SetCustomDropoutColor(mine);
  EXPECT_EQ(element.Record()->bOwnCustomDropoutColor, 0);
  EXPECT_EQ(element.GetFirstCustomDropoutColor(), 0xCAFEu);
  element.SetCustomDropoutColor(nullptr);  // a foreign pointer is not freed
  EXPECT_EQ(mine[0], 0xCAFEu);
}

// The whole host record of `host` in a 320-byte buffer, claiming `cbSize`:
// the fields past that size still hold the host's values, so a copy that
// reads them takes those values.
std::vector<uint8_t> ClaimingSize(const HostRecord& host, uint64_t cbSize) {
  std::vector<uint8_t> bytes(sizeof(SCANFILTERSETTINGS));
  std::memcpy(bytes.data(), &host.full, bytes.size());
  std::memcpy(bytes.data(), &cbSize, sizeof(cbSize));
  return bytes;
}

// A record that holds the colour pointers but ends before their count: no
// colours are copied, and the count reads 0.
TEST(FilterSettingsElementTest, ColourCountIsNotReadFromARecordShorterThanItsField) {
  struct Case {
    uint64_t cbSize;
    bool dropout, emphasis;
  };
  const Case cases[] = {{128, false, false}, {129, false, false}, {131, false, false}, {132, true, false},
                        {152, true, false},  {155, true, false},  {156, true, true}};
  HostRecord host(320);
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = ClaimingSize(host, c.cbSize);
    CVyrFilterSettingsElement element(reinterpret_cast<const SCANFILTERSETTINGS*>(bytes.data()));
    EXPECT_EQ(element.GetCustomDropoutColor() != nullptr, c.dropout) << c.cbSize;
    EXPECT_EQ(element.GetCustomDropoutNewColor() != nullptr, c.dropout) << c.cbSize;
    EXPECT_EQ(element.Record()->nCustomDropoutColorCount, c.dropout ? 3u : 0u) << c.cbSize;
    EXPECT_EQ(element.GetCustomEmphasisColor() != nullptr, c.emphasis) << c.cbSize;
    EXPECT_EQ(element.Record()->nCustomEmphasisColorCount, c.emphasis ? 2u : 0u) << c.cbSize;
  }
}

// The two extension records are copied as far as their own cbSize reaches
// (at most their full size), whatever follows in the host's memory.
TEST(FilterSettingsElementTest, ExtensionRecordIsCopiedOnlyUpToItsOwnSize) {
  const uint64_t sizes[] = {0, 8, 24, 40, 1064, 5000};
  for (uint64_t size : sizes) {
    HostRecord host(320);
    std::vector<uint64_t> first(5000 / 8 + 1, 0x0101010101010101ull);
    std::vector<uint64_t> second(5000 / 8 + 1, 0x0202020202020202ull);
    first[0] = second[0] = size;
    host.full.lpExtensionRecord1 = first.data();
    host.full.lpExtensionRecord2 = second.data();
    CVyrFilterSettingsElement element(&host.full);
    const auto* one = static_cast<const uint8_t*>(element.Record()->lpExtensionRecord1);
    const auto* two = static_cast<const uint8_t*>(element.Record()->lpExtensionRecord2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    for (size_t i = 8; i < kExtensionRecord1Size; ++i) {
      ASSERT_EQ(one[i], i < size ? 0x01 : 0) << "size " << size << " byte " << i;
    }
    for (size_t i = 8; i < kExtensionRecord2Size; ++i) {
      ASSERT_EQ(two[i], i < size ? 0x02 : 0) << "size " << size << " byte " << i;
    }
    uint64_t ownSize = 0;
    std::memcpy(&ownSize, one, sizeof(ownSize));
    EXPECT_EQ(ownSize, kExtensionRecord1Size);
    std::memcpy(&ownSize, two, sizeof(ownSize));
    EXPECT_EQ(ownSize, kExtensionRecord2Size);
  }
}

// Lets the next `g_allocationsLeft` allocations of the deep copy through and
// fails the one after them.
int g_allocationsLeft = 0;
bool AllowWhileAllocationsLeft(size_t) { return g_allocationsLeft-- > 0; }

// An allocation that fails part-way through a copy: the copy throws, and the
// element is byte for byte what it was (its own arrays, no host address),
// whichever allocation failed.
TEST(FilterSettingsElementTest, FailedAllocationLeavesTheElementAsItWas) {
  HostRecord first(320);
  CVyrFilterSettingsElement element(first.Record());
  first.FreeArrays();
  std::vector<uint8_t> before(320);
  std::memcpy(before.data(), element.Record(), before.size());

  HostRecord next(320);
  next.dropout[0] = 0x0A0B0C;
  next.folio[0].nFeederType = 7;
  int allocations = 0;
  for (;; ++allocations) {
    g_allocationsLeft = allocations;
    SetDeepCopyAllocationProbeForTesting(&AllowWhileAllocationsLeft);
    bool failed = false;
    try {
      element.Assign(next.Record());
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    SetDeepCopyAllocationProbeForTesting(nullptr);
    if (!failed) break;
    ASSERT_EQ(std::memcmp(before.data(), element.Record(), before.size()), 0)
        << "after a failure at allocation " << allocations + 1;
    EXPECT_EQ(element.GetFirstCustomDropoutColor(), 0x112233u);
    EXPECT_EQ(element.GetFolioSetting()[0].nFeederType, 3u);
  }
  // Colours 4, barcode record with its sub-record, data, text and items 5,
  // folio, detection block and the two extension records 4.
  EXPECT_EQ(allocations, 13);
  next.FreeArrays();
  EXPECT_EQ(element.GetFirstCustomDropoutColor(), 0x0A0B0Cu);
  EXPECT_EQ(element.GetFolioSetting()[0].nFeederType, 7u);
  EXPECT_STREQ(element.Record()->lpDetectBarcodeInfo->lpszText, "CODE39");
}

TEST(FilterSettingsElementTest, AccessorsHonourTheElementSize) {
  // A host-sized buffer of 200 bytes: fields of version 228 read as 0 and
  // setters leave them alone.
  std::vector<uint8_t> buffer(320, 0);
  SCANFILTERSETTINGS* record = reinterpret_cast<SCANFILTERSETTINGS*>(buffer.data());
  record->cbSize = 200;
  record->nNotchIsolateComplement = 9;
  record->dwFlags104 = kFlag104CustomColorDropout;
  const CVyrFilterSettingsElement* view = reinterpret_cast<const CVyrFilterSettingsElement*>(record);
  EXPECT_EQ(view->GetNotchIsolateComplement(), 0u);
  EXPECT_FALSE(view->IsCustomColorDropout());
  CVyrFilterSettingsElement* writable = reinterpret_cast<CVyrFilterSettingsElement*>(record);
  writable->SetNotchIsolateComplement(3);
  EXPECT_EQ(record->nNotchIsolateComplement, 9u);
}

TEST(FeedSettingsRecordTest, FieldsCountOnlyFromTheirSize) {
  struct Case {
    uint64_t cbSize;
    uint32_t manualFeed;
    uint32_t scanType;
  };
  for (const Case& c : {Case{60, 0, 0}, Case{64, 1, 0}, Case{68, 1, 5}, Case{88, 1, 5}}) {
    SCANFEEDSETTINGS record{};
    record.cbSize = c.cbSize;
    record.nManualFeed = 1;
    record.nScanType = 5;
    EXPECT_EQ(GetManualFeed(record), c.manualFeed) << c.cbSize;
    EXPECT_EQ(GetScanType(record), c.scanType) << c.cbSize;
  }
}

}  // namespace
