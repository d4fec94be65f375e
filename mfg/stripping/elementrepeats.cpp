// Stripping elements drawn on one one-up placed on, or found again on, the
// congruent one-ups: the selection sorted into elements by kind, elements at
// one place grouped, and each group repeated by the method of its kind.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/congruence.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/elementrepeat.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/geom/intersect.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "mfg/rubber/rubber.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/striprules.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kMatchTol = 0.02f;

bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

// The section path without its leading colon.
std::string relativepathof(const zitemtree* n) {
  std::string path;
  for (; n != nullptr && n->header != nullptr && n->header->parentnode != nullptr; n = n->header->parentnode)
    path = sectionname(n) + (path.empty() ? "" : ":") + path;
  return path;
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

zitem* linesof(zitemtree* section) {
  zitem* items = nullptr;
  gettreeitems(section, &items);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it)) appenditemtail(icopyitem_impl(it), &out, &tail);
  return out;
}

// One selected element: its kind, a copy of its items and the live section
// it stands for (none for a plain item).
struct element {
  int kind;
  zitem* items;
  zitemtree* section;
  zitemtree* parent;  // for a plain item, its section
};

struct group {
  int kind;
  long key;
  std::vector<element> members;
};

void freeelements(std::vector<element>* list) {
  for (element& e : *list) idelitemlist_impl(&e.items);
  list->clear();
}

int sectionkind(zitemtree** node) {
  zitemtree* n = *node;
  const std::string path = relativepathof(n);
  if (starts(path, "STRIP")) return 1;
  if (starts(path, "FSTRIP:CARRY")) return 2;
  if (starts(path, "FSTRIP:STRIPIN")) return 3;
  if (starts(path, "FSTRIP:MOD")) return 9;
  if (starts(path, "RUBBER:RT")) return 14;
  if (!starts(path, "MSTRIP")) return 0;
  const int code = n->header->classcode;
  if (code >= 700 && code <= 799) return 5;
  if (code == kClassBlockPin) return 7;
  if (code == kClassBlockOutline) {
    zitemtree* up = n->header->parentnode;
    if (up != nullptr && up->header != nullptr && up->header->classcode == kBoardClassGroup &&
        starts(sectionname(up), "BLK"))
      *node = up;
    return 6;
  }
  if (code == kClassAirHole || starts(path, "MSTRIP:AIRH")) return 8;
  if (starts(sectionname(n), "BLK")) return 6;
  if (starts(sectionname(n), "RULE")) return 4;
  return 0;
}

// The selected elements by kind; false (nothing kept) when anything
// selected is no stripping element.
bool classifystripelements(zdoc_tag* doc, zselitemref* selection, std::vector<element>* out) {
  (void)doc;
  bool ok = true;
  for (zselitemref* r = selection; r != nullptr && ok; r = r->next) {
    zitemtree* s = r->env.node;
    if (s == nullptr) continue;
    for (zitemrangenode* range = r->ranges; range != nullptr && ok; range = range->next)
      foreachsectionentry(s, [&](zitemtree* n) {
        if (!ok || n->firstnum < range->from || n->firstnum > range->to) return;
        if (n->header == nullptr) {
          const std::string path = relativepathof(s);
          zitem* it = n->item;
          int kind = 0;
          if (it != nullptr && it->type == ITEM_LINE && starts(path, "STRIP")) kind = 1;
          else if (it != nullptr && it->type == ITEM_LINE && ruleof(it) == kRuleMaleRule && starts(path, "MSTRIP"))
            kind = 4;
          if (kind == 0) {
            ok = false;
            return;
          }
          zitem* copy = icopyitem_impl(it);
          copy->next = nullptr;
          out->push_back({kind, copy, nullptr, s});
          return;
        }
        zitemtree* node = n;
        const int kind = sectionkind(&node);
        if (kind == 0) {
          ok = false;
          return;
        }
        out->push_back({kind, linesof(node), node, node->header->parentnode});
      });
  }
  if (!ok) freeelements(out);
  return ok;
}

