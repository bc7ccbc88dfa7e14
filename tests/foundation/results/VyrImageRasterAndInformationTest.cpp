// The image with results: shared results, step states, side data (file
// mode, hole and contour handles, location, outline) through copies, moves
// and appends, and the folio merge of two images.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/image/ImageTempFolder.h"
#include "common/LogCapture.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "platform/Platform.h"

namespace {

using Image = CVyrImageRasterAndInformation;

// ------------------------------------------------------------ counting fakes

std::atomic<int> g_contourReleases{0};
// For a contour release 1 means success and 0 failure, the reverse of the hole close below. The
// failing one counts its calls too, so tests can see that it was tried.
int32_t CountingRelease(void*) {
  g_contourReleases.fetch_add(1);
  return 1;
}
int32_t FailingRelease(void*) {
  g_contourReleases.fetch_add(1);
  return 0;
}

std::atomic<int> g_holeCloses{0};
// A hole close returns 0 for success; -1 in the failing variant makes the holder keep its handle.
int32_t CountingClose(void*) {
  g_holeCloses.fetch_add(1);
  return 0;
}
int32_t FailingClose(void*) { return -1; }

// The number only serves as an identity to compare. The fakes ignore their argument, so nothing
// dereferences it.
void* FakeHandle(uintptr_t value) { return reinterpret_cast<void*>(value); }

class VyrImageWithResultsTest : public ::testing::Test {
 protected:
  // The counters are globals and outlive a single test, so they must start at 0 each time for the
  // absolute counts below to hold.
  void SetUp() override {
    g_contourReleases = 0;
    g_holeCloses = 0;
  }

  // An 8-bit image of the given size whose bytes count up from `first`.
  static std::unique_ptr<Image> GrayImage(int32_t width, int32_t height, uint8_t first = 0) {
    auto image = std::make_unique<Image>();
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(image->CreateImage(width, height, 8));
    // The bytes run on across lines, so a 4 by 3 image starting at 100 holds 100 to 111. The cast
    // wraps past 255.
    for (uint32_t i = 0; i < image->GetSize(); ++i) image->GetPtr()[i] = static_cast<uint8_t>(first + i);
    return image;
  }

