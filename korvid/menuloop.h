// The run time of a menu form on the text window: ENDMENu shows the soft
// keys and the title row and reads the user's steps from the keys: cursor
// keys move the highlight between the selectable items (and the options of
// radio groups, and the soft keys on row 1 after ";"), Enter on a check box
// or a radio option writes its variable at once, Enter on another item
// hands the item to the form's run time (core/lang/formruntime.h), "?"
// shows the item's help on the prompt row and ">" opens a "Command: "
// prompt there without leaving the menu.
//
// Keys arrive translated: 3 Enter, 8 left, 10 down, 28 right, 31 up, 59
// ";", 62 ">", 63 "?". Drawing changes the attributes of the form's cells
// on the character grid (core/lang/formgrid.h): 128 normal, 157
// highlighted, 129 the label of a highlighted data field, 158 a selectable
// item, 139 a selectable sub-menu or an enabled soft key, 134 a data field,
// 137 a message on the prompt row.
#pragma once

#include <cstdint>

enum : int {
  kMenuKeyEnter = 3,
  kMenuKeyLeft = 8,
  kMenuKeyDown = 10,
  kMenuKeyRight = 28,
  kMenuKeyUp = 31,
  kMenuKeySoft = 59,
  kMenuKeyCommand = 62,
  kMenuKeyHelp = 63,
  kMenuKeyLocked = 22,  // a key on a data field that may not be edited
};

// What one step of the loop came to.
enum : int {
  kStepOther = 0,
  kStepPlotPick = 1,  // a click on the plotted design beside the menu
  kStepNothing = 3,  // Enter or "?" on a spot that cannot be chosen
  kStepToggled = 4,  // a check box or radio option handled
  kStepChosen = 5,
  kStepSoftKey = 6,
  kStepMenuPick = 7,      // an entry of the window's menus was chosen
  kStepPulldownPick = 8,  // a pull-down pick waits
  kStepKeyPick = 9,       // a key entry of the window's menus was chosen
};

// Events of the window's menus among the pointer events: a pull-down pick
// waits (1000), the pull-down states must be evaluated again (1001), an
// entry (1002) or a key entry (1003) was chosen, the menu shall stay open
// (1004) or close (1005).
enum : int {
  kMenuEventPulldown = 1000,
  kMenuEventRefresh = 1001,
  kMenuEventEntry = 1002,
  kMenuEventKey = 1003,
  kMenuEventKeepOpen = 1004,
  kMenuEventClose = 1005,
};

// Display after a command typed at the menu's prompt: kept, redrawn, or
// blanked now and redrawn later.
enum : int { kShowKeep = 0, kShowRedraw = 1, kShowLater = 2 };

enum : uint8_t {
  kMenuAttrNormal = 128,
  kMenuAttrFieldLabel = 129,
  kMenuAttrMessage = 137,
  kMenuAttrSubmenu = 139,
  kMenuAttrField = 134,
  kMenuAttrHighlight = 157,
  kMenuAttrSelectable = 158,
};

struct zmenuloopstate {
  int item = 0;      // current item (0 none)
  int option = 0;    // its radio option
  int softkey = 0;   // soft-key mode on this key when above 0
  int status = kStepOther;
  int key = 0;       // the key that ended the step
  bool changed = false;
  bool ended = false;
  bool helpshown = false;
  bool exitrequest = false;  // a menu that holds a plot ends after this step
};

// The keys of the loop come from waitkey; tests give their own source (null
// restores it). The source returns the key, or sets a code.
using zmenukeysource = int (*)();
zmenukeysource setmenukeysource(zmenukeysource source);

