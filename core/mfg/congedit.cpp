// Congruent editing: the items of the working member that change are
// recorded with their twins in every other member, and after each command
// the changes and the new items of the working member are replayed on the
// other members through their transforms.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/graphics/highlight.h"
#include "core/lang/message.h"
#include "core/mfg/congruentsections.h"
#include "core/mfg/handlers.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

struct zcongentry {
  zenviron env;   // the section holding the item
  int itemnum;
};

struct zcongmember {
  ztransform_tag transform;
  bool identity;
  std::vector<zcongentry> entries;  // in step with the change list
};

struct zcongedit {
  std::vector<zcongentry> changes;
  std::vector<zcongmember> members;
  zcongsettings settings;
  zenviron env;
  bool failed = false;
  bool replaying = false;
  std::set<std::pair<const zitemtree*, int>> known;  // items of the section the last replay left
};

// Appends an entry for the item numbered itemnum of the section. Entries
// name their item by place, so that a replay sees the item as it is now.
void addcongentry(const zenviron& env, int itemnum, std::vector<zcongentry>* list) {
  zcongentry e{};
  icopyenviron_impl(&env, &e.env);
  e.itemnum = itemnum;
  list->push_back(e);
}

std::unordered_map<const zdoc_tag*, zcongedit*>& states() {
  static std::unordered_map<const zdoc_tag*, zcongedit*> s;
  return s;
}

zcongedit* stateof(const zdoc_tag* doc) {
  auto it = states().find(doc);
  return it == states().end() ? nullptr : it->second;
}

bool isidentity(const ztransform_tag& t) {
  return std::fabs(t.tx) < 0.005f && std::fabs(t.ty) < 0.005f && std::fabs(t.m11 - 1.0f) <= 1e-4f &&
         std::fabs(t.m22 - 1.0f) <= 1e-4f && std::fabs(t.m21) < 1e-4f;
}

bool samepath(const zenviron& a, const zenviron& b) {
  if (a.node != b.node || a.depth != b.depth) return false;
  for (int i = 1; i <= a.depth && i <= kMaxIncludeDepth; ++i)
    if (a.includes[i] != b.includes[i]) return false;
  return true;
}

bool isshape(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// The item of a section by number (the tree's own), none for sections.
zitem* leafitem(zitemtree* section, int number) {
  if (section == nullptr || number <= 0) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(section, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || node->header != nullptr) return nullptr;
  return node->item;
}

// A copy in the document's top-level coordinates.
zitem* toplevelcopy(const zitem* item, const zenviron& env) {
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  if (env.hastransform) itranspitem_impl(&env.transform, c);
  return c;
}

// Back from top-level coordinates into the section's own.
void intosection(zitem* item, const zenviron& env) {
  if (!env.hastransform) return;
  const ztransform_tag& t = env.transform;
  ztransform_tag inv;
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inv);
  itranspitem_impl(&inv, item);
}

// Draws an item of the environment's section on the current view.
void echoenvitem(const zdoc_tag* doc, const zenviron& env, const zitem* item) {
  zview_tag* view = getcurview();
  if (doc->displayed == 0 || view == nullptr || item == nullptr) return;
  zitem* copy = toplevelcopy(item, env);
  if (view->workenv.hastransform != 0) intosection(copy, view->workenv);
  echoitem(copy);
  ideleteitem_impl(&copy);
}

// Takes the drawing of an item of the environment's section off the view.
void eraseitemof(const zdoc_tag* doc, const zenviron& env, const zitem* item) {
  if (doc->displayed == 0 || getcurview() == nullptr || item == nullptr) return;
  eraseenvitem(&env, item);
}

bool within(const zitemtree* node, const zitemtree* top) {
  for (const zitemtree* n = node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : nullptr)
    if (n == top) return true;
  return false;
}

bool recordingundo(const zdoc_tag* doc) { return doc->undo.recording != 0 && doc->undo.undolist != nullptr; }

// Every leaf of a section and its sub-sections (not entering includes).
template <class F>
void forallleaves(zitemtree* section, F fn) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->header == nullptr) {
      if (n->item != nullptr) fn(section, n);
    } else if (n->header != nullptr && n->kind != TREE_INCLUDE && n->header->placement == nullptr) {
      forallleaves(n, fn);
    }
  });
}

