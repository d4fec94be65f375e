// Release helpers of the rubber settings records.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"
#include "core/mfg/rubbervars.h"

// Frees the point arrays before the array that holds their addresses. The shape record itself
// stays with the caller, and its contours pointer is not reset, so it must not be read or freed
// again.
void freeContours(znestShape* shape) {
  if (shape == nullptr || shape->contours == nullptr) return;
  for (int32_t k = 0; k < shape->count; ++k) std::free(shape->contours[k].points);
  std::free(shape->contours);
}

void delRubberSplitData(zrubbersplitdata* data) {
  if (data == nullptr) return;
  idelitemlist_impl(&data->joined);
}

namespace {
// Counts beyond these are no counts (the record arrays would not fit).
constexpr int kMaxSelections = 10000;
constexpr int kMaxTypes = 30000;

// Negative values and NaN fail the comparison and give 0.
uint32_t onflag(float v) { return v > 0 ? 1u : 0u; }
// Truncates towards zero, so 2.9 gives 2; the range test keeps the cast within int32_t, and NaN
// fails it and gives 0.
int32_t whole(float v) { return std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0; }
}  // namespace

void readrubberparams(zdoc_tag* doc, zRubberParams* params, zRubberTypeSelect** selections, int* selectioncount,
                         zRubberType** types, int* typecount) {
  using rubbervars::name;
  using rubbervars::length;
  using rubbervars::real;
  if (params != nullptr) {
    *params = zRubberParams{};
    params->useSep = onflag(real(doc, "RUBP.USESEP"));
    params->sltSep = onflag(real(doc, "RUBP.SLTSEP"));
    params->dstSep = length(doc, "RUBP.DSTSEP");
    params->sepIst = length(doc, "RUBP.SEPIST");
    params->sepWd = length(doc, "RUBP.SEPWD");
    params->sSepWd = length(doc, "RUBP.SSEPWD", 1.0f);
    params->sepTyp = whole(real(doc, "RUBP.SEPTYP"));
  }
  if (selections != nullptr) {
    *selections = nullptr;
    const int n = rubbervars::count(real(doc, "RUBP.NSELS"), kMaxSelections);
    // Cleared before the allocation, so a failed calloc leaves a null array together with a count
    // of 0.
    if (selectioncount != nullptr) *selectioncount = 0;
    if (n > 0) {
      // calloc leaves fields that are not read below at zero; the caller takes over the array and
      // releases it with free.
      auto* s = static_cast<zRubberTypeSelect*>(std::calloc(static_cast<size_t>(n), sizeof(zRubberTypeSelect)));
      if (s != nullptr) {
        for (int k = 0; k < n; ++k) {
          // The variables are numbered from 1: s[0] is read from the RUBP.RS1 names.
          s[k].ruleOffset = length(doc, name("RUBP.RS%d.ROFF", k + 1));
          s[k].stripWidth = length(doc, name("RUBP.RS%d.WIDTH", k + 1));
          // Unlike onflag, a negative value counts as on here.
          s[k].slotOn = real(doc, name("RUBP.RS%d.USESLT", k + 1)) != 0 ? 1 : 0;
        }
        *selections = s;
        if (selectioncount != nullptr) *selectioncount = n;
      }
    }
  }
  if (types != nullptr) {
    *types = nullptr;
    const int n = rubbervars::count(real(doc, "RUBT.NTYPES"), kMaxTypes);
    if (typecount != nullptr) *typecount = 0;
    if (n > 0) {
      auto* t = static_cast<zRubberType*>(std::calloc(static_cast<size_t>(n), sizeof(zRubberType)));
      if (t != nullptr) {
        for (int k = 0; k < n; ++k) t[k].profil = whole(real(doc, name("RUBT.R%d.PROFIL", k + 1)));
        *types = t;
        if (typecount != nullptr) *typecount = n;
      }
    }
  }
}