// The block element whose outline holds the point; none when no block
// does.
zitemtree* blockelementat(zdoc_tag* doc, zcoord_tag p) {
  zitemtree* b = findblockat(doc, p, kTol);
  if (b == nullptr || pointinloop(&p, b, kTol) >= 2) {
    clearmsg();
    return nullptr;
  }
  clearmsg();
  zitemtree* up = b->header->parentnode;
  return up != nullptr && up->header != nullptr && up->header->classcode == kBoardClassGroup ? up : nullptr;
}

zcoord_tag insidepointof(const zitem* items) {
  zcoord_tag p{};
  findinsidepointchain(items, &p);
  clearmsg();
  return p;
}

long groupkey(zdoc_tag* doc, const element& e) {
  if (e.kind == 1 || e.kind == 2 || e.kind == 8 || e.kind == 14) return 0;
  if (e.kind == 7) {
    zitemtree* block = blockelementat(doc, insidepointof(e.items));
    return block != nullptr ? reinterpret_cast<long>(block) : -1;
  }
  // The hole that holds the element: by its outline where it has one.
  zitem* outline = e.section != nullptr ? elementoutline(doc, e.section, 0.7112f) : nullptr;
  clearmsg();
  zitemtree* hole = nullptr;
  const bool held = lowerholeunder(doc, outline != nullptr ? outline : e.items, e.kind, &hole);
  clearmsg();
  idelitemlist_impl(&outline);
  if (held && hole != nullptr) return reinterpret_cast<long>(hole);
  zcoord_tag p{};
  findinsidepointchain(e.items, &p);
  clearmsg();
  zitem* region = nullptr;
  int index = 0;
  const int side = findedgeregion(doc, p, &region, &index);
  idelitemlist_impl(&region);
  clearmsg();
  return side > 0 ? side + 10L * index : -1;
}

