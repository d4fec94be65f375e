// Preparation and finishing steps of the add-unfolded conversion.
#include "core/fold/unfoldedsteps.h"

#include <algorithm>
#include <unordered_map>

#include "core/fold/chaincleanup.h"
#include "core/fold/curvedfolds.h"
#include "core/fold/foldgaps.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsplit.h"
#include "core/fold/gluegroups.h"
#include "core/fold/notches.h"
#include "core/fold/outlinetree.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"

// Before the conversion, these steps thread vectors of loose items into linked lists for the
// geometry helpers and unpack them again, because the helpers can change how many items there are.
// Notches are placed with the design and turned into creases, and the cuts they cover are removed.
// After the conversion the same notches set fold angles, so their holder, which owns them, has to
// live until then. Rule names stay parallel to their items throughout, and messages raised by the
// helpers are cleared along the way.
void dropoverlappedrules(std::vector<zitem*>* items, std::vector<std::string>* names) {
  if (items == nullptr || items->size() < 2) return;
  struct zsource {
    size_t index;
    uint16_t number;
  };
  std::unordered_map<const zitem*, zsource> source;
  zitem* head = nullptr;
  zitem** slot = &head;
  for (size_t k = 0; k < items->size(); ++k) {
    zitem* i = (*items)[k];
    if (i == nullptr) continue;
    i->next = nullptr;
    // The index counts null entries too, so it still points at the right name after they are
    // skipped. The number is saved to be put back after the overlap check.
    source[i] = zsource{k, ashdr(i)->itemnum};
    *slot = i;
    slot = &i->next;
  }
  checkitemlistoverlap(0.005f, &head);
  clearmsg();
  std::vector<zitem*> kept;
  std::vector<std::string> keptnames;
  const zsource* last = nullptr;
  while (head != nullptr) {
    zitem* i = head;
    head = head->next;
    i->next = nullptr;
    auto it = source.find(i);
    // An item not in the map is new from the overlap check and inherits from the last known item
    // before it. If A, numbered 7, comes back as A and a new piece, both get 7 and A's name.
    if (it != source.end()) {
      last = &it->second;
      ashdr(i)->itemnum = last->number;
    } else if (last != nullptr) {
      ashdr(i)->itemnum = last->number;
    }
    kept.push_back(i);
    if (names != nullptr)
      keptnames.push_back(last != nullptr && last->index < names->size() ? (*names)[last->index] : std::string());
  }
  *items = std::move(kept);
  if (names != nullptr) *names = std::move(keptnames);
}

void prepareunfoldedcuts(std::vector<zitem*>* cuts) {
  if (cuts == nullptr || cuts->empty()) return;
  zitem* head = nullptr;
  zitem** slot = &head;
  for (zitem* c : *cuts) {
    if (c == nullptr) continue;
    c->next = nullptr;
    *slot = c;
    slot = &c->next;
  }
  for (zitem* i = head; i != nullptr;) {
    // The successor is read first, so anything the call links in behind i is not visited again.
    zitem* after = i->next;
    straightenarcends(i);
    i = after;
  }
  splitfullcircles(head);
  // Refilled from the list, since splitting can leave more items than came in. Null entries are
  // gone, and each cut has a null next again.
  cuts->clear();
  while (head != nullptr) {
    zitem* i = head;
    head = head->next;
    i->next = nullptr;
    cuts->push_back(i);
  }
}

// The caller owns the returned list; the outline tree and the markers are only working data.
// Messages are cleared, so a failure shows only as a null result.
zitem* unfoldednotches(zdoc_tag* design) {
  if (design == nullptr || design->rootsection == nullptr) return nullptr;
  zitemtree* outline = makeoutlinetree(design, design->rootsection);
  clearmsg();
  if (outline == nullptr) return nullptr;
  zitem* markers = nullptr;
  zitem* notches = collectnotches(design, nullptr, outline, &markers);
  clearmsg();
  idelitemlist_impl(&markers);
  ideletetree_impl(&outline);
  return notches;
}

void finishunfoldeddesign(zdoc_tag* design, const zitem* notches, zfolddesign* d) {
  if (d == nullptr) return;
  if (notches != nullptr) setnotchfoldangles(design, notches, d);
  keeplargestfacegroup(d);
}

