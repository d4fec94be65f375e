// Restoring 3D designs: from the older layout's design records and from
// another document's live designs; the dimension style and the stored
// preview.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/foldmodelservices.h"
#include "3d/render/foldrestore.h"
#include "core/fold/designextent.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/measure3d.h"
#include "core/fold/unfolded.h"
#include "core/fold/render3d.h"
#include "core/fold/tempdesigns.h"
#include "core/lang/message.h"
#include "core/model/pastebuffer.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

class FoldRestore : public RenderDocTest {
 protected:
  void set(const std::string& n, float v) { setrealvarbyname(doc_, n.c_str(), v); }
  // A design record of the older layout: three faces, two folds.
  void olddesign(int h, float face2ofsecond, bool flat = true) {
    if (flat) flatsection(h);
    const std::string r = "FOLD.BS" + std::to_string(h) + ".";
    definevarbyname(doc_, r.c_str());
    set(r + "NFACES", 3);
    set(r + "NFOLDS", 2);
    set(r + "FACE1", 1);
    for (const char* c : {"X1", "Y2", "Z3"}) set(r + c, 1);
    for (const char* c : {"Y1", "Z1", "X2", "Z2", "X3", "Y3", "SHIFTX", "SHIFTY", "SHIFTZ"}) set(r + c, 0);
    for (int k = 1; k <= 2; ++k) {
      const std::string f = r + "FD" + std::to_string(k) + ".";
      definevarbyname(doc_, f.c_str());
      set(f + "STX", 10.0f * k);
      set(f + "STY", 0);
      set(f + "ENX", 10.0f * k);
      set(f + "ENY", 10);
      set(f + "ANGLE", 1.5707964f);
      set(f + "BROKEN", 0);
      set(f + "ORIG", static_cast<float>(k + 2));
      set(f + "FACE1", static_cast<float>(k));
      set(f + "FACE2", k == 2 ? face2ofsecond : static_cast<float>(k + 1));
    }
  }
  // The flat faces of design h in its section "D<h>": one line, numbered n.
  void flatsection(int h, int number = 1) {
    zitemtree* u = findunfoldedsec(doc_);
    clearmsg();
    ASSERT_NE(u, nullptr);
    const std::string name = "D" + std::to_string(h);
    zitemtree* sec = newnamedtreenode(name.c_str());
    addsectionnode(sec, name.c_str(), h * 10, u);
    sec->header->parentnode = u;
    zitem* line = foldtest::outline({{0, 0}, {10, 0}});
    idelitemlist_impl(&line->next);
    static_cast<zitemhdr*>(line)->itemnum = static_cast<uint16_t>(number);
    additemnode(doc_, line, sec, nullptr);
  }
  static int itemnumberin(zitemtree* sec) {
    int n = 0;
    foreachsectionentry(sec, [&](zitemtree* e) {
      if (e->kind == TREE_LEAF && e->item != nullptr) n = static_cast<zitemhdr*>(e->item)->itemnum;
    });
    return n;
  }
  int designs() {
    int n = 0;
    for (const zfolddesign* d = state()->designlist; d != nullptr; d = d->next) ++n;
    return n;
  }
};

