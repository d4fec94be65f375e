// The face sections of the 3D designs: "UNFOLDED" > "D%d" > "FACE%d" >
// "OUTSIDE" and "PRINT", so that the faces are saved, undone and drawn like
// any other section of the 3D document.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/fold/boardtexture.h"
#include "core/fold/facefills.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/rangefault.h"
#include "core/fold/sectionrefs.h"
#include "core/fold/unfolded.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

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

// A copy of the items the section holds, in tree order; none for none.
zitem* sectionitems(zitemtree* section) {
  if (section == nullptr) return nullptr;
  zitem* flat = nullptr;
  gettreeitems(section, &flat);
  zitem* tail = nullptr;
  return icopyitemlist_impl(flat, &tail);
}
}  // namespace

namespace {

// The working marks of the conversion stay out of the document's sections:
// a face read back from them would take them for its own.
void clearitemmarks(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      asline(i)->bridgeset = 0;
      asline(i)->bridgekind = 0;
    }
}

}  // namespace

void clearfoldmarks(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) clearitemmarks(f->items);
}

void orientfolds(zfolddesign* design) {
  if (design == nullptr) return;
  // A pass that dropped folds may not have relinked the working list: only
  // the records the design still holds are touched.
  std::unordered_set<const zfold*> held;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) held.insert(f);
  for (zfold* f = design->workingfolds; f != nullptr && held.count(f) != 0; f = f->working) orientfold(f);
}

zitem* outsideitems(const zitem* outline) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    zitem* c = icopyitem_impl(i);
    zitemhdr* h = ashdr(c);
    if (h->typecode != 99) h->typecode = 14;
    appenditemtail(c, &head, &tail);
  }
  clearitemmarks(head);
  return head;
}

namespace {

// The face's outline as a fill: without the back-and-forth pairs a trace
// leaves at free ends, and of a broken outline only its closed
// counter-clockwise loops, which are the only parts that enclose paint.
zitem* outlinefillitems(const zfoldface* face) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(face->outlineitems, &tail);
  removeretraces(&copy);
  if (face->multiloop != 0) {
    zitem* loops = closedloopitems(copy);
    idelitemlist_impl(&copy);
    copy = loops;
  }
  zitem* items = outsideitems(copy);
  idelitemlist_impl(&copy);
  return items;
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

// The tree moves a section's record when a sibling's insert splits its node;
// the references held by the designs and faces follow the move only for the
// current document, so the 3D document is current while its sections grow
// (zcurrentdoc).

void addoutlinefill(zdoc_tag* doc3d, zfoldface* face) {
  zitemtree* print = face != nullptr ? face->printitems : nullptr;
  if (print == nullptr) return;
  const int b = print->left == nullptr ? 1 : highestnumber(print) - 98;
  char name[16];
  std::snprintf(name, sizeof name, "F%d", b);
  zitemtree* fill = addsubsection(doc3d, print, name, kOutlineFillNumber, 10);
  additems(doc3d, fill, outlinefillitems(face));
}

bool isoutlinefill(const zitemtree* node) {
  return node != nullptr && node->header != nullptr && node->firstnum == kOutlineFillNumber;
}

namespace {

// Whether a design of the list holds a section numbered beyond the n-th
// design's number: one laid out out of turn, which must stay.
bool ownedbeyond(zdoc_tag* doc3d, zitemtree* u, int n) {
  const int b = n * unfoldednumstep(doc3d);
  bool owned = false;
  foreachsectionentry(u, [&](zitemtree* e) {
    if (owned || e->firstnum <= b) return;
    for (const zfolddesign* d = doc3d->foldmodel->designlist; d != nullptr && !owned; d = d->next)
      owned = d->facesection == e;
  });
  return owned;
}

}  // namespace

bool adddessec(zdoc_tag* doc3d, zfolddesign* design) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || doc3d->rootsection == nullptr) return false;
  z3dstate* s = doc3d->foldmodel;
  int n = 0, pos = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    ++n;
    if (d == design) pos = n;
  }
  if (pos == 0) return false;
  zcurrentdoc current(doc3d);
  zitemtree* u = unfoldedsection(doc3d);
  if (u == nullptr) {
    u = newnamedtreenode("UNFOLDED");
    u->firstnum = u->lastnum = 300;
    ijointree_impl(u, doc3d->rootsection);
    s->unfoldedsection = u;
  }
  // Sections numbered beyond the designs before a new last one belong to
  // no design: left there, they would answer to the new design's name.
  if (pos == n && n >= 2 && highestnumber(u) > (n - 1) * unfoldednumstep(doc3d) && !ownedbeyond(doc3d, u, n - 1)) {
    trimunfoldedsecs(doc3d, n - 1);
    // Unlinking moves the records of siblings: the designs find theirs again.
    findunfoldedsecs(doc3d);
    for (zfolddesign* d = s->designlist; d != nullptr && d != design; d = d->next)
      if (d->facesection != nullptr) getfacesec(doc3d, d);
    u = s->unfoldedsection;
  }
  const int number = highestnumber(u) + unfoldednumstep(doc3d);
  int nfaces = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) ++nfaces;
  // The numbers are 16-bit: past 30,000 they would wrap.
  if (number > kMaxNumber || 10L * nfaces > kMaxNumber) return false;
  // Every face's sections move records of the ones before: the moves
  // follow the references through the batch's index.
  zsectionrefbatch refs(doc3d);
  char name[16];
  std::snprintf(name, sizeof name, "D%d", pos);
  zitemtree* dsec = addsubsection(doc3d, u, name, number, 0);
  if (dsec == nullptr) return false;
  refs.set(&design->facesection, dsec);
  // The folds are saved with the design: they go without the conversion's
  // marks, each running the way its record says.
  clearfoldmarks(design);
  orientfolds(design);
  int k = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    ++k;
    std::snprintf(name, sizeof name, "FACE%d", k);
    zitemtree* fsec = addsubsection(doc3d, dsec, name, 10 * k, 0);
    refs.set(&f->facesection, fsec);
    f->multiloop = static_cast<int16_t>(checkfaceoutline(f->outlineitems));
    zitemtree* out = addsubsection(doc3d, fsec, "OUTSIDE", 100, 0);
    additems(doc3d, out, outsideitems(f->outlineitems));
    refs.set(&f->outlinesection, out);
    if (f->insidelines != nullptr) {
      zitemtree* in = addsubsection(doc3d, fsec, "INSIDE", 200, 0);
      zitem* tail = nullptr;
      zitem* lines = icopyitemlist_impl(f->insidelines, &tail);
      clearitemmarks(lines);
      additems(doc3d, in, lines);
    }
    // The print fills the conversion laid on the face, then its own outline
    // as the last fill of the outside print.
    attachfacefills(f, fsec);
    if (f->printitems == nullptr) refs.set(&f->printitems, addsubsection(doc3d, fsec, "PRINT", 300, 0));
    addoutlinefill(doc3d, f);
  }
  refs.set(&s->unfoldedsection, u);
  return true;
}

