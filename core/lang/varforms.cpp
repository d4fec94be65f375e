// Variable value forms: the variables a command fills, prompt variables with
// their defaults, number-format prompts and the arguments of a subroutine
// call, compiled into I-code.
#include "core/lang/varforms.h"

#include <cstdint>

#include "core/func/numparse.h"
#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprparse.h"
#include "core/lang/exprtype.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

// An eleventh name is refused in compilepromptvars, after the first ten have already been emitted.
constexpr int kMaxPromptItems = 10;
constexpr int kMaxPromptWidth = 132;
constexpr int kMaxPromptDecimals = 6;

inline char at(int p) { return gwork->cmdtext[p - 1]; }
// First byte of a two-byte character. The scanners below step over both bytes, because the second
// one may have the same value as a bracket, comma or blank.
inline bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isdigitc(char c) { return c >= '0' && c <= '9'; }

struct zspan {
  int start;
  int end;
};

// The fields of start..end at the separator marks, each end moved back over
// blanks and commas and its start over blanks; empty fields are left out.
int namefields(int start, int end, zspan* out, int capacity) {
  // With the text "A , B" and a mark at position 3, the first field 1..2 shrinks to {1, 1} and the
  // second, 4..5, to {5, 5}. Marks decide where a field ends; a comma without a mark stays inside
  // its field unless it is the last character.
  int n = 0;
  int p = start;
  while (p <= end && n < capacity) {
    int m = p;
    while (m <= end && gwork->sepmarks[m] == 0) ++m;
    int s = p, e = m - 1;
    p = m + 1;
    while (s <= e && at(s) == ' ') ++s;
    while (e >= s && (at(e) == ' ' || at(e) == ',')) --e;
    if (s <= e) out[n++] = {s, e};
  }
  return n;
}

// Parses start..end as a variable name and writes it as a reference of the
// statement's name list.
void compilevarref(int start, int end, zvarname* name) {
  uint8_t computed = 0;
  scanvarleaf(start, end, &computed, name);
  if (!msgok()) return;
  emitassigntarget(start, end, computed, name);
}

// One prompt item from *position: a name, optionally followed by a default
// in round brackets. *position moves past the item.
void compilepromptvar(int end, int* position, int* namestart, int* nameend, uint8_t* computed,
                      zvarname* name) {
  int p = *position;
  while (p <= end && (at(p) == ' ' || at(p) == ',')) ++p;
  *namestart = p;
  // Depth counts square brackets only. Blanks, commas and round brackets inside them belong to the
  // name; outside them the first of these ends it.
  int depth = 0;
  while (p <= end) {
    char c = at(p);
    if (isleadbyte(static_cast<unsigned char>(c)) && p < end) {
      p += 2;
      continue;
    }
    if (c == '[') ++depth;
    else if (c == ']') --depth;
    else if (depth == 0 && (c == ' ' || c == ',' || c == '(')) break;
    ++p;
  }
  *nameend = p - 1;
  // Nothing was read as a name, for example when the item begins with a round bracket.
  if (*nameend < *namestart) {
    setmsgat("UIDMIS", p > end ? end : p);
    *position = p;
    return;
  }
  // The default: the text inside the round brackets that follow.
  int q = p;
  while (q <= end && at(q) == ' ') ++q;
  // An empty span, so that an item without brackets fails the defend >= defstart test below and
  // gets the filler value.
  int defstart = 0, defend = -1;
  if (q <= end && at(q) == '(') {
    int level = 1;
    int r = q + 1;
    for (; r <= end; ++r) {
      char c = at(r);
      if (isleadbyte(static_cast<unsigned char>(c)) && r < end) {
        ++r;
        continue;
      }
      // Quoted text is stepped over as a whole, so a closing bracket inside quotes neither lowers
      // the level nor ends the default.
      if (c == '\'' || c == '"') {
        skipquoted(gwork->cmdtext, end, &r);
        if (!msgok()) return;
        continue;
      }
      if (c == '(') ++level;
      else if (c == ')' && --level == 0) break;
    }
    if (r > end) {
      setmsgat("UIDCLO", end);
      return;
    }
    // For "X(5)" at position 1 the name is 1..1, the bracket closes at r = 4, the default is 3..3
    // and the next item starts at 5. "X()" gives 3..2, which counts as no default.
    defstart = q + 1;
    defend = r - 1;
    p = r + 1;
  } else if (q <= end && at(q) == ')') {
    setmsgat("UIDCLO", q);
    return;
  }
  *position = p;

  scanvarleaf(*namestart, *nameend, computed, name);
  if (!msgok()) return;
  if (name->kind == VARKIND_RECORD) {
    setmsgat("UIVTYP", *nameend);
    return;
  }
  // A value is pushed in either case, default or filler, so each item leaves the same shape on the
  // stack. The caller emits the assignment target afterwards, so the value precedes its target in
  // the I-code.
  const bool text = name->kind == VARKIND_TEXT;
  if (defend >= defstart && hasnonblank(defstart, defend)) {
    compileexpr(defstart, defend, text ? EXPR_TEXT : EXPR_NUM);
  } else {
    emitop(text ? kOpPushEmptyText : kOpPushHuge);
  }
}

}  // namespace

