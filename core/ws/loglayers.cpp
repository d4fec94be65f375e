// Shared services of the log rewrites and the resize frame.
#include "core/ws/loglayers.h"

#include <cstdio>
#include <cstring>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/work.h"

std::string logentrytext(const zundocmd* rec) {
  if (rec == nullptr || rec->text == nullptr) return std::string();
  // The buffer is sized from the stored length first and then cut to the count that the read
  // reports.
  std::string out(static_cast<size_t>(longstrlen(rec->text)), '\0');
  if (!out.empty()) {
    int16_t n = 0;
    igettextstr_impl(rec->text, out.data(), &n);
    out.resize(static_cast<size_t>(n));
  }
  return out;
}

void setlogentrytext(zundocmd* rec, const std::string& text) {
  freelongstr(&rec->text);
  makelongstr(text.data(), static_cast<int>(text.size()), &rec->text);
}

std::string layerpath(int n, bool base) {
  if (n == 0) return base ? ":S" : ":S:U";
  // The longest int needs 13 characters here, so 16 bytes hold the path with its end mark.
  char path[16];
  std::snprintf(path, sizeof path, ":O%d", n);
  return path;
}

zitemtree* findlayer(zdoc_tag* doc, const std::string& path, char* code) {
  std::memset(code, ' ', 6);
  if (doc == nullptr || doc->workenv.node == nullptr) {
    std::memcpy(code, "USNNOT", 6);
    return nullptr;
  }
  char keep[6];
  // The lookup may change the work record's message code; the saved six bytes go back, and the
  // caller learns the result from code alone.
  std::memcpy(keep, gwork->messagecode, 6);
  zenviron found{};
  lookupsection(static_cast<int>(path.size()), path.data(), &doc->workenv, &found, code);
  std::memcpy(gwork->messagecode, keep, 6);
  if (code[0] != ' ') return nullptr;
  // A match without a header, or one with a depth above 0, counts as not found: the caller gets a
  // section of this document or null.
  if (found.node == nullptr || found.node->header == nullptr || found.depth > 0) {
    std::memcpy(code, "USNNOT", 6);
    return nullptr;
  }
  return found.node;
}

int docintvar(zdoc_tag* doc, const char* name) {
  if (doc == nullptr) return 0;
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  float value = 0.0f;
  const int got = getrealvarbyname(doc, name, &value);
  std::memcpy(gwork->messagecode, keep, 6);
  // The range test comes before the cast because a float outside int's range has no defined
  // conversion; it also turns a NaN into 0.
  if (got == 0 || !(value > -1e9f && value < 1e9f)) return 0;
  return static_cast<int>(value);
}

zitemtree* newlayernode() {
  zitemtree* node = newtreenode();
  node->kind = TREE_INNER;
  node->left = nullptr;
  node->right = nullptr;
  node->extent = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  return node;
}

void freelayernode(zitemtree** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zitemtree* node = *slot;
  cleartreenode(node);
  // The header goes before the node returns to the pool, and the pointers are cleared so that the
  // pooled node refers to nothing released.
  if (node->header != nullptr) freesechead(node->header);
  node->header = nullptr;
  node->left = nullptr;
  node->right = nullptr;
  pooltreenode(slot);
}

zitemtree* addlayersection(zitemtree* parent, const char* name, int number, int classcode) {
  zitemtree* node = newlayernode();
  addsectionnode(node, name, number, parent);
  if (node->header != nullptr) {
    node->header->classcode = static_cast<int16_t>(classcode);
    node->header->parentnode = parent;
  }
  return node;
}

namespace {
void highestbelow(const zitemtree* node, int limit, int* highest) {
  if (node == nullptr) return;
  // A section or leaf counts by its own number and is not entered, so numbers inside an overlay
  // have no influence.
  if (node->header != nullptr || node->kind == TREE_LEAF) {
    if (node->firstnum <= limit && node->firstnum > *highest) *highest = node->firstnum;
    return;
  }
  // Skipping the branch relies on a grouping node's firstnum being no higher than the numbers
  // below it.
  if (node->firstnum > limit) return;
  highestbelow(node->left, limit, highest);
  highestbelow(node->right, limit, highest);
}
}  // namespace

// With top-level numbers 100, 300 and 10,300 the result is 400, as 10,300 lies above the limit; an
// empty root gives 100.
int nextoverlaynumber(zitemtree* root) {
  int highest = 0;
  if (root != nullptr && root->kind != TREE_LEAF) {
    highestbelow(root->left, 10200, &highest);
    highestbelow(root->right, 10200, &highest);
  }
  return highest + 100;
}
