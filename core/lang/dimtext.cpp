/*
 * Builds the display text of a dimension and works out the justification, style and refreshed
 * graphics that go with it. refreshdimension measures the value, dimensiontext has formatdimvalue
 * write the number, its marks and the alternate value into the stored text, and the result is
 * measured before the graphics are rebuilt. Texts travel as an unterminated buffer plus a length,
 * kept within kDimTextMax. Failures go into the shared message, so steps are followed by msgok(),
 * and a message still pending from earlier also stops the formatting. readlabelparts works on a
 * style that initlabelstyle has prepared.
 */
#include "core/lang/dimtext.h"

#include <cmath>
#include <cstring>

#include "core/func/numformat.h"
#include "core/func/textutil.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/lang/longstr.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/fonts.h"
#include "core/style/labeltables.h"

namespace {

const char* label(int index, const char* fallback) {
  const char* t = getguilabel(index);
  return t != nullptr ? t : fallback;
}

// Odd modes put inches first. Mode 0 has no unit of its own and counts as inches only when a
// rounding denominator is set, so that dualvalues rounds its main value.
bool inchesfirst(const zdimitem* dim) {
  const int m = dim->vals[1];
  return (m & 1) != 0 || (m == 0 && dim->vals[3] > 0);
}

// Rounds to the nearest 1/denominator, which must not be zero; dualvalues calls it only for d > 0.
// With 1.3 and 16: 20.8 + 0.5 is cut to 21, and 21/16 gives 1.3125.
float roundto(float value, int denominator) {
  return (float)std::trunc((double)value * denominator + 0.5) / (float)denominator;
}

// Appends the value in the packed format; "UITBUF" when it does not fit.
void appendvalue(float value, uint16_t code, char forceletter, char* buffer, int16_t* length) {
  char letter;
  int width, decimals;
  decodenumformat(code, &letter, &width, &decimals);
  if (forceletter != 0) letter = forceletter;
  if (width > 128) {
    setmsg("UITBUF");
    return;
  }
  // The static buffer is shared by all calls, so its characters are copied out before the function
  // returns. The length test comes before the copy and leaves the caller's text as it was on
  // overflow.
  static char text[kNumTextSize + 1];
  int pos = 0;
  formatnumber(value, letter, width, decimals, text, 0, &pos);
  if (!msgok()) return;
  if (*length + pos > kDimTextMax) {
    setmsg("UITBUF");
    return;
  }
  std::memcpy(buffer + *length, text, pos);
  *length = static_cast<int16_t>(*length + pos);
}

}  // namespace

void appendtext(const char* text, char* buffer, int16_t* length) {
  const int n = (int)std::strlen(text);
  if (*length + n > kDimTextMax) {
    setmsg("UITBUF");
    return;
  }
  std::memcpy(buffer + *length, text, n);
  *length = static_cast<int16_t>(*length + n);
}

void prependtext(const char* text, char* buffer, int16_t* length) {
  const int n = (int)std::strlen(text);
  if (*length + n > kDimTextMax) {
    setmsg("UITBUF");
    return;
  }
  // The old text moves up by n within the same buffer, so the ranges can overlap and memcpy would
  // not do.
  std::memmove(buffer + n, buffer, *length);
  std::memcpy(buffer, text, n);
  *length = static_cast<int16_t>(*length + n);
}

void dualvalues(const zdimitem* dim, float* mainvalue, float* alternate) {
  const int m = dim->vals[1];
  const int d = dim->vals[3];
  const bool inch = inchesfirst(dim);
  float v = dim->value;
  float alt = v;
  // Modes from 3 up carry a second unit. It is converted from the unrounded value: mode 3 with 1.3
  // and denominator 16 gives 1.3125 as main value but 33.02, not 33.34, as alternate.
  if (m >= 3) alt = inch ? v * 25.4f : v / 25.4f;
  // The denominator applies to the inch side alone: the main value when inches come first,
  // otherwise the alternate. Millimetres are never rounded here.
  if (d > 0) {
    if (inch) v = roundto(v, d);
    if (m > 2 && !inch) alt = roundto(alt, d);
  }
  *mainvalue = v;
  *alternate = alt;
}

