// Instances congruent with a template sub-section, and the copies of a
// blanking part onto them.
#include <string>

#include "core/model/extent.h"
#include "core/model/undo.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Finds the instances that match a template section and copies a part onto each of them. The
// fixture places one L shape under several names, moved or turned, and the search returns a linked
// list of instance numbers that the copy calls read. That list can serve several copies and must
// be released by the caller. A transform holds the x and y shift followed by the four turn
// factors, row by row, so this one leaves a shape where it is.
constexpr ztransform_tag kPlaced{0, 0, 1, 0, 0, 1};

class BlkCongruent : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    lshape(":BLKPUSHER:PUSH:N1", kPlaced);
    lshape(":BLKPUSHER:PUSH:N2", {100, 0, 1, 0, 0, 1});     // moved
    lshape(":BLKPUSHER:PUSH:N3", {300, 50, -1, 0, 0, -1});  // half turn
    lshape(":BLKPUSHER:PUSH:N4", {400, 0, 0, -1, 1, 0});    // quarter turn
    // Its shape differs from the template by a shift only, so the name and not the geometry keeps
    // it out of the results.
    lshape(":BLKPUSHER:PUSH:N12", {500, 0, 1, 0, 0, 1});    // skipped by its name
    lshape(":BLKPUSHER:PUSH:X0", {600, 0, 1, 0, 0, 1});     // number 0
  }
  std::vector<int> found(int kind) {
    char parent[] = ":BLKPUSHER:PUSH";
    char tmpl[] = "N1";
    // Starts as a bad non-null pointer, so the search has to overwrite it even when it finds
    // nothing; otherwise the loop below would follow it.
    zblkconginst* list = reinterpret_cast<zblkconginst*>(1);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(FindCongruentSisters(&doc, kind, parent, tmpl, &list), 1);
    std::vector<int> out;
    for (const zblkconginst* e = list; e != nullptr; e = e->next) out.push_back(e->number);
    FreeCongList(&list);
    EXPECT_EQ(list, nullptr);
    return out;
  }
};

