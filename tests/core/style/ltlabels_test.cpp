// LTLABEL: label sections of class 906 with their parts, and where the text
// faces the arrow.
#include "core/style/ltlabels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/itemnumbers.h"
#include "core/model/selltlabelprops.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/model/itemlist.h"
#include "core/lang/vocabids.h"
#include "core/style/changeservices.h"
#include "core/ws/tempdocs.h"
#include "tests/core/model/designfixture.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

// Runs LTLABEL in an empty document and looks at the numbered sub-sections it makes, since their
// order and numbers tell which parts a label has.
class LtLabels : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    // The UNDO in the first test needs steps to be kept.
    doc_.undo.maxundosteps = 10;
  }
  // The sub-sections of a section with their numbers, in number order.
  std::vector<std::pair<std::string, int>> parts(const char* path) {
    std::vector<std::pair<std::string, int>> out;
    zitemtree* s = sec(path);
    if (s == nullptr) return out;
    // Goes from each number found to the next one at or above it. As num starts at 0, a search
    // that finds nothing ends the loop.
    for (int n = 1;;) {
      int num = 0;
      nextitemnum(s, n, &num);
      if (num < n || num > 30000) break;
      zitemtree* node = nullptr;
      finditemnode(s, s, num, &node);
      // Only nodes with a header are sections. Plain items are passed over.
      if (node != nullptr && node->header != nullptr) {
        std::string name(node->header->name, 10);
        // The blanks that pad the name are cut off, so the expected lists can say "A" instead of
        // ten characters.
        out.emplace_back(name.substr(0, name.find_last_not_of(' ') + 1), num);
      }
      n = num + 1;
    }
    return out;
  }
  // The item with the lowest number in the section. Null when the section is missing or its first
  // node is itself a section. The item stays part of the document, so it must be fetched again
  // after the label is rebuilt.
  const zitem* first(const char* path) {
    zitemtree* s = sec(path);
    if (s == nullptr) return nullptr;
    int num = 0;
    nextitemnum(s, 1, &num);
    zitemtree* node = nullptr;
    finditemnode(s, s, num, &node);
    return node != nullptr && node->kind == TREE_LEAF ? node->item : nullptr;
  }
};

using partlist = std::vector<std::pair<std::string, int>>;

TEST_F(LtLabels, PartsInNumberOrder) {
  ASSERT_EQ(run("LTLABEL 'A' ITEMREF 5 POSITION 0 0 TO 0 -10"), "      ");
  ASSERT_NE(sec(":LTL5"), nullptr);
  EXPECT_EQ(sec(":LTL5")->header->classcode, kLabelClass);
  EXPECT_EQ(parts(":LTL5"), (partlist{{"A", 100}, {"T", 200}}));
  const zitem* t = first(":LTL5:T");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->type, ITEM_TEXT);
  // The arrow points straight down from the text, so the text is held at its bottom side, 7.
  EXPECT_EQ(static_cast<const ztextitem*>(t)->justify, 7);
  const zitem* a = first(":LTL5:A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->type, ITEM_ARROW);
  const auto* arrow = static_cast<const zarrowitem*>(a);
  // Coordinates in the command are in document units, so the stored value is -10 times the unit
  // scale.
  EXPECT_NEAR(arrow->end.y, -10.0f * doc_.unitscale, 1e-3f);

  ASSERT_EQ(run("LTLABEL 'B' ITEMREF 6 POSITION 0 0 TO 5 -10 BORDER 1 FCMYK 0 0 1 0"), "      ");
  // Fill and border take the lowest numbers, which moves the arrow from 100 to 300 and the text
  // from 200 to 400.
  EXPECT_EQ(parts(":LTL6"), (partlist{{"FILL", 100}, {"R", 200}, {"A", 300}, {"T", 400}}));
  EXPECT_EQ(sec(":LTL6:FILL")->header->stroke, 10);
  // A single UNDO must remove the label section with all its parts.
  ASSERT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(sec(":LTL6"), nullptr);
}