TEST_F(FoldRestore, NothingStoredRestoresNothing) {
  deletevarbyname(doc_, "FOLD.NBASES");
  EXPECT_EQ(restorefolddesigns(doc_, doc_, 0), nullptr);
  EXPECT_EQ(designs(), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldRestore, OlderLayoutDesignsWithABrokenFold) {
  olddesign(1, 0);
  set("FOLD.NBASES", 1);
  // The picture a save left in "FOLDED".
  zitemtree* folded = findsubsection(doc_->rootsection, "FOLDED");
  clearmsg();
  ASSERT_NE(folded, nullptr);
  zitem* picture = foldtest::outline({{0, 0}, {10, 0}});
  idelitemlist_impl(&picture->next);
  static_cast<zitemhdr*>(picture)->itemnum = 100;
  additemnode(doc_, picture, folded, nullptr);
  ASSERT_EQ(itemnumberin(folded), 100);
  state()->shadowgrid = new zshadowgrid;  // cast by the scene before
  // The design's name and the joining tolerance are kept beside the records.
  settextvarbyname(doc_, "FOLD.E1$", "Tray");
  set("FOLD.BS1.CAL", 0.4f);
  definevarbyname(doc_, "FOLDA.");
  set("FOLDA.TRES", 0.75f);
  zfolddesign* d = restorefolddesigns(doc_, doc_, 0);
  EXPECT_FLOAT_EQ(state()->tolerance, 0.75f);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(designs(), 1);
  int faces = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) ++faces;
  EXPECT_EQ(faces, 3);
  EXPECT_STREQ(d->designname, "Tray");
  // The board keeps its thickness and half of it; the grain defaults to 2.
  EXPECT_FLOAT_EQ(d->caliper(), 0.4f);
  EXPECT_FLOAT_EQ(d->thickness, 0.4f);
  EXPECT_FLOAT_EQ(d->thickness2, 0.2f);
  EXPECT_EQ(d->grain, 2);
  zfold* a = d->foldlist;
  ASSERT_NE(a, nullptr);
  zfold* b = a->masterlink;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->number, 3);
  EXPECT_EQ(a->excluded, 0);
  EXPECT_EQ(b->excluded, 1);  // its second face is 0
  EXPECT_EQ(b->secondface, nullptr);
  EXPECT_FLOAT_EQ(a->direction[1], 1.0f);
  // The stored picture goes; the section stays, empty, for the views that
  // paint the folded model from it.
  EXPECT_EQ(findsubsection(doc_->rootsection, "FOLDED"), folded);
  EXPECT_EQ(itemnumberin(folded), 0);
  clearmsg();
}

TEST_F(FoldRestore, ACountBeyondTheRecordsAndAnIncompleteRecord) {
  olddesign(1, 3);
  // A count naming a design whose record is missing fails the restore and
  // leaves nothing of it.
  set("FOLD.NBASES", 40000);
  EXPECT_EQ(restorefolddesigns(doc_, doc_, 0), nullptr);
  EXPECT_FALSE(msgok());
  clearmsg();
  EXPECT_EQ(designs(), 0);
  set("FOLD.NBASES", 1);
  ASSERT_NE(restorefolddesigns(doc_, doc_, 0), nullptr);
  EXPECT_EQ(designs(), 1);
  clearmsg();
  // A record without its face count fails the restore: only the designs
  // held before stay.
  definevarbyname(doc_, "FOLD.BS2.");
  set("FOLD.BS2.NFOLDS", 0);
  set("FOLD.NBASES", 2);
  EXPECT_EQ(restorefolddesigns(doc_, doc_, 0), nullptr);
  EXPECT_FALSE(msgok());
  clearmsg();
  EXPECT_EQ(designs(), 1);
}

TEST_F(FoldRestore, TheDimensionStyleKeepsWhatAnOlderDocumentLacks) {
  state()->dimpostype = 7;
  state()->dimheadwidth = 9;
  definevarbyname(doc_, "FOLD.DIM.");
  settextvarbyname(doc_, "FOLD.DIM.FONTN$", "Helvetica with a name far too long for its field");
  set("FOLD.DIM.NDEC", 3);
  set("FOLD.DIM.POSTYP", 1);
  readdimstyle3d(doc_, doc_);
  EXPECT_EQ(state()->dimndec, 3);
  EXPECT_EQ(state()->dimpostype, 7);
  EXPECT_EQ(state()->dimheadwidth, 9);
  EXPECT_EQ(std::string(state()->dimfont).size(), 30u);
  set("FOLD.DIM.HSIZE", 4);
  readdimstyle3d(doc_, doc_);
  EXPECT_EQ(state()->dimpostype, 1);
  EXPECT_EQ(state()->dimheadsize, 4);
}

