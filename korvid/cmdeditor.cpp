// The command-line editor and the prompt.
#include "korvid/cmdeditor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/inputevents.h"
#include "korvid/viewmarkers.h"

zinputtemplate ginputtemplate{};
zprompttext gprompt{};

namespace {

zinputreader reader = readinput;

bool isprintable(uint8_t c) { return (c & 0x7f) >= 32 && (c & 0x7f) <= 126; }
// Display attributes that take no column.
bool isattribute(uint8_t c) { return c >= 149 && !isprintable(c); }
bool isseparator(char c) {
  return std::strchr(" ,:+*-/;][", c) != nullptr && c != '\0';
}

struct zline {
  char* text;
  uint8_t* wordend;
  int16_t* length;
  int16_t* cursor;
  int first;
  int maximum;
};

char at(const zline& l, int p) { return l.text[p - 1]; }

void bell() { outchar(7); }

bool echoing() { return gwork->echo != 0; }

int columns(const zline& l, int from, int to) {  // positions from..to-1
  int n = 0;
  for (int p = from; p < to; ++p)
    if (!isattribute(static_cast<uint8_t>(at(l, p)))) ++n;
  return n;
}

// Moves the console cursor from position from to position to.
void echomove(const zline& l, int from, int to) {
  if (!echoing()) return;
  if (to < from) {
    for (int n = columns(l, to, from); n > 0; --n) outchar(8);
  } else {
    for (int n = columns(l, from, to); n > 0; --n) outchar(28);
  }
}

// Redraws from position from to the end of the line, then returns to the
// cursor.
void redraw(const zline& l, int from) {
  if (!echoing()) return;
  for (int p = from; p <= *l.length; ++p) outchar(static_cast<uint8_t>(at(l, p)));
  echomove(l, *l.length + 1, *l.cursor);
}

// After the line lost that many columns: redraws from position from (where
// the console cursor stands) to the new end, blanks the columns the removed
// characters held, and returns to the cursor.
void redrawshrunk(const zline& l, int from, int freed) {
  if (!echoing()) return;
  for (int p = from; p <= *l.length; ++p) outchar(static_cast<uint8_t>(at(l, p)));
  for (int k = 0; k < freed; ++k) outchar(' ');
  for (int n = columns(l, *l.cursor, *l.length + 1) + freed; n > 0; --n) outchar(8);
}

int counted(const char* s, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i)
    if (!isattribute(static_cast<uint8_t>(s[i]))) ++c;
  return c;
}

// Inserts a run at the cursor; false when the rest of the unit is dropped.
bool insertrun(zline& l, const char* run, int n, bool insert) {
  const int start = *l.cursor;
  int len = *l.length;
  bool keep = true;
  if (!insert) {
    if (start - 1 + n > l.maximum) {
      bell();
      n = l.maximum - (start - 1);
      keep = false;
      if (n <= 0) return false;
    }
    std::memcpy(l.text + start - 1, run, static_cast<size_t>(n));
    if (start - 1 + n > len) len = start - 1 + n;
  } else {
    if (counted(l.text, len) + counted(run, n) > l.maximum || len + n > kEditLineMax) {
      bell();
      return false;
    }
    std::memmove(l.text + start - 1 + n, l.text + start - 1, static_cast<size_t>(len - (start - 1)));
    std::memmove(l.wordend + start - 1 + n, l.wordend + start - 1, static_cast<size_t>(len - (start - 1)));
    std::memcpy(l.text + start - 1, run, static_cast<size_t>(n));
    len += n;
  }
  for (int i = 0; i < n; ++i) l.wordend[start - 1 + i] = (i == n - 1 || run[i] == ' ') ? 1 : 0;
  *l.length = static_cast<int16_t>(len);
  *l.cursor = static_cast<int16_t>(start + n);
  redraw(l, start);
  return keep;
}

void setcursor(zline& l, int p) {
  echomove(l, *l.cursor, p);
  *l.cursor = static_cast<int16_t>(p);
}

