// Printed graphics added to a built temporary output: the graphics of the
// chosen layers as "GRAPHOUT" of the layer, and the graphics of each
// one-up in its output sub-document.
#include <vector>

#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputgraphics.h"
#include "core/mfg/tempoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr int kSubDocKind = 5;
constexpr int kGraphicsNumber = 50;
const ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};

bool emptytree(const zitemtree* t) {
  return t == nullptr || (t->left == nullptr && t->right == nullptr) || t->extent.xmin >= 1e10f;
}

// The tree goes under the section as "GRAPHOUT", or is freed when it holds
// nothing.
void placegraphics(zitemtree* tree, zitemtree* section) {
  if (emptytree(tree) || section == nullptr) {
    if (tree != nullptr) ideletetree_impl(&tree);
    return;
  }
  addsectionnode(tree, "GRAPHOUT", kGraphicsNumber, section);
}

bool chainhassubdocs(zdoc_tag* doc) {
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext)
    if (d->dockind == kSubDocKind) return true;
  return false;
}

}  // namespace

void addsubdocgraphics(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zseldata filter{};
  if (const zview_tag* view = getcurview()) {
    icopyseldata_impl(&view->viewfilter, &filter);
    removeselblock(&filter, SELK_CLASSES);
  } else {
    iinitseldata_impl(&filter);
  }
  filter.kindflags[SELF_CONSTRUCT] = 0;
  filter.kindflags[SELF_MASK] = 0;
  filter.kindflags[SELF_FILL] = filter.kindflags[SELF_STROKE] = 1;
  filter.kindflags[SELF_IMAGE] = filter.kindflags[SELF_GRAPHICS] = 1;
  filter.graphicsmode = 1;
  for (zdoc_tag* sub = doc->docchainnext; sub != nullptr && sub->dockind == kSubDocKind;
       sub = sub->docchainnext) {
    zdoc_tag* design = sub->sourcedoc;
    if (design == nullptr || design->rootsection == nullptr || sub->rootsection == nullptr) continue;
    zenviron env{};
    initenviron(design, design->rootsection, &env);
    zsearch* state = nullptr;
    startsearch(&env, &filter, nullptr, 0, &kIdentity, nullptr, 2, &state);
    if (state == nullptr) {
      clearmsg();
      continue;
    }
    int count = 0;
    getprintitemoverlay(design, sub->subdoconeup, &state->overlay, &count);
    state->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    state->overlayactive = count > 0 ? 1 : 0;
    clearmsg();
    zitemtree* tree = nullptr;
    zdoc_tag* cur = getcurdoc();
    setcurdoc(sub);
    treefromsearch(&state, 4, &tree, nullptr);
    if (state != nullptr) endsearch(&state);
    placegraphics(tree, sub->rootsection);
    setcurdoc(cur);
    clearmsg();
  }
  idelseldata_impl(&filter);
}

void iaddgraphicstooutput_impl(int kind, const ztransform_tag* transform, int count, char** names, void* graphics,
                               const float* window, zselection* start) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return;
  zitemtree* out = tempoutputnode(doc);
  if (out == nullptr) {
    clearmsg();
    return;
  }
  const ztransform_tag& t = transform != nullptr ? *transform : kIdentity;
  zoutputtreerequest req;
  req.mode = 3;
  req.outputtransform = &t;
  req.searchtransform = &t;
  req.count = count;
  req.names = names;
  req.window = window;
  zenviron startenv{};
  if (start != nullptr && start->refs != nullptr) {
    startenv = start->refs->env;
    req.start = &startenv;
  }
  req.kind = kind;
  req.graphics2 = graphics;
  zitemtree* tree = makeoutputtree(req, nullptr, nullptr);
  clearmsg();
  const int side = lastoutputside();
  if (side == 1 || side == 2 || (side == 0 && chainhassubdocs(doc))) addsubdocgraphics(doc);
  // The output may have moved while the tree was built: look it up again.
  out = tempoutputnode(doc);
  clearmsg();
  placegraphics(tree, out);
}
