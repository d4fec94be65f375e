// Colour verbs: the colour number or the RGB percentages of CMYK values, and
// the fill and stroke of colour sections (class 1000 + colour; stroke field:
// tens digit filled, units digit the stroke style).
#include <cmath>
#include <string>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/mfg/loopform.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/style/typetables.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/mfg/itemchains.h"
#include "core/model/typefilter.h"
#include <memory>
#include "core/geom/geomtypes.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/vocabids.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/ws/loglayers.h"
#include "core/style/doccolours.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

// Turns colour values into class codes above 1000 and writes them to section headers, either on
// sections already in the design or on new ones built from outlines. The changing verbs gather all
// their targets first, then save, change and record each one for undo. The building verbs form
// loops or chains from the referenced items, open a new subsection and number the pieces into it.
// Failure travels through the message state: a step that sets a message makes its callers stop at
// their next msgok test, so lists and trees must be released on those ways out too.
void cmdcmyk() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount < 4) {
    setmsg("UIDMIS");
    return;
  }
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = cmdvalue(slot.firstvalue + i);
  const zparsedcmd& pc = gwork->parsedcmd;
  const int names = pc.varnamecount;
  // The number of variable names picks the answer. Three or more receive the RGB values; with one
  // or two, the first receives the colour number.
  if (names < 3) {
    deftypesrecord(doc);
    const int colour = igetcmykcolor_impl(doc, v[0], v[1], v[2], v[3]);
    // With no variable named the colour has still been looked up, and its number is simply
    // dropped.
    if (!msgok() || names < 1) return;
    definecmdvars(doc);
    if (msgok()) setrealvar(doc, &pc.varnames[0], 1, static_cast<float>(colour));
    return;
  }
  float rgb[3];
  cmyktorgb(v[0], v[1], v[2], v[3], &rgb[0], &rgb[1], &rgb[2]);
  definecmdvars(doc);
  // The loop stops at the first variable that cannot be set, so that its message stands.
  for (int i = 0; i < 3 && msgok(); ++i) setrealvar(doc, &pc.varnames[i], 1, rgb[i]);
}

namespace {

// A colour section's class is this base plus the colour number, so colour 5 is class 1005. The
// bare base means no colour, and coloursection turns it down.
constexpr int kColourBase = 1000;
// collectpieces turns back at a section of this class, so nothing inside it reaches a group or the
// loose list.
constexpr int kClipImageClass = 992;

// The class must lie from 1001 to 1999 and the stroke field must be above 0. A section whose
// stroke was set to 0 by a removal therefore no longer counts, and later commands pass over it.
bool coloursection(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr || node->kind == TREE_INCLUDE) return false;
  const int c = node->header->classcode;
  return c > kColourBase && c < 2000 && node->header->stroke > 0;
}

// Direct sub-sections of a section (its own members with a header).
void subsections(zitemtree* node, std::vector<zitemtree*>* out) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  // The descent stops at the first header on each branch. Nodes without a header are walked
  // through, while sections deeper inside a listed section are left out.
  for (zitemtree* child : {node->left, node->right}) {
    if (child == nullptr) continue;
    if (child->header != nullptr) out->push_back(child);
    else subsections(child, out);
  }
}

// The colour sections named by the command's item references, each with the
// environment of the section holding it; the references are freed.
struct ztarget {
  zenviron env;
  int number;
  // Still used after the reference list is freed, so it must point at the design's own node and
  // not into that list.
  zitemtree* node;
};

std::vector<ztarget> referencedsections(zdoc_tag* doc) {
  std::vector<ztarget> out;
  zenviron base;
  // The references are resolved from the view's working section if it has one, else from the
  // document's working section, else from the root.
  initenviron(doc, doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection, &base);
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node != nullptr) base = view->workenv;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &base);
  if (!msgok()) {
    // The list may be partly built when reading fails, so it is released here as well.
    idelselitemlst_impl(&refs);
    return out;
  }
  foreachrefnode(refs, [&](const zselitemref& entry, zitemtree*, int number, zitemtree* node) {
    // The environment is copied by value, because the entry it comes from is freed just below.
    if (coloursection(node)) out.push_back(ztarget{entry.env, number, node});
  });
  idelselitemlst_impl(&refs);
  return out;
}

// The remainder gives the same class whether the number comes with or without the base: 7 and 1007
// both become 1007.
int strokecolour(zdoc_tag* doc) { return addcurrentcolor(doc) % kColourBase + kColourBase; }

}  // namespace

