/*
 * Exports record copies and work on variables, making the document current around the core call
 * where that is needed. Most calls use frbracket; icopyiwsrecvar uses frcontext, which leaves the
 * document current, and the two placement-record functions set and reset the current document by
 * hand.
 */
#include "iface/records.h"

#include <cstring>
#include <string>

#include "core/lang/recordcopy.h"
#include "core/lang/message.h"
#include "core/lang/stdvars.h"
#include "core/lang/varstore.h"
#include "core/ws/congruence.h"
#include "iface/frame.h"
#include "korvid/context.h"

namespace {
// Most characters taken from a file name; a name of 300 characters is passed on as its first 260.
constexpr size_t kFileNameCut = 260;
}  // namespace

int icopyirecvar(zdoc_tag* doc, const char* from, const char* to) {
  return frbracket(doc, nullptr, [&] { return copyrecvar(doc, from, to); });
}

int icopyirecvar2doc(zdoc_tag* sourcedoc, zdoc_tag* destdoc, const char* from, const char* to) {
  return icopyirecvar2doc_impl(sourcedoc, destdoc, from, to);
}

// The document stays current: the caller goes on reading what was copied.
int icopyiwsrecvar(zdoc_tag* doc, const char* file, const char* from, const char* to) {
  return frcontext(doc, nullptr, [&] {
    // A null name is handed on as it is, because strnlen and std::string need a real pointer.
    if (file == nullptr) return icopyiwsrecvar_impl(doc, file, from, to);
    // A longer name is no file the system can open.
    const std::string name(file, strnlen(file, kFileNameCut));
    return icopyiwsrecvar_impl(doc, name.c_str(), from, to);
  });
}

void iconvvqvars(zdoc_tag* doc, float factor) {
  if (doc == nullptr) return;
  frbracket(doc, nullptr, [&] { iconvvqvars_impl(doc, factor); });
}

int igetvqvartype2(zdoc_tag* doc, const char* name) {
  // 4 is the answer for a name no menu variable has.
  if (doc == nullptr || name == nullptr) return 4;
  return frbracket(doc, nullptr, [&] { return igetvqvartype2_impl(doc, name); });
}

// The record must be defined before it is filled. Clearing the message in between drops any code
// left by the definition, so that one present afterwards comes from the filling. At the end the
// current document and view are null, not what they were before the call.
void imaketransrec(zdoc_tag* doc, const ztransform_tag* transform, const char* record) {
  isetcurrdocview(doc, nullptr);
  definevarbyname(doc, record);
  clearmsg();
  maketransrec(doc, transform, record);
  isetcurrdocview(nullptr, nullptr);
}

// Here too the current document and view end up null.
void imakecongrec(zdoc_tag* doc, const zrepeatgroup* classes, const char* record) {
  isetcurrdocview(doc, nullptr);
  makecongrec(doc, classes, record);
  isetcurrdocview(nullptr, nullptr);
}
