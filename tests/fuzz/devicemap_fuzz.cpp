// Reads arbitrary bytes as a device map file: no crash, and a failing file
// leaves the slot's list as it was, its records back in the pool.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/settingcmds.h"
#include "core/model/work.h"

namespace {

int count(const zmaprecord* r) {
  int n = 0;
  for (; r != nullptr; r = r->next) ++n;
  return n;
}

// Every record of the list as the reader's check sees it.
bool allvalid(const zmaprecord* r) {
  for (; r != nullptr; r = r->next)
    if (!validmaprecord(r->text)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/devicemap_fuzz_" + std::to_string(::getpid()) + ".MAP";
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int slot = size > 0 ? data[0] % kMapSlots : 0;
  const zmaprecord* before = gconsoleswitches.maps[slot];
  const int records = count(before);
  const int pooled = pooledmaprecords();
  clearmsg();
  loaddevicemap(path.c_str(), slot);
  if (!msgok()) {
    // The slot keeps its list; whatever was read went back to the pool.
    if (gconsoleswitches.maps[slot] != before || count(before) != records) std::abort();
    if (pooledmaprecords() < pooled) std::abort();
  } else if (!allvalid(gconsoleswitches.maps[slot])) {
    std::abort();
  }
  clearmsg();
  return 0;
}
