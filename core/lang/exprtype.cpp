// Expression type checking: signature classes, leaf classification, option
// words and the recording of references and coordinates for the analysis
// and capture services.
#include "core/lang/exprtype.h"

#include "core/lang/cmdscan.h"

#include <cstring>
#include <vector>

#include "core/func/numparse.h"
#include "core/func/textutil.h"
#include "core/lang/message.h"
#include "core/model/work.h"

// A word's place here, counted from 1, is the code lookuptextprocvar returns, so "Section" is 1
// and "Error" is 2. A row put in the middle shifts the code of every row after it. The search runs
// from the top and the first accepted row wins, which makes the order matter for abbreviations as
// well.
const char textprocvarnames[kTextProcVarCount][kVocabWordLen + 1] = {
    "Section   ", "Error     ", "Message   ", "Workspace ", "Date      ", "Time      ",
    "SYStem    ", "TERminal  ", "STYle     ", "PLOtters  ", "SEArch    ", "FORmat    ",
    "JUStify   ", "BFORmat   ", "OPTBRIdge ", "OPTFOLlow ", "OPTCP     ", "OPTORIgin ",
    "OPTCURsor ", "OPTCOMp   ", "OPTSEEd   ", "OPTBEEp   ", "PUNch     ", "PROcess   ",
    "PATh      ", "OPTMPLOt  ", "EFILE     ", "CONsole   ", "ELINE     ", "EVAR      ",
    "DIRectory ", "SELection ", "INCludes  ", "PULldown  ", "DIGitiser ", "EXEcute   ",
    "EXEPATh   ", "ITEM      ", "ITEMOV    ", "ONEUP     ", "ANOMSEL   ", "ARGFNM    ",
    "NAMENOEXT ", "GRAIN     ", "SIDE      ", "SIDEP     ", "UNIT      ", "UNITAB    ",
    "PPRSNAME  ", "DPRSNAME  ", "CFN       ", "PROJECTS  ", "PATHNAME  ", "PATHNOEXT ",
    "VERLS     ", "DSIDE     ",
};

// Searched only after textprocvarnames gave no hit, so a word accepted by both tables is a process
// variable. A hit here returns code 0 and hands the byte back through the bytes argument of
// lookuptextprocvar.
const zconsolecontrol consolecontrols[kConsoleControlCount] = {
    {"DCA       ", 148}, {"BEEp      ", 7},   {"NORmal    ", 128}, {"UNDerline ", 144},
    {"REVerse   ", 129}, {"DIM       ", 136}, {"BLInk     ", 143}, {"YELlow    ", 158},
    {"RED       ", 137}, {"CYAn      ", 141}, {"GREen     ", 139}, {"MAGenta   ", 142},
    {"YELREV    ", 157}, {"MAGREV    ", 133}, {"YELUND    ", 134}, {"MAGUND    ", 135},
    {"CEL       ", 145}, {"CLA       ", 146}, {"CLG       ", 147},
};

namespace {

// Positions count from 1, hence the minus one. There is no range check, so callers keep p inside
// the text. The unsigned result lets bytes above 0x7F compare correctly in isleadbyte.
inline unsigned char at(int p) { return static_cast<unsigned char>(gwork->cmdtext[p - 1]); }
inline unsigned char upperch(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }
inline bool isdigitch(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isletter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// Brackets are left out on purpose of this set: scanvarleaf counts them itself and applies this
// test only to characters outside them.
inline bool isnamechar(unsigned char c) {
  return isletter(c) || isdigitch(c) || c == '#' || c == '$' || c == '&' || c == '.' || c == '^' ||
         c == '_' || c == '`';
}

// The second byte of a double-byte character can have the same value as an ASCII character such as
// "[". Stepping over it keeps it from being taken for ch.
bool spanhas(int start, int end, unsigned char ch) {
  for (int p = start; p <= end; ++p) {
    const unsigned char c = at(p);
    if (c == ch) return true;
    if (isleadbyte(c) && p < end) ++p;
  }
  return false;
}

// Characters start..end equal the word ignoring case, in full.
bool spanequals(int start, int end, const char* word) {
  // Only the command text is upper-cased, so word has to be given in capitals; a small letter in
  // it could never match.
  const int n = static_cast<int>(std::strlen(word));
  if (end - start + 1 != n) return false;
  for (int i = 0; i < n; ++i)
    if (upperch(at(start + i)) != static_cast<unsigned char>(word[i])) return false;
  return true;
}

// The span is an accepted abbreviation of the table word.
bool spanmatches(int start, int end, const char* tableword) {
  // An empty span and one wider than a table row are refused here, before matchkeyword sees them.
  if (end < start || end - start + 1 > kVocabWordLen) return false;
  return matchkeyword(start, end, tableword) != 0;
}

void failat(const char* code, int pos) { setmsgat(code, pos); }

// The range test relies on EXPR_BYTE, EXPR_INT and EXPR_CENT having neighbouring values.
bool isliteralkind(int k) { return k == EXPR_NUMBER || (k >= EXPR_BYTE && k <= EXPR_CENT); }

// References are recorded in either state. Coordinates need capturestate 2 as well, which
// checkexprat tests separately.
bool recording() { return gwork->analysismode != 0 || gwork->capturestate == 2; }

// A new small integer literal (kind 329) holding v.
zexprnode* newbyteliteral(int v, zexprnode* parent) {
  zexprnode* n = nullptr;
  newexprnode(&n);
  // newexprnode leaves kind and value as the node's last user left them, so both are set below.
  // Start and end stay 0, meaning the literal stands for no text; collapsetoname skips such a
  // start.
  if (n == nullptr) return nullptr;
  n->kind = EXPR_BYTE;
  std::memset(&n->value, 0, sizeof n->value);
  n->value.number = static_cast<float>(v);
  n->parent = parent;
  return n;
}

// Turns a node into a small integer literal in place (an option word).
void makebyteliteral(zexprnode* n, int v) {
  // Start and end are kept, so the literal still covers the option word it came from. The value
  // area is cleared whole because the number fills only its first bytes.
  n->kind = EXPR_BYTE;
  n->count = 0;
  for (auto& op : n->operand) op = nullptr;
  n->computed = 0;
  std::memset(&n->value, 0, sizeof n->value);
  n->value.number = static_cast<float>(v);
}

// The new literal goes to operand[count], so two or more arguments must be spread before the call.
// With one argument already in operand[0], the literal lands in operand[1] and count becomes 2. A
// full node is left alone, and when no node can be had the count stays as it was.
void appendarg(zexprnode* node, int v) {
  const int n = node->count;
  if (n < 0 || n >= kExprOperands) return;
  zexprnode* lit = newbyteliteral(v, node);
  if (lit == nullptr) return;
  node->operand[n] = lit;
  node->count = static_cast<int16_t>(n + 1);
}

// A variable leaf goes back to a bare name before it is classified again.
void unclassify(zexprnode* n) {
  // A failed check may leave a leaf marked as a variable of the wrong type. Callers that try a
  // second type reset it here first. The value area needs no reset, since classifyleaf clears it
  // before filling it, and nodes of other kinds are not touched.
  if (n->kind == EXPR_REALVAR || n->kind == EXPR_TEXTVAR || n->kind == EXPR_PROCVAR ||
      n->kind == EXPR_TEXTPROCVAR) {
    n->kind = EXPR_NAME;
    n->computed = 0;
  }
}

// The arguments of a call in written order, read where they stand.
std::vector<zexprnode*> chainargs(zexprnode* node) {
  // Separators nest to the left, so "a,b,c" is stored as ((a,b),c). The walk therefore meets the
  // last argument first and fills the list from the back: with n = 3 it takes c, then b, and what
  // remains is a. An entry can be null, which callers test.
  const int n = node->count > 0 ? node->count : 1;
  std::vector<zexprnode*> args(static_cast<size_t>(n), nullptr);
  zexprnode* s = node->operand[0];
  for (int i = n - 1; i > 0; --i) {
    // The chain is shorter than count says, so everything under operand[0] is handed over as a
    // single argument.
    if (s == nullptr || s->kind != EXPR_SEPARATOR) {
      args.assign(1, node->operand[0]);
      return args;
    }
    args[static_cast<size_t>(i)] = s->operand[1];
    s = s->operand[0];
  }
  args[0] = s;
  return args;
}

// Spreads n arguments over the operands and checks them in written order.
// A wrong count gives "UIDAGN".
bool spreadcheck(zexprnode* node, std::initializer_list<int> types) {
  const int n = static_cast<int>(types.size());
  if (node->count != n) {
    failat("UIDAGN", node->end);
    return false;
  }
  // A single argument already stands in operand[0]; only two or more sit in a separator chain.
  // spreadoperands takes at most five, which limits the length of types too.
  if (n >= 2) spreadoperands(node, n);
  int i = 0;
  for (int t : types) {
    zexprnode* a = node->operand[i++];
    if (a == nullptr) {
      failat("UIDMIS", node->end);
      return false;
    }
    // checkexpr inserts conversions by rewriting the node in place, so the pointer held in operand
    // stays valid. The first failure ends the loop and leaves later arguments unchecked.
    checkexpr(a, t);
    if (!msgok()) return false;
  }
  return true;
}

// In-place argument checks of the classes that keep their arguments in the
// separator chain.
bool checkeach(zexprnode* node, int (*typeat)(int)) {
  // For calls that can have more arguments than the five operand slots, such as class 53 with
  // thirteen. When the chain matches count, the separators that join the arguments are not checked
  // themselves and keep their kind, so the written order can still be read from the chain.
  const std::vector<zexprnode*> args = chainargs(node);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == nullptr) {
      failat("UIDMIS", node->end);
      return false;
    }
    checkexpr(args[i], typeat(static_cast<int>(i)));
    if (!msgok()) return false;
  }
  return true;
}

