/*
 * Shows the properties of the selected 3D dimensions and sends each change when it is chosen or
 * its field is left. Refresh reads one zdimrec3d into the controls; the handlers reached from
 * windowproc fill a zeroed record with one property and its flag in same, and Send passes it to
 * the core and redraws the views. The flags are 0 font, 1 size, 2 format, 3 decimals, 4 text
 * position, 5 arrow size, 6 arrow width, 7 thickness, 8 auto rotation and 9 text. Typed values
 * wait behind the edited flags until focus leaves, and an invalid size holds up closing through
 * CanClose.
 */
#include "3d/frontend/dimprop3d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QLineEdit>

#include "3d/frontend/proppages3d.h"
#include "3d/frontend/view3d.h"
#include "3d/render/dims3d.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/menutable.h"
#include "app/menutablewarn.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "iface/select3d.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

constexpr const char* kFontTable = "TBLFONT";
// The size is kept in world units and shown in points.
constexpr float kPointUnit = 0.254f;
// The style entries with their keys, in the order a family with a regular
// face lists them.
struct stylekey {
  // text is the resource id of the shown name, key the string stored in fontweight, and code the
  // number given to ApplyFont. The codes do not follow the row order: the second row has code 3
  // and the third code 2.
  uint32_t text;
  const char* key;
  int code;
};
constexpr stylekey kStyles[] = {{22346, "TTF R", 1}, {22347, "TTF I", 3}, {22348, "TTF B", 2}, {22349, "TTF BI", 4}};
// Runs parallel to kFormatLetters: a button's index is also its letter's index and the value of
// formatIndex, so both lists must keep the same order.
constexpr uint32_t kFormatButtons[] = {C3DDimProp::kDecimal, C3DDimProp::kSmallFraction, C3DDimProp::kLargeFraction,
                                       C3DDimProp::kSixteenths};
constexpr char kFormatLetters[] = {'D', 'Q', 'F', 'S'};
// Bytes the core keeps of a dimension text and of one Enter's text.
constexpr size_t kTextLimit = 131, kEnterLimit = 81;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

qb::desk::ComboBox* combo(const qb::desk::Dialog* d, uint32_t id) {
  return dynamic_cast<qb::desk::ComboBox*>(d->getdlgitem(id));
}

// An unknown code gives an empty string, which ApplyFont stores as NONE.
std::string stylekeyof(int code) {
  for (const stylekey& s : kStyles)
    if (s.code == code) return s.key;
  return std::string();
}

// The text cut to at most limit bytes at a whole character.
std::string cuttext(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t n = 0;
  // Steps over whole characters, so a multibyte one is never split. With limit 5, four single-byte
  // characters followed by a two-byte one are cut to 4 bytes, because 4 + 2 passes the limit. A
  // step of 0 ends the loop, which could not advance otherwise.
  while (n < limit) {
    const size_t step = qb::charlen(text.data() + n, text.data() + text.size());
    if (step == 0 || n + step > limit) break;
    n += step;
  }
  return text.substr(0, n);
}

// A whole decimal number, or false.
bool decimalinteger(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol skips leading blanks and takes a sign, but the end test refuses anything after the
  // digits: " 3" and "-3" pass, "3 " and "3.5" do not. The range is left to the caller, and out is
  // written only on success.
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

std::string GetTableFontKey(const std::string& face) {
  CTable table;
  // An unreadable table, an unknown face and an entry with an empty key all give NONE, so the
  // caller always gets a key it can store.
  if (!table.Read(kFontTable, false)) return "NONE";
  const CMenuEntry* m = table.FindEntry(face);
  const CEntry* e = m != nullptr ? m->GetEntry() : nullptr;
  if (e == nullptr || e->GetKey().empty()) return "NONE";
  return e->GetKey();
}

// Enter in the text edit marks a line end and keeps the text pending; only
// leaving the edit sends it.
void C3DDimProp::WatchTextEdit() {
  qb::desk::Window* w = getdlgitem(kText);
  auto* e = w != nullptr ? qobject_cast<QLineEdit*>(w->widget()) : nullptr;
  if (e == nullptr) return;
  // Told here once, not by the platform's notice too.
  if (auto* own = dynamic_cast<qb::desk::Edit*>(w)) own->setkillfocusnotice(false);
  const qb::windowid me = handle(), edit = w->handle();
  // The lambdas hold window ids instead of the page pointer and look the page up when they run, so
  // a page that has gone is not touched. The edit is the context object, so the connections end
  // with it.
  QObject::connect(e, &QLineEdit::returnPressed, e, [me] {
    if (auto* page = dynamic_cast<C3DDimProp*>(qb::desk::Window::fromhandle(me))) page->OnTextEnterReleased();
  });
  QObject::connect(e, &QLineEdit::editingFinished, e, [me, edit, e] {
    // Qt emits editingFinished for Return as well as for lost focus. After Return the edit still
    // has the focus, and stopping here keeps the text pending instead of sending it.
    if (e->hasFocus()) return;
    if (qb::desk::Window* d = qb::desk::Window::fromhandle(me))
      d->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(kText), static_cast<int>(qb::kNotifyEditKillFocus)),
                     static_cast<intptr_t>(edit));
  });
}

