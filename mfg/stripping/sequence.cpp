// The stripping sequence tool: the section to sequence, its preparation
// (the user section "U" holding "U1", construction lines set aside in
// "C1"), the picks that number members one after the other, reversal,
// groups and the undo step around it all.
#include "mfg/stripping/sequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/nearitem.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"

namespace {

constexpr float kSame = 0.005f;

std::string nameof(const zitemtree* n) {
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

zitemtree* childnamed(zitemtree* section, const char* name) {
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found == nullptr && n->kind != TREE_LEAF && n->header != nullptr && nameof(n) == name) found = n;
  });
  return found;
}

bool isplainsection(const zitemtree* n) {
  return n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr;
}

bool issequencegroup(const zitemtree* n) {
  return isplainsection(n) && n->header->classcode == kSequenceGroupClass;
}

// The section that holds the node (a member's parent section).
zitemtree* holdingsection(zitemtree* node) {
  if (node == nullptr) return nullptr;
  if (node->header != nullptr) return node->header->parentnode;
  zitemtree* p = node->parent;
  while (p != nullptr && p->header == nullptr) p = p->parent;
  return p;
}

zitemtree* memberat(zitemtree* section, int number) {
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->firstnum == number) found = n;
  });
  return found;
}

// A new plain section named, numbered and holding the members.
zitemtree* newsection(const char* name, int number, int16_t classcode) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  n->header->classcode = classcode;
  return n;
}

void addmember(zitemtree* section, zitemtree* member) {
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(section, &members, &count);
  zitemtree** all = new zitemtree*[count + 1];
  for (int i = 0; i < count; ++i) all[i] = members[i];
  all[count] = member;
  delete[] members;
  putmembers(section, all, count + 1);
}

// The section's members renumbered: the member gets `number`, the numbers
// lo..hi of the others move by delta.
void movemember(zitemtree* section, zitemtree* member, int number, int lo, int hi, int delta) {
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(section, &members, &count);
  for (int i = 0; i < count; ++i) {
    zitemtree* n = members[i];
    if (n == member) continue;
    if (n->firstnum >= lo && n->firstnum <= hi) setmembernumber(n, n->firstnum + delta);
  }
  setmembernumber(member, number);
  putmembers(section, members, count);
  renamegroups(section);
}

void nearestbelow(zitemtree* section, zcoord_tag p, float* best, zitemtree** holder, int* number) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF) {
      if (isplainsection(n)) nearestbelow(n, p, best, holder, number);
      return;
    }
    const zitem* item = n->item;
    if (item == nullptr || item->type == ITEM_SECEND || item->type == ITEM_SECTION || item->type == ITEM_TEXT ||
        item->type == ITEM_CONLINE)
      return;
    const float d = iitemdistsq_impl(item, p);
    if (d <= *best) {
      if (d < *best || *holder == nullptr) {
        *best = d;
        *holder = section;
        *number = n->firstnum;
      }
    }
  });
}

bool hasgraphics(zitemtree* section) {
  bool found = false;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && (n->item->type == ITEM_IMAGE || n->item->type == ITEM_FILEWIN)) found = true;
      return;
    }
    if (n->header == nullptr) return;
    const int c = n->header->classcode;
    if (c == 991 || c == 992 || (c >= 1001 && c <= 1999) || (c == 1000 && n->header->stroke > 0)) {
      found = true;
      return;
    }
    if (n->header->placement == nullptr) found = hasgraphics(n);
  });
  return found;
}

}  // namespace

// ---------------------------------------------------------------- availability

int findsequencesection(zdoc_tag* doc, zview_tag* view, int overlay, zenviron* env) {
  if (doc == nullptr || env == nullptr) return 0;
  zitemtree* section = nullptr;
  if (doc->docmode == 1 || doc->docmode == 4) {
    section = findoverlaysec(doc, overlay);
    if (section != nullptr) initenviron(doc, section, env);
  } else if (doc->docmode == 3 && view != nullptr && view->workenv.node != nullptr) {
    // Only a user layer or a one-up overlay of the layout is sequenced.
    zitemtree* top = view->workenv.node;
    while (top != nullptr && top->header != nullptr && holdingsection(top) != nullptr &&
           holdingsection(top) != doc->rootsection)
      top = holdingsection(top);
    if (top != nullptr && top->header != nullptr && holdingsection(top) == doc->rootsection) {
      const std::string name = nameof(top);
      if (name.rfind("USER", 0) == 0 || name.rfind("L1O", 0) == 0) {
        section = view->workenv.node;
        icopyenviron_impl(&view->workenv, env);
      }
    }
  }
  if (section == nullptr) return 0;
  if (lastitemnum(section) <= 0 || !(section->extent.xmin < 1e10f)) return 0;
  return 1;
}