// Fill colour of the colour sections among the referenced items: set to the
// colour, or removed when colour is 0.
void setfillcolour(zdoc_tag* doc, int colour, bool set) {
  // All targets are found before the first change, because changing a class or stroke also changes
  // what coloursection answers.
  std::vector<ztarget> targets = referencedsections(doc);
  if (!msgok()) return;
  for (ztarget& t : targets) {
    zsechead* h = t.node->header;
    // Opened inside the loop, so a command that matches no colour section opens no undo step.
    openundostep(doc);
    undosaveitem(doc, &t.env, t.number);
    // Kept from before the change: the field may be zeroed below, and the nested sections are
    // handled by what it was.
    const int parentstroke = h->stroke;
    if (set) {
      // Stroke 10 means filled without a stroke, so the class is the fill colour. At 12 the class
      // holds the stroke colour and must stay; the fill then belongs to the nested sections.
      if (h->stroke == 10) h->classcode = static_cast<int16_t>(colour);
    } else if (h->stroke > 9) {
      // A section that was only filled falls back to 1000, one that also had a stroke to 0.
      h->classcode = static_cast<int16_t>(h->stroke == 10 ? kColourBase : 0);
      h->stroke = 0;
    }
    // A section with a stroke but no fill, 1 to 9, leaves its nested sections alone.
    if (parentstroke > 9) {
      std::vector<zitemtree*> nested;
      subsections(t.node, &nested);
      const int16_t parentclass = t.node->header->classcode;
      for (zitemtree* child : nested) {
        if (!coloursection(child)) continue;
        if (set) {
          child->header->classcode = static_cast<int16_t>(colour);
        } else if (parentstroke == 10) {
          child->header->classcode = kColourBase;
          child->header->stroke = 0;
        } else {
          child->header->classcode = parentclass;
          child->header->stroke = static_cast<int16_t>(parentstroke - 10);
        }
      }
    }
    undorecordenvitem(doc, &t.env, t.number);
  }
}

void cmdchfill() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  int colour = 0;
  if (haskey(KEY_CMYK)) {
    colour = strokecolour(doc);
    if (!msgok()) return;
    // A colour entering the table changes how the whole view draws.
    flagcolourchange(doc);
  }
  // Without CMYK the colour is still 0, which asks for removal. A colour from strokecolour carries
  // the base and so counts as set.
  setfillcolour(doc, colour, colour != 0);
}

void cmdchstroke() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const bool cmyk = haskey(KEY_CMYK);
  const bool style = haskey(KEY_STROKE);
  const bool width = haskey(KEY_SWIDTH);
  int16_t n = 0;
  float w = 0.0f;
  if (style) getkeycount(keyslot(KEY_STROKE).firstvalue, &n);
  if (msgok() && width) getkeylength(KEY_SWIDTH, getdocunitscale(), &w);
  // The keyword values are checked before any section is touched, so a bad style or width leaves
  // every section as it was.
  if (!msgok()) return;
  int colour = 0;
  if (cmyk) {
    colour = strokecolour(doc);
    if (!msgok()) return;
    flagcolourchange(doc);
  }
  // The verb without any of its three keywords takes the stroke away.
  const bool remove = !cmyk && !style && !width;
  std::vector<ztarget> targets = referencedsections(doc);
  if (!msgok()) return;
  for (ztarget& t : targets) {
    zsechead* h = t.node->header;
    if (h->stroke % 10 <= 0) continue;  // fill-only sections keep their fill
    openundostep(doc);
    undosaveitem(doc, &t.env, t.number);
    const int parentstroke = h->stroke;
    if (cmyk) h->classcode = static_cast<int16_t>(colour);
    // The tens digit is kept so that a filled section stays filled: with style 3, stroke 12
    // becomes 13 and stroke 2 becomes 3.
    if (style) h->stroke = static_cast<int16_t>(h->stroke > 10 ? n + 10 : n);
    if (width) h->strokewidth = w;
    if (remove) {
      h->classcode = static_cast<int16_t>(h->stroke > 10 ? 0 : kColourBase);
      h->stroke = 0;
    }
    // A new style or width stays on the section itself; a new colour or a removal goes on to the
    // nested sections.
    if (t.node->header->classcode != kClipImageClass && (remove || cmyk)) {
      std::vector<zitemtree*> nested;
      subsections(t.node, &nested);
      for (zitemtree* child : nested) {
        if (!coloursection(child)) continue;
        if (remove) {
          child->header->classcode = kColourBase;
          child->header->stroke = static_cast<int16_t>(parentstroke <= 10 ? 0 : 10);
          child->header->strokewidth = 0.0f;
        } else if (child->header->stroke > 9 && parentstroke < 10) {
          child->header->classcode = static_cast<int16_t>(colour);
        }
      }
    }
    undorecordenvitem(doc, &t.env, t.number);
  }
}

