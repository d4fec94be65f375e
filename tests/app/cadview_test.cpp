#include "buildpaths.h"
#include "app/cadview.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainframe.h"
#include "app/plothint.h"
#include "iface/printgraphics.h"
#include "app/options.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/geom/primitives.h"
#include "core/model/itemrefs.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"
#include "iface/documents.h"
#include "platform/base/registry.h"
#include "iface/frame.h"
#include "platform/base/winstyles.h"
#include "app/kmapp.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "ui/common/util/viewitemstore.h"

namespace {

TEST(CadView, AnswersWithoutToolOrDocument) {
  CKMView view;
  EXPECT_EQ(view.GetCurrentToolId(), 25569);
  EXPECT_EQ(view.GetText(21488), "F");
  EXPECT_EQ(view.GetText(1), "");
  EXPECT_EQ(view.GetValue(21487), 2.0f);
  EXPECT_EQ(view.GetValue(12345), 0.0f);
  EXPECT_EQ(view.GetSnapKind(), 7);
  // Not bound to a document yet: a paint draws nothing.
  qb::desk::QtDC dc(50, 40);
  view.SetWindowSize(50, 40);
  view.Paint(&dc);
  EXPECT_EQ(view.LastPaintResult(), 0);
  EXPECT_EQ(view.GetWndData()->dc, nullptr);
}

// Each setting is written where it is read: integer words and 27886 keep
// the whole part only; 21487 is fixed and unknown codes are refused.
TEST(CadView, SettingsWrittenByCodeAreReadBack) {
  CKMApp app;
  CKMView view;
  const struct {
    int code;
    float value, back;
  } cases[] = {{21609, 160.5f, 160.5f}, {27089, 2.5f, 2.5f},   {22040, 0.75f, 0.75f}, {22039, 7.9f, 7.0f},
               {22049, -3.7f, -3.0f},  {27090, 1.9f, 1.0f},    {27884, 2.2f, 2.0f},   {27886, 12.8f, 12.0f},
               {22150, 4.25f, 4.25f},  {22882, 1.5f, 1.5f}};
  for (const auto& c : cases) {
    EXPECT_TRUE(view.SetValue(c.code, c.value)) << c.code;
    EXPECT_FLOAT_EQ(view.GetValue(c.code), c.back) << c.code;
  }
  EXPECT_FLOAT_EQ(app.GetCloseUpSettings()->real(1), 160.5f);
  EXPECT_EQ(app.GetSnapSettings()->whole(0), 7);
  EXPECT_TRUE(view.SetValue(21487, 5.0f));
  EXPECT_FLOAT_EQ(view.GetValue(21487), 2.0f);
  EXPECT_FALSE(view.SetValue(12345, 1.0f));
}

TEST(CadView, ItemListsByKindAndColour) {
  qb::desk::QtDC dc(200, 200);
  {
    CKMView view;
    view.SetWindowSize(200, 200);
    // A fill list of lines is outlined in blue.
    view.SetItemList(13, makerectitems(10, 10, 40, 40, 1), 0, 1);
    EXPECT_NE(view.GetItemList(13, 0), nullptr);
    view.DrawFillList(&dc);
    const qb::winpoint p = view.WorldToDevice(CCoord(25, 10)).ToPoint();
    EXPECT_EQ(dc.getpixel(p.x, p.y), 0xFF0000u);
    // Pens by colour and width, circles by colour: one node each.
    zitem* first = makerectitems(0, 0, 1, 1, 1);
    view.SetItemList(14, first, 0x0000FF, 2);
    view.SetItemList(14, makerectitems(0, 0, 2, 2, 1), 0x0000FF, 2);
    idelitemlist_impl(&first);  // a list replaced stays its owner's
    view.SetItemList(14, makerectitems(0, 0, 3, 3, 1), 0x0000FF, 3);
    view.SetItemList(15, makerectitems(0, 0, 4, 4, 1), 0x00FF00, 1);
    int pens = 0;
    for (const CPenListNode* n = view.GetPenLists(14); n != nullptr; n = n->next) ++pens;
    EXPECT_EQ(pens, 2);
    EXPECT_NE(view.GetCircleLists(15), nullptr);
    EXPECT_EQ(view.GetItemList(15, 0x00FF00), view.GetCircleLists(15)->items);
    EXPECT_EQ(view.GetItemList(5, 0), nullptr);
    EXPECT_EQ(view.GetItemList(16, 0), nullptr);
  }
}

// A typed rectangle shown in a design view of a child frame, fitted
// without border and painted by the core.
// Notes every raster operation the window sets.
class RopDC : public qb::desk::QtDC {
 public:
  RopDC() : QtDC(400, 300) {}
  void setrop(qb::dcrop rop) override {
    rops.push_back(rop);
    QtDC::setrop(rop);
  }
  std::vector<qb::dcrop> rops;
};

// Dark pixels of the window's picture within two pixels of a design point.
int darknear(CKMView* view, float x, float y) {
  const QImage picture = view->picture();
  const CCoord p = view->WorldToDevice(CCoord(x, y));
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int u = static_cast<int>(p.x) + dx, v = static_cast<int>(p.y) + dy;
      if (u >= 0 && v >= 0 && u < picture.width() && v < picture.height())
        n += (picture.pixel(u, v) & 0xFFFFFF) != 0xFFFFFF;
    }
  return n;
}

