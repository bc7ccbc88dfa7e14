// The commands the opening of the scanner sends, as the simulator's log
// describes them (scansim::Describe), shared by the tests of the scanner
// object and those through the loaded product.
#pragma once

#include <string>
#include <vector>

namespace vyrtest {

// SetDriverInformation readies the scanner: the Korrix family clears the
// panel (one READ 84h with nothing pressed), then TEST UNIT READY and
// OBJECT POSITION with position type 0.
inline std::vector<std::string> ReadyTraffic(bool clearsPanel = true) {
  std::vector<std::string> traffic;
  if (clearsPanel) traffic.push_back("R 28 00 84 00 00 00 00 00 08 00");
  traffic.push_back("N 00 00 00 00 00 00");
  traffic.push_back("N 31 00 00 00 00 00 00 00 00 00");
  return traffic;
}

// The three scan-mode pages, front then back each.
inline std::vector<std::string> ScanModeTraffic() {
  return {"R D5 00 32 00 14 00", "R D5 00 32 00 14 00", "R D5 00 36 00 14 00",
          "R D5 00 36 00 14 00", "R D5 00 30 00 14 00", "R D5 00 30 00 14 00"};
}

// Then the open: INQUIRY of 36 bytes, extended INQUIRY of 64 and the
// pages; after a unit attention on the first page read, the pages once more.
inline std::vector<std::string> OpenTraffic(bool unitAttention = false) {
  std::vector<std::string> traffic = {"R 12 00 00 00 24 00", "R 12 01 F0 00 40 00"};
  if (unitAttention) traffic.push_back("R D5 00 32 00 14 00");
  for (const std::string& page : ScanModeTraffic()) traffic.push_back(page);
  return traffic;
}

inline std::vector<std::string> ReadyAndOpenTraffic(bool unitAttention = false, bool clearsPanel = true) {
  std::vector<std::string> traffic = ReadyTraffic(clearsPanel);
  for (const std::string& command : OpenTraffic(unitAttention)) traffic.push_back(command);
  return traffic;
}

}  // namespace vyrtest
