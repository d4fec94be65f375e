// The bars of the blanking grid: one chain of lines per sub-section of
// ":BLKFRAME:GRID", extended by further sub-sections, so that the edits
// work on a bar's final sub-section.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

// Answers questions about the bars of the blanking grid and reverses one of them. The start and
// end queries read the section whose path they are given, while the restart query and the reversal
// first follow the path to the bar's final sub-section. The restart query accepts only lines of
// type 0, and the start and end queries take lines of whatever type. Reversing replaces the
// sub-section by a new one under the same name, so pointers into the old one are dead afterwards.
const zlineitem* barline(const zitem* i) {
  if (i == nullptr || i->type != ITEM_LINE) return nullptr;
  const auto* l = static_cast<const zlineitem*>(i);
  return l->typecode == 0 ? l : nullptr;
}

// The path copied into a full buffer and extended to its final sub-section.
bool finalpath(zdoc_tag* doc, const char* path, char* out) {
  // The length is tested before the copy, because out must hold kBlkPathSize characters and is
  // extended in place. A path that fills the buffer without a terminator is refused.
  if (path == nullptr || strnlen(path, kBlkPathSize) >= static_cast<size_t>(kBlkPathSize)) return false;
  std::strcpy(out, path);
  return GetFinalSubSection(doc, out) == 1;
}

struct currentpair {
  currentpair(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~currentpair() { isetcurrdocview(nullptr, nullptr); }
};

}  // namespace

int GetGridBarStart(zdoc_tag* doc, char* path, zcoord_tag* start) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr || start == nullptr) return 0;
  zitem* items = nullptr;
  gettreeitems(s, &items);
  // The first line in list order decides, whatever item types stand before it.
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
      *start = {g.startx, g.starty};
      return 1;
    }
  return 0;
}

int GetGridBarEnd(zdoc_tag* doc, char* path, zcoord_tag* end) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr || end == nullptr) return 0;
  zitem* items = nullptr;
  gettreeitems(s, &items);
  const zlineitem* last = nullptr;
  // Runs through the whole list, so the last line wins even when other items follow it.
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) last = static_cast<const zlineitem*>(i);
  if (last == nullptr) return 0;
  *end = {last->geom.endx, last->geom.endy};
  return 1;
}

int GetGridBarRestartInfo(zdoc_tag* doc, char* path, short itemNumber, zcoord_tag* start, zcoord_tag* end,
                          char* reference) {
  if (doc == nullptr || start == nullptr || end == nullptr) return 0;
  char final[kBlkPathSize];
  if (!finalpath(doc, path, final)) return 0;
  zitemtree* s = FindSectionByPath(doc, final);
  if (s == nullptr) return 0;
  const int h = lastitemnum(s);
  const zlineitem* used = barline(GetLeafItems(s, h));
  // The highest-numbered item must be a bar line even if the caller asks for another item;
  // otherwise there is nothing to restart from.
  if (used == nullptr) return 0;
  bool other = false;
  // A number that is not positive or names no bar line falls back to the last line without an
  // error.
  if (const zlineitem* n = itemNumber > 0 ? barline(GetLeafItems(s, itemNumber)) : nullptr) {
    used = n;
    other = itemNumber != h;
  }
  *start = {used->geom.startx, used->geom.starty};
  *end = {used->geom.endx, used->geom.endy};
  if (reference != nullptr) {
    // Item numbers are shown in hundredths: item 200 of a bar ending at 500 gives "2.00..5.00",
    // and the last item alone "5.00". The caller's buffer needs kBlkPathSize + 40 characters.
    if (other)
      std::snprintf(reference, kBlkPathSize + 40, "(%s,%.2f..%.2f)", final, itemNumber / 100.0, h / 100.0);
    else
      std::snprintf(reference, kBlkPathSize + 40, "(%s,%.2f)", final, h / 100.0);
  }
  return 1;
}

int IsGridBarValid(zdoc_tag* doc, char* path) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (doc == nullptr || s == nullptr) return 0;
  zitemtree* grid = FindSectionByPath(doc, ":BLKFRAME:GRID");
  // Without a grid section there is nothing to cross, so the bar passes.
  if (grid == nullptr) return 1;
  return SectionsCross(s, grid, 0) ? 0 : 1;
}

int ReverseGridBar(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path) {
  if (doc == nullptr) return 0;
  currentpair pair(doc, view);
  char final[kBlkPathSize], parentpath[kBlkPathSize], name[kBlkPathSize];
  if (!finalpath(doc, path, final) || !SplitSectionPath(final, parentpath, name)) return 0;
  zitemtree* s = FindSectionByPath(doc, final);
  zitemtree* parent = FindSectionByPath(doc, parentpath);
  if (s == nullptr || parent == nullptr || s->header == nullptr) return 0;
  zitem* own = nullptr;
  gettreeitems(s, &own);
  // Copied first, because the section and its items are deleted before the new one is built.
  zitem* copies = icopyitemlist_impl(own, nullptr);
  if (copies == nullptr) return 0;
  // Taken while the old section still counts, so the new number lies beyond it: after 300 comes
  // 400. The limit is tested before anything is removed, and a refusal leaves the bar as it was.
  const int number = lastitemnum(parent) + 100;
  if (number > kMaxItemNumber) {
    idelitemlist_impl(&copies);
    return 0;
  }
  // The header values are saved now because the header goes with the section. The stroke width
  // loses its fraction: 2.7 comes back as 2.
  const int16_t code = s->header->classcode;
  const int16_t stroke = s->header->stroke;
  const float strokewidth = std::trunc(s->header->strokewidth);
  // Must precede the unlinking, while the old section is still whole and in its place.
  RecordOldSecForUndo(doc, view, hints, s);
  unlinktreenode(s);
  ideletetree_impl(&s);
  reverseitemlist(&copies);
  zitemtree* tree = nullptr;
  treeadditems(doc, copies, 0, &tree);
  if (tree == nullptr) return 0;
  // The parent is looked up again by path after the deletion, not through the earlier pointer.
  parent = FindSectionByPath(doc, parentpath);
  // The old name is used again, so the path still leads to the bar although its number has
  // changed.
  addsectionnode(tree, name, number, parent);
  tree->header->classcode = code;
  tree->header->stroke = stroke;
  tree->header->strokewidth = strokewidth;
  tree->header->parentnode = parent;
  updateancestors(tree);
  RecordNewSecForUndo(doc, view, hints, tree);
  clearmsg();
  return 1;
}
