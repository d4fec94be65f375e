// Papers, flutes and colours of selected 3D designs, and copies following
// their master.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "../renderfixture.h"
#include "tinypng.h"
#include "3d/render/printimages.h"
#include "3d/scene/boardsettings.h"
#include "3d/scene/selection.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/gluegroups.h"
#include "core/lang/message.h"
#include "core/fold/renderrecord.h"
#include "core/graphics/imagefiles.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/pencolours.h"
#include "korvid/context.h"

// The fold model's torn-top band, declared alone: its header and the
// renderer's both name a tile grid of their own.
int reboardsetup(zdoc_tag* doc, zfolddesign* design);
bool loadreboardtexturefile(zfolddesign* design, const char* path);

namespace {

class SceneBoard : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    a_ = tube({100}, 60, 3.14159265f);
    b_ = tube({100}, 60, 3.14159265f);
    c_ = tube({100}, 60, 3.14159265f);
    other_ = tube({100}, 60, 3.14159265f);
    b_->masterp = a_;
    c_->masterp = a_;
    setcurdoc(doc_);
  }
  void TearDown() override {
    b_->masterp = c_->masterp = nullptr;
    RenderDocTest::TearDown();
  }
  zfolddesign *a_, *b_, *c_, *other_;
};

TEST_F(SceneBoard, PapersRaiseTheirCountsAndCopiesFollow) {
  a_->board.nliners = 2;
  EXPECT_EQ(iset3DPaperProperties_impl(6, 0.3f, 7, "KRAFT"), 0);  // nothing selected
  toggle3ddesign(doc_, a_);
  EXPECT_EQ(iset3DPaperProperties_impl(6, 0.3f, 7, "KRAFT"), 1);
  EXPECT_EQ(a_->board.nliners, 4);
  EXPECT_EQ(a_->board.liners[3].name, "KRAFT");
  EXPECT_FLOAT_EQ(a_->board.liners[3].caliper, 0.3f);
  iset3DPaperProperties_impl(3, 0.2f, 1, "FLUTING");
  EXPECT_EQ(a_->board.nmediums, 2);
  iset3DPaperProperties_impl(9, 0.1f, 2, "EXTRA");
  EXPECT_EQ(a_->board.haslin3b, 1);
  EXPECT_EQ(b_->board.liners[3].name, "KRAFT");
  EXPECT_EQ(c_->board.nmediums, 2);
  EXPECT_EQ(other_->board.nliners, 0);
  EXPECT_EQ(iset3DFluteProperties_impl(1, 4.0f, 8.0f, "C"), 1);
  EXPECT_EQ(c_->board.flutes[1].name, "C");
  EXPECT_EQ(iset3DFluteProperties_impl(7, 4.0f, 8.0f, "C"), 0);
  EXPECT_EQ(iset3DNumPapers_impl(1, 2, 0), 1);
  EXPECT_EQ(b_->board.nmediums, 1);
  EXPECT_EQ(b_->board.nliners, 2);
}

