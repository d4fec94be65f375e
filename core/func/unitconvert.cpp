/*
 * Works out the power of length that the numbers of an expression carry (1 a length, 0 a pure
 * number, 2 an area) and rewrites them for a change between inches and millimetres. analysetext
 * parses the text, evaluates its constant parts, parses again and lets analyse pass expected
 * exponents down the tree and found ones up. convert writes the results back into the text, and
 * fixcommand does this for the expressions of a command line. Text positions are 1-based and
 * inclusive. Node text is read from gwork->cmdtext, which must still hold the text parsed.
 */
#include "core/func/unitconvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/valuestack.h"
#include "core/lang/cmdscan.h"
#include "core/lang/evaluate.h"
#include "core/lang/exprparse.h"
#include "core/lang/message.h"
#include "core/lang/stdvars.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxConversions = 399;
// Tolerance for comparing exponents, which can be fractions once POWER or SQRT has scaled them.
constexpr double kSame = 1e-4;

// ---------------------------------------------------------------- the tree

std::vector<zexprnode*> children(const zexprnode* node) {
  std::vector<zexprnode*> out;
  if (node == nullptr) return out;
  for (int i = 0; i < kExprOperands; ++i) {
    zexprnode* c = node->operand[i];
    if (c == nullptr) continue;
    if (c->kind == EXPR_SEPARATOR) {
      // A left-nested chain separator(separator(a, b), c), in written order.
      std::vector<zexprnode*> tail;
      zexprnode* p = c;
      while (p != nullptr && p->kind == EXPR_SEPARATOR) {
        if (p->operand[1] != nullptr) tail.push_back(p->operand[1]);
        p = p->operand[0];
      }
      if (p != nullptr) out.push_back(p);
      for (auto it = tail.rbegin(); it != tail.rend(); ++it) out.push_back(*it);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool isliteral(int kind) {
  return kind == EXPR_NUMBER || kind == EXPR_BYTE || kind == EXPR_INT || kind == EXPR_CENT;
}

bool unitbearing(int kind) {
  switch (kind) {
    case FUNC_ANGLE: case FUNC_AT: case FUNC_DISTANCE: case FUNC_FILENUM: case FUNC_FINISH:
    case FUNC_INCH: case FUNC_LENGTH: case FUNC_LIBRARY: case FUNC_MM: case FUNC_POINTAGE:
    case FUNC_RADIUS: case FUNC_SIZE: case FUNC_STEPI: case FUNC_STEPM: case FUNC_SUBTYPE:
    case FUNC_TYPE: case FUNC_XORD: case FUNC_YORD:
      return true;
    default:
      return false;
  }
}

// Functions whose rule decides the units of their arguments: never folded
// into one constant, even when every argument is a number.
bool ruled(int kind) {
  switch (kind) {
    case FUNC_SQRT: case FUNC_POWER: case FUNC_UNITS: case FUNC_BUNITS: case FUNC_CASE: case FUNC_BCASE:
    case FUNC_STEP: case FUNC_STEPUP: case FUNC_LINESTEP: case FUNC_SPEEDSTEP: case FUNC_MAXIMUM:
    case FUNC_MINIMUM: case FUNC_MINMAX: case FUNC_ROUND: case FUNC_ROUNDDOWN: case FUNC_ROUNDUP:
      return true;
    default:
      return false;
  }
}

// A subtree of numbers that holds a unit choice (UNITS(5,0.2)+1) is not
// one constant: folding it would lose the choice.
bool holdschoice(const zexprnode* node) {
  if (node->kind == FUNC_UNITS || node->kind == FUNC_BUNITS) return true;
  for (const zexprnode* c : children(node))
    if (holdschoice(c)) return true;
  return false;
}

bool foldable(const zexprnode* node) { return !ruled(node->kind) && !holdschoice(node); }

bool issysvalue(int kind) { return kind == EXPR_PROCVAR || kind == EXPR_TEXTPROCVAR; }
bool isvariable(int kind) { return kind == EXPR_REALVAR || kind == EXPR_TEXTVAR; }

// Node classes: 0 a variable, 4 unit-bearing, 6 an unknown system value, 2
// a numeric constant; 1, 3 and 5 mixtures whose children are analysed.
int nodeclass(const zexprnode* node) {
  const int k = node->kind;
  if (isvariable(k)) return 0;
  if (unitbearing(k)) return 4;
  if (issysvalue(k)) {
    const int code = node->value.word;
    return (code <= 7 || (code >= 103 && code <= 137)) ? 4 : 6;
  }
  const std::vector<zexprnode*> kids = children(node);
  if (isliteral(k) || kids.empty()) return 2;
  // A variable beside a constant, as in A+2, gives 5, and variables alone give 1. One child of
  // class 6 makes the whole node 6, whatever else it holds.
  bool six = false, var = false, mixed = false, unit = false;
  for (const zexprnode* c : kids) {
    const int cls = nodeclass(c);
    six = six || cls == 6;
    var = var || cls == 0 || cls == 1 || cls == 5;
    mixed = mixed || cls == 2 || cls == 3 || cls == 5;
    unit = unit || cls == 3 || cls == 4;
  }
  if (six) return 6;
  if (var) return mixed ? 5 : 1;
  if (unit) return mixed ? 3 : 4;
  return 2;
}

// Cut to the bounds of the command text; empty when nothing of the span is left. The result is
// right only while gwork->cmdtext holds the text the tree came from.
std::string nodetext(const zexprnode* node) {
  int s = node->start, e = node->end;
  exprextent(node, &s, &e);
  if (s < 1) s = 1;
  if (e > gwork->cmdtextlen) e = gwork->cmdtextlen;
  if (e < s) return std::string();
  return std::string(gwork->cmdtext + s - 1, static_cast<size_t>(e - s + 1));
}

void nodespan(const zexprnode* node, int* s, int* e) {
  *s = node->start;
  *e = node->end;
  exprextent(node, s, e);
}

// The numeric constants (maximal class-2 subtrees) by their text spans.
struct zconstant {
  int start, end;
  // Set once the part has been evaluated without a message; constant() passes over an entry
  // without it, and its text stays as written.
  bool ok;
  double value;
};

// parentconst makes 2+3*4 a single entry, since its parts lie under a node already listed. A
// function from ruled(), as in SQRT(4), makes no entry itself, but its argument 4 does.
void collectconstants(const zexprnode* node, bool parentconst, std::vector<zconstant>* out) {
  if (node->kind == EXPR_BRACKET) {
    // Bracket groups are passed through, as the analysis passes them.
    for (const zexprnode* c : children(node)) collectconstants(c, false, out);
    return;
  }
  const bool isconst = nodeclass(node) == 2 && foldable(node);
  if (isconst && !parentconst && node->kind != EXPR_TEXT) {
    int s = 0, e = 0;
    nodespan(node, &s, &e);
    out->push_back({s, e, false, 0.0});
  }
  for (const zexprnode* c : children(node)) collectconstants(c, isconst, out);
}

// ---------------------------------------------------------------- analysis

struct zexp {
  // The exponent travels both ways: known on entry, v is what the surroundings expect; known on
  // return, it is what the node was found to have.
  bool known = false;
  bool opaque = false;  // a library call: neither constrains nor is constrained
  double v = 0.0;
};

bool same(double a, double b) { return std::fabs(a - b) <= kSame; }

struct zconversion {
  int start, end;
  double value;
  double exponent;
};

struct zunitcontext {
  // 0 is the first try, 1 repeats a text left undetermined, 2 one with exponents outside 0 to 1.
  // Both retries let a constant of open exponent pass as a pure number; 2 also flags variables of
  // a type other than 0.
  int mode = 0;
  zdoc_tag* doc = nullptr;
  const std::vector<zconstant>* constants = nullptr;
  std::vector<zconversion> conversions;
  std::string fixing, conflicting;
  int checkflag = 0;
  std::string checkname;
};

const zconstant* constantat(const zunitcontext& c, const zexprnode* node) {
  int s = 0, e = 0;
  nodespan(node, &s, &e);
  for (const zconstant& k : *c.constants)
    if (k.start == s && k.end == e) return &k;
  return nullptr;
}

// Repeated passes visit the same constant again, perhaps with another exponent. Matching by start
// lets the last visit count instead of adding a second entry.
void noteconstant(zunitcontext* c, const zexprnode* node, double exponent) {
  int s = 0, e = 0;
  nodespan(node, &s, &e);
  for (zconversion& v : c->conversions)
    if (v.start == s) {
      v.exponent = exponent;
      return;
    }
  const zconstant* k = constantat(*c, node);
  c->conversions.push_back({s, e, k != nullptr ? k->value : 0.0, exponent});
}

void dropconstant(zunitcontext* c, const zexprnode* node) {
  int s = 0, e = 0;
  nodespan(node, &s, &e);
  c->conversions.erase(std::remove_if(c->conversions.begin(), c->conversions.end(),
                                      [&](const zconversion& v) { return v.start == s; }),
                       c->conversions.end());
}

// Statuses rank by size: 1 fits, 2 conflict, 3 exponent undetermined, 4 a variable whose type
// gives no exponent.
int worse(int a, int b) { return a > b ? a : b; }

// A node that finds its own exponent: fixes an undetermined expectation, or
// conflicts with a known one.
int ownexponent(zunitcontext* c, const zexprnode* node, double own, zexp* e) {
  if (e->opaque) return 1;
  if (!e->known) {
    e->known = true;
    e->v = own;
    if (c->fixing.empty()) c->fixing = nodetext(node);
    return 1;
  }
  if (!same(e->v, own)) {
    if (c->conflicting.empty()) c->conflicting = nodetext(node);
    // When the expectation came from the caller, no node has settled it yet, so this node's text
    // is named on both sides of the conflict.
    if (c->fixing.empty()) c->fixing = nodetext(node);
    e->v = own;
    return 2;
  }
  return 1;
}

int analyse(zunitcontext* c, zexprnode* node, zexp* e);

// Analyses the nodes with one shared exponent (taken from e), repeating
// while new exponents are found.
int shared(zunitcontext* c, const std::vector<zexprnode*>& nodes, zexp* e) {
  int status = 1;
  // In 2+A, with A a length and nothing expected, the first pass meets 2 and gets status 3; A then
  // sets the exponent to 1, and the second pass records 2 with it. The status starts at 1 in each
  // pass, so the early 3 is forgotten.
  for (int pass = 0; pass < 5; ++pass) {
    const bool before = e->known;
    status = 1;
    for (zexprnode* n : nodes) {
      // Each node works on a copy, so a conflict that overwrites x leaves the shared exponent as
      // first found.
      zexp x = *e;
      x.opaque = false;
      const int r = analyse(c, n, &x);
      status = worse(status, r);
      if (x.known && !x.opaque && !e->known) {
        e->known = true;
        e->v = x.v;
      }
    }
    if (e->known == before) break;
  }
  return status;
}

// Each node finds its exponent alone; neither the expectation from above nor a sibling reaches it.
int unconstrained(zunitcontext* c, const std::vector<zexprnode*>& nodes) {
  int status = 1;
  for (zexprnode* n : nodes) {
    zexp x;
    status = worse(status, analyse(c, n, &x));
  }
  return status;
}

// With exponent 0, as for the argument of SIN, constants stay pure numbers and a length variable
// is a conflict.
int fixed(zunitcontext* c, const std::vector<zexprnode*>& nodes, double exponent) {
  int status = 1;
  for (zexprnode* n : nodes) {
    zexp x;
    x.known = true;
    x.v = exponent;
    status = worse(status, analyse(c, n, &x));
  }
  return status;
}

int constant(zunitcontext* c, zexprnode* node, zexp* e) {
  const zconstant* k = constantat(*c, node);
  // Zero is zero in either unit, so it gets no entry and never counts as undetermined.
  if (k == nullptr || !k->ok || std::fabs(k->value) < 1e-10) return 1;
  if (e->opaque) return 1;
  if (!e->known) {
    // Nothing tells what the number measures. The first mode reports 3, which makes convert try
    // again; the later modes leave the number as it is.
    dropconstant(c, node);
    return c->mode == 0 ? 3 : 1;
  }
  if (same(e->v, 0.0)) {
    dropconstant(c, node);
    return 1;
  }
  noteconstant(c, node, e->v);
  return 1;
}

// Type 1 gives exponent 1, types 3 and 4 end with status 4, and any other type gives 0. A name
// computed at run time has no fixed text to look up, so it goes as type 4 with an empty name.
int variable(zunitcontext* c, zexprnode* node, zexp* e) {
  char name[64] = {};
  int last = 0;
  if (node->computed == 0) formatvarname(&node->value.name, 1, &last, name);
  if (last < 0) last = 0;
  name[last] = '\0';
  const int type = node->computed != 0 ? 4 : igetvqvartype2_impl(c->doc, name);
  clearmsg();
  if (type == 3 || type == 4) {
    // The flag is the type plus one, so that 0 can mean nothing to report. The first variable
    // flagged is kept.
    if (c->checkflag == 0) {
      c->checkflag = type + 1;
      c->checkname = name;
    }
    return 4;
  }
  const double own = type == 1 ? 1.0 : 0.0;
  if (c->mode == 2 && type != 0 && c->checkflag == 0) {
    c->checkflag = 2;
    c->checkname = name;
  }
  if (e->known && !e->opaque && !same(e->v, own) && c->checkflag == 0) {
    c->checkflag = type + 1;
    c->checkname = name;
  }
  return ownexponent(c, node, own, e);
}

// Exponents add in a product and subtract in a division. When the result and one operand are
// known, the other follows and both are analysed again: in 10/A, expected to be a length with A a
// length, 10 gets the exponent 1 + 1 = 2.
int product(zunitcontext* c, zexprnode* node, bool divide, zexp* e) {
  std::vector<zexprnode*> kids = children(node);
  if (kids.size() < 2) return unconstrained(c, kids);
  // Kept across the passes, so an exponent derived in one pass is the expectation in the next.
  zexp a, b;
  int status = 1;
  for (int pass = 0; pass < 5; ++pass) {
    status = 1;
    status = worse(status, analyse(c, kids[0], &a));
    status = worse(status, analyse(c, kids[1], &b));
    // A library call gives no exponent to reckon with, so the whole product turns opaque and none
    // is derived for the other operand.
    if (a.opaque || b.opaque) {
      e->opaque = true;
      return status;
    }
    bool found = false;
    if (e->known && a.known && !b.known) {
      b.known = true;
      b.v = divide ? a.v - e->v : e->v - a.v;
      found = true;
    } else if (e->known && b.known && !a.known) {
      a.known = true;
      a.v = divide ? e->v + b.v : e->v - b.v;
      found = true;
    }
    if (!found) break;
  }
  if (a.known && b.known) {
    const double r = divide ? a.v - b.v : a.v + b.v;
    if (!e->known) {
      e->known = true;
      e->v = r;
    } else if (!same(e->v, r)) {
      if (c->conflicting.empty()) c->conflicting = nodetext(node);
      status = worse(status, 2);
    }
    return status;
  }
  // The retry modes: a constant beside a known number or length is a pure
  // number (for a division, only a divisor beside a length).
  if (c->mode >= 1 && !e->known) {
    const bool aconst = nodeclass(kids[0]) == 2, bconst = nodeclass(kids[1]) == 2;
    if (!divide && a.known && (same(a.v, 0) || same(a.v, 1)) && bconst) {
      zexp z;
      z.known = true;
      analyse(c, kids[1], &z);
      e->known = true;
      e->v = a.v;
    } else if (!divide && b.known && (same(b.v, 0) || same(b.v, 1)) && aconst) {
      zexp z;
      z.known = true;
      analyse(c, kids[0], &z);
      e->known = true;
      e->v = b.v;
    } else if (divide && a.known && same(a.v, 1) && bconst) {
      zexp z;
      z.known = true;
      analyse(c, kids[1], &z);
      e->known = true;
      e->v = a.v;
    }
  }
  if (!e->known && status < 3) status = 3;
  return status;
}

int function(zunitcontext* c, zexprnode* node, zexp* e) {
  std::vector<zexprnode*> kids = children(node);
  const int k = node->kind;
  switch (k) {
    case FUNC_ARCCOS: case FUNC_ARCSIN: case FUNC_ARCTAN: case FUNC_COS: case FUNC_COTAN: case FUNC_SIN:
    case FUNC_TAN: {
      const int s = fixed(c, kids, 0.0);
      return worse(s, ownexponent(c, node, 0.0, e));
    }
    case FUNC_UNITS:
      return 1;  // holds both units already
    case FUNC_BUNITS:
      return fixed(c, kids, 0.0);
    case FUNC_CASE: case FUNC_BCASE: {
      // Values and conditions alternate, and the last argument is a value whatever its position:
      // of five, the first, third and fifth are values. For CASE the values share the result's
      // exponent; for BCASE they are pure numbers.
      std::vector<zexprnode*> values, conditions;
      for (size_t i = 0; i < kids.size(); ++i) {
        const bool value = i % 2 == 0 || i + 1 == kids.size();
        (value ? values : conditions).push_back(kids[i]);
      }
      int s = unconstrained(c, conditions);
      if (k == FUNC_BCASE) return worse(s, fixed(c, values, 0.0));
      return worse(s, shared(c, values, e));
    }
    case FUNC_STEP: case FUNC_STEPUP: case FUNC_LINESTEP: case FUNC_SPEEDSTEP: {
      // Counted from 1, the second, fourth and further even-numbered arguments share the result's
      // exponent; the others are analysed one by one.
      std::vector<zexprnode*> even, odd;
      for (size_t i = 0; i < kids.size(); ++i) (i % 2 == 1 ? even : odd).push_back(kids[i]);
      const int s = unconstrained(c, odd);
      return worse(s, shared(c, even, e));
    }
    case FUNC_MAXIMUM: case FUNC_MINIMUM: case FUNC_MINMAX: case FUNC_ROUND: case FUNC_ROUNDDOWN:
    case FUNC_ROUNDUP:
      return shared(c, kids, e);
    case FUNC_POWER: {
      if (kids.size() != 2) return unconstrained(c, kids);
      // Only a constant power gives a rule: the base has the result's exponent divided by it, so
      // POWER(x,0.5) expected as a length wants x with 1 / 0.5 = 2. The power is not analysed in
      // that case and so never converted. The lower limit keeps the division away from zero.
      const zconstant* p = nodeclass(kids[1]) == 2 ? constantat(*c, kids[1]) : nullptr;
      if (p == nullptr || !p->ok || std::fabs(p->value) <= 1e-4) return unconstrained(c, kids);
      zexp x;
      if (e->known && !e->opaque) {
        x.known = true;
        x.v = e->v / p->value;
      }
      const int s = analyse(c, kids[0], &x);
      if (x.known && !e->known) {
        e->known = true;
        e->v = x.v * p->value;
      }
      return s;
    }
    case FUNC_SQRT: {
      if (kids.size() != 1) return unconstrained(c, kids);
      // For an expected length the argument needs exponent 2. In SQRT(A*A+9) with A a length, 9
      // counts as an area and becomes 9 * 25.4 * 25.4 = 5806.44 on the way to millimetres.
      zexp x;
      if (e->known && !e->opaque) {
        x.known = true;
        x.v = 2.0 * e->v;
      }
      const int s = analyse(c, kids[0], &x);
      if (x.known && !e->known) {
        e->known = true;
        e->v = x.v / 2.0;
      }
      return s;
    }
    default:
      return 1;  // no rule: neither entered nor constrained
  }
}

// Returns the status of one node and leaves its exponent in e. The order of the tests matters: a
// constant subtree is taken whole before its operator is looked at, and functions with an exponent
// of their own are settled without entering their arguments.
int analyse(zunitcontext* c, zexprnode* node, zexp* e) {
  if (node == nullptr) return 1;
  const int k = node->kind;
  if (k == EXPR_BRACKET) {
    std::vector<zexprnode*> kids = children(node);
    return kids.size() == 1 ? analyse(c, kids[0], e) : unconstrained(c, kids);
  }
  const int cls = nodeclass(node);
  if (cls == 2 && foldable(node)) return constant(c, node, e);
  if (cls == 0) return variable(c, node, e);
  if (issysvalue(k)) {
    const int code = node->value.word;
    if (code == 1 || code == 2 || code == 6 || code == 7) return ownexponent(c, node, 1.0, e);
    if (code == 0 || code == 3 || code == 4 || code == 5) return ownexponent(c, node, 0.0, e);
    return 1;
  }
  switch (k) {
    case FUNC_ANGLE: case FUNC_AT: case FUNC_CSRADAT: case FUNC_FINISH: case FUNC_POINTAGE:
    case FUNC_SUBTYPE: case FUNC_TYPE:
      return ownexponent(c, node, 0.0, e);
    case FUNC_DISTANCE: case FUNC_INCH: case FUNC_LENGTH: case FUNC_MM: case FUNC_OFFSET:
    case FUNC_OFFSET2: case FUNC_PROJLEN: case FUNC_PROJRAD: case FUNC_RADIUS: case FUNC_SCATPT:
    case FUNC_SIZE: case FUNC_STEPI: case FUNC_STEPM: case FUNC_XORD: case FUNC_YORD:
      return ownexponent(c, node, 1.0, e);
    case FUNC_LIBRARY:
      e->opaque = true;
      return 1;
    default:
      break;
  }
  // Class 4 has no loose constants, and class 6 depends on a system value of unknown exponent.
  // Neither is entered, so numbers inside stay as written and e stays open.
  if (cls == 4 || cls == 6) return 1;
  if (ruled(k)) return function(c, node, e);
  std::vector<zexprnode*> kids = children(node);
  switch (k) {
    case OP_ADD: case OP_SUB: {
      const int s = shared(c, kids, e);
      // A sum whose operands all left the exponent open is undetermined in every mode, even where
      // the single operands passed.
      if (!e->known && s < 3) return 3;
      return s;
    }
    case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: {
      // The two sides must agree with each other, not with the surroundings: in A>5 the 5 takes
      // its exponent from A, while the comparison itself is a pure number.
      zexp x;
      const int s = shared(c, kids, &x);
      return worse(s, ownexponent(c, node, 0.0, e));
    }
    case OP_OR: case OP_AND: case OP_NOT: {
      const int s = fixed(c, kids, 0.0);
      return worse(s, ownexponent(c, node, 0.0, e));
    }
    case OP_MULT: return product(c, node, false, e);
    case OP_DIV: return product(c, node, true, e);
    case OP_UADD: case OP_USUB:
      return kids.size() == 1 ? analyse(c, kids[0], e) : unconstrained(c, kids);
    default:
      break;
  }
  // Of the functions outside ruled(), the trigonometric ones have a rule there. With a constant
  // argument, as in SIN(30), they were already taken above as one constant.
  if (k >= 0 && k < kBuiltinFunctionCount) return function(c, node, e);
  return 1;
}

// ---------------------------------------------------------------- writing

std::string formatvalue(double v) {
  const double a = std::fabs(v);
  // Fewer decimals for larger values keep about seven digits, near what a float holds: 2.5 is
  // written 2.500000 and 63.5 is written 63.5000.
  const int decimals = a < 5 ? 6 : a < 50 ? 5 : a < 500 ? 4 : a < 5000 ? 3 : 2;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void copyout(char* out, const std::string& s) {
  if (out == nullptr) return;
  // A longer text is cut so that the NUL still fits.
  const size_t n = s.size() < static_cast<size_t>(kUnitTextSize - 1) ? s.size() : kUnitTextSize - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

struct zanalysis {
  int status = kUnitsBadText;
  std::vector<zconversion> conversions;
  std::string fixing, conflicting;
  int checkflag = 0;
  std::string checkname;
};

// Parses and analyses the text in the mode with the expected exponent.
void analysetext(const std::string& text, double exponent, int mode, zanalysis* out) {
  out->status = kUnitsBadText;
  std::vector<zconstant> constants;
  {
    zparsekeeper keep;
    zexprnode* root = nullptr;
    if (parseexprtext(text.c_str(), EXPR_NUM, &root)) collectconstants(root, false, &constants);
    releasescan();
    if (!msgok() || root == nullptr) {
      clearmsg();
      return;
    }
  }
  for (zconstant& k : constants) {
    if (k.end < k.start) continue;
    const std::string part = text.substr(static_cast<size_t>(k.start - 1), static_cast<size_t>(k.end - k.start + 1));
    char message[kEvalMsgSize];
    const float v = evalrealtext(part.c_str(), message);
    k.ok = message[0] == '\0';
    k.value = v;
    clearmsg();
  }
  // The constants were evaluated since the first parse, so the tree is built anew. They are
  // matched to its nodes by text span, not by pointer.
  zparsekeeper keep;
  zexprnode* root = nullptr;
  if (!parseexprtext(text.c_str(), EXPR_NUM, &root)) {
    releasescan();
    clearmsg();
    return;
  }
  zunitcontext c;
  c.mode = mode;
  c.doc = getcurdoc();
  c.constants = &constants;
  zexp e;
  // The caller's exponent holds from the root down: a lone 5 expected as a length gets exponent 1
  // at once.
  e.known = true;
  e.v = exponent;
  int status = analyse(&c, root, &e);
  releasescan();
  clearmsg();
  if (status == 1 && c.conversions.size() > static_cast<size_t>(kMaxConversions)) status = kUnitsBadText;
  out->status = status;
  out->conversions = c.conversions;
  // The analysis does not follow the text, as CASE conditions come before values, but convert
  // splices from left to right.
  std::sort(out->conversions.begin(), out->conversions.end(),
            [](const zconversion& a, const zconversion& b) { return a.start < b.start; });
  out->fixing = c.fixing;
  out->conflicting = c.conflicting;
  out->checkflag = c.checkflag;
  out->checkname = c.checkname;
}

int convert(const std::string& text, double exponent, int direction, int type, std::string* out,
            std::string* texta, std::string* textb, zanalysis* detail = nullptr) {
  *out = text;
  zanalysis a;
  analysetext(text, exponent, 0, &a);
  if (a.status == kUnitsUnknown) {
    analysetext(text, exponent, 1, &a);
  } else {
    bool power = false;
    for (const zconversion& v : a.conversions) power = power || v.exponent < -kSame || v.exponent > 1.0 + kSame;
    if (power) analysetext(text, exponent, 2, &a);
  }
  if (detail != nullptr) *detail = a;
  if (a.status == kUnitsConflict) {
    *texta = a.fixing;
    *textb = a.conflicting;
    return kUnitsConflict;
  }
  if (a.status != 1) return a.status;
  if (a.conversions.size() > static_cast<size_t>(kMaxConversions)) return kUnitsBadText;
  const double s = direction == 1 ? 25.4 : 0.03937007874015748;
  const char* unit = direction == 1 ? "#I" : "#M";
  int result = a.conversions.empty() ? kUnitsNothing : kUnitsConverted;
  std::string r;
  // Position of the first character not yet copied to r.
  int at = 1;
  for (const zconversion& v : a.conversions) {
    if (v.start < at) continue;  // nested inside one already written
    r.append(text, static_cast<size_t>(at - 1), static_cast<size_t>(v.start - at));
    double value = v.value;
    const bool one = same(v.exponent, 1.0);
    if (type != 2) {
      if (one) {
        value = type == 1 ? (direction == 1 ? inchtomm(static_cast<float>(value)) : mmtoinch(static_cast<float>(value)))
                          : value * s;
      } else {
        // This is s raised to the exponent: with 25.4 and -1 the value is divided by 25.4.
        value = value * std::exp(v.exponent * std::log(s));
      }
    }
    r += formatvalue(value);
    if (type == 2 && !same(v.exponent, 0.0)) {
      const double m = v.exponent;
      if (same(m, std::round(m))) {
        const int n = static_cast<int>(std::lround(std::fabs(m)));
        for (int i = 0; i < n; ++i) r += std::string(m < 0 ? "/" : "*") + unit;
      } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "*POWER(%s,%6.4f)", unit, m);
        r += buf;
      }
      // A factor for anything but a plain length is reported as a conflict although the new text
      // is complete, so the caller can offer it as an alternative.
      if (!one) {
        result = kUnitsConflict;
        *texta = text;
      }
    }
    at = v.end + 1;
  }
  if (at <= static_cast<int>(text.size())) r.append(text, static_cast<size_t>(at - 1), std::string::npos);
  if (r.size() > static_cast<size_t>(kUnitTextSize - 1)) return kUnitsBadText;
  *out = r;
  return result;
}

std::string upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

// The expressions of a command line as the parser lists them with the
// length exponent their keyword expects.
struct zlisted {
  int start, end;
  int exponent;
};

// capturecmdtext leaves the expressions in gwork's capture table; an entry's kind is used as the
// exponent, and negative kinds or spans outside the command are dropped. The list is a copy, so it
// holds through the parsing done in convert.
std::vector<zlisted> listexpressions(const std::string& command) {
  std::vector<zlisted> out;
  capturecmdtext(command.c_str(), 3);
  for (int i = 0; i < gwork->capturecount; ++i) {
    const zcaptureentry& e = gwork->capturetable[i];
    if (e.kind < 0 || e.start < 1 || e.end < e.start || e.end > static_cast<int>(command.size())) continue;
    out.push_back({e.start, e.end, e.kind});
  }
  gwork->capturecount = 0;
  std::sort(out.begin(), out.end(), [](const zlisted& a, const zlisted& b) { return a.start < b.start; });
  return out;
}

// Joins the stretches between the expressions with the converted expressions. fixed receives the
// result only when no expression was in conflict; otherwise it keeps the command as given and alt
// receives the rewritten one. A result above kUnitsConflict ends the work on the whole command at
// once.
int fixcommand(int direction, const std::string& command, std::string* fixed, std::string* alt,
               std::string* texta) {
  *fixed = command;
  const std::vector<zlisted> list = listexpressions(command);
  std::string r, other;
  int at = 1;
  int result = kUnitsNothing;
  bool two = false;
  for (const zlisted& x : list) {
    if (x.start < at) continue;
    const std::string part = command.substr(static_cast<size_t>(x.start - 1), static_cast<size_t>(x.end - x.start + 1));
    std::string conv, a, b;
    const int rr = convert(part, x.exponent, direction, 2, &conv, &a, &b);
    if (rr > kUnitsConflict) {
      *texta = a;
      return rr;
    }
    const std::string before = command.substr(static_cast<size_t>(at - 1), static_cast<size_t>(x.start - at));
    r += before;
    other += before;
    if (rr == kUnitsConflict) {
      two = true;
      *texta = a;
      r += conv;
      other += part;
    } else {
      r += conv;
      other += conv;
      if (rr == kUnitsConverted) result = kUnitsConverted;
    }
    at = x.end + 1;
  }
  if (at <= static_cast<int>(command.size())) {
    r.append(command, static_cast<size_t>(at - 1), std::string::npos);
    other.append(command, static_cast<size_t>(at - 1), std::string::npos);
  }
  if (r.size() > static_cast<size_t>(kUnitTextSize - 1)) return kUnitsBadText;
  if (two) {
    *alt = r;
    return kUnitsConflict;
  }
  *fixed = r;
  return result;
}

// Runs convert only for its analysis; the converted text is dropped. The first expression with a
// flagged variable ends the search.
int checkcommand(const std::string& command, std::string* name) {
  for (const zlisted& x : listexpressions(command)) {
    const std::string part = command.substr(static_cast<size_t>(x.start - 1), static_cast<size_t>(x.end - x.start + 1));
    std::string conv, a, b;
    zanalysis d;
    convert(part, x.exponent, 0, 0, &conv, &a, &b, &d);
    if (d.checkflag != 0) {
      *name = d.checkname;
      return d.checkflag;
    }
  }
  return 0;
}

// The text is taken by its stored length, not up to a NUL, and that length is held between 0 and
// kPendingTextSize.
std::string pendingcommand() {
  int n = gwork->nextcmdlen;
  if (n < 0) n = 0;
  if (n > kPendingTextSize) n = kPendingTextSize;
  return std::string(gwork->nextcmdtext, static_cast<size_t>(n));
}

}  // namespace

// Works on a copy, so out may be the same buffer as text. A result above kUnitsConflict gives the
// text back unconverted; a text too long is not analysed and comes back cut. Null output pointers
// are skipped.
int iconvertunits_impl(const char* text, double exponent, int direction, int type, char* out, char* texta,
                       char* textb) {
  const std::string in = text != nullptr ? text : "";
  std::string r = in, a, b;
  int result = kUnitsBadText;
  if (in.size() <= static_cast<size_t>(kUnitTextSize - 1)) result = convert(in, exponent, direction, type, &r, &a, &b);
  if (result > kUnitsConflict || r.size() > static_cast<size_t>(kUnitTextSize - 1)) r = in;
  copyout(out, r);
  copyout(texta, a);
  copyout(textb, b);
  clearmsg();
  return result;
}

// command is input and output, and is overwritten only for a result below kUnitsConflict. On a
// conflict it stays as it was and alt gets the rewritten command; otherwise alt is emptied.
int ifixunitscmd_impl(int direction, char* command, char* alt, char* text) {
  const std::string in = command != nullptr ? command : "";
  std::string fixed, other, a;
  int result = kUnitsBadText;
  if (in.size() <= static_cast<size_t>(kUnitTextSize - 1)) result = fixcommand(direction, in, &fixed, &other, &a);
  if (result < kUnitsConflict) copyout(command, fixed);
  if (alt != nullptr) copyout(alt, result == kUnitsConflict ? other : std::string());
  copyout(text, a);
  clearmsg();
  return result;
}

// Returns 0 with an empty name when no variable is flagged, and also when the text is too long to
// be analysed.
int icheckvartypesinexp_impl(const char* text, double exponent, char* name) {
  std::string conv, a, b;
  zanalysis d;
  const std::string in = text != nullptr ? text : "";
  if (in.size() <= static_cast<size_t>(kUnitTextSize - 1)) convert(in, exponent, 0, 0, &conv, &a, &b, &d);
  copyout(name, d.checkname);
  clearmsg();
  return d.checkflag;
}

int icheckvartypes_impl(char* name) {
  std::string found;
  const int flag = checkcommand(pendingcommand(), &found);
  copyout(name, found);
  clearmsg();
  return flag;
}

int icheckvartypesincmd_impl(const char* command, char* name) {
  const std::string in = command != nullptr ? command : "";
  if (in.size() > static_cast<size_t>(kPendingTextSize)) {
    copyout(name, "");
    return 0;
  }
  // The given command replaces the pending one in gwork and stays there after the check.
  std::memcpy(gwork->nextcmdtext, in.data(), in.size());
  gwork->nextcmdlen = static_cast<int16_t>(in.size());
  return icheckvartypes_impl(name);
}

int convertexprunits(const char* text, double exponent, int direction, char* out) {
  const std::string in = text != nullptr ? text : "";
  // A text with UNITS in it, in any case and also within BUNITS, is left whole, since it holds
  // both units already.
  if (in.empty() || upper(in).find("UNITS") != std::string::npos) {
    copyout(out, in);
    return kUnitsNothing;
  }
  return iconvertunits_impl(text, exponent, direction, 0, out, nullptr, nullptr);
}

void convunitsfunction(int) {
  if (!needreals(3) || !needtexts(1)) return;
  // Read before the pops below discard all three numbers; the other two are not used. Adding 0.5
  // before cutting turns 0.9999 into 1.
  const int direction = clampedint(std::trunc(realat(1) + 0.5f));
  float dummy;
  for (int i = 0; i < 3; ++i) popreal(&dummy);
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return;
  const std::string in(buf, static_cast<size_t>(len));
  droptext();
  std::string fixed, other, a;
  const int result = fixcommand(direction, in, &fixed, &other, &a);
  // Clearing here lets the msgok test below speak of the push alone. The conversion's own message
  // is set last, with the text already on the stack; on a conflict or failure that is the original
  // text.
  clearmsg();
  const std::string& r = result < kUnitsConflict ? fixed : in;
  pushtext(r.data(), static_cast<int>(r.size()));
  if (!msgok()) return;
  if (result == kUnitsConflict) setmsg("UIVTYP");
  else if (result == kUnitsUnknown) setmsg("UIDEXP");
  else if (result == kUnitsVarType) setmsg("UIVUND");
  else if (result > kUnitsConflict) setmsg("UIDINV");
}
