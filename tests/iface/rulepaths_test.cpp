// Rule path questions and bridge edits of the front end over a design with
// a rule path layer of two paths of one shape and a third of another.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/geom/transform.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undoexec.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "iface/rulepaths.h"
#include "iface/selectionrecords.h"
#include "tests/core/model/designfixture.h"

namespace {

// Asks and edits rule paths through the calls of the front end, on a tree of ":RULEPATH:RULE" with
// one section per path. Calls name a path by its section number, so 100 is PATH1; the edits take a
// flag that extends them to congruent paths, here PATH1 and PATH2. Bridges are stored per item,
// measured from the item's start, while the path questions answer with distances from the path's
// start. The helpers write bridges straight into items and read them back per path, so an edit can
// be checked from both sides.
class IfaceRulePaths : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    addsection(doc.rootsection, "RULEPATH", 100);
    addsection(sec(":RULEPATH"), "RULE", 100);
    addsection(sec(":RULEPATH:RULE"), "PATH1", 100, kRulePathClass);
    addsection(sec(":RULEPATH:RULE"), "PATH2", 200, kRulePathClass);
    addsection(sec(":RULEPATH:RULE"), "PATH3", 300, kRulePathClass);
    // PATH2 is PATH1 moved up by 20 (within the shape tolerance); PATH3 is
    // longer.
    addrule(":RULEPATH:RULE:PATH1", 100, 0, 0, 10, 0, 5);
    // PATH1 runs 10 to the right and then 4 up, 14 in all; distances along it beyond 10 therefore
    // lie on item 200.
    addrule(":RULEPATH:RULE:PATH1", 200, 10, 0, 10, 4, 5);
    addrule(":RULEPATH:RULE:PATH2", 100, 0.01f, 20, 10.01f, 20, 5);
    addrule(":RULEPATH:RULE:PATH2", 200, 10.01f, 20, 10.01f, 24.02f, 5);
    addrule(":RULEPATH:RULE:PATH3", 100, 0, 40, 12, 40, 7);
    // Leaves the message state clear, so a later msgok speaks of the test's own calls.
    clearmsg();
  }
  void addrule(const char* path, int number, float x0, float y0, float x1, float y1, int16_t rule) {
    additemnode(&doc, line(number, x0, y0, x1, y1, rule), sec(path), nullptr);
  }
  // Finds an item by number in one path and answers null when there is none, which the tests use
  // to see that a start marker has gone.
  zitem* item(const char* path, int number) {
    zitem* found = nullptr;
    foreachsectionentry(sec(path), [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->firstnum == number) found = n->item;
    });
    return found;
  }
  // Puts bridges of one width on a single item. The centres count from that item's start, so 2.0
  // on item 200 of PATH1 stands at 12.0 along the path. The item must exist, as its lookup is not
  // checked here.
  void setbridges(const char* path, int number, std::vector<float> centres, float width) {
    auto rec = std::make_unique<zbridgedata>();
    std::memset(rec.get(), 0, sizeof(zbridgedata));
    rec->kind = 3;
    rec->count = static_cast<int16_t>(centres.size());
    rec->width = width;
    for (size_t i = 0; i < centres.size(); ++i) {
      rec->centres[i] = centres[i];
      rec->widths[i] = width;
    }
    setitembridges(rec.get(), item(path, number));
  }
  // Bridge positions along a whole path, at most 16. The count returned is used as the end of the
  // range, so an unknown path, answered with 0, gives an empty vector.
  std::vector<float> bridges(int path) {
    float at[16] = {};
    const int n = igetrulepathbridges(&doc, path, 16, at);
    return std::vector<float>(at, at + n);
  }
};

