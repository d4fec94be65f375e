#include "tools/textdfpage.h"

#include <QFontDatabase>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/geommgr.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/dfpagebits.h"
#include "tools/dimdefaults.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

constexpr float kPoint = 0.254f;
constexpr uint32_t kFont = 1804, kSize = 1802, kBold = 6078, kItalic = 6079, kJustify = 6080, kSpacing = 1807,
                   kScale = 1808, kRotation = 1809, kFormula = 2261;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

using dfpagebits::combo;
using dfpagebits::field;
using dfpagebits::selectortype;

struct limits {
  float low, high;
  uint32_t message, caption;
};
// Kind 1 excludes its lower bound.
constexpr limits kLimits[] = {{1.0f, 800.0f, 21711, 21712},
                              {-360.0f, 360.0f, 21710, 21709},
                              {-1.0f, 1.0f, 21869, 21870},
                              {0.0f, 3.4e38f, 21871, 21872}};

uint32_t controlof(int kind) { return kind == 1 ? kSize : kind == 2 ? kRotation : kind == 3 ? kSpacing : kScale; }

}  // namespace

std::string TextSizeFormulaText(int percent) {
  char text[64];
  std::snprintf(text, sizeof text, "TSIZE library(TEXTSIZE)*%.3lf", percent / 100.0);
  return text;
}

bool CModTextSizeFormulaDlg::oninitdialog() {
  setdlgitemtext(4823, std::to_string(factor));
  return true;
}

void CModTextSizeFormulaDlg::onok() {
  const std::string text = getdlgitemtext(4823);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The edit takes digits only; an empty one keeps the factor.
  if (end != text.c_str() && value >= 0 && value <= 1000000) factor = static_cast<int>(value);
  qb::desk::Dialog::onok();
}

void CTextDfPage::SizeByFormula() {
  CKMView* view = GetSheetView();
  if (view == nullptr) return;
  CModTextSizeFormulaDlg dlg;
  if (dlg.domodal(this) != qb::kAnswerOk) return;
  if (CToolMgr* tools = view->GetToolMgr())
    if (CTool* tool = tools->GetCurrentTool()) tool->EraseRubberBand();
  CGeometryMgr* g = view->GetGeometryMgr();
  // A failed command (reported by the manager) leaves the record alone.
  if (g == nullptr || g->Execute(TextSizeFormulaText(dlg.factor), true, false, nullptr, true) != 0) return;
  float tsize = 0.0f;
  if (igetirealvar(view->GetZDoc(), "TSIZE", &tsize) == 0) {
    clearmsg();
    return;
  }
  const float scale = view->GetUnitScale();
  selectortype(combo(this, kSize), FormatValue(tsize * 100.0f * scale / 25.4f, 'D', 2), false);
  takefloat(&record_.size, tsize * scale);
}

bool CTextDfPage::oninitdialog() {
  CPropertyDefaultsPage::oninitdialog();
  dfpagebits::fillfontfamilies(combo(this, kFont));
  if (auto* sizes = combo(this, kSize)) FillTextSizeCombo(*sizes);
  if (auto* codes = combo(this, kJustify))
    for (int i = 0; i < 9; ++i) codes->addstring(std::to_string(i));
  if (auto* presets = combo(this, kRotation))
    for (const char* t : {"90.0", "-90.0", "180.0", "0.0"}) presets->addstring(t);
  FillControls();
  if (GetSheetView() == nullptr)
    if (qb::desk::Window* w = getdlgitem(kFormula)) w->showwindow(qb::kShowHide);
  return true;
}

void CTextDfPage::LoadSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&record_, 1, GetSheetView());
  if (record_.scale * 100.0f < 0.005f) record_.scale = 1.0f;
}

void CTextDfPage::StoreSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&record_, 0, GetSheetView());
}

void CTextDfPage::FillControls() {
  if (!exists()) return;
  valid = true;
  LoadSettings();
  setdlgitemtext(kRotation, FormatValue(record_.rot, 'D', 2));
  setdlgitemtext(kSpacing, FormatValue(record_.kern, 'D', 2));
  setdlgitemtext(kScale, FormatValue(record_.scale, 'D', 2));
  selectortype(combo(this, kFont), field(record_.fontname, sizeof record_.fontname), true);
  const std::string style = field(record_.fontfile, sizeof record_.fontfile);
  const bool truetype = style == "TTF R" || style == "TTF B" || style == "TTF I" || style == "TTF BI";
  bold_ = truetype && (style == "TTF B" || style == "TTF BI") ? 1 : 0;
  italic_ = truetype && (style == "TTF I" || style == "TTF BI") ? 1 : 0;
  for (auto [id, on] : {std::pair{kBold, bold_}, std::pair{kItalic, italic_}})
    if (auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(id))) {
      b->setcheck(on != 0 ? qb::kChecked : qb::kUnchecked);
      b->enablewindow(truetype);
    }
  selectortype(combo(this, kSize), FormatValue(record_.size / kPoint, 'D', 2), false);
  if (auto* codes = combo(this, kJustify)) codes->setcursel(record_.ali >= 0 && record_.ali <= 8 ? record_.ali : -1);
  sizeedited_ = false;
}

