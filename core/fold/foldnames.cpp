#include "core/fold/foldnames.h"

#include <cmath>
#include <cstdio>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"

namespace {

// Design numbers beyond this are not looked for: a count variable per
// design, so a damaged design cannot make the walk endless.
constexpr int kMaxSavedDesigns = 32767;
constexpr int kMaxSavedFolds = 32767;

std::string prefixof(int d) {
  if (d <= 1) return "FOLDA.";
  return "FOLDA.D" + std::to_string(d) + ".";
}

}  // namespace

std::vector<zfoldname> readfoldnames(zdoc_tag* design) {
  std::vector<zfoldname> out;
  if (design == nullptr) return out;
  for (int d = 1; d <= kMaxSavedDesigns; ++d) {
    const std::string prefix = prefixof(d);
    const std::string count = prefix + "NFOLDS";
    float n = 0.0f;
    if (!varexists(design, count.c_str()) || getrealvarbyname(design, count.c_str(), &n) == 0) break;
    if (!std::isfinite(n)) continue;
    const int folds = n < 0.0f ? 0 : n > kMaxSavedFolds ? kMaxSavedFolds : static_cast<int>(n);
    for (int i = 1; i <= folds; ++i) {
      const std::string var = prefix + "I" + std::to_string(i) + "$";
      if (!varexists(design, var.c_str())) continue;
      char b[kVarTextSize + 1] = {};
      if (gettextvarbyname(design, var.c_str(), b, kVarTextSize) == 0) continue;
      out.push_back(zfoldname{static_cast<int16_t>(i), static_cast<int16_t>(d), b});
    }
  }
  clearmsg();
  return out;
}

const zfoldname* findfoldname(const std::string& text, const std::vector<zfoldname>& list) {
  for (const zfoldname& e : list)
    if (e.name == text) return &e;
  return nullptr;
}

const zfoldname* findfoldbasename(const std::string& text, const std::vector<zfoldname>& list) {
  for (const zfoldname& e : list) {
    const size_t hash = e.name.rfind('#');
    const std::string base = hash != std::string::npos && hash > 0 ? e.name.substr(0, hash) : e.name;
    if (base == text) return &e;
  }
  return nullptr;
}

zfoldlinetable::~zfoldlinetable() {
  for (zitem* i : lines) idelitemlist_impl(&i);
}

void zfoldlinetable::record(const std::string& name, const zitem* line, const std::vector<zfoldname>& saved) {
  zfoldname e;
  e.name = name;
  const zfoldname* found = findfoldname(name, saved);
  if (found == nullptr) found = findfoldbasename(name, saved);
  if (found != nullptr) {
    e.index = found->index;
    e.design = found->design;
  }
  names.push_back(e);
  zitem* copy = icopyitem_impl(line);
  copy->next = nullptr;
  lines.push_back(copy);
}
