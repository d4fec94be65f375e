/*
 * Sets up layout gutters, lower size limits and the stripping sets of the manufacturing defaults.
 * The gutter values spell out their variable paths in full, while the size limits use dotted paths
 * under a core path set first. The two stripping sets hold no values directly: they set a core
 * path and add child groups, which are constructed with the set as their parent.
 */
#include "defaults/catalogue/layoutboards.h"

#include "defaults/catalogue/allgroups.h"

using namespace qbdef;

// The value names speak of gutters where the core's variables speak of
// bleed.
CLayoutGutterDefaults::CLayoutGutterDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Bleed starts off and gutters on, yet the X and Y gutters start at 0, so a new group has no
  // spacing there until they are set.
  addbool(this, "UseBleed", 0, "lay.usebld", 24405);
  addbool(this, "UseGutters", 1, "lay.usegut", 24406);
  addlength(this, "GutterX", 0, "lay.bleed", 23258);
  addlength(this, "GutterY", 0, "lay.bleedy", 23259);
  addlength(this, "GutterX2", 0, "lay.gutx2", 24614);
  addlength(this, "GutterY2", 0, "lay.guty2", 24615);
  // 1/8, 1/4 and 3/8 inch.
  addlength(this, "Gutter1", 3.175f, "lay.bleed1", 23260);
  addlength(this, "Gutter2", 6.35f, "lay.bleed2", 23261);
  addlength(this, "Gutter3", 9.525f, "lay.bleed3", 23262);
}

CLowerSizeDefaults::CLowerSizeDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("dprs.");
  addlength(this, "MaxHeight", 0, ".lmaxh", 26752);
  addlength(this, "MaxWidth", 0, ".lmaxw", 26750);
  addlength(this, "MinHeight", 0, ".lminh", 26753);
  addlength(this, "MinWidth", 0, ".lminw", 26751);
}

CLowerStripManDefaults::CLowerStripManDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("fstr.");
  Add(new CWoodCornersTabs(this, ""));
}

CStripManDefaults::CStripManDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("strip.");
  // The children are appended in this order, which fixes their positions in the set; a new group
  // put between them would shift the later ones.
  Add(new CStrippingGeneral(this, ""));
  Add(new CStrippingBridges(this, ""));
  Add(new CStrippingHookOptions(this, ""));
  Add(new CStrippingHookDimensions(this, ""));
  Add(new CStrippingEdge(this, ""));
}
