// Golden bytes of every command block, as built by default and by the
// operations that rewrite them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/blocks/VyrCommandBlocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A null data pointer becomes an empty vector, so a block that holds no bytes can be compared with
// an expected value of {} in the same way as a filled one.
Bytes BytesOf(const CVyrCdbData& block) {
  const uint8_t* p = block.GetData();
  return p == nullptr ? Bytes{} : Bytes(p, p + block.GetSize());
}

// The table names Make<T> without calling it, so the block is default-constructed only when the
// test body invokes the builder.
template <class T>
std::unique_ptr<CVyrCdbData> Make() {
  return std::make_unique<T>();
}

// Covers the two-argument constructor, which also picks the transfer length. For type 0x80 the
// length depends on the qualifier: 0, 1, 4 and 6 give 0x10, while 5, 7, 21 and 23 give 0x20. Type
// 0x90 gets no length, and its qualifier 0x1234 is split into 0x12 and 0x34 in bytes 4 and 5.
std::unique_ptr<CVyrCdbData> Read(uint32_t code, uint32_t qualifier) {
  return std::make_unique<CVyrReadCDB>(code, qualifier);
}

// Holds a builder rather than a finished block, because gtest copies parameters and a unique_ptr
// cannot be copied. std::function also lets the lambdas return a unique_ptr to a derived block,
// which converts to the base pointer.
struct GoldenCase {
  // Used unchanged as the gtest parameter name, so it must be unique in the table and contain only
  // letters, digits or underscores.
  std::string name;
  std::function<std::unique_ptr<CVyrCdbData>()> build;
  // An empty list means that the block must hold no bytes at all, and the length check is then
  // skipped.
  Bytes expected;
};

