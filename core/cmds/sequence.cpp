// SEQUENCE: copies of lines, arcs and Beziers joined end to end from a
// point into a new sub-section; the originals stay where they are.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/itemcollect.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kTouch = 0.005f;

bool touches(const zcoord_tag& a, const zcoord_tag& b) {
  return std::fabs(a.x - b.x) <= kTouch && std::fabs(a.y - b.y) <= kTouch;
}

// The curves in order from p, each turned to run on from the one before;
// false (the pieces left in `pieces`) when a piece is never reached.
bool chainfrom(zcoord_tag p, std::vector<zitem*>* pieces, std::vector<zitem*>* chain) {
  while (!pieces->empty()) {
    size_t found = pieces->size();
    bool reversed = false;
    for (size_t i = 0; i < pieces->size() && found == pieces->size(); ++i) {
      zcoord_tag s, e;
      chainends((*pieces)[i], &s, &e);
      if (touches(s, p)) found = i;
    }
    for (size_t i = 0; i < pieces->size() && found == pieces->size(); ++i) {
      zcoord_tag s, e;
      chainends((*pieces)[i], &s, &e);
      if (touches(e, p)) {
        found = i;
        reversed = true;
      }
    }
    if (found == pieces->size()) return false;
    zitem* item = (*pieces)[found];
    pieces->erase(pieces->begin() + static_cast<std::ptrdiff_t>(found));
    if (reversed) reverseitem(item);
    zcoord_tag s;
    chainends(item, &s, &p);
    chain->push_back(item);
  }
  return true;
}

// Every single item a reference names must be there.
void checknamedexist(zview_tag* view) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  for (int r = 1; r <= slot.textcount && msgok(); ++r) {
    uint16_t first = 0, last = 0;
    getrefrange(r, &first, &last);
    if (first != last) continue;
    zenviron env = view->workenv;
    int length = 0;
    cmdtextslot(slot.firsttext + r - 1, &length);
    if (length > 0) getkeysection(slot.firsttext + r - 1, &env);
    if (!msgok()) return;
    if (env.node == nullptr || nextitemnum(env.node, first, nullptr) != first) setmsg("UILNEX");
  }
}

// During congruent editing the members learn of the items the chain is
// made from, as of any item an edit names.
void undorecordrefitems(zdoc_tag* doc, zview_tag* view) {
  if (doc->congruencecount <= 0) return;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  for (const zselitemref* r = refs; r != nullptr && msgok(); r = r->next) {
    if (r->env.node == nullptr) continue;
    foreachsectionentry(r->env.node, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF) return;
      for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
        const int to = range->to < range->from ? range->from : range->to;
        if (n->firstnum >= range->from && n->firstnum <= to) {
          congruenceitem(doc, &r->env, n->firstnum);
          return;
        }
      }
    });
  }
  idelselitemlst_impl(&refs);
}

void freeall(std::vector<zitem*>* items) {
  for (zitem*& i : *items) ideleteitem_impl(&i);
  items->clear();
}

}  // namespace

void cmdsequence() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_FROM)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag from{};
  getkeypoint(KEY_FROM, doc->unitscale, &from);
  if (!msgok()) return;
  // Each reference's items, in the order the references are given.
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  std::vector<zcollectentry> entries;
  for (int r = 1; r <= slot.textcount; ++r) {
    entries.emplace_back();
    collectrefitems(r, 1, &identitytrans, &entries.back());
    if (!msgok()) {
      for (zcollectentry& e : entries) idelitemlist_impl(&e.items);
      return;
    }
  }
  const int count = static_cast<int>(entries.size());
  // Lines, arcs and Beziers of the references, in search order; the rest,
  // and whatever lies inside sub-sections, is dropped.
  std::vector<zitem*> pieces;
  for (int e = 0; e < count; ++e) {
    int depth = 0;
    zitem* i = entries[static_cast<size_t>(e)].items;
    entries[static_cast<size_t>(e)].items = nullptr;
    while (i != nullptr) {
      zitem* next = i->next;
      i->next = nullptr;
      const bool keep = depth == 0 && (i->type == ITEM_LINE || i->type == ITEM_BEZIER);
      if (i->type == ITEM_SECTION) ++depth;
      if (i->type == ITEM_SECEND && depth > 0) --depth;
      if (keep) {
        pieces.push_back(i);
      } else {
        ideleteitem_impl(&i);
      }
      i = next;
    }
  }
  std::vector<zitem*> chain;
  if (!chainfrom(from, &pieces, &chain)) {
    freeall(&pieces);
    freeall(&chain);
    setmsg("UKFEND");
    return;
  }
  undorecordrefitems(doc, view);
  if (msgok()) checknamedexist(view);
  if (!msgok() || chain.empty()) {
    freeall(&chain);
    if (msgok()) setmsg("UKFEND");
    return;
  }
  zitem* list = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : chain) appenditemtail(i, &list, &tail);
  openundostep(doc);
  const bool byref = placedrefnumber() > 0;
  zitemtree* section = addsectionatcurrent("SEQ", 1, list);
  if (section == nullptr || !msgok()) return;
  if (byref) undorecordkeyitem(doc);
}
