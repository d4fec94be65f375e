/*
 * Runs the text defaults page: it shows record_ in the controls and turns accepted input into a
 * changed record, which StoreSettings hands on at once. Typed values pass through applyfield to an
 * Apply method, which has CheckValue evaluate and test them and takefloat store them; font, colour
 * and justification take their own routes, which also end in StoreSettings. Between messages,
 * valid keeps the outcome of the last check and sizeedited_ a size still to be applied. The
 * controls have to be attached by oninitdialog before UpdateControls can fill them all.
 */
#include "tools/textdfpage.h"

#include <QFont>
#include <QWidget>
#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/menutable.h"
#include "app/geommgr.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "iface/itemmakers.h"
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

namespace {

// Millimetres in a hundredth of an inch. The record holds the size in millimetres and the page
// shows hundredths of an inch: 2.54 in the record appears as 10.00.
constexpr float kPoint = 0.254f;
constexpr uint32_t kFont = 1804, kSize = 1802, kBold = 6078, kItalic = 6079, kJustify = 6080, kSpacing = 1807,
                   kScale = 1808, kRotation = 1809, kFormula = 2261, kColour = 6076, kSpacingSpin = 6082,
                   kScaleSpin = 6083;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

using dfpagebits::combo;
using dfpagebits::field;
using dfpagebits::selectortype;

// The range of one kind of value, with the string ids used when it is refused. CheckValue takes
// the row at kind - 1, so the order of kLimits has to match the kinds in controlof.
struct limits {
  float low, high;
  uint32_t message, caption;
};
// Kind 1 excludes its lower bound.
constexpr limits kLimits[] = {{1.0f, 800.0f, 21711, 21712},
                              {-360.0f, 360.0f, 21710, 21709},
                              {-1.0f, 1.0f, 21869, 21870},
                              {0.0f, 3.4e38f, 21871, 21872}};

// Kinds run from 1 to 4, the rows of kLimits; whatever is not 1, 2 or 3 gives the width scale.
uint32_t controlof(int kind) { return kind == 1 ? kSize : kind == 2 ? kRotation : kind == 3 ? kSpacing : kScale; }

}  // namespace

// The percentage becomes a factor with three decimals: 85 gives "TSIZE library(TEXTSIZE)*0.850".
std::string TextSizeFormulaText(int percent) {
  char text[64];
  std::snprintf(text, sizeof text, "TSIZE library(TEXTSIZE)*%.3lf", percent / 100.0);
  return text;
}

bool CModTextSizeFormulaDlg::oninitdialog() {
  setdlgitemtext(4823, std::to_string(factor));
  return true;
}

namespace {

// The drop-down buttons are 32 by 22 pixels where the template puts them.
void dropsize(qb::desk::Window* page, qb::desk::Window* button) {
  // The rectangle is in screen coordinates while the move takes those of the page, so the corner
  // is converted first.
  const qb::winrect r = button->windowrect();
  const qb::winpoint at = page->screentoclient({r.left, r.top});
  button->movewindow(at.x, at.y, 32, 22);
}

}  // namespace

void CModTextSizeFormulaDlg::onok() {
  const std::string text = getdlgitemtext(4823);
  char* end = nullptr;
  // Text without a leading number leaves end at the start, and a number too large for strtol comes
  // back as LONG_MAX, which the upper limit turns away. In both cases the old factor stays and
  // onok carries on with it.
  const long value = std::strtol(text.c_str(), &end, 10);
  // The edit takes digits only; an empty one keeps the factor.
  if (end != text.c_str() && value >= 0 && value <= 1000000) factor = static_cast<int>(value);
  qb::desk::Dialog::onok();
}

