// Board marks and the cornered rectangle every board outline starts from.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/mfg/stripservices.h"
#include "core/geom/fillets.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/style/rulekinds.h"
#include "core/ws/tempdocs.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/stripvars.h"

using stripvars::name;

// The worksheet name is emptied first and filled for kind 4 alone, because addboardmarkto looks at
// the name before the kind: a name left from an earlier mark would place that file instead.
void readboardmarkparams(zdoc_tag* doc, const char* prefix, zboardmark* mark) {
  mark->kind = stripvars::whole(doc, name("%sCLN", prefix));
  mark->height = stripvars::length(doc, name("%sHGHT", prefix));
  mark->width = stripvars::length(doc, name("%sWID", prefix));
  mark->length = stripvars::length(doc, name("%sMARK", prefix));
  mark->worksheet[0] = '\0';
  if (mark->kind == 4) stripvars::text(doc, name("%sNWS$", prefix), mark->worksheet, 260);
}

// Puts a corner piece between two lines. With next given, the piece goes right after item, so next
// should be its direct follower. Kinds below 2, sizes under 0.005, items that are not lines and
// pairs that give no fillet leave the list as it was.
void makecorner(zitem* item, zitem* next, int cornerkind, float cornersize) {
  if (item == nullptr || cornerkind < 2 || cornersize < 0.005f) return;
  zitem* a = item;
  zitem* b = next;
  zitem* after = item;
  if (b == nullptr) {
    // The closing corner: from the last item of the list back to its head.
    b = item;
    zitem* last = item;
    while (last->next != nullptr) last = last->next;
    a = last;
    after = last;
  }
  if (a == b || a->type != ITEM_LINE || b->type != ITEM_LINE) return;
  // The fillet is worked out on copies, which the items take over after success, so a failed
  // fillet leaves both lines whole.
  zgeomline ga = asline(a)->geom;
  zgeomline gb = asline(b)->geom;
  zgeomline fillet{};
  if (filletgeomlines(&ga, &gb, cornersize, &fillet) == 0) {
    clearmsg();
    return;
  }
  zlineitem* piece = newlinexy(0, 0, 1, 0);
  piece->typecode = asline(a)->typecode;
  piece->pointage = asline(a)->pointage;
  asline(a)->geom = ga;
  asline(b)->geom = gb;
  piece->geom = fillet;
  // Kind 3 starts from the same fillet and drops its radius and sweep to make a straight piece, so
  // the length has to be worked out again.
  if (cornerkind == 3) {
    piece->geom.radius = -1.0f;
    piece->geom.sweep = 0.0f;
    calcgeomlength(&piece->geom);
  }
  // For the closing corner the piece goes behind the last item, so the caller's head pointer stays
  // valid.
  piece->next = after->next;
  after->next = piece;
}

zitem* makecorneredrect(float x1, float y1, float x2, float y2, int cornerkind, float cornersize) {
  zitem* chain = makerectchain(x1, y1, x2, y2);
  zitem* sides[4];
  int n = 0;
  // The four sides are noted before any corner is made: the pieces are linked in between them, so
  // sides[0]->next would then be a piece and not the second side.
  for (zitem* it = chain; it != nullptr && n < 4; it = it->next) sides[n++] = it;
  if (n < 4) return chain;
  makecorner(sides[0], sides[1], cornerkind, cornersize);
  makecorner(sides[1], sides[2], cornerkind, cornersize);
  makecorner(sides[2], sides[3], cornerkind, cornersize);
  makecorner(chain, nullptr, cornerkind, cornersize);
  return chain;
}

