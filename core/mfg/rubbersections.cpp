#include "core/mfg/rubbersections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>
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

bool hasentry(const zitemtree* n) {
  if (n == nullptr) return false;
  if (n->kind == TREE_LEAF || n->header != nullptr) return true;
  return hasentry(n->left) || hasentry(n->right);
}

// Whether the section holds any entry, found at the first.
bool haspieces(const zitemtree* section) {
  return section != nullptr && section->kind != TREE_LEAF && (hasentry(section->left) || hasentry(section->right));
}

// The words that tell an entry of a type section as a run of the numbering
// saw it: its header (the node itself moves when a sibling is unlinked),
// the node's children, numbers, kind and extent, and for a section its
// name, parent and edit stamp (which any edit below the piece moves, its
// items changed in place included).
constexpr size_t kEntryWords = 10;
using zentrywords = std::array<uintptr_t, kEntryWords>;

struct zentryshape {
  zentrywords w{};
  zitemtree* node = nullptr;
  int32_t rec = -1;  // the record the piece went to (record order); -1 for no piece
  bool rep = false;  // the record's first piece
};

void shapeofnode(const zitemtree* n, zentrywords* w) {
  (*w)[0] = reinterpret_cast<uintptr_t>(n->header);
  (*w)[1] = reinterpret_cast<uintptr_t>(n->left);
  (*w)[2] = reinterpret_cast<uintptr_t>(n->right);
  (*w)[3] = static_cast<uint16_t>(n->firstnum) | static_cast<uintptr_t>(static_cast<uint16_t>(n->lastnum)) << 16 |
            static_cast<uintptr_t>(n->kind) << 32 | static_cast<uintptr_t>(n->hasconstr) << 40;
  uint32_t e[4];
  std::memcpy(e, &n->extent, sizeof e);
  (*w)[4] = e[0] | static_cast<uint64_t>(e[1]) << 32;
  (*w)[5] = e[2] | static_cast<uint64_t>(e[3]) << 32;
  uint64_t name[2] = {0, 0};
  if (n->header != nullptr) std::memcpy(name, n->header->name, sizeof n->header->name);
  (*w)[6] = name[0];
  (*w)[7] = name[1];
  (*w)[8] = n->header != nullptr ? reinterpret_cast<uintptr_t>(n->header->parentnode) : 0;
  (*w)[9] = treeeditstamp(n);
}

bool samewords(const zentrywords& a, const zentrywords& b) {
  uintptr_t d = 0;
  for (size_t k = 0; k < a.size(); ++k) d |= a[k] ^ b[k];
  return d == 0;
}

// The section's entries in number order.
void shapeof(zitemtree* section, std::vector<zentryshape>* out) {
  out->clear();
  foreachsectionentry(section, [&](zitemtree* n) {
    out->emplace_back();
    out->back().node = n;
    shapeofnode(n, &out->back().w);
  });
}

// A piece's name as a run left it. Names are written in place by many
// hands, most of which touch no tree, so a run checks them itself.
struct zpiecename {
  const zsechead* header;
  char name[10];
};

// The numbering of one type section as a run last left it: every entry's
// words and record, the first number and turnover setting it ran with, the
// records with the provisional number each was marked with. A run that
// renamed nothing left names that numbering keeps: met again unchanged with
// the same first number and setting, the section is numbered as it stands;
// met again with pieces gone that were no record's first, or with pieces
// added after the rest that are like a record's first piece, only the
// added pieces are compared and named.
struct zsectionrun {
  const zdoc_tag* doc = nullptr;
  int32_t serial = 0;
  const zsechead* section = nullptr;
  int typeindex = -1;
  int first = 0;
  bool turnover = false;
  bool settled = false;
  zentrywords head{};
  std::vector<zpiecename> names;
  std::vector<zentryshape> entries;
  std::vector<zRubberElmt> records;
  std::vector<int> marks;
};

std::vector<zsectionrun> sectionruns;

