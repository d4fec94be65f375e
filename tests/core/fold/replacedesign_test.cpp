// Replacing a folded carton, drawn by command lines and converted, by a
// newer version of its flat design added to the same 3D document: the
// design and its copies take the new panels where they stand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "../cmds/cmdfixture.h"
#include "core/fold/convertto3d.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsecs.h"
#include "core/fold/editservices.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/linkrecords.h"
#include "core/fold/mates.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/replacedesign.h"
#include "core/geom/primitives.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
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

// The face whose flat outline starts at x = 0, the place every version shares.
zfoldface* firstpanel(zfolddesign* d) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(f->outlineitems, &e);
    if (std::fabs(e.xmin) < 0.01f && std::fabs(e.xmax - 30.0f) < 0.01f) return f;
  }
  return nullptr;
}

// The face whose flat outline spans x0 .. x1.
zfoldface* panelat(zfolddesign* d, float x0, float x1) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(f->outlineitems, &e);
    if (std::fabs(e.xmin - x0) < 0.01f && std::fabs(e.xmax - x1) < 0.01f) return f;
  }
  return nullptr;
}

zfoldmate* addmate(zfolddesign* d, zfoldface* face, const char* name, float x, float y) {
  zfoldmate* m = newfoldmate();
  std::snprintf(m->name, sizeof m->name, "%s", name);
  m->design = d;
  m->face = face;
  m->point[0] = x;
  m->point[1] = y;
  zfoldmate** slot = &d->mates;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = m;
  return m;
}

bool ownsfold(const zfolddesign* d, const zfold* f) {
  for (const zfold* g = d->foldlist; g != nullptr; g = g->masterlink)
    if (g == f) return true;
  return false;
}

bool ownsface(const zfolddesign* d, const zfoldface* f) {
  for (const zfoldface* g = d->facelist; g != nullptr; g = g->next)
    if (g == f) return true;
  return false;
}

// A solver link record of the kind a mate pair closes, on d's list and
// owned by the partner's design (so that the design's own records, copied
// from its master, leave it), naming the fold and face.
zfoldjoint* matelink(zfolddesign* d, zfolddesign* owner, zfold* fold, zfoldface* face) {
  zfoldjoint* j = takelinkrecord();
  j->kind = 2;
  j->partner = owner;
  j->nfolds = 1;
  j->folds[0] = fold;
  j->nfaces = 1;
  j->faces[0] = face;
  j->next = d->joints;
  d->joints = j;
  return j;
}

zfoldjoint* findmatelink(zfolddesign* d, zfolddesign* owner) {
  for (zfoldjoint* j = d->joints; j != nullptr; j = j->next)
    if (j->kind == 2 && j->partner == owner) return j;
  return nullptr;
}

void clearnotimp() {
  if (!msgok()) { EXPECT_STREQ(std::string(gwork->messagecode, 6).c_str(), "NOTIMP"); }
  clearmsg();
}

const std::initializer_list<const char*> kPanels = {
    "FROM 0,0 TO 90,0 TYPE 1",   "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
    "FROM 0,50 TO 0,0 TYPE 1",   "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2"};

class ReplaceDesign : public CmdTest {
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
  // The flat design as it is now, added as a new version.
  zfolddesign* addversion() {
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    int code = -1, images = 0;
    char partflag = 0;
    zitem *errors = nullptr, *r24 = nullptr, *r3 = nullptr;
    zfolddesign* d = iaddunfolded_impl(temp_, nullptr, nullptr, 1, 0, &doc_, 0, 0, 0.0f, settings, &code, &errors,
                                       &r24, &r3, &partflag, &images);
    idelitemlist_impl(&errors);
    idelitemlist_impl(&r24);
    idelitemlist_impl(&r3);
    EXPECT_EQ(code, 0);
    clearnotimp();
    return d;
  }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
};

}  // namespace

TEST_F(ReplaceDesign, NothingToReplaceWhenOnlyTheNewDesignIsThere) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  temp_->foldmodel->newdesigns = d;
  EXPECT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 0);
  EXPECT_EQ(designcount(temp_), 1);
  EXPECT_EQ(faces(d), 3);
  EXPECT_EQ(iReplace3dDesign_impl(nullptr, "Box.QRD"), 0);
  EXPECT_EQ(iReplace3dDesign_impl(temp_, nullptr), 0);
  EXPECT_TRUE(msgok());
}

