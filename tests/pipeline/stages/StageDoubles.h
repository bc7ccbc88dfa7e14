// The filters, the prescan controller and the scanner the stage tests put
// behind the stages: the real filter classes with their walks scripted,
// adapters that write down every call the stages make, a controller that
// answers from a queue, and a scanner object over the simulator.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filters/VyrEditPageFilter.h"
#include "filters/VyrKorrixFilter.h"
#include "filters/VyrStageFilterAdapters.h"
#include "pipeline/VyrPrescanController.h"
#include "pipeline/stages/StageTestSupport.h"
#include "scanner/VyrVS.h"
#include "tools/scansim/ScannerSimulator.h"

namespace stagetest {

// Everything the stages and their helpers did, in order.
using CallLog = std::vector<std::string>;

inline std::string Of(uint32_t side) { return side == 0 ? "F" : "B"; }

inline bool Contains(const CallLog& log, const std::string& call) {
  for (const std::string& entry : log)
    if (entry == call) return true;
  return false;
}
inline int Count(const CallLog& log, const std::string& call) {
  int n = 0;
  for (const std::string& entry : log) n += entry == call ? 1 : 0;
  return n;
}
inline int IndexOf(const CallLog& log, const std::string& call, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < log.size(); ++i)
    if (log[i] == call) return static_cast<int>(i);
  return -1;
}

// The Korrix band filter with its common and individual walks replaced:
// the common part leaves the bands as they are, the individual part hands
// out the input image (taken over or copied, as asked). A call can be made
// to fail.
class ScriptedBandFilter : public CVyrKorrixFilter {
 public:
  ScriptedBandFilter(CVyrSetting* setting, CallLog& log) : CVyrKorrixFilter(setting), m_log(log) {}

  std::string failing;  // the call (as logged) that answers false

  void SetWindowCount(uint32_t front, uint32_t back) override {
    m_log.push_back("windows " + std::to_string(front) + " " + std::to_string(back));
    CVyrKorrixFilter::SetWindowCount(front, back);
  }
  bool EditImageFilter_CommonPart_Simplex(uint32_t status, uint32_t side) override {
    return Note("common " + Of(side) + " status " + std::to_string(status)) &&
           m_ImageForMultiStream[side].GetSize() != 0;
  }
  bool EditImageFilter_CommonPart_Duplex(uint32_t status, uint32_t side) override {
    return Note("common duplex " + Of(side) + " status " + std::to_string(status)) &&
           m_ImageForMultiStream[0].GetSize() != 0 && m_ImageForMultiStream[1].GetSize() != 0;
  }
  bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t, uint32_t side,
                                      bool move) override {
    CVyrImageRasterAndInformation& input = m_ImageForMultiStream[side];
    const std::string window = stagetest::KeysOf(&input);
    if (!Note("individual " + window + (move ? " take" : " copy"))) return false;
    if (input.GetSize() == 0) return false;
    if (move) {
      image.Attach(input);
      return true;
    }
    return image.Duplicate(input);
  }
  bool SetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                      uint32_t side) override {
    Note("shading " + Of(side));
    return CVyrKorrixFilter::SetShadingData(black, white, side);
  }

 private:
  bool Note(const std::string& call) {
    m_log.push_back(call);
    return call != failing;
  }
  CallLog& m_log;
};

// The band filter's adapter writing down what the band stage asks of it.
class RecordingBandAdapter : public CVyrBandFilterAdapter {
 public:
  RecordingBandAdapter(CVyrFilter* filter, CallLog& log) : CVyrBandFilterAdapter(filter), m_log(log) {}

  bool SetImageToEditImageFilter(CVyrImageRasterAndInformation& image, uint32_t side) override {
    m_log.push_back("attach " + Of(side));
    return CVyrBandFilterAdapter::SetImageToEditImageFilter(image, side);
  }
  bool SetWindowIDToEditImageFilter(uint32_t side, uint32_t window) override {
    m_log.push_back("window " + Of(side) + std::to_string(window));
    return CVyrBandFilterAdapter::SetWindowIDToEditImageFilter(side, window);
  }
  bool DiscardImageFromEditImageFilter(uint32_t side) override {
    m_log.push_back("discard " + Of(side));
    return CVyrBandFilterAdapter::DiscardImageFromEditImageFilter(side);
  }
  bool SetBackgroundEntry(uint32_t side, const CVyrShadingDataMsg::Record& entry) override {
    m_log.push_back("entry " + Of(side));
    return CVyrBandFilterAdapter::SetBackgroundEntry(side, entry);
  }
  bool SetBackgroundImageData(CVyrImageRasterAndInformation& image, uint32_t side) override {
    m_log.push_back("background " + Of(side));
    return CVyrBandFilterAdapter::SetBackgroundImageData(image, side);
  }
  bool ReleaseContourInfo() override {
    m_log.push_back("release contours");
    return CVyrBandFilterAdapter::ReleaseContourInfo();
  }