TEST(CadView, ExtendedItemsReachTheWindowMaskedAndTheContextRestored) {
  CMainFrame frame;
  ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                              qb::winrect{0, 0, 1000, 800}));
  qb::desk::Document doc;
  CKMView viewobject;
  qb::desk::MdiChild childobject;
  ASSERT_TRUE(childobject.createchild(&frame, &viewobject, &doc, "BOX.QRD", qb::winrect{0, 0, 400, 300}));
  CKMView* view = &viewobject;
  zdoc_tag* design = inewtemporarydesign();
  view->SetCoreDocument(design);
  int failed = -1;
  view->RunCommand("FROM 0,0 TO 100,50", &failed);
  ASSERT_EQ(failed, 0);
  const qb::winrect client = view->clientrect();
  view->SetWindowSize(client.width(), client.height());
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), false);
  view->Invalidate(true);
  view->UpdateWindow();
  EXPECT_GT(darknear(view, 25, 12.5f), 0) << "the design is shown";
  EXPECT_EQ(darknear(view, 25, 37.5f), 0);
  // A tool extends the crossing diagonal: its hint draws it at once.
  zitem* picked = nullptr;
  const zcoord_tag from{0, 50}, to{100, 0};
  iadditemtolist_impl(&picked, &from, &to);
  CKMPlotHint hint(view);
  iadd_extend_item(design, view->GetZView(), hint.GetHintRecord(), picked, &view->GetZView()->workenv);
  idelitemlist_impl(&picked);
  ASSERT_NE(view->GetZView()->extlist1, nullptr);
  EXPECT_EQ(view->GetZView()->screenstate, nullptr) << "a desktop view has no command-layer screen";
  view->onupdate(nullptr, 0, &hint);
  EXPECT_GT(darknear(view, 25, 37.5f), 0) << "drawn by the hint";
  EXPECT_GT(darknear(view, 75, 12.5f), 0);
  // And again by every later paint of the window.
  view->Invalidate(true);
  view->UpdateWindow();
  EXPECT_GT(darknear(view, 25, 37.5f), 0) << "drawn by the paint";
  // Drawn into a context of its own: mask-pen around the call, then the
  // context as it was.
  RopDC dc;
  dc.setrop(qb::dcrop::exclusiveor);
  dc.rops.clear();
  const qb::winrect area{10, 20, 200, 150};
  view->DrawExtraItems(&dc, &area);
  ASSERT_GE(dc.rops.size(), 2u);
  EXPECT_EQ(dc.rops.front(), qb::dcrop::maskpen);
  EXPECT_EQ(dc.rop(), qb::dcrop::exclusiveor);
  EXPECT_EQ(view->GetWndData()->dc, nullptr);
  // The core was given the paint area as the window's visible box.
  const zwnddata_tag* w = view->GetWndData();
  EXPECT_NEAR(w->visxmax - w->visxmin, (200 - 10 + 4) * 0.29f, 0.3f);
  EXPECT_NEAR(w->visymax - w->visymin, (150 - 20 + 2) * 0.29f, 0.3f);
  childobject.destroywindow();
  frame.destroywindow();
  qb::desk::pumpmessages();
  iclosetemporarydesign(design);
}