// The design added last is a copy of the one it would replace: the two
// share their master, and nothing changes.
TEST_F(ReplaceDesign, NothingToReplaceWhenTheNewDesignSharesTheOldOnesMaster) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  std::snprintf(d->designname, sizeof d->designname, "%s", "Box.QRD");
  zfolddesign* c = copydesignrecord(temp_, d, false);
  appenddesign(temp_->foldmodel, c);
  temp_->foldmodel->newdesigns = c;
  z3dundostep* undo = temp_->foldmodel->undohead;
  EXPECT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(designcount(temp_), 2);
  EXPECT_EQ(temp_->foldmodel->designlist, d);
  EXPECT_EQ(d->next, c);
  EXPECT_EQ(c->masterp, d);
  EXPECT_EQ(faces(d), 3);
  EXPECT_EQ(faces(c), 3);
  EXPECT_EQ(temp_->foldmodel->undohead, undo);
}

TEST_F(ReplaceDesign, MasterAndCopiesTakeTheNewPanelsInPlace) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  std::snprintf(d->designname, sizeof d->designname, "%s", "/cartons/old/Box.QRD");
  zfolddesign* c1 = copydesignrecord(temp_, d, false);
  appenddesign(temp_->foldmodel, c1);
  zfolddesign* c2 = copydesignrecord(temp_, d, false);
  appenddesign(temp_->foldmodel, c2);
  shiftdesign(temp_, c1, 200, 0, 0);
  shiftdesign(temp_, c2, 0, 150, 20);
  temp_->foldmodel->newdesigns = nullptr;  // the three are placed
  const zfolddesign* users[3] = {d, c1, c2};
  float before[3][3];
  for (int k = 0; k < 3; ++k) {
    zfoldface* f = firstpanel(const_cast<zfolddesign*>(users[k]));
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 3; ++i) before[k][i] = f->facetransform.m[9 + i];
  }
  // The newer version splits the last panel with a further crease.
  EXPECT_EQ(run("FROM 75,0 TO 75,50 TYPE 2"), "      ");
  zfolddesign* fresh = addversion();
  ASSERT_NE(fresh, nullptr);
  std::snprintf(fresh->designname, sizeof fresh->designname, "%s", "/cartons/new/BOX.qrd");
  ASSERT_EQ(designcount(temp_), 4);

  int score = -1;
  float offset[2] = {9, 9};
  EXPECT_EQ(bestmatchdesign(temp_, fresh, "box.QRD", fresh, {}, &score, offset), d);
  EXPECT_EQ(score, 2);  // the two panels left of x = 60
  EXPECT_NEAR(offset[0], 0, 1e-4);
  EXPECT_NEAR(offset[1], 0, 1e-4);

  EXPECT_EQ(iReplace3dDesign_impl(temp_, "C:\\cartons\\new\\BOX.qrd"), 1);
  clearnotimp();
  ASSERT_EQ(designcount(temp_), 3);
  EXPECT_EQ(temp_->foldmodel->designlist, d);
  for (int k = 0; k < 3; ++k) {
    zfolddesign* x = const_cast<zfolddesign*>(users[k]);
    EXPECT_EQ(faces(x), 4) << k;
    EXPECT_EQ(folds(x), 3) << k;
    EXPECT_STREQ(x->designname, "/cartons/new/BOX.qrd") << k;
    zfoldface* f = firstpanel(x);
    ASSERT_NE(f, nullptr) << k;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f->facetransform.m[9 + i], before[k][i], 1e-3) << k << i;
    for (zfoldface* g = x->facelist; g != nullptr; g = g->next) EXPECT_NE(g->outlinesection, nullptr) << k;
  }
  EXPECT_EQ(c1->masterp, d);
  EXPECT_EQ(c2->masterp, d);
  // Undo gives the master its three panels back, redo the four.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  clearnotimp();
  EXPECT_EQ(faces(d), 3);
  EXPECT_EQ(folds(d), 2);
  for (zfoldface* g = d->facelist; g != nullptr; g = g->next) EXPECT_NE(g->outlinesection, nullptr);
  ASSERT_EQ(apply3dundo(1), 1);
  clearnotimp();
  EXPECT_EQ(faces(d), 4);
  EXPECT_EQ(folds(d), 3);
  setcurdoc(was);
}

