// Arbitrary bytes as a Vellum drawing: read by the file library, then
// imported into a document. A status or a design, never a crash, a run
// past the buffers, an endless loop or a huge allocation; a failed read
// leaves the library's allocation pool as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/exchange/vellum.h"
#include "core/exchange/vellumimport.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
    // Alerts are kept in the library's log; no message box per input.
    vtlSetAlertSink([](char, const char*) {});
  }
  static const std::string path = "/tmp/vellumread_fuzz_" + std::to_string(::getpid()) + ".vc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  vtlPool* pool = vtlCurrentPool();
  const int blocks = vtlPoolBlocks(pool);
  int status = 0;
  vtlDocument* drawing = vtlReadDocument(path.c_str(), &status);
  if (drawing == nullptr && status >= 0) __builtin_trap();
  if (drawing != nullptr) {
    (void)vtlDesignView(drawing);
    (void)vtlCorrugationDirection(drawing);
    vtlReleaseDocument(drawing);
  }
  if (vtlCurrentPool() != pool || vtlPoolBlocks(pool) != blocks) __builtin_trap();
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
  clearmsg();
  char code[7];
  importvellumdrawing(doc, "", code);
  if (code[0] != ' ' && doc->rootsection != nullptr && std::string(code, 6) == "FFAOPN") __builtin_trap();
  clearmsg();
  freedoc(doc);
  std::free(doc);
  vtlClearAlerts();
  std::remove(path.c_str());
  return 0;
}
