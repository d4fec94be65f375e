#include "defaults/catalogue/striptools.h"

using namespace qbdef;

namespace {
constexpr uint32_t kDefault = 22614;
}  // namespace

CStrippingGeneral::CStrippingGeneral(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("strip.");
  addfloat(this, "Pointage", 2, ".poi", 26660);
  addfloat(this, "DragSnap", 45, ".snap", 26661);
  // 3/32, 1/16, 5/32, 1/8 and 3/16 inch; only the first reaches the core.
  addlength(this, "StartPtOffset1", 2.38125f, ".spoff", kDefault);
  addlength(this, "StartPtOffset2", 1.5875f, "", kDefault);
  addlength(this, "StartPtOffset3", 3.96875f, "", kDefault);
  addlength(this, "StartPtOffset4", 3.175f, "", kDefault);
  addlength(this, "StartPtOffset5", 4.7625f, "", kDefault);
  addlength(this, "StartPtOffset6", 0, "", kDefault);
  addlength(this, "StartPtOffset7", 0, "", kDefault);
  addlength(this, "StartPtOffset8", 0, "", kDefault);
  addbool(this, "DoStripBetween", 0, ".mbar", 26798);
  addbool(this, "DoAddBend", 0, ".grid.bnln", 28176);
}

CStrippingBridges::CStrippingBridges(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("strip.");
  addlength(this, "Width", 5.55625f, ".wbri", 26662);
  addradio<CStrippingBridgesOpt>(this, "Option", 7, ".nbri", 26663);
}

CStrippingHookOptions::CStrippingHookOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("strip.");
  addradio<CStrippingHookType>(this, "Type", 2, ".hktyp", 26672);
  addradio<CStrippingHookPlacement>(this, "Placement", 2, ".hkplc", 26673);
}

CStrippingHookDimensions::CStrippingHookDimensions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("strip.");
  addradio<CStrippingHookTo>(this, "HookTo", 2, ".lta", 26677);
  addlength(this, "Length", 6.35f, ".hklen", 26678);
  addlength(this, "Radius", 1.5875f, ".hkrad", 26679);
  addfloat(this, "Angle", 90, ".hkang", 26680);
}

CStrippingEdge::CStrippingEdge(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("strip.");
  addlength(this, "LeftOverrun", 6.35f, ".left", 26685);
  addlength(this, "RightOverrun", 6.35f, ".right", 26686);
  addlength(this, "BottomOverrun", 6.35f, ".bot", 26688);
  addlength(this, "TopOverrun", 6.35f, ".top", 26687);
  addradio<CStrippingEdgeBasedOn>(this, "BasedOn", 2, ".base", 26684);
}
