/*
 * Fills the controls of a dialog page from a record of what the selected texts share, and turns
 * accepted edits into "cha ... to ..." commands on that selection. LoadProperties stores the
 * record, showproperties writes it into the controls, and the dirty flags are cleared afterwards,
 * so that only later typing counts as pending. Notices arrive in oncommand and windowproc, which
 * call an Apply method; it has typed numbers checked by CheckValue, takes the start of the command
 * from GetChangePrefix and hands the whole to RunTextCommand. The dirty flags keep two notices
 * from applying one value twice, and refusing_ shuts out the focus notices raised while a refused
 * field takes the focus.
 */
#include "tools/textpage.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/menutable.h"
#include "app/geommgr.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "iface/itemmakers.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "platform/qt/commondialogs.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/controls/colourlist.h"
#include "ui/common/util/formatting.h"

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

namespace {

void hoverfocus(qb::desk::Window* page, CDropDownButton* button) { FocusOnHover(button, page); }

// The drop-down buttons are 32 by 22 pixels where the template puts them.
void buttonsize(qb::desk::Window* page, qb::desk::Window* button) {
  // The rectangle is in screen coordinates while a child is moved in its parent's, hence the
  // conversion. Only the top left corner is kept; the template's width and height are dropped.
  const qb::winrect r = button->windowrect();
  const qb::winpoint at = page->screentoclient({r.left, r.top});
  button->movewindow(at.x, at.y, 32, 22);
}

}  // namespace

CTextPage::CTextPage(CGuiPropSheet* sheet) : CGuiPropPage(270, sheet) {}

CTextPage::~CTextPage() = default;

// Called from oninitdialog before the properties are loaded. The panels start hidden, and
// ShowCalcPanels decides later whether they or the plain text field are seen.
void CTextPage::CreateCalcPanels() {
  // Made again with each page window.
  calcpanel_ = std::make_unique<CTextCalcDlg>(this);
  linkpanel_ = std::make_unique<CTextCalcExpDlg>(this);
  calcpanel_->CreateGroup();
  linkpanel_->CreateGroup();
  // Both in the room of the text field, the link panel at the right.
  auto place = [this](qb::desk::Window* panel, int x, int y) {
    // The rectangle is a mere point: mapdialogrect turns the position from dialog units into
    // pixels, and the size comes from the panel's own window.
    const qb::winrect at = mapdialogrect({x, y, x, y});
    const qb::winrect own = panel->windowrect();
    panel->movewindow(at.left, at.top, own.right - own.left, own.bottom - own.top);
  };
  place(calcpanel_.get(), 7, 44);
  place(linkpanel_.get(), 262, 44);
  calcpanel_->showwindow(qb::kShowHide);
  linkpanel_->showwindow(qb::kShowHide);
}

