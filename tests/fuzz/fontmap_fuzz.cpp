// Arbitrary bytes as "FontMap.xml": the load succeeds or fails with an
// error text, the map always holds its default entry, and it saves.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/exchange/fontmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fontmap_fuzz_" + std::to_string(::getpid()) + ".xml";
  static const std::string out = "/tmp/fontmap_fuzz_out_" + std::to_string(::getpid()) + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  static CFontImportMap* map = new CFontImportMap();
  std::string error;
  const bool ok = map->Load(path, &error);
  if (!ok && error.empty()) __builtin_trap();
  if (!ok && map->Entries().size() != 20u) __builtin_trap();
  if (map->GetIsDirty()) __builtin_trap();
  if (map->Entries().count("*Default") != 1) __builtin_trap();
  map->Lookup("fuzz.shx");
  if (!map->GetIsDirty()) __builtin_trap();
  map->SaveIfDirty(out);
  std::remove(path.c_str());
  std::remove(out.c_str());
  return 0;
}
