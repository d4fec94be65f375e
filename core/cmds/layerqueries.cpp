#include "core/cmds/layerqueries.h"

#include <cstdio>
#include <cstring>

#include "core/cmds/edithelpers.h"
#include "core/cmds/layers.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/ws/loglayers.h"

namespace {

void visit(const zitemtree* node, int* fill, bool* other) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) *other = true;
    return;
  }
  if (node->header != nullptr) {
    const int c = node->header->classcode;
    if (node->kind != TREE_INCLUDE && c > 1000 && c < 2000 && node->header->stroke == 10) *fill = c - 1000;
    else if (c > 100) *other = true;
    if (node->kind == TREE_INCLUDE) return;
  }
  visit(node->left, fill, other);
  visit(node->right, fill, other);
}

}  // namespace

int igetireflayernum_impl(const char* reftext) {
  if (reftext == nullptr || reftext[0] != '(') return -1;
  const char* comma = std::strchr(reftext, ',');
  if (comma == nullptr) return -1;
  char name[11];
  std::memset(name, ' ', 10);
  name[10] = '\0';
  const size_t n = static_cast<size_t>(comma - reftext - 1);
  std::memcpy(name, reftext + 1, n < 10 ? n : 10);
  int number = -1;
  return layernumfromname(name, &number) ? number : -1;
}

int icheckstockcolor_impl(zdoc_tag* doc, zview_tag* /*view*/, int layer, int* cyan, int* magenta, int* yellow,
                          int* black) {
  *cyan = *magenta = *yellow = 0;
  *black = 20;
  if (doc == nullptr || layer < 0) return 0;
  char code[6];
  zitemtree* node = findlayer(doc, layerpath(layer), code);
  if (node == nullptr) return 0;
  int fill = 0;
  bool other = false;
  visit(node->left, &fill, &other);
  visit(node->right, &fill, &other);
  if (fill <= 0) return other ? 2 : 0;
  const char* const members[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
  int* outs[4] = {cyan, magenta, yellow, black};
  zkeepmsg keep;
  for (int i = 0; i < 4; ++i) {
    char var[48];
    std::snprintf(var, sizeof var, "TYPES.C%d.%s", fill, members[i]);
    float v = 0.0f;
    if (getrealvarbyname(doc, var, &v) != 0) *outs[i] = static_cast<int>(v);
  }
  return 1;
}
