// Value position capture: the text spans of the numeric parts of each
// compiled keyword value, for the services that check or rewrite the numbers
// of a command line.
#include "core/lang/valuepos.h"

#include <cstring>

#include "core/func/stdparams.h"
#include "korvid/context.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

// Positions are 1-based, hence the minus one into cmdtext. The unsigned result matters: as a
// negative char, a byte above 0x7F would pass the "<= ' '" tests and count as a separator.
inline unsigned char at(int pos) { return static_cast<unsigned char>(gwork->cmdtext[pos - 1]); }
inline bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// Width of the character at pos (a double-byte character never ends a span).
inline int charwidth(int pos, int end) { return (isleadbyte(at(pos)) && pos < end) ? 2 : 1; }
// Folds ASCII letters only, so bytes of double-byte characters pass through unchanged.
inline char upper(unsigned char c) {
  return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}

// How a classified value is captured.
enum zcapmode {
  kCapNone,
  kCapWhole,
  kCapSplit,
  kCapSplitAxis,     // a leading X or Y word picks the component
  kCapBleedOffset,   // up to four fields
  kCapThirdField,    // ANGLEOFF leading values
  kCapBlend,         // BLEnd leading values: a radius, then CONANGle's values
  kCapNamed,         // name=value words of GEOMtool
  kCapSkipFirst,     // THRough of CONstruct: the first field passed over, then split
};

// Start and end are both inclusive. An empty field arrives as start > end and is dropped here, so
// the callers need no check of their own; a full table also drops the entry silently.
void addentry(int start, int end, int keyword, int component, int kind) {
  if (gwork->capturecount >= kCaptureEntries || start > end || start < 1) return;
  zcaptureentry& e = gwork->capturetable[gwork->capturecount++];
  e.start = static_cast<int16_t>(start);
  e.end = static_cast<int16_t>(end);
  e.keyword = keyword;
  e.component = static_cast<int16_t>(component);
  e.kind = static_cast<int16_t>(kind);
}

// Only the command text is folded to upper case, so word must be given in capitals.
bool spanis(int start, int end, const char* word) {
  const int n = static_cast<int>(std::strlen(word));
  if (end - start + 1 != n) return false;
  for (int i = 0; i < n; ++i)
    if (upper(at(start + i)) != word[i]) return false;
  return true;
}

bool isseparator(unsigned char c) { return c <= ' ' || c == ','; }

