// Section paths, reference texts and section names from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/model/work.h"
#include "tests/fuzz/itemrefinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  itemrefinput::run(data, size);
  return 0;
}
