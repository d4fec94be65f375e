// Making text items and reading a text command's keywords into one.
#include "core/model/textitems.h"

#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "core/style/pencolours.h"
#include "korvid/context.h"

namespace {

constexpr float kWidthMargin = 0.53f;
constexpr float kDegToRad = 0.01745329f;
// A font type no design font has: texts of a font the design lacks.
constexpr int16_t kMissingFontType = 20;

// Measures the text into its cell with the font and the expand value, then
// applies the width scale.
void measure(ztextitem* t, zfont* font) {
  const int length = longstrlen(t->text);
  std::vector<char> chars(static_cast<size_t>(length) + 1, '\0');
  int16_t got = 0;
  if (length > 0) igettextstr_impl(t->text, chars.data(), &got);
  float width = 0.0f, height = 0.0f;
  measuretextlines(font, chars.data(), t->expand, got, t->cell.size, 0, &width, &height);
  if (!msgok()) return;
  t->cell.width = scaledtextwidth(width, t->cell.size, t->widthscale);
  t->cell.height = height;
}

ztextitem* newtext(zitem** out) {
  allocitem(out, ITEM_TEXT);
  return astext(*out);
}

float firstvalue(int key) {
  const zkeyslot& k = keyslot(key);
  return k.valuecount > 0 ? cmdvalue(k.firstvalue) : 0.0f;
}

}  // namespace

float scaledtextwidth(float width, float size, float widthscale) {
  if (widthscale == 1.0f) return width;
  return (width - kWidthMargin * size) * widthscale + kWidthMargin * size;
}

void inittextdefaults(ztextitem* t) {
  const zdoc_tag* doc = getcurdoc();
  const zview_tag* view = getcurview();
  t->itemnum = 0;
  t->typecode = doc != nullptr ? doc->drawdefaults.fonttype : 1;
  t->justify = doc != nullptr ? doc->drawdefaults.justification : 6;
  t->cell.size = doc != nullptr ? doc->drawdefaults.textsize : 2.5f;
  t->cell.angle = doc != nullptr ? doc->drawdefaults.textrotation : 0.0f;
  t->cell.slant = doc != nullptr ? doc->drawdefaults.textslant : 0.0f;
  t->cell.anchorx = doc != nullptr && view != nullptr ? view->lastpoint.x : 0.0f;
  t->cell.anchory = doc != nullptr && view != nullptr ? view->lastpoint.y : 0.0f;
  t->cell.width = 0.0f;
  t->cell.height = 0.0f;
  t->expand = 0.0f;
  t->widthscale = 1.0f;
  t->filenum = 0;
  freelongstr(&t->text);
  freelongstr(&t->calctext);
  freelongstr(&t->desc);
}

void newtextitem(zfont* font, float expand, float widthscale, const char* text, int length,
                 zcoord_tag anchor, const ztextsas& sas, int16_t fonttype, zitem** out) {
  ztextitem* t = newtext(out);
  t->itemnum = 0;
  t->typecode = fonttype;
  t->justify = 6;
  t->cell = ztextcell{sas.size, sas.angle, sas.slant, anchor.x, anchor.y, 0.0f, 0.0f};
  t->expand = expand;
  t->widthscale = widthscale;
  t->filenum = 0;
  if (length > 0) makelongstr(text, length, &t->text);
  measure(t, font);
}

void newplottextitem(const char* fontname, const char* fontstyle, float size, float angledeg, float expand,
                     float widthscale, zcoord_tag anchor, int16_t justify, const char* text, int length,
                     zitem** out) {
  ztextitem* t = newtext(out);
  inittextdefaults(t);
  int16_t fonttype = kMissingFontType;
  zfont* font = findfontnumber(getcurdoc(), fontstyle, fontname, &fonttype);
  if (font == nullptr) fonttype = kMissingFontType;
  t->typecode = fonttype;
  t->cell.anchorx = anchor.x;
  t->cell.anchory = anchor.y;
  t->cell.size = size;
  t->cell.slant = 0.0f;
  t->cell.angle = angledeg * kDegToRad;
  t->expand = expand;
  t->widthscale = widthscale;
  if (length > 0) makelongstr(text, length, &t->text);
  measure(t, font);
  t->justify = justify;
  const zview_tag* view = getcurview();
  t->itemnum = view != nullptr ? view->curitem : 100;
}

void inittextfromcommand(ztextitem* t) {
  inittextdefaults(t);
  if (!haskey(KEY_POSITION)) {
    setmsg("UIPMIS");
    return;
  }
  char text[4096];
  int16_t count = 0;
  getkeylongtext(kFreeValuesKey, text, &count);
  if (msgok()) setlongstr(&t->text, text, count);
}

