// Printed art of a flat design on the faces: background classes, fill
// groups per face and pass, back print, loose lines and the loop helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/boardtexture.h"
#include "core/fold/facefills.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/rangefault.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/fonts.h"
#include "core/style/glyphs.h"
#include "foldfixture.h"

namespace {

class FaceFills : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
  }
  void TearDown() override {
    for (zfoldface* f : faces_) {
      if (f->printitems != nullptr && f->printitems->parent == nullptr) ideletetree_impl(&f->printitems);
      if (f->backprintitems != nullptr && f->backprintitems->parent == nullptr) ideletetree_impl(&f->backprintitems);
      freefoldface(f);
    }
    freedoc(flat_);
    std::free(flat_);
    FoldDocTest::TearDown();
  }
  // Faces side by side, each a square; linked in order.
  zfoldface* faces(std::vector<std::pair<float, float>> corners, float size, std::vector<int> holes = {}) {
    zfoldface* first = nullptr;
    zfoldface** tail = &first;
    for (size_t k = 0; k < corners.size(); ++k) {
      zfoldface* f = newfoldface();
      f->outlineitems = foldtest::square(corners[k].first, corners[k].second, size);
      for (int h : holes)
        if (static_cast<size_t>(h) == k) f->hole = 1;
      *tail = f;
      tail = &f->next;
      faces_.push_back(f);
    }
    return first;
  }
  zitemtree* section(zitemtree* parent, const char* name, int cls, int stroke) {
    zitemtree* s = addsubsection(flat_, parent != nullptr ? parent : flat_->rootsection, name, next_, cls);
    next_ += 10;
    s->header->stroke = static_cast<int16_t>(stroke);
    return s;
  }
  void line(zitemtree* in, float x0, float y0, float x1, float y1, int16_t code = 3) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next_);
    next_ += 10;
    additemnode(flat_, l, in != nullptr ? in : flat_->rootsection, nullptr);
  }
  void rect(zitemtree* in, float x0, float y0, float x1, float y1, int16_t code = 3) {
    line(in, x0, y0, x1, y0, code);
    line(in, x1, y0, x1, y1, code);
    line(in, x1, y1, x0, y1, code);
    line(in, x0, y1, x0, y0, code);
  }
  static std::vector<zfillgroupinfo> groups(const zitemtree* tree) {
    std::vector<zfillgroupinfo> g(64);
    const int n = listfillgroups(tree, g.data(), 64);
    g.resize(static_cast<size_t>(std::min(n, 64)));
    return g;
  }
  static zitemtree* group(zitemtree* tree, const char* name) { return tree != nullptr ? findsubsection(tree, name) : nullptr; }
  static float grouparea(zitemtree* g) {
    std::vector<zitem*> items;
    double sum = 0.0;
    // The items of the group in number order make one closed loop.
    zitem* head = nullptr;
    zitem* tail = nullptr;
    foreachsectionentry(g, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item != nullptr) appenditemtail(icopyitem_impl(n->item), &head, &tail);
    });
    sum = calcchainarea(head);
    idelitemlist_impl(&head);
    return static_cast<float>(sum);
  }
  zdoc_tag* flat_ = nullptr;
  std::vector<zfoldface*> faces_;
  int next_ = 100;
};

TEST_F(FaceFills, BackgroundSectionGivesTheOutsideClassAndIsNotFilled) {
  zfoldface* f = faces({{0, 0}}, 100);
  zitemtree* bg = section(nullptr, "BG", 1005, 10);
  rect(bg, -10, -10, 110, 110);
  for (int pass : {0, 1}) {
    zfacefillresult r;
    buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, pass, &r);
    EXPECT_EQ(r.outsideclass, 1005) << pass;
    EXPECT_EQ(r.insideclass, 0) << pass;
  }
  EXPECT_EQ(f->printitems, nullptr);
  EXPECT_EQ(f->insidelines, nullptr);
  // Names that read as background sections, and names that do not.
  EXPECT_TRUE(isbgsection("BG        "));
  EXPECT_TRUE(isbgsection("BG 12     "));
  EXPECT_TRUE(isbgsection("BG3\0\0\0\0\0\0\0"));
  EXPECT_FALSE(isbgsection("BG0       "));
  EXPECT_FALSE(isbgsection("BGX       "));
  EXPECT_FALSE(isbgsection("GB        "));
}

