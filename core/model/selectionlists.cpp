// Selection lists and their redraw areas.
#include "core/model/selectionlists.h"

#include <algorithm>
#include <vector>

#include "core/geom/primitives.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kGrow = 0.005f;
// Counted in ranges, not items: up to 10 ranges keep separate redraw areas, from 11 on
// selectionareas unites them into one box.
constexpr int kMaxAreas = 10;

// Frees one range alone. The link is cut first because freerangelist takes a whole list, so the
// caller must already have linked r->next elsewhere.
void releaserange(zitemrangenode* r) {
  r->next = nullptr;
  freerangelist(&r);
}

void releaseentry(zselitemref* e) {
  e->next = nullptr;
  idelselitemlst_impl(&e);
}

zitemrangenode* singlerange(int from, int to) {
  zitemrangenode* r = allocrangenode();
  r->from = static_cast<uint16_t>(from);
  r->to = static_cast<uint16_t>(to);
  r->next = nullptr;
  return r;
}

zselitemref* findentry(zselitemref* list, const zenviron* env) {
  for (zselitemref* e = list; e != nullptr; e = e->next)
    if (sameenviron(&e->env, env)) return e;
  return nullptr;
}

bool rangesholdnumber(const zitemrangenode* r, int n) {
  for (; r != nullptr; r = r->next)
    if (n >= r->from && n <= r->to) return true;
  return false;
}

// The parent section of a section node (none at a root or for other nodes).
zitemtree* parentsection(const zitemtree* node) {
  return node != nullptr && node->header != nullptr ? node->header->parentnode : nullptr;
}

// Every plain item the entry stands for, descending into sub-sections, with
// the environment of its own section.
void collectentryitems(const zenviron* env, int from, int to, std::vector<std::pair<zenviron, int>>* out) {
  zitemtree* section = env->node;
  if (section == nullptr) return;
  // Walks the numbers that exist, not every integer in between. The kNoItemAbove test is needed
  // beside n <= to because the recursion below passes kNoItemAbove itself as to, and that value
  // ends the walk instead of naming an item.
  for (int n = nextitemnum(section, std::max(from, 1), nullptr); n <= to && n < kNoItemAbove;
       n = nextitemnumafter(section, n, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node == nullptr) continue;
    if (node->kind == TREE_SECTION && node->header != nullptr) {
      zenviron sub = *env;
      sub.node = node;
      collectentryitems(&sub, 0, kNoItemAbove, out);
    } else {
      out->emplace_back(*env, n);
    }
  }
}

// Breaks a selected group that holds the item into its items; true when one
// was broken.
bool breakgroupholding(int level, const zenviron* env, zselitemref** list) {
  zselitemref** link = list;
  for (zselitemref* e = *list; e != nullptr; link = &e->next, e = e->next) {
    if (e->env.document != env->document) continue;
    bool holds = false;
    // Climbs from the item's section until a parent is the entry's section; child is then the
    // sub-section directly under it, and its number decides. For an item in section 4 of section
    // 7, an entry on section 7 is tested for 4 and an entry on the root for 7.
    for (zitemtree* child = env->node, *parent = parentsection(child); parent != nullptr;
         child = parent, parent = parentsection(parent)) {
      if (parent == e->env.node) {
        holds = rangesholdnumber(e->ranges, child->firstnum);
        break;
      }
    }
    if (!holds) continue;
    *link = e->next;
    // Unlinked before its items are added back, so the search for an entry cannot meet the group
    // that is being broken up.
    e->next = nullptr;
    std::vector<std::pair<zenviron, int>> items;
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
      collectentryitems(&e->env, r->from, r->to, &items);
    // Level 3 may break groups even without hints. Lowered to 2, and with null hints, the calls
    // below skip the group search, so breaking does not recurse.
    const int sublevel = level == 3 ? 2 : level;
    for (auto& [itemenv, n] : items) iaddtoselection(sublevel, &itemenv, n, nullptr, 0, nullptr, list, nullptr);
    releaseentry(e);
    return true;
  }
  return false;
}