// Whether the section stands as the run left it: the section's node holds
// the same words and its edit stamp has not moved, so nothing below it was
// inserted, removed, moved or changed in place; and every piece keeps the
// name the run left.
bool standsasrun(const zsectionrun* run, const zitemtree* section) {
  zentrywords w;
  shapeofnode(section, &w);
  if (!samewords(w, run->head) || run->entries.empty()) return false;
  constexpr size_t kAhead = 16;
  const size_t n = run->names.size();
  for (size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) __builtin_prefetch(run->names[k + kAhead].header);
    const zpiecename& p = run->names[k];
    if (std::memcmp(p.header->name, p.name, sizeof p.name) != 0) return false;
  }
  return true;
}

// The run's words and names as they are now (after its renaming).
void rememberwords(zsectionrun* run, const zitemtree* section) {
  shapeofnode(section, &run->head);
  run->names.clear();
  for (zentryshape& e : run->entries) {
    shapeofnode(e.node, &e.w);
    if (!issection(e.node)) continue;
    run->names.emplace_back();
    run->names.back().header = e.node->header;
    std::memcpy(run->names.back().name, e.node->header->name, sizeof run->names.back().name);
  }
}

// Runs of other documents go once the list grows long.
void droprunsbesides(const zdoc_tag* doc) {
  constexpr size_t kMostRuns = 64;
  if (sectionruns.size() < kMostRuns) return;
  std::erase_if(sectionruns, [&](const zsectionrun& r) { return r.doc != doc || r.serial != doc->serial; });
}

