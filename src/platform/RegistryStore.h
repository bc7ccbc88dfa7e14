// The content of one registry hive held in memory, with its text form.
//
// Key paths and value names compare without regard to case, as the system
// registry does, and keep the case they were created with. The keys form a
// tree, so a key costs its own name and values whatever its depth. The text
// form is the line format of a registry export: a "[key path]" line opens a
// key, and each value is one line, "name"=... with @ for the default value:
//   "Text"="a \"quoted\" \\ text"       a string with one terminating zero
//   "Count"=dword:0000002a              a 32-bit value
//   "Data"=hex:01,02,ff                 binary bytes
//   "Other"=hex(7):41,00,00             any other type, or a string whose
//                                       bytes are not exactly text and zero
// Only the keys that hold values or have no sub-keys get a line; the keys
// on the way to them are implied. A stamp line may follow the header, for
// the file that holds the text (see Serialize).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyr::platform {

class RegistryStore {
 public:
  struct Value {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
  };

  // The limits of the system registry: a key name of at most 255
  // characters, at most 512 levels below the hive.
  static constexpr size_t kMaxKeyNameLength = 255;
  static constexpr size_t kMaxKeyDepth = 512;

  RegistryStore() = default;
  RegistryStore(const RegistryStore& other);
  RegistryStore& operator=(const RegistryStore& other);
  RegistryStore(RegistryStore&&) noexcept = default;
  RegistryStore& operator=(RegistryStore&&) noexcept = default;
  ~RegistryStore() = default;

  static std::string JoinKeyPath(const std::string& parent, const std::string& child);
  // Whether a key path can be held: kErrorSuccess, or kErrorInvalidParameter
  // for an empty name, a name longer than kMaxKeyNameLength, a path deeper
  // than kMaxKeyDepth, or a control character (a line break would split the
  // text form, so that it read back differently).
  static int32_t CheckKeyPath(const std::string& path);

  // The hive itself ("") is no key of its own.
  bool HasKey(const std::string& path) const;
  // Creates the key and every missing parent; the path must pass
  // CheckKeyPath.
  void CreateKey(const std::string& path);
  // Removes the key, its values and everything below it.
  void DeleteKey(const std::string& path);
  // The names of the direct sub-keys, in case-insensitive order.
  std::vector<std::string> SubKeys(const std::string& path) const;

  // 0 and the value; kErrorFileNotFound when the key or value is missing.
  int32_t FindValue(const std::string& path, const std::string& name, const Value*& value) const;
  // Creates the key when missing; the path must pass CheckKeyPath.
  void SetValue(const std::string& path, const std::string& name, uint32_t type, std::vector<uint8_t> bytes);
  int32_t DeleteValue(const std::string& path, const std::string& name);

  // The text form; a non-empty `stamp` (one line of printable text) is
  // written after the header, where StampOf finds it again.
  std::string Serialize(const std::string& stamp = {}) const;
  // Lines it cannot read are skipped: a damaged line loses that value only,
  // and a key path that breaks the rules of CheckKeyPath loses that key.
  void Parse(const std::string& text);
  // The stamp of a text form, read from its first lines; empty when none.
  static std::string StampOf(const std::string& head);

 private:
  struct Key {
    std::string name;                                  // as created
    std::map<std::string, Value> values;               // by lower-case name
    std::map<std::string, std::unique_ptr<Key>> keys;  // by lower-case name
  };
  static std::string Fold(const std::string& text);
  static std::vector<std::string> Split(const std::string& path);
  static void CopyKeys(const Key& from, Key& to);
  const Key* Find(const std::string& path) const;
  Key* Find(const std::string& path);
  Key& Make(const std::string& path);
  static void SerializeKey(const Key& key, std::string& path, std::string& out);

  Key m_root;  // the hive
};

}  // namespace vyr::platform
