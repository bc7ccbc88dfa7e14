// The scanner simulator: what stands behind the host's command callbacks in
// the tests.
//
// It answers the commands the library sends on its own as a scanner of the
// family does (INQUIRY, extended INQUIRY, the three scan-mode pages, TEST
// UNIT READY, OBJECT POSITION), everything else as a script says, and keeps
// a log of every command with its bytes, so a test can assert the traffic
// byte for byte. A scripted failure stores its sense data through the sense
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
#include <vector>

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
  // The standard INQUIRY answer (36 bytes), the extended one (64) and the
  // answer of GET SCAN MODE for a page (20).
  static Bytes InquiryAnswer();
  static Bytes ExtendedInquiryAnswer();
  static Bytes ScanModeAnswer(uint8_t page);
  // The length of a CDB that starts with this operation code, as a host
  // driver derives it for its write and read callbacks.
  static uint32_t CdbLength(uint8_t opcode);

  ScannerSimulator() = default;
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
  // The next matching command waits inside its callback until the latch is released.
  std::shared_ptr<Latch> Hold(Bytes prefix);

  // ---- the log ----
  std::vector<Command> Log() const;
  size_t CommandCount() const;
  void ClearLog();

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
  };
  struct HoldRule {
    Bytes prefix;
    std::shared_ptr<Latch> latch;
  };

  int32_t Run(Direction direction, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length);
  // The scripted failure of a command, when one is due (and counts it).
  bool TakeFailure(const Bytes& cdb, int32_t& code, Bytes& sense);
  std::shared_ptr<Latch> TakeHold(const Bytes& cdb);
  // The bytes a read gets: scripted, built in, or none.
  Bytes AnswerOf(const Bytes& cdb) const;

  mutable std::mutex m_mutex;
  SenseSink m_senseSink;
  std::vector<AnswerRule> m_answers;
  std::vector<FailureRule> m_failures;
  std::vector<HoldRule> m_holds;
  std::vector<Command> m_log;
};

// "W 28 00 84 00 00 00 00 00 08 00" and the like, for test messages.
std::string Describe(const Command& command);
std::string HexOf(const Bytes& bytes);

}  // namespace scansim
