// Parsing and printing of the registry's text form; see RegistryStore.h.
#include "platform/RegistryStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/Platform.h"

namespace vyr::platform {

namespace {

constexpr const char* kHeader = "VyrVS Registry Store 1";
constexpr const char* kStampPrefix = "stamp=";

// Strips both kinds of separator from the two ends only: "\A\B/" becomes "A\B", while a doubled
// backslash inside stays and fails CheckKeyPath as an empty name.
void TrimSeparators(std::string& path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  size_t start = 0;
  while (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;
  path.erase(0, start);
}

// Line breaks must become escapes because Parse cuts the text at line feeds and drops a trailing
// carriage return; Unquote turns them back.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text starting at `pos` (at the opening quote); the
// position after the closing quote is left in `pos`.
bool Unquote(const std::string& line, size_t& pos, std::string& text) {
  if (pos >= line.size() || line[pos] != '"') return false;
  text.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '\\' && pos + 1 < line.size()) {
      char next = line[++pos];
      // An escaped character other than n or r stands for itself, which covers both the quote and
      // the backslash: a\"b yields a"b.
      text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else if (c == '"') {
      ++pos;
      return true;
    } else {
      text += c;
    }
  }
  return false;
}

// Accepts one zero, at the very end. The quoted form leaves that zero out and ParseData adds one
// back, so the bytes 41 or 41 00 00 would not survive it and go out as hex.
bool IsPlainText(const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || bytes.back() != 0) return false;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0) return false;
  }
  return true;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string out;
  char digits[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    if (i) out += ',';
    out += digits;
  }
  return out;
}

// Empty items are skipped, so the empty text HexBytes makes of no bytes reads back as no bytes,
// and succeeds. On failure `bytes` may hold the items before the bad one.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    char* end = nullptr;
    unsigned long v = std::strtoul(item.c_str(), &end, 16);
    if (end == item.c_str() || *end != '\0' || v > 0xFF) return false;
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

bool ParseData(const std::string& data, uint32_t& type, std::vector<uint8_t>& bytes) {
  if (!data.empty() && data[0] == '"') {
    size_t pos = 0;
    std::string text;
    if (!Unquote(data, pos, text)) return false;
    type = kRegSz;
    bytes.assign(text.begin(), text.end());
    bytes.push_back(0);
    return true;
  }
  if (data.rfind("dword:", 0) == 0) {
    char* end = nullptr;
    unsigned long v = std::strtoul(data.c_str() + 6, &end, 16);
    if (*end != '\0' || v > 0xFFFFFFFFul) return false;
    type = kRegDword;
    uint32_t value = static_cast<uint32_t>(v);
    bytes.resize(4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }
  if (data.rfind("hex:", 0) == 0) {
    type = kRegBinary;
    return ParseHexBytes(data.substr(4), bytes);
  }
  if (data.rfind("hex(", 0) == 0) {
    size_t close = data.find("):");
    if (close == std::string::npos) return false;
    char* end = nullptr;
    unsigned long t = std::strtoul(data.c_str() + 4, &end, 16);
    // The type number has to run right up to the "):" found above, so "hex(7):41,00,00" gives type
    // 7 and three bytes, and "hex(7z):" is refused.
    if (end != data.c_str() + close) return false;
    type = static_cast<uint32_t>(t);
    return ParseHexBytes(data.substr(close + 2), bytes);
  }
  return false;
}

}  // namespace

RegistryStore::RegistryStore(const RegistryStore& other) { CopyKeys(other.m_root, m_root); }

RegistryStore& RegistryStore::operator=(const RegistryStore& other) {
  if (this != &other) {
    // Built aside and moved in at the end, so that an allocation failure part way leaves this
    // store as it was.
    Key root;
    CopyKeys(other.m_root, root);
    m_root = std::move(root);
  }
  return *this;
}

void RegistryStore::CopyKeys(const Key& from, Key& to) {
  to.name = from.name;
  to.values = from.values;
  to.keys.clear();
  for (const auto& [folded, child] : from.keys) {
    auto copy = std::make_unique<Key>();
    CopyKeys(*child, *copy);
    to.keys.emplace(folded, std::move(copy));
  }
}

