// Styles of windows and controls, and the flags of the calls that show,
// place and ask through them.
//
// The values are the ones stored in dialog templates, key maps and the
// settings of the program, so they keep the numbers the front end was
// written against. Toolkit-free: dialog templates are compiled with them and
// the desktop layer interprets them.
#pragma once

#include <cstdint>

namespace qb {

// ---- window styles
enum : uint32_t {
  kStyleOverlapped = 0x00000000,
  kStylePopup = 0x80000000,
  kStyleChild = 0x40000000,
  kStyleMinimize = 0x20000000,
  kStyleVisible = 0x10000000,
  kStyleDisabled = 0x08000000,
  kStyleClipSiblings = 0x04000000,
  kStyleClipChildren = 0x02000000,
  kStyleMaximize = 0x01000000,
  kStyleCaption = 0x00C00000,     // a border and a title bar
  kStyleBorder = 0x00800000,
  kStyleDialogFrame = 0x00400000,
  kStyleVScroll = 0x00200000,
  kStyleHScroll = 0x00100000,
  kStyleSysMenu = 0x00080000,
  kStyleThickFrame = 0x00040000,
  kStyleGroup = 0x00020000,
  kStyleTabStop = 0x00010000,
  kStyleMinimizeBox = 0x00020000,
  kStyleMaximizeBox = 0x00010000,
  kStyleOverlappedWindow = 0x00CF0000,
};

// ---- extended window styles
enum : uint32_t {
  kExStyleDialogModalFrame = 0x00000001,
  kExStyleTopmost = 0x00000008,
  kExStyleToolWindow = 0x00000080,
  kExStyleClientEdge = 0x00000200,
  kExStyleStaticEdge = 0x00020000,
};

// ---- dialog template styles
enum : uint32_t {
  kDialogSetFont = 0x00000040,
  kDialogModalFrame = 0x00000080,
  kDialogCenter = 0x00000800,
};

// ---- button styles (the low four bits are the kind)
enum : uint32_t {
  kButtonPush = 0x0,
  kButtonDefPush = 0x1,
  kButtonCheckBox = 0x2,
  kButtonAutoCheckBox = 0x3,
  kButtonRadio = 0x4,
  kButton3State = 0x5,
  kButtonAuto3State = 0x6,
  kButtonGroupBox = 0x7,
  kButtonAutoRadio = 0x9,
  kButtonOwnerDraw = 0xB,
  kButtonKindMask = 0xF,
  kButtonLeftText = 0x20,
  kButtonIcon = 0x40,
  kButtonBitmap = 0x80,
  kButtonPushLike = 0x1000,
  kButtonFlat = 0x8000,
};

// Check states of buttons.
enum : uint32_t { kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };

// ---- combo box styles
enum : uint32_t {
  kComboSimple = 0x1,
  kComboDropDown = 0x2,          // an edit field and a list
  kComboDropDownList = 0x3,      // a list only
  kComboKindMask = 0x3,
  kComboOwnerDrawFixed = 0x10,
  kComboOwnerDrawVariable = 0x20,
  kComboAutoHScroll = 0x40,
  kComboSort = 0x100,
  kComboHasStrings = 0x200,
};

// ---- edit styles
enum : uint32_t {
  kEditLeft = 0x0,
  kEditCenter = 0x1,
  kEditRight = 0x2,
  kEditMultiline = 0x4,
  kEditUppercase = 0x8,
  kEditPassword = 0x20,
  kEditAutoVScroll = 0x40,
  kEditAutoHScroll = 0x80,
  kEditReadOnly = 0x800,
  kEditWantReturn = 0x1000,
  kEditNumber = 0x2000,
};

// ---- static styles (the low five bits are the kind)
enum : uint32_t {
  kStaticLeft = 0x0,
  kStaticCenter = 0x1,
  kStaticRight = 0x2,
  kStaticIcon = 0x3,
  kStaticBlackRect = 0x4,
  kStaticGrayRect = 0x5,
  kStaticWhiteRect = 0x6,
  kStaticBlackFrame = 0x7,
  kStaticEtchedHorz = 0x10,
  kStaticBitmap = 0xE,
  kStaticKindMask = 0x1F,
  kStaticNoPrefix = 0x80,     // "&" is shown as it is, not as a mnemonic
  kStaticNotify = 0x100,
  kStaticCenterImage = 0x200,
  kStaticSunken = 0x1000,
};

// ---- list box styles
enum : uint32_t {
  kListNotify = 0x1,
  kListSort = 0x2,
  kListMultipleSel = 0x8,
  kListOwnerDrawFixed = 0x10,
  kListHasStrings = 0x40,
  kListExtendedSel = 0x800,
};

// Answers of list and combo box calls that find nothing or fail.
constexpr int kListError = -1;

// ---- frame styles (kept by the frame, apart from the window style)
enum : uint32_t {
  kFrameAddToTitle = 0x00008000,  // the active document's title follows the frame's
};

// ---- show commands
enum : int {
  kShowHide = 0,
  kShowNormal = 1,
  kShowMinimized = 2,
  kShowMaximized = 3,
  kShowNoActivate = 4,
  kShow = 5,
  kShowMinimize = 6,
  kShowMinNoActive = 7,
  kShowNA = 8,
  kShowRestore = 9,
};

// ---- placement flags
enum : uint32_t {
  kPlaceNoSize = 0x0001,
  kPlaceNoMove = 0x0002,
  kPlaceNoZOrder = 0x0004,
  kPlaceNoRedraw = 0x0008,
  kPlaceNoActivate = 0x0010,
  kPlaceFrameChanged = 0x0020,
  kPlaceShowWindow = 0x0040,
  kPlaceHideWindow = 0x0080,
};

// ---- message boxes: buttons, icon and default button; the answers
enum : uint32_t {
  kBoxOk = 0x0,
  kBoxOkCancel = 0x1,
  kBoxAbortRetryIgnore = 0x2,
  kBoxYesNoCancel = 0x3,
  kBoxYesNo = 0x4,
  kBoxRetryCancel = 0x5,
  kBoxButtonsMask = 0xF,
  kBoxIconError = 0x10,
  kBoxIconQuestion = 0x20,
  kBoxIconWarning = 0x30,
  kBoxIconInformation = 0x40,
  kBoxIconMask = 0xF0,
  kBoxDefButton2 = 0x100,
  kBoxDefButton3 = 0x200,
  kBoxTaskModal = 0x2000,
  kBoxTopmost = 0x40000,
};
enum : int {
  kAnswerOk = 1,        // also the id of a dialog's OK button
  kAnswerCancel = 2,    // also the id of a dialog's Cancel button (Esc)
  kAnswerAbort = 3,
  kAnswerRetry = 4,
  kAnswerIgnore = 5,
  kAnswerYes = 6,
  kAnswerNo = 7,
};

// ---- accelerator entries: flags of an entry, whose key is a key code
// when kAccelVirtKey is set and a character otherwise
enum : uint8_t {
  kAccelVirtKey = 1,
  kAccelShift = 4,
  kAccelControl = 8,
  kAccelAlt = 16,
};

// ---- menu item flags
enum : uint32_t {
  kMenuByCommand = 0x0000,
  kMenuGrayed = 0x0001,
  kMenuDisabled = 0x0002,
  kMenuChecked = 0x0008,
  kMenuPopup = 0x0010,
  kMenuOwnerDraw = 0x0100,
  kMenuByPosition = 0x0400,
  kMenuSeparator = 0x0800,
};

// ---- pop-up menu tracking flags
enum : uint32_t {
  kTrackLeftAlign = 0x0000,
  kTrackRightButton = 0x0002,
  kTrackCenterAlign = 0x0004,
  kTrackRightAlign = 0x0008,
  kTrackNoNotify = 0x0080,
  kTrackReturnCmd = 0x0100,
};

// ---- file dialog flags
enum : uint32_t {
  kFileReadOnly = 0x00000001,
  kFileOverwritePrompt = 0x00000002,
  kFileHideReadOnly = 0x00000004,
  kFileNoChangeDir = 0x00000008,
  kFileAllowMultiSelect = 0x00000200,
  kFilePathMustExist = 0x00000800,
  kFileMustExist = 0x00001000,
  kFileCreatePrompt = 0x00002000,
  kFileExplorer = 0x00080000,
};

// ---- the system's own cursors by their stored ids
enum : uint32_t {
  kCursorArrow = 32512,
  kCursorIBeam = 32513,
  kCursorWait = 32514,
  kCursorCross = 32515,
  kCursorUpArrow = 32516,
  kCursorSize = 32640,
  kCursorSizeNwse = 32642,
  kCursorSizeNesw = 32643,
  kCursorSizeWe = 32644,
  kCursorSizeNs = 32645,
  kCursorSizeAll = 32646,
  kCursorNo = 32648,
  kCursorHand = 32649,
  kCursorAppStarting = 32650,
  kCursorHelp = 32651,
};

}  // namespace qb
