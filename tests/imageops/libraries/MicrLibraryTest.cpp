// The two MICR readers through their entry points: a cheque at 300 dpi
// with its code line in the font's E-13B face read back exactly (gray,
// colour and 1-bit), fields, lengths and confidences as the reader hands
// them out, broken requests and blocks refused with nothing written past
// what the caller gave, and the exports.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/vyrmagread/VyrMagReadApi.h"
#include "runtime/vyrmoread/VyrMoReadApi.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using detectortest::FormedPage;
using detectortest::PageForm;

// 27 characters, two of them spaces; the tests compare results with it position by position.
constexpr char kCodeLine[] = "T021000021T 123456789U 0150";

// A 6 x 2.75 inch cheque at 300 dpi: a payee line in the text face and the
// code line, cells 48 pixels high, 0.25 inch above the foot.
scansim::SheetImage Cheque(const std::string& codeLine = kCodeLine, uint32_t cell = 48) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(1800, 825, false, 300, scansim::Gray(235));
  scansim::DrawText(sheet, vyrrt::FontFace::Text, "PAY TO THE ORDER OF", 120, 200, 40);
  scansim::DrawText(sheet, vyrrt::FontFace::Micr, codeLine, 240, 825 - 75 - static_cast<int32_t>(cell) * 3 / 4, cell,
                    scansim::Gray(30));
  return sheet;
}

// Copies the record byte for byte, which needs both structures to have one layout; the assertion
// checks their sizes only. Any pointer in the record is copied as it stands, so the page has to
// outlive the image.
VYRMOCRIMAGEINFO ImageOf(const FormedPage& page) {
  VYRMOCRIMAGEINFO image;
  static_assert(sizeof(image) == sizeof(page.record));
  std::memcpy(static_cast<void*>(&image), &page.record, sizeof(image));
  return image;
}

class MocrLibrary : public ::testing::Test {
 protected:
  pixtest::PixModule library{detectortest::RuntimeLibrary("vyrmoread.dll")};
  PFN_CreateVyrMocrInstance createReader = library.Bind<PFN_CreateVyrMocrInstance>("CreateVyrMocrInstance");

  // Index 0 holds the reading and index 1 the alternative to it, character for character.
  struct Fields {
    std::string text[2];
    std::vector<uint32_t> confidences[2];
  };
  // Fetches both fields with two calls each: a null buffer asks for the size, the second call
  // fills a buffer of that size. The string's length goes in with room for the NUL and comes back
  // without it: 28 in, 27 out for the full code line. Confidences are counted in bytes, four a
  // character, so 108. When nothing was read the length is 0 and the confidences stay empty.
  static Fields Get(IVyrMocrReader& reader) {
    Fields fields;
    for (uint32_t field = 0; field < 2; ++field) {
      uint32_t length = 0;
      EXPECT_EQ(reader.GetString(nullptr, &length, field), 0);
      std::string text(length + 1, '#');
      const uint32_t expected = length;
      length += 1;  // room for the NUL
      EXPECT_EQ(reader.GetString(text.data(), &length, field, 1), 0);
      EXPECT_EQ(length, expected);
      EXPECT_EQ(text[length], '\0');
      fields.text[field] = text.substr(0, length);
      uint32_t bytes = 0;
      EXPECT_EQ(reader.GetConfidential(nullptr, &bytes, field), 0);
      EXPECT_EQ(bytes, 4 * length);
      // 999 lies above the highest confidence the tests accept, 100, so an entry the reader leaves
      // out is noticed.
      fields.confidences[field].assign(bytes / 4, 999);
      EXPECT_EQ(reader.GetConfidential(fields.confidences[field].data(), &bytes, field), 0);
    }
    return fields;
  }
};

TEST_F(MocrLibrary, ReadsTheCodeLineOfAChequeInEveryForm) {
  IVyrMocrReader* reader = createReader();
  ASSERT_NE(reader, nullptr);
  // Since every call hands out the same reader, its last result is shared by all who hold the
  // pointer.
  EXPECT_EQ(createReader(), reader);  // the library's one reader
  const scansim::SheetImage sheet = Cheque();
  for (const PageForm form : {PageForm::Gray, PageForm::Colour, PageForm::BilevelSetBitBlack, PageForm::BilevelSetBitWhite}) {
    SCOPED_TRACE(static_cast<int>(form));
    const FormedPage page(sheet, form);
    const VYRMOCRIMAGEINFO image = ImageOf(page);
    VYRMOCRREQUEST request;
    request.lpPage = &image;
    ASSERT_EQ(reader->Decode(&request), 0);
    const Fields fields = Get(*reader);
    EXPECT_EQ(fields.text[0], kCodeLine);
    // These two sizes are asserted, not just expected, because the loop below indexes by them.
    ASSERT_EQ(fields.text[1].size(), fields.text[0].size());
    ASSERT_EQ(fields.confidences[0].size(), fields.text[0].size());
    for (size_t i = 0; i < fields.confidences[0].size(); ++i) {
      EXPECT_GE(fields.confidences[0][i], 80u) << i;
      EXPECT_LE(fields.confidences[0][i], 100u) << i;
      EXPECT_LE(fields.confidences[1][i], fields.confidences[0][i]) << i;
      // Spaces are left out, as the alternative is not required to differ from the reading there.
      if (kCodeLine[i] != ' ') {
        EXPECT_NE(fields.text[1][i], kCodeLine[i]) << i;
      }
    }
  }
}

