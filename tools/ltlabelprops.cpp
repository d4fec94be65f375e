/*
 * Shows and edits the look of line-type labels in one control, and turns the edits into stored
 * defaults or core commands. Notices from the fields arrive in oncommand and windowproc, which
 * pass them to Apply methods that evaluate, check, keep and report the value. What a report does
 * depends on the attached manager: one marks its page modified, another sends a change command for
 * the selected labels. FromDefaults and ToDefaults convert between a record and the control's own
 * units, and ShowProperties leaves blank what the selected labels do not share.
 */
#include "tools/ltlabelprops.h"

#include <QFont>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "core/model/doc.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/menutable.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "iface/selections.h"
#include "platform/qt/commondialogs.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/dfpagebits.h"
#include "tools/dimdefaults.h"
#include "tools/textcommands.h"
#include "ui/common/controls/colourlist.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/texthelpers.h"
#include "ui/props/guipropsheet.h"
#include "tools/defaultspages.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr uint32_t kKernSpin = 7226, kScaleSpin = 7227;
constexpr uint32_t kFont = 7219, kSize = 7220, kColour = 7221, kBold = 7222, kItalic = 7223, kKern = 7224,
                   kScale = 7225, kRotation = 7232, kArrowType = 7228, kArrowWidth = 7229, kArrowSize = 7230,
                   kTextLabel = 7231, kText = 1420, kUpdate = 1200, kBorder = 2456, kFill = 2457,
                   kExtensionLength = 2436, kFillColour = 1006, kWithExtension = 1004, kWithoutExtension = 1198;
constexpr int kLabelClass = 906;

using dfpagebits::combo;

// 68 is the character code of 'D', the same format the value edits are given in oninitdialog.
std::string fixed(float value, int places) { return FormatValue(value, 68, places); }

// The length search stops at the field's end, so a field filled to its last byte needs no
// terminator.
std::string field(const char* text, size_t size) { return qb::toutf8(std::string(text, strnlen(text, size))); }

// Converted first, because the size counts bytes of the core's code page. Longer text is cut to
// size - 1 bytes, and the result is zero-terminated.
void put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", qb::fromutf8(text).c_str()); }

void selecttext(qb::desk::Dialog* d, uint32_t id) {
  qb::desk::Window* w = d->getdlgitem(id);
  if (w == nullptr) return;
  w->setfocus();
  // 0 to -1 selects the whole text, so that typing replaces it. A combo box is no Edit and just
  // gets the focus.
  if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, -1);
}

}  // namespace

// ---------------------------------------------------------------- parts

std::string LtLabelSizePart(float hundredths, float unitsperinch) {
  // Turns hundredths of an inch into drawing units: 25 at 25.4 units per inch gives 6.35, and at 1
  // unit per inch 0.25. ShowProperties does the reverse.
  return " SIZE " + fixed(unitsperinch * hundredths / 100.0f, 3);
}

std::string LtLabelArrowWidthPart(float points, float unitsperinch) {
  // A point is 1/72 inch, so 36 points at 25.4 units per inch give 12.7. Five places keep thin
  // lines apart: half a point is 0.17639.
  return " SWIDTH " + fixed(unitsperinch * points / 72.0f, 5);
}

std::string LtLabelFontPart(const std::string& name, const std::string& workspace) {
  // A font without a workspace is written by its name alone; otherwise the workspace comes first.
  if (workspace.empty()) return " FONT `" + name + "`";
  return " FONT `" + workspace + "` `" + name + "`";
}

std::string LtLabelColourPart(int c, int m, int y, int k, bool usedefault) {
  // The default colour is told by the quoted dash. The four numbers passed in are ignored, as they
  // may be -1.
  if (usedefault) return " cmyk 0 0 0 0 \"-\"";
  char text[64];
  std::snprintf(text, sizeof text, " cmyk %d %d %d %d", c, m, y, k);
  return text;
}

// ---------------------------------------------------------------- managers

float CLinetypeLabelPropMgr::Evaluate(const std::string& text, int* error) {
  return EvalRealExpr(nullptr, nullptr, text, error);
}

// The page is marked modified before it is applied, so that ApplyNow finds it changed. Without a
// page nothing happens.
void CLinetypeLabelPropPageMgr::Changed() {
  if (page_ == nullptr) return;
  page_->MarkModified(true);
  page_->ApplyNow();
}

void CLinetypeLabelDlgMgr::StoreDefaults(const zltlabeldefaults& record) {
  // The transfer takes a pointer it may write through, since the same call also loads, so it works
  // on a copy. The destination receives the record as it was passed in.
  zltlabeldefaults copy = record;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&copy, 0, view_);
  if (destination_ != nullptr) *destination_ = record;
}

float CLTLabelItemPropMgr::Evaluate(const std::string& text, int* error) {
  // The view evaluates the expression if there is one; otherwise it is evaluated with no context,
  // as in the base manager.
  if (view_ != nullptr) return view_->EvaluateReal(text, error);
  return EvalRealExpr(nullptr, nullptr, text, error);
}

void CLTLabelItemPropMgr::StoreDefaults(const zltlabeldefaults& record) {
  zltlabeldefaults copy = record;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&copy, 0, view_);
}

// Builds the start of a change command that addresses the selected labels. An empty result means
// that there is nothing to change: no view, an empty selection, or no selection text from the
// core. Apply relies on this and sends nothing then.
std::string CLTLabelItemPropMgr::Prefix() {
  if (view_ == nullptr || view_->GetViewSelection()->IsEmpty()) return std::string();
  char text[kSecClassSelText + 1] = {};
  const int length =
      igetSecClassSelText(view_->GetZDoc(), view_->GetZView(), view_->GetViewSelection()->Record(), kLabelClass, text);
  clearmsg();
  if (length <= 0 || text[0] == '\0') return std::string();
  return "CHA " + qb::toutf8(text) + " LEVEL 0 TO ";
}

