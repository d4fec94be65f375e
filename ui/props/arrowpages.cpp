/*
 * Shows and changes the head size, stroke width, head type and colour of arrows, on one page for
 * the selected arrows and on another for the defaults. CArrowPage evaluates an edited field,
 * builds a change command from GetChangePrefix and a part such as ArrowSizePart, and runs it as
 * one undo step in RunPageCommand. CArrowDfPage checks its values through ValidateValue, keeps
 * them in record_ and hands that to the application. Both pages mark typed fields as edited or
 * pending, so that leaving an untouched field runs nothing and a refused value is tried again.
 */
#include "ui/props/arrowpages.h"

#include <cmath>
#include <cstdio>

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/controls.h"
#include "platform/qt/messages.h"
#include "ui/common/controls/picturecombos.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/fronthelpers.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

std::string fmt(const char* format, double v) {
  // Even the largest float printed with "%f" takes 47 characters with its sign, so 64 bytes hold
  // the values passed here.
  char t[64];
  std::snprintf(t, sizeof t, format, v);
  return t;
}

// The page and its sheet grow by this height when the colour panel opens and shrink by the same
// amount when it closes, so both steps in TogglePanel must use one value.
constexpr int kPanelHeight = 65;

}  // namespace

ArrowCheck CheckDefaultHeadSize(float value) {
  // The lower bound is exclusive and the upper one inclusive: 1 is refused, 1.01 and 800 pass.
  // Writing the test as !(value > 1) also refuses a value that is not a number. ValidateValue
  // takes a message of 0 as acceptance.
  if (!(value > 1.0f) || value > 800.0f) return ArrowCheck{21711, 21712};
  return ArrowCheck{};
}

ArrowCheck CheckStrokeWidth(float value) {
  if (!(value >= 0.0f) || value > 144.0f) return ArrowCheck{22248, 22247};
  return ArrowCheck{};
}

// The number stays in hundredths of an inch and the command does the conversion: 5 gives "ASIZE
// 5.000000*#I/100".
std::string DefaultArrowSizeCommand(float value) { return "ASIZE " + fmt("%f", value) + "*#I/100"; }

// inch is the length of one inch in document units, so with 25.4 a value of 10 becomes the length
// 2.54. The leading blank lets the part follow the change prefix directly.
std::string ArrowSizePart(float value, float inch) { return " size " + FormatValue(inch * value / 100.0f, 'D', 3); }

// Stroke widths are typed in 72nds of an inch: with inch 25.4 a value of 1 becomes about 0.3528,
// which is why more decimals are asked for than for the size.
std::string ArrowWidthPart(float value, float inch) { return " swidth " + FormatValue(inch * value / 72.0f, 'D', 5); }

std::string ArrowHeadPart(int head) { return " headtype " + std::to_string(head); }

bool ReadHeadSize(const std::string& text, float* sizemm, int* changed) {
  int failed = 0;
  const float v = EvalRealExpr(nullptr, nullptr, text, &failed);
  if (failed != 0 || !(v > 1.0f) || v > 800.0f) return false;
  // A difference of up to 0.005 is not reported as a change. The flag is set here but never
  // cleared, so a caller can pass the same one to several reads and must start it at 0.
  if (std::fabs(kHeadSizeUnit * v - *sizemm) > 0.005f && changed != nullptr) *changed = 1;
  *sizemm = kHeadSizeUnit * v;
  return true;
}

bool ReadHeadSize(CKMView* view, CArrowSizePtComboBox* combo, float* sizemm, int* changed) {
  if (combo == nullptr) return false;
  const int at = combo->getcursel();
  // A chosen list line goes before the text in the edit; the edit is read when nothing is chosen.
  const std::string text = at >= 0 ? combo->getlbtext(at) : combo->text();
  int failed = 0;
  float v = 0.0f;
  bool accepted = false;
  if (view != nullptr) {
    v = view->EvaluateReal(text, &failed);
    clearmsg();
    zdoc_tag* doc = view->GetZDoc();
    // With a view the limits are scaled by the document's marker size factor, whereas without one
    // the plain limits 1 and 800 hold. In both cases the lower limit itself is refused.
    accepted = failed == 0 && v > ScaleByMarkerSizeFactor(doc, 1.0f) && v <= ScaleByMarkerSizeFactor(doc, 800.0f);
  } else {
    v = EvalRealExpr(nullptr, nullptr, text, &failed);
    clearmsg();
    accepted = failed == 0 && v > 1.0f && v <= 800.0f;
  }
  if (accepted) {
    if (std::fabs(kHeadSizeUnit * v - *sizemm) > 0.005f && changed != nullptr) *changed = 1;
    *sizemm = kHeadSizeUnit * v;
    combo->edited = 0;
    return true;
  }
  // A refused text that the user did not edit fails without a box, and sizemm keeps its former
  // value in either case.
  if (combo->edited != 0) {
    combo->edited = 0;
    qb::desk::messagebox(combo, res(21466), res(21466), qb::kBoxOk);
    // The combo's edit takes its whole text selected with the focus.
    combo->setfocus();
    if (auto* q = qobject_cast<QComboBox*>(combo->widget()); q != nullptr && q->lineEdit() != nullptr)
      q->lineEdit()->selectAll();
  }
  return false;
}

