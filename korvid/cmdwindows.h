// The command layer's own windows and its input loop.
//
// Besides being driven by a window front end, the core can run with windows
// of its own: a text window (command line, menus, listings) and a graphics
// window (the design), with a third class for a zoom view. They live in the
// window host of the process (platform/base/windowhost.h); without a host
// there are none, and the input loop reads the host-less input source (a
// console's keyboard). The input loop turns keys, pointer buttons and menu
// commands into the core's input characters and events.
#pragma once

#include <cstdint>

#include "platform/base/windowhost.h"

struct zwnddata_tag;

// Checks that the display can show device-independent bitmaps with more than
// 4 bits per pixel and creates the screen palette; a text (owned by the
// caller, free with delete[]) saying why the display is unfit, or null.
char* checkdisplaycaps();
// An information box with the caption "PlenorCAD Message" while the window
// front end runs, "Kelmark Message" otherwise (standard error without a
// host). The text is in the core's code page.
void showinfobox(const char* text);
// Closes the command windows (shutdown).
void closecmdwindows();

// ---- the windows
constexpr int kWindowGraphics = 1;
constexpr int kWindowText = 0;
constexpr int kWindowOther = -1;

// Registers the three classes ("Kelmark:Text", "Kelmark:Graphics",
// "Kelmark:Zoom"); false when one fails (tried again next time).
bool registerwindowclasses();
// Creates the text window (and without the window front end the graphics
// window); 0 on failure, else 1.
int createcmdwindows(const char* title);
void loadwindowfonts();
void selecttextfont(int index);
void fittextwindow(int32_t width, int32_t height);
void settextrows(int rows);
void layoutwindows();
void updategraphicssize();
int windowkind(qb::windowid window);
qb::windowid textwindowid();
qb::windowid graphicswindowid();
// The text window's device context, null while there is no text window.
qb::DeviceContext* textwindowdc();

// Text fonts: heights of fonts 0 and 1, the design-text height, the face;
// and the metrics of the selected one.
struct zwindowfonts {
  int32_t height[2];
  int32_t graphicsheight;
  char face[32];
  uint8_t loaded;
  int16_t selected;       // 0 or 1
  int32_t cellwidth;      // w
  int32_t lineheight;     // h
  int32_t ascent;
  int32_t halfdescent;
  int32_t measuredwidth[2];  // cell widths of both fonts (0: not measured)
  int32_t measuredheight[2];
};
extern zwindowfonts gwindowfonts;
qb::dcfont textfont(int index);

// Sets the title of the graphics window (or of the text window) to the
// first length bytes of text (at most 1,023, cut at a character boundary).
void setwindowtitle(bool graphics, const char* text, int length);
void getwindowoffset(int kind, int32_t* x, int32_t* y);

// ---- the input loop
enum : int {
  kInputSelect = 0,       // selection
  kInputPoint = 1,        // a point with feedback
  kInputText = 2,         // typed text
  kInputPointPlain = 3,   // a point without feedback
};

constexpr int kEventNone = 0;
constexpr int kEventRepaint = 11;

struct zinputrequest {
  int mode;
  int32_t x, y;           // the pointer (client coordinates)
  int character;          // 0..255
  int event;
  int window;             // window kind
  int columns, rows;      // text window size
  int32_t width, height;  // graphics client size plus one
};

// Waits for one character or event. At the end of input (the source has no
// more messages) the code is "UIFEOF" and nothing is returned.
void waitinputevent(zinputrequest* request);
// 1 when input waits (the value of XPENDING).
void pollinterrupt(int* pending);
// The Ctrl state of the last input event (the value of MOUSEMOD).
void getctrlstate(int* state);
// The accumulated repaint rectangle; the paint count returns to 0.
void getdamagerect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
void setcursorshape(int mode);
void setwaitcursor();
void loadcursors();
// Characters waiting to be read before any message.
void setinputtypeahead(const char* text, int length);
// The last button-down point (client pixels) and the window kind of the last
// event, which a requested pointer move may set.
void setlastbuttondown(int32_t x, int32_t y);
void getlastbuttondown(int32_t* x, int32_t* y);
void setlastwindowkind(int kind);
int lastwindowkind();
// The 8-bit character of an accent followed by a letter, else the letter.
int iaddaccenttoisochar_impl(int accent, int letter);

// ---- the window procedures
intptr_t textwindowproc(qb::windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t iKorvidGraphicsWndProc_impl(qb::windowid window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam);

// ---- exported bodies
qb::windowid iKorvidCmdWindowCreate_impl(const char* title);
void iKorvidCmdWindowFinish_impl();
// Brings the text window up to date and fills its background.
void korvidcmdwindowpaint();
struct zdoc_tag;
zdoc_tag* iKorvidGraphicsWindowInit_impl(zwnddata_tag* window);
