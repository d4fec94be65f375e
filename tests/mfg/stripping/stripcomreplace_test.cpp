// Replacing stripping components by a component design, the groups of
// equally placed components, and the reference lines a deleted
// sub-component hands over.
#include <string>

#include "core/mfg/stripcomponents.h"
#include "core/model/sectionpath.h"
#include "core/ws/wssave.h"
#include "mfg/stripping/stripcom.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Builds the three things a replacement needs: components on the board, the inserts that guide
// them, and design files on disk. Designs are drawn in the same document as the board, so a test
// saves its design before it sets up the board and takes its snapshots.
class StripComReplaceTest : public StripTest {
 protected:
  // The reference line runs along the footprint's bottom edge, which puts the origin at (x + 2,
  // 0); the places expected after a replacement are worked out from that point. The line is
  // numbered after box has added its items.
  zitemtree* pin(zitemtree* parent, const char* name, int number, float x, int16_t cls = 701) {
    zitemtree* s = addsection(parent, name, number, cls);
    box(s, x, 0, x + 4, 4, 190);
    additemnode(&doc, line(lastitemnum(s) + 1, x, 0, x + 4, 0, 203), s, nullptr);
    updateancestors(s);
    return s;
  }
  // An insert is a section of class 950 below ":FSTRIP:STRIPIN". Its extent gives the size and the
  // sides that components are compared with, so updateancestors has to run after the box is drawn.
  zitemtree* insert(const char* name, int number, float x0, float y0, float x1, float y1) {
    zitemtree* hole = addsection(make(":FSTRIP:STRIPIN"), name, number, 950);
    box(hole, x0, y0, x1, y1);
    updateancestors(hole);
    return hole;
  }
  // A component design six wide and six high, drawn away from the origin,
  // saved under the name; the document is left empty again.
  std::string savedesign(const char* name) {
    zitemtree* d = make(":S:D");
    // The middle of the reference line is (103, 50), far from any pin, so a replacement that
    // failed to shift the design would miss the expected extents by a wide margin.
    box(d, 100, 50, 106, 56, 190);
    additemnode(&doc, line(lastitemnum(d) + 1, 100, 50, 106, 50, 203), d, nullptr);
    updateancestors(d);
    const std::string file = ::testing::TempDir() + name;
    EXPECT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
    // Removing the top section S takes the design D inside it along.
    deletedocsection(&doc, "S");
    clearmsg();
    return file;
  }
  // A design six square whose reference line lies the height above its
  // footprint's bottom.
  std::string savedesignat(const char* name, float height) {
    zitemtree* d = make(":S:D");
    box(d, 100, 50, 106, 56, 190);
    // With height 2 the line lies at y = 52 over a footprint that starts at 50, so the origin is
    // no longer on the bottom edge.
    additemnode(&doc, line(lastitemnum(d) + 1, 100, 50 + height, 106, 50 + height, 203), d, nullptr);
    updateancestors(d);
    const std::string file = ::testing::TempDir() + name;
    EXPECT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
    deletedocsection(&doc, "S");
    clearmsg();
    return file;
  }
  // Keeps the part of a state dump before the variables, for comparing after an undo that brings
  // back the items but leaves a design's class registered. Without that word find returns npos and
  // the whole dump is kept.
  static std::string items(const std::string& dump) { return dump.substr(0, dump.find("Variables:")); }
};

