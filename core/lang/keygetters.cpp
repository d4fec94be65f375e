#include "core/lang/keygetters.h"

#include <cmath>
#include <cstring>

#include "core/func/numformat.h"
#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/compileentry.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/message.h"
#include "core/lang/runsets.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"

namespace {

constexpr double kMaxLength = 1000000.0;
constexpr double kMaxAngle = 12.566370964;  // 4 pi
constexpr float kDegToRad = 0.01745329f;
constexpr double kMaxWhole = 30000.0;
constexpr double kWholeTolerance = 0.02;
constexpr double kOpenRange = 1e10;
constexpr int kPathBuffer = 260;
constexpr int kLineChars = 132;
constexpr int kLongTextBuffer = 4096;

// Whole-number rounding shared by the integer getters: r = trunc(|v| + 0.5),
// a whole number when r is within 0.02 of |v|; r carries the sign of v.
struct zrounded {
  double r;
  bool whole;
};

zrounded roundwhole(double v) {
  double a = std::fabs(v);
  double r = std::trunc(a + 0.5);
  bool whole = std::fabs(r - a) <= kWholeTolerance;
  return {v < 0 ? -r : r, whole};
}

// The keyword's i-th value (0-based); false when it has no such value.
bool keyvalue(int k, int i, double* out) {
  const zkeyslot& slot = keyslot(k);
  if (i >= slot.valuecount) return false;
  *out = cmdvalue(slot.firstvalue + i);
  return true;
}

// A keyword getter reading a value the keyword does not have.
bool needvalue(int k, int i, double* out) {
  if (keyvalue(k, i, out)) return true;
  setmsg("UIDMIS");
  return false;
}

// Writes the keyword as the message's context, then the code itself (the
// writer may leave a code of its own, which the getter's code replaces).
void showkeyword(int k, float f, const char* code) {
  unparsekeyword(k, f);
  setmsg(code);
}

// The keyword's first text (null and 0 when it has none).
const char* firsttext(int k, int* length) {
  const zkeyslot& slot = keyslot(k);
  if (slot.textcount <= 0) {
    *length = 0;
    return nullptr;
  }
  return cmdtextslot(slot.firsttext, length);
}

// Slot s with the "*" rule: a lone "*" stands for the nearest earlier slot
// that does not start with "*".
const char* slotwithrepeat(int s, int* length) {
  const char* text = cmdtextslot(s, length);
  if (text == nullptr || *length != 1 || text[0] != '*') return text;
  for (int t = s - 1; t >= 1; --t) {
    int len = 0;
    const char* earlier = cmdtextslot(t, &len);
    if (len > 0 && earlier[0] == '*') continue;
    *length = len;
    return earlier;
  }
  return text;
}

// The item-number conversion of getkeyhundredths; false leaves out alone.
bool hundredths(double v, bool allowzero, int16_t* out) {
  if (v >= kOpenRange) {
    *out = 30001;
    return true;
  }
  double x = v * 100.0;
  if (allowzero) {
    // Truncated to unsigned for the upper bound: a negative value wraps
    // beyond it and fails, 0 and small values pass.
    if (x < 0.0 || std::trunc(x) > kMaxWhole) return false;
  } else if (x < 0.9 || x > 30000.1) {
    return false;
  }
  zrounded r = roundwhole(x);
  if (!r.whole) return false;
  *out = static_cast<int16_t>(r.r);
  return true;
}

void blankname(char* name10, const char* text, int length) {
  std::memset(name10, ' ', 10);
  if (length > 0) std::memcpy(name10, text, static_cast<size_t>(length));
}

// Copies into a zeroed 260-byte buffer, upper-cased; "UITBUF" beyond 259.
void upper260(const char* text, int length, char* dest) {
  std::memset(dest, 0, kPathBuffer);
  if (length >= kPathBuffer) {
    setmsg("UITBUF");
    return;
  }
  if (length > 0) uppercopy(dest, text, length);
}

}  // namespace

// --- Numbers

void getvaluelength(int v, float* out, float f) {
  float result = cmdvalue(v) * f;
  *out = result;
  if (std::fabs(static_cast<double>(result)) > kMaxLength) setmsg("UILSIZ");
}

void getkeylength(int k, float f, float* out) {
  double v = 0;
  if (!needvalue(k, 0, &v)) return;
  getvaluelength(keyslot(k).firstvalue, out, f);
}

