// The scanner simulator: what stands behind the host's command callbacks in
// the tests.
//
// It answers the commands the library sends on its own as a scanner of the
// family does (INQUIRY with its revision, extended INQUIRY with the widths in
// pixels at 600 dpi, the three scan-mode pages, TEST UNIT READY, OBJECT
// POSITION with its loads from two feeder stacks or from the sheets of a
// scripted batch, SCAN, ERROR CLEAR, image READs from a raw image stream or
// the batch's sheets, the detect-document READ of the stacks, the panel data
// with the presses of its buttons, the service data with the sensor
// versions, the scanner status, STOP BATCH, MODE SELECT and the imprinter
// settings), keeps the windows and scan-mode pages it is given, answers
// everything else as a script says, and keeps a log of every command with
// its bytes, so a test can assert the traffic byte for byte. A scripted
// failure stores its sense data through the sense
// sink first (the host's SetSenseData), as a host must before it answers a
// CHECK CONDITION. A command can be held on a latch to test what happens
// while it runs. All of it may be used from several threads at once.
//
// The callbacks use plain types (they match the public header's callback
// types), so the simulator serves tests of the library's classes and
// tests through the loaded product alike.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/scansim/AdjustmentImage.h"
#include "tools/scansim/SensorResponse.h"
#include "tools/scansim/PageThroughSensor.h"

namespace scansim {

using Bytes = std::vector<uint8_t>;

// Which callback carried a command.
enum class Direction : char { Write = 'W', Read = 'R', None = 'N' };

struct Command {
  Direction direction;
  Bytes cdb;          // as many bytes as the callback reads: the opcode's length, or the given length
  Bytes dataOut;      // what a write sent to the scanner
  Bytes dataIn;       // what a read answered
  uint32_t length;    // data length (write, read) or CDB length (none)
  uint32_t threadId;  // the thread that sent it
  int32_t result;     // what the callback answered
  uint32_t tick = 0;  // the platform's tick count when it came
};

// A command held inside its callback until released.
class Latch {
 public:
  // Waits until a held command has entered; false when none did in time.
  bool WaitEntered(uint32_t timeoutMs = 10000);
  void Release();
  bool IsReleased() const;

 private:
  friend class ScannerSimulator;
  void EnterAndWait();

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_released = false;
};

class ScannerSimulator {
 public:
  // What a callback answers for a command that ended in CHECK CONDITION
  // (the SCSI status), after it stored the sense data.
  static constexpr int32_t kCheckCondition = 2;
  static constexpr uint32_t kPanelLength = 8;

  // The widths and lengths of the extended INQUIRY answer, in pixels at the
  // base resolution of 600 dpi: the maximum width (byte 20), the maximum
  // length (24), the platen width (40) and length (44), the image width
  // (48) and the extended maximum length (52).
  static constexpr uint32_t kBaseResolution = 600;
  static constexpr uint32_t kMaxWidth = 10720;
  static constexpr uint32_t kMaxLength = 16800;
  static constexpr uint32_t kPlatenWidth = 10720;
  static constexpr uint32_t kPlatenLength = 14040;
  static constexpr uint32_t kImageWidth = 10720;
  static constexpr uint32_t kExtendedMaxLength = 33600;
  // The service data: 128 bytes with the sensor versions of the front at
  // byte 60 and of the back at byte 62.
  static constexpr uint32_t kServiceDataLength = 128;
  static constexpr uint32_t kFrontVersionByte = 60;
  static constexpr uint32_t kBackVersionByte = 62;
  static constexpr uint32_t kStatusLength = 8;
  // Bit 2 of status byte 0: a batch is in progress.
  static constexpr uint8_t kStatusBatch = 0x04;

