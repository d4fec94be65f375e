/*
 * Keeps outlines recorded from polygons as chains of line items, finds a closed path round a set
 * of items, turns the arcs in face artwork into bezier curves and sets an image's corners from a
 * box. The outline list lives as long as the program and owns its entries with their chains until
 * it is cleared. The path search and the artwork change both work on copies of the items; the
 * artwork copy then takes the place of the old items.
 */
#include "3d/scene/outlines.h"

#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Entries are held by pointer so that an entry handed out stays put while
// the list grows.
std::vector<zpolygonoutline*>& outlinelist() {
  static std::vector<zpolygonoutline*> list;
  return list;
}

zpolygonoutline* addoutlineentry(zitem* chain) {
  std::vector<zpolygonoutline*>& list = outlinelist();
  if (list.size() == list.capacity()) list.reserve(list.size() + 10);
  auto* e = new zpolygonoutline;
  e->chain = chain;
  list.push_back(e);
  return e;
}

bool hasarc(const zitem* items) {
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f) return true;
  return false;
}

// The section whose items an artwork entry draws: an image group's drawing
// lies in its item 100.
zitemtree* drawnsection(zitemtree* entry) {
  if (entry->header == nullptr) return nullptr;
  if (entry->header->classcode != kSectionClassImages) return entry;
  zitemtree* inner = nullptr;
  finditembynum(entry, 100, &inner);
  clearmsg();
  return inner != nullptr && inner->header != nullptr ? inner : nullptr;
}

void beziersin(zitemtree* artwork) {
  if (artwork == nullptr) return;
  // Sections are gathered first and rebuilt afterwards, so the walk does not run over a tree whose
  // nodes are being emptied.
  std::vector<zitemtree*> sections;
  foreachsectionentry(artwork, [&](zitemtree* e) {
    if (e->firstnum <= 99 || e->firstnum > kMaxItemNumber) return;
    if (zitemtree* s = drawnsection(e)) sections.push_back(s);
  });
  for (zitemtree* s : sections) {
    zitem* items = gettreeitems(s, nullptr);
    if (!hasarc(items)) continue;
    zitem* tail = nullptr;
    // The copy has to be made before the node is freed, as the old items go with it.
    zitem* copy = icopyitemlist_impl(items, &tail);
    freetreenode(s);
    arcstobeziers(&copy);
    insertitems(nullptr, copy, s, 29900);
    clearmsg();
  }
}

}  // namespace

zpolygonoutline* recordpolygonoutline(const float* points, const int* indices, int count) {
  zitem* head = nullptr;
  zitem** slot = &head;
  for (int i = 0; i < count; ++i) {
    const int a = indices[i];
    // The modulo closes the outline: with 4 points the last side runs from indices[3] back to
    // indices[0].
    const int b = indices[(i + 1) % count];
    const zcoord_tag p{points[2 * a], points[2 * a + 1]};
    const zcoord_tag q{points[2 * b], points[2 * b + 1]};
    zlineitem* l = newlineitem(&p, &q);
    if (l == nullptr) break;
    l->typecode = 1;
    *slot = l;
    slot = &l->next;
  }
  // An entry is added even when no side was made, with a null chain.
  return addoutlineentry(head);
}

int polygonoutlinecount() { return static_cast<int>(outlinelist().size()); }

zpolygonoutline* polygonoutlineat(int i) {
  std::vector<zpolygonoutline*>& list = outlinelist();
  return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : nullptr;
}

// Pointers got from recordpolygonoutline or polygonoutlineat are dead after this.
void clearpolygonoutlines() {
  for (zpolygonoutline* e : outlinelist()) {
    idelitemlist_impl(&e->chain);
    delete e;
  }
  outlinelist().clear();
}

zitem* findclosedpath(float minarea, const zitem* items) {
  if (items == nullptr) return nullptr;
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(items, &tail);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copy, 1, &tree);
  zcoord_tag start{};
  zitem* at = nullptr;
  float param = 0.0f;
  zitem* result = nullptr;
  if (tree != nullptr && rightmostpoint(tree, &start, &at, &param)) {
    // The tightest gap is tried first, so 0.1 or 0.25 is used only when no path of enough area
    // came out before.
    for (float gap : {0.01f, 0.1f, 0.25f}) {
      zitem* path = followpathdefault(tree, start, 1.5707963f, start, 0, gap);
      clearmsg();
      if (path != nullptr && std::fabs(calcchainarea(path)) >= minarea) {
        result = path;
        break;
      }
      idelitemlist_impl(&path);
    }
  }
  clearmsg();
  // The path found outlives the tree of copied items and passes to the caller.
  ideletetree_impl(&tree);
  return result;
}

void facearcstobeziers(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    beziersin(f->printitems);
    beziersin(f->backprintitems);
  }
}

void setrectcorners(zimageitem* image, const zsize_tag& box) {
  if (image == nullptr) return;
  // Corners run row by row, not round the box: low y first, then high y, each from xmin to xmax.
  image->corners[0] = {box.xmin, box.ymin};
  image->corners[1] = {box.xmax, box.ymin};
  image->corners[2] = {box.xmin, box.ymax};
  image->corners[3] = {box.xmax, box.ymax};
  image->fourcorner = 1;
}
