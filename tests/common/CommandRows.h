// Every row of the seven dispatch tables of the host's commands (operation
// code, READ data type, SEND data type, DEFINE SCAN MODE page, SET
// IMPRINTER kind, OBJECT POSITION type, SERVICE sub-code), with the
// handlers a row reaches and what the scanner sees of it.
//
// Shared by the dispatch test of the scanner object and the traffic test
// through the loaded product.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyrtest {

// How the host sends a row: ExecWrite, ExecRead or ExecNone (with the
// CDB's own length).
enum class Via { Write, Read, None };

// What the core's default does with a row.
enum class Outcome {
  PassWrite,  // reaches the scanner through the write callback, byte for byte
  PassRead,   // through the read callback
  PassNone,   // through the callback without data, with the CDB's length
  Unlisted,   // -1, nothing sent
  NoHandler,  // -4996, nothing sent
};

// What the Korrix family, the product's scanner object, does with a row
// where it differs from the core's default once it is open (and so holds
// its output stage): it answers without the scanner, or it sends the
// command in its own form.
enum class Korrix {
  AsCore,
  AnswersZero,  // 0, nothing sent
  Rewrites,     // 0, one command of its own (its tests have the bytes)
  Batch,        // SCAN and the commands of a batch's pages: their tests have the traffic
};

struct CommandRow {
  const char* table;
  std::vector<uint8_t> cdb;
  // What ExecWrite sends, or how long ExecRead's buffer is (its bytes
  // don't matter); nothing for ExecNone.
  std::vector<uint8_t> data;
  Via via;
  // The handlers the command passes, outermost first; empty when the
  // dispatch sends it on by itself.
  std::vector<std::string> handlers;
  Outcome outcome;
  // The scanner family answers -4996 and sends nothing until it emulates it.
  bool pendingInFamily = false;
  Korrix korrix = Korrix::AsCore;
};