// The level's pointer device when a pick typed into the line can land on
// the design: the current document loaded, shown in a window and worked on
// at its own top section; 0 otherwise.
int pointerpickdevice() {
  const int kind = gwork->execlevels[gwork->execlevel].pickdevice;
  if (kind != 1 && kind != 2) return 0;
  const zdoc_tag* doc = getcurdoc();
  const zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || (doc->loaded & 0xff) == 0 || doc->displayed == 0) return 0;
  if (view->workenv.node != doc->workenv.node) return 0;
  return kind;
}

// The end of a line read for the interpreter at the top level: a line with
// "==" becomes the input template.
bool maketemplate(zline& l) {
  for (int p = *l.length - 1; p >= 1; --p) {
    if (at(l, p) != '=' || at(l, p + 1) != '=') continue;
    std::memcpy(ginputtemplate.text, l.text, static_cast<size_t>(*l.length));
    ginputtemplate.text[p - 1] = '>';
    ginputtemplate.text[p] = ' ';
    ginputtemplate.length = *l.length;
    ginputtemplate.cursor = static_cast<int16_t>(p + 2);
    *l.length = 0;
    return true;
  }
  return false;
}

}  // namespace

zinputreader seteditinput(zinputreader r) {
  zinputreader old = reader;
  reader = r != nullptr ? r : readinput;
  return old;
}

void resetinputtemplate() {
  ginputtemplate.length = 0;
  ginputtemplate.cursor = 0;
}