 private:
  CallLog& m_log;
};

inline CVyrMsg* BandFilterMessage(CVyrBandStageFilter* filter) {
  return new CVyrBandFilterMsg(VYR_FILTER_OBJECT, filter);
}

// The real page filter behind an adapter that writes down each run:
// "page F0 preview" or "page F0 final", "duplex preview" or "duplex final
// out". A duplex run that delivers both sides runs the page filter on each;
// one that does not delivers the front alone.
class RecordingPageAdapter : public CVyrPageFilterAdapter {
 public:
  RecordingPageAdapter(CVyrSetting* setting, CallLog& log)
      : CVyrPageFilterAdapter(new CVyrEditPageFilter(setting)), m_log(log) {}

  std::string failing;  // the run (as logged) that answers false

  void SetPreview(bool preview) override {
    m_preview = preview;
    CVyrPageFilterAdapter::SetPreview(preview);
  }
  void SetOutputQueue(CVyrMsgQueue* queue) override {
    m_queued = queue != nullptr;
    CVyrPageFilterAdapter::SetOutputQueue(queue);
  }
  bool PageFilter(CVyrImageRasterAndInformation*& image, uint32_t side) override {
    const std::string run = "page " + KeysOf(image) + (m_preview ? " preview" : " final");
    m_log.push_back(run);
    EXPECT_EQ(m_queued, !m_preview) << "a final run delivers, a preview does not";
    if (run == failing) return false;
    return CVyrPageFilterAdapter::PageFilter(image, side);
  }
  bool PageFilter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, bool duplexOutput,
                         bool fourPoint) override {
    const std::string run = std::string("duplex ") + (m_preview ? "preview" : "final") + (duplexOutput ? " out" : "");
    m_log.push_back(run);
    if (run == failing) return false;
    if (m_preview) return true;
    for (CVyrImageRasterAndInformation* side : {&front, duplexOutput ? &back : nullptr}) {
      if (side == nullptr) continue;
      auto* page = new CVyrImageRasterAndInformation;
      page->Attach(*side);
      const bool delivered = CVyrPageFilterAdapter::PageFilter(page, 0);
      delete page;  // null once the filter has handed it on
      if (!delivered) return false;
    }
    return true;
  }

 private:
  CallLog& m_log;
  bool m_preview = false;
  bool m_queued = false;
};

inline CVyrMsg* PageFilterMessage(CVyrPageStageFilter* filter) {
  return new CVyrPageFilterMsg(VYR_PAGEFILTER_OBJECT, filter);
}

// ---------------------------------------------------------------- the prescan controller

// One answer of the poll: from the dialog or from the panel; the fields
// it sets; "nothing" makes that poll find no answer.
struct ScriptedAnswer {
  enum Source { Dialog, Panel, Nothing, PanelFails } source = Nothing;
  int32_t brightness = -1;  // -1: unchanged
  int32_t contrast = -1;
  bool proceed = false;  // continue
  bool cancel = false;
  bool save = false;

  static ScriptedAnswer Idle() { return {}; }
  static ScriptedAnswer Values(int32_t brightness, int32_t contrast) {
    ScriptedAnswer a;
    a.source = Dialog;
    a.brightness = brightness;
    a.contrast = contrast;
    return a;
  }
  static ScriptedAnswer Button(bool proceed, bool cancel, bool save, Source source = Panel) {
    ScriptedAnswer a;
    a.source = source;
    a.proceed = proceed;
    a.cancel = cancel;
    a.save = save;
    return a;
  }
};

// What the scripted controllers of a test share: the answers still to give
// and what every controller was asked, in the stage's call log.
struct ControllerScript {
  std::deque<ScriptedAnswer> answers;
  int created = 0;
  bool failCreate = false;
  PRESCANDIALOGDATA lastSettings{};
};

class ScriptedController : public CVyrPrescanController {
 public:
  ScriptedController(ControllerScript& script, CallLog& log) : m_script(script), m_log(log) {}