TEST_F(SceneBoard, AColourReachesTheDesignAndItsCopies) {
  toggle3ddesign(doc_, b_);
  state()->selshown = 1;
  iset3ddescolor_impl(0, 0, 0x0000FF);
  for (zfolddesign* d : {a_, b_, c_}) {
    EXPECT_EQ(d->outside.diffuse, 0x0000FFu);
    EXPECT_NEAR(d->outside.cmyk[1], 100.0f, 0.5f);  // red: full magenta and yellow
  }
  EXPECT_NE(other_->outside.diffuse, 0x0000FFu);
  EXPECT_EQ(state()->selshown, 0);
  iset3ddescolor_impl(1, 3, 0x808080);
  EXPECT_EQ(c_->inside.specular, 0x808080u);
  EXPECT_NEAR(c_->inside.specularpercent, 50.2f, 0.1f);
  // The inside's colour is the colour of every paper of the build-up.
  for (zfolddesign* d : {a_, b_, c_}) {
    EXPECT_EQ(d->board.liners[0].colour, 0x808080);
    EXPECT_EQ(d->board.liners[4].colour, 0x808080);
    EXPECT_EQ(d->board.mediums[3].colour, 0x808080);
    EXPECT_EQ(d->board.lin3b.colour, 0x808080);
  }
  EXPECT_NE(other_->board.liners[0].colour, 0x808080);
  EXPECT_EQ(a_->board.liners[0].colour, 0x808080) << "the outside leaves the papers alone";
  iset3ddescolor_impl(0, 0, 0x00FF00);
  EXPECT_EQ(a_->board.liners[0].colour, 0x808080);
  // Inks set alone bring the look with them.
  iset3dcmykcolor_impl(1, 100, 0, 0, 0);
  const uint32_t cyan = static_cast<uint32_t>(iconvcmykrgb_impl(100, 0, 0, 0)) & 0xFFFFFFu;
  for (zfolddesign* d : {a_, b_, c_}) {
    EXPECT_FLOAT_EQ(d->inside.cmyk[0], 100.0f);
    EXPECT_EQ(d->inside.diffuse, cyan);
  }
  EXPECT_NE(other_->inside.diffuse, cyan);
}

// Inks set on the outside give the faces' background print colour number
// 999, on the design and its copies; other print, pictures named "BG" and
// the inside stay as they are.
TEST_F(SceneBoard, OutsideInksTurnTheFacesBackgroundsToTheBoard) {
  auto section = [](zitemtree* parent, const char* name, int number, int16_t cls) {
    zitemtree* n = newnamedtreenode(name);
    addsectionnode(n, name, number, parent);
    n->header->classcode = cls;
    n->header->stroke = 10;
  };
  for (zfolddesign* d : {a_, c_, other_}) {
    zfoldface* f = d->facelist;
    f->printitems = newnamedtreenode("PRINT");
    f->backprintitems = newnamedtreenode("BACKPRINT");
    printtrees_.push_back(f->printitems);
    printtrees_.push_back(f->backprintitems);
    section(f->printitems, "BG", 90, 1003);
    section(findsubsection(f->printitems, "BG"), "P1", 100, 1003);
    section(f->printitems, "F1", 100, 1004);
    section(f->printitems, "BG1", 110, kSectionClassImages);
    section(f->backprintitems, "BG", 90, 1003);
  }
  // The class of a section found by its path below the face's print.
  auto cls = [](zfolddesign* d, bool back, const char* name, const char* inner = nullptr) {
    zitemtree* n = findsubsection(back ? d->facelist->backprintitems : d->facelist->printitems, name);
    if (n != nullptr && inner != nullptr) n = findsubsection(n, inner);
    clearmsg();
    return n != nullptr && n->header != nullptr ? n->header->classcode : -1;
  };
  toggle3ddesign(doc_, b_);
  iset3dcmykcolor_impl(1, 0, 100, 0, 0);
  EXPECT_EQ(cls(a_, false, "BG"), 1003);  // the inside leaves the outside print alone
  iset3dcmykcolor_impl(0, 0, 100, 0, 0);
  for (zfolddesign* d : {a_, c_}) {
    EXPECT_EQ(cls(d, false, "BG"), 1999);
    EXPECT_EQ(cls(d, false, "BG", "P1"), 1999);
    EXPECT_EQ(cls(d, false, "F1"), 1004);
    EXPECT_EQ(cls(d, false, "BG1"), kSectionClassImages);
    EXPECT_EQ(cls(d, true, "BG"), 1003);
  }
  EXPECT_EQ(cls(other_, false, "BG"), 1003);  // not selected, no copy
  // A whole colour given on the outside goes the same way as its inks.
  findsubsection(a_->facelist->printitems, "BG")->header->classcode = 1003;
  iset3ddescolor_impl(0, 2, 0x0000FF);
  EXPECT_EQ(cls(a_, false, "BG"), 1003) << "a diffuse part alone is no ink";
  iset3ddescolor_impl(0, 0, 0x0000FF);
  EXPECT_EQ(cls(a_, false, "BG"), 1999);
}

