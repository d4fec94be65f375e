// The verbs TIFFREAD, VECTORise and SMOOTH.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/outlinefit.h"
#include "core/graphics/images.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/sellist.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/handlers.h"
#include "korvid/rasterimages.h"
#include "korvid/refresh.h"
#include "korvid/vectorise.h"

namespace {

// The fallback also serves a keyword that was given without a value. Callers test msgok() once
// after reading their values.
float keyreal(int k, float fallback) {
  const zkeyslot& slot = keyslot(k);
  if (slot.valuecount < 1) return fallback;
  return cmdvalue(slot.firstvalue);
}

// Chains of consecutive items whose end meets the next start.
std::vector<zitem*> cutchains(zitem* items) {
  // Takes the list apart: next is read and cleared before an item joins a chain. Only two lines in
  // a row are compared, with 0.005 allowed in x and in y: after an end at 10 a start at 10.004
  // continues the chain, one at 10.01 begins a new one. Items of other types stay in the current
  // chain.
  std::vector<zitem*> chains;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i = items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (tail != nullptr && tail->type == ITEM_LINE && i->type == ITEM_LINE) {
      const zgeomline& a = asline(tail)->geom;
      const zgeomline& b = asline(i)->geom;
      if (std::fabs(a.endx - b.startx) > 0.005f || std::fabs(a.endy - b.starty) > 0.005f) {
        chains.push_back(head);
        head = tail = nullptr;
      }
    }
    appenditemtail(i, &head, &tail);
    i = next;
  }
  if (head != nullptr) chains.push_back(head);
  return chains;
}

}  // namespace

void cmdtiffread() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || (doc->loaded & 0xFF) == 0 || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  char name[260] = {0};
  getfirsttext260(name);
  if (!msgok()) return;
  if (name[0] == '\0') {
    setmsg("UIFMIS");
    return;
  }
  char code[7] = "      ";
  int centimetres = 0;
  // The file is read before the undo step is opened, so a file that cannot be read leaves the
  // document and its undo steps alone. On failure code holds the reason.
  zimageitem* image = readtiff(name, code, &centimetres);
  if (image == nullptr) {
    setmsg(code);
    return;
  }
  openundostep(doc);
  if (haskey(KEY_ITEMREF)) {
    zenviron env;
    int number = 0;
    resolveitemref(doc, &env, &number);
    if (!msgok() || number <= 0) {
      if (msgok()) setmsg("UIDMIS");
      // The image belongs to no section yet, so it is disposed of here: first its image reference,
      // then the item itself.
      releaseimageref(image);
      zitem* item = image;
      ideleteitem_impl(&item);
      return;
    }
    // The old item is saved before the replacement and the new one recorded after it. The image
    // takes over the old number and so stands in the same place of the section.
    undosaveitem(doc, &env, number);
    image->itemnum = static_cast<uint16_t>(number);
    replaceitem(image, &env);
    undorecordenvitem(doc, &env, number);
    return;
  }
  zitemtree* placed = additematcurrent(1, nullptr, image, 0, 0);
  // The image went in with number 0, so the number to record is read back from the item after the
  // adding.
  if (placed != nullptr && msgok()) undorecordcuritem(doc, image->itemnum);
}

void cmdvectorise() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xFF) == 0) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& refs = keyslot(kFreeValuesKey);
  if (refs.textcount < 1 || refs.valuecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  // found has to be released on every way out from here on, after failures of getkeysecref too.
  zitem* found = nullptr;
  zenviron env;
  getkeysecref(refs.firstvalue, refs.firsttext, false, &found, &env);
  if (!msgok()) {
    idelitemlist_impl(&found);
    return;
  }
  if (found == nullptr || found->type != ITEM_IMAGE) {
    idelitemlist_impl(&found);
    setmsg("UILDAT");
    return;
  }
  int16_t colour = 0;
  if (haskey(KEY_COLOR)) getkeyinteger(KEY_COLOR, &colour);
  const float level = keyreal(KEY_LEVEL, 0.0f);
  const float gap = keyreal(KEY_GAP, 2.0f);
  const float size = keyreal(KEY_SIZE, 8.0f);
  const float rotate = keyreal(KEY_ROTATE, 0.0f);
  if (!msgok()) {
    idelitemlist_impl(&found);
    return;
  }
  const bool arcs = vectorisearcs(haskey(KEY_ARC), haskey(KEY_GAP), gap);
  zitem* items = vectoriseimage(asimage(found), colour, level, arcs ? 1 : 0, gap, size, rotate);
  idelitemlist_impl(&found);
  if (!msgok()) {
    idelitemlist_impl(&items);
    return;
  }
  // The section VEC is made only once the vectorising has succeeded, so a failure there leaves no
  // empty section behind.
  zitemtree* vec = newsubsection("VEC");
  if (vec == nullptr || !msgok()) {
    idelitemlist_impl(&items);
    return;
  }
  std::vector<zitem*> chains = cutchains(items);
  int step = 100;
  // The chains share the numbers from 100 to 29900. With a step of 100 the sections L1, L2 and L3
  // get 100, 200 and 300. A message from the step calculation is dropped below, and a step of 0 or
  // less becomes 100.
  if (!chains.empty()) itemnumberstep(100, 29900, static_cast<int>(chains.size()), 100, &step);
  if (step <= 0) step = 100;
  clearmsg();
  int number = 100;
  for (size_t k = 0; k < chains.size(); ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "L%d", static_cast<int>(k) + 1);
    zitemtree* tree = nullptr;
    treeadditems(doc, chains[k], 0, &tree);
    // Without a tree from the items, an empty inner node stands in, because addsectionnode needs a
    // node to name and number.
    if (tree == nullptr) {
      tree = newtreenode();
      tree->kind = TREE_INNER;
    }
    addsectionnode(tree, name, number, vec);
    number += step;
  }
  openundostep(doc);
  undorecordnode(doc, vec);
}

