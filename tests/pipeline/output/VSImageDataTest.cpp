// The page object of the host: its 16 operations in their positions, from
// C++ and through the public header's C table, and Release with pages in
// memory and in a temporary file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ImageDataFromC.h"
#include "OutputStageTestSupport.h"
#include "common/TestSupport.h"
#include "platform/Platform.h"

namespace {

// Neither the page nor the object is deleted by any test; each test ends with Release instead.
// Pointers taken from the object are read before that call.
CVSImageData* Wrap(CVyrStoreImage* page) {
  auto* object = new CVSImageData();
  object->SetImage(page);
  return object;
}

// The two extra words get different values, and the C table test later expects position 1 to
// answer the 16.
CVyrStoreImage* GrayPage(int32_t width, int32_t height) {
  auto* page = new CVyrStoreImage();
  EXPECT_TRUE(page->CreateImage(width, height, 8));
  page->SetXResolution(300);
  page->SetYResolution(300);
  page->m_vyrImageInfo.lExtra1 = 16;
  page->m_vyrImageInfo.lExtra2 = 20;
  return page;
}

TEST(ImageData, AnA4GrayPageReportsItsGeometry) {
  CVSImageData* object = Wrap(GrayPage(2480, 3508));
  IVSImageData* image = object;
  EXPECT_EQ(image->GetWidth(), 2480);
  EXPECT_EQ(image->GetHeight(), 3508);
  EXPECT_EQ(image->GetSpp(), 1);
  EXPECT_EQ(image->GetBps(), 8);
  EXPECT_EQ(image->GetCompType(), 0);
  // The size is compared with the line length times the height, not with 2480 * 3508 = 8699840, so
  // the check holds whether or not lines are padded.
  EXPECT_EQ(image->GetSize(), image->GetSync() * image->GetHeight());
  EXPECT_EQ(image->GetXResolution(), 300);
  EXPECT_EQ(image->GetFileType(), 0);
  // The getter hands out the raster's own memory, not a copy.
  EXPECT_EQ(image->GetBuffer(), object->GetImage()->GetPtr());
  EXPECT_EQ(image->Release(), 0);
}

TEST(ImageData, AJpegPageReportsItsStreamLength) {
  auto* page = new CVyrStoreImage();
  ASSERT_TRUE(page->CreateImage(100, 80, 24));
  ASSERT_TRUE(page->SetCompType(COMPTYPE_JPEG));
  // Uncompressed, 100 * 80 pixels at 24 bits need at least 24000 bytes, so an answer of 4321 can
  // come only from this call and not from the geometry.
  ASSERT_TRUE(page->SetSize(4321));
  IVSImageData* image = Wrap(page);
  EXPECT_EQ(image->GetCompType(), 128);
  EXPECT_EQ(image->GetSize(), 4321);
  image->Release();
}

TEST(ImageData, TheCTableGivesWhatTheGettersGive) {
  CVyrStoreImage* page = GrayPage(33, 7);
  page->SetCompType(0);
  page->m_vyrImageInfo.lCompArgument = 90;
  page->m_vyrImageInfo.lRGBOrder = 1;
  CVSImageData* object = Wrap(page);
  IVSImageData* image = object;
  // The index is the table position. Position 0 is a pointer and is compared on its own, so its
  // slot holds a filler. Everything is read now because the C side releases the object.
  const int32_t expected[15] = {0,
                                image->GetInfoWord16(),
                                image->GetInfoWord20(),
                                image->GetWidth(),
                                image->GetHeight(),
                                image->GetSync(),
                                image->GetSize(),
                                image->GetBps(),
                                image->GetSpp(),
                                image->GetRGBOrder(),
                                image->GetXResolution(),
                                image->GetYResolution(),
                                image->GetFileType(),
                                image->GetCompType(),
                                image->GetCompArgument()};
  uint8_t* const buffer = image->GetBuffer();
  VyrCImageDataAnswers answers{};
  // The C side calls every position and, last, Release.
  ASSERT_EQ(VyrCallImageDataFromC(static_cast<IVSImageData*>(object), &answers), 0);
  EXPECT_EQ(answers.buffer, buffer);
  for (int slot = 1; slot <= 14; ++slot) EXPECT_EQ(answers.values[slot], expected[slot]) << "slot " << slot;
  // The comparison above would also pass if both ways gave the same wrong value; these fixed
  // numbers rule that out for two positions.
  EXPECT_EQ(answers.values[1], 16);
  EXPECT_EQ(answers.values[14], 90);
}

// A page whose image is in a temporary file of its own.
struct FilePage {
  // There is no destructor: the page must be handed to Wrap and released by the test. The folder
  // must outlive this struct's use, since the file lies in it.
  explicit FilePage(const vyrtest::TempFolder& folder) : path(folder.File("page.tmp")) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    // This writes 11 bytes without a terminator, the number given as ullDataSize below.
    std::fputs("image bytes", file);
    std::fclose(file);
    page = new CVyrStoreImage();
    tagFILEINFORMATION& info = page->m_AssistantInformation.FileInfo;
    info.ImageInfo.lFileType = VYR_FILETYPE_TEMPFILE;
    info.ImageInfo.lWidth = 640;
    info.ImageInfo.lHeight = 480;
    info.ImageInfo.ullDataSize = 11;
    std::snprintf(info.szFilePath, sizeof(info.szFilePath), "%s", path.c_str());
    // The file type is set here as well as in the file information, so both records agree.
    page->m_vyrImageInfo.lFileType = VYR_FILETYPE_TEMPFILE;
  }
  std::string path;
  CVyrStoreImage* page;
};

