// Windows and input for the command layer, whatever toolkit shows them.
//
// A window host keeps top-level windows of registered classes, each with a
// title, a client area with its own device context, an update region, an
// optional menu bar and a cursor, and delivers their messages through an
// input event source. The command layer sees only this interface: a
// toolkit host serves the desktop, the tests' headless host
// (tests/platform/base/headlesshost.h) the window tests. Texts handed to a host are UTF-8.
//
// An input event source alone (no windows) is what a console has: its
// keyboard as character messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/dc.h"
#include "platform/base/winmsg.h"

namespace qb {

// Where messages come from.
class InputEventSource {
 public:
  virtual ~InputEventSource() = default;
  // Waits for the next message and takes it; false at the end of input (no
  // message will ever come again).
  virtual bool waitmessage(winmsg* msg) = 0;
  // The next message without waiting, taken only with remove; false when
  // none is waiting.
  virtual bool peekmessage(winmsg* msg, bool remove) = 0;
};

// ---- window classes and procedures
using windowproc = intptr_t (*)(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam);

enum class cursorshape : uint8_t { arrow, wait, ibeam, size, cross, own };

enum : uint32_t {
  kClassNoClose = 0x0200,        // no close box on the window
  kClassOwnDC = 0x0020,          // the window keeps its device context
  kClassRedrawOnSize = 0x0003,   // repainted whole on horizontal and vertical size changes
  kClassVRedraw = 0x0001,        // repainted whole when its height changes
  kClassHRedraw = 0x0002,        // repainted whole when its width changes
  kClassDoubleClicks = 0x0008,   // a second click soon after the first is a double click
};

struct windowclassinfo {
  std::string name;
  windowproc proc = nullptr;
  cursorshape cursor = cursorshape::arrow;
  uint32_t style = 0;
  colorref background = 0;
};

// ---- menu bar model
enum class menuitemkind : uint8_t { command, popup, separator, ownerdraw };
enum class menucheckstyle : uint8_t { none, checkbox, radio };

struct menuitem {
  menuitemkind kind = menuitemkind::command;
  std::string text;              // UTF-8; a tab separates a right-aligned part
  uint32_t id = 0;               // command identifier (commands, owner-drawn items)
  bool enabled = true;
  bool checked = false;
  menucheckstyle checkstyle = menucheckstyle::none;
  bool columnbreak = false;      // the item heads a new column of its popup
  std::vector<menuitem> items;   // of a popup
};

struct menubar {
  std::vector<menuitem> items;
};

// Owner-drawn menu items: the host asks the window procedure to measure
// (kMsgMeasureItem) and to draw (kMsgDrawItem) them.
struct ownermeasureitem {
  uint32_t id = 0;
  int32_t width = 0;             // out
  int32_t height = 0;            // out
};
struct ownerdrawitem {
  uint32_t id = 0;
  DeviceContext* dc = nullptr;
  winrect rect;                  // the item's rectangle in dc
};

// ---- display capabilities
struct displaycaps {
  int32_t bitsperpixel = 24;
  bool dibs = true;              // device-independent bitmaps
  bool dibtodevice = true;       // bitmaps drawn straight to the device
};

enum class messageicon : uint8_t { information, warning, error };

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Classes: false when the class cannot be registered. A registered name
  // stays registered (a second registration succeeds and changes nothing).
  virtual bool registerclass(const windowclassinfo& info) = 0;
  virtual bool isclassregistered(const std::string& name) const = 0;

  // A window of a registered class; its procedure gets kMsgCreate before
  // this returns. kNoWindow on failure. x, y, width, height: the outer
  // rectangle in screen coordinates.
  virtual windowid createwindow(const std::string& classname, const std::string& title, int32_t x,
                                int32_t y, int32_t width, int32_t height) = 0;
  virtual void destroywindow(windowid window) = 0;
  virtual bool iswindow(windowid window) const = 0;
  virtual void showwindow(windowid window, bool show) = 0;
  virtual void settitle(windowid window, const std::string& title) = 0;
  virtual std::string title(windowid window) const = 0;

