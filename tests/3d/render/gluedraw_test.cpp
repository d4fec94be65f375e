// Glued bodies as they are drawn and set: one body for the group, each
// face in its own look, the back like the front when the group is seen the
// same from both sides, and the board and colour settings reaching the
// faces of the body.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/gluedraw.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/scene/selection.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/gluegroups.h"
#include "core/fold/renderrecord.h"
#include "core/fold/render3d.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

constexpr uint32_t kBlue = 0xFF0000u, kGreen = 0x00FF00u, kRed = 0x0000FFu;

class GluedLooks : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    a_ = flatpanels(0);
    b_ = flatpanels(220);
    // b lies face down: whichever side the camera sees of a, it sees the
    // other side of b.
    zmatrix3d flip = kIdentity3d;
    flip.m[4] = -1.0f;
    flip.m[8] = -1.0f;
    flip.m[10] = 60.0f;
    transformdesign(flip, b_);
    for (zfolddesign* d : {a_, b_}) {
      setmaterialfromcolour(&d->outside, kBlue, 0.0f);
      setmaterialfromcolour(&d->inside, kGreen, 0.0f);
    }
    link(a_, b_);
    formgluegroups(doc_);
    setcurdoc(doc_);
    setcurview(view_);
    window800();
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  void TearDown() override {
    for (zimageitem*& im : images_) destroyimageitem(&im);
    isetcurrdocview(nullptr, nullptr);
    RenderDocTest::TearDown();
  }
  static void link(zfolddesign* a, zfolddesign* b) {
    auto add = [](zfolddesign* d) {
      auto* l = new zlinkentry;
      l->kind = 1;
      l->active = 1;
      l->face = d->facelist;
      l->design = d;
      l->next = d->links;
      d->links = l;
      return l;
    };
    zlinkentry* la = add(a);
    zlinkentry* lb = add(b);
    la->partner = lb;
    lb->partner = la;
  }
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  // The dominant channel of the frame's pixel at the centre of a face:
  // 0 red, 1 green, 2 blue, -1 background.
  int channelat(const zimageitem* im, zfolddesign* d, zfoldface* f) {
    int x = 0, y = 0;
    // Panels are 100 wide side by side in the flat.
    facepixel(d, f, f == d->facelist ? 50.0f : 150.0f, 30, &x, &y);
    uint8_t p[3] = {255, 255, 255};
    if (!getimagepixel(im, y, x, p) || (p[0] > 240 && p[1] > 240 && p[2] > 240)) return -1;
    return p[0] > p[1] && p[0] > p[2] ? 0 : p[1] > p[2] ? 1 : 2;
  }
  int greens(const zimageitem* im) {
    int n = 0;
    for (int r = 0; r < im->height; ++r)
      for (int c = 0; c < im->width; ++c) {
        uint8_t p[3];
        if (getimagepixel(im, r, c, p) && p[1] > 60 && p[1] > 2 * p[0] && p[1] > 2 * p[2]) ++n;
      }
    return n;
  }
  // The fixture owns every picture it renders, so a failed assertion leaks none.
  zimageitem* frame() {
    zimageitem* im = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
    if (im != nullptr) images_.push_back(im);
    return im;
  }
  std::vector<zimageitem*> images_;
  zgluegroup* group() { return a_->gluegroup; }
  zboardrec record(int flag) {
    zboardrec r{};
    r.apply[flag] = 1;
    return r;
  }
  zfolddesign* a_ = nullptr;
  zfolddesign* b_ = nullptr;
};

TEST_F(GluedLooks, TheBodyShowsEachFacesOwnLookAndBothSidesAlikeWhenAsked) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  ASSERT_NE(group(), nullptr);
  ASSERT_EQ(group()->faces.size(), 4u);
  EXPECT_TRUE(drawnasgluebody(doc_, b_, 0));
  EXPECT_FALSE(drawnasgluebody(doc_, b_, 1));  // the wire frame keeps the outlines
  // The first face of b has a look of its own.
  setmaterialfromcolour(&gluefacerecord(group(), b_->facelist)->material, kRed, 0.0f);
  zimageitem* before = frame();
  ASSERT_NE(before, nullptr);
  writepng(before, outdir() / "glued-one-side.png");
  // One design shows its inside (green), the other its outside.
  EXPECT_GT(greens(before), 2000);
  const int seena = channelat(before, a_, a_->facelist);
  const int seenb = channelat(before, b_, b_->facelist);
  ASSERT_NE(seena, -1);
  ASSERT_NE(seenb, -1);
  EXPECT_TRUE((seena == 1) != (seenb == 1));
  // The face's own red, not its design's blue.
  if (seenb != 1) {
    EXPECT_EQ(seenb, 0);
  }
  EXPECT_EQ(channelat(before, b_, b_->facelist->next), seenb == 1 ? 1 : 2);

  // Seen the same from both sides: no inside anywhere, each face its look.
  toggle3ddesign(doc_, a_);
  zboardrec r = record(kBoardViewBothSides);
  r.viewbothsides = 1;
  iset3dBoardProperties_impl(&r);
  EXPECT_EQ(group()->samebothsides, 1);
  toggle3ddesign(doc_, a_);
  zimageitem* after = frame();
  ASSERT_NE(after, nullptr);
  writepng(after, outdir() / "glued-both-sides.png");
  EXPECT_EQ(greens(after), 0);
  EXPECT_EQ(channelat(after, b_, b_->facelist), 0);
  EXPECT_EQ(channelat(after, b_, b_->facelist->next), 2);
  EXPECT_EQ(channelat(after, a_, a_->facelist), 2);
  // The getter reads the setting back and tells the designs are glued.
  toggle3ddesign(doc_, a_);
  zboardrec got{};
  iget3dBoardProperties_impl(&got);
  EXPECT_EQ(got.viewbothsides, 1);
  EXPECT_EQ(got.gluekind, 2);
}

