/*
 * Turns an item chain into a tree, hangs it as a named section into the view's working section and
 * records it for undo. The chain is used up on every path, freed on failure or moved into the
 * tree, so the caller must not touch it afterwards. The checks come before openundostep, so a
 * refused call opens no undo step.
 */
#include "core/model/namedsection.h"

#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

zitemtree* addnamedsection(int ignoreitemkey, const char* name, zitem* items, int16_t classcode, int renumber) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    idelitemlist_impl(&items);
    setmsg("UILCUR");
    return nullptr;
  }
  int number = view->curitem;
  if (ignoreitemkey == 0 && haskey(KEY_ITEM)) {
    int16_t n = 0, step = 0;
    getkeyitemnum(KEY_ITEM, &n, doc->unitscale, &step);
    if (!msgok()) {
      idelitemlist_impl(&items);
      return nullptr;
    }
    number = n;
  }
  // A taken number would give two items of one number in the section.
  const bool free = number >= 1 && number <= 30000 && nextitemnum(view->workenv.node, number, nullptr) != number;
  zitemtree* t = nullptr;
  if (items != nullptr && free) {
    // Step 0 lets treeadditems choose the numbering; both builders take over the chain, so it is
    // not freed here.
    if (renumber != 0) treeadditems(doc, items, 0, &t);
    else treefromchain(doc, items, &t);
  } else {
    idelitemlist_impl(&items);
  }
  if (t == nullptr) {
    setmsg("UILEXT");
    return nullptr;
  }
  openundostep(doc);
  addsectionnode(t, name, number, view->workenv.node);
  t->header->classcode = classcode;
  // The view is set to the number just used before moving on, because that number may have come
  // from the keyword.
  view->curitem = static_cast<uint16_t>(number);
  nextcuritemnum();
  undorecordnode(doc, t);
  return t;
}
