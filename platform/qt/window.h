// Windows of the desktop front end over Qt widgets.
//
// A Window is a command target with a handle, a message map and a window
// procedure; it owns a Qt widget by composition. Windows made by create()
// draw themselves: their widget keeps a retained picture of the client area
// (32-bit RGB, one pixel per pixel) that paint and client device contexts
// draw on, and the widget's own paint only copies that picture to the
// screen. Qt controls (buttons, edits, lists) are wrapped with attach().
//
// Qt's events on a window's widget become the messages the front end was
// written for (pointer buttons with their flags, keys with their codes and
// characters, the wheel, focus, size, close) and go through the window
// procedure; what the procedure leaves to the default processing goes back
// to Qt. A pointer move is preceded by kMsgSetCursor, a paint by
// kMsgEraseBackground when the update asked for erasing. Paints come once
// no posted message waits, as the front end expects.
//
// Texts given to and taken from windows are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/windowhost.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"
#include "platform/qt/messagemap.h"

class QWidget;
class QImage;

namespace qb {
class rastersurface;
}

namespace qb::desk {

class QtDC;
class Window;

// ---- window classes: styles, cursor and background of the windows made
// under a name
struct windowclass {
  std::string name;
  uint32_t style = 0;             // kClassDoubleClicks, kClassHRedraw, kClassVRedraw ...
  Cursor cursor = Cursor::standard(Cursor::shape::arrow);
  bool hasbackground = true;      // erased with background before a paint
  colorref background = rgbcolor(255, 255, 255);
};
// False for an empty name; registering a name again replaces its class.
bool registerclass(const windowclass& c);
const windowclass* findclass(const std::string& name);

struct createparams {
  std::string classname;          // a registered class, or "" for the default class
  std::string text;
  uint32_t style = kStyleOverlapped;
  uint32_t exstyle = 0;
  winrect rect{0, 0, 100, 100};   // in the parent's client area; on the screen for a top-level window
  Window* parent = nullptr;
  uint32_t id = 0;                // a child's control id
};

class Window : public CommandTarget {
 public:
  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  // ---- life
  // A drawing window: kMsgCreate (which may refuse it with -1) and kMsgSize
  // reach the procedure before this returns; false when refused.
  bool create(const createparams& p);
  // Called by create() before anything is made: a window may change its
  // class, styles, text or place here; false refuses the window.
  virtual bool precreatewindow(createparams& p) {
    (void)p;
    return true;
  }
  // Wraps a widget made elsewhere (a control); the window takes it over.
  bool attach(QWidget* widget, Window* parent, uint32_t id);
  // Takes over the child control id of parent (its procedure becomes this
  // window's); false when parent has no such child.
  bool subclassdlgitem(uint32_t id, Window* parent);
  // kMsgDestroy to the window and its children, then the widget goes; a
  // window that is gone answers every call harmlessly.
  void destroywindow();
  windowid handle() const { return handle_; }
  bool exists() const { return handle_ != kNoWindow; }
  static Window* fromhandle(windowid id);
  static Window* fromwidget(const QWidget* widget);
  QWidget* widget() const;
  // Whether the window draws itself (has a retained picture).
  bool drawing() const;

  // ---- messages
  intptr_t sendmessage(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
  bool postmessage(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
  // Looks the message up in the message map; kMsgCommand goes to
  // oncommand; anything else unanswered to defwindowproc.
  virtual intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam);
  // Sees queued messages (input, posted) before they are dispatched; true
  // takes the message.
  virtual bool pretranslatemessage(winmsg& msg);
  // The default processing of the message being handled now.
  intptr_t defaultproc();
  virtual intptr_t defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam);
  // A command: routed by oncmdmsg (true when something took it).
  virtual bool oncommand(uintptr_t wparam, intptr_t lparam);
  // Called after the window is gone (the last message was kMsgNcDestroy).
  virtual void postncdestroy() {}
  // Idle-time updates of bars and buttons (the application's idle work
  // calls the main window's).
  virtual void onidleupdate() {}

  // ---- family
  Window* parent() const;
  // Moves a child window under another parent, keeping its place in
  // pixels (now in the new parent's client area); answers the old parent.
  Window* setparent(Window* parent);
  Window* toplevel();
  std::vector<Window*> children() const;
  uint32_t dlgctrlid() const { return id_; }
  void setdlgctrlid(uint32_t id) { id_ = id; }
  Window* getdlgitem(uint32_t id) const;

