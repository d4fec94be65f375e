/*
 * Ties the dialog controls of the dimension defaults to one zdimprops record, record_. Opening the
 * page subclasses the controls, fills their lists and then lets FillControls load the record and
 * show it, since rows can be selected only in filled lists. User input arrives through oncommand
 * and windowproc and ends in the Apply methods. Some of these run a step on a CDimDefaults copy
 * and take its record back on success; others change record_ directly and call StoreSettings. A
 * refused value clears the shared flag valid, which makes ValidateAndApply skip the remaining
 * fields and return 0.
 */
#include "tools/dimdfpage.h"

#include <QFontDatabase>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/menutable.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "iface/stdmenus.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/dfpagebits.h"
#include "tools/dimformatdlg.h"
#include "tools/dimtools.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

// Stored lengths are divided by these for display: a text size of 2.54 is shown as 10, a stroke
// width of 0.35277778 as 1.
constexpr float kPoint = 0.254f;
constexpr float kStrokePoint = 0.35277778f;

constexpr uint32_t kFont = 7248, kBold = 7246, kItalic = 7247, kScaled = 5569, kSizeLabel = 1768, kSize = 1763,
                   kWidth = 2289, kExtLength = 5567, kExtGap = 2436, kOrientation = 1766, kArrowType = 2288,
                   kArrowSize = 2460, kTextPos = 3419, kRadiusMode = 5565, kMmDecimals = 3420, kInchDecimals = 3422,
                   kInchSetting = 2461, kInchSettingLabel = 7294, kDiameterMode = 5566, kUnits = 3411,
                   kMmSpin = 3421, kTrailing = 3418, kFormat0 = 1752, kFormat1 = 1753, kFormat2 = 2249,
                   kFormat3 = 1754, kInchSpin = 3423, kRoundOn = 5420, kRounding = 5421, kTextHorizontal = 5570,
                   kCloseExtension = 7555;
// The position in this table is the format number used by ApplyFormatType and
// EnableFormatControls, so the order must match kLetters there. The ids are not consecutive, so
// the number cannot be computed from an id.
constexpr uint32_t kFormats[4] = {kFormat0, kFormat1, kFormat2, kFormat3};

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

using dfpagebits::combo;
using dfpagebits::field;
using dfpagebits::selectortype;

// Compares angles that went through float: 89.996 still counts as 90, while 89.9 does not and is
// shown as a typed value.
bool near(float a, float b) { return std::fabs(a - b) <= 0.005f; }

// A style button as on or off; its pushed look picks the picture.
void showpressed(qb::desk::Button* button, int on, bool enabled) {
  // The callers pass the result of a dynamic_cast, which is null when the control is missing or is
  // no button.
  if (button == nullptr) return;
  ShowStylePushed(button, on != 0);
  button->enablewindow(enabled);
}

}  // namespace

CDimDfPage::CDimDfPage() : CPropertyDefaultsPage(322) {}

CDimDfPage::~CDimDfPage() = default;

