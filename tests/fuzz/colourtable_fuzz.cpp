// Colour table files of any bytes: every line gives an entry whose name and
// components read without a crash, components within -1..100 and a swatch
// colour of three channels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/common/controls/colourtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t chunk : {static_cast<size_t>(0), static_cast<size_t>(132)}) {
    size_t total = 0;
    for (const std::string& line : SplitColorTableLines(text, chunk)) {
      if (line.empty() || (chunk > 0 && line.size() > chunk)) std::abort();
      total += line.size();
      int v[4];
      const qb::colorref c = ParseColorEntry(line, &v[0], &v[1], &v[2], &v[3]);
      if (c > 0xFFFFFF) std::abort();
      for (int n : v)
        if (n < -1 || n > 100) std::abort();
      const std::string name = ColorEntryDisplayName(line);
      if (name.size() >= line.size() && !name.empty()) std::abort();
    }
    if (total > text.size()) std::abort();
  }
  int value = 0;
  (void)ParseIntText(text, &value);
  if (ParseDigitsInRange(text, 0, 100, &value) && (value < 0 || value > 100)) std::abort();
  return 0;
}