zsectionrun* runof(const zdoc_tag* doc, int typeindex) {
  for (zsectionrun& r : sectionruns)
    if (r.doc == doc && r.serial == doc->serial && r.typeindex == typeindex) return &r;
  return nullptr;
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

namespace {

// The provisional number m written into a ten-character name, its group
// letter kept.
void markname(char* name, int m) {
  const int last = lastnonblank(name);
  const char letter = groupletter(name, last);
  int cut = findbefore(name, last, "NZ");
  // A name of number and letter only ("R8C") takes the number before its
  // letter, so that it reads as a piece once numbered.
  if (cut < 0) cut = letter != '\0' ? last : last + 1;
  writetail(name, cut, 'Z', m, letter);
}

// A provisionally numbered name given the final number its provisional one
// stands for.
void finalname(char* name, const std::unordered_map<int, int>& final) {
  const int last = lastnonblank(name);
  const int z = findbefore(name, last, "Z");
  if (z < 0) return;
  char text[11];
  std::memcpy(text, name, 10);
  text[10] = '\0';
  int kk = 0, mm = 0;
  if (std::sscanf(text, "R%dZ%d", &kk, &mm) != 2) return;
  const auto found = final.find(mm);
  if (found != final.end()) writetail(name, z, 'N', found->second, groupletter(name, last));
}

// Provisional number -> final number: first + 1, first + 2 ... in record
// order, read from each record's first piece as marked.
void addfinalnumber(const char* marked, int number, std::unordered_map<int, int>* final) {
  char own[11];
  std::memcpy(own, marked, 10);
  own[10] = '\0';
  int k = 0, m = 0;
  if (std::sscanf(own, "R%dZ%d", &k, &m) == 2) final->emplace(m, number);
}

}  // namespace

void markrubberpiece(zitemtree* piece, int m) {
  if (piece == nullptr || piece->header == nullptr) return;
  markname(piece->header->name, m);
}

void numberrubberelements(zitemtree* typesection, int first, const zRubberElmt* records, int count) {
  // Provisional number -> final number, then one pass over the section: a
  // lookup per piece keeps large sections linear.
  std::unordered_map<int, int> final;
  for (int j = 0; j < count; ++j) {
    if (records[j].elmt == nullptr || records[j].elmt->header == nullptr) continue;
    addfinalnumber(records[j].elmt->header->name, first + 1 + j, &final);
  }
  if (final.empty()) return;
  foreachsectionentry(typesection, [&](zitemtree* n) {
    if (issection(n)) finalname(n->header->name, final);
  });
}

namespace {

// The names pieces had before a numbering wrote theirs, so that the undo
// history, which names sections by path, can follow the pieces renamed.
struct zoldnames {
  std::vector<zitemtree*> nodes;
  std::vector<char> names;  // ten characters per node
  void note(zitemtree* n) {
    if (n == nullptr || n->header == nullptr) return;
    nodes.push_back(n);
    names.insert(names.end(), n->header->name, n->header->name + 10);
  }
  // Tells the history of the pieces whose names changed.
  void tellundo(zdoc_tag* doc) {
    size_t kept = 0;
    for (size_t k = 0; k < nodes.size(); ++k) {
      if (std::memcmp(nodes[k]->header->name, &names[10 * k], 10) == 0) continue;
      nodes[kept] = nodes[k];
      std::memmove(&names[10 * kept], &names[10 * k], 10);
      ++kept;
    }
    if (kept > 0) undosectionsrenamed(doc, nodes.data(), names.data(), static_cast<int>(kept));
  }
};

piececopy copyofpiece(zitemtree* n) {
  zitem* items = nullptr;
  gettreeitems(n, &items);
  return piececopy{n, icopyitemlist_impl(items, nullptr), n->extent, true};
}

// Numbers the section from its last run where that run's records stand:
// no record's first piece gone or changed, every other change a piece gone
// or a piece added after all the others that is like a record's first
// piece. The added pieces are named as a whole run would name them; false,
// with nothing changed, where a whole run is needed.
bool renumberfromlast(zsectionrun* run, zitemtree* section, std::vector<zentryshape>* now, zoldnames* olds) {
  const std::vector<zentryshape>& old = run->entries;
  std::vector<int> counts(run->records.size());
  for (size_t r = 0; r < counts.size(); ++r) counts[r] = run->records[r].count;
  std::vector<size_t> added;
  size_t j = 0;
  for (size_t i = 0; i < now->size(); ++i) {
    zentryshape& e = (*now)[i];
    while (j < old.size() && !samewords(old[j].w, e.w)) {
      if (old[j].rep) return false;
      if (old[j].rec >= 0) --counts[static_cast<size_t>(old[j].rec)];
      ++j;
    }
    if (j < old.size()) {
      e.rec = old[j].rec;
      e.rep = old[j].rep;
      if (e.rep) run->records[static_cast<size_t>(e.rec)].elmt = e.node;
      ++j;
    } else {
      added.push_back(i);
    }
  }
  for (; j < old.size(); ++j) {
    if (old[j].rep) return false;
    if (old[j].rec >= 0) --counts[static_cast<size_t>(old[j].rec)];
  }
  // An added piece goes to the first record, in the order the records were
  // made, whose first piece it is like; one like none would make a record.
  std::vector<size_t> made(run->records.size());
  std::iota(made.begin(), made.end(), size_t{0});
  std::sort(made.begin(), made.end(), [&](size_t a, size_t b) { return run->marks[a] < run->marks[b]; });
  std::vector<piececopy> firsts(run->records.size(), piececopy{nullptr, nullptr, {}, false});
  bool ok = true;
  for (size_t i : added) {
    zentryshape& e = (*now)[i];
    zitemtree* node = e.node;
    if (!issection(node)) continue;
    piececopy q = copyofpiece(node);
    e.rec = -1;
    for (size_t r : made) {
      if (firsts[r].node == nullptr) firsts[r] = copyofpiece(run->records[r].elmt);
      if (sameshape(firsts[r], q, run->turnover)) {
        e.rec = static_cast<int32_t>(r);
        break;
      }
    }
    idelitemlist_impl(&q.items);
    if (e.rec < 0) {
      ok = false;
      break;
    }
    ++counts[static_cast<size_t>(e.rec)];
  }
  for (piececopy& f : firsts) idelitemlist_impl(&f.items);
  if (!ok) return false;
  std::unordered_map<int, int> final;
  for (size_t r = 0; r < run->records.size(); ++r) {
    char marked[10];
    std::memcpy(marked, run->records[r].elmt->header->name, sizeof marked);
    markname(marked, run->marks[r]);
    addfinalnumber(marked, run->first + 1 + static_cast<int>(r), &final);
  }
  bool settled = true;
  for (size_t i : added) {
    zentryshape& e = (*now)[i];
    if (e.rec < 0) continue;
    zitemtree* node = e.node;
    olds->note(node);
    char* name = node->header->name;
    markname(name, run->marks[static_cast<size_t>(e.rec)]);
    finalname(name, final);
    // Named once more, the name must stay as it is for the run to stand.
    char again[10];
    std::memcpy(again, name, sizeof again);
    markname(again, run->marks[static_cast<size_t>(e.rec)]);
    finalname(again, final);
    settled = settled && std::memcmp(again, name, sizeof again) == 0;
    shapeofnode(node, &e.w);
  }
  for (size_t r = 0; r < counts.size(); ++r) run->records[r].count = static_cast<int16_t>(counts[r]);
  shapeofnode(section, &run->head);
  // The run's old list becomes the caller's scratch: large sections keep
  // their lists' memory from one edit to the next.
  std::swap(run->entries, *now);
  run->settled = settled;
  return true;
}

}  // namespace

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
  droprunsbesides(doc);
  std::vector<zRubberElmt> all;
  static std::vector<zentryshape> shape;
  zoldnames olds;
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
    const int key = i == cover ? -1 - i : i;
    zsectionrun* last = runof(doc, key);
    const bool usable = last != nullptr && last->settled && last->section == source->header &&
                        last->first == total && last->turnover == turnover;
    if (usable && standsasrun(last, source)) {
      all.insert(all.end(), last->records.begin(), last->records.end());
      total += static_cast<int>(last->records.size());
      continue;
    }
    shapeof(source, &shape);
    if (usable) {
      if (renumberfromlast(last, source, &shape, &olds)) {
        rememberwords(last, source);
        all.insert(all.end(), last->records.begin(), last->records.end());
        total += static_cast<int>(last->records.size());
        continue;
      }
    }
    std::vector<piececopy> pieces;
    std::vector<size_t> entryof;
    for (size_t k = 0; k < shape.size(); ++k) {
      zitemtree* n = shape[k].node;
      if (!issection(n)) continue;
      pieces.push_back(copyofpiece(n));
      entryof.push_back(k);
    }
    for (const piececopy& p : pieces) olds.note(p.node);
    std::vector<zRubberElmt> recs;
    std::vector<int> marks;
    std::vector<int32_t> madeas(pieces.size(), -1);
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
      madeas[p] = static_cast<int32_t>(recs.size());
      shape[entryof[p]].rep = true;
      int n = 1;
      for (size_t q = p + 1; q < pieces.size(); ++q) {
        if (!pieces[q].alive || !sameshape(P, pieces[q], turnover)) continue;
        pieces[q].alive = false;
        madeas[q] = static_cast<int32_t>(recs.size());
        ++n;
        markrubberpiece(pieces[q].node, m);
      }
      pieces[p].alive = false;
      r.count = static_cast<int16_t>(n);
      recs.push_back(r);
      marks.push_back(m);
    }
    for (piececopy& p : pieces) idelitemlist_impl(&p.items);
    // Largest first: each pass moves the smallest remaining record to the
    // last free place, an earlier record counting as the smaller of equals.
    auto size = [](const zRubberElmt& r) { return std::max(r.dx, r.dy); };
    std::vector<int32_t> place(recs.size());
    std::iota(place.begin(), place.end(), 0);
    for (int pos = static_cast<int>(recs.size()) - 1; pos > 0; --pos) {
      int small = 0;
      for (int k = 1; k <= pos; ++k)
        if (size(recs[k]) < size(recs[small])) small = k;
      std::swap(recs[small], recs[pos]);
      std::swap(marks[small], marks[pos]);
      std::swap(place[small], place[pos]);
    }
    std::vector<int32_t> sortedat(recs.size());
    for (size_t k = 0; k < place.size(); ++k) sortedat[static_cast<size_t>(place[k])] = static_cast<int32_t>(k);
    std::unordered_map<int, int> given;
    for (size_t j = 0; j < recs.size(); ++j)
      addfinalnumber(recs[j].elmt->header->name, total + 1 + static_cast<int>(j), &given);
    numberrubberelements(source, total, recs.data(), static_cast<int>(recs.size()));
    if (last == nullptr) {
      sectionruns.emplace_back();
      last = &sectionruns.back();
    }
    last->doc = doc;
    last->serial = doc->serial;
    last->section = source->header;
    last->typeindex = key;
    last->first = total;
    last->turnover = turnover;
    last->records = recs;
    last->marks = marks;
    // Settled when numbering the names it gave once more would keep them:
    // the records' first pieces marked anew stand for the same numbers, and
    // every piece it renamed keeps its new name.
    std::unordered_map<int, int> again;
    for (size_t j = 0; j < recs.size(); ++j) {
      char marked[10];
      std::memcpy(marked, recs[j].elmt->header->name, sizeof marked);
      markname(marked, marks[j]);
      addfinalnumber(marked, total + 1 + static_cast<int>(j), &again);
    }
    bool settled = again == given;
    for (size_t p = 0; p < pieces.size(); ++p) {
      zentryshape& e = shape[entryof[p]];
      e.rec = madeas[p] >= 0 ? sortedat[static_cast<size_t>(madeas[p])] : -1;
      const zentrywords before = e.w;
      shapeofnode(pieces[p].node, &e.w);
      if (!settled || e.w == before || e.rec < 0) continue;
      char name[10];
      std::memcpy(name, pieces[p].node->header->name, sizeof name);
      markname(name, marks[static_cast<size_t>(e.rec)]);
      finalname(name, again);
      settled = std::memcmp(name, pieces[p].node->header->name, sizeof name) == 0;
    }
    std::swap(last->entries, shape);
    rememberwords(last, source);
    last->settled = settled;
    all.insert(all.end(), recs.begin(), recs.end());
    total += static_cast<int>(recs.size());
  }
  olds.tellundo(doc);
  // The stamps the runs hold are of the epoch now closed: any later edit
  // below their sections moves them.
  markedits();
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

