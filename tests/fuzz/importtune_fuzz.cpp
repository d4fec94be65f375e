// Arbitrary bytes as an import tuning file of each format kind: the result
// is 0, -2 or a line number, and every stored text stays terminated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
  static const std::string path = "/tmp/importtune_fuzz_" + std::to_string(::getpid()) + ".tun";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  static const char* const formats[] = {"DXF", "PDF", "DWB", "DDES3", "ELCEDE", "EPSF"};
  const char* format = formats[data[0] % 6];
  const int nattr = 2 + (data[0] / 6) % 3;
  static zimporttune* tune = new zimporttune();
  std::memset(static_cast<void*>(tune), 0, sizeof *tune);
  const bool ddes3 = std::strcmp(format, "DDES3") == 0;
  // A DDES3 tuning refines a record whose tuning document is already made.
  if (ddes3) initdoc(&tune->doc);
  char error[200];
  clearmsg();
  const int r = ireadimporttunefile_impl(path.c_str(), format, nattr, tune, error);
  clearmsg();
  if (r < -2) __builtin_trap();
  if (tune->entrycount < 0 || tune->entrycount > kTuneEntries || tune->optioncount > kTuneOptions) __builtin_trap();
  for (int i = 0; i < tune->entrycount; ++i)
    for (const char* p : tune->rules[i].patterns)
      if (strnlen(p, kTunePatternSize) >= static_cast<size_t>(kTunePatternSize)) __builtin_trap();
  if (strnlen(error, sizeof error) > 132) __builtin_trap();
  if (ddes3 || r >= 0) freedoc(&tune->doc);
  std::remove(path.c_str());
  return 0;
}
