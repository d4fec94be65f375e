// Chained window hooks.
#include "ui/windows/subclasswnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/qt/messages.h"
#include "platform/qt/docview.h"
#include "platform/qt/window.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include "platform/base/winstyles.h"
#include "ui/windows/coolmenu.h"

namespace {

using qb::ui::CSubclassWnd;

// Probed answers this message with 7, so a result of 7 shows that the probe got through the hooks
// to the window itself.
constexpr uint32_t kProbe = 0x0400 + 77;
// Shared by the whole file and not reset between tests, so a check clears it just before the
// message it traces. Entries stand in call order.
std::vector<std::string> gSeen;

class Probed : public qb::desk::Window {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kProbe) {
      gSeen.push_back("window");
      return 7;
    }
    if (message == qb::kMsgNcDestroy) gSeen.push_back("ncdestroy");
    return qb::desk::Window::windowproc(message, wparam, lparam);
  }
};

// A link of the hook chain that leaves a trace. Calling CSubclassWnd::WindowProc is what hands a
// message on to the next hook or the window; returning without that call ends the walk there.
class Named : public CSubclassWnd {
 public:
  explicit Named(std::string name) : name_(std::move(name)) {}
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kProbe) gSeen.push_back(name_);
    // The name is already in the list at this point, so b shows up even for a probe it takes,
    // while a and the window do not.
    if (message == kProbe && wparam == 1 && name_ == "b") return 99;  // takes it
    return CSubclassWnd::WindowProc(message, wparam, lparam);
  }

 private:
  std::string name_;
};

TEST(SubclassWnd, HooksChainLastFirstUnlinkAnywhereAndLetGoOnDestroy) {
  Probed w;
  qb::desk::createparams p;
  p.rect = {0, 0, 100, 80};
  ASSERT_TRUE(w.create(p));
  const qb::windowid h = w.handle();
  Named a("a"), b("b"), c("c");
  a.HookWindow(h);
  b.HookWindow(h);
  c.HookWindow(h);
  gSeen.clear();
  EXPECT_EQ(w.sendmessage(kProbe, 0, 0), 7);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"c", "b", "a", "window"}));
  gSeen.clear();
  EXPECT_EQ(w.sendmessage(kProbe, 1, 0), 99) << "a hook may answer itself";
  EXPECT_EQ(gSeen, (std::vector<std::string>{"c", "b"}));

  // Hooking to no window is how a hook lets go. With b out, a probe with wparam 1 finds nobody to
  // take it and runs on to the window.
  b.HookWindow(qb::kNoWindow);  // from the middle
  EXPECT_FALSE(b.IsHooked());
  gSeen.clear();
  w.sendmessage(kProbe, 1, 0);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"c", "a", "window"}));
  c.HookWindow(qb::kNoWindow);  // the head
  EXPECT_EQ(qb::ui::FirstWindowHook(h), &a);
  {
    Named d("d");
    // d becomes the head and is destroyed while still hooked. Its destructor has to unlink it, or
    // the next probe would be sent into a dead object.
    d.HookWindow(h);
  }  // a hook that goes away leaves the chain
  gSeen.clear();
  w.sendmessage(kProbe, 0, 0);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"a", "window"}));

  b.HookWindow(h);
  gSeen.clear();
  w.destroywindow();
  EXPECT_FALSE(a.IsHooked());
  EXPECT_FALSE(b.IsHooked());
  EXPECT_EQ(qb::ui::FirstWindowHook(h), nullptr);
  EXPECT_EQ(qb::desk::getwindowhook(h), nullptr);
  EXPECT_NE(std::find(gSeen.begin(), gSeen.end(), "ncdestroy"), gSeen.end()) << "the window still gets its last message";
}