TEST_F(BlkCongruent, KindChoosesTheTurnsTried) {
  // Kind 0 finds nothing, 1 accepts shifts, 2 adds the half turn and 3 the quarter turn; 7 gives
  // the same as 3. The template itself is not listed.
  EXPECT_EQ(found(0), (std::vector<int>{}));
  EXPECT_EQ(found(1), (std::vector<int>{2}));
  EXPECT_EQ(found(2), (std::vector<int>{2, 3}));
  EXPECT_EQ(found(3), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(found(7), (std::vector<int>{2, 3, 4}));
}

TEST_F(BlkCongruent, MissingPiecesGiveMinusOne) {
  zblkconginst* list = nullptr;
  char parent[] = ":BLKPUSHER:PUSH";
  char none[] = ":BLKPUSHER:NONE";
  char tmpl[] = "N1";
  char missing[] = "N9";
  EXPECT_EQ(FindCongruentSisters(nullptr, 3, parent, tmpl, &list), -1);
  EXPECT_EQ(FindCongruentSisters(&doc, 3, none, tmpl, &list), -1);
  EXPECT_EQ(FindCongruentSisters(&doc, 3, parent, missing, &list), -1);
  EXPECT_EQ(list, nullptr);
  FreeCongList(&list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(BlkCongruent, CopiesLandOnTheInstancesAndUndoTogether) {
  // A pin drawn at the template and carried onto every instance.
  rect(":BLKUTOOL:SOP:N1:PIN1", 1, 1, 3, 2);
  // Set on the source so that the copies can show they take over the section's header and not just
  // its lines.
  sec(":BLKUTOOL:SOP:N1")->header->classcode = 20105;
  char parent[] = ":BLKPUSHER:PUSH";
  char tmpl[] = "N1";
  zblkconginst* list = nullptr;
  ASSERT_EQ(FindCongruentSisters(&doc, 3, parent, tmpl, &list), 1);
  char source[] = ":BLKUTOOL:SOP:N1";
  char target[] = ":BLKUTOOL:SOP:N%d";
  const std::string before = state();
  BeginUndo(&doc, &view);
  EXPECT_EQ(CopyToOnCongList(&doc, &view, &hints, source, target, &list, 0, 0), 1);
  EndUndo(&doc, &view);
  for (const char* p : {":BLKUTOOL:SOP:N2", ":BLKUTOOL:SOP:N3", ":BLKUTOOL:SOP:N4"}) {
    ASSERT_NE(sec(p), nullptr) << p;
    EXPECT_EQ(sec(p)->header->classcode, 20105);
  }
  const zsize_tag& half = sec(":BLKUTOOL:SOP:N3")->extent;  // (1..3, 1..2) turned about (300, 50)
  // The half turn maps (x, y) to (300 - x, 50 - y): x from 1..3 becomes 297..299 and y from 1..2
  // becomes 48..49.
  EXPECT_NEAR(half.xmin, 297, 1e-3);
  EXPECT_NEAR(half.ymax, 49, 1e-3);
  const zsize_tag& quarter = sec(":BLKUTOOL:SOP:N4")->extent;  // (x, y) -> (400 - y, x)
  EXPECT_NEAR(quarter.xmin, 398, 1e-3);
  EXPECT_NEAR(quarter.ymax, 3, 1e-3);
  undosteps(&doc, false);
  // One undo takes back all the copies, since they were made inside a single step.
  EXPECT_EQ(state(), before);

  // Replace 0 keeps an existing target; replace makes it again.
  // (Nodes move as a tree grows: the sections are looked up anew.)
  additemnode(&doc, line(7, 0, 0, 1, 0), make(":BLKUTOOL:SOP:N2"), nullptr);
  EXPECT_EQ(CopyToOnCongList(&doc, &view, &hints, source, target, &list, 0, 0), 1);
  EXPECT_EQ(numbers(sec(":BLKUTOOL:SOP:N2")), (std::vector<int>{7}));
  EXPECT_NE(sec(":BLKUTOOL:SOP:N3"), nullptr);
  EXPECT_EQ(CopyToOnCongList(&doc, &view, &hints, source, target, &list, 1, 1), 1);
  EXPECT_NE(entries(sec(":BLKUTOOL:SOP:N2")), 0);
  FreeCongList(&list);
}

TEST_F(BlkCongruent, AMissingSourceLeavesTheInstancesTheirParts) {
  rect(":BLKUTOOL:SOP:N2", 0, 0, 1, 1);
  char parent[] = ":BLKPUSHER:PUSH";
  char tmpl[] = "N1";
  zblkconginst* list = nullptr;
  ASSERT_EQ(FindCongruentSisters(&doc, 1, parent, tmpl, &list), 1);
  char source[] = ":BLKUTOOL:SOP:NONE";
  char target[] = ":BLKUTOOL:SOP:N%d";
  const std::string before = state();
  // Replace is on, so clearing the targets before finding the source would lose N2.
  EXPECT_EQ(CopyToOnCongList(&doc, &view, &hints, source, target, &list, 1, 0), -1);
  EXPECT_EQ(state(), before);
  zblkconginst* empty = nullptr;
  EXPECT_EQ(CopyToOnCongList(&doc, &view, &hints, source, target, &empty, 1, 0), -1);
  char unsplit[] = "N%d";
  // A target without a parent path gives 0 even though the source is missing too.
  EXPECT_EQ(CopyToOnCongList(&doc, &view, &hints, source, unsplit, &list, 1, 0), 0);
  EXPECT_EQ(CopyToOnCongList2Tmpl(&doc, &view, &hints, source, target, unsplit, &empty), -1);
  // A list naming a deleted instance copies onto a parent made anew.
  char pins[] = ":BLKUTOOL:SOP:N2";
  char under[] = ":BLKUTOOL:TMPL:N%d";
  char name[] = "P%d";
  EXPECT_EQ(CopyToOnCongList2Tmpl(&doc, &view, &hints, pins, under, name, &list), 1);
  // The list holds only instance 2, which fills the parent pattern as N2, while the name pattern
  // gets 1 and becomes P1.
  EXPECT_NE(sec(":BLKUTOOL:TMPL:N2:P1"), nullptr);
  FreeCongList(&list);
}

}  // namespace
