#include "3d/edit/arrayrefresh.h"

#include <algorithm>

#include "core/fold/arrayfill.h"
#include "core/fold/foldscene.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

zarraycopy* arrayof(zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->arraycopydata : nullptr;
}

}  // namespace

void arraysteps(zdoc_tag* doc) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  for (int k = 0; k < 2; ++k) a->step[k] = a->boxsize[k] + a->gutter[k];
}

void arrayrefresh(zdoc_tag* doc, int relayout) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr || a->designs == nullptr || a->ndesigns <= 0) return;
  if (relayout != 0) {
    arrayfill(doc);
    arraystart(doc);
  } else if (static_cast<long>(a->counts[0]) * a->counts[1] * std::max(1, a->counts[2]) > 1) {
    arraycounts(a);
    arrayareaoffsets(a);
  }
  if (zview_tag* v = getcurview()) v->refresh = 1;
}

void refresharraycopies(zdoc_tag* doc, zfolddesign* design) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr || design == nullptr || a->designs == nullptr) return;
  for (int i = 0; i < a->ndesigns; ++i)
    if (a->designs[i] == design) {
      arrayrefresh(doc, 0);
      return;
    }
}