bool CDimDfPage::oninitdialog() {
  CPropertyDefaultsPage::oninitdialog();
  // The system's font families, then the stroke fonts of the font table.
  if (fonts_.exists() || fonts_.subclassdlgitem(kFont, this)) InitFontCombo(this, &fonts_, true, true);
  // Typed sizes and orientations go when their combo is left.
  if (!sizecombo_.exists()) sizecombo_.subclassdlgitem(kSize, this);
  // The exists() test keeps a control from being subclassed twice when the page is initialised
  // again.
  if (!orientcombo_.exists()) orientcombo_.subclassdlgitem(kOrientation, this);
  if (auto* sizes = combo(this, kSize)) FillTextSizeCombo(*sizes);
  AttachStyleButton(boldbutton_, kBold, this, false);
  AttachStyleButton(italicbutton_, kItalic, this, true);
  if (heads_.exists() || heads_.subclassdlgitem(kArrowType, this)) {
    heads_.resetcontent();
    // The row number is the value kept in headtype, so the entries must be added in this order
    // without gaps.
    for (int i = 0; i < 12; ++i) heads_.AddItem(i);
  }
  // The sizes are kept in the order of their values.
  if (headsizes_.exists() || headsizes_.subclassdlgitem(kArrowSize, this)) {
    headsizes_.resetcontent();
    headsizes_.SetSorted(true);
    // Row 0 stands for headsize 1 and row 6 for headsize 7; FillControls subtracts the one and
    // oncommand adds it back.
    for (int i = 0; i < 7; ++i) headsizes_.AddItem(i);
  }
  if (positions_.exists() || positions_.subclassdlgitem(kTextPos, this)) {
    positions_.resetcontent();
    for (int i = 0; i < 3; ++i) positions_.AddItem(i);
  }
  // FillControls selects these rows by number: row 0 for a rotation of 0, row 1 for 90, row 2 for
  // the special value 999. Reordering the ids would show the wrong text for a stored angle.
  if (auto* orientation = combo(this, kOrientation))
    for (uint32_t id : {21564u, 21565u, 23591u}) orientation->addstring(res(id));
  if (radiusforms_.exists() || radiusforms_.subclassdlgitem(kRadiusMode, this)) {
    radiusforms_.resetcontent();
    for (int i = 0; i < 3; ++i) radiusforms_.AddItem(i);
  }
  // The formats are never shown here; they are filled so that the record
  // keeps what they hold.
  if (diameterforms_.exists() || diameterforms_.subclassdlgitem(kDiameterMode, this)) {
    diameterforms_.resetcontent();
    for (int i = 0; i < 2; ++i) diameterforms_.AddItem(i);
  }
  if (auto* units = combo(this, kUnits)) {
    units->resetcontent();
    // unittype is used directly as the row, so the order of the texts decides which unit a record
    // shows.
    for (const std::string& t : DimensionUnitTexts()) units->addstring(t);
  }
  for (auto [edit, id] : {std::pair{&mmdecedit_, kMmDecimals}, std::pair{&inchdecedit_, kInchDecimals}})
    if (!edit->exists()) edit->subclassdlgitem(id, this);
  // Limits the spin buttons to 0 to 6 decimals; a control of another type under these ids is
  // skipped.
  for (uint32_t id : {kMmSpin, kInchSpin})
    if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(id))) spin->setrange(0, 6);
  for (uint32_t id : {kInchSetting, kInchSettingLabel})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  // The size label runs up to the size combo.
  if (qb::desk::Window* label = getdlgitem(kSizeLabel))
    if (qb::desk::Window* sizes = getdlgitem(kSize)) {
      const qb::winrect l = label->windowrect(), c = sizes->windowrect();
      const qb::winpoint at = screentoclient({l.left, l.top});
      // The window rectangles are in screen coordinates while movewindow needs client ones, hence
      // the converted corner; the width is a difference and needs no conversion. With the label at
      // 10 and the combo at 100 the label becomes 88 wide and ends 2 before the combo. The test
      // keeps the width positive.
      if (c.left - 2 > l.left) label->movewindow(at.x, at.y, c.left - 2 - l.left, l.bottom - l.top);
    }
  setdlgitemtext(kSizeLabel, res(18460));
  // Has to follow the filling of the lists above, because it selects their rows by number.
  FillControls();
  for (auto [edit, id] : {std::pair{&widthedit_, kWidth}, std::pair{&lengthedit_, kExtLength}, std::pair{&gapedit_, kExtGap}})
    if (edit->exists() || edit->subclassdlgitem(id, this)) edit->SetReformat(false);
  // On the first opening the three edits did not exist yet when FillControls made this call, so
  // they were passed over there and get their view only now.
  tellvaluedits();
  return true;
}

// Called again from every FillControls, so that the edits follow the view the sheet has at that
// moment. Edits that are not subclassed yet are left out.
void CDimDfPage::tellvaluedits() {
  // The edits evaluate what is typed in the document of the sheet's view.
  CKMView* view = GetSheetView();
  for (CValueEdit* edit : {&widthedit_, &lengthedit_, &gapedit_})
    if (edit->exists()) edit->SetCadView(view);
}

