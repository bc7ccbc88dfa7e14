// The open-file dialog and message box of the platform layer: a test's
// chooser answers in their place, and POSIX, which has no dialog, never
// chooses a file.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"

namespace {

namespace plat = vyr::platform;

// Answers with a fixed file and success, and keeps the title and text it was given so that a test
// can see they came through the platform calls unchanged.
class OneFileChooser : public plat::FileChooser {
 public:
  bool ChooseFileToOpen(const plat::OpenFileRequest& request, std::string& path, uint32_t& errorCode) override {
    title = request.title;
    path = "chosen.log";
    errorCode = 0;
    return true;
  }
  void ShowMessageBox(const std::string& text) override { shown = text; }
  std::string title;
  std::string shown;
};

TEST(FileChooser, ATestChooserAnswersInPlaceOfTheSystem) {
  OneFileChooser chooser;
  plat::SetFileChooserForTesting(&chooser);
  plat::OpenFileRequest request;
  request.title = "Select";
  std::string path;
  uint32_t error = 7;
  EXPECT_TRUE(plat::ChooseFileToOpen(request, path, error));
  EXPECT_EQ(path, "chosen.log");
  EXPECT_EQ(chooser.title, "Select");
  plat::ShowMessageBox("text");
  EXPECT_EQ(chooser.shown, "text");
  // The chooser is a local object, so the platform layer must let go of it before the test
  // returns; otherwise a later call would use a dead pointer.
  plat::SetFileChooserForTesting(nullptr);
}

#ifndef _WIN32
// Both variables start with values the call could not produce by chance: the path must survive,
// while the error must be overwritten with 0.
TEST(FileChooser, PosixChoosesNoFile) {
  std::string path = "unchanged";
  uint32_t error = 7;
  EXPECT_FALSE(plat::ChooseFileToOpen(plat::OpenFileRequest{}, path, error));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(error, 0u) << "as a cancelled dialog";
}
#endif

// Neither character of a Windows line end may remain, so the text can be put into a log line as it
// is.
TEST(FileChooser, TheSystemMessageTextHasNoLineEnd) {
  const std::string text = plat::SystemMessageText(0);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
}

}  // namespace
