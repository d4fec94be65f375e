/*
 * Spreads one face number over the designs of a document and puts one list of construction lines
 * in order. Both functions work in place on the document's 3D state: the first walks its design
 * list, the second relinks the existing records and moves the list's head.
 */
#include "3d/edit/designbookkeeping.h"

#include <algorithm>
#include <vector>

#include "3d/render/foldmodelservices.h"
#include "core/fold/conlines3d.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/model/doc.h"

int setbasefacenumber(zdoc_tag* doc, zfolddesign* design, bool byface, zfoldface* face) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || design == nullptr) return 0;
  const int n = getfacenumber(design, byface ? face : design->basefacep);
  if (n <= 0) return 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // A design with fewer faces has no counterpart and keeps its own.
    zfoldface* f = getfacebynumber(d, n);
    // The face found is numbered again, so a lookup that answers with a face of another number
    // leaves this design alone.
    if (f == nullptr || getfacenumber(d, f) != n) continue;
    if (byface && f != d->basefacep) setbaseface(doc, d, f);
    d->baseface = static_cast<int16_t>(n);
    getfacesec(doc, d);
  }
  return n;
}

void sortconlines0(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->conlines[1] == nullptr) return;
  struct entry {
    z3dconlinerec* line;
    int design, face;
  };
  std::vector<entry> lines;
  for (z3dconlinerec* c = s->conlines[1]; c != nullptr; c = c->next) {
    const int f = c->face != nullptr ? getfacenumber(c->design, c->face) : c->facenumber;
    lines.push_back({c, designposition(s->designlist, c->design), f > 0 ? f : c->facenumber});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const entry& a, const entry& b) {
    return a.design != b.design ? a.design < b.design : a.face < b.face;
  });
  for (size_t k = 0; k + 1 < lines.size(); ++k) lines[k].line->next = lines[k + 1].line;
  // The last line may still point to one now sorted before it; without this the list would run in
  // a circle.
  lines.back().line->next = nullptr;
  s->conlines[1] = lines.front().line;
}
