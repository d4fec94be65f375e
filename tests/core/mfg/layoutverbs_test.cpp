// One-ups of a layout: placement beside what the layer holds and as the
// design's grid, the renumbering of :L1 with its knife sections and stray
// items, and the one-up verbs on designs held in memory.
#include <gtest/gtest.h>

#include <string>

#include "../geom/geomcmdfixture.h"
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <filesystem>
#include <memory>

#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/itemtrees.h"
#include "core/model/selitems.h"
#include "core/cmds/measure.h"
#include "core/mfg/copytimes.h"
#include "core/mfg/includeddocs.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetnests.h"
#include "core/geom/itemends.h"
#include <tuple>
#include "core/model/doc.h"
#include "core/model/pastebuffer.h"
#include "core/model/plothints.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/transform.h"
#include "core/ws/wssave.h"
#include "core/model/searchlist.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

class LayoutOneUps : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    newlayoutdoc(&doc);
    initenviron(&doc, doc.rootsection, &view.workenv);
    const char* names[] = {"LAY.SHT1.SIZEX", "LAY.SHT1.SIZEY", "LAY.SHT1.LEFT",
                           "LAY.SHT1.RIGHT", "LAY.SHT1.TOP",   "LAY.SHT1.BOTTOM"};
    const float values[] = {1000, 700, 10, 10, 10, 10};
    for (int k = 0; k < 6; ++k) setrealvarbyname(&doc, names[k], values[k]);
  }
  // An embedded design of a w x h cut rectangle.
  zdoc_tag* design(const char* name, float w, float h) {
    zdoc_tag* d = addembeddoc(&doc, name);
    d->usecount = 0;
    d->rootsection = newnamedtreenode("");
    const float sq[5][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    for (int k = 0; k < 4; ++k)
      additemnode(d, line(100 + 100 * k, sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1]), d->rootsection, nullptr);
    initenviron(d, d->rootsection, &d->workenv);
    d->loaded = 1;
    return d;
  }
  zitemtree* l1() { return findsubsection(doc.rootsection, "L1"); }
  // The entry of :L1 of that name (one-ups and knife sections).
  zitemtree* oneup(const char* name) {
    char padded[10];
    std::memset(padded, ' ', 10);
    std::memcpy(padded, name, std::strlen(name));
    zitemtree* found = nullptr;
    foreachsectionentry(l1(), [&](zitemtree* n) {
      if (n->header != nullptr && std::memcmp(n->header->name, padded, 10) == 0) found = n;
    });
    return found;
  }
};

TEST_F(LayoutOneUps, SinglesGoLeftRightAboveOrOffTheSheet) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  EXPECT_EQ(placeoneups(&doc, box, false, 10, false, 10), 1);
  zitemtree* n1 = oneup("N1");
  ASSERT_NE(n1, nullptr);
  EXPECT_EQ(n1->firstnum, 100);
  EXPECT_NEAR(n1->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(n1->extent.ymin, 10, 1e-3);
  EXPECT_NEAR(n1->extent.xmax, 110, 1e-3);
  EXPECT_NEAR(n1->extent.ymax, 70, 1e-3);
  EXPECT_EQ(box->usecount, 1);
  // A design that fits to the right goes there; one that fits only above
  // goes to the left margin above; one that fits nowhere lands left of the
  // sheet.
  zdoc_tag* small = design("SMALL.QRD", 50, 30);
  EXPECT_EQ(placeoneups(&doc, small, false, 10, false, 10), 1);
  ASSERT_NE(oneup("N2"), nullptr);
  EXPECT_NEAR(oneup("N2")->extent.xmin, 120, 1e-3);
  EXPECT_NEAR(oneup("N2")->extent.ymin, 10, 1e-3);
  zdoc_tag* wide = design("WIDE.QRD", 900, 600);
  EXPECT_EQ(placeoneups(&doc, wide, false, 10, false, 10), 1);
  zitemtree* n3 = oneup("N3");
  ASSERT_NE(n3, nullptr);
  EXPECT_NEAR(n3->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(n3->extent.ymin, 80, 1e-3);
  zdoc_tag* tall = design("TALL.QRD", 950, 100);
  EXPECT_EQ(placeoneups(&doc, tall, false, 10, false, 10), 1);
  zitemtree* n4 = oneup("N4");
  ASSERT_NE(n4, nullptr);
  EXPECT_NEAR(n4->extent.xmax, 0, 1e-3);
  EXPECT_NEAR(n4->extent.ymin, 10, 1e-3);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(LayoutOneUps, GridOnlyIntoAnEmptyLayer) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  const char* names[] = {"DLAY.", "DLAY.NUMX", "DLAY.NUMY", "DLAY.BLDX", "DLAY.BLDY"};
  for (const char* n : names) definevarbyname(box, n);
  setrealvarbyname(box, "DLAY.NUMX", 3);
  setrealvarbyname(box, "DLAY.NUMY", 2);
  setrealvarbyname(box, "DLAY.BLDX", 5);
  setrealvarbyname(box, "DLAY.BLDY", 4);
  EXPECT_EQ(placeoneups(&doc, box, false, 10, true, 10), 6);
  // Rows bottom first, left to right in each row.
  const float expect[6][2] = {{10, 10}, {115, 10}, {220, 10}, {10, 74}, {115, 74}, {220, 74}};
  for (int k = 0; k < 6; ++k) {
    const std::string name = "N" + std::to_string(k + 1);
    zitemtree* n = oneup(name.c_str());
    ASSERT_NE(n, nullptr) << name;
    EXPECT_EQ(n->firstnum, 100 * (k + 1));
    EXPECT_NEAR(n->extent.xmin, expect[k][0], 1e-3) << name;
    EXPECT_NEAR(n->extent.ymin, expect[k][1], 1e-3) << name;
  }
  EXPECT_EQ(placeoneups(&doc, box, false, 10, true, 10), 1);
  EXPECT_NE(oneup("N7"), nullptr);
  EXPECT_EQ(oneup("N8"), nullptr);
}

TEST_F(LayoutOneUps, GrainAndSideTurnAndMirror) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  definevarbyname(&doc, "GRAIN");
  setrealvarbyname(&doc, "GRAIN", 1);
  definevarbyname(box, "GRAIN");
  setrealvarbyname(box, "GRAIN", 2);
  EXPECT_EQ(placeoneups(&doc, box, false, 10, false, 10), 1);
  zitemtree* n1 = oneup("N1");
  ASSERT_NE(n1, nullptr);
  // Turned: 60 across, 100 along, still on the margins.
  EXPECT_NEAR(n1->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(n1->extent.xmax, 70, 1e-3);
  EXPECT_NEAR(n1->extent.ymin, 10, 1e-3);
  EXPECT_NEAR(n1->extent.ymax, 110, 1e-3);
  bool turn = false, mirror = false;
  ztransform_tag t{};
  sidegraintransform(box, false, 1, -1, &turn, &mirror, &t);
  EXPECT_TRUE(turn);
  EXPECT_FALSE(mirror);
  EXPECT_EQ(t.m21, -1.0f);
  definevarbyname(box, "SIDE");
  setrealvarbyname(box, "SIDE", 1);
  sidegraintransform(box, true, 1, -1, &turn, &mirror, &t);
  EXPECT_FALSE(turn);
  EXPECT_TRUE(mirror);
  EXPECT_EQ(t.m11, -1.0f);
}

TEST_F(LayoutOneUps, RenumberingKeepsKnivesAndMovesStrayItems) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  for (int k = 0; k < 3; ++k) placeoneups(&doc, box, false, 10, false, 10);
  zitemtree* knife = addsection(l1(), "KNIFE1", 301);
  (void)knife;
  additemnode(&doc, line(350, 0, 0, 5, 0), l1(), nullptr);
  additemnode(&doc, line(360, 5, 0, 5, 5), l1(), nullptr);
  EXPECT_EQ(exec("LDELETE (L1,2)"), "      ");
  zitemtree* n2 = oneup("N2");
  ASSERT_NE(n2, nullptr);
  EXPECT_EQ(n2->firstnum, 200);
  EXPECT_NEAR(n2->extent.xmin, 230, 1e-3);
  zitemtree* k = oneup("KNIFE1");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->firstnum, 201);
  EXPECT_EQ(oneup("N3"), nullptr);
  EXPECT_EQ(lastitemnum(l1()), 201);
  // The two loose lines are one connected group in STRIP:U1, now waste.
  zitemtree* u1 = findsection(&doc, doc.rootsection, ":STRIP:U1");
  ASSERT_NE(u1, nullptr);
  zitemtree* as = findsubsection(u1, "AS1");
  ASSERT_NE(as, nullptr);
  EXPECT_EQ(as->header->classcode, 1000);
}

TEST_F(LayoutOneUps, MoveRecordsRunsAndCopiesStepTheTransform) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  EXPECT_EQ(exec("LCOPY (L1,1) TIMES 3 BY 10,0"), "      ");
  for (int k = 2; k <= 4; ++k) {
    zitemtree* n = oneup(("N" + std::to_string(k)).c_str());
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->extent.xmin, 10 + 10 * (k - 1), 1e-3);
  }
  EXPECT_EQ(exec("LMOVE (L1,1..2,4) BY 0,5"), "      ");
  EXPECT_NEAR(oneup("N1")->extent.ymin, 15, 1e-3);
  EXPECT_NEAR(oneup("N3")->extent.ymin, 10, 1e-3);
  EXPECT_NEAR(oneup("N4")->extent.ymin, 15, 1e-3);
}

TEST_F(LayoutOneUps, CopiesBeyondTheLayerFail) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  placeoneups(&doc, box, false, 10, false, 10);
  zitemtree* n2 = nullptr;
  unlinkitembynum(l1(), 200, &n2);
  n2->firstnum = n2->lastnum = 29800;
  ijointree_impl(n2, l1());
  EXPECT_EQ(exec("LCOPY (L1,1) TIMES 2 BY 0,0"), "      ");
  EXPECT_EQ(lastitemnum(l1()), 30000);
  EXPECT_EQ(exec("LCOPY (L1,1) BY 0,0"), "UILSPA");
  EXPECT_EQ(lastitemnum(l1()), 30000);
}

TEST_F(LayoutOneUps, IncludingTheLayoutItselfIsRefused) {
  std::snprintf(doc.docfilename, sizeof doc.docfilename, "%s", "SHEET.QRD");
  design("BOX.QRD", 100, 60);
  placeoneups(&doc, doc.docchainnext, false, 10, false, 10);
  EXPECT_EQ(exec("LINCLUDE \"SHEET.QRD\""), "NEMBED");
  EXPECT_EQ(exec("LREPLACE (L1,1) FILE \"sheet.qrd\""), "NEMBED");
  EXPECT_NE(doc.rootsection, nullptr);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_EQ(oneup("N1")->header->placement->document, doc.docchainnext);
}

TEST_F(LayoutOneUps, AFileThatCannotBeReadLeavesNoNewDesign) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  EXPECT_NE(exec("LINCLUDE \"/nonexistent/NEW.QRD\""), "      ");
  EXPECT_EQ(igetdocdata1_impl(&doc, "NEW.QRD"), nullptr);
  // An embedded design read again from a missing file stays, empty.
  EXPECT_NE(exec("LINCLUDE \"/nonexistent/BOX.QRD\""), "      ");
  EXPECT_EQ(igetdocdata1_impl(&doc, "BOX.QRD"), box);
  EXPECT_EQ(box->rootsection, nullptr);
  std::string longname(300, 'A');
  EXPECT_EQ(exec("LINCLUDE \"" + longname + "\""), "UITBUF");
}

TEST_F(LayoutOneUps, ReplacementNames) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"A.dwg", "A.QRD"}, {"B.mfg", "B.mfg"}, {"C", "C.QRD"}, {"D.QRD", "D.QRD"}};
  for (const auto& c : cases) {
    char name[260];
    std::snprintf(name, sizeof name, "%s", c.in);
    replacementname(name, sizeof name);
    EXPECT_STREQ(name, c.out);
  }
}

