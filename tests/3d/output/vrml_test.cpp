// The VRML export: number and key formats, the world of the fixture box
// with and without its fold animation, materials, faces, glued bodies and
// the failures that must leave no file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../renderfixture.h"
#include "3d/output/vrmlwriter.h"
#include "3d/render/animtimeline.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "3d/scene/selection.h"
#include "3d/scene/boardsettings.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldtransform.h"
#include "core/fold/gluebody.h"
#include "core/fold/gluegroups.h"
#include "core/fold/output3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/renderrecord.h"
#include "core/fold/stripexport.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/rasterimages.h"
#include "tests/core/mfg/loopfixtures.h"
#include "vrmltokens.h"

// Declared here: its own header clashes with the fixture's texture headers.
zitemtree* addsubsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int classcode);

namespace {

namespace fs = std::filesystem;
constexpr float kPi = 3.14159265f;
constexpr float kRight = 1.5707964f;

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(VrmlFormat, NumbersPointsAndUnits) {
  struct row {
    int32_t units;
    const char* name;
    const char* point;  // (10, 20, 30) mm
  } rows[] = {
      {3, "mm", "p -10.000 30.000 20.000"},
      {1, "meter", "p -0.01000 0.03000 0.02000"},
      {0, "meter", "p -0.01000 0.03000 0.02000"},
      {2, "cm", "p -1.0000 3.0000 2.0000"},
      {4, "inch", "p -0.3937 1.1811 0.7874"},
      {7, "point", "p -28.346 85.039 56.693"},
  };
  for (const row& r : rows) {
    const zvrmlunit u = vrmlunit(r.units);
    EXPECT_STREQ(u.name, r.name);
    vrmltext t;
    vrmlpoint(t, "p", 10, 20, 30, u.scale);
    EXPECT_EQ(t.s, r.point) << r.units;
  }
  char buf[32];
  vrmlnumber(-0.0001f, 1.0f, buf);
  EXPECT_STREQ(buf, "0.000");
  vrmlnumber(-0.0004f, 0.001f, buf);
  EXPECT_STREQ(buf, "-0.00040");
  vrmlnumber(NAN, 1.0f, buf);
  EXPECT_STREQ(buf, "0.000");
  vrmltext t;
  vrmlcolour(t, 0x00FF8000u);
  EXPECT_EQ(t.s, " 0.000 0.502 1.000");
}

TEST(VrmlFormat, KeysMirrorInModeTwoAndEndOnOneOtherwise) {
  const float times[] = {0.2f, 0.5f};
  vrmltext two, one;
  vrmlkeys(two, 2, times, 2);
  vrmlkeys(one, 1, times, 2);
  EXPECT_EQ(two.s, "key [ 0.20000 0.50000 0.50000 0.80000]\n");
  EXPECT_EQ(one.s, "key [ 0.20000 0.50000 1]\n");
  // 10 to 350 degrees: a key in the middle keeps the long way round.
  std::vector<float> keys, values;
  vrmlfoldkeys({0.0f, 1.0f}, {0.1745329f, 6.1086524f}, &keys, &values);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_FLOAT_EQ(keys[1], 0.5f);
  EXPECT_NEAR(values[1], kPi, 1e-5);
  vrmlfoldkeys({0.0f, 0.5f, 0.5f}, {0.0f, 1.0f, 1.0f}, &keys, &values);
  EXPECT_EQ(keys.size(), 2u);  // a repeated key is dropped
}

TEST(VrmlFormat, MaterialLines) {
  zfoldmaterial m;
  setmaterialfromcolour(&m, 0x00C8C8C8u, 50.0f);
  vrmltext t;
  vrmlmaterial(t, m, 20.0f);
  EXPECT_NE(t.s.find("      diffuseColor 0.784 0.784 0.784\n"), std::string::npos) << t.s;
  EXPECT_NE(t.s.find("      shininess 0.500\n"), std::string::npos);
  EXPECT_NE(t.s.find("      transparency 0.200\n"), std::string::npos);
  EXPECT_NE(t.s.find("      ambientIntensity 0.3"), std::string::npos);
}

TEST(VrmlFormat, WholeDesignImageSizes) {
  struct row {
    int resolution;
    float w, h;
    int pw, ph;
  } rows[] = {
      {1, 800, 200, 2048, 512},   // long side doubled, short 410 raised to 512
      {1, 200, 800, 512, 2048},
      {2, 400, 300, 2048, 2048},  // 1228.8 rounds to a power of two
      {4, 1000, 100, 8192, 1024},
  };
  for (const row& r : rows) {
    int pw = 0, ph = 0;
    vrmldesignimagesize(r.resolution, r.w, r.h, &pw, &ph);
    EXPECT_EQ(pw, r.pw) << r.w << " x " << r.h;
    EXPECT_EQ(ph, r.ph) << r.w << " x " << r.h;
  }
  std::vector<uint8_t> rgb = {0, 100, 255};
  vrmlfade(&rgb, 50.0f);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{128, 178, 255}));
}

TEST(VrmlFormat, WholeDesignImagesUnderThePixelLimitKeepPowerOfTwoSides) {
  struct row {
    int32_t limit;
    int w, h, pw, ph;
  } rows[] = {
      {0, 8192, 8192, 8192, 8192},                  // no limit
      {kImagePixelLimit, 8192, 1024, 8192, 1024},   // within it
      {kImagePixelLimit, 8192, 8192, 2048, 4096},
      {kImagePixelLimit, 1024, 8192, 1024, 8192},
      {4096, 2048, 2048, 64, 64},
      {1, 8, 8, 1, 1},
  };
  for (const row& r : rows) {
    int pw = r.w, ph = r.h;
    vrmllimitdesignimage(r.limit, &pw, &ph);
    EXPECT_EQ(pw, r.pw) << r.limit << ": " << r.w << " x " << r.h;
    EXPECT_EQ(ph, r.ph) << r.limit << ": " << r.w << " x " << r.h;
  }
}

TEST(VrmlTokens, CatchesWhatAViewerRefuses) {
  EXPECT_TRUE(checkvrml("DEF A Group { children [ USE A ] }").ok);
  EXPECT_FALSE(checkvrml("Group { children [ }").ok);
  EXPECT_FALSE(checkvrml("USE A DEF A Group { }").ok);
  EXPECT_FALSE(checkvrml("DEF A T { } ROUTE A.x TO B.y").ok);
  EXPECT_FALSE(checkvrml("url [ \"open ]").ok);
}

