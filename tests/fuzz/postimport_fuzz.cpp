// Arbitrary bytes as a DXF drawing with a tuning file: imported, matched
// and finished as a design or a layout. The post-import must end on every
// tree the importer builds, however odd, with a result of 0 to 9.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/exchange/importforeign.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"

namespace {

std::string writefile(const char* ext, const uint8_t* data, size_t size) {
  const std::string path = "/tmp/postimport_fuzz_" + std::to_string(::getpid()) + ext;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return std::string();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  if (size < 2) return 0;
  // The first byte picks design or layout; the tuning runs up to the first
  // "~" line, the drawing follows.
  const int mode = data[0] & 1;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  size_t split = n;
  for (size_t i = 0; i + 1 < n; ++i)
    if (rest[i] == '~' && rest[i + 1] == '\n') {
      split = i;
      break;
    }
  const std::string tune = writefile(".tun", rest, split);
  const std::string dxf = split + 2 <= n ? writefile(".dxf", rest + split + 2, n - split - 2) : writefile(".dxf", rest, 0);
  if (tune.empty() || dxf.empty()) return 0;
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", dxf.c_str());
  clearmsg();
  importforeignfile(doc, 4, 0, "", 0);
  const bool imported = msgok() && doc->rootsection != nullptr;
  clearmsg();
  static zimporttune* t = new zimporttune();
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  char error[200];
  const int r = ireadimporttunefile_impl(tune.c_str(), "DXF", 3, t, error);
  clearmsg();
  if (imported && r == 0) {
    zimpattrlist list;
    iapplyimporttune1_impl(doc, 4, "DXF.", t, &list);
    iSetImportDocSideGrainUnit_impl(doc, 4, 1.0f, 0, 0, 0, mode, 1);
    const int result = ipostimporttune_impl(doc, "DXF", t, &list, mode, 0, 1.0f);
    if (result < 0 || result > 9) __builtin_trap();
    freeimpattrs(&list);
  }
  if (r >= 0) freedoc(&t->doc);
  clearmsg();
  freedoc(doc);
  std::free(doc);
  std::remove(tune.c_str());
  std::remove(dxf.c_str());
  return 0;
}
