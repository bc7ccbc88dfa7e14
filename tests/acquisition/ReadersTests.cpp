// The readers of further per-sheet data: the MICR waveform in 64 KiB
// pieces, the lamp-off image joined from its blocks, the scanner-error READ.
#include <gmock/gmock.h>

#include "acquisition/AcquisitionTestSupport.h"
#include "common/LogCapture.h"

namespace acqtest {
namespace {

// Calls the readers of per-sheet data directly, without a batch, on a simulated scanner that
// either holds the data or is scripted to fail. The waveform reader repeats this READ, which asks
// for 010000h = 65536 bytes, until one comes back short, and gathers the pieces in a result that
// the next call starts afresh. Pushing the waveform runs that reader and queues a copy. The
// lamp-off tests pass ready-made blocks to the joining routine, and the last test checks one
// command and its status.
const Bytes kMicrRead = {0x28, 0x00, 0x86, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00};

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  // The i >> 8 term makes neighbouring runs of 256 bytes differ: byte 0 is 0, byte 256 is 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  return bytes;
}

class ReadersTest : public ScanFixture {
 protected:
  Bytes Waveform() const {
    const tagMICRWAVEFORMRESULT& waveform = scan->MicrWaveform();
    // The length is tested first, so lpData is not touched when there is no data.
    return waveform.dwDataLength == 0 ? Bytes{} : Bytes(waveform.lpData, waveform.lpData + waveform.dwDataLength);
  }
};

// A waveform of whole pieces ends with a READ that gets nothing (residue
// 65536); a shorter last piece adds what it got.
struct WaveformCase {
  const char* name;
  size_t bytes;
  int reads;
};

class MicrWaveform : public ReadersTest, public ::testing::WithParamInterface<WaveformCase> {};

TEST_P(MicrWaveform, IsReadInPiecesUntilTheShortRead) {
  const Bytes waveform = Pattern(GetParam().bytes);
  scanner.SetMicrWaveform(waveform);
  EXPECT_EQ(scan->ReadMicrWaveformData(), 0);
  EXPECT_EQ(Waveform(), waveform);
  EXPECT_EQ(CountCommands(kMicrRead), GetParam().reads);
}

// Three full pieces need a fourth READ, as a full piece does not tell that it was the last. With
// 100 bytes over, the second READ has a residue of 65436 and ends the loop itself. No data at all
// still costs one READ.
INSTANTIATE_TEST_SUITE_P(Sizes, MicrWaveform,
                         ::testing::Values(WaveformCase{"ThreeWholePieces", 3 * 65536, 4},
                                           WaveformCase{"OnePieceOf536", 536, 1},
                                           WaveformCase{"APieceAndABit", 65536 + 100, 2}, WaveformCase{"Empty", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadersTest, AResidueOf65000LeavesTheFirst536BytesOfTheBlock) {
  // Scripted: the block is zeros, the residue as the scanner states it.
  scanner.Fail(kMicrRead, ScannerSimulator::kCheckCondition, scansim::ShortReadSense(65000));
  // The short read arrives as a check condition, yet it marks the end of the data and the call
  // returns 0. 65536 - 65000 leaves 536 bytes.
  EXPECT_EQ(scan->ReadMicrWaveformData(), 0);
  EXPECT_EQ(scan->MicrWaveform().dwDataLength, 536u);
}

TEST_F(ReadersTest, AResidueBeyondTheBlockAddsNothing) {
  const Bytes first = Pattern(65536);
  scanner.SetMicrWaveform(first);
  ASSERT_EQ(scan->ReadMicrWaveformData(), 0);
  ASSERT_EQ(Waveform(), first);
  // 65536 - 70000 would be negative, so the piece must be dropped and not used as a length. The
  // full waveform read before it shows that the result was emptied too.
  scanner.Fail(kMicrRead, ScannerSimulator::kCheckCondition, scansim::ShortReadSense(70000));
  EXPECT_EQ(scan->ReadMicrWaveformData(), 0);
  EXPECT_EQ(Waveform(), Bytes{}) << "nothing appended for a residue above 65536, to a sheet that starts empty";
}

// Each sheet's waveform is its own: the sheet before's is not carried on.
TEST_F(ReadersTest, EachSheetsWaveformStartsEmpty) {
  const Bytes first = Pattern(700);
  scanner.SetMicrWaveform(first);
  ASSERT_EQ(scan->ReadMicrWaveformData(), 0);
  ASSERT_EQ(Waveform(), first);
  // The second waveform is shorter than the first, so bytes left over from the 700 would show in
  // the length.
  const Bytes second(300, 0x5A);
  scanner.SetMicrWaveform(second);
  ASSERT_EQ(scan->ReadMicrWaveformData(), 0);
  EXPECT_EQ(Waveform(), second);
}

TEST_F(ReadersTest, AFailureWithoutIliIsReturnedAndLosesTheWaveform) {
  scanner.SetMicrWaveform(Pattern(65536));
  ASSERT_EQ(scan->ReadMicrWaveformData(), 0);
  ASSERT_EQ(scan->MicrWaveform().dwDataLength, 65536u);
  // This sense has no ILI bit, so it is a real failure and not the end of the data: the status
  // goes back to the caller and the 65536 bytes from the earlier call are gone.
  scanner.Fail(kMicrRead, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(4, 0x44, 0));
  vyrtest::LogCapture log;
  EXPECT_EQ(scan->ReadMicrWaveformData(), ScannerSimulator::kCheckCondition);
  EXPECT_EQ(scan->MicrWaveform().dwDataLength, 0u);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::ReadMicrWaveformData, ExecRead failed(2)"));
}

TEST_F(ReadersTest, TheWaveformIsPushedOnlyWithTheMicrBit) {
  ScanSettings settings;
  ApplyScanSettings(*scan, settings);
  scanner.SetMicrWaveform(Pattern(700));
  // Without the bit the call still returns 0, so success does not mean that anything was read or
  // queued.
  EXPECT_EQ(scan->PushMicrWaveformResult(), 0);
  EXPECT_EQ(CountCommands(kMicrRead), 0);
  EXPECT_TRUE(DrainQueue(scan->ScanQueue()).empty());

  ASSERT_TRUE(scan->OptionControlAt(CVyrSetting::SCANNER, 0, 0)->SetValue(CVyrDefineScanModeData::Micr, 1));
  scan->SetReadNow(true);
  ASSERT_EQ(scan->PushMicrWaveformResult(), 0);
  EXPECT_EQ(CountCommands(kMicrRead), 1);
  // Messages popped from the queue belong to the popper; the unique_ptrs delete them even if an
  // assertion leaves the test early.
  std::vector<std::unique_ptr<CVyrMsg>> messages;
  CVyrMsg* raw = nullptr;
  while (scan->ScanQueue().Pop(raw, 0)) messages.emplace_back(raw);
  ASSERT_EQ(messages.size(), 1u);
  auto* pointer = dynamic_cast<CVyrTagPtrMsg<tagMICRWAVEFORMRESULT>*>(messages[0].get());
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->GetTagID(), VYR_MICR_WAVEFORM_RESULT);
  const tagMICRWAVEFORMRESULT& pushed = **pointer;
  EXPECT_EQ(pushed.cbSize, 328u);
  EXPECT_EQ(pushed.WaveformInfo.cbSize, 304u);
  EXPECT_EQ(Bytes(pushed.lpData, pushed.lpData + pushed.dwDataLength), Pattern(700));
  // The next sheet's read refills the scan object's own buffer, so a queued record that shared it
  // would change before the host saw it.
  EXPECT_NE(pushed.lpData, scan->MicrWaveform().lpData) << "a copy of its own";
}

// ---------------------------------------------------------------- lamp-off

CVyrImageRasterAndInformation* Block(int32_t lines, uint8_t seed) {
  // The block is handed out as a raw pointer, to be passed on to CreateLampOffImageResult, which
  // takes it over.
  auto* image = new CVyrImageRasterAndInformation();
  EXPECT_TRUE(image->CreateImage(32, lines, 8));
  image->SetXResolution(200);
  image->SetYResolution(200);
  for (uint32_t i = 0; i < image->GetSize(); ++i) image->GetPtr()[i] = static_cast<uint8_t>(seed + i);
  return image;
}

TEST_F(ReadersTest, ThreeBlocksOf100LinesJoinTo300LinesInOrder) {
  std::vector<CVyrImageRasterAndInformation*> blocks = {Block(100, 1), Block(100, 50), Block(100, 99)};
  // The expected bytes are copied before the call, because the blocks may not be used once the
  // reader has taken them.
  Bytes expected;
  for (CVyrImageRasterAndInformation* block : blocks)
    expected.insert(expected.end(), block->GetPtr(), block->GetPtr() + block->GetSize());
  ASSERT_TRUE(scan->CreateLampOffImageResult(blocks));
  EXPECT_TRUE(blocks.empty()) << "the blocks are the reader's";
  const tagLAMPOFFIMAGERESULT& image = scan->LampOffImage();
  EXPECT_EQ(image.cbSize, 128u);
  EXPECT_EQ(image.lHeight, 300);
  EXPECT_EQ(image.lWidth, 32);
  EXPECT_EQ(image.lXResolution, 200);
  ASSERT_EQ(image.ullDataSize, expected.size());
  EXPECT_EQ(Bytes(image.lpData, image.lpData + image.ullDataSize), expected);

  // A second join replaces the first.
  std::vector<CVyrImageRasterAndInformation*> again = {Block(10, 7)};
  ASSERT_TRUE(scan->CreateLampOffImageResult(again));
  // The height is 10 and not 310: nothing is added to the earlier image.
  EXPECT_EQ(scan->LampOffImage().lHeight, 10);
}

TEST_F(ReadersTest, NoBlocksMakeNoLampOffImage) {
  std::vector<CVyrImageRasterAndInformation*> none;
  EXPECT_FALSE(scan->CreateLampOffImageResult(none));
  EXPECT_EQ(scan->LampOffImage().lpData, nullptr);
}

// ---------------------------------------------------------------- A3h

TEST_F(ReadersTest, TheScannerErrorOfTheReadResultsIsReadAndNotInterpreted) {
  scanner.SetReadResultError({0x12, 0x34});
  // The two bytes 12h 34h are not zero, yet the call returns 0: the return value tells only
  // whether the READ worked. The command's length field asks for just these 2 bytes.
  EXPECT_EQ(scan->GetScannerErrorInReadResult(), 0);
  EXPECT_EQ(Traffic(), std::vector<std::string>{"R 28 00 A3 00 00 00 00 00 02 00"});
  scanner.Fail({0x28, 0x00, 0xA3}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(4, 0x44, 0));
  vyrtest::LogCapture log;
  EXPECT_EQ(scan->GetScannerErrorInReadResult(), ScannerSimulator::kCheckCondition);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::GetScannerErrorInReadResult, Check Error(2)"));
}

}  // namespace
}  // namespace acqtest
