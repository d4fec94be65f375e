// Diagram layers deleted with the log's layer references renumbered, and
// the playback snapshot of the command-log editor.
#include <gtest/gtest.h>

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/ws/cmdloglayers.h"
#include "layeredfixture.h"

namespace {

struct CmdLogLayersTest : LayeredDesignTest {
  // Indexed by the old overlay number, an entry holds the new number, 0 for the base layer or -1
  // for a deleted overlay. The entry at kLayerMapCount holds how many overlays there were before
  // the deletion.
  int32_t map[kLayerMapSize] = {};
  // The command is rewritten in place and may grow, as when O3 becomes O-1, so it is first copied
  // into a buffer of full log line size. Without a fold document only the command itself is
  // changed.
  std::string renumbered(const char* command, zdoc_tag* folddoc = nullptr) {
    char text[kLogTextSize];
    std::snprintf(text, sizeof text, "%s", command);
    irenumberlayersincmd(&doc, &view, folddoc, map, text);
    return text;
  }
};

TEST_F(CmdLogLayersTest, DiagramOverlayGoesAndLaterOverlaysMoveUp) {
  addoverlay(1, 5, "LID");
  addoverlay(2, 11, "DIAGRAM");
  addoverlay(3, 5, "PRINT");
  // Kind 1 picks overlay 2 by its class 11. Overlay 1 keeps its number, 2 is marked -1 and 3 moves
  // up to 2; the count stays at the 3 overlays found.
  EXPECT_EQ(icandeletediagrams(&doc, &view, 1, 0, map), 1);
  EXPECT_EQ(std::vector<int32_t>(map, map + 4), (std::vector<int32_t>{0, 1, -1, 2}));
  EXPECT_EQ(map[kLayerMapCount], 3);
  // Kind 2 asks for class 13 layers: none.
  int32_t other[kLayerMapSize] = {};
  EXPECT_EQ(icandeletediagrams(&doc, &view, 2, 0, other), 0);
  // Asked for a single layer, the result is 1 for the diagram and 3 for overlay 1, which is of
  // class 5.
  EXPECT_EQ(icandeletediagramlayer(&doc, &view, 2, other), 1);
  EXPECT_EQ(icandeletediagramlayer(&doc, &view, 1, other), 3);

  logblock({"TRANS (:O3,1.00) (:O1,1.00) BY 1 0"});
  logblock({"HIDELAYER ITEM 3 CLASS 5"});
  // The log and the layers are changed by two separate calls that must be given the same map, or
  // the logged references would no longer name the layers they meant.
  iadjustlogfiledeletedlayers(&doc, &view, map);
  EXPECT_EQ(logtext(&doc), "|TRANS (:O2,1.00) (:O1,1.00) BY 1 0\n|HIDELAYER ITEM 2 CLASS 5\n");

  ideletedlayers(&doc, &view, map);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 2);
  ASSERT_NE(sec(":O2"), nullptr);
  // Class 5 and the title PRINT show that O2 is now the former O3, not the deleted diagram. Its
  // title variable moved along and O3N$ is gone.
  EXPECT_EQ(sec(":O2")->header->classcode, 5);
  EXPECT_EQ(sec(":O2")->firstnum, 300);
  EXPECT_EQ(sec(":O3"), nullptr);
  char title[16] = {};
  gettextvarbyname(&doc, "O2N$", title, 15);
  EXPECT_STREQ(title, "PRINT");
  EXPECT_FALSE(varexists(&doc, "O3N$"));
  clearmsg();
}

TEST_F(CmdLogLayersTest, OneCommandIsRenumberedByTheMap) {
  const int32_t m[] = {0, 1, -1, 2};
  std::memcpy(map, m, sizeof m);
  map[kLayerMapCount] = 3;
  // Layers above 3 map to themselves, so a changed :O31 can only come from taking its first digit
  // for layer 3.
  for (int i = 4; i <= 100; ++i) map[i] = i;
  // A reference to the deleted layer is written O-1 and not dropped. Quoted text is left alone,
  // and item 250 lies beyond the map and stays as it is.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"TRANS (:O3,1.00) BY 1 0", "TRANS (:O2,1.00) BY 1 0"},
      {"TRANS (:O2,1.00) BY 1 0", "TRANS (:O-1,1.00) BY 1 0"},
      {"TRANS (:O3:P1,1.00) (:O31,1.00) BY 1 0", "TRANS (:O2:P1,1.00) (:O31,1.00) BY 1 0"},
      {"TEXT \":O3\" AT (:O3,1.00)", "TEXT \":O3\" AT (:O2,1.00)"},
      {"HIDELAYER ITEM 3 CLASS 5", "HIDELAYER ITEM 2 CLASS 5"},
      {"SHOWLAYER ITEM 1", "SHOWLAYER ITEM 1"},
      {"HIDELAYER ITEM 250", "HIDELAYER ITEM 250"},
      {"SET ZA=3", "SET ZA=3"},
  };
  for (const Case& c : cases) EXPECT_EQ(renumbered(c.in), c.out) << c.in;
  // Overlay 1 becoming the base layer is written ":S".
  map[1] = 0;
  EXPECT_EQ(renumbered("TRANS (:O1,1.00) BY 1 0"), "TRANS (:S,1.00) BY 1 0");
}

