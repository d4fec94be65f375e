/*
 * Fills the text dialog from the tool's choices and defaults, then keeps a preview in the view in
 * step with the controls. Changes come in through oncommand and windowproc, are stored in
 * attributes_ by the Apply methods and OnFontChange, and go to the tool through copytotool before
 * OnTextChanged asks for the preview. The size and rotation are gated by pending flags, so a value
 * already taken is not evaluated again. OK reads the controls once more and runs the command from
 * the tool's copies. Both OK and Cancel clear tool_ before the tool closes the dialog, and many
 * handlers do nothing once it is null.
 */
#include "tools/paragraphtextdlg.h"

#include <cstdio>
#include <cstdlib>

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "app/cadview.h"
#include "app/menutable.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "tools/dfpagebits.h"
#include "tools/textpage.h"
#include "tools/textcommands.h"
#include "ui/common/controls/colourlist.h"
#include "ui/common/util/formatting.h"
#include "ui/param/guieditexp.h"
#include "ui/param/keypad.h"
#include "ui/param/modalkeypad.h"

namespace {

constexpr uint32_t kFont = 6034, kSize = 6035, kColour = 6036, kBold = 6037, kItalic = 6038, kPosition = 1200,
                   kRotation = 7266, kEdit = 2241, kSpell = 1004, kUpdateDefaults = 1198;

using dfpagebits::combo;

// Null when the dialog has no such item or the item is not a button.
qb::desk::Button* button(const qb::desk::Dialog* d, uint32_t id) {
  return dynamic_cast<qb::desk::Button*>(d->getdlgitem(id));
}

// The drop-down buttons are 32 x 22 pixels wherever the template put them.
void resize(qb::desk::Window* w, int width, int height) {
  const qb::winrect r = w->windowrect();
  qb::winpoint at{r.left, r.top};
  // windowrect answers in screen coordinates, but a child is moved in those of its parent, so the
  // corner is converted first. Without that the button would jump by the parent's offset on the
  // screen.
  if (qb::desk::Window* parent = w->parent()) at = parent->screentoclient(at);
  w->movewindow(at.x, at.y, width, height);
}

// The list's popup takes the list's own size.
void fit(CDropDownButton* button, CDropDownListBox* list) {
  // The size comes from the list's layout, so the rows must be in the list before this is called.
  const qb::winsize size = list->GetLayoutSize();
  if (CDropDownDlg* popup = button->GetDropDownDlg()) {
    const qb::winrect r = popup->windowrect();
    popup->movewindow(r.left, r.top, size.width, size.height);
  }
  // The list lies inside the popup, so it starts at 0, 0 there, while the popup itself keeps its
  // place on the screen.
  list->movewindow(0, 0, size.width, size.height);
}

}  // namespace

// The tool owns this dialog through a unique_ptr; tool_ is only a pointer back to it.
CParagraphTextDlg::CParagraphTextDlg(CParagraphTextTool* tool) : qb::desk::Dialog(389), tool_(tool) {}

CParagraphTextDlg::~CParagraphTextDlg() {
  // The keypad must not keep the rotation box, nor the tool behind it.
  if (MAppPads* pads = ExistingAppPads())
    if (CKeypad* keypad = pads->GetKeypad(); keypad != nullptr && keypad->GetTargetEdit() == &rotation_)
      keypad->SetTargets(nullptr, nullptr, nullptr, 0);
  // The window goes while rotation_, position_ and the other members still exist, since members
  // are destroyed after this body has run.
  if (exists()) destroywindow();
}

std::string CParagraphTextDlg::TypedText() const { return TextWithNl(getdlgitemtext(kEdit)); }

// Empty when the angle was read from the box, in which case attributes_.orient alone carries it;
// filled when SetRotationText delivered the text.
std::string CParagraphTextDlg::rotationtext() const { return keypadrotation_; }

// Sends the whole set of choices at once, whichever one changed. After OK or Cancel tool_ is null
// and this does nothing.
void CParagraphTextDlg::copytotool() {
  if (tool_ != nullptr) tool_->CopyAttributes(attributes_, TypedText(), rotationtext());
}

