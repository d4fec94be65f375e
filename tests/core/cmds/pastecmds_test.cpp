// The paste buffer verbs and the overlay distribution of copied items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/cmds/pastedistribution.h"
#include "core/geom/transform.h"
#include "core/lang/consoleline.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/pastebuffer.h"
#include "core/model/selitems.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Runs the copy and paste verbs as command lines and then checks the section tree they leave
// behind. The run helper returns a six-character message code, and six blanks mean success.
// Entries live below the root as PASTE:P1, PASTE:P2 and so on, so a copy has to fill an entry
// before a paste can use it. The later tests call the distribution functions directly. These read
// overlay and class from group names such as LYR3C7 and match them with the classes of the
// document's own overlays.
constexpr const char* kOk = "      ";

// Swallows console output, so the commands under test print nothing while this sink is installed.
void capture(const uint8_t*, int) {}

class PasteCmds : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    saved_ = setconsolesink(capture);
  }
  void TearDown() override {
    // The sink is process-wide state. Without this, later tests would go on losing their console
    // output.
    setconsolesink(saved_);
    CmdTest::TearDown();
  }
  // Resolves a path from the root, whatever section is current. The lookup reports failure through
  // the message state, so msgok has to be read before clearmsg wipes it. A failed lookup gives
  // null and leaves no message behind for the next check.
  zitemtree* section(const char* path) {
    zenviron root{};
    initenviron(&doc_, doc_.rootsection, &root);
    zenviron env{};
    findsectionbyname(path, static_cast<int>(std::strlen(path)), &root, &env);
    const bool ok = msgok();
    clearmsg();
    return ok ? env.node : nullptr;
  }
  // Counts the direct entries of a section, a sub-section as one. The walk restarts at k + 1 after
  // each hit and ends once nextitemnum returns a number above 30000.
  int count(zitemtree* s) {
    int n = 0;
    for (int k = nextitemnum(s, 0, nullptr); k <= 30000; k = nextitemnum(s, k + 1, nullptr)) ++n;
    return n;
  }
  // A failed ASSERT leaves just this helper, so the calling test carries on after a command that
  // did not succeed.
  void lines(std::initializer_list<const char*> texts) {
    for (const char* t : texts) ASSERT_EQ(run(t), kOk) << t;
  }
  // A section below the root of a class, made by name.
  zitemtree* layer(const char* name, int classcode) {
    EXPECT_EQ(run(std::string("NEW ") + name), kOk);
    // Back to the root, so that the next layer is not made inside this one.
    EXPECT_EQ(run("OLD :"), kOk);
    zitemtree* s = section(name);
    if (s != nullptr) s->header->classcode = static_cast<int16_t>(classcode);
    return s;
  }
  // The name field is ten characters padded with blanks, so the length is given explicitly and
  // expected values carry the padding.
  std::string name(zitemtree* s) { return s != nullptr ? std::string(s->header->name, 10) : ""; }
  consolesink saved_ = nullptr;
};