TEST_F(FoldRestore, LiveDesignsOfAnotherDocumentMoveOverWithTheirMasters) {
  carton();
  carton();
  zdoc_tag* other = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(other);
  newfolddocument(other, false);
  new3dstate(&other->foldmodel);
  zfolddesign* d = newfolddesign();
  d->master = 1;
  appenddesign(other->foldmodel, d);
  // Its group names it as design 1, and a damaged one names design 9.
  other->foldmodel->ranges = new zdesignrange{1, 1, 0, new zdesignrange{1, 9, 0, nullptr}};
  // The target's own dimensions are measured again.
  z3ddim* dim = new z3ddim;
  dim->end[0] = 3;
  dim->end[1] = 4;
  dim->value = 0;
  state()->dims3d.push_back(dim);
  EXPECT_EQ(restorefolddesigns(doc_, other, 0), d);
  EXPECT_FLOAT_EQ(dim->value, 5.0f / (doc_->unitscale > 0.0f ? doc_->unitscale : 1.0f));
  EXPECT_EQ(designs(), 3);
  EXPECT_EQ(d->master, 3);
  EXPECT_EQ(other->foldmodel->designlist, nullptr);
  EXPECT_EQ(other->foldmodel->ranges, nullptr);
  const zdesignrange* g = state()->ranges;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->first, 3);
  EXPECT_EQ(g->last, 3);
  ASSERT_NE(g->next, nullptr);
  EXPECT_EQ(g->next->first, 3);
  EXPECT_EQ(g->next->last, 3);
  freedoc(other);
  std::free(other);
}

// Designs brought from another document stand beside those the scene has,
// on the side the view faces, whichever way the view is turned.
TEST_F(FoldRestore, DesignsFromAnotherDocumentAreSetDownBesideTheScene) {
  setcurview(view_);
  for (float turn : {0.0f, 1.5707964f}) {
    zfolddesign* here = carton();
    zdoc_tag* other = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(other);
    newfolddocument(other, false);
    new3dstate(&other->foldmodel);
    zfolddesign* moved = tube({50, 50}, 30, 1.5707964f);
    here->next = nullptr;  // the tube goes to the other document
    appenddesign(other->foldmodel, moved);
    view_->camera.azimuth = turn;
    float want[3];
    ASSERT_TRUE(designsreferencepoint(doc_, view_, want));
    EXPECT_EQ(restorefolddesigns(doc_, other, 0), moved);
    float got[3];
    designsidepoint(doc_, turn, moved, nullptr, false, got);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 0.01f) << turn << " " << k;
    // The two extents do not overlap along the side they were set on.
    float a[6], b[6];
    designextent3d(doc_, here, here, true, nullptr, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
    designextent3d(doc_, moved, moved, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    const int axis = turn == 0.0f ? 1 : 0;
    EXPECT_TRUE(b[axis] >= a[axis + 3] - 0.01f || b[axis + 3] <= a[axis] + 0.01f) << turn;
    EXPECT_NEAR(b[2], a[2], 0.01f);
    freedoc(other);
    std::free(other);
    clearmsg();
  }
  setcurview(nullptr);
}

TEST_F(FoldRestore, RebuildingTheOwnStateDropsThePasteEntryAndMastersTheDesigns) {
  olddesign(1, 3);
  olddesign(2, 3);
  set("FOLD.NBASES", 2);
  newpasteentry(doc_, 1);
  ASSERT_NE(getpastesection(doc_, 0), nullptr);
  clearmsg();
  rebuild3dstate();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(designs(), 2);
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) {
    EXPECT_EQ(d->masterp, d);
    // Each design shows its own section.
    EXPECT_EQ(d->facesection, finddessec(doc_, d));
    EXPECT_NE(d->facesection, nullptr);
  }
  EXPECT_EQ(getpastesection(doc_, 0), nullptr);
  clearmsg();
  // Nothing stored: no designs and no message.
  deletevarbyname(doc_, "FOLD.NBASES");
  rebuild3dstate();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(designs(), 2);
}