bool CParagraphTextDlg::oninitdialog() {
  edit_.Attach(kEdit, this);
  // A font table that cannot be read is told and leaves the system's
  // fonts only.
  if (fonts_.exists() || fonts_.subclassdlgitem(kFont, this)) InitFontCombo(this, &fonts_, true, true);
  if (qb::desk::ComboBox* sizes = combo(this, kSize)) FillTextSizeCombo(*sizes);
  const qb::colorref textcolour = tool_ != nullptr ? tool_->GetDefaultTextColour() : 0xFF0000;
  // The palette under its button; a dialog without it does not open.
  if (!colour_.exists() && colour_.subclassdlgitem(kColour, this)) {
    if (!CreateColourDropDown(this, &colour_, textcolour, false)) return false;
    FocusOnHover(&colour_, &edit_);
  } else if (CDropDownListBox* list = colour_.GetDropDownList()) {
    // A button attached earlier keeps its popup; its rows are filled again with the present
    // default colour and the popup is fitted to them.
    FillColourList(list, textcolour, nullptr, true, 0);
    fit(&colour_, list);
  }
  AttachStyleButton(boldbutton_, kBold, this, false);
  AttachStyleButton(italicbutton_, kItalic, this, true);
  if (!position_.exists() && position_.subclassdlgitem(kPosition, this)) {
    position_.SetUp(true, nullptr, 0, 0, 1024, 0xFF00FF, true);
    if (position_.CreateDropDownDlg() == 0) return false;
    resize(&position_, 32, 22);
    FocusOnHover(&position_, &edit_);
  }
  if (CDropDownListBox* list = position_.GetDropDownList()) {
    list->ResetContent();
    list->SetColumns(3);
    list->LoadImages(18, 15, 0, 1023);
    // Rows are added in code order, so a row number is also its position code. SetPosition and
    // Position depend on this when they pass a code to SetCurSel and read one from GetCurSel.
    for (int code = 0; code <= 8; ++code) list->AddItem(std::string(), code, 255);
    fit(&position_, list);
  }
  // The rotation box evaluates in the tool's view and hands the keypad's
  // finished text to the tool; the keypad serves it while the dialog is open.
  if (!rotation_.exists() && rotation_.subclassdlgitem(kRotation, this)) {
    rotation_.AttachKeypadButton(this, 0, false);
    rotation_.AttachDropButton(this);
    rotation_.CreateDropList(this);
  }
  if (rotation_.exists()) {
    if (tool_ != nullptr) rotation_.SetCadView(tool_->GetCadView());
    rotation_.SetPadMode(tool_);
    rotation_.SetKeypadMode(0);
    // Emptied first, so that filling the dialog a second time does not list the four angles twice.
    rotation_.ResetList();
    for (const char* t : {"90.0", "-90.0", "180.0", "0.0"}) rotation_.AddListString(t);
    rotation_.SizeDropList();
  }
  if (tool_ != nullptr && rotation_.exists())
    if (MAppPads* pads = GetAppPads())
      if (CKeypad* keypad = pads->GetKeypad()) {
        // The keypad is handed the address of a member of this dialog, which is why the destructor
        // has to clear its targets.
        keypad->SetValueTarget(tool_->GetCadView(), &rotation_, tool_);
        keypad->KeypadEdit().SetTextWindow(&rotation_);
      }

  const ztextpropdefaults defaults = tool_ != nullptr ? tool_->ReadDefaults() : ztextpropdefaults{};
  // Must come before the first ApplyRotation: that call sends attributes_ to the tool, and blank
  // ones would overwrite the choices the tool still holds.
  if (tool_ != nullptr) attributes_ = tool_->Attributes();
  // The controls show e, where the defaults have filled the gaps, while attributes_ keeps its
  // unset marks until a control's value is applied.
  const EffectiveTextAttributes e = EffectiveParagraph(attributes_, defaults);
  char rotation[32];
  std::snprintf(rotation, sizeof rotation, "%.1f", e.orient);
  if (rotation_.exists()) rotation_.settext(rotation);
  // ApplyRotation returns at once unless this is set. The call reads the box back, so the angle
  // becomes a definite choice with the one decimal shown: 12.34 is shown as 12.3 and stored as
  // 12.3.
  rotationpending_ = 1;
  ApplyRotation(std::string());
  if (fonts_.exists()) ShowCurrentFont(&fonts_, e.fontname);
  // The effective size is in millimetres and the box shows hundredths of an inch, each 0.254 mm:
  // 5.08 mm is shown as 20.
  dfpagebits::selectortype(combo(this, kSize), FormatValue(e.size / 0.254f, 68, 2), false);
  // Any style other than these four is a table font's workspace, for which both toggles are shown
  // released and disabled.
  const bool truetype = e.style == "TTF R" || e.style == "TTF B" || e.style == "TTF I" || e.style == "TTF BI";
  bold_ = truetype && (e.style == "TTF B" || e.style == "TTF BI") ? 1 : 0;
  italic_ = truetype && (e.style == "TTF I" || e.style == "TTF BI") ? 1 : 0;
  showstyle(truetype);
  if (e.usedefaultcolour) {
    colour_.SetIndicatorColour(textcolour);
    if (CDropDownListBox* list = colour_.GetDropDownList()) list->SetCurSel(0);
    ApplyColour(-1, -1, -1, -1, textcolour, 1);
  } else {
    colour_.SetIndicatorColour(CmykToColour(e.cmyk[0], e.cmyk[1], e.cmyk[2], e.cmyk[3]));
    // The swatch argument has no effect here: with usedefault 0 ApplyColour works the preview
    // colour out from the four ink values.
    ApplyColour(e.cmyk[0], e.cmyk[1], e.cmyk[2], e.cmyk[3], 0xFF0000, 0);
    for (int i = 0; i < 4; ++i) custom_[i] = e.cmyk[i];
    if (CDropDownListBox* list = colour_.GetDropDownList()) {
      list->SetCurSel(list->FindColor(e.cmyk[0], e.cmyk[1], e.cmyk[2], e.cmyk[3]));
      // Keeps the four values in the list beside the selected row, where GetCurrentColor finds
      // them later.
      list->SetCurrentColor(e.cmyk[0], e.cmyk[1], e.cmyk[2], e.cmyk[3]);
    }
  }
  copytotool();
  // Only the button and its list change here. attributes_.position stays unset if it was, until a
  // position is picked or OK reads the list.
  SetPosition(e.position);
  // Tab goes through the choices in the order they are read.
  QWidget* previous = nullptr;
  for (uint32_t id : {kFont, kSize, kBold, kItalic, kRotation, kEdit, 1u, 2u}) {
    qb::desk::Window* w = getdlgitem(id);
    QWidget* q = w != nullptr ? w->widget() : nullptr;
    // A missing control leaves previous as it was, so the Tab chain joins across the gap.
    if (q == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, q);
    previous = q;
  }
  // OK and Cancel close up to the right edge where the hidden Spell button
  // ended.
  qb::desk::Window* spell = getdlgitem(kSpell);
  qb::desk::Window* cancel = getdlgitem(2);
  if (spell != nullptr && cancel != nullptr) {
    // One shift serves both buttons, which keeps the gap between them. With Spell ending at 400
    // and Cancel at 320 both move 80 to the right; once they are there the difference is 0 and
    // another run moves nothing.
    const int shift = spell->windowrect().right - cancel->windowrect().right;
    for (uint32_t id : {1u, 2u})
      if (qb::desk::Window* b = getdlgitem(id)) {
        const qb::winrect r = b->windowrect();
        const qb::winpoint at = screentoclient({r.left, r.top});
        b->movewindow(at.x + shift, at.y, r.right - r.left, r.bottom - r.top);
      }
  }
  // The edit has no spelling service: Spell is off as well as hidden.
  if (qb::desk::Window* w = getdlgitem(kSpell)) w->enablewindow(false);
  for (uint32_t id : {kSpell, kUpdateDefaults})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  // Until now ApplyRotation made no preview and the activate and show messages left the tool
  // alone, because the controls were only partly filled.
  initialised_ = true;
  if (qb::desk::Window* edit = getdlgitem(kEdit)) edit->setfocus();
  return false;
}

