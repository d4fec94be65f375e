// Deleting rubber: selected elements with their congruent copies, and all
// rubber and cover in a clicked waste area.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/geom/projections.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undorecords.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubbertree.h"

namespace {

// The highest entry number a selection range can pick up here; numbersin leaves out entries above
// it even when a range reaches further.
constexpr int kMaxNumber = 30000;
constexpr float kTol = 0.005f;

// Gives the number behind "RT" in a section's name, so "RT3" gives 3. A result of 0 means the
// section is not a rubber type, and the callers skip it on that.
int typeofsection(const zitemtree* section) {
  int t = 0;
  const std::string name = rubbertree::nameof(section);
  return name.rfind("RT", 0) == 0 && std::sscanf(name.c_str(), "RT%d", &t) == 1 ? t : 0;
}

// Sections are compared by node, not by name, and both ends of a range count as inside it.
bool selected(const zselitemref* sel, const zitemtree* section, int number) {
  for (const zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
    if (ref->env.node != section) continue;
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next)
      if (number >= r->from && number <= r->to) return true;
  }
  return false;
}

// Walks the entries that exist rather than counting through the ranges, so a wide range costs
// nothing extra and yields no number without an entry. The numbers are returned as a list so that
// the caller can delete entries without changing the tree under a running walk.
std::vector<int> numbersin(const zselitemref* ref) {
  std::vector<int> out;
  zitemtree* s = ref->env.node;
  foreachsectionentry(s, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next)
      if (n->firstnum >= r->from && n->firstnum <= r->to && n->firstnum <= kMaxNumber) {
        out.push_back(n->firstnum);
        // Overlapping ranges in one reference must not list an entry twice.
        break;
      }
  });
  return out;
}

// Takes null, so the result of a lookup can be passed straight in. The node is unlinked first,
// because the tree must not keep a pointer to freed memory.
void deletenode(zitemtree* node) {
  if (node == nullptr) return;
  unlinktreenode(node);
  ideletetree_impl(&node);
}

// Whether the mode accepts the move between two one-ups: only the identity
// in mode 0; else a translation, and in mode 2 or more also a mirror in x,
// in mode 3 also a mirror in y or a half turn.
bool acceptedmove(const ztransform_tag& t, int congruent) {
  auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f; };
  // Straight means no turn and no mirror; the shift is not looked at here. Mode 0 adds the test
  // that the shift is zero within kTol, while the higher modes accept any shift.
  const bool straight = near(t.m11, 1) && near(t.m12, 0) && near(t.m21, 0) && near(t.m22, 1);
  if (congruent <= 0) return straight && std::fabs(t.tx) <= kTol && std::fabs(t.ty) <= kTol;
  if (straight) return true;
  if (congruent >= 2 && near(t.m11, -1) && near(t.m22, 1)) return true;
  // An m22 of -1 covers both cases of mode 3: with m11 at 1 it is the mirror in y, with m11 at -1
  // the half turn. A quarter turn has 0 in both places and is refused in every mode.
  return congruent >= 3 && near(t.m22, -1);
}

}  // namespace

// The smallest type comes back counted from zero: a selection in RT2 and RT4 gives 1. It stays at
// 1000 when no selected section is a rubber type, which deleteRubber takes as nothing to do. The
// return value counts the references, including those to other sections.
int getSelectedTypeMin(zselitemref* sel, int* mintype) {
  *mintype = 1000;
  int n = 0;
  for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
    ++n;
    const int t = typeofsection(ref->env.node);
    if (t > 0) *mintype = std::min(*mintype, t - 1);
  }
  return n;
}

// Appends a reference for each congruent copy of the element that is not yet selected. The new
// references name the element's own section, so a copy is looked up by its number there. The list
// head is passed by address because appending may have to set it.
void addCongruentElmts(zdoc_tag* doc, int congruent, zitemtree* elmt, zselitemref** sel) {
  if (elmt == nullptr || sel == nullptr || elmt->header == nullptr) return;
  zitemtree* section = elmt->header->parentnode;
  zitemgroup* copies = congruentrubberelements(doc, congruent, elmt);
  for (zitemgroup* g = copies; g != nullptr; g = g->next) {
    if (sametransform(&g->transform, &identitytrans)) continue;
    auto* copy = static_cast<zitemtree*>(g->user);
    // Without this test, two selected elements that are copies of each other would add one another
    // again.
    if (copy == nullptr || copy == elmt || selected(*sel, section, copy->firstnum)) continue;
    zenviron env;
    initenviron(doc, section, &env);
    appendselitemref(makeselitemref(&env, copy->firstnum), sel);
  }
  freeitemgroups(copies);
}