// Runs one property change as a single undo step. The flags are for the kinds of change that need
// more: a colour hides the selection marks and rebuilds the palette, a style runs "recolor". The
// result is that of the change command alone.
bool CLTLabelItemPropMgr::Apply(const std::string& part, bool keepselection, bool recolor, bool refresh) {
  // Asked for before the undo step opens, so an empty selection leaves no empty step behind. A
  // prefix that is not empty also proves view_ is set, which the lines below depend on.
  const std::string prefix = Prefix();
  if (prefix.empty()) return false;
  CGeometryMgr* g = view_->GetGeometryMgr();
  if (g == nullptr) return false;
  CKMPlotHint hint(view_);
  g->BeginUndo(&hint);
  const bool ok = g->LogCommandChecked(&hint, prefix + part);
  // Counts changes the core accepted; a refused command leaves the sheet's count alone.
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  if (recolor) g->RunCommand("recolor");
  CViewSelection* selection = view_->GetViewSelection();
  // Remembered here because the kind is set to 0 below for the redraw and put back at the end.
  const int keptkind = selection->Kind();
  if (keepselection) {
    // Only a selection of items is marked by the core's extend list.
    if (keptkind >= 1 && keptkind < kItemSelectionKinds) {
      // The old extend list is deleted before the selection is added, so it holds just what is
      // selected now.
      idel_extend_sel(view_->GetZDoc(), view_->GetZView(), hint.GetHintRecord());
      if (!selection->IsEmpty())
        iadd_extend_sel(view_->GetZDoc(), view_->GetZView(), hint.GetHintRecord(), selection->Record());
      clearmsg();
    }
    // The redraw of the step shows the new look, not the selection marks.
    selection->SetKind(0);
    hint.GetHintRecord()->selchanged = 0;
    view_->SetSelectionFlag(0);
  }
  if (refresh) {
    // The palette is rebuilt before the undo step ends, so that the redraw of the step finds the
    // new colour in it.
    view_->RebuildPalette(0);
    if (sheet_ != nullptr) sheet_->RealizeViewPalette(page_);
  }
  if (view_->GetZDoc() != nullptr && view_->GetZDoc()->docmode == 4) g->AfterCommand(&hint);
  // Reached after a refused command as well, so that every BeginUndo gets its EndUndo.
  g->EndUndo(&hint);
  // Restored after EndUndo: put back earlier, the selection marks would cover the new colour in
  // the redraw.
  if (keepselection) selection->SetKind(keptkind);
  return ok;
}

void CLTLabelItemPropMgr::KernChanged(float v) { Apply(" expand " + fixed(v, 3), false, false, false); }
void CLTLabelItemPropMgr::ScaleChanged(float v) { Apply(" wscale " + fixed(v, 3), false, false, false); }
void CLTLabelItemPropMgr::ColourChanged(int c, int m, int y, int k, int usedefault) {
  // The one change that hides the selection marks, since they would otherwise hide the colour just
  // picked.
  Apply(LtLabelColourPart(c, m, y, k, usedefault != 0), true, false, true);
}
void CLTLabelItemPropMgr::StyleChanged(int bold, int italic) {
  // Sends the style alone, without a family name; bold and italic go together, since one style
  // text stands for both.
  Apply(" FONT `" + TrueTypeStyle(bold != 0, italic != 0) + "`", false, true, false);
}
void CLTLabelItemPropMgr::SizeChanged(float v) {
  // With no view, or a scale that is not positive, the scale counts as 1, which gives 25.4 units
  // per inch.
  const float scale = view_ != nullptr && view_->GetUnitScale() > 0.0f ? view_->GetUnitScale() : 1.0f;
  Apply(LtLabelSizePart(v, 25.4f / scale), false, false, false);
}
void CLTLabelItemPropMgr::FontChanged(const std::string& name, const std::string& workspace) {
  Apply(LtLabelFontPart(name, workspace), false, false, false);
}
void CLTLabelItemPropMgr::TextChanged(const std::string& text) {
  Apply(" TEXT " + QuoteText(text, '"'), false, false, false);
}
void CLTLabelItemPropMgr::RotationChanged(float v) { Apply(" ORIENT " + FormatLengthForUnits(v, -1), false, false, false); }
void CLTLabelItemPropMgr::ArrowTypeChanged(int i) { Apply(" HEADTYPE " + std::to_string(i), false, false, false); }
// The list's rows start at 0 and the core's sizes at 1, so row 0 is sent as 1. Head types are sent
// without a shift.
void CLTLabelItemPropMgr::ArrowSizeChanged(int i) { Apply(" HEADSIZE " + std::to_string(i + 1), false, false, false); }
void CLTLabelItemPropMgr::ArrowWidthChanged(float w) {
  const float scale = view_ != nullptr && view_->GetUnitScale() > 0.0f ? view_->GetUnitScale() : 1.0f;
  Apply(LtLabelArrowWidthPart(w, 25.4f / scale), false, false, false);
}

// ---------------------------------------------------------------- control

CLinetypeLabelPropCtrl::CLinetypeLabelPropCtrl() : qb::desk::Dialog(12297) {}

CLinetypeLabelPropCtrl::~CLinetypeLabelPropCtrl() = default;