bool CTextDfPage::CheckValue(const std::string& text, int kind, float* value, bool show) {
  const uint32_t control = controlof(kind);
  auto refuse = [&](uint32_t message, uint32_t caption, bool box) {
    valid = false;
    if (box) ShowPageMessage(res(message), res(caption));
    if (qb::desk::Window* w = getdlgitem(control)) {
      w->setfocus();
      if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, static_cast<int>(e->text().size()));
    }
    return false;
  };
  int failed = 0;
  CKMView* view = GetSheetView();
  *value = view != nullptr ? view->EvaluateReal(text, &failed) : EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  if (failed != 0) return refuse(21466, 21466, show);
  const limits& l = kLimits[kind - 1];
  const bool below = kind == 1 ? !(*value > l.low) : !(*value >= l.low);
  // The size's range is told only when asked; the others always.
  if (below || *value > l.high) return refuse(l.message, l.caption, kind != 1 || show);
  valid = true;
  return true;
}

void CTextDfPage::takefloat(float* target, float value) {
  if (std::fabs(value - *target) > 0.005f) MarkModified(true);
  *target = value;
  StoreSettings();
}

bool CTextDfPage::ApplySize(const std::string& text, bool show) {
  float v = 0.0f;
  if (!CheckValue(text, 1, &v, show)) {
    sizeedited_ = true;
    return false;
  }
  takefloat(&record_.size, v * kPoint);
  return true;
}

bool CTextDfPage::ApplyRotation(const std::string& text, bool show) {
  float v = 0.0f;
  if (!CheckValue(text, 2, &v, show)) return false;
  takefloat(&record_.rot, v);
  return true;
}

bool CTextDfPage::ApplySpacing(const std::string& text, bool show) {
  float v = 0.0f;
  if (!CheckValue(text, 3, &v, show)) return false;
  takefloat(&record_.kern, v);
  return true;
}

bool CTextDfPage::ApplyWidthScale(const std::string& text, bool show) {
  float v = 0.0f;
  if (!CheckValue(text, 4, &v, show)) return false;
  takefloat(&record_.scale, v);
  return true;
}

bool CTextDfPage::applyfield(uint32_t id, bool show) {
  const std::string text = getdlgitemtext(id);
  if (text.empty()) return true;
  switch (id) {
    case kRotation: return ApplyRotation(text, show);
    case kSpacing: return ApplySpacing(text, show);
    case kScale: return ApplyWidthScale(text, show);
    default: return ApplySize(text, show);
  }
}

void CTextDfPage::ApplySizeIfDirty() {
  if (!sizeedited_) return;
  sizeedited_ = false;
  applyfield(kSize, true);
}

int CTextDfPage::ValidateAndApply() {
  if (!exists()) return 0;
  valid = true;
  applyfield(kRotation, true);
  if (valid) applyfield(kSpacing, true);
  if (valid) applyfield(kScale, true);
  if (valid) ApplySizeIfDirty();
  return valid ? 1 : 0;
}

void CTextDfPage::FontChanged(const std::string& name, int kind) {
  if (kind == -1) {
    const std::string workspace = LookupFontWorkspace(name, nullptr);
    std::snprintf(record_.fontfile, sizeof record_.fontfile, "%.19s", workspace.c_str());
  }
  const std::string stored = qb::fromutf8(name);
  if (stored != std::string(record_.fontname, strnlen(record_.fontname, sizeof record_.fontname)))
    MarkModified(true);
  std::snprintf(record_.fontname, sizeof record_.fontname, "%s", stored.c_str());
  StoreSettings();
}

void CTextDfPage::applystyle() {
  const std::string style = FontStyleText(bold_, italic_);
  if (style != std::string(record_.fontfile, strnlen(record_.fontfile, sizeof record_.fontfile))) MarkModified(true);
  std::snprintf(record_.fontfile, sizeof record_.fontfile, "%s", style.c_str());
  StoreSettings();
}

bool CTextDfPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  qb::desk::ComboBox* box = combo(this, id);
  const int selected = box != nullptr ? box->getcursel() : -1;
  switch (id) {
    case kFont:
      if (code == qb::kNotifyComboSelChange && selected >= 0) {
        applystyle();
        FontChanged(box->getlbtext(selected), 1);
        return true;
      }
      break;
    case kSize:
      if (code == qb::kNotifyComboSelChange && selected >= 0) return ApplySize(box->getlbtext(selected), true), true;
      if (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange) return sizeedited_ = true, true;
      if (code == qb::kNotifyComboKillFocus) return ApplySizeIfDirty(), true;
      break;
    case kBold:
    case kItalic:
      if (code == qb::kNotifyButtonClicked) {
        int& flag = id == kBold ? bold_ : italic_;
        flag = flag != 0 ? 0 : 1;
        if (auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(id))) b->setcheck(flag != 0 ? qb::kChecked : qb::kUnchecked);
        applystyle();
        return true;
      }
      break;
    case kJustify:
      if (code == qb::kNotifyComboSelChange && selected >= 0) {
        if (record_.ali != selected) MarkModified(true);
        record_.ali = selected;
        StoreSettings();
        return true;
      }
      break;
    case kRotation:
      if (code == qb::kNotifyComboSelChange && selected >= 0) return ApplyRotation(box->getlbtext(selected), false), true;
      if (code == qb::kNotifyComboKillFocus) {
        // The rotation, then while accepted the spacing and the width scale.
        if (applyfield(kRotation, false) && valid && applyfield(kSpacing, false) && valid) applyfield(kScale, false);
        return true;
      }
      break;
    case kFormula:
      if (code == qb::kNotifyButtonClicked) return SizeByFormula(), true;
      break;
    case kSpacing:
    case kScale:
      if (code == qb::kNotifyEditKillFocus) return applyfield(id, false), true;
      break;
    default: break;
  }
  return CPropertyDefaultsPage::oncommand(wparam, lparam);
}