TEST_F(ReplaceDesign, ANewVersionDrawnElsewhereIsLaidOntoTheOld) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  temp_->foldmodel->newdesigns = nullptr;
  zfoldface* f = firstpanel(d);
  ASSERT_NE(f, nullptr);
  float before[3];
  for (int i = 0; i < 3; ++i) before[i] = f->facetransform.m[9 + i];
  EXPECT_EQ(run("FROM 75,0 TO 75,50 TYPE 2"), "      ");
  zfolddesign* fresh = addversion();
  ASSERT_NE(fresh, nullptr);
  shiftdesignflat(fresh, 100, -20);
  int score = -1;
  float offset[2];
  EXPECT_EQ(bestmatchdesign(temp_, fresh, "", fresh, {}, &score, offset), d);
  EXPECT_EQ(score, 2);
  EXPECT_NEAR(offset[0], -100, 1e-3);
  EXPECT_NEAR(offset[1], 20, 1e-3);
  EXPECT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  ASSERT_EQ(designcount(temp_), 1);
  EXPECT_EQ(faces(d), 4);
  f = firstpanel(d);
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(f->facetransform.m[9 + i], before[i], 1e-3) << i;
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(f->outlineitems, &e);
  EXPECT_NEAR(e.ymin, 0, 1e-3);
}

// A new version laid onto the old one brings its glue flaps, labels and
// mate folds along with its faces: they are drawn on the faces' flat places.
TEST_F(ReplaceDesign, ADesignMovedOnItsSheetTakesItsFlapsAlong) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  temp_->foldmodel->newdesigns = nullptr;
  zfoldmate* m = newfoldmate();
  m->face = d->facelist;
  m->design = d;
  m->point[0] = 10, m->point[1] = 5;
  m->shape = newlinexy(0, 0, 10, 0);
  m->markers = newlinexy(2, 2, 4, 2);
  m->next = d->mates;
  d->mates = m;
  zfold* mf = newfold();
  mf->start[0] = 30, mf->end[0] = 30, mf->end[1] = 50;
  mf->refpoint[0] = 30, mf->refpoint[1] = 25;
  mf->masterlink = d->matefolds;
  d->matefolds = mf;
  shiftdesignflat(d, 100, -20);
  EXPECT_FLOAT_EQ(m->point[0], 110);
  EXPECT_FLOAT_EQ(m->point[1], -15);
  for (const zitem* l : {m->shape, m->markers}) {
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(l, &e);
    EXPECT_GE(e.xmin, 100 - 1e-3);
    EXPECT_NEAR(e.ymin, l == m->shape ? -20 : -18, 1e-3);
  }
  EXPECT_FLOAT_EQ(mf->start[0], 130);
  EXPECT_FLOAT_EQ(mf->end[1], 30);
  EXPECT_FLOAT_EQ(mf->refpoint[1], 5);
}

TEST_F(ReplaceDesign, EarlierStepsNameTheNewFoldsAndFaces) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  temp_->foldmodel->newdesigns = nullptr;
  // A step of an earlier fold change and a bend change on the old design.
  z3dstate* s = temp_->foldmodel;
  z3dundostep* step = push3dundo(s, 1);
  ASSERT_NE(step, nullptr);
  ASSERT_NE(d->foldlist, nullptr);
  recordfold(step, d, d->foldlist);
  zfoldface* panel = firstpanel(d);
  step->bends.push_back({d, panel, {0, 0, 0, 0, 0}});
  s->undoopen = 0;
  const float at[2] = {d->foldlist->refpoint[0], d->foldlist->refpoint[1]};
  EXPECT_EQ(run("FROM 75,0 TO 75,50 TYPE 2"), "      ");
  ASSERT_NE(addversion(), nullptr);
  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  // The step lies under the replacement's own.
  bool kept = false;
  for (z3dundostep* u = s->undohead; u != nullptr; u = u->next) kept = kept || (u == step && u != s->undohead);
  ASSERT_TRUE(kept);
  ASSERT_EQ(step->angles.size(), 1u);
  const zundoangle& e = step->angles[0];
  EXPECT_EQ(e.design, d);
  bool owned = false;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) owned = owned || f == e.fold;
  ASSERT_TRUE(owned);
  EXPECT_NEAR(e.fold->refpoint[0], at[0], 1e-3f);
  EXPECT_NEAR(e.fold->refpoint[1], at[1], 1e-3f);
  ASSERT_EQ(step->bends.size(), 1u);
  bool listed = false;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) listed = listed || f == step->bends[0].face;
  EXPECT_TRUE(listed);
}

