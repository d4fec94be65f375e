// Special value forms: field patterns, word lists and the setting words of
// the device, unit, option, tuning, journal, dictionary and macro verbs.
#include "core/lang/specialforms.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprparse.h"
#include "core/lang/exprtype.h"
#include "core/lang/icode.h"
#include "core/lang/keyforms.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

// Translates the arguments of statements into code, passing pieces of gwork->cmdtext to the
// expression compiler or emitting small numbers that the command handlers decode. Field routines
// take a 1-based inclusive range and split it at the separator marks. Setting-word routines
// instead walk through the line with nextargword, which keeps its place in gwork->restpos and
// nextpos, so they must read words in order. Where a text may be a reference or a point, the code
// position is saved, one reading is tried, and forget() clears up before the next. Failure is
// passed on through the message state, so msgok() is tested between steps.
constexpr int kNoColumn = 4095;
constexpr int kFileNameMax = 260;
constexpr int kOpDictionary = 829;

// Positions count from 1, so position 1 is element 0; p must not be below 1.
char at(int p) { return gwork->cmdtext[p - 1]; }
char upperc(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isalnum_(char c) { return isletter(c) || (c >= '0' && c <= '9'); }
// The first byte of a two-byte character. Scans step over the byte after it, which may have the
// value of an ASCII letter or sign. The cast matters where char is signed, since such bytes would
// compare as negative.
bool isleadbyte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x81 && u <= 0xFE;
}
// Limits the recorded length to the buffer, so that scans up to it stay inside cmdtext.
int linelen() {
  int len = gwork->cmdtextlen;
  if (len < 0) len = 0;
  if (len > kCmdTextSize) len = kCmdTextSize;
  return len;
}

// Both positions are inclusive. An empty field keeps its place in the line and can be handed to
// compileexpr as an empty range.
struct zfield {
  int start;
  int end;   // trailing blanks dropped; end < start for an empty field
};

// The fields of start..end at the separator marks. A run of blanks before a
// comma is one separator with the comma.
std::vector<zfield> fieldsof(int start, int end) {
  std::vector<zfield> out;
  // An empty range has no fields at all, unlike a separator with nothing beside it, which gives an
  // empty field.
  if (start > end) return out;
  int p = start;
  for (;;) {
    while (p <= end && at(p) == ' ' && gwork->sepmarks[p] == 0) ++p;
    // The marks decide, not the characters: a blank or comma whose mark is 0 belongs to the field.
    int m = p;
    while (m <= end && gwork->sepmarks[m] == 0) ++m;
    zfield f{p, m - 1};
    while (f.end >= f.start && at(f.end) == ' ') --f.end;
    out.push_back(f);
    if (m > end) break;
    int q = m + 1;
    while (q <= end && at(q) == ' ') ++q;
    // With "1 , 2" and both the first blank and the comma marked, the blank ends field 1 and the
    // comma is taken with it, so the next field is 2. Otherwise an empty field would appear
    // between them. In "1,,2" the first separator is a comma, so the empty middle field stays.
    if (at(m) == ' ' && q <= end && at(q) == ',' && gwork->sepmarks[q] != 0) {
      ++q;
      while (q <= end && at(q) == ' ') ++q;
    }
    p = q;
    if (p > end) {
      // A separator at the very end leaves an empty last field.
      out.push_back({end + 1, end});
      break;
    }
  }
  return out;
}

// The first field and where the rest (after its separator) begins.
void firstandrest(int start, int end, zfield* first, int* rest) {
  // With a single field, rest becomes end + 1. A last separator with nothing behind it gives the
  // same value, so callers detect both cases with rest > end.
  std::vector<zfield> f = fieldsof(start, end);
  if (f.empty()) {
    *first = {start, end};
    *rest = end + 1;
    return;
  }
  *first = f[0];
  *rest = f.size() > 1 ? f[1].start : end + 1;
}

// Undoes a failed trial. The position must have been read from compilepos before the trial began.
// If the message stayed, the msgok() tests after the second reading would fail as well.
void forget(int32_t from) {
  truncateicode(from);
  clearmsg();
  gwork->errorcolumn = kNoColumn;
}

// Two-byte characters are skipped whole, so that a second byte with the value of a small letter is
// not altered.
void upperascii(char* text, int n) {
  for (int i = 0; i < n; ++i) {
    if (isleadbyte(text[i]) && i + 1 < n) {
      ++i;
      continue;
    }
    text[i] = upperc(text[i]);
  }
}

