// Arbitrary bytes as a Vellum drawing: read by the file library, then
// imported into a document with the built-in configuration and with one
// that turns on every pass. A status or a design, never a crash, a run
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
  // A configuration that turns on every pass of the import: other models,
  // construction lines, folds, mapped fonts and cross hatches.
  static const std::string config = [] {
    const std::string name = "/tmp/vellumread_fuzz_" + std::to_string(::getpid()) + ".xml";
    if (FILE* x = std::fopen(name.c_str(), "wb")) {
      std::fputs("<T><OTHER_MODELS/><MAIN_MODEL><MAIN_CONSTRUCTION_LAYER_NAME name=\"0\"/></MAIN_MODEL>"
                 "<FOLDUP><FOLDUP_SEARCH model=\"Model 1\" layer=\"fold\"/>"
                 "<FOLDUP_SEARCH model=\"Model 2\" layer=\"0\"/></FOLDUP>"
                 "<LINE_TYPE_MAPPING><LINE_TYPE_MAP><IN_ATTS type=\"80\"/><OUT_ATTS type=\"34\"/></LINE_TYPE_MAP>"
                 "<LINE_TYPE_MAP><IN_ATTS/><OUT_ATTS type=\"2\" pointage=\"1.5\"/></LINE_TYPE_MAP>"
                 "</LINE_TYPE_MAPPING><FONT_MAPPING><FONT_MAP name=\"*\" newname=\"Arial\"/></FONT_MAPPING>"
                 "<CROSS_HATCH_MAPPING><CROSS_HATCH_MAP name=\"*\" angle=\"30\" width=\"2\" crossangle=\"120\"/>"
                 "</CROSS_HATCH_MAPPING></T>",
                 x);
      std::fclose(x);
    }
    return name;
  }();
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
  for (const std::string* tuning : {static_cast<const std::string*>(nullptr), &config}) {
    zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
    clearmsg();
    char code[7];
    importvellumdrawing(doc, tuning != nullptr ? tuning->c_str() : "", code);
    if (code[0] != ' ' && doc->rootsection != nullptr && std::string(code, 6) == "FFAOPN") __builtin_trap();
    clearmsg();
    freedoc(doc);
    std::free(doc);
  }
  vtlClearAlerts();
  std::remove(path.c_str());
  return 0;
}
