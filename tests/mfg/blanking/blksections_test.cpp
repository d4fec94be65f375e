// Finding, making and recording the sections of the blanking layers, the
// undo brackets, and the section utilities.
#include <string>

#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/undo.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkSections : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    make(":BLKUTOOL:PRS");
    rect(":BLKUTOOL:PRS", 0, 0, 10, 10);
  }
};

TEST_F(BlkSections, GetOrCreateMakesTheSectionOnceAtTheNextNumber) {
  const int last = lastitemnum(sec(":BLKUTOOL"));
  int created = -1;
  zitemtree* s = GetOrCreateSection(&doc, ":BLKUTOOL:TBOLT", 0, &created);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(s->firstnum, last + 1);
  EXPECT_EQ(sec(":BLKUTOOL:TBOLT"), s);
  EXPECT_EQ(GetOrCreateSection(&doc, ":BLKUTOOL:TBOLT", 0, &created), s);
  EXPECT_EQ(created, 0);
  // A missing parent is made below an existing grandparent, no deeper.
  ASSERT_NE(GetOrCreateSection(&doc, ":BLKUTOOL:SOP:N1", 7, &created), nullptr);
  EXPECT_EQ(sec(":BLKUTOOL:SOP:N1")->header->classcode, 7);
  EXPECT_EQ(sec(":BLKUTOOL:SOP")->header->classcode, 0);
  EXPECT_EQ(GetOrCreateSection(&doc, ":BLKX:Y:Z", 0, &created), nullptr);
  EXPECT_EQ(created, 0);
}

TEST_F(BlkSections, BadPathsMakeNothing) {
  const std::string before = state();
  const std::string longpath(kBlkPathSize, 'A');
  char unterminated[kBlkPathSize];
  std::memset(unterminated, 'A', sizeof unterminated);
  unterminated[0] = ':';
  int created = 0;
  for (const char* path : {":BLKUTOOL:ABCDEFGHIJ", "NOSUCH", "", ":BLKUTOOL:", longpath.c_str(),
                           static_cast<const char*>(unterminated)}) {
    EXPECT_EQ(GetOrCreateSection(&doc, path, 0, &created), nullptr) << path;
    EXPECT_EQ(created, 0);
  }
  // A negative code only finds.
  EXPECT_EQ(GetOrCreateSection(&doc, ":BLKUTOOL:TBOLT", -1, &created), nullptr);
  EXPECT_EQ(state(), before);
  char parent[kBlkPathSize], last[kBlkPathSize];
  EXPECT_EQ(SplitSectionPath(":BLKFRAME:GRID:B1", parent, last), 1);
  EXPECT_STREQ(parent, ":BLKFRAME:GRID");
  EXPECT_STREQ(last, "B1");
  EXPECT_EQ(SplitSectionPath(":A:ABCDEFGHIJ", parent, last), 0);
}

TEST_F(BlkSections, RecordingNeedsAnOpenStep) {
  char path[] = ":BLKUTOOL:PRS";
  char missing[] = ":BLKUTOOL:NONE";
  EXPECT_EQ(NewSecForUndo(&doc, &view, &hints, path), 0);
  EXPECT_EQ(OldSecForUndo(&doc, &view, &hints, path), 0);
  EXPECT_EQ(NewSectionForUndo(&doc, &view, &hints, path), 1);
  EXPECT_EQ(NewSectionForUndo(&doc, &view, &hints, missing), 0);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(view.hintsref, nullptr);

  // Inside a bracket a cleared section comes back with one undo.
  const std::string before = state();
  BeginUndo(&doc, &view);
  EXPECT_EQ(doc.undo.stepopen, 1);
  EXPECT_EQ(doc.undo.recording, 0);
  EXPECT_EQ(ClearSection(&doc, &view, &hints, path), 1);
  EXPECT_EQ(entries(sec(path)), 0);
  EndUndo(&doc, &view);
  EXPECT_EQ(doc.undo.stepopen, 0);
  ASSERT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);

  // A section made and recorded as new goes with its undo.
  BeginUndo(&doc, &view);
  int created = 0;
  ASSERT_NE(GetOrCreateSection(&doc, ":BLKUTOOL:TBOLT", 0, &created), nullptr);
  char tbolt[] = ":BLKUTOOL:TBOLT";
  rect(tbolt, 1, 1, 2, 2);
  EXPECT_EQ(NewSecForUndo(&doc, &view, &hints, tbolt), 1);
  EndUndo(&doc, &view);
  undosteps(&doc, false);
  EXPECT_EQ(sec(tbolt), nullptr);
}

