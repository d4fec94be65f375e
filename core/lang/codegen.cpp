#include "core/lang/codegen.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/numparse.h"
#include "core/lang/blockstore.h"
#include "core/lang/compileentry.h"
#include "core/lang/dictionaries.h"
#include "core/lang/exprparse.h"
#include "core/lang/exprtype.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

zvarbinding gvarbinding{};
zvarusage gvarusage{};
uint8_t gtranslatetexts = 0;

namespace {

inline char& at(int p) { return gwork->cmdtext[p - 1]; }
inline bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isdigitc(char c) { return c >= '0' && c <= '9'; }
inline bool isquote(char c) { return c == '\'' || c == '"' || c == '`'; }

// Upper-cases the ASCII letters of a span in place, leaving double-byte
// characters alone.
void upperspan(int start, int end) {
  for (int p = start; p <= end; ++p) {
    unsigned char c = static_cast<unsigned char>(at(p));
    if (isleadbyte(c) && p < end) {
      ++p;
      continue;
    }
    if (c >= 'a' && c <= 'z') at(p) = static_cast<char>(c - 32);
  }
}

bool spanhas(int start, int end, char ch) {
  for (int p = start; p <= end; ++p)
    if (at(p) == ch) return true;
  return false;
}

// One counted text of at most 255 bytes with the given opcode.
void emitcounted(int opcode, const char* bytes, int n) {
  uint8_t buf[2 + kMaxTextPiece];
  buf[0] = static_cast<uint8_t>(opcode);
  buf[1] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(buf + 2, bytes, static_cast<size_t>(n));
  emiticode(buf, n + 2);
}

// A text in pieces (first 169, then 168); an empty text as 169 0.
void emitpieces(const char* bytes, int length) {
  int done = 0;
  do {
    int n = length - done;
    if (n > kMaxTextPiece) n = kMaxTextPiece;
    emitcounted(done == 0 ? kOpPushText : kOpAppendText, bytes + done, n);
    done += n;
  } while (done < length && msgok());
}

// The verb index of the first word of the command text, looked up again.
int currentverb() {
  const zwork_tag* w = gwork;
  int p = 1;
  while (p <= w->cmdtextlen && at(p) == ' ') ++p;
  int s = p;
  while (p <= w->cmdtextlen && isletter(at(p))) ++p;
  int n = p - s;
  if (!lookupwordlength(n)) return kNoVerb;
  char word[kVocabWordLen + 1];
  std::memset(word, ' ', kVocabWordLen);
  word[kVocabWordLen] = '\0';
  for (int i = 0; i < n; ++i) {
    char c = at(s + i);
    word[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return findverb(word);
}

// --- slot tables

uint8_t readtablebyte(uint8_t filecode, int32_t pos) {
  int16_t page = getblock(filecode, pos / kBlockSize);
  if (!msgok()) return 0;
  return pagedata(page)[pos % kBlockSize];
}

void writetablebyte(uint8_t filecode, int32_t pos, uint8_t b) {
  int16_t page = getblock(filecode, pos / kBlockSize);
  if (!msgok()) return;
  pagedata(page)[pos % kBlockSize] = b;
  markpagedirty(page);
}

constexpr int32_t kSlotRecordBase = 1024;
constexpr int32_t kSlotRecordSize = 6;
constexpr int32_t kMaxSlots = 32767;

void readslotrecord(uint8_t filecode, int32_t index, int* slot, int32_t* word) {
  int32_t pos = kSlotRecordBase + (index - 1) * kSlotRecordSize;
  uint8_t b[6];
  for (int i = 0; i < 6 && msgok(); ++i) b[i] = readtablebyte(filecode, pos + i);
  *slot = (b[0] << 8) | b[1];
  *word = static_cast<int32_t>((static_cast<uint32_t>(b[2]) << 24) | (static_cast<uint32_t>(b[3]) << 16) |
                               (static_cast<uint32_t>(b[4]) << 8) | b[5]);
}

void writeslotrecord(uint8_t filecode, int32_t index, int slot, int32_t word) {
  int32_t pos = kSlotRecordBase + (index - 1) * kSlotRecordSize;
  uint32_t u = static_cast<uint32_t>(word);
  uint8_t b[6] = {static_cast<uint8_t>(slot >> 8), static_cast<uint8_t>(slot & 0xFF),
                  static_cast<uint8_t>(u >> 24),   static_cast<uint8_t>(u >> 16),
                  static_cast<uint8_t>(u >> 8),    static_cast<uint8_t>(u)};
  for (int i = 0; i < 6 && msgok(); ++i) writetablebyte(filecode, pos + i, b[i]);
}

// --- variable usage recording

bool samename(const zvarname& a, const zvarname& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count && i < kMaxVarPathParts; ++i)
    if (a.parts[i] != b.parts[i]) return false;
  return true;
}

void recordusage(int opcode, const zvarname& name, int position) {
  zvarusage& u = gvarusage;
  if (u.mode == 0) return;
  switch (opcode) {
    case 59: case 135: case 136: case 139: case 140:
    case 155: case 156: case 159: case 175: case 178:
      break;
    default:
      return;
  }
  if (u.mode == 1) {
    if (samename(name, u.target) && u.positioncount < kMaxUsagePositions)
      u.positions[u.positioncount++] = static_cast<int16_t>(position);
    return;
  }
  for (int i = 0; i < u.namecount; ++i)
    if (samename(u.names[i], name) && u.names[i].relative == name.relative) return;
  if (u.namecount < kMaxUsageNames) u.names[u.namecount++] = name;
}

// --- number formats

}  // namespace

zformatpart readformatpart(int start, int end, bool* fraction) {
  zformatpart part;
  while (start <= end && at(start) == ' ') ++start;
  while (end >= start && at(end) == ' ') --end;
  if (start > end) return part;
  part.present = true;
  int e = end;
  if (fraction != nullptr && e > start && at(e) == '.') {
    bool digits = true;
    for (int p = start; p < e; ++p) digits = digits && isdigitc(at(p));
    if (digits) {
      *fraction = true;
      --e;
    }
  }
  bool digits = true;
  for (int p = start; p <= e; ++p) digits = digits && isdigitc(at(p));
  if (digits) {
    part.literal = true;
    parseunsigned(start, e, &part.value);
    return part;
  }
  if (at(start) == '[' && at(end) == ']' && end - start >= 2) {
    ++start;
    --end;
  }
  part.start = start;
  part.end = end;
  return part;
}

void emitformat(char letter, const zformatpart& width, const zformatpart& decimals) {
  if ((width.literal && width.value > 132) || (decimals.literal && decimals.value > 7)) {
    setmsg("UIDVAL");
    return;
  }
  int32_t base;
  switch (letter) {
    case 'D': base = 0; break;
    case 'F': base = 4096; break;
    case 'Q': base = 8192; break;
    case '.': base = 12288; break;
    case '`': base = 16384; break;
    case 'f': base = 20480; break;
    case 'q': base = 24576; break;
    default: base = 28672; break;
  }
  int32_t rest = base;
  if (width.literal) rest += 16 * width.value;
  if (decimals.literal) rest += decimals.value;
  bool computed = false;
  if (width.present && !width.literal) {
    compilenested(width.start, width.end, EXPR_BYTE);
    emitint(16);
    emitop(kOpMult);
    computed = true;
  }
  if (decimals.present && !decimals.literal && msgok()) {
    compilenested(decimals.start, decimals.end, EXPR_BYTE);
    if (computed) emitop(kOpAdd);
    computed = true;
  }
  if (!msgok()) return;
  if (rest > 0 || !computed) {
    emitint(rest);
    if (computed) emitop(kOpAdd);
  }
}

// ---------------------------------------------------------------- writers

void emitop(int op) {
  if (!msgok()) return;
  if (op < 0 || op > 65535) {
    setmsg("CICODE");
    return;
  }
  if (op <= 220) {
    uint8_t b = static_cast<uint8_t>(op);
    emiticode(&b, 1);
  } else {
    uint8_t b[2] = {static_cast<uint8_t>(220 + op / 256), static_cast<uint8_t>(op % 256)};
    emiticode(b, 2);
  }
}

void emitint(int v) {
  if (!msgok()) return;
  if (v < 0 || v > 32767) {
    setmsg("UIDVAL");
    return;
  }
  if (v <= 2) {
    uint8_t b = static_cast<uint8_t>(kOpPush0 + v);
    emiticode(&b, 1);
  } else if (v <= 255) {
    uint8_t b[2] = {static_cast<uint8_t>(kOpPushByte), static_cast<uint8_t>(v)};
    emiticode(b, 2);
  } else {
    uint8_t b[3] = {static_cast<uint8_t>(kOpPushShort), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v & 0xFF)};
    emiticode(b, 3);
  }
}

