// EXPANDSP: runs of special rules replaced by their plain geometry.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/geom/points.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/specialrules.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

// Finds the runs of special rules among the referenced items and puts a section of plain items in
// the place of each run. The references are first gathered into a flat list in reference order.
// The command then walks that list once, growing a run while the code, the section and the end
// points agree, and hands each finished run to the expansion, which opens its own undo step.
constexpr float kJoinTolerance = 0.005f;

struct zfound {
  zenviron env;
  int number;
  zitem* item;
};

// Only lines and Beziers with a type code from 41 to 79, both included, count; a null item is
// simply not special.
bool specialrule(const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return false;
  const int code = ashdr(const_cast<zitem*>(item))->typecode;
  return code >= 41 && code <= 79;
}

int codeof(const zitem* item) { return ashdr(const_cast<zitem*>(item))->typecode; }

// The referenced leaf items in reference order.
std::vector<zfound> referenceditems(zdoc_tag* doc) {
  std::vector<zfound> out;
  zview_tag* view = getcurview();
  zenviron base;
  // References are resolved from the view's working section when it has one, otherwise from the
  // root section of the document.
  if (view != nullptr && view->workenv.node != nullptr) base = view->workenv;
  else initenviron(doc, doc->rootsection, &base);
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &base);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return out;
  }
  foreachrefnode(refs, [&](const zselitemref& entry, zitemtree*, int number, zitemtree* node) {
    if (node->kind == TREE_LEAF && node->item != nullptr) out.push_back(zfound{entry.env, number, node->item});
  });
  idelselitemlst_impl(&refs);
  return out;
}

void expandrun(zdoc_tag* doc, const std::vector<zfound>& run) {
  zitem* copies = nullptr;
  // The copies must be made before the loop below deletes the originals, because the expansion
  // works on them afterwards.
  for (const zfound& f : run) {
    zitem* copy = icopyitem_impl(f.item);
    copy->next = nullptr;
    appenditem(&copies, copy);
  }
  const zenviron env = run.front().env;
  const int first = run.front().number;
  openundostep(doc);
  for (const zfound& f : run) {
    // The undo record, the congruence update and the hint all need the item still in place, so the
    // deletion comes last.
    undosaveitem(doc, &f.env, f.number);
    if (doc->congruencecount > 0) congruenceitem(doc, &f.env, f.number);
    hintitem(f.item, &f.env);
    deleteitembynum(f.env.node, f.number);
    if (!msgok()) {
      idelitemlist_impl(&copies);
      return;
    }
  }
  zitem* plain = expandrulelist(doc, false, copies);
  if (!msgok() || plain == nullptr) {
    idelitemlist_impl(&plain);
    return;
  }
  char name[16];
  // A run starting at item 120 becomes section SP120 and also takes over number 120 in the parent.
  std::snprintf(name, sizeof name, "SP%d", first);
  zitemtree* section = addlayersection(env.node, name, first, 0);
  int next = kFirstItemNumber;
  numberlistmembers(plain, autostepforcount(countlist(plain)), &next);
  while (plain != nullptr) {
    zitem* item = plain;
    // The link is read before it is cleared, since the item joins the section as a single node.
    plain = plain->next;
    item->next = nullptr;
    zitemtree* result = nullptr;
    additemnode(doc, item, section, &result);
  }
  updateancestors(section);
  undorecordenvitem(doc, &env, first);
}

}  // namespace

void cmdexpandsp() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const std::vector<zfound> items = referenceditems(doc);
  if (!msgok()) return;
  size_t k = 0;
  while (k < items.size() && msgok()) {
    if (!specialrule(items[k].item)) {
      ++k;
      continue;
    }
    std::vector<zfound> run{items[k]};
    zcoord_tag s{}, end{};
    itemendpts(items[k].item, &s, &end);
    ++k;
    while (k < items.size()) {
      // An item that ends the run is not consumed; the outer loop looks at it again as a possible
      // start of the next run.
      const zfound& f = items[k];
      // A Bezier of the rule runs on from a line of it, and the other way.
      if (!specialrule(f.item) || codeof(f.item) != codeof(run.front().item) || f.env.node != run.front().env.node)
        break;
      zcoord_tag fs{}, fe{};
      itemendpts(f.item, &fs, &fe);
      // Only a start lying on the previous end continues the run. With the end at x = 10, a start
      // at 10.004 joins and one at 10.006 does not.
      if (std::fabs(fs.x - end.x) > kJoinTolerance || std::fabs(fs.y - end.y) > kJoinTolerance) break;
      run.push_back(f);
      end = fe;
      ++k;
    }
    expandrun(doc, run);
  }
}
