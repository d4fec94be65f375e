// Drawing lines from arbitrary bytes: each input line runs as a typed
// drawing statement on a small design (a line and an arc to refer to, bridges
// drawn automatically) and must end with a message code, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

void additem(zdoc_tag* doc, int number, const zgeomline& g) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  asline(item)->itemnum = static_cast<uint16_t>(number);
  asline(item)->typecode = 1;
  asline(item)->geom = g;
  additemnode(doc, item, doc->rootsection, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  static zdoc_tag doc;
  static zview_tag view;
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  setcurdoc(&doc);
  setcurview(&view);
  newemptydoc(&doc, "");
  additem(&doc, 100, {10, -1, 0, 10, 10, 10, 0, 0, 0});
  additem(&doc, 200, {15.707964f, 10, 10, 0, 0, 10, 0, 0, 1.5707964f});
  resetdocworksection(&doc, &view);
  doc.bridging.method = 1;
  doc.bridging.autobridging = 1;
  doc.bridging.countlengths[0] = 5;
  doc.bridging.countlengths[1] = 10;
  doc.bridging.widths[0] = 1;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (int lines = 0; start <= text.size() && lines < 16; ++lines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, line.c_str(), code);
    if (code[6] != '\0') std::abort();
    start = end + 1;
  }
  clearmsg();
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
  return 0;
}