// Kind 0 sets unbounded and leaves the box untouched, so callers must test the flag before using
// the box. Other kinds are measured through a temporary plain line with the same geometry.
void conlinebox(const zitem* item, zsize_tag* box, bool* unbounded) {
  const zconitem* c = static_cast<const zconitem*>(item);
  zconline con = conlineofitem(c);
  *unbounded = c->kind == 0;
  if (*unbounded) return;
  zgeomline g{};
  icongeomline_impl(&con, &g);
  zlineitem line{};
  line.type = ITEM_LINE;
  line.geom = g;
  itemextent(nullptr, &line, 0, box);
}

bool properbox(const zsize_tag& b) { return b.xmin <= b.xmax && b.ymin <= b.ymax; }

// Strict comparison: boxes that merely share an edge do not overlap.
bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

void unite(zsize_tag* a, const zsize_tag& b) {
  a->xmin = std::min(a->xmin, b.xmin);
  a->xmax = std::max(a->xmax, b.xmax);
  a->ymin = std::min(a->ymin, b.ymin);
  a->ymax = std::max(a->ymax, b.ymax);
}

}  // namespace

bool selectionlevelinert(int level) { return level >= 51 && level <= 56; }

int nextitemafter(const zselitemref* entry, int n) { return nextitemnumafter(entry->env.node, n, nullptr); }

int previtembefore(int n, const zselitemref* entry) {
  if (n <= 0) return 0;
  return previtemnumbefore(entry->env.node, n, nullptr);
}

// Looks up the section's entry, then the one range that could hold the number; those two decide
// between adding, extending, joining, trimming and splitting. Level 0 adds but never removes.
int iaddtoselection(int level, const zenviron* env, int itemnum, const zenviron* hintenv, int hintnum,
                    const zitem* item, zselitemref** list, zplothints* hints) {
  if (selectionlevelinert(level) || env == nullptr || list == nullptr) return 0;
  zselitemref* entry = findentry(*list, env);
  // An item inside a selected group has no entry for its own section yet. Breaking the group
  // creates one, so the number is then found in it and toggled off like an item selected singly.
  if (entry == nullptr && level >= 1 && level <= 5 && (level == 3 || hints != nullptr)) {
    if (breakgroupholding(level, env, list)) entry = findentry(*list, env);
  }
  // The range that would hold the number: the last one starting at or below it.
  zitemrangenode* prev = nullptr;  // range before holder
  zitemrangenode* holder = nullptr;
  if (entry != nullptr) {
    for (zitemrangenode* r = entry->ranges; r != nullptr && r->from <= itemnum; r = r->next) {
      prev = holder;
      holder = r;
    }
  }
  if (holder == nullptr || itemnum > holder->to) {
    if (entry == nullptr) {
      entry = makeselitemref(env, itemnum);
      entry->next = *list;
      *list = entry;
    } else {
      zitemrangenode* before = holder;  // may be none
      zitemrangenode* after = before != nullptr ? before->next : entry->ranges;
      // Ranges may span numbers that do not exist, so neighbours are judged by existing items.
      // With items 1, 2 and 5, adding 5 to 1..2 gives 1..5, and adding 2 between 1..1 and 5..5
      // joins both into 1..5.
      const bool extend = before != nullptr && nextitemafter(entry, before->to) >= itemnum;
      const bool join = after != nullptr && previtembefore(after->from, entry) <= itemnum;
      if (extend && join) {
        before->to = after->to;
        before->next = after->next;
        releaserange(after);
      } else if (extend) {
        before->to = static_cast<uint16_t>(itemnum);
      } else if (join) {
        after->from = static_cast<uint16_t>(itemnum);
      } else {
        zitemrangenode* r = singlerange(itemnum, itemnum);
        r->next = after;
        if (before != nullptr) before->next = r;
        else entry->ranges = r;
      }
    }
    // Recorded at level 0, so an item already in the hints' list stays there instead of being
    // toggled off; the null hints end the recursion.
    if (hints != nullptr)
      iaddtoselection(0, hintenv != nullptr ? hintenv : env, hintenv != nullptr ? hintnum : itemnum, nullptr, 0,
                      nullptr, &hints->selitems, nullptr);
    return 1;
  }
  if (level == 0) return 0;
  if (holder->from == itemnum && holder->to == itemnum) {
    if (prev != nullptr) prev->next = holder->next;
    else entry->ranges = holder->next;
    releaserange(holder);
    if (entry->ranges == nullptr) {
      zselitemref** link = list;
      while (*link != entry) link = &(*link)->next;
      *link = entry->next;
      releaseentry(entry);
    }
  } else if (holder->from < itemnum && itemnum < holder->to) {
    // New ends are taken from existing numbers: with items 2, 4, 5, 7 and 9, removing 5 from 2..9
    // leaves 2..4 and 7..9. The upper part is made first, while holder->to still has the old end.
    zitemrangenode* r = singlerange(nextitemafter(entry, itemnum), holder->to);
    r->next = holder->next;
    holder->next = r;
    holder->to = static_cast<uint16_t>(previtembefore(itemnum, entry));
  } else if (holder->from == itemnum) {
    holder->from = static_cast<uint16_t>(nextitemafter(entry, itemnum));
  } else {
    holder->to = static_cast<uint16_t>(previtembefore(itemnum, entry));
  }
  if (hints != nullptr && item != nullptr) {
    zsize_tag box{};
    bool unbounded = false;
    if (item->type == ITEM_CONLINE) conlinebox(item, &box, &unbounded);
    else itemextent(env->document, item, 0, &box);
    if (unbounded) hints->redrawall = 1;
    else addredrawarea(&box, false, &hints->extents);
  }
  return 2;
}