TEST_F(IfaceRulePaths, PathsTheirNamesTypesAndAttributes) {
  int16_t numbers[8] = {};
  // A lead hole group beside the paths is listed as none of them.
  addsection(sec(":RULEPATH:RULE"), "G310", 310);
  addrule(":RULEPATH:RULE:G310", 100, 50, 50, 51, 50, 7);
  // G310 was added without the class kRulePathClass that the paths carry.
  ASSERT_EQ(igetrulepathitemnums(&doc, numbers), 3);
  EXPECT_EQ(numbers[0], 100);
  EXPECT_EQ(numbers[2], 300);
  int16_t types[8] = {};
  // Four items of type 5 and one of type 7 in the paths come down to two entries.
  ASSERT_EQ(igetrulepathtypes(&doc, types), 2) << "each type once";
  EXPECT_EQ(types[0], 5);
  EXPECT_EQ(types[1], 7);
  char name[16] = "x";
  EXPECT_EQ(igetrulepathsecname(&doc, 200, name), 5);
  EXPECT_STREQ(name, "PATH2");
  // The name must be emptied for an unknown number; it still holds "PATH2" from the call before.
  EXPECT_EQ(igetrulepathsecname(&doc, 250, name), 0);
  EXPECT_STREQ(name, "");

  // A leading item of rule type 0 is the start marker, not the first item.
  zlineitem* marker = newlinexy(0, 0, 0.1f, 0);
  // Number 50 puts the marker ahead of item 100. Were it taken for the first item, the rule below
  // would be 0 instead of 5.
  marker->itemnum = 50;
  marker->typecode = 0;
  additemnode(&doc, marker, sec(":RULEPATH:RULE:PATH1"), nullptr);
  // Set on item 100 and read back as the path's subtype 3.
  asline(item(":RULEPATH:RULE:PATH1", 100))->bridgeset = 3;
  setbridges(":RULEPATH:RULE:PATH1", 200, {2.0f}, 0.5f);
  int16_t rule = 0, subtype = 9, count = 0;
  float width = 0;
  EXPECT_EQ(igetrulepathattrs(&doc, 100, &rule, &subtype, &count, &width), 1);
  EXPECT_EQ(rule, 5);
  EXPECT_EQ(subtype, 3);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(width, 0.5f);
  EXPECT_EQ(igetrulepathattrs(&doc, 400, &rule, &subtype, &count, &width), 0);
  EXPECT_EQ(rule, -1);
  // Two different answers: 0 for a path that has no bridges, -1 for a number that names no path.
  EXPECT_EQ(igetrulepathbriwidth(&doc, 300, &width), 0) << "a path without bridges";
  EXPECT_EQ(igetrulepathbriwidth(&doc, 400, &width), -1);
  EXPECT_TRUE(msgok());

  // Entries of the rule section select whole paths; an entry inside a path
  // is not looked at.
  zitemrangenode inpath{100, 100, nullptr};
  // The range starts at 250, between two paths, and so takes in PATH3 alone.
  zitemrangenode whole{250, 300, nullptr};
  zitemrangenode first{100, 100, &whole};
  zselitemref below{};
  below.env = env(":RULEPATH:RULE:PATH2");
  below.ranges = &inpath;
  zselitemref paths{};
  paths.env = env(":RULEPATH:RULE");
  paths.ranges = &first;
  // The second entry points into PATH2 itself. Its range names item 100 there, not a path, and
  // adds nothing to the list.
  paths.next = &below;
  int16_t listed[4] = {};
  int n = 0;
  igetrulepathlist(&doc, &view, &paths, listed, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(listed[0], 100);
  EXPECT_EQ(listed[1], 300);
}

// The selection's properties tell the items and paths of the rule path
// layer apart from the design's own items.
TEST_F(IfaceRulePaths, SelectedPropertiesCountTheRulePathApart) {
  // Item 500 lies in the root beside the layer, so one list can mix it with entries of the rule
  // paths.
  addline(doc.rootsection, 500, 0, 80, 10, 80);
  zenviron path{};
  initenviron(&doc, sec(":RULEPATH:RULE:PATH1"), &path);
  zenviron rule{};
  initenviron(&doc, sec(":RULEPATH:RULE"), &rule);
  struct row {
    const char* what;
    std::vector<zselitemref*> refs;
    int count, items, sections;
  };
  // Sections are not part of count: two whole paths give count 0 and two sections. In the root 100
  // is the layer RULEPATH, in the rule section it is PATH1, and in PATH1 it is the first line; the
  // environment of the reference decides which.
  const std::vector<row> rows = {
      {"two lines of a path", {makeselitemrefrange(&path, 100, 200)}, 2, 2, 0},
      {"a design line", {makeselitemrefrange(&doc.workenv, 500, 500)}, 1, 0, 0},
      {"the layer itself and a design line",
       {makeselitemrefrange(&doc.workenv, 100, 100), makeselitemrefrange(&doc.workenv, 500, 500)}, 1, 0, 1},
      {"two paths of the rule section", {makeselitemrefrange(&rule, 100, 200)}, 0, 0, 2},
      {"a path line and a design line",
       {makeselitemrefrange(&path, 100, 100), makeselitemrefrange(&doc.workenv, 500, 500)}, 2, 1, 0},
  };
  for (const row& r : rows) {
    zselitemref* list = nullptr;
    // The references join one list, which is freed as a whole at the end of the row.
    for (zselitemref* ref : r.refs) appendselitemref(ref, &list);
    zitemproperties props{};
    igetallproperties(&doc, &view, list, &props);
    EXPECT_EQ(props.count, r.count) << r.what;
    EXPECT_EQ(props.rulepathitems, r.items) << r.what;
    EXPECT_EQ(props.rulepathsections, r.sections) << r.what;
    idelselitemlst_impl(&list);
  }
}

TEST_F(IfaceRulePaths, BridgePositionsRunAlongThePath) {
  // The second centre lies within 0.005 of the first and is not kept; the
  // bridge at 0.1 on the second item reaches back over the joint and is
  // counted once.
  setbridges(":RULEPATH:RULE:PATH1", 100, {2.0f, 2.003f, 8.0f}, 0.5f);
  // Item 200 starts at 10, so its centres stand at 10.1 and 12.0. Half the width of 0.3 takes the
  // first back to 9.95, across the joint. Of the five centres set, four positions remain.
  setbridges(":RULEPATH:RULE:PATH1", 200, {0.1f, 2.0f}, 0.3f);
  const std::vector<float> at = bridges(100);
  ASSERT_EQ(at.size(), 4u);
  EXPECT_NEAR(at[0], 2.0f, 1e-5);
  EXPECT_NEAR(at[1], 8.0f, 1e-5);
  EXPECT_NEAR(at[2], 10.1f, 1e-5) << "measured from the path's start";
  EXPECT_NEAR(at[3], 12.0f, 1e-5);
  float two[2] = {};
  // The answer is the number written, held to the room given, not the four there are.
  EXPECT_EQ(igetrulepathbridges(&doc, 100, 2, two), 2);
  float width = 0;
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, &width), 4);
  EXPECT_FLOAT_EQ(width, 0.5f) << "the first bridged item's width";
  EXPECT_EQ(bridges(999).size(), 0u);

  // The bridge of an item nearest a point: the first of equals.
  const zcoord_tag near{7.0f, 1.0f};
  zcoord_tag found{-1, -1};
  // The answer is the place in the item's own list counted from 1, so 0 can mean none. From x = 7
  // the centre at 8 is nearest; it is third, because the item itself still holds 2.003.
  EXPECT_EQ(igetnearestbridge(item(":RULEPATH:RULE:PATH1", 100), &near, &found), 3);
  EXPECT_NEAR(found.x, 8.0f, 1e-5);
  // Distances are 3 to the centre at 2, 2.997 to the one at 2.003 and 3 to the one at 8.
  const zcoord_tag between{5.0f, 0.0f};
  EXPECT_EQ(igetnearestbridge(item(":RULEPATH:RULE:PATH1", 100), &between, &found), 2) << "2.003 is nearer";
  found = {-1, -1};
  EXPECT_EQ(igetnearestbridge(item(":RULEPATH:RULE:PATH3", 100), &near, &found), 0);
  EXPECT_EQ(igetnearestnick(item(":RULEPATH:RULE:PATH1", 100), &near, &found), 0);
  EXPECT_FLOAT_EQ(found.x, -1.0f) << "untouched without one";
}