int allnum(int) { return EXPR_NUM; }
int alllogic(int) { return EXPR_LOGIC; }
int alltext(int) { return EXPR_TEXT; }
// Values stand at even places and conditions at odd ones. Five arguments are checked as number,
// logical, number, logical, number, which is why class 16 asks for an odd count.
int casetype(int i) { return (i % 2 == 0) ? EXPR_NUM : EXPR_LOGIC; }
int tcasetype(int i) { return (i % 2 == 0) ? EXPR_TEXT : EXPR_LOGIC; }
// One number is followed by groups of three. Seven arguments are checked as number, then logical,
// integer, number, and the same three again.
int modifytype(int i) {
  if (i == 0) return EXPR_NUM;
  switch ((i - 1) % 3) {
    case 0: return EXPR_LOGIC;
    case 1: return EXPR_INT;
    default: return EXPR_NUM;
  }
}

// An option word argument from a list; the argument becomes a small integer
// literal with the word's value. Another argument gives "UIDINV".
bool optionword(zexprnode* a, const char* const* words, int count, bool abbreviations) {
  // The argument must still be an unclassified word, so this has to run before any checkexpr on
  // it.
  if (a == nullptr || a->kind != EXPR_NAME) {
    failat("UIDINV", a != nullptr ? a->end : 0);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const bool hit = abbreviations ? spanmatches(a->start, a->end, words[i])
                                   : spanequals(a->start, a->end, words[i]);
    if (hit) {
      // The place in the list, from 0, is the value later stages get. Reordering a list changes
      // what the words mean to them.
      makebyteliteral(a, i);
      return true;
    }
  }
  failat("UIDINV", a->end);
  return false;
}

// ---------------------------------------------------------------- recording

// Reads the section text start..end as "O<number>" or "S:..." after an
// optional ":"; *handle and *textstart on success.
bool readrefsection(int start, int end, int* handle, int* textstart) {
  // Only the first 255 characters are looked at. With ":O12" at positions 5 to 8 the colon is
  // skipped, the handle is 12 and textstart is 6. The outputs are written only on success.
  if (end - start + 1 > 255) end = start + 254;
  int s = start;
  if (s <= end && at(s) == ':') ++s;
  if (s > end) return false;
  const unsigned char c = upperch(at(s));
  if (c == 'O' && s < end) {
    int v = 0;
    for (int p = s + 1; p <= end; ++p) {
      // A name that merely begins with O, such as "OAK", is no handle and ends the search here.
      if (!isdigitch(at(p))) return false;
      v = v * 10 + (at(p) - '0');
      // Clamping inside the loop keeps v from overflowing on a long run of digits and keeps it
      // within the 16-bit handle field.
      if (v > 32767) v = 32767;
    }
    *handle = v;
    *textstart = s;
    return true;
  }
  if (c == 'S' && s < end && at(s + 1) == ':') {
    *handle = 0;
    *textstart = s;
    // The "S:" form has no number, so its handle is 0.
    return true;
  }
  return false;
}

void recordref(const zexprnode* node) {
  const zexprnode* path = node->operand[0];
  const zexprnode* value = node->operand[1];
  // A pair whose first part has no text gives no entry.
  if (path == nullptr || path->start <= 0 || path->end < path->start) return;
  int handle = 0;
  int textstart = 0;
  if (!readrefsection(path->start, path->end, &handle, &textstart)) return;
  // One tree part can be checked more than once, because several checks try a second type after
  // the first fails. Comparing the text start keeps such a reference from being entered twice.
  // When the table is full, further references are dropped without a message.
  const int count = gwork->exprrefcount;
  for (int i = 0; i < count && i < kExprRefEntries; ++i)
    if (gwork->exprrefs[i].start == textstart) return;
  if (count >= kExprRefEntries) return;
  zexprrefentry& e = gwork->exprrefs[count];
  e.handle = static_cast<int16_t>(handle);
  e.start = static_cast<int16_t>(textstart);
  e.end = static_cast<int16_t>(path->end);
  // Only a literal has a value at this point; a variable or a calculation is recorded as 0. The
  // value is stored in hundredths, so 1.5 becomes 150. An integer literal can be as large as
  // 32,767, hence the clamp: 400 gives 40,000 and is stored as 32,767.
  float v = 0;
  if (value != nullptr && isliteralkind(value->kind)) v = value->value.number;
  float hundredths = v * 100.0f;
  if (hundredths > 32767.0f) hundredths = 32767.0f;
  if (hundredths < -32768.0f) hundredths = -32768.0f;
  e.value = static_cast<int16_t>(hundredths);
  gwork->exprrefcount = count + 1;
}