namespace {

// Outline items of colour sections: rule type 14 (99 stays), class and flag
// 0, and their bridge records shared again.
void markoutlinelist(zitem* list) {
  // Items of other types stay in the list unchanged, since the callers still need its links.
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    zitemhdr* h = ashdr(i);
    if (h->typecode != 99) h->typecode = 14;
    if (i->type == ITEM_BEZIER) {
      asbezier(i)->pointage = 0;
      asbezier(i)->flag = 0;
    } else {
      zlineitem* l = asline(i);
      l->pointage = 0;
      l->bridgeset = 0;
      // The record is copied to a local one first, so setitembridges does not get the pointer the
      // line already holds. A copy with neither bridges nor nicks is passed as null.
      zbridgedata rec{};
      if (l->bridgekind > 0 || l->bridge != nullptr) copybridgedata(l->bridgekind, l->bridge, &rec);
      setitembridges(rec.count > 0 || rec.nickcount > 0 ? &rec : nullptr, i);
    }
  }
}

void markoutlineitems(zitemtree* tree) {
  if (tree == nullptr) return;
  zitem* list = nullptr;
  gettreeitems(tree, &list);
  // The list is not freed here: the caller goes on to form loops from the same tree and relies on
  // these changes being in its items.
  markoutlinelist(list);
}

// The referenced items as a tree (lines, Beziers and sections).
zitemtree* referencedtree(zdoc_tag* doc) {
  zview_tag* view = getcurview();
  zenviron env;
  if (view != nullptr && view->workenv.node != nullptr) env = view->workenv;
  else initenviron(doc, doc->rootsection, &env);
  initselfilter(doc, 0);
  zsearch* search = nullptr;
  if (msgok()) startcmdsearch(&env, &commandfilter, 0, &identitytrans, nullptr, 2, &search);
  zitemtree* tree = nullptr;
  if (msgok() && search != nullptr) treefromsearch(&search, 0, &tree, nullptr);
  // The command filter is shared with the other searches, so it is emptied on success and failure
  // alike.
  idelseldata_impl(&commandfilter);
  return tree;
}

}  // namespace

void cmdgfill() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  const int colour = addcurrentcolor(doc);
  if (!msgok()) return;
  zitemtree* tree = referencedtree(doc);
  if (!msgok()) {
    if (tree != nullptr) ideletetree_impl(&tree);
    return;
  }
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  if (tree != nullptr) {
    markoutlineitems(tree);
    // The tree goes in by address and may come back null, which is why it is tested again before
    // it is deleted. The gaps are not used here and are freed at once.
    formloops(0, 0.254f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  }
  idelitemlist_impl(&gaps);
  if (tree != nullptr) ideletetree_impl(&tree);
  if (!msgok() || loops == nullptr) {
    deletelooplist(&loops);
    // A message left by an earlier step is more exact and is kept; this one is set only when
    // nothing was reported.
    if (msgok()) setmsg("UFKEND");
    return;
  }
  // Opened only once the loops exist, so a failed outline leaves no undo step behind.
  openundostep(doc);
  zitemtree* section = newsubsection("FILL");
  if (section == nullptr || !msgok()) {
    deletelooplist(&loops);
    return;
  }
  putloopstroke(section, 10, static_cast<int16_t>(kColourBase + colour), &loops, count);
  updateancestors(section);
  zview_tag* view = getcurview();
  if (view != nullptr) undorecordenvitem(doc, &view->workenv, section->firstnum);
}

