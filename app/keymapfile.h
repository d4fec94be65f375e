// The text of a key map file: "DEFAULTS", the table's caption, an empty
// line, then for each row "#" and its command text, "VirtKey=", "ShortCut="
// and "CommandID=" in lower-case hexadecimal, an empty line and "_"; a
// last "_" closes the table. Texts are in the system code page. Needs
// nothing but itself (its fuzz target builds it alone).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KeyMapRow {
  std::string name;
  uint8_t flags = 0;
  uint16_t key = 0;
  int32_t command = 0;
};

std::string KeyMapText(const std::string& caption, const std::vector<KeyMapRow>& rows);
// False for a text that is no key map (nothing given back); rows whose
// values do not read are left out, a value line missing keeps 0.
bool ParseKeyMapText(const std::string& text, std::string* caption, std::vector<KeyMapRow>* rows);