TEST_F(LtLabels, NoColourNameLeavesThePartsUncoloured) {
  // The fill is made here as well, although its values are all zero. Only the class 1000 of the
  // parts shows that no colour was set.
  ASSERT_EQ(run("LTLABEL 'A' ITEMREF 5 POSITION 0 0 TO 0 -10 CMYK 0 0 0 0 \"-\" FCMYK 0 0 0 0 \"-\""), "      ");
  for (const char* path : {":LTL5:FILL", ":LTL5:A", ":LTL5:T"}) {
    ASSERT_NE(sec(path), nullptr) << path;
    EXPECT_EQ(sec(path)->header->classcode, 1000) << path;
  }
}

TEST_F(LtLabels, LongLabelLeadsAwayFromTheArrow) {
  ASSERT_EQ(run("LTLABEL 'A' ITEMREF 5 POSITION 0 0 TO -20 -1 LONG 1 EXTLEN 3"), "      ");
  // The leader comes before the arrow. Arrow and leader both go to the left, so the text is held
  // at its left side, 3.
  EXPECT_EQ(parts(":LTL5"), (partlist{{"L", 100}, {"A", 200}, {"T", 300}}));
  EXPECT_EQ(static_cast<const ztextitem*>(first(":LTL5:T"))->justify, 3);
  const auto* leader = asline(first(":LTL5:L"));
  EXPECT_LT(leader->geom.endx, leader->geom.startx);
}