TEST_F(PasteCmds, EntriesAreMadeReplacedAndPasted) {
  lines({"FROM 0,0 TO 10,0", "FROM 0,5 TO 10,5"});
  // Commands count items in whole numbers while the tree stores hundredths: items 1..2 here are
  // the entries 100 and 200.
  ASSERT_EQ(run("COPYC 1..2 ITEM 3"), kOk);
  zitemtree* p3 = getpastesection(&doc_, 3);
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(name(p3), "P3        ");
  EXPECT_EQ(count(p3), 2);
  ASSERT_NE(item(100), nullptr);  // the sources stay
  // Copying to an existing entry replaces its contents: the count drops from two to one instead of
  // growing to three.
  ASSERT_EQ(run("COPYC 2 ITEM 3"), kOk);
  EXPECT_EQ(count(getpastesection(&doc_, 3)), 1);
  ASSERT_EQ(run("COPYC 1 ITEM 0"), kOk);
  EXPECT_NE(section("PASTE:P0"), nullptr);
  // Making P0 does not move the highest entry number, which is still 3.
  EXPECT_EQ(igetlastpasteitem_impl(&doc_), 3);

  // Entry 3 now holds just the second line, from 0,5 to 10,5. Shifted by 100 in x it must start at
  // 100,5, inside a new section C5 that gets the number 500.
  ASSERT_EQ(run("PASTE 3 ITEMREF (5) BY 100 0"), kOk);
  zitemtree* c5 = section("C5");
  ASSERT_NE(c5, nullptr);
  EXPECT_EQ(c5->firstnum, 500);
  zitemtree* leaf = nullptr;
  // The source line was number 200. In the pasted section it is found under 100.
  finditembynum(c5, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_FLOAT_EQ(asline(leaf->item)->geom.startx, 100.0f);
  EXPECT_FLOAT_EQ(asline(leaf->item)->geom.starty, 5.0f);
  // Entry 0 is the highest one; the entry itself stays.
  ASSERT_EQ(run("PASTE 0 ITEMREF (6)"), kOk);
  EXPECT_NE(section("C6"), nullptr);
  EXPECT_EQ(count(getpastesection(&doc_, 3)), 1);
}

// An image item over the box, corner points standing for its size.
zitem* imageitem(float x1, float y1, float x2, float y2) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_IMAGE);
  zimageitem* im = asimage(i);
  im->trans = ztransform_tag{0, 0, 1, 0, 0, 1};
  im->corners[0] = {x1, y1};
  im->corners[1] = {x2, y1};
  im->corners[2] = {x2, y2};
  im->corners[3] = {x1, y2};
  return i;
}

