// A bottle drawn flat as a profile and a cross section joins the 3D
// document as a placed model carrying its body; a profile that does not
// cross the axis twice makes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/loftedbody.h"
#include "3d/render/loftgroups.h"
#include "3d/render/loftjoin.h"
#include "3d/render/renderstate.h"
#include "3d/scene/designset.h"
#include "3d/scene/selection.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "tests/facility.h"

namespace {

class LoftJoin : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    newflat();
  }
  // The flat design empty, ready to be drawn in.
  void newflat() {
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
  }
  void TearDown() override {
    idelitemlist_impl(&errors_);
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    freedoc(flat_);
    std::free(flat_);
    RenderDocTest::TearDown();
  }
  void rule(zitemtree* section, float x0, float y0, float x1, float y1, int16_t code = 1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next_);
    next_ += 10;
    additemnode(flat_, l, section, nullptr);
  }
  void polygon(zitemtree* section, std::initializer_list<std::pair<float, float>> p) {
    const std::vector<std::pair<float, float>> v(p);
    for (size_t i = 0; i < v.size(); ++i) {
      const auto& a = v[i];
      const auto& b = v[(i + 1) % v.size()];
      rule(section, a.first, a.second, b.first, b.second);
    }
  }
  // A cross-section section of the flat design.
  zitemtree* crosssection(const char* name) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(next_);
    next_ += 10;
    n->header->classcode = 19;
    ijointree_impl(n, flat_->rootsection);
    return n;
  }
  // A bottle's profile with a label 30 wide from 20 to 40 high, drawn far
  // to the right; the label's section.
  zitemtree* labelledbottle() {
    polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
    zitemtree* label = crosssection("LBL");
    label->header->classcode = 20;
    polygon(label, {{200, 20}, {230, 20}, {230, 40}, {200, 40}});
    return label;
  }
  zfolddesign* convert() {
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    return iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, -1.0f, settings, &code_, &errors_, &err24_,
                             &err3_, &partflag_, &imageresult_);
  }
  zdoc_tag* flat_ = nullptr;
  int next_ = 100;
  int code_ = -1, imageresult_ = 0;
  char partflag_ = 0;
  zitem* errors_ = nullptr;
  zitem* err24_ = nullptr;
  zitem* err3_ = nullptr;
};

TEST_F(LoftJoin, ABottleBecomesAPlacedModelThatIsDrawn) {
  // A bottle 40 wide with a neck 10 wide, and a square section at its
  // middle height drawn beside it.
  polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
  zitemtree* sec = crosssection("SQ");
  polygon(sec, {{100, 20}, {140, 20}, {140, 60}, {100, 60}});
  ASSERT_NE(solidkind(flat_), 0);
  // The design's resolution becomes the document's.
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.TRES", 0.8f);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(state()->tolerance, 0.8f);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(state()->designlist, d);
  ASSERT_GT(d->model, 0);
  const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
  ASSERT_FALSE(m.meshes.empty());
  const z3dmesh& body = m.meshes[0];
  ASSERT_GT(body.indices.size(), 3u);
  for (int32_t i : body.indices) {
    ASSERT_GE(i, 0);
    ASSERT_LT(i, body.vertexcount());
  }
  EXPECT_EQ(d->outside.diffuse, kLoftDefaultColour);
  // The body stands centred about the origin: its height of 100 runs
  // from -50 to 50 once placed.
  float lo = 1e30f, hi = -1e30f;
  for (size_t v = 2; v < body.vertices.size(); v += 3) {
    lo = std::min(lo, body.vertices[v] + d->transform.m[11]);
    hi = std::max(hi, body.vertices[v] + d->transform.m[11]);
  }
  EXPECT_NEAR(lo, -50.0f, 0.01f);
  EXPECT_NEAR(hi, 50.0f, 0.01f);

  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  window800();
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  zimageitem* im = offscreen3dimage(doc_, view_, 200, 150, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  EXPECT_GT(inked(im), 0.02);
  destroyimageitem(&im);
}

// The solid joins the document as any design does: its board values, its
// number and master, and the view angles its flat design saved.
TEST_F(LoftJoin, ASolidTakesTheBoardValuesNumberAndSavedViewOfItsDesign) {
  polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
  polygon(crosssection("SQ"), {{100, 20}, {140, 20}, {140, 60}, {100, 60}});
  setrealvarbyname(flat_, "CAL", 0.6f);
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.VANGLE", 45.0f);
  setrealvarbyname(flat_, "FOLDA.VELEV", 20.0f);
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  zfolddesign* d = iaddunfolded_impl(doc_, view_, nullptr, 1, 0, flat_, 0, 0, -1.0f, settings, &code_, &errors_,
                                     &err24_, &err3_, &partflag_, &imageresult_);
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->caliper(), 0.6f);
  EXPECT_FLOAT_EQ(d->allowance(), 0.3f);
  EXPECT_EQ(d->grain, 2);
  EXPECT_EQ(d->designnumber, 1);
  EXPECT_EQ(d->masterp, d);
  EXPECT_EQ(imageresult_, 1);
  EXPECT_EQ(view_->savedanglesset, 1);
  float angle = 0.0f;
  ASSERT_NE(getrealvarbyname(doc_, "FOLD.VANGLE", &angle), 0);
  EXPECT_FLOAT_EQ(angle, 45.0f);
  clearmsg();
}