void rememberknown(zcongedit* s) {
  s->known.clear();
  forallleaves(s->env.node, [&](zitemtree* section, zitemtree* leaf) { s->known.insert({section, leaf->firstnum}); });
}

void freestate(const zdoc_tag* doc) {
  auto it = states().find(doc);
  if (it == states().end()) return;
  delete it->second;
  states().erase(it);
}

// The twin of x (top-level coordinates) in the section as an entry.
bool twinentry(const zitem* x, const zenviron* env, const zcongsettings& st, zcongentry* out) {
  zitem* twin = nullptr;
  zenviron found{};
  if (!findsameitem(x, env, st.depth, st.tolerance, &twin, &found)) return false;
  out->env = found;
  out->itemnum = getitemnumber(twin);
  ideleteitem_impl(&twin);
  return out->itemnum > 0;
}

// The section nodes from the root down to the entry's section.
std::vector<const zitemtree*> pathnodes(const zenviron& env) {
  std::vector<const zitemtree*> nodes;
  for (const zitemtree* n = env.node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : nullptr)
    nodes.insert(nodes.begin(), n);
  return nodes;
}

// Relative path from one entry's section to another's: u climbs, then the
// names of the d sections below the common part; the result is d + 100 u.
int congpathtext(const zcongentry& from, const zcongentry& to, std::string* text) {
  const std::vector<const zitemtree*> a = pathnodes(from.env), b = pathnodes(to.env);
  size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  const int up = static_cast<int>(a.size() - common), down = static_cast<int>(b.size() - common);
  text->assign(static_cast<size_t>(up), '^');
  for (size_t k = common; k < b.size(); ++k) {
    if (k > common) text->push_back(':');
    std::string name(b[k]->header != nullptr ? b[k]->header->name : "          ", 10);
    name.erase(name.find_last_not_of(' ') + 1);
    *text += name;
  }
  return down + 100 * up;
}

// Longest first (by the distance between an item's ends): repeated passes
// of neighbour swaps.
void sortbylength(std::vector<zcongentry>* list) {
  auto span = [](const zcongentry& e) {
    const zitem* i = leafitem(e.env.node, e.itemnum);
    zcoord_tag a{}, b{};
    if (i != nullptr) {
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      chainends(c, &a, &b);
      ideleteitem_impl(&c);
    }
    return std::hypot(a.x - b.x, a.y - b.y);
  };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t k = 1; k < list->size(); ++k) {
      if (span((*list)[k]) > span((*list)[k - 1])) {
        std::swap((*list)[k], (*list)[k - 1]);
        swapped = true;
      }
    }
  }
}

// The recorded entry nearest the new one in the section tree (the first of
// equals) and the relative path from it; the result is d + 100 u of
// congpathtext, -1 when nothing is recorded.
int congnearestpath(const zcongedit* s, const zcongentry& fresh, size_t* index, std::string* path) {
  int best = -1;
  *index = 0;
  path->clear();
  for (size_t k = 0; k < s->changes.size(); ++k) {
    std::string text;
    const int r = congpathtext(s->changes[k], fresh, &text);
    if (best < 0 || r < best) {
      best = r;
      *index = k;
      *path = text;
    }
  }
  return best;
}

