// OUTLNTEXT: the outline geometry of text turned into cut (or etched)
// character sections.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/etching.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

constexpr int16_t kOutlineClass = 1000;
// collectlines gives this code to its copies; in etched groups the code of the text's layer takes
// its place later.
constexpr int16_t kCharacterCode = 14;

struct zgroup {
  zitem* items = nullptr;
};

// Puts a line or curve under a new type code and resets its pointage to 0. A curve also loses its
// flag, while a line gets its bridges set afresh. Items of other types change nothing but their
// code.
void cutrule(zitem* item, int code) {
  zitemhdr* h = ashdr(item);
  h->typecode = static_cast<int16_t>(code);
  if (item->type == ITEM_BEZIER) {
    asbezier(item)->pointage = 0;
    asbezier(item)->flag = 0;
    return;
  }
  if (item->type != ITEM_LINE) return;
  zlineitem* l = asline(item);
  l->pointage = 0;
  zbridgedata rec{};
  // The bridge data goes into a local record first, so that it is handed back from there and not
  // from the line's own storage. A record with neither bridges nor nicks is passed on as null.
  if (l->bridgekind > 0 || l->bridge != nullptr) copybridgedata(l->bridgekind, l->bridge, &rec);
  l->bridgeset = 0;
  setitembridges(rec.count > 0 || rec.nickcount > 0 ? &rec : nullptr, item);
}

// Appends copies of the lines and curves below a node to the list, left branch before right, so
// they come in tree order. The originals stay untouched and the caller owns the copies. Nested
// sections are entered, includes are not, and items of code 99 are left out.
void collectlines(zitemtree* node, zitem** list) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* i = node->item;
    if (i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER) && ashdr(i)->typecode != 99) {
      zitem* copy = icopyitem_impl(i);
      copy->next = nullptr;
      cutrule(copy, kCharacterCode);
      appenditem(list, copy);
    }
    return;
  }
  if (node->kind == TREE_INCLUDE) return;
  collectlines(node->left, list);
  collectlines(node->right, list);
}

// Finds the text below a node. The size is overwritten at each text, so the last one met counts,
// whereas the section is stored once and stays that of the first text.
void textsizes(zitemtree* node, float* size, zitemtree** first, zitemtree* section) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* i = node->item;
    if (i != nullptr && i->type == ITEM_TEXT) {
      *size = astext(i)->cell.size;
      if (*first == nullptr) *first = section;
    }
    return;
  }
  if (node->kind == TREE_INCLUDE) return;
  // A node with a header becomes the section reported for the texts below it.
  zitemtree* inner = node->header != nullptr ? node : section;
  textsizes(node->left, size, first, inner);
  textsizes(node->right, size, first, inner);
}

// Takes over the list: its members are numbered while still chained, then unlinked one by one and
// added to the section. The caller must drop its own pointer afterwards.
void putnumbered(zdoc_tag* doc, zitem* list, zitemtree* section) {
  int next = kFirstItemNumber;
  numberlistmembers(list, autostepforcount(countlist(list)), &next);
  while (list != nullptr) {
    zitem* item = list;
    list = list->next;
    item->next = nullptr;
    zitemtree* result = nullptr;
    additemnode(doc, item, section, &result);
  }
}

}  // namespace

int etchcodeoflayer(const zitemtree* node) {
  // The top-level layer above the node.
  const zitemtree* layer = nullptr;
  // Climbs from section to section and stops at the one without a parent node, so the layer ends
  // as the last section below the root. Text in a section inside DIE gives DIE; text directly in
  // the root gives no layer and code 18.
  for (const zitemtree* n = node; n != nullptr;) {
    while (n != nullptr && n->header == nullptr) n = n->parent;
    if (n == nullptr || n->header->parentnode == nullptr) break;
    layer = n;
    n = n->header->parentnode;
  }
  if (layer == nullptr) return 18;
  // Names are compared over all ten characters: "FSTRIP 2" is no FSTRIP.
  std::string name(layer->header->name, strnlen(layer->header->name, 10));
  // Cuts the blank padding. For a name of blanks alone the search gives npos, which plus one is 0,
  // so the name becomes empty.
  name.erase(name.find_last_not_of(' ') + 1);
  if (name == "DIE") return 18;
  if (name == "FSTRIP") return 178;
  if (name == "MSTRIP") return 193;
  if (name == "GUILL") return 197;
  if (name == "BLANK") return 201;
  // Class 9 counts only after the names above have failed: a layer named DIE with class 9 still
  // gives 18.
  if (name == "COUNTER" || layer->header->classcode == 9) return 107;
  return 18;
}