// A print colour's area over the profile colours the body with that print
// colour; its lines are print, not shape. One beside the profile does not.
TEST_F(LoftJoin, AFirstBodyIsSeenFromTheAnglesItsFlatDesignKept) {
  polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
  zitemtree* sec = crosssection("SQ");
  polygon(sec, {{100, 20}, {140, 20}, {140, 60}, {100, 60}});
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.VANGLE", 75.0f);
  setrealvarbyname(flat_, "FOLDA.VELEV", 20.0f);
  zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  zfolddesign* d = iaddunfolded_impl(doc_, view, nullptr, 1, 0, flat_, 0, 0, -1.0f, settings, &code_, &errors_,
                                     &err24_, &err3_, &partflag_, &imageresult_);
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  float vangle = 0, velev = 0;
  getrealvarbyname(doc_, "FOLD.VANGLE", &vangle);
  getrealvarbyname(doc_, "FOLD.VELEV", &velev);
  EXPECT_EQ(vangle, 75.0f);
  EXPECT_EQ(velev, 20.0f);
  EXPECT_NEAR(view->camera.azimuth, 75.0f * 0.01745329f, 1e-4f);
  EXPECT_EQ(view->savedanglesset, 1);
  clearmsg();
  std::free(view);
}

TEST_F(LoftJoin, APrintColourOverTheProfileColoursTheBody) {
  for (const bool over : {true, false}) {
    SCOPED_TRACE(over);
    if (!over) {
      freedoc(flat_);
      newflat();
    }
    polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
    polygon(crosssection("SQ"), {{100, 20}, {140, 20}, {140, 60}, {100, 60}});
    zitemtree* area = newnamedtreenode("INK");
    area->firstnum = area->lastnum = static_cast<int16_t>(next_);
    next_ += 10;
    area->header->classcode = 1005;
    ijointree_impl(area, flat_->rootsection);
    // Across the axis: taken as shape it would cut the profile four times.
    const float x = over ? 0.0f : 200.0f;
    polygon(area, {{x - 15, 10}, {x + 15, 10}, {x + 15, 50}, {x - 15, 50}});
    definevarbyname(flat_, "TYPES.");
    definevarbyname(flat_, "TYPES.C5.");
    for (const char* v : {"TYPES.C5.CYAN", "TYPES.C5.MAGNTA", "TYPES.C5.YELLOW", "TYPES.C5.BLACK"})
      setrealvarbyname(flat_, v, v[9] == 'C' ? 100.0f : 0.0f);
    const uint32_t ink = printcolourrgb(flat_, 5);
    ASSERT_NE(ink, kLoftDefaultColour);
    zfolddesign* d = convert();
    ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
    ASSERT_NE(d, nullptr);
    zfoldmaterial expect;
    setmaterialfromcolour(&expect, over ? ink : kLoftDefaultColour, 0.0f);
    EXPECT_EQ(d->outside.diffuse, expect.diffuse);
    const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
    ASSERT_FALSE(m.meshes.empty());
    EXPECT_EQ(m.meshes[0].colour.base, expect.diffuse);
  }
}

