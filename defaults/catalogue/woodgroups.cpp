/*
 * Builds the groups of values for the wooden boards and joins them to core variables through path
 * pieces. A group whose path is "^" stands for its parent's path, and a value's piece starting
 * with a dot is appended to that without the dot. Under the upper stripping board, whose path is
 * "mstrp.", the piece ".def.yd" therefore names "mstrp.def.yd". Names are resolved when asked for,
 * so the same group can sit under another board and name that board's variables.
 */
#include "defaults/catalogue/woodgroups.h"

#include "defaults/catalogue/designradios.h"
#include "defaults/catalogue/radios.h"

using namespace qbdef;

CWoodAlignment::CWoodAlignment(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  // Radio values count from 1, so 2 selects the second choice.
  addradio<CRadioCenterLine>(this, "CenterLineType", 2, ".cln", 26572);
  addlength(this, "HeightForCenter", 8, ".hght", 26576);
  addlength(this, "WidthForCenter", 15, ".wid", 26577);
  // 5/8 inch in millimetres.
  addlength(this, "MarkLengthCenter", 15.875f, ".mark", 26610);
  addfile(this, "CenterLineWSP", "", ".nws$", 26797);
  addbool(this, "Mirror", 0, ".mirror", 26616);
}

// The corner items carry "wood." in their pieces, so that they meet the
// variables of the older lower stripping board's corner group.
CWoodCornersTabs::CWoodCornersTabs(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // A path of its own instead of the parent's: ".wood.crad" becomes "fstr.wood.crad" wherever the
  // group is placed.
  SetCorePath("fstr.");
  addradio<CRadioCornerType>(this, "Type", 1, ".wood.crad", 26579);
  // 19.05 mm is 3/4 inch, and the tab width below, 9.525 mm, is 3/8 inch.
  addlength(this, "Radius", 19.05f, ".wood.vcrad", 26583);
  addlength(this, "Chamfer", 19.05f, ".wood.chamf", 26584);
  addbool(this, "MakeTabs", 1, ".mktab", 26622);
  addlength(this, "TabWidth", 9.525f, ".tabw", 26625);
  addbool(this, "UseSep", 0, ".mksep", 27092);
  // The factory name also sets the file type for browsing, here "QRD".
  addfile(this, "SepWork", "MFG_LOWERSEP.QRD", ".lsbs$", 27093);
}

CWoodDimensions::CWoodDimensions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  // The board starts at 40 by 60 inches, with allowances of one inch.
  addlength(this, "Height", 1016, ".def.yd", 26563);
  addlength(this, "Width", 1524, ".def.xd", 26564);
  addlength(this, "LeftAllowance", 25.4f, ".def.x1", 26565);
  addlength(this, "RightAllowance", 25.4f, ".def.x2", 26567);
  addlength(this, "TopAllowance", 25.4f, ".def.y2", 26570);
  addlength(this, "XOffFromRefPt", 0, ".xoff", 26568);
  addlength(this, "YOffFromRefPt", 0, ".yoff", 26569);
  addlength(this, "BotAllow", 25.4f, ".def.y1", 19476);
  addlength(this, "MinTopAllow", 25.4f, ".def.my2", 19479);
  addlength(this, "MinBotAllow", 25.4f, ".def.my1", 19480);
}

CWoodEdge::CWoodEdge(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addradio<CRadioEdgeSpec>(this, "EdgeSpecMethod", 3, ".sugg", 26552);
  addradio<CRadioPosBy>(this, "PositionedBy", 1, ".postyp", 26557);
}

CUpperSizeDefaults::CUpperSizeDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Not "^": these limits resolve to "dprs." names such as "dprs.umaxh", even though the enclosing
  // set has the path "mstrp.".
  SetCorePath("dprs.");
  addlength(this, "MaxHeight", 0, ".umaxh", 26752);
  addlength(this, "MaxWidth", 0, ".umaxw", 26750);
  addlength(this, "MinHeight", 0, ".uminh", 26753);
  addlength(this, "MinWidth", 0, ".uminw", 26751);
}

CUpperStripDiePressDefaults::CUpperStripDiePressDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("mstrp.");
  Add(new CWoodAlignment(this, ""));
  Add(new CWoodDimensions(this, ""));
  Add(new CWoodEdge(this, ""));
  Add(new CUpperSizeDefaults(this, ""));
}