// The current argument word, or false when none is left.
bool argword(int* ws, int* we) {
  // The positions are written on success alone, so after false the caller's variables still hold
  // the previous word. The end is inclusive, while nextpos lies one beyond it.
  nextargword();
  if (gwork->restpos <= 0) return false;
  *ws = gwork->restpos;
  *we = gwork->nextpos - 1;
  return true;
}

// Index of the first table word the current argument word abbreviates; -1.
int matchtable(const char* const* words, int count) {
  // The first match wins, so the order of a table settles an abbreviation that fits two words.
  for (int i = 0; i < count; ++i)
    if (matchcurrentword(words[i])) return i;
  return -1;
}

// A variable reference: computed names by their pieces and 59, others 159.
void compilevarref(int start, int end) {
  zvarname name{};
  uint8_t computed = 0;
  scanvarleaf(start, end, &computed, &name);
  if (!msgok()) return;
  emitassigntarget(start, end, computed, &name);
}

// The index is the device number that inputcmd tests, so the order is fixed.
const char* const kDeviceWords[] = {"KEYboard  ", "CURsor    ", "STYlus    ", "DIGitiser "};

// The device word of INPut and MAP: 0..3.
int devicecode() {
  // 0 is returned for the keyboard and also after an error, so callers must test msgok() before
  // using the result.
  int ws = 0, we = 0;
  if (!argword(&ws, &we)) {
    setmsgat("UIDMIS", gwork->nextpos);
    return 0;
  }
  const int d = matchtable(kDeviceWords, 4);
  if (d < 0) setmsgat("UIKNAM", we);
  return d < 0 ? 0 : d;
}

}  // namespace

// ---------------------------------------------------------------- argument words

void nextargword() {
  // Leaves the word's start in restpos and the position after it in nextpos, where the next call
  // goes on. For "ON  OFF" the first call gives 1 and 3, the second 5 and 8. When no word is left
  // restpos is 0 and nextpos stays, which callers use as the column for a missing word.
  zwork_tag* w = gwork;
  const int len = linelen();
  int p = w->nextpos < 1 ? 1 : w->nextpos;
  while (p <= len && at(p) == ' ') ++p;
  if (p > len) {
    w->restpos = 0;
    return;
  }
  w->restpos = static_cast<int16_t>(p);
  while (p <= len && at(p) != ' ') p += (isleadbyte(at(p)) && p < len) ? 2 : 1;
  w->nextpos = static_cast<int16_t>(p);
}

// Tests the word nextargword read last; before a word is read, or after the last one, nothing
// matches.
int matchcurrentword(const char* tableword) {
  if (gwork->restpos <= 0) return 0;
  return matchkeyword(gwork->restpos, gwork->nextpos - 1, tableword);
}

// ---------------------------------------------------------------- field patterns

void compiletwovalues(int start, int end, int type) {
  if (!msgok()) return;
  zfield first{};
  int rest = 0;
  firstandrest(start, end, &first, &rest);
  // Both "5" and "5," end here, since neither has a second value.
  if (rest > end) {
    setmsg("UIDMIS");
    return;
  }
  compileexpr(first.start, first.end, type);
  // The last value receives everything up to end, so a further field is not dropped but goes to
  // compileexpr.
  compileexpr(rest, end, type);
}

void compilethreevalues(int start, int end, int type) {
  if (!msgok()) return;
  zfield first{};
  int rest = 0;
  firstandrest(start, end, &first, &rest);
  if (rest > end) {
    setmsg("UIDMIS");
    return;
  }
  compileexpr(first.start, first.end, type);
  // The missing third value is detected in there, when the first has already been compiled.
  compiletwovalues(rest, end, type);
}

void compilefourints(int start, int end) {
  if (!msgok()) return;
  zfield first{};
  int rest = 0;
  firstandrest(start, end, &first, &rest);
  if (rest > end) {
    setmsg("UIDMIS");
    return;
  }
  // One value here and three in the next call make four; each nested call checks that something is
  // left for it.
  compileexpr(first.start, first.end, EXPR_BYTE);
  compilethreevalues(rest, end, EXPR_BYTE);
}

void compilecmyk(int start, int end) {
  if (!msgok()) return;
  std::vector<zfield> f = fieldsof(start, end);
  if (f.size() < 4) {
    setmsg("UIDMIS");
    return;
  }
  // The four components end before the fourth separator; a text may follow.
  const int fourthend = f.size() > 4 ? f[4].start - 1 : end;
  // Steps back over the separator before the text. In "1 2 3 4 AB" the fifth field starts at 9, so
  // e goes from 8 to 7 and the four values are 1..7.
  int e = fourthend;
  while (e >= start && (at(e) == ' ' || at(e) == ',')) --e;
  compilefourints(start, e);
  // The text runs to the end, separators included. A last separator with nothing after it gives a
  // start beyond end, and no text is compiled.
  if (f.size() > 4 && f[4].start <= end) compileexpr(f[4].start, end, EXPR_TEXT);
}