TEST_F(GluedLooks, ASelectedFaceTakesColourAndTransparencyAloneTheWholeBodyOtherwise) {
  // One face of b selected alone.
  ASSERT_EQ(toggle3dface(doc_, b_, b_->facelist->next), 1);
  iset3ddescolor_impl(0, 0, static_cast<int>(kRed));
  zgluefacerec* chosen = gluefacerecord(group(), b_->facelist->next);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->material.diffuse, kRed);
  for (const zgluefacerec& f : group()->faces)
    if (&f != chosen) {
      EXPECT_EQ(f.material.diffuse, kBlue);
    }
  EXPECT_EQ(b_->outside.diffuse, kBlue);  // the design keeps its own
  // The face takes the inks too; the design keeps its own.
  const float before = b_->outside.cmyk[0];
  iset3dcmykcolor_impl(0, 10.0f, 20.0f, 30.0f, 0.0f);
  EXPECT_FLOAT_EQ(chosen->material.cmyk[0], 10.0f);
  EXPECT_FLOAT_EQ(chosen->material.cmyk[2], 30.0f);
  EXPECT_FLOAT_EQ(b_->outside.cmyk[0], before);
  EXPECT_EQ(b_->outside.diffuse, kBlue);
  iset3ddescolor_impl(0, 0, static_cast<int>(kRed));
  zboardrec r = record(kBoardTransparency);
  r.transparency = 40.0f;
  iset3dBoardProperties_impl(&r);
  EXPECT_FLOAT_EQ(chosen->transparency, 40.0f);
  EXPECT_FLOAT_EQ(gluefacerecord(group(), b_->facelist)->transparency, 0.0f);
  // Each design of the body shows the largest transparency of its faces.
  EXPECT_FLOAT_EQ(a_->transparency, 40.0f);
  EXPECT_FLOAT_EQ(b_->transparency, 40.0f);

  // The whole design selected: every face of the body takes the change.
  ASSERT_EQ(toggle3dface(doc_, b_, b_->facelist->next), 2);
  ASSERT_EQ(toggle3ddesign(doc_, a_), 1);
  r = record(kBoardOutsideGloss);
  r.outsidegloss = 60.0f;
  iset3dBoardProperties_impl(&r);
  iset3ddescolor_impl(0, 2, static_cast<int>(kGreen));
  for (const zgluefacerec& f : group()->faces) {
    EXPECT_FLOAT_EQ(f.material.specularpercent, 60.0f);
    EXPECT_EQ(f.material.diffuse, kGreen);
  }
  EXPECT_EQ(a_->outside.diffuse, kGreen);
}

TEST_F(GluedLooks, ASelectedFaceIsDrawnMagentaTheRestInTheirLook) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  group()->samebothsides = 1;
  ASSERT_EQ(toggle3dface(doc_, a_, a_->facelist), 1);
  zfoldmaterial look;
  float alpha = 0.0f;
  gluefacelook(doc_, a_, 0, 0, &look, &alpha);
  EXPECT_EQ(look.diffuse, kHighlightColour);
  gluefacelook(doc_, a_, 1, 1, &look, &alpha);
  EXPECT_EQ(look.diffuse, kBlue);  // the back like the front
  EXPECT_FLOAT_EQ(alpha, 1.0f);
}

