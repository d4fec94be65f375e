// Finding, making, emptying and copying the sections of the blanking layers,
// and the undo brackets every blanking edit runs in.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/blanking.h"
#include "core/mfg/elementrepeat.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

// The path when it ends inside its buffer, else none.
bool boundedpath(const char* path, char* out) {
  if (path == nullptr) return false;
  const size_t n = strnlen(path, kBlkPathSize);
  // No terminator within the buffer size means no usable path. The output must have room for
  // kBlkPathSize characters, and it is not written when the result is false.
  if (n >= static_cast<size_t>(kBlkPathSize)) return false;
  std::memcpy(out, path, n);
  out[n] = '\0';
  return true;
}

// A section name of the header, up to its first blank.
void headername(const zsechead* h, char* out) {
  // Names of ten characters fill the field without a terminator, so the count is the limit and the
  // output needs eleven bytes.
  int n = 0;
  while (n < 10 && h->name[n] != ' ' && h->name[n] != '\0') {
    out[n] = h->name[n];
    ++n;
  }
  out[n] = '\0';
}

// Also demands a header, so callers may read the class code after this test without another check.
bool issection(const zitemtree* n) { return n != nullptr && n->kind != TREE_LEAF && n->header != nullptr; }

// Holds the given pair current for the call and restores the default pair.
struct currentpair {
  currentpair(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~currentpair() { isetcurrdocview(nullptr, nullptr); }
};

// Both ends of a range belong to it. An empty list matches nothing, so callers must test for a
// missing filter first and not pass it on here.
bool inranges(const zselblock* b, int v) {
  for (; b != nullptr; b = b->nextrange)
    if (v >= b->u.i.rangefrom && v <= b->u.i.rangeto) return true;
  return false;
}

// One-ups are includes: their designs' items are taken as placed, through
// every include on the way down (nested no deeper than this).
constexpr int kMaxIncludeDepth = 16;

// Walks a tree and appends copies of its lines and beziers that pass the filters. cls is the class
// code of the nearest section above, and placed is the transform gathered from the includes on the
// way down, null outside of any include.
void collect(zitemtree* node, int16_t cls, const zselblock* types, const zselblock* classes,
             const zsize_tag* window, const ztransform_tag* placed, int depth, zitem** head, zitem** tail) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    const zitem* item = node->item;
    if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return;
    const auto* h = static_cast<const zitemhdr*>(item);
    if (types != nullptr && !inranges(types, h->typecode)) return;
    if (classes != nullptr && !inranges(classes, cls)) return;
    zitem* copy = icopyitem_impl(item);
    if (copy == nullptr) return;
    // The copy is moved to its placed position before the window test, because the window is given
    // in the coordinates of the outer document.
    if (placed != nullptr) itranspitem_impl(placed, copy);
    if (window != nullptr) {
      zsize_tag e;
      iitemextent_impl(copy, &e);
      if (!extentsoverlap(&e, window)) {
        ideleteitem_impl(&copy);
        return;
      }
    }
    appenditemtail(copy, head, tail);
    return;
  }
  // Extents below an include are the design's own: only the include's
  // (already placed) extent can rule a part out.
  if (window != nullptr && placed == nullptr && !isextentempty(&node->extent) &&
      !extentsoverlap(&node->extent, window))
    return;
  // A header replaces the class code for everything below it, while nodes without one pass on what
  // they received.
  const int16_t inner = node->header != nullptr ? node->header->classcode : cls;
  if (node->kind == TREE_INCLUDE) {
    const zplacement* p = node->header != nullptr ? node->header->placement : nullptr;
    // The depth limit also ends the walk when a document includes itself directly or through
    // others.
    if (p == nullptr || p->document == nullptr || p->document->rootsection == nullptr || depth >= kMaxIncludeDepth)
      return;
    ztransform_tag t = p->transform;
    // For nested includes, the design's own placement is combined with the placement of the design
    // around it, so that items land in the outermost document.
    if (placed != nullptr) iaddtrans_impl(p->transform, *placed, &t);
    const zitemtree* root = p->document->rootsection;
    // The walk enters the root's children and not the root itself. The include's class code
    // therefore holds for items directly in the design.
    collect(root->left, inner, types, classes, window, &t, depth + 1, head, tail);
    collect(root->right, inner, types, classes, window, &t, depth + 1, head, tail);
    return;
  }
  collect(node->left, inner, types, classes, window, placed, depth, head, tail);
  collect(node->right, inner, types, classes, window, placed, depth, head, tail);
}

}  // namespace

