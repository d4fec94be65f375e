#include "korvid/cmdwindows.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/menurecords.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/dragstate.h"
#include "korvid/dragupdates.h"
#include "korvid/palette.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"
#include "korvid/settings.h"
#include "korvid/textwindow.h"
#include "korvid/windowmenus.h"
#include "platform/base/codepage.h"

zwindowfonts gwindowfonts{};

namespace {

constexpr const char* kTextClass = "Kelmark:Text";
constexpr const char* kGraphicsClass = "Kelmark:Graphics";
constexpr const char* kZoomClass = "Kelmark:Zoom";
constexpr int kTitleBytes = 1023;

const char* const kNoDestroyText =
    "You cannot destroy Kelmark windows.  Select EXIT option in Text Window to end your Kelmark "
    "session.";

struct zcmdwindowstate {
  qb::windowid text = qb::kNoWindow;
  qb::DeviceContext* textdc = nullptr;
  qb::windowid graphics = qb::kNoWindow;
  bool owngraphics = false;     // created here (not handed over by a host)
  zwnddata_tag graphicsdata{};
  qb::winrect work;
  int32_t caption = 0;
  int32_t border4 = 0;
  int lastkind = kWindowOther;
  int lastinputkind = 0;        // the kind of the last event plus one
  int16_t damage[4] = {0, 0, 0, 0};
  int paintcount = 0;
  int procevent = 0;            // set by a window procedure
  qb::winpoint downpoint;
  int downkind = kWindowOther;
  qb::winpoint lastpointer;
  std::string typeahead;
  size_t typeaheadat = 0;
  int ctrl = 0;
  int accent = 0;               // pending accent character
  bool classes = false;
  bool resizing = false;
  bool fitting = false;
  bool cursorsloaded = false;
  qb::cursorshape graphicscursor = qb::cursorshape::own;
  qb::cursorshape textcursor = qb::cursorshape::arrow;
  consolesink savedsink = nullptr;
  bool sinkset = false;
};

zcmdwindowstate gw;

qb::WindowHost* host() { return qb::windowhost(); }

bool frontend() { return getguirunning() != 0; }

void readdesktop() {
  qb::WindowHost* h = host();
  if (h == nullptr) return;
  gw.work = h->workarea();
  gw.caption = h->captionheight();
  gw.border4 = 4 * h->borderheight();
}

int settingint(const char* name, int* value) {
  const char* v = getenvsetting(name);
  if (v[0] == '\0') return 0;
  *value = std::atoi(v);
  return 1;
}

qb::winpoint clientpointer(qb::windowid window) {
  qb::WindowHost* h = host();
  if (h == nullptr || window == qb::kNoWindow) return {};
  return h->screentoclient(window, h->pointerposition());
}

bool keyheld(uint32_t key) {
  qb::WindowHost* h = host();
  return h != nullptr && h->keydown(key);
}

void refuseclose() { showinfobox(kNoDestroyText); }

void measurefont(int index) {
  qb::DeviceContext* dc = gw.textdc;
  if (dc == nullptr) return;
  const qb::dcfont previous = dc->font();
  dc->selectfont(textfont(index));
  const qb::dctextmetrics m = dc->textmetrics();
  int32_t two = 0, h = 0;
  if (m.avecharwidth > 0 && dc->textextent("  ", 2, &two, &h) && two > 0) {
    gwindowfonts.measuredwidth[index] = two / 2;
    gwindowfonts.measuredheight[index] = m.height;
  } else {
    gwindowfonts.measuredwidth[index] = 8;
    gwindowfonts.measuredheight[index] = 16;
  }
  dc->selectfont(previous);
}

// The event a message gives while the loop waits; false to go on waiting.
bool keydownevent(const qb::winmsg& msg, zinputrequest* r) {
  int code = 0;
  switch (msg.wparam) {
    case qb::kKeyEnd: code = 22; break;
    case qb::kKeyHome: code = 21; break;
    case qb::kKeyLeft: code = 8; break;
    case qb::kKeyUp: code = 31; break;
    case qb::kKeyRight: code = 28; break;
    case qb::kKeyDown: code = 10; break;
    default: break;
  }
  if (code == 0 && keyheld(qb::kKeyControl)) {
    // With Ctrl held the key is read again as if Ctrl were not: two
    // characters of their own and the accents of the next letter.
    const int c = qb::keycharacter(static_cast<uint32_t>(msg.wparam), keyheld(qb::kKeyShift));
    if (c == '!') code = 161;
    if (c == '?') code = 191;
    if (c != 0 && std::strchr("&',/:@^~`", c) != nullptr) gw.accent = c;
  }
  if (code == 0) return false;
  const qb::winpoint p = clientpointer(msg.window);
  r->x = p.x;
  r->y = p.y;
  r->character = code;
  return true;
}

void feedbackmove(int32_t x, int32_t y, int window) { dragmove(x, y, window); }

void takefeedbackaway() { dragerase(); }

bool charevent(const qb::winmsg& msg, zinputrequest* r) {
  int c = static_cast<int>(msg.wparam & 0xFF);
  const bool ctrl = keyheld(qb::kKeyControl);
  gw.ctrl = ctrl ? 1 : 0;
  if (ctrl) {
    int event = 0;
    menuaccelerator(c, true, &event);
    if (event == kEventMenuKey) {
      r->character = ' ';
      r->event = event;
      return true;
    }
  }
  if (c == 9) {
    c = keyheld(qb::kKeyShift) ? 31 : 10;
  } else if (gw.accent != 0) {
    const int accent = gw.accent;
    gw.accent = 0;
    if (c < 32) return false;
    c = iaddaccenttoisochar_impl(accent, c);
  } else {
    switch (c) {
      case 1: c = 22; break;
      case 2: c = 24; break;
      case 5: c = 26; break;
      case 6: c = 25; break;
      case 8: c = 127; break;
      case 10:
      case 13: c = 3; break;
      case 14: c = 23; break;
      case 21: c = 20; break;
      case 24: c = 28; break;
      case 25: c = 8; break;
      case 27: c = 29; break;
      default: break;
    }
  }
  const qb::winpoint p = clientpointer(gw.graphics);
  r->x = p.x;
  r->y = p.y;
  r->character = c;
  gw.downpoint = p;
  gw.downkind = kWindowGraphics;
  return true;
}

bool buttonevent(const qb::winmsg& msg, int button, int mode, zinputrequest* r) {
  const bool shift = (msg.wparam & qb::kModShift) != 0;
  r->event = button + (shift ? 3 : 0);
  r->x = qb::xparam(msg.lparam);
  r->y = qb::yparam(msg.lparam);
  const int kind = windowkind(msg.window);
  if (kind == kWindowGraphics || mode != kInputSelect) {
    r->character = 3;
    gw.ctrl = (msg.wparam & qb::kModControl) != 0 ? 1 : 0;
    gw.downpoint = {r->x, r->y};
    gw.downkind = kind;
  } else {
    static const char kLetters[] = "LPC";
    r->character = kLetters[button - 1];
    r->event = kEventNone;
  }
  return true;
}

bool commandevent(const qb::winmsg& msg, zinputrequest* r) {
  int event = 0, accept = 0;
  menucommand(qb::loword(msg.wparam), &event, &accept);
  if (event == 0) return false;
  r->character = ' ';
  r->event = event;
  if (accept != 0) {
    r->event = 1;
    r->character = 3;
    r->window = kWindowText;
    int32_t x = 0, y = 0;
    celltopixel(false, gettextrow(), commandcolumn(), &x, &y);
    r->x = x;
    r->y = y;
  }
  return true;
}

bool syscommandevent(const qb::winmsg& msg) {
  qb::WindowHost* h = host();
  if (qb::syscommandof(msg.wparam) == qb::kSysClose) {
    refuseclose();
    return false;
  }
  // Back from a minimised window the pointer returns to the feedback.
  if (qb::syscommandof(msg.wparam) == qb::kSysMinimize && rubberactive())
    setwarp(0, grubber.anchorx, grubber.anchory);
  if (h != nullptr) h->defaultwindowproc(msg.window, msg.message, msg.wparam, msg.lparam);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- accents

int iaddaccenttoisochar_impl(int accent, int letter) {
  struct pair {
    char letter;
    uint8_t result;
  };
  struct row {
    char accent;
    pair pairs[15];
  };
  static const row kRows[] = {
      {'&', {{'A', 198}, {'a', 230}, {'o', 156}, {'s', 223}}},
      {'\'', {{'A', 193}, {'D', 208}, {'E', 201}, {'I', 205}, {'O', 211}, {'U', 218}, {'Y', 221},
              {'a', 225}, {'d', 240}, {'e', 233}, {'i', 237}, {'o', 243}, {'u', 250}, {'y', 253}}},
      {',', {{'C', 199}, {'c', 231}}},
      {'/', {{'O', 216}, {'c', 162}, {'o', 248}}},
      {':', {{'A', 196}, {'E', 203}, {'I', 207}, {'O', 214}, {'U', 220}, {'Y', 159}, {'a', 228},
             {'e', 235}, {'i', 239}, {'o', 246}, {'u', 252}, {'y', 255}}},
      {'@', {{'A', 197}, {'a', 229}}},
      {'^', {{'A', 194}, {'E', 202}, {'I', 206}, {'O', 212}, {'U', 219}, {'a', 226}, {'e', 234},
             {'i', 238}, {'o', 244}, {'u', 251}}},
      {'`', {{'A', 192}, {'E', 200}, {'I', 204}, {'O', 210}, {'U', 217}, {'a', 224}, {'e', 232},
             {'i', 236}, {'o', 242}, {'u', 249}}},
      {'~', {{'A', 195}, {'N', 209}, {'O', 213}, {'a', 227}, {'n', 241}, {'o', 245}}},
  };
  for (const row& r : kRows) {
    if (r.accent != accent) continue;
    for (const pair& p : r.pairs)
      if (p.letter != 0 && p.letter == letter) return p.result;
  }
  return letter;
}

// ---------------------------------------------------------------- display

char* checkdisplaycaps() {
  qb::displaycaps caps;  // the in-memory raster: full colour
  if (host() != nullptr) caps = host()->displaycapabilities();
  const char* who = frontend() ? "PlenorCAD" : "Kelmark";
  std::string text;
  if (!caps.dibs || !caps.dibtodevice)
    text = std::string(who) + " will not work properly\non this system since it does\nnot support DIB's or Pixmaps";
  if (caps.bitsperpixel <= 4)
    text = frontend() ? "PlenorCAD will not support\nGraphics Tools on this system\nsince it does not support\na Color Palette"
                      : "Kelmark will not support\nColor Pack on this system\nsince it does not support\na Color Palette";
  ensurescreenpalette();
  resetcolors();
  if (text.empty()) return nullptr;
  char* out = new char[text.size() + 1];
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

void showinfobox(const char* text) {
  qb::showmessagebox(qb::toutf8(text != nullptr ? text : ""),
                     frontend() ? "PlenorCAD Message" : "Kelmark Message", qb::messageicon::information);
}

// ---------------------------------------------------------------- windows

bool registerwindowclasses() {
  qb::WindowHost* h = host();
  if (h == nullptr) return false;
  if (gw.classes && h->isclassregistered(kTextClass)) return true;
  qb::windowclassinfo text;
  text.name = kTextClass;
  text.proc = textwindowproc;
  text.cursor = qb::cursorshape::arrow;
  text.style = qb::kClassNoClose | qb::kClassOwnDC;
  qb::windowclassinfo graphics;
  graphics.name = kGraphicsClass;
  graphics.proc = iKorvidGraphicsWndProc_impl;
  graphics.cursor = qb::cursorshape::own;
  graphics.style = qb::kClassNoClose | qb::kClassOwnDC | qb::kClassRedrawOnSize;
  qb::windowclassinfo zoom = graphics;
  zoom.name = kZoomClass;
  gw.classes = h->registerclass(text) && h->registerclass(graphics) && h->registerclass(zoom);
  return gw.classes;
}

qb::windowid textwindowid() { return gw.text; }
qb::windowid graphicswindowid() { return gw.graphics; }
qb::DeviceContext* textwindowdc() { return gw.text != qb::kNoWindow ? gw.textdc : nullptr; }

int windowkind(qb::windowid window) {
  if (window == qb::kNoWindow) return kWindowOther;
  if (window == gw.text) return kWindowText;
  if (window == gw.graphics) return kWindowGraphics;
  return kWindowOther;
}

qb::dcfont textfont(int index) {
  qb::dcfont f;
  f.height = gwindowfonts.height[index == 1 ? 1 : 0];
  f.width = f.height / 2;
  f.face = gwindowfonts.face;
  return f;
}

void loadwindowfonts() {
  readdesktop();
  // (A work area of 480 pixels or less once needed a font file of its own;
  // any font of the asked height serves here.)
  int h = 0;
  if (!settingint("MENUFONTHEIGHT", &h) || h <= 0) {
    const int b = gw.work.height() - gw.caption - gw.border4;
    if (b / 40 <= 10)
      h = 11;
    else if (b / 40 < 15 && b > 500)
      h = 15;
    else
      h = b / 40;
  }
  int g = 0;
  if (!settingint("GRAPHICSFONTHEIGHT", &g) || g <= 0) g = h;
  gwindowfonts.height[0] = h;
  gwindowfonts.height[1] = static_cast<int32_t>(h * 0.8);
  gwindowfonts.graphicsheight = g;
  const char* face = getenvsetting("MENUFONTNAME");
  if (face[0] == '\0') face = "monospace";
  const size_t n = qb::wholechars(face, std::strlen(face), sizeof gwindowfonts.face - 1);
  std::memcpy(gwindowfonts.face, face, n);
  gwindowfonts.face[n] = '\0';
  gwindowfonts.loaded = 1;
}

void selecttextfont(int index) {
  index = index == 1 ? 1 : 0;
  gwindowfonts.selected = static_cast<int16_t>(index);
  qb::DeviceContext* dc = gw.textdc;
  if (dc == nullptr) return;
  dc->selectfont(textfont(index));
  const qb::dctextmetrics m = dc->textmetrics();
  int32_t two = 0, h = 0;
  if (m.avecharwidth > 0 && dc->textextent("  ", 2, &two, &h) && two > 0) {
    gwindowfonts.cellwidth = two / 2;
    gwindowfonts.lineheight = m.height;
    gwindowfonts.ascent = m.ascent;
    gwindowfonts.halfdescent = m.descent / 2;
  } else {
    gwindowfonts.cellwidth = 8;
    gwindowfonts.lineheight = 16;
    gwindowfonts.ascent = 3;
    gwindowfonts.halfdescent = 3;
  }
  gwindowfonts.measuredwidth[index] = gwindowfonts.cellwidth;
  gwindowfonts.measuredheight[index] = gwindowfonts.lineheight;
}

void fittextwindow(int32_t width, int32_t height) {
  qb::WindowHost* h = host();
  if (gw.fitting || h == nullptr || gw.text == qb::kNoWindow || gwindowfonts.measuredwidth[0] <= 0) return;
  gw.fitting = true;
  const qb::winsize client = h->clientsize(gw.text);
  if (width == 0) width = client.width;
  if (height == 0) height = client.height;
  constexpr int kColumns = 90;
  const int font = (width - 20) / gwindowfonts.measuredwidth[0] >= kColumns ? 0 : 1;
  if (gwindowfonts.measuredwidth[1] <= 0) measurefont(1);
  selecttextfont(font);
  const int32_t w = gwindowfonts.cellwidth, lh = gwindowfonts.lineheight;
  int rows = (height - 4) / lh + 2;
  rows = rows < 8 ? 8 : rows > 40 ? 40 : rows;
  settextsize(kColumns, rows);
  gcmdoptions.columns = kColumns;
  gcmdoptions.lines = static_cast<int16_t>(rows);
  const int32_t cw = kColumns * w + 20, chgt = (rows - 1) * lh + 3;
  if (client.width != cw || client.height != chgt) {
    const qb::winrect r = h->windowrect(gw.text);
    const int32_t framew = r.width() - client.width, frameh = r.height() - client.height;
    gw.resizing = true;
    h->movewindow(gw.text, r.left, r.top, cw + framew, chgt + frameh);
    gw.resizing = false;
    h->invalidate(gw.text, nullptr, true);
    requesttextscroll(1);
  }
  gw.fitting = false;
}

void settextrows(int rows) {
  if (gw.text == qb::kNoWindow) return;
  fittextwindow(0, (rows - 2) * gwindowfonts.lineheight + 4);
}

void layoutwindows() {
  qb::WindowHost* h = host();
  if (h == nullptr || gw.text == qb::kNoWindow) return;
  readdesktop();
  const qb::winrect r = h->windowrect(gw.text);
  gw.resizing = true;
  h->movewindow(gw.text, gw.work.left, gw.work.top, r.width(), r.height());
  gw.resizing = false;
  fittextwindow(0, 0);
  if (gw.graphics != qb::kNoWindow && gw.owngraphics) {
    const qb::winrect t = h->windowrect(gw.text);
    h->movewindow(gw.graphics, gw.work.left, t.bottom, t.width(), gw.work.bottom - t.bottom);
  }
}

void updategraphicssize() {
  qb::WindowHost* h = host();
  if (h == nullptr || gw.graphics == qb::kNoWindow) return;
  const qb::winsize s = h->clientsize(gw.graphics);
  gw.graphicsdata.width = s.width + 1;
  gw.graphicsdata.height = s.height + 1;
  zview_tag* view = getcurview();
  if (view != nullptr && view->screenstate != nullptr) {
    view->screenstate->wnd.width = s.width + 1;
    view->screenstate->wnd.height = s.height + 1;
  }
}

int createcmdwindows(const char* title) {
  qb::WindowHost* h = host();
  if (!registerwindowclasses()) return 0;
  readdesktop();
  int fh = 0;
  int32_t height = 0;
  if (settingint("MENUFONTHEIGHT", &fh) && fh > 0)
    height = 8 * fh + gw.border4 + gw.caption;
  else
    height = gw.caption + ((gw.work.height() - gw.caption - gw.border4) / 40) * 8 + gw.border4;
  const std::string t = qb::toutf8(title != nullptr ? title : "");
  gw.text = h->createwindow(kTextClass, t, gw.work.left, gw.work.top, gw.work.width() + 1, height);
  if (gw.text == qb::kNoWindow) return 0;
  gw.textdc = h->dc(gw.text);
  resetmenubar();
  h->showwindow(gw.text, true);
  if (!frontend()) {
    const qb::winrect r = h->windowrect(gw.text);
    gw.graphics = h->createwindow(kGraphicsClass, "Kelmark", gw.work.left, r.bottom, r.width(),
                                  gw.work.bottom - r.bottom);
    if (gw.graphics == qb::kNoWindow) return 0;
    gw.owngraphics = true;
    h->showwindow(gw.graphics, true);
    gw.graphicsdata = zwnddata_tag{};
    gw.graphicsdata.dc = h->dc(gw.graphics);
    gw.graphicsdata.window = gw.graphics;
    gw.graphicsdata.shown = 1;
    updategraphicssize();
    setoutputtarget(&gw.graphicsdata, gw.graphicsdata.dc);
    ensurescreenpalette();
  }
  if (gw.textdc != nullptr) gw.textdc->settextalign(qb::dcalign::top);
  setbackgroundcolorvalue(qb::rgbcolor(0, 0, 0));
  resetcolors();
  return 1;
}

void closecmdwindows() {
  qb::WindowHost* h = host();
  if (gw.sinkset) {
    setconsolesink(gw.savedsink);
    gw.sinkset = false;
  }
  freemenubitmaps();
  if (h == nullptr) return;
  if (gw.text != qb::kNoWindow) {
    h->removemenubar(gw.text);
    const qb::windowid text = gw.text;
    gw.text = qb::kNoWindow;
    gw.textdc = nullptr;
    h->destroywindow(text);
  }
  if (gw.graphics != qb::kNoWindow && gw.owngraphics) {
    if (getoutputwindow() == &gw.graphicsdata) setoutputtarget(nullptr, nullptr);
    const qb::windowid g = gw.graphics;
    gw.graphics = qb::kNoWindow;
    gw.owngraphics = false;
    h->destroywindow(g);
  }
}

void setwindowtitle(bool graphics, const char* text, int length) {
  qb::WindowHost* h = host();
  const qb::windowid w = graphics ? gw.graphics : gw.text;
  if (h == nullptr || w == qb::kNoWindow || text == nullptr) return;
  if (length < 0) length = 0;
  // The title holds at most 1,023 bytes; a longer one is cut between
  // characters.
  const size_t n = qb::wholechars(text, static_cast<size_t>(length), kTitleBytes);
  h->settitle(w, qb::toutf8(std::string(text, n)));
}

void getwindowoffset(int /*kind*/, int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
}

// ---------------------------------------------------------------- cursors

void loadcursors() { gw.cursorsloaded = true; }

// The cursors of a wait in the mode; while a rubber band is active the wait
// is one for a point with feedback (unless it takes a point without) and
// the feedback is made ready. The mode the wait runs in.
int cursorsforwait(int mode) {
  qb::WindowHost* h = host();
  const bool rubber = rubberactive();
  if (rubber) {
    if (mode != kInputPointPlain) mode = kInputPoint;
    beginrubber();
    if ((grubber.kind == 0 && grubber.count > 0) || ((grubber.kind == 4 || grubber.kind == 5) && grubber.warpcount != 0))
      setwarp(0, grubber.anchorx, grubber.anchory);
  } else if (mode != kInputPoint) {
    grubber.count = 0;
  }
  if (mode == kInputPoint)
    gw.graphicscursor = rubber ? qb::cursorshape::own : qb::cursorshape::size;
  else if (mode == kInputText)
    gw.graphicscursor = qb::cursorshape::ibeam;
  else
    gw.graphicscursor = qb::cursorshape::own;
  gw.textcursor = mode == kInputText ? qb::cursorshape::ibeam : qb::cursorshape::arrow;
  if (h == nullptr) return mode;
  if (gw.graphics != qb::kNoWindow) h->setwindowcursor(gw.graphics, gw.graphicscursor);
  if (gw.text != qb::kNoWindow) h->setwindowcursor(gw.text, gw.textcursor);
  const qb::windowid over = h->windowat(h->pointerposition());
  if (over != qb::kNoWindow && over == gw.graphics) h->applycursor(gw.graphicscursor);
  if (over != qb::kNoWindow && over == gw.text) h->applycursor(gw.textcursor);
  return mode;
}

void setcursorshape(int mode) { cursorsforwait(mode); }

void setwaitcursor() {
  qb::WindowHost* h = host();
  if (h == nullptr) return;
  if (gw.graphics != qb::kNoWindow) h->setwindowcursor(gw.graphics, qb::cursorshape::wait);
  if (gw.text != qb::kNoWindow) h->setwindowcursor(gw.text, qb::cursorshape::wait);
  h->applycursor(qb::cursorshape::wait);
}

// ---------------------------------------------------------------- input

void setinputtypeahead(const char* text, int length) {
  gw.typeahead.assign(text, length > 0 ? static_cast<size_t>(length) : 0);
  gw.typeaheadat = 0;
}

void getctrlstate(int* state) { *state = gw.ctrl; }

void setlastbuttondown(int32_t x, int32_t y) { gw.downpoint = {x, y}; }

void getlastbuttondown(int32_t* x, int32_t* y) {
  *x = gw.downpoint.x;
  *y = gw.downpoint.y;
}

void setlastwindowkind(int kind) { gw.lastkind = kind; }

int lastwindowkind() { return gw.lastkind; }

void getdamagerect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
  *left = gw.damage[0];
  *top = gw.damage[1];
  *right = gw.damage[2];
  *bottom = gw.damage[3];
  gw.paintcount = 0;
}

void waitinputevent(zinputrequest* r) {
  qb::WindowHost* h = host();
  settextentry(r->mode == kInputText);
  if (r->mode != kInputText && h != nullptr && gw.text != qb::kNoWindow) h->drawmenubar(gw.text);
  flushtextrun();
  const bool feedback = rubberactive();
  r->mode = cursorsforwait(r->mode);
  highlightcursor();

  r->x = r->y = 0;
  r->character = 0;
  r->event = kEventNone;
  r->window = kWindowOther;
  bool got = false;
  if (gw.typeaheadat < gw.typeahead.size()) {
    r->character = static_cast<unsigned char>(gw.typeahead[gw.typeaheadat++]);
    got = true;
  }
  qb::InputEventSource* source = qb::inputsource();
  while (!got) {
    qb::winmsg msg;
    warpcursor();
    if (source == nullptr || !source->waitmessage(&msg)) {
      // The end of input ends the read; it never waits for ever.
      setmsg("UIFEOF");
      return;
    }
    const int kind = windowkind(msg.window);
    gw.lastkind = kind;
    r->window = kind;
    switch (msg.message) {
      case qb::kMsgKeyDown:
        got = keydownevent(msg, r);
        break;
      case qb::kMsgChar:
        if (r->mode == kInputPoint) takefeedbackaway();
        got = charevent(msg, r);
        break;
      case qb::kMsgCommand:
        got = commandevent(msg, r);
        break;
      case qb::kMsgSysCommand:
        got = syscommandevent(msg);
        break;
      case qb::kMsgMouseMove:
        gw.lastpointer = {qb::xparam(msg.lparam), qb::yparam(msg.lparam)};
        if (r->mode == kInputPoint && kind != kWindowOther)
          feedbackmove(gw.lastpointer.x, gw.lastpointer.y, kind == kWindowGraphics ? 1 : 0);
        break;
      case qb::kMsgLButtonDown:
      case qb::kMsgRButtonDown:
      case qb::kMsgMButtonDown: {
        if (r->mode == kInputPoint) takefeedbackaway();
        const int button = msg.message == qb::kMsgLButtonDown ? 1 : msg.message == qb::kMsgRButtonDown ? 2 : 3;
        got = buttonevent(msg, button, r->mode, r);
        break;
      }
      default:
        gw.procevent = 0;
        if (h != nullptr) h->dispatchmessage(msg);
        if (gw.procevent != 0) {
          r->event = gw.procevent;
          got = true;
        }
        break;
    }
  }
  gw.lastinputkind = r->window + 1;
  if (r->event == kEventRepaint || r->event == 12) r->window = kWindowGraphics;
  if (r->mode == kInputPoint && feedback) {
    takefeedbackaway();
    endrubber();
  }
  r->columns = gtextwindow.columns;
  r->rows = gtextwindow.rows;
  updategraphicssize();
  r->width = gw.graphicsdata.width;
  r->height = gw.graphicsdata.height;
  if (r->character == 3 || r->event == kEventMenuCommand || (r->mode == kInputPointPlain && r->character == '?'))
    setwaitcursor();
}

void pollinterrupt(int* pending) {
  *pending = 0;
  if (gw.typeaheadat < gw.typeahead.size()) {
    *pending = 1;
    return;
  }
  qb::InputEventSource* source = qb::inputsource();
  qb::WindowHost* h = host();
  qb::winmsg msg;
  while (source != nullptr && source->peekmessage(&msg, false)) {
    switch (msg.message) {
      case qb::kMsgSetFocus:
      case qb::kMsgKillFocus:
      case qb::kMsgActivate:
      case qb::kMsgPaint:
      case qb::kMsgChar:
      case qb::kMsgMouseMove:
      case qb::kMsgLButtonDown:
      case qb::kMsgRButtonDown:
      case qb::kMsgMButtonDown:
        *pending = 1;
        return;
      case qb::kMsgSysCommand:
        source->peekmessage(&msg, true);
        if (qb::syscommandof(msg.wparam) == qb::kSysClose) {
          refuseclose();
          break;
        }
        *pending = 1;
        return;
      case qb::kMsgClose:
      case qb::kMsgDestroy:
        source->peekmessage(&msg, true);
        refuseclose();
        break;
      default:
        source->peekmessage(&msg, true);
        if (h != nullptr) h->defaultwindowproc(msg.window, msg.message, msg.wparam, msg.lparam);
        break;
    }
  }
}

// ---------------------------------------------------------------- procedures

intptr_t textwindowproc(qb::windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  qb::WindowHost* h = host();
  if (h == nullptr) return 0;
  if (gw.resizing && message != qb::kMsgCreate) return h->defaultwindowproc(window, message, wparam, lparam);
  switch (message) {
    case qb::kMsgCreate:
      h->invalidate(window, nullptr, true);
      return 0;
    case qb::kMsgMove: {
      // The text window stays where the command layer put it.
      const qb::winrect r = h->windowrect(window);
      if (r.left != gw.work.left || r.top != gw.work.top) {
        gw.resizing = true;
        h->movewindow(window, gw.work.left, gw.work.top, r.width(), r.height());
        gw.resizing = false;
      }
      return 0;
    }
    case qb::kMsgSize:
      if (wparam != qb::kSizeMinimized && window == gw.text)
        fittextwindow(qb::loword(static_cast<uintptr_t>(lparam)), qb::hiword(static_cast<uintptr_t>(lparam)));
      return 0;
    case qb::kMsgPaint:
      if (window == gw.text) redrawtext();
      h->validate(window);
      return 0;
    case qb::kMsgSetCursor:
      if (qb::loword(static_cast<uintptr_t>(lparam)) == qb::kHitClient ||
          (gtextwindow.textentry != 0 && qb::loword(static_cast<uintptr_t>(lparam)) == qb::kHitMenu))
        h->applycursor(gw.textcursor);
      return 1;
    case qb::kMsgMeasureItem: {
      auto* m = reinterpret_cast<qb::ownermeasureitem*>(lparam);
      m->width = measuretitleitem(gw.textdc, h->clientsize(window).width, 16);
      m->height = 0;
      return 1;
    }
    case qb::kMsgDrawItem: {
      auto* d = reinterpret_cast<qb::ownerdrawitem*>(lparam);
      int32_t marker = 0;
      if (gtextwindow.markershown != 0) {
        int32_t y = 0;
        celltopixel(false, 1, gtextwindow.markercolumn, &marker, &y);
      }
      drawtitleitem(d->dc, d->rect, marker, d->rect.width(), 18 * gwindowfonts.cellwidth);
      return 1;
    }
    case qb::kMsgSysCommand:
      if (qb::syscommandof(wparam) == qb::kSysClose) {
        refuseclose();
        return 0;
      }
      if (qb::syscommandof(wparam) == qb::kSysSize) {
        h->removemenubar(window);
        gw.resizing = true;
        h->defaultwindowproc(window, message, wparam, lparam);
        gw.resizing = false;
        const qb::winsize s = h->clientsize(window);
        fittextwindow(s.width, s.height);
        h->invalidate(window, nullptr, true);
        rebuildmenubar();
        return 0;
      }
      return h->defaultwindowproc(window, message, wparam, lparam);
    case qb::kMsgClose:
      refuseclose();
      return 0;
    case qb::kMsgQueryNewPalette:
    case qb::kMsgPaletteChanged:
      if (gw.textdc != nullptr) ensurescreenpalette();
      return 1;
    default:
      return h->defaultwindowproc(window, message, wparam, lparam);
  }
}

intptr_t iKorvidGraphicsWndProc_impl(qb::windowid window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam) {
  qb::WindowHost* h = host();
  if (h == nullptr) return 0;
  switch (message) {
    case qb::kMsgCreate:
      h->invalidate(window, nullptr, false);
      return 0;
    case qb::kMsgSize:
      if (window == gw.graphics) updategraphicssize();
      return 0;
    case qb::kMsgPaint: {
      qb::winrect r;
      const bool damaged = h->updaterect(window, &r);
      h->validate(window);
      zwnddata_tag* out = getoutputwindow();
      if (!damaged || out == nullptr || out->window != window) return 0;
      // The damage is cleared to the background; the picture comes back
      // from the plot layer's redraw of the rectangle.
      if (qb::DeviceContext* dc = getoutputdc()) {
        // The feedback may have left exclusive-or drawing on.
        const qb::dcrop rop = dc->rop();
        dc->setrop(qb::dcrop::copy);
        dc->fillrect({r.left, r.top, r.right, r.bottom}, backgroundcolor());
        dc->setrop(rop);
      }
      dragredrawclipped(windowkind(window) == kWindowGraphics ? 1 : 0, {r.left, r.top, r.right, r.bottom});
      if (gw.paintcount > 0) {
        if (r.left < gw.damage[0]) gw.damage[0] = static_cast<int16_t>(r.left);
        if (r.top < gw.damage[1]) gw.damage[1] = static_cast<int16_t>(r.top);
        if (r.right > gw.damage[2]) gw.damage[2] = static_cast<int16_t>(r.right);
        if (r.bottom > gw.damage[3]) gw.damage[3] = static_cast<int16_t>(r.bottom);
      } else {
        gw.damage[0] = static_cast<int16_t>(r.left);
        gw.damage[1] = static_cast<int16_t>(r.top);
        gw.damage[2] = static_cast<int16_t>(r.right);
        gw.damage[3] = static_cast<int16_t>(r.bottom);
      }
      ++gw.paintcount;
      gw.procevent = kEventRepaint;
      return 0;
    }
    case qb::kMsgSetCursor:
      if (qb::loword(static_cast<uintptr_t>(lparam)) == qb::kHitClient) {
        h->applycursor(gw.graphicscursor);
        return 1;
      }
      return 0;
    case qb::kMsgQueryNewPalette:
    case qb::kMsgPaletteChanged:
      if (windowkind(window) == kWindowGraphics) ensurescreenpalette();
      return 1;
    case qb::kMsgMouseWheel:
      return 0;
    case qb::kMsgClose:
      if (window == gw.graphics) {
        refuseclose();
        return 0;
      }
      return h->defaultwindowproc(window, message, wparam, lparam);
    default:
      return h->defaultwindowproc(window, message, wparam, lparam);
  }
}

// ---------------------------------------------------------------- exports

qb::windowid iKorvidCmdWindowCreate_impl(const char* title) {
  zwnddata_tag* savedwindow = getoutputwindow();
  qb::DeviceContext* saveddc = getoutputdc();
  loadcursors();
  if (gwindowfonts.loaded == 0) loadwindowfonts();
  if (createcmdwindows(title) == 0) std::exit(1);
  measurefont(0);
  measurefont(1);
  selecttextfont(0);
  inittextbuffer();
  layoutwindows();
  resetrootmenu();
  gwork->quitrequest = 0;
  if (gw.owngraphics) {
    savedwindow = &gw.graphicsdata;
    saveddc = gw.graphicsdata.dc;
  }
  setoutputtarget(savedwindow, saveddc);
  if (!gw.sinkset) {
    gw.savedsink = setconsolesink(textwindowsink);
    gw.sinkset = true;
  }
  resettextwindow();
  cleartextbuffer();
  return gw.text;
}

void korvidcmdwindowpaint() {
  qb::WindowHost* h = host();
  if (h == nullptr || gw.text == qb::kNoWindow || gw.textdc == nullptr) return;
  // What the window still owes from its creation is drawn now, over a
  // cleared background, so that nothing of the desktop shows through until
  // the first event arrives.
  const qb::winsize s = h->clientsize(gw.text);
  gw.textdc->fillrect({0, 0, s.width, s.height}, qb::rgbcolor(0, 0, 0));
  redrawtext();
  h->validate(gw.text);
}

void iKorvidCmdWindowFinish_impl() {
  const int mode = getguirunning();
  if (gwork->scanpos >= gwork->nextcmdlen && (mode == 2 || mode == 3)) closecmdwindows();
  if (gw.sinkset) {
    setconsolesink(gw.savedsink);
    gw.sinkset = false;
  }
  gw.text = qb::kNoWindow;
  gw.textdc = nullptr;
  setupcurrplot();
}

zdoc_tag* iKorvidGraphicsWindowInit_impl(zwnddata_tag* window) {
  setupcurrplot();
  if (window == nullptr) return getcurdoc();
  setoutputtarget(window, window->dc);
  qb::WindowHost* h = host();
  if (h != nullptr && window->window != qb::kNoWindow) {
    gw.graphics = window->window;
    gw.owngraphics = false;
    h->invalidate(window->window, nullptr, true);
  }
  if (h != nullptr && window->window != qb::kNoWindow) {
    const qb::winsize s = h->clientsize(window->window);
    window->width = s.width + 1;
    window->height = s.height + 1;
  }
  gcmddrag.lastx = kNoDragPosition;
  gcmddrag.lasty = kNoDragPosition;
  window->shown = 1;
  // The design is on a window now: highlighting and redrawing reach it.
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) doc->displayed = 1;
  return doc;
}