TEST_F(StripComReplaceTest, ReplacedOnTheOldPlaceWithItsNameAndNumber) {
  const std::string file = savedesign("NEWPIN.QRD");
  oneup(0, 0);
  oneup(20, 0);
  zitemtree* m = make(":MSTRIP");
  pin(m, "PIN1", 1, 0);
  pin(m, "PIN2", 2, 20);
  pin(m, "PIN3", 3, 40, 702);
  const std::string before = state();
  // PIN1 and PIN2 have the same class and both sit at offset 0 on their one-ups, so with repeats
  // on both are replaced and the result is 2.
  ASSERT_EQ(StripComReplace(&doc, &view, "(:MSTRIP,0.01)", 0, 1, file.c_str()), 2);
  EXPECT_EQ(names(m), (std::vector<std::string>{"PIN1", "PIN2", "PIN3"}));
  zitemtree* one = sec(":MSTRIP:PIN1");
  zitemtree* two = sec(":MSTRIP:PIN2");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one->firstnum, 1);
  // Centred on the old origin (the middle of the reference line).
  EXPECT_NEAR(one->extent.xmin, -1, 1e-3);
  // The old origin is (2, 0) and the design is six wide, so it reaches three to each side, from -1
  // to 5, and from 0 up to 6. For PIN2 the origin is (22, 0), which gives 19 as the left side.
  EXPECT_NEAR(one->extent.xmax, 5, 1e-3);
  EXPECT_NEAR(one->extent.ymax, 6, 1e-3);
  EXPECT_NEAR(two->extent.xmin, 19, 1e-3) << "the repeat follows in its own place";
  EXPECT_GT(one->header->classcode, 700);
  EXPECT_NEAR(sec(":MSTRIP:PIN3")->extent.xmax, 44, 1e-4) << "another class stays";
  EXPECT_EQ(steps(), 1);
  // The design's class stays registered; the items return.
  char registered[260] = {};
  // The class number leads back to the design's name, without folder or extension.
  ASSERT_TRUE(getcomponentfile(&doc, one->header->classcode, registered, sizeof registered));
  EXPECT_STREQ(registered, "NEWPIN");
  undosteps(&doc, false);
  clearmsg();
  EXPECT_EQ(items(state()), items(before));
}

