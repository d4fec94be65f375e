// Arbitrary bytes as a pallet-load file of either format: the result is
// 0, 1 or 2, every table stays within its count and every value is read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/fold/palletload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/palletload_fuzz_" + std::to_string(::getpid()) + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zpalletload load{};
  const int r = readpalletload(path.c_str(), &load);
  if (r < 0 || r > 2) __builtin_trap();
  if (load.packcount < 0 || load.partcount < 0) __builtin_trap();
  if ((load.packcount > 0) != (load.packs != nullptr) && load.packcount > 0) __builtin_trap();
  if ((load.partcount > 0) != (load.parts != nullptr) && load.partcount > 0) __builtin_trap();
  // Touch every slot: a table shorter than its count shows up here.
  volatile float sink = 0;
  for (int i = 0; i < load.packcount; ++i) sink = sink + load.packs[12 * i + 11];
  for (int i = 0; i < load.partcount; ++i) sink = sink + load.parts[i].max[2];
  freepalletload(&load);
  std::remove(path.c_str());
  return 0;
}