void deleteRubber(zdoc_tag* doc, int congruent, zview_tag* view, zselitemref* sel) {
  int mintype = 1000;
  getSelectedTypeMin(sel, &mintype);
  if (mintype == 1000 || doc == nullptr) return;
  // Widen by the copies of the elements selected at the start only.
  std::vector<zselitemref*> original;
  // addCongruentElmts appends to the list that is being widened, so the starting references are
  // noted first; walking the live list would also widen by the copies of copies.
  for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) original.push_back(ref);
  if (congruent > 0)
    for (zselitemref* ref : original) {
      if (typeofsection(ref->env.node) == 0) continue;
      for (int n : numbersin(ref)) addCongruentElmts(doc, congruent, rubbertree::childat(ref->env.node, n), &sel);
    }
  beginrubberedit(doc, view);
  // The types must be saved before the first deletion. Starting at mintype is enough, since no
  // element of a lower type is selected.
  saverubbertypes(doc, mintype);
  for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
    if (typeofsection(ref->env.node) == 0) continue;
    for (int n : numbersin(ref)) deletenode(rubbertree::childat(ref->env.node, n));
  }
  // Renumbering waits until all deletions are done, because the selection finds its elements by
  // their old numbers.
  renamerubberelmts(doc, mintype, false);
  undorubbertypes(doc, mintype, true);
  endrubberedit();
}

// Deletes the section's elements that have an inside point within the loop. An element that merely
// reaches into the loop stays if its inside point lies elsewhere. With record set, each element is
// saved for undo just before it goes; without it the caller must have saved them.
void deleteElmtsInLoop(zdoc_tag* doc, zitemtree* loop, zitemtree* section, bool record) {
  if (loop == nullptr || section == nullptr) return;
  zsize_tag sheet;
  const bool hassheet = getsheetrect(doc, &sheet) != 0;
  // The sheet is narrowed by 0.01, more than kTol, so that a point moved onto its edge still
  // counts as inside a loop that runs along the sheet border, not as lying on it.
  if (hassheet) sheet = {sheet.xmin + 0.01f, sheet.xmax - 0.01f, sheet.ymin + 0.01f, sheet.ymax - 0.01f};
  std::vector<int> doomed;
  rubbertree::foreachentrynear(section, loop->extent, [&](zitemtree* e) {
    if (e->header == nullptr || !boxesoverlap(&e->extent, &loop->extent, 0.0f)) return;
    zcoord_tag q{};
    findinsidepoint(e, &q);
    // An element overhanging the sheet may have its inside point off the sheet, where no loop on
    // the sheet would hold it. The point is pulled back: with a sheet from 0 to 1000 in x, 1004
    // becomes 999.99.
    if (hassheet && !pointinextent(q, &sheet) && boxesoverlap(&e->extent, &sheet, 0.0f)) {
      q.x = std::clamp(q.x, sheet.xmin, sheet.xmax);
      q.y = std::clamp(q.y, sheet.ymin, sheet.ymax);
    }
    if (pointinloop(&q, loop, kTol) == 1) doomed.push_back(e->firstnum);
  });
  // Deletion is a second pass by number, as the walk above must not lose nodes while it runs.
  for (int n : doomed) {
    zitemtree* e = rubbertree::childat(section, n);
    if (record) undosavesection(doc, e);
    deletenode(e);
  }
  clearmsg();
}

void deleteRubberInLoop(zdoc_tag* doc, const zitem* loop, bool record) {
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr || loop == nullptr) return;
  zitemtree* tree = nullptr;
  // The tree is built from a copy, so the loop stays with the caller. It is built once and serves
  // every rubber type.
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  for (int t = 1; t <= maxrubbertype(rubber); ++t) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", t);
    deleteElmtsInLoop(doc, tree, rubbertree::child(rubber, name), record);
  }
  ideletetree_impl(&tree);
}

