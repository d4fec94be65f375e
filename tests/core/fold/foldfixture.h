// A 3D document with hand-built designs: square faces joined by folds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace foldtest {

// A closed outline of straight lines through the points, rule code 1.
inline zitem* outline(std::initializer_list<zcoord_tag> pts, int16_t code = 1) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < p.size(); ++i) {
    const zcoord_tag a = p[i], b = p[(i + 1) % p.size()];
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = code;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

inline zitem* square(float x, float y, float size) {
  return outline({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
}

// The face stood up in the plane y = 50 (its flat y running up z), seen
// from the origin along +y through a 100 x 100 window of a quarter-turn
// field: there a pixel is two units, and the face's flat y = 0 is row 50.
inline void standinview(zfoldface* face, z3dcamera* c) {
  face->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  c->words[0] = 100;
  c->words[1] = 100;
  c->distance = 100.0f;
  c->viewangle = 1.5707964f;
  c->view = kIdentity3d;
}

}  // namespace foldtest

class FoldDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = getcurdoc();
    doc_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc_);
    newfolddocument(doc_, false);
    new3dstate(&doc_->foldmodel);
    setcurdoc(doc_);
    clearmsg();
  }
  void TearDown() override {
    setcurdoc(saved_);
    freedoc(doc_);
    std::free(doc_);
    clearmsg();
  }
  z3dstate* state() { return doc_->foldmodel; }
  // A design in the document with faces of the given outlines.
  zfolddesign* design(std::initializer_list<zitem*> outlines) {
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (zitem* o : outlines) {
      zfoldface* f = newfoldface();
      f->outlineitems = o;
      *slot = f;
      slot = &f->next;
    }
    appenddesign(state(), d);
    countfoldsfaces(d);
    return d;
  }
  // The design's only face, with its outline in an "OUTSIDE" section and a
  // face section "FACE1" that no document holds; dropsectionedface frees them.
  zfoldface* sectionedface(zfolddesign* d, zitem* outline) {
    zfoldface* f = newfoldface();
    d->facelist = f;
    f->outlinesection = newnamedtreenode("OUTSIDE");
    for (zitem* it = outline; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      additemnode(doc_, it, f->outlinesection, nullptr);
      it = next;
    }
    f->facesection = newnamedtreenode("FACE1");
    return f;
  }
  void dropsectionedface(zfolddesign* d) {
    zfoldface* f = d->facelist;
    d->facelist = nullptr;
    ideletetree_impl(&f->facesection);
    ideletetree_impl(&f->outlinesection);
    freefoldface(f);
  }
  zfold* fold(zfolddesign* d, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey, float angle) {
    zfold* f = newfold();
    f->firstface = a;
    f->secondface = b;
    f->start[0] = sx;
    f->start[1] = sy;
    f->end[0] = ex;
    f->end[1] = ey;
    const float l = std::hypot(ex - sx, ey - sy);
    if (l > 0.005f) {
      f->direction[0] = (ex - sx) / l;
      f->direction[1] = (ey - sy) / l;
    }
    f->angle = angle;
    zfold** slot = &d->foldlist;
    while (*slot != nullptr) slot = &(*slot)->masterlink;
    *slot = f;
    linkfolds(d);
    return f;
  }
  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saved_ = nullptr;
};
