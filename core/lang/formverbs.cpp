/*
 * Runs the statements that build a menu form and those that steer one already shown. Each handler
 * reads the parsed command in gwork, works on the form given by currentform(), and reports failure
 * through setmsg, so the next step depends on msgok(). The layout cursor, the number of the item
 * being added and the last item's code live in promptarea and carry over from one statement to the
 * next. A title therefore has to come before items, and an item before its action, check, help or
 * arrow statements. Actions are kept as positions in the command file, to be run later, and not as
 * copied text.
 */
#include "core/lang/formverbs.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/func/numformat.h"
#include "core/func/textutil.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/formgrid.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/formruntime.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/textwindow.h"

namespace {

// The handlers read their text into static buffers of this size plus room for the end, so a
// handler must not be entered again while its text is still in use.
constexpr int kLongText = 4095;

// A subroutine of a command file (DEFSUBrout): found by the file and name.
struct zsubroutine {
  // filecode, filename and name together are the key. The name is kept in capitals and filled up
  // with zero bytes, because it is compared over its whole size.
  uint8_t filecode;
  std::string filename;
  char name[kLevelNameSize];
  int32_t position;
};
// resolvegosub stops at the first match, so a name defined again in the same file hides the
// earlier entry, which stays in the list until freesubroutines.
std::vector<zsubroutine> gsubroutines;  // newest first

// Clamped to 0..kExecLevels so that the result can index execlevels and controlmark directly.
int curlevel() {
  const int l = gwork->execlevel;
  return l < 0 ? 0 : (l > kExecLevels ? kExecLevels : l);
}

// True means that the message is already set and the caller has only to leave. The two tests also
// cover a form number whose form is not there.
bool noform() {
  if (promptarea.formnumber > 0 && currentform() != nullptr) return false;
  setmsg("ABFORM");
  return true;
}

// Decides how positions are formed: line and column for a text file, the code position for
// everything else, including a level without a file.
bool textlevel() {
  const zexeclevel& l = gwork->execlevels[curlevel()];
  if (l.filecode == 0) return false;
  const zfilecode* f = filecodeentry(l.filecode);
  return f != nullptr && f->type == kFileText;
}

// A width that was never set, or one wider than the grid, counts as the full kScreenColumns.
int screencolumns() {
  const int w = promptarea.screenwidth;
  return w > kScreenColumns || w < 1 ? kScreenColumns : w;
}

// The leading text of the command; false when none was written.
bool leadingtext(char* text, int16_t* length) {
  *length = 0;
  if (keyslot(kFreeValuesKey).textcount <= 0) return false;
  getkeylongtext(kFreeValuesKey, text, length);
  return msgok();
}

// The first value of a keyword as a whole count; fallback when absent.
int keycountvalue(int k, int fallback) {
  // A value that cannot be read shows only in the message, so callers test msgok() before they use
  // the result.
  const zkeyslot& slot = keyslot(k);
  if (slot.valuecount <= 0) return fallback;
  int16_t v = 0;
  getkeycount(slot.firstvalue, &v);
  return v;
}

// The item being added (the console's current item).
zformitem* builtitem() {
  // Null has a meaning of its own: no item was added yet, and actioncmd and assistcmd then turn to
  // the form itself. The itemcount test also covers an item that mpromptcmd has counted in curitem
  // but failed to add.
  zform* f = currentform();
  const int n = promptarea.curitem;
  if (f == nullptr || n < 1 || n > kFormItems || n > f->itemcount) return nullptr;
  return f->items[n];
}

// Where the statement's argument begins in the command text (1-based; 0
// when the verb stands alone).
int argumentstart() {
  // Skips leading blanks, the verb and the blanks after it. For "ACTION GOSUB PART" the verb fills
  // places 1 to 6 and the result is 8.
  const zwork_tag* w = gwork;
  int p = 1;
  const int len = w->cmdtextlen;
  while (p <= len && w->cmdtext[p - 1] == ' ') ++p;
  while (p <= len && w->cmdtext[p - 1] != ' ') ++p;
  while (p <= len && w->cmdtext[p - 1] == ' ') ++p;
  return p <= len ? p : 0;
}

// Cuts a text so that it ends at the right column, "~" in the last place
// kept (at least three characters, or all of a shorter text, stay).
void fittext(char* text, int* length, int room) {
  // Ten characters with room for 6 become five and a "~". With room for 1, three places are kept
  // all the same, so the result can pass the right column.
  if (*length <= room) return;
  int keep = room;
  const int least = *length < 3 ? *length : 3;
  if (keep < least) keep = least;
  // Reached with an empty text and a negative room, where keep ends as 0 and the mark would be
  // written in front of the buffer.
  if (keep < 1) return;
  *length = keep;
  text[keep - 1] = '~';
}

// Moves the cursor to the next line of the form, or to the next column of
// items when the form's lines are used up.
void formnextline() {
  zpromptarea& a = promptarea;
  const zform* f = currentform();
  ++a.curline;
  if (f != nullptr && a.curline > f->lines) {
    a.curline = static_cast<int16_t>(a.headerline + 1);
    a.curcolumn = static_cast<int16_t>(a.curcolumn + a.colstep);
  }
}

// Two columns after a text's end on the same line, or one line down when
// that reaches the right column.
void formtextcolumn(int end) {
  zpromptarea& a = promptarea;
  const zform* f = currentform();
  // With the right column at 80, a text ending at 77 puts the next one at 79; one ending at 78
  // would give 80, so the line advances instead and the column stays as it was.
  const int next = end + 2;
  if (f != nullptr && next >= f->rightcolumn) {
    ++a.curline;
  } else {
    a.curcolumn = static_cast<int16_t>(next);
  }
}

// A text that would touch the previous one on its line moves one column.
void formfittext() {
  // prevline and prevend are what the last formputtext left, or one column further after a radio
  // choice, whose mark takes a cell as well.
  zpromptarea& a = promptarea;
  if (a.prevline == a.curline && a.prevend == a.curcolumn) ++a.curcolumn;
}

// A leading position control (148, column + 8, line + 8) moves the cursor.
void formstrippos(char* text, int16_t* length) {
  if (*length < 3 || static_cast<uint8_t>(text[0]) != kConCursor) return;
  const zform* f = currentform();
  promptarea.curcolumn = static_cast<int16_t>(static_cast<uint8_t>(text[1]) - 8 + (f != nullptr ? f->leftcolumn : 0));
  promptarea.curline = static_cast<int16_t>(static_cast<uint8_t>(text[2]) - 8);
  std::memmove(text, text + 3, static_cast<size_t>(*length - 3));
  *length = static_cast<int16_t>(*length - 3);
}

bool hasnonblanktext(const char* text, int length) {
  for (int i = 0; i < length; ++i)
    if (text[i] != ' ') return true;
  return false;
}

// controlmark holds the block count at which this execution level began. Without the comparison, a
// level that has no open block would change a block of the level that called it.
void putlevelkind(int32_t kind) {
  const int mark = gcontrol.controlmark[curlevel()];
  if (gcontrol.count > mark) gcontrol.levels[gcontrol.count].kind = kind;
}

// Lays the form out for a title: width, lines, columns and frame.
void layoutform(zform* f, const char* text, int length) {
  // Width and lines are both read and checked before the form is touched, so a refused title
  // leaves the old layout standing. Too great a width is cut to the screen silently, but too many
  // lines are an error.
  zpromptarea& a = promptarea;
  const int screen = screencolumns();
  int width = keycountvalue(KEY_WIDTH, 80);
  if (!msgok()) return;
  if (width > screen) width = screen;
  if (width < 1) width = 1;
  const int lines = keycountvalue(KEY_LENGTH, 8);
  if (!msgok()) return;
  if (lines > kScreenRows) {
    setmsg("UIDROW");
    return;
  }
  if (lines < 2) {
    setmsg("UIDVAL");
    return;
  }
  // Read before f->lines is replaced: going from 12 lines to 8, the loop visits rows 9 to 12,
  // which the form no longer covers.
  const int previous = f->lines;
  f->width = static_cast<int16_t>(width);
  // A pull-down form sits at the right edge: on a screen of 80 a width of 30 gives left column 50
  // and right column 80. Other forms begin at 0.
  f->leftcolumn = static_cast<int16_t>(haskey(KEY_PULLDOWN) ? screen - width : 0);
  f->rightcolumn = static_cast<int16_t>(f->leftcolumn + width);
  if (previous > 0 && lines < previous) {
    for (int r = lines + 1; r <= previous; ++r) {
      outposition(1, r);
      outchar(kConTraceColour);
    }
  }
  f->lines = static_cast<int16_t>(lines);
  a.curline = 1;
  a.curcolumn = static_cast<int16_t>(f->leftcolumn + 1);
  a.headerline = 0;
  // Needs the new width, left column and lines, so it comes after they are stored.
  redrawformframe();
  const int n = length > kFormTitleSize ? kFormTitleSize : length;
  std::memcpy(a.title, text, static_cast<size_t>(n));
  a.titlelength = static_cast<int16_t>(n);
}

void addradiochoice(zformitem* radio, const char* text, int length, bool shown) {
  zpromptarea& a = promptarea;
  // A choice can be switched off by itself with a SELECTION value of 0, but it cannot be on when
  // its whole group is off.
  const bool enabled = radio->enabled != 0 && !(haskey(KEY_SELECTION) && keyslot(KEY_SELECTION).valuecount > 0 &&
                                                 cmdvalue(keyslot(KEY_SELECTION).firstvalue) == 0.0f);
  if (length > kScreenColumns) length = kScreenColumns;
  // The choice is stored in the buffer of the radio item; null means that it could not be added.
  auto* added = static_cast<zradiochoice*>(additembuffer(radio, sizeof(zradiochoice)));
  if (added == nullptr) {
    setmsg("UIVNUM");
    return;
  }
  int end = a.curcolumn + length;
  if (shown) {
    // May move curcolumn by one, so it has to run before the text is written and before the column
    // is stored below.
    formfittext();
    end = formputtext(enabled ? kAttrHighlight : kAttrPlain, text, length);
    putcell(end, a.curline, kAttrRadioMark, ' ');
    a.prevline = a.curline;
    // One past the mark's cell, replacing the end that formputtext stored, so that a following
    // text is kept clear of the mark and not just of the words.
    a.prevend = static_cast<int16_t>(end + 1);
  }
  added->line = a.curline;
  added->column = a.curcolumn;
  added->box = static_cast<int16_t>(end);
  added->length = static_cast<int16_t>(length);
  added->enabled = enabled ? 1 : 0;
  std::memcpy(added->text, text, static_cast<size_t>(length));
  // endradiocmd refuses to close a group in which this count is still 0.
  ++radio->choicecount;
  if (shown && length > 0) formtextcolumn(a.curcolumn + length);
}

// True when the statement opened a body (its statements follow it up to
// the matching end verb and are passed over now).
bool opensbody() {
  // Kind and line are both compared because the innermost block may be one that merely encloses
  // this statement; only a block opened by this verb on this line counts.
  const zwork_tag* w = gwork;
  const int mark = gcontrol.controlmark[curlevel()];
  if (gcontrol.count <= mark || gcontrol.skip != kSkipToElse) return false;
  const zcontrollevel& lv = gcontrol.levels[gcontrol.count];
  return lv.kind == w->parsedcmd.cmdcode && lv.line == w->curlinenum;
}

int32_t actionposition(bool negate) {
  zwork_tag* w = gwork;
  const zexeclevel& l = w->execlevels[curlevel()];
  if (!textlevel()) return l.codepos;
  const int arg = opensbody() ? 0 : argumentstart();
  int column = arg > 0 ? w->stmtstart - 1 + arg - 1 : w->scanpos;
  if (arg == 0 && column > 255) column = 255;  // the line is done: the body follows it
  // The column shares the number with the line: 256 or more would carry over and point into the
  // next line.
  if (column > 255 || column < 0) {
    setmsg("UITBUF");
    return 0;
  }
  int32_t position = w->curlinenum * 256 + column;
  // A one-line action ends with its line.
  if (negate && arg > 0) position = -position;
  return position;
}

}  // namespace

