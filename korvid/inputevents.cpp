/*
 * Turns key presses and clicks into the text that commands read. readinputevent delivers one
 * character with its point, taken from waitkey or readpointerevent; readinput gathers such
 * characters until translatekeys finds a rule or gives up, and expandpickcodes then replaces
 * control codes with item references and coordinates. The key tables, a click held back for later
 * and the last picked point live in gcmdoptions and are shared by these steps. Answer lines end up
 * in one static buffer. Failures travel in the message code, so msgok() is tested after a wait
 * before its results are used.
 */
#include "korvid/inputevents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/transform.h"
#include "core/lang/consoleline.h"
#include "core/lang/formgrid.h"
#include "core/lang/formrecords.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdeditor.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/handlers.h"
#include "korvid/textwindow.h"
#include "korvid/rubberband.h"
#include "korvid/viewmarkers.h"

namespace {

constexpr int kTab = 9;
constexpr int kAccept = 3;
// Plot units per pixel: a click 100 pixels from the left edge has x 29.
constexpr float kPixelMm = 0.29f;
constexpr int kUnitMax = kPickTextMax;

struct zanswer {
  char text[kInputLineSize + 1];
  int16_t length;
};
// answertext returns a pointer into this buffer, so its text lasts only until the next
// readanswerline or setanswertext.
zanswer ganswer{};

bool docloaded() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && (doc->loaded & 0xff) != 0;
}

void bell() { outchar(7); }

// ---- key translation

// Characters that are never translated.
bool passes(uint8_t c) {
  return c == 9 || c == 10 || (c >= 20 && c <= 26) || (c >= 29 && c <= 31) || c >= 128;
}

// How the input so far compares with one pattern: 2 a complete match, 1 a
// beginning of it, 0 none. *remembered receives a range match's character.
int matchpattern(const char* pattern, int plen, const char* input, int ilen, int* remembered) {
  // A bar introduces a code: "|?09X" is a character from 0 to 9 followed by X. The input "5" gives
  // 1 and remembers the 5, "5X" gives 2, and "X" gives 0. Input that runs on past the pattern is
  // no match.
  int p = 0, i = 0;
  while (p < plen) {
    if (i >= ilen) return 1;
    const uint8_t c = static_cast<uint8_t>(input[i]);
    if (pattern[p] == '|' && p + 1 < plen) {
      const char code = pattern[p + 1];
      if (code == '?') {
        if (p + 3 >= plen) return 0;  // a range without its two characters
        const uint8_t lo = static_cast<uint8_t>(pattern[p + 2]), hi = static_cast<uint8_t>(pattern[p + 3]);
        if (c < lo || c > hi) return 0;
        *remembered = c;
        p += 4;
        ++i;
        continue;
      }
      int want = -1;
      switch (code) {
        case '/': want = 3; break;
        case 'D': want = 127; break;
        case 'L': want = 8; break;
        case 'R': want = 28; break;
        // Other codes stand for themselves, so "||" matches a bar.
        default: want = static_cast<uint8_t>(code); break;
      }
      if (c != want) return 0;
      p += 2;
      ++i;
      continue;
    }
    if (c != static_cast<uint8_t>(pattern[p])) return 0;
    ++p;
    ++i;
  }
  return i == ilen ? 2 : 0;
}

// The replacement of a rule with its codes turned into characters.
int expandreplacement(const char* rep, int rlen, int remembered, char* out, int room) {
  // Many of the codes made here are instructions to expandpickcodes and not final text: "|P"
  // becomes 4, which is later replaced by the picked point. An unknown code becomes a question
  // mark, and output past room is cut off.
  int n = 0;
  for (int r = 0; r < rlen && n < room; ++r) {
    if (rep[r] != '|' || r + 1 >= rlen) {
      out[n++] = rep[r];
      continue;
    }
    const char code = rep[++r];
    int c = '?';
    switch (code) {
      case '!': c = 9; break;
      case '.': c = 5; break;
      case '/': c = 3; break;
      case 'A': c = 15; break;
      case 'B': c = 14; break;
      case 'C': c = 2; break;
      case 'D': c = 127; break;
      case 'H': c = 19; break;
      case 'I': c = 12; break;
      case 'L': c = 8; break;
      case 'N': c = 6; break;
      case 'P': c = 4; break;
      case 'Q': c = 18; break;
      case 'R': c = 28; break;
      case 'S': c = 7; break;
      case 'T': c = 1; break;
      case 'V': c = 16; break;
      case 'W': c = 11; break;
      case 'Z': c = 17; break;
      case '?':
        if (r + 2 < rlen) {
          // Shifts the remembered character from one range to another: "|?aA" with a remembered c
          // gives 65 + 99 - 97 = 67, a capital C.
          c = static_cast<uint8_t>(rep[r + 2]) + remembered - static_cast<uint8_t>(rep[r + 1]);
          r += 2;
        }
        break;
      default: break;
    }
    out[n++] = static_cast<char>(c);
  }
  return n;
}