inline std::vector<CommandRow> AllCommandRows() {
  using V = Via;
  using O = Outcome;
  // Twelve bytes of a pattern for a command with data, and a DEFINE SCAN
  // MODE page whose byte 4 (after the parameter header) holds the page code.
  std::vector<uint8_t> some(12);
  for (size_t i = 0; i < some.size(); ++i) some[i] = static_cast<uint8_t>(0xA0 + i);
  const std::vector<uint8_t> none;
  auto page = [](uint8_t pageByte) {
    std::vector<uint8_t> data(20, 0);
    data[4] = pageByte;
    data[5] = 0x0E;
    return data;
  };
  auto cdb6 = [](uint8_t op, uint8_t b2 = 0) { return std::vector<uint8_t>{op, 0, b2, 0, 0, 0}; };
  auto cdb10 = [](uint8_t op, uint8_t b1, uint8_t b2, uint8_t b4 = 0, uint8_t b5 = 0) {
    return std::vector<uint8_t>{op, b1, b2, 0, b4, b5, 0, 0, 0x0C, 0};
  };
  auto read = [&](uint8_t type, uint16_t qualifier) {
    return cdb10(0x28, 0, type, static_cast<uint8_t>(qualifier >> 8), static_cast<uint8_t>(qualifier));
  };
  const std::vector<uint8_t> dsm = {0xD6, 0x10, 0x00, 0x00, 0x14, 0x00};
  auto imprinter = [&](uint8_t kind) { return cdb10(0xE5, 0, kind); };
  auto position = [&](uint8_t type) { return std::vector<uint8_t>{0x31, type, 0, 0, 0, 0, 0, 0, 0, 0}; };
  auto service = [&](uint8_t sub) { return cdb10(0xFF, 0, sub); };

  std::vector<CommandRow> rows = {
      // ---- operation code
      {"opcode", cdb6(0x00), none, V::None, {"OnTestUnitReady"}, O::PassNone},
      {"opcode", cdb6(0x03), some, V::Read, {"OnRequestSense"}, O::PassRead},
      {"opcode", cdb6(0x12), some, V::Read, {"OnInquiry"}, O::PassRead, false, Korrix::Rewrites},
      {"opcode", cdb6(0x15), some, V::Write, {"OnModeSelect"}, O::PassWrite},
      {"opcode", cdb6(0x16), none, V::None, {"OnReserveUnit"}, O::PassNone, false, Korrix::AnswersZero},
      {"opcode", cdb6(0x17), none, V::None, {"OnReleaseUnit"}, O::PassNone},
      {"opcode", cdb6(0x1A), some, V::Read, {"OnModeSense"}, O::PassRead},
      {"opcode", cdb6(0x1B), some, V::Write, {"OnScan"}, O::PassWrite, false, Korrix::Batch},
      {"opcode", cdb6(0x1C), some, V::Read, {"OnReceiveDiagnostic"}, O::PassRead},
      {"opcode", cdb6(0x1D), none, V::None, {"OnSendDiagnostic"}, O::PassNone},
      {"opcode", cdb10(0x24, 0, 0), some, V::Write, {"OnSetWindow"}, O::PassWrite, false, Korrix::AnswersZero},
      {"opcode", cdb10(0x25, 0, 0), some, V::Read, {"OnGetWindow"}, O::PassRead},
      {"opcode", read(0x86, 0), some, V::Read, {"OnRead", "OnReadMicrWaveform"}, O::PassRead},
      {"opcode", cdb10(0x2A, 0, 0x84), some, V::Write, {"OnSend"}, O::PassWrite},
      {"opcode", position(0x02), none, V::None, {"OnObjectPosition", "OnObjectPositionType2"}, O::PassNone},
      {"opcode", cdb6(0xC3), some, V::Write, {"OnRescan"}, O::PassWrite, false, Korrix::Batch},
      {"opcode", cdb6(0xC4), some, V::Write, {"OnDiscard"}, O::PassWrite, false, Korrix::Batch},
      {"opcode", cdb6(0xC5), some, V::Read, {"OnCommandC5"}, O::PassRead},
      {"opcode", cdb6(0xC6), some, V::Write, {"OnCheckScanSize"}, O::PassWrite, false, Korrix::Batch},
      {"opcode", cdb6(0xD5, 0x32), some, V::Read, {"OnGetScanMode"}, O::PassRead},
      {"opcode", dsm, page(0x31), V::Write, {"OnDefineScanModeCommand", "OnDefineScanMode"}, O::PassWrite},
      {"opcode", cdb6(0xD8), none, V::None, {"OnStopBatch"}, O::PassNone},
      {"opcode", cdb6(0xD9), none, V::None, {"OnSleepControl"}, O::PassNone},
      {"opcode", cdb10(0xE0, 0, 0), some, V::Read, {"OnGetAdjustData"}, O::PassRead},
      {"opcode", cdb10(0xE1, 0, 0), some, V::Write, {"OnSetAdjustData"}, O::PassWrite},
      {"opcode", cdb10(0xE4, 0, 0), some, V::Read, {"OnGetImprinter"}, O::PassRead},
      {"opcode", imprinter(0x35), some, V::Write, {"OnSetImprinter"}, O::PassWrite},
      {"opcode", service(0x00), some, V::Write, {"OnService"}, O::Unlisted},
      {"opcode", cdb6(0x08), none, V::None, {}, O::NoHandler},
      {"opcode", cdb10(0x2C, 0, 0), some, V::Write, {}, O::NoHandler},

      // ---- READ data type (and qualifier for 80h)
      {"READ", read(0x00, 0), some, V::Read, {"OnRead", "OnReadImage"}, O::PassRead, false, Korrix::Batch},
      {"READ", read(0x00, 7), some, V::Read, {"OnRead", "OnReadImage"}, O::PassRead, false, Korrix::Batch},
      {"READ",
       read(0x80, 0x0000),
       some,
       V::Read,
       {"OnRead", "OnReadAutoSizeResult"},
       O::PassRead,
       false,
       Korrix::AnswersZero},
      {"READ",
       read(0x80, 0x0001),
       some,
       V::Read,
       {"OnRead", "OnReadMarginResult"},
       O::PassRead,
       false,
       Korrix::AnswersZero},
      {"READ",
       read(0x80, 0x0005),
       some,
       V::Read,
       {"OnRead", "OnReadDetectResult"},
       O::PassRead,
       false,
       Korrix::AnswersZero},
      {"READ",
       read(0x80, 0x0064),
       some,
       V::Read,
       {"OnRead", "OnReadDetectResult"},
       O::PassRead,
       false,
       Korrix::AnswersZero},
      {"READ", read(0x80, 0x0065), some, V::Read, {"OnRead"}, O::Unlisted, false, Korrix::AnswersZero},
      {"READ", read(0x80, 0x0002), some, V::Read, {"OnRead"}, O::Unlisted},
      {"READ", read(0x80, 0x0165), some, V::Read, {"OnRead"}, O::Unlisted},
      {"READ", read(0x84, 0), some, V::Read, {"OnRead", "OnReadPanelData"}, O::PassRead},
      {"READ", read(0x86, 3), some, V::Read, {"OnRead", "OnReadMicrWaveform"}, O::PassRead},
      {"READ", read(0x8C, 0), some, V::Read, {"OnRead", "OnReadServiceData"}, O::PassRead},
      {"READ",
       read(0x9A, 0),
       some,
       V::Read,
       {"OnRead", "OnReadColorBinaryResult"},
       O::PassRead,
       false,
       Korrix::AnswersZero},
      {"READ", read(0xA1, 0), some, V::Read, {"OnRead"}, O::PassRead},

      // ---- SEND data type
      {"SEND",
       cdb10(0x2A, 0, 0x03),
       some,
       V::Write,
       {"OnSend", "OnSendGammaData"},
       O::PassWrite,
       false,
       Korrix::AnswersZero},
      {"SEND", cdb10(0x2A, 0, 0x84), some, V::Write, {"OnSend"}, O::PassWrite},

      // ---- DEFINE SCAN MODE page code (low six bits of data byte 4)
      {"DEFINE SCAN MODE",
       dsm,
       page(0x30),
       V::Write,
       {"OnDefineScanModeCommand", "OnDefineScanMode", "OnDefineOptionControl"},
       O::PassWrite,
       false,
       Korrix::AnswersZero},
      {"DEFINE SCAN MODE",
       dsm,
       page(0x72),
       V::Write,
       {"OnDefineScanModeCommand", "OnDefineScanMode", "OnDefineReadControl"},
       O::PassWrite,
       false,
       Korrix::AnswersZero},
      {"DEFINE SCAN MODE",
       dsm,
       page(0x36),
       V::Write,
       {"OnDefineScanModeCommand", "OnDefineScanMode", "OnDefineFilterControl"},
       O::PassWrite,
       false,
       Korrix::AnswersZero},
      {"DEFINE SCAN MODE",
       dsm,
       page(0x3A),
       V::Write,
       {"OnDefineScanModeCommand", "OnDefineScanMode", "OnDefineScanModePage3A"},
       O::PassWrite},
      {"DEFINE SCAN MODE", dsm, page(0x31), V::Write, {"OnDefineScanModeCommand", "OnDefineScanMode"}, O::PassWrite},

      // ---- SET IMPRINTER kind (CDB byte 2)
      {"SET IMPRINTER", imprinter(0x33), some, V::Write, {"OnSetImprinter", "OnImprinterHead"}, O::PassWrite},
      {"SET IMPRINTER",
       imprinter(0x34),
       some,
       V::Write,
       {"OnSetImprinter", "OnImprinterTextLayer"},
       O::PassWrite,
       false,
       Korrix::Rewrites},
      {"SET IMPRINTER", imprinter(0x36), some, V::Write, {"OnSetImprinter", "OnImprinterBitmapLayer"}, O::PassWrite},
      {"SET IMPRINTER",
       imprinter(0x37),
       some,
       V::Write,
       {"OnSetImprinter", "OnImprinterBitmapLayerInfo"},
       O::PassWrite},
      {"SET IMPRINTER", imprinter(0x35), some, V::Write, {"OnSetImprinter"}, O::PassWrite},

      // ---- OBJECT POSITION type (low five bits of byte 1)
      {"OBJECT POSITION",
       position(0x00),
       none,
       V::None,
       {"OnObjectPosition", "OnObjectPositionUnload"},
       O::PassNone,
       false,
       Korrix::Batch},
      {"OBJECT POSITION",
       position(0x01),
       none,
       V::None,
       {"OnObjectPosition", "OnObjectPositionLoad"},
       O::PassNone,
       false,
       Korrix::Batch},
      {"OBJECT POSITION", position(0x02), none, V::None, {"OnObjectPosition", "OnObjectPositionType2"}, O::PassNone},
      {"OBJECT POSITION",
       position(0x11),
       none,
       V::None,
       {"OnObjectPosition", "OnObjectPositionNextPage"},
       O::PassNone,
       false,
       Korrix::Batch},
      {"OBJECT POSITION",
       position(0x12),
       none,
       V::None,
       {"OnObjectPosition", "OnObjectPositionNextPage2"},
       O::PassNone,
       false,
       Korrix::Batch},
      {"OBJECT POSITION",
       position(0xE1),
       none,
       V::None,
       {"OnObjectPosition", "OnObjectPositionLoad"},
       O::PassNone,
       false,
       Korrix::Batch},
      {"OBJECT POSITION", position(0x05), none, V::None, {"OnObjectPosition"}, O::PassNone},
  };
  // ---- SERVICE sub-code (CDB byte 2)
  for (uint8_t sub : {0x29, 0x47, 0x49, 0x4D, 0x52, 0x55, 0xCF})
    rows.push_back({"SERVICE", service(sub), some, V::Read, {"OnService"}, O::PassRead});
  for (uint8_t sub : {0x48, 0x4A, 0x4E, 0x50, 0x53, 0x5E, 0x5F})
    rows.push_back({"SERVICE", service(sub), some, V::Write, {"OnService"}, O::PassWrite});
  for (uint8_t sub : {0x65, 0xC3, 0xC4, 0xC5, 0xC7, 0xFC})
    rows.push_back({"SERVICE", service(sub), some, V::Write, {"OnService"}, O::PassNone});
  for (uint8_t sub : {0x00, 0x28, 0xC6, 0xFF})
    rows.push_back({"SERVICE", service(sub), some, V::Read, {"OnService"}, O::Unlisted});
  return rows;
}

}  // namespace vyrtest
