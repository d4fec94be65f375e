/*
 * Builds the rule path layer from a die's rules. zgather copies the items out of the die layers or
 * the selection, one-ups included, and puts the index of the matching rule type row into each
 * rule's type code. The rules are then cut at crossings, given their path type from the rule map,
 * chained, classified against the one-up outlines and stored as one section per chain. The row
 * index must survive until setrule replaces it, so the steps in between may not change type codes.
 * Finally congruent paths are made identical, and the layer change is recorded as one undo step.
 */
#include "core/mfg/rulepathmake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/congruentsections.h"
#include "core/mfg/crossings.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/style/ruleitems.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "core/style/typetables.h"

namespace {

constexpr float kSame = 0.005f;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool coincide(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

void ends(const zitem* list, zcoord_tag* s, zcoord_tag* e) {
  *s = {};
  *e = {};
  if (list == nullptr) return;
  zcoord_tag dummy{};
  itemendpts(list, s, &dummy);
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  itemendpts(last, &dummy, e);
}

// The tolerance of 0.005 on the length lets a circle that falls short by rounding still count as
// full.
bool isfullcircleitem(const zlineitem* l) {
  return l->geom.radius > 0.0f && l->geom.length + kSame > kTwoPi * l->geom.radius;
}

}  // namespace

// An ordinary code is its own generic type. For a special code the type is read from a variable
// numbered by the code less 40, and 0 is returned when that variable is missing.
int pathgenerictype(zdoc_tag* doc, int code) {
  if (!isspecialcode(code)) return code;
  char var[32];
  std::snprintf(var, sizeof var, "TYPES.TP%d.GENTP", code - 40);
  float gen = 0.0f;
  if (!varexists(doc, var) || getrealvarbyname(doc, var, &gen) == 0) gen = 0.0f;
  clearmsg();
  return static_cast<int>(gen);
}

namespace {

bool specialname(zdoc_tag* doc, int code, char* name, int size) {
  char var[32];
  std::snprintf(var, sizeof var, "TYPES.TP%d.NAME$", code - 40);
  name[0] = '\0';
  const bool ok = varexists(doc, var) && gettextvarbyname(doc, var, name, size - 1) != 0 && name[0] != '\0';
  clearmsg();
  return ok;
}

// Takes over the added items. It walks the whole list each time, so the long lists are built with
// zgather::add, which remembers the tail.
void append(zitem** list, zitem* add) {
  if (add == nullptr) return;
  if (*list == nullptr) {
    *list = add;
    return;
  }
  zitem* t = *list;
  while (t->next != nullptr) t = t->next;
  t->next = add;
}

// An empty list gives no tree, so callers test for null. They drop their own pointer to the list
// once it has been handed in here.
zitemtree* treeof(zdoc_tag* doc, zitem* list) {
  zitemtree* tree = nullptr;
  if (list != nullptr) treeadditems(doc, list, 0, &tree);
  return tree;
}

zitem* itemsback(zitemtree** tree) {
  if (*tree == nullptr) return nullptr;
  zitem* items = nullptr;
  gettreeitems(*tree, &items);
  // The items belong to the tree and go with it, so a copy is taken before the tree is deleted.
  zitem* copy = icopyitemlist_impl(items, nullptr);
  ideletetree_impl(tree);
  return copy;
}

// At this stage the type code is a row index. A mark left on it would push the index past the
// table, and the rule would be dropped later.
void unmark(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE && ashdr(i)->typecode >= kLoopMark) ashdr(i)->typecode -= kLoopMark;
}

float lengthin(zitemtree* tree) {
  float total = 0.0f;
  if (tree == nullptr) return 0.0f;
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) total += itemlength(i);
  return total;
}

// What of the chain is left after taking away what lies on the tree.
float lengthoff(zdoc_tag* doc, const zitem* chain, zitemtree* against) {
  // Works on a copy, so the chain itself stays whole. Without a tree to compare against, the
  // result is the chain's full length.
  zitemtree* t = treeof(doc, icopyitemlist_impl(chain, nullptr));
  if (t == nullptr) return 0.0f;
  if (against != nullptr) checkoverlapdefault(t, against, kSame);
  clearmsg();
  const float left = lengthin(t);
  ideletetree_impl(&t);
  return left;
}

// Nearly straight arcs made lines; a full circle has no chord to fall back
// on and stays as it is.
void straightenflat(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || isfullcircleitem(asline(i))) continue;
    // The item is cut loose while it is changed, so that the call works on this one item, and
    // linked up again afterwards.
    zitem* next = i->next;
    i->next = nullptr;
    straightenflatarcs(i);
    i->next = next;
  }
}

void makebridgesexplicit(zitem* list) {
  zbridgedata* rec = new zbridgedata;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->bridge == nullptr) continue;
    std::memset(rec, 0, sizeof(zbridgedata));
    igetbridgedata_impl(i, rec);
    if (rec->kind != 1 && rec->kind != 2) continue;
    // The bridge data is tied to the item's present length before the rules are cut, because
    // cutting changes the lengths.
    setbridgelength(rec, itemlength(i));
    setitembridges(rec, i);
  }
  delete rec;
}

