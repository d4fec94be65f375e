// What the die output gives the plots of a layout: the pieces the die board
// is split into, as loop records, and the number texts of the blanking
// frame grid drawn over the view.
#include "core/mfg/dieareas.h"

#include <cmath>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "plot/itemdraw.h"
#include "plot/plotoptions.h"

int diesareas(zdoc_tag* doc, zholesec** areas) {
  if (areas != nullptr) *areas = nullptr;
  zitem** pieces = nullptr;
  const int n = getdiesplitpieces(doc, &pieces);
  if (n <= 0 || pieces == nullptr) {
    freesplitpieces(&pieces, n);
    return 0;
  }
  zholesec* first = nullptr;
  zholesec** tail = &first;
  int count = 0;
  for (int k = 0; k < n; ++k) {
    if (pieces[k] == nullptr) continue;
    zholesec* rec = allocholesec();
    rec->items = pieces[k];
    rec->cls = 1;
    pieces[k] = nullptr;
    *tail = rec;
    tail = &rec->next;
    ++count;
  }
  freesplitpieces(&pieces, n);
  if (areas != nullptr) *areas = first;
  else CleanUpHoleSecStruct_impl(&first);
  return count;
}

void drawblankinggrid(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, int flag,
                      const zplotoptions* options, int pathmode, int code) {
  (void)flag;
  (void)pathmode;
  (void)code;
  if (doc == nullptr || ch == nullptr || transform == nullptr || options == nullptr || !options->blankinggrid) return;
  // The size of the view's bar numbers, else the options' label size (both
  // in hundredths of an inch).
  zoutputsettings settings{};
  settings.baridentification = 1;
  settings.baridsize = view != nullptr && view->plot.blkgridsize > 0 ? view->plot.blkgridsize : options->rubbertextsize;
  // Texts are at most 1,000,000 high.
  const float h = iscalefact_impl(transform) * settings.baridsize * 0.254f;
  if (!(h > 0.005f) || h > 1e6f) return;
  // Drawn on the view the numbers stay texts: the path modes only concern
  // output geometry.
  zitem* texts = gridnumbertexts(doc, transform, &settings, 0, 0);
  clearmsg();
  for (zitem* t = texts; t != nullptr;) {
    zitem* next = t->next;
    t->next = nullptr;
    if (msgok()) plotitembytype(doc, view, ch, nullptr, true, t, 3, nullptr);
    else ideleteitem_impl(&t);
    t = next;
  }
}