// Whether a line of one list meets a line of the other.
bool itemscross(const zitem* a, const zitem* b) {
  for (const zitem* i = a; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    for (const zitem* j = b; j != nullptr; j = j->next) {
      if (j->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      intwithin(&asline(const_cast<zitem*>(i))->geom, &asline(const_cast<zitem*>(j))->geom, kTol, &n, &p1, &p2);
      clearmsg();
      if (n > 0) return true;
    }
  }
  return false;
}

std::vector<group> groupelementsbyposition(zdoc_tag* doc, std::vector<element>* list) {
  std::vector<group> groups;
  for (element& e : *list) {
    const long key = groupkey(doc, e);
    if (key < 0) {
      idelitemlist_impl(&e.items);
      continue;
    }
    group* into = nullptr;
    for (group& g : groups) {
      if (g.kind != e.kind || g.key != key || e.kind == 14) continue;
      if (e.kind == 1 || e.kind == 2) {
        zsize_tag ee{};
        itemlistextent(e.items, &ee);
        bool near = false;
        for (const element& m : g.members) {
          zsize_tag me{};
          itemlistextent(m.items, &me);
          // Strip rules and carriers stand together only where they meet.
          near = near || (boxesoverlap(&me, &ee, 0.7112f) && itemscross(m.items, e.items));
        }
        if (!near) continue;
      }
      into = &g;
      break;
    }
    if (into == nullptr) {
      groups.push_back({e.kind, key, {}});
      into = &groups.back();
    }
    into->members.insert(into->members.begin(), e);
  }
  list->clear();
  return groups;
}

void freegroups(std::vector<group>* groups) {
  for (group& g : *groups) freeelements(&g.members);
  groups->clear();
}

zrepeatnode* positionsof(zdoc_tag* doc, const group& g, int count) {
  zrepeatquery q{};
  initrepeatquery(doc, g.kind, &q);
  for (const element& m : g.members) addtorepeatquery(m.items, &q);
  zrepeatnode* out = getrepeatpositions(&q, count, 0);
  freerepeatquery(&q);
  return out;
}

// A moved copy of a section under the parent as prefix + index by the
// ten-step numbering, or prefix + (highest + 1).
zitemtree* placecopy(zdoc_tag* doc, zitemtree* source, const ztransform_tag& t, zitemtree* parent, const char* prefix,
                     bool tensteps) {
  if (parent == nullptr) return nullptr;
  zitem* items = itransitemlist_impl(&t, linesof(source));
  int number = 0;
  int index = 0;
  if (tensteps) {
    number = tenstepnumber(parent, &index);
  } else {
    number = nextelementnumber(parent);
    index = number;
  }
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", prefix, index);
  zitemtree* s = addboardsection(parent, name, number, kBoardClassGroup);
  if (s == nullptr) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  insertitems(doc, items, s, 29900);
  clearmsg();
  undorecordnode(doc, s);
  return s;
}

// The pin sections of the block element that the new pin's items (consumed)
// overlap go; the block outline stays.
void replacepinsin(zdoc_tag* doc, zitem* items, zitemtree* block) {
  std::vector<int> gone;
  foreachsectionentry(block, [&](zitemtree* n) {
    if (n->header == nullptr || n->header->classcode == kClassBlockOutline) return;
    zitem* outline = elementoutline(doc, n, 0.1f);
    clearmsg();
    if (outline != nullptr && sectionsoverlap(doc, outline, items, true)) {
      undosavesection(doc, n);
      gone.push_back(n->firstnum);
    }
    idelitemlist_impl(&outline);
  });
  for (int number : gone) deleteitembynum(block, number);
  clearmsg();
  idelitemlist_impl(&items);
}

bool extentsequal(const zsize_tag& a, const zsize_tag& b, float tol) {
  return std::fabs(a.xmin - b.xmin) <= tol && std::fabs(a.xmax - b.xmax) <= tol && std::fabs(a.ymin - b.ymin) <= tol &&
         std::fabs(a.ymax - b.ymax) <= tol;
}

// The rule-184 items of a list (all of them when it has none).
zitem* patternof(const zitem* items) {
  zitem* all = icopyitemlist_impl(items, nullptr);
  zitem* blocks = extractitemsbyrule(kRuleMaleBlock, &all);
  if (blocks == nullptr) return all;
  idelitemlist_impl(&all);
  return blocks;
}

// true when the reference was added.
bool addtoselection(zitemtree* parent, int number, zselitemref** selection) {
  for (zselitemref* r = *selection; r != nullptr; r = r->next) {
    if (r->env.node != parent) continue;
    for (zitemrangenode* range = r->ranges; range != nullptr; range = range->next)
      if (number >= range->from && number <= range->to) return false;
  }
  zenviron env{};
  initenviron(nullptr, parent, &env);
  appendselitemref(makeselitemrefrange(&env, number, number), selection);
  return true;
}

// The element sections below the searched section matching the moved
// reference within 0.02, added to the selection. A line counts for the
// highest classed element section holding it, or for its own section when
// none does; the searched section itself is never a match, and a match is
// not searched further.
int selectmatching(zdoc_tag* doc, zitemtree* parent, const zitem* reference, zselitemref** selection) {
  (void)doc;
  if (parent == nullptr || reference == nullptr) return 0;
  zsize_tag re{};
  itemlistextent(reference, &re);
  const zsize_tag near{re.xmin - kTol, re.xmax + kTol, re.ymin - kTol, re.ymax + kTol};
  zitem* pattern = patternof(reference);
  auto element = [](const zitemtree* n) {
    const int code = n->header->classcode;
    return (code >= 700 && code <= 799) || (code >= 900 && code <= 1999);
  };
  auto directlines = [](zitemtree* n) {
    bool any = false;
    foreachsectionentry(n, [&](zitemtree* e) {
      any = any || (e->header == nullptr && e->item != nullptr && e->item->type == ITEM_LINE);
    });
    return any;
  };
  auto matches = [&](zitemtree* n) {
    zitem* items = linesof(n);
    zsize_tag e{};
    itemlistextent(items, &e);
    bool same = false;
    if (extentsequal(e, re, kMatchTol)) {
      zitem* p = patternof(items);
      same = mostlyclose(p, pattern, kMatchTol) && mostlyclose(pattern, p, kMatchTol);
      idelitemlist_impl(&p);
    }
    idelitemlist_impl(&items);
    return same;
  };
  int count = 0;
  std::vector<zitemtree*> stack{parent};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr || n->kind == TREE_INCLUDE || !extentsoverlap(&n->extent, &near)) return;
      const bool candidate = element(n) || directlines(n);
      if (candidate && matches(n)) {
        count += addtoselection(s, n->firstnum, selection) ? 1 : 0;
        return;
      }
      // Lines further down belong to this element whatever they match.
      if (!element(n)) stack.push_back(n);
    });
  }
  idelitemlist_impl(&pattern);
  return count;
}

