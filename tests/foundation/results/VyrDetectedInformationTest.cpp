// The detection-results block, its use-counted holder, and the host's page
// information record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/results/VyrDetectedInformation.h"

namespace {

// A block filled with one record of every kind.
void FillEveryResult(CVyrDetectedInformation& holder) {
  // An ASSERT that fails in here leaves only this helper, and the calling test runs on with a
  // partly filled block. Later tests read back several of these values, such as the texts CODE,
  // C1234A and IMPRINT, so they must change together.
  VYRIMAGEINFO info{};
  info.lWidth = 800;
  info.lXResolution = 200;
  holder.SetImageInfo(&info);
  TEXTORIENTATIONRESULT text;
  text.nTextAngle = 180;
  holder.SetTextOrientationResult(&text);
  BARCODERESULT barcodes;
  ASSERT_TRUE(barcodes.AllocateEntries(1));
  ASSERT_TRUE(barcodes.lpBarcodeData[0].SetText("CODE"));
  ASSERT_TRUE(holder.SetBarcodeResult(&barcodes));
  DETECTSLANTRESULT slant;
  holder.SetDetectSlantResult(&slant);
  PAPERSIZERESULT paper;
  holder.SetPaperSizeResult(&paper);
  AUTOSIZERESULT size;
  holder.SetAutoSizeResult(&size);
  MARGINRESULT margin;
  holder.SetMarginResult(&margin);
  BLANKPAGERESULT blank;
  holder.SetBlankPageResult(&blank);
  ASSERT_TRUE(holder.SetColorOrGrayImageMode(kImageModeGray));
  COLORSATURATIONRESULT saturation;
  holder.SetColorSaturationResult(&saturation);
  ASSERT_TRUE(holder.SetResolutionResultDPI(300));
  DETECTPATCHCODERESULT patch;
  patch.nDetectedPatchcode = 2;
  holder.SetPatchcodeResult(&patch);
  ASSERT_TRUE(holder.SetSide(1));
  DETECTMICRRESULT micr;
  std::strcpy(micr.szText, "C1234A");
  holder.SetMicrResult(&micr);
  tagIMPRINTERRESULT imprinter;
  ASSERT_TRUE(imprinter.AllocateAndClearBuffer(1, 2));
  // The length 7 counts the letters of IMPRINT without the closing zero.
  ASSERT_TRUE(imprinter.GetEntry(0, 1)->SetImprintedData(1, "IMPRINT", 7));
  ASSERT_TRUE(holder.SetImprinterResult(&imprinter));
  tagLAMPOFFIMAGERESULT lampOff;
  const uint8_t pixels[4] = {1, 2, 3, 4};
  ASSERT_TRUE(lampOff.SetImageData(pixels, 4));
  holder.SetLampOffImageResult(&lampOff);
  tagMICRWAVEFORMRESULT waveform;
  ASSERT_TRUE(waveform.AppendData(pixels, 4));
  holder.SetMicrWaveformResult(&waveform);
  OCRRESULT ocr;
  ocr.nCharCount = 1;
  ocr.nCandidateCount = 1;
  // The array must come from new[], because SetOcrResult takes over the buffers of the given
  // record and leaves the local one empty.
  ocr.lpFirstCandidate = new uint8_t[1]{'Q'};
  holder.SetOcrResult(&ocr);
}

// ------------------------------------------------------------ sharing

TEST(VyrDetectedInformationHolder, CopiesShareOneBlockUntilTheLastLetsGo) {
  // Both holders start with a block of their own. The assignment drops the second one's block and
  // joins the first's, which gives a count of 2. The unique_ptrs let the test end each holder at a
  // chosen moment.
  auto first = std::make_unique<CVyrDetectedInformation>();
  auto second = std::make_unique<CVyrDetectedInformation>();
  *second = *first;
  EXPECT_EQ(first->GetUseCount(), 2u);
  EXPECT_EQ(second->GetDetectedInformation(), first->GetDetectedInformation());

  FillEveryResult(*second);
  ASSERT_NE(first->GetOcrResult(), nullptr);  // set through one, seen by the other
  EXPECT_EQ(first->GetColorOrGrayImageMode(), kImageModeGray);
  EXPECT_EQ(first->GetResolutionResultDPI(), 300);

  first.reset();
  EXPECT_EQ(second->GetUseCount(), 1u);
  EXPECT_STREQ(second->GetBarcodeResult()->lpBarcodeData[0].lpszText, "CODE");
  second.reset();  // frees every record: LeakSanitizer checks the rest
}

TEST(VyrDetectedInformationHolder, ReleaseIsHarmlessTwiceAndCreateGivesANewBlock) {
  CVyrDetectedInformation holder;
  CVyrDetectedInformation other(holder);
  EXPECT_EQ(holder.GetUseCount(), 2u);
  holder.Release();
  // The second call must not count down again: the other holder still has its share, and its count
  // has to stay at 1.
  holder.Release();
  EXPECT_FALSE(holder.HasBlock());
  EXPECT_EQ(holder.GetAutoSizeResult(), nullptr);
  EXPECT_FALSE(holder.SetSide(0));  // no block: nothing to set
  EXPECT_EQ(other.GetUseCount(), 1u);
  ASSERT_TRUE(holder.Create());
  // The old block is still alive through the other holder, so the new one can't be given the same
  // address.
  EXPECT_NE(holder.GetDetectedInformation(), other.GetDetectedInformation());
  EXPECT_EQ(holder.GetUseCount(), 1u);
  // The count is 1 here, the critical case: letting go of the old block before taking the new
  // share would destroy the very block being assigned.
  holder = holder;  // self-assignment keeps the share
  EXPECT_EQ(holder.GetUseCount(), 1u);
}

TEST(VyrDetectedInformationHolder, AssigningAnEmptyHolderLetsGoOfTheBlock) {
  CVyrDetectedInformation empty;
  empty.Release();
  CVyrDetectedInformation holder;
  // The sharer keeps the block alive after the assignment, so its count can be seen to fall from 2
  // to 1.
  CVyrDetectedInformation sharer(holder);
  holder = empty;
  EXPECT_FALSE(holder.HasBlock());
  EXPECT_EQ(sharer.GetUseCount(), 1u);
}

// Many threads copy and drop holders of one block at once; the count must
// come back to the one holder left, and the block must be freed exactly once
// when the last copies go (AddressSanitizer and ThreadSanitizer watch).
TEST(VyrDetectedInformationHolder, UseCountHoldsUnderManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  CVyrDetectedInformation root;
  ASSERT_TRUE(root.SetSide(1));
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&root, &go] {
      // The threads spin until all have been created, so that their copies and releases overlap as
      // much as possible.
      while (!go.load()) {
      }
      for (int i = 0; i < kRounds; ++i) {
        CVyrDetectedInformation copy(root);
        CVyrDetectedInformation another;
        another = copy;
        // The root, copy and another each hold a share, so this thread alone accounts for 3. Other
        // threads can only raise the number, which is why the check is for a lower bound and not
        // for equality.
        if (another.GetUseCount() < 3u) {
          ADD_FAILURE() << "a copy was not counted";
          return;
        }
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(root.GetUseCount(), 1u);
  // Reading the side back shows that the block survived all the releases with its content intact.
  EXPECT_EQ(root.GetAdditionalImageInformation()->nSide, 1);
}

TEST(VyrDetectedInformationHolder, LastReleasesOnTwoThreadsFreeTheBlockOnce) {
  for (int round = 0; round < 2000; ++round) {
    auto a = std::make_unique<CVyrDetectedInformation>();
    ASSERT_TRUE(a->SetSide(round));
    auto b = std::make_unique<CVyrDetectedInformation>(*a);
    std::atomic<int> ready{0};
    // Each thread reports in and then spins until both have, so the two releases start almost
    // together. Each holder is used by one thread only; what they compete for is the shared count,
    // where exactly one of them must see the last share go.
    auto release = [&ready](CVyrDetectedInformation* holder) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      holder->Release();
    };
    std::thread left(release, a.get());
    std::thread right(release, b.get());
    // Both joins must come before the end of the round, because the threads hold plain pointers to
    // holders that the unique_ptrs then delete.
    left.join();
    right.join();
    EXPECT_FALSE(a->HasBlock());
    EXPECT_FALSE(b->HasBlock());
  }
}

// ------------------------------------------------------------ setters

TEST(VyrDetectedInformationSetters, ImageInfoCopyNeverOwnsPixels) {
  CVyrDetectedInformation holder;
  uint8_t pixels[8] = {};
  VYRIMAGEINFO info{};
  info.lpData = pixels;
  info.lWidth = 640;
  info.lCompType = COMPTYPE_JPEG;
  holder.SetImageInfo(&info);
  ASSERT_NE(holder.GetImageInfo(), nullptr);
  EXPECT_NE(holder.GetImageInfo(), &info);
  // The pixels belong to the caller, here to the stack, so the stored copy drops the pointer and
  // keeps only the describing fields.
  EXPECT_EQ(holder.GetImageInfo()->lpData, nullptr);
  EXPECT_EQ(holder.GetImageInfo()->lWidth, 640);
  EXPECT_EQ(holder.GetImageInfo()->lCompType, COMPTYPE_JPEG);

  // The given record still says COMPTYPE_JPEG, but that field lies beyond the stated 68 bytes, so
  // the copy holds 0 there. The copy itself always states the full 128 bytes.
  info.cbSize = 68;  // an old record: fields from offset 68 on are absent
  holder.SetImageInfo(&info);
  EXPECT_EQ(holder.GetImageInfo()->cbSize, 128u);
  EXPECT_EQ(holder.GetImageInfo()->lCompType, 0);
  holder.SetImageInfo(nullptr);
  EXPECT_TRUE(holder.IsNullImageInfo());
}

TEST(VyrDetectedInformationSetters, ReplacingSetterStoresAFreshCopy) {
  CVyrDetectedInformation holder;
  AUTOSIZERESULT size;
  size.UpperLeftX = 12;
  holder.SetAutoSizeResult(&size);
  AUTOSIZERESULT* stored = holder.GetAutoSizeResult();
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, &size);
  EXPECT_EQ(stored->UpperLeftX, 12);
  // Passing the stored record back is the dangerous case: a setter that deleted the old record
  // before copying would read freed memory.
  holder.SetAutoSizeResult(stored);  // the record it holds: nothing changes
  EXPECT_EQ(holder.GetAutoSizeResult(), stored);
  EXPECT_EQ(holder.GetAutoSizeResult()->UpperLeftX, 12);
  holder.SetAutoSizeResult(nullptr);
  EXPECT_TRUE(holder.IsNullAutoSizeResult());
}

