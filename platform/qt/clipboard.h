// The clipboard with named formats: each format travels as a MIME type of
// its own ("application/x-quorbyx-" and the name in lower case, blanks as
// dashes), so copies from one program run can be pasted into another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::desk {

struct clipformat {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::string clipboardmimetype(const std::string& formatname);
// Empties the clipboard and puts the formats on it.
void setclipboard(const std::vector<clipformat>& formats);
bool clipboardhas(const std::string& formatname);
// The bytes of the format; false when the clipboard has none.
bool clipboardget(const std::string& formatname, std::vector<uint8_t>* bytes);

}  // namespace qb::desk
