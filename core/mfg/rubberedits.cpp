/*
 * Finds the congruent copies of a rubber element, renumbers the type sections, and handles doubled
 * split lines, the cut list and rule thickness. The congruence mode is only stored here;
 * congruentrubberelements works with the mode its caller passes in. A recorded renumbering runs in
 * a fixed order: before-images, release of the cut list, numbering, then the after-record.
 * extractdoublesplits and restoresplitlines are counterparts: the first reduces each out-and-back
 * pair to a single line, the second puts the line back with a new reversed copy.
 */
#include "core/mfg/rubberedits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/style/ruletypes.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbersections.h"

namespace {

// Congruent editing is on at start, in all four orientations.
int gcongruentmode = 3;

constexpr float kSameSize = 0.03f;
constexpr float kSamePoint = 0.005f;

// Whether the name reads as a piece and element number; the element
// number when it does.
bool piecenumbers(const zitemtree* elmt, int* element) {
  if (elmt == nullptr || elmt->header == nullptr) return false;
  // The header name is ten characters without a terminator, so one is added before scanning.
  char name[11];
  std::memcpy(name, elmt->header->name, 10);
  name[10] = '\0';
  int k = 0, n = 0;
  // Both numbers must be read: "R12N3" gives element 3, while "R12" and "RT5" are refused. Text
  // after the second number is ignored.
  if (std::sscanf(name, "R%dN%d", &k, &n) != 2) return false;
  if (element != nullptr) *element = n;
  return true;
}

bool hasshapenumber(const zitemtree* elmt) {
  int n = 0;
  return piecenumbers(elmt, &n) && n > 0;
}

zitem* copyofitems(zitemtree* section) {
  zitem* items = nullptr;
  gettreeitems(section, &items);
  return icopyitemlist_impl(items, nullptr);
}

zitemgroup* newgroup(zitemtree* node, const ztransform_tag& t) {
  zitemgroup* g = allocitemgroup();
  g->items = nullptr;
  g->extent = node->extent;
  g->transform = t;
  // The group only points at the node; the section tree keeps owning it.
  g->user = node;
  std::memset(g->uservals, 0, sizeof g->uservals);
  g->uservals[0] = node->firstnum;
  std::memset(g->userreals, 0, sizeof g->userreals);
  g->next = nullptr;
  return g;
}

bool straight221(const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return false;
  const zlineitem* l = static_cast<const zlineitem*>(item);
  // A line counts as straight when it has no positive radius or no sweep.
  return l->typecode == 221 && (l->geom.radius <= 0.0f || l->geom.sweep == 0.0f);
}

bool sameplace(zcoord_tag a, zcoord_tag b) { return pointdistance(a, b) < kSamePoint; }

zitemtree* rubbersection(zdoc_tag* doc) {
  zitemtree* found = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    // All ten characters are compared, padding blanks included, so a longer name that begins alike
    // does not match. The first match is kept, as the walk runs on to the end.
    if (found == nullptr && n->header != nullptr && n->kind != TREE_INCLUDE &&
        std::memcmp(n->header->name, "RUBBER    ", 10) == 0)
      found = n;
  });
  return found;
}

}  // namespace

void setrubbercongruent(int mode) { gcongruentmode = mode; }
int rubbercongruent() { return gcongruentmode; }

zitemgroup* congruentrubberelements(zdoc_tag* doc, int mode, zitemtree* elmt) {
  if (elmt == nullptr || elmt->header == nullptr) return nullptr;
  // A member of a group stands for its group.
  if (!piecenumbers(elmt, nullptr) && elmt->header->parentnode != nullptr) elmt = elmt->header->parentnode;
  // From here on every way out gives at least the element itself; none comes back only for an
  // element without a header.
  if (mode <= 0 || !hasshapenumber(elmt)) return newgroup(elmt, identitytrans);
  const int type = rubbertypeofelement(elmt);
  // Type numbers count from 1 and section indexes from 0, so type 3 is looked up at index 2. An
  // element without a type is searched among its siblings.
  zitemtree* section = type > 0 ? getrubbertypesection(doc, type - 1) : elmt->header->parentnode;
  if (section == nullptr) return newgroup(elmt, identitytrans);
  const zsize_tag a = elmt->extent;
  const float w = a.xmax - a.xmin, h = a.ymax - a.ymin;
  const float acx = (a.xmin + a.xmax) / 2, acy = (a.ymin + a.ymax) / 2;
  const int variants = mode == 1 ? 1 : (mode == 2 ? 2 : 4);
  zitem* mine = copyofitems(elmt);
  zitemgroup* list = nullptr;
  foreachsectionentry(section, [&](zitemtree* c) {
    // A piece that the numbering matched to no element (N0) is still a
    // piece of the type and may be a copy.
    if (c->header == nullptr || c->kind == TREE_INCLUDE || !piecenumbers(c, nullptr)) return;
    const zsize_tag& b = c->extent;
    // Mirrors and half turns keep width and height, so one size test serves all four variants and
    // spares copying and comparing the items of pieces that cannot fit.
    if (std::fabs((b.xmax - b.xmin) - w) >= kSameSize || std::fabs((b.ymax - b.ymin) - h) >= kSameSize) return;
    // The element is entered with the identity without a comparison, so a symmetrical piece cannot
    // receive a mirrored transform onto itself.
    if (c == elmt) {
      appenditemgroup(newgroup(c, identitytrans), &list);
      return;
    }
    // Identity, mirror in x, mirror in y, half turn, each followed by the
    // move of the piece's extent centre onto the copy's; a variant fits only
    // when it gives the copy's items exactly, rule type for rule type.
    const float bcx = (b.xmin + b.xmax) / 2, bcy = (b.ymin + b.ymax) / 2;
    const float signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    zitem* theirs = copyofitems(c);
    for (int o = 0; o < variants; ++o) {
      // The move follows the mirroring, so the signed centre is subtracted. With the element's
      // centre at x = 10 and the copy's at 50, a mirror in x gives a move of 60, and 10 goes to
      // -10 + 60 = 50.
      const ztransform_tag t{bcx - signs[o][0] * acx, bcy - signs[o][1] * acy, signs[o][0], 0, 0, signs[o][1]};
      // The first variant that fits is taken, so the plain move wins over a mirror where both
      // would do.
      if (translistsequalset(mine, &t, theirs)) {
        appenditemgroup(newgroup(c, t), &list);
        break;
      }
    }
    idelitemlist_impl(&theirs);
  });
  idelitemlist_impl(&mine);
  return list != nullptr ? list : newgroup(elmt, identitytrans);
}