TEST(VyrDetectedInformationSetters, MovingSettersLeaveTheGivenRecordEmpty) {
  CVyrDetectedInformation holder;
  tagLAMPOFFIMAGERESULT lampOff;
  const uint8_t pixels[3] = {1, 2, 3};
  ASSERT_TRUE(lampOff.SetImageData(pixels, 3));
  // The address is saved first because the setter clears it in the given record. Finding the same
  // address in the holder afterwards proves that the buffer was handed over and not copied, and
  // the emptied local record has nothing left to free.
  uint8_t* lampOffData = lampOff.lpData;
  holder.SetLampOffImageResult(&lampOff);
  EXPECT_EQ(lampOff.lpData, nullptr);
  EXPECT_EQ(lampOff.ullDataSize, 0u);
  EXPECT_EQ(holder.GetLampOffImageResult()->lpData, lampOffData);

  tagMICRWAVEFORMRESULT waveform;
  ASSERT_TRUE(waveform.AppendData(pixels, 3));
  uint8_t* waveformData = waveform.lpData;
  holder.SetMicrWaveformResult(&waveform);
  EXPECT_EQ(waveform.lpData, nullptr);
  EXPECT_EQ(holder.GetMicrWaveformResult()->lpData, waveformData);

  OCRRESULT ocr;
  ocr.nCharCount = 2;
  ocr.lpCharRect = new VYRRECT[2]{};
  VYRRECT* rects = ocr.lpCharRect;
  holder.SetOcrResult(&ocr);
  EXPECT_EQ(ocr.lpCharRect, nullptr);
  // The count is cleared along with the pointer, so the emptied record doesn't claim two
  // rectangles it no longer has.
  EXPECT_EQ(ocr.nCharCount, 0);
  EXPECT_EQ(holder.GetOcrResult()->lpCharRect, rects);
}