// The document does the calculation: the command sets TSIZE there, and the result is read back,
// shown in the size box and stored. Cancelling the dialog leaves both document and record as they
// were.
void CTextDfPage::SizeByFormula() {
  CKMView* view = GetSheetView();
  if (view == nullptr) return;
  CModTextSizeFormulaDlg dlg;
  if (dlg.domodal(this) != qb::kAnswerOk) return;
  eraseband();
  CGeometryMgr* g = view->GetGeometryMgr();
  // A failed command (reported by the manager) leaves the record alone.
  if (g == nullptr || g->Execute(TextSizeFormulaText(dlg.factor), true, false, nullptr, true) != 0) return;
  float tsize = 0.0f;
  // A return of 0 counts as a failed read: the size box and the record then stay unchanged.
  if (igetirealvar(view->GetZDoc(), "TSIZE", &tsize) == 0) {
    clearmsg();
    return;
  }
  const float scale = view->GetUnitScale();
  // The document's units are turned into hundredths of an inch for the box and into millimetres
  // for the record. With a scale of 25.4, a TSIZE of 0.1 shows as 10.00 and is stored as 2.54.
  selectortype(combo(this, kSize), FormatValue(tsize * 100.0f * scale / 25.4f, 'D', 2), false);
  takefloat(&record_.size, tsize * scale);
}

CTextDfPage::CTextDfPage() : CPropertyDefaultsPage(325) {}

CTextDfPage::~CTextDfPage() = default;

// Attaches the controls, builds their lists and popups, then shows the record. The exists() tests
// keep a control that is already attached from being subclassed a second time.
bool CTextDfPage::oninitdialog() {
  CPropertyDefaultsPage::oninitdialog();
  // The system's font families, then the stroke fonts of the font table.
  if (fonts_.exists() || fonts_.subclassdlgitem(kFont, this)) InitFontCombo(this, &fonts_, true, true);
  if (auto* sizes = combo(this, kSize)) FillTextSizeCombo(*sizes);
  // The palette with a first row for the document's own text colour.
  if (!colour_.exists() && colour_.subclassdlgitem(kColour, this)) {
    CreateColourDropDown(this, &colour_, static_cast<qb::colorref>(textcolour()), false);
    FocusOnHover(&colour_, this);
  }
  // The nine justifications as pictures of the strip, one per row.
  if (!justify_.exists() && justify_.subclassdlgitem(kJustify, this)) {
    justify_.SetUp(true, nullptr, 0, 0, 1024, qb::rgbcolor(192, 192, 192), true);
    dropsize(this, &justify_);
    justify_.CreateDropDownDlg();
    FocusOnHover(&justify_, this);
  }
  if (CDropDownListBox* list = justify_.GetDropDownList()) {
    // Emptied first, so that running the set-up again does not add the nine rows twice.
    list->ResetContent();
    list->LoadImages(18, 15, 0, 1023);
    // Rows are added in the order of their codes, so row and code are the same number;
    // showjustification relies on this when it selects a row by its code.
    for (int code = 0; code <= 8; ++code) list->AddItem(std::string(), code, 255);
    // The popup keeps its corner and takes the size the list needs, and the list then fills it
    // from the origin.
    const qb::winsize size = list->GetLayoutSize();
    if (CDropDownDlg* popup = justify_.GetDropDownDlg()) {
      const qb::winrect r = popup->windowrect();
      popup->movewindow(r.left, r.top, size.width, size.height);
    }
    list->movewindow(0, 0, size.width, size.height);
  }
  AttachStyleButton(boldbutton_, kBold, this, false);
  AttachStyleButton(italicbutton_, kItalic, this, true);
  // The page shows the values as the record holds them, not reformatted.
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&spacingedit_, kSpacing}, {&scaleedit_, kScale},
                          {&rotationedit_, kRotation}})
    if (edit->exists() || edit->subclassdlgitem(id, this)) edit->SetReformat(false);
  // The missing button shows that this has not been done yet, so the keypad, the drop list and its
  // presets are set up once.
  if (rotationedit_.exists() && rotationedit_.GetButtonWnd() == nullptr) {
    rotationedit_.AttachKeypadButton(this, 1, false);
    rotationedit_.AttachDropButton(this);
    // The presets in the page's own font.
    const QFont font = widget() != nullptr ? widget()->font() : QFont();
    rotationedit_.CreateDropList(this, &font);
    rotationedit_.ResetList();
    for (const char* t : {"90.0", "-90.0", "180.0", "0.0"}) rotationedit_.AddListString(t);
    rotationedit_.SizeDropList();
  }
  // Has to follow the attaching above, since it fills the lists and edits set up there.
  FillControls();
  // Without a view SizeByFormula returns at once, so its button is hidden.
  if (GetSheetView() == nullptr)
    if (qb::desk::Window* w = getdlgitem(kFormula)) w->showwindow(qb::kShowHide);
  return true;
}