TEST_F(GluedLooks, AHiddenDesignLeavesTheBodyWhicheverDesignLeadsIt) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  group()->samebothsides = 1;
  auto blues = [&] {
    // The camera fitted again to what is shown.
    window800();
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    zimageitem* im = frame();
    EXPECT_NE(im, nullptr);
    int n = 0;
    for (int r = 0; im != nullptr && r < im->height; ++r)
      for (int c = 0; c < im->width; ++c) {
        uint8_t p[3];
        if (getimagepixel(im, r, c, p) && p[2] > 60 && p[2] > 2 * p[0] && p[2] > 2 * p[1]) ++n;
      }
    return n;
  };
  // Either design hidden, the other still shows; both hidden, none.
  b_->invisible = 1;
  EXPECT_GT(blues(), 1000);
  b_->invisible = 0;
  a_->invisible = 1;
  EXPECT_GT(blues(), 1000);
  b_->invisible = 1;
  EXPECT_EQ(blues(), 0);
}

int darktexels(const zimageitem* im) {
  int n = 0;
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t p[3];
      if (getimagepixel(im, r, c, p) && p[0] + p[1] + p[2] < 100) ++n;
    }
  return n;
}

TEST_F(GluedLooks, GluedFacesShowTheirOwnDesignsPrint) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  group()->samebothsides = 1;
  // Nested frames printed on the outside of a's first panel.
  for (float i = 4.0f; i < 16.0f; i += 0.5f) printbox(a_->facelist, 0, i, i, 100.0f - i, 60.0f - i, 1);
  ASSERT_TRUE(drawnasgluebody(doc_, a_, 0));
  state()->graphflag = 0;
  zimageitem* plain = frame();
  ASSERT_NE(plain, nullptr);
  state()->graphflag = 1;
  zimageitem* printed = frame();
  ASSERT_NE(printed, nullptr);
  writepng(printed, outdir() / "glued-printed.png");
  ASSERT_NE(a_->renderrecord, nullptr);
  ASSERT_NE(a_->renderrecord->images[0], nullptr);
  int darker = 0;
  const int changed = differing(printed, plain, &darker);
  EXPECT_GT(changed, 1000);
  EXPECT_GT(darker, changed * 9 / 10);
  // Only the printed face changed: the centre of b's faces is as it was.
  EXPECT_EQ(channelat(printed, b_, b_->facelist), channelat(plain, b_, b_->facelist));
  // More print on the face: the body keeps its pictures until the glued
  // prints are made again.
  const int old = darktexels(static_cast<const zimageitem*>(a_->renderrecord->images[0]));
  printbox(a_->facelist, 0, 40, 20, 60, 40, 1);
  for (float i = 0.5f; i < 10.0f; i += 0.5f) printbox(a_->facelist, 0, 40 + i, 20 + i, 60 - i, 40 - i, 1);
  rebuildgluedprints(doc_);
  ASSERT_NE(a_->renderrecord->images[0], nullptr);
  EXPECT_GT(darktexels(static_cast<const zimageitem*>(a_->renderrecord->images[0])), old);
}

TEST_F(GluedLooks, AWindowTakesSingleFacesOfGluedBodiesOnlyWhenAskedForThem) {
  zfolddesign* loose = flatpanels(-300);
  auto entries = [&] {
    int designs = 0, faces = 0;
    for (const zselnode3d* n = state()->designselection; n != nullptr; n = n->next) {
      EXPECT_NE(n->design, loose);
      (n->second == nullptr ? designs : faces) += 1;
      for (const zselnode3d* c = n->chain; c != nullptr; c = c->next) ++faces;
    }
    return std::make_pair(designs, faces);
  };
  // Faces asked for through the window record: the four faces of the
  // body, none of the loose design.
  zselwindow3d faces;
  faces.flag = 1;
  EXPECT_EQ(iSelectWindow3DDesign_impl(doc_, view_, nullptr, -5000, -5000, 5000, 5000, &faces), 1);
  EXPECT_EQ(entries(), std::make_pair(0, 4));
  // A small window about one face takes that face out again.
  int x = 0, y = 0;
  facepixel(b_, b_->facelist, 50, 30, &x, &y);
  EXPECT_EQ(selectwindow3d(doc_, view_, x + 3, y + 3, x - 3, y - 3, 1), 1);
  EXPECT_EQ(entries(), std::make_pair(0, 3));
  EXPECT_EQ(gluefaceselection(state(), group(), b_->facelist), 0);
  EXPECT_EQ(gluefaceselection(state(), group(), b_->facelist->next), 2);
  // A window that misses everything changes nothing.
  EXPECT_EQ(selectwindow3d(doc_, view_, 1, 1, 3, 3, 1), 0);
  // Designs asked for (no record): a window about the glued face takes its
  // design whole.
  EXPECT_EQ(iSelectWindow3DDesign_impl(doc_, view_, nullptr, x - 3, y - 3, x + 3, y + 3, nullptr), 1);
  EXPECT_EQ(entries(), std::make_pair(1, 3));
  EXPECT_TRUE(design3dselected(state(), b_));
}

}  // namespace
