/*
 * Offers the expression editors' services: table and condition texts go straight to their _impl
 * functions, while legend, marker-size, checking and anchor calls run with the caller's document
 * current. Checks and evaluations of typed texts share keepfailedtext, which stores a failing text
 * in gwork for the message. ievaltext is the one call here that compiles and runs a text itself,
 * switching the pair on and off around that work. The legend calls have an order:
 * iinitlinetypelegend discards the old legend and builds the new one.
 */
#include "iface/expressions.h"

#include "iface/frame.h"
#include <cstring>

#include "core/func/anchors.h"
#include "core/func/exprchecks.h"
#include "core/func/itemreffns.h"
#include "core/func/markersize.h"
#include "core/lang/compileentry.h"
#include "core/lang/icode.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/evaluate.h"
#include "core/model/work.h"
#include "core/lang/linetypelegend.h"
#include "core/lang/message.h"
#include "core/mfg/layout.h"

void iCreateTableExpr(const ztableexpr* table, const zmodifylist* list, char* out) {
  iCreateTableExpr_impl(table, list, out);
}

int iParseTableExpr(const char* text, ztableexpr* table, zmodifylist* list) {
  return iParseTableExpr_impl(text, table, list);
}

void iCreateRunSpeedTableExpr(const ztableexpr* first, const ztableexpr* second,
                              const ztableexpr* third, const zmodifylist* list, char* out) {
  iCreateRunSpeedTableExpr_impl(first, second, third, list, out);
}

int iParseRunSpeedTableExpr(const char* text, ztableexpr* first, ztableexpr* second,
                            ztableexpr* third, zmodifylist* list) {
  return iParseRunSpeedTableExpr_impl(text, first, second, third, list);
}

int iParseCondition(const char* text, char* left, float* value) {
  return iParseCondition_impl(text, left, value);
}

void iMakeCondition(int kind, const char* left, float value, char* out) {
  iMakeCondition_impl(kind, left, value, out);
}

float igetmsizefactor(zdoc_tag* doc, float value) {
  return frbracket(doc, nullptr, [&] {
    return msizefactor(value);
  });
}

int iinitlinetypelegend(zdoc_tag* doc, zview_tag* view, int mode) {
  return frbracket(doc, view, [&] {
    freelegend();
    const zlegendtable* table = buildlegend(mode);
    // Plain and named entries are counted together: 3 plain and 2 named ones give 5. A legend that
    // could not be built gives 0.
    return table != nullptr ? table->plaincount + table->namedcount : 0;
  });
}

int igetltlegendlen(zdoc_tag* doc, zview_tag* view, int index, int mode, float* length) {
  return frbracket(doc, view, [&] {
    return legendlength(1, index, mode, length) ? 1 : 0;
  });
}

int igetltlegendname(zdoc_tag* doc, zview_tag* view, int index, int mode, char* text) {
  return frbracket(doc, view, [&] {
    const bool ok = legendname(index, mode, text);
    // The outcome is already held in ok, so clearing the message loses nothing and keeps a failed
    // lookup from showing up as an error in later work.
    clearmsg();
    return ok ? 1 : 0;
  });
}

int igetl1size(zdoc_tag* doc, zsize_tag* extent) { return igetl1size_impl(doc, extent); }

namespace {
// A failed check leaves the text as the command text, for the message shown
// with it.
int keepfailedtext(int result, const char* text) {
  // A passed check leaves the earlier command text alone. The result is handed back unchanged,
  // which lets callers wrap the check directly.
  if (result == 0 && text != nullptr) {
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kInputLineSize)) n = kInputLineSize;
    std::memcpy(gwork->cmdtext, text, n);
    gwork->cmdtextlen = static_cast<int16_t>(n);
  }
  return result;
}
}  // namespace

int icheckrealexp(const char* text, char* message) {
  return frbracket(nullptr, nullptr, [&] {
    return keepfailedtext(icheckrealexp_impl(text, message), text);
  });
}

int ichecktextexp(zdoc_tag* doc, zview_tag* view, const char* text, char* message) {
  return frbracket(doc, view, [&] {
    return keepfailedtext(ichecktextexp_impl(text, message), text);
  });
}

// The pair is current only for the evaluation; a failure's code goes to the
// front end with the text as the command shown beside it.
int ievaltext(zdoc_tag* doc, zview_tag* view, const char* text, char* result) {
  // An empty text returns before the pair is touched, so the current document and view stay as
  // they were.
  result[0] = '\0';
  if (text == nullptr || text[0] == '\0') return 1;
  return frinline([&] {
    isetcurrdocview(doc, view);
    clearmsg();
    clearcmdstate();
    uint8_t code[kExprCodeSize];
    int codelen = 0;
    compileexprtext(text, static_cast<int>(std::strlen(text)), code, &codelen, kKindText);
    // Code from a failed compile is not run; the message of the compile then decides the outcome
    // below.
    if (msgok()) ievaltext_impl(code, codelen, result);
    // The pair is cleared on both outcomes, before the message state is looked at.
    isetcurrdocview(nullptr, nullptr);
    if (msgok()) return 1;
    // A run that fails midway may have written part of the text; the caller gets an empty result
    // instead.
    result[0] = '\0';
    fetchmessagecode();
    keepfailedtext(0, text);
    return 0;
  });
}

int iinteritemrefs(const char* reference, const char* expression, char* out) {
  return iinteritemrefs_impl(reference, expression, out);
}

int igetautoanchor(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int mode, const zsize_tag* box,
                   zcoord_tag point, char* out, int boardsize) {
  return frbracket(doc, view, [&] {
    const int r = anchorexpression(filter, mode, box, point, out, boardsize);
    // The 0 or 1 of the anchor search is the whole answer, so a message raised on the way is
    // dropped.
    clearmsg();
    return r;
  });
}