// ---- picks

struct zpickstate {
  // ensurepick reads device 0 as device 1.
  int device;
  bool picked;
  zcoord_tag point;
  std::string out;
  // Ends the expansion; code 18 sets it without a message, so it has to be tested beside msgok().
  bool error;
  bool ambiguous;
  // haveitem says that a search for itemmatch was made, itemfound whether it hit. A miss is thus
  // remembered too and not searched for again.
  bool haveitem;
  bool itemfound;
  int itemmatch;
  zpickeditem item;
};

// The limit keeps the result within the unit buffer of readinput, into which expandpickcodes
// copies it back.
void append(zpickstate& s, const std::string& text) {
  if (s.out.size() + text.size() > static_cast<size_t>(kPickTextMax)) {
    setmsg("UITLNG");
    s.error = true;
    return;
  }
  s.out += text;
}

// The bell sounds at each miss, but the word goes into the text once. "L5" becomes "L5 AMBIGUOUS
// ", while text ending in a blank or comma gets no extra blank.
void ambiguous(zpickstate& s) {
  bell();
  if (s.ambiguous) return;
  if (!s.out.empty() && s.out.back() != ' ' && s.out.back() != ',') append(s, " ");
  append(s, "AMBIGUOUS ");
  s.ambiguous = true;
}

// Uses the point already in hand, else the one that came with the event, else waits for a new
// pick; fresh goes straight to the wait. False with msgok() still true means that the user gave a
// tab or no point, which callers treat as ambiguous and not as a failure.
bool ensurepick(zpickstate& s, bool ispick, const zcoord_tag& eventpoint, bool fresh) {
  if (s.picked && !fresh) return true;
  if (ispick && !s.picked && !fresh) {
    s.point = eventpoint;
    s.picked = true;
    return true;
  }
  char key[8];
  int16_t n = 0;
  bool p = false;
  zcoord_tag point{};
  readinputevent(s.device == 0 ? 1 : s.device, kInputSelect, key, &n, &p, &point);
  if (!msgok()) return false;
  if (!p || (n > 0 && key[0] == kTab)) return false;
  s.point = point;
  s.picked = true;
  return true;
}

// The item under the pick, searched once per kind of match.
bool pickeditem(zpickstate& s, int match) {
  if (!docloaded()) {
    setmsg("UIPNOC");
    return false;
  }
  // The result is kept per kind of match, not per point; code 16 clears haveitem when it takes
  // another point.
  if (s.haveitem && s.itemmatch == match) return s.itemfound;
  const zview_tag* view = getcurview();
  const float scale = view != nullptr && view->scale > 0.0f ? view->scale : 1.0f;
  // Dividing by the scale keeps the catching distance the same on the screen: a tolerance of 2 at
  // scale 4 searches within 0.5.
  s.itemfound = pickitematpoint(s.point, pickmode(), gcmdoptions.cursortolerance / scale, match, &s.item);
  s.haveitem = msgok();
  s.itemmatch = match;
  return s.itemfound && msgok();
}

std::string pointtext(const zcoord_tag& p) {
  char text[96];
  const int n = formatpickpoint(p, text, sizeof text);
  return std::string(text, static_cast<size_t>(n));
}