// A design whose section holds nothing and whose faces have no outline of
// their own cannot stand: it goes, the sections after it move down one
// place in name and number, and the design groups are let go.
TEST_F(FoldRestore, ADesignWithNothingToStandOnIsTakenOut) {
  olddesign(1, 3);
  olddesign(2, 3, false);
  olddesign(3, 3, false);
  flatsection(3, 7);
  set("FOLD.NBASES", 3);
  state()->ranges = new zdesignrange{1, 3, 0, nullptr};
  zfolddesign* first = restorefolddesigns(doc_, doc_, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(designs(), 2);
  EXPECT_EQ(state()->nbases, 2);
  EXPECT_EQ(state()->ranges, nullptr);
  zitemtree* u = findunfoldedsec(doc_);
  zitemtree* second = findsubsection(u, "D2");
  clearmsg();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->firstnum, 20);
  EXPECT_EQ(itemnumberin(second), 7);
  EXPECT_EQ(findsubsection(u, "D3"), nullptr);
  clearmsg();
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) EXPECT_EQ(d->masterp, d);
}

// A design whose named master has nothing in its section, itself too, is
// made a copy of the highest master taken before it, and so keeps
// standing; with none before it, it stays its own.
TEST_F(FoldRestore, ACopyOfAnEmptyMasterTakesTheMasterBeforeIt) {
  flatsection(1);
  for (int master : {1, 3, 3}) {
    zfolddesign r;
    r.faces.resize(2);
    r.master = master;
    state()->scene.designs.push_back(r);
  }
  ASSERT_NE(restorefolddesigns(doc_, doc_, 0), nullptr);
  clearmsg();
  ASSERT_EQ(designs(), 3);
  zfolddesign* first = state()->designlist;
  for (zfolddesign* d = first; d != nullptr; d = d->next) {
    EXPECT_EQ(d->masterp, first);
    EXPECT_EQ(d->master, 1);
  }
  freedesignlist(&state()->designlist, 0);
  zfolddesign r;
  r.faces.resize(2);
  r.master = 2;
  state()->scene.designs.push_back(r);
  r.master = 1;
  state()->scene.designs.push_back(r);
  ASSERT_NE(restorefolddesigns(doc_, doc_, 0), nullptr);
  clearmsg();
  ASSERT_EQ(designs(), 2);
  first = state()->designlist;
  EXPECT_EQ(first->masterp, first);
  EXPECT_EQ(first->next->masterp, first);
}

}  // namespace

