// Range and filter texts of the selection dialogs from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/model/work.h"
#include "tests/fuzz/rangetextinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  rangetextinput::run(data, size);
  return 0;
}
