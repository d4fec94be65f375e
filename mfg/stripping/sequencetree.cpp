// The member lists of sequenced sections: taking a section's members out at
// once and putting them back renumbered, group names, empty groups, member
// ends and reversal, and the flattening of a section before sequencing.
//
// Members are always taken out of a section all together and built back in
// one pass: unlinking one node at a time may move a sibling's record into
// its parent's node, so pointers to the other members would not survive.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/itemends.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/sequence.h"

namespace {

// Walks the section's inner tree from left to right. A leaf or a node with a header is a member
// and is kept whole; an inner node without a header is mere structure and goes back to the pool
// once both its branches have been read.
void gather(zitemtree* n, std::vector<zitemtree*>& out) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF || n->header != nullptr) {
    n->parent = nullptr;
    out.push_back(n);
    return;
  }
  gather(n->left, out);
  gather(n->right, out);
  pooltreenode(&n);
}

// A plain section of the sequence class, the kind that carries its number in its name.
bool isgroup(const zitemtree* n) {
  return n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr &&
         n->header->classcode == kSequenceGroupClass;
}

bool hasmembers(const zitemtree* section) { return section->left != nullptr; }

}  // namespace

// The section keeps its header and its own number, while its box is cleared and the ancestors are
// brought up to date. The array belongs to the caller; a null section, a leaf or an empty section
// gives count 0 and a null array.
void takemembers(zitemtree* section, zitemtree*** members, int* count) {
  std::vector<zitemtree*> out;
  if (section != nullptr && section->kind != TREE_LEAF) {
    gather(section->left, out);
    gather(section->right, out);
    section->left = nullptr;
    section->right = nullptr;
    clearextent(&section->extent);
    section->hasconstr = 0;
    section->firstnum = section->lastnum = section->header != nullptr ? section->firstnum : 0;
    updateancestors(section);
  }
  *count = static_cast<int>(out.size());
  *members = nullptr;
  if (out.empty()) return;
  *members = new zitemtree*[out.size()];
  std::copy(out.begin(), out.end(), *members);
}

// Takes over the array and deletes it. Members are sorted by number, and those with equal numbers
// come in no fixed order, so callers give out distinct ones. If the tree cannot be built in one
// go, the members are joined one by one.
void putmembers(zitemtree* section, zitemtree** members, int count) {
  if (members == nullptr) return;
  std::sort(members, members + count, [](const zitemtree* a, const zitemtree* b) { return a->firstnum < b->firstnum; });
  if (count > 0 && !buildsectioncontent(section, members, count)) {
    for (int i = 0; i < count; ++i) ijointree_impl(members[i], section);
  }
  delete[] members;
}

// A leaf's item holds the number a second time, so both are set together. An item of type
// ITEM_SECEND is left alone, as it is not treated as having the header that holds the number.
void setmembernumber(zitemtree* member, int number) {
  member->firstnum = member->lastnum = static_cast<int16_t>(number);
  if (member->kind == TREE_LEAF && member->item != nullptr && member->item->type != ITEM_SECEND)
    static_cast<zitemhdr*>(member->item)->itemnum = static_cast<uint16_t>(number);
}

// The number is written into the blank-padded name, so group 12 is called G12. Must run after
// numbers have changed.
void renamegroups(zitemtree* section) {
  foreachsectionentry(section, [](zitemtree* n) {
    if (!isgroup(n)) return;
    char text[16];
    std::snprintf(text, sizeof text, "G%d", n->firstnum);
    std::memset(n->header->name, ' ', sizeof n->header->name);
    std::memcpy(n->header->name, text, std::min(std::strlen(text), sizeof n->header->name));
  });
}

void deleteemptygroups(zitemtree* section) {
  std::vector<zitemtree*> empty;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->header == nullptr || n->header->placement != nullptr) return;
    // Inner groups are cleared first, so that a group which held nothing but empty groups counts
    // as empty itself.
    deleteemptygroups(n);
    if (!hasmembers(n)) empty.push_back(n);
  });
  // Without an empty group the section is left untouched and its tree is not rebuilt.
  if (empty.empty()) return;
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(section, &members, &count);
  std::vector<zitemtree*> keep;
  for (int i = 0; i < count; ++i) {
    if (std::find(empty.begin(), empty.end(), members[i]) != empty.end()) ideletetree_impl(&members[i]);
    else keep.push_back(members[i]);
  }
  delete[] members;
  if (keep.empty()) return;
  zitemtree** back = new zitemtree*[keep.size()];
  std::copy(keep.begin(), keep.end(), back);
  putmembers(section, back, static_cast<int>(keep.size()));
}

// Lines and curves give their true ends. Other items, one-ups and nodes without a header give the
// middle of their box as both ends, and false if the box is empty. A plain section takes the start
// from its first member that has ends and the end from its last.
bool memberends(zitemtree* member, zcoord_tag* start, zcoord_tag* end) {
  if (member == nullptr) return false;
  if (member->kind == TREE_LEAF) {
    const zitem* item = member->item;
    if (item == nullptr) return false;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      itemstartpt(item, start);
      itemendpt(item, end);
      return true;
    }
    if (item->type == ITEM_SECEND || isextentempty(&member->extent)) return false;
    start->x = end->x = 0.5f * (member->extent.xmin + member->extent.xmax);
    start->y = end->y = 0.5f * (member->extent.ymin + member->extent.ymax);
    return true;
  }
  if (member->header == nullptr || member->header->placement != nullptr) {
    if (isextentempty(&member->extent)) return false;
    start->x = end->x = 0.5f * (member->extent.xmin + member->extent.xmax);
    start->y = end->y = 0.5f * (member->extent.ymin + member->extent.ymax);
    return true;
  }
  std::vector<zitemtree*> list;
  foreachsectionentry(member, [&](zitemtree* n) { list.push_back(n); });
  zcoord_tag s{}, e{};
  bool first = false;
  for (zitemtree* n : list) {
    if (memberends(n, &s, &e)) {
      *start = s;
      first = true;
      break;
    }
  }
  if (!first) return false;
  // This loop finds a member at the latest where the first loop did, so the end is set whenever
  // the start is.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (memberends(*it, &s, &e)) {
      *end = e;
      break;
    }
  }
  return true;
}