// Classification of a value by keyword and verb (state 1 and 3 rules, then
// the additions of state 2).
zcapmode classify(int keyword, int verb, int state, int* kind) {
  *kind = 0;
  // Entries added for replacement only carry kind -1, so that kind never appears in states 1 and
  // 3.
  const bool replace = state == 2;
  switch (keyword) {
    case KEY_AT:
    case KEY_BYANGLE:
    case KEY_FINISH:
    case KEY_SCALE:
      return kCapWhole;
    case KEY_TIMES:
      return (verb == VERB_SHORTCRE || verb == VERB_NICKADD) ? kCapNone : kCapWhole;
    case KEY_ROTATE:
      if (verb == VERB_BLEED || verb == VERB_GRAIN || verb == VERB_LINCLUDE || verb == VERB_PANEL)
        return kCapNone;
      return kCapWhole;
    case KEY_HEADSIZE:
      *kind = (verb == VERB_PANEL || verb == VERB_PANELUPD) ? 1 : 0;
      return kCapWhole;
    case KEY_BLEND:
      *kind = 1;
      return verb == VERB_CHANGE ? kCapNone : kCapWhole;
    case KEY_BRIWIDTH:
    case KEY_BYLENGTH:
    case KEY_BYX:
    case KEY_BYY:
    case KEY_CENTERX:
    case KEY_CENTERY:
    case KEY_CSDIAM:
    case KEY_DIAMETER:
    case KEY_DIAMETERY:
    case KEY_EXTGAP:
    case KEY_EXTLEN:
    case KEY_LENGTH:
    case KEY_NICKWIDTH:
    case KEY_OFFSET2:
    case KEY_RADIUS:
    case KEY_SWIDTH:
    case KEY_TOX:
    case KEY_TOY:
    case KEY_WIDTH:
    case KEY_SIZE:
    case KEY_SIZETWO:
      *kind = 1;
      return kCapWhole;
    case KEY_CENTER:
      *kind = 1;
      return verb == VERB_RECTANGLE ? kCapNone : kCapSplitAxis;
    case KEY_BY:
    case KEY_CENTRE:
    case KEY_TO:
      *kind = 1;
      return kCapSplitAxis;
    case KEY_CONTROL1:
    case KEY_CONTROL2:
    case KEY_EXTEND:
    case KEY_FROM:
    case KEY_POSITION:
      *kind = 1;
      return (verb == VERB_BLEED || verb == VERB_PANEL) ? kCapNone : kCapSplit;
    case KEY_CORNER:
    case KEY_STEP:
      *kind = 1;
      return verb == VERB_NICKADD ? kCapSplit : kCapNone;
    case KEY_GAP:
      *kind = 1;
      if (verb == VERB_LINCLUDE) return kCapSplit;
      return verb == VERB_SHORTCRE ? kCapNone : kCapWhole;
    case KEY_OFFSET:
      *kind = 1;
      if (verb == VERB_VARNISH || verb == VERB_PANEL) return kCapSplit;
      return verb == VERB_BLEED ? kCapBleedOffset : kCapWhole;
    case KEY_ORIENT:
      return verb == VERB_PANEL ? kCapNone : kCapWhole;
    case KEY_STRETCH:
      if (verb == VERB_FIXGAPS) {
        *kind = 1;
        return kCapWhole;
      }
      return kCapSplit;
    case KEY_THROUGH:
      // The value of THROUGH for these two verbs is noted in state 2 alone, and without its first
      // field. For any other verb it is split in every state.
      if (verb == VERB_CONSTRUCT || verb == VERB_EXTGEOM) {
        *kind = -1;
        return replace ? kCapSkipFirst : kCapNone;
      }
      *kind = 1;
      return kCapSplit;
    case KEY_WITH:
      *kind = 1;
      return verb == VERB_GEOMTOOL ? kCapNamed : kCapNone;
    case KEY_TOLINE:
    case KEY_ABOUTLINE:
    case KEY_FCN:
      *kind = -1;
      return replace ? kCapWhole : kCapNone;
    case kNoKeyword:
      switch (verb) {
        case VERB_BLEND:
        case VERB_REBLEND:
          *kind = 1;
          return kCapBlend;
        case VERB_ANGLEOFF:
        case VERB_ANGLEOFFC:
          *kind = 1;
          return kCapThirdField;
        case VERB_ASIZE:
        case VERB_DSIZE:
        case VERB_TSIZE:
          *kind = 1;
          return kCapWhole;
        default:
          break;
      }
      // The verbs above have their leading values noted in every state, the ones below only in
      // state 2.
      if (!replace) return kCapNone;
      *kind = -1;
      switch (verb) {
        case VERB_CHAMFER:
        case VERB_CONANGLE:
        case VERB_CONDIVIDE:
        case VERB_INTERSECT:
        case VERB_CONSTRUCT:  // whole when it holds no separator (see split)
          return kCapSplit;
        case VERB_PARALLEL:
        case VERB_RECTANGLE:
        case VERB_TRIMP:
          return kCapWhole;
        default:
          return kCapNone;
      }
    default:
      return kCapNone;
  }
}

// The field after the separator at sep: the entry runs from sep to the last
// position before the next separator (or end). Returns that last position.
int fieldafter(int sep, int end) {
  int bracket = 0;
  int pos = 0;
  firstseparator(sep + 1, end, &bracket, &pos);
  return pos > 0 ? pos : end;
}

// Whether a ")" in start..end closes more brackets than were opened.
bool overcloses(int start, int end) {
  int depth = 0;
  for (int p = start; p <= end; p += charwidth(p, end)) {
    if (at(p) == '(') ++depth;
    if (at(p) == ')' && --depth < 0) return true;
  }
  return false;
}

