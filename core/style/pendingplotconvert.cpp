// The plot conversions come with the plotting and dimension work: until
// then each answers "NOTIMP" and makes nothing.
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/style/plotconvert.h"

void igetplottextitem_impl(zdoc_tag*, zview_tag*, const zitem*, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}
void dimensionplotlines(zdoc_tag*, zview_tag*, const zitem*, int, int, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}
void dimensionstage(zoutstage*, const zitem*) { setmsg("NOTIMP"); }
void freedimlines(zoutstage*) {}
void autodimstage(zdoc_tag*, zoutstage*, const zitem*) { setmsg("NOTIMP"); }
void freeautodim(zoutstage*) {}
zitem* strokeoutline(zitem* list) {
  while (list != nullptr) {
    zitem* next = list->next;
    ideleteitem_impl(&list);
    list = next;
  }
  setmsg("NOTIMP");
  return nullptr;
}
bool cutatnicks(zdoc_tag*, int, float, zitem**) {
  setmsg("NOTIMP");
  return false;
}
