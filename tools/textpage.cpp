#include "tools/textpage.h"

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Double quotes around the text, inner ones doubled.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace

CTextPage::CTextPage(CGuiPropSheet* sheet) : CGuiPropPage(270, sheet) {}

CTextPage::~CTextPage() = default;

void CTextPage::CreateCalcPanels() {
  // Made again with each page window.
  calcpanel_ = std::make_unique<CTextCalcDlg>(this);
  linkpanel_ = std::make_unique<CTextCalcExpDlg>(this);
  calcpanel_->createmodeless(this);
  linkpanel_->createmodeless(this);
  // Both in the room of the text field, the link panel at the right.
  auto place = [this](qb::desk::Window* panel, int x, int y) {
    const qb::winrect at = mapdialogrect({x, y, x, y});
    const qb::winrect own = panel->windowrect();
    panel->movewindow(at.left, at.top, own.right - own.left, own.bottom - own.top);
  };
  place(calcpanel_.get(), 7, 44);
  place(linkpanel_.get(), 262, 44);
  calcpanel_->showwindow(qb::kShowHide);
  linkpanel_->showwindow(qb::kShowHide);
}

void CTextPage::ShowCalcPanels() {
  if (!exists()) return;
  if (calculated_ && calcpanel_ != nullptr && linkpanel_ != nullptr) {
    calcpanel_->Load(calc_);
    linkpanel_->Load(calc_);
    for (uint32_t id : {1429u, 1420u})
      if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
    calcpanel_->showwindow(qb::kShowNormal);
    linkpanel_->showwindow(qb::kShowNormal);
  } else if (calcpanel_ != nullptr && linkpanel_ != nullptr) {
    calcpanel_->showwindow(qb::kShowHide);
    linkpanel_->showwindow(qb::kShowHide);
    for (uint32_t id : {1429u, 1420u})
      if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowNormal);
  }
  invalidate(true);
}

bool CTextPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  if (auto* size = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1418))) {
    size->resetcontent();
    for (const char* s : {"8", "10", "12", "14", "18", "20", "24", "36", "48", "72"}) size->addstring(s);
  }
  CreateCalcPanels();
  LoadProperties();
  return true;
}

void CTextPage::LoadProperties() {
  sizedirty_ = rotationdirty_ = spacingdirty_ = scaledirty_ = textdirty_ = false;
  bold_ = italic_ = false;
  if (calcpanel_ != nullptr) calcpanel_->ClearDirty();
  if (linkpanel_ != nullptr) linkpanel_->ClearDirty();
  if (!exists()) return;
  for (uint32_t id : {1418u, 1423u, 1424u, 1433u, 1420u}) setdlgitemtext(id, std::string());
  calculated_ = ReadSelectedCalcText(OwnerView(), &calc_);
  ShowCalcPanels();
}

void CTextPage::SetFieldText(uint32_t id, const std::string& text) {
  if (exists()) setdlgitemtext(id, text);
  switch (id) {
    case 1418: sizedirty_ = true; break;
    case 1433: rotationdirty_ = true; break;
    case 1423: spacingdirty_ = true; break;
    case 1424: scaledirty_ = true; break;
    case 1420: textdirty_ = true; break;
    default: break;
  }
}

std::string CTextPage::GetChangePrefix() {
  CKMView* view = OwnerView();
  if (view == nullptr) return std::string();
  CViewSelection* selection = view->GetViewSelection();
  if (selection->IsEmpty()) return std::string();
  char buffer[1601] = {};
  igetselitemtext(view->GetZDoc(), view->GetZView(), selection->Record(), ITEM_TEXT, 0, 1600, buffer, 1);
  clearmsg();
  if (buffer[0] == '\0') return std::string();
  return "cha " + qb::toutf8(buffer) + " lev 0 to ";
}

bool CTextPage::RunTextCommand(const std::string& text, bool keepselection, bool recolor, bool refresh) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  const bool ok = g->LogCommandChecked(&hint, text);
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  if (recolor) g->RunCommand("recolor");
  CViewSelection* selection = view->GetViewSelection();
  if (keepselection) {
    view->SetSelectionFlag(0);
    idel_extend_sel(view->GetZDoc(), view->GetZView(), hint.GetHintRecord());
    if (!selection->IsEmpty()) iadd_extend_sel(view->GetZDoc(), view->GetZView(), hint.GetHintRecord(), selection->Record());
    clearmsg();
  }
  if (refresh) view->RebuildPalette(0);
  g->EndUndo(&hint);
  return ok;
}

bool CTextPage::CheckValue(TextField field, const std::string& text, bool showerrors, float* value) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  int failed = 0;
  const float v = view->EvaluateReal(text, &failed);
  clearmsg();
  if (failed != 0) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    if (showerrors) ShowAppMessageBox(res(21466), qb::kBoxOk, qb::kNoWindow);
    return false;
  }
  TextRefusal refusal;
  if (!CheckTextFieldValue(field, v, &refusal)) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    ShowAppMessageBox(res(refusal.message), qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
    return false;
  }
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  if (value != nullptr) *value = v;
  return true;
}