void getkeyangle(int k, float f, float* out) {
  double v = 0;
  if (!needvalue(k, 0, &v)) return;
  float radians = static_cast<float>(v) * kDegToRad;
  if (std::fabs(static_cast<double>(radians)) > kMaxAngle) {
    showkeyword(k, f, "UIDVAL");
    return;
  }
  *out = radians;
}

void getkeyint(int v, int16_t* out) {
  *out = 0;
  double value = cmdvalue(v);
  if (std::fabs(value) > kMaxWhole) {
    setmsg("UIDVAL");
    return;
  }
  zrounded r = roundwhole(value);
  if (!r.whole) {
    setmsg("UIDINT");
    return;
  }
  *out = static_cast<int16_t>(r.r);
}

void getkeyinteger(int k, int16_t* out) {
  double v = 0;
  *out = 0;
  if (!needvalue(k, 0, &v)) return;
  getkeyint(keyslot(k).firstvalue, out);
  if (!msgok()) {
    char code[7];
    std::memcpy(code, gwork->messagecode, 6);
    code[6] = '\0';
    showkeyword(k, getdocunitscale(), code);
  }
}

namespace {

// Count bounds shared by the 16- and 32-bit forms; false with the code set.
bool countvalue(double value, double* out) {
  if (value < -kWholeTolerance || value > kMaxWhole) {
    setmsg("UIDVAL");
    return false;
  }
  zrounded r = roundwhole(value);
  if (!r.whole) {
    setmsg("UIDINT");
    return false;
  }
  *out = r.r == 0 ? 0.0 : r.r;  // -0.01 reads as 0, not -0
  return true;
}

}  // namespace

void getkeycount(int v, int16_t* out) {
  *out = 0;
  double r = 0;
  if (countvalue(cmdvalue(v), &r)) *out = static_cast<int16_t>(r);
}

void getkeycount32(int k, int32_t* out) {
  *out = 0;
  double v = 0;
  if (!needvalue(k, 0, &v)) return;
  double r = 0;
  if (countvalue(v, &r)) *out = static_cast<int32_t>(r);
}

void getkeybyte(int16_t* out) {
  double v = 0;
  if (!needvalue(KEY_POINTAGE, 0, &v)) return;
  // 1.5 points is the hairline, kept as 255.
  if (std::fabs(v - 1.5) <= 0.01) {
    *out = 255;
    return;
  }
  if (v < -0.1 || v > 250.1) {
    setmsg("UIDVAL");
    return;
  }
  zrounded r = roundwhole(v);
  *out = static_cast<int16_t>(r.r);
  if (!r.whole) setmsg("UIDINT");
}

void getkeyhundredths(int v, int16_t* out) {
  if (!hundredths(cmdvalue(v), false, out)) setmsg("UILINV");
}

void getkeyhundredths2(int v, int16_t* out) {
  if (!hundredths(cmdvalue(v), true, out)) setmsg("UILINV");
}

void getkeyitemnum(int k, int16_t* out1, float f, int16_t* out2) {
  *out1 = 0;
  *out2 = 0;
  double v = 0;
  if (!needvalue(k, 0, &v)) return;
  if (!hundredths(v, false, out1)) {
    showkeyword(k, f, "UILINV");
    return;
  }
  if (keyvalue(k, 1, &v) && !hundredths(v, false, out2)) showkeyword(k, f, "UILINV");
}

void getkeyhundredpair(int k, int16_t* out1, int16_t* out2) { getkeyitemnum(k, out1, getdocunitscale(), out2); }

void getkeypoint(int k, float f, zcoord_tag* point) {
  double x = 0, y = 0;
  if (!needvalue(k, 0, &x) || !needvalue(k, 1, &y)) return;
  float px = static_cast<float>(x) * f;
  float py = static_cast<float>(y) * f;
  if (std::fabs(static_cast<double>(px)) > kMaxLength || std::fabs(static_cast<double>(py)) > kMaxLength) {
    showkeyword(k, f, "UILSIZ");
    return;
  }
  point->x = px;
  point->y = py;
}

void getkeybox(int k, float f, bool order, zcoord_tag* p1, zcoord_tag* p2) {
  float c[4];
  for (int i = 0; i < 4; ++i) {
    double v = 0;
    if (!needvalue(k, i, &v)) return;
    c[i] = static_cast<float>(v) * f;
    if (std::fabs(static_cast<double>(c[i])) > kMaxLength) {
      showkeyword(k, f, "UILSIZ");
      return;
    }
  }
  if (order) {
    *p1 = {std::fmin(c[0], c[2]), std::fmin(c[1], c[3])};
    *p2 = {std::fmax(c[0], c[2]), std::fmax(c[1], c[3])};
  } else {
    *p1 = {c[0], c[1]};
    *p2 = {c[2], c[3]};
  }
}

