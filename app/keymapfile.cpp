/*
 * Turns shortcut rows into the line-based key map text and back. Reading cuts the text into lines,
 * then gathers one row at a time: "#" opens it, value lines fill it, and closing keeps it only
 * when its values were good and it has a name. Rows collect in a local list, so a refused text
 * leaves the caller's objects untouched.
 */
#include "app/keymapfile.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    // A last line without a newline still counts, and a final newline adds no empty line: "a\r\nb"
    // and "a\r\nb\r\n" both give "a" and "b".
    std::string line = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return out;
}

// A hexadecimal value of at most eight digits.
bool hexvalue(const std::string& text, uint32_t* out) {
  // Digits are checked one by one because strtoul would also take leading blanks, a sign or "0x";
  // eight of them still fit 32 bits.
  if (text.empty() || text.size() > 8) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  *out = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  return true;
}

}  // namespace

std::string KeyMapText(const std::string& caption, const std::vector<KeyMapRow>& rows) {
  std::string out = "DEFAULTS\n" + caption + "\n\n";
  for (const KeyMapRow& r : rows) {
    char values[96];
    std::snprintf(values, sizeof values, "VirtKey=%x\nShortCut=%x\nCommandID=%x\n", r.flags, r.key,
                  static_cast<uint32_t>(r.command));
    out += "#" + r.name + "\n" + values + "\n_\n";
  }
  return out + "_\n";
}

bool ParseKeyMapText(const std::string& text, std::string* caption, std::vector<KeyMapRow>* rows) {
  const std::vector<std::string> all = lines(text);
  if (all.size() < 2 || all[0] != "DEFAULTS") return false;
  std::string cap = all[1];
  std::vector<KeyMapRow> found;
  KeyMapRow row;
  bool open = false, good = true;
  auto close = [&] {
    if (open && good && !row.name.empty()) found.push_back(row);
    open = false;
  };
  for (size_t k = 2; k < all.size(); ++k) {
    const std::string& line = all[k];
    if (line.empty()) continue;
    if (line[0] == '#') {
      close();
      row = KeyMapRow{};
      row.name = line.substr(1);
      open = true, good = true;
      continue;
    }
    if (line == "_") {
      close();
      continue;
    }
    if (!open) continue;
    const size_t eq = line.find('=');
    uint32_t v = 0;
    if (eq == std::string::npos || !hexvalue(line.substr(eq + 1), &v)) {
      // One bad value drops the whole row at its close, even under a name not used below: "Foo=12"
      // is ignored, "Foo=xyz" costs the row.
      good = false;
      continue;
    }
    const std::string name = line.substr(0, eq);
    if (name == "VirtKey") {
      if (v > 0xFF) good = false;
      row.flags = static_cast<uint8_t>(v);
    } else if (name == "ShortCut") {
      if (v > 0xFFFF) good = false;
      row.key = static_cast<uint16_t>(v);
    } else if (name == "CommandID") {
      if (v > 0x7FFFFFFF) good = false;
      row.command = static_cast<int32_t>(v);
    }
  }
  close();
  *caption = cap;
  *rows = std::move(found);
  return true;
}
