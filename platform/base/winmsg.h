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
  // Further messages of the desktop front end.
  kMsgEnable = 0x000A,        // wparam: enabled
  kMsgSetText = 0x000C,       // lparam: const char* (UTF-8)
  kMsgGetText = 0x000D,       // wparam: buffer size, lparam: char* buffer; answers the length
  kMsgGetTextLength = 0x000E,
  kMsgSysColorChange = 0x0015,
  kMsgSettingChange = 0x001A,
  kMsgCancelMode = 0x001F,
  kMsgMouseActivate = 0x0021,
  kMsgSetFont = 0x0030,
  kMsgGetFont = 0x0031,
  kMsgWindowPosChanged = 0x0047,
  kMsgCopyData = 0x004A,      // lparam: copydata*
  kMsgNotify = 0x004E,
  kMsgContextMenu = 0x007B,   // wparam: window, lparam: screen x | y << 16
  kMsgDisplayChange = 0x007E,
  kMsgSetIcon = 0x0080,
  kMsgNcDestroy = 0x0082,
  kMsgNcHitTest = 0x0084,
  kMsgInitDialog = 0x0110,
  kMsgTimer = 0x0113,         // wparam timer id
  kMsgHScroll = 0x0114,       // loword(wparam) scroll code, hiword(wparam) position
  kMsgVScroll = 0x0115,
  kMsgInitMenuPopup = 0x0117,
  kMsgMenuSelect = 0x011F,
  kMsgMenuChar = 0x0120,
  kMsgCtlColorEdit = 0x0133,
  kMsgCtlColorListBox = 0x0134,
  kMsgCtlColorButton = 0x0135,
  kMsgCtlColorDialog = 0x0136,
  kMsgCtlColorStatic = 0x0138,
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
  kMsgCaptureChanged = 0x0215, // lparam: the window that takes the capture
  kMsgMdiActivate = 0x0222,
  kMsgEnterSizeMove = 0x0231,
  kMsgExitSizeMove = 0x0232,
  kMsgMouseHover = 0x02A1,
  kMsgMouseLeave = 0x02A3,
  kMsgQueryNewPalette = 0x030F,
  kMsgPaletteChanged = 0x0311,
  kMsgUser = 0x0400,          // private messages of a window class: kMsgUser + n
  kMsgApp = 0x8000,           // private messages of the program: kMsgApp + n
  kMsgRegisteredFirst = 0xC000, // numbers handed out by name (registerwindowmessage)
};

// Data block of kMsgCopyData.
struct copydata {
  uintptr_t data = 0;          // the sender's own tag
  uint32_t size = 0;           // bytes at bytes
  const void* bytes = nullptr;
};

// ---- notification codes: hiword(wparam) of kMsgCommand from a control
enum : uint32_t {
  kNotifyButtonClicked = 0,
  kNotifyButtonDoubleClicked = 5,
  kNotifyListSelChange = 1,
  kNotifyListDoubleClick = 2,
  kNotifyComboSelChange = 1,
  kNotifyComboDoubleClick = 2,
  kNotifyComboSetFocus = 3,
  kNotifyComboKillFocus = 4,
  kNotifyComboEditChange = 5,   // after the edit part shows a change
  kNotifyComboEditUpdate = 6,   // before the edit part shows a change
  kNotifyComboDropDown = 7,
  kNotifyComboCloseUp = 8,
  kNotifyComboSelEndOk = 9,     // a choice was confirmed
  kNotifyComboSelEndCancel = 10,
  kNotifyEditSetFocus = 0x0100,
  kNotifyEditKillFocus = 0x0200,
  kNotifyEditChange = 0x0300,
  kNotifyEditUpdate = 0x0400,
  kNotifyAccelerator = 1,       // a command from an accelerator table
};

// ---- scroll bar codes of kMsgHScroll and kMsgVScroll
enum : uint32_t {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEndScroll = 8,
};

// Size kinds of kMsgSize.
enum : uint32_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

// Hit-test code of kMsgSetCursor over the client area, and over a menu.
enum : int32_t { kHitNowhere = 0, kHitClient = 1, kHitCaption = 2, kHitMenu = 5 };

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
  kSysKeyMenu = 0xF100,
  kSysRestore = 0xF120,
};
constexpr uint32_t syscommandof(uintptr_t wparam) { return static_cast<uint32_t>(wparam & 0xFFF0); }

// ---- key codes: letters are 0x41 ('A') to 0x5A, digits 0x30 to 0x39
enum : uint32_t {
  kKeyLButton = 0x01,         // pointer buttons, as key states
  kKeyRButton = 0x02,
  kKeyCancel = 0x03,
  kKeyMButton = 0x04,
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
  kKeySelect = 0x29,
  kKeyPrint = 0x2A,
  kKeySnapshot = 0x2C,
  kKeyInsert = 0x2D,
  kKeyDelete = 0x2E,
  kKeyHelp = 0x2F,
  kKey0 = 0x30,
  kKeyA = 0x41,
  kKeyZ = 0x5A,
  kKeyLeftWin = 0x5B,
  kKeyRightWin = 0x5C,
  kKeyApps = 0x5D,
  kKeyNumpad0 = 0x60,
  kKeyMultiply = 0x6A,
  kKeyAdd = 0x6B,
  kKeySeparator = 0x6C,
  kKeySubtract = 0x6D,
  kKeyDecimal = 0x6E,
  kKeyDivide = 0x6F,
  kKeyF1 = 0x70,              // F1 to F24: 0x70 to 0x87
  kKeyF12 = 0x7B,
  kKeyF24 = 0x87,
  kKeyNumLock = 0x90,
  kKeyScroll = 0x91,
  kKeyLeftShift = 0xA0,
  kKeyRightShift = 0xA1,
  kKeyLeftControl = 0xA2,
  kKeyRightControl = 0xA3,
  kKeyLeftMenu = 0xA4,
  kKeyRightMenu = 0xA5,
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

// Key messages: lparam holds the repeat count (bits 0-15), the scan code
// (16-23), the extended-key flag (24), the previous state (30: the key was
// down) and the transition (31: the key goes up).
enum : uint32_t {
  kKeyFlagExtended = 0x01000000,
  kKeyFlagWasDown = 0x40000000,
  kKeyFlagReleased = 0x80000000,
};
// Bits of a key state: held down, and toggled (odd number of presses).
enum : uint16_t { kKeyStateDown = 0x8000, kKeyStateToggled = 0x0001 };

// The character a key gives on a US keyboard with or without Shift (and
// without Ctrl); 0 for a key that gives none.
int keycharacter(uint32_t key, bool shift);

}  // namespace qb
