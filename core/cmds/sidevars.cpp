/*
 * Wraps real-valued design variables for reading and writing, and swaps a document's working
 * environment for that of a section found by path. The readers share one pattern: look the
 * variable up, clear the message code, then fall back to a default if nothing was found. The
 * setters return the store's result and do not clear the code.
 */
#include "core/cmds/sidevars.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"

namespace {

constexpr const char* kGrain = "GRAIN";
constexpr const char* kSide = "SIDE";
constexpr const char* kDieSide = "DSIDE";

// -1 when the variable is defined and negative, else 1.
int signofvar(zdoc_tag* doc, const char* name) {
  float value = 0.0f;
  const int found = getrealvarbyname(doc, name, &value);
  // This also drops a code set before the call, so check msgok() before asking for a side.
  clearmsg();
  return found != 0 && value < 0.0f ? -1 : 1;
}

int isdefined(zdoc_tag* doc, const char* name) {
  float value = 0.0f;
  const int found = getrealvarbyname(doc, name, &value);
  clearmsg();
  return found;
}

}  // namespace

int iGetDesGrain_impl(zdoc_tag* doc) {
  float value = 0.0f;
  const int found = getrealvarbyname(doc, kGrain, &value);
  clearmsg();
  if (found == 0) return 1;
  // Rounds before comparing: 1.4 gives 1, 1.5 gives 2, and a stored 0 gives 2 although an
  // undefined variable gives 1.
  return static_cast<int>(value + 0.5f) == 1 ? 1 : 2;
}

int iSetDesGrain_impl(zdoc_tag* doc, float value) { return setrealvarbyname(doc, kGrain, value); }
int iIsGrainVarDef_impl(zdoc_tag* doc) { return isdefined(doc, kGrain); }
const char* iGetGrainVarName_impl() { return kGrain; }
int iGetDesSide_impl(zdoc_tag* doc) { return signofvar(doc, kSide); }
int iIsSideVarDef_impl(zdoc_tag* doc) { return isdefined(doc, kSide); }
const char* iGetSideVarName_impl() { return kSide; }
int iGetDieSide_impl(zdoc_tag* doc) { return signofvar(doc, kDieSide); }
int iSetDieSide_impl(zdoc_tag* doc, float value) { return setrealvarbyname(doc, kDieSide, value); }
int iIsDSideVarDef_impl(zdoc_tag* doc) { return isdefined(doc, kDieSide); }
const char* iGetDSideVarName_impl() { return kDieSide; }

int iSetBaseSection_impl(zdoc_tag* doc, const char* path) {
  if (doc == nullptr) return 0;
  // Paths never stack: each one is taken from the document's own environment.
  if (doc->hasbaseenv != 0) {
    // Restoring comes before the lookup, so a path that fails to resolve still ends the previous
    // base section.
    doc->workenv = doc->savedbaseenv;
    doc->hasbaseenv = 0;
  }
  if (path == nullptr || path[0] == '\0') return 1;
  zenviron found{};
  char code[8] = {};
  lookupsection(static_cast<int>(std::strlen(path)), path, &doc->workenv, &found, code);
  if (code[0] != ' ' || !msgok() || found.node == nullptr) {
    clearmsg();
    return 0;
  }
  // savedbaseenv holds the document's own environment only while hasbaseenv is 1, so it must be
  // filled before workenv is overwritten.
  doc->savedbaseenv = doc->workenv;
  doc->hasbaseenv = 1;
  doc->workenv = found;
  return 1;
}