// ---------------------------------------------------------------- helpers

int SplitSectionPath(const char* path, char* parent, char* last) {
  char p[kBlkPathSize];
  // The outputs are emptied first, so a failed split leaves two empty strings. Either output may
  // be null.
  if (parent != nullptr) parent[0] = '\0';
  if (last != nullptr) last[0] = '\0';
  if (!boundedpath(path, p) || p[0] == '\0') return 0;
  // Splits at the last colon: ":A:B" gives ":A" and "B". ":A" gives an empty parent, which
  // FindSectionByPath reads as the root.
  char* colon = std::strrchr(p, ':');
  if (colon == nullptr) return 0;
  const size_t lastlen = std::strlen(colon + 1);
  if (lastlen == 0 || lastlen > static_cast<size_t>(kBlkMaxMadeName)) return 0;
  if (last != nullptr) std::memcpy(last, colon + 1, lastlen + 1);
  *colon = '\0';
  if (parent != nullptr) std::memcpy(parent, p, std::strlen(p) + 1);
  return 1;
}

zitemtree* FindSectionByPath(zdoc_tag* doc, const char* path) {
  char p[kBlkPathSize];
  if (doc == nullptr || doc->rootsection == nullptr || !boundedpath(path, p)) return nullptr;
  if (p[0] == '\0' || std::strcmp(p, ":") == 0) return doc->rootsection;
  zitemtree* node = findsection(doc, doc->rootsection, p);
  clearmsg();
  // A path that ends in a leaf counts as not found. The root is let through even without a header,
  // so callers cannot take one for granted.
  return issection(node) || node == doc->rootsection ? node : nullptr;
}

zitemtree* GetOrCreateSection(zdoc_tag* doc, const char* path, int code, int* created) {
  if (created != nullptr) *created = 0;
  // The root is no blanking section.
  if (doc == nullptr || path == nullptr || path[0] == '\0' || std::strcmp(path, ":") == 0) return nullptr;
  // A section that already exists is returned as it is, and the given code is not applied to it.
  if (zitemtree* s = FindSectionByPath(doc, path)) return s;
  // A negative code asks only for an existing section; nothing is made.
  if (code < 0) return nullptr;
  char parentpath[kBlkPathSize], last[kBlkPathSize];
  if (!SplitSectionPath(path, parentpath, last)) return nullptr;
  zitemtree* parent = FindSectionByPath(doc, parentpath);
  if (parent == nullptr) {
    // One missing parent is made on the way, with class code 0. With only ":A" present, ":A:B:C"
    // makes both B and C, while a path that lacks two levels above its last name fails.
    char grandpath[kBlkPathSize], parentname[kBlkPathSize];
    if (!SplitSectionPath(parentpath, grandpath, parentname)) return nullptr;
    zitemtree* grand = FindSectionByPath(doc, grandpath);
    if (grand == nullptr) return nullptr;
    parent = addboardsection(grand, parentname, lastitemnum(grand) + 1, 0);
    if (parent == nullptr) return nullptr;
  }
  zitemtree* s = addboardsection(parent, last, lastitemnum(parent) + 1, static_cast<int16_t>(code));
  if (s == nullptr) return nullptr;
  if (created != nullptr) *created = 1;
  return s;
}

int RecordNewSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* section) {
  // Without an open undo step nothing is recorded and the result is 0, so BeginUndo has to come
  // first.
  if (doc == nullptr || view == nullptr || hints == nullptr || section == nullptr || !doc->undo.stepopen) return 0;
  view->hintsref = hints;
  doc->undo.recording = 1;
  isetcurrdocview(doc, view);
  undorecordnode(doc, section);
  // Recording is switched off afterwards whatever it was before, unlike in RecordOldSecForUndo,
  // which restores the earlier state. The document and view also stay current.
  doc->undo.recording = 0;
  view->hintsref = nullptr;
  return 1;
}

int RecordOldSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* section) {
  // Must be called before the section is changed, because it saves what the section holds at this
  // moment.
  if (doc == nullptr || view == nullptr || hints == nullptr || section == nullptr || !doc->undo.stepopen) return 0;
  view->hintsref = hints;
  const uint8_t was = doc->undo.recording;
  doc->undo.recording = 1;
  isetcurrdocview(doc, view);
  undosavesection(doc, section);
  doc->undo.recording = was;
  view->hintsref = nullptr;
  return 1;
}