TEST_F(SceneBoard, BoardSettersPassOverGluedDesigns) {
  zgluegroup body;
  body.designs = {other_};
  other_->gluegroup = &body;
  toggle3ddesign(doc_, other_);
  EXPECT_EQ(iset3DPaperProperties_impl(0, 0.3f, 7, "KRAFT"), 0);
  EXPECT_EQ(other_->board.nliners, 0);
  iset3DBoardStretch_impl(3);
  EXPECT_EQ(other_->board.wopt, 0);
  toggle3ddesign(doc_, a_);
  EXPECT_EQ(iset3DPaperProperties_impl(0, 0.3f, 7, "KRAFT"), 1);
  EXPECT_EQ(a_->board.nliners, 1);
  EXPECT_EQ(other_->board.nliners, 0);
  other_->gluegroup = nullptr;
}

TEST_F(SceneBoard, StretchAndTextureTilesReachTheCopies) {
  toggle3ddesign(doc_, b_);
  state()->selshown = 1;
  iset3DBoardStretch_impl(-3);
  EXPECT_EQ(b_->board.wopt, 0);
  iset3DBoardStretch_impl(2);
  for (zfolddesign* d : {a_, b_, c_}) EXPECT_EQ(d->board.wopt, 2);
  EXPECT_EQ(other_->board.wopt, 0);
  iset3DBoardTextureWidth_impl(1, 3);
  iset3DBoardTextureWidth_impl(2, 4);
  iset3DBoardTextureWidth_impl(7, 5);
  iset3DBoardTextureHeight_impl(1, 20.0f);
  iset3DBoardTextureHeight_impl(2, 30.0f);
  iset3DBoardTextureHeight_impl(2, NAN);
  for (zfolddesign* d : {a_, c_}) {
    EXPECT_EQ(d->board.onp, 3);
    EXPECT_EQ(d->board.inp, 4);
    EXPECT_EQ(d->board.enp, 5);
    EXPECT_FLOAT_EQ(d->board.outimh, 20.0f);
    EXPECT_FLOAT_EQ(d->board.inimh, 30.0f);
  }
  EXPECT_EQ(state()->selshown, 0);
  // The switch lives on the master, defined either way.
  iset3DBoardTextureOn_impl(2, 1);
  EXPECT_EQ(a_->texflags, (1 << 1) | (1 << 5));
  iset3DBoardTextureOn_impl(2, 0);
  EXPECT_EQ(a_->texflags, 1 << 5);
  EXPECT_EQ(b_->texflags, 0);
  iset3DBoardTextureOn_impl(4, 1);
  EXPECT_EQ(a_->texflags, 1 << 5);
}

TEST_F(SceneBoard, ATextureOrColourChangeOfASideDrawsThatSideAgain) {
  const std::string path = writetinypng("sidepicture");
  ASSERT_FALSE(path.empty());
  a_->renderrecord = new zrenderrecord{};
  zrenderrecord* r = a_->renderrecord;
  toggle3ddesign(doc_, b_);
  // Each setter, on a copy: the master's print picture of that side goes.
  const std::function<void()> setters[] = {
      [] { iset3DBoardTextureOn_impl(2, 1); },
      [] { iset3DBoardTextureOn_impl(2, 0); },
      [] { iset3DBoardTextureWidth_impl(2, 3); },
      [] { iset3DBoardTextureHeight_impl(2, 12.0f); },
      [] { iset3DBoardTexture_impl(2, ""); },
      // The print is laid over the side's colour.
      [] { iset3ddescolor_impl(1, 2, 0x00FF00); },
      [] { iset3dcmykcolor_impl(1, 0, 0, 100, 0); },
  };
  int n = 0;
  for (const auto& set : setters) {
    r->images[1] = readimagefile(path.c_str());
    ASSERT_NE(r->images[1], nullptr);
    r->images[0] = readimagefile(path.c_str());
    set();
    EXPECT_EQ(r->images[1], nullptr) << "setter " << n;
    EXPECT_NE(r->images[0], nullptr) << "setter " << n << ": the other side stays";
    freerecordimage(&r->images[0]);
    ++n;
  }
  freerenderrecord(r, true);
  delete r;
  a_->renderrecord = nullptr;
  std::remove(path.c_str());
  clearmsg();
}