void clearbridges(zitem* list) {
  zbridgedata* rec = new zbridgedata;
  std::memset(rec, 0, sizeof(zbridgedata));
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) setitembridges(rec, i);
  delete rec;
}

void setrule(zitem* list, int code, int pointage, int subtype) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      ashdr(i)->typecode = static_cast<int16_t>(code);
      asline(i)->pointage = static_cast<int16_t>(pointage);
      asline(i)->bridgeset = static_cast<uint8_t>(subtype);
    } else if (i->type == ITEM_BEZIER) {
      ashdr(i)->typecode = static_cast<int16_t>(code);
      asbezier(i)->pointage = static_cast<int16_t>(pointage);
      asbezier(i)->flag = static_cast<uint8_t>(subtype);
    }
  }
}

// Distance from the point to the nearest point of the split lines.
float splitdistance(const zitem* splits, zcoord_tag p) {
  float best = 1e30f;
  for (const zitem* i = splits; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag foot{};
    float pos = 0.0f, sd = 0.0f;
    iprojpoint_impl(p, &asline(i)->geom, &foot, &pos, &sd);
    zcoord_tag s{}, e{};
    itemendpts(i, &s, &e);
    if (pos < 0.0f) foot = s;
    if (pos > asline(i)->geom.length) foot = e;
    best = std::min(best, pointdistance(p, foot));
  }
  return best;
}

// Sorts copies of the walked items into three lists: rules that match a row of the data, other
// items that go to the layer's "GEOM" section, and split lines. The lists belong to the caller
// afterwards, as there is no destructor that frees them.
struct zgather {
  zdoc_tag* doc;
  const zruletypedata* data;
  int count;
  zitem* rules = nullptr;
  zitem* other = nullptr;
  zitem* splits = nullptr;
  std::map<zdoc_tag*, zitem*> outlines;  // one per distinct embedded design
  std::vector<zitem*> oneups;            // each one-up's outline placed
  // The last items of the three lists while they are gathered: a die's
  // rules are appended one by one.
  zitem* rulestail = nullptr;
  zitem* othertail = nullptr;
  zitem* splitstail = nullptr;

  static void add(zitem** list, zitem** tail, zitem* more) {
    if (more == nullptr) return;
    if (*list == nullptr) {
      *list = more;
    } else {
      // The tail may be followed by more items than were known when it was stored, and the
      // addition may itself be a list, so both are walked to their ends.
      zitem* t = *tail != nullptr ? *tail : *list;
      while (t->next != nullptr) t = t->next;
      t->next = more;
    }
    zitem* t = more;
    while (t->next != nullptr) t = t->next;
    *tail = t;
  }

  // Takes over the copy: it ends up in one of the lists or is deleted, so the caller must not
  // touch it again.
  void take(zitem* copy, zdoc_tag* from) {
    copy->next = nullptr;
    if (copy->type != ITEM_LINE && copy->type != ITEM_BEZIER) {
      if (copy->type == ITEM_TEXT) {
        // A one-up's text keeps its font and colour in the layout.
        if (from != nullptr && from != doc) {
          mergepastedtypes(from, doc, 0, &copy);
          clearmsg();
        }
        if (copy != nullptr) add(&other, &othertail, copy);
      } else {
        ideleteitem_impl(&copy);
      }
      return;
    }
    const int c = ashdr(copy)->typecode;
    if (c == kHoleBridgeCode) {
      ideleteitem_impl(&copy);
      return;
    }
    // A split line is needed twice: as a tool for cutting, chaining and orienting the paths, and
    // as an item of the "GEOM" section. This test has to come before the sorting by rule kind.
    if (c == 174) {
      zitem* s = icopyitem_impl(copy);
      s->next = nullptr;
      add(&splits, &splitstail, s);
      add(&other, &othertail, copy);
      return;
    }
    if (c >= 273) {
      add(&other, &othertail, copy);
      return;
    }
    const int kind = getrulekind(c);
    if (kind == 0 || (kind >= 2 && kind <= 5)) {
      add(&other, &othertail, copy);
      return;
    }
    if (kind != 1) {
      ideleteitem_impl(&copy);
      return;
    }
    char name[81] = {};
    int code = c;
    if (isspecialcode(c)) {
      // Named by the design that holds the rule, as the rule type data
      // names it: a one-up's codes number its own special rules.
      specialname(from != nullptr ? from : doc, c, name, sizeof name);
      // With -1 findruletypeentry compares by name and ignores the number, which can mean another
      // rule in another design.
      code = -1;
    }
    const int pointage = copy->type == ITEM_LINE ? asline(copy)->pointage : asbezier(copy)->pointage;
    const int subtype = copy->type == ITEM_LINE ? asline(copy)->bridgeset : asbezier(copy)->flag;
    const int index = findruletypeentry(name, code, pointage, subtype, data, count);
    if (index < 0) {
      ideleteitem_impl(&copy);
      return;
    }
    if (copy->type == ITEM_BEZIER) {
      zitem* pieces = nullptr;
      expandbezier(doc, 0, 0.0635f, pointage, c, subtype, asbezier(copy)->p, &pieces);
      clearmsg();
      ideleteitem_impl(&copy);
      // From here on the type code is the index of the matching row in the data, which the later
      // steps use to find the row of the rule map.
      for (zitem* p = pieces; p != nullptr; p = p->next) ashdr(p)->typecode = static_cast<int16_t>(index);
      add(&rules, &rulestail, pieces);
      return;
    }
    ashdr(copy)->typecode = static_cast<int16_t>(index);
    add(&rules, &rulestail, copy);
  }