intptr_t CDimDfPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // A value committed by its edit: a text that does not evaluate is not
  // told again, but still refused.
  if (message == WM_VALUEEDIT_CHANGED) {
    // The message carries the id of the edit in wparam; ids other than the three value edits fall
    // through to the base class.
    const uint32_t id = static_cast<uint32_t>(wparam);
    if (id == kWidth || id == kExtLength || id == kExtGap) {
      const std::string t = getdlgitemtext(id);
      // An emptied field changes nothing in the record and is answered with 0 like an accepted
      // value; 2 is returned only for a refused one.
      if (t.empty()) return 0;
      const bool ok = id == kWidth ? ApplyArrowThickness(t, false)
                      : id == kExtLength ? ApplyExtLength(t, false)
                                         : ApplyExtGap(t, false);
      return ok ? 0 : 2;
    }
  }
  return CPropertyDefaultsPage::windowproc(message, wparam, lparam);
}

// The second argument of the transfer gives the direction: 1 fills record_ from the application, 0
// in StoreSettings hands it over. Without an application record_ stays as it is.
void CDimDfPage::LoadSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferDimensionDefaults(&record_, 1, GetSheetView());
}

void CDimDfPage::StoreSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferDimensionDefaults(&record_, 0, GetSheetView());
}

// Derives bold_ and italic_ from the record's fontfile, which holds either one of four style tags
// or the workspace name of a stroke font. "TTF BI" sets both flags, "TTF R" neither, and any other
// text disables both buttons. FillControls calls it after UpdateStyleButtons, so there the record
// has the last word on the buttons.
void CDimDfPage::showstyle() {
  auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(kBold));
  auto* i = dynamic_cast<qb::desk::Button*>(getdlgitem(kItalic));
  const std::string style = field(record_.fontfile, sizeof record_.fontfile);
  const bool truetype = style == "TTF R" || style == "TTF B" || style == "TTF I" || style == "TTF BI";
  if (truetype) {
    bold_ = style == "TTF B" || style == "TTF BI" ? 1 : 0;
    italic_ = style == "TTF I" || style == "TTF BI" ? 1 : 0;
  } else {
    // A stroke font's workspace file: no styles.
    bold_ = italic_ = 0;
  }
  showpressed(b, bold_, truetype);
  showpressed(i, italic_, truetype);
}

// The view, its tool manager and a current tool may each be absent; then there is no band to take
// away.
void CDimDfPage::eraseband() {
  if (CKMView* view = GetSheetView())
    if (CToolMgr* tools = view->GetToolMgr())
      if (CTool* tool = tools->GetCurrentTool()) tool->EraseRubberBand();
}

// Works from the list entry, not from the record. It may change bold_ and italic_, so it has to
// run before ApplyFontStyle, which stores them. A face with none of the three flags set leaves the
// buttons as they were.
void CDimDfPage::UpdateStyleButtons(int index) {
  auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(kBold));
  auto* i = dynamic_cast<qb::desk::Button*>(getdlgitem(kItalic));
  auto show = showpressed;
  if (!fonts_.exists() || index < 0 || index >= fonts_.getcount()) return;
  const ztruetype_tag* face = fonts_.FontAt(index);
  if (face == nullptr) {
    // A stroke font: the states stay for the next TrueType face.
    show(b, 0, false);
    show(i, 0, false);
  } else if (face->anystyle != 0) {
    // Both flags are shown as last chosen: with bold_ at 1, passing over a stroke font and coming
    // back to such a face shows bold pressed again.
    show(b, bold_, true);
    show(i, italic_, true);
  } else if (face->boldface != 0) {
    // The flag is forced, not only the picture, so that the following ApplyFontStyle works with
    // the style the face really has.
    bold_ = 1;
    show(b, 1, false);
    show(i, italic_, true);
  } else if (face->italicface != 0) {
    italic_ = 1;
    show(i, 1, false);
    show(b, bold_, true);
  }
}