// Swaps the text field (1420) and control 1429 against the two panels, according to calculated_.
// Without both panels neither branch runs and the plain field stays as it is.
void CTextPage::ShowCalcPanels() {
  if (!exists()) return;
  if (calculated_ && calcpanel_ != nullptr && linkpanel_ != nullptr) {
    // Both panels are filled from the same record before they are shown, so old values do not
    // flash up.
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

// The exists() tests let this run again for a new page window without attaching a control twice.
// Controls come first, then the panels, then the values, because LoadProperties writes into all of
// them.
bool CTextPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  if (fonts_.exists() || fonts_.subclassdlgitem(1414, this)) InitFontCombo(this, &fonts_, true, true);
  textedit_.Attach(1420, this);
  // A typed size goes when the combo is left.
  if (!sizecombo_.exists()) sizecombo_.subclassdlgitem(1418, this);
  if (auto* size = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1418))) FillTextSizeCombo(*size);
  // The value edits evaluate in the view's document and keep the text as
  // typed: the commands carry it so.
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&rotationedit_, 1433u}, {&spacingedit_, 1423u},
                          {&scaleedit_, 1424u}}) {
    // A control that cannot be attached is skipped; the others are still set up.
    if (!edit->exists() && !edit->subclassdlgitem(id, this)) continue;
    edit->SetReformat(false);
    edit->SetCadView(OwnerView());
  }
  // The rotation is typed on the keypad too.
  if (rotationedit_.exists() && rotationedit_.GetButtonWnd() == nullptr) rotationedit_.AttachKeypadButton(this, 1, false);
  if (!colour_.exists() && colour_.subclassdlgitem(1432, this)) {
    colour_.SetUp(true, nullptr, 0, 0, 12019, qb::rgbcolor(255, 0, 255), true);
    buttonsize(this, &colour_);
    colour_.CreateDropDownDlg();
    hoverfocus(this, &colour_);
  }
  // The palette with a first row for the document's own text colour.
  if (CDropDownListBox* list = colour_.GetDropDownList()) {
    FillColourList(list, static_cast<qb::colorref>(TextColour()), nullptr, true, 0);
    // The list's layout size depends on its rows, so it is asked for after filling. Popup and list
    // then get the same size, and the popup keeps its corner.
    const qb::winsize size = list->GetLayoutSize();
    if (CDropDownDlg* popup = colour_.GetDropDownDlg()) {
      const qb::winrect r = popup->windowrect();
      popup->movewindow(r.left, r.top, size.width, size.height);
    }
    list->movewindow(0, 0, size.width, size.height);
  }
  // The nine justifications as pictures of the strip, one per row.
  if (!justifybutton_.exists() && justifybutton_.subclassdlgitem(1428, this)) {
    justifybutton_.SetUp(true, nullptr, 0, 0, 1024, 255, true);
    buttonsize(this, &justifybutton_);
    justifybutton_.CreateDropDownDlg();
    hoverfocus(this, &justifybutton_);
  }
  if (CDropDownListBox* list = justifybutton_.GetDropDownList()) {
    // Emptied first, or a second run of oninitdialog would add the nine rows again.
    list->ResetContent();
    list->LoadImages(18, 15, 0, 1023);
    for (int code = 0; code <= 8; ++code) list->AddItem(std::string(), code, 255);
    const qb::winsize size = list->GetLayoutSize();
    if (CDropDownDlg* popup = justifybutton_.GetDropDownDlg()) {
      const qb::winrect r = popup->windowrect();
      popup->movewindow(r.left, r.top, size.width, size.height);
    }
    list->movewindow(0, 0, size.width, size.height);
  }
  AttachStyleButton(boldbutton_, 6084, this, false);
  AttachStyleButton(italicbutton_, 6085, this, true);
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(1425))) {
    // Spin positions are hundredths of the field's value: -100 to 100 stands for -1.00 to 1.00.
    // OnSpin clamps to the same limits, so the two must be changed together.
    spin->setrange(-100, 100);
    spin->setaccel({{1, 1}});
  }
  // The width scale runs to 100: held, it goes in tenths.
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(1426))) {
    // In hundredths too: 10000 is a width scale of 100.00, and a held arrow goes on in steps of
    // 10, which is 0.10. OnSpin repeats this range.
    spin->setrange(0, 10000);
    spin->setaccel({{1, 10}});
  }
  // Must come before LoadProperties, which ends up in ShowCalcPanels and needs both panels to show
  // a calculated text.
  CreateCalcPanels();
  LoadProperties();
  return true;
}

// The layout comes last: on the first showing the base class has then done its part and the
// heights can be recorded, and on later ones they are put back.
void CTextPage::OnSetActive() {
  KeepRightOfMargin();
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
  CGuiPropPage::OnSetActive();
  RestoreLayout();
}

// The first call that finds a placed page only records the two heights; later calls restore them.
// If the sheet was 500 high at first and another page made it 600, it goes back to 500 here.
// LoadProperties may call this before the page is placed, and then nothing is recorded.
void CTextPage::RestoreLayout() {
  QWidget* page = widget();
  QWidget* sheet = Sheet() != nullptr ? Sheet()->widget() : nullptr;
  if (page == nullptr) return;
  if (!layoutsaved_) {
    // Taken once the sheet has placed the page.
    if (sheet == nullptr || page->height() <= 0) return;
    pageheight_ = page->height();
    sheetheight_ = sheet->height();
    layoutsaved_ = true;
    return;
  }
  // Resized only when the height differs, which avoids needless layout work.
  if (page->height() != pageheight_) page->resize(page->width(), pageheight_);
  if (sheet != nullptr && sheet->height() != sheetheight_) sheet->resize(sheet->width(), sheetheight_);
}

// Brings button picture and list row in line with justify_. For code 4 the picture is 1028 and the
// row 4; for -1 the picture is the one for mixed texts and the row is -1.
void CTextPage::showjustification() {
  if (!justifybutton_.exists()) return;
  justifybutton_.SetUp(true, nullptr, 0, 0, JustifyBitmap(), 255, true);
  if (CDropDownListBox* list = justifybutton_.GetDropDownList()) list->SetCurSel(justify_);
  justifybutton_.invalidate(true);
}

