#include "core/mfg/rubbersections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/geom/congruence.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/rubbercover.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"

namespace {

constexpr float kSameExtent = 0.02f;

// The ten-character name as a C string.
void nameof(const zitemtree* node, char out[11]) {
  std::memcpy(out, node->header->name, 10);
  out[10] = '\0';
}

bool isname(const zitemtree* node, const char* name) {
  if (node == nullptr || node->header == nullptr) return false;
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, name, std::min<size_t>(std::strlen(name), sizeof padded));
  return std::memcmp(node->header->name, padded, sizeof padded) == 0;
}

bool issection(const zitemtree* n) { return n->header != nullptr && n->kind != TREE_INCLUDE; }

zitemtree* child(zitemtree* section, const char* name) {
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found == nullptr && issection(n) && isname(n, name)) found = n;
  });
  return found;
}

int lastnonblank(const char* name) {
  int last = 9;
  while (last >= 0 && name[last] == ' ') --last;
  return last;
}

// The group letter: the last non-blank character when it is a capital.
char groupletter(const char* name, int last) {
  return last >= 0 && name[last] >= 'A' && name[last] <= 'Z' ? name[last] : '\0';
}

// Writes marker, number and the letter from position at, blank-padded to the
// ten characters; what does not fit is cut off.
void writetail(char* name, int at, char marker, int number, char letter) {
  char text[32];
  if (letter != '\0') std::snprintf(text, sizeof text, "%c%d%c", marker, number, letter);
  else std::snprintf(text, sizeof text, "%c%d", marker, number);
  for (int k = at; k < 10; ++k) {
    const int s = k - at;
    name[k] = s < static_cast<int>(std::strlen(text)) ? text[s] : ' ';
  }
}

// The position of the first of the letters before the last non-blank one.
int findbefore(const char* name, int last, const char* letters) {
  for (int k = 0; k < last; ++k)
    if (std::strchr(letters, name[k]) != nullptr) return k;
  return -1;
}

float readtypevar(zdoc_tag* doc, const char* pattern, int t, bool* found) {
  char name[40];
  std::snprintf(name, sizeof name, pattern, t);
  float v = 0.0f;
  *found = varexists(doc, name) && getrealvarbyname(doc, name, &v) != 0;
  clearmsg();
  return *found ? v : 0.0f;
}

struct piececopy {
  zitemtree* node;
  zitem* items;
  zsize_tag extent;
  bool alive;
};

bool sameshape(const piececopy& p, const piececopy& q, bool turnover) {
  const float pw = p.extent.xmax - p.extent.xmin, ph = p.extent.ymax - p.extent.ymin;
  const float qw = q.extent.xmax - q.extent.xmin, qh = q.extent.ymax - q.extent.ymin;
  if (!(std::fabs(pw - qw) < kSameExtent && std::fabs(ph - qh) < kSameExtent)) return false;
  const zsize_tag& a = p.extent;
  const zsize_tag& b = q.extent;
  const ztransform_tag shift{b.xmin - a.xmin, b.ymin - a.ymin, 1, 0, 0, 1};
  if (listsmatchdefault(p.items, &shift, q.items)) return true;
  const ztransform_tag half{b.xmax + a.xmin, b.ymax + a.ymin, -1, 0, 0, -1};
  if (listsmatchdefault(p.items, &half, q.items)) return true;
  if (!turnover) return false;
  const ztransform_tag mirrorx{b.xmax + a.xmin, b.ymin - a.ymin, -1, 0, 0, 1};
  if (listsmatchdefault(p.items, &mirrorx, q.items)) return true;
  const ztransform_tag mirrory{b.xmin - a.xmin, b.ymax + a.ymin, 1, 0, 0, -1};
  return listsmatchdefault(p.items, &mirrory, q.items);
}

int groupnumber(const zitemtree* piece) {
  const char letter = groupletter(piece->header->name, lastnonblank(piece->header->name));
  return letter != '\0' ? letter - 'A' + 1 : 1;
}

zitemtree* coversection(zdoc_tag* doc) {
  zitemtree* rcover = child(doc->rootsection, "RCOVER");
  return rcover != nullptr ? child(rcover, "COVER") : nullptr;
}

bool haspieces(zitemtree* section) {
  bool any = false;
  foreachsectionentry(section, [&](zitemtree*) { any = true; });
  return any;
}

}  // namespace

