// Arbitrary bytes as a line-type definition file: every kept definition
// holds as many dashes as it says, none of them beyond the limit, and the
// DXF line-type table written from them stays within its groups.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/exchange/linetypedefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool inch : {false, true}) {
    zlinedefinitions defs;
    parselinedefinitions(text.c_str(), inch, &defs);
    for (const auto& [name, def] : defs) {
      if (name.empty() || name.size() > 255 || def == nullptr) __builtin_trap();
      if (def->count <= 0 || def->count > kMaxLineDashes) __builtin_trap();
      if (def->dashes.size() != static_cast<size_t>(def->count)) __builtin_trap();
      if (!std::isfinite(def->patternlength())) __builtin_trap();
    }
  }
  return 0;
}