// ---------------------------------------------------------------- services

void sethelptext(zhelptext* help) {
  help->iscode = 0;
  help->length = 0;
  static char text[kLongText + 1];
  int16_t len = 0;
  leadingtext(text, &len);
  if (!msgok()) return;
  // Exactly six characters, all capitals, digits or "-", are taken as a code. A plain help word
  // such as "RADIUS" therefore counts as a code too, while "Radius" is text.
  bool code = len == 6;
  for (int i = 0; i < len && code; ++i) {
    const char c = text[i];
    code = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  }
  // Cut only after the code test, which looks at the full length. The stored text has no end mark;
  // length alone bounds it.
  if (len > kFormHelpSize) len = kFormHelpSize;
  std::memcpy(help->text, text, static_cast<size_t>(len));
  help->length = len;
  help->iscode = code ? 1 : 0;
}

// Changes the position only when the argument begins with the word GOSUB; otherwise the caller's
// own position stands. The subroutine must be defined already when the action statement is read,
// since the name is looked up now and not when the action runs.
void resolvegosub(int32_t* position) {
  const zwork_tag* w = gwork;
  const int len = w->cmdtextlen;
  int p = argumentstart();
  if (p == 0) return;
  // Gives the next word as a 1-based start and the place after its end. In "ACTION GOSUB PART" the
  // first call gives 8 and 13, the second 14 and 18; equal values mean that no word is left.
  auto word = [&](int* start, int* end) {
    while (p <= len && w->cmdtext[p - 1] == ' ') ++p;
    *start = p;
    while (p <= len && w->cmdtext[p - 1] != ' ') ++p;
    *end = p;
  };
  // The typed letters are raised to capitals before comparing, so the wanted word has to be passed
  // in capitals.
  auto is = [&](int s, int e, const char* want) {
    const int n = static_cast<int>(std::strlen(want));
    if (e - s != n) return false;
    for (int i = 0; i < n; ++i) {
      char c = w->cmdtext[s - 1 + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != want[i]) return false;
    }
    return true;
  };
  int s = 0, e = 0;
  word(&s, &e);
  if (!is(s, e, "GOSUB")) return;
  word(&s, &e);
  if (e <= s) {
    setmsg("UIDMIS");
    return;
  }
  if (e - s > kLevelNameSize) {
    setmsg("UIFLNG");
    return;
  }
  char name[kLevelNameSize];
  // The unused places must be zero, as in defsubroutcmd, or the memcmp over the whole name would
  // fail for short names.
  std::memset(name, 0, sizeof name);
  for (int i = 0; i < e - s; ++i) {
    char c = w->cmdtext[s - 1 + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name[i] = c;
  }
  const zexeclevel& l = w->execlevels[curlevel()];
  // The same name in another file does not match: a stored position has a meaning only within its
  // own file.
  for (const zsubroutine& sub : gsubroutines) {
    if (sub.filecode == l.filecode && sub.filename == l.filename && std::memcmp(sub.name, name, sizeof name) == 0) {
      *position = sub.position;
      return;
    }
  }
  setmsg("UISNEX");
}

// The target is written in the last step, so an error on the way leaves the action as it was. The
// msgok() at the start also keeps an earlier failure from being followed by a new position.
void setaction(zformaction* action, bool negate) {
  if (!msgok()) return;
  int32_t position = actionposition(negate);
  if (!msgok()) return;
  if (textlevel()) resolvegosub(&position);
  if (!msgok()) return;
  action->position = position;
}

void setupdatemode(zformaction* action) {
  // REPRINT is tested first and wins when both keywords are given.
  action->updatemode = haskey(KEY_REPRINT) ? 2 : haskey(KEY_UPDATE) ? 1 : 0;
}

// The index counts from 1. The label is a fixed field without an end mark, and an index out of
// range gives blanks, so the caller always receives kAnswerLabelSize characters.
void answerlabel(int index, char* label) {
  if (index < 1 || index > kAnswerLabels) {
    std::memset(label, ' ', kAnswerLabelSize);
    return;
  }
  std::memcpy(label, promptarea.answerlabels[index - 1], kAnswerLabelSize);
}

// Leaves curcolumn and curline alone: callers store them as the item's place after writing, and
// move the cursor on themselves.
int formputtext(uint8_t attribute, const char* text, int length) {
  zpromptarea& a = promptarea;
  int row = 0, column = 0;
  puttext(a.curcolumn, a.curline, attribute, text, length, &row, &column);
  a.prevline = static_cast<int16_t>(row);
  a.prevend = static_cast<int16_t>(column);
  return column;
}

void redrawformframe() {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  // State 5 is a form with a typed command running as a level of its own; the screen is not
  // cleared then.
  if (f->shown != 0 && f->returnmode == 2 && f->state != 5) {
    consoleclearall();
    cleartextbuffer();  // the window's own cells go with the console's
  }
  cleardragprompts();
  const int left = f->leftcolumn;
  // The margin takes the three columns left - 2 to left, so a form beginning further left than 3
  // has none, and -1 stands for that. With left column 50 the margin is 49.
  a.margin = static_cast<int16_t>(left < 3 ? -1 : left - 1);
  // The text window draws the form's margin where the form begins.
  if (left < 3) hidecolumnmarker();
  else setcolumnmarker(left - 1);
  consoletouchall();
  // A form that is not shown gets no frame, at most the mark at the left edge.
  if (f->shown == 0) {
    if (left < 3) putcell(1, 1, kAttrTitle, '{');
    return;
  }
  for (int r = 1; r <= kScreenRows && r < f->lines && left > 2; ++r) {
    const uint8_t attribute = r == 1 ? kAttrTitle : kAttrPlain;
    putcell(left - 2, r, attribute, ' ');
    putcell(left, r, attribute, ' ');
    putcell(left - 1, r, attribute, r == 1 ? '^' : ' ');
  }
  // A form at the left edge blanks the whole grid, a pull-down only its own lines, so that what
  // lies below it stays.
  const int last = left == 0 ? kScreenRows : f->lines;
  for (int r = 1; r <= last && r <= kScreenRows; ++r) {
    const zscreenrow& row = a.rows[r];
    // Rows not yet made have no cells to blank, and a made row is blanked only as far as its
    // length.
    if (row.made == 0) continue;
    for (int c = left + 1; c <= row.length; ++c) putcell(c, r, r == 1 ? kAttrTitle : kAttrPlain, ' ');
  }
  // The mark of a form at the left edge stays over the blanked row.
  if (left < 3) putcell(1, 1, kAttrTitle, '{');
}

void freesubroutines() {
  gsubroutines.clear();
  // clear() alone would keep the vector's memory allocated.
  gsubroutines.shrink_to_fit();
}

// ---------------------------------------------------------------- verbs

void minitcmd() {
  if (noform()) return;
  zform* f = currentform();
  // A local action is filled first, so that initaction changes only when the position could be
  // formed.
  zformaction a{};
  setaction(&a, false);
  if (!msgok()) return;
  f->initaction = a.position;
  // Laid out again after an action: the initial statements ran already.
  if (f->initial != 0 || f->state != kFormClosing) return;
  if (textlevel()) {
    // The initial statements run now, the first time the form is built.
    const int mark = gcontrol.controlmark[curlevel()];
    // The dispatcher is passing over the body at this point; ending the skip makes the statements
    // that follow run in place.
    if (gcontrol.count > mark && gcontrol.levels[gcontrol.count].kind == kCtlMinit) gcontrol.skip = kSkipNone;
    return;
  }
  const int mark = gcontrol.controlmark[curlevel()];
  // A compiled file runs the statements as a new level instead. The block is marked before that
  // level starts, while curlevel() still gives the level of the definition.
  if (gcontrol.count > mark) gcontrol.levels[gcontrol.count].end = kMenuDefinitionEnd;
  startexeclevel(4, "", a.position);
}

// Serves the title, status and print verbs, told apart by cmdcode; only the title begins or resets
// the form level and sets the layout.
void mtitlecmd() {
  zpromptarea& a = promptarea;
  const int code = gwork->parsedcmd.cmdcode;
  if (noform()) return;
  if (getguirunning() == 1) {
    // Every form is dropped: the menu level goes back to the one before the
    // first, as closing them would leave it.
    if (a.formnumber > 0 && a.forms[1] != nullptr) gwork->menulevel = a.forms[1]->savedmenulevel;
    a.formnumber = 0;
    glevels.formcount = 0;
    setmsg("GUIMTL");
    return;
  }
  zform* f = currentform();
  if (code == VERB_MTITLE) {
    // A title on a form that is not in kFormClosing means that the form is being laid out again:
    // its level is reset and the open block becomes an action block.
    if (f->state != kFormClosing) {
      resetformlevel();
      putlevelkind(kCtlMenuAction);
    } else {
      startformlevel();
    }
  }
  static char text[kLongText + 1];
  int16_t len = 0;
  bool given = false;
  // A form that is not shown gets no text, and a title without one is then no error.
  if (f->shown != 0) {
    given = leadingtext(text, &len);
    if (!msgok()) return;
  }
  if (code == VERB_MTITLE) {
    // Tested after the level has been started or reset but before the layout, so a pending exit
    // stops the title without drawing it.
    if (std::memcmp(a.pendingexit, "ZZEXIT", 6) == 0) {
      setmsg("ZZEXIT");
      return;
    }
    if (f->shown != 0 && !given) {
      setmsg("UIDMIS");
      return;
    }
    if (given) layoutform(f, text, len);
  } else if (f->shown != 0 && given) {
    if (code == VERB_MSTATUS && a.curline != 2) {
      setmsg("UIAROW");
    } else if (code == VERB_MPRINT && a.curline <= a.headerline) {
      setmsg("UIAROW");
    } else {
      formputtext(kAttrPlain, text, len);
      if (code == VERB_MSTATUS) a.headerline = 2;
    }
  }
  // A statement refused with "UIAROW" still uses up its line, so later items keep their places;
  // only codes beginning with Z hold the cursor.
  if (msgok() || gwork->messagecode[0] != 'Z') formnextline();
}

void mpromptcmd() {
  zpromptarea& a = promptarea;
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  const int code = pc.cmdcode;
  if (noform()) return;
  zform* f = currentform();
  zdoc_tag* doc = getcurdoc();
  const bool shown = f->shown != 0;
  const bool withvars = pc.varnamecount > 0;

  // 1. An item, or a choice of the open radio group.
  const bool choice = code == VERB_MBUTTON && a.resultcode == kItemRadio && f->itemcount > 0;
  a.radiochoice = choice ? 1 : 0;
  zvarname var{};
  if (!choice) {
    // Counted before anything is checked; the item itself exists only after newformcontrol, and
    // builtitem allows for the difference.
    ++a.curitem;
    const bool off = haskey(KEY_SELECTION) && keyslot(KEY_SELECTION).valuecount > 0 &&
                     cmdvalue(keyslot(KEY_SELECTION).firstvalue) == 0.0f;
    a.itemenabled = off ? 0 : 1;
    // A disabled item is never mandatory, since the user could not fill it in.
    a.itemmandatory = a.itemenabled != 0 && haskey(KEY_MANDATORY) ? 1 : 0;
    a.resultcode = code;
    a.defvarslot = 0;
    // 2 stands for no variable, 1 for a text and 0 for a number.
    a.defvartype = 2;
    if (withvars) {
      var = pc.varnames[0];
      zvarnode* node = nullptr;
      int position = 0;
      uint16_t slot = 0;
      lookupvar(doc, &var, 0, &node, &position, &slot);
      if (!msgok()) return;
      // A lookup can succeed and still find nothing; slot 0 means that the variable is not
      // defined.
      if (slot == 0) {
        reportundefvar(&var, var.count);
        return;
      }
      a.defvarslot = slot;
      a.defvartype = static_cast<int16_t>(var.kind == VARKIND_TEXT ? 1 : 0);
    }
  }

  // 2. The text, on a shown form.
  static char text[kLongText + 1];
  int16_t len = 0;
  bool given = false;
  if (shown) {
    given = leadingtext(text, &len);
    if (!msgok()) return;
    // Has to come before the fitting, because it moves the cursor from which the remaining room is
    // counted.
    formstrippos(text, &len);
  }
  int textlen = len;

  // 3. Fitting.
  char letter = 'D';
  int width = 0, decimals = 0;
  if ((code == VERB_MPROMPT || code == VERB_MCHECKBOX || code == VERB_MRADIO) && !withvars) {
    setmsg("UIDMIS");
    return;
  }
  if (code == VERB_MPROMPT) {
    const zkeyslot& slot = keyslot(KEY_VARIABLE);
    const uint16_t format = slot.valuecount > 0 ? static_cast<uint16_t>(cmdvalue(slot.firstvalue)) : 0;
    decodenumformat(format, &letter, &width, &decimals);
    // Keeps room for the value field: with right column 80, cursor column 1 and width 10 the text
    // may take 70 places, leaving 71 to 80.
    if (shown) fittext(text, &textlen, f->rightcolumn - a.curcolumn - width + 1);
  } else if ((code == VERB_MBUTTON && !choice) || code == VERB_MSUBMENU) {
    if (shown) fittext(text, &textlen, f->rightcolumn - a.curcolumn + 1);
  } else if (choice) {
    // A choice takes no item number and no variable. It goes into the last item, and the steps
    // below are passed over.
    zformitem* radio = f->items[f->itemcount];
    if (radio != nullptr) addradiochoice(radio, text, textlen, shown);
    return;
  }

  // 4. At most 133 items.
  if (a.curitem > kFormItems) {
    setmsg("VFMNUM");
    return;
  }

  // 5. The item.
  newformcontrol(text, textlen, a.curitem);
  if (!msgok()) return;
  zformitem* item = f->items[a.curitem];
  if (code == VERB_MPROMPT) {
    item->append = haskey(KEY_APPEND) ? 1 : 0;
    item->minlength = static_cast<int16_t>(keycountvalue(KEY_LENGTH, 0));
    if (!msgok()) return;
  }
  if (withvars) {
    if (code == VERB_MPROMPT) {
      // For a number, the letter Q takes its format from the settings, chosen by the document's
      // unit scale: 1.0 gives the metric letter and decimals, otherwise the inch ones. The width
      // still comes from the VARIABLE value.
      if (letter == 'Q' && item->vartype == 0) {
        const bool metric = getdocunitscale() == 1.0f;
        letter = metric ? coresettings->metricformat : coresettings->inchformat;
        decimals = metric ? coresettings->metricdecimals : coresettings->inchdecimals;
        if (letter == '\0') letter = 'D';
      }
      item->formatletter = letter;
      item->width = static_cast<int16_t>(width);
      item->decimals = static_cast<int16_t>(decimals);
    }
  }

  // 6. The text on a shown form.
  if (shown && given) {
    // An item without a variable has only its text to show, so blanks are refused; one with a
    // variable may have a blank text.
    if (!withvars && !hasnonblanktext(text, textlen)) {
      setmsg("UIDMIS");
      return;
    }
    // Before the column is stored, as it may move the cursor by one.
    if (code == VERB_MCHECKBOX) formfittext();
    item->line = a.curline;
    item->column = a.curcolumn;
    const uint8_t attribute = item->marked != 0 ? (code == VERB_MSUBMENU ? kAttrSubmenu : kAttrHighlight) : kAttrPlain;
    const int end = formputtext(attribute, text, textlen);
    item->endcolumn = static_cast<int16_t>(end);
    int last = textlen;
    while (last > 0 && text[last - 1] == ' ') --last;
    // Trailing blanks do not count: a text of 6 with 4 characters before its blanks, starting at
    // column 5, ends at 8, although endcolumn lies behind the blanks.
    item->lastcolumn = static_cast<int16_t>(item->column + last - 1);
    if (code == VERB_MPROMPT) {
      // The value field begins right where the text ended; mdatacmd and dragpromptcmd rely on this
      // place.
      item->valueline = item->line;
      item->valuecolumn = static_cast<int16_t>(end);
    }
    if (withvars && code == VERB_MCHECKBOX) item->boxcolumn = static_cast<int16_t>(end + 1);
    if (withvars && code == VERB_MRADIO) item->boxcolumn = static_cast<int16_t>(end);
  }

  // 7. The cursor moves on.
  if (shown) {
    // The choices of a radio group follow on the same line, so only the column advances here. With
    // an empty text the first choice starts at the radio item's own column.
    if (code == VERB_MRADIO) {
      if (textlen > 0) formtextcolumn(item->endcolumn);
    } else {
      formnextline();
    }
  }
}

void endradiocmd() {
  zpromptarea& a = promptarea;
  if (noform()) {
    // Set on failure as well as at the end, so that a following button is not taken for a choice
    // of this group.
    a.resultcode = kItemRadioGroup;
    return;
  }
  zformitem* item = builtitem();
  if (item == nullptr) {
    setmsg("ASFORM");
  } else if (item->kind != kItemRadio || item->choicecount < 1) {
    setmsg("ARFORM");
  } else {
    item->kind = kItemRadioGroup;
  }
  a.resultcode = kItemRadioGroup;
}

void mdatacmd() {
  zpromptarea& a = promptarea;
  static char text[kLongText + 2];
  int16_t len16 = 0;
  leadingtext(text, &len16);
  if (!msgok()) return;
  int len = len16;
  // Taken before the blanks are squeezed, to tell a text of blanks from no text: the first puts a
  // zero byte into dataline, the second leaves it all blanks.
  const bool nonempty = len > 0;
  squeezeblanks(text, &len);
  zform* f = currentform();
  // This is the form's own curitem, not the number of the item being added. A form still in
  // kFormClosing is ignored without a message.
  if (a.formnumber <= 0 || f == nullptr || f->state == kFormClosing || f->curitem < 1 || f->curitem > 200) return;
  const zformitem* item = f->curitem <= f->itemcount ? f->items[f->curitem] : nullptr;
  if (item == nullptr || item->kind != kItemPrompt) return;
  std::memset(a.dataline, ' ', sizeof a.dataline);
  if (nonempty && len == 0) {
    a.dataline[0] = '\0';
  } else {
    std::memcpy(a.dataline, text, static_cast<size_t>(len > kFormLineSize ? kFormLineSize : len));
  }
  if (f->shown == 0) return;
  int n = len < item->width ? len : item->width;
  // Cuts at the screen's edge: a field at column 75 on a screen of 80 shows at most 6 characters,
  // columns 75 to 80.
  if (item->valuecolumn + n - 1 > screencolumns()) n = screencolumns() - item->valuecolumn + 1;
  for (int i = 0; i < n; ++i) putcell(item->valuecolumn + i, item->valueline, kAttrField, text[i]);
}

void mvariablecmd() {
  zparsedcmd& pc = gwork->parsedcmd;
  if (noform()) {
    pc.varnamecount = 0;
    return;
  }
  zform* f = currentform();
  zdoc_tag* doc = getcurdoc();
  // The values are saved once for each form. When the statement runs again after the user has
  // changed them, the first values must not be overwritten.
  if (f->saved == 0 && doc != nullptr) {
    for (int i = 0; i < pc.varnamecount && msgok(); ++i) {
      zvarnode* node = nullptr;
      int position = 0;
      uint16_t slot = 0;
      lookupvar(doc, &pc.varnames[i], 0, &node, &position, &slot);
      // An undefined variable is passed over, as there is no value to put back.
      if (!msgok() || slot == 0) continue;
      zsavedvalue* s = newsavedvalue();
      s->slot = slot;
      s->type = static_cast<int16_t>(pc.varnames[i].kind == VARKIND_TEXT ? 1 : 0);
      if (s->type == 1) {
        static char t[kVarTextSize + 1];
        int len = 0;
        getslottextvalue(doc, slot, t, &len);
        makelongstr(t, len, &s->text);
      } else {
        zvarslot v{};
        getslotvalue(doc, slot, &v);
        s->value = v.real;
      }
      // Linked in only after its value is filled in; the list ends up in reverse order of the
      // names.
      s->next = f->saves;
      f->saves = s;
    }
    if (msgok()) f->saved = 1;
  }
  // The names are used up on both ways out, so nothing that runs later finds them in the parsed
  // command.
  pc.varnamecount = 0;
}

void mwordcmd() {
  zparsedcmd& pc = gwork->parsedcmd;
  // Answer codes start at 201: 202 gives index 2, stored in place 1 of the array. The parsed
  // values count from 1.
  const int index = pc.valuecount > 0 ? static_cast<int>(std::lround(pc.values[1])) - 200 : 0;
  if (index < 1 || index > kAnswerLabels) {
    setmsg("UIDVAL");
    return;
  }
  int length = 0;
  const char* text = cmdtextslot(keyslot(kFreeValuesKey).firsttext, &length);
  if (keyslot(kFreeValuesKey).textcount <= 0 || text == nullptr) {
    setmsg("UIDMIS");
    return;
  }
  char label[kAnswerLabelSize];
  std::memset(label, ' ', sizeof label);
  if (length > kAnswerLabelSize) {
    // A label that is too long keeps its first places and shows the cut with "~"; a shorter one
    // stays filled with blanks.
    std::memcpy(label, text, kAnswerLabelSize - 1);
    label[kAnswerLabelSize - 1] = '~';
  } else {
    std::memcpy(label, text, static_cast<size_t>(length));
  }
  zform* f = promptarea.formnumber > 0 ? currentform() : nullptr;
  // Within a form the label belongs to that form alone; without one it goes to the console's set.
  std::memcpy(f != nullptr ? f->answerlabels[index - 1] : promptarea.answerlabels[index - 1], label, sizeof label);
}

void mseedcmd() {
  zpromptarea& a = promptarea;
  int16_t value = 0;
  if (gwork->parsedcmd.valuecount > 0) getkeycount(keyslot(kFreeValuesKey).firstvalue, &value);
  if (!msgok()) return;
  if (haskey(KEY_LAST)) {
    // LAST gives the seed to the form and drops the console's, so the two do not compete.
    if (zform* f = a.formnumber > 0 ? currentform() : nullptr) f->seed = value;
    a.consoleseed = 0;
    a.seedflag = 0;
    return;
  }
  if (menuseedhandled(a.formnumber) != 0) return;
  a.consoleseed = value;
  a.terminate = haskey(KEY_TERMINATE) ? 1 : 0;
  // A new seed cancels the pending exit, which would otherwise make the next title stop with
  // "ZZEXIT".
  if (std::memcmp(a.pendingexit, "ZZEXIT", 6) == 0) std::memset(a.pendingexit, ' ', sizeof a.pendingexit);
  a.seedflag = haskey(KEY_OFF) ? 0 : 1;
}

void msetinitcmd() {
  zform* f = promptarea.formnumber > 0 ? currentform() : nullptr;
  if (f == nullptr) return;
  const zparsedcmd& pc = gwork->parsedcmd;
  // The values are read as pairs of first and last item; an odd value at the end is ignored.
  for (int v = 1; v + 1 <= pc.valuecount; v += 2) {
    int first = static_cast<int>(std::lround(pc.values[v]));
    const float high = pc.values[v + 1];
    // Compared as a float before rounding, so a very large upper bound becomes the last item
    // instead of overflowing. With 3 items, the pair 0 and 99 means items 1 to 3.
    int last = high >= static_cast<float>(f->itemcount) ? f->itemcount : static_cast<int>(std::lround(high));
    if (first == 0) first = 1;
    for (int i = first; i <= last; ++i)
      if (i >= 1 && i <= kFormItems && f->items[i] != nullptr) f->items[i]->initmark = 0;
  }
}

void mstepcmd() {
  zpromptarea& a = promptarea;
  if (noform()) return;
  zform* f = currentform();
  if (f->shown == 0) return;
  const bool initial = haskey(KEY_INITIAL);
  if (!initial && a.curline == a.headerline + 1 && f->itemcount > 0)
    a.curcolumn = static_cast<int16_t>(a.curcolumn - a.colstep);
  const zparsedcmd& pc = gwork->parsedcmd;
  if (keyslot(kFreeValuesKey).valuecount > 0) {
    const int step = static_cast<int>(std::lround(pc.values[keyslot(kFreeValuesKey).firstvalue]));
    // Zero and negative steps leave the old step in force.
    if (step > 0) a.colstep = static_cast<int16_t>(step);
  }
  if (initial) return;
  if (haskey(KEY_OVERVIEW)) {
    // The cursor already stands one line below the last item, so this goes back to that item's
    // line and the new column continues beside it.
    --a.curline;
  } else {
    a.curline = static_cast<int16_t>(a.headerline + 1);
  }
  int column = a.curcolumn + a.colstep;
  if (column < 0) {
    setmsg("UIDROW");
    return;
  }
  // Wraps around at the right edge: column 85 on a screen of 80 becomes 5.
  if (column >= screencolumns()) column -= screencolumns();
  a.curcolumn = static_cast<int16_t>(column);
  if (haskey(KEY_VERTICAL))
    for (int r = a.headerline + 1; r <= f->lines - 2; ++r) putcell(column - 2, r, kAttrPlain, ':');
}

void muparrowcmd() {
  if (noform()) return;
  int16_t value = 0;
  // Without a value the 0 is stored.
  if (gwork->parsedcmd.valuecount > 0) getkeycount(keyslot(kFreeValuesKey).firstvalue, &value);
  if (!msgok()) return;
  zformitem* item = builtitem();
  if (item == nullptr) return;
  if (gwork->parsedcmd.cmdcode == VERB_MUPARROW) item->up = value;
  else item->down = value;
}

void mupdatecmd() {
  zpromptarea& a = promptarea;
  zwork_tag* w = gwork;
  // CONTINUE only sets how the form returns; the running level goes on.
  if (haskey(KEY_CONTINUE)) {
    if (zform* f = a.formnumber > 0 ? currentform() : nullptr) f->returnmode = 1;
    return;
  }
  const zexeclevel& l = w->execlevels[curlevel()];
  if (textlevel()) {
    // The same line * 256 + column form that actionposition uses, with the same limit on the
    // column.
    const int column = w->scanpos > 255 ? 255 : w->scanpos;
    a.updateposition = w->curlinenum * 256 + column;
  } else {
    a.updateposition = l.codepos;
  }
  // Comes last because the position above is read from the level that ends here.
  endexeclevel(0, 0, 0);
}

void mexitcmd() {
  zpromptarea& a = promptarea;
  static char text[kLongText + 1];
  int16_t len = 0;
  const bool given = leadingtext(text, &len);
  // Raised before the text is checked, so it is set even when the statement fails.
  a.exitflag = 1;
  if (!msgok()) return;
  if (!given) {
    setmsg("UIDMIS");
    return;
  }
  // A fixed field filled with blanks, so a shorter text leaves nothing of an earlier one behind.
  std::memset(a.exittext, ' ', sizeof a.exittext);
  std::memcpy(a.exittext, text, static_cast<size_t>(len > kFormLineSize ? kFormLineSize : len));
}

void actioncmd() {
  if (noform()) return;
  zform* f = currentform();
  zformitem* item = builtitem();
  // An action written before the first item belongs to the form, a later one to the item added
  // last.
  zformaction& action = item != nullptr ? item->action : f->action;
  setaction(&action);
  if (msgok()) setupdatemode(&action);
}

void preactioncmd() {
  if (noform()) return;
  zformitem* item = builtitem();
  // Unlike actioncmd, nothing is stored when no item was added yet.
  if (item != nullptr) setaction(&item->preaction);
}

void setpreactcmd() {
  if (zform* f = promptarea.formnumber > 0 ? currentform() : nullptr) f->preactflag = haskey(KEY_OFF) ? 0 : 1;
}

void setmenupreaction() { promptarea.preactflag = 1; }

void assistcmd() {
  if (noform()) return;
  zform* f = currentform();
  zformitem* item = builtitem();
  setaction(item != nullptr ? &item->assist : &f->assist);
}

void checkcmd() {
  zpromptarea& a = promptarea;
  if (noform()) return;
  zformitem* item = builtitem();
  if (item == nullptr) {
    setmsg("ASFORM");
    return;
  }
  zformaction check{};
  // The position is formed even for a disabled item, so a faulty statement is reported although
  // its check is then dropped.
  setaction(&check, false);
  if (!msgok()) return;
  if (a.resultcode == kNoCommand || a.itemenabled == 0) return;
  // A check at position 0 is stored as 1, so that the field of an item with a check is not 0.
  item->check = check.position != 0 ? check.position : 1;
  // The old text is released before a new one is made; a check given as a body leaves the item
  // without a text.
  freelongstr(&item->checktext);
  if (textlevel()) {
    const zwork_tag* w = gwork;
    const int arg = argumentstart();
    // The whole rest of the statement is kept: with a length of 20 and the argument at 7, that is
    // 14 characters.
    if (arg > 0) makelongstr(w->cmdtext + arg - 1, w->cmdtextlen - arg + 1, &item->checktext);
  }
}

void helpcmd() {
  if (noform()) return;
  zform* f = currentform();
  // Help on a form that is not shown is passed over without a message.
  if (f->shown == 0) return;
  zformitem* item = builtitem();
  if (item == nullptr) {
    setmsg("ASFORM");
    return;
  }
  // Filled apart from the item, so a failed read leaves the item's earlier help in place.
  zhelptext help{};
  sethelptext(&help);
  if (!msgok()) return;
  item->helpiscode = help.iscode;
  std::memcpy(item->help, help.text, static_cast<size_t>(help.length));
  item->helplength = help.length;
}

void defsubroutcmd() {
  zwork_tag* w = gwork;
  int length = 0;
  const char* text = keyslot(kFreeValuesKey).textcount > 0 ? cmdtextslot(keyslot(kFreeValuesKey).firsttext, &length)
                                                            : nullptr;
  if (text == nullptr || length == 0) {
    setmsg("UIDMIS");
    return;
  }
  if (length > kLevelNameSize) {
    setmsg("UIFLNG");
    return;
  }
  zformaction body{};
  // Formed before the entry is made, so a failure registers nothing. The sign stays positive, as
  // the body runs on over the following lines.
  setaction(&body, false);
  if (!msgok()) return;
  zsubroutine sub{};
  const zexeclevel& l = w->execlevels[curlevel()];
  sub.filecode = l.filecode;
  sub.filename = l.filename;
  std::memset(sub.name, 0, sizeof sub.name);
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    sub.name[i] = c;
  }
  sub.position = body.position;
  gsubroutines.insert(gsubroutines.begin(), sub);
}

