// The steps the vyrhost program runs, one export call each.
//
// A step is written Name(arguments): the export's own name with its 32-bit
// arguments (decimal or 0x hex), a CDB or data as a run of hex digits, and
// a few steps of the host itself:
//   SetDriverInformation(cbSize, maxTransferLength)   the simulator's record (both optional)
//   SetNotifyErrorInfo()                              record the notifications
//   ExecNone(cdb[, length])  ExecWrite(cdb, data)  ExecRead(cdb, length)
//   SetSenseData(bytes)  GetSenseData(length)
//   Scan(windows)  ObjectPosition(type)   SCAN with its window identifiers (hex), OBJECT POSITION
//   FeederSheets(first, second)           the sheets in the simulator's two feeders
//   Threads(n, Name, arguments...)   the step on n threads released together
//   ManualFeed(mode[, polls])        feed settings of manual feed whose yield stops a wait after polls
//   YieldCalls()                     how often the yield was asked
//   Traffic()  Notifications()       what the simulator saw, what was notified
// Each step adds one line "step = result" to the report. HostScript::Steps
// is the table the steps are run by and the usage is printed from.
#pragma once

#include <string>
#include <vector>

#include "tools/scansim/ScannerSimulator.h"
#include "tools/vyrhost/VyrHost.h"

namespace vyrhost {

class HostScript {
 public:
  struct Step {
    std::string name;
    std::vector<std::string> arguments;
  };
  // One step of the table: its name, its arguments as the usage shows
  // them, what it does, and the call (false when its arguments do not
  // parse), which writes the report's result.
  struct StepEntry {
    const char* name;
    const char* arguments;
    const char* meaning;
    bool (*call)(HostScript& script, const Step& step, std::string& result);
  };
  static const std::vector<StepEntry>& Steps();

  explicit HostScript(Host& host);
  // False for a step it does not know or whose arguments do not parse.
  bool Run(const std::string& step);
  const std::vector<std::string>& Report() const { return m_report; }

 private:
  static bool Parse(const std::string& text, Step& step);
  // The result of one call, as the report prints it; false when unknown.
  bool Call(const Step& step, std::string& result);
  bool CallOnThreads(const Step& step, std::string& result);

  Host& m_host;
  scansim::ScannerSimulator m_simulator;
  DRIVERINFORMATION m_record;
  std::vector<std::string> m_report;
};

}  // namespace vyrhost
