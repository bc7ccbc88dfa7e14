// The open-file dialog and the message box of the platform layer.
//
// Windows: the common dialog's GetOpenFileNameA and user32's MessageBoxA,
// both bound at run time, so the library links no user-interface library
// it needs only for a developer's debug switch. POSIX: no dialog, so no
// file; messages go to the error stream.
#ifdef _WIN32
// The common dialog's header needs the types of windows.h.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on
#endif

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/Platform.h"

namespace vyr::platform {

namespace {

std::atomic<FileChooser*> g_testChooser{nullptr};

#ifdef _WIN32
constexpr size_t kNameCharacters = 260;

// The filter string of the dialog: description and pattern pairs, each
// ended by a null, the list ended by one more.
std::string FilterString(const std::vector<FileTypeFilter>& filters) {
  std::string text;
  for (const FileTypeFilter& filter : filters) {
    text.append(filter.description).push_back('\0');
    text.append(filter.pattern).push_back('\0');
  }
  text.push_back('\0');
  return text;
}

template <class F>
F BindSystemFunction(const char* library, const char* name) {
  HMODULE module = ::GetModuleHandleA(library);
  if (module == nullptr) module = ::LoadLibraryA(library);  // kept for the process: the dialog may come again
  return module != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

bool SystemChooseFile(const OpenFileRequest& request, std::string& path, uint32_t& errorCode) {
  using GetOpenFileNameFn = BOOL(WINAPI*)(LPOPENFILENAMEA);
  using ExtendedErrorFn = DWORD(WINAPI*)();
  const auto open = BindSystemFunction<GetOpenFileNameFn>("comdlg32.dll", "GetOpenFileNameA");
  const auto extendedError = BindSystemFunction<ExtendedErrorFn>("comdlg32.dll", "CommDlgExtendedError");
  errorCode = 0;
  if (open == nullptr) {
    errorCode = ::GetLastError();
    return false;
  }
  const std::string filters = FilterString(request.filters);
  char file[kNameCharacters] = {};
  char title[kNameCharacters] = {};
  request.proposedName.copy(file, kNameCharacters - 1);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = filters.c_str();
  dialog.lpstrFile = file;
  dialog.nMaxFile = kNameCharacters;
  dialog.lpstrFileTitle = title;
  dialog.nMaxFileTitle = kNameCharacters;
  dialog.lpstrInitialDir = nullptr;
  dialog.lpstrTitle = request.title.c_str();
  dialog.Flags = OFN_FILEMUSTEXIST;
  if (!open(&dialog)) {
    errorCode = extendedError != nullptr ? extendedError() : 0;
    return false;
  }
  path = file;
  return true;
}

void SystemShowMessage(const std::string& text) {
  using MessageBoxFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
  const auto box = BindSystemFunction<MessageBoxFn>("user32.dll", "MessageBoxA");
  if (box != nullptr) box(nullptr, text.c_str(), nullptr, MB_OK);
}
#else
bool SystemChooseFile(const OpenFileRequest&, std::string&, uint32_t& errorCode) {
  errorCode = 0;
  return false;
}

void SystemShowMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
#endif

}  // namespace

bool ChooseFileToOpen(const OpenFileRequest& request, std::string& path, uint32_t& errorCode) {
  if (FileChooser* chooser = g_testChooser.load()) return chooser->ChooseFileToOpen(request, path, errorCode);
  return SystemChooseFile(request, path, errorCode);
}

void ShowMessageBox(const std::string& text) {
  if (FileChooser* chooser = g_testChooser.load()) {
    chooser->ShowMessageBox(text);
    return;
  }
  SystemShowMessage(text);
}

std::string SystemMessageText(uint32_t code) {
#ifdef _WIN32
  char text[512] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof(text), nullptr);
  std::string message(text, length);
#else
  std::string message = code == 0 ? "The operation completed successfully." : "Error " + std::to_string(code) + ".";
#endif
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

void SetFileChooserForTesting(FileChooser* chooser) { g_testChooser.store(chooser); }

}  // namespace vyr::platform