void dragpromptcmd() {
  const zformitem* item = promptarea.formnumber > 0 ? builtitem() : nullptr;
  if (item == nullptr || item->kind != kItemPrompt) {
    setmsg("UIDMIS");
    return;
  }
  // The order decides when several of these keywords are given: the first one in the table wins,
  // and KEY_DFROMX comes last.
  static const struct {
    int key;
    int mode;
  } kModes[] = {{KEY_DSTANG, 2}, {KEY_DENDANG, 3}, {KEY_DLENGTH, 4},  {KEY_DRISE, 5}, {KEY_DRUN, 6}, {KEY_DCENRISE, 7},
                {KEY_DCENRUN, 8}, {KEY_DTOX, 10},  {KEY_DTHRUX, 11}, {KEY_DCENX, 9}, {KEY_DFROMX, 1}};
  int mode = 0;
  for (const auto& m : kModes) {
    if (haskey(m.key)) {
      mode = m.mode;
      break;
    }
  }
  if (mode == 0) {
    setmsg("UIDMIS");
    return;
  }
  // Uses the field's place as the prompt item stored it; redrawformframe clears the drag prompts,
  // so they have to be added again after a new title.
  adddragprompt(item->valuecolumn, item->width, item->formatletter, item->decimals, item->valueline, mode);
}
