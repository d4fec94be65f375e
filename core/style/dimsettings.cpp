// The settings of dimension items: keywords, document defaults, detail
// scales and plot formats, then the layout of the dimension's kind.
#include "core/style/dimsettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/func/numformat.h"
#include "core/geom/autodim.h"
#include "core/geom/points.h"
#include "core/lang/dimtext.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/changeservices.h"
#include "core/style/dimlayout.h"
#include "core/style/fonts.h"
#include "core/style/ruleservices.h"
#include "korvid/context.h"

namespace {

// This is a borrowed pointer: nothing here copies or frees the format, so it must outlive its use
// or be reset to null.
const zdimplotformat* gplotformat = nullptr;

bool metricdoc(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale < 10.0f; }

// Without a document inches are assumed, which agrees with metricdoc returning false for null.
float unitscaleof(const zdoc_tag* doc) { return doc != nullptr ? doc->unitscale : 25.4f; }

bool validletter(char c) {
  return c == 'D' || c == 'F' || c == 'Q' || c == '.' || c == '`' || c == 'f' || c == 'q' || c == '\'' ||
         c == 'U';
}

// The document's own default letter and digits for its units; "U" and 99
// when it has none.
void docdefaultformat(const zdoc_tag* doc, char* letter, int* digits) {
  *letter = 'U';
  *digits = 99;
  if (doc == nullptr || !validletter(doc->propdefaults.dim.format)) return;
  *letter = doc->propdefaults.dim.format;
  *digits = metricdoc(doc) ? doc->propdefaults.dim.mmdec : doc->propdefaults.dim.ndec;
}

// A whole number of the keyword's first value with the keyword shown on
// failure; a count refuses negatives.
bool keyint(int k, bool count, int16_t* out) {
  // The output is written on success alone, so a bad keyword leaves the field with its former
  // value and a message for the caller to test.
  int16_t v = 0;
  getkeyinteger(k, &v);
  if (!msgok()) return false;
  if (count && v < 0) {
    unparsekeyword(k, 1.0f);
    setmsg("UIDVAL");
    return false;
  }
  *out = v;
  return true;
}

// A packed format code: a whole number 0..65535.
bool keycode(int k, uint16_t* out) {
  const zkeyslot& slot = keyslot(k);
  if (slot.valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  const double v = cmdvalue(slot.firstvalue);
  const double r = std::trunc(std::fabs(v) + 0.5);
  // Values within 0.02 of a whole number are accepted, including slightly negative ones: 12.01
  // gives 12 and -0.01 gives 0. A value of 12.4 is refused as not whole, 70000 as out of range.
  if (v < -0.02 || r > 65535.0 || std::fabs(r - std::fabs(v)) > 0.02) {
    unparsekeyword(k, 1.0f);
    setmsg(r > 65535.0 || v < -0.02 ? "UIDVAL" : "UIDINT");
    return false;
  }
  *out = static_cast<uint16_t>(r);
  return true;
}

// The measured distance: along one axis when the other difference is
// negligible.
float measured(zcoord_tag a, zcoord_tag b) {
  const float dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  // Returning the single difference avoids the rounding of a square root, so a level distance of
  // 100 reads exactly 100. At that length the other difference may be up to about 0.0001.
  if (dy < (dx + 0.005f) * 1e-6f) return dx;
  if (dx < (dy + 0.005f) * 1e-6f) return dy;
  return pointdistance(a, b);
}

bool gdefaultformatswitch = false;

}  // namespace

// Mode 2 is the plain re-measuring of remeasuredim, which must not pick up keywords of whatever
// command is current. While printing, keywords are likewise ignored.
bool dimkeysinforce(int mode) { return mode != 2 && gwork->printing == 0; }

const zdimplotformat* plotdimformat() { return gplotformat; }
void setplotdimformat(const zdimplotformat* format) { gplotformat = format; }

float dimextgap(zdoc_tag* doc, float size) {
  float gap;
  // A gap keyword wins over a length keyword, and that over the document's default. Whatever the
  // source, a result below 0.005 becomes half the text size, so size 5 gives 2.5.
  if (haskey(KEY_EXTGAP)) {
    gap = 0.0f;
    getkeylength(KEY_EXTGAP, unitscaleof(doc), &gap);
    if (!msgok()) return size / 2;
  } else if (haskey(KEY_EXTLEN)) {
    gap = size / 2;
  } else {
    gap = doc == nullptr ? 0.0f : (metricdoc(doc) ? doc->propdefaults.dim.mextg : doc->propdefaults.dim.extg);
  }
  if (gap < 0.005f) gap = size / 2;
  return gap;
}

void readdimformat(char* letter, int* digits) {
  uint16_t code = 0;
  if (!keycode(KEY_FORMAT, &code)) return;
  // This code stands for the document's own format and is passed on as the pair that
  // applydimformat resolves.
  if (code == 32767) {
    *letter = 'U';
    *digits = 99;
    return;
  }
  int width = 0;
  decodenumformat(code, letter, &width, digits);
  // The outputs are already written when this test fails, so callers have to check msgok() before
  // using them.
  if (*digits >= 7) {
    unparsekeyword(KEY_FORMAT, 1.0f);
    setmsg("UIDINV");
  }
}

void defaultdimformat(const zdoc_tag* doc, char* letter, int* digits, int* second) {
  // The document's trailing-zeros choice picks the second letter of a pair.
  const bool alternate = doc != nullptr && doc->propdefaults.dim.trailz != 0;
  *second = 0;
  // Metric documents ignore the stored letter and choose between the two decimal forms. With unit
  // scale 25.4, letter Q and the trailing-zeros choice set, the code below gives q with ndec
  // digits.
  if (doc == nullptr || std::fabs(doc->unitscale - 1.0f) <= 0.005f) {
    *letter = alternate ? '.' : 'D';
    *digits = doc != nullptr ? doc->propdefaults.dim.mmdec : 2;
    return;
  }
  char l1 = 'D', l2 = '.';
  switch (doc->propdefaults.dim.format) {
    case 'F': l1 = 'F'; l2 = 'f'; break;
    case 'Q': l1 = 'Q'; l2 = 'q'; break;
    case 'S': l1 = '`'; l2 = '\''; break;
    default: break;
  }
  *letter = alternate ? l2 : l1;
  *digits = doc->propdefaults.dim.ndec;
}

void applydimformat(const zdoc_tag* doc, char letter, int digits, int second, zdimitem* dim) {
  const bool metric = metricdoc(doc);
  // The letter is resolved in two stages: first from the document, then from its units if that
  // leaves U. An inch document without a valid letter turns U and 99 into Q with 3 digits, a
  // metric one into D with 2.
  if (letter == 'U') docdefaultformat(doc, &letter, &digits);
  if (letter == 'U') letter = metric ? 'D' : 'Q';
  // This must come before the clamping below, which would otherwise turn the marker 99 into 15
  // digits.
  if (digits == 99) {
    if (metric || dim->type == ITEM_DIM2) {
      letter = 'D';
      digits = 2;
    } else {
      digits = 3;
    }
  }
  uint16_t code = 0;
  encodenumformat(letter, std::clamp(second, 0, 255), std::clamp(digits, 0, 15), &code);
  dim->format = static_cast<int16_t>(code);
}

// The function leaves the value untouched and changes just how it is written: rounding and own
// text go, the letters listed below become F, and the digits are raised. A Q format with 1 digit
// in a document of unit scale 25.4 becomes F with 3.
void setplainformat(const zdoc_tag* doc, zdimitem* dim) {
  dimrounding(dim) = 0;
  dim->textlen = 0;
  char letter;
  int width, digits;
  decodenumformat(static_cast<uint16_t>(dim->format), &letter, &width, &digits);
  if (letter == 'Q' || letter == 'q' || letter == 'f' || letter == '`' || letter == '\'') letter = 'F';
  digits = std::max(digits, 2);
  if (dimunits(dim) != 0 || (doc != nullptr && doc->unitscale > 10.0f)) digits = std::max(digits, 3);
  uint16_t code = 0;
  encodenumformat(letter, width, digits, &code);
  dim->format = static_cast<int16_t>(code);
}

zfont* dimtextfont(zdoc_tag* doc, const char* stylename, zdimitem* dim) {
  zfont* font = getfont(doc, dim->typecode);
  // Styles apply to TrueType fonts alone. In the other cases, and when the style is not found for
  // the same face, the present font is returned and the item's font number stays.
  if (font == nullptr || !font->truetype || stylename == nullptr) return font;
  zdocfont* entry = nullptr;
  char face[kFontFaceSize];
  std::snprintf(face, sizeof face, "%s", font->face);
  findfont(doc, stylename, face, &entry);
  if (entry == nullptr) return font;
  dim->typecode = entry->number;
  return entry->font;
}

int fontkeywordstyle(char* name) {
  name[0] = '\0';
  if (!haskey(KEY_FONT)) return 0;
  const zkeyslot& slot = keyslot(KEY_FONT);
  if (slot.textcount < 1) return 0;
  char text[kFontNameSize] = {};
  getslottext(slot.firsttext, text, kFontNameSize - 1);
  if (!msgok()) {
    clearmsg();
    return 0;
  }
  // Six characters is the longest style name, so the caller's buffer needs at least seven bytes.
  if (std::strlen(text) > 6) return 0;
  std::memcpy(name, text, std::strlen(text) + 1);
  // With further texts or values in the keyword the name is still filled in but the result is 0,
  // so the two outputs must be read separately.
  if (slot.textcount + slot.valuecount > 1) return 0;
  if (std::strcmp(text, "TTF R") == 0) return 1;
  if (std::strcmp(text, "TTF B") == 0) return 2;
  if (std::strcmp(text, "TTF I") == 0) return 3;
  if (std::strcmp(text, "TTF BI") == 0) return 4;
  return 0;
}

const char* dimfontstyle(char* buffer) {
  buffer[0] = '\0';
  if (gwork->printing != 0) return nullptr;
  return fontkeywordstyle(buffer) != 0 ? buffer : nullptr;
}

void applydimsettings(zdoc_tag* doc, zdimitem* dim, int mode, bool a, bool b, bool c, zitemtree* section,
                      const char* fontname) {
  const bool keys = dimkeysinforce(mode);
  const float unit = unitscaleof(doc);
  const int kind = dim->type;
  dim->pts.kind = static_cast<int16_t>(kind);
  // 2. Scale of the detail view the dimension lies in.
  float scale = 1.0f;
  // A section passed in takes precedence over the item reference of the command, which is
  // consulted for new dimensions in mode 1 alone.
  if (section != nullptr) scale = sectiondetailscale(doc, section);
  else if (keys && mode == 1 && haskey(KEY_ITEMREF)) scale = itemrefdetailscale(doc);
  // This drops any message left by the scale lookup or pending from before, so the msgok() tests
  // that follow speak for this call alone.
  clearmsg();
  // 3. Only distance dimensions may show their text alone.
  if (kind != ITEM_DIM1 && dimpostype(dim) == 2) dimpostype(dim) = 1;
  // 4. Free placement.
  bool free;
  // The order of these cases matters: a position given by keyword rules out free placement even
  // for text shown alone, and the stored e values are consulted last.
  if (keys && haskey(KEY_POSITION)) {
    free = false;
  } else if (dimpostype(dim) == 2) {
    free = true;
  } else if (mode >= 1) {
    free = true;
  } else if (kind == ITEM_DIM1 && keys && haskey(KEY_KEEP)) {
    free = false;
  } else if (kind == ITEM_DIM1 || kind == ITEM_DIM2) {
    const float h1 = dimclearance(dim), h2 = dimarrowroom(dim);
    // The range lies between the two clearances below zero, widened by 0.005. With h1 = 11 and h2
    // = 8 it runs from -11.005 to -7.995, and both ends must fall in it for the dimension to stay
    // free.
    auto outside = [h1, h2](float e) { return e > -(h1 + 0.005f) && e < -(h2 - 0.005f); };
    free = outside(dim->pts.e1) && outside(dim->pts.e2);
  } else {
    free = false;
  }
  // 5. Units and the measured value.
  if (keys && (haskey(KEY_UNITTYPE) || haskey(KEY_UPDATE))) {
    // A refused keyword ends the whole call and leaves the message set. Fields changed up to then
    // keep their new values, as nothing is rolled back.
    if (haskey(KEY_UNITTYPE) && !keyint(KEY_UNITTYPE, true, &dimunits(dim))) return;
    if (kind == ITEM_DIM2) {
      dimunits(dim) = 0;
    } else {
      float v = kind == ITEM_DIM1 ? measured(dim->pts.a, dim->pts.b) : measured(dim->pts.h, dim->pts.b);
      if (kind == ITEM_DIM4) v *= 2.0f;
      v *= scale;
      if (haskey(KEY_UNITTYPE)) {
        int u = dimunits(dim);
        // Codes above 4 are reduced by 4, so 5 is treated like 1. Codes 1 and 3 convert a measured
        // 50.8 to 2, 2 and 4 keep 50.8, and 0 converts according to the document.
        if (u > 4) u -= 4;
        if (u == 0) {
          if (unit > 1.0f) v /= 25.4f;
        } else if (u == 1 || u == 3) {
          v /= 25.4f;
        }
      } else {
        // With the update keyword alone the document's scale is used, and the unit code is set to
        // match the value just stored.
        v /= unit;
        dimunits(dim) = unit > 1.0f ? 1 : 2;
      }
      dim->value = v;
    }
  }
  // 6. Number format.
  if ((keys && mode == 1) || (keys && haskey(KEY_FORMAT))) {
    char letter = 'U';
    int digits = 99, second = 0;
    if (haskey(KEY_FORMAT)) {
      readdimformat(&letter, &digits);
    } else {
      docdefaultformat(doc, &letter, &digits);
      if (gdefaultformatswitch) defaultdimformat(doc, &letter, &digits, &second);
    }
    if (!msgok()) return;
    applydimformat(doc, letter, digits, second, dim);
  }
  // 7. Second format, rounding, suffix.
  if (keys) {
    if (haskey(KEY_FORMAT2)) {
      uint16_t code = 0;
      if (!keycode(KEY_FORMAT2, &code)) return;
      dimformat2(dim) = static_cast<int16_t>(code);
    }
    if (haskey(KEY_DIMROUND)) {
      int16_t r = 0;
      if (!keyint(KEY_DIMROUND, false, &r)) return;
      // A negative rounding asks for the plain format. This has to follow the number format step,
      // because it rewrites the format set there.
      if (r < 0) setplainformat(doc, dim);
      else dimrounding(dim) = r;
    }
    if (haskey(KEY_RDSUFFIX) && !keyint(KEY_RDSUFFIX, true, &dimrdsuffix(dim))) return;
  }
  // 8. Font.
  if (fontname != nullptr) dimtextfont(doc, fontname, dim);
  else if (keys) fontfromkeyword(doc, &dim->typecode);
  if (!msgok()) return;
  // 9. Size and head class.
  if (keys) {
    if (haskey(KEY_SIZE)) {
      float size = dim->cell.size;
      getkeylength(KEY_SIZE, unit, &size);
      if (!msgok()) return;
      // The sign of the keyword is dropped, so a negative size cannot reach the clearances and the
      // layout.
      dim->cell.size = std::fabs(size);
    }
    if (haskey(KEY_HEADSIZE) && !keyint(KEY_HEADSIZE, true, &dimheadclass(dim))) return;
  }
  // Too small a clearance is refused before the text is measured and laid out. The test comes
  // after the size and head class keywords because these may change it.
  if (dimclearance(dim) < 0.1f) {
    setmsg("UICZER");
    return;
  }
  // 10. Text keywords.
  if (keys) {
    // These keywords are read in sequence and the first error stops the rest. PARALLEL comes after
    // ORIENT, so it overrides an angle given in the same command.
    if (haskey(KEY_ORIENT)) getkeyangle(KEY_ORIENT, unit, &dim->cell.angle);
    if (msgok() && haskey(KEY_PARALLEL)) dim->cell.angle = readabledimangle(dim);
    if (msgok() && haskey(KEY_SLANT)) getkeyangle(KEY_SLANT, unit, &dim->cell.slant);
    if (msgok() && haskey(KEY_TEXT)) {
      char text[kDimTextSize + 1];
      int16_t count = 0;
      getkeyline(KEY_TEXT, text, &count);
      if (msgok()) {
        std::memcpy(dim->text, text, static_cast<size_t>(count));
        dim->textlen = count;
      }
    }
    if (msgok() && haskey(KEY_POSTYPE)) keyint(KEY_POSTYPE, true, &dimpostype(dim));
    // The rule of step 3 is applied again, as the keyword just read may have brought in position
    // type 2 for another kind.
    if (msgok() && kind != ITEM_DIM1 && dimpostype(dim) == 2) dimpostype(dim) = 1;
    if (!msgok()) return;
  }
  // 11. The text and its box.
  remeasuredimtext(doc, dim);
  if (!msgok()) return;
  if (keys && mode < 3 && haskey(KEY_POSITION)) {
    // The present position is the starting value handed to the keyword reader. It is taken after
    // the text was measured because the box may have changed.
    zcoord_tag p = dimtextpos(dim);
    getkeypoint(KEY_POSITION, unit, &p);
    if (!msgok()) return;
    setdimtextpos(dim, p);
  }
  // 12. The anchor the layout works from.
  zcoord_tag anchor = dim->pts.a;
  if ((kind == ITEM_DIM3 || kind == ITEM_DIM4) && keys && haskey(KEY_AT)) {
    float angle = 0.0f;
    getkeyangle(KEY_AT, unit, &angle);
    if (!msgok()) return;
    // The anchor is put outside the circle, at its radius plus the clearance, in the direction
    // given. With h at (0, 0), radius 20, clearance 10 and angle 0 it is (30, 0).
    const float reach = pointdistance(dim->pts.h, dim->pts.b) + dimclearance(dim);
    anchor = {dim->pts.h.x + reach * static_cast<float>(std::cos(static_cast<double>(angle))),
              dim->pts.h.y + reach * static_cast<float>(std::sin(static_cast<double>(angle)))};
  } else if (keys && haskey(KEY_EXTEND)) {
    // An explicit point for the dimension line wins over the text position; without either the
    // layout works from the first measured point.
    getkeypoint(KEY_EXTEND, unit, &anchor);
    if (!msgok()) return;
  } else if (keys && haskey(KEY_POSITION)) {
    anchor = dimtextpos(dim);
  }
  // 13. Stroke width and head type.
  if (keys) {
    if (haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, unit, &dimswidth(dim));
    if (msgok() && haskey(KEY_HEADTYPE)) keyint(KEY_HEADTYPE, false, &dimheadtype(dim));
    if (!msgok()) return;
  }
  // 14. Layout by kind.
  switch (kind) {
    case ITEM_DIM1: placedistdim(doc, anchor, dim, mode, free, a, b, c); break;
    case ITEM_DIM2: placeangledim(doc, anchor, dim, mode, free, b, c); break;
    default: placeradiusdim(doc, anchor, mode, dim); break;
  }
  // 15. Extension lines against the drawing.
  if (!msgok() || (kind != ITEM_DIM1 && kind != ITEM_DIM2)) return;
  // New dimensions get the full gap. Existing ones are fitted again only when a keyword has moved
  // or resized them, and then with gap 0, since their extension lines have been laid out before.
  if (mode == 1) {
    fitextlines(doc, dim, dimextgap(doc, dim->cell.size), 0);
  } else if (keys && (haskey(KEY_EXTEND) || haskey(KEY_POSITION) || haskey(KEY_SIZE))) {
    fitextlines(doc, dim, 0.0f, 0);
  }
}

void remeasuredim(zdoc_tag* doc, zdimitem* dim) {
  // An item without a usable text size takes size, angle and slant from the document's drawing
  // defaults, because the steps below refuse too small a clearance.
  if (dim->cell.size < 0.005f) {
    if (doc != nullptr) {
      dim->cell.size = doc->drawdefaults.textsize;
      dim->cell.angle = doc->drawdefaults.textrotation;
      dim->cell.slant = doc->drawdefaults.textslant;
    } else {
      dim->cell.size = 5.08f;
      dim->cell.angle = dim->cell.slant = 0.0f;
    }
  }
  const float unit = unitscaleof(doc);
  const zdimpoints& p = dim->pts;
  switch (dim->type) {
    case ITEM_DIM1: dim->value = measured(p.a, p.b) / unit; break;
    case ITEM_DIM2: {
      const zcoord_tag pts[4] = {p.a, p.b, p.g, p.h};
      zcoord_tag v;
      // The vertex is not stored with the item, so it is found by intersecting the two lines. The
      // value is the angle between the directions from there to a and b, in degrees.
      lineintersect(pts, &v);
      float d, a1, a2;
      distangle(v, p.a, &d, &a1);
      distangle(v, p.b, &d, &a2);
      dim->value = std::fabs(normangle(static_cast<double>(a2) - a1)) / 0.017453290f;
      break;
    }
    case ITEM_DIM3: dim->value = measured(p.h, p.b) / unit; break;
    default: dim->value = 2.0f * measured(p.h, p.b) / unit; break;
  }
  // In mode 2 keywords are not in force, so the value computed above is kept and the dimension is
  // placed freely.
  applydimsettings(doc, dim, 2, false, false, false, nullptr, nullptr);
  if (!msgok()) {
    // If the layout fails, both ends get a fixed value from the text size and the message is
    // dropped, so callers do not see the failure.
    dim->pts.e1 = dim->pts.e2 = 2.2f * dim->cell.size;
    clearmsg();
  }
}

void convertdimunits(const zdoc_tag* doc, const zdimplotformat* format, zdimitem* dim) {
  if (format == nullptr) return;
  const bool inchdoc = doc != nullptr && doc->unitscale > 1.0f;
  const int du = dimunits(dim), fu = format->units;
  // The item and the format follow the same rule: odd codes are inches and 0 follows the document.
  // The value is converted just where the two disagree, so 2 inches in a millimetre format becomes
  // 50.8.
  const bool diminch = (du & 1) != 0 || (du == 0 && inchdoc);
  const bool fmtinch = (fu & 1) != 0 || (fu == 0 && inchdoc);
  if (diminch && !fmtinch) dim->value *= 25.4f;
  if (fmtinch && !diminch) dim->value /= 25.4f;
  const char decimal = format->alternate ? '.' : 'D';
  char inch = decimal;
  switch (format->letter) {
    case 'Q': inch = format->alternate ? 'q' : 'Q'; break;
    case 'F': inch = format->alternate ? 'f' : 'F'; break;
    case '`': inch = format->alternate ? '\'' : '`'; break;
    default: break;
  }
  uint16_t main = 0, second = 0;
  // The main format has to match the units the value is now in, and the other one goes second. The
  // unit code is stored along with them so that later readers interpret the pair correctly.
  if (fmtinch) {
    encodenumformat(inch, 0, format->inchdigits, &main);
    encodenumformat(decimal, 0, format->mmdigits, &second);
  } else {
    encodenumformat(decimal, 0, format->mmdigits, &main);
    encodenumformat(inch, 0, format->inchdigits, &second);
  }
  dim->format = static_cast<int16_t>(main);
  dimformat2(dim) = static_cast<int16_t>(second);
  dimunits(dim) = format->units;
  dimrounding(dim) = format->rounding;
}

int igetDimensionText(zitemtree* section, int number, bool plain, char* buffer) {
  buffer[0] = '\0';
  if (section == nullptr) return 0;
  zitemtree* node = nullptr;
  finditembynum(section, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return 0;
  const int type = node->item->type;
  if (type != ITEM_DIM1 && type != ITEM_DIM3 && type != ITEM_DIM4) return 0;
  // The text is made from a copy on the stack, so the plain format does not reach the item in the
  // design. Its link is cut because the copy belongs to no chain.
  zdimitem copy = *asdim(node->item);
  copy.next = nullptr;
  if (plain) setplainformat(getcurdoc(), &copy);
  int16_t length = 0;
  dimensiontext(&copy, buffer, &length);
  // A failed or negative result becomes an empty text with no message pending, so a return of 0
  // covers all the failures.
  if (!msgok() || length < 0) {
    clearmsg();
    length = 0;
  }
  buffer[length] = '\0';
  return length;
}

int ifinddetsec(const char* text, zitemtree** node) {
  *node = nullptr;
  if (text == nullptr) return 0;
  char path[kRefTextSize];
  int length = static_cast<int>(std::strlen(text));
  if (length >= kRefTextSize) length = kRefTextSize - 1;
  std::memcpy(path, text, static_cast<size_t>(length));
  path[length] = '\0';
  const char* start = path;
  // A reference in parentheses loses its opening bracket and all from the last comma on:
  // "(PLAN,12)" is looked up as "PLAN". Working on a local copy leaves the caller's text
  // unchanged.
  if (path[0] == '(') {
    char* comma = std::strrchr(path, ',');
    if (comma != nullptr) *comma = '\0';
    start = path + 1;
    length = static_cast<int>(std::strlen(start));
  }
  char saved[6];
  // The message code is saved around the lookup, so a reference that is not found neither raises a
  // message nor hides one already pending.
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  zenviron env;
  findsectionincurrent(start, length, &env);
  const bool ok = msgok();
  std::memcpy(gwork->messagecode, saved, sizeof saved);
  if (!ok) return 0;
  // The climb begins at the found section itself. Nodes with a header continue at the parent kept
  // there, the others at their tree parent, so the walk crosses from one section into the one
  // around it.
  for (zitemtree* n = env.node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : n->parent) {
    if (n->header != nullptr && n->header->classcode == kDetailSectionClass) {
      *node = n;
      return 1;
    }
  }
  return 0;
}

int detailsectionof(const char* text, zitemtree** out) {
  const int found = ifinddetsec(text, out);
  // In contrast to ifinddetsec, which preserves a pending message, this form leaves none behind.
  clearmsg();
  return found;
}

float detailscale(zdoc_tag* doc, zitemtree* detail) {
  (void)doc;
  if (detail == nullptr) return 1.0f;
  zitemtree* cpart = findsubsection(detail, "C");
  zitemtree* dpart = findsubsection(detail, "D");
  if (cpart == nullptr || dpart == nullptr) return 1.0f;
  const zsize_tag& ce = cpart->extent;
  const zsize_tag& de = dpart->extent;
  // A missing part, an empty extent or a vanishing size gives scale 1, so measured values pass
  // through unchanged.
  if (ce.xmin > ce.xmax || de.xmin > de.xmax) return 1.0f;
  const float csum = (ce.xmax - ce.xmin) + (ce.ymax - ce.ymin);
  const float dsum = (de.xmax - de.xmin) + (de.ymax - de.ymin);
  if (csum < 0.005f || dsum < 0.005f) return 1.0f;
  // Width plus height is compared instead of one side, so flat contents still give a ratio. C at
  // 40 by 20 and D at 80 by 40 give 60 / 120 = 0.5.
  return csum / dsum;
}

float itemrefdetailscale(zdoc_tag* doc) {
  char text[256] = {};
  const zkeyslot& slot = keyslot(KEY_ITEMREF);
  if (slot.textcount > 0) {
    int length = 0;
    const char* t = cmdtextslot(slot.firsttext, &length);
    // The buffer starts zeroed and at most 255 characters are copied, so the text is terminated
    // even when the reference is cut.
    length = std::min(length, 255);
    if (t != nullptr) std::memcpy(text, t, static_cast<size_t>(length));
  }
  zitemtree* detail = nullptr;
  if (ifinddetsec(text, &detail)) return detailscale(doc, detail);
  (void)doc;
  return 1.0f;
}

float sectiondetailscale(zdoc_tag* doc, zitemtree* section) {
  // The nearest enclosing detail section decides, starting with the section itself; outside any
  // such section the scale is 1.
  for (zitemtree* n = section; n != nullptr; n = n->header != nullptr ? n->header->parentnode : n->parent) {
    if (n->header != nullptr && n->header->classcode == kDetailSectionClass) return detailscale(doc, n);
  }
  return 1.0f;
}

void rescaledetaildims(zdoc_tag* doc, const ztransform_tag* t, zitemtree* section, int first, int last) {
  if (section == nullptr) return;
  // A transformation that just shifts leaves the measurements alone, so it ends here.
  if (std::fabs(t->m11 - 1.0f) < 1e-4f && std::fabs(t->m22 - 1.0f) < 1e-4f && std::fabs(t->m12) < 1e-4f &&
      std::fabs(t->m21) < 1e-4f)
    return;
  const bool mirror = t->m11 * t->m22 - t->m12 * t->m21 < 0;
  int n = first;
  while (n <= last) {
    // The start value lies above the highest item number accepted below, so the loop ends if no
    // further item is found.
    int next = 30001;
    nextitemnum(section, n, &next);
    if (next > last || next > 30000) break;
    // The number moves on before the tests that skip an item; otherwise a skipped item would be
    // found again without end.
    n = next + 1;
    zitemtree* node = nullptr;
    finditembynum(section, next, &node);
    if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) continue;
    const int type = node->item->type;
    if (type < ITEM_DIM1 || type > ITEM_DIM4) continue;
    zdimitem* dim = asdim(node->item);
    const double a = dim->cell.angle;
    // The text's direction is run through the matrix to see where it points afterwards. At 90
    // degrees, with m12 = 1, m21 = -1 and the rest 0, it becomes (1, 0), so c is 1 and the item is
    // processed.
    const double x = t->m11 * std::cos(a) + t->m12 * std::sin(a);
    const double y = t->m21 * std::cos(a) + t->m22 * std::sin(a);
    const double len = std::sqrt(x * x + y * y);
    if (len <= 0) continue;
    const double c = x / len;
    // Only texts that end up within about 8 degrees of horizontal go on, pointing left if the
    // transformation mirrors and right if not. These are set to angle 0 and laid out afresh.
    if (mirror ? c > -0.99 : c < 0.99) continue;
    dim->cell.angle = 0.0f;
    applydimsettings(doc, dim, 3, false, false, false, section, nullptr);
    clearmsg();
    // The leaf's extent must be renewed before its ancestors are updated, as their extents build
    // on it.
    itemextent(doc, node->item, 1, &node->extent);
    updateancestors(node);
  }
}

// --- Rebuilds the item edits ask for.

void rebuilddimension(zdoc_tag* doc, zdimitem* dim) {
  // The buffer has to outlive the call below, because dimfontstyle returns either null or a
  // pointer to it.
  char style[8];
  applydimsettings(doc, dim, 0, false, false, false, nullptr, dimfontstyle(style));
}

void rebuilddimension(zdoc_tag* doc, zitem* dimension) {
  // Null and items of other types are ignored, so callers may pass any item without testing its
  // type first.
  if (dimension == nullptr || dimension->type < ITEM_DIM1 || dimension->type > ITEM_DIM4) return;
  rebuilddimension(doc, asdim(dimension));
}
