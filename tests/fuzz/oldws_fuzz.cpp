// Restores arbitrary bytes as an old-format workspace into a fresh document
// and, when that succeeds, saves the result again in that format.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/oldwsread.h"
#include "core/ws/oldwswrite.h"
#include "korvid/context.h"
#include "korvid/settings.h"

namespace {

zdoc_tag* freshdoc() {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  return doc;
}

// Clears the current-document pointer first when it refers to this document, so it never points at
// freed memory. freedoc releases the contents, then std::free the block that freshdoc took from
// calloc.
void dropdoc(zdoc_tag* doc) {
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps fuzzers running side by side from overwriting each other's files.
  static const std::string path = "/tmp/oldws_fuzz_" + std::to_string(::getpid()) + ".WSP";
  static const std::string again = "/tmp/oldws_fuzz_" + std::to_string(::getpid()) + "_again.WSP";
  if (gwork == nullptr) {
    initcore();
    latedefaults();
    setsettingoverride("RECDEFS", QB_DATA_DIR "/recdefs.bin");
    // Internal errors of damaged files are reported on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zdoc_tag* doc = freshdoc();
  setcurdoc(doc);
  clearmsg();
  // Stays 1 through both restores and the save, and goes back to 0 before the next input.
  gwork->filelevel = 1;
  if (restoreoldformatfile(doc, path.c_str(), nullptr) == 1) {
    // The save is given no path, so the document's own file name sends it to the second file,
    // which is read back below.
    std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", again.c_str());
    clearmsg();
    saveoldworkspace(doc, 100, nullptr);
    // A message code starting with W does not stop the read-back.
    if (msgok() || gwork->messagecode[0] == 'W') {
      zdoc_tag* back = freshdoc();
      clearmsg();
      restoreoldformatfile(back, again.c_str(), nullptr);
      dropdoc(back);
    }
  }
  clearmsg();
  gwork->filelevel = 0;
  dropdoc(doc);
  return 0;
}