TEST_F(LayoutOneUps, ChangedFilesAreReportedOnceAcknowledgedTimesPass) {
  const std::string path = ::testing::TempDir() + "/CHANGED.QRD";
  { std::ofstream(path) << "x"; }
  struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
  definevarbyname(&doc, "LAY.FIL1.");
  definevarbyname(&doc, "LAY.FIL2.");
  for (const char* v : {"LAY.FIL1.ONAME$", "LAY.FIL1.TIME$", "LAY.FIL1.TIMEM$", "LAY.FIL2.ONAME$"})
    definevarbyname(&doc, v);
  settextvarbyname(&doc, "LAY.FIL1.ONAME$", path.c_str());
  settextvarbyname(&doc, "LAY.FIL1.TIME$", "1600000000");
  settextvarbyname(&doc, "LAY.FIL1.TIMEM$", "1700000000");
  settextvarbyname(&doc, "LAY.FIL2.ONAME$", path.c_str());
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  zchangedfile records[4]{};
  // Acknowledged at its time: not reported; the record without TIME$ is
  // given the time now and not reported either.
  EXPECT_EQ(icheckincludeddoctimes(&doc, 4, records), 0);
  EXPECT_TRUE(varexists(&doc, "LAY.FIL2.TIME$"));
  times[0].tv_sec = times[1].tv_sec = 1700000001;
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
  ASSERT_EQ(icheckincludeddoctimes(&doc, 4, records), 1);
  EXPECT_STREQ(records[0].fullname, path.c_str());
  EXPECT_EQ(records[0].included, 1600000000);
  EXPECT_EQ(records[0].modified, 1700000001);
  EXPECT_EQ(isavelastmodifieddate(&doc, 1, records), 1);
  EXPECT_EQ(textvar("LAY.FIL1.TIMEM$"), "1700000001");
  EXPECT_EQ(icheckincludeddoctimes(&doc, 4, records), 0);
  std::remove(path.c_str());
}

TEST_F(LayoutOneUps, FileRecordsFollowTheOneUps) {
  zdoc_tag* a = design("A.QRD", 100, 60);
  zdoc_tag* b = design("B.QRD", 50, 30);
  design("UNUSED.QRD", 10, 10);
  placeoneups(&doc, b, false, 10, false, 10);
  placeoneups(&doc, a, false, 10, false, 10);
  placeoneups(&doc, b, false, 10, false, 10);
  definevarbyname(&doc, "LAY.FIL1.");
  definevarbyname(&doc, "LAY.FIL1.NAME$");
  definevarbyname(&doc, "LAY.FIL1.TIME$");
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "b.qrd");
  settextvarbyname(&doc, "LAY.FIL1.TIME$", "123");
  definevarbyname(&doc, "LAY.FIL2.");
  definevarbyname(&doc, "LAY.FIL2.NAME$");
  settextvarbyname(&doc, "LAY.FIL2.NAME$", "GONE.QRD");
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  ifixlayrecord(&doc);
  // Chain order: A (one one-up), B (two, with its record's time).
  EXPECT_EQ(var("LAY.N1UPS"), 2);
  EXPECT_EQ(textvar("LAY.FIL1.NAME$"), "A.QRD");
  EXPECT_EQ(var("LAY.FIL1.NG1"), 1);
  EXPECT_EQ(var("LAY.FIL1.NS1"), 1);
  EXPECT_EQ(textvar("LAY.FIL2.NAME$"), "B.QRD");
  EXPECT_EQ(var("LAY.FIL2.NG1"), 2);
  EXPECT_EQ(textvar("LAY.FIL2.TIME$"), "123");
  zselection sel{};
  EXPECT_EQ(igetlayinclsel(&doc, "b.qrd", &sel), 2);
  ASSERT_NE(sel.refs, nullptr);
  ASSERT_NE(sel.refs->ranges, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 100);
  ASSERT_NE(sel.refs->ranges->next, nullptr);
  EXPECT_EQ(sel.refs->ranges->next->from, 300);
  char name[264];
  EXPECT_EQ(icheckl1samefile(&doc, sel.refs, name), 1);
  EXPECT_STREQ(name, "B.QRD");
  EXPECT_EQ(icountl1oneup(&doc, "B.QRD", 0), 2);
  idelselitemlst_impl(&sel.refs);
  zenviron l1env{};
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselitemref* all = makeselitemrefrange(&l1env, 100, 300);
  EXPECT_EQ(icheckl1samefile(&doc, all, name), 2);
  int item = -1;
  EXPECT_EQ(icheckl1sameitem(&doc, all, 1, name, &item, nullptr), 2);
  idelselitemlst_impl(&all);
  zsize_tag box{};
  EXPECT_EQ(igetoneupsize(&doc, "A.QRD", &box, 0), 1);
  EXPECT_NEAR(box.xmax - box.xmin, 100, 1e-3);
  // A file that cannot be read has an extent of zeros; only a document
  // that cannot be made answers 0.
  box.xmax = 5;
  EXPECT_EQ(igetoneupsize(&doc, "/nonexistent/NONE.QRD", &box, 1), 1) << "a file that cannot be opened";
  EXPECT_EQ(box.xmin, 0.0f);
  EXPECT_EQ(box.xmax, 0.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(LayoutOneUps, IncludingAnOpenDesignCopiesIt) {
  zdoc_tag design{};
  initdoc(&design);
  std::snprintf(design.docfilename, sizeof design.docfilename, "%s", "/some/where/OPEN.QRD");
  design.rootsection = newnamedtreenode("");
  additemnode(&design, line(100, 0, 0, 100, 0), design.rootsection, nullptr);
  additemnode(&design, line(200, 100, 0, 100, 60), design.rootsection, nullptr);
  EXPECT_EQ(ilincludedoc(&doc, &design, 0, 0, 0, 10, 10, 0, 0.254f, 0), 1);
  zdoc_tag* embedded = igetdocdata1_impl(&doc, "OPEN.QRD");
  ASSERT_NE(embedded, nullptr);
  EXPECT_NE(embedded, &design);
  EXPECT_NE(embedded->rootsection, design.rootsection);
  EXPECT_EQ(embedded->usecount, 1);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_NEAR(oneup("N1")->extent.xmin, 10, 1e-3);
  // Included again after another design, the copy is renewed in its place:
  // the design after it stays in the layout's chain.
  zdoc_tag other{};
  initdoc(&other);
  std::snprintf(other.docfilename, sizeof other.docfilename, "%s", "OTHER.QRD");
  other.rootsection = newnamedtreenode("");
  additemnode(&other, line(100, 0, 0, 50, 0), other.rootsection, nullptr);
  EXPECT_EQ(ilincludedoc(&doc, &other, 0, 0, 0, 10, 10, 0, 0.254f, 0), 1);
  design.unitscale = 25.4f;
  EXPECT_EQ(ilincludedoc(&doc, &design, 0, 0, 0, 10, 10, 0, 0.254f, 0), 1);
  EXPECT_EQ(igetdocdata1_impl(&doc, "OPEN.QRD"), embedded);
  EXPECT_FLOAT_EQ(embedded->unitscale, 25.4f);
  EXPECT_STREQ(embedded->docfilename, "OPEN.QRD");
  EXPECT_EQ(embedded->docchaintop, &doc);
  zdoc_tag* copy = igetdocdata1_impl(&doc, "OTHER.QRD");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &doc);
  EXPECT_EQ(embedded->usecount, 2);
  freedoc(&other);
  freedoc(&design);
}

// An open layout included as a design brings copies of its own designs:
// nothing the layout shows belongs to the open one, which may be closed.
TEST_F(LayoutOneUps, IncludingAnOpenLayoutBringsCopiesOfItsDesigns) {
  zdoc_tag gang{};
  initdoc(&gang);
  gang.loaded = 1;
  newlayoutdoc(&gang);
  std::snprintf(gang.docfilename, sizeof gang.docfilename, "%s", "GANG.MFG");
  for (const char* name : {"LAY.SHT1.SIZEX", "LAY.SHT1.SIZEY"}) setrealvarbyname(&gang, name, 500);
  zdoc_tag* part = addembeddoc(&gang, "PART.QRD");
  part->usecount = 0;
  part->rootsection = newnamedtreenode("");
  additemnode(part, line(100, 0, 0, 80, 0), part->rootsection, nullptr);
  additemnode(part, line(200, 80, 0, 80, 40), part->rootsection, nullptr);
  initenviron(part, part->rootsection, &part->workenv);
  part->loaded = 1;
  ASSERT_EQ(placeoneups(&gang, part, false, 10, false, 10), 1);
  setrealvarbyname(&gang, "LAY.N1UPS", 1);
  ASSERT_EQ(getroundvarbyname(&gang, "LAY.N1UPS"), 1);
  clearmsg();
  auto members = [&](const char* name) {
    int n = 0;
    for (zdoc_tag* d = doc.docchainnext; d != nullptr; d = d->docchainnext) n += samedesignname(d->docfilename, name);
    return n;
  };
  auto shown = [](zdoc_tag* layout) {
    zdoc_tag* found = nullptr;
    foreachsectionentry(findsubsection(layout->rootsection, "L1"), [&](zitemtree* n) {
      if (n->header != nullptr && n->header->placement != nullptr) found = n->header->placement->document;
    });
    return found;
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(ilincludedoc(&doc, &gang, 0, 0, 0, 10, 10, 0, 0.254f, 0), 1);
    zdoc_tag* included = igetdocdata1_impl(&doc, "GANG.MFG");
    zdoc_tag* copy = igetdocdata1_impl(&doc, "PART.QRD");
    ASSERT_NE(included, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, part);
    EXPECT_EQ(included->docchainnext, copy);
    EXPECT_EQ(copy->docchaintop, &doc);
    EXPECT_EQ(shown(included), copy);
    EXPECT_EQ(copy->usecount, 1);
    EXPECT_EQ(part->usecount, 1);
    EXPECT_EQ(included->usecount, round);
    EXPECT_EQ(members("PART.QRD"), 1) << "included again, the old copy goes";
  }
  freedoc(&gang);
  EXPECT_EQ(shown(igetdocdata1_impl(&doc, "GANG.MFG")), igetdocdata1_impl(&doc, "PART.QRD"));
}

TEST_F(LayoutOneUps, DesignsReadWithAReplacementTakeOverThoseOfTheirName) {
  zdoc_tag* a = design("PART.QRD", 100, 60);
  ASSERT_EQ(placeoneups(&doc, a, false, 10, false, 10), 1);
  zdoc_tag* r = design("R.QRD", 50, 50);
  // A design of the same name read after the replacement, as a layout's
  // own designs come with it.
  auto* b = static_cast<zdoc_tag*>(std::malloc(sizeof(zdoc_tag)));
  initdoc(b);
  std::snprintf(b->docfilename, sizeof b->docfilename, "%s", "part.qrd");
  b->docchaintop = &doc;
  r->docchainnext = b;
  mergeduplicatedocs(&doc, r, nullptr);
  EXPECT_EQ(oneup("N1")->header->placement->document, b);
  EXPECT_EQ(b->usecount, 1);
  EXPECT_EQ(igetdocdata1_impl(&doc, "PART.QRD"), b);
  int members = 0;
  for (zdoc_tag* d = doc.docchainnext; d != nullptr; d = d->docchainnext) ++members;
  EXPECT_EQ(members, 2);
}

TEST_F(LayoutOneUps, AOneUpWithoutExtentKeepsItsNumberFromTheNextOne) {
  // A block brought in with a drawing places a design whose tree has no
  // extent yet: the layer's box is empty, its member is still there.
  placeoneups(&doc, design("BLOCK.QRD", 100, 50), false, 10, false, 10);
  zitemtree* block = oneup("N1");
  ASSERT_NE(block, nullptr);
  block->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  l1()->extent = block->extent;
  ASSERT_TRUE(treenodeempty(l1()));
  EXPECT_EQ(placeoneups(&doc, design("BOX.QRD", 100, 60), false, 10, false, 10), 1);
  zitemtree* box = oneup("N2");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->firstnum, 200);
  // No two members share a number.
  int hundreds = 0;
  foreachsectionentry(l1(), [&](zitemtree* n) { hundreds += n->firstnum == 100 ? 1 : 0; });
  EXPECT_EQ(hundreds, 1);
}

