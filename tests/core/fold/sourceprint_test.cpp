// The print of a design's flat source, side by side, in the faces' frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/fold/bitmaps3d.h"
#include "core/fold/boardtexture.h"
#include "core/fold/printimages3d.h"
#include "core/fold/render3d.h"
#include "core/lang/varstore.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

class SourcePrint : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    startflat();
  }
  // An empty flat document.
  void startflat() {
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
  }
  void TearDown() override {
    freedoc(flat_);
    std::free(flat_);
    FoldDocTest::TearDown();
  }
  void lines(zitemtree* sec, zitem* list) {
    while (list != nullptr) {
      zitem* i = list;
      list = list->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(next_++);
      additemnode(flat_, i, sec, nullptr);
    }
  }
  zitemtree* section(zitemtree* parent, const char* name, int cls, int stroke = 0) {
    zitemtree* s = addsubsection(flat_, parent, name, next_, cls);
    next_ += 100;
    s->header->stroke = static_cast<int16_t>(stroke);
    return s;
  }
  void image(zitemtree* sec, float x, float y, float w) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_IMAGE);
    zimageitem* im = static_cast<zimageitem*>(it);
    im->itemnum = static_cast<uint16_t>(next_++);
    im->fourcorner = 1;
    im->corners[0] = {x, y};
    im->corners[1] = {x + w, y};
    im->corners[2] = {x, y + w};
    im->corners[3] = {x + w, y + w};
    additemnode(flat_, im, sec, nullptr);
  }
  // A flat carton of 100 x 100 with, as asked, a square printed on the
  // outside over (20, 20)-(60, 60) and a picture on the inside; besides
  // them a background colour and a clip group without picture, which
  // neither print on the faces.
  void flat(bool outside, bool inside, float x = 0) {
    lines(flat_->rootsection, foldtest::square(x, 0, 100));
    zitemtree* bg = section(flat_->rootsection, "BG", 1001, 10);
    lines(bg, foldtest::square(x, 0, 100));
    lines(section(flat_->rootsection, "CG", kSectionClassImages), foldtest::square(x + 5, 5, 10));
    if (outside) lines(section(flat_->rootsection, "ART", 1002, 10), foldtest::square(x + 20, 20, 40));
    if (inside) image(section(section(flat_->rootsection, "BACK", 17), "PIC", kSectionClassImages), x + 30, 30, 20);
  }
  static int count(const zitem* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
  }
  zdoc_tag* flat_ = nullptr;
  int next_ = 100;
};