int iCanUseSequenceTool(zdoc_tag* doc, zview_tag* view, int overlay) {
  zenviron env{};
  return findsequencesection(doc, view, overlay, &env);
}

int iLayerHasGraphics(zdoc_tag* doc, zview_tag* view, int overlay) {
  zenviron env{};
  if (findsequencesection(doc, view, overlay, &env) == 0) return 0;
  return hasgraphics(env.node) ? 1 : 0;
}

int iIsOutputLayer(zdoc_tag* doc, int overlay) {
  if (doc == nullptr || doc->docmode != 1 || overlay == 0) return 0;
  zitemtree* section = findoverlaysec(doc, overlay);
  return section != nullptr && section->header != nullptr && section->header->classcode == 13 ? 1 : 0;
}

// ---------------------------------------------------------------- the tool

CISequence::CISequence()
    : document(nullptr),
      view(nullptr),
      window(nullptr),
      outdevice(nullptr),
      sequenceenv{},
      group(nullptr),
      selection{},
      current(0),
      picks(0),
      undoopen(0),
      showconnections(1),
      byruletype(1),
      orient(1) {
  initselection(4, &selection);
}

CISequence::~CISequence() {
  EndUndo();
  idelselitemlst_impl(&selection.refs);
}

void CISequence::emptyselection() {
  idelselitemlst_impl(&selection.refs);
  initselection(4, &selection);
}

void CISequence::groupenviron(zenviron* out) const {
  icopyenviron_impl(&sequenceenv, out);
  out->node = group;
}

int CISequence::Init(zdoc_tag* doc, zview_tag* v, zwnddata_tag* wnd, int overlay) {
  emptyselection();
  zenviron found{};
  if (findsequencesection(doc, v, overlay, &found) == 0) return 0;
  document = doc;
  view = v;
  window = wnd != nullptr ? *reinterpret_cast<void**>(wnd) : nullptr;
  zitemtree* section = found.node;
  beginundostep(doc);
  openundostep(doc);
  undosaverangein(nullptr, doc, section, 1, kMaxItemNumber);
  icopyenviron_impl(&found, &recorded_);
  undoopen = 1;

  zitemtree* node = section;
  if (doc->docmode != 3 && overlay == 0) {
    zitemtree* d = childnamed(section, "D");
    zitemtree* u = childnamed(section, "U");
    if (d != nullptr) {
      zitemtree** members = nullptr;
      int count = 0;
      takemembers(section, &members, &count);
      std::vector<zitemtree*> rest;
      for (int i = 0; i < count; ++i)
        if (members[i] != d) rest.push_back(members[i]);
      delete[] members;
      if (u == nullptr) {
        std::memset(d->header->name, ' ', sizeof d->header->name);
        d->header->name[0] = 'U';
        setmembernumber(d, 15000);
        rest.push_back(d);
        node = d;
      } else {
        setmembernumber(d, 99);
        node = u;
      }
      zitemtree** back = new zitemtree*[rest.size()];
      std::copy(rest.begin(), rest.end(), back);
      putmembers(section, back, static_cast<int>(rest.size()));
      if (u != nullptr) addmember(u, d);
    } else if (u != nullptr) {
      node = u;
    } else {
      clearmsg();
      return 0;
    }
    addmember(section, newsection("D", 100, 0));
  }

  // The members move into "U1" so that the user's own section keeps its place.
  zitemtree* u1 = newsection("U1", 15000, 0);
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(node, &members, &count);
  putmembers(u1, members, count);
  addmember(node, u1);
  icopyenviron_impl(&found, &sequenceenv);
  sequenceenv.node = u1;
  if (view != nullptr) {
    icopyenviron_impl(&view->workenv, &viewenv_);
    icopyenviron_impl(&sequenceenv, &view->workenv);
  }
  zitem* construction = normalisesequencesection(u1);
  if (construction != nullptr) {
    zitemtree* c1 = newsection("C1", 100, 0);
    int n = 0;
    while (construction != nullptr) {
      zitem* item = construction;
      construction = item->next;
      item->next = nullptr;
      static_cast<zitemhdr*>(item)->itemnum = static_cast<uint16_t>(++n);
      additemnode(doc, item, c1, nullptr);
    }
    addmember(node, c1);
  }
  group = u1;
  current = 0;
  picks = 0;
  return 1;
}

void CISequence::closeundo(bool keep) {
  if (document == nullptr) {
    undoopen = 0;
    return;
  }
  if (keep) {
    undorecordrangein(nullptr, document, recorded_.node, 0, kNoItemAbove);
    endundostep(document);
  } else {
    abandonundostep(document);
  }
  undoopen = 0;
}