void CDimDfPage::FillControls() {
  if (!exists()) return;
  // The record is loaded afresh, so an earlier refusal no longer counts.
  valid = true;
  LoadSettings();
  CKMView* view = GetSheetView();
  // The sizes the design's dimensions now get, not the stored ones.
  record_.size = record_.extl = record_.extg = record_.width = 0.0f;
  // The four sizes were just set to zero, and zero means here that there is no current size.
  // Whatever is still zero after this call falls back to the stored defaults mwidth, msize, mextl
  // and mextg below.
  if (view != nullptr)
    GetDimensionPreviewSizes(view, &record_.size, &record_.extl, &record_.extg, &record_.width);
  ShowCurrentFont(&fonts_, field(record_.fontname, sizeof record_.fontname));
  if (fonts_.exists()) UpdateStyleButtons(fonts_.getcursel());
  showstyle();
  const float width = view != nullptr && record_.width > 0.0f ? record_.width : record_.mwidth;
  setdlgitemtext(kWidth, FormatValue(width / kStrokePoint, 'D', 2));
  // The stored size counts from 1 and the rows from 0: headsize 3 selects row 2. A headsize of 0
  // or less gives -1, which selects nothing.
  if (auto* c = combo(this, kArrowSize)) c->setcursel(record_.headsize >= 0 ? record_.headsize - 1 : -1);
  if (auto* c = combo(this, kArrowType)) c->setcursel(record_.headtype >= 0 ? record_.headtype : -1);
  const float size = record_.size > 0.0f ? record_.size : record_.msize;
  selectortype(combo(this, kSize), FormatValue(size / kPoint, 'D', 2));
  if (auto* c = combo(this, kOrientation)) {
    // Only 0, 90 and 999 have rows of their own; another angle, say 45, clears the selection and
    // is written into the edit part as a number.
    if (near(record_.rot, 0.0f)) c->setcursel(0);
    else if (near(record_.rot, 90.0f)) c->setcursel(1);
    else if (near(record_.rot, 999.0f)) c->setcursel(2);
    else {
      c->setcursel(-1);
      c->settext(FormatValue(record_.rot, 'D', 2));
    }
  }
  for (auto [edit, id, value] : {std::tuple{&mmdecedit_, kMmDecimals, record_.mmdec},
                                 std::tuple{&inchdecedit_, kInchDecimals, record_.ndec}}) {
    // A subclassed edit takes the number itself; without it the digits go into the control as
    // plain text.
    if (edit->exists()) edit->SetValue(value);
    else setdlgitemtext(id, std::to_string(value));
  }
  // Any letter other than D, Q and F counts as format 3, so one radio is checked whatever the
  // record holds.
  const int format = record_.format == 'D' ? 0 : record_.format == 'Q' ? 1 : record_.format == 'F' ? 2 : 3;
  for (int i = 0; i < 4; ++i) checkdlgbutton(kFormats[i], i == format ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kTrailing, record_.trailz != 0 ? qb::kChecked : qb::kUnchecked);
  if (auto* c = combo(this, kUnits)) c->setcursel(record_.unittype);
  checkdlgbutton(kTextHorizontal, record_.texthr != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kCloseExtension, record_.drawcl != 0 ? qb::kChecked : qb::kUnchecked);
  if (auto* c = combo(this, kDiameterMode)) c->setcursel(record_.dsuff);
  checkdlgbutton(kRoundOn, record_.rndval > 0 ? qb::kChecked : qb::kUnchecked);
  const CCadApp* app = GetCadApp();
  setdlgitemtext(kFormat3, res(app != nullptr && app->IsTwentieths() != 0 ? 23617 : 23616));
  if (auto* c = combo(this, kTextPos)) c->setcursel(record_.postype);
  if (auto* c = combo(this, kRadiusMode)) c->setcursel(record_.rsuff);
  checkdlgbutton(kScaled, record_.sclrbd != 0 ? qb::kChecked : qb::kUnchecked);
  // The lengths are stored multiplied by this factor and shown divided by it: with a scale of 2 a
  // stored 6 appears as 3. applyextension does the reverse with the same factor.
  const float scale = view != nullptr ? view->GetUnitScale() : unitFactor;
  const float extl = view != nullptr && record_.extl > 0.0f ? record_.extl : record_.mextl;
  const float extg = view != nullptr && record_.extg > 0.0f ? record_.extg : record_.mextg;
  // A scale of zero or less is replaced by 1, which avoids a division by zero and shows the stored
  // length unchanged.
  setdlgitemtext(kExtLength, FormatValue(extl / (scale > 0.0f ? scale : 1.0f), 'D', 2));
  setdlgitemtext(kExtGap, FormatValue(extg / (scale > 0.0f ? scale : 1.0f), 'D', 2));
  tellvaluedits();
  // EnableFormatControls overwrites rndval with what the rounding list and its check box show at
  // that moment. The loaded value is kept aside here and put back, because the list does not show
  // it yet.
  const int16_t rounding = record_.rndval;
  EnableFormatControls(format);
  record_.rndval = rounding;
  if (auto* c = combo(this, kRounding)) {
    // Values below 1 mean no rounding and show the first row; a denominator the table does not
    // know gives a negative index and ends up there too.
    const int at = rounding >= 1 ? RoundingIndexOf(rounding) : 0;
    if (at >= 0 && c->getcount() > 0) {
      // The single-entry lists hold only their own fraction.
      const std::string want = at < static_cast<int>(RoundingTexts().size()) ? RoundingTexts()[static_cast<size_t>(at)] : "";
      // The text is looked up because its row in the list can differ from its index in
      // RoundingTexts: a list with one entry has row 0 only.
      const int found = c->findstringexact(-1, want);
      c->setcursel(found >= 0 ? found : 0);
    } else {
      c->setcursel(0);
    }
  }
  // Filling the combos is not typing. Without the reset, leaving a combo would commit the text
  // just shown as if the user had entered it.
  sizeedited_ = orientationedited_ = false;
}