bool CTextPage::ApplySize(const std::string& text) {
  sizedirty_ = false;
  if (text.empty()) return true;
  float hundredths = 0.0f;
  if (!CheckValue(TextField::kSize, text, true, &hundredths)) {
    sizedirty_ = true;
    return false;
  }
  const std::string prefix = GetChangePrefix();
  if (prefix.empty()) return true;
  CKMView* view = OwnerView();
  return RunTextCommand(prefix + TextSizePart(hundredths, view->GetUnitScale()), false, false, false);
}

bool CTextPage::ApplyField(TextField field, const std::string& text, bool showerrors) {
  if (field == TextField::kSize) return ApplySize(text);
  bool* dirty = field == TextField::kRotation ? &rotationdirty_ : field == TextField::kSpacing ? &spacingdirty_ : &scaledirty_;
  *dirty = false;
  if (text.empty()) return true;
  if (!CheckValue(field, text, showerrors, nullptr)) {
    *dirty = true;
    return false;
  }
  const std::string prefix = GetChangePrefix();
  if (prefix.empty()) return true;
  // The value goes as typed: the core evaluates an expression again.
  return RunTextCommand(prefix + TextFieldPart(field, text), false, false, false);
}

bool CTextPage::ApplyPendingEdits() {
  if (!exists()) return true;
  if (sizedirty_ && !ApplySize(getdlgitemtext(1418))) return false;
  if (rotationdirty_ && !ApplyField(TextField::kRotation, getdlgitemtext(1433), true)) return false;
  if (spacingdirty_ && !ApplyField(TextField::kSpacing, getdlgitemtext(1423), true)) return false;
  if (scaledirty_ && !ApplyField(TextField::kWidthScale, getdlgitemtext(1424), true)) return false;
  return true;
}

bool CTextPage::ApplyText(const std::string& edittext) {
  textdirty_ = false;
  if (!TextLengthFits(edittext, 3000)) {
    if (!edittext.empty()) ShowAppMessageBox(res(22823), qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
    return false;
  }
  const std::string prefix = GetChangePrefix();
  if (prefix.empty()) return false;
  return RunTextCommand(prefix + " text " + quoted(TextWithNl(edittext)), false, false, false);
}

bool CTextPage::ApplyTrueTypeFont(const std::string& name) {
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + TrueTypeFontPart(name, bold_, italic_), false, true, false);
}

bool CTextPage::ApplyTableFont(const std::string& name, const std::string& workspace) {
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + TableFontPart(name, workspace), false, false, false);
}

bool CTextPage::ToggleBold() {
  bold_ = !bold_;
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + " font `" + TrueTypeStyle(bold_, italic_) + "`", false, true, false);
}

bool CTextPage::ToggleItalic() {
  italic_ = !italic_;
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + " font `" + TrueTypeStyle(bold_, italic_) + "`", false, true, false);
}

bool CTextPage::ApplyColourRow(int row) {
  int index = -1;
  const ColourRow kind = ClassifyColourRow(row, true, &index);
  std::string part;
  if (kind == ColourRow::kDefault) {
    part = ColourPart(true, 0, 0, 0, 0);
  } else if (kind == ColourRow::kTable) {
    const int* c = ColourTableEntry(index);
    part = ColourPart(false, c[0], c[1], c[2], c[3]);
  } else {
    // The colour dialog's own choice is for the colour controls to come.
    return false;
  }
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + part, true, false, true);
}

bool CTextPage::ApplyJustification(int code) {
  const std::string part = JustificationPart(code);
  const std::string prefix = GetChangePrefix();
  return !part.empty() && !prefix.empty() && RunTextCommand(prefix + part, false, false, false);
}

bool CTextPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = wparam & 0xFFFF, code = (wparam >> 16) & 0xFFFF;
  switch (id) {
    case 1418:
      if (code == qb::kNotifyComboEditChange) sizedirty_ = true;
      if (code == qb::kNotifyComboKillFocus && sizedirty_) ApplySize(getdlgitemtext(1418));
      return true;
    case 1433: case 1423: case 1424:
      if (code == qb::kNotifyEditChange) {
        (id == 1433 ? rotationdirty_ : id == 1423 ? spacingdirty_ : scaledirty_) = true;
      } else if (code == qb::kNotifyEditKillFocus) {
        const TextField f = id == 1433 ? TextField::kRotation : id == 1423 ? TextField::kSpacing : TextField::kWidthScale;
        if (id == 1433 ? rotationdirty_ : id == 1423 ? spacingdirty_ : scaledirty_) ApplyField(f, getdlgitemtext(id), false);
      }
      return true;
    case 1420:
      if (code == qb::kNotifyEditChange) textdirty_ = true;
      if (code == qb::kNotifyEditKillFocus && textdirty_) ApplyText(getdlgitemtext(1420));
      return true;
    case 6084:
      if (code == qb::kNotifyButtonClicked) ToggleBold();
      return true;
    case 6085:
      if (code == qb::kNotifyButtonClicked) ToggleItalic();
      return true;
    default: break;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}