intptr_t CTextDfPage::textcolour() {
  CKMView* view = GetSheetView();
  // Pure blue without a view.
  return view != nullptr && view->GetZView() != nullptr ? igettextcolor(view->GetZView()) : qb::rgbcolor(0, 0, 255);
}

void CTextDfPage::eraseband() {
  if (CKMView* view = GetSheetView())
    if (CToolMgr* tools = view->GetToolMgr())
      if (CTool* tool = tools->GetCurrentTool()) tool->EraseRubberBand();
}

void CTextDfPage::LoadSettings() {
  // The flag 1 fills the record; StoreSettings passes 0 to send it the other way.
  if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&record_, 1, GetSheetView());
  // A width scale below 0.00005, zero and negative values included, is replaced by 1, the normal
  // width.
  if (record_.scale * 100.0f < 0.005f) record_.scale = 1.0f;
}

void CTextDfPage::StoreSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&record_, 0, GetSheetView());
}

void CTextDfPage::FillControls() { UpdateControls(); }

// Reloads the record before showing it, so text typed but not yet applied is lost. The spin
// positions, the style flags and the edit flags are all derived afresh from the loaded record.
void CTextDfPage::UpdateControls() {
  if (!exists()) return;
  valid = true;
  LoadSettings();
  setdlgitemtext(kRotation, FormatValue(record_.rot, 'D', 2));
  setdlgitemtext(kSpacing, FormatValue(record_.kern, 'D', 2));
  setdlgitemtext(kScale, FormatValue(record_.scale, 'D', 2));
  // The spins count in hundredths, so a spacing of 0.25 is position 25. Rounding is needed because
  // the float product can fall just short of the whole number, which a plain cast would cut down
  // by one.
  spacingpos_ = static_cast<int>(std::lround(record_.kern * 100.0f));
  scalepos_ = static_cast<int>(std::lround(record_.scale * 100.0f));
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kSpacingSpin))) {
    spin->setrange(-100, 100);
    spin->setaccel({{1, 1}});
    spin->setpos(spacingpos_);
  }
  // The width scale runs to 100: held, it goes in tenths.
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kScaleSpin))) {
    spin->setrange(0, 10000);
    spin->setaccel({{1, 10}});
    spin->setpos(scalepos_);
  }
  selectortype(&fonts_, field(record_.fontname, sizeof record_.fontname), true);
  // The default row carries the text colour of the sheet's view as it is now.
  if (CDropDownListBox* list = colour_.exists() ? colour_.GetDropDownList() : nullptr)
    FillColourList(list, static_cast<qb::colorref>(textcolour()), nullptr, true, 0);
  showcolour();
  // The fontfile field has two uses: a TrueType font keeps its style here, a table font its
  // workspace. Only the four exact style strings count as TrueType; with other contents both style
  // flags are cleared and the buttons disabled.
  const std::string style = field(record_.fontfile, sizeof record_.fontfile);
  const bool truetype = style == "TTF R" || style == "TTF B" || style == "TTF I" || style == "TTF BI";
  bold_ = truetype && (style == "TTF B" || style == "TTF BI") ? 1 : 0;
  italic_ = truetype && (style == "TTF I" || style == "TTF BI") ? 1 : 0;
  for (auto [id, on] : {std::pair{kBold, bold_}, std::pair{kItalic, italic_}})
    if (auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(id))) {
      ShowStylePushed(b, on != 0);
      b->enablewindow(truetype);
    }
  selectortype(combo(this, kSize), FormatValue(record_.size / kPoint, 'D', 2), false);
  showjustification();
  // Cleared after the size box has been filled, so that a notice raised by the filling does not
  // count as a size typed by the user.
  sizeedited_ = false;
  // The value edits evaluate in the document of the sheet's view.
  for (CValueEdit* edit : {static_cast<CValueEdit*>(&spacingedit_), static_cast<CValueEdit*>(&scaleedit_),
                           static_cast<CValueEdit*>(&rotationedit_)})
    if (edit->exists()) {
      edit->SetCadView(GetSheetView());
      edit->SetDirty(0);
    }
}