namespace {

std::string sectionname(const zfolddesign* d) {
  if (d->facesection == nullptr || d->facesection->header == nullptr) return "?";
  std::string n(d->facesection->header->name, sizeof d->facesection->header->name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n;
}

}  // namespace

// A carton with a tear-away piece, replaced by a new version with its own
// piece: the new piece joins the old group in the old piece's stead, the
// whole design takes the new piece count, and nothing else added stays.
TEST_F(ReplaceDesign, TheNewVersionsPieceTakesTheOldPiecesPlaceInTheGroup) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  temp_->foldmodel->newdesigns = nullptr;
  zfolddesign* oldpiece = addversion();
  ASSERT_NE(oldpiece, nullptr);
  temp_->foldmodel->newdesigns = nullptr;
  d->teargroup = 1;
  d->tearparts = 3;
  oldpiece->teargroup = 1;
  oldpiece->tearpart = 1;
  EXPECT_EQ(run("FROM 75,0 TO 75,50 TYPE 2"), "      ");
  zfolddesign* fresh = addversion();
  ASSERT_NE(fresh, nullptr);
  // The pieces differ from the whole version (each its own flat design).
  EXPECT_EQ(run("FROM 80,0 TO 80,50 TYPE 2"), "      ");
  temp_->foldmodel->newdesigns = nullptr;
  zfolddesign* piece = addversion();
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(run("FROM 85,0 TO 85,50 TYPE 2"), "      ");
  temp_->foldmodel->newdesigns = nullptr;
  zfolddesign* stray = addversion();  // a piece of some other group
  ASSERT_NE(stray, nullptr);
  temp_->foldmodel->newdesigns = fresh;
  fresh->teargroup = piece->teargroup = 7;
  fresh->tearparts = 1;
  piece->tearpart = 1;
  stray->teargroup = 8;
  stray->tearpart = 1;
  ASSERT_EQ(designcount(temp_), 5);

  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  ASSERT_EQ(designcount(temp_), 2);
  EXPECT_EQ(temp_->foldmodel->designlist, d);
  EXPECT_EQ(d->next, piece);
  EXPECT_EQ(faces(d), 4);
  EXPECT_EQ(d->teargroup, 1);
  EXPECT_EQ(d->tearparts, 1);
  EXPECT_EQ(piece->teargroup, 1);
  EXPECT_EQ(piece->tearpart, 1);
  // The kept piece's flat section follows the whole design's, numbered
  // densely.
  EXPECT_EQ(sectionname(d), "D1");
  EXPECT_EQ(sectionname(piece), "D2");
  for (zfoldface* f = piece->facelist; f != nullptr; f = f->next) EXPECT_NE(f->outlinesection, nullptr);
}

TEST(SolidCopyName, TheLeastFreeCountAfterTheBareName) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;
    const char* copy;
  };
  const Case cases[] = {
      {"Box (3)", {"Box (1)", "Box (3)"}, "Box (2)"},
      {"Box", {"Box"}, "Box (1)"},
      {"pallet.wrl", {"pallet.wrl", "pallet (1)"}, "pallet (2)"},
      {"(odd)", {}, "(odd) (1)"},
      {"Lid (a) x", {}, "Lid (a) x (1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(solidcopyname(c.name, c.taken), c.copy) << c.name;
}

TEST_F(ReplaceDesign, ACopyOfAPlacedModelCarriesItsOwnModelRecord) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  z3dscene& scene = temp_->foldmodel->scene;
  for (const char* n : {"Box (1)", "Box (3)"}) {
    z3dmodel m;
    m.name = n;
    scene.models.push_back(m);
  }
  d->model = 2;
  EXPECT_EQ(copysolidrecord(temp_, d), 3);
  ASSERT_EQ(scene.models.size(), 3u);
  EXPECT_EQ(scene.models[2].name, "Box (2)");
  d->transform.m[9] = 40.0f;
  zfolddesign* c = copydesignwithsolid(temp_, d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->model, 4);
  EXPECT_EQ(scene.models[3].name, "Box (4)");
  EXPECT_EQ(designcount(temp_), 2);
  // It stands where the design stands, looks as it does and has its own
  // empty flat section "D2".
  EXPECT_FLOAT_EQ(c->transform.m[9], 40.0f);
  EXPECT_EQ(std::memcmp(&c->outside, &d->outside, sizeof c->outside), 0);
  ASSERT_NE(c->facesection, nullptr);
  ASSERT_NE(c->facesection, d->facesection);
  ASSERT_NE(c->facesection->header, nullptr);
  EXPECT_EQ(std::string(c->facesection->header->name, 2), "D2");
  EXPECT_EQ(c->facelist, nullptr);
  d->model = 0;
  EXPECT_EQ(copysolidrecord(temp_, d), 0);
}