TEST_F(FaceFills, RegionsBecomeNumberedGroupsOfEachFaceTheyCover) {
  // Two faces side by side; one region over the whole of the first, one
  // reaching over both.
  zfoldface* f = faces({{0, 0}, {100, 0}}, 100);
  zitemtree* a = section(nullptr, "ART", 1003, 10);
  rect(a, -5, -5, 100, 105);
  zitemtree* b = section(nullptr, "ART2", 1004, 10);
  rect(b, 50, 20, 150, 40);
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 0, nullptr);
  EXPECT_EQ(f->printitems, nullptr) << "no fills in the lines pass";
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 1, nullptr);
  std::vector<zfillgroupinfo> g1 = groups(f->printitems);
  ASSERT_EQ(g1.size(), 2u);
  EXPECT_STREQ(g1[0].name, "F1");
  EXPECT_EQ(g1[0].number, 100);
  EXPECT_EQ(g1[0].cls, 1003);
  EXPECT_STREQ(g1[1].name, "F2");
  EXPECT_EQ(g1[1].number, 101);
  EXPECT_EQ(g1[1].cls, 1004);
  // The whole face is covered: its outline is the region.
  EXPECT_NEAR(grouparea(group(f->printitems, "F1")), 10000.0f, 0.5f);
  EXPECT_NEAR(grouparea(group(f->printitems, "F2")), 50.0f * 20.0f, 0.5f);
  std::vector<zfillgroupinfo> g2 = groups(f->next->printitems);
  ASSERT_EQ(g2.size(), 1u);
  EXPECT_STREQ(g2[0].name, "F1");
  EXPECT_EQ(g2[0].cls, 1004);
  EXPECT_NEAR(grouparea(group(f->next->printitems, "F1")), 50.0f * 20.0f, 0.5f);
  EXPECT_EQ(f->backprintitems, nullptr);
}

TEST_F(FaceFills, CodedGroupsFillInTheClassOfTheirCodedSection) {
  // A coded colour section (code 11) holding a plain one of another class:
  // its regions keep the coded section's class; uncoded nesting takes the
  // inner class as before.
  struct Case {
    int outercode;
    int want;
  };
  for (const Case& k : {Case{11, 1003}, Case{10, 1004}}) {
    zfoldface* f = faces({{0, 0}}, 100);
    zitemtree* outer = section(nullptr, "CODED", 1003, k.outercode);
    zitemtree* inner = section(outer, "INNER", 1004, 10);
    rect(inner, 10, 10, 30, 30);
    buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 1, nullptr);
    std::vector<zfillgroupinfo> g = groups(f->printitems);
    ASSERT_EQ(g.size(), 1u) << k.outercode;
    EXPECT_EQ(g[0].cls, k.want) << k.outercode;
    EXPECT_NEAR(grouparea(group(f->printitems, "F1")), 400.0f, 0.5f) << k.outercode;
    unlinktreenode(outer);
    ideletetree_impl(&outer);
  }
}

TEST_F(FaceFills, BackPrintSectionsFillTheBackAndHoleFacesStayEmpty) {
  zfoldface* f = faces({{0, 0}, {20, 20}}, 100, {1});
  zitemtree* back = section(nullptr, "INSIDE", 17, 0);
  zitemtree* a = section(back, "ART", 1002, 10);
  rect(a, 10, 10, 40, 40);
  zitemtree* front = section(nullptr, "FRONT", 1006, 10);
  rect(front, 60, 60, 70, 70);
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 1, nullptr);
  std::vector<zfillgroupinfo> b = groups(f->backprintitems);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].cls, 1002);
  EXPECT_NEAR(grouparea(group(f->backprintitems, "F1")), 900.0f, 0.5f);
  // The front section after the back one goes to the front again.
  std::vector<zfillgroupinfo> p = groups(f->printitems);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].cls, 1006);
  EXPECT_EQ(f->next->printitems, nullptr);
  EXPECT_EQ(f->next->backprintitems, nullptr);
}

TEST_F(FaceFills, LooseLinesAreKeptOnTheFacesInTheLinesPassOnly) {
  zfoldface* f = faces({{0, 0}, {100, 0}}, 100);
  line(nullptr, 20, 50, 180, 50, 3);    // across both faces
  line(nullptr, 30, 10, 30, 90, 206);   // a curved crease: print pass only
  line(nullptr, 0, 0, 100, 0, 1);       // on the outline: not kept
  line(nullptr, 40, 40, 50, 40, 7);     // rule 7 is never a loose line
  zfacefillresult r;
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 0, &r);
  EXPECT_NEAR(listlength(f->insidelines), 80.0f, 0.01f);
  EXPECT_NEAR(listlength(f->next->insidelines), 80.0f, 0.01f);
  EXPECT_NEAR(r.looselength, 260.0f, 0.01f);
  EXPECT_NEAR(r.keptlength, 160.0f, 0.01f);
  EXPECT_EQ(r.looseflag, 0);
  // The print pass keeps no loose lines.
  const float before = listlength(f->insidelines);
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 1, nullptr);
  EXPECT_FLOAT_EQ(listlength(f->insidelines), before);
  // Lines mostly beside the faces raise the flag.
  line(nullptr, 300, 0, 600, 0, 3);
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 0, &r);
  EXPECT_EQ(r.looseflag, 1);
}

