/*
 * Turns the count expression into a number of pages, builds one report per page and installs the
 * stacked result as the output section. The expression is evaluated before the frame is entered.
 * The output section and the page variable are checked before the first page is built, so those
 * failures cost no report run.
 */
#include "iface/reportrepeat.h"

#include <cmath>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/reportpages.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "iface/evaluation.h"
#include "iface/frame.h"

namespace {

// Pages are numbered as items of the output section, so no more can exist.
int pagecount(float value) {
  // Written as a negated test because comparisons with NaN are false, which sends NaN here.
  if (!(value >= 0.995f)) return 1;  // NaN too
  // Must come before the cast, since converting a float too large for int is undefined.
  if (value >= static_cast<float>(kMaxItemNumber)) return kMaxItemNumber;
  // The fraction is cut off, not rounded: 2.7 gives 2.
  return static_cast<int>(value);
}

}  // namespace

int irunreportrepeat(zdoc_tag* doc, zview_tag* view, zdoc_tag* doc2, zview_tag* view2, void* sources,
                     void* settings, void* graphics1, void* graphics2, void* specialrules, int expand,
                     float* scales, int nscales, float xfactor, float yfactor, int* usesscale, int stateflag,
                     int* viewstate, char* errortext, const char* countexpr, const char* pagevar) {
  if (doc == nullptr || pagevar == nullptr || pagevar[0] == '\0') return 0;
  // Stays 0 without an expression, which pagecount turns into one page.
  float count = 0.0f;
  if (countexpr != nullptr) ievalreal(doc, view, countexpr, &count);
  const int pages = pagecount(count);
  return frbracket(doc, view, [&] {
    clearmsg();
    zenviron env{};
    const bool hasoutput = igetsecenv_impl(doc, ":TEMPOUTPUT", &env) != 0 && env.node != nullptr;
    clearmsg();
    if (!hasoutput) return 0;
    if (!varexists(doc, pagevar) && definevarbyname(doc, pagevar) == 0) return 0;
    // A trial assignment: a variable that cannot take a real value ends the call before any page
    // is built.
    if (setrealvarbyname(doc, pagevar, 1.0f) == 0) return 0;
    zitemtree* node = stackreportpages(
        pages,
        [&](int page) -> zitemtree* {
          clearmsg();
          // Set before the report runs, so that whatever the page evaluates sees its own number.
          setrealvarbyname(doc, pagevar, static_cast<float>(page));
          float enlargement = 1.0f;
          return irunreport_impl(doc2, view2, sources, settings, graphics1, graphics2, specialrules, expand,
                                 scales, nscales, xfactor, yfactor, usesscale, stateflag, viewstate, &enlargement,
                                 errortext);
        },
        [] { return false; });
    clearmsg();
    placereporttree(node);
    return 1;
  });
}