TEST_F(IfaceRulePaths, CongruentPathsAreFoundAndCopied) {
  int16_t others[4] = {};
  zitem* list = nullptr;
  // The first form counts only the other paths: one, PATH2, whose two items go into the list.
  EXPECT_EQ(irulepathcongruence(&doc, 100, others, &list), 1);
  EXPECT_EQ(others[0], 200);
  EXPECT_EQ(countlist(list), 2);
  // The second form counts the path itself as well. With the flag it finds two paths and adds
  // their four items to the two already there; without it, below, one path adds two more.
  EXPECT_EQ(irulepathcongruence1(&doc, 200, 1, &list), 2);
  EXPECT_EQ(countlist(list), 6) << "appended to what the list held";
  EXPECT_EQ(irulepathcongruence1(&doc, 200, 0, &list), 1);
  EXPECT_EQ(countlist(list), 8);
  idelitemlist_impl(&list);
  EXPECT_EQ(irulepathcongruence(&doc, 300, others, nullptr), 0);
  EXPECT_EQ(irulepathcongruence1(&doc, 999, 1, nullptr), 0);
  zplothints hints{};
  EXPECT_EQ(irulepathplothints(&doc, 100, 0, &hints), 2);
  EXPECT_EQ(irulepathplothints(&doc, 100, 0, &hints), 2) << "the first call's extents are freed";
  iclearplothints_impl(&hints);
}

TEST_F(IfaceRulePaths, ATurnedCopyIsCongruentToo) {
  // PATH4 is PATH1 turned a quarter: a copy like the moved one, reached
  // by the edits that act on copies.
  addsection(sec(":RULEPATH:RULE"), "PATH4", 400, kRulePathClass);
  // 10 up and then 4 to the left is PATH1's 10 right and 4 up after a quarter turn to the left.
  addrule(":RULEPATH:RULE:PATH4", 100, 50, 0, 50, 10, 5);
  addrule(":RULEPATH:RULE:PATH4", 200, 50, 10, 46, 10, 5);
  int16_t others[4] = {};
  ASSERT_EQ(irulepathcongruence(&doc, 100, others, nullptr), 2);
  // Both orders pass, as the order of the copies is not part of the rule.
  EXPECT_TRUE((others[0] == 200 && others[1] == 400) || (others[0] == 400 && others[1] == 200));
  setbridges(":RULEPATH:RULE:PATH1", 100, {5.0f}, 0.5f);
  setbridges(":RULEPATH:RULE:PATH4", 100, {5.0f}, 0.5f);
  // The answer is 1 for success, not the number of paths changed; PATH4's width shows that the
  // copy was reached.
  EXPECT_EQ(isetrulepathbriwidth(&doc, 100, 0.25f, 0, 1), 1);
  float width = 0;
  EXPECT_EQ(igetrulepathbriwidth(&doc, 400, &width), 1);
  EXPECT_FLOAT_EQ(width, 0.25f);
  // The deletion counts paths: PATH4 itself with PATH1 and PATH2.
  EXPECT_EQ(ideleteRulepath(&doc, 400, 1), 3);
  // A null array is allowed when only the count is wanted.
  EXPECT_EQ(igetrulepathitemnums(&doc, nullptr), 1) << "only PATH3 is left";
}

TEST_F(IfaceRulePaths, ToothCentreOverSelectedPaths) {
  // Pitch 2 from each path's start: a bridge at 4 stands on a whole pitch,
  // one at 5 on a half pitch. Alone each gives its own; together the
  // differing property is -1 and the common start kind stays.
  auto s = std::make_unique<zpathbritune>();
  std::memset(s.get(), 0, sizeof(zpathbritune));
  s->mode = 1;
  s->pitch = 2.0f;
  s->pitchdivisor = 1.0f;
  // 4 / 2 is the whole number 2, while 5 / 2 is 2.5, half way between two pitches.
  setbridges(":RULEPATH:RULE:PATH1", 100, {4.0f}, 0.5f);
  setbridges(":RULEPATH:RULE:PATH3", 100, {5.0f}, 0.5f);
  zenviron rule{};
  initenviron(&doc, sec(":RULEPATH:RULE"), &rule);
  struct row {
    const char* what;
    std::vector<int> paths;
    int16_t startkind, tooth;
    uint16_t mode = 1;
  };
  // With a path and mode 0 both answers are -1. With no path in the selection the values are not
  // written at all, in either mode, and keep the 7 they start with.
  for (const row& r : std::vector<row>{{"whole pitches", {100}, 1, 1},
                                       {"half pitches", {300}, 1, 0},
                                       {"the two", {100, 300}, 1, -1},
                                       {"mode 0", {100}, -1, -1, 0},
                                       {"no path, mode 0", {}, 7, 7, 0},
                                       {"no path", {}, 7, 7}}) {
    s->mode = r.mode;
    zselitemref* list = nullptr;
    for (int path : r.paths) appendselitemref(makeselitemrefrange(&rule, path, path), &list);
    int16_t startkind = 7, tooth = 7;
    igettoothcenterproperty(&doc, list, s.get(), &startkind, &tooth);
    EXPECT_EQ(startkind, r.startkind) << r.what;
    EXPECT_EQ(tooth, r.tooth) << r.what;
    idelselitemlst_impl(&list);
  }
}