// A line or curve swaps its ends, and a group runs backwards inside through reversenumbering,
// which in turn calls this for each member. One-ups and other items have no direction to turn and
// stay as they are.
void reversemember(zitemtree* member) {
  if (member == nullptr) return;
  if (member->kind == TREE_LEAF) {
    zitem* item = member->item;
    if (item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) reverseitem(item);
    return;
  }
  if (member->header == nullptr || member->header->placement != nullptr) return;
  // The highest number in the group, so that the range 1..last takes in all its members numbered
  // from 1 up.
  const int last = [&] {
    int n = 0;
    foreachsectionentry(member, [&](zitemtree* e) { n = std::max(n, static_cast<int>(e->lastnum)); });
    return n;
  }();
  if (last > 0) reversenumbering(member, 1, last, true);
}

// Members numbered 2, 5 and 9 get 9, 5 and 2, so gaps in the numbering are kept. Members outside
// lo..hi keep their numbers but are taken out and put back with the rest.
void reversenumbering(zitemtree* section, int lo, int hi, bool reversemembers) {
  if (section == nullptr || lo > hi) return;
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(section, &members, &count);
  std::vector<zitemtree*> run;
  for (int i = 0; i < count; ++i)
    if (members[i]->firstnum >= lo && members[i]->firstnum <= hi) run.push_back(members[i]);
  // The run's numbers handed out in reverse: the first takes the last.
  std::vector<int> numbers;
  // The numbers are copied beforehand, as setmembernumber overwrites them while the later ones are
  // still needed.
  for (zitemtree* n : run) numbers.push_back(n->firstnum);
  for (size_t i = 0; i < run.size(); ++i) {
    // For a path to run backwards without jumps each member must be turned as well as the order.
    if (reversemembers) reversemember(run[i]);
    setmembernumber(run[i], numbers[run.size() - 1 - i]);
  }
  putmembers(section, members, count);
  renamegroups(section);
}

namespace {

bool isgraphicsgroup(const zsechead* h) {
  const int c = h->classcode;
  return c == 99 || c == 991 || c == 992 || (c >= 1000 && c <= 1999 && h->stroke > 0);
}

// The members of the section in order, plain sub-sections opened up; kept
// groups are normalised in turn.
void flattenmembers(zitemtree* section, std::vector<zitemtree*>& out, zitem** construction) {
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(section, &members, &count);
  for (int i = 0; i < count; ++i) {
    zitemtree* n = members[i];
    if (n->kind == TREE_LEAF) {
      const int type = n->item != nullptr ? n->item->type : ITEM_SECEND;
      if (type == ITEM_CONLINE) {
        // The construction line lives on as a copy in the list, so its leaf can be freed.
        zitem* copy = icopyitem_impl(n->item);
        copy->next = nullptr;
        appenditem(construction, copy);
        freeleafnode(&n);
      } else if (type == ITEM_MASK || type == ITEM_IMAGE || type == ITEM_FILEWIN) {
        freeleafnode(&n);
      } else {
        out.push_back(n);
      }
      continue;
    }
    if (n->header == nullptr || n->header->placement != nullptr) {
      out.push_back(n);
      continue;
    }
    if (isgraphicsgroup(n->header)) {
      // These groups are dropped with all they contain. The test reads the stroke, so it must come
      // before the stroke is set to 0 below.
      ideletetree_impl(&n);
      continue;
    }
    n->header->stroke = 0;
    // Groups of these classes stay together as one member and are numbered from 1 inside; their
    // construction lines join the same list.
    if (n->header->classcode >= 901 && n->header->classcode <= 1999) {
      zitem* inner = normalisesequencesection(n);
      if (inner != nullptr) appenditem(construction, inner);
      out.push_back(n);
      continue;
    }
    // Other sections are dissolved: their members take the section's place in the order, and the
    // emptied section is deleted.
    flattenmembers(n, out, construction);
    ideletetree_impl(&n);
  }
  delete[] members;
}

}  // namespace

// Leaves the section with members numbered 1, 2, 3 and so on in their old order, and hands the
// construction lines it took out to the caller, who owns that list. It returns null when there
// were none.
zitem* normalisesequencesection(zitemtree* section) {
  if (section == nullptr || section->kind == TREE_LEAF) return nullptr;
  deleteemptygroups(section);
  std::vector<zitemtree*> out;
  zitem* construction = nullptr;
  flattenmembers(section, out, &construction);
  for (size_t i = 0; i < out.size(); ++i) {
    setmembernumber(out[i], static_cast<int>(i) + 1);
    // Every kept group is named after its new number, not only those of
    // the sequence class that the renaming below covers.
    zitemtree* n = out[i];
    if (n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr) {
      char text[16];
      std::snprintf(text, sizeof text, "G%d", n->firstnum);
      std::memset(n->header->name, ' ', sizeof n->header->name);
      std::memcpy(n->header->name, text, std::min(std::strlen(text), sizeof n->header->name));
    }
  }
  if (!out.empty()) {
    zitemtree** members = new zitemtree*[out.size()];
    std::copy(out.begin(), out.end(), members);
    putmembers(section, members, static_cast<int>(out.size()));
  }
  renamegroups(section);
  return construction;
}