// Refills the rounding list and, as a side effect, sets rndval from the result without storing the
// record; a caller that wants to keep rndval has to save it first.
void CDimDfPage::EnableFormatControls(int format) {
  qb::desk::ComboBox* list = combo(this, kRounding);
  if (list == nullptr) return;
  const CCadApp* app = GetCadApp();
  const bool twentieths = app != nullptr && app->IsTwentieths() != 0;
  const int kept = list->getcursel();
  list->resetcontent();
  if (format <= 2) {
    for (const std::string& t : RoundingTexts()) list->addstring(t);
    // The former row is kept if the new list still has it, otherwise the first one is taken.
    list->setcursel(kept >= 0 && kept < list->getcount() ? kept : 0);
  } else {
    list->addstring(twentieths ? "1/20" : "1/16");
    list->setcursel(0);
  }
  const bool forced = format == 3 && twentieths;
  if (forced) checkdlgbutton(kRoundOn, qb::kChecked);
  // While 1/20 is forced the box is checked and greyed, so the user cannot switch the rounding
  // off.
  if (qb::desk::Window* w = getdlgitem(kRoundOn)) w->enablewindow(!forced);
  if (isdlgbuttonchecked(kRoundOn) == qb::kChecked) {
    const std::string t = list->getcursel() >= 0 ? list->getlbtext(list->getcursel()) : std::string();
    const size_t slash = t.find('/');
    // The denominator is what gets stored: "1/16" gives 16. A text without a slash, or no
    // selection, gives 0, the same as rounding switched off.
    const int under = slash != std::string::npos ? std::atoi(t.c_str() + slash + 1) : 0;
    record_.rndval = static_cast<int16_t>(under);
  } else {
    record_.rndval = 0;
  }
}

void CDimDfPage::ApplyFormatType(int index) {
  static constexpr char kLetters[4] = {'D', 'Q', 'F', 'S'};
  if (index < 0 || index > 3) return;
  // Compared before the assignment, so that clicking the radio already chosen does not mark the
  // sheet as modified; the record is stored either way.
  if (record_.format != kLetters[index]) MarkModified(true);
  record_.format = kLetters[index];
  StoreSettings();
}

