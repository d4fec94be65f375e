/*
 * Exported entry points for rule type names, codes and colours, each handing its work to the
 * matching _impl function inside one of the helpers frcontext, frbracket or frforward. The
 * wrappers themselves convert number types, copy text into the caller's buffer and answer for some
 * null arguments. The two that run under frcontext also make the document and view current after
 * the helper returns; the others leave that pair alone here.
 */
#include "iface/ruletypes.h"

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/stdvars.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"
#include "core/style/ruledefs.h"
#include "core/style/rulequeries.h"
#include "iface/frame.h"

void ifindltypename(zdoc_tag* doc, zview_tag* view, int code, char* name) {
  frcontext(doc, view, [&] {
    std::string text;
    if (doc != nullptr) ifindltypename_impl(doc, view, code, &text);
    if (name == nullptr) return;
    // The caller's buffer must hold kRuleNameText bytes: longer names are cut to one less, leaving
    // room for the terminator. Without a document the text stays empty, so only the terminator is
    // written.
    const size_t n = text.size() < static_cast<size_t>(kRuleNameText - 1) ? text.size() : kRuleNameText - 1;
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
  });
  isetcurrdocview(doc, view);
}

int ifindtcode(zdoc_tag* doc, const char* name, int* code) {
  return frbracket(doc, nullptr, [&] {
    // A null argument gives the same 0 as an unknown name, and *code is then untouched.
    if (doc == nullptr || name == nullptr || code == nullptr) return 0;
    return ifindtcode_impl(doc, name, code) ? 1 : 0;
  });
}

int igetgenerictype(zdoc_tag* doc, const zitem* item) {
  return frforward([&] { return item != nullptr ? static_cast<int>(igetgenerictype_impl(doc, item)) : 0; });
}

void icopytypesrecentry(zdoc_tag* source, int code, zdoc_tag* dest, int* newcode) {
  frforward([&] { icopytypesrecentry_impl(source, code, dest, newcode); });
}

uint8_t ifindcolorrgb(zdoc_tag* doc, zview_tag* view, int n, int* red, int* green, int* blue) {
  // The colour pickers go on with the same pair: it stays current.
  const uint8_t found = frcontext(doc, view, [&]() -> uint8_t {
    // The lookup fills 16-bit values, widened below into whichever outputs the caller supplied.
    // Starting from 0 means a null document yields 0, 0, 0 with result 0.
    int16_t r = 0, g = 0, b = 0;
    const bool ok = doc != nullptr && ifindcolorrgb_impl(doc, n, &r, &g, &b);
    if (red != nullptr) *red = r;
    if (green != nullptr) *green = g;
    if (blue != nullptr) *blue = b;
    return ok ? 1 : 0;
  });
  isetcurrdocview(doc, view);
  return found;
}

int igetcmykcolor(zdoc_tag* doc, zview_tag* view, int cyan, int magenta, int yellow, int black) {
  return frbracket(doc, view, [&] {
    // The result 0 without a document comes before any lookup.
    if (doc == nullptr) return 0;
    return igetcmykcolor_impl(doc, static_cast<float>(cyan), static_cast<float>(magenta), static_cast<float>(yellow),
                              static_cast<float>(black));
  });
}

int32_t iconvcmykrgb(int cyan, int magenta, int yellow, int black) {
  return frforward([&] {
    return iconvcmykrgb_impl(static_cast<float>(cyan), static_cast<float>(magenta), static_cast<float>(yellow),
                             static_cast<float>(black));
  });
}

int32_t idarkenColor(int32_t colour, float factor) {
  return frforward([&] { return idarkenColor_impl(colour, factor); });
}

void isetbackcolor(int32_t colour) {
  frforward([&] { isetbackcolor_impl(colour); });
}

int32_t iGetPenColorref(int pen) {
  return frforward([&] { return iGetPenColorref_impl(pen); });
}

int32_t iGetPenColorref1(int pen) {
  return frforward([&] { return iGetPenColorref1_impl(pen); });
}