TEST_F(IfaceRulePaths, WidthAndCountReachTheCongruentPaths) {
  // Finding the path is enough for the answer 1, even when it has no bridges to change.
  EXPECT_EQ(isetrulepathbriwidth(&doc, 300, 0.25f, 0, 0), 1);
  EXPECT_EQ(doc.undo.undolist, nullptr) << "no bridges to change: no undo step";
  setbridges(":RULEPATH:RULE:PATH1", 100, {5.0f}, 0.5f);
  setbridges(":RULEPATH:RULE:PATH2", 100, {5.0f}, 0.5f);
  setbridges(":RULEPATH:RULE:PATH3", 100, {5.0f}, 0.5f);
  float width = 0;
  EXPECT_EQ(isetrulepathbriwidth(&doc, 100, 0.25f, 0, 1), 1);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 200, &width), 1);
  EXPECT_FLOAT_EQ(width, 0.25f);
  igetrulepathbriwidth(&doc, 300, &width);
  EXPECT_FLOAT_EQ(width, 0.5f) << "another shape keeps its width";
  // One undo takes back the whole edit, the copy's change included, so all three paths have width
  // 0.5 again.
  undosteps(&doc, false);
  igetrulepathbriwidth(&doc, 200, &width);
  EXPECT_FLOAT_EQ(width, 0.5f) << "the change is undone";
  // A number that names no path is a failure and changes nothing.
  const zundostep* before = doc.undo.undolist;
  EXPECT_EQ(isetrulepathbriwidth(&doc, 123, 0.25f, 0, 1), 0);
  EXPECT_EQ(isetrulepathbrinumber(&doc, 123, 2, 0.25f, 0, 1), 0);
  EXPECT_EQ(doc.undo.undolist, before);

  // Three bridges of 0.4: two on the line of 10, one on the line of 4,
  // each line's spread even; the copy is 0.02 longer.
  // Both copies carry their start marker, as bridging leaves them.
  for (const float y : {0.0f, 20.0f}) {
    const char* copy = y == 0.0f ? ":RULEPATH:RULE:PATH1" : ":RULEPATH:RULE:PATH2";
    const float x = y == 0.0f ? 0.0f : 0.01f;
    zlineitem* marker = newlinexy(x, y, x + 0.1f, y);
    marker->itemnum = 50;
    marker->typecode = 0;
    additemnode(&doc, marker, sec(copy), nullptr);
  }
  // On the line of 10 two bridges have 5 each and stand at the middles, 2.5 and 7.5. The one on
  // the line of 4 stands at 2, or 12 along the path. PATH2's second line is 4.02 long, which moves
  // its bridge to about 12.01 and explains the tolerance of 0.02.
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 3, 0.4f, 0, 1), 1);
  EXPECT_EQ(item(":RULEPATH:RULE:PATH1", 50), nullptr) << "the start marker goes";
  EXPECT_EQ(item(":RULEPATH:RULE:PATH2", 50), nullptr) << "and the copy's";
  for (int path : {100, 200}) {
    const std::vector<float> at = bridges(path);
    ASSERT_EQ(at.size(), 3u) << path;
    EXPECT_NEAR(at[0], 2.5f, 0.02);
    EXPECT_NEAR(at[1], 7.5f, 0.02);
    EXPECT_NEAR(at[2], 12.0f, 0.02);
    EXPECT_EQ(igetrulepathbriwidth(&doc, path, &width), 3);
    EXPECT_FLOAT_EQ(width, 0.4f);
  }
  // A negative width keeps the current one; asking for more than fit
  // (spacing under 1.25 widths) adds only those that fit: 8 on the 10 and
  // 3 on the 4 for a width of 1; 0 clears them.
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 1, -1.0f, 0, 0), 1);
  // The flag for copies is 0 from here on, so these edits touch PATH1 alone and PATH2 still has
  // its three bridges at the end.
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, &width), 1);
  EXPECT_FLOAT_EQ(width, 0.4f);
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 50, 1.0f, 0, 0), 1);
  // 10 / 1.25 is 8, and 4 / 1.25 is 3.2, cut down to 3: 11 of the 50 asked for.
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, &width), 11);
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 0, -1.0f, 0, 0), 1);
  EXPECT_EQ(bridges(100).size(), 0u);
  EXPECT_EQ(bridges(200).size(), 3u);
  // Items of different widths: the width kept is the one the bridge
  // positions report, the last bridging item's.
  setbridges(":RULEPATH:RULE:PATH1", 100, {5.0f}, 0.4f);
  setbridges(":RULEPATH:RULE:PATH1", 200, {2.0f}, 0.6f);
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 1, -1.0f, 0, 0), 1);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, &width), 1);
  EXPECT_FLOAT_EQ(width, 0.6f);
}

TEST_F(IfaceRulePaths, AWiderBridgeReachesOverTheJoint) {
  // A narrow bridge at 9.9 on the line of 10: at 0.5 wide it runs 0.15
  // onto the next item and stands on both, counted once; narrowed again it
  // leaves the second item.
  setbridges(":RULEPATH:RULE:PATH1", 100, {9.9f}, 0.1f);
  // Reads the bridge record of one item afresh at each call. The record is zeroed first, so that
  // an item without bridges gives an empty vector.
  auto centres = [&](int number) {
    auto rec = std::make_unique<zbridgedata>();
    std::memset(rec.get(), 0, sizeof(zbridgedata));
    igetbridgedata_impl(item(":RULEPATH:RULE:PATH1", number), rec.get());
    return std::vector<float>(rec->centres, rec->centres + rec->count);
  };
  EXPECT_TRUE(centres(200).empty());
  ASSERT_EQ(isetrulepathbriwidth(&doc, 100, 0.5f, 0, 0), 1);
  ASSERT_EQ(centres(200).size(), 1u);
  // The same centre seen from item 200, which starts at 10: 9.9 - 10 is -0.1. A centre may lie
  // before its item's start when the bridge reaches in from the neighbour.
  EXPECT_NEAR(centres(200)[0], -0.1f, 1e-4f);
  ASSERT_EQ(centres(100).size(), 1u);
  EXPECT_NEAR(centres(100)[0], 9.9f, 1e-4f) << "the bridge stays where it was";
  float width = 0;
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, &width), 1);
  EXPECT_FLOAT_EQ(width, 0.5f);
  ASSERT_EQ(isetrulepathbriwidth(&doc, 100, 0.1f, 0, 0), 1);
  EXPECT_TRUE(centres(200).empty());
  // The bridge is still there on item 100; only its share of the neighbour was taken away.
  EXPECT_EQ(centres(100).size(), 1u);
}

