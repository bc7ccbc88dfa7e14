// The Korrix scanner object: the one class the library creates, its members
// in their order with their initial values.
#include <gtest/gtest.h>

#include <cstring>

#include "common/TestSupport.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrScannerObject.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

// The protected members, read through member pointers of a derived class
// (which may name them) on any Korrix object.
struct Members : CVyrVSKorrix {
  // A pointer to member formed this way belongs to the class that declares the member, so it
  // applies to a plain CVyrVSKorrix without casting the object to Members, which it is not.
  // Returning auto& hands out the member itself, so tests can also write through these functions.
  static auto& BlackBackGround(CVyrVSKorrix& k) { return k.*(&Members::m_BlackBackGroundData); }
  static auto& WhiteBackGround(CVyrVSKorrix& k) { return k.*(&Members::m_WhiteBackGroundData); }
  static auto& WhiteShading(CVyrVSKorrix& k) { return k.*(&Members::m_WhiteShadingData); }
  static auto& BlackShading(CVyrVSKorrix& k) { return k.*(&Members::m_BlackShadingData); }
  static auto& Averages(CVyrVSKorrix& k) { return k.*(&Members::m_BackGroundAverage); }
  static auto& BackupWindow(CVyrVSKorrix& k) { return k.*(&Members::m_BackupWindowData); }
  static auto& BackupReadControl(CVyrVSKorrix& k) { return k.*(&Members::m_BackupReadControlData); }
  static auto& BackgroundImage(CVyrVSKorrix& k) { return k.*(&Members::m_BackgroundImage); }
  static auto& AdjSensorInfo(CVyrVSKorrix& k) { return k.*(&Members::m_pAdjSensorInfo); }
  static auto& FlatbedRead(CVyrVSKorrix& k) { return k.*(&Members::m_bFlatbedInformationRead); }
  static auto& LightCurveStamp(CVyrVSKorrix& k) { return k.*(&Members::m_dwLightCurveTimeStamp); }
  static auto& PanelEvents(CVyrVSKorrix& k) { return k.*(&Members::m_PanelEvents); }
  static auto& PanelEventsLock(CVyrVSKorrix& k) { return k.*(&Members::m_PanelEventsLock); }
  static auto& ErrorInPreviousBatch(CVyrVSKorrix& k) { return k.*(&Members::m_bErrorInPreviousBatch); }
  static auto& InquiryData(CVyrVSKorrix& k) { return k.*(&Members::m_InquiryData); }
  static auto& AdjustOneline(CVyrVSKorrix& k) { return k.*(&Members::m_AdjustOnelineWindowData); }
};

struct KorrixFixture : ::testing::Test {
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
};

// Used for a newly built object and again for the one made after a removal, where a value left
// over from the old object would show up.
void ExpectInitialMembers(CVyrVSKorrix& k) {
  for (uint32_t side = 0; side < CVyrVSKorrix::kSideCount; ++side) {
    SCOPED_TRACE("side " + std::to_string(side));
    EXPECT_EQ(Members::BlackBackGround(k)[side].GetSize(), 0u);
    EXPECT_EQ(Members::WhiteBackGround(k)[side].GetSize(), 0u);
    EXPECT_EQ(Members::WhiteShading(k)[side].GetSize(), 0u);
    EXPECT_EQ(Members::BlackShading(k)[side].GetSize(), 0u);
    const VYRBACKGROUNDAVERAGE& average = Members::Averages(k)[side];
    // The OR of the five fields is 0 only if every one of them is 0.
    EXPECT_EQ(average.wGray | average.wRed | average.wGreen | average.wBlue | average.wBitCount, 0)
        << "filters made before any calibration get zero averages";
    EXPECT_EQ(Members::BackupWindow(k)[side].GetSize(), 0u);
    EXPECT_EQ(Members::BackupReadControl(k)[side].GetSize(), 0u);
    EXPECT_EQ(Members::BackgroundImage(k)[side].GetSize(), 0u);
    EXPECT_EQ(Members::AdjustOneline(k)[side].GetSize(), 0u);
  }
  EXPECT_TRUE(Members::AdjSensorInfo(k).IsNull());
  EXPECT_FALSE(Members::AdjSensorInfo(k).IsOwner());
  EXPECT_FALSE(Members::FlatbedRead(k));
  // The initial stamp is all ones, not 0, so a member that was merely zeroed would fail here.
  EXPECT_EQ(Members::LightCurveStamp(k), 0xFFFFFFFFu);
  // The panel lock is the one member of the address list below that has no check here, as it holds
  // no value to compare.
  for (uint8_t byte : Members::PanelEvents(k)) EXPECT_EQ(byte, 0);
  EXPECT_FALSE(Members::ErrorInPreviousBatch(k));
  EXPECT_EQ(Members::InquiryData(k).GetSize(), 0u);
}

TEST_F(KorrixFixture, ANewObjectHasItsFifteenMembersInTheirInitialState) {
  CVyrVSKorrix korrix;
  ExpectInitialMembers(korrix);
}