// Notes a value as component 1 and component 2. With a separator outside brackets the two sides
// are taken; without one, only the arguments of the functions named below are, or in state 2 the
// whole call. A plain single number therefore leaves no entry, and callers that want one must test
// for a separator first.
void capturesplit(int keyword, int state, int start, int end, bool axis, int kind) {
  // Room for both components is required up front, so a pair is never cut in half by a full table.
  if (gwork->capturecount > kCaptureEntries - 2) return;
  int s = start;
  int e = end;
  stripbrackets(&s, &e);
  if ((s != start || e != end) && overcloses(s, e)) {
    --s;
    ++e;
  }
  int b = 0;
  int e1 = 0;
  firstseparator(s, e, &b, &e1);
  // e1 is the last character of the first field and e1 + 1 the separator, so the rest starts at e1
  // + 2. In "X 5" the X is not noted; the 5 becomes component 1, and in "Y 5" component 2.
  if (axis && e1 > 0 && e1 - s + 1 <= 9) {
    if (spanis(s, e1, "X")) return addentry(e1 + 2, e, keyword, 1, kind);
    if (spanis(s, e1, "Y")) return addentry(e1 + 2, e, keyword, 2, kind);
  }
  // "10,20" at 5..9 gives e1 = 6 and the entries 5..6 and 8..9. Everything after the first
  // separator belongs to component 2, including extra blanks or a third field. For ",5" the first
  // entry is empty and dropped, leaving component 2 alone.
  if (e1 > 0) {
    addentry(s, e1, keyword, 1, kind);
    addentry(e1 + 2, e, keyword, 2, kind);
    return;
  }
  const bool wholecall = state == 2 &&
                         (keyword == KEY_FROM || keyword == KEY_POSITION || keyword == KEY_TO);
  // b is the last character of the function name, b + 1 the bracket and b + 2 the first argument.
  // An unbalanced value has b = -1 and notes nothing.
  if (b > 0) {
    if (b - s + 1 > 10) return;
    const int inner = (at(e) == ')') ? e - 1 : e;
    int fs = 0;
    int a1 = 0;
    int bb = 0;
    int sep = 0;
    firstseparator(b + 2, inner, &bb, &sep);
    nextfield(b + 2, inner, &fs, &a1);
    // For "VECBYANG(5,30)" at 1..14, b is 8, inner 13 and a1 10, so only the 5 at 10..10 is noted.
    // MIDOFFSET notes what follows its first argument, and LENXORD and LENYORD note their first
    // two arguments. With a single argument none of the four notes anything.
    if (spanis(s, b, "LENXORD") || spanis(s, b, "LENYORD")) {
      if (sep <= 0) return;
      int f2 = 0;
      int a2 = 0;
      nextfield(a1 + 1, inner, &f2, &a2);
      addentry(b + 2, a1, keyword, 1, kind);
      addentry(a1 + 2, a2, keyword, 2, kind);
    } else if (spanis(s, b, "VECBYANG")) {
      if (sep > 0) addentry(b + 2, a1, keyword, 1, kind);
    } else if (spanis(s, b, "MIDOFFSET")) {
      if (sep > 0) addentry(a1 + 2, inner, keyword, 2, kind);
    } else if (wholecall) {
      // The original start and end are used, so enclosing brackets stripped above are part of the
      // entry.
      addentry(start, end, keyword, 1, -1);
    }
  }
}

// The first entry is the bare field, while the later ones begin with their separator. "3,4,5" at
// 1..5 gives 1..1, 2..3 and 4..5 as components 1 to 3. A fifth field is ignored.
void capturebleedoffset(int keyword, int start, int end, int kind) {
  if (gwork->capturecount > kCaptureEntries - 5) return;
  int b = 0;
  int e1 = 0;
  firstseparator(start, end, &b, &e1);
  addentry(start, e1 > 0 ? e1 : end, keyword, 1, kind);
  for (int component = 2; e1 > 0 && component <= 4; ++component) {
    const int sep = e1 + 1;
    int next = 0;
    firstseparator(sep + 1, end, &b, &next);
    addentry(sep, next > 0 ? next : end, keyword, component, kind);
    e1 = next;
  }
}