TEST_F(LoftJoin, ALabelBesideTheProfileIsPrintedOnTheBody) {
  zitemtree* label = labelledbottle();
  rule(label, 205, 25, 225, 35);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
  ASSERT_EQ(m.printgroups.size(), 1u);
  const zmodelgroup& g = m.printgroups[0];
  EXPECT_EQ(g.number, 1);
  EXPECT_EQ(g.kind, 3);  // on the side, not wrapping round
  ASSERT_NE(g.section, nullptr);
  EXPECT_EQ(std::string(g.section->header->name, 2), "G1");
  EXPECT_EQ(g.section->firstnum, 100);
  ASSERT_NE(findsubsection(g.section, "ORIGINAL"), nullptr);
  ASSERT_NE(g.clip, nullptr);
  ASSERT_NE(g.image, nullptr);
  // The label's artwork now stands on the axis at its height on the body.
  const zsize_tag e = findsubsection(g.section, "ORIGINAL")->extent;
  EXPECT_NEAR(e.xmin, -15.0f, 0.01f);
  EXPECT_NEAR(e.xmax, 15.0f, 0.01f);
  EXPECT_NEAR(e.ymin, 20.0f, 0.01f);
  // Part of the body carries the label's image, with coordinates into it.
  int printed = 0;
  for (const z3dmesh& part : m.meshes) {
    if (part.printgroup != 1) continue;
    ++printed;
    EXPECT_EQ(part.textureimage, g.image);
    EXPECT_EQ(part.texcoords.size() / 2, part.vertices.size() / 3);
  }
  EXPECT_EQ(printed, 1);
  // After the groups are looked for again they are the same.
  linkmodelgroups(doc_);
  EXPECT_EQ(m.printgroups[0].image, g.image);

  // A copy shares the body and its prints; its own section holds no
  // groups, and looking for them again keeps the body's.
  const int model = d->model;
  zitem* image = g.image;
  toggle3ddesign(doc_, d);
  ASSERT_EQ(copyselection3d(doc_, 1, 150, 0, 0), 1);
  zfolddesign* copy = d->next;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->model, model);
  findunfoldedsecs(doc_);
  ASSERT_NE(copy->facesection, d->facesection);
  linkmodelgroups(doc_);
  const z3dmodel& shared = state()->scene.models[static_cast<size_t>(model - 1)];
  EXPECT_EQ(shared.printgroups[0].image, image);
  // With the body gone its copy holds the groups, and they are found there.
  if (design3dselected(state(), copy)) toggle3ddesign(doc_, copy);
  if (!design3dselected(state(), d)) toggle3ddesign(doc_, d);
  deletedesigns(doc_, nullptr);
  ASSERT_EQ(state()->designlist, copy);
  linkmodelgroups(doc_);
  EXPECT_EQ(shared.printgroups[0].image, image);
  for (const z3dmesh& part : shared.meshes)
    if (part.printgroup == 1) { EXPECT_EQ(part.textureimage, image); }
}

