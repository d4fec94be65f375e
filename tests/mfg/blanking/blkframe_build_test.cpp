// The blanker frame rebuilt from the frame settings, and the check of the
// layout against the selected machine.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/mfg/looptrees.h"
#include "core/lang/message.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/mfg/blanking.h"
#include "core/ws/wssave.h"
#include "mfg/blanking/blkvars.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Rebuilds the blanker frame in a small document and checks what lands in the sections below
// :BLKFRAME:FRAME. Every test starts from a layout of 100 by 50 and a sheet edge with its bottom
// at -20. Tests change settings by name and call rebuild, whose result tells a fit (1), a misfit
// (0) or a missing input (-1). Settings stay in the document, so a later rebuild in the same test
// works on top of the earlier ones. Piece and library designs are real files saved from a second
// document, after which the current document has to be set back.
class BlkFrameBuild : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
    // The expected side pieces depend on this bottom edge: -20 less 75 puts the frame reference at
    // -95.
    rect(":SHEET:EDGE", -20, -20, 120, 80, 2);
  }
  // The extents of the rectangles of a section, four lines each.
  std::vector<zsize_tag> rects(const char* path) {
    zitem* items = nullptr;
    gettreeitems(sec(path), &items);
    std::vector<zsize_tag> out;
    int n = 0;
    zsize_tag box;
    // The union has to start from an empty extent, or the first box would take in whatever the
    // variable held.
    clearextent(&box);
    for (const zitem* i = items; i != nullptr; i = i->next) {
      zsize_tag e;
      iitemextent_impl(i, &e);
      unionextent(&e, &box);
      // Boxes come out in item order, which lets the tests index pieces by position: 16 lines give
      // four boxes. One to three lines left over at the end are dropped.
      if (++n % 4 == 0) {
        out.push_back(box);
        clearextent(&box);
      }
    }
    return out;
  }
  void TearDown() override {
    // A test that wrote no files leaves dir empty, and then there is nothing to remove.
    if (!dir.empty()) std::filesystem::remove_all(dir);
    BlkTest::TearDown();
  }
  // A design file of boxes (x0, y0, x1, y1, rule).
  std::string design(const std::string& file, const std::vector<std::vector<float>>& boxes) {
    // The process number keeps test runs side by side in separate directories. Further calls in
    // one test come to the same directory, so the single removal in TearDown covers all their
    // files.
    dir = ::testing::TempDir() + "blkframe_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    zdoc_tag ws{};
    initdoc(&ws);
    ws.loaded = 1;
    ws.rootsection = newnamedtreenode("");
    initenviron(&ws, ws.rootsection, &ws.workenv);
    // The numbers run on from box to box, 100 to 400 for the first and 500 to 800 for the second,
    // so no two lines in the section share one.
    int n = 100;
    for (const std::vector<float>& b : boxes) {
      // The first corner is repeated at the end to close the box. For {0, 0, 130, 8} the corners
      // are (0, 0), (130, 0), (130, 8), (0, 8), (0, 0), and side k runs from corner k to corner k
      // + 1.
      const float x[5] = {b[0], b[2], b[2], b[0], b[0]}, y[5] = {b[1], b[1], b[3], b[3], b[1]};
      for (int k = 0; k < 4; ++k, n += 100)
        additemnode(&ws, line(n, x[k], y[k], x[k + 1], y[k + 1], static_cast<int16_t>(b[4])), ws.rootsection,
                    nullptr);
    }
    const std::string path = dir + "/" + file;
    // A failed save is only recorded here, so the document is still freed and the current one
    // still restored below.
    EXPECT_EQ(savedesignfile(&ws, path.c_str(), 0), 1);
    freedoc(&ws);
    // The document of the file ends with this function, so the fixture's has to be the current one
    // again before the test goes on.
    setcurdoc(&doc);
    clearmsg();
    return path;
  }
  // The extent of the frame-piece lines (rule type 239) of a section.
  zsize_tag pieceextent(const char* path) {
    zsize_tag box;
    clearextent(&box);
    zitem* items = nullptr;
    gettreeitems(sec(path), &items);
    // Dimensions and lines of other rule types are passed over, since they may reach beyond the
    // piece. With no line of type 239 the result stays the cleared extent.
    for (const zitem* i = items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && asline(i)->typecode == 239) {
        zsize_tag e;
        iitemextent_impl(i, &e);
        unionextent(&e, &box);
      }
    return box;
  }
  std::string dir;
  int rebuild() {
    // The bracket makes the whole rebuild a single undo step, which the undo tests count on. The
    // result is held until the step is closed.
    BeginUndo(&doc, &view);
    const int r = RebuildFrame(&doc, &view, &hints);
    EndUndo(&doc, &view);
    return r;
  }
};