int CISequence::EndUndo() {
  CheckDeleted();
  if (undoopen == 0) return 0;
  closeundo(true);
  emptyselection();
  return 1;
}

int CISequence::Cancel() {
  emptyselection();
  if (undoopen == 0) return 0;
  closeundo(true);
  // "U1" goes with the undo: the view works in its section of before.
  if (view != nullptr && view->workenv.node == sequenceenv.node && viewenv_.node != nullptr)
    icopyenviron_impl(&viewenv_, &view->workenv);
  undosteps(document, false);
  clearmsg();
  group = nullptr;
  sequenceenv.node = nullptr;
  current = 0;
  return 1;
}

int CISequence::CheckDeleted() {
  if (sequenceenv.node == nullptr || view == nullptr) return 0;
  if (view->workenv.node != nullptr) return 0;
  emptyselection();
  sequenceenv.node = nullptr;
  group = nullptr;
  if (undoopen != 0) closeundo(false);
  return 1;
}

int CISequence::ClearData() {
  emptyselection();
  return 1;
}

int CISequence::GetSelection(zselection* out) {
  if (out == nullptr) return 0;
  out->mode = selection.mode;
  out->refs = nullptr;
  copyselitemlist(selection.refs, &out->refs);
  return 1;
}

int CISequence::GetGroupEnviron(zenviron* out) {
  if (out == nullptr) return 0;
  groupenviron(out);
  return 1;
}

int CISequence::GetOptions(int16_t* rt, int16_t* o) {
  if (rt != nullptr) *rt = byruletype;
  if (o != nullptr) *o = orient;
  return 1;
}

int CISequence::SetOptions(int16_t rt, int16_t o) {
  byruletype = rt;
  orient = o;
  return 1;
}

int CISequence::PickMember(zitemtree* g, zcoord_tag point, float tolerance, zenviron* env) {
  if (g == nullptr) return 0;
  float best = tolerance * tolerance;
  zitemtree* holder = nullptr;
  int number = 0;
  nearestbelow(g, point, &best, &holder, &number);
  if (holder == nullptr) return 0;
  if (env != nullptr) {
    icopyenviron_impl(&sequenceenv, env);
    env->node = holder;
  }
  return number;
}

zitemtree* CISequence::GroupMember(const zenviron* env, int itemnum) {
  if (env == nullptr || env->node == nullptr || group == nullptr) return nullptr;
  if (env->node == group) return memberat(group, itemnum);
  zitemtree* s = env->node;
  while (s != nullptr && holdingsection(s) != group) s = holdingsection(s);
  return s;
}

zitemtree* CISequence::pickedmember(zcoord_tag point, float tolerance) {
  zenviron env{};
  const int number = PickMember(group, point, tolerance, &env);
  if (number == 0) return nullptr;
  return GroupMember(&env, number);
}

int CISequence::SelectItem(int, int add, zcoord_tag* point, float tolerance) {
  if (add == 0) emptyselection();
  current = 0;
  if (point == nullptr || group == nullptr) return 0;
  zitemtree* member = pickedmember(*point, tolerance);
  if (member == nullptr) return 0;
  zenviron env{};
  groupenviron(&env);
  return iaddtoselection(4, &env, member->firstnum, nullptr, 0, nullptr, &selection.refs, nullptr) != 0 ? 1 : 0;
}

int CISequence::SelectWindow(int, int add, zcoord_tag* c1, zcoord_tag* c2) {
  if (add == 0) emptyselection();
  current = 0;
  if (c1 == nullptr || c2 == nullptr || group == nullptr) return 0;
  const float x0 = std::min(c1->x, c2->x), x1 = std::max(c1->x, c2->x);
  const float y0 = std::min(c1->y, c2->y), y1 = std::max(c1->y, c2->y);
  zenviron env{};
  groupenviron(&env);
  std::vector<int> numbers;
  foreachsectionentry(group, [&](zitemtree* n) {
    if (isextentempty(&n->extent)) return;
    if (n->extent.xmin >= x0 && n->extent.xmax <= x1 && n->extent.ymin >= y0 && n->extent.ymax <= y1)
      numbers.push_back(n->firstnum);
  });
  int done = 0;
  for (int n : numbers)
    if (iaddtoselection(4, &env, n, nullptr, 0, nullptr, &selection.refs, nullptr) != 0) done = 1;
  return done;
}

