// Notch rules of rigid board in the conversion to 3D.
#include "core/fold/notches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/fold/convertto3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"

namespace {

// Checks how rule types that describe notches change folds, cuts and fold chains. A test first
// writes its rules as TYPES variables with rule(), which reloads the rule table, and then either
// draws items with commands or builds lines by hand and passes them to a notch function. The
// document of the base fixture is shared by these steps, so rules must be in place before anything
// looks them up. The last tests run a whole conversion to 3D and look at the resulting fold.
class Notches : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    loadruletypes(&doc_);
  }
  void rule(int entry, std::initializer_list<std::pair<const char*, float>> members) {
    deftypesrecord(&doc_);
    char path[64];
    std::snprintf(path, sizeof path, "TYPES.TP%d.", entry);
    // The entry itself is defined first, under a path ending in a dot; its members are then set
    // one by one in the same buffer.
    definevarbyname(&doc_, path);
    for (const auto& m : members) {
      std::snprintf(path, sizeof path, "TYPES.TP%d.%s", entry, m.first);
      setrealvarbyname(&doc_, path, m.second);
    }
    float n = 0;
    getrealvarbyname(&doc_, "TYPES.NTYPE", &n);
    // The count is raised but not lowered, so entry 2 after entry 1 gives 2, and rewriting entry 1
    // later keeps both.
    if (n < static_cast<float>(entry)) setrealvarbyname(&doc_, "TYPES.NTYPE", static_cast<float>(entry));
    // Messages from the definitions are cleared before the reload, so that a later msgok() does
    // not report them.
    clearmsg();
    loadruletypes(&doc_);
  }
  void draw(std::initializer_list<const char*> lines) {
    // Six blanks are the expected reply to each command. A failed ASSERT here leaves this helper,
    // not the calling test, which runs on with an incomplete drawing.
    for (const char* l : lines) ASSERT_EQ(run(l), "      ") << l;
  }
  static zitem* line(float x0, float y0, float x1, float y1, int16_t code) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    return l;
  }
  static int count(const zitem* i) {
    int n = 0;
    for (; i != nullptr; i = i->next) ++n;
    return n;
  }
};

TEST_F(Notches, VNotchesAloneComeBackUnchangedWithoutJoins) {
  rule(1, {{"TCODE", 41}, {"VNOTCH", 1}, {"VANGLE", 90}});
  draw({"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 TYPE 41"});
  ASSERT_NE(findruletype(&doc_, 41), nullptr);
  zitemtree* outline = newnamedtreenode("OUT");
  additemnode(&doc_, line(0, 0, 100, 0, 1), outline, nullptr);
  zitem* markers = nullptr;
  zitem* notches = collectnotches(&doc_, nullptr, outline, &markers);
  ASSERT_EQ(count(notches), 1);
  EXPECT_EQ(asline(notches)->typecode, 41);
  EXPECT_FLOAT_EQ(asline(notches)->geom.startx, 50.0f);
  EXPECT_EQ(markers, nullptr);
  bool join = false;
  // A join would show as a tree node with a header, so a single such node sets the flag.
  foreachsectionentry(outline, [&](zitemtree* n) { join |= n->header != nullptr; });
  EXPECT_FALSE(join);
  EXPECT_TRUE(msgok());
  idelitemlist_impl(&notches);
  ideletetree_impl(&outline);
}

