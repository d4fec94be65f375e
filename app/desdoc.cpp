#include "app/desdoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/corecalls.h"
#include "core/lang/message.h"
#include "iface/dbrecords.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "iface/overlays.h"
#include "platform/base/codepage.h"
#include "ui/props/layerclasses.h"

bool CDesDoc::OnNewDocument() {
  if (!CKMDoc::OnNewDocument()) return false;
  // The core's new-design set-up (the installation's NEWDESDOC).
  if (inewdesdoc(GetZDoc()) == 0) {
    ShowErrorBox(std::string(), true);
    return false;
  }
  isetitextvar(GetZDoc(), "UNI$", GetUnitFactor() - 1.0f <= 0.005f ? "M" : "I");
  SetCoreKind(kKindDesign);
  return true;
}

bool CDesDoc::AfterLoad(const std::string& path) {
  if (!madebycopy_) {
    ProgramMacroScope scope(this);
    RunDocCommand("EXE DESIMPCHECK", nullptr);
  }
  SetCoreKind(kKindDesign);
  ifixlayerclass(GetZDoc());
  return CKMDoc::AfterLoad(path);
}

void CDesDoc::ApplyDefaultBoard() {
  const float k = std::fabs(GetUnitFactor() - 1.0f) > 0.005f ? 0.03937008f : 1.0f;
  zidbboard board;
  initboardrecord(&board);
  std::strcpy(board.description, "Quorbyx Board");
  board.caliper = 0.41f * k;
  board.insideLoss = 0.2f * k;
  board.outsideGain = 0.2f * k;
  iIDBSetBoardEnt(GetZDoc(), &board);
  isetitextvar(GetZDoc(), "BDD$", "Quorbyx Board");
  clearmsg();
}

void CDesDoc::NoteRecentRuleName(const std::string& name) {
  if (std::find(recentnames_.begin(), recentnames_.end(), name) != recentnames_.end()) return;
  recentnames_.insert(recentnames_.begin(), name);
  if (recentnames_.size() > 3) recentnames_.resize(3);
}

void CDesDoc::NoteRecentRuleType(int type) {
  const auto t = static_cast<int16_t>(type);
  // The last match counts.
  auto found = std::find(usedtypes_.rbegin(), usedtypes_.rend(), t);
  if (found != usedtypes_.rend()) {
    const auto at = found.base() - 1;
    std::rotate(usedtypes_.begin(), at, at + 1);
    return;
  }
  if (usedtypes_.size() < 5) {
    usedtypes_.insert(usedtypes_.begin(), t);
  } else {
    // The first four move back, the fifth is lost.
    std::rotate(usedtypes_.begin(), usedtypes_.begin() + 4, usedtypes_.begin() + 5);
    usedtypes_[0] = t;
  }
}

int CDesDoc::GetLastRuleType(int toolkind) {
  switch (toolkind) {
    case 0: case 1: case 2: case 19:
      return linetype_;
    case 9: {
      float v = 0.0f;
      if (icheckvarexists(GetZDoc(), "CNTP.TYPE") != 0 && igetirealvar(GetZDoc(), "CNTP.TYPE", &v) != 0 && v == 1.0f)
        return 110;
      return countertype_;
    }
    default:
      return 1;
  }
}

std::string CDesDoc::GetLastRuleName(int toolkind) const {
  switch (toolkind) {
    case 0: case 1: case 2: case 19: return linename_;
    case 9: return countername_;
    default: return std::string();
  }
}

void CDesDoc::SetLastRuleType(int toolkind, int type, const std::string& name) {
  if (toolkind < 0 || toolkind >= kLayerClassCount) return;
  // A type the kind of tool may not draw is never remembered for it.
  int allowed[kLayerClassCount];
  GetLayerClassesForLineType(type, allowed, 1);
  if (allowed[toolkind] == 0) return;
  // Only named special rules keep their name.
  const std::string kept = type > 65534 ? name : std::string();
  switch (toolkind) {
    case 0: case 1: case 2: case 19:
      linetype_ = type, linename_ = kept;
      break;
    case 9:
      countertype_ = type, countername_ = kept;
      break;
    default:
      break;
  }
}