int CISequence::StartSequenceAll(zcoord_tag* point, float tolerance) {
  current = 0;
  emptyselection();
  if (point == nullptr || group == nullptr) return 0;
  zitemtree* member = pickedmember(*point, tolerance);
  if (member == nullptr) return 0;
  const int n = member->firstnum;
  movemember(group, member, 1, 1, n - 1, n > 1 ? 1 : 0);
  current = 1;
  picks = 1;
  return 1;
}

int CISequence::StartSequenceRange(zcoord_tag* point, float tolerance) {
  emptyselection();
  if (point == nullptr || group == nullptr) return 0;
  zitemtree* member = pickedmember(*point, tolerance);
  if (member == nullptr) return 0;
  current = member->firstnum;
  picks = 1;
  return 1;
}

int CISequence::SequenceNext(zcoord_tag* point, float tolerance) {
  emptyselection();
  if (point == nullptr || group == nullptr) return 0;
  zitemtree* member = pickedmember(*point, tolerance);
  if (member == nullptr || current == 0) return 0;
  const int c = member->firstnum;
  const int k = current;
  if (c == k + 1) {
    current = k + 1;
  } else if (c > k + 1) {
    movemember(group, member, k + 1, k + 1, c - 1, 1);
    current = k + 1;
  } else {
    movemember(group, member, k, c, k, -1);
  }
  ++picks;
  if (orient != 0 && picks > 1 && current > 1) orientpair(current);
  return 1;
}

// The member `number` and the one before it turned so that they chain;
// the one before may still turn only on the second pick.
void CISequence::orientpair(int number) {
  zitemtree* prev = memberat(group, number - 1);
  zitemtree* cur = memberat(group, number);
  zcoord_tag ps{}, pe{}, cs{}, ce{};
  if (!memberends(prev, &ps, &pe) || !memberends(cur, &cs, &ce)) return;
  auto dist = [](zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); };
  float best = dist(pe, cs);
  int choice = 0;
  auto consider = [&](float d, int c) {
    if (d < best - kSame) {
      best = d;
      choice = c;
    }
  };
  consider(dist(pe, ce), 1);
  if (picks == 2) {
    consider(dist(ps, ce), 2);
    consider(dist(ps, cs), 3);
  }
  if (choice == 1 || choice == 2) reversemember(cur);
  if (choice == 2 || choice == 3) reversemember(prev);
}

int CISequence::CanReverse() {
  const zselitemref* ref = selection.refs;
  if (ref == nullptr) return 1;
  const zitemrangenode* r = ref->ranges;
  if (r == nullptr || r->next != nullptr) return 0;
  if (orient != 0) return 1;
  zitemrange range{r->from, r->to, 0};
  countnumsinrange(ref->env.node, &range);
  return range.count >= 2 ? 1 : 0;
}

int CISequence::Reverse() {
  if (CanReverse() == 0 || group == nullptr) return 0;
  current = 0;
  const bool turn = orient != 0;
  const zselitemref* ref = selection.refs;
  if (ref != nullptr && ref->ranges != nullptr) {
    reversenumbering(ref->env.node, ref->ranges->from, ref->ranges->to, turn);
  } else {
    const int last = lastitemnum(group);
    if (last >= 1) reversenumbering(group, 1, last, turn);
  }
  return 1;
}

int CISequence::CanMakeGroup() {
  int count = 0;
  for (const zselitemref* ref = selection.refs; ref != nullptr; ref = ref->next)
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) count += r->from == r->to ? 1 : 2;
  return count > 1 ? 1 : 0;
}

