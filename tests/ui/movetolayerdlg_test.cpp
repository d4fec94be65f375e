// Moving the box's rectangle to another layer.
#include "buildpaths.h"
#include "ui/props/movetolayerdlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "core/mfg/loops.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/overlays.h"
#include "platform/qt/hooks.h"

namespace {

// Drives the move-to-layer dialog over the example box, which is drawn on layer 0. The test adds a
// hidden target layer and a locked one, selects the four sides, then lets a modal hook choose the
// target, show it and confirm. Values seen while the dialog is open are copied to locals and
// compared after it closes, together with which layers ended up empty.
TEST(MoveToLayer, TheRectangleGoesToTheChosenLayer) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0) {
      ASSERT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line)) << line;
    }
  const int print = icreateoverlay(design, view.GetZView(), "Print", 8, 0);
  const int locked = icreateoverlay(design, view.GetZView(), "Locked", 8, 0);
  ASSERT_GT(locked, print);
  // One slot more than the number of overlays, since layer 0 is the main design.
  uint8_t locks[kOverlaySlots + 1] = {};
  // The whole array is written back, so the present locks are read first and one entry changed.
  igetlockedlayers(design, locks);
  locks[locked] = 1;
  isetlockedlayers(design, locks);
  {
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(design, view.GetZView(), table.get());
    // Hidden beforehand so that the show button has a visible effect to test.
    table->shown[print] = 0;
    isetoverlaysused(design, view.GetZView(), table.get());
  }
  CViewSelection* selection = view.GetViewSelection();
  selection->Clear(false);
  selection->SetKind(1);
  // The middles of the four sides of the 100 by 50 rectangle, each picked within a distance of 1.
  for (auto [x, y] : {std::pair{50.0f, 0.0f}, {100.0f, 25.0f}, {50.0f, 50.0f}, {0.0f, 25.0f}})
    ASSERT_NE(selection->SelectAtPoint(x, y, 1.0f), 0);

  std::vector<int> rows;
  bool shownbefore = true, shownafter = false;
  std::string linetype;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& m = static_cast<CMoveToLayerSDDlg&>(d);
    rows = m.RowLayers();
    linetype = m.LineTypeText();
    m.SelectLayer(print);
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(design, view.GetZView(), table.get());
    shownbefore = table->shown[print] != 0;
    m.ClickShowTarget();
    // The table is a snapshot, so it must be fetched again to see the click's effect.
    igetoverlaysused(design, view.GetZView(), table.get());
    shownafter = table->shown[print] != 0;
    m.onok();
    return m.result();
  });
  CMoveToLayerSDDlg dialog(&view);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(rows, (std::vector<int>{0, print})) << "the locked layer is not offered";
  EXPECT_EQ(linetype, "切割");
  EXPECT_FALSE(shownbefore);
  EXPECT_TRUE(shownafter) << "the target layer shows at once";
  EXPECT_EQ(dialog.ShowTargetLayer(), 1);
  EXPECT_TRUE(ilayerempty(design, view.GetZView(), 0)) << "the main design gave up its items";
  EXPECT_FALSE(ilayerempty(design, view.GetZView(), print));
  iclosetemporarydesign(design);
}

}  // namespace
