/*
 * Turns dimension items into blocks of comparable properties and folds these into one block for a
 * whole selection. dimselvalues reads one item, converts its lengths to document units and its
 * angle to degrees, and sorts its two number formats into inches and millimetres. mergedimsel then
 * copies the first block whole and compares later ones with it, clearing flags and moving states
 * where they differ. The merged block carries all the state between calls, so the first dimension
 * must be merged with first set. It must be initialised even then, because its radius and diameter
 * states are read before the copy.
 */
#include "core/style/dimselprops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/func/numformat.h"
#include "core/geom/points.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/style/dimfields.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"

namespace {

constexpr float kTolerance = 0.005f;
constexpr float kDegree = 0.017453292f;

bool near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

// Kinds whose dimensions draw extension lines.
bool hasextensions(int kind) { return kind == ITEM_DIM1 || kind == ITEM_DIM2; }

// Text that is too long is cut to leave space for the terminator. The room must be at least 1,
// because room - 1 is unsigned and would wrap around at zero.
void copytext(char* out, size_t room, const char* text, size_t length) {
  length = std::min(length, room - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// A state of a mode or a length that only some kinds have: 0 until one is
// seen, then 1 while they agree and 2 once they differ.
void movestate(int32_t* state, bool same) {
  // The first sighting ignores the comparison, since there is nothing yet to compare with. State 2
  // is final: a later match does not bring it back to 1.
  if (*state == 0) *state = 1;
  else if (!same) *state = 2;
}

}  // namespace

void dimselvalues(zdoc_tag* doc, const zdimitem* dim, const zitemtree* section, zseldimprops* out) {
  *out = zseldimprops{};
  if (dim == nullptr) return;
  // This sets the flags in one sweep and relies on them being single bytes lying side by side from
  // fontUniform to roundingUniform. A new flag must be declared between these two to be covered.
  std::memset(&out->fontUniform, 1, static_cast<size_t>(&out->roundingUniform - &out->fontUniform) + 1);
  const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  if (doc != nullptr) {
    // The font table is loaded on first need. If no entry has the dimension's number, both names
    // stay empty.
    if (doc->fonttable == nullptr) loadfontlist(doc);
    for (const zdocfont* e = doc->fonttable; e != nullptr; e = e->next) {
      if (e->number != dim->typecode) continue;
      copytext(out->fontName, sizeof out->fontName, e->face, std::strlen(e->face));
      copytext(out->fontStyle, sizeof out->fontStyle, e->name, std::strlen(e->name));
      break;
    }
  }
  out->size = dim->cell.size / unit;
  out->orientation = dim->cell.angle / kDegree;
  // The main format reads in the dimension's own units, the second in the
  // other ones.
  const int units = dimunits(dim);
  // Odd unit codes mean inches, and code 0 follows the document. Code 3 is therefore inches and 2
  // millimetres, while 0 is inches just where the unit scale is above 1.
  const bool inches = (units & 1) != 0 || (units == 0 && unit > 1.0f);
  char letter = 0, second = 0;
  int width = 0, digits = 0, seconddigits = 0;
  decodenumformat(static_cast<uint16_t>(dim->format), &letter, &width, &digits);
  decodenumformat(static_cast<uint16_t>(dimformat2(dim)), &second, &width, &seconddigits);
  // The letter reported is that of the inch format, whichever of the two formats is the main one.
  out->formatLetter = inches ? letter : second;
  out->inchDecimals = inches ? digits : seconddigits;
  out->mmDecimals = inches ? seconddigits : digits;
  // The stored length is clamped before it is used for copying, so a negative or oversized one
  // cannot run past the text.
  out->textLength = std::clamp<int32_t>(dim->textlen, 0, kDimTextSize - 1);
  copytext(out->text, sizeof out->text, dim->text, static_cast<size_t>(out->textLength));
  out->strokeWidth = dim->drawval / unit;
  out->headType = static_cast<int16_t>(dimheadtype(dim));
  out->headSize = static_cast<int16_t>(dimheadclass(dim));
  out->unitType = static_cast<int16_t>(units);
  out->posType = static_cast<int16_t>(dimpostype(dim));
  out->rounding = dimrounding(dim);
  if (dim->type == ITEM_DIM3) out->radiusMode = dimrdsuffix(dim);
  if (dim->type == ITEM_DIM4) out->diameterMode = dimrdsuffix(dim);
  out->halfMaxTextSize = dim->cell.size / 2.0f;
  // A dimension coloured by the command stands in a colour group.
  out->noOwnColour = 1;
  const int classcode = section != nullptr && section->header != nullptr ? section->header->classcode : 0;
  float c = 0, m = 0, y = 0, k = 0;
  // The class code doubles as the colour number: class 1005 reads entry 5. If the entry cannot be
  // read, the dimension counts as having no colour of its own.
  if (doc != nullptr && classcode >= 1001 && classcode <= 1999 &&
      readcolourentry(doc, false, classcode - 1000, &c, &m, &y, &k, nullptr)) {
    out->cmyk[0] = static_cast<int32_t>(std::lround(c));
    out->cmyk[1] = static_cast<int32_t>(std::lround(m));
    out->cmyk[2] = static_cast<int32_t>(std::lround(y));
    out->cmyk[3] = static_cast<int32_t>(std::lround(k));
    out->noOwnColour = 0;
  }
  if (hasextensions(dim->type)) {
    // The extension lines run from the measured points to their feet; two
    // that differ leave the length open.
    const float first = pointdistance(dim->pts.a, dim->pts.g);
    const float other = pointdistance(dim->pts.b, dim->pts.h);
    out->extLength = first;
    out->extLengthState = near(first, other) ? 1 : 2;
    // The gap to the measured point is not kept with the dimension.
    out->extGapState = 2;
  }
}

void mergedimsel(const zseldimprops* one, int kind, zseldimprops* all, bool first) {
  if (one == nullptr || all == nullptr) return;
  if (first) {
    // Both states are saved before the copy overwrites them, then restored or set to 1 according
    // to the kind of this first dimension.
    const int32_t radius = all->radiusModeState, diameter = all->diameterModeState;
    *all = *one;
    all->radiusModeState = kind == ITEM_DIM3 ? 1 : radius;
    all->diameterModeState = kind == ITEM_DIM4 ? 1 : diameter;
    return;
  }
  auto keep = [](uint8_t& flag, bool same) {
    if (!same) flag = 0;
  };
  // Flags are only ever cleared here, and the values in all stay those of the first dimension, so
  // each later one is compared with the same reference.
  keep(all->fontUniform, std::strcmp(one->fontName, all->fontName) == 0);
  keep(all->styleUniform, std::strcmp(one->fontStyle, all->fontStyle) == 0);
  keep(all->sizeUniform, near(one->size, all->size));
  keep(all->orientUniform, near(one->orientation, all->orientation));
  keep(all->formatUniform, one->formatLetter == all->formatLetter);
  keep(all->inchDecUniform, one->inchDecimals == all->inchDecimals);
  keep(all->textUniform, one->textLength == all->textLength && std::strcmp(one->text, all->text) == 0);
  keep(all->colourUniform,
       one->noOwnColour == all->noOwnColour && std::memcmp(one->cmyk, all->cmyk, sizeof one->cmyk) == 0);
  keep(all->widthUniform, near(one->strokeWidth, all->strokeWidth));
  keep(all->headSizeUniform, one->headSize == all->headSize);
  keep(all->headTypeUniform, one->headType == all->headType);
  keep(all->mmDecUniform, one->mmDecimals == all->mmDecimals);
  keep(all->unitTypeUniform, one->unitType == all->unitType);
  keep(all->posTypeUniform, one->posType == all->posType);
  keep(all->trailZerosUniform, one->trailZeros == all->trailZeros);
  keep(all->roundingUniform, one->rounding == all->rounding);
  if (kind == ITEM_DIM3) {
    // This must be read before movestate changes the state. The first radius dimension may come
    // after other kinds, and then its mode is adopted, not compared.
    const bool seen = all->radiusModeState != 0;
    movestate(&all->radiusModeState, one->radiusMode == all->radiusMode);
    if (!seen) all->radiusMode = one->radiusMode;
  }
  if (kind == ITEM_DIM4) {
    const bool seen = all->diameterModeState != 0;
    movestate(&all->diameterModeState, one->diameterMode == all->diameterMode);
    if (!seen) all->diameterMode = one->diameterMode;
  }
  // Kinds without extension lines have state 0 and leave the merged length and gap alone. The
  // first kind that has them supplies the values, even if it comes late in the selection.
  if (one->extLengthState != 0) {
    if (all->extLengthState == 0) {
      all->extLengthState = one->extLengthState;
      all->extLength = one->extLength;
    } else if (one->extLengthState == 2 || !near(one->extLength, all->extLength)) {
      all->extLengthState = 2;
    }
    if (all->extGapState == 0) all->extGapState = one->extGapState;
    else if (one->extGapState == 2 || !near(one->extGap, all->extGap)) all->extGapState = 2;
  }
  all->halfMaxTextSize = std::max(all->halfMaxTextSize, one->halfMaxTextSize);
}