TEST_F(BlkSections, ClearCreateCleanAndDelete) {
  rect(":BLKUTOOL:PRS:P1", 3, 3, 4, 4);
  zitemtree* prs = sec(":BLKUTOOL:PRS");
  const int number = prs->firstnum;
  char path[] = ":BLKUTOOL:PRS";
  EXPECT_EQ(ClearSection(&doc, &view, &hints, path), 1);
  EXPECT_EQ(sec(":BLKUTOOL:PRS"), prs);
  EXPECT_EQ(prs->firstnum, number);
  EXPECT_EQ(entries(prs), 0);
  EXPECT_EQ(sec(":BLKUTOOL:PRS:P1"), nullptr);
  char missing[] = ":BLKUTOOL:NONE";
  EXPECT_EQ(ClearSection(&doc, &view, &hints, missing), 0);

  rect(":BLKFRAME:TMP", 0, 0, 1, 1);
  pathbuf tmp(":BLKFRAME:TMP");
  EXPECT_EQ(SecExists(&doc, tmp.ptr()), 1);
  EXPECT_EQ(CreateCleanSection(&doc, tmp.ptr()), 1);
  EXPECT_EQ(entries(sec(":BLKFRAME:TMP")), 0);
  pathbuf bad(":BLKFRAME:ABCDEFGHIJK");
  EXPECT_EQ(CreateCleanSection(&doc, bad.ptr()), 0);
  EXPECT_EQ(SecExists(&doc, bad.ptr()), 0);

  EXPECT_EQ(DeleteSection(&doc, &view, &hints, ":BLKFRAME:TMP"), 1);
  EXPECT_EQ(sec(":BLKFRAME:TMP"), nullptr);
  EXPECT_EQ(DeleteSection(&doc, &view, &hints, ":BLKFRAME:TMP"), 0);
  EXPECT_EQ(DeleteSection(&doc, &view, &hints, ":"), 0);
}

TEST_F(BlkSections, FinalSubSectionFollowsTheLastEntries) {
  rect(":BLKFRAME:GRID:B1", 0, 0, 5, 1);
  char path[kBlkPathSize] = ":BLKFRAME:GRID";
  EXPECT_EQ(GetFinalSubSection(&doc, path), 1);
  EXPECT_STREQ(path, ":BLKFRAME:GRID:B1");
  make(":BLKFRAME:EMPTY");
  char empty[kBlkPathSize] = ":BLKFRAME:EMPTY";
  EXPECT_EQ(GetFinalSubSection(&doc, empty), 0);
  EXPECT_STREQ(empty, ":BLKFRAME:EMPTY");
  char none[kBlkPathSize] = ":BLKFRAME:NONE";
  EXPECT_EQ(GetFinalSubSection(&doc, none), 0);
}

TEST_F(BlkSections, FinalSubSectionNeverWritesPastTheBuffer) {
  // A chain of sections nested deeper than a path buffer can name.
  std::string deep = ":D";
  zitemtree* s = make(deep);
  for (int i = 0; i < 80; ++i) s = addsection(s, "ABCDEFGHI", 100);
  box(s, 0, 0, 1, 1);
  char path[kBlkPathSize + 8];
  std::memset(path, 0x55, sizeof path);
  std::strcpy(path, ":D");
  EXPECT_EQ(GetFinalSubSection(&doc, path), 1);
  const size_t n = std::strlen(path);
  EXPECT_LT(n, static_cast<size_t>(kBlkPathSize));
  EXPECT_GT(n, static_cast<size_t>(kBlkPathSize - 11));
  for (size_t i = kBlkPathSize; i < sizeof path; ++i) EXPECT_EQ(path[i], 0x55);
  EXPECT_NE(sec(path), nullptr);
}

TEST_F(BlkSections, DupToTmpWithModeZeroLeavesTmpAlone) {
  rect(":BLKFRAME:TMP", 0, 0, 1, 1);
  const std::string before = state();
  char path[] = ":BLKUTOOL:PRS";
  EXPECT_EQ(DupSectionToBlkTmp(&doc, path, 0), 0);
  EXPECT_EQ(DupSectionToBlkTmp(nullptr, path, 1), 0);
  EXPECT_EQ(state(), before);
  // Without a layout nothing is repeated; the scratch section is left empty.
  EXPECT_EQ(DupSectionToBlkTmp(&doc, path, 1), 0);
  EXPECT_EQ(entries(sec(":BLKFRAME:TMP")), 0);
}

