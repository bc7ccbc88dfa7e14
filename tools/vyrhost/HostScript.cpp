#include "tools/vyrhost/HostScript.h"

#include "tools/vyrhost/HostCallbacks.h"

#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>

namespace vyrhost {

namespace {

bool ParseNumber(const std::string& text, uint32_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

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

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

HostScript::HostScript(Host& host) : m_host(host), m_record(Host::MakeDriverInformation(m_simulator)) {
  m_host.ConnectSenseSink(m_simulator);
}

bool HostScript::Parse(const std::string& text, Step& step) {
  const size_t open = text.find('(');
  if (open == std::string::npos) {
    step.name = text;
    return !text.empty();
  }
  if (text.back() != ')') return false;
  step.name = text.substr(0, open);
  const std::string inside = text.substr(open + 1, text.size() - open - 2);
  size_t start = 0;
  while (!inside.empty() && start <= inside.size()) {
    const size_t comma = inside.find(',', start);
    step.arguments.push_back(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !step.name.empty();
}

bool HostScript::Run(const std::string& text) {
  Step step;
  std::string result;
  if (!Parse(text, step)) return false;
  const bool known = step.name == "Threads" ? CallOnThreads(step, result) : Call(step, result);
  if (!known) return false;
  m_report.push_back(text + " = " + result);
  return true;
}

bool HostScript::CallOnThreads(const Step& step, std::string& result) {
  uint32_t count = 0;
  if (step.arguments.size() < 2 || !ParseNumber(step.arguments[0], count) || count == 0) return false;
  Step inner{step.arguments[1], std::vector<std::string>(step.arguments.begin() + 2, step.arguments.end())};
  std::vector<std::string> results(count);
  std::vector<char> known(count, 0);
  std::latch start(count);
  std::vector<std::thread> threads;
  for (uint32_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      known[i] = Call(inner, results[i]) ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (char k : known) {
    if (!k) return false;
  }
  result = Joined(results, ",");
  return true;
}

bool HostScript::Call(const Step& step, std::string& result) {
  const Exports& api = m_host.Api();
  const std::string& name = step.name;
  std::vector<uint32_t> n;
  for (const std::string& argument : step.arguments) {
    uint32_t value = 0;
    n.push_back(ParseNumber(argument, value) ? value : 0);
  }
  auto number = [&](size_t i, uint32_t fallback) { return i < n.size() ? n[i] : fallback; };
  auto signedResult = [&](int32_t value) { result = std::to_string(value); };

  if (name == "CreateVirtualScan") return signedResult(api.CreateVirtualScan()), true;
  if (name == "DestroyVirtualScan") return signedResult(api.DestroyVirtualScan()), true;
  if (name == "ReleaseScanner") return signedResult(api.ReleaseScanner()), true;
  if (name == "ReserveScanner") return signedResult(api.ReserveScanner()), true;
  if (name == "IsSimulationMode") return signedResult(api.IsSimulationMode()), true;
  if (name == "AllWindowFinished") return signedResult(api.AllWindowFinished()), true;
  if (name == "SupportFedSheetCount") return signedResult(api.SupportFedSheetCount()), true;
  if (name == "GetFedSheetCount") return result = std::to_string(api.GetFedSheetCount()), true;
  if (name == "SetSimulationMode") {
    api.SetSimulationMode(static_cast<int32_t>(number(0, 0)));
    result = "done";
    return true;
  }
  if (name == "SetWindowCount") return signedResult(api.SetWindowCount(number(0, 0), number(1, 0))), true;
  if (name == "SetSideAndWindowIDOfFollowingSettings")
    return signedResult(api.SetSideAndWindowIDOfFollowingSettings(static_cast<int32_t>(number(0, 0)), number(1, 0))),
           true;
  if (name == "NotifyMessage") return signedResult(api.NotifyMessage(number(0, 0), number(1, 0))), true;
  if (name == "SetFedSheetCount") return signedResult(api.SetFedSheetCount(number(0, 0))), true;
  if (name == "SetDriverInformation") {
    DRIVERINFORMATION record = m_record;
    record.cbSize = number(0, sizeof(record));
    record.dwMaxTransferLength = number(1, record.dwMaxTransferLength);
    return signedResult(api.SetDriverInformation(&record)), true;
  }
  if (name == "SetNotifyErrorInfo") {
    m_host.RecordNotifications();
    result = "done";
    return true;
  }
  if (name == "ExecNone" || name == "ExecWrite" || name == "ExecRead") {
    scansim::Bytes cdb;
    if (step.arguments.empty() || !ParseHex(step.arguments[0], cdb)) return false;
    if (name == "ExecNone")
      return signedResult(api.ExecNone(cdb.data(), number(1, static_cast<uint32_t>(cdb.size())))), true;
    scansim::Bytes data;
    if (name == "ExecWrite") {
      if (step.arguments.size() < 2 || !ParseHex(step.arguments[1], data)) return false;
      return signedResult(api.ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()))), true;
    }
    data.assign(number(1, 0), 0);
    const int32_t code = api.ExecRead(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
    result = std::to_string(code) + " " + scansim::HexOf(data);
    return true;
  }
  if (name == "Scan") {
    scansim::Bytes windows;
    if (step.arguments.size() == 1 && !ParseHex(step.arguments[0], windows)) return false;
    return signedResult(m_host.Scan(windows)), true;
  }
  if (name == "ObjectPosition") return signedResult(m_host.ObjectPosition(static_cast<uint8_t>(number(0, 0)))), true;
  if (name == "FeederSheets") {
    m_simulator.SetFeederSheets(number(0, 0), number(1, 0));
    result = "done";
    return true;
  }
  if (name == "SetSenseData") {
    scansim::Bytes sense;
    if (step.arguments.empty() || !ParseHex(step.arguments[0], sense)) return false;
    return signedResult(api.SetSenseData(sense.data(), static_cast<uint32_t>(sense.size()))), true;
  }
  if (name == "GetSenseData") {
    scansim::Bytes buffer(number(0, 0), 0);
    const int32_t code = api.GetSenseData(buffer.data(), static_cast<uint32_t>(buffer.size()));
    result = std::to_string(code) + " " + scansim::HexOf(buffer);
    return true;
  }
  if (name == "ManualFeed") {
    HostCallbacks& callbacks = HostCallbacks::Process();
    callbacks.SetYieldPolls(number(1, 0xFFFFFFFFu));
    SCANFEEDSETTINGS feed{};
    feed.cbSize = sizeof(feed);
    feed.nManualFeed = static_cast<int32_t>(number(0, 0));
    feed.nScanType = 1;
    feed.lpfnManualFeedYieldProc = &HostCallbacks::Yield;
    feed.lpManualFeedParam = &callbacks;
    return signedResult(api.SetScanFeedSettings(&feed)), true;
  }
  if (name == "YieldCalls") return result = std::to_string(HostCallbacks::Process().YieldCalls()), true;
  if (name == "Traffic") {
    std::vector<std::string> lines;
    for (const scansim::Command& command : m_simulator.Log()) lines.push_back(scansim::Describe(command));
    result = Joined(lines, "; ");
    return true;
  }
  if (name == "Notifications") {
    std::vector<std::string> codes;
    for (int32_t code : m_host.Notifications()) codes.push_back(std::to_string(code));
    result = Joined(codes, ",");
    return true;
  }
  return false;
}

}  // namespace vyrhost
