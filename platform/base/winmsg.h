// Window messages, key codes and the small geometry types they carry.
//
// The command layer and the window hosts speak one message record: the
// window it is for, a message number, two parameters, a time stamp and the
// pointer position in screen coordinates. Numbers, key codes, button flags
// and system commands keep the values the core was written against, so that
// a host of any toolkit can hand the core exactly what it expects. Window
// handles are plain ids (0: none).
#pragma once

#include <cstdint>

namespace qb {

using windowid = uint32_t;
constexpr windowid kNoWindow = 0;

struct winpoint {
  int32_t x = 0;
  int32_t y = 0;
};

// right and bottom excluded
struct winrect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

struct winsize {
  int32_t width = 0;
  int32_t height = 0;
};

struct winmsg {
  windowid window = kNoWindow;
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  uint32_t time = 0;      // milliseconds, as the host counts them
  winpoint pt;            // pointer position in screen coordinates
};

// ---- parameter packing: two 16-bit halves of a 32-bit word
constexpr uint16_t loword(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t hiword(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr intptr_t makelparam(int lo, int hi) {
  return static_cast<intptr_t>(static_cast<uint32_t>((static_cast<uint32_t>(lo) & 0xFFFF) |
                                                     ((static_cast<uint32_t>(hi) & 0xFFFF) << 16)));
}
constexpr uintptr_t makewparam(int lo, int hi) { return static_cast<uintptr_t>(makelparam(lo, hi)); }
// Pointer coordinates packed into a parameter are signed 16-bit values.
constexpr int32_t xparam(intptr_t lp) { return static_cast<int16_t>(loword(static_cast<uintptr_t>(lp))); }
constexpr int32_t yparam(intptr_t lp) { return static_cast<int16_t>(hiword(static_cast<uintptr_t>(lp))); }

// ---- message numbers
enum : uint32_t {
  kMsgNull = 0x0000,
  kMsgCreate = 0x0001,
  kMsgDestroy = 0x0002,
  kMsgMove = 0x0003,
  kMsgSize = 0x0005,          // wparam size kind, lparam client width | height << 16
  kMsgActivate = 0x0006,
  kMsgSetFocus = 0x0007,
  kMsgKillFocus = 0x0008,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgEraseBackground = 0x0014,
  kMsgShowWindow = 0x0018,
  kMsgSetCursor = 0x0020,     // lparam: hit-test code | message << 16
  kMsgDrawItem = 0x002B,      // lparam: ownerdrawitem*
  kMsgMeasureItem = 0x002C,   // lparam: ownermeasureitem*
  kMsgWindowPosChanging = 0x0046,
  kMsgKeyDown = 0x0100,       // wparam key code
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,          // wparam character
  kMsgSysKeyDown = 0x0104,
  kMsgSysKeyUp = 0x0105,
  kMsgSysChar = 0x0106,
  kMsgCommand = 0x0111,       // loword(wparam) command identifier
  kMsgSysCommand = 0x0112,    // wparam system command
  kMsgMouseMove = 0x0200,     // wparam button flags, lparam client x | y << 16
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgLButtonDblClk = 0x0203,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgRButtonDblClk = 0x0206,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMButtonDblClk = 0x0209,
  kMsgMouseWheel = 0x020A,
  kMsgSizing = 0x0214,
  kMsgEnterSizeMove = 0x0231,
  kMsgExitSizeMove = 0x0232,
  kMsgQueryNewPalette = 0x030F,
  kMsgPaletteChanged = 0x0311,
  kMsgUser = 0x0400,
};

// Size kinds of kMsgSize.
enum : uint32_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

// Hit-test code of kMsgSetCursor over the client area, and over a menu.
enum : int32_t { kHitClient = 1, kHitMenu = 5 };

// ---- button and modifier flags of pointer messages
enum : uint32_t {
  kButtonLeft = 0x0001,
  kButtonRight = 0x0002,
  kModShift = 0x0004,
  kModControl = 0x0008,
  kButtonMiddle = 0x0010,
};

// ---- system commands (the low four bits are the system's own)
enum : uint32_t {
  kSysSize = 0xF000,
  kSysMove = 0xF010,
  kSysMinimize = 0xF020,
  kSysMaximize = 0xF030,
  kSysClose = 0xF060,
  kSysRestore = 0xF120,
};
constexpr uint32_t syscommandof(uintptr_t wparam) { return static_cast<uint32_t>(wparam & 0xFFF0); }

// ---- key codes: letters are 0x41 ('A') to 0x5A, digits 0x30 to 0x39
enum : uint32_t {
  kKeyBack = 0x08,
  kKeyTab = 0x09,
  kKeyReturn = 0x0D,
  kKeyShift = 0x10,
  kKeyControl = 0x11,
  kKeyMenu = 0x12,            // Alt
  kKeyPause = 0x13,
  kKeyCapital = 0x14,
  kKeyEscape = 0x1B,
  kKeySpace = 0x20,
  kKeyPrior = 0x21,
  kKeyNext = 0x22,
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyLeft = 0x25,
  kKeyUp = 0x26,
  kKeyRight = 0x27,
  kKeyDown = 0x28,
  kKeyInsert = 0x2D,
  kKeyDelete = 0x2E,
  kKey0 = 0x30,
  kKeyA = 0x41,
  kKeyZ = 0x5A,
  kKeyNumpad0 = 0x60,
  kKeyMultiply = 0x6A,
  kKeyAdd = 0x6B,
  kKeySubtract = 0x6D,
  kKeyDecimal = 0x6E,
  kKeyDivide = 0x6F,
  kKeyF1 = 0x70,
  kKeyF12 = 0x7B,
  kKeyOemSemicolon = 0xBA,    // ; :
  kKeyOemPlus = 0xBB,         // = +
  kKeyOemComma = 0xBC,        // , <
  kKeyOemMinus = 0xBD,        // - _
  kKeyOemPeriod = 0xBE,       // . >
  kKeyOemSlash = 0xBF,        // / ?
  kKeyOemGrave = 0xC0,        // ` ~
  kKeyOemOpen = 0xDB,         // [ {
  kKeyOemBackslash = 0xDC,    // \ |
  kKeyOemClose = 0xDD,        // ] }
  kKeyOemQuote = 0xDE,        // ' "
};

// The character a key gives on a US keyboard with or without Shift (and
// without Ctrl); 0 for a key that gives none.
int keycharacter(uint32_t key, bool shift);

}  // namespace qb
