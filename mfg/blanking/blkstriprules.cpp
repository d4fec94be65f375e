// Strip rules taken over into the lower blanking tool, so that the blank
// holes are cut along them too; shown or hidden as a whole.
#include <algorithm>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/elementrepeat.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

constexpr int16_t kStripRule = 93;
constexpr int16_t kHidden = 99;
constexpr int16_t kMark = 2;

// Section and rule type belong together: true means LMER with 156, false means BSTR with 154. Code
// below reads the kind back from the rule type, so the two functions must change together.
const char* sectionof(bool kind) { return kind ? ":BLKLTOOL:LMER" : ":BLKLTOOL:BSTR"; }
int16_t ruleof(bool kind) { return kind ? 156 : 154; }

void setrule(zitem* items, int16_t rule) {
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) static_cast<zitemhdr*>(i)->typecode = rule;
}

// The tree takes over the items. An empty chain gives a null tree, which the callers treat as
// nothing to do.
zitemtree* treeof(zdoc_tag* doc, zitem* items) {
  zitemtree* t = nullptr;
  if (items != nullptr) treeadditems(doc, items, 0, &t);
  return t;
}

void freetree(zitemtree** t) {
  if (*t != nullptr) ideletetree_impl(t);
}

// Copies of the tree's lines with (or, with other, without) the rule type.
zitem* takerule(zitemtree* tree, int16_t rule, bool other) {
  if (tree == nullptr) return nullptr;
  zitem* own = nullptr;
  gettreeitems(tree, &own);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = own; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    // After an overlap check has marked lines with a rule, other = false returns the marked ones
    // and other = true the rest. The tree keeps its own items either way.
    const bool has = static_cast<const zitemhdr*>(i)->typecode == rule;
    if (has != other)
      if (zitem* c = icopyitem_impl(i)) appenditemtail(c, &head, &tail);
  }
  return head;
}

zitem* sectioncopies(zitemtree* section) {
  if (section == nullptr) return nullptr;
  zitem* own = nullptr;
  gettreeitems(section, &own);
  return CopyLineItems(own);
}

// The items (consumed) as the sub-section of that name at the number.
bool hang(zdoc_tag* doc, zitemtree* parent, const char* name, int number, zitem* items, zitemtree** made) {
  *made = nullptr;
  zitemtree* t = treeof(doc, items);
  if (t == nullptr) return false;
  // The items are used up on failure too, so a caller never frees them after this call.
  if (number > kMaxItemNumber) {
    freetree(&t);
    return false;
  }
  addsectionnode(t, name, number, parent);
  t->header->parentnode = parent;
  updateancestors(t);
  *made = t;
  return true;
}

}  // namespace