TEST_F(BlkFrameBuild, DefaultsGiveTheStandardPiecesAndAMisfit) {
  EXPECT_EQ(rebuild(), 0);  // the usable width defaults to -1
  zsize_tag inner{};
  // The inner opening is the layout's own box, with no margin added.
  ASSERT_EQ(GetBlankingFrameInnerDim(&doc, &inner), 1);
  EXPECT_FLOAT_EQ(inner.xmin, 0);
  EXPECT_FLOAT_EQ(inner.xmax, 100);
  EXPECT_FLOAT_EQ(inner.ymin, 0);
  EXPECT_FLOAT_EQ(inner.ymax, 50);
  EXPECT_EQ(sec(":BLKFRAME:FRAME:INNER")->firstnum, 1);
  zitemtree* frame = sec(":BLKFRAME:FRAME");
  // The vector comparison fixes the order of the sections as well as their names.
  EXPECT_EQ(names(frame), (std::vector<std::string>{"INNER", "PIECES", "LBAR"}));
  foreachsectionentry(sec(":BLKFRAME:FRAME:INNER"),
                      [](zitemtree* n) { EXPECT_EQ(asline(n->item)->typecode, 207); });
  foreachsectionentry(sec(":BLKFRAME:FRAME:PIECES"),
                      [](zitemtree* n) { EXPECT_EQ(asline(n->item)->typecode, 239); });
  // The boxes are read by position: left, right, front, rear. A change in the order in which the
  // pieces are built would break the indexes below.
  const std::vector<zsize_tag> pieces = rects(":BLKFRAME:FRAME:PIECES");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_FLOAT_EQ(pieces[0].xmax - pieces[0].xmin, 10);  // left side
  EXPECT_FLOAT_EQ(pieces[1].xmax - pieces[1].xmin, 10);  // right side
  EXPECT_FLOAT_EQ(pieces[2].ymin, -9);                   // front
  EXPECT_FLOAT_EQ(pieces[2].ymax, 0);
  EXPECT_FLOAT_EQ(pieces[3].ymin, 50);  // rear
  EXPECT_FLOAT_EQ(pieces[3].ymax, 59);
  // The sides stand on the frame reference: sheet bottom + 0 - 75.
  EXPECT_FLOAT_EQ(pieces[0].ymin, -95);
  // With the reference at -95 and a height of 1063 the side ends at 968.
  EXPECT_FLOAT_EQ(pieces[0].ymax, -95 + 1063);
  EXPECT_NE(sec(":BLKLTOOL:FRAME"), nullptr);

  // Settings that fit: a usable width that holds the layout and the sides,
  // a frame bottom below the reference; the pieces end at the sides.
  real("BLK.FRAME.FPMAXW", 500);
  real("BLK.FRAME.BOTO", 200);
  // A width of 0 leaves out the LBAR section, as the list of names below shows.
  real("BLK.FRAME.LBARW", 0);
  EXPECT_EQ(rebuild(), 1);
  EXPECT_EQ(names(sec(":BLKFRAME:FRAME")), (std::vector<std::string>{"INNER", "PIECES"}));
  const std::vector<zsize_tag> fitted = rects(":BLKFRAME:FRAME:PIECES");
  ASSERT_EQ(fitted.size(), 4u);
  // The front piece reaches to the outer edges of the sides: the opening of 0 to 100 plus 10 on
  // either side gives -10 to 110.
  EXPECT_FLOAT_EQ(fitted[2].xmin, -10);
  EXPECT_FLOAT_EQ(fitted[2].xmax, 110);
  // Each rebuild is one undo step.
  const std::string after = state();
  // One step back has to bring the first frame, which the returning LBAR shows, and not a
  // half-built state between the two.
  undosteps(&doc, false);
  EXPECT_NE(state(), after);
  EXPECT_EQ(names(sec(":BLKFRAME:FRAME")), (std::vector<std::string>{"INNER", "PIECES", "LBAR"}));
}