TEST_F(MocrLibrary, TheBandDecidesWhatIsRead) {
  IVyrMocrReader* reader = createReader();
  const FormedPage page(Cheque(), PageForm::Gray);
  const VYRMOCRIMAGEINFO image = ImageOf(page);
  VYRMOCRREQUEST request;
  request.lpPage = &image;
  // A band of 60 lines at the foot holds no code line: nothing read.
  request.dwBandLines = 60;
  ASSERT_EQ(reader->Decode(&request), 0);
  EXPECT_EQ(Get(*reader).text[0], "");
  // The whole cheque: still the code line, the tallest print.
  request.dwBandLines = 825;
  ASSERT_EQ(reader->Decode(&request), 0);
  EXPECT_EQ(Get(*reader).text[0], kCodeLine);
}

TEST_F(MocrLibrary, BrokenRequestsAreRefusedAndBuffersKeptToTheirLength) {
  IVyrMocrReader* reader = createReader();
  const FormedPage page(Cheque(), PageForm::Gray);
  VYRMOCRIMAGEINFO image = ImageOf(page);
  VYRMOCRREQUEST request;
  request.lpPage = &image;
  // The unspoiled request has to succeed first: it shows that each refusal below comes from its
  // own change, and it leaves the result that the buffer checks read later.
  ASSERT_EQ(reader->Decode(&request), 0);
  struct Case {
    const char* what;
    void (*spoil)(VYRMOCRREQUEST&, VYRMOCRIMAGEINFO&);
  } const cases[] = {
      {"short request", [](VYRMOCRREQUEST& r, VYRMOCRIMAGEINFO&) { r.cbSize = 39; }},
      {"no page", [](VYRMOCRREQUEST& r, VYRMOCRIMAGEINFO&) { r.lpPage = nullptr; }},
      {"band off the page", [](VYRMOCRREQUEST& r, VYRMOCRIMAGEINFO&) { r.dwBandLines = 826; }},
      {"no resolution for the default band", [](VYRMOCRREQUEST&, VYRMOCRIMAGEINFO& i) { i.lYResolution = 0; }},
      {"data short of its lines", [](VYRMOCRREQUEST&, VYRMOCRIMAGEINFO& i) { i.ullDataSize -= 1; }},
      {"16-bit samples", [](VYRMOCRREQUEST&, VYRMOCRIMAGEINFO& i) { i.lBps = 16; }},
  };
  for (const Case& c : cases) {
    VYRMOCRREQUEST spoiled = request;
    VYRMOCRIMAGEINFO spoiledImage = image;
    // Redirected to the copy before spoiling, so that changes to the image reach the reader; done
    // afterwards, it would undo the case that clears the page pointer.
    spoiled.lpPage = &spoiledImage;
    c.spoil(spoiled, spoiledImage);
    EXPECT_NE(reader->Decode(&spoiled), 0) << c.what;
  }
  EXPECT_NE(reader->Decode(nullptr), 0);
  // A buffer of 5: five characters, no NUL past them.
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  uint32_t length = 5;
  // The text still comes from the first Decode, so the refused requests in between must not have
  // cleared it.
  ASSERT_EQ(reader->GetString(buffer, &length, 0, 1), 0);
  EXPECT_EQ(length, 5u);
  // The sixth character is still the '#' of the fill, so the reader stopped at the five it was
  // given.
  EXPECT_EQ(std::string(buffer, 6), "T0210#");
  uint32_t values[3] = {999, 999, 999};
  // Room for two of the three values; the third has to keep its 999.
  uint32_t bytes = 8;
  ASSERT_EQ(reader->GetConfidential(values, &bytes, 0), 0);
  EXPECT_EQ(bytes, 8u);
  EXPECT_EQ(values[2], 999u);
  // Fields are numbered 0 and 1, so 2 is the first one out of range.
  EXPECT_NE(reader->GetString(buffer, &length, 2, 1), 0);
  EXPECT_NE(reader->GetString(buffer, nullptr, 0), 0);
  EXPECT_NE(reader->GetConfidential(values, &bytes, 2), 0);
}

