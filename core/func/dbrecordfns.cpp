// The database record functions of the expression language. The record
// data a design needs lives in its "DBREC." variables (written through the
// front-end interface); where no local data exists the functions give fixed
// empty results. Each consumes exactly its arguments, so that expressions
// using them stay well-formed.
#include <cmath>
#include <cstring>
#include <string>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/cmdscan.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "korvid/context.h"

namespace {

// Text arguments of the record lookups: at most 131 characters.
constexpr int kDbArgMax = 131;

// Pops a text argument (its upper-cased copy is kept only for the length
// test): "UITBUF" beyond 131 characters.
bool popdbtext() {
  static char text[kTextArgSize];
  int length = 0;
  if (!toptextupper(text, &length)) return false;
  if (length > kDbArgMax) {
    setmsg("UITBUF");
    return false;
  }
  droptext();
  return true;
}

bool popreals(int n) {
  float dummy = 0.0f;
  for (int i = 0; i < n; ++i)
    if (!popreal(&dummy)) return false;
  return true;
}

bool poptexts(int n) {
  if (!needtexts(n)) return false;
  for (int i = 0; i < n; ++i) droptext();
  return true;
}

std::string readname(const char* name) {
  static char text[kVarTextSize + 1];
  const int ok = gettextvarbyname(getcurdoc(), name, text, kVarTextSize);
  clearmsg();
  return ok != 0 ? std::string(text) : std::string();
}

// "Last, First", or whichever of the two is there.
void personname(const char* last, const char* first) {
  if (!popreals(1)) return;
  std::string l, f;
  {
    // Reading a variable by name runs the parser: the expression being
    // evaluated must not see it.
    zparsekeeper keep;
    l = readname(last);
    f = readname(first);
  }
  std::string out;
  if (!l.empty() && !f.empty()) out = l + ", " + f;
  else out = !l.empty() ? l : f;
  pushtext(out.data(), static_cast<int>(out.size()));
}

void emptytext() { pushtext("", 0); }

}  // namespace

void databasefunction(int index) {
  switch (index) {
    case FUNC_DBSLSPNAM: return personname("DBREC.SLSPN.LNAME$", "DBREC.SLSPN.FNAME$");
    case FUNC_DBDSGNNAM: return personname("DBREC.DSGNR.LNAME$", "DBREC.DSGNR.FNAME$");
    case FUNC_DBENTGET:
      if (popreals(1) && popdbtext() && popdbtext()) emptytext();
      return;
    case FUNC_DBGET:
    case FUNC_DBPROJ:
    case FUNC_DBGETATT:
      if (popreals(1) && popdbtext()) emptytext();
      return;
    case FUNC_DBGETREV:
      if (popreals(2) && popdbtext()) emptytext();
      return;
    case FUNC_DBGETUSR: {
      if (!popreals(1)) return;
      if (realtop() > 0) {
        const float selector = realat(0);
        for (int s = 1; s <= 3; ++s)
          if (std::fabs(selector - static_cast<float>(s)) <= 0.005f) {
            popreals(1);
            break;
          }
      }
      emptytext();
      return;
    }
    case FUNC_DBDIR:
      if (poptexts(3)) emptytext();
      return;
    case FUNC_REGDIR:
      if (poptexts(2)) emptytext();
      return;
    case FUNC_PROJBOM:
      if (popreals(1)) pushreal(0.0f);
      return;
    case FUNC_PROJBOMSUM:
      if (poptexts(1)) pushreal(0.0f);
      return;
    case FUNC_PROJBOMT:
      if (popreals(1)) emptytext();
      return;
    default:
      setmsg("AICODE");
      return;
  }
}