int rubbertypeofelement(const zitemtree* piece) {
  if (piece == nullptr || piece->header == nullptr) return 0;
  for (const zitemtree* up : {piece->header->parentnode,
                              piece->header->parentnode != nullptr && piece->header->parentnode->header != nullptr
                                  ? piece->header->parentnode->header->parentnode
                                  : nullptr}) {
    if (up == nullptr || up->header == nullptr) continue;
    char name[11];
    nameof(up, name);
    int t = 0;
    if (name[0] == 'R' && name[1] == 'T' && std::sscanf(name, "RT%d", &t) == 1) return t;
  }
  return 0;
}

int maxrubbertype(zitemtree* rubber) {
  int best = 0;
  foreachsectionentry(rubber, [&](zitemtree* n) {
    if (!issection(n) || n->firstnum >= kRubberTypeNumberLimit) return;
    char name[11];
    nameof(n, name);
    int t = 0;
    if (std::sscanf(name, "RT%d", &t) == 1) best = std::max(best, t);
  });
  return best;
}

int rubbercovertype(zdoc_tag* doc) {
  for (int t = 1;; ++t) {
    bool found = false;
    const float profile = readtypevar(doc, "RUBT.R%d.PROFIL", t, &found);
    if (!found) return -1;
    if (profile == 3.0f) return t - 1;
  }
}

void markrubberelement(zitemtree* typesection, int itemnumber, int m) {
  zitemtree* piece = nullptr;
  foreachsectionentry(typesection, [&](zitemtree* n) {
    if (piece == nullptr && issection(n) && n->firstnum == itemnumber) piece = n;
  });
  markrubberpiece(piece, m);
}

void markrubberpiece(zitemtree* piece, int m) {
  if (piece == nullptr || piece->header == nullptr) return;
  char* name = piece->header->name;
  const int last = lastnonblank(name);
  const char letter = groupletter(name, last);
  int cut = findbefore(name, last, "NZ");
  // A name of number and letter only ("R8C") takes the number before its
  // letter, so that it reads as a piece once numbered.
  if (cut < 0) cut = letter != '\0' ? last : last + 1;
  writetail(name, cut, 'Z', m, letter);
}

void numberrubberelements(zitemtree* typesection, int first, const zRubberElmt* records, int count) {
  // Provisional number -> final number, then one pass over the section: a
  // lookup per piece keeps large sections linear.
  std::unordered_map<int, int> final;
  for (int j = 0; j < count; ++j) {
    if (records[j].elmt == nullptr || records[j].elmt->header == nullptr) continue;
    char own[11];
    nameof(records[j].elmt, own);
    int k = 0, m = 0;
    if (std::sscanf(own, "R%dZ%d", &k, &m) != 2) continue;
    final.emplace(m, first + 1 + j);
  }
  if (final.empty()) return;
  foreachsectionentry(typesection, [&](zitemtree* n) {
    if (!issection(n)) return;
    char* name = n->header->name;
    const int last = lastnonblank(name);
    const int z = findbefore(name, last, "Z");
    if (z < 0) return;
    char text[11];
    nameof(n, text);
    int kk = 0, mm = 0;
    if (std::sscanf(text, "R%dZ%d", &kk, &mm) != 2) return;
    const auto found = final.find(mm);
    if (found != final.end()) writetail(name, z, 'N', found->second, groupletter(name, last));
  });
}