// Connects the child controls and shows the values held in the members, so that a record given
// before the window existed appears now. The "exists or subclass" tests keep a second run from
// subclassing a control twice. False is returned if the colour list cannot be made.
bool CLinetypeLabelPropCtrl::oninitdialog() {
  textedit_.Attach(kText, this);
  // The system's font families, then the stroke fonts of the font table.
  if (fonts_.exists() || fonts_.subclassdlgitem(kFont, this)) InitFontCombo(this, &fonts_, true, true);
  if (qb::desk::ComboBox* sizes = combo(this, kSize)) {
    FillTextSizeCombo(*sizes);
    dfpagebits::selectortype(sizes, fixed(size_, 2), false);
  }
  if (rotationbox_.exists() || rotationbox_.subclassdlgitem(kRotation, this)) {
    rotationbox_.SetReformat(false);
    // The buttons and the drop list are made once; the presets below are reset and added again on
    // each run.
    if (rotationbox_.GetButtonWnd() == nullptr) {
      rotationbox_.AttachKeypadButton(this, 1, false);
      rotationbox_.AttachDropButton(this);
      // The presets in the control's own font.
      const QFont font = widget() != nullptr ? widget()->font() : QFont();
      rotationbox_.CreateDropList(this, &font);
    }
    rotationbox_.ResetList();
    for (const char* t : {"90.0", "-90.0", "180.0", "0.0"}) rotationbox_.AddListString(t);
    rotationbox_.SizeDropList();
    rotationbox_.SetCadView(view_);
  }
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&kernedit_, kKern}, {&scaleedit_, kScale},
                          {&arrowwidthedit_, kArrowWidth}, {&extensionedit_, kExtensionLength}})
    if (edit->exists() || edit->subclassdlgitem(id, this)) {
      // The control checks the value when the edit is left, and shows it as
      // typed.
      edit->NoCommitOnFocusLoss();
      edit->SetReformat(false);
      edit->SetFormat('D', 2);
    }
  // The view may still be null here. BindValueEdits passes the real one on later.
  arrowwidthedit_.SetCadView(view_);
  extensionedit_.SetCadView(view_);
  setdlgitemtext(kKern, fixed(kern_, 2));
  setdlgitemtext(kScale, fixed(scale_, 2));
  setdlgitemtext(kRotation, fixed(rotation_, 2));
  setdlgitemtext(kArrowWidth, fixed(arrowwidth_, 2));
  // Hidden, its value travels between the records and the control.
  setdlgitemtext(kExtensionLength, fixed(extensionlength_, 2));
  setdlgitemtext(kText, TextFromNl(text_));
  // The palette with a first row for the default text colour; without it
  // the control does not open.
  if (!colour_.exists() && colour_.subclassdlgitem(kColour, this)) {
    if (!CreateColourDropDown(this, &colour_, static_cast<qb::colorref>(defaultcolour_), false)) return false;
    FocusOnHover(&colour_, this);
  }
  CDropDownListBox* list = colour_.GetDropDownList();
  if (list == nullptr) return false;
  // This list has a default row, which is row 0; showcolour selects that row when the default
  // colour is in use.
  FillColourList(list, static_cast<qb::colorref>(defaultcolour_), nullptr, true, 0);
  showcolour();
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kKernSpin))) {
    // The spin counts in hundredths, so one step is 0.01 of kern. OnSpin works with the step
    // alone, not with the position.
    spin->setrange(-100, 100);
    spin->setaccel({{1, 1}});
  }
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kScaleSpin))) {
    spin->setrange(0, 10000);
    // Ten hundredths a step: one click changes the scale by 0.10.
    spin->setaccel({{1, 10}});
  }
  AttachStyleButton(boldbutton_, kBold, this, false);
  AttachStyleButton(italicbutton_, kItalic, this, true);
  if (headsizes_.exists() || headsizes_.subclassdlgitem(kArrowSize, this)) {
    headsizes_.resetcontent();
    // Rows 0 to 6 stand for the head sizes 1 to 7.
    for (int i = 0; i < 7; ++i) headsizes_.AddItem(i);
  }
  if (heads_.exists() || heads_.subclassdlgitem(kArrowType, this)) {
    heads_.resetcontent();
    for (int i = 0; i < 12; ++i) heads_.AddItem(i);
  }
  // Selected after the rows are added, since an empty list has no row to select.
  if (qb::desk::ComboBox* types = combo(this, kArrowType)) types->setcursel(arrowtype_);
  if (qb::desk::ComboBox* sizes = combo(this, kArrowSize)) sizes->setcursel(arrowsize_);
  // The text box's fill colour: the palette without a default row.
  if (!fillcolour_.exists() && fillcolour_.subclassdlgitem(kFillColour, this) && fillcolour_.CreateDropDownDlg() != 0) {
    if (CDropDownListBox* fills = fillcolour_.GetDropDownList()) {
      FillColourList(fills, qb::rgbcolor(192, 192, 192), nullptr, false, -1);
      // The popup takes the size that the filled list asks for, and the list then fills the popup
      // from its corner. Measured before the colours are added, it would not count them.
      const qb::winsize size = fills->GetLayoutSize();
      if (CDropDownDlg* popup = fillcolour_.GetDropDownDlg()) {
        const qb::winrect r = popup->windowrect();
        popup->movewindow(r.left, r.top, size.width, size.height);
      }
      fills->movewindow(0, 0, size.width, size.height);
    }
    const qb::winrect r = fillcolour_.windowrect();
    // windowrect gives screen coordinates but movewindow takes the dialog's, so the corner is
    // converted. The button keeps its place and gets a fixed size of 32 by 22.
    const qb::winpoint at = screentoclient({r.left, r.top});
    fillcolour_.movewindow(at.x, at.y, 32, 22);
    fillcolour_.SetUp(true, nullptr, 0, 0, 12325, qb::rgbcolor(192, 192, 192), true);
    FocusOnHover(&fillcolour_, this);
  }
  if (withextension_button_.exists() || withextension_button_.subclassdlgitem(kWithExtension, this))
    withextension_button_.loadbitmaps(12299, 12302, 12299, 12299);
  if (withoutextension_button_.exists() || withoutextension_button_.subclassdlgitem(kWithoutExtension, this))
    withoutextension_button_.loadbitmaps(12300, 12301, 12300, 12300);
  showextension(false);
  checkdlgbutton(kBorder, border_ != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kFill, fill_ != 0 ? qb::kChecked : qb::kUnchecked);
  showfill(false);
  return true;
}

