// Command log optimisation.
//
// The steps are walked oldest first from a list made once per call (the
// undo list links only from new to old): a scan that looked up each newer
// step from the head would make long logs quadratic.
#include "core/ws/cmdlogoptimise.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/pastebuffer.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

constexpr int kKindMove = 1;
constexpr int kKindChange = 2;
constexpr int kKindLasso = 3;
constexpr size_t kMaxToken = 25;
constexpr float kAngleTolerance = 0.005f;
constexpr int kMaxChangeEntries = 10;
constexpr int kMaxMergedEntries = 6;
constexpr size_t kMaxKeyword = 10;
constexpr size_t kMaxValue = 255;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

struct ztoken {
  size_t start;
  size_t end;
};

std::vector<ztoken> tokens(const std::string& text, size_t from) {
  std::vector<ztoken> out;
  size_t p = from;
  while (p < text.size()) {
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size()) break;
    size_t e = p;
    while (e < text.size() && !blank(text[e])) ++e;
    out.push_back({p, e});
    p = e;
  }
  return out;
}

size_t secondword(const std::string& text) {
  size_t p = 0;
  while (p < text.size() && blank(text[p])) ++p;
  while (p < text.size() && !blank(text[p])) ++p;
  while (p < text.size() && blank(text[p])) ++p;
  return p;
}

// The bracketed run starting at from: its end (from when there is none).
size_t bracketrun(const std::string& text, size_t from) {
  size_t end = from;
  for (const ztoken& t : tokens(text, from)) {
    const std::string tok = text.substr(t.start, t.end - t.start);
    if (tok.find('(') == std::string::npos || tok.find(')') == std::string::npos) break;
    end = t.end;
  }
  return end;
}

// The object key and its end position.
void objectkey(const std::string& text, int kind, std::string* key, size_t* pos) {
  const size_t start = secondword(text);
  size_t end = bracketrun(text, start);
  if (kind == kKindLasso) {
    size_t at = end > start ? end : start;
    for (int pass = 0; pass < 2; ++pass) {
      size_t p = at;
      while (p < text.size() && blank(text[p])) ++p;
      const std::string rest = upper(text.substr(p, 6));
      if (rest.rfind("STARTP", 0) != 0 && rest.rfind("ENDPT", 0) != 0) break;
      size_t w = p;
      while (w < text.size() && !blank(text[w])) ++w;
      at = bracketrun(text, w);
    }
    end = at;
  }
  if (end <= start) {
    key->clear();
    *pos = 0;
    return;
  }
  *key = text.substr(start, end - start);
  *pos = end;
}

bool evalvalue(const std::string& text, float* value) {
  char message[kEvalMsgSize];
  message[0] = '\0';
  clearmsg();
  const float v = evalrealtext(text.c_str(), message);
  const bool ok = message[0] == '\0' && msgok();
  clearmsg();
  if (ok) *value = v;
  return ok;
}

struct ztranslation {
  bool hasby = false;
  size_t bypos = 0;
  float dx = 0, dy = 0;
  bool hasangle = false, haslength = false;
  size_t anglepos = 0, lengthpos = 0;
  float angle = 0, length = 0;
};

bool parsetranslation(const std::string& text, size_t from, ztranslation* out) {
  const std::vector<ztoken> toks = tokens(text, from);
  ztranslation t;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].end - toks[i].start > kMaxToken) return false;
  }
  size_t i = 0;
  while (i < toks.size()) {
    const std::string tok = upper(text.substr(toks[i].start, toks[i].end - toks[i].start));
    // A further token after the BY values, GROUP too: the merged command is
    // cut at the values and would lose it.
    if (t.hasby) return false;
    if (t.hasangle && t.haslength) return false;
    if (tok == "GROUP") {
      ++i;
      continue;
    }
    if (tok == "BY") {
      if (i + 1 >= toks.size()) return false;
      auto value = [&](size_t k, float* v) {
        const std::string s = text.substr(toks[k].start, toks[k].end - toks[k].start);
        if (s.find('(', 1) != std::string::npos) return false;
        return evalvalue(s, v);
      };
      if (!value(i + 1, &t.dx)) return false;
      t.bypos = toks[i + 1].start;
      t.hasby = true;
      i += 2;
      if (i < toks.size()) {
        if (!value(i, &t.dy)) return false;
        ++i;
      }
      continue;
    }
    if (tok == "BYANGLE" || tok == "BYLENGTH") {
      if (i + 1 >= toks.size()) return false;
      float v = 0;
      if (!evalvalue(text.substr(toks[i + 1].start, toks[i + 1].end - toks[i + 1].start), &v)) return false;
      if (tok == "BYANGLE") {
        t.hasangle = true;
        t.anglepos = toks[i].start;
        t.angle = v;
      } else {
        t.haslength = true;
        t.lengthpos = toks[i].start;
        t.length = v;
      }
      i += 2;
      continue;
    }
    ++i;
  }
  if (!t.hasby && !(t.hasangle && t.haslength)) return false;
  *out = t;
  return true;
}

