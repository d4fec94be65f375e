/*
 * Gives the pieces nested on the rubber sheets the element number of the die piece they match in
 * shape, and hands this and the separator placement to the core as hooks. The renaming expands the
 * outlines of one type at a time, turns each by its longest line and notes its size. The nested
 * pieces of that type's sheets are then copied, turned the same way and compared with those
 * outlines, by size first and then by shape. Both sides need the same turn, because the comparison
 * supplies a shift and no rotation. Only section names change; the nested items stay as they are.
 */
#include "mfg/rubber/rubberlayoutnames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubbercongruent.h"
#include "core/mfg/rubberpieceprep.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/undoexec.h"
#include "core/model/undorecords.h"
#include "mfg/rubber/rubber.h"
#include "core/mfg/rubberexpand.h"
#include "mfg/rubber/rubberseparators.h"

namespace {

constexpr float kTol = 0.005f;

// The name is a fixed field of ten characters with no terminator to rely on, so it is taken by
// length and its trailing blanks and nulls are cut. Without that "RUBBER" would not compare equal
// to its padded form.
std::string nameof(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return {};
  std::string s(n->header->name, 10);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

zitemtree* child(zitemtree* parent, const char* name) {
  zitemtree* found = nullptr;
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && nameof(n) == name) found = n;
  });
  return found;
}

// Other item types are skipped, so they have no part in the comparison. The caller owns the copy
// and may turn it without moving the sheet's own items.
zitem* copyitems(zitemtree* node) {
  zitem* held = nullptr;
  gettreeitems(node, &held);
  zitem* out = nullptr;
  for (const zitem* it = held; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&out, c);
  }
  return out;
}

void sizeof_(const zitem* list, float* w, float* h, zsize_tag* e) {
  itemlistextent(list, e);
  *w = e->xmax - e->xmin;
  *h = e->ymax - e->ymin;
}

void replaceseparators(zdoc_tag* doc, int typeindex, zitem** chain) {
  zRubberParams params;
  zRubberTypeSelect* sels = nullptr;
  zRubberType* types = nullptr;
  int ns = 0, nt = 0;
  readrubberparams(doc, &params, &sels, &ns, &types, &nt);
  replacechainseparators(doc, &params, sels, ns, types, nt, typeindex, chain);
  std::free(sels);
  std::free(types);
}

void placeautoseparators(zdoc_tag* doc, const zRubberParams* params, const zitem* avoid, const zRubberTypeSelect* sels,
                         int count, const zRubberType* types, int typecount, zitemgroup* groups) {
  placerubberseparators(doc, params, avoid, sels, count, types, typecount, false, 0, groups);
}

}  // namespace

void alignlongestitem(zitem* list) {
  const zitem* longest = nullptr;
  float best = -1;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const float l = asline(it)->geom.length;
    // A later line must be longer by more than the tolerance, so of nearly equal lines the first
    // in the list wins: 50.004 does not replace 50.000.
    if (longest == nullptr || l > best + kTol) {
      longest = it;
      best = l;
    }
  }
  if (longest == nullptr) return;
  const zcoord_tag a = laserpath::startof(longest), b = laserpath::endof(longest);
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (len <= 0) return;
  const float u = (b.x - a.x) / len, v = (b.y - a.y) / len;
  // Rotation by the line's negative angle. A line going straight up has u 0 and v 1, which takes
  // (0, 10) to (10, 0).
  const ztransform_tag t{0, 0, u, v, -v, u};
  for (zitem* it = list; it != nullptr; it = it->next) itranspitem_impl(&t, it);
}

// The result is an index into the shapes, not an element number. The size test comes first to
// spare most shapes the item by item comparison.
int matchrubberoutline(const zrubbershape* shapes, int count, const zitem* list) {
  if (shapes == nullptr || list == nullptr) return -1;
  float w = 0, h = 0;
  zsize_tag e;
  sizeof_(list, &w, &h, &e);
  for (int k = 0; k < count; ++k) {
    const zrubbershape& s = shapes[k];
    if (s.outline == nullptr || std::fabs(s.width - w) >= kTol || std::fabs(s.height - h) >= kTol) continue;
    zsize_tag se;
    itemlistextent(s.outline, &se);
    const ztransform_tag t{e.xmin - se.xmin, e.ymin - se.ymin, 1, 0, 0, 1};
    if (translistscongruent(s.outline, &t, list)) return k;
  }
  return -1;
}