// The pasted image is scaled so that its width plus height equals that of the image it replaces:
// 10 + 5 = 15 against 40 + 10 = 50 gives 10/3, so it becomes 33.33 by 16.67. The keys choose the
// point that stays put. TOP RIGHT holds the corner 140,110, and without keys the centre 120,105 is
// held.
TEST_F(PasteCmds, ImagesReplacedOnTheChosenCorner) {
  zitemtree* entry = newpasteentry(&doc_, 1);
  zitem* pasted = imageitem(0, 0, 10, 5);  // measure 15
  ashdr(pasted)->itemnum = 100;
  additemnode(&doc_, pasted, entry, nullptr);
  struct {
    const char* keys;
    float xmax, ymax, xmin, ymin;
  } cases[] = {
      {"TOP RIGHT", 140.0f, 110.0f, 140.0f - 100.0f / 3.0f, 110.0f - 50.0f / 3.0f},
      {"", 120.0f + 50.0f / 3.0f, 105.0f + 25.0f / 3.0f, 120.0f - 50.0f / 3.0f, 105.0f - 25.0f / 3.0f},
  };
  for (const auto& c : cases) {
    zitem* old = imageitem(100, 100, 140, 110);  // measure 50: scale 10/3
    ashdr(old)->itemnum = 200;
    additemnode(&doc_, old, doc_.rootsection, nullptr);
    ASSERT_EQ(run(std::string("PASTE 1 ENDPT (2) ") + c.keys), kOk) << c.keys;
    // The replacement is found under the number of the image it replaced.
    zitem* now = item(200);
    ASSERT_NE(now, nullptr);
    const zimageitem* im = asimage(now);
    // The limits start inverted, so the first corner sets them and the corner order does not
    // matter.
    float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
    for (const zcoord_tag& p : im->corners) {
      xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    EXPECT_NEAR(xmax, c.xmax, 1e-3f) << c.keys;
    EXPECT_NEAR(ymax, c.ymax, 1e-3f) << c.keys;
    EXPECT_NEAR(xmin, c.xmin, 1e-3f) << c.keys;
    EXPECT_NEAR(ymin, c.ymin, 1e-3f) << c.keys;
    // Frees number 200 for the next round's image.
    deleteitembynum(doc_.rootsection, 200);
  }
  zitem* old = imageitem(100, 100, 140, 110);
  ashdr(old)->itemnum = 200;
  additemnode(&doc_, old, doc_.rootsection, nullptr);
  // Two opposite edges cannot both be held, so the command is refused.
  EXPECT_EQ(run("PASTE 1 ENDPT (2) TOP BOTTOM"), "UIDSUR");
  ASSERT_EQ(run("FROM 0,0 TO 1,0"), kOk);
  ASSERT_EQ(run("COPYC 1 ITEM 2"), kOk);
  // Entry 2 holds a line, which cannot stand in for the image at item 2.
  EXPECT_EQ(run("PASTE 2 ENDPT (2)"), "UILDAT");
}

TEST_F(PasteCmds, CopiedGroupsAreNumberedAndNamedAfresh) {
  // G is the third entry at the root, number 300, so the reference 2..3 below takes the second
  // line and G.
  lines({"FROM 0,0 TO 10,0", "FROM 0,5 TO 10,5", "SECTION G", "FROM 1,1 TO 2,2", "OLD :"});
  ASSERT_NE(section("G"), nullptr);
  section("G")->header->classcode = 50;
  // One group per reference after the verb, each numbered from 100 inside.
  ASSERT_EQ(run("COPYC (:,1) (:,2..3) ITEM 6"), kOk);
  zitemtree* p6 = getpastesection(&doc_, 6);
  ASSERT_NE(p6, nullptr);
  EXPECT_EQ(count(p6), 2);
  zitemtree* i1 = section("PASTE:P6:I1");
  zitemtree* i2 = section("PASTE:P6:I2");
  ASSERT_NE(i1, nullptr);
  ASSERT_NE(i2, nullptr);
  EXPECT_LT(i1->firstnum, i2->firstnum);
  // Each group holds its own reference's items, not the whole selection.
  EXPECT_EQ(count(i1), 1);
  EXPECT_EQ(count(i2), 2);
  // The copy of G is named S1, and its class is 0 although the source has 50.
  zitemtree* s1 = section("PASTE:P6:I2:S1");
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->header->classcode, 0);
  EXPECT_EQ(count(s1), 1);
  EXPECT_EQ(s1->firstnum, lastitemnum(i2));  // numbered after the plain items
  EXPECT_NE(section("G"), nullptr);  // the source keeps its own name
}

// What the view hides stays out of a copied group as it does at the top.
TEST_F(PasteCmds, CopiedGroupsLeaveOutWhatTheViewHides) {
  // G ends up with three entries: a line, a text and the inner group H, which itself has a text
  // and a line.
  lines({"SECTION G", "FROM 1,1 TO 2,2", "TEXT 'ABC' POSITION 5,5 SIZE 3", "SECTION H", "TEXT 'DEF' POSITION 6,6 SIZE 3",
         "FROM 3,3 TO 4,4", "OLD :", "TEXT 'TOP' POSITION 7,7 SIZE 3"});
  section("G")->header->classcode = 1000;
  section("G:H")->header->classcode = 1000;
  view_.viewfilter.kindflags[SELF_TEXT] = 0;
  ASSERT_EQ(run("COPYC (:,1..2) ITEM 8"), kOk);
  // The copy is already made, so showing texts again cannot alter what the entry holds.
  view_.viewfilter.kindflags[SELF_TEXT] = 1;
  zitemtree* p8 = getpastesection(&doc_, 8);
  ASSERT_NE(p8, nullptr);
  EXPECT_EQ(count(p8), 1) << "the text at the top is hidden";
  zitemtree* g = section("PASTE:P8:S1");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(count(g), 2) << "the line and the inner group";
  zitemtree* h = section("PASTE:P8:S1:H");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(count(h), 1);
  EXPECT_EQ(count(section("G")), 3) << "the source keeps its texts";
}