  // The standard INQUIRY answer (36 bytes, revision "1.00" from byte 32),
  // the extended one (64; byte 3 states the length after byte 3) and the
  // answer of GET SCAN MODE for a page (20).
  static Bytes InquiryAnswer();
  static Bytes ExtendedInquiryAnswer();
  static Bytes ScanModeAnswer(uint8_t page);
  // An extended answer cut to `length` bytes whose header states so, as an
  // older scanner answers (44 bytes: no base values, no platen size).
  static Bytes ShortExtendedInquiryAnswer(uint32_t length);
  // The sense data of a unit attention after a reset (6/29h/00h).
  static Bytes UnitAttentionSense();
  // Fixed-format sense data of a key and ASC/ASCQ.
  static Bytes SenseOf(uint8_t key, uint8_t asc, uint8_t ascq);
  // The length of a CDB that starts with this operation code, as a host
  // driver derives it for its write and read callbacks.
  static uint32_t CdbLength(uint8_t opcode);

  ScannerSimulator() = default;
  // Hands the sheet read last back (Sheet::giveBack).
  ~ScannerSimulator();
  ScannerSimulator(const ScannerSimulator&) = delete;
  ScannerSimulator& operator=(const ScannerSimulator&) = delete;

  // ---- the host's callbacks, with Context() as their context ----
  static int32_t ExecWrite(const uint8_t* cdb, uint8_t* data, uint32_t length, void* context);
  static int32_t ExecRead(const uint8_t* cdb, uint8_t* data, uint32_t length, void* context);
  static int32_t ExecNone(const uint8_t* cdb, uint32_t cdbLength, void* context);
  void* Context() { return this; }

  // Where failing commands store their sense data; empty: nowhere.
  using SenseSink = std::function<void(const uint8_t* sense, uint32_t length)>;
  void SetSenseSink(SenseSink sink);

  // ---- the script; a rule matches a command whose CDB starts with its prefix ----
  // A read is answered with these bytes (as many as fit; the rest of the
  // buffer zero). Later rules go before earlier ones.
  void Answer(Bytes prefix, Bytes answer);
  // The next `times` matching commands fail with `code` after storing `sense`.
  void Fail(Bytes prefix, int32_t code, Bytes sense, int times = 1);
  // The same for the one matching command after `passing` that succeed.
  void FailAfter(Bytes prefix, int passing, int32_t code, Bytes sense);
  // The next matching command waits inside its callback until the latch is released.
  std::shared_ptr<Latch> Hold(Bytes prefix);

  // ---- scanner state ----
  // READs of image data (data type 00h) take their bytes from a raw image
  // stream of `length` bytes, byte i being ImageByte(i). A READ that asks
  // for more than is left gets what is left, the rest of its buffer zero,
  // and answers CHECK CONDITION with ILI and, as information, the bytes it
  // did not deliver: the end of a page as a scanner reports it. Until a
  // stream or a short READ is set, image READs answer like any other READ
  // (by script, else zeros).
  void SetImageStream(uint64_t length);
  static uint8_t ImageByte(uint64_t position);
  // The bytes of the stream delivered so far.
  uint64_t ImageBytesDelivered() const;
  // The `nth` image READ from now (1: the next) answers short whatever the
  // stream holds: it delivers its length less `residue` bytes (none when
  // the residue is larger) and answers CHECK CONDITION with ILI and
  // `residue` as information, as given.
  void ShortenImageRead(int nth, uint32_t residue);