bool ShowHeadSize(qb::desk::ComboBox* combo, float sizemm) {
  if (combo == nullptr) return false;
  const std::string text = FormatValue(sizemm / kHeadSizeUnit, 'D', 2);
  const std::string want = qb::tolowerascii(text);
  // The match asks only that an entry begins with the number, so text behind it in the list does
  // not matter. The first such entry is taken.
  for (int i = 0; i < combo->getcount(); ++i)
    if (qb::tolowerascii(combo->getlbtext(i)).rfind(want, 0) == 0) {
      combo->setcursel(i);
      return true;
    }
  // The choice is cleared before the text is set because an editable QComboBox empties its edit
  // when its index becomes -1; in the other order the size would be lost.
  combo->setcursel(-1);
  combo->settext(text);
  return true;
}

bool ShowStrokeWidth(qb::desk::Window* edit, float widthmm) {
  if (edit == nullptr) return false;
  edit->settext(FormatValue(widthmm / kStrokeWidthUnit, 'D', 2));
  return true;
}

bool ReadArrowType(qb::desk::ComboBox* combo, int* type, int* changed) {
  // A missing combo reads as -1, the same as one with nothing chosen, and counts as a change when
  // the type was something else.
  const int chosen = combo != nullptr ? combo->getcursel() : -1;
  if (chosen != *type && changed != nullptr) *changed = 1;
  *type = chosen;
  return true;
}

bool SelectArrowTypeIfSet(CPictureComboBox* combo, int type) {
  if (combo == nullptr || type <= 0) return false;
  combo->setcursel(type);
  return true;
}

// ---------------------------------------------------------------- defaults

// ---------------------------------------------------------------- selection page

CArrowPage::~CArrowPage() {
  // The panel was given this page as its owner, so its window is taken down here, while the page's
  // members still exist.
  if (panel_.exists()) panel_.destroywindow();
}

int CArrowColorCtrl::GetEditWidth() const {
  // The colour edits take the width the page reports for its value edit, so that the columns
  // match. Without a live page or a positive width the base class decides.
  if (owner_ != nullptr && owner_->exists() && owner_->ValueEditWidth() > 0) return owner_->ValueEditWidth();
  return CColorCtrl::GetEditWidth();
}

int CArrowColorCtrl::GetEditHeight() const {
  if (owner_ == nullptr || !owner_->exists() || owner_->widget() == nullptr) return CColorCtrl::GetEditHeight();
  // The height is one text line in the page's own font plus one pixel, so it follows the font in
  // use.
  return QFontMetrics(owner_->widget()->font()).size(Qt::TextSingleLine, QStringLiteral("A")).height() + 1;
}

namespace {

// The left edge of a page item in the page's client coordinates; 0 without.
int itemleft(const CArrowPage* page, uint32_t id) {
  qb::desk::Window* w = page != nullptr ? page->getdlgitem(id) : nullptr;
  if (w == nullptr) return 0;
  const qb::winrect r = w->windowrect();
  return page->screentoclient({r.left, r.top}).x;
}

}  // namespace

// The columns of the panel line up with items of the page: its edits start where the stroke width
// edit 2247 starts.
int CArrowColorCtrl::GetEditColumnX() const { return itemleft(owner_, 2247); }
int CArrowColorCtrl::GetNameColumnX() const { return itemleft(owner_, 3534); }

void CArrowColorCtrl::OnColorChanged(int c, int m, int y, int k) {
  if (owner_ != nullptr) owner_->OnColourPicked(c, m, y, k);
}