TEST_F(LayoutOneUps, ShrinkingTheSheetPutsTheOneUpsOnItsMargins) {
  zdoc_tag* box = design("BOX.QRD", 500, 400);
  placeoneups(&doc, box, false, 10, false, 10);
  ztransform_tag t = identitytrans;
  t.tx = 120;
  t.ty = 80;
  zitemtree* n1 = oneup("N1");
  ASSERT_NE(n1, nullptr);
  n1->header->placement->transform = t;
  includeextent(box, n1, n1->header->placement);
  updateancestors(n1);
  EXPECT_EQ(iShrinkSheet(&doc, 1, 1), 1);
  EXPECT_NEAR(oneup("N1")->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(oneup("N1")->extent.ymin, 10, 1e-3);
  EXPECT_EQ(var("LAY.SHT1.SIZEX"), 520);
  EXPECT_EQ(var("LAY.SHT1.SIZEY"), 420);
  EXPECT_EQ(var("LAY.SHT1.LEFT"), 10);
}

TEST_F(LayoutOneUps, DesignsAddedOncePutTurnedAndCleared) {
  const std::string dir = ::testing::TempDir();
  {
    zdoc_tag file{};
    initdoc(&file);
    file.loaded = 1;
    file.rootsection = newnamedtreenode("");
    const float sq[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&file, line(100 + 100 * k, sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1]), file.rootsection,
                  nullptr);
    initenviron(&file, file.rootsection, &file.workenv);
    definevarbyname(&file, "GRAIN");
    setrealvarbyname(&file, "GRAIN", 2);
    pushdocview(&file, nullptr);
    ASSERT_EQ(savedesignfile(&file, (dir + "/ADDED.QRD").c_str(), 0), 1) << code();
    popdocview();
    freedoc(&file);
  }
  ASSERT_TRUE(msgok()) << code();
  const int index = iAddDesignToLayout(&doc, (dir + "/ADDED.QRD").c_str(), 0.254f);
  ASSERT_EQ(index, 1) << code();
  EXPECT_EQ(var("LAY.N1UPS"), 1);
  EXPECT_EQ(iAddDesignToLayout(&doc, (dir + "/../" + dir.substr(dir.find_last_of('/') + 1) + "/added.qrd").c_str(),
                               0.254f),
            1);
  EXPECT_EQ(var("LAY.N1UPS"), 1);
  EXPECT_EQ(textvar("LAY.FIL1.NAME$"), "ADDED.QRD");
  EXPECT_EQ(iAddDesignToLayout(&doc, "/nonexistent/OTHER.QRD", 0.254f), 0);
  EXPECT_EQ(igetdocdata1_impl(&doc, "OTHER.QRD"), nullptr);
  // The layout's grain differs: the one-up is turned by -90 degrees.
  definevarbyname(&doc, "GRAIN");
  setrealvarbyname(&doc, "GRAIN", 1);
  EXPECT_EQ(iPutOneupOnSheet(&doc, 1, 3, 200, 100, 0, 1), 1);
  zitemtree* n1 = oneup("N1");
  ASSERT_NE(n1, nullptr);
  EXPECT_EQ(n1->header->classcode, 3);
  EXPECT_NEAR(n1->header->placement->transform.m12, 1, 1e-5);
  EXPECT_NEAR(n1->header->placement->transform.m21, -1, 1e-5);
  EXPECT_NEAR(n1->extent.xmin, 200, 1e-3);
  EXPECT_NEAR(n1->extent.ymin, 100, 1e-3);
  EXPECT_NEAR(n1->extent.xmax, 260, 1e-3);
  EXPECT_EQ(var("LAY.FIL1.NG1"), 1);
  // Station 1 at -90 tips the count: the layer turns by +90 about its lower
  // left corner.
  EXPECT_NE(irotatesheetlayout(&doc), 0);
  EXPECT_NEAR(oneup("N1")->extent.xmin, 200, 1e-3);
  EXPECT_NEAR(oneup("N1")->extent.ymin, 100, 1e-3);
  EXPECT_NEAR(oneup("N1")->extent.xmax, 300, 1e-3);
  EXPECT_EQ(iClearSheet(&doc), 1);
  EXPECT_TRUE(treenodeempty(l1()));
  EXPECT_NE(irotatesheetlayout(&doc), 0);
  EXPECT_TRUE(treenodeempty(l1()));
  EXPECT_EQ(var("LAY.FIL1.NG1"), 0);
  EXPECT_TRUE(varexists(&doc, "LAY.FIL1.NAME$"));
  std::remove((dir + "/ADDED.QRD").c_str());
}

// A design with nothing to place puts no one-up, and the one-up placed last
// before keeps its place and print item.
TEST_F(LayoutOneUps, PuttingADesignWithoutExtentLeavesTheLastOneUpAlone) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  ASSERT_EQ(placeoneups(&doc, box, false, 10, false, 10), 1);
  zitemtree* n1 = oneup("N1");
  ASSERT_NE(n1, nullptr);
  const ztransform_tag before = n1->header->placement->transform;
  const int16_t item = n1->header->classcode;
  zdoc_tag* empty = addembeddoc(&doc, "EMPTY.QRD");
  empty->rootsection = newnamedtreenode("");
  initenviron(empty, empty->rootsection, &empty->workenv);
  empty->loaded = 1;
  for (const char* n : {"LAY.FIL1.", "LAY.FIL1.NAME$"}) definevarbyname(&doc, n);
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "EMPTY.QRD");
  EXPECT_EQ(iPutOneupOnSheet(&doc, 1, 5, 300, 300, 30, 0), 0);
  EXPECT_TRUE(msgok()) << code();
  n1 = oneup("N1");
  ASSERT_NE(n1, nullptr);
  EXPECT_EQ(n1->header->placement->document, box);
  EXPECT_EQ(n1->header->classcode, item);
  EXPECT_EQ(n1->header->placement->transform.tx, before.tx);
  EXPECT_EQ(n1->header->placement->transform.m11, before.m11);
  EXPECT_EQ(oneup("N2"), nullptr);
}

TEST_F(LayoutOneUps, ManualNestsNeedALeaderInTheColumn) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  for (const char* n : {"DLAY.", "DLAY.NUMX", "DLAY.NUMY", "DLAY.BLDX", "DLAY.BLDY"}) definevarbyname(box, n);
  setrealvarbyname(box, "DLAY.NUMX", 2);
  setrealvarbyname(box, "DLAY.NUMY", 3);
  ASSERT_EQ(placeoneups(&doc, box, false, 10, true, 10), 6);
  zenviron l1env{};
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  struct {
    int from, to, specify, move;
  } cases[] = {{100, 100, 3, 1}, {300, 300, 1, 1}, {500, 500, 1, 1}, {100, 300, 2, 2}, {50, 60, 0, 0}};
  for (const auto& k : cases) {
    zselection pick{20, makeselitemrefrange(&l1env, k.from, k.to)};
    EXPECT_EQ(iILcheckspecifynest(&doc, &pick), k.specify) << k.from << ".." << k.to;
    EXPECT_EQ(iILcheckmovenest(&doc, &pick), k.move) << k.from << ".." << k.to;
    pick.mode = 19;
    EXPECT_EQ(iILcheckspecifynest(&doc, &pick), 0);
    idelselitemlst_impl(&pick.refs);
  }
  EXPECT_EQ(iILgetnmannests(&doc), 0);
  char a[264], b[264];
  EXPECT_EQ(iILgetmannesttext(&doc, 0, a, b), 0);
  EXPECT_EQ(iILdeletemannest(&doc, 0), 0);
}

// The size of selected one-ups is that of their cutting lines as they stand
// on the sheet: a turned triangle does not count its box's corners, and a
// crease beside it does not count.
TEST_F(LayoutOneUps, SelectedOneUpsMeasureTheirCuttingLinesOnTheSheet) {
  zdoc_tag* tri = design("TRI.QRD", 10, 10);
  ideletetree_impl(&tri->rootsection);
  tri->rootsection = newnamedtreenode("");
  const float p[4][2] = {{0, 0}, {100, 0}, {0, 100}, {0, 0}};
  for (int k = 0; k < 3; ++k)
    additemnode(tri, line(100 + 100 * k, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]), tri->rootsection, nullptr);
  zitem* crease = line(400, 0, 150, 100, 150);
  ashdr(crease)->typecode = 2;
  additemnode(tri, crease, tri->rootsection, nullptr);
  initenviron(tri, tri->rootsection, &tri->workenv);
  ASSERT_EQ(placeoneups(&doc, tri, false, 10, false, 10), 1);
  zplacement* placed = oneup("N1")->header->placement;
  const float c = std::sqrt(0.5f);
  placed->transform = ztransform_tag{500, 200, c, -c, c, c};
  zenviron l1env{};
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselitemref* one = makeselitemrefrange(&l1env, 100, 100);
  zsize_tag box{};
  EXPECT_EQ(igetl1selsize(&doc, one, &box), 1);
  EXPECT_NEAR(box.xmin, 500 - 100 * c, 1e-2);
  EXPECT_NEAR(box.xmax, 500 + 100 * c, 1e-2);
  EXPECT_NEAR(box.ymin, 200, 1e-2);
  EXPECT_NEAR(box.ymax, 200 + 100 * c, 1e-2);
  idelselitemlst_impl(&one);
}

// Every one-up under the point may snap it, not only the first twenty hit:
// the nearest line wins wherever its one-up stands in the layer.
TEST_F(LayoutOneUps, APickSnapsToTheNearestLineOfAnyOneUp) {
  auto creased = [&](const char* name, float x) {
    zdoc_tag* d = design(name, 100, 60);
    zitem* crease = line(900, x, 10, x, 50);
    ashdr(crease)->typecode = 2;
    additemnode(d, crease, d->rootsection, nullptr);
    return d;
  };
  zdoc_tag* a = creased("A.QRD", 50);
  zdoc_tag* b = creased("B.QRD", 51);
  for (int k = 0; k < 20; ++k) ASSERT_EQ(placeoneups(&doc, a, true, 10, false, 10), 1);
  ASSERT_EQ(placeoneups(&doc, b, true, 10, false, 10), 1);
  const zcoord_tag p{51.5f, 30};
  zcoord_tag pickup{}, snapped{};
  EXPECT_EQ(igetlaypickuppt(&doc, &p, 3, 4, 0, 2, &pickup, &snapped), 1);
  EXPECT_NEAR(snapped.x, 51, 1e-3);
  EXPECT_NEAR(snapped.y, 30, 1e-3);
}

// In mode 1 a pick near an arc of a one-up snaps to the middle of the arc
// itself, not to the middle of its chord.
TEST_F(LayoutOneUps, APickInModeOneSnapsToTheMiddleOfAnArc) {
  zdoc_tag* d = design("ROUND.QRD", 100, 60);
  // The upper half of a circle of radius 10 about (50, 30).
  zlineitem* a = asline(line(500, 60, 30, 40, 30));
  a->geom.radius = 10;
  a->geom.centrex = 50;
  a->geom.centrey = 30;
  a->geom.sweep = 3.14159265f;
  a->geom.length = 10 * 3.14159265f;
  additemnode(d, a, d->rootsection, nullptr);
  ASSERT_EQ(placeoneups(&doc, d, false, 10, false, 10), 1);
  const ztransform_tag& t = oneup("N1")->header->placement->transform;
  // Near the arc at a quarter of its way round, well inside the outline.
  const float c = std::sqrt(0.5f);
  zcoord_tag p{};
  transpoint(50 + 10.5f * c, 30 + 10.5f * c, &t, &p);
  zcoord_tag pickup{}, snapped{}, top{};
  EXPECT_EQ(igetlaypickuppt(&doc, &p, 3, 4, 1, 2, &pickup, &snapped), 1);
  transpoint(50, 40, &t, &top);
  EXPECT_NEAR(snapped.x, top.x, 1e-3);
  EXPECT_NEAR(snapped.y, top.y, 1e-3);
  // Mode 0 keeps the point's own projection onto the arc.
  EXPECT_EQ(igetlaypickuppt(&doc, &p, 3, 4, 0, 2, &pickup, &snapped), 1);
  zcoord_tag onarc{};
  transpoint(50 + 10 * c, 30 + 10 * c, &t, &onarc);
  EXPECT_NEAR(snapped.x, onarc.x, 1e-3);
  EXPECT_NEAR(snapped.y, onarc.y, 1e-3);
}

// On a layout of kind 6 the designs' lines are those of the type range:
// a pick near one snaps to it, as the drag and the extent of a selection
// read the same lines.
TEST_F(LayoutOneUps, APickOnALayoutOfKindSixSnapsToTheTypeRange) {
  zdoc_tag* d = design("RANGE.QRD", 100, 60);
  zitem* inner = line(500, 20, 30, 80, 30);
  ashdr(inner)->typecode = 105;
  additemnode(d, inner, d->rootsection, nullptr);
  ASSERT_EQ(placeoneups(&doc, d, false, 10, false, 10), 1);
  doc.docmode = 6;
  const ztransform_tag& t = oneup("N1")->header->placement->transform;
  zcoord_tag p{}, want{};
  transpoint(50, 30.5f, &t, &p);
  transpoint(50, 30, &t, &want);
  zcoord_tag pickup{}, snapped{};
  EXPECT_EQ(igetlaypickuppt(&doc, &p, 3, 4, 0, 2, &pickup, &snapped), 1);
  EXPECT_NEAR(snapped.x, want.x, 1e-3);
  EXPECT_NEAR(snapped.y, want.y, 1e-3);
}