// Shows the fill colour, or grey if it is blank or any component is negative. Blank means that the
// selected labels differ: no row is selected and the button is disabled.
void CLinetypeLabelPropCtrl::showfill(bool blank) {
  if (!fillcolour_.exists()) return;
  CDropDownListBox* list = fillcolour_.GetDropDownList();
  const bool none = blank || fillcmyk_[0] < 0 || fillcmyk_[1] < 0 || fillcmyk_[2] < 0 || fillcmyk_[3] < 0;
  fillcolour_.SetIndicatorColour(none ? qb::rgbcolor(192, 192, 192)
                                      : CmykToColour(fillcmyk_[0], fillcmyk_[1], fillcmyk_[2], fillcmyk_[3]));
  if (list != nullptr) {
    list->SetCurSel(blank ? -1 : list->FindColor(fillcmyk_[0], fillcmyk_[1], fillcmyk_[2], fillcmyk_[3]));
    if (!blank) list->SetCurrentColor(fillcmyk_[0], fillcmyk_[1], fillcmyk_[2], fillcmyk_[3]);
  }
  // Depends on fill_, so callers must set that flag before calling.
  fillcolour_.enablewindow(!blank && fill_ != 0);
  fillcolour_.Redraw();
}

// The two buttons show one flag between them: one is pressed and the other is not. When blank,
// neither is pressed.
void CLinetypeLabelPropCtrl::showextension(bool blank) {
  ShowStylePushed(withextension_button_.exists() ? &withextension_button_ : nullptr, !blank && withextension_ != 0);
  ShowStylePushed(withoutextension_button_.exists() ? &withoutextension_button_ : nullptr,
                  !blank && withextension_ == 0);
}

void CLinetypeLabelPropCtrl::BindValueEdits(CCadView* view) {
  // Kept as well as passed on, because edits that are subclassed later take their view from it in
  // oninitdialog.
  view_ = view;
  if (rotationbox_.exists()) rotationbox_.SetCadView(view);
  arrowwidthedit_.SetCadView(view);
  extensionedit_.SetCadView(view);
}

// Finds the value edit behind a field id, and null if it has no window yet. The rotation box is
// not among them, so checked evaluates its text itself.
CValueEdit* CLinetypeLabelPropCtrl::valueedit(uint32_t id) {
  CValueEdit* edit = id == kKern           ? &kernedit_
                     : id == kScale        ? &scaleedit_
                     : id == kArrowWidth   ? &arrowwidthedit_
                     : id == kExtensionLength ? &extensionedit_
                                              : nullptr;
  return edit != nullptr && edit->exists() ? edit : nullptr;
}

void CLinetypeLabelPropCtrl::SetDefaultTextColour(uint32_t colour) {
  // Stored before the window test: a colour set early is picked up when oninitdialog fills the
  // list.
  defaultcolour_ = colour;
  CDropDownListBox* list = colour_.exists() ? colour_.GetDropDownList() : nullptr;
  if (list == nullptr) return;
  FillColourList(list, static_cast<qb::colorref>(colour), nullptr, true, 0);
  // Refilling the list loses the selected row, so the current colour is shown again.
  showcolour();
}

void CLinetypeLabelPropCtrl::showcolour() {
  if (!colour_.exists()) return;
  CDropDownListBox* list = colour_.GetDropDownList();
  if (usedefaultcolour_ != 0) {
    colour_.SetIndicatorColour(defaultcolour_);
    if (list != nullptr) {
      list->SetCurSel(0);
      // Four times -1 stands for "no colour of its own". ApplyColourRow and FromDefaults use the
      // same mark in cmyk_.
      list->SetCurrentColor(-1, -1, -1, -1);
    }
  } else {
    colour_.SetIndicatorColour(CmykToColour(cmyk_[0], cmyk_[1], cmyk_[2], cmyk_[3]));
    if (list != nullptr) {
      list->SetCurSel(list->FindColor(cmyk_[0], cmyk_[1], cmyk_[2], cmyk_[3]));
      list->SetCurrentColor(cmyk_[0], cmyk_[1], cmyk_[2], cmyk_[3]);
    }
  }
  colour_.Redraw();
}

// Disabled buttons are drawn unpressed, whatever the flags hold, since a stroke font has no
// styles.
void CLinetypeLabelPropCtrl::showstyle(bool enabled) {
  for (auto [id, on] : {std::pair{kBold, bold_}, std::pair{kItalic, italic_}})
    if (auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(id))) {
      ShowStylePushed(b, on != 0 && enabled);
      b->enablewindow(enabled);
    }
}

// For a font of the table this is the workspace it came with, which may be empty; for a TrueType
// font it is made from the two style flags.
std::string CLinetypeLabelPropCtrl::workspacetext() const {
  if (tablefont_) return tableworkspace_;
  return TrueTypeStyle(bold_ != 0, italic_ != 0);
}

// Tries the manager first, then the view, then an evaluation without context. The value is written
// even on failure, so callers may use it only after true.
bool CLinetypeLabelPropCtrl::evaluate(const std::string& text, float* value) {
  int failed = 0;
  if (manager_ != nullptr) *value = manager_->Evaluate(text, &failed);
  else if (view_ != nullptr) *value = view_->EvaluateReal(text, &failed);
  else *value = EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  return failed == 0;
}

// A counter and not a flag, so that nested raises balance. While it is above 0, oncommand swallows
// focus-loss notices.
void CLinetypeLabelPropCtrl::refocus(uint32_t id) {
  // The refused field takes the focus back; the field that loses it to
  // this move is not applied again.
  ++refusing_;
  selecttext(this, id);
  --refusing_;
}

// Evaluates a field and tests it against limits that both count as allowed. Any refusal shows a
// message and puts the focus back, and the caller then stores nothing and tells no manager.
bool CLinetypeLabelPropCtrl::checked(uint32_t id, const std::string& text, float low, float high, uint32_t message,
                                     float* value) {
  if (CValueEdit* edit = valueedit(id)) {
    // The edit evaluates what it holds and tells a formula it cannot
    // evaluate itself.
    if (edit->text() != text) edit->settext(text);
    edit->SetDirty(1);
    int error = 0;
    // The edit may show a message of its own here, which takes the focus away. The raised counter
    // keeps that loss from applying the field a second time.
    ++refusing_;
    *value = edit->GetValue(&error);
    --refusing_;
    clearmsg();
    if (error != 0) {
      refocus(id);
      return false;
    }
  } else if (!evaluate(text, value)) {
    ShowMessageBoxByIds(21466, 21466, qb::kBoxOk | qb::kBoxIconWarning, handle());
    refocus(id);
    return false;
  }
  // For kern, with limits -1 and 1, a value of exactly 1 passes and 1.01 is refused.
  if (*value < low || *value > high) {
    ShowAppMessageBoxById(message, qb::kBoxOk | qb::kBoxIconWarning, handle());
    refocus(id);
    return false;
  }
  return true;
}

