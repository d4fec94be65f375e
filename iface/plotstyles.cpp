/*
 * Forwards pen map, selection text, colour, font, hatch and rule type calls to the core, screening
 * null pointers before many of them. Calls that take a document run inside frbracket, with a null
 * view where the caller gives none; the rest go through frforward, frmessage or frlocked. Results
 * are gathered in locals where an output pointer is optional, and copied out afterwards.
 */
#include "iface/plotstyles.h"

#include "core/style/dimsettings.h"
#include "core/style/fonts.h"
#include "core/style/hatchprops.h"
#include "core/style/pencolours.h"
#include "core/style/plotstyles.h"
#include "core/style/ruledefs.h"
#include "core/style/stylesel.h"
#include "core/style/tacks.h"
#include "iface/frame.h"

int32_t igetplotstylecolor(zdoc_tag* doc, zview_tag* view, int code) {
  // The answer is 0 without a view. The core looks the colour up from the view and the code, so
  // doc is needed only by the bracket.
  return frbracket(doc, view, [&] { return view != nullptr ? igetplotstylecolor_impl(view, code) : 0; });
}

void iaddpensel(zplotstyle* style, const char* selection, int code, int pen, int klass, int32_t colour, int subtype) {
  frforward([&] {
    if (style != nullptr) iaddpensel_impl(style, selection, code, pen, klass, colour, subtype);
  });
}

zplotstyle* iclrpenmap(zplotstyle** style) {
  return frforward([&]() -> zplotstyle* {
    if (style == nullptr) return nullptr;
    iclrpenmap_impl(style);
    // Read after the core call, so the caller gets the pointer as the core left it, not the one
    // that came in.
    return *style;
  });
}

zplotstyle* ideletepenmap(zplotstyle** style) {
  return frforward([&]() -> zplotstyle* {
    if (style == nullptr) return nullptr;
    ideletepenmap_impl(style);
    // As with clearing, this is the caller's pointer after the core has worked on it; null is
    // returned only for a null argument or when the core leaves null there.
    return *style;
  });
}

zplotstyle* inewplotstyle(const char* name, zplotstyle** out) {
  return frforward([&]() -> zplotstyle* {
    // Starting from null means that out and the result agree even when the core makes nothing. A
    // null name is treated as an empty one, and out may be null because the new map is also
    // returned.
    zplotstyle* made = nullptr;
    inewplotstyle_impl(name != nullptr ? name : "", &made);
    if (out != nullptr) *out = made;
    return made;
  });
}

void inewplotstylename(char* name) {
  frforward([&] {
    if (name != nullptr) inewplotstylename_impl(name);
  });
}

zplotstyle* imergeuserplotstyle(zplotstyle* style) {
  return frforward([&]() -> zplotstyle* { return style != nullptr ? imergeuserplotstyle_impl(style) : nullptr; });
}

void ideleteuserplotstyle(zplotstyle** style) {
  frforward([&] {
    // Both levels are tested, so a pointer that is already null makes the call do nothing.
    if (style != nullptr && *style != nullptr) ideleteuserplotstyle_impl(style);
  });
}

void icheckplotstyledocdelete(zdoc_tag* doc, zview_tag* view, zplotstyle* style, zplotstyle* replacement) {
  frbracket(doc, view, [&] { icheckplotstyledocdelete_impl(doc, view, style, replacement); });
}

bool igetstyleseldata(const char* text, float unitfactor, zstyleseldata* data, char* message, int size) {
  return frforward([&] {
    // On this path the result is false and the message buffer is left unwritten.
    if (text == nullptr || data == nullptr) return false;
    return igetstyleseldata_impl(text, unitfactor, data, message, size);
  });
}

void igetstyleseltypetext(const uint8_t* flags, bool generic, std::string* out) {
  frforward([&] {
    if (flags != nullptr && out != nullptr) igetstyleseltypetext_impl(flags, generic, out);
  });
}

bool igetstyleselsubtypetext(const uint8_t* flags, std::string* out) {
  // The null tests come first in the chain, so a missing argument gives false before the core is
  // reached.
  return frforward([&] { return flags != nullptr && out != nullptr && igetstyleselsubtypetext_impl(flags, out); });
}