void recordcoord(const zexprnode* node) {
  int s = node->start;
  int e = node->end;
  // Widening takes in the round brackets about the coordinate, so the stored span is the text as
  // written rather than the node's own characters.
  exprextent(node, &s, &e);
  const int stored = gwork->exprcoordcount < 2 ? gwork->exprcoordcount : 2;
  for (int i = 0; i < stored; ++i)
    if (gwork->exprcoordstart[i] == s) return;
  if (gwork->exprcoordcount < 2) {
    gwork->exprcoordstart[gwork->exprcoordcount] = static_cast<int16_t>(s);
    gwork->exprcoordend[gwork->exprcoordcount] = static_cast<int16_t>(e);
  }
  // Only two spans are stored, but the counter goes on, so a reader can tell that there were more
  // than two. It must not be used as an index without a limit, which is what stored is for.
  if (gwork->exprcoordcount < 32767) ++gwork->exprcoordcount;
}

// Finds or appends a local "#" name (upper-cased, 2 to 10 characters);
// its code is 200 plus its place.
int localname(int start, int end) {
  // The span excludes the "#". lookuptextprocvar passes the closing "$" along, so "AB" and "AB$"
  // are separate names and the "$" counts towards the ten characters. A result of 0 means failure,
  // with the message set.
  const int n = end - start + 1;
  if (n < 2 || n > 10) {
    failat("UIDINV", end);
    return 0;
  }
  char field[10];
  std::memset(field, ' ', sizeof field);
  for (int i = 0; i < n; ++i) field[i] = static_cast<char>(upperch(at(start + i)));
  // Both sides are padded with blanks to ten bytes, so comparing the whole field also tells names
  // of different length apart.
  const int count = gwork->localnamecount;
  for (int i = 0; i < count; ++i)
    if (std::memcmp(gwork->localnames[i], field, sizeof field) == 0) return 201 + i;
  if (count >= kLocalNames) {
    failat("UILNAM", end);
    return 0;
  }
  std::memcpy(gwork->localnames[count], field, sizeof field);
  gwork->localnamecount = static_cast<int16_t>(count + 1);
  return 201 + count;
}

// ---------------------------------------------------------------- special classes

// INTERsect and CINTERsect: two lines, then up to two option words.
void checkintersect(zexprnode* node) {
  // Whatever was written, the node leaves with three arguments: the two lines and one code that
  // sums up the option words.
  const int n = node->count;
  if (n < 2 || n > 4) {
    failat("UIDAGN", node->end);
    return;
  }
  spreadoperands(node, n);
  const int linetype = node->kind == FUNC_CINTERSECT ? EXPR_CONL : EXPR_REF;
  for (int i = 0; i < 2 && msgok(); ++i) checkexpr(node->operand[i], linetype);
  if (!msgok()) return;
  int last = 0;
  int extend = 0;
  int side = 0;
  int choice = 0;
  // Each word sets its own variable, so LASt and EXTend may come in either order. Walking from the
  // back means that of two side words the first written wins: LEFt,RIGht ends with side 4.
  for (int i = n - 1; i >= 2; --i) {
    zexprnode* a = node->operand[i];
    if (a == nullptr || a->kind != EXPR_NAME) {
      failat("UIDINV", a != nullptr ? a->end : node->end);
      return;
    }
    if (spanmatches(a->start, a->end, "LASt      ")) {
      last = 1;
    } else if (spanmatches(a->start, a->end, "EXTend    ")) {
      extend = 1;
    } else if (spanmatches(a->start, a->end, "LEFt      ")) {
      side = 4;
    } else if (spanmatches(a->start, a->end, "RIGht     ")) {
      side = 5;
    } else if (a->start == a->end && at(a->start) >= '1' && at(a->start) <= '9') {
      // Arguments are not classified until they are checked, so a digit is still an EXPR_NAME node
      // here and is read from the text. "1" gives 6 and "9" gives 14, above the side codes 4 and
      // 5.
      choice = at(a->start) - '0' + 5;
    } else {
      failat("UIKNAM", a->start);
      return;
    }
  }
  // A side goes before a number, and a number before the other two words. Without side or number,
  // LASt gives 1, EXTend 2, both together 3 and no word 0.
  const int code = side != 0 ? side : (choice != 0 ? choice : 2 * extend + last);
  if (n >= 3) {
    makebyteliteral(node->operand[2], code);
    node->operand[3] = nullptr;
    node->count = 3;
  } else {
    appendarg(node, code);
  }
}

// DIVNEAR and DIVPlot: point and reference, or the point as two numbers.
void checkdivide(zexprnode* node) {
  // The last argument added tells later stages whether a reference was given. The results are
  // number, number, reference, 1; or coordinate, 0; or number, number, 0; or coordinate,
  // reference, 1.
  const int n = node->count;
  int flag = 0;
  if (n == 3) {
    if (!spreadcheck(node, {EXPR_NUM, EXPR_NUM, EXPR_REF})) return;
    flag = 1;
  } else if (n == 1) {
    if (!spreadcheck(node, {EXPR_COORD})) return;
  } else if (n == 2) {
    spreadoperands(node, 2);
    zexprnode* a = node->operand[0];
    zexprnode* b = node->operand[1];
    // Two arguments may be the x and y of a point or a point with a reference. Numbers are tried
    // first; if either one fails, the message is dropped and both leaves are reset, because the
    // first try has already classified them.
    checkexpr(a, EXPR_NUM);
    if (msgok()) checkexpr(b, EXPR_NUM);
    if (!msgok()) {
      clearmsg();
      unclassify(a);
      unclassify(b);
      checkexpr(a, EXPR_COORD);
      if (msgok()) checkexpr(b, EXPR_REF);
      if (!msgok()) return;
      flag = 1;
    }
  } else {
    failat("UIDAGN", node->end);
    return;
  }
  appendarg(node, flag);
}

// FILEEXISTs and the window functions: a name, then Text or Workspace.
void checkplace(zexprnode* node) {
  const int n = node->count;
  if (n < 1 || n > 2) {
    failat("UIDAGN", node->end);
    return;
  }
  if (n == 2) spreadoperands(node, 2);
  zexprnode* a = node->operand[0];
  // FILEEXISTs takes any text expression, the other functions of this class a bare name that stays
  // unclassified.
  checkexpr(a, node->kind == FUNC_FILEEXISTS ? EXPR_TEXT : EXPR_NAME);
  if (!msgok()) return;
  if (a->kind == EXPR_TEXT) a->value.word = 1;  // file names are never translated
  if (n == 1) {
    // A place left out is stored as 0, next to 1 for Text and 2 for Workspace, so later stages
    // find two arguments in both forms.
    appendarg(node, 0);
    return;
  }
  zexprnode* b = node->operand[1];
  if (b == nullptr || b->kind != EXPR_NAME) {
    failat("UIDINV", b != nullptr ? b->end : node->end);
    return;
  }
  if (spanmatches(b->start, b->end, "Text      ")) {
    makebyteliteral(b, 1);
  } else if (spanmatches(b->start, b->end, "Workspace ")) {
    makebyteliteral(b, 2);
  } else {
    failat("UIKNAM", b->start);
  }
}