// The fixture box: a 100 x 60 base with four 40 high walls, folded to 90
// degrees, and a view looking at it.
class VrmlBox : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("vrml_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    RenderDocTest::TearDown();
  }
  zfolddesign* box(float angle = kRight, uint32_t colour = 0x00A05020u) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}),
                             foldtest::outline({{0, -40}, {100, -40}, {100, 0}, {0, 0}}),
                             foldtest::outline({{100, 0}, {140, 0}, {140, 60}, {100, 60}}),
                             foldtest::outline({{0, 60}, {100, 60}, {100, 100}, {0, 100}}),
                             foldtest::outline({{-40, 0}, {0, 0}, {0, 60}, {-40, 60}})});
    d->basefacep = d->facelist;
    d->reals3[1] = 0.5f;
    setmaterialfromcolour(&d->outside, colour, 0.0f);
    setmaterialfromcolour(&d->inside, 0x00D8E8F0u, 0.0f);
    zfoldface* base = d->facelist;
    zfoldface* w = base->next;
    fold(d, base, w, 100, 0, 0, 0, angle);
    w = w->next;
    fold(d, base, w, 100, 60, 100, 0, angle);
    w = w->next;
    fold(d, base, w, 0, 60, 100, 60, angle);
    w = w->next;
    fold(d, base, w, 0, 0, 0, 60, angle);
    refolddesignfaces(doc_, d);
    clearmsg();
    return d;
  }
  void look() {
    resetcamera3d(&view_->camera);
    view_->camera.azimuth = view_->camera.elevation = 0.5235988f;
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    clearmsg();
  }
  // Two frames: flat, then every wall at 90 degrees.
  void animate(zfolddesign* d) {
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = kPi;
    refolddesignfaces(doc_, d);
    addframe3d(doc_);
    z3dchange* r = newchange();
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      addfoldchange(r, d, f, f->angle, f->angle2, f->value3);
      f->angle = kRight;
    }
    state()->pending = r;
    refolddesignfaces(doc_, d);
    addframe3d(doc_);
    clearmsg();
  }
  int out(const fs::path& p, int vrml1, int texmode, int textures, int units, int anim, int edges = 0) {
    setcurdoc(doc_);
    setcurview(view_);
    const int r = ioutputvrml_impl(p.string().c_str(), vrml1, texmode, 1, textures, units, 0, edges, 0, anim, 0, 200,
                                   220, 255, 0.0f);
    setcurview(nullptr);
    return r;
  }
  fs::path dir_;
};

TEST_F(VrmlBox, VrmlTwoWorldWithViewpointMaterialsAndFoldTree) {
  box();
  look();
  std::snprintf(doc_->docfilename, sizeof doc_->docfilename, "%s", "/jobs/cartons/Lid \"A\".Q3D");
  const fs::path p = dir_ / "plain.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 0), 1);
  const std::string s = slurp(p);
  const zvrmlcheck c = checkvrml(s);
  EXPECT_TRUE(c.ok) << c.fault;
  EXPECT_EQ(s.rfind("#VRML V2.0 utf8\n", 0), 0u);
  EXPECT_NE(s.find("Background {\nskyColor 0.78 0.86 1.00\n}"), std::string::npos);
  EXPECT_NE(s.find("DEF VIEWPOINT Viewpoint {"), std::string::npos);
  EXPECT_NE(s.find("\"units mm\""), std::string::npos);
  // The title is the file's name without its folder and extension, its
  // quotes made harmless.
  EXPECT_NE(s.find("title \"Lid _A_\"\n"), std::string::npos);
  // The first face defines the material, the other four use it.
  EXPECT_EQ(count(s, "material DEF INMAT1 Material {"), 1);
  EXPECT_EQ(count(s, "material USE INMAT1"), 4);
  // Each wall is reached through its fold: four fold transforms with a
  // rotation of 0 around the fold line.
  EXPECT_EQ(count(s, " 0\ntranslation"), 4);
  // The base face's own transform is plain: no rotation, no translation.
  EXPECT_EQ(count(s, "translation"), 4);
  // A four-point face carries its board edge as four quads.
  EXPECT_NE(s.find(" 1, 0, 4, 5, -1,\n"), std::string::npos);
  EXPECT_NE(s.find(" 2, 1, 5, 6, -1,\n"), std::string::npos);
  EXPECT_NE(s.find(" 3, 2, 6, 7, -1,\n"), std::string::npos);
  EXPECT_NE(s.find(" 0, 3, 7, 4, -1\n"), std::string::npos);
  EXPECT_EQ(s.find("FoldRotateTime"), std::string::npos);
  EXPECT_EQ(s.find("ImageTexture"), std::string::npos);
  // Nothing else is left in the folder.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST_F(VrmlBox, ThinBoardsAreWrittenThickenedAndGetTheirCaliperBack) {
  zfolddesign* d = box();
  look();
  state()->thickflag = 0;
  auto world = [&](float caliper, const char* name) {
    d->reals3[1] = caliper;
    const fs::path p = dir_ / name;
    EXPECT_EQ(out(p, 0, 1, 0, 3, 0), 1);
    return slurp(p);
  };
  const std::string thin = world(0.05f, "thin.wrl");
  // The export put the caliper and the thickness display back.
  EXPECT_FLOAT_EQ(d->reals3[1], 0.05f);
  EXPECT_EQ(state()->thickflag, 0);
  EXPECT_TRUE(state()->csecthickened.empty());
  const std::string thickened = world(0.105f, "thickened.wrl");
  EXPECT_EQ(thin, thickened);
  EXPECT_NE(world(0.5f, "thick.wrl"), thickened);
  EXPECT_FLOAT_EQ(d->reals3[1], 0.5f);
}

