// Assignments (SET and its family), coordinate assignments and variable
// declarations, compiled into I-code; and the run-time services of the path
// and default-assignment instructions.
#include "core/lang/assign.h"

#include <cstring>

#include "core/func/textutil.h"
#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/controllevels.h"
#include "core/lang/exprparse.h"
#include "core/lang/exprtype.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/specialforms.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

constexpr int kFileNameMax = 260;
constexpr int kOpSetFileVar = 172;
constexpr int kOpClearFileVar = 256;
constexpr int kOpRecordCopy = 7;
constexpr int kOpRecordDset = 8;
constexpr int kOpComputedStore = 57;
constexpr int kOpComputedDefine = 58;
constexpr int kOpSetInteger = 42;   // SETI: the value rounded to an integer
constexpr int kOpSetMeasure = 45;   // SETM: the value as a length
constexpr int kMaxDeclarations = 100;
constexpr int kMaxRecordDeclarations = 8;
constexpr int kMaxLocalSlots = 255;

// Statement positions are 1-based and the buffer is 0-based, so position 1 reads index 0. Nothing
// is checked here: p must be at least 1 and is kept within the line length by the loops that use
// it.
inline char at(int p) { return gwork->cmdtext[p - 1]; }
// Marks the first byte of a two-byte character. Scans step over both bytes, so that a second byte
// equal to "[", "." or a blank is not taken for syntax.
inline bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The recorded length is forced into 0..kCmdTextSize, so loops bounded by it stay inside the
// command text buffer.
int linelen() {
  int len = gwork->cmdtextlen;
  if (len < 0) len = 0;
  if (len > kCmdTextSize) len = kCmdTextSize;
  return len;
}

// 1 when start..end holds a "." outside square brackets.
bool dottedspan(int start, int end) {
  // Bracket depth decides whether a dot counts: "a.b" gives true, while in "a[b.c]" the dot is met
  // at depth 1 and the result is false.
  int depth = 0;
  for (int p = start; p <= end; ++p) {
    unsigned char c = static_cast<unsigned char>(at(p));
    if (isleadbyte(c) && p < end) {
      ++p;
      continue;
    }
    if (c == '[') ++depth;
    else if (c == ']') --depth;
    else if (c == '.' && depth == 0) return true;
  }
  return false;
}

// A name that assignments may define: one part, neither "&" nor "." first.
bool simplename(int start, int end) {
  // "x" passes; "&x", ".x" and "r.x" do not. The span must hold at least one character, since its
  // first one is read.
  return !dottedspan(start, end) && at(start) != '&' && at(start) != '.';
}

// Writes the store of an assignment whose value is on the stack.
void emitstore(int start, int end, uint8_t computed, const zvarname& name, int opcode) {
  // A computed name has no path that could be written as an operand, so code for the name is
  // emitted first and an opcode without a path follows. Other names go out as the operand of the
  // opcode itself.
  if (computed) {
    emitcomputedname(start, end);
    emitop(opcode == kOpPathDset || opcode == kOpPathDefault ? kOpComputedDefine : kOpComputedStore);
    return;
  }
  emitvarref(opcode, &name, start);
}

// End of the word at p: the next blank, or the closing quote of a quoted word.
int wordend(int p, int len) {
  // The result is the last position of the word, not the one after it. Skipping a quoted word can
  // leave a message, so the message has to be tested before the result is used.
  char c = at(p);
  if (c == '\'' || c == '"' || c == '`') {
    int q = p;
    skipquoted(gwork->cmdtext, len, &q);
    return q;
  }
  int q = p;
  while (q <= len && at(q) != ' ') q += (isleadbyte(static_cast<unsigned char>(at(q))) && q < len) ? 2 : 1;
  return q - 1;
}

}  // namespace

// ---------------------------------------------------------------- SET and its family