TEST_F(FaceFills, PlacementCarriesTheArtOntoTheFaces) {
  zfoldface* f = faces({{0, 0}}, 100);
  zitemtree* a = section(nullptr, "ART", 1003, 10);
  rect(a, 1000, 1000, 1020, 1020);
  const ztransform_tag t{-1000, -1000, 1, 0, 0, 1};
  buildfacefills(doc_, flat_, flat_->rootsection, &t, f, 1, nullptr);
  ASSERT_EQ(groups(f->printitems).size(), 1u);
  EXPECT_NEAR(grouparea(group(f->printitems, "F1")), 400.0f, 0.5f);
}

TEST_F(FaceFills, LaterPassesClipByCutLinesOnly) {
  // A face whose outline is partly a crease: in a later pass only its cut
  // lines bound the fill, so a region over the whole face takes it whole.
  zfoldface* f = faces({{0, 0}}, 100);
  zitem* crease = f->outlineitems->next;  // the right side
  ashdr(crease)->typecode = 2;
  zitem* tail = nullptr;
  zitem* outline = icopyitemlist_impl(f->outlineitems, &tail);
  zitem* region = foldtest::square(10, 10, 30);
  zholesec* out = nullptr;
  cliploopstoface(region, f, true, &out);
  // The cut lines alone close no loop: nothing is clipped.
  EXPECT_EQ(out, nullptr);
  CleanUpHoleSecStruct_impl(&out);
  cliploopstoface(region, f, false, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(calcchainarea(out->items), 900.0f, 0.5f);
  CleanUpHoleSecStruct_impl(&out);
  idelitemlist_impl(&region);
  idelitemlist_impl(&outline);
}

TEST_F(FaceFills, RegionsKeepTheirHolesInEveryPass) {
  // A ring over the face's right side: 60 x 40 of it on the face, less the
  // 40 x 20 of its hole.
  zfoldface* f = faces({{0, 0}}, 100);
  zitem* ring = foldtest::outline({{40, 10}, {180, 10}, {180, 50}, {40, 50}});
  zitem* tail = nullptr;
  lastitem(ring, &tail);
  tail->next = foldtest::outline({{60, 20}, {60, 40}, {160, 40}, {160, 20}});
  for (bool later : {false, true}) {
    SCOPED_TRACE(later ? "later pass" : "print pass");
    zholesec* out = nullptr;
    cliploopstoface(ring, f, later, &out);
    double area = 0.0;
    for (const zholesec* r = out; r != nullptr; r = r->next) area += calcchainarea(r->items);
    EXPECT_NEAR(area, 60.0 * 40.0 - 40.0 * 20.0, 0.5);
    CleanUpHoleSecStruct_impl(&out);
  }
  idelitemlist_impl(&ring);
}

TEST_F(FaceFills, GapsUnderAHundredthAreClosed) {
  for (const auto& [gap, closed] : std::vector<std::pair<float, bool>>{{0.009f, true}, {0.011f, false}}) {
    zitem* loop = foldtest::outline({{0, 0}, {50, 0}, {50, 50}, {0, 50}});
    zitem* last = nullptr;
    lastitem(loop, &last);
    const zcoord_tag miss{0.0f, gap};
    setitemend(1, &miss, last);
    closegaps(loop);
    zcoord_tag e{}, s{};
    itemendpt(last, &e);
    itemstartpt(loop, &s);
    EXPECT_EQ(std::fabs(e.y - s.y) < 1e-6f, closed) << gap;
    idelitemlist_impl(&loop);
  }
}

TEST_F(FaceFills, ClippingOutlinesTakeTheOutlineRuleAndLoseTheirBridges) {
  zbridgedata rec{};
  rec.kind = 1;
  rec.count = 2;
  rec.width = 3;
  zitem* outline = foldtest::outline({{0, 0}, {50, 0}, {50, 50}, {0, 50}});
  ashdr(outline->next)->typecode = 99;
  ASSERT_NE(setitembridges(&rec, outline), nullptr);
  setoutlinerule(outline);
  EXPECT_EQ(asline(outline)->bridge, nullptr);
  EXPECT_EQ(asline(outline)->bridgekind, 0);
  EXPECT_EQ(ashdr(outline)->typecode, 14);
  EXPECT_EQ(ashdr(outline->next)->typecode, 99);  // rule 99 stays
  idelitemlist_impl(&outline);
}

TEST_F(FaceFills, LoopHelpersKeepClosedCounterClockwiseLoops) {
  zitem* ccw = foldtest::square(0, 0, 10);
  zitem* cw = foldtest::square(20, 0, 10);
  reverseitemlist(&cw);
  zitem* open = foldtest::outline({{40, 0}, {50, 0}, {50, 10}});
  dellastitem(&open);
  iappitemlist_impl(cw, &ccw);
  iappitemlist_impl(open, &ccw);
  zitem* kept = closedloopitems(ccw);
  EXPECT_EQ(countlist(kept), 4);
  EXPECT_NEAR(calcchainarea(kept), 100.0f, 0.01f);
  idelitemlist_impl(&kept);
  // Not closed-only: both closed loops, the open run left out.
  zholesec* loops = itemloops(ccw, false);
  int n = 0;
  for (zholesec* r = loops; r != nullptr; r = r->next) ++n;
  EXPECT_EQ(n, 2);
  CleanUpHoleSecStruct_impl(&loops);
  idelitemlist_impl(&ccw);
}

// An arc over the chord from (x0, 0) to (x1, 0) with the given sagitta.
zitem* arc(float x0, float x1, float sagitta) {
  zlineitem* l = newlinexy(x0, 0, x1, 0);
  const float c = 0.5f * (x1 - x0);
  const float r = (c * c + sagitta * sagitta) / (2.0f * sagitta);
  l->geom.radius = r;
  l->geom.centrex = 0.5f * (x0 + x1);
  l->geom.centrey = sagitta - r;
  l->geom.sweep = -2.0f * std::asin(c / r);  // clockwise, over the chord
  calcitemlength(l);
  return l;
}

TEST_F(FaceFills, ShortArcsAlongTheOutlineAreDropped) {
  zitem* outline = foldtest::square(0, 0, 100);
  // An arc hugging the bottom edge (sagitta 0.05), and one bulging 5 away.
  zitem* hug = arc(10, 30, 0.05f);
  zitem* bulge = arc(40, 80, 5.0f);
  zitem* list = nullptr;
  iappitemlist_impl(hug, &list);
  iappitemlist_impl(bulge, &list);
  dropoutlinearcs(outline, &list);
  ASSERT_EQ(countlist(list), 1);
  EXPECT_EQ(list, bulge);
  idelitemlist_impl(&list);
  idelitemlist_impl(&outline);
}

TEST_F(FaceFills, FillNumbersPastTheLimitRaiseTheFoldLimit) {
  zfoldface* f = faces({{0, 0}}, 100);
  zitem* items = foldtest::square(0, 0, 10);
  zitemtree* t = nullptr;
  treeadditems(doc_, items, 1, &t);
  addfill(t, 1003, 10, 1, f);
  // A group numbered at the limit already: the next one does not fit.
  zitemtree* big = f->printitems->left;
  big->firstnum = big->lastnum = 28999;
  f->printitems->lastnum = 28999;
  zitem* more = foldtest::square(0, 0, 10);
  zitemtree* t2 = nullptr;
  treeadditems(doc_, more, 1, &t2);
  EXPECT_THROW(addfill(t2, 1003, 10, 1, f), zrangefault);
  ideletetree_impl(&t2);
}

// Through the conversion: two creased panels under art that crosses the
// crease and a background in print colour 5.
TEST_F(FaceFills, ConversionFillsBothPanelsAndPaintsTheBackground) {
  auto cut = [&](float x0, float y0, float x1, float y1, int16_t code) { line(nullptr, x0, y0, x1, y1, code); };
  cut(0, 0, 160, 0, 1);
  cut(160, 0, 160, 60, 1);
  cut(160, 60, 0, 60, 1);
  cut(0, 60, 0, 0, 1);
  cut(80, 0, 80, 60, 2);
  rect(section(nullptr, "BG", 1005, 10), -10, -10, 170, 70);
  rect(section(nullptr, "LOGO", 1003, 10), 40, 10, 120, 50);
  for (const char* v : {"TYPES.C5.CYAN", "TYPES.C5.MAGNTA", "TYPES.C5.YELLOW", "TYPES.C5.BLACK"}) {
    definevarbyname(flat_, v);
    setrealvarbyname(flat_, v, std::strcmp(v, "TYPES.C5.CYAN") == 0 ? 100.0f : 0.0f);
  }
  clearmsg();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code, &errors, nullptr,
                                     nullptr, &partflag, &images);
  idelitemlist_impl(&errors);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  int faces = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++faces;
    std::vector<zfillgroupinfo> g = groups(f->printitems);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_STREQ(g[0].name, "F1");
    EXPECT_EQ(g[0].cls, 1003);
    EXPECT_NEAR(grouparea(group(f->printitems, "F1")), 40.0f * 40.0f, 0.5f);
    // The face's own outline is the last fill.
    EXPECT_STREQ(g[1].name, "F2");
    EXPECT_EQ(g[1].number, 999);
    EXPECT_NE(f->printitems->parent, nullptr);
  }
  EXPECT_EQ(faces, 2);
  zfoldmaterial plain{};
  setmaterialfromcolour(&plain, printcolourrgb(flat_, 5), 0.0f);
  EXPECT_EQ(d->outside.diffuse, plain.diffuse);
  EXPECT_NE(d->outside.diffuse, 0xC8C8C8u);
}

