// Designs pasted into the paste buffer from files and other documents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cmds/pastedesign.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/pastebuffer.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Pastes whole designs into the paste buffer, from files in a scratch folder and from documents
// built in memory, and checks the entries that result. Designs embedded in a layout take three
// steps in a fixed order: planembedded decides which to reuse or rename, adoptembedded moves them
// over, and pastedocument then places the references. The last tests cover the joining of line
// chains into longer lines and arcs.
constexpr const char* kOk = "      ";

class PasteDesign : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    keep_ = std::filesystem::current_path();
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("pastedesign_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Design files are named without a folder in the tests, so the scratch folder has to be the
    // current one.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Step out of the folder before removing it.
    std::filesystem::current_path(keep_);
    std::filesystem::remove_all(dir_);
    CmdTest::TearDown();
  }
  // Three lines (items 1..3) saved as the file, then taken off the design.
  void savedesign(const char* file) {
    for (const char* t : {"FROM 10,0 TO 30,0", "TO 30,20", "FROM 40,40 TO 50,40"}) ASSERT_EQ(run(t), kOk);
    ASSERT_EQ(savedesignfile(&doc_, file, 0), 1);
    setcurdoc(&doc_);
    // With the originals gone, what a test finds later can come just from the file.
    ASSERT_EQ(run("DELETE 1..3"), kOk);
  }
  int count(zitemtree* s) {
    int n = 0;
    for (int k = nextitemnum(s, 0, nullptr); k <= 30000; k = nextitemnum(s, k + 1, nullptr)) ++n;
    return n;
  }
  // An embedded design of the document's family holding one line.
  zdoc_tag* embedded(zdoc_tag* top, const char* name, float y) {
    zdoc_tag* d = addembeddoc(top, name);
    d->rootsection = newnamedtreenode("");
    zlineitem* line = newlinexy(0.0f, y, 10.0f, y);
    line->itemnum = 100;
    additemnode(d, line, d->rootsection, nullptr);
    return d;
  }
  std::filesystem::path keep_, dir_;
};

