// The simulator's answers to the calibration: SET ADJUST DATA kept per
// side, the adjustment scans of window ids 254 and 255 with their images,
// and GET MEMORY from the light-curve table.
#include <algorithm>
#include <cstring>

#include "tools/scansim/LightCurveTable.h"
#include "tools/scansim/ScannerSimulator.h"

namespace scansim {

namespace {

// Keeps the sensor registers a host writes, renders an adjustment image from them when a
// calibration SCAN starts, and answers memory reads from a table. A register write only stores
// bytes; the next adjustment scan combines them with the kept windows, mode pages and MODE SELECT
// data into one finished image. The image READs that follow drain that image through a position,
// so settings sent during a scan show up only in the next one. The Serve and Note functions and
// their helpers run with the simulator's lock already held, while the public setters and getters
// take it themselves and so must not be called from them.
constexpr uint8_t kOpSetAdjustData = 0xE1;
constexpr uint8_t kOpGetMemory = 0x3B;
constexpr uint8_t kOpRead = 0x28;
constexpr uint8_t kImageData = 0x00;
constexpr uint32_t kAdjustQualifier = 0x0003;
constexpr uint32_t kAdjustDataLength = 40;
constexpr uint32_t kAdjustSideBytes = 20;
constexpr uint8_t kLitWindow = 254;
constexpr uint8_t kDarkWindow = 255;
constexpr uint32_t kDefaultMud = 1200;
constexpr size_t kModeSelectMudByte = 8;
constexpr uint8_t kReadControlPage = 0x32;
constexpr size_t kPlatenByte = 10;
constexpr uint8_t kPlatenBit = 0x10;
constexpr uint8_t kFilterControlPage = 0x36;
constexpr size_t kDropOutByte = 11;   // front; the back's follows
constexpr size_t kEmphasisByte = 13;  // front; the back's follows
constexpr size_t kCompositionByte = 33;
constexpr uint8_t kColourComposition = 5;

// Reads big-endian without a bounds check, so callers test the size first. Bytes 00 00 28 give 40;
// a width above 4 would shift the leading bytes out.
uint32_t BE(const Bytes& bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[offset + i];
  return value;
}

// The kept block of a key, empty when none came.
Bytes KeptOf(const std::vector<std::pair<uint8_t, Bytes>>& kept, uint8_t key) {
  for (const auto& entry : kept) {
    if (entry.first == key) return entry.second;
  }
  return {};
}

Bytes InvalidFieldInCdb() { return ScannerSimulator::SenseOf(0x05, 0x24, 0x00); }

}  // namespace

bool ScannerSimulator::ServeCalibrationWrite(const Command& command, Bytes& sense, int32_t& code) {
  const Bytes& cdb = command.cdb;
  // Other layouts of the command belong to other scanners: answered as any
  // write, nothing kept.
  if (cdb.size() < 10 || cdb[0] != kOpSetAdjustData || BE(cdb, 4, 2) != kAdjustQualifier) return false;
  const Bytes& data = command.dataOut;
  // The stated length and the bytes received must both be 40. This also keeps the split below in
  // bounds; a refused command leaves the earlier registers and the count as they were.
  if (BE(cdb, 6, 3) != kAdjustDataLength || data.size() != kAdjustDataLength) {
    sense = InvalidFieldInCdb();
    code = kCheckCondition;
    return true;
  }
  m_adjustData[0].assign(data.begin(), data.begin() + kAdjustSideBytes);
  m_adjustData[1].assign(data.begin() + kAdjustSideBytes, data.end());
  ++m_adjustDataCount;
  code = 0;
  return true;
}

void ScannerSimulator::NoteAdjustmentScan(const Bytes& windows) {
  // Runs before the id checks, so that an ordinary SCAN also stops image READs from being served
  // out of an earlier adjustment image.
  EndAdjustmentScan();
  if (windows.empty() || (windows[0] != kLitWindow && windows[0] != kDarkWindow)) return;
  // Mixed ids such as 254 and 255 start no adjustment scan.
  if (!std::all_of(windows.begin(), windows.end(), [&windows](uint8_t id) { return id == windows[0]; })) return;
  Bytes window = KeptOf(m_windows, 0);
  if (window.empty() && !m_windows.empty()) window = m_windows.front().second;
  // The unit takes bytes 8 and 9, so the data must hold at least 10 bytes; 04 B0 there gives 1200.
  const uint32_t mud =
      m_modeSelect.size() >= kModeSelectMudByte + 2 ? BE(m_modeSelect, kModeSelectMudByte, 2) : kDefaultMud;
  AdjustmentGeometry geometry;
  GeometryOfWindow(window, mud, geometry);
  const Bytes readControl = KeptOf(m_scanModePages, kReadControlPage);
  // Without a page that reaches byte 10, pixel order stays off.
  geometry.pixelOrder = readControl.size() > kPlatenByte && (readControl[kPlatenByte] & kPlatenBit) != 0;
  geometry.duplex = windows.size() > 1;
  geometry.sensorVersion = m_frontVersion;
  const AdjustmentLight light = windows[0] == kDarkWindow ? AdjustmentLight::kDark : AdjustmentLight::kLit;
  // The profiles must be built before the scan count is raised below: the noise seed uses the
  // number of earlier scans, so the first scan adds 0 and the second adds 1.
  m_adjustmentImage = MakeAdjustmentImage(
      geometry, light, m_useSensorModel ? SensorModelProfiles(geometry, light) : m_adjustmentProfiles);
  m_adjustmentPosition = 0;
  m_adjustmentScan = true;
  ++m_adjustmentScanCount;
}

AdjustmentProfiles ScannerSimulator::SensorModelProfiles(const AdjustmentGeometry& geometry,
                                                         AdjustmentLight light) const {
  AdjustmentProfiles profiles;
  const Bytes filterControl = KeptOf(m_scanModePages, kFilterControlPage);
  const bool lit = light == AdjustmentLight::kLit;
  for (uint32_t side = 0; side < (geometry.duplex ? 2u : 1u); ++side) {
    Bytes window = KeptOf(m_windows, static_cast<uint8_t>(side));
    if (window.empty()) window = KeptOf(m_windows, 0);
    SensorReading reading;
    // Composition 5 means colour. A window too short to hold byte 33 leaves the choice to the
    // scan's geometry.
    reading.colour = window.size() > kCompositionByte ? window[kCompositionByte] == kColourComposition
                                                       : geometry.color;
    reading.xResolution = geometry.xResolution;
    // One test covers both bytes, because the emphasis byte lies behind the drop-out byte. The
    // back needs a page of at least 15 bytes; with a shorter one the reading keeps its defaults.
    if (filterControl.size() > kEmphasisByte + side) {
      reading.dropOut = filterControl[kDropOutByte + side];
      reading.emphasis = filterControl[kEmphasisByte + side];
    }
    const SensorRegisters registers = SensorRegisters::FromAdjustData(m_adjustData[side]);
    // The number of lines follows the geometry the image is rendered in, not the side's own
    // composition.
    for (uint32_t colour = 0; colour < (geometry.color ? 3u : 1u); ++colour) {
      profiles.Set(light, side, colour,
                   m_sensorModel.Line(side, colour, geometry.width, registers, reading, lit));
    }
  }
  // The dummy pixels read the front's dark level.
  const SensorRegisters front = SensorRegisters::FromAdjustData(m_adjustData[0]);
  profiles.SetDummyLevel(m_sensorModel.DarkLevel(front));
  // Fresh noise for every scan, the same numbers on every build.
  profiles.SetNoise(m_sensorModel.Settings().seeds[0] + static_cast<uint64_t>(m_adjustmentScanCount),
                    m_sensorModel.Settings().noiseAmplitude);
  return profiles;
}

// Image and position are reset together, since the READ path subtracts the position from the image
// size. Calling it with no scan running changes nothing.
void ScannerSimulator::EndAdjustmentScan() {
  m_adjustmentScan = false;
  m_adjustmentImage.clear();
  m_adjustmentPosition = 0;
}

// Sets the code to 0 even when it returns false. True means the command was answered, which
// includes refusals and short reads.
bool ScannerSimulator::ServeCalibrationRead(Command& command, uint8_t* data, uint32_t length, Bytes& sense,
                                            int32_t& code) {
  const Bytes& cdb = command.cdb;
  code = 0;
  if (m_adjustmentScan && cdb.size() >= 3 && cdb[0] == kOpRead && cdb[2] == kImageData) {
    // Cannot wrap, because the position only advances by what was delivered.
    const size_t left = m_adjustmentImage.size() - m_adjustmentPosition;
    const size_t delivered = std::min<size_t>(length, left);
    // An empty image may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (delivered != 0) std::memcpy(data, m_adjustmentImage.data() + m_adjustmentPosition, delivered);
    m_adjustmentPosition += delivered;
    // With 100 bytes left, a READ of 256 delivers 100 and reports a residue of 156; the next one
    // delivers nothing and reports 256. The scan stays active meanwhile.
    if (delivered < length) {
      sense = ShortReadSense(static_cast<uint32_t>(length - delivered));
      code = kCheckCondition;
    }
    // Records the whole requested length, including a tail that was not filled here.
    command.dataIn.assign(data, data + length);
    return true;
  }
  if (cdb.size() < 10 || cdb[0] != kOpGetMemory) return false;
  // Counts refused reads too.
  ++m_memoryReads;
  const uint64_t address = BE(cdb, 2, 4);
  // Bounded by the caller's buffer as well as the CDB, so the copy cannot overrun it.
  const uint64_t wanted = std::min<uint64_t>(BE(cdb, 6, 3), length);
  // The address just past the table is already refused, and with an empty table every address is.
  // Passing this check keeps the offset below the table size. With the default 4 bytes, a read of
  // 8 at offset 2 delivers 2 and reports a residue of 6.
  if (address < kLightCurveAddress || address >= kLightCurveAddress + m_lightCurveTable.size()) {
    sense = InvalidFieldInCdb();
    code = kCheckCondition;
    return true;
  }
  const uint64_t offset = address - kLightCurveAddress;
  const uint64_t delivered = std::min<uint64_t>(wanted, m_lightCurveTable.size() - offset);
  std::memcpy(data, m_lightCurveTable.data() + offset, static_cast<size_t>(delivered));
  if (delivered < wanted) {
    sense = ShortReadSense(static_cast<uint32_t>(wanted - delivered));
    code = kCheckCondition;
  }
  command.dataIn.assign(data, data + length);
  return true;
}

Bytes ScannerSimulator::AdjustDataOf(uint32_t side) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Only the lowest bit selects the side, so any number stays within the two entries.
  return m_adjustData[side & 1];
}

