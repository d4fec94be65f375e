// Arbitrary bytes as a design-data file for SCANDDES, scanned into a record
// variable and into the front end's list, plain and (with the header word)
// encoded: a message code, never a crash or a run past the buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/ddesfile.h"
#include "korvid/context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  static zdoc_tag* doc = [] {
    auto* d = new zdoc_tag();
    initdoc(d);
    d->loaded = 1;
    return d;
  }();
  static const std::string path = "/tmp/ddesscan_fuzz_" + std::to_string(::getpid()) + ".dat";
  for (bool encoded : {false, true}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (encoded) std::fputs("PLENOR\n", f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    setcurdoc(doc);
    clearmsg();
    definevarbyname(doc, "X.");
    clearmsg();
    // The record through the store's parser, as the command names it.
    zvarpath record{};
    record.count = 1;
    record.kind = VARKIND_RECORD;
    record.parts[0] = -((((24 * 37) * 37) * 37 * 37) * 39 + 38);
    scanddesfile(doc, path.c_str(), nullptr, &record, nullptr);
    clearmsg();
    iddesgetfileinfo_impl(path.c_str(), 0);
    clearmsg();
  }
  std::remove(path.c_str());
  return 0;
}
