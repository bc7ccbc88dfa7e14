/*
 * Runs steps written as text against the host double and a simulated scanner, and keeps a report
 * line for each step that could be called. Run splits the text, Call finds the name in the Steps
 * table, and the entry's function converts the arguments, makes the call and writes the result.
 * The script holds the host, simulator and driver record throughout, so what one step sets up is
 * there for the next. Threads goes back through Call on several threads at once, while the report
 * is appended to only in Run.
 */
#include "tools/vyrhost/HostScript.h"

#include "tools/vyrhost/HostCallbacks.h"

#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyrhost {

namespace {

// Base 0 lets the prefix choose the notation: 16 and 0x10 are both sixteen, but 010 is octal and
// gives 8. The whole text must be used up and fit 32 bits; otherwise `value` is left as it was.
bool ParseNumber(const std::string& text, uint32_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// Two digits make one byte, so 0A1B gives 0A and 1B, and an empty text gives no bytes. After a bad
// pair `bytes` still holds the pairs before it, so callers use it only on true.
bool ParseHex(const std::string& text, scansim::Bytes& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (end == nullptr || *end != '\0') return false;
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

// The separator depends on the text so far, not on the position, so an empty first part leaves no
// separator behind it.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

// The record is made from m_simulator, which must therefore stay declared before m_record in the
// class: members are built in declaration order.
HostScript::HostScript(Host& host) : m_host(host), m_record(Host::MakeDriverInformation(m_simulator)) {
  m_host.ConnectSenseSink(m_simulator);
}

// Cuts at the first bracket and then at each comma, without trimming: Threads(2,ExecNone,00) gives
// the name Threads and the arguments 2, ExecNone and 00. A text with no bracket at all is a name
// without arguments.
bool HostScript::Parse(const std::string& text, Step& step) {
  const size_t open = text.find('(');
  if (open == std::string::npos) {
    step.name = text;
    return !text.empty();
  }
  if (text.back() != ')') return false;
  step.name = text.substr(0, open);
  // The last character is known to be the closing bracket, so it lies after `open` and the length
  // cannot drop below zero: Scan() has 6 - 4 - 2 = 0.
  const std::string inside = text.substr(open + 1, text.size() - open - 2);
  size_t start = 0;
  // Empty brackets give no argument, while a trailing comma gives an empty last one, since `start`
  // may equal the size.
  while (!inside.empty() && start <= inside.size()) {
    const size_t comma = inside.find(',', start);
    step.arguments.push_back(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !step.name.empty();
}

// True means that the step was called, not that the product accepted it: an error code is reported
// like any other result. A step that returns false adds no line.
bool HostScript::Run(const std::string& text) {
  Step step;
  std::string result;
  if (!Parse(text, step)) return false;
  if (!Call(step, result)) return false;
  m_report.push_back(text + " = " + result);
  return true;
}

// The first argument is the thread count, the second the name of the inner step, and the rest are
// handed on to it. The results are joined in thread index order, whichever call finishes first.
bool HostScript::CallOnThreads(const Step& step, std::string& result) {
  uint32_t count = 0;
  if (step.arguments.size() < 2 || !ParseNumber(step.arguments[0], count) || count == 0) return false;
  Step inner{step.arguments[1], std::vector<std::string>(step.arguments.begin() + 2, step.arguments.end())};
  std::vector<std::string> results(count);
  // One char for each thread, not vector<bool>: that packs its flags into shared words, and
  // threads writing neighbouring flags would race.
  std::vector<char> known(count, 0);
  // The threads call together once all have started. A plain gate rather
  // than std::latch: the Windows C++ run-time's atomic waits, which the
  // latch is built on, were seen to miss a wake-up and hang the host.
  std::mutex gate;
  std::condition_variable opened;
  uint32_t waiting = 0;
  std::vector<std::thread> threads;
  for (uint32_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> lock(gate);
        if (++waiting == count) opened.notify_all();
        // The predicate covers spurious wake-ups and the last thread, which finds the count
        // already reached. The lock ends with this block, before the call, so that the calls can
        // overlap.
        opened.wait(lock, [&] { return waiting == count; });
      }
      known[i] = Call(inner, results[i]) ? 1 : 0;
    });
  }
  // The threads use the locals above by reference, so all must be joined before the results are
  // read or the function returns.
  for (std::thread& thread : threads) thread.join();
  for (char k : known) {
    if (!k) return false;
  }
  result = Joined(results, ",");
  return true;
}

namespace {

using Step = HostScript::Step;

// An argument that is no number still takes its place as 0, which keeps the later ones at their
// own index.
std::vector<uint32_t> Numbers(const Step& step) {
  std::vector<uint32_t> n;
  for (const std::string& argument : step.arguments) {
    uint32_t value = 0;
    n.push_back(ParseNumber(argument, value) ? value : 0);
  }
  return n;
}

// The fallback stands in only for an argument that is absent; one that is present but not a number
// counts as 0.
uint32_t Number(const Step& step, size_t i, uint32_t fallback) {
  const std::vector<uint32_t> n = Numbers(step);
  return i < n.size() ? n[i] : fallback;
}

// Returns true whatever the value, so that a table entry can report an export's code and end in
// one statement.
bool Signed(std::string& result, int32_t value) {
  result = std::to_string(value);
  return true;
}

bool Done(std::string& result) {
  result = "done";
  return true;
}

}  // namespace

bool HostScript::Call(const Step& step, std::string& result) {
  for (const StepEntry& entry : Steps()) {
    if (step.name == entry.name) return entry.call(*this, step, result);
  }
  return false;
}

const std::vector<HostScript::StepEntry>& HostScript::Steps() {
  using H = HostScript&;
  using S = const Step&;
  using R = std::string&;
  // The lambdas capture nothing, which lets them convert to the plain function pointers of
  // StepEntry. Being written inside a member function, they may use the script's private members.
  static const std::vector<StepEntry> steps = {
      {"CreateVirtualScan", "", "the export", [](H h, S, R r) { return Signed(r, h.m_host->CreateVirtualScan()); }},
      {"DestroyVirtualScan", "", "the export", [](H h, S, R r) { return Signed(r, h.m_host->DestroyVirtualScan()); }},
      {"SetDriverInformation", "[cbSize[, maxTransferLength]]", "the export with the simulator's record",
       [](H h, S s, R r) {
         // Works on a copy, so a size or transfer length given here holds for this call alone and
         // the next one starts from the simulator's values again.
         DRIVERINFORMATION record = h.m_record;
         record.cbSize = Number(s, 0, sizeof(record));
         record.dwMaxTransferLength = Number(s, 1, record.dwMaxTransferLength);
         return Signed(r, h.m_host->SetDriverInformation(&record));
       }},
      {"SetNotifyErrorInfo", "", "record the product's error notifications (see Notifications)",
       [](H h, S, R r) { return h.m_host.RecordNotifications(), Done(r); }},
      {"ExecNone", "cdb[, length]", "the export; the CDB as hex digits",
       [](H h, S s, R r) {
         scansim::Bytes cdb;
         if (s.arguments.empty() || !ParseHex(s.arguments[0], cdb)) return false;
         // Without a length the CDB's own size is passed: 12 hex digits give 6.
         return Signed(r, h.m_host->ExecNone(cdb.data(), Number(s, 1, static_cast<uint32_t>(cdb.size()))));
       }},
      {"ExecWrite", "cdb, data", "the export; CDB and data as hex digits",
       [](H h, S s, R r) {
         scansim::Bytes cdb, data;
         if (s.arguments.size() < 2 || !ParseHex(s.arguments[0], cdb) || !ParseHex(s.arguments[1], data)) return false;
         return Signed(r, h.m_host->ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size())));
       }},
      {"ExecRead", "cdb, length", "the export; the result is the code and the bytes read",
       [](H h, S s, R r) {
         scansim::Bytes cdb;
         if (s.arguments.empty() || !ParseHex(s.arguments[0], cdb)) return false;
         // Zero-filled and printed at full length whatever the code, so bytes the call leaves
         // untouched show as 00.
         scansim::Bytes data(Number(s, 1, 0), 0);
         const int32_t code = h.m_host->ExecRead(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
         r = std::to_string(code) + " " + scansim::HexOf(data);
         return true;
       }},
      {"SetSenseData", "bytes", "the export",
       [](H h, S s, R r) {
         scansim::Bytes sense;
         if (s.arguments.empty() || !ParseHex(s.arguments[0], sense)) return false;
         return Signed(r, h.m_host->SetSenseData(sense.data(), static_cast<uint32_t>(sense.size())));
       }},
      {"GetSenseData", "length", "the export; the result is the code and the bytes",
       [](H h, S s, R r) {
         // The length asked for sizes the buffer, and all of it is printed, with 00 where nothing
         // was written.
         scansim::Bytes buffer(Number(s, 0, 0), 0);
         const int32_t code = h.m_host->GetSenseData(buffer.data(), static_cast<uint32_t>(buffer.size()));
         r = std::to_string(code) + " " + scansim::HexOf(buffer);
         return true;
       }},
      {"SetSimulationMode", "flag", "the export",
       [](H h, S s, R r) { return h.m_host->SetSimulationMode(static_cast<int32_t>(Number(s, 0, 0))), Done(r); }},
      {"IsSimulationMode", "", "the export", [](H h, S, R r) { return Signed(r, h.m_host->IsSimulationMode()); }},
      {"ReleaseScanner", "", "the export", [](H h, S, R r) { return Signed(r, h.m_host->ReleaseScanner()); }},
      {"ReserveScanner", "", "the export", [](H h, S, R r) { return Signed(r, h.m_host->ReserveScanner()); }},
      {"SetWindowCount", "front, back", "the export",
       [](H h, S s, R r) { return Signed(r, h.m_host->SetWindowCount(Number(s, 0, 0), Number(s, 1, 0))); }},
      {"SetSideAndWindowIDOfFollowingSettings", "side, window", "the export",
       [](H h, S s, R r) {
         return Signed(r, h.m_host->SetSideAndWindowIDOfFollowingSettings(static_cast<int32_t>(Number(s, 0, 0)),
                                                                          Number(s, 1, 0)));
       }},
      {"AllWindowFinished", "", "the export", [](H h, S, R r) { return Signed(r, h.m_host->AllWindowFinished()); }},
      {"NotifyMessage", "message, parameter", "the export",
       [](H h, S s, R r) { return Signed(r, h.m_host->NotifyMessage(Number(s, 0, 0), Number(s, 1, 0))); }},
      {"SetFedSheetCount", "count", "the export",
       [](H h, S s, R r) { return Signed(r, h.m_host->SetFedSheetCount(Number(s, 0, 0))); }},
      {"GetFedSheetCount", "", "the export",
       [](H h, S, R r) { return r = std::to_string(h.m_host->GetFedSheetCount()), true; }},
      {"SupportFedSheetCount", "", "the export",
       [](H h, S, R r) { return Signed(r, h.m_host->SupportFedSheetCount()); }},
      {"Scan", "windows", "SCAN with its window identifiers (hex)",
       [](H h, S s, R r) {
         scansim::Bytes windows;
         // Scan() passes on an empty window list. Several windows are written as one run of
         // digits, so Scan(0001) names windows 00 and 01.
         if (s.arguments.size() == 1 && !ParseHex(s.arguments[0], windows)) return false;
         return Signed(r, h.m_host.Scan(windows));
       }},
      {"ObjectPosition", "type", "OBJECT POSITION of that position type",
       [](H h, S s, R r) { return Signed(r, h.m_host.ObjectPosition(static_cast<uint8_t>(Number(s, 0, 0)))); }},
      {"FeederSheets", "first, second", "the sheets in the simulator's two feeders",
       [](H h, S s, R r) { return h.m_simulator.SetFeederSheets(Number(s, 0, 0), Number(s, 1, 0)), Done(r); }},
      {"ManualFeed", "mode[, polls]", "feed settings of manual feed whose yield stops a wait after polls",
       [](H h, S s, R r) {
         HostCallbacks& callbacks = HostCallbacks::Process();
         // Set before the feed settings reach the product, so the count starts at 0 for its first
         // poll. The default never stops a wait, because a 32-bit count cannot exceed 0xFFFFFFFF.
         callbacks.SetYieldPolls(Number(s, 1, 0xFFFFFFFFu));
         SCANFEEDSETTINGS feed{};
         feed.cbSize = sizeof(feed);
         feed.nManualFeed = static_cast<int32_t>(Number(s, 0, 0));
         feed.nScanType = 1;
         feed.lpfnManualFeedYieldProc = &HostCallbacks::Yield;
         // The callbacks object is static, so this pointer stays valid after the step has
         // returned.
         feed.lpManualFeedParam = &callbacks;
         return Signed(r, h.m_host->SetScanFeedSettings(&feed));
       }},
      {"YieldCalls", "", "how often the manual-feed yield was asked",
       [](H, S, R r) { return r = std::to_string(HostCallbacks::Process().YieldCalls()), true; }},
      {"Threads", "n, Step, arguments...", "the step on n threads released together",
       [](H h, S s, R r) { return h.CallOnThreads(s, r); }},
      {"Traffic", "", "the commands the simulator saw",
       [](H h, S, R r) {
         std::vector<std::string> lines;
         for (const scansim::Command& command : h.m_simulator.Log()) lines.push_back(scansim::Describe(command));
         return r = Joined(lines, "; "), true;
       }},
      {"Notifications", "", "the codes notified since SetNotifyErrorInfo",
       [](H h, S, R r) {
         std::vector<std::string> codes;
         for (int32_t code : h.m_host.Notifications()) codes.push_back(std::to_string(code));
         // The comma operator stores the text and then yields true; with no codes recorded the
         // result is empty.
         return r = Joined(codes, ","), true;
       }},
  };
  return steps;
}

}  // namespace vyrhost