TEST_F(CmdLogLayersTest, MateCommandRewritesTheFoldMatesOfTheLayer) {
  for (int i = 0; i <= 100; ++i) map[i] = i;
  map[3] = 2;
  zdoc_tag fold{};
  iinitdoc_impl(&fold);
  fold.loaded = 1;
  definevarbyname(&fold, "FOLDA.");
  setrealvarbyname(&fold, "FOLDA.NMATE", 2.0f);
  settextvarbyname(&fold, "FOLDA.MI1$", "(O3,1.00)");
  settextvarbyname(&fold, "FOLDA.MI2$", "(O31,1.00)");
  // The mates in the fold document are written without the leading colon and must follow the same
  // map. The first changes from O3 to O2, while O31 must not be taken for layer 3.
  EXPECT_EQ(renumbered("MATE (:O3,1.00) (:S:U,2.00)", &fold), "MATE (:O2,1.00) (:S:U,2.00)");
  char text[32] = {};
  gettextvarbyname(&fold, "FOLDA.MI1$", text, 31);
  EXPECT_STREQ(text, "(O2,1.00)");
  gettextvarbyname(&fold, "FOLDA.MI2$", text, 31);
  EXPECT_STREQ(text, "(O31,1.00)");
  // The current document is set back before fold is freed, so that it cannot be left pointing at
  // fold.
  setcurdoc(&doc);
  freedoc(&fold);
  clearmsg();
}

TEST_F(CmdLogLayersTest, OverlayCountsBeyondTheMapAreRefused) {
  setrealvarbyname(&doc, "ZNOL", 101.0f);
  // The value 77 marks untouched entries: with 101 overlays, one more than the map can number, the
  // call must refuse before it writes anything.
  for (int32_t& e : map) e = 77;
  EXPECT_EQ(icandeletediagrams(&doc, &view, 0, 0, map), 2);
  EXPECT_EQ(code(), "UOLMAX");
  for (int32_t e : map) EXPECT_EQ(e, 77);
  clearmsg();
  zplaybackstat stat;
  iInitPlaybackStat(&stat);
  EXPECT_EQ(iCreatePlaybackStat(&doc, &view, &stat), 2);
  // The snapshot is deleted even after its creation failed, so deletion has to cope with one that
  // was never completed.
  iDeletePlaybackStat(&doc, &view, &stat, 0);
  clearmsg();
}

TEST_F(CmdLogLayersTest, PlaybackSnapshotPutsBackLogLayersAndView) {
  addoverlay(1);
  logblock({"SET ZA=1"});
  logblock({"SET ZB=1", "SET ZC=1"});
  const std::string before = structuredump(&doc);
  zplaybackstat stat;
  iInitPlaybackStat(&stat);
  view.lastpoint = zcoord_tag{3.0f, 4.0f};
  ASSERT_EQ(iCreatePlaybackStat(&doc, &view, &stat), 0);
  // The editor replays and edits.
  logblock({"SET ZD=1"});
  addline(sec(":O1"), 200, 0, 0, 9, 9);
  deleteitembynum(sec(":S:U"), 100);
  view.lastpoint = zcoord_tag{0.0f, 0.0f};
  // The last argument asks for a restore: the added step, the added line, the deleted item and the
  // moved point must all be undone. The snapshot is left empty, which lets it be filled again
  // below without another iInitPlaybackStat.
  iDeletePlaybackStat(&doc, &view, &stat, 1);
  EXPECT_EQ(structuredump(&doc), before);
  EXPECT_EQ(view.lastpoint.x, 3.0f);
  EXPECT_EQ(stat.undocopy, nullptr);
  for (zitemtree* slot : stat.savedlayers) EXPECT_EQ(slot, nullptr);

  // Without restore the log stays as the playback left it.
  ASSERT_EQ(iCreatePlaybackStat(&doc, &view, &stat), 0);
  logblock({"SET ZE=1"});
  iDeletePlaybackStat(&doc, &view, &stat, 0);
  EXPECT_EQ(logtext(&doc), "|SET ZA=1\n|SET ZB=1\nSET ZC=1\n|SET ZE=1\n");

  // No ":S:D": the snapshot cannot be taken.
  deleteitembynum(sec(":S"), 100);
  EXPECT_EQ(iCreatePlaybackStat(&doc, &view, &stat), 2);
  iDeletePlaybackStat(&doc, &view, &stat, 0);
  clearmsg();
}

}  // namespace
