// The designs a flat document would bring into a 3D document, made only far
// enough to be compared with the designs already there: each piece of the
// flat layout becomes a design record of its faces, each face with its own
// outline section, so the comparison can read the faces' flat extents.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fold/comparefaces.h"
#include "core/fold/convertto3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/unfolded.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

float realor(zdoc_tag* doc, const char* name, float fallback) {
  float v = 0.0f;
  return getrealvarbyname(doc, name, &v) != 0 && std::isfinite(v) ? v : fallback;
}

zitemtree* childsection(zitemtree* parent, const char* format, int n) {
  if (parent == nullptr) return nullptr;
  char name[24];
  std::snprintf(name, sizeof name, format, n);
  return findsubsection(parent, name);
}

struct zboardvalues {
  float caliper = 0.0f;
  char flute[20] = {};
};

// A record standing apart from the converted design: its face sections are
// a copy of its own, so it outlives the document it was converted in and is
// released like any list of compared designs (iDelCompareDesigns).
zfolddesign* buildcompareentry(const zfolddesign* converted, const zboardvalues& board) {
  if (converted->facelist == nullptr || converted->facesection == nullptr) return nullptr;
  zfolddesign* e = newfolddesign();
  std::memcpy(e->designname, converted->designname, sizeof e->designname);
  std::memcpy(e->flutecode, board.flute, sizeof e->flutecode);
  e->fluteflag = board.flute[0] != '\0' ? 1 : 0;
  e->reals3[1] = board.caliper;
  e->reals3[2] = board.caliper * 0.5f;
  e->partnum = converted->partnum;
  e->masterp = e;
  e->facesection = duplicatetree(converted->facesection, nullptr);
  if (e->facesection != nullptr) {
    e->facesection->parent = nullptr;
    if (e->facesection->header != nullptr) e->facesection->header->parentnode = nullptr;
  }
  zfoldface** tail = &e->facelist;
  int k = 0;
  for (const zfoldface* f = converted->facelist; f != nullptr; f = f->next) {
    zitemtree* fsec = childsection(e->facesection, "FACE%d", ++k);
    zitemtree* out = fsec != nullptr ? findsubsection(fsec, "OUTSIDE") : nullptr;
    // A face whose outline did not come along could be matched by nothing.
    if (out == nullptr) continue;
    zfoldface* nf = newfoldface();
    nf->facesection = fsec;
    nf->outlinesection = out;
    nf->printitems = findsubsection(fsec, "PRINT");
    nf->backprintitems = findsubsection(fsec, "BACKPRINT");
    zitem* itemtail = nullptr;
    nf->outlineitems = f->outlineitems != nullptr ? icopyitemlist_impl(f->outlineitems, &itemtail) : nullptr;
    nf->hole = f->hole;
    nf->multiloop = f->multiloop;
    *tail = nf;
    tail = &nf->next;
  }
  if (e->facelist == nullptr) {
    zfolddesign* list = e;
    freedesignlist(&list, 1);
    return nullptr;
  }
  countfoldsfaces(e);
  return e;
}

}  // namespace

zfolddesign* iGetCompareFaces_impl(zdoc_tag* doc, zcomparerec* compare) {
  // Solids of revolution or extrusion have no flat faces to compare.
  if (doc == nullptr || solidkind(doc) != 0) return nullptr;
  const float fixgap = realor(doc, "FOLDA.FIXGAP", 3.0f);
  const float params[4] = {fixgap, fixgap + 2.0f, realor(doc, "FOLDA.EXTCR", 8.0f), realor(doc, "FOLDA.TRES", 0.5f)};
  zboardvalues board;
  const float scale = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  board.caliper = realor(doc, "CAL", 0.0f) * scale;
  {
    char flute[kVarTextSize + 1] = {};
    if (gettextvarbyname(doc, "FLU$", flute, kVarTextSize) != 0) copyfieldtext(board.flute, sizeof board.flute, flute);
  }

  // A private 3D document made as the conversion makes one; the flat
  // document is read, never changed.
  zprivate3d temp(nullptr, 0, 1);
  temp.doc->unitscale = doc->unitscale;
  int code = 0;
  char partflag = 0;
  int imageresult = 0;
  zfolddesign* converted = iaddunfolded_impl(temp.doc, &temp.view, nullptr, 0, 0, doc, 0, 1, 0.0f,
                                             const_cast<float*>(params), &code, nullptr, nullptr, nullptr, &partflag,
                                             &imageresult);
  zfolddesign* chain = nullptr;
  zfolddesign** tail = &chain;
  if (converted != nullptr && code == 0)
    for (const zfolddesign* d = temp.doc->foldmodel->designlist; d != nullptr; d = d->next) {
      zfolddesign* e = buildcompareentry(d, board);
      if (e == nullptr) continue;
      *tail = e;
      tail = &e->next;
    }
  temp.release();
  clearmsg();
  // The record the front end hands on to the comparison takes the chain,
  // unless it already holds one of its own.
  if (compare != nullptr && compare->designs == nullptr) compare->designs = chain;
  return chain;
}