void igetstyleselpoitext(const zstyleseldata* data, std::string* out) {
  frforward([&] {
    if (data != nullptr && out != nullptr) igetstyleselpoitext_impl(data, out);
  });
}

void igetstyleselslottext(const zstyleseldata* data, float unitfactor, std::string* out) {
  frforward([&] {
    if (data != nullptr && out != nullptr) igetstyleselslottext_impl(data, unitfactor, out);
  });
}

void iconvcmyk(float cyan, float magenta, float yellow, float black, float* red, float* green, float* blue) {
  frmessage([&] {
    // The core gets three valid addresses whatever the caller passed, and each channel is copied
    // out only if it was asked for.
    float r = 0, g = 0, b = 0;
    cmyktorgb(cyan, magenta, yellow, black, &r, &g, &b);
    if (red != nullptr) *red = r;
    if (green != nullptr) *green = g;
    if (blue != nullptr) *blue = b;
  });
}

void iconvrgbcmyk(float red, float green, float blue, float* cyan, float* magenta, float* yellow, float* black) {
  frmessage([&] {
    // Same arrangement as the other direction: a caller that wants only black passes null for the
    // other three.
    float c = 0, m = 0, y = 0, k = 0;
    rgbtocmyk(red, green, blue, &c, &m, &y, &k);
    if (cyan != nullptr) *cyan = c;
    if (magenta != nullptr) *magenta = m;
    if (yellow != nullptr) *yellow = y;
    if (black != nullptr) *black = k;
  });
}

uint8_t iGetTrueTypeFont(const char* face, zlogfont* out) {
  // The declared return type turns the outcome of the null tests and the lookup into 1 or 0.
  return frlocked([&]() -> uint8_t { return face != nullptr && out != nullptr && iGetTrueTypeFont_impl(face, out); });
}

zhatchprops* iinithatchpropdefaults(zhatchprops* rec) {
  return frforward([&] {
    iinithatchpropdefaults_impl(rec);
    return rec;
  });
}

int isamehatchpropdefaults(const zhatchprops* a, const zhatchprops* b, int options) {
  return frforward([&] { return isamehatchpropdefaults_impl(a, b, options); });
}

int idefnewltype(zdoc_tag* doc, const char* name, const char* help, int kind, const char* texta, const char* textb,
                 const char* common, const char* label, const char* wname) {
  return frbracket(doc, nullptr, [&] {
    if (doc == nullptr || name == nullptr) return 0;
    zruletexts def;
    // Building a std::string from a null pointer is undefined, so the optional texts pass through
    // here and null becomes an empty text. The name is assigned directly because it was tested
    // above.
    auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    def.name = name;
    def.help = text(help);
    def.kind = kind;
    def.texta = text(texta);
    def.textb = text(textb);
    def.common = text(common);
    def.label = text(label);
    def.wname = text(wname);
    return idefnewltype_impl(doc, def, -1);
  });
}

void isetprotectedtypenames(zdoc_tag* doc, const char* names) {
  frbracket(doc, nullptr, [&] {
    isetprotectedtypenames_impl(doc, names);
    return 0;
  });
}

int igettcodetobe(zdoc_tag* doc, const zselitemref* selection, bool fresh, int entry, const zruletexts& def) {
  return frbracket(doc, nullptr, [&] { return igettcodetobe_impl(doc, selection, fresh, entry, def); });
}

int igetruledata(zdoc_tag* doc, zview_tag* view, int entry, zruletexts* out) {
  // out carries input as well as output, since its name can choose the entry; it has to be
  // initialised before the call.
  return frbracket(doc, view, [&] { return out != nullptr && igetruledata_impl(doc, view, entry, out) ? 1 : 0; });
}

int ichecktackside(zdoc_tag* doc, zview_tag* view, const char* text, int side) {
  return frbracket(doc, view, [&] { return ichecktackside_impl(view, text, side); });
}

int ifinddetsec(zdoc_tag* doc, zview_tag* view, const char* name, zitemtree** section) {
  return frbracket(doc, view, [&] {
    zitemtree* found = nullptr;
    // This is the two-argument overload, not a recursion. It receives neither document nor view,
    // so it relies on the bracket around it for them.
    const int r = ifinddetsec(name, &found);
    // Written on failure too, so a section pointer left from an earlier call does not survive a
    // miss.
    if (section != nullptr) *section = found;
    return r;
  });
}
