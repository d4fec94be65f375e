// Deleting holes and panels of cartons drawn by command lines, converted
// and seen from above: the pick finds the face, the hole or panel goes in
// the design and its copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../cmds/cmdfixture.h"
#include "core/fold/convertto3d.h"
#include "core/fold/designsecs.h"
#include "core/fold/editservices.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/fold/faceloops.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

int faces(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}
int folds(const zfolddesign* d) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  return n;
}
// The loops of its outline and the holes kept beside it.
int loopsof(const zfoldface* f) {
  zholesec* l = splitclosedloops(icopyitemlist_impl(f->outlineitems, nullptr));
  int n = countloops(l);
  deletelooplist(&l);
  for (const zholesec* h = f->loops; h != nullptr; h = h->next) n += h->items != nullptr ? 1 : 0;
  return n;
}
// The holes its outline forms when made into loops as a face's are.
int outlineholes(const zfolddesign* d, const zfoldface* f) {
  zitem* copy = icopyitemlist_impl(f->outlineitems, nullptr);
  zholesec* holes = buildfaceloops(d->caliper(), &copy);
  const int n = countloops(holes);
  deletelooplist(&holes);
  idelitemlist_impl(&copy);
  return n;
}
zsize_tag extent(const zfoldface* f) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    e = {std::min(e.xmin, b.xmin), std::max(e.xmax, b.xmax), std::min(e.ymin, b.ymin), std::max(e.ymax, b.ymax)};
  }
  return e;
}

// Screen pixel of a flat point: the camera looks down on the sheet from
// z = 100, two units a pixel, (0, 0) at pixel (50, 50), y up.
int px(float x) { return static_cast<int>(std::lround(50.0f + x / 2.0f)); }
int py(float y) { return static_cast<int>(std::lround(50.0f - y / 2.0f)); }

class DeletePanels : public CmdTest {
 protected:
  void TearDown() override {
    if (temp_ != nullptr) {
      setcur3dstate(nullptr);
      destroydoc(temp_);
      std::free(temp_);
      freeview(&tview_);
    }
    freeview(&view_);
    CmdTest::TearDown();
  }
  zfolddesign* draw(std::initializer_list<const char*> lines) {
    for (const char* l : lines) EXPECT_EQ(run(l), "      ") << l;
    iinitview_impl(&tview_);
    int result = -1;
    temp_ = convertto3d(&doc_, &tview_, 1, 0, &result);
    EXPECT_EQ(result, kTo3dDone);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    clearmsg();
    iinitview_impl(&view_);
    z3dcamera& c = view_.camera;
    c.words[0] = c.words[1] = 100;
    c.distance = 100.0f;
    c.viewangle = 1.5707964f;
    c.view = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 100, 0}};
    c.eye[2] = 100.0f;
    c.perspective = 0;
    return temp_ != nullptr && temp_->foldmodel != nullptr ? temp_->foldmodel->designlist : nullptr;
  }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
  zview_tag view_{};
};

const std::initializer_list<const char*> kCarton = {
    "FROM 0,0 TO 90,0 TYPE 1",   "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
    "FROM 0,50 TO 0,0 TYPE 1",   "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2",
    "FROM 40,20 TO 50,20 TYPE 1", "FROM 50,20 TO 50,30 TYPE 1", "FROM 50,30 TO 40,30 TYPE 1",
    "FROM 40,30 TO 40,20 TYPE 1"};

// The edits and their undo leave no message.
void expectnomessage() {
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  clearmsg();
}

zfoldface* faceholding(zfolddesign* d, float x) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const zsize_tag e = extent(f);
    if (e.xmin <= x && x <= e.xmax) return f;
  }
  return nullptr;
}

TEST_F(DeletePanels, AHoleUnderOrNearTheMouseGoes) {
  zfolddesign* d = draw(kCarton);
  ASSERT_NE(d, nullptr);
  zfoldface* middle = faceholding(d, 45.0f);
  ASSERT_NE(middle, nullptr);
  ASSERT_EQ(loopsof(middle), 2) << "the face under the hole holds its outline and the hole";
  ASSERT_EQ(outlineholes(d, middle), 1);
  // Far from the hole, and off every face.
  EXPECT_EQ(iDeleteHole_impl(temp_, &view_, nullptr, px(35), py(45), 2.0f), 0);
  EXPECT_EQ(iDeleteHole_impl(temp_, &view_, nullptr, px(200), py(25), 2.0f), 0);
  EXPECT_EQ(loopsof(middle), 2);
  // A pixel beside the hole's edge, on the face.
  EXPECT_EQ(iDeleteHole_impl(temp_, &view_, nullptr, px(38), py(25), 2.0f), 1);
  middle = faceholding(d, 45.0f);
  EXPECT_EQ(loopsof(middle), 1);
  EXPECT_EQ(outlineholes(d, middle), 0) << "the hole leaves the outline as well as the face's hole list";
  EXPECT_EQ(faces(d), 3);
  // Undo gives the face its hole again, redo takes it away once more.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  expectnomessage();
  EXPECT_EQ(loopsof(faceholding(d, 45.0f)), 2);
  ASSERT_EQ(apply3dundo(1), 1);
  expectnomessage();
  EXPECT_EQ(loopsof(faceholding(d, 45.0f)), 1);
  setcurdoc(was);
}