void compilepen(int start, int end) {
  if (!msgok()) return;
  std::vector<zfield> f = fieldsof(start, end);
  // The number of fields chooses the kinds: up to two are bytes, a third is a number and a fourth
  // an integer. "3 1 0.5" compiles as byte, byte, number.
  if (f.size() <= 1) {
    compileexpr(start, end, EXPR_BYTE);
  } else if (f.size() == 2) {
    compiletwovalues(start, end, EXPR_BYTE);
  } else {
    compileexpr(f[0].start, f[0].end, EXPR_BYTE);
    compileexpr(f[1].start, f[1].end, EXPR_BYTE);
    if (f.size() > 3) {
      compileexpr(f[2].start, f[2].end, EXPR_NUM);
      compileexpr(f[3].start, end, EXPR_INT);
    } else {
      compileexpr(f[2].start, end, EXPR_NUM);
    }
  }
}

// Compiles the fields as the given kinds; the first `required` must be
// there ("UIDMIS"), a missing later one compiles as an empty value, and
// fields beyond the kinds are not read.
static void compilefieldkinds(int start, int end, std::initializer_list<int> kinds, size_t required) {
  if (!msgok()) return;
  std::vector<zfield> f = fieldsof(start, end);
  if (f.size() < required) {
    setmsgat("UIDMIS", end + 1);
    return;
  }
  size_t i = 0;
  // The loop runs over the kinds, not the fields, so the reader of the code finds a fixed number
  // of values however many were written.
  for (int kind : kinds) {
    if (i < f.size())
      compileexpr(f[i].start, f[i].end, kind);
    else
      compileexpr(end + 1, end, kind);
    ++i;
  }
}

// "2 10" compiles 2, 10 and an empty number; "2" alone is refused.
void compileintnumbers(int start, int end) { compilefieldkinds(start, end, {EXPR_BYTE, EXPR_NUM, EXPR_NUM}, 2); }

// The byte and two references are required, the third reference may be left out.
void compileintrefs(int start, int end) {
  compilefieldkinds(start, end, {EXPR_BYTE, EXPR_REF, EXPR_REF, EXPR_REF}, 3);
}

void compileconstructthrough(int start, int end) {
  if (!msgok()) return;
  std::vector<zfield> f = fieldsof(start, end);
  if (f.size() < 3) {
    setmsgat("UIDMIS", end + 1);
    return;
  }
  compileexpr(f[0].start, f[0].end, EXPR_BYTE);
  // Collects one decimal digit per item, the first item leftmost: 1 for a reference, 2 for a
  // point. A reference, a point and a reference give 121.
  int code = 0;
  // Reads at most three items after the byte. A text that is neither reference nor point leaves
  // its message set, which ends the loop and keeps the code from being emitted.
  for (size_t i = 1; i < f.size() && i < 4 && msgok(); ++i) {
    const int32_t from = gwork->compilepos;
    compileexpr(f[i].start, f[i].end, EXPR_REF);
    if (msgok()) {
      code = code * 10 + 1;
      continue;
    }
    forget(from);
    compileexpr(f[i].start, f[i].end, EXPR_COORD);
    code = code * 10 + 2;
  }
  if (msgok()) emitint(code);
}

// Each item is tried as a reference, then as a point. The code is 1 if the first is a point, plus
// 2 if the second is a reference or 4 if it is a point: a lone reference gives 0, two references
// 2, two points 5. The caller must test msgok() before using it, since it may be partly built on
// failure.
void compilerefpair(int start, int end, int* code) {
  *code = 0;
  if (!msgok()) return;
  zfield first{};
  int rest = 0;
  firstandrest(start, end, &first, &rest);
  int32_t from = gwork->compilepos;
  compileexpr(first.start, first.end, EXPR_REF);
  if (!msgok()) {
    forget(from);
    compileexpr(first.start, first.end, EXPR_COORD);
    *code = 1;
  }
  if (!msgok() || rest > end) return;
  from = gwork->compilepos;
  compileexpr(rest, end, EXPR_REF);
  if (msgok()) {
    *code += 2;
    return;
  }
  forget(from);
  compileexpr(rest, end, EXPR_COORD);
  *code += 4;
}