void CArrowPage::SetColour(int c, int m, int y, int k) {
  colour_[0] = c, colour_[1] = m, colour_[2] = y, colour_[3] = k;
  // Before the panel exists the colour just waits in colour_; TogglePanel passes it on when it
  // creates the panel.
  if (created_ != 0) panel_.SetColor(c, m, y, k);
  showcolour();
}

void CArrowPage::showcolour() {
  if (!exists()) return;
  // Arrows of differing colours, or of the document's text colour, show
  // the blue swatch.
  const bool known = colour_[0] >= 0 && colour_[1] >= 0 && colour_[2] >= 0 && colour_[3] >= 0;
  // The colour's name comes from the panel, so the panel must hold the new colour before this
  // runs. As long as no panel was created the name stays empty, though the swatch still shows the
  // colour.
  setdlgitemtext(1228, known && created_ != 0 ? panel_.GetSelectedName() : std::string());
  if (!swatch_.exists()) return;
  if (known) SetColorStaticFromCmyk(colour_[0], colour_[1], colour_[2], colour_[3], &swatch_);
  else swatch_.SetColor(0xFF0000, true);
}

void CArrowPage::OnColourPicked(int c, int m, int y, int k) {
  const std::string prefix = GetChangePrefix();
  // With no arrow to change, the pick is dropped and colour_ keeps what the page showed before.
  if (prefix.empty()) return;
  char part[64];
  std::snprintf(part, sizeof part, " cmyk %d %d %d %d", c, m, y, k);
  RunPageCommand(prefix + part, true, true);
  colour_[0] = c, colour_[1] = m, colour_[2] = y, colour_[3] = k;
  showcolour();
}

float CArrowPage::InchLength() {
  CKMView* view = OwnerView();
  // The result is one inch in document units: a unit scale of 1 gives 25.4 and a scale of 10 gives
  // 2.54. A missing view or a scale of 0 or less counts as 1, which keeps the division valid.
  const float u = view != nullptr ? view->GetUnitScale() : 1.0f;
  return 25.4f / (u > 0.0f ? u : 1.0f);
}

bool CArrowPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  created_ = 0;
  if (qb::desk::Window* e = getdlgitem(2247)) {
    const qb::winrect r = e->windowrect();
    editwidth_ = r.right - r.left;
  }
  if (!swatch_.exists()) swatch_.subclassdlgitem(1231, this);
  // The stroke width is typed on the keypad too and evaluated in the
  // view's document; the page formats what it shows itself.
  if (thickedit_.exists() || thickedit_.subclassdlgitem(2247, this)) {
    thickedit_.SetReformat(false);
    thickedit_.SetCadView(OwnerView());
    if (thickedit_.GetButtonWnd() == nullptr) thickedit_.AttachKeypadButton(this, 1, false);
  }
  sizeedited_ = thicknessedited_ = 0;
  // The standard sizes in hundredths of an inch, as the shown size is
  // written, so that a shared size finds its entry.
  if (auto* size = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1230))) {
    size->resetcontent();
    FillTextSizeCombo(*size);
  }
  // The head types as their pictures.
  if (!heads_.exists()) heads_.subclassdlgitem(2246, this);
  if (heads_.exists()) {
    heads_.resetcontent();
    // The list index is the head type itself: ApplyHead sends it as the headtype number. The count
    // of 12 must agree with the range test in SetProperties and with the list of the defaults
    // page.
    for (int i = 0; i < 12; ++i) heads_.AddItem(i);
  }
  SetProperties();
  return true;
}