// The flag valid stays false until a later value is accepted, the controls are refilled or
// ValidateAndApply starts anew. The focus moves even when no message is shown.
void CDimDfPage::refuse(uint32_t control, const DimDefaultRefusal& refusal, bool report) {
  valid = false;
  // A text that does not evaluate is told only when asked; a value out of
  // range always.
  if (refusal.message != 21466 || report) ShowPageMessage(res(refusal.message), res(refusal.caption));
  if (qb::desk::Window* w = getdlgitem(control)) {
    w->setfocus();
    // The whole text is selected so that typing replaces it; a control that is no Edit only gets
    // the focus.
    if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, static_cast<int>(e->text().size()));
  }
}

// The step works on the model's record, and record_ is replaced as a whole only on success. A step
// that fails halfway therefore leaves no partial change on the page.
template <typename Step>
bool CDimDfPage::applystep(uint32_t control, bool report, Step step) {
  CDimDefaults model(GetSheetView());
  model.MutableRecord() = record_;
  if (!step(model)) {
    refuse(control, model.Refusal(), report);
    return false;
  }
  record_ = model.Record();
  if (model.Modified()) MarkModified(true);
  // A step that ran no command leaves the earlier one in place, so lastcommand_ may come from an
  // older step.
  if (!model.LastCommand().empty()) lastcommand_ = model.LastCommand();
  valid = true;
  return true;
}

bool CDimDfPage::ApplyTextSize(const std::string& text, bool report) {
  const bool ok = applystep(kSize, report, [&](CDimDefaults& m) { return m.ApplyTextSize(text); });
  // CommitSizeText clears the flag before it applies. Setting it again here makes a refused text
  // be tried once more when the combo is left or the sheet is validated.
  if (!ok) sizeedited_ = true;
  return ok;
}

bool CDimDfPage::ApplyOrientation(const std::string& text, bool report) {
  const bool ok = applystep(kOrientation, report, [&](CDimDefaults& m) { return m.ApplyOrientation(text); });
  if (!ok) orientationedited_ = true;
  return ok;
}

// which is 0 for the millimetre decimals and anything else for the inch decimals.
bool CDimDfPage::ApplyDecimals(int which, const std::string& text, bool report) {
  return applystep(which == 0 ? kMmDecimals : kInchDecimals, report,
                   [&](CDimDefaults& m) { return m.ApplyDecimals(which != 0, text); });
}

bool CDimDfPage::ApplyArrowThickness(const std::string& text, bool report) {
  return applystep(kWidth, report, [&](CDimDefaults& m) { return m.ApplyArrowThickness(text); });
}

// Evaluates the text and writes the current length (extl or extg) together with its stored default
// (mextl or mextg). It returns false only when the text does not evaluate, and the record is then
// untouched; no range is checked.
bool CDimDfPage::applyextension(bool gap, const std::string& text) {
  CKMView* view = GetSheetView();
  int failed = 0;
  const float v = view != nullptr ? view->EvaluateReal(text, &failed) : EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  if (failed != 0) return false;
  float& value = gap ? record_.extg : record_.extl;
  float& metric = gap ? record_.mextg : record_.mextl;
  if (value >= 0.0f) {
    const float f = view != nullptr ? view->GetUnitScale() : unitFactor;
    // The typed number is in the view's units: 3 typed at a scale of 2 is stored as 6.
    const float e = f * v;
    // Differences up to 0.005 do not mark the sheet as modified, so committing a field that was
    // only displayed with two decimals usually stays unnoticed.
    if (std::fabs(e - value) > 0.005f) MarkModified(true);
    value = metric = e;
    float scaled = 0.0f;
    // With scaling on, the default gets the converted length while the current one keeps what was
    // typed. If the conversion fails, both stay equal.
    if (record_.sclrbd != 0 && view != nullptr && icalcmsize(view->GetZDoc(), value, &scaled) != 0) metric = scaled;
    clearmsg();
  } else {
    // A negative current length stays as it is; only the default changes, with the general
    // unitFactor in place of the view's scale.
    const float e = unitFactor * v;
    if (std::fabs(e - metric) > 0.005f) MarkModified(true);
    metric = e;
  }
  StoreSettings();
  return true;
}

