// The group verbs: UNGROUP switches a group off (or splits a hole group),
// REGROUP switches it back on or rebuilds a section as groups, UNGROUPALl
// and UNGROUPM dissolve groups, HOLEs forms hole groups or hands a group to
// the loop engine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/rangesel.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/groupcmds.h"
#include "core/ws/handlers.h"
#include "core/ws/holegroups.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

constexpr int kMaxRegroupRuns = 10000;

bool isinclude(const zitemtree* n) {
  return n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr);
}

// The direct content of a section in number order: leaves, sub-sections
// and includes (not entered).
template <class F>
void forcontent(zitemtree* section, F fn) {
  std::vector<zitemtree*> stack;
  if (section == nullptr) return;
  if (section->kind == TREE_LEAF) {
    fn(section);
    return;
  }
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF || n->header != nullptr) {
      if (n->kind == TREE_LEAF && n->item == nullptr) continue;
      fn(n);
      continue;
    }
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
}

bool hasrefs() {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  return slot.textcount > 0;
}

// The nodes the references name: each section of a reference with the
// nodes of its numbered items.
template <class F>
void forreferenced(zselitemref* refs, F fn) {
  for (zselitemref* r = refs; r != nullptr; r = r->next) {
    for (zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      int from = range->from;
      int to = range->to;
      if (to < from) to = from;
      forcontent(r->env.node, [&](zitemtree* n) {
        if (n->firstnum >= from && n->firstnum <= to) fn(&r->env, n);
      });
    }
  }
}

void redrawgroup(zitemtree* group) {
  // Through the node, so the damage takes in the group's stroke, which is
  // drawn outside its items' extent.
  zenviron env;
  initenviron(getcurdoc(), group, &env);
  growrefreshbynode(&env);
  repaintdamaged();
}

// The group a verb acts on. REGROUP climbs to the nearest section switched
// off, UNGROUP takes the outermost group; others take the section itself.
bool findcmdgroupfor(int verb, zenviron* cmdsection, zitemtree** target) {
  *target = nullptr;
  getcmdsection(cmdsection, 1);
  if (!msgok()) return false;
  std::vector<zitemtree*> candidates;
  if (!hasrefs()) {
    candidates.push_back(cmdsection->node);
  } else {
    zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, cmdsection);
    if (!msgok()) return false;
    zitemtree* start = cmdsection->node;
    for (zselitemref* r = refs; r != nullptr; r = r->next) {
      // The sections a walk enters on the way to the referenced section.
      std::vector<zitemtree*> path;
      for (zitemtree* n = r->env.node; n != nullptr && n != start && n->header != nullptr &&
                                       n->header->parentnode != nullptr;
           n = n->header->parentnode)
        path.push_back(n);
      for (size_t k = path.size(); k-- > 0;) candidates.push_back(path[k]);
    }
    forreferenced(refs, [&](const zenviron*, zitemtree* n) {
      if (n->header != nullptr) candidates.push_back(n);
    });
    idelselitemlst_impl(&refs);
  }
  for (zitemtree* c : candidates) {
    zitemtree* adjusted = c;
    if (verb == VERB_REGROUP) {
      adjusted = nullptr;
      for (zitemtree* n = c; n != nullptr && n->header != nullptr; n = n->header->parentnode) {
        if (n->header->classcode >= 2000) {
          adjusted = n;
          break;
        }
      }
    } else if (verb == VERB_UNGROUP) {
      int code = 0;
      outermostgroup(c, &adjusted, &code);
    }
    if (adjusted == nullptr) continue;
    if (*target == nullptr) {
      *target = adjusted;
    } else if (adjusted != *target) {
      setmsg("UIRERR");
      return false;
    }
  }
  if (*target == nullptr) {
    setmsg("WILNON");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- dissolving

// Inside a group being dissolved: generated stroke lines go, nested
// sections lose their strokes and their classes (UNGROUPM keeps them groups
// of class 1000).
void removestrokeitems(zitemtree* section, bool all) {
  std::vector<int> strokelines;
  std::vector<zitemtree*> nested;
  forcontent(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item->type == ITEM_LINE && asline(n->item)->typecode == kStrokeRuleType) strokelines.push_back(n->firstnum);
      return;
    }
    if (!isinclude(n)) nested.push_back(n);
  });
  for (zitemtree* n : nested) {
    n->header->stroke = 0;
    n->header->strokewidth = 0.0f;
    if (n->header->classcode != 0) n->header->classcode = static_cast<int16_t>(all ? 0 : 1000);
    removestrokeitems(n, all);
  }
  for (int number : strokelines) deleteitembynum(section, number);
}

