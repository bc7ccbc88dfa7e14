// The composition root: the exports' scanner object is the Korrix family's,
// running the pipeline's stages with the user interface's dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/TestSupport.h"
#include "filterbase/VyrFilterErrorNotice.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "korrix/VyrVSKorrix.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "pipeline/VyrPipelineStageFactory.h"
#include "product/VyrProduct.h"
#include "scanner/VyrScannerObject.h"
#include "ui/VyrContinueScanBoxFactory.h"

namespace {

struct ProductFixture : ::testing::Test {
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  void TearDown() override {
    RemoveVirtualScan();
    SetScannerObjectMaker(nullptr);
  }
};

TEST_F(ProductFixture, NoObjectIsMadeBeforeTheProductIsInstalled) {
  SetScannerObjectMaker(nullptr);
  EXPECT_EQ(GetVirtualScan(), nullptr) << "the scanner core knows no scanner class of its own";
}

TEST_F(ProductFixture, TheProcessObjectIsAKorrixObjectWiredWithThePipelineAndTheDialogs) {
  InstallProduct();
  VyrScannerRef object = GetVirtualScan();
  auto* korrix = dynamic_cast<CVyrVSKorrix*>(object.get());
  ASSERT_NE(korrix, nullptr);
  const VyrScanThreadParts& parts = korrix->GetScanThreadParts();
  const auto* stages = dynamic_cast<const CVyrPipelineStageFactory*>(parts.stages);
  ASSERT_NE(stages, nullptr) << "the threads run the pipeline's stages";
  EXPECT_EQ(parts.continueScanBox, &CreateContinueScanBox) << "the question is asked in the user interface's box";
  CVyrMsgQueue from;
  CVyrMsgQueue to;
  const std::unique_ptr<CVyrProcess> page = stages->CreateStage(VyrPipelineStage::Page, &from, &to, korrix);
  auto* pageStage = dynamic_cast<CVyrEditPageImageProcess*>(page.get());
  ASSERT_NE(pageStage, nullptr);
  EXPECT_TRUE(pageStage->HasPrescanControllerFactory()) << "a prescan can be shown";
}

// A filter's error reaches the host through the process's scanner object,
// which is made for it when there is none yet.
std::vector<int32_t> g_hostNotices;
void HostNotice(int32_t code, void* context) {
  if (context == &g_hostNotices) g_hostNotices.push_back(code);
}

TEST_F(ProductFixture, AFiltersErrorReachesTheHostsNotificationThroughTheScannerObject) {
  InstallProduct();
  // Installing happens once a process; an earlier case may have taken the maker away.
  SetScannerObjectMaker(&CreateProductScanner);
  RemoveVirtualScan();
  g_hostNotices.clear();
  NotifyFilterError(-4996);
  VyrScannerRef object = FindVirtualScan();
  ASSERT_NE(object, nullptr) << "the object is made for the notice";
  object->SetNotifyErrorInfo(&HostNotice, &g_hostNotices);
  NotifyFilterError(-4996);
  EXPECT_EQ(g_hostNotices, std::vector<int32_t>{-4996});
}

}  // namespace
