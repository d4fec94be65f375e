// Where tests (and the desktop program's own diagnostics) step in: message
// boxes, modal dialogs, file dialogs and pop-up menus answered by a script
// instead of a user, and a pointer position of their choosing. With a hook
// set nothing blocks: the call returns the hook's answer at once. The
// clock is set with setclock() (messages.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/windowhost.h"
#include "platform/base/winmsg.h"

namespace qb::desk {

class Dialog;

struct messageboxcall {
  windowid owner = kNoWindow;
  std::string text, caption;
  uint32_t flags = 0;  // kBoxOk ... | kBoxIcon...
};
// Answers kAnswerOk ...; null restores real boxes.
using messageboxhookfn = std::function<int(const messageboxcall&)>;
void setmessageboxhook(messageboxhookfn hook);

// Called in place of running a modal dialog, after its controls exist and
// its initialisation ran; its answer is the dialog's result unless the hook
// ended the dialog itself (enddialog), which then gives the result.
using modalhookfn = std::function<int(Dialog&)>;
void setmodalhook(modalhookfn hook);

// Whether message boxes are answered by a script while modal dialogs are
// not: a dialog run now would wait for a user who is not there, where a
// box is answered at once.
bool boxesonlyscripted();

struct filedialogcall {
  bool open = true;
  windowid owner = kNoWindow;
  std::string title;
  std::string filename;    // initial name
  std::string folder;      // initial folder
  std::string defaultext;
  std::string filter;      // "text|pattern|text|pattern|..." (patterns parted by ';')
  int filterindex = 1;     // 1-based
  uint32_t flags = 0;      // kFile...
  // With any of these the toolkit's own (not the desktop's) dialog is used
  // and tells the caller: the file under the pointer of the list changed
  // (empty for a multiple selection); the type changed (index 1-based) in a
  // save dialog, answering the name to show; names accepted, answering
  // false to keep the dialog open; the dialog shown or closed, with its
  // frame rectangle on the screen.
  std::function<void(const std::string& path)> onselect;
  std::function<std::string(int index, const std::string& name)> ontype;
  std::function<bool(const std::vector<std::string>& paths)> onaccept;
  std::function<void(const winrect& frame, bool shown)> onframe;
  // Another folder was entered (its path).
  std::function<void(const std::string& folder)> onfolder;
  // Asked once the dialog is shown, with its frame: where the frame's top
  // left corner goes (its own corner to leave it where it is).
  std::function<winpoint(const winrect& frame)> placeframe;
};
struct filedialogresult {
  bool ok = false;         // false: cancelled
  std::vector<std::string> paths;
  int filterindex = 1;
};
using filedialoghookfn = std::function<filedialogresult(const filedialogcall&)>;
void setfiledialoghook(filedialoghookfn hook);

// Answers the command chosen from a pop-up menu (0: none).
using popupmenuhookfn = std::function<uint32_t(const menubar& menu, winpoint screen)>;
void setpopupmenuhook(popupmenuhookfn hook);

// The pointer position getcursorpos() answers; null: the real pointer.
void setcursorposhook(const winpoint* position);

// The colour count displaycolours() answers; null: the real display's.
void setdisplaycolourshook(const int* colours);

}  // namespace qb::desk