namespace {

struct boardedge {
  const char* path;
  int16_t rule;
};

boardedge edgeofboard(int type) {
  switch (type) {
    case 0: return {":DIE", 170};
    case 1:
    case 2: return {":FSTRIP:STRIPOUT:DIE", 177};
    case 3: return {":MSTRIP:STRIPOUT:DIE", 192};
    case 4: return {":BLKLTOOL:EDGE", 227};
    default: return {":BLKUTOOL:EDGE", 231};
  }
}

// The notch flag matters for types 0 to 3; the other types give both marks the same rule, equal to
// their edge rule in edgeofboard.
int16_t markrule(int type, bool notch) {
  switch (type) {
    case 0: return notch ? 170 : 18;
    case 1: return notch ? 175 : 178;
    case 2:
    case 3: return notch ? 183 : 193;
    case 4: return 227;
    default: return 231;
  }
}

zitemtree* pathof(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* n = findsection(doc, doc->rootsection, path);
  clearmsg();
  return n;
}

int16_t codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

// True when a line of the chain meets a fixed item within 0.005. The chain's extent, grown by the
// same 0.005, first rules out fixed items that lie elsewhere.
bool crosses(const zitem* chain, const zitem* fixed) {
  zsize_tag e{};
  itemlistextent(chain, &e);
  const zsize_tag grown{e.xmin - 0.005f, e.xmax + 0.005f, e.ymin - 0.005f, e.ymax + 0.005f};
  for (const zitem* f = fixed; f != nullptr; f = f->next) {
    if (!itemoverlapsbox(f, 0.0f, &grown)) continue;
    for (const zitem* c = chain; c != nullptr; c = c->next) {
      if (c->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      intwithin(&asline(c)->geom, &asline(f)->geom, 0.005f, &n, &p1, &p2);
      clearmsg();
      if (n > 0) return true;
    }
  }
  return false;
}

// Adds a line from the chain's end back to its start when the gap is over 0.005. The line takes
// the head's code, hence the chain must not be empty.
void closechain(zitem** chain) {
  zcoord_tag s{}, e{};
  chainends(*chain, &s, &e);
  if (std::hypot(s.x - e.x, s.y - e.y) > 0.005f) {
    zlineitem* l = newlinexy(e.x, e.y, s.x, s.y);
    l->typecode = codeof(*chain);
    appenditem(chain, l);
  }
}

}  // namespace

// ---------------------------------------------------------------- group markers

namespace {

bool isgroupstart(const zitem* it) { return it != nullptr && it->type == ITEM_SECTION; }
bool isgroupend(const zitem* it) { return it != nullptr && it->type == ITEM_SECEND; }

// A group of a marked list: its start marker (none at the top), its
// members (items or nested groups, in order) and its end marker.
struct markedgroup {
  // Plain pointers with no destructor behind them: items and markers outlive the struct unless
  // freelevel deletes them, or writelevel or leveltree hands them on.
  zitem* start = nullptr;
  zitem* end = nullptr;
  struct member {
    zitem* item = nullptr;
    std::unique_ptr<markedgroup> group;
  };
  std::vector<member> members;
};

// Reads one level of the list up to and with its end marker; the rest of
// the list is left in *list.
void readlevel(zitem** list, markedgroup* level, bool top = false) {
  while (*list != nullptr) {
    zitem* it = *list;
    *list = it->next;
    // Each item is cut loose as it is read, since the groups hold items singly and writelevel
    // links them anew.
    it->next = nullptr;
    if (isgroupend(it)) {
      // An end marker with no group open closes nothing: the items after
      // it stay in the list.
      if (level->start == nullptr && top) {
        ideleteitem_impl(&it);
        continue;
      }
      level->end = it;
      return;
    }
    markedgroup::member m;
    if (isgroupstart(it)) {
      m.group = std::make_unique<markedgroup>();
      m.group->start = it;
      // The nested call moves the same list pointer, so this loop goes on behind the group's end
      // marker. A, start, B, C, end, D gives three members: A, a group of B and C, and D.
      readlevel(list, m.group.get());
    } else {
      m.item = it;
    }
    level->members.push_back(std::move(m));
  }
}

void freelevel(markedgroup* level) {
  if (level->start != nullptr) ideleteitem_impl(&level->start);
  if (level->end != nullptr) ideleteitem_impl(&level->end);
  for (markedgroup::member& m : level->members) {
    if (m.item != nullptr) ideleteitem_impl(&m.item);
    if (m.group) freelevel(m.group.get());
  }
  level->members.clear();
}

// Writes the level back as a marked list.
void writelevel(markedgroup* level, zitem** head, zitem** tail) {
  if (level->start != nullptr) appenditemtail(level->start, head, tail);
  for (markedgroup::member& m : level->members) {
    if (m.item != nullptr) appenditemtail(m.item, head, tail);
    else writelevel(m.group.get(), head, tail);
  }
  // A group left open by the file is closed, so that what follows it is
  // not taken into it when the list is read again.
  if (level->start != nullptr) {
    if (level->end == nullptr) allocitem(&level->end, ITEM_SECEND);
    appenditemtail(level->end, head, tail);
  }
  level->start = level->end = nullptr;
  level->members.clear();
}

// Empty nested groups go with their markers; a nested group of one member
// gives way to that member.
void dropredundant(markedgroup* level) {
  std::vector<markedgroup::member> kept;
  for (markedgroup::member& m : level->members) {
    if (m.item != nullptr) {
      kept.push_back(std::move(m));
      continue;
    }
    // Inner groups come first, so that each group is judged by what is left in it: a group around
    // a group around one item shrinks to the item.
    dropredundant(m.group.get());
    markedgroup* g = m.group.get();
    if (g->members.empty()) {
      freelevel(g);
    } else if (g->members.size() == 1) {
      if (g->start != nullptr) ideleteitem_impl(&g->start);
      if (g->end != nullptr) ideleteitem_impl(&g->end);
      kept.push_back(std::move(g->members.front()));
    } else {
      kept.push_back(std::move(m));
    }
  }
  level->members = std::move(kept);
}

// The level as a section tree numbered from 100; none when it has no member.
zitemtree* leveltree(zdoc_tag* doc, markedgroup* level) {
  if (level->members.empty()) {
    freelevel(level);
    return nullptr;
  }
  const int count = static_cast<int>(level->members.size());
  // Spreads the members over 100 to 29900. A step of 100 numbers them 100, 200, 300; the smallest
  // step, 1, has room for 29801 members, and those beyond are deleted in the loop.
  int step = itemnumberstep(100, 29900, count, 0, nullptr);
  clearmsg();
  if (step < 1) step = 1;
  zitemtree* tree = newnamedtreenode("G");
  int number = 100;
  for (markedgroup::member& m : level->members) {
    if (number > 29900) {
      if (m.item != nullptr) ideleteitem_impl(&m.item);
      else freelevel(m.group.get());
      continue;
    }
    if (m.item != nullptr) {
      ashdr(m.item)->itemnum = static_cast<uint16_t>(number);
      additemnode(doc, m.item, tree, nullptr);
      m.item = nullptr;
    } else {
      // Read before the recursive call, which deletes the start marker that carries the class.
      const bool grouped = m.group->start != nullptr && ashdr(m.group->start)->typecode == kBoardClassGroup;
      // An empty group gives no section, yet its number is used up: with a step of 100, an empty
      // second group leaves 100 and 300.
      if (zitemtree* sub = leveltree(doc, m.group.get())) {
        char name[16];
        std::snprintf(name, sizeof name, "G%d", number);
        addsectionnode(sub, name, number, tree);
        sub->header->classcode = grouped ? kBoardClassGroup : 0;
      }
    }
    number += step;
  }
  clearmsg();
  if (level->start != nullptr) ideleteitem_impl(&level->start);
  if (level->end != nullptr) ideleteitem_impl(&level->end);
  level->members.clear();
  return tree;
}

}  // namespace

// Takes out a group that directly follows the list's first start marker and holds a single plain
// item. Start of code 5, start of code 1200, item, end, end becomes start of code 1200, item, end.
void unwrapheadgroups(zitem** list) {
  zitem* head = list != nullptr ? *list : nullptr;
  if (!isgroupstart(head)) return;
  // Start, one member, end: the markers go, a group's own code from 1001
  // to 1999 passes to the head.
  for (;;) {
    zitem* s = head->next;
    zitem* m = s != nullptr ? s->next : nullptr;
    zitem* e = m != nullptr ? m->next : nullptr;
    if (!isgroupstart(s) || m == nullptr || isgroupstart(m) || isgroupend(m) || !isgroupend(e)) return;
    const int16_t code = ashdr(s)->typecode;
    if (code >= 1001 && code <= 1999) ashdr(head)->typecode = code;
    head->next = m;
    m->next = e->next;
    s->next = nullptr;
    e->next = nullptr;
    ideleteitem_impl(&s);
    ideleteitem_impl(&e);
  }
}

// Reads the whole list into groups, thins them out and writes it back. Stray end markers go on the
// way, and a list of nothing but empty groups becomes null.
void removeredundantgroups(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitem* rest = *list;
  markedgroup top;
  readlevel(&rest, &top, true);
  // A list that is one group of one member is unwrapped with the nested
  // groups.
  dropredundant(&top);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  writelevel(&top, &head, &tail);
  *list = head;
}

// Uses up the list. Without rest it is read to its end; with rest, reading stops at the first end
// marker that closes no group, that marker is deleted and the items behind it go back to the
// caller. Null comes back when no member was read.
zitemtree* buildgroupsections(zdoc_tag* doc, zitem* list, zitem** rest) {
  markedgroup top;
  readlevel(&list, &top, rest == nullptr);
  if (top.end != nullptr) ideleteitem_impl(&top.end);
  if (rest != nullptr) *rest = list;
  else idelitemlist_impl(&list);
  return leveltree(doc, &top);
}

// Takes over the items and clears the caller's pointer, whatever the outcome. Type 2 keeps the
// groups of the list. The other types chain the lines: chains that cross FIXED and enclose an area
// change that outline itself, and the rest goes into a new group under MOD.
void addtoboardedge(zdoc_tag* doc, int type, zitem** items) {
  zitem* list = *items;
  *items = nullptr;
  const boardedge be = edgeofboard(type);
  zitemtree* edge = pathof(doc, be.path);
  if (edge == nullptr) {
    idelitemlist_impl(&list);
    return;
  }
  zitemtree* fixed = boardchild(edge, "FIXED");
  // This list is freed near the end and not refreshed when FIXED changes, so each chain is tested
  // against the outline as it was on entry.
  zitem* fixeditems = sectiontreelines(fixed);
  zitem* result = nullptr;
  bool owngroup = false;
  if (type == 2) {
    // Group mode: the female outline rules join the outline when both ends
    // lie near it, and become modifications; the file's own groups stay.
    unwrapheadgroups(&list);
    zitem* outline = extractitemsbyrule(kRuleBoardFixed, &list);
    if (outline != nullptr) {
      zitem* run = joinitemsbyends(outline, 0.005f);
      idelitemlist_impl(&outline);
      outline = run;
      zcoord_tag s{}, e{};
      chainends(outline, &s, &e);
      zcoord_tag fs{}, fe{};
      float pos = 0.0f;
      const zitem* ns = fixeditems != nullptr ? nearestitem(fixeditems, s, &fs, &pos) : nullptr;
      const zitem* ne = fixeditems != nullptr ? nearestitem(fixeditems, e, &fe, &pos) : nullptr;
      // Both ends have to lie within 8.0 of FIXED. An end 3.0 away gets a joining line of that
      // length, one 0.004 away counts as touching, and if either end is 8.0 or more away the run
      // keeps its rule and gets no joining lines.
      if (ns != nullptr && ne != nullptr && std::hypot(s.x - fs.x, s.y - fs.y) < 8.0f &&
          std::hypot(e.x - fe.x, e.y - fe.y) < 8.0f) {
        if (std::hypot(s.x - fs.x, s.y - fs.y) > 0.005f) {
          zitem* head = newlinexy(fs.x, fs.y, s.x, s.y);
          head->next = outline;
          outline = head;
        }
        if (std::hypot(e.x - fe.x, e.y - fe.y) > 0.005f) appenditem(&outline, newlinexy(e.x, e.y, fe.x, fe.y));
        for (zitem* it = outline; it != nullptr; it = it->next) static_cast<zlineitem*>(it)->typecode = kRuleBoardMod;
      }
      iappitemlist_impl(list, &outline);
      list = outline;
    }
    // Comes before the class test below: a class group around a single item is dissolved here and
    // no longer counts as the file's own group.
    removeredundantgroups(&list);
    for (const zitem* it = list; it != nullptr && !owngroup; it = it->next)
      owngroup = isgroupstart(it) && codeof(it) == kBoardClassGroup;
    result = list;
    list = nullptr;
  } else {
    // Outline mode.
    zitem* candidates = nullptr;
    // Lines with an edge rule go on to be chained; everything else, Bezier curves with such a rule
    // included, goes straight to the result.
    for (zitem* it = list; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      const bool edgerule = (it->type == ITEM_LINE || it->type == ITEM_BEZIER) && codeof(it) <= 272 &&
                            (getrulekind(codeof(it)) == 3 || getrulekind(codeof(it)) == 4);
      if (edgerule && it->type == ITEM_LINE) appenditem(&candidates, it);
      else appenditem(&result, it);
      it = next;
    }
    list = nullptr;
    const int16_t fixedrule = fixeditems != nullptr ? codeof(fixeditems) : be.rule;
    zitemgroup* chains = makeitemchains(nullptr, 2, candidates);
    bool changed = false;
    for (zitemgroup* g = chains; g != nullptr; g = g->next) {
      zitem* chain = g->items;
      g->items = nullptr;
      if (chain == nullptr) continue;
      // The closing line goes on a copy, so a chain that does not change FIXED reaches the result
      // without it.
      zitem* closed = icopyitemlist_impl(chain, nullptr);
      closechain(&closed);
      const float area = std::fabs(calcchainarea(closed));
      const float length = listlength(chain);
      // The area test keeps out marks that enclose next to nothing. An open notch 10 wide and 5
      // high has length 20 and, once closed, area 50, well over 0.2; a single straight line closes
      // on itself with area 0 and becomes a modification.
      if (fixed != nullptr && fixeditems != nullptr && crosses(chain, fixeditems) && area > 0.01f * length) {
        // Read before the chain is deleted. A chain headed by the modification rule adds its area
        // to FIXED; other rules cut it out.
        const bool grow = codeof(chain) == kRuleBoardMod;
        idelitemlist_impl(&chain);
        for (zitem* it = closed; it != nullptr; it = it->next) static_cast<zlineitem*>(it)->typecode = fixedrule;
        zitemtree* tree = nullptr;
        treefromchain(doc, closed, &tree);
        // One before-image, taken ahead of the first change, serves all chains; the matching
        // record follows after the loop.
        if (!changed) undosavesection(doc, fixed);
        changed = true;
        if (grow) mergeitemtrees(0.127f, tree, fixed);
        else subtractitemtree(0.127f, tree, fixed);
        clearmsg();
        continue;
      }
      idelitemlist_impl(&closed);
      zcoord_tag s{}, e{};
      chainends(chain, &s, &e);
      if (std::hypot(s.x - e.x, s.y - e.y) <= 0.005f)
        for (zitem* it = chain; it != nullptr; it = it->next) static_cast<zlineitem*>(it)->typecode = be.rule;
      iappitemlist_impl(chain, &result);
    }
    freeitemgroups(chains);
    if (changed) undorecordnode(doc, fixed);
  }
  idelitemlist_impl(&fixeditems);
  if (result == nullptr) return;
  zitemtree* tree = nullptr;
  if (type == 2) tree = buildgroupsections(doc, result, nullptr);
  else treefromchain(doc, result, &tree);
  clearmsg();
  if (tree == nullptr) return;
  zitemtree* target = type == 0 && fixed != nullptr ? fixed : edge;
  const bool madmod = boardchild(target, "MOD") == nullptr;
  // The last number tells afterwards whether addmodgroup added a group: 300 before and 400 after
  // means it did, 300 both times means it did not. A MOD not there yet counts as 0.
  const int before = madmod ? 0 : lastitemnum(boardchild(target, "MOD"));
  addmodgroup(doc, target, tree);
  zitemtree* mod = boardchild(target, "MOD");
  // A full MOD takes no further group (the tree is gone then).
  zitemtree* group = nullptr;
  if (mod != nullptr && lastitemnum(mod) != before) finditembynum(mod, lastitemnum(mod), &group);
  clearmsg();
  if (group == nullptr || group->header == nullptr) {
    if (madmod && mod != nullptr) undorecordnode(doc, mod);
    return;
  }
  // The file's own group of class 1000 is the modification; the section
  // around it only holds it.
  if (owngroup) group->header->classcode = 0;
  // A MOD made in this call is recorded whole, its new group included; otherwise the group alone
  // is new.
  undorecordnode(doc, madmod ? mod : group);
}

// Returns 0 when there is no name, nothing was loaded or the filter left nothing. A 1 means the
// items were passed on, not that the board had an edge to take them.
int addfiletoboardedge(zdoc_tag* doc, int type, const char* file, const ztransform_tag* transform) {
  if (file == nullptr || file[0] == '\0') return 0;
  zitem* items = loadtempdesign(file, type == 2 ? kTempWithSections : kTempAllItems);
  clearmsg();
  if (items == nullptr) return 0;
  if (transform != nullptr) itransitemlist_impl(transform, items);
  zitem* kept = nullptr;
  for (zitem* it = items; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && codeof(it) == 214) ideleteitem_impl(&it);
    else appenditem(&kept, it);
    it = next;
  }
  if (kept == nullptr) return 0;
  addtoboardedge(doc, type, &kept);
  return 1;
}

