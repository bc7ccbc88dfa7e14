/*
 * Creates a pipeline stage on request, joined to its input and output queue; the page stage is
 * also handed the scanner and the maker of its dialog controller.
 */
#include "pipeline/VyrPipelineStageFactory.h"

#include <new>
#include <utility>

#include "pipeline/VyrEditImageProcess.h"
#include "pipeline/VyrPreprocImageProcess.h"

CVyrPipelineStageFactory::CVyrPipelineStageFactory(CVyrEditPageImageProcess::PrescanControllerFactory prescanController)
    : m_PrescanController(std::move(prescanController)) {}

// The result is null when memory runs out, so the caller has to check it.
std::unique_ptr<CVyrProcess> CVyrPipelineStageFactory::CreateStage(VyrPipelineStage stage, CVyrMsgQueue* from,
                                                                   CVyrMsgQueue* to, CVyrVS* scanner) const {
  switch (stage) {
    case VyrPipelineStage::Preprocess:
      return std::unique_ptr<CVyrProcess>(new (std::nothrow) CVyrPreprocImageProcess(from, to));
    case VyrPipelineStage::Band:
      return std::unique_ptr<CVyrProcess>(new (std::nothrow) CVyrEditImageProcess(from, to));
    case VyrPipelineStage::Page: {
      auto* page = new (std::nothrow) CVyrEditPageImageProcess(from, to);
      if (page != nullptr) {
        page->SetVirtualScan(scanner);
        // Copied rather than moved, so that later page stages get it too.
        page->SetPrescanControllerFactory(m_PrescanController);
      }
      return std::unique_ptr<CVyrProcess>(page);
    }
  }
  return nullptr;
}