TEST_F(VrmlBox, VrmlOneSceneInMetresWithoutExtras) {
  zfolddesign* d = box();
  look();
  animate(d);
  const fs::path p = dir_ / "v1.wrl";
  ASSERT_EQ(out(p, 1, 2, 1, 3, 3, 1), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  EXPECT_EQ(s.rfind("#VRML V1.0 ascii\n\nSeparator {\n", 0), 0u);
  for (const char* absent : {"Background", "Viewpoint", "WorldInfo", "ImageTexture", "Interpolator", "ROUTE",
                             "Transform"})
    EXPECT_EQ(s.find(absent), std::string::npos) << absent;
  EXPECT_NE(s.find("Coordinate3 { point ["), std::string::npos);
  // Metres: the 100 mm base reaches 0.1.
  EXPECT_NE(s.find(" -0.10000 "), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(VrmlBox, EditsThatAreNoFrameYetAreKeptAndLeaveTheAnimationOut) {
  zfolddesign* d = box();
  look();
  animate(d);
  zfold* f = d->foldlist;
  z3dchange* r = newchange();
  addfoldchange(r, d, f, f->angle, f->angle2, f->value3);
  f->angle = 2.5f;
  state()->pending = r;
  refolddesignfaces(doc_, d);
  const fs::path p = dir_ / "pending.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  EXPECT_FLOAT_EQ(f->angle, 2.5f);
  EXPECT_EQ(state()->pending, r);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok);
  EXPECT_EQ(s.find("Interpolator"), std::string::npos);
  clearmsg();
}

TEST_F(VrmlBox, LoopingAnimationsAndTheirKeys) {
  zfolddesign* d = box();
  look();
  animate(d);
  int current = 0;
  ASSERT_EQ(getanimframes(doc_, &current), 2);
  ASSERT_EQ(current, 2);
  const fs::path p1 = dir_ / "loop.wrl", p2 = dir_ / "back.wrl";
  ASSERT_EQ(out(p1, 0, 1, 0, 3, 1), 1);
  ASSERT_EQ(out(p2, 0, 1, 0, 3, 2), 1);
  // The export puts the frame, the fold angles and the output mode back.
  EXPECT_EQ(vrmloutputmode, 0);
  getanimframes(doc_, &current);
  EXPECT_EQ(current, 2);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_NEAR(f->angle, kRight, 1e-5);
  const std::string a = slurp(p1), b = slurp(p2);
  EXPECT_TRUE(checkvrml(a).ok) << checkvrml(a).fault;
  EXPECT_TRUE(checkvrml(b).ok) << checkvrml(b).fault;
  EXPECT_EQ(count(a, "OrientationInterpolator {"), 4);
  EXPECT_EQ(count(a, "ROUTE FoldRotateTime.fraction_changed TO FoldRotate"), 4);
  EXPECT_NE(a.find("DEF Fold4 Transform {"), std::string::npos);
  EXPECT_NE(a.find("  loop TRUE\n  cycleInterval 3.00000\n"), std::string::npos) << a.substr(a.find("TimeSensor"));
  EXPECT_EQ(a.find("Toolbar"), std::string::npos);
  EXPECT_EQ(a.find("AnimationTimer"), std::string::npos);
  EXPECT_EQ(a.find("Button1"), std::string::npos);
  // Written in the first (flat) pose, turned a quarter by the last key.
  EXPECT_NE(a.find("key [ 0.00000 1.00000 1]"), std::string::npos);
  EXPECT_NE(a.find("keyValue [\n 1.000000 0.000000 0.000000 0.00000\n 1.000000 0.000000 0.000000 -1.57080\n"), std::string::npos)
      << a.substr(a.find("DEF FoldRotate1"), 400);
  // The key turns the wall where the model has it in the last frame: its
  // far corner (0, -40) ends 40 below the base, as a quarter turn around
  // the written axis takes it.
  zfoldface* wall = d->facelist->next;
  const zpt3 corner = xformflatpt(0, -40, followedby(wall->facetransform, d->transform));
  EXPECT_NEAR(corner.x, 0.0f, 0.6f);
  EXPECT_NEAR(corner.y, 0.0f, 0.6f);
  EXPECT_NEAR(corner.z, -40.0f, 0.6f);
  EXPECT_NE(b.find("cycleInterval 6.00000"), std::string::npos);
  EXPECT_NE(b.find("key [ 0.00000 0.50000 0.50000 1.00000]"), std::string::npos);
}

TEST_F(VrmlBox, AFaceThatBendsIsWrittenByStandInsThatGoAfterwards) {
  zfolddesign* d = box();
  look();
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = kPi;
  refolddesignfaces(doc_, d);
  addframe3d(doc_);
  z3dchange* r = newchange();
  const float shape[5] = {0, 0, 2, 2, 2};
  addcurvechange(r, d, d->facelist->next, shape);
  state()->pending = r;
  addframe3d(doc_);
  clearmsg();
  int designs = 0;
  for (const zfolddesign* g = state()->designlist; g != nullptr; g = g->next) ++designs;
  const fs::path p = dir_ / "bends.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  EXPECT_TRUE(checkvrml(slurp(p)).ok);
  // The stand-ins went again and the design is back on stage.
  EXPECT_FALSE(gstripexport);
  int after = 0;
  for (const zfolddesign* g = state()->designlist; g != nullptr; g = g->next) ++after;
  EXPECT_EQ(after, designs);
  EXPECT_EQ(d->invisible, 0);
  EXPECT_EQ(state()->designlist, d);
}

TEST_F(VrmlBox, FixtureBoxWithToolbarTexturesAndItsVrmlOneScene) {
  zfolddesign* d = box();
  d->transparency = 20.0f;
  look();
  animate(d);
  const fs::path o = outdir();
  for (const char* stale : {"box.wrl", "box1.wrl", "boxvr1.jpg", "boxvrb1.jpg"}) fs::remove(o / stale);
  ASSERT_EQ(out(o / "box.wrl", 0, 2, 1, 3, 3), 1);
  ASSERT_EQ(out(o / "box1.wrl", 1, 2, 1, 3, 3), 1);
  const std::string s = slurp(o / "box.wrl");
  const zvrmlcheck c = checkvrml(s);
  EXPECT_TRUE(c.ok) << c.fault;
  EXPECT_GT(c.routes, 20);
  EXPECT_NE(s.find("DEF Toolbar Transform {"), std::string::npos);
  for (int b = 1; b <= 6; ++b) EXPECT_NE(s.find("DEF Button" + std::to_string(b) + " TouchSensor"), std::string::npos);
  EXPECT_NE(s.find("DEF AnimationTimer Script {"), std::string::npos);
  EXPECT_NE(s.find("ROUTE AnimationTimer.fraction_changed TO FoldRotate1.set_fraction"), std::string::npos);
  EXPECT_NE(s.find("  cycleInterval 1.5\n"), std::string::npos);
  // The see-through button: 20 percent becomes 0.760 and goes back to 0.200.
  EXPECT_NE(s.find("transparent0_changed = 0.760;"), std::string::npos);
  // The play button's release moves its state on too; only its press plays.
  const size_t play = s.find("function Play(value) {\n      if (TimerState == 1) {");
  EXPECT_NE(play, std::string::npos);
  EXPECT_NE(s.find("if (value && TimerState == 2) {", play), std::string::npos);
  EXPECT_NE(s.find("transparent0_changed = 0.200;"), std::string::npos);
  EXPECT_NE(s.find("ROUTE AnimationTimer.transparent0_changed TO INMAT1.set_transparency"), std::string::npos);
  EXPECT_NE(s.find("ROUTE AnimationTimer.transparent0_changed TO OUTMAT1.set_transparency"), std::string::npos);
  // Whole-design images beside the world, named relative to it.
  EXPECT_NE(s.find("url [ \"boxvr1.jpg\" ]"), std::string::npos);
  EXPECT_NE(s.find("url [ \"boxvrb1.jpg\" ]"), std::string::npos);
  int32_t w = 0, h = 0;
  char code[7] = "      ";
  ASSERT_EQ(getjpegsize((o / "boxvr1.jpg").string().c_str(), &w, &h, code), 1);
  EXPECT_EQ(w, 1024);  // 180 x 140 flat extent
  EXPECT_EQ(h, 1024);
  EXPECT_TRUE(fs::exists(o / "boxvrb1.jpg"));
  const std::string s1 = slurp(o / "box1.wrl");
  EXPECT_EQ(s1.rfind("#VRML V1.0 ascii", 0), 0u);
  EXPECT_TRUE(checkvrml(s1).ok);
  clearmsg();
}

TEST_F(VrmlBox, AFieldOfViewThatChangesIsInterpolatedAndScalesTheToolbar) {
  zfolddesign* d = box();
  look();
  animate(d);
  zframeinfo* table = frametable(state()->curanim);
  ASSERT_NE(table, nullptr);
  table[1].viewangle = 0.8f;
  table[2].viewangle = 0.4f;
  const fs::path p = dir_ / "fov.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 3), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  EXPECT_NE(s.find("DEF FieldOfViewChange ScalarInterpolator {\nkey [ 0.00000 1.00000 1]\nkeyValue [ 0.80000 0.40000 0.40000 ]"),
            std::string::npos);
  EXPECT_NE(s.find("DEF ToolbarScaleChange PositionInterpolator {"), std::string::npos);
  EXPECT_NE(s.find("ROUTE FieldOfViewChange.value_changed TO VIEWPOINT.fieldOfView"), std::string::npos);
  EXPECT_NE(s.find("ROUTE ToolbarScaleChange.value_changed TO Toolbar.set_scale"), std::string::npos);
}

TEST_F(VrmlBox, HiddenDesignsAndDesignsThatAppear) {
  zfolddesign* a = box();
  zfolddesign* b = box(kRight, 0x000000FFu);
  b->invisible = 1;
  look();
  const fs::path p = dir_ / "hidden.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 0), 1);
  std::string s = slurp(p);
  EXPECT_NE(s.find("INMAT1"), std::string::npos);
  EXPECT_EQ(s.find("INMAT2"), std::string::npos);
  // Hidden in the first frame, shown in the second: a Switch from -1 to 0.
  for (zfold* f = a->foldlist; f != nullptr; f = f->masterlink) f->angle = kPi;
  refolddesignfaces(doc_, a);
  addframe3d(doc_);
  z3dchange* r = newchange();
  adddesignchange(r, b);
  for (zfold* f = a->foldlist; f != nullptr; f = f->masterlink) {
    addfoldchange(r, a, f, f->angle, f->angle2, f->value3);
    f->angle = kRight;
  }
  b->invisible = 0;
  state()->pending = r;
  refolddesignfaces(doc_, a);
  addframe3d(doc_);
  clearmsg();
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  // The Switch, its interpolator and script take the design's number in
  // the document (the second design), not its place among the moving ones.
  EXPECT_NE(s.find("DEF Design2Switch Switch{\nchoice ["), std::string::npos);
  EXPECT_EQ(s.find("Design1Switch"), std::string::npos);
  // The change is instant at the second frame: hidden until just before it.
  EXPECT_NE(s.find("DEF VisibilityChange2 ScalarInterpolator {\nkey [ 0.00000 0.99995 1.00000 1]\n"
                   "keyValue [ -1 -1 0 0 ]"),
            std::string::npos)
      << s.substr(s.find("DEF VisibilityChange"), 120);
  EXPECT_NE(s.find("DEF SwitchFunctions Script {\n  eventIn SFFloat ConvertChoice2\n  eventOut SFInt32 choiceval2\n"),
            std::string::npos);
  EXPECT_NE(s.find("function ConvertChoice2(value)"), std::string::npos);
  EXPECT_NE(s.find("ROUTE VisibilityChange2.value_changed TO SwitchFunctions.ConvertChoice2"), std::string::npos);
  EXPECT_NE(s.find("ROUTE SwitchFunctions.choiceval2 TO Design2Switch.set_whichChoice"), std::string::npos);
}

// The walls turn in the first of two steps and the second only shows
// another box: the folds' keys end their turn at the middle frame.
TEST_F(VrmlBox, AFoldTurnedInOneStepEndsItsTurnAtThatStep) {
  zfolddesign* a = box();
  zfolddesign* b = box(kRight, 0x000000FFu);
  b->invisible = 1;
  look();
  animate(a);
  z3dchange* r = newchange();
  adddesignchange(r, b);
  b->invisible = 0;
  state()->pending = r;
  addframe3d(doc_);
  clearmsg();
  const fs::path p = dir_ / "steps.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  const size_t at = s.find("DEF FoldRotate1 OrientationInterpolator {");
  ASSERT_NE(at, std::string::npos);
  const std::string keys =
      "DEF FoldRotate1 OrientationInterpolator {\nkey [ 0.00000 0.50000 1.00000 1]\nkeyValue [\n"
      " 1.000000 0.000000 0.000000 0.00000\n 1.000000 0.000000 0.000000 -1.57080\n"
      " 1.000000 0.000000 0.000000 -1.57080\n";
  EXPECT_EQ(s.substr(at, keys.size()), keys);
  EXPECT_NE(s.find("DEF VisibilityChange2 ScalarInterpolator {\nkey [ 0.00000 0.99995 1.00000 1]\n"
                   "keyValue [ -1 -1 0 0 ]"),
            std::string::npos);
}

TEST_F(VrmlBox, UnwritableFolderAndBadPathsLeaveNothing) {
  box();
  look();
  EXPECT_EQ(out(dir_ / "missing" / "x.wrl", 0, 2, 1, 3, 0), 0);
  const fs::path locked = dir_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(locked.c_str(), W_OK) != 0) {
    EXPECT_EQ(out(locked / "x.wrl", 0, 2, 1, 3, 0), 0);
    EXPECT_TRUE(fs::is_empty(locked));
  }
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(ioutputvrml_impl("", 0, 1, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f), 0);
  // A world over a folder of the same name cannot be renamed into place:
  // its images and temporary files go again.
  fs::create_directories(dir_ / "taken.wrl");
  EXPECT_EQ(out(dir_ / "taken.wrl", 0, 2, 1, 3, 0), 0);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0);
  clearmsg();
}

TEST_F(VrmlBox, ManyAndDegenerateFacesStillMakeAWorld) {
  // A strip of ten thousand panels, some of zero width.
  std::vector<float> widths;
  for (int k = 0; k < 10000; ++k) widths.push_back(k % 7 == 3 ? 0.0f : 2.0f);
  tube(widths, 10, 3.0f);
  look();
  const fs::path p = dir_ / "many.wrl";
  ASSERT_EQ(out(p, 0, 1, 1, 3, 0, 1), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  clearmsg();
}

TEST_F(VrmlBox, ADesignThatMovesGetsItsOwnTransformAndInterpolator) {
  zfolddesign* d = box();
  look();
  addframe3d(doc_);
  z3dchange* r = newchange();
  adddesignchange(r, d);
  // 50 mm along x in the second frame: a design stands where its base face does.
  d->basefacep->facetransform.m[9] += 50.0f;
  refolddesignfaces(doc_, d);
  state()->pending = r;
  addframe3d(doc_);
  clearmsg();
  const fs::path p = dir_ / "moves.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  EXPECT_NE(s.find("DEF Design1t1 Transform {"), std::string::npos);
  EXPECT_NE(s.find("DEF DesignMove1n1 PositionInterpolator {"), std::string::npos);
  EXPECT_NE(s.find("keyValue [\n 0.000 0.000 0.000\n -50.000 0.000 0.000\n"), std::string::npos)
      << s.substr(s.find("DesignMove1n1"), 200);
  EXPECT_NE(s.find("ROUTE DesignMove1n1.value_changed TO Design1t1.translation"), std::string::npos);
  EXPECT_EQ(s.find("DesignRotate1n1"), std::string::npos);  // it does not turn
  EXPECT_EQ(s.find("FoldRotate1"), std::string::npos);      // nor fold
  // The frame it ended on is current again.
  EXPECT_NEAR(d->basefacep->facetransform.m[9], 50.0f, 1e-4);
}

TEST_F(VrmlBox, ADesignTurningAboutItsAnchorTurnsInPlace) {
  zfolddesign* d = box();
  // The base face's own origin (the design's anchor) stands at (20, 10, 0).
  d->basefacep->facetransform.m[9] = 20.0f;
  d->basefacep->facetransform.m[10] = 10.0f;
  refolddesignfaces(doc_, d);
  look();
  addframe3d(doc_);
  z3dchange* r = newchange();
  adddesignchange(r, d);
  // A quarter turn about z through the anchor: the anchor stays put.
  const float turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  std::copy(turn, turn + 9, d->basefacep->facetransform.m);
  refolddesignfaces(doc_, d);
  state()->pending = r;
  addframe3d(doc_);
  clearmsg();
  const fs::path p = dir_ / "turns.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  const size_t at = s.find("DEF Design1t1 Transform {\n");
  ASSERT_NE(at, std::string::npos);
  // It turns about the anchor, so nothing moves it: about the world's
  // origin it would swing round and need a move as well.
  EXPECT_EQ(s.substr(at, 64), "DEF Design1t1 Transform {\ncenter -20.000 0.000 10.000\nchildren [") << s.substr(at, 80);
  EXPECT_NE(s.find("DEF DesignRotate1n1 OrientationInterpolator {"), std::string::npos);
  EXPECT_EQ(s.find("DesignMove1n1"), std::string::npos);
}

TEST_F(VrmlBox, ADesignThatStopsIsHeldWithoutAKeyAtEveryFrame) {
  zfolddesign* d = box();
  look();
  addframe3d(doc_);
  for (int k = 0; k < 3; ++k) {
    z3dchange* r = newchange();
    adddesignchange(r, d);
    // It moves into the second frame only; the frames after keep it there.
    if (k == 0) d->basefacep->facetransform.m[9] += 50.0f;
    refolddesignfaces(doc_, d);
    state()->pending = r;
    addframe3d(doc_);
    clearmsg();
  }
  const fs::path p = dir_ / "stops.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  const size_t at = s.find("DEF DesignMove1n1 PositionInterpolator {");
  ASSERT_NE(at, std::string::npos);
  const std::string keys =
      "DEF DesignMove1n1 PositionInterpolator {\nkey [ 0.00000 0.33333 1.00000 1]\nkeyValue [\n"
      " 0.000 0.000 0.000\n -50.000 0.000 0.000\n -50.000 0.000 0.000\n -50.000 0.000 0.000\n]";
  EXPECT_EQ(s.substr(at, keys.size()), keys);
  EXPECT_EQ(s.find("DesignRotate1n1"), std::string::npos);
}

TEST_F(VrmlBox, ABackgroundPictureGoesBesideTheWorldAtMost1024Wide) {
  box();
  look();
  // 2000 x 500 pixels: written as 1024 x 256.
  const fs::path png = dir_ / "photo.png";
  std::vector<uint8_t> rgba(2000 * 500 * 4, 200);
  ASSERT_EQ(writepngrgba(2000, 500, -1, rgba.data(), png.string().c_str(), nullptr), 1);
  ASSERT_EQ(iSet3DBackGroundImage_impl(doc_, view_, png.string().c_str()), 1);
  clearmsg();
  const fs::path p = dir_ / "bg.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 0), 1);
  const std::string s = slurp(p);
  const zvrmlcheck c = checkvrml(s);
  EXPECT_TRUE(c.ok) << c.fault;
  EXPECT_NE(s.find("url [ \"bgbg.jpg\" ]"), std::string::npos);
  EXPECT_NE(s.find("DEF Toolbar Transform {"), std::string::npos);
  EXPECT_EQ(s.find("TouchSensor"), std::string::npos);  // no buttons without the animation
  EXPECT_NE(s.find("ROUTE CPSensor.orientation_changed TO Toolbar.set_rotation"), std::string::npos);
  int32_t w = 0, h = 0;
  char code[7] = "      ";
  ASSERT_EQ(getjpegsize((dir_ / "bgbg.jpg").string().c_str(), &w, &h, code), 1);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 256);
  // Without the picture shown, none of it.
  state()->backgroundflag = 0;
  ASSERT_EQ(out(p, 0, 1, 0, 3, 0), 1);
  EXPECT_EQ(slurp(p).find("Toolbar"), std::string::npos);
  clearmsg();
}

TEST_F(VrmlBox, APrintedFaceGetsItsOwnImageWithThePrintOnIt) {
  zfolddesign* d = box();
  look();
  zfoldface* base = d->facelist;
  base->printitems = newnamedtreenode("PRINT");
  zlineitem* l = newlinexy(10, 30, 90, 30);  // across the base, a printed rule
  l->typecode = 1;
  l->itemnum = 100;
  additemnode(doc_, l, base->printitems, nullptr);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  int entries = 0;
  foreachsectionentry(base->printitems, [&](zitemtree* n) { entries += n->kind == TREE_LEAF ? 1 : 100; });
  EXPECT_EQ(entries, 1);
  clearmsg();
  const fs::path p = dir_ / "print.wrl";
  ASSERT_EQ(out(p, 0, 1, 1, 3, 0), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  // Only the printed side of the printed face has an image.
  EXPECT_EQ(count(s, "url [ \"printvr1f1.jpg\" ]"), 1);
  EXPECT_EQ(count(s, "ImageTexture"), 1);
  zimageitem* im = readimagefile((dir_ / "printvr1f1.jpg").string().c_str());
  ASSERT_NE(im, nullptr);
  // The face's own colour under the print, and the printed line across it
  // far darker than that colour.
  uint8_t corner[3];
  ASSERT_TRUE(getimagepixel(im, 0, 0, corner));
  const int ground = corner[0] + corner[1] + corner[2];
  EXPECT_GT(ground, 200);
  int dark = 0;
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t px[3];
      if (getimagepixel(im, r, c, px) && px[0] + px[1] + px[2] < ground / 2) ++dark;
    }
  EXPECT_GT(dark, im->width / 2) << im->width << "x" << im->height;  // the printed line
  destroyimageitem(&im);
  ideletetree_impl(&base->printitems);
  clearmsg();
}

// A rule printed along the right wall (x 105 to 135 at y 10) of each side:
// whichever way the grain lies, the texel the whole-design placement gives
// a point of that rule is dark, and the points where a wrongly turned or
// mirrored picture would put it are not.
TEST_F(VrmlBox, WholeDesignImagesTurnWithTheirPlacementForTheGrain) {
  zfolddesign* d = box();
  look();
  zfoldface* wall = d->facelist->next->next;
  for (zitemtree** sec : {&wall->printitems, &wall->backprintitems}) {
    *sec = newnamedtreenode("PRINT");
    zlineitem* l = newlinexy(105, 10, 135, 10);
    l->typecode = 1;
    l->itemnum = 100;
    additemnode(doc_, l, *sec, nullptr);
  }
  clearmsg();
  const float x0 = -40, y0 = -40, x1 = 140, y1 = 100;  // the box's flat extent
  for (int grain : {1, 2}) {
    d->grain = static_cast<int16_t>(grain);
    const std::string stem = "grain" + std::to_string(grain);
    ASSERT_EQ(out(dir_ / (stem + ".wrl"), 0, 2, 1, 3, 0), 1);
    for (int side : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "grain " << grain << " side " << side);
      zimageitem* im = readimagefile((dir_ / (stem + (side == 0 ? "vr1.jpg" : "vrb1.jpg"))).string().c_str());
      ASSERT_NE(im, nullptr);
      const zvrmlplacement pl = vrmldesignplacement(x0, y0, x1, y1, side, grain == 2);
      if (grain == 2) {
        EXPECT_FLOAT_EQ(pl.width, y1 - y0);
      }
      // The darkest texel near where the placement puts a flat point (v
      // runs up the picture).
      auto darkest = [&](float px, float py) {
        const float dx = px - pl.origin[0], dy = py - pl.origin[1];
        const float u = (dx * pl.axis1[0] + dy * pl.axis1[1]) / pl.width;
        const float v = (dx * pl.axis2[0] + dy * pl.axis2[1]) / pl.height;
        EXPECT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << u << " " << v;
        const int c = static_cast<int>(u * im->width), r = static_cast<int>((1 - v) * im->height);
        int low = 3 * 255;
        for (int i = r - 3; i <= r + 3; ++i)
          for (int j = c - 3; j <= c + 3; ++j) {
            uint8_t p[3];
            if (getimagepixel(im, i, j, p)) low = std::min(low, p[0] + p[1] + p[2]);
          }
        return low;
      };
      uint8_t ground[3];
      ASSERT_TRUE(getimagepixel(im, 0, 0, ground));
      const int g = ground[0] + ground[1] + ground[2];
      for (float px : {110.0f, 120.0f, 130.0f}) EXPECT_LT(darkest(px, 10), g / 2) << px;
      // Mirrored across, turned the other way, or not turned.
      for (auto [px, py] : {std::pair{-30.0f, 10.0f}, std::pair{120.0f, 50.0f}, std::pair{-20.0f, 80.0f},
                            std::pair{60.0f, -20.0f}})
        EXPECT_GT(darkest(px, py), g / 2) << px << " " << py;
      destroyimageitem(&im);
    }
  }
  ideletetree_impl(&wall->printitems);
  ideletetree_impl(&wall->backprintitems);
  clearmsg();
}

TEST_F(VrmlBox, WholeDesignImagesArePlottedFromCurvesWithoutChangingTheArtwork) {
  zfolddesign* d = box();
  look();
  zfoldface* wall = d->facelist->next->next;
  wall->printitems = newnamedtreenode("PRINT");
  zitemtree* art = addsubsection(nullptr, wall->printitems, "S1", 100, 0);
  zitem* circle = loopfix::arc(120, 30, 8, 0.0f, 6.2831853f);
  static_cast<zitemhdr*>(circle)->itemnum = 100;
  additemnode(doc_, circle, art, nullptr);
  clearmsg();
  auto kinds = [&](int type) {
    int n = 0;
    for (const zitem* i = gettreeitems(art, nullptr); i != nullptr; i = i->next)
      n += i->type == type && (type != ITEM_LINE || asline(i)->geom.radius > 0.0f) ? 1 : 0;
    return n;
  };
  // A world textured face by face plots no whole-design picture: the arc stays.
  ASSERT_EQ(out(dir_ / "byface.wrl", 0, 1, 1, 3, 0), 1);
  EXPECT_EQ(kinds(ITEM_LINE), 1);
  // The whole-design picture is plotted from curves made on copies: the
  // export leaves the design's artwork as it was.
  zitemtree* print = wall->printitems;
  ASSERT_EQ(out(dir_ / "whole.wrl", 0, 2, 1, 3, 0), 1);
  EXPECT_EQ(wall->printitems, print);
  EXPECT_EQ(wall->backprintitems, nullptr);
  EXPECT_EQ(kinds(ITEM_LINE), 1);
  EXPECT_EQ(kinds(ITEM_BEZIER), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "wholevr1.jpg")) << "the whole-design picture is written";
  // A second export draws the same again.
  ASSERT_EQ(out(dir_ / "again.wrl", 0, 2, 1, 3, 0), 1);
  EXPECT_EQ(kinds(ITEM_LINE), 1);
  ideletetree_impl(&wall->printitems);
  clearmsg();
}

TEST_F(VrmlBox, ABoardTextureIsOneAppearanceAndOneImage) {
  zfolddesign* a = box();
  a->facesection = newnamedtreenode("D1");
  look();
  const fs::path png = dir_ / "kraft.png";
  std::vector<uint8_t> rgba(16 * 8 * 4, 120);
  ASSERT_EQ(writepngrgba(16, 8, -1, rgba.data(), png.string().c_str(), nullptr), 1);
  toggle3ddesign(doc_, a);
  ASSERT_EQ(iset3DBoardTexture_impl(2, png.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  const fs::path p = dir_ / "board.wrl";
  ASSERT_EQ(out(p, 0, 1, 1, 3, 0), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  // The inside's board texture: defined at the first face, used by the others.
  EXPECT_EQ(count(s, "appearance DEF INAPP1 Appearance {"), 1);
  EXPECT_EQ(count(s, "material DEF INMATB1 Material {"), 1);
  EXPECT_EQ(count(s, "appearance USE INAPP1"), 4);
  EXPECT_EQ(count(s, "url [ \"boardvibd1.png\" ]"), 1);
  EXPECT_TRUE(fs::exists(dir_ / "boardvibd1.png"));
  // The outside has no print and no board texture: no image of its own.
  EXPECT_EQ(s.find("boardvr1f"), std::string::npos);
  ideletetree_impl(&a->facesection);
  clearmsg();
}

// The text of the first edge cap shape: its points, triangles and
// texture coordinates.
struct zcapshape {
  int points = 0;
  std::vector<std::string> triangles;
  std::vector<std::pair<float, float>> coordinates;
};
zcapshape firstcap(const std::string& s) {
  zcapshape c;
  const size_t at = s.find("appearance DEF EDGECAPP");
  if (at == std::string::npos) return c;
  const size_t pts = s.find("coord Coordinate { point [", at);
  const size_t idx = s.find("coordIndex [", pts);
  const std::string points = s.substr(pts, idx - pts);
  c.points = static_cast<int>(std::count(points.begin(), points.end(), ',')) + 1;
  const size_t end = s.find(" ]", idx);
  std::istringstream tris(s.substr(idx + 12, end - idx - 12));
  std::string a, b, d, m;
  while (tris >> a >> b >> d >> m) {
    if (!a.empty() && a[0] == ',') a.erase(0, 1);
    c.triangles.push_back(a + " " + b + " " + d);
  }
  const size_t tex = s.find("texCoord TextureCoordinate { point [", end);
  const size_t shape = s.find("Shape {", end);
  if (tex != std::string::npos && (shape == std::string::npos || tex < shape)) {
    const size_t close = s.find("] }", tex);
    std::string body = s.substr(tex + 36, close - tex - 36);
    std::replace(body.begin(), body.end(), ',', ' ');
    std::istringstream in(body);
    float u = 0, v = 0;
    while (in >> u >> v) c.coordinates.emplace_back(u, v);
  }
  return c;
}

TEST_F(VrmlBox, EdgeCapsAreTheFacesEdgeStripWithItsFluteCoordinates) {
  zfolddesign* d = box();
  look();
  // Without an edge picture: the caps carry no texture coordinates.
  const fs::path p = dir_ / "caps.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 0, 1), 1);
  const std::string s = slurp(p);
  EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
  // One cap shape a face, the first defining the appearance.
  EXPECT_EQ(count(s, "appearance DEF EDGECAPP"), 1);
  EXPECT_EQ(count(s, "appearance USE EDGECAPP"), 4);
  const zfoldface* base = d->facelist;
  ASSERT_NE(base->curnode, nullptr);
  const zfacemesh* m = base->curnode->mesh;
  ASSERT_NE(m, nullptr);
  // A rectangle: four two-point runs meeting at right angles, each edge
  // point with vertices of its own.
  ASSERT_EQ(m->nedgepoints, 4);
  ASSERT_EQ(m->nedgevertices, 8);
  ASSERT_EQ(m->nsegments, 4);
  const zcapshape c = firstcap(s);
  EXPECT_EQ(c.points, 2 * m->nedgevertices);
  ASSERT_EQ(c.triangles.size(), 2u * m->nsegments);
  // Two triangles a segment (d, c): (d, c, d + n) and (n + c, d + n, c).
  const int n = m->nedgevertices;
  for (int k = 0; k < m->nsegments; ++k) {
    const int a = m->segments[2 * k], b = m->segments[2 * k + 1];
    EXPECT_EQ(c.triangles[2 * k], std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(a + n)) << k;
    EXPECT_EQ(c.triangles[2 * k + 1], std::to_string(n + b) + " " + std::to_string(a + n) + " " + std::to_string(b))
        << k;
  }
  EXPECT_TRUE(c.coordinates.empty());
  // The edge caps replace the side quads of the face shape.
  EXPECT_EQ(s.find(" 1, 0, 4, 5, -1,\n"), std::string::npos);

  // With an edge picture every cap point has its flute coordinate.
  const fs::path png = dir_ / "flute.png";
  std::vector<uint8_t> rgba(16 * 8 * 4, 90);
  ASSERT_EQ(writepngrgba(16, 8, -1, rgba.data(), png.string().c_str(), nullptr), 1);
  d->facesection = newnamedtreenode("D1");
  toggle3ddesign(doc_, d);
  ASSERT_EQ(iset3DBoardTexture_impl(3, png.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  const fs::path q = dir_ / "fluted.wrl";
  ASSERT_EQ(out(q, 0, 1, 1, 3, 0, 1), 1);
  const std::string t = slurp(q);
  EXPECT_TRUE(checkvrml(t).ok) << checkvrml(t).fault;
  const zcapshape tc = firstcap(t);
  ASSERT_EQ(tc.coordinates.size(), static_cast<size_t>(tc.points));
  std::vector<float> want(4 * static_cast<size_t>(base->curnode->mesh->nedgevertices), 0.0f);
  designedgeflutesout(doc_, d, base->curnode, want.data());
  for (size_t i = 0; i < tc.coordinates.size(); ++i) {
    EXPECT_NEAR(tc.coordinates[i].first, want[2 * i], 1e-4f) << i;
    EXPECT_NEAR(tc.coordinates[i].second, want[2 * i + 1], 1e-4f) << i;
  }
  ideletetree_impl(&d->facesection);
  clearmsg();
}

// A glued body built by hand: two face nodes, one printed.
TEST_F(VrmlBox, TheLowestResolutionLiftsThePixelLimitAndEveryExportPutsItBack) {
  box();
  look();
  auto export_ = [&](const fs::path& p, int resolution) {
    setcurdoc(doc_);
    setcurview(view_);
    const int r = ioutputvrml_impl(p.string().c_str(), 0, 2, resolution, 1, 3, 0, 0, 0, 0, 0, 255, 255, 255, 0.0f);
    setcurview(nullptr);
    return r;
  };
  auto size = [&](const fs::path& p) {
    int32_t w = 0, h = 0;
    char code[7] = "      ";
    EXPECT_EQ(getjpegsize(p.string().c_str(), &w, &h, code), 1) << p;
    return std::pair{w, h};
  };
  struct row {
    int resolution;
    int w, h;  // of the whole-design image under a limit of 4096 pixels
  } rows[] = {{1, 1024, 1024}, {2, 64, 64}, {4, 64, 64}};
  for (const row& r : rows) {
    const fs::path p = dir_ / ("lim" + std::to_string(r.resolution) + ".wrl");
    gwork->imagepixellimit = 4096;
    ASSERT_EQ(export_(p, r.resolution), 1);
    EXPECT_EQ(gwork->imagepixellimit, kImagePixelLimit);
    EXPECT_EQ(size(dir_ / ("lim" + std::to_string(r.resolution) + "vr1.jpg")), std::pair(r.w, r.h)) << r.resolution;
    EXPECT_TRUE(checkvrml(slurp(p)).ok);
  }
  // A world that cannot be made puts the limit back as well.
  gwork->imagepixellimit = 4096;
  EXPECT_EQ(export_(dir_ / "missing" / "x.wrl", 1), 0);
  EXPECT_EQ(gwork->imagepixellimit, kImagePixelLimit);
  clearmsg();
}

// A fan of six triangles around a centre, one of them naming a point the
// mesh lacks, made by hand: nothing in the program builds one yet.
void extrafan(zfolddesign* d) {
  d->extramesh.points = {0, 0, 50, 10, 0, 50, 10, 10, 50, 0, 10, 50, -10, 10, 50, -10, 0, 50, -10, -10, 50};
  d->extramesh.triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 1, 99, 0, 4, 5, 0, 5, 6, 0, 6, 1};
  d->extramesh.colour = 0x000080FFu;
}

TEST_F(VrmlBox, TheExtraSurfaceIsWrittenWhenTheDesignHasOneAndShowsIt) {
  zfolddesign* d = box();
  look();
  d->transform.m[9] = 5.0f;  // moved 5 along x: the mesh moves with it
  auto world = [&](const char* name, int vrml1) {
    const fs::path p = dir_ / name;
    EXPECT_EQ(out(p, vrml1, 1, 0, 3, 0), 1);
    const std::string s = slurp(p);
    EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
    return s;
  };
  // A new design has no mesh and its switch is off.
  EXPECT_FALSE(d->extramesh.present());
  EXPECT_EQ(d->extrasurface, 0);
  const std::string plain = world("plain.wrl", 0);
  // A mesh that is switched off, or switched on with no usable triangle,
  // writes nothing.
  extrafan(d);
  EXPECT_EQ(world("off.wrl", 0), plain);
  d->extrasurface = 1;
  const std::vector<int32_t> fan = d->extramesh.triangles;
  d->extramesh.triangles = {0, 1, 7, -1, 2, 3};
  EXPECT_EQ(world("bad.wrl", 0), plain);
  d->extramesh.triangles.clear();
  EXPECT_EQ(world("none.wrl", 0), plain);
  d->extramesh.triangles = fan;

  const std::string s = world("extra.wrl", 0);
  const std::string shape =
      "    Shape {\n"
      "      appearance Appearance {\n"
      "      material Material {\n"
      "      diffuseColor 1.000 0.502 0.000\n"
      "      ambientIntensity 0.298\n"
      "      specularColor 0.298 0.298 0.298\n"
      "      shininess 0.300\n"
      "      transparency 0.000\n"
      "      }\n"
      "      }\n"
      "      geometry IndexedFaceSet {\n"
      "      coord Coordinate { point [  -5.000 50.000 0.000,  -15.000 50.000 0.000,  -15.000 50.000 10.000,"
      "  -5.000 50.000 10.000,\n"
      "        5.000 50.000 10.000,  5.000 50.000 0.000,  5.000 50.000 -10.000 ] }\n"
      "      coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 4, -1, 0, 4, 5, -1, 0, 5, 6, -1,\n"
      "      0, 6, 1, -1 ]\n"
      "      creaseAngle 0.1745\n"
      "      }\n"
      "    }\n";
  EXPECT_EQ(count(s, shape), 1) << s;
  // It follows the design's faces, inside the design's own transform.
  EXPECT_GT(s.find(shape), s.rfind("material USE INMAT1"));
  EXPECT_EQ(s.find(shape) + shape.size(), s.find("]\n}\n\n", s.find(shape)));

  const std::string s1 = world("extra1.wrl", 1);
  const std::string separator =
      "    Separator {\n"
      "    Material { diffuseColor 1.000 0.502 0.000 }\n"
      "      Coordinate3 { point [  -0.00500 0.05000 0.00000,  -0.01500 0.05000 0.00000,"
      "  -0.01500 0.05000 0.01000,  -0.00500 0.05000 0.01000,\n"
      "        0.00500 0.05000 0.01000,  0.00500 0.05000 0.00000,  0.00500 0.05000 -0.01000 ] }\n"
      "    IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 4, -1, 0, 4, 5, -1, 0, 5, 6, -1,\n"
      "      0, 6, 1, -1 ]\n"
      "    }\n"
      "    }\n";
  EXPECT_EQ(count(s1, separator), 1) << s1;
  clearmsg();
}

// The design's outline kept for the writers: its cut lines when they go
// round the design, else its lines of any rule type; none when no path
// spans the faces' flat extent.
TEST_F(VrmlBox, TheDesignOutlineGoesRoundItsFlatExtent) {
  struct row {
    const char* what;
    int16_t outer;
    int16_t hole;    // 0: no hole
    float facewidth; // the face outline's width (the flat extent)
    bool found;
  };
  const row rows[] = {{"cut outline", 1, 0, 100, true},
                      {"creased outline, no cut", 3, 0, 100, true},
                      {"a cut hole inside a creased outline", 2, 1, 100, true},
                      {"lines short of the flat extent", 1, 0, 120, false}};
  for (const row& r : rows) {
    zfolddesign* d = design({});
    sectionedface(d, foldtest::outline({{0, 0}, {r.facewidth, 0}, {r.facewidth, 60}, {0, 60}}));
    d->facesection = newnamedtreenode("D1");
    auto put = [&](zitem* list) {
      for (zitem* it = list; it != nullptr;) {
        zitem* next = it->next;
        it->next = nullptr;
        additemnode(doc_, it, d->facesection, nullptr);
        it = next;
      }
    };
    put(foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, r.outer));
    if (r.hole != 0) put(foldtest::outline({{20, 20}, {40, 20}, {40, 40}, {20, 40}}, r.hole));
    zitem* path = vrmloutline(d);
    EXPECT_EQ(path != nullptr, r.found) << r.what;
    if (path != nullptr) {
      zsize_tag e;
      itemlistextent(path, &e);
      EXPECT_NEAR(e.xmin, 0.0f, 1e-3f) << r.what;
      EXPECT_NEAR(e.xmax, 100.0f, 1e-3f) << r.what;
      EXPECT_NEAR(e.ymax, 60.0f, 1e-3f) << r.what;
    }
    idelitemlist_impl(&path);
    ideletetree_impl(&d->facesection);
    dropsectionedface(d);
  }
  EXPECT_EQ(vrmloutline(nullptr), nullptr);
  clearmsg();
}

class VrmlGlue : public VrmlBox {};

TEST_F(VrmlGlue, BackImagesFollowTheShowThrough) {
  zfolddesign* d = box();
  look();
  zimageitem* im = newimage(4, 2, 24, 100, 2);
  ASSERT_NE(im, nullptr);
  const uint8_t pix[12] = {};  // black: faded it shows the share of white
  for (int r = 0; r < 2; ++r) putimagerow(im, r, pix, im->rowbytes);
  struct row {
    float showthrough;
    bool back;
    int first;  // the back image's first byte
  } rows[] = {{0.3f, false, 0}, {50.0f, true, 128}, {99.7f, true, 0}};
  for (const row& r : rows) {
    zgluebody body;
    body.group = 1;
    body.first = d;
    zgluefacenode node;
    node.points = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0};
    node.polygons = {{0, 1, 2, 3}};
    setmaterialfromcolour(&node.material, 0x00336699u, 0.0f);
    node.graphic = im;
    node.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    node.showthrough = r.showthrough;
    body.nodes.push_back(node);
    zgluefacenode plain = node;
    plain.graphic = nullptr;
    body.nodes.push_back(plain);
    zvrmlexport x;
    x.doc = doc_;
    x.view = view_;
    x.state = state();
    x.folder = dir_.string() + "/";
    x.base = (dir_ / "g").string();
    zvrmldesign c;
    c.x = &x;
    c.design = d;
    c.number = 1;
    vrmlgluedbody(c, body);
    const std::string& s = x.t.s;
    EXPECT_TRUE(checkvrml(s).ok) << checkvrml(s).fault;
    EXPECT_EQ(count(s, "material DEF MAT1M"), 2) << s;  // the print's material and the white back
    EXPECT_NE(s.find("url [ \"gvr1g1.jpg\" ]"), std::string::npos);
    EXPECT_EQ(s.find("gvr1iv1.jpg") != std::string::npos, r.back) << r.showthrough;
    ASSERT_EQ(x.images.size(), r.back ? 2u : 1u);
    if (r.back) {
      zimageitem* back = readimagefile(x.images[1].temp.c_str());
      ASSERT_NE(back, nullptr);
      uint8_t p[3];
      ASSERT_TRUE(getimagepixel(back, 0, 0, p));
      EXPECT_NEAR(p[0], r.first, 3) << r.showthrough;
      destroyimageitem(&back);
    }
    for (const auto& pending : x.images) fs::remove(pending.temp);
  }
  destroyimageitem(&im);
  clearmsg();
}


TEST_F(VrmlGlue, AGluedFaceOfItsOwnTransparencyGetsItsOwnSeeThroughValue) {
  zfolddesign* d = box();
  look();
  zgluebody body;
  body.group = 1;
  body.first = d;
  zgluefacenode node;
  node.points = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0};
  node.polygons = {{0, 1, 2, 3}};
  setmaterialfromcolour(&node.material, 0x00336699u, 0.0f);
  node.transparency = 40.0f;
  body.nodes.push_back(node);
  zgluefacenode clear = node;
  setmaterialfromcolour(&clear.material, 0x00996633u, 0.0f);
  clear.transparency = 0.05f;
  body.nodes.push_back(clear);
  zvrmlexport x;
  x.doc = doc_;
  x.view = view_;
  x.state = state();
  x.folder = dir_.string() + "/";
  x.base = (dir_ / "t").string();
  x.transparencies = {0.0f};  // the designs' own
  zvrmldesign c;
  c.x = &x;
  c.design = d;
  c.number = 1;
  vrmlgluedbody(c, body);
  ASSERT_EQ(x.transparencies.size(), 2u);
  EXPECT_FLOAT_EQ(x.transparencies[1], 40.0f);
  const auto& routes = x.gluematerials[1];
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].first, 1);
  EXPECT_EQ(routes[1].first, 0) << "0.05 counts as the designs' 0";
}

TEST_F(VrmlGlue, AnAnimatedGluedBodyIsOneBodyAndTurnsNoFoldsItDoesNotWrite) {
  // The box's walls turn between the frames; a lid is glued onto its base,
  // so the box and the lid are written as one glued body, which has no
  // fold nodes for the walls' turns to drive.
  zfolddesign* d = box();
  zfolddesign* lid = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
  lid->basefacep = lid->facelist;
  lid->reals3[1] = 0.5f;
  zlinkentry* ends[2] = {new zlinkentry, new zlinkentry};
  zfolddesign* ds[2] = {d, lid};
  for (int i = 0; i < 2; ++i) {
    ends[i]->kind = 1;
    ends[i]->active = 1;
    ends[i]->face = ds[i]->facelist;
    ends[i]->design = ds[i];
    ds[i]->links = ends[i];
  }
  ends[0]->partner = ends[1];
  ends[1]->partner = ends[0];
  formgluegroups(doc_);
  ASSERT_NE(d->gluegroup, nullptr);
  look();
  animate(d);
  const fs::path p = dir_ / "gluedanim.wrl";
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  const std::string a = slurp(p);
  EXPECT_TRUE(checkvrml(a).ok) << checkvrml(a).fault;
  EXPECT_EQ(a.find("TO Fold"), std::string::npos);
  EXPECT_EQ(a.find("DEF Fold1 "), std::string::npos);
  // Without the glue the walls turn as before.
  d->links = lid->links = nullptr;
  delete ends[0];
  delete ends[1];
  formgluegroups(doc_);
  ASSERT_EQ(out(p, 0, 1, 0, 3, 1), 1);
  const std::string b = slurp(p);
  EXPECT_TRUE(checkvrml(b).ok) << checkvrml(b).fault;
  EXPECT_EQ(count(b, "ROUTE FoldRotateTime.fraction_changed TO FoldRotate"), 4);
}

}  // namespace
