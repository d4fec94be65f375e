// GROUP (into a new group section, or split into connected chains) and
// MOVELAYER.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cmds/copyitems.h"
#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/chaingroups.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/itemcollect.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/oneupplacement.h"
#include "core/model/plothints.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

int16_t rulecode(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

void endtangent(const zitem* item, bool atend, zcoord_tag* point, zcoord_tag* tangent) {
  zcurveseg seg;
  itemgeom(item, &seg);
  zcurvepoint p;
  curvepointtan(&seg, atend ? 1.0f : 0.0f, &p);
  *point = {p.x, p.y};
  *tangent = {p.tx, p.ty};
}

bool sametype(zdoc_tag* doc, int a, int b) {
  if (doc->ruletypes == nullptr) loadruletypes(doc);
  clearmsg();
  const zruletype* ra = findruletype(doc, a);
  const zruletype* rb = findruletype(doc, b);
  clearmsg();
  if (ra == nullptr || rb == nullptr) return false;
  if (ra->kind != rb->kind || ra->gentype != rb->gentype) return false;
  if (std::fabs(ra->patternlen - rb->patternlen) > kTol) return false;
  if (ra->kind == RKIND_PLAIN && std::fabs(ra->param1 - rb->param1) > kTol) return false;
  return true;
}

zitem* lastof(zitem* list) {
  zitem* last = nullptr;
  lastitem(list, &last);
  return last;
}

}  // namespace