TEST_F(Notches, FoldAnglesFollowTheRuleAndItsSide) {
  rule(1, {{"TCODE", 41}, {"VNOTCH", 1}, {"VANGLE", 90}});
  rule(2, {{"TCODE", 42}, {"VNOTCH", 1}, {"VANGLE", 90}, {"VSIDE", 1}});
  for (const int code : {41, 42}) {
    zitem* notch = line(50, 0, 50, 50, static_cast<int16_t>(code));
    zfolddesign d;
    zfold f;
    f.items = line(50, 0, 50, 50, 2);
    d.foldlist = &f;
    // The rule's 90 degrees arrive as radians. Rule 41 has no VSIDE and leaves the fold positive
    // with its item at rule 2; rule 42 has VSIDE 1, which negates the angle, sets reversedangle
    // and turns the item into rule 8.
    setnotchfoldangles(&doc_, notch, &d);
    if (code == 41) {
      EXPECT_FLOAT_EQ(f.angle2, 1.5707961f);
      EXPECT_EQ(f.reversedangle, 0);
      EXPECT_EQ(asline(f.items)->typecode, 2);
    } else {
      EXPECT_FLOAT_EQ(f.angle2, -1.5707961f);
      EXPECT_EQ(f.reversedangle, 1);
      EXPECT_EQ(asline(f.items)->typecode, 8);
    }
    // The fold is on the stack: it is unlinked from the design, and then its contents alone are
    // freed.
    d.foldlist = nullptr;
    freefoldcontents(&f);
    idelitemlist_impl(&notch);
  }
}

TEST_F(Notches, RecompenseLinesGiveTheirFoldsABendFactor) {
  rule(1, {{"TCODE", 43}, {"RECOMP", 1}, {"VANGLE", 0.4f}});
  rule(2, {{"TCODE", 41}, {"VNOTCH", 1}, {"VANGLE", 90}});
  ASSERT_NE(findruletype(&doc_, 43), nullptr);
  // The recompense copy and a notch guide, each along a fold of its own;
  // a third fold lies on neither.
  zitem* guides = line(50, 0, 50, 50, 43);
  guides->next = line(20, 0, 20, 50, 41);
  zfolddesign d;
  zfold f[3];
  f[0].items = line(50, 0, 50, 50, 108);
  f[1].items = line(20, 0, 20, 50, 2);
  f[2].items = line(80, 0, 80, 50, 108);
  // The design holds the first fold and the others hang on masterlink, so the angle expected on
  // f[1] also shows that the chain is followed.
  f[0].masterlink = &f[1];
  f[1].masterlink = &f[2];
  d.foldlist = &f[0];
  setnotchfoldangles(&doc_, guides, &d);
  // For a RECOMP rule VANGLE is taken as it stands, 0.4, without the conversion to radians that
  // the notch rule gets.
  EXPECT_FLOAT_EQ(f[0].bendfactor, 0.4f);
  // The bend factor is no angle: the fold keeps its own and its rule.
  EXPECT_EQ(f[0].angle2, 0.0f);
  EXPECT_EQ(asline(f[0].items)->typecode, 108);
  EXPECT_EQ(f[1].bendfactor, 0.0f);
  EXPECT_FLOAT_EQ(f[1].angle2, 1.5707961f);
  EXPECT_EQ(f[2].bendfactor, 0.0f);
  d.foldlist = nullptr;
  for (zfold& g : f) freefoldcontents(&g);
  idelitemlist_impl(&guides);
}

TEST_F(Notches, SmallNotchArcsAreStraightened) {
  for (const float r : {30.0f, 60.0f}) {
    // A quarter circle from (r, 0) to (0, r), with sweep and length set by hand to match the
    // radius.
    zlineitem* arc = newlinexy(r, 0, 0, r);
    arc->geom.radius = r;
    arc->geom.sweep = 1.5707964f;
    arc->geom.length = r * 1.5707964f;
    straightennotcharc(arc);
    if (r < 50.0f) {
      // A negative radius marks a straight item. For r = 30 the length falls from about 47.1 along
      // the arc to the chord, 30 * sqrt(2), about 42.4; r = 60 is above the limit and stays an
      // arc.
      EXPECT_LT(arc->geom.radius, 0.0f);
      EXPECT_NEAR(arc->geom.length, r * std::sqrt(2.0f), 1e-3f);
    } else {
      EXPECT_FLOAT_EQ(arc->geom.radius, r);
    }
    // The delete function takes the address of a zitem pointer, hence the copy with the base type.
    zitem* i = arc;
    ideleteitem_impl(&i);
  }
}

