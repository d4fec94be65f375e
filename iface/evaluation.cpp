/*
 * Evaluates expression texts for a document and view, and reads variables, values from design
 * files and dimension texts for the front end. The value and condition calls without an error text
 * share evalvalue, which compiles the text into a local code buffer and runs it. The calls with an
 * error text go to the core's text evaluators and take an empty error as success. In evalvalue and
 * the dimension text, success is read from the core's message state, so that state is cleared
 * before the work starts. A failing text is kept in gwork as the command text.
 */
#include "iface/evaluation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/lang/engineutil.h"
#include "core/lang/longstr.h"
#include "core/func/varfns.h"
#include "core/lang/compileentry.h"
#include "core/lang/dimtext.h"
#include "core/lang/evaluate.h"
#include "core/lang/formlevels.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "iface/frame.h"

namespace {

// Cuts the text at kInputLineSize and stores it without a terminator: cmdtextlen alone tells where
// it ends, and bytes of a longer earlier text may follow it.
void keepcommandtext(const char* text) {
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kInputLineSize)) n = kInputLineSize;
  std::memcpy(gwork->cmdtext, text, n);
  gwork->cmdtextlen = static_cast<int16_t>(n);
}

// Compiles and runs a number or condition text in the pair's context: on
// failure the context is cleared and the code handed to the front end.
int evalvalue(zdoc_tag* doc, zview_tag* view, const char* text, int kind, float* value) {
  return frcontext(doc, view, [&] {
    // A message left from earlier work would make msgok() fail below although this text is fine,
    // so the state is cleared before compiling.
    clearmsg();
    clearcmdstate();
    uint8_t code[kExprCodeSize];
    int codelen = 0;
    // A null text is compiled as an empty one, and the same pointer serves for the command text on
    // failure.
    const char* t = text != nullptr ? text : "";
    compileexprtext(t, static_cast<int>(std::strlen(t)), code, &codelen, kind);
    float v = 0.0f;
    // A condition holds when its value is above 0.
    if (msgok() && kind == kKindLogical) v = evalcondcode(code, codelen) ? 1.0f : 0.0f;
    else if (msgok()) v = runexprcode(code, codelen);
    // Tested again because running the code can fail after a good compile; value is written on
    // success alone, so a failure leaves the caller's number as it was.
    if (msgok()) {
      if (value != nullptr) *value = v;
      return 1;
    }
    isetcurrdocview(nullptr, nullptr);
    fetchmessagecode();
    keepcommandtext(t);
    return 0;
  });
}

}  // namespace

int ievalreal(zdoc_tag* doc, zview_tag* view, const char* text, float* value) {
  return frinline([&] { return evalvalue(doc, view, text, kKindNumber, value); });
}

int ievalrealwithrounding(zdoc_tag* doc, zview_tag* view, const char* text, int kind, const char* step,
                          float* value) {
  return frinline([&] {
    std::string t = text != nullptr ? text : "";
    // The rounding is done by wrapping the text in a function call: "A+1" with step "0.5" becomes
    // "ROUNDUP(A+1,0.5)" for kind 2 and "ROUNDDOWN(A+1,0.5)" for kind 3. Kind 1 or an empty step
    // leaves the text as typed. A failure therefore keeps the wrapped text as the command text.
    if (kind != 1 && step != nullptr && step[0] != '\0')
      t = std::string(kind == 2 ? "ROUNDUP(" : "ROUNDDOWN(") + t + "," + step + ")";
    return evalvalue(doc, view, t.c_str(), kKindNumber, value);
  });
}

int ievalbool(zdoc_tag* doc, zview_tag* view, const char* text, uint8_t* value) {
  return frinline([&] {
    float v = 0.0f;
    const int r = evalvalue(doc, view, text, kKindLogical, &v);
    // evalvalue gives a condition as 1.0 or 0.0, so the comparison with zero is exact; on failure
    // the caller's byte stays unchanged.
    if (r != 0 && value != nullptr) *value = v != 0.0f ? 1 : 0;
    return r;
  });
}

int ievalrealexperr(zdoc_tag* doc, zview_tag* view, const char* text, float* value, char* error) {
  return frbracket(doc, view, [&] {
    return frfresh([&] {
      if (value == nullptr || error == nullptr) return 0;
      *value = evalrealtext(text != nullptr ? text : "", error);
      if (error[0] == '\0') return 1;
      keepcommandtext(text);
      return 0;
    });
  });
}

int ievaltextexperr(zdoc_tag* doc, zview_tag* view, const char* text, char* result, char* error) {
  return frbracket(doc, view, [&] {
    return frfresh([&] {
      if (result == nullptr || error == nullptr) return 0;
      result[0] = '\0';
      error[0] = '\0';
      // An empty text counts as a success with an empty result and does not reach the evaluator.
      if (text == nullptr || text[0] == '\0') return 1;
      evaltexttext(text, result, error);
      if (error[0] == '\0') return 1;
      keepcommandtext(text);
      return 0;
    });
  });
}

int ievalboolexperr(zdoc_tag* doc, zview_tag* view, const char* text, int* value, char* error) {
  return frbracket(doc, view, [&] {
    return frfresh([&] {
      if (value == nullptr || error == nullptr) return 0;
      *value = 1;
      // The evaluator answers 2 for a failure and the truth value otherwise. The 1 stored
      // beforehand is what the caller finds in value after a failure.
      const int r = evalbooltext(text != nullptr ? text : "", error);
      if (r != 2) {
        *value = r;
        return 1;
      }
      keepcommandtext(text);
      return 0;
    });
  });
}

