// The text defaults of new 3D dimensions, exchanged as one record with the
// front end (which keeps them from one run to the next).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/dimdefs3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

z3dstate* currentstate() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

// Copies a name into a fixed field, always ended.
template <size_t N>
void putname(char (&field)[N], const char* text, size_t limit) {
  const size_t n = text != nullptr ? strnlen(text, std::min(limit, N - 1)) : 0;
  if (n > 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

}  // namespace

int iget3ddimdefs_impl(zdimdefs3d* defs) {
  z3dstate* s = currentstate();
  if (s == nullptr || defs == nullptr) return 0;
  *defs = zdimdefs3d{};
  putname(defs->fontname, s->dimfont, sizeof s->dimfont);
  putname(defs->wsfont, s->dimfontw, sizeof defs->wsfont);
  defs->size = s->dimsize;
  defs->format = static_cast<int8_t>(s->dimformat);
  defs->decimals = s->dimndec;
  defs->haslook = 1;
  defs->postyp = s->dimpostype;
  defs->hsize = s->dimheadsize;
  defs->hwidth = s->dimheadwidth;
  defs->width = s->dimlinewidth;
  defs->autor = s->dimautorotate;
  return 1;
}

int iset3ddimdefs_impl(zdimdefs3d* defs) {
  z3dstate* s = currentstate();
  if (s == nullptr || defs == nullptr) return 0;
  // The record's names need not be ended within their fields.
  putname(s->dimfont, defs->fontname, sizeof defs->fontname);
  putname(s->dimfontw, defs->wsfont, sizeof defs->wsfont);
  if (std::isfinite(defs->size)) s->dimsize = defs->size;
  if (defs->format != 0) s->dimformat = static_cast<char>(defs->format);
  if (defs->decimals >= 0 && defs->decimals <= 9) s->dimndec = defs->decimals;
  if (defs->haslook != 0) {
    s->dimpostype = defs->postyp;
    s->dimheadsize = defs->hsize;
    s->dimheadwidth = defs->hwidth;
    s->dimlinewidth = defs->width;
    s->dimautorotate = static_cast<int16_t>(defs->autor != 0 ? 1 : 0);
  }
  // New dimensions take the font's number; one that cannot be had is 20.
  int16_t number = 20;
  const bool found = fontrecordbyname(getcurdoc(), s->dimfontw, s->dimfont, &number) != nullptr;
  if (!found) number = 20;
  clearmsg();
  s->dimtype = number;
  // The caller learns whether the font asked for is the document's.
  return found ? 1 : 0;
}
