// Stored closure texts ("%sCLOS$") of arbitrary bytes read back against a
// small design: a centre face with four panels round it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/storedclosures.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Four separate lines make the closed outline: the fifth point repeats the first, so the last line
// runs from (x, y+10) back to (x, y).
zitem* square(float x, float y) {
  zitem* list = nullptr;
  const float p[5][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
  for (int k = 0; k < 4; ++k) appenditem(&list, newlinexy(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]));
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  newfolddocument(doc, false);
  new3dstate(&doc->foldmodel);
  zfolddesign* d = newfolddesign();
  zfoldface** slot = &d->facelist;
  // The offsets equal the side of 10, so each panel shares a whole edge with the centre: the one
  // at (0, 10) meets it along y = 10. The centre must stay first, as the folds below take the
  // list's head for it.
  const float at[5][2] = {{0, 0}, {0, 10}, {10, 0}, {0, -10}, {-10, 0}};
  for (const auto& a : at) {
    zfoldface* f = newfoldface();
    f->outlineitems = square(a[0], a[1]);
    *slot = f;
    slot = &f->next;
  }
  appenddesign(doc->foldmodel, d);
  zfold** fs = &d->foldlist;
  int n = 0;
  // Starts past the centre, giving folds 1 to 4, each from the centre to one panel.
  for (zfoldface* p = d->facelist->next; p != nullptr; p = p->next) {
    zfold* f = newfold();
    f->firstface = d->facelist;
    f->secondface = p;
    f->number = static_cast<int16_t>(++n);
    *fs = f;
    fs = &f->masterlink;
  }
  linkfolds(d);
  countfoldsfaces(d);
  d->closure = static_cast<char*>(std::malloc(size + 1));
  // An empty input may come with a null pointer, which memcpy must not get even for zero bytes.
  if (size > 0) std::memcpy(d->closure, data, size);
  d->closure[size] = '\0';
  zclosurereq requests[kClosurePanels + 1];
  // Takes the raw bytes by length, zero bytes included, without relying on the terminator added to
  // the stored copy.
  findclosurepanels(d, reinterpret_cast<const char*>(data), size, requests);
  applystoredclosures(doc);
  clearmsg();
  freedoc(doc);
  std::free(doc);
  return 0;
}
