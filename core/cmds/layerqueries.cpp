/*
 * Answers questions about selections, layers and item references by walking the section tree.
 * Selections are walked reference by reference and range by range, resolving each item number to
 * its node before looking at the header's class code, where 900 is the border between plain
 * sections and groups. Reference texts have the form "(path,number)", and the number is the item
 * number in hundredths, so formatitemref and finditemrefnode must agree on that scale. Failures
 * come back as null, 0, -1 or an empty text, and only an overlong reference sets a message here
 * itself.
 */
#include "core/cmds/layerqueries.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/cmds/edithelpers.h"
#include "core/cmds/layers.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/func/numformat.h"
#include "core/lang/longstr.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/view.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

// Looks through a subtree for a fill section and for anything else. With stroke 10, class code
// 1007 gives fill 7, and the last one met wins. Codes up to 100 count as nothing themselves, but
// their contents are still visited.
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
    // The contents of an included section are not looked at; its own class code has already
    // decided.
    if (node->kind == TREE_INCLUDE) return;
  }
  visit(node->left, fill, other);
  visit(node->right, fill, other);
}

// Counts what a selection holds: groups as one, plain sections by their
// contents.
void countnode(const zitemtree* node, int* count, bool* group) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) {
      ++*count;
      *group = false;
    }
    return;
  }
  if (node->header != nullptr) {
    const int c = node->header->classcode;
    // An include counts as one whatever its class code is, but never as a group.
    if (node->kind == TREE_INCLUDE || c >= 900) {
      ++*count;
      *group = node->kind != TREE_INCLUDE && c >= 900 && c <= 1999;
      // Codes above 1999 fall through, so their contents are counted on top of the section: with
      // one item inside, the count is 2.
      if (node->kind == TREE_INCLUDE || c <= 1999) return;
    }
  }
  countnode(node->left, count, group);
  countnode(node->right, count, group);
}

}  // namespace

// True when the selection comes down to exactly one object and that object is a group with class
// code 900 to 1999.
bool icheckselgroup_impl(zdoc_tag* /*doc*/, zview_tag* /*view*/, const zselection* selection) {
  if (selection == nullptr) return false;
  int count = 0;
  bool group = false;
  for (const zselitemref* r = selection->refs; r != nullptr && count <= 1; r = r->next) {
    if (r->env.node == nullptr) continue;
    for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      // Starting one below the range lets its first number be found too. The next > n test in the
      // loop ends the walk if the numbers stop rising.
      int n = range->from - 1;
      int next = 0;
      while (nextitemnumafter(r->env.node, n, &next) != 0 && next > n && next <= range->to) {
        zitemtree* node = nullptr;
        finditembynum(r->env.node, next, &node);
        n = next;
        if (node == nullptr) continue;
        if (node->header != nullptr && node->kind != TREE_INCLUDE && node->header->classcode < 900) {
          countnode(node->left, &count, &group);
          countnode(node->right, &count, &group);
        } else {
          countnode(node, &count, &group);
        }
      }
    }
  }
  // The flag describes the last object counted, so it means something only together with a count
  // of one.
  return count == 1 && group;
}

// Takes the layer name between the bracket and the first comma. The name is padded with blanks to
// ten characters and cut beyond that; -1 means no such text or layer.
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

// Returns 1 when the layer holds a fill section, even beside other content, 2 when it holds only
// other content, and 0 when it is missing or has neither.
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
  // The visit starts at the children, so that the layer's own header is not taken for content.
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
    // A variable that can't be read leaves its default, 0 or 20 for black. Fractions are cut off,
    // so 12.9 becomes 12.
    if (getrealvarbyname(doc, var, &v) != 0) *outs[i] = static_cast<int>(v);
  }
  return 1;
}

zitem* ilocateitemref_impl(zdoc_tag* doc, zview_tag* view, const char* reftext, zenviron* env) {
  if (doc == nullptr || env == nullptr) return nullptr;
  zitem* item = nullptr;
  itemfromreftext(doc, view, reftext, env, &item);
  return item;
}

int igetnextincitemref_impl(zdoc_tag* doc, zview_tag* /*view*/, const zitemtree* node, char* buffer) {
  buffer[0] = '\0';
  if (doc == nullptr || node == nullptr) return 0;
  const zitemtree* layer = toplayernode(node);
  int overlay = 0;
  // A top section named O with digits gives the overlay number, "O12" giving 12; any other name,
  // or a negative number, leaves 0.
  if (layer != nullptr && layer->header->name[0] == 'O') {
    char digits[10] = {};
    std::memcpy(digits, layer->header->name + 1, 9);
    if (std::sscanf(digits, "%d", &overlay) != 1 || overlay < 0) overlay = 0;
  }
  zkeepmsg keep;
  const int found = igetnextsecitem_impl(layerpath(overlay, true).c_str(), buffer);
  clearmsg();
  return found;
}