void initselection(int level, zselection* selection) {
  selection->mode = level;
  // Entries already held are dropped without release, so a used selection goes through
  // endselection first.
  selection->refs = nullptr;
}

void endselection(zselection* selection, zplothints* hints) {
  if (selection == nullptr) return;
  if (hints != nullptr) {
    hints->selchanged = 1;
    hints->hintword3 = static_cast<int16_t>(hints->hintword3 & ~0xff);
    // Must precede the release below, since the areas are worked out from the entries.
    selectionareas(selection->mode, selection->refs, hints);
  }
  idelselitemlst_impl(&selection->refs);
}

zitemrangenode* appendselrange(const zenviron* env, int itemnum, zselitemref** first, zselitemref** last,
                               zitemrangenode* cursor) {
  const int from = itemnum <= 0 ? 0 : itemnum;
  const int to = itemnum <= 0 ? kWholeSectionTo : itemnum;
  zitemrangenode* r = singlerange(from, to);
  // The range joins the last entry only when the environment matches; a change of section and back
  // starts a new entry. Numbers are neither sorted nor merged here.
  if (*last != nullptr && cursor != nullptr && sameenviron(&(*last)->env, env)) {
    r->next = cursor->next;
    cursor->next = r;
    return r;
  }
  zselitemref* e = allocselitemref(nullptr);
  icopyenviron_impl(env, &e->env);
  e->ranges = r;
  e->next = nullptr;
  if (*last != nullptr) (*last)->next = e;
  else *first = e;
  *last = e;
  return r;
}

void addredrawarea(const zsize_tag* box, bool mergeall, zboxnode** list) {
  zsize_tag b = *box;
  // The margin gives a box without width or height an area: a vertical line at x = 10 becomes
  // 9.995..10.005 and can pass the strict overlap test.
  b.xmin -= kGrow;
  b.xmax += kGrow;
  b.ymin -= kGrow;
  b.ymax += kGrow;
  if (mergeall) {
    if (*list == nullptr) {
      zboxnode* n = allocboxnode();
      n->box = b;
      n->next = nullptr;
      *list = n;
    } else {
      unite(&(*list)->box, b);
    }
    return;
  }
  for (zboxnode* n = *list; n != nullptr; n = n->next) {
    if (!overlaps(n->box, b)) continue;
    unite(&n->box, b);
    // The united box may now reach others that the new box alone did not touch, so merging repeats
    // until a pass changes nothing.
    for (bool merged = true; merged;) {
      merged = false;
      mergeboxlist(list, &merged);
    }
    return;
  }
  zboxnode* n = allocboxnode();
  n->box = b;
  n->next = *list;
  *list = n;
}