TEST_F(BlkFrameBuild, MissingSheetEdgeOrLayout) {
  // A frame has to be there first, so that the failing rebuild has something to leave alone.
  rebuild();
  // An entry in the lower tool's frame section lets the test see that section being emptied.
  rect(":BLKLTOOL:FRAME:MBL", 0, 0, 1, 1);
  freetreenode(sec(":SHEET:EDGE"));
  deletedocsection(&doc, ":SHEET:EDGE");
  clearmsg();
  // The rest means nothing if the sheet edge is still found, so the test stops here in that case.
  ASSERT_EQ(sec(":SHEET:EDGE"), nullptr);
  const int before = entries(sec(":BLKFRAME:FRAME"));
  EXPECT_EQ(rebuild(), -1);
  // The two sections fare differently on a missing sheet edge: the lower tool's part is cleared,
  // while the blanker frame keeps its old entries.
  EXPECT_EQ(entries(sec(":BLKLTOOL:FRAME")), 0);
  EXPECT_EQ(entries(sec(":BLKFRAME:FRAME")), before);
  EXPECT_EQ(RebuildFrame(nullptr, &view, &hints), -1);
  EXPECT_EQ(RebuildFrame(&doc, &view, nullptr), -1);
  zsize_tag box{};
  EXPECT_EQ(GetBlankingFrameInnerDim(nullptr, &box), -1);
  EXPECT_EQ(GetBlankingFrameDim(&doc, nullptr), -1);
}

TEST_F(BlkFrameBuild, OddSettingsBuildWithoutHarm) {
  // The values are negative, zero and very large, and each goes into all eight settings at once.
  for (float v : {-1.0f, 0.0f, 1e9f}) {
    for (const char* name : {"BLK.FRAME.LEFT", "BLK.FRAME.TOP", "BLK.FRAME.BOTTOM", "BLK.FRAME.THKH",
                             "BLK.FRAME.THKV", "BLK.FRAME.FPHGT", "BLK.FRAME.FPMAXW", "BLK.FRAME.LBARW"})
      real(name, v);
    // Fit or misfit are both accepted, but not -1, because the layout and the sheet edge are
    // present.
    const int r = rebuild();
    EXPECT_TRUE(r == 0 || r == 1) << v;
    EXPECT_NE(sec(":BLKFRAME:FRAME:INNER"), nullptr);
  }
  // A kit frame whose piece designs cannot be read keeps the rectangles.
  real("BLK.FRAME.TYPE", 1);
  text("BLK.FRAME.FKP$", "KIT1");
  text("BLK.FRAME.FFRNT$", "/nonexistent/front.qrd");
  text("BLK.FRAME.SKCOR$", "/nonexistent/corner.qrd");
  rebuild();
  EXPECT_NE(sec(":BLKFRAME:FRAME:PIECES"), nullptr);
  EXPECT_EQ(sec(":BLKFRAME:FRAME:CRNBL"), nullptr);
  EXPECT_GT(sec(":BLKFRAME:FRAME")->header->classcode, 20100);
  {
    // The code is noted before the undo, so the redo is compared with what the rebuild really
    // assigned and not with a fixed number.
    const int16_t kit = sec(":BLKFRAME:FRAME")->header->classcode;
    undosteps(&doc, false);
    EXPECT_TRUE(iexredogui_impl(&doc, &view, true, &hints));
    ASSERT_NE(sec(":BLKFRAME:FRAME"), nullptr);
    EXPECT_EQ(sec(":BLKFRAME:FRAME")->header->classcode, kit);  // the kit's code comes back with the redo
    EXPECT_NE(sec(":BLKFRAME:FRAME:PIECES"), nullptr);
  }
}