// Needs two separators, otherwise nothing is noted. For "45,10,20" at 1..8, e1 is 2 and e2 is 5,
// so the entry is 6..8, its leading comma included.
void capturethirdfield(int keyword, int start, int end, int kind) {
  int b = 0;
  int e1 = 0;
  firstseparator(start, end, &b, &e1);
  if (e1 <= 0) return;
  int e2 = 0;
  firstseparator(e1 + 2, end, &b, &e2);
  if (e2 <= 0) return;
  addentry(e2 + 1, fieldafter(e2 + 1, end), keyword, 3, kind);
}

}  // namespace

void firstseparator(int start, int end, int* bracket, int* pos) {
  *bracket = 0;
  *pos = 0;
  int depth = 0;
  // The last position is not tested, so a trailing separator as in "12," does not split the value.
  for (int p = start; p < end; p += charwidth(p, end)) {
    const unsigned char c = at(p);
    if (c == '(') {
      if (*bracket == 0) *bracket = p - 1;
      ++depth;
    } else if (c == ')') {
      // The -1 replaces a bracket position already found and pos stays 0, so callers see such a
      // value as having no separator.
      if (--depth < 0) {
        *bracket = -1;
        return;
      }
    } else if (depth == 0 && isseparator(c)) {
      *pos = p - 1;
      return;
    }
  }
}

// When only blanks and commas remain, fieldstart ends up one past fieldend, which marks an empty
// field.
void nextfield(int start, int end, int* fieldstart, int* fieldend) {
  int p = start;
  while (p <= end && (at(p) == ' ' || at(p) == ',')) ++p;
  *fieldstart = p;
  int bracket = 0;
  int pos = 0;
  firstseparator(p, end, &bracket, &pos);
  *fieldend = pos > 0 ? pos : end;
}

void stripbrackets(int* start, int* end) {
  // "((5))" shrinks to "5" in two rounds. "()" leaves start one past end, which ends the loop and
  // reads as an empty value.
  while (*end - *start >= 1 && at(*start) == '(' && at(*end) == ')') {
    // The opening bracket must be closed by the last character, not before.
    int depth = 0;
    int p = *start;
    for (; p <= *end; p += charwidth(p, *end)) {
      if (at(p) == '(') ++depth;
      if (at(p) == ')' && --depth == 0) break;
    }
    // In "(1)+(2)" the first bracket closes at 3, not at 7, so the outer characters are no pair
    // and must stay.
    if (p != *end) return;
    ++*start;
    --*end;
  }
}

void capturenamedvalues(int firstwordend, int end) {
  // The tool is the first word after the verb, ending at firstwordend.
  int p = gwork->nextpos > 0 ? gwork->nextpos : 1;
  while (p <= firstwordend && at(p) == ' ') ++p;
  char tool[260] = {};
  int n = 0;
  // The limit of 259 keeps the last byte of the zeroed buffer as terminator.
  for (int q = p; q <= firstwordend && at(q) != ' ' && n < 259; ++q) tool[n++] = gwork->cmdtext[q - 1];
  char names[kStdParamNamesMax][kStdParamNameSize] = {};
  int count = 0;
  // Names are looked up for the type check only. In the other states count stays 0 and take starts
  // out true.
  if (gwork->capturestate == 1) count = getstdparamnames(getcurdoc(), tool, names);
  if (count > kStdParamNamesMax) count = kStdParamNamesMax;
  // Every blank-separated word name=value of the value.
  int q = firstwordend + 1;
  while (q <= end) {
    while (q <= end && at(q) == ' ') ++q;
    if (q > end) break;
    const int ws = q;
    while (q <= end && at(q) != ' ') q += charwidth(q, end);
    const int we = q - 1;
    int eq = ws;
    while (eq <= we && at(eq) != '=') ++eq;
    const int namelen = eq - ws;
    // q already stands behind the word, so skipping it cannot stall the loop. A word needs an "=",
    // a name of 1 to 6 characters and a value that is not empty: "RAD=12.5" at 1..8 has eq = 4 and
    // notes 5..8.
    if (eq > we || namelen < 1 || namelen > 6 || eq == we) continue;
    bool take = gwork->capturestate != 1;
    for (int i = 0; i < count && !take; ++i) {
      int j = 0;
      while (j < namelen && upper(at(ws + j)) == upper(static_cast<unsigned char>(names[i][j]))) ++j;
      // The listed name must end where the typed one does, so "RA" does not match "RAD".
      take = j == namelen && (namelen == kStdParamNameSize ||
                              names[i][namelen] == ' ' || names[i][namelen] == '\0');
    }
    if (take) addentry(eq + 1, we, KEY_WITH, 1, 1);
  }
}

