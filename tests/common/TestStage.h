// An output stage for the tests of the scanner object, installed through
// the scanner's output-stage interface in place of the pipeline's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scanner/VyrOutputStage.h"

namespace vyrtest {

// Answers what a test sets: page results, a continue-scan answer, bodies
// of the host's calls and the flags of its batch. It begins as a stage
// between batches (its batch ended), and Reset begins one, as the
// pipeline's stage does; the calls are counted.
class TestStage : public CVyrOutputStage {
 public:
  std::unique_ptr<DETECTEDINFORMATION> pageResults;
  SCANNINGRESULT scanningResult;
  std::function<int32_t(IVSImageData**)> onGetImageData;
  std::function<int32_t(uint8_t*, uint32_t)> onReadScannedArea;
  std::function<int32_t(uint8_t*, uint32_t)> onReadImage;
  std::function<int32_t()> onWaitForImageStart;
  std::function<int32_t()> onRescan;
  std::function<int32_t(const uint8_t*, uint32_t)> onDiscard;
  // The data of every DISCARD, in order.
  std::vector<std::vector<uint8_t>> discards;
  bool batchEnded = true;
  bool errorSeen = false;
  bool keptPageStored[2] = {false, false};
  int aborts = 0;
  int resets = 0;
  int waits = 0;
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
  int32_t ReadImage(uint8_t* data, uint32_t length) override { return onReadImage ? onReadImage(data, length) : 0; }
  int32_t WaitForImageStart() override {
    ++waits;
    return onWaitForImageStart ? onWaitForImageStart() : 0;
  }
  void AbortProcess() override {
    ++aborts;
    batchEnded = true;
  }
  void Reset() override {
    ++resets;
    batchEnded = false;
    errorSeen = false;
  }
  bool IsBatchEnded() const override { return batchEnded; }
  bool IsErrorSeen() const override { return errorSeen; }
  bool IsKeptPageStored(uint32_t side) const override { return side < 2 && keptPageStored[side]; }
  int32_t Rescan() override { return onRescan ? onRescan() : 0; }
  int32_t Discard(const uint8_t* data, uint32_t length) override {
    discards.emplace_back(data, data + (data != nullptr ? length : 0));
    return onDiscard ? onDiscard(data, length) : 0;
  }
};

}  // namespace vyrtest