int ScannerSimulator::AdjustDataCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_adjustDataCount;
}

void ScannerSimulator::SetAdjustmentProfile(AdjustmentLight light, uint32_t side, uint32_t colour,
                                            std::vector<uint16_t> levels) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_adjustmentProfiles.Set(light, side, colour, std::move(levels));
  // From the next adjustment scan on, the profiles set by hand replace the model for all sides and
  // colours. SetSensorModel does not switch back.
  m_useSensorModel = false;
}

void ScannerSimulator::SetAdjustmentNoise(uint64_t seed, uint16_t amplitude) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Touches only the hand-set profiles, so it has no effect on scans that still use the sensor
  // model.
  m_adjustmentProfiles.SetNoise(seed, amplitude);
}

void ScannerSimulator::SetSensorModel(const SensorModelSettings& settings) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_sensorModel = SensorModel(settings);
}

SensorModel ScannerSimulator::SensorModelInUse() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_sensorModel;
}

PageSensor ScannerSimulator::PageSensorInUse() const {
  // A page is not the background strip: the strip's profile along the line
  // stays with the adjustment scans.
  SensorModelSettings settings = m_sensorModel.Settings();
  // Clears a copy, so the model used by the adjustment scans keeps its reflectance.
  settings.reflectance.clear();
  PageSensor sensor{SensorModel(settings), {}};
  for (uint32_t side = 0; side < 2; ++side) sensor.registers[side] = SensorRegisters::FromAdjustData(m_adjustData[side]);
  return sensor;
}

int ScannerSimulator::AdjustmentScanCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_adjustmentScanCount;
}

void ScannerSimulator::SetLightCurveTable(Bytes table) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_lightCurveTable = std::move(table);
}

int ScannerSimulator::MemoryReadCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_memoryReads;
}

}  // namespace scansim
