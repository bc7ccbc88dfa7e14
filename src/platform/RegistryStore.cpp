// Parsing and printing of the registry's text form; see RegistryStore.h.
#include "platform/RegistryStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "platform/Platform.h"

namespace vyr::platform {

namespace {

constexpr const char* kHeader = "VyrVS Registry Store 1";

void TrimSeparators(std::string& path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  size_t start = 0;
  while (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;
  path.erase(0, start);
}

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
    if (end != data.c_str() + close) return false;
    type = static_cast<uint32_t>(t);
    return ParseHexBytes(data.substr(close + 2), bytes);
  }
  return false;
}

}  // namespace

std::string RegistryStore::Fold(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<uint8_t>(c)));
  return out;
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

bool RegistryStore::HasKey(const std::string& path) const { return m_keys.count(Fold(path)) != 0; }

void RegistryStore::CreateKey(const std::string& path) {
  size_t pos = 0;
  while (true) {
    size_t next = path.find('\\', pos);
    std::string prefix = path.substr(0, next);
    auto& key = m_keys[Fold(prefix)];
    if (key.path.empty()) key.path = prefix;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
}

void RegistryStore::DeleteKey(const std::string& path) {
  std::string folded = Fold(path);
  std::string below = folded + "\\";
  for (auto it = m_keys.begin(); it != m_keys.end();) {
    if (it->first == folded || it->first.rfind(below, 0) == 0) {
      it = m_keys.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::string> RegistryStore::SubKeys(const std::string& path) const {
  std::string prefix = path.empty() ? std::string() : Fold(path) + "\\";
  std::vector<std::string> names;
  for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('\\') == std::string::npos) {
      names.push_back(it->second.path.substr(it->second.path.size() - rest.size()));
    }
  }
  return names;
}

int32_t RegistryStore::FindValue(const std::string& path, const std::string& name, const Value*& value) const {
  auto key = m_keys.find(Fold(path));
  if (key == m_keys.end()) return kErrorFileNotFound;
  auto it = key->second.values.find(Fold(name));
  if (it == key->second.values.end()) return kErrorFileNotFound;
  value = &it->second;
  return kErrorSuccess;
}

void RegistryStore::SetValue(const std::string& path, const std::string& name, uint32_t type,
                             std::vector<uint8_t> bytes) {
  CreateKey(path);
  Value& value = m_keys[Fold(path)].values[Fold(name)];
  value.name = name;
  value.type = type;
  value.bytes = std::move(bytes);
}

int32_t RegistryStore::DeleteValue(const std::string& path, const std::string& name) {
  auto key = m_keys.find(Fold(path));
  if (key == m_keys.end()) return kErrorFileNotFound;
  return key->second.values.erase(Fold(name)) ? kErrorSuccess : kErrorFileNotFound;
}

std::string RegistryStore::Serialize() const {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [folded, key] : m_keys) {
    if (key.path.empty()) continue;
    out += "\n[" + key.path + "]\n";
    for (const auto& [vname, value] : key.values) {
      out += value.name.empty() ? std::string("@") : Quote(value.name);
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
    }
  }
  return out;
}

void RegistryStore::Parse(const std::string& text) {
  m_keys.clear();
  std::stringstream in(text);
  std::string line;
  std::string current;
  bool inKey = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      TrimSeparators(current);
      inKey = !current.empty();
      if (inKey) CreateKey(current);
      continue;
    }
    if (!inKey) continue;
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
    if (ParseData(line.substr(pos + 1), type, bytes)) SetValue(current, name, type, std::move(bytes));
  }
}

}  // namespace vyr::platform