zitem* GetLeafItems(zitemtree* section, int itemnum) {
  if (section == nullptr) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(section, itemnum, &node);
  // A node with a header is a section and yields nothing here. The item returned still belongs to
  // the tree, so the caller must not free it.
  if (node == nullptr || node->header != nullptr || node->kind != TREE_LEAF) return nullptr;
  return node->item;
}

zitem* CopyLineItems(const zitem* items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE)
      if (zitem* c = icopyitem_impl(i)) appenditemtail(c, &head, &tail);
  return head;
}

zitem* CollectSectionItems(zdoc_tag* doc, const char* path, const char* ruletypes, const char* classes,
                           const zsize_tag* window) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) {
    clearmsg();
    return nullptr;
  }
  // A null or empty text leaves the filter null, which collect reads as no restriction.
  zselblock* types = ruletypes != nullptr && ruletypes[0] != '\0' ? parserangetext(ruletypes, 0) : nullptr;
  zselblock* cls = classes != nullptr && classes[0] != '\0' ? parserangetext(classes, 0) : nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Items that hang directly in the section are filtered by the section's own class code, or by 0
  // without a header.
  const int16_t own = s->header != nullptr ? s->header->classcode : 0;
  collect(s->left, own, types, cls, window, nullptr, 0, &head, &tail);
  collect(s->right, own, types, cls, window, nullptr, 0, &head, &tail);
  freeselranges(&types);
  freeselranges(&cls);
  clearmsg();
  return head;
}

zitem* CollectLayoutItems(zdoc_tag* doc) { return CollectSectionItems(doc, "L1", "1", "0..2,1000..", nullptr); }

bool NodeExtentsOverlap(const zitemtree* a, const zitemtree* b) {
  if (a == nullptr || b == nullptr || isextentempty(&a->extent)) return false;
  // Extents that only touch count as overlapping: one that ends at x 10 meets one that starts at x
  // 10.
  return !(a->extent.xmax < b->extent.xmin || b->extent.xmax < a->extent.xmin || a->extent.ymax < b->extent.ymin ||
           b->extent.ymax < a->extent.ymin);
}

bool OverlapsComponent(zitemtree* tree, zitemtree* section, bool byitems) {
  if (tree == nullptr || section == nullptr) return false;
  bool hit = false;
  foreachsectionentry(section, [&](zitemtree* sub) {
    // After the first hit the remaining entries are passed over, and entries that are not sections
    // never count.
    if (hit || !issection(sub)) return;
    if (!byitems) {
      hit = NodeExtentsOverlap(tree, sub);
      return;
    }
    // By items, only the extent of the sub-section's lines is compared, so a dimension or another
    // item that sticks out causes no hit. The probe is a bare node that serves to carry this
    // extent.
    zitemtree probe{};
    zitem* all = nullptr;
    gettreeitems(sub, &all);
    zitem* lines = CopyLineItems(all);
    itemlistextent(lines, &probe.extent);
    idelitemlist_impl(&lines);
    hit = NodeExtentsOverlap(tree, &probe);
  });
  return hit;
}

bool PointInBox(float x, float y, float xmin, float xmax, float ymin, float ymax) {
  return xmin <= x && x <= xmax && ymin <= y && y <= ymax;
}

int GetSizeOfSection(zdoc_tag* doc, char (*path)[551], zsize_tag* box) {
  if (doc == nullptr || path == nullptr || box == nullptr) return 0;
  zitemtree* s = FindSectionByPath(doc, *path);
  if (s == nullptr) return 0;
  *box = s->extent;
  return 1;
}

float DistanceFromLayout(zdoc_tag* doc, zcoord_tag pt) {
  // A result of -1 means that no distance could be found. A real distance is never negative, so
  // callers can tell the two apart.
  if (doc == nullptr) return -1;
  zitem* outline = CollectLayoutItems(doc);
  if (outline == nullptr) return -1;
  zcoord_tag near{};
  float position = 0;
  // The hit points into the collected list, which is freed on the next line. After that it may
  // only be compared with null; the distance uses the copied point.
  const zitem* hit = nearestlinepos(outline, pt, &near, &position);
  idelitemlist_impl(&outline);
  if (hit == nullptr) return -1;
  return std::hypot(pt.x - near.x, pt.y - near.y);
}

// ---------------------------------------------------------------- undo brackets