  // ---- the feeder: sheets read by a scan ----
  // Once a sheet was added the simulator feeds: OBJECT POSITION 1 loads
  // the next sheet (a sheet loaded and not read yet stays) and answers
  // CHECK CONDITION 3/3Ah/00h (no paper) when there is none to take;
  // OBJECT POSITION 0 ejects the sheet. An image READ without a sheet at the reading
  // position pulls the next one in, as the feeder does after SCAN; the
  // sheet's bytes are read as an image stream (above), the page ending with
  // the first short READ, and with no sheet left the READ answers no paper.
  // The result READs (80h/00h auto size, 80h/01h margins, 80h/04h paper
  // size, 9Ah colour or gray) answer the sheet read last; each answers its
  // undecided value until `undecidedReads` READs of it were answered (-1:
  // never decided). READ A1h answers ready (bit 0 of byte 0) once the sheet
  // read last has ended and `readyAfterPolls` READs of it answered not
  // ready (-1: never ready); without sheets it answers ready.
  struct SheetResult {
    Bytes answer;  // the decided answer; zeros when empty
    int undecidedReads = 0;
  };
  struct Sheet {
    Bytes data;                   // the page as the scanner sends it (SheetEncoder.h)
    uint64_t generatedBytes = 0;  // used when `data` is empty: that many bytes of ImageByte
    SheetResult autoSize;         // 16 bytes: x, y, width, length (big-endian)
    SheetResult margins;          // 16 bytes: left, top, right, bottom
    SheetResult paperSize;        // 16 bytes: the length at byte 12
    SheetResult colorOrGray;      // 8 bytes: front at byte 0, back at byte 4
    int readyAfterPolls = 0;
    // Makes `data` when the sheet is taken from the feeder, from the SET
    // WINDOW data the scanner was given last (WindowOf, indexed by window
    // identifier; empty where none came), so that a long batch holds one
    // sheet's bytes at a time and a sheet is made in the format the scan
    // asked for; beside them the last filter control page (DEFINE SCAN
    // MODE 36h, empty before one), whose drop-out colour a gray read
    // honours. Runs inside the simulator: it must not call it.
    std::function<Bytes(const std::vector<Bytes>& windows, const Bytes& filterControl)> make;
    // Takes the sheet's bytes when the simulator is done with the sheet
    // (it is ejected, the next one is taken or the simulator goes), so a
    // caller that feeds sheet after sheet can use their memory again.
    // Runs inside the simulator: it must not call it.
    std::function<void(Bytes&& data)> giveBack;
    // In place of `make`: the sheet made as the sensor reads it, under the
    // sensor model and each side's registers last sent (SET ADJUST DATA),
    // for a batch the product adjusts the sensor for. Runs inside the
    // simulator: it must not call it.
    std::function<Bytes(const std::vector<Bytes>& windows, const Bytes& filterControl, const PageSensor& sensor)>
        makeThroughSensor;
    uint64_t Length() const { return data.empty() ? generatedBytes : data.size(); }
    // Measures the sheet when it is taken, from the SET WINDOW data given
    // last (as `make` gets them), before any result READ of it is
    // answered: it may set the answers of the sheet it is given (what the
    // scanner measured depends on where its window lies on the paper).
    // Runs inside the simulator: it must not call it.
    std::function<void(const std::vector<Bytes>& windows, Sheet& sheet)> measure;
  };
  static Sheet GeneratedSheet(uint64_t bytes);
  void AddSheet(Sheet sheet);
  size_t SheetsInFeeder() const;
  // Sheets taken from the feeder so far.
  int SheetsTaken() const;
  // Readiness READs (A1h) answered so far.
  int ReadinessReadCount() const;

  // A paper error the scanner keeps until ERROR CLEAR (C7h): every other
  // command but REQUEST SENSE fails with CHECK CONDITION and these sense
  // data, which REQUEST SENSE answers.
  void LatchError(Bytes sense);
  bool IsErrorLatched() const;

  // The window list of the last SCAN, empty before one; SCANs seen.
  Bytes ScanWindows() const;
  int ScanCount() const;
  // The two feeder stacks: how many sheets lie in the first feeder and in
  // the second. READ of data type 8Bh (detect document) reports them in its
  // first byte: bit 0 while the first holds a sheet, bit 3 while the
  // second does (both clear until the stacks are set). Once they are set,
  // OBJECT POSITION with position type 1 loads the next sheet, from the
  // first feeder while it has one, else from the second; with both empty it
  // answers CHECK CONDITION with no paper (3/3Ah/00h). Before, every load
  // succeeds.
  void SetFeederSheets(uint32_t first, uint32_t second);
  struct FeederStacks {
    uint32_t first;
    uint32_t second;
  };
  FeederStacks FeederSheets() const;
  // The 8 bytes the last SEND of data type 84h wrote (zeros before one).
  Bytes PanelData() const;

  // ---- the scan settings it was given ----
  // The data of the last SET WINDOW (24h) for a window identifier (data
  // byte 8), and of the last DEFINE SCAN MODE (D6h) for a page code (data
  // byte 4, bits 0-5); empty before one. Either command is refused with
  // CHECK CONDITION (5/1Ah/00h, parameter list length error), nothing kept,
  // when its data are not as long as its CDB states (SET WINDOW bytes 6-8,
  // DEFINE SCAN MODE byte 4) or too short to hold the identifier or code.
  Bytes WindowOf(uint8_t identifier) const;
  Bytes ScanModePageOf(uint8_t code) const;

