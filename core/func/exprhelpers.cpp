/*
 * Edits and compiles texts in the work record's command buffer, addressed by positions that start
 * at 1. The reduction to item references overwrites unwanted characters with blanks, so positions
 * found earlier stay valid until the range step shortens the line. The command check compiles a
 * line and then puts the parser and compile positions back, whether or not it succeeded. The
 * alignment function uses no text at all: it takes its arguments from the value stack and pushes
 * the mapped point.
 */
#include "core/func/exprhelpers.h"

#include <cmath>
#include <cstring>

#include "core/func/builtins.h"
#include "core/func/textutil.h"
#include "core/func/valuestack.h"
#include "core/lang/cmdscan.h"
#include "core/lang/compileentry.h"
#include "core/lang/blockstore.h"
#include "core/lang/icode.h"
#include "core/lang/compilecmd.h"
#include "core/lang/evaluate.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Longer inputs are cut to what a command line may hold.
constexpr int kMaxCmdTextChars = 4095;

// Valid for 1 to cmdtextlen; at(1) is cmdtext[0].
char& at(int p) { return gwork->cmdtext[p - 1]; }

bool iscapital(char c) { return c >= 'A' && c <= 'Z'; }
bool isdigitc(char c) { return c >= '0' && c <= '9'; }

// Copies a text into the command text buffer, cut to what the buffer holds.
void loadcmdtext(const char* text, bool upper) {
  // The buffer gets no terminating NUL, so cmdtextlen alone marks the end. Upper-casing covers a
  // to z, which lets iscapital() stand for "is a letter" later on.
  zwork_tag* w = gwork;
  std::size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n > static_cast<std::size_t>(kMaxCmdTextChars)) n = kMaxCmdTextChars;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    w->cmdtext[i] = c;
  }
  w->cmdtextlen = static_cast<int16_t>(n);
}

// The parser's three positions, kept across a check of a whole line.
struct zparserpos {
  int16_t scanpos, nextpos, restpos;
};
zparserpos saveparser() { return {gwork->scanpos, gwork->nextpos, gwork->restpos}; }
void restoreparser(const zparserpos& p) {
  gwork->scanpos = p.scanpos;
  gwork->nextpos = p.nextpos;
  gwork->restpos = p.restpos;
}

}  // namespace

// In bracket mode start must be on the "(", otherwise the depth is 0 at once and start itself is
// returned. In "F(A,(B))" bracket mode from 2 gives 8; argument mode from 3 gives 4, and from 5
// gives 8, the closing bracket of the call.
int argumentend(int mode, int start) {
  const int len = gwork->cmdtextlen;
  int depth = 0;
  for (int p = start; p <= len; ++p) {
    const char c = at(p);
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    if (mode == kArgEndBracket) {
      if (depth <= 0) return p;
    } else {
      if (depth < 0) return p;
      if (depth == 0 && (c == ' ' || c == ',')) return p;
    }
  }
  return len + 1;
}