// Works on copies throughout: it gathers the referenced lines, turns them into centre lines when
// etching, and only then opens an undo step and builds the "OT" section.
void cmdoutlntext() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (keyslot(kFreeValuesKey).valuecount + keyslot(kFreeValuesKey).textcount == 0 || !haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  const bool etched = haskey(KEY_MIDPT);
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return;
  }
  // Each referenced section starts a character group; lines referenced on
  // their own go directly into the result.
  std::vector<zgroup> groups;
  zitem* loose = nullptr;
  float size = 0.0f;
  zitemtree* textlayer = nullptr;
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    if (r->env.node == nullptr) continue;
    for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      int n = range->from - 1;
      int next = 0;
      // Steps through the numbers that exist in the range. With items 100, 250 and 400 and a range
      // of 100 to 300, n starts at 99, takes 100 and 250, and stops at 400. The test next > n ends
      // the loop if the number does not advance.
      while (nextitemnumafter(r->env.node, n, &next) != 0 && next > n && next <= range->to) {
        zitemtree* node = nullptr;
        finditembynum(r->env.node, next, &node);
        // Advanced before the null test, so that skipping a missing node cannot meet the same
        // number again.
        n = next;
        if (node == nullptr) continue;
        if (etched) textsizes(node, &size, &textlayer, r->env.node);
        if (node->header != nullptr && node->kind != TREE_INCLUDE) {
          zgroup g;
          collectlines(node->left, &g.items);
          collectlines(node->right, &g.items);
          groups.push_back(g);
        } else {
          // A line after a section joins that section's group.
          collectlines(node, groups.empty() ? &loose : &groups.back().items);
        }
      }
    }
  }
  idelselitemlst_impl(&refs);
  auto release = [&]() {
    for (zgroup& g : groups) idelitemlist_impl(&g.items);
    idelitemlist_impl(&loose);
  };
  // Character groups exist only when the collected items begin with a
  // section: lines met before the first one put everything into "OT".
  if (loose != nullptr && !groups.empty()) {
    for (zgroup& g : groups) {
      iappitemlist_impl(g.items, &loose);
      g.items = nullptr;
    }
    groups.clear();
  }
  bool any = loose != nullptr;
  for (const zgroup& g : groups) any = any || g.items != nullptr;
  if (!any) {
    release();
    return;
  }
  // Text of size 10 gives a distance of 0.8.
  const float distance = 0.08f * size;
  const int etchcode = textlayer != nullptr ? etchcodeoflayer(textlayer) : 18;
  // Etched groups are made before anything is placed, so that a failure
  // leaves the design as it was.
  if (etched) {
    for (zgroup& g : groups) {
      zitem* outline = centrelinepath(g.items, distance);
      idelitemlist_impl(&g.items);
      if (!msgok()) {
        idelitemlist_impl(&outline);
        release();
        return;
      }
      for (zitem* i = outline; i != nullptr; i = i->next) cutrule(i, etchcode);
      g.items = outline;
    }
  }
  openundostep(doc);
  zitemtree* ot = newsubsection("OT");
  if (ot == nullptr || !msgok()) {
    release();
    return;
  }
  ot->header->classcode = kOutlineClass;
  int k = 0;
  int step = 100;
  if (!groups.empty()) itemnumberstep(100, 29900, static_cast<int>(groups.size()), 100, &step);
  if (!msgok() || step <= 0) {
    release();
    return;
  }
  if (loose != nullptr) {
    putnumbered(doc, loose, ot);
    loose = nullptr;
  }
  for (zgroup& g : groups) {
    if (g.items == nullptr) continue;
    // Counts just the groups that hold something, so names and numbers run without gaps: with a
    // step of 100, CH1 gets 100, CH2 200 and CH3 300.
    ++k;
    char name[16];
    std::snprintf(name, sizeof name, etched ? "ETCH%d" : "CH%d", k);
    zitemtree* ch = addlayersection(ot, name, 100 + (k - 1) * step, kOutlineClass);
    putnumbered(doc, g.items, ch);
    g.items = nullptr;
    updateancestors(ch);
  }
  updateancestors(ot);
  undorecordenvitem(doc, &view->workenv, ot->firstnum);
}