TEST_F(PasteCmds, CopiedInAManufacturingDocument) {
  lines({"FROM 0,0 TO 10,0", "FROM 0,5 TO 10,5"});
  doc_.docmode = 3;
  ASSERT_EQ(run("COPYC (:,1) (:,2) ITEM 4"), kOk);
  EXPECT_EQ(count(section("PASTE:P4:I1")), 1);
  EXPECT_EQ(count(section("PASTE:P4:I2")), 1);
  // LAYOUT lists the referenced entries themselves: a sub-section comes
  // without its contents.
  lines({"SECTION G", "FROM 1,1 TO 2,2", "OLD :"});
  // The references cover two lines and G, so both forms of the command give G a place in the
  // entry. They differ in S1: empty with LAYOUT, holding its line without.
  ASSERT_EQ(run("COPYC (:,1..3) LAYOUT ITEM 5"), kOk);
  EXPECT_EQ(count(getpastesection(&doc_, 5)), 3);
  ASSERT_NE(section("PASTE:P5:S1"), nullptr);
  EXPECT_EQ(count(section("PASTE:P5:S1")), 0);
  ASSERT_EQ(run("COPYC (:,1..3) ITEM 6"), kOk);
  EXPECT_EQ(count(section("PASTE:P6:S1")), 1);
  doc_.docmode = 1;
}

// Error codes stop a command that is wrong in itself: an entry number above the range, a fraction,
// or a missing target or entry. Entry 2 is filled first, so PASTE 2 fails for its missing target
// and not for a missing entry.
TEST_F(PasteCmds, BadNumbersAndMissingParts) {
  lines({"FROM 0,0 TO 10,0"});
  ASSERT_EQ(run("COPYC 1 ITEM 2"), kOk);
  struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"COPYC 1 ITEM 30001", "UIDVAL"}, {"COPYC 1 ITEM 2.5", "UIDINT"}, {"PASTE 2", "UIDMIS"},
      {"PASTED 2", "UIDMIS"},           {"COPYC 1", "UIDMIS"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.code) << c.text;
  // A missing entry or section is a warning: nothing placed.
  for (const char* text : {"PASTE 7 ITEMREF (5)", "PASTED 2 SECTION NONE", "PASTED 9 SECTION P2"})
    EXPECT_EQ(run(text), kOk) << text;
  EXPECT_EQ(section("C5"), nullptr);
  EXPECT_EQ(count(getpastesection(&doc_, 2)), 1);
}

TEST_F(PasteCmds, DistributedEntryGroupsByOverlay) {
  zitemtree* s = layer("S", 5);
  ASSERT_NE(s, nullptr);
  lines({"OLD :S", "FROM 0,0 TO 10,0", "SECTION U", "SECTION C", "FROM 0,0 TO 0,9", "OLD :"});
  layer("O3", 7);
  lines({"OLD :O3", "FROM 0,1 TO 10,1", "FROM 0,2 TO 10,2", "OLD :"});
  // The second reference lies inside S, on overlay 0, so its line adds no third group. The result
  // is one group per overlay.
  ASSERT_EQ(run("COPYD (:S,1..299) (:S:U:C,1..299) (:O3,1..299) ITEM 4"), kOk);
  zitemtree* a = section("PASTE:P4:LYR0C5");
  zitemtree* b = section("PASTE:P4:LYR3C7");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->firstnum, 100);
  EXPECT_EQ(b->firstnum, 200);
  EXPECT_EQ(count(a), 2);  // the line and the sub-section U
  EXPECT_EQ(count(b), 2);

  // Pasted back into the same design: no remap, two groups.
  zpastedistribution d;
  // Entry number 0 picks the highest entry, here 4. After entry 5 is made below, the same call
  // looks at that one and finds no groups.
  EXPECT_EQ(iGetPasteDistribution_impl(&doc_, 0, -1, nullptr, &d), 1);
  EXPECT_EQ(d.count, 2);
  EXPECT_EQ(d.groups[1].overlay, 3);
  EXPECT_EQ(d.newoverlays, 0);
  // A plain entry is not distributed.
  ASSERT_EQ(run("COPYC (:S,1) ITEM 5"), kOk);
  EXPECT_EQ(iGetPasteDistribution_impl(&doc_, 0, -1, nullptr, &d), 0);
  EXPECT_EQ(d.count, 0);
}