void compileassignment() {
  zwork_tag* w = gwork;
  if (!msgok()) return;
  const int verb = w->parsedcmd.cmdcode;
  const int len = linelen();
  const int rest = w->restpos;
  if (rest == 0 || rest > len) {
    setmsgat("UIDMIS", len + 1);
    return;
  }
  // "SET =5" has a sign but no name, which is reported just before the sign.
  if (at(rest) == '=') {
    setmsgat("UIDMIS", rest - 1);
    return;
  }

  // The name runs to a blank or "=".
  const int namestart = rest;
  int p = rest;
  while (p <= len && at(p) != ' ' && at(p) != '=')
    p += (isleadbyte(static_cast<unsigned char>(at(p))) && p < len) ? 2 : 1;
  const int nameend = p - 1;

  // The assignment sign: blanks and one "=" (two when written right after
  // the name).
  if (p <= len && at(p) == '=') ++p;
  // Counts the signs met after one written directly behind the name, which was passed without
  // counting. So "x==5" is accepted, "x = =5" fails at its second sign, and "x 5" passes with no
  // sign at all.
  int signs = 0;
  while (p <= len && (at(p) == ' ' || at(p) == '=')) {
    if (at(p) == '=' && ++signs == 2) {
      setmsgat("UIDINV", p);
      return;
    }
    ++p;
  }
  if (p > len) {
    setmsgat("UIDMIS", p);
    return;
  }
  int valuestart = p;

  // FILe name: the value is read from that workspace file or document.
  bool fromfile = false;
  {
    // The first word of the value is tested before any expression is compiled, so a value starting
    // with this keyword is read as the file form. Here e is one past the word, hence e - 1 in the
    // match.
    int e = valuestart;
    while (e <= len && at(e) != ' ') ++e;
    if (e - valuestart <= kVocabWordLen && matchkeyword(valuestart, e - 1, "FILe      ")) {
      int f = e;
      while (f <= len && at(f) == ' ') ++f;
      if (f > len) {
        setmsgat("UIDMIS", f);
        return;
      }
      const int fend = wordend(f, len);
      if (!msgok()) return;
      // The end position is passed before the start. This code must come ahead of the value's
      // code, because the value is to be read while the file is set.
      emitfilename(fend, f, 1, kFileNameMax);
      // An empty operand: the file name is the text just pushed.
      const uint8_t op[2] = {static_cast<uint8_t>(kOpSetFileVar), 0};
      emiticode(op, 2);
      if (!msgok()) return;
      fromfile = true;
      // If nothing follows the file name, valuestart ends beyond len and the value span is empty.
      // The record branch reports that itself; the other branch passes the span on to compileexpr.
      valuestart = fend + 1;
      while (valuestart <= len && at(valuestart) == ' ') ++valuestart;
    }
  }

  uint8_t computed = 0;
  zvarname name{};
  scanvarleaf(namestart, nameend, &computed, &name);
  if (!msgok()) return;
  uint8_t define = 0;
  // These two verbs define whatever form the name has, and turn slot binding off, so later
  // declarations go by name. For the other verbs the form decides: "x" defines, "&x" and "r.x"
  // store into an existing variable.
  if (verb == VERB_DSET || verb == VERB_ISET) {
    define = 1;
    gvarbinding.on = 0;
  } else {
    define = simplename(namestart, nameend) ? 1 : 0;
  }

  // A record takes no expression: the rest of the line, without trailing blanks, must be one name
  // that is itself a record.
  if (name.kind == VARKIND_RECORD) {
    int vs = valuestart, ve = len;
    while (ve >= vs && at(ve) == ' ') --ve;
    if (vs > ve) {
      setmsgat("UIDMIS", vs);
      return;
    }
    uint8_t srccomputed = 0;
    zvarname source{};
    scanvarleaf(vs, ve, &srccomputed, &source);
    if (msgok() && source.kind != VARKIND_RECORD) setmsgat("UIVTYP", ve);
    if (!msgok()) return;
    // Target first, source second. The opcode after them is written without an operand, so this
    // order is what tells the two apart.
    emitassigntarget(namestart, nameend, computed, &name);
    emitassigntarget(vs, ve, srccomputed, &source);
    emitop(define ? kOpRecordDset : kOpRecordCopy);
    if (fromfile) emitop(kOpClearFileVar);
    return;
  }

  const bool text = name.kind == VARKIND_TEXT;
  compileexpr(valuestart, len, text ? EXPR_TEXT : EXPR_NUM);
  if (!msgok()) return;
  // The conversion works on the value just compiled, so it has to stand between the expression and
  // the store. A text name skips it, and SETI or SETM then stores the text unchanged.
  if (!text && verb == VERB_SETI) emitop(kOpSetInteger);
  if (!text && verb == VERB_SETM) emitop(kOpSetMeasure);
  if (fromfile) emitop(kOpClearFileVar);
  // ISET is tested before define because it has define set as well and would otherwise be compiled
  // as DSET.
  int opcode;
  if (verb == VERB_ISET) opcode = kOpPathDefault;
  else if (define) opcode = kOpPathDset;
  else opcode = text ? kOpStoreText : kOpStoreNumber;
  emitstore(namestart, nameend, computed, name, opcode);
}