TEST_F(IfaceRulePaths, NearestBridgeAndItsDeletion) {
  for (const char* path : {":RULEPATH:RULE:PATH1", ":RULEPATH:RULE:PATH2"}) {
    setbridges(path, 100, {2.0f, 8.0f, 10.0f}, 0.5f);  // the last straddles the joint
    // The centre 0 here and the centre 10 on item 100 are the same bridge. Along the path there
    // are four: 2, 8, 10 and 11.
    setbridges(path, 200, {0.0f, 1.0f}, 0.5f);
  }
  const zcoord_tag near{8.0f, 0.1f};
  zcoord_tag found{};
  float width = 0;
  // Answers the bridge's place along the path counted from 1, and the bridge at 8 is second. The
  // point lies 0.1 beside the path, within the reach of 0.2.
  EXPECT_EQ(inearestrulepathbridge(&doc, 100, &near, 0.2f, &found, &width), 2);
  EXPECT_NEAR(found.x, 8.0f, 1e-5);
  EXPECT_FLOAT_EQ(width, 0.5f);
  const zcoord_tag off{8.0f, 1.0f};
  EXPECT_EQ(inearestrulepathbridge(&doc, 100, &off, 0.5f, &found, &width), 0) << "too far across";
  // The reach of 9 is ample here, so the 0 comes from PATH3 having no bridges; the width is reset
  // with it.
  EXPECT_EQ(inearestrulepathbridge(&doc, 300, &off, 9.0f, &found, &width), 0);
  EXPECT_FLOAT_EQ(width, 0.0f) << "a path without bridges";

  // The flag takes the matching bridge from PATH2 as well, leaving 2, 10 and 11 on both paths, so
  // the second entry is now 10.
  EXPECT_EQ(ideleterulepathbridge(&doc, 100, &near, 1), 1);
  for (int path : {100, 200}) {
    const std::vector<float> at = bridges(path);
    ASSERT_EQ(at.size(), 3u) << path;
    EXPECT_NEAR(at[1], 10.0f, 0.02) << "the bridge at 8 went from the path and its copy";
  }
  // The straddling bridge goes from both items it lies on.
  const zcoord_tag joint{10.0f, 0.0f};
  // Had it stayed on one of the two items, it would still be listed at 10. With both shares gone,
  // 2 and 11 are left.
  EXPECT_EQ(ideleterulepathbridge(&doc, 100, &joint, 0), 1);
  const std::vector<float> left = bridges(100);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NEAR(left[1], 11.0f, 1e-4);
  EXPECT_EQ(bridges(200).size(), 3u) << "without congruence the copy keeps it";
  float w = 0;
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, &w), 2);

  // Directions along the path where points project onto it.
  zcoord_tag foot{};
  // (8, 1) falls onto the horizontal line at (8, 0), where the path runs to the right: angle 0.
  EXPECT_NEAR(itangentangleonpath(&doc, 100, &off, &foot), 0.0f, 1e-6);
  EXPECT_NEAR(foot.x, 8.0f, 1e-5);
  EXPECT_NEAR(foot.y, 0.0f, 1e-5);
  // (11, 3) falls onto the upright line at (10, 3), where the path runs straight up: pi / 2.
  const zcoord_tag up{11.0f, 3.0f};
  EXPECT_NEAR(itangentangleonpath(&doc, 100, &up, &foot), 1.5707964f, 1e-5);
  EXPECT_NEAR(foot.y, 3.0f, 1e-5);
  // An unknown path also answers 0, the same as a path running to the right, so the angle alone
  // does not tell them apart.
  EXPECT_EQ(itangentangleonpath(&doc, 999, &up, &foot), 0.0f);

  // Ends of the path and its start marker (a point of rule type 0).
  zcoord_tag start{}, end{}, marker{-1, -1};
  float a0 = 9, a1 = 9, am = 9;
  // The answer says whether there is a marker, not whether the path was found: it is 0 here
  // although the path's ends and angles are filled in.
  EXPECT_EQ(igetbridgestartpos(&doc, 100, &start, &end, &marker, &a0, &a1, &am), 0);
  EXPECT_NEAR(end.y, 4.0f, 1e-5);
  EXPECT_NEAR(a1, 1.5707964f, 1e-5);
  EXPECT_FLOAT_EQ(marker.x, -1.0f) << "no marker: untouched";
  // The marker is a line without length at (10, 2), on the second item, so its angle of pi / 2
  // cannot come from its own two ends.
  zlineitem* m = newlinexy(10, 2, 10, 2);
  m->itemnum = 50;
  m->typecode = 0;
  additemnode(&doc, m, sec(":RULEPATH:RULE:PATH1"), nullptr);
  EXPECT_EQ(igetbridgestartpos(&doc, 100, &start, &end, &marker, &a0, &a1, &am), 1);
  // The path still starts at item 100's start, although the marker's number 50 comes first.
  EXPECT_NEAR(start.x, 0.0f, 1e-5);
  EXPECT_NEAR(a0, 0.0f, 1e-6);
  EXPECT_NEAR(marker.y, 2.0f, 1e-5);
  EXPECT_NEAR(am, 1.5707964f, 1e-5);
}