// Maps the row to its code through the item data, or takes the row number itself when the list is
// missing or too short. A list closed without a choice sends -1, which stops at the range test.
bool CTextPage::ApplyJustificationRow(int row) {
  if (row < 0 || row > 8) return false;
  CDropDownListBox* list = justifybutton_.GetDropDownList();
  const int code = list != nullptr && row < list->GetCount() ? static_cast<int>(list->GetItemData(row)) : row;
  // The button shows the choice even when no text took it.
  justify_ = code;
  showjustification();
  return ApplyJustification(code);
}

// Asked afresh at each use, since the document's colour may have changed since the page was
// filled.
intptr_t CTextPage::TextColour() {
  CKMView* view = OwnerView();
  // Pure blue without a view.
  return view != nullptr && view->GetZView() != nullptr ? igettextcolor(view->GetZView()) : qb::rgbcolor(0, 0, 255);
}

namespace {

// A value as a field shows it: at most three decimals, no trailing zeros.
std::string shown(float value) {
  // Large enough for the largest float, which needs 45 characters: a sign, 39 digits, the point,
  // three decimals and the closing zero.
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  std::string t = text;
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t == "-0" ? "0" : t;
}

// An empty start matches any text, so the caller tests the name for empty first. The cast to
// unsigned char is needed because tolower is undefined for negative values, which bytes above 127
// can give.
bool beginsnocase(const std::string& text, const std::string& start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
      return false;
  return true;
}

}  // namespace

// A null record shows the stored one again, which is how oninitdialog fills a new window. Without
// a window the values are still kept for later. Typing not yet applied is dropped either way.
void CTextPage::LoadProperties(const zseltextprops* record) {
  if (record != nullptr) *record_ = *record;
  const zseltextprops& r = *record_;
  // Reset here because showproperties sets them only as far as the font or the style tells.
  bold_ = italic_ = false;
  calc_ = CalcTextRecord{};
  calc_.textvalid = r.textValid != 0;
  calc_.expvalid = r.expressionValid != 0;
  calc_.descvalid = r.descriptionValid != 0;
  calc_.linkvalid = r.linkValid != 0;
  calc_.text = qb::toutf8(r.text);
  calc_.expression = qb::toutf8(r.expression);
  calc_.desc = qb::toutf8(r.description);
  calc_.link = r.link;
  // Either an expression or a link is enough to make the texts calculated; ShowCalcPanels goes by
  // this flag.
  calculated_ = r.expression[0] != '\0' || r.link != 0;
  if (exists()) showproperties();
  RestoreLayout();
  // Cleared only after the fields are filled: a change notice raised by filling them would
  // otherwise leave a value pending that nobody typed.
  sizedirty_ = rotationdirty_ = spacingdirty_ = scaledirty_ = textdirty_ = false;
  if (calcpanel_ != nullptr) calcpanel_->ClearDirty();
  if (linkpanel_ != nullptr) linkpanel_->ClearDirty();
}

// Sets the style buttons to what the font offers. A face with any style leaves both free, a bold
// face holds bold pressed and locked while italic stays free, and an italic face does the reverse.
// The order of the tests matters, as the first flag set wins.
void CTextPage::followfont(int item) {
  auto enable = [this](uint32_t id, bool on) {
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
  };
  const ztruetype_tag* face = item >= 0 && fonts_.exists() ? fonts_.FontAt(item) : nullptr;
  if (face == nullptr) {
    // A table font, or none: no styles.
    bold_ = italic_ = false;
    enable(6084, false);
    enable(6085, false);
  } else if (face->anystyle != 0) {
    enable(6084, true);
    enable(6085, true);
  } else if (face->boldface != 0) {
    bold_ = true;
    enable(6084, false);
    enable(6085, true);
  } else if (face->italicface != 0) {
    italic_ = true;
    enable(6085, false);
    enable(6084, true);
  }
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(6084)), bold_);
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(6085)), italic_);
}