namespace {

// The closed outlines of the working section's rules (item numbers 100 to
// 10100 at its top): outline rule types in plain and colour sections.
zitemtree* outlinetree(zdoc_tag* doc, const zenviron* env) {
  // Besides cuts and printed outlines, the rule types that cut through the
  // board close an outline too.
  zseldata filter;
  specialruletypefilter(&filter, doc);
  // Item numbers written with the command narrow the search; the top level
  // stays within the design layers' numbers either way.
  initselfilter(doc, 0);
  zselitemref* range = nullptr;
  if (msgok() && findselblock(&commandfilter, SELK_ITEMS) != nullptr) {
    // The item ranges typed with the command join the rule type filter, so an item must pass both.
    copyselblockkind(&commandfilter, &filter, SELK_ITEMS);
    zselblock* highest = nullptr;
    for (zselblock* r = findselblock(&filter, SELK_ITEMS); r != nullptr; r = r->nextrange)
      if (highest == nullptr || r->u.i.rangeto > highest->u.i.rangeto) highest = r;
    // The range that reaches furthest is cut back to the design layers: 200 to 20000 becomes 200
    // to 10100.
    if (highest != nullptr && highest->u.i.rangeto > 10100) highest->u.i.rangeto = 10100;
  } else {
    range = makeselitemrefrange(env, 100, 10100);
  }
  // This must come after the copy above, which still reads the command's item ranges.
  idelseldata_impl(&commandfilter);
  if (!msgok()) {
    idelselitemlst_impl(&range);
    idelseldata_impl(&filter);
    return nullptr;
  }
  zsearch* search = nullptr;
  const bool byrange = range != nullptr;
  startsearch(env, &filter, range, byrange ? 0 : 1, &identitytrans, nullptr, byrange ? 2 : 0, &search);
  zitemtree* tree = nullptr;
  if (msgok() && search != nullptr) treefromsearch(&search, 0, &tree, nullptr);
  idelselitemlst_impl(&range);
  idelseldata_impl(&filter);
  return tree;
}

// Takes over the whole list: each item is cut loose and handed to the section, so the caller must
// not free or reuse the list afterwards.
void putnumbered(zdoc_tag* doc, zitem* list, zitemtree* section) {
  int next = kFirstItemNumber;
  numberlistmembers(list, autostepforcount(countlist(list)), &next);
  while (list != nullptr) {
    zitem* item = list;
    // The link is read before it is cleared; the other way round the rest of the list would be
    // lost.
    list = list->next;
    item->next = nullptr;
    zitemtree* result = nullptr;
    additemnode(doc, item, section, &result);
  }
}

}  // namespace

void cmddescolor() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if ((!haskey(KEY_CMYK) && !haskey(KEY_COLOR)) || !haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  // An item already at the ITEMREF place gives way to the new group.
  zenviron oldenv = view->workenv;
  int oldnumber = 0;
  resolveitemref(doc, &oldenv, &oldnumber);
  bool hasold = false;
  if (!msgok()) {
    // A place that cannot be resolved is no error here. It only means that there is no old item to
    // replace.
    clearmsg();
  } else {
    zitemtree* found = nullptr;
    if (oldenv.node != nullptr) finditembynum(oldenv.node, oldnumber, &found);
    hasold = found != nullptr;
  }
  int colour = 0;
  // COLOR wins when both keywords are given, and its number is used as written.
  if (haskey(KEY_COLOR)) {
    int16_t c = 0;
    getkeycount(keyslot(KEY_COLOR).firstvalue, &c);
    colour = c;
  } else {
    colour = addcurrentcolor(doc);
  }
  if (!msgok()) return;
  flagcolourchange(doc);
  zitemtree* tree = outlinetree(doc, &view->workenv);
  if (!msgok()) {
    if (tree != nullptr) ideletetree_impl(&tree);
    return;
  }
  if (tree == nullptr || treenodeempty(tree)) {
    if (tree != nullptr) ideletetree_impl(&tree);
    setmsg("WILNON");
    return;
  }
  markoutlineitems(tree);
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  formloops(0, 0.25f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  if (tree != nullptr) ideletetree_impl(&tree);
  // Loops alone are not enough here: a nonzero open count refuses the command as well.
  if (!msgok() || loops == nullptr || open != 0) {
    deletelooplist(&loops);
    if (msgok()) setmsg("UKFEND");
    return;
  }
  openundostep(doc);
  if (hasold) {
    // The old item goes only now, after the loops have formed, so a failed outline leaves it in
    // place. It is saved first so that undo can bring it back.
    undosaveitem(doc, &oldenv, oldnumber);
    deleteitembynum(oldenv.node, oldnumber);
  }
  // Each outer loop with the holes after it is one area.
  mergeloopgroups(loops);
  std::vector<zitem*> areas;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    // A loop held as a tree is flattened into a plain item list, so that both forms continue in
    // the same way.
    if (r->tree != nullptr) {
      gettreeitems(r->tree, &r->items);
      releasetree(&r->tree);
    }
    if (r->items != nullptr) areas.push_back(r->items);
    // The items now belong to areas. Without clearing this pointer, deleting the loop records
    // below could free them too.
    r->items = nullptr;
  }
  ikillhseclist_impl(&loops);
  zitemtree* group = newsubsection("BG");
  if (group == nullptr || !msgok()) {
    // No section has taken the areas yet, so they are freed here.
    for (zitem*& a : areas) idelitemlist_impl(&a);
    return;
  }
  const int16_t colourclass = static_cast<int16_t>(kColourBase + colour);
  // One area sits directly in the group, which then carries the colour itself. Several get a
  // coloured section each, P1, P2, P3 with the numbers 100, 110, 120.
  if (areas.size() == 1) {
    putnumbered(doc, areas[0], group);
    group->header->classcode = colourclass;
    group->header->stroke = 10;
  } else {
    for (size_t k = 0; k < areas.size(); ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "P%d", static_cast<int>(k + 1));
      zitemtree* part = addlayersection(group, name, 100 + 10 * static_cast<int>(k), colourclass);
      part->header->stroke = 10;
      putnumbered(doc, areas[k], part);
      updateancestors(part);
    }
    // The base class keeps the group from being a colour section itself; the colour sits on its
    // parts.
    group->header->classcode = kColourBase;
  }
  updateancestors(group);
  // The rule types and fonts follow the colour table, as after RECOLOR.
  refreshtypetables(doc);
  undorecordenvitem(doc, &view->workenv, group->firstnum);
}