namespace {

// nested: a session that codes 1 and 2 open inside a line being edited; it
// edits the same line from the cursor on and has no first input of its own.
int editsession(int device, int mode, int first, int maximum, char* text, int16_t* length,
                uint8_t* wordend, int16_t* cursor, uint8_t* insert, void* pick, bool nested) {
  const bool field = maximum < kEditLineMax;
  const bool toplevel = !field && mode == 1 && gwork->execlevel == 0 && first == 1;
  if (maximum > kEditLineMax) maximum = kEditLineMax;
  zline l{text, wordend, length, cursor, first, maximum};
  if (toplevel && ginputtemplate.length >= 3) {
    std::memcpy(text, ginputtemplate.text, static_cast<size_t>(ginputtemplate.length));
    std::memset(wordend, 1, static_cast<size_t>(ginputtemplate.length));
    *length = ginputtemplate.length;
    *cursor = ginputtemplate.cursor;
  }
  if (*cursor < first) *cursor = static_cast<int16_t>(first);
  if (*cursor > *length + 1) *cursor = static_cast<int16_t>(*length + 1);
  char unit[kEditLineMax + 1];
  int16_t n = 0;
  // Field editing starts with the character placed after the line.
  bool pendingfirst = field && !nested;
  int endcode = 0;
  while (endcode == 0) {
    if (pendingfirst) {
      unit[0] = text[*length];
      n = 1;
      pendingfirst = false;
    } else {
      int room = 1;
      if (*cursor == *length + 1 && *length < maximum && !(field && *length == 0))
        room = maximum - *length;
      n = 0;
      reader(device, mode, room, unit, &n, pick);
      if (!msgok()) return field ? *cursor : *length;
      if (n <= 0) break;
      if (n > room && n > 1) n = static_cast<int16_t>(room);
    }
    int i = 0;
    if (n > 1 && unit[0] == ' ') {
      // Any character before the cursor counts, editable or not: a nested
      // read starts at the cursor but continues the line before it.
      const char before = *cursor > 1 ? at(l, *cursor - 1) : '\0';
      if (before == '\0' || std::strchr(" (*+,-/=", before) != nullptr) i = 1;
    }
    while (i < n && endcode == 0) {
      const uint8_t c = static_cast<uint8_t>(unit[i]);
      if (isprintable(c)) {
        int j = i;
        while (j < n && isprintable(static_cast<uint8_t>(unit[j]))) ++j;
        if (!insertrun(l, unit + i, j - i, *insert != 0)) break;
        i = j;
        continue;
      }
      ++i;
      switch (c) {
        case 1:
        case 2: {
          // The nested read edits at the cursor until its own terminator
          // (a pick's text ends with code 3), which goes no further.
          const int from = c == 1 ? 0 : pointerpickdevice();
          if (c == 2 && from == 0) {
            bell();
            break;
          }
          uint8_t nestedinsert = 1;
          editsession(from, 0, *cursor, maximum, text, length, wordend, cursor, &nestedinsert, pick, true);
          if (!msgok()) return field ? *cursor : *length;
          break;
        }
        case 3: case 10: case 29: case 30: case 31:
          endcode = c;
          break;
        case 8:
          if (*cursor <= first) {
            bell();
          } else {
            int p = *cursor - 1;
            while (p > first && wordend[p - 2] == 0) --p;
            setcursor(l, p);
          }
          break;
        case 28:
          if (*cursor > *length) {
            bell();
          } else {
            int p = *cursor;
            while (p < *length && wordend[p - 1] == 0) ++p;
            setcursor(l, p + 1);
          }
          break;
        case 24: {
          int p = *cursor;
          while (p > first && at(l, p - 1) == ' ') --p;
          if (p > first && isseparator(at(l, p - 1))) --p;
          while (p > first && !isseparator(at(l, p - 1)) && !isattribute(static_cast<uint8_t>(at(l, p - 1)))) --p;
          setcursor(l, p);
          break;
        }
        case 25: {
          int p = *cursor;
          while (p <= *length) {
            const uint8_t ch = static_cast<uint8_t>(at(l, p));
            ++p;
            if (isseparator(static_cast<char>(ch)) || (ch >= 128 && ch <= 149)) break;
          }
          while (p <= *length && at(l, p) == ' ') ++p;
          setcursor(l, p);
          break;
        }
        case 21:
          setcursor(l, first);
          break;
        case 22:
          setcursor(l, *length + 1);
          break;
        case 127:
          if (*cursor <= first) {
            bell();
          } else {
            const int p = *cursor - 1;
            const int freed = columns(l, p, p + 1);
            setcursor(l, p);
            std::memmove(text + p - 1, text + p, static_cast<size_t>(*length - p));
            std::memmove(wordend + p - 1, wordend + p, static_cast<size_t>(*length - p));
            --*length;
            redrawshrunk(l, p, freed);
          }
          break;
        case 20: {
          const int freed = columns(l, first, *length + 1);
          setcursor(l, first);
          *length = static_cast<int16_t>(first - 1);
          redrawshrunk(l, first, freed);
          break;
        }
        case 23: {
          const int freed = columns(l, *cursor, *length + 1);
          *length = static_cast<int16_t>(*cursor - 1);
          redrawshrunk(l, *cursor, freed);
          break;
        }
        case 26:
          *insert = *insert != 0 ? 0 : 1;
          redraw(l, *cursor);
          break;
        case 9:
          if (field) {
            endcode = 9;
          } else {
            bell();
          }
          break;
        default:
          bell();
          break;
      }
    }
  }
  if (endcode != 0 && *length < kEditLineMax + 1) text[*length] = static_cast<char>(endcode);
  if (toplevel && endcode != 0 && maketemplate(l)) return 0;
  if (*length <= ginputtemplate.length) {
    *length = 0;
    resetinputtemplate();
  }
  return field ? *cursor : *length;
}

}  // namespace

int editline(int device, int mode, int first, int maximum, char* text, int16_t* length,
             uint8_t* wordend, int16_t* cursor, uint8_t* insert, void* pick) {
  return editsession(device, mode, first, maximum, text, length, wordend, cursor, insert, pick, false);
}