TEST_F(FaceFills, ConversionMarksTheUprightPrintedPictureOverTheOutline) {
  auto cut = [&](float x0, float y0, float x1, float y1, int16_t code) { line(nullptr, x0, y0, x1, y1, code); };
  cut(0, 0, 160, 0, 1);
  cut(160, 0, 160, 60, 1);
  cut(160, 60, 0, 60, 1);
  cut(0, 60, 0, 0, 1);
  cut(80, 0, 80, 60, 2);
  // A raster picture in a print layer, its first edge standing upright.
  zitemtree* layer = section(nullptr, "ART", 12, 10);
  zimageitem* im = newimage(4, 4, 24, 72, 0);
  ASSERT_NE(im, nullptr);
  const zcoord_tag corners[4] = {{10, 10}, {10, 50}, {150, 50}, {150, 10}};
  for (int k = 0; k < 4; ++k) im->corners[k] = corners[k];
  im->fourcorner = 1;
  im->itemnum = static_cast<uint16_t>(next_);
  next_ += 10;
  additemnode(flat_, im, layer, nullptr);
  clearmsg();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code, &errors, nullptr,
                                     nullptr, &partflag, &images);
  idelitemlist_impl(&errors);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->facesection, nullptr);
  const zmaskitem* mark = nullptr;
  foreachsectionentry(d->facesection, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_MASK && asmask(n->item)->itemnum == 30000)
      mark = asmask(n->item);
  });
  ASSERT_NE(mark, nullptr);
  // As long as its upright edge, across its other edge.
  EXPECT_NEAR(mark->length, 40.0f, 0.01f);
  EXPECT_NEAR(mark->width, 140.0f, 0.01f);
}

