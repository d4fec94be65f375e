// The text-window menu loop (see menuloop.h).
#include "korvid/menuloop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/lang/consoleline.h"
#include "core/lang/errorreport.h"
#include "core/lang/formgrid.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/formruntime.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/menurecords.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/pulldowntree.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/cmdeditor.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/handlers.h"
#include "korvid/inputevents.h"
#include "korvid/textwindow.h"
#include "korvid/windowmenus.h"

namespace {

// Column value of a soft key that has no place on row 1. The hit test, the cursor search and the
// state refresh pass over a key that carries it.
constexpr int kNotShown = 999;
constexpr int kCommandMax = 70;

// The byte goes through uint8_t, so a key above 127 comes back as 128 to 255 and not as a negative
// number where char is signed.
int waitkeysource() {
  char key = 0;
  waitkey(&key);
  return static_cast<uint8_t>(key);
}

// The keys of menukeyloop, the first key of a command and the key that ends a pause come through
// this pointer. It is not null, because setmenukeysource puts waitkeysource back when given null,
// and editmenuline compares it with waitkeysource to see where the keys come from.
zmenukeysource gkeysource = waitkeysource;

// A line begun in the menu is edited by the line editor from the menu's
// own keys when they come from elsewhere than the keyboard; from the
// keyboard the editor reads (and translates) them itself.
void menukeyunit(int, int, int, char* text, int16_t* length, void*) {
  // The message state is tested after the read, so a source that raised a message delivers length
  // 0 and leaves text untouched.
  const int key = gkeysource();
  *length = 0;
  if (!msgok()) return;
  text[0] = static_cast<char>(key);
  *length = 1;
}

// Runs the line editor on a line that key has begun after position
// characters of text; the line's length in *length.
void editmenuline(int key, int position, int maximum, char* text, int16_t* length) {
  const bool scripted = gkeysource != waitkeysource;
  // The replaced reader is kept and put back after the edit, so the redirection lasts for this one
  // line. With keyboard input the reader is not touched at all.
  const zinputreader old = scripted ? seteditinput(menukeyunit) : nullptr;
  insertandedit(static_cast<char>(key), position, maximum, text, length);
  if (scripted) seteditinput(old);
}

// Turns one readpointerevent call into a zmenuevent. A menu event code found in button replaces
// the key, so menumouseloop can tell all events apart by e.key and use row 0 as the sign that no
// cell was clicked.
zmenuevent readpointersource() {
  zmenuevent e;
  zcoord_tag point{};
  int button = 0;
  readpointerevent(kInputText, 0, &point, &e.key, &button, &e.column, &e.row);
  // Column 100 and row 0 stand for the graphics window: no cell.
  if (e.column >= 100 || e.row <= 0) e.column = e.row = 0;
  // The window's menus report themselves by their event.
  if (button >= kMenuEventPulldown && button <= kMenuEventClose) {
    e.key = button;
    e.column = e.row = 0;
  }
  return e;
}

zmenupointersource gpointersource = readpointersource;

// Per soft key: its column on row 1 and whether its condition holds.
int gsoftcolumn[kPulldowns + 1];
bool gsoftenabled[kPulldowns + 1];
// Label length as last drawn, used to colour exactly the label's cells. It is written by
// drawsoftkey and not reset with the other two arrays, so it has a meaning only while the key's
// column is not kNotShown.
int gsoftlength[kPulldowns + 1];
// The item whose help text the last "?" showed.
int ghelpitem = 0;
// A menu holding a plot stays open after its steps.
bool gkeepopen = false;
// ENDMENu reopens the menu instead of running the loop.
int greopen = 0;

// Item numbers start at 1. Number 0, a number above itemcount or kFormItems, and the absence of a
// current form all give null, so callers can pass a number unchecked and test the pointer.
zformitem* menuitem(int i) {
  const zform* f = currentform();
  if (f == nullptr || i < 1 || i > f->itemcount || i > kFormItems) return nullptr;
  return f->items[i];
}

bool isradio(const zformitem* it) { return it->kind == kItemRadio || it->kind == kItemRadioGroup; }

// The cell span of an item (or of one option of a radio group).
struct zspan {
  int row = 0;
  int column = 0;
  int length = 0;
  bool selectable = false;
};

// The radio kinds get their place from controlposition, asked for each option; the other kinds use
// the columns stored in the item and ignore option. Columns 5 to 9 give 9 - 5 + 1 = 5 cells, and
// the length is at least 1. An unknown item gives row 0 and is not selectable.
zspan itemspan(int i, int option) {
  zspan s;
  const zformitem* it = menuitem(i);
  if (it == nullptr) return s;
  if (isradio(it)) {
    int line = 0, column = 0, width = 0, enabled = 0;
    controlposition(i, option, &line, &column, &width, &enabled);
    s.row = line;
    s.column = column;
    s.length = width > 0 ? width : 1;
    s.selectable = enabled != 0;
    return s;
  }
  s.row = it->line;
  s.column = it->column;
  s.length = std::max(1, it->lastcolumn - it->column + 1);
  s.selectable = menuitemselectable(i);
  return s;
}

// The position the cursor keys measure from.
void itemposition(int i, int option, int* row, int* column) {
  const zformitem* it = menuitem(i);
  // A check box is measured one column right of the start of its span: with the span at column 10,
  // distances count from 11.
  const zspan s = itemspan(i, option);
  *row = s.row;
  *column = s.column + (it != nullptr && it->kind == kItemCheckbox ? 1 : 0);
}

// Key numbers start at 1. An empty slot inside the range reads the same as a number outside it, so
// callers need one null test for both.
const zpulldown* softkey(int key) {
  if (key < 1 || key > promptarea.pdcount || key > kPulldowns) return nullptr;
  return promptarea.pulldowns[key];
}

// State 2 at the current form level hides the key. The form number is clamped to 0 to kFormLinks +
// 1 before it is used as an index, and cmdendmenu clamps the same way, so both address the same
// state.
bool softkeyvisible(int key) {
  const zpulldown* pd = softkey(key);
  if (pd == nullptr) return false;
  const int level = std::clamp<int>(promptarea.formnumber, 0, kFormLinks + 1);
  return pd->states[level] != 2;
}

// For fixed-size fields padded with blanks or NULs, which need no terminator. A field of 8 that
// holds AB and six blanks gives 2; an entirely blank field gives 0, which runfileorlabel takes as
// absent.
int labellength(const char* label, int size) {
  int n = size;
  while (n > 0 && (label[n - 1] == ' ' || label[n - 1] == '\0')) --n;
  return n;
}

// A soft key's label: the first ten characters of its name.
std::string softkeylabel(const zpulldown* pd) {
  // The name is trimmed first and cut to ten characters after that, so a name cut just behind an
  // inner blank keeps this blank in its label and in the label's length.
  const int n = std::min(labellength(pd->name, std::clamp<int>(pd->namelength, 0, kPulldownNameSize)), 10);
  return std::string(pd->name, static_cast<size_t>(n));
}

// Writes without clipping, so the caller's column and length decide how far it reaches. A length
// of 0 writes nothing.
void putrowtext(int column, int row, uint8_t attribute, const char* text, int length) {
  for (int i = 0; i < length; ++i) putcell(column + i, row, attribute, text[i]);
}

// A negative length from the lookup becomes 0, because the cast to size_t would turn it into a
// huge one. The code is passed on as a C string, so six-character fields without a terminator have
// to be copied into a terminated string first.
std::string messagetext(const char* code) {
  char text[kMsgTextSize + 1];
  int16_t n = 0;
  getinterrmsg_impl(code, text, &n);
  if (n < 0) n = 0;
  return std::string(text, static_cast<size_t>(n));
}

void writepromptmessage(const std::string& text) {
  int column = 0, row = 0;
  // The text is cut to the row's width here, because promptposition limits the starting column but
  // not the length.
  const int length = std::min<int>(static_cast<int>(text.size()), menucolumns());
  promptposition(length, &column, &row);
  putrowtext(column, row, kMenuAttrMessage, text.data(), length);
}

// The item's label as its text holds it.
std::string itemlabel(const zformitem* it) {
  if (it == nullptr || it->text == nullptr) return std::string();
  std::string s(static_cast<size_t>(longstrlen(it->text)), ' ');
  // A negative result from the copy gives an empty label, so a buffer that was not filled properly
  // is not used as text.
  if (!s.empty() && copylongtext(it->text, s.data(), static_cast<int>(s.size())) < 0) s.clear();
  return s;
}

// An item made without help carries "NOHELP" in place of its help.
bool isnohelp(const zformitem* it) {
  // Comparing from position 0 is valid on an empty label too and reports a difference there, so a
  // null item falls through to the pointer test and gives false.
  return itemlabel(it).compare(0, 6, "NOHELP") == 0 ||
         (it != nullptr && it->helplength >= 6 && std::memcmp(it->help, "NOHELP", 6) == 0);
}

// Position 0 means that the item has no help action. The answer decides whether the help key is
// laid out and enabled and whether menuhelpkey starts a level.
bool hashelpaction(const zformitem* it) { return it != nullptr && it->assist.position != 0; }

// The item takes the variable's value: a check box 1 - its state, a radio
// group the option's number.
void toggleitem(int i, int option) {
  zformitem* it = menuitem(i);
  if (it == nullptr) return;
  const int value = it->kind == kItemCheckbox ? 1 - (it->value != 0 ? 1 : 0) : option;
  zdoc_tag* doc = getcurdoc();
  // The variable is written only when there is a document, the item names a slot and vartype is 0.
  // The control's own state is set below in either case, so an item without a variable still
  // toggles.
  if (doc != nullptr && it->varslot != 0 && it->vartype == 0) setslotreal(doc, it->varslot, static_cast<float>(value));
  setcontrolstate(i, value);
}

// A command file (entered at the label when there is one) or a label of
// the running file runs as a new execution level.
void runfileorlabel(const char* execfile, int exec, const char* gosub, int label) {
  // Clamping both lengths to kCmdFileNameSize leaves the last byte of each zeroed buffer as its
  // terminator. When file and label are both empty, no level is started.
  exec = std::clamp(exec, 0, kCmdFileNameSize);
  label = std::clamp(label, 0, kCmdFileNameSize);
  if (exec == 0 && label == 0) return;
  char name[kCmdFileNameSize + 1] = {};
  char entry[kCmdFileNameSize + 1] = {};
  std::memcpy(entry, gosub, static_cast<size_t>(label));
  if (exec > 0) std::memcpy(name, execfile, static_cast<size_t>(exec));
  else std::memcpy(name, entry, sizeof name);
  int32_t position = 0;
  // The two lengths select the level: no file gives kLevelGosub, with the label standing in name
  // as well; a file with a label gives kLevelMenuFile; a file alone gives kLevelExecute.
  const int kind = exec == 0 ? kLevelGosub : label > 0 ? kLevelMenuFile : kLevelExecute;
  execlevel(kind, nullptr, name, entry, &position);
}

// The soft key's EXEcute file (with its GOSUB label) or its GOSUB label
// runs as a new execution level.
void runsoftkey(int key) {
  const zpulldown* pd = softkey(key);
  if (pd == nullptr) return;
  runfileorlabel(pd->execfile, labellength(pd->execfile, kPulldownTextSize), pd->gosub,
                 labellength(pd->gosub, kPulldownTextSize));
}

// A text of at most size bytes, NUL-terminated within them or not.
std::string boundedtext(const char* text, int size) {
  return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

}  // namespace

// ---------------------------------------------------------------- data fields

bool editdatafield(zmenuloopstate* state, int first) {
  // True means that the answer was stored and passed its check. False covers an item that is no
  // data field, a raised message and a rejected answer, so the caller has to test msgok() to tell
  // a failure from a rejection, after which the menu goes on.
  zformitem* it = menuitem(state->item);
  if (it == nullptr || it->kind != kItemPrompt || it->valueline < 1) return false;
  const int width = std::clamp<int>(it->width, 1, kScreenColumns);
  // The key typed begins the field's new text, edited in place by the line
  // editor; the key that ended the line is kept.
  fillcells(it->valuecolumn, it->valueline, kMenuAttrField, ' ', width);
  flushscreen();
  outposition(it->valuecolumn, it->valueline);
  char line[kEditLineMax + 2] = {};
  int16_t length = 0;
  int key = first;
  // Return or line feed as the first key is an empty answer: the editor is not started, length
  // stays 0, and the empty text goes through the same store and check as a typed one.
  if (key != '\r' && key != '\n') {
    editmenuline(first, 0, width, line, &length);
    if (!msgok()) return false;
    length = static_cast<int16_t>(std::clamp<int>(length, 0, width));
    // The editor leaves the key that ended the line just behind the text: for ABC the length is 3
    // and the key stands in line[3]. It is widened through uint8_t as in waitkeysource.
    key = static_cast<uint8_t>(line[length]);
  }
  const std::string text(line, static_cast<size_t>(length));
  putrowtext(it->valuecolumn, it->valueline, kMenuAttrField, text.data(), static_cast<int>(text.size()));
  state->key = key;
  // The typed text becomes the item's value; a wrong answer is the form's
  // message, shown on the prompt row.
  zform* f = currentform();
  // The current item is set before the store, which receives the text but no item number.
  f->curitem = static_cast<int16_t>(state->item);
  int failed = 0;
  storeanswertext(text.data(), static_cast<int>(text.size()), &failed);
  if (!msgok()) return false;
  int invalid = 0;
  // The check runs only on an answer that was stored. A failure of either step ends in the same
  // way: the form's message is shown and state->changed is not set here.
  if (failed == 0) checkmenuitem(state->item, &invalid);
  if (!msgok()) return false;
  if (failed != 0 || invalid != 0) {
    showitemhelp(true, state->item);
    return false;
  }
  state->changed = true;
  // Up or down as the ending key leaves the field at once, so state->item may name another item on
  // return. A caller that still needs the edited field must note its number before the call.
  if (key == kMenuKeyUp || key == kMenuKeyDown) menumove(key, state, true);
  return true;
}

zmenukeysource setmenukeysource(zmenukeysource source) {
  // Null stands for the keyboard both ways: passing it restores waitkeysource, and it is returned
  // when waitkeysource was in force. A caller can therefore keep the result and hand it back later
  // to restore the earlier source.
  const zmenukeysource old = gkeysource;
  gkeysource = source != nullptr ? source : waitkeysource;
  return old == waitkeysource ? nullptr : old;
}

zmenupointersource setmenupointersource(zmenupointersource source) {
  // The convention for null is the one of setmenukeysource, with readpointersource as the default.
  const zmenupointersource old = gpointersource;
  gpointersource = source != nullptr ? source : readpointersource;
  return old == readpointersource ? nullptr : old;
}

// A configured width of 0 or less counts as 80, and the result does not exceed kScreenColumns.
int menucolumns() {
  const int c = gcmdoptions.columns > 0 ? gcmdoptions.columns : 80;
  return std::min(c, kScreenColumns);
}

// The prompt row is the last text line, 24 when none is configured. The lower limit of 2 keeps it
// off row 1, where the title and the soft keys stand.
int menuprompttrow() {
  const int r = gcmdoptions.lines > 0 ? gcmdoptions.lines : 24;
  return std::clamp(r, 2, kScreenRows);
}

// An item can be selected when it is enabled and its kind is one the user can act on. Cursor
// moves, clicks and the choice of the starting item depend on this test.
bool menuitemselectable(int i) {
  const zformitem* it = menuitem(i);
  if (it == nullptr || it->enabled == 0) return false;
  switch (it->kind) {
    case kItemButton:
    case kItemCheckbox:
    case kItemPrompt:
    case kItemSubmenu:
    case kItemRadio:
    case kItemRadioGroup:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- drawing

void drawmenuitem(int i, int option, bool highlight) {
  // Works on cells whose text is already in place: it hands over attributes and a length, and
  // apart from the dots of an empty optional field no characters. Drawing with highlight and then
  // without it therefore brings the item back to its plain look.
  const zformitem* it = menuitem(i);
  if (it == nullptr) return;
  const zspan s = itemspan(i, option);
  if (s.row < 1) return;
  if (it->kind == kItemPrompt) {
    setcellattrs(s.column, s.row, highlight ? kMenuAttrFieldLabel : s.selectable ? kMenuAttrSelectable : kMenuAttrNormal,
                 s.length);
    // The limits are tested here because the row and column index promptarea.rows next. Screen
    // columns count from 1 and chars from 0, so column 1 is chars[0]. A dot in the first cell
    // alone marks the field as empty.
    if (it->valueline >= 1 && it->valueline <= kScreenRows && it->width > 0 && it->valuecolumn >= 1 &&
        it->valuecolumn <= kScreenColumns) {
      // An empty optional field stands as a row of dots.
      if (it->optional != 0 && promptarea.rows[it->valueline].chars[it->valuecolumn - 1] == '.')
        fillcells(it->valuecolumn, it->valueline, kMenuAttrSelectable, '.', it->width);
      else
        setcellattrs(it->valuecolumn, it->valueline, highlight ? kMenuAttrHighlight : kMenuAttrField, it->width);
    }
    // The typing goes into the highlighted field, unless a pick waits to
    // be replayed there.
    if (highlight && gcmdoptions.pending.key == 0) {
      menuhome(i);
      outchar(kMenuAttrField);
    }
    return;
  }
  // Highlight goes before everything else, so an item that cannot be selected still shows as
  // current. Without highlight such an item stays normal, whatever its kind.
  uint8_t attribute = kMenuAttrNormal;
  if (highlight) attribute = kMenuAttrHighlight;
  else if (s.selectable && it->kind == kItemSubmenu) attribute = kMenuAttrSubmenu;
  else if (s.selectable) attribute = kMenuAttrSelectable;
  setcellattrs(s.column, s.row, attribute, s.length);
}

// Puts the cursor at the value of a data field, at the chosen option of a radio item, or at the
// position the cursor keys measure from. A radio item with value 0 has no choice yet and uses
// option 1. A row off the screen leaves the cursor where it is, and the column is clamped to the
// visible width.
void menuhome(int i) {
  const zformitem* it = menuitem(i);
  if (it == nullptr) return;
  int row = 0, column = 0;
  if (it->kind == kItemPrompt && it->valueline >= 1) {
    row = it->valueline;
    column = it->valuecolumn;
  } else {
    itemposition(i, isradio(it) ? std::max(1, it->value) : 0, &row, &column);
  }
  if (row < 1 || row > kScreenRows) return;
  outposition(std::clamp(column, 1, menucolumns()), row);
}

// The whole visible width is blanked, so a short message leaves nothing of a longer one before it.
void clearpromptrow() { fillcells(1, menuprompttrow(), kMenuAttrNormal, ' ', menucolumns()); }

// Aligns text to the right edge: at 80 columns a text of 20 characters starts at 80 - 20 + 1 = 61.
// A text longer than the row starts at column 1.
void promptposition(int length, int* column, int* row) {
  *row = menuprompttrow();
  *column = std::max(1, menucolumns() - length + 1);
}

void showcodemessage(const char* code) {
  clearpromptrow();
  writepromptmessage(messagetext(code));
  // Character 7 is the ASCII bell.
  outchar(7);
}

void showitemhelp(bool echo, int i) {
  const zformitem* it = menuitem(i);
  const char* pending = promptarea.formmessage;
  // A pending form message goes before the item's own help, unless it is blank or UIVUND. With
  // echo on, a code that begins with V is passed over as well, so the item's help appears in its
  // place; with echo off the same code is shown itself.
  const bool haspending = pending[0] != ' ' && std::memcmp(pending, "UIVUND", 6) != 0 && !(echo && pending[0] == 'V');
  std::string text;
  if (haspending) {
    text = messagetext(std::string(pending, 6).c_str());
  } else if (it != nullptr && isnohelp(it)) {
    // Such an item has no help text to fall back on, so the codes passed over above are shown for
    // it after all.
    if (pending[0] != ' ') text = messagetext(std::string(pending, 6).c_str());
  } else if (it != nullptr && it->helpiscode != 0 && it->helplength >= 6) {
    // With helpiscode set, the first six characters of the help are a message code to look up, not
    // the text to show.
    text = messagetext(std::string(it->help, 6).c_str());
  } else if (it != nullptr && it->helplength > 0) {
    text.assign(it->help, static_cast<size_t>(std::min<int>(it->helplength, kFormHelpSize)));
  }
  if (echo && gtrace.tofile != 0 && gtrace.channel != nullptr) {
    char code[6];
    // The message code is saved around the trace call and put back, so tracing leaves the code as
    // the caller had it. The field is six characters without a terminator, hence memcpy.
    std::memcpy(code, gwork->messagecode, 6);
    tracehelpline(text.data(), static_cast<int>(text.size()));
    std::memcpy(gwork->messagecode, code, 6);
  }
  clearpromptrow();
  writepromptmessage(text);
  // The pending message is blanked even when the item's help was shown in its place, so it does
  // not turn up at a later display.
  std::memset(promptarea.formmessage, ' ', sizeof promptarea.formmessage);
  if (echo && !text.empty()) outchar(7);
}

// Help comes in two steps. The first press shows the text and notes the item in ghelpitem; a
// second press on the same item starts its help action and sets ended, so menuloop returns. With
// nothing to show, or with NOHELP and an action, the first press goes straight to the action.
// Without an action NMHELP appears, and as ghelpitem is 0 again, the next press begins with the
// text once more.
void menuhelpkey(zmenuloopstate* state) {
  const int i = state->item;
  zformitem* it = menuitem(i);
  if (it == nullptr) return;
  const bool nohelp = isnohelp(it) && hashelpaction(it);
  // An item with nothing to show goes straight on to its help.
  const bool something = (it->helplength > 0 && !isnohelp(it)) || promptarea.formmessage[0] != ' ';
  if (!nohelp && ghelpitem != i && something) {
    showitemhelp(true, i);
    drawmenuitem(i, state->option, true);
    ghelpitem = i;
    state->helpshown = true;
    return;
  }
  ghelpitem = 0;
  if (hashelpaction(it)) {
    startexeclevel(4, "", it->assist.position);
    state->ended = true;
    return;
  }
  clearpromptrow();
  const std::string text = messagetext("NMHELP");
  const int length = std::min<int>(static_cast<int>(text.size()), menucolumns());
  putrowtext(menucolumns() - length + 1, menuprompttrow(), kMenuAttrMessage, text.data(), length);
}

// ---------------------------------------------------------------- soft keys

int softkeycolumn(int key) { return key >= 1 && key <= kPulldowns ? gsoftcolumn[key] : kNotShown; }
bool softkeyenabled(int key) { return key >= 1 && key <= kPulldowns && gsoftenabled[key]; }

// Keys are laid from right to left. On entry *column is the blank to the right of the label, on
// return the blank to the left of the marker. With *column 79 and a label of four characters, the
// marker goes to 79 - 4 - 2 = 73, the label fills 75 to 78, and *column becomes 72 for the next
// key.
void drawsoftkey(int key, int* column) {
  const zpulldown* pd = softkey(key);
  if (pd == nullptr) return;
  const std::string label = softkeylabel(pd);
  const int length = static_cast<int>(label.size());
  const int at = *column - length - 2;  // the marker; the label two columns on
  // The marker needs a blank on its left, so column 2 is its lowest place. A key that does not fit
  // leaves *column unchanged, so a key with a shorter label may still find room after it.
  if (at < 2) {
    gsoftcolumn[key] = kNotShown;
    return;
  }
  gsoftcolumn[key] = at;
  gsoftlength[key] = length;
  // A key without a condition has the backslash whatever its state; the other two markers tell
  // whether a condition holds.
  const char marker = pd->condlength <= 0 ? '\\' : gsoftenabled[key] ? '\'' : '~';
  putcell(at - 1, 1, kMenuAttrNormal, ' ');
  putcell(at, 1, kMenuAttrNormal, marker);
  putcell(at + 1, 1, kMenuAttrNormal, ' ');
  putrowtext(at + 2, 1, gsoftenabled[key] ? kMenuAttrSubmenu : kMenuAttrNormal, label.data(), length);
  *column = at - 1;
}

void showsoftkeys() {
  const int columns = menucolumns();
  // The window's menu bar mirrors the row: it starts again from the title.
  pdrootbutton(promptarea.title, std::clamp<int>(promptarea.titlelength, 0, kFormTitleSize));
  fillcells(1, 1, kMenuAttrNormal, ' ', columns);
  putcell(columns, 1, kMenuAttrNormal, '}');
  // The last column is taken by the closing brace, so the keys start one column to its left.
  int free = columns - 1;
  for (int k = 0; k <= kPulldowns; ++k) {
    gsoftcolumn[k] = kNotShown;
    gsoftenabled[k] = false;
  }
  // The pull-down keys first, then the others; a key of the other pass
  // ends each pass off the row, so the pull-down keys are reached through
  // the menu bar only.
  for (int pass = 0; pass < 2; ++pass) {
    // Runs from the highest number down to 2. Key 1 is the help key and is laid last, below, and
    // then only when some item of the form has a help action.
    for (int k = std::min<int>(promptarea.pdcount, kPulldowns); k >= 2; --k) {
      const zpulldown* pd = softkey(k);
      if (pd == nullptr) continue;
      if ((pd->menubar == 1) != (pass == 0)) {
        gsoftenabled[k] = false;
        gsoftcolumn[k] = kNotShown;
        continue;
      }
      gsoftenabled[k] = evalcondcode(pd->condition, pd->condlength);
      if (!msgok()) return;
      if (!softkeyvisible(k)) {
        gsoftenabled[k] = false;
        gsoftcolumn[k] = kNotShown;
        continue;
      }
      drawsoftkey(k, &free);
      // Like a hidden key, one that found no room on the row gets no entry in the menu bar.
      if (gsoftcolumn[k] == kNotShown) continue;
      const std::string label = softkeylabel(pd);
      const std::string exec = boundedtext(pd->execfile, kPulldownTextSize);
      const int enabled = gsoftenabled[k] ? 1 : 0;
      if (pass == 0) {
        const int32_t values[2] = {enabled, gsoftcolumn[k]};
        pdaddroot(label.c_str(), values, exec.c_str(), boundedtext(pd->gosub, kPulldownTextSize).c_str(), enabled);
      } else {
        pdaddrootdivider(label.c_str(), exec.c_str(), enabled);
      }
    }
  }
  const zform* f = currentform();
  bool help = false;
  for (int i = 1; f != nullptr && i <= f->itemcount && !help; ++i) help = hashelpaction(menuitem(i));
  if (help && softkey(1) != nullptr) {
    // The help key starts disabled; softkeymarker switches it with the current item.
    gsoftenabled[1] = false;
    pdaddrootdivider(softkeylabel(softkey(1)).c_str(), " ", 0);
    // The free column is handed over before drawsoftkey moves it.
    setcommandcolumn(free);
    drawsoftkey(1, &free);
  }
  // The title gets what the keys left over: it ends at the form's right column or at the last free
  // column, whichever comes first.
  const int last = f != nullptr && f->rightcolumn > 0 ? f->rightcolumn : columns;
  drawtitlerow(std::min(last, free));
}

// ---------------------------------------------------------------- window menus

void runpendingpick(int source) {
  // Key picks and entry picks wait in separate fields of gmenus. The menu number of a pick is set
  // to -1 before anything is started, so a level started here does not find the same pick still
  // waiting. A menu that is not found or an index out of range makes the call do nothing.
  if (source == kMenuEventKey) {
    const zmenurec* menu = getmenu(gmenus.chosenkeymenu);
    if (menu == nullptr || gmenus.chosenkey < 0 || gmenus.chosenkey >= menu->keycount) return;
    const zmenukey& key = menu->keys[gmenus.chosenkey];
    gmenus.chosenkeymenu = -1;
    // The texts are copied out of the menu record before they are used, so what is run no longer
    // depends on the record.
    const std::string exec = boundedtext(key.text1, kMenuTextSize);
    const std::string label = boundedtext(key.text2, kMenuTextSize);
    const std::string command = boundedtext(key.command, kMenuKeyCommandSize);
    if (exec.find_first_not_of(' ') == std::string::npos && label.find_first_not_of(' ') == std::string::npos) {
      // A key entry with only a command: the command runs as if typed.
      if (command.find_first_not_of(' ') == std::string::npos) return;
      if (currentform() != nullptr) starttypedcommand(command.data(), static_cast<int>(command.size()));
      else starttypedlevel(command.data(), static_cast<int>(command.size()));
      return;
    }
    runfileorlabel(exec.data(), labellength(exec.data(), static_cast<int>(exec.size())), label.data(),
                   labellength(label.data(), static_cast<int>(label.size())));
    return;
  }
  const zmenurec* menu = getmenu(gmenus.chosenmenu);
  if (menu == nullptr || gmenus.chosenentry < 0 || gmenus.chosenentry >= menu->entrycount) return;
  const zmenuentry& e = menu->entries[gmenus.chosenentry];
  gmenus.chosenmenu = -1;
  // The pick has been taken off by now, so a disabled entry is dropped and not kept until it is
  // enabled.
  if (e.enabled == 0) return;
  const int exec = labellength(e.text1, std::clamp<int>(e.text1len, 0, kMenuTextSize - 1));
  const int label = labellength(e.text2, std::clamp<int>(e.text2len, 0, kMenuTextSize - 1));
  runfileorlabel(e.text1, exec, e.text2, label);
}

void refreshpulldownstates() {
  zmenurec* root = getmenu(0);
  for (int k = 2; k <= std::min<int>(promptarea.pdcount, kPulldowns); ++k) {
    const zpulldown* pd = softkey(k);
    if (pd == nullptr) continue;
    const bool on = evalcondcode(pd->condition, pd->condlength);
    if (!msgok()) return;
    if (gsoftcolumn[k] != kNotShown && on != gsoftenabled[k]) {
      gsoftenabled[k] = on;
      // drawsoftkey counts back from the right, so its starting column is rebuilt from the last
      // drawing: marker 73 and length 4 give 73 + 4 + 2 = 79, which puts the marker on 73 again.
      // The moved value ends in a local variable, so the other keys keep their places.
      int column = gsoftcolumn[k] + gsoftlength[k] + 2;
      drawsoftkey(k, &column);
    }
    // The key's entry in the menu bar follows its condition.
    const std::string label = softkeylabel(pd);
    // Entries are found by kind and label, as no soft key number is compared. The label is the cut
    // one that showsoftkeys handed over when it added the entry. Without a root menu the loop does
    // nothing.
    for (int i = 0; root != nullptr && i < root->entrycount; ++i) {
      zmenuentry& e = root->entries[i];
      if ((e.kind == kMenuSub || e.kind == kMenuCommandAlt) && label == e.name) {
        e.enabled = on ? 1 : 0;
        e.flag = on ? 1 : 0;
      }
    }
  }
  refreshpulldowns();
  if (msgok()) rebuildmenubar();
}

// Deals with the menu event that waits in gcmdoptions.pending. A pull-down pick is run and gives
// true, which makes menuloop leave. False means that there was nothing to run or that a refresh
// raised a message, which is why the caller tests msgok() as well. Other events are left in place.
bool pollpulldowns() {
  zpendingpick& pending = gcmdoptions.pending;
  for (;;) {
    const int event = pending.button;
    if (event == kMenuEventRefresh) {
      // The slot is emptied before the work, so the next turn sees a new event or none; left
      // filled, the same refresh would repeat without end.
      pending = zpendingpick{};
      refreshpulldownstates();
      if (!msgok()) return false;
      continue;
    }
    if (event == kMenuEventPulldown) {
      pending = zpendingpick{};
      runpendingpick(kMenuEventPulldown);
      return true;
    }
    return false;
  }
}

bool menukeepopen() { return gkeepopen; }
void setmenukeepopen(bool on) { gkeepopen = on; }
// The count says how many ENDMENu commands reopen the menu; each of them uses up one. A negative
// count is taken as 0.
void setmenureopen(int count) { greopen = std::max(0, count); }

void reopenmenu() {
  zform* f = currentform();
  if (f == nullptr) return;
  showsoftkeys();
  if (!msgok()) return;
  const int i = f->curitem;
  if (menuitem(i) != nullptr) {
    const zformitem* it = menuitem(i);
    // A radio item without a choice is highlighted at option 1, and a kind without options gets 0.
    // initmenustate starts from the same rule.
    drawmenuitem(i, isradio(it) ? std::max(1, it->value) : 0, true);
    softkeymarker(i);
  }
  flushscreen();
  // Position 0 means that the form has no action to start.
  if (f->action.position != 0) startformaction(i);
}

void drawtitlerow(int width) {
  const zform* f = currentform();
  const int first = f != nullptr && f->leftcolumn > 0 ? f->leftcolumn : 1;
  // Both ends count, so columns 1 to 60 give a room of 60. Below 2 there is no place for one
  // character and the mark of a cut title, and the UIDROW message is raised instead.
  const int room = width - first + 1;
  if (room < 2) {
    setmsg("UIDROW");
    return;
  }
  const int length = std::clamp<int>(promptarea.titlelength, 0, kFormTitleSize);
  std::string title(promptarea.title, static_cast<size_t>(length));
  int column = first;
  // A title that is too long loses its end: with a room of 20, 19 characters stay and a tilde
  // follows. A shorter one is centred but moved right by 18 columns at most: room 60 and length 10
  // would give 25, and the title moves 18.
  if (length > room) {
    title = title.substr(0, static_cast<size_t>(room - 1)) + "~";
  } else {
    column += std::min((room - length) / 2, 18);
  }
  fillcells(first, 1, kMenuAttrNormal, ' ', room);
  putrowtext(column, 1, kMenuAttrNormal, title.data(), static_cast<int>(title.size()));
  if (first > 1) putcell(first, 1, kMenuAttrNormal, '{');
  if (width < menucolumns() && length <= room - 1) putcell(width, 1, kMenuAttrNormal, '}');
}

// ---------------------------------------------------------------- moving

void initmenustate(zmenuloopstate* state) {
  *state = zmenuloopstate{};
  ghelpitem = 0;
  const zform* f = currentform();
  if (f == nullptr) return;
  // The menu starts from the form's current item, or from the first selectable one when that
  // cannot be selected. Item 0 remains when there is none, and menuloop then draws no highlight.
  int i = f->curitem;
  if (!menuitemselectable(i)) {
    i = 0;
    for (int k = 1; k <= f->itemcount && i == 0; ++k)
      if (menuitemselectable(k)) i = k;
  }
  state->item = i;
  const zformitem* it = menuitem(i);
  state->option = it != nullptr && isradio(it) ? std::max(1, it->value) : 0;
  // A menu that holds a plot gives the plot back after a step unless it was
  // asked to stay open.
  const char* exit = promptarea.pendingexit;
  // The request stands only when the exit code waiting is blank or ZZEXIT; any other code keeps
  // the menu open. menuloop looks at the flag after each step.
  state->exitrequest = gcmdoptions.menuplotted != 0 && !gkeepopen &&
                       (exit[0] == ' ' || std::memcmp(exit, "ZZEXIT", 6) == 0);
}

// The enabled flag is set even when key 1 has no place on the row. The early return then skips
// both the marker cell and the menu bar entry.
void softkeymarker(int item) {
  // The help key is enabled for an item with a help action.
  gsoftenabled[1] = hashelpaction(menuitem(item));
  const int column = gsoftcolumn[1];
  if (column == kNotShown || column < 1 || column > menucolumns()) return;
  putcell(column, 1, kMenuAttrNormal, gsoftenabled[1] ? '~' : '\\');
  // The menu bar's command entry follows the help key.
  enablecommandentry(gsoftenabled[1]);
}

// The callers in this file pass the item that state already holds. The call then highlights it,
// records it in the form as current item and as seed answer, and lets the help key follow. For
// another item the old highlight is cleared first, while state->item still names it.
void menuselect(zmenuloopstate* state, int item) {
  zform* f = currentform();
  if (f == nullptr) return;
  if (item != state->item && state->item != 0) drawmenuitem(state->item, state->option, false);
  state->item = item;
  drawmenuitem(item, state->option, true);
  f->curitem = static_cast<int16_t>(item);
  f->seedanswer = static_cast<int16_t>(controlid(item));
  softkeymarker(item);
  // The cursor stays where it is while an answer is pending.
  if (gcmdoptions.answerpending == 0) menuhome(item);
}

// With state->softkey above 0 the highlight is on row 1: left and right go to the nearest shown
// key, down or the soft-key key goes back to the item. Otherwise the soft-key key enters row 1 and
// the arrows look for another item. When no target is found, state and screen stay as they are.
void menumove(int key, zmenuloopstate* state, bool fromkeys) {
  const zform* f = currentform();
  if (f == nullptr) return;
  if (state->softkey > 0) {
    if (key == kMenuKeyDown || key == kMenuKeySoft) {
      const int old = state->softkey;
      state->softkey = 0;
      int column = gsoftcolumn[old];
      if (column != kNotShown) setcellattrs(column + 2, 1, gsoftenabled[old] ? kMenuAttrSubmenu : kMenuAttrNormal,
                                            gsoftlength[old]);
      drawmenuitem(state->item, state->option, true);
      return;
    }
    if (key != kMenuKeyLeft && key != kMenuKeyRight) return;
    const int from = gsoftcolumn[state->softkey];
    int best = 0, bestdistance = 0;
    for (int k = 1; k <= kPulldowns; ++k) {
      if (gsoftcolumn[k] == kNotShown || k == state->softkey) continue;
      // The distance is positive only on the arrow's side. Moving right from column 40 with keys
      // at 20, 52 and 66 gives -20, 12 and 26, so the key at 52 is taken.
      const int d = key == kMenuKeyRight ? gsoftcolumn[k] - from : from - gsoftcolumn[k];
      if (d > 0 && (best == 0 || d < bestdistance)) {
        best = k;
        bestdistance = d;
      }
    }
    if (best == 0) return;
    const int old = state->softkey;
    setcellattrs(gsoftcolumn[old] + 2, 1, gsoftenabled[old] ? kMenuAttrSubmenu : kMenuAttrNormal, gsoftlength[old]);
    state->softkey = best;
    setcellattrs(gsoftcolumn[best] + 2, 1, kMenuAttrHighlight, gsoftlength[best]);
    return;
  }
  if (key == kMenuKeySoft) {
    int last = 0, lastenabled = 0;
    for (int k = 1; k <= kPulldowns; ++k) {
      if (gsoftcolumn[k] == kNotShown) continue;
      last = k;
      if (gsoftenabled[k]) lastenabled = k;
    }
    // The highest numbered enabled key is entered first, or the highest shown one when none is
    // enabled. As the row is laid from the right with falling numbers, this is the rightmost of
    // them.
    const int k = lastenabled != 0 ? lastenabled : last;
    if (k == 0) return;
    drawmenuitem(state->item, state->option, false);
    state->softkey = k;
    setcellattrs(gsoftcolumn[k] + 2, 1, kMenuAttrHighlight, gsoftlength[k]);
    return;
  }
  int row = 0, column = 0;
  itemposition(state->item, state->option, &row, &column);
  int best = 0, bestoption = 0, bestscore = 0;
  const zformitem* current = menuitem(state->item);
  // An item's own up or down link goes before the search by position, provided the linked item can
  // be selected. Left and right have no link and are always searched.
  const int neighbour = current == nullptr ? 0 : key == kMenuKeyUp ? current->up : key == kMenuKeyDown ? current->down : 0;
  if (neighbour > 0 && menuitemselectable(neighbour)) {
    best = neighbour;
    const zformitem* it = menuitem(neighbour);
    bestoption = isradio(it) ? std::max(1, it->value) : 0;
  } else {
    auto consider = [&](int i, int option) {
      if (i == state->item && option == state->option) return;
      const zspan s = itemspan(i, option);
      if (!s.selectable) return;
      int r = 0, c = 0;
      itemposition(i, option, &r, &c);
      // A vertical move costs 200 for each row less 199, plus the column difference. One row down
      // costs 1 in the same column and 31 when 30 columns off; two rows straight down cost 201.
      // The nearer row therefore wins while the columns differ by less than 200, and an item on
      // the same row or on the wrong side scores 0 or less and is refused.
      int score = 0;
      switch (key) {
        case kMenuKeyUp: score = std::abs(c - column) + 200 * (row - r) - 199; break;
        case kMenuKeyDown: score = std::abs(c - column) + 200 * (r - row) - 199; break;
        // Left and right stay on the row: an item on another row scores 0 and is not taken.
        case kMenuKeyLeft: score = r == row ? column - c : 0; break;
        case kMenuKeyRight: score = r == row ? c - column : 0; break;
        default: return;
      }
      if (score > 0 && (best == 0 || score < bestscore)) {
        best = i;
        bestoption = option;
        bestscore = score;
      }
    };
    for (int i = 1; i <= f->itemcount; ++i) {
      const zformitem* it = menuitem(i);
      if (it == nullptr) continue;
      if (isradio(it) && it->choicecount > 0) {
        // This search leaves out radio items with choices when the move comes from menumouseloop.
        // From the keyboard each option is a candidate of its own, so the arrows step through a
        // group.
        if (!fromkeys) continue;
        for (int o = 1; o <= it->choicecount; ++o) consider(i, o);
      } else {
        consider(i, 0);
      }
    }
  }
  if (best == 0) return;
  drawmenuitem(state->item, state->option, false);
  state->item = best;
  state->option = bestoption;
  drawmenuitem(best, bestoption, true);
}

// Cursor moves are dealt with in here; any other key returns with state->key and state->status set
// for menuloop. A key other than Enter and help comes back as kStepOther, and menuloop then
// decides whether it opens the command prompt, begins a data field or is wrong.
void menukeyloop(zmenuloopstate* state) {
  for (;;) {
    const int key = gkeysource();
    if (!msgok()) return;
    if (key == kMenuKeyLeft || key == kMenuKeyRight || key == kMenuKeyUp || key == kMenuKeyDown || key == kMenuKeySoft) {
      menumove(key, state, true);
      // While the highlight is on a soft key, the cursor is not sent back to the item.
      if (state->softkey == 0) menuhome(state->item);
      continue;
    }
    state->key = key;
    state->status = kStepOther;
    if (key != kMenuKeyEnter && key != kMenuKeyHelp) return;
    if (state->softkey > 0) {
      state->status = key == kMenuKeyEnter ? kStepSoftKey : kStepNothing;
      return;
    }
    const zformitem* it = menuitem(state->item);
    if (it == nullptr || !menuitemselectable(state->item)) {
      state->status = kStepNothing;
    } else if (it->kind == kItemCheckbox || isradio(it)) {
      // Help on a check box or radio option reports kStepToggled without changing the value;
      // menuloop tells the two cases apart by the key.
      if (key == kMenuKeyEnter) {
        toggleitem(state->item, state->option);
        drawmenuitem(state->item, state->option, true);
      }
      state->status = kStepToggled;
    } else {
      state->status = kStepChosen;
      menuselect(state, state->item);
    }
    return;
  }
}

// Finds what lies under the clicked cell. Row 1 belongs to the soft keys alone. Below it the first
// item that contains the cell decides, and if that one cannot be selected the search ends there
// with kStepNothing.
int menuhit(zmenuloopstate* state, int column, int row, int key) {
  const zform* f = currentform();
  if (f == nullptr) return kStepNothing;
  if (row == 1) {
    for (int k = 1; k <= kPulldowns; ++k) {
      // The area runs from the marker to the last character of the label: marker 73 and length 4
      // take in columns 73 to 78.
      if (gsoftcolumn[k] == kNotShown || column < gsoftcolumn[k] || column > gsoftcolumn[k] + 1 + gsoftlength[k])
        continue;
      state->softkey = k;
      return gsoftenabled[k] ? kStepSoftKey : kStepNothing;
    }
    return kStepNothing;
  }
  for (int i = 1; i <= f->itemcount; ++i) {
    const zformitem* it = menuitem(i);
    if (it == nullptr) continue;
    const int options = isradio(it) ? std::max<int>(it->choicecount, 1) : 1;
    for (int o = 1; o <= options; ++o) {
      const zspan s = itemspan(i, isradio(it) ? o : 0);
      // The right end is exclusive, so column 10 with length 5 takes in 10 to 14. The box of a
      // check box and the value of a data field lie outside the label's span and are tested
      // separately.
      bool inside = row == s.row && column >= s.column && column < s.column + s.length;
      if (it->kind == kItemCheckbox) inside = inside || (row == it->line && column == it->boxcolumn);
      if (it->kind == kItemPrompt)
        inside = inside || (row == it->valueline && column >= it->valuecolumn && column < it->valuecolumn + it->width);
      if (!inside) continue;
      if (!s.selectable) return kStepNothing;
      drawmenuitem(state->item, state->option, false);
      state->item = i;
      state->option = isradio(it) ? o : 0;
      drawmenuitem(i, state->option, true);
      if ((it->kind == kItemCheckbox || isradio(it)) && key == kMenuKeyEnter) {
        toggleitem(i, state->option);
        drawmenuitem(i, state->option, true);
        menuhome(i);
        return kStepToggled;
      }
      // Any other click on a selectable item chooses it, a check box asked
      // for help too: the help key and the reported item follow it.
      menuselect(state, i);
      return kStepChosen;
    }
  }
  // Outside the items: a pick on the plot, the menu's item 201, or nothing.
  const zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->displayed != 0) return kStepPlotPick;
  if (f->itemcount >= 201) return 2;
  return kStepNothing;
}

// Counterpart of menukeyloop for the pointer. Refreshes, the request to stay open and cursor moves
// are dealt with here and the next event is read; picks, the close event, clicks and other keys
// return to menuloop with a status.
void menumouseloop(zmenuloopstate* state) {
  for (;;) {
    const zmenuevent e = gpointersource();
    if (!msgok()) return;
    const int key = e.key;
    switch (key) {
      case kMenuEventRefresh:
        refreshpulldownstates();
        if (!msgok()) return;
        continue;
      case kMenuEventKeepOpen:
        // This cancels the request of the running loop, and gkeepopen makes initmenustate leave it
        // off when the menu comes back.
        state->exitrequest = false;
        gkeepopen = true;
        continue;
      case kMenuEventPulldown:
      case kMenuEventEntry:
      case kMenuEventKey:
        if (key == kMenuEventEntry) gkeepopen = false;
        state->key = key;
        state->status = key == kMenuEventPulldown ? kStepPulldownPick
                        : key == kMenuEventEntry  ? kStepMenuPick
                                                  : kStepKeyPick;
        return;
      case kMenuEventClose:
        gkeepopen = false;
        state->key = key;
        state->status = kStepNothing;
        if (gcmdoptions.menuplotted != 0) state->exitrequest = true;
        return;
      default:
        break;
    }
    if (key == kMenuKeyLeft || key == kMenuKeyRight || key == kMenuKeyUp || key == kMenuKeyDown ||
        key == kMenuKeySoft) {
      menumove(key, state, false);
      continue;
    }
    if (e.row == 0 || (key != kMenuKeyEnter && key != kMenuKeyHelp)) {
      // A key typed rather than clicked: as from the keyboard.
      state->key = key;
      state->status = kStepOther;
      if (key != kMenuKeyEnter && key != kMenuKeyHelp) return;
      if (state->softkey > 0) {
        state->status = key == kMenuKeyEnter ? kStepSoftKey : kStepNothing;
        return;
      }
      const zformitem* it = menuitem(state->item);
      if (it == nullptr || !menuitemselectable(state->item)) {
        state->status = kStepNothing;
      } else if (it->kind == kItemCheckbox || isradio(it)) {
        if (key == kMenuKeyEnter) {
          toggleitem(state->item, state->option);
          drawmenuitem(state->item, state->option, true);
        }
        state->status = kStepToggled;
      } else {
        state->status = kStepChosen;
        menuselect(state, state->item);
      }
      return;
    }
    state->key = key;
    // The soft key highlight ends with a click; menuhit sets the number again when the click was
    // on a soft key.
    state->softkey = 0;
    // menuhit changes state->item, so the earlier number is kept to tell a second click on a field
    // from the first.
    const int before = state->item;
    state->status = menuhit(state, e.column, e.row, key);
    if (state->status == kStepNothing && state->item != 0) drawmenuitem(state->item, state->option, true);
    // A click on the plot starts picking there; a check box or radio option,
    // or a data field clicked again, brings the picking back to the menu.
    const zformitem* hit = menuitem(state->item);
    if (state->status == kStepPlotPick) gcmdoptions.plotpick = 1;
    else if (state->status == kStepToggled) gcmdoptions.plotpick = 0;
    else if (state->status == kStepChosen && hit != nullptr && hit->kind == kItemPrompt && state->item == before)
      gcmdoptions.plotpick = 0;
    return;
  }
}

// ---------------------------------------------------------------- the command prompt

int menudisplaymode(int verb, bool typed, bool special) {
  // The mode decides what menucommandline does with the text window: kShowLater blanks it, the
  // others send the menu's rows out again if they were cleared. A typed LIST gives kShowLater,
  // while the same command taken from a pending answer gives kShowRedraw.
  switch (verb) {
    case VERB_PLOT: case VERB_PRINT: case VERB_PROMPT: case VERB_REPLOT: case VERB_TRACE: case VERB_ZOOM:
      return kShowKeep;
    case VERB_EXECUTE: case VERB_GOSUB: case VERB_LIST: case VERB_LV: case VERB_NOW: case VERB_READ:
      return typed ? kShowLater : kShowRedraw;
    case VERB_BDEFAULT: case VERB_CDEFAULT: case VERB_LDEFAULT: case VERB_OPTION: case VERB_SIZE:
    case VERB_STYLE:
      // special means that text follows the verb. A typed OPTION on its own gives kShowLater,
      // because it lists; OPTION with a setting gives kShowRedraw.
      return typed && !special ? kShowLater : kShowRedraw;
    default:
      return kShowRedraw;
  }
}

namespace {

// The command the prompt took last, run by the loop as a level of its own.
std::string gtypedcommand;
// The last command typed there, for recall.
std::string glastcommand;

// The text window was cleared under the menu: its rows go out again whole.
void showrowsagain() {
  if (promptarea.refreshed == 0) return;
  blankshadows();
  flushscreen();
  flushconsole();
  promptarea.refreshed = 0;
}

void blanktextwindow() {
  consoleclearall();
  cleartextbuffer();
}

// The first statement of a command text: up to a ";" outside quotes, or a
// comment.
std::string firststatement(const std::string& text) {
  // A blank here means outside quotes, and a quote is closed only by the character that opened it.
  // LIST 'a;b'; PLOT gives LIST 'a;b'. An exclamation mark directly after an opening bracket does
  // not begin a comment, and a quote left open makes the rest of the text part of the statement.
  char quote = ' ';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != ' ') {
      if (c == quote) quote = ' ';
    } else if (c == ';' || (c == '!' && (i == 0 || text[i - 1] != '['))) {
      return text.substr(0, i);
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
  }
  return text;
}

}  // namespace

const char* menutypedcommand(int* length) {
  *length = static_cast<int>(gtypedcommand.size());
  // The pointer leads into the stored string and holds until the next menucommandline changes it.
  return gtypedcommand.data();
}

const char* menulastcommand(int* length) {
  *length = static_cast<int>(glastcommand.size());
  // Commands taken from a pending answer are not kept here, just those typed at the prompt.
  return glastcommand.data();
}

// Returns the display mode with the command in gtypedcommand, or -1 when there is nothing to run:
// a failed read, an empty line, or a verb that could not be read. The stored command is cleared on
// entry, so it is empty after -1.
int menucommandline() {
  zwork_tag* w = gwork;
  const int row = menuprompttrow();
  clearpromptrow();
  gtypedcommand.clear();
  std::string command;
  bool typed = true;
  int16_t pendinglength = 0;
  const char* pending = gcmdoptions.answerpending != 0 ? answertext(&pendinglength) : nullptr;
  // A pending answer that begins with the > sign supplies the command without it, and no prompt is
  // shown. typed stays false then, which keeps the command out of the recall text and affects the
  // display mode.
  if (pending != nullptr && pendinglength > 8 && pending[0] == '>') {
    command.assign(pending + 1, static_cast<size_t>(pendinglength - 1));
    typed = false;
  } else {
    putrowtext(1, row, kMenuAttrNormal, "Command: ", 9);
    flushscreen();
    // The prompt text takes nine columns, so typing starts in column 10.
    outposition(10, row);
    const int key = gkeysource();
    if (!msgok()) return -1;
    if (key != kMenuKeyEnter && key != '\r' && key != '\n') {
      char text[kEditLineMax + 2];
      int16_t length = 0;
      editmenuline(key, 0, kCommandMax, text, &length);
      if (!msgok()) return -1;
      command.assign(text, static_cast<size_t>(std::clamp<int>(length, 0, kCommandMax)));
    }
    clearpromptrow();
  }
  while (!command.empty() && command.back() == ' ') command.pop_back();
  if (command.size() > static_cast<size_t>(kPendingTextSize)) command.resize(kPendingTextSize);
  // Trailing blanks are gone by now, so a line of blanks counts as empty too.
  if (command.empty()) {
    blanktextwindow();
    return -1;
  }
  if (typed) {
    setanswertext(command.data(), static_cast<int>(command.size()));
    glastcommand = command;
  }
  // The verb decides the display, and for the setting verbs whether it
  // carries more than the verb (a setting shows nothing; the verb alone
  // lists): read it as the lexer does, and put the statement being run
  // back.
  const std::string first = firststatement(command).substr(0, kCmdTextSize);
  // nextword and lookupverb work on the shared work area, which holds the statement being run. Its
  // text, verb code and five word positions are saved together and restored before msgok() is
  // tested, so a command that fails to parse leaves the running statement as it was.
  const std::string saved(w->cmdtext, static_cast<size_t>(std::max<int16_t>(w->cmdtextlen, 0)));
  const int16_t savedverb = w->parsedcmd.cmdcode;
  const int16_t words[] = {w->wordstart, w->wordend, w->wordlen, w->restpos, w->nextpos};
  std::memcpy(w->cmdtext, first.data(), first.size());
  w->cmdtextlen = static_cast<int16_t>(first.size());
  nextword();
  if (msgok()) lookupverb();
  const int verb = w->parsedcmd.cmdcode;
  // The verb and this flag must be read before the saved positions are put back below.
  const bool special = w->restpos > 0;
  std::memcpy(w->cmdtext, saved.data(), saved.size());
  w->cmdtextlen = static_cast<int16_t>(saved.size());
  w->parsedcmd.cmdcode = savedverb;
  w->wordstart = words[0];
  w->wordend = words[1];
  w->wordlen = words[2];
  w->restpos = words[3];
  w->nextpos = words[4];
  if (!msgok()) {
    char code[7] = {};
    // The code is copied before clearmsg and given a terminator, since showcodemessage takes a C
    // string. Clearing the message lets the menu loop go on after a bad command.
    std::memcpy(code, w->messagecode, 6);
    clearmsg();
    showcodemessage(code);
    return -1;
  }
  gtypedcommand = command;
  const int mode = menudisplaymode(verb, typed, special);
  if (mode == kShowLater) blanktextwindow();
  else showrowsagain();
  return mode;
}

void menucontinue() {
  newline();
  const std::string text = messagetext("HECONT");
  outbytes(text.data(), static_cast<int>(text.size()));
  flushconsole();
  // The key itself is thrown away. It comes through gkeysource, so a source set by
  // setmenukeysource has to supply one key for this pause.
  gkeysource();
}

// ---------------------------------------------------------------- tracing

void tracemenupick(int i, bool softkeypick) {
  std::string text;
  if (softkeypick) {
    const zpulldown* pd = softkey(i);
    if (pd == nullptr) return;
    // A soft key is traced as a semicolon and its label without blanks: the label Save As gives
    // ;SaveAs.
    text = ";";
    for (char c : softkeylabel(pd))
      if (c != ' ') text += c;
  } else {
    const zformitem* it = menuitem(i);
    if (it == nullptr) return;
    const zspan s = itemspan(i, 0);
    // The item's text is taken from the screen rows, so the trace holds what was displayed. For a
    // data field the value follows directly behind the label, and trailing blanks are dropped.
    if (s.row >= 1 && s.row <= kScreenRows) {
      const zscreenrow& r = promptarea.rows[s.row];
      for (int c = std::max(1, s.column); c < s.column + s.length && c <= kScreenColumns; ++c) text += r.chars[c - 1];
    }
    if (it->kind == kItemPrompt && it->valueline >= 1 && it->valueline <= kScreenRows) {
      const zscreenrow& r = promptarea.rows[it->valueline];
      for (int c = std::max<int>(1, it->valuecolumn); c < it->valuecolumn + it->width && c <= kScreenColumns; ++c)
        text += r.chars[c - 1];
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
  }
  traceanswerline(text.data(), static_cast<int>(text.size()));
}

// ---------------------------------------------------------------- the loop

void menuloop() {
  // Sets up the state, runs a waiting pull-down pick, draws the soft keys and the highlight, and
  // then handles one step per turn. Steps that start a level or hand the answer to runanswer set
  // state.ended, and a raised message ends the loop as well. The order matters: the highlight and
  // the help key's marker need the columns that showsoftkeys works out.
  zform* f = currentform();
  if (f == nullptr) return;
  zmenuloopstate state;
  initmenustate(&state);
  // A pull-down pick that waits runs instead of the menu.
  if (pollpulldowns() || !msgok()) return;
  showsoftkeys();
  if (msgok()) rebuildmenubar();
  if (!msgok()) return;
  if (state.item != 0) {
    drawmenuitem(state.item, state.option, true);
    softkeymarker(state.item);
  }
  // What the last action or typed command failed with stands on the prompt
  // row when the menu comes back.
  if (promptarea.formmessage[0] != ' ') showitemhelp(false, state.item);
  const bool tracing = gtrace.tofile != 0 && gtrace.channel != nullptr;
  while (!state.ended && msgok()) {
    state.helpshown = false;
    flushscreen();
    // The choice is made anew on each turn, so a change of menupick takes effect with the next
    // step.
    if (gcmdoptions.menupick != 0) {
      menumouseloop(&state);
    } else {
      menukeyloop(&state);
    }
    if (!msgok()) break;
    const int key = state.key;
    // Window picks are run before exitrequest is looked at, so a pick is not lost when the menu
    // also has to close for its plot.
    if (state.status == kStepMenuPick || state.status == kStepPulldownPick || state.status == kStepKeyPick) {
      runpendingpick(state.status == kStepMenuPick ? kMenuEventEntry
                     : state.status == kStepKeyPick ? kMenuEventKey
                                                    : kMenuEventPulldown);
      break;
    }
    // A menu holding a plot gives it back.
    if (state.exitrequest) break;
    const zformitem* it = menuitem(state.item);
    if (tracing) {
      // The trace shows every pick the way a replay would make it: a soft
      // key, an item chosen or toggled, "?" that changed nothing, and ">".
      const bool pick = state.status == kStepSoftKey;
      const bool field = it != nullptr && it->kind == kItemPrompt;
      const bool chosen = state.status == kStepChosen || (state.status == kStepToggled && !field);
      if ((key == kMenuKeyEnter && (pick || chosen)) || key == kMenuKeyCommand ||
          (key == kMenuKeyHelp && state.status == kStepToggled))
        tracemenupick(pick ? state.softkey : state.item, pick);
    }
    if (key == kMenuKeyCommand) {
      const int mode = menucommandline();
      state.changed = true;
      if (mode >= 0) {
        // The command runs at a level of its own; the menu comes back when
        // it returns.
        starttypedcommand(gtypedcommand.data(), static_cast<int>(gtypedcommand.size()));
        state.ended = true;
      } else if (state.item != 0) {
        drawmenuitem(state.item, state.option, true);
      }
    } else if (key == kMenuKeyHelp) {
      if (state.softkey == 0) menuhelpkey(&state);
    } else if (key == kMenuKeyEnter) {
      if (state.status == kStepSoftKey) {
        // Soft key 1 is the help key and acts like the typed help key instead of running a file or
        // label.
        if (state.softkey == 1) {
          if (it != nullptr) menuhelpkey(&state);
        } else {
          runsoftkey(state.softkey);
          state.ended = true;
        }
      } else if (state.status == kStepChosen) {
        // The form's run time carries out the answer: an action starts as
        // a level of its own, or the form closes.
        int close = 0, start = 0, resume = 0;
        runanswer(1, state.item, controlid(state.item), &close, &start, &resume);
        state.ended = true;
      }
    } else if (it != nullptr && it->kind == kItemPrompt && state.softkey == 0 && key != kMenuKeyLocked) {
      // The edit may end with a move to another item, so the trace below needs the number of the
      // field that was edited.
      const int edited = state.item;
      const bool stored = editdatafield(&state, key);
      if (!msgok()) break;
      if (tracing) tracemenupick(edited, false);
      // A field that took its value and has an action runs it.
      if (stored && state.key == kMenuKeyEnter && it->action.position != 0) {
        int close = 0, start = 0, resume = 0;
        runanswer(1, state.item, controlid(state.item), &close, &start, &resume);
        state.ended = true;
      }
    } else if (key != kMenuKeyLocked) {
      showcodemessage("INVKEY");
    }
    // The form is fetched again because a step may have closed or replaced it; the pointer from
    // before the step must not be used further.
    f = currentform();
    if (f == nullptr) break;
    if (state.item != 0 && !state.ended) f->curitem = static_cast<int16_t>(state.item);
  }
  flushscreen();
}

// ---------------------------------------------------------------- ENDMENu

void cmdendmenu() {
  zform* f = currentform();
  if (f == nullptr) {
    setmsg("ABFORM");
    return;
  }
  const int level = std::clamp<int>(promptarea.formnumber, 0, kFormLinks + 1);
  // Every key gets state 1 at this level unless it has state 2, the one that softkeyvisible takes
  // as hidden.
  for (int k = 1; k <= std::min<int>(promptarea.pdcount, kPulldowns); ++k)
    if (zpulldown* pd = promptarea.pulldowns[k]) pd->states[level] = pd->states[level] == 2 ? 2 : 1;
  // A reopening is served before the tests for the window front end and for a form that is not
  // shown.
  if (greopen > 0) {
    --greopen;
    reopenmenu();
    return;
  }
  // Under the window front end, and for a form that is not shown or has no
  // item to start from, the form's run time answers it.
  if (getguirunning() != 0 || f->shown == 0 || f->curitem == 0) return;
  menuloop();
  // The prompt row is cleared only when the same form is still current. The message is cleared for
  // the drawing, and its six-character code is put back so that it can still be read afterwards.
  if (currentform() == f) {
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
    clearpromptrow();
    flushscreen();
    std::memcpy(gwork->messagecode, code, 6);
  }
}