C3DView* C3DDimProp::GetView() const { return sheet_ != nullptr ? Live3DView(sheet_->View()) : nullptr; }

bool C3DDimProp::oninitdialog() {
  TellOnLeave(this, kDecimals);
  WatchTextEdit();
  // The font list has to be complete before ListFonts copies it into the combo, and all the combos
  // must be filled before Refresh, which selects entries by searching them. A font table that
  // fails to load is reported, but the page still opens.
  fonts_.ClearFonts();
  EnumTrueTypeFonts(&fonts_);
  int error = 0;
  if (!fonts_.LoadTable(kFontTable, std::string(), 0, &error)) {
    ShowMessageBox(res(21643) + " - " + kFontTable + "\n" + TableFileErrorText(error), res(21644), qb::kBoxOk,
                   handle());
    clearmsg();
  }
  ListFonts();
  if (qb::desk::ComboBox* sizes = combo(this, kSize)) FillTextSizeCombo(*sizes);
  // The entries are pictures: an entry's value is its index.
  struct pictures {
    CPictureComboBox* combo;
    uint32_t id;
    int count;
  };
  for (const pictures& p : {pictures{&thickness_, kThickness, 5}, pictures{&arrowsize_, kArrowSize, 5},
                            pictures{&arrowwidth_, kArrowWidth, 5}, pictures{&textpos_, kTextPos, 2}}) {
    // A combo already attached by an earlier call is not subclassed again, only refilled; one that
    // cannot be attached is skipped.
    if (!p.combo->exists() && !p.combo->subclassdlgitem(p.id, this)) continue;
    p.combo->resetcontent();
    for (int i = 0; i < p.count; ++i) p.combo->AddItem(i);
  }
  Refresh();
  return false;
}

void C3DDimProp::ListFonts() {
  qb::desk::ComboBox* c = combo(this, kFont);
  if (c == nullptr) return;
  c->resetcontent();
  const auto& families = fonts_.TrueTypeFonts();
  // The item data is the family's position plus 1, which leaves 0 free to mean no entry.
  // FillStyleList and OnFontChosen subtract the 1 again, so fonts_ and this combo must be refilled
  // together.
  for (size_t i = 0; i < families.size(); ++i) c->setitemdata(c->addstring(families[i]->name), i + 1);
  // Table fonts are listed only under code page 1252. They share the marker kTableFont instead of
  // a position, since they have no TrueType record behind them.
  if (FontComboCodePage() == 1252)
    for (const std::string& name : fonts_.TableFonts()) c->setitemdata(c->addstring(name), CFontCombo::kTableFont);
}

void C3DDimProp::FillStyleList(int fontindex) {
  qb::desk::ComboBox* fonts = combo(this, kFont);
  qb::desk::ComboBox* styles = combo(this, kStyle);
  if (fonts == nullptr || styles == nullptr) return;
  styles->resetcontent();
  const uintptr_t data = fontindex >= 0 ? fonts->getitemdata(fontindex) : 0;
  // No choice, a table font or a position beyond the family list leaves the style list empty.
  if (data == 0 || data == CFontCombo::kTableFont || data > fonts_.TrueTypeFonts().size()) return;
  const ztruetype_tag& f = *fonts_.TrueTypeFonts()[data - 1];
  std::vector<uint32_t> texts;
  // A family with a regular face offers all four styles, one starting at bold offers bold and bold
  // italic, and one with only an italic face offers italic and bold italic. The first entry is
  // preselected, and OnFontChosen sends the matching code.
  if (f.anystyle != 0) texts = {22346, 22347, 22348, 22349};
  else if (f.boldface != 0) texts = {22348, 22349};
  else if (f.italicface != 0) texts = {22347, 22349};
  for (uint32_t t : texts) styles->addstring(res(t));
  if (!texts.empty()) styles->setcursel(0);
}