void compilerefsorpoints(int start, int end) {
  if (!msgok()) return;
  if (start > end) {
    setmsgat("UIDMIS", start);
    return;
  }
  int code = 0;
  compilerefpair(start, end, &code);
  if (!msgok()) return;
  emitint(code);
  // A code of 0 or 1 means that no second item was written; the analysis records this.
  if (gwork->analysismode != 0 && code <= 1) gwork->analysisflags[kAnalysisRefsOrPoints] = 1;
}

void compileconstructref(int start, int end) {
  if (!msgok()) return;
  // The blank after the letter is required, so a name that merely begins with X or Y goes on to
  // the reference forms.
  if (start + 1 <= end && (upperc(at(start)) == 'X' || upperc(at(start)) == 'Y') && at(start + 1) == ' ') {
    const int axis = upperc(at(start)) == 'X' ? 1 : 2;
    compileexpr(start + 2, end, EXPR_NUM);
    emitint(axis);
    return;
  }
  // The whole text is tried as one reference first, and split into two items if that fails.
  const int32_t from = gwork->compilepos;
  compileexpr(start, end, EXPR_REF);
  if (msgok()) {
    emitint(0);
    return;
  }
  forget(from);
  int code = 0;
  compilerefpair(start, end, &code);
  if (msgok()) emitint(code + 1);
}

void compilepointnumber(int start, int end) {
  if (!msgok()) return;
  std::vector<zfield> f = fieldsof(start, end);
  if (f.size() < 2) {
    // Nothing stands before a last separator: the point is missing.
    setmsgat("UIDMIS", start);
    return;
  }
  // The last field is the number and all before it is the point, whose own separators thus stay
  // inside: "10 20 5" gives the point "10 20" and the number 5.
  const zfield& last = f.back();
  int e = last.start - 1;
  while (e >= start && (at(e) == ' ' || at(e) == ',')) --e;
  compileexpr(start, e, EXPR_COORD);
  compileexpr(last.start, end, EXPR_NUM);
}

void compileaxispoints(int start, int end) {
  if (!msgok()) return;
  const char c = start <= end ? upperc(at(start)) : ' ';
  if (c != 'X' && c != 'Y') {
    setmsgat("UIDMIS", start);
    return;
  }
  if (start + 1 > end || at(start + 1) != ' ') {
    setmsgat("UIDINV", start + 1);
    return;
  }
  int n = 0;
  compilecoordlist(start + 2, end, 2, &n);
  // The axis follows the points in the code, as 0 for X and 1 for Y, unlike the bits 1 and 2 of
  // compileaxisletters.
  if (msgok()) emitop(c == 'X' ? kOpPush0 : kOpPush1);
}

void compileaxisletters(int start, int end) {
  if (!msgok()) return;
  if (start > end) {
    setmsgat("UIDMIS", start);
    return;
  }
  // A bit mask, so the order of the letters does not matter: "X" gives 1, "Y" 2, and "Y X" 3.
  int code = 0;
  int p = start;
  while (p <= end) {
    if (at(p) == ' ') {
      ++p;
      continue;
    }
    const char c = upperc(at(p));
    const int bit = c == 'X' ? 1 : (c == 'Y' ? 2 : 0);
    // Refuses other characters, a repeated letter, and letters not parted by a blank: "XY" is
    // reported at the X.
    if (bit == 0 || (code & bit) != 0 || (p < end && at(p + 1) != ' ')) {
      setmsgat("UIDINV", p);
      return;
    }
    code |= bit;
    ++p;
  }
  // Reached when the range holds nothing but blanks.
  if (code == 0) {
    setmsgat("UIDMIS", start);
    return;
  }
  emitint(code);
}

void compileendword(int start, int end) {
  if (!msgok()) return;
  // The three words are tried first, so what reaches the expression compiler is not one of them.
  // Either way one value is compiled.
  if (matchkeyword(start, end, "STArt     ")) {
    emitint(252);
  } else if (matchkeyword(start, end, "END       ")) {
    emitint(253);
  } else if (matchkeyword(start, end, "BOTHends  ")) {
    emitint(254);
  } else {
    compileexpr(start, end, EXPR_BYTE);
  }
}

// Splits at blanks alone and ignores the separator marks: "A,B C" counts as two words.
int countwords(int start, int end) {
  int n = 0;
  bool inword = false;
  for (int p = start; p <= end; ++p) {
    const bool blank = at(p) == ' ';
    if (!blank && !inword) ++n;
    inword = !blank;
  }
  return n;
}

// ---------------------------------------------------------------- word lists

