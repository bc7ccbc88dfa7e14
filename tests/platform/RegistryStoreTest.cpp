// The text form of the POSIX registry store, and the store's key rules.
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace platform = vyr::platform;
using platform::RegistryStore;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list) { return list; }

TEST(RegistryStore, ValuesOfEveryTypeSurviveTheTextForm) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"Text", platform::kRegSz, Bytes({'a', '"', '\\', 'b', 0})},
      {"", platform::kRegSz, Bytes({'d', 'e', 'f', 0})},
      {"NoZero", platform::kRegSz, Bytes({'x', 'y'})},
      {"Inner\"Quote", platform::kRegSz, Bytes({'a', 0, 'b', 0})},
      {"Count", platform::kRegDword, Bytes({0x2a, 0, 0, 0x80})},
      {"ShortDword", platform::kRegDword, Bytes({1, 2})},
      {"Blob", platform::kRegBinary, Bytes({0, 0xff, 0x10})},
      {"Empty", platform::kRegBinary, {}},
      {"Expand", platform::kRegExpandSz, Bytes({'%', 'T', '%', 0})},
      {"Line\nBreak", platform::kRegSz, Bytes({'a', '\n', 0})},
  };
  RegistryStore store;
  for (const Case& c : cases) store.SetValue("Software\\Test", c.name, c.type, c.bytes);
  RegistryStore reread;
  reread.Parse(store.Serialize());
  for (const Case& c : cases) {
    const RegistryStore::Value* value = nullptr;
    ASSERT_EQ(reread.FindValue("software\\TEST", c.name, value), platform::kErrorSuccess) << c.name;
    EXPECT_EQ(value->type, c.type) << c.name;
    EXPECT_EQ(value->bytes, c.bytes) << c.name;
  }
}

TEST(RegistryStore, KeysAreCaseInsensitiveAndKeepTheirCase) {
  RegistryStore store;
  store.CreateKey("Software\\Quorvel\\VyrVScan\\Alpha");
  store.CreateKey("SOFTWARE\\quorvel\\Beta");
  EXPECT_TRUE(store.HasKey("software\\QUORVEL"));
  EXPECT_EQ(store.SubKeys("software\\quorvel"), (std::vector<std::string>{"Beta", "VyrVScan"}));
  store.DeleteKey("Software\\Quorvel\\VyrVScan");
  EXPECT_FALSE(store.HasKey("Software\\Quorvel\\VyrVScan\\Alpha"));
  EXPECT_TRUE(store.HasKey("Software\\Quorvel\\Beta"));
}

TEST(RegistryStore, DamagedLinesLoseOnlyTheirValue) {
  RegistryStore store;
  store.Parse("header\n[A\\B]\n\"Good\"=dword:00000007\n\"Bad\"=dword:zz\n\"Half=\"x\n\"Also\"=hex:01,02\n");
  const RegistryStore::Value* value = nullptr;
  ASSERT_EQ(store.FindValue("A\\B", "Good", value), platform::kErrorSuccess);
  EXPECT_EQ(value->bytes, Bytes({7, 0, 0, 0}));
  EXPECT_EQ(store.FindValue("A\\B", "Bad", value), platform::kErrorFileNotFound);
  EXPECT_EQ(store.FindValue("A\\B", "Also", value), platform::kErrorSuccess);
}

}  // namespace
