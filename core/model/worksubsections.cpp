/*
 * Finds the numbered block sub-section that a section's next new item belongs in, and creates it
 * when absent. newitemblock builds the section's environ, lets nextsubsectionref choose block and
 * item number from what the section already holds, then returns the existing node or adds a named
 * one. An undo step is opened only for a block that was added.
 */
#include "core/model/worksubsections.h"

#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"

namespace {

constexpr int kUBase = 14900;
constexpr int kULast = 29800;
constexpr int kBlockFull = 29499;

// The block's section item number for block k.
int blocknumber(int mode, int k) { return mode == 0 ? kUBase + 100 * k : 100 * k; }

// The header name is taken as 10 bytes with no end mark to rely on, so the copy gets one and loses
// its trailing blanks before the compare.
bool namedblock(const zitemtree* n, char letter, int k) {
  char want[16];
  std::snprintf(want, sizeof want, "%c%d", letter, k);
  char have[11];
  std::memcpy(have, n->header->name, 10);
  have[10] = '\0';
  for (int i = 9; i >= 0 && have[i] == ' '; --i) have[i] = '\0';
  return std::strcmp(have, want) == 0;
}

}  // namespace

int nextsubsectionref(const zenviron* env, int mode, char* letter, int* number, int* item) {
  const char c = mode == 0 ? 'U' : 'C';
  *letter = c;
  *number = 0;
  *item = 100;
  if (env == nullptr || env->node == nullptr) return 0;
  int last = 0;
  previtemnum(env->node, mode == 0 ? kULast : kUBase - 1, &last);
  const int first = blocknumber(mode, 1);
  int k = 1;
  if (last >= first) {
    zitemtree* node = nullptr;
    finditembynum(env->node, last, &node);
    if (node == nullptr || node->header == nullptr || node->kind == TREE_LEAF) {
      setmsg("UILSEC");
      return 0;
    }
    // In mode 0 a last section at 15100 gives 2, and block U2 is filled further; one at 15150 also
    // gives 2 but is not at that block's own number, so block 3 is taken.
    const int at = (last - (mode == 0 ? kUBase : 0)) / 100;
    if (blocknumber(mode, at) == last && namedblock(node, c, at) && lastitemnum(node) <= kBlockFull) {
      k = at;
      *item = lastitemnum(node) + 100;
      if (*item < 100) *item = 100;
    } else {
      k = at + 1;
    }
  }
  *number = mode == 0 ? blocknumber(mode, k) - kUBase : blocknumber(mode, k);
  return 1;
}

zitemtree* newitemblock(zdoc_tag* doc, zitemtree* section, int mode, int* item) {
  zenviron env{};
  initenviron(doc, section, &env);
  char letter = 'U';
  int number = 0;
  if (nextsubsectionref(&env, mode, &letter, &number, item) == 0) return nullptr;
  const int at = mode == 0 ? number + kUBase : number;
  const int k = number / 100;
  // The last block is 149 in mode 0 (item 29800) and 148 otherwise (item 14800).
  if (at > (mode == 0 ? kULast : kUBase - 1)) {
    setmsg("UILSPA");
    return nullptr;
  }
  zitemtree* node = nullptr;
  finditembynum(section, at, &node);
  if (node != nullptr && node->header != nullptr && node->kind != TREE_LEAF) return node;
  char name[16];
  std::snprintf(name, sizeof name, "%c%d", letter, k);
  zitemtree* block = newtreenode();
  addsectionnode(block, name, at, section);
  if (doc != nullptr) {
    openundostep(doc);
    undorecordnode(doc, block);
  }
  *item = 100;
  return block;
}
