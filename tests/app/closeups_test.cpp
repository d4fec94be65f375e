// Close-up windows over a view: where they open, what they show, how they
// zoom, and that the view's list follows them until the view goes.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/closeups.h"
#include "app/plothint.h"
#include "core/geom/primitives.h"
#include "app/viewtools.h"
#include "platform/qt/messages.h"
#include "platform/qt/hooks.h"
#include "core/lang/message.h"
#include "app/kmdoc.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/window.h"

namespace {

// A view with the close-up settings of its own (no application here).
struct settingsview : CKMView {
  float GetValue(int code) override {
    switch (code) {
      case 21609: return 160;  // kind 1: width, height, zoom
      case 21608: return 120;
      case 21610: return 2;
      case 27088: return 240;  // kind 2
      case 27087: return 180;
      case 27089: return 4;
      case 27090: return 0;
      case 22882: return 2;  // the zoom-out step
      default: return 0;
    }
  }
};

class CloseUps : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.settitle("Design1");
    ASSERT_TRUE(doc_.OnNewDocument());
    view_ = std::make_unique<settingsview>();
    view_->setdocument(&doc_);
    qb::desk::createparams p;
    p.style = qb::kStylePopup;
    p.rect = {0, 0, 400, 300};
    ASSERT_TRUE(view_->create(p));
    view_->oninitialupdate();
  }
  void TearDown() override {
    if (view_ != nullptr) {
      view_->destroywindow();
      view_->setdocument(nullptr);
    }
  }
  // The world point under the close-up's client centre.
  static CCoord centre(CZoomWnd* w) {
    const qb::winrect c = w->clientrect();
    return w->DeviceToWorld(CCoord((c.right - c.left) / 2.0f, (c.bottom - c.top) / 2.0f));
  }
  CKMDoc doc_;
  std::unique_ptr<settingsview> view_;
};

TEST_F(CloseUps, OpenCentredOnTheClickedPointAtTheKindsSizeAndZoom) {
  const struct {
    int x, y, kind;
    bool scale;
    float zoom;
    int width;
  } cases[] = {{200, 150, 1, true, 3.0f, 160}, {200, 150, 2, true, 6.0f, 240},
               {200, 150, 1, false, 1.5f, 160}, {4, 6, 1, true, 3.0f, 160}};  // last: at the screen's corner
  for (const auto& c : cases) {
    CZoomWnd* w = CZoomWnd::Create(view_.get(), c.x, c.y, c.kind, 1.5f, c.scale);
    ASSERT_NE(w, nullptr);
    view_->AddCloseUp(w);
    EXPECT_TRUE(w->IsCloseUp());
    EXPECT_EQ(w->GetZDoc(), view_->GetZDoc());
    EXPECT_FLOAT_EQ(w->GetZoom(), c.zoom);
    const qb::winrect outer = w->windowrect();
    // The kind's width, with at most the frame around it.
    EXPECT_GE(outer.right - outer.left, c.width) << c.kind;
    EXPECT_LE(outer.right - outer.left, c.width + 8) << c.kind;
    EXPECT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 0);
    const CCoord clicked = view_->DeviceToWorld(CCoord(static_cast<float>(c.x), static_cast<float>(c.y)));
    const CCoord shown = centre(w);
    EXPECT_NEAR(shown.x, clicked.x, view_->DeviceToWorldLength(1)) << c.x;
    EXPECT_NEAR(shown.y, clicked.y, view_->DeviceToWorldLength(1)) << c.y;
    EXPECT_NEAR(w->WorldToDeviceLength(50), view_->WorldToDeviceLength(50) * c.zoom, 0.05f);
  }
  EXPECT_EQ(view_->GetCloseUps().size(), 4u);
  view_->CloseAllCloseUps();
  EXPECT_TRUE(view_->GetCloseUps().empty());
}

