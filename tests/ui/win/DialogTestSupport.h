// What the tests of the Windows dialogs share: a scanner object over the
// simulator with a host record whose text callback answers "[key]", a
// started prescan dialog, waits for what the dialog's thread does, and the
// pane read back from the screen.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/ScannerTestSupport.h"
#include "tools/scansim/ScannerSimulator.h"
#include "ui/ImageViewState.h"
#include "ui/VyrDialogPrescanController.h"
#include "ui/VyrUiResources.h"

namespace dialogtest {

// The host's text: the key in brackets.
inline int32_t BracketText(const char* key, char* buffer, uint32_t size, void*) {
  const std::string text = std::string("[") + key + "]";
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

// The host's value ranges and language, set by each test.
struct HostValues {
  int32_t brightnessMax = 255, brightnessMin = 1, brightnessEnabled = 1;
  int32_t contrastMax = 255, contrastMin = 1, contrastEnabled = 1;
  int32_t language = 0x409;
};
inline HostValues g_host;

inline int32_t ValueInfo(int32_t kind, int32_t* max, int32_t* min, int32_t* enabled, void*) {
  *max = kind == 1 ? g_host.brightnessMax : g_host.contrastMax;
  *min = kind == 1 ? g_host.brightnessMin : g_host.contrastMin;
  *enabled = kind == 1 ? g_host.brightnessEnabled : g_host.contrastEnabled;
  return 0;
}
inline int32_t Language(void*) { return g_host.language; }

// Waits in real time (at most 5 s) until `done` holds, pumping nothing: the
// dialog has its own thread.
template <typename Condition>
bool Eventually(Condition done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

inline std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

class DialogFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    controller.reset();
    g_host = HostValues{};
  }

  void Connect(uint64_t recordSize = sizeof(vyrapi::DRIVERINFORMATION)) {
    vyrapi::DRIVERINFORMATION record = vyrtest::DriverRecordFor(simulator);
    record.lpfnGetString = &BracketText;
    record.lpfnGetValueInfo = &ValueInfo;
    record.lpfnGetLanguage = &Language;
    record.cbSize = recordSize;
    ASSERT_TRUE(scanner.SetDriverInformation(&record));
  }

  // Connects and opens the dialog; its window, or null.
  HWND Open(uint64_t recordSize = sizeof(vyrapi::DRIVERINFORMATION)) {
    Connect(recordSize);
    controller = std::make_unique<CVyrDialogPrescanController>(&scanner);
    if (!controller->CreatePrescanDialog()) return nullptr;
    dialog = controller->GetDialogWindow();
    // The start is signalled halfway through the dialog's initialisation; a
    // sent message is handled once it has finished.
    SendMessageA(dialog, WM_NULL, 0, 0);
    return dialog;
  }

  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  // Sends a message on the dialog's thread and answers its result.
  LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessageA(Item(id), message, wParam, lParam);
  }
  PRESCANDIALOGDATA Settings(uint32_t prescan, uint32_t question, int32_t brightness = 128, int32_t contrast = 128) {
    PRESCANDIALOGDATA data{};
    data.nPrescanMode = prescan;
    data.nQuestion = question;
    data.nBrightness = brightness;
    data.nContrast = contrast;
    controller->SetPrescanDialogSettings(data);
    return data;
  }

  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  scansim::ScannerSimulator simulator;
  CVyrVSKorrix scanner;
  std::unique_ptr<CVyrDialogPrescanController> controller;
  HWND dialog = nullptr;
};

// The client area of a window as it is on the screen, one COLORREF-ordered
// value 0x00RRGGBB per pixel, top line first.
struct Screenshot {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Screenshot ReadClient(HWND window) {
  Screenshot shot;
  RECT client{};
  GetClientRect(window, &client);
  shot.width = client.right;
  shot.height = client.bottom;
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = shot.width;
  info.bmiHeader.biHeight = -shot.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, shot.width, shot.height, source, 0, 0, SRCCOPY);
  GdiFlush();
  shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
  const auto* read = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; i < shot.pixels.size(); ++i) shot.pixels[i] = read[i] & 0xFFFFFF;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return shot;
}

// The pane once it shows what it should: a window's surface can be
// repainted late when the machine is busy (the display's events come when
// they come), so the pane is brought up to date and drawn again, and read
// until `settled` holds (at most ten times, 200 ms apart). The last
// reading is answered either way, for the caller to judge.
template <typename Settled>
Screenshot SettledClient(HWND pane, CVyrPrescanController& controller, Settled settled) {
  Screenshot shot;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) Sleep(200);
    UpdateWindow(GetParent(pane));
    UpdateWindow(pane);
    controller.RedrawPrescanDialog();
    shot = ReadClient(pane);
    if (settled(shot)) break;
  }
  return shot;
}

// The pane's picture as the arithmetic makes it for a client size: its
// pixels as 0x00RRGGBB, through the palettes of the pane.
class PictureOfPane : public CImageViewState {
 public:
  PictureOfPane(int32_t cw, int32_t ch) : m_cw(cw), m_ch(ch) {}
  int32_t Redraw() override { return PreparePicture(picture); }
  bool HasClientWindow() const override { return true; }
  bool GetClientSize(int32_t& cw, int32_t& ch) const override {
    cw = m_cw;
    ch = m_ch;
    return true;
  }
  uint32_t Pixel(int32_t x, int32_t y) const {
    const vyrui::ViewBitmap& b = picture.bitmap;
    const uint8_t* line = b.bytes.data() + static_cast<size_t>(y) * b.sync;
    if (b.bps == 1) return (line[x >> 3] & (0x80 >> (x & 7))) != 0 ? 0x000000 : 0xFFFFFF;
    if (b.spp == 1) return line[x] * 0x010101u;
    // Blue first in the picture.
    return (static_cast<uint32_t>(line[3 * x + 2]) << 16) | (line[3 * x + 1] << 8) | line[3 * x];
  }
  PanePicture picture;

 private:
  int32_t m_cw;
  int32_t m_ch;
};

}  // namespace dialogtest

#endif