// The n items that follow the first k of the list (copies); none when n
// is below 1.
zitem* takeitemsat(const zitem* list, int k, int n) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  int i = 0;
  for (const zitem* it = list; it != nullptr && i < k + n; it = it->next, ++i)
    if (i >= k) appenditemtail(icopyitem_impl(it), &out, &tail);
  return out;
}

// The plain line items of the section equal to the list's first within
// 0.02, added to the selection.
void sectionsunder(zitemtree* s, std::vector<zitemtree*>* out);

int selectmatchingitems(zitemtree* section, const zitem* items, zselitemref** selection) {
  if (section == nullptr || items == nullptr) return 0;
  int count = 0;
  // The search reaches every level of the section: repeated strip rules
  // are stored below it (in ":STRIP:GEOM"), not beside the rule they copy.
  std::vector<zitemtree*> sections;
  sectionsunder(section, &sections);
  for (zitemtree* s : sections)
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr || n->item == nullptr || n->item->type != ITEM_LINE) return;
      if (sameitemtol(n->item, items, kMatchTol)) count += addtoselection(s, n->firstnum, selection) ? 1 : 0;
    });
  return count;
}

// Every section of the tree (the tree's own first), for a search that
// reaches all levels.
void sectionsunder(zitemtree* s, std::vector<zitemtree*>* out) {
  if (s == nullptr) return;
  out->push_back(s);
  foreachsectionentry(s, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_INCLUDE) sectionsunder(n, out);
  });
}

// The members' items in one list, and how many each has.
zitem* membersitems(const group& g, std::vector<int>* counts) {
  zitem* items = nullptr;
  for (const element& m : g.members) {
    iappitemlist_impl(icopyitemlist_impl(m.items, nullptr), &items);
    counts->push_back(countlist(m.items));
  }
  return items;
}

}  // namespace