// With the menu-pick flag of the command options the loop reads pointer
// events instead: a click (Enter or "?") on a text-window cell is hit-tested
// against the soft keys and the items; an event without a cell (a key) acts
// as it does from the keyboard. Tests give their own source (null restores
// readpointerevent).
struct zmenuevent {
  int key = 0;
  int column = 0;  // text-window cell of a click, 0 0 none
  int row = 0;
};
using zmenupointersource = zmenuevent (*)();
zmenupointersource setmenupointersource(zmenupointersource source);
// Hit test of a click at a cell: the step's status, with the soft key or
// item (and option) it found in the state.
int menuhit(zmenuloopstate* state, int column, int row, int key);
// Reads pointer events until a click or a key that is not a cursor key.
void menumouseloop(zmenuloopstate* state);

// The state of a new run over the current form: its current item (or the
// first selectable one).
void initmenustate(zmenuloopstate* state);
// Moves the highlight for a cursor key (options of radio groups only when
// the keys come from the keyboard).
void menumove(int key, zmenuloopstate* state, bool fromkeys);
// Reads keys until one that is not a cursor key and interprets Enter and
// "?".
void menukeyloop(zmenuloopstate* state);
// Edits the current data field in place from the key first on, until Enter
// or up or down; the text becomes the item's value (true) or its message is
// shown on the prompt row (false).
bool editdatafield(zmenuloopstate* state, int first);
// Makes the item the form's current and highlighted one.
void menuselect(zmenuloopstate* state, int item);
// Puts the console cursor at the item (at its field for a data field),
// within the screen columns.
void menuhome(int item);
// The loop of the current form until an item is chosen, a code is set or
// the input ends.
void menuloop();

void drawmenuitem(int item, int option, bool highlight);
bool menuitemselectable(int item);
// The item's help (or the pending form message) on the prompt row.
void showitemhelp(bool echo, int item);
// "?" on an item: its help text first, then its help action or "NMHELP".
void menuhelpkey(zmenuloopstate* state);
void showcodemessage(const char* code);
void clearpromptrow();
// Where a text of that length ends at the right of the prompt row.
void promptposition(int length, int* column, int* row);
int menuprompttrow();
int menucolumns();

// Soft keys: the pull-down records of the forms, key 1 the help key.
void showsoftkeys();
void drawsoftkey(int key, int* column);
int softkeycolumn(int key);   // 999 when not shown
bool softkeyenabled(int key);
// The help key's marker for the item: "~" when it has a help action.
void softkeymarker(int item);
// The title on row 1 between the form's left column and width: "UIDROW"
// with fewer than two columns.
void drawtitlerow(int width);

// The "Command: " prompt: the display mode of the command typed, -1 when
// none was typed (the text window is blanked then too). The command is kept
// (menutypedcommand) for the loop, which runs it as a level of its own.
int menucommandline();
const char* menutypedcommand(int* length);
// The last command typed at the prompt (not one taken from a pending
// answer), kept across later prompts, also when it was refused or an
// empty line followed.
const char* menulastcommand(int* length);
// The display mode after a verb (typed: from the prompt, not a pending
// answer; special: the command carries more than its verb, which makes the
// setting verbs set rather than list).
int menudisplaymode(int verb, bool typed, bool special);

// Window-menu picks: the chosen entry (events 1000 and 1002) or key entry
// (1003) runs its command file, its subroutine or its command at a level of
// its own.
void runpendingpick(int source);
// Takes the waiting window-menu events: true when a pull-down pick ran
// (event 1000); event 1001 evaluates the states again.
bool pollpulldowns();
// The soft keys' conditions evaluated again, on the row and in the menu bar.
void refreshpulldownstates();
// Whether a menu holding a plot stays open after a step (event 1004 sets it,
// 1002 and 1005 clear it).
bool menukeepopen();
void setmenukeepopen(bool on);
// The shown menu again: its soft keys, its current item, and its own action
// run once more as a level of its own.
void reopenmenu();
// ENDMENu reopens the shown menu this many times instead of running the loop.
void setmenureopen(int count);

// The "HECONT" text after a line end, then one key.
void menucontinue();

// "!" and the pick on the trace output: ";" and the soft key's label, or
// the item's label with a data field's text.
void tracemenupick(int item, bool softkey);
