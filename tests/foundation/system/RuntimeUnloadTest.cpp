// The run-time libraries leave the process when their last holder frees
// them: the wrappers load and free theirs once per page, so a library that
// stayed mapped would pile up for every page of a long batch. (The
// image-processing library has a longer run of its own, in a fresh process.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"

namespace {

struct RuntimeLibrary {
  const char* name;
  const char* entryPoint;
};

void PrintTo(const RuntimeLibrary& library, std::ostream* out) { *out << library.name; }

class RuntimeUnloadTest : public ::testing::TestWithParam<RuntimeLibrary> {};

TEST_P(RuntimeUnloadTest, IsUnmappedAfterAThousandLoadsAndFrees) {
  const RuntimeLibrary& library = GetParam();
  vyrtest::TempFolder folder;
  const std::string result = folder.File("result.txt");
  vyrtest::RunProgram(vyrtest::HelperProgram("unload_probe"),
                      {vyrtest::BuiltLibrary("", library.name), library.entryPoint, "1000", result});
  EXPECT_EQ(vyrtest::ReadFile(result), "unloaded") << library.name;
}

INSTANTIATE_TEST_SUITE_P(EveryLibrary, RuntimeUnloadTest,
                         ::testing::Values(RuntimeLibrary{"vyrgate.dll", "VyrEnterCriticalSection"},
                                           RuntimeLibrary{"vyrjournal.dll", "VyrInfoWriteLogA"},
                                           RuntimeLibrary{"preflow.dll", "EnterThread"},
                                           RuntimeLibrary{"vyrjcodec.dll", "CreateJpgDCClassObject"},
                                           RuntimeLibrary{"punchfix.dll", "ImgDeleteHole1_detect"},
                                           RuntimeLibrary{"vyrcodes.dll", "VyrBarDetectBarcodeA"},
                                           RuntimeLibrary{"textdir.dll", "OcrRecognizeDirection"},
                                           RuntimeLibrary{"lutbin.dll", "Table_Bina_Ex"},
                                           RuntimeLibrary{"skewfix.dll", "rm_slant"},
                                           RuntimeLibrary{"turnkit.dll", "fnGetPaperSize"},
                                           RuntimeLibrary{"vyrtextread.dll", "VyrCreateOCRHandleEx"},
                                           RuntimeLibrary{"vyrmoread.dll", "CreateVyrMocrInstance"},
                                           RuntimeLibrary{"vyrmagread.dll", "CreateMicrHandle"},
                                           RuntimeLibrary{"vyrstamp.dll", "ComposeTextAndBitmap"}),
                         [](const ::testing::TestParamInfo<RuntimeLibrary>& info) {
                           std::string name = info.param.name;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