bool CLinetypeLabelPropCtrl::ApplySize(const std::string& text) {
  // The field is empty while the selected labels differ in size. Leaving it empty is accepted and
  // changes none of them.
  if (text.empty()) return true;
  float v = 0.0f;
  if (!evaluate(text, &v)) {
    ShowMessageBoxByIds(21466, 21466, qb::kBoxOk | qb::kBoxIconWarning, handle());
    refocus(kSize);
    return false;
  }
  // Written as a negated test so that a value that is not a number is refused too. 0 is refused
  // and 800 passes.
  if (!(v > 0.0f) || v > 800.0f) {
    ShowMessageBoxByIds(21711, 21712, qb::kBoxOk | qb::kBoxIconWarning, handle());
    refocus(kSize);
    return false;
  }
  size_ = v;
  if (manager_ != nullptr) manager_->SizeChanged(v);
  return true;
}

bool CLinetypeLabelPropCtrl::ApplyKern(const std::string& text) {
  float v = 0.0f;
  if (!checked(kKern, text, -1.0f, 1.0f, 21869, &v)) return false;
  // The member is set before the manager is told, so a manager that reads the control back finds
  // the new value.
  kern_ = v;
  if (manager_ != nullptr) manager_->KernChanged(v);
  return true;
}

bool CLinetypeLabelPropCtrl::ApplyScale(const std::string& text) {
  float v = 0.0f;
  // 0 is allowed, and the upper limit is so large that it hardly ever matters.
  if (!checked(kScale, text, 0.0f, 1e12f, 22325, &v)) return false;
  scale_ = v;
  if (manager_ != nullptr) manager_->ScaleChanged(v);
  return true;
}

bool CLinetypeLabelPropCtrl::ApplyRotation(const std::string& text) {
  float v = 0.0f;
  // Both signs of a full turn are allowed. A refusal travels back through windowproc as the value
  // 2.
  if (!checked(kRotation, text, -360.0f, 360.0f, 21877, &v)) return false;
  rotation_ = v;
  if (manager_ != nullptr) manager_->RotationChanged(v);
  return true;
}

bool CLinetypeLabelPropCtrl::ApplyArrowWidth(const std::string& text) {
  float v = 0.0f;
  // Unlike the fields that use checked, a failure here moves no focus and there is no range test;
  // the manager simply hears nothing.
  if (CValueEdit* edit = arrowwidthedit_.exists() ? &arrowwidthedit_ : nullptr) {
    if (edit->text() != text) edit->settext(text);
    edit->SetDirty(1);
    int error = 0;
    ++refusing_;
    v = edit->GetValue(&error);
    --refusing_;
    clearmsg();
    if (error != 0) return false;
  } else if (!evaluate(text, &v)) {
    return false;
  }
  if (manager_ != nullptr) manager_->ArrowWidthChanged(v);
  return true;
}

bool CLinetypeLabelPropCtrl::ApplyText(const std::string& edittext) {
  // Empty text can fail this test as well. It is then refused without a message, since there is
  // nothing to shorten.
  if (!TextLengthFits(edittext, 3000)) {
    if (!edittext.empty()) {
      qb::desk::messagebox(this, res(22823), res(22101), qb::kBoxOk);
      if (textedit_.exists()) {
        textedit_.setfocus();
        textedit_.SetSelection(0, -1);
      }
    }
    return false;
  }
  // text_ holds the converted form, which is also what the manager gets; TextFromNl turns it back
  // for the field.
  text_ = TextWithNl(edittext);
  if (manager_ != nullptr) manager_->TextChanged(text_);
  return true;
}

// Takes the colour picked in the list or in the dialog it may open. A cancelled pick returns
// before anything changes.
void CLinetypeLabelPropCtrl::ApplyColourRow(int row) {
  CDropDownListBox* list = colour_.exists() ? colour_.GetDropDownList() : nullptr;
  int usedefault = 0;
  if (!PickColour(list, &colour_, this, row, &usedefault, true)) return;
  // The palette's colour or the dialog's is the list's colour now.
  int c[4] = {-1, -1, -1, -1};
  // For the default colour c stays at -1, so going from 0 0 0 100 to the default differs from
  // cmyk_ and is reported.
  if (usedefault == 0) list->GetCurrentColor(&c[0], &c[1], &c[2], &c[3]);
  usedefaultcolour_ = usedefault;
  // A pick of the colour it already has tells nobody.
  if (std::memcmp(c, cmyk_, sizeof c) == 0) return;
  std::memcpy(cmyk_, c, sizeof c);
  if (manager_ != nullptr) manager_->ColourChanged(c[0], c[1], c[2], c[3], usedefault);
}

// Sets the font from a row of the combo and fits the style buttons to what the face offers. An
// index of -1, which means no selection, is ignored.
void CLinetypeLabelPropCtrl::ApplyFont(int index) {
  if (!fonts_.exists() || index < 0 || index >= fonts_.getcount()) return;
  auto show = [this](uint32_t id, int on, bool enabled) {
    if (auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(id))) {
      ShowStylePushed(b, on != 0);
      b->enablewindow(enabled);
    }
  };
  const ztruetype_tag* face = fonts_.FontAt(index);
  // Rows without a TrueType face are the stroke fonts of the font table.
  tablefont_ = face == nullptr;
  if (tablefont_) {
    // A stroke font of the table: no styles.
    bold_ = italic_ = 0;
    show(kBold, 0, false);
    show(kItalic, 0, false);
  } else if (face->anystyle != 0) {
    // The family has every style, so the user's flags are kept and both buttons can be used.
    show(kBold, bold_, true);
    show(kItalic, italic_, true);
  } else if (face->boldface != 0) {
    // A face that is bold by itself sets the flag and rules italic out; the branch below does the
    // opposite.
    bold_ = 1;
    italic_ = 0;
    show(kBold, 1, true);
    show(kItalic, 0, false);
  } else if (face->italicface != 0) {
    italic_ = 1;
    bold_ = 0;
    show(kItalic, 1, true);
    show(kBold, 0, false);
  }
  // A TrueType entry names its family by the face it holds.
  fontname_ = face != nullptr && !face->name.empty() ? face->name : fonts_.getlbtext(index);
  // The old workspace belongs to the previous font. Once cleared, ToDefaults looks up the right
  // one by name for a table font.
  tableworkspace_.clear();
  // A table font is reported with an empty workspace, which makes LtLabelFontPart write its name
  // alone.
  if (manager_ != nullptr) manager_->FontChanged(fontname_, tablefont_ ? std::string() : workspacetext());
}