// Takes ownership of the items whether it succeeds or not. The section's old content and the new
// pieces are joined without overlap and replace that content as one MOD sub-section.
bool StoreIncludedStripRules(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, bool kind) {
  setrule(items, ruleof(kind));
  zitemtree* t = treeof(doc, items);
  if (t == nullptr) return false;
  // Kept by value, because the tree is freed long before the extent is drawn.
  const zsize_tag extent = t->extent;
  int created = 0;
  // A failed store leaves the document as it was: no section is made
  // without strip rules to include.
  zitemtree* k = FindSectionByPath(doc, ":STRIP") != nullptr ? GetOrCreateSection(doc, sectionof(kind), 0, &created)
                                                             : nullptr;
  if (k == nullptr) {
    freetree(&t);
    return false;
  }
  // A section made just now has no earlier state to record.
  if (!created) RecordOldSecForUndo(doc, view, hints, k);
  zitemtree* kc = treeof(doc, sectioncopies(k));
  if (kc != nullptr) {
    // The new pieces are measured against the copies already trimmed by
    // them, not against the section as it was: measured against both, a
    // stretch the two share would be cut from each and lost.
    checkoverlapdefault(kc, t, 3.175f);
    // With a new piece from 0 to 10 and an old one from 5 to 15, the old copy is first cut back to
    // 10 to 15; the new piece then keeps its full length, and together they cover 0 to 15.
    checkoverlapdefault(t, kc, 3.175f);
  } else {
    checkoverlapdefault(t, kc, 3.175f);
  }
  zitem* joined = nullptr;
  zitem* a = nullptr;
  gettreeitems(t, &a);
  // The items read from a tree still belong to it, so they are copied before both trees are freed.
  iappitemlist_impl(icopyitemlist_impl(a, nullptr), &joined);
  if (kc != nullptr) {
    zitem* b = nullptr;
    gettreeitems(kc, &b);
    iappitemlist_impl(icopyitemlist_impl(b, nullptr), &joined);
  }
  freetree(&t);
  freetree(&kc);
  k = FindSectionByPath(doc, sectionof(kind));
  freetreenode(k);
  zitemtree* mod = nullptr;
  if (hang(doc, k, "MOD", lastitemnum(k) + 100, joined, &mod)) RecordNewSecForUndo(doc, view, hints, mod);
  if (hints != nullptr) {
    // The new pieces are drawn by their extent; the items the hints held
    // for this edit are no longer the ones there are.
    idelselitemlst_impl(&hints->selitems);
    // hintextent gets no hints argument, so the view is pointed at the caller's hints for this one
    // call and then set back.
    zplothints* saved = view != nullptr ? view->hintsref : nullptr;
    if (view != nullptr) view->hintsref = hints;
    hintextent(&extent);
    if (view != nullptr) view->hintsref = saved;
  }
  // The other kind's pieces give way to this kind's.
  if (zitemtree* other = FindSectionByPath(doc, sectionof(!kind))) {
    RecordOldSecForUndo(doc, view, hints, other);
    zitemtree* oc = treeof(doc, sectioncopies(other));
    k = FindSectionByPath(doc, sectionof(kind));
    // Only copies of the other kind are trimmed, against the section just stored, so this step has
    // to follow the store. A stretch from 5 to 15 of the other kind keeps 10 to 15 when this kind
    // now covers 0 to 10.
    if (oc != nullptr) checkoverlapdefault(oc, k, 3.175f);
    zitem* rest = nullptr;
    if (oc != nullptr) {
      zitem* own = nullptr;
      gettreeitems(oc, &own);
      rest = icopyitemlist_impl(own, nullptr);
      freetree(&oc);
    }
    other = FindSectionByPath(doc, sectionof(!kind));
    freetreenode(other);
    zitemtree* omod = nullptr;
    if (hang(doc, other, "MOD", lastitemnum(other) + 100, rest, &omod)) RecordNewSecForUndo(doc, view, hints, omod);
  }
  clearmsg();
  return true;
}

bool ShowIncludedStripRules(zdoc_tag* doc, const char* path, int16_t ruleType, bool show) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return false;
  if (!show) {
    zitem* own = nullptr;
    gettreeitems(s, &own);
    if (own == nullptr) return false;
    // Hiding retypes the section's own lines in place and leaves their geometry, from which
    // showing can later find them again.
    setrule(own, kHidden);
    return true;
  }
  zitemtree* strips = treeof(doc, CollectSectionItems(doc, ":STRIP", "93", "0..2,1000..", nullptr));
  if (strips == nullptr) return true;
  zitemtree* copy = treeof(doc, sectioncopies(s));
  // Showing compares the lines with the present strip rules. Hidden lines that get no match keep
  // type 99 and are left out of the rebuilt section.
  if (copy != nullptr) checkoverlaprule(copy, strips, nullptr, 0.5f, false, false, ruleType);
  zitem* kept = takerule(copy, ruleType, false);
  freetree(&copy);
  freetree(&strips);
  s = FindSectionByPath(doc, path);
  freetreenode(s);
  zitemtree* made = nullptr;
  hang(doc, s, "M100", 100, kept, &made);
  clearmsg();
  return true;
}