void C3DDimProp::Refresh() {
  C3DView* v = GetView();
  if (v == nullptr || !exists()) return;
  zdoc_tag* doc = v->GetZDoc();
  const bool none = i3dDimSelIsEmpty(doc) != 0;
  clearmsg();
  // With no dimension selected the controls keep what they last showed.
  if (none) return;
  zdimrec3d r{};
  iget3dDimProperties(doc, &r);
  clearmsg();
  qb::desk::ComboBox* fonts = combo(this, kFont);
  qb::desk::ComboBox* styles = combo(this, kStyle);
  if (fonts != nullptr && styles != nullptr) {
    fonts->setcursel(-1);
    styles->resetcontent();
    // On reading, a flag of 0 means there is no single value to show, and the control is left
    // blank or without a selection.
    if (r.same[0] != 0) {
      faceText = qb::toutf8(std::string(r.fontname, strnlen(r.fontname, sizeof r.fontname)));
      int at = -1;
      // Compares only the beginning of each entry, because ApplyFont cuts a long name to the size
      // of fontname and the stored name may then be shorter than the listed one. An empty name
      // selects nothing.
      for (int i = 0; i < fonts->getcount() && at < 0 && !faceText.empty(); ++i)
        if (fonts->getlbtext(i).rfind(faceText, 0) == 0) at = i;
      fonts->setcursel(at);
      FillStyleList(at);
      const std::string key(r.fontweight, strnlen(r.fontweight, sizeof r.fontweight));
      int style = -1;
      for (const stylekey& s : kStyles)
        if (key == s.key) style = styles->findstringexact(-1, res(s.text));
      // Replaces the first entry preselected by FillStyleList: a stored key that matches no listed
      // style must show as no selection.
      styles->setcursel(style >= 0 ? style : -1);
    }
  }
  if (qb::desk::ComboBox* sizes = combo(this, kSize)) {
    sizes->setcursel(-1);
    setdlgitemtext(kSize, "");
    if (r.same[1] != 0) {
      // World units become points here: a stored 3.048 divided by 0.254 is looked up as 12. A size
      // that is not in the list is written into the edit field instead.
      const std::string shown = FormatValue(r.size / kPointUnit, 'D', 2);
      int at = -1;
      for (int i = 0; i < sizes->getcount() && at < 0; ++i)
        if (sizes->getlbtext(i).rfind(shown, 0) == 0) at = i;
      if (at >= 0) sizes->setcursel(at);
      else setdlgitemtext(kSize, shown);
    }
  }
  // Each row gives the control, its index in same, the entry to select and the valid range.
  // Thickness and the arrow values are stored from 1 and listed from 0, so width 3 selects entry
  // 2, while the text position is stored as listed. A value out of range selects nothing.
  const struct {
    uint32_t id;
    int flag, value, first, last;
  } pictures[] = {{kThickness, 7, r.width - 1, 0, 4},
                  {kArrowSize, 5, r.hsize - 1, 0, 4},
                  {kArrowWidth, 6, r.hwidth - 1, 0, 4},
                  {kTextPos, 4, r.postyp, 0, 1}};
  for (const auto& p : pictures)
    if (qb::desk::ComboBox* c = combo(this, p.id))
      c->setcursel(r.same[p.flag] != 0 && p.value >= p.first && p.value <= p.last ? p.value : -1);
  formatIndex = -1;
  if (r.same[2] != 0) {
    const char letter = static_cast<char>(r.format & 0xFF);
    // Only the low byte holds the letter. Any letter other than D, Q or F selects the fourth
    // button, just as ApplyFormat sends S for any index outside 0 to 2.
    formatIndex = letter == 'D' ? 0 : letter == 'Q' ? 1 : letter == 'F' ? 2 : 3;
  }
  setdlgitemtext(kDecimals, r.same[3] != 0 ? std::to_string(r.ndec) : std::string());
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kSpin))) spin->setrange(0, 6);
  textValue = r.same[9] != 0 ? qb::toutf8(std::string(r.text, strnlen(r.text, sizeof r.text))) : std::string();
  setdlgitemtext(kText, textValue);
  autoRotate = r.same[8] != 0 && r.autor != 0;
  // Cleared after the fields are filled, so that change notices raised by the filling do not count
  // as the user's edits.
  sizeEdited = textEdited = decimalsEdited = false;
  sizeValid = true;
  if (CCadApp* app = GetCadApp()) setdlgitemtext(kSixteenths, res(app->IsTwentieths() != 0 ? 23617 : 23616));
  ShowFormatButtons();
  checkdlgbutton(kAutoRotate, autoRotate ? 1 : 0);
}