// The calls share their state through the block: createHandle puts a handle in it, setImage
// attaches an image to that handle, detect reads the block's area and fills its result. Image,
// result and handle are then released by separate calls.
class MagReadLibrary : public ::testing::Test {
 protected:
  pixtest::PixModule library{detectortest::RuntimeLibrary("vyrmagread.dll")};
  PFN_CreateMicrHandle createHandle = library.Bind<PFN_CreateMicrHandle>("CreateMicrHandle");
  PFN_SetMicrImage setImage = library.Bind<PFN_SetMicrImage>("SetMicrImage");
  PFN_MicrDetectionPage detect = library.Bind<PFN_MicrDetectionPage>("MicrDetectionPage");
  PFN_ReleaseMicrImage releaseImage = library.Bind<PFN_ReleaseMicrImage>("ReleaseMicrImage");
  PFN_ReleaseMicrResult releaseResult = library.Bind<PFN_ReleaseMicrResult>("ReleaseMicrResult");
  PFN_ReleaseMicrHandle releaseHandle = library.Bind<PFN_ReleaseMicrHandle>("ReleaseMicrHandle");
};

TEST_F(MagReadLibrary, ReadsTheCheckAreasCodeLineIntoTheBlock) {
  // The cheque on a larger scan, 100 pixels in from the top left.
  const scansim::SheetImage cheque = Cheque();
  scansim::SheetImage scan = scansim::MakePlainSheet(2100, 1100, false, 300, scansim::Gray(90));
  for (uint32_t y = 0; y < cheque.height; ++y) {
    std::memcpy(scan.pixels.data() + uint64_t{y + 100} * scan.width + 100, cheque.Line(y), cheque.width);
  }
  const FormedPage page(scan, PageForm::Gray);
  const VYRMOCRIMAGEINFO image = ImageOf(page);
  auto block = std::make_unique<VYRMICRBLOCK>();
  block->area.lX = 100;
  block->area.lY = 100;
  block->area.lWidth = 1800;
  block->area.lHeight = 825;
  ASSERT_EQ(createHandle(block.get()), 0);
  EXPECT_NE(block->ullHandle, 0u);
  ASSERT_EQ(setImage(&image, block.get()), 0);
  ASSERT_EQ(detect(block.get()), 0);
  EXPECT_STREQ(block->result.szText, kCodeLine);
  EXPECT_EQ(block->result.nFont, 1);
  EXPECT_GE(block->result.nValue, 80);
  EXPECT_EQ(releaseImage(block.get()), 0);
  EXPECT_EQ(detect(block.get()), VYRMICR_E_IMAGE);  // no image any more
  EXPECT_EQ(releaseResult(block.get()), 0);
  EXPECT_EQ(block->result.szText[0], '\0');  // bank data does not linger
  // Kept because releaseHandle zeroes the field. Putting the old value back afterwards shows that
  // a released handle is refused even when the block still carries it.
  const uint64_t handle = block->ullHandle;
  EXPECT_EQ(releaseHandle(block.get()), 0);
  EXPECT_EQ(block->ullHandle, 0u);
  block->ullHandle = handle;
  EXPECT_EQ(setImage(&image, block.get()), VYRMICR_E_HANDLE);
  EXPECT_EQ(releaseHandle(block.get()), VYRMICR_E_HANDLE);
}

TEST_F(MagReadLibrary, BrokenBlocksImagesAndAreasAreRefused) {
  const FormedPage page(Cheque(), PageForm::Gray);
  VYRMOCRIMAGEINFO image = ImageOf(page);
  auto block = std::make_unique<VYRMICRBLOCK>();
  block->cbSize = 5255;
  EXPECT_EQ(createHandle(block.get()), VYRMICR_E_BLOCK);
  EXPECT_EQ(createHandle(nullptr), VYRMICR_E_BLOCK);
  block->cbSize = kVyrMicrBlockSize;
  block->ullHandle = 0x1234;  // made up
  EXPECT_EQ(setImage(&image, block.get()), VYRMICR_E_HANDLE);
  ASSERT_EQ(createHandle(block.get()), 0);
  image.lSync = 10;  // lines shorter than the width
  EXPECT_EQ(setImage(&image, block.get()), VYRMICR_E_IMAGE);
  // The refused setImage must not leave a half-accepted image behind, so detection finds none.
  EXPECT_EQ(detect(block.get()), VYRMICR_E_IMAGE);
  image = ImageOf(page);
  ASSERT_EQ(setImage(&image, block.get()), 0);
  // The image's columns run from 0 to 1799, so this area starts just past the last one.
  block->area.lX = 1800;  // off the image
  block->area.lWidth = 100;
  block->area.lHeight = 825;
  EXPECT_EQ(detect(block.get()), VYRMICR_E_AREA);
  EXPECT_EQ(block->result.szText[0], '\0');
  // The image is still attached here; the handle can be released without releasing the image
  // first.
  EXPECT_EQ(releaseHandle(block.get()), 0);
}

TEST(MicrLibraries, ExportExactlyTheirEntryPoints) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("vyrmoread.dll"), names));
  EXPECT_EQ(names, (std::set<std::string>{"CreateVyrMocrInstance"}));
  // Emptied so that the first library's name cannot carry over into the second comparison.
  names.clear();
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("vyrmagread.dll"), names));
  EXPECT_EQ(names, (std::set<std::string>{"CreateMicrHandle", "SetMicrImage", "MicrDetectionPage", "ReleaseMicrImage",
                                          "ReleaseMicrResult", "ReleaseMicrHandle"}));
}

}  // namespace