TEST_F(FaceFills, ADesignDrawnTwiceGivesEachPieceItsPartOfTheCreasesAndThePrint) {
  // Two boxes side by side, one crease and one print region reaching over
  // both and the gap between them.
  auto cut = [&](float x0, float y0, float x1, float y1, int16_t code) { line(nullptr, x0, y0, x1, y1, code); };
  for (float x : {0.0f, 120.0f}) {
    cut(x, 0, x + 100, 0, 1);
    cut(x + 100, 0, x + 100, 60, 1);
    cut(x + 100, 60, x, 60, 1);
    cut(x, 60, x, 0, 1);
  }
  cut(0, 30, 220, 30, 2);
  rect(section(nullptr, "BG", 1005, 10), -10, -10, 230, 70);
  rect(section(nullptr, "LOGO", 1003, 10), 40, 10, 180, 50);
  zitemtree* back = section(nullptr, "BACK", 17, 0);
  rect(section(back, "INK", 1004, 10), 10, 5, 210, 20);
  for (const char* v : {"TYPES.C5.CYAN", "TYPES.C5.MAGNTA", "TYPES.C5.YELLOW", "TYPES.C5.BLACK"}) {
    definevarbyname(flat_, v);
    setrealvarbyname(flat_, v, std::strcmp(v, "TYPES.C5.CYAN") == 0 ? 100.0f : 0.0f);
  }
  clearmsg();
  zfoldmaterial background{};
  setmaterialfromcolour(&background, printcolourrgb(flat_, 5), 0.0f);
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code, &errors, nullptr,
                                     nullptr, &partflag, &images);
  idelitemlist_impl(&errors);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->next, nullptr);
  for (zfolddesign* x = d; x != nullptr; x = x->next) {
    SCOPED_TRACE(x == d ? "first piece" : "second piece");
    // The crease folds each piece: two faces either side of one fold.
    int folds = 0, faces = 0;
    for (const zfold* f = x->foldlist; f != nullptr; f = f->masterlink) ++folds;
    EXPECT_EQ(folds, 1);
    float front = 0.0f, backarea = 0.0f;
    int backgroups = 0;
    // The background colours the board of each piece and is not filled.
    EXPECT_EQ(x->outside.diffuse, background.diffuse);
    for (zfoldface* f = x->facelist; f != nullptr; f = f->next) {
      ++faces;
      for (const zfillgroupinfo& g : groups(f->printitems)) {
        EXPECT_NE(g.cls, 1005);
        if (g.cls == 1003) front += grouparea(group(f->printitems, g.name));
      }
      for (const zfillgroupinfo& g : groups(f->backprintitems))
        if (g.cls == 1004) {
          backarea += grouparea(group(f->backprintitems, g.name));
          ++backgroups;
        }
    }
    EXPECT_EQ(faces, 2);
    // 60 x 40 of the region lies on each piece, 20 x 20 above and below the
    // crease; the back print only below it.
    EXPECT_NEAR(front, 60.0f * 40.0f, 1.0f);
    EXPECT_EQ(backgroups, 1);
    EXPECT_NEAR(backarea, 90.0f * 15.0f, 1.0f);
  }
}

