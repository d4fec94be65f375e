// Key map files of any content: read as a caption and rows or refused,
// and what was read writes out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/keymapfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string caption;
  std::vector<KeyMapRow> rows;
  if (!ParseKeyMapText(text, &caption, &rows)) {
    if (!caption.empty() || !rows.empty()) std::abort();
    return 0;
  }
  for (const KeyMapRow& r : rows)
    if (r.name.empty() || r.command < 0) std::abort();
  // Captions and names are single lines as read.
  if (caption.find('\n') != std::string::npos) std::abort();
  std::string again;
  std::vector<KeyMapRow> back;
  if (!ParseKeyMapText(KeyMapText(caption, rows), &again, &back)) std::abort();
  if (again != caption || back.size() != rows.size()) std::abort();
  for (size_t k = 0; k < rows.size(); ++k)
    if (back[k].name != rows[k].name || back[k].flags != rows[k].flags || back[k].key != rows[k].key ||
        back[k].command != rows[k].command)
      std::abort();
  return 0;
}
