// Arbitrary bytes as a DDES3 file: checked with its bad lines listed, read
// into an import attribute table and for its first section's attributes;
// message codes and counts, never a crash or a run past the buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/exchange/drawingexchange.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  if (size < 1) return 0;
  static const std::string path = "/tmp/ddes3read_fuzz_" + std::to_string(::getpid()) + ".ds3";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  iddes3setimportopt_impl(data[0] % 3);
  static zimporttune* table = new zimporttune();
  std::memset(static_cast<void*>(table), 0, sizeof *table);
  clearmsg();
  const int count = iddes3checkfile_impl(path.c_str(), nullptr);
  if (count < 0) __builtin_trap();
  int nos[5], codes[5];
  char texts[5 * 16 + 1];
  texts[5 * 16] = 'Z';
  clearmsg();
  iddes3badlines_impl(path.c_str(), nullptr, nos, codes, texts, 16, 5);
  if (texts[5 * 16] != 'Z') __builtin_trap();
  for (int i = 0; i < (count < 5 ? count : 5); ++i)
    if (codes[i] < 1 || codes[i] > 10 || nos[i] < 1) __builtin_trap();
  clearmsg();
  iddes3gettable_impl(path.c_str(), table);
  if (table->entrycount < 0 || table->entrycount > kTuneEntries || table->specialcount > kTuneEntries)
    __builtin_trap();
  clearmsg();
  iddes3fiximportflags_impl(path.c_str(), table);
  clearmsg();
  freedoc(&table->doc);
  std::remove(path.c_str());
  return 0;
}
