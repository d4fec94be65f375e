#include "core/func/exprtexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/exprchecks.h"
#include "core/func/fnhelpers.h"
#include "core/func/numformat.h"
#include "core/func/unitconvert.h"
#include "core/lang/cmdscan.h"
#include "core/lang/evaluate.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/exprparse.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr int kInnerLimit = 255;   // characters inside a bracket pair that are looked at
constexpr int kCommandLimit = 4095;

const char* const kTokenNames[kExprTokenCount] = {
    "costcenter", "cumenumber",   "inknumber",     "linetype",       "quantitynumber",
    "revisionnumber", "lineindex", "sc_index",     "bargroupindex",  "segmentindex",
    "componentindex", "instanceindex", "option"};

void copyout(char* out, const std::string& s, size_t size) {
  const size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

// The value of a real expression text; false (code cleared) when it does
// not evaluate.
bool evaluate(const std::string& text, double* value) {
  if (text.empty() || text.size() > static_cast<size_t>(kCommandLimit)) return false;
  char message[kEvalMsgSize];
  const float v = evalrealtext(text.c_str(), message);
  clearmsg();
  if (message[0] != '\0') return false;
  *value = v;
  return true;
}

bool samevalue(double a, double b) { return std::fabs(a - b) <= 1e-5; }

// Whether the first '(' is closed by the last character.
bool wrapped(const std::string& t) {
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '(') ++depth;
    if (t[i] == ')' && --depth == 0) return i + 1 == t.size();
  }
  return false;
}

// Drops outer brackets that change nothing; the number of pairs dropped.
int stripredundant(std::string* t) {
  int n = 0;
  while (wrapped(*t) && t->size() - 2 <= static_cast<size_t>(kInnerLimit)) {
    const std::string inside = t->substr(1, t->size() - 2);
    double a = 0, b = 0;
    if (!evaluate(inside, &a) || !evaluate(*t, &b) || !samevalue(a, b)) break;
    *t = inside;
    ++n;
  }
  return n;
}

// A text that is one number (a sign allowed), and its value.
bool onenumber(const std::string& t, double* value) {
  if (t.empty()) return false;
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') i = 1;
  if (i >= t.size()) return false;
  bool digit = false;
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] >= '0' && t[k] <= '9') digit = true;
    else if (t[k] != '.') return false;
  }
  if (!digit) return false;
  *value = std::strtod(t.c_str(), nullptr);
  return true;
}

struct zscannode {
  int kind;
  int start, end;   // 1-based span, widened to balancing brackets
  std::string text;
};

// The root of text as an expression of the kind and its arguments.
bool scanroot(const std::string& text, int kind, zscannode* root, std::vector<zscannode>* args) {
  args->clear();
  zparsekeeper keep;
  zexprnode* tree = nullptr;
  bool ok = parseexprtext(text.c_str(), kind, &tree);
  zexprnode* node = ok ? tree : nullptr;
  while (node != nullptr && node->kind == EXPR_BRACKET && node->operand[0] != nullptr && node->operand[1] == nullptr)
    node = node->operand[0];
  if (node != nullptr) {
    auto describe = [](const zexprnode* n, zscannode* out) {
      int s = n->start, e = n->end;
      exprextent(n, &s, &e);
      if (s < 1) s = 1;
      if (e > gwork->cmdtextlen) e = gwork->cmdtextlen;
      out->kind = n->kind;
      out->start = s;
      out->end = e;
      out->text = e >= s ? std::string(gwork->cmdtext + s - 1, static_cast<size_t>(e - s + 1)) : std::string();
    };
    describe(node, root);
    zexprnode* links[kExprOperands] = {};
    int16_t code = 0;
    const int n = iscanexprnode_impl(node, &code, nullptr, links);
    // Longer argument lists than the links hold come from the chain.
    std::vector<const zexprnode*> list;
    if (node->operand[0] != nullptr && node->operand[0]->kind == EXPR_SEPARATOR) {
      std::vector<const zexprnode*> tail;
      const zexprnode* p = node->operand[0];
      while (p != nullptr && p->kind == EXPR_SEPARATOR) {
        tail.push_back(p->operand[1]);
        p = p->operand[0];
      }
      if (p != nullptr) list.push_back(p);
      for (auto it = tail.rbegin(); it != tail.rend(); ++it) list.push_back(*it);
    } else {
      for (int i = 0; i < n && i < kExprOperands; ++i) list.push_back(links[i]);
    }
    for (const zexprnode* a : list) {
      if (a == nullptr) continue;
      zscannode d{};
      describe(a, &d);
      args->push_back(d);
    }
  }
  releasescan();
  clearmsg();
  return node != nullptr;
}