ztextitem* textline(const char* text, float size, float widthfactor = 1.0f, float x = 0, float y = 0) {
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  ztextitem* x0 = astext(t);
  x0->typecode = 3;
  x0->cell.size = size;
  x0->cell.anchorx = x;
  x0->cell.anchory = y;
  x0->widthscale = widthfactor;
  makelongstr(text, static_cast<int>(std::strlen(text)), &x0->text);
  return x0;
}

void freetext(ztextitem* t) {
  zitem* i = t;
  ideleteitem_impl(&i);
}

TEST_F(FaceFills, CharactersAdvanceByHeightSpacingAndWidthFactor) {
  struct Case {
    const char* text;
    float factor;
    std::vector<float> xs;
  };
  // No font: one height per character; a double-byte character is one.
  const std::vector<Case> cases = {
      {"ABC", 1.0f, {0, 10, 20}},
      {"ABC", 0.5f, {0, 5, 10}},
      {"\xB0\xA1" "A", 1.0f, {0, 10}},
  };
  for (const Case& k : cases) {
    ztextitem* t = textline(k.text, 10.0f, k.factor);
    std::vector<zfacetextchar> chars = facetextchars(t, nullptr);
    ASSERT_EQ(chars.size(), k.xs.size()) << k.text;
    for (size_t i = 0; i < chars.size(); ++i) EXPECT_NEAR(chars[i].origin.x, k.xs[i], 1e-4) << k.text << i;
    freetext(t);
  }
  // Front print runs backwards from the origin.
  ztextitem* t = textline("ABC", 10.0f);
  std::vector<zfacetextchar> chars = facetextchars(t, nullptr, true);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_NEAR(chars[2].origin.x, -20.0f, 1e-4);
  freetext(t);
  t = textline("\xB0\xA1" "A", 10.0f);
  chars = facetextchars(t, nullptr);
  EXPECT_EQ(chars[0].text, "\xB0\xA1");
  freetext(t);
  // A text of 10^5 characters is placed as far as its text holds it.
  std::string longtext(100000, 'x');
  t = textline(longtext.c_str(), 1.0f);
  EXPECT_EQ(facetextchars(t, nullptr).size(), static_cast<size_t>(longstrlen(t->text)));
  freetext(t);
}

TEST_F(FaceFills, WidthFactorNarrowsTheMeasuredWidthAboutTheBearings) {
  ztextitem* full = textline("W", 10.0f, 1.0f);
  ztextitem* half = textline("W", 10.0f, 0.5f);
  const zfacetextchar ch = facetextchars(full, nullptr)[0];
  ztextitem* a = makechartext(full, nullptr, ch);
  ztextitem* b = makechartext(half, nullptr, ch);
  EXPECT_NEAR(b->cell.width, (a->cell.width - 5.3f) * 0.5f + 5.3f, 1e-4);
  EXPECT_EQ(a->itemnum, 100);
  EXPECT_EQ(a->justify, 6);
  ztextitem* front = makechartext(full, nullptr, ch, true);
  EXPECT_EQ(front->justify, 8);
  freetext(front);
  freetext(a);
  freetext(b);
  freetext(full);
  freetext(half);
}

// A stroke font whose letter O is a closed square of its full height, in a
// glyph section of the given code as a font file's glyphs come (10: filled).
struct SquareFont {
  zfont font{};
  explicit SquareFont(int16_t code = 10) {
    font.kernunit = 20.0f;
    font.slantdone = 1;
    for (float& w : font.widths) w = 30.0f;
    zitem* square = foldtest::square(0, 0, 20);
    wrapglyphsection("C79", square, code, &font.glyphs['O' - 32]);
    idelitemlist_impl(&square);
    font.glyphloaded['O' - 32] = 1;
  }
  ~SquareFont() {
    for (zitem*& g : font.glyphs) idelitemlist_impl(&g);
  }
};