// One section entry met by the dissolving search: true when it was a group
// and is now dissolved. *descend says whether the search goes on into it.
bool dissolveentry(zdoc_tag* doc, zitemtree* n, bool all, bool inside, bool* descend) {
  const int c = n->header->classcode;
  *descend = !isinclude(n);
  if (c < 900) return false;
  if (!inside) undosavesection(doc, n);
  n->header->classcode = 0;
  if (c < 2000 && !isinclude(n) && n->header->stroke > 0) {
    n->header->stroke = 0;
    n->header->strokewidth = 0.0f;
    removestrokeitems(n, all);
  }
  if (!inside) undorecordnode(doc, n);
  if (!all && c != 992) *descend = false;
  return true;
}

void dissolve(zdoc_tag* doc, zitemtree* n, bool all, bool inside) {
  bool descend = false;
  const bool dissolved = dissolveentry(doc, n, all, inside, &descend);
  if (!descend) return;
  std::vector<zitemtree*> sections;
  forcontent(n, [&](zitemtree* s) {
    if (s->header != nullptr) sections.push_back(s);
  });
  for (zitemtree* s : sections) dissolve(doc, s, all, inside || dissolved);
}

// ---------------------------------------------------------------- regrouping

// One run of REGROUP GROUP: the items (copies) that go into one group.
struct zrun {
  zitem* head = nullptr;
  zitem* tail = nullptr;
};

void addtorun(zrun* run, zitem* item) {
  item->next = nullptr;
  if (run->tail != nullptr) run->tail->next = item;
  else run->head = item;
  run->tail = item;
}

zitem* copyofnode(zitemtree* n) {
  if (n->kind == TREE_LEAF) return icopyitem_impl(n->item);
  return sectionitemfromnode(n);
}

// Every item of the section and the sections inside it, as copies.
void flattenitems(zitemtree* section, zrun* run) {
  forcontent(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || isinclude(n)) addtorun(run, copyofnode(n));
    else flattenitems(n, run);
  });
}

// The runs: an item outside class-1000 groups alone, a class-1000 group's
// items together; other sections are looked through. Counts only while
// runs is null.
void collectruns(zitemtree* section, std::vector<zrun>* runs, long* count) {
  forcontent(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || isinclude(n)) {
      ++*count;
      if (runs != nullptr) {
        runs->emplace_back();
        addtorun(&runs->back(), copyofnode(n));
      }
      return;
    }
    if (n->header->classcode == 1000) {
      ++*count;
      if (runs != nullptr) {
        runs->emplace_back();
        flattenitems(n, &runs->back());
      }
      return;
    }
    collectruns(n, runs, count);
  });
}