// The old design keeps its mates where the new version still has a face
// under them; the one left without lets go of its partner on a copy, its
// mate fold and solver link going with the pair.
TEST_F(ReplaceDesign, MatesStayWhereAFaceStillHoldsThemTheOthersAreReleased) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  zfolddesign* c = copydesignrecord(temp_, d, false);
  appenddesign(temp_->foldmodel, c);
  shiftdesign(temp_, c, 200, 0, 0);
  temp_->foldmodel->newdesigns = nullptr;
  zfoldface* last = panelat(d, 60, 90);
  ASSERT_NE(last, nullptr);
  zfold* crease = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (std::fabs(f->start[0] - 60) < 0.5f && std::fabs(f->end[0] - 60) < 0.5f) crease = f;
  ASSERT_NE(crease, nullptr);
  addmate(d, firstpanel(d), "A", 15, 25);
  zfoldmate* b = addmate(d, last, "B", 63, 25);
  addmate(d, last, "C", 85, 25);
  zfoldmate* p = addmate(c, firstpanel(c), "B", 15, 25);
  b->fold = crease;
  b->partner = p;
  b->partnerdesign = c;
  p->partner = b;
  p->partnerdesign = d;
  b->engaged = p->engaged = 1;
  zfold* mf = newfold();
  mf->design = d;
  mf->sourcefold = crease;
  mf->firstface = last;
  d->matefolds = mf;
  b->matefold = mf;
  zfoldjoint* link = matelink(d, c, crease, last);
  b->links.push_back(link);
  p->links.push_back(link);

  // The new version parts the last panel at 70: the part nearer its old
  // place (70 .. 90) holds C but not B.
  EXPECT_EQ(run("FROM 70,0 TO 70,50 TYPE 2"), "      ");
  ASSERT_NE(addversion(), nullptr);
  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  ASSERT_EQ(faces(d), 4);
  std::string names;
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
    names += m->name;
    EXPECT_TRUE(ownsface(d, m->face)) << m->name;
  }
  EXPECT_EQ(names, "AC");
  EXPECT_EQ(d->mates->face, firstpanel(d));
  EXPECT_EQ(d->mates->next->face, panelat(d, 70, 90));
  // The partner stays on the copy, free.
  ASSERT_NE(c->mates, nullptr);
  EXPECT_EQ(c->mates->partner, nullptr);
  EXPECT_EQ(c->mates->engaged, 0);
  EXPECT_TRUE(c->mates->links.empty());
  EXPECT_TRUE(ownsface(c, c->mates->face));
  EXPECT_EQ(d->matefolds, nullptr);
  EXPECT_EQ(findmatelink(d, c), nullptr);
}

// Without mates the design's link records that name old folds and faces
// name the new ones at their places (they would point at freed folds).
TEST_F(ReplaceDesign, LinkRecordsNameTheNewFoldsAndFaces) {
  zfolddesign* d = draw(kPanels);
  ASSERT_NE(d, nullptr);
  zfolddesign* c = copydesignrecord(temp_, d, false);
  appenddesign(temp_->foldmodel, c);
  temp_->foldmodel->newdesigns = nullptr;
  zfold* crease = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (std::fabs(f->start[0] - 30) < 0.5f && std::fabs(f->end[0] - 30) < 0.5f) crease = f;
  ASSERT_NE(crease, nullptr);
  const float at[2] = {crease->refpoint[0], crease->refpoint[1]};
  matelink(d, c, crease, firstpanel(d));
  EXPECT_EQ(run("FROM 75,0 TO 75,50 TYPE 2"), "      ");
  ASSERT_NE(addversion(), nullptr);
  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  EXPECT_EQ(d->mates, nullptr);
  zfoldjoint* j = findmatelink(d, c);
  ASSERT_NE(j, nullptr);
  ASSERT_TRUE(ownsfold(d, j->folds[0]));
  EXPECT_NEAR(j->folds[0]->refpoint[0], at[0], 1e-3f);
  EXPECT_NEAR(j->folds[0]->refpoint[1], at[1], 1e-3f);
  EXPECT_EQ(j->faces[0], firstpanel(d));
}

