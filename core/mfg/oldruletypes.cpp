#include "core/mfg/oldruletypes.h"

#include <cmath>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/lang/message.h"
#include "core/mfg/blankingblocks.h"
#include "core/mfg/runconversion.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/ws/stdcmdtext.h"

namespace {

constexpr float kOldInset = 0.3556f;
constexpr float kJoin = 0.005f;
constexpr int kRebuiltFrom = 29900;

bool isruleitem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

int16_t ruleof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

// Older versions had no rule types 187 and 185: their nearest, 92 and 95,
// run 0.3556 further in on arcs and carry pointage 2.
void tonearestold(zitem* item) {
  zitemhdr* h = static_cast<zitemhdr*>(item);
  h->typecode = h->typecode == 187 ? 92 : 95;
  if (item->type == ITEM_LINE) {
    asline(item)->pointage = 2;
    if (asline(item)->geom.radius > 0.0f) offsetarcradius(item, -kOldInset);
  } else {
    asbezier(item)->pointage = 2;
  }
}

bool convertheader(int version, zsechead* h) {
  int16_t code = h->classcode;
  switch (code) {
    case 16: code = 7; break;
    case 17: code = 8; break;
    case 18: code = 10; break;
    case 14:
    case 15:
      if (version <= 4) code = 10;
      break;
    default: break;
  }
  if (code == h->classcode) return false;
  h->classcode = code;
  return true;
}

struct zmark {
  int r;
  int o;
  float x;
};

struct zwalk {
  zdoc_tag* doc;
  int version;
  zchaintable* chains = nullptr;
  bool changed = false;
};

void convertitem(zwalk& w, zitem* item, std::vector<zmark>* marks) {
  if (!isruleitem(item)) return;
  const int r = ruleof(item);
  if ((r == 187 || r == 185) && w.version <= 3) {
    tonearestold(item);
    w.changed = true;
    return;
  }
  float x = 0.0f;
  const int o = outputruletype(w.doc, w.version, r, &x);
  if (x != 0.0f) {
    for (const zmark& m : *marks)
      if (m.r == r) return;
    marks->push_back({r, o, x});
  } else if (o >= 0 && o != r) {
    static_cast<zitemhdr*>(item)->typecode = static_cast<int16_t>(o);
    w.changed = true;
  }
}

void walk(zwalk& w, zitemtree* node, std::vector<zmark>* marks);

// A section's own items and sub-sections, then the conversions its items
// asked for, taken at its end.
void walksection(zwalk& w, zitemtree* section) {
  std::vector<zmark> own;
  walk(w, section->left, &own);
  walk(w, section->right, &own);
  for (const zmark& m : own)
    if (convertsectiontypes(w.doc, section, m.r, m.o, m.x, &w.chains)) w.changed = true;
}

void walk(zwalk& w, zitemtree* node, std::vector<zmark>* marks) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    convertitem(w, node->item, marks);
    return;
  }
  if (node->header != nullptr) {
    if (node->kind == TREE_INCLUDE || node->header->placement != nullptr) return;  // another design
    if (convertheader(w.version, node->header)) w.changed = true;
    walksection(w, node);
    return;
  }
  walk(w, node->left, marks);
  walk(w, node->right, marks);
}

void setold(zitem* item, int16_t type, int16_t pointage) {
  static_cast<zitemhdr*>(item)->typecode = type;
  if (pointage < 0) return;
  if (item->type == ITEM_LINE) asline(item)->pointage = pointage;
  else asbezier(item)->pointage = pointage;
}

bool renumbertypes(zitemtree* section, int r, int o) {
  bool changed = r == 189 || r == 190;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || !isruleitem(n->item) || n->firstnum < 1 || n->firstnum > 30000) return;
    zitem* i = n->item;
    const int t = ruleof(i);
    if (t == r) {
      setold(i, static_cast<int16_t>(o), -1);
      changed = true;
    } else if (r == 189 || r == 190) {
      if (t == 189) setold(i, 0, -1);
      else if (t == 190) setold(i, 84, -1);
      else if (t == 185 || t == 187) tonearestold(i);
    }
  });
  return changed;
}

bool continues(const zitem* prev, const zitem* next) {
  if (prev->type != next->type) return false;
  if (next->type != ITEM_LINE) return true;
  const zgeomline& a = asline(const_cast<zitem*>(prev))->geom;
  const zgeomline& b = asline(const_cast<zitem*>(next))->geom;
  return std::fabs(b.startx - a.endx) <= kJoin && std::fabs(b.starty - a.endy) <= kJoin;
}

}  // namespace

bool convertsectiontypes(zdoc_tag* doc, zitemtree* section, int r, int o, float x, zchaintable** chains) {
  if (doc == nullptr || section == nullptr || section->kind == TREE_LEAF) return false;
  if (x == 0.0f) return renumbertypes(section, r, o);
  if (!msgok()) return false;
  // Everything is converted from copies first: the section changes only
  // once every run went through.
  std::vector<int> numbers;
  zitem* others = nullptr;
  zitem* otherstail = nullptr;
  zitem* made = nullptr;
  zitem* run = nullptr;
  zitem* runtail = nullptr;
  auto flush = [&] {
    if (run == nullptr) return;
    if (msgok()) convertrunoldtype(run, r, o, 2, x, *chains, &made);
    idelitemlist_impl(&run);
    runtail = nullptr;
  };
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr || n->firstnum < 1 || n->firstnum > 30000) return;
    numbers.push_back(n->firstnum);
    zitem* c = icopyitem_impl(n->item);
    c->next = nullptr;
    // The items of the type are taken apart from the others first: an
    // item of another type between two of them does not end their run.
    if (isruleitem(c) && ruleof(c) == r) {
      if (runtail != nullptr && !continues(runtail, c)) flush();
      appenditemtail(c, &run, &runtail);
    } else {
      appenditemtail(c, &others, &otherstail);
    }
  });
  flush();
  if (!msgok()) {
    idelitemlist_impl(&made);
    idelitemlist_impl(&others);
    return false;
  }
  for (int number : numbers) deleteitembynum(section, number);
  zitem* all = made;
  zitem** tail = &all;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = others;
  int count = 0;
  for (zitem* i = all; i != nullptr; i = i->next) ++count;
  if (kRebuiltFrom + count - 1 <= 30000) {
    int number = kRebuiltFrom;
    while (all != nullptr) {
      zitem* i = all;
      all = all->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(number++);
      additemnode(doc, i, section, nullptr);
    }
  } else {
    appendandrenumber(doc, section, all);
    if (!msgok()) idelitemlist_impl(&all);
  }
  return true;
}

int iConvertToOldTypes_impl(int version, zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  groupblankingblocks(doc);
  zwalk w;
  w.doc = doc;
  w.version = version;
  // Only the oldest versions side their converted runs by the outlines.
  if (version <= 3) {
    zenviron env{};
    initenviron(doc, doc->rootsection, &env);
    w.chains = getchaintable(&env);
    if (!msgok()) {
      freechaintable(&w.chains);
      return 0;
    }
  }
  // The root's own header is the design, not a section of it.
  walksection(w, doc->rootsection);
  freechaintable(&w.chains);
  return w.changed ? 1 : 0;
}