int insertandedit(char character, int position, int maximum, char* text, int16_t* length) {
  static uint8_t wordend[kEditLineMax + 2];
  std::memset(wordend, 1, sizeof wordend);
  *length = static_cast<int16_t>(position);
  text[position] = character;
  int16_t cursor = static_cast<int16_t>(position + 1);
  uint8_t insert = 0;
  return editline(0, 1, 1, maximum, text, length, wordend, &cursor, &insert, nullptr);
}

void readcommandline(char* text, int16_t* length, uint8_t* wordend, void* pick) {
  flushconsole();
  // A line read from the user ends the positioning a PROmpt did: the next
  // PROmpt takes its row again.
  gcmdoptions.promptmode = 0;
  updateviewcursor();
  for (;;) {
    clearmsg();
    int16_t cursor = 1;
    uint8_t insert = 1;
    *length = 0;
    std::memset(wordend, 1, kEditLineMax + 1);
    const int device = gwork->execlevels[gwork->execlevel].inputdevice;
    editline(device, 1, 1, kEditLineMax, text, length, wordend, &cursor, &insert, pick);
    // The end of the input ends the read; there is nobody to ask again.
    if (msgok() || gwork->stopflag != 0 || msgis("UIFEOF")) break;
    char message[kMsgTextSize + 1];
    int16_t n = 0;
    lookupmessage(gwork->messagecode, message, &n);
    message[n] = '\0';
    outline("");
    outline(message);
    outtext("? ");
    flushconsole();
  }
  outline("");
}

void promptpath(const zenviron* env) {
  char path[4096];
  getenvironpath(env, path, sizeof path);
  std::string p = path;
  while (!p.empty() && p.front() == ':') p.erase(0, 1);
  while (!p.empty() && p.back() == ':') p.pop_back();
  std::string out;
  if (p.empty()) {
    out = ":";
  } else {
    int levels = 1;
    for (char c : p) levels += c == ':' ? 1 : 0;
    if (levels <= 2) {
      out = ":" + p;
    } else {
      size_t cut = p.rfind(':');
      cut = p.rfind(':', cut - 1);
      out = "[" + std::to_string(levels > 999 ? 999 : levels) + "]" + p.substr(cut + 1);
    }
    out += ":";
  }
  const size_t room = sizeof gprompt.text - static_cast<size_t>(gprompt.length);
  const size_t n = out.size() < room ? out.size() : room;
  std::memcpy(gprompt.text + gprompt.length, out.data(), n);
  gprompt.length = static_cast<int16_t>(gprompt.length + n);
}

void buildprompt() {
  gprompt.length = 0;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  const bool loaded = doc != nullptr && (doc->loaded & 0xff) != 0;
  if (loaded && view != nullptr && view->workenv.node != doc->workenv.node) promptpath(&view->workenv);
  std::string tail;
  if (view != nullptr && view->numberingon != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d.%02d", view->curitem / 100, view->curitem % 100);
    tail = digits;
  } else if (loaded) {
    tail = "-";
  }
  tail += "> ";
  std::memcpy(gprompt.text + gprompt.length, tail.data(), tail.size());
  gprompt.length = static_cast<int16_t>(gprompt.length + tail.size());
}

void showprompt() {
  zwork_tag* w = gwork;
  if (w->execlevel == 0) flushconsole();
  w->stopflag = 0;
  updateviewcursor();
  if (ginputtemplate.length >= 3) {
    const int n = ginputtemplate.length;
    outbytes(ginputtemplate.text, n);
    std::memcpy(w->nextcmdtext, ginputtemplate.text, static_cast<size_t>(n));
    w->nextcmdlen = static_cast<int16_t>(n);
    if (ginputtemplate.cursor >= 1 && ginputtemplate.cursor <= n)
      w->nextcmdtext[ginputtemplate.cursor - 1] = ' ';
    for (int c = n + 1; c > ginputtemplate.cursor; --c) outchar(8);
    return;
  }
  buildprompt();
  outbytes(gprompt.text, gprompt.length);
}