TEST_F(IfaceRulePaths, OneBridgeOnTheLongestItem) {
  auto settings = std::make_unique<zpathbritune>();
  zpathbritune& s = *settings;
  // Each width goes with a least length: an item of 10 reaches 5 but not 20 and gets 0.5.
  s.bridging.widths[0] = 0.25f;
  s.bridging.widths[1] = 0.5f;
  s.bridging.widths[2] = 1.0f;
  s.bridging.widthlengths[1] = 5.0f;   // the longest item (10) reaches it
  s.bridging.widthlengths[2] = 20.0f;  // but not this one
  s.mode = 1;
  // The answer counts the paths found, PATH1 and its copy, whether or not a bridge could be
  // placed; only the bridge lists tell that.
  EXPECT_EQ(iaddonebridgerulepath(&doc, 100, &s, 0, 0, 1), 2) << "paths found, nothing placed";
  EXPECT_EQ(bridges(100).size(), 0u);
  s.mode = 0;
  EXPECT_EQ(iaddonebridgerulepath(&doc, 100, &s, 0, 0, 1), 2);
  float width = 0;
  for (int path : {100, 200}) {
    const std::vector<float> at = bridges(path);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 5.0f, 1e-4) << "the middle of the longest item";
    igetrulepathbriwidth(&doc, path, &width);
    EXPECT_FLOAT_EQ(width, 0.5f);
  }
  EXPECT_EQ(bridges(300).size(), 0u);
  // Mode 0 has no pit grid and no tooth-centre property.
  int16_t startkind = 7, tooth = 7;
  EXPECT_EQ(igetrulepathnpits(&doc, 100, &s, 1.0f), 0);
  EXPECT_EQ(igetrulepathntabs(&doc, 100, &s, 1.0f), 0);
  igettoothcenterproperty1(&doc, 100, &s, &startkind, &tooth);
  EXPECT_EQ(startkind, -1);
  EXPECT_EQ(tooth, -1);
  // Set to 7 again, since the call before wrote -1; otherwise an untouched value could not be told
  // from a written one.
  startkind = 7;
  igettoothcenterproperty1(&doc, 999, &s, &startkind, &tooth);
  EXPECT_EQ(startkind, 7) << "untouched without the path";
  EXPECT_TRUE(msgok());
  s.mode = 1;
  EXPECT_EQ(igetrulepathnpits(&doc, 100, &s, 1.0f), 0) << "no pitch, no grid";
  EXPECT_TRUE(msgok());
  s.mode = 0;
  // A width above 0.8 of the item places nothing.
  EXPECT_EQ(iaddonebridgerulepath(&doc, 300, &s, 10.0f, 0, 0), 1);
  EXPECT_EQ(bridges(300).size(), 0u);
  // A given width replaces the table's.
  EXPECT_EQ(iaddonebridgerulepath(&doc, 300, &s, 2.0f, 0, 0), 1);
  igetrulepathbriwidth(&doc, 300, &width);
  EXPECT_FLOAT_EQ(width, 2.0f);
}

TEST_F(IfaceRulePaths, TypesOfAPathAndItsCopies) {
  // The three numbers are rule, subtype and pointage, in that order, as the checks on PATH2 show.
  // The answer 2 counts the path and its copy.
  EXPECT_EQ(isetrulepathtype(&doc, 100, 9, 2, 3, 1), 2);
  int16_t rule = 0, subtype = 0, count = 0;
  EXPECT_EQ(igetrulepathattrs(&doc, 200, &rule, &subtype, &count, nullptr), 1);
  EXPECT_EQ(rule, 9);
  EXPECT_EQ(subtype, 2);
  // Read from the copy's second item: the edit reaches past the first item of a path.
  EXPECT_EQ(asline(item(":RULEPATH:RULE:PATH2", 200))->pointage, 3);
  int16_t types[4] = {};
  // PATH3 keeps its type 7, so there are still two types, now 9 and 7.
  ASSERT_EQ(igetrulepathtypes(&doc, types), 2);
  EXPECT_EQ(types[0], 9);
  undosteps(&doc, false);
  EXPECT_EQ(igetrulepathattrs(&doc, 200, &rule, &subtype, &count, nullptr), 1);
  EXPECT_EQ(rule, 5) << "the change is undone";
  EXPECT_EQ(isetrulepathtype(&doc, 999, 9, 2, 3, 1), 0);
}