TEST(VyrDetectedInformationSetters, FieldSettersCreateTheirRecord) {
  CVyrDetectedInformation holder;
  // Without a record these getters answer 0 instead of following a null pointer.
  EXPECT_EQ(holder.GetFeedingType(), 0);
  EXPECT_EQ(holder.GetBlankPageDetectXResolution(), 0);
  ASSERT_TRUE(holder.SetWindowID(3));
  // The first field setter creates the record and the second must reuse it; a fresh record would
  // lose window 3.
  ASSERT_TRUE(holder.SetSide(1));
  const ADDITIONALIMAGEINFORMATION* info = holder.GetAdditionalImageInformation();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->cbSize, 24u);
  EXPECT_EQ(info->nWindowID, 3);
  EXPECT_EQ(info->nSide, 1);
  BLANKPAGERESULT blank;
  // Different values for X and Y reveal getters that were swapped.
  blank.BlankPageDetectXResolution = 150;
  blank.BlankPageDetectYResolution = 100;
  holder.SetBlankPageResult(&blank);
  EXPECT_EQ(holder.GetBlankPageDetectXResolution(), 150);
  EXPECT_EQ(holder.GetBlankPageDetectYResolution(), 100);
}

TEST(VyrDetectedInformationSetters, WaveformInfoAloneCreatesTheRecord) {
  CVyrDetectedInformation holder;
  tagMICRWAVEFORMINFO info;
  info.abData[10] = 0x42;
  ASSERT_TRUE(holder.SetMicrWaveformInfo(&info));
  ASSERT_NE(holder.GetMicrWaveformResult(), nullptr);
  EXPECT_EQ(holder.GetMicrWaveformResult()->WaveformInfo.abData[10], 0x42);
  // No waveform bytes were given, so the new record carries the information part with an empty
  // data pointer.
  EXPECT_EQ(holder.GetMicrWaveformResult()->lpData, nullptr);
}