  // ---- the panel's buttons, as READ of data type 84h reports them ----
  // A READ 84h answers the presses latched since the last one and takes
  // them; a held button is answered by every READ until it is let go.
  // Presses are 8 bytes laid out as the panel data (byte 0 bit 7 start,
  // bit 6 stop, byte 1 bit 4 save). A scripted answer goes before these.
  void PressPanel(Bytes presses);
  // The presses appear at the `nth` READ 84h from now (1: the next).
  void PressPanelAt(int nth, Bytes presses);
  void HoldPanel(Bytes buttons);
  void LetGoPanel();
  int PanelReadCount() const;

  // ---- identity, service data and status ----
  // The first bytes of the product revision level (INQUIRY byte 32 on).
  void SetRevision(const std::string& revision);
  // The sensor versions the service data report (0 and 0 until set).
  void SetSensorVersions(uint8_t front, uint8_t back);
  // The 8 status bytes of GET SCANNER STATUS (C5h); zeros until set.
  void SetStatus(Bytes status);
  Bytes Status() const;
  // STOP BATCH (D8h) ends the batch the status reports.
  int StopBatchCount() const;
  // The platen size of the extended INQUIRY reads 0 until `polls` READs of
  // data type 8Bh were answered (0: at once), as a flatbed that has not yet
  // measured its glass.
  void SetPlatenAfterPolls(int polls);
  int DetectDocumentReadCount() const;
  // The data of the last MODE SELECT, and of the last SET IMPRINTER of a
  // kind (CDB byte 2); empty before one.
  Bytes ModeSelectData() const;
  Bytes ImprinterData(uint8_t kind) const;

  // ---- the periphery (ScannerSimulatorPeriphery.cpp) ----
  // READ 86h/80h (the MICR waveform) answers the waveform in pieces of the
  // READ's length; the READ that gets less than its length answers CHECK
  // CONDITION with ILI and the bytes it did not get as information (its
  // whole length after a waveform of whole pieces). Until a waveform is
  // set such a READ answers like any other.
  void SetMicrWaveform(Bytes waveform);
  // The 2 bytes READ A3h (the scanner error of the read results) answers;
  // zeros until set.
  void SetReadResultError(Bytes answer);
  // The side byte of every RESCAN (C3h) and DISCARD (C4h) the scanner was
  // sent, in order; each is answered with success.
  Bytes RescannedSides() const;
  Bytes DiscardedSides() const;
  // From the platform's tick `tick` on, the feeder stacks hold `first` and
  // `second` sheets (as SetFeederSheets), so a sheet can be put into a
  // feeder, or taken out, while the library waits. Changes due by a
  // command's tick apply before it is answered.
  void SetFeederSheetsAt(uint32_t tick, uint32_t first, uint32_t second);
  // Presses latched when the platform's tick reaches `tick`, as a user
  // presses a button during a wait.
  void PressPanelAtTick(uint32_t tick, Bytes presses);