void compilenamelist(int start, int end, int kind) {
  if (!msgok()) return;
  const int verb = gwork->parsedcmd.cmdcode;
  for (const zfield& raw : fieldsof(start, end)) {
    zfield f = raw;
    while (f.end >= f.start && (at(f.end) == ' ' || at(f.end) == ',')) --f.end;
    // Nothing between two separators is passed over without a message.
    if (f.end < f.start) continue;
    // For MTRY each name counts as a pattern; otherwise an "=" or "?" in it makes it one.
    bool wild = verb == VERB_MTRY;
    for (int p = f.start; p <= f.end && !wild; ++p) wild = at(p) == '=' || at(p) == '?';
    // The order of these tests matters. Statements come first, so "=" and "?" have no special role
    // in them, and patterns come before variables and files, so that they are not parsed as such.
    if (kind == kKindStatement) {
      emitnamespan(f.end, f.start, 0);
    } else if (wild) {
      emitnamespan(f.end, f.start, 1);
    } else if (kind == EXPR_REALVAR) {
      zvarname name{};
      uint8_t computed = 0;
      scanvarleaf(f.start, f.end, &computed, &name);
      if (!msgok()) return;
      if (verb == VERB_DV) {
        // Deleted variables must be found by name when the command runs.
        gvarbinding.on = 0;
        emitassigntarget(f.start, f.end, computed, &name);
      } else {
        // Verbs other than DV receive the name as text; the scan above has already refused a
        // malformed one.
        emitnamespan(f.end, f.start, 1);
      }
    } else if (kind == EXPR_FILE) {
      emitfilename(f.end, f.start, 1, kFileNameMax);
    } else {
      compileexpr(f.start, f.end, kind);
    }
    if (!msgok()) return;
  }
}

void compileanswer(int start, int end) {
  if (!msgok()) return;
  // The position in this table fixes the number, 201 for ACCept up to 212 for DELETE, so words
  // cannot be reordered or inserted without changing the codes.
  static const char* const kAnswers[] = {"ACCept    ", "CANcel    ", "OVErview  ", "NEXt      ",
                                         "PREvious  ", "RESet     ", "REInit    ", "ASSist    ",
                                         "UP        ", "DOWN      ", "ENTER     ", "DELETE    "};
  for (int i = 0; i < 12; ++i) {
    if (matchkeyword(start, end, kAnswers[i])) {
      emitint(201 + i);
      return;
    }
  }
  setmsgat("UIKNAM", end);
}

void compileanswerlist(int start, int end) {
  if (!msgok()) return;
  for (const zfield& f : fieldsof(start, end)) {
    if (f.end < f.start) continue;
    compileanswer(f.start, f.end);
    if (!msgok()) {
      gwork->errorcolumn = static_cast<int16_t>(f.end);
      return;
    }
  }
}

void compilecodeortext() {
  if (!msgok()) return;
  // Relies on nextargword having been called: the argument starts at the word read last and runs
  // to the end of the line. 0 means there was none, and an empty text is compiled.
  const int start = gwork->restpos;
  const int end = linelen();
  if (start <= 0) {
    compileexpr(end + 1, end, EXPR_TEXT);
    return;
  }
  // Exactly six letters or digits make a code: "ABC123" is one, while "ABC 12" has a blank and is
  // compiled as a text.
  bool code = end - start + 1 == 6;
  for (int p = start; p <= end && code; ++p) code = isalnum_(at(p));
  if (code)
    emitnamespan(end, start, 1);
  else
    compileexpr(start, end, EXPR_TEXT);
}

void compileverblist(int start, int end) {
  if (!msgok()) return;
  // Moves the word reader to the list. The reader itself stops at the end of the line; the end
  // given here decides whether another word is begun.
  gwork->nextpos = static_cast<int16_t>(start);
  while (msgok() && gwork->nextpos <= end) {
    int ws = 0, we = 0;
    if (!argword(&ws, &we)) break;
    // These three words are tested before the verbs, so they win over a verb the same letters
    // would fit.
    if (matchcurrentword("ALL       ")) {
      emitint(62);
    } else if (matchcurrentword("IL        ")) {
      emitint(128);
    } else if (matchcurrentword("EXCept    ")) {
      emitint(518);
    } else {
      int found = -1;
      // The first fitting verb wins, and the search stops before kImpliedDrawVerb.
      for (int v = 0; v < kImpliedDrawVerb && found < 0; ++v)
        if (matchcurrentword(verbtable[v].word)) found = v;
      if (found < 0) {
        setmsgat("UICNAM", we);
        return;
      }
      // A verb without an icode of its own is written as its table index, raised by
      // kVerbListIndexBase.
      emitint(verbtable[found].icode > 0 ? verbtable[found].icode : kVerbListIndexBase + found);
    }
  }
}