void regroupsection(zdoc_tag* doc) {
  zenviron env;
  if (haskey(KEY_SECTION)) {
    getcmdsection(&env, 1);
    if (!msgok()) return;
  } else if (zview_tag* view = getcurview(); view != nullptr && view->workenv.node != nullptr) {
    icopyenviron_impl(&view->workenv, &env);
  } else {
    setmsg("UIDMIS");
    return;
  }
  zitemtree* section = env.node;
  if (section == nullptr) {
    setmsg("UIDMIS");
    return;
  }
  // Counted first: a section that cannot take its groups is left as it is.
  long count = 0;
  collectruns(section, nullptr, &count);
  if (count > kMaxRegroupRuns) {
    setmsg("UILFUL");
    return;
  }
  std::vector<zrun> runs;
  collectruns(section, &runs, &count);
  int step = 0;
  itemnumberstep(kFirstItemNumber, kMaxChainItems, static_cast<int>(runs.size()), curviewitemstep(), &step);
  if (!msgok() || step <= 0) {
    if (msgok()) setmsg("UILSPA");
    for (zrun& r : runs) idelitemlist_impl(&r.head);
    return;
  }
  undosavesection(doc, section);
  cleartreenode(section);
  section->left = nullptr;
  section->right = nullptr;
  updateancestors(section);
  int number = kFirstItemNumber;
  for (size_t j = 0; j < runs.size(); ++j, number += step) {
    zitemtree* tree = nullptr;
    treeadditems(doc, runs[j].head, 0, &tree);
    if (tree == nullptr) tree = newtreenode();
    const std::string name = "G" + std::to_string(j + 1);
    addsectionnode(tree, name.c_str(), number, section);
    tree->header->classcode = 1000;
  }
  advancecuritemnum(section);
  undorecordnode(doc, section);
}

}  // namespace

// ---------------------------------------------------------------- verbs

int holesloopmode() {
  const struct {
    int key;
    int mode;
  } modes[] = {{KEY_GRAPHICS, 0}, {KEY_KEEP, 1}, {KEY_LONG, 2}, {KEY_FILL, 7},
               {KEY_EXTEND, 8},   {KEY_CHECK, 10}, {KEY_COORD, 11}};
  for (const auto& m : modes) {
    if (!haskey(m.key)) continue;
    return m.key == KEY_EXTEND && haskey(KEY_REVERSE) ? 9 : m.mode;
  }
  return 3;
}

float holesgaptolerance() {
  if (!haskey(KEY_GAP)) {
    const float d = coresettings != nullptr ? coresettings->followgap : 0.0f;
    return d > 0.005f ? d : 0.005f;
  }
  float gap = 0.0f;
  getkeylength(KEY_GAP, getdocunitscale(), &gap);
  return gap > 0.005f ? gap : 0.005f;
}

void cmdungroup() {
  zenviron cmdsection;
  zitemtree* group = nullptr;
  if (!findcmdgroupfor(VERB_UNGROUP, &cmdsection, &group)) return;
  zsechead* h = group->header;
  if (h->classcode >= 900 && h->classcode <= 999) {
    h->classcode = 1000;
    h->stroke = 0;
  }
  if (h->stroke >= kHoleGroupStroke) {
    splitholegroup(group);
    if (!msgok()) return;
    redrawgroup(group);
    advancecuritemnum(group);
    return;
  }
  if (h->classcode >= 1000 && h->classcode <= 1999) {
    const bool plain = h->classcode == 1000;
    h->classcode = static_cast<int16_t>(h->classcode + 1000);
    if (!(plain && countrefreshitems() == 0)) redrawgroup(group);
  }
}

void cmdungroupall() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const bool all = gwork->parsedcmd.cmdcode == VERB_UNGROUPALL;
  zenviron top;
  initenviron(doc, doc->rootsection, &top);
  if (!hasrefs()) {
    dissolve(doc, doc->rootsection, all, false);
    return;
  }
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &top);
  if (!msgok()) return;
  // The search passes through the sections on the way to each reference
  // (dissolving those that are groups, and under UNGROUPM going no further
  // into one it dissolved) and takes in every referenced section whole.
  std::vector<zitemtree*> done;
  std::vector<zitemtree*> dissolved;
  std::vector<zitemtree*> closed;
  auto contains = [](const std::vector<zitemtree*>& v, const zitemtree* n) {
    return std::find(v.begin(), v.end(), n) != v.end();
  };
  auto insidedissolved = [&](const zitemtree* n) {
    for (zitemtree* p = n->header->parentnode; p != nullptr && p->header != nullptr; p = p->header->parentnode)
      if (contains(dissolved, p)) return true;
    return false;
  };
  for (zselitemref* r = refs; r != nullptr; r = r->next) {
    std::vector<zitemtree*> path;
    for (zitemtree* n = r->env.node; n != nullptr && n != doc->rootsection && n->header != nullptr; n = n->header->parentnode)
      path.push_back(n);
    bool blocked = false;
    for (size_t k = path.size(); k-- > 0 && !blocked;) {
      zitemtree* n = path[k];
      if (!contains(done, n)) {
        done.push_back(n);
        bool descend = true;
        if (dissolveentry(doc, n, all, insidedissolved(n), &descend)) dissolved.push_back(n);
        if (!descend) closed.push_back(n);
      }
      blocked = contains(closed, n);
    }
    if (blocked) continue;
    zselitemref* next = r->next;
    r->next = nullptr;
    forreferenced(r, [&](const zenviron*, zitemtree* n) {
      if (n->header == nullptr || contains(done, n)) return;
      done.push_back(n);
      const bool inside = insidedissolved(n);
      if (n->header->classcode >= 900) dissolved.push_back(n);
      dissolve(doc, n, all, inside);
    });
    r->next = next;
  }
  idelselitemlst_impl(&refs);
}