namespace {

constexpr float kDefaultStrokeWidth = 0.35277778f;

// The item list holds copies and belongs to the group until putnumbered takes it. A fill class of
// 0 means that no fill was found.
struct zcolourgroup {
  int fillclass = 0;
  int strokeclass = 0;
  int stroke = 0;
  zitem* items = nullptr;
};

// Lines and Bezier curves of a node into the open group, or loose when no
// group is open; a colour section met outside a group opens one, which
// closes again when the walk leaves that section.
void collectpieces(zitemtree* node, zcolourgroup* group, std::vector<zcolourgroup>* groups, zitem** loose) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* i = node->item;
    if (i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER)) {
      // A copy is taken, so the new section never shares items with the design it was built from.
      zitem* copy = icopyitem_impl(i);
      copy->next = nullptr;
      appenditem(group != nullptr ? &group->items : loose, copy);
    }
    return;
  }
  if (node->header != nullptr && node->kind == TREE_INCLUDE) return;
  if (node->header != nullptr && node->header->classcode == kClipImageClass) return;
  if (node->header != nullptr && coloursection(node)) {
    if (group == nullptr) {
      zcolourgroup g;
      g.stroke = node->header->stroke;
      if (g.stroke > 9) g.fillclass = node->header->classcode;
      if (g.stroke % 10 > 0) g.strokeclass = node->header->classcode;
      collectpieces(node->left, &g, groups, loose);
      collectpieces(node->right, &g, groups, loose);
      // Pushed after both branches were walked, because the vector stores a copy and would miss
      // items added later. A group without pieces is dropped.
      if (g.items != nullptr) groups->push_back(g);
      return;
    }
    // A filled section inside a filled one gives the fill colour. With class 1003 and stroke 12
    // outside and class 1007 and stroke 20 inside, the fill class goes from 1003 to 1007 while the
    // stroke class stays 1003.
    if (group->stroke > 9 && node->header->stroke > 9) group->fillclass = node->header->classcode;
  }
  collectpieces(node->left, group, groups, loose);
  collectpieces(node->right, group, groups, loose);
}

// Colour groups and loose lines of the referenced items.
int collectcolourpieces(zdoc_tag* doc, std::vector<zcolourgroup>* groups, zitem** loose) {
  zview_tag* view = getcurview();
  zenviron base;
  if (view != nullptr && view->workenv.node != nullptr) base = view->workenv;
  else initenviron(doc, doc->rootsection, &base);
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &base);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return 0;
  }
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    if (r->env.node == nullptr) continue;
    for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      // One below the range, so that the first search can return the item numbered exactly at its
      // start.
      int n = range->from - 1;
      int next = 0;
      // The test that the number grew keeps the walk from looping on one item.
      while (nextitemnumafter(r->env.node, n, &next) != 0 && next > n && next <= range->to) {
        zitemtree* node = nullptr;
        finditembynum(r->env.node, next, &node);
        n = next;
        if (node != nullptr) collectpieces(node, nullptr, groups, loose);
      }
    }
  }
  idelselitemlst_impl(&refs);
  markoutlinelist(*loose);
  return static_cast<int>(groups->size());
}