// Leading colons are skipped, so "::AB:CD" gives "AB".
std::string firstcomponent(const char* path) {
  std::string p = path;
  size_t start = 0;
  while (start < p.size() && p[start] == ':') ++start;
  const size_t end = p.find(':', start);
  return p.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Item kinds a command that picks directly accepts.
bool haskeyof(const int* keys) {
  for (const int* k = keys; *k >= 0; ++k)
    if (haskey(*k)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- translation

void translatekeys(int device, int mode, char* text, int16_t* length, bool* matched, bool* failed) {
  *matched = false;
  *failed = false;
  const int n = *length;
  if (n <= 0) return;
  // Only the newest character is tested. If it passes, the characters collected before it go along
  // untranslated.
  if (passes(static_cast<uint8_t>(text[n - 1]))) {
    *matched = true;
    return;
  }
  const zkeyentry* table =
      device >= 0 && device < kKeyDevices && mode >= 0 && mode < kKeyModes ? gcmdoptions.keytables[device][mode] : nullptr;
  bool beginning = false;
  for (const zkeyentry* e = table; e != nullptr; e = e->next) {
    // An entry packs its rules one after another: pattern length plus 32 as a character, the
    // pattern, replacement length plus 32, the replacement. "#ABC!X" turns ABC into X and the next
    // rule starts at 6. A length that would run past the entry ends the reading of it.
    int at = 0;
    while (at < kKeyEntryChars) {
      const int plen = static_cast<uint8_t>(e->rules[at]) - 32;
      if (plen <= 0) break;  // a blank (or less) where a rule begins ends the entry
      if (at + 1 + plen >= kKeyEntryChars) break;
      const int rlen = static_cast<uint8_t>(e->rules[at + 1 + plen]) - 32;
      if (rlen < 0 || at + 2 + plen + rlen > kKeyEntryChars) break;
      const char* pattern = e->rules + at + 1;
      const char* rep = e->rules + at + 2 + plen;
      int remembered = 0;
      const int m = matchpattern(pattern, plen, text, n, &remembered);
      // The first complete match wins: with a rule for A ahead of one for AB, A is replaced at
      // once and AB is never reached.
      if (m == 2) {
        char out[kKeyEntryChars];
        const int k = expandreplacement(rep, rlen, remembered, out, kKeyEntryChars);
        std::memcpy(text, out, static_cast<size_t>(k));
        *length = static_cast<int16_t>(k);
        *matched = true;
        return;
      }
      if (m == 1) beginning = true;
      at += 2 + plen + rlen;
    }
  }
  // A beginning of some pattern waits for more; anything else is taken as it is.
  *matched = !beginning;
}

// ---------------------------------------------------------------- events

void waitkey(char* key) {
  // Output still buffered has to be on the screen before the wait begins.
  flushconsole();
  for (;;) {
    zinputrequest r{};
    r.mode = kInputText;
    waitinputevent(&r);
    if (!msgok()) {
      *key = 0;
      return;
    }
    gcmdoptions.columns = static_cast<int16_t>(r.columns);
    gcmdoptions.lines = static_cast<int16_t>(r.rows);
    // Events below 2 deliver a character; the others are window events, dealt with here before
    // waiting again.
    if (r.event < 2) {
      *key = static_cast<char>(r.character);
      endrubberitems();
      return;
    }
    if (r.window == kWindowGraphics) {
      refreshplotwindow(r.event);
      if (!msgok()) return;
    } else if (r.event == 3 && currentform() != nullptr) {
      // The text window was repainted: its menu is sent again.
      refreshform();
    }
  }
}

// Waits until a click or key counts for the caller. In here pickmode is the parameter and hides
// the function of that name.
void readpointerevent(int inputmode, int pickmode, zcoord_tag* point, int* key, int* button, int* column,
                      int* row) {
  flushconsole();
  updateviewcursor();
  zpendingpick& pending = gcmdoptions.pending;
  // A click held back by an earlier call is delivered first, without waiting, and only once.
  if (pending.key != 0) {
    *key = pending.key;
    *point = pending.point;
    *column = pending.column;
    *row = pending.row;
    *button = pending.button;
    pending = zpendingpick{};
    return;
  }
  for (;;) {
    zinputrequest r{};
    r.mode = inputmode == kInputSelect && pickmode > 0 ? pickmode + 2 : inputmode;
    waitinputevent(&r);
    if (!msgok()) return;
    int k = r.character;
    const int ev = r.event;
    const bool graphics = r.window == kWindowGraphics;
    if (k != kTab) {
      // Under the WINDOW verb an event up to 2 on the graphics window repaints it and still goes
      // on as the point. Otherwise events from 2 to 100 are handled here and not returned.
      const bool windowverb = gwork->parsedcmd.cmdcode == VERB_WINDOW;
      if (windowverb && ev <= 2 && graphics) {
        refreshplotwindow(ev);
        if (!msgok()) return;
      } else if (ev >= 2 && ev <= 100) {
        if (graphics) {
          refreshplotwindow(ev);
          if (!msgok()) return;
        } else if (ev == 3) {
          // The middle button beside the graphics window wipes a shown menu.
          clearmenuscreen();
        }
        continue;
      }
    }
    // The point is taken: the rubber band has done its work.
    endrubberitems();
    // Window rows count downwards and plot units upwards, so y is turned over: in a window 600
    // high, row 500 lies 100 pixels up, at 29. Column 100 and row 0 mark a point on the graphics
    // window.
    if (graphics) {
      *point = {static_cast<float>(r.x) * kPixelMm, static_cast<float>(r.height - r.y) * kPixelMm};
      *column = 100;
      *row = 0;
      // The click is kept for the next call with its key as it came, before the event tests below
      // change the key of this call.
      if (pickmode == 2 && k != kAccept) {
        pending.key = static_cast<int16_t>(k);
        pending.point = *point;
        pending.column = 100;
        pending.row = 0;
        pending.button = static_cast<int16_t>(ev);
        k = kTab;
      }
    } else {
      pixeltocell(r.x, r.y, column, row);
      *point = {0.0f, 0.0f};
      if (pickmode == 0) k = kTab;
    }
    if (pickmode > 0) {
      if (ev == 1) k = kAccept;
      if (ev == 2) k = kTab;
    }
    if (ev >= 3 && ev <= 100) continue;
    *key = k;
    *button = ev;
    return;
  }
}

// Gives one character and, for a pointer device, its point in world coordinates. Device 0 or less
// reads the keyboard and leaves ispick false.
void readinputevent(int device, int mode, char* text, int16_t* length, bool* ispick, zcoord_tag* point) {
  *length = 0;
  *ispick = false;
  *point = {0.0f, 0.0f};
  zwork_tag* w = gwork;
  if (device <= 0) {
    char key = 0;
    waitkey(&key);
    if (!msgok()) return;
    text[0] = key;
    *length = 1;
    return;
  }
  int key = 0, button = 0, column = 0, row = 0;
  zcoord_tag p{};
  if (device >= 2 || gcmdoptions.keytables[1][1] != nullptr) {
    readpointerevent(mode, 0, &p, &key, &button, &column, &row);
  } else {
    // Without a key table for device 1, the current execution level must have a pick device set.
    const int kind = w->execlevels[w->execlevel].pickdevice;
    if (kind == 0) {
      setmsg("UDGDEF");
      return;
    }
    const int inputmode = haskey(KEY_WINDOW) ? kInputPoint : mode;
    readpointerevent(inputmode, 2, &p, &key, &button, &column, &row);
    // A click on the menu cells ends the current input with a tab. Where screen menus are up the
    // click is also kept as pending, so that the next reader still receives it.
    if (msgok() && gcmdoptions.menupick != 0 && column <= gcmdoptions.menucells) {
      if (gcmdoptions.screenmenus > 0) {
        zpendingpick& pending = gcmdoptions.pending;
        pending.key = static_cast<int16_t>(button == 8 ? '>' : key);
        pending.point = p;
        pending.column = static_cast<int16_t>(column);
        pending.row = static_cast<int16_t>(row);
        pending.button = static_cast<int16_t>(button);
      }
      key = kTab;
    }
  }
  if (!msgok()) return;
  // A stop request takes the pick devices away from the current level upwards and turns the event
  // into a tab, so that callers end their input.
  if (stoprequested(w)) {
    for (int l = w->execlevel; l < kExecLevels; ++l) w->execlevels[l].pickdevice = 0;
    key = kTab;
  }
  // From plot units to the world through the view's window transform.
  const zview_tag* view = getcurview();
  if (view != nullptr)
    untranspoint(p.x, p.y, &view->disptrans1, point);
  else
    *point = p;
  text[0] = static_cast<char>(key);
  *length = 1;
  *ispick = true;
}

// ---------------------------------------------------------------- units

int formatpickpoint(const zcoord_tag& world, char* out, int size) {
  const zdoc_tag* doc = getcurdoc();
  const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  zcoord_tag p = world;
  const zexeclevel& level = gwork->execlevels[gwork->execlevel];
  // The level's transform is undone before the division by the unit, so the numbers are in the
  // coordinates the running command uses. A world x of 50.8 at a unitscale of 25.4 without a
  // transform is written as 2.
  if (level.transform > 0 && level.transform <= kExecLevels)
    untranspoint(world.x, world.y, &gwork->cmdtransforms[level.transform], &p);
  const float x = p.x / unit, y = p.y / unit;
  const int decimals = unit > 10.0f ? coresettings->inchdecimals : coresettings->metricdecimals;
  // Kept before rounding, so cmdget can store more digits than the text shows.
  if (gcmdoptions.pickstore != 0) {
    gcmdoptions.lastpick = {x, y};
    gcmdoptions.haslastpick = 1;
  }
  // A negative x gets a blank in front, which keeps its sign apart from text already collected.
  int n = std::snprintf(out, static_cast<size_t>(size), "%s%.*f,%.*f", x < 0.0f ? " " : "", decimals,
                        static_cast<double>(x), decimals, static_cast<double>(y));
  if (n < 0) n = 0;
  // snprintf returns the length it wanted; this cuts it to what the buffer holds.
  if (n >= size) n = size - 1;
  return n;
}

// The first test that holds decides, so the order matters: BEZIERS goes before LINES, and LINES
// before CONSTRUCT. LINES gives 1, LINES with CONSTRUCT 3, CONSTRUCT alone 2.
int pickmode() {
  const bool construct = haskey(KEY_CONSTRUCT);
  if (haskey(KEY_BEZIERS)) return construct ? 5 : 6;
  if (haskey(KEY_LINES)) return construct ? 3 : 1;
  if (construct) return 2;
  if (haskey(KEY_POINTAGES) || haskey(KEY_POINTSEL)) return 5;
  const bool dim = haskey(KEY_DIMENSION), arrow = haskey(KEY_ARROW);
  if (haskey(KEY_TEXTS)) return arrow ? 10 : !dim ? 7 : 11;
  static const int kKinds[] = {KEY_GROUP, KEY_COLOR, KEY_STROKE, KEY_FILL, -1};
  const bool all = haskey(KEY_ALL);
  // No keyword about kinds at all means 14, and ALL means 15. 0 is left for COORD or WINDOW
  // without a kind.
  if (!dim && !arrow && (all || haskeyof(kKinds) || (!haskey(KEY_COORD) && !haskey(KEY_WINDOW))))
    return all ? 15 : 14;
  if (dim) return 8;
  if (arrow) return 9;
  return 0;
}

namespace {

// The answer for device 1 without a key table: the item's reference and the closing code 3, or
// EXIT with that code after a tab. An ambiguous pick is closed with code 3 too.
void pickitemtext(zpickstate& s, bool ispick, const zcoord_tag& point, const char* unit, int n) {
  if (n > 0 && unit[0] == kTab) {
    append(s, "EXIT");
    append(s, std::string(1, static_cast<char>(kAccept)));
    return;
  }
  if (!ensurepick(s, ispick, point, false)) return;
  if (!docloaded()) {
    setmsg("UIPNOC");
    return;
  }
  static const int kKinds[] = {KEY_COLOR, KEY_FILL, KEY_STROKE, KEY_GROUP, -1};
  if (pickeditem(s, 0)) {
    // Without an item under the cursor, the point itself answers for POINTAGES and POINTSEL, as
    // long as no keyword for a kind of item was given.
    append(s, s.item.reference);
  } else if (msgok() && (haskey(KEY_POINTAGES) || haskey(KEY_POINTSEL)) && !haskeyof(kKinds)) {
    append(s, pointtext(s.point));
  } else if (msgok()) {
    ambiguous(s);
  }
  if (msgok()) append(s, std::string(1, static_cast<char>(kAccept)));
}

}  // namespace

// Copies ordinary characters and replaces the codes. The first code that needs a point takes the
// one of the event, and later codes share it. The text is overwritten only at the end; after a
// failure its length is 0.
void expandpickcodes(int device, bool ispick, zcoord_tag point, char* text, int16_t* length, bool* failed,
                     void* /*pick*/) {
  *failed = false;
  zpickstate s{};
  s.device = device;
  const int n = *length;
  if (device == 1 && gcmdoptions.keytables[1][1] == nullptr) {
    pickitemtext(s, ispick, point, text, n);
  } else {
    // A conditional text runs from code 9 to the next tab: left out
    // (skipping) or kept (kept, its closing tab dropped).
    bool skipping = false, kept = false;
    for (int i = 0; i < n && msgok() && !s.error; ++i) {
      const uint8_t c = static_cast<uint8_t>(text[i]);
      if (skipping || kept) {
        if (c == kTab) {
          skipping = kept = false;
          continue;
        }
        if (skipping) continue;
      }
      switch (c) {
        case 0:
          break;
        case 4:
          if (ensurepick(s, ispick, point, false))
            append(s, pointtext(s.point));
          else if (msgok())
            ambiguous(s);
          break;
        case 5:
        case 12:
        case 19:
          if (!ensurepick(s, ispick, point, false)) {
            if (msgok()) ambiguous(s);
          } else if (pickeditem(s, c == 5 ? 0 : c == 12 ? 1 : 2)) {
            append(s, s.item.reference);
          } else if (msgok()) {
            ambiguous(s);
          }
          break;
        case 6:
        case 7:
        case 17:
        case 14:
          if (ensurepick(s, ispick, point, false) && pickeditem(s, 0)) {
            if (c == 6) {
              char number[32];
              // Item numbers are written in hundredths: 250 becomes "2.50".
              std::snprintf(number, sizeof number, "%.2f", s.item.itemnum / 100.0);
              append(s, number);
            } else if (c == 7) {
              append(s, s.item.path);
            } else if (c == 17) {
              append(s, firstcomponent(s.item.path));
            } else {
              append(s, std::string(s.item.start) + " " + s.item.end);
            }
          } else if (msgok()) {
            ambiguous(s);
          }
          break;
        case 9:
          if (ensurepick(s, ispick, point, false) && pickeditem(s, 0)) {
            // An item without a path drops the conditional text; one with a path keeps it.
            skipping = s.item.path[0] == '\0';
            kept = !skipping;
          } else if (msgok()) {
            ambiguous(s);
            skipping = true;
          }
          break;
        case 11:
          if (ensurepick(s, ispick, point, false)) {
            append(s, pointtext(s.point));
            // The second point needs a new pick, hence fresh; the two are written as "x1,y1
            // x2,y2".
            if (ensurepick(s, false, point, true)) {
              append(s, " ");
              append(s, pointtext(s.point));
            } else if (msgok()) {
              ambiguous(s);
            }
          } else if (msgok()) {
            ambiguous(s);
          }
          break;
        case 15:
          if (ensurepick(s, ispick, point, false)) {
            const zview_tag* view = getcurview();
            const zcoord_tag from = view != nullptr ? view->lastpoint : zcoord_tag{0.0f, 0.0f};
            double a = std::atan2(static_cast<double>(s.point.y - from.y), static_cast<double>(s.point.x - from.x)) *
                       57.29577951308232;
            // atan2 gives -180 to 180 degrees. A pick straight below the last point comes out as
            // -90 and is written as "270.00".
            if (a < 0) a += 360.0;
            char number[32];
            std::snprintf(number, sizeof number, "%.2f", a);
            append(s, number);
          } else if (msgok()) {
            ambiguous(s);
          }
          break;
        case 16:
          // Forgets the point and the item, so that the codes after this one work on a new pick
          // from device 2.
          s.device = 2;
          s.picked = false;
          s.haveitem = false;
          if (!ensurepick(s, false, point, true) && msgok()) ambiguous(s);
          break;
        case 18:
          s.error = true;
          break;
        default:
          append(s, std::string(1, static_cast<char>(c)));
          break;
      }
    }
  }
  if (!msgok() || s.error) {
    *failed = true;
    *length = 0;
    return;
  }
  std::memcpy(text, s.out.data(), s.out.size());
  *length = static_cast<int16_t>(s.out.size());
}

// maximum decides only the form of the exit answer.
void readinput(int device, int mode, int maximum, char* text, int16_t* length, void* pick) {
  *length = 0;
  char unit[kUnitMax + 1];
  int16_t n = 0;
  for (;;) {
    flushconsole();
    char event[8];
    int16_t m = 0;
    bool ispick = false;
    zcoord_tag point{};
    readinputevent(device, kInputSelect, event, &m, &ispick, &point);
    if (!msgok()) return;
    // Characters pile up while they are the beginning of a pattern: with a rule for AB, an A stays
    // in unit until the next key decides.
    for (int i = 0; i < m && n < kUnitMax; ++i) unit[n++] = event[i];
    bool matched = false, failed = false;
    translatekeys(device, mode, unit, &n, &matched, &failed);
    if (!failed && matched) {
      if (device != 0 && n > 0 && unit[0] == kTab) {
        // A tab from a pointer device ends the command: EXIT, or the exit
        // code alone where EXIT would not fit.
        if (maximum < 5) {
          unit[0] = 29;
          n = 1;
        } else {
          std::memcpy(unit, "EXIT\3", 5);
          n = 5;
        }
      } else {
        expandpickcodes(device, ispick, point, unit, &n, &failed, pick);
        if (!msgok()) return;
      }
    }
    if (failed) {
      // The input gathered so far is dropped and the user starts over after the bell.
      bell();
      n = 0;
      continue;
    }
    if (matched && n > 0) {
      std::memcpy(text, unit, static_cast<size_t>(n));
      *length = n;
      return;
    }
    // The rule matched but its expansion left no text, so the wait goes on with an empty unit.
    if (matched) n = 0;
  }
}

// ---------------------------------------------------------------- commands

void pickpoint(void* /*pick*/, zcoord_tag* point) {
  if (!docloaded()) {
    setmsg("UIPNOC");
    return;
  }
  char key[8];
  int16_t n = 0;
  bool ispick = false;
  readinputevent(1, kInputPointPlain, key, &n, &ispick, point);
  if (!msgok()) return;
  // A tab in place of a point leaves the command.
  if (n > 0 && key[0] == kTab) setmsg("ZZEXIT");
}

void readanswerline(void* pick) {
  uint8_t wordend[kInputLineSize + 2];
  ganswer.length = 0;
  // A PROmpt that fills variables picks with device 1 untranslated: a click
  // answers with the item or point under it.
  zwork_tag* w = gwork;
  const int level = std::clamp<int>(w->execlevel, 0, kExecLevels - 1);
  const bool plain = w->parsedcmd.cmdcode == VERB_PROMPT && haskey(KEY_VARIABLE);
  const int16_t device = w->execlevels[level].pickdevice;
  zkeyentry* const table = gcmdoptions.keytables[1][1];
  // With the table gone, expandpickcodes sends device 1 to pickitemtext. Both settings are put
  // back straight after the read, before its outcome is looked at, so a failure cannot leave them
  // changed.
  if (plain) {
    w->execlevels[level].pickdevice = 1;
    gcmdoptions.keytables[1][1] = nullptr;
  }
  readcommandline(ganswer.text, &ganswer.length, wordend, pick);
  if (plain) {
    w->execlevels[level].pickdevice = device;
    gcmdoptions.keytables[1][1] = table;
  }
  if (ganswer.length < 0) ganswer.length = 0;
  ganswer.text[ganswer.length] = '\0';
}

const char* answertext(int16_t* length) {
  *length = ganswer.length;
  return ganswer.text;
}

void setanswertext(const char* text, int length) {
  const int n = std::clamp(length, 0, kInputLineSize);
  // memmove allows text to lie inside ganswer itself, such as a tail of what answertext returned.
  if (n > 0) std::memmove(ganswer.text, text, static_cast<size_t>(n));
  ganswer.length = static_cast<int16_t>(n);
  ganswer.text[n] = '\0';
}

// ---------------------------------------------------------------- typed lines

void prepareinput() {
  flushconsole();
  flushtextrun();
}

void readinputline(char* text, int16_t* length) {
  // Without a keyboard of its own (the window front end types nothing into
  // the core) the input is at an end at once.
  if (qb::inputsource() == nullptr) {
    *length = 0;
    setmsg("UIFEOF");
    return;
  }
  uint8_t wordend[kInputLineSize + 2];
  char line[kInputLineSize + 2];
  int16_t n = 0;
  readcommandline(line, &n, wordend, nullptr);
  if (n < 0) n = 0;
  if (n > kInputLineSize) n = kInputLineSize;
  // No closing zero is written; the caller goes by *length.
  std::memcpy(text, line, static_cast<size_t>(n));
  *length = n;
}
