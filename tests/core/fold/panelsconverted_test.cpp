// The panel tool and the copy-panel tool on cartons drawn by command lines
// and converted: the new panels become faces and folds of the design, the
// folds are settled and oriented, the con-lines keep their faces and the
// design folds again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "../cmds/cmdfixture.h"
#include "core/fold/conlines3d.h"
#include "core/fold/convertto3d.h"
#include "core/fold/copypanels.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/panelapply.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

int countfaces(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}
int countfolds(const zfolddesign* d) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  return n;
}
zsize_tag extent(const zfoldface* f) {
  zsize_tag e{};
  itemlistextent(f->outlineitems, &e);
  return e;
}
// The face whose flat extent holds the point.
zfoldface* faceat(zfolddesign* d, float x, float y) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    if (f->outlineitems == nullptr) continue;
    const zsize_tag e = extent(f);
    if (e.xmin < x && x < e.xmax && e.ymin < y && y < e.ymax) return f;
  }
  return nullptr;
}
zfold* foldbetween(zfolddesign* d, const zfoldface* a, const zfoldface* b) {
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if ((f->firstface == a && f->secondface == b) || (f->firstface == b && f->secondface == a)) return f;
  return nullptr;
}
bool moved(const zfoldface* f) {
  const zmatrix3d& m = f->facetransform;
  const zmatrix3d& i = kIdentity3d;
  for (int k = 0; k < 12; ++k)
    if (std::fabs(m.m[k] - i.m[k]) > 1e-4f) return true;
  return false;
}

// The refold reaches the board look, another service not built yet; any
// other message is a fault.
void clearnotimp() {
  if (!msgok()) {
    EXPECT_STREQ(std::string(gwork->messagecode, 6).c_str(), "NOTIMP");
  }
  clearmsg();
}

}  // namespace

class PanelsConverted : public CmdTest {
 protected:
  void TearDown() override {
    if (temp_ != nullptr) {
      setcur3dstate(nullptr);
      destroydoc(temp_);
      std::free(temp_);
      freeview(&tview_);
    }
    CmdTest::TearDown();
  }
  zfolddesign* draw(std::initializer_list<const char*> lines) {
    for (const char* l : lines) EXPECT_EQ(run(l), "      ") << l;
    iinitview_impl(&tview_);
    int result = -1;
    temp_ = convertto3d(&doc_, &tview_, 1, 0, &result);
    EXPECT_EQ(result, kTo3dDone);
    clearnotimp();
    return temp_ != nullptr && temp_->foldmodel != nullptr ? temp_->foldmodel->designlist : nullptr;
  }
  z3dstate* state() { return temp_->foldmodel; }
  // A con-line across the face, in the state's first list.
  z3dconlinerec* conline(zfolddesign* d, zfoldface* f, float ax, float ay, float bx, float by) {
    z3dconlinerec* l = new z3dconlinerec;
    l->design = d;
    l->face = f;
    l->flatstart[0] = ax;
    l->flatstart[1] = ay;
    l->flatend[0] = bx;
    l->flatend[1] = by;
    l->next = state()->conlines[0];
    state()->conlines[0] = l;
    return l;
  }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
};

// Three panels 30 wide and 50 high creased at x = 30 and x = 60.
const std::initializer_list<const char*> kThreePanels = {
    "FROM 0,0 TO 90,0 TYPE 1", "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
    "FROM 0,50 TO 0,0 TYPE 1", "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2"};