// Replays change entry i (1-based) of the change list on every member.
void replaychange(zdoc_tag* doc, zcongedit* s, size_t i) {
  const zcongentry& change = s->changes[i - 1];
  const zitem* working = leafitem(change.env.node, change.itemnum);
  for (zcongmember& m : s->members) {
    if (m.identity || m.entries.size() < i) continue;
    zcongentry& twin = m.entries[i - 1];
    if (twin.itemnum <= 0 || twin.env.node == nullptr) continue;
    zitem* placed = nullptr;
    if (working != nullptr) {
      placed = toplevelcopy(working, change.env);
      itranspitem_impl(&m.transform, placed);
      intosection(placed, twin.env);
    }
    const zitem* present = leafitem(twin.env.node, twin.itemnum);
    if (placed != nullptr && present != nullptr) {
      // A twin that is already the copy stays as it is.
      zitem* probe = icopyitem_impl(present);
      probe->next = nullptr;
      zitem* same = nullptr;
      const bool unchanged = present->type == placed->type && isshape(placed) && [&] {
        zcoord_tag a, b, c, d;
        chainends(probe, &a, &b);
        chainends(placed, &c, &d);
        return std::fabs(a.x - c.x) < 1e-4f && std::fabs(a.y - c.y) < 1e-4f && std::fabs(b.x - d.x) < 1e-4f &&
               std::fabs(b.y - d.y) < 1e-4f && std::fabs(itemlength(probe) - itemlength(placed)) < 1e-4f &&
               static_cast<const zitemhdr*>(probe)->typecode == static_cast<const zitemhdr*>(placed)->typecode &&
               samenicks(probe, placed);
      }();
      ideleteitem_impl(&probe);
      (void)same;
      if (unchanged) {
        ideleteitem_impl(&placed);
        continue;
      }
    }
    if (present == nullptr && placed == nullptr) continue;
    if (recordingundo(doc)) undorecorditems(doc, &twin.env, twin.itemnum, twin.itemnum, true, true);
    if (present != nullptr) {
      eraseitemof(doc, twin.env, present);
      deleteitembynum(twin.env.node, twin.itemnum);
    }
    if (placed != nullptr) {
      static_cast<zitemhdr*>(placed)->itemnum = static_cast<uint16_t>(twin.itemnum);
      additemnode(doc, placed, twin.env.node, nullptr);
      echoenvitem(doc, twin.env, leafitem(twin.env.node, twin.itemnum));
      if (recordingundo(doc)) undorecorditems(doc, &twin.env, twin.itemnum, twin.itemnum, false, false);
    }
  }
}

// Adds a new item of the working member to every other member, beside the
// member's counterpart of the recorded item nearest to it in the tree.
void replaynew(zdoc_tag* doc, zcongedit* s, const zcongentry& fresh) {
  const zitem* working = leafitem(fresh.env.node, fresh.itemnum);
  if (working == nullptr) return;
  size_t nearest = 0;
  std::string path;
  congnearestpath(s, fresh, &nearest, &path);
  zview_tag* view = getcurview();
  for (zcongmember& m : s->members) {
    if (m.identity) {
      m.entries.push_back(fresh);
      continue;
    }
    zcongentry added{};
    if (nearest < m.entries.size() && m.entries[nearest].env.node != nullptr) {
      zenviron target{};
      char code[7] = "      ";
      lookupsection(static_cast<int>(path.size()), path.c_str(), &m.entries[nearest].env, &target, code);
      clearmsg();
      if (std::memcmp(code, "      ", 6) != 0 || target.node == nullptr) {
        s->failed = true;
      } else {
        zitem* placed = toplevelcopy(working, fresh.env);
        itranspitem_impl(&m.transform, placed);
        intosection(placed, target);
        const int last = lastitemnum(target.node);
        const int number = last + 10;
        if (number > kMaxItemNumber) {
          ideleteitem_impl(&placed);
          s->failed = true;
        } else {
          static_cast<zitemhdr*>(placed)->itemnum = static_cast<uint16_t>(number);
          additemnode(doc, placed, target.node, nullptr);
          echoenvitem(doc, target, leafitem(target.node, number));
          if (recordingundo(doc)) undorecorditems(doc, &target, number, number, false, false);
          if (view != nullptr && view->workenv.node == target.node && number >= view->curitem)
            view->curitem = static_cast<uint16_t>(last + 20);
          added.env = target;
          added.itemnum = number;
        }
      }
    } else {
      s->failed = true;
    }
    // A member that found no place keeps an empty entry, so that the lists
    // stay in step.
    m.entries.push_back(added);
  }
}

// Replays one entry on every member: a recorded change (position i from
// 1 on) puts the transformed working item in place of each twin; a new item
// (position 0) is added to each member beside its nearest recorded item.
void congreplicate(zdoc_tag* doc, zcongedit* s, const zcongentry& entry, size_t i) {
  if (i > 0) replaychange(doc, s, i);
  else replaynew(doc, s, entry);
}