void compilecoordassignment() {
  zwork_tag* w = gwork;
  if (!msgok()) return;
  const int verb = w->parsedcmd.cmdcode;
  const int len = linelen();
  if (verb == VERB_DSETCOORD) gvarbinding.on = 0;

  int start[2] = {0, 0}, end[2] = {0, 0};
  // Puts the word scanner back at the first argument. Without one it starts past the line's end,
  // and the first word is reported missing.
  w->nextpos = w->restpos > 0 ? w->restpos : static_cast<int16_t>(len + 1);
  for (int i = 0; i < 2; ++i) {
    nextargword();
    if (w->restpos == 0) {
      setmsgat("UIDMIS", len);
      return;
    }
    start[i] = w->restpos;
    end[i] = w->nextpos - 1;
  }
  // Just the start of the third word matters: the coordinate expression runs from there to the end
  // of the line.
  nextargword();
  if (w->restpos == 0) {
    setmsgat("UIDMIS", len);
    return;
  }
  const int valuestart = w->restpos;

  uint8_t computed[2] = {0, 0};
  zvarname name[2]{};
  for (int i = 0; i < 2 && msgok(); ++i) scanvarleaf(start[i], end[i], &computed[i], &name[i]);
  if (!msgok()) return;
  compileexpr(valuestart, len, EXPR_COORD);
  if (!msgok()) return;

  // One opcode serves both names. If either is a simple name, both stores define: with "x" and
  // "&y", "&y" gets kOpPathDset too.
  int opcode = kOpStoreNumber;
  if (verb == VERB_DSETCOORD || simplename(start[0], end[0]) || simplename(start[1], end[1]))
    opcode = kOpPathDset;
  // The coordinate leaves y on top of x.
  emitstore(start[1], end[1], computed[1], name[1], opcode);
  emitstore(start[0], end[0], computed[0], name[0], opcode);
}

// ---------------------------------------------------------------- declarations