  // Geometry: the outer rectangle in screen coordinates, the client size
  // (below the caption and the menu bar, inside the borders).
  virtual winrect windowrect(windowid window) const = 0;
  virtual winsize clientsize(windowid window) const = 0;
  // Moves and sizes the outer rectangle; the procedure gets kMsgSize with
  // the new client size (and kMsgMove) before this returns.
  virtual void movewindow(windowid window, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual winpoint clienttoscreen(windowid window, winpoint p) const = 0;
  virtual winpoint screentoclient(windowid window, winpoint p) const = 0;
  // The top-level window under a screen point, kNoWindow when none.
  virtual windowid windowat(winpoint p) const = 0;

  // The window's own device context (valid while the window lives; its
  // surface follows the client size).
  virtual DeviceContext* dc(windowid window) = 0;
  // Adds a rectangle (null: the whole client area) to the update region; a
  // kMsgPaint follows once no other message waits.
  virtual void invalidate(windowid window, const winrect* rect, bool erase) = 0;
  // The update region's bounding rectangle; false when nothing is to paint.
  virtual bool updaterect(windowid window, winrect* rect) const = 0;
  // Takes the update region (the window counts as painted).
  virtual void validate(windowid window) = 0;

  // Menu bar: replaced whole; kNoWindow's has none. The bar is shown again
  // (owner-drawn items measured and drawn) by drawmenubar.
  virtual void setmenubar(windowid window, const menubar& bar) = 0;
  virtual void removemenubar(windowid window) = 0;
  virtual const menubar* getmenubar(windowid window) const = 0;
  virtual void drawmenubar(windowid window) = 0;
  virtual int32_t menubarheight(windowid window) const = 0;

  // Cursor: the shape shown while the pointer is over the window's client
  // area; applycursor shows a shape at once.
  virtual void setwindowcursor(windowid window, cursorshape shape) = 0;
  virtual void applycursor(cursorshape shape) = 0;
  virtual winpoint pointerposition() const = 0;
  virtual void warppointer(winpoint p) = 0;
  // Whether a key is held, as of the last message taken.
  virtual bool keydown(uint32_t key) const = 0;

  virtual void messagebox(const std::string& text, const std::string& caption, messageicon icon) = 0;

  // The desktop: its work area, the heights of a caption and a border.
  virtual winrect workarea() const = 0;
  virtual int32_t captionheight() const = 0;
  virtual int32_t borderheight() const = 0;
  virtual displaycaps displaycapabilities() const = 0;

  // Messages: the source the input loop reads, posting, and delivery to the
  // window procedure of the message's window (0 when it has none).
  virtual InputEventSource& events() = 0;
  virtual void postmessage(const winmsg& msg) = 0;
  virtual intptr_t dispatchmessage(const winmsg& msg) = 0;
  // What a window does with a message its procedure leaves alone: a system
  // command is carried out, kMsgClose destroys the window, a paint takes the
  // update region.
  virtual intptr_t defaultwindowproc(windowid window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam) = 0;
};

// The host of this process (null: none, as in a console) and the input
// source the command layer reads (the host's events while a host is set).
void setwindowhost(WindowHost* host);
WindowHost* windowhost();
void setinputsource(InputEventSource* source);
InputEventSource* inputsource();

// A message box through the program's message-box hook, else through the
// host; without either the caption and the text go to standard error (texts
// in UTF-8). The desktop program sets the hook so that the core's
// information boxes appear as its own message boxes.
void showmessagebox(const std::string& text, const std::string& caption, messageicon icon);
using messageboxhook = void (*)(const std::string& text, const std::string& caption, messageicon icon);
void setmessageboxhook(messageboxhook hook);
messageboxhook messageboxhookof();

}  // namespace qb