struct zchangeentry {
  int code;
  std::string keyword;
  std::string value;
};

int keycode(const char* word) { return findkeyword(word); }

bool isalignment(int code) {
  static const int codes[] = {keycode("BOTTOM"), keycode("CENTER"), keycode("LEFT"), keycode("RIGHT"),
                              keycode("TOP")};
  for (int c : codes) {
    if (c == code && c != kFreeValuesKey) return true;
  }
  return false;
}

// The command's own entries after "TO"; false when it is no candidate.
bool readchange(const std::string& text, size_t from, std::vector<zchangeentry>* own, size_t* changepos) {
  own->clear();
  *changepos = 0;
  bool seento = false;
  size_t p = from;
  bool formatnext = false;
  size_t valuestart = 0;
  while (p < text.size()) {
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size()) break;
    size_t e = p;
    const char c = text[p];
    if (c == '"' || c == '\'' || (c == '`' && p > 0 && text[p - 1] == ' ')) {
      e = p + 1;
      while (e < text.size() && text[e] != c) ++e;
      if (e < text.size()) ++e;
      while (e < text.size() && !blank(text[e])) ++e;
    } else {
      while (e < text.size() && !blank(text[e])) ++e;
    }
    const std::string tok = text.substr(p, e - p);
    if (!seento) {
      if (upper(tok) == "TO") seento = true;
      p = e;
      continue;
    }
    if (formatnext && tok.find('`') != std::string::npos) return false;
    formatnext = false;
    const int code = tok.size() <= kMaxKeyword ? keycode(tok.c_str()) : kFreeValuesKey;
    if (code != kFreeValuesKey) {
      if (own->size() >= static_cast<size_t>(kMaxChangeEntries)) return false;
      if (*changepos == 0) *changepos = p;
      own->push_back({code, tok, std::string()});
      formatnext = code == keycode("FORMAT");
    } else if (!own->empty()) {
      // The value runs from its first word to its last, as written.
      if (own->back().value.empty()) valuestart = p;
      zchangeentry& last = own->back();
      last.value = text.substr(valuestart, e - valuestart);
      if (last.value.size() > kMaxValue) return false;
    }
    p = e;
  }
  for (const zchangeentry& entry : *own) {
    if (entry.code == keycode("BNUMDEF") || entry.code == keycode("BWIDDEF") ||
        entry.code == keycode("PARALLEL") || entry.code == keycode("WINDOW"))
      return false;
  }
  return !own->empty();
}

bool mergechange(std::vector<zchangeentry>* table, const std::vector<zchangeentry>& own) {
  if (table->size() + own.size() > static_cast<size_t>(kMaxMergedEntries)) return false;
  const size_t before = table->size();
  bool alignment = false;
  for (const zchangeentry& entry : own) {
    if (isalignment(entry.code)) {
      alignment = true;
      table->push_back(entry);
      continue;
    }
    bool replaced = false;
    for (size_t k = table->size(); k-- > 0;) {
      if ((*table)[k].code == entry.code) {
        (*table)[k].value = entry.value;
        replaced = true;
        break;
      }
    }
    if (!replaced) table->push_back(entry);
  }
  if (alignment) {
    std::vector<zchangeentry> kept;
    for (size_t k = 0; k < table->size(); ++k) {
      if (k < before && isalignment((*table)[k].code)) continue;
      kept.push_back((*table)[k]);
    }
    *table = kept;
  }
  return true;
}

std::string trimright(std::string s) {
  while (!s.empty() && blank(s.back())) s.pop_back();
  return s;
}

struct zrun {
  int kind = 0;
  std::string key;
  size_t first = 0;  // index of the first step in the oldest-first list
  int count = 0;
  ztranslation move;
  float sumdx = 0, sumdy = 0, sumlength = 0;
  std::vector<zchangeentry> table;
  size_t changepos = 0;
};

