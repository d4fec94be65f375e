// A print-area panel (a section of class 908, as the panel command writes
// it) read as a layout reference: its kind is the area code its label
// section names ("T%d", item 200), its point one inside its print area
// ("L", else "L1"), so that the face the panel was made for lies under it.
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int16_t kPanelClass = 908;
constexpr int kLabelNumber = 200;

zitemtree* printarea(zitemtree* panel) {
  zitemtree* area = findsubsection(panel, "L");
  if (area == nullptr) area = findsubsection(panel, "L1");
  clearmsg();
  return area;
}

}  // namespace

int readlayoutref(zdoc_tag*, zitemtree* reference, int* kind, zcoord_tag* point) {
  if (kind != nullptr) *kind = 0;
  if (reference == nullptr || reference->header == nullptr || reference->header->classcode != kPanelClass) return 0;
  zitemtree* label = nullptr;
  finditembynum(reference, kLabelNumber, &label);
  clearmsg();
  if (label == nullptr || label->header == nullptr) return 0;
  char name[11];
  std::memcpy(name, label->header->name, 10);
  name[10] = '\0';
  int code = 0;
  if (name[0] != 'T' || std::sscanf(name + 1, "%d", &code) != 1) return 0;
  zitemtree* area = printarea(reference);
  if (area == nullptr) return 0;
  const zsize_tag& e = area->extent;
  // An empty print area has no inside.
  if (!(e.xmin < e.xmax) || !(e.ymin < e.ymax)) return 0;
  zcoord_tag inside{};
  findinsidepointex(area, false, &inside);
  clearmsg();
  if (kind != nullptr) *kind = code;
  if (point != nullptr) *point = inside;
  return 1;
}