zitemtree* strokesection(zdoc_tag* doc, zitemtree* parent, int k, int number, int16_t classcode, int stroke,
                         float width) {
  char name[16];
  std::snprintf(name, sizeof name, "S%d", k);
  zitemtree* s = addlayersection(parent, name, number, classcode);
  s->header->stroke = static_cast<int16_t>(stroke);
  s->header->strokewidth = width;
  (void)doc;
  return s;
}

}  // namespace

void cmdgstroke() {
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
  int16_t style = 1;
  float width = kDefaultStrokeWidth;
  if (haskey(KEY_STROKE)) getkeycount(keyslot(KEY_STROKE).firstvalue, &style);
  if (msgok() && haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, getdocunitscale(), &width);
  if (!msgok()) return;
  // This class already includes the base, so it goes into the headers as it is.
  const int16_t colour = static_cast<int16_t>(strokecolour(doc));
  if (!msgok()) return;
  std::vector<zcolourgroup> groups;
  zitem* loose = nullptr;
  collectcolourpieces(doc, &groups, &loose);
  zitemgroup* chains = nullptr;
  if (msgok() && loose != nullptr) {
    // The chains take the loose items over. The list is freed only on the other branch, where no
    // chains are made.
    chains = makeitemchains(nullptr, 1, loose);
  } else {
    idelitemlist_impl(&loose);
  }
  int chaincount = 0;
  for (zitemgroup* c = chains; c != nullptr; c = c->next) ++chaincount;
  // For the ways out before any piece is placed: it frees the groups' items and the chains with
  // theirs.
  auto release = [&]() {
    for (zcolourgroup& g : groups) idelitemlist_impl(&g.items);
    while (chains != nullptr) {
      zitemgroup* c = chains;
      chains = c->next;
      idelitemlist_impl(&c->items);
      freeitemgroup(&c);
    }
  };
  if (!msgok() || (groups.empty() && chaincount == 0)) {
    release();
    if (msgok()) setmsg("WILNON");
    return;
  }
  int step = 0;
  // Groups and chains share one number series, so the step is worked out for their sum. With a
  // step of 100 the sections are 100, 200, 300.
  itemnumberstep(100, 29900, static_cast<int>(groups.size()) + chaincount, 100, &step);
  if (!msgok() || step <= 0) {
    release();
    return;
  }
  openundostep(doc);
  zitemtree* st = newsubsection("ST");
  if (st == nullptr || !msgok()) {
    release();
    return;
  }
  int k = 0;
  for (zcolourgroup& g : groups) {
    ++k;
    const bool filled = g.stroke > 9;
    // A header holds one colour, so a filled group needs two sections: the outer one with the
    // stroke colour and, for style 1, stroke 11, and P1 inside it with the fill colour.
    zitemtree* s = strokesection(doc, st, k, 100 + (k - 1) * step, colour, style + (filled ? 10 : 0), width);
    if (filled) {
      zitemtree* p1 = addlayersection(s, "P1", 100, static_cast<int16_t>(g.fillclass));
      // Filled, with no stroke of its own: the units digit 0 makes CHSTROKE handling pass over it
      // when it is referenced directly.
      p1->header->stroke = 20;
      putnumbered(doc, g.items, p1);
      updateancestors(p1);
    } else {
      putnumbered(doc, g.items, s);
    }
    // putnumbered has taken the items, so the group must not hold on to them.
    g.items = nullptr;
    updateancestors(s);
  }
  while (chains != nullptr) {
    zitemgroup* c = chains;
    // The next chain is read before this one is freed at the end of the round.
    chains = c->next;
    ++k;
    zitemtree* s = strokesection(doc, st, k, 100 + (k - 1) * step, colour, style, width);
    putnumbered(doc, c->items, s);
    c->items = nullptr;
    freeitemgroup(&c);
    updateancestors(s);
  }
  // Last, after the inner sections were updated, since the outer one builds on what they report.
  updateancestors(st);
  undorecordenvitem(doc, &view->workenv, st->firstnum);
}