// The number settings hold a format letter and decimals for each unit: a
// unit scale of exactly 1 takes the millimetre pair.
void getkeynumformat(float unit, int32_t* code) {
  char& letter = unit == 1.0f ? coresettings->metricformat : coresettings->inchformat;
  int16_t& decimals = unit == 1.0f ? coresettings->metricdecimals : coresettings->inchdecimals;
  int width = 0;
  if (haskey(KEY_FORMAT) && keyslot(KEY_FORMAT).valuecount > 0) {
    int16_t value = 0;
    getkeycount(keyslot(KEY_FORMAT).firstvalue, &value);
    if (!msgok()) return;
    int digits = 0;
    decodenumformat(static_cast<uint16_t>(value), &letter, &width, &digits);
    decimals = static_cast<int16_t>(digits);
  }
  uint16_t packed = 0;
  encodenumformat(letter != '\0' ? letter : 'D', width, decimals, &packed);
  *code = packed;
}

void setnumformat(float unit, int32_t code) {
  char& letter = unit == 1.0f ? coresettings->metricformat : coresettings->inchformat;
  int16_t& decimals = unit == 1.0f ? coresettings->metricdecimals : coresettings->inchdecimals;
  int width = 0, digits = 0;
  decodenumformat(static_cast<uint16_t>(code), &letter, &width, &digits);
  decimals = static_cast<int16_t>(digits);
}

void getjustification(int16_t* out) {
  bool top = haskey(KEY_TOP), bottom = haskey(KEY_BOTTOM);
  bool left = haskey(KEY_LEFT), right = haskey(KEY_RIGHT);
  bool centre = haskey(KEY_CENTER);
  if (!top && !bottom && !left && !right && !centre) return;
  if ((top && bottom) || (left && right)) {
    setmsg("UIDSUR");
    return;
  }
  int row = top ? 0 : (bottom ? 2 : 1);
  int column = left ? 0 : (right ? 2 : 1);
  *out = static_cast<int16_t>(3 * row + column);
}

// --- Texts

void getkeytext(int k, char* dest, int size) {
  if (size <= 0) return;
  int length = 0;
  const char* text = firsttext(k, &length);
  if (length >= size) {
    dest[0] = '\0';
    setmsg("UITBUF");
    return;
  }
  if (length > 0) {
    if (haskey(KEY_LOWERCASE)) {
      std::memcpy(dest, text, static_cast<size_t>(length));
    } else {
      uppercopy(dest, text, length);
    }
  }
  dest[length] = '\0';
}

int getkeypathpadded(int k, char* dest) {
  int length = 0;
  const char* text = firsttext(k, &length);
  std::memset(dest, 0, kPathBuffer);
  // Too long for a path: the first 260 characters without a terminator, so
  // that the caller sees the result and refuses the name.
  int n = length < kPathBuffer ? length : kPathBuffer;
  if (n > 0) {
    if (haskey(KEY_LOWERCASE)) {
      std::memcpy(dest, text, static_cast<size_t>(n));
    } else {
      uppercopy(dest, text, n);
    }
  }
  return length > kPathBuffer - 1 ? kPathBuffer : 0;
}

int getslottext(int s, char* dest, int size) {
  int length = 0;
  const char* text = slotwithrepeat(s, &length);
  if (length > size) {
    setmsg("UITBUF");
    return 0;
  }
  if (length > 0) std::memcpy(dest, text, static_cast<size_t>(length));
  return length;
}

void getkeyname(int k, char* name10, int16_t* count) {
  const zkeyslot& slot = keyslot(k);
  int length = 0;
  const char* text = slot.textcount > 0 ? slotwithrepeat(slot.firsttext, &length) : nullptr;
  if (length > 10) {
    setmsg("UITBUF");
    return;
  }
  blankname(name10, text, length);
  *count = static_cast<int16_t>(length);
}

void getvarnametext(char* name10) {
  int length = 0;
  const char* text = firsttext(kFreeValuesKey, &length);
  if (length > 10) {
    setmsg("UIDINV");
    return;
  }
  blankname(name10, text, length);
}

void gettokenupper(int k, char* dest260) {
  int length = 0;
  const char* text = firsttext(k, &length);
  upper260(text, length, dest260);
}

void getfirsttext260(char* dest260) {
  int length = 0;
  const char* text = cmdtextslot(1, &length);
  upper260(text, length, dest260);
}