// Makes the map key for a name; the spelling lives on in the `name` fields. The cast is needed
// because std::tolower is undefined for negative char values.
std::string RegistryStore::Fold(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<uint8_t>(c)));
  return out;
}

// An empty path gives no names at all, which is how Find and Make arrive at the hive itself for
// "".
std::vector<std::string> RegistryStore::Split(const std::string& path) {
  std::vector<std::string> names;
  if (path.empty()) return names;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('\\', start);
    names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

std::string RegistryStore::JoinKeyPath(const std::string& parent, const std::string& child) {
  std::string a = parent, b = child;
  TrimSeparators(a);
  TrimSeparators(b);
  for (char& c : b) {
    if (c == '/') c = '\\';
  }
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\\" + b;
}

int32_t RegistryStore::CheckKeyPath(const std::string& path) {
  // Starts at one because a path without separators already names one level, so 511 separators are
  // the most that pass.
  size_t depth = 1;
  size_t nameLength = 0;
  for (char c : path) {
    // Through the unsigned type, bytes of 0x80 and above pass; as a signed char they would compare
    // below 0x20.
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return kErrorInvalidParameter;
    if (c == '\\') {
      if (nameLength == 0 || ++depth > kMaxKeyDepth) return kErrorInvalidParameter;
      nameLength = 0;
    } else if (++nameLength > kMaxKeyNameLength) {
      return kErrorInvalidParameter;
    }
  }
  // Catches the empty path and a path that ends in a backslash, neither of which the loop refuses.
  return nameLength == 0 ? kErrorInvalidParameter : kErrorSuccess;
}

const RegistryStore::Key* RegistryStore::Find(const std::string& path) const {
  const Key* key = &m_root;
  for (const std::string& name : Split(path)) {
    auto it = key->keys.find(Fold(name));
    if (it == key->keys.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

RegistryStore::Key* RegistryStore::Find(const std::string& path) {
  return const_cast<Key*>(static_cast<const RegistryStore*>(this)->Find(path));
}

RegistryStore::Key& RegistryStore::Make(const std::string& path) {
  Key* key = &m_root;
  for (const std::string& name : Split(path)) {
    // operator[] adds an empty slot for a missing name, filled right away. A key already there
    // keeps its first spelling: making "soft\B" after "Soft\A" adds B below "Soft".
    std::unique_ptr<Key>& child = key->keys[Fold(name)];
    if (!child) {
      child = std::make_unique<Key>();
      child->name = name;
    }
    key = child.get();
  }
  return *key;
}

bool RegistryStore::HasKey(const std::string& path) const { return !path.empty() && Find(path) != nullptr; }

void RegistryStore::CreateKey(const std::string& path) { Make(path); }

void RegistryStore::DeleteKey(const std::string& path) {
  const size_t last = path.rfind('\\');
  Key* parent = last == std::string::npos ? &m_root : Find(path.substr(0, last));
  if (path.empty() || parent == nullptr) return;
  parent->keys.erase(Fold(last == std::string::npos ? path : path.substr(last + 1)));
}

std::vector<std::string> RegistryStore::SubKeys(const std::string& path) const {
  std::vector<std::string> names;
  if (const Key* key = Find(path)) {
    for (const auto& [folded, child] : key->keys) names.push_back(child->name);
  }
  return names;
}

int32_t RegistryStore::FindValue(const std::string& path, const std::string& name, const Value*& value) const {
  const Key* key = Find(path);
  if (key == nullptr || key == &m_root) return kErrorFileNotFound;
  auto it = key->values.find(Fold(name));
  if (it == key->values.end()) return kErrorFileNotFound;
  // Points into the store's own map: it holds until the value or a key above it is deleted, or
  // until Parse or an assignment replaces the tree. On failure `value` is left as it was.
  value = &it->second;
  return kErrorSuccess;
}

// An empty path would put the value on the hive itself, where FindValue does not look and
// Serialize writes no line.
void RegistryStore::SetValue(const std::string& path, const std::string& name, uint32_t type,
                             std::vector<uint8_t> bytes) {
  Value& value = Make(path).values[Fold(name)];
  value.name = name;
  value.type = type;
  value.bytes = std::move(bytes);
}

int32_t RegistryStore::DeleteValue(const std::string& path, const std::string& name) {
  Key* key = Find(path);
  if (key == nullptr || key == &m_root) return kErrorFileNotFound;
  return key->values.erase(Fold(name)) ? kErrorSuccess : kErrorFileNotFound;
}

namespace {

// Takes a short form only where ParseData can restore type and bytes from it. A kRegDword of two
// bytes, for one, falls through to hex(type), which carries any type and length.
std::string ValueLine(const RegistryStore::Value& value) {
  std::string out = value.name.empty() ? std::string("@") : Quote(value.name);
  out += '=';
  if (value.type == kRegSz && IsPlainText(value.bytes)) {
    out += Quote(std::string(value.bytes.begin(), value.bytes.end() - 1));
  } else if (value.type == kRegDword && value.bytes.size() == 4) {
    char digits[16];
    uint32_t v = uint32_t(value.bytes[0]) | uint32_t(value.bytes[1]) << 8 | uint32_t(value.bytes[2]) << 16 |
                 uint32_t(value.bytes[3]) << 24;
    std::snprintf(digits, sizeof(digits), "dword:%08x", v);
    out += digits;
  } else if (value.type == kRegBinary) {
    out += "hex:" + HexBytes(value.bytes);
  } else {
    char prefix[24];
    std::snprintf(prefix, sizeof(prefix), "hex(%x):", value.type);
    out += prefix + HexBytes(value.bytes);
  }
  out += '\n';
  return out;
}

}  // namespace

// `path` holds the path of the key's parent on the way in and out, so the
// walk builds each path once instead of keeping one per key.
void RegistryStore::SerializeKey(const Key& key, std::string& path, std::string& out) {
  const size_t parentLength = path.size();
  if (!path.empty()) path += '\\';
  path += key.name;
  // A key with sub-keys but no values needs no line, since Make creates it again on the way to the
  // keys below. An empty leaf needs one, or it would be lost.
  if (!key.values.empty() || key.keys.empty()) {
    out += "\n[" + path + "]\n";
    for (const auto& [folded, value] : key.values) out += ValueLine(value);
  }
  for (const auto& [folded, child] : key.keys) SerializeKey(*child, path, out);
  path.resize(parentLength);
}

std::string RegistryStore::Serialize(const std::string& stamp) const {
  std::string out = std::string(kHeader) + "\n";
  if (!stamp.empty()) out += kStampPrefix + stamp + "\n";
  std::string path;
  for (const auto& [folded, key] : m_root.keys) SerializeKey(*key, path, out);
  return out;
}

std::string RegistryStore::StampOf(const std::string& head) {
  const size_t first = head.find('\n');
  // `first + 1` may equal the length when the text ends at the line feed; compare accepts that
  // position and reports a mismatch.
  if (first == std::string::npos || head.compare(first + 1, std::strlen(kStampPrefix), kStampPrefix) != 0) return {};
  const size_t start = first + 1 + std::strlen(kStampPrefix);
  const size_t end = head.find('\n', start);
  if (end == std::string::npos) return {};  // cut off: not the whole stamp
  std::string stamp = head.substr(start, end - start);
  if (!stamp.empty() && stamp.back() == '\r') stamp.pop_back();
  return stamp;
}

void RegistryStore::Parse(const std::string& text) {
  // Drops the old content first, so keys absent from the text are gone and pointers from FindValue
  // no longer hold.
  m_root = Key();
  std::stringstream in(text);
  std::string line;
  Key* current = nullptr;  // the key of the last key line, when it was readable
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string path = line.substr(1, line.size() - 2);
      TrimSeparators(path);
      // A refused path also closes the key before it: the value lines that follow are skipped
      // instead of landing in the previous key. The pointer stays good while keys are added, since
      // each key is allocated on its own.
      current = CheckKeyPath(path) == kErrorSuccess ? &Make(path) : nullptr;
      continue;
    }
    if (current == nullptr) continue;
    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!Unquote(line, pos, name)) {
      continue;
    }
    if (pos >= line.size() || line[pos] != '=') continue;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    if (ParseData(line.substr(pos + 1), type, bytes)) {
      // A name that occurs twice in a key, in whatever case, ends up with the last readable line.
      Value& value = current->values[Fold(name)];
      value.name = std::move(name);
      value.type = type;
      value.bytes = std::move(bytes);
    }
  }
}

}  // namespace vyr::platform
