/*
 * Sets up the factory values for balance knives, bleed and varnish offsets, and bitmap output. The
 * first two groups set a core path, and value paths that begin with a dot belong under it; a path
 * written out in full stands by itself. The bitmap options have no core paths at all.
 */
#include "defaults/catalogue/knives.h"

#include "defaults/catalogue/radios.h"

using namespace qbdef;

CBalanceKnives::CBalanceKnives(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("die.");
  // The three distances are 1, 3/4 and 1/2 inch in millimetres.
  addlength(this, "MinDistToFirst", 25.4f, ".frst", 26589);
  addlength(this, "MinLastToEdge", 19.05f, ".last", 26590);
  addlength(this, "MinKnifeToKnife", 12.7f, ".midd", 26591);
  addint(this, "PctBobstForm", 100, ".pobf", 26592);
  addradio<CRadioBalanceForm>(this, "BalanceRuleForm", 1, ".form", 18153);
  // The die press record's own variables, not under "die.".
  addlength(this, "MaxCutZoneH", 0, "dprs.czmxh", 18169);
  addlength(this, "MaxCutZoneW", 0, "dprs.czmxw", 18170);
  // The leading dot puts this one back under "die.", after the two full paths above.
  addfloat(this, "Pointage", 2, ".bkpoi", 26660);
}

CBleedVarnishDefaults::CBleedVarnishDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("pdef.bleed.");
  // The offsets are plain numbers: neither editing nor writing converts them.
  addfloat(this, "BleedOffset", 7.62f, ".bleed0", 23771);
  // 7.62 mm is 0.3 inch; the varnish inset of 6.35 mm is 1/4 inch.
  addfloat(this, "BleedInternalOffset", 7.62f, ".bleed", 23771);
  addfloat(this, "VarnishInOffset", 6.35f, ".varin", 23772);
  addfloat(this, "VarnishOutOffset", 7.62f, ".varout", 23773);
  // From here on no label id is passed, so these values carry the generic label.
  addfloat(this, "BleedCreaseOffset", 7.62f, ".bleed2");
  addfloat(this, "BleedCoatingOffset", 7.62f, ".bleed3");
  addfloat(this, "BleedJoinToler", 7.62f, ".jointl");
  addbool(this, "BleedOverlapFlaps", 0, ".adjflp");
  addbool(this, "BleedUseCreaseOffset", 0, ".bcroff");
  addbool(this, "BleedUseInternalOffset", 0, ".buseio");
  addbool(this, "BleedUseCoatingOffset", 0, ".buseco");
}

CBitmapOptionsDef::CBitmapOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "BitmapType", 0);
  addint(this, "BitmapWidth", 1000);
  addint(this, "BitmapHeight", 1000);
  addint(this, "BitmapBorder", 0);
  addbool(this, "ShrinkOption", 0);
  addbool(this, "UseOpenGL", 0);
  addint(this, "JPEGQuality", 80);
}