  void oneup(zdoc_tag* design, const ztransform_tag& t) {
    if (design == nullptr) return;
    auto found = outlines.find(design);
    // Each design's outline is worked out once and then copied for each placement. A failure is
    // stored as null, so a design without a usable outline is not tried again.
    if (found == outlines.end()) {
      zitem* out = nullptr;
      if (designoutlinechain(design, kSame, &out) == 0 || !msgok()) {
        idelitemlist_impl(&out);
        out = nullptr;
      }
      clearmsg();
      found = outlines.emplace(design, out).first;
    }
    if (found->second == nullptr) return;
    zitem* placed = icopyitemlist_impl(found->second, nullptr);
    for (zitem* i = placed; i != nullptr; i = i->next) itranspitem_impl(&t, i);
    // Gives the placed outlines one common direction, which a mirrored placement would otherwise
    // turn around.
    if (calcchainarea(placed) < 0.0f) reverseitemlist(&placed);
    oneups.push_back(placed);
  }

  // Sections of classes 3 to 999 are not entered; includes are one-ups.
  void walk(const zitemtree* node, const ztransform_tag& t, bool moved, zdoc_tag* from, bool top) {
    if (node == nullptr) return;
    if (node->kind == TREE_LEAF) {
      if (node->item == nullptr) return;
      zitem* copy = icopyitem_impl(node->item);
      copy->next = nullptr;
      if (moved) itranspitem_impl(&t, copy);
      take(copy, from);
      return;
    }
    // The section where a walk starts is entered whatever its class, so the tests apply to
    // sections below it.
    if (!top && node->header != nullptr) {
      const int cls = node->header->classcode;
      if (cls >= 3 && cls <= 999) return;
      if (node->kind == TREE_INCLUDE) {
        const zplacement* pl = node->header->placement;
        if (pl == nullptr || pl->document == nullptr || pl->document->rootsection == nullptr) return;
        ztransform_tag inner{};
        // The placement inside the design is applied first and the outer one after it, so one-ups
        // within one-ups end up in layout coordinates.
        iaddtrans_impl(pl->transform, t, &inner);
        oneup(pl->document, inner);
        walk(pl->document->rootsection, inner, true, pl->document, true);
        return;
      }
    }
    walk(node->left, t, moved, from, false);
    walk(node->right, t, moved, from, false);
  }

  void walkrange(const zitemtree* node, const ztransform_tag& t, bool moved, zdoc_tag* source, int from, int to) {
    if (node == nullptr) return;
    // Nodes without a header merely hold the tree together and are passed through. The first leaf
    // or section met is an entry: its own number decides, and it is then taken with all its
    // contents.
    if (node->kind == TREE_LEAF || node->header != nullptr) {
      if (node->firstnum >= from && node->firstnum <= to) walk(node, t, moved, source, false);
      return;
    }
    walkrange(node->left, t, moved, source, from, to);
    walkrange(node->right, t, moved, source, from, to);
  }
};

zitemtree* newsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int16_t classcode,
                      zitem* items);

// The outlines of the one-ups as cuts, each a section "N<n>" of the one-up
// outline tree; the edges one-ups share collected.
void addoneupoutline(zdoc_tag* doc, zitem* items, int n, zitemtree** tree, zitem** shared) {
  setrule(items, 1, 2, 0);
  clearbridges(items);
  zitem* copy = icopyitemlist_impl(items, nullptr);
  zitemtree* t = treeof(doc, items);
  if (*tree == nullptr) {
    *tree = newnamedtreenode("");
  } else if (t != nullptr) {
    // Edges that are already in the tree drop out of this outline, so a common edge is stored
    // once.
    checkoverlapdefault(t, *tree, kSame);
    clearmsg();
    zitemtree* c = treeof(doc, copy);
    copy = nullptr;
    if (c != nullptr) {
      // The full outline less what was left of it gives the shared edges. For two one-ups of 100
      // by 50 that meet along a long side, 200 of the second's 300 remain, and 100 are collected
      // as shared.
      checkoverlapdefault(c, t, kSame);
      clearmsg();
      append(shared, itemsback(&c));
    }
  }
  idelitemlist_impl(&copy);
  if (t == nullptr) return;
  char name[24];
  std::snprintf(name, sizeof name, "N%d", n);
  newsection(doc, *tree, name, std::min(n * 100, 29900), 0, itemsback(&t));
}