// ------------------------------------------------------------ block copy and clear

TEST(VyrDetectedInformationBlock, CopyMirrorsAndRemovesWhatTheSourceLacks) {
  CVyrDetectedInformation source;
  FillEveryResult(source);
  DETECTEDINFORMATION target;
  ASSERT_TRUE(target.Copy(*source.GetDetectedInformation()));
  ASSERT_NE(target.pBarcodeResult, nullptr);
  // Both the record and the text inside it need new addresses. Sharing either would have the two
  // blocks free the same memory.
  EXPECT_NE(target.pBarcodeResult, source.GetBarcodeResult());
  EXPECT_NE(target.pBarcodeResult->lpBarcodeData[0].lpszText, source.GetBarcodeResult()->lpBarcodeData[0].lpszText);
  EXPECT_STREQ(target.pMicrResult->szText, "C1234A");
  EXPECT_EQ(target.pOcrResult->lpFirstCandidate[0], 'Q');
  EXPECT_EQ(target.pLampOffImageResult->lpData[3], 4);

  source.SetTextOrientationResult(nullptr);
  DETECTEDINFORMATION* sourceBlock = source.GetDetectedInformation();
  // The barcode record is removed by hand, so the pointer must be cleared as well, or the source
  // block would free it a second time.
  delete sourceBlock->pBarcodeResult;
  sourceBlock->pBarcodeResult = nullptr;
  // The target is still filled from the first copy. Slots that are now null in the source must be
  // emptied here, while the others stay filled.
  ASSERT_TRUE(target.Copy(*sourceBlock));
  EXPECT_EQ(target.pBarcodeResult, nullptr);
  EXPECT_EQ(target.pTextOrientationResult, nullptr);
  EXPECT_NE(target.pAutoSizeResult, nullptr);
}

