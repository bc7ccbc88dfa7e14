// The stages of the pipeline threads: page assembly, band and page
// processing.
#include <new>

#include "acquisition/VyrPipelineStages.h"
#include "pipeline/VyrEditImageProcess.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "pipeline/VyrPreprocImageProcess.h"

std::unique_ptr<CVyrProcess> CreatePipelineStage(VyrPipelineStage stage, CVyrMsgQueue* from, CVyrMsgQueue* to,
                                                 CVyrVS* scanner) {
  switch (stage) {
    case VyrPipelineStage::Preprocess:
      return std::unique_ptr<CVyrProcess>(new (std::nothrow) CVyrPreprocImageProcess(from, to));
    case VyrPipelineStage::Band:
      return std::unique_ptr<CVyrProcess>(new (std::nothrow) CVyrEditImageProcess(from, to));
    case VyrPipelineStage::Page: {
      auto* page = new (std::nothrow) CVyrEditPageImageProcess(from, to);
      if (page != nullptr) page->SetVirtualScan(scanner);
      return std::unique_ptr<CVyrProcess>(page);
    }
  }
  return nullptr;
}