int CISequence::MakeGroup() {
  current = 0;
  if (group == nullptr) return 0;
  std::vector<zitemtree*> chosen;
  for (const zselitemref* ref = selection.refs; ref != nullptr; ref = ref->next) {
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
      std::vector<int> numbers;
      foreachsectionentry(ref->env.node, [&](zitemtree* n) {
        if (n->firstnum >= r->from && n->firstnum <= r->to) numbers.push_back(n->firstnum);
      });
      for (int n : numbers) {
        zitemtree* m = GroupMember(&ref->env, n);
        if (m != nullptr && std::find(chosen.begin(), chosen.end(), m) == chosen.end()) chosen.push_back(m);
      }
    }
  }
  if (chosen.size() < 2) return 0;
  int smallest = kNoItemAbove;
  for (zitemtree* m : chosen)
    if (m->firstnum > 0) smallest = std::min<int>(smallest, m->firstnum);
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(group, &members, &count);
  std::vector<zitemtree*> rest;
  for (int i = 0; i < count; ++i)
    if (std::find(chosen.begin(), chosen.end(), members[i]) == chosen.end()) rest.push_back(members[i]);
  delete[] members;
  zitemtree* made = newsection("NEWSEC", 0, kSequenceGroupClass);
  zitemtree** inside = new zitemtree*[chosen.size()];
  for (size_t i = 0; i < chosen.size(); ++i) {
    setmembernumber(chosen[i], static_cast<int>(i) + 1);
    inside[i] = chosen[i];
  }
  putmembers(made, inside, static_cast<int>(chosen.size()));
  const int c = smallest == kNoItemAbove ? 1 : smallest;
  for (zitemtree* n : rest)
    if (n->firstnum >= c) setmembernumber(n, n->firstnum + 1);
  setmembernumber(made, c);
  rest.push_back(made);
  std::sort(rest.begin(), rest.end(), [](const zitemtree* a, const zitemtree* b) { return a->firstnum < b->firstnum; });
  for (size_t i = 0; i < rest.size(); ++i) setmembernumber(rest[i], static_cast<int>(i) + 1);
  zitemtree** back = new zitemtree*[rest.size()];
  std::copy(rest.begin(), rest.end(), back);
  putmembers(group, back, static_cast<int>(rest.size()));
  // An empty group dropped leaves no gap: the numbers close up behind it.
  deleteemptygroups(group);
  takemembers(group, &members, &count);
  std::sort(members, members + count,
            [](const zitemtree* a, const zitemtree* b) { return a->firstnum < b->firstnum; });
  for (int i = 0; i < count; ++i) setmembernumber(members[i], i + 1);
  putmembers(group, members, count);
  renamegroups(group);
  emptyselection();
  return 1;
}

int CISequence::CanUnGroup() {
  for (const zselitemref* ref = selection.refs; ref != nullptr; ref = ref->next)
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
      bool found = false;
      foreachsectionentry(ref->env.node, [&](zitemtree* n) {
        if (n->firstnum >= r->from && n->firstnum <= r->to && issequencegroup(n)) found = true;
      });
      if (found) return 1;
    }
  return 0;
}

int CISequence::UnGroup() {
  std::vector<zitemtree*> groups;
  for (const zselitemref* ref = selection.refs; ref != nullptr; ref = ref->next)
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next)
      foreachsectionentry(ref->env.node, [&](zitemtree* n) {
        if (n->firstnum >= r->from && n->firstnum <= r->to && issequencegroup(n)) groups.push_back(n);
      });
  if (groups.empty()) return 0;
  current = 0;
  int done = 0;
  for (zitemtree* g : groups) {
    zitemtree* parent = holdingsection(g);
    if (parent == nullptr) continue;
    const int t = g->firstnum;
    zitemtree** inner = nullptr;
    int n = 0;
    takemembers(g, &inner, &n);
    zitemtree** members = nullptr;
    int count = 0;
    takemembers(parent, &members, &count);
    std::vector<zitemtree*> all;
    for (int i = 0; i < count; ++i) {
      if (members[i] == g) continue;
      if (members[i]->firstnum > t) setmembernumber(members[i], members[i]->firstnum + n - 1);
      all.push_back(members[i]);
    }
    delete[] members;
    for (int i = 0; i < n; ++i) {
      setmembernumber(inner[i], t + i);
      all.push_back(inner[i]);
    }
    delete[] inner;
    ideletetree_impl(&g);
    zitemtree** back = new zitemtree*[all.size()];
    std::copy(all.begin(), all.end(), back);
    putmembers(parent, back, static_cast<int>(all.size()));
    renamegroups(parent);
    ++done;
  }
  emptyselection();
  return done > 0 ? 1 : 0;
}

int CISequence::EnterGroup(zcoord_tag* point, float tolerance) {
  emptyselection();
  if (point == nullptr || group == nullptr) return 0;
  zenviron env{};
  if (PickMember(sequenceenv.node, *point, tolerance, &env) == 0) return 0;
  auto atorabove = [&](zitemtree* s) {
    for (zitemtree* g = group; g != nullptr; g = holdingsection(g))
      if (g == s) return true;
    return false;
  };
  zitemtree* below = nullptr;
  for (zitemtree* s = env.node; s != nullptr && !atorabove(s); s = holdingsection(s)) below = s;
  if (below != nullptr) group = below;
  current = 0;
  return 1;
}

int CISequence::CanExitGroup() {
  if (group == nullptr || group == sequenceenv.node) return 0;
  for (zitemtree* s = holdingsection(group); s != nullptr; s = holdingsection(s))
    if (s == sequenceenv.node) return 1;
  return 0;
}

int CISequence::ExitGroup() {
  if (CanExitGroup() == 0) return 0;
  // The selection names members of the group being left.
  emptyselection();
  group = holdingsection(group);
  current = 0;
  return 1;
}