// A fold counts as curved if it has several items or its single line has a radius above 0. The
// outcome is read from the items afterwards: one line without a radius becomes kind 0 with fresh
// geometry, anything else gets its earlier kind back.
void straightennearlystraightfolds(zfolddesign* d) {
  if (d == nullptr) return;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->items == nullptr || f->items->type != ITEM_LINE) continue;
    const bool curved = f->items->next != nullptr || asline(f->items)->geom.radius > 0.0f;
    if (!curved) continue;
    const int16_t kind = f->foldkind;
    straightencurvedfold(f);
    const bool straightened = f->items->next == nullptr && !(asline(f->items)->geom.radius > 0.0f);
    if (straightened) {
      f->foldkind = 0;
      setfoldgeometry(f);
    } else {
      f->foldkind = kind;
    }
  }
}

zunfoldednotches::~zunfoldednotches() { idelitemlist_impl(&items); }

void addnotchcreases(zdoc_tag* design, const ztransform_tag& place, std::vector<zitem*>* cuts,
                     std::vector<zitem*>* creases, std::vector<std::string>* names, zunfoldednotches* notches) {
  if (cuts == nullptr || creases == nullptr || names == nullptr || notches == nullptr) return;
  // Frees the notches of an earlier call, so one holder can serve several designs in turn.
  idelitemlist_impl(&notches->items);
  notches->items = unfoldednotches(design);
  for (zitem* n = notches->items; n != nullptr; n = n->next) {
    // Placed before any test, because the cuts compared below must lie in the same coordinates.
    itranspitem_impl(&place, n);
    if (n->type != ITEM_LINE || !(asline(n)->geom.length >= 0.005f)) continue;
    // A notch bent round a small radius folds along its chord; the notch
    // itself is straightened too, so that its fold finds it again for the
    // rule's angle.
    straightennotcharc(n);
    // A side-flagged rule folds the other way.
    const int code = asline(n)->typecode;
    // Only codes 41 to 79 are looked up as rules; a notch with another code, or with no rule
    // found, stays in the list but gives no crease.
    const zruletype* rule = code >= 41 && code <= 79 ? findruletype(design, code) : nullptr;
    clearmsg();
    if (rule == nullptr) continue;
    // A copy, since the notch stays with its holder while the crease goes to the caller's vector.
    zitem* crease = icopyitem_impl(n);
    crease->next = nullptr;
    asline(crease)->typecode = static_cast<int16_t>(notchvside(rule) ? 8 : 2);
    creases->push_back(crease);
    names->push_back("");
    // The rule's own drawing along the notch cuts no more: the notch folds.
    for (zitem*& c : *cuts) {
      if (c == nullptr || c->type != ITEM_LINE) continue;
      const zgeomline& g = asline(c)->geom;
      // Both ends must lie on the notch. For a notch from (0,0) to (10,0), a cut from (2,0) to
      // (8,0) goes, while one from (2,0) to (12,0) stays. The call deletes a whole list, so each
      // cut must come in with a null next.
      if (nearestonitem(n, {g.startx, g.starty}, nullptr, nullptr) < 0.005f &&
          nearestonitem(n, {g.endx, g.endy}, nullptr, nullptr) < 0.005f)
        idelitemlist_impl(&c);
    }
  }
  // Deleted cuts are left as null entries during the loops and removed here, as erasing inside the
  // loop would invalidate its iterator.
  cuts->erase(std::remove(cuts->begin(), cuts->end(), nullptr), cuts->end());
}

bool numberglueparts(zdoc_tag* doc3d, zfolddesign* first) {
  if (doc3d == nullptr || first == nullptr) return false;
  bool glued = false;
  for (const zfolddesign* d = first; d != nullptr && !glued; d = d->next)
    for (const zlinkentry* l = d->links; l != nullptr && !glued; l = l->next)
      glued = l->kind == 1 && l->active == 1;
  if (!glued) return false;
  // The groups are made in list order from the glued links: those of the
  // designs already there keep their places, and the new designs' come
  // after them.
  formgluegroups(doc3d);
  // Forming groups covers the whole document, so success is judged only by the designs from first
  // onward.
  for (const zfolddesign* d = first; d != nullptr; d = d->next)
    if (d->gluegroup != nullptr) return true;
  return false;
}