TEST(ImageData, AFileModePageAnswersFromItsFile) {
  vyrtest::TempFolder folder;
  FilePage file(folder);
  IVSImageData* image = Wrap(file.page);
  EXPECT_EQ(image->GetFileType(), 1);
  EXPECT_EQ(image->GetWidth(), 640);
  EXPECT_EQ(image->GetHeight(), 480);
  EXPECT_EQ(image->GetSize(), 11);
  ASSERT_NE(image->GetBuffer(), nullptr);
  // In file mode the buffer holds the path as text rather than pixels, hence the cast.
  EXPECT_STREQ(reinterpret_cast<const char*>(image->GetBuffer()), file.path.c_str());
  ASSERT_TRUE(vyr::platform::RemoveFile(file.path));
  // The same object answered a path a moment ago, so the file's existence is tested at the call
  // and not remembered.
  EXPECT_EQ(image->GetBuffer(), nullptr) << "a path whose file is gone is no image";
  image->Release();
}

TEST(ImageData, ReleaseInAnOrdinaryHostRemovesTheFile) {
  vyrtest::TempFolder folder;
  FilePage file(folder);
  Wrap(file.page)->Release();
  EXPECT_FALSE(vyr::platform::FileExists(file.path));
}

// The name may stand anywhere in the path, with text before or after it, as in
// "MyVyrVSExe.exe.bak". A missing last letter is enough to fail, and null is answered with false.
TEST(ImageData, TheFileKeepingHostIsFoundInAnyCase) {
  EXPECT_TRUE(CVSImageData::IsFileKeepingHost("C:\\Program Files\\Scan\\VyrVSExe.exe"));
  EXPECT_TRUE(CVSImageData::IsFileKeepingHost("/opt/scan/vYRvsexE.EXE"));
  EXPECT_TRUE(CVSImageData::IsFileKeepingHost("C:\\x\\MyVyrVSExe.exe.bak"));
  EXPECT_FALSE(CVSImageData::IsFileKeepingHost("C:\\x\\VyrVSExe.ex"));
  EXPECT_FALSE(CVSImageData::IsFileKeepingHost("C:\\x\\VyrVS.exe"));
  EXPECT_FALSE(CVSImageData::IsFileKeepingHost(nullptr));
}

TEST(ImageData, AnEmptyObjectAnswersZeroAndReleasesItself) {
  // The object must come from new, because Release frees it even when SetImage was not called.
  IVSImageData* image = new CVSImageData();
  EXPECT_EQ(image->GetBuffer(), nullptr);
  EXPECT_EQ(image->GetWidth(), 0);
  EXPECT_EQ(image->GetSize(), 0);
  EXPECT_EQ(image->Release(), 0);
}

}  // namespace
