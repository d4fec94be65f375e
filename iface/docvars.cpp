#include "iface/docvars.h"

#include "core/func/docvars.h"
#include "iface/frame.h"

#include <cstdio>
#include <cstring>

#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/embedcontext.h"
#include "core/mfg/includeddocs.h"
#include "core/model/doc.h"
#include "core/model/itemextent.h"
#include "core/mfg/sheetestimating.h"
#include "iface/selectionqueries.h"
#include "korvid/context.h"

// The preview worker reads and writes variables too: the accessors hold the
// core for the call.
int igetirealvar(zdoc_tag* doc, const char* name, float* value) {
  return frlocked([&] { return frnested(doc, nullptr, [&] { return igetirealvar_impl(getcurdoc(), name, value); }); });
}

int igetitextvar(zdoc_tag* doc, const char* name, char* text) {
  return frlocked(
      [&] { return frbracket(doc, nullptr, [&] { return igetitextvar_impl(getcurdoc(), name, text, kVarTextSize); }); });
}

int isetirealvar(zdoc_tag* doc, const char* name, float value) {
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return isetirealvar_impl(getcurdoc(), name, value); }); });
}

int isetitextvar(zdoc_tag* doc, const char* name, const char* text) {
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return isetitextvar_impl(getcurdoc(), name, text); }); });
}

int icheckvarexists(zdoc_tag* doc, const char* name) {
  return frlocked([&] {
    return frcontext(doc, nullptr, [&] {
      return frfresh([&] { return frquiet([&] { return icheckvarexists_impl(getcurdoc(), name); }); });
    });
  });
}

void ideleteivar(zdoc_tag* doc, const char* name) {
  frbracket(doc, nullptr, [&] { ideleteivar_impl(getcurdoc(), name); });
}

void isavebridgingformula(zdoc_tag* doc, zview_tag* view, const zbridgeformula* rec) {
  frbracket(doc, view, [&] { isavebridgingformula_impl(getcurdoc(), rec); });
}

int irestorebridgingformula(zdoc_tag* doc, zview_tag* view, zbridgeformula* rec) {
  return frbracket(doc, view, [&] { return irestorebridgingformula_impl(getcurdoc(), rec); });
}

int isetprintitems(zdoc_tag* doc, const zprintitem* first) {
  return frbracket(doc, nullptr, [&] { return isetprintitems_impl(getcurdoc(), first); });
}

int igetnprintitems(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return igetnprintitems_impl(getcurdoc()); });
}

int igetwsstdfileinfo(const char* file, int selector, zstdfileinfo* out) {
  return igetwsstdfileinfo_impl(file, selector, out);
}

bool idefinevariable(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || path == nullptr) return false;
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      clearmsg();
      const bool defined = definevarbyname(doc, path) != 0 && msgok();
      clearmsg();
      return defined;
    });
  });
}

zdoc_tag* igetembedrealvar(zdoc_tag* doc, const char* embedname, const char* name, float* value) {
  return frinline([&]() -> zdoc_tag* {
    if (doc == nullptr || embedname == nullptr || name == nullptr || value == nullptr) return nullptr;
    zdoc_tag* embedded = igetdocdata1_impl(doc, embedname);
    if (embedded == nullptr) return nullptr;
    getrealvarbyname(embedded, name, value);
    return embedded;
  });
}

int igetembedtextvar(zdoc_tag* doc, const char* embedname, const char* name, char* text) {
  return frinline([&] {
    if (doc == nullptr || embedname == nullptr || name == nullptr || text == nullptr) return 0;
    zdoc_tag* embedded = igetdocdata1_impl(doc, embedname);
    if (embedded == nullptr) return 0;
    return gettextvarbyname(embedded, name, text, kVarTextSize);
  });
}

int igetiwstextvar(const char* path, const char* name, char* out) {
  return frforward([&] { return igetiwstextvar_impl(path, name, out); });
}

namespace {

// A warning is no failure for the front end.
bool nomessageleft() {
  if (gifacemsg[0] == 'W') gifacemsg[0] = ' ';
  return gifacemsg[0] == ' ';
}

}  // namespace