// The size is a plain combo box without a value edit, so its id gives null and CheckValue leaves
// out the focus handling for it.
CValueEdit* CTextDfPage::valueeditof(uint32_t id) {
  CValueEdit* edit = id == kSpacing ? static_cast<CValueEdit*>(&spacingedit_)
                     : id == kScale  ? static_cast<CValueEdit*>(&scaleedit_)
                     : id == kRotation ? static_cast<CValueEdit*>(&rotationedit_)
                                       : nullptr;
  return edit != nullptr && edit->exists() ? edit : nullptr;
}

void CTextDfPage::showcolour() {
  if (!colour_.exists()) return;
  CDropDownListBox* list = colour_.GetDropDownList();
  qb::colorref face = 0;
  // While dfclr is set the inks in clr are ignored and the button shows the view's text colour.
  if (record_.dfclr != 0) {
    face = static_cast<qb::colorref>(textcolour());
    if (list != nullptr) list->SetCurSel(0);
  } else {
    face = CmykToColour(record_.clr[0], record_.clr[1], record_.clr[2], record_.clr[3]);
    if (list != nullptr) {
      list->SetCurSel(list->FindColor(record_.clr[0], record_.clr[1], record_.clr[2], record_.clr[3]));
      // The four inks are handed over besides the selection, as a colour mixed in the dialog need
      // not match a palette row. ApplyColourRow reads the list's current colour back.
      list->SetCurrentColor(record_.clr[0], record_.clr[1], record_.clr[2], record_.clr[3]);
    }
  }
  colour_.SetIndicatorColour(face);
  colour_.Redraw();
}

void CTextDfPage::showjustification() {
  if (!justify_.exists()) return;
  // A code outside 0 to 8 is displayed as 6, while the record keeps what it holds.
  const int code = record_.ali >= 0 && record_.ali <= 8 ? record_.ali : 6;
  // The pictures follow each other from id 1024, so code 4 shows picture 1028.
  justify_.SetUp(true, nullptr, 0, 0, 1024u + static_cast<uint32_t>(code), qb::rgbcolor(192, 192, 192), true);
  if (CDropDownListBox* list = justify_.GetDropDownList()) list->SetCurSel(code);
  justify_.invalidate(true);
}

// Evaluates the text as an expression and tests the result against the limits of its kind. The
// result is written to value even when it is refused, so callers use it only after a true return.
// The outcome is also left in valid, which windowproc and ValidateAndApply read.
bool CTextDfPage::CheckValue(const std::string& text, int kind, float* value, bool show) {
  const uint32_t control = controlof(kind);
  CValueEdit* edit = valueeditof(control);
  // Shared by both kinds of refusal, a failed evaluation and a value out of range. It brings the
  // user back to the field with the text selected, and does so even when no box is shown.
  auto refuse = [&](uint32_t message, uint32_t caption, bool box) {
    valid = false;
    // The edit's own focus-loss commit must not answer the box or the
    // focus coming back to it.
    if (edit != nullptr) edit->SetFocusChecks(0);
    if (box) ShowPageMessage(res(message), res(caption));
    if (qb::desk::Window* w = getdlgitem(control)) {
      w->setfocus();
      if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, static_cast<int>(e->text().size()));
      else if (auto* c = dynamic_cast<qb::desk::ComboBox*>(w)) c->seteditsel(0, -1);
    }
    if (edit != nullptr) {
      // Switched on again only once the focus is back in the field. A text that could not be
      // evaluated (21466) is not marked dirty; one that is out of range is.
      edit->SetFocusChecks(1);
      // Still the user's text: it is committed again when next left.
      if (message != 21466) edit->SetDirty(1);
    }
    return false;
  };
  // With a view the expression is evaluated through it; without one it is evaluated on its own, so
  // plain numbers can still be entered.
  int failed = 0;
  CKMView* view = GetSheetView();
  *value = view != nullptr ? view->EvaluateReal(text, &failed) : EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  if (failed != 0) return refuse(21466, 21466, show);
  const limits& l = kLimits[kind - 1];
  // The negated comparisons make a NaN count as below the range, so it is refused. At the bounds,
  // size 1 is refused while rotation -360 is accepted.
  const bool below = kind == 1 ? !(*value > l.low) : !(*value >= l.low);
  // The size's range is told only when asked; the others always.
  if (below || *value > l.high) return refuse(l.message, l.caption, kind != 1 || show);
  valid = true;
  return true;
}

