// Arbitrary bytes as an export tuning file of each output kind (the first
// byte chooses the kind and the wanted rule code): every record's texts stay
// terminated and within their storage, and the header keeps its eleven
// numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/exchange/exporttuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % 8;
  const int wanted = (data[0] & 0x80) != 0 ? 20 : -1;
  zexporttuning t;
  const int n = parseexporttuning(kind, wanted, reinterpret_cast<const char*>(data + 1),
                                  static_cast<long>(size - 1), &t);
  int listed = 0;
  for (const zexporttunerecord* r = t.records; r != nullptr; r = r->next) {
    ++listed;
    if (strnlen(r->rulename, sizeof r->rulename) >= sizeof r->rulename) __builtin_trap();
    if (strnlen(r->layer, sizeof r->layer) >= sizeof r->layer) __builtin_trap();
    if (strnlen(r->linetype, sizeof r->linetype) >= sizeof r->linetype) __builtin_trap();
    if (strnlen(r->colourname, sizeof r->colourname) >= sizeof r->colourname) __builtin_trap();
    if (wanted >= 0 && r->rulecode != -1) __builtin_trap();
  }
  if (n > 0 && n != listed) __builtin_trap();
  // Looking an item up in whatever was read never fails.
  int code = 12;
  double width = 0.3556;
  findexportrecord(&t, 0, nullptr, &code, nullptr, &width, nullptr);
  freeexporttuning(&t);
  return 0;
}