// The whole subtree becomes one bare name over its text.
void collapsetoname(zexprnode* node) {
  // The starting value lies above any position in the buffer, so the first real start replaces it.
  // The operands are only unlinked, not freed: they stay on the scan chain and releasescan returns
  // them with the rest.
  int s = 32767;
  int e = 0;
  struct walk {
    static void run(const zexprnode* n, int* s, int* e, int guard) {
      // The guard limits how deep the recursion goes; parts below that depth do not widen the
      // span.
      if (n == nullptr || guard > 4096) return;
      if (n->start > 0 && n->start < *s) *s = n->start;
      if (n->end > *e) *e = n->end;
      for (const auto* op : n->operand) run(op, s, e, guard + 1);
    }
  };
  walk::run(node, &s, &e, 0);
  // No node had a start of its own, so the node's own position is used. The next line then keeps
  // the span at least one character long.
  if (s == 32767) s = node->start;
  if (e < s) e = s;
  node->kind = EXPR_NAME;
  node->count = 0;
  for (auto& op : node->operand) op = nullptr;
  node->start = static_cast<int16_t>(s);
  node->end = static_cast<int16_t>(e);
  node->computed = 0;
}

// value ":" format.
void checktextval(zexprnode* node, int expected) {
  // In a file name or section path the ":" is part of the name, not a format mark. The parsed
  // parts are merged back into one name, which is then classified as a leaf.
  if (expected == EXPR_FILE || expected == EXPR_PATH) {
    collapsetoname(node);
    classifyleaf(node, expected);
    return;
  }
  if (expected != EXPR_TEXT) return;  // the result-type rule refuses it
  zexprnode* value = node->operand[0];
  zexprnode* format = node->operand[1];
  if (value == nullptr || format == nullptr) {
    failat("UIDMIS", node->end);
    return;
  }
  // A number is tried first and a text second. The second try makes the node OP_TEXTWID and
  // records the choice in the format as width 1, so the kind and the flag change together.
  int width = 0;
  checkexpr(value, EXPR_NUM);
  if (!msgok()) {
    clearmsg();
    unclassify(value);
    node->kind = OP_TEXTWID;
    width = 1;
    checkexpr(value, EXPR_TEXT);
    if (!msgok()) return;
  }
  if (format->kind != EXPR_NAME) {
    failat("UIDINV", format->end);
    return;
  }
  // The format text is not a numeric value. Kind EXPR_NUMBER with computed set marks it as a
  // format, and the flag goes into name.kind, so value.number must not be read from this node.
  format->kind = EXPR_NUMBER;
  format->computed = 1;
  std::memset(&format->value, 0, sizeof format->value);
  format->value.name.kind = width;
}

// The separator under an expected type.
void checkseparator(zexprnode* node, int expected) {
  // The same separator joins texts, pairs coordinates or splits a reference, depending on what is
  // expected. For "a,b,c" as text the inner separator is checked as text too and becomes a join of
  // its own. As a coordinate the inner one is checked as a number, ends in the last branch and is
  // refused, so a coordinate takes two values.
  if (expected == EXPR_TEXT) {
    node->kind = OP_TCONCAT;
    checkexpr(node->operand[0], EXPR_TEXT);
    if (msgok()) checkexpr(node->operand[1], EXPR_TEXT);
  } else if (expected == EXPR_COORD) {
    node->kind = EXPR_COORD;
    checkexpr(node->operand[0], EXPR_NUM);
    if (msgok()) checkexpr(node->operand[1], EXPR_NUM);
  } else if (expected == EXPR_REF) {
    node->kind = EXPR_REF;
    checkexpr(node->operand[0], EXPR_PATH);
    if (msgok()) checkexpr(node->operand[1], EXPR_CENT);
  } else {
    failat("UIDSUR", node->end + 1);
  }
}

// Classes 10 and 39: one text argument; several values are joined.
void checkjoinedtext(zexprnode* node, bool untranslated) {
  zexprnode* a = node->operand[0];
  if (a == nullptr) {
    failat("UIDMIS", node->end);
    return;
  }
  // With several arguments operand[0] is the separator chain, and checking it as text turns it
  // into joins. That leaves one argument, so count is set to 1 afterwards.
  checkexpr(a, EXPR_TEXT);
  if (!msgok()) return;
  node->count = 1;
  // Only a plain literal gets the mark; in a joined text the parts keep theirs.
  if (untranslated && a->kind == EXPR_TEXT) a->value.word = 1;
}

// Class 8: a reference, or its two parts; a text names an item otherwise.
void checkitemref(zexprnode* node) {
  const int n = node->count;
  if (n == 2) {
    spreadcheck(node, {EXPR_PATH, EXPR_CENT});
    return;
  }
  if (n != 1) {
    failat("UIDAGN", node->end);
    return;
  }
  zexprnode* a = node->operand[0];
  // The reference reading goes first. Only when it fails is the message dropped and the argument
  // read as text, and then the conversion OP_TEXTIREF is put over it. If the text reading fails
  // too, its message is the one that stays.
  checkexpr(a, EXPR_REF);
  if (msgok()) return;
  clearmsg();
  unclassify(a);
  checkexpr(a, EXPR_TEXT);
  if (msgok()) wrapexprnode(a, OP_TEXTIREF);
}

// LIBRARY and TLIBRARY: a word, then numbers or texts.
void checklibrary(zexprnode* node) {
  // The arguments stay in the chain, so their number is not tied to the five operand slots.
  std::vector<zexprnode*> args = chainargs(node);
  zexprnode* a = args[0];
  if (a == nullptr) {
    failat("UIDMIS", node->end);
    return;
  }
  checkexpr(a, EXPR_NAME);
  if (!msgok()) {
    clearmsg();
    unclassify(a);
    checkexpr(a, EXPR_TEXT);
    if (!msgok()) return;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    zexprnode* x = args[i];
    if (x == nullptr) {
      failat("UIDMIS", node->end);
      return;
    }
    checkexpr(x, EXPR_NUM);
    // Only a type mismatch leads to the text reading. Another message, such as one for a missing
    // value, is kept and ends the check.
    if (msgis("UIDNUM") || msgis("UIVTYP")) {
      clearmsg();
      unclassify(x);
      checkexpr(x, EXPR_TEXT);
    }
    if (!msgok()) return;
  }
}

bool counts(zexprnode* node, bool ok) {
  if (!ok) failat("UIDAGN", node->end);
  return ok;
}

// optionword stores the place in the list, so "OWNER" becomes 1 and "BOTtom" 3. The first two
// lists are compared in full and need capitals; the third holds padded table words for
// abbreviations. The lengths are written as numbers in applyclass, so a longer list needs a change
// there too.
const char* const kDbWords[] = {"DESIGN", "OWNER", "CUST", "BOARD", "DSGNR", "SLSPN", "PROJECT"};
const char* const kDbEntWords[] = {"USER", "GROUP", "COMPANY", "LOCATION", "STYLE"};
const char* const kSideWords[] = {"RIGht     ", "TOP       ", "LEFt      ", "BOTtom    "};