namespace {

// The sections below node (itself included) that hold no sub-sections of
// their own, each once.
void leafsections(zitemtree* node, std::vector<zitemtree*>* out) {
  // Entries without a header and includes do not count as sub-sections, so a node holding nothing
  // else is itself a leaf. The search through out matters when a section and its parent are both
  // selected: the section would otherwise be simplified twice.
  bool inner = false;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
    inner = true;
    leafsections(n, out);
  });
  if (inner) return;
  for (zitemtree* n : *out)
    if (n == node) return;
  out->push_back(node);
}

// Without references: every selected section that holds no sub-sections
// has all its lines and arcs simplified; a selected section that holds
// sub-sections passes the selection on to them.
void smoothselected(zdoc_tag* doc, float gap) {
  std::vector<zitemtree*> selected;
  selectedsections(&selected);
  std::vector<zitemtree*> sections;
  for (zitemtree* n : selected) leafsections(n, &sections);
  // One command, one step to undo.
  if (!sections.empty()) openundostep(doc);
  for (zitemtree* section : sections) {
    if (!msgok()) break;
    zenviron env;
    initenviron(doc, section, &env);
    // The range is saved before the change and recorded after it. The refresh area grows on both
    // sides of the simplification, so that the old lines are wiped and the new ones drawn. A
    // failure stops the loop, and sections finished earlier stay simplified.
    undosaverangein(&env, doc, section, 0, kWholeSectionTo);
    if (!msgok()) break;
    growrefreshbynode(&env);
    simplifysection(doc, gap, section, false);
    if (!msgok()) break;
    growrefreshbynode(&env);
    undorecordrangein(&env, doc, section, 0, kWholeSectionTo);
  }
}

}  // namespace

void cmdsmooth() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || (doc->loaded & 0xFF) == 0 || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // The unit scale applies to a given GAP and to the default alike: GAP 2 at a unitscale of 25.4
  // becomes 50.8.
  const float gap = keyreal(KEY_GAP, 0.42333335f) * doc->unitscale;
  if (!msgok()) return;
  if (keyslot(kFreeValuesKey).textcount < 1) {
    smoothselected(doc, gap);
    return;
  }
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, nullptr);
  if (!msgok()) return;
  // Each range is simplified on copies first: a range whose simplification
  // fails stays as it was.
  for (zselitemref* r = refs; r != nullptr && msgok(); r = r->next) {
    for (const zitemrangenode* range = r->ranges; range != nullptr && msgok(); range = range->next) {
      zitem* copies = nullptr;
      copysnapitems(doc, r->env.node, range->from, range->to, false, &copies);
      zitem* lines = nullptr;
      std::vector<int> numbers;
      // Only the copied lines are simplified. Copies of other items are freed at once while their
      // originals stay in the section, and numbers remembers which originals the new lines will
      // replace.
      for (zitem* i = copies; i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        if (i->type == ITEM_LINE) {
          numbers.push_back(getitemnumber(i));
          appenditem(&lines, i);
        } else {
          freesnapitems(doc, &i);
        }
        i = next;
      }
      if (lines == nullptr) continue;
      zfitrec rec{};
      initfitrec(&rec);
      // rec holds the list from here on. The result is read from rec.items, as lines may no longer
      // be its head.
      rec.items = lines;
      simplifylist(gap, &rec);
      if (!msgok()) {
        idelitemlist_impl(&rec.items);
        break;
      }
      openundostep(doc);
      undosaverange(doc, &r->env, range->from, range->to);
      // The old lines go before the free numbers are measured; otherwise nextitemnum would stop at
      // one of them and leave too little room for the new ones.
      for (int n : numbers) deleteitembynum(r->env.node, n);
      int count = 0;
      for (const zitem* i = rec.items; i != nullptr; i = i->next) ++count;
      int step = 0;
      itemnumberstep(range->from, nextitemnum(r->env.node, range->from + 1, nullptr), count, 100, &step);
      clearmsg();
      if (step <= 0) step = 1;
      int number = range->from;
      for (zitem* i = rec.items; i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        asline(i)->itemnum = static_cast<uint16_t>(number);
        number += step;
        additemnode(doc, i, r->env.node, nullptr);
        i = next;
      }
      // number already stands one step past the last line: from 100 with step 50, three lines get
      // 100, 150 and 200, number ends at 250, and the range recorded is 100 to 200.
      undorecordrange(doc, &r->env, range->from, number - step);
    }
  }
  idelselitemlst_impl(&refs);
}