namespace {

// A section counts as missing when it holds nothing or has the empty extent.
bool sectionmissing(const zitemtree* sec) {
  return sec == nullptr || sec->extent.xmin >= 1e10f || sec->left == nullptr;
}

zitemtree* childnamed(zitemtree* parent, const char* format, int n) {
  if (parent == nullptr) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, format, n);
  return findsubsection(parent, name);
}

int designposition(zdoc_tag* doc, const zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    ++n;
    if (d == design) return n;
  }
  return 0;
}

}  // namespace

zitemtree* findunfoldedsec(zdoc_tag* doc3d) { return unfoldedsection(doc3d); }

zitemtree* findunfoldedsecs(zdoc_tag* doc3d) {
  zitemtree* u = unfoldedsection(doc3d);
  zitemtree* last = u;
  if (doc3d == nullptr || doc3d->foldmodel == nullptr) return last;
  int n = 0;
  for (zfolddesign* d = doc3d->foldmodel->designlist; d != nullptr; d = d->next) {
    d->facesection = childnamed(u, "D%d", ++n);
    last = d->facesection;
  }
  return last;
}

zitemtree* finddessec(zdoc_tag* doc3d, zfolddesign* design) {
  zitemtree* u = doc3d != nullptr && doc3d->foldmodel != nullptr ? doc3d->foldmodel->unfoldedsection : nullptr;
  design->facesection = childnamed(u, "D%d", designposition(doc3d, design));
  return design->facesection;
}

// A design showing an earlier design's faces finds that design's section
// afresh too: the one it reads through may be as stale as its own.
zitemtree* refinddessec(zdoc_tag* doc3d, zfolddesign* design) {
  zitemtree* u = unfoldedsection(doc3d);
  const int pos = designposition(doc3d, design);
  design->facesection = childnamed(u, "D%d", pos);
  if (design->designnumber > 0 && design->designnumber < pos) {
    zfolddesign* holder = doc3d->foldmodel->designlist;
    for (int k = 1; holder != nullptr && k < design->designnumber; ++k) holder = holder->next;
    if (holder != nullptr) holder->facesection = childnamed(u, "D%d", design->designnumber);
  }
  return design->facesection;
}

