// The content of one registry hive held in memory, with its text form.
//
// Key paths and value names compare without regard to case, as the system
// registry does, and keep the case they were created with. The text form is
// the line format of a registry export: a "[key path]" line opens a key, and
// each value is one line, "name"=... with @ for the default value:
//   "Text"="a \"quoted\" \\ text"       a string with one terminating zero
//   "Count"=dword:0000002a              a 32-bit value
//   "Data"=hex:01,02,ff                 binary bytes
//   "Other"=hex(7):41,00,00             any other type, or a string whose
//                                       bytes are not exactly text and zero
#pragma once

#include <cstdint>
#include <map>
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

  static std::string JoinKeyPath(const std::string& parent, const std::string& child);

  bool HasKey(const std::string& path) const;
  // Creates the key and every missing parent.
  void CreateKey(const std::string& path);
  // Removes the key, its values and everything below it.
  void DeleteKey(const std::string& path);
  // The names of the direct sub-keys, in case-insensitive order.
  std::vector<std::string> SubKeys(const std::string& path) const;

  // 0 and the value; kErrorFileNotFound when the key or value is missing.
  int32_t FindValue(const std::string& path, const std::string& name, const Value*& value) const;
  void SetValue(const std::string& path, const std::string& name, uint32_t type, std::vector<uint8_t> bytes);
  int32_t DeleteValue(const std::string& path, const std::string& name);

  std::string Serialize() const;
  // Lines it cannot read are skipped: a damaged line loses that value only.
  void Parse(const std::string& text);

 private:
  struct Key {
    std::string path;                     // as created
    std::map<std::string, Value> values;  // by lower-case name
  };
  static std::string Fold(const std::string& text);

  std::map<std::string, Key> m_keys;  // by lower-case path
};

}  // namespace vyr::platform