void saverubbertypes(zdoc_tag* doc, int typeindex) {
  zitemtree* rubber = rubbersection(doc);
  if (rubber == nullptr) return;
  const int last = maxrubbertype(rubber);
  // The index counts from 0 and the names from 1: index 2 starts at RT3.
  for (int t = typeindex + 1; t <= last; ++t) {
    char name[24];
    // The number is padded to eight places, which makes the ten characters of a header name.
    std::snprintf(name, sizeof name, "RT%-8d", t);
    foreachsectionentry(rubber, [&](zitemtree* n) {
      if (n->header != nullptr && n->firstnum < kRubberTypeNumberLimit &&
          std::memcmp(n->header->name, name, 10) == 0)
        undosavesection(doc, n);
    });
  }
}

void renamerubberelmts(zdoc_tag* doc, int typeindex, bool record) {
  if (doc == nullptr) return;
  if (typeindex < 0) typeindex = 0;
  // The images must be taken before the numbering changes any name.
  if (record) saverubbertypes(doc, typeindex);
  freerubbercutlist(doc);
  int count = 0;
  zRubberElmt* records = igetRubberElmts_impl(doc, &count);
  // The records are not used here; the call is made for the names it gives.
  freerubberelmts(&records);
  // Numbering that could not run leaves the old names; the edit itself
  // stands.
  clearmsg();
  if (record) undorubbertypes(doc, typeindex, true);
}

zitem* extractdoublesplits(zitem** list) {
  zitem* out = nullptr;
  zitem* outtail = nullptr;
  if (list == nullptr) return nullptr;
  zitem** slot = list;
  while (*slot != nullptr) {
    zitem* a = *slot;
    zitem* b = a->next;
    if (b != nullptr && straight221(a) && straight221(b)) {
      zcoord_tag as, ae, bs, be;
      itemstartpt(a, &as);
      itemendpt(a, &ae);
      itemstartpt(b, &bs);
      itemendpt(b, &be);
      // Opposite directions mean that each line starts where the other ends.
      if (sameplace(as, be) && sameplace(ae, bs)) {
        *slot = b->next;
        b->next = nullptr;
        ideleteitem_impl(&b);
        a->next = nullptr;
        if (outtail == nullptr) out = a;
        else outtail->next = a;
        outtail = a;
        // The slot already holds the item behind the pair, so it is examined next without moving
        // on.
        continue;
      }
    }
    slot = &a->next;
  }
  return out;
}

void restoresplitlines(zitem** splits, zitem** outline) {
  if (splits == nullptr || outline == nullptr) return;
  zitem** slot = splits;
  while (*slot != nullptr) {
    zitem* s = *slot;
    zcoord_tag start;
    itemstartpt(s, &start);
    bool on = false;
    // The outline is walked afresh for each split, including lines added just before. A split that
    // starts on an earlier restored one is therefore placed too, if it comes later in the list.
    for (const zitem* it = *outline; it != nullptr && !on; it = it->next) on = pointnearitem(start, it, kSamePoint);
    if (!on) {
      slot = &s->next;
      continue;
    }
    *slot = s->next;
    s->next = nullptr;
    zitem* back = icopyitem_impl(s);
    back->next = nullptr;
    reverseitem(back);
    appenditem(outline, s);
    appenditem(outline, back);
  }
}

void setrubbercutlist(zdoc_tag* doc, int count) {
  if (doc == nullptr) return;
  freerubbercutlist(doc);
  if (count <= 0) return;
  doc->rubbercutlist = static_cast<int16_t*>(std::calloc(static_cast<size_t>(count), sizeof(int16_t)));
  // A failed allocation leaves the count at 0, so the count never promises entries that are not
  // there.
  doc->rubbercutcount = doc->rubbercutlist != nullptr ? count : 0;
}

void freerubbercutlist(zdoc_tag* doc) {
  if (doc == nullptr) return;
  std::free(doc->rubbercutlist);
  doc->rubbercutlist = nullptr;
  doc->rubbercutcount = 0;
}

float getrulethickness(zdoc_tag* doc, const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return 0.0f;
  const int code = static_cast<const zitemhdr*>(item)->typecode;
  if (doc != nullptr && isspecialcode(code)) {
    const zruletype* r = findruletype(doc, code);
    if (r != nullptr && r->width >= 0.005f) return r->width;
  }
  // Special rules without a usable width also arrive here. Pointage 2 gives 0.7112.
  const int16_t p = item->type == ITEM_LINE ? static_cast<const zlineitem*>(item)->pointage
                                            : static_cast<const zbezieritem*>(item)->pointage;
  return p == 255 ? 0.5334f : static_cast<float>(p) * 0.3556f;
}
