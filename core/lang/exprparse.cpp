// Expression parse tree and parser.
#include "core/lang/exprparse.h"

#include <cstring>
#include <new>

#include "core/lang/codegen.h"
#include "core/lang/exprtype.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

// Released nodes wait here for reuse; the list only grows until shutdown.
zexprnode* gexprfree = nullptr;
// The pool's bounds. The parses of one statement (from startexprbudget on)
// take at most kMaxScanNodes nodes: a line of 4,095 characters needs far fewer, and only
// computed names nested many deep (each bracket tried as a number and again
// as a text) would take more, without end. At most kKeptFreeNodes stay
// pooled between statements, so that one such line leaves nothing behind.
constexpr int kMaxScanNodes = 16384;
constexpr int kKeptFreeNodes = 8192;
int gscancount = 0;  // nodes on the scan chain
int gscanbase = 0;   // of them, taken before the statement being compiled
int gfreecount = 0;

inline unsigned char at(int p) { return static_cast<unsigned char>(gwork->cmdtext[p - 1]); }
inline bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isdigitch(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isletter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isquote(unsigned char c) { return c == '\'' || c == '"'; }

// Characters that may continue a name.
inline bool isnamechar(unsigned char c) {
  return isletter(c) || isdigitch(c) || c == '#' || c == '$' || c == '&' || c == '.' || c == '^' ||
         c == '_' || c == '`';
}

// A character after a blank inside brackets that starts a further value.
inline bool startsvalue(unsigned char c) {
  return isletter(c) || isdigitch(c) || c == '.' || c == '$' || c == '&' || c == '#' || c == '^' ||
         c == '_' || c == '`' || isquote(c);
}

// Precedence of a node or token: the code itself, with "-" counted as "+"
// and "/" as "*".
inline int precedence(int kind) {
  if (kind == OP_SUB) return OP_ADD;
  if (kind == OP_DIV) return OP_MULT;
  return kind;
}

inline bool isbinarytoken(int k) {
  return k == EXPR_SEPARATOR || k == OP_OR || k == OP_AND || (k >= OP_EQ && k <= OP_GE) ||
         k == OP_TEXTVAL || (k >= OP_ADD && k <= OP_DIV);
}

// Attaches a node as the next operand of the current node.
void attach(zexprnode* current, zexprnode* node) {
  if (current->count == 1 || current->operand[0] == nullptr)
    current->operand[0] = node;
  else
    current->operand[1] = node;
  node->parent = current;
}

bool wordis(int start, int end, const char* word) {
  const int n = static_cast<int>(std::strlen(word));
  if (end - start + 1 != n) return false;
  for (int i = 0; i < n; ++i) {
    unsigned char c = at(start + i);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - ('a' - 'A'));
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

// The tree walk behind iscanexprnode: the arguments of a function whose
// arguments stay in the separator chain, in written order.
int readchain(zexprnode* node, zexprnode* args[kExprOperands]) {
  zexprnode* items[kExprOperands];
  int n = 0;
  // The chain is left-nested: separator(separator(a, b), c). Walk down the
  // left edge, then collect the right operands back up.
  zexprnode* s = node->operand[0];
  int depth = 0;
  while (s != nullptr && s->kind == EXPR_SEPARATOR && s->operand[0] != nullptr) {
    s = s->operand[0];
    ++depth;
  }
  if (s != nullptr && n < kExprOperands) items[n++] = s;
  for (int d = 0; d < depth && s != nullptr; ++d) {
    s = s->parent;
    if (s != nullptr && s->operand[1] != nullptr && n < kExprOperands) items[n++] = s->operand[1];
  }
  for (int i = 0; i < n; ++i) args[i] = items[i];
  return n;
}

}  // namespace

// ---------------------------------------------------------------- node pool

void newexprnode(zexprnode** out) {
  if (gwork->exprscan == nullptr) gscancount = gscanbase = 0;
  if (gscancount - gscanbase >= kMaxScanNodes) {
    *out = nullptr;
    setmsg("EXPLNG");
    return;
  }
  zexprnode* node = gexprfree;
  if (node != nullptr) {
    gexprfree = node->next;
    --gfreecount;
  } else {
    node = new (std::nothrow) zexprnode{};
    if (node == nullptr) {
      *out = nullptr;
      setmsg("EXPLNG");
      return;
    }
  }
  node->count = 0;
  for (auto& op : node->operand) op = nullptr;
  node->parent = nullptr;
  node->start = 0;
  node->end = 0;
  node->computed = 0;
  node->next = gwork->exprscan;
  gwork->exprscan = node;
  ++gscancount;
  *out = node;
}

void startexprbudget() {
  if (gwork->exprscan == nullptr) gscancount = 0;
  gscanbase = gscancount;
}

void releasescan() {
  zexprnode* chain = gwork->exprscan;
  gwork->exprscan = nullptr;
  gscancount = gscanbase = 0;
  if (chain == nullptr) return;
  // The chain goes back in front of the pool as it is, up to the bound;
  // the nodes past it are freed.
  zexprnode* rest = chain;
  if (gfreecount < kKeptFreeNodes) {
    zexprnode* last = chain;
    int kept = 1;
    while (last->next != nullptr && gfreecount + kept < kKeptFreeNodes) {
      last = last->next;
      ++kept;
    }
    rest = last->next;
    last->next = gexprfree;
    gexprfree = chain;
    gfreecount += kept;
  }
  while (rest != nullptr) {
    zexprnode* next = rest->next;
    delete rest;
    rest = next;
  }
}

void freeexprpool() {
  while (gexprfree != nullptr) {
    zexprnode* next = gexprfree->next;
    delete gexprfree;
    gexprfree = next;
  }
  gfreecount = 0;
}

void copyexprnode(const zexprnode* source, zexprnode* target) {
  target->kind = source->kind;
  target->count = source->count;
  for (int i = 0; i < kExprOperands; ++i) target->operand[i] = source->operand[i];
  target->start = source->start;
  target->end = source->end;
  target->computed = source->computed;
  target->value = source->value;
}

// ---------------------------------------------------------------- helpers

void skipquoted(const char* text, int length, int* pos) {
  const unsigned char q = static_cast<unsigned char>(text[*pos - 1]);
  int p = *pos + 1;
  while (p <= length) {
    const unsigned char c = static_cast<unsigned char>(text[p - 1]);
    if (isleadbyte(c) && p < length) {
      p += 2;
      continue;
    }
    if (c == q) {
      if (p < length && static_cast<unsigned char>(text[p]) == q) {
        p += 2;  // a doubled quote stands for one
        continue;
      }
      *pos = p;
      return;
    }
    ++p;
  }
  setmsgat("UIQMIS", length);
  *pos = length;
}

void scanexprname(uint8_t allowcolon, int* end, int* pos) {
  const int e = *end;
  int p = *pos;
  int nest = 0;
  // The first character is taken as it is; a first "[" opens a bracketed part.
  unsigned char c = at(p);
  if (c == '[') {
    nest = 1;
  } else if (isleadbyte(c) && p < e) {
    ++p;
  }
  while (p < e) {
    c = at(p + 1);
    if (nest > 0) {
      if (isleadbyte(c) && p + 1 < e) {
        p += 2;
        continue;
      }
      if (c == '[') ++nest;
      if (c == ']') --nest;
      ++p;
      continue;
    }
    if (c == '[') {
      nest = 1;
      ++p;
      continue;
    }
    if (isnamechar(c) || (allowcolon && (c == ':' || c == '/'))) {
      ++p;
      continue;
    }
    break;
  }
  *pos = p;
}

void rotateandor(zexprnode* sep, zexprnode** current) {
  zexprnode* orn = sep->operand[0];
  zexprnode* x = orn->operand[0];
  zexprnode* y = orn->operand[1];
  sep->kind = OP_OR;
  sep->operand[0] = x;
  if (x != nullptr) x->parent = sep;
  sep->operand[1] = orn;
  orn->parent = sep;
  orn->kind = OP_AND;
  orn->count = 2;
  orn->operand[0] = y;
  if (y != nullptr) y->parent = orn;
  orn->operand[1] = nullptr;
  *current = orn;
}

void spreadoperands(zexprnode* node, int n) {
  if (n < 2 || n > kExprOperands) return;
  if (node->operand[n - 1] != nullptr) return;
  zexprnode* args[kExprOperands] = {};
  // Arguments from the last to the first, walking the left edge of the chain.
  zexprnode* s = node->operand[0];
  for (int i = n - 1; i > 0; --i) {
    if (s == nullptr || s->kind != EXPR_SEPARATOR) return;
    args[i] = s->operand[1];
    s = s->operand[0];
  }
  args[0] = s;
  node->count = static_cast<int16_t>(n);
  for (int i = 0; i < n; ++i) {
    node->operand[i] = args[i];
    if (args[i] != nullptr) args[i]->parent = node;
  }
}

void wrapexprnode(zexprnode* node, int kind) {
  zexprnode* copy = nullptr;
  newexprnode(&copy);
  if (copy == nullptr) return;
  copyexprnode(node, copy);
  copy->parent = node;
  for (auto* op : copy->operand)
    if (op != nullptr) op->parent = copy;
  node->kind = kind;
  node->count = 1;
  node->operand[0] = copy;
  for (int i = 1; i < kExprOperands; ++i) node->operand[i] = nullptr;
  node->computed = 0;
}

void makerefpair(zexprnode* node) {
  zexprnode* name = nullptr;
  zexprnode* copy = nullptr;
  newexprnode(&name);
  newexprnode(&copy);
  if (name == nullptr || copy == nullptr) return;
  name->kind = EXPR_NAME;
  name->start = node->start;
  name->end = 0;  // no section text: the empty name
  name->parent = node;
  copyexprnode(node, copy);
  copy->parent = node;
  for (auto* op : copy->operand)
    if (op != nullptr) op->parent = copy;
  node->kind = EXPR_REF;
  node->count = 2;
  node->operand[0] = name;
  node->operand[1] = copy;
  for (int i = 2; i < kExprOperands; ++i) node->operand[i] = nullptr;
  node->computed = 0;
}

namespace {
void extentof(const zexprnode* node, int* start, int* end, int guard) {
  if (node == nullptr || guard > 4096) return;
  if (node->start > 0 && node->start < *start) *start = node->start;
  if (node->end > *end) *end = node->end;
  for (const auto* op : node->operand) extentof(op, start, end, guard + 1);
}

}  // namespace

size_t opaquepartend(const char* text, size_t len, size_t i, bool pairs) {
  auto byte = [text](size_t k) { return static_cast<unsigned char>(text[k]); };
  auto pairat = [&](size_t k) { return pairs && isleadbyte(byte(k)) && k + 1 < len; };
  const unsigned char q = byte(i);
  if (q == '[') {
    int nest = 1;
    for (size_t r = i + 1; r < len; ++r) {
      if (pairat(r)) {
        ++r;
        continue;
      }
      if (byte(r) == '[') ++nest;
      if (byte(r) == ']' && --nest == 0) return r;
    }
    return len;
  }
  if (!isquote(q)) {
    if (q != '`' || i + 1 >= len) return i;
    if (i > 0) {
      const unsigned char before = byte(i - 1);
      if (before == ':' || before == ']' || isnamechar(before) || (pairs ? isleadbyte(before) : before >= 0x80))
        return i;
    }
  }
  for (size_t r = i + 1; r < len; ++r) {
    if (pairat(r)) {
      ++r;
      continue;
    }
    if (byte(r) == q) return r;
  }
  return len;
}

void exprextent(const zexprnode* node, int* start, int* end) {
  int s = *start;
  int e = *end;
  if (s <= 0) s = 32767;
  extentof(node, &s, &e, 0);
  if (s == 32767) s = node->start > 0 ? node->start : 1;
  if (e < s) e = s;
  const int len = gwork->cmdtextlen;
  if (e > len) e = len;
  int opens = 0;
  int closes = 0;
  for (int p = s; p <= e; ++p) {
    const unsigned char c = at(p);
    if (isleadbyte(c) && p < e) {
      ++p;
      continue;
    }
    // A bracket inside a quoted text or a name is the text's, not the formula's.
    p = static_cast<int>(opaquepartend(gwork->cmdtext, static_cast<size_t>(e), static_cast<size_t>(p - 1), true)) + 1;
    if (c == '(') ++opens;
    if (c == ')') ++closes;
  }
  // More opening brackets: take in the closing ones that follow.
  while (closes < opens && e < len) {
    ++e;
    if (at(e) == ')') ++closes;
  }
  // More closing brackets: walk back, whole characters, for the opening ones.
  while (opens < closes && s > 1) {
    int q = 1;
    int prev = 1;
    while (q < s) {  // find the character start just before s
      prev = q;
      q += (isleadbyte(at(q)) && q + 1 < s) ? 2 : 1;
    }
    s = prev;
    if (at(s) == '(') ++opens;
  }
  *start = s;
  *end = e;
}

// ---------------------------------------------------------------- parser

void parseexpr(int start, int end, zexprnode** root) {
  *root = nullptr;
  gwork->errorcolumn = kExprPosNotSet;
  if (end > gwork->cmdtextlen) end = gwork->cmdtextlen;
  if (start < 1) start = 1;
  int first = start;
  while (first <= end && at(first) == ' ') ++first;
  if (first > end) {
    setmsgat("UIDMIS", start);
    return;
  }
  end = skipblanksback(gwork->cmdtext, first, end);

  zexprnode* top = nullptr;
  newexprnode(&top);
  if (top == nullptr) return;
  top->kind = EXPR_BRACKET;
  top->count = 1;
  top->start = static_cast<int16_t>(first);
  *root = top;

  zexprnode* current = top;
  int prevtok = EXPR_BRACKET;
  int depth = 0;
  bool expecting = true;
  unsigned char prevch = 0;
  int p = first;

  for (; p <= end && msgok(); ++p) {
    const unsigned char c = at(p);
    int tok;
    int tokstart = p;
    bool keepspan = false;  // a function call keeps its name's span
    int nameend = 0;
    if (c == ' ') {
      int q = p;
      while (q < end && at(q + 1) == ' ') ++q;
      const unsigned char next = q < end ? at(q + 1) : 0;
      bool separates;
      if (depth > 0) {
        separates = (prevtok == EXPR_NAME || prevtok == EXPR_TEXT || prevtok == EXPR_CLOSE) &&
                    next != 0 && startsvalue(next);
      } else {
        separates = !(prevtok == EXPR_SEPARATOR || (prevtok >= OP_OR && prevtok <= OP_GE) ||
                      next == ',' || next == '<' || next == '=' || next == '>');
      }
      p = q;
      tokstart = p;  // a run of blanks is one, at its last blank
      if (!separates) {
        prevch = ' ';
        continue;
      }
      tok = EXPR_SEPARATOR;
    } else if (c == ',') {
      tok = EXPR_SEPARATOR;
    } else if (c == '(') {
      ++depth;
      tok = EXPR_BRACKET;
    } else if (c == ')') {
      --depth;
      tok = EXPR_CLOSE;
      if (depth < 0) {
        setmsgat("UIDOPN", p);
        break;
      }
    } else if (c == '*') {
      tok = OP_MULT;
    } else if (c == '+') {
      tok = OP_ADD;
    } else if (c == '-') {
      tok = OP_SUB;
    } else if (c == '=') {
      tok = OP_EQ;
    } else if (c == '<') {
      if (p < end && at(p + 1) == '>') {
        tok = OP_NE;
        ++p;
      } else if (p < end && at(p + 1) == '=') {
        tok = OP_LE;
        ++p;
      } else {
        tok = OP_LT;
      }
    } else if (c == '>') {
      if (p < end && at(p + 1) == '=') {
        tok = OP_GE;
        ++p;
      } else {
        tok = OP_GT;
      }
    } else if ((c == '/' || c == ':') && !expecting) {
      tok = c == '/' ? OP_DIV : OP_TEXTVAL;
    } else if (isquote(c)) {
      skipquoted(gwork->cmdtext, end, &p);
      if (!msgok()) break;
      tok = EXPR_TEXT;
    } else if (c == '`' && p < end && (p == 1 || (!isdigitch(prevch) && prevch != ':'))) {
      skipquoted(gwork->cmdtext, end, &p);
      if (!msgok()) break;
      tok = EXPR_TEXT;
      keepspan = true;  // marks the backquote below
    } else {
      const uint8_t allow = (prevtok == OP_TEXTVAL || c == ':') ? 1 : 0;
      int e = end;
      scanexprname(allow, &e, &p);
      nameend = p;
      if (wordis(tokstart, p, "OR")) {
        tok = OP_OR;
      } else if (wordis(tokstart, p, "AND")) {
        tok = OP_AND;
      } else if (wordis(tokstart, p, "NOT")) {
        tok = OP_NOT;
      } else if (p < end && at(p + 1) == '(') {
        ++depth;
        tok = EXPR_BRACKET;
        ++p;  // the "(" belongs to the call
      } else {
        tok = EXPR_NAME;
      }
    }

    zexprnode* node = nullptr;
    newexprnode(&node);
    if (node == nullptr) break;
    node->kind = tok;
    node->start = static_cast<int16_t>(tokstart);
    node->value.words[0] = 0;
    node->value.words[1] = 0;
    if (tok == EXPR_TEXT) node->value.word = keepspan ? 1 : 0;
    if (tok == EXPR_BRACKET) {
      node->end = static_cast<int16_t>(nameend);  // 0 for a plain bracket group
    } else {
      node->end = static_cast<int16_t>(p);
    }
    prevch = at(p);

    if (expecting) {
      if (tok == EXPR_BRACKET || tok == OP_NOT || tok == OP_SUB || tok == OP_ADD) {
        if (tok == OP_SUB) node->kind = OP_USUB;
        if (tok == OP_ADD) node->kind = OP_UADD;
        node->count = 1;
        attach(current, node);
        current = node;
      } else if (tok == EXPR_NAME || tok == EXPR_TEXT) {
        attach(current, node);
        expecting = false;
      } else if (current->kind == EXPR_SEPARATOR && tok >= EXPR_SEPARATOR && tok <= OP_GE) {
        current->kind = tok;
        if (tok == OP_AND && current->operand[0] != nullptr && current->operand[0]->kind == OP_OR)
          rotateandor(current, &current);
      } else {
        setmsgat("UIDINV", p);
        break;
      }
    } else if (isbinarytoken(tok)) {
      node->count = 2;
      const int prec = precedence(tok);
      zexprnode* reached = current;
      while (reached->parent != nullptr && precedence(reached->kind) >= prec) reached = reached->parent;
      const int slot = (reached->count == 2 && reached->operand[1] != nullptr) ? 1 : 0;
      zexprnode* old = reached->operand[slot];
      node->operand[0] = old;
      if (old != nullptr) old->parent = node;
      reached->operand[slot] = node;
      node->parent = reached;
      current = node;
      expecting = true;
    } else if (tok == EXPR_CLOSE) {
      zexprnode* group = current;
      while (group != nullptr && group->kind != EXPR_BRACKET) group = group->parent;
      if (group == nullptr || group->parent == nullptr) {  // the root is no bracket to close
        setmsgat("UIDOPN", p);
        break;
      }
      int n = 1;
      for (zexprnode* s = group->operand[0]; s != nullptr && s->kind == EXPR_SEPARATOR; s = s->operand[0]) ++n;
      group->count = static_cast<int16_t>(n);
      if (group->end >= group->start) {
        int code = kNoFunction;
        findfunction(group->start, group->end, &code);
        group->kind = code;
      }
      current = group->parent;
    } else {
      setmsgat("UIDINV", p);
      break;
    }
    prevtok = tok;
  }

  if (msgok()) {
    if (depth > 0) {
      setmsgat("UIDCLO", end);
    } else if (current->operand[0] == nullptr || (current->count == 2 && current->operand[1] == nullptr)) {
      setmsgat("UIDMIS", end);
    }
  }
  if (!msgok() && gwork->errorcolumn == kExprPosNotSet) gwork->errorcolumn = static_cast<int16_t>(p > end ? end : p);
}

// ---------------------------------------------------------------- scan interface

int ibeginscanexpr_impl(const char* text, int expected, zexprnode** root) {
  *root = nullptr;
  const int len = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  // The text becomes the command text; a longer one would run past the
  // buffer. It is refused like any other text that does not parse: the
  // front end reads only the result, never a message code.
  if (len > kMaxExprText) {
    clearmsg();
    releasescan();
    return 0;
  }
  std::memcpy(gwork->cmdtext, text, static_cast<size_t>(len));
  gwork->cmdtext[len] = '\0';
  gwork->cmdtextlen = static_cast<int16_t>(len);
  clearmsg();
  parseexpr(1, len, root);
  if (msgok() && *root != nullptr) checkexpr(*root, expected);
  if (msgok() && *root != nullptr) return 1;
  clearmsg();
  releasescan();
  *root = nullptr;
  return 0;
}

namespace {

bool keepschainargs(int kind) {
  switch (kind) {
    case FUNC_BCASE: case FUNC_CASE: case FUNC_COLORBLOCK: case FUNC_COMPARE: case FUNC_LIBRARY:
    case FUNC_LINESTEP: case FUNC_MAXIMUM: case FUNC_MINIMUM: case FUNC_MODIFY: case FUNC_PFITPOS:
    case FUNC_PFITSCALE: case FUNC_SPEEDSTEP: case FUNC_STEP: case FUNC_STEPI: case FUNC_STEPM:
    case FUNC_STEPUP: case FUNC_STRING: case FUNC_TABLE: case FUNC_TABLE2: case FUNC_TCASE:
    case FUNC_TLIBRARY:
      return true;
    default:
      return false;
  }
}

// A number literal node made for the rewritten TEXTVAL.
zexprnode* newliteral(float v, int pos) {
  zexprnode* n = nullptr;
  newexprnode(&n);
  if (n == nullptr) return nullptr;
  n->kind = EXPR_NUMBER;
  n->value.words[0] = 0;
  n->value.words[1] = 0;
  n->value.number = v;
  n->start = static_cast<int16_t>(pos);
  n->end = static_cast<int16_t>(pos);
  return n;
}

// value ":" format becomes NUMTEXT(value, letter, decimals, point flag),
// the format read as the code writer reads it (letter 0 for "D" and ".",
// 1 "F", 2 "Q", 3 any other).
void rewritetextval(zexprnode* node) {
  zexprnode* fmt = node->operand[1];
  int letter = 0;
  int decimals = 0;
  int point = 0;
  if (fmt != nullptr && fmt->start > 0 && msgok()) {
    const int e = fmt->end > gwork->cmdtextlen ? gwork->cmdtextlen : fmt->end;
    char l = 'D';
    zformatpart width;
    zformatpart places;
    // The tree was checked already: the description is all that is asked
    // for, so a format the writer would refuse leaves no code behind.
    if (readformat(fmt->start, e, 0, &l, &width, &places)) {
      letter = l == 'D' || l == '.' ? 0 : l == 'F' ? 1 : l == 'Q' ? 2 : 3;
      point = l == '.' ? 1 : 0;
      decimals = places.value;
    }
    clearmsg();
  }
  zexprnode* val = node->operand[0];
  zexprnode* a2 = fmt;
  if (a2 != nullptr) {
    a2->kind = EXPR_NUMBER;
    a2->computed = 0;
    a2->value.words[0] = 0;
    a2->value.number = static_cast<float>(letter);
    a2->count = 0;
    for (auto& op : a2->operand) op = nullptr;
  }
  const int pos = fmt != nullptr ? fmt->start : node->start;
  zexprnode* a3 = newliteral(static_cast<float>(decimals), pos);
  zexprnode* a4 = newliteral(static_cast<float>(point), pos);
  node->kind = FUNC_NUMTEXT;
  node->count = 4;
  node->operand[0] = val;
  node->operand[1] = a2;
  node->operand[2] = a3;
  node->operand[3] = a4;
  node->operand[4] = nullptr;
  for (int i = 0; i < 4; ++i)
    if (node->operand[i] != nullptr) node->operand[i]->parent = node;
}

}  // namespace

int iscanexprnode_impl(zexprnode* node, int16_t* code, char* text, zexprnode* args[kExprOperands]) {
  for (int i = 0; i < kExprOperands; ++i) args[i] = nullptr;
  if (node == nullptr) {
    *code = 0;
    if (text != nullptr) text[0] = '\0';
    return 0;
  }
  if (node->kind == OP_TEXTVAL) rewritetextval(node);
  const int kind = node->kind;
  if (kind >= 0 && kind <= OP_TEXTIREF) {
    const int op = functionnames[kind].icode;
    *code = static_cast<int16_t>(kind == FUNC_STRING ? 20001 : op);
    if (kind == FUNC_NUMTEXT) *code = 349;
  } else if (kind == EXPR_TEXT || kind == EXPR_TEXTPROCVAR) {
    *code = 20000;
  } else if (kind == EXPR_NUMBER) {
    *code = 20002;
  } else if (kind == EXPR_REALVAR) {
    *code = 20003;
  } else if (kind == EXPR_TEXTVAR) {
    *code = 20004;
  } else {
    *code = static_cast<int16_t>(kind - EXPR_TEXT);
  }
  if (text != nullptr) {
    int s = node->start;
    int e = node->end;
    exprextent(node, &s, &e);
    if (s < 1) s = 1;
    int n = e - s + 1;
    if (n < 0) n = 0;
    if (n > kCmdTextSize) n = kCmdTextSize;
    if (n > 0) std::memcpy(text, gwork->cmdtext + s - 1, static_cast<size_t>(n));
    text[n] = '\0';
  }
  if (kind >= 0 && kind < kBuiltinFunctionCount && keepschainargs(kind) &&
      (node->operand[0] == nullptr || node->operand[0]->kind == EXPR_SEPARATOR || node->operand[1] == nullptr)) {
    // The array holds five links: a longer argument list reports its first five.
    return readchain(node, args);
  }
  if (node->count == 2 && node->operand[1] == nullptr && node->operand[0] != nullptr &&
      node->operand[0]->kind == EXPR_SEPARATOR) {
    args[0] = node->operand[0]->operand[0];
    args[1] = node->operand[0]->operand[1];
    return 2;
  }
  int n = 0;
  for (int i = 0; i < kExprOperands; ++i) {
    args[i] = node->operand[i];
    if (node->operand[i] != nullptr) n = i + 1;
  }
  return node->count > 0 && node->count <= kExprOperands ? node->count : n;
}

void iendscanexpr_impl() { releasescan(); }
