/*
 * Starts the search that finds a document's items and turns each found item into plain pieces
 * appended to a holder. Both public expansion functions go through expanditem, which sends special
 * rules to expand and copies everything else. Either way each piece ends in appendpiece, where
 * bridged lines are cut. Errors travel through the message state that msgok() reads, and pieces
 * not yet handed on are then released.
 */
#include "core/model/rulesearch.h"

#include <cstring>

#include "core/geom/itempieces.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/sectiontree.h"
#include "core/style/specialrules.h"

namespace {

// The expansion mode of rule searches: the pieces as they are cut.
constexpr int kCutExpansion = 102;

// The bridge data is unpacked just to read its count, so a line whose data holds zero bridges
// passes as unbridged.
bool hasbridges(const zitem* item) {
  if (item->type != ITEM_LINE) return false;
  const zlineitem* line = asline(item);
  if (line->bridgekind <= 0 && line->bridge == nullptr) return false;
  zbridgedata rec;
  copybridgedata(line->bridgekind, line->bridge, &rec);
  return rec.count > 0;
}

void append(zpieceholder* h, zitem* list) {
  while (list != nullptr) {
    zitem* item = list;
    list = list->next;
    appenditemtail(item, &h->first, &h->tail);
  }
}

// A piece appended as it is, or cut at its bridges first.
void appendpiece(zpieceholder* h, zitem* piece) {
  if (!hasbridges(piece)) {
    appenditemtail(piece, &h->first, &h->tail);
    return;
  }
  zitem* cut = nullptr;
  // A holder code of 0 or more wins; a negative one falls back to the piece's own code, read here
  // before the piece is deleted.
  cutatbridges(piece, h->rulecode >= 0 ? h->rulecode : ashdr(piece)->typecode, &cut);
  ideleteitem_impl(&piece);
  if (!msgok()) {
    idelitemlist_impl(&cut);
    return;
  }
  append(h, cut);
}

void expand(zsearch* search, zpieceholder* h, const zitem* item) {
  zdoc_tag* doc = search != nullptr ? search->document : nullptr;
  // The expansion releases the document's cached expansions before its
  // first use for this holder.
  h->expanded = 1;
  zitem* list = icopyitem_impl(item);
  list->next = nullptr;
  bool changed = false;
  zitem* last = nullptr;
  list = expandspecialrule(doc, search, kCutExpansion, false, &list, &changed, false, nullptr, &last);
  if (msgok()) {
    // The holder takes each found item whole: nothing may wait in the
    // stream for an item that never comes.
    zitem* rest = nullptr;
    expandspecialrule(doc, search, kCutExpansion, false, &rest, &changed, false, nullptr, &last);
    iappitemlist_impl(rest, &list);
  }
  if (!msgok()) {
    idelitemlist_impl(&list);
    return;
  }
  // An expansion that yields nothing leaves a copy of the item as the piece, so the found rule is
  // not lost.
  if (list == nullptr) {
    list = icopyitem_impl(item);
    list->next = nullptr;
  }
  while (list != nullptr && msgok()) {
    zitem* piece = list;
    list = list->next;
    piece->next = nullptr;
    appendpiece(h, piece);
  }
  // Null after a full run; after an error it holds the pieces not yet passed to appendpiece.
  idelitemlist_impl(&list);
}

void expanditem(zsearch* search, zpieceholder* h, const zitem* item, bool beziers) {
  if (h->tail == nullptr) lastitem(h->first, &h->tail);
  if (search != nullptr) search->expanded = 1;
  const bool shape = item->type == ITEM_LINE || (beziers && item->type == ITEM_BEZIER);
  const int code = item->type >= ITEM_LINE ? static_cast<const zitemhdr*>(item)->typecode : 0;
  // Both bounds are exclusive: a line of code 41 or 79 is expanded, one of 40 or 80 is copied and
  // at most cut at its bridges.
  if (shape && code > 40 && code < 80) {
    expand(search, h, item);
    return;
  }
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  appendpiece(h, copy);
}

}  // namespace

// A Bezier with a special code is copied here, whereas expandlineitem expands it.
void expandfounditem(zsearch* search, zpieceholder* holder, const zitem* item) {
  if (item != nullptr) expanditem(search, holder, item, false);
}

void expandlineitem(const zitem* item, zsearch* search, zpieceholder* holder) {
  if (item != nullptr) expanditem(search, holder, item, true);
}

zsearch* startrulesearch(zdoc_tag* doc, const char* selectiontext, zseldata* selection) {
  // Done ahead of the null check, so the selection is filled even when there is no document.
  parsetypeset(selection, kRuleSearchTypes, selectiontext);
  if (doc == nullptr) {
    setmsg("UFAINC");
    return nullptr;
  }
  zenviron env;
  icopyenviron_impl(&doc->workenv, &env);
  bool layers = false;
  if (doc->docmode == 3) {
    zenviron rulepath;
    char code[6];
    lookupsection(8, "RULEPATH", &doc->workenv, &rulepath, code);
    // Unless all three conditions hold, env stays the working environment and the layers narrow
    // the search instead.
    if (code[0] == ' ' && rulepath.node != nullptr && !isextentempty(&rulepath.node->extent))
      icopyenviron_impl(&rulepath, &env);
    else
      layers = true;
  }
  zsearch* s = nullptr;
  startsearch(&env, selection, nullptr, 0, &identitytrans, nullptr, 0, &s);
  if (s == nullptr) return nullptr;
  if (layers) {
    collectdiestriplayers(doc, s);
  } else if (doc->docmode != 3 && doc->printoverlay > 0) {
    int count = 0;
    getprintitemoverlay(doc, doc->printoverlay, &s->overlay, &count);
    // A count of zero or less leaves the overlay empty and inactive.
    s->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    s->overlayactive = count > 0 ? 1 : 0;
  }
  if (!msgok()) endsearch(&s);
  return s;
}