// The items of the working member not recorded yet and not there after the
// last replay: its new items (section ends and section references left out).
std::vector<zcongentry> congfinditems(zdoc_tag* doc, const zcongedit* s) {
  // Items of the other members are theirs: only the working member's new
  // items are carried over.
  std::set<const zitemtree*> othersections;
  for (const zcongmember& m : s->members)
    if (!m.identity)
      for (const zcongentry& e : m.entries)
        if (e.env.node != nullptr) othersections.insert(e.env.node);
  std::vector<zcongentry> fresh;
  forallleaves(s->env.node, [&](zitemtree* section, zitemtree* leaf) {
    if (s->known.count({section, leaf->firstnum}) != 0 || othersections.count(section) != 0) return;
    if (leaf->item->type == ITEM_SECEND || leaf->item->type == ITEM_SECTION) return;
    for (const zcongentry& e : s->changes)
      if (e.env.node == section && e.itemnum == leaf->firstnum) return;
    zcongentry e{};
    initenviron(doc, section, &e.env);
    if (s->env.depth == 0) {
      e.env.hastransform = s->env.hastransform;
      e.env.transform = s->env.transform;
    }
    e.itemnum = leaf->firstnum;
    fresh.push_back(e);
  });
  return fresh;
}

}  // namespace

void endcongedit(zdoc_tag* doc) {
  if (doc == nullptr) return;
  const bool was = stateof(doc) != nullptr;
  freestate(doc);
  doc->congruencecount = 0;
  if (!was) return;
  // The highlighted copies go with the editing.
  if (doc->displayed != 0) redrawtemplists(0);
  iclearrefreshlists();
}

void begincongedit(zdoc_tag* doc, const zcongsettings* settings, const zenviron* section, zselitemref* refs,
                   const zseldata* filter) {
  if (doc == nullptr || settings == nullptr || section == nullptr || section->node == nullptr) return;
  endcongedit(doc);
  auto* s = new zcongedit{};
  s->settings = *settings;
  icopyenviron_impl(section, &s->env);
  // The working member: the referenced lines, arcs and Beziers.
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    foreachsectionentry(r->env.node, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF || n->header != nullptr || !isshape(n->item)) return;
      if (filter != nullptr && !itempassesselfilter(doc, *filter, n->item)) return;
      for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
        const int to = range->to < range->from ? range->from : range->to;
        if (n->firstnum >= range->from && n->firstnum <= to) {
          addcongentry(r->env, n->firstnum, &s->changes);
          break;
        }
      }
    });
  }
  sortbylength(&s->changes);
  if (s->changes.empty()) {
    delete s;
    return;
  }
  std::vector<zitem*> pattern;
  for (const zcongentry& e : s->changes) pattern.push_back(toplevelcopy(leafitem(e.env.node, e.itemnum), e.env));
  const zitem* r = pattern[0];
  const float length = itemlength(r);
  const float t = settings->tolerance;
  zsearch* state = nullptr;
  startnearsearch(&s->env, nullptr, 0.0f, nullptr, 0, &identitytrans, 1, &state);
  zitem* c = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &c);
    if (c == nullptr) break;
    if (isshape(c) && std::fabs(itemlength(c) - length) < t) {
      std::vector<ztransform_tag> transforms;
      itemtransforms(r, settings, c, &transforms);
      for (const ztransform_tag& T : transforms) {
        zcongmember m{};
        m.transform = T;
        m.identity = isidentity(T);
        zcongentry first{};
        icopyenviron_impl(&state->environment, &first.env);
        first.itemnum = getitemnumber(c);
        m.entries.push_back(first);
        bool all = true;
        for (size_t k = 1; k < pattern.size() && all; ++k) {
          zitem* moved = icopyitem_impl(pattern[k]);
          moved->next = nullptr;
          itranspitem_impl(&T, moved);
          zcongentry twin{};
          all = twinentry(moved, &s->env, *settings, &twin);
          ideleteitem_impl(&moved);
          if (all) m.entries.push_back(twin);
        }
        if (all) {
          s->members.push_back(std::move(m));
          break;
        }
      }
    }
    ideleteitem_impl(&c);
  }
  clearmsg();
  for (zitem*& p : pattern) ideleteitem_impl(&p);
  if (s->members.empty()) {
    delete s;
    return;
  }
  rememberknown(s);
  states()[doc] = s;
  doc->congruencecount = static_cast<int32_t>(s->members.size());
}