// A prepended mark lands in front of the main value only because formatdimvalue calls this before
// it adds the alternate value. Kinds other than 6, 7 and 8 get no mark.
void dimsuffix(const zdimitem* dim, char* buffer, int16_t* length) {
  const int style = dim->vals[4];
  switch (dim->pts.kind) {
    case 7:
      if (style == 1) {
        appendtext("R", buffer, length);
      } else if (style == 2) {
        prependtext("R", buffer, length);
      } else {
        appendtext(label(2, "{R}"), buffer, length);
      }
      break;
    case 6:
      appendtext(label(3, "{o}"), buffer, length);
      break;
    case 8:
      if (style == 1) {
        prependtext(label(20, "{\xD8}"), buffer, length);
      } else {
        appendtext(label(4, " DIA"), buffer, length);
      }
      break;
    default:
      break;
  }
}

void formatdimvalue(const zdimitem* dim, char* buffer, int16_t* length) {
  const char angleletter = dim->pts.kind == 6 ? 'D' : 0;
  float v, alt;
  dualvalues(dim, &v, &alt);
  appendvalue(v, static_cast<uint16_t>(dim->format), angleletter, buffer, length);
  if (!msgok()) return;
  const int m = dim->vals[1];
  const char* inchmark = label(1, "\"");
  const char* mm = label(0, "mm");
  // The unit mark goes in before dimsuffix, so an appended kind mark follows it: mode 5 on a
  // radius of style 1 reads value, inch mark, R.
  if (m == 5 || m == 7) appendtext(inchmark, buffer, length);
  if (m == 6 || m == 8) appendtext(mm, buffer, length);
  if (!msgok()) return;
  // Modes 5 to 8 repeat 1 to 4 with unit marks, so 7 becomes 3 and 8 becomes 4. Only 3 and 4 go on
  // to a second line; 5 and 6 end after the main value.
  const int n = m > 4 ? m - 4 : m;
  dimsuffix(dim, buffer, length);
  if (!msgok() || (n != 3 && n != 4)) return;
  appendtext("{NL}", buffer, length);
  if (!msgok()) return;
  const uint16_t second = static_cast<uint16_t>(dim->vals[0]);
  // Without unit marks the alternate is told apart by brackets. With them it carries the opposite
  // mark to the main value, mm for mode 7 and inches for mode 8.
  if (m <= 4) {
    appendtext("[", buffer, length);
    if (msgok()) appendvalue(alt, second, angleletter, buffer, length);
    if (msgok()) appendtext("]", buffer, length);
  } else if (m == 7) {
    appendvalue(alt, second, angleletter, buffer, length);
    if (msgok()) appendtext(mm, buffer, length);
  } else if (m == 8) {
    appendvalue(alt, second, angleletter, buffer, length);
    if (msgok()) appendtext(inchmark, buffer, length);
  }
}

void dimensiontext(zdimitem* dim, char* buffer, int16_t* length) {
  const int n = dim->textlen < 0 ? 0 : (dim->textlen > kDimTextMax ? kDimTextMax : dim->textlen);
  // Work on a copy: the buffer may be the dimension's own text.
  char text[kDimTextMax];
  std::memcpy(text, dim->text, n);
  int marker = -1;
  // The search stops at the first marker, so a later "{V}" stays in the text as typed. A text
  // shorter than three characters cannot hold one.
  for (int i = 0; i + 2 < n; ++i) {
    if (text[i] == '{' && text[i + 1] == 'V' && text[i + 2] == '}') {
      marker = i;
      break;
    }
  }
  // A text without a marker replaces the value altogether. An empty text falls through and shows
  // the value alone.
  if (marker < 0 && n > 0) {
    std::memcpy(buffer, text, n);
    *length = static_cast<int16_t>(n);
    return;
  }
  char value[kDimTextMax + 1];
  int16_t vlen = 0;
  formatdimvalue(dim, value, &vlen);
  if (!msgok()) return;
  const int before = marker < 0 ? 0 : marker;
  const int after = marker < 0 ? 0 : n - marker - 3;
  // The text is counted as stored, with its marker.
  if (vlen + n > kDimTextMax) {
    setmsg("UITBUF");
    return;
  }
  std::memcpy(buffer, text, before);
  std::memcpy(buffer + before, value, vlen);
  std::memcpy(buffer + before + vlen, text + before + 3, after);
  *length = static_cast<int16_t>(before + vlen + after);
}

// The letter selects a multiple of 4096 and the digits are added to it, so 'F' with 3 gives 4099.
// Digits must stay within 0 to 4095 to keep clear of the next letter and of the int16_t limit.
int16_t encodeformatletter(int digits, char letter) {
  int offset;
  switch (letter) {
    case 'D': offset = 0; break;
    case 'F': offset = 4096; break;
    case 'Q': offset = 8192; break;
    case '.': offset = 12288; break;
    case '`': offset = 16384; break;
    case 'f': offset = 20480; break;
    case 'q': offset = 24576; break;
    default: offset = 28672; break;
  }
  return static_cast<int16_t>(offset + digits);
}