// A destination that states 136 to 143 bytes has the imprinter slot but not
// the last three: they are neither read nor written, nor freed by its Clear.
TEST(VyrDetectedInformationBlock, DestinationSizeDecidesTheVersionedSlots) {
  CVyrDetectedInformation source;
  FillEveryResult(source);
  // These small numbers are not real addresses. Following or deleting one would most likely crash,
  // and an unchanged value shows that the slot was left alone.
  auto* sentinel17 = reinterpret_cast<tagLAMPOFFIMAGERESULT*>(uintptr_t{0x17});
  auto* sentinel18 = reinterpret_cast<tagMICRWAVEFORMRESULT*>(uintptr_t{0x18});
  auto* sentinel19 = reinterpret_cast<OCRRESULT*>(uintptr_t{0x19});
  // Slot 17 takes up bytes 136 to 143, so it is complete only from size 144 on. Sizes such as 137
  // or 143 cover part of it, and a partly covered slot counts as absent.
  for (uint64_t size = 136; size < 144; ++size) {
    auto target = std::make_unique<DETECTEDINFORMATION>();
    // The size must be set before Copy, which reads it to decide which slots the target has.
    target->cbSize = size;
    target->pLampOffImageResult = sentinel17;
    target->pMicrWaveformResult = sentinel18;
    target->pOcrResult = sentinel19;
    ASSERT_TRUE(target->Copy(*source.GetDetectedInformation()));
    ASSERT_NE(target->pImprinterResult, nullptr);
    // Only 7 letters were stored, so this comparison also needs a zero byte behind them in the
    // copied buffer.
    EXPECT_STREQ(reinterpret_cast<const char*>(target->pImprinterResult->GetEntry(0, 1)->lpData), "IMPRINT");
    EXPECT_EQ(target->pLampOffImageResult, sentinel17) << size;
    EXPECT_EQ(target->pMicrWaveformResult, sentinel18) << size;
    EXPECT_EQ(target->pOcrResult, sentinel19) << size;
    target->Clear();
    EXPECT_EQ(target->cbSize, size);
    EXPECT_EQ(target->pImprinterResult, nullptr);
    EXPECT_EQ(target->pLampOffImageResult, sentinel17) << size;
    // The made-up addresses are taken out before the target is destroyed at the end of the round.
    target->pLampOffImageResult = nullptr;
    target->pMicrWaveformResult = nullptr;
    target->pOcrResult = nullptr;
  }
}

TEST(VyrDetectedInformationBlock, ClearOfAnOldBlockFreesSlotsTwoToFifteen) {
  CVyrDetectedInformation source;
  FillEveryResult(source);
  auto block = std::make_unique<DETECTEDINFORMATION>();
  ASSERT_TRUE(block->Copy(*source.GetDetectedInformation()));
  // The real imprinter record is kept aside while a made-up address takes its place. With 128
  // bytes the block ends just before slot 16, so Clear must not touch that address.
  tagIMPRINTERRESULT* imprinter = block->pImprinterResult;
  block->pImprinterResult = nullptr;
  block->cbSize = 128;
  auto* sentinel = reinterpret_cast<tagIMPRINTERRESULT*>(uintptr_t{0x16});
  block->pImprinterResult = sentinel;
  block->Clear();
  EXPECT_EQ(block->cbSize, 128u);
  EXPECT_EQ(block->pImageInfo, nullptr);
  EXPECT_EQ(block->pMicrResult, nullptr);
  EXPECT_EQ(block->pImprinterResult, sentinel);  // beyond the block: untouched
  // Putting the record back and restoring the size to 160 lets the destructor reach slots 16 to
  // 19, which Clear left filled.
  block->pImprinterResult = imprinter;
  block->cbSize = 160;  // the rest is freed with the full size
}

TEST(VyrDetectedInformationBlock, CopyRefusesABlockBelowTheSmallestSize) {
  CVyrDetectedInformation source;
  FillEveryResult(source);
  DETECTEDINFORMATION target;
  // At 120 bytes the block ends before slot 15. Copy must refuse before it writes anything, hence
  // the check that the image slot is still null.
  target.cbSize = 120;
  EXPECT_FALSE(target.Copy(*source.GetDetectedInformation()));
  EXPECT_EQ(target.pImageInfo, nullptr);
  // The full size is restored before the destructor runs.
  target.cbSize = 160;
}

