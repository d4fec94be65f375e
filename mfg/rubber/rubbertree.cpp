/*
 * Finds sections in the document's tree by padded name or by item number, reads the piece number
 * out of an element name, and lets go of a line's bridge record. The rubber and cover lookups
 * start at the document's root section and go through the name search, while a lookup by number is
 * steered by the number ranges of the inner nodes. Nothing is kept between calls, and a missing
 * node or document gives an empty result.
 */
#include "mfg/rubber/rubbertree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace rubbertree {

std::string nameof(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return {};
  // The name field is ten characters wide with blank padding and is read by explicit length, so no
  // terminator is needed in it.
  std::string s(node->header->name, 10);
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool named(const zitemtree* node, const char* name) {
  if (node == nullptr || node->header == nullptr) return false;
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, name, std::min<size_t>(std::strlen(name), sizeof padded));
  return std::memcmp(node->header->name, padded, sizeof padded) == 0;
}

zitemtree* child(zitemtree* section, const char* name) {
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    // The walk goes on after a match, so the null test is what makes the first section in order
    // win when two share a name.
    if (found == nullptr && n->kind != TREE_INCLUDE && named(n, name)) found = n;
  });
  return found;
}

namespace {

// The first entry below n, in number order, that is a section of that
// number; the number ranges of the inner nodes pass by the rest.
zitemtree* sectionnumbered(zitemtree* n, int number) {
  if (n == nullptr) return nullptr;
  if (n->kind == TREE_LEAF || n->header != nullptr)
    return n->header != nullptr && n->kind != TREE_INCLUDE && n->firstnum == number ? n : nullptr;
  if (number < n->firstnum || number > n->lastnum) return nullptr;
  if (zitemtree* found = sectionnumbered(n->left, number)) return found;
  return sectionnumbered(n->right, number);
}

}  // namespace

zitemtree* childat(zitemtree* section, int number) {
  if (section == nullptr || section->kind == TREE_LEAF) return nullptr;
  if (zitemtree* found = sectionnumbered(section->left, number)) return found;
  return sectionnumbered(section->right, number);
}

int lastnumber(zitemtree* section) {
  if (section == nullptr || section->kind == TREE_LEAF) return 0;
  // The entries run in number order: the highest is the last one's, and an
  // inner node carries the highest below it.
  int last = 0;
  for (const zitemtree* n : {section->left, section->right})
    if (n != nullptr) last = std::max<int>(last, n->lastnum);
  return last;
}

zitemtree* rubber(zdoc_tag* doc) {
  return doc != nullptr && doc->rootsection != nullptr ? child(doc->rootsection, "RUBBER") : nullptr;
}

zitemtree* cover(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* rcover = child(doc->rootsection, "RCOVER");
  return rcover != nullptr ? child(rcover, "COVER") : nullptr;
}

int piecenumber(const zitemtree* elmt, int* at) {
  if (at != nullptr) *at = -1;
  if (elmt == nullptr || elmt->header == nullptr) return 0;
  const char* name = elmt->header->name;
  int last = 9;
  while (last >= 1 && name[last] == ' ') --last;
  if (last < 1) return 0;
  // The last N before the candidate letter (the last character).
  int n = -1;
  for (int k = 1; k < last; ++k)
    if (name[k] == 'N') n = k;
  if (n < 0 || name[0] != 'R') return 0;
  int value = 0;
  int k = n + 1;
  // With "R1N12A" the N stands at 2 and the digits give 12. The bound on value ends the loop
  // before the int could overflow.
  for (; k <= last && name[k] >= '0' && name[k] <= '9' && value < 100000; ++k) value = value * 10 + (name[k] - '0');
  if (k == n + 1) return 0;
  if (at != nullptr) *at = n;
  return value;
}

void dropbridge(zlineitem* line) {
  zbridgedata* b = line->bridge;
  if (b == nullptr) return;
  // The line forgets the record before the count drops, so it is never left pointing at freed
  // data; the record itself goes with its last user.
  line->bridge = nullptr;
  line->bridgekind = 0;
  if (--b->refcount <= 0) {
    b->refcount = 0;
    freebridgedata(b);
  }
}

}  // namespace rubbertree