TEST_F(SourcePrint, EachSideGivesItsOwnPrint) {
  const struct {
    bool outside, inside;
    int side1, side2, side3;
  } cases[] = {{true, false, 4, 0, 0}, {false, true, 0, 1, 0}, {true, true, 4, 1, 5}, {false, false, 0, 0, 0}};
  for (const auto& c : cases) {
    freedoc(flat_);
    startflat();
    flat(c.outside, c.inside);
    zfolddesign* d = design({foldtest::square(0, 0, 100)});
    d->sourcedoc = flat_;
    const int want[3] = {c.side1, c.side2, c.side3};
    for (int side = 1; side <= 3; ++side) {
      zitem* g = designprintgraphics(doc_, d, side);
      EXPECT_EQ(count(g), want[side - 1]) << c.outside << c.inside << " side " << side;
      if (side == 3 && g != nullptr) {
        // The outside's items lead.
        EXPECT_EQ(g->type, ITEM_LINE);
        const zitem* last = g;
        while (last->next != nullptr) last = last->next;
        EXPECT_EQ(last->type, ITEM_IMAGE);
      }
      idelitemlist_impl(&g);
    }
    freedesignlist(&state()->designlist, 0);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(SourcePrint, DesignsWithoutAFlatSourceOrOffThePrintHaveNone) {
  flat(true, true);
  zfolddesign* loose = design({foldtest::square(0, 0, 100)});
  zfolddesign* master = design({foldtest::square(0, 0, 100)});
  zfolddesign* copy = design({foldtest::square(0, 0, 100)});
  zfolddesign* beside = design({foldtest::square(200, 0, 100)});
  master->sourcedoc = beside->sourcedoc = flat_;
  copy->masterp = master;
  EXPECT_EQ(designprintgraphics(doc_, nullptr, 1), nullptr);
  EXPECT_EQ(designprintgraphics(doc_, loose, 1), nullptr);
  EXPECT_EQ(designprintgraphics(doc_, master, 4), nullptr);
  // Another piece of the same flat design lies beside the print.
  EXPECT_EQ(designprintgraphics(doc_, beside, 3), nullptr);
  // A copy prints as its master does.
  zitem* g = designprintgraphics(doc_, copy, 1);
  EXPECT_EQ(count(g), 4);
  idelitemlist_impl(&g);
  EXPECT_TRUE(msgok());
}

TEST_F(SourcePrint, PrintComesInTheFacesFrame) {
  // Drawn from the inside the design is turned over; drawn far off it is
  // moved to the origin, as the conversion lays its faces.
  const struct {
    float side, x;
    float facex, xmin, xmax;
  } cases[] = {{1, 0, 0, 20, 60}, {-1, 0, -100, -60, -20}, {1, -20000, -50, -30, 10}};
  for (const auto& c : cases) {
    freedoc(flat_);
    startflat();
    setrealvarbyname(flat_, "SIDE", c.side);
    flat(true, false, c.x);
    zfolddesign* d = design({foldtest::square(c.facex, c.x != 0 ? -50.0f : 0.0f, 100)});
    d->sourcedoc = flat_;
    zitem* g = designprintgraphics(doc_, d, 1);
    ASSERT_NE(g, nullptr) << c.side << " " << c.x;
    zsize_tag box{};
    itemlistextent(g, &box);
    EXPECT_NEAR(box.xmin, c.xmin, 1e-3) << c.side << " " << c.x;
    EXPECT_NEAR(box.xmax, c.xmax, 1e-3) << c.side << " " << c.x;
    idelitemlist_impl(&g);
    freedesignlist(&state()->designlist, 0);
  }
  clearmsg();
}

TEST_F(SourcePrint, FacesAndPrintTablesSeeTheWaitingPrint) {
  // One face of 10 x 10 with its outline section; print waiting on the
  // flat design makes a bare face pending, and a face showing a picture
  // enters the print table only while its flat design prints that side.
  lines(section(flat_->rootsection, "ART", 1002, 10), foldtest::square(2, 2, 6));
  zfolddesign* d = design({});
  zfoldface* f = sectionedface(d, foldtest::square(0, 0, 10));
  zitemtree* holder = f->facesection;
  EXPECT_EQ(classifyfaceprint(doc_, d, 0, false, f, nullptr), 0);
  d->sourcedoc = flat_;
  EXPECT_EQ(classifyfaceprint(doc_, d, 0, false, f, nullptr), 4);
  EXPECT_EQ(classifyfaceprint(doc_, d, 0, true, f, nullptr), 0);
  int pending = 0;
  largestprintface(doc_, d, false, 1, nullptr, &pending);
  EXPECT_EQ(pending, 1);

  zitemtree* group = addsubsection(doc_, addsubsection(doc_, holder, "PRINT", 300, 0), "F1", 100,
                                   kSectionClassImages);
  zitem* it = nullptr;
  allocitem(&it, ITEM_IMAGE);
  zimageitem* im = static_cast<zimageitem*>(it);
  im->itemnum = 200;
  im->fourcorner = 1;
  im->corners[0] = {0, 0};
  im->corners[1] = {10.5f, 0};
  im->corners[2] = {0, 10};
  im->corners[3] = {10.5f, 10};
  additemnode(doc_, im, group, nullptr);
  for (zdoc_tag* source : {flat_, static_cast<zdoc_tag*>(nullptr)}) {
    d->sourcedoc = source;
    zexporttables t;
    buildexporttables(doc_, true, &t);
    // The printed face has its entry whether or not the flat design still
    // gives the print graphics; the inside shows no print.
    EXPECT_EQ(t.outside.count, 1);
    EXPECT_EQ(t.outsideindex[0], 0);
    EXPECT_EQ(t.inside.count, 0);
    // The table's picture is the face's own and stays with it.
    if (t.outside.count == 1) {
      EXPECT_EQ(t.outside.entries[0].picture, im);
    }
    freeexporttables(&t);
  }
  clearmsg();
  dropsectionedface(d);
}

}  // namespace