  // A file-mode description of an 8-bit image stored in `path`.
  static tagFILEINFORMATION FileRecord(const std::string& path, int32_t width, int32_t height) {
    tagFILEINFORMATION record;
    record.ImageInfo.lWidth = width;
    record.ImageInfo.lHeight = height;
    // With eight bits and one sample per pixel a line takes exactly as many bytes as it has
    // pixels.
    record.ImageInfo.lSync = width;
    record.ImageInfo.lBps = 8;
    record.ImageInfo.lSpp = 1;
    record.ImageInfo.lXResolution = 600;
    record.ImageInfo.lYResolution = 400;
    // One factor is widened first, so the product is computed in 64 bits.
    record.ImageInfo.ullDataSize = static_cast<uint64_t>(width) * height;
    record.ImageInfo.lFileType = VYR_FILETYPE_TEMPFILE;
    std::strcpy(record.szFilePath, path.c_str());
    return record;
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps the bytes and the length exact. The stream closes when the helper returns,
    // so the file is complete for the code that opens it next.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, so a missing copy fails the comparison
    // of contents.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // gtest builds a new fixture object for each test, so this folder object is made anew as well.
  vyrtest::ImageTempFolder m_temp;
};

// ------------------------------------------------------------ construction and states

TEST_F(VyrImageWithResultsTest, NewImageHasItsOwnResultsAndNoStepSelected) {
  Image image;
  EXPECT_TRUE(image.HasBlock());
  // The results live in a counted block that images can share; a new image is the single user of
  // its own.
  EXPECT_EQ(image.GetUseCount(), 1u);
  for (int id = 0; id < Image::kProcessCount; ++id) {
    EXPECT_EQ(image.GetProcessFlag(id), VYR_PROCESS_NOTSELECTED) << id;
  }
  // Each nested record states its size in bytes, and the constructor has to fill in all of them. A
  // changed layout shows up here first.
  EXPECT_EQ(image.m_AssistantInformation.cbSize, 536u);
  EXPECT_EQ(image.m_AssistantInformation.ImageLocation.cbSize, 32u);
  EXPECT_EQ(image.m_AssistantInformation.FileInfo.ImageInfo.cbSize, 392u);
  EXPECT_EQ(image.m_AssistantInformation.OutlineInfo.cbSize, 64u);
  EXPECT_EQ(image.GetFileType(), 0u);
}

TEST_F(VyrImageWithResultsTest, StepIdsOutsideTheListAreIgnored) {
  Image image;
  image.SetProcessFlag(-1, VYR_PROCESS_DONE);
  // The ids run from 0 to kProcessCount - 1, so this and -1 are the nearest invalid ones. Writes
  // to them are dropped, and reads answer "not selected".
  image.SetProcessFlag(Image::kProcessCount, VYR_PROCESS_DONE);
  image.SetProcessFlag(55, VYR_PROCESS_DONE);
  EXPECT_EQ(image.GetProcessFlag(-1), VYR_PROCESS_NOTSELECTED);
  EXPECT_EQ(image.GetProcessFlag(Image::kProcessCount), VYR_PROCESS_NOTSELECTED);
  EXPECT_EQ(image.GetProcessFlag(55), VYR_PROCESS_DONE);
  // The neighbour is read to show that the write to 55 touched that one step.
  EXPECT_EQ(image.GetProcessFlag(54), VYR_PROCESS_NOTSELECTED);
}

// ------------------------------------------------------------ copies

TEST_F(VyrImageWithResultsTest, CopySharesResultsAndDuplicateDoesNot) {
  // Results, step states and side data are all filled in here, because Copy and Duplicate differ
  // in the results alone.
  auto source = GrayImage(4, 3, 10);
  source->SetProcessFlag(Image::kProcessGrc, VYR_PROCESS_DONE);
  source->m_AssistantInformation.nProcessedGamma = GRAY_GAMMA_PROCESSED;
  source->m_AssistantInformation.nBinarizeMode = 101;
  source->SetImageLocationUpperLeft(7, 8);
  ASSERT_TRUE(source->SetResolutionResultDPI(300));

  Image copy;
  ASSERT_TRUE(copy.Copy(*source));
  // Written through the copy, the side reaches the source as well, because both use one results
  // block. Code that must not disturb the source needs Duplicate.
  ASSERT_TRUE(copy.SetSide(1));
  EXPECT_EQ(source->GetAdditionalImageInformation()->nSide, 1);  // the copy's result is the source's
  EXPECT_EQ(copy.GetUseCount(), 2u);

  Image duplicate;
  ASSERT_TRUE(duplicate.Duplicate(*source));
  EXPECT_EQ(duplicate.GetResolutionResultDPI(), 300);
  ASSERT_TRUE(duplicate.SetWindowID(9));
  // The duplicate's block started with the same contents, as the 300 shows, but a later write
  // stays in it and the source keeps 0.
  EXPECT_EQ(source->GetAdditionalImageInformation()->nWindowID, 0);
  EXPECT_EQ(duplicate.GetUseCount(), 1u);

  // These parts are handled alike by both methods: pixels in a buffer of their own, with step
  // states and side data carried over by value.
  for (Image* image : {&copy, &duplicate}) {
    ASSERT_EQ(image->GetSize(), 12u);
    EXPECT_NE(image->GetPtr(), source->GetPtr());
    EXPECT_EQ(std::memcmp(image->GetPtr(), source->GetPtr(), 12), 0);
    EXPECT_EQ(image->GetProcessFlag(Image::kProcessGrc), VYR_PROCESS_DONE);
    EXPECT_EQ(image->GetProcessedGamma(), GRAY_GAMMA_PROCESSED);
    EXPECT_EQ(image->GetBinarizeMode(), 101u);
    EXPECT_EQ(image->GetImageLocationULX(), 7);
    EXPECT_EQ(image->GetImageLocationULY(), 8);
  }
}

TEST_F(VyrImageWithResultsTest, AssignmentSharesResultsAndLeavesSideDataAlone) {
  auto source = GrayImage(2, 2, 1);
  source->SetImageLocationDegree(90);
  Image target;
  target.SetImageLocationDegree(180);
  // Unlike Copy, the assignment operator takes pixels and shares results but leaves the side data,
  // so the target keeps its own 180 degrees.
  target = *source;
  EXPECT_EQ(target.GetDetectedInformation(), source->GetDetectedInformation());
  EXPECT_EQ(target.GetImageLocationDegree(), 180);
  ASSERT_EQ(target.GetSize(), 4u);
  // The source bytes are 1 to 4, so the last one shows that the whole buffer arrived.
  EXPECT_EQ(target.GetPtr()[3], 4);
}

TEST_F(VyrImageWithResultsTest, CopyDetectedInformationKeepsWhatTheSourceLacks) {
  Image target;
  MARGINRESULT margin;
  margin.LeftMargin = 11;
  // Only the target has a margin result. A missing result in the source must not erase it.
  target.SetMarginResult(&margin);
  Image source;
  DETECTMICRRESULT micr;
  std::strcpy(micr.szText, "C0001");
  source.SetMicrResult(&micr);
  target.CopyDetectedInformation(source);
  EXPECT_TRUE(target.IsNullMicrResult());  // the MICR result is never copied
  EXPECT_EQ(target.GetMarginResult()->LeftMargin, 11);

  // The second round gives the source something to pass on, which shows that the first call
  // changed nothing for lack of results and not because copying does not work.
  ASSERT_TRUE(source.SetColorOrGrayImageMode(kImageModeColor));
  BARCODERESULT barcodes;
  ASSERT_TRUE(barcodes.AllocateEntries(1));
  ASSERT_TRUE(barcodes.lpBarcodeData[0].SetText("X"));
  ASSERT_TRUE(source.SetBarcodeResult(&barcodes));
  target.CopyDetectedInformation(source);
  EXPECT_EQ(target.GetColorOrGrayImageMode(), kImageModeColor);
  // Results go over as separate objects here, so the two images can be changed or destroyed
  // independently, unlike after Copy.
  EXPECT_NE(target.GetBarcodeResult(), source.GetBarcodeResult());
  EXPECT_STREQ(target.GetBarcodeResult()->lpBarcodeData[0].lpszText, "X");
  EXPECT_EQ(target.GetMarginResult()->LeftMargin, 11);
}

// ------------------------------------------------------------ file mode

TEST_F(VyrImageWithResultsTest, FileModeAnswersFromTheFile) {
  const std::string path = m_temp.File("enlarged.raw");
  WriteFile(path, std::string(6, 'p'));
  Image image;
  // The image's own record says 2 by 2 with one bit, while the file says 3 by 2 with eight, so
  // each getter reveals which of the two it answers from.
  ASSERT_TRUE(image.CreateImage(2, 2, 1));
  tagFILEINFORMATION record = FileRecord(path, 3, 2);
  // Moving empties the caller's record. If both kept the path, the file could be deleted by one
  // while the other still needed it.
  image.m_AssistantInformation.MoveFileInfo(record);
  EXPECT_FALSE(record.HasFile());  // the file has one owner
  ASSERT_TRUE(image.IsFileMode());
  EXPECT_EQ(image.GetFileType(), 1u);
  EXPECT_EQ(image.GetWidth(), 3u);
  EXPECT_EQ(image.GetHeight(), 2u);
  EXPECT_EQ(image.GetBps(), 8u);
  EXPECT_EQ(image.GetXResolution(), 600u);
  EXPECT_EQ(image.GetSize(), 6u);
  // In file mode GetPtr yields the path text, not pixels. Code that walks GetSize() bytes from it
  // must ask IsFileMode first.
  EXPECT_STREQ(reinterpret_cast<const char*>(image.GetPtr()), path.c_str());
  EXPECT_EQ(image.GetImageInfo()->ullDataSize, 6u);
  // The pointer leads into the image's own FileInfo, so it is of use only as long as that record
  // keeps the path.
  EXPECT_EQ(reinterpret_cast<const char*>(image.GetImageInfo()->lpData),
            image.m_AssistantInformation.FileInfo.szFilePath);
  // Ending file mode also removes the file from disk. The image's own 2 by 2 record was kept
  // underneath and answers again.
  image.m_AssistantInformation.DeleteFileInfo();
  EXPECT_FALSE(vyr::platform::FileExists(path));
  EXPECT_EQ(image.GetWidth(), 2u);  // back to its own record
}

TEST_F(VyrImageWithResultsTest, CopyingAFileModeImageGivesEachItsOwnFile) {
  const std::string path = m_temp.File("enlarged.raw");
  WriteFile(path, "ABCDEF");
  auto source = std::make_unique<Image>();
  tagFILEINFORMATION record = FileRecord(path, 3, 2);
  source->m_AssistantInformation.SetFileInfo(record);
  auto copy = std::make_unique<Image>();
  vyrtest::LogCapture log;
  // gtest evaluates what is streamed behind the assertion only when it fails, so the lambda
  // gathers the log lines just for that case.
  ASSERT_TRUE(copy->Copy(*source)) << [&log] {
    std::string lines;
    for (const std::string& line : log.Texts()) lines += line + "\n";
    return lines;
  }();
  ASSERT_TRUE(copy->IsFileMode());
  // The path is copied into a string because the image that holds it is destroyed before the last
  // checks.
  const std::string copyPath = copy->m_AssistantInformation.FileInfo.szFilePath;
  EXPECT_NE(copyPath, path);
  EXPECT_EQ(ReadFile(copyPath), "ABCDEF");
  EXPECT_EQ(copy->GetWidth(), 3u);
  // The images go one after the other, with the disk checked in between: the first takes its own
  // file with it, the second still has its file, and at the end nothing is left over.
  source.reset();
  EXPECT_FALSE(vyr::platform::FileExists(path));
  EXPECT_TRUE(vyr::platform::FileExists(copyPath));
  copy.reset();
  EXPECT_FALSE(vyr::platform::FileExists(copyPath));
  EXPECT_TRUE(m_temp.Files().empty());
}

TEST_F(VyrImageWithResultsTest, FailedFileCopyLeavesNoEmptyTemporaryFile) {
  // Capturing starts before the calls, since the failure is logged while they run.
  vyrtest::LogCapture log;
  // The record names a file that was never written, which makes the copy on disk fail.
  tagFILEINFORMATION record = FileRecord(m_temp.File("missing.raw"), 3, 2);
  Image image;
  EXPECT_FALSE(image.m_AssistantInformation.CopyFileInfo(record));
  EXPECT_FALSE(image.IsFileMode());
  EXPECT_TRUE(m_temp.Files().empty());
  bool logged = false;
  for (const std::string& line : log.Texts()) {
    // Comparing from position 0 requires the line to begin with this text; what follows the open
    // bracket is left unchecked.
    logged = logged || line.rfind("tagASSISTANTINFORMATION::CopyFileInfo, CopyFile failed(", 0) == 0;
  }
  EXPECT_TRUE(logged);

  // The image copy reports the failure rather than a copy without bytes.
  Image source;
  source.m_AssistantInformation.SetFileInfo(record);
  Image copy;
  EXPECT_FALSE(copy.Copy(source));
  EXPECT_TRUE(m_temp.Files().empty());
  source.m_AssistantInformation.FileInfo.Zero();  // nothing to delete
}

TEST_F(VyrImageWithResultsTest, AssigningFromAFileModeImageCopiesNoPathAsPixels) {
  const std::string path = m_temp.File("enlarged.raw");
  WriteFile(path, std::string(600, 'z'));
  Image source;
  // The record states 600 bytes, while the image's pointer leads to a short path. Pairing the two
  // in the assignment would read far past the path.
  tagFILEINFORMATION record = FileRecord(path, 30, 20);
  source.m_AssistantInformation.SetFileInfo(record);
  auto target = GrayImage(2, 2);
  *target = source;
  EXPECT_EQ(target->GetSize(), 4u);  // its own bytes, not 600 read from the path text
}

// ------------------------------------------------------------ attach and append

TEST_F(VyrImageWithResultsTest, AttachMovesEverythingOutOfTheSource) {
  const std::string path = m_temp.File("band.raw");
  WriteFile(path, "xy");
  auto source = GrayImage(4, 2, 5);
  ASSERT_TRUE(source->SetSide(1));
  source->SetProcessFlag(3, VYR_PROCESS_DONE);
  tagFILEINFORMATION record = FileRecord(path, 2, 1);
  source->m_AssistantInformation.SetFileInfo(record);
  // The new holder starts with one reference, which SetContourHandle takes over without adding
  // another; the count is still 1 after the move.
  auto* contour = new CContourHandle(FakeHandle(0x44), CountingRelease);
  source->SetContourHandle(contour);

  Image target;
  target.Attach(*source);
  EXPECT_FALSE(source->HasBlock());
  // The qualified call asks the raster base directly and so bypasses file mode; the pixel buffer
  // itself must have left the source.
  EXPECT_EQ(source->CVyrImageRaster::GetSize(), 0u);
  EXPECT_EQ(source->m_vyrImageInfo.lWidth, 0);
  EXPECT_FALSE(source->IsFileMode());
  EXPECT_EQ(source->GetContourHandle(), nullptr);
  EXPECT_EQ(target.GetAdditionalImageInformation()->nSide, 1);
  // A count of 1 tells a move from sharing: the source let go of the block when the target took
  // it.
  EXPECT_EQ(target.GetUseCount(), 1u);
  EXPECT_EQ(target.GetProcessFlag(3), VYR_PROCESS_DONE);
  EXPECT_EQ(target.GetContourHandle(), contour);
  EXPECT_EQ(contour->GetUseCount(), 1u);
  EXPECT_TRUE(target.IsFileMode());
  // Destroying the emptied source must neither delete the file nor release the contour, because
  // both now belong to the target.
  source.reset();
  EXPECT_TRUE(vyr::platform::FileExists(path));
  EXPECT_EQ(g_contourReleases.load(), 0);
}

TEST_F(VyrImageWithResultsTest, PutContentAppendsTheBandAndItsResults) {
  auto page = GrayImage(4, 2, 0);
  // The band is released from its unique_ptr because PutContent takes it over. The variable is
  // passed by reference and comes back null, so the caller cannot use or delete the band again.
  auto* band = GrayImage(4, 3, 100).release();
  DETECTSLANTRESULT slant;
  slant.SlantVector = {1, 2};
  band->SetDetectSlantResult(&slant);
  band->SetProcessFlag(7, VYR_PROCESS_DONE);
  band->m_AssistantInformation.bRequestSense = 1;
  ASSERT_TRUE(page->PutContent(band));
  EXPECT_EQ(band, nullptr);
  // Two lines and three lines of four bytes make five lines and 20 bytes.
  EXPECT_EQ(page->GetHeight(), 5u);
  EXPECT_EQ(page->GetSize(), 20u);
  // The band's results, step state and sense mark are merged into the page, which had none of them
  // before.
  EXPECT_EQ(page->GetDetectSlantResult()->SlantVector.y, 2);
  EXPECT_EQ(page->GetProcessFlag(7), VYR_PROCESS_DONE);
  EXPECT_EQ(page->m_AssistantInformation.bRequestSense, 1);
  uint8_t bytes[20];
  // The position may be anywhere after the append, so reading starts from an explicit seek.
  ASSERT_TRUE(page->Seek(0, SEEK_SET));
  ASSERT_EQ(page->Read(bytes, 20), 20u);
  EXPECT_EQ(bytes[7], 7);
  // The page's bytes 0 to 7 come first and the band's 100 to 111 follow without a gap: byte 8 is
  // 100, byte 19 is 111.
  EXPECT_EQ(bytes[8], 100);
  EXPECT_EQ(bytes[19], 111);
  // A variable is needed because the parameter is a reference to a pointer. A null band is
  // refused.
  Image* none = nullptr;
  EXPECT_FALSE(page->PutContent(none));
}

// ------------------------------------------------------------ contour

TEST_F(VyrImageWithResultsTest, SharedContourIsReleasedOnceByItsLastImage) {
  auto first = GrayImage(2, 2);
  auto second = std::make_unique<Image>();
  auto* contour = new CContourHandle(FakeHandle(0x10), CountingRelease);
  first->SetContourHandle(contour);
  // Copy shares the holder and raises its count to 2, in contrast to the pixels, which are
  // duplicated.
  ASSERT_TRUE(second->Copy(*first));
  EXPECT_EQ(second->GetContourHandle(), contour);
  EXPECT_EQ(contour->GetUseCount(), 2u);
  first.reset();
  // Dropping one of two references must leave the handle open for the image that remains.
  EXPECT_EQ(g_contourReleases.load(), 0);
  EXPECT_EQ(contour->GetUseCount(), 1u);
  second.reset();  // deletes the holder: LeakSanitizer checks
  EXPECT_EQ(g_contourReleases.load(), 1);
}

TEST_F(VyrImageWithResultsTest, ReleaseFailureIsLoggedAndTheHolderStillGoes) {
  vyrtest::LogCapture log;
  auto image = std::make_unique<Image>();
  image->SetContourHandle(new CContourHandle(FakeHandle(0x11), FailingRelease));
  image.reset();
  // The release is tried exactly once. A failure is logged but does not keep the holder alive,
  // since no image refers to it any more.
  EXPECT_EQ(g_contourReleases.load(), 1);
  EXPECT_TRUE(log.Contains("CContourHandle::CloseHandle, RELEASEWARPCORRECTIONHANDLE failed"));
}

TEST_F(VyrImageWithResultsTest, MovingASharedContourIntoItsOtherOwnerKeepsTheCountRight) {
  Image first;
  Image second;
  auto* contour = new CContourHandle(FakeHandle(0x12), CountingRelease);
  first.SetContourHandle(contour);
  // ShareContourHandle adds a reference of its own, while SetContourHandle takes over the one its
  // caller holds. Mixing the two up leaves the count one too high or too low.
  second.m_AssistantInformation.ShareContourHandle(contour);
  EXPECT_EQ(contour->GetUseCount(), 2u);
  // Both sides hold the same contour with count 2. The first gives up its old reference, which
  // leaves 1, and then takes over the second's without adding to it. Treating the holder as two
  // different ones would go wrong here.
  first.MoveAssistantInformation(second.m_AssistantInformation);
  EXPECT_EQ(second.GetContourHandle(), nullptr);
  EXPECT_EQ(contour->GetUseCount(), 1u);  // the source's reference went with it
  first.m_AssistantInformation.Clear();
  EXPECT_EQ(g_contourReleases.load(), 1);
}

// Two images on two threads drop their shares of one contour at the same
// moment: exactly one of them releases the handle and deletes the holder.
TEST_F(VyrImageWithResultsTest, ConcurrentDropsReleaseTheContourExactlyOnce) {
  // A race shows itself only now and then, so the drop is repeated many times.
  constexpr int kRounds = 2000;
  for (int round = 0; round < kRounds; ++round) {
    auto* contour = new CContourHandle(FakeHandle(0x20), CountingRelease);
    tagASSISTANTINFORMATION left, right;
    left.SetContourHandle(contour);
    right.ShareContourHandle(contour);
    // Each thread raises this counter and then spins until it reads 2, so the two Clear calls
    // start as close together as possible.
    std::atomic<int> ready{0};
    auto drop = [&ready](tagASSISTANTINFORMATION* side) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      side->Clear();
    };
    std::thread a(drop, &left);
    std::thread b(drop, &right);
    // Both threads must have ended before the count is read and before the locals they refer to go
    // out of scope at the end of the round.
    a.join();
    b.join();
    // The counter runs on through the rounds, so after round 0 it must be 1. A double release or a
    // missed one shows in the very round it happens.
    ASSERT_EQ(g_contourReleases.load(), round + 1);
  }
}

TEST_F(VyrImageWithResultsTest, DropOfAnAlreadyReleasedHolderDoesNothing) {
  CContourHandle stackHolder(FakeHandle(0x30), CountingRelease);
  CContourHandle* extra = &stackHolder;
  // The holder is on the stack, so its last reference must not go through Drop, which would delete
  // it. The extra reference lets Drop end at 1.
  stackHolder.AddReference();  // count 2
  CContourHandle::Drop(extra);
  // Drop nulls the caller's pointer even when other references remain, since that caller's share
  // is gone.
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(stackHolder.GetUseCount(), 1u);
  EXPECT_EQ(g_contourReleases.load(), 0);
  // Leaves with count 1: its destructor releases the handle once.
}

// ------------------------------------------------------------ hole handle

TEST_F(VyrImageWithResultsTest, HoleHandleHasOneOwnerThroughMovesAndCopies) {
  auto source = std::make_unique<Image>();
  source->m_AssistantInformation.pHoleHandle = new CHoleHandle(CHoleHandle::kDuplex, FakeHandle(0x99), CountingClose);
  Image target;
  ASSERT_TRUE(target.MoveAssistantInformation(source->m_AssistantInformation));
  ASSERT_NE(target.m_AssistantInformation.pHoleHandle, nullptr);
  EXPECT_EQ(target.m_AssistantInformation.pHoleHandle->GetKind(), CHoleHandle::kDuplex);
  EXPECT_EQ(target.m_AssistantInformation.pHoleHandle->GetHandle(), FakeHandle(0x99));
  // The source keeps its holder object but without a handle, so its later destruction has nothing
  // to close.
  EXPECT_EQ(source->m_AssistantInformation.pHoleHandle->GetHandle(), nullptr);
  source.reset();
  EXPECT_EQ(g_holeCloses.load(), 0);

  Image copy;
  // The copy starts with a hole handle of its own, to show that copying closes it even though
  // nothing replaces it.
  copy.m_AssistantInformation.pHoleHandle = new CHoleHandle(CHoleHandle::kSimplex, FakeHandle(0x98), CountingClose);
  ASSERT_TRUE(copy.CopyAssistantInformation(target.m_AssistantInformation));
  EXPECT_EQ(copy.m_AssistantInformation.pHoleHandle, nullptr);  // a copy has none
  EXPECT_EQ(g_holeCloses.load(), 1);
  target.m_AssistantInformation.Clear();
  // The second close is that of handle 0x99, which went from the source to the target and was
  // closed nowhere on the way.
  EXPECT_EQ(g_holeCloses.load(), 2);
  EXPECT_EQ(target.m_AssistantInformation.pHoleHandle, nullptr);
}

TEST_F(VyrImageWithResultsTest, HoleHandleAttachCases) {
  vyrtest::LogCapture log;
  CHoleHandle own(CHoleHandle::kSimplex, FakeHandle(1), CountingClose);
  // Attaching a holder to itself must be noticed before anything is closed, or it would close the
  // handle it is meant to keep.
  EXPECT_TRUE(own.Attach(&own));
  EXPECT_EQ(own.GetHandle(), FakeHandle(1));
  CHoleHandle other(CHoleHandle::kSimplex, FakeHandle(2), CountingClose);
  EXPECT_TRUE(own.Attach(&other));  // own closed first, then taken over
  EXPECT_EQ(g_holeCloses.load(), 1);
  EXPECT_EQ(own.GetHandle(), FakeHandle(2));
  EXPECT_EQ(other.GetHandle(), nullptr);
  // Attaching null closes what is held and leaves the holder empty. This is the second close, of
  // handle 2.
  EXPECT_TRUE(own.Attach(nullptr));
  EXPECT_EQ(own.GetHandle(), nullptr);
  EXPECT_EQ(g_holeCloses.load(), 2);

  CHoleHandle failing(CHoleHandle::kDuplex, FakeHandle(3), FailingClose);
  CHoleHandle third(CHoleHandle::kDuplex, FakeHandle(4), CountingClose);
  // The own handle must be closed before the other one is taken. As that fails, nothing moves, and
  // both holders still have the handle they started with.
  EXPECT_FALSE(failing.Attach(&third));  // its own close failed: handle kept
  EXPECT_EQ(failing.GetHandle(), FakeHandle(3));
  EXPECT_EQ(third.GetHandle(), FakeHandle(4));
  EXPECT_TRUE(log.Contains("CHoleInformation::CloseHandle, ImgDeleteHole2_close failed"));
}

// ------------------------------------------------------------ outline

TEST_F(VyrImageWithResultsTest, OutlineIsCopiedWithItsOwnPoints) {
  VYRPOINT points[3] = {{1, 2}, {3, 4}, {5, 6}};
  // The points lie on the stack, so the stored outline has to copy them into an array of its own.
  tagOUTLINEINFORMATION record;
  record.ullValue = 77;
  record.lpPoints1 = points;
  record.nPointCount1 = 3;
  record.nPointCount2 = 4;  // a count without its array
  tagASSISTANTINFORMATION side;
  ASSERT_TRUE(side.SetOutlineInfo(record));
  ASSERT_NE(side.OutlineInfo.lpPoints1, points);
  EXPECT_EQ(side.OutlineInfo.lpPoints1[2].y, 6);
  EXPECT_EQ(side.OutlineInfo.ullValue, 77u);
  EXPECT_EQ(side.OutlineInfo.lpPoints2, nullptr);
  // The count of 4 is dropped along with the missing array, so a loop over the second list runs
  // zero times instead of reading through null.
  EXPECT_EQ(side.OutlineInfo.nPointCount2, 0);
  VYRPOINT* held = side.OutlineInfo.lpPoints1;
  // Releasing the old points first would free the very array that is to be copied, so the same
  // outline has to be recognised.
  ASSERT_TRUE(side.SetOutlineInfo(side.OutlineInfo));  // the held outline: unchanged
  EXPECT_EQ(side.OutlineInfo.lpPoints1, held);
}

// ------------------------------------------------------------ location

TEST_F(VyrImageWithResultsTest, RotationOfTheLocationWrapsAround) {
  struct Case {
    int32_t start, turn, expected;
  };
  // Results stay in 0 to 270: 0 - 90 is -90 and becomes 270, 180 + 540 is 720 and becomes 0, 90 -
  // 450 is -360 and becomes 0. The % operator of C++ keeps the sign, so negative sums need 360
  // added.
  const Case cases[] = {{90, 90, 180}, {270, 90, 0}, {0, -90, 270}, {180, 540, 0}, {90, -450, 0}};
  for (const Case& c : cases) {
    Image image;
    image.SetImageLocationDegree(c.start);
    image.RotateImageLocation(c.turn);
    EXPECT_EQ(image.GetImageLocationDegree(), c.expected) << c.start << "+" << c.turn;
  }
  Image image;
  image.SetImageLocationDegree(90);
  // Turns add up on the stored angle: 90 and three more quarter turns make 360, which is stored as
  // 0.
  for (int i = 0; i < 3; ++i) image.RotateImageLocation(90);
  EXPECT_EQ(image.GetImageLocationDegree(), 0);
}

TEST_F(VyrImageWithResultsTest, CutOutMovesTheSheetEdgesByRotation) {
  struct Case {
    int32_t degree;
    bool accepted;
    int32_t ulx, uly, lrx, lry;
  };
  // Cut (left 10, top 20, right 30, bottom 40) from a location (100, 200)-(1000, 2000).
  const Case cases[] = {{0, true, 110, 220, 970, 1960},
                        {90, true, 120, 230, 960, 1990},
                        {180, true, 130, 240, 990, 1980},
                        {270, true, 140, 210, 980, 1970},
                        {45, false, 100, 200, 1000, 2000}};
  // The four cuts differ, so a mixed-up edge shows. At 90 degrees the upper left moves by top and
  // right, (100 + 20, 200 + 30), and the lower right by bottom and left, (1000 - 40, 2000 - 10).
  // At 45 degrees the call is refused and the location stays untouched.
  for (const Case& c : cases) {
    Image image;
    image.SetImageLocationUpperLeft(100, 200);
    image.SetImageLocationLowerRight(1000, 2000);
    image.SetImageLocationDegree(c.degree);
    EXPECT_EQ(image.ChangeImageLocation_CutOut(10, 20, 30, 40), c.accepted) << c.degree;
    EXPECT_EQ(image.GetImageLocationULX(), c.ulx) << c.degree;
    EXPECT_EQ(image.GetImageLocationULY(), c.uly) << c.degree;
    EXPECT_EQ(image.GetImageLocationLRX(), c.lrx) << c.degree;
    EXPECT_EQ(image.GetImageLocationLRY(), c.lry) << c.degree;
  }
}

// ------------------------------------------------------------ folio merge

TEST_F(VyrImageWithResultsTest, FolioMergeDecidesWhetherBlankPageDetectionRunsAgain) {
  struct Case {
    int32_t leftResolution, rightResolution;
    bool leftHasResult, rightHasResult;
    uint32_t leftState, rightState;
    uint32_t expected;
  };
  const Case cases[] = {
      {200, 200, true, true, VYR_PROCESS_DONE, VYR_PROCESS_DONE, VYR_PROCESS_DONE},
      {200, 300, true, true, VYR_PROCESS_DONE, VYR_PROCESS_DONE, VYR_PROCESS_NOTYET},
      {200, 300, true, true, VYR_PROCESS_NOTSELECTED, VYR_PROCESS_NOTSELECTED, VYR_PROCESS_NOTSELECTED},
      {200, 300, true, true, VYR_PROCESS_NOTSELECTED, VYR_PROCESS_DONE, VYR_PROCESS_NOTYET},
      {200, 200, true, false, VYR_PROCESS_DONE, VYR_PROCESS_DONE, VYR_PROCESS_NOTYET},
  };
  // The step stays done only in the row where both halves have a result at the same resolution.
  // Unequal resolutions or a missing result set it back to "not yet", unless neither half had
  // selected the step, which leaves it unselected.
  for (const Case& c : cases) {
    Image left, right;
    BLANKPAGERESULT blank;
    blank.BlankPageDetectType = 1;
    blank.bIsBlankPage = 1;
    blank.BlankPageDetectXResolution = c.leftResolution;
    if (c.leftHasResult) left.SetBlankPageResult(&blank);
    // One local record serves both halves. Changing it after the first call must not reach the
    // left image, which therefore needs a copy of its own.
    blank.BlankPageDetectXResolution = c.rightResolution;
    blank.bIsBlankPage = 0;
    if (c.rightHasResult) right.SetBlankPageResult(&blank);
    left.SetProcessFlag(Image::kProcessBlankPageDetection, c.leftState);
    right.SetProcessFlag(Image::kProcessBlankPageDetection, c.rightState);
    left.MergeDetectedInformation(right, 1200);
    EXPECT_EQ(left.GetProcessFlag(Image::kProcessBlankPageDetection), c.expected)
        << c.leftResolution << "/" << c.rightResolution;
    // The left half's verdict of 1 stays after the merge, even where the right half says 0; the
    // step state is what tells that detection has to run again.
    EXPECT_EQ(left.GetBlankPageResult()->bIsBlankPage, 1);
  }
}

TEST_F(VyrImageWithResultsTest, FolioMergeKeepsTheAddOnTextDoneFromEitherHalf) {
  Image left, right;
  // Only the right half has done the step, so the result shows that its state is taken over by a
  // left half that had not selected it.
  right.SetProcessFlag(Image::kProcessAddonFilter, VYR_PROCESS_DONE);
  left.MergeDetectedInformation(right, 1200);
  EXPECT_EQ(left.GetProcessFlag(Image::kProcessAddonFilter), VYR_PROCESS_DONE);
  Image other;
  other.SetProcessFlag(Image::kProcessAddonFilter, VYR_PROCESS_NOTYET);
  // "Done" also wins over a left half that was still waiting, where the blank page step would be
  // set back to "not yet".
  other.MergeDetectedInformation(right, 1200);
  EXPECT_EQ(other.GetProcessFlag(Image::kProcessAddonFilter), VYR_PROCESS_DONE);
  Image neither;
  Image plain;
  neither.MergeDetectedInformation(plain, 1200);
  // With the step selected in neither half, the merge must not switch it on.
  EXPECT_EQ(neither.GetProcessFlag(Image::kProcessAddonFilter), VYR_PROCESS_NOTSELECTED);
}

}  // namespace