// A drag never asks for more copies than the one-up numbers left: with 290
// one-ups on the sheet and four of them selected, two copies at most.
TEST_F(LayoutOneUps, ADragCopiesNoMoreThanTheOneUpNumbersLeft) {
  zdoc_tag* small = design("SMALL.QRD", 5, 5);
  for (int k = 0; k < 290; ++k) ASSERT_EQ(placeoneups(&doc, small, false, 1, false, 1), 1);
  zenviron l1env{};
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselitemref* four = makeselitemrefrange(&l1env, 100, 400);
  zcopytimes rec{};
  icalccopytimes_impl(four, 20, 0, &rec);
  EXPECT_EQ(rec.count, 4);
  const float far[2] = {5000, 0};
  EXPECT_EQ(indragcopytimes_impl(&rec, far), 2);
  // A step of nothing gives no copies and the identity frame.
  icalccopytimes_impl(four, 0, 0, &rec);
  EXPECT_EQ(rec.direction.x, 1.0f);
  EXPECT_EQ(rec.direction.y, 0.0f);
  EXPECT_EQ(indragcopytimes_impl(&rec, far), 0);
  freecopytimes(&rec);
  idelselitemlst_impl(&four);
}

TEST_F(LayoutOneUps, PickHelpers) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  placeoneups(&doc, box, false, 10, false, 10);
  EXPECT_EQ(igetlaylastitem(&doc), 200);
  EXPECT_EQ(igetsheetitemnum(&doc), 0);  // nothing follows the sheet
  zenviron l1env{};
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselitemref* both = makeselitemrefrange(&l1env, 100, 200);
  zsize_tag box2{};
  EXPECT_EQ(igetl1selsize(&doc, both, &box2), 1);
  EXPECT_NEAR(box2.xmin, 10, 1e-3);
  EXPECT_NEAR(box2.xmax, 220, 1e-3);
  idelselitemlst_impl(&both);
  // Near the top edge of N1 (y 70): snapped onto it, picked up gapy beyond.
  zcoord_tag p{40, 70.5f}, pickup{}, snapped{};
  const int r = igetlaypickuppt(&doc, &p, 3, 4, 0, 2, &pickup, &snapped);
  EXPECT_EQ(r, 2);
  EXPECT_NEAR(snapped.x, 40, 1e-3);
  EXPECT_NEAR(snapped.y, 70, 1e-3);
  EXPECT_NEAR(std::fabs(pickup.y - 70), 4, 1e-3);
  EXPECT_NEAR(pickup.x, 40, 1e-3);
  // Mode 1 snaps to the middle of the line.
  EXPECT_EQ(igetlaypickuppt(&doc, &p, 3, 4, 1, 2, &pickup, &snapped), 2);
  EXPECT_NEAR(snapped.x, 60, 1e-3);
  zcoord_tag far{500, 500};
  EXPECT_EQ(igetlaypickuppt(&doc, &far, 3, 4, 0, 2, &pickup, &snapped), 0);
  EXPECT_EQ(pickup.x, 500);
  // The selection of what a copy added; an open last range takes no more.
  zselection sel{};
  isetlaycopysel(&doc, 100, &sel);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.mode, 20);
  EXPECT_EQ(sel.refs->ranges->from, 200);
  EXPECT_EQ(sel.refs->ranges->to, 200);
  iaddlaycopysel(&doc, 0, &sel);
  ASSERT_NE(sel.refs->next, nullptr);
  sel.refs->next->ranges->to = kNoItemAbove;
  iaddlaycopysel(&doc, 0, &sel);
  EXPECT_EQ(sel.refs->next->next, nullptr);
  idelselitemlst_impl(&sel.refs);
  // Mirrored about its own centre line: it stays where it was.
  ireverse1upside(&doc, box, 0);
  zitemtree* n1 = oneup("N1");
  EXPECT_EQ(n1->header->placement->transform.m11, -1.0f);
  includeextent(box, n1, n1->header->placement);
  EXPECT_NEAR(n1->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(n1->extent.xmax, 110, 1e-3);
  ireverse1upside(&doc, box, 1);
  EXPECT_EQ(oneup("N1")->header->placement->transform.m11, 1.0f);
  EXPECT_EQ(oneup("N2")->header->placement->transform.m11, -1.0f);
}

TEST_F(LayoutOneUps, OneUpsFollowTheirEditedDesign) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  EXPECT_EQ(oneuplayoutcount(box), 0);
  placeoneups(&doc, box, false, 10, false, 10);
  EXPECT_EQ(oneuplayoutcount(box), 1);
  EXPECT_EQ(oneuplayoutcount(&doc), 1);
  additemnode(box, line(900, 100, 60, 150, 60), box->rootsection, nullptr);
  updateoneuplayout(box, &view);
  EXPECT_NEAR(oneup("N1")->extent.xmax, 160, 1e-3);
  EXPECT_NEAR(l1()->extent.xmax, 160, 1e-3);
}

// PASTE of an entry taken from a layout: the designs of its sheet layer
// become one-ups, its other layers arrive as a copy without the sheet layer.
TEST_F(LayoutOneUps, PasteOfALayoutEntryKeepsItsOtherLayers) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  zitemtree* entry = newpasteentry(&doc, 1);
  ASSERT_NE(entry, nullptr);
  zitemtree* sheet = addsection(entry, "L1", 100);
  zitem* item = newsectionitem();
  zsectionitem* si = assection(item);
  std::memcpy(si->name, "N1        ", 10);
  si->include = 1;
  si->itemnum = 100;
  si->placement = identitytrans;
  addincludenode(item, box, sheet);
  ideleteitem_impl(&item);
  zitemtree* die = addsection(entry, "DIE", 200);
  additemnode(&doc, line(100, 0, 0, 50, 0), die, nullptr);
  view.curitem = 500;
  ASSERT_EQ(exec("PASTE 1 ITEMREF (5)"), "      ");
  EXPECT_NE(oneup("N1"), nullptr);
  zitemtree* copy = findsubsection(doc.rootsection, "C5");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(findsubsection(copy, "DIE"), nullptr);
  EXPECT_EQ(findsubsection(copy, "L1"), nullptr);
}

// The rule length of a sheet counts every one-up on it, whatever class its
// placement carries.
TEST_F(LayoutOneUps, SheetRuleLengthCountsEveryOneUp) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_NEAR(icalclinelength_impl(""), 320.0f, 1e-3);
  oneup("N1")->header->classcode = 4;
  EXPECT_NEAR(icalclinelength_impl(""), 320.0f, 1e-3);
  EXPECT_NEAR(icalclinelength_impl("2"), 0.0f, 1e-3);
}

TEST_F(LayoutOneUps, PastedDesignsBecomeTheNextOneUps) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  zitemtree* pasted = addsection(doc.rootsection, "PASTE", 900);
  zitemtree* inner = addsection(pasted, "P1", 100);
  for (int k = 0; k < 2; ++k) {
    zitem* item = newsectionitem();
    zsectionitem* si = assection(item);
    std::memcpy(si->name, "I         ", 10);
    si->include = 1;
    si->itemnum = static_cast<uint16_t>(100 + 100 * k);
    si->typecode = 4;
    si->placement = identitytrans;
    si->placement.tx = 300.0f * static_cast<float>(k);
    addincludenode(item, box, inner);
    ideleteitem_impl(&item);
  }
  ztransform_tag t = identitytrans;
  t.ty = 100;
  EXPECT_EQ(numberpastedoneups(&doc, pasted, t), 2);
  ASSERT_NE(oneup("N2"), nullptr);
  ASSERT_NE(oneup("N3"), nullptr);
  EXPECT_EQ(oneup("N3")->firstnum, 300);
  EXPECT_EQ(oneup("N3")->header->classcode, 4);
  EXPECT_NEAR(oneup("N3")->extent.xmin, 300, 1e-3);
  EXPECT_NEAR(oneup("N3")->extent.ymin, 100, 1e-3);
  // A layer that cannot take them all takes none.
  zitemtree* n3 = nullptr;
  unlinkitembynum(l1(), 300, &n3);
  n3->firstnum = n3->lastnum = 29900;
  ijointree_impl(n3, l1());
  EXPECT_EQ(numberpastedoneups(&doc, pasted, t), 0);
  EXPECT_EQ(code(), "UILSPA");
  EXPECT_EQ(lastitemnum(l1()), 29900);
}

TEST_F(LayoutOneUps, ACopiedLayoutHasItsOwnDesigns) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  definevarbyname(box, "GRAIN");
  setrealvarbyname(box, "GRAIN", 2);
  placeoneups(&doc, box, false, 10, false, 10);
  placeoneups(&doc, box, false, 10, false, 10);
  zdoc_tag copy{};
  initdoc(&copy);
  icopydocument(&doc, &copy);
  ASSERT_NE(copy.docchainnext, nullptr);
  zdoc_tag* own = copy.docchainnext;
  EXPECT_NE(own, box);
  EXPECT_EQ(own->docchaintop, &copy);
  EXPECT_EQ(own->usecount, 2);
  EXPECT_EQ(box->usecount, 2);
  EXPECT_EQ(getgrain(own), 2);
  zitemtree* l1copy = findsubsection(copy.rootsection, "L1");
  ASSERT_NE(l1copy, nullptr);
  int shown = 0;
  foreachsectionentry(l1copy, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE && n->header->placement->document == own) ++shown;
  });
  EXPECT_EQ(shown, 2);
  // Editing the copy's design leaves the first layout's alone.
  additemnode(own, line(900, 100, 60, 150, 60), own->rootsection, nullptr);
  updateoneuplayout(own, nullptr);
  EXPECT_NEAR(oneup("N1")->extent.xmax, 110, 1e-3);
  freedoc(&copy);
  EXPECT_EQ(box->usecount, 2);
}

TEST_F(LayoutOneUps, ASelectionCopiedLiesInSD) {
  additemnode(&doc, line(5000, 0, 0, 10, 0), doc.rootsection, nullptr);
  zselection sel{20, makeselitemref(&doc.workenv, 5000)};
  zdoc_tag copy{};
  initdoc(&copy);
  icopydocumentsel(&doc, &copy, &sel);
  idelselitemlst_impl(&sel.refs);
  EXPECT_EQ(copy.docmode, 1);
  zitemtree* s = findsubsection(copy.rootsection, "S");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->firstnum, 100);
  zitemtree* d = findsubsection(s, "D");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->firstnum, 100);
  EXPECT_NEAR(d->extent.xmax, 10, 1e-3);
  EXPECT_EQ(copy.docchainnext, nullptr);
  freedoc(&copy);
}

// A selection whose numbers with the step 10 would pass 30,000 keeps every
// item (the tree service takes the step 1 for it).
TEST_F(LayoutOneUps, ALargeSelectionCopiedKeepsEveryItem) {
  for (int count : {2990, 2995}) {
    zdoc_tag source{};
    initdoc(&source);
    source.rootsection = newnamedtreenode("");
    zitem* chain = nullptr;
    zitem** tail = &chain;
    for (int k = 0; k < count; ++k) {
      *tail = line(0, static_cast<float>(k), 0, static_cast<float>(k) + 0.5f, 0);
      tail = &(*tail)->next;
    }
    zitemtree* tree = nullptr;
    treeadditems(&source, chain, 1, &tree);
    ijointree_impl(tree, source.rootsection);
    initenviron(&source, source.rootsection, &source.workenv);
    zselection sel{20, makeselitemrefrange(&source.workenv, 1, 30000)};
    zdoc_tag copy{};
    initdoc(&copy);
    icopydocumentsel(&source, &copy, &sel);
    idelselitemlst_impl(&sel.refs);
    zitemtree* d = findsubsection(findsubsection(copy.rootsection, "S"), "D");
    ASSERT_NE(d, nullptr) << count;
    std::function<int(const zitemtree*)> lines = [&](const zitemtree* n) -> int {
      if (n == nullptr) return 0;
      if (n->kind == TREE_LEAF) return n->item != nullptr && n->item->type == ITEM_LINE ? 1 : 0;
      return lines(n->left) + lines(n->right);
    };
    EXPECT_EQ(lines(d), count);
    EXPECT_NEAR(d->extent.xmax, static_cast<float>(count - 1) + 0.5f, 1e-2) << count;
    // Numbered in selection order from 100, the step 1 once 10 would not do;
    // the sections above take in the new extent.
    EXPECT_EQ(nextitemnum(d, 1, nullptr), 100) << count;
    EXPECT_EQ(lastitemnum(d), count <= 2990 ? 100 + (count - 1) * 10 : 100 + count - 1) << count;
    EXPECT_NEAR(copy.rootsection->extent.xmax, static_cast<float>(count - 1) + 0.5f, 1e-2) << count;
    freedoc(&copy);
    freedoc(&source);
  }
}

