/*
 * Serves fixed lists of names and keeps a list of distinct command texts in a document's numbered
 * variables. logmacrocommand takes the count from roundedvar, compares each stored text through
 * macrocommand and appends the new one if none matches. The count is raised last, so it covers
 * only texts whose write succeeded.
 */
#include "core/func/designparams.h"

#include <cstdio>
#include <cstring>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"

namespace {

const char* const kKind1[] = {"L", "W", "D", "DSEC", "CAL", "IL", "OG", "CRRV"};
const char* const kKind2[] = {"CAL", "IL", "OG", "CRRV", "HRRV", "SRRV", "ASIZE", "DSIZE", "TSIZE", "GRAIN"};
const char* const kKind3[] = {"CAL", "IL", "OG", "CRRV", "HRRV", "SRRV"};
// The order matters: kind 4 takes the first 15 names, up to TSIZE, and a kind outside 1 to 4 takes
// all 23.
const char* const kAll[] = {"DSEC", "CAL", "IL", "OG", "CRRV", "HRRV", "SRRV", "DA", "DB", "HGHT", "CREPOI",
                            "GRAIN", "ASIZE", "DSIZE", "TSIZE", "L", "W", "D", "CHGT", "CRECHD", "CHAMFD",
                            "CHWWG", "CHWXG"};

constexpr int kMacroTextSize = 4096;

}  // namespace

int igetkmvarlist_impl(int kind, char (*names)[kParamNameSize]) {
  const char* const* list = kAll;
  int count = 23;
  switch (kind) {
    case 1: list = kKind1; count = 8; break;
    case 2: list = kKind2; count = 10; break;
    case 3: list = kKind3; count = 6; break;
    case 4: count = 15; break;
    default: break;
  }
  // A null names asks for the count alone.
  if (names != nullptr)
    for (int i = 0; i < count; ++i) {
      std::memset(names[i], 0, kParamNameSize);
      std::strncpy(names[i], list[i], kParamNameSize - 1);
    }
  return count;
}

int roundedvar(zdoc_tag* doc, const char* name) {
  float value = 0.0f;
  if (doc == nullptr || igetirealvar_impl(doc, name, &value) == 0) return 0;
  return static_cast<int>(truncvalue(value + 0.5f));
}

int macrocommand(zdoc_tag* doc, int n, char* text) {
  if (text == nullptr) return 0;
  text[0] = '\0';
  char name[32];
  std::snprintf(name, sizeof name, "INTGM.CMD%d$", n);
  return doc != nullptr ? igetitextvar_impl(doc, name, text, kMacroTextSize) : 0;
}

void logmacrocommand(zdoc_tag* doc, const char* text) {
  if (doc == nullptr || text == nullptr || text[0] == '\0') return;
  const int n = roundedvar(doc, "INTGM.NCMDS");
  static char known[kMacroTextSize + 1];
  for (int i = 1; i <= n; ++i)
    if (macrocommand(doc, i, known) != 0 && std::strcmp(known, text) == 0) return;
  // With a count of 0 the group and its counter may not exist yet, so both are defined before the
  // first command.
  if (n == 0) {
    definevarbyname(doc, "INTGM.");
    definevarbyname(doc, "INTGM.NCMDS");
  }
  char name[32];
  std::snprintf(name, sizeof name, "INTGM.CMD%d$", n + 1);
  // If either step fails the count stays, so the search ignores this slot and the next new text
  // uses the same number.
  const bool ok = definevarbyname(doc, name) != 0 && settextvarbyname(doc, name, text) != 0;
  clearmsg();
  if (ok) isetirealvar_impl(doc, "INTGM.NCMDS", static_cast<float>(n + 1));
}