// A change of up to 0.005 does not mark the page as modified, since the fields show two decimals
// only. The value is stored all the same: a rotation going from 90 to 90.004 is kept without a
// mark.
void CTextDfPage::takefloat(float* target, float value) {
  if (std::fabs(value - *target) > 0.005f) MarkModified(true);
  *target = value;
  StoreSettings();
}

bool CTextDfPage::ApplySize(const std::string& text, bool show) {
  float v = 0.0f;
  if (!CheckValue(text, 1, &v, show)) {
    // A refused size stays pending, so the next ApplySizeIfDirty tests it again.
    sizeedited_ = true;
    return false;
  }
  // From hundredths of an inch to the record's millimetres: 10 becomes 2.54.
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
  // The spin follows the typed value, so its next step starts from there: after 0.25 is typed, one
  // step up gives 0.26.
  spacingpos_ = static_cast<int>(std::lround(v * 100.0f));
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kSpacingSpin))) spin->setpos(spacingpos_);
  return true;
}

bool CTextDfPage::ApplyWidthScale(const std::string& text, bool show) {
  float v = 0.0f;
  if (!CheckValue(text, 4, &v, show)) return false;
  scalepos_ = static_cast<int>(std::lround(v * 100.0f));
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kScaleSpin))) spin->setpos(scalepos_);
  takefloat(&record_.scale, v);
  return true;
}

bool CTextDfPage::applyfield(uint32_t id, bool show) {
  const std::string text = getdlgitemtext(id);
  // An empty field counts as accepted and the record keeps its value; valid is not touched.
  if (text.empty()) return true;
  switch (id) {
    case kRotation: return ApplyRotation(text, show);
    case kSpacing: return ApplySpacing(text, show);
    case kScale: return ApplyWidthScale(text, show);
    default: return ApplySize(text, show);
  }
}

// Since an empty field returns true without setting valid, the extra tests of valid let an earlier
// refusal stop the chain.
void CTextDfPage::applyvalues() {
  eraseband();
  // Whichever value field was left: the rotation, then while accepted the
  // spacing and the width scale, all without messages.
  if (applyfield(kRotation, false) && valid && applyfield(kSpacing, false) && valid) applyfield(kScale, false);
}

void CTextDfPage::ApplySizeIfDirty() {
  if (!sizeedited_) return;
  // Cleared before the size is applied, for two reasons: ApplySize sets it again on a refusal, and
  // a focus loss caused by the message box then finds nothing pending and does not test the same
  // text twice.
  sizeedited_ = false;
  applyfield(kSize, true);
}

// Stops at the first refusal, so the user gets one message and the focus stays in the field it
// concerns. The size comes last and is tested only if it is pending. A page without a window also
// returns 0.
int CTextDfPage::ValidateAndApply() {
  if (!exists()) return 0;
  valid = true;
  applyfield(kRotation, true);
  if (valid) applyfield(kSpacing, true);
  if (valid) applyfield(kScale, true);
  if (valid) ApplySizeIfDirty();
  return valid ? 1 : 0;
}

// Kind -1 means a table font, whose workspace, cut to 19 bytes, replaces the style in fontfile.
// With another kind that field is left as applystyle wrote it.
void CTextDfPage::FontChanged(const std::string& name, int kind) {
  if (kind == -1) {
    const std::string workspace = LookupFontWorkspace(name);
    std::snprintf(record_.fontfile, sizeof record_.fontfile, "%.19s", workspace.c_str());
  }
  // The record does not hold UTF-8, so the name is converted first and compared in its stored
  // form; otherwise a name with accents would look changed each time.
  const std::string stored = qb::fromutf8(name);
  if (stored != std::string(record_.fontname, strnlen(record_.fontname, sizeof record_.fontname)))
    MarkModified(true);
  std::snprintf(record_.fontname, sizeof record_.fontname, "%s", stored.c_str());
  StoreSettings();
}

// Writes the style of the two flags into fontfile, replacing a workspace that may stand there. The
// flags must be settled before the call.
void CTextDfPage::applystyle() {
  const std::string style = FontStyleText(bold_, italic_);
  if (style != std::string(record_.fontfile, strnlen(record_.fontfile, sizeof record_.fontfile))) MarkModified(true);
  std::snprintf(record_.fontfile, sizeof record_.fontfile, "%s", style.c_str());
  StoreSettings();
}