// A formatIndex of -1 unchecks all four buttons, which is how differing formats are shown.
void C3DDimProp::ShowFormatButtons() {
  for (int i = 0; i < 4; ++i) checkdlgbutton(kFormatButtons[i], formatIndex == i ? 1 : 0);
}

int C3DDimProp::FormatIndexOfButtons() const {
  for (int i = 0; i < 4; ++i)
    if (isdlgbuttonchecked(kFormatButtons[i]) != 0) return i;
  return -1;
}

void C3DDimProp::Send(zdimrec3d& r) {
  C3DView* v = GetView();
  if (v == nullptr) return;
  // The record should carry only the flags of values meant to change; the rest of it is zero. The
  // document is marked modified and redrawn after each call.
  iset3dDimProperties(v->GetZDoc(), &r);
  clearmsg();
  if (CKMDoc* d = v->GetDocument()) {
    d->setmodified(true);
    d->updateallviews(nullptr, 0, nullptr);
  }
}

bool C3DDimProp::ValidateSize(const std::string& text, float* out, bool messages) {
  C3DView* v = GetView();
  int failed = 0;
  // The text may be an expression; with a view it is evaluated against the document. The value is
  // in points and must lie from 1 to 800, limits included. sizeValid records the outcome for
  // CanClose and ValidateAndApply.
  const float value = v != nullptr ? EvalRealExpr(v->GetZDoc(), v->GetZView(), text, &failed) : EvalReal(text, &failed);
  clearmsg();
  if (out != nullptr) *out = value;
  if (failed != 0 || !std::isfinite(value)) {
    sizeValid = false;
    if (messages) ShowMessage(res(21466), res(21466));
    return false;
  }
  if (value < 1.0f || value > 800.0f) {
    sizeValid = false;
    ShowMessage(res(21711), res(21712));
    return false;
  }
  sizeValid = true;
  return true;
}

void C3DDimProp::ShowMessage(const std::string& text, const std::string& caption) {
  // The sheet stays on top of the main window; the box must not sit under it.
  qb::desk::Window* sheet = sheet_ != nullptr ? static_cast<qb::desk::Window*>(sheet_) : nullptr;
  const bool ontop = sheet != nullptr && sheet->exists() && sheet->istopmost();
  if (ontop) SetTopmost(sheet, false);
  ShowMessageBox(text, caption, qb::kBoxOk | qb::kBoxIconInformation, handle());
  // Restored only if the sheet was topmost before, so the box leaves the sheet's state as it found
  // it.
  if (ontop) SetTopmost(sheet, true);
}

void C3DDimProp::ApplySize(const std::string& text) {
  float value = 0;
  if (ValidateSize(text, &value, true)) {
    zdimrec3d r{};
    // Points become world units: 10 points are stored as 2.54.
    r.size = value * kPointUnit;
    r.same[1] = 1;
    Send(r);
    return;
  }
  // After a refused size the focus goes back to the combo and the edited flag is set again, so
  // that leaving it once more repeats the check.
  if (qb::desk::Window* w = getdlgitem(kSize)) w->setfocus();
  sizeEdited = true;
}

void C3DDimProp::OnSizeLeft() {
  if (!sizeEdited) return;
  // Cleared before ApplySize, whose message box can take the focus and bring another leave notice;
  // the nested call then returns at once instead of checking twice.
  sizeEdited = false;
  const std::string text = getdlgitemtext(kSize);
  if (!text.empty()) ApplySize(text);
}

bool C3DDimProp::CanClose() {
  if (!exists() && GetView() != nullptr) return true;
  // Starts from true so that the answer reflects only the pending edit checked by OnSizeLeft. With
  // nothing pending, or an empty field, the page may close.
  sizeValid = true;
  OnSizeLeft();
  return sizeValid;
}

bool C3DDimProp::ValidateAndApply() {
  C3DSheetPages* pages = Get3DSheetPages();
  if (pages != nullptr && !pages->MayClose()) return false;
  // sizeValid must be read before CanClose, which sets it to true at its start and would hide an
  // earlier failure.
  if (!sizeValid || !CanClose()) return false;
  return pages == nullptr || pages->AcceptOK();
}

void C3DDimProp::ApplyFormat(int index) {
  zdimrec3d r{};
  r.format = static_cast<int16_t>(index >= 0 && index < 3 ? kFormatLetters[index] : 'S');
  r.same[2] = 1;
  Send(r);
}