// Names are checked and emitted one at a time. An error in a later name therefore leaves the
// targets of the earlier ones in the I-code, with the message set.
void compilevarnames(int start, int end, int maximum, int type) {
  if (!msgok()) return;
  if (end < start || at(start) == ' ') {
    setmsgat("UIDMIS", end);
    return;
  }
  // One entry for each character of the command text is enough, since a kept field has at least
  // one character. The array is static and thus shared by all calls.
  static zspan fields[kCmdTextSize];
  const int n = namefields(start, end, fields, kCmdTextSize);
  for (int i = 0; i < n; ++i) {
    const zspan f = fields[i];
    if (i == maximum) {
      setmsgat("UIKNAM", f.end);
      return;
    }
    uint8_t computed = 0;
    zvarname name{};
    scanvarleaf(f.start, f.end, &computed, &name);
    if (!msgok()) return;
    if (name.kind != type) {
      setmsgat("UIVTYP", f.end);
      return;
    }
    emitassigntarget(f.start, f.end, computed, &name);
    if (!msgok()) return;
  }
  if (n == 0) {
    setmsgat("UIDMIS", end);
    return;
  }
  // A maximum of 6 accepts just 4 or 6 names: 1, 2, 3 and 5 are reported as incomplete, at the
  // start of the last name given.
  if (maximum == 6 && (n < 4 || n == 5)) setmsgat("UIDMIS", fields[n - 1].start);
}

void compiletextvarref(int start, int end) {
  if (!msgok()) return;
  if (end < start || at(start) == ' ') {
    setmsgat("UIDMIS", end);
    return;
  }
  // Trailing blanks and commas are cut first, so that they are neither parsed as part of the name
  // nor covered by the error column.
  int e = end;
  while (e >= start && (at(e) == ' ' || at(e) == ',')) --e;
  uint8_t computed = 0;
  zvarname name{};
  scanvarleaf(start, e, &computed, &name);
  if (!msgok()) return;
  if (name.kind != VARKIND_TEXT) {
    setmsgat("UIVTYP", e);
    return;
  }
  // The handler stores its text in the variable, which need not exist yet:
  // the name goes to the statement's name list rather than its value to the
  // value stack.
  emitassigntarget(start, e, computed, &name);
}

void compilelookvars(int start, int end) {
  if (!msgok()) return;
  if (end < start || !hasnonblank(start, end)) {
    setmsgat("UIDMIS", end < start ? start : end);
    return;
  }
  const int verb = gwork->parsedcmd.cmdcode;
  // The verb being compiled sets how many names are accepted: three, six, or one for any other
  // verb that reaches this point.
  const int limit = verb == VERB_LOOK ? 3 : (verb == VERB_LOOKSRULE ? 6 : 1);
  int p = start;
  int count = 0;
  int lastend = start;
  while (true) {
    while (p <= end && at(p) == ' ') ++p;
    if (p > end) break;
    if (count == limit) {
      // Assumes a single blank between names: in "A B C D" with a limit of 3, C ends at 5 and the
      // surplus D is at 5 + 2 = 7.
      setmsgat("UIDSUR", lastend + 2);
      return;
    }
    const int s = p;
    while (p <= end && at(p) != ' ') p += (isleadbyte(static_cast<unsigned char>(at(p))) && p < end) ? 2 : 1;
    const int e = p - 1;
    zvarname name{};
    compilevarref(s, e, &name);
    if (!msgok()) return;
    // The kind is known only once the name has been parsed, so this check follows the emission of
    // the reference.
    if (verb == VERB_SAVE && name.kind != VARKIND_RECORD) {
      setmsgat("UIVTYP", e);
      return;
    }
    ++count;
    lastend = e;
  }
}