int candidatekind(zundocmd* rec) {
  if (rec == nullptr || rec->next != nullptr || rec->kind != 0 || rec->text == nullptr) return 0;
  int kind = 0;
  if (rec->code == VERB_TRANSFORM) kind = kKindMove;
  else if (rec->code == VERB_CHANGE) kind = kKindChange;
  else if (rec->code == VERB_MOVELASSO) kind = kKindLasso;
  return kind;
}

}  // namespace

int ioptimiselogfile_impl(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zundoinfo* info = &doc->undo;
  int32_t remembered = info->undocount;
  // Oldest first.
  std::vector<zundostep*> steps;
  for (zundostep* s = info->undolist; s != nullptr; s = s->next) steps.push_back(s);
  if (steps.empty()) return 0;
  std::vector<zundostep*> order(steps.rbegin(), steps.rend());
  size_t start = 0;
  if (info->resizemark != nullptr && info->resizemark != info->undolist) {
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] == info->resizemark) {
        start = i + 1;
        break;
      }
    }
  }
  const zcmdbufkeep keep;
  const char* suffix = doc->unitscale == 1.0f ? "#M" : "#I";
  std::vector<bool> dropped(order.size(), false);
  int merges = 0;
  zrun run;
  auto writeout = [&](size_t endindex) {
    // endindex: the step after the run's last (order.size() at the end).
    zundostep* first = order[run.first];
    zundocmd* rec = first->commands;
    std::string text = logentrytext(rec);
    char out[8192];
    if (run.kind == kKindChange) {
      std::string cut = trimright(text.substr(0, run.changepos));
      for (const zchangeentry& e : run.table) {
        if (e.value.empty()) cut += " " + e.keyword;
        else cut += " " + e.keyword + " " + e.value;
      }
      std::snprintf(out, sizeof out, "%s", cut.c_str());
    } else if (run.move.hasby) {
      const std::string cut = trimright(text.substr(0, run.move.bypos));
      std::snprintf(out, sizeof out, "%s %6.4f*%s %6.4f*%s", cut.c_str(), run.sumdx, suffix, run.sumdy, suffix);
    } else {
      const size_t at = run.move.anglepos < run.move.lengthpos ? run.move.anglepos : run.move.lengthpos;
      const std::string cut = trimright(text.substr(0, at));
      std::snprintf(out, sizeof out, "%s BYANGLE %6.4f BYLENGTH %6.4f*%s", cut.c_str(), run.move.angle,
                    run.sumlength, suffix);
    }
    if (std::strlen(out) >= static_cast<size_t>(kCmdTextSize)) {
      // The merged command would not fit a command line: dropping the other
      // steps would lose their moves, so the run stays as it was logged.
      run = zrun{};
      return;
    }
    setlogentrytext(rec, out);
    // The run's other steps leave the log.
    zundostep** holder = endindex < order.size() ? &order[endindex]->next : &info->undolist;
    *holder = first;
    for (size_t k = run.first + 1; k < endindex; ++k) {
      if (dropped[k]) continue;
      order[k]->next = nullptr;
      freeundostep(order[k]);
      dropped[k] = true;
    }
    if (endindex >= order.size()) info->stepopen = 0;
    ++merges;
    remembered -= run.count - 1;
    info->resizemark = first;
    run = zrun{};
  };
  for (size_t i = start; i < order.size(); ++i) {
    zundostep* step = order[i];
    zundocmd* rec = step->commands;
    if (rec == nullptr) continue;
    int kind = candidatekind(rec);
    std::string text;
    if (kind != 0) {
      text = logentrytext(rec);
      if (text.empty()) {
        kind = 0;
      } else if (upper(text.substr(0, 8)) == "GEOMTOOL") {
        rec->code = VERB_GEOMTOOL;
        kind = 0;
      }
    }
    std::string key;
    size_t keypos = 0;
    if (kind != 0) objectkey(text, kind, &key, &keypos);
    bool joined = false;
    ztranslation move;
    std::vector<zchangeentry> own;
    size_t changepos = 0;
    bool parsed = false;
    if (kind == kKindMove || kind == kKindLasso) {
      parsed = parsetranslation(text, keypos, &move);
      if (parsed && run.kind == kind && run.count > 0 && run.key == key && move.hasby == run.move.hasby &&
          (!move.hasangle || std::fabs(move.angle - run.move.angle) <= kAngleTolerance)) {
        run.sumdx += move.dx;
        run.sumdy += move.dy;
        run.sumlength += move.length;
        ++run.count;
        joined = true;
      }
    } else if (kind == kKindChange) {
      parsed = readchange(text, keypos, &own, &changepos);
      if (parsed && run.kind == kind && run.count > 0 && run.key == key) {
        std::vector<zchangeentry> table = run.table;
        if (mergechange(&table, own)) {
          run.table = table;
          ++run.count;
          joined = true;
        }
      }
    }
    if (joined) continue;
    if (run.count >= 2) writeout(i);
    run = zrun{};
    if (kind == 0 || !parsed) continue;
    if (kind == kKindChange) {
      std::vector<zchangeentry> table;
      if (!mergechange(&table, own)) continue;
      run.table = table;
      run.changepos = changepos;
    } else {
      run.move = move;
      run.sumdx = move.dx;
      run.sumdy = move.dy;
      run.sumlength = move.length;
    }
    run.kind = kind;
    run.key = key;
    run.first = i;
    run.count = 1;
  }
  if (run.count >= 2) writeout(order.size());
  if (remembered >= 1) info->undocount = remembered;
  info->resizemark = info->undolist;
  clearmsg();
  return merges;
}