// A label's outline is the outline of its artwork: a wrapping label cut to
// an octagon does not fill its box, a plain band does.
TEST_F(LoftJoin, AWrappingLabelIsToldByTheOutlineOfItsArtwork) {
  struct Case {
    const char* what;
    bool octagon;
    int16_t kind;
    size_t cliplines;
  };
  for (const Case& c : {Case{"a band", false, 6, 4}, Case{"an octagon", true, 5, 8}}) {
    freedoc(flat_);
    newflat();
    polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
    zitemtree* label = crosssection("LBL");
    label->header->classcode = 20;
    // 200 wide: more than the body's round (about 126).
    if (c.octagon)
      polygon(label, {{240, 20}, {360, 20}, {400, 28}, {400, 32}, {360, 40}, {240, 40}, {200, 32}, {200, 28}});
    else
      polygon(label, {{200, 20}, {400, 20}, {400, 40}, {200, 40}});
    zfolddesign* d = convert();
    ASSERT_EQ(code_, 0) << c.what;
    ASSERT_NE(d, nullptr) << c.what;
    const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
    ASSERT_EQ(m.printgroups.size(), 1u) << c.what;
    EXPECT_EQ(m.printgroups[0].kind, c.kind) << c.what;
    ASSERT_NE(m.printgroups[0].clip, nullptr) << c.what;
    zitem* clip = nullptr;
    gettreeitems(m.printgroups[0].clip, &clip);
    EXPECT_EQ(static_cast<size_t>(countlist(clip)), c.cliplines) << c.what;
  }
}

// Marker lines in a label say where its middle is and are not printed.
TEST_F(LoftJoin, ALabelsMarkerLinesPlaceItAndLeaveItsArtwork) {
  zitemtree* label = labelledbottle();
  rule(label, 205, 25, 215, 25, 10);
  rule(label, 210, 22, 210, 28, 10);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
  ASSERT_EQ(m.printgroups.size(), 1u);
  zitemtree* original = findsubsection(m.printgroups[0].section, "ORIGINAL");
  ASSERT_NE(original, nullptr);
  zitem* items = nullptr;
  gettreeitems(original, &items);
  int markers = 0, lines = 0;
  float xmin = 1e30f, xmax = -1e30f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    ++lines;
    if (asline(i)->typecode == 10) ++markers;
    xmin = std::min({xmin, asline(i)->geom.startx, asline(i)->geom.endx});
    xmax = std::max({xmax, asline(i)->geom.startx, asline(i)->geom.endx});
  }
  EXPECT_EQ(markers, 0);
  EXPECT_EQ(lines, 4);
  // The markers' middle (10 from the label's left edge) is on the axis.
  EXPECT_NEAR(xmin, -10.0f, 0.01f);
  EXPECT_NEAR(xmax, 20.0f, 0.01f);
}

// A lid print is laid flat about its own middle: its picture lies where
// the texture coordinates of the top point into it.
TEST_F(LoftJoin, ALidPrintsPictureLiesUnderTheTopItIsMappedOnto) {
  polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 100}, {-20, 100}});
  zitemtree* label = crosssection("LBL");
  label->header->classcode = 20;
  polygon(label, {{200, 90}, {220, 90}, {220, 110}, {200, 110}});
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
  ASSERT_EQ(m.printgroups.size(), 1u);
  EXPECT_EQ(m.printgroups[0].kind, 1);
  const auto* image = static_cast<const zimageitem*>(m.printgroups[0].image);
  ASSERT_NE(image, nullptr);
  zsize_tag box{};
  imageextent(image, &box);
  int mapped = 0;
  for (const z3dmesh& part : m.meshes) {
    if (part.printgroup != 1) continue;
    for (size_t k = 0; k + 1 < part.texcoords.size(); k += 2) {
      // Pieces cut at the outline reach a little past it.
      ++mapped;
      EXPECT_GE(part.texcoords[k + 1], box.ymin - 2.0f);
      EXPECT_LE(part.texcoords[k + 1], box.ymax + 2.0f);
    }
  }
  EXPECT_GT(mapped, 0);
  EXPECT_NEAR(0.5f * (box.ymin + box.ymax), 0.0f, 0.01f);
}