TEST_F(DeletePanels, AnEndPanelGoesAndItsEdgeBecomesACut) {
  zfolddesign* d = draw({"FROM 0,0 TO 90,0 TYPE 1", "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
                         "FROM 0,50 TO 0,0 TYPE 1", "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2"});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(faces(d), 3);
  // The base face on the far side of the picked panel moves to the kept
  // neighbour.
  d->basefacep = faceholding(d, 80.0f);
  EXPECT_EQ(iDeletePanel_impl(temp_, &view_, nullptr, px(200), py(25), 2.0f), 0);
  EXPECT_EQ(iDeletePanel_impl(temp_, &view_, nullptr, px(75), py(25), 2.0f), 1);
  ASSERT_EQ(faces(d), 2);
  EXPECT_EQ(folds(d), 1);
  ASSERT_NE(d->basefacep, nullptr);
  const zsize_tag e = extent(d->basefacep);
  EXPECT_NEAR(e.xmin, 30.0f, 0.01f);
  EXPECT_NEAR(e.xmax, 60.0f, 0.01f);
  EXPECT_EQ(d->baseface, 2);
  // The edge where the panel hung is cut now.
  bool cutat60 = false;
  for (const zitem* i = d->basefacep->outlineitems; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->geom.startx > 59.9f && asline(i)->geom.endx > 59.9f)
      cutat60 = asline(i)->typecode == 1;
  EXPECT_TRUE(cutat60);
  expectnomessage();
}

TEST_F(DeletePanels, AMiddlePanelKeepsTheLargerSide) {
  zfolddesign* d = draw({"FROM 0,0 TO 120,0 TYPE 1", "FROM 120,0 TO 120,50 TYPE 1", "FROM 120,50 TO 0,50 TYPE 1",
                         "FROM 0,50 TO 0,0 TYPE 1", "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2",
                         "FROM 90,0 TO 90,50 TYPE 2"});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(faces(d), 4);
  EXPECT_EQ(iDeletePanel_impl(temp_, &view_, nullptr, px(45), py(25), 2.0f), 1);
  ASSERT_EQ(faces(d), 2);
  EXPECT_EQ(folds(d), 1);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) EXPECT_GE(extent(f).xmin, 59.9f);
  expectnomessage();
}

TEST_F(DeletePanels, ACopyLosesThePanelToo) {
  zfolddesign* d = draw({"FROM 0,0 TO 90,0 TYPE 1", "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
                         "FROM 0,50 TO 0,0 TYPE 1", "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2"});
  ASSERT_NE(d, nullptr);
  zfolddesign* copy = copydesignrecord(temp_, d, false);
  appenddesign(temp_->foldmodel, copy);
  ASSERT_EQ(faces(copy), 3);
  ASSERT_EQ(temp_->foldmodel->designlist, d);
  EXPECT_EQ(iDeletePanel_impl(temp_, &view_, nullptr, px(75), py(25), 2.0f), 1);
  EXPECT_EQ(faces(d), 2);
  EXPECT_EQ(faces(copy), 2);
  EXPECT_EQ(folds(copy), 1);
  expectnomessage();
  // Undo gives the panel back to the design and its copy.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  expectnomessage();
  EXPECT_EQ(faces(d), 3);
  EXPECT_EQ(folds(d), 2);
  EXPECT_EQ(faces(copy), 3);
  EXPECT_EQ(folds(copy), 2);
  ASSERT_EQ(apply3dundo(1), 1);
  expectnomessage();
  EXPECT_EQ(faces(d), 2);
  EXPECT_EQ(faces(copy), 2);
  setcurdoc(was);
}

}  // namespace

#include "core/fold/conlines3d.h"
#include "core/fold/foldrecords.h"

namespace {

// Selected con-lines go into one undo step with the selected creases; a
// removed panel takes the con-lines on it along.
TEST_F(DeletePanels, ConLinesGoWithTheSelectionAndWithTheirPanel) {
  zfolddesign* d = draw({"FROM 0,0 TO 90,0 TYPE 1", "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
                         "FROM 0,50 TO 0,0 TYPE 1", "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2"});
  ASSERT_NE(d, nullptr);
  z3dstate* s = temp_->foldmodel;
  // Nothing selected: nothing happens.
  iDelete3Dconlines_impl(temp_);
  z3dconlinerec* lines[3];
  for (int k = 0; k < 3; ++k) {
    lines[k] = new z3dconlinerec;
    lines[k]->design = d;
    lines[k]->face = faceholding(d, k == 2 ? 75.0f : 15.0f);
    lines[k]->facenumber = static_cast<int16_t>(getfacenumber(d, lines[k]->face));
    lines[k]->next = s->conlines[k == 1 ? 1 : 0];
    s->conlines[k == 1 ? 1 : 0] = lines[k];
  }
  for (int k = 0; k < 2; ++k) {
    zselnode3d* n = newselnode();
    n->second = lines[k];
    s->conlinesel[k] = n;
  }
  iDelete3Dconlines_impl(temp_);
  EXPECT_EQ(s->conlinesel[0], nullptr);
  EXPECT_EQ(s->conlinesel[1], nullptr);
  EXPECT_EQ(s->conlines[0], lines[2]);
  EXPECT_EQ(lines[2]->next, nullptr);
  EXPECT_EQ(s->conlines[1], nullptr);
  // The step keeps the lines: undo puts them back, redo takes them out.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  expectnomessage();
  EXPECT_EQ(s->conlines[1], lines[1]);
  ASSERT_EQ(s->conlines[0], lines[2]);
  EXPECT_EQ(lines[2]->next, lines[0]);
  ASSERT_EQ(apply3dundo(1), 1);
  expectnomessage();
  EXPECT_EQ(s->conlines[1], nullptr);
  EXPECT_EQ(lines[2]->next, nullptr);
  setcurdoc(was);
  EXPECT_EQ(faces(d), 3);
  // The line on the far end panel goes with it.
  EXPECT_EQ(iDeletePanel_impl(temp_, &view_, nullptr, px(75), py(25), 2.0f), 1);
  EXPECT_EQ(s->conlines[0], nullptr);
  expectnomessage();
}

}  // namespace