namespace {

zfoldmate* matenamed(zfolddesign* d, const char* name) {
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next)
    if (std::strcmp(m->name, name) == 0) return m;
  return nullptr;
}

std::string matenames(const zfolddesign* d) {
  std::string names;
  for (const zfoldmate* m = d->mates; m != nullptr; m = m->next) names += m->name;
  return names;
}

void join(zfoldmate* m, zfoldmate* p) {
  m->partner = p;
  m->partnerdesign = p->design;
  p->partner = m;
  p->partnerdesign = m->design;
  m->engaged = p->engaged = 1;
}

bool joined(const zfoldmate* m, const zfoldmate* p) {
  return m != nullptr && p != nullptr && m->partner == p && p->partner == m && m->engaged != 0 && p->engaged != 0;
}

bool unjoined(const zfoldmate* m) { return m != nullptr && m->partner == nullptr && m->engaged == 0 && m->links.empty(); }

}  // namespace

// A carton whose mates are joined with those of a second carton, replaced
// by a version with mates of its own: B is tied only by its partner, A by
// a solver link too.
class ReplaceMates : public ReplaceDesign {
 protected:
  void SetUp() override {
    ReplaceDesign::SetUp();
    d_ = draw(kPanels);
    ASSERT_NE(d_, nullptr);
    std::snprintf(d_->designname, sizeof d_->designname, "%s", "Box.QRD");
    e_ = addversion();
    ASSERT_NE(e_, nullptr);
    std::snprintf(e_->designname, sizeof e_->designname, "%s", "Other.QRD");
    temp_->foldmodel->newdesigns = nullptr;
    zmatrix3d away = kIdentity3d;
    away.m[10] = 300.0f;
    transformdesign(away, e_);
    zfolddesign* d = d_;
    zfolddesign* e = e_;
    a_ = addmate(d, firstpanel(d), "A", 15, 25);
    b_ = addmate(d, panelat(d, 60, 90), "B", 63, 25);
    pa_ = addmate(e, firstpanel(e), "A", 15, 25);
    pb_ = addmate(e, panelat(e, 60, 90), "B", 63, 25);
    join(a_, pa_);
    join(b_, pb_);
    zfoldjoint* link = matelink(d, e, d->foldlist, firstpanel(d));
    a_->links.push_back(link);
    pa_->links.push_back(link);
    placecopies();
    EXPECT_EQ(run("FROM 70,0 TO 70,50 TYPE 2"), "      ");
    zfolddesign* fresh = addversion();
    ASSERT_NE(fresh, nullptr);
    addmate(fresh, panelat(fresh, 60, 70), "B", 63.05f, 25);
    addmate(fresh, firstpanel(fresh), "A", 15, 25);
    addmate(fresh, panelat(fresh, 70, 90), "N", 80, 25);
  }
  // Placements of the carton made before the new version joins the list,
  // which it ends as the designs just added.
  virtual void placecopies() {}
  // Undo, redo, undo again and the redo list dropped, each state checked.
  void undoredoundo(const std::function<void(const char*)>& expectold,
                    const std::function<void(const char*)>& expectnew) {
    ASSERT_EQ(apply3dundo(0), 1);
    clearnotimp();
    expectold("undo");
    ASSERT_EQ(apply3dundo(1), 1);
    clearnotimp();
    expectnew("redo");
    ASSERT_EQ(apply3dundo(0), 1);
    clearnotimp();
    expectold("undo again");
    z3dstate* s = temp_->foldmodel;
    ASSERT_NE(push3dundo(s, 1), nullptr);
    dropopenundo(temp_);
    EXPECT_EQ(s->redohead, nullptr);
    expectold("redo dropped");
  }
  // Every placement of the carton, master and copies, has each face on its
  // flat section and each mate on the face of its own under the mate.
  void expectplacementswhole(const char* when) {
    for (zfolddesign* x = temp_->foldmodel->designlist; x != nullptr; x = x->next) {
      if (x->masterp != d_) continue;
      const char* who = x == d_ ? " master " : " copy ";
      for (zfoldface* f = x->facelist; f != nullptr; f = f->next) EXPECT_NE(f->outlinesection, nullptr) << when << who;
      for (zfoldmate* k = x->mates; k != nullptr; k = k->next) {
        ASSERT_TRUE(ownsface(x, k->face)) << when << who << k->name;
        zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
        itemlistextent(k->face->outlineitems, &e);
        EXPECT_TRUE(k->point[0] >= e.xmin && k->point[0] <= e.xmax && k->point[1] >= e.ymin && k->point[1] <= e.ymax)
            << when << who << k->name << " on " << e.xmin << ".." << e.xmax;
      }
    }
  }
  zfolddesign* d_ = nullptr;
  zfolddesign* e_ = nullptr;
  zfoldmate *a_ = nullptr, *b_ = nullptr, *pa_ = nullptr, *pb_ = nullptr;
};