// Pictures drawn beside the body are printed on it, in a picture group or
// loose; a picture over the profile is not.
TEST_F(LoftJoin, PicturesBesideTheProfileArePrintedOnTheBody) {
  polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
  const auto picture = [&](zitemtree* section, float x0, float y0, float x1, float y1) {
    zimageitem* im = newimage(8, 8, 24, 100, 2);
    ASSERT_NE(im, nullptr);
    std::memset(im->pixels, 90, static_cast<size_t>(im->rowbytes) * 8);
    im->fourcorner = 1;
    im->corners[0] = {x0, y0}, im->corners[1] = {x1, y0}, im->corners[2] = {x0, y1}, im->corners[3] = {x1, y1};
    im->itemnum = static_cast<uint16_t>(next_);
    next_ += 10;
    additemnode(flat_, im, section, nullptr);
  };
  polygon(crosssection("SQ"), {{100, 20}, {140, 20}, {140, 60}, {100, 60}});
  zitemtree* group = crosssection("PIC");
  group->header->classcode = 992;
  picture(group, 200, 20, 230, 40);
  zitemtree* over = crosssection("OVER");
  over->header->classcode = 992;
  picture(over, -10, 30, 10, 50);
  picture(flat_->rootsection, 300, 60, 320, 70);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  ASSERT_GT(d->model, 0);
  const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
  EXPECT_EQ(m.printgroups.size(), 2u);
  for (const zmodelgroup& g : m.printgroups) EXPECT_NE(g.image, nullptr);
}

TEST_F(LoftJoin, ASavedBodyShowsItsLabelWhenOpenedAgain) {
  labelledbottle();
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  const z3dmodel saved = state()->scene.models[static_cast<size_t>(d->model - 1)];
  const ReopenedDoc reopened(doc_, "loftbody");
  zdoc_tag* again = reopened.doc();
  z3dstate* s = again->foldmodel;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->designlist, nullptr);
  ASSERT_GT(s->designlist->model, 0);
  const z3dmodel& m = s->scene.models.at(static_cast<size_t>(s->designlist->model - 1));
  ASSERT_EQ(m.printgroups.size(), 1u);
  const zmodelgroup& g = m.printgroups[0];
  EXPECT_EQ(g.number, 1);
  ASSERT_NE(g.section, nullptr);
  EXPECT_EQ(std::string(g.section->header->name, 2), "G1");
  EXPECT_NE(g.clip, nullptr);
  ASSERT_NE(g.image, nullptr);
  // Each part comes back as it was: the printed one in its group, with its
  // coordinates and the group's image; the plain ones untextured.
  ASSERT_EQ(m.meshes.size(), saved.meshes.size());
  for (size_t i = 0; i < m.meshes.size(); ++i) {
    EXPECT_EQ(m.meshes[i].printgroup, saved.meshes[i].printgroup) << "part " << i;
    EXPECT_EQ(m.meshes[i].texture, 0) << "part " << i;
    EXPECT_EQ(m.meshes[i].texcoords, saved.meshes[i].texcoords) << "part " << i;
    EXPECT_EQ(m.meshes[i].textureimage, m.meshes[i].printgroup == 1 ? g.image : nullptr) << "part " << i;
  }
  // Opening twice does not make the groups twice.
  rebuildloftmodels(again);
  EXPECT_EQ(m.printgroups.size(), 1u);
}