TEST_F(LayoutOneUps, AnEmbeddedDesignEditedAndGivenBack) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  zitemtree* tree = box->rootsection;
  zdoc_tag edit{};
  initdoc(&edit);
  EXPECT_EQ(setupembeddeddoc(&doc, &edit, "box.qrd"), box);
  EXPECT_EQ(edit.rootsection, tree);
  EXPECT_EQ(box->rootsection, nullptr);
  EXPECT_EQ(doc.docchainnext, &edit);
  EXPECT_EQ(oneup("N1")->header->placement->document, &edit);
  EXPECT_EQ(editedembedded(&edit), box);
  additemnode(&edit, line(900, 100, 60, 150, 60), edit.rootsection, nullptr);
  EXPECT_EQ(icloseembeddesign_impl(&edit, nullptr), 1);
  EXPECT_EQ(doc.docchainnext, box);
  EXPECT_EQ(box->rootsection, tree);
  EXPECT_EQ(edit.rootsection, nullptr);
  EXPECT_EQ(oneup("N1")->header->placement->document, box);
  EXPECT_EQ(box->usecount, 1);
  EXPECT_EQ(icloseembeddesign_impl(&edit, nullptr), 0);
  freedoc(&edit);
}

TEST_F(LayoutOneUps, ATruncatedDesignFileLeavesNothingHalfRead) {
  const std::string path = ::testing::TempDir() + "/HALF.QRD";
  {
    zdoc_tag file{};
    initdoc(&file);
    file.loaded = 1;
    file.rootsection = newnamedtreenode("");
    for (int k = 0; k < 200; ++k)
      additemnode(&file, line(100 + 100 * k, 0, static_cast<float>(k), 100, static_cast<float>(k)),
                  file.rootsection, nullptr);
    initenviron(&file, file.rootsection, &file.workenv);
    pushdocview(&file, nullptr);
    ASSERT_EQ(savedesignfile(&file, path.c_str(), 0), 1) << code();
    popdocview();
    freedoc(&file);
  }
  struct stat sb {};
  ASSERT_EQ(::stat(path.c_str(), &sb), 0);
  ASSERT_EQ(::truncate(path.c_str(), sb.st_size / 2), 0);
  EXPECT_NE(exec("LINCLUDE \"" + path + "\""), "      ");
  EXPECT_EQ(igetdocdata1_impl(&doc, "HALF.QRD"), nullptr);
  EXPECT_TRUE(treenodeempty(l1()));
  std::remove(path.c_str());
}

TEST_F(LayoutOneUps, AReplacedDesignDropsTheDesignsOnlyItPlaced) {
  const std::string path = ::testing::TempDir() + "/BOX.QRD";
  {
    zdoc_tag file{};
    initdoc(&file);
    file.loaded = 1;
    file.rootsection = newnamedtreenode("");
    additemnode(&file, line(100, 0, 0, 100, 0), file.rootsection, nullptr);
    initenviron(&file, file.rootsection, &file.workenv);
    pushdocview(&file, nullptr);
    ASSERT_EQ(savedesignfile(&file, path.c_str(), 0), 1) << code();
    popdocview();
    freedoc(&file);
  }
  // The box places INNER, and SHARED, which the layout shows as well;
  // LATER came into the layout after them.
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  zdoc_tag* inner = design("INNER.QRD", 10, 10);
  zdoc_tag* shared = design("SHARED.QRD", 10, 10);
  zdoc_tag* later = design("LATER.QRD", 10, 10);
  for (const char* name : {"INNER.QRD", "SHARED.QRD"}) {
    zitemtree* n = newnamedtreenode("I");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = 900;
    const ztransform_tag t{0, 0, 1, 0, 0, 1};
    makeincludeplacement(n, name, &t, box);
    ijointree_impl(n, box->rootsection);
  }
  ASSERT_TRUE(treereferencesdoc(box->rootsection, inner));
  EXPECT_FALSE(treereferencesdoc(box->rootsection, later));
  placeoneups(&doc, box, false, 10, false, 10);
  placeoneups(&doc, shared, false, 10, false, 10);
  placeoneups(&doc, later, false, 10, false, 10);
  EXPECT_EQ(exec("LREPLACE (L1,1) FILE \"" + path + "\""), "      ");
  EXPECT_EQ(igetdocdata1_impl(&doc, "INNER.QRD"), nullptr);
  EXPECT_EQ(igetdocdata1_impl(&doc, "SHARED.QRD"), shared);
  EXPECT_EQ(igetdocdata1_impl(&doc, "BOX.QRD"), box);
  ASSERT_NE(box->rootsection, nullptr);
  EXPECT_FALSE(treereferencesdoc(box->rootsection, shared));
  // The chain keeps its order with the box in its place.
  std::vector<zdoc_tag*> chain;
  for (zdoc_tag* d = doc.docchainnext; d != nullptr; d = d->docchainnext) chain.push_back(d);
  EXPECT_EQ(chain, (std::vector<zdoc_tag*>{box, shared, later}));
  EXPECT_EQ(oneup("N1")->header->placement->document, box);
  std::remove(path.c_str());
}

// Deleting the one-ups of a file takes its design out of the layout, unless
// another design of the layout still places it.
TEST_F(LayoutOneUps, DeletingTheOneUpsOfAFileKeepsADesignStillPlacedElsewhere) {
  zdoc_tag* part = design("PART.QRD", 50, 30);
  zdoc_tag* gang = design("GANG.MFG", 100, 60);
  zdoc_tag* lone = design("LONE.QRD", 20, 20);
  zitemtree* inner = newnamedtreenode("I");
  inner->kind = TREE_INCLUDE;
  inner->firstnum = inner->lastnum = 900;
  const ztransform_tag t{0, 0, 1, 0, 0, 1};
  makeincludeplacement(inner, "PART.QRD", &t, gang);
  ijointree_impl(inner, gang->rootsection);
  ASSERT_TRUE(treereferencesdoc(gang->rootsection, part));
  placeoneups(&doc, part, false, 10, false, 10);
  placeoneups(&doc, gang, false, 10, false, 10);
  placeoneups(&doc, part, false, 10, false, 10);
  placeoneups(&doc, lone, false, 10, false, 10);
  const zsize_tag n1 = oneup("N1")->extent, n3 = oneup("N3")->extent;
  zplothints hints{};
  iinitplothints_impl(&hints);
  EXPECT_EQ(ideletel1oneup(&doc, "/some/folder/part.qrd", &hints), 2);
  EXPECT_EQ(igetdocdata1_impl(&doc, "PART.QRD"), part) << "the gang still places it";
  EXPECT_EQ(part->usecount, 1);
  EXPECT_EQ(inner->header->placement->document, part);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_EQ(oneup("N1")->firstnum, 100);
  EXPECT_EQ(oneup("N1")->header->placement->document, gang);
  EXPECT_EQ(oneup("N2")->header->placement->document, lone);
  EXPECT_EQ(oneup("N3"), nullptr);
  ASSERT_NE(hints.extents, nullptr);
  EXPECT_EQ(hints.extents->next, nullptr) << "the areas merged into one box";
  EXPECT_LE(hints.extents->box.xmin, std::min(n1.xmin, n3.xmin) + 1e-3f);
  EXPECT_GE(hints.extents->box.xmax, std::max(n1.xmax, n3.xmax) - 1e-3f);
  iclearplothints_impl(&hints);
  EXPECT_EQ(ideletel1oneup(&doc, "LONE.QRD", nullptr), 1);
  EXPECT_EQ(igetdocdata1_impl(&doc, "LONE.QRD"), nullptr);
  EXPECT_EQ(ideletel1oneup(&doc, "NONE.QRD", nullptr), 0);
  EXPECT_EQ(oneup("N1")->header->placement->document, gang);
  // A one-up deleted by a command stays in its undo step: its design stays
  // too, so that undo places the design again, not a freed record.
  zdoc_tag* kept = design("KEPT.QRD", 20, 20);
  placeoneups(&doc, kept, false, 10, false, 10);
  ASSERT_NE(oneup("N2"), nullptr);
  // The export leaves the default pair current; a command runs with its own.
  setcurdoc(&doc);
  setcurview(&view);
  ASSERT_EQ(exec("LDELETE (L1,2)"), "      ");
  ASSERT_EQ(oneup("N2"), nullptr);
  EXPECT_EQ(ideletel1oneup(&doc, "KEPT.QRD", nullptr), 0);
  EXPECT_EQ(igetdocdata1_impl(&doc, "KEPT.QRD"), kept);
  setcurdoc(&doc);
  setcurview(&view);
  ASSERT_EQ(exec("UNDO"), "      ");
  ASSERT_NE(oneup("N2"), nullptr);
  EXPECT_EQ(oneup("N2")->header->placement->document, kept);
}

TEST_F(LayoutOneUps, ANestPatternFillsTheUsableArea) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  auto nest = std::make_unique<znestrecord>();
  std::memset(nest.get(), 0, sizeof(znestrecord));
  nest->design = box;
  nest->transform = identitytrans;
  nest->transform.tx = 10;
  nest->transform.ty = 10;
  nest->box = zsize_tag{10, 990, 10, 690};
  nest->xstep = 100;
  nest->xbackstep = -100;
  nest->ystep = 60;
  nest->ybackstep = -60;
  nest->fixed = 1;
  nestpattern(&doc, nest.get(), 0);
  int inside = 0, firstrow = 0;
  for (int k = 0; k < nest->count; ++k) {
    const zsize_tag& e = nest->copies[k].extent;
    if (e.xmin >= 9.995f && e.xmax <= 990.005f && e.ymin >= 9.995f && e.ymax <= 690.005f) ++inside;
    if (nest->copies[k].kind == 1) ++firstrow;
  }
  EXPECT_EQ(inside, 99);
  EXPECT_GE(firstrow, 9);
  // The steps read back as they were set.
  float a = 0, b = 0, c = 0, d = 0;
  isetNestStepValues(&doc, nest.get(), 110, 95, 70, 65);
  igetNestStepValues(&doc, nest.get(), &a, &b, &c, &d);
  EXPECT_NEAR(a, 110, 1e-3);
  EXPECT_NEAR(b, 95, 1e-3);
  EXPECT_NEAR(c, 70, 1e-3);
  EXPECT_NEAR(d, 65, 1e-3);
  // A layer with no one-up numbers left gets no copies.
  placeoneups(&doc, box, false, 10, false, 10);
  zitemtree* n1 = nullptr;
  unlinkitembynum(l1(), 100, &n1);
  n1->firstnum = n1->lastnum = 30000;
  ijointree_impl(n1, l1());
  nestpattern(&doc, nest.get(), 0);
  EXPECT_EQ(nest->count, 0);
}

TEST_F(LayoutOneUps, ChosenNestCopiesBecomeLoggedCopies) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  auto nest = std::make_unique<znestrecord>();
  std::memset(nest.get(), 0, sizeof(znestrecord));
  nest->design = box;
  nest->transform = oneup("N1")->header->placement->transform;
  std::snprintf(nest->reftext, sizeof nest->reftext, "%s", "(L1,1)");
  nest->count = 2;
  nest->copies[0].transform = nest->transform;
  nest->copies[0].transform.tx += 100;
  nest->copies[1].transform = nest->transform;
  nest->copies[1].transform.m11 = nest->copies[1].transform.m22 = -1;
  nest->copies[1].transform.ty += 200;
  nest->selected[0] = nest->selected[1] = 1;
  EXPECT_EQ(imakenest(&doc, &view, nest.get(), nullptr), 2);
  ASSERT_NE(oneup("N2"), nullptr);
  ASSERT_NE(oneup("N3"), nullptr);
  EXPECT_NEAR(oneup("N2")->extent.xmin, 110, 1e-3);
  EXPECT_NEAR(oneup("N3")->header->placement->transform.m11, -1, 1e-5);
}