TEST_F(Notches, NotchCreasesJoinTheFoldChains) {
  rule(1, {{"TCODE", 41}, {"VNOTCH", 1}, {"VANGLE", 90}, {"GENTP", 1}});
  rule(2, {{"TCODE", 42}, {"VNOTCH", 1}, {"VANGLE", 90}, {"VSIDE", 1}, {"GENTP", 1}});
  zitem* notches = line(0, 0, 100, 0, 41);
  notches->next = line(0, 20, 100, 20, 42);
  // An existing fold chain ends half way along the first notch.
  zitemgroup* groups = allocitemgroup();
  groups->items = line(50, -30, 50, 0, 2);
  addnotchcreases(&doc_, notches, 0.2617994f, 2.0f, &groups);
  // The existing chain stays at the head, so the new groups are read from its successor on.
  std::vector<std::pair<int, float>> got;
  for (const zitemgroup* g = groups->next; g != nullptr; g = g->next)
    got.push_back({asline(g->items)->typecode, listlength(g->items)});
  // The chain's end at (50, 0) cuts the first notch into two creases of 50. The second notch meets
  // nothing and stays whole at 100, with rule 8 because of its VSIDE.
  ASSERT_EQ(got.size(), 3u);
  int eights = 0;
  for (const auto& g : got) {
    eights += g.first == 8;
    EXPECT_NEAR(g.second, g.first == 8 ? 100.0f : 50.0f, 1e-3f);
  }
  EXPECT_EQ(eights, 1);
  freeitemgroups(groups);
  idelitemlist_impl(&notches);
}

TEST_F(Notches, SideWallsOfNotchesLiftARefusal) {
  // Board 2 thick, a 45 degree groove: 2 wide.
  setrealvarbyname(&doc_, "CAL", 2.0f);
  rule(1, {{"TCODE", 43}, {"HNOTCH", 1}, {"VANGLE", 45}, {"WIDTH", 2}});
  const zruletype* r = findruletype(&doc_, 43);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->kind, RKIND_NOTCH);
  ASSERT_NEAR(std::fabs(r->width), 2.0f, 1e-4f);
  zitem* notch = line(0, 0, 100, 0, 43);
  // This item starts at the notch's end and is exactly as long as the notch is wide, so it counts
  // as the notch's side wall. The width may be signed, hence fabs.
  zitem* bad = line(100, 0, 100, std::fabs(r->width), 1);
  int code = 11;
  dropnotchspanitems(&doc_, notch, &code, &bad);
  // With the last offending item gone the list is empty and the refusal code goes back to 0.
  EXPECT_EQ(bad, nullptr);
  EXPECT_EQ(code, 0);
  // An item of 30 reaches far beyond the width of 2, so it must stay. The code is set again
  // because the first call cleared it.
  bad = line(100, 0, 100, 30, 1);
  code = 11;
  dropnotchspanitems(&doc_, notch, &code, &bad);
  EXPECT_NE(bad, nullptr);
  EXPECT_EQ(code, 11);
  idelitemlist_impl(&bad);
  idelitemlist_impl(&notch);
}

TEST_F(Notches, AnHNotchOnAOneSidedFaceMovesItsCutByItsWidth) {
  setrealvarbyname(&doc_, "CAL", 2.0f);
  rule(1, {{"TCODE", 43}, {"HNOTCH", 1}, {"VANGLE", 45}, {"WIDTH", 2}});
  const zruletype* r = findruletype(&doc_, 43);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(notchhorizontal(r));
  ASSERT_NEAR(std::fabs(r->width), 2.0f, 1e-4f);
  // The notch lies on the bottom edge of the carton, so there is face on its upper side alone.
  draw({"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
        "FROM 0,50 TO 0,0 TYPE 1", "FROM 0,0 TO 100,0 TYPE 43"});
  zitemtree* outline = newnamedtreenode("OUT");
  zitem* cut = line(0, 0, 100, 0, 1);
  static_cast<zitemhdr*>(cut)->itemnum = 100;
  // The tree keeps this very item: the shift is read back through cut, and deleting the tree frees
  // it.
  additemnode(&doc_, cut, outline, nullptr);
  zitem* markers = nullptr;
  zitem* notches = collectnotches(&doc_, nullptr, outline, &markers);
  ASSERT_EQ(count(notches), 1);
  EXPECT_EQ(asline(notches)->pointage, 1);
  // Moved by 2 at right angles to the notch, into the face.
  EXPECT_NEAR(asline(cut)->geom.starty, 2.0f, 1e-4f);
  EXPECT_NEAR(asline(cut)->geom.endy, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(asline(cut)->geom.startx, 0.0f);
  // The returned notch has moved as well and still lies on the cut.
  EXPECT_FLOAT_EQ(asline(cut)->geom.starty, asline(notches)->geom.starty);
  idelitemlist_impl(&notches);
  idelitemlist_impl(&markers);
  ideletetree_impl(&outline);
}

}  // namespace