TEST_F(BlkFrameBuild, PushersAndTheMachineCheck) {
  EXPECT_EQ(CalcNumberOfPushers(&doc), 0);
  make(":BLKPUSHER:PUSH:N1");
  zitemtree* push = sec(":BLKPUSHER:PUSH");
  addsection(push, "N7", 700);
  // The result is the highest section number, 700, and not the count of the two sections.
  EXPECT_EQ(CalcNumberOfPushers(&doc), 700);
  EXPECT_EQ(CalcNumberOfPushers(nullptr), 0);

  // The starting values differ from the expected ones, so the checks below show that the call
  // wrote its results.
  float w = 1, h = 1, mw = 1, mh = 1;
  real("BLK.FRAME.FPMAXW", 50);   // too narrow
  real("BLK.FRAME.ZMAX", 10);     // and too low
  // Both limits are broken here, yet the result is 1: the width is reported ahead of the height.
  EXPECT_EQ(CheckFrameSizeForSelectedMachine(&doc, w, h, mw, mh), 1);
  EXPECT_FLOAT_EQ(w, 100);
  EXPECT_FLOAT_EQ(h, 50);
  // The usable width of 50 less two sides of 10 leaves 30 for the layout.
  EXPECT_FLOAT_EQ(mw, 30);
  EXPECT_TRUE(has("BLK.FRAME.BOTTOM"));
  // The check also stores a frame bottom. With the reference at -95 this comes to 0 - (65 - 95) =
  // 30.
  EXPECT_FLOAT_EQ(get("BLK.FRAME.BOTTOM"), 0 - (65 + (-20 - 75)));
  real("BLK.FRAME.FPMAXW", 500);
  // With the width now sufficient, the height that is still too low shows as 2.
  EXPECT_EQ(CheckFrameSizeForSelectedMachine(&doc, w, h, mw, mh), 2);
  real("BLK.FRAME.ZMAX", 1220);
  EXPECT_EQ(CheckFrameSizeForSelectedMachine(&doc, w, h, mw, mh), 0);
  deletedocsection(&doc, ":SHEET:EDGE");
  clearmsg();
  EXPECT_EQ(CheckFrameSizeForSelectedMachine(&doc, w, h, mw, mh), -1);
  // On failure the width is set to 0, so the 100 of the call before does not linger.
  EXPECT_FLOAT_EQ(w, 0);
}

TEST_F(BlkFrameBuild, PlacedCopiesMirror) {
  zitem* l = line(0, 1, 2, 3, 2);
  // The mirroring comes before the shift: x = 1 turns to -1 and then to 9. In the other order it
  // would end at -11. The y values are only shifted, 2 + 20 = 22.
  zitem* c = PlaceItemCopy(l, 10, 20, true, false);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(asline(c)->geom.startx, 9);  // -1 + 10
  EXPECT_FLOAT_EQ(asline(c)->geom.endx, 7);
  EXPECT_FLOAT_EQ(asline(c)->geom.starty, 22);
  // The copy is a separate item, so it and its source are each deleted once.
  idelitemlist_impl(&c);
  idelitemlist_impl(&l);
  EXPECT_EQ(PlaceItemCopy(nullptr, 0, 0, false, false), nullptr);
  EXPECT_EQ(PlacePieceDesign("", 0, 0, false, false), nullptr);
  EXPECT_EQ(PlacePieceDesign("/nonexistent/piece.qrd", 0, 0, false, false), nullptr);
}

}  // namespace

