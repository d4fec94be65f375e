// Restores arbitrary bytes as a workspace file into a fresh document (with
// and without its command log and standard list), and copies records out of
// the same bytes: a copy that fails leaves the target document as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/wslog.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  // The file lives in a folder of the run's own, removed at the end.
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/restore_fuzz_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    path = std::string(tmpl) + "/F.QRD";
    std::atexit([] {
      std::remove(path.c_str());
      ::rmdir(path.substr(0, path.rfind('/')).c_str());
    });
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  clearmsg();
  restoredesignfile(doc, path.c_str());
  clearmsg();
  gwork->pendingcode[0] = ' ';
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);

  // With playback the log (key 17) and the standard list (key 20) are read
  // too: a restore that fails attaches neither.
  doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  clearmsg();
  if (restoredesignfile(doc, path.c_str(), 1) == 0 &&
      (doc->undo.undolist != nullptr || doc->stdlist != nullptr))
    __builtin_trap();
  for (const zstdline* l = doc->stdlist; l != nullptr; l = l->next) {
    if (l->text.size() > 4095) __builtin_trap();
  }
  clearmsg();
  gwork->pendingcode[0] = ' ';
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);

  zdoc_tag* target = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(target);
  target->loaded = 1;
  setrealvarbyname(target, "KEEP", 1.0f);
  for (const char* source : {"#W.", "TYPES.", "STDV."}) {
    const int result = icopyiwsrecvar_impl(target, path.c_str(), source, "COPY.");
    if (result < 1 || result > 3 || !msgok()) __builtin_trap();
    float keep = 0.0f;
    if (getrealvarbyname(target, "KEEP", &keep) != 1 || keep != 1.0f) __builtin_trap();
    if (result != 1 && varexists(target, "COPY.")) __builtin_trap();
    deletevarbyname(target, "COPY.");
    clearmsg();
  }
  freedoc(target);
  std::free(target);
  return 0;
}