bool CLinetypeLabelPropCtrl::OnSpin(uint32_t id, int delta) {
  if (id == kKernSpin) {
    // A step counts hundredths: kern 0.25 with delta 1 becomes 0.26. A step past the limits leaves
    // both the value and the field as they were.
    const float v = delta / 100.0f + kern_;
    if (v < -1.0f || v > 1.0f) {
      ShowAppMessageBoxById(21869, qb::kBoxOk | qb::kBoxIconWarning, handle());
      refocus(kKern);
      return false;
    }
    kern_ = v;
    setdlgitemtext(kKern, fixed(kern_, 2));
    if (manager_ != nullptr) manager_->KernChanged(kern_);
    return true;
  }
  if (id == kScaleSpin) {
    // With the accelerator of 10 set in oninitdialog, one click takes 1.00 to 1.10.
    scale_ = delta / 100.0f + scale_;
    setdlgitemtext(kScale, fixed(scale_, 2));
    if (manager_ != nullptr) manager_->ScaleChanged(scale_);
    return true;
  }
  return false;
}

intptr_t CLinetypeLabelPropCtrl::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The rotation box reports by this message, not by a focus notice in oncommand. 0 accepts the
  // value and 2 refuses it.
  if (message == WM_VALUEEDIT_CHANGED && static_cast<uint32_t>(wparam) == kRotation)
    return ApplyRotation(getdlgitemtext(kRotation)) ? 0 : 2;
  if (message == kMsgDropDownClosed && static_cast<uint32_t>(wparam) == kColour) {
    // A negative row means that the list was closed without a pick.
    if (static_cast<int>(lparam) >= 0) ApplyColourRow(static_cast<int>(lparam));
    return 0;
  }
  if (message == qb::kMsgNotify && lparam != 0) {
    const auto* n = reinterpret_cast<const qb::desk::UpDownNotice*>(lparam);
    // The control keeps the values the spins step.
    if (n->code == qb::desk::kNotifyUpDownDeltaPos && (n->id == kKernSpin || n->id == kScaleSpin)) {
      OnSpin(n->id, n->delta);
      // A nonzero answer stops the spin from moving its own position. That position therefore does
      // not reach the end of its range while the value can still change.
      return 1;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CLinetypeLabelPropCtrl::ToggleStyle(bool bold) {
  // A reference, so that the line below changes the member itself. The manager then gets both
  // flags, because the style text needs the pair.
  int& flag = bold ? bold_ : italic_;
  flag = flag != 0 ? 0 : 1;
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(bold ? kBold : kItalic)), flag != 0);
  if (manager_ != nullptr) manager_->StyleChanged(bold_, italic_);
}

// Expects the stored form of the text, as GetText returns it. Before the window exists it is just
// kept, and oninitdialog shows it.
void CLinetypeLabelPropCtrl::SetText(const std::string& text) {
  text_ = text;
  if (exists()) setdlgitemtext(kText, TextFromNl(text));
}

std::string CLinetypeLabelPropCtrl::GetText() {
  if (exists()) {
    const std::string typed = getdlgitemtext(kText);
    // Text that is too long is ignored and the last accepted text returned. Empty is tested
    // separately, because a user may clear the label's text.
    if (TextLengthFits(typed, 3000) || typed.empty()) text_ = TextWithNl(typed);
  }
  return text_;
}

