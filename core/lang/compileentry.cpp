#include "core/lang/compileentry.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/exprparse.h"
#include "core/lang/exprtype.h"
#include "core/lang/icode.h"
#include "core/lang/keycompile.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

zitemrecord gitemrecord{};

void clearitemrecord() { gitemrecord = zitemrecord{}; }

namespace {

inline char& at(int p) { return gwork->cmdtext[p - 1]; }
inline bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isdigitc(char c) { return c >= '0' && c <= '9'; }
inline char upperc(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline bool isquote(char c) { return c == '\'' || c == '"' || c == '`'; }
inline bool issep(char c) { return c == ' ' || c == ','; }

// Clears a failure so that another reading of the same text can be tried.
void forgetfailure() {
  clearmsg();
  gwork->errorcolumn = kExprPosNotSet;
}

// The verb of the first word of the command text, looked up again.
int firstverb() {
  int p = 1;
  const int len = gwork->cmdtextlen;
  while (p <= len && at(p) == ' ') ++p;
  int s = p;
  while (p <= len && isletter(at(p))) ++p;
  int n = p - s;
  if (!lookupwordlength(n)) return kNoVerb;
  char word[kVocabWordLen + 1];
  std::memset(word, ' ', kVocabWordLen);
  word[kVocabWordLen] = '\0';
  for (int i = 0; i < n; ++i) word[i] = upperc(at(s + i));
  return findverb(word);
}

// Parses and checks a span for a type without writing code; the tree stays
// on the scan chain for the enclosing compilation to release.
void checkspan(int start, int end, int type) {
  zexprnode* root = nullptr;
  parseexpr(start, end, &root);
  if (msgok()) checkexpr(root, type);
}

struct zfield {
  int start;
  int end;
};

// Fields of start..end at the separator marks: a field runs from its first
// position to the position before the next mark.
std::vector<zfield> splitfields(int start, int end) {
  std::vector<zfield> out;
  int p = start;
  while (p <= end) {
    int m = p;
    while (m <= end && gwork->sepmarks[m] == 0) ++m;
    out.push_back({p, m - 1});
    p = m + 1;
  }
  return out;
}

// Compiles field i (and, when it fails alone, field i joined with the next
// non-blank field) as a coordinate; *i moves to the last field used.
void compilepoint(const std::vector<zfield>& fields, size_t* i) {
  const zfield& f = fields[*i];
  const int32_t mark = gwork->compilepos;
  compileexpr(f.start, f.end, EXPR_COORD);
  if (msgok()) return;
  size_t j = *i + 1;
  while (j < fields.size() && !hasnonblank(fields[j].start, fields[j].end)) ++j;
  if (j >= fields.size()) return;
  forgetfailure();
  truncateicode(mark);
  compileexpr(f.start, fields[j].end, EXPR_COORD);
  if (msgok()) *i = j;
}

}  // namespace

// ---------------------------------------------------------------- entries

void compileexpr(int start, int end, int type) {
  compilenested(start, end, type);
  releasescan();
}

void compilenested(int start, int end, int type) {
  if (!msgok()) return;
  zexprnode* root = nullptr;
  parseexpr(start, end, &root);
  if (msgok()) checkexpr(root, type);
  if (msgok()) emittree(root);
}

void compilestatement(int type, int nameflag, int* computed, int* plain) {
  zwork_tag* w = gwork;
  *plain = 1;
  *computed = 0;
  if (!msgok()) return;
  int len = w->cmdtextlen;
  int first = 1;
  while (first <= len && at(first) == ' ') ++first;
  while (len >= first && at(len) == ' ') --len;
  if (nameflag) {
    int b = 0;
    findbracket(first, len, &b);
    if (b <= len) {
      *computed = 1;
      emitcomputedname(first, len);
      if (type == kKindStatement) {
        emitop(kOpRunText);
      } else if (type == kKindLogical) {
        emitop(kOpEvalLogical);
      } else {
        emitop(kOpEvalText);
        emitop(kOpPack);
      }
      return;
    }
  }
  if (type == kKindStatement) {
    nextword();
    lookupverb();
    if (!msgok()) return;
    clearlocalnames();
    compilekeywords();
    return;
  }
  *plain = 0;
  const int32_t mark = w->compilepos;
  compileexpr(first, len, type);
  if (type == kKindLogical && msgis("UIDINV")) {
    forgetfailure();
    truncateicode(mark);
    compileexpr(first, len, EXPR_INT);
  }
}

void compileexprtext(const char* text, int length, uint8_t* code, int* codelen, int type) {
  zwork_tag* w = gwork;
  *codelen = 0;
  std::memset(code, 0, kExprCodeSize);
  if (!msgok()) return;
  if (length < 0) length = 0;
  // The text goes through the command text buffer, which holds 4,095
  // characters.
  if (length > kInputLineSize) {
    setmsg("UITBUF");
    return;
  }
  if (text != nullptr && std::memchr(text, '[', static_cast<size_t>(length)) != nullptr) {
    setmsg("UITUSE");
    return;
  }
  // Kept here rather than in the work record's one saved line, so that an
  // evaluation made while a saved line is pending does not lose it.
  std::string savedtext(w->cmdtext, static_cast<size_t>(w->cmdtextlen > 0 ? w->cmdtextlen : 0));
  const int16_t savedlen = w->cmdtextlen;
  const zcompilepos savedpos = savecompilepos();

  if (length > 0) std::memcpy(w->cmdtext, text, static_cast<size_t>(length));
  w->cmdtextlen = static_cast<int16_t>(length);
  // Compile into memory code past whatever is in use there, starting a page
  // early enough that the code cannot straddle two pages.
  if (w->compilefilecode != 0 || w->compilepage < kCodePageFirst || w->compilepage > kCodePageLast)
    startmemorycode();
  if (kBlockSize - w->compileoffset < kExprCodeSize && w->compilepage < kCodePageLast) {
    ++w->compilepage;
    w->compileoffset = 0;
    w->compilepos = (w->compilepos / kBlockSize + 1) * kBlockSize;
    w->prevoffset = 0;
    w->prevpos = w->compilepos;
  }
  const int16_t page = w->compilepage;
  const int16_t offset = w->compileoffset;
  const int32_t begin = w->compilepos;
  int computed = 0, plain = 0;
  compilestatement(type, 0, &computed, &plain);
  if (msgok()) {
    const int32_t n = w->compilepos - begin;
    if (n > kExprCodeSize - 1 || w->compilepage != page) {
      setmsg("EXPLNG");
    } else {
      if (n > 0) std::memcpy(code, pagedata(page) + offset, static_cast<size_t>(n));
      code[n] = static_cast<uint8_t>(kOpEnd);
      *codelen = n + 1;
    }
  }
  restorecompilepos(savedpos);
  if (!savedtext.empty()) std::memcpy(w->cmdtext, savedtext.data(), savedtext.size());
  w->cmdtextlen = savedlen;
}

// ---------------------------------------------------------------- bracket scans

int hasnonblank(int from, int to) {
  for (int p = from; p <= to; ++p)
    if (at(p) != ' ') return 1;
  return 0;
}

void findbracket(int from, int to, int* pos) {
  *pos = to + 1;
  for (int p = from; p <= to; ++p) {
    unsigned char c = static_cast<unsigned char>(at(p));
    if (isleadbyte(c)) {
      ++p;
      continue;
    }
    if (c == '[') {
      *pos = p;
      return;
    }
    bool quote = c == '\'' || c == '"';
    if (c == '`') quote = p != to && !(p > 1 && (isdigitc(at(p - 1)) || at(p - 1) == ':'));
    if (quote) {
      int q = p;
      const bool wasok = msgok();
      skipquoted(gwork->cmdtext, to, &q);
      if (!msgok()) {
        // An unterminated quote holds no bracket; the parser reports it.
        if (wasok) forgetfailure();
        return;
      }
      p = q;
    }
  }
}

void matchbracket(int open, int end, int* pos) {
  int depth = 1;
  int p = open + 1;
  for (; p <= end; ++p) {
    unsigned char c = static_cast<unsigned char>(at(p));
    if (isleadbyte(c)) {
      ++p;
      continue;
    }
    if (c == '\'' || c == '"' || (c == '`' && p != end && !(isdigitc(at(p - 1)) || at(p - 1) == ':'))) {
      int q = p;
      skipquoted(gwork->cmdtext, end, &q);
      if (!msgok()) {
        forgetfailure();
        break;
      }
      p = q;
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']' && --depth == 0) {
      *pos = p;
      return;
    }
  }
  *pos = p > end ? end : p;
  setmsgat("UITCLO", *pos);
}

void checkcomputednames(int first, int* valid) {
  const int verb = firstverb();
  *valid = verb != VERB_ISET ? 1 : 0;
  const int len = gwork->cmdtextlen;
  int b = first;
  while (*valid && b <= len && msgok()) {
    int close = 0;
    matchbracket(b, len, &close);
    if (!msgok()) {
      forgetfailure();
      *valid = 0;
      break;
    }
    checkspan(b + 1, close - 1, EXPR_BYTE);
    if (!msgok()) {
      forgetfailure();
      *valid = 0;
    }
    if (b >= 5) {
      char t[4] = {upperc(at(b - 4)), upperc(at(b - 3)), upperc(at(b - 2)), upperc(at(b - 1))};
      if (std::memcmp(t, "#DCA", 4) == 0) *valid = 0;
    }
    if (b > 1 && at(b - 1) == '.') *valid = 0;
    if (b > 1 && at(b - 1) == ':' && verb != VERB_MPROMPT) *valid = 0;
    if (!*valid) break;
    findbracket(close + 1, len, &b);
  }
}

// ---------------------------------------------------------------- composite values

void compileintandtextlist(int start, int end) {
  if (!msgok()) return;
  if (end < start) {
    setmsgat("UIDMIS", start);
    return;
  }
  int count = 0;
  for (const zfield& f : splitfields(start, end)) {
    if (!hasnonblank(f.start, f.end)) continue;
    if (count == 4) {
      setmsgat("UIDSUR", f.start);
      return;
    }
    compileexpr(f.start, f.end, count % 2 == 0 ? EXPR_BYTE : EXPR_TEXT);
    if (!msgok()) return;
    ++count;
  }
  if (count == 2 || count == 3) setmsgat("UIDMIS", end);
}

void compilecoordlist(int start, int end, int expected, int* count) {
  *count = 0;
  if (!msgok()) return;
  std::vector<zfield> fields = splitfields(start, end);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!hasnonblank(fields[i].start, fields[i].end)) continue;
    ++*count;
    compilepoint(fields, &i);
    if (!msgok()) return;
  }
  if (expected > 0 && *count < expected) setmsgat("UIDMIS", end);
  else if (expected > 0 && *count > expected) setmsgat("UIDSUR", end);
}

