// Optimisation of the log: runs of single-command moves and changes of the
// same objects merged, the resume step, and unshown pasted images.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/model/pastebuffer.h"
#include "core/ws/cmdlogoptimise.h"
#include "core/ws/wssave.h"
#include "layeredfixture.h"

namespace {

struct CmdLogOptimiseTest : LayeredDesignTest {
  // Replaces the log by the given blocks, optimises it and returns the resulting text. The inner
  // lists are logged as one block apiece, and merges receives the count returned by the optimiser.
  std::string optimised(const std::vector<std::vector<std::string>>& blocks, int* merges = nullptr) {
    freeundolist(&doc, &doc.undo.undolist);
    doc.undo.undocount = 0;
    // The resume mark points into the list just freed, and a mark left from the case before would
    // also decide where the next optimisation starts.
    doc.undo.resizemark = nullptr;
    for (const auto& b : blocks) logblock(b);
    const int n = ioptimiselogfile(&doc, &view);
    if (merges != nullptr) *merges = n;
    return logtext(&doc);
  }
};

TEST_F(CmdLogOptimiseTest, RunsOfMovesAndChangesMerge) {
  int merges = 0;
  EXPECT_EQ(optimised({{"TRANS (:S:U,1.00) BY 1 0"}, {"TRANS (:S:U,1.00) BY 2 0"}, {"TRANS (:S:U,1.00) BY 0 3"}},
                      &merges),
            "|TRANS (:S:U,1.00) BY 3.0000*#M 3.0000*#M\n");
  // A merge counts once per run and not per command: three moves become one line, with 1+2+0 and
  // 0+0+3 added up by coordinate.
  EXPECT_EQ(merges, 1);
  EXPECT_EQ(doc.undo.undocount, 1);  // three steps begun, two merged away

  // The cases share one document and rely on optimised() to start afresh. Angles 0.0002 apart
  // merge with lengths 2+3=5, while 0.01 apart they do not. In the last case the SET splits the
  // moves into two runs, giving 1+1=2 and 1+2=3.
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> log;
    const char* want;
  } cases[] = {
      {"angles within 0.005 keep the first",
       {{"TRANS (:S:U,1.00) BYANGLE 0.7853 BYLENGTH 2"}, {"TRANS (:S:U,1.00) BYANGLE 0.7855 BYLENGTH 3"}},
       "|TRANS (:S:U,1.00) BYANGLE 0.7853 BYLENGTH 5.0000*#M\n"},
      {"angles apart stay",
       {{"TRANS (:S:U,1.00) BYANGLE 0.7853 BYLENGTH 2"}, {"TRANS (:S:U,1.00) BYANGLE 0.7953 BYLENGTH 3"}},
       "|TRANS (:S:U,1.00) BYANGLE 0.7853 BYLENGTH 2\n|TRANS (:S:U,1.00) BYANGLE 0.7953 BYLENGTH 3\n"},
      {"BY and BYANGLE stay",
       {{"TRANS (:S:U,1.00) BY 1 0"}, {"TRANS (:S:U,1.00) BYANGLE 0.5 BYLENGTH 3"}},
       "|TRANS (:S:U,1.00) BY 1 0\n|TRANS (:S:U,1.00) BYANGLE 0.5 BYLENGTH 3\n"},
      {"other objects stay",
       {{"TRANS (:S:U,1.00) BY 1 0"}, {"TRANS (:S:U,2.00) BY 1 0"}},
       "|TRANS (:S:U,1.00) BY 1 0\n|TRANS (:S:U,2.00) BY 1 0\n"},
      {"a change keeps the last value and the last alignment",
       {{"CHANGE (:S:U,1.00) TO TYPE 3 LEFT"}, {"CHANGE (:S:U,1.00) TO TYPE 5 RIGHT"}},
       "|CHANGE (:S:U,1.00) TO TYPE 5 RIGHT\n"},
      {"a value keeps its blanks",
       {{"CHANGE (:S:U,1.00) TO POSITION 1  2"}, {"CHANGE (:S:U,1.00) TO TYPE 5"}},
       "|CHANGE (:S:U,1.00) TO POSITION 1  2 TYPE 5\n"},
      {"a change by window never merges",
       {{"CHANGE (:S:U,1.00) TO TYPE 3"}, {"CHANGE (:S:U,1.00) TO TYPE 5 WINDOW 0 0 1 1"}},
       "|CHANGE (:S:U,1.00) TO TYPE 3\n|CHANGE (:S:U,1.00) TO TYPE 5 WINDOW 0 0 1 1\n"},
      {"a block of two never merges",
       {{"TRANS (:S:U,1.00) BY 1 0", "TRANS (:S:U,1.00) BY 1 0"}, {"TRANS (:S:U,1.00) BY 1 0"}},
       "|TRANS (:S:U,1.00) BY 1 0\nTRANS (:S:U,1.00) BY 1 0\n|TRANS (:S:U,1.00) BY 1 0\n"},
      {"a computed move is no candidate",
       {{"TRANS (:S:U,1.00) BY ZA 0"}, {"TRANS (:S:U,1.00) BY 1 0"}},
       "|TRANS (:S:U,1.00) BY ZA 0\n|TRANS (:S:U,1.00) BY 1 0\n"},
      {"runs end at other commands",
       {{"TRANS (:S:U,1.00) BY 1 0"}, {"TRANS (:S:U,1.00) BY 1 0"}, {"SET ZA=1"}, {"TRANS (:S:U,1.00) BY 1 0"},
        {"TRANS (:S:U,1.00) BY 2 0"}},
       "|TRANS (:S:U,1.00) BY 2.0000*#M 0.0000*#M\n|SET ZA=1\n|TRANS (:S:U,1.00) BY 3.0000*#M 0.0000*#M\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(optimised(c.log), c.want) << c.what;
}

TEST_F(CmdLogOptimiseTest, OptimisationResumesAfterTheStepItReached) {
  optimised({{"TRANS (:S:U,1.00) BY 1 0"}, {"TRANS (:S:U,1.00) BY 1 0"}});
  EXPECT_EQ(doc.undo.resizemark, doc.undo.undolist);
  // New steps after the resume step merge among themselves only.
  logblock({"TRANS (:S:U,1.00) BY 5 0"});
  logblock({"TRANS (:S:U,1.00) BY 5 0"});
  // Two steps were added, so the third from the newest is the merged one reached earlier. With the
  // mark there the new moves give 5+5=10; had the older step been taken in, the sum would be 12.
  doc.undo.resizemark = doc.undo.undolist->next->next;
  EXPECT_EQ(ioptimiselogfile(&doc, &view), 1);
  EXPECT_EQ(logtext(&doc), "|TRANS (:S:U,1.00) BY 2.0000*#M 0.0000*#M\n|TRANS (:S:U,1.00) BY 10.0000*#M 0.0000*#M\n");
  // A GEOMTOOL line is recoded for good and never merged.
  logblock({"GEOMTOOL (:S:U,1.00) BY 1 0"});
  ioptimiselogfile(&doc, &view);
  // The newest step is the GEOMTOOL line, and its record keeps the changed code after the
  // optimiser has returned.
  EXPECT_EQ(doc.undo.undolist->commands->code, 124);
}

TEST_F(CmdLogOptimiseTest, RunWhoseMergedLineWouldNotFitStaysAsLogged) {
  std::string objects;
  // One reference with its blank takes 12 characters, so the line is 6+4080+6=4092 long. Merged,
  // "BY 1 0" would become "BY 2.0000*#M 0.0000*#M", 16 characters more, and the run has to stay as
  // it was, with both steps still counted.
  for (int i = 0; i < 340; ++i) objects += "(:S:U,1.00) ";
  const std::string move = "TRANS " + objects + "BY 1 0";
  int merges = -1;
  EXPECT_EQ(optimised({{move}, {move}}, &merges), "|" + move + "\n|" + move + "\n");
  EXPECT_EQ(merges, 0);
  EXPECT_EQ(doc.undo.undocount, 2);
}

TEST_F(CmdLogOptimiseTest, UnshownPastedImageBecomesAPlaceholder) {
  zitemtree* paste = addsection(doc.rootsection, "PASTE", 29100, 0);
  zitemtree* p1 = addsection(paste, "P1", 100, 0);
  zitemtree* p2 = addsection(paste, "P2", 200, 0);
  // Both buffers hold nothing but zeros, so the images differ only in which buffer they point to.
  // They are static because the items keep pointers into them.
  static uint8_t pixels[2][16 * 16];
  // Makes a new item at each call but does not copy the pixels: calling it twice with 1 gives two
  // items on the same buffer, which is how the design comes to show the image pasted in P2.
  auto image = [&](int k) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_IMAGE);
    auto* im = static_cast<zimageitem*>(item);
    im->itemnum = 100;
    im->width = 16;
    im->height = 16;
    im->rowbytes = 16;
    im->pixels = pixels[k];
    im->trans.m11 = im->trans.m22 = 1.0f;
    return item;
  };
  additemnode(&doc, image(0), p1, nullptr);
  additemnode(&doc, image(1), p2, nullptr);
  // The design shows the second image.
  zitem* shown = image(1);
  static_cast<zimageitem*>(shown)->itemnum = 300;
  additemnode(&doc, shown, sec(":S:U"), nullptr);
  // Only the image in P1 is shown nowhere, so one is shrunk.
  EXPECT_EQ(shrinkpasteimages(&doc), 1);
  zitemtree* node = nullptr;
  // The node is looked up afresh after the shrinking, so the check does not depend on the old item
  // still being there.
  finditembynum(sec(":PASTE:P1"), 100, &node);
  ASSERT_NE(node, nullptr);
  const auto* ph = static_cast<const zimageitem*>(node->item);
  EXPECT_EQ(ph->width, 8);
  EXPECT_EQ(ph->height, 8);
  // The placeholder is 8 by 8, so its 64 bytes are checked, each of them 127. The shown image in
  // P2 keeps its width of 16.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(ph->pixels[i], 127);
  finditembynum(sec(":PASTE:P2"), 100, &node);
  EXPECT_EQ(static_cast<const zimageitem*>(node->item)->width, 16);
  clearmsg();
}