// Set when a bracket group was replaced by its content and checked again:
// the result rule and the recording were done by that check.
bool greplaced = false;

void applyclass(zexprnode* node, int expected) {
  // Kind and count are read before the checks because these can rewrite the node: a separator
  // takes a new kind, a group becomes its content. The test after the switch needs the kind the
  // node came in with. A kind outside the table gets class 76, which has no case and so passes
  // without a check.
  const int kind = node->kind;
  const int cls = (kind >= 0 && kind < kSignatureKinds) ? signatureclass[kind] : 76;
  const int n = node->count;
  switch (cls) {
    case 0: spreadcheck(node, {EXPR_NUM}); break;
    case 1: spreadcheck(node, {EXPR_COORD, EXPR_COORD, EXPR_COORD, EXPR_COORD, EXPR_COORD}); break;
    case 2:
      if (n == 3) {
        // The three-argument form has no settled meaning: it is refused.
        failat("UIDAGN", node->end);
      } else {
        spreadcheck(node, {EXPR_COORD, EXPR_NUM, EXPR_NUM, EXPR_NUM});
      }
      break;
    case 3:
      if (n == 3)
        spreadcheck(node, {EXPR_PATH, EXPR_CENT, EXPR_COORD});
      else
        spreadcheck(node, {EXPR_REF, EXPR_COORD});
      break;
    case 4: spreadcheck(node, {EXPR_COORD, EXPR_COORD}); break;
    case 5: spreadcheck(node, {EXPR_BYTE}); break;
    case 6: spreadcheck(node, {EXPR_COORD, EXPR_COORD, EXPR_COORD}); break;
    case 7: spreadcheck(node, {EXPR_NUM, EXPR_BYTE}); break;
    case 8: checkitemref(node); break;
    case 9:
      if (counts(node, n >= 3 && n % 2 == 1)) checkeach(node, alllogic);
      break;
    case 10: checkjoinedtext(node, true); break;
    case 11: spreadcheck(node, {EXPR_BYTE, EXPR_BYTE}); break;
    case 12: spreadcheck(node, {EXPR_BYTE, EXPR_BYTE, EXPR_BYTE}); break;
    case 13: spreadcheck(node, {EXPR_REF, EXPR_BYTE}); break;
    case 14: spreadcheck(node, {EXPR_TEXT, EXPR_TEXT}); break;
    case 15: spreadcheck(node, {EXPR_LOGIC, EXPR_LOGIC}); break;
    case 16:
      if (counts(node, n >= 3 && n % 2 == 1)) checkeach(node, casetype);
      break;
    case 17: checkintersect(node); break;
    case 18:
      // Class 40 checks four numbers as well but spreads them over the operands. Here they stay in
      // the separator chain.
      if (counts(node, n == 4)) checkeach(node, allnum);
      break;
    case 19:
      if (counts(node, n >= 2)) checkeach(node, alltext);
      break;
    case 20: spreadcheck(node, {EXPR_REF, EXPR_COORD}); break;
    case 21: spreadcheck(node, {EXPR_BYTE, EXPR_BYTE, EXPR_BYTE, EXPR_TEXT}); break;
    case 22:
      if (n == 2)
        spreadcheck(node, {EXPR_NUM, EXPR_NUM});
      else
        spreadcheck(node, {EXPR_COORD});
      break;
    case 23: spreadcheck(node, {EXPR_COORD, EXPR_COORD, EXPR_NUM, EXPR_NUM}); break;
    case 24: spreadcheck(node, {EXPR_TEXT, EXPR_BYTE, EXPR_BYTE}); break;
    case 25: spreadcheck(node, {EXPR_TEXT, EXPR_TEXT, EXPR_TEXT}); break;
    case 26:
      if (!counts(node, n == 3)) break;
      spreadoperands(node, 3);
      if (optionword(node->operand[0], kDbEntWords, 5, false)) {
        checkexpr(node->operand[1], EXPR_TEXT);
        if (msgok()) checkexpr(node->operand[2], EXPR_NAME);
      }
      break;
    case 27:
      if (!counts(node, n == 2)) break;
      spreadoperands(node, 2);
      if (optionword(node->operand[0], kDbWords, 7, false)) checkexpr(node->operand[1], EXPR_NAME);
      break;
    case 28: spreadcheck(node, {EXPR_TEXT, EXPR_BYTE}); break;
    case 29:
      if (n == 2) {
        // The optional last argument is filled in, so the node has three arguments in both forms.
        // Classes 44 and 49 do the same with 2 and 0.
        if (spreadcheck(node, {EXPR_NAME, EXPR_BYTE})) appendarg(node, 0);
      } else {
        spreadcheck(node, {EXPR_NAME, EXPR_BYTE, EXPR_BYTE});
      }
      break;
    case 30:
      if (n == 2)
        spreadcheck(node, {EXPR_BYTE, EXPR_BYTE});
      else
        spreadcheck(node, {EXPR_BYTE});
      break;
    case 31: spreadcheck(node, {EXPR_NUM, EXPR_NUM}); break;
    case 32: spreadcheck(node, {EXPR_NAME}); break;
    case 33: spreadcheck(node, {EXPR_REF, EXPR_NUM}); break;
    case 34: checkdivide(node); break;
    case 35: checkplace(node); break;
    case 36: spreadcheck(node, {EXPR_TEXT, EXPR_BYTE}); break;
    case 37: spreadcheck(node, {EXPR_REF, EXPR_BYTE}); break;
    case 38: spreadcheck(node, {EXPR_REF, EXPR_REF, EXPR_NUM, EXPR_NUM}); break;
    case 39: checkjoinedtext(node, false); break;
    case 40: spreadcheck(node, {EXPR_NUM, EXPR_NUM, EXPR_NUM, EXPR_NUM}); break;
    case 41: spreadcheck(node, {EXPR_NUM, EXPR_NUM, EXPR_COORD, EXPR_NUM}); break;
    case 42: checklibrary(node); break;
    case 43:
      if (counts(node, n >= 2 && n % 2 == 0)) checkeach(node, allnum);
      break;
    case 44:
      if (n == 1) {
        if (spreadcheck(node, {EXPR_BYTE})) appendarg(node, 2);
      } else {
        spreadcheck(node, {EXPR_BYTE, EXPR_BYTE});
      }
      break;
    case 45: checkeach(node, allnum); break;
    case 46: spreadcheck(node, {EXPR_REF, EXPR_NUM}); break;
    case 47: spreadcheck(node, {EXPR_NUM, EXPR_NUM, EXPR_NUM}); break;
    case 48:
      // Accepts 4, 7, 10 and so on: one number plus whole groups of three, matching modifytype.
      if (counts(node, n >= 4 && (n - 1) % 3 == 0)) checkeach(node, modifytype);
      break;
    case 49:
      if (n == 1) {
        if (spreadcheck(node, {EXPR_TEXT})) appendarg(node, 0);
      } else {
        spreadcheck(node, {EXPR_TEXT, EXPR_BYTE});
      }
      break;
    case 50: spreadcheck(node, {EXPR_NUM, EXPR_BYTE, EXPR_BYTE, EXPR_BYTE}); break;
    case 51:
      if (n == 3)
        spreadcheck(node, {EXPR_NUM, EXPR_NUM, EXPR_REF});
      else
        spreadcheck(node, {EXPR_COORD, EXPR_REF});
      break;
    case 52: spreadcheck(node, {EXPR_COORD, EXPR_COORD, EXPR_NUM, EXPR_NUM}); break;
    case 53:
      if (counts(node, n == 13)) checkeach(node, allnum);
      break;
    case 54:
      if (counts(node, n == 10)) checkeach(node, allnum);
      break;
    case 55: spreadcheck(node, {EXPR_TEXT}); break;
    case 56: spreadcheck(node, {EXPR_COORD, EXPR_COORD, EXPR_NUM}); break;
    case 57:
      if (!counts(node, n == 2)) break;
      spreadoperands(node, 2);
      checkexpr(node->operand[0], EXPR_REF);
      if (msgok()) optionword(node->operand[1], kSideWords, 4, true);
      break;
    case 58: spreadcheck(node, {EXPR_COORD, EXPR_COORD, EXPR_NUM, EXPR_COORD}); break;
    case 59:
      if (node->operand[0] == nullptr) {
        failat("UIDMIS", node->end);
        break;
      }
      // The entire argument, with whatever separators or operators the parser found in it, becomes
      // one name, so the count is 1 even when several values were read.
      collapsetoname(node->operand[0]);
      node->count = 1;
      classifyleaf(node->operand[0], EXPR_NAME);
      break;
    case 60: spreadcheck(node, {EXPR_COORD, EXPR_NAME, EXPR_NUM}); break;
    case 61:
      if (counts(node, n >= 4 && n % 2 == 0)) checkeach(node, allnum);
      break;
    case 62:
      if (counts(node, n >= 8)) checkeach(node, allnum);
      break;
    case 63:
      if (counts(node, n >= 3 && n % 2 == 1)) checkeach(node, tcasetype);
      break;
    case 64: spreadcheck(node, {EXPR_TEXT, EXPR_TEXT}); break;
    case 65: spreadcheck(node, {EXPR_NUM, EXPR_BYTE, EXPR_COORD}); break;
    case 66: spreadcheck(node, {EXPR_NUM, EXPR_COORD}); break;
    case 67: {
      // The group is replaced by its content, checked with the same type.
      // Nested groups are unwrapped here rather than by recursion.
      zexprnode* content = node->operand[0];
      // A bracket group keeps end 0, below its start, which tells it from other nodes of this
      // kind. Unwrapping in a loop keeps deep bracketing from using up the depth limit of
      // checkexpr.
      while (content != nullptr && content->kind == EXPR_BRACKET && content->end < content->start)
        content = content->operand[0];
      if (content == nullptr) {
        failat("UIDMIS", node->start);
        break;
      }
      // The content is copied into this node rather than linked in its place, so the operand
      // pointer that leads here stays valid. The parent is saved across the copy, and the moved
      // operands must be pointed at their new parent.
      zexprnode* parent = node->parent;
      copyexprnode(content, node);
      node->parent = parent;
      for (auto* op : node->operand)
        if (op != nullptr) op->parent = node;
      checkexpr(node, expected);
      // Must come after checkexpr, because checkexprat clears the flag on entry. It tells the
      // outer call not to apply a conversion a second time.
      greplaced = true;
      break;
    }
    case 68: checkseparator(node, expected); break;
    case 69:
      checkexpr(node->operand[0], EXPR_LOGIC);
      if (msgok()) checkexpr(node->operand[1], EXPR_LOGIC);
      break;
    case 70: checkexpr(node->operand[0], EXPR_LOGIC); break;
    case 71:
      checkexpr(node->operand[0], EXPR_NUM);
      if (msgok()) checkexpr(node->operand[1], EXPR_NUM);
      break;
    case 72:
      // Only a text can take this node; under another type it is refused with that type's message.
      if (expected != EXPR_TEXT) typeerror(expected);
      break;
    case 73: checktextval(node, expected); break;
    case 74: checkexpr(node->operand[0], EXPR_NUM); break;
    case 75: classifyleaf(node, expected); break;
    default: break;
  }
  if (msgok() && (kind == FUNC_HANDLE || kind == FUNC_HANDLE1) && recording() &&
      node->operand[0] != nullptr) {
    // The span is stored with a start counted from 0 and an end one past the last character. An
    // argument at positions 8 to 10 gives 7 and 10.
    gwork->handlespan[0] = node->operand[0]->start - 1;
    gwork->handlespan[1] = node->operand[0]->end;
  }
}

}  // namespace