// Pixels of exactly the colour within two pixels of a design point.
int colournear(CKMView* view, float x, float y, uint32_t rgb) {
  const QImage picture = view->picture();
  const CCoord p = view->WorldToDevice(CCoord(x, y));
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int u = static_cast<int>(p.x) + dx, v = static_cast<int>(p.y) + dy;
      if (u >= 0 && v >= 0 && u < picture.width() && v < picture.height())
        n += (picture.pixel(u, v) & 0xFFFFFF) == rgb;
    }
  return n;
}

// What a tool or dialog keeps in the view's lists stays on the screen
// through every repaint, drawn over a black background too, and goes with
// the list.
TEST(CadView, TheViewsListsArePaintedWithTheWindow) {
  CMainFrame frame;
  ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                              qb::winrect{0, 0, 1000, 800}));
  qb::desk::Document doc;
  CKMView viewobject;
  qb::desk::MdiChild childobject;
  ASSERT_TRUE(childobject.createchild(&frame, &viewobject, &doc, "BOX.QRD", qb::winrect{0, 0, 400, 300}));
  CKMView* view = &viewobject;
  zdoc_tag* design = inewtemporarydesign();
  view->SetCoreDocument(design);
  int failed = -1;
  view->RunCommand("FROM 0,0 TO 100,50", &failed);
  ASSERT_EQ(failed, 0);
  const qb::winrect client = view->clientrect();
  view->SetWindowSize(client.width(), client.height());
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), false);
  view->SetBackgroundColor(qb::rgbcolor(0, 0, 0));
  auto line = [](float x1, float y1, float x2, float y2) {
    zitem* l = nullptr;
    const zcoord_tag from{x1, y1}, to{x2, y2};
    iadditemtolist_impl(&l, &from, &to);
    return l;
  };
  constexpr uint32_t kMagenta = 0xFF00FF, kGreen = 0x00A000;
  view->SetItemList(0, line(0, 50, 100, 0), 0, 0);
  view->SetItemList(14, line(0, 25, 100, 25), kGreen, 1);
  view->Invalidate(true);
  view->UpdateWindow();
  EXPECT_GT(colournear(view, 25, 37.5f, kMagenta), 0) << "the tool list in magenta";
  EXPECT_GT(colournear(view, 50, 25, kGreen) + colournear(view, 80, 25, kGreen), 0) << "the pen list in its colour";
  // Cleared with the other tool lists: repainted without it.
  view->GetItemStore()->ClearKind(5);
  view->UpdateWindow();
  EXPECT_EQ(colournear(view, 25, 37.5f, kMagenta), 0);
  view->GetItemStore()->ClearKind(14);
  view->UpdateWindow();
  EXPECT_EQ(colournear(view, 80, 25, kGreen), 0);
  childobject.destroywindow();
  frame.destroywindow();
  qb::desk::pumpmessages();
  iclosetemporarydesign(design);
}