TEST_F(LayoutOneUps, ADragSelectsTheCopiesItReaches) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  auto nest = std::make_unique<znestrecord>();
  std::memset(nest.get(), 0, sizeof(znestrecord));
  nest->design = box;
  nest->transform = identitytrans;
  nest->transform.tx = 10;
  nest->transform.ty = 10;
  nest->box = zsize_tag{10, 990, 10, 690};
  nest->extent = zsize_tag{10, 110, 10, 70};
  nest->centre = zcoord_tag{60, 40};
  nest->xstep = 100;
  nest->xbackstep = -100;
  nest->ystep = 60;
  nest->ybackstep = -60;
  nestpattern(&doc, nest.get(), 0);
  float point[2] = {330, 200}, anchor[2] = {0, 0};
  zitem* lines = idragnest(&doc, nest.get(), point, anchor);
  int count = 0;
  for (zitem* i = lines; i != nullptr; i = i->next) ++count;
  idelitemlist_impl(&lines);
  EXPECT_EQ(count, 8 * 4);
  EXPECT_EQ(nest->dragcounts[0], 3);
  EXPECT_EQ(nest->dragcounts[1], 3);
  EXPECT_EQ(nest->dragcounts[2], 9);
  EXPECT_EQ(anchor[0], 10);
  EXPECT_EQ(anchor[1], 10);
}

TEST_F(LayoutOneUps, ADragWithCountsTakesThatManyCopiesEachWay) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  auto nest = std::make_unique<znestrecord>();
  // The one-up in the middle of the sheet, with copies on every side.
  auto fresh = [&] {
    std::memset(nest.get(), 0, sizeof(znestrecord));
    nest->design = box;
    nest->transform = identitytrans;
    nest->transform.tx = 410;
    nest->transform.ty = 310;
    nest->box = zsize_tag{10, 990, 10, 690};
    nest->extent = zsize_tag{410, 510, 310, 370};
    nest->centre = zcoord_tag{460, 340};
    nest->xstep = 100;
    nest->xbackstep = -100;
    nest->ystep = 60;
    nest->ybackstep = -60;
    nestpattern(&doc, nest.get(), 0);
  };
  struct Case {
    int across, down;
    float x, y;
  } cases[] = {
      {2, 3, 1e10f, 1e10f},    // up and to the right
      {2, 3, -1e10f, -1e10f},  // down and to the left
      {3, 2, 1e10f, -1e10f},
      {1, 1, 1e10f, 1e10f},    // the one-up alone
      {4, 1, -1e10f, 1e10f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.across) + " x " + std::to_string(c.down) + " towards " + std::to_string(c.x));
    fresh();
    nest->dragcounts[0] = c.across;
    nest->dragcounts[1] = c.down;
    float point[2] = {c.x, c.y}, anchor[2] = {0, 0};
    zitem* lines = idragnest(&doc, nest.get(), point, anchor);
    int count = 0;
    for (zitem* i = lines; i != nullptr; i = i->next) ++count;
    idelitemlist_impl(&lines);
    int selected = 0;
    for (int k = 0; k < nest->count; ++k) selected += nest->selected[k];
    // The one-up is counted but not among the copies.
    EXPECT_EQ(selected, c.across * c.down - 1);
    EXPECT_EQ(count, 4 * selected);
    EXPECT_EQ(nest->dragcounts[0], c.across);
    EXPECT_EQ(nest->dragcounts[1], c.down);
    EXPECT_EQ(nest->dragcounts[2], c.across * c.down);
  }
}

// Moved lines and the lines the layer holds are numbered together again, so
// a layer whose numbers are taken up to the top still takes them in, each
// once, and undo gives back the layer and the lines as they were.
TEST_F(LayoutOneUps, LinesMovedOntoALayerAreNumberedWithItsOwn) {
  zitemtree* user1 = addsection(doc.rootsection, "USER1", 9000);
  additemnode(&doc, line(30000, 0, 0, 5, 0), user1, nullptr);
  additemnode(&doc, line(5000, 10, 0, 20, 0), doc.rootsection, nullptr);
  additemnode(&doc, line(5100, 30, 0, 40, 0), doc.rootsection, nullptr);
  ASSERT_EQ(exec("MOVEOVER 50 51 POSITION \"USER1\""), "      ");
  user1 = findsubsection(doc.rootsection, "USER1");
  ASSERT_NE(user1, nullptr);
  std::vector<float> starts;
  for (int n : {100, 200, 300}) {
    zitemtree* node = nullptr;
    finditembynum(user1, n, &node);
    ASSERT_NE(node, nullptr) << n;
    starts.push_back(asline(node->item)->geom.startx);
  }
  EXPECT_EQ(starts, (std::vector<float>{0, 10, 30}));
  EXPECT_EQ(lastitemnum(user1), 300);
  zitemtree* gone = nullptr;
  finditembynum(doc.rootsection, 5000, &gone);
  EXPECT_EQ(gone, nullptr);
  ASSERT_EQ(exec("UNDO"), "      ");
  user1 = findsubsection(doc.rootsection, "USER1");
  ASSERT_NE(user1, nullptr);
  EXPECT_EQ(lastitemnum(user1), 30000);
  zitemtree* back = nullptr;
  finditembynum(user1, 100, &back);
  EXPECT_EQ(back, nullptr);
  finditembynum(doc.rootsection, 5100, &back);
  EXPECT_NE(back, nullptr);
  // A layer holding sections of its own keeps them: the lines follow its
  // highest number, and with no number left the move fails.
  zitemtree* user2 = addsection(doc.rootsection, "USER2", 9100);
  zitemtree* group = addsection(user2, "A", 100);
  additemnode(&doc, line(100, 0, 0, 1, 0), group, nullptr);
  ASSERT_EQ(exec("MOVEOVER 51 POSITION \"USER2\""), "      ");
  user2 = findsubsection(doc.rootsection, "USER2");
  ASSERT_NE(findsubsection(user2, "A"), nullptr);
  zitemtree* moved = nullptr;
  finditembynum(user2, 200, &moved);
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(asline(moved->item)->geom.startx, 30, 1e-4);
  additemnode(&doc, line(30000, 0, 5, 1, 5), user2, nullptr);
  additemnode(&doc, line(5300, 50, 0, 60, 0), doc.rootsection, nullptr);
  EXPECT_EQ(exec("MOVEOVER 53 POSITION \"USER2\""), "UILSPA");
}

// Only the lines leave: a text named with them and a group whose lines are
// taken stay where they were, the group with its own text, and undo brings
// the lines back.
TEST_F(LayoutOneUps, MovedLinesLeaveTheItemsNamedWithThem) {
  auto text = [](int number) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    astext(t)->itemnum = static_cast<uint16_t>(number);
    astext(t)->cell.size = 2.5f;
    astext(t)->widthscale = 1;
    makelongstr("LID", 3, &astext(t)->text);
    return t;
  };
  additemnode(&doc, line(5000, 10, 0, 20, 0), doc.rootsection, nullptr);
  additemnode(&doc, text(5100), doc.rootsection, nullptr);
  zitemtree* group = addsection(doc.rootsection, "GRP", 5200);
  additemnode(&doc, line(100, 30, 0, 40, 0), group, nullptr);
  additemnode(&doc, text(200), group, nullptr);
  ASSERT_EQ(exec("MOVEOVER 50 51 52 POSITION \"USER1\""), "      ");
  auto at = [](zitemtree* section, int number) {
    zitemtree* node = nullptr;
    if (section != nullptr) finditembynum(section, number, &node);
    return node;
  };
  zitemtree* user1 = findsubsection(doc.rootsection, "USER1");
  ASSERT_NE(user1, nullptr);
  EXPECT_NE(at(user1, 100), nullptr);
  EXPECT_NE(at(user1, 200), nullptr);
  EXPECT_EQ(at(user1, 300), nullptr) << "only the two lines moved";
  EXPECT_EQ(at(doc.rootsection, 5000), nullptr);
  zitemtree* stays = at(doc.rootsection, 5100);
  ASSERT_NE(stays, nullptr);
  EXPECT_EQ(stays->item->type, ITEM_TEXT);
  group = findsubsection(doc.rootsection, "GRP");
  ASSERT_NE(group, nullptr) << "the group stays";
  EXPECT_EQ(at(group, 100), nullptr);
  ASSERT_NE(at(group, 200), nullptr);
  EXPECT_EQ(at(group, 200)->item->type, ITEM_TEXT);
  ASSERT_EQ(exec("UNDO"), "      ");
  EXPECT_NE(at(doc.rootsection, 5000), nullptr);
  EXPECT_NE(at(doc.rootsection, 5100), nullptr);
  group = findsubsection(doc.rootsection, "GRP");
  ASSERT_NE(group, nullptr);
  EXPECT_NE(at(group, 100), nullptr);
  EXPECT_NE(at(group, 200), nullptr);
  ASSERT_EQ(exec("REDO"), "      ");
  EXPECT_EQ(at(doc.rootsection, 5000), nullptr);
  EXPECT_NE(at(doc.rootsection, 5100), nullptr);
  group = findsubsection(doc.rootsection, "GRP");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(at(group, 100), nullptr);
  EXPECT_NE(at(group, 200), nullptr);
}

// Lines taken from inside a one-up leave its design, which keeps its text;
// the one-up itself stays on the layout, and undo puts the lines back.
TEST_F(LayoutOneUps, LinesMovedOutOfAOneUpLeaveItPlaced) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  astext(t)->itemnum = 500;
  astext(t)->cell.size = 2.5f;
  astext(t)->widthscale = 1;
  makelongstr("LID", 3, &astext(t)->text);
  additemnode(box, t, box->rootsection, nullptr);
  placeoneups(&doc, box, false, 10, false, 10);
  ASSERT_NE(oneup("N1"), nullptr);
  auto numbers = [&]() {
    std::vector<int> held;
    for (int k = nextitemnum(box->rootsection, 1, nullptr); k > 0 && k <= kMaxItemNumber;
         k = nextitemnum(box->rootsection, k + 1, nullptr))
      held.push_back(k);
    return held;
  };
  ASSERT_EQ(exec("MOVEOVER (:L1,1) POSITION \"USER1\""), "      ");
  EXPECT_EQ(numbers(), std::vector<int>{500});
  zitemtree* user1 = findsubsection(doc.rootsection, "USER1");
  ASSERT_NE(user1, nullptr);
  EXPECT_EQ(lastitemnum(user1), 400);
  ASSERT_NE(oneup("N1"), nullptr) << "the one-up stays placed";
  EXPECT_EQ(oneup("N1")->header->placement->document, box);
  ASSERT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(numbers(), (std::vector<int>{100, 200, 300, 400, 500}));
  ASSERT_EQ(exec("REDO"), "      ");
  EXPECT_EQ(numbers(), std::vector<int>{500});
  EXPECT_NE(oneup("N1"), nullptr);
}