int igetitemrefs_impl(const char* expression, char* out) {
  zwork_tag* w = gwork;
  char savedcode[6];
  // Function lookups below set and clear the message code, so the caller's code is kept here and
  // put back at the end.
  std::memcpy(savedcode, w->messagecode, 6);
  loadcmdtext(expression, true);
  int result = kNoBuiltinFound;

  // 1. Function calls: their names go, their arguments are reduced.
  int p = 1;
  while (p <= w->cmdtextlen) {
    // A word starts at a letter or digit that does not follow another one.
    if (!(iscapital(at(p)) || isdigitc(at(p))) || (p > 1 && (iscapital(at(p - 1)) || isdigitc(at(p - 1))))) {
      ++p;
      continue;
    }
    int e = p;
    while (e + 1 <= w->cmdtextlen && (iscapital(at(e + 1)) || isdigitc(at(e + 1)))) ++e;
    // A call needs a "(" right after the word and a letter as the word's last character; other
    // words stay as they are.
    if (e + 1 > w->cmdtextlen || at(e + 1) != '(' || !iscapital(at(e))) {
      p = e + 1;
      continue;
    }
    int index = kNoFunction;
    findfunction(p, e, &index);
    clearmsg();  // an unknown name leaves no code
    if (index != kNoFunction && result == kNoBuiltinFound) result = index;
    for (int i = p; i <= e; ++i) at(i) = ' ';
    const int open = e + 1;
    const int close = argumentend(kArgEndBracket, open);
    // The arguments of these functions stay whole, brackets included, and are not searched for
    // further calls.
    if (index != kNoFunction && keepsfunctionargs(index)) {
      p = close + 1;
      continue;
    }
    const int firstend = argumentend(kArgEndArgument, open + 1);
    // Two arguments are kept here: "(L1,L2,5,6)" is reduced to L1 and L2 parted by blanks. The
    // functions in the next branch keep only their first argument.
    if (index == FUNC_INTERSECT && firstend < close) {
      if (at(firstend) == ',') at(firstend) = ' ';
      const int secondend = argumentend(kArgEndArgument, firstend + 1);
      for (int i = secondend; i < close && i <= w->cmdtextlen; ++i) at(i) = ' ';
    } else if (index == FUNC_ANCHORREF || index == FUNC_DIVIDE || index == FUNC_HANDLEPT ||
               index == FUNC_RADIAL) {
      for (int i = firstend; i < close && i <= w->cmdtextlen; ++i) at(i) = ' ';
    }
    at(open) = ' ';
    // Without a closing bracket close is one past the line, so it must not be written.
    if (close <= w->cmdtextlen) at(close) = ' ';
    // Going on just inside the bracket lets nested calls be reduced in turn.
    p = open + 1;
  }

  // 2. Words that cannot hold a reference go.
  p = 1;
  while (p <= w->cmdtextlen) {
    if (at(p) == ' ') {
      ++p;
      continue;
    }
    int e = p;
    while (e + 1 <= w->cmdtextlen && at(e + 1) != ' ') ++e;
    const char c = at(p);
    // Only the first character decides: of "L1 + -3" just L1 remains, while "L1+3" would stay
    // whole.
    if (!(c == '(' || c == ')' || iscapital(c) || isdigitc(c)))
      for (int i = p; i <= e; ++i) at(i) = ' ';
    p = e + 1;
  }

  // 3. Ranges become their first number (else the second).
  p = 1;
  while (p + 1 <= w->cmdtextlen) {
    if (at(p) != '.' || at(p + 1) != '.') {
      ++p;
      continue;
    }
    auto numeric = [](char c) { return isdigitc(c) || c == '.'; };
    // The number before the dots is collected backwards and may hold a decimal point, but the walk
    // stops at an earlier pair of dots. "L1..5" becomes "L1", and "L..5" becomes "L5".
    int bs = p;
    while (bs - 1 >= 1 && numeric(at(bs - 1)) && !(bs - 2 >= 1 && at(bs - 1) == '.' && at(bs - 2) == '.')) --bs;
    int ae = p + 1;
    while (ae + 1 <= w->cmdtextlen && numeric(at(ae + 1))) ++ae;
    char keep[64];
    int kn = 0;
    if (bs < p) {
      for (int i = bs; i < p && kn < 63; ++i) keep[kn++] = at(i);
    } else if (ae > p + 1) {
      for (int i = p + 2; i <= ae && kn < 63; ++i) keep[kn++] = at(i);
    } else {
      keep[kn++] = ' ';  // bare dots part the words on either side
    }
    const int from = bs;
    const int to = ae;  // inclusive span replaced
    const int removed = to - from + 1;
    // The kept characters were copied out first because this move may overwrite them. The replaced
    // span includes both dots, so it is longer than what is kept and the line always shrinks.
    std::memmove(&at(from + kn), &at(to + 1), static_cast<std::size_t>(w->cmdtextlen - to));
    std::memcpy(&at(from), keep, static_cast<std::size_t>(kn));
    w->cmdtextlen = static_cast<int16_t>(w->cmdtextlen - removed + kn);
    p = from + kn;
  }

  // 4. Blanks squeezed.
  char text[kMaxCmdTextChars + 1];
  int n = w->cmdtextlen;
  std::memcpy(text, w->cmdtext, static_cast<std::size_t>(n));
  text[n] = '\0';
  squeezeblanks(text, &n);
  std::memcpy(out, text, static_cast<std::size_t>(n));
  out[n] = '\0';
  std::memcpy(w->messagecode, savedcode, 6);
  return result;
}

int igetitemrefs(const char* expression, char* out) { return igetitemrefs_impl(expression, out); }

