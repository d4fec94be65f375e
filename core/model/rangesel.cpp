#include "core/lang/cmdrefs.h"
#include "core/model/rangesel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/transform.h"
#include "core/lang/compilecmd.h"
#include "core/lang/evaluate.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/oneupflags.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr int16_t kOpenTop = 32767;
constexpr float kOpenRealTop = 9.9e9f;
constexpr float kDegree = 0.01745329f;
// Widening of a length range: a single value by this, a closed range by the
// point tolerance.
constexpr float kSingleWiden = 0.012954f;

// The parts of a range text: the form has a first part (v or a), a second
// (b) or both; the two points are the first ".." of the text.
struct zrangeparts {
  std::string first;
  std::string second;
  bool range = false;  // the text has ".."
};

zrangeparts splitrange(const char* text) {
  zrangeparts p;
  const std::string t = text != nullptr ? text : "";
  const size_t dots = t.find("..");
  if (dots == std::string::npos) {
    p.first = t;
    return p;
  }
  p.range = true;
  p.first = t.substr(0, dots);
  p.second = t.substr(dots + 2);
  return p;
}

bool integerpart(const std::string& s) {
  if (s.size() >= 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool expressionpart(const std::string& s) {
  char msg[kEvalMsgSize];
  const std::string saved(gwork->messagecode, 6);
  evalrealtext(s.c_str(), msg);
  const bool ok = msg[0] == '\0';
  std::memcpy(gwork->messagecode, saved.data(), 6);
  return ok;
}

// The leading decimal number of a text (C notation, no exponent); 0 when
// there is none.
double decimalof(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  double sign = 1.0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') sign = -1.0;
    ++i;
  }
  double value = 0.0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10.0 + (s[i++] - '0');
  if (i < s.size() && s[i] == '.') {
    double scale = 0.1;
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10.0) value += (s[i] - '0') * scale;
  }
  return sign * value;
}

// Truncated toward zero and kept within 0..32,767 so that no bound wraps.
int16_t boundof(const std::string& s, double factor) {
  // A bound written in hundredths ("0.29") is that many hundredths, not
  // one less for the binary fraction falling short of it.
  const double scaled = decimalof(s) * factor;
  double v = std::trunc(scaled + (scaled < 0.0 ? -1e-6 : 1e-6));
  if (v < 0.0) v = 0.0;
  if (v > kOpenTop) v = kOpenTop;
  return static_cast<int16_t>(v);
}

float realof(const std::string& s) {
  char msg[kEvalMsgSize];
  return evalrealtext(s.c_str(), msg);
}

zselblock* rangenode(int kind, int from, int to) {
  zselblock* b = allocselblock();
  b->kind = kind;
  b->u.i.rangefrom = static_cast<int16_t>(from);
  b->u.i.rangeto = static_cast<int16_t>(to);
  return b;
}

void appendrange(zselblock* block, zselblock* node) {
  zselblock* r = block;
  while (r->nextrange != nullptr) r = r->nextrange;
  r->nextrange = node;
}

// Detaches the filter's first ITEMS block from its block list.
zselblock* unlinkitemsblock(zseldata* filter) {
  for (zselblock** link = &filter->blocks; *link != nullptr; link = &(*link)->nextblock) {
    if ((*link)->kind != SELK_ITEMS) continue;
    zselblock* b = *link;
    *link = b->nextblock;
    b->nextblock = nullptr;
    return b;
  }
  return nullptr;
}

void pushfront(zseldata* filter, zselblock* block) {
  block->nextblock = filter->blocks;
  filter->blocks = block;
}

bool inblockranges(const zselblock* block, int value) {
  for (const zselblock* r = block; r != nullptr; r = r->nextrange)
    if (value >= r->u.i.rangefrom && value <= r->u.i.rangeto) return true;
  return false;
}

float docrealvar(zdoc_tag* doc, const char* name) {
  if (doc == nullptr) return 0.0f;
  const std::string saved(gwork->messagecode, 6);
  float value = 0.0f;
  getrealvarbyname(doc, name, &value);
  if (!msgok()) value = 0.0f;
  std::memcpy(gwork->messagecode, saved.data(), 6);
  return value;
}

