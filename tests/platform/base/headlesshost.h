// A window host without a screen: windows are records with in-memory
// rasters, input is a script of messages posted in advance.
//
// Tests drive the command layer with it: they post keys, characters,
// clicks and menu commands, read back titles, sizes, menu bars, message
// boxes and the texts each window drew. Once the script is used up (and no
// window waits for a repaint) the input is at an end: a wait returns false
// instead of blocking.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/rasterdc.h"
#include "platform/base/windowhost.h"

namespace qb {

// A raster that keeps the texts drawn on it.
class RecordingDC : public RasterDC {
 public:
  using RasterDC::RasterDC;
  void textout(int32_t x, int32_t y, const char* text, int count) override;
  struct textcall {
    int32_t x, y;
    std::string text;
    colorref color;
  };
  std::vector<textcall> texts;
};

struct headlessconfig {
  winrect workarea{0, 0, 1024, 600};
  int32_t caption = 20;
  int32_t border = 1;
  int32_t menuheight = 20;
  displaycaps caps;
};

class HeadlessHost : public WindowHost, private InputEventSource {
 public:
  explicit HeadlessHost(const headlessconfig& config = headlessconfig());
  ~HeadlessHost() override;

  bool registerclass(const windowclassinfo& info) override;
  bool isclassregistered(const std::string& name) const override;
  windowid createwindow(const std::string& classname, const std::string& title, int32_t x, int32_t y,
                        int32_t width, int32_t height) override;
  void destroywindow(windowid window) override;
  bool iswindow(windowid window) const override;
  void showwindow(windowid window, bool show) override;
  void settitle(windowid window, const std::string& title) override;
  std::string title(windowid window) const override;
  winrect windowrect(windowid window) const override;
  winsize clientsize(windowid window) const override;
  void movewindow(windowid window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  winpoint clienttoscreen(windowid window, winpoint p) const override;
  winpoint screentoclient(windowid window, winpoint p) const override;
  windowid windowat(winpoint p) const override;
  DeviceContext* dc(windowid window) override;
  void invalidate(windowid window, const winrect* rect, bool erase) override;
  bool updaterect(windowid window, winrect* rect) const override;
  void validate(windowid window) override;
  void setmenubar(windowid window, const menubar& bar) override;
  void removemenubar(windowid window) override;
  const menubar* getmenubar(windowid window) const override;
  void drawmenubar(windowid window) override;
  int32_t menubarheight(windowid window) const override;
  void setwindowcursor(windowid window, cursorshape shape) override;
  void applycursor(cursorshape shape) override;
  winpoint pointerposition() const override { return pointer_; }
  void warppointer(winpoint p) override;
  bool keydown(uint32_t key) const override;
  void messagebox(const std::string& text, const std::string& caption, messageicon icon) override;
  winrect workarea() const override { return config_.workarea; }
  int32_t captionheight() const override { return config_.caption; }
  int32_t borderheight() const override { return config_.border; }
  displaycaps displaycapabilities() const override { return config_.caps; }
  InputEventSource& events() override { return *this; }
  void postmessage(const winmsg& msg) override;
  intptr_t dispatchmessage(const winmsg& msg) override;
  intptr_t defaultwindowproc(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // ---- the script
  // A key pressed (down and up) and the characters it types, as a keyboard
  // sends them; modifiers held meanwhile.
  void postkey(windowid window, uint32_t key, bool shift = false, bool ctrl = false);
  void postchar(windowid window, int character);
  void posttext(windowid window, const std::string& text);
  // A button pressed at a client point (message kMsgLButtonDown and so on);
  // the pointer moves there first.
  void postbutton(windowid window, uint32_t message, int32_t x, int32_t y, uint32_t flags = 0);
  void postmousemove(windowid window, int32_t x, int32_t y);
  void postcommand(windowid window, uint32_t id);
  void postsyscommand(windowid window, uint32_t command);
  void setkeystate(uint32_t key, bool down);
  size_t pending() const { return queue_.size(); }
  void clearqueue() { queue_.clear(); }

  // ---- what the tests read back
  struct boxrecord {
    std::string text, caption;
  };
  const std::vector<boxrecord>& boxes() const { return boxes_; }
  void clearboxes() { boxes_.clear(); }
  RecordingDC* recorder(windowid window);
  cursorshape windowcursor(windowid window) const;
  cursorshape appliedcursor() const { return applied_; }
  int menubardraws(windowid window) const;
  bool minimized(windowid window) const;
  std::vector<windowid> windows() const;
  std::string classof(windowid window) const;
  winpoint lastwarp() const { return warped_; }

 private:
  bool waitmessage(winmsg* msg) override;
  bool peekmessage(winmsg* msg, bool remove) override;
  bool nextmessage(winmsg* msg, bool remove);
  void taken(const winmsg& msg);
  void sendsize(windowid window);

  struct window {
    std::string classname;
    std::string title;
    winrect rect;
    bool shown = false;
    bool minimized = false;
    std::unique_ptr<RecordingDC> dc;
    std::unique_ptr<RecordingDC> menudc;
    bool hasupdate = false;
    winrect update;
    bool hasmenu = false;
    menubar bar;
    int menudraws = 0;
    cursorshape cursor = cursorshape::arrow;
  };
  window* find(windowid id);
  const window* find(windowid id) const;

  headlessconfig config_;
  std::map<std::string, windowclassinfo> classes_;
  std::map<windowid, window> windows_;
  windowid nextid_ = 1;
  std::deque<winmsg> queue_;
  std::vector<boxrecord> boxes_;
  winpoint pointer_;
  winpoint warped_{-1, -1};
  cursorshape applied_ = cursorshape::arrow;
  std::map<uint32_t, bool> keys_;
  uint32_t clock_ = 0;
};

}  // namespace qb
