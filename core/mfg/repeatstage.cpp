// The CONG stage of the output pipeline: each output group is repeated over
// the congruent one-ups of the layout and handed on as one new group.
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/lang/keygetters.h"
#include "core/mfg/elementrepeat.h"
#include "core/mfg/tablefilters.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/sectionpath.h"

namespace {

struct zrepeatstage {
  zrepeatrequest request;
  zitem* tail = nullptr;
  float scale = 1;
  zdoc_tag* doc = nullptr;
};

void addtoelement(zrepeatstage* r, const zitem* item) {
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  if (r->tail == nullptr) {
    r->request.element = c;
  } else {
    r->tail->next = c;
  }
  r->tail = c;
}

void repeatstagegroup(zoutstage* st, zrepeatstage* r) {
  const bool strip = haskey(KEY_RULE);
  int mode = 0;
  if (haskey(KEY_LOOP)) {
    mode = 3;
    const zkeyslot& slot = keyslot(KEY_LOOP);
    if (slot.valuecount > 0) mode = static_cast<int>(cmdvalue(slot.firstvalue));
  }
  float tolerance = 0.005f;
  if (haskey(KEY_GAP) && keyslot(KEY_GAP).valuecount > 0) {
    tolerance = cmdvalue(keyslot(KEY_GAP).firstvalue) * r->scale;
    if (tolerance < 0.005f) tolerance = 0.005f;
  }
  zenviron layout{};
  zitem* copies = nullptr;
  if (r->doc != nullptr && igetsecenv_impl(r->doc, ":L1", &layout) != 0 && layout.node != nullptr) {
    copies = repeatononeups(r->doc, &r->request, &layout, strip, mode, true, tolerance);
  } else {
    clearmsg();
    idelitemlist_impl(&r->request.element);
  }
  r->request.element = nullptr;
  r->tail = nullptr;
  if (copies == nullptr) {
    setmsg("WILNON");
    return;
  }
  appendgroupbegin(st, "          ");
  appendtolist(st, copies);
  appendgroupend(st);
}

}  // namespace

void repeatstagestart(zdoc_tag* doc, zoutstage* st) {
  freecongfilter(st);
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  auto* r = new zrepeatstage;
  r->doc = doc;
  r->scale = docunitscale(doc);
  st->data = r;
  float v[4] = {0, 0, 0, 0};
  const char* names[4] = {"&X1E   ", "&Y1E   ", "&X2E   ", "&Y2E   "};
  bool all = true;
  for (int k = 0; k < 4 && all; ++k) all = readtoolvar(doc, names[k], r->scale, &v[k]);
  clearmsg();
  if (all) {
    r->request.hasframe = true;
    r->request.frame = zsize_tag{v[0], v[2], v[1], v[3]};
  }
}

void repeatstageitem(zoutstage* st, const zitem* item) {
  auto* r = static_cast<zrepeatstage*>(st->data);
  if (r == nullptr || item == nullptr) return;
  if (item->type == ITEM_SECTION) {
    if (++r->request.depth <= 1) {
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      appendtolist(st, c);
    } else {
      addtoelement(r, item);
    }
    return;
  }
  if (item->type == ITEM_SECEND) {
    if (--r->request.depth <= 0) {
      repeatstagegroup(st, r);
      r->request.depth = 0;
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      appendtolist(st, c);
    } else {
      addtoelement(r, item);
    }
    return;
  }
  addtoelement(r, item);
}

void freecongfilter(zoutstage* st) {
  auto* r = static_cast<zrepeatstage*>(st->data);
  if (r == nullptr) return;
  idelitemlist_impl(&r->request.element);
  delete r;
  st->data = nullptr;
}