TEST_F(StripComReplaceTest, NothingNamedOrNothingReadChangesNothing) {
  const std::string file = savedesign("OTHERPIN.QRD");
  zitemtree* m = make(":MSTRIP");
  pin(m, "PIN1", 1, 0);
  const std::string before = state();
  // Each call fails for one reason of its own: an unused number, an unknown path, a file that does
  // not exist, and an empty file name.
  EXPECT_EQ(StripComReplace(&doc, &view, "(:MSTRIP,0.07)", 0, 0, file.c_str()), 0);
  EXPECT_EQ(StripComReplace(&doc, &view, "(:NOSUCH,0.01)", 0, 0, file.c_str()), 0);
  const std::string missing = ::testing::TempDir() + "NOSUCHFILE.QRD";
  EXPECT_EQ(StripComReplace(&doc, &view, "(:MSTRIP,0.01)", 0, 0, missing.c_str()), 0);
  EXPECT_EQ(StripComReplace(&doc, &view, "(:MSTRIP,0.01)", 0, 0, ""), 0);
  // All equally placed ones: without ":FSTRIP" there are no groups.
  EXPECT_EQ(StripComReplace(&doc, &view, "(:MSTRIP,0.01)", 1, 0, file.c_str()), 0);
  // The whole dump is compared here, variables included, so a replacement that fails must not
  // leave the design's class registered either.
  EXPECT_EQ(state(), before);
  EXPECT_EQ(steps(), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(StripComReplaceTest, GroupsOfEquallyPlacedComponents) {
  zitemtree* m = make(":MSTRIP");
  insert("H1", 100, -5, -5, 10, 10);
  insert("H2", 200, 45, -5, 60, 10);
  insert("H3", 300, 95, -5, 120, 10);  // wider
  pin(m, "PIN1", 1, 0);
  pin(m, "PIN2", 2, 50);
  pin(m, "PIN3", 3, 100);
  pin(m, "PIN4", 4, 51);               // same insert size, other place in it
  pin(m, "PIN5", 5, 30, 702);          // another class
  std::vector<std::vector<zcomponentcopy>> groups;
  // Components share a group when class, insert size and place in the insert agree. PIN1 and PIN2
  // both start 5 from the left side of a 15 by 15 insert. PIN3 also starts 5 in, but its insert is
  // 25 wide, and PIN4 starts 6 in, so each forms a group of its own. PIN5 is left out by its
  // class.
  ASSERT_EQ(componentgroups(&doc, 701, &groups), 3);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_STREQ(groups[0][0].path, ":MSTRIP:PIN1");
  EXPECT_STREQ(groups[0][1].path, ":MSTRIP:PIN2");
  // A transform leads from the group's first component to the copy: PIN2 lies 50 to the right of
  // PIN1, and the first one's own shift is 0.
  EXPECT_NEAR(groups[0][1].transform.tx, 50, 1e-4);
  EXPECT_NEAR(groups[0][1].transform.ty, 0, 1e-4);
  EXPECT_EQ(groups[0][0].transform.tx, 0);
  EXPECT_EQ(groups[1].size(), 1u);
  EXPECT_EQ(groups[2].size(), 1u);
  // A class that no component has gives 0, even though the vector still holds the groups of the
  // call before.
  EXPECT_EQ(componentgroups(&doc, 709, &groups), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(StripComReplaceTest, ReplacingAllTakesEveryGroup) {
  const std::string file = savedesign("WIDEPIN.QRD");
  zitemtree* m = make(":MSTRIP");
  insert("H1", 100, -5, -5, 10, 10);
  insert("H2", 200, 45, -5, 60, 10);
  pin(m, "PIN1", 1, 0);
  pin(m, "PIN2", 2, 50);
  pin(m, "PIN3", 3, 80);
  // Only PIN1 is named, yet PIN2, its equal in the other insert, and PIN3 are replaced as well.
  // PIN3 has its origin at x = 82, 22 past the side of H2, so a component outside the inserts is
  // not passed over.
  ASSERT_EQ(StripComReplace(&doc, &view, "(:MSTRIP,0.01)", 1, 0, file.c_str()), 3);
  for (const char* p : {":MSTRIP:PIN1", ":MSTRIP:PIN2", ":MSTRIP:PIN3"}) {
    zitemtree* s = sec(p);
    ASSERT_NE(s, nullptr) << p;
    EXPECT_NEAR(s->extent.xmax - s->extent.xmin, 6, 1e-2) << p;
  }
  EXPECT_NEAR(sec(":MSTRIP:PIN2")->extent.xmin - sec(":MSTRIP:PIN1")->extent.xmin, 50, 1e-3);
  // However many components are replaced, one undo takes the whole command back.
  EXPECT_EQ(steps(), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(StripComReplaceTest, DeletedSubComponentHandsOverItsReferenceLines) {
  zitemtree* m = make(":MSTRIP");
  zitemtree* parent = addsection(m, "GT1", 1, 705);
  additemnode(&doc, line(100, 0, 0, 10, 0, 203), parent, nullptr);
  zitemtree* a = addsection(parent, "PIN1", 1, 701);
  // Of the four lines in PIN1 only numbers 2 and 4 can be handed over: this one repeats a line the
  // parent already has, and number 3 is of type 190, not a reference line.
  additemnode(&doc, line(1, 0, 0, 10, 0, 203), a, nullptr);  // the parent holds it
  additemnode(&doc, line(2, 2, 5, 4, 5, 203), a, nullptr);
  additemnode(&doc, line(3, 2, 6, 4, 6, 190), a, nullptr);
  additemnode(&doc, line(4, 4, 5, 4, 8, 203), a, nullptr);
  updateancestors(a);
  zitemtree* b = pin(parent, "PIN2", 2, 20, 702);
  // Read before the deletion, because the ALIGN section is expected to take the next free number
  // in PIN2.
  const int free = lastitemnum(b) + 1;
  const std::string before = state();
  ASSERT_EQ(StripComDelete(&doc, &view, "(:MSTRIP:GT1,0.01)", 0), 1);
  zitemtree* align = sec(":MSTRIP:GT1:PIN2:ALIGN");
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->firstnum, free);
  EXPECT_EQ(align->header->classcode, 99);
  // Both lines of its own are handed over, in their order, ending at 30000.
  EXPECT_EQ(entries(align), 2);
  ASSERT_NE(lineat(":MSTRIP:GT1:PIN2:ALIGN", 29999), nullptr);
  EXPECT_NEAR(lineat(":MSTRIP:GT1:PIN2:ALIGN", 29999)->geom.starty, 5, 1e-4);
  ASSERT_NE(lineat(":MSTRIP:GT1:PIN2:ALIGN", 30000), nullptr);
  EXPECT_NEAR(lineat(":MSTRIP:GT1:PIN2:ALIGN", 30000)->geom.endy, 8, 1e-4);
  undosteps(&doc, false);
  clearmsg();
  EXPECT_EQ(state(), before);
  // A component on the board itself hands over nothing.
  zitemtree* lone = pin(m, "PIN3", 3, 40);
  (void)lone;
  // PIN3 lies directly in ":MSTRIP", so there is no parent component whose other parts could take
  // its lines. The undo above removed ALIGN, and it must not come back.
  ASSERT_EQ(StripComDelete(&doc, &view, "(:MSTRIP,0.03)", 0), 1);
  EXPECT_EQ(sec(":MSTRIP:GT1:PIN2:ALIGN"), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(StripComReplaceTest, PathsLongerThanTheirTextAreRefusedWhole) {
  const std::string file = savedesign("DEEPPIN.QRD");
  std::string path = ":MSTRIP";
  for (int i = 0; i < 25; ++i) path += ":LEVELNAME" + std::to_string(i % 10);
  zitemtree* deep = make(path);
  pin(deep, "PIN1", 1, 0);
  // Without ":FSTRIP" replacing all would return 0 for want of groups. With it in place, the zero
  // below comes from the path, which has 282 characters before the pin's name.
  make(":FSTRIP:STRIPIN");
  const std::string before = state();
  const std::string r = "(" + path + ",0.01)";
  // The three calls cover the pin alone, the pin with its repeats, and all equally placed ones,
  // since each has to refuse the path.
  EXPECT_EQ(StripComReplace(&doc, &view, r.c_str(), 0, 0, file.c_str()), 0);
  EXPECT_EQ(StripComReplace(&doc, &view, r.c_str(), 0, 1, file.c_str()), 0);
  EXPECT_EQ(StripComReplace(&doc, &view, r.c_str(), 1, 0, file.c_str()), 0);
  std::vector<std::vector<zcomponentcopy>> groups;
  EXPECT_EQ(componentgroups(&doc, 701, &groups), 0) << "a component it cannot name is left out";
  EXPECT_EQ(state(), before);
  EXPECT_EQ(steps(), 0);
  EXPECT_TRUE(msgok());
}

// Near the end of a slot a little wider than the new footprint the new
// design is set on the slot's candidate segment, its footprint in the
// slot's end whatever the height of its reference line.
TEST_F(StripComReplaceTest, SetOnTheCandidateSegmentTheOriginSnapsTo) {
  struct {
    const char* file;
    float height;
  } designs[] = {{"LOWPIN.QRD", 0}, {"HIGHPIN.QRD", 2}};
  for (const auto& d : designs) {
    const std::string file = savedesignat(d.file, d.height);
    zitemtree* m = make(":MSTRIP");
    // The slot is 6.2 wide and 20 high, which leaves a footprint of six just 0.2 to spare.
    insert("H1", 100, -5, -5, 1.2f, 15);
    zitemtree* s = addsection(m, "PIN1", 1, 701);
    box(s, -4.5f, -4.5f, -0.5f, -0.5f, 190);
    additemnode(&doc, line(lastitemnum(s) + 1, -4.5f, -4.5f, -0.5f, -4.5f, 203), s, nullptr);
    updateancestors(s);
    ASSERT_EQ(StripComReplace(&doc, &view, "(:MSTRIP,0.01)", 0, 0, file.c_str()), 1) << d.file;
    zitemtree* one = sec(":MSTRIP:PIN1");
    ASSERT_NE(one, nullptr);
    // Centred on the old origin (-2.5, -4.5), the design would span -5.5 to 0.5 and stick out of
    // the slot. Set on the segment, it splits the spare 0.2 into 0.1 on each side, giving -4.9 to
    // 1.1, and it rests on the slot's end at y = -5. Both designs must land there, although their
    // reference lines differ by 2 in height.
    EXPECT_NEAR(one->extent.xmin, -4.9f, 1e-3) << d.file;
    EXPECT_NEAR(one->extent.ymin, -5, 1e-3) << d.file;
    EXPECT_NEAR(one->extent.xmax, 1.1f, 1e-3) << d.file;
    EXPECT_NEAR(one->extent.ymax, 1, 1e-3) << d.file;
    // The replacement is undone and board and slot are removed, so the second design meets the
    // same numbers and the same empty slot as the first.
    undosteps(&doc, false);
    deletedocsection(&doc, "MSTRIP");
    deletedocsection(&doc, "FSTRIP");
    clearmsg();
  }
  EXPECT_TRUE(msgok());
}

}  // namespace