void cmdregroup() {
  zdoc_tag* doc = getcurdoc();
  if (haskey(KEY_GROUP)) {
    regroupsection(doc);
    return;
  }
  zenviron cmdsection;
  zitemtree* group = nullptr;
  if (!findcmdgroupfor(VERB_REGROUP, &cmdsection, &group)) return;
  zsechead* h = group->header;
  if (h->classcode < 2000 || h->classcode > 2999) return;
  const int16_t c = h->classcode;
  if (h->stroke >= kHoleGroupStroke) {
    // Forming the loops again switches the group back on.
    zenviron env;
    initenviron(cmdsection.document, group, &env);
    formholegroup(&env, 0);
    return;
  }
  h->classcode = static_cast<int16_t>(c - 1000);
  if (c != 2000) redrawgroup(group);
}

void cmdholes() {
  const int modekeys[] = {KEY_SELECTION, KEY_GRAPHICS, KEY_KEEP, KEY_LONG, KEY_NOGROUP,
                          KEY_FILL,      KEY_COORD,    KEY_EXTEND, KEY_CHECK, KEY_BOTTOM};
  bool loopengine = false;
  for (int k : modekeys) loopengine = loopengine || haskey(k);
  int16_t cls = 0;
  if (haskey(KEY_CLASS)) {
    getkeycount(keyslot(KEY_CLASS).firstvalue, &cls);
    if (!msgok()) return;
    cls = static_cast<int16_t>(cls % 1000);
  }
  if (!loopengine) {
    zenviron cmdsection;
    zitemtree* group = nullptr;
    if (!findcmdgroupfor(VERB_HOLES, &cmdsection, &group)) return;
    zenviron env;
    initenviron(cmdsection.document, group, &env);
    undosavesection(cmdsection.document, group);
    formholegroup(&env, cls);
    undorecordnode(cmdsection.document, group);
    return;
  }
  const float tolerance = holesgaptolerance();
  if (!msgok()) return;
  zitem* gaps = nullptr;
  float area = 0.0f, net = 0.0f;
  int32_t open = 0;
  if (haskey(KEY_SELECTION)) {
    zenviron env{};
    getcmdsection(&env, 0);
    zitemtree* tree = nullptr;
    if (msgok()) cmdselectedtree(&env, &tree);
    if (msgok()) {
      // Mode 4 uses the tree up.
      buildloops(4, tolerance, tree, &gaps, &area, &net, &open);
      tree = nullptr;
      // The loops found only show until the next redraw; the design stays.
      while (gaps != nullptr) {
        zitem* next = gaps->next;
        addtempitem(gaps);
        gaps = next;
      }
    }
    if (tree != nullptr) ideletetree_impl(&tree);
    releasedocref(&env);
    return;
  }
  zenviron cmdsection;
  zitemtree* group = nullptr;
  if (!findcmdgroupfor(VERB_HOLES, &cmdsection, &group)) return;
  if (haskey(KEY_BOTTOM)) {
    formbottomholes(group, haskey(KEY_CLASS) ? cls : 1000, tolerance);
    return;
  }
  buildloops(holesloopmode(), tolerance, group, &gaps, &area, &net, &open);
  idelitemlist_impl(&gaps);
}
