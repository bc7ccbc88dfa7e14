// The preprocess stage under test: a settings model with the scanner's and
// the host's windows, a preprocess filter whose page operations are
// scripted, the messages the scanner thread pushes for a page (as its read
// loop and result readers make them), and a stage run on the test's thread
// over an input and an output queue.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "filterbase/FilterTestModel.h"
#include "filters/VyrPreprocFilter.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/messages/VyrSemaphoreMsg.h"
#include "pipeline/VyrPreprocImageProcess.h"
#include "settings/VyrGammaTable.h"

namespace preproctest {

using namespace filtertest;
using ByteList = std::vector<uint8_t>;
using States = std::array<uint32_t, CVyrImageRasterAndInformation::kProcessCount>;

constexpr uint32_t kMud = 1200;
constexpr uint32_t kDpi = 300;
constexpr uint32_t kJpeg = COMPTYPE_JPEG;

class ScopedSensorVersion {
 public:
  explicit ScopedSensorVersion(uint32_t version) : m_previous(vyr::ExchangeSensorVersion(version)) {}
  ~ScopedSensorVersion() { vyr::ExchangeSensorVersion(m_previous); }

 private:
  uint32_t m_previous;
};

// What the scripted filter did and is to answer; shared with the test so
// that it outlives the filter, which the stage deletes.
struct FilterScript {
  bool coreResult = true;
  // The real page operation runs after the script's own bookkeeping.
  bool runFilter = true;
  bool onlyJpeg = false;
  int coreCalls = 0;
  int duplexCalls = 0;
  // The step states and host side of every page the filter was given.
  std::vector<States> states;
  std::vector<int32_t> sides;
};

class ScriptedPreprocFilter : public CVyrPreprocFilter {
 public:
  ScriptedPreprocFilter(CVyrSetting* setting, std::shared_ptr<FilterScript> script)
      : CVyrPreprocFilter(setting), m_script(std::move(script)) {}

  bool PageFilterCore(CVyrImageRasterAndInformation& image, bool onlyJpeg) override {
    ++m_script->coreCalls;
    States states{};
    std::copy(std::begin(image.m_nProcessFlag), std::end(image.m_nProcessFlag), states.begin());
    m_script->states.push_back(states);
    const ADDITIONALIMAGEINFORMATION* info = image.GetAdditionalImageInformation();
    m_script->sides.push_back(info != nullptr ? info->nSide : -1);
    if (!m_script->coreResult) return false;
    return !m_script->runFilter || CVyrPreprocFilter::PageFilterCore(image, onlyJpeg);
  }
  bool PageFilterDuplex(CVyrImageRasterAndInformation& first, CVyrImageRasterAndInformation& second) override {
    ++m_script->duplexCalls;
    return CVyrPreprocFilter::PageFilterDuplex(first, second);
  }
  bool IsOnlyJpegAcceptedProcess(CVyrImageRasterAndInformation&) override { return m_script->onlyJpeg; }