zitemtree* getdessec(zdoc_tag* doc3d, zfolddesign* design) {
  if (design->designnumber <= 0 || doc3d == nullptr || doc3d->foldmodel == nullptr) return design->facesection;
  z3dstate* s = doc3d->foldmodel;
  auto at = [&](int n) {
    zfolddesign* d = s->designlist;
    for (int k = 1; d != nullptr && k < n; ++k) d = d->next;
    return d;
  };
  zfolddesign* holder = at(design->designnumber);
  zitemtree* sec = holder != nullptr ? holder->facesection : nullptr;
  while (sectionmissing(sec)) {
    if (design->designnumber <= 1 || (s->curdesign > 0 && at(s->curdesign) == design)) break;
    --design->designnumber;
    holder = at(design->designnumber);
    sec = holder != nullptr ? holder->facesection : nullptr;
  }
  return sec;
}

void getfacesec(zdoc_tag* doc3d, zfolddesign* design) {
  if (design->facelist == nullptr) return;
  if (design->facesection == nullptr) {
    findunfoldedsecs(doc3d);
    design->facesection = getdessec(doc3d, design);
  } else if (sectionmissing(design->facesection)) {
    refinddessec(doc3d, design);
    design->facesection = getdessec(doc3d, design);
  }
  int k = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) f->facesection = childnamed(design->facesection, "FACE%d", ++k);
}

void findfacesecs(zdoc_tag* doc3d, zfolddesign* design) {
  if (design->vertexdata != nullptr) return;
  if (sectionmissing(design->facesection)) design->facesection = getdessec(doc3d, design);
  limitcheck(design->facesection != nullptr, "dessec");
  int k = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    f->facesection = childnamed(design->facesection, "FACE%d", ++k);
    limitcheck(f->facesection != nullptr, "unfoldsec");
    f->outlinesection = findsubsection(f->facesection, "OUTSIDE");
    limitcheck(f->outlinesection != nullptr, "outtree");
    // A face read back from a file has only its sections: its outline and
    // the lines drawn on it are taken from them, in their order. A face
    // that holds its own keeps them.
    if (f->outlineitems == nullptr) f->outlineitems = sectionitems(f->outlinesection);
    if (f->insidelines == nullptr) f->insidelines = sectionitems(findsubsection(f->facesection, "INSIDE"));
    f->multiloop = static_cast<int16_t>(checkfaceoutline(f->outlineitems));
    f->printitems = findsubsection(f->facesection, "PRINT");
    f->backprintitems = findsubsection(f->facesection, "BACKPRINT");
  }
}

void findallfacesecs(zdoc_tag* doc3d, zfolddesign* design) {
  findunfoldedsecs(doc3d);
  for (zfolddesign* d = design; d != nullptr; d = d->next) getfacesec(doc3d, d);
}

int faceindex(const zfoldface* first, const zfoldface* face) {
  int n = 0;
  for (const zfoldface* f = first; f != nullptr; f = f->next) {
    ++n;
    if (f == face) return n;
  }
  return 0;
}

zfoldface* getfacebynumber(zfolddesign* design, int n) {
  zfoldface* f = design->facelist;
  for (int k = 1; f != nullptr && k < n; ++k) f = f->next;
  return f;
}

zfoldface* facefromface(zfoldface* face, int n) {
  if (n == 0) return nullptr;
  zfoldface* f = face;
  for (int k = 1; f != nullptr && k < n; ++k) f = f->next;
  return f;
}

zfolddesign* getfolddesign(zdoc_tag* doc3d, int n) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr) return nullptr;
  zfolddesign* d = doc3d->foldmodel->designlist;
  for (int k = 1; d != nullptr && k < n; ++k) d = d->next;
  return d;
}

void trimunfoldedsecs(zdoc_tag* doc3d, int n) {
  zitemtree* u = unfoldedsection(doc3d);
  if (u == nullptr) return;
  const int b = n * unfoldednumstep(doc3d);
  for (;;) {
    if (b >= highestnumber(u)) return;
    zitemtree* victim = nullptr;
    foreachsectionentry(u, [&](zitemtree* e) {
      if (victim == nullptr && e->firstnum > b) victim = e;
    });
    if (victim == nullptr) return;
    unlinktreenode(victim);
    ideletetree_impl(&victim);
  }
}

void dropfolddesign(zdoc_tag* doc3d, zfolddesign* design) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr) return;
  zfolddesign** slot = &doc3d->foldmodel->designlist;
  while (*slot != nullptr && *slot != design) slot = &(*slot)->next;
  if (*slot != nullptr) *slot = nullptr;
}