// The assignment in the return both reports success and lifts an earlier refusal. With report
// false a refusal stays silent but still moves the focus here.
bool CDimDfPage::ApplyExtLength(const std::string& text, bool report) {
  if (applyextension(false, text)) return valid = true;
  refuse(kExtLength, DimDefaultRefusal{21466, 21466}, report);
  return false;
}

bool CDimDfPage::ApplyExtGap(const std::string& text, bool report) {
  if (applyextension(true, text)) return valid = true;
  refuse(kExtGap, DimDefaultRefusal{21466, 21466}, report);
  return false;
}

// A kind of -1 marks a font of the font table, whose workspace name replaces fontfile; any other
// kind leaves the style tag there alone.
void CDimDfPage::ApplyFont(const std::string& name, int kind) {
  if (kind == -1) {
    const std::string workspace = ::LookupFontWorkspace(name);
    std::snprintf(record_.fontfile, sizeof record_.fontfile, "%.20s", workspace.c_str());
  }
  const std::string stored = qb::fromutf8(name);
  // Compared in the encoding of the record, not in UTF-8. strnlen bounds the read in case the name
  // fills the whole field without a terminator.
  if (stored != std::string(record_.fontname, strnlen(record_.fontname, sizeof record_.fontname)))
    MarkModified(true);
  // The precision cuts the name to 50 bytes, and the buffer size makes sure that the text is
  // terminated.
  std::snprintf(record_.fontname, sizeof record_.fontname, "%.50s", stored.c_str());
  StoreSettings();
}

void CDimDfPage::ApplyFontStyle() {
  applystep(kFont, false, [&](CDimDefaults& m) { return m.ApplyFontStyle(bold_, italic_); });
}

void CDimDfPage::CommitSizeText() {
  if (!sizeedited_) return;
  // Cleared before applying: a refusal shows a message and moves the focus, and a focus notice
  // arriving meanwhile then finds nothing left to commit.
  sizeedited_ = false;
  const std::string text = getdlgitemtext(kSize);
  if (text.empty()) return;
  if (ApplyTextSize(text, true)) setdlgitemtext(kSize, text);
}

void CDimDfPage::CommitOrientationText() {
  if (!orientationedited_) return;
  orientationedited_ = false;
  const std::string text = getdlgitemtext(kOrientation);
  if (!text.empty()) ApplyOrientation(text, true);
}

int CDimDfPage::ValidateAndApply() {
  if (!exists()) return 0;
  // Once a value has been refused the remaining ones are skipped, so the user gets one message and
  // the focus stays on the first bad field. With a bad stroke width, neither the decimals nor the
  // extensions are tried. Empty fields are passed over.
  auto commit = [this](uint32_t id, auto apply) {
    if (!valid) return;
    const std::string text = getdlgitemtext(id);
    if (!text.empty()) apply(text);
  };
  valid = true;
  commit(kWidth, [this](const std::string& t) { ApplyArrowThickness(t, true); });
  commit(kMmDecimals, [this](const std::string& t) { ApplyDecimals(0, t, true); });
  commit(kInchDecimals, [this](const std::string& t) { ApplyDecimals(1, t, true); });
  // The two combos are committed only if their text was edited; a choice from the list has already
  // been applied.
  if (valid) CommitSizeText();
  if (valid) CommitOrientationText();
  commit(kExtLength, [this](const std::string& t) { ApplyExtLength(t, true); });
  commit(kExtGap, [this](const std::string& t) { ApplyExtGap(t, true); });
  return valid ? 1 : 0;
}