// Writes the stored record into the controls. A value whose valid flag is zero differs between the
// texts and is shown blank, or as grey for the colour and the mixed picture for the justification.
void CTextPage::showproperties() {
  const zseltextprops& r = *record_;
  // Freed first, since followfont, which may lock them again, is called only when the texts share
  // a font name.
  for (uint32_t id : {6084u, 6085u})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(true);
  // The font: the first entry that begins with its name.
  if (fonts_.exists()) {
    // Stays -1 when the texts differ in font or the combo lacks it; setcursel(-1) then leaves the
    // combo without a choice. The loop ends at the first match, so the combo's order decides
    // between names that begin alike.
    int found = -1;
    if (r.fontValid != 0 && r.fontName[0] != '\0') {
      const std::string name = qb::toutf8(r.fontName);
      for (int i = 0; i < fonts_.getcount() && found < 0; ++i)
        if (beginsnocase(fonts_.getlbtext(i), name)) found = i;
      followfont(found);
    }
    fonts_.setcursel(found);
  }
  // Comes after followfont so that the texts' real style overrules the font's preset. "TTF BI"
  // sets both flags; a style that is none of the four leaves what followfont chose.
  if (r.styleValid != 0) {
    const std::string style = r.style;
    if (style == "TTF R") bold_ = italic_ = false;
    else if (style == "TTF B") bold_ = true, italic_ = false;
    else if (style == "TTF I") bold_ = false, italic_ = true;
    else if (style == "TTF BI") bold_ = italic_ = true;
  }
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(6084)), bold_);
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(6085)), italic_);
  // The size in hundredths of an inch.
  if (auto* size = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1418))) {
    // The old choice and the old text are both cleared, so that mixed sizes leave the field blank.
    size->setcursel(-1);
    setdlgitemtext(1418, std::string());
    CKMView* view = OwnerView();
    const float unit = view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
    if (r.sizeValid != 0) {
      char text[48];
      // With a unit scale of 1, a size of 2.54 gives 2.54 * 100 / 25.4, shown as "10.00". With a
      // unit scale of 2 the same size gives "20.00".
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(r.size * 100.0f / (25.4f / unit)));
      int found = -1;
      for (int i = 0; i < size->getcount() && found < 0; ++i)
        if (size->getlbtext(i).rfind(text, 0) == 0) found = i;
      if (found >= 0) size->setcursel(found);
      else setdlgitemtext(1418, text);
    }
  }
  setdlgitemtext(1433, r.rotationValid != 0 ? shown(r.rotation) : std::string());
  setdlgitemtext(1423, r.spacingValid != 0 ? shown(r.spacing) : std::string());
  setdlgitemtext(1424, r.widthScaleValid != 0 ? shown(r.widthScale) : std::string());
  // Kept in hundredths: a spacing of 0.25 gives 25. Mixed values start the spins at 0 for the
  // spacing and at 100, a scale of 1.00, for the width.
  spacingpos_ = r.spacingValid != 0 ? static_cast<int>(std::lround(r.spacing * 100.0f)) : 0;
  scalepos_ = r.widthScaleValid != 0 ? static_cast<int>(std::lround(r.widthScale * 100.0f)) : 100;
  for (auto [id, position] : {std::pair<uint32_t, int>{1425u, spacingpos_}, {1426u, scalepos_}})
    if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(id))) spin->setpos(position);
  // A code outside 0 to 8 is treated like mixed texts, which keeps justify_ within -1 to 8.
  justify_ = r.justifyValid != 0 && r.justify >= 0 && r.justify <= 8 ? r.justify : -1;
  showjustification();
  setdlgitemtext(1420, r.textValid != 0 ? TextFromNl(qb::toutf8(r.text)) : std::string());
  ShowCalcPanels();
  // The colour: the document's own, a palette colour, or grey when mixed.
  if (colour_.exists()) {
    CDropDownListBox* list = colour_.GetDropDownList();
    qb::colorref face = qb::rgbcolor(192, 192, 192);
    // Row 0 stands for the document's text colour as it is now.
    if (list != nullptr && list->GetCount() > 0)
      list->SetItemColour(0, TextColour(), static_cast<qb::colorref>(TextColour()));
    if (list != nullptr) list->SetCurSel(-1);
    // The default flag is tested first: a text in the document's colour shows that colour and row
    // 0, whatever its four CMYK values hold.
    if (r.colourValid != 0 && r.defaultColour != 0) {
      face = static_cast<qb::colorref>(TextColour());
      if (list != nullptr) {
        list->SetCurSel(0);
        list->SetCurrentColor(-1, -1, -1, -1);
      }
    } else if (r.colourValid != 0) {
      face = CmykToColour(r.cmyk[0], r.cmyk[1], r.cmyk[2], r.cmyk[3]);
      if (list != nullptr) {
        list->SetCurSel(list->FindColor(r.cmyk[0], r.cmyk[1], r.cmyk[2], r.cmyk[3]));
        list->SetCurrentColor(r.cmyk[0], r.cmyk[1], r.cmyk[2], r.cmyk[3]);
      }
    }
    colour_.SetIndicatorColour(face);
    colour_.Redraw();
  }
}

// Sets the flag itself, so the value is pending even when the window raises no change notice.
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