// A block that arrives before the window or the view is there is kept in block_, and oninitdialog
// shows it later by calling this without one. A value whose has-flag is 0 is shown as an empty
// field or no choice.
void CArrowPage::SetProperties(const zselarrowprops* block) {
  if (block != nullptr) block_ = *block;
  if (!exists() || OwnerView() == nullptr) {
    sizeedited_ = thicknessedited_ = 0;
    return;
  }
  const float inch = InchLength();
  if (auto* sizes = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1230))) {
    if (block_.hasSize != 0) {
      // This is the reverse of ArrowSizePart: a size of 2.54 with inch 25.4 shows as 10.
      const std::string text = FormatValue(block_.size * 100.0f / inch, 'D', 2);
      int found = -1;
      for (int i = 0; i < sizes->getcount() && found < 0; ++i)
        if (sizes->getlbtext(i).rfind(text, 0) == 0) found = i;
      sizes->setcursel(found);
      if (found < 0) sizes->settext(text);
    } else {
      sizes->setcursel(-1);
      sizes->settext(std::string());
    }
  }
  if (thickedit_.exists()) {
    thickedit_.SetCadView(OwnerView());
    if (block_.hasThickness != 0) thickedit_.SetValue(block_.thickness * 72.0f / inch);
    else {
      thickedit_.settext(std::string());
      // Emptying the edit must not pass for typing: oncommand marks the stroke width as edited
      // when it finds the edit dirty.
      thickedit_.SetDirty(0);
    }
  } else {
    setdlgitemtext(2247, block_.hasThickness != 0 ? FormatValue(block_.thickness * 72.0f / inch, 'D', 2) : std::string());
  }
  if (auto* heads = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(2246)))
    heads->setcursel(block_.hasHead != 0 && block_.head >= 0 && block_.head < 12 ? block_.head : -1);
  // Arrows of one colour open the colour panel (or close it when open).
  if (block_.hasColour != 0) {
    for (int i = 0; i < 4; ++i) colour_[i] = block_.cmyk[i];
    TogglePanel();
  } else {
    // Four times -1 stands for no common colour; showcolour tests for it, and ValidateAll accepts
    // it from the panel.
    for (int& c : colour_) c = -1;
  }
  if (created_ != 0) panel_.SetColor(colour_[0], colour_[1], colour_[2], colour_[3]);
  showcolour();
  // The flags are cleared last, because filling the controls can send change notices that set
  // them, and the page's own values would then be applied as if typed.
  sizeedited_ = thicknessedited_ = 0;
}

// Setting the edited flag is what makes the next ApplySize take the text; without it the text
// would be shown but not applied. SetThicknessText works the same way.
void CArrowPage::SetSizeText(const std::string& text) {
  setdlgitemtext(1230, text);
  sizeedited_ = 1;
}

void CArrowPage::SetThicknessText(const std::string& text) {
  setdlgitemtext(2247, text);
  thicknessedited_ = 1;
}

std::string CArrowPage::GetChangePrefix() {
  CKMView* view = OwnerView();
  if (view == nullptr || view->GetViewSelection()->IsEmpty()) return std::string();
  // The buffer holds 1600 characters and the terminator and starts zeroed, so an unwritten buffer
  // reads as an empty text. Callers take an empty prefix as nothing to change.
  char buffer[1601] = {};
  igetselitemtext(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record(), ITEM_ARROW, 0, 1600, buffer,
                  1);
  clearmsg();
  if (buffer[0] == '\0') return std::string();
  return "cha " + qb::toutf8(buffer) + " lev 0 to ";
}

// BeginUndo and EndUndo enclose the command and its follow-up work, so there must be no return
// between them. changeCount grows only when the command succeeded.
bool CArrowPage::RunPageCommand(const std::string& text, bool hideselection, bool palette) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  const bool ok = g->LogCommandChecked(&hint, text);
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  // The arrows redraw in their new colour without the selection marks
  // going down and up again.
  CViewSelection* selection = view->GetViewSelection();
  const int count = selection->count;
  if (hideselection) {
    // The count is set to 0 just for the redraw while the selection itself stays in place. Leaving
    // the function before the count is put back would make the view look as if nothing were
    // selected.
    selection->count = 0;
    hint.GetHintRecord()->selchanged = 0;
    view->SetSelectionFlag(0);
  }
  if (palette) {
    view->RebuildPalette(0);
    if (sheet_ != nullptr) sheet_->RealizeViewPalette(this);
  }
  if (view->GetZDoc() != nullptr && view->GetZDoc()->docmode == 4) g->AfterCommand(&hint);
  g->EndUndo(&hint);
  // The count comes back after EndUndo, so work done while the step is closed still sees no
  // selection.
  if (hideselection) selection->count = count;
  return ok;
}

// Both limits are inclusive. showerrors silences only the box for a text that cannot be evaluated;
// a value out of range is reported in any case. value is written even when the check fails, so a
// caller may use it only after true.
bool CArrowPage::checkvalue(const std::string& text, float low, float high, uint32_t message, uint32_t caption,
                            bool showerrors, float* value) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  int failed = 0;
  *value = view->EvaluateReal(text, &failed);
  clearmsg();
  if (failed != 0) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    if (showerrors) qb::desk::messagebox(this, res(21466), res(21466), qb::kBoxOk);
    return false;
  }
  if (*value > high || *value < low) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    qb::desk::messagebox(this, res(message), res(caption), qb::kBoxOk);
    return false;
  }
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  return true;
}