TEST_F(CloseUps, ZoomKeepsTheCentreAndTheListFollowsTheWindows) {
  CZoomWnd* first = CZoomWnd::Create(view_.get(), 150, 100, 1, 1.0f, true);
  CZoomWnd* second = CZoomWnd::Create(view_.get(), 250, 200, 1, 1.0f, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  view_->AddCloseUp(first);
  view_->AddCloseUp(second);
  EXPECT_EQ(view_->GetCloseUps().front(), second);  // newest first
  const CCoord before = centre(first);
  const float length = first->WorldToDeviceLength(50);
  const qb::winrect c = first->clientrect();
  // A factor of -1 keeps the scale; zooming out halves it by the setting.
  first->SetSizeAndZoom(c.right - c.left, c.bottom - c.top, -1.0f);
  EXPECT_NEAR(first->WorldToDeviceLength(50), length, 0.01f);
  first->ZoomOut();
  EXPECT_FLOAT_EQ(first->GetZoom(), 1.0f);
  EXPECT_NEAR(first->WorldToDeviceLength(50), length / 2, 0.05f);
  EXPECT_NEAR(centre(first).x, before.x, view_->DeviceToWorldLength(1));
  EXPECT_NEAR(centre(first).y, before.y, view_->DeviceToWorldLength(1));
  // "Dynamic" toggles from the window's system menu.
  EXPECT_EQ(first->IsDynamic(), 1);
  first->sendmessage(qb::kMsgSysCommand, kCloseUpDynamicCommand, 0);
  EXPECT_EQ(first->IsDynamic(), 0);
  // Closed by the user: out of the list; the rest go with the view.
  first->destroywindow();
  ASSERT_EQ(view_->GetCloseUps().size(), 1u);
  EXPECT_EQ(view_->GetCloseUps().front(), second);
  view_->destroywindow();
  EXPECT_TRUE(view_->GetCloseUps().empty());
  view_->setdocument(nullptr);
  view_.reset();
}

TEST_F(CloseUps, AClearedListIsRepaintedInTheViewAndItsCloseUps) {
  CZoomWnd* w = CZoomWnd::Create(view_.get(), 150, 100, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  zitem* list = nullptr;
  const zcoord_tag from{0, 0}, to{50, 50};
  iadditemtolist_impl(&list, &from, &to);
  view_->SetItemList(3, list, 0, 0);
  const int before = PlotHintCounts().invalidated;
  view_->ClearItems(3);
  EXPECT_EQ(view_->GetItemList(3, 0), nullptr);
  EXPECT_EQ(PlotHintCounts().invalidated - before, 2) << "once in the view, once in the close-up";
}

TEST_F(CloseUps, TheClientCentreOpensOnTheClickAndResizingKeepsTheContentStill) {
  CZoomWnd* w = CZoomWnd::Create(view_.get(), 200, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  // The client centre lies over the clicked point (when the screen allows).
  const qb::winrect c = w->clientrect();
  const qb::winpoint centre = w->clienttoscreen(qb::winpoint{(c.right - c.left) / 2, (c.bottom - c.top) / 2});
  const qb::winpoint clicked = view_->clienttoscreen(qb::winpoint{200, 150});
  EXPECT_LE(std::abs(centre.x - clicked.x), 1);
  EXPECT_LE(std::abs(centre.y - clicked.y), 1);
  // The world point under a fixed screen pixel, as the window is resized
  // from each side.
  auto worldat = [w](qb::winpoint screen) {
    const qb::winpoint p = w->screentoclient(screen);
    return w->DeviceToWorld(CCoord(static_cast<float>(p.x), static_cast<float>(p.y)));
  };
  const qb::winpoint fixed{centre.x + 10, centre.y + 5};
  const CCoord before = worldat(fixed);
  const float pixel = w->DeviceToWorldLength(1);
  const qb::winrect r = w->windowrect();
  const struct {
    int dl, dt, dr, db;
  } moves[] = {{20, 10, 0, 0}, {0, 0, -15, -12}, {-30, -6, 25, 9}};
  int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  for (const auto& m : moves) {
    left += m.dl, top += m.dt, right += m.dr, bottom += m.db;
    w->setwindowpos(left, top, right - left, bottom - top, qb::kPlaceNoActivate);
    const CCoord now = worldat(fixed);
    EXPECT_NEAR(now.x, before.x, 1.5f * pixel) << m.dl << " " << m.dt << " " << m.dr << " " << m.db;
    EXPECT_NEAR(now.y, before.y, 1.5f * pixel) << m.dl << " " << m.dt << " " << m.dr << " " << m.db;
  }
  // A move alone of a window that does not follow: the content moves with it.
  w->sendmessage(qb::kMsgSysCommand, kCloseUpDynamicCommand, 0);
  w->setwindowpos(left + 7, top, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoActivate);
  EXPECT_NEAR(worldat(qb::winpoint{fixed.x + 7, fixed.y}).x, before.x, 1.5f * pixel);
  view_->CloseAllCloseUps();
}

// The current tool hears which window closed: the close-up, not its view,
// so that what the tool keeps for its view (the pinned measurements) stays.
TEST_F(CloseUps, TheToolIsToldTheCloseUpThatCloses) {
  struct recorder : CTool {
    recorder() : CTool(25569) {}
    std::vector<CGWnd*> closed;
    void OnViewClosing(CGWnd* window) override { closed.push_back(window); }
  } tool;
  view_->GetToolMgr()->SetCurrentTool(&tool);
  CZoomWnd* w = CZoomWnd::Create(view_.get(), 200, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  CGWnd* const closing = w;
  w->destroywindow();
  ASSERT_EQ(tool.closed.size(), 1u);
  EXPECT_EQ(tool.closed[0], closing);
  EXPECT_NE(tool.closed[0], static_cast<CGWnd*>(view_.get()));
  view_->GetToolMgr()->SetCurrentTool(nullptr);
}

TEST_F(CloseUps, NoWindowNoCloseUp) {
  settingsview unshown;
  EXPECT_EQ(CZoomWnd::Create(&unshown, 10, 10, 1, 1.0f, true), nullptr);
  EXPECT_EQ(CZoomWnd::Create(nullptr, 10, 10, 1, 1.0f, true), nullptr);
}

}  // namespace


namespace {

// A middle drag begun in a close-up pans the owner, which leaves the mouse
// with the close-up; a Shift release opens nothing and ends the drag.
// The close-up tool's click on a close-up is that close-up's middle click:
// the new one opens at the close-up's point with its zoom; elsewhere at the
// view's point with the kind's own zoom.
TEST_F(CloseUps, TheCloseUpToolsClickOnACloseUpIsItsMiddleClick) {
  CZoomWnd* w = CZoomWnd::Create(view_.get(), 200, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  const CCoord inside = w->DeviceToWorld(CCoord(30, 40));
  {
    CMakeZoomWindow tool;
    view_->SetForwardingCloseUp(w, 30, 40);
    tool.OnLButtonUp(view_.get(), 0, 5, 5);
    view_->SetForwardingCloseUp(nullptr, 0, 0);
    EXPECT_TRUE(tool.IsFinished());
  }
  ASSERT_EQ(view_->GetCloseUps().size(), 2u);
  CZoomWnd* next = view_->GetCloseUps().front();
  EXPECT_FLOAT_EQ(next->GetZoom(), 4.0f);
  EXPECT_NEAR(centre(next).x, inside.x, view_->DeviceToWorldLength(1));
  EXPECT_NEAR(centre(next).y, inside.y, view_->DeviceToWorldLength(1));
  {
    CMakeZoomWindow tool;
    tool.OnLButtonUp(view_.get(), 0, 100, 80);
    EXPECT_TRUE(tool.IsFinished());
  }
  ASSERT_EQ(view_->GetCloseUps().size(), 3u);
  EXPECT_FLOAT_EQ(view_->GetCloseUps().front()->GetZoom(), 2.0f);
  const CCoord clicked = view_->DeviceToWorld(CCoord(100, 80));
  EXPECT_NEAR(centre(view_->GetCloseUps().front()).x, clicked.x, view_->DeviceToWorldLength(1));
  view_->CloseAllCloseUps();
}

TEST_F(CloseUps, AMiddleDragInACloseUpPansTheOwner) {
  CZoomWnd* w = CZoomWnd::Create(view_.get(), 200, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  // No tools without the application: the view's missing-tool box is answered.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
  view_->onactivateview(true, view_.get(), nullptr);
  const auto at = [](int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); };
  const float tx = view_->GetWndData()->transform.tx;
  w->sendmessage(qb::kMsgMButtonDown, 0, at(40, 40));
  EXPECT_TRUE(view_->InMiddleDrag());
  w->sendmessage(qb::kMsgMouseMove, 0, at(41, 41));
  EXPECT_FALSE(view_->IsPanning()) << "within the dead zone";
  w->sendmessage(qb::kMsgMouseMove, 0, at(70, 40));
  EXPECT_TRUE(view_->IsPanning());
  EXPECT_NE(view_->GetWndData()->transform.tx, tx) << "the owner moved";
  EXPECT_EQ(qb::desk::getcapture(), w->handle()) << "the close-up keeps the mouse";
  w->sendmessage(qb::kMsgMButtonUp, qb::kModShift, at(70, 40));
  EXPECT_FALSE(view_->InMiddleDrag());
  EXPECT_FALSE(view_->IsPanning());
  EXPECT_EQ(view_->GetCloseUps().size(), 1u);
  view_->onactivateview(false, view_.get(), nullptr);
  qb::desk::setmessageboxhook(nullptr);
  clearmsg();
}

}  // namespace