// C++ builds members in declaration order and destroys them the other way,
// so the order of the addresses is the order of construction.
TEST_F(KorrixFixture, TheMembersAreLaidOutInTheirOrder) {
  CVyrVSKorrix k;
  // The entries have to stand in the expected declaration order, since the loop compares each
  // address only with the one before it. A new member belongs at its own place in this list.
  const void* members[] = {
      &Members::BlackBackGround(k),   &Members::WhiteBackGround(k),
      &Members::WhiteShading(k),      &Members::BlackShading(k),
      &Members::Averages(k),          &Members::BackupWindow(k),
      &Members::BackupReadControl(k), &Members::BackgroundImage(k),
      &Members::AdjSensorInfo(k),     &Members::FlatbedRead(k),
      &Members::LightCurveStamp(k),   &Members::PanelEvents(k),
      &Members::PanelEventsLock(k),   &Members::ErrorInPreviousBatch(k),
      &Members::InquiryData(k),       &Members::AdjustOneline(k),
  };
  for (size_t i = 1; i < std::size(members); ++i) {
    // Compared as integers because C++ leaves the order of pointers to unrelated objects
    // unspecified.
    EXPECT_LT(reinterpret_cast<uintptr_t>(members[i - 1]), reinterpret_cast<uintptr_t>(members[i])) << "member " << i;
  }
  EXPECT_LT(reinterpret_cast<uintptr_t>(static_cast<CVyrVSLumo*>(&k)), reinterpret_cast<uintptr_t>(members[0]))
      << "the family part comes first";
}

TEST_F(KorrixFixture, TheAdjustmentCacheIsDeletedWithTheObjectOnlyWhenOwned) {
  struct Cache : CAdjSensorInfo {
    bool* deleted;
    Cache(const CVyrSetting& scanner, bool* flag) : CAdjSensorInfo(scanner), deleted(flag) {}
    // The flag is reached through a pointer, so it has to outlive the cache; both flags are
    // therefore declared before the objects that use them.
    ~Cache() override { *deleted = true; }
  };
  bool ownedDeleted = false;
  bool lentDeleted = false;
  CVyrVSKorrix lender;
  Cache lent(lender, &lentDeleted);
  {
    CVyrVSKorrix k;
    // Nothing deletes this cache explicitly: the end of the block destroys k, and that has to set
    // the flag.
    Members::AdjSensorInfo(k).reset(new Cache(k, &ownedDeleted));
  }
  {
    CVyrVSKorrix k;
    Members::AdjSensorInfo(k).reset(&lent);
    // Detach gives up ownership but does not delete. Without it, k would delete an object that
    // lives on the stack.
    Members::AdjSensorInfo(k).Detach();
  }
  EXPECT_TRUE(ownedDeleted);
  // Checked while lent is still alive; its own destructor sets the flag later, when the test
  // returns.
  EXPECT_FALSE(lentDeleted);
}

CVyrVS* MakeKorrix() { return new CVyrVSKorrix(); }

TEST_F(KorrixFixture, TheProcessObjectIsAKorrixObjectAndAFreshOneStartsOver) {
  // Drops an object left by an earlier test, so that the next GetVirtualScan has to use the maker
  // installed below.
  RemoveVirtualScan();
  SetScannerObjectMaker(&MakeKorrix);
  VyrScannerRef object = GetVirtualScan();
  auto* korrix = dynamic_cast<CVyrVSKorrix*>(object.get());
  ASSERT_NE(korrix, nullptr);
  EXPECT_NE(dynamic_cast<CVyrSetting*>(object.get()), nullptr) << "the settings model is its second base";
  EXPECT_EQ(GetVirtualScan(), object) << "the same object for the next caller";
  // Three values that differ from the initial ones, so that the fresh object further down cannot
  // be this one handed out again.
  Members::LightCurveStamp(*korrix) = 5;
  Members::PanelEvents(*korrix)[0] = 0x80;
  Members::ErrorInPreviousBatch(*korrix) = true;
  // The removal clears the panel, which takes a scanner to read.
  scansim::ScannerSimulator scanner;
  vyrapi::DRIVERINFORMATION record{};
  record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
  record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
  record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
  record.lpContext = scanner.Context();
  record.dwMaxTransferLength = 65536;
  record.cbSize = sizeof(record);
  ASSERT_TRUE(korrix->SetDriverInformation(&record));
  // The test lets go of its own reference before the removal. The bare pointer korrix keeps
  // nothing alive and must not be used from here on.
  object.reset();
  EXPECT_EQ(RemoveVirtualScan(), 1);
  EXPECT_EQ(scanner.CommandCount(), 2u) << "the pending press is discarded, a second READ finds none";
  VyrScannerRef fresh = GetVirtualScan();
  ASSERT_NE(dynamic_cast<CVyrVSKorrix*>(fresh.get()), nullptr);
  ExpectInitialMembers(*dynamic_cast<CVyrVSKorrix*>(fresh.get()));
  fresh.reset();
  // The fresh object was never given driver information, unlike the first one, whose removal
  // answered 1.
  EXPECT_EQ(RemoveVirtualScan(), 0) << "without a scanner the panel cannot be cleared";
  // The maker is global to the process, so it is taken out again to keep later tests from getting
  // Korrix objects through it.
  SetScannerObjectMaker(nullptr);
}

TEST_F(KorrixFixture, ANewObjectPassesAPanelReadToTheScanner) {
  CVyrVSKorrix korrix;
  scansim::ScannerSimulator scanner;
  vyrapi::DRIVERINFORMATION record{};
  record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
  record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
  record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
  record.lpContext = scanner.Context();
  record.dwMaxTransferLength = 65536;
  record.cbSize = sizeof(record);
  ASSERT_TRUE(korrix.SetDriverInformation(&record));
  // A READ(10) command: 28h is the operation, byte 2 the data type 84h, and bytes 6 to 8 the
  // transfer length, 000008h = 8, which has to match the size of panel.
  const uint8_t readPanel[10] = {0x28, 0x00, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00};
  uint8_t panel[8] = {};
  EXPECT_EQ(korrix.ExecRead(readPanel, panel, sizeof(panel)), 0);
  ASSERT_EQ(scanner.CommandCount(), 1u);
  // All ten command bytes must arrive unchanged. A new object has no panel event of its own to
  // answer with, so the read goes through to the scanner.
  EXPECT_EQ(scanner.Log()[0].cdb, scansim::Bytes(readPanel, readPanel + 10));
}

}  // namespace