// ------------------------------------------------------------ host page information

class VyrHostPageInformationTest : public ::testing::Test {
 protected:
  // The buffer is 8 bytes longer than the largest size used, 200, so a write past the end of the
  // stated record still lands in watched bytes.
  static constexpr size_t kHostBytes = 208;
  static constexpr unsigned char kSentinel = 0xAB;

  void SetUp() override {
    FillEveryResult(m_page);
    std::memset(m_host, kSentinel, sizeof(m_host));
  }
  // Clears the part the host claims to own and writes the size into its first 8 bytes. Bytes
  // beyond the size keep what they had, so a test that goes through several sizes must refill the
  // buffer with the sentinel first.
  void SetHostSize(uint64_t size) {
    std::memset(m_host, 0, size < kHostBytes ? static_cast<size_t>(size) : kHostBytes);
    std::memcpy(m_host, &size, sizeof(size));
  }
  // Slots are 8 bytes wide and slot 0 is the size, so slot 3 starts at byte 24. Copying the bytes
  // avoids reading a char buffer through a pointer of another type.
  void* Slot(int slot) const {
    void* value = nullptr;
    std::memcpy(&value, m_host + 8 * slot, sizeof(value));
    return value;
  }
  void SetSlot(int slot, const void* value) { std::memcpy(m_host + 8 * slot, &value, sizeof(value)); }
  bool UntouchedFrom(size_t offset) const {
    for (size_t i = offset; i < kHostBytes; ++i) {
      if (m_host[i] != kSentinel) return false;
    }
    return true;
  }

  CVyrDetectedInformation m_page;
  alignas(8) unsigned char m_host[kHostBytes];
};

TEST_F(VyrHostPageInformationTest, WritesOnlyAsFarAsTheHostSizeReaches) {
  struct Case {
    uint64_t size;
    int lastSlot;  // the last slot written
  };
  // The last slot is the last one that fits in full: 136 / 8 - 1 = 16, and 143 gives the same.
  // Size 152 is the exception, since it would hold slot 18 but 17 is expected. Beyond 160 the
  // answer stays 19, as there are no further slots to fill.
  const Case cases[] = {{128, 15}, {136, 16}, {137, 16}, {139, 16}, {141, 16}, {142, 16},
                        {143, 16}, {144, 17}, {152, 17}, {160, 19}, {200, 19}};
  for (const Case& c : cases) {
    std::memset(m_host, kSentinel, sizeof(m_host));
    SetHostSize(c.size);
    unsigned char slotBefore[8];
    // The bytes are saved after SetHostSize because they can be mixed. With size 137, slot 17
    // begins with one zero byte from the host's part and goes on with sentinels.
    std::memcpy(slotBefore, m_host + 8 * (c.lastSlot + 1), sizeof(slotBefore));
    ASSERT_TRUE(VyrHostPageInformation::Fill(m_host, m_page.GetDetectedInformation())) << c.size;
    // The slot after the last one the size holds in full keeps its bytes,
    // also the part of it that lies inside the host's size.
    EXPECT_EQ(std::memcmp(slotBefore, m_host + 8 * (c.lastSlot + 1), sizeof(slotBefore)), 0) << c.size;
    // The page has a record of every kind, so no slot from 2 on may be null.
    for (int slot = 2; slot <= c.lastSlot; ++slot) {
      EXPECT_NE(Slot(slot), nullptr) << c.size << " slot " << slot;
      EXPECT_TRUE(VyrHostPageInformation::IsOwnedRecord(Slot(slot)));
    }
    const size_t end = static_cast<size_t>(c.size < kHostBytes ? c.size : kHostBytes);
    EXPECT_TRUE(UntouchedFrom(end)) << c.size;
    uint64_t sizeAfter = 0;
    std::memcpy(&sizeAfter, m_host, 8);
    EXPECT_EQ(sizeAfter, c.size);
    auto* micr = static_cast<DETECTMICRRESULT*>(Slot(15));
    EXPECT_STREQ(micr->szText, "C1234A");
    // Releasing in each round matters, because the next one overwrites the buffer and with it the
    // only pointers to these records.
    ASSERT_TRUE(VyrHostPageInformation::Release(m_host));
    for (int slot = 2; slot <= c.lastSlot; ++slot) {
      EXPECT_EQ(Slot(slot), nullptr) << c.size << " slot " << slot;
    }
    EXPECT_TRUE(UntouchedFrom(end)) << c.size;
  }
}