TEST_F(SceneBoard, TurningTheBoardOverMovesTheTornTopBandToTheOtherSide) {
  const std::string path = writetinypng("torntop");
  ASSERT_FALSE(path.empty());
  zfolddesign* d = tube({100, 100}, 60, 3.14159265f);
  ASSERT_NE(d->foldlist, nullptr);
  idelitemlist_impl(&d->foldlist->items);
  d->foldlist->items = foldtest::outline({{100, 0}, {100, 60}}, 109);
  ASSERT_TRUE(loadreboardtexturefile(d, path.c_str()));
  d->reboardstate = 0;
  reboardsetup(doc_, d);
  EXPECT_EQ(d->reboardside[0], 2);
  EXPECT_EQ(d->reboardside[1], 1);
  toggle3ddesign(doc_, d);
  zboardrec r{};
  r.apply[kBoardReversed] = 1;
  r.reversed = 1;
  iset3dBoardProperties_impl(&r);
  EXPECT_EQ(d->reversed, 1);
  EXPECT_EQ(d->reboardside[0], 1);
  EXPECT_EQ(d->reboardside[1], 2);
  std::remove(path.c_str());
  clearmsg();
}

// Turning over a board whose torn-top band shows lets its prints go; they
// are made again at once, and a design shown with a board picture but no
// print yet gets its own too.
TEST_F(SceneBoard, TurningTheBoardOverMakesItsPrintsAgain) {
  const std::string path = writetinypng("reprint");
  ASSERT_FALSE(path.empty());
  zfolddesign* d = tube({100, 100}, 60, 3.14159265f);
  idelitemlist_impl(&d->foldlist->items);
  d->foldlist->items = foldtest::outline({{100, 0}, {100, 60}}, 109);
  ASSERT_TRUE(loadreboardtexturefile(d, path.c_str()));
  d->reboardstate = 0;
  reboardsetup(doc_, d);
  flatsections(doc_);
  toggle3ddesign(doc_, d);
  ASSERT_EQ(iset3DBoardTexture_impl(1, path.c_str()), 1);
  toggle3ddesign(doc_, d);
  toggle3ddesign(doc_, other_);
  ASSERT_EQ(iset3DBoardTexture_impl(1, path.c_str()), 1);
  toggle3ddesign(doc_, other_);
  d->renderrecord = new zrenderrecord{};
  other_->renderrecord = new zrenderrecord{};
  ASSERT_NE(buildprintimages(doc_, d, 1), nullptr);
  ASSERT_EQ(other_->renderrecord->images[0], nullptr);
  toggle3ddesign(doc_, d);
  zboardrec r{};
  r.apply[kBoardReversed] = 1;
  r.reversed = 1;
  iset3dBoardProperties_impl(&r);
  EXPECT_EQ(d->reboardside[0], 1);
  EXPECT_NE(d->renderrecord->images[0], nullptr) << "the turned design's print is made again";
  EXPECT_NE(other_->renderrecord->images[0], nullptr) << "a design lacking its print gets one";
  for (zfolddesign* x : {d, other_}) {
    freerenderrecord(x->renderrecord, true);
    delete x->renderrecord;
    x->renderrecord = nullptr;
  }
  std::remove(path.c_str());
  clearmsg();
}