TEST_F(FaceFills, TextAcrossAFoldIsFilledOnBothFaces) {
  // Back print reads forwards from its origin, front print (seen through
  // the board) backwards; both texts cross the fold at x = 100.
  struct Case {
    int mode;
    float x;
  };
  for (const Case& k : {Case{2, 70.0f}, Case{1, 130.0f}}) {
    zfoldface* f = faces({{0, 0}, {100, 0}}, 100);
    SquareFont sf;
    ztextitem* t = textline("OOOO", 10.0f, 1.0f, k.x, 50);
    facetextfills(doc_, &sf.font, t, 1003, k.mode, f);
    freetext(t);
    auto tree = [&](zfoldface* x) { return k.mode == 1 ? x->printitems : x->backprintitems; };
    std::vector<zfillgroupinfo> a = groups(tree(f)), b = groups(tree(f->next));
    ASSERT_FALSE(a.empty()) << k.mode;
    ASSERT_FALSE(b.empty()) << k.mode;
    EXPECT_EQ(a[0].cls, 1003);
    EXPECT_EQ(b[0].cls, 1003);
    // Four glyphs of 10 x 10 between them, each counter-clockwise.
    float area = 0.0f;
    for (zfoldface* x : {f, f->next})
      for (const zfillgroupinfo& g : groups(tree(x))) area += grouparea(group(tree(x), g.name));
    EXPECT_NEAR(area, 400.0f, 1.0f) << k.mode;
  }
}

TEST_F(FaceFills, OnlyGlyphGroupsThatCarryAFillAreFilled) {
  // Strokes of the built-in font (no font) and glyph sections of a code
  // below 10 outline no area: nothing of them reaches the faces.
  for (int k = 0; k < 2; ++k) {
    zfoldface* f = faces({{0, 0}, {100, 0}}, 100);
    SquareFont sf(5);
    ztextitem* t = textline("OOOO", 10.0f, 1.0f, 70, 50);
    facetextfills(doc_, k == 0 ? nullptr : &sf.font, t, 1003, 2, f);
    freetext(t);
    EXPECT_TRUE(groups(f->backprintitems).empty()) << k;
    EXPECT_TRUE(groups(f->next->backprintitems).empty()) << k;
  }
}

TEST_F(FaceFills, FrontPrintTextLiesBeforeItsOrigin) {
  zfoldface* f = faces({{0, 0}, {100, 0}}, 100);
  SquareFont sf;
  ztextitem* t = textline("OOOO", 10.0f, 1.0f, 70, 50);
  facetextfills(doc_, &sf.font, t, 1003, 1, f);
  freetext(t);
  EXPECT_TRUE(groups(f->next->printitems).empty());
  float area = 0.0f;
  for (const zfillgroupinfo& g : groups(f->printitems)) {
    zitemtree* gr = group(f->printitems, g.name);
    area += grouparea(gr);
    // Four advances of 1.5 heights at most, all before the origin.
    EXPECT_GE(gr->extent.xmin, 10.0f - 0.01f);
    EXPECT_LE(gr->extent.xmax, 70.0f + 0.01f);
  }
  EXPECT_NEAR(area, 400.0f, 1.0f);
}

// A grey image of w x h pixels over the rectangle.
zimageitem* picture(int w, int h, float x0, float y0, float x1, float y1) {
  zimageitem* im = newimage(w, h, 8, 100, 2);
  im->corners[0] = {x0, y0};
  im->corners[1] = {x1, y0};
  im->corners[2] = {x0, y1};
  im->corners[3] = {x1, y1};
  im->fourcorner = 1;
  return im;
}

struct ClipGroup {
  int width = 0, height = 0;
  float cliparea = 0.0f;
};

ClipGroup clipgroup(zitemtree* print, const char* name) {
  ClipGroup out;
  zitemtree* g = print != nullptr ? findsubsection(print, name) : nullptr;
  if (g == nullptr) return out;
  foreachsectionentry(g, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_IMAGE) {
      out.width = asimage(n->item)->width;
      out.height = asimage(n->item)->height;
    }
  });
  zitemtree* clip = findsubsection(g, "CLIP");
  if (clip != nullptr) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    foreachsectionentry(clip, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item != nullptr) appenditemtail(icopyitem_impl(n->item), &head, &tail);
    });
    out.cliparea = calcchainarea(head);
    idelitemlist_impl(&head);
  }
  return out;
}

TEST_F(FaceFills, ImagesGiveEachCoveredFaceAClipGroupOfItsOwnPixels) {
  zfoldface* f = faces({{0, 0}, {100, 0}}, 100);
  zitemtree* art = section(nullptr, "ART", 1003, 0);
  // Inside the first face alone: uncropped.
  additemnode(flat_, picture(40, 20, 10, 10, 50, 30), art, nullptr);
  // Across the fold at x = 100: 100 pixels over 60 to 160.
  additemnode(flat_, picture(100, 10, 60, 60, 160, 70), art, nullptr);
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 0, nullptr);
  EXPECT_EQ(f->printitems, nullptr) << "images wait for the print pass";
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 1, nullptr);
  std::vector<zfillgroupinfo> a = groups(f->printitems), b = groups(f->next->printitems);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].cls, 992);
  const ClipGroup whole = clipgroup(f->printitems, "F1");
  EXPECT_EQ(whole.width, 40);
  EXPECT_EQ(whole.height, 20);
  EXPECT_NEAR(whole.cliparea, 800.0f, 0.5f);
  const ClipGroup left = clipgroup(f->printitems, "F2"), right = clipgroup(f->next->printitems, "F1");
  EXPECT_EQ(left.width, 40);
  EXPECT_EQ(right.width, 60);
  EXPECT_EQ(left.height, 10);
  EXPECT_NEAR(left.cliparea, 400.0f, 0.5f);
  EXPECT_NEAR(right.cliparea, 600.0f, 0.5f);
}

