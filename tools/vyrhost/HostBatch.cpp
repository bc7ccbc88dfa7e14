/*
 * Drives the product through one scan batch as a host application would, and copies out each page
 * it delivers. Prepare checks the batch, writes the product's settings, then sends the driver
 * record, the window count, the units and each window. Feed lays the sheets in the simulated
 * scanner, and Run starts the scan and takes pages until the feeder is empty, the caller stops it
 * or a step fails. They are meant to be called in that order, on the host and scanner given at
 * construction. Steps report failure as text, empty on success, because the product's calls
 * disagree on which number means success.
 */
#include "tools/vyrhost/HostBatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Platform.h"
#include "tools/vyrhost/SettingsStore.h"

namespace platform = vyr::platform;

namespace vyrhost {

namespace {

using Bytes = std::vector<uint8_t>;

// The text enhancement the scanner does itself when the product's General
// key says so: it binarises, and sends binary lines.
constexpr int32_t kScannerTextEnhancement = 2;
// Automatic colour may choose colour (0x800000), gray (0x80) or 1-bit
// (0x01), among what the window delivers; the 1-bit pages by a plain
// threshold.
constexpr int32_t kAutoColourAnyOutput = 0x800081;
// The same bits without colour (0x80 for gray, 0x01 for 1-bit), for a window that is not 24-bit
// and so has no colour to choose.
constexpr int32_t kAutoColourGrayOrBinary = 0x81;
constexpr int32_t kAutoColourSimpleBinary = 1;
// Deskew asked (bit 0); the product's own unless its General key gives it
// to the scanner.
constexpr int32_t kDeskewInSoftware = 1;
constexpr const char* kTextEnhancementInScanner = "REG_DO_KOV2_IN_SCANNER_FOR_TK-R370";
// What GetImageData and OBJECT POSITION answer when no page is left.
constexpr int32_t kNoMoreImages = -5000;

// Writes the value most significant byte first, as SCSI fields want it: 300 at offset 6 in 3 bytes
// becomes 00 01 2C in bytes 6 to 8. A field reaching past the end throws, since at() checks the
// index, and higher bits than the width holds are dropped.
void PutBE(Bytes& bytes, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

Bytes Cdb(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

std::string Failed(const std::string& step, int32_t code) { return step + " answered " + std::to_string(code); }

// Patch codes 1 to 6, read along the sheet's leading edge.
constexpr int32_t kAllPatchCodes = 0x3F;
constexpr int32_t kPatchAlongTheLeadingEdge = 1;

// The barcode request: the batch's bar types (Code 39, 1, and EAN-13, 5,
// unless it names its own) in every orientation (3), up to ten codes, read
// by the library the batch names (null: the product's own). The record's
// search count (byte 28) and orientation (byte 64) lie in bytes the public
// header keeps reserved.
void FillBarcodeRequest(const BatchSpec& spec, std::vector<DETECTBARCODEITEM>& types, std::string& library,
                        DETECTBARCODEINFO& request) {
  // The request built here only points at the types and the library name, so both are the caller's
  // and must outlive it. The address of the list is taken after the last push_back, which could
  // otherwise move the items.
  const std::vector<uint32_t> asked = spec.barcodeTypes.empty() ? std::vector<uint32_t>{1, 5} : spec.barcodeTypes;
  types.clear();
  for (const uint32_t type : asked) types.push_back({{type, 0, 0}});
  library = spec.barcodeLibrary;
  std::memset(&request, 0, sizeof(request));
  request.cbSize = sizeof(request);
  request.lpszText = library.empty() ? nullptr : library.data();
  request.nItemCount = static_cast<uint32_t>(types.size());
  request.lpItems = types.data();
  const uint32_t count = 10;
  const uint32_t orientation = 3;
  // These two copies must follow the memset, which would wipe them. They go by byte offset, so a
  // change in the record's layout would misplace them without a compile error.
  std::memcpy(reinterpret_cast<uint8_t*>(&request) + 28, &count, sizeof(count));
  std::memcpy(reinterpret_cast<uint8_t*>(&request) + 64, &orientation, sizeof(orientation));
}

}  // namespace

// The driver record is made once from the scanner and kept. Prepare changes only its transfer
// length, so the rest holds for each batch run on this object.
HostBatch::HostBatch(Host& host, scansim::ScannerSimulator& scanner)
    : m_host(host), m_scanner(scanner), m_record(Host::MakeDriverInformation(scanner)) {}

HostBatch::~HostBatch() {
  if (m_host.IsReady()) m_host->DestroyVirtualScan();
}

// The data is taken by value because the call is given a writable pointer; whatever happens to
// those bytes, the caller's vector stays as it was. The commands sent this way answer 0 on
// success.
int32_t HostBatch::Write(const Bytes& cdb, Bytes data) const {
  return m_host->ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
}

// Sends the complete setup of one window. The side and window are selected first because the
// settings after it go to that selection. The index counts from 0 here and from 1 in the product's
// call, so the second window is index 1 and is sent as 2.
std::string HostBatch::SendWindow(const BatchSpec& batch, int32_t side, uint32_t windowIndex) {
  const BatchSpec spec = WindowSpec(batch, windowIndex);
  int32_t code = m_host->SetSideAndWindowIDOfFollowingSettings(side, windowIndex + 1);
  // Here 0 means failure, the reverse of the SCSI writes below.
  if (code == 0) return Failed("SetSideAndWindowIDOfFollowingSettings", code);
  // The identifier is the side alone, so two windows of a side carry the same one and differ by
  // the selection made above and by what WindowSpec changed.
  const Bytes window = HostWindowData(spec, static_cast<uint8_t>(side));
  Bytes setWindow = Cdb({0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  PutBE(setWindow, 6, window.size(), 3);
  if ((code = Write(setWindow, window)) != 0) return Failed("SET WINDOW", code);
  for (uint8_t pageCode : {uint8_t{0x32}, uint8_t{0x36}, uint8_t{0x30}}) {
    const Bytes page = HostScanModePage(spec, pageCode);
    // Byte 4 holds the page's length in a single byte, so a page must stay under 256 bytes.
    const Bytes defineScanMode = Cdb({0xD6, 0x10, 0, 0, static_cast<uint8_t>(page.size()), 0});
    if ((code = Write(defineScanMode, page)) != 0) return Failed("DEFINE SCAN MODE", code);
  }
  // The filter settings go only to a batch that asks for one of them.
  const bool turned = spec.feed != scansim::SheetFeed::Normal;
  // A new filter option has to be added here or to the condition below as well as to the block.
  // Otherwise a batch asking for nothing else would skip SetScanFilterSettings and lose it.
  const bool pageQuestions = spec.blankPageIntensity != 0 || spec.textOrientation || spec.patchCode != 0 ||
                             spec.barcode || spec.colourSaturationMode != 0 || spec.prescan || spec.emberyLevel != 0;
  if (spec.binarisedInScanner || spec.autoResolution || spec.autoColor || spec.folio || spec.deskew || turned ||
      spec.preventBleedThrough || spec.customDropOutColour != 0 || pageQuestions || spec.edgeShadow ||
      spec.correctWarp) {
    SCANFILTERSETTINGS filter;
    std::memset(&filter, 0, sizeof(filter));
    filter.cbSize = sizeof(filter);
    if (spec.binarisedInScanner) filter.nTextEnhancement = kScannerTextEnhancement;
    if (spec.deskew) filter.nDeskew = kDeskewInSoftware;
    // A sheet turned reads upside down; one going in bottom edge first
    // (backward, with the angle of a half turn: the product's only
    // backward direction) reads its lines last first.
    if (turned) filter.nFeedingAngle = 180;
    // A backward feed thus carries both the 180 degree angle and this flag, while a sheet merely
    // turned carries the angle alone.
    if (spec.feed == scansim::SheetFeed::Backward) filter.dwFlags164 |= VYRVS_FLAGS164_FEEDING_BACKWARD;
    if (spec.autoResolution) filter.dwFlags8 |= VYRVS_FLAGS8_AUTO_RESOLUTION_DETECTION;
    if (spec.preventBleedThrough) filter.dwFlags96 |= VYRVS_FLAGS96_PREVENT_BLEED_THROUGH;
    // The product copies the host's colours when the settings are set.
    uint32_t customColour = spec.customDropOutColour;
    // Since 0 stands for no colour, pure black cannot be asked for. The local outlives the call
    // that reads it through the pointer.
    if (customColour != 0) {
      filter.dwFlags104 |= VYRVS_FLAGS104_CUSTOM_COLOR_DROPOUT;
      filter.lpcrCustomDropoutColor = &customColour;
      filter.nCustomDropoutColorCount = 1;
      filter.nCustomDropoutColorRange = spec.customDropOutRange;
    }
    if (spec.textOrientation) filter.dwFlags8 |= VYRVS_FLAGS8_TEXT_ORIENTATION_RECOGNITION;
    if (spec.patchCode != 0) {
      filter.nDetectPatchcodeType = kAllPatchCodes;
      filter.nDetectPatchcodeOrientation = kPatchAlongTheLeadingEdge;
    }
    if (spec.barcode) {
      // The request and what it points at are members, not locals, so the pointers stay valid
      // after this function returns, until the next window refills them.
      FillBarcodeRequest(spec, m_barcodeTypes, m_barcodeLibrary, m_barcodeRequest);
      filter.lpDetectBarcodeInfo = &m_barcodeRequest;
    }
    if (spec.blankPageIntensity != 0) {
      filter.dwFlags16 |= VYRVS_FLAGS16_DETECT_BLANK_PAPER;
      filter.nIntensityOfDetectBlankPaper = static_cast<int32_t>(spec.blankPageIntensity);
    }
    if (spec.prescan) filter.dwFlags24 |= VYRVS_FLAGS24_PRESCAN;
    if (spec.emberyLevel != 0) {
      filter.dwFlags184 |= VYRVS_FLAGS184_EMBERY_FILTER;
      filter.nEmberyFilterLevel = static_cast<int32_t>(spec.emberyLevel);
    }
    if (spec.colourSaturationMode != 0) {
      filter.nColorSaturationMode = static_cast<int32_t>(spec.colourSaturationMode);
      filter.crSaturation = spec.saturationColour;
    }
    if (spec.autoColor) {
      // A 24-bit window gives 0x800081, so all three outcomes are open; an 8-bit one gives 0x81,
      // gray or 1-bit.
      filter.nAutoColor = spec.bitsPerPixel == 24 ? kAutoColourAnyOutput : kAutoColourGrayOrBinary;
      filter.nAutoColorBinarizeMode = kAutoColourSimpleBinary;
      filter.nSensitivityOfColorGray = static_cast<int32_t>(spec.colourOrGraySensitivity);
    }
    // One folio element for the feeder: bind, the front on the left, no turns.
    static FOLIOSETTING folioElement = [] {
      // Built on first use and static, so the pointer put in the filter settings stays valid after
      // this function returns.
      FOLIOSETTING element;
      std::memset(&element, 0, sizeof(element));
      element.cbSize = sizeof(element);
      element.bDoBind = 1;
      return element;
    }();
    if (spec.folio) {
      filter.dwFlags8 |= VYRVS_FLAGS8_FOLIO;
      filter.lpFolioSetting = &folioElement;
      filter.nFolioSettingCount = 1;
    }
    if (spec.edgeShadow) filter.dwFlags16 |= VYRVS_FLAGS16_REMOVE_SHADOW;
    if (spec.correctWarp) filter.nCorrectWarp = 1;
    if ((code = m_host->SetScanFilterSettings(&filter, 0, 0)) != 0) return Failed("SetScanFilterSettings", code);
  }
  return "";
}

// Returns at the first failure with its reason. The settings are written before the product gets
// the driver record, MODE SELECT comes before the windows because it sets the unit they are
// measured in, and AllWindowFinished closes the setup once every window is sent.
std::string HostBatch::Prepare(const BatchSpec& spec) {
  const std::string invalid = CheckBatchSpec(spec);
  if (!invalid.empty()) return invalid;
  m_host.ConnectSenseSink(m_scanner);
  if (spec.binarisedInScanner && !SetGeneralValue(kTextEnhancementInScanner, 1))
    return "the product's settings cannot be written";
  // The product's value says cancel while the batch says keep, hence the inversion: correction
  // wanted writes 0. It is written for every batch, so a value left by an earlier one does not
  // carry over.
  if (!SetFilterValue("CancelColorGap", spec.colourGapCorrection ? 0 : 1))
    return "the product's settings cannot be written";
  if (!SetGeneralValue("CancelAdjustImageSensor", spec.sensorAdjustment ? 0 : 1))
    return "the product's settings cannot be written";
  m_record.dwMaxTransferLength = spec.maxTransferLength;
  int32_t code = m_host->SetDriverInformation(&m_record);
  // This call answers 1 on success, unlike its neighbours, so any other number counts as failure.
  if (code != 1) return Failed("SetDriverInformation", code);
  if (spec.blankPageSeparation) {
    SCANFEEDSETTINGS feed;
    std::memset(&feed, 0, sizeof(feed));
    feed.cbSize = sizeof(feed);
    feed.nBlankPageBatchSep = 1;
    if ((code = m_host->SetScanFeedSettings(&feed)) != 0) return Failed("SetScanFeedSettings", code);
  }
  const uint32_t windows = WindowsPerSide(spec);
  // A simplex batch asks for no back windows. With a second window the counts are 2 and 0, or 2
  // and 2 in duplex. An answer of 0 is the failure.
  if ((code = m_host->SetWindowCount(windows, spec.duplex ? windows : 0)) == 0) return Failed("SetWindowCount", code);
  // Byte 4 fixes the parameter length at 12, so HostModeSelectData has to return exactly that many
  // bytes.
  if ((code = Write(Cdb({0x15, 0x10, 0, 0, 0x0C, 0}), HostModeSelectData())) != 0) return Failed("MODE SELECT", code);
  for (int32_t side = 0; side < (spec.duplex ? 2 : 1); ++side) {
    for (uint32_t window = 0; window < windows; ++window) {
      const std::string failure = SendWindow(spec, side, window);
      if (!failure.empty()) return failure;
    }
  }
  if ((code = m_host->AllWindowFinished()) == 0) return Failed("AllWindowFinished", code);
  return "";
}

std::string HostBatch::Feed(const BatchSpec& spec, SheetCache* cache) { return FeedSheets(spec, m_scanner, cache); }

bool HostBatch::SetGeneralValue(const char* name, uint32_t value) const {
  return SetProductValue("General", name, value);
}

bool HostBatch::SetFilterValue(const char* name, uint32_t value) const {
  return SetProductValue("Filter", name, value);
}

// The values live in the current user's settings under the loaded module's title, so they outlast
// this object and are seen by a later run of the same module.
bool HostBatch::SetProductValue(const char* keyName, const char* name, uint32_t value) const {
  return SettingsStore::SetUserDword("Software\\Quorvel\\VyrVScan\\" + m_host.ModuleTitle() + "\\" + keyName, name,
                                     value);
}

bool HostBatch::IsNoPaper() const {
  // Fixed-format sense data, judged by its bytes: a call that copied
  // nothing leaves zeros.
  uint8_t sense[14] = {};
  m_host->GetSenseData(sense, sizeof(sense));
  // Sense key 3 is a medium error and additional code 3Ah means no medium present. The mask is
  // needed because the upper bits of byte 2 hold other flags.
  return (sense[2] & 0x0F) == 0x03 && sense[12] == 0x3A;
}

// Call it straight after the failing step, since another command may replace the sense data. The
// text has a fixed length of 34 characters, well within the buffer.
std::string HostBatch::FailedWithSense(const std::string& step, int32_t code) const {
  uint8_t sense[14] = {};
  m_host->GetSenseData(sense, sizeof(sense));
  char text[64];
  std::snprintf(text, sizeof(text), " (sense key %Xh, ASC %02Xh, ASCQ %02Xh)", sense[2] & 0x0F, sense[12], sense[13]);
  return Failed(step, code) + text;
}

// Searches everything notified since Run cleared the list, so the notice counts even if others
// came after it.
bool HostBatch::NotifiedBatchEnd() const {
  const std::vector<int32_t> codes = m_host.Notifications();
  return std::find(codes.begin(), codes.end(), kNoMoreImages) != codes.end();
}

// Fills in the side and window only when the product gives a side of 0 or 1 and a window that is
// not negative; otherwise the page's values stay untouched and the answer is false.
bool HostBatch::AskSideAndWindow(ScannedPage& scanned) const {
  DETECTEDINFORMATION information;
  std::memset(&information, 0, sizeof(information));
  information.cbSize = sizeof(information);
  if (m_host->GetPageInformationA(&information) != 0) return false;
  const ADDITIONALIMAGEINFORMATION* told = information.pAdditionalImageInformation;
  const bool known = told != nullptr && told->nSide >= 0 && told->nSide <= 1 && told->nWindowID >= 0;
  if (known) {
    scanned.side = static_cast<uint32_t>(told->nSide);
    scanned.window = static_cast<uint32_t>(told->nWindowID);
  }
  // Released only after the values are copied, because the additional information is reached
  // through this record. The early return above has nothing to release.
  m_host->ReleasePageInformationA(&information);
  return known;
}

// Copies the page out so that the image object can be released. On false the page may be partly
// filled and is not to be used.
bool HostBatch::CopyPage(IVSImageData& image, DeliveredPage& page) {
  page.width = static_cast<uint32_t>(image.GetWidth());
  page.height = static_cast<uint32_t>(image.GetHeight());
  const uint32_t bps = static_cast<uint32_t>(image.GetBps());
  const uint32_t spp = static_cast<uint32_t>(image.GetSpp());
  page.bitsPerPixel = bps * spp;
  page.xResolution = static_cast<uint32_t>(image.GetXResolution());
  page.yResolution = static_cast<uint32_t>(image.GetYResolution());
  page.compression = static_cast<uint32_t>(image.GetCompType());
  const int32_t size = image.GetSize();
  const uint8_t* buffer = image.GetBuffer();
  if (buffer == nullptr || size < 0) return false;
  page.data.clear();
  // For file type 1 the buffer holds the path of a file with the page's data, not the data itself.
  if (image.GetFileType() == 1) {
    std::ifstream file(reinterpret_cast<const char*>(buffer), std::ios::binary);
    page.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } else {
    page.data.assign(buffer, buffer + size);
  }
  const uint32_t sync = static_cast<uint32_t>(image.GetSync());
  // A compressed page has no fixed line length, so it is kept as delivered with 0 bytes per line
  // and skips the size checks below.
  if (page.compression != kCompressionNone) {
    page.bytesPerLine = 0;
    return true;
  }
  if (spp == 3 && image.GetRGBOrder() == 1) {
    // Planes line by line (R, G, B lines of `sync` bytes): to RGB pixels.
    if (uint64_t{sync} * 3 * page.height > page.data.size() || sync < page.width) return false;
    Bytes pixels(uint64_t{page.width} * 3 * page.height);
    for (uint32_t y = 0; y < page.height; ++y) {
      const uint8_t* planes = page.data.data() + uint64_t{y} * 3 * sync;
      uint8_t* out = pixels.data() + uint64_t{y} * 3 * page.width;
      for (uint32_t x = 0; x < page.width; ++x) {
        out[3 * x] = planes[x];
        out[3 * x + 1] = planes[sync + x];
        out[3 * x + 2] = planes[2 * sync + x];
      }
    }
    page.data = std::move(pixels);
    page.bytesPerLine = page.width * 3;
    return true;
  }
  page.bytesPerLine = sync;
  // Lines here keep their padding, so readers must step by bytesPerLine. Data left over after the
  // last line is accepted, too little is not. The product is taken in 64 bits so a large page
  // cannot wrap around and pass.
  return uint64_t{sync} * page.height <= page.data.size();
}

// Each turn of the loop loads, fetches one image, copies it, releases it and hands it to the
// callback on this thread. A failed SCAN returns at once, before any time is recorded.
BatchOutcome HostBatch::Run(const BatchSpec& spec, const std::function<void(const ScannedPage&)>& onPage) {
  BatchOutcome outcome;
  m_host.RecordNotifications();
  // Cleared before SCAN, or an end notice from an earlier batch would make a load error in this
  // one look like an empty feeder.
  m_host.ClearNotifications();
  const auto start = std::chrono::steady_clock::now();
  const Bytes windows = HostScanWindows(spec);
  // The SCAN data is one byte per window identifier, and byte 4 gives its length.
  outcome.scanCode = Write(Cdb({0x1B, 0, 0, 0, static_cast<uint8_t>(windows.size()), 0}), windows);
  if (outcome.scanCode != 0) {
    outcome.failure = FailedWithSense("SCAN", outcome.scanCode);
    return outcome;
  }
  const uint32_t sides = spec.duplex ? 2 : 1;
  const uint32_t windowsPerSide = WindowsPerSide(spec);
  const uint8_t load[10] = {0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  for (;;) {
    // Asked only between pages, so a page already under way is finished and delivered first. The
    // unload's answer is recorded, not judged.
    if (m_stop && m_stop()) {
      const uint8_t unload[10] = {0x31, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
      outcome.stopped = true;
      outcome.unloadCode = m_host->ExecNone(unload, sizeof(unload));
      break;
    }
    const int32_t positioned = m_host->ExecNone(load, sizeof(load));
    // The feeder ran empty: the load answers CHECK CONDITION with no paper
    // (3/3Ah), or the product notified that no page is left, the load then
    // reaching the scanner, which has no sheet either.
    if (positioned == kNoMoreImages || (positioned != 0 && (IsNoPaper() || NotifiedBatchEnd()))) {
      // A normal end: the code is kept although it is not 0, and no failure text is set.
      outcome.ended = true;
      outcome.endCode = positioned;
      break;
    }
    if (positioned != 0) {
      outcome.endCode = positioned;
      outcome.failure =
          FailedWithSense("OBJECT POSITION 1 before page " + std::to_string(outcome.pages + 1), positioned);
      break;
    }
    IVSImageData* image = nullptr;
    const int32_t code = m_host->GetImageData(&image);
    // A success code without an image is treated as a failure too, since nothing could be copied.
    if (code != 0 || image == nullptr) {
      outcome.endCode = code;
      outcome.failure = FailedWithSense("GetImageData of page " + std::to_string(outcome.pages + 1), code);
      break;
    }
    ScannedPage scanned;
    // In duplex with one window a side, page index 3 gives 3 / 2 + 1 = sheet 2 and 3 % 2 = side 1.
    // This relies on each sheet giving its full number of pages. With two windows a side the
    // remainder is only a first guess that AskSideAndWindow replaces.
    scanned.sheet = outcome.pages / (sides * windowsPerSide) + 1;
    scanned.side = outcome.pages % sides;
    // With several windows a side the page tells whose it is.
    if (windowsPerSide > 1 && !AskSideAndWindow(scanned)) {
      image->Release();
      outcome.failure = "page " + std::to_string(outcome.pages + 1) + " tells no side and window";
      break;
    }
    // The copy must come before the release, as the buffer is reached through the image object.
    const bool copied = CopyPage(*image, scanned.page);
    image->Release();
    if (!copied) {
      outcome.failure = "page " + std::to_string(outcome.pages + 1) + " cannot be read from its page object";
      break;
    }
    // Counted only once copied, which is why the failure texts above name the page as pages + 1.
    ++outcome.pages;
    outcome.bytes += scanned.page.data.size();
    // The simulator logs every command with its bytes; a long batch would
    // hold every image READ there. The batch asserts no traffic.
    m_scanner.ClearLog();
    // The page lives only for this turn of the loop, so a callback that wants it later must copy
    // it. The scanner's log is already empty by now.
    if (onPage) onPage(scanned);
  }
  // Covers everything from just before SCAN, the callbacks' own time included, and is set for
  // stopped and failed batches as well.
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

void SetProductLog(bool on) { SetProductLogLevels(on ? 0xFFFFFFFFu : 0); }

// The mask is stored in the current user's settings and stays until written again. If the key
// cannot be created, the levels stay as they were and the caller is not told.
void SetProductLogLevels(uint32_t levels) {
  platform::RegKey key = nullptr;
  if (platform::RegCreateKey(platform::HiveCurrentUser(), "Software\\Quorvel\\VyrJournal", &key) !=
      platform::kErrorSuccess)
    return;
  platform::RegSetValue(key, "LevelMask", platform::kRegDword, &levels, sizeof(levels));
  platform::RegCloseKey(key);
}

}  // namespace vyrhost
