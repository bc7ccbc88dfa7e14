// Run-time libraries: how a library file name is turned into a loaded module,
// and the holder of one loaded library.
//
// The closed libraries the system uses are found by file name in this order:
// the folder named by VYRVS_LIBRARY_PATH (a seam for tests, see below), a
// module of that name already loaded in the process, the folder of the module
// that asks, the shared-files location kept in the registry, the program-files
// and common-files folders, and at last the operating system's own search.
//
// Test seam: when the environment variable VYRVS_LIBRARY_PATH names a folder,
// every bare library name is looked for there before anywhere else, so a test
// can put a variant of a library in a temporary folder and have it win.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// Loads a library by file name through the search order above. A name that
// holds a path separator is loaded unchanged. Null when nothing was loaded;
// the platform's last error then tells why the final attempt failed.
vyr::platform::ModuleHandle SafeLoadLibrary(const char* name, vyr::platform::ModuleHandle module);
// The same, asking on behalf of this library's own module.
vyr::platform::ModuleHandle SafeLoadLibrary(const char* name);

// The two loaders of a library that a scanner object binds for itself.
// Beside a module: a path name as given; else the seam folder, a copy of
// that name already loaded (by its path), the module's own folder, then the
// shared places as LoadSharedLibrary has them. A null module is no module:
// the shared places alone.
vyr::platform::ModuleHandle LoadLibraryBesideModule(const char* name, vyr::platform::ModuleHandle module);
// The shared places: a path name as given; else the seam folder, the
// shared-files key's value and folder, the program-files and common-files
// folders, and the system's own search.
vyr::platform::ModuleHandle LoadSharedLibrary(const char* name);

// The steps of the search, each null when it yields nothing.
vyr::platform::ModuleHandle ReloadLoadedModule(const char* name);
vyr::platform::ModuleHandle LoadLibraryFromModuleFolder(const char* name, vyr::platform::ModuleHandle module);
vyr::platform::ModuleHandle SearchSharedFilesLibrary(const char* name);

// The log library: beside this library first, then the search order.
vyr::platform::ModuleHandle LoadJournalLibrary();

// The holder of one loaded library and the base of every wrapper of one.
class CVyrLibrary {
 public:
  CVyrLibrary() = default;
  virtual ~CVyrLibrary();
  CVyrLibrary(const CVyrLibrary&) = delete;
  CVyrLibrary& operator=(const CVyrLibrary&) = delete;

  // Beside `module` first (unless the name holds a path), then the search
  // order on behalf of this library's own module. A module held before is
  // overwritten, not freed: the wrappers call this once.
  bool LoadLibrary(vyr::platform::ModuleHandle module, const char* name);
  // The search order on behalf of this library's own module.
  bool LoadLibrary(const char* name);
  void FreeLibrary();
  // Frees the module held so far, then holds the given one.
  bool Attach(vyr::platform::ModuleHandle module);

  vyr::platform::ModuleHandle GetModule() const { return m_hModule; }
  // An entry point of the held module; null when none is held.
  void* GetProcAddress(const char* name) const;

 protected:
  vyr::platform::ModuleHandle m_hModule = nullptr;
};