int RepeatElements(zdoc_tag* doc, zview_tag* view, zselitemref* selection, int count) {
  if (doc == nullptr) return 0;
  std::vector<element> list;
  if (!classifystripelements(doc, selection, &list)) return -1;
  std::vector<group> groups = groupelementsbyposition(doc, &list);
  isetcurrdocview(doc, view);
  bool opened = false;
  auto open = [&] {
    if (!opened) openundostep(doc);
    opened = true;
  };
  zlowerboardparams lp{};
  getlowerboardparams(doc, &lp, false);
  clearmsg();
  for (group& g : groups) {
    if (g.kind == 8) {
      zitem* items = nullptr;
      int n = 0;
      for (const element& m : g.members) {
        iappitemlist_impl(icopyitemlist_impl(m.items, nullptr), &items);
        n += countlist(m.items);
      }
      zitem* copies = repeatelementonlayout(doc, nullptr, 0, false, items);
      clearmsg();
      // The count limits the repeats as it does for strip rules: a block
      // of n copies is one repeat.
      if (copies != nullptr && count > 0 && n > 0 && countlist(copies) > count * n) {
        zitem* kept = takeitemsat(copies, 0, count * n);
        idelitemlist_impl(&copies);
        copies = kept;
      }
      if (copies != nullptr) {
        open();
        putairholes(doc, copies, n);
      }
      continue;
    }
    if (g.kind == 3) {
      for (const element& m : g.members) {
        zitemgroup* places = congruentplacements(doc, m.section, 0, &m.section->extent, count, nullptr);
        clearmsg();
        for (zitemgroup* p = places; p != nullptr; p = p->next) {
          if (transisidentitytol(&p->transform)) continue;
          open();
          int merged = 0;
          insertlowerhole(doc, itransitemlist_impl(&p->transform, icopyitemlist_impl(m.items, nullptr)), false, &lp,
                          &merged);
        }
        freeitemgroups(places);
      }
      continue;
    }
    if (g.kind == 1) {
      // Strip rules: the copies on the one-ups become strip rules of each
      // member's own rule type and pointage.
      std::vector<int> counts;
      zitem* items = membersitems(g, &counts);
      int n = 0;
      for (int c : counts) n += c;
      zitem* copies = n > 0 ? repeatelementonlayout(doc, nullptr, 0, false, items) : items;
      clearmsg();
      const int repeats = n > 0 ? countlist(copies) / n : 0;
      for (int k = 0; k < repeats && (count <= 0 || k < count); ++k) {
        int at = k * n;
        for (size_t i = 0; i < g.members.size(); ++i) {
          zitem* block = takeitemsat(copies, at, counts[i]);
          at += counts[i];
          if (block == nullptr) continue;
          open();
          const zitem* first = g.members[i].items;
          insertstriprules(doc, block, view, 0, itempointage(first), itemruletype(first), 1);
          clearmsg();
        }
      }
      idelitemlist_impl(&copies);
      continue;
    }
    const zcoord_tag reference = insidepointof(g.members.front().items);
    zrepeatnode* positions = positionsof(doc, g, count);
    for (zrepeatnode* r = positions; r != nullptr; r = r->next) {
      if (transisidentitytol(&r->transform)) continue;
      for (const element& m : g.members) {
        if (m.section == nullptr) continue;
        open();
        if (g.kind >= 4 && g.kind <= 6) {
          zitem* at = itransitemlist_impl(&r->transform, elementoutline(doc, m.section, 0.7112f));
          clearmsg();
          zitemtree* place = nullptr;
          if (at != nullptr) treeadditems(doc, at, 0, &place);
          if (place != nullptr) {
            clearmaleelementsin(doc, false, place);
            ideletetree_impl(&place);
          }
          repeatelement(doc, m.section, r->transform);
        } else if (g.kind == 2) {
          zitem* at = itransitemlist_impl(&r->transform, icopyitemlist_impl(m.items, nullptr));
          zitemtree* place = nullptr;
          treeadditems(doc, at, 0, &place);
          if (place != nullptr) {
            clearcarriersinhole(doc, place, false);
            ideletetree_impl(&place);
          }
          placecopy(doc, m.section, r->transform,
                    pathnode(doc, r->kind == 2 && m.parent == pathnode(doc, ":FSTRIP:CARRY") ? ":FSTRIP:CARRY"
                                                                                              : ":FSTRIP:CARRYOUT"),
                    "C", true);
        } else if (g.kind == 9) {
          placecopy(doc, m.section, r->transform, getfemalemodsection(doc), "M", false);
        } else {
          // Block pins, and rubber taken the same way: into the male
          // element under the moved reference point, when there is one.
          zcoord_tag at{};
          transpoint(reference.x, reference.y, &r->transform, &at);
          zitemtree* block = blockelementat(doc, at);
          if (block == nullptr) continue;
          replacepinsin(doc, itransitemlist_impl(&r->transform, icopyitemlist_impl(m.items, nullptr)), block);
          zitemtree* pin = placecopy(doc, m.section, r->transform, block, "PIN", false);
          if (pin != nullptr) pin->header->classcode = kClassBlockPin;
        }
      }
    }
    freerepeatnodes(&positions);
  }
  freegroups(&groups);
  if (opened) endundostep(doc);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return opened ? 1 : 0;
}