namespace {

// Stored designs by the master each names, its face count and whether its
// section "D<h>" holds a flat design.
struct zstoredlink {
  int master;
  int faces;
  bool flat;
};

struct zlinkpattern {
  const char* what;
  std::vector<zstoredlink> designs;
};

class FoldRestoreLinks : public FoldRestore, public ::testing::WithParamInterface<zlinkpattern> {};

// Whatever masters the file's designs name, the restore ends with every
// design that stays a master of its own or a copy of one, its number naming
// that master's place, and one section "D<h>" under "UNFOLDED" for each
// design, each reached from there.
TEST_P(FoldRestoreLinks, EveryLinkPatternEndsInMastersOfTheirOwn) {
  const zlinkpattern& p = GetParam();
  for (size_t h = 0; h < p.designs.size(); ++h)
    if (p.designs[h].flat) flatsection(static_cast<int>(h) + 1);
  for (const zstoredlink& l : p.designs) {
    zfolddesign r;
    r.faces.resize(static_cast<size_t>(l.faces));
    r.master = l.master;
    state()->scene.designs.push_back(r);
  }
  restorefolddesigns(doc_, doc_, 0);
  clearmsg();
  std::vector<zfolddesign*> all;
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) all.push_back(d);
  ASSERT_LE(all.size(), p.designs.size());
  EXPECT_EQ(state()->nbases, static_cast<int>(all.size()));
  for (size_t k = 0; k < all.size(); ++k) {
    zfolddesign* m = all[k]->masterp;
    ASSERT_NE(m, nullptr) << k;
    EXPECT_EQ(m->masterp, m) << k;
    ASSERT_GE(all[k]->master, 1) << k;
    ASSERT_LE(static_cast<size_t>(all[k]->master), all.size()) << k;
    EXPECT_EQ(all[static_cast<size_t>(all[k]->master - 1)], m) << k;
    // A master comes before its copies.
    EXPECT_LE(static_cast<size_t>(all[k]->master), k + 1) << k;
  }
  zitemtree* u = findunfoldedsec(doc_);
  clearmsg();
  ASSERT_NE(u, nullptr);
  std::vector<int> seen(p.designs.size() + 2, 0);
  foreachsectionentry(u, [&](zitemtree* e) {
    int h = 0;
    if (e->header == nullptr || std::sscanf(e->header->name, "D%d", &h) != 1) return;
    if (h >= 1 && static_cast<size_t>(h) < seen.size()) ++seen[static_cast<size_t>(h)];
    int up = 0;
    for (zitemtree* n = e; n != nullptr && n != u && up <= 64; n = n->parent) ++up;
    EXPECT_LE(up, 64) << h;
  });
  for (size_t h = 1; h <= all.size(); ++h) EXPECT_EQ(seen[h], 1) << "D" << h;
  for (size_t h = all.size() + 1; h < seen.size(); ++h) EXPECT_EQ(seen[h], 0) << "D" << h;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FoldRestoreLinks,
    ::testing::Values(
        zlinkpattern{"CopyOfAnEmptySelfMaster", {{1, 2, true}, {3, 2, false}, {3, 2, false}}},
        zlinkpattern{"TwoNamingEachOther", {{2, 2, true}, {1, 2, true}}},
        zlinkpattern{"TwoNamingEachOtherBothEmpty", {{2, 2, false}, {1, 2, false}}},
        zlinkpattern{"ARingOfThree", {{2, 2, true}, {3, 2, true}, {1, 2, true}}},
        zlinkpattern{"ARingOfThreeWithAnEmptyOne", {{2, 2, true}, {3, 2, false}, {1, 2, true}}},
        zlinkpattern{"CopiesBeforeTheirMaster", {{3, 2, false}, {3, 2, false}, {3, 2, true}}},
        zlinkpattern{"AChainBackwards", {{2, 2, false}, {3, 2, false}, {4, 2, false}, {4, 2, true}}},
        zlinkpattern{"AMasterBeyondTheDesigns", {{1, 2, true}, {9, 2, false}, {-4, 2, true}}},
        zlinkpattern{"ACopyOfADesignWithoutFaces", {{1, 0, true}, {1, 2, false}, {2, 2, true}}},
        zlinkpattern{"ACopyWithAnotherFaceCount", {{1, 2, true}, {1, 3, false}, {2, 3, true}}},
        zlinkpattern{"AllEmpty", {{1, 2, false}, {1, 2, false}, {2, 2, false}}},
        zlinkpattern{"EveryoneNamesTheLast", {{4, 2, true}, {4, 2, true}, {4, 2, false}, {4, 2, false}}}),
    [](const ::testing::TestParamInfo<zlinkpattern>& i) { return std::string(i.param.what); });

}  // namespace

