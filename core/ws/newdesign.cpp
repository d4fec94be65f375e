/*
 * Ensures the nested standard sections of a design, reusing those found by name, so that a
 * repeated call adds no duplicates.
 */
#include "core/ws/newdesign.h"

#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/ws/loglayers.h"

namespace {

zitemtree* keptormade(zitemtree* parent, const char* name, int number) {
  zitemtree* found = findsubsection(parent, name);
  if (found != nullptr) return found;
  zitemtree* taken = nullptr;
  finditembynum(parent, number, &taken);
  // The number belongs to an item of another name: nothing is added, and a null "S" ends the whole
  // setup.
  if (taken != nullptr) return nullptr;
  return addlayersection(parent, name, number, 0);
}

}  // namespace

void newdesignsections(zdoc_tag* /*doc*/, zitemtree* root) {
  if (root == nullptr) return;
  zitemtree* s = keptormade(root, "S", 100);
  if (s == nullptr) return;
  keptormade(s, "D", 100);
  keptormade(s, "U", 200);
}
