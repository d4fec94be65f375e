/*
 * Turns a text item into a block of plain values with one validity flag per property, and folds
 * such blocks into one for a whole selection. Sizes are divided by the document's unit scale and
 * angles go from radians to degrees. The first block folded in has to come with first set, since
 * it supplies the values; later blocks only clear flags, so a cleared flag stays cleared.
 */
#include "core/style/textselprops.h"

#include <cmath>
#include <cstring>

#include "core/lang/longstr.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"

namespace {

constexpr float kTolerance = 0.005f;
constexpr float kDegree = 0.017453292f;

bool near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

void copyzero(char* out, size_t room, const char* text) {
  const size_t length = strnlen(text, room - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// A long text into the block's buffer; one too long for it stays empty
// rather than cut.
void copylong(const zlongstring* str, char* out, int room) {
  const int n = copylongtext(str, out, room - 1);
  out[n > 0 ? n : 0] = '\0';
}

}  // namespace

void textselvalues(zdoc_tag* doc, const ztextitem* text, const zitemtree* section, zseltextprops* out) {
  *out = zseltextprops{};
  if (text == nullptr) return;
  // Sets every byte from fontValid to linkValid in one go, which relies on the flags lying next to
  // each other with these two at the ends. A flag placed outside that range would stay unset by
  // this line.
  std::memset(&out->fontValid, 1, static_cast<size_t>(&out->linkValid - &out->fontValid) + 1);
  const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  if (doc != nullptr) {
    if (doc->fonttable == nullptr) loadfontlist(doc);
    for (const zdocfont* e = doc->fonttable; e != nullptr; e = e->next) {
      // The text's typecode is the font number. When no entry carries it, both names stay empty
      // from the reset above.
      if (e->number != text->typecode) continue;
      copyzero(out->fontName, sizeof out->fontName, e->face);
      copyzero(out->style, sizeof out->style, e->name);
      break;
    }
  }
  out->size = text->cell.size / unit;
  out->rotation = text->cell.angle / kDegree;
  out->spacing = text->expand;
  out->widthScale = text->widthscale;
  out->justify = text->justify;
  copylong(text->text, out->text, kSelTextSize);
  copylong(text->calctext, out->expression, kSelTextSize);
  copylong(text->desc, out->description, kSelTextDescSize);
  out->link = text->filenum;
  // A coloured text lies alone in a section of a colour class.
  const int classcode = section != nullptr && section->header != nullptr ? section->header->classcode : 0;
  // Class codes 1001 to 1999 stand for colour entries 1 to 999, so 1012 reads entry 12. If the
  // entry cannot be read, the colour fields keep their initial values.
  float c = 0, m = 0, y = 0, k = 0;
  if (doc != nullptr && classcode >= 1001 && classcode <= 1999 &&
      readcolourentry(doc, false, classcode - 1000, &c, &m, &y, &k, nullptr)) {
    out->cmyk[0] = static_cast<int32_t>(std::lround(c));
    out->cmyk[1] = static_cast<int32_t>(std::lround(m));
    out->cmyk[2] = static_cast<int32_t>(std::lround(y));
    out->cmyk[3] = static_cast<int32_t>(std::lround(k));
    out->defaultColour = 0;
  }
}

void mergetextsel(const zseltextprops* one, zseltextprops* all, bool first) {
  if (one == nullptr || all == nullptr) return;
  if (first) {
    *all = *one;
    return;
  }
  // Each comparison is with the first text's values, which are not changed here, so tolerances do
  // not add up along the selection: sizes 10, 10.004 and 9.996 still count as shared.
  auto keep = [](uint8_t& flag, bool same) {
    if (!same) flag = 0;
  };
  keep(all->fontValid, std::strcmp(one->fontName, all->fontName) == 0);
  keep(all->styleValid, std::strcmp(one->style, all->style) == 0);
  keep(all->sizeValid, near(one->size, all->size));
  keep(all->rotationValid, near(one->rotation, all->rotation));
  keep(all->spacingValid, near(one->spacing, all->spacing));
  keep(all->widthScaleValid, near(one->widthScale, all->widthScale));
  keep(all->justifyValid, one->justify == all->justify);
  keep(all->textValid, std::strcmp(one->text, all->text) == 0);
  keep(all->colourValid,
       one->defaultColour == all->defaultColour && std::memcmp(one->cmyk, all->cmyk, sizeof one->cmyk) == 0);
  keep(all->expressionValid, std::strcmp(one->expression, all->expression) == 0);
  keep(all->descriptionValid, std::strcmp(one->description, all->description) == 0);
  keep(all->linkValid, one->link == all->link);
}