void getfirsttext(char* dest, int size) {
  if (size <= 0) return;
  int length = 0;
  const char* text = cmdtextslot(1, &length);
  if (length >= size) {
    dest[0] = '\0';
    setmsg("UITBUF");
    return;
  }
  if (length > 0) uppercopy(dest, text, length);
  dest[length] = '\0';
}

void getslotchars(int s, char* dest, int16_t* count, int size) {
  int length = 0;
  const char* text = cmdtextslot(s, &length);
  if (length > size) {
    *count = 0;
    setmsg("UITBUF");
    return;
  }
  if (length > 0) std::memcpy(dest, text, static_cast<size_t>(length));
  *count = static_cast<int16_t>(length);
}

namespace {

void boundedkeychars(int k, char* dest, int16_t* count, int limit) {
  int length = 0;
  const char* text = firsttext(k, &length);
  if (length > limit) {
    *count = 0;
    setmsg("UITBUF");
    return;
  }
  if (length > 0) std::memcpy(dest, text, static_cast<size_t>(length));
  *count = static_cast<int16_t>(length);
}

}  // namespace

void getkeyline(int k, char* dest, int16_t* count) { boundedkeychars(k, dest, count, kLineChars); }

void getkeylongtext(int k, char* dest, int16_t* count) { boundedkeychars(k, dest, count, kLongTextBuffer - 1); }

void getkeypath(int k, char* dest260) {
  int length = 0;
  const char* text = firsttext(k, &length);
  if (length >= kPathBuffer) {
    dest260[0] = '\0';
    setmsg("UITBUF");
    return;
  }
  if (length > 0) std::memcpy(dest260, text, static_cast<size_t>(length));
  dest260[length] = '\0';
}

void getkeylongstr(int k, zlongstring** head) {
  int length = 0;
  const char* text = firsttext(k, &length);
  setlongstr(head, text, length);
}

// --- Named arguments

namespace {

// Index among the names of the same kind (reals, texts) of the command name
// whose text form equals name; -1 when none does.
int findnamed(const char* name, int32_t kind) {
  const zparsedcmd& p = gwork->parsedcmd;
  size_t want = std::strlen(name);
  int nth = 0;
  for (int i = 0; i < p.varnamecount && i < kMaxCmdVarNames; ++i) {
    const zvarname& var = p.varnames[i];
    if (var.kind != kind) continue;
    // Up to 6 parts of 7 characters and their dots: room for any path, so
    // a text form beyond 19 characters simply does not match.
    char buffer[64];
    int last = 0;
    formatvarname(&var, 1, &last, buffer);
    if (last <= 19 && static_cast<size_t>(last) == want && std::memcmp(buffer, name, want) == 0) return nth;
    ++nth;
  }
  return -1;
}

}  // namespace

bool findnamedreal(const char* name, float* value) {
  int n = findnamed(name, VARKIND_REAL);
  if (n < 0 || n >= keyslot(KEY_WITH).valuecount) return false;
  *value = cmdvalue(keyslot(KEY_WITH).firstvalue + n);
  return true;
}

bool findnamedtext(const char* name, char* dest, int size) {
  int n = findnamed(name, VARKIND_TEXT);
  if (n < 0 || n >= keyslot(KEY_WITH).textcount || size <= 0) return false;
  int length = 0;
  const char* text = cmdtextslot(keyslot(KEY_WITH).firsttext + n, &length);
  if (length >= size) {
    dest[0] = '\0';
    setmsg("UITBUF");
    return false;
  }
  if (length > 0) std::memcpy(dest, text, static_cast<size_t>(length));
  dest[length] = '\0';
  return true;
}

// --- Command analysis for the log services.

zcmdrefs gcmdrefs{};