TEST_F(VyrHostPageInformationTest, RefusesARecordTooSmallOrMissing) {
  // The largest of these, 127, is one byte short of the smallest accepted size.
  const uint64_t sizes[] = {0, 8, 127};
  for (uint64_t size : sizes) {
    std::memset(m_host, kSentinel, sizeof(m_host));
    SetHostSize(size);
    EXPECT_FALSE(VyrHostPageInformation::Fill(m_host, m_page.GetDetectedInformation())) << size;
    EXPECT_FALSE(VyrHostPageInformation::Release(m_host)) << size;
    // SetHostSize writes the 8-byte size field even when the size is 0, so the untouched part
    // can't start before byte 8.
    EXPECT_TRUE(UntouchedFrom(size < 8 ? 8 : size));
  }
  EXPECT_FALSE(VyrHostPageInformation::Fill(nullptr, m_page.GetDetectedInformation()));
  EXPECT_FALSE(VyrHostPageInformation::Release(nullptr));
  SetHostSize(160);
  EXPECT_FALSE(VyrHostPageInformation::Fill(m_host, nullptr));
}

// Whatever a slot held that this module did not put there is never freed:
// freeing these stack addresses would be caught by AddressSanitizer.
TEST_F(VyrHostPageInformationTest, FreesOnlyWhatItPlaced) {
  SetHostSize(160);
  TEXTORIENTATIONRESULT hostOwned;
  MARGINRESULT hostMargin;
  SetSlot(3, &hostOwned);
  SetSlot(8, &hostMargin);
  // With no margin record on the page, slot 8 shows what happens to a host pointer that Fill has
  // nothing to replace with.
  m_page.SetMarginResult(nullptr);  // the page has no margin result
  ASSERT_TRUE(VyrHostPageInformation::Fill(m_host, m_page.GetDetectedInformation()));
  EXPECT_NE(Slot(3), &hostOwned);   // replaced by the page's record, not freed
  EXPECT_EQ(Slot(8), &hostMargin);  // no page record there: left alone
  ASSERT_TRUE(VyrHostPageInformation::Release(m_host));
  EXPECT_EQ(Slot(3), nullptr);
  EXPECT_EQ(Slot(8), &hostMargin);

  // Slot 4 held one of the module's own records until the release above. Ownership must therefore
  // depend on the pointer found there and not on the slot's history.
  SetSlot(4, &hostOwned);  // a foreign pointer in the barcode slot
  ASSERT_TRUE(VyrHostPageInformation::Release(m_host));
  EXPECT_EQ(Slot(4), &hostOwned);
}

TEST_F(VyrHostPageInformationTest, FillingAgainFreesTheEarlierRecords) {
  SetHostSize(160);
  ASSERT_TRUE(VyrHostPageInformation::Fill(m_host, m_page.GetDetectedInformation()));
  void* firstOcr = Slot(19);
  ASSERT_TRUE(VyrHostPageInformation::Fill(m_host, m_page.GetDetectedInformation()));
  // The allocator may give the new record the address of the freed one, and that address is then
  // rightly owned again. The check fails only if the old address is still owned while the slot
  // points elsewhere, which would mean that the earlier record was never freed.
  EXPECT_FALSE(VyrHostPageInformation::IsOwnedRecord(firstOcr) && Slot(19) != firstOcr);
  ASSERT_TRUE(VyrHostPageInformation::Release(m_host));  // LeakSanitizer: nothing left
}

}  // namespace