 private:
  std::shared_ptr<FilterScript> m_script;
};

// The stage with the parts the tests look into.
class TestStage : public CVyrPreprocImageProcess {
 public:
  using CVyrPreprocImageProcess::CheckAndEnlargeBufferSize;
  using CVyrPreprocImageProcess::CVyrPreprocImageProcess;
  using CVyrPreprocImageProcess::GetBackgroundFillColor;
  using CVyrPreprocImageProcess::GetImageWidthHeight;
  using CVyrPreprocImageProcess::InitMPageImage;
  using CVyrPreprocImageProcess::IsRescanRaw1DGamma;
  using CVyrPreprocImageProcess::IsRescanRaw3DGamma;
  using CVyrPreprocImageProcess::m_BackgroundValue;
  using CVyrPreprocImageProcess::m_FilterObject;
  using CVyrPreprocImageProcess::m_PageImage;
  using CVyrPreprocImageProcess::m_QueueSide;
  using CVyrPreprocImageProcess::m_RescanSetWindow;
  using CVyrPreprocImageProcess::m_separatorJpeg;
  using CVyrPreprocImageProcess::ReflectRescanData;
  using CVyrPreprocImageProcess::SeparateJpeg;
  using CVyrPreprocImageProcess::SetImageLocation;
  using CVyrPreprocImageProcess::SetMPageImage;
  using CVyrPreprocImageProcess::SetRequiredFlags;
  using CVyrPreprocImageProcess::SetScannerProcessedFlags;
};

// ------------------------------------------------------------------ settings

// One 8-bit gray window per side at 300 dpi for host and scanner, `pixels`
// wide and `lines` long, simplex unless told otherwise.
struct PageSetup {
  uint32_t pixels = 64;
  uint32_t lines = 10;
  uint32_t bitsPerPixel = 8;
  uint32_t composition = CVyrWindowData::kCompositionGray;
  uint32_t compression = 0;
  uint32_t dpi = kDpi;
};

inline void PrepareWindows(FilterModel& m, const PageSetup& page = {}, uint32_t frontWindows = 1) {
  m.SetWindows(frontWindows, 1);
  for (uint32_t source : {D, S}) {
    for (uint32_t side : {F, B}) {
      for (uint32_t w = 0; w < m.Model().GetWindowCount(source, side); ++w) {
        m.SetResolution(source, side, w, page.dpi, page.dpi);
        m.SetArea(source, side, w, 0, 0, page.pixels * kMud / page.dpi, page.lines * kMud / page.dpi);
        m.SetWindowField(source, side, w, CVyrWindowData::Bps, page.bitsPerPixel);
        m.SetWindowField(source, side, w, CVyrWindowData::ImageComposition, page.composition);
        m.SetWindowField(source, side, w, CVyrWindowData::CompType, page.compression);
      }
    }
  }
  m.SetScanData(D, false);
  m.SetScanData(S, false);
}

// The scanner reads both sides in one combined stream.
inline void MakeCombinedDuplex(FilterModel& m) {
  m.SetScanData(D, true);
  m.SetScanData(S, true);
  m.Model().m_bMultiStream = 1;
}

// The host's scan side (read-control byte 6) on every host window.
inline void SetHostScanSide(FilterModel& m, uint32_t scanSide) {
  for (uint32_t side : {F, B}) {
    for (uint32_t w = 0; w < m.Model().GetWindowCount(D, side); ++w) {
      m.SetReadControl(D, side, w, CVyrDefineScanModeData::ScanSide, scanSide);
    }
  }
}

inline void SetFeedWords(FilterModel& m, int32_t continueScan, int32_t autoNewFile) {
  SCANFEEDSETTINGS feed{};
  feed.cbSize = kFeedSettingsSize;
  feed.nContinueScan = static_cast<uint32_t>(continueScan);
  feed.nAutoNewFile = static_cast<uint32_t>(autoNewFile);
  ASSERT_TRUE(m.Model().StoreScanFeedSettings(&feed));
}

// A DWORD of the program's General key, where the settings model reads
// its switches.
inline void SetGeneralValue(const char* name, uint32_t value) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
  ASSERT_EQ(key.SetDWORDValue(value, name), 0);
}

// ------------------------------------------------------------------ messages

// The record of one READ block of `lines` lines as the scanner thread makes
// it for the setup: doubled width for a combined duplex stream.
inline VYRIMAGEINFO BlockRecord(const PageSetup& page, int32_t lines, bool combined) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  const int32_t width = static_cast<int32_t>(page.pixels) * (combined ? 2 : 1);
  info.lWidth = width;
  info.lHeight = lines;
  info.lBps = static_cast<int32_t>(page.bitsPerPixel);
  info.lSpp = page.composition == CVyrWindowData::kCompositionRGB ? 3 : 1;
  info.lRGBOrder = info.lSpp == 3 ? LINE_ORDER : PIXEL_ORDER;
  info.lSync = (info.lBps * width + 7) / 8;
  info.lXResolution = static_cast<int32_t>(page.dpi);
  info.lYResolution = static_cast<int32_t>(page.dpi);
  info.lCompType = static_cast<int32_t>(page.compression);
  return info;
}