// A disabled toggle is drawn released whatever its flag says; bold_ and italic_ themselves are not
// changed.
void CParagraphTextDlg::showstyle(bool enabled) {
  for (auto [id, on] : {std::pair{kBold, bold_}, std::pair{kItalic, italic_}})
    if (qb::desk::Button* b = button(this, id)) {
      ShowStylePushed(b, on != 0 && enabled);
      b->enablewindow(enabled);
    }
}

// Selects the refused size, so that the next typing replaces it.
void CParagraphTextDlg::selectsizetext() {
  qb::desk::ComboBox* sizes = combo(this, kSize);
  if (sizes == nullptr) return;
  if (auto* q = qobject_cast<QComboBox*>(sizes->widget()); q != nullptr && q->lineEdit() != nullptr)
    q->lineEdit()->selectAll();
  sizes->setfocus();
}

intptr_t CParagraphTextDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_VALUEEDIT_CHANGED && static_cast<uint32_t>(wparam) == kRotation) {
    rotationpending_ = 1;
    ApplyRotation(std::string());
    return 0;
  }
  // wparam names the button and lparam the chosen row. A negative row changes nothing, but the
  // focus still returns to the text.
  if (message == kMsgDropDownClosed) {
    const int row = static_cast<int>(lparam);
    if (static_cast<uint32_t>(wparam) == kColour && row >= 0) {
      ApplyColourRow(row);
    } else if (static_cast<uint32_t>(wparam) == kPosition && row >= 0) {
      CDropDownListBox* list = position_.GetDropDownList();
      const int code = list != nullptr && row < list->GetCount() ? static_cast<int>(list->GetItemData(row)) : row;
      SetPosition(code);
      invalidate(true);
      // SetPosition only updates what is shown, so the choice is stored separately before it goes
      // to the tool.
      attributes_.position = code;
      copytotool();
      ApplyAndPreview();
    }
    if (qb::desk::Window* e = getdlgitem(kEdit)) e->setfocus();
    return 0;
  }
  switch (message) {
    case qb::kMsgActivate:
      // Back in the dialog the preview follows what was typed; leaving it
      // hands the tool the text for the next click in the view.
      if (tool_ != nullptr && initialised_) {
        if ((wparam & 0xFFFF) != 0) {
          tool_->EraseRubberBand();
          OnTextChanged();
        } else {
          copytotool();
          tool_->SetText(TypedText());
        }
      }
      break;
    case qb::kMsgShowWindow: {
      // The base class shows the window first, since a hidden window cannot take the focus.
      const intptr_t r = qb::desk::Dialog::windowproc(message, wparam, lparam);
      if (wparam != 0 && initialised_) {
        if (qb::desk::Window* edit = getdlgitem(kEdit)) edit->setfocus();
        if (tool_ != nullptr) tool_->SetText(TypedText());
      }
      return r;
    }
    case qb::kMsgMouseMove:
      if (tool_ != nullptr) tool_->EraseRubberBand();
      break;
    default: break;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CParagraphTextDlg::SetPosition(int code) {
  // Codes outside 0 to 8 become 8, the same rule as ParagraphPositionWord. This includes
  // kUnsetTextCode, which is negative as a signed number.
  if (code < 0 || code > 8) code = 8;
  if (!position_.exists()) return;
  // The button's picture number is 1024 plus the code, so code 4 shows picture 1028.
  position_.SetUp(true, nullptr, 0, 0, 1024 + static_cast<uint32_t>(code), 0xFF00FF, true);
  if (CDropDownListBox* list = position_.GetDropDownList()) list->SetCurSel(code);
  position_.invalidate(true);
}

// -1 when there is no list, which onok takes as no choice. The cast is there because
// GetDropDownList is not a const method.
int CParagraphTextDlg::Position() const {
  CDropDownListBox* list = const_cast<CDropDownButton&>(position_).GetDropDownList();
  return list != nullptr ? list->GetCurSel() : -1;
}

void CParagraphTextDlg::ApplyAndPreview() {
  if (tool_ == nullptr) return;
  // Copied here although OnTextChanged copies again: that method stops early when the text fails
  // its length check, and the new choice must reach the tool even then.
  copytotool();
  tool_->SetText(TypedText());
  OnTextChanged();
}

void CParagraphTextDlg::OnTextChanged() {
  if (tool_ == nullptr) return;
  // A text that fails the check leaves the tool's text and its last preview as they are.
  if (!edit_.CheckTextLength(this, 3000)) return;
  tool_->EraseRubberBand();
  copytotool();
  tool_->SetText(TypedText());
  tool_->Preview(TypedText());
}

void CParagraphTextDlg::ApplyStyle() {
  const qb::desk::Button* b = button(this, kBold);
  const qb::desk::Button* i = button(this, kItalic);
  // Disabled toggles mean a table font, whose style field holds its workspace and must not be
  // replaced by a TrueType style.
  if (b != nullptr && i != nullptr && b->isenabled() && i->isenabled())
    attributes_.style = TrueTypeStyle(bold_ != 0, italic_ != 0);
  copytotool();
}

// For the default colour the four inks are passed as -1 and swatch is the preview colour;
// otherwise swatch is ignored and the inks are converted.
void CParagraphTextDlg::ApplyColour(int c, int m, int y, int k, qb::colorref swatch, int usedefault) {
  attributes_.usedefaultcolour = usedefault & 0xFF;
  attributes_.cyan = c, attributes_.magenta = m, attributes_.yellow = y, attributes_.black = k;
  copytotool();
  if (tool_ != nullptr) tool_->SetPreviewColour(usedefault != 0 ? swatch : CmykToColour(c, m, y, k));
}

void CParagraphTextDlg::ApplyColourRow(int row) {
  CDropDownListBox* list = colour_.exists() ? colour_.GetDropDownList() : nullptr;
  int usedefault = 0;
  // When no colour comes back from the pick, the stored colour and the preview stay as they were.
  if (!PickColour(list, &colour_, this, row, &usedefault, true)) return;
  int c[4] = {-1, -1, -1, -1};
  qb::colorref swatch = 0xFF0000;
  if (usedefault != 0) {
    swatch = static_cast<qb::colorref>(list->GetItemData(0));
  } else {
    // A palette colour or the dialog's: the list keeps it as its colour.
    list->GetCurrentColor(&c[0], &c[1], &c[2], &c[3]);
    // Row 0 is the default colour, rows 1 to kColourTableSize are the palette, and the row after
    // them is the mixed colour, which custom_ remembers.
    if (row == 1 + kColourTableSize)
      for (int i = 0; i < 4; ++i) custom_[i] = c[i];
    // A mixed colour leaves no row selected. onok skips its colour block for a negative row, so
    // the inks stored by ApplyColour survive.
    list->SetCurSel(row == 1 + kColourTableSize ? -1 : row);
  }
  if (usedefault != 0) list->SetCurSel(0);
  ApplyColour(c[0], c[1], c[2], c[3], swatch, usedefault);
  ApplyAndPreview();
}

bool CParagraphTextDlg::ApplySize(const std::string& given) {
  if (sizepending_ == 0) return true;
  // Cleared before the message box can open: the box takes the focus from the size control, and
  // the kill-focus notice would otherwise evaluate the same text again.
  sizepending_ = 0;
  const std::string text = given.empty() ? getdlgitemtext(kSize) : given;
  // An emptied box is no error; the size chosen before stays in force.
  if (text.empty()) return true;
  int failed = 0;
  CCadView* view = tool_ != nullptr ? tool_->GetCadView() : nullptr;
  const float value = view != nullptr ? view->EvaluateReal(text, &failed) : static_cast<float>(std::atof(text.c_str()));
  clearmsg();
  // An expression that cannot be evaluated has its own message; a value outside the range, such as
  // 850, gets the one from ParagraphSizeCheck.
  const uint32_t refused = failed != 0 ? 21466 : ParagraphSizeCheck(value);
  if (refused != 0) {
    ShowAppMessageBoxById(refused, qb::kBoxOk | qb::kBoxIconWarning, handle());
    selectsizetext();
    // Pending again, so the refused text is checked anew when the box next loses the focus.
    sizepending_ = 1;
    return false;
  }
  attributes_.size = value;
  copytotool();
  ApplyAndPreview();
  return true;
}

// An empty argument means that the box is to be read; any other text is taken as a plain number.
// On failure the old angle stays and the flag remains set, which is how onok knows to stop.
bool CParagraphTextDlg::ApplyRotation(const std::string& given) {
  if (rotationpending_ == 0) return true;
  if (tool_ != nullptr) tool_->EraseRubberBand();
  float value = 0.0f;
  if (given.empty()) {
    int failed = 0;
    CCadView* view = tool_ != nullptr ? tool_->GetCadView() : nullptr;
    const std::string text = rotation_.exists() ? rotation_.text() : getdlgitemtext(kRotation);
    // Without a view only a leading number counts: atof reads "45*2" as 45.
    value = view != nullptr ? view->EvaluateReal(text, &failed) : static_cast<float>(std::atof(text.c_str()));
    clearmsg();
    if (failed != 0) {
      rotationmarked_ = true;
      if (rotation_.exists()) {
        rotation_.setfocus();
        rotation_.setsel(0, -1);
      }
      return false;
    }
  } else {
    value = static_cast<float>(std::atof(given.c_str()));
  }
  rotationmarked_ = false;
  attributes_.orient = value;
  // An angle read from the box empties any earlier keypad text, which would otherwise still reach
  // the tool as the rotation.
  keypadrotation_ = given;
  if (tool_ != nullptr) tool_->CopyAttributes(attributes_, TypedText(), given);
  rotationpending_ = 0;
  if (initialised_) ApplyAndPreview();
  return true;
}

// Takes a finished rotation text and keeps it as written beside its value, so that the tool can
// put the text itself into the command.
void CParagraphTextDlg::SetRotationText(const std::string& text) {
  if (rotation_.exists()) rotation_.settext(text);
  // Set after settext: if the box answers with a change message, ApplyRotation empties
  // keypadrotation_, and this line restores it.
  keypadrotation_ = text;
  int failed = 0;
  CCadView* view = tool_ != nullptr ? tool_->GetCadView() : nullptr;
  const float value = view != nullptr ? view->EvaluateReal(text, &failed) : static_cast<float>(std::atof(text.c_str()));
  clearmsg();
  // A text that cannot be evaluated leaves the previous angle in place.
  if (failed == 0) attributes_.orient = value;
  copytotool();
  rotationpending_ = 0;
  ApplyAndPreview();
  if (qb::desk::Window* prompt = GetKeypadPromptEdit(); prompt != nullptr && prompt->exists() && prompt->isvisible())
    prompt->settext(text);
}

void CParagraphTextDlg::OnFontChange() {
  if (tool_ != nullptr) tool_->EraseRubberBand();
  const int selected = fonts_.exists() ? fonts_.getcursel() : -1;
  qb::desk::Button* b = button(this, kBold);
  qb::desk::Button* i = button(this, kItalic);
  // The toggles follow the faces the family has: a table font has none,
  // a family of one styled face keeps that face pressed.
  if (selected >= 0) {
    OnFontSelected(&fonts_, b, i, nullptr);
    // OnFontSelected may change the toggles to suit the family, so the flags are read back from
    // the buttons; ApplyStyle below builds the style from them.
    bold_ = b != nullptr && b->getcheck() == qb::kChecked ? 1 : 0;
    italic_ = i != nullptr && i->getcheck() == qb::kChecked ? 1 : 0;
  }
  if (selected < 0) return;
  if (fonts_.getitemdata(selected) == CFontCombo::kTableFont) {
    attributes_.fontname = fonts_.getlbtext(selected);
    const std::string workspace = TableFontWorkspace(attributes_.fontname);
    // At most 20 characters of the workspace name are kept, and an empty name leaves the style
    // unchanged.
    if (!workspace.empty()) attributes_.style = workspace.substr(0, 20);
  } else {
    const ztruetype_tag* face = fonts_.FontAt(selected);
    attributes_.fontname = face != nullptr ? face->name : fonts_.getlbtext(selected);
    // Depends on OnFontSelected having run, as ApplyStyle looks at whether the toggles are
    // enabled.
    ApplyStyle();
  }
  copytotool();
  ApplyAndPreview();
}

// The low 16 bits of wparam are the control's id and the high 16 bits its notification code.
bool CParagraphTextDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  qb::desk::ComboBox* box = combo(this, id);
  const int selected = box != nullptr ? box->getcursel() : -1;
  switch (id) {
    case kFont:
      if (code == qb::kNotifyComboSelChange) return OnFontChange(), true;
      break;
    case kSize:
      if (code == qb::kNotifyComboSelChange && selected >= 0) {
        sizepending_ = 1;
        if (tool_ != nullptr) tool_->EraseRubberBand();
        ApplySize(box->getlbtext(selected));
        // A size picked from the list is settled here, so the kill-focus notice that follows does
        // not evaluate it again.
        sizepending_ = 0;
        if (tool_ != nullptr) tool_->SetText(TypedText());
        return true;
      }
      // Typing only marks the size. It is evaluated when the box loses the focus, so a half-typed
      // number brings up no message.
      if (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange) return sizepending_ = 1, true;
      if (code == qb::kNotifyComboKillFocus) {
        if (tool_ != nullptr) tool_->EraseRubberBand();
        return ApplySize(std::string()), true;
      }
      break;
    case kBold:
    case kItalic:
      if (code == qb::kNotifyButtonClicked) {
        int& flag = id == kBold ? bold_ : italic_;
        flag = flag != 0 ? 0 : 1;
        ShowStylePushed(button(this, id), flag != 0);
        ApplyStyle();
        ApplyAndPreview();
        return true;
      }
      break;
    case kEdit:
      if (code == qb::kNotifyEditChange) return OnTextChanged(), true;
      break;
    default: break;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

// Any early return before the preview is removed leaves the dialog open with tool_ still set, so
// the user can correct the entry and press OK again.
void CParagraphTextDlg::onok() {
  // An empty text keeps the dialog and the last preview silently.
  if (!edit_.CheckTextLength(this, 3000)) return;
  // The rotation box's own check: a text it cannot evaluate is told there.
  if (rotation_.exists()) {
    int error = 0;
    // A box with unapplied typing must be marked pending, or the ApplyRotation call below would
    // return at once with the old angle.
    if (rotation_.GetDirty() != 0) rotationpending_ = 1;
    rotation_.GetValue(&error);
    if (error != 0) return;
  }
  if (rotationpending_ != 0 && !ApplyRotation(std::string())) return;
  sizepending_ = 1;
  ApplySize(std::string());
  if (fonts_.exists() && fonts_.getcursel() >= 0) OnFontChange();
  ApplyStyle();
  // The position shown is stored even if it was never picked, so the command gets an explicit one.
  if (Position() >= 0) attributes_.position = Position();
  CDropDownListBox* colours = colour_.exists() ? colour_.GetDropDownList() : nullptr;
  if (colours != nullptr && colours->GetCurSel() >= 0) {
    int index = -1;
    const ColourRow kind = ClassifyColourRow(colours->GetCurSel(), true, &index);
    if (kind == ColourRow::kDefault) {
      attributes_.usedefaultcolour = 1;
      attributes_.cyan = attributes_.magenta = attributes_.yellow = attributes_.black = -1;
    } else if (kind == ColourRow::kTable || kind == ColourRow::kCustom) {
      int t[4];
      if (kind == ColourRow::kTable) {
        const auto& e = colours->Table()[static_cast<size_t>(index)];
        t[0] = e.c, t[1] = e.m, t[2] = e.y, t[3] = e.k;
      } else {
        colours->GetCurrentColor(&t[0], &t[1], &t[2], &t[3]);
      }
      attributes_.usedefaultcolour = 0;
      attributes_.cyan = t[0], attributes_.magenta = t[1], attributes_.yellow = t[2], attributes_.black = t[3];
    }
  }
  CParagraphTextTool* tool = tool_;
  if (tool == nullptr) return;
  tool->RemovePreview(true);
  // RunTextCommand takes no arguments and works from what the tool holds, so the choices and the
  // text have to be copied first.
  copytotool();
  tool->SetText(TypedText());
  tool->RunTextCommand();
  // Closing can send activate and show messages to this dialog; with tool_ null their handlers no
  // longer copy or preview. The local pointer makes the last call, and no member is used after it
  // because the tool owns this object.
  tool_ = nullptr;
  tool->CloseDialog();
}

// Choices already sent to the tool by earlier previews are not taken back here; only the preview
// is removed.
void CParagraphTextDlg::oncancel() {
  CParagraphTextTool* tool = tool_;
  if (tool == nullptr) return;
  tool->RemovePreview(true);
  tool_ = nullptr;
  tool->CloseDialog();
}