// Brings the style flags and buttons into line with what the chosen face offers. The record is not
// touched here; ChooseFont has applystyle write the flags afterwards. A face with none of the
// three marks leaves flags and button states as they were.
void CTextDfPage::followfont(int item) {
  auto enable = [this](uint32_t id, bool on) {
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
  };
  const ztruetype_tag* face = item >= 0 && fonts_.exists() ? fonts_.FontAt(item) : nullptr;
  if (face == nullptr) {
    // A table font, or none: no styles.
    bold_ = italic_ = 0;
    enable(kBold, false);
    enable(kItalic, false);
  } else if (face->anystyle != 0) {
    // Both styles can be chosen freely, so the flags carry over from the font before.
    enable(kBold, true);
    enable(kItalic, true);
  } else if (face->boldface != 0) {
    // A bold face forces the flag on and locks its button, while italic can still be switched; an
    // italic face works the other way round.
    bold_ = 1;
    enable(kBold, false);
    enable(kItalic, true);
  } else if (face->italicface != 0) {
    italic_ = 1;
    enable(kItalic, false);
    enable(kBold, true);
  }
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(kBold)), bold_ != 0);
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(kItalic)), italic_ != 0);
}

void CTextDfPage::ChooseFont(int item) {
  if (!fonts_.exists() || item < 0 || item >= fonts_.getcount()) return;
  // The order matters: followfont settles the flags, applystyle writes them to fontfile, and
  // FontChanged comes last because for a table font it overwrites that field with the workspace.
  // The other way round, the style would replace the workspace.
  followfont(item);
  applystyle();
  const bool table = fonts_.getitemdata(item) == CFontCombo::kTableFont;
  FontChanged(fonts_.getlbtext(item), table ? -1 : 1);
}

bool CTextDfPage::ApplyColourRow(int row) {
  CDropDownListBox* list = colour_.exists() ? colour_.GetDropDownList() : nullptr;
  int usedefault = 0;
  // When no colour is picked the record stays as it was.
  if (!PickColour(list, &colour_, this, row, &usedefault, true)) return false;
  // The default colour is no ink of its own; the others come from the
  // palette or the CMYK dialog, which the list keeps as its colour.
  int c[4] = {-1, -1, -1, -1};
  // For the default colour the inks stay at -1, so a palette colour left in the record is replaced
  // as well.
  if (usedefault == 0) list->GetCurrentColor(&c[0], &c[1], &c[2], &c[3]);
  // Compared in full before the record is written, as afterwards there would be no difference left
  // to find.
  bool changed = (record_.dfclr != 0) != (usedefault != 0);
  for (int i = 0; i < 4; ++i) changed = changed || record_.clr[i] != c[i];
  if (changed) MarkModified(true);
  record_.dfclr = usedefault;
  for (int i = 0; i < 4; ++i) record_.clr[i] = c[i];
  StoreSettings();
  // A colour from the CMYK dialog is already on the button in the dialog's
  // own conversion, which the palette's would override.
  if (row != 1 + CDropDownListBox::kTableSize) showcolour();
  return true;
}

bool CTextDfPage::ApplyJustificationRow(int row) {
  CDropDownListBox* list = justify_.exists() ? justify_.GetDropDownList() : nullptr;
  if (row < 0 || (list != nullptr && row >= list->GetCount()) || row > 8) return false;
  // Without a list the row itself serves as the code, so a justification can be set before the
  // controls are attached.
  const int code = list != nullptr ? static_cast<int>(list->GetItemData(row)) : row;
  if (record_.ali != code) MarkModified(true);
  record_.ali = code;
  showjustification();
  StoreSettings();
  return true;
}

// Turns a spin step into text for the field and applies it like a typed value, with the same
// evaluation and range check. The result is that of the Apply method; other ids return false.
bool CTextDfPage::OnSpin(uint32_t id, int delta) {
  if (id != kSpacingSpin && id != kScaleSpin) return false;
  const bool spacing = id == kSpacingSpin;
  int& position = spacing ? spacingpos_ : scalepos_;
  // Hundredths again, matching the ranges UpdateControls gives the spins. Clamping keeps a large
  // step at the end: spacing at 95 with a delta of 10 stops at 100, shown as 1.00.
  const int low = spacing ? -100 : 0, high = spacing ? 100 : 10000;
  const int moved = std::clamp(position + delta, low, high);
  const std::string text = FormatValue(moved / 100.0f, 'D', 2);
  setdlgitemtext(spacing ? kSpacing : kScale, text);
  position = moved;
  return spacing ? ApplySpacing(text, true) : ApplyWidthScale(text, true);
}