TEST_F(IfaceRulePaths, ParametersInMillimetres) {
  zrulepathparams p{};
  // The answer 0 says that nothing is stored, yet the record is filled and can be used. The
  // lengths are whole parts of an inch in millimetres: 127 is 5 inches, 19.05 is 0.75 and 9.525 is
  // 0.375.
  EXPECT_EQ(igetrulepathparams(&doc, &p), 0) << "no variables: the defaults";
  EXPECT_EQ(p.flags[0], 2);
  EXPECT_EQ(p.flags[1], 1);
  EXPECT_EQ(p.flags[5], 0);
  EXPECT_FLOAT_EQ(p.circlediameter, 127.0f);
  EXPECT_FLOAT_EQ(p.rotarywidth, 19.05f);
  EXPECT_FLOAT_EQ(p.marklength, 9.525f);

  p.flags[0] = 3;
  p.circlediameter = 127.0f;
  EXPECT_EQ(isetrulepathparams(&doc, &p), 1);
  float v = 0;
  ASSERT_EQ(getrealvarbyname(&doc, "RLMAP.PARAM.CIRDIA", &v), 1);
  EXPECT_FLOAT_EQ(v, 127.0f) << "a metric design stores millimetres";
  // Only the design's unit changes; the record stays in millimetres. 127 / 25.4 stores 5, and
  // reading it back multiplies again, which is why the last comparison allows a small difference.
  doc.unitscale = 25.4f;
  EXPECT_EQ(isetrulepathparams(&doc, &p), 1);
  ASSERT_EQ(getrealvarbyname(&doc, "RLMAP.PARAM.CIRDIA", &v), 1);
  EXPECT_FLOAT_EQ(v, 5.0f) << "an inch design stores inches";
  zrulepathparams back{};
  EXPECT_EQ(igetrulepathparams(&doc, &back), 1);
  EXPECT_EQ(back.flags[0], 3);
  EXPECT_NEAR(back.circlediameter, 127.0f, 1e-3);
  EXPECT_TRUE(msgok());

  // Paths that do not meet are not joined.
  EXPECT_EQ(ijoinrulepaths(&doc, 100, 200, nullptr, 0, 0), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceRulePaths, DeletingAPathAndItsCopies) {
  // With the flag 0 only the named path goes.
  EXPECT_EQ(ideleteRulepath(&doc, 300, 0), 1);
  int16_t numbers[4] = {};
  ASSERT_EQ(igetrulepathitemnums(&doc, numbers), 2);
  EXPECT_EQ(numbers[1], 200);
  undosteps(&doc, false);
  EXPECT_EQ(igetrulepathitemnums(&doc, numbers), 3) << "the deletion is undone";
  // Named through PATH2 this time: congruence works from either of the two, and PATH1 goes with
  // it.
  EXPECT_EQ(ideleteRulepath(&doc, 200, 1), 2) << "the path and its copy";
  EXPECT_EQ(igetrulepathitemnums(&doc, numbers), 1);
  EXPECT_EQ(numbers[0], 300);
  // Deleting a path that is already gone answers 0 and leaves no message behind.
  EXPECT_EQ(ideleteRulepath(&doc, 200, 0), 0);
  EXPECT_TRUE(msgok());
}

// Starts from the bare design, without the rule path layer the class above builds; each test adds
// the sections it needs.
class IfaceRulePathsMissing : public DesignTest {};

TEST_F(IfaceRulePathsMissing, DistinctRulesOfTheDieLayers) {
  initrulekinds();
  addsection(doc.rootsection, "L1", 100);
  addsection(doc.rootsection, "DIE", 200);
  addsection(doc.rootsection, "OTHER", 300);
  addsection(sec(":L1"), "HATCH", 500, 5);
  definevarbyname(&doc, "TYPES.");
  // Record TP5 belongs to rule code 45, as TP1 belongs to 41 in a later test: the code is 40 plus
  // the record's number.
  definevarbyname(&doc, "TYPES.TP5.");
  settextvarbyname(&doc, "TYPES.TP5.NAME$", "ZIP");
  setrealvarbyname(&doc, "TYPES.TP5.GENTP", 93.0f);
  clearmsg();
  // Adds one line of the given rule code. Its height is its number, so the lines within a section
  // do not lie on each other.
  auto rule = [&](const char* path, int number, int16_t code, int16_t pointage) {
    zitem* l = line(number, 0, float(number), 10, float(number), code);
    asline(l)->pointage = pointage;
    additemnode(&doc, l, sec(path), nullptr);
  };
  rule(":L1", 100, 218, 2);
  rule(":L1", 200, 93, 2);
  rule(":L1", 300, 45, 2);   // the special rule "ZIP"
  rule(":L1", 400, 218, 2);  // the same rule again
  rule(":L1", 600, 12, 2);   // not a rule
  rule(":L1:HATCH", 100, 3, 2);
  rule(":DIE", 100, 1, 3);
  rule(":OTHER", 100, 2, 2);
  zruletypedata d[8] = {};
  // Eight lines give four entries: the second 218 is a repeat, 12 is no rule, and the rules in
  // HATCH and OTHER are not collected. The entries stand in order of base type, so DIE's code 1
  // comes before those of L1.
  ASSERT_EQ(igetruletypedata(&doc, 8, d), 4);
  EXPECT_EQ(d[0].code, 1);
  EXPECT_EQ(d[1].code, -1) << "base type 93, before the plain 93";
  EXPECT_STREQ(d[1].name, "ZIP");
  EXPECT_EQ(d[1].basetype, 93);
  EXPECT_EQ(d[2].code, 93);
  EXPECT_EQ(d[3].code, 218);
  // Too little room is answered with -1, not with a list cut short.
  EXPECT_EQ(igetruletypedata(&doc, 2, d), -1) << "more rules than room";
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceRulePathsMissing, RulesOfTheOneUpsCount) {
  // A layout's L1 places a design: its rules are rules of the die.
  initrulekinds();
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* n = newnamedtreenode("N");
  // An include node stands for a whole placed design; its number is set by hand, as the node is
  // joined to the tree without addsection.
  n->kind = TREE_INCLUDE;
  n->firstnum = n->lastnum = 10;
  const ztransform_tag t{100, 0, 1, 0, 0, 1};
  // Gives the node its placement, and with it the document that holds the one-up's own tree.
  makeincludeplacement(n, "ONEUP", &t, &doc);
  zdoc_tag* d = n->header->placement->document;
  ASSERT_NE(d, nullptr);
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  zitemtree* s = addsection(d->rootsection, "S", 100);
  zitem* cut = line(100, 0, 0, 10, 0, 218);
  asline(cut)->pointage = 3;
  additemnode(d, cut, s, nullptr);
  // L1 is looked up again just before the join, so the node goes under the section as the tree
  // holds it now.
  l1 = findsection(&doc, doc.rootsection, "L1");
  ijointree_impl(n, l1);
  clearmsg();
  zruletypedata data[4] = {};
  ASSERT_EQ(igetruletypedata(&doc, 4, data), 1);
  EXPECT_EQ(data[0].code, 218);
  // The pointage is taken from the line inside the one-up, not from anything set in the layout.
  EXPECT_EQ(data[0].pointage, 3);
}

TEST_F(IfaceRulePathsMissing, AOneUpsSpecialRuleIsNamedByItsOwnDesign) {
  initrulekinds();
  // The layout numbers its special rules otherwise than the one-up's design.
  auto special = [](zdoc_tag* d, int n, const char* name) {
    const std::string p = "TYPES.TP" + std::to_string(n) + ".";
    deftypesrecord(d);
    definevarbyname(d, p.c_str());
    settextvarbyname(d, (p + "NAME$").c_str(), name);
    setrealvarbyname(d, (p + "GENTP").c_str(), 1.0f);
    clearmsg();
  };
  // The same code now means two things: 41 is CUTPATH in the layout and ZIP in the one-up, while
  // the layout's own ZIP would be 42.
  special(&doc, 1, "CUTPATH");
  special(&doc, 2, "ZIP");
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* n = newnamedtreenode("N");
  n->kind = TREE_INCLUDE;
  n->firstnum = n->lastnum = 10;
  // The first two values shift by 100 in x and 0 in y and the rest leave the design unturned, so a
  // line starting at 0 ends up at 100.
  const ztransform_tag t{100, 0, 1, 0, 0, 1};
  makeincludeplacement(n, "ZIPUP", &t, &doc);
  zdoc_tag* d = n->header->placement->document;
  ASSERT_NE(d, nullptr);
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  d->loaded = 1;  // as a design read for its one-ups is
  special(d, 1, "ZIP");
  ASSERT_TRUE(varexists(d, "TYPES.TP1.NAME$"));
  zitemtree* s = addsection(d->rootsection, "S", 100);
  zitem* zip = line(100, 0, 0, 10, 0, 41);
  asline(zip)->pointage = 2;
  additemnode(d, zip, s, nullptr);
  l1 = findsection(&doc, doc.rootsection, "L1");
  ijointree_impl(n, l1);
  clearmsg();
  zruletypedata data[4] = {};
  ASSERT_EQ(igetruletypedata(&doc, 4, data), 1);
  // A special rule is listed with code -1 and known by its name, since its number differs from
  // design to design.
  EXPECT_EQ(data[0].code, -1);
  EXPECT_STREQ(data[0].name, "ZIP") << "not the layout's own special rule of that code";

  // Mapped by that name, the rule becomes a path of the layout's CUTPATH.
  zrulemapentry map[1] = {};
  // Both choices name the same rule with the same pointage, so the result does not depend on which
  // one the angle selects.
  std::strcpy(map[0].primary, "CUTPATH");
  std::strcpy(map[0].alternate, "CUTPATH");
  map[0].primarypointage = map[0].alternatepointage = 2;
  map[0].switchangle = 45.0f;
  zrulepathparams params{};
  igetrulepathparams(&doc, &params);
  imakerulepathlayer(&doc, nullptr, 1, 1, data, map, 1, &params, nullptr);
  EXPECT_TRUE(msgok());
  zitemtree* path = findrulepathnode(&doc, 100);
  ASSERT_NE(path, nullptr);
  zitem* items = rulepathitems(path);
  ASSERT_NE(items, nullptr);
  // 41 again, but now in the layout's numbering, where it is CUTPATH; carrying the name ZIP over
  // unmapped would have meant 42.
  EXPECT_EQ(ashdr(items)->typecode, 41);
  EXPECT_FLOAT_EQ(asline(items)->geom.startx, 100.0f) << "the one-up's rule where the layout places it";
  clearmsg();
}

TEST_F(IfaceRulePathsMissing, EmptyAnswersWithoutTheLayer) {
  // A message is already pending when the calls begin. The msgok at the end therefore shows that
  // it has been cleared and that none of the answers set a new one.
  std::memcpy(gwork->messagecode, "UIVUND", 6);
  int16_t numbers[4] = {7, 7, 7, 7};
  char name[16] = "x";
  float at[4] = {};
  auto s = std::make_unique<zpathbritune>();
  // The calls run while this table is being filled, top to bottom, and the loop only compares what
  // they returned. Several pass null for their outputs, and the last rows pass a null document:
  // both must be accepted. The width question alone answers -1, as 0 there would mean a path
  // without bridges.
  const struct {
    const char* what;
    int got, want;
  } cases[] = {
      {"item numbers", igetrulepathitemnums(&doc, numbers), 0},
      {"types", igetrulepathtypes(&doc, numbers), 0},
      {"name", igetrulepathsecname(&doc, 100, name), 0},
      {"bridges", igetrulepathbridges(&doc, 100, 4, at), 0},
      {"width", igetrulepathbriwidth(&doc, 100, nullptr), -1},
      {"attributes", igetrulepathattrs(&doc, 100, nullptr, nullptr, nullptr, nullptr), 0},
      {"set width", isetrulepathbriwidth(&doc, 100, 1, 0, 1), 0},
      {"set type", isetrulepathtype(&doc, 100, 1, 0, 0, 1), 0},
      {"plot hints", irulepathplothints(&doc, 100, 0, nullptr), 0},
      {"set count", isetrulepathbrinumber(&doc, 100, 2, 1, 0, 1), 0},
      {"one bridge", iaddonebridgerulepath(&doc, 100, s.get(), 0, 0, 1), 0},
      {"congruence", irulepathcongruence(&doc, 100, numbers, nullptr), 0},
      {"congruence1", irulepathcongruence1(&doc, 100, 1, nullptr), 0},
      {"delete", ideleteRulepath(&doc, 100, 0), 0},
      {"pits", igetrulepathnpits(&doc, 100, s.get(), 0), 0},
      {"null doc", igetrulepathitemnums(nullptr, numbers), 0},
      {"null doc width", igetrulepathbriwidth(nullptr, 100, nullptr), -1},
      {"null doc set", isetrulepathbriwidth(nullptr, 100, 1, 0, 1), 0},
      {"null doc params", igetrulepathparams(nullptr, nullptr), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The array was handed to several of the calls; with no paths to list, its first entry is left
  // as it was.
  EXPECT_EQ(numbers[0], 7);
  EXPECT_TRUE(msgok()) << "a design without rule paths is an empty answer";
}

}  // namespace