bool metricdoc() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && doc->unitscale <= 1.0f;
}

// ---------------------------------------------------------------- records

int renamed(int keyword, int component, int kind, int verb) {
  switch (keyword) {
    case KEY_BY: return component == 2 ? KEY_BYY : KEY_BYX;
    case KEY_TO:
      if (kind >= 1) return component == 2 ? KEY_TOY : KEY_TOX;
      return KEY_TO;
    case KEY_CENTER: case KEY_CENTRE: return component == 2 ? KEY_CENTERY : KEY_CENTERX;
    case KEY_STRETCH: return component == 2 ? KEY_TEAROFF : KEY_STRETCH;
    case KEY_THROUGH: return verb == VERB_CONSTRUCT ? KEY_FCN : keyword;
    case KEY_TIMES: return (verb == VERB_CONDIVIDE || verb == VERB_CONANGLE) ? KEY_MIDPT : keyword;
    case kNoKeyword:
      switch (verb) {
        case VERB_CONDIVIDE: return component == 2 ? KEY_TO : KEY_FROM;
        case VERB_CONANGLE: case VERB_INTERSECT: case VERB_BLEND: case VERB_REBLEND: case VERB_CHAMFER:
          return component == 2 ? KEY_TCN : KEY_FCN;
        case VERB_PARALLEL: case VERB_RECTANGLE: case VERB_CONSTRUCT: return KEY_FCN;
        default: return keyword;
      }
    default: return keyword;
  }
}

bool listed(int k) {
  switch (k) {
    case KEY_AT: case KEY_BLEND: case KEY_BYX: case KEY_BYY: case KEY_BYANGLE: case KEY_BYLENGTH:
    case KEY_CENTERX: case KEY_CENTERY: case KEY_FROM: case KEY_POSITION: case KEY_FINISH: case KEY_LENGTH:
    case KEY_OFFSET: case KEY_OFFSET2: case KEY_RADIUS: case KEY_ROTATE: case KEY_SCALE: case KEY_SIZE:
    case KEY_STRETCH: case KEY_TEAROFF: case KEY_TOX: case KEY_TOY: case KEY_TIMES: case KEY_FCN: case KEY_TCN:
    case KEY_ABOUTLINE: case KEY_MIDPT: case KEY_SWIDTH: case KEY_TO: case KEY_TOLINE:
      return true;
    default:
      return false;
  }
}

// A reference "(path,n)" to a line or construction item: the item copy,
// or null (the copy freed) for anything else.
zitem* lineref(const std::string& text) {
  if (text.size() < 3 || text.back() != ')') return nullptr;
  std::string t = text;
  if (t.front() == '(') t = t.substr(1, t.size() - 2);
  const size_t comma = t.rfind(',');
  const std::string number = comma == std::string::npos ? t : t.substr(comma + 1);
  const std::string path = comma == std::string::npos ? std::string() : t.substr(0, comma);
  float v = 0;
  if (std::sscanf(number.c_str(), "%f", &v) != 1) return nullptr;
  const int item = clampedint(v * 100.0f + 0.1f);
  zitem* found = nullptr;
  zenviron env;
  copyitembypath(path.c_str(), static_cast<int>(path.size()), item, &found, &env);
  clearmsg();
  if (found != nullptr && found->type != ITEM_LINE && found->type != ITEM_CONLINE) ideleteitem_impl(&found);
  return found;
}