TEST_F(LoftJoin, AReopenedBodyRendersItsLabelsAgainAndKnowsWhereTheySit) {
  // Round at 40 wide up to 60: a label 30 wide on the side, and one wider
  // than the body's circumference above it.
  labelledbottle();
  zitemtree* wide = crosssection("WIDE");
  wide->header->classcode = 20;
  polygon(wide, {{300, 44}, {430, 44}, {430, 56}, {300, 56}});
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  z3dmodel& made = state()->scene.models[static_cast<size_t>(d->model - 1)];
  ASSERT_EQ(made.printgroups.size(), 2u);
  // The images saved stand somewhere else: opened again, each is made anew
  // over its outline.
  for (const zmodelgroup& g : made.printgroups) {
    ASSERT_NE(g.image, nullptr);
    for (zcoord_tag& c : static_cast<zimageitem*>(g.image)->corners) c.x += 1000.0f;
  }
  const ReopenedDoc reopened(doc_, "loftlabels");
  zdoc_tag* again = reopened.doc();
  const z3dstate* s = again->foldmodel;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->designlist, nullptr);
  const z3dmodel& m = s->scene.models.at(static_cast<size_t>(s->designlist->model - 1));
  ASSERT_EQ(m.printgroups.size(), 2u);
  const struct {
    float halfwidth;
    int16_t kind;
  } expect[2] = {{15, LOFTGROUP_SIDE}, {65, LOFTGROUP_WRAPFULL}};
  for (size_t k = 0; k < 2; ++k) {
    const zmodelgroup& g = m.printgroups[k];
    EXPECT_EQ(g.kind, expect[k].kind) << k;
    ASSERT_NE(g.image, nullptr) << k;
    const auto* image = static_cast<const zimageitem*>(g.image);
    EXPECT_NEAR(image->corners[0].x, -expect[k].halfwidth, 0.01f) << k;
    EXPECT_NEAR(image->corners[3].x, expect[k].halfwidth, 0.01f) << k;
    int images = 0;
    foreachsectionentry(g.section, [&](zitemtree* e) {
      if (e->kind == TREE_LEAF && e->firstnum == 200) ++images;
    });
    EXPECT_EQ(images, 1) << k;
    for (const z3dmesh& part : m.meshes)
      if (part.printgroup == static_cast<int32_t>(k + 1)) { EXPECT_EQ(part.textureimage, g.image) << k; }
  }
}

TEST_F(LoftJoin, ABackLabelCarriesOnFromTheFrontOneAndIsKnownAgainWhenOpened) {
  // A front label and, drawn beside it at the same height, its back label.
  labelledbottle();
  zitemtree* back = crosssection("BACK");
  back->header->classcode = 20;
  polygon(back, {{300, 22}, {326, 22}, {326, 38}, {300, 38}});
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  z3dmodel& made = state()->scene.models[static_cast<size_t>(d->model - 1)];
  ASSERT_EQ(made.printgroups.size(), 2u);
  EXPECT_EQ(made.printgroups[0].kind, LOFTGROUP_SIDE);
  EXPECT_EQ(made.printgroups[1].kind, LOFTGROUP_CONTINUED);
  // The front label lies towards the viewer, the back one behind the axis.
  auto meandepth = [](const z3dmodel& m, int32_t group) {
    double y = 0;
    size_t n = 0;
    for (const z3dmesh& part : m.meshes)
      if (part.printgroup == group)
        for (size_t v = 1; v < part.vertices.size(); v += 3) y += part.vertices[v], ++n;
    return n > 0 ? y / static_cast<double>(n) : 0.0;
  };
  EXPECT_LT(meandepth(made, 1), -10.0);
  EXPECT_GT(meandepth(made, 2), 10.0);
  {
    const ReopenedDoc reopened(doc_, "loftback");
    const z3dstate* s = reopened.doc()->foldmodel;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->designlist, nullptr);
    const z3dmodel& m = s->scene.models.at(static_cast<size_t>(s->designlist->model - 1));
    ASSERT_EQ(m.printgroups.size(), 2u);
    EXPECT_EQ(m.printgroups[0].kind, LOFTGROUP_SIDE);
    EXPECT_EQ(m.printgroups[1].kind, LOFTGROUP_CONTINUED);
  }
  // A file made before back labels were printed behind holds both on the
  // front: the second is an ordinary side group when opened.
  for (z3dmesh& part : made.meshes)
    if (part.printgroup == 2)
      for (size_t v = 1; v < part.vertices.size(); v += 3) part.vertices[v] = -part.vertices[v];
  const ReopenedDoc reopened(doc_, "loftfront");
  const z3dstate* s = reopened.doc()->foldmodel;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->designlist, nullptr);
  const z3dmodel& m = s->scene.models.at(static_cast<size_t>(s->designlist->model - 1));
  ASSERT_EQ(m.printgroups.size(), 2u);
  EXPECT_EQ(m.printgroups[1].kind, LOFTGROUP_SIDE);
}

