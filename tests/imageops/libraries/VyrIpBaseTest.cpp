// The life every wrapper of the image-processing library shares: Init
// loads and binds or refuses, a wrapper that is not ready never calls into
// a library, a second Init lets the first reference go, and a failing call
// leaves the caller's image as it was. Also how an image reaches the
// library: a copy of its refreshed record, a list buffer's record as it is
// stored, and never an image whose bytes are in a temporary file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/LogCapture.h"
#include "foundation/buffers/VyrBufferBase.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrColorSaturation.h"
#include "imageops/libraries/VyrDetectColorGrayBinary.h"
#include "imageops/libraries/VyrDetectColorOrGray.h"
#include "imageops/libraries/VyrDetectResolution.h"
#include "imageops/libraries/VyrDetectSize.h"
#include "imageops/libraries/VyrEraseBackPage.h"
#include "imageops/libraries/VyrRemoveShadow.h"
#include "imageops/libraries/BinFilter.h"
#include "imageops/libraries/VyrBinalize.h"
#include "imageops/libraries/VyrEdge.h"
#include "imageops/libraries/VyrIsolateErase.h"

namespace {

using namespace pixtest;
namespace plat = vyr::platform;

// Each wrapper: its Init, one of its operations on a small gray page, and
// the build that lacks its entry point.
struct Wrapper {
  // It labels failure messages, but it is also matched as text against log lines and the probe's
  // output, so it must be spelled exactly as those print it.
  const char* name;
  const char* shortFixture;
  std::function<std::unique_ptr<CVyrIpBase>()> make;
  // Both init and use cast the base reference without a check, so they must be given the object
  // that make of the same row returned.
  std::function<bool(CVyrIpBase&)> init;
  std::function<bool(CVyrIpBase&, CVyrImageRasterAndInformation&)> use;
};

// The lambda sets one field and still leaves the record const; the other fields keep their
// defaults.
const VYRPIXRESOLUTION kResolution = [] {
  VYRPIXRESOLUTION record;
  record.dwMode = kVyrPixResolutionDetect;
  return record;
}();
const VYRPIXREMOVESHADOW kShadow;
const VYRPIXCOLORSATURATION kSaturation;

// The cast has no run-time check: a row that names the wrong type gives undefined behaviour, not a
// failing test.
template <class T>
T& As(CVyrIpBase& base) {
  return static_cast<T&>(base);
}

// The loops below walk this table, so a new row joins the refusal tests and the probe test without
// further code. The probe test also compares the number of log lines with the number of rows, so a
// new wrapper must be known to the probe program too.
const Wrapper kWrappers[] = {
    {"CVyrDetectSize", "pixnodetectwidth", [] { return std::make_unique<CVyrDetectSize>(); },
     [](CVyrIpBase& w) { return As<CVyrDetectSize>(w).Init(); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) { return As<CVyrDetectSize>(w).DetectSize(page, 0); }},
    {"CVyrDetectColorGrayBinary", "pixnodetectcolormode", [] { return std::make_unique<CVyrDetectColorGrayBinary>(); },
     [](CVyrIpBase& w) { return As<CVyrDetectColorGrayBinary>(w).Init(0x800081, 8, 8, 300, 300, 300); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) {
       // ExpectRefused runs this lambda on an object whose Init failed, so the setter must bear a
       // call on a wrapper that is not ready.
       As<CVyrDetectColorGrayBinary>(w).SetColorGrayThreshold(0, 0, 136, 0, 0);
       return As<CVyrDetectColorGrayBinary>(w).Page(page);
     }},
    {"CVyrDetectColorOrGray", "pixnoiscolorimage", [] { return std::make_unique<CVyrDetectColorOrGray>(); },
     [](CVyrIpBase& w) { return As<CVyrDetectColorOrGray>(w).Init(8, 8, 300, 300); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) {
       As<CVyrDetectColorOrGray>(w).SetThreshold(0, 0);
       return As<CVyrDetectColorOrGray>(w).Page(page);
     }},
    {"CVyrDetectResolution", "pixnodetectresolution", [] { return std::make_unique<CVyrDetectResolution>(); },
     [](CVyrIpBase& w) { return As<CVyrDetectResolution>(w).Init(&kResolution); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) { return As<CVyrDetectResolution>(w).Detect(page); }},
    {"CVyrEraseBackPage", "pixnoerasebackpage", [] { return std::make_unique<CVyrEraseBackPage>(); },
     [](CVyrIpBase& w) { return As<CVyrEraseBackPage>(w).Init(3); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) { return As<CVyrEraseBackPage>(w).Page(page); }},
    {"CVyrRemoveShadow", "pixnoremoveshadow", [] { return std::make_unique<CVyrRemoveShadow>(); },
     [](CVyrIpBase& w) { return As<CVyrRemoveShadow>(w).Init(&kShadow); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) { return As<CVyrRemoveShadow>(w).Page(page); }},
    {"CVyrColorSaturation", "pixnocolorsaturation", [] { return std::make_unique<CVyrColorSaturation>(); },
     [](CVyrIpBase& w) { return As<CVyrColorSaturation>(w).Init(&kSaturation); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) { return As<CVyrColorSaturation>(w).Page(page); }},
    {"CVyrBinalize", "pixnocreatebinalizehandle", [] { return std::make_unique<CVyrBinalize>(); },
     [](CVyrIpBase& w) { return As<CVyrBinalize>(w).Init(); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) {
       As<CVyrBinalize>(w).SetParameter(128, kVyrPixBinalizeThreshold);
       // The result goes to an image of its own, so the page passed in can be compared byte for
       // byte afterwards.
       CVyrImageRasterAndInformation bits;
       return As<CVyrBinalize>(w).Binalize(page, bits);
     }},
    {"CVyrEdge", "pixnocreateedgehandle", [] { return std::make_unique<CVyrEdge>(); },
     [](CVyrIpBase& w) { return As<CVyrEdge>(w).Init(); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) { return As<CVyrEdge>(w).Page(page, 3); }},
    // The bilevel wrappers work on a 1-bit copy of the page.
    {"CBinFilter", "pixnoreleasebinfilterhandle", [] { return std::make_unique<CBinFilter>(); },
     [](CVyrIpBase& w) { return As<CBinFilter>(w).Init(); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) {
       // Each use makes a new bilevel image, and the && counts a failed CreateImage as a failed
       // use.
       CVyrImageRaster bits;
       return bits.CreateImage(8, 8, 1) && As<CBinFilter>(w).Page(bits);
     }},
    {"CVyrIsolateErase", "pixnoreleaseerasedothandle", [] { return std::make_unique<CVyrIsolateErase>(); },
     [](CVyrIpBase& w) { return As<CVyrIsolateErase>(w).Init(); },
     [](CVyrIpBase& w, CVyrImageRasterAndInformation& page) {
       As<CVyrIsolateErase>(w).SetOwnColor(CVyrIsolateErase::kBlack);
       CVyrImageRaster bits;
       // Page is reached only once the image exists and has its horizontal resolution.
       return bits.CreateImage(8, 8, 1) && bits.SetXResolution(300) && As<CVyrIsolateErase>(w).Page(bits);
     }},
};

// The 8 x 8 size and the 300 match what the two colour detectors are told in their Init rows;
// change them together.
void SmallPage(CVyrImageRasterAndInformation& page) {
  LoadImage(page, scansim::MakePlainSheet(8, 8, false, 300, scansim::Gray(200)));
}

TEST(VyrIpBase, EveryWrapperWorksWithTheShippedLibrary) {
  for (const Wrapper& wrapper : kWrappers) {
    auto object = wrapper.make();
    // ASSERT ends the whole test here, because using an object that failed to initialise would say
    // nothing about the library.
    ASSERT_TRUE(wrapper.init(*object)) << wrapper.name;
    EXPECT_TRUE(object->IsReady()) << wrapper.name;
    CVyrImageRasterAndInformation page;
    SmallPage(page);
    EXPECT_TRUE(wrapper.use(*object, page)) << wrapper.name;
  }
}

// A wrapper that Init refused calls nothing: its operations fail.
void ExpectRefused(const Wrapper& wrapper, const std::string& why) {
  // A new object for every check, so no binding from an earlier Init can hide a refusal.
  auto object = wrapper.make();
  EXPECT_FALSE(wrapper.init(*object)) << wrapper.name << why;
  EXPECT_FALSE(object->IsReady()) << wrapper.name << why;
  CVyrImageRasterAndInformation page;
  SmallPage(page);
  const std::vector<uint8_t> before = Bytes(page);
  // The operation is called although Init failed: the refusal has to come from the operation
  // itself, not from a caller who checks IsReady first.
  EXPECT_FALSE(wrapper.use(*object, page)) << wrapper.name << why;
  EXPECT_EQ(Bytes(page), before) << wrapper.name << why;
}

TEST(VyrIpBase, ALibraryWithoutIpGetLastErrorIsRefused) {
  // The scope has to exist before the first Init, because the build is chosen when a wrapper
  // loads; it holds for the whole loop.
  FixtureScope scope("pixnolasterror");
  for (const Wrapper& wrapper : kWrappers) ExpectRefused(wrapper, " without IpGetLastError");
}

TEST(VyrIpBase, IpGetLastErrorAloneServesNoWrapper) {
  FixtureScope scope("pixlasterroronly");
  for (const Wrapper& wrapper : kWrappers) ExpectRefused(wrapper, " with IpGetLastError alone");
}

TEST(VyrIpBase, AWrapperRefusesALibraryShortOfItsEntryPointAndOnlyItDoes) {
  // Eleven builds against eleven wrappers: of the 121 Inits exactly 11 must fail, the ones where
  // build and wrapper belong to the same row.
  for (const Wrapper& shortOne : kWrappers) {
    FixtureScope scope(shortOne.shortFixture);
    // One capture for each build, so a line logged for an earlier row cannot satisfy the check for
    // this one.
    vyrtest::LogCapture log;
    for (const Wrapper& wrapper : kWrappers) {
      // Rows are told apart by address, which works because both loops take references into the
      // same array; a copy in either loop would never match.
      if (&wrapper == &shortOne) {
        ExpectRefused(wrapper, std::string(" without its entry point in ") + shortOne.shortFixture);
      } else {
        auto object = wrapper.make();
        EXPECT_TRUE(wrapper.init(*object)) << wrapper.name << " in " << shortOne.shortFixture;
      }
    }
    const std::string name = shortOne.name;
    // Only the wrappers named here and in the next branch have their log text checked; for the
    // others the refusal alone counts.
    if (name == "CVyrColorSaturation" || name == "CVyrDetectResolution" || name == "CVyrIsolateErase") {
      EXPECT_TRUE(log.Has(CLogFile::kLevelError, "GetProcAddress Error in " + name + "::raw_GetProcAddress()"));
    } else if (name == "CVyrRemoveShadow") {
      // This wrapper logs its name without the CVyr prefix, so the text cannot be built from the
      // row's name.
      EXPECT_TRUE(log.Has(CLogFile::kLevelError, "GetProcAddress Error in RemoveShadow::raw_GetProcAddress()"));
    }
  }
}

TEST(VyrIpBase, ASecondInitLetsTheFirstReferenceGo) {
  // A build no other test holds, so its mapping shows the references.
  const std::string path = vyrtest::FixtureLibrary("pixnoremoveshadow", "vyrpix.dll");
  FixtureScope scope("pixnoremoveshadow");
  {
    CVyrDetectSize detector;
    ASSERT_TRUE(detector.Init());
    // If this Init kept the first reference, the destructor would give back only one of two and
    // the module would still be mapped at the last check.
    ASSERT_TRUE(detector.Init());
    // Still mapped after two Inits: releasing the old reference must not take the new one with it.
    EXPECT_TRUE(plat::IsModuleLoaded(path.c_str()));
  }
  // The detector died at the brace above, and with it the last reference to this build.
  EXPECT_FALSE(plat::IsModuleLoaded(path.c_str()));
}

TEST(VyrIpBase, AFailedSecondInitLeavesNoPointerIntoTheFreedLibrary) {
  CVyrEraseBackPage eraser;
  // This Init runs outside the scope below and binds to a complete library, so the object really
  // holds a pointer that could go stale.
  ASSERT_TRUE(eraser.Init(3));
  {
    FixtureScope scope("pixnoerasebackpage");
    // The same object is used on purpose: the failed Init has to clear what the earlier,
    // successful one had bound.
    EXPECT_FALSE(eraser.Init(3));
  }
  CVyrImageRasterAndInformation page;
  SmallPage(page);
  // Had the old pointer survived, this would call into a library already let go; a clean false
  // shows that the object went back to not ready.
  EXPECT_FALSE(eraser.Page(page));
}

// ------------------------------------------------------------ a library that fails

TEST(VyrIpBase, AFailingCallLeavesTheImage) {
  // It is created before any Init, so that the wrappers bind to it and its faults and call counts
  // apply to them.
  PixFaultLibrary pix;
  CVyrImageRasterAndInformation page;
  LoadImage(page, ShowThroughPage(true));
  // One snapshot serves all three wrappers; the comparison at the end covers every failing call in
  // between.
  const std::vector<uint8_t> before = Bytes(page);

  CVyrEraseBackPage eraser;
  ASSERT_TRUE(eraser.Init(3));
  // Without a count the fault strikes from the first call on; the next test passes a count to
  // delay it.
  pix.Fail("EraseBackPage", VYRPIX_E_INTERNAL);
  EXPECT_FALSE(eraser.Page(page));
  // The wrapper keeps the library's code, so a caller can learn the reason after a plain false.
  EXPECT_EQ(eraser.GetLibraryError(), uint32_t{VYRPIX_E_INTERNAL});

  CVyrRemoveShadow shadow;
  VYRPIXREMOVESHADOW record;
  ASSERT_TRUE(shadow.Init(&record));
  pix.Fail("RemoveShadow", VYRPIX_E_MEMORY);
  EXPECT_FALSE(shadow.Page(page));

  CVyrDetectColorGrayBinary detector;
  ASSERT_TRUE(detector.Init(0x800081, page.GetWidth(), page.GetHeight(), 300, 300, 300));
  detector.SetColorGrayThreshold(0, 0, 136, 0, 0);
  pix.Fail("DetectColorMode", VYRPIX_E_INTERNAL);
  EXPECT_FALSE(detector.Page(page));
  // A failed detection must not leave a half-made answer on the page, which later code could take
  // for a real one.
  EXPECT_TRUE(page.IsNullColorOrGrayResult());

  EXPECT_EQ(Bytes(page), before);
}

TEST(VyrIpBase, AFaultAfterSomeCallsFailsOnlyTheLaterOnes) {
  PixFaultLibrary pix;
  CVyrImageRasterAndInformation page;
  SmallPage(page);
  CVyrEraseBackPage eraser;
  ASSERT_TRUE(eraser.Init(3));
  // The 2 is the number of calls that still succeed: First and Mid pass, and Last, the third call,
  // fails.
  pix.Fail("EraseBackPage", VYRPIX_E_INTERNAL, 2);
  EXPECT_TRUE(eraser.First(page));
  EXPECT_TRUE(eraser.Mid(page));
  EXPECT_FALSE(eraser.Last(page));
  // The failing call is counted as well, and the total of 3 shows that First, Mid and Last all go
  // through the same entry point.
  EXPECT_EQ(pix.Calls("EraseBackPage"), 3u);
}

// ------------------------------------------------------------ the image a call receives

TEST(VyrIpBase, TheLibraryReceivesACopyOfTheRefreshedRecord) {
  PixFaultLibrary pix;
  CVyrImageRasterAndInformation page;
  SmallPage(page);
  page.m_vyrImageInfo.lpData = nullptr;  // stale until refreshed
  // Both fields are wrong on purpose; a wrapper that passed the stored record on unrefreshed would
  // hand over a null pointer and a size of 0.
  page.m_vyrImageInfo.ullDataSize = 0;
  CVyrColorSaturation saturation;
  ASSERT_TRUE(saturation.Init(&kSaturation));
  ASSERT_TRUE(saturation.Page(page));
  VYRPIXIMAGEINFO seen;
  VYRPIXCOLORSATURATION record;
  // ASSERT, because the checks below read the two records this call fills in.
  ASSERT_EQ(pix.LastCall("ColorSaturation", &record, &seen), 1u);
  // Only the record is copied, not the pixels: the library is given the address of the page's own
  // image data.
  EXPECT_EQ(seen.lpData, page.GetPtr());
  EXPECT_EQ(seen.ullDataSize, page.GetSize());
  EXPECT_EQ(record.dwMode, kVyrPixSaturationMeasure);
}

TEST(VyrIpBase, AListBufferGoesWithItsRecordAsStored) {
  PixFaultLibrary pix;
  // Declared before the page so that it outlives it: the page's record only points at these 64
  // bytes.
  std::vector<uint8_t> pixels(8 * 8, 200);
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.SetType(rst::LISTBUFFER));
  VYRIMAGEINFO& info = page.m_vyrImageInfo;
  info.lpData = pixels.data();
  info.ullDataSize = pixels.size();
  // A line length equal to the width means no padding, so 8 lines of 8 bytes agree with the 64
  // bytes given as data size.
  info.lWidth = info.lHeight = info.lSync = 8;
  info.lBps = 8;
  info.lSpp = 1;
  info.lXResolution = info.lYResolution = 300;
  CVyrDetectResolution detector;
  ASSERT_TRUE(detector.Init(&kResolution));
  EXPECT_TRUE(detector.Detect(page));
  VYRPIXIMAGEINFO seen;
  VYRPIXRESOLUTION record;
  ASSERT_EQ(pix.LastCall("DetectResolution", &record, &seen), 1u);
  // The stored pointer and size must arrive unchanged, unlike in the test before, where stale
  // values were replaced from the page.
  EXPECT_EQ(seen.lpData, pixels.data());
  EXPECT_EQ(seen.ullDataSize, pixels.size());
}