TEST_F(LayoutOneUps, MovedOutIntoANewDesignFromTheTemplate) {
  char tmpl[] = "/tmp/moveoverXXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    zdoc_tag file{};
    initdoc(&file);
    file.loaded = 1;
    file.rootsection = newnamedtreenode("");
    zitemtree* s = addsection(file.rootsection, "S", 100);
    zitemtree* u = addsection(s, "U", 100);
    addsection(u, "U1", 100);
    initenviron(&file, file.rootsection, &file.workenv);
    pushdocview(&file, nullptr);
    ASSERT_EQ(savedesignfile(&file, (dir + "/NEWDESDOC.QRD").c_str(), 0), 1) << code();
    popdocview();
    freedoc(&file);
  }
  zsearchentry* saved = getsearchlist();
  setsearchlist(nullptr);
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir) + "\\").c_str(), "", kSearchSkip, &list, false);
  setsearchlist(list);
  // Without the template on the list nothing moves.
  additemnode(&doc, line(5000, 0, 0, 40, 0), doc.rootsection, nullptr);
  additemnode(&doc, line(5100, 40, 0, 40, 30), doc.rootsection, nullptr);
  const std::string target = dir + "/PART.QRD";
  // The console keeps the list of changed designs; the desktop its own.
  const int gui = getguirunning();
  isetguirunning_impl(0);
  clearchangeddesigns();
  EXPECT_EQ(exec("MOVEOVER 50 51 ONEUP \"" + target + "\""), "      ");
  zdoc_tag* part = igetdocdata1_impl(&doc, "PART.QRD");
  ASSERT_NE(part, nullptr);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_NEAR(oneup("N1")->extent.xmax, 40, 1e-3) << "the new one-up shows the lines moved out";
  EXPECT_NEAR(oneup("N1")->extent.ymax, 30, 1e-3);
  // The new design is saved with the layout, and so is a design that lines
  // move into.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(changeddesigncount(), 1);
    zenviron changed{};
    int flag = -1;
    ASSERT_TRUE(changeddesignat(0, &changed, &flag));
    EXPECT_EQ(changed.document, part);
    EXPECT_EQ(flag, 0);
    if (pass == 1) break;
    clearchangeddesigns();
    additemnode(&doc, line(5200, 0, 50, 40, 50), doc.rootsection, nullptr);
    EXPECT_EQ(exec("MOVEOVER 52 ONEUP \"N1\" POSITION \"S:U:U1\""), "      ");
  }
  clearchangeddesigns();
  isetguirunning_impl(gui);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_EQ(oneup("N1")->header->placement->document, part);
  zitemtree* u1 = findsection(part, part->rootsection, "S:U:U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_NEAR(u1->extent.xmax, 40, 1e-3);
  // The one-up shows what moved into its design.
  EXPECT_NEAR(oneup("N1")->extent.ymax, 50, 1e-3);
  EXPECT_NEAR(l1()->extent.ymax, 50, 1e-3);
  EXPECT_EQ(var("LAY.N1UPS"), 1);
  EXPECT_EQ(textvar("LAY.FIL1.NAME$"), "PART.QRD");
  // The record keeps where the file is and when it was made.
  EXPECT_EQ(qb::tosyspath(qb::resolvepath(textvar("LAY.FIL1.ONAME$").c_str())), target);
  EXPECT_NE(textvar("LAY.FIL1.TIME$"), "");
  EXPECT_EQ(var("LAY.FIL1.NG1"), 1);
  // The file made is never overwritten by a second move.
  EXPECT_EQ(exec("MOVEOVER 50 ONEUP \"" + target + "\""), "UFAEXT");
  // Undo takes the file record back with the one-up it was made for.
  ASSERT_EQ(exec("UNDO"), "      ");
  ASSERT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(oneup("N1"), nullptr);
  EXPECT_EQ(var("LAY.N1UPS"), 0);
  EXPECT_FALSE(varexists(&doc, "LAY.FIL1."));
  // Redo makes the one-up again from the file made the first time, with one
  // record for it.
  ASSERT_EQ(exec("REDO"), "      ");
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_EQ(oneup("N1")->header->placement->document, igetdocdata1_impl(&doc, "PART.QRD"));
  EXPECT_NEAR(oneup("N1")->extent.xmax, 40, 1e-3);
  EXPECT_EQ(var("LAY.N1UPS"), 1);
  EXPECT_EQ(textvar("LAY.FIL1.NAME$"), "PART.QRD");
  EXPECT_FALSE(varexists(&doc, "LAY.FIL2."));
  ASSERT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(oneup("N1"), nullptr);
  EXPECT_EQ(var("LAY.N1UPS"), 0);
  // A layout without a one-up layer gets one, holding the first one-up at
  // 100; undo takes both away.
  ASSERT_NE(l1(), nullptr);
  deleteitembynum(doc.rootsection, l1()->firstnum);
  ASSERT_EQ(l1(), nullptr);
  additemnode(&doc, line(5400, 0, 0, 30, 0), doc.rootsection, nullptr);
  ASSERT_EQ(exec("MOVEOVER 54 ONEUP \"" + dir + "/OTHER.QRD\""), "      ");
  ASSERT_NE(l1(), nullptr);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_EQ(oneup("N1")->firstnum, 100);
  ASSERT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(l1(), nullptr) << "the layer made for the one-up goes with it";
  ASSERT_EQ(exec("REDO"), "      ");
  ASSERT_NE(l1(), nullptr);
  ASSERT_NE(oneup("N1"), nullptr);
  EXPECT_EQ(oneup("N1")->firstnum, 100);
  EXPECT_EQ(var("LAY.N1UPS"), 1);
  setsearchlist(saved);
  iclearsearch_impl(&list);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(LayoutOneUps, NestsOfAOneUpWithItself) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  placeoneups(&doc, box, false, 10, false, 10);
  zenviron l1env{};
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  auto nest = std::make_unique<znestrecord>();
  zsize_tag sheet{10, 990, 10, 690};
  // Two one-ups selected: no nest.
  zselitemref* both = makeselitemrefrange(&l1env, 100, 200);
  EXPECT_EQ(icalcnest(&doc, both, 0, &sheet, 0, 0, 0, 0, nest.get()), 0);
  idelselitemlst_impl(&both);
  // Many more than a handful: still no nest, and the list of them is whole.
  for (int k = 0; k < 10; ++k) placeoneups(&doc, box, false, 10, false, 10);
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselitemref* many = makeselitemrefrange(&l1env, 100, 1200);
  EXPECT_EQ(icalcnest(&doc, many, 0, &sheet, 0, 0, 0, 0, nest.get()), 0);
  idelselitemlst_impl(&many);
  // One: the rectangle repeats at its own size, across and up.
  zselitemref* one = makeselitemrefrange(&l1env, 100, 100);
  EXPECT_EQ(icalcnest(&doc, one, 0, &sheet, 0, 0, 0, 0, nest.get()), 1);
  idelselitemlst_impl(&one);
  EXPECT_NEAR(nest->xstep, 100, 1e-2f);
  EXPECT_NEAR(nest->xbackstep, -100, 1e-2f);
  EXPECT_NEAR(nest->ystep, 60, 1e-2f);
  EXPECT_NEAR(nest->ybackstep, -60, 1e-2f);
  EXPECT_NEAR(nest->ypartnershiftx, 0, 1e-2f);
  EXPECT_STREQ(nest->reftext, "(L1,100)");
  EXPECT_EQ(nest->fixed, 0);
  EXPECT_GT(nest->count, 20);
  // The gaps asked for keep the copies apart, unless the layout has its
  // gutters switched off.
  for (const auto& [usegut, step, up] : {std::tuple{-1, 105.0f, 63.0f}, std::tuple{1, 105.0f, 63.0f},
                                         std::tuple{0, 100.0f, 60.0f}}) {
    SCOPED_TRACE(usegut);
    if (usegut >= 0) setrealvarbyname(&doc, "LAY.USEGUT", static_cast<float>(usegut));
    one = makeselitemrefrange(&l1env, 100, 100);
    EXPECT_EQ(icalcnest(&doc, one, 0, &sheet, 5, 3, 5, 3, nest.get()), 1);
    idelselitemlst_impl(&one);
    EXPECT_NEAR(nest->xstep, step, 1e-2f);
    EXPECT_NEAR(nest->ystep, up, 1e-2f);
  }
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(LayoutOneUps, CopiesOfAFileThatFitTheSheet) {
  // A right triangle: turned partners beside it close it into a rectangle.
  zdoc_tag* tri = addembeddoc(&doc, "TRI.QRD");
  tri->usecount = 0;
  tri->rootsection = newnamedtreenode("");
  const float p[4][2] = {{0, 0}, {100, 0}, {0, 60}, {0, 0}};
  for (int k = 0; k < 3; ++k)
    additemnode(tri, line(100 + 100 * k, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]), tri->rootsection, nullptr);
  initenviron(tri, tri->rootsection, &tri->workenv);
  tri->loaded = 1;
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  (void)box;
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  definevarbyname(&doc, "LAY.FIL1.");
  definevarbyname(&doc, "LAY.FIL2.");
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "TRI.QRD");
  settextvarbyname(&doc, "LAY.FIL2.NAME$", "C:\\JOBS\\box.qrd");
  const int boxes = iNumberOneupsFitX(&doc, 2, 0, 0, 0, 0, 0, 0);
  const int plain = iNumberOneupsFitX(&doc, 1, 0, 0, 0, 0, 0, 0);
  const int turned = iNumberOneupsFitY(&doc, 1, 2, 0, 0, 0, 0, 0);
  EXPECT_GE(boxes, 9 * 11);
  EXPECT_GE(plain, boxes);
  EXPECT_GE(turned, 2 * boxes - 30);
  // A wider gap applied to the partner above leaves fewer copies; a file
  // not there none.
  EXPECT_LT(iNumberOneupsFitX(&doc, 2, 1, 0, 0, 0, 20, 0), iNumberOneupsFitX(&doc, 2, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(iNumberOneupsFitX(&doc, 3, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

TEST_F(LayoutOneUps, ANestedDesignFillsTheUsableArea) {
  design("BOX.QRD", 100, 60);
  setrealvarbyname(&doc, "LAY.N1UPS", 1);
  definevarbyname(&doc, "LAY.FIL1.");
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "BOX.QRD");
  EXPECT_EQ(iNestDesign(&doc, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(countl1includes(&doc, "BOX.QRD", 0), 9 * 11);
  float counted = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "LAY.FIL1.NG1", &counted), 1);
  EXPECT_FLOAT_EQ(counted, 99);
  // Every one-up inside the usable area, with the print item.
  foreachsectionentry(l1(), [&](zitemtree* n) {
    if (n->header == nullptr || n->header->placement == nullptr) return;
    EXPECT_GE(n->extent.xmin, 10 - 1e-3f);
    EXPECT_LE(n->extent.xmax, 990 + 1e-3f);
    EXPECT_GE(n->extent.ymin, 10 - 1e-3f);
    EXPECT_LE(n->extent.ymax, 690 + 1e-3f);
    EXPECT_EQ(n->header->classcode, 7);
  });
  // Counts asked across and down keep the drag within them.
  zdoc_tag* other = design("SMALL.QRD", 50, 30);
  (void)other;
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  definevarbyname(&doc, "LAY.FIL2.");
  settextvarbyname(&doc, "LAY.FIL2.NAME$", "SMALL.QRD");
  EXPECT_EQ(iNestDesign(&doc, 2, 0, 0, 0, 0, 0, 0, 0, 2, 3), 1);
  EXPECT_EQ(countl1includes(&doc, "SMALL.QRD", 0), 2 * 3);
  EXPECT_EQ(iNestDesign(&doc, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

TEST_F(LayoutOneUps, TurnedPartnersCloseATriangle) {
  zdoc_tag* tri = addembeddoc(&doc, "TRI.QRD");
  tri->usecount = 0;
  tri->rootsection = newnamedtreenode("");
  const float p[4][2] = {{0, 0}, {100, 0}, {0, 60}, {0, 0}};
  for (int k = 0; k < 3; ++k)
    additemnode(tri, line(100 + 100 * k, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]), tri->rootsection, nullptr);
  initenviron(tri, tri->rootsection, &tri->workenv);
  tri->loaded = 1;
  auto nest = std::make_unique<znestrecord>();
  const zsize_tag box{10, 990, 10, 690};
  struct {
    int mode;
    float xstep, xshift, xback, ystep, yshift, yback;
  } cases[] = {
      // Plain: straight beside and above, never half off the slope.
      {0, 100, 0, -100, 60, 0, -60},
      // Turned above: the partner closes the box, the next row stacks on it.
      {1, 100, 0, -100, 60, 100, 0},
      // Turned beside, on either side.
      {2, 100, 60, 0, 60, 0, -60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(icalcnest_impl(&doc, nullptr, tri, c.mode, box, 0, 0, 0, 0, 0, nest.get()), 1);
    EXPECT_NEAR(nest->xstep, c.xstep, 1e-2f);
    EXPECT_NEAR(std::fabs(nest->xpartnershifty), c.xshift, 1e-2f);
    EXPECT_NEAR(nest->xbackstep, c.xback, 1e-2f);
    EXPECT_NEAR(nest->ystep, c.ystep, 1e-2f);
    EXPECT_NEAR(nest->ypartnershiftx, c.yshift, 1e-2f);
    EXPECT_NEAR(nest->ybackstep, c.yback, 1e-2f);
    EXPECT_EQ(nest->fixed, 1);
  }
  // Placed beside each other turned, twice the boxes fill the sheet.
  setrealvarbyname(&doc, "LAY.N1UPS", 1);
  definevarbyname(&doc, "LAY.FIL1.");
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "TRI.QRD");
  EXPECT_EQ(iNestDesign(&doc, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(countl1includes(&doc, "TRI.QRD", 0), 2 * 9 * 11);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

// The outline lines of a design of kind 6 lie over one another: what a
// drag or a nest draws of it has the covered parts taken out.
TEST_F(LayoutOneUps, DesignLinesOfAKindSixDesignLoseTheirCoveredParts) {
  zdoc_tag* six = design("SIX.QRD", 100, 60);
  auto length = [&] {
    zitem* lines = copydesignlines(six);
    double total = 0.0;
    int n = 0;
    for (const zitem* i = lines; i != nullptr; i = i->next, ++n) total += itemlength(i);
    idelitemlist_impl(&lines);
    return std::make_pair(n, total);
  };
  EXPECT_EQ(length().first, 4) << "a design of rules gives its cutting lines";
  ideletetree_impl(&six->rootsection);
  six->rootsection = newnamedtreenode("");
  for (auto [n, x0, x1] : {std::tuple{100, 0.0f, 100.0f}, std::tuple{200, 20.0f, 60.0f}}) {
    zitem* l = line(n, x0, 0, x1, 0);
    ashdr(l)->typecode = 104;
    additemnode(six, l, six->rootsection, nullptr);
  }
  six->docmode = 6;
  const uint8_t recording = doc.undo.recording;
  const auto [count, total] = length();
  EXPECT_GE(count, 1);
  EXPECT_NEAR(total, 100.0, 1e-3);
  EXPECT_EQ(doc.undo.recording, recording) << "the overlap test runs with undo recording off, then it is back";
}

TEST_F(LayoutOneUps, SheetLayoutsOfADesign) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  setrealvarbyname(box, "GRAIN", 2);
  zsheetoptions request{};
  request.plain = 1;
  request.modes[0] = 1;
  request.left = request.right = request.top = request.bottom = 10;
  const float sizes[] = {1000, 700, 700, 1000, 50, 50};
  zsheetcandidate results[8] = {};
  zdoc_tag* current = getcurdoc();
  const int n = icalcsheetlayouts(box, &request, 3, sizes, 8, results);
  EXPECT_EQ(getcurdoc(), current) << "the design is measured with no document current, then it comes back";
  // The longer side runs across either way; on the upright sheet the grain
  // runs the other way, so the design is turned a quarter there. The sheet
  // too small for one copy gives none.
  ASSERT_EQ(n, 2);
  const struct {
    int across, down, portrait, swapped;
    float used;
  } want[] = {{9, 11, 0, 0, 900}, {16, 6, 1, 1, 960}};
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(results[k].size, k);
    EXPECT_EQ(results[k].across, want[k].across);
    EXPECT_EQ(results[k].down, want[k].down);
    EXPECT_EQ(results[k].portrait, want[k].portrait);
    EXPECT_EQ(results[k].swapped, want[k].swapped);
    const float copies = static_cast<float>(want[k].across * want[k].down);
    EXPECT_NEAR(results[k].waste, (700000.0f - copies * 6000.0f) * 100 / 700000.0f, 1e-2f);
    EXPECT_NEAR(results[k].used[0], want[k].used, 1e-2f);
    EXPECT_NEAR(results[k].overhang[0], 0, 1e-3f);
  }
  // The maximum bounds what is written; bad input writes nothing.
  EXPECT_EQ(icalcsheetlayouts(box, &request, 3, sizes, 1, results), 1);
  EXPECT_EQ(icalcsheetlayouts(nullptr, &request, 3, sizes, 8, results), 0);
  EXPECT_EQ(icalcsheetlayouts(box, &request, 3, sizes, 0, results), 0);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

TEST_F(LayoutOneUps, APictureOfASheetLayout) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  setrealvarbyname(box, "GRAIN", 2);
  zsheetoptions request{};
  request.plain = 1;
  request.modes[0] = 1;
  request.left = request.right = request.top = request.bottom = 10;
  const float size[] = {1000, 700};
  zsheetcandidate result{};
  ASSERT_EQ(icalcsheetlayouts(box, &request, 1, size, 1, &result), 1);
  zitem* lines = iOpenSheetDocPlot_impl(box, &request, &result);
  ASSERT_NE(lines, nullptr);
  // The sheet's edge, then its usable area, then the copies' outlines,
  // centred across the usable width (9 copies of 100 in 980).
  int k = 0, outlines = 0;
  float lowx = 1e9f, highx = -1e9f;
  for (zitem* i = lines; i != nullptr; i = i->next, ++k) {
    zsize_tag e{};
    itemextent(box, i, 0, &e);
    if (k < 4) {
      EXPECT_EQ(ashdr(i)->typecode, 98) << k;
      EXPECT_TRUE(e.xmax < 1000.01f && e.ymax < 700.01f && e.xmin > -0.01f) << k;
    } else if (k < 8) {
      EXPECT_EQ(ashdr(i)->typecode, 97) << k;
      EXPECT_TRUE(e.xmin > 9.99f && e.xmax < 990.01f && e.ymin > 9.99f && e.ymax < 690.01f) << k;
    } else {
      EXPECT_EQ(ashdr(i)->typecode, 1) << k;
      ++outlines;
      lowx = std::min(lowx, e.xmin);
      highx = std::max(highx, e.xmax);
    }
  }
  // Only the 9 x 11 copies the result counts.
  EXPECT_EQ(outlines, 4 * 99);
  EXPECT_NEAR(lowx, 50, 1e-2f);
  EXPECT_NEAR(highx, 950, 1e-2f);
  idelitemlist_impl(&lines);
  // A result whose pattern cannot be made again gives no picture.
  zsheetcandidate tiny = result;
  tiny.sheet[0] = tiny.sheet[1] = 50;
  EXPECT_EQ(iOpenSheetDocPlot_impl(box, &request, &tiny), nullptr);
  tiny.modeswitch = 7;
  EXPECT_EQ(iOpenSheetDocPlot_impl(box, &request, &tiny), nullptr);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(LayoutOneUps, ASheetLayoutMadeOnTheSheet) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  setrealvarbyname(box, "GRAIN", 2);
  placeoneups(&doc, box, false, 10, false, 10);
  setrealvarbyname(&doc, "LAY.N1UPS", 1);
  definevarbyname(&doc, "LAY.FIL1.");
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "BOX.QRD");
  zsheetoptions request{};
  request.plain = 1;
  request.modes[0] = 1;
  request.left = request.right = request.top = request.bottom = 10;
  const float size[] = {1000, 700};
  zsheetcandidate result{};
  ASSERT_EQ(icalcsheetlayouts(box, &request, 1, size, 1, &result), 1);
  // The call leaves the default document and view current, whatever was
  // current before it.
  setcurdoc(box);
  EXPECT_EQ(imakesheetlayout(&doc, &view, &result, &request), 1);
  zdoc_tag* defaultdoc = nullptr;
  zview_tag* defaultview = nullptr;
  defaultdocview(&defaultdoc, &defaultview);
  EXPECT_EQ(getcurdoc(), defaultdoc);
  EXPECT_NE(getcurdoc(), box);
  // The one-up placed before gives way to the 9 x 11 of the pattern,
  // centred across the usable width.
  EXPECT_EQ(countl1includes(&doc, "BOX.QRD", 0), 99);
  float lowx = 1e9f, lowy = 1e9f, highx = -1e9f;
  foreachsectionentry(l1(), [&](zitemtree* n) {
    if (n->header == nullptr || n->header->placement == nullptr) return;
    lowx = std::min(lowx, n->extent.xmin);
    lowy = std::min(lowy, n->extent.ymin);
    highx = std::max(highx, n->extent.xmax);
    EXPECT_EQ(n->header->classcode, 1);
  });
  EXPECT_NEAR(lowx, 50, 1e-2f);
  EXPECT_NEAR(highx, 950, 1e-2f);
  EXPECT_NEAR(lowy, 10, 1e-2f);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

void rename(zitemtree* n, const char* name) {
  std::memset(n->header->name, ' ', sizeof n->header->name);
  std::memcpy(n->header->name, name, std::strlen(name));
}

// The single knife goes to the one-up named N1, N2, ... that the lines lie
// on, by its name, not its item number; the names are taken up to the first
// one missing.
TEST_F(LayoutOneUps, SingleKnivesFollowTheOneUpNames) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  for (int k = 0; k < 3; ++k) placeoneups(&doc, box, false, 10, false, 10);
  zitemtree* first = oneup("N1");
  zitemtree* second = oneup("N2");
  zitemtree* third = oneup("N3");
  ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
  ASSERT_EQ(first->firstnum, 100);
  rename(first, "N2");
  rename(second, "N1");
  const zsize_tag a = first->extent;
  additemnode(&doc, line(5000, a.xmin + 5, a.ymin + 5, a.xmin + 20, a.ymin + 5), doc.rootsection, nullptr);
  EXPECT_EQ(exec("MOVEOVER 50 POSITION \"SINGLE KNIFE\""), "      ");
  zitemtree* knife = oneup("KNIFE2");
  ASSERT_NE(knife, nullptr);
  EXPECT_EQ(knife->firstnum, 101);
  EXPECT_EQ(oneup("KNIFE1"), nullptr);

  // Past a missing name no one-up is looked at: lines on the one-up named
  // N5 go to the nearest of N1 and N2.
  rename(third, "N5");
  const zsize_tag c = third->extent;
  additemnode(&doc, line(5100, c.xmin + 5, c.ymin + 5, c.xmin + 20, c.ymin + 5), doc.rootsection, nullptr);
  EXPECT_EQ(exec("MOVEOVER 51 POSITION \"SINGLE KNIFE\""), "      ");
  EXPECT_EQ(oneup("KNIFE5"), nullptr);
  knife = oneup("KNIFE1");
  ASSERT_NE(knife, nullptr);
  EXPECT_EQ(knife->firstnum, 201);
}

// Lines moved into a layer of a one-up's design land there in the design's
// own coordinates, and undo takes them out of the design as it puts them
// back on the layout (they were left in both); redo moves them again.
TEST_F(LayoutOneUps, LinesMovedIntoAOneUpLayerComeBackOnUndo) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  zitemtree* layer = addsection(box->rootsection, "S", 1000);
  placeoneups(&doc, box, false, 10, false, 10);
  ASSERT_NE(oneup("N1"), nullptr);
  // Turned a quarter and moved, so that the design's coordinates differ.
  ztransform_tag& placed = oneup("N1")->header->placement->transform;
  placed = ztransform_tag{300, 40, 0, -1, 1, 0};
  const ztransform_tag t = placed;
  auto put = [&](float x, float y) { return zcoord_tag{t.m11 * x + t.m12 * y + t.tx, t.m21 * x + t.m22 * y + t.ty}; };
  const zcoord_tag a = put(10, 20), b = put(30, 20);
  additemnode(&doc, line(5200, a.x, a.y, b.x, b.y), doc.rootsection, nullptr);
  auto count = [&]() {
    layer = findsubsection(box->rootsection, "S");
    int n = 0;
    for (int k = nextitemnum(layer, 1, nullptr); k > 0 && k <= kMaxItemNumber; k = nextitemnum(layer, k + 1, nullptr)) ++n;
    return n;
  };
  auto onlayout = [&]() {
    zitemtree* node = nullptr;
    finditembynum(doc.rootsection, 5200, &node);
    return node != nullptr;
  };
  ASSERT_EQ(exec("MOVEOVER 52 ONEUP \"N1\" POSITION \"S\""), "      ");
  ASSERT_EQ(count(), 1);
  EXPECT_FALSE(onlayout());
  zitemtree* moved = nullptr;
  finditembynum(layer, nextitemnum(layer, 1, nullptr), &moved);
  ASSERT_NE(moved, nullptr);
  const zgeomline& g = asline(moved->item)->geom;
  EXPECT_NEAR(g.startx, 10, 1e-3);
  EXPECT_NEAR(g.starty, 20, 1e-3);
  EXPECT_NEAR(g.endx, 30, 1e-3);
  EXPECT_NEAR(g.endy, 20, 1e-3);
  ASSERT_EQ(exec("UNDO"), "      ");
  EXPECT_TRUE(onlayout());
  EXPECT_EQ(count(), 0) << "the line is in one place only";
  ASSERT_EQ(exec("REDO"), "      ");
  EXPECT_FALSE(onlayout());
  EXPECT_EQ(count(), 1);
  // A path written from the design's top names the same layer.
  additemnode(&doc, line(5300, a.x, a.y, b.x, b.y), doc.rootsection, nullptr);
  ASSERT_EQ(exec("MOVEOVER 53 ONEUP \"N1\" POSITION \":S\""), "      ");
  EXPECT_EQ(count(), 2);
  zitemtree* gone = nullptr;
  finditembynum(doc.rootsection, 5300, &gone);
  EXPECT_EQ(gone, nullptr);
}

// Lines moved to a one-up or a layer of its design that is not there stay
// where they were.
TEST_F(LayoutOneUps, LinesForAMissingOneUpLayerStay) {
  zdoc_tag* box = design("BOX.QRD", 100, 60);
  placeoneups(&doc, box, false, 10, false, 10);
  additemnode(&doc, line(5200, 0, 50, 40, 50), doc.rootsection, nullptr);
  for (const char* cmd : {"MOVEOVER 52 ONEUP \"N9\" POSITION \"S\"", "MOVEOVER 52 ONEUP \"N1\" POSITION \"NOPE\""}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(exec(cmd), "      ");
    zitemtree* node = nullptr;
    finditembynum(doc.rootsection, 5200, &node);
    EXPECT_NE(node, nullptr);
  }
}

}  // namespace