TEST_F(FaceFills, ClipGroupsAreReversedWhenClockwiseAndSliversGetNothing) {
  // The second face takes only 0.4 of a pixel column of the picture.
  zfoldface* f = faces({{0, 0}, {100, 0}}, 100);
  zitemtree* art = section(nullptr, "ART", 1003, 0);
  zitemtree* group = section(art, "CLIPG", 992, 0);
  additemnode(flat_, picture(50, 10, 50, 20, 100.4f, 30), group, nullptr);
  // A clockwise clip outline.
  line(group, 60, 20, 60, 30, 1);
  line(group, 60, 30, 100.4f, 30, 1);
  line(group, 100.4f, 30, 100.4f, 20, 1);
  line(group, 100.4f, 20, 60, 20, 1);
  buildfacefills(doc_, flat_, flat_->rootsection, nullptr, f, 1, nullptr);
  ASSERT_EQ(groups(f->printitems).size(), 1u);
  const ClipGroup g = clipgroup(f->printitems, "F1");
  EXPECT_NEAR(g.cliparea, 400.0f, 0.5f);
  EXPECT_GT(g.width, 0);
  EXPECT_LE(g.width, 41);
  EXPECT_EQ(f->next->printitems, nullptr);
}

TEST_F(FaceFills, PixelRangesOfOutlines) {
  zimageitem* im = picture(10, 10, 0, 0, 10, 10);
  struct Case {
    float x0, y0, x1, y1;
    int code, r0, c0, r1, c1;
  };
  const std::vector<Case> cases = {
      {-1, -1, 11, 11, 0, 0, 0, 9, 9},   // the whole image
      {0, 0, 5, 10, 1, 0, 0, 9, 4},      // the left half
      {2.5f, 0, 7.5f, 4, 1, 6, 2, 9, 7}, // partly covered pixels are kept
      {3, 3, 3.5f, 8, 2, 0, 0, -1, -1},  // under one column
      {20, 20, 30, 30, 2, 0, 0, -1, -1}, // beside it
  };
  for (const Case& k : cases) {
    zitem* o = foldtest::outline({{k.x0, k.y0}, {k.x1, k.y0}, {k.x1, k.y1}, {k.x0, k.y1}});
    int32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
    const int code = imagepixelrange(o, im, &r0, &c0, &r1, &c1);
    EXPECT_EQ(code, k.code) << k.x0;
    if (code != 2) {
      EXPECT_EQ(r0, k.r0) << k.x0;
      EXPECT_EQ(c0, k.c0) << k.x0;
      EXPECT_EQ(r1, k.r1) << k.x0;
      EXPECT_EQ(c1, k.c1) << k.x0;
    }
    idelitemlist_impl(&o);
  }
  // A damaged size covers nothing.
  im->width = 0;
  zitem* o = foldtest::square(0, 0, 5);
  int32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  EXPECT_EQ(imagepixelrange(o, im, &r0, &c0, &r1, &c1), 2);
  im->width = 10;
  idelitemlist_impl(&o);
  zitem* i = im;
  ideleteitem_impl(&i);
}

TEST_F(FaceFills, AnImageOverTwoPiecesIsCroppedToEachDesign) {
  // Two crease-free boxes 20 apart; a picture of one pixel a unit over both
  // and the gap.
  auto cut = [&](float x0, float y0, float x1, float y1) { line(nullptr, x0, y0, x1, y1, 1); };
  for (float x : {0.0f, 120.0f}) {
    cut(x, 0, x + 100, 0);
    cut(x + 100, 0, x + 100, 60);
    cut(x + 100, 60, x, 60);
    cut(x, 60, x, 0);
  }
  additemnode(flat_, picture(220, 10, 0, 20, 220, 30), section(nullptr, "ART", 1003, 0), nullptr);
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code, &errors, nullptr,
                                     nullptr, &partflag, &images);
  idelitemlist_impl(&errors);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->next, nullptr);
  for (zfolddesign* x = d; x != nullptr; x = x->next) {
    ASSERT_NE(x->facelist, nullptr);
    std::vector<zfillgroupinfo> g = groups(x->facelist->printitems);
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(g[0].cls, 992);
    const ClipGroup c = clipgroup(x->facelist->printitems, g[0].name);
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 10);
    EXPECT_NEAR(c.cliparea, 1000.0f, 0.5f);
  }
}

}  // namespace