  // ---- appearance and geometry
  const std::string& classname() const { return classname_; }
  uint32_t style() const { return style_; }
  void modifystyle(uint32_t remove, uint32_t add);
  winrect windowrect() const;   // on the screen
  winrect clientrect() const;   // (0, 0, width, height)
  winpoint clienttoscreen(winpoint p) const;
  winpoint screentoclient(winpoint p) const;
  // In the parent's client area (the screen for a top-level window); the
  // procedure gets kMsgMove and kMsgSize before this returns.
  void movewindow(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint = true);
  bool setwindowpos(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
  // A show command (kShowHide ...); answers whether it was visible before.
  bool showwindow(int command);
  bool isvisible() const;
  // A shown top-level window put above (or taken out of) the band of
  // windows that stay above the others; its place and size stay. False
  // for a hidden window, which is left as it is.
  bool settopmost(bool topmost);
  bool istopmost() const;
  // Puts a shown top-level window's picture on the screen now, for code
  // that goes on without the message loop for a while: waits (at most
  // timeoutms) until the display shows the window, paints what waits and
  // has the picture copied out. False when the window never appeared.
  bool showonscreen(int timeoutms);
  bool enablewindow(bool enable);
  bool isenabled() const;
  void settext(const std::string& text);
  std::string text() const;

  // ---- painting
  void invalidate(bool erase = true);
  void invalidaterect(const winrect* rect, bool erase = true);
  void validaterect(const winrect* rect);
  bool getupdaterect(winrect* rect) const;
  // Paints at once when part of the window is invalid.
  void updatewindow();
  // Moves the picture by (dx, dy); the strip uncovered becomes invalid.
  void scrollwindow(int32_t dx, int32_t dy);
  // The retained picture (a drawing window's client area), shared until
  // the window takes another one.
  QImage picture() const;
  // Takes surface as the window's picture and hands back the one it had in
  // surface, which the window no longer draws on: a picture made elsewhere
  // (on another thread, say) is shown without copying it. The surface must
  // be 32-bit, of the client area's size and opaque, as the devices of this
  // layer draw. False, with nothing changed, for a window that does not draw
  // itself or a surface of another size or layout.
  bool swappicture(std::shared_ptr<rastersurface>& surface);

  // ---- timers, pointer and keyboard
  // kMsgTimer with id every ms milliseconds of the layer's clock; the same
  // id again restarts the timer. 0 when the window is gone.
  uintptr_t settimer(uintptr_t id, uint32_t ms);
  bool killtimer(uintptr_t id);
  windowid setcapture();
  windowid setfocus();
  // kMsgMouseLeave once the pointer leaves the window.
  void trackmouseleave();
  void setclasscursor(Cursor c) { cursor_ = c; }

 protected:
  // kMsgSize with the widget's size after the layer resized the picture.
  void sizechanged(bool notify);

 private:
  friend class Bridge;
  friend class PaintDC;
  friend class ClientDC;
  friend void paintwindow(Window* w);
  void bind(QWidget* widget, Window* parent, uint32_t id, bool drawing);
  void unbind();
  intptr_t erasebackground(QtDC& dc);

  windowid handle_ = kNoWindow;
  std::unique_ptr<struct windowstate> state_;
  uint32_t id_ = 0;
  uint32_t style_ = 0;
  std::string classname_;
  Cursor cursor_;
  bool dying_ = false;
};

void paintwindow(Window* w);

// ---- device contexts of a window's picture

// The paint context of a kMsgPaint: clipped to the invalid part, which it
// takes (the window counts as painted). What it draws reaches the screen
// when it ends.
class PaintDC {
 public:
  explicit PaintDC(Window& window);
  ~PaintDC();
  QtDC& dc() { return *dc_; }
  QtDC* operator->() { return dc_.get(); }
  const winrect& paintrect() const { return rect_; }
  bool erase() const { return erase_; }

 private:
  Window& window_;
  std::unique_ptr<QtDC> dc_;
  winrect rect_;
  bool erase_ = false;
};

// A context on the whole client area at any time (rubber bands, XOR
// marks); what it touched reaches the screen when it ends.
class ClientDC {
 public:
  explicit ClientDC(Window& window);
  ~ClientDC();
  QtDC& dc() { return *dc_; }
  QtDC* operator->() { return dc_.get(); }

 private:
  Window& window_;
  std::unique_ptr<QtDC> dc_;
};

}  // namespace qb::desk