// The side is chosen in the frame of the text. For a text turned by 90 degrees a point at (10, 0)
// lies where (0, -10) lies for an upright one, so the last check expects 7 and not 5.
TEST_F(LtLabels, SideFacesTheArrow) {
  // With a leader only 3 and 5 can result, even if the point also lies above or below the text.
  const struct {
    zcoord_tag to;
    int longleader;
    int side;
  } cases[] = {
      {{0, -10}, 0, 7},   // straight below the text
      {{0, 10}, 0, 1},    // straight above
      {{-10, 0}, 0, 3},   // to the left
      {{10, 0}, 0, 5},    // to the right
      {{-10, 5}, 1, 3},   // a leader only goes sideways
      {{10, -5}, 1, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(labelside(c.to, zcoord_tag{0, 0}, 0.0f, c.longleader), c.side) << c.to.x << " " << c.to.y;
  // Turning the text turns the sides with it.
  EXPECT_EQ(labelside(zcoord_tag{10, 0}, zcoord_tag{0, 0}, static_cast<float>(M_PI / 2), 0), 7);
}

// The first argument is the new side, the second the old one. With a box 10 wide and 2 high, going
// from left to right adds 10 to x. Going on from the right to the top takes half the width off x
// and adds half the height to y, which gives (5, 1).
TEST_F(LtLabels, AnchorMovesBetweenSidesKeepingTheBox) {
  zcoord_tag anchor{0, 0};
  moveanchorside(5, 3, 10, 2, 0.0f, &anchor);
  EXPECT_NEAR(anchor.x, 10.0f, 1e-5f);
  EXPECT_NEAR(anchor.y, 0.0f, 1e-5f);
  moveanchorside(1, 5, 10, 2, 0.0f, &anchor);
  EXPECT_NEAR(anchor.x, 5.0f, 1e-5f);
  EXPECT_NEAR(anchor.y, 1.0f, 1e-5f);
  moveanchorside(4, 1, 10, 2, 0.0f, &anchor);  // not a side: no move
  EXPECT_NEAR(anchor.x, 5.0f, 1e-5f);
  // The same size gives class 5, 0.46 times the size class 1 and 1.3 times class 7, while 2.5
  // times gives 0.
  EXPECT_EQ(headsizeclass(2.0f, 2.0f), 5);
  EXPECT_EQ(headsizeclass(2.0f, 0.92f), 1);
  EXPECT_EQ(headsizeclass(2.0f, 2.6f), 7);
  EXPECT_EQ(headsizeclass(2.0f, 5.0f), 0);
}

TEST_F(LtLabels, ChangedLabelsAreBuiltAgain) {
  ASSERT_EQ(run("LTLABEL 'A' ITEMREF 5 POSITION 0 0 TO 0 -10"), "      ");
  const float u = doc_.unitscale;
  zenviron top;
  initenviron(&doc_, doc_.rootsection, &top);
  // One item made from the section serves all the changes below. It is separate from the document
  // and is released at the end.
  zitem* label = sectionitemfromnode(sec(":LTL5"));
  // The keywords of an item change, as its command leaves them.
  auto change = [&](std::initializer_list<std::pair<int, std::vector<float>>> keys) {
    clearcmdstate();
    clearmsg();
    // The values go in before their keyword is closed, since closing it assigns them to that
    // keyword.
    for (const auto& k : keys) {
      for (float v : k.second) pushcmdvalue(v);
      closekeyword(k.first);
    }
    changegroup906(&top, label);
    const bool ok = msgok();
    clearcmdstate();
    return ok;
  };
  ASSERT_TRUE(change({{KEY_BORDER, {1}}, {KEY_FCMYK, {0, 0, 1, 0}}}));
  EXPECT_EQ(parts(":LTL5"), (partlist{{"FILL", 100}, {"R", 200}, {"A", 300}, {"T", 400}}));
  ASSERT_TRUE(change({{KEY_BORDER, {0}}}));
  // Only the border was named, so the fill of the earlier change stays. The parts are numbered
  // anew without a gap, and the arrow goes from 300 back to 200.
  EXPECT_EQ(parts(":LTL5"), (partlist{{"FILL", 100}, {"A", 200}, {"T", 300}}));
  // The arrow follows TO; the text stays.
  ASSERT_TRUE(change({{KEY_TO, {3, -12}}}));
  const auto* arrow = static_cast<const zarrowitem*>(first(":LTL5:A"));
  EXPECT_NEAR(arrow->end.x, 3 * u, 1e-3f);
  EXPECT_NEAR(arrow->end.y, -12 * u, 1e-3f);
  // The text moved above the arrow point turns its bottom to it.
  ASSERT_TRUE(change({{KEY_POSITION, {3, 10}}}));
  EXPECT_EQ(static_cast<const ztextitem*>(first(":LTL5:T"))->justify, 7);
  // The arrow point is still the one set by TO before. A new POSITION moves the text alone.
  EXPECT_NEAR(static_cast<const zarrowitem*>(first(":LTL5:A"))->end.y, -12 * u, 1e-3f);
  ideleteitem_impl(&label);
}

TEST_F(LtLabels, QueriesOfTheLabelTools) {
  ASSERT_EQ(run("LTLABEL 'CUT' ITEMREF 12 POSITION 0 0 TO 0 -10"), "      ");
  ASSERT_EQ(run("LTLABEL 'B' ITEMREF 13 POSITION 50 0 TO 50 -10"), "      ");
  zselitemref* labels = nullptr;
  EXPECT_EQ(ifindLTLabels_impl(&doc_, &labels), 2);
  char ref[300];
  char text[100];
  int length = 0;
  igetlabeltext_impl(labels, ref, text, &length, sizeof text);
  // The reference gives the path of the section that holds the label, here the root, and then its
  // number.
  EXPECT_STREQ(ref, "(:,12)");
  // The text is compared by its length, so the check does not rely on a terminator.
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "CUT");
  // A line through the first arrow's point finds that label only; one whose
  // ends stop short of it finds none.
  const float u = doc_.unitscale;
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  // A straight line at the height of both arrow points, from x -10 to 10. It passes the first
  // point at x 0 but stays 40 units away from the second at x 50.
  asline(line)->geom = zgeomline{20 * u, -1.0f, -10 * u, -10 * u, 10 * u, -10 * u, 0, 0, 0};
  zselitemref* near = nullptr;
  EXPECT_EQ(ifindnearestlabel_impl(line, 0.01f, labels, &near), 1);
  // The list is released before the next search writes to the same pointer.
  idelselitemlst_impl(&near);
  // This line lies at the same height but ends 1 unit beside the arrow point, well outside the
  // tolerance of 0.01.
  asline(line)->geom = zgeomline{5 * u, -1.0f, 1 * u, -10 * u, 6 * u, -10 * u, 0, 0, 0};
  EXPECT_EQ(ifindnearestlabel_impl(line, 0.01f, labels, &near), 0);
  ideleteitem_impl(&line);
  idelselitemlst_impl(&labels);
}

// What selected labels share: one label gives every value, two keep only
// the flags of what they have alike.
TEST_F(LtLabels, SelectedLabelsShareTheirCommonValues) {
  ASSERT_EQ(run("LTLABEL 'CUT' ITEMREF 12 POSITION 0 0 TO 0 -10"), "      ");
  ASSERT_EQ(run("LTLABEL 'B' ITEMREF 13 POSITION 50 0 TO 50 -10 BORDER 1"), "      ");
  zselitemref* labels = nullptr;
  ASSERT_EQ(ifindLTLabels_impl(&doc_, &labels), 2);
  zselitemref* first = nullptr;
  // Copies just the first label, so the list of both can still be used for the second query.
  icopyselitemlst_impl(&first, labels, 1, 0);
  auto props = std::make_unique<zselltlabelprops>();
  ASSERT_TRUE(igetltlabelselprops_impl(&doc_, first, props.get()));
  EXPECT_TRUE(std::all_of(std::begin(props->same), std::end(props->same), [](uint8_t f) { return f == 1; }));
  EXPECT_STREQ(props->text, "CUT");
  EXPECT_GT(props->size, 0.0f);
  EXPECT_EQ(props->border, 0);
  // The same record is filled again, so the flags must be written anew by each call and not only
  // set.
  ASSERT_TRUE(igetltlabelselprops_impl(&doc_, labels, props.get()));
  EXPECT_EQ(props->same[6], 0) << "texts differ";
  EXPECT_EQ(props->same[13], 0) << "one has a border";
  EXPECT_EQ(props->same[2], 1) << "one size";
  EXPECT_EQ(props->same[0], 1) << "one font";
  EXPECT_STREQ(props->text, "CUT") << "the first label's values";
  zselitemref* none = nullptr;
  // An empty selection is refused, and the flags left from the call before must be cleared with
  // it.
  EXPECT_FALSE(igetltlabelselprops_impl(&doc_, none, props.get()));
  EXPECT_EQ(props->same[0], 0);
  idelselitemlst_impl(&first);
  idelselitemlst_impl(&labels);
}

TEST_F(LtLabels, PreviewOfANewLabel) {
  zlabeldefaults defaults{};
  defaults.size = 2.0f;
  defaults.widthscale = 1.0f;
  defaults.longleader = 1;
  defaults.extlen = 3.0f;
  defaults.border = 1;
  zitem* out = nullptr;
  // The first point is where the arrow goes and the second where the text stands, so the first
  // item of the list ends at x -20.
  igetLinetypeLabelDrag_impl(&doc_, &view_, zcoord_tag{-20, 0}, zcoord_tag{0, 0}, &defaults, "A", true, &out);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->type, ITEM_LINE);
  EXPECT_EQ(asline(out)->pointage, 2);
  EXPECT_FLOAT_EQ(asline(out)->geom.endx, -20.0f);
  int lines = 0, texts = 0;
  for (const zitem* i = out; i != nullptr; i = i->next) {
    lines += i->type == ITEM_LINE;
    texts += i->type == ITEM_TEXT;
  }
  EXPECT_EQ(lines, 6);  // arrow, leader, four sides of the box
  EXPECT_GE(texts, 1);
  idelitemlist_impl(&out);
  // Without a text there is nothing to show: the list stays empty, and this counts as no error.
  igetLinetypeLabelDrag_impl(&doc_, &view_, zcoord_tag{-20, 0}, zcoord_tag{0, 0}, &defaults, "", false, &out);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(LtLabels, DraggingALabel) {
  ASSERT_EQ(run("LTLABEL 'A' ITEMREF 5 POSITION 0 0 TO 0 -10"), "      ");
  const float u = doc_.unitscale;
  zselitemref* labels = nullptr;
  ASSERT_EQ(ifindLTLabels_impl(&doc_, &labels), 1);
  const zsize_tag t = sec(":LTL5:T")->extent;
  // The middle of the text extent is a point that surely picks the text and not the arrow.
  const zcoord_tag intext{(t.xmin + t.xmax) / 2, (t.ymin + t.ymax) / 2};
  const struct {
    zcoord_tag pick;
    // A pick in the text gives 1, one at the arrow point 2, and one away from both 0.
    int mode;
  } cases[] = {{intext, 1}, {{0, -10 * u}, 2}, {{30 * u, 30 * u}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    zitem* out = nullptr;
    zcoord_tag pos{-1, -1};
    // The cursor lies 5 units to the right of the pick in each case, so a dragged arrow point must
    // go from x 0 to 5.
    const zcoord_tag cursor{c.pick.x + 5 * u, c.pick.y};
    EXPECT_EQ(igetupdlabeldrag_impl(&doc_, &view_, labels, c.pick, cursor, 0.5f, &out, &pos), c.mode);
    // Something is drawn in all three cases, even when the pick hits neither part.
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(msgok());
    if (c.mode == 2) {
      bool moved = false;
      for (const zitem* i = out; i != nullptr; i = i->next)
        if (i->type == ITEM_ARROW) moved = std::fabs(static_cast<const zarrowitem*>(i)->end.x - 5 * u) < 1e-3f;
      EXPECT_TRUE(moved);
    }
    idelitemlist_impl(&out);
  }
  idelselitemlst_impl(&labels);
}

TEST_F(LtLabels, MissingKeywords) {
  // The section takes its name from ITEMREF, so without it no section can be made.
  EXPECT_EQ(run("LTLABEL 'A' POSITION 0 0 TO 0 -10"), "UIDMIS");
  EXPECT_EQ(sec(":LTL5"), nullptr);
  // Without TO the label section is made all the same, but stays empty.
  EXPECT_EQ(run("LTLABEL 'A' ITEMREF 5 POSITION 0 0"), "UIDMIS");
  ASSERT_NE(sec(":LTL5"), nullptr);
  EXPECT_TRUE(parts(":LTL5").empty());
  // All keywords are there, but the y value is too large, which has a message code of its own.
  EXPECT_EQ(run("LTLABEL 'A' ITEMREF 6 POSITION 0 2000000 TO 0 0"), "UILSIZ");
}

class SecClassText : public DesignTest {};

TEST_F(SecClassText, SectionsOfTheClassAmongTheSelectedItems) {
  zitemtree* la = addsection(doc.rootsection, "LA", 300, 906);
  addline(la, 100, 0, 0, 1, 0);
  zitemtree* x = addsection(doc.rootsection, "X", 400);
  zitemtree* lb = addsection(x, "LB", 500, 906);
  addline(lb, 100, 0, 0, 1, 0);
  addline(x, 600, 0, 0, 2, 0);
  addline(doc.rootsection, 100, 5, 5, 6, 6);
  zselection sel{};
  initselection(1, &sel);
  for (int n : {100, 300, 400}) iaddtoselection(1, &doc.workenv, n, nullptr, 0, nullptr, &sel.refs, nullptr);
  char text[1601];
  const int length = igetSecClassSelText_impl(&sel, 906, text);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  // Read back, the text names the two label sections and nothing else.
  zselection back{};
  // The text is parsed into a second selection and that is compared, so the test does not depend
  // on how the text is worded.
  initselection(1, &back);
  parseseltext(&doc, text, &back, 0);
  std::vector<std::pair<const zitemtree*, int>> got;
  for (const zselitemref* e = back.refs; e != nullptr; e = e->next)
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
      for (int n = r->from; n <= r->to; n += 100) got.emplace_back(e->env.node, n);
  // Sorted by number, so the order in which the text names the sections does not matter.
  std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(got, (std::vector<std::pair<const zitemtree*, int>>{{doc.rootsection, 300}, {x, 500}})) << text;
  idelselitemlst_impl(&sel.refs);
  idelselitemlst_impl(&back.refs);
}

}  // namespace
