/*
 * Turns the attributes read from one panel into a properties block, and folds the blocks of
 * several selected panels into one. A block pairs its values with an array of flags indexed by
 * property. Run panelselvalues for each panel and hand the result to mergepanelsel, with first set
 * for the opening one; a flag that survives means the merged panels agree on that value.
 */
#include "core/graphics/panelselprops.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/graphics/panelupdate.h"

namespace {

template <size_t N>
void puttext(char (&to)[N], const std::string& text) {
  // At most N - 1 characters are copied, which leaves room for the terminator; a longer text is
  // cut short.
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

template <size_t N>
bool sametext(const char (&a)[N], const char (&b)[N]) {
  return std::strncmp(a, b, N) == 0;
}

bool near(float a, float b) { return std::fabs(a - b) <= 0.0005f; }

}  // namespace

void panelselvalues(const zpanelattrs* attrs, zselprintareaprops* out) {
  *out = zselprintareaprops{};
  if (attrs == nullptr) return;
  puttext(out->font1, attrs->name1);
  puttext(out->style1, attrs->style1);
  // A panel with one label reports the first label's font for both lines.
  puttext(out->font2, attrs->hassecond ? attrs->name2 : attrs->name1);
  puttext(out->style2, attrs->hassecond ? attrs->style2 : attrs->style1);
  out->size1 = attrs->size1;
  out->size2 = attrs->size2;
  out->rotation = attrs->orient;
  puttext(out->text1, attrs->text1);
  puttext(out->text2, attrs->text2);
  out->line2 = attrs->hassecond ? 1 : 0;
  out->side = attrs->areacode;
  out->arrow = attrs->headsize > 0.0f || attrs->strokewidth > 0.0f ? 1 : 0;
  out->headtype = attrs->headtype;
  out->headsize = attrs->headsize;
  out->strokewidth = attrs->strokewidth;
  for (int f : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 19}) out->same[f] = 1;
}

void mergepanelsel(const zselprintareaprops* one, zselprintareaprops* all, bool first) {
  if (one == nullptr || all == nullptr) return;
  if (first) {
    *all = *one;
    return;
  }
  // Later merges change only flags, so each panel is compared with the values of the first one.
  const bool differs[20] = {
      !sametext(one->font1, all->font1),
      !sametext(one->font2, all->font2),
      !sametext(one->style1, all->style1),
      !sametext(one->style2, all->style2),
      !near(one->size1, all->size1),
      !near(one->size2, all->size2),
      !near(one->rotation, all->rotation),
      !sametext(one->text1, all->text1),
      one->line2 != all->line2 || !sametext(one->text2, all->text2),
      std::memcmp(one->cmyk, all->cmyk, sizeof one->cmyk) != 0 || one->usedefault != all->usedefault,
      false,
      one->arrow != all->arrow,
      false,
      one->headtype != all->headtype,
      !near(one->headsize, all->headsize),
      !near(one->strokewidth, all->strokewidth),
      !near(one->offset, all->offset),
      !near(one->offset2, all->offset2),
      one->mainpanel != all->mainpanel,
      one->side != all->side,
  };
  // Flags are cleared here and never set again. With size1 of 3.0, 3.0 and 3.5 the third panel
  // clears same[4], while all->size1 stays 3.0.
  for (int f = 0; f < 20; ++f)
    if (one->same[f] == 0 || differs[f]) all->same[f] = 0;
}