namespace {

TEST_F(BlkFrameBuild, PieceDesignsThatCannotBeReadAreStoredOnly) {
  // The setters take a pointer to changeable text, so the name sits in an array and not in a
  // literal.
  char front[] = "/nonexistent/front.qrd";
  EXPECT_FALSE(BlkFrameRequirements_SetFrontPiece(&doc, front));
  char stored[kBlkTextSize];
  // The setter returned false, yet the name has to be in the settings, where a later rebuild will
  // look for it.
  ASSERT_TRUE(blkFrameFfrnt(&doc, stored));
  EXPECT_STREQ(stored, "/nonexistent/front.qrd");
  // No size may be set from a design that was not read.
  EXPECT_FALSE(has("BLK.FRAME.FPCUSW"));
  char side[] = "/nonexistent/side.qrd";
  EXPECT_FALSE(BlkFrameRequirements_SetSidePiece(&doc, side));
  EXPECT_FALSE(BlkFrameRequirements_SetRearPiece(nullptr, front));
}

// Piece designs set the frame sizes from their frame-piece lines alone, and
// a kit frame places them, and its corners, mirrored at the inner opening.
TEST_F(BlkFrameBuild, KitFramePlacesItsPieceDesigns) {
  // Lines of other rule types take no part in the sizes.
  std::string front = design("FRONT.QRD", {{0, 0, 130, 8, 239}, {0, 0, 300, 40, 1}});
  std::string rear = design("REAR.QRD", {{0, 0, 125, 7, 239}});
  std::string side = design("SIDE.QRD", {{0, 0, 10, 900, 239}});
  ASSERT_TRUE(BlkFrameRequirements_SetFrontPiece(&doc, front.data()));
  // The thickness is the height of the 239 box, 8. The larger box of rule type 1 would have given
  // 40.
  EXPECT_FLOAT_EQ(get("BLK.FRAME.CTHKF"), 8);
  EXPECT_FLOAT_EQ(get("BLK.FRAME.FPCUSW"), 130);  // no rear piece yet
  ASSERT_TRUE(BlkFrameRequirements_SetRearPiece(&doc, rear.data()));
  EXPECT_FLOAT_EQ(get("BLK.FRAME.CTHKR"), 7);
  EXPECT_FLOAT_EQ(get("BLK.FRAME.FPCUSW"), 125);  // the narrower of the two
  ASSERT_TRUE(BlkFrameRequirements_SetSidePiece(&doc, side.data()));
  // A side piece stands upright, so its thickness is its width of 10 and its length the height of
  // 900.
  EXPECT_FLOAT_EQ(get("BLK.FRAME.CTHKS"), 10);
  EXPECT_FLOAT_EQ(get("BLK.FRAME.FPCUSH"), 900);

  real("BLK.FRAME.TYPE", 1);
  text("BLK.FRAME.FKP$", "KIT1");
  text("BLK.FRAME.SKCOR$", design("CORNER.QRD", {{0, 0, 15, 6, 239}}));
  EXPECT_EQ(rebuild(), 1);
  // Four piece sections and four corners stand where the plain frame has the single PIECES
  // section.
  EXPECT_EQ(names(sec(":BLKFRAME:FRAME")),
            (std::vector<std::string>{"INNER", "PCFRNT", "PCREAR", "PCLEFT", "PCRGHT", "CRNBL", "CRNTL", "CRNBR",
                                      "CRNTR", "LBAR"}));
  EXPECT_EQ(sec(":BLKFRAME:FRAME")->header->classcode, blankingclasscode(&doc, "KIT1"));
  EXPECT_GT(sec(":BLKFRAME:FRAME")->header->classcode, 20100);
  // The layout is the inner opening (0, 0)-(100, 50); the frame reference
  // is the sheet bottom -20 less 75.
  const struct {
    const char* path;
    // The order is both x values and then both y values, unlike rect. Front and rear start at the
    // middle of the opening, 50, so a front of 130 ends at 180. The right side is the left one
    // mirrored at x = 100, which gives 90 to 100, and a corner of 15 by 6 mirrored both ways
    // covers 85 to 100 and 44 to 50.
    float xmin, xmax, ymin, ymax;
  } cases[] = {
      {":BLKFRAME:FRAME:PCFRNT", 50, 180, 0, 8},     {":BLKFRAME:FRAME:PCREAR", 50, 175, 50, 57},
      {":BLKFRAME:FRAME:PCLEFT", 0, 10, -95, 805},    {":BLKFRAME:FRAME:PCRGHT", 90, 100, -95, 805},
      {":BLKFRAME:FRAME:CRNBL", 0, 15, 0, 6},         {":BLKFRAME:FRAME:CRNTL", 85, 100, 0, 6},
      {":BLKFRAME:FRAME:CRNBR", 0, 15, 44, 50},       {":BLKFRAME:FRAME:CRNTR", 85, 100, 44, 50},
  };
  // The corners carry their dimensions: the top ones a second one across.
  const auto dimensions = [&](const char* path) {
    int n = 0;
    zitem* items = nullptr;
    gettreeitems(sec(path), &items);
    // The comparison adds 1 for a match and relies on the four dimension types having consecutive
    // values.
    for (const zitem* i = items; i != nullptr; i = i->next) n += i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4;
    return n;
  };
  EXPECT_EQ(dimensions(":BLKFRAME:FRAME:CRNBL"), 1);
  EXPECT_EQ(dimensions(":BLKFRAME:FRAME:CRNTR"), 2);
  for (const auto& c : cases) {
    // Measuring the frame-piece lines alone keeps the corners' dimensions out of the box.
    const zsize_tag e = pieceextent(c.path);
    EXPECT_FLOAT_EQ(e.xmin, c.xmin) << c.path;
    EXPECT_FLOAT_EQ(e.xmax, c.xmax) << c.path;
    EXPECT_FLOAT_EQ(e.ymin, c.ymin) << c.path;
    EXPECT_FLOAT_EQ(e.ymax, c.ymax) << c.path;
  }

  // A side design that cannot be read leaves the whole rectangles beside
  // the pieces that were placed.
  text("BLK.FRAME.FSIDE$", "/nonexistent/side.qrd");
  rebuild();
  const std::vector<std::string> after = names(sec(":BLKFRAME:FRAME"));
  // The rectangles have to appear once, not once for every design that fails.
  EXPECT_EQ(std::count(after.begin(), after.end(), "PIECES"), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), "PCLEFT"), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), "PCFRNT"), 1);
}