bool CArrowPage::ApplySize(const std::string& text) {
  if (sizeedited_ == 0) return true;
  // The flag goes down before any box can open: the box takes the focus from the combo, and the
  // kill-focus notice would otherwise start a second check of the same text. An empty argument
  // means the text now in the combo.
  sizeedited_ = 0;
  const std::string t = !text.empty() ? text : getdlgitemtext(1230);
  if (t.empty()) return true;
  float v = 0.0f;
  if (!checkvalue(t, 0.0f, 800.0f, 21711, 21712, true, &v)) {
    if (qb::desk::Window* c = getdlgitem(1230)) {
      c->setfocus();
      if (auto* q = qobject_cast<QComboBox*>(c->widget()); q != nullptr && q->lineEdit() != nullptr)
        q->lineEdit()->selectAll();
    }
    // The refused text counts as edited again, so that leaving the field or the page checks it
    // once more.
    sizeedited_ = 1;
    return false;
  }
  const std::string prefix = GetChangePrefix();
  if (!prefix.empty()) RunPageCommand(prefix + ArrowSizePart(v, InchLength()), false, false);
  return true;
}

bool CArrowPage::ApplyThickness(bool showerrors) {
  if (thicknessedited_ == 0) return true;
  thicknessedited_ = 0;
  const std::string t = getdlgitemtext(2247);
  // The boxes below must not make the edit commit again as it loses the
  // focus to them.
  const bool edit = thickedit_.exists();
  if (edit) thickedit_.SetFocusChecks(0);
  bool accepted = true;
  float v = 0.0f;
  // An emptied field is accepted and changes nothing, which suits arrows of differing widths,
  // whose field starts out empty.
  if (t.empty()) {
  } else if (!checkvalue(t, 0.0f, 144.0f, 22248, 22247, showerrors, &v)) {
    if (qb::desk::Window* w = getdlgitem(2247)) {
      w->setfocus();
      if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, -1);
    }
    // Both marks are set again: the dirty mark lets the edit commit when it is left, and the
    // edited flag gets the text past the first test here.
    if (edit) thickedit_.SetDirty(1);
    thicknessedited_ = 1;
    accepted = false;
  } else {
    const std::string prefix = GetChangePrefix();
    if (!prefix.empty()) RunPageCommand(prefix + ArrowWidthPart(v, InchLength()), false, false);
  }
  // Focus checks come back on for accepted and refused texts alike, so a new branch above must not
  // return early.
  if (edit) thickedit_.SetFocusChecks(1);
  return accepted;
}

bool CArrowPage::ApplyHead(int head) {
  if (OwnerView() == nullptr || head < 0) return false;
  const std::string prefix = GetChangePrefix();
  if (prefix.empty()) return false;
  return RunPageCommand(prefix + ArrowHeadPart(head), false, false);
}

bool CArrowPage::ValidateAll() {
  // This applies pending values as well as checking them. The first refusal stops the rest, which
  // leaves the focus in the field that caused it.
  if (!ApplySize(std::string())) return false;
  if (!ApplyThickness(true)) return false;
  if (created_ != 0) {
    int c = -1, m = -1, y = -1, k = -1;
    // A panel left empty (all four -1) holds no colour to refuse.
    if (!panel_.ReadEditValues(&c, &m, &y, &k) && !(c == -1 && m == -1 && y == -1 && k == -1)) return false;
  }
  return true;
}

bool CArrowPage::ValidateAndApply() { return ValidateAll(); }

bool CArrowPage::OnKillActive() {
  if (!ValidateAll()) return false;
  // The panel closes only once the page may be left, which gives the sheet back its normal height
  // for the next page.
  if (expanded_ != 0) TogglePanel();
  return true;
}

void CArrowPage::OnSheetHidden() {
  // RunPageCommand sets this flag to 0 when it hides the selection for a colour change; here it
  // returns to 1.
  if (CKMView* view = OwnerView()) view->SetSelectionFlag(1);
  if (expanded_ != 0) TogglePanel();
}