void compilevaluelist(int start, int end, int type, int* count) {
  *count = 0;
  if (!msgok()) return;
  for (const zfield& f : splitfields(start, end)) {
    if (!hasnonblank(f.start, f.end)) continue;
    compileexpr(f.start, f.end, type);
    if (!msgok()) return;
    ++*count;
  }
}

void compilepathsegments(int start, int end) {
  if (!msgok()) return;
  std::vector<zfield> fields = splitfields(start, end);
  size_t i = 0;
  auto nextvalue = [&]() {
    while (i < fields.size() && !hasnonblank(fields[i].start, fields[i].end)) ++i;
    return i < fields.size();
  };
  if (!nextvalue()) {
    setmsgat("UIDMIS", end);
    return;
  }
  compilepoint(fields, &i);
  if (!msgok()) return;
  ++i;
  static const char* const words[6] = {"LEFTTO", "RIGHTTO", "LINETO", "ARCTHRO", "FOLARC", "FOLARCN"};
  int segments = 0;
  while (nextvalue()) {
    int s = fields[i].start, e = fields[i].end;
    while (at(s) == ' ') ++s;
    while (at(e) == ' ') --e;
    int code = 0;
    for (int k = 0; k < 6 && code == 0; ++k) {
      int n = static_cast<int>(std::strlen(words[k]));
      if (e - s + 1 != n) continue;
      bool same = true;
      for (int j = 0; j < n && same; ++j) same = upperc(at(s + j)) == words[k][j];
      if (same) code = k + 1;
    }
    if (code == 0) {
      setmsgat("UIDINV", s);
      return;
    }
    ++i;
    if (!nextvalue()) {
      setmsgat("UIDMIS", end);
      return;
    }
    emitint(code);
    if (code == 5 || code == 6) {
      compileexpr(fields[i].start, fields[i].end, EXPR_REF);
    } else {
      compilepoint(fields, &i);
    }
    if (!msgok()) return;
    ++i;
    if (code >= 4) {
      if (!nextvalue()) {
        setmsgat("UIDMIS", end);
        return;
      }
      compilepoint(fields, &i);
      if (!msgok()) return;
      ++i;
    }
    ++segments;
  }
  if (segments == 0) setmsgat("UIDMIS", end);
}

