// The face sections of the 3D designs: "UNFOLDED" > "D%d" > "FACE%d" >
// "OUTSIDE" and "PRINT", so that the faces are saved, undone and drawn like
// any other section of the 3D document.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/fold/boardtexture.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int kMaxNumber = 30000;

zitemtree* unfoldedsection(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* u = findsubsection(doc->rootsection, "UNFOLDED");
  if (doc->foldmodel != nullptr) doc->foldmodel->unfoldedsection = u;
  return u;
}

int highestnumber(const zitemtree* section) {
  if (section == nullptr || section->kind == TREE_LEAF || section->left == nullptr) return 0;
  int a = section->left->lastnum;
  if (section->right != nullptr && section->right->lastnum > a) a = section->right->lastnum;
  return a;
}

// Items numbered from 100 in list order under the section.
void additems(zdoc_tag* doc, zitemtree* section, zitem* chain) {
  if (chain == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(doc, chain, 1, &tree);
  if (tree != nullptr) ijointree_impl(tree, section);
}

// Copies of the outline as the section keeps it: rule 14 but for the items
// to drop.
zitem* outsidecopy(const zitem* outline) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    zitem* c = icopyitem_impl(i);
    zitemhdr* h = ashdr(c);
    if (h->typecode != 99) h->typecode = 14;
    appenditemtail(c, &head, &tail);
  }
  return head;
}

}  // namespace

int unfoldednumstep(zdoc_tag* doc3d) {
  const zitemtree* u = unfoldedsection(doc3d);
  if (u != nullptr && u->kind != TREE_LEAF && u->left != nullptr && u->left->firstnum == 1) return 1;
  return 10;
}

int checkfaceoutline(const zitem* outline) {
  if (outline == nullptr) return 1;
  auto endpt = [](const zitem* i) {
    if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[3];
    const zgeomline& g = asline(i)->geom;
    return zcoord_tag{g.endx, g.endy};
  };
  auto startpt = [](const zitem* i) {
    if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[0];
    const zgeomline& g = asline(i)->geom;
    return zcoord_tag{g.startx, g.starty};
  };
  for (const zitem* p = outline; p->next != nullptr; p = p->next) {
    const zitem* q = p->next;
    const zcoord_tag e = endpt(p), s = startpt(q);
    const bool joins = std::fabs(e.x - s.x) < 0.005f && std::fabs(e.y - s.y) < 0.005f;
    if (!joins || static_cast<const zitemhdr*>(q)->typecode == 99) return 2;
  }
  return 1;
}

bool adddessec(zdoc_tag* doc3d, zfolddesign* design) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || doc3d->rootsection == nullptr) return false;
  z3dstate* s = doc3d->foldmodel;
  int n = 0, pos = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    ++n;
    if (d == design) pos = n;
  }
  if (pos == 0) return false;
  zitemtree* u = unfoldedsection(doc3d);
  if (u == nullptr) {
    u = newnamedtreenode("UNFOLDED");
    u->firstnum = u->lastnum = 300;
    ijointree_impl(u, doc3d->rootsection);
    s->unfoldedsection = u;
  }
  const int number = highestnumber(u) + unfoldednumstep(doc3d);
  int nfaces = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) ++nfaces;
  // The numbers are 16-bit: past 30,000 they would wrap.
  if (number > kMaxNumber || 10L * nfaces > kMaxNumber) return false;
  char name[16];
  std::snprintf(name, sizeof name, "D%d", pos);
  zitemtree* dsec = addsubsection(doc3d, u, name, number, 0);
  if (dsec == nullptr) return false;
  design->facesection = dsec;
  int k = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    ++k;
    std::snprintf(name, sizeof name, "FACE%d", k);
    zitemtree* fsec = addsubsection(doc3d, dsec, name, 10 * k, 0);
    f->facesection = fsec;
    f->multiloop = static_cast<int16_t>(checkfaceoutline(f->outlineitems));
    zitemtree* out = addsubsection(doc3d, fsec, "OUTSIDE", 100, 0);
    additems(doc3d, out, outsidecopy(f->outlineitems));
    f->outlinesection = out;
    if (f->insidelines != nullptr) {
      zitemtree* in = addsubsection(doc3d, fsec, "INSIDE", 200, 0);
      zitem* tail = nullptr;
      additems(doc3d, in, icopyitemlist_impl(f->insidelines, &tail));
    }
    // The outside print: the face's own outline as its fill.
    zitemtree* print = addsubsection(doc3d, fsec, "PRINT", 300, 0);
    zitemtree* fill = addsubsection(doc3d, print, "F1", 999, 10);
    additems(doc3d, fill, outsidecopy(f->outlineitems));
    f->printitems = print;
  }
  s->unfoldedsection = u;
  return true;
}