// ---------------------------------------------------------------- interface

int functype(int kind) {
  // Kinds outside the table have no fixed result type. checkexprat then finds neither the expected
  // type nor one it can convert, and refuses the node.
  if (kind < 0 || kind >= kFunctionNameCount) return EXPR_UNKNOWNFN;
  return resulttypes[kind];
}

// Sets no column; checkexpr supplies the end of the node when none was stored.
void typeerror(int type) {
  switch (type) {
    case EXPR_LOGIC: setmsg("UIDLOG"); break;
    case EXPR_COORD: setmsg("UIDCOO"); break;
    case EXPR_NUM: setmsg("UIDNUM"); break;
    case EXPR_REF: setmsg("UIDREF"); break;
    default: setmsg("UIDINV"); break;
  }
}

namespace {
// Nesting of checkexpr calls; a deeper tree is refused before the stack is.
int gcheckdepth = 0;
constexpr int kMaxCheckDepth = 400;

void checkexprat(zexprnode* node, int expected) {
  greplaced = false;
  // The arguments are checked first, since a class may change the node's kind. Only then is the
  // result type compared with the expected one, and recording comes last, so it sees the node
  // after its conversion.
  applyclass(node, expected);
  if (greplaced) {
    greplaced = false;
    return;
  }
  // Functions and operators have a result type to compare. Leaves and pairs have kinds of 319 and
  // up and were matched to the expected type by their class.
  if (msgok() && node->kind >= 0 && node->kind < EXPR_CLOSE) {
    const int v = functype(node->kind);
    if (v != expected) {
      // Only numbers and logical values can be converted: to a text through OP_TEXTVAL1, or to a
      // reference through a pair. In the last branch the message names the type found, so a number
      // where a coordinate is expected gives "UIDNUM", not "UIDCOO".
      if (v != EXPR_NUM && v != EXPR_LOGIC) {
        typeerror(expected);
      } else if (expected == EXPR_TEXT) {
        wrapexprnode(node, OP_TEXTVAL1);
      } else if (expected == EXPR_REF) {
        makerefpair(node);
      } else if (expected == EXPR_NUM || expected == EXPR_BYTE || expected == EXPR_INT ||
                 expected == EXPR_CENT) {
        // a number or a logical value where a number is expected
      } else {
        typeerror(v);
      }
    }
  }
  if (msgok() && recording()) {
    if (node->kind == EXPR_REF) recordref(node);
    if (expected == EXPR_COORD && gwork->capturestate == 2) recordcoord(node);
  }
}
}  // namespace

