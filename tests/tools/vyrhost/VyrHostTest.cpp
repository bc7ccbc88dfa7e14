// The host double: it loads the product by file name and hands it a
// simulator's callbacks, as a driver does.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "tools/product/ProductEnvironment.h"
#include "tools/vyrhost/VyrHost.h"

namespace {

TEST(VyrHost, BindsAllExportsOfTheProductBesideTheTests) {
  vyrhost::Host& host = vyrtest::ProductHost();
  // The table reached through host-> is used further down, so the test stops here if the product
  // did not load.
  ASSERT_TRUE(host.IsReady()) << host.Error();
  EXPECT_TRUE(vyr::platform::FileExists(vyrhost::Host::ProductPath()));
  EXPECT_TRUE(vyr::platform::FileExists(vyrhost::Host::ProgramPath("vyrhost")));
  // The pointer bound in the table must be the very address that a lookup by name gives.
  EXPECT_EQ(reinterpret_cast<void*>(host->GetImageData), host.ResolveByName("GetImageData"));
}

TEST(VyrHost, ALibraryThatCannotBeLoadedIsReported) {
  vyrhost::Host missing(vyr::platform::JoinPath(vyr::platform::TempFolder(), "no-such-library.so"));
  // The constructor does not throw on a missing library; the failure is kept and read through
  // IsReady and Error.
  EXPECT_FALSE(missing.IsReady());
  EXPECT_NE(missing.Error().find("cannot load"), std::string::npos);
}

TEST(VyrHost, TheDriverRecordCarriesTheSimulatorsCallbacks) {
  scansim::ScannerSimulator scanner;
  const DRIVERINFORMATION record = vyrhost::Host::MakeDriverInformation(scanner, 4096);
  EXPECT_EQ(record.lpContext, scanner.Context());
  EXPECT_EQ(record.dwMaxTransferLength, 4096u);
  // The literal size pins the record's layout, so an added or repacked field is noticed.
  EXPECT_EQ(record.cbSize, 104u);
  const uint8_t testUnitReady[6] = {};
  // The callback is a plain function pointer and finds its simulator through lpContext. The
  // command count of 1 proves that the call arrived there.
  EXPECT_EQ(record.lpfnExecNone(testUnitReady, 6, record.lpContext), 0);
  EXPECT_EQ(scanner.CommandCount(), 1u);
  EXPECT_EQ(record.lpfnGetString, nullptr);
}

TEST(VyrHost, RecordsTheNotificationsTheProductSends) {
  vyrhost::Host& host = vyrtest::ProductHost();
  // The host is shared between tests, so a virtual scan left by another one is removed first.
  host->DestroyVirtualScan();
  host.RecordNotifications();
  // Cleared after recording is switched on, so that only the two calls below are counted.
  host.ClearNotifications();
  const uint8_t inquiry[6] = {0x12};
  host->ExecRead(inquiry, nullptr, 36);
  host->ExecWrite(nullptr, nullptr, 0);
  // Each of the two calls with null buffers yields one notification.
  EXPECT_EQ(host.Notifications(), (std::vector<int32_t>{-4998, -4998}));
  host->DestroyVirtualScan();
}

}  // namespace
