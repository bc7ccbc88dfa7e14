// An output stage for the tests of the scanner object, installed through
// the scanner's output-stage interface in place of the pipeline's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "scanner/VyrOutputStage.h"

namespace vyrtest {

// Answers what a test sets: page results, a continue-scan answer and a
// GetImageData body.
class TestStage : public CVyrOutputStage {
 public:
  std::unique_ptr<DETECTEDINFORMATION> pageResults;
  SCANNINGRESULT scanningResult;
  std::function<int32_t(IVSImageData**)> onGetImageData;
  std::function<int32_t(uint8_t*, uint32_t)> onReadScannedArea;
  // Set to true when the stage is deleted, when given.
  bool* deleted = nullptr;

  ~TestStage() override {
    if (deleted != nullptr) *deleted = true;
  }
  int32_t GetImageData(IVSImageData** imageData) override { return onGetImageData ? onGetImageData(imageData) : 0; }
  const DETECTEDINFORMATION* GetPageResults() const override { return pageResults.get(); }
  const SCANNINGRESULT& GetScanningResult() const override { return scanningResult; }
  int32_t ReadScannedArea(uint8_t* data, uint32_t length) override {
    return onReadScannedArea ? onReadScannedArea(data, length) : CVyrOutputStage::ReadScannedArea(data, length);
  }
};

}  // namespace vyrtest