void compilepromptvars(int start, int end) {
  if (!msgok()) return;
  if (end < start || !hasnonblank(start, end)) {
    setmsgat("UIDMIS", end);
    return;
  }
  int p = start;
  int count = 0;
  while (msgok()) {
    while (p <= end && (at(p) == ' ' || at(p) == ',')) ++p;
    if (p > end) break;
    if (count == kMaxPromptItems) {
      setmsgat("UIVNUM", p - 1);
      return;
    }
    int ns = 0, ne = 0;
    uint8_t computed = 0;
    zvarname name{};
    // Moves p past the item and emits its default value; the target follows from the span and name
    // record it hands back.
    compilepromptvar(end, &p, &ns, &ne, &computed, &name);
    if (!msgok()) return;
    emitassigntarget(ns, ne, computed, &name);
    ++count;
  }
}

// Compiles name:width, optionally followed by :decimals and by one ending character. For "X:8:2"
// the colons are at 2 and 4, so the width is read from 3..3 and the decimals from 5..5.
void compilepromptformat(int start, int end) {
  if (!msgok()) return;
  while (start <= end && at(start) == ' ') ++start;
  while (end >= start && at(end) == ' ') --end;
  int colon = 0;
  for (int p = start; p <= end && colon == 0; ++p)
    if (at(p) == ':') colon = p;
  if (colon == 0) {
    setmsgat("UIDMIS", end < start ? start : end);
    return;
  }
  uint8_t computed = 0;
  zvarname name{};
  scanvarleaf(start, colon - 1, &computed, &name);
  if (!msgok()) return;
  if (name.kind == VARKIND_RECORD) {
    setmsgat("UIVTYP", colon - 1);
    return;
  }
  emitassigntarget(start, colon - 1, computed, &name);
  if (!msgok()) return;

  // The ending character is taken off before the parts are read, otherwise it would be scanned as
  // the tail of the width or decimals.
  char ending = at(end) == '/' || at(end) == '`' ? at(end) : 0;
  const int last = ending ? end - 1 : end;
  int second = 0;
  for (int p = colon + 1; p <= last && second == 0; ++p)
    if (at(p) == ':') second = p;
  const zformatpart width = readformatpart(colon + 1, second ? second - 1 : last, nullptr);
  // Only a literal width can be checked here, against 1..132. A width that is not literal goes
  // into the I-code without a range check.
  if (width.literal && (width.value > kMaxPromptWidth || width.value <= 0)) {
    setmsgat("UIDVAL", second ? second - 1 : last);
    return;
  }
  zformatpart decimals;
  if (second) decimals = readformatpart(second + 1, last, nullptr);
  // An ending character decides the letter even when decimals are given. Without one, "X:8:2" gets
  // D and "X:8" gets Q.
  char letter;
  if (ending == '/') letter = 'F';
  else if (ending == '`') letter = '`';
  else letter = decimals.present ? 'D' : 'Q';
  if (decimals.literal && decimals.value > kMaxPromptDecimals) {
    setmsgat("UIDVAL", end);
    return;
  }
  emitformat(letter, width, decimals);
  releasescan();
}

// Each argument is tried as a variable name, then as a number expression, then as a text
// expression; the first that compiles is used. An empty list emits nothing and sets no message.
void compilewithlist(int start, int end) {
  if (!msgok()) return;
  static zspan fields[kCmdTextSize];
  const int n = namefields(start, end, fields, kCmdTextSize);
  for (int i = 0; i < n && msgok(); ++i) {
    const zspan f = fields[i];
    uint8_t computed = 0;
    zvarname name{};
    scanvarleaf(f.start, f.end, &computed, &name);
    if (msgok()) {
      emitassigntarget(f.start, f.end, computed, &name);
    } else {
      // Not a name: the value itself is passed, as a number or else a text.
      clearmsg();
      gwork->errorcolumn = kExprPosNotSet;
      // Where the I-code stood before the number attempt. A failed attempt may have emitted part
      // of its code, which must be cut off before the text attempt starts.
      const int32_t mark = gwork->compilepos;
      bool text = false;
      compileexpr(f.start, f.end, EXPR_NUM);
      if (!msgok()) {
        clearmsg();
        gwork->errorcolumn = kExprPosNotSet;
        truncateicode(mark);
        compileexpr(f.start, f.end, EXPR_TEXT);
        text = true;
      }
      if (msgok()) {
        // An anonymous argument: a name record without characters, of the
        // value's type ("$" marks a text).
        zvarname anonymous{};
        anonymous.count = 1;
        anonymous.parts[0] = text ? -37 : 0;
        anonymous.kind = text ? VARKIND_TEXT : VARKIND_REAL;
        emitvarref(kOpVarToList, &anonymous, f.start);
      }
    }
    // Points at the end of the failing argument, replacing any column set while its parts were
    // being compiled.
    if (!msgok()) gwork->errorcolumn = static_cast<int16_t>(f.end);
  }
}