void BeginUndo(zdoc_tag* doc, zview_tag* view) {
  isetcurrdocview(doc, view);
  if (doc == nullptr) return;
  // A new step begins only when undo is on and none is open, so a call inside an open step adds to
  // that step.
  if (doc->undo.undoon && !doc->undo.stepopen) beginundostep(doc);
  openundostep(doc);
  // Recording starts switched off, and the two record functions turn it on just for the section
  // they are given.
  doc->undo.recording = 0;
}

void EndUndo(zdoc_tag* doc, zview_tag* view) {
  // The pair must be current while the step is closed and is released afterwards, even without a
  // document.
  isetcurrdocview(doc, view);
  if (doc != nullptr) endundostep(doc);
  isetcurrdocview(nullptr, nullptr);
}

int NewSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path) {
  zitemtree* s = FindSectionByPath(doc, path);
  // Passes on the result of the recording, so 0 can mean a missing section or no open step.
  return s != nullptr ? RecordNewSecForUndo(doc, view, hints, s) : 0;
}

int NewSectionForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path) {
  currentpair pair(doc, view);
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return 0;
  // Here the result tells only that the section exists, whether or not a step was open to record
  // it. The pair is released on return, which NewSecForUndo does not do.
  RecordNewSecForUndo(doc, view, hints, s);
  return 1;
}

int OldSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path) {
  zitemtree* s = FindSectionByPath(doc, path);
  return s != nullptr ? RecordOldSecForUndo(doc, view, hints, s) : 0;
}

int SecExists(zdoc_tag* doc, char (*path)[551]) {
  return path != nullptr && FindSectionByPath(doc, *path) != nullptr ? 1 : 0;
}

int ClearSection(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path) {
  currentpair pair(doc, view);
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return 0;
  // The contents are saved before they are freed. The section itself stays in the tree, so its
  // path can still be found.
  RecordOldSecForUndo(doc, view, hints, s);
  freetreenode(s);
  clearmsg();
  return 1;
}

int CreateCleanSection(zdoc_tag* doc, char (*path)[551]) {
  if (doc == nullptr || path == nullptr) return 0;
  int created = 0;
  zitemtree* s = GetOrCreateSection(doc, *path, 0, &created);
  if (s == nullptr) return 0;
  // Only a section that was there before needs emptying. Nothing is recorded for undo here, so
  // callers that need it must do so themselves.
  if (!created) freetreenode(s);
  return 1;
}

int DeleteSection(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* path) {
  currentpair pair(doc, view);
  zitemtree* s = FindSectionByPath(doc, path);
  // The root cannot be deleted, because the document depends on it.
  if (s == nullptr || s == doc->rootsection) return 0;
  RecordOldSecForUndo(doc, view, hints, s);
  // Taken out of the tree before it is freed, so that no parent keeps a link to freed memory.
  unlinktreenode(s);
  ideletetree_impl(&s);
  clearmsg();
  return 1;
}

int DupSectionToBlkTmp(zdoc_tag* doc, char* const path, int mode) {
  if (doc == nullptr || mode == 0) return 0;
  char tmppath[kBlkPathSize] = ":BLKFRAME:TMP";
  // The temporary section is emptied before the source is looked at, so a call that fails later
  // leaves it empty.
  if (!CreateCleanSection(doc, &tmppath)) return 0;
  zitemtree* tmp = FindSectionByPath(doc, tmppath);
  zitemtree* source = FindSectionByPath(doc, path);
  if (tmp == nullptr || source == nullptr) return 0;
  zitem* own = nullptr;
  gettreeitems(source, &own);
  if (own == nullptr) return 0;
  // The rule types are overwritten with 1 below, so this has to work on copies to leave the source
  // section intact.
  zitem* copies = icopyitemlist_impl(own, nullptr);
  for (zitem* i = copies; i != nullptr; i = i->next)
    if (i->type >= 1 && i->type != ITEM_SECTION) static_cast<zitemhdr*>(i)->typecode = 1;
  zrepeatrequest request;
  request.element = copies;
  zitemtree* layout = FindSectionByPath(doc, ":L1");
  zitem* placed = nullptr;
  if (layout != nullptr) {
    zenviron env;
    initenviron(doc, layout, &env);
    placed = repeatononeups(doc, &request, &env, false, mode, false, 0.0254f);
  } else {
    // Without a layout the copies are not passed on for repeating, so they are freed here.
    idelitemlist_impl(&request.element);
  }
  clearmsg();
  if (placed == nullptr) return 0;
  zitemtree* sub = addboardsection(tmp, "TMP", lastitemnum(tmp) + 1, 0);
  int number = kFirstItemNumber;
  while (placed != nullptr) {
    // Each item is cut from the list before it is added or freed, so that the remaining ones are
    // not affected.
    zitem* item = placed;
    placed = placed->next;
    item->next = nullptr;
    // Unusable items, and those left once the numbers run out, are freed one by one, so the list
    // is always used up.
    if (sub == nullptr || item->type < 1 || item->type == ITEM_SECTION || number > kMaxItemNumber) {
      idelitemlist_impl(&item);
      continue;
    }
    static_cast<zitemhdr*>(item)->itemnum = static_cast<uint16_t>(number);
    // Numbers advance by 100 while they fit and then by 1. With a maximum of 1000, 900 is followed
    // by 1000 and then 1001, which is over the limit, so the rest is dropped.
    number += number + 100 <= kMaxItemNumber ? 100 : 1;
    additemnode(doc, item, sub, nullptr);
  }
  return sub != nullptr ? 1 : 0;
}

