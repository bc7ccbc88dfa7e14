/*
 * Runs the scanner thread against a simulated scanner and records what it queues. Connect gives
 * the object the simulator's callbacks, ApplyScanSettings fills the host's and the scanner's
 * copies of the settings, and RunBatch starts the threads and waits for them. The recorder runs in
 * place of the preprocess stage: it turns messages into Seen copies with Describe, stores them
 * under m_lock and wakes the waiting test through m_changed. The fixture connects the object
 * before it initialises it, and the settings must be in place before the batch starts.
 */
#include "acquisition/AcquisitionTestSupport.h"

#include <chrono>
#include <cstdio>

#include "filters/VyrEditPageFilter.h"
#include "filters/VyrKorrixFilter.h"
#include "filters/VyrPreprocFilter.h"
#include "filters/VyrStageFilterAdapters.h"
#include "foundation/system/RegistryKey.h"

namespace acqtest {

namespace {

// An empty block is answered without touching its data pointer.
Bytes BytesOf(const CVyrCdbData& block) {
  return block.GetSize() == 0 ? Bytes{} : Bytes(block.GetData(), block.GetData() + block.GetSize());
}

// The casts are tried in order and the first that fits names the filter.
std::string FilterKindOf(CVyrFilter* filter) {
  if (filter == nullptr) return "none";
  if (dynamic_cast<CVyrPreprocFilter*>(filter) != nullptr) return "preproc";
  if (dynamic_cast<CVyrEditPageFilter*>(filter) != nullptr) return "page";
  if (dynamic_cast<CVyrKorrixFilter*>(filter) != nullptr) return "band";
  return "other";
}

}  // namespace

// Goes by the message's runtime type, not its type code, and several casts may fit one message.
// Fields that do not apply keep their defaults. All is copied, so the result stays valid after the
// message is deleted.
Seen Describe(CVyrMsg& message, bool keepData) {
  Seen seen;
  seen.type = message.GetType();
  if (auto* tagged = dynamic_cast<CVyrTagMsg*>(&message)) seen.tag = tagged->GetTagID();
  if (auto* tagLong = dynamic_cast<CVyrTagLongMsg*>(&message)) seen.value = tagLong->GetValue();
  if (auto* imageMessage = dynamic_cast<CVyrImgMsg*>(&message); imageMessage != nullptr && imageMessage->IsValid()) {
    CVyrImageRasterAndInformation& image = **imageMessage;
    seen.record = image.m_vyrImageInfo;
    seen.bytes = image.GetSize();
    // The size is recorded in either case; only the copy of the pixels, which can be large,
    // depends on keepData.
    if (keepData && seen.bytes != 0) seen.data.assign(image.GetPtr(), image.GetPtr() + seen.bytes);
    if (const ADDITIONALIMAGEINFORMATION* additional = image.GetAdditionalImageInformation())
      seen.feedingType = additional->nfeedingType;
  }
  if (auto* result = dynamic_cast<CVyrTagPtrMsg<CVyrReadData>*>(&message)) {
    seen.hasPayload = result->IsValid();
    if (seen.hasPayload) seen.result = BytesOf(**result);
  }
  if (auto* filter = dynamic_cast<CVyrTagPtrMsg<CVyrFilter>*>(&message)) {
    seen.hasPayload = filter->IsValid();
    seen.filterKind = FilterKindOf(filter->Get());
  }
  // The band and page filters travel in the adapters their stages hold.
  if (auto* band = dynamic_cast<CVyrBandFilterMsg*>(&message)) {
    seen.hasPayload = band->IsValid();
    auto* adapter = dynamic_cast<CVyrBandFilterAdapter*>(band->Get());
    seen.filterKind = FilterKindOf(adapter != nullptr ? adapter->GetFilter() : nullptr);
  }
  if (auto* page = dynamic_cast<CVyrPageFilterMsg*>(&message)) {
    seen.hasPayload = page->IsValid();
    auto* adapter = dynamic_cast<CVyrPageFilterAdapter*>(page->Get());
    seen.filterKind = FilterKindOf(adapter != nullptr ? adapter->GetFilter() : nullptr);
  }
  if (auto* error = dynamic_cast<CVyrErrorMsg*>(&message)) seen.sense = BytesOf(error->GetSenseData());
  if (auto* answer = dynamic_cast<CVyrScanningResultMsg*>(&message)) seen.value = answer->GetScanningResult().dwAnswer;
  if (auto* end = dynamic_cast<CVyrImageInfoEndMsg*>(&message)) {
    // An end message without an error gives a null pointer here and leaves endCarriesError false.
    // The flag tells sense data that came with an image's end from that of a separate error
    // message.
    if (auto* carried = dynamic_cast<CVyrErrorMsg*>(end->GetErrMsg())) {
      seen.endCarriesError = true;
      seen.sense = BytesOf(carried->GetSenseData());
    }
  }
  return seen;
}

std::vector<Seen> DrainQueue(CVyrMsgQueue& queue, bool keepData) {
  std::vector<Seen> seen;
  CVyrMsg* message = nullptr;
  while (queue.Pop(message, 0)) {
    // Takes ownership at once, so the message is deleted at the end of its round.
    std::unique_ptr<CVyrMsg> owned(message);
    seen.push_back(Describe(*owned, keepData));
  }
  return seen;
}

std::vector<uint32_t> TypesOf(const std::vector<Seen>& seen) {
  std::vector<uint32_t> types;
  for (const Seen& one : seen) types.push_back(one.type);
  return types;
}

// Byte 13 is the last one read, hence the minimum of 14. The mask drops the flag bits above the
// sense key: 0x63 in byte 2 with 0x3A and 0x00 in bytes 12 and 13 gives "3/3Ah/00h".
std::string SenseText(const Bytes& sense) {
  if (sense.size() < 14) return "short sense";
  char text[32];
  std::snprintf(text, sizeof(text), "%X/%02Xh/%02Xh", sense[2] & 0x0F, sense[12], sense[13]);
  return text;
}

Bytes BigEndian32(std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (uint32_t value : values) {
    // The shifts run 24, 16, 8, 0 and the cast keeps the low eight bits, so 0x12345678 becomes 12
    // 34 56 78.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
  return bytes;
}

// ---------------------------------------------------------------- the scanner under test

void ScanUnderTest::PreprocImageThread() {
  for (;;) {
    CVyrAutoPtr<CVyrMsg> message;
    if (!m_qScanImage.Pop(message) || message.IsNull()) break;
    const uint32_t type = message->GetType();
    // Described before the lock is taken, and before Detach below can empty the pointer.
    Seen seen = Describe(*message, keepData);
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_seen.push_back(std::move(seen));
      // Detach moves the message to the held list; otherwise it would be deleted at the end of
      // this round and give its page back.
      if (type == VYR_MSG_SEMAPHORE && holdSemaphores) m_heldSemaphores.emplace_back(message.Detach());
      if (type == VYR_MSG_BATCH_DONE) m_batchDone = true;
    }
    m_changed.notify_all();
    if (type == VYR_MSG_BATCH_DONE) break;
  }
  // The band and page threads end with the batch too.
  CVyrMsgQueue& next = IsEditImageThreadNeeded() ? m_qPreprocImage : m_qEditImage;
  // Sent however the loop ended, also after a failed Pop. When the edit stage is not needed, the
  // message goes straight to the queue after it.
  next.Push(new CVyrMsg(VYR_MSG_BATCH_DONE), VYR_INFINITE);
}

// The time-out runs on the real clock, not on the virtual one. A batch that is already done
// returns true at once, and m_batchDone is not set back, so the wait serves one batch per object.
bool ScanUnderTest::WaitForBatchDone(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return m_batchDone; });
}