TEST_F(BlkSections, SizeDistanceAndOverlap) {
  pathbuf prs(":BLKUTOOL:PRS");
  zsize_tag box{};
  EXPECT_EQ(GetSizeOfSection(&doc, prs.ptr(), &box), 1);
  EXPECT_FLOAT_EQ(box.xmax, 10);
  pathbuf none(":BLKUTOOL:NONE");
  EXPECT_EQ(GetSizeOfSection(&doc, none.ptr(), &box), 0);
  EXPECT_EQ(GetSizeOfSection(nullptr, prs.ptr(), &box), 0);

  EXPECT_FLOAT_EQ(DistanceFromLayout(&doc, {0, 0}), -1);
  make(":L1");
  EXPECT_FLOAT_EQ(DistanceFromLayout(&doc, {0, 0}), -1);  // no cut rules
  rect(":L1:D1", 0, 0, 100, 50, 2);
  EXPECT_FLOAT_EQ(DistanceFromLayout(&doc, {0, 0}), -1);  // rule 2 is no cut rule
  rect(":L1:D1", 0, 0, 100, 50, 1);
  EXPECT_NEAR(DistanceFromLayout(&doc, {50, 60}), 10, 1e-4);
  EXPECT_NEAR(DistanceFromLayout(&doc, {50, 45}), 5, 1e-4);
  EXPECT_FLOAT_EQ(DistanceFromLayout(nullptr, {0, 0}), -1);

  zitem* cut = CollectSectionItems(&doc, ":L1", "1", "0..2,1000..", nullptr);
  EXPECT_EQ(countlist(cut), 4);
  idelitemlist_impl(&cut);
  const zsize_tag window{-1, 1, -1, 1};
  cut = CollectSectionItems(&doc, ":L1", "1..2", nullptr, &window);
  EXPECT_EQ(countlist(cut), 4);  // the two corner edges at each rule
  idelitemlist_impl(&cut);
  EXPECT_EQ(CollectSectionItems(&doc, ":NONE", "1", nullptr, nullptr), nullptr);

  zitemtree probe{};
  probe.extent = {5, 6, 5, 6};
  EXPECT_TRUE(OverlapsComponent(&probe, sec(":L1"), false));
  EXPECT_TRUE(OverlapsComponent(&probe, sec(":L1"), true));
  probe.extent = {200, 300, 0, 1};
  EXPECT_FALSE(OverlapsComponent(&probe, sec(":L1"), true));
  zitemtree empty{};
  clearextent(&empty.extent);
  EXPECT_FALSE(NodeExtentsOverlap(&empty, sec(":L1")));
  EXPECT_TRUE(PointInBox(0, 1, 0, 0, 1, 1));
  EXPECT_FALSE(PointInBox(0.01f, 1, 0, 0, 1, 1));
}

TEST_F(BlkSections, ComponentsOutsideTheBoxGo) {
  zitemtree* inside = make(":BLKFRAME:FRAME:IN");
  box(inside, 0, 0, 10, 10);
  inside->header->classcode = 20101;
  zitemtree* out = make(":BLKFRAME:FRAME:OUT");
  box(out, 5, 5, 12, 10);
  out->header->classcode = 20102;
  zitemtree* plain = make(":BLKFRAME:FRAME:PLAIN");
  box(plain, 50, 50, 60, 60);
  const zsize_tag limit{0, 10, 0, 10};
  RemoveComponentsOutsideBox(&doc, sec(":BLKFRAME"), &limit);
  EXPECT_NE(sec(":BLKFRAME:FRAME:IN"), nullptr);  // on the border stays
  EXPECT_EQ(sec(":BLKFRAME:FRAME:OUT"), nullptr);
  EXPECT_NE(sec(":BLKFRAME:FRAME:PLAIN"), nullptr);
}

}  // namespace

// A layout's one-ups are includes of their designs: their cut rules count as
// placed, and a window is tested against the placed items.
TEST_F(BlkSections, OneUpsAreTakenAsPlaced) {
  oneup(0, 0);
  oneup(30, 5);
  zitem* cut = CollectLayoutItems(&doc);
  EXPECT_EQ(countlist(cut), 8);
  zsize_tag e{};
  itemlistextent(cut, &e);
  EXPECT_FLOAT_EQ(e.xmin, 0);
  EXPECT_FLOAT_EQ(e.xmax, 40);
  EXPECT_FLOAT_EQ(e.ymax, 15);
  idelitemlist_impl(&cut);
  zsize_tag box{};
  EXPECT_EQ(GetLayoutSize(&doc, &box), 1);
  EXPECT_FLOAT_EQ(box.xmax, 40);
  EXPECT_FLOAT_EQ(box.ymin, 0);
  // Only the second one-up's left edge and its bottom and top reach x 31.
  const zsize_tag window{29.5f, 31, 0, 20};
  cut = CollectSectionItems(&doc, ":L1", "1", nullptr, &window);
  EXPECT_EQ(countlist(cut), 3);
  idelitemlist_impl(&cut);
  EXPECT_NEAR(DistanceFromLayout(&doc, {35, 20}), 5, 1e-4);
}