void compileassignlist(int start, int end) {
  if (!msgok()) return;
  if (end < start) {
    setmsgat("UIDMIS", start);
    return;
  }
  int p = start;
  while (p <= end && msgok()) {
    if (at(p) == ' ') {
      ++p;
      continue;
    }
    // One item: up to the next blank outside quotes.
    int s = p, eq = 0;
    char quote = 0;
    for (; p <= end; ++p) {
      char c = at(p);
      if (isleadbyte(static_cast<unsigned char>(c)) && p < end) {
        ++p;
        continue;
      }
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (isquote(c)) quote = c;
      else if (c == ' ') break;
      else if (c == '=' && eq == 0) eq = p;
    }
    int e = p - 1;
    if (eq == 0) {
      setmsgat("UIDINV", s);
      return;
    }
    if (eq == s) {
      setmsgat("UIDMIS", s);
      return;
    }
    uint8_t computed = 0;
    zvarname name{};
    scanvarleaf(s, eq - 1, &computed, &name);
    if (!msgok()) return;
    emitassigntarget(s, eq - 1, computed, &name);
    if (!msgok()) return;
    compileexpr(eq + 1, e, name.kind == VARKIND_TEXT ? EXPR_TEXT : EXPR_NUM);
  }
}

void compilexyvalue(int start, int end, int basecode, int* code) {
  if (!msgok()) return;
  int s = start;
  while (s <= end && at(s) == ' ') ++s;
  if (s + 1 <= end && (upperc(at(s)) == 'X' || upperc(at(s)) == 'Y') && at(s + 1) == ' ') {
    *code = upperc(at(s)) == 'X' ? basecode : basecode + 1;
    compileexpr(s + 2, end, EXPR_NUM);
    return;
  }
  compileexpr(start, end, EXPR_COORD);
}