intptr_t CArrowPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The stroke width edit took a typed value.
  if (message == qb::kMsgUser + 101 && static_cast<uint32_t>(wparam) == 2247) {
    // A text that does not evaluate is refused without a box at this point but stays marked as
    // edited, so ValidateAll reports it later.
    ApplyThickness(false);
    return 0;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

void CArrowPage::TogglePanel() {
  if (!exists()) return;
  const int delta = expanded_ != 0 ? -kPanelHeight : kPanelHeight;
  const qb::winrect outer = windowrect(), page = clientrect();
  const qb::winpoint at = parent() != nullptr ? parent()->screentoclient({outer.left, outer.top}) : qb::winpoint{0, 0};
  // The page is placed in its parent's coordinates, while the sheet below keeps its screen
  // position. Both sizes are read before anything moves, so a page 200 high becomes 265, and 200
  // again on the next call.
  movewindow(at.x, at.y, page.right - page.left, page.bottom - page.top + delta);
  if (sheet_ != nullptr && sheet_->exists()) {
    const qb::winrect s = sheet_->windowrect();
    sheet_->movewindow(s.left, s.top, s.right - s.left, s.bottom - s.top + delta);
  }
  if (expanded_ == 0) {
    if (created_ != 0) {
      panel_.showwindow(qb::kShowNormal);
    } else {
      // Without the stroke width edit the panel starts at the page's former bottom edge, the top
      // of the strip just added. Otherwise it sits 10 pixels below that edit.
      int y = page.bottom - page.top - kPanelHeight + kPanelHeight;
      if (qb::desk::Window* e = getdlgitem(2247)) {
        const qb::winrect r = e->windowrect();
        y = screentoclient({r.left, r.bottom}).y + 10;
      }
      qb::winpoint origin{0, y};
      panel_.SetOwner(this);
      // A panel that cannot be made leaves the page without one.
      if (panel_.Create(origin, this) == 0) {
        panel_.SetColor(colour_[0], colour_[1], colour_[2], colour_[3]);
        panel_.showwindow(qb::kShowNormal);
        created_ = 1;
      }
    }
  } else if (created_ != 0) {
    panel_.showwindow(qb::kShowHide);
  }
  expanded_ = expanded_ != 0 ? 0 : 1;
  setdlgitemtext(1229, res(expanded_ != 0 ? 22083 : 22082));
}

bool CArrowPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits carry the control and the rest the notice code: a wparam of 1229 is button
  // 1229 with code 0, and that toggles the panel.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (id == 1229 && code == 0) {
    TogglePanel();
    return true;
  }
  if (code == qb::kNotifyComboSelChange) {
    auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(id));
    if (combo != nullptr && id == 1230 && combo->getcursel() >= 0) {
      // A list choice counts as an edit, or ApplySize would return at once. The flag is cleared
      // afterwards whatever the result, so that leaving the combo does not apply the same choice
      // again.
      sizeedited_ = 1;
      ApplySize(combo->getlbtext(combo->getcursel()));
      sizeedited_ = 0;
      return true;
    }
    if (combo != nullptr && id == 2246 && combo->getcursel() >= 0) return ApplyHead(combo->getcursel()), true;
  }
  if (id == 1230 && code == qb::kNotifyComboKillFocus) return ApplySize(std::string()), true;
  if (id == 1230 && (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange))
    return sizeedited_ = 1, true;
  if (id == 2247 && (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditChange)) {
    // Only the user's changes count, not the page filling the edit: a text
    // changed in the field the user is in (pasted too) is the user's, and
    // the edit commits it when it is left.
    if (qb::desk::Window* w = getdlgitem(2247); w != nullptr && qb::desk::getfocus() == w->handle() && thickedit_.exists())
      thickedit_.SetDirty(1);
    // The keypad edit knows by its dirty mark whether the user typed. A plain edit has no such
    // mark, so there the focus tells typing from filling.
    if (thickedit_.exists() ? thickedit_.GetDirty() != 0
                            : (getdlgitem(2247) != nullptr && qb::desk::getfocus() == getdlgitem(2247)->handle()))
      thicknessedited_ = 1;
    return true;
  }
  return CGuiPropPage::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- defaults page