intptr_t CTextDfPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  auto showrotation = [this](int show) {
    if (qb::desk::Window* w = getdlgitem(kRotation)) w->showwindow(show);
    if (qb::desk::Window* b = rotationedit_.exists() ? rotationedit_.GetButtonWnd() : nullptr) b->showwindow(show);
  };
  if (message == kMsgDropDownOpened && static_cast<uint32_t>(wparam) == kColour) {
    // The palette hangs over the rotation field and its keypad button.
    showrotation(qb::kShowHide);
    return 0;
  }
  if (message == WM_VALUEEDIT_CHANGED) {
    const uint32_t id = static_cast<uint32_t>(wparam);
    if (id == kRotation || id == kSpacing || id == kScale) {
      applyvalues();
      // The answer to the edit depends on the outcome of applyvalues: 0 for accepted, 2 for
      // refused.
      return valid ? 0 : 2;
    }
  }
  if (message == kMsgDropDownClosed && static_cast<uint32_t>(wparam) == kColour) {
    eraseband();
    // The field hidden at opening comes back first, whether or not a colour was chosen; a negative
    // row means none was.
    showrotation(qb::kShowNormal);
    if (static_cast<int>(lparam) >= 0) ApplyColourRow(static_cast<int>(lparam));
    return 0;
  }
  if (message == kMsgDropDownClosed && static_cast<uint32_t>(wparam) == kJustify) {
    eraseband();
    if (static_cast<int>(lparam) >= 0) ApplyJustificationRow(static_cast<int>(lparam));
    return 0;
  }
  if (message == qb::kMsgNotify && lparam != 0) {
    const auto* n = reinterpret_cast<const qb::desk::UpDownNotice*>(lparam);
    // The page keeps the spin's position itself.
    if (n->code == qb::desk::kNotifyUpDownDeltaPos && (n->id == kSpacingSpin || n->id == kScaleSpin)) {
      OnSpin(n->id, n->delta);
      // The non-zero answer keeps the control from moving on its own as well; for an accepted
      // value the Apply method has already set its position.
      return 1;
    }
  }
  return CPropertyDefaultsPage::windowproc(message, wparam, lparam);
}

bool CTextDfPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low word is the control's id, the high word the notification code.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  qb::desk::ComboBox* box = combo(this, id);
  const int selected = box != nullptr ? box->getcursel() : -1;
  switch (id) {
    case kFont:
      if (code == qb::kNotifyComboSelChange) {
        eraseband();
        // Once attached, the font combo is asked for the selection itself.
        ChooseFont(fonts_.exists() ? fonts_.getcursel() : selected);
        return true;
      }
      break;
    case kSize:
      if (code == qb::kNotifyComboSelChange && selected >= 0) {
        eraseband();
        // Taken from the list entry, since the edit part may still hold the old text when this
        // notice arrives.
        return ApplySize(box->getlbtext(selected), true), true;
      }
      if (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange) {
        eraseband();
        // Typing only sets the flag; the size is checked when the field is left, so a half-typed
        // number is not refused.
        return sizeedited_ = true, true;
      }
      if (code == qb::kNotifyComboKillFocus) {
        eraseband();
        return ApplySizeIfDirty(), true;
      }
      break;
    case kBold:
    case kItalic:
      if (code == qb::kNotifyButtonClicked) {
        eraseband();
        // The reference lets one piece of code toggle either flag; applystyle then reads both, so
        // bold and italic combine to "TTF BI".
        int& flag = id == kBold ? bold_ : italic_;
        flag = flag != 0 ? 0 : 1;
        ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(id)), flag != 0);
        applystyle();
        return true;
      }
      break;
    case kFormula:
      if (code == qb::kNotifyButtonClicked) return SizeByFormula(), true;
      break;
    default: break;
  }
  // Notices that no case has answered go on to the base page.
  return CPropertyDefaultsPage::oncommand(wparam, lparam);
}