TEST(VyrIpBase, AnImageInATemporaryFileNeverReachesTheLibrary) {
  PixFaultLibrary pix;
  CVyrImageRasterAndInformation page;
  SmallPage(page);
  // Only the type field changes and the pixels stay in memory, so the refusal can rest on nothing
  // but this field.
  page.m_AssistantInformation.FileInfo.ImageInfo.lFileType = VYR_FILETYPE_TEMPFILE;
  CVyrDetectResolution detector;
  ASSERT_TRUE(detector.Init(&kResolution));
  vyrtest::LogCapture log;
  EXPECT_FALSE(detector.Detect(page));
  // Zero calls shows that the wrapper refused by itself, before the library was asked.
  EXPECT_EQ(pix.Calls("DetectResolution"), 0u);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrDetectResolution::Detect, the image lies in a temporary file"));
  // Put back before the page is destroyed, because its pixels really are in memory.
  page.m_AssistantInformation.FileInfo.ImageInfo.lFileType = VYR_FILETYPE_MEMORY;
}

// ------------------------------------------------------------ no library at all

// A copy of the probe program in a folder holding only the log library: no
// step of the search finds the image-processing library.
TEST(VyrIpBase, WithoutTheLibraryEveryInitFailsWithItsLogLine) {
  vyrtest::LonelyProgram probe("pix_probe");
  // A fatal failure inside Prepare only returns from Prepare; this macro makes it end the test
  // too, before a half-prepared probe is run.
  ASSERT_NO_FATAL_FAILURE(probe.Prepare());
  const std::string answers = probe.Run({"wrappers"});
  for (const Wrapper& wrapper : kWrappers) {
    // The match stops right before the error number, so the Init must fail, but the code it
    // reports is left open.
    EXPECT_NE(answers.find(std::string(wrapper.name) + " init=0 error="), std::string::npos) << answers;
  }
  const std::string logText = probe.Log();
  size_t failures = 0;
  // Searching again from at + 1 steps past the match just found, so each log line counts once.
  for (size_t at = logText.find("LoadLibrary(\"vyrpix.dll\") failed. ("); at != std::string::npos;
       at = logText.find("LoadLibrary(\"vyrpix.dll\") failed. (", at + 1)) {
    ++failures;
  }
  // Exactly one line for each wrapper: one that failed silently or logged twice would shift the
  // count.
  EXPECT_EQ(failures, std::size(kWrappers)) << logText;
}

}  // namespace