int ivalidkorvidcmd_impl(const char* command, char* out) {
  zwork_tag* w = gwork;
  out[0] = '\0';
  clearmsg();
  loadcmdtext(command, false);
  const zparserpos saved = saveparser();
  const zcompilepos savedpos = savecompilepos();
  // Starting memory code may move the compile position, so page and offsets are noted here and set
  // back after the compile.
  const int16_t page = w->compilepage, offset = w->compileoffset, prevoffset = w->prevoffset;
  clearcmdstate();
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
  restoreparser(saved);
  clearcmdstate();
  // Read after clearcmdstate(), which therefore has to leave the message code alone.
  if (msgok()) return 1;
  char message[kMsgTextSize + 1];
  int16_t length = 0;
  lookupmessage(w->messagecode, message, &length);
  if (length < 0) length = 0;
  std::memcpy(out, message, static_cast<std::size_t>(length));
  out[length] = '\0';
  clearmsg();
  return 0;
}

int ivalidkorvidcmd(zdoc_tag* doc, zview_tag* view, const char* command, char* out) {
  // Document and view are both noted before either is switched, so restoring them does not depend
  // on what the first switch does.
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  if (doc != nullptr) setcurdoc(doc);
  if (view != nullptr) setcurview(view);
  const int r = ivalidkorvidcmd_impl(command, out);
  setcurdoc(saveddoc);
  setcurview(savedview);
  return r;
}

bool evalexprreal(const char* text, float* value) {
  clearmsg();
  char message[kEvalMsgSize];
  message[0] = '\0';
  const float v = evalrealtext(text, message);
  // Failure can show as a message text or as a code, so both are tested; *value is then left
  // unchanged.
  if (message[0] != '\0' || !msgok()) {
    clearmsg();
    return false;
  }
  *value = v;
  return true;
}

int countvaruses(int keep, int kind, const char* path, const char* text) {
  zvarname name{};
  int count = -1;
  // The scan runs only for a path that parses. A count of 0 is a proper answer, which is why only
  // a negative one clears the code.
  if (parsevarnametext(path, &name)) count = scanvarrefs(1, &name, text, kind == FUNC_VARUSEDC);
  if (count < 0 && keep == 0) clearmsg();
  return count;
}

// The distance along the segment is scaled by d2 / d1, the offset across it is not. Mapping (5, 2)
// from (0, 0)-(10, 0) onto (0, 0)-(0, 20) gives along 10 and o 2, hence (-2, 10). All inputs are
// copied first, so x and y may point into the argument array.
void alignoscalpoint(const float* a, float* x, float* y, float scale) {
  const float x1 = a[0], y1 = a[1], x2 = a[2], y2 = a[3], px = a[4], py = a[5];
  const float x3 = a[6], y3 = a[7], x4 = a[8], y4 = a[9];
  const float d1 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  const float d2 = std::sqrt((x4 - x3) * (x4 - x3) + (y4 - y3) * (y4 - y3));
  if (scale <= 0.0f) scale = 25.4f;
  // Segments this short give no usable direction and would divide by almost zero, so the target's
  // start is returned. A scale below 1 raises the first limit: 0.5 makes it 0.01.
  if (d1 < 0.005f / scale || d1 < 0.005f || d2 < 0.005f) {
    *x = x3;
    *y = y3;
    return;
  }
  const float ux = (x2 - x1) / d1, uy = (y2 - y1) / d1;
  const float vx = (x4 - x3) / d2, vy = (y4 - y3) / d2;
  const float o = (py - y1) * ux - (px - x1) * uy;
  const float along = ((px - x1) * ux + (py - y1) * uy) * d2 / d1;
  *x = x3 + along * vx - o * vy;
  *y = y3 + along * vy + o * vx;
}

void alignoscalfunction(int /*index*/) {
  if (!needreals(10)) return;
  float args[10];
  // realat(0) is the value pushed last, so the arguments are read from depth 9 upwards to get them
  // in call order. They are popped only after that, and ten values are replaced by two, y on top.
  for (int i = 0; i < 10; ++i) args[i] = realat(9 - i);
  float x = 0, y = 0;
  alignoscalpoint(args, &x, &y, unitscale());
  for (int i = 0; i < 10; ++i) {
    float dummy;
    popreal(&dummy);
  }
  pushreal(x);
  pushreal(y);
}