bool isetfoldnbases(zdoc_tag* doc, zview_tag* view, float value) {
  if (doc == nullptr) return false;
  frmessage([&] {
    frbracket(doc, view, [&] {
      clearmsg();
      if (!varexists(doc, "FOLD.") && definevarbyname(doc, "FOLD.") == 0) return;
      setrealvarbyname(doc, "FOLD.NBASES", value);
    });
  });
  return nomessageleft();
}

bool idelfoldnbases(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return false;
  frmessage([&] {
    frbracket(doc, view, [&] {
      clearmsg();
      deletevarbyname(doc, "FOLD.NBASES");
    });
  });
  return nomessageleft();
}

void igetAltLWDVars(zdoc_tag* doc, int16_t* length, int16_t* width, int16_t* depth) {
  frbracket(doc, nullptr, [&] {
    if (length != nullptr) *length = 'L';
    if (width != nullptr) *width = 'W';
    if (depth != nullptr) *depth = 'D';
  });
}

bool ievalrealexpitem(zdoc_tag* doc, int byidentity, int index, int all, const char* text, float* value) {
  if (value != nullptr) *value = 0.0f;
  if (doc == nullptr) return false;
  return frnested(doc, nullptr, [&] {
    if (setembedcontext(byidentity != 0, index, all != 0, nullptr) == 0) {
      clearembedcontext();
      return false;
    }
    float v = 0.0f;
    const bool ok = text != nullptr && evalrealcode(text, &v) && msgok();
    clearembedcontext();
    if (ok && value != nullptr) *value = v;
    return ok;
  });
}

bool ievaltextexpitem(zdoc_tag* doc, int byidentity, int index, int all, const char* text, char* out) {
  if (out != nullptr) out[0] = '\0';
  if (doc == nullptr) return false;
  return frnested(doc, nullptr, [&] {
    if (setembedcontext(byidentity != 0, index, all != 0, nullptr) == 0) {
      clearembedcontext();
      return false;
    }
    static char result[kEvalTextSize + 1];
    char msgtext[kEvalMsgSize + 1] = {};
    result[0] = '\0';
    const bool ok = text != nullptr && evaltexttext(text, result, msgtext) == 0 && msgok();
    clearembedcontext();
    // The front end passes a text variable's room.
    if (ok && out != nullptr) copyfieldtext(out, kVarTextSize + 1, result);
    return ok;
  });
}

float ievalcounterexpr(zdoc_tag* doc, int* status, int kind, const char* text, char* out) {
  if (status != nullptr) *status = 0;
  if (out != nullptr) out[0] = '\0';
  if (doc == nullptr) return 0.0f;
  return frbracket(doc, nullptr, [&] {
    static char msgtext[kEvalMsgSize + 1];
    const float value = evalrealtext(text != nullptr ? text : "", msgtext);
    clearmsg();
    if (msgtext[0] != '\0') {
      if (out != nullptr) std::snprintf(out, kEvalMsgSize + 1, "%s", msgtext);
      return 0.0f;
    }
    if (status != nullptr) *status = 1;
    // The counter record keeps its lengths in millimetres while the
    // document's expressions give drawing units.
    if (kind == 0) return value;
    return value * (doc->unitscale > 0.0f ? doc->unitscale : 1.0f);
  });
}

int isetembeddesign(zdoc_tag* doc, int byidentity, int index, int all) {
  if (doc == nullptr) return 0;
  // The design stays current until the manufacturing document is set again.
  return frforward([&] {
    setembedcontextdoc(doc);
    return setembedcontext(byidentity != 0, index, all != 0, nullptr);
  });
}

void* isetupembeddeddoc(zdoc_tag* doc, zdoc_tag* editdoc, const char* file) {
  if (doc == nullptr) return nullptr;
  return frinline([&]() -> void* { return setupembeddeddoc(doc, editdoc, file); });
}

int icloseembeddesign(int, zdoc_tag* editdoc, zview_tag* view) {
  if (editdoc == nullptr) return 0;
  return frbracket(editdoc, view, [&] {
    if (view != nullptr && editedembedded(editdoc) != nullptr) {
      isavecurrstate_impl(editdoc, view);
      clearmsg();
    }
    return icloseembeddesign_impl(editdoc, view);
  });
}