int SelectRepeatElements(zdoc_tag* doc, zview_tag* view, zselitemref* selection, int count) {
  if (doc == nullptr) return 0;
  std::vector<element> list;
  if (!classifystripelements(doc, selection, &list)) return -1;
  std::vector<group> groups = groupelementsbyposition(doc, &list);
  if (selection == nullptr) return 0;
  isetcurrdocview(doc, view);
  int found = 0;
  for (group& g : groups) {
    if (g.kind == 14) {
      // Rubber finds its copies on the congruent one-ups itself.
      for (const element& m : g.members) {
        if (m.section == nullptr) continue;
        int before = 0;
        for (const zselitemref* r = selection; r != nullptr; r = r->next) ++before;
        // Every congruent copy counts: moved, mirrored or turned.
        addCongruentElmts(doc, 3, m.section, &selection);
        int after = 0;
        for (const zselitemref* r = selection; r != nullptr; r = r->next) ++after;
        found += after - before;
      }
      clearmsg();
      continue;
    }
    if (g.kind == 1 || g.kind == 8) {
      std::vector<int> counts;
      zitem* items = membersitems(g, &counts);
      int n = 0;
      for (int c : counts) n += c;
      zitem* copies = n > 0 ? repeatelementonlayout(doc, nullptr, 0, false, items) : items;
      clearmsg();
      zitemtree* where = pathnode(doc, g.kind == 1 ? ":STRIP" : ":MSTRIP:AIRH");
      const int repeats = n > 0 ? countlist(copies) / n : 0;
      for (int k = 0; k < repeats; ++k) {
        int at = k * n;
        for (size_t i = 0; i < g.members.size(); ++i) {
          zitem* block = takeitemsat(copies, at, counts[i]);
          at += counts[i];
          if (g.members[i].section != nullptr) {
            found += selectmatching(doc, where, block, &selection);
          } else {
            found += selectmatchingitems(g.members[i].parent, block, &selection);
          }
          idelitemlist_impl(&block);
        }
      }
      idelitemlist_impl(&copies);
      clearmsg();
      continue;
    }
    const zcoord_tag reference = insidepointof(g.members.front().items);
    std::vector<const char*> parents;
    if (g.kind == 2) parents = {":FSTRIP:CARRY", ":FSTRIP:CARRYOUT"};
    else if (g.kind == 3) parents = {":FSTRIP:STRIPIN"};
    else if (g.kind == 9) parents = {":FSTRIP:MOD"};
    else parents = {":MSTRIP:STRIPIN", ":MSTRIP:STRIPOUT"};
    zrepeatnode* positions = positionsof(doc, g, count);
    for (zrepeatnode* r = positions; r != nullptr; r = r->next) {
      if (transisidentitytol(&r->transform)) continue;
      for (const element& m : g.members) {
        zitem* at = itransitemlist_impl(&r->transform, icopyitemlist_impl(m.items, nullptr));
        // New references go to the end of the selection, which is never
        // empty here, so its head stays.
        if (g.kind == 7) {
          zcoord_tag moved{};
          transpoint(reference.x, reference.y, &r->transform, &moved);
          found += selectmatching(doc, blockelementat(doc, moved), at, &selection);
        } else {
          for (const char* p : parents) found += selectmatching(doc, pathnode(doc, p), at, &selection);
        }
        idelitemlist_impl(&at);
      }
    }
    freerepeatnodes(&positions);
  }
  freegroups(&groups);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return found > 0 ? 1 : 0;
}