void deleteCoverInLoop(zdoc_tag* doc, const zitem* loop, bool record) {
  zitemtree* cover = rubbertree::cover(doc);
  if (cover == nullptr || loop == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  deleteElmtsInLoop(doc, tree, cover, record);
  ideletetree_impl(&tree);
}

// Returns the clicked area on each of its congruent places, trying waste areas first, then the die
// loop in a one-up, then the die loop alone. The caller frees the list; hit points into that list
// and must not be freed separately. The user pointers refer to the layout record, so they are set
// only when the caller gave one.
zitemgroup* getAreaPlacements(zdoc_tag* doc, int congruent, const zrubbercontext* given, zcoord_tag point,
                              zitemgroup** hit) {
  if (hit != nullptr) *hit = nullptr;
  zrubbercontext own{};
  const zrubbercontext* layout = given;
  if (layout == nullptr) {
    initrubbercontext(doc, nullptr, 0, &own);
    clearmsg();
    layout = &own;
  }
  // The waste area holding the point (or nearest to it, for a point off
  // the sheet) with its congruent areas.
  const zsize_tag& sheet = layout->sheetextent;
  const bool off = !(point.x >= sheet.xmin && point.x <= sheet.xmax && point.y >= sheet.ymin && point.y <= sheet.ymax);
  const zpathlist* candidate = nullptr;
  float best = 1e10f;
  for (const zpathlist* r = layout->wasteregions; r != nullptr; r = r->next) {
    zitem* items = regionitemscopy(r);
    zitemtree* tree = nullptr;
    treeadditems(nullptr, icopyitemlist_impl(items, nullptr), 1, &tree);
    const int w = tree != nullptr ? pointinloop(&point, tree, kTol) : 2;
    ideletetree_impl(&tree);
    // Inside ranks as 0, on the border as kTol, outside by true distance. A point on the sheet
    // therefore needs an area it lies in or on, while a point off the sheet takes the nearest one.
    const float d = w == 1 ? 0.0f : (w == 0 ? kTol : idistfromlines_impl(point, items));
    idelitemlist_impl(&items);
    if (d < best) {
      best = d;
      candidate = r;
    }
    if (w == 1) break;
  }
  if (candidate != nullptr && (best <= kTol || off)) {
    zitemgroup* places = findCongruentAreas(doc, congruent, candidate, layout, nullptr);
    if (hit != nullptr) *hit = places;
    if (layout == &own) {
      // The areas go with the record read here.
      for (zitemgroup* g = places; g != nullptr; g = g->next) g->user = nullptr;
      freerubbercontext(&own);
    }
    return places;
  }
  // Otherwise the die loop round the point in the one-up holding it, on
  // every one-up of the same design the mode accepts.
  const zpathlist* taken = nullptr;
  for (const zpathlist* o = layout->oneups; o != nullptr && taken == nullptr; o = o->next) {
    if (o->placement == nullptr) continue;
    zitemtree* tree = nullptr;
    treeadditems(nullptr, icopyitemlist_impl(o->items, nullptr), 1, &tree);
    if (tree != nullptr && pointinloop(&point, tree, kTol) != 2) taken = o;
    ideletetree_impl(&tree);
  }
  clearmsg();
  zitem* area = taken != nullptr ? dieloopat(doc, nullptr, point) : nullptr;
  zitemgroup* places = nullptr;
  if (area != nullptr) {
    const auto* from = static_cast<const zplacement*>(taken->placement);
    // Leads from the clicked one-up back to the design's own position; joined with another
    // one-up's transform it gives the move between the two. For one-ups merely shifted to x 100
    // and x 400, that move is 300 in x.
    const ztransform_tag back = invertedtrans(from->transform);
    std::vector<const void*> seen;
    for (const zpathlist* o = layout->oneups; o != nullptr; o = o->next) {
      const auto* to = static_cast<const zplacement*>(o->placement);
      // Several entries of the list may share one placement, and each placement gets a single
      // group.
      if (to == nullptr || to->document != from->document ||
          std::find(seen.begin(), seen.end(), o->placement) != seen.end())
        continue;
      seen.push_back(o->placement);
      const ztransform_tag t = composedtrans(back, to->transform);
      if (!acceptedmove(t, congruent)) continue;
      zitemgroup* g = allocitemgroup();
      std::memset(g, 0, sizeof *g);
      g->items = icopyitemlist_impl(area, nullptr);
      itransitemlist_impl(&t, g->items);
      itemlistextent(g->items, &g->extent);
      g->transform = t;
      g->uservals[0] = 1;
      g->user = const_cast<zpathlist*>(o);
      if (hit != nullptr && o->placement == taken->placement) *hit = g;
      appenditemgroup(g, &places);
    }
    idelitemlist_impl(&area);
  }
  // The one-ups go with the record read here.
  if (layout == &own) {
    for (zitemgroup* g = places; g != nullptr; g = g->next) g->user = nullptr;
    freerubbercontext(&own);
  }
  // Reached with places still null, since no one-up held the point. The pointer is merely compared
  // with null, because the record it led into may have been freed above.
  if (taken == nullptr && (area = dieloopat(doc, nullptr, point)) != nullptr) {
    // A die without one-ups: the die loop round the point on its congruent
    // places.
    places = findCongruentPlacements(doc, congruent, 1, 0.0f, area);
    // With no congruent places found, the loop is still returned where it stands.
    if (places == nullptr) places = identityplacement(area);
    for (zitemgroup* g = places; g != nullptr; g = g->next) {
      g->items = icopyitemlist_impl(area, nullptr);
      itransitemlist_impl(&g->transform, g->items);
      if (hit != nullptr && sametransform(&g->transform, &identitytrans)) *hit = g;
    }
    idelitemlist_impl(&area);
  }
  return places;
}

void deleteRubberArea(zdoc_tag* doc, zview_tag* view, int congruent, zcoord_tag* point) {
  if (doc == nullptr || point == nullptr) return;
  beginrubberedit(doc, view);
  saverubbertypes(doc, 0);
  // All rubber types and the cover are saved whole up front, which is why the deletions below pass
  // false for record.
  if (zitemtree* cover = rubbertree::cover(doc)) undosavesection(doc, cover);
  zitemgroup* hit = nullptr;
  zitemgroup* places = getAreaPlacements(doc, congruent, nullptr, *point, &hit);
  for (zitemgroup* g = places; g != nullptr; g = g->next) {
    deleteRubberInLoop(doc, g->items, false);
    deleteCoverInLoop(doc, g->items, false);
  }
  freeitemgroups(places);
  renamerubberelmts(doc, -1, false);
  if (zitemtree* cover = rubbertree::cover(doc)) undorecordnode(doc, cover);
  undorubbertypes(doc, 0, true);
  endrubberedit();
}
