// CONTOUCH: a construction circle touching three lines, one of the solutions
// picked by the number given.
#include "core/cmds/handlers.h"
#include "core/geom/projections.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"

void cmdcontouch() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  int16_t type = doc->drawdefaults.contype;
  if (haskey(KEY_TYPE)) {
    getkeyint(keyslot(KEY_TYPE).firstvalue, &type);
    if (!msgok()) {
      unparsekeyword(KEY_TYPE, doc->unitscale);
      return;
    }
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount < 4) {
    setmsg("UIDMIS");
    return;
  }
  int16_t n = 0;
  getkeycount(slot.firstvalue, &n);
  if (!msgok()) return;
  zgeomline g[3]{};
  for (int i = 0; i < 3 && msgok(); ++i) {
    bool construction = false;
    const int s = i < slot.textcount ? slot.firsttext + i : 0;
    getkeyitemgeom(slot.firstvalue + 1 + i, s, &g[i], &construction);
    // The solver works on straight lines: an arc has no solution here.
    if (msgok() && g[i].radius >= 0.0f) setmsg("UILCON");
  }
  if (!msgok()) return;
  zcoord_tag centre{};
  float radius = 0.0f;
  if (itouch3lines_impl(&g[0], &g[1], &g[2], n & 7, &centre, &radius) == 0 || !(radius > 0.0f)) {
    setmsg("UILCON");
    return;
  }
  zitem* item = nullptr;
  allocitem(&item, ITEM_CONLINE);
  zconitem* c = ascon(item);
  c->typecode = type;
  c->kind = 1;
  c->point = centre;
  c->vector = zcoord_tag{0.0f, -radius};
  openundostep(doc);
  zitemtree* section = additematcurrent(0, nullptr, item, 0, 0);
  if (section == nullptr || !msgok()) return;
  zenviron where{};
  initenviron(doc, section, &where);
  undorecordenvitem(doc, &where, c->itemnum);
}