void congrecorditem(zdoc_tag* doc, const zenviron* env, int itemnum) {
  zcongedit* s = doc != nullptr ? stateof(doc) : nullptr;
  if (s == nullptr || s->replaying || env == nullptr || env->node == nullptr) return;
  if (!within(env->node, s->env.node)) return;
  for (const zcongentry& e : s->changes)
    if (e.itemnum == itemnum && samepath(e.env, *env)) return;
  const zitem* item = leafitem(env->node, itemnum);
  if (item == nullptr) return;
  zitem* top = toplevelcopy(item, *env);
  std::vector<zcongentry> twins;
  bool all = true;
  for (const zcongmember& m : s->members) {
    zitem* moved = icopyitem_impl(top);
    moved->next = nullptr;
    itranspitem_impl(&m.transform, moved);
    zcongentry twin{};
    all = twinentry(moved, &s->env, s->settings, &twin);
    ideleteitem_impl(&moved);
    if (!all) break;
    twins.push_back(twin);
  }
  ideleteitem_impl(&top);
  // An item without a twin in some member changes in the working member only.
  if (!all) return;
  addcongentry(*env, itemnum, &s->changes);
  for (size_t k = 0; k < s->members.size(); ++k) s->members[k].entries.push_back(twins[k]);
}

void congrecordrange(zdoc_tag* doc, zitemtree* section, int first, int last) {
  if (doc == nullptr || section == nullptr || stateof(doc) == nullptr) return;
  zenviron env;
  initenviron(doc, section, &env);
  std::vector<int> numbers;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->firstnum >= first && n->firstnum <= last) numbers.push_back(n->firstnum);
  });
  for (int n : numbers) congrecorditem(doc, &env, n);
}

void congrecordnumbers(zdoc_tag* doc, zitemtree* section, int first, int last) {
  // The replay waits for the end of the command (congapply): a command
  // records before it changes, and a change replayed half done would copy
  // the half.
  congrecordrange(doc, section, first, last);
}

void congapply(zdoc_tag* doc) {
  zcongedit* s = doc != nullptr ? stateof(doc) : nullptr;
  if (s == nullptr || s->replaying) return;
  s->replaying = true;
  const std::vector<zcongentry> fresh = congfinditems(doc, s);
  for (size_t i = 1; i <= s->changes.size(); ++i) congreplicate(doc, s, s->changes[i - 1], i);
  for (const zcongentry& e : fresh) {
    congreplicate(doc, s, e, 0);
    s->changes.push_back(e);
  }
  clearmsg();
  rememberknown(s);
  s->replaying = false;
}

zitem* congmembercopies(const zdoc_tag* doc) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  if (const zcongedit* s = stateof(doc))
    for (const zcongmember& m : s->members)
      for (const zcongentry& e : m.entries) {
        const zitem* i = leafitem(e.env.node, e.itemnum);
        if (i != nullptr) appenditemtail(toplevelcopy(i, e.env), &out, &tail);
      }
  return out;
}

std::vector<ztransform_tag> congmembertransforms(const zdoc_tag* doc) {
  std::vector<ztransform_tag> out;
  if (const zcongedit* s = stateof(doc))
    for (const zcongmember& m : s->members) out.push_back(m.transform);
  return out;
}

int congrecordedcount(const zdoc_tag* doc) {
  const zcongedit* s = stateof(doc);
  return s != nullptr ? static_cast<int>(s->changes.size()) : 0;
}

bool congfailed(const zdoc_tag* doc) {
  const zcongedit* s = stateof(doc);
  return s != nullptr && s->failed;
}

zitem* idelconglist_impl(zitem** list) {
  if (list != nullptr) idelitemlist_impl(list);
  return nullptr;
}

// --- The hooks of the undo recorder and the verbs

void congruenceitem(zdoc_tag* doc, const zenviron* env, int itemnum) { congrecorditem(doc, env, itemnum); }

void congruencerange(zdoc_tag* doc, zitemtree* section, int first, int last) {
  congrecordnumbers(doc, section, first, last);
}

void congruencenode(zdoc_tag* doc, zitemtree* node) {
  if (node == nullptr) return;
  zitemtree* section = node->parent;
  while (section != nullptr && section->header == nullptr) section = section->parent;
  if (section != nullptr) congrecordrange(doc, section, node->firstnum, node->firstnum);
}

void updaterepeats(zdoc_tag* doc) { congapply(doc); }

void finishcongruence(zdoc_tag* doc, zitem* items) {
  // Items handed over at the end are changes like any other: replay them.
  if (doc == nullptr || items == nullptr) return;
  congapply(doc);
}

void cmdendcong(zdoc_tag* doc) { endcongedit(doc); }