// ---------------------------------------------------------------- item lists

namespace {

constexpr int kMaxItemEntries = 800;
constexpr float kOpenUpper = 1e11f;

struct zitementry {
  int start, end;          // the entry's text
  int secstart, secend;    // section part (secend < secstart: none)
  int itemstart, itemend;  // item part
  int left = 1, right = 1;
};

bool samesection(const zitementry& a, const zitementry& b) {
  int la = a.secend - a.secstart + 1, lb = b.secend - b.secstart + 1;
  if (la < 0) la = 0;
  if (lb < 0) lb = 0;
  if (la != lb) return false;
  for (int i = 0; i < la; ++i)
    if (upperc(at(a.secstart + i)) != upperc(at(b.secstart + i))) return false;
  return true;
}

void recorditem(float low, float high) {
  if (!gwork->analysismode) return;
  zitemrecord& r = gitemrecord;
  if (r.itemcount >= kMaxRecordedItems) return;  // the table keeps the first ones
  auto number = [](float v) {
    // An item known only at run time has no number yet: it is noted as -99,
    // which no item carries.
    if (std::isnan(v)) return int16_t{-99};
    double x = std::round(static_cast<double>(v) * 100.0);
    if (x > 30000.0) x = 30000.0;
    if (x < -30000.0) x = -30000.0;
    return static_cast<int16_t>(x);
  };
  r.firstitem[r.itemcount] = number(low);
  r.lastitem[r.itemcount] = high >= kOpenUpper ? int16_t{30000} : number(high);
  ++r.itemcount;
}

// The value of a checked literal item, for the recording; nan when the value
// is only known at run time.
float literalvalue(const zexprnode* n) {
  while (n != nullptr && (n->kind == EXPR_BRACKET || n->kind == EXPR_REF)) n = n->kind == EXPR_REF ? n->operand[1] : n->operand[0];
  if (n == nullptr) return NAN;
  if (n->kind == EXPR_NUMBER || n->kind == EXPR_BYTE || n->kind == EXPR_INT || n->kind == EXPR_CENT) return n->value.number;
  return NAN;
}

// Compiles one item value (hundredths) and returns its literal value.
float compilecent(int start, int end) {
  zexprnode* root = nullptr;
  parseexpr(start, end, &root);
  if (msgok()) checkexpr(root, EXPR_CENT);
  float v = msgok() ? literalvalue(root) : NAN;
  if (msgok()) emittree(root);
  return v;
}

// The item part of a reference entry. A bracketed list names its section
// first and then items of that section; otherwise the part is one
// reference. *secstart/*secend receive the section span found (unchanged
// when none); *ownmarkers is cleared when the list writes its own range
// markers; *value the literal value of a single item.
void compilerefvalue(int start, int end, int* secstart, int* secend, bool* ownmarkers, float* value) {
  *ownmarkers = true;
  *value = NAN;
  int s = start, e = end;
  while (s <= e && at(s) == ' ') ++s;
  while (e >= s && at(e) == ' ') --e;
  if (s <= e && at(s) == '(' && at(e) == ')') {
    // Split the inside at commas and blanks outside brackets and quotes.
    std::vector<zfield> vals;
    int depth = 0, vs = s + 1;
    for (int p = s + 1; p <= e; ++p) {
      char c = at(p);
      if (isleadbyte(static_cast<unsigned char>(c)) && p < e - 1) {
        ++p;
        continue;
      }
      if (isquote(c) && p < e) {
        int q = p;
        skipquoted(gwork->cmdtext, e - 1, &q);
        if (!msgok()) return;
        p = q;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && p < e) --depth;
      if (p == e || (depth == 0 && issep(c))) {
        if (hasnonblank(vs, p - 1)) vals.push_back({vs, p - 1});
        vs = p + 1;
      }
    }
    if (vals.size() >= 2) {
      zfield sec = vals[0];
      while (at(sec.start) == ' ') ++sec.start;
      while (at(sec.end) == ' ') --sec.end;
      checkspan(sec.start, sec.end, EXPR_PATH);
      if (!msgok()) return;
      *secstart = sec.start;
      *secend = sec.end;
      bool anyrange = false;
      for (size_t k = 1; k < vals.size(); ++k)
        for (int p = vals[k].start; p < vals[k].end; ++p)
          if (at(p) == '.' && at(p + 1) == '.') anyrange = true;
      const size_t last = vals.size() - 1;
      *ownmarkers = vals.size() == 2 && !anyrange;
      for (size_t k = 1; k <= last && msgok(); ++k) {
        int a = vals[k].start, b = vals[k].end;
        while (at(a) == ' ') ++a;
        while (at(b) == ' ') --b;
        int dots = 0;
        for (int p = a; p < b; ++p)
          if (at(p) == '.' && at(p + 1) == '.') {
            dots = p;
            break;
          }
        if (dots == 0) {
          float v = compilecent(a, b);
          if (!*ownmarkers || k != last) {
            emitop(kOpDupNumber);
            recorditem(v, v);
          } else {
            *value = v;
          }
        } else if (dots == a) {
          emitop(kOpPush0);
          float v = compilecent(a + 2, b);
          recorditem(0, v);
        } else if (dots + 1 == b) {
          float v = compilecent(a, dots - 1);
          emitop(kOpPushHuge);
          recorditem(v, kOpenUpper);
        } else {
          float v1 = compilecent(a, dots - 1);
          float v2 = compilecent(dots + 2, b);
          recorditem(v1, v2);
        }
        if (k != last) emitnamespan(sec.end, sec.start, 1);
      }
      releasescan();
      return;
    }
  }
  zexprnode* root = nullptr;
  parseexpr(start, end, &root);
  if (msgok()) checkexpr(root, EXPR_REF);
  if (msgok()) {
    zexprnode* ref = root;
    while (ref != nullptr && ref->kind == EXPR_BRACKET) ref = ref->operand[0];
    if (ref != nullptr && ref->kind == EXPR_REF) {
      *value = literalvalue(ref->operand[1]);
      emittree(ref->operand[1]);
      const zexprnode* sec = ref->operand[0];
      const zexprnode* val = ref->operand[1];
      if (sec != nullptr && sec->end >= sec->start && sec->start > 0 &&
          (val == nullptr || sec->start != val->start)) {
        *secstart = sec->start;
        *secend = sec->end;
      }
    } else {
      *value = literalvalue(root);
      emittree(root);
    }
  }
  releasescan();
}

// Notes an item-list reference whose section part names an "O<n>" or "S:"
// section (analysis mode, references only).
void recordlistref(const zitementry& en, int16_t before) {
  zitemrecord& r = gitemrecord;
  int s = en.secstart, e = en.secend;
  bool keep = false;
  int handle = 0;
  if (e >= s) {
    if (at(s) == ':') ++s;
    if (s <= e && upperc(at(s)) == 'O' && s < e) {
      keep = true;
      for (int p = s + 1; p <= e; ++p) {
        if (!isdigitc(at(p))) keep = false;
        else if (handle < 3276) handle = handle * 10 + (at(p) - '0');
      }
    } else if (s < e && upperc(at(s)) == 'S' && at(s + 1) == ':') {
      keep = true;
    }
  }
  for (int i = 0; keep && i < r.refcount; ++i)
    if (r.refstart[i] == s) keep = false;
  if (keep && r.refcount < kMaxRecordedListRefs) {
    int i = r.refcount++;
    r.refhandle[i] = static_cast<int16_t>(handle);
    r.refstart[i] = static_cast<int16_t>(s);
    r.refend[i] = static_cast<int16_t>(e);
    r.refbefore[i] = before;
    r.refafter[i] = r.itemcount;
  } else {
    r.itemcount = before;
  }
}

}  // namespace

