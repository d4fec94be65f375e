#include "defaults/catalogue/diefix.h"

using namespace qbdef;

CDieFixDefaults::CDieFixDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CDieFixMergePoints(this, ""));
  Add(new CDieFixUnderOverruns(this, ""));
  Add(new CDieFixNearHorizVert(this, ""));
  Add(new CDieFixDoubleLines(this, ""));
  Add(new CDieFixShortLines(this, ""));
  Add(new CDieFixLineGap(this, ""));
  Add(new CDieFixArcFromLines(this, ""));
  Add(new CDieFixSmoothLines(this, ""));
}

// Every repair's first value is "MaxGap": the groups' key paths tell them apart.
CDieFixMergePoints::CDieFixMergePoints(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MaxGap", 0.25f, "", 24198);
}

CDieFixUnderOverruns::CDieFixUnderOverruns(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MaxGap", 0.25f, "", 24198);
  addfloat(this, "MinimumAngle", 25, "", 24199);
}

CDieFixNearHorizVert::CDieFixNearHorizVert(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MaxGap", 1, "", 24198);
  addfloat(this, "MaximumAngle", 2, "", 24200);
}

CDieFixDoubleLines::CDieFixDoubleLines(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MaxGap", 0.25f, "", 24198);
  addfloat(this, "MaximumAngle", 5, "", 24200);
}

CDieFixShortLines::CDieFixShortLines(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Here the gap is the largest total length of the short lines.
  addlength(this, "MaxGap", 0.25f, "", 24201);
}

CDieFixLineGap::CDieFixLineGap(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MaxGap", 5, "", 24198);
  addlength(this, "WidthTol", 1, "", 24202);
  addlength(this, "ShiftTol", 1, "", 24203);
  addlength(this, "WidthRounding", 1, "", 24204);
  addlength(this, "ChangeToWidth", 5, "", 24205);
  addbool(this, "AllOneWidth", 0, "", 24206);
  addbool(this, "KeepExisting", 0, "", 24207);
}

CDieFixArcFromLines::CDieFixArcFromLines(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MaxGap", 0.05f, "", 24198);
}

CDieFixSmoothLines::CDieFixSmoothLines(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MaxGap", 0.05f, "", 24198);
  addlength(this, "MaxCorner", 0.1f, "", 24208);
}
