#include "mfg/frontend/rotarydiedlg.h"

#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "platform/base/winmsg.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/texthelpers.h"

namespace {

constexpr uint32_t kDiameter = 5143, kWood = 5144, kShrink = 5145, kStretch = 5146, kRotary = 5453, kGroup = 5454;
constexpr uint32_t kRotaryFields[] = {kGroup, kDiameter, kShrink, kStretch, 5456, 5455, 5457};
// The tools that add horizontal and vertical splits to the die board.
constexpr int kSplitTools[] = {25754, 25755};

std::string factortext(float v) { return TrimLeadingBlanks(FormatNumber(v, 68, 6, 100)); }

}  // namespace

CChangeRotdefDlg::CChangeRotdefDlg(CKMView* view, qb::desk::Window* parent)
    : Dialog(807), view_(view), parent_(parent) {}

float CChangeRotdefDlg::lengthfactor() const {
  const float s = view_ != nullptr ? view_->GetUnitScale() : 1.0f;
  return 25.4f / (s > 0.0f ? s : 1.0f);
}

bool CChangeRotdefDlg::oninitdialog() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  auto value = [doc](const char* name, float fallback) {
    float v = 0;
    if (doc == nullptr || igetirealvar(doc, name, &v) == 0) return fallback;
    return v;
  };
  // The lengths keep every decimal they have: a shortened text would be
  // stored back shortened on OK.
  setdlgitemtext(kDiameter, FormatDecimal(value("DPRS.CLND", 0.0f)));
  setdlgitemtext(kWood, FormatDecimal(value("DPRS.WOODH", DefaultWood(lengthfactor()))));
  setdlgitemtext(kShrink, factortext(value("DPRS.DESLEV", 1.0f)));
  setdlgitemtext(kStretch, factortext(value("DPRS.CLNLEV", 1.0f)));
  rotary = doc != nullptr ? igetrotdieboardflag(doc) : 0;
  clearmsg();
  checkdlgbutton(kRotary, rotary != 0 ? qb::kChecked : qb::kUnchecked);
  UpdateEnableState();
  return true;
}

void CChangeRotdefDlg::UpdateEnableState() {
  rotary = isdlgbuttonchecked(kRotary) == qb::kChecked ? 1 : 0;
  for (uint32_t id : kRotaryFields)
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(rotary != 0);
}

intptr_t CChangeRotdefDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && (wparam & 0xFFFF) == kRotary &&
      ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    UpdateEnableState();
    return 0;
  }
  return Dialog::windowproc(message, wparam, lparam);
}

float CChangeRotdefDlg::read(uint32_t id, float fallback) const {
  if (view_ == nullptr) return fallback;
  int failed = 0;
  const float v = view_->EvaluateReal(getdlgitemtext(id), &failed);
  clearmsg();
  return failed != 0 || !std::isfinite(v) ? fallback : v;
}

void CChangeRotdefDlg::onok() {
  rotary = isdlgbuttonchecked(kRotary) == qb::kChecked ? 1 : 0;
  const float diameter = read(kDiameter, 0.0f);
  const float wood = read(kWood, DefaultWood(lengthfactor()));
  const float shrink = read(kShrink, 1.0f);
  const float stretch = read(kStretch, 1.0f);
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) {
    enddialog(qb::kAnswerOk);
    return;
  }
  if (rotary != 0) {
    // The macro gets the factors as arguments: it runs before they are stored.
    char command[128];
    std::snprintf(command, sizeof command, "EXE MFGCHASEREG WITH 4 ' ' %f %f FILE MFG", shrink, stretch);
    view_->RunCommand(command, nullptr);
    if (view_->GetDocument() != nullptr) view_->GetDocument()->updateallviews(nullptr);
  }
  if (icheckvarexists(doc, "DPRS.") == 0) idefinevariable(doc, "DPRS.");
  const struct {
    const char* name;
    float value;
  } values[] = {{"DPRS.CLND", diameter},
                {"DPRS.WOODH", wood},
                {"DPRS.CLNLEV", stretch},
                {"DPRS.DESLEV", shrink},
                {"DPRS.RDB", static_cast<float>(rotary)}};
  for (const auto& v : values) {
    if (icheckvarexists(doc, v.name) == 0) idefinevariable(doc, v.name);
    isetirealvar(doc, v.name, v.value);
  }
  clearmsg();
  if (view_->GetDocument() != nullptr) view_->GetDocument()->setmodified(true);
  enddialog(qb::kAnswerOk);
}

void EditRotaryDie(CKMView* view) {
  if (view == nullptr) return;
  CChangeRotdefDlg dialog(view);
  dialog.DoModal();
  const int tool = view->GetCurrentToolId();
  for (int split : kSplitTools)
    if (tool == split) view->SelectTool(tool);
}
