/*
 * Prints short console summaries, measures depth in the section tree and lays out dimensions again
 * after a transform. The tree functions share one layout: a node with a header is a section whose
 * header leads to its parent's node, and an inner node without one merely branches. Depth is
 * counted by climbing those parent links, while nesting and the dimension pass go down with an
 * explicit stack.
 */
#include "core/cmds/edithelpers.h"

#include <cstdio>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/msgfile.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/dimsettings.h"
#include "korvid/context.h"

void printcountline(int count, const char* word, const char* tail) {
  char text[32];
  std::snprintf(text, sizeof text, "  %d", count);
  outtext(text);
  outtext(word);
  if (count != 1) outtext("s");
  outline(tail);
}

void printmessagetext(const char* code) {
  char text[kMsgTextSize + 1];
  int16_t length = 0;
  lookupmessage(code, text, &length);
  if (length < 0) length = 0;
  // The buffer is one byte longer than kMsgTextSize, which leaves room for the terminator at full
  // length.
  if (length > kMsgTextSize) length = kMsgTextSize;
  text[length] = '\0';
  outline(text);
}

void printcurposition(const zview_tag* view) {
  if (view == nullptr || !summariesshown()) return;
  const float unit = editunitscale();
  const float f = unit != 0.0f ? unit : 1.0f;
  char line[96];
  // Scales below 10 show two decimals, others three: at 25.4 a stored x of 50.8 prints as 2.000.
  std::snprintf(line, sizeof line,
                unit < 10.0f ? "  Current position: %7.2f,%7.2f" : "  Current position: %7.3f,%7.3f",
                static_cast<double>(view->lastpoint.x / f), static_cast<double>(view->lastpoint.y / f));
  outline(line);
}

int worksectionlevel(const zview_tag* view) {
  if (view == nullptr) return 1;
  const zitemtree* n = view->workenv.node;
  int depth = 1;
  while (n != nullptr && n->header != nullptr && n->header->parentnode != nullptr) {
    ++depth;
    n = n->header->parentnode;
  }
  return depth + view->workenv.depth;
}

int sectionnodedepth(const zitemtree* node) {
  int depth = 0;
  while (node != nullptr && node->header != nullptr && node->header->parentnode != nullptr) {
    ++depth;
    node = node->header->parentnode;
  }
  return depth;
}

int sectionnesting(const zitemtree* node) {
  struct zentry {
    const zitemtree* node;
    int depth;
  };
  std::vector<zentry> stack{{node, 0}};
  int most = 0;
  while (!stack.empty()) {
    const zentry e = stack.back();
    stack.pop_back();
    const zitemtree* n = e.node;
    // A headerless inner node holds leaves only: a big section's items are
    // not read just to find that none of them nests.
    if (n == nullptr || n->kind == TREE_LEAF || (n->kind == TREE_INNER && n->header == nullptr)) continue;
    int depth = e.depth;
    // The starting node is not counted. An include counts as one level itself before its content
    // is passed over.
    if (n != node && n->header != nullptr) {
      ++depth;
      if (depth > most) most = depth;
      if (n->kind == TREE_INCLUDE) continue;
    }
    stack.push_back({n->left, depth});
    stack.push_back({n->right, depth});
  }
  return most;
}

void relayoutdims(zdoc_tag* doc, const ztransform_tag* t, zitemtree* section, int first, int last) {
  if (section == nullptr || section->kind == TREE_INCLUDE) return;
  rescaledetaildims(doc, t, section, first, last);
  std::vector<zitemtree*> stack{section->left, section->right};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr || n->kind == TREE_LEAF) continue;
    if (n->header != nullptr) {
      // The recursion uses the default range, so first and last restrict only the outermost
      // section.
      if (n->firstnum >= first && n->firstnum <= last) relayoutdims(doc, t, n);
      continue;
    }
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
}

float editunitscale() {
  zdoc_tag* doc = getcurdoc();
  // The result is always above zero, so callers can divide by it.
  return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
}