namespace {

// The type sections RT<a + 1> up to the last type, in type order.
template <typename F>
void foreachtypefrom(zdoc_tag* doc, int typeindex, F&& f) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* rubber = child(doc->rootsection, "RUBBER");
  if (rubber == nullptr) return;
  for (int t = typeindex + 1; t <= maxrubbertype(rubber); ++t) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", t);
    if (zitemtree* type = child(rubber, name)) f(type);
  }
}

}  // namespace

int undorubbertypes(zdoc_tag* doc, int typeindex, bool after) {
  if (doc == nullptr || doc->rootsection == nullptr || child(doc->rootsection, "RUBBER") == nullptr) return 0;
  int result = 1;
  foreachtypefrom(doc, typeindex, [&](zitemtree* type) {
    // Both states as whole nodes: undo takes the new node away and puts the
    // old one back under its number, with all it held.
    if (after) undorecordnode(doc, type);
    else undosavesection(doc, type);
    result = msgok() ? 1 : 0;
  });
  return result;
}

void dropsnapsbelowtypes(zdoc_tag* doc, int typeindex, const zundosnapmark& mark) {
  foreachtypefrom(doc, typeindex, [&](zitemtree* type) { dropundosnapsbelow(doc, mark, type); });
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
    w->push_back(treeeditstamp(n));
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

void forgetrubberruns() { sectionruns.clear(); }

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
  markedits();
}
