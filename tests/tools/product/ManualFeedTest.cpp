// The manual feed through the loaded product, scripted by the host
// program: the next-page request waits for a sheet and the host's yield
// callback stops the wait, with no paper for the host.
#include <gtest/gtest.h>

#include <string>

#include "ProductEnvironment.h"
#include "common/BoundedCall.h"

namespace {

TEST(ManualFeedScript, TheHostsYieldStopsTheWaitOfTheNextPage) {
  // A wait the yield does not stop would wait for a sheet for ever: the
  // host program is given a minute.
  const vyrtest::HostRun run = vyrtest::WithinSeconds("the manual-feed host program", 60.0, [] {
    return vyrtest::RunHost({"SetDriverInformation()", "SetWindowCount(1,0)", "FeederSheets(0, 0)", "ManualFeed(3, 0)",
                             "ExecNone(31110000000000000000)", "YieldCalls()", "GetSenseData(14)",
                             "ExecNone(31110000000000000000)", "YieldCalls()"});
  });
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ResultOf("ManualFeed(3, 0)"), "0");
  // The output stage is between batches and the feeder is empty, so the
  // request waits for the user's sheet; the yield stops it at the first
  // poll, and a second request within 2000 ms gets the same answer without
  // asking again.
  EXPECT_EQ(run.ResultOf("ExecNone(31110000000000000000)"), "-4999");
  EXPECT_EQ(run.ResultOf("YieldCalls()"), "1");
  EXPECT_EQ(run.report.back(), "YieldCalls() = 1");
  const std::string sense = run.ResultOf("GetSenseData(14)");
  EXPECT_EQ(sense, "0 F0 00 03 00 00 00 00 00 00 00 00 00 3A 00") << "no paper: 3/3Ah/00h";
}

}  // namespace