void resolvedimformat(const zdoc_tag* doc, char letter, int digits, zdimitem* dim) {
  const bool metric = doc == nullptr ? false : doc->unitscale < 10.0f;
  if (letter == 'U' && doc != nullptr) {
    letter = doc->propdefaults.dim.format;
    digits = doc->propdefaults.dim.ndec;
  }
  if (letter == 'U') letter = metric ? 'D' : 'Q';
  // The letter has to be settled first, since the default digits depend on it. Without a document,
  // 'U' and 99 on a kind 5 dimension become 'Q' and 3, packed as 8195.
  if (digits == 99) digits = (letter == 'D' && metric) || dim->pts.kind == 6 ? 2 : 3;
  dim->format = encodeformatletter(digits, letter);
}

float widthfactor(float size, int widthclass) {
  switch (widthclass) {
    case 0:
    case 5: return size;
    case 1: return 0.46f * size;
    case 2: return 0.58f * size;
    case 3: return 0.71f * size;
    case 4: return 0.85f * size;
    case 6: return 1.15f * size;
    default: return 1.3f * size;
  }
}

int textjustbyangle(const zlabeljust* label) {
  if (label->mode == 0) return 4;
  // The limits are the sine and cosine of 5 degrees: an item within that of the text's direction
  // counts as level, within that of its perpendicular as upright.
  const double d = std::sin(5.0 * 0.017453292519943295), e = std::cos(5.0 * 0.017453292519943295);
  const double x = label->direction.x, y = label->direction.y, a = label->angle;
  // o and t are the item direction along and across the text. Turning t for a direction that runs
  // against the text gives the same result whichever end the item starts from: (0.7, 0.7) and
  // (-0.7, -0.7) at angle 0 both yield 8.
  const double o = y * std::sin(a) + x * std::cos(a);
  double t = y * std::cos(a) - x * std::sin(a);
  if (o < -d || (o < d && t < 0)) t = -t;
  int r;
  if (t < -e) {
    r = 3;
  } else if (t < -d) {
    r = 6;
  } else if (t < d) {
    const int pc = label->placement;
    r = pc < 3 || pc == 5 || pc == 6 || label->mode == 2 ? 7 : 4;
  } else if (t < e) {
    r = 8;
  } else {
    r = 5;
  }
  if (label->mode == 2) {
    // The keypad cell becomes a vector from the text's centre, turned by the text angle. If it
    // points the same way as the offset, the cell lies on the far side from the item and is
    // mirrored: 7 with offset (0, -2) at angle 0 becomes 1.
    const double vx = r % 3 - 1, vy = 1 - r / 3;
    const double wx = vx * std::cos(a) - vy * std::sin(a), wy = vx * std::sin(a) + vy * std::cos(a);
    if (wx * label->offset.x + wy * label->offset.y > 0) r = 8 - r;
  }
  return r;
}

int textjustbyangle(const zdimitem* dim) {
  // Zeroing leaves placement at 0, so level text beside a dimension gets 7 and not the centre.
  zlabeljust l{};
  l.mode = dim->vals[2];
  zcoord_tag u;
  float len;
  unitvecdist(dim->pts.a, dim->pts.b, &u, &len);
  l.direction = u;
  l.angle = dim->cell.angle;
  l.offset = {dim->cell.anchorx - (dim->pts.a.x + dim->pts.b.x) * 0.5f,
              dim->cell.anchory - (dim->pts.a.y + dim->pts.b.y) * 0.5f};
  return textjustbyangle(&l);
}

// The text pointer is set to null without being freed, so the style must not own a text yet.
// readlabelparts frees out->text before storing a new one and therefore needs this call first.
void initlabelstyle(zlabelstyle* style) {
  for (uint8_t& f : style->flags) f = 1;
  style->flag9 = 1;
  style->scale = 1.0f;
  style->shape = 3;
  style->citemcode = 1;
  style->ditemflag = 1;
  style->textpresent = 1;
  style->counter = 0;
  style->textsize = 0;
  style->text = nullptr;
  style->frame = nullptr;
  style->centre = style->position = {0, 0};
  style->angle = 0;
  style->font = 0;
  style->textchars[0] = '\0';
  style->stylename[0] = '\0';
}