std::vector<Seen> ScanUnderTest::Recorded() {
  // The copy is made under the lock because the recorder may still be appending.
  std::lock_guard<std::mutex> hold(m_lock);
  return m_seen;
}

size_t ScanUnderTest::HeldSemaphores() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_heldSemaphores.size();
}

void ScanUnderTest::LetOneSemaphoreGo() {
  // Declared outside the locked block, so the message is destroyed, and its page given back, after
  // m_lock is free. The scanner thread takes the same lock in ControlScanPagesStart.
  std::unique_ptr<CVyrMsg> message;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_heldSemaphores.empty()) return;
    message = std::move(m_heldSemaphores.front());
    m_heldSemaphores.erase(m_heldSemaphores.begin());
  }
}

bool ScanUnderTest::ControlScanPagesStart(CVyrSemaphore& semaphore) {
  {
    // Counted before the base class is called, so a test can see that the loop has asked for a
    // page while it still waits for one. The lock is released first, or a long wait would stop the
    // recorder too. A wait made to fail is counted as well.
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_pageWaits;
  }
  m_changed.notify_all();
  if (failPageWait) return false;
  return CVyrVSKorrix::ControlScanPagesStart(semaphore);
}

bool ScanUnderTest::WaitForPageWait(int n, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_lock);
  // The count runs over the object's whole life, and reaching or passing n is enough, so a late
  // caller does not miss the page.
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this, n] { return m_pageWaits >= n; });
}