int ioptimiselogfile(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return 0;
  isetcurrdocview(doc, view);
  const int merges = ioptimiselogfile_impl(doc);
  isetcurrdocview(nullptr, nullptr);
  return merges;
}

void ioptimiselogfileall_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->docmode != 1) return;
  ioptimiselogfile_impl(doc);
  shrinkpasteimages(doc);
}

// ---- paste images

namespace {

// 8 by 8 pixels of grey 127, shared by every placeholder and never freed.
uint8_t placeholderpixels[64];

// The image item of a section holding exactly one item that is an image.
zimageitem* loneimage(zitemtree* section) {
  if (section == nullptr || section->left == nullptr || section->right != nullptr) return nullptr;
  zitemtree* leaf = section->left;
  if (leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_IMAGE) return nullptr;
  return static_cast<zimageitem*>(leaf->item);
}

bool sameimage(const zimageitem* a, const zimageitem* b) {
  if (a->shared != nullptr || b->shared != nullptr) return a->shared == b->shared;
  if (a->source != nullptr || b->source != nullptr) return a->source == b->source;
  return a->pixels == b->pixels && a->pixels != nullptr;
}

void eachimage(zitemtree* node, std::vector<const zimageitem*>* out, int depth) {
  if (node == nullptr || depth > 64) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && node->item->type == ITEM_IMAGE) out->push_back(static_cast<zimageitem*>(node->item));
    return;
  }
  if (node->kind == TREE_INCLUDE) return;
  // The paste buffer itself is not the design.
  if (node->header != nullptr && node->firstnum == 29100 && depth == 1) return;
  const int next = node->header != nullptr ? depth + 1 : depth;
  eachimage(node->left, out, next);
  eachimage(node->right, out, next);
}

}  // namespace

int shrinkpasteimages(zdoc_tag* doc) {
  if (doc == nullptr || doc->workenv.node == nullptr) return 0;
  int n = igetlastpasteitem_impl(doc);
  clearmsg();
  if (n > 200) n = 200;
  if (n < 1) return 0;
  std::memset(placeholderpixels, 127, sizeof placeholderpixels);
  std::vector<zitemtree*> entries(static_cast<size_t>(n) + 1, nullptr);
  for (int i = 1; i <= n; ++i) {
    char path[32];
    std::snprintf(path, sizeof path, ":PASTE:P%d", i);
    char code[6];
    zitemtree* section = findlayer(doc, path, code);
    if (loneimage(section) != nullptr) entries[static_cast<size_t>(i)] = section;
  }
  std::vector<const zimageitem*> shown;
  eachimage(doc->workenv.node, &shown, 0);
  int replaced = 0;
  for (int i = 1; i <= n; ++i) {
    zitemtree* section = entries[static_cast<size_t>(i)];
    if (section == nullptr) continue;
    const zimageitem* image = loneimage(section);
    bool used = false;
    for (const zimageitem* s : shown) used = used || (s != image && sameimage(s, image));
    if (used) continue;
    zitem* copy = icopyitem_impl(image);
    auto* ph = static_cast<zimageitem*>(copy);
    ph->width = 8;
    ph->height = 8;
    ph->rowbytes = 8;
    ph->pixelkind = 1;
    ph->encoding = 0;
    ph->decoded = 1;
    ph->source = nullptr;
    ph->sourcelen = 0;
    ph->pixels = placeholderpixels;
    ph->shared = nullptr;
    ph->palette = nullptr;
    ph->usecount = 0;
    const int number = image->itemnum;
    deleteitembynum(section, number);
    zitemtree* node = nullptr;
    additemnode(doc, copy, section, &node);
    clearmsg();
    ++replaced;
  }
  return replaced;
}
