// Worksheet component classes mapped into the document's component table.
#include "core/mfg/componentrecode.h"

#include <cstdio>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/stripcomponents.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"

int recodestripcomponents(zdoc_tag* doc, zdoc_tag* worksheetdoc, const char* name, const ztransform_tag* transform,
                          int mode, zitemtree* section) {
  // The name, placement and mode say where the element came from; the
  // classes alone are recoded here.
  (void)name;
  (void)transform;
  (void)mode;
  if (doc == nullptr || worksheetdoc == nullptr || section == nullptr || section->header == nullptr) return 0;
  int recoded = 0;
  // The explicit stack replaces recursion: a node takes its own new class first, then its entries
  // are pushed, so subsections are recoded whatever happened to their parent.
  std::vector<zitemtree*> stack{section};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    const int cls = s->header->classcode;
    // Class 703 reads STCOM.C3.W$ from the worksheet; if the document's class for that file is 5,
    // the section becomes 705.
    if (cls > kClassPlainElement && cls <= kClassPlainElement + kMaxComponentClasses) {
      char var[40];
      char file[kVarTextSize + 1] = "";
      std::snprintf(var, sizeof var, "STCOM.C%d.W$", cls - kClassPlainElement);
      if (gettextvarbyname(worksheetdoc, var, file) != 0 && file[0] != '\0') {
        const int n = componentclassof(doc, file);
        if (n >= 1 && n <= kMaxComponentClasses) {
          s->header->classcode = static_cast<int16_t>(kClassPlainElement + n);
          ++recoded;
        }
      }
      // Messages left by a failed lookup are dropped, since an unnamed class is a normal case
      // here.
      clearmsg();
    }
    // Include nodes are not pushed, so nothing beneath them is recoded.
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr && n->kind != TREE_INCLUDE) stack.push_back(n);
    });
  }
  return recoded;
}