void compilesearchlist() {
  if (!msgok()) return;
  const int len = linelen();
  // Starts at the word read last; with none, p lies past the end and nothing is emitted. Each
  // entry is a name, optionally followed by a comma and code letters.
  int p = gwork->restpos > 0 ? gwork->restpos : len + 1;
  while (msgok()) {
    while (p <= len && at(p) == ' ') ++p;
    if (p > len) return;
    // The name, quoted or not.
    std::string name;
    const char q = at(p);
    if (q == '\'' || q == '"') {
      ++p;
      for (;;) {
        if (p > len) {
          setmsgat("UIDINV", len);
          return;
        }
        if (at(p) == q) {
          // A doubled quote stands for one quote inside the name: 'it''s' becomes it's.
          if (p < len && at(p + 1) == q) {
            name += q;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        name += at(p++);
      }
      // After the closing quote a blank, a comma or the end of the line must follow.
      if (p <= len && at(p) != ' ' && at(p) != ',') {
        setmsgat("UIDINV", p);
        return;
      }
    } else {
      while (p <= len && at(p) != ' ' && at(p) != ',') {
        if (at(p) == '\'' || at(p) == '"') {
          setmsgat("UIDINV", p);
          return;
        }
        // Copies both bytes of a two-byte character in one turn, so the second is not tested as a
        // quote or separator.
        if (isleadbyte(at(p)) && p < len) name += at(p++);
        name += at(p++);
      }
    }
    // The code letters.
    int codes[4];
    // Four places are enough: a repeated letter is refused and L stands alone, so at most three
    // codes are stored.
    int ncodes = 0;
    if (p <= len && at(p) == ',') {
      ++p;
      int seen = 0;
      while (p <= len && at(p) != ' ') {
        const char c = upperc(at(p));
        const int code = c == 'T' ? 0 : c == 'I' ? 1 : c == 'W' ? 2 : c == 'L' ? 3 : -1;
        if (code < 0) {
          setmsgat("UIDINV", p);
          return;
        }
        if (seen & (1 << code)) {
          setmsgat("UIDDUP", p);
          return;
        }
        // L cannot be combined: "TL" is refused at the L, and "LT" at the T.
        if ((code == 3 && seen != 0) || (seen & 8)) {
          setmsgat("UIDINV", p);
          return;
        }
        seen |= 1 << code;
        codes[ncodes++] = code;
        ++p;
      }
    }
    // Without letters, also after a bare comma, the name is emitted three times, with the codes of
    // I, T and W in that order.
    if (ncodes == 0) {
      codes[0] = 1;
      codes[1] = 0;
      codes[2] = 2;
      ncodes = 3;
    }
    for (int i = 0; i < ncodes && msgok(); ++i) {
      // A name that is just "=" is emitted as an empty text, whether it was quoted or not.
      std::string text = name == "=" ? std::string() : name;
      if (codes[i] == 3) {
        // For L the part after the last path mark is raised to capitals: "dir/abc" becomes
        // "dir/ABC". Two-byte characters are skipped, as their second byte may look like a
        // backslash.
        size_t cut = 0;
        for (size_t k = 0; k < text.size(); ++k) {
          if (isleadbyte(text[k]) && k + 1 < text.size()) {
            ++k;
            continue;
          }
          const char c = text[k];
          if (c == '/' || c == ':' || c == '\\' || c == ']') cut = k + 1;
        }
        upperascii(&text[cut], static_cast<int>(text.size() - cut));
      }
      emitlongtext(text.data(), static_cast<int>(text.size()));
      emitint(codes[i]);
    }
  }
}

// ---------------------------------------------------------------- setting words

void compileinputdevice() {
  if (!msgok()) return;
  int code = devicecode();
  if (!msgok()) return;
  int ws = 0, we = 0;
  if (argword(&ws, &we)) {
    if (!matchcurrentword("DEFault   ")) {
      setmsgat("UIKNAM", ws);
      return;
    }
    // inputcmd splits this again by 10: CURsor DEFault gives 11.
    code += 10;
  }
  emitint(code);
}

void compilemapdevice() {
  if (!msgok()) return;
  int code = devicecode();
  if (!msgok()) return;
  int ws = 0, we = 0;
  if (!argword(&ws, &we)) {
    setmsgat("UIDMIS", gwork->nextpos);
    return;
  }
  // The file name goes into the code before the device number, which is complete only after the
  // optional last word has been read.
  emitfilename(we, ws, 1, kFileNameMax);
  if (!msgok()) return;
  if (argword(&ws, &we)) {
    if (!matchcurrentword("SECondary ")) {
      setmsgat("UIKNAM", ws);
      return;
    }
    code += 10;
  }
  emitint(code);
}

void compileunits() {
  if (!msgok()) return;
  int ws = 0, we = 0;
  int code = 0;
  if (argword(&ws, &we)) {
    if (matchcurrentword("Inches    ")) {
      code = 1;
    } else if (matchcurrentword("Mm        ")) {
      code = 2;
    } else {
      setmsgat("UIDINV", ws);
      return;
    }
  }
  // Without a word this is 0, which makes unitscmd report the unit and keep it.
  emitint(code);
}

// The index plus one is the option number used by the handler's texts and switches, so new words
// must keep the two in step.
const char* const optionwords[kOptionWords] = {
    "BRIdges   ", "PLOtfit   ", "FOLlow    ", "CP        ", "ORIgin    ", "BEEp      ", "QUIck     ",
    "DEBug     ", "MPLOT     ", "ECHo      ", "COMplement", "SEEd      ", "CURsor    ", "FILL      ",
    "BEZIER    ", "COLORMAP  ", "SKIPMAIN  ", "UPFULLSEC ", "BMPGRAPH  ", "NEWOLAY   "};

void compileoption() {
  if (!msgok()) return;
  const char* const* kOptions = optionwords;
  int ws = 0, we = 0;
  int code = 0;
  if (argword(&ws, &we)) {
    const int option = matchtable(kOptions, kOptionWords);
    // ON or OFF alone set every option that the plain listing shows.
    if (option < 0 && (matchcurrentword("ON        ") || matchcurrentword("OFF       "))) {
      // These are the states for option number 0, which the handler applies to its listed options.
      emitint(matchcurrentword("ON        ") ? 2 : 1);
      return;
    }
    if (option < 0) {
      setmsgat("UIDINV", ws);
      return;
    }
    // Leaves the two low bits for the state: BEEp OFF is 6 * 4 + 1 = 25, and BEEp alone is 24.
    code = (option + 1) * 4;
    if (argword(&ws, &we)) {
      if (matchcurrentword("ON        ")) {
        code += 2;
      } else if (matchcurrentword("OFF       ")) {
        code += 1;
      } else {
        setmsgat("UIDINV", ws);
        return;
      }
    }
  }
  emitint(code);
}

void compiletune() {
  if (!msgok()) return;
  static const char* const kTuneWords[] = {"LBN       ", "ABN       ", "BW        ", "FOLlow    ",
                                           "CURsor    ", "ZOOMSIZe  ", "ZOOMSCAle "};
  // The largest number of values each word accepts, in the order of kTuneWords; fewer, or none,
  // are accepted too.
  static const int kTuneCounts[] = {5, 5, 9, 1, 1, 1, 1};
  int ws = 0, we = 0;
  if (!argword(&ws, &we)) {
    setmsgat("UIDMIS", gwork->nextpos);
    return;
  }
  const int k = matchtable(kTuneWords, 7);
  int code = 0;
  // Applies when the first word is no tuning word: it is then a file name, with code 0 and at most
  // two values.
  int most = 2;
  if (k >= 0) {
    code = k + 1;
    most = kTuneCounts[k];
  } else {
    emitfilename(we, ws, 1, kFileNameMax);
    if (!msgok()) return;
  }
  const int len = linelen();
  int n = 0;
  for (const zfield& f : fieldsof(gwork->nextpos, len)) {
    // The range starts at the blank after the word. If that blank is marked as a separator it
    // gives an empty first field, which must not count as a value.
    if (f.end < f.start) continue;
    if (n == most) {
      // The separator after the field beyond the maximum.
      int sep = f.end + 1;
      while (sep <= len && gwork->sepmarks[sep] == 0) ++sep;
      setmsgat("UIDSUR", sep);
      return;
    }
    compileexpr(f.start, f.end, EXPR_NUM);
    if (!msgok()) return;
    ++n;
  }
  emitint(code);
}

void compilejournal() {
  if (!msgok()) return;
  int ws = 0, we = 0;
  if (!argword(&ws, &we)) {
    setmsgat("UIDMIS", gwork->nextpos);
    return;
  }
  // Output is assumed unless OFF or APPend is found, so a file name written without a keyword is
  // opened for output.
  int op = keywordtable[KEY_OUTPUT].icode;
  if (matchcurrentword(keywordtable[KEY_OFF].word)) {
    op = keywordtable[KEY_OFF].icode;
  } else {
    const bool output = matchcurrentword(keywordtable[KEY_OUTPUT].word) != 0;
    const bool append = !output && matchcurrentword(keywordtable[KEY_APPEND].word) != 0;
    if (output || append) {
      if (append) op = keywordtable[KEY_APPEND].icode;
      if (!argword(&ws, &we)) {
        setmsgat("UIDMIS", gwork->nextpos);
        return;
      }
      emitfilename(we, ws, 1, kFileNameMax);
    } else {
      emitfilename(we, ws, 1, kFileNameMax);
      if (!msgok()) return;
      // An optional APPend; any other word starts the verb list.
      const int before = gwork->nextpos;
      // Reading the word moves nextpos. If it is not APPend the position is put back, so that
      // compileverblist reads the word again.
      if (argword(&ws, &we)) {
        if (matchcurrentword(keywordtable[KEY_APPEND].word))
          op = keywordtable[KEY_APPEND].icode;
        else
          gwork->nextpos = static_cast<int16_t>(before);
      }
    }
  }
  if (!msgok()) return;
  // Emitted after the file name and before the verbs of the list.
  emitop(op);
  const int len = linelen();
  int rest = gwork->nextpos;
  while (rest <= len && at(rest) == ' ') ++rest;
  if (rest <= len) compileverblist(rest, len);
}

void compiledictionary() {
  if (!msgok()) return;
  const int32_t from = gwork->compilepos;
  int ws = 0, we = 0;
  const bool word = argword(&ws, &we);
  // Kept because GET, OUT and the later tests reuse ws and we, while the OFF test at the end needs
  // the first word.
  const int firstws = ws, firstwe = we;
  if (word && matchcurrentword("NO        ")) {
    emitint(0);
  } else if (word && matchcurrentword("YES       ")) {
    emitint(1);
  } else if (word && (matchcurrentword("GET       ") || matchcurrentword("OUT       "))) {
    // Here the number comes before the file name, unlike in compilemapdevice.
    emitint(matchcurrentword("GET       ") ? 2 : 3);
    if (argword(&ws, &we))
      emitfilename(we, ws, 1, kFileNameMax);
    else
      setmsgat("UIDMIS", gwork->nextpos);
  } else if (word && (matchcurrentword("VAR       ") || matchcurrentword("ADD       "))) {
    emitint(matchcurrentword("VAR       ") ? 4 : 5);
    compiledictvars();
  } else if (word && matchcurrentword("LISt      ")) {
    emitint(6);
  } else {
    // OFF and an empty statement also come here; the message merely leads to the part below and is
    // cleared there.
    setmsg("UIDINV");
  }
  if (msgok()) {
    emitop(kOpDictionary);
    return;
  }
  // Not a dictionary statement that runs: nothing is compiled, and the word
  // may switch the marking of translatable texts at once.
  truncateicode(from);
  clearmsg();
  gwork->errorcolumn = kNoColumn;
  // OFF stops the marking. Any other statement that failed to compile, even GET without a file,
  // starts it if there are dictionary languages.
  if (gwork->dictswitch != 0) {
    if (word && matchkeyword(firstws, firstwe, "OFF       "))
      gtranslatetexts = 0;
    else
      gtranslatetexts = gwork->dictlanguages > 0 ? 1 : 0;
  }
}

void compiledictvars() {
  if (!msgok()) return;
  int ws = 0, we = 0;
  if (!argword(&ws, &we)) {
    setmsgat("UIDMIS", gwork->nextpos);
    return;
  }
  // The first variable is required and a second is optional; further words are not read here.
  compilevarref(ws, we);
  if (!msgok()) return;
  if (argword(&ws, &we)) compilevarref(ws, we);
}

void compilemacro() {
  if (!msgok()) return;
  const int len = linelen();
  int ws = 0, we = 0;
  // MACro alone lists the macros.
  if (!argword(&ws, &we)) return;
  // The name ends at a blank or "=", so "A=B" and "A = B" give the same name though the word
  // reader takes "A=B" as one word.
  int p = ws;
  while (p <= len && at(p) != ' ' && at(p) != '=') ++p;
  if (p > len) {
    setmsgat("UIDMIS", gwork->nextpos);
    return;
  }
  emitshortname(ws, p - 1);
  if (!msgok()) return;
  while (p <= len && (at(p) == ' ' || at(p) == '=')) ++p;
  // The rest of the line is the macro's text. In "AB = X Y" the name is 1..2 and the text 6..8. If
  // nothing but blanks or "=" follows the name, the end is passed as 0, below the start, which
  // marks an empty text.
  emitnamespan(p <= len ? len : 0, p, 0);
}