TEST_F(PasteDesign, FileBecomesANewEntryAtThePosition) {
  savedesign("PART.QRD");
  int flag = 0;
  // The saved lines span x from 10 to 50 and y from 0 to 40. To bring their top-left corner 10,40
  // to 100,200 they move by 90 and 160.
  ASSERT_EQ(irestorepaste_impl(nullptr, "PART.QRD", nullptr, &doc_, &view_, zcoord_tag{100, 200}, 0, nullptr, &flag),
            1);
  EXPECT_EQ(flag, 0);
  zitemtree* e = getpastesection(&doc_, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(count(e), 3);
  // The top-left corner of what was pasted lands on the position.
  EXPECT_NEAR(e->extent.xmin, 100.0f, 1e-3f);
  EXPECT_NEAR(e->extent.ymax, 200.0f, 1e-3f);
  // Only the items the ranges name arrive; the next entry is one above.
  zitemranges r{};
  ASSERT_TRUE(parseitemranges("1,3", &r));
  ASSERT_EQ(irestorepaste_impl(nullptr, "PART.QRD", nullptr, &doc_, &view_, zcoord_tag{0, 0}, 0, &r, nullptr), 1);
  EXPECT_EQ(count(getpastesection(&doc_, 2)), 2);
}

// Covers a missing file, a file that is no design and a folder that does not exist. In all three
// cases the call returns 0 and no entry may be left behind, not even an empty one.
TEST_F(PasteDesign, FailuresLeaveTheTargetAsItWas) {
  EXPECT_EQ(irestorepaste_impl(nullptr, "NONE.QRD", nullptr, &doc_, &view_, zcoord_tag{0, 0}, 0, nullptr, nullptr), 0);
  EXPECT_EQ(getpastesection(&doc_, 0), nullptr);
  EXPECT_TRUE(msgok());
  std::ofstream("BAD.QRD") << "not a design";
  EXPECT_EQ(irestorepaste_impl(nullptr, "BAD.QRD", nullptr, &doc_, &view_, zcoord_tag{0, 0}, 0, nullptr, nullptr), 0);
  EXPECT_EQ(getpastesection(&doc_, 0), nullptr);
  EXPECT_EQ(irestorepaste_impl("no/such/folder", "BAD.QRD", nullptr, &doc_, &view_, zcoord_tag{0, 0}, 0, nullptr,
                               nullptr),
            0);
  EXPECT_EQ(getpastesection(&doc_, 0), nullptr);
}

// Numbers in the text are whole items and are stored in hundredths, so 3..5 becomes 300 to 500. An
// open start gives 0 and an open end 32767. Blanks separate ranges just as commas do.
TEST_F(PasteDesign, ItemRangeTexts) {
  zitemranges r{};
  ASSERT_TRUE(parseitemranges("1,3..5,10..", &r));
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(r.from[0], 100);
  EXPECT_EQ(r.to[0], 100);
  EXPECT_EQ(r.from[1], 300);
  EXPECT_EQ(r.to[1], 500);
  EXPECT_EQ(r.from[2], 1000);
  EXPECT_EQ(r.to[2], 32767);
  ASSERT_TRUE(parseitemranges("..2  7", &r));
  EXPECT_EQ(r.from[0], 0);
  EXPECT_EQ(r.to[0], 200);
  EXPECT_EQ(r.from[1], 700);
  const std::string longtoken(140, '1');
  // Refused are empty and non-numeric texts, a reversed range, one with neither end, one with
  // three parts, and 400, which would become 40000 and exceed the 32767 of an open end. The last
  // one is an overlong token.
  for (const char* bad : {"", "x", "5..3", "..", "1..2..3", "400", longtoken.c_str()})
    EXPECT_FALSE(parseitemranges(bad, &r)) << bad;
}

TEST_F(PasteDesign, OnlyTheFoldedSectionOfADocumentIsPasted) {
  auto* src = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  iinitdoc_impl(src);
  src->rootsection = newnamedtreenode("");
  for (const char* name : {"FOLDED", "OTHER"}) {
    zitemtree* s = newtreenode();
    addsectionnode(s, name, name[0] == 'F' ? 100 : 200, src->rootsection);
    zitem* line = nullptr;
    allocitem(&line, ITEM_LINE);
    asline(line)->itemnum = 100;
    asline(line)->geom = zgeomline{5.0f, 0.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    additemnode(src, line, s, nullptr);
  }
  // The final 1 keeps the item numbers, so the line is looked up as 100 below.
  ASSERT_EQ(icopypastedoc_impl(&doc_, src, zcoord_tag{0, 0}, 1), 1);
  std::free(src);
  zitemtree* e = getpastesection(&doc_, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(count(e), 1);
  // The line sits directly in the entry, with no section FOLDED around it.
  EXPECT_NE(item(100, e), nullptr);
}

TEST_F(PasteDesign, EmbeddedDesignsOfALayoutAreReusedOrNumbered) {
  doc_.docmode = 3;
  auto* src = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  iinitdoc_impl(src);
  // Both documents have a BOX.QRD, but with lines at y 5 and y 0. The name is taken by a different
  // design, so the plan has to give the incoming one a new name.
  zdoc_tag* g = embedded(src, "BOX.QRD", 5.0f);
  embedded(&doc_, "BOX.QRD", 0.0f);
  std::vector<zembedplan> plans;
  ASSERT_TRUE(planembedded(&doc_, src, &plans));
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].reuse, nullptr);
  EXPECT_EQ(plans[0].name, "BOX_2.qrd");
  // An identical design under a numbered name is reused.
  zdoc_tag* same = embedded(&doc_, "BOX_2.qrd", 5.0f);
  plans.clear();
  ASSERT_TRUE(planembedded(&doc_, src, &plans));
  EXPECT_EQ(plans[0].reuse, same);
  // Every numbered name held by other designs: refused, not reused.
  deletedoc(same);
  // Fills the names BOX_2 to BOX_49 with lines at y 102 to 149, so none matches the incoming
  // design at y 5 and no numbered name is left.
  for (int i = 2; i <= 49; ++i) embedded(&doc_, ("BOX_" + std::to_string(i) + ".qrd").c_str(), 100.0f + i);
  plans.clear();
  EXPECT_FALSE(planembedded(&doc_, src, &plans));
  (void)g;
  // Planning moves nothing, so the source still owns its designs and needs freedoc before the
  // struct is freed.
  freedoc(src);
  std::free(src);
}

// The pasted reference to an identical design goes to the target's copy of
// it, even under another name; a new design joins the layout as a one-up.
TEST_F(PasteDesign, LayoutReferencesFollowThePlans) {
  doc_.docmode = 3;
  auto* src = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  iinitdoc_impl(src);
  src->rootsection = newnamedtreenode("");
  zdoc_tag* g = embedded(src, "BOX.QRD", 5.0f);
  zdoc_tag* lid = embedded(src, "LID.QRD", 7.0f);
  for (zdoc_tag* d : {g, lid}) {
    zitem* inc = newsectionitem();
    zsectionitem* si = assection(inc);
    // Section names are ten characters padded with blanks and carry no terminator.
    std::memcpy(si->name, d == g ? "N1        " : "N2        ", 10);
    si->itemnum = d == g ? 100 : 200;
    si->include = 1;
    si->placement = ztransform_tag{0, 0, 1, 0, 0, 1};
    addincludenode(inc, d, src->rootsection);
    // The include node does not depend on this item, which can be deleted as soon as the node is
    // made.
    ideleteitem_impl(&inc);
  }
  definevarbyname(&doc_, "LAY.");
  // The count of one-ups must exist and start at 0 for the check at the end to mean anything.
  setrealvarbyname(&doc_, "LAY.N1UPS", 0.0f);
  // This design shares the name of the incoming BOX.QRD but not its contents. The reference must
  // go to the identical BOX_2.qrd instead, so matching by name alone would fail here.
  zdoc_tag* other = embedded(&doc_, "BOX.QRD", 0.0f);
  zdoc_tag* same = embedded(&doc_, "BOX_2.qrd", 5.0f);
  std::vector<zembedplan> plans;
  ASSERT_TRUE(planembedded(&doc_, src, &plans));
  adoptembedded(&doc_, src, plans);
  pastedocument(&doc_, src, zcoord_tag{0, 0}, true, 1, 0);
  std::free(src);
  zitemtree* e = getpastesection(&doc_, 1);
  ASSERT_NE(e, nullptr);
  zitemtree* box = nullptr;
  zitemtree* lidref = nullptr;
  finditembynum(e, 100, &box);
  finditembynum(e, 200, &lidref);
  ASSERT_TRUE(box != nullptr && box->header != nullptr && box->header->placement != nullptr);
  EXPECT_EQ(box->header->placement->document, same);
  EXPECT_NE(box->header->placement->document, other);
  ASSERT_TRUE(lidref != nullptr && lidref->header != nullptr && lidref->header->placement != nullptr);
  EXPECT_EQ(lidref->header->placement->document, lid);
  // The new design now belongs to the target's family.
  EXPECT_EQ(lid->docchaintop, &doc_);
  float ones = 0.0f;
  EXPECT_NE(getrealvarbyname(&doc_, "LAY.N1UPS", &ones), 0);
  // One design was added and one reused, and just the added one counts as a one-up.
  EXPECT_EQ(ones, 1.0f);
  EXPECT_TRUE(varexists(&doc_, "LAY.FIL1.NG1"));
}

TEST_F(PasteDesign, PastedItemsAreNumberedAfreshUnlessKept) {
  for (int keep : {0, 1}) {
    auto* src = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    iinitdoc_impl(src);
    src->rootsection = newnamedtreenode("");
    auto line = [&](int number, zitemtree* in) {
      zlineitem* l = newlinexy(0.0f, static_cast<float>(number), 10.0f, static_cast<float>(number));
      l->itemnum = static_cast<uint16_t>(number);
      additemnode(src, l, in, nullptr);
    };
    for (int n : {700, 1500, 4000}) line(n, src->rootsection);
    zitemtree* group = newtreenode();
    addsectionnode(group, "G1", 2500, src->rootsection);
    line(900, group);
    ASSERT_EQ(icopypastedoc_impl(&doc_, src, zcoord_tag{0, 0}, keep), 1);
    std::free(src);
    // Both rounds paste into the same document. Number 0 picks the highest entry, which is the one
    // just made.
    zitemtree* e = getpastesection(&doc_, 0);
    ASSERT_NE(e, nullptr);
    std::vector<int> got;
    for (int k = nextitemnum(e, 0, nullptr); k <= 30000; k = nextitemnum(e, k + 1, nullptr)) got.push_back(k);
    // Renumbering keeps the order and closes the gaps: 700, 1500, 2500 and 4000 become 100 to 400,
    // so the group made as 2500 is found at 300. Its inner line stays 900 either way.
    EXPECT_EQ(got, keep != 0 ? std::vector<int>({700, 1500, 2500, 4000}) : std::vector<int>({100, 200, 300, 400}))
        << keep;
    // The group keeps its place in the order and everything inside it;
    // a leaf's own record carries its new number.
    zitemtree* g = node(keep != 0 ? 2500 : 300, e);
    ASSERT_NE(g, nullptr) << keep;
    ASSERT_NE(g->header, nullptr);
    EXPECT_NE(item(900, g), nullptr);
    zitem* last = item(keep != 0 ? 4000 : 400, e);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(asline(last)->itemnum, keep != 0 ? 4000 : 400);
    EXPECT_NEAR(asline(last)->geom.starty, 0.0f, 1e-3f);  // the top edge lands on the position
  }
}

TEST_F(PasteDesign, AnEpsfFileWithoutItsReaderIsNotPasted) {
  // The header is well formed, so the refusal does not come from a damaged file.
  std::ofstream("PIC.EPS") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
  EXPECT_EQ(irestorepaste_impl(nullptr, "PIC.EPS", nullptr, &doc_, &view_, zcoord_tag{0, 0}, 2, nullptr, nullptr), 0);
  EXPECT_EQ(getpastesection(&doc_, 0), nullptr);
  clearmsg();
}

TEST_F(PasteDesign, FoldChainsBecomeContours) {
  // Each chain runs along the bottom to (20, 0) through the listed joints
  // and then up to (20, 10): what lies within the tolerance of one curve
  // becomes one item (a slight kink a flat arc), a sharper bend and the
  // corner stay.
  struct {
    std::vector<zcoord_tag> joints;
    int items;
  } cases[] = {
      {{{10, 0.02f}}, 2},
      {{{10, 1.0f}}, 3},
      {{{2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}, {16, 0}, {18, 0}}, 2},
  };
  for (const auto& c : cases) {
    zitem* chain = nullptr;
    zcoord_tag from{0, 0};
    std::vector<zcoord_tag> to = c.joints;
    to.push_back({20, 0});
    to.push_back({20, 10});
    for (const zcoord_tag& p : to) {
      zlineitem* l = newlinexy(from.x, from.y, p.x, p.y);
      // Type and pointage are set so that the loop below can tell whether a merged item still
      // carries them.
      l->typecode = 1;
      l->pointage = 3;
      appenditem(&chain, l);
      from = p;
    }
    // With a tolerance of 0.0508 the joint at y 0.02 disappears into one item, and with the
    // upright line that makes two. The joint at y 1 lies far outside and stays, giving three. Nine
    // joints on a straight run also leave two.
    contourbuild(&doc_, 0.0508f, &chain);
    int n = 0;
    for (zitem* i = chain; i != nullptr; i = i->next) {
      ++n;
      EXPECT_EQ(asline(i)->typecode, 1);
      EXPECT_EQ(asline(i)->pointage, 3);
    }
    EXPECT_EQ(n, c.items) << c.joints.size();
    // With two items left, the first must cover the whole bottom run and the second still end at
    // the top.
    if (n == 2) {
      EXPECT_NEAR(asline(chain)->geom.endx, 20.0f, 1e-4f);
      EXPECT_NEAR(asline(chain)->geom.endy, 0.0f, 1e-4f);
      EXPECT_NEAR(asline(chain)->geom.length, 20.0f, 1e-3f);
      EXPECT_NEAR(asline(chain->next)->geom.endy, 10.0f, 1e-4f);
    }
    idelitemlist_impl(&chain);
  }
  // A quarter circle of radius 20 drawn as 18 chords: no two neighbours lie
  // along one line, but all of them lie within the tolerance of the circle.
  zitem* chain = nullptr;
  for (int k = 0; k < 18; ++k) {
    // Steps of 5 degrees, 18 of them for the quarter circle. The middle of a chord lies about
    // 0.019 inside the circle, well below the tolerance.
    const double a0 = k * M_PI / 36, a1 = (k + 1) * M_PI / 36;
    zlineitem* l = newlinexy(static_cast<float>(20 * std::cos(a0)), static_cast<float>(20 * std::sin(a0)),
                             static_cast<float>(20 * std::cos(a1)), static_cast<float>(20 * std::sin(a1)));
    l->typecode = 1;
    appenditem(&chain, l);
  }
  contourbuild(&doc_, 0.0508f, &chain);
  int n = 0;
  for (zitem* i = chain; i != nullptr; i = i->next) {
    ++n;
    // A radius above 0 marks an arc, so no chord may be left as a straight line.
    EXPECT_GT(asline(i)->geom.radius, 0.0f);
    EXPECT_NEAR(asline(i)->geom.radius, 20.0f, 0.5f);
  }
  EXPECT_GE(n, 1);
  // The arc may come out in up to four pieces. The test does not require a single one.
  EXPECT_LE(n, 4) << n;
  idelitemlist_impl(&chain);
}

// A fold line ends with its section: two touching lines of the same type in
// two sections stay two chains.
TEST_F(PasteDesign, FoldChainsEndWithTheirSection) {
  ASSERT_EQ(run("SECTION A"), kOk);
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  ASSERT_EQ(run("OLD :"), kOk);
  ASSERT_EQ(run("SECTION B"), kOk);
  // Starts where the line in A ends, so by geometry alone the two would join into one chain.
  ASSERT_EQ(run("FROM 10,0 TO 20,0"), kOk);
  ASSERT_EQ(run("OLD :"), kOk);
  foldchains(&doc_);
  int chains = 0;
  foreachsectionentry(doc_.rootsection, [&](zitemtree* n) {
    // Leaves are skipped, and just the sections are counted as chains.
    if (n->kind != TREE_SECTION) return;
    ++chains;
    EXPECT_EQ(count(n), 1);
  });
  EXPECT_EQ(chains, 2);
}

}  // namespace
