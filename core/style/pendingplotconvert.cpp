// The plot conversions come with the plotting and dimension work: until
// then each answers "NOTIMP" and makes nothing.
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/style/plotconvert.h"

void autodimstage(zdoc_tag*, zoutstage*, const zitem*) { setmsg("NOTIMP"); }
zitem* strokeoutline(zitem* list) {
  while (list != nullptr) {
    zitem* next = list->next;
    ideleteitem_impl(&list);
    list = next;
  }
  setmsg("NOTIMP");
  return nullptr;
}