zcoord_tag middlepoint(const zitem* item) {
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  return m;
}

void classifychains(zdoc_tag* doc, zitemtree* oneups, zitemtree* shared, zitemgroup* chains) {
  for (zitemgroup* c = chains; c != nullptr; c = c->next) {
    const int p = c->items != nullptr ? ashdr(c->items)->typecode : 0;
    // A first guess from the rule type alone: 1 for a cut, 0 for the rest. classifycutchains later
    // refines the chains that still have 1.
    c->uservals[kChainClass] = static_cast<int16_t>(pathgenerictype(doc, p) == 1 ? 1 : 0);
  }
  if (oneups == nullptr) return;
  for (zitemgroup* c = chains; c != nullptr; c = c->next) {
    const float l = listlength(c->items);
    const float r = shared != nullptr ? lengthoff(doc, c->items, shared) : l;
    // Two limits have to hold: less than 2 left over, and less than 40 percent of the chain. On a
    // chain of 50 the first one decides, on a chain of 4 the second one with 1.6. Shared edges are
    // tested first because they lie on the one-up outlines as well.
    if (r < 2.0f && r < 0.4f * l) {
      c->uservals[kChainClass] = 4;
      continue;
    }
    const float o = lengthoff(doc, c->items, oneups);
    if (o < 2.0f && o < 0.4f * l) c->uservals[kChainClass] = 3;
  }
}

void classifycutchains(zdoc_tag* doc, std::vector<zitemgroup*>& rows, const std::vector<zitemtree*>& oneups) {
  zitem* collected = nullptr;
  for (zitemgroup* list : rows)
    for (zitemgroup* c = list; c != nullptr; c = c->next) {
      // Works on the chains left at class 1, so classifychains must have run for all rows before.
      if (c->uservals[kChainClass] != 1 || c->items == nullptr) continue;
      const zcoord_tag m = middlepoint(c->items);
      bool inside = false;
      // The middle of the chain's first item stands for the whole chain. Inside a one-up the chain
      // is collected for the loop test; outside all of them it becomes class 5.
      for (zitemtree* t : oneups)
        if (pointinlooptest(m, t, kSame) == 1) {
          inside = true;
          break;
        }
      clearmsg();
      if (inside) {
        append(&collected, icopyitemlist_impl(c->items, nullptr));
      } else {
        c->uservals[kChainClass] = 5;
      }
    }
  if (collected == nullptr) return;
  zitemtree* loops = treeof(doc, collected);
  if (loops == nullptr) return;
  float area = 0.0f;
  zitem* gaps = nullptr;
  float perimeter = 0.0f;
  int32_t loopcount = 0;
  buildloops(7, kSame, loops, &gaps, &area, &perimeter, &loopcount);
  idelitemlist_impl(&gaps);
  clearmsg();
  for (zitemgroup* list : rows)
    for (zitemgroup* c = list; c != nullptr; c = c->next) {
      if (c->uservals[kChainClass] != 1) continue;
      const float l = listlength(c->items);
      const float left = lengthoff(doc, c->items, loops);
      // A cut inside a one-up that lies on the built loops becomes class 2, by the same two limits
      // as in classifychains. The others stay at 1.
      if (left < 2.0f && left < 0.4f * l) c->uservals[kChainClass] = 2;
    }
  ideletetree_impl(&loops);
}

// The highest top-level number up to 10099.
int highesttopnumber(zitemtree* root) {
  int best = 0;
  foreachsectionentry(root, [&](zitemtree* n) {
    if (n->firstnum <= 10099) best = std::max(best, static_cast<int>(n->firstnum));
  });
  return best;
}

int highestnumber(zitemtree* section) {
  int best = 0;
  foreachsectionentry(section, [&](zitemtree* n) { best = std::max(best, static_cast<int>(n->firstnum)); });
  return best;
}

zitemtree* childsection(zitemtree* parent, const char* name) {
  // Section names are blank-padded to ten characters without a terminator, so the name is padded
  // alike and compared in full. "RULE" therefore does not match "RULEPATH".
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, name, std::min(std::strlen(name), sizeof padded));
  zitemtree* found = nullptr;
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && n->kind != TREE_INCLUDE &&
        std::memcmp(n->header->name, padded, sizeof padded) == 0)
      found = n;
  });
  return found;
}

// Items numbered into a section the way a temporary tree numbers them.
void additemsto(zdoc_tag* doc, zitemtree* sec, zitem* items) {
  const int n = countlist(items);
  // The step shrinks so that the numbers fit: 299 items at step 100 end at 29900, and 2990 items
  // at step 10 end at 29990. At step 1 the items past number 32000 are deleted.
  const int step = n < 300 ? 100 : (n <= 2990 ? 10 : 1);
  int number = 100;
  for (zitem* i = items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (number > 32000) {
      ideleteitem_impl(&i);
    } else {
      ashdr(i)->itemnum = static_cast<uint16_t>(number);
      additemnode(doc, i, sec, nullptr);
    }
    number += step;
    i = next;
  }
}