std::vector<GoldenCase> GoldenCases() {
  return {
      // default bytes
      {"Inquiry", Make<CVyrInquiryCDB>, {0x12, 0, 0, 0, 0, 0}},
      {"ModeSelect", Make<CVyrModeSelectCDB>, {0x15, 0x10, 0, 0, 0x0C, 0}},
      {"SetWindow", Make<CVyrSetWindowCDB>, {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}},
      {"DefineScanMode", Make<CVyrDefineScanModeCDB>, {0xD6, 0x10, 0, 0, 0x14, 0}},
      {"GetScanModeEmpty", Make<CVyrGetScanModeCDB>, {}},
      {"ObjectPosition", Make<CVyrObjectPositionCDB>, {0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"StopBatch", Make<CVyrStopBatchCDB>, {0xD8, 0, 0, 0, 0, 0}},
      {"GetScannerStatus", Make<CVyrGetScannerStatusCDB>, {0xC5, 0, 0, 0, 0x08, 0}},
      {"Send", Make<CVyrSendCDB>, {0x2A, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}},
      {"Scan", Make<CVyrScanCDB>, {0x1B, 0, 0, 0, 0, 0}},
      {"CheckScanSize", Make<CVyrCheckScanSizeCDB>, {0xC6, 0, 0, 0, 0, 0}},
      {"Rescan", Make<CVyrRescanCDB>, {0xC3, 0, 0, 0, 0x01, 0}},
      {"Discard", Make<CVyrDiscardCDB>, {0xC4, 0, 0, 0, 0x01, 0}},
      {"SetAdjustData", Make<CVyrSetAdjustDataCDB>, {0xE1, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}},
      {"GetMemory", Make<CVyrGetMemoryCDB>, {0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"ErrorClear", Make<CVyrErrorClearCDB>, {0xC7, 0, 0, 0, 0, 0}},
      {"ReadDefault", Make<CVyrReadCDB>, {0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"ImprinterEmpty", Make<CVyrImprinterCDB>, {}},
      {"ReadCreateNew",
       [] { return std::unique_ptr<CVyrCdbData>(CVyrReadCDB(0x8C, 3).CreateNew()); },
       {0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // every SetDataType length
      {"Read80q0", [] { return Read(0x80, 0); }, {0x28, 0, 0x80, 0, 0, 0x00, 0, 0, 0x10, 0}},
      {"Read80q1", [] { return Read(0x80, 1); }, {0x28, 0, 0x80, 0, 0, 0x01, 0, 0, 0x10, 0}},
      {"Read80q4", [] { return Read(0x80, 4); }, {0x28, 0, 0x80, 0, 0, 0x04, 0, 0, 0x10, 0}},
      {"Read80q5", [] { return Read(0x80, 5); }, {0x28, 0, 0x80, 0, 0, 0x05, 0, 0, 0x20, 0}},
      {"Read80q6", [] { return Read(0x80, 6); }, {0x28, 0, 0x80, 0, 0, 0x06, 0, 0, 0x10, 0}},
      {"Read80q7", [] { return Read(0x80, 7); }, {0x28, 0, 0x80, 0, 0, 0x07, 0, 0, 0x20, 0}},
      {"Read80q21", [] { return Read(0x80, 21); }, {0x28, 0, 0x80, 0, 0, 0x15, 0, 0, 0x20, 0}},
      {"Read80q23", [] { return Read(0x80, 23); }, {0x28, 0, 0x80, 0, 0, 0x17, 0, 0, 0x20, 0}},
      {"Read84", [] { return Read(0x84, 0); }, {0x28, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0}},
      {"Read85", [] { return Read(0x85, 0); }, {0x28, 0, 0x85, 0, 0, 0, 0, 0, 0x01, 0}},
      {"Read8B", [] { return Read(0x8B, 0); }, {0x28, 0, 0x8B, 0, 0, 0, 0, 0, 0x00, 0}},
      {"Read8C", [] { return Read(0x8C, 0); }, {0x28, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0}},
      {"Read8E", [] { return Read(0x8E, 0); }, {0x28, 0, 0x8E, 0, 0, 0, 0, 0, 0x62, 0}},
      {"Read9A", [] { return Read(0x9A, 0); }, {0x28, 0, 0x9A, 0, 0, 0, 0, 0, 0x08, 0}},
      {"Read9B", [] { return Read(0x9B, 0); }, {0x28, 0, 0x9B, 0, 0, 0, 0, 0, 0x10, 0}},
      {"ReadA1", [] { return Read(0xA1, 0); }, {0x28, 0, 0xA1, 0, 0, 0, 0, 0, 0x01, 0}},
      {"Read90NoLength", [] { return Read(0x90, 0x1234); }, {0x28, 0, 0x90, 0, 0x12, 0x34, 0, 0, 0x00, 0}},
      // the other operations that rewrite a CDB
      {"ObjectPosition17",
       [] { return std::make_unique<CVyrObjectPositionCDB>(17); },
       {0x31, 0x11, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"ObjectPosition33LowFiveBits",
       [] { return std::make_unique<CVyrObjectPositionCDB>(33); },
       {0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"ObjectPositionFromBytes",
       [] {
         // This array is gone by the time the bytes are compared, so the case also depends on the
         // block keeping its own copy. The 0x80 in the last byte shows that the whole CDB is
         // taken, not just the position in byte 1.
         const uint8_t cdb[] = {0x31, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x80};
         return std::make_unique<CVyrObjectPositionCDB>(cdb, 10);
       },
       {0x31, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"ObjectPositionNoBytes", [] { return std::make_unique<CVyrObjectPositionCDB>(nullptr, 10); }, {}},
      {"InquiryEx64",
       [] {
         // The extended form puts 0x01 in byte 1 and 0xF0 in byte 2, and the length 64 appears as
         // 0x40 in byte 4.
         auto cdb = std::make_unique<CVyrInquiryCDB>();
         // The builders use EXPECT and not ASSERT, because a gtest ASSERT returns without a value
         // and does not compile in a lambda that returns a block.
         EXPECT_TRUE(cdb->MakeCDBEx());
         EXPECT_TRUE(cdb->SetAllocationLength(64));
         return cdb;
       },
       {0x12, 0x01, 0xF0, 0x00, 0x40, 0x00}},
      {"GetScanModeReadControl",
       [] {
         auto cdb = std::make_unique<CVyrGetScanModeCDB>();
         // Has to come first: the block starts empty, and both setters below return false until
         // MakeCDB has given it bytes.
         EXPECT_TRUE(cdb->MakeCDB());
         EXPECT_TRUE(cdb->SetPageCode(0x32));
         EXPECT_TRUE(cdb->SetAllocationLength(20));
         return cdb;
       },
       {0xD5, 0, 0x32, 0, 0x14, 0}},
      {"GetMemoryAddressAndLength",
       [] {
         auto cdb = std::make_unique<CVyrGetMemoryCDB>();
         // The address is stored high byte first in bytes 2 to 5, and the 24-bit length follows in
         // bytes 6 to 8.
         EXPECT_TRUE(cdb->SetAddress(0x11223344));
         EXPECT_TRUE(cdb->SetTransferLength(0x0A0B0C));
         return cdb;
       },
       {0x3B, 0, 0x11, 0x22, 0x33, 0x44, 0x0A, 0x0B, 0x0C, 0}},
      {"GammaBack16",
       [] {
         auto cdb = std::make_unique<CVyrSendCDB>();
         // Byte 4 combines three parts: 0x80 from the defaulted last argument, 0x40 for the back
         // side and the qualifier 16 (0x10), which gives 0xD0. The length 256 replaces the default
         // 0x34 and is stored as 00 01 00.
         EXPECT_TRUE(cdb->PrepareGammaHeader(kVyrSideBack, 16, 256));
         return cdb;
       },
       {0x2A, 0, 0x03, 0, 0xD0, 0, 0x00, 0x01, 0x00, 0}},
      {"GammaFrontFullColor",
       [] {
         auto cdb = std::make_unique<CVyrSendCDB>();
         // The front side leaves 0x40 clear, so byte 4 is 0x80 + 0x1C = 0x9C for qualifier 28.
         EXPECT_TRUE(cdb->PrepareGammaHeader(kVyrSideFront, 28, 0x300));
         return cdb;
       },
       {0x2A, 0, 0x03, 0, 0x9C, 0, 0x00, 0x03, 0x00, 0}},
      {"GammaFrontFullColorUnmarked",
       [] {
         auto cdb = std::make_unique<CVyrSendCDB>();
         // Passing false drops the 0x80 bit, so only the qualifier 0x1C remains in byte 4.
         EXPECT_TRUE(cdb->PrepareGammaHeader(kVyrSideFront, 28, 0x300, false));
         return cdb;
       },
       {0x2A, 0, 0x03, 0, 0x1C, 0, 0x00, 0x03, 0x00, 0}},
      {"GammaQualifierZeroRefused",
       [] {
         auto cdb = std::make_unique<CVyrSendCDB>();
         // The refusal comes before any write: the expected bytes are those of a default Send
         // block, including its length 0x34.
         EXPECT_FALSE(cdb->PrepareGammaHeader(kVyrSideBack, 0, 256));
         return cdb;
       },
       {0x2A, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}},
  };
}

class VyrCdbGoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(VyrCdbGoldenTest, BuildsExactBytes) {
  std::unique_ptr<CVyrCdbData> block = GetParam().build();
  // Must be an ASSERT, since the lines below dereference the block.
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BytesOf(*block), GetParam().expected);
  // Every non-empty command block is as long as the length table says.
  if (!GetParam().expected.empty()) {
    // GetCDBLen derives the length from the opcode in byte 0, for example 6 for 0x12 and 10 for
    // 0x28, so this ties the table to the real size of the block.
    EXPECT_EQ(block->GetCDBLen(), GetParam().expected.size());
  }
}

// GoldenCases runs while gtest registers the tests, but the builders do not; a failing EXPECT
// inside a builder is therefore reported under its own case.
INSTANTIATE_TEST_SUITE_P(Blocks, VyrCdbGoldenTest, testing::ValuesIn(GoldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

TEST(VyrCdbReadCDB, TransferLengthLimitsAndRewrite) {
  CVyrReadCDB read(0x80, 0);
  // 0x1000000 is one more than a 24-bit field can hold. The write is refused, and the length stays
  // at the 16 that the constructor chose for type 0x80 with qualifier 0.
  EXPECT_FALSE(read.SetValue(CVyrReadCDB::TransferLength, 0x1000000));
  EXPECT_EQ(read.GetTransferLength(), 16u);
  EXPECT_TRUE(read.SetValue(CVyrReadCDB::TransferLength, 0xFFFFFF));
  EXPECT_EQ(BytesOf(read), (Bytes{0x28, 0, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));

  // SetTransferDataType keeps the length and clears the qualifier.
  ASSERT_TRUE(read.SetDataType(0x80, 7));
  ASSERT_TRUE(read.SetTransferDataType(0xA1));
  EXPECT_TRUE(read.SetTransferLength(2));
  EXPECT_EQ(BytesOf(read), (Bytes{0x28, 0, 0xA1, 0, 0, 0, 0, 0, 0x02, 0}));

  // A qualifier beyond 16 bits is refused after the type was written.
  EXPECT_FALSE(read.SetDataType(0x84, 0x10000));
  EXPECT_EQ(BytesOf(read), (Bytes{0x28, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0}));
}

TEST(VyrCdbTakeOver, HostCdbsReadThroughTheirFields) {
  const uint8_t inquiryEx[] = {0x12, 0x01, 0xF0, 0x00, 0x40, 0x00};
  CVyrInquiryCDB inquiry;
  EXPECT_FALSE(inquiry.IsCDBEx());
  // The default block already carries its opcode, so GetCDBLen gives 6 before the copy takes
  // place.
  ASSERT_TRUE(inquiry.Copy(inquiryEx, inquiry.GetCDBLen()));
  EXPECT_TRUE(inquiry.IsCDBEx());
  EXPECT_EQ(inquiry.GetValue(CVyrInquiryCDB::AllocationLength), 64u);

  const uint8_t send[] = {0x2A, 0x00, 0x03, 0x00, 0xC2, 0x05, 0x00, 0x04, 0x00, 0x00};
  CVyrSendCDB sendCdb;
  ASSERT_TRUE(sendCdb.Copy(send, sendCdb.GetCDBLen()));
  EXPECT_TRUE(sendCdb.IsGammaDownload());
  // Byte 4 is 0xC2, binary 1100 0010: bit 7 and bit 6 are set and the low bits give 2. The full
  // qualifier joins bytes 4 and 5 to 0xC205.
  EXPECT_EQ(sendCdb.GetValue(CVyrSendCDB::QualifierBit7), 1u);
  EXPECT_EQ(sendCdb.GetValue(CVyrSendCDB::QualifierBit6), 1u);
  EXPECT_EQ(sendCdb.GetValue(CVyrSendCDB::QualifierLowBits), 2u);
  EXPECT_EQ(sendCdb.GetDataTypeQualifier(), 0xC205u);
  EXPECT_EQ(sendCdb.GetTransferLength(), 0x400u);

  const uint8_t imprinter[] = {0xE5, 0x00, 0x34, 0x00, 0x00, 0x02, 0x00, 0x00, 0x30, 0x00};
  CVyrImprinterCDB imprinterCdb;
  EXPECT_EQ(imprinterCdb.GetCDBLen(), 0u);  // empty until taken over
  // The length has to come from the host's opcode, 0xE5 giving 10, because the block's own
  // GetCDBLen is still 0.
  ASSERT_TRUE(imprinterCdb.Copy(imprinter, VyrGetCdbLength(imprinter[0])));
  EXPECT_EQ(imprinterCdb.GetPageCode(), 0x34u);
  EXPECT_EQ(imprinterCdb.GetDataTypeQualifier(), 2u);

  CVyrCheckScanSizeCDB check;
  // The value written through index 0 is also read back through the inherited Scan field id, so
  // both ways reach the same data. Index 1 is refused.
  EXPECT_TRUE(check.SetOwnValue(0, 0x22));
  EXPECT_EQ(check.GetValue(CVyrScanCDB::TransferLength), 0x22u);
  EXPECT_EQ(check.GetOwnValue(0), 0x22u);
  EXPECT_FALSE(check.SetOwnValue(1, 0));
}

// Writing a field to an empty block returns false instead of throwing, and it does not make the
// block grow.
TEST(VyrCdbEmptyBlocks, RefuseEveryFieldWrite) {
  CVyrGetScanModeCDB getScanMode;  // empty until MakeCDB
  EXPECT_FALSE(getScanMode.SetPageCode(0x30));
  EXPECT_FALSE(getScanMode.SetAllocationLength(20));
  CVyrImprinterCDB imprinter;
  EXPECT_FALSE(imprinter.SetValue(CVyrImprinterCDB::PageCode, 0x34));
  EXPECT_EQ(imprinter.GetSize(), 0u);
}

TEST(VyrCdbCommandNames, NamesKnownOpcodesAndOnlyThose) {
  // A newly named opcode needs a row here, or the count at the end of the test no longer matches.
  struct Case {
    uint8_t opcode;
    const char* name;
  } cases[] = {{0x00, "TestUnitReady"},  {0x03, "RequestSense"}, {0x12, "Inquiry"},
               {0x15, "ModeSelect"},     {0x16, "ReserveUnit"},  {0x17, "ReleaseUnit"},
               {0x1A, "ModeSense"},      {0x1B, "Scan"},         {0x1C, "ReceiveDiagnostic"},
               {0x1D, "SendDiagnostic"}, {0x24, "SetWindow"},    {0x25, "GetWindow"},
               {0x28, "Read"},           {0x2A, "Send"},         {0x31, "ObjectPosition"},
               {0xC3, "Rescan"},         {0xC4, "Discard"},      {0xC6, "CheckScanSize"},
               {0xC7, "ErrorClear"},     {0xD5, "GetScanMode"},  {0xD6, "DefineScanMode"},
               {0xD8, "StopBatch"},      {0xD9, "SleepControl"}, {0xE0, "GetAdjustData"},
               {0xE1, "SetAdjustData"},  {0xE4, "GetImprinter"}, {0xE5, "SetImprinter"},
               {0xFF, "Service"}};
  int named = 0;
  for (const Case& c : cases) EXPECT_STREQ(GetCdbCommandName(c.opcode), c.name);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    // Converted to std::string to compare the text; comparing two char pointers would compare
    // addresses.
    if (std::string(GetCdbCommandName(static_cast<uint8_t>(code))) != "UnknownCommand") ++named;
  }
  // The first loop proves that each listed opcode has its name; an equal count then proves that no
  // other opcode has one.
  EXPECT_EQ(named, static_cast<int>(std::size(cases)));
  // Having a command block and a CDB length does not imply having a name: 0xC5 is the opcode of
  // CVyrGetScannerStatusCDB.
  EXPECT_STREQ(GetCdbCommandName(0xC5), "UnknownCommand");
}

}  // namespace
