// A user overlay of a layout record, for the desktop and manufacturing
// front-end tests.
#pragma once

#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "iface/docvars.h"
#include "iface/overlays.h"

// Gives a layout record a user overlay as the layout's own macros keep one
// (the designs' overlay calls answer for design records only): the count
// "ZNOL", the name "O<n>N$" and the top-level section "L1O<n>". Its number.
inline int addlayoutoverlay(zdoc_tag* doc, const char* name) {
  const int n = icountoverlays(doc, 0) + 1;
  if (icheckvarexists(doc, "ZNOL") == 0) idefinevariable(doc, "ZNOL");
  isetirealvar(doc, "ZNOL", static_cast<float>(n));
  irenameoverlay(doc, n, name);
  const std::string section = "L1O" + std::to_string(n);
  zitemtree* node = newtreenode();
  addsectionnode(node, section.c_str(), 1000 + n, doc->rootsection);
  node->header->parentnode = doc->rootsection;
  clearmsg();
  return n;
}