TEST_F(PanelsConverted, PanelOnTheTopEdgeOfTheMiddlePanelFolds) {
  zfolddesign* d = draw(kThreePanels);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(countfaces(d), 3);
  ASSERT_EQ(countfolds(d), 2);
  zfoldface* middle = faceat(d, 45, 25);
  zfoldface* right = faceat(d, 75, 25);
  ASSERT_NE(middle, nullptr);
  ASSERT_NE(right, nullptr);
  z3dconlinerec* line = conline(d, right, 65, 10, 85, 10);
  line->facenumber = 0;
  zpaneltool* t = new zpaneltool{};
  state()->paneldata = t;
  zpaneledge& e = t->sides[0].edge;
  e.design = d;
  e.face = middle;
  e.start[0] = 30;
  e.start[1] = 50;
  e.end[0] = 60;
  e.end[1] = 50;
  e.middle[0] = 45;
  e.middle[1] = 50;
  e.side = 2;  // the material below the edge
  refreshpaneledge(&e);
  t->nsides = 1;
  t->edgelength = 30;
  t->panellength = 20;
  t->checkedangle = 1.5707964f;  // a right angle asked for
  t->fallbackangle = 3.14159265f;
  ASSERT_EQ(applypaneltool(temp_), 1);
  clearnotimp();
  ASSERT_EQ(countfaces(d), 4);
  ASSERT_EQ(countfolds(d), 3);
  EXPECT_EQ(d->nfaces, 4);
  EXPECT_EQ(d->nfolds, 3);
  zfoldface* panel = faceat(d, 45, 60);
  ASSERT_NE(panel, nullptr);
  const zsize_tag box = extent(panel);
  EXPECT_NEAR(box.xmin, 30, 0.01f);
  EXPECT_NEAR(box.xmax, 60, 0.01f);
  EXPECT_NEAR(box.ymin, 50, 0.01f);
  EXPECT_NEAR(box.ymax, 70, 0.01f);
  zfold* hinge = foldbetween(d, middle, panel);
  ASSERT_NE(hinge, nullptr);
  // Oriented from its line, along the edge.
  EXPECT_NEAR(std::fabs(hinge->direction[0]), 1.0f, 1e-4f);
  EXPECT_NEAR(hinge->start[1], 50, 1e-3f);
  EXPECT_NEAR(std::fabs(hinge->end[0] - hinge->start[0]), 30, 1e-3f);
  EXPECT_NEAR(std::fabs(hinge->angle), 1.5707964f, 1e-4f);
  EXPECT_EQ(hinge->hidden, 0);
  // Every fold of the design is in the working list.
  int working = 0;
  for (const zfold* f = d->workingfolds; f != nullptr; f = f->working) ++working;
  EXPECT_EQ(working, 3);
  // The con-line notes its face's number and keeps its face.
  EXPECT_EQ(line->face, right);
  EXPECT_EQ(line->facenumber, getfacenumber(d, right));
  EXPECT_EQ(state()->paneldata, t);
  EXPECT_EQ(t->typedflags, 0);
  // The design was folded again: the new panel stands at its angle.
  EXPECT_TRUE(moved(panel) || moved(middle));
  // Undo takes the panel off again with its fold; redo puts it back.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  clearnotimp();
  EXPECT_EQ(countfaces(d), 3);
  EXPECT_EQ(countfolds(d), 2);
  EXPECT_EQ(faceat(d, 45, 60), nullptr);
  // The con-line stands on the right panel as it came back.
  EXPECT_EQ(line->face, faceat(d, 75, 25));
  EXPECT_EQ(line->facenumber, getfacenumber(d, line->face));
  ASSERT_EQ(apply3dundo(1), 1);
  clearnotimp();
  EXPECT_EQ(countfaces(d), 4);
  EXPECT_EQ(countfolds(d), 3);
  EXPECT_NE(faceat(d, 45, 60), nullptr);
  setcurdoc(was);
}

// The same carton with a flap 20 high on the middle panel's top edge.
const std::initializer_list<const char*> kWithFlap = {
    "FROM 0,0 TO 90,0 TYPE 1",   "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 60,50 TYPE 1",
    "FROM 60,50 TO 60,70 TYPE 1", "FROM 60,70 TO 30,70 TYPE 1", "FROM 30,70 TO 30,50 TYPE 1",
    "FROM 30,50 TO 0,50 TYPE 1",  "FROM 0,50 TO 0,0 TYPE 1",    "FROM 30,0 TO 30,50 TYPE 2",
    "FROM 60,0 TO 60,50 TYPE 2",  "FROM 30,50 TO 60,50 TYPE 2"};