TEST_F(SceneBoard, TexturePlacementBySide) {
  zimageitem im{};
  im.width = 200;
  im.height = 100;
  zfolddesign d;
  d.grain = 1;
  d.thickness = 4.0f;
  d.firstpitch = 8.0f;
  d.lastpitch = 0.0f;
  d.flutepitch = 6.0f;
  d.board.onp = 5;   // 40 wide
  d.board.inp = 5;   // no inside pitch: 30 wide from the drawing pitch
  d.board.enp = 2;   // 12 wide
  d.board.outimh = 0.5f;  // below 1: the image's proportions
  d.board.inimh = 3.0f;   // below 5 otherwise: 5
  struct Case {
    int side, grain;
    zcoord_tag c0, c3;
  } cases[] = {
      // The outside is seen mirrored: its first corner ends at the right.
      {1, 1, {40, 0}, {0, 20}},
      {2, 1, {0, 0}, {30, 5}},
      {3, 1, {0, 4}, {12, 0}},
      // Grain 2 turns the tile a quarter.
      {2, 2, {5, 0}, {0, 30}},
  };
  for (const Case& t : cases) {
    d.grain = static_cast<int16_t>(t.grain);
    ASSERT_TRUE(placeboardtexture(&d, t.side, &im));
    EXPECT_NEAR(im.corners[0].x, t.c0.x, 1e-4f) << t.side << "/" << t.grain;
    EXPECT_NEAR(im.corners[0].y, t.c0.y, 1e-4f) << t.side << "/" << t.grain;
    EXPECT_NEAR(im.corners[3].x, t.c3.x, 1e-4f) << t.side << "/" << t.grain;
    EXPECT_NEAR(im.corners[3].y, t.c3.y, 1e-4f) << t.side << "/" << t.grain;
  }
  // Without thickness the edge is 1 high and as wide as the image's shape.
  // An image lying turned (the grain-2 placement above) is measured across.
  d.thickness = 0.0f;
  ASSERT_TRUE(placeboardtexture(&d, 3, &im));
  EXPECT_NEAR(im.corners[1].x, 0.5f, 1e-4f);
  ASSERT_TRUE(placeboardtexture(&d, 3, &im));
  EXPECT_NEAR(im.corners[1].x, 2.0f, 1e-4f);
  zimageitem empty{};
  EXPECT_FALSE(placeboardtexture(&d, 1, &empty));
}