// The design takes copies of the new version's mates; the partner of the
// old B, tied by nothing else, joins the new B within 0.1 of it, while the
// old A lets go of its partner and its solver link.
TEST_F(ReplaceMates, TheNewVersionsMatesTakeOverPartnersTiedOnlyByTheirPartner) {
  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  ASSERT_EQ(designcount(temp_), 2);
  EXPECT_EQ(matenames(d_), "BAN");
  expectplacementswhole("replaced");
  EXPECT_EQ(matenamed(d_, "B")->face, panelat(d_, 60, 70));
  EXPECT_TRUE(joined(matenamed(d_, "B"), pb_));
  EXPECT_TRUE(unjoined(matenamed(d_, "A")));
  EXPECT_TRUE(unjoined(matenamed(d_, "N")));
  EXPECT_TRUE(unjoined(pa_));
  EXPECT_EQ(findmatelink(d_, e_), nullptr);
}

// Taking the replacement back brings the old mates back joined with their
// partners, on the old faces and folds; doing it again hands them over as
// the replacement did. With the redo dropped the mates kept for it go.
TEST_F(ReplaceMates, AnUndoJoinsTheReleasedMatesAgainARedoReleasesThem) {
  // A joint of the design's own names its first crease and panel; the new
  // version brings none.
  matelink(d_, nullptr, d_->foldlist, firstpanel(d_))->kind = 0;
  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  auto expectold = [&](const char* when) {
    EXPECT_EQ(faces(d_), 3) << when;
    EXPECT_EQ(matenames(d_), "AB") << when;
    zfoldmate* a = matenamed(d_, "A");
    zfoldmate* b = matenamed(d_, "B");
    ASSERT_NE(a, nullptr) << when;
    ASSERT_NE(b, nullptr) << when;
    EXPECT_TRUE(joined(a, pa_)) << when;
    EXPECT_TRUE(joined(b, pb_)) << when;
    EXPECT_EQ(b->face, panelat(d_, 60, 90)) << when;
    EXPECT_EQ(matenamed(e_, "A"), pa_) << when;
    // The design's own joint is back as it was, once.
    int kept = 0;
    for (zfoldjoint* j = d_->joints; j != nullptr; j = j->next)
      kept += j->kind == 0 && j->nfolds == 1 && j->folds[0] == d_->foldlist && j->faces[0] == firstpanel(d_);
    EXPECT_EQ(kept, 1) << when;
    for (zfoldjoint* j = d_->joints; j != nullptr; j = j->next) {
      for (int k = 0; k < j->nfolds; ++k) EXPECT_TRUE(ownsfold(d_, j->folds[k])) << when;
      for (int k = 0; k < j->nfaces; ++k) EXPECT_TRUE(ownsface(d_, j->faces[k])) << when;
    }
    expectplacementswhole(when);
  };
  auto expectnew = [&](const char* when) {
    EXPECT_EQ(faces(d_), 4) << when;
    EXPECT_EQ(matenames(d_), "BAN") << when;
    EXPECT_TRUE(joined(matenamed(d_, "B"), pb_)) << when;
    EXPECT_TRUE(unjoined(matenamed(d_, "A"))) << when;
    EXPECT_TRUE(unjoined(pa_)) << when;
    expectplacementswhole(when);
  };
  undoredoundo(expectold, expectnew);
  if (HasFatalFailure()) return;
  // The joined pairs let go cleanly of what the undo made for them.
  unmatemate(temp_, matenamed(d_, "A"), nullptr);
  unmatemate(temp_, matenamed(d_, "B"), nullptr);
  EXPECT_TRUE(unjoined(pa_));
  EXPECT_TRUE(unjoined(pb_));
  clearnotimp();
  setcurdoc(was);
}