int GetFinalSubSection(zdoc_tag* doc, char* path) {
  char p[kBlkPathSize];
  // Follows the entry with the highest number from level to level and appends each section's name
  // to the caller's path. If the last entry of ":A" is section B, and that of B is a leaf, the
  // path becomes ":A:B" and the result is 1.
  if (!boundedpath(path, p)) return 0;
  zitemtree* s = FindSectionByPath(doc, p);
  if (s == nullptr) return 0;
  for (;;) {
    const int last = lastitemnum(s);
    zitemtree* node = nullptr;
    if (last > 0) finditembynum(s, last, &node);
    // An empty section ends the search with 0. The path may have grown by some levels by then, so
    // callers must not rely on it after a failure.
    if (node == nullptr) return 0;
    if (!issection(node)) return node->kind == TREE_LEAF ? 1 : 0;
    char name[11];
    headername(node->header, name);
    const size_t have = std::strlen(path);
    // Counts the colon and the name. The same number covers the name with its terminator, which is
    // why it also serves as the length of the copy below.
    const size_t add = 1 + std::strlen(name);
    // The caller's buffer is the limit: the deepest path that fits is kept.
    if (have + add >= static_cast<size_t>(kBlkPathSize)) return 1;
    path[have] = ':';
    std::memcpy(path + have + 1, name, add);
    s = node;
  }
}

void RecodeComponentSections(zdoc_tag* target, zdoc_tag* source, zitemtree* section) {
  if (target == nullptr || source == nullptr || section == nullptr) return;
  int n = 0;
  int next = 0;
  while (nextitemnumafter(section, n, &next) , next > 0 && next <= kMaxItemNumber) {
    n = next;
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    // Leaves carry no component code and have nothing below them, so only sections are followed.
    if (!issection(node)) continue;
    const int code = node->header->classcode;
    if (code > kBlkComponentCodeBase && code < kBlkComponentCodeEnd) {
      char name[261];
      // Codes belong to a document, so the number cannot simply be carried over. It is turned into
      // a class name in the source and that name into the target's own code. If either step finds
      // nothing, the old code stays.
      if (blankingclassname(source, code, name, 260) && name[0] != '\0') {
        const int mine = blankingclasscode(target, name);
        if (mine > 0) node->header->classcode = static_cast<int16_t>(mine);
      }
      clearmsg();
    }
    // Descends into each sub-section, recoded or not, because components may lie at a deeper
    // level.
    RecodeComponentSections(target, source, node);
  }
}

void RemoveComponentsOutsideBox(zdoc_tag* doc, zitemtree* section, const zsize_tag* box) {
  if (doc == nullptr || section == nullptr || box == nullptr) return;
  int n = 0;
  int next = 0;
  while (nextitemnumafter(section, n, &next), next > 0 && next <= kMaxItemNumber) {
    n = next;
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (!issection(node)) continue;
    const int code = node->header->classcode;
    const zsize_tag& e = node->extent;
    // A component goes as soon as part of it lies outside the box, while one that exactly touches
    // the border stays. Sections with other codes are never removed themselves.
    if (code > kBlkComponentCodeBase && code < kBlkComponentCodeEnd &&
        (e.xmin < box->xmin || e.ymin < box->ymin || e.xmax > box->xmax || e.ymax > box->ymax)) {
      // The walk goes on from the stored number and not from the node, so a component can be
      // removed in the middle of it.
      unlinktreenode(node);
      ideletetree_impl(&node);
      continue;
    }
    // Sections that stay are searched in turn, so components nested inside them are tested against
    // the same box.
    RemoveComponentsOutsideBox(doc, node, box);
  }
}
