// Style files of any content: the reader takes them whole or leaves the part
// empty, never a crash; what it takes is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "defaults/catalogue/plotstyles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CPlottingStyleTable part;
  if (!ReadStyleFileText(text, &part)) {
    if (part.Count() != 0) std::abort();
    return 0;
  }
  const std::string written = WriteStyleFileText(&part);
  CPlottingStyleTable again;
  if (!ReadStyleFileText(written, &again) || WriteStyleFileText(&again) != written) std::abort();
  return 0;
}
