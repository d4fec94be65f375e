/*
 * Runs the services on expression and command texts, mostly inside frbracket so that variables and
 * units are looked up in the given document. Calls whose signature has no view pass a null one;
 * the checks of variable types and the unit fixing of commands take the caller's view. The format
 * calls and the fixed-text test need no document and go straight to the core, with zunitformat
 * carrying the five format values between the separate parameters and the core.
 */
#include "iface/exprtexts.h"

#include "iface/frame.h"
#include "core/func/systemvalues.h"

int igetvarsused(zdoc_tag* doc, const char* text, char* buffer) {
  return frbracket(doc, nullptr, [&] {
    // The slot count is passed along as the limit, so the buffer must have room for kVarsUsedSlots
    // names whatever the text holds.
    return igetvarsused_impl(text, buffer, kVarsUsedSlots);
  });
}

int ireplacevqvar(zdoc_tag* doc, int flag, const char* oldname, const char* newname, char* text) {
  return frbracket(doc, nullptr, [&] {
    return ireplacevqvar_impl(flag, oldname, newname, text);
  });
}

int iconvertunits(zdoc_tag* doc, const char* text, double exponent, int direction, int type, char* out,
                  char* texta, char* textb) {
  return frbracket(doc, nullptr, [&] {
    return iconvertunits_impl(text, exponent, direction, type, out, texta, textb);
  });
}

int ifixunitscmd(zdoc_tag* doc, zview_tag* view, int direction, char* command, char* alt, char* text) {
  return frbracket(doc, view, [&] {
    return ifixunitscmd_impl(direction, command, alt, text);
  });
}

int icheckvartypesinexp(zdoc_tag* doc, zview_tag* view, const char* text, double exponent, char* name) {
  return frbracket(doc, view, [&] {
    return icheckvartypesinexp_impl(text, exponent, name);
  });
}

int icheckvartypes(zdoc_tag* doc, zview_tag* view, char* name) {
  return frbracket(doc, view, [&] {
    return icheckvartypes_impl(name);
  });
}

int icheckvartypesincmd(zdoc_tag* doc, zview_tag* view, const char* command, char* name) {
  return frbracket(doc, view, [&] {
    return icheckvartypesincmd_impl(command, name);
  });
}

int igetsimpleexpr(zdoc_tag* doc, const char* expression, int parsekind, char* out) {
  return frbracket(doc, nullptr, [&] {
    return igetsimpleexpr_impl(expression, parsekind, out);
  });
}

int ifindnumexprs(zdoc_tag* doc, const char* command, char letter, znumexpr* records) {
  return frbracket(doc, nullptr, [&] {
    return ifindnumexprs_impl(command, letter, records);
  });
}

int ireplacenumexpr(zdoc_tag* doc, const znumexpr* record, int mode, const char* newtext, char* command) {
  return frbracket(doc, nullptr, [&] {
    return ireplacenumexpr_impl(record, mode, newtext, command);
  });
}

int igetunitsandformat(const char* expression, char* inner, int* kind, int* unit, int* style, int* places,
                       int* flag) {
  // Starts zeroed, so a value the parser does not set reaches the caller as 0. The five outputs
  // are written whatever the result is, and so must not be null.
  zunitformat d{};
  const int r = igetunitsandformat_impl(expression, inner, &d);
  *kind = d.kind;
  *unit = d.unit;
  *style = d.style;
  *places = d.places;
  *flag = d.flag;
  return r;
}

int isetunitsandformat(const char* expression, int kind, int unit, int style, int places, int flag, char* out) {
  // The values are placed by position, so their order here has to match the order of the fields in
  // zunitformat.
  const zunitformat d{kind, unit, style, places, flag};
  return isetunitsandformat_impl(expression, &d, out);
}

int iisfixedtext(const char* text) { return iisfixedtext_impl(text); }

int igetguillsize(zdoc_tag* doc, float* size) {
  return frbracket(doc, nullptr, [&] {
    *size = layerstocksize(4, 'X');
    // The 1 does not depend on what the layer lookup gave; a caller has to judge by the size
    // itself.
    return 1;
  });
}