// Rules (lines, arcs and Beziers) of the code that a search hands out.
int countrules(zsearch* s, int code, bool section) {
  int count = 0;
  zitem* item = nullptr;
  while (s != nullptr) {
    if (section)
      nextsearchitem(&s, &item);
    else
      nextnearitem(&s, &item);
    if (item == nullptr) break;
    if ((item->type == ITEM_LINE || item->type == ITEM_BEZIER) && ashdr(item)->typecode == code) ++count;
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  return count;
}

// Where a filter text is compiled, the interpreter keeps its line position,
// nesting count and code limit.
struct zinterpmark {
  int16_t scanpos;
  int16_t filelevel;
  int32_t icodeblocksize;
  zinterpmark() : scanpos(gwork->scanpos), filelevel(gwork->filelevel), icodeblocksize(gwork->icodeblocksize) {}
  ~zinterpmark() {
    gwork->scanpos = scanpos;
    gwork->filelevel = filelevel;
    gwork->icodeblocksize = icodeblocksize;
  }
  zinterpmark(const zinterpmark&) = delete;
  zinterpmark& operator=(const zinterpmark&) = delete;
};

bool hasblank(const char* text, size_t at) { return std::strlen(text) > at && text[at] == ' '; }

bool startsnocase(const char* text, const char* word) {
  for (size_t i = 0; word[i] != '\0'; ++i)
    if (text[i] == '\0' || std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

}  // namespace

// --- Range texts ----------------------------------------------------------------

bool ioneselrangeok_impl(const char* text, int integerflag) {
  const zrangeparts p = splitrange(text);
  auto valid = [&](const std::string& s) { return integerflag ? integerpart(s) : expressionpart(s); };
  if (!p.range) return valid(p.first);
  if (p.first.empty()) return valid(p.second);
  if (p.second.empty()) return valid(p.first);
  return valid(p.first) && valid(p.second);
}

void parseintrangetext(const char* text, int16_t* from, int16_t* to, int itemsflag) {
  const zrangeparts p = splitrange(text);
  const double factor = itemsflag ? 100.0 : 1.0;
  if (!p.range) {
    *from = *to = boundof(p.first, factor);
    return;
  }
  *from = p.first.empty() ? 0 : boundof(p.first, factor);
  *to = p.second.empty() ? kOpenTop : boundof(p.second, factor);
}

void parserealrangetext(const char* text, float* from, float* to, int* count) {
  const zrangeparts p = splitrange(text);
  if (!p.range) {
    *from = *to = realof(p.first);
    *count = 1;
    return;
  }
  if (p.first.empty()) {
    *from = 0.0f;
    *to = realof(p.second);
    *count = 0;
  } else if (p.second.empty()) {
    *from = realof(p.first);
    *to = kOpenRealTop;
    *count = 0;
  } else {
    *from = realof(p.first);
    *to = realof(p.second);
    *count = 2;
  }
}

void realrangefromtext(const char* text, int lengthflag, float* from, float* to) {
  int count = 0;
  parserealrangetext(text, from, to, &count);
  if (!lengthflag) {
    *from *= kDegree;
    *to *= kDegree;
    return;
  }
  const float unit = getdocunitscale();
  *from *= unit;
  *to *= unit;
  const float widen = count == 1 ? kSingleWiden : count == 2 ? 0.005f : 0.0f;
  *from -= widen;
  *to += widen;
}

bool numberinrangetext(const char* number, const char* range) {
  const std::string n = number != nullptr ? number : "";
  if (!integerpart(n) || !ioneselrangeok_impl(range, 1)) return false;
  float from = 0.0f, to = 0.0f;
  int count = 0;
  parserealrangetext(range, &from, &to, &count);
  const double v = decimalof(n);
  return v >= from && v <= to;
}

void isetuprangesel_impl(int kind, const char* list, zselblock** chain) {
  *chain = nullptr;
  if (list == nullptr) return;
  const size_t length = std::strlen(list);
  if (length > static_cast<size_t>(kRangeListSize)) {
    // A dialog's list is never cut short into another range.
    setmsg("UITBUF");
    return;
  }
  std::string rest(list, length);
  zselblock* last = nullptr;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string part = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    int16_t from = 0, to = 0;
    if (!part.empty()) parseintrangetext(part.c_str(), &from, &to, kind == SELK_ITEMS);
    zselblock* node = rangenode(kind, from, to);
    if (last == nullptr)
      *chain = node;
    else
      last->nextrange = node;
    last = node;
  }
}

// --- Command filters ------------------------------------------------------------

void treeofcmditems(const zenviron* env, const zseldata* filter, zitemtree** tree) {
  *tree = nullptr;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, env);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return;
  }
  zsearch* s = nullptr;
  startsearch(env, filter, refs, 0, &identitytrans, nullptr, 2, &s);
  if (s == nullptr) {
    idelselitemlst_impl(&refs);
    return;
  }
  s->ownsreferences = refs != nullptr ? 1 : 0;
  treefromsearch(&s, 3, tree, nullptr);
}

void cmdselectedtree(const zenviron* env, zitemtree** tree) {
  *tree = nullptr;
  initselfilter(getcurdoc(), 0);
  commandfilter.graphicsmode = 2;
  // The filter takes every kind again afterwards, also when it could not be
  // read.
  if (msgok()) treeofcmditems(env, &commandfilter, tree);
  idelseldata_impl(&commandfilter);
}

