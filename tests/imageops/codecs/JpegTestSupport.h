// Loading the JPEG wrappers against the real codec library or one of its
// test variants, and making pages for them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/TestSupport.h"
#include "imageops/codecs/CodecTestSupport.h"
#include "imageops/codecs/JpegReference.h"
#include "platform/Platform.h"
#include "runtime/vyrjcodec/VyrJcodecApi.h"

namespace codectest {

// A library built beside the test program (or in one of its fixture
// folders), by the name the system gives it on disk.
inline std::string BuiltLibrary(const std::string& subFolder, const std::string& name) {
  char path[vyr::platform::kMaxPath];
  const uint32_t length = vyr::platform::GetModuleFileName(vyr::platform::ThisModule(), path, sizeof path);
  std::string folder = length > 0 && length < sizeof path ? vyr::platform::FolderOf(std::string(path, length)) : "";
  if (!subFolder.empty()) folder = vyr::platform::JoinPath(folder, subFolder);
  return vyr::platform::JoinPath(folder, vyr::platform::NativeLibraryName(name));
}

inline std::string FixtureLibrary(const std::string& fixture, const std::string& name) {
  return BuiltLibrary(vyr::platform::JoinPath("fixtures", fixture), name);
}

// The page as an image of the system, pixel-ordered.
inline CVyrImageRasterAndInformation* MakeImage(const Pixels& page, int32_t dpi = 300) {
  CVyrImageRasterAndInformation* image = MakeImage(page.width, page.height, 8, page.components, page.data);
  if (image != nullptr) {
    image->SetXResolution(dpi);
    image->SetYResolution(dpi);
  }
  return image;
}

// The scriptable stand-in codec, loaded before a wrapper loads it by name
// from its folder (so both share one copy).
class FakeCodecLibrary {
 public:
  FakeCodecLibrary()
      : m_env("VYRVS_LIBRARY_PATH", vyr::platform::FolderOf(FixtureLibrary("fakejcodec", "vyrjcodec.dll")).c_str()) {
    m_module = vyr::platform::LoadLibraryPath(FixtureLibrary("fakejcodec", "vyrjcodec.dll").c_str());
    EXPECT_NE(m_module, nullptr);
  }
  ~FakeCodecLibrary() {
    if (m_module != nullptr) vyr::platform::FreeLibrary(m_module);
  }
  FakeCodecLibrary(const FakeCodecLibrary&) = delete;
  FakeCodecLibrary& operator=(const FakeCodecLibrary&) = delete;

  void ScriptRun(const std::vector<std::vector<uint8_t>>& chunks, int32_t result = 1) {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sizes;
    for (const auto& chunk : chunks) {
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
      sizes.push_back(uint32_t(chunk.size()));
    }
    Bind<void (*)(const uint8_t*, const uint32_t*, uint32_t, int32_t)>("FakeJcodecScriptRun")(
        bytes.data(), sizes.data(), uint32_t(sizes.size()), result);
  }
  void ScriptDecode(const VYRIMAGEINFO& decoded, const std::vector<uint8_t>& side, int32_t result = 1) {
    VYRJPEGIMAGEINFO record;
    static_assert(sizeof record == sizeof decoded);
    std::memcpy(static_cast<void*>(&record), &decoded, sizeof record);
    Bind<void (*)(const VYRJPEGIMAGEINFO*, const uint8_t*, uint32_t, int32_t)>("FakeJcodecScriptDecode")(
        &record, side.data(), uint32_t(side.size()), result);
  }
  int32_t Alive() { return Bind<int32_t (*)()>("FakeJcodecAlive")(); }
  // What the wrapper answered to the codec's request for the image.
  int32_t LastInfoAnswer() { return Bind<int32_t (*)()>("FakeJcodecLastInfoAnswer")(); }

 private:
  template <class F>
  F Bind(const char* name) {
    auto f = reinterpret_cast<F>(vyr::platform::GetProcAddress(m_module, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  vyrtest::ScopedEnvironment m_env;
  vyr::platform::ModuleHandle m_module = nullptr;
};

}  // namespace codectest
