// INTersect: two items meet at their crossing, one end of each (or of one of
// them) moved onto it; a construction line or circle serves but never changes.
#include <cmath>

#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/restorehelpers.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

// The crossing chosen by mode: 0 to 3 the plain intersection, bit 1 or a
// construction item allowing extension and bit 0 taking the other of two;
// 4 and 5 by side.
void selectintersection(const zgeomline* a, const zgeomline* b, bool acon, bool bcon, int mode, zcoord_tag* out) {
  const int extend = ((mode & 2) != 0 || acon || bcon) ? 1 : 0;
  intpointcmd(a, b, extend, extend, mode, out);
}

bool isconstruction(const zitem* item) { return item->type == ITEM_CONLINE; }

bool geometryof(const zitem* item, zgeomline* g) {
  if (item->type == ITEM_CONLINE) {
    const zconline c = conlineofitem(static_cast<const zconitem*>(item));
    icongeomline_impl(&c, g);
    return true;
  }
  if (item->type == ITEM_LINE) {
    *g = asline(item)->geom;
    return true;
  }
  return false;
}

// One end moved to the point; the move places the bridges again for the new
// length once (mode 3 for the start, 2 for the end).
void moveend(zitem* item, bool start, const zcoord_tag& p) { setitemend(start ? 2 : 1, &p, item); }

// Sections below an inserted design are not for editing.
bool protectedsection(const zenviron* env) { return env->depth > 0; }

}  // namespace

void cmdintersect() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = doc->unitscale;
  int keep = 0;
  if (haskey(KEY_KEEP)) {
    int16_t k = 0;
    getkeycount(keyslot(KEY_KEEP).firstvalue, &k);
    if (!msgok() || k < 1 || k > 4) {
      clearmsg();
      unparsekeyword(KEY_KEEP, unit);
      setmsg("UIDINV");
      return;
    }
    keep = k;
  }
  int mode = 0;
  if (haskey(KEY_LEFT)) mode = 4;
  else if (haskey(KEY_RIGHT)) mode = 5;
  else mode = 2 * (haskey(KEY_EXTEND) ? 1 : 0) + (haskey(KEY_LAST) ? 1 : 0);

  openundostep(doc);
  zitem* first = nullptr;
  zitem* second = nullptr;
  zenviron env1{}, env2{};
  int n1 = 0, n2 = 0;
  if (!readkeyitem(kFreeValuesKey, 0, &first, &env1, &n1, false)) return;
  if (!readkeyitem(kFreeValuesKey, 1, &second, &env2, &n2, false)) {
    ideleteitem_impl(&first);
    return;
  }
  auto fail = [&](const char* code) {
    if (code != nullptr) setmsg(code);
    ideleteitem_impl(&first);
    ideleteitem_impl(&second);
  };
  const bool acon = isconstruction(first), bcon = isconstruction(second);
  if (keep == 0 || keep == 3 || keep == 4) {
    if (acon) keep = 1;
    else if (bcon) keep = 2;
  }
  if ((acon && keep != 1) || (bcon && keep != 2)) {
    fail("UILDAT");
    return;
  }
  if ((keep != 1 && protectedsection(&env1)) || (keep != 2 && protectedsection(&env2))) {
    fail("UISWRT");
    return;
  }
  zgeomline ga{}, gb{};
  if (!geometryof(first, &ga) || !geometryof(second, &gb)) {
    fail("UILDAT");
    return;
  }
  zcoord_tag p{};
  selectintersection(&ga, &gb, acon, bcon, mode, &p);
  if (!msgok()) {
    fail(nullptr);
    return;
  }
  if (keep != 1) {
    moveend(first, keep == 4, p);
    replaceitemshown(doc, &env1, n1, first);
    first = nullptr;
  }
  if (msgok() && keep != 2) {
    moveend(second, keep != 3, p);
    replaceitemshown(doc, &env2, n2, second);
    second = nullptr;
  }
  fail(nullptr);
  if (msgok() && doc->congruencecount > 0) updaterepeats(doc);
}