void compileitemlist(int start, int end, int type) {
  if (!msgok()) return;
  const bool refs = type == EXPR_REF;
  const int len = gwork->cmdtextlen;
  // ".." marks outside round brackets.
  std::vector<uint8_t> dots(static_cast<size_t>(end + 2 > 0 ? end + 2 : 1), 0);
  int depth = 0;
  for (int p = start; p < end; ++p) {
    char c = at(p);
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (depth <= 0 && c == '.' && at(p + 1) == '.') dots[p] = 1;
  }
  auto endsentry = [&](int p) {
    if (dots[p]) return true;
    if (p > len || gwork->sepmarks[p] == 0) return false;
    return !refs || at(p) == ' ';
  };

  std::vector<zitementry> en;
  int p = start;
  int pendingkind = 0;  // kind of the ".." met since the last entry
  bool dotsseen = false;
  while (p <= end) {
    char c = at(p);
    if (dots[p]) {
      char c1 = p > start ? at(p - 1) : ' ';
      char c2 = p + 2 <= end ? at(p + 2) : ' ';
      int kind;
      if (dotsseen) {
        kind = 6;  // "..", separators, then another ".."
      } else if (!issep(c1)) {
        kind = issep(c2) ? 2 : 4;
      } else if (!issep(c2) || c1 == ',') {
        kind = 3;
      } else {
        kind = c2 == ',' ? 2 : 5;
      }
      pendingkind = kind;
      dotsseen = true;
      if (!en.empty()) en.back().right = kind;
      p += 2;
      continue;
    }
    if (issep(c)) {
      ++p;
      continue;
    }
    if (en.size() >= static_cast<size_t>(kMaxItemEntries)) {
      setmsgat("EXPLNG", p);
      return;
    }
    zitementry e{};
    e.start = p;
    int q = p;
    while (q <= end && (q == p || !endsentry(q))) {
      if (at(q) == '(') {
        int d = 0;
        for (; q <= end; ++q) {
          if (at(q) == '(') ++d;
          if (at(q) == ')' && --d == 0) break;
        }
        if (q > end) break;
      }
      ++q;
    }
    int last = q - 1;
    while (last > p && at(last) == ' ') --last;
    if (last > p && at(last) == ',') --last;
    while (last > p && at(last) == ' ') --last;
    e.end = last;
    e.left = dotsseen ? pendingkind : 1;
    e.right = 1;
    e.secstart = 1;
    e.secend = 0;
    e.itemstart = e.start;
    e.itemend = e.end;
    if (refs) {
      int comma = 0, d = 0;
      for (int k = e.start; k <= e.end; ++k) {
        if (at(k) == '(') ++d;
        else if (at(k) == ')') --d;
        else if (at(k) == ',' && d == 0) comma = k;
      }
      if (comma > 0) {
        int s1 = e.start, s2 = comma - 1;
        while (s1 <= s2 && at(s1) == ' ') ++s1;
        while (s2 >= s1 && at(s2) == ' ') --s2;
        e.secstart = s1;
        e.secend = s2;
        e.itemstart = comma + 1;
        for (const zitementry& prev : en)
          if (samesection(prev, e)) {
            e.secstart = prev.secstart;
            e.secend = prev.secend;
            break;
          }
      }
    }
    en.push_back(e);
    dotsseen = false;
    pendingkind = 0;
    p = q;
  }
  if (en.empty()) {
    setmsgat("UIDMIS", end);
    return;
  }
  // Normalising the joints.
  for (size_t i = 1; i < en.size(); ++i) {
    zitementry& prev = en[i - 1];
    zitementry& cur = en[i];
    const bool prevok = prev.left != 3 && prev.left != 4 && prev.left != 6;
    const bool curok = cur.right != 2 && cur.right != 4 && cur.right != 6;
    bool ok = true;
    switch (cur.left) {
      case 2:
        ok = prevok;
        if (ok) cur.left = 1;
        break;
      case 3:
        ok = curok;
        if (ok) prev.right = 1;
        break;
      case 4:
        ok = prevok && curok;
        if (ok && refs && !samesection(prev, cur)) {
          setmsgat("UIRERR", cur.end + 1);
          return;
        }
        break;
      case 5:
        if (prev.left != 1) {
          prev.right = 1;
          cur.left = 3;
        } else if (samesection(prev, cur)) {
          prev.right = 4;
          cur.left = 4;
        } else {
          prev.right = 2;
          cur.left = 1;
        }
        break;
      case 6:
        ok = prevok && curok;
        if (ok) {
          prev.right = 2;
          cur.left = 3;
        }
        break;
      default:
        break;
    }
    if (!ok) {
      setmsgat("UIRERR", cur.end + 1);
      return;
    }
  }
  if (en.front().left > 1) en.front().left = 3;
  if (en.back().right > 1) en.back().right = 2;

  // Writing every item as a pair (lower end, upper end).
  auto writevalue = [&](zitementry& e, bool* ownmarkers) -> float {
    *ownmarkers = true;
    if (!refs) {
      zexprnode* root = nullptr;
      parseexpr(e.itemstart, e.itemend, &root);
      if (msgok()) checkexpr(root, type);
      float v = msgok() ? literalvalue(root) : NAN;
      if (msgok()) emittree(root);
      releasescan();
      return v;
    }
    float v = NAN;
    compilerefvalue(e.itemstart, e.itemend, &e.secstart, &e.secend, ownmarkers, &v);
    return v;
  };
  const zitementry* prevwritten = nullptr;
  for (size_t i = 0; i < en.size() && msgok(); ++i) {
    zitementry& e = en[i];
    const int16_t before = gitemrecord.itemcount;
    bool own = true;
    zitementry* secentry = &e;
    if (e.right != 1) {
      float v1 = writevalue(e, &own);
      if (!msgok()) return;
      if (e.right == 2 || i + 1 >= en.size()) {
        emitop(kOpPushHuge);
        if (own) recorditem(v1, kOpenUpper);
      } else {
        bool own2 = true;
        float v2 = writevalue(en[i + 1], &own2);
        if (own) recorditem(v1, v2);
        ++i;
        secentry = &en[i];
      }
    } else {
      if (e.left == 3) emitop(kOpPush0);
      float v = writevalue(e, &own);
      if (!msgok()) return;
      if (own) {
        if (e.left != 3 && e.left != 0) {
          emitop(kOpDupNumber);
          recorditem(v, v);
        } else {
          recorditem(0, v);
        }
      }
    }
    if (!msgok()) return;
    if (refs) {
      const zitementry& s = *secentry;
      const int slen = s.secend - s.secstart + 1;
      if (slen <= 0) {
        emitop(kOpPushEmptyText);
      } else if (prevwritten != nullptr && slen > 2 && samesection(*prevwritten, s)) {
        emitstar();
      } else {
        emitnamespan(s.secend, s.secstart, 1);
      }
      prevwritten = &s;
      if (gwork->analysismode) recordlistref(s, before);
    }
  }
}