// An empty result means that there is no view, no selection or no text in it. Callers use it as
// the sign to run no command. For a selected text X the result is "cha X lev 0 to ", ending in a
// blank to which the change is added.
std::string CTextPage::GetChangePrefix() {
  CKMView* view = OwnerView();
  if (view == nullptr) return std::string();
  CViewSelection* selection = view->GetViewSelection();
  if (selection->IsEmpty()) return std::string();
  // One more than the 1600 passed below, which leaves room for the closing zero.
  char buffer[1601] = {};
  igetselitemtext(view->GetZDoc(), view->GetZView(), selection->Record(), ITEM_TEXT, 0, 1600, buffer, 1);
  // Drops a message the query may have left, so that it is not taken for one of the next command.
  clearmsg();
  if (buffer[0] == '\0') return std::string();
  return "cha " + qb::toutf8(buffer) + " lev 0 to ";
}

// Runs the command between BeginUndo and EndUndo, so that one undo takes back the command together
// with its recolor. EndUndo is reached on failure too, which keeps the pair balanced. The result
// tells only whether the command itself ran.
bool CTextPage::RunTextCommand(const std::string& text, bool keepselection, bool recolor, bool refresh) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  const bool ok = g->LogCommandChecked(&hint, text);
  // Only commands that ran are counted, because the sheet's Cancel relies on the number.
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  if (recolor) g->RunCommand("recolor");
  CViewSelection* selection = view->GetViewSelection();
  // Remembered because the kind is set to 0 for the redraw and must be put back after EndUndo.
  const int keptkind = selection->Kind();
  if (keepselection) {
    // Only a selection of items is marked by the core's extend list.
    if (keptkind >= 1 && keptkind < kItemSelectionKinds) {
      // The list is emptied before the selection's record is added, so that it holds just this
      // selection.
      idel_extend_sel(view->GetZDoc(), view->GetZView(), hint.GetHintRecord());
      if (!selection->IsEmpty())
        iadd_extend_sel(view->GetZDoc(), view->GetZView(), hint.GetHintRecord(), selection->Record());
      clearmsg();
    }
    // The redraw of the step shows the new look, not the selection marks.
    selection->SetKind(0);
    view->SetSelectionFlag(0);
  }
  if (refresh) view->RebuildPalette(0);
  g->EndUndo(&hint);
  // Only after EndUndo, whose redraw must still find the kind 0. The view's selection flag stays 0
  // until OnKillActive sets it again.
  if (keepselection) selection->SetKind(keptkind);
  return ok;
}

// Two checks: the text must evaluate, then the number must lie in the field's range. showerrors
// silences only the box of the first; a range refusal is shown regardless. value is written only
// on success and may be null.
bool CTextPage::CheckValue(TextField field, const std::string& text, bool showerrors, float* value) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  int failed = 0;
  const float v = view->EvaluateReal(text, &failed);
  clearmsg();
  if (failed != 0) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    if (showerrors) qb::desk::messagebox(this, res(21466), res(21466), qb::kBoxOk);
    return false;
  }
  TextRefusal refusal;
  if (!CheckTextFieldValue(field, v, &refusal)) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    qb::desk::messagebox(this, res(refusal.message), res(refusal.caption), qb::kBoxOk);
    return false;
  }
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  if (value != nullptr) *value = v;
  return true;
}

void CTextPage::RefuseField(uint32_t id) {
  // The focus moves only once for a chain of refusals: the fields that
  // lose it to the refused one may refuse in turn while it moves.
  if (refusing_) return;
  refusing_ = true;
  if (id == 1418) {
    if (auto* size = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1418))) {
      size->setfocus();
      // The combo is reached through Qt for selecting its text, and it has a line edit only when
      // it is editable.
      if (auto* q = qobject_cast<QComboBox*>(size->widget()); q != nullptr && q->lineEdit() != nullptr)
        q->lineEdit()->selectAll();
    }
  } else if (CValueEdit* edit = id == 1433 ? &rotationedit_ : id == 1423 ? &spacingedit_ : &scaleedit_;
             edit->exists()) {
    edit->setfocus();
    edit->setsel(0, -1);
    // Marks the edit as changed again, as the refused text is still waiting to be corrected.
    edit->SetDirty(1);
  }
  refusing_ = false;
}