inline CVyrMsg* FilterMessage(CVyrFilter* filter) { return new CVyrTagPtrMsg<CVyrFilter>(VYR_PREPROC_OBJECT, filter); }

inline CVyrMsg* PreImageMessage(const VYRIMAGEINFO& block, int32_t feedingType = 0) {
  auto* msg = new CVyrImgMsg(VYR_MSG_PRE_IMAGE_INFORMATION);
  auto* image = new CVyrImageRasterAndInformation;
  VYRIMAGEINFO record = block;
  record.lHeight = 1;
  record.lCompType = 0;
  EXPECT_TRUE(image->CreateImageEx(&record));
  image->m_vyrImageInfo.lCompType = block.lCompType;
  image->m_vyrImageInfo.lHeight = block.lHeight;
  SetKeys(*image, 0, 0, feedingType);
  msg->reset(image);
  return msg;
}

inline CVyrMsg* PlainMessage(uint32_t type) { return new CVyrMsg(type); }
inline CVyrMsg* ImageStartMessage() { return new CVyrImgMsg(VYR_MSG_IMAGE_START); }
inline CVyrMsg* ScanSideMessage(uint32_t side) { return new CVyrTagLongMsg(VYR_SCANSIDE, side); }

// A block holding `bytes`; an uncompressed block's record says how many
// lines they are.
inline CVyrMsg* BlockMessage(const VYRIMAGEINFO& record, const ByteList& bytes, bool addedLines = false) {
  auto* image = new CVyrImageRasterAndInformation;
  VYRIMAGEINFO raw = record;
  raw.lCompType = 0;
  raw.lHeight = 1;
  EXPECT_TRUE(image->CreateImageEx(&raw));
  EXPECT_TRUE(image->SetSize(static_cast<uint32_t>(bytes.size())));
  if (!bytes.empty()) std::memcpy(image->GetPtr(), bytes.data(), bytes.size());
  image->m_vyrImageInfo = record;
  image->m_vyrImageInfo.lpData = image->GetSize() != 0 ? image->GetPtr() : nullptr;
  image->m_vyrImageInfo.ullDataSize = image->GetSize();
  image->SetBlankSpace(addedLines);
  auto* msg = new CVyrImgMsg(VYR_MSG_IMAGE);
  msg->reset(image);
  return msg;
}

