#include "ui/common/files/filepage.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/model/selfilewinprops.h"
#include "platform/base/codepage.h"
#include "ui/common/util/texthelpers.h"

namespace {

constexpr const char* kAnchors[9] = {"TOP LEFT", "TOP",    "TOP RIGHT",   "LEFT",        "CENTER",
                                     "RIGHT",    "BOTTOM LEFT", "BOTTOM", "BOTTOM RIGHT"};

std::string fmt(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

std::string fmti(const char* format, int v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

bool near(float a, float b) { return std::fabs(a - b) < 0.005f; }

}  // namespace

std::string FileWindowCommandPrefix(const std::string& itemtext) {
  if (itemtext.empty()) return std::string();
  return "cha " + itemtext + " lev 0 to ";
}

FileWindowProperties FileWindowPropertiesFrom(const zselfilewinprops& block, float unitscale) {
  FileWindowProperties p;
  for (int i = 0; i < 9; ++i) p.valid[i] = block.same[i];
  p.filetype = block.filetype;
  p.filenumber = block.filenum;
  p.scale = block.scale;
  p.position = block.position;
  p.orientation = block.orientation;
  p.margin = unitscale > 0 ? block.margin / unitscale : block.margin;
  p.side = block.side;
  p.mask1 = block.mask1;
  p.mask2 = block.mask2;
  p.text = qb::toutf8(block.text);
  // Values out of their ranges show as not shared rather than as a wrong
  // choice.
  if (p.filetype < 1 || p.filetype > 6) p.valid[0] = 0;
  if (p.position < 0 || p.position > 8) p.valid[3] = 0;
  if (p.orientation < 0 || p.orientation > 6) p.valid[4] = 0;
  if (p.side < 0 || p.side > 4) p.valid[6] = 0;
  return p;
}

const char* FileWindowAnchorKeyword(int index) { return index >= 0 && index < 9 ? kAnchors[index] : ""; }

int BomRowValue(bool checked, float size, bool onepage, bool metric) {
  if (!checked) return 0;
  const double v = std::fabs(static_cast<double>(size) * (metric ? 100.0 : 2540.0));
  const int n = static_cast<int>(std::lround(v));
  return onepage ? -n : n;
}

void BomRowFromValue(int value, bool metric, bool* checked, float* size, bool* onepage) {
  *checked = value != 0;
  *onepage = value < 0;
  *size = value == 0 ? 0.0f : static_cast<float>(std::abs(value) / (metric ? 100.0 : 2540.0));
}

CFilePageCommands::CFilePageCommands(Runner run, bool metric) : run_(std::move(run)), metric_(metric) {}

bool CFilePageCommands::send(const std::string& keyword) {
  // Without a view or a selection there is nothing to change.
  if (prefix_.empty() || !run_) return false;
  const bool ok = run_(prefix_ + keyword);
  if (ok) ++changes_;
  return ok;
}

void CFilePageCommands::Refresh(const FileWindowProperties& p) {
  numberedited_ = scaleedited_ = marginedited_ = false;
  type_ = p.valid[0] ? p.filetype - 1 : -1;
  numbertext_ = p.valid[1] ? std::to_string(p.filenumber) : std::string();
  if (!p.valid[2]) {
    scalemode_ = -1;
  } else if (near(p.scale, 0.0f)) {
    scalemode_ = 0;
  } else if (near(p.scale, -1.0f)) {
    scalemode_ = 1;
  } else if (near(p.scale, -2.0f)) {
    scalemode_ = 2;
  } else {
    scalemode_ = 3;
    scalevalue_ = p.scale;
  }
  anchor_ = p.valid[3] ? p.position : -1;
  orientation_ = p.valid[4] ? p.orientation : -1;
  margin_ = p.valid[5] ? p.margin : 0.0f;
  side_ = p.valid[6] ? p.side : -1;
  bomheader_ = bomfooter_ = 0;
  if (type_ == kFileWinBom) {
    layerchoice_ = 0;
    if (p.valid[7]) {
      bomheader_ = p.mask1;
      bomfooter_ = p.mask2;
    }
  } else if (!p.valid[7]) {
    layerchoice_ = -1;
    mask1_ = mask2_ = 0;
  } else if (p.mask1 == 0 && p.mask2 == 0) {
    layerchoice_ = 0;
  } else {
    layerchoice_ = p.mask1 > 4095 || p.mask2 > 4095 ? 2 : 1;
  }
  if (type_ != kFileWinBom && p.valid[7]) {
    mask1_ = p.mask1;
    mask2_ = p.mask2;
  }
}

void CFilePageCommands::leavetype(int from, int to) {
  auto resetlayers = [&] {
    if (layerchoice_ > 0) {
      layerchoice_ = 0;
      send(" layer 0");
    }
  };
  if (from == kFileWinMfg && to != kFileWinMfg) {
    // The die sides and the manufacturing layers belong to manufacturing
    // files alone.
    if (side_ > 2) {
      side_ = 0;
      send(fmti(" wside %d", 0));
    }
    if (layerchoice_ > 1) {
      // The design layers that were chosen beside the manufacturing ones.
      ChooseLayers(1, mask1_ & 4095, mask2_ & 4095);
    }
  }
  switch (to) {
    case kFileWinSymbol:
    case kFileWinBom:
      resetlayers();
      scalemode_ = 0;
      side_ = 0;
      break;
    case kFileWin3D:
      resetlayers();
      if (orientation_ > 4) {
        orientation_ = 0;
        send(fmti(" orient %d", 0));
      }
      scalemode_ = 0;
      side_ = 0;
      break;
    default:
      break;
  }
}

void CFilePageCommands::ChooseFileType(int index) {
  if (index == type_ || index < 0 || index > 5) return;
  leavetype(type_, index);
  type_ = index;
  send(fmti(" filetype %d", index + 1));
}

void CFilePageCommands::ChooseScaleMode(int mode) {
  if (mode == scalemode_ || mode < 0 || mode > 3) return;
  scalemode_ = mode;
  if (mode == 2) scalevalue_ = 1.0f;
  const double values[3] = {0.0, -1.0, -2.0};
  send(fmt(" scale %f", mode < 3 ? values[mode] : static_cast<double>(scalevalue_)));
}

void CFilePageCommands::ChooseOrientation(int index) {
  if (index == orientation_ || index < 0 || index > 6) return;
  orientation_ = index;
  send(fmti(" orient %d", index));
}

void CFilePageCommands::ChooseSide(int index) {
  if (index == side_ || index < 0 || index > 4) return;
  side_ = index;
  send(fmti(" wside %d", index));
}

void CFilePageCommands::PressAnchor(int index) {
  if (index == anchor_ || index < 0 || index > 8) return;
  anchor_ = index;
  send(std::string(" ") + kAnchors[index]);
}

void CFilePageCommands::ChooseLayers(int choice, int32_t mask1, int32_t mask2) {
  layerchoice_ = choice;
  if (choice == 0) mask1 = mask2 = 0;
  mask1_ = mask1;
  mask2_ = mask2;
  std::string k = fmti(" layer %d", mask1);
  if (mask2 != 0) k += fmti(" %d", mask2);
  send(k);
}

void CFilePageCommands::FileNumberDone() {
  if (!numberedited_) return;
  numberedited_ = false;
  int n = 0;
  if (ParseIntAtLeast(numbertext_, -2147483647, n)) send(fmti(" filenum %i", n));
}

void CFilePageCommands::ScaleDone() {
  if (!scaleedited_) return;
  scaleedited_ = false;
  send(fmt(" scale %f", scalevalue_));
}

void CFilePageCommands::MarginDone() {
  if (!marginedited_) return;
  marginedited_ = false;
  send(fmt(" offset %f", margin_));
}

void CFilePageCommands::BomRows(bool header, float headersize, bool firstpage, bool footer, float footersize,
                                bool lastpage) {
  const int h = BomRowValue(header, headersize, firstpage, metric_);
  const int f = BomRowValue(footer, footersize, lastpage, metric_);
  if (h == bomheader_ && f == bomfooter_) return;
  bomheader_ = h;
  bomfooter_ = f;
  send(fmti(" layer %d", h) + fmti(" %d", f));
}