namespace {

// Adds the converted document and its view to the notch fixture. A test initialises tview_, stores
// the result of convertto3d in temp_ and leaves the release of both to TearDown.
class NotchConversion : public Notches {
 protected:
  void TearDown() override {
    if (temp_ != nullptr) {
      // The current document, view and 3D state are reset before the converted document is
      // destroyed, so that none of them is left pointing at freed memory when the base fixture
      // cleans up.
      setcurdoc(&doc_);
      setcurview(&view_);
      setcur3dstate(nullptr);
      destroydoc(temp_);
      // destroydoc does not release the block itself, which goes back through std::free and not
      // delete.
      std::free(temp_);
      freeview(&tview_);
    }
    Notches::TearDown();
  }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
};

}  // namespace

// A carton folded along a V-notch drawn on the other side: the fold of the
// converted design takes the rule's angle, reversed, as a crease of rule 8.
TEST_F(NotchConversion, ConvertedNotchFoldTakesTheRuleAngle) {
  rule(1, {{"TCODE", 42}, {"VNOTCH", 1}, {"VANGLE", 90}, {"VSIDE", 1}});
  draw({"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 TYPE 42"});
  iinitview_impl(&tview_);
  int result = -1;
  temp_ = convertto3d(&doc_, &tview_, 1, 0, &result);
  ASSERT_NE(temp_, nullptr);
  ASSERT_NE(temp_->foldmodel->designlist, nullptr);
  const zfolddesign* d = temp_->foldmodel->designlist;
  // ASSERT guards each pointer before it is followed, since a conversion without a design or fold
  // would crash the test instead of failing it.
  ASSERT_NE(d->foldlist, nullptr);
  const zfold* f = d->foldlist;
  EXPECT_FLOAT_EQ(f->angle2, -1.5707961f);
  EXPECT_EQ(f->reversedangle, 1);
  EXPECT_EQ(asline(f->items)->typecode, 8);
}

// A V-notch drawn as an arc of a small radius folds along its chord and
// still takes the rule's angle.
TEST_F(NotchConversion, ASmallNotchArcFoldsAlongItsChord) {
  rule(1, {{"TCODE", 42}, {"VNOTCH", 1}, {"VANGLE", 90}});
  draw({"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
        "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 RADIUS 30 TYPE 42"});
  iinitview_impl(&tview_);
  int result = -1;
  temp_ = convertto3d(&doc_, &tview_, 1, 0, &result);
  ASSERT_NE(temp_, nullptr);
  ASSERT_NE(temp_->foldmodel->designlist, nullptr);
  const zfold* f = temp_->foldmodel->designlist->foldlist;
  ASSERT_NE(f, nullptr);
  // The fold must be one straight item: the radius of 30 is small enough for the arc to be
  // replaced by its chord. The chord from (50, 0) to (50, 50) is 50 long, whereas the arc would
  // measure about 59.1.
  EXPECT_EQ(f->items->next, nullptr);
  EXPECT_LT(asline(f->items)->geom.radius, 0.0f);
  EXPECT_NEAR(asline(f->items)->geom.length, 50.0f, 1e-3f);
  // The size of the angle is checked here, not its sign.
  EXPECT_FLOAT_EQ(std::fabs(f->angle2), 1.5707961f);
}