// A new section of the items (numbered 100 on) under the parent.
zitemtree* newsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int16_t classcode,
                      zitem* items) {
  zitemtree* sec = newnamedtreenode(name);
  sec->firstnum = sec->lastnum = static_cast<int16_t>(number);
  sec->header->classcode = classcode;
  // Without a parent the section stays detached, and the caller joins it once it is filled. With a
  // parent, the number must be free there, since the section is found again by it.
  if (parent != nullptr) {
    ijointree_impl(sec, parent);
    // Joining may leave the section in another node than the one made.
    zitemtree* placed = nullptr;
    finditembynum(parent, number, &placed);
    if (placed != nullptr && placed->header != nullptr) sec = placed;
  }
  additemsto(doc, sec, items);
  return sec;
}

bool movedplacement(const zrepeatmember* m, const zrepeatmember* rep, ztransform_tag* out) {
  // Undoing the representative's placement and then applying the member's gives the move from one
  // to the other.
  ztransform_tag inv{};
  inverttrans(rep->transform.tx, rep->transform.ty, rep->transform.m11, rep->transform.m12, rep->transform.m21,
              rep->transform.m22, &inv);
  iaddtrans_impl(inv, m->transform, out);
  return true;
}

const zrepeatmember* pickrepresentative(const zrulepathparams* params, const zitem* splits, const zrepeatgroup* group) {
  if (group->members == nullptr || group->members->section == nullptr) return nullptr;
  zitem* items = rulepathitems(group->members->section);
  zcoord_tag s{}, e{};
  ends(items, &s, &e);
  const zrepeatmember* best = nullptr;
  float besta = 0.0f, bestb = 0.0f;
  for (const zrepeatmember* m = group->members; m != nullptr; m = m->next) {
    zcoord_tag ts{}, te{};
    // The ends are taken from the first member and carried to the others by their placements, so
    // no other section has to be read.
    transpoint(s.x, s.y, &m->transform, &ts);
    transpoint(e.x, e.y, &m->transform, &te);
    // Lower scores win, so a wish for the largest value is expressed by its negative: ends at y 10
    // and 200 score -200 with the flag set and 10 without. Split lines, when wanted, replace this
    // score by the distance to them. The x score decides between members within 0.005.
    float a = params->flags[3] != 0 ? -std::max(ts.y, te.y) : std::min(ts.y, te.y);
    if (params->flags[2] != 0 && splits != nullptr)
      a = std::min(splitdistance(splits, ts), splitdistance(splits, te));
    const float b = params->flags[4] != 0 ? -std::max(ts.x, te.x) : std::min(ts.x, te.x);
    if (best == nullptr || a < besta - kSame || (std::fabs(a - besta) <= kSame && b < bestb)) {
      best = m;
      besta = a;
      bestb = b;
    }
  }
  return best;
}

// Each member of a group of congruent paths gets the representative's
// items moved onto it.
void makecongruent(zdoc_tag* doc, zitemtree* rule, const zrulepathparams* params, const zitem* splits) {
  zenviron env{};
  initenviron(doc, rule, &env);
  zcongsettings settings{1, 1, 2, 1, 0.0254f};
  zrepeatgroup* groups = nullptr;
  findcongsections(&env, &settings, &groups);
  clearmsg();
  for (zrepeatgroup* g = groups; g != nullptr; g = g->next) {
    const zrepeatmember* rep = pickrepresentative(params, splits, g);
    if (rep == nullptr || rep->section == nullptr) continue;
    // The copy is made before the loop because the representative is itself a member and is
    // emptied there.
    zitem* model = icopyitemlist_impl(rulepathitems(rep->section), nullptr);
    // The direction is settled once on the model, and each member gets the moved model. A mirrored
    // member thus runs as the mirror image and is not oriented anew.
    orientpath(params, splits, &model);
    for (zrepeatmember* m = g->members; m != nullptr; m = m->next) {
      if (m->section == nullptr) continue;
      ztransform_tag t{};
      movedplacement(m, rep, &t);
      zitem* copy = icopyitemlist_impl(model, nullptr);
      for (zitem* i = copy; i != nullptr; i = i->next) itranspitem_impl(&t, i);
      // Empties the section while keeping the node in its place; the kind is set again so that it
      // can take items as a section.
      freetreenode(m->section);
      m->section->kind = TREE_SECTION;
      // Numbers from 30000 hold about 2700 items; a longer path keeps the
      // numbering of a new section rather than lose its tail.
      if (countlist(copy) > 32000 - 30000) {
        additemsto(doc, m->section, copy);
        continue;
      }
      // Up to 2000 items get here, so the numbers run from 30000 to 31999 at most.
      int number = 30000;
      for (zitem* i = copy; i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        ashdr(i)->itemnum = static_cast<uint16_t>(number++);
        additemnode(doc, i, m->section, nullptr);
        i = next;
      }
    }
    idelitemlist_impl(&model);
  }
  freerepeatlist(&groups);
}

}  // namespace