TEST_F(BlkFrameBuild, SwordsBecomeComponentsOnlyWhenTheyReachTheTop) {
  rebuild();
  zsize_tag f{};
  ASSERT_EQ(GetBlankingFrameDim(&doc, &f), 1);
  // Box A ends 0.5 below the frame's top and still counts as reaching it, while B at 5 below does
  // not. The tolerance lies somewhere between.
  rect(":BLKFRAME:TMP:A", 10, f.ymin, 20, f.ymax - 0.5f, 240);  // reaches the top
  rect(":BLKFRAME:TMP:B", 30, f.ymin, 40, f.ymax - 5, 240);     // short of it
  make(":BLKFRAME:NSS");
  CIBlkNSSParams sword;
  ASSERT_EQ(sword.ReadParams(&doc), 1);
  // The call takes pointers to arrays of a fixed size, so plain strings have to be copied into
  // buffers first.
  pathbuf comp(":BLKFRAME:NSS"), source(":BLKFRAME:TMP"), target(":BLKFRAME:NSS");
  char format[10] = "S%d";
  EXPECT_EQ(sword.MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), source.ptr(), target.ptr(), &format),
            1);
  // Only A passes, and it gets the first number.
  EXPECT_EQ(names(sec(":BLKFRAME:NSS")), (std::vector<std::string>{"S1"}));
}

}  // namespace