// Enters a copy of each selected section with class code 900 or more and returns how many were
// entered. The view must be the current one, otherwise nothing happens.
int ifinishungroup_impl(zdoc_tag* doc, zview_tag* view, const zselection* selection) {
  if (doc == nullptr || view == nullptr || selection == nullptr || getcurview() != view) return 0;
  int entered = 0;
  for (const zselitemref* r = selection->refs; r != nullptr; r = r->next) {
    if (r->env.node == nullptr) continue;
    for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      int n = range->from - 1;
      int next = 0;
      while (nextitemnumafter(r->env.node, n, &next) != 0 && next > n && next <= range->to) {
        n = next;
        zitemtree* node = nullptr;
        finditembynum(r->env.node, next, &node);
        if (node == nullptr || node->header == nullptr || node->kind == TREE_INCLUDE ||
            node->header->classcode < 900)
          continue;
        zitem* copy = nullptr;
        copysectionitem(&r->env, next, &copy);
        if (copy == nullptr) continue;
        // The entry keeps the section node and path so it can be found again
        // after the tree changes.
        iadd_extend_item_impl(copy, &r->env);
        ideleteitem_impl(&copy);
        ++entered;
      }
    }
  }
  return entered;
}

namespace {

constexpr int kMaxRefPath = 255;
constexpr int kMaxRefNumber = 49;

}  // namespace

// Climbs towards the root and keeps the last node with a header, which is the outermost section
// around the node. The root has no parent and is left out, so passing the root gives null.
const zitemtree* toplayernode(const zitemtree* node) {
  const zitemtree* layer = nullptr;
  for (const zitemtree* n = node; n != nullptr && n->parent != nullptr; n = n->parent)
    if (n->header != nullptr) layer = n;
  return layer;
}

// The path is taken by length and needs no terminator. Item number 150 is written as the value
// 1.5.
void formatitemref(const char* path, int pathlength, int number, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  out[0] = '\0';
  if (path == nullptr || pathlength < 0 || pathlength > kMaxRefPath) {
    setmsg("UITLNG");
    return;
  }
  char value[32] = {};
  int end = 0;
  formatreal('D', 0, 2, value, 0, &end, number / 100.0);
  value[end] = '\0';
  const int n = std::snprintf(out, static_cast<size_t>(size), "(%.*s,%s)", pathlength, path, value);
  // A text that didn't fit is emptied, since a cut reference could name another item.
  if (n < 0 || n >= size) {
    out[0] = '\0';
    setmsg("UITLNG");
  }
}

zitemtree* finditemrefnode(zdoc_tag* doc, const char* reftext) {
  if (doc == nullptr || reftext == nullptr || reftext[0] != '(') return nullptr;
  // The last comma separates the number, so the path itself may contain commas.
  const char* comma = std::strrchr(reftext, ',');
  const char* close = comma != nullptr ? std::strchr(comma, ')') : nullptr;
  if (comma == nullptr || close == nullptr) return nullptr;
  const long pathlength = comma - reftext - 1;
  const long numberlength = close - comma - 1;
  // These limits keep both copies below within their buffers, with room for the terminator.
  if (pathlength > kMaxRefPath || numberlength > kMaxRefNumber) {
    setmsg("UITLNG");
    return nullptr;
  }
  char path[kMaxRefPath + 1];
  for (long i = 0; i < pathlength; ++i)
    path[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(reftext[1 + i])));
  path[pathlength] = '\0';
  char digits[kMaxRefNumber + 1];
  std::memcpy(digits, comma + 1, static_cast<size_t>(numberlength));
  digits[numberlength] = '\0';
  float value = 0.0f;
  // Item 32767, written 327.67, still passes, while 327.68 is refused. The negated test also turns
  // away a value that is not a number.
  if (std::sscanf(digits, "%f", &value) != 1 || !(value >= 0.0f && value < 327.68f)) return nullptr;
  // The added 0.1 makes up for float rounding: a product of 114.99999 still becomes 115 rather
  // than 114.
  const int number = static_cast<int>(value * 100.0f + 0.1f);
  if (doc->workenv.node == nullptr) return nullptr;
  zenviron env{};
  // With an empty path the number is looked up directly in the document's work environment.
  if (pathlength == 0) {
    env = doc->workenv;
  } else {
    zkeepmsg keep;
    findsectionbyname(path, static_cast<int>(pathlength), &doc->workenv, &env);
    const bool found = msgok() && env.node != nullptr;
    // A path that isn't found gives null without leaving the lookup's message behind.
    clearmsg();
    if (!found) return nullptr;
  }
  zitemtree* node = nullptr;
  finditembynum(env.node, number, &node);
  return node;
}