void checkexpr(zexprnode* node, int expected) {
  // Reset on each entry so that after a failure the column shows whether an inner check stored a
  // position. If none did, the end of this node is used below. A second try after clearmsg
  // therefore starts without the old column.
  gwork->errorcolumn = kExprPosNotSet;
  if (node == nullptr) {
    setmsg("UIDMIS");
    return;
  }
  // Refused nodes return before the counter goes up, so each increment below has its decrement. A
  // way out between the two would leave the depth too high for later checks.
  if (gcheckdepth >= kMaxCheckDepth) {
    setmsgat("EXPLNG", node->end > 0 ? node->end : node->start);
    return;
  }
  ++gcheckdepth;
  checkexprat(node, expected);
  --gcheckdepth;
  if (!msgok() && gwork->errorcolumn == kExprPosNotSet) gwork->errorcolumn = node->end;
}

void classifyleaf(zexprnode* node, int expected) {
  const int start = node->start;
  const int end = node->end;
  if (start < 1 || end < start) {
    failat("UIDMIS", start > 0 ? start : 1);
    return;
  }
  unsigned char first = at(start);
  // ".5" is a number while ".A" is a name, so after a leading point the next character decides.
  if (first == '.' && start < end) first = at(start + 1);
  const bool bracketed = spanhas(start, end, '[');

  switch (expected) {
    case EXPR_NAME:
      node->computed = bracketed ? 1 : 0;
      return;
    case EXPR_FILE:
      node->computed = bracketed ? 1 : 0;
      // The length is tested only for a name written in full, since one with "[" gets its text at
      // run time. The error column is the first character over 260.
      if (!bracketed && end - start + 1 > 260) failat("UIFLNG", start + 260);
      return;
    case EXPR_SEC:
    case EXPR_PATH:
      node->computed = bracketed ? 1 : 0;
      if (!bracketed) checksectionpath(start, end, expected == EXPR_PATH ? 1 : 0);
      return;
    case EXPR_TEXT: {
      if (at(start) == '#') {
        node->kind = EXPR_TEXTPROCVAR;
        std::memset(&node->value, 0, sizeof node->value);
        // The result can be 0 without a message, for a console control. With a null pointer the
        // bytes found are not passed back.
        node->value.word = lookuptextprocvar(start, end, nullptr);
      } else {
        node->kind = EXPR_TEXTVAR;
        std::memset(&node->value, 0, sizeof node->value);
        scanvarleaf(start, end, &node->computed, &node->value.name);
        if (msgok() && node->value.name.kind != VARKIND_TEXT) failat("UIVTYP", end);
      }
      // "UITNAM" stands as the final answer. Any other message only means that the text reading
      // failed, and the leaf is tried as a number.
      if (msgok() || msgis("UITNAM")) return;
      // Not a text name: a number shown as text.
      clearmsg();
      gwork->errorcolumn = kExprPosNotSet;
      node->kind = EXPR_NAME;
      node->computed = 0;
      // This goes one level deep at most, because with EXPR_NUM expected the text branch cannot be
      // reached. The node must be a bare name again first.
      classifyleaf(node, EXPR_NUM);
      if (!msgok()) return;
      wrapexprnode(node, OP_TEXTVAL1);
      // wrapexprnode keeps this node on top, so the second wrap puts FUNC_PACK over the conversion
      // made just before.
      if (msgok() && at(start) == '[') wrapexprnode(node, FUNC_PACK);
      return;
    }
    case EXPR_LOGIC:
    case EXPR_NUM:
    case EXPR_BYTE:
    case EXPR_INT:
    case EXPR_CENT:
    case EXPR_REF:
      break;
    default:
      failat("UIDINV", end);
      return;
  }

  if (isdigitch(first)) {
    node->kind = EXPR_NUMBER;
    std::memset(&node->value, 0, sizeof node->value);
    float v = 0;
    parsereal(start, end, &v);
    if (!msgok()) return;
    node->value.number = v;
    int point = 0;
    bool backquote = false;
    // Finds the last point or backquote; the digits after it decide which kinds the literal can
    // have.
    for (int p = start; p <= end; ++p) {
      if (at(p) == '.' || at(p) == '`') point = p;
      if (at(p) == '`') backquote = true;
    }
    bool integral = v <= 32767.0f;
    bool cent = v <= 300.0f && !backquote;
    // Zeros after the point do not matter, so 2.00 counts as an integer. A digit other than 0
    // rules that out, and from the third place on it rules out hundredths too: 1.25 and 1.250 are
    // hundredths, 1.255 stays a plain EXPR_NUMBER.
    if (point > 0) {
      for (int p = point + 1; p <= end; ++p) {
        if (at(p) != '0') {
          integral = false;
          if (p >= point + 3) cent = false;
        }
      }
    }
    if ((expected == EXPR_LOGIC || expected == EXPR_BYTE || expected == EXPR_INT) && !integral) {
      failat("UIDINT", end);
      return;
    }
    // A reference literal becomes the second part of a pair, so it follows the same limits as
    // EXPR_CENT.
    if ((expected == EXPR_CENT || expected == EXPR_REF) && !integral && !cent) {
      failat("UILINV", end);
      return;
    }
    if (gwork->recordliteral) gwork->recordedliteral = static_cast<int32_t>(v);
    // The narrowest kind wins and depends only on the value, not on the expected type: 200 is a
    // byte, 300 an integer, 1.25 hundredths, and 40000 stays EXPR_NUMBER.
    if (integral && v <= 255.0f)
      node->kind = EXPR_BYTE;
    else if (integral)
      node->kind = EXPR_INT;
    else if (cent)
      node->kind = EXPR_CENT;
  } else if (at(start) == '#') {
    node->kind = EXPR_PROCVAR;
    std::memset(&node->value, 0, sizeof node->value);
    node->value.word = lookupprocvar(start, end);
  } else {
    node->kind = EXPR_REALVAR;
    std::memset(&node->value, 0, sizeof node->value);
    // A leaf that begins with "[" has no name to scan, so its type is left open here.
    if (at(start) == '[') {
      node->computed = 1;
    } else {
      scanvarleaf(start, end, &node->computed, &node->value.name);
      if (msgok() && node->value.name.kind != VARKIND_REAL) failat("UIVTYP", end);
      // In this capture state an unreadable variable is let through: the node stays EXPR_REALVAR
      // and the message is dropped.
      if (!msgok() && gwork->capturestate == 3) {
        clearmsg();
        gwork->errorcolumn = kExprPosNotSet;
      }
    }
  }
  // Comes last because the node is copied into the pair, so its kind and value must be final.
  if (msgok() && expected == EXPR_REF) makerefpair(node);
}