namespace {

// The library file's frame layer is placed at the left of the opening and,
// half turned, at its right, each with its marker line at the opening's top
// less the layer's own bottom.
TEST_F(BlkFrameBuild, LibraryLayerPlacedAtBothSides) {
  // Using the fixture's dir leaves the removal to TearDown, even if an assertion ends the test
  // early.
  dir = ::testing::TempDir() + "blkframelib_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/LIB.QRD";
  {
    zdoc_tag ws{};
    initdoc(&ws);
    ws.loaded = 1;
    ws.rootsection = newnamedtreenode("");
    initenviron(&ws, ws.rootsection, &ws.workenv);
    zitemtree* layer = addsection(ws.rootsection, "O1", 100);
    // The box runs from (0, 5) to (20, 30). Its bottom is off zero on purpose of the marker check:
    // 50 - 5 = 45.
    const float x[5] = {0, 20, 20, 0, 0}, y[5] = {5, 5, 30, 30, 5};
    for (int k = 0; k < 4; ++k) additemnode(&ws, line(100 * (k + 1), x[k], y[k], x[k + 1], y[k + 1], 239), layer, nullptr);
    // A layer without a name is passed over.
    addsection(ws.rootsection, "O2", 200);
    // The layer O1 is tied to its target by the text variable O1N$, which has to be defined before
    // it can be set.
    ASSERT_EQ(definevarbyname(&ws, "O1N$"), 1);
    ASSERT_EQ(settextvarbyname(&ws, "O1N$", "BLKFRAME"), 1);
    ASSERT_EQ(savedesignfile(&ws, path.c_str(), 0), 1);
    freedoc(&ws);
    setcurdoc(&doc);
    clearmsg();
  }
  text("BLK.FRAME.LBP$", path);
  rebuild();
  const zsize_tag mbl = pieceextent(":BLKFRAME:FRAME:MBL");
  EXPECT_FLOAT_EQ(mbl.xmin, 0);
  EXPECT_FLOAT_EQ(mbl.xmax, 20);
  EXPECT_FLOAT_EQ(mbl.ymin, 5);
  EXPECT_FLOAT_EQ(mbl.ymax, 30);
  // Turned about and moved by (100, (30 - 5) + 0 + 2 * 5).
  const zsize_tag mbr = pieceextent(":BLKFRAME:FRAME:MBR");
  EXPECT_FLOAT_EQ(mbr.xmin, 80);
  EXPECT_FLOAT_EQ(mbr.xmax, 100);
  EXPECT_FLOAT_EQ(mbr.ymin, 5);
  EXPECT_FLOAT_EQ(mbr.ymax, 30);
  for (const char* marker : {":BLKFRAME:FRAME:MBLT", ":BLKFRAME:FRAME:MBRT"}) {
    zitem* items = nullptr;
    ASSERT_NE(sec(marker), nullptr) << marker;
    gettreeitems(sec(marker), &items);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->type, ITEM_LINE);
    EXPECT_EQ(asline(items)->typecode, 208);
    EXPECT_FLOAT_EQ(asline(items)->geom.starty, 45) << marker;
    EXPECT_FLOAT_EQ(asline(items)->geom.endy, 45) << marker;
  }
  EXPECT_EQ(sec(":BLKLTOOL:FRAME:MBL"), nullptr);  // the file has no lower-tool layer
}