TEST_F(LoftJoin, OverlappingLabelsArePrintedAsOne) {
  polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {5, 80}, {5, 100}, {-5, 100}, {-5, 80}, {-20, 60}});
  zitemtree* a = crosssection("A");
  a->header->classcode = 20;
  polygon(a, {{200, 20}, {230, 20}, {230, 40}, {200, 40}});
  zitemtree* b = crosssection("B");
  b->header->classcode = 20;
  polygon(b, {{205, 25}, {215, 25}, {215, 35}, {205, 35}});
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d, nullptr);
  const z3dmodel& m = state()->scene.models[static_cast<size_t>(d->model - 1)];
  ASSERT_EQ(m.printgroups.size(), 1u);
  zitemtree* original = findsubsection(m.printgroups[0].section, "ORIGINAL");
  ASSERT_NE(original, nullptr);
  int merged = 0;
  foreachsectionentry(original, [&](zitemtree* e) {
    if (e->header != nullptr && std::string(e->header->name, 4) == "MERG") ++merged;
  });
  EXPECT_EQ(merged, 2);
  EXPECT_NE(m.printgroups[0].image, nullptr);
}

// The design's own resolution rules when it has one, a negative one
// meaning the default; without one the document's goes on.
TEST_F(LoftJoin, TheBodysResolutionIsTheDesignsElseTheDocumentsElseTheDefault) {
  struct Case {
    const char* what;
    bool defined;
    float design, document, taken;
  };
  for (const Case& c : {Case{"the design's", true, 0.8f, 0.3f, 0.8f}, Case{"a negative one", true, -1.0f, 0.3f, 0.5f},
                        Case{"none", false, 0.0f, 0.3f, 0.3f}, Case{"none and the document's negative", false, 0.0f,
                                                                   -2.0f, 0.5f}}) {
    freedoc(flat_);
    newflat();
    polygon(flat_->rootsection, {{-20, 0}, {20, 0}, {20, 60}, {-20, 60}});
    polygon(crosssection("SQ"), {{100, 20}, {140, 20}, {140, 40}, {100, 40}});
    ASSERT_NE(solidkind(flat_), 0);
    state()->tolerance = c.document;
    if (c.defined) {
      definevarbyname(flat_, "FOLDA.");
      setrealvarbyname(flat_, "FOLDA.TRES", c.design);
    }
    EXPECT_NE(convert(), nullptr) << c.what;
    EXPECT_EQ(code_, 0) << c.what;
    EXPECT_FLOAT_EQ(state()->tolerance, c.taken) << c.what;
  }
}

TEST_F(LoftJoin, BodiesThatCannotBeMadeMakeNothing) {
  struct Case {
    const char* what;
    float profilex;  // left edge of a 40-wide profile
    float sectionwidth;
    int code;
    bool erroritems;
  };
  for (const Case& c : {Case{"beside the axis", 10, 40, LOFT_PROFILEAXIS, false},
                        Case{"a section far wider than the body", -20, 200, LOFT_SECTIONFIT, true}}) {
    freedoc(flat_);
    newflat();
    const float x = c.profilex;
    polygon(flat_->rootsection, {{x, 0}, {x + 40, 0}, {x + 40, 60}, {x, 60}});
    zitemtree* sec = crosssection("SQ");
    polygon(sec, {{100, 20}, {100 + c.sectionwidth, 20}, {100 + c.sectionwidth, 40}, {100, 40}});
    // The document takes up the design's resolution all the same.
    state()->tolerance = 0.5f;
    definevarbyname(flat_, "FOLDA.");
    setrealvarbyname(flat_, "FOLDA.TRES", 0.8f);
    EXPECT_EQ(convert(), nullptr) << c.what;
    EXPECT_FLOAT_EQ(state()->tolerance, 0.8f) << c.what;
    EXPECT_EQ(code_, c.code) << c.what;
    EXPECT_EQ(errors_ != nullptr, c.erroritems) << c.what;
    idelitemlist_impl(&errors_);
    EXPECT_EQ(state()->designlist, nullptr) << c.what;
    EXPECT_TRUE(state()->scene.models.empty()) << c.what;
  }
}

}  // namespace