TEST_F(SceneBoard, TextureFilesLoadOnceASideAndAnEmptyNameSwitchesOff) {
  const std::string path = writetinypng("boardtex");
  ASSERT_FALSE(path.empty());
  flatsections(doc_);
  ASSERT_NE(a_->facesection, nullptr);
  toggle3ddesign(doc_, c_);
  // A failed load answers with the loader's code and changes nothing.
  const std::string odd = path + ".xyz";
  if (std::FILE* f = std::fopen(odd.c_str(), "wb")) {
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  EXPECT_EQ(iset3DBoardTexture_impl(1, "/tmp/no-such-board-texture.png"), 3);
  EXPECT_EQ(iset3DBoardTexture_impl(1, odd.c_str()), 14);
  std::remove(odd.c_str());
  EXPECT_EQ(a_->texflags, 0);
  EXPECT_EQ(findsubsection(a_->facesection, "BOARD"), nullptr);
  EXPECT_EQ(iset3DBoardTexture_impl(1, path.c_str()), 1);
  EXPECT_EQ(iset3DBoardTexture_impl(1, path.c_str()), 1);
  zitemtree* board = findsubsection(a_->facesection, "BOARD");
  ASSERT_NE(board, nullptr);
  int images = 0;
  foreachsectionentry(board, [&](zitemtree* e) {
    if (e->kind == TREE_LEAF && e->item->type == ITEM_IMAGE) ++images;
  });
  EXPECT_EQ(images, 1) << "a second load replaces the side's image";
  // The new section leaves every face reaching its own.
  for (zfoldface* f = a_->facelist; f != nullptr; f = f->next) {
    ASSERT_NE(f->facesection, nullptr);
    EXPECT_NE(findsubsection(f->facesection, "OUTSIDE"), nullptr);
  }
  EXPECT_EQ(a_->texflags, 1 | (1 << 4));
  EXPECT_EQ(iset3DBoardTexture_impl(1, ""), 0);
  EXPECT_EQ(a_->texflags, 1 << 4);
  std::remove(path.c_str());
  clearmsg();
}

TEST_F(SceneBoard, ATextureIsTiledByTheFlutesTheBoardHasNow) {
  const std::string path = writetinypng("flutetiles");
  ASSERT_FALSE(path.empty());
  flatsections(doc_);
  ASSERT_NE(a_->facesection, nullptr);
  // The selected copy's board places the owner's picture.
  c_->board.nmediums = 1;
  c_->board.flutes[0].pitch = 8.0f;
  c_->board.onp = 2;
  c_->board.outimh = 10.0f;
  c_->firstpitch = c_->lastpitch = c_->flutepitch = 0.0f;
  c_->grain = 1;
  toggle3ddesign(doc_, c_);
  ASSERT_EQ(iset3DBoardTexture_impl(1, path.c_str()), 1);
  EXPECT_FLOAT_EQ(c_->firstpitch, 8.0f);
  zimageitem* im = boardsideimage(c_, 1);
  ASSERT_NE(im, nullptr);
  EXPECT_NEAR(im->corners[0].x, 16.0f, 1e-4f);  // two flutes wide, seen mirrored
  // New flutes, and the next change of the tiles follows them.
  iset3DFluteProperties_impl(0, 2.0f, 5.0f, "B");
  iset3DBoardTextureWidth_impl(1, 3);
  EXPECT_NEAR(im->corners[0].x, 15.0f, 1e-4f);
  std::remove(path.c_str());
  clearmsg();
}

TEST_F(SceneBoard, ATextureGroupFollowsItsFirstMember) {
  zfolddesign* e = tube({100}, 60, 3.14159265f);
  zfolddesign* f = tube({100}, 60, 3.14159265f);
  for (zfolddesign* d : {other_, e, f}) d->texgroup = 5;
  other_->ingroup = e->ingroup = 1;
  e->groupindex = 1;
  f->masterp = e;  // a copy is no owner of the group's textures
  EXPECT_EQ(textureowner(e), other_);
  EXPECT_EQ(textureowner(f), other_);
  EXPECT_EQ(textureowner(b_), a_);
  e->thickness = 3.0f;
  toggle3ddesign(doc_, other_);
  iset3ddescolor_impl(1, 0, 0x00FF00);
  for (zfolddesign* d : {e, f}) EXPECT_EQ(d->inside.diffuse, 0x00FF00u);
  EXPECT_NE(a_->inside.diffuse, 0x00FF00u);
  zboardrec r{};
  r.apply[kBoardTransparency] = r.apply[kBoardCaliper] = 1;
  r.transparency = 40.0f;
  r.caliper = 1.5f;
  EXPECT_EQ(iset3dBoardProperties_impl(&r), 1);
  EXPECT_FLOAT_EQ(e->transparency, 40.0f);
  EXPECT_FLOAT_EQ(e->thickness, 3.0f);  // the caliper stays its own
  // A later member passes nothing back.
  iClear3DDesignSel_impl(doc_);
  toggle3ddesign(doc_, e);
  iset3ddescolor_impl(1, 0, 0x0000FF);
  EXPECT_EQ(other_->inside.diffuse, 0x00FF00u);
  EXPECT_EQ(groupfollows(doc_, e), 0);
  EXPECT_EQ(groupfollows(doc_, other_), 2);
  EXPECT_EQ(e->inside.diffuse, 0x00FF00u);
  f->masterp = nullptr;
}

TEST_F(SceneBoard, WhileACrossSectionIsDrawnTheSettersChangeItsDesignAlone) {
  toggle3ddesign(doc_, other_);
  state()->csecactive = 1;
  state()->csecdesign = b_;  // a copy: its master takes the change
  // Colours stay with the selection.
  iset3ddescolor_impl(0, 2, 0x00ABCDEF);
  EXPECT_EQ(other_->outside.diffuse, 0x00ABCDEFu);
  EXPECT_NE(a_->outside.diffuse, 0x00ABCDEFu);
  iset3DBoardStretch_impl(3);
  EXPECT_EQ(a_->board.wopt, 3);
  EXPECT_EQ(other_->board.wopt, 0);
  EXPECT_EQ(iset3DNumPapers_impl(2, 3, 0), 1);
  EXPECT_EQ(a_->board.nliners, 3);
  EXPECT_EQ(c_->board.nliners, 0);  // copies stay out of it
  EXPECT_EQ(other_->board.nliners, 0);
  state()->selshown = 1;
  iset3DBoardTextureOn_impl(1, 1);
  EXPECT_EQ(a_->texflags, 1);  // only the switch, not the defined bit
  EXPECT_EQ(state()->selshown, 1);
  state()->csecactive = 0;
  state()->csecdesign = nullptr;
  iset3DNumPapers_impl(1, 1, 0);
  EXPECT_EQ(other_->board.nliners, 1);
}

TEST_F(SceneBoard, BoardPropertiesApplyWhatIsFlagged) {
  toggle3ddesign(doc_, b_);
  zboardrec r{};
  r.caliper = 2.0f;
  r.basisweight = 300.0f;
  r.visible = 0;
  r.transparency = 50.0f;
  std::strcpy(r.flutename, "BC");
  const float before = a_->thickness;
  const float weight = b_->board.weight;
  // Nothing flagged: nothing changes, the basis weight neither.
  EXPECT_EQ(iset3dBoardProperties_impl(&r), 0);
  EXPECT_FLOAT_EQ(b_->board.weight, weight);
  // The weight only with its own flag (a board chosen from the database).
  r.applyweight = 1;
  EXPECT_EQ(iset3dBoardProperties_impl(&r), 0);
  EXPECT_FLOAT_EQ(b_->board.weight, 300.0f);
  r.applyweight = 0;
  r.basisweight = 10.0f;
  EXPECT_FLOAT_EQ(b_->thickness, before);
  EXPECT_EQ(b_->invisible, 0);
  EXPECT_STREQ(b_->flutecode, "");
  // A new caliper reaches the copies and shows the thickness.
  r.apply[kBoardCaliper] = 1;
  r.apply[kBoardFluteName] = 1;
  state()->thickflag = 0;
  EXPECT_EQ(iset3dBoardProperties_impl(&r), 1);
  for (zfolddesign* d : {a_, b_, c_}) {
    EXPECT_FLOAT_EQ(d->thickness, 2.0f);
    EXPECT_STREQ(d->flutecode, "BC");
    EXPECT_EQ(d->fluteflag, 1) << "creases shaped for a fluted board";
  }
  EXPECT_NE(other_->thickness, 2.0f);
  EXPECT_EQ(state()->thickflag, 1);
  // Without a flute name the board is solid again.
  r.flutename[0] = '\0';
  r.apply[kBoardCaliper] = 0;
  iset3dBoardProperties_impl(&r);
  EXPECT_EQ(b_->fluteflag, 0);
  std::strcpy(r.flutename, "BC");
  r.apply[kBoardCaliper] = 1;
  iset3dBoardProperties_impl(&r);
  // Hiding opens one undo step.
  const int steps = undorecords3d(doc_);
  r.apply[kBoardCaliper] = r.apply[kBoardFluteName] = 0;
  r.apply[kBoardVisible] = 1;
  r.apply[kBoardTransparency] = 1;
  EXPECT_EQ(iset3dBoardProperties_impl(&r), 1);
  EXPECT_EQ(b_->invisible, 1);
  EXPECT_FLOAT_EQ(b_->transparency, 50.0f);
  EXPECT_EQ(undorecords3d(doc_), steps + 1);
  EXPECT_EQ(iset3dBoardProperties_impl(&r), 0) << "nothing left to change";
  EXPECT_EQ(iset3dBoardProperties_impl(nullptr), 0);
  clearmsg();
}

}  // namespace