TEST_F(PanelsConverted, FlapCopiedOntoTheLeftPanelsTopEdge) {
  zfolddesign* d = draw(kWithFlap);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(countfaces(d), 4);
  ASSERT_EQ(countfolds(d), 3);
  zfoldface* left = faceat(d, 15, 25);
  zfoldface* middle = faceat(d, 45, 25);
  zfoldface* flap = faceat(d, 45, 60);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(flap, nullptr);
  zfold* hinge = foldbetween(d, middle, flap);
  ASSERT_NE(hinge, nullptr);
  hinge->angle = 1.5707964f;
  zcopypanel* c = new zcopypanel{nullptr, nullptr, 0};
  c->design = d;
  c->target = left;
  c->faces = {flap};
  c->folds = {hinge};
  // The hinge's start lands on the left panel's top-left corner, unturned.
  c->edge[0][0] = 0;
  c->edge[0][1] = 50;
  c->edge[1][0] = 30;
  c->edge[1][1] = 50;
  c->place[0] = 30;
  c->place[1] = 50;
  c->position[0] = 0;
  c->position[1] = 50;
  state()->copypaneldata = c;
  ASSERT_GE(copypanels(temp_), 1);
  clearnotimp();
  EXPECT_EQ(state()->copypaneldata, nullptr);
  ASSERT_EQ(countfaces(d), 5);
  ASSERT_EQ(countfolds(d), 4);
  zfoldface* copy = faceat(d, 15, 60);
  ASSERT_NE(copy, nullptr);
  const zsize_tag box = extent(copy);
  EXPECT_NEAR(box.xmin, 0, 0.01f);
  EXPECT_NEAR(box.xmax, 30, 0.01f);
  EXPECT_NEAR(box.ymin, 50, 0.01f);
  EXPECT_NEAR(box.ymax, 70, 0.01f);
  zfold* made = foldbetween(d, left, copy);
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->angle, 1.5707964f);
  EXPECT_NEAR(made->start[1], 50, 1e-3f);
  EXPECT_NEAR(made->end[1], 50, 1e-3f);
  EXPECT_NEAR(std::fabs(made->direction[0]), 1.0f, 1e-4f);
  // The left panel's top edge became a crease where the fold runs.
  int creases = 0;
  for (const zitem* i = left->outlineitems; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->typecode == 2) {
      zcoord_tag s{}, e{};
      itemstartpt(i, &s);
      itemendpt(i, &e);
      if (std::fabs(s.y - 50) < 1e-3f && std::fabs(e.y - 50) < 1e-3f) ++creases;
    }
  EXPECT_GE(creases, 1);
  EXPECT_TRUE(moved(copy) || moved(left));
  // Undo takes the copy off and the left panel's top edge is a cut again.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  clearnotimp();
  EXPECT_EQ(countfaces(d), 4);
  EXPECT_EQ(countfolds(d), 3);
  EXPECT_EQ(faceat(d, 15, 60), nullptr);
  zfoldface* back = faceat(d, 15, 25);
  ASSERT_NE(back, nullptr);
  for (const zitem* i = back->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag s{}, e{};
    itemstartpt(i, &s);
    itemendpt(i, &e);
    if (std::fabs(s.y - 50) < 1e-3f && std::fabs(e.y - 50) < 1e-3f) {
      EXPECT_NE(static_cast<const zlineitem*>(i)->typecode, 2);
    }
  }
  ASSERT_EQ(apply3dundo(1), 1);
  clearnotimp();
  EXPECT_EQ(countfaces(d), 5);
  setcurdoc(was);
}