int addboardmark(zdoc_tag* doc, int type, float dx, float dy, const zboardmark* mark) {
  return addboardmarkto(doc, doc, type, dx, dy, mark);
}

// The reference point is read from doc and the mark goes to target. A worksheet name wins over the
// kind. Without one, kinds other than 2 and 3 place nothing and still return 1, whereas a notch or
// line that is too small returns 0.
int addboardmarkto(zdoc_tag* target, zdoc_tag* doc, int type, float dx, float dy, const zboardmark* mark) {
  zcoord_tag ref{};
  getReferencePt(doc, &ref);
  // A pure shift: a reference point of (100, 50) with dx 10 and dy 0 puts the mark's origin at
  // (110, 50).
  const ztransform_tag at{ref.x + dx, ref.y + dy, 1, 0, 0, 1};
  if (mark->worksheet[0] != '\0') return addfiletoboardedge(target, type, mark->worksheet, &at);
  zitem* lines = nullptr;
  if (mark->kind == 2) {
    const float w = mark->width * 0.5f;
    const float h = mark->height;
    if (!(w > 0.005f && h > 0.005f)) return 0;
    // The notch is centred on its origin with the base left open: width 10 and height 5 run
    // through (-5, 0), (-5, 5), (5, 5) and (5, 0). In outline mode closechain adds the base when
    // the area is worked out.
    appenditem(&lines, newlinexy(-w, 0, -w, h));
    appenditem(&lines, newlinexy(-w, h, w, h));
    appenditem(&lines, newlinexy(w, h, w, 0));
  } else if (mark->kind == 3) {
    if (!(mark->length > 0.005f)) return 0;
    appenditem(&lines, newlinexy(0, 0, 0, mark->length));
  } else {
    return 1;
  }
  for (zitem* it = lines; it != nullptr; it = it->next) static_cast<zlineitem*>(it)->typecode = markrule(type, mark->kind == 2);
  itransitemlist_impl(&at, lines);
  addtoboardedge(target, type, &lines);
  return 1;
}
