// Splits arbitrary bytes into HPGL instructions: the scan must stay inside
// the text, keep moving and keep its parameter texts within their size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lang/engineutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the text is caught.
  std::vector<char> text(data, data + size);
  const int length = static_cast<int>(size);
  int pos = 0;
  char params[kHpglParamSize + 16];
  std::memset(params, 'Z', sizeof params);
  for (;;) {
    const int before = pos;
    const int code = nexthpglinstruction(text.data(), length, &pos, params);
    if (pos < before || pos > length) std::abort();
    if (std::memchr(params, '\0', kHpglParamSize) == nullptr) std::abort();
    if (code == kHpglEnd) break;
    if (pos == before) std::abort();
  }
  return 0;
}
