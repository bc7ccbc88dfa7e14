// The host's texts as every question and dialog looks them up: the length
// first, then the text; what the host answers decides nothing beyond the
// bounds: no text for no length, a longer second answer cut, and a length
// no text has cut before any buffer is made for it.
#include "scanner/VyrHostText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/LogCapture.h"

namespace {

// A host that answers a fixed length first and then writes its text into
// whatever buffer it is given, recording each call's size.
struct ScriptedHost {
  int32_t length = 0;
  std::string text;
  std::vector<uint32_t> sizes;  // the buffer size of each call (0 for the length)

  static int32_t Answer(const char* key, char* buffer, uint32_t size, void* context) {
    auto* self = static_cast<ScriptedHost*>(context);
    EXPECT_NE(key, nullptr);
    self->sizes.push_back(buffer == nullptr ? 0 : size);
    if (buffer == nullptr) return self->length;
    const size_t written = std::min<size_t>(size, self->text.size());
    std::memcpy(buffer, self->text.data(), written);
    return static_cast<int32_t>(self->text.size());
  }
  vyrapi::DRIVERINFORMATION Record() {
    vyrapi::DRIVERINFORMATION record{};
    record.cbSize = sizeof(record);
    record.lpfnGetString = &ScriptedHost::Answer;
    record.lpContext = this;
    return record;
  }
};

struct LengthCase {
  const char* name;
  int32_t length;
  std::string written;
  std::string expected;
  std::vector<uint32_t> sizes;
};

class HostTexts : public ::testing::TestWithParam<LengthCase> {};

TEST_P(HostTexts, FollowTheLengthTheHostGaveFirst) {
  const LengthCase& row = GetParam();
  ScriptedHost host{row.length, row.written, {}};
  EXPECT_EQ(GetHostText(host.Record(), "&Yes"), row.expected);
  EXPECT_EQ(host.sizes, row.sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, HostTexts,
    ::testing::Values(LengthCase{"AsGiven", 6, "[&Yes]", "[&Yes]", {0, 7}},
                      LengthCase{"NoLengthNoText", 0, "[&Yes]", "", {0}},
                      LengthCase{"NegativeLengthNoText", -1, "[&Yes]", "", {0}},
                      LengthCase{"LongerSecondAnswerIsCut", 3, "[&Yes]", "[&Y", {0, 4}},
                      LengthCase{"ShorterSecondAnswerEndsEarly", 6, "[Y]", "[Y]", {0, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostText, WithoutACallbackOrAKeyThereIsNoText) {
  ScriptedHost host{6, "[&Yes]", {}};
  EXPECT_EQ(GetHostText(host.Record(), nullptr), "");
  vyrapi::DRIVERINFORMATION record = host.Record();
  record.lpfnGetString = nullptr;
  EXPECT_EQ(GetHostText(record, "&Yes"), "");
  EXPECT_TRUE(host.sizes.empty()) << "the host is not asked";
}

TEST(HostText, ALengthBeyondAnyTextIsCutBeforeTheBufferIsMade) {
  for (int32_t claimed : {static_cast<int32_t>(kMaxHostTextLength) + 1, INT_MAX}) {
    vyrtest::LogCapture log;
    ScriptedHost host{claimed, std::string(kMaxHostTextLength + 100, 'x'), {}};
    const std::string text = GetHostText(host.Record(), "Tarvolan");
    EXPECT_EQ(text.size(), kMaxHostTextLength) << claimed;
    EXPECT_EQ(host.sizes, (std::vector<uint32_t>{0, static_cast<uint32_t>(kMaxHostTextLength) + 1})) << claimed;
    EXPECT_TRUE(log.Contains("GetHostText, the host's text for \"Tarvolan\" claims " + std::to_string(claimed) +
                             " characters; cut at " + std::to_string(kMaxHostTextLength)))
        << claimed;
  }
  ScriptedHost host{static_cast<int32_t>(kMaxHostTextLength), std::string(kMaxHostTextLength, 'x'), {}};
  vyrtest::LogCapture log;
  EXPECT_EQ(GetHostText(host.Record(), "Tarvolan").size(), kMaxHostTextLength) << "the longest text is whole";
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