void scanvarleaf(int start, int end, uint8_t* computed, zvarname* name) {
  std::memset(name, 0, sizeof *name);
  *computed = 0;
  parsevarpath(start, end, name);
  if (msgok()) {
    // Only a plain path is reported; a name built at run time is not known yet.
    if (gvarscan.mode != 0) notevarref(start, end, *name);
    return;
  }
  // Not a plain path: a name with bracketed parts is built at run time.
  bool brackets = false;
  for (int p = start; p <= end; ++p)
    if (at(p) == '[' || at(p) == ']') brackets = true;
  if (brackets) {
    *computed = 1;
    const unsigned char c = at(start);
    bool valid = c == '.' || c == '&' || isletter(c);
    int nest = 0;
    for (int p = start; p <= end && valid; ++p) {
      const unsigned char ch = at(p);
      if (ch == '[') {
        ++nest;
      } else if (ch == ']') {
        --nest;
      } else if (nest == 0) {
        valid = isnamechar(ch);
      } else if (isleadbyte(ch) && p < end) {
        ++p;  // a double-byte character inside brackets is passed whole
      }
    }
    if (valid) {
      clearmsg();
      gwork->errorcolumn = kExprPosNotSet;
      std::memset(name, 0, sizeof *name);
      const unsigned char last = at(end);
      name->kind = last == '$' ? VARKIND_TEXT : (last == '.' ? VARKIND_RECORD : VARKIND_REAL);
    }
    return;
  }
  // The exact three characters stand for one special record, held as a name of a single part.
  if (spanequals(start, end, "#W.")) {
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
    std::memset(name, 0, sizeof *name);
    name->parts[0] = kSpecialVarName;
    name->count = 1;
    name->kind = VARKIND_RECORD;
  }
}

int lookupprocvar(int start, int end) {
  const int s = start + 1;
  // A text name ("$" last) is never a number, even when its letters abbreviate
  // a numeric process variable.
  if (end > s && at(end) == '$') {
    failat("UIVTYP", end - 1);
    return 0;
  }
  // Table codes count from 1 and local names from 201, so the table has to stay within 200 rows
  // for the two to remain distinct. The first accepted row wins. A word not in the table becomes a
  // local name, so an unknown name is not an error in itself.
  if (end >= s && end - s + 1 <= kVocabWordLen) {
    for (int i = 0; i < kProcVarCount; ++i)
      if (spanmatches(s, end, procvarnames[i])) return i + 1;
  }
  return localname(s, end);
}

int lookuptextprocvar(int start, int end, uint8_t bytes[3]) {
  uint8_t local[3] = {0, 0, 0};
  if (bytes == nullptr) bytes = local;
  // A result of 0 has two meanings here: a failure with the message set, or control bytes placed
  // in bytes with no message. Callers have to look at the message to tell them apart.
  if (at(end) != '$') {
    failat("UIDINV", end);
    return 0;
  }
  const int s = start + 1;
  const int e = end - 1;
  if (e >= s && e - s + 1 <= kVocabWordLen) {
    for (int i = 0; i < kTextProcVarCount; ++i)
      if (spanmatches(s, e, textprocvarnames[i])) return i + 1;
    for (const auto& cc : consolecontrols) {
      if (spanmatches(s, e, cc.word)) {
        bytes[0] = cc.byte;
        return 0;
      }
    }
  }
  // The cursor-address form: DCA column "." row.
  if (e - s + 1 > 3 && upperch(at(s)) == 'D' && upperch(at(s + 1)) == 'C' && upperch(at(s + 2)) == 'A') {
    int col = 0;
    int row = 0;
    int dot = 0;
    bool ok = true;
    for (int p = s + 3; p <= e && ok; ++p) {
      const unsigned char c = at(p);
      if (c == '.' && dot == 0) {
        dot = p;
      } else if (isdigitch(c)) {
        int& v = dot == 0 ? col : row;
        // Stops adding digits once v reaches 10000, so a long number cannot overflow and is still
        // refused by the limits below.
        if (v < 10000) v = v * 10 + (c - '0');
      } else {
        ok = false;
      }
    }
    // Both numbers need at least one digit. Anything else that begins with DCA falls through and
    // is taken as a local name.
    if (ok && dot > s + 3 && dot < e) {
      if (col >= 129 || row >= 54) {
        failat("UIDVAL", end);
        return 0;
      }
      bytes[0] = 148;
      // "#DCA10.5$" gives the bytes 148, 18 and 13. Column or row 0 is treated as 1, giving 9. The
      // largest accepted values, 128 and 53, give 136 and 61 and fit in a byte.
      bytes[1] = static_cast<uint8_t>(col == 0 ? 9 : col + 8);
      bytes[2] = static_cast<uint8_t>(row <= 0 ? 9 : row + 8);
      return 0;
    }
  }
  return localname(s, end);
}

void checksectionpath(int start, int end, uint8_t pathallowed) {
  int complen = 0;      // characters of the current component
  int prevsep = 0;      // the separator just before, 0 when a character was last
  bool atstart = true;
  for (int p = start; p <= end; ++p) {
    const unsigned char c = at(p);
    if (c == ':' || c == '^') {
      if (!pathallowed) {
        failat("UISCOM", p);
        return;
      }
      // A "^" may start a path or follow another "^", but not a name, so "^^A" passes and "A^"
      // does not.
      if (c == '^' && complen > 0) {
        failat("UISNAM", p);
        return;
      }
      // After a ":" a component must come next, so "A::B" fails at the second colon. A ":"
      // directly after "^" is allowed.
      if (prevsep != 0 && prevsep != '^') {
        failat("UISNAM", p);
        return;
      }
      prevsep = c;
      complen = 0;
      atstart = false;
      continue;
    }
    // A component starts with a letter and goes on with letters or digits, so "A1" passes and "1A"
    // fails at its first character.
    const bool ok = complen == 0 ? isletter(c) : (isletter(c) || isdigitch(c));
    if (!ok) {
      failat("UISNAM", p);
      return;
    }
    ++complen;
    if (complen > 10) {
      failat("USNLNG", p);
      return;
    }
    prevsep = 0;
    atstart = false;
  }
  (void)atstart;
}

void recordrefbeforecomma(int start, int keyword, int end) {
  int comma = 0;
  // The position end itself is not part of the text, here or in the stored span. The last comma
  // counts, so a comma inside the section part does not cut it short.
  for (int p = start; p <= end - 1; ++p)
    if (at(p) == ',') comma = p;
  if (comma == 0) return;
  int handle = 0;
  int textstart = 0;
  if (!readrefsection(start, comma - 1, &handle, &textstart)) return;
  // With another keyword, without a comma or without a readable section, the earlier record stays
  // as it was.
  if (keyword != KEY_ENDPT && keyword != KEY_ITEMREF) return;
  gwork->refbeforecomma.handle = static_cast<int16_t>(handle);
  gwork->refbeforecomma.start = static_cast<int16_t>(textstart);
  gwork->refbeforecomma.end = static_cast<int16_t>(end - 1);
  gwork->refbeforecomma.value = 0;
}

void clearlocalnames() {
  // Codes start again from 201 after this, so a code handed out earlier no longer names the same
  // variable.
  gwork->localnamecount = 0;
  std::memset(gwork->localnames, ' ', sizeof gwork->localnames);
}
