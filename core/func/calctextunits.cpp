// Units and formats of calculated texts: the numbers inside a text
// expression carry their unit and number format as wrappers,
// NUMTEXT(LENUNIT(x,u),style,places,flag) or NUMTEXT(AREAUNIT(x,u),...), which
// the front end's text dialogs read out of the expression and write into it.
#include "core/func/calctextunits.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/cmdscan.h"
#include "core/lang/exprparse.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"

namespace {

// Callers read value.number from a node only after this test, so an argument that is missing or
// calculated leaves the description's default in place.
bool isliteral(const zexprnode* n) {
  return n != nullptr && (n->kind == EXPR_NUMBER || n->kind == EXPR_BYTE || n->kind == EXPR_INT ||
                          n->kind == EXPR_CENT);
}

// The node's arguments as the scanner gives them (value:format forms become
// NUMTEXT on the way).
std::vector<zexprnode*> args(zexprnode* node) {
  // Null links are dropped, so an index into the result counts the arguments present. The loop
  // stops at kExprOperands even if the scanner reports a larger n, because links has no more
  // slots.
  zexprnode* links[kExprOperands] = {};
  int16_t code = 0;
  const int n = iscanexprnode_impl(node, &code, nullptr, links);
  std::vector<zexprnode*> out;
  for (int i = 0; i < n && i < kExprOperands; ++i)
    if (links[i] != nullptr) out.push_back(links[i]);
  return out;
}

// Strips nested brackets as long as each holds exactly one operand; a bracket with a second
// operand is returned as it is. Null passes through.
zexprnode* unbracket(zexprnode* n) {
  while (n != nullptr && n->kind == EXPR_BRACKET && n->operand[0] != nullptr && n->operand[1] == nullptr)
    n = n->operand[0];
  return n;
}

// Positions are 1-based and inclusive and refer to gwork->cmdtext, so they hold only while the
// text of this parse is there. Clamping keeps textof and the copying loops inside the text.
void span(const zexprnode* n, int* s, int* e) {
  *s = n->start;
  *e = n->end;
  exprextent(n, s, e);
  if (*s < 1) *s = 1;
  if (*e > gwork->cmdtextlen) *e = gwork->cmdtextlen;
}

std::string textof(const zexprnode* n) {
  int s = 0, e = 0;
  span(n, &s, &e);
  // A span of 3 to 5 copies three characters from offset 2; a span that ends before it starts
  // gives an empty string.
  return e >= s ? std::string(gwork->cmdtext + s - 1, static_cast<size_t>(e - s + 1)) : std::string();
}

bool samedesc(const zunitformat& a, const zunitformat& b) {
  return a.kind == b.kind && a.unit == b.unit && a.style == b.style && a.places == b.places && a.flag == b.flag;
}

// A value looked at for LENUNIT / AREAUNIT: kind 1, 2 or 3 and its inner text.
void describeunit(zexprnode* value, zunitformat* d, std::string* inner) {
  value = unbracket(value);
  const int k = value != nullptr ? value->kind : -1;
  // A value without a unit wrapper is kind 3 and is returned whole. With a wrapper, inner is the
  // first argument only, and a constant unit is cut to a whole number, so 2.9 becomes 2.
  if (k == FUNC_LENUNIT || k == FUNC_AREAUNIT) {
    std::vector<zexprnode*> a = args(value);
    d->kind = k == FUNC_LENUNIT ? 1 : 2;
    if (a.size() >= 2 && isliteral(a[1])) d->unit = static_cast<int>(std::trunc(a[1]->value.number));
    *inner = a.empty() ? std::string() : textof(a[0]);
  } else {
    d->kind = 3;
    *inner = value != nullptr ? textof(value) : std::string();
  }
}

void describenumtext(zexprnode* node, zunitformat* d, std::string* inner) {
  std::vector<zexprnode*> a = args(node);
  if (a.size() >= 2 && isliteral(a[1])) d->style = static_cast<int>(std::trunc(a[1]->value.number));
  if (a.size() >= 3 && isliteral(a[2])) d->places = static_cast<int>(std::trunc(a[2]->value.number));
  if (a.size() >= 4 && isliteral(a[3])) d->flag = static_cast<int>(std::trunc(a[3]->value.number));
  describeunit(a.empty() ? nullptr : a[0], d, inner);
}

// The operands of a concatenation of the kind (nested concatenations
// entered).
void collect(zexprnode* node, int kind, std::vector<zexprnode*>* out) {
  // Brackets are removed at every level, so a bracketed concatenation is entered too. Operands of
  // other kinds are passed over, and matches are appended to out in the order args gives them.
  node = unbracket(node);
  if (node == nullptr) return;
  if (node->kind == OP_TCONCAT) {
    for (zexprnode* a : args(node)) collect(a, kind, out);
    return;
  }
  if (node->kind == kind) out->push_back(node);
}

zunitformat freshdesc() {
  zunitformat d{};
  d.kind = 4;
  d.places = 3;
  return d;
}

void copyout(char* out, const std::string& s) {
  const size_t n = s.size() < static_cast<size_t>(kCalcTextSize - 1) ? s.size() : kCalcTextSize - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

}  // namespace

// The defaults and the unchanged expression are stored first, so an expression that does not parse
// comes back with kind 4. The expression is copied into text before inner is written, so both may
// be the same buffer.
int igetunitsandformat_impl(const char* expression, char* inner, zunitformat* desc) {
  std::string text = expression != nullptr ? expression : "";
  *desc = freshdesc();
  copyout(inner, text);
  int result = 0;
  std::string innertext = text;
  {
    zparsekeeper keep;
    zexprnode* root = nullptr;
    bool ok = parseexprtext(text.c_str(), EXPR_TEXT, &root);
    zexprnode* node = ok ? unbracket(root) : nullptr;
    if (node != nullptr && node->kind == FUNC_STRING) {
      // Takes what lies between the first opening and the last closing parenthesis, so F(g(x))
      // becomes g(x), and parses that afresh. Only one such wrapper is removed.
      const size_t open = text.find('('), close = text.rfind(')');
      if (open != std::string::npos && close != std::string::npos && close > open) {
        text = text.substr(open + 1, close - open - 1);
        innertext = text;
        releasescan();
        ok = parseexprtext(text.c_str(), EXPR_TEXT, &root);
        node = ok ? unbracket(root) : nullptr;
      }
    }
    if (node != nullptr) {
      result = 1;
      if (node->kind == FUNC_NUMTEXT) {
        describenumtext(node, desc, &innertext);
      } else if (node->kind == OP_TCONCAT) {
        std::vector<zexprnode*> calls;
        collect(node, FUNC_NUMTEXT, &calls);
        // With no NUMTEXT operand, or more than four, the description stays at kind 4 and inner
        // stays the whole text.
        if (!calls.empty() && calls.size() <= 4) {
          zunitformat first = freshdesc();
          bool agree = true;
          std::string rebuilt;
          // at is the first position of cmdtext not yet copied. If the only call spans 5 to 20 of
          // 24 characters, the loop copies 1 to 4, adds the call's inner text and sets at to 21;
          // the tail 21 to 24 follows after the loop.
          int at = 1;
          for (size_t i = 0; i < calls.size(); ++i) {
            zunitformat d = freshdesc();
            std::string in;
            describenumtext(calls[i], &d, &in);
            if (i == 0) first = d;
            else agree = agree && samedesc(first, d);
            int s = 0, e = 0;
            span(calls[i], &s, &e);
            if (s >= at) {
              rebuilt.append(gwork->cmdtext + at - 1, static_cast<size_t>(s - at));
              rebuilt += in;
              at = e + 1;
            }
          }
          if (at <= gwork->cmdtextlen) rebuilt.append(gwork->cmdtext + at - 1, static_cast<size_t>(gwork->cmdtextlen - at + 1));
          // The rebuilt text is used only when all calls have the same kind, unit, style, places
          // and flag; otherwise the wrappers stay in inner and the kind remains 4.
          if (agree) {
            *desc = first;
            innertext = rebuilt;
          }
        }
      } else {
        // Neither NUMTEXT nor a concatenation: the text is parsed again as a number, which finds a
        // unit wrapper standing without NUMTEXT. node belongs to the released scan and must not be
        // used after this point.
        releasescan();
        clearmsg();
        zexprnode* real = nullptr;
        if (parseexprtext(text.c_str(), EXPR_NUM, &real)) {
          zunitformat d = freshdesc();
          describeunit(unbracket(real), &d, &innertext);
          // Only kind and unit are taken over, so style, places and flag keep their defaults. A
          // numeric expression without a unit wrapper reports kind 3.
          desc->kind = d.kind;
          desc->unit = d.unit;
        }
      }
    }
    releasescan();
  }
  clearmsg();
  copyout(inner, innertext);
  return result;
}

int isetunitsandformat_impl(const char* expression, const zunitformat* desc, char* out) {
  const std::string text = expression != nullptr ? expression : "";
  // out holds the original text from the start, so every return of 0 leaves it complete.
  copyout(out, text);
  if (desc->kind == 4) return 0;
  std::string result;
  bool ok = false;
  {
    zparsekeeper keep;
    zexprnode* root = nullptr;
    zexprnode* node = parseexprtext(text.c_str(), EXPR_TEXT, &root) ? unbracket(root) : nullptr;
    if (node != nullptr) {
      std::vector<zexprnode*> parts;
      if (node->kind == OP_TCONCAT) collect(node, OP_TEXTVAL1, &parts);
      // In a concatenation only the numbers shown as text are wrapped, and the pieces between them
      // are copied unchanged. With none, or more than four, the whole expression is wrapped as one
      // value.
      if (parts.empty() || parts.size() > 4) parts.assign(1, node);
      int at = 1;
      for (zexprnode* p : parts) {
        int s = 0, e = 0;
        span(p, &s, &e);
        if (s < at) continue;
        result.append(gwork->cmdtext + at - 1, static_cast<size_t>(s - at));
        // A number shown as text is wrapped as the number it shows.
        zexprnode* value = p->kind == OP_TEXTVAL1 && p->operand[0] != nullptr ? p->operand[0] : p;
        std::string part = textof(value);
        char buf[kCalcTextSize];
        // The unit wrapper goes inside the format wrapper. For X with kind 1, unit 2, style 1,
        // places 3 and flag 0 the result is NUMTEXT(LENUNIT(X,2),1,3,0); kind 3 gives
        // NUMTEXT(X,1,3,0).
        if (desc->kind == 1 || desc->kind == 2) {
          std::snprintf(buf, sizeof buf, desc->kind == 1 ? "LENUNIT(%s,%d)" : "AREAUNIT(%s,%d)", part.c_str(), desc->unit);
          part = buf;
        }
        std::snprintf(buf, sizeof buf, "NUMTEXT(%s,%d,%d,%d)", part.c_str(), desc->style, desc->places, desc->flag);
        result += buf;
        at = e + 1;
      }
      if (at <= gwork->cmdtextlen) result.append(gwork->cmdtext + at - 1, static_cast<size_t>(gwork->cmdtextlen - at + 1));
      ok = result.size() < static_cast<size_t>(kCalcTextSize);
    }
    releasescan();
  }
  clearmsg();
  if (!ok) return 0;
  copyout(out, result);
  return 1;
}

int iisfixedtext_impl(const char* text) {
  int result = 0;
  {
    zparsekeeper keep;
    zexprnode* root = nullptr;
    // Brackets around a constant do not matter, but a concatenation node gives 0 even when its
    // operands are constants. Null is read as an empty text.
    zexprnode* node = parseexprtext(text != nullptr ? text : "", EXPR_TEXT, &root) ? unbracket(root) : nullptr;
    result = node != nullptr && node->kind == EXPR_TEXT ? 1 : 0;
    releasescan();
  }
  clearmsg();
  return result;
}