namespace {

zitem* firstitemof(zitemtree* section) {
  // Both subtrees are gathered into one chain, with its head in ht[0] and its tail in ht[1]. The
  // tail is cut off so the chain ends there; a section without items gives null.
  zitem* ht[2] = {nullptr, nullptr};
  if (section->left != nullptr) flattentree(section->left, ht);
  if (section->right != nullptr) flattentree(section->right, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  return ht[0];
}

zitemtree* labelpart(const zenviron* label, const char* name) {
  zenviron env;
  char code[6];
  lookupsection(static_cast<int>(std::strlen(name)), name, label, &env, code);
  if (code[0] != ' ') return nullptr;
  return env.node;
}

}  // namespace

int readlabelparts(zdoc_tag* doc, const zenviron* label, zlabelstyle* out) {
  zitemtree* c = labelpart(label, "C");
  zitemtree* d = labelpart(label, "D");
  if (c == nullptr || d == nullptr || !msgok()) {
    clearmsg();
    out->frame = nullptr;
    return 0;
  }
  zitemtree* t = labelpart(label, "T");
  // A label may lack its T section, so the message of that lookup is dropped and only textpresent
  // records the result.
  clearmsg();
  out->textpresent = t != nullptr ? 1 : 0;
  out->frame = c;
  const zsize_tag& de = d->extent;
  const zsize_tag& ce = c->extent;
  out->centre = {(de.xmin + de.xmax) / 2, (de.ymin + de.ymax) / 2};
  // The scale compares width plus height of contents and frame: 30 by 10 in a frame of 50 by 30
  // gives 40/80 = 0.5. A frame without extent gives 1.
  const float cs = (ce.xmax - ce.xmin) + (ce.ymax - ce.ymin);
  out->scale = cs != 0 ? ((de.xmax - de.xmin) + (de.ymax - de.ymin)) / cs : 1.0f;
  out->shape = 4;
  if (std::fabs((ce.xmax - ce.xmin) - (ce.ymax - ce.ymin)) <= 0.005f) out->shape -= 1;
  zitem* cfirst = firstitemof(c);
  if (cfirst != nullptr) {
    if (cfirst->type == ITEM_BEZIER) out->shape -= 2;
    const int sub = ashdr(cfirst)->typecode;
    if (sub == 14) out->citemcode = 0;
    if (sub == 0) out->citemcode = 1;
  }
  zitem* dfirst = firstitemof(d);
  out->ditemflag = dfirst != nullptr && dfirst->type != ITEM_SECEND && ashdr(dfirst)->typecode == 99 ? 0 : 1;
  if (t != nullptr) {
    zitem* tf = firstitemof(t);
    if (tf != nullptr && tf->type == ITEM_TEXT) {
      const ztextitem* x = astext(tf);
      out->position = {x->cell.anchorx, x->cell.anchory};
      out->angle = x->cell.angle;
      out->font = x->typecode;
      int16_t len = 0;
      char text[32768 + 2];
      if (x->text != nullptr) igettextstr_impl(x->text, text, &len);
      // The stored string can be longer than a dimension text, so it is cut here before it goes
      // into textchars, which has room for kDimTextMax characters and the terminator.
      if (len > kDimTextMax) len = kDimTextMax;
      std::memcpy(out->textchars, text, len);
      out->textchars[len] = '\0';
      freelongstr(&out->text);
      makelongstr(text, len, &out->text);
      out->textsize = x->cell.size / (doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f);
      out->stylename[0] = '\0';
      if (const zfont* f = getfont(doc, x->typecode)) {
        char face[64];
        getfontstylename(f, face, sizeof face, out->stylename, sizeof out->stylename);
      }
    }
  }
  return 1;
}

void refreshdimension(zdoc_tag* doc, zitem* item) {
  zdimitem* dim = asdim(item);
  float v;
  switch (dim->pts.kind) {
    case 5: v = pointdistance(dim->pts.a, dim->pts.b); break;
    case 7: v = pointdistance(dim->pts.h, dim->pts.b); break;
    case 8: v = 2.0f * pointdistance(dim->pts.h, dim->pts.b); break;
    default: return;
  }
  dim->value = v;
  scaledimvalue(dim, 1.0f);
  if (!msgok()) return;
  // The text is built in a local buffer, so the dimension's stored text keeps its "{V}" and can be
  // filled in again after the next change.
  char text[kDimTextMax];
  int16_t len = 0;
  dimensiontext(dim, text, &len);
  if (!msgok()) return;
  zfont* font = getfont(doc, dim->typecode);
  if (!msgok()) return;
  // The measured width and height are written into the dimension's cell, so this comes before the
  // rebuild.
  measuretextlines(font, text, 0.0f, len, dim->cell.size, 0, &dim->cell.width, &dim->cell.height);
  if (!msgok()) return;
  rebuilddimension(doc, dim);
}
