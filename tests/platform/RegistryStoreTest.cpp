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

// A chain of `depth` keys "k0\\k1\\...", each name `nameLength` long.
std::string DeepPath(size_t depth, size_t nameLength = 2) {
  std::string path;
  for (size_t i = 0; i < depth; ++i) {
    if (i) path += '\\';
    std::string name(1, 'k');
    name += static_cast<char>('0' + i % 10);
    name.resize(nameLength, 'x');
    path += name;
  }
  return path;
}

// The parts one after the other (appending keeps GCC's overlap check quiet).
std::string Concat(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += part;
  return text;
}

TEST(RegistryStore, KeyPathsFollowTheSystemsLimits) {
  struct Case {
    const char* what;
    std::string path;
    bool held;
  };
  const Case cases[] = {
      {"plain", "Software\\Quorvel", true},
      {"line break", "Software\\Two\nLines", false},
      {"carriage return", "Software\\A\rB", false},
      {"other control character", std::string("Software\\A") + char(1), false},
      {"empty name inside", "Software\\\\Quorvel", false},
      {"no name", "", false},
      {"longest name", "Software\\" + std::string(255, 'n'), true},
      {"name too long", "Software\\" + std::string(256, 'n'), false},
      {"deepest path", DeepPath(512), true},
      {"path too deep", DeepPath(513), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegistryStore::CheckKeyPath(c.path) == platform::kErrorSuccess, c.held) << c.what;
  }
}

// A key path the store cannot hold never reaches the file: read back, a
// refused key line loses its own values, which never land in the key before.
TEST(RegistryStore, KeyLineThatBreaksTheRulesLosesOnlyItsKey) {
  RegistryStore store;
  store.Parse(Concat({"header\n[A]\n\"Kept\"=dword:00000001\n[", DeepPath(513),
                      "]\n\"Kept\"=dword:00000002\n\"Stray\"=dword:00000003\n[B]\n\"Other\"=dword:00000004\n"}));
  const RegistryStore::Value* value = nullptr;
  ASSERT_EQ(store.FindValue("A", "Kept", value), platform::kErrorSuccess);
  EXPECT_EQ(value->bytes, Bytes({1, 0, 0, 0}));
  EXPECT_EQ(store.FindValue("A", "Stray", value), platform::kErrorFileNotFound);
  EXPECT_FALSE(store.HasKey(DeepPath(513)));
  EXPECT_FALSE(store.HasKey(DeepPath(1)));
  EXPECT_EQ(store.FindValue("B", "Other", value), platform::kErrorSuccess);
}

// A deep key costs its depth, not its depth squared: the text form holds one
// line for it (the keys on the way are implied), and it reads back whole.
TEST(RegistryStore, DeepKeyIsOneLineOfTheTextForm) {
  const std::string path = DeepPath(512, 40);
  RegistryStore store;
  store.SetValue(path, "Leaf", platform::kRegDword, Bytes({9, 0, 0, 0}));
  const std::string text = store.Serialize();
  EXPECT_LT(text.size(), path.size() + 100);
  RegistryStore reread;
  reread.Parse(text);
  EXPECT_TRUE(reread.HasKey(DeepPath(300, 40)));
  const RegistryStore::Value* value = nullptr;
  ASSERT_EQ(reread.FindValue(path, "leaf", value), platform::kErrorSuccess);
  EXPECT_EQ(value->bytes, Bytes({9, 0, 0, 0}));
  EXPECT_EQ(reread.Serialize(), text);
  // A hive of one key far deeper than the system allows, as a damaged or
  // hostile file may hold it: refused as a whole.
  RegistryStore hostile;
  hostile.Parse(Concat({"header\n[", DeepPath(20000, 1), "]\n\"V\"=dword:00000001\n"}));
  EXPECT_TRUE(hostile.SubKeys("").empty());
  EXPECT_EQ(hostile.Serialize(), RegistryStore().Serialize());
}

// Files written before the text form left out implied keys list every key.
TEST(RegistryStore, TextWithEveryKeyOnItsOwnLineReadsTheSame) {
  RegistryStore store;
  store.Parse("header\n\n[A]\n\n[A\\B]\n\n[A\\B\\C]\n\"V\"=dword:00000005\n\n[A\\D]\n");
  EXPECT_EQ(store.SubKeys("a"), (std::vector<std::string>{"B", "D"}));
  EXPECT_TRUE(store.HasKey("a\\b\\c"));
  const RegistryStore::Value* value = nullptr;
  EXPECT_EQ(store.FindValue("A\\B\\C", "V", value), platform::kErrorSuccess);
  RegistryStore reread;
  reread.Parse(store.Serialize());
  EXPECT_EQ(reread.SubKeys("A"), (std::vector<std::string>{"B", "D"}));
  EXPECT_TRUE(reread.HasKey("A\\D"));
}

TEST(RegistryStore, StampFollowsTheHeaderAndIsNoKey) {
  RegistryStore store;
  store.SetValue("A", "V", platform::kRegDword, Bytes({1, 0, 0, 0}));
  const std::string text = store.Serialize("0000000000000002-00000000deadbeef");
  EXPECT_EQ(RegistryStore::StampOf(text), "0000000000000002-00000000deadbeef");
  EXPECT_EQ(RegistryStore::StampOf(store.Serialize()), "");
  EXPECT_EQ(RegistryStore::StampOf(text.substr(0, text.find("deadbeef"))), "") << "a cut stamp is none";
  RegistryStore reread;
  reread.Parse(text);
  EXPECT_EQ(reread.SubKeys(""), (std::vector<std::string>{"A"}));
  EXPECT_EQ(reread.Serialize(), store.Serialize());
}

}  // namespace