// Joins chain groups of different rule types that continue one another in
// line (ends within 0.005, tangents within a dot product of 0.95) and whose
// rule types draw alike; the joined chain takes the lower code.
int joinchaingroups(zdoc_tag* doc, zitemgroup** groups) {
  int joins = 0;
  bool again = true;
  while (again) {
    again = false;
    for (zitemgroup* a = *groups; a != nullptr && !again; a = a->next) {
      for (zitemgroup* b = a->next; b != nullptr && !again; b = b->next) {
        if (a->items == nullptr || b->items == nullptr) continue;
        const int ca = rulecode(a->items), cb = rulecode(b->items);
        if (ca == cb) continue;
        // Ends of a and b: start-start, end-start, start-end, end-end.
        static constexpr bool kEnds[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
        for (const auto& e : kEnds) {
          zcoord_tag pa, ta, pb, tb;
          endtangent(e[0] ? lastof(a->items) : a->items, e[0], &pa, &ta);
          endtangent(e[1] ? lastof(b->items) : b->items, e[1], &pb, &tb);
          if (std::fabs(pa.x - pb.x) > kTol || std::fabs(pa.y - pb.y) > kTol) continue;
          // Both oriented to run through the point: into it along a, out of
          // it along b.
          const float sa = e[0] ? 1.0f : -1.0f, sb = e[1] ? -1.0f : 1.0f;
          const float dot = sa * sb * (ta.x * tb.x + ta.y * tb.y);
          if (dot <= 0.95f) continue;
          if (!sametype(doc, ca, cb)) continue;
          if (!e[0]) reverseitemlist(&a->items);
          if (e[1]) reverseitemlist(&b->items);
          const int16_t code = static_cast<int16_t>(ca < cb ? ca : cb);
          iappitemlist_impl(b->items, &a->items);
          b->items = nullptr;
          for (zitem* i = a->items; i != nullptr; i = i->next) ashdr(i)->typecode = code;
          zitemgroup* gone = b;
          unlinkitemgroup(gone, groups);
          freeitemgroup(&gone);
          ++joins;
          again = true;
          break;
        }
      }
    }
  }
  return joins;
}

namespace {

// Numbers a plain list from 100 by 100, or by a smaller step that keeps a
// long chain below the section's top number.
bool numberchain(zitem* list) {
  int count = 0;
  for (zitem* i = list; i != nullptr; i = i->next) ++count;
  if (count == 0) return true;
  int step = 0;
  if (itemnumberstep(100, 29900, count, 100, &step) <= 0 || step <= 0) return false;
  int m = 100;
  for (zitem* i = list; i != nullptr; i = i->next, m += step) ashdr(i)->itemnum = static_cast<uint16_t>(m);
  return true;
}

// Up to this far apart, chain ends of a group split without a positive SC
// value are taken as meeting (the start of the later line is moved onto the
// earlier end).
constexpr float kChainGap = 0.3175f;

}  // namespace

// Splits the items of a group section into its connected chains; the
// number of groups made.
int groupchains(zdoc_tag* doc, zitemtree* section, bool reverse, bool positive) {
  zview_tag* view = getcurview();
  zitem* lines = nullptr;
  zitem* others = nullptr;
  zitem* ltail = nullptr;
  zitem* otail = nullptr;
  std::vector<int> numbers;
  // The group is split as one flat run: items of its sub-sections (the
  // wrappers of several selected lists among them) are chained with the
  // rest. A placed design is no chain material: it stays, and so does a
  // sub-section that holds one.
  auto leaves = [](const zitemtree* top, std::vector<const zitemtree*>* out) {
    std::vector<const zitemtree*> stack{top};
    while (!stack.empty()) {
      const zitemtree* t = stack.back();
      stack.pop_back();
      if (t == nullptr) continue;
      if (t->kind == TREE_INCLUDE) return false;
      if (t->kind == TREE_LEAF) {
        if (t->item != nullptr) out->push_back(t);
        continue;
      }
      // Children in number order: the right one is taken last.
      stack.push_back(t->right);
      stack.push_back(t->left);
    }
    return true;
  };
  std::vector<const zitemtree*> found;
  for (int n = nextitemnum(section, 1, nullptr); n <= kMaxItemNumber; n = nextitemnum(section, n + 1, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node == nullptr || (node->kind == TREE_LEAF && node->item == nullptr)) continue;
    found.clear();
    if (!leaves(node, &found)) continue;
    for (const zitemtree* leaf : found) {
      zitem* copy = icopyitem_impl(leaf->item);
      if (copy->type == ITEM_LINE || copy->type == ITEM_BEZIER)
        appenditemtail(copy, &lines, &ltail);
      else
        appenditemtail(copy, &others, &otail);
    }
    numbers.push_back(n);
  }
  zitemgroup* groups = lines != nullptr ? additemstosection(doc, lines, 0, positive ? kTol : kChainGap) : nullptr;
  if (!msgok()) {
    freeitemgroups(groups);
    idelitemlist_impl(&others);
    return 0;
  }
  joinchaingroups(doc, &groups);
  int count = countitemgroups(groups) + (others != nullptr ? 1 : 0);
  // Nothing goes before the chains are known to fit the section's numbers.
  bool fits = true;
  if (count > 1) {
    for (zitemgroup* g = groups; g != nullptr && fits; g = g->next) {
      if (reverse) reverseitemlist(&g->items);
      fits = numberchain(g->items);
    }
    if (fits) fits = numberchain(others);
  } else {
    int total = 0;
    for (zitemgroup* g = groups; g != nullptr; g = g->next)
      for (zitem* i = g->items; i != nullptr; i = i->next) ++total;
    for (zitem* i = others; i != nullptr; i = i->next) ++total;
    int step = 0;
    fits = total == 0 || (itemnumberstep(100, 29900, total, 100, &step) > 0 && step > 0);
  }
  if (!fits) {
    freeitemgroups(groups);
    idelitemlist_impl(&others);
    if (msgok()) setmsg("UILSPA");
    return 0;
  }
  for (int n : numbers) deleteitembynum(section, n);
  if (count > 1) {
    int stepn = 0;
    itemnumberstep(100, 29900, count, view != nullptr ? view->itemstep : 100, &stepn);
    if (stepn <= 0) {
      clearmsg();
      stepn = 1;
    }
    int k = 0;
    auto place = [&](zitem* list) {
      ++k;
      prependsectionitem('G', k, 100 + (k - 1) * stepn, &list);
      ashdr(list)->typecode = 1000;
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      appenditem(&list, end);
      nodesfrommarkedlist(section, list);
      zitemtree* made = nullptr;
      finditembynum(section, 100 + (k - 1) * stepn, &made);
      if (made != nullptr && made->header != nullptr) made->header->classcode = 1000;
    };
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      place(g->items);
      g->items = nullptr;
    }
    if (others != nullptr) place(others);
    others = nullptr;
  } else {
    // The chain's pieces joined in order (closing the gaps of a loop comes
    // with the loop services).
    zitem* list = nullptr;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      iappitemlist_impl(g->items, &list);
      g->items = nullptr;
    }
    if (reverse) reverseitemlist(&list);
    iappitemlist_impl(others, &list);
    others = nullptr;
    numberchain(list);
    nodesfrommarkedlist(section, list);
  }
  freeitemgroups(groups);
  return count;
}

