/*
 * Moves hole loops into a face by copying what lies inside its outline and emptying the source
 * loop. The copies go two ways: one set becomes hole records on the face, the other is gathered
 * into a single chain and put into the face's section at the end.
 */
#include "core/fold/holestofaces.h"

#include "core/fold/boardtexture.h"
#include "core/fold/foldscene.h"
#include "core/fold/picklines.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kInside = 0.02f;

bool inside(zitemtree* outline, zcoord_tag p) { return pointinlooptest(p, outline, kInside) == 1; }

float lengthof(const zitem* chain) {
  float l = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) l += itemlength(i);
  return l;
}

// The loop's items go: with their tree when it has one.
void emptyloop(zholesec* h) {
  // The tree holds the loop's items, so deleting it frees them and the list pointer is only
  // cleared.
  if (h->tree != nullptr) {
    ideletetree_impl(&h->tree);
    h->items = nullptr;
  } else {
    idelitemlist_impl(&h->items);
  }
}

}  // namespace

int cutfaceholes(zdoc_tag* doc, zholesec* holes, zfoldface* face) {
  if (face == nullptr || face->outlineitems == nullptr) return 0;
  float box[4];
  if (!faceflatbox(face, box)) return 0;
  zitem* tail = nullptr;
  zitemtree* outline = nullptr;
  // The inside tests need a tree, which is deleted at the end; it gets a copy so that the face
  // keeps its own outline items.
  treeadditems(nullptr, icopyitemlist_impl(face->outlineitems, &tail), 1, &outline);
  if (outline == nullptr) return 0;
  zitem* moved = nullptr;
  zitem* movedtail = nullptr;
  int count = 0;
  for (zholesec* h = holes; h != nullptr; h = h->next) {
    if (h->nesting < 2 || h->items == nullptr) continue;
    zcoord_tag ref{};
    // One sample point stands for the loop: on a loop of length 10 it lies 3 along. The box test
    // rejects distant loops before the outline test.
    pointalongchain(h->items, 0.3f * lengthof(h->items), &ref);
    if (ref.x < box[0] || ref.x > box[2] || ref.y < box[1] || ref.y > box[3]) continue;
    zitem* take = nullptr;
    zitem* taketail = nullptr;
    if (h->nesting == 2) {
      if (!inside(outline, ref)) continue;
      take = icopyitemlist_impl(h->items, &taketail);
    } else {
      for (const zitem* i = h->items; i != nullptr; i = i->next) {
        zcoord_tag m{};
        igetmidpt_impl(i, &m);
        if (!inside(outline, m)) continue;
        zitem* one = nullptr;
        zitem* c = icopyitemlist_impl(i, &one);
        // The copy of this item alone.
        idelitemlist_impl(&c->next);
        appenditemtail(c, &take, &taketail);
      }
    }
    // A loop of a higher code is emptied even when none of its items was taken; a code-2 loop
    // outside the outline was skipped earlier and stays.
    emptyloop(h);
    if (take == nullptr) continue;
    count += countlist(take);
    // The face keeps the moved loop as a hole of its own.
    zholesec* rec = nullptr;
    newloop(&rec);
    zitem* t2 = nullptr;
    // The record needs its own copy, because the items in take are handed to the section or freed
    // below.
    rec->items = icopyitemlist_impl(take, &t2);
    rec->cls = 2;
    rec->next = face->loops;
    face->loops = rec;
    if (moved == nullptr) moved = take;
    else movedtail->next = take;
    movedtail = taketail;
    while (movedtail->next != nullptr) movedtail = movedtail->next;
  }
  ideletetree_impl(&outline);
  if (moved == nullptr) return count;
  // Without a section the face still has its new hole records, so the count stands and only the
  // gathered chain is freed.
  if (face->facesection == nullptr) {
    idelitemlist_impl(&moved);
    return count;
  }
  zitemtree* in = findsubsection(face->facesection, "INSIDE");
  if (in == nullptr) in = addsubsection(doc, face->facesection, "INSIDE", 200, 0);
  if (in != nullptr) insertitems(doc, moved, in, 29900);
  else idelitemlist_impl(&moved);
  // Inserting may have moved the outline's section node.
  if (zitemtree* out = findsubsection(face->facesection, "OUTSIDE")) face->outlinesection = out;
  return count;
}
