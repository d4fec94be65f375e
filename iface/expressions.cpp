#include "iface/expressions.h"

#include "core/func/markersize.h"
#include "core/lang/linetypelegend.h"
#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "korvid/context.h"

namespace {
// Calls on a caller's document make it current and leave the default pair
// current afterwards.
struct zdocbracket {
  zdocbracket(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~zdocbracket() { isetcurrdocview(nullptr, nullptr); }
  zdocbracket(const zdocbracket&) = delete;
  zdocbracket& operator=(const zdocbracket&) = delete;
};
}  // namespace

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
  zdocbracket bracket(doc, nullptr);
  return msizefactor(value);
}

int iinitlinetypelegend(zdoc_tag* doc, zview_tag* view, int mode) {
  zdocbracket bracket(doc, view);
  freelegend();
  const zlegendtable* table = buildlegend(mode);
  return table != nullptr ? table->plaincount + table->namedcount : 0;
}

int igetltlegendlen(zdoc_tag* doc, zview_tag* view, int index, int mode, float* length) {
  zdocbracket bracket(doc, view);
  return legendlength(1, index, mode, length) ? 1 : 0;
}

int igetltlegendname(zdoc_tag* doc, zview_tag* view, int index, int mode, char* text) {
  zdocbracket bracket(doc, view);
  const bool ok = legendname(index, mode, text);
  clearmsg();
  return ok ? 1 : 0;
}

int igetl1size(zdoc_tag* doc, zsize_tag* extent) { return igetl1size_impl(doc, extent); }