namespace {

// GROUP without ITEMREF: the selected ranges become one group section at
// the current item (a single selected section is kept as the group).
void groupranges(zdoc_tag* doc, zview_tag* view) {
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  int classcode = 1000;
  if (haskey(KEY_CLASS)) {
    int32_t c = 0;
    getkeycount32(KEY_CLASS, &c);
    classcode = 1000 + c % 1000;
  }
  char name[10];
  std::memset(name, ' ', sizeof name);
  int16_t namelen = 0;
  if (haskey(KEY_SNAME)) getkeyname(KEY_SNAME, name, &namelen);
  if (!msgok()) return;
  const bool numbered = haskey(KEY_SNAME) && static_cast<unsigned char>(name[9]) <= '9';
  if (haskey(KEY_SNAME) && namelen > 0) {
    uniquesectionname(1, &view->workenv, name);
    if (!msgok()) return;
  }
  constexpr int kMaxLists = 200;
  std::vector<zcollectentry> entries(kMaxLists);
  int count = 0;
  collectcmditems(1, &t, &count, entries.data(), kMaxLists);
  if (!msgok()) {
    dropcollected(entries.data(), count);
    return;
  }
  // The sources go only once every list is in hand.
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  for (int i = 0; i < count; ++i)
    if (entries[static_cast<size_t>(i)].items != nullptr) {
      openundostep(doc);
      break;
    }
  for (int i = 0; i < count && msgok(); ++i) {
    const zcollectentry& e = entries[static_cast<size_t>(i)];
    zenviron src = view->workenv;
    if (e.reference > 0) getkeysection(slot.firsttext + e.reference - 1, &src);
    if (msgok()) deleteitemrange(&src, e.first, e.last);
  }
  zitem* joined = nullptr;
  for (int i = 0; i < count; ++i) {
    iappitemlist_impl(entries[static_cast<size_t>(i)].items, &joined);
    entries[static_cast<size_t>(i)].items = nullptr;
  }
  if (!msgok() || joined == nullptr) {
    idelitemlist_impl(&joined);
    if (msgok()) setmsg("WILNON");
    return;
  }
  int top = 0, depth = 0;
  for (zitem* i = joined; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECEND) {
      --depth;
      continue;
    }
    if (depth == 0) ++top;
    if (i->type == ITEM_SECTION) ++depth;
  }
  int stepn = 0;
  itemnumberstep(100, 29900, top, view->itemstep, &stepn);
  if (stepn <= 0) {
    clearmsg();
    stepn = 1;
  }
  int m = 100;
  depth = 0;
  for (zitem* i = joined; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECEND) {
      --depth;
      continue;
    }
    if (depth == 0) {
      ashdr(i)->itemnum = static_cast<uint16_t>(m);
      m += stepn;
    }
    if (i->type == ITEM_SECTION) ++depth;
  }
  const int number = view->curitem > 0 ? view->curitem : 100;
  zitem* last = nullptr;
  lastitem(joined, &last);
  const bool keptsection = top == 1 && joined->type == ITEM_SECTION;
  if (keptsection) {
    ashdr(joined)->itemnum = static_cast<uint16_t>(number);
    if (numbered) std::memcpy(assection(joined)->name, name, 10);
  } else {
    zitem* head = newsectionitem();
    zsectionitem* s = assection(head);
    std::memcpy(s->name, name, 10);
    s->typecode = static_cast<int16_t>(classcode);
    s->itemnum = static_cast<uint16_t>(number);
    s->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    head->next = joined;
    joined = head;
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    appenditem(&joined, end);
  }
  nodesfrommarkedlist(view->workenv.node, joined);
  zitemtree* made = nullptr;
  finditembynum(view->workenv.node, number, &made);
  if (made != nullptr && made->header != nullptr && !keptsection)
    made->header->classcode = static_cast<int16_t>(classcode);
  undorecordenvitem(doc, &view->workenv, number);
  view->curitem = static_cast<uint16_t>(number + view->itemstep);
}

}  // namespace