bool parseselfiltertext(zdoc_tag* doc, const char* text, zseldata* filter) {
  if (text == nullptr) text = "";
  std::string cmd;
  const size_t n = std::strlen(text);
  if (n > 4 && hasblank(text, 3) && startsnocase(text, "TYP"))
    cmd = std::string("DUP GENTYPE") + (text + 3);
  else if (n > 4 && hasblank(text, 4) && startsnocase(text, "TYPE"))
    cmd = std::string("DUP GENTYPE") + (text + 4);
  else
    cmd = std::string("DUP ") + text;
  zwork_tag* w = gwork;
  if (cmd.size() > static_cast<size_t>(kInputLineSize)) {
    setmsg("UITBUF");
    return false;
  }
  {
    zinterpmark mark;
    std::memcpy(w->cmdtext, cmd.data(), cmd.size());
    w->cmdtextlen = static_cast<int16_t>(cmd.size());
    clearcmdstate();
    ++w->filelevel;
    w->scanpos = 0;
    w->icodeblocksize = 1024;
    w->listvarcount = 0;
    w->errorcolumn = 4095;
    uint8_t done = 0;
    compilecmd(kStmtCommand, 0, &done);
  }
  if (!msgok()) return false;
  initselfilter(doc, 0);
  if (!msgok()) return false;
  // The lists go to the result; the command filter starts afresh.
  *filter = commandfilter;
  iinitseldata_impl(&commandfilter);
  return true;
}

bool iisallruleselected_impl(const zenviron* env, int code, const zselitemref* list) {
  if (env == nullptr || env->node == nullptr) return false;
  zseldata all;
  iinitseldata_impl(&all);
  all.graphicsmode = 2;
  zsearch* s = nullptr;
  startnearsearch(env, nullptr, 0.005f, &all, 0, &identitytrans, 1, &s);
  if (s != nullptr && list == nullptr) setsearchfullrange(s);
  const int total = countrules(s, code, false);
  if (!msgok()) return false;
  zseldata listed;
  iinitseldata_impl(&listed);
  s = nullptr;
  if (list != nullptr) {
    startsearch(env, &listed, const_cast<zselitemref*>(list), 0, &identitytrans, nullptr, 2, &s);
  } else {
    startnearsearch(env, nullptr, 0.005f, &listed, 0, &identitytrans, 1, &s);
    if (s != nullptr) setsearchfullrange(s);
  }
  const int selected = countrules(s, code, list != nullptr);
  if (!msgok()) return false;
  return selected > 0 && selected == total;
}

// --- ITEMS selections -------------------------------------------------------------

void overlayitemsblock(zdoc_tag* doc, const zoverlayuse* use, zselblock** chain, int withbase) {
  *chain = nullptr;
  zselblock* last = nullptr;
  auto add = [&](int from, int to) {
    zselblock* node = rangenode(SELK_ITEMS, from, to);
    if (last == nullptr)
      *chain = node;
    else
      last->nextrange = node;
    last = node;
  };
  if (withbase) add(10, 20);
  if (use == nullptr) return;
  for (int i = 0; i <= use->count && i < kOverlaySlots; ++i) {
    if (!use->shown[i]) continue;
    zitemtree* section = findoverlaysec(doc, i);
    if (!msgok()) {
      freeselranges(chain);
      return;
    }
    if (section == nullptr && i == 0) {
      // A design drawn without a base section: its own sections are the
      // base layer, and showing a new overlay must not hide them.
      for (const auto& r : baselayerranges(doc)) add(r.first, r.second);
      continue;
    }
    const int number = section != nullptr ? section->firstnum : 100;
    add(number, number);
  }
}

void ifixplotitemnums_impl(zdoc_tag* doc, const int16_t* table, zseldata* filter) {
  const int overlays = static_cast<int>(std::lround(docrealvar(doc, "ZNOL")));
  zselblock* items = findselblock(filter, SELK_ITEMS);
  // A design drawn without a base section has no item number for layer 0
  // in the table: its own sections stand for it, as in the layer filter.
  const bool ownbase = doc != nullptr && doc->workenv.node != nullptr &&
                       (doc->docmode == 0 || doc->docmode == 1 || doc->docmode == 4) && findoverlaysec(doc, 0) == nullptr;
  std::string selected;
  for (int i = 0; i <= overlays; ++i) {
    const int number = i == 0 && ownbase ? baselayernumber(doc) : table != nullptr ? table[i] : -1;
    selected.push_back(items == nullptr || (number >= 0 && inblockranges(items, number)) ? 1 : 0);
  }
  if (items != nullptr) {
    freeselranges(&items->nextrange);
  } else {
    items = rangenode(SELK_ITEMS, 10, 20);
    pushfront(filter, items);
  }
  items->u.i.rangefrom = 10;
  items->u.i.rangeto = 20;
  if (doc == nullptr) return;
  for (int i = 0; i <= overlays; ++i) {
    if (!selected[static_cast<size_t>(i)]) continue;
    if (i == 0 && ownbase) {
      for (const auto& r : baselayerranges(doc)) appendrange(items, rangenode(SELK_ITEMS, r.first, r.second));
      continue;
    }
    char path[16];
    if (i == 0)
      std::snprintf(path, sizeof path, ":S");
    else
      std::snprintf(path, sizeof path, ":O%d", i);
    zenviron found;
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &doc->workenv, &found, code);
    if (code[0] != ' ' || found.node == nullptr) continue;
    appendrange(items, rangenode(SELK_ITEMS, found.node->firstnum, found.node->firstnum));
  }
}