bool CArrowDfPage::oninitdialog() {
  CPropertyDefaultsPage::oninitdialog();
  // Typed on the keypad too, and evaluated in the document of the sheet's
  // view; the page formats what it shows itself.
  if (thickedit_.exists() || thickedit_.subclassdlgitem(2253, this)) {
    thickedit_.SetReformat(false);
    thickedit_.SetCadView(GetSheetView());
    if (thickedit_.GetButtonWnd() == nullptr) thickedit_.AttachKeypadButton(this, 1, false);
  }
  if (heads_.exists() || heads_.subclassdlgitem(2252, this)) {
    heads_.resetcontent();
    for (int i = 0; i < 12; ++i) heads_.AddItem(i);
  }
  if (auto* sizes = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(2251))) FillTextSizeCombo(*sizes);
  // The fields are filled last, since choosing a size or head needs the lists to hold their
  // entries.
  FillControls();
  return true;
}

void CArrowDfPage::LoadSettings() {
  // The second argument sets the direction: 1 reads the defaults into record_, and 0 in
  // StoreSettings writes them back. Without an application record_ stays as it is.
  if (CCadApp* app = GetCadApp()) app->TransferArrowDefaults(&record_, 1, GetSheetView());
}

void CArrowDfPage::StoreSettings() {
  CCadApp* app = GetCadApp();
  if (app == nullptr) return;
  // The view's document, and the application's own copy in every case.
  if (CKMView* view = GetSheetView()) app->TransferArrowDefaults(&record_, 0, view);
  app->TransferArrowDefaults(&record_, 0, nullptr);
}

void CArrowDfPage::FillControls() {
  if (!exists()) return;
  // Filling starts afresh: an earlier refusal is forgotten and record_ is overwritten by the
  // stored defaults, so values not yet stored are lost.
  valid = true;
  LoadSettings();
  if (auto* heads = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(2252))) heads->setcursel(record_.head);
  setdlgitemtext(2253, FormatValue(record_.thick / kStrokeWidthUnit, 'D', 2));
  if (thickedit_.exists()) {
    thickedit_.SetCadView(GetSheetView());
    thickedit_.SetDirty(0);
  }
  const std::string size = FormatValue(record_.size / kHeadSizeUnit, 'D', 2);
  if (auto* sizes = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(2251))) {
    int found = -1;
    for (int i = 0; i < sizes->getcount() && found < 0; ++i)
      if (sizes->getlbtext(i).rfind(size, 0) == 0) found = i;
    if (found >= 0) sizes->setcursel(found);
    else {
      sizes->setcursel(-1);
      sizes->settext(size);
    }
    if (isvisible()) sizes->setfocus();
  }
  // Cleared after the combo was filled, because setting its text can send the edit notices that
  // mark a size as pending.
  sizepending_ = 0;
}

void CArrowDfPage::focuson(uint32_t id) {
  qb::desk::Window* w = getdlgitem(id);
  if (w == nullptr) return;
  w->setfocus();
  if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, static_cast<int>(e->text().size()));
  // The size combo's own edit takes the whole text selected, to be typed
  // over.
  if (auto* q = qobject_cast<QComboBox*>(w->widget()); q != nullptr && q->lineEdit() != nullptr)
    q->lineEdit()->selectAll();
}

// kind 1 is the head size in combo 2251, and otherwise the value is taken as the stroke width in
// edit 2253. The outcome is also kept in valid, which ValidateAndApply reads after the apply
// methods, as these return nothing.
bool CArrowDfPage::ValidateValue(const std::string& text, int kind, float* value, bool show) {
  const uint32_t control = kind == 1 ? 2251 : 2253;
  int failed = 0;
  CKMView* view = GetSheetView();
  *value = view != nullptr ? view->EvaluateReal(text, &failed) : EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  // The boxes below must not make the stroke width edit commit again as
  // it loses the focus to them.
  const bool edit = thickedit_.exists();
  if (failed != 0) {
    valid = false;
    if (edit) thickedit_.SetFocusChecks(0);
    if (show) ShowPageMessage(res(21466), res(21466));
    focuson(control);
    if (edit) thickedit_.SetFocusChecks(1);
    return false;
  }
  const ArrowCheck refusal = kind == 1 ? CheckDefaultHeadSize(*value) : CheckStrokeWidth(*value);
  if (refusal.message != 0) {
    valid = false;
    if (edit && kind == 2) thickedit_.SetFocusChecks(0);
    // A stroke width out of range is reported even when show is false, while a size out of range
    // or a text that fails to evaluate stays silent then.
    if (show || kind == 2) ShowPageMessage(res(refusal.message), res(refusal.caption));
    focuson(control);
    if (edit && kind == 2) {
      thickedit_.SetFocusChecks(1);
      // The refused text is marked dirty again, so that the edit commits it once more when it is
      // left.
      thickedit_.SetDirty(1);
    }
    return false;
  }
  valid = true;
  return true;
}