void compilevardeclarations(int start, int end) {
  zwork_tag* w = gwork;
  if (!msgok()) return;
  const int verb = w->parsedcmd.cmdcode;
  // The limit never exceeds the size of names, and a full count is refused before the next entry
  // is written. The array is static, so entries from count onwards may be left from an earlier
  // statement.
  const int limit = verb == VERB_RECORD ? kMaxRecordDeclarations : kMaxDeclarations;

  struct zdeclared {
    int start, end;
    uint8_t computed;
    zvarname name;
  };
  static zdeclared names[kMaxDeclarations];
  int count = 0;

  bool byname = w->compilefilecode == 0;
  bool slotsfree = gvarbinding.local.count == 0 && gvarbinding.global.count == 0;
  // slotsfree must be settled before the next line, which can turn binding off inside a control
  // structure; it is meant to see the state from before that.
  if (w->compilefilecode != 0 && !gvarbinding.on) slotsfree = false;
  if (gcontrol.count > 0) gvarbinding.on = 0;

  int p = start;
  while (p <= end) {
    int m = p;
    while (m <= end && w->sepmarks[m] == 0) ++m;
    int s = p, e = m - 1;
    p = m + 1;
    while (s <= e && at(s) == ' ') ++s;
    while (e >= s && (at(e) == ' ' || at(e) == ',')) --e;
    // A piece of nothing but blanks and commas is skipped and does not count towards the limit.
    if (s > e) continue;
    if (count == limit) {
      setmsgat("UIVNUM", e);
      return;
    }
    zdeclared& d = names[count];
    d.start = s;
    d.end = e;
    scanvarleaf(s, e, &d.computed, &d.name);
    if (!msgok()) return;
    ++count;
    if (d.computed) byname = true;
    const bool dotted = d.computed ? dottedspan(s, e) : d.name.count > 1;
    const char first = at(s);
    // One unsuitable name turns binding off for the whole statement: in "&a, b" the name "b" sends
    // "&a" by name as well, since the table is chosen after all names are scanned.
    if (byname || first == '.' || first != '&' || dotted) gvarbinding.on = 0;

    if (verb == VERB_PARAMETER) {
      if (!slotsfree) {
        setmsgat("UMCPOS", e);
        return;
      }
      if (d.computed) setmsgat("UITUSE", e);
      else if (first == '.') setmsgat("UIVTYP", e);
      else if (first == '&' && dotted) setmsgat("UIVTYP", e);
      else if (first != '&') setmsgat("UIVWSP", e);
    } else if (verb == VERB_RECORD) {
      if (d.name.kind != VARKIND_RECORD || first == '.') setmsgat("UIVTYP", e);
    } else if (verb == VERB_MVARIABLE) {
      if (d.name.kind == VARKIND_RECORD) setmsgat("UIVTYP", e);
    }
    if (!msgok()) return;
  }
  if (verb == VERB_OLDVAR && count != 1) {
    setmsgat("UIVNUM", end);
    return;
  }

  int table = -1;  // 1 local, 0 global, -1 by name
  // Verbs not listed here, such as RECORD and MVARIABLE, stay at -1 and go by name even while
  // binding is on. With 250 local slots taken, 5 more names fit; 6 would make 256, so binding ends
  // and all 6 go by name.
  if (gvarbinding.on) {
    if (verb == VERB_DEFINE) {
      if (!byname && gvarbinding.local.count + count > kMaxLocalSlots) gvarbinding.on = 0;
      else table = 1;
    } else if (verb == VERB_PARAMETER || verb == VERB_OLDVAR || verb == VERB_OVERLAYRD) {
      table = 0;
    }
  }
  for (int i = 0; i < count && msgok(); ++i) {
    const zdeclared& d = names[i];
    if (table < 0) {
      emitassigntarget(d.start, d.end, d.computed, &d.name);
    } else {
      int slot = 0;
      // The first part is the whole name here, because a dotted name has already turned binding
      // off.
      lookupvarslot(d.name.parts[0], table, 2, &slot);
      if (!msgok()) w->errorcolumn = static_cast<int16_t>(d.end);
    }
  }
  // Slots were handled during compilation, so the statement is marked as having no command left.
  // Names emitted by name keep their command code.
  if (msgok() && table >= 0) w->parsedcmd.cmdcode = kNoCommand;
}

// ---------------------------------------------------------------- run time

void decodevarpath(const uint8_t* operand, zvarname* name) {
  *name = zvarname{};
  const int c = operand[0];
  // For example, 136 is 128 + 8: a relative path of 8 / 4 = 2 parts, followed by 8 bytes. A byte
  // of 9 is refused because its low two bits are not zero. On refusal the name stays empty.
  const int count = (c & 127) / 4;
  if (count < 1 || count > kMaxVarPathParts || (c & 3) != 0) {
    setmsg("CICODE");
    return;
  }
  for (int i = 0; i < count; ++i) {
    const uint8_t* b = operand + 1 + 4 * i;
    name->parts[i] = static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                                          (static_cast<uint32_t>(b[2]) << 8) | b[3]);
  }
  name->count = static_cast<int16_t>(count);
  name->relative = (c & 128) != 0 ? 1 : 0;
  // The last part alone gives the kind, so a path through records to a number counts as a number.
  name->kind = varnamekind(name->parts[count - 1]);
}

namespace {

// Looks the variable up without defining it. A missing variable leaves no
// message and the command text as it was (the lookup writes the name of an
// undefined variable there). Returns 0 when missing or on a failure that
// stays set.
uint16_t finddefault(zdoc_tag* doc, const zvarname* name) {
  zwork_tag* w = gwork;
  static char saved[kCmdTextSize + 1];
  const int16_t savedlen = w->cmdtextlen;
  std::memcpy(saved, w->cmdtext, sizeof saved);
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, name, 0, &node, &position, &index);
  // Any other message stays set, and the index is then 0 as well. That is why the message must be
  // tested before a 0 is read as a missing variable.
  if (index == 0 && (msgis("UIVUND") || msgok())) {
    clearmsg();
    std::memcpy(w->cmdtext, saved, sizeof saved);
    w->cmdtextlen = savedlen;
  }
  return index;
}

