// The print of a 3D design's flat source: what the conversion lays on the
// faces as PRINT (outside) and BACKPRINT (inside), gathered from the flat
// design without touching the faces, so callers can tell whether print is
// still waiting to be brought onto them.
#include <cmath>

#include "core/fold/designextent.h"
#include "core/fold/facefills.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

bool geometricitem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

bool printcolourclass(int cls) { return cls >= 1001 && cls <= 1999; }

// The two sides' items, copied in the flat design's frame.
struct zsourceprint {
  zitem* head[2] = {nullptr, nullptr};
  zitem* tail[2] = {nullptr, nullptr};
  ~zsourceprint() {
    idelitemlist_impl(&head[0]);
    idelitemlist_impl(&head[1]);
  }
  void add(const zitem* i, bool back) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &head[back ? 1 : 0], &tail[back ? 1 : 0]);
  }
};

bool clipgrouphasimage(zitemtree* group) {
  bool found = false;
  foreachsectionentry(group, [&](zitemtree* e) {
    if (found) return;
    if (e->kind == TREE_LEAF) found = e->item != nullptr && e->item->type == ITEM_IMAGE;
    else if (e->kind == TREE_SECTION && e->header != nullptr) found = clipgrouphasimage(e);
  });
  return found;
}

void takeclipgroup(zitemtree* group, bool back, zsourceprint* out) {
  foreachsectionentry(group, [&](zitemtree* e) {
    if (e->kind == TREE_LEAF) {
      if (e->item != nullptr && (geometricitem(e->item) || e->item->type == ITEM_IMAGE)) out->add(e->item, back);
    } else if (e->kind == TREE_SECTION && e->header != nullptr) {
      takeclipgroup(e, back, out);
    }
  });
}

// Follows the face-fill walk of the conversion: a class-17 section holds the
// inside print; texts and pictures print wherever they stand; lines print
// inside a stroked print colour section; a background section only colours
// the board and a clip group prints only with its picture.
void gatherprint(zitemtree* section, bool back, bool stroked, zsourceprint* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      const zitem* i = n->item;
      if (i == nullptr) return;
      if (i->type == ITEM_TEXT || i->type == ITEM_IMAGE) {
        out->add(i, back);
      } else if (stroked && geometricitem(i) && static_cast<const zitemhdr*>(i)->typecode != 98) {
        out->add(i, back);
      }
      return;
    }
    if (n->kind != TREE_SECTION || n->header == nullptr) return;
    const zsechead* h = n->header;
    const int cls = h->classcode;
    if (cls == kSectionClassImages) {
      if (clipgrouphasimage(n)) takeclipgroup(n, back, out);
      return;
    }
    if (printcolourclass(cls) && isbgsection(h->name) && h->stroke == 10) return;
    gatherprint(n, back || cls == 17, stroked || (printcolourclass(cls) && h->stroke > 0), out);
  });
}

// The cut lines of the flat design, for the move that brings a design drawn
// far from the origin to it.
void cutextent(zitemtree* section, const ztransform_tag& side, zsize_tag* box) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      const zitem* i = n->item;
      if (i == nullptr || i->type != ITEM_LINE) return;
      const int code = static_cast<const zitemhdr*>(i)->typecode;
      if (code != 1 && code != 261) return;
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      itranspitem_impl(&side, c);
      zsize_tag e{};
      iitemextent_impl(c, &e);
      ideleteitem_impl(&c);
      box->xmin = std::fmin(box->xmin, e.xmin);
      box->xmax = std::fmax(box->xmax, e.xmax);
      box->ymin = std::fmin(box->ymin, e.ymin);
      box->ymax = std::fmax(box->ymax, e.ymax);
    } else if (n->kind == TREE_SECTION && n->header != nullptr && n->header->classcode != 17 &&
               !printcolourclass(n->header->classcode) && n->header->classcode != kSectionClassImages) {
      cutextent(n, side, box);
    }
  });
}

// The faces' frame: the design's side turned, then, as the conversion does,
// moved to the origin when its cuts lie far off.
ztransform_tag faceframe(zdoc_tag* flat) {
  ztransform_tag side{};
  getdesignside(flat, &side);
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  cutextent(flat->rootsection, side, &box);
  if (box.xmin > box.xmax) return side;
  const float cx = -(box.xmin + box.xmax) * 0.5f, cy = -(box.ymin + box.ymax) * 0.5f;
  if ((cx > 5000 && cx > 2 * (box.xmax - box.xmin)) || (cy > 5000 && cy > 2 * (box.ymax - box.ymin))) {
    side.tx += cx;
    side.ty += cy;
  }
  return side;
}

bool meets(const zsize_tag& a, const zsize_tag& b) {
  constexpr float kSlack = 0.01f;
  return a.xmin <= b.xmax + kSlack && b.xmin <= a.xmax + kSlack && a.ymin <= b.ymax + kSlack &&
         b.ymin <= a.ymax + kSlack;
}

// The side's items taken into the faces' frame; of a design that is one
// piece of several, only those over its own faces.
zitem* placedside(zitem** items, const ztransform_tag& frame, const zsize_tag& faces) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const bool bounded = faces.xmin <= faces.xmax;
  while (*items != nullptr) {
    zitem* i = *items;
    *items = i->next;
    i->next = nullptr;
    itranspitem_impl(&frame, i);
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    iitemextent_impl(i, &e);
    // A text not yet measured has no extent: it is kept.
    if (!bounded || e.xmin > e.xmax || meets(e, faces)) {
      appenditemtail(i, &head, &tail);
    } else {
      ideleteitem_impl(&i);
    }
  }
  return head;
}

}  // namespace

zitem* designprintgraphics(zdoc_tag* doc, zfolddesign* design, int side) {
  (void)doc;
  if (design == nullptr || side < 1 || side > 3) return nullptr;
  const zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  zdoc_tag* flat = design->sourcedoc != nullptr ? design->sourcedoc : master->sourcedoc;
  if (flat == nullptr || flat->rootsection == nullptr || design->vertexdata != nullptr) return nullptr;
  zsourceprint print;
  gatherprint(flat->rootsection, false, false, &print);
  clearmsg();
  const ztransform_tag frame = faceframe(flat);
  zsize_tag faces{};
  designfaceextent(master, &faces);
  zitem* outside = side != 2 ? placedside(&print.head[0], frame, faces) : nullptr;
  zitem* inside = side != 1 ? placedside(&print.head[1], frame, faces) : nullptr;
  // Both sides are asked for together only where both carry print.
  if (side == 3 && (outside == nullptr || inside == nullptr)) {
    idelitemlist_impl(&outside);
    idelitemlist_impl(&inside);
    return nullptr;
  }
  if (outside == nullptr) return inside;
  zitem* last = outside;
  while (last->next != nullptr) last = last->next;
  last->next = inside;
  return outside;
}
