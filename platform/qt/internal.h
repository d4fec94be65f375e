// Shared state of the desktop layer's sources; not for front-end code.
#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/rasterdc.h"
#include "platform/qt/hooks.h"
#include "platform/qt/window.h"

namespace qb::desk {

// The widget of a drawing window: shows the retained picture.
class SurfaceWidget : public QWidget {
 public:
  explicit SurfaceWidget(QWidget* parent);
  std::shared_ptr<rastersurface> surface;
  QImage image;  // a view of surface's pixels

 protected:
  void paintEvent(QPaintEvent* event) override;
};

struct windowstate {
  QPointer<QWidget> widget;
  bool drawing = false;
  Window* parent = nullptr;
  bool hasupdate = false;
  bool erase = false;
  winrect update;
  int32_t width = 0, height = 0;   // the size the procedure was told
  winpoint origin;                 // the position the procedure was told
  bool trackleave = false;
  bool destroying = false;
  bool placing = false;            // the layer moves the widget: Qt's echoes are ignored
  std::vector<Window*> children;
};

// The message being dispatched: what Default() needs to hand a Qt event
// back to Qt.
struct dispatchrecord {
  Window* window;
  winmsg msg;
  QObject* object = nullptr;     // the Qt event's receiver, when the message came from one
  QEvent* event = nullptr;
  bool qtdone = false;
  dispatchrecord* outer = nullptr;
};
dispatchrecord* currentdispatch();

// Calls the window procedure with a record of the message (and its Qt event).
intptr_t dispatchto(Window* w, const winmsg& msg, QObject* object = nullptr, QEvent* event = nullptr);
// Key state, pre-translation and dispatch of a queued or input message;
// false when pre-translation took it.
bool deliverqueued(const winmsg& msg, QObject* object = nullptr, QEvent* event = nullptr);
// The application's pre-translation, else the walk up the windows.
bool pretranslate(winmsg& msg);
void notekeystate(const winmsg& msg);
// The modifier keys as an input event reports them.
void notemodifiers(bool shift, bool control, bool alt);

// Painting: windows wait in a list until no posted message is left.
void schedulepaint(Window* w);
void unschedulepaint(Window* w);
void wake();

// Widgets of windows (and the inner widgets of controls) to their windows.
void mapwidget(QObject* object, Window* w);
void unmapwidget(QObject* object);
Window* windowofobject(const QObject* object);
// The filter that turns Qt events into messages.
QObject* bridgefilter();

// Timers, capture and focus forget a window that goes.
void forgetwindow(Window* w);
// True while the layer itself moves Qt's focus (its focus events are echoes).
bool settingfocus();

// Qt key codes to ours, and the characters of a key event.
uint32_t keycodeof(int qtkey, Qt::KeyboardModifiers mods);

// Fonts: a request to a Qt font ("MS Shell Dlg" and the other CJK dialog
// faces become a CJK sans).
// Drawing keeps glyphs aliased (exact pixels); controls may smooth them.
QFont qfontof(const dcfont& font, bool aliased = true);
std::string mapfontface(const std::string& face);

// The application's wait cursor and the pointer hook.
const winpoint* cursorposhook();
QWidget* cursorwidget();
void setcursorwidget(QWidget* w);

// Hooks, read by the dialogs and menus.
const messageboxhookfn& messageboxhook();
const modalhookfn& modalhook();
const filedialoghookfn& filedialoghook();
const popupmenuhookfn& popupmenuhook();

}  // namespace qb::desk