// Returns true also when there is nothing to do, with an empty field or no selected text, so that
// a blank field does not hold the user on the page.
bool CTextPage::ApplySize(const std::string& text) {
  // Cleared before the check: a refusal's message box takes the focus away, and the kill-focus
  // notice would apply the same text again if the flag were still set.
  sizedirty_ = false;
  if (text.empty()) return true;
  float hundredths = 0.0f;
  if (!CheckValue(TextField::kSize, text, true, &hundredths)) {
    RefuseField(1418);
    // Set again only after the focus has moved, so the refused size is tried once more when the
    // field is left or the page closed.
    sizedirty_ = true;
    return false;
  }
  const std::string prefix = GetChangePrefix();
  if (prefix.empty()) return true;
  CKMView* view = OwnerView();
  return RunTextCommand(prefix + TextSizePart(hundredths, view->GetUnitScale()), false, false, false);
}

// Follows the same course as ApplySize for rotation, spacing and width scale: the flag is cleared,
// the value checked, and the flag set again on a refusal. An empty field is accepted and changes
// nothing.
bool CTextPage::ApplyField(TextField field, const std::string& text, bool showerrors) {
  if (field == TextField::kSize) return ApplySize(text);
  bool* dirty = field == TextField::kRotation ? &rotationdirty_ : field == TextField::kSpacing ? &spacingdirty_ : &scaledirty_;
  *dirty = false;
  if (text.empty()) return true;
  const uint32_t id = field == TextField::kRotation ? 1433 : field == TextField::kSpacing ? 1423 : 1424;
  CValueEdit& edit = id == 1433 ? rotationedit_ : id == 1423 ? spacingedit_ : scaleedit_;
  // The edit's own check on losing the focus stays out while the page
  // checks the value and perhaps moves the focus.
  const int checks = edit.GetFocusChecks();
  // From here on each way out must put the saved setting back, or the edit would stay without its
  // own check.
  edit.SetFocusChecks(0);
  float value = 0.0f;
  if (!CheckValue(field, text, showerrors, &value)) {
    RefuseField(id);
    edit.SetFocusChecks(checks);
    *dirty = true;
    return false;
  }
  const std::string prefix = GetChangePrefix();
  edit.SetFocusChecks(checks);
  if (prefix.empty()) return true;
  // The value goes as typed: the core evaluates an expression again.
  if (!RunTextCommand(prefix + TextFieldPart(field, text), false, false, false)) return false;
  // Keeps the spin in step with a typed value: after 0.25 the next arrow starts from 25. Rotation
  // has no spin and is left out.
  if (field == TextField::kSpacing) spacingpos_ = static_cast<int>(std::lround(value * 100.0f));
  if (field == TextField::kWidthScale) scalepos_ = static_cast<int>(std::lround(value * 100.0f));
  return true;
}

// A spacing at 25 moved by 1 becomes 26 and is written as "0.26". At 100 a further step up is
// clamped and "1.00" is applied again.
bool CTextPage::OnSpin(uint32_t id, int delta) {
  if (id != 1425 && id != 1426) return false;
  const bool spacing = id == 1425;
  int& position = spacing ? spacingpos_ : scalepos_;
  const int low = spacing ? -100 : 0, high = spacing ? 100 : 10000;
  const int moved = std::clamp(position + delta, low, high);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", moved / 100.0);
  const uint32_t field = spacing ? 1423 : 1424;
  setdlgitemtext(field, text);
  (spacing ? spacingdirty_ : scaledirty_) = true;
  const bool applied = ApplyField(spacing ? TextField::kSpacing : TextField::kWidthScale, text, true);
  // Taken over even when the command did not run, so that position, spin and the text already in
  // the field agree.
  position = moved;
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(id))) spin->setpos(position);
  return applied;
}

// Stops at the first refusal, which leaves the later fields pending and lets OnKillActive keep the
// page open. Without a window there are no fields to read, which counts as success.
bool CTextPage::ApplyPendingEdits() {
  if (!exists()) return true;
  if (sizedirty_ && !ApplySize(getdlgitemtext(1418))) return false;
  if (rotationdirty_ && !ApplyField(TextField::kRotation, getdlgitemtext(1433), true)) return false;
  if (spacingdirty_ && !ApplyField(TextField::kSpacing, getdlgitemtext(1423), true)) return false;
  if (scaledirty_ && !ApplyField(TextField::kWidthScale, getdlgitemtext(1424), true)) return false;
  return true;
}