namespace Blk {

// Works on copies throughout, so the items stay with the caller. The first item alone decides
// whether strip rules or already included pieces were picked.
bool IncludeStripRulesInBlanking(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, int repeatMode,
                                 bool kind) {
  if (doc == nullptr || view == nullptr || hints == nullptr || items == nullptr || items->type != ITEM_LINE)
    return false;
  const int16_t first = static_cast<const zitemhdr*>(items)->typecode;
  if (first != kStripRule && first != 154 && first != 156) return false;
  isetcurrdocview(doc, view);
  zitemtree* strips = treeof(doc, CollectSectionItems(doc, ":STRIP", "93", "0..2,1000..", nullptr));
  const bool included = first == 154 || first == 156;
  // Pieces already included keep their own kind, whatever the caller passed: a first item of type
  // 156 makes kind true.
  if (included) kind = first == 156;
  zitem* l = nullptr;
  if (repeatMode == 0) {
    l = icopyitemlist_impl(items, nullptr);
  } else {
    zrepeatrequest request;
    request.element = icopyitemlist_impl(items, nullptr);
    zitem* repeats = nullptr;
    if (zitemtree* layout = FindSectionByPath(doc, ":L1")) {
      zenviron env;
      initenviron(doc, layout, &env);
      repeats = repeatononeups(doc, &request, &env, false, repeatMode, false, 0.0254f);
    } else {
      // Without a layout no repeat takes the copy over, so it is deleted here.
      idelitemlist_impl(&request.element);
    }
    zitemtree* rt = treeof(doc, repeats);
    if (rt != nullptr && strips != nullptr) checkoverlaprule(rt, strips, nullptr, 3.175f, false, false, kMark);
    // Of the repeats only those lying on a strip rule go on; without strip rules none is marked
    // and just the picked items remain.
    l = takerule(rt, kMark, false);
    freetree(&rt);
    if (zitemtree* k = FindSectionByPath(doc, sectionof(kind))) {
      zitemtree* kc = treeof(doc, sectioncopies(k));
      setrule(l, ruleof(kind));
      zitemtree* lt = treeof(doc, l);
      l = nullptr;
      if (lt != nullptr && kc != nullptr) checkoverlaprule(lt, kc, nullptr, 3.175f, false, false, kMark);
      // For newly picked strip rules the repeats not yet in the section are kept; for pieces
      // already included, those that are in it.
      l = takerule(lt, kMark, !included);
      freetree(&lt);
      freetree(&kc);
    }
    // The picked items are added in any case, and since a repeat may coincide with them, overlaps
    // are removed before storing.
    iappitemlist_impl(icopyitemlist_impl(items, nullptr), &l);
  }
  freetree(&strips);
  checkitemlistoverlap(0.005f, &l);
  const bool stored = l != nullptr && StoreIncludedStripRules(doc, view, hints, l, kind);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return stored;
}

bool IncludeStripRulesInBlanking(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag corner1,
                                 zcoord_tag corner2, int repeatMode, bool kind) {
  if (doc == nullptr || view == nullptr || hints == nullptr) return false;
  // The corners may come in any order: (10, 2) and (4, 8) give x from 4 to 10 and y from 2 to 8.
  const zsize_tag window{std::min(corner1.x, corner2.x), std::max(corner1.x, corner2.x),
                         std::min(corner1.y, corner2.y), std::max(corner1.y, corner2.y)};
  // Included pieces in the window go before strip rules, and an empty window counts as success.
  zitem* items = CollectSectionItems(doc, ":BLKLTOOL", kind ? "156" : "154", "0..", &window);
  if (items == nullptr) items = CollectSectionItems(doc, ":STRIP", "93", "0..2,1000..", &window);
  if (items == nullptr) return true;
  const bool r = IncludeStripRulesInBlanking(doc, view, hints, items, repeatMode, kind);
  idelitemlist_impl(&items);
  return r;
}

bool ClearAllIncludeStripRulesInBlanking(zdoc_tag* doc, zview_tag* view, zplothints* hints, bool kind) {
  zitemtree* s = FindSectionByPath(doc, sectionof(kind));
  if (s == nullptr) return true;
  isetcurrdocview(doc, view);
  // Recorded while the content is still there, before it is freed.
  RecordOldSecForUndo(doc, view, hints, s);
  freetreenode(s);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return true;
}

bool ShowStripRulesIncludedForBlanking(zdoc_tag* doc, bool show) {
  ShowIncludedStripRules(doc, ":BLKLTOOL:BSTR", 154, show);
  ShowIncludedStripRules(doc, ":BLKLTOOL:LMER", 156, show);
  return true;
}

}  // namespace Blk