// What the parse of a value found inside it: the spans of its point
// sub-values (the first two) and of the first item reference, 1-based in
// the value's text.
struct zsubvalues {
  int count = 0;
  int start[2] = {}, end[2] = {};
  int refstart = 0;
};

zsubvalues subvaluesof(const std::string& text) {
  zsubvalues out;
  zparsekeeper keep;
  const int16_t coords = gwork->exprcoordcount;
  const int32_t refs = gwork->exprrefcount;
  gwork->capturestate = 2;
  gwork->exprcoordcount = 0;
  gwork->exprrefcount = 0;
  zexprnode* root = nullptr;
  if (parseexprtext(text.c_str(), EXPR_NUM, &root)) {
    out.count = std::min<int>(gwork->exprcoordcount, 2);
    for (int i = 0; i < out.count; ++i) {
      int a = gwork->exprcoordstart[i], b = gwork->exprcoordend[i];
      // A point written in brackets is the bracketed text.
      if (a > 1 && static_cast<size_t>(b) < text.size() && text[static_cast<size_t>(a - 2)] == '(' &&
          text[static_cast<size_t>(b)] == ')') {
        --a;
        ++b;
      }
      out.start[i] = a;
      out.end[i] = b;
    }
    if (gwork->exprrefcount > 0) out.refstart = gwork->exprrefs[0].start;
  }
  releasescan();
  clearmsg();
  gwork->capturestate = 0;
  gwork->exprcoordcount = coords;
  gwork->exprrefcount = refs;
  return out;
}

// The bracketed reference around a 1-based position of the text: its
// 0-based start and length, or false.
bool refspan(const std::string& text, int position, size_t* start, size_t* length) {
  if (position < 1 || static_cast<size_t>(position) > text.size()) return false;
  const size_t open = text.rfind('(', static_cast<size_t>(position - 1));
  if (open == std::string::npos) return false;
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) {
      *start = open;
      *length = i - open + 1;
      return true;
    }
  }
  return false;
}

void setpart(znumexpr* r, int start, int end, const std::string& text) {
  r->partstart = static_cast<int16_t>(start);
  r->partend = static_cast<int16_t>(end);
  copyout(r->parttext, text, sizeof r->parttext);
}

// The decorations of a numeric value split off its text.
void decorate(znumexpr* r, std::string* t, char unitletter, char formatletter, bool afteryvalue) {
  double whole = 0;
  const bool known = evaluate(*t, &whole);
  // Unit variables that change nothing in this document.
  const std::string unit = std::string("*#") + unitletter;
  for (size_t at = t->find(unit); known && at != std::string::npos; at = t->find(unit, at)) {
    std::string shorter = *t;
    shorter.erase(at, unit.size());
    double v = 0;
    if (evaluate(shorter, &v) && samevalue(v, whole)) *t = shorter;
    else at += unit.size();
  }
  if (r->valuekind == 0) {
    stripredundant(t);
    double z = 0;
    if (onenumber(*t, &z) && std::fabs(z) < 1e9) {
      const long b1 = static_cast<long>((z + 44) / 90) * 90;
      const long b2 = static_cast<long>((z + 46) / 90) * 90;
      long base = b1;
      if (b1 != b2) base = (b1 % 180 == 0) != afteryvalue ? b1 : b2;
      if (base != 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", z - static_cast<double>(base));
        *t = buf;
        r->baseangle = static_cast<int32_t>(base);
      }
    } else {
      size_t i = (*t)[0] == '-' ? 1 : 0;
      while (i < t->size() && (((*t)[i] >= '0' && (*t)[i] <= '9') || (*t)[i] == '.')) ++i;
      double lead = 0;
      if (i > 0 && i < t->size() && ((*t)[i] == '+' || (*t)[i] == '-') && onenumber(t->substr(0, i), &lead) &&
          std::fabs(lead) < 1e9) {
        const long m = static_cast<long>((lead + 45) / 90) * 90;
        if (m != 0 && std::fabs(lead - static_cast<double>(m)) <= 5e-5) {
          r->baseangle = static_cast<int32_t>(m);
          *t = t->substr(i);
        }
      }
    }
  }
  // A minus after a base angle becomes the negation ("90-A" is 90 less A);
  // a plus stays with the rest ("+A").
  if (!t->empty() && (*t)[0] == '-') {
    std::string rest = t->substr(1);
    double h = 0, all = 0;
    if (evaluate(rest, &h) && h > 0 && evaluate(*t, &all) && samevalue(all, -h)) {
      r->negated = 1;
      stripredundant(&rest);
      *t = rest;
    }
  } else if (r->baseangle == 0 && !t->empty() && (*t)[0] == '+') {
    const std::string rest = t->substr(1);
    double a = 0, b = 0;
    if (evaluate(rest, &a) && evaluate(*t, &b) && samevalue(a, b)) *t = rest;
  }
  double n = 0;
  if (r->valuekind == 1 && formatletter == 'F' && onenumber(*t, &n)) {
    char buf[kNumTextSize];
    int pos = 0;
    formatnumber(n, 'F', 0, 3, buf, 0, &pos);
    if (msgok()) *t = std::string(buf, static_cast<size_t>(pos));
    clearmsg();
  }
}

}  // namespace

