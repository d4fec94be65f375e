/*
 * Saves changed included designs to their own files while the layout stays the current document
 * between saves. The list of changed designs is worked through in place: a saved entry is dropped,
 * a failed or closed one is stepped over. A failure does not stop the rest, and the first
 * failure's code is put back at the end.
 */
#include "core/ws/changeddesignsave.h"

#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/knifesections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

const zitemtree* findsectionref(const zitemtree* tree, const zdoc_tag* doc) {
  if (tree == nullptr || doc == nullptr) return nullptr;
  // A reference that is returned has a header and a placement, which placementside relies on.
  // Included trees are not searched inside.
  if (tree->kind == TREE_INCLUDE)
    return tree->header != nullptr && tree->header->placement != nullptr && tree->header->placement->document == doc
               ? tree
               : nullptr;
  if (tree->kind == TREE_LEAF) return nullptr;
  const zitemtree* found = findsectionref(tree->left, doc);
  return found != nullptr ? found : findsectionref(tree->right, doc);
}

int placementside(zdoc_tag* layout, const zdoc_tag* doc) {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  zenviron l1{};
  const bool found = lookupl1(layout, &l1);
  // The lookup may set a message code of its own, so the caller's is put back.
  std::memcpy(gwork->messagecode, keep, 6);
  if (!found) return 0;
  const zitemtree* ref = findsectionref(l1.node, doc);
  if (ref == nullptr) return 0;
  const ztransform_tag& t = ref->header->placement->transform;
  // Scales of 1 and 1 give a determinant of 1 and side 1; mirroring one axis gives -1 and side -1.
  return static_cast<double>(t.m11) * t.m22 - static_cast<double>(t.m12) * t.m21 > 0.0 ? 1 : -1;
}

int savechangeddesigns() {
  if (!msgok()) return 0;
  // The layout's side, for the designs placed from it that follow it.
  zdoc_tag* layout = getcurdoc();
  float side = 0.0f;
  const bool hasside = layout != nullptr && getrealvarbyname(layout, "SIDE", &side) != 0;
  clearmsg();
  char first[6];
  std::memcpy(first, "      ", 6);
  int saved = 0;
  zdoc_tag* current = layout;
  int i = 0;
  while (i < changeddesigncount()) {
    zenviron env{};
    int flag = 0;
    if (!changeddesignat(i, &env, &flag) || env.document == nullptr) {
      // Closed since it was changed: there is nothing left to save.
      ++i;
      continue;
    }
    zdoc_tag* doc = env.document;
    const char* path = changeddesignpath(i);
    clearmsg();
    if (path == nullptr || path[0] == '\0') {
      setmsg("UFANEX");
    } else {
      // The design keeps its own (bare) name: the layout finds it by that.
      char name[kDocFileNameSize];
      std::memcpy(name, doc->docfilename, sizeof name);
      std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path);
      if (flag != 0 && hasside) {
        const int placed = placementside(layout, doc);
        definevarbyname(doc, "SIDE");
        clearmsg();
        // Must come before the save to reach the file. A layout side of 0.5 and a mirrored
        // placement give -0.5.
        setrealvarbyname(doc, "SIDE", static_cast<float>(placed) * side);
        clearmsg();
      }
      setcurdoc(doc);
      saveworkspace(doc, nullptr, 1, kSaveNamed, 0, nullptr, nullptr, nullptr, 0);
      setcurdoc(current);
      // Restored whether or not the save succeeded, since the full path was needed only for
      // writing.
      std::memcpy(doc->docfilename, name, sizeof name);
    }
    if (msgok()) {
      // The index stays: with the entry gone, the next one moves into its place.
      dropchangeddesign(i);
      ++saved;
      continue;
    }
    // A blank first character means no failure is recorded yet, so later codes do not replace the
    // first. Clearing the message then lets the next design be tried.
    if (first[0] == ' ') std::memcpy(first, gwork->messagecode, 6);
    clearmsg();
    ++i;
  }
  std::memcpy(gwork->messagecode, first, 6);
  return saved;
}