TEST(CadView, ShowsADesignTheCoreDraws) {
  CMainFrame frame;
  ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                              qb::winrect{0, 0, 1000, 800}));
  EXPECT_EQ(frame.text(), "Ruxo Quorbyx");
  qb::desk::Document doc;
  doc.settitle("BOX.QRD");
  CKMView viewobject;
  qb::desk::MdiChild childobject;
  CKMView* view = &viewobject;
  qb::desk::MdiChild* child = &childobject;
  ASSERT_TRUE(child->createchild(&frame, view, &doc, "BOX.QRD", qb::winrect{0, 0, 800, 600}));
  EXPECT_EQ(frame.text(), "Ruxo Quorbyx - BOX.QRD");
  zdoc_tag* design = inewtemporarydesign();
  view->SetCoreDocument(design);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    EXPECT_EQ(failed, 0) << line << " " << std::string(igetlasterror(), 6);
  }
  view->SetWindowSize(800, 600);
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), false);
  qb::desk::QtDC dc(800, 600);
  view->Paint(&dc);
  EXPECT_EQ(view->LastPaintResult(), 1);
  std::filesystem::create_directories(QB_TEST_OUTPUT_DIR);
  ASSERT_TRUE(dc.savepng(std::string(QB_TEST_OUTPUT_DIR) + "/cadview.png"));
  // The rectangle's long edges cross most of the width; the corners stay white.
  int widest = 0;
  for (int y = 0; y < 600; ++y) {
    int dark = 0;
    for (int x = 0; x < 800; ++x) dark += dc.getpixel(x, y) != qb::rgbcolor(255, 255, 255);
    widest = std::max(widest, dark);
  }
  EXPECT_GT(widest, 600);
  EXPECT_EQ(dc.getpixel(2, 2), qb::rgbcolor(255, 255, 255));
  // The same through the window's own paint.
  EXPECT_EQ(view->clientrect().width(), 800);
  EXPECT_EQ(view->clientrect().height(), 600);
  view->Invalidate(true);
  view->UpdateWindow();
  const QImage picture = view->picture();
  int shown = 0;
  for (int y = 0; y < picture.height(); ++y) {
    int dark = 0;
    for (int x = 0; x < picture.width(); ++x) dark += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    shown = std::max(shown, dark);
  }
  EXPECT_GT(shown, 600);
  // With the border of the close-up options (25 % unless stored) the
  // rectangle shrinks about its centre.
  const float fitted = view->WorldToDeviceLength(100);
  CStartupCloseUpDefaults closeup;
  closeup.SetNumber("ScaleToFitBorder", 10);
  ASSERT_TRUE(closeup.MarkModifiedAndSave());
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), true);
  const float bordered = view->WorldToDeviceLength(100);
  EXPECT_LT(bordered, fitted);
  EXPECT_NEAR(bordered, fitted / 1.2f, fitted * 0.02f);
  qb::regDeleteKey(qb::RegRoot::CurrentUser, closeup.RegistryKey());
  child->destroywindow();
  frame.destroywindow();
  qb::desk::pumpmessages();
  iclosetemporarydesign(design);
}

}  // namespace

namespace {

TEST(CommandLines, AFailedLineIsShownWithItsCoreMessage) {
  std::vector<qb::desk::messageboxcall> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c);
    return 1;
  });
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  int failed = -1;
  EXPECT_EQ(view.RunCommand("SET E = = 1", &failed), 1);
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(view.RunCommand("SET E = = 1", nullptr), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("PlenorCAD 命令错误:命令: SET E = = 1\n\n错误: ", 0), 0u) << boxes[0].text;
  EXPECT_GT(boxes[0].text.size(), std::string("PlenorCAD 命令错误:命令: SET E = = 1\n\n错误: ").size());
  EXPECT_EQ(boxes[0].flags & qb::kBoxIconMask, qb::kBoxIconError);
  EXPECT_EQ(view.RunCommand("SET E = 1", nullptr), 0);
  EXPECT_EQ(boxes.size(), 1u);
  qb::desk::setmessageboxhook(nullptr);
  iclosetemporarydesign(design);
}

}  // namespace
