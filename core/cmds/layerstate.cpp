/*
 * Tells whether a named layer is missing, empty, filled or flagged, without changing the document.
 * The name is first turned into a section name, from the standard layers and then from the overlay
 * names in the variables, and that section is looked up below the root. The lock flag is tested
 * before the contents, so a flagged layer is reported as such even when it is empty. Which names
 * and variables apply depends on whether the document is a layout.
 */
#include "core/cmds/layerstate.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

bool layoutkind(const zdoc_tag* doc) { return doc->docmode == 3 || doc->docmode == 6; }

// Compares without regard to case; both words must end together, so "USER" does not match "USER1".
// The casts keep toupper defined for characters above 127.
bool sameword(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// A standard layer: its section name into section.
bool standardlayer(const zdoc_tag* doc, const char* name, char* section) {
  static const char* const kLayoutLayers[] = {"L1",    "DIE",   "STRIP", "VARNISH",  "USER1",
                                              "USER2", "USER3", "SHEET", "RULEPATH"};
  if (layoutkind(doc)) {
    for (const char* l : kLayoutLayers) {
      if (sameword(name, l)) {
        std::snprintf(section, 16, "%s", l);
        return true;
      }
    }
    // The one-up overlays "L1O<n>".
    int n = 0;
    char rest = 0;
    // The %c catches anything after the number: "l1o12" converts one value and gives "L1O12",
    // while "L1O12X" converts two and is refused.
    if ((name[0] == 'L' || name[0] == 'l') && name[1] == '1' && (name[2] == 'O' || name[2] == 'o') &&
        std::sscanf(name + 3, "%d%c", &n, &rest) == 1 && n > 0) {
      std::snprintf(section, 16, "L1O%d", n);
      return true;
    }
    return false;
  }
  if (sameword(name, "S")) {
    std::snprintf(section, 16, "S");
    return true;
  }
  return false;
}

// An overlay named in the document's variables: its section name.
bool overlaylayer(zdoc_tag* doc, const char* name, char* section) {
  const bool layout = layoutkind(doc);
  float count = 0;
  getrealvarbyname(doc, layout ? "OLAY.SHT1.N" : "ZNOL", &count);
  char var[48];
  char text[kVarTextSize + 1];
  for (int n = 1; n <= static_cast<int>(count); ++n) {
    if (layout)
      std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.NAME$", n);
    else
      std::snprintf(var, sizeof var, "O%dN$", n);
    if (gettextvarbyname(doc, var, text, kVarTextSize) == 0) continue;
    // The first matching overlay wins here, whereas findorcreatelayer takes the last one.
    if (sameword(text, name)) {
      std::snprintf(section, 16, layout ? "L1O%d" : "O%d", n);
      return true;
    }
  }
  return false;
}

// The document's lock flag of the layer whose section is the node. A design's
// flags beyond its overlays are stale and count as clear.
bool layerflagged(zdoc_tag* doc, zitemtree* node) {
  const int index = getlayerindex(doc, node);
  if (index < 0 || index >= static_cast<int>(sizeof doc->overlaylocks) || doc->overlaylocks[index] == 0) return false;
  // In a layout the index also counts fixed layers, so the overlay count is no limit there. In a
  // design with 3 overlays only flags 1 to 3 count.
  return layoutkind(doc) || (index >= 1 && index <= getoverlaycount(doc));
}

}  // namespace

int layerstate(zdoc_tag* doc, const char* name, bool create, int /*value*/) {
  if (doc == nullptr || name == nullptr || name[0] == '\0' || std::strlen(name) > kMaxLayerName)
    return kLayerNone;
  char section[kMaxLayerName + 1];
  // Standard names are tried first, so in a design an overlay that is itself named "S" cannot be
  // reached by that name.
  if (!standardlayer(doc, name, section) && !overlaylayer(doc, name, section)) {
    if (!create) return kLayerNone;
    // Asked for as a layer to be: the name itself names its section.
    std::snprintf(section, sizeof section, "%s", name);
  }
  zitemtree* node = doc->rootsection != nullptr ? findsection(doc, doc->rootsection, section) : nullptr;
  if (node == nullptr) {
    // A missing section is an ordinary answer here, so the code of the failed search is dropped.
    clearmsg();
    return kLayerNone;
  }
  if (layerflagged(doc, node)) return kLayerFlagged;
  return treenodeempty(node) ? kLayerEmpty : kLayerFilled;
}