void readtextcommand(ztextitem* t, const char* fontname) {
  zdoc_tag* doc = getcurdoc();
  zfont* font = nullptr;
  if (fontname != nullptr) font = findfontnumber(doc, fontname, nullptr, &t->typecode);
  else font = getfont(doc, t->typecode);
  const float unit = getdocunitscale();
  if (msgok() && haskey(KEY_POSITION)) {
    zcoord_tag p{t->cell.anchorx, t->cell.anchory};
    getkeypoint(KEY_POSITION, unit, &p);
    if (msgok()) {
      t->cell.anchorx = p.x;
      t->cell.anchory = p.y;
    }
  }
  if (msgok() && haskey(KEY_SIZE)) {
    float size = t->cell.size;
    getkeylength(KEY_SIZE, unit, &size);
    if (msgok() && size < 0.005f) setmsg("UICZER");
    if (msgok()) t->cell.size = size;
  }
  if (msgok() && haskey(KEY_ORIENT)) getkeyangle(KEY_ORIENT, unit, &t->cell.angle);
  if (msgok() && haskey(KEY_SLANT)) getkeyangle(KEY_SLANT, unit, &t->cell.slant);
  if (msgok() && haskey(KEY_EXPAND)) t->expand = firstvalue(KEY_EXPAND);
  if (msgok() && haskey(KEY_WSCALE)) t->widthscale = firstvalue(KEY_WSCALE);
  if (msgok() && haskey(KEY_TEXT)) getkeylongstr(KEY_TEXT, &t->text);
  if (msgok() && haskey(KEY_CALCEXPR)) getkeylongstr(KEY_CALCEXPR, &t->calctext);
  if (msgok() && haskey(KEY_DESC)) getkeylongstr(KEY_DESC, &t->desc);
  if (msgok() && haskey(KEY_FILENUM)) getkeycount(keyslot(KEY_FILENUM).firstvalue, &t->filenum);
  if (!msgok()) return;
  measure(t, font);
  if (msgok()) getjustification(&t->justify);
}

void gettextattrs(const zenviron* reference, const ztextitem* t, ztextattrs* out) {
  std::memset(out, 0, sizeof *out);
  for (float& v : out->cmyk) v = -1.0f;
  if (t == nullptr) return;
  zdoc_tag* doc = reference != nullptr && reference->document != nullptr ? reference->document : getcurdoc();
  const zfont* font = doc != nullptr ? getfont(doc, t->typecode) : nullptr;
  clearmsg();  // a font that cannot be loaded still names itself
  getfontstylename(font, out->fontname, sizeof out->fontname, out->stylename, sizeof out->stylename);
  const float scale = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  out->size = t->cell.size / scale;
  out->angle = static_cast<float>(static_cast<double>(t->cell.angle) * 57.29577951308232);
  out->expand = t->expand;
  out->widthscale = t->widthscale;
  out->justify = t->justify;
  out->filenum = t->filenum;
  // Each text field takes its first 4,096 characters.
  const auto copytext = [](const zlongstring* s, char* buffer) {
    int n = copylongtext(s, buffer, 4096);
    if (n < 0) {
      std::vector<char> whole(static_cast<size_t>(longstrlen(s)) + 1);
      int16_t length = 0;
      igettextstr_impl(s, whole.data(), &length);
      n = 4096;
      std::memcpy(buffer, whole.data(), static_cast<size_t>(n));
    }
    buffer[n] = '\0';
  };
  copytext(t->text, out->text);
  copytext(t->calctext, out->calctext);
  copytext(t->desc, out->desc);
  int a = 0, b = 0;
  float width = 0.0f;
  groupcodesofenviron(reference, &a, &b, &out->groupcodes[0], &out->groupcodes[1], &width);
  // A filled group colours its texts; otherwise the stroke's colour does.
  const int colour = out->groupcodes[1] > 0 ? out->groupcodes[1] : out->groupcodes[0];
  if (colour > 0 && doc != nullptr) {
    int32_t c = -1, m = -1, y = -1, k = -1;
    getcolourcmyk(doc, colour, &c, &m, &y, &k);
    clearmsg();
    out->cmyk[0] = static_cast<float>(c);
    out->cmyk[1] = static_cast<float>(m);
    out->cmyk[2] = static_cast<float>(y);
    out->cmyk[3] = static_cast<float>(k);
  }
}