int igetundefvars(zdoc_tag* doc, const char* text, char* names) {
  return frbracket(doc, nullptr, [&] {
    if (doc == nullptr || text == nullptr || names == nullptr) return 0;
    // Names lie kVarNameSlot bytes apart, and the zero fill leaves unused slots empty.
    std::vector<char> used(static_cast<size_t>(kVarsUsedSlots) * kVarNameSlot, '\0');
    const int n = igetvarsused_impl(text, used.data(), kVarsUsedSlots);
    int count = 0;
    // The second bound keeps the loop inside the buffer should the returned number exceed the
    // slots.
    for (int i = 0; i < n && i < kVarsUsedSlots; ++i) {
      const char* name = used.data() + static_cast<size_t>(i) * kVarNameSlot;
      if (icheckvarexists_impl(doc, name) != 0) continue;
      // Undefined names are packed without gaps: when A, B and C are used and B is defined, slot 0
      // gets A, slot 1 gets C and the result is 2.
      std::memcpy(names + static_cast<size_t>(count) * kVarNameSlot, name, kVarNameSlot);
      ++count;
    }
    return count;
  });
}

int igetkmvarlist(int kind, char (*names)[kParamNameSize]) {
  return frforward([&] { return igetkmvarlist_impl(kind, names); });
}

int igetrotdieboardflag(zdoc_tag* doc) {
  return frinline([&] { return roundedvar(doc, "DPRS.RDB"); });
}

int igetnumkorvidgeomacroused(zdoc_tag* doc) {
  return frinline([&] { return roundedvar(doc, "INTGM.NCMDS"); });
}

int igetkorvidgeomacrocmd(zdoc_tag* doc, int n, char* text) {
  return frforward([&] { return macrocommand(doc, n, text); });
}

void ilogkorvidgeomacrouse(zdoc_tag* doc, const char* text) {
  frinline([&] { logmacrocommand(doc, text); });
}

void igetallvars(zdoc_tag* doc, zview_tag* view, int* count, char* text) {
  frinline([&] {
    // Whichever output is present is emptied before the check for both, so an early return leaves
    // no old values behind.
    if (count != nullptr) *count = 0;
    if (text != nullptr) text[0] = '\0';
    if (count == nullptr || text == nullptr) return;
    isetcurrdocview(doc, view);
    float n = 0.0f;
    if (doc == nullptr || getrealvarbyname(doc, "VAR.NVAR", &n) == 0 || !msgok()) {
      fetchmessagecode();
      return;
    }
    const int total = static_cast<int>(truncvalue(n));
    if (total > 0) {
      *count = total;
      // The caller's text holds the count's values: no more are read.
      size_t used = 0;
      // One byte more than the longest value, for its terminator.
      char value[kVarValueSize + 1];
      for (int i = 1; i <= total; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "VAR.V%d$", i);
        if (gettextvarbyname(doc, name, value, kVarValueSize) == 0 || !msgok()) break;
        const size_t len = std::strlen(value);
        // The terminator is copied too but used advances by the length alone, so the next value
        // overwrites it: "AB", "C" and "D" give "ABCD" with one terminator at the end.
        std::memcpy(text + used, value, len + 1);
        used += len;
      }
    }
    fetchmessagecode();
    isetcurrdocview(nullptr, nullptr);
  });
}

int igettextstr(const zlongstring* str, char* buffer, int16_t* length) {
  return frforward([&] {
    int16_t n = 0;
    igettextstr_impl(str, buffer, &n);
    if (length != nullptr) *length = n;
    return static_cast<int>(n);
  });
}

void isetfileiofns(const zfileiofns_tag* table) {
  frforward([&] { setfileiofns(table); });
}

int iigetfilerealvar(const char* filename, const char* name, float* value) {
  return frforward([&] { return getfilerealvar(filename, name, value); });
}

int iigetfiletextvar(const char* filename, const char* name, char* text) {
  return frforward([&] { return getfiletextvar(filename, name, text); });
}

int dimvaluetext(const zdimitem* dim, char* text) {
  text[0] = '\0';
  char buffer[kDimTextMax + 1];
  int16_t length = 0;
  char keep[6];
  // Formatting reports through the same message code as the caller's work, so the code is set
  // aside here and put back afterwards; a dimension that can't be formatted leaves no message.
  std::memcpy(keep, gwork->messagecode, sizeof keep);
  clearmsg();
  formatdimvalue(dim, buffer, &length);
  // An empty text and one longer than kDimTextMax both count as not made, which leaves text empty
  // as set at the start.
  const bool made = msgok() && length > 0 && length <= kDimTextMax;
  std::memcpy(gwork->messagecode, keep, sizeof keep);
  if (!made) return 0;
  std::memcpy(text, buffer, static_cast<size_t>(length));
  text[length] = '\0';
  return 1;
}

int igetseldimtext(zseldimtext sel) {
  return frinline([&] {
    if (sel.text == nullptr) return 0;
    // Emptied before the selection is looked at, so the refusals below return an empty text with
    // their 0.
    sel.text[0] = '\0';
    if (sel.env == nullptr || sel.env->node == nullptr || sel.window != 0 || sel.first != sel.last) return 0;
    zitemtree* node = nullptr;
    finditembynum(sel.env->node, sel.first, &node);
    if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return 0;
    const int type = node->item->type;
    // The dimension types form one range from ITEM_DIM1 to ITEM_DIM4; the cast to zdimitem below
    // depends on this test.
    if (type < ITEM_DIM1 || type > ITEM_DIM4) return 0;
    return dimvaluetext(static_cast<const zdimitem*>(node->item), sel.text);
  });
}