void compilesectionrange(int start, int end) {
  if (!msgok()) return;
  int s = start, e = end;
  while (s <= e && at(s) == ' ') ++s;
  while (e >= s && at(e) == ' ') --e;
  // The word after the value: ALL or EMPTY take every section.
  const int len = gwork->cmdtextlen;
  int w = end + 1;
  while (w <= len && at(w) == ' ') ++w;
  int we = w;
  while (we <= len && isletter(at(we))) ++we;
  auto wordis = [&](const char* word) {
    int n = static_cast<int>(std::strlen(word));
    if (we - w != n) return false;
    for (int i = 0; i < n; ++i)
      if (upperc(at(w + i)) != word[i]) return false;
    return true;
  };
  if (wordis("ALL") || wordis("EMPTY")) {
    if (s > e) emitop(kOpPushEmptyText);
    else compileexpr(s, e, EXPR_PATH);
    emitop(kOpPushEmptyText);
    emitop(kOpPushEmptyText);
    return;
  }
  if (s > e) {
    setmsgat("UIDMIS", start);
    return;
  }
  int dd = 0;
  for (int p = s; p < e; ++p)
    if (at(p) == '.' && at(p + 1) == '.') {
      dd = p;
      break;
    }
  if (dd == s && dd + 1 == e) {
    setmsgat("UIDMIS", e);
    return;
  }
  // Each side: an optional prefix up to its last ":" or "^", then the name.
  struct side {
    int s, e;        // the whole side
    int prefixend;   // last ":" or "^", 0 when none
  };
  auto readside = [&](int a, int b) {
    side r{a, b, 0};
    for (int p = a; p <= b; ++p)
      if (at(p) == ':' || at(p) == '^') r.prefixend = p;
    return r;
  };
  side lo = readside(s, dd > 0 ? dd - 1 : e);
  side hi{1, 0, 0};
  if (dd > 0) hi = readside(dd + 2, e);
  if (dd > 0 && lo.prefixend > 0 && hi.prefixend > 0) {
    int l1 = lo.prefixend - lo.s + 1, l2 = hi.prefixend - hi.s + 1;
    for (int i = 0; i < l1 && i < l2; ++i)
      if (upperc(at(lo.s + i)) != upperc(at(hi.s + i))) {
        setmsgat("UIRERR", hi.s + i);
        return;
      }
    if (l1 != l2) {
      setmsgat("UIRERR", e);
      return;
    }
  }
  // The prefix: the lower side's, else the upper side's.
  if (lo.prefixend > 0) compileexpr(lo.s, lo.prefixend, EXPR_PATH);
  else if (dd > 0 && hi.prefixend > 0) compileexpr(hi.s, hi.prefixend, EXPR_PATH);
  else emitop(kOpPushEmptyText);
  int ls = lo.prefixend > 0 ? lo.prefixend + 1 : lo.s;
  if (ls <= lo.e && hasnonblank(ls, lo.e)) compileexpr(ls, lo.e, EXPR_SEC);
  else emitop(kOpPushEmptyText);
  if (dd > 0) {
    int hs = hi.prefixend > 0 ? hi.prefixend + 1 : hi.s;
    if (hs <= hi.e && hasnonblank(hs, hi.e)) compileexpr(hs, hi.e, EXPR_SEC);
    else emitop(kOpPushEmptyText);
  }
}
