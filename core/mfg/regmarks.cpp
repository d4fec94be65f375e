// Registration marks of the temporary output: crosses and circles that an
// output front end places into ":TEMPOUTPUT:REGMARKS" so that the sheet can be
// lined up on the device, their removal, and the test whether a tile of the
// output holds anything but the marks.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/tempoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

zlineitem* markline(float x0, float y0, float x1, float y1, int code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = 0;
  l->bridgeset = 0;
  l->bridgekind = 0;
  l->bridge = nullptr;
  return l;
}

}  // namespace

zitemtree* tempoutputnode(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron from = doc->workenv;
  if (from.node == nullptr) initenviron(doc, doc->rootsection, &from);
  zenviron found{};
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  lookupsection(11, ":TEMPOUTPUT", &from, &found, code);
  if (code[0] != ' ' || found.node == nullptr) {
    clearmsg();
    return nullptr;
  }
  return found.node;
}

zitemtree* tempoutputchild(zitemtree* out, const char* name) {
  if (out == nullptr) return nullptr;
  zitemtree* n = findsubsection(out, name);
  clearmsg();
  return n;
}

void iAddRegistrationMark_impl(zdoc_tag* doc, float* position, int shape, float size, float gap, int code) {
  if (position == nullptr || !(size > 0.005f) || !std::isfinite(size)) return;
  if (shape == 2 && !(size - 2.0f - gap >= 0.005f)) return;
  const float x = position[0], y = position[1];
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  zitemtree* out = tempoutputnode(doc);
  if (out == nullptr) return;
  zitemtree* marks = tempoutputchild(out, "REGMARKS");
  if (marks == nullptr) {
    const int number = lastitemnum(out) + 100;
    if (number > 29900) {
      setmsg("UILSPA");
      return;
    }
    marks = newnamedtreenode("REGMARKS");
    addsectionnode(marks, "REGMARKS", number, out);
  }
  const int number = lastitemnum(marks) + 10;
  if (number > 29990) {
    setmsg("UILSPA");
    return;
  }
  const float c = size / 2;
  zitem* items[4] = {};
  int count = 0;
  if (shape == 0) {
    items[count++] = markline(x - c, y, x + c, y, code);
    items[count++] = markline(x, y - c, x, y + c, code);
  } else if (shape == 2) {
    const float h = gap / 2 + 1;
    items[count++] = markline(x - c, y, x - h, y, code);
    items[count++] = markline(x + c, y, x + h, y, code);
    items[count++] = markline(x, y - c, x, y - h, code);
    items[count++] = markline(x, y + c, x, y + h, code);
  } else {
    const zcoord_tag centre{x, y};
    items[count++] = newcircle(&centre, size, code);
  }
  char name[16];
  std::snprintf(name, sizeof name, "MARK%d", number / 10);
  zitemtree* mark = newnamedtreenode(name);
  addsectionnode(mark, name, number, marks);
  for (int k = 0; k < count; ++k) {
    static_cast<zitemhdr*>(items[k])->itemnum = static_cast<uint16_t>(100 * (k + 1));
    additemnode(doc, items[k], mark, nullptr);
  }
}

zitemtree* iRemoveAllRegMarks_impl(zdoc_tag* doc) {
  zitemtree* out = tempoutputnode(doc);
  zitemtree* marks = tempoutputchild(out, "REGMARKS");
  if (marks == nullptr) return nullptr;
  deleteitembynum(out, marks->firstnum);
  clearmsg();
  return nullptr;
}

int iistileempty_impl(zdoc_tag* doc, zsize_tag* tile) {
  zitemtree* out = tempoutputnode(doc);
  if (out == nullptr || tile == nullptr) return 1;
  zitemtree* marks = tempoutputchild(out, "REGMARKS");
  zseldata filter{};
  iinitseldata_impl(&filter);
  if (marks != nullptr) appendselrange(&filter, SELK_ITEMS, 0, marks->firstnum - 1);
  zsize_tag box = *tile;
  zitem* window = windowitemfromextent(&box);
  zenviron env{};
  initenviron(doc, out, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, window, 0.005f, &filter, 1, nullptr, 1, &state);
  int counted = 0;
  while (state != nullptr) {
    zitem* item = nullptr;
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_SECTION && item->type != ITEM_SECEND) ++counted;
    ideleteitem_impl(&item);
    if (counted > 0) break;
  }
  if (state != nullptr) endsearch(&state);
  ideleteitem_impl(&window);
  idelseldata_impl(&filter);
  clearmsg();
  return counted == 0 ? 1 : 0;
}