void capturevalue(int keyword, int start, int end) {
  const int state = gwork->capturestate;
  if (state <= 0) return;
  // Drops one trailing blank or control character, not a run of them.
  if (end >= start && end >= 1 && at(end) <= ' ') --end;
  const int verb = gwork->parsedcmd.cmdcode;
  if (start > end || verb == VERB_CHOP) return;
  if (gwork->capturecount >= kCaptureEntries) return;

  int kind = 0;
  const zcapmode mode = classify(keyword, verb, state, &kind);
  switch (mode) {
    case kCapNone:
      return;
    case kCapWhole:
      addentry(start, end, keyword, 1, kind);
      return;
    case kCapSplit:
      if ((keyword == kNoKeyword && verb == VERB_CONSTRUCT) || keyword == KEY_STEP) {
        // Without a separator the leading values of CONstruct, and a STEp of
        // NICKADD, are one value.
        int b = 0;
        int e1 = 0;
        firstseparator(start, end, &b, &e1);
        // capturesplit would note nothing for a plain number, so the single value is entered whole
        // here.
        if (e1 <= 0) return addentry(start, end, keyword, 1, kind);
      }
      capturesplit(keyword, state, start, end, false, kind);
      return;
    case kCapSplitAxis:
      capturesplit(keyword, state, start, end, true, kind);
      return;
    case kCapBleedOffset:
      capturebleedoffset(keyword, start, end, kind);
      return;
    case kCapThirdField:
      capturethirdfield(keyword, start, end, kind);
      return;
    case kCapNamed: {
      // The tool is named by the first word after the verb.
      int p = gwork->nextpos > 0 ? gwork->nextpos : 1;
      while (p <= end && at(p) == ' ') ++p;
      while (p <= end && at(p) != ' ') p += charwidth(p, end);
      // The scan runs from behind the tool word, not from start. Words in between without "=",
      // such as the keyword itself, are passed over.
      capturenamedvalues(p - 1, end);
      return;
    }
    case kCapSkipFirst: {
      int b = 0;
      int e1 = 0;
      firstseparator(start, end, &b, &e1);
      // A value of one field has nothing left to split. For "P1 10,20" at 1..8, e1 is 2 and p
      // becomes 4, giving the entries 4..5 and 7..8.
      if (e1 <= 0) return;
      int p = e1 + 2;
      while (p <= end && at(p) == ' ') ++p;
      if (p <= end) capturesplit(keyword, state, p, end, false, kind);
      return;
    }
    case kCapBlend: {
      int b = 0;
      int e1 = 0;
      firstseparator(start, end, &b, &e1);
      // The radius is filed under KEY_RADIUS although it came in as a leading value without a
      // keyword.
      addentry(start, e1 > 0 ? e1 : end, KEY_RADIUS, 1, kind);
      if (e1 <= 0) return;
      int p = e1 + 2;
      while (p <= end && at(p) == ' ') ++p;
      if (end - p + 1 > 1) {
        // classify reads the verb from gwork, so the code is swapped for the nested call and must
        // be put back, or later keywords of the line would be classified as CONANGLE's. The
        // nesting goes one level deep, because CONANGLE never yields kCapBlend. Its leading values
        // are noted in state 2 only: there "5 10,20" gives the radius 5, then 10 and 20.
        gwork->parsedcmd.cmdcode = VERB_CONANGLE;
        capturevalue(kNoKeyword, p, end);
        gwork->parsedcmd.cmdcode = verb;
      }
      return;
    }
  }
}