bool CDimDfPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits hold the control id and the rest the notification: 0x00011C50 is control 7248
  // with code 1.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  auto selected = [this, id]() {
    qb::desk::ComboBox* c = combo(this, id);
    return c != nullptr ? c->getcursel() : -1;
  };
  switch (id) {
    case kFont:
      if (code == qb::kNotifyComboSelChange) {
        eraseband();
        const int item = fonts_.exists() ? fonts_.getcursel() : -1;
        if (item < 0) return true;
        // Comes first because a face made in one style only corrects bold_ or italic_, and the
        // next call stores them.
        UpdateStyleButtons(item);
        ApplyFontStyle();
        // After the style: a stroke font's workspace is its file.
        ApplyFont(fonts_.getlbtext(item), fonts_.getitemdata(item) == CFontCombo::kTableFont ? -1 : 1);
        return true;
      }
      break;
    case kBold:
    case kItalic:
      if (code == qb::kNotifyButtonClicked) {
        eraseband();
        int& flag = id == kBold ? bold_ : italic_;
        flag = flag != 0 ? 0 : 1;
        showpressed(dynamic_cast<qb::desk::Button*>(getdlgitem(id)), flag, true);
        ApplyFontStyle();
        return true;
      }
      break;
    case kScaled:
      if (code == qb::kNotifyButtonClicked) {
        MarkModified(true);
        // Has to be set before the sizes are applied again, because applyextension reads it to
        // decide whether the default is converted.
        record_.sclrbd = isdlgbuttonchecked(kScaled) == qb::kChecked ? 1 : 0;
        StoreSettings();
        // The sizes follow the new scaling mode.
        if (const std::string t = getdlgitemtext(kSize); !t.empty()) ApplyTextSize(t, true);
        // The test of valid stops after a refused size, so that only one message appears.
        if (const std::string t = getdlgitemtext(kExtLength); !t.empty() && valid) ApplyExtLength(t, true);
        if (const std::string t = getdlgitemtext(kExtGap); !t.empty() && valid) ApplyExtGap(t, true);
        return true;
      }
      break;
    case kSize:
      // The comma drops the result of the apply step: the notification counts as handled even when
      // the value was refused.
      if (code == qb::kNotifyComboSelChange && selected() >= 0) return ApplyTextSize(combo(this, id)->getlbtext(selected()), true), true;
      if (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange) return sizeedited_ = true, true;
      if (code == qb::kNotifyComboKillFocus) return CommitSizeText(), true;
      break;
    case kOrientation:
      if (code == qb::kNotifyComboSelChange && selected() >= 0) {
        applystep(kOrientation, true, [&](CDimDefaults& m) { return m.ApplyOrientationItem(selected()); });
        return true;
      }
      if (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange) return orientationedited_ = true, true;
      if (code == qb::kNotifyComboKillFocus) return CommitOrientationText(), true;
      break;
    case kArrowType:
    case kArrowSize:
    case kTextPos:
    case kRadiusMode:
      if (code == qb::kNotifyComboSelChange && selected() >= 0) {
        const int item = selected();
        // The four lists differ only in the field they write, so a reference picks it and the
        // comparison and the storing below are shared.
        int16_t& target = id == kArrowType ? record_.headtype
                          : id == kArrowSize ? record_.headsize
                          : id == kTextPos   ? record_.postype
                                             : record_.rsuff;
        // Only the arrow size counts from 1: its row 2 is stored as 3, while row 2 of the other
        // lists is stored as 2.
        const int16_t value = static_cast<int16_t>(id == kArrowSize ? item + 1 : item);
        if (target != value) MarkModified(true);
        target = value;
        StoreSettings();
        return true;
      }
      break;
    case kFormat0:
    case kFormat1:
    case kFormat2:
    case kFormat3:
      // The inch format radios (never shown here) keep their letter.
      if (code == qb::kNotifyButtonClicked) {
        for (int i = 0; i < 4; ++i)
          if (kFormats[i] == id) ApplyFormatType(i);
        return true;
      }
      break;
    default: break;
  }
  return CPropertyDefaultsPage::oncommand(wparam, lparam);
}
