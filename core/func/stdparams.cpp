// A geometry tool or parametric standard held in the document's family
// names its parameters by the variables of its standard menus: the
// variables of plain and prompted menus and the current-choice variables of
// radio menus.
#include "core/func/stdparams.h"

#include <cstdio>
#include <cstring>

#include "core/func/stdmenus.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"

namespace {

bool addname(const char* name, char names[][kStdParamNameSize], int* count) {
  const size_t n = std::strlen(name);
  if (n == 0 || n > static_cast<size_t>(kStdParamNameSize) - 1) return true;
  if (*count >= kStdParamNamesMax) return false;
  std::memset(names[*count], ' ', kStdParamNameSize);
  std::memcpy(names[*count], name, n);
  ++*count;
  return true;
}

}  // namespace

int getstdparamnames(zdoc_tag* doc, const char* tool, char names[][kStdParamNameSize]) {
  if (doc == nullptr || tool == nullptr || tool[0] == '\0') return 0;
  zdoc_tag* standard = igetdocdata1_impl(doc, tool);
  if (standard == nullptr) return 0;
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  int count = 0;
  const int menus = getstdmenucount(standard);
  bool room = true;
  for (int m = 1; m <= menus && m <= 1000 && room; ++m) {
    const int kind = getvqmenukind(standard, m);
    const bool radio = kind == kStdMenuRadio;
    if (!radio && kind != kStdMenuPlain && kind != kStdMenuPrompted) continue;
    const int n = radio ? getstdradiocount(standard, 0, m) : getstdvarcount(standard, 0, m);
    for (int j = 1; j <= n && j <= 1000 && room; ++j) {
      char var[64], name[kVarTextSize + 1] = {};
      if (radio) std::snprintf(var, sizeof var, "STDV.M%d.RAD%d.CURR$", m, j);
      else std::snprintf(var, sizeof var, "STDV.M%d.V%d.VAR$", m, j);
      if (gettextvarbyname(standard, var, name, kVarTextSize) != 0) room = addname(name, names, &count);
    }
  }
  // A menu or variable that is missing only ends its part of the list.
  std::memcpy(gwork->messagecode, saved, 6);
  return count;
}