  bool CreatePrescanDialog() override {
    m_log.push_back("create");
    ++m_script.created;
    m_open = !m_script.failCreate;
    return m_open;
  }
  bool HasDialog() const override { return m_open; }
  void SetPrescanDialogSettings(PRESCANDIALOGDATA& data) override {
    m_log.push_back("settings mode " + std::to_string(data.nPrescanMode) + " question " +
                    std::to_string(data.nQuestion));
    m_script.lastSettings = data;
  }
  int32_t ExchangePrescanDialogData(PRESCANDIALOGDATA& data, bool& answered) override {
    m_log.push_back("exchange");
    answered = Take(ScriptedAnswer::Dialog, data);
    return 1;
  }
  bool GetPrescanAnswerFromScanner(PRESCANDIALOGDATA& data, bool& answered) override {
    m_log.push_back("panel");
    if (!m_script.answers.empty() && m_script.answers.front().source == ScriptedAnswer::PanelFails) {
      m_script.answers.pop_front();
      answered = false;
      return false;
    }
    answered = Take(ScriptedAnswer::Panel, data);
    // An idle poll is used up here, after both questions were asked.
    if (!answered && !m_script.answers.empty() && m_script.answers.front().source == ScriptedAnswer::Nothing)
      m_script.answers.pop_front();
    return true;
  }
  int32_t RedrawPrescanDialog() override {
    m_log.push_back("redraw");
    return 1;
  }
  void SetPrescanImage(CVyrImageRasterAndInformation* image) override {
    m_log.push_back("show " + KeysOf(image));
    // The stage keeps the page alive while it is shown.
    m_shown = image;
    EXPECT_NE(image, nullptr);
  }
  void EnablePrescanView(bool enable) override {
    m_log.push_back(enable ? "idle" : "busy");
    // The page shown before must still be alive when the view is disabled.
    if (!enable && m_shown != nullptr) {
      EXPECT_GT(m_shown->GetSize(), 0u);
    }
  }
  void ClosePrescanDialog() override {
    m_log.push_back("close");
    m_open = false;
    m_shown = nullptr;
  }

 private:
  bool Take(ScriptedAnswer::Source source, PRESCANDIALOGDATA& data) {
    if (m_script.answers.empty() || m_script.answers.front().source != source) return false;
    const ScriptedAnswer answer = m_script.answers.front();
    m_script.answers.pop_front();
    if (answer.brightness != -1) data.nBrightness = answer.brightness;
    if (answer.contrast != -1) data.nContrast = answer.contrast;
    if (answer.proceed) data.bContinue = 1;
    if (answer.cancel) data.bCancel = 1;
    if (answer.save) data.bSave = 1;
    return true;
  }

  ControllerScript& m_script;
  CallLog& m_log;
  bool m_open = false;
  CVyrImageRasterAndInformation* m_shown = nullptr;
};

// ---------------------------------------------------------------- the scanner

// A scanner object over the simulator whose panel events come from READ
// 84h, as the scanner family keeps them: read, gathered, handed out and
// cleared.
class PanelScanner : public CVyrVS {
 public:
  explicit PanelScanner(scansim::ScannerSimulator& simulator) {
    vyrapi::DRIVERINFORMATION record{};
    record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
    record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
    record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
    record.lpContext = simulator.Context();
    record.dwMaxTransferLength = 65536;
    record.cbSize = sizeof(record);
    EXPECT_TRUE(SetDriverInformation(&record));
    simulator.SetSenseSink([this](const uint8_t* sense, uint32_t length) { SetSenseData(sense, length); });
  }

  int clears = 0;
  int32_t clearResult = 0;

  int32_t ReadScannerEventStatus() override {
    uint8_t panel[kPanelDataLength] = {};
    const uint8_t cdb[10] = {0x28, 0x00, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00};
    const int32_t code = DriverExecRead(cdb, panel, sizeof(panel));
    if (code != 0) return code;
    for (uint32_t i = 0; i < kPanelDataLength; ++i) m_events[i] |= panel[i];
    return 0;
  }
  int32_t GetScannerEventStatus(uint8_t* buffer, uint32_t length) override {
    std::memcpy(buffer, m_events, std::min<uint32_t>(length, kPanelDataLength));
    std::memset(m_events, 0, sizeof(m_events));
    return 0;
  }
  int32_t ClearScannerPanelData() override {
    ++clears;
    std::memset(m_events, 0, sizeof(m_events));
    return clearResult;
  }

 private:
  uint8_t m_events[kPanelDataLength] = {};
};

// The commands the simulator saw, as "W 2A 00 84 ... | 00 00 11 ...".
inline std::vector<std::string> Traffic(const scansim::ScannerSimulator& simulator) {
  std::vector<std::string> lines;
  for (const scansim::Command& command : simulator.Log()) {
    lines.push_back(scansim::Describe(command));
  }
  return lines;
}

}  // namespace stagetest