void emitreal(float x) {
  if (!msgok()) return;
  if (std::fabs(x) < 1e-10f) x = 0.0f;
  uint32_t u = 0;
  std::memcpy(&u, &x, sizeof u);
  uint8_t b[5] = {static_cast<uint8_t>(kOpPushFloat), static_cast<uint8_t>(u >> 24),
                  static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
  emiticode(b, 5);
}

void emitrawtext(int start, int end) {
  if (!msgok()) return;
  int n = end >= start ? end - start + 1 : 0;
  emitpieces(n > 0 ? &at(start) : "", n);
}

void emitlongtext(const char* bytes, int length) {
  if (!msgok()) return;
  if (length <= 0) {
    emitop(kOpPushEmptyText);
    return;
  }
  emitpieces(bytes, length);
}

void emittextspan(int start, int end, int upper) {
  if (!msgok()) return;
  if (end < start) {
    emitop(kOpPushEmptyText);
    return;
  }
  if (upper) upperspan(start, end);
  const char q = at(start);
  if (isquote(q)) {
    // The text ends at its closing quote, not at the end of the span: a
    // word after it is a value too many, never a part of the name.
    int close = start;
    skipquoted(gwork->cmdtext, end, &close);
    if (!msgok()) return;
    if (close < end) {
      int extra = close + 1;
      while (extra < end && at(extra) == ' ') ++extra;
      setmsgat("UIDSUR", extra);
      return;
    }
    // A doubled quote stands for one.
    static char buf[kCmdTextSize];
    int n = 0;
    for (int p = start + 1; p < end; ++p) {
      const unsigned char c = static_cast<unsigned char>(at(p));
      buf[n++] = at(p);
      if (isleadbyte(c) && p + 1 < end) buf[n++] = at(++p);
      else if (at(p) == q && p + 1 < end && at(p + 1) == q) ++p;
    }
    emitlongtext(buf, n);
    return;
  }
  if (spanhas(start, end, '[')) {
    emitcomputedname(start, end);
    return;
  }
  emitpieces(&at(start), end - start + 1);
}

void emitnamespan(int end, int start, int upper) {
  if (!msgok()) return;
  if (end == 0 || end < start) {
    emitop(kOpPushEmptyText);
    return;
  }
  if (upper) upperspan(start, end);
  emitpieces(&at(start), end - start + 1);
}

void emitshortname(int start, int end) {
  if (!msgok()) return;
  if (end - start + 1 > 10) {
    setmsgat("UITBUF", start + 10);
    return;
  }
  if (end < start || !isletter(at(start))) {
    setmsgat("UIDINV", start);
    return;
  }
  upperspan(start, end);
  emitpieces(&at(start), end - start + 1);
}

void emitstar() { emitcounted(kOpPushText, "*", 1); }

void nocommabefore(int from, int to) {
  if (!msgok()) return;
  for (int p = from; p >= to && p >= 1; --p) {
    if (at(p) == ',') {
      setmsgat("UIDSUR", p + 1);
      return;
    }
  }
}

void emitfilename(int end, int start, int upper, int maxlen) {
  if (!msgok()) return;
  if (end < start) {
    setmsgat("UIDMIS", start);
    return;
  }
  bool expression = at(start) == '&' || spanhas(start, end, '(');
  if (expression) {
    compileexpr(start, end, EXPR_TEXT);
    return;
  }
  int lastbracket = 0;
  for (int p = start; p <= end; ++p)
    if (at(p) == '[') lastbracket = p;
  if (lastbracket > 0) {
    nocommabefore(lastbracket - 1, start);
  } else {
    if (end - start + 1 >= maxlen) {
      setmsgat("UIFLNG", start + maxlen);
      return;
    }
    while (end > start && at(end) == ' ') --end;
    nocommabefore(end, start);
  }
  if (!msgok()) return;
  emittextspan(start, end, upper);
}

void emitcomputedname(int start, int end) {
  if (!msgok()) return;
  const int verb = currentverb();
  const bool rawverb = verb == VERB_DIRECTORY || verb == VERB_DO || verb == VERB_SEARCH;
  bool first = true;
  int pos = start;
  while (msgok()) {
    int open = 0;
    findbracket(pos, end, &open);
    int textend = open > end ? end : open - 1;
    if (textend >= pos) {
      emitlongtext(&at(pos), textend - pos + 1);
      if (!first) emitop(kOpConcat);
      first = false;
    }
    if (open > end || !msgok()) return;
    int close = 0;
    matchbracket(open, end, &close);
    if (!msgok()) return;
    const int in1 = open + 1, in2 = close - 1;
    // The text part of a bracket: a nested computed name evaluated as text,
    // a raw word for the file verbs, or a text expression.
    auto textpart = [&]() {
      int inner = 0;
      findbracket(in1, in2, &inner);
      if (inner <= in2) {
        emitcomputedname(in1, in2);
        emitop(kOpEvalText);
        return;
      }
      if (rawverb && in1 <= in2) {
        bool plain = at(in1) == '!';
        if (!plain) {
          plain = at(in2) != '$';
          for (int p = in1; p <= in2 && plain; ++p) {
            char c = at(p);
            if (c == '&' || c == '(' || c == ')' || c == ',' || c == ':') plain = false;
          }
        }
        if (plain) {
          emitrawtext(in1, in2);
          return;
        }
      }
      compilenested(in1, in2, EXPR_TEXT);
    };
    if (open == start) {
      textpart();
    } else {
      char before = at(open - 1);
      bool namechar = isletter(before) || isdigitc(before) || before == '#' || before == '$' ||
                      before == '&' || before == '.' || before == '^' || before == '_' || before == '`';
      bool done = false;
      if (namechar) {
        const int32_t mark = gwork->compilepos;
        compilenested(in1, in2, EXPR_BYTE);
        if (msgok()) {
          emitop(kOpConcatInt);
          done = true;
        } else {
          clearmsg();
          gwork->errorcolumn = kExprPosNotSet;
          truncateicode(mark);
        }
      }
      if (!done) {
        textpart();
        emitop(kOpPack);
        if (!first) emitop(kOpConcat);
      }
    }
    first = false;
    pos = close + 1;
    if (pos > end) return;
  }
}

void emittextliteral(const char* bytes, int length, int translatable) {
  if (!msgok()) return;
  // A phrase marked for translation at run time is kept as written: it is
  // translated there, once, and registered in its own wording.
  std::string translated;
  if (translatable && gtranslatetexts == 0 && translatecompiledphrase(bytes, length, &translated)) {
    bytes = translated.data();
    length = static_cast<int>(translated.size());
  }
  if (length <= 0) {
    emitop(kOpPushEmptyText);
    return;
  }
  // A text too long for one counted instruction loses its run-time
  // translation rather than its characters.
  if (length > kMaxTextPiece) {
    emitpieces(bytes, length);
    return;
  }
  emitcounted(translatable && gtranslatetexts ? kOpPushMenuText : kOpPushText, bytes, length);
}

void lookupvarslot(int32_t nameword, int local, int mode, int* slot) {
  *slot = 0;
  if (!msgok()) return;
  zvarslottable& t = local ? gvarbinding.local : gvarbinding.global;
  if (t.filecode == 0) {
    if (mode == 0) setmsg("UIVUND");
    else setmsg("AICODE");
    return;
  }
  for (int32_t i = 1; i <= t.count; ++i) {
    int s = 0;
    int32_t w = 0;
    readslotrecord(t.filecode, i, &s, &w);
    if (!msgok()) return;
    if (w == nameword) {
      if (mode == 2) {
        setmsg("UIVDEF");
        return;
      }
      *slot = local ? s : static_cast<int>(i);
      return;
    }
  }
  if (mode == 0) {
    setmsg("UIVUND");
    return;
  }
  if (t.count >= kMaxSlots) {
    setmsg("EXPLNG");
    return;
  }
  int32_t n = t.count + 1;
  writeslotrecord(t.filecode, n, static_cast<int>(n), nameword);
  if (!msgok()) return;
  t.count = n;
  *slot = static_cast<int>(n);
}

void emitvarref(int opcode, const zvarname* name, int position) {
  if (!msgok()) return;
  recordusage(opcode, *name, position);
  if (gvarbinding.on && name->count == 1 && name->parts[0] >= 0 && opcode <= kOpStoreText &&
      opcode >= kOpVarNumber) {
    int slot = 0;
    lookupvarslot(name->parts[0], 1, 0, &slot);
    int op = opcode - 20;
    if (!msgok()) {
      clearmsg();
      lookupvarslot(name->parts[0], 0, 1, &slot);
      op = opcode - 16;
    }
    if (!msgok()) return;
    uint8_t b[3] = {static_cast<uint8_t>(op), static_cast<uint8_t>(slot >> 8), static_cast<uint8_t>(slot & 0xFF)};
    emiticode(b, 3);
    return;
  }
  int count = name->count;
  if (count < 1 || count > kMaxVarPathParts) {
    setmsg("UIVLNG");
    return;
  }
  if (count > 1 || name->relative || opcode == kOpPathDset || opcode == kOpPathDefault) {
    int op = opcode;
    if (opcode == kOpVarNumber || opcode == kOpVarText) op = kOpPathPush;
    else if (opcode == kOpStoreNumber || opcode == kOpStoreText) op = kOpPathStore;
    else if (opcode == kOpVarToList) op = kOpPathToList;
    uint8_t b[2 + 4 * kMaxVarPathParts];
    b[0] = static_cast<uint8_t>(op);
    b[1] = static_cast<uint8_t>(4 * count + (name->relative ? 128 : 0));
    for (int i = 0; i < count; ++i) {
      uint32_t u = static_cast<uint32_t>(name->parts[i]);
      b[2 + 4 * i] = static_cast<uint8_t>(u >> 24);
      b[3 + 4 * i] = static_cast<uint8_t>(u >> 16);
      b[4 + 4 * i] = static_cast<uint8_t>(u >> 8);
      b[5 + 4 * i] = static_cast<uint8_t>(u);
    }
    emiticode(b, 2 + 4 * count);
    return;
  }
  uint32_t u = static_cast<uint32_t>(name->parts[0]);
  uint8_t b[5] = {static_cast<uint8_t>(opcode), static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                  static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
  emiticode(b, 5);
}

void emitassigntarget(int start, int end, int computed, const zvarname* name) {
  if (!msgok()) return;
  if (computed) {
    emitcomputedname(start, end);
    emitop(kOpAssignTarget);
  } else {
    emitvarref(kOpVarToList, name, start);
  }
}

bool readformat(int start, int end, int textwidth, char* letterout, zformatpart* widthout,
                zformatpart* decimalsout) {
  while (start <= end && at(start) == ' ') ++start;
  while (end >= start && at(end) == ' ') --end;
  if (start > end) {
    setmsgat("UIDMIS", start);
    return false;
  }
  char letter = 'D';
  bool decimalsset = false;
  bool colonbeforeletter = false;
  int e = end;
  if (!textwidth) {
    char c = at(e);
    char found = 0;
    if (c == '/') {
      if (e > start && at(e - 1) == '/') {
        found = 'Q';
        e -= 2;
      } else {
        found = 'F';
        e -= 1;
      }
    } else if (c == '.' || c == '`') {
      found = c;
      e -= 1;
    }
    if (found) {
      letter = found;
      decimalsset = true;
      if (e >= start && at(e) == ':') {
        --e;
        colonbeforeletter = true;
      }
    }
  }
  zformatpart width;
  zformatpart decimals;
  width.present = true;
  width.literal = true;
  width.value = 1;
  decimals.present = true;
  decimals.literal = true;
  decimals.value = 3;
  bool fraction = false;
  int colon = 0;
  for (int p = start; p <= e; ++p)
    if (at(p) == ':') colon = p;
  if (colon > 0) {
    zformatpart w = readformatpart(start, colon - 1, &fraction);
    zformatpart d = readformatpart(colon + 1, e, &fraction);
    if (w.present) width = w;
    if (d.present) decimals = d;
  } else if (e >= start) {
    zformatpart part = readformatpart(start, e, &fraction);
    if (!decimalsset) {
      if (textwidth) {
        width = part;
        decimals.value = 0;
      } else {
        decimals = part;
      }
    } else if (letter == 'D' || colonbeforeletter) {
      width = part;
    } else {
      decimals = part;
    }
  }
  if (!msgok()) return false;
  if (fraction) {
    if (letter == 'Q') letter = 'q';
    else if (letter == 'F') letter = 'f';
    if (decimals.literal && decimals.value == 0) decimals.value = 3;
  }
  *letterout = letter;
  *widthout = width;
  *decimalsout = decimals;
  return true;
}

void compileformat(int start, int end, int textwidth) {
  if (!msgok()) return;
  char letter = 'D';
  zformatpart width;
  zformatpart decimals;
  if (readformat(start, end, textwidth, &letter, &width, &decimals)) emitformat(letter, width, decimals);
}

// ---------------------------------------------------------------- tree writer

namespace {

int textliteralinto(const zexprnode* node, char* buf) {
  // The characters between the quotes, a doubled quote counted once.
  int s = node->start, e = node->end;
  if (e <= s) return 0;
  char q = at(s);
  int n = 0;
  for (int p = s + 1; p < e; ++p) {
    buf[n++] = at(p);
    if (at(p) == q && p + 1 < e && at(p + 1) == q) ++p;
  }
  return n;
}

bool countsargs(int kind) {
  switch (kind) {
    case FUNC_BCASE: case FUNC_CASE: case FUNC_COMPARE: case FUNC_LINESTEP: case FUNC_MAXIMUM:
    case FUNC_MINIMUM: case FUNC_MODIFY: case FUNC_SPEEDSTEP: case FUNC_STEP: case FUNC_STEPI:
    case FUNC_STEPM: case FUNC_STEPUP: case FUNC_TABLE: case FUNC_TABLE2: case FUNC_TCASE:
      return true;
    default:
      return false;
  }
}

// The arguments of a function node in written order: spread over the
// operands, or left in a separator chain under operand 0.
std::vector<const zexprnode*> collectargs(const zexprnode* node) {
  std::vector<const zexprnode*> out;
  if (node->count > 1 && node->operand[1] != nullptr) {
    for (int i = 0; i < kExprOperands && node->operand[i] != nullptr; ++i) out.push_back(node->operand[i]);
    return out;
  }
  // Walk the left-nested chain separator(separator(a, b), c) down, then
  // take the arguments back up in written order.
  std::vector<const zexprnode*> chain;
  const zexprnode* p = node->operand[0];
  while (p != nullptr && p->kind == EXPR_SEPARATOR) {
    chain.push_back(p->operand[1]);
    p = p->operand[0];
  }
  if (p != nullptr) out.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out.push_back(*it);
  return out;
}

bool istextarg(const zexprnode* a) {
  return a != nullptr && (a->kind == EXPR_TEXT || a->kind == EXPR_TEXTVAR);
}

}  // namespace

void emitnode(zexprnode* node) {
  if (!msgok() || node == nullptr) return;
  const int kind = node->kind;
  switch (kind) {
    case EXPR_NAME:
      if (!node->computed) {
        emitnamespan(node->end, node->start, 1);
      } else {
        upperspan(node->start, node->end);
        emitcomputedname(node->start, node->end);
      }
      return;
    case EXPR_NUMBER:
      if (node->computed) compileformat(node->start, node->end, node->value.name.kind);
      else emitreal(node->value.number);
      return;
    case EXPR_REALVAR:
      if (!node->computed) {
        emitvarref(kOpVarNumber, &node->value.name, node->start);
      } else if (at(node->start) == '[' && at(node->end) == ']') {
        compilenested(node->start + 1, node->end - 1, EXPR_NUM);
      } else if (at(node->start) == '[') {
        setmsgat("UIDINV", node->end);
      } else {
        emitcomputedname(node->start, node->end);
        emitop(kOpFetchNamed);
      }
      return;
    case EXPR_PROCVAR: {
      uint8_t b[2] = {static_cast<uint8_t>(kOpProcNumber), static_cast<uint8_t>(node->value.word)};
      emiticode(b, 2);
      return;
    }
    case EXPR_TEXT: {
      static char buf[kCmdTextSize];
      int n = textliteralinto(node, buf);
      if (n == 0) {
        emitop(kOpPushEmptyText);
        return;
      }
      if (n > kMaxTextPiece) {
        emitlongtext(buf, n);
        return;
      }
      bool translatable = node->value.word == 0;
      bool letter = false;
      for (int i = 0; i < n && translatable; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c < 32 || c > 127) translatable = false;
        if (isletter(buf[i])) letter = true;
      }
      emittextliteral(buf, n, translatable && letter ? 1 : 0);
      return;
    }
    case EXPR_TEXTVAR:
      if (!node->computed) {
        emitvarref(kOpVarText, &node->value.name, node->start);
      } else {
        emitcomputedname(node->start, node->end);
        emitop(kOpFetchNamed);
      }
      return;
    case EXPR_TEXTPROCVAR: {
      if (node->value.word > 0) {
        uint8_t b[2] = {static_cast<uint8_t>(kOpProcText), static_cast<uint8_t>(node->value.word)};
        emiticode(b, 2);
        return;
      }
      uint8_t bytes[3] = {0, 0, 0};
      lookuptextprocvar(node->start, node->end, bytes);
      if (!msgok()) return;
      // The cursor-address form carries a column and a row after 148.
      if (bytes[0] == 148 && bytes[1] != 0) emitcounted(kOpPushText, reinterpret_cast<const char*>(bytes), 3);
      else emitcounted(kOpPushText, reinterpret_cast<const char*>(bytes), 1);
      return;
    }
    case EXPR_BYTE:
    case EXPR_INT:
      emitint(static_cast<int>(std::lround(node->value.number)));
      return;
    case EXPR_CENT: {
      float v = node->value.number * 100.0f + 0.5f;
      if (v < 0.0f || v > 65535.0f) {
        setmsgat("UILINV", node->end);
        return;
      }
      auto n = static_cast<uint32_t>(v);
      uint8_t b[3] = {static_cast<uint8_t>(kOpPushHundredths), static_cast<uint8_t>(n >> 8),
                      static_cast<uint8_t>(n & 0xFF)};
      emiticode(b, 3);
      return;
    }
    default:
      break;
  }
  if (kind > OP_CONCATINT || kind < 0) return;  // coordinate and reference pairs
  if (kind == FUNC_LIBRARY || kind == FUNC_TLIBRARY || countsargs(kind)) {
    std::vector<const zexprnode*> args = collectargs(node);
    const int n = static_cast<int>(args.size());
    if (kind == FUNC_LIBRARY || kind == FUNC_TLIBRARY) {
      int texts = 0;
      for (int i = 1; i < n; ++i)
        if (istextarg(args[i])) ++texts;
      emitint(texts);
    }
    emitint(n);
  }
  int op = functionnames[kind].icode;
  if (op != 0) emitop(op);
}

// The name of a reference pair made from a lone value stands where the value
// stands: such a reference names no section.
bool lonevaluename(const zexprnode* node) {
  const zexprnode* name = node->operand[0];
  const zexprnode* value = node->operand[1];
  return name != nullptr && name->kind == EXPR_NAME &&
         (name->end < name->start || (value != nullptr && name->start == value->start));
}

void emittree(zexprnode* node) {
  if (!msgok() || node == nullptr) return;
  if (node->kind == EXPR_REF && lonevaluename(node)) {
    emitop(kOpPushEmptyText);
    emittree(node->operand[1]);
    return;
  }
  for (int i = 0; i < kExprOperands && node->operand[i] != nullptr; ++i) {
    emittree(node->operand[i]);
    if (!msgok()) return;
  }
  emitnode(node);
}

void truncateicode(int32_t pos) {
  zwork_tag* w = gwork;
  int32_t oldend = w->compilepos;
  int32_t block = pos / kBlockSize;
  int16_t offset = static_cast<int16_t>(pos % kBlockSize);
  int16_t page;
  if (w->compilefilecode == 0) {
    page = static_cast<int16_t>(kCodePageFirst - 1 + block);
    if (page < kCodePageFirst || page > kCodePageLast) return;
  } else {
    page = getblock(w->compilefilecode, block);
    if (!msgok()) return;
    markpagedirty(page);
    w->compileblock = block;
  }
  int32_t clearto = oldend;
  if (oldend / kBlockSize != block || oldend < pos) clearto = (block + 1) * kBlockSize;
  if (clearto > pos) std::memset(pagedata(page) + offset, 0, static_cast<size_t>(clearto - pos));
  w->compilepage = page;
  w->compileoffset = offset;
  w->compilepos = pos;
  w->prevoffset = offset;
  w->prevpos = pos;
}