TEST_F(BlkFrameBuild, LibraryFilesThatCannotBeReadLeaveTheFrame) {
  const std::string damaged = ::testing::TempDir() + "blkframe_damaged.qrd";
  {
    FILE* f = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\x01\x02 not a design \xff\xfe", f);
    std::fclose(f);
  }
  // The first slot starts with a made-up pointer that is never followed. Finding null there
  // afterwards shows that the call resets the slots even when it reads nothing.
  zitemtree* layers[4] = {reinterpret_cast<zitemtree*>(1), nullptr, nullptr, nullptr};
  // The three cases are a missing file, one with unreadable content, and no name at all.
  for (const std::string& p : {std::string("/nonexistent/lib.qrd"), damaged, std::string("")}) {
    EXPECT_EQ(ReadFrameLibraryLayers(&doc, p.c_str(), layers), 0) << p;
    for (zitemtree* l : layers) EXPECT_EQ(l, nullptr);
    EXPECT_TRUE(msgok());
  }
  text("BLK.FRAME.LBP$", damaged);
  text("BLK.FRAME.LBD$", "LIB1");
  // RebuildFrame is called directly here, so that the message state can be checked before EndUndo
  // runs.
  BeginUndo(&doc, &view);
  // The 0 is the ordinary misfit of the default settings, not a sign of the damaged library.
  EXPECT_EQ(RebuildFrame(&doc, &view, &hints), 0);
  EXPECT_TRUE(msgok());
  EndUndo(&doc, &view);
  EXPECT_EQ(sec(":BLKFRAME:FRAME:MBL"), nullptr);
  EXPECT_NE(sec(":BLKFRAME:FRAME:PIECES"), nullptr);
  // This file lies outside dir, so TearDown would not remove it.
  std::remove(damaged.c_str());
}

}  // namespace

// A library file that ends early leaves nothing pending behind it: a pending
// code would be reported as the failure of the command that builds the
// frame. A code pending before stays.
TEST_F(BlkFrameBuild, LibraryFileEndingEarlyLeavesNoPendingCode) {
  dir = ::testing::TempDir() + "blkframecut_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string whole = dir + "/LIB.QRD", cut = dir + "/CUT.QRD";
  {
    zdoc_tag ws{};
    initdoc(&ws);
    ws.loaded = 1;
    ws.rootsection = newnamedtreenode("");
    initenviron(&ws, ws.rootsection, &ws.workenv);
    // Enough lines for the file to run over several blocks.
    zitemtree* layer = addsection(ws.rootsection, "O1", 100);
    for (int k = 0; k < 300; ++k) additemnode(&ws, line(100 * (k + 1), k, 5, k + 1, 30, 239), layer, nullptr);
    ASSERT_EQ(definevarbyname(&ws, "O1N$"), 1);
    ASSERT_EQ(settextvarbyname(&ws, "O1N$", "BLKFRAME"), 1);
    ASSERT_EQ(savedesignfile(&ws, whole.c_str(), 0), 1);
    freedoc(&ws);
    setcurdoc(&doc);
    clearmsg();
  }
  const auto size = std::filesystem::file_size(whole);
  ASSERT_GT(size, 2048u);
  std::filesystem::copy_file(whole, cut);
  // The integer division rounds half the size down to whole blocks of 512: 10000 bytes would be
  // cut to 9 * 512 = 4608. The size check above leaves at least two blocks.
  std::filesystem::resize_file(cut, size / 2 / 512 * 512);

  zitemtree* layers[4] = {};
  ReadFrameLibraryLayers(&doc, cut.c_str(), layers);
  // The layers that were read belong to the caller, and how many a cut file yields is left open,
  // so each slot is tested before it is deleted.
  for (zitemtree*& l : layers)
    if (l != nullptr) ideletetree_impl(&l);
  EXPECT_TRUE(msgok());
  // A blank in the first character means that no code is pending.
  EXPECT_EQ(gwork->pendingcode[0], ' ');

  // Exactly six characters are copied, without an end mark, so the comparison below goes by length
  // too.
  std::memcpy(gwork->pendingcode, "UILEXT", 6);
  ReadFrameLibraryLayers(&doc, cut.c_str(), layers);
  for (zitemtree*& l : layers)
    if (l != nullptr) ideletetree_impl(&l);
  EXPECT_EQ(std::memcmp(gwork->pendingcode, "UILEXT", 6), 0);
  // The planted code is taken away again, or the check after the rebuild would find it.
  gwork->pendingcode[0] = ' ';

  text("BLK.FRAME.LBP$", cut);
  rebuild();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->pendingcode[0], ' ');
  EXPECT_NE(sec(":BLKFRAME:FRAME:PIECES"), nullptr);
}