namespace {

// A design record of the older layout that lacks members a save of its
// own would have written: each takes its default, the members after it are
// still read, and the restore tells its caller; opening a file of it gives
// its designs without a message.
TEST_F(FoldRestore, AnOlderLayoutFileLackingMembersOpensWithTheirDefaults) {
  olddesign(1, 3);
  set("FOLD.NBASES", 1);
  // No colour records at all, the first fold without its start's x and
  // the second without its second face, the placement without its z shift.
  deletevarbyname(doc_, "FOLD.BS1.FD1.STX");
  deletevarbyname(doc_, "FOLD.BS1.FD2.FACE2");
  deletevarbyname(doc_, "FOLD.BS1.SHIFTZ");
  clearmsg();
  auto expectdefaults = [](zfolddesign* d, const char* how) {
    ASSERT_NE(d, nullptr) << how;
    zfold* a = d->foldlist;
    ASSERT_NE(a, nullptr) << how;
    zfold* b = a->masterlink;
    ASSERT_NE(b, nullptr) << how;
    EXPECT_FLOAT_EQ(a->start[0], 0.0f) << how;
    EXPECT_FLOAT_EQ(a->end[0], 10.0f) << how;
    EXPECT_NEAR(a->angle, 1.5707964f, 1e-5f) << how;
    EXPECT_EQ(a->number, 3) << how;
    EXPECT_NE(a->secondface, nullptr) << how;
    EXPECT_EQ(b->secondface, nullptr) << how;
    EXPECT_EQ(b->excluded, 1) << how;
    EXPECT_EQ(b->number, 4) << how;
    // The ink of a design without colours.
    EXPECT_FLOAT_EQ(d->outside.cmyk[3], 10.0f) << how;
    EXPECT_FLOAT_EQ(d->inside.cmyk[3], 10.0f) << how;
  };
  const std::string path = ::testing::TempDir() + "foldrestore-members-" + std::to_string(::getpid()) + ".Q3D";
  ASSERT_EQ(savedesignfile(doc_, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  clearmsg();

  zfolddesign* d = restorefolddesigns(doc_, doc_, 0);
  EXPECT_TRUE(msgis("UIVUND"));
  clearmsg();
  EXPECT_EQ(designs(), 1);
  expectdefaults(d, "restored");

  // Only the colour records missing: reported alike.
  zdoc_tag* other = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(other);
  ASSERT_EQ(restoredesignfile(other, path.c_str()), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  for (const char* m : {"FOLD.BS1.FD1.STX", "FOLD.BS1.FD2.FACE2", "FOLD.BS1.SHIFTZ"}) setrealvarbyname(other, m, 0);
  setrealvarbyname(other, "FOLD.BS1.FD2.FACE2", 3);
  setcurdoc(other);
  if (other->foldmodel == nullptr) new3dstate(&other->foldmodel);
  clearmsg();
  EXPECT_NE(restorefolddesigns(other, other, 0), nullptr);
  EXPECT_TRUE(msgis("UIVUND"));
  clearmsg();
  setcurdoc(doc_);
  freedoc(other);
  std::free(other);

  // The file read back and rebuilt as the 3D document opens it.
  other = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(other);
  ASSERT_EQ(restoredesignfile(other, path.c_str()), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  setcurdoc(other);
  rebuild3dstate();
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_NE(other->foldmodel, nullptr);
  expectdefaults(other->foldmodel->designlist, "rebuilt");
  if (other->foldmodel->designlist != nullptr) {
    EXPECT_EQ(other->foldmodel->designlist->next, nullptr);
    EXPECT_EQ(other->foldmodel->designlist->masterp, other->foldmodel->designlist);
  }
  setcurdoc(doc_);
  freedoc(other);
  std::free(other);
  clearmsg();

  // The file opened whole.
  zdoc_tag* opened = opendesigndoc(nullptr, path.c_str(), nullptr);
  ASSERT_NE(opened, nullptr) << std::string(gwork->messagecode, 6);
  ASSERT_NE(opened->foldmodel, nullptr);
  expectdefaults(opened->foldmodel->designlist, "opened");
  destroydoc(opened);
  std::free(opened);
  std::remove(path.c_str());
  clearmsg();
}

}  // namespace