// A READ result block of the scanner with these bytes.
inline CVyrMsg* ResultMessage(uint32_t tag, const ByteList& bytes) {
  auto* data = new CVyrReadData;
  if (!bytes.empty()) {
    EXPECT_TRUE(data->Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  return new CVyrTagPtrMsg<CVyrReadData>(tag, data);
}

// 32-bit big-endian values, the way result blocks carry them.
inline ByteList BigEndian(std::initializer_list<int32_t> values) {
  ByteList bytes;
  for (int32_t value : values) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
  }
  return bytes;
}

inline CVyrMsg* InfoEndMessage(bool scannerError = false) {
  return new CVyrImageInfoEndMsg(scannerError ? new CVyrErrorMsg() : nullptr);
}

// The shading-data message with the background entries of both sides.
inline CVyrMsg* ShadingMessage(const VYRBACKGROUNDAVERAGE& front, const VYRBACKGROUNDAVERAGE& back) {
  auto* msg = new CVyrShadingDataMsg;
  for (int side = 0; side < 2; ++side) {
    CVyrShadingDataMsg::Record record{};
    std::memcpy(&record, side == 0 ? &front : &back, sizeof(record));
    EXPECT_TRUE(msg->SetRecord(side, record));
  }
  return msg;
}

inline CVyrMsg* SemaphoreMessage() {
  CVyrSemaphore semaphore;
  EXPECT_TRUE(semaphore.create(0, 1000));
  return new CVyrSemaphoreMsg(std::move(semaphore));
}

// ------------------------------------------------------------------ the run

class StageRun {
 public:
  explicit StageRun(FilterModel& model) : m_model(model) {
    EXPECT_TRUE(m_input.Create(100000));
    EXPECT_TRUE(m_output.Create(100000));
    m_stage = std::make_unique<TestStage>(&m_input, &m_output);
    m_stage->SetSetting(&model.Model());
    m_stage->SetErrorThreadIdPointer(&m_errorWord);
  }

  TestStage& Stage() { return *m_stage; }
  std::shared_ptr<FilterScript> Script() { return m_script; }
  bool Failed() const { return m_errorWord.load() != 0; }

  void Send(CVyrMsg* msg) { ASSERT_TRUE(m_input.Push(msg, 0)); }
  // The scripted preprocess filter, as the scanner thread sends it at the
  // start of a batch.
  void SendFilter() { Send(FilterMessage(new ScriptedPreprocFilter(&m_model.Model(), m_script))); }
  // Pre-image information, image start and scan side of one side.
  void SendPageStart(const VYRIMAGEINFO& block, uint32_t side, int32_t feedingType = 0) {
    Send(PreImageMessage(block, feedingType));
    Send(ImageStartMessage());
    Send(ScanSideMessage(side));
  }
  // Handles everything sent so far.
  void Process() {
    while (!m_input.IsEmpty()) m_stage->ProcessMessage();
  }

  // What the stage pushed so far, in order.
  std::vector<std::unique_ptr<CVyrMsg>> Output() {
    std::vector<std::unique_ptr<CVyrMsg>> messages;
    while (!m_output.IsEmpty()) {
      CVyrMsg* msg = nullptr;
      if (!m_output.Pop(msg, 0)) break;
      messages.emplace_back(msg);
    }
    return messages;
  }

 private:
  FilterModel& m_model;
  std::shared_ptr<FilterScript> m_script = std::make_shared<FilterScript>();
  std::atomic<uint32_t> m_errorWord{0};
  CVyrMsgQueue m_input;
  CVyrMsgQueue m_output;
  std::unique_ptr<TestStage> m_stage;
};

inline std::vector<uint32_t> TypesOf(const std::vector<std::unique_ptr<CVyrMsg>>& messages) {
  std::vector<uint32_t> types;
  for (const auto& msg : messages) types.push_back(msg->GetType());
  return types;
}

// The pages of the image messages, in order.
inline std::vector<CVyrImageRasterAndInformation*> PagesOf(const std::vector<std::unique_ptr<CVyrMsg>>& messages) {
  std::vector<CVyrImageRasterAndInformation*> pages;
  for (const auto& msg : messages) {
    if (msg->GetType() != VYR_MSG_IMAGE) continue;
    auto* image = dynamic_cast<CVyrImgMsg*>(msg.get());
    pages.push_back(image != nullptr ? image->Get() : nullptr);
  }
  return pages;
}

inline int32_t SideOf(const CVyrImageRasterAndInformation& page) {
  const ADDITIONALIMAGEINFORMATION* info = page.GetAdditionalImageInformation();
  return info != nullptr ? info->nSide : -1;
}

// The sense key and ASC of an error message (internal error: 7, 01h).
inline std::pair<uint32_t, uint32_t> SenseOf(const CVyrMsg& msg) {
  const auto* error = dynamic_cast<const CVyrErrorMsg*>(&msg);
  if (error == nullptr) return {0xFFFFFFFF, 0xFFFFFFFF};
  return {error->GetSenseData().GetValue(CVyrRequestSenseData::SenseKey),
          error->GetSenseData().GetValue(CVyrRequestSenseData::ASC)};
}

// ByteList counting up from `start`.
inline ByteList Counting(size_t count, uint8_t start = 0) {
  ByteList bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(start + i);
  return bytes;
}

}  // namespace preproctest