// ---------------------------------------------------------------- settings

CVyrWindowData MakeWindow(const ScanSettings& settings, uint32_t windowId) {
  CVyrWindowData window;
  // EXPECT is used because the ASSERT macros return without a value and so need a void function.
  EXPECT_TRUE(window.SetSize(56));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::WindowIdentifier, windowId));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::XResolution, settings.resolution));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::YResolution, settings.resolution));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::Width, settings.width));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::Length, settings.length));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::ImageComposition, settings.composition));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::Bps, settings.bits));
  EXPECT_TRUE(window.SetValue(CVyrWindowData::CompType, settings.compression));
  return window;
}

CVyrDefineScanModeData MakePage(uint32_t pageCode) {
  CVyrDefineScanModeData page;
  EXPECT_TRUE(page.SetSize(CVyrDefineScanModeData::kScannerPageLength));
  EXPECT_TRUE(page.SetPageCode(pageCode));
  return page;
}

void ApplyScanSettings(CVyrVSKorrix& object, const ScanSettings& settings) {
  ASSERT_TRUE(object.SetWindowCount(1, settings.duplex ? 1 : 0));
  const uint32_t sides = settings.duplex ? 2 : 1;
  // A duplex scan turns side 0 or 1 into 2 and keeps higher values; a simplex scan keeps the
  // setting as it is.
  const uint32_t scanSide = settings.duplex && settings.scanSide < 2 ? 2 : settings.scanSide;
  for (uint32_t side = 0; side < sides; ++side) {
    // Both copies get the same window and read control page. They differ in the automatic colour
    // choice, which is set in the scanner's copy alone, and in the prescan flag, which has a
    // setting for each.
    for (uint32_t source : {CVyrSetting::DRIVER, CVyrSetting::SCANNER}) {
      *object.WindowDataAt(source, side, 0) = MakeWindow(settings, side);
      CVyrDefineScanModeData read = MakePage(CVyrDefineScanModeData::kPageReadControl);
      ASSERT_TRUE(read.SetValue(CVyrDefineScanModeData::ScanSide, scanSide));
      ASSERT_TRUE(read.SetValue(CVyrDefineScanModeData::Batch, settings.batch ? 1 : 0));
      ASSERT_TRUE(read.SetValue(CVyrDefineScanModeData::AutoSize, settings.autoSize ? 1 : 0));
      ASSERT_TRUE(read.SetValue(CVyrDefineScanModeData::Platen, settings.platen ? 1 : 0));
      ASSERT_TRUE(read.SetValue(CVyrDefineScanModeData::MaximumNumberOfDocumentsInBatchMode, settings.maxDocuments));
      *object.ReadControlAt(source, side, 0) = read;
      *object.FilterControlAt(source, side, 0) = MakePage(CVyrDefineScanModeData::kPageFilterControl);
      CVyrDefineScanModeData option = MakePage(CVyrDefineScanModeData::kPageOptionControl);
      const bool colorOrGray = settings.colorOrGrayInScanner && source == CVyrSetting::SCANNER;
      ASSERT_TRUE(option.SetValue(CVyrDefineScanModeData::AutoColor, colorOrGray ? 1 : 0));
      *object.OptionControlAt(source, side, 0) = option;
      const bool prescan = source == CVyrSetting::DRIVER ? settings.prescanDriver : settings.prescanScanner;
      // The bit is OR-ed in, so the other flags of the record stay.
      if (prescan) object.FilterSettingsAt(source, side, 0)->Record()->dwFlags24 |= kFlag24Prescan;
    }
  }
  ASSERT_TRUE(object.m_ModeSelect.SetSize(12));
  // The unit in which width and length are given: with 1200, a width of 9920 is about 8.27 inches,
  // or 2480 dots at 300 dpi.
  ASSERT_TRUE(object.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, settings.mud));
  for (uint32_t source : {CVyrSetting::DRIVER, CVyrSetting::SCANNER}) {
    CVyrScanData& windows = object.m_ScanData[source];
    ASSERT_TRUE(settings.duplex ? windows.SetDuplex(0) : windows.SetSimplex(0));
  }
}