// The exported save optimises (and writes) only a log that can rebuild the
// design: the undo steps of any other design stay as they were.
TEST_F(CmdLogOptimiseTest, ExportedSaveOptimisesOnlyARebuildingLog) {
  // Both rounds log the same two moves and differ only in the parametric flag. List, count, resume
  // mark and logoptimised are reset first, because the round before may have changed them.
  for (const int parametric : {0, 1}) {
    freeundolist(&doc, &doc.undo.undolist);
    doc.undo.undocount = 0;
    doc.undo.resizemark = nullptr;
    doc.logoptimised = 0;
    logblock({"TRANS (:S:U,1.00) BY 1 0"});
    logblock({"TRANS (:S:U,1.00) BY 2 0"});
    doc.parametric = static_cast<uint8_t>(parametric);
    const std::string f = tempfile(std::to_string(parametric) + ".QRD");
    std::snprintf(doc.docfilename, sizeof doc.docfilename, "%s", f.c_str());
    ASSERT_EQ(isavedesign_impl(&doc, nullptr, 0, nullptr), 1) << parametric;
    // The save succeeds in both rounds, so the step count tells them apart: the two moves merge
    // into 1 step with the flag set and stay 2 without it.
    EXPECT_EQ(doc.undo.undocount, parametric != 0 ? 1 : 2) << parametric;
  }
  clearmsg();
}

}  // namespace