void CArrowDfPage::ApplySize(const std::string& text, bool show) {
  float v = 0.0f;
  if (!ValidateValue(text, 1, &v, show)) {
    focuson(2251);
    // The size stays pending after a refusal, so the next loss of focus or ValidateAndApply tries
    // it again.
    sizepending_ = 1;
    return;
  }
  const float s = kHeadSizeUnit * v;
  // A difference of up to 0.005 does not mark the page modified, though the value is stored all
  // the same.
  if (std::fabs(s - record_.size) > 0.005f) MarkModified(true);
  record_.size = s;
  StoreSettings();
  if (CKMView* view = GetSheetView())
    if (CGeometryMgr* g = view->GetGeometryMgr()) g->Execute(DefaultArrowSizeCommand(v), true, false, nullptr, true);
}

void CArrowDfPage::ApplySizeIfPending() {
  if (sizepending_ == 0) return;
  // Cleared before the check, since a message box takes the focus and the kill-focus notice calls
  // this method again. ApplySize sets the flag anew when it refuses the text.
  sizepending_ = 0;
  sizetext_ = getdlgitemtext(2251);
  if (sizetext_.empty()) return;
  ApplySize(sizetext_, true);
  // An accepted text is put back as the user typed it, so an expression stays an expression in the
  // combo.
  if (valid) setdlgitemtext(2251, sizetext_);
}

void CArrowDfPage::ApplyThickness(const std::string& text, bool show) {
  float v = 0.0f;
  if (!ValidateValue(text, 2, &v, show)) return;
  const float t = kStrokeWidthUnit * v;
  if (std::fabs(t - record_.thick) > 0.005f) MarkModified(true);
  record_.thick = t;
  StoreSettings();
}

void CArrowDfPage::ApplyThicknessField(bool show) {
  const std::string text = getdlgitemtext(2253);
  // An empty field is skipped, so record_ keeps its width and valid its last state.
  if (!text.empty()) ApplyThickness(text, show);
}

int CArrowDfPage::ValidateAndApply() {
  if (!exists()) return 0;
  ApplyThicknessField(true);
  // The size is tried only after the width passed: a good size would set valid to true again and
  // hide the refused width from the result.
  if (valid) ApplySizeIfPending();
  return valid ? 1 : 0;
}

bool CArrowDfPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (id == 2251) {
    auto* sizes = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(2251));
    if (code == qb::kNotifyComboSelChange && sizes != nullptr && sizes->getcursel() >= 0) {
      ApplySize(sizes->getlbtext(sizes->getcursel()), true);
      return true;
    }
    if (code == qb::kNotifyComboKillFocus) return ApplySizeIfPending(), true;
    if (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange) return sizepending_ = 1, true;
  }
  if (id == 2252 && code == qb::kNotifyComboSelChange) {
    auto* heads = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(2252));
    const int head = heads != nullptr ? heads->getcursel() : -1;
    // Choosing the head that is already set neither marks the page modified nor stores anything.
    if (head >= 0 && head != record_.head) {
      MarkModified(true);
      record_.head = head;
      StoreSettings();
    }
    return true;
  }
  // A text changed in the field the user is in (pasted too) is the
  // user's: the edit commits it when it is left.
  if (id == 2253 && (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditChange)) {
    if (thickedit_.exists() && qb::desk::getfocus() == thickedit_.handle()) thickedit_.SetDirty(1);
    return true;
  }
  // A plain edit sends no commit message, so losing the focus is its commit; the keypad edit
  // reports through windowproc instead, and the test keeps the value from being applied twice.
  if (id == 2253 && code == qb::kNotifyEditKillFocus && !thickedit_.exists()) return ApplyThicknessField(false), true;
  return CPropertyDefaultsPage::oncommand(wparam, lparam);
}

intptr_t CArrowDfPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The stroke width edit committed a value: Enter, the keypad or leaving it.
  if (message == WM_VALUEEDIT_CHANGED && static_cast<uint32_t>(wparam) == 2253) {
    ApplyThicknessField(false);
    return 0;
  }
  return CPropertyDefaultsPage::windowproc(message, wparam, lparam);
}