TEST_F(PasteCmds, GroupsRemapOntoOverlaysOfTheirClass) {
  // Overlays 0..3 of the classes 5, 7, 9, 7; the entry holds LYR0C5, LYR2C7.
  layer("S", 5);
  layer("O1", 7);
  layer("O2", 9);
  layer("O3", 7);
  ASSERT_TRUE(setrealvarbyname(&doc_, "ZNOL", 3.0f));
  zitemtree* entry = newpasteentry(&doc_, 1);
  ASSERT_NE(entry, nullptr);
  for (const char* n : {"LYR0C5", "LYR2C7"}) {
    zitemtree* g = newtreenode();
    // The digit after LYR is the overlay number, so LYR0C5 becomes entry 100 and LYR2C7 entry 200.
    addsectionnode(g, n, n[3] == '0' ? 100 : 200, entry);
  }
  doc_.overlaylocks[3] = 1;
  zpastedistribution d;
  // LYR0C5 fits overlay 0, which has class 5. Overlay 2 has class 9, so LYR2C7 has to move to an
  // overlay of class 7 and gets 3. The lock on 3 does not rule it out but is reported in d.locked.
  EXPECT_EQ(iGetPasteDistribution_impl(&doc_, 0, -1, nullptr, &d), 1);
  ASSERT_EQ(d.count, 2);
  EXPECT_EQ(d.groups[0].overlay, 0);
  EXPECT_EQ(d.groups[1].overlay, 3);
  EXPECT_EQ(d.locked, 1);
  EXPECT_STREQ(d.groups[1].name, "LYR2C7");
  // No usable overlay of class 7: new overlays after ZNOL, one by one.
  ASSERT_TRUE(setrealvarbyname(&doc_, "ZNOL", 4.0f));
  layer("O4", 9);
  // Switches off overlays 1 and 3, the two of class 7. With ZNOL at 4 the new ones start at 5, and
  // two groups of the same class still get one each, 5 and 6.
  int usable[5] = {1, 0, 1, 0, 1};
  zitemtree* g3 = newtreenode();
  addsectionnode(g3, "LYR1C7", 300, entry);
  EXPECT_EQ(iGetPasteDistribution_impl(&doc_, 1, -1, usable, &d), 1);
  ASSERT_EQ(d.count, 3);
  EXPECT_EQ(d.groups[0].overlay, 0);
  EXPECT_EQ(d.groups[1].overlay, 5);
  EXPECT_EQ(d.groups[1].newoverlay, 1);
  EXPECT_EQ(d.groups[2].overlay, 6);
  EXPECT_EQ(d.newoverlays, 2);
  // An overlay count past the lock table reads no lock byte beyond it.
  ASSERT_TRUE(setrealvarbyname(&doc_, "ZNOL", 500.0f));
  // With ZNOL at 500 this call must merely succeed. The groups it finds are not checked.
  EXPECT_EQ(iGetPasteDistribution_impl(&doc_, 1, -1, nullptr, &d), 1);
}