int igetsimpleexpr_impl(const char* expression, int parsekind, char* out) {
  const std::string whole = expression != nullptr ? expression : "";
  std::string cur = whole;
  int offset = 0;
  bool chosen = false;
  for (int guard = 0; guard < 64 && cur.size() <= static_cast<size_t>(kCommandLimit); ++guard) {
    zscannode root{};
    std::vector<zscannode> args;
    if (!scanroot(cur, parsekind, &root, &args) || args.empty()) break;
    const zscannode* pick = nullptr;
    if (root.kind == FUNC_CASE || root.kind == FUNC_BCASE || root.kind == FUNC_TCASE) {
      for (size_t i = 1; i < args.size() && pick == nullptr; i += 2) {
        double v = 0;
        if (evaluate(args[i].text, &v) && v > 0) pick = &args[i - 1];
      }
      if (pick == nullptr) pick = &args.back();
    } else if (root.kind == FUNC_UNITS || root.kind == FUNC_BUNITS) {
      if (args.size() == 2) pick = metricdoc() ? &args[0] : &args[1];
    }
    if (pick == nullptr) break;
    offset += pick->start - 1;
    cur = pick->text;
    chosen = true;
  }
  clearmsg();
  if (!chosen) {
    copyout(out, whole, kUnitTextSize);
    return 0;
  }
  copyout(out, cur, kUnitTextSize);
  return offset;
}