  // ---- the calibration's commands (ScannerSimulatorCalibration.cpp) ----
  // SET ADJUST DATA (E1h) with qualifier 0003h and 40 bytes of data keeps
  // the front's 20 bytes and the back's; with that qualifier another length,
  // or data not as long as the CDB states, is refused with CHECK CONDITION
  // (5/24h/00h, invalid field in CDB). Other qualifiers are answered as any
  // write and nothing is kept.
  Bytes AdjustDataOf(uint32_t side) const;  // empty before one
  int AdjustDataCount() const;
  // A SCAN whose window ids are all 255 (dark) or all 254 (lit) starts an
  // adjustment scan: the image READs that follow read the adjustment image
  // (AdjustmentImage.h) in the geometry of the SET WINDOW of identifier 0
  // (else the first it was given), at the unit of the last MODE SELECT (1200 before
  // one), duplex for two ids, colour in pixel order when the read-control
  // page asks the platen, the sensor of the front's version; past its end
  // a READ answers short with ILI. OBJECT POSITION or another SCAN ends it.
  void SetAdjustmentProfile(AdjustmentLight light, uint32_t side, uint32_t colour, std::vector<uint16_t> levels);
  void SetAdjustmentNoise(uint64_t seed, uint16_t amplitude);
  int AdjustmentScanCount() const;
  // Until a test sets a profile, the adjustment scans read the sensor model
  // (SensorResponse.h) under the registers last sent, each side of its
  // SET WINDOW and filter-control page, with the model's noise drawn anew
  // for every scan.
  void SetSensorModel(const SensorModelSettings& settings);
  SensorModel SensorModelInUse() const;
  // GET MEMORY (3Bh: address at bytes 2-5, length at 6-8) reads the scanner's
  // memory from the light-curve table at 10080000h (LightCurveTable.h);
  // until a table is set its first four bytes read FFh, as a scanner
  // without light curve answers. A read that runs past the table delivers
  // what it holds and answers short with ILI; one outside it CHECK
  // CONDITION 5/24h/00h.
  void SetLightCurveTable(Bytes table);
  int MemoryReadCount() const;

  // ---- the log ----
  std::vector<Command> Log() const;
  size_t CommandCount() const;
  void ClearLog();
  // Image READs (data type 00h) keep the bytes they answered in the log
  // (the default), or only their CDB and length: a benchmark that reads
  // page after page then pays what a scanner's transfer costs, not the
  // simulator's bookkeeping.
  void KeepImageDataInLog(bool keep);

 private:
  struct AnswerRule {
    Bytes prefix;
    Bytes answer;
  };
  struct FailureRule {
    Bytes prefix;
    int32_t code;
    Bytes sense;
    int remaining;
    int passing = 0;  // matching commands let through first
  };
  struct HoldRule {
    Bytes prefix;
    std::shared_ptr<Latch> latch;
  };

  int32_t Run(Direction direction, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length);
  // A command no script failed: the scanner's own answer (under m_mutex).
  // Fills `sense` when it answers CHECK CONDITION.
  int32_t Serve(Command& command, uint8_t* data, uint32_t length, Bytes& sense);
  int32_t ReadImage(uint8_t* data, uint32_t length, Bytes& sense);
  // The scripted failure of a command, when one is due (and counts it).
  bool TakeFailure(const Bytes& cdb, int32_t& code, Bytes& sense);
  std::shared_ptr<Latch> TakeHold(const Bytes& cdb);
  // The bytes a read gets: scripted, built in, or none.
  Bytes AnswerOf(const Bytes& cdb) const;
  bool IsScripted(const Bytes& cdb) const;

  mutable std::mutex m_mutex;
  SenseSink m_senseSink;
  std::vector<AnswerRule> m_answers;
  std::vector<FailureRule> m_failures;
  std::vector<HoldRule> m_holds;
  std::vector<Command> m_log;
  bool m_keepImageDataInLog = true;

  bool m_imageStreamSet = false;
  uint64_t m_imageLength = 0;
  uint64_t m_imagePosition = 0;
  uint64_t m_imageReads = 0;
  // The image READ (counted from the first) that answers short, and how.
  struct ShortRead {
    uint64_t read;
    uint32_t residue;
  };
  std::vector<ShortRead> m_shortReads;
  Bytes m_latchedSense;
  Bytes m_scanWindows;
  int m_scanCount = 0;
  bool m_feedersSet = false;
  FeederStacks m_feeders{0, 0};
  Bytes m_panel = Bytes(kPanelLength, 0);

  // The panel's buttons.
  struct ScheduledPress {
    int read;
    Bytes presses;
  };
  Bytes PanelAnswer();
  Bytes m_latchedPresses = Bytes(kPanelLength, 0);
  Bytes m_heldButtons = Bytes(kPanelLength, 0);
  std::vector<ScheduledPress> m_scheduledPresses;
  int m_panelReads = 0;