// A relative name found while several records are current: the first current
// record that lacks it.
bool copytofirstrecord(zdoc_tag* doc, const zvarname* name) {
  if (!name->relative) return false;
  // The level is forced into 0..kExecLevels - 1 before it indexes varlevels.
  int level = gwork->execlevel;
  if (level < 0) level = 0;
  if (level >= kExecLevels) level = kExecLevels - 1;
  const zvarlevel& lv = gwork->varlevels[level];
  if (lv.currecount <= 1) return false;
  zvarnode* head = nullptr;
  zvarslot* slot = varslotat(doc, lv.currecs[0].index);
  if (slot != nullptr) head = slot->members;
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  // The search covers the members of the first current record and uses just the first part of the
  // name.
  searchkeynode(name->parts[0], head, &node, &position, &index);
  return index == 0;
}

}  // namespace

bool setdefaultrealvar(zdoc_tag* doc, const zvarname* name, float value, int* tracekind) {
  if (tracekind != nullptr) *tracekind = 2;
  // A message already pending must stop the call here, since finddefault clears "UIVUND" and would
  // hide it.
  if (!msgok()) return false;
  const uint16_t index = finddefault(doc, name);
  if (!msgok()) return false;
  if (index == 0) {
    setrealvar(doc, name, 1, value);
    return msgok();
  }
  if (!copytofirstrecord(doc, name)) return false;
  // The holder's position is taken before the store below, after which the first record has the
  // variable too. A holder at position 2 gives 12.
  if (tracekind != nullptr) *tracekind = 10 + currecofvar(doc, name);
  zvarslot found{};
  getslotvalue(doc, index, &found);
  // The value found is stored and the value argument is ignored, so an existing default wins over
  // the new one.
  if (msgok()) setrealvar(doc, name, 1, found.real);
  return msgok();
}

bool setdefaulttextvar(zdoc_tag* doc, const zvarname* name, const char* text, int length, int* tracekind) {
  if (tracekind != nullptr) *tracekind = 2;
  if (!msgok()) return false;
  const uint16_t index = finddefault(doc, name);
  if (!msgok()) return false;
  if (index == 0) {
    settextvar(doc, name, 1, text, length);
    return msgok();
  }
  if (!copytofirstrecord(doc, name)) return false;
  if (tracekind != nullptr) *tracekind = 10 + currecofvar(doc, name);
  // The found text is copied out of the store before it is set again under the same name.
  static char found[kVarTextSize + 1];
  int n = 0;
  getslottextvalue(doc, index, found, &n);
  if (msgok()) settextvar(doc, name, 1, found, n);
  return msgok();
}

bool assigndefaulttop(zdoc_tag* doc, const zvarname* name, int* tracekind) {
  if (!msgok()) return false;
  zparsedcmd& pc = gwork->parsedcmd;
  // This test and the document test come before any pop, so a failure here leaves the value on its
  // stack.
  if (name->kind == VARKIND_RECORD) {
    setmsg("UIVTYP");
    return false;
  }
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  if (name->kind == VARKIND_TEXT) {
    if (pc.textcount < 1) {
      setmsg("UIDMIS");
      return false;
    }
    int len = 0;
    const char* t = cmdtextslot(pc.textcount, &len);
    if (len > kVarTextSize - 1) {
      setmsg("UITBUF");
      return false;
    }
    static char buf[kVarTextSize + 1];
    if (len > 0) std::memcpy(buf, t, static_cast<size_t>(len));
    // The text is popped after it has been copied to buf, because t refers to the slot being
    // released. Text too long for the variable is refused earlier and stays on the stack.
    popcmdtext();
    return setdefaulttextvar(doc, name, buf, len, tracekind);
  }
  if (pc.valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  // The value stack counts from 1, so valuecount is the index of the top. The value is popped even
  // if the variable exists and nothing gets stored.
  const float v = pc.values[pc.valuecount];
  popcmdvalue();
  return setdefaultrealvar(doc, name, v, tracekind);
}