void renumberrubberlayout(zdoc_tag* doc, int typeindex, bool undo) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  freerubbercutlist(doc);
  int count = 0;
  zRubberElmt* records = igetRubberElmts_impl(doc, &count);
  clearmsg();
  zitemtree* rubber = child(doc->rootsection, "RUBBER");
  zitemtree* rlayout = child(doc->rootsection, "RLAYOUT");
  const int last = rubber != nullptr ? maxrubbertype(rubber) : 0;
  for (int t = std::max(typeindex, 0); t < last && rlayout != nullptr; ++t) {
    // The nested pieces of this type's sheets.
    std::vector<zitemtree*> nested;
    foreachsectionentry(rlayout, [&](zitemtree* sheet) {
      int k = 0, rt = 0;
      // Sheet names count types from 1 and the loop from 0: "S4RT2" belongs to t = 1. The sheet
      // number is read just to get past it.
      if (sheet->header == nullptr || std::sscanf(nameof(sheet).c_str(), "S%dRT%d", &k, &rt) != 2 || rt != t + 1)
        return;
      foreachsectionentry(sheet, [&](zitemtree* p) {
        if (p->header != nullptr && nameof(p).rfind('R', 0) == 0) nested.push_back(p);
      });
    });
    std::vector<zrubbershape> shapes;
    for (int r = 0; r < count; ++r) {
      if (records[r].rtindex != t || records[r].elmt == nullptr) continue;
      int pn = 0, element = 0;
      if (std::sscanf(nameof(records[r].elmt).c_str(), "R%dN%d", &pn, &element) != 2) continue;
      int changed = 0;
      zitem* outline = iexpandRubberOutline_impl(doc, records[r].elmt, &changed);
      alignlongestitem(outline);
      zsize_tag e;
      zrubbershape s{element, outline, 0, 0};
      sizeof_(outline, &s.width, &s.height, &e);
      shapes.push_back(s);
    }
    // With no shapes for the type the old names stay, rather than all being set to element 0.
    if (!shapes.empty() && !nested.empty()) {
      for (zitemtree* p : nested) {
        zitem* mine = copyitems(p);
        alignlongestitem(mine);
        const int k = matchrubberoutline(shapes.data(), static_cast<int>(shapes.size()), mine);
        idelitemlist_impl(&mine);
        const std::string old = nameof(p);
        int pn = 0, en = 0;
        // One number is enough here, so a piece named "R3" is taken as well and becomes "R3N5"
        // when it matches element 5, or "R3N0" when nothing matches.
        if (std::sscanf(old.c_str(), "R%dN%d", &pn, &en) < 1) continue;
        char name[32];
        std::snprintf(name, sizeof name, "R%dN%d", pn, k >= 0 ? shapes[static_cast<size_t>(k)].element : 0);
        std::string fresh = name;
        // A group letter after the numbers stays.
        const char letter = old.empty() ? ' ' : old.back();
        // The test on the position of N keeps a name that ends in its own N, such as "R3N", from
        // having that N taken for a group letter.
        if (letter >= 'A' && letter <= 'Z' && old.find('N') + 1 < old.size()) fresh += letter;
        // A name too long for the field is left as it was, since cutting it would give a wrong
        // number.
        if (fresh.size() > 10) continue;
        fresh.resize(10, ' ');
        if (std::memcmp(fresh.data(), p->header->name, 10) == 0) continue;
        // The section is saved before the write because undo needs the old name.
        if (undo) undosavesection(doc, p);
        std::memcpy(p->header->name, fresh.data(), 10);
        // Redo must find the new name as well as undo the old.
        if (undo) undorecordnode(doc, p);
      }
    }
    for (zrubbershape& s : shapes) idelitemlist_impl(&s.outline);
  }
  freerubberelmts(&records);
}

void installrubberlayouthooks() {
  const zrubberlayouthooks hooks{replaceseparators, renumberrubberlayout};
  setrubberlayouthooks(&hooks);
  setrubberseparatorplacer(placeautoseparators);
}
