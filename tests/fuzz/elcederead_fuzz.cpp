// Arbitrary bytes as an ELCEDE drawing, imported into a document: a result
// code or documents, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/exchange/importforeign.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"


// The importer takes a path, so the bytes go through a scratch file into a fresh document,
// discarded after each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  // The process id keeps parallel fuzzing processes off each other's file; being static, the name
  // is built once.
  static const std::string path = "/tmp/elcederead_fuzz_" + std::to_string(::getpid()) + ".elc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
  clearmsg();
  importforeignfile(doc, 10, 0, "", 0);
  clearmsg();
  // The contents go first, while the calloc block holding them still exists.
  freedoc(doc);
  std::free(doc);
  std::remove(path.c_str());
  return 0;
}