int ifindnumexprs_impl(const char* command, char letter, znumexpr* records) {
  const std::string cmd = command != nullptr ? command : "";
  if (cmd.empty() || cmd.size() > static_cast<size_t>(kCommandLimit)) return 0;
  const zdoc_tag* doc = getcurdoc();
  const char unitletter = doc != nullptr && doc->unitscale == 1.0f ? 'M' : 'I';
  capturecmdtext(cmd.c_str(), 2);
  std::vector<zcaptureentry> table(gwork->capturetable, gwork->capturetable + gwork->capturecount);
  gwork->capturecount = 0;
  // The verb as the capture saw it.
  int verb = kNoCommand;
  {
    zparsekeeper keep;
    std::memcpy(gwork->cmdtext, cmd.data(), cmd.size());
    gwork->cmdtextlen = static_cast<int16_t>(cmd.size());
    nextword();
    lookupverb();
    verb = gwork->parsedcmd.cmdcode;
  }
  clearmsg();
  int count = 0;
  bool afteryvalue = false;
  for (const zcaptureentry& e : table) {
    if (count >= kMaxNumExprs) break;
    const int key = renamed(e.keyword, e.component, e.kind, verb);
    if (!listed(key) || e.start < 1 || e.end < e.start || e.end > static_cast<int>(cmd.size())) continue;
    znumexpr r{};
    r.keyword = key;
    r.valuekind = e.kind;
    r.start = static_cast<int16_t>(e.start - 1);
    r.end = static_cast<int16_t>(e.end);
    std::string text = cmd.substr(static_cast<size_t>(e.start - 1), static_cast<size_t>(e.end - e.start + 1));
    if (text.size() > static_cast<size_t>(kNumExprText - 1)) continue;
    bool keep = true;
    if (key == KEY_TO || key == KEY_FROM || key == KEY_POSITION) {
      zcoord_tag p{};
      if (evalpointtext(text.c_str(), &p) != 0) {
        r.pointcount = 1;
        r.points[0] = p;
      }
      clearmsg();
      setpart(&r, r.start, r.end, text);
    } else if (key == KEY_TOLINE || key == KEY_ABOUTLINE || e.kind < 0) {
      std::string inner = text;
      if (inner.find('(') != std::string::npos) {
        r.item = lineref(inner);
        if (r.item == nullptr) keep = false;
        else {
          r.reference = 1;
          setpart(&r, r.start, r.end, text);
        }
      }
    } else {
      const zsubvalues sub = subvaluesof(text);
      size_t at = 0, length = 0;
      if (sub.count > 0) {
        const int first = r.start + sub.start[0] - 1, last = r.start + sub.end[sub.count - 1];
        setpart(&r, first, last, cmd.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
        zcoord_tag points[2] = {};
        bool evaluated = true;
        for (int i = 0; i < sub.count && evaluated; ++i) {
          const std::string one = text.substr(static_cast<size_t>(sub.start[i] - 1),
                                              static_cast<size_t>(sub.end[i] - sub.start[i] + 1));
          evaluated = evalpointtext(one.c_str(), &points[i]) != 0;
        }
        clearmsg();
        if (evaluated) {
          r.pointcount = static_cast<int16_t>(sub.count);
          r.points[0] = points[0];
          r.points[1] = points[1];
        }
      } else if (sub.refstart > 0 && refspan(text, sub.refstart, &at, &length)) {
        r.item = lineref(text.substr(at, length));
        if (r.item == nullptr) keep = false;
        else {
          r.reference = 1;
          const int first = r.start + static_cast<int>(at);
          setpart(&r, first, first + static_cast<int>(length), text.substr(at, length));
        }
      }
    }
    if (!keep) continue;
    if (r.valuekind >= 0) {
      stripredundant(&text);
      decorate(&r, &text, unitletter, letter, afteryvalue);
    }
    copyout(r.expression, text, sizeof r.expression);
    if (verb == VERB_CONSTRUCT)
      r.keyword = count == 0 ? (r.reference ? KEY_FCN : KEY_FROM) : (r.reference ? KEY_TCN : KEY_TO);
    afteryvalue = key == KEY_BYY || key == KEY_TOY;
    records[count++] = r;
  }
  clearmsg();
  return count;
}

int ireplacenumexpr_impl(const znumexpr* record, int mode, const char* newtext, char* command) {
  const std::string cmd = command != nullptr ? command : "";
  znumexpr found[kMaxNumExprs] = {};
  const int n = ifindnumexprs_impl(cmd.c_str(), 'D', found);
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (found[i].keyword == record->keyword) at = i;
  for (int i = 0; i < n; ++i)
    if (found[i].item != nullptr) ideleteitem_impl(&found[i].item);
  if (at < 0) return 0;
  const znumexpr& r = found[at];
  std::string text = newtext != nullptr ? newtext : "";
  std::string result;
  if (mode == 1) {
    if (r.partend < r.partstart) return 0;
    result = cmd.substr(0, static_cast<size_t>(r.partstart)) + text + cmd.substr(static_cast<size_t>(r.partend));
  } else {
    if (record->valuekind == 1) {
      char fixed[kUnitTextSize];
      iconvertunits_impl(text.c_str(), 1.0, metricdoc() ? 0 : 1, 2, fixed, nullptr, nullptr);
      text = fixed;
    }
    const int base = record->baseangle;
    char buf[kUnitTextSize];
    if (record->negated != 0) {
      if (base != 0) std::snprintf(buf, sizeof buf, "%d-%s", base, text.c_str());
      else std::snprintf(buf, sizeof buf, "-%s", text.c_str());
      double whole = 0, part = 0;
      if (evaluate(buf, &whole) && evaluate(text, &part) && !samevalue(whole, base - part)) {
        if (base != 0) std::snprintf(buf, sizeof buf, "%d-(%s)", base, text.c_str());
        else std::snprintf(buf, sizeof buf, "-(%s)", text.c_str());
      }
    } else if (base != 0) {
      std::snprintf(buf, sizeof buf, "%d+%s", base, text.c_str());
    } else {
      std::snprintf(buf, sizeof buf, "%s", text.c_str());
    }
    result = cmd.substr(0, static_cast<size_t>(r.start)) + buf + cmd.substr(static_cast<size_t>(r.end));
  }
  clearmsg();
  if (result.size() > static_cast<size_t>(kCommandLimit)) return 0;
  copyout(command, result, kUnitTextSize);
  return 1;
}

// ---------------------------------------------------------------- tokens

int ifindtokensinexpr(const char* text, zexprtoken* tokens) {
  const std::string t = text != nullptr ? text : "";
  int count = 0;
  for (int i = 0; i < kExprTokenCount; ++i) {
    const size_t at = t.find(kTokenNames[i]);
    if (at == std::string::npos) continue;
    zexprtoken& k = tokens[count++];
    k = zexprtoken{};
    k.number = i + 1;
    std::snprintf(k.name, sizeof k.name, "%s", kTokenNames[i]);
    k.start = static_cast<int32_t>(at);
    k.end = static_cast<int32_t>(at + std::strlen(kTokenNames[i]));
    k.value = 0;
  }
  return count;
}

int imatchtokensinexpr(const char* pattern, const char* text, zexprtoken* tokens, int* count) {
  std::string p = pattern != nullptr ? pattern : "";
  std::string t = text != nullptr ? text : "";
  *count = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    zexprtoken found[kExprTokenCount];
    const int n = ifindtokensinexpr(p.c_str(), found);
    if (n == 0) return p == t ? 1 : 0;
    const zexprtoken* first = &found[0];
    for (int i = 1; i < n; ++i)
      if (found[i].start < first->start) first = &found[i];
    const size_t s = static_cast<size_t>(first->start);
    if (t.size() < s || p.compare(0, s, t, 0, s) != 0) return 0;
    size_t e = s;
    while (e < t.size() && t[e] != ' ' && t[e] != ',' && t[e] != ')') ++e;
    int value = 0;
    if (std::sscanf(t.substr(s, e - s).c_str(), "%d", &value) != 1) return 0;
    zexprtoken k = *first;
    k.value = value;
    tokens[(*count)++] = k;
    p = p.substr(static_cast<size_t>(first->end));
    t = t.substr(e);
  }
  return 0;
}

void ireplacetokensinexpr(const char* text, int count, const zexprtoken* tokens, char* out) {
  std::string t = text != nullptr ? text : "";
  std::vector<zexprtoken> list(tokens, tokens + (count > 0 ? count : 0));
  for (int guard = 0; guard < 1000 && !list.empty(); ++guard) {
    std::sort(list.begin(), list.end(), [](const zexprtoken& a, const zexprtoken& b) { return a.start > b.start; });
    for (const zexprtoken& k : list) {
      if (k.start < 0 || k.end < k.start || static_cast<size_t>(k.end) > t.size()) continue;
      t.replace(static_cast<size_t>(k.start), static_cast<size_t>(k.end - k.start), std::to_string(k.value));
    }
    // Further occurrences take the value given for their token (0 without one).
    zexprtoken again[kExprTokenCount];
    const int n = ifindtokensinexpr(t.c_str(), again);
    list.clear();
    for (int i = 0; i < n; ++i) {
      zexprtoken k = again[i];
      for (int j = 0; j < count; ++j)
        if (tokens[j].number == k.number) k.value = tokens[j].value;
      list.push_back(k);
    }
    if (t.size() > static_cast<size_t>(kCommandLimit)) break;
  }
  copyout(out, t, kUnitTextSize);
}
