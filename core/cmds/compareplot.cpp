// COMPPLOT: copies of the lines of this or another design, put on the view as
// comparison lines drawn over the design. The design itself is not touched.
#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The pair of a keyword's two whole numbers; the second is read only when
// the first was good and is 0 when it is not given.
void readpair(int k, int16_t* a, int16_t* b) {
  const zkeyslot& slot = keyslot(k);
  getkeyint(slot.firstvalue, a);
  if (!msgok()) return;
  if (slot.valuecount > 1) getkeyint(slot.firstvalue + 1, b);
}

}  // namespace

void cmdcompplot() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  idelitemlist_impl(&view->comparelines);
  view->comparepair[0] = 0;
  view->comparepair[1] = 0;
  if (haskey(KEY_SELECTION)) return;
  int16_t a = 0, b = 0;
  if (haskey(KEY_OFFSET)) readpair(KEY_OFFSET, &a, &b);
  else if (haskey(KEY_OFFSET2)) readpair(KEY_OFFSET2, &a, &b);
  if (!msgok()) return;
  view->comparepair[0] = a;
  view->comparepair[1] = b;
  ztransform_tag transform = identitytrans;
  getcmdtransform(&transform);
  if (!msgok()) return;
  zenviron env{};
  getcmdsection(&env, 0);
  if (!msgok()) {
    if (env.auxflag != 0) releasedocref(&env);
    return;
  }
  initselfilter(doc, 0);
  zsearch* search = nullptr;
  if (msgok()) startcmdsearch(&env, &commandfilter, 0, &transform, nullptr, 3, &search);
  zitem* tail = nullptr;
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) appenditemtail(item, &view->comparelines, &tail);
    else ideleteitem_impl(&item);
  }
  if (search != nullptr) endsearch(&search);
  idelseldata_impl(&commandfilter);
  if (env.auxflag != 0) releasedocref(&env);
}