// Which layer classes an item may go on: an item of an empty overlay of
// another class makes the paste incompatible, one without classes never.
TEST_F(PasteCmds, ItemsFitOverlaysByTheirClasses) {
  zitemtree* overlay = layer("O1", 0);
  ASSERT_NE(overlay, nullptr);
  zitemtree* from = layer("A", 0);
  ASSERT_NE(from, nullptr);
  // The rule goes into the item's typecode. A line of rule 1 fits an overlay of class 0 but not
  // one of class 5, while a line of rule 0 fits class 5.
  struct {
    int type;
    int rule;
    int overlayclass;
    int incompatible;
  } cases[] = {
      {ITEM_LINE, 1, 0, 0},     {ITEM_LINE, 1, 5, 1},   {ITEM_LINE, 0, 5, 0},  {ITEM_LINE, 10, 19, 0},
      {ITEM_LINE, 100, 9, 0},   {ITEM_LINE, 100, 0, 1}, {ITEM_LINE, 213, 18, 0}, {ITEM_LINE, 50, 2, 0},
      {ITEM_TEXT, 0, 5, 0},     {ITEM_TEXT, 0, 8, 1},   {ITEM_DIM1, 0, 3, 0},  {ITEM_DIM1, 0, 5, 1},
      {ITEM_IMAGE, 0, 21, 0},   {ITEM_IMAGE, 0, 5, 1},  {ITEM_MASK, 0, 5, 0},  {ITEM_MASK, 0, 9, 1},
      {ITEM_CONLINE, 0, 9, 0},
  };
  for (const auto& c : cases) {
    deleteitembynum(from, 100);
    // In the first round there is no item 100 to delete, so a message from that is dropped here.
    clearmsg();
    zitem* item = nullptr;
    allocitem(&item, c.type);
    ashdr(item)->itemnum = 100;
    ashdr(item)->typecode = static_cast<int16_t>(c.rule);
    // These types get a valid transform or a unit direction before the item is added to the tree.
    if (c.type == ITEM_IMAGE) asimage(item)->trans = identitytrans;
    if (c.type == ITEM_CONLINE) ascon(item)->vector = zcoord_tag{1, 0};
    if (c.type == ITEM_MASK) asmask(item)->dir = zcoord_tag{1, 0};
    additemnode(&doc_, item, from, nullptr);
    overlay->header->classcode = static_cast<int16_t>(c.overlayclass);
    EXPECT_EQ(overlayincompatible(&doc_, 1, from, nullptr), c.incompatible)
        << "type " << c.type << " rule " << c.rule << " class " << c.overlayclass;
  }
}

TEST_F(PasteCmds, SelectionSortsIntoGroupsAndCutCrease) {
  layer("S", 5);
  layer("O3", 7);
  lines({"OLD :O3", "SECTION C1", "FROM 0,0 TO 1,0", "OLD :S", "FROM 0,0 TO 1,0", "OLD :"});
  zenviron root{};
  initenviron(&doc_, doc_.rootsection, &root);
  // The lengths are those of the paths, 6 for ":O3:C1" and 2 for ":S", and must change with them.
  zenviron cc{}, s{};
  findsectionbyname(":O3:C1", 6, &root, &cc);
  findsectionbyname(":S", 2, &root, &s);
  ASSERT_TRUE(msgok());
  zselitemref* sel = nullptr;
  appendselitemref(makeselitemref(&cc, 100), &sel);
  appendselitemref(makeselitemref(&s, 100), &sel);
  zseldistribution d;
  EXPECT_EQ(iDistributeSelection_impl(&doc_, 3, 1, sel, &d), 1);
  EXPECT_NE(d.cutcrease, nullptr);
  EXPECT_EQ(d.groups[0].overlay, 0);
  EXPECT_EQ(d.sameplace, nullptr);
  // The result is released before d is filled again. The selection list is not part of it: it is
  // used once more below and freed separately at the end.
  freeseldistribution(&d);
  // Without regrouping everything not cut or crease stays where it is.
  EXPECT_EQ(iDistributeSelection_impl(&doc_, 3, 0, sel, &d), 0);
  EXPECT_NE(d.sameplace, nullptr);
  freeseldistribution(&d);
  idelselitemlst_impl(&sel);
}

}  // namespace