void selectionareas(int level, const zselitemref* list, zplothints* hints) {
  if (selectionlevelinert(level) || hints == nullptr) return;
  // The hints are emptied before the list is read, so the list passed in must not be the hints'
  // own selitems.
  hints->redrawall = 0;
  freeboxlist(&hints->extents);
  idelselitemlst_impl(&hints->selitems);
  int ranges = 0;
  for (const zselitemref* e = list; e != nullptr; e = e->next)
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next) ++ranges;
  const bool mergeall = ranges > kMaxAreas;
  zboxnode* areas = nullptr;
  bool all = false;
  zview_tag* view = getcurview();
  for (const zselitemref* e = list; e != nullptr && !all; e = e->next) {
    zitemtree* section = e->env.node;
    if (section == nullptr) continue;
    for (const zitemrangenode* r = e->ranges; r != nullptr && !all; r = r->next) {
      // A whole-section range starts at 0, but the walk starts at 1 or above.
      for (int n = nextitemnum(section, std::max<int>(r->from, 1), nullptr); n <= r->to && n < kNoItemAbove && !all;
           n = nextitemnumafter(section, n, nullptr)) {
        zitemtree* node = nullptr;
        finditembynum(section, n, &node);
        if (node == nullptr) continue;
        zsize_tag box{};
        if (node->header != nullptr) {
          if (properbox(node->extent)) box = node->extent;
          else {
            all = true;  // an empty section's extent is not known: the view repaints whole
            continue;
          }
        } else {
          const zitem* item = node->item;
          if (item == nullptr) continue;
          if (item->type == ITEM_CONLINE) {
            bool unbounded = false;
            conlinebox(item, &box, &unbounded);
            if (unbounded) {
              all = true;
              continue;
            }
          } else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4 && view != nullptr &&
                     view->viewoptions.dimtext != 0) {
            // The enlarged values go into a copy, so the document's own dimension keeps its size.
            zdimitem copy = *static_cast<const zdimitem*>(item);
            copy.next = nullptr;
            copy.pts.e1 *= 2.5f;
            copy.pts.e2 *= 2.5f;
            itemextent(e->env.document, &copy, 0, &box);
          } else {
            itemextent(e->env.document, item, 0, &box);
          }
        }
        // Applied after measuring, as the extents above are in the section's own coordinates.
        if (e->env.hastransform) {
          zsize_tag moved{};
          itransextent_impl(&e->env.transform, &box, &moved);
          box = moved;
        }
        addredrawarea(&box, mergeall, &areas);
      }
    }
  }
  if (all) {
    hints->redrawall = 1;
    freeboxlist(&areas);
  } else {
    // The hints take over the list and its nodes.
    hints->extents = areas;
  }
}

void isortselsecs_impl(zselection* selection) {
  if (selection == nullptr || selection->refs == nullptr || selection->refs->next == nullptr) return;
  struct keyed {
    std::vector<int> path;
    zselitemref* entry;
  };
  std::vector<keyed> records;
  for (zselitemref* e = selection->refs; e != nullptr; e = e->next) {
    keyed k{{}, e};
    // The path lists section numbers from the top down, the root left out, and ends in 0. The root
    // gives {0}, section 5 gives {5, 0} and section 2 inside it {5, 2, 0}, so a parent comes
    // before its sub-sections and those before section 7.
    for (zitemtree* node = e->env.node; node != nullptr && parentsection(node) != nullptr;
         node = parentsection(node))
      k.path.insert(k.path.begin(), node->firstnum);
    k.path.push_back(0);
    records.push_back(std::move(k));
  }
  // Stable, so entries with equal paths keep their order.
  std::stable_sort(records.begin(), records.end(),
                   [](const keyed& a, const keyed& b) { return a.path < b.path; });
  // Each link is rewritten and the last one cleared, since it may still point into the middle of
  // the new order.
  for (size_t i = 0; i + 1 < records.size(); ++i) records[i].entry->next = records[i + 1].entry;
  records.back().entry->next = nullptr;
  selection->refs = records.front().entry;
}