namespace {

bool refdelimiter(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '(' || c == ',' || c == '=' || c == ')';
}

// Records the overlay references (":O<n>" at the start of a section path)
// and the end of the last bracketed item reference of the command buffer;
// quoted texts are passed over whole.
void recordcmdrefs() {
  const zwork_tag* w = gwork;
  const int n = w->cmdtextlen;
  const char* t = w->cmdtext;
  char quote = 0;
  int open = 0;  // position of an unclosed "(" that began a reference
  for (int i = 0; i < n; ++i) {
    const char c = t[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == '(') {
      open = i + 1;
      continue;
    }
    if (c == ')' && open > 0) {
      // A bracketed item reference holds a section path and a comma.
      bool comma = false;
      for (int k = open; k < i; ++k) comma = comma || t[k] == ',';
      if (comma) gcmdrefs.refend = static_cast<int16_t>(i + 1);
      open = 0;
      continue;
    }
    if (c != ':' || (i > 0 && !refdelimiter(t[i - 1]))) continue;
    if (i + 2 >= n + 1 || (t[i + 1] != 'O' && t[i + 1] != 'o')) continue;
    int k = i + 2;
    int number = 0;
    while (k < n && t[k] >= '0' && t[k] <= '9' && number < 100000) number = number * 10 + (t[k++] - '0');
    if (k == i + 2 || number <= 0 || number > 30000) continue;
    // A path component runs to ":" or a delimiter; a longer name is no overlay.
    if (k < n && t[k] != ':' && !refdelimiter(t[k])) continue;
    if (gcmdrefs.count < kMaxCmdRefs) {
      gcmdrefs.overlay[gcmdrefs.count] = static_cast<int16_t>(number);
      gcmdrefs.position[gcmdrefs.count] = static_cast<int16_t>(i + 1);
      gcmdrefs.length[gcmdrefs.count] = static_cast<int16_t>(k - i);
      ++gcmdrefs.count;
    }
  }
}

bool wordchar(char c) { return c != '\0' && c != ' ' && c != '\t'; }

// The position just after the word the parser rejected. A keyword that takes
// no value is reported at the value that follows it: the keyword is the word.
int rejectedwordend(int column) {
  const zwork_tag* w = gwork;
  const int n = w->cmdtextlen;
  if (column < 1 || column > n) return 0;
  int p = column - 1;  // 0-based
  if (!wordchar(w->cmdtext[p])) return 0;
  while (p > 0 && wordchar(w->cmdtext[p - 1])) --p;
  // The word before, when it is a keyword, is the one rejected.
  int b = p - 1;
  while (b >= 0 && !wordchar(w->cmdtext[b])) --b;
  if (b >= 0) {
    int a = b;
    while (a > 0 && wordchar(w->cmdtext[a - 1])) --a;
    const int len = b - a + 1;
    if (len >= 2 && len <= 9) {
      char word[12] = {0};
      std::memcpy(word, w->cmdtext + a, static_cast<size_t>(len));
      bool letters = word[0] >= 'A' && word[0] <= 'z';
      if (letters && findkeyword(word) != kFreeValuesKey) return b + 2;
    }
  }
  int e = p;
  while (e < n && wordchar(w->cmdtext[e])) ++e;
  return e + 1;
}

}  // namespace

int analysecmdrefs(const char* text) {
  zwork_tag* w = gwork;
  gcmdrefs = zcmdrefs{};
  clearmsg();
  size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n > 4095) n = 4095;
  if (n > 0) std::memcpy(w->cmdtext, text, n);
  w->cmdtext[n] = '\0';
  w->cmdtextlen = static_cast<int16_t>(n);
  const int16_t scanpos = w->scanpos, nextpos = w->nextpos, restpos = w->restpos;
  const zcompilepos savedpos = savecompilepos();
  const int16_t page = w->compilepage, offset = w->compileoffset, prevoffset = w->prevoffset;
  clearcmdstate();
  w->errorcolumn = 4095;
  nextword();
  lookupverb();
  if (msgok() && w->wordlen > 0) {
    // Compiled into the memory code pages, never run.
    if (w->compilefilecode != 0 || w->compilepage < kCodePageFirst || w->compilepage > kCodePageLast)
      startmemorycode();
    int computed = 0, plain = 1;
    compilestatement(kStmtCommand, 1, &computed, &plain);
  }
  restorecompilepos(savedpos);
  w->compilepage = page;
  w->compileoffset = offset;
  w->prevoffset = prevoffset;
  w->scanpos = scanpos;
  w->nextpos = nextpos;
  w->restpos = restpos;
  char code[6];
  std::memcpy(code, w->messagecode, 6);
  const int16_t column = w->errorcolumn;
  clearcmdstate();
  std::memcpy(w->messagecode, code, 6);
  w->errorcolumn = column;
  if (!msgok()) {
    gcmdrefs.errorend = static_cast<int16_t>(rejectedwordend(column));
    // The references of a rejected line are recorded too: a rewrite of
    // layer references does not depend on the rest of the line.
    char keep[6];
    std::memcpy(keep, w->messagecode, 6);
    recordcmdrefs();
    std::memcpy(w->messagecode, keep, 6);
    return -1;
  }
  recordcmdrefs();
  return gcmdrefs.count;
}