// The carton with a copy of it beside, made before the new version came,
// whose mate C is joined with the second carton's and has no new mate at
// its place.
class ReplaceMatesOnACopy : public ReplaceMates {
 protected:
  void placecopies() override {
    c_ = copydesignrecord(temp_, d_, false);
    ASSERT_NE(c_, nullptr);
    appenddesign(temp_->foldmodel, c_);
    // As the copy command leaves it: the copy's own empty flat section.
    const int n = designcount(temp_);
    ensuredesignsecs(temp_, n - 1, n);
    findunfoldedsecs(temp_);
    shiftdesign(temp_, c_, 200, 0, 0);
    clearnotimp();
    m_ = addmate(c_, panelat(c_, 30, 60), "C", 45, 25);
    pc_ = addmate(e_, panelat(e_, 30, 60), "C", 45, 25);
    join(m_, pc_);
  }
  zfolddesign* c_ = nullptr;
  zfoldmate *m_ = nullptr, *pc_ = nullptr;
};

// A copy's mate the replacement releases comes back joined with its
// partner on undo and goes again on redo, as the master's do; with the
// redo dropped the copy keeps it. The copy takes the new version's mates,
// the one on the panel only the new version has too.
TEST_F(ReplaceMatesOnACopy, AnUndoJoinsTheMatesReleasedOnACopyAgain) {
  zfolddesign* c = c_;
  zfoldmate* pc = pc_;
  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  auto expectold = [&](const char* when) {
    EXPECT_EQ(faces(d_), 3) << when;
    EXPECT_EQ(faces(c), 3) << when;
    zfoldmate* back = matenamed(c, "C");
    ASSERT_NE(back, nullptr) << when;
    EXPECT_TRUE(joined(back, pc)) << when;
    EXPECT_EQ(back->face, panelat(c, 30, 60)) << when;
    EXPECT_TRUE(joined(matenamed(d_, "A"), pa_)) << when;
    EXPECT_TRUE(joined(matenamed(d_, "B"), pb_)) << when;
    expectplacementswhole(when);
  };
  auto expectnew = [&](const char* when) {
    EXPECT_EQ(faces(d_), 4) << when;
    EXPECT_EQ(faces(c), 4) << when;
    EXPECT_EQ(matenamed(c, "C"), nullptr) << when;
    EXPECT_EQ(matenames(c), "BAN") << when;
    EXPECT_TRUE(unjoined(pc)) << when;
    EXPECT_TRUE(unjoined(pa_)) << when;
    // Releasing the copy's mate leaves the master's nearest mate joined.
    EXPECT_TRUE(joined(matenamed(d_, "B"), pb_)) << when;
    expectplacementswhole(when);
  };
  expectnew("replaced");
  undoredoundo(expectold, expectnew);
  if (HasFatalFailure()) return;
  unmatemate(temp_, matenamed(c, "C"), nullptr);
  EXPECT_TRUE(unjoined(pc));
  clearnotimp();
  setcurdoc(was);
}

// A record naming a fold only the new version has goes when the undo
// brings the old folds back; the mates' links name only listed records.
TEST_F(ReplaceMates, AnUndoDropsAJointWhoseFoldHasNoCounterpart) {
  ASSERT_EQ(iReplace3dDesign_impl(temp_, "Box.QRD"), 1);
  clearnotimp();
  ASSERT_EQ(folds(d_), 3);
  zfold* last = d_->foldlist;
  while (last->masterlink != nullptr) last = last->masterlink;
  // On the partner's list, held by no mate: only the fold's fate drops it.
  matelink(e_, d_, last, firstpanel(d_));
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  clearnotimp();
  EXPECT_EQ(folds(d_), 2);
  EXPECT_EQ(findmatelink(e_, d_), nullptr);
  auto listed = [&](const zfoldjoint* k) {
    for (zfolddesign* x = temp_->foldmodel->designlist; x != nullptr; x = x->next)
      for (const zfoldjoint* i = x->joints; i != nullptr; i = i->next)
        if (i == k) return true;
    return false;
  };
  for (zfoldmate* m : {pa_, pb_, matenamed(d_, "A"), matenamed(d_, "B")}) {
    ASSERT_NE(m, nullptr);
    for (const zfoldjoint* k : m->links) EXPECT_TRUE(listed(k)) << m->name;
  }
  setcurdoc(was);
}