void CLinetypeLabelPropCtrl::ShowTextEdit(bool show) {
  for (uint32_t id : {kText, kTextLabel})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

void CLinetypeLabelPropCtrl::ShowUpdateDefaults(bool show) {
  if (qb::desk::Window* w = getdlgitem(kUpdate)) w->showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

// Converts a defaults record into the control's own units and shows it. The members are set even
// without a window. With a manager attached, filling the fields could be taken for edits, so
// callers attach it afterwards.
void CLinetypeLabelPropCtrl::FromDefaults(const zltlabeldefaults& r) {
  fontname_ = field(r.fontname, sizeof r.fontname);
  const std::string ws = field(r.fontfile, sizeof r.fontfile);
  // These four workspaces mark a TrueType font and carry its style. Any other text is the
  // workspace of a table font and is kept as it is.
  const bool truetype = ws == "TTF R" || ws == "TTF B" || ws == "TTF I" || ws == "TTF BI";
  tablefont_ = !truetype;
  tableworkspace_ = truetype ? std::string() : ws;
  bold_ = truetype && (ws == "TTF B" || ws == "TTF BI") ? 1 : 0;
  italic_ = truetype && (ws == "TTF I" || ws == "TTF BI") ? 1 : 0;
  // The record holds millimetres and the control hundredths of an inch, which are 0.254 mm: 2.54
  // becomes 10.
  size_ = r.size / 0.254f;
  usedefaultcolour_ = r.dfclr != 0 ? 1 : 0;
  for (int i = 0; i < 4; ++i) cmyk_[i] = usedefaultcolour_ != 0 ? -1 : r.clr[i];
  rotation_ = r.rot, kern_ = r.kern, scale_ = r.scale;
  arrowtype_ = r.artype;
  arrowsize_ = r.arsize - 1;
  // A factor that is not positive counts as 1, which avoids a division by zero. With a factor of
  // 25.4, a recorded width of 25.4 is shown as 1.
  const float lf = lengthFactor > 0.0f ? lengthFactor : 1.0f;
  arrowwidth_ = r.arthck / lf;
  withextension_ = r.withex;
  extensionlength_ = r.extlen / lf;
  border_ = r.border, fill_ = r.usefil;
  for (int i = 0; i < 4; ++i) fillcmyk_[i] = r.cfill[i];
  // Everything above is kept in the members, and oninitdialog shows it when the window is made.
  if (!exists()) return;
  if (qb::desk::ComboBox* fonts = combo(this, kFont); fonts != nullptr && !fontname_.empty()) {
    dfpagebits::selectortype(fonts, fontname_, true);
    // If the record's font is not in the list, the first row is selected rather than none.
    if (fonts->getcursel() < 0 && fonts->getcount() > 0) fonts->setcursel(0);
  }
  showstyle(truetype);
  dfpagebits::selectortype(combo(this, kSize), fixed(size_, 2), false);
  showcolour();
  setdlgitemtext(kRotation, fixed(rotation_, 2));
  setdlgitemtext(kKern, fixed(kern_, 2));
  setdlgitemtext(kScale, fixed(scale_, 2));
  if (qb::desk::ComboBox* types = combo(this, kArrowType)) types->setcursel(arrowtype_);
  if (qb::desk::ComboBox* sizes = combo(this, kArrowSize)) sizes->setcursel(arrowsize_);
  setdlgitemtext(kArrowWidth, fixed(arrowwidth_, 2));
  setdlgitemtext(kExtensionLength, fixed(extensionlength_, 2));
  checkdlgbutton(kBorder, border_ != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kFill, fill_ != 0 ? qb::kChecked : qb::kUnchecked);
  showextension(false);
  // Called last, as it reads both fill_ and fillcmyk_.
  showfill(false);
}

// Reads the fields into the members and writes them to the record. Text that cannot be evaluated
// is passed over without a message, and the member keeps its last value. Without a window the
// members are written as they stand.
void CLinetypeLabelPropCtrl::ToDefaults(zltlabeldefaults* r) {
  if (exists()) {
    if (qb::desk::ComboBox* fonts = combo(this, kFont); fonts != nullptr && fonts->getcursel() >= 0)
      fontname_ = fonts->getlbtext(fonts->getcursel());
    float v = 0.0f;
    const std::string sizetext = getdlgitemtext(kSize);
    // The same limits as in ApplySize, tested again because the field may still hold text that was
    // refused or not yet applied.
    if (!sizetext.empty() && evaluate(sizetext, &v) && v > 0.0f && v <= 800.0f) size_ = v;
    if (evaluate(getdlgitemtext(kRotation), &v)) rotation_ = v;
    if (evaluate(getdlgitemtext(kScale), &v)) scale_ = v;
    if (evaluate(getdlgitemtext(kKern), &v)) kern_ = v;
    if (evaluate(getdlgitemtext(kArrowWidth), &v)) arrowwidth_ = v;
    if (evaluate(getdlgitemtext(kExtensionLength), &v)) extensionlength_ = v;
    border_ = isdlgbuttonchecked(kBorder) == qb::kChecked ? 1 : 0;
    fill_ = isdlgbuttonchecked(kFill) == qb::kChecked ? 1 : 0;
    if (qb::desk::ComboBox* types = combo(this, kArrowType); types != nullptr && types->getcursel() >= 0)
      arrowtype_ = types->getcursel();
    if (qb::desk::ComboBox* sizes = combo(this, kArrowSize); sizes != nullptr && sizes->getcursel() >= 0)
      arrowsize_ = sizes->getcursel();
  }
  put(r->fontname, sizeof r->fontname, fontname_);
  std::string ws = workspacetext();
  // A table font picked in the combo has no workspace yet, so it is found by the font's name.
  if (tablefont_ && ws.empty()) ws = LookupFontWorkspace(fontname_);
  put(r->fontfile, sizeof r->fontfile, ws);
  // The reverse of FromDefaults: 10 hundredths of an inch become 2.54 mm.
  r->size = size_ * 0.254f;
  r->dfclr = static_cast<uint8_t>(usedefaultcolour_ != 0 ? 1 : 0);
  // With the default colour the record gets -1 in each component, matching what FromDefaults puts
  // into cmyk_.
  for (int i = 0; i < 4; ++i) r->clr[i] = usedefaultcolour_ != 0 ? -1 : cmyk_[i];
  r->rot = rotation_, r->scale = scale_, r->kern = kern_;
  r->artype = arrowtype_;
  r->arthck = arrowwidth_ * lengthFactor;
  r->arsize = arrowsize_ + 1;
  r->withex = static_cast<uint8_t>(withextension_ != 0 ? 1 : 0);
  r->extlen = extensionlength_ * lengthFactor;
  r->border = static_cast<uint8_t>(border_ != 0 ? 1 : 0);
  r->usefil = static_cast<uint8_t>(fill_ != 0 ? 1 : 0);
  for (int i = 0; i < 4; ++i) r->cfill[i] = fillcmyk_[i];
}

// Shows what the selected labels have in common. Each entry of same[] tells whether one property
// is shared; if not, its field is left empty or unselected. A null record has no shared property
// and so blanks the fields.
void CLinetypeLabelPropCtrl::ShowProperties(const zselltlabelprops* p) {
  static const zselltlabelprops none{};
  const zselltlabelprops& r = p != nullptr ? *p : none;
  if (!exists()) return;
  qb::desk::ComboBox* fonts = combo(this, kFont);
  if (r.same[0] != 0) {
    fontname_ = field(r.fontname, sizeof r.fontname);
    dfpagebits::selectortype(fonts, fontname_, true);
  } else if (fonts != nullptr) {
    fonts->setcursel(-1);
  }
  if (r.same[1] != 0) {
    const std::string ws = field(r.workspace, sizeof r.workspace);
    const bool truetype = ws == "TTF R" || ws == "TTF B" || ws == "TTF I" || ws == "TTF BI";
    bold_ = truetype && (ws == "TTF B" || ws == "TTF BI") ? 1 : 0;
    italic_ = truetype && (ws == "TTF I" || ws == "TTF BI") ? 1 : 0;
    showstyle(truetype);
  } else {
    // With mixed styles both flags are cleared and the buttons disabled, so neither can be toggled
    // from an unknown state.
    bold_ = italic_ = 0;
    showstyle(false);
  }
  const float sf = sizeFactor > 0.0f ? sizeFactor : 1.0f;
  const float lf = lengthFactor > 0.0f ? lengthFactor : 1.0f;
  // Undoes LtLabelSizePart: 6.35 at 25.4 units per inch is shown as 25.
  if (r.same[2] != 0) dfpagebits::selectortype(combo(this, kSize), fixed(r.size * 100.0f / sf, 2), false);
  else if (qb::desk::ComboBox* sizes = combo(this, kSize)) {
    sizes->setcursel(-1);
    // The empty text is what ApplySize accepts as "no change" when the user passes through the
    // field.
    sizes->settext(std::string());
  }
  if (r.same[7] != 0) {
    usedefaultcolour_ = r.usedefaultcolour;
    for (int i = 0; i < 4; ++i) cmyk_[i] = r.cmyk[i];
    showcolour();
  } else if (colour_.exists()) {
    colour_.SetIndicatorColour(qb::rgbcolor(192, 192, 192));
    if (CDropDownListBox* list = colour_.GetDropDownList()) list->SetCurSel(-1);
    colour_.Redraw();
  }
  setdlgitemtext(kRotation, r.same[3] != 0 ? fixed(r.rotation, 2) : std::string());
  setdlgitemtext(kKern, r.same[4] != 0 ? fixed(r.kern, 2) : std::string());
  setdlgitemtext(kScale, r.same[5] != 0 ? fixed(r.scale, 2) : std::string());
  if (qb::desk::ComboBox* types = combo(this, kArrowType)) types->setcursel(r.same[8] != 0 ? r.arrowtype : -1);
  // Core sizes start at 1, so size 1 selects row 0; -1 selects nothing.
  if (qb::desk::ComboBox* sizes = combo(this, kArrowSize)) sizes->setcursel(r.same[9] != 0 ? r.arrowsize - 1 : -1);
  setdlgitemtext(kArrowWidth, r.same[10] != 0 ? fixed(r.arrowwidth * 72.0f / sf / lf, 2) : std::string());
  if (r.same[11] != 0) withextension_ = r.withextension;
  showextension(r.same[11] == 0);
  if (r.same[12] != 0) extensionlength_ = r.extensionlength / lf;
  setdlgitemtext(kExtensionLength, r.same[12] != 0 ? fixed(extensionlength_, 2) : std::string());
  checkdlgbutton(kBorder, r.same[13] != 0 && r.border != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kFill, r.same[14] != 0 && r.fill != 0 ? qb::kChecked : qb::kUnchecked);
  // Set before showfill below, which enables the colour button by this flag.
  fill_ = r.same[14] != 0 && r.fill != 0 ? 1 : 0;
  if (r.same[15] != 0)
    for (int i = 0; i < 4; ++i) fillcmyk_[i] = r.fillcmyk[i];
  showfill(r.same[15] == 0);
  // The labels' text is the core's, in its code page.
  if (r.same[6] != 0) SetText(field(r.text, sizeof r.text));
}

bool CLinetypeLabelPropCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  // A field that was just refused is getting the focus back. The loss notices this causes are
  // swallowed here, or the field left behind would be applied and could be refused in turn.
  if (refusing_ != 0) {
    const uint32_t notice = static_cast<uint32_t>(wparam >> 16);
    if (notice == qb::kNotifyEditKillFocus || notice == qb::kNotifyComboKillFocus) return true;
  }
  // The low 16 bits carry the control's id and the high 16 bits the notice.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  qb::desk::ComboBox* box = combo(this, id);
  const int selected = box != nullptr ? box->getcursel() : -1;
  switch (id) {
    case kFont:
      if (code == qb::kNotifyComboSelChange) return ApplyFont(selected), true;
      break;
    case kBold:
    case kItalic:
      if (code == qb::kNotifyButtonClicked) return ToggleStyle(id == kBold), true;
      break;
    case kSize:
      // A pick is read from the list row, since the combo's own text may not have changed yet at
      // this notice. Typed text is applied when the field is left, below.
      if (code == qb::kNotifyComboSelChange && selected >= 0) return ApplySize(box->getlbtext(selected)), true;
      if (code == qb::kNotifyComboKillFocus) return ApplySize(getdlgitemtext(kSize)), true;
      break;
    case kKern:
      // Applied on leaving the field and not on each key, so a half-typed number is not evaluated.
      // The notice counts as handled even if the value is refused.
      if (code == qb::kNotifyEditKillFocus) return ApplyKern(getdlgitemtext(kKern)), true;
      break;
    case kScale:
      if (code == qb::kNotifyEditKillFocus) return ApplyScale(getdlgitemtext(kScale)), true;
      break;
    case kArrowType:
    case kArrowSize:
      // A cleared selection gives -1 and is passed over, so blanking the list for mixed labels
      // reports no head type or size.
      if (code == qb::kNotifyComboSelChange && selected >= 0) {
        if (id == kArrowType) {
          arrowtype_ = selected;
          if (manager_ != nullptr) manager_->ArrowTypeChanged(selected);
        } else {
          arrowsize_ = selected;
          if (manager_ != nullptr) manager_->ArrowSizeChanged(selected);
        }
        return true;
      }
      break;
    case kArrowWidth:
      if (code == qb::kNotifyEditKillFocus) return ApplyArrowWidth(getdlgitemtext(kArrowWidth)), true;
      break;
    case kText:
      if (code == qb::kNotifyEditKillFocus) return ApplyText(getdlgitemtext(kText)), true;
      break;
    default: break;
  }
  // The border and fill boxes have no case above: their clicks go to the base class, and
  // ToDefaults reads their state later.
  return qb::desk::Dialog::oncommand(wparam, lparam);
}
