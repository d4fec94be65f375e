// Arbitrary bytes as a CFF2 file for SCANCFF2, both for its definitions and
// for the calls of its main drawing: a message code, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/cmds/exchange.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  static const std::string path = "/tmp/cff2scan_fuzz_" + std::to_string(::getpid()) + ".cf2";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  static zdoc_tag* doc = [] {
    auto* d = new zdoc_tag();
    initdoc(d);
    d->loaded = 1;
    return d;
  }();
  for (bool calls : {false, true}) {
    clearmsg();
    scancff2(path.c_str(), doc, nullptr, calls);
  }
  clearmsg();
  std::remove(path.c_str());
  return 0;
}
