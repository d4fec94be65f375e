/*
 * Builds a report of several pages as one tree, and makes a finished tree the current document's
 * output section. Pages come from a callback and are laid left to right under a new node that is
 * returned to the caller. Installing a tree deletes the section found as :TEMPOUTPUT and puts the
 * new one under the same parent.
 */
#include "core/mfg/reportpages.h"

#include <cstdio>

#include "core/geom/geomtypes.h"
#include "core/lang/message.h"
#include "core/mfg/mfgoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {
// An extent whose minimum x lies this far out holds nothing.
constexpr float kEmptyBelow = 1e10f;
}  // namespace

zitemtree* stackreportpages(int pages, const std::function<zitemtree*(int)>& makepage,
                            const std::function<bool()>& stop) {
  zitemtree* node = newnamedtreenode("TEMPOUTPUT");
  int last = 0;
  ztransform_tag offset{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  for (int page = 1; page <= pages; ++page) {
    zitemtree* tree = makepage(page);
    // The test follows the build, so the page just made is deleted, not added.
    if (stop && stop()) {
      if (tree != nullptr) ideletetree_impl(&tree);
      break;
    }
    if (tree == nullptr) continue;
    const int number = last + 1;
    if (number > kMaxItemNumber) {
      ideletetree_impl(&tree);
      break;
    }
    const zsize_tag extent = tree->extent;
    if (offset.tx != 0.0f) transformsectiontree(&offset, tree);
    char name[16];
    // The name keeps the page index while the number counts kept pages: if page 2 yields nothing,
    // page 3 becomes PAGE3 with number 2.
    std::snprintf(name, sizeof name, "PAGE%d", page);
    addsectionnode(tree, name, number, node);
    last = number;
    if (extent.xmin < kEmptyBelow && extent.xmin <= extent.xmax) offset.tx += extent.xmax - extent.xmin;
  }
  return node;
}

void placereporttree(zitemtree* tree) {
  zdoc_tag* doc = getcurdoc();
  if (tree == nullptr || doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* parent = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  zenviron env{};
  if (igetsecenv_impl(doc, ":TEMPOUTPUT", &env) != 0 && env.node != nullptr) {
    zitemtree* old = env.node;
    // Read before the unlinking, while the old section still hangs under its parent.
    if (old->header != nullptr && old->header->parentnode != nullptr) parent = old->header->parentnode;
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  clearmsg();
  addsectionnode(tree, "TEMPOUTPUT", kTempOutputNumber, parent);
  tree->header->classcode = kTempOutputClass;
}