void C3DDimProp::ApplyFont(const std::string& face, int style) {
  zdimrec3d r{};
  // The core keeps its names in its own code page.
  const std::string name = cuttext(qb::fromutf8(face), sizeof r.fontname - 1);
  std::memcpy(r.fontname, name.data(), name.size());
  // A table style takes its key from the font table, any other from kStyles, so code 4 is stored
  // as TTF BI.
  const std::string key = style == kTableStyle ? GetTableFontKey(face) : stylekeyof(style);
  const std::string stored = cuttext(qb::fromutf8(key.empty() ? "NONE" : key), sizeof r.fontweight - 1);
  std::memcpy(r.fontweight, stored.data(), stored.size());
  r.same[0] = 1;
  Send(r);
}

void C3DDimProp::ApplyText(const std::string& text) {
  zdimrec3d r{};
  const std::string kept = cuttext(qb::fromutf8(text), kTextLimit);
  // The copy adds no terminator; the bytes after the text are zero from the record's
  // initialisation.
  std::memcpy(r.text, kept.data(), kept.size());
  r.same[9] = 1;
  Send(r);
}

void C3DDimProp::ApplyDecimals() {
  long n = -1;
  // Accepts whole numbers from 0 to 6, the range also given to the spin button. Anything else, a
  // blank field included, is reported and the field gets the focus back with its text selected.
  if (decimalinteger(getdlgitemtext(kDecimals), &n) && n >= 0 && n <= 6) {
    zdimrec3d r{};
    r.ndec = static_cast<int16_t>(n);
    r.same[3] = 1;
    Send(r);
    return;
  }
  ShowAppMessageBoxById(23592, qb::kBoxOk, handle());
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kDecimals))) {
    e->setfocus();
    e->setsel(0, -1);
  }
}

void C3DDimProp::OnFontChosen() {
  qb::desk::ComboBox* fonts = combo(this, kFont);
  const int at = fonts != nullptr ? fonts->getcursel() : -1;
  if (at < 0) return;
  faceText = fonts->getlbtext(at);
  FillStyleList(at);
  const uintptr_t data = fonts->getitemdata(at);
  if (data == 0) return;
  if (data == CFontCombo::kTableFont || data > fonts_.TrueTypeFonts().size()) {
    ApplyFont(faceText, kTableStyle);
    return;
  }
  const ztruetype_tag& f = *fonts_.TrueTypeFonts()[data - 1];
  // Picks the code of the style FillStyleList has just preselected: 1 regular, 2 bold or 3 italic.
  // A family with none of these faces is sent as a table style.
  ApplyFont(faceText, f.anystyle != 0 ? 1 : f.boldface != 0 ? 2 : f.italicface != 0 ? 3 : kTableStyle);
}

void C3DDimProp::OnStyleChosen() {
  qb::desk::ComboBox* fonts = combo(this, kFont);
  qb::desk::ComboBox* styles = combo(this, kStyle);
  const int at = fonts != nullptr ? fonts->getcursel() : -1;
  if (at < 0 || styles == nullptr) return;
  faceText = fonts->getlbtext(at);
  int code = kTableStyle;
  const int s = styles->getcursel();
  if (s >= 0 && fonts->getitemdata(at) != CFontCombo::kTableFont) {
    const std::string text = styles->getlbtext(s);
    // The style list holds only the shown names, so the code is found by comparing the text with
    // the same resources that filled the list.
    for (const stylekey& k : kStyles)
      if (text == res(k.text)) code = k.code;
  }
  ApplyFont(faceText, code);
}

void C3DDimProp::OnPictureChosen(uint32_t id) {
  qb::desk::ComboBox* c = combo(this, id);
  const int at = c != nullptr ? c->getcursel() : -1;
  if (at < 0) return;
  zdimrec3d r{};
  const auto value = static_cast<int16_t>(at);
  // The reverse of the shift in Refresh: entry 2 of the thickness list is sent as width 3, while a
  // text position is sent unshifted.
  if (id == kThickness) r.width = value + 1, r.same[7] = 1;
  else if (id == kArrowSize) r.hsize = value + 1, r.same[5] = 1;
  else if (id == kArrowWidth) r.hwidth = value + 1, r.same[6] = 1;
  else r.postyp = value, r.same[4] = 1;
  Send(r);
}

void C3DDimProp::OnFormatClicked() {
  formatIndex = FormatIndexOfButtons();
  ApplyFormat(formatIndex);
  ShowFormatButtons();
}