int findruletypeentry(const char* name, int code, int pointage, int subtype, const zruletypedata* data, int count) {
  if (data == nullptr) return -1;
  for (int i = 0; i < count; ++i) {
    const zruletypedata& e = data[i];
    // Special rules are known by name, and their pointage and subtype are not compared. For
    // ordinary rules all three numbers must agree. The first matching row wins.
    if (code < 0 || isspecialcode(code)) {
      if (name != nullptr && e.code == -1 && std::strncmp(e.name, name, sizeof e.name) == 0) return i;
    } else if (e.code == code && e.pointage == pointage && e.subtype == static_cast<uint8_t>(subtype)) {
      return i;
    }
  }
  return -1;
}

void orientpath(const zrulepathparams* params, const zitem* splitlines, zitem** chain) {
  if (chain == nullptr || *chain == nullptr || params == nullptr) return;
  zcoord_tag s{}, e{};
  ends(*chain, &s, &e);
  if (params->flags[2] != 0 && splitlines != nullptr) {
    // The path is to start at the end nearer to a split line; at equal distances it stays as it
    // is.
    if (splitdistance(splitlines, s) > splitdistance(splitlines, e)) reverseitemlist(chain);
    return;
  }
  if (coincide(s, e)) return;
  const float dx = e.x - s.x, dy = e.y - s.y;
  bool keep;
  // The longer of the two extents decides. A path from (0,0) to (100,20) has dx = 100, so it is
  // kept when flags[4] is 0 and reversed when it is set.
  if (std::fabs(dx) > std::fabs(dy)) {
    keep = (dx <= 0.0f) == (params->flags[4] != 0);
  } else {
    keep = (dy <= 0.0f) == (params->flags[3] != 0);
  }
  if (!keep) reverseitemlist(chain);
}