// Returns true only when a command ran. A text that does not fit is refused with a box, except an
// empty one, which is refused silently.
bool CTextPage::ApplyText(const std::string& edittext) {
  textdirty_ = false;
  if (!TextLengthFits(edittext, 3000)) {
    if (!edittext.empty()) {
      qb::desk::messagebox(this, res(22823), res(22101), qb::kBoxOk);
      if (textedit_.exists() && !refusing_) {
        // Held while the focus moves, so that the fields losing it do not apply their own values
        // in between.
        refusing_ = true;
        textedit_.setfocus();
        textedit_.SetSelection(0, -1);
        refusing_ = false;
      }
    }
    return false;
  }
  const std::string prefix = GetChangePrefix();
  if (prefix.empty()) return false;
  // The line breaks are converted before quoting, and the panel's sample below gets this converted
  // form without the quotes.
  const std::string text = TextWithNl(edittext);
  const bool ran = RunTextCommand(prefix + " text " + quoted(text), false, false, false);
  if (calcpanel_ != nullptr && calcpanel_->exists()) calcpanel_->SetSampleText(text);
  return ran;
}

// Sends the page's current bold and italic with the name, so followfont has to run first, as
// ApplyFontItem sees to. A recolor follows inside the same undo step.
bool CTextPage::ApplyTrueTypeFont(const std::string& name) {
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + TrueTypeFontPart(name, bold_, italic_), false, true, false);
}

bool CTextPage::ApplyTableFont(const std::string& name, const std::string& workspace) {
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + TableFontPart(name, workspace), false, false, false);
}

// The state flips even when no text is selected; it then holds for the next TrueType font chosen.
// Only the style is sent, which leaves the font name alone.
bool CTextPage::ToggleBold() {
  bold_ = !bold_;
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(6084)), bold_);
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + " font `" + TrueTypeStyle(bold_, italic_) + "`", false, true, false);
}

bool CTextPage::ToggleItalic() {
  italic_ = !italic_;
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(6085)), italic_);
  const std::string prefix = GetChangePrefix();
  return !prefix.empty() && RunTextCommand(prefix + " font `" + TrueTypeStyle(bold_, italic_) + "`", false, true, false);
}

bool CTextPage::ApplyColourRow(int row) {
  CDropDownListBox* list = colour_.exists() ? colour_.GetDropDownList() : nullptr;
  int usedefault = 0;
  // No choice (a cancelled CMYK dialog included) changes nothing.
  if (!PickColour(list, &colour_, this, row, &usedefault, true)) return false;
  // The default colour is sent as such and not as four numbers, so the CMYK arguments are only
  // fillers here.
  if (usedefault != 0) return ApplyColour(true, 0, 0, 0, 0);
  // A palette row leaves its colour as the list's, as the CMYK dialog does.
  int c = -1, m = -1, y = -1, k = -1;
  list->GetCurrentColor(&c, &m, &y, &k);
  return ApplyColour(false, c, m, y, k);
}

bool CTextPage::ApplyColour(bool usedefault, int c, int m, int y, int k) {
  const std::string prefix = GetChangePrefix();
  // Runs with the selection marks off, since they would cover the new colour, and has the palette
  // rebuilt.
  if (prefix.empty()) return false;
  // The pick has already put its colour on the button; a colour from the
  // CMYK dialog stays in the dialog's own conversion.
  return RunTextCommand(prefix + ColourPart(usedefault, c, m, y, k), true, false, true);
}

bool CTextPage::ApplyFontItem(int item) {
  if (!fonts_.exists() || item < 0 || item >= fonts_.getcount()) return false;
  // Must precede the command: a face that is only bold sets bold_ here, and ApplyTrueTypeFont
  // reads it.
  followfont(item);
  const std::string name = fonts_.getlbtext(item);
  if (fonts_.getitemdata(item) == CFontCombo::kTableFont) return ApplyTableFont(name, TableFontWorkspace(name));
  return ApplyTrueTypeFont(name);
}