void C3DDimProp::OnSpin(int code) {
  if (code != qb::kScrollLineUp && code != qb::kScrollLineDown) return;
  long n = 0;
  // A blank, unreadable or negative field counts as 0, so one step up gives 1 and a step down
  // gives -1, which is dropped below.
  if (!decimalinteger(getdlgitemtext(kDecimals), &n) || n < 0) n = 0;
  n += code == qb::kScrollLineUp ? 1 : -1;
  if (n < 0 || n > 6) return;
  setdlgitemtext(kDecimals, std::to_string(n));
  // ApplyDecimals reads the number back from the field, so the text has to be set first.
  ApplyDecimals();
}

void C3DDimProp::OnTextEnterReleased() {
  // Cut as the core counts, in its own code page.
  const std::string now = qb::toutf8(cuttext(qb::fromutf8(getdlgitemtext(kText)), kEnterLimit - 2));
  // The text was cut to 79 bytes, which leaves room for the blank and the carriage return within
  // the limit of 81.
  setdlgitemtext(kText, now + " \r");
  // Assigned after the field is set, because a change notice from it would overwrite textValue
  // with the field's content.
  textValue = now + " \r";
  textEdited = true;
}

void C3DDimProp::OnTextLeft() {
  // Without an edit nothing is sent, so passing through a field left blank for differing texts
  // does not wipe them.
  if (!textEdited) return;
  ApplyText(textValue);
  textEdited = false;
  setdlgitemtext(kText, textValue);
}

void C3DDimProp::OnAutoRotate() {
  autoRotate = isdlgbuttonchecked(kAutoRotate) != 0;
  zdimrec3d r{};
  r.autor = autoRotate ? 1 : 0;
  r.same[8] = 1;
  Send(r);
}

intptr_t C3DDimProp::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgVScroll) {
    qb::desk::Window* spin = getdlgitem(kSpin);
    // Only the page's own spin button is handled here; other scroll messages go on to the base
    // class.
    if (spin != nullptr && static_cast<intptr_t>(spin->handle()) == lparam) {
      OnSpin(static_cast<int>(qb::loword(wparam)));
      return 0;
    }
  }
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
    switch (id) {
      case kFont:
        if (code == qb::kNotifyComboSelChange) return OnFontChosen(), 0;
        break;
      case kStyle:
        if (code == qb::kNotifyComboSelChange) return OnStyleChosen(), 0;
        break;
      case kSize:
        // Typing only marks the size as edited; it is checked and sent when the combo loses the
        // focus. Choosing a list entry applies it at once.
        if (code == qb::kNotifyComboEditChange || code == qb::kNotifyComboEditUpdate) return sizeEdited = true, 0;
        if (code == qb::kNotifyComboSelChange) {
          qb::desk::ComboBox* c = combo(this, kSize);
          const int at = c != nullptr ? c->getcursel() : -1;
          if (at >= 0) ApplySize(c->getlbtext(at));
          return 0;
        }
        if (code == qb::kNotifyComboKillFocus) return OnSizeLeft(), 0;
        break;
      case kThickness:
      case kArrowSize:
      case kArrowWidth:
      case kTextPos:
        if (code == qb::kNotifyComboSelChange) return OnPictureChosen(id), 0;
        break;
      case kDecimal:
      case kSmallFraction:
      case kLargeFraction:
      case kSixteenths:
        if (code == qb::kNotifyButtonClicked) return OnFormatClicked(), 0;
        break;
      case kDecimals:
        if (code == qb::kNotifyEditChange) return decimalsEdited = true, 0;
        if (code == qb::kNotifyEditKillFocus) {
          // An untouched field is not checked, so a blank shown for differing decimals raises no
          // message when it is left.
          if (decimalsEdited) ApplyDecimals();
          decimalsEdited = false;
          return 0;
        }
        break;
      case kText:
        if (code == qb::kNotifyEditChange) {
          textValue = getdlgitemtext(kText);
          textEdited = true;
          return 0;
        }
        if (code == qb::kNotifyEditKillFocus) return OnTextLeft(), 0;
        break;
      case kAutoRotate:
        if (code == qb::kNotifyButtonClicked) return OnAutoRotate(), 0;
        break;
      case qb::kAnswerOk:
        if (code == qb::kNotifyButtonClicked) {
          if (C3DSheetPages* pages = Get3DSheetPages()) pages->OnPageOK(sheet_);
          return 0;
        }
        break;
      default:
        break;
    }
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}
