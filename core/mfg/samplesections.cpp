// Section plumbing of the sample cutting steps: numbering steps of path
// sections, lists made into named sections, and the lookup and removal of
// class sections that may be missing.
#include <algorithm>
#include <cstring>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/treemoves.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

// The result can be 0, since s keeps that value when itemnumberstep does not set it; layersection
// falls back to a step of 1 then.
int samplesectionstep(int n) {
  if (n <= 0) return 100;
  int s = 0;
  itemnumberstep(100, 29900, n, curviewitemstep(), &s);
  return s;
}

// Takes over the list, and frees it when there is no parent to hold it. An empty list still gives
// a section, with an empty node under the name.
void addlistsection(zdoc_tag* doc, zitem* list, const char* name, int number, zitemtree* parent) {
  if (parent == nullptr) {
    idelitemlist_impl(&list);
    return;
  }
  zitemtree* t = nullptr;
  if (list != nullptr) treeadditems(doc, list, 0, &t);
  if (t == nullptr) t = newtreenode();
  addsectionnode(t, name, number > 30000 ? 30000 : number, parent);
}

// Takes over the list. Passing null is the way to empty a section, as makesampletoollayers does
// before it adds its layers.
void replacesectionitems(zdoc_tag* doc, zitemtree* section, zitem* list) {
  if (section == nullptr) {
    idelitemlist_impl(&list);
    return;
  }
  zitemtree* t = nullptr;
  if (list != nullptr) treeadditems(doc, list, 0, &t);
  if (t != nullptr) {
    // The tree t is only a carrier: it can be deleted once its content has gone over to the
    // section.
    moveitemtree(t, section);
    ideletetree_impl(&t);
  } else {
    cleartreenode(section);
    section->extent = {1e11f, -1e11f, 1e11f, -1e11f};
    section->hasconstr = 0;
  }
  updateancestors(section);
}

zitemtree* samplesubsection(zitemtree* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  zitemtree* found = nullptr;
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  // Header names are compared as 10 characters filled up with spaces and without a terminator, so
  // "SCUT" finds "SCUT" plus six spaces but not "SCUT2". The first match wins.
  std::memcpy(padded, name, std::min<size_t>(std::strlen(name), sizeof padded));
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && n->kind != TREE_INCLUDE &&
        std::memcmp(n->header->name, padded, sizeof padded) == 0)
      found = n;
  });
  clearmsg();
  return found;
}

bool deletesamplesection(zitemtree* parent, const char* name) {
  zitemtree* node = samplesubsection(parent, name);
  if (node == nullptr) return false;
  // Unlinked before it is deleted, so that the parent's tree does not keep a pointer to freed
  // memory.
  unlinktreenode(node);
  ideletetree_impl(&node);
  updateancestors(parent);
  return true;
}

bool searchsectioncopies(const zenviron* env, const std::function<void(zitem* copy, int level)>& take) {
  if (env == nullptr || env->node == nullptr) return true;
  zsearch* s = nullptr;
  startnearsearch(env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    // A section's reference comes before the walk enters it: the level is
    // still that of the section holding it.
    take(item, s != nullptr ? s->sectionlevel : 0);
  }
  if (s != nullptr) endsearch(&s);
  return msgok();
}