void imakerulepathlayer_impl(zdoc_tag* doc, int alternate, int datacount, const zruletypedata* data,
                             const zrulemapentry* map, int mapcount, const zrulepathparams* params,
                             const zselitemref* selection) {
  if (doc == nullptr || doc->rootsection == nullptr || params == nullptr || data == nullptr || map == nullptr)
    return;
  // The map has one row per rule of the data, never more than the table holds.
  if (mapcount != datacount || mapcount <= 0 || mapcount > kMaxRuleMapRows) {
    setmsg("RPMAPC");
    return;
  }
  const int level = params->flags[0];
  zitemtree* layer = childsection(doc->rootsection, "RULEPATH");
  clearmsg();

  // 2-3. The items of the die layers or of the selection.
  zgather g{doc, data, datacount, nullptr, nullptr, nullptr, {}, {}};
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  if (selection == nullptr) {
    for (const char* name : {"L1", "DIE", "STRIP"}) {
      zitemtree* l = childsection(doc->rootsection, name);
      if (l != nullptr) g.walk(l, identity, false, doc, true);
    }
  } else {
    for (const zselitemref* r = selection; r != nullptr; r = r->next) {
      if (r->env.node == nullptr) continue;
      const bool moved = r->env.hastransform != 0;
      // A selection inside a one-up names items of the one-up's design.
      zdoc_tag* source = r->env.document != nullptr ? r->env.document : doc;
      if (r->ranges == nullptr) {
        g.walk(r->env.node, r->env.transform, moved, source, true);
        continue;
      }
      // The ranges name entries of the section, not the section itself.
      const zitemtree* node = r->env.node;
      if (node->kind == TREE_LEAF) continue;
      for (const zitemrangenode* rg = r->ranges; rg != nullptr; rg = rg->next) {
        const int to = rg->to < rg->from ? rg->from : rg->to;
        g.walkrange(node->left, r->env.transform, moved, source, rg->from, to);
        g.walkrange(node->right, r->env.transform, moved, source, rg->from, to);
      }
    }
  }
  // Layer parts found inside the rule path layer itself are not rules.
  // 4. One-up outlines, the shared edges between them.
  zitemtree* oneuptree = nullptr;
  zitem* sharededges = nullptr;
  std::vector<zitemtree*> oneuptrees;
  for (size_t k = 0; k < g.oneups.size(); ++k) {
    // Each one-up keeps a tree of its full outline for the inside test, while the common tree
    // loses the shared edges. The copy comes first because the next call takes over the list.
    oneuptrees.push_back(treeof(doc, icopyitemlist_impl(g.oneups[k], nullptr)));
    addoneupoutline(doc, g.oneups[k], static_cast<int>(k) + 1, &oneuptree, &sharededges);
  }
  g.oneups.clear();
  for (auto& o : g.outlines) idelitemlist_impl(&o.second);
  zitemtree* sharedtree = treeof(doc, sharededges);

  // 5. Flat arcs straightened, short items gone.
  if (level > 0) straightenflat(g.rules);
  int removed = 0;
  deleteshortitems(&g.rules, &removed, kSame);
  deleteshortitems(&g.other, &removed, kSame);

  // 6. With a selection, what the layer already has stays out.
  if (selection != nullptr && layer != nullptr) {
    for (zitem** list : {&g.rules, &g.other}) {
      zitemtree* t = treeof(doc, *list);
      *list = nullptr;
      // With a selection the layer is added to rather than rebuilt, so rules that already lie on
      // it would otherwise be stored twice.
      if (t == nullptr) continue;
      checkoverlapdefault(t, layer, kSame);
      clearmsg();
      *list = itemsback(&t);
    }
  }

  // 7-9. Bridges kept where they are while the rules are cut at crossings.
  makebridgesexplicit(g.rules);
  if (level > 0 && g.rules != nullptr) {
    zitemtree* t = treeof(doc, g.rules);
    g.rules = nullptr;
    // Doubled rules are removed before the tree is intersected with itself; the cuts then fall on
    // single rules.
    checkoverlapdefault(t, t, kSame);
    clearmsg();
    intersecttrees(t, t, kSame);
    clearmsg();
    g.rules = itemsback(&t);
    unmark(g.rules);
  }
  zitemtree* splittree = nullptr;
  if (g.splits != nullptr && g.rules != nullptr) {
    // A copy goes into the tree, since the split lines themselves are still needed for chaining,
    // optimising and orienting.
    splittree = treeof(doc, icopyitemlist_impl(g.splits, nullptr));
    zitemtree* t = treeof(doc, g.rules);
    g.rules = nullptr;
    intersecttrees(t, splittree, kSame);
    clearmsg();
    g.rules = itemsback(&t);
    unmark(g.rules);
  }

  // 10-12. Path types by the rule map; arcs split where the choice changes.
  zrulemaptable table{};
  buildrulemaptable(doc, map, mapcount, params, &table);
  const int rows = table.count;
  std::vector<zitem*> primary(static_cast<size_t>(rows), nullptr), alt(static_cast<size_t>(rows), nullptr);
  std::vector<zitem*> primarytail(static_cast<size_t>(rows), nullptr), alttail(static_cast<size_t>(rows), nullptr);
  {
    zitem* split = nullptr;
    zitem* splittail = nullptr;
    for (zitem* i = g.rules; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      const int row = ashdr(i)->typecode;
      // Arcs are divided before the choice between the primary and alternate type, which is made
      // per piece. A full circle up to the largest circle diameter stays whole.
      if (i->type == ITEM_LINE && row >= 0 && row < rows && asline(i)->geom.radius > 0.0f) {
        const zlineitem* l = asline(i);
        const bool smallcircle =
            isfullcircleitem(l) && 2.0f * l->geom.radius <= table.maxcirclediameter + kSame;
        if (!smallcircle) splitarcatangle(i, table.rows[row].angle);
      }
      zgather::add(&split, &splittail, i);
      i = next;
    }
    g.rules = split;
  }
  for (zitem* i = g.rules; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    const int row = ashdr(i)->typecode;
    // The index is about to address the table and the lists, so a rule without a row is freed
    // here.
    if (row < 0 || row >= rows) {
      ideleteitem_impl(&i);
      i = next;
      continue;
    }
    const zrulemaprow& r = table.rows[row];
    if (alternate != 0 && usealternate(&table, row, i)) {
      // Now the row index gives way to the real type code; after this the row is known only from
      // the list that holds the item.
      setrule(i, r.alternatecode, r.alternatepointage, r.alternatesubtype);
      zgather::add(&alt[static_cast<size_t>(row)], &alttail[static_cast<size_t>(row)], i);
    } else {
      setrule(i, r.primarycode, r.primarypointage, r.primarysubtype);
      zgather::add(&primary[static_cast<size_t>(row)], &primarytail[static_cast<size_t>(row)], i);
    }
    i = next;
  }
  g.rules = nullptr;

  // 13. Rows of one mapping share their chains.
  std::vector<zitemgroup*> chains(static_cast<size_t>(rows), nullptr);
  auto samemapping = [&](int a, int b) {
    const zrulemaprow &x = table.rows[a], &y = table.rows[b];
    return x.primarycode == y.primarycode && x.primarysubtype == y.primarysubtype &&
           x.primarypointage == y.primarypointage && x.alternatecode == y.alternatecode &&
           x.alternatesubtype == y.alternatesubtype && x.alternatepointage == y.alternatepointage;
  };
  for (int k = 0; k < rows; ++k) {
    zitem* list = primary[static_cast<size_t>(k)];
    append(&list, alt[static_cast<size_t>(k)]);
    primary[static_cast<size_t>(k)] = alt[static_cast<size_t>(k)] = nullptr;
    // Later rows with the same mapping hand their items to row k and are left empty, so their own
    // turn finds nothing and their chain entry stays null. Chains can thus run on across rule
    // types that are cut alike.
    for (int j = k + 1; j < rows; ++j) {
      if (!samemapping(k, j)) continue;
      append(&list, primary[static_cast<size_t>(j)]);
      append(&list, alt[static_cast<size_t>(j)]);
      primary[static_cast<size_t>(j)] = alt[static_cast<size_t>(j)] = nullptr;
    }
    if (list == nullptr) continue;
    zitemgroup* c = makeitemchains(g.splits, level > 0 ? 1 : 0, list);
    clearmsg();
    for (zitemgroup* x = c; x != nullptr; x = x->next) {
      x->uservals[kChainAlternate] =
          static_cast<int16_t>(x->items != nullptr && ashdr(x->items)->typecode == table.rows[k].alternatecode);
      x->uservals[kChainClass] = 0;
    }
    classifychains(doc, oneuptree, sharedtree, c);
    chains[static_cast<size_t>(k)] = c;
  }
  // 14. Cuts by the one-ups that hold them.
  if (sharedtree != nullptr) ideletetree_impl(&sharedtree);
  classifycutchains(doc, chains, oneuptrees);
  for (zitemtree*& t : oneuptrees)
    if (t != nullptr) ideletetree_impl(&t);
  // 15. The optimisation.
  if (level >= 2 && alternate != 0) optimiserulechains(doc, params, map, &table, g.splits, chains.data(), rows);
  if (oneuptree != nullptr) ideletetree_impl(&oneuptree);

  // 16-19. The layer and its sections; the whole layer is one undo record.
  openundostep(doc);
  // A new layer goes 100 past the highest number up to 10099: after 300 it gets 400, and in an
  // empty design 100.
  const int layernumber = layer != nullptr ? layer->firstnum : highesttopnumber(doc->rootsection) + 100;
  // The old state has to be saved before the first change to the layer; the matching record at the
  // end takes the new state.
  undosaverangein(nullptr, doc, doc->rootsection, layernumber, layernumber);
  zitemtree* rule = nullptr;
  if (layer != nullptr) {
    rule = childsection(layer, "RULE");
    // A run over the whole die replaces the layer's contents, with its number kept. A run over a
    // selection leaves the sections there and adds to them.
    if (selection == nullptr) {
      freetreenode(layer);
      layer->kind = TREE_SECTION;
      rule = nullptr;
    }
  } else {
    layer = newsection(doc, doc->rootsection, "RULEPATH", layernumber, 0, nullptr);
  }
  // The layer always has its "GEOM" section, where the marks go later.
  zitemtree* geom = selection != nullptr ? childsection(layer, "GEOM") : nullptr;
  if (geom != nullptr) {
    if (g.other != nullptr) insertitems(doc, g.other, geom, 29900);
    if (!msgok()) idelitemlist_impl(&g.other);
    clearmsg();
  } else {
    newsection(doc, layer, "GEOM", 100, 0, g.other);
  }
  g.other = nullptr;
  int next = 100, t = 0;
  const bool hadrule = rule != nullptr;
  if (hadrule) {
    const int k = highestnumber(rule);
    // Continues the numbering found: a highest number of 130 gives t = 4 and next = 140, so the
    // next path is PATH5. An empty section gives 0 and 100.
    t = std::max(0, (k - 90) / 10);
    next = std::max(100, k + 10);
  } else {
    // Built without a parent and joined to the layer after the paths are in it.
    rule = newsection(doc, nullptr, "RULE", 200, 0, nullptr);
  }
  // 20. One section per chain.
  for (int k = 0; k < rows; ++k) {
    for (zitemgroup* c = chains[static_cast<size_t>(k)]; c != nullptr; c = c->next) {
      if (c->items == nullptr) continue;
      orientpath(params, g.splits, &c->items);
      // Paths take the numbers 100 to 29990 in steps of 10, which is room for 2990 of them.
      // Further chains are freed, and the message tells the caller.
      if (next > 29990) {
        // The section cannot number more paths: the rest are not stored.
        setmsg("UILSPA");
        idelitemlist_impl(&c->items);
        continue;
      }
      ++t;
      char name[24];
      std::snprintf(name, sizeof name, "PATH%d", t);
      newsection(doc, rule, name, next, static_cast<int16_t>(kRulePathClass), c->items);
      // The items now belong to the section, so the group must let go of them before the groups
      // are freed.
      c->items = nullptr;
      next += 10;
    }
    freeitemgroups(chains[static_cast<size_t>(k)]);
    chains[static_cast<size_t>(k)] = nullptr;
  }
  if (!hadrule) ijointree_impl(rule, layer);
  updateancestors(rule);
  // 21. Repeated one-ups get identical paths.
  makecongruent(doc, rule, params, g.splits);
  updateancestors(rule);
  // 22.
  if (splittree != nullptr) ideletetree_impl(&splittree);
  // The split lines are freed this late because makecongruent still uses them to choose and orient
  // the representative.
  idelitemlist_impl(&g.splits);
  updateancestors(layer);
  undorecordrangein(nullptr, doc, doc->rootsection, layernumber, layernumber);
}
