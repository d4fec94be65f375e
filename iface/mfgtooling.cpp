#include "iface/mfgtooling.h"

#include <algorithm>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/model/chainselect.h"
#include "core/model/view.h"
#include "iface/frame.h"

namespace {

constexpr int kMaxRulePathItems = 2900;

// The rule section of the rule path layer, or none (the lookup's code
// blanked: a design without the layer is an empty answer).
bool rulepathsection(zdoc_tag* doc, zenviron* env) {
  if (doc == nullptr) return false;
  const bool found = igetsecenv_impl(doc, ":RULEPATH:RULE", env) != 0 && env->node != nullptr;
  clearmsg();
  return found;
}

void collectnumbers(const zitemtree* node, std::vector<int>* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && node->item->type != ITEM_SECEND)
      out->push_back(static_cast<const zitemhdr*>(node->item)->itemnum);
    return;
  }
  // A sub-section counts as its own item.
  if (node->header != nullptr) {
    out->push_back(node->firstnum);
    return;
  }
  collectnumbers(node->left, out);
  collectnumbers(node->right, out);
}

// The routing and bridging of rule paths have not been built: a design that
// has a rule path layer learns so.
int notbuilt() {
  setmsg("NOTIMP");
  return 0;
}

}  // namespace

int igetcountertype(zdoc_tag* doc) {
  return frforward([&] {
    if (doc == nullptr || !varexists(doc, "CNTP.TYPE")) return 0;
    const int type = getroundvarbyname(doc, "CNTP.TYPE");
    clearmsg();
    return type;
  });
}

bool ichop_knives(zdoc_tag* doc, zview_tag* view, const zchoprecord* chop) {
  return frbracket(doc, view, [&] {
    if (view == nullptr || chop == nullptr) {
      clearmsg();
      return false;
    }
    zselection knives{1, nullptr};
    selectalllines(&view->workenv, &view->viewfilter, &knives);
    const bool any = knives.refs != nullptr;
    idelselitemlst_impl(&knives.refs);
    clearmsg();
    if (!any) return false;
    notbuilt();
    return false;
  });
}

int igetrulepathitemnums(zdoc_tag* doc, int16_t* numbers) {
  return frforward([&] {
    zenviron env{};
    if (!rulepathsection(doc, &env)) return 0;
    std::vector<int> found;
    collectnumbers(env.node->left, &found);
    collectnumbers(env.node->right, &found);
    std::sort(found.begin(), found.end());
    const int n = std::min(static_cast<int>(found.size()), kMaxRulePathItems);
    if (numbers != nullptr)
      for (int i = 0; i < n; ++i) numbers[i] = static_cast<int16_t>(found[static_cast<size_t>(i)]);
    return n;
  });
}

int igetrulepathbridges(zdoc_tag* doc, int /*path*/, int /*max*/, float* /*positions*/) {
  return frforward([&] {
    zenviron env{};
    return rulepathsection(doc, &env) ? notbuilt() : 0;
  });
}

int igetrulepathbriwidth(zdoc_tag* doc, int /*path*/, int* width) {
  return frforward([&] {
    if (width != nullptr) *width = 0;
    zenviron env{};
    if (!rulepathsection(doc, &env)) return -1;
    notbuilt();
    return -1;
  });
}

int igetrulepathattrs(zdoc_tag* doc, int /*path*/, int16_t* ruletype, int16_t* code2, int16_t* width,
                      int* widthout) {
  return frforward([&] {
    if (ruletype != nullptr) *ruletype = -1;
    if (code2 != nullptr) *code2 = 0;
    if (width != nullptr) *width = 0;
    if (widthout != nullptr) *widthout = 0;
    zenviron env{};
    return rulepathsection(doc, &env) ? notbuilt() : 0;
  });
}

int irulepathcongruence(zdoc_tag* doc, int /*path*/, int16_t* /*numbers*/, zitem** /*list*/) {
  return frforward([&] {
    zenviron env{};
    return rulepathsection(doc, &env) ? notbuilt() : 0;
  });
}

int irulepathcongruence1(zdoc_tag* doc, int /*path*/, int /*all*/, zitem** /*list*/) {
  return frforward([&] {
    zenviron env{};
    return rulepathsection(doc, &env) ? notbuilt() : 0;
  });
}

int iInitPDFLibrary() { return 1; }

int iIsStretchBothSides() {
  return frforward([] { return iInitPDFLibrary(); });
}