zRubberElmt* igetRubberElmts_impl(zdoc_tag* doc, int* count) {
  *count = 0;
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* rubber = child(doc->rootsection, "RUBBER");
  if (rubber == nullptr) return nullptr;
  int types = maxrubbertype(rubber);
  int cover = -1;
  zitemtree* coversec = coversection(doc);
  if (coversec != nullptr) {
    const int state = rubbercovercoverage(doc);
    if (!msgok()) return nullptr;
    if (state > 0) {
      cover = rubbercovertype(doc);
      if (cover >= types) types = cover + 1;
    }
  }
  std::vector<zRubberElmt> all;
  int total = 0;
  for (int i = 0; i < types; ++i) {
    zitemtree* source = nullptr;
    if (i == cover) {
      source = coversec;
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "RT%d", i + 1);
      foreachsectionentry(rubber, [&](zitemtree* n) {
        if (source == nullptr && issection(n) && n->firstnum < kRubberTypeNumberLimit && isname(n, name)) source = n;
      });
    }
    if (source == nullptr || !haspieces(source)) continue;
    bool found = false;
    const bool turnover = i != cover && readtypevar(doc, "RUBT.R%d.REVBL", i + 1, &found) > 0.0f;
    std::vector<piececopy> pieces;
    foreachsectionentry(source, [&](zitemtree* n) {
      if (!issection(n)) return;
      zitem* items = nullptr;
      gettreeitems(n, &items);
      pieces.push_back(piececopy{n, icopyitemlist_impl(items, nullptr), n->extent, true});
    });
    std::vector<zRubberElmt> recs;
    for (size_t p = 0; p < pieces.size(); ++p) {
      if (!pieces[p].alive) continue;
      const piececopy& P = pieces[p];
      zRubberElmt r{};
      r.rtindex = static_cast<int16_t>(i);
      r.dx = P.extent.xmax - P.extent.xmin;
      r.dy = P.extent.ymax - P.extent.ymin;
      r.elmt = P.node;
      r.group = groupnumber(P.node);
      const int m = total + static_cast<int>(recs.size()) + 1;
      markrubberpiece(P.node, m);
      int n = 1;
      for (size_t q = p + 1; q < pieces.size(); ++q) {
        if (!pieces[q].alive || !sameshape(P, pieces[q], turnover)) continue;
        pieces[q].alive = false;
        ++n;
        markrubberpiece(pieces[q].node, m);
      }
      pieces[p].alive = false;
      r.count = static_cast<int16_t>(n);
      recs.push_back(r);
    }
    for (piececopy& p : pieces) idelitemlist_impl(&p.items);
    // Largest first: each pass moves the smallest remaining record to the
    // last free place, an earlier record counting as the smaller of equals.
    auto size = [](const zRubberElmt& r) { return std::max(r.dx, r.dy); };
    for (int pos = static_cast<int>(recs.size()) - 1; pos > 0; --pos) {
      int small = 0;
      for (int k = 1; k <= pos; ++k)
        if (size(recs[k]) < size(recs[small])) small = k;
      std::swap(recs[small], recs[pos]);
    }
    numberrubberelements(source, total, recs.data(), static_cast<int>(recs.size()));
    all.insert(all.end(), recs.begin(), recs.end());
    total += static_cast<int>(recs.size());
  }
  if (all.empty()) return nullptr;
  auto* out = static_cast<zRubberElmt*>(std::malloc(sizeof(zRubberElmt) * all.size()));
  if (out == nullptr) return nullptr;
  std::copy(all.begin(), all.end(), out);
  *count = total;
  return out;
}

zitemtree* getrubbertypesection(zdoc_tag* doc, int typeindex) {
  if (doc == nullptr || doc->rootsection == nullptr || typeindex < 0) return nullptr;
  zitemtree* rubber = child(doc->rootsection, "RUBBER");
  if (rubber == nullptr) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "RT%d", typeindex + 1);
  if (zitemtree* found = child(rubber, name)) return found;
  std::vector<int> used;
  foreachsectionentry(rubber, [&](zitemtree* n) { used.push_back(n->firstnum); });
  int number = 100;
  while (number <= 29900 && std::find(used.begin(), used.end(), number) != used.end()) number += 100;
  if (number > 29900) return nullptr;
  zitemtree* node = newnamedtreenode(name);
  node->firstnum = node->lastnum = static_cast<int16_t>(number);
  ijointree_impl(node, rubber);
  return child(rubber, name);
}

int undorubbertypes(zdoc_tag* doc, int typeindex, bool wholenodes) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* rubber = child(doc->rootsection, "RUBBER");
  if (rubber == nullptr) return 0;
  int result = 1;
  for (int t = typeindex + 1; t <= maxrubbertype(rubber); ++t) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", t);
    zitemtree* type = child(rubber, name);
    if (type == nullptr) continue;
    if (wholenodes) undorecordnode(doc, type);
    else undorecordrangein(nullptr, doc, type, 0, 30001);
    result = msgok() ? 1 : 0;
  }
  return result;
}

void freerubberelmts(zRubberElmt** records) {
  if (records == nullptr) return;
  std::free(*records);
  *records = nullptr;
}