void excludeflaggedoneups(zseldata* filter) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || filter == nullptr) return;
  int highest = 0, c = 0;
  const int overlays = static_cast<int>(std::lround(docrealvar(doc, "ZNOL")));
  if (doc->docmode == 3) {
    highest = 121;
    c = overlays + 22;
  } else if (doc->docmode == 1 || doc->docmode == 4) {
    highest = 100;
    c = overlays + 1;
  } else {
    return;
  }
  if (c < highest) {
    bool any = false;
    for (int i = 0; i < c && !any; ++i) {
      any = oneupflagged(doc, i);
      if (!msgok()) return;
    }
    if (!any) return;
  }
  std::string marked(static_cast<size_t>(highest + 1), 0);
  zselblock* items = unlinkitemsblock(filter);
  if (items == nullptr) {
    for (int s = 1; s <= highest; ++s) marked[static_cast<size_t>(s)] = 1;
  } else {
    for (const zselblock* r = items; r != nullptr; r = r->nextrange) {
      const int lo = std::max(1, r->u.i.rangefrom / 100);
      const int hi = std::min(100, r->u.i.rangeto / 100);
      for (int s = lo; s <= hi; ++s) marked[static_cast<size_t>(s)] = 1;
    }
    freeselranges(&items);
  }
  // 1 a layer that is not a flagged one-up, 0 a flagged one-up, -1 missing.
  auto layerkept = [&](int slot) -> int {
    zitemtree* node = nullptr;
    if (doc->rootsection != nullptr) finditembynum(doc->rootsection, slot * 100, &node);
    if (node == nullptr) return -1;
    const int index = getoneupindex(doc, node);
    if (!msgok()) return -1;
    if (index < 0) return 1;
    const bool flagged = oneupflagged(doc, index);
    return flagged ? 0 : 1;
  };
  bool found = false;
  for (int s = 1; s <= highest && msgok(); ++s) {
    if (!marked[static_cast<size_t>(s)]) continue;
    const int kept = layerkept(s);
    if (kept < 0) break;
    if (kept == 1) {
      found = true;
      break;
    }
  }
  if (!msgok()) return;
  zselblock* chain = nullptr;
  if (found) {
    zselblock* last = nullptr;
    for (int j = 1; j <= highest; ++j) {
      if (!marked[static_cast<size_t>(j)]) continue;
      const int kept = layerkept(j);
      if (!msgok()) {
        freeselranges(&chain);
        return;
      }
      if (kept < 0) break;
      if (kept == 0) continue;
      zselblock* node = rangenode(SELK_ITEMS, j * 100, j * 100);
      if (last == nullptr)
        chain = node;
      else
        last->nextrange = node;
      last = node;
    }
    if (chain == nullptr) return;
  } else {
    chain = rangenode(SELK_ITEMS, 0, 0);
  }
  const bool alone = filter->blocks == nullptr;
  pushfront(filter, chain);
  if (alone) appendrange(chain, rangenode(SELK_ITEMS, 10, 20));
}

bool itemsblocknamessection(zdoc_tag* doc, const zseldata* filter, const char* name) {
  const zselblock* items = findselblock(filter, SELK_ITEMS);
  if (items == nullptr) return true;
  zitemtree* section = doc != nullptr ? doc->workenv.node : nullptr;
  if (section == nullptr || name == nullptr) return false;
  for (const zselblock* r = items; r != nullptr; r = r->nextrange) {
    for (int n = r->u.i.rangefrom; n <= r->u.i.rangeto && n <= 30000; n += 100) {
      zitemtree* node = nullptr;
      if (n > 0) finditembynum(section, n, &node);
      if (node == nullptr || node->header == nullptr) continue;
      char trimmed[11];
      trimsectionname(node->header->name, trimmed);
      if (std::strcmp(trimmed, name) == 0) return true;
    }
  }
  return false;
}

void trimsectionname(const char* name, char* out) {
  int end = 10;
  while (end > 1 && name[end - 1] == ' ') --end;
  std::memcpy(out, name, static_cast<size_t>(end));
  out[end] = '\0';
}