// Handles the notices of the drop-downs, value edits and spins; the rest goes to the base class.
// For a closed drop-down lparam is the chosen row.
intptr_t CTextPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgDropDownOpened && static_cast<uint32_t>(wparam) == 1432) {
    // The palette hangs over the rotation field.
    if (qb::desk::Window* w = getdlgitem(1433)) w->showwindow(qb::kShowHide);
    if (qb::desk::Window* b = rotationedit_.exists() ? rotationedit_.GetButtonWnd() : nullptr) b->showwindow(qb::kShowHide);
    return 0;
  }
  if (message == kMsgDropDownClosed && static_cast<uint32_t>(wparam) == 1432) {
    // Shown again before the row is looked at, so the field and its button come back after a
    // cancelled choice too.
    if (qb::desk::Window* w = getdlgitem(1433)) w->showwindow(qb::kShowNormal);
    if (qb::desk::Window* b = rotationedit_.exists() ? rotationedit_.GetButtonWnd() : nullptr) b->showwindow(qb::kShowNormal);
    ApplyColourRow(static_cast<int>(lparam));
    return 0;
  }
  if (message == WM_VALUEEDIT_CHANGED) {
    const uint32_t id = static_cast<uint32_t>(wparam);
    if (id == 1433 || id == 1423 || id == 1424) {
      const bool dirty = id == 1433 ? rotationdirty_ : id == 1423 ? spacingdirty_ : scaledirty_;
      // Nothing is pending when oncommand's kill-focus case has already applied the value; the
      // dirty flag makes the first of the two notices the only one that acts.
      if (!dirty || refusing_) return 0;
      const TextField f = id == 1433 ? TextField::kRotation : id == 1423 ? TextField::kSpacing : TextField::kWidthScale;
      // 0 tells the edit that the value was taken, 2 that it was refused. Here an expression that
      // does not evaluate is refused without a box.
      return ApplyField(f, getdlgitemtext(id), false) ? 0 : 2;
    }
  }
  if (message == kMsgDropDownClosed && static_cast<uint32_t>(wparam) == 1428) {
    ApplyJustificationRow(static_cast<int>(lparam));
    return 0;
  }
  // lparam is read as a pointer below, so zero is ruled out first.
  if (message == qb::kMsgNotify && lparam != 0) {
    const auto* n = reinterpret_cast<const qb::desk::UpDownNotice*>(lparam);
    // The page keeps the spin's position itself.
    if (n->code == qb::desk::kNotifyUpDownDeltaPos && (n->id == 1425 || n->id == 1426)) {
      OnSpin(n->id, n->delta);
      // A nonzero answer stops the control from moving by itself; OnSpin has already set the
      // position, and the step would otherwise count twice.
      return 1;
    }
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

std::string TableFontWorkspace(const std::string& name) {
  CTable table;
  if (!table.Read("TBLFONT", false)) return " ";
  // Menus and entries are searched in table order and the first match wins. Items that have no
  // entry are passed over.
  for (const auto& menu : table.Menus())
    for (const auto& item : menu->Entries())
      if (const CEntry* e = item->GetEntry())
        if (e->GetLabel() == name || e->Value() == name) return e->Value();
  return std::string();
}

// An empty part or prefix stops before any command is run. justify_ changes here only once the
// command has succeeded.
bool CTextPage::ApplyJustification(int code) {
  const std::string part = JustificationPart(code);
  const std::string prefix = GetChangePrefix();
  if (part.empty() || prefix.empty() || !RunTextCommand(prefix + part, false, false, false)) return false;
  justify_ = code;
  return true;
}

bool CTextPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits are the control and the next 16 the notice: 0x0001058A is notice 1 from
  // control 0x058A, which is 1418.
  const uint32_t id = wparam & 0xFFFF, code = (wparam >> 16) & 0xFFFF;
  switch (id) {
    case 1418:
      if (code == qb::kNotifyComboSelChange && OwnerView() != nullptr) {
        auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1418));
        if (c != nullptr && c->getcursel() >= 0) {
          sizedirty_ = true;
          // A size picked from the list is applied at once, while typing only sets the flag and
          // waits for the focus to leave.
          ApplySize(c->getlbtext(c->getcursel()));
        }
      }
      if (code == qb::kNotifyComboEditChange) sizedirty_ = true;
      // Left out while refusing_ is set, because the focus is then being moved by RefuseField or
      // ApplyText and not by the user.
      if (code == qb::kNotifyComboKillFocus && sizedirty_ && !refusing_) ApplySize(getdlgitemtext(1418));
      return true;
    case 1433: case 1423: case 1424:
      if (code == qb::kNotifyEditChange) {
        (id == 1433 ? rotationdirty_ : id == 1423 ? spacingdirty_ : scaledirty_) = true;
      } else if (code == qb::kNotifyEditKillFocus && !refusing_) {
        const TextField f = id == 1433 ? TextField::kRotation : id == 1423 ? TextField::kSpacing : TextField::kWidthScale;
        // The flag is tested so that passing through an unchanged field adds no command and no
        // undo step.
        if (id == 1433 ? rotationdirty_ : id == 1423 ? spacingdirty_ : scaledirty_) ApplyField(f, getdlgitemtext(id), false);
      }
      return true;
    case 1420:
      if (code == qb::kNotifyEditChange) textdirty_ = true;
      // The text is applied on leaving its field; ApplyPendingEdits covers only the four numbers.
      if (code == qb::kNotifyEditKillFocus && textdirty_ && !refusing_) ApplyText(getdlgitemtext(1420));
      return true;
    case 1414:
      if (code == qb::kNotifyComboSelChange) ApplyFontItem(fonts_.getcursel());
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