namespace {

// Reads as "R%dN%d" (the check runs on every pick: no scanf).
bool numberedname(const char* name) {
  int i = 0;
  auto number = [&] {
    while (name[i] == ' ') ++i;
    if (name[i] == '+' || name[i] == '-') ++i;
    if (name[i] < '0' || name[i] > '9') return false;
    while (name[i] >= '0' && name[i] <= '9') ++i;
    return true;
  };
  if (name[i++] != 'R' || !number()) return false;
  if (name[i++] != 'N') return false;
  return number();
}

}  // namespace

namespace {

// What a check of the element names last found complete, to answer the
// next check without walking every element: the document, its undo state
// (any recorded edit moves it) and the shape of every type section and the
// cover (its node, name, extent, number range and top nodes, which any
// insertion, removal or move below the section changes).
struct znumberingkey {
  const zdoc_tag* doc = nullptr;
  int32_t serial = 0;
  std::vector<uintptr_t> words;
  bool operator==(const znumberingkey& o) const { return doc == o.doc && serial == o.serial && words == o.words; }
};

znumberingkey numberedkey;
bool numberedvalid = false;

void addnode(std::vector<uintptr_t>* w, const zitemtree* n) {
  w->push_back(reinterpret_cast<uintptr_t>(n));
  if (n == nullptr) return;
  w->push_back(reinterpret_cast<uintptr_t>(n->left));
  w->push_back(reinterpret_cast<uintptr_t>(n->right));
  w->push_back(reinterpret_cast<uintptr_t>(n->header));
  w->push_back(static_cast<uint16_t>(n->firstnum) | static_cast<uintptr_t>(static_cast<uint16_t>(n->lastnum)) << 16);
  uint32_t e[4];
  std::memcpy(e, &n->extent, sizeof e);
  w->push_back(e[0] | static_cast<uint64_t>(e[1]) << 32);
  w->push_back(e[2] | static_cast<uint64_t>(e[3]) << 32);
  if (n->header != nullptr) {
    uint64_t name[2] = {0, 0};
    std::memcpy(name, n->header->name, sizeof n->header->name);
    w->push_back(name[0]);
    w->push_back(name[1]);
  }
}

znumberingkey keyof(zdoc_tag* doc, const std::vector<zitemtree*>& sections) {
  znumberingkey k;
  k.doc = doc;
  k.serial = doc->serial;
  const zundoinfo& u = doc->undo;
  k.words.push_back(reinterpret_cast<uintptr_t>(u.undolist));
  k.words.push_back(reinterpret_cast<uintptr_t>(u.undolist != nullptr ? u.undolist->commands : nullptr));
  k.words.push_back(reinterpret_cast<uintptr_t>(u.redolist));
  k.words.push_back(static_cast<uint32_t>(u.undocount) | static_cast<uint64_t>(static_cast<uint32_t>(u.redocount)) << 32);
  k.words.push_back(reinterpret_cast<uintptr_t>(doc->rootsection));
  for (zitemtree* s : sections) addnode(&k.words, s);
  return k;
}

}  // namespace

void forgetrubbernumbers() { numberedvalid = false; }

void ensurerubbernumbers(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  std::vector<zitemtree*> sections;
  zitemtree* rubber = child(doc->rootsection, "RUBBER");
  sections.push_back(rubber);
  if (rubber != nullptr) {
    foreachsectionentry(rubber, [&](zitemtree* n) {
      if (!issection(n)) return;
      char name[11];
      nameof(n, name);
      int t = 0;
      if (name[0] == 'R' && name[1] == 'T' && std::sscanf(name, "RT%d", &t) == 1) sections.push_back(n);
    });
  }
  zitemtree* cover = coversection(doc);
  sections.push_back(cover);
  const znumberingkey key = keyof(doc, sections);
  if (numberedvalid && key == numberedkey) return;
  bool stale = false;
  auto check = [&](zitemtree* section) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (stale || !issection(n)) return;
      char name[11];
      nameof(n, name);
      if (!numberedname(name)) stale = true;
    });
  };
  for (size_t k = 1; k + 1 < sections.size(); ++k) check(sections[k]);
  if (cover != nullptr && !treenodeempty(cover)) check(cover);
  if (stale) {
    int count = 0;
    zRubberElmt* records = igetRubberElmts_impl(doc, &count);
    freerubberelmts(&records);
    // Renumbering renames in place; the next check walks once more and
    // keeps what it finds.
    numberedvalid = false;
    return;
  }
  numberedkey = key;
  numberedvalid = true;
}
