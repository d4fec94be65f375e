#include "core/model/namedsection.h"

#include "core/lang/message.h"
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

zitemtree* addnamedsection(const char* name, zitem* items) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    idelitemlist_impl(&items);
    setmsg("UILCUR");
    return nullptr;
  }
  const int number = view->curitem;
  zitemtree* t = nullptr;
  if (items != nullptr && number >= 1 && number <= 30000) treeadditems(doc, items, 0, &t);
  else idelitemlist_impl(&items);
  if (t == nullptr) {
    setmsg("UILEXT");
    return nullptr;
  }
  openundostep(doc);
  addsectionnode(t, name, number, view->workenv.node);
  nextcuritemnum();
  undorecordnode(doc, t);
  return t;
}