  // The periphery's answers (under m_mutex): true when it served the READ.
  bool ServePeripheryRead(Command& command, uint8_t* data, uint32_t length, Bytes& sense, int32_t& code);
  void NoteRescanOrDiscard(const Command& command);
  // The feeder changes and panel presses due by now (under m_mutex).
  void ApplyTimedChanges();
  Bytes m_micrWaveform;
  bool m_micrWaveformSet = false;
  size_t m_micrPosition = 0;
  Bytes m_readResultError = Bytes(2, 0);
  Bytes m_rescannedSides;
  Bytes m_discardedSides;
  struct TimedFeeders {
    uint32_t tick;
    uint32_t first;
    uint32_t second;
  };
  std::vector<TimedFeeders> m_timedFeeders;
  struct TimedPress {
    uint32_t tick;
    Bytes presses;
  };
  std::vector<TimedPress> m_timedPresses;

  // The calibration's commands (under m_mutex): true when it served the command.
  bool ServeCalibrationWrite(const Command& command, Bytes& sense, int32_t& code);
  bool ServeCalibrationRead(Command& command, uint8_t* data, uint32_t length, Bytes& sense, int32_t& code);
  // SCAN and OBJECT POSITION start and end an adjustment scan.
  void NoteAdjustmentScan(const Bytes& windows);
  void EndAdjustmentScan();
  // The sensor the pages of a sheet made through it read (the lock held).
  PageSensor PageSensorInUse() const;
  Bytes m_adjustData[2];
  int m_adjustDataCount = 0;
  AdjustmentProfiles m_adjustmentProfiles;
  bool m_adjustmentScan = false;
  Bytes m_adjustmentImage;
  size_t m_adjustmentPosition = 0;
  int m_adjustmentScanCount = 0;
  SensorModel m_sensorModel;
  bool m_useSensorModel = true;
  AdjustmentProfiles SensorModelProfiles(const AdjustmentGeometry& geometry, AdjustmentLight light) const;
  Bytes m_lightCurveTable = Bytes(4, 0xFF);
  int m_memoryReads = 0;

  Bytes BuiltInAnswer(const Bytes& cdb) const;
  // The feeder's answers (under m_mutex).
  int32_t PositionSheet(const Bytes& cdb, Bytes& sense);
  bool TakeNextSheet();
  // Lets the sheet read last go (under m_mutex, or from the destructor).
  void DropSheet();
  uint8_t DetectedFeeders() const;  // under m_mutex: the detect-document byte
  bool IsSheetResultRead(const Bytes& cdb) const;
  Bytes SheetResultAnswer(const Bytes& cdb);
  Bytes ReadinessAnswer();

  struct LoadedSheet {
    Sheet sheet;
    bool started = false;  // a READ took bytes of it
    bool ended = false;    // its page ended with a short READ
    int notReadyAnswers = 0;
  };
  bool m_feederMode = false;
  std::vector<Sheet> m_feeder;  // front first
  size_t m_nextSheet = 0;
  std::unique_ptr<LoadedSheet> m_sheet;  // the sheet read last, or at the reading position
  int m_sheetsTaken = 0;
  int m_readinessReads = 0;
  std::string m_revision = "1.00";
  uint8_t m_frontVersion = 0;
  uint8_t m_backVersion = 0;
  Bytes m_status = Bytes(kStatusLength, 0);
  int m_stopBatchCount = 0;
  int m_platenAfterPolls = 0;
  int m_detectDocumentReads = 0;
  Bytes m_modeSelect;
  std::vector<std::pair<uint8_t, Bytes>> m_imprinter;
  std::vector<std::pair<uint8_t, Bytes>> m_windows;
  std::vector<std::pair<uint8_t, Bytes>> m_scanModePages;
  // Keeps a SET WINDOW or DEFINE SCAN MODE; false when it is refused.
  bool KeepScanSetting(const Command& command, Bytes& sense);
};

// Fixed-format sense data (14 bytes) of a short answer: ILI, sense key 0
// and the residue as information.
Bytes ShortReadSense(uint32_t residue);

// "W 28 00 84 00 00 00 00 00 08 00" and the like, for test messages.
std::string Describe(const Command& command);
std::string HexOf(const Bytes& bytes);

}  // namespace scansim