void cmdgroup() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_ITEMREF)) {
    groupranges(doc, view);
    return;
  }
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  zitemtree* group = msgok() ? copygroups(&t, "G", 1000, false) : nullptr;
  if (!msgok()) return;
  int classcode = -1;
  if (haskey(KEY_CLASS)) {
    int32_t c = 0;
    getkeycount32(KEY_CLASS, &c);
    if (!msgok()) return;
    classcode = c;
  } else if (haskey(KEY_SC)) {
    classcode = 1000;
  } else {
    return;
  }
  // The group is the section the copy made: with a reference into a layer
  // section the working section's last item is that layer, not the group.
  if (group == nullptr || group->header == nullptr) return;
  if (haskey(KEY_SC)) {
    // A positive SC value asks for chains whose ends meet exactly.
    float value = 0.0f;
    if (keyslot(KEY_SC).valuecount > 0) value = cmdvalue(keyslot(KEY_SC).firstvalue);
    const int made = groupchains(doc, group, haskey(KEY_REVERSE), value > 0.0f);
    if (!msgok()) return;
    if (made > 1) classcode = 0;
  }
  group->header->classcode = static_cast<int16_t>(classcode);
}

void cmdmovelayer() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  int16_t type = -1;
  int16_t pointage = -1;
  if (haskey(KEY_TYPE)) getkeyinteger(KEY_TYPE, &type);
  if (msgok() && haskey(KEY_POINTAGE)) getkeybyte(&pointage);
  if (!msgok()) return;
  zdoc_tag* outputdesign = nullptr;
  if (haskey(KEY_OUTPUT)) {
    // The design is looked up before anything moves.
    char name[132] = {};
    getkeytext(KEY_OUTPUT, name, sizeof name);
    if (!msgok()) return;
    size_t len = std::strlen(name);
    if (len > 0 && name[0] == '"') {
      std::memmove(name, name + 1, len);
      char* close = std::strchr(name, '"');
      if (close != nullptr) *close = '\0';
    }
    outputdesign = igetdocdata1_impl(doc, name);
    if (outputdesign == nullptr || outputdesign == doc) {
      setmsg("NEMBED");
      return;
    }
  }
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  // The new layer is the section the copy made: later items of the working
  // section may follow it, so its last item is not it.
  zitemtree* made = copygroups(&t, "ML", 0, false, true);
  if (!msgok() || made == nullptr) return;
  if (type >= 0 || pointage >= 0) {
    // The new rule attributes are given on the copies the group copy makes.
    std::vector<zitemtree*> stack{made};
    while (!stack.empty()) {
      zitemtree* n = stack.back();
      stack.pop_back();
      if (n == nullptr) continue;
      if (n->kind == TREE_LEAF) {
        zitem* item = n->item;
        if (item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) {
          if (type >= 0) ashdr(item)->typecode = type;
          if (pointage >= 0) {
            if (item->type == ITEM_LINE)
              asline(item)->pointage = pointage;
            else
              asbezier(item)->pointage = pointage;
          }
        }
        continue;
      }
      if (n->kind == TREE_INCLUDE) continue;
      stack.push_back(n->left);
      stack.push_back(n->right);
    }
  }
  if (outputdesign == nullptr) return;
  // The new section goes on into the embedded design the one-ups show.
  zitemtree* parent = made->header != nullptr && made->header->parentnode != nullptr ? made->header->parentnode
                                                                                     : view->workenv.node;
  const int number = made->firstnum;
  made = nullptr;
  unlinkitembynum(parent, number, &made);
  if (made != nullptr) moveintoembeddeddesign(doc, made, outputdesign);
  hintredrawall();
}