void Connect(CVyrVSKorrix& object, ScannerSimulator& scanner, uint32_t maxTransferLength) {
  vyrapi::DRIVERINFORMATION record;
  // Callbacks that are not set below stay null, among them lpfnConvertValue.
  std::memset(&record, 0, sizeof(record));
  record.lpfnExecWrite = &ScannerSimulator::ExecWrite;
  record.lpfnExecRead = &ScannerSimulator::ExecRead;
  record.lpfnExecNone = &ScannerSimulator::ExecNone;
  record.lpContext = scanner.Context();
  record.dwMaxTransferLength = maxTransferLength;
  record.cbSize = sizeof(record);
  ASSERT_TRUE(object.SetDriverInformation(&record));
  // The sink holds a reference to the object, which must therefore still exist whenever the
  // simulator reports sense data.
  scanner.SetSenseSink([&object](const uint8_t* sense, uint32_t length) { object.StoreHostSenseData(sense, length); });
}

void ScanFixture::SetGeneral(const char* name, uint32_t value) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
  ASSERT_EQ(key.SetDWORDValue(value, name), 0);
}

void ScanFixture::RunBatch() {
  ASSERT_TRUE(scan->StartThread());
  // A failed ASSERT leaves here, before WaitVSThreads could block on a batch that hangs.
  ASSERT_TRUE(scan->WaitForBatchDone()) << "the batch did not end";
  // Batch-done is recorded before the recorder passes it on, so threads may still be running at
  // this point. Waiting for them lets a test read the object's plain members without a race.
  scan->WaitVSThreads();
}

std::vector<std::string> ScanFixture::Traffic() const {
  std::vector<std::string> lines;
  for (const scansim::Command& command : scanner.Log()) lines.push_back(scansim::Describe(command));
  return lines;
}

int ScanFixture::CountCommands(const Bytes& prefix) const {
  int count = 0;
  for (const scansim::Command& command : scanner.Log()) {
    // The length test keeps std::equal from reading past a shorter command. An empty prefix counts
    // all commands.
    if (command.cdb.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), command.cdb.begin())) ++count;
  }
  return count;
}

}  // namespace acqtest
