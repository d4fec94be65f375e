// Arbitrary bytes as a DXF drawing: read, then imported into a document.
// Every result is a message code or items; items keep finite coordinates
// and the import builds a tree of them.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/exchange/dxfread.h"
#include "core/exchange/importforeign.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/style/fonts.h"


namespace {

std::string scratchfile() {
  static std::string path = "/tmp/dxfread_fuzz_" + std::to_string(::getpid()) + ".dxf";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const std::string path = scratchfile();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  auto table = std::make_unique<zimportdesign[]>(kImportDesigns);
  int count = 0, flag = 0;
  zitem* attrs = nullptr;
  zitem* fonts = nullptr;
  float unit = 1.0f;
  clearmsg();
  readdxffile(path.c_str(), nullptr, "", table.get(), &count, &flag, &attrs, &fonts, &unit);
  if (count < 0 || count > kImportDesigns) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    for (zitem* it = table[i].items; it != nullptr; it = it->next) {
      if (it->type == ITEM_LINE) {
        const zgeomline& g = asline(it)->geom;
        if (!std::isfinite(g.startx) || !std::isfinite(g.endy)) __builtin_trap();
      }
    }
    freeimportitems(table[i].items);
  }
  freeimportitems(attrs);
  freeimportitems(fonts);
  clearmsg();

  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
  importforeignfile(doc, 4, 0, "", 0);
  clearmsg();
  freedoc(doc);
  std::free(doc);
  // Measuring the texts opened the system's font configuration: it goes
  // with each input, as it goes with the core.
  freetruetypefaces();
  std::remove(path.c_str());
  return 0;
}