TEST(SubclassWnd, OnlyHookGoneRestoresTheWindowsOwnProcedure) {
  Probed w;
  qb::desk::createparams p;
  p.rect = {0, 0, 100, 80};
  ASSERT_TRUE(w.create(p));
  {
    Named a("a");
    a.HookWindow(w.handle());
    EXPECT_NE(qb::desk::getwindowhook(w.handle()), nullptr);
  }
  // Null again once the hook is out of scope: an emptied chain leaves no handler behind.
  EXPECT_EQ(qb::desk::getwindowhook(w.handle()), nullptr);
  gSeen.clear();
  EXPECT_EQ(w.sendmessage(kProbe, 0, 0), 7);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"window"}));
  w.destroywindow();
}

TEST(SubclassWnd, MenuManagerRebuildsItsImagesOnAColourChange) {
  Probed w;
  qb::desk::createparams p;
  p.rect = {0, 0, 100, 80};
  ASSERT_TRUE(w.create(p));
  qb::ui::CCoolMenuManager m;
  m.Install(w.handle());
  QImage im(16, 15, QImage::Format_ARGB32);
  im.fill(Qt::red);
  ASSERT_TRUE(m.LoadToolbar(1, {10, 20}, {im, im}));
  ASSERT_TRUE(m.LoadToolbar(2, {20, 30}, {im, im}));
  w.sendmessage(qb::kMsgSysColorChange, 0, 0);
  EXPECT_EQ(m.LoadedToolbars(), (std::vector<uint32_t>{1, 2}));
  // Two bars of two images make four; command 20 is in both and still counts twice. Command 30 is
  // the second image of the second bar, so 2 + 1 = 3. A rebuild that kept the old images would
  // count 8.
  EXPECT_EQ(m.ImageIndex(30), 3);
  EXPECT_EQ(m.ImageCount(), 4);
  gSeen.clear();
  EXPECT_EQ(w.sendmessage(kProbe, 0, 0), 7) << "other messages pass through";
  w.destroywindow();
  EXPECT_FALSE(m.IsHooked());
}

}  // namespace

namespace {

TEST(SubclassWnd, FrameMenusAreDecoratedWhileOpenThroughTheHook) {
  qb::desk::FrameWindow frame;
  qb::desk::createparams p;
  p.rect = {0, 0, 400, 300};
  ASSERT_TRUE(frame.create(p));
  qb::menubar model;
  qb::menuitem file;
  file.kind = qb::menuitemkind::popup;
  file.text = "&File";
  qb::menuitem open;
  open.text = "&Open";
  open.id = 57601;
  file.items.push_back(open);
  model.items.push_back(file);
  frame.setmenu(model);
  // kKeyA + 14 is the letter O. The id 57601 ties this key, the menu item and the toolbar image
  // together.
  frame.setaccelerators({qb::desk::accelerator{qb::kAccelVirtKey | qb::kAccelControl, qb::kKeyA + 14, 57601}});
  qb::ui::CCoolMenuManager m;
  m.Install(frame.handle());
  m.SetAcceleratorSource([&frame] { return frame.accelerators(); });
  QImage im(16, 15, QImage::Format_ARGB32);
  im.fill(Qt::red);
  ASSERT_TRUE(m.LoadToolbar(25401, {57601}, {im}));
  QMenuBar* bar = frame.menubarwidget();
  ASSERT_NE(bar, nullptr);
  QMenu* popup = bar->actions().front()->menu();
  ASSERT_NE(popup, nullptr);
  // The signals are emitted by hand, without opening the menu. Showing adds the key text and the
  // icon; hiding takes the icon back but leaves the text.
  Q_EMIT popup->aboutToShow();
  QAction* a = popup->actions().front();
  EXPECT_EQ(a->text().toStdString(), "&Open\tCtrl+O");
  EXPECT_FALSE(a->icon().isNull());
  Q_EMIT popup->aboutToHide();
  EXPECT_EQ(a->text().toStdString(), "&Open\tCtrl+O") << "a plain item keeps its keys";
  EXPECT_TRUE(a->icon().isNull());
  EXPECT_FALSE(m.LoadToolbarResource(25401)) << "no strip of that bar in the resources";
  frame.destroywindow();
}

}  // namespace
