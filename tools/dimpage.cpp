/*
 * Shows what the selected dimensions have in common and turns an edited field into one command for
 * the whole selection. LoadProperties keeps the selection's values in block_, and showproperties
 * spreads them over the controls, leaving a field empty where the dimensions differ. Edits come in
 * through oncommand and windowproc, which mark a field dirty while it is typed in and call its
 * Apply method once it is committed. That method evaluates and checks the text, lets a Dim...Part
 * function build the end of the command, puts the text of GetChangePrefix before it and passes
 * both to RunPageCommand, which makes one undo step of it. After a refusal the dirty flag is set
 * again, so the value stays pending.
 */
#include "tools/dimpage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/menutable.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/plothints.h"
#include "iface/expressions.h"
#include "iface/itemmakers.h"
#include "iface/viewsettings.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/messages.h"
#include "platform/qt/commondialogs.h"
#include "tools/dimdefaults.h"
#include "tools/dimformatdlg.h"
#include "tools/textcommands.h"
#include "tools/textpage.h"
#include "ui/common/controls/colourlist.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The buffer holds 63 characters, so a format should be a bare number: the largest float in "%.5f"
// takes 45.
std::string fmt(const char* format, double v) {
  char t[64];
  std::snprintf(t, sizeof t, format, v);
  return t;
}

// Quotes inside the text are doubled so that they do not end the string early: a "b" becomes "a
// ""b""".
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Keeps a text of several lines within one command line: carriage returns are dropped and line
// feeds become {nl}, so "a\r\nb" gives a{nl}b.
std::string withnl(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') out += "{nl}";
    else out += text[i];
  }
  return out;
}

}  // namespace

// SetFieldText sets dirty flags even without a window, so they need a defined state before the
// dialog is made.
CGuiDimPage::CGuiDimPage(CGuiPropSheet* sheet) : CGuiPropPage(261, sheet) { clearpending(); }
CGuiDimPage::~CGuiDimPage() = default;

// ---------------------------------------------------------------- parts

bool DimSizePart(const std::string& text, float value, bool evaluated, float inch, bool scaled, float factor,
                 std::string* part, DimRefusal* refusal) {
  // An empty text succeeds with an empty part. The field is empty when the dimensions differ, and
  // leaving it so must not change them.
  part->clear();
  if (text.empty()) return true;
  if (!evaluated) {
    *refusal = DimRefusal{21466, 21466};
    return false;
  }
  // Written as a negated comparison so that a NaN is refused too. The value counts hundredths of
  // an inch, above 0 and up to 800.
  if (!(value > 0.0f) || value > 800.0f) {
    *refusal = DimRefusal{21711, 21712};
    return false;
  }
  // A scaled size goes out as a multiple of #MSIZE, a fixed one as a length in the view's units:
  // 12 with an inch of 25.4 gives 25.4 * 12 / 100, so " size 3.048". A factor of 0 falls back to
  // the fixed length.
  if (scaled && factor > 0.0f) *part = " size " + fmt("%.5f", factor) + "*#MSIZE";
  else *part = " size " + fmt("%.3f", static_cast<double>(inch) * value / 100.0);
  return true;
}

// The value serves the range check only; the part carries the text as typed, so a formula reaches
// the core as a formula. Both -360 and 360 are accepted.
bool DimOrientPart(const std::string& text, float value, bool evaluated, std::string* part, DimRefusal* refusal) {
  part->clear();
  if (text.empty()) return true;
  if (!evaluated) {
    *refusal = DimRefusal{21466, 21466};
    return false;
  }
  if (value < -360.0f || value > 360.0f) {
    *refusal = DimRefusal{21710, 21709};
    return false;
  }
  *part = " orient " + text;
  return true;
}

// Unlike the size and orientation parts this one gets no text, so the caller has to sort out an
// empty field first. The width counts 72nds of an inch; 0 is allowed and 144, two inches, is the
// limit.
bool DimStrokeWidthPart(float value, bool evaluated, float inch, bool scaled, float factor, std::string* part,
                        DimRefusal* refusal) {
  part->clear();
  if (!evaluated) {
    *refusal = DimRefusal{21466, 21466};
    return false;
  }
  if (value < 0.0f || value > 144.0f) {
    *refusal = DimRefusal{22248, 22247};
    return false;
  }
  // For example 0.5 with an inch of 25.4 gives 25.4 * 0.5 / 72 = 0.17639 in the view's units.
  const double w = static_cast<double>(inch) * value / 72.0;
  if (scaled && factor > 0.0f) *part = " swidth " + fmt("%.5f", factor) + "*#MSIZE";
  else *part = " swidth " + fmt("%.5f", w);
  return true;
}

// The unscaled value is written in the view's units just as it was evaluated; range and fit must
// have been checked before, since nothing is refused here.
std::string DimExtensionPart(bool gap, float value, bool scaled, float factor) {
  const std::string verb = gap ? " extgap " : " extlen ";
  if (scaled && factor > 0.0f) return verb + fmt("%.5f", factor) + "*#MSIZE";
  return verb + fmt("%.5f", value);
}

// half is in millimetres, value and other in the view's units, which unit converts. The pair is
// refused only when the edited length is below half the text size while the other lies above it by
// more than 0.005. With half 2 and unit 1, the pair 1 and 3 is refused, 1 and 2.004 fits, and 3
// fits with any other.
bool DimExtensionFits(float value, float other, float half, float unit) {
  return !(half > unit * value && unit * other > half + 0.005f);
}

// An empty text is ambiguous: when the dimensions shared one text the user has removed it, and
// text "" is sent; when they differed the field was empty from the start, and the part stays empty
// so that nothing changes.
bool DimTextPart(const std::string& text, bool uniform, std::string* part, DimRefusal* refusal) {
  part->clear();
  if (text.empty()) {
    if (uniform) *part = " text \"\"";
    return true;
  }
  // Each line after the first counts two more, as in the text edits.
  if (!TextLengthFits(text, 131)) {
    *refusal = DimRefusal{22823, 22101};
    return false;
  }
  *part = " text " + quoted(withnl(text));
  return true;
}

// The items follow the order in which oninitdialog fills the combo. An unknown item gives an empty
// part, which ApplyComboItem takes as nothing to do.
std::string DimOrientItemPart(int item) {
  switch (item) {
    case 0: return " orient 0.00";
    case 1: return " orient 90.00";
    case 2: return " parallel";
    default: return std::string();
  }
}

// LoadProperties and showproperties compare the core's style with these same four strings, so they
// must be changed together.
std::string DimStyleText(bool bold, bool italic) {
  if (bold && italic) return "TTF BI";
  if (bold) return "TTF B";
  if (italic) return "TTF I";
  return "TTF R";
}

// ---------------------------------------------------------------- page

namespace {

constexpr uint32_t kDiameterMode = 5563, kUnits = 3411, kMmDecimals = 3415, kMmSpin = 3414, kTrailing = 3412,
                   kInchGroup = 1232, kInchDecimals = 3417, kInchSpin = 3416, kInchLabel = 3428, kMmLabel = 3427,
                   kRoundOn = 5420, kRounding = 5421, kUpdateDefaults = 6090;
// The place in this array is the format index: showformat checks the button whose place equals
// formatIndex, so the order matters although the ids are not ascending.
constexpr uint32_t kFormatRadios[4] = {1234, 1235, 2248, 1236};

}  // namespace

// The dirty flags mark fields typed in but not yet sent; the applied flags record that a width,
// length or gap command went out. LoadProperties resets the dirty flags only, so a reload keeps
// the applied ones.
void CGuiDimPage::clearpending() {
  sizedirty_ = orientdirty_ = widthdirty_ = lengthdirty_ = gapdirty_ = textdirty_ = false;
  mmdecdirty_ = inchdecdirty_ = widthapplied_ = lengthapplied_ = gapapplied_ = false;
}

// The base class comes first because the controls are looked up afterwards, and LoadProperties
// comes last because it chooses entries that must already be in the combos. The exists() tests let
// the method run again without attaching a control twice. If the colour list cannot be made it
// returns false before any property is shown.
bool CGuiDimPage::oninitdialog() {
  clearpending();
  qb::desk::Dialog::oninitdialog();
  if (!textedit_.exists() && textedit_.Attach(1251, this)) {
    // The text takes the room right of its label, across the number
    // formats the page never shows, down to just above the hidden button.
    qb::desk::Window* label = getdlgitem(1252);
    qb::desk::Window* group = getdlgitem(kInchGroup);
    qb::desk::Window* update = getdlgitem(kUpdateDefaults);
    if (label != nullptr && group != nullptr && update != nullptr) {
      const qb::winrect l = label->windowrect(), g = group->windowrect(), u = update->windowrect();
      // The window rectangles are in screen coordinates while movewindow wants the page's own,
      // hence the conversion. The gaps are 6 pixels after the label and 3 above the button.
      const qb::winpoint topleft = screentoclient({l.right + 6, l.top});
      const qb::winpoint bottomright = screentoclient({g.right, u.top - 3});
      // If the controls leave no room between them, the edit keeps the place it has.
      if (bottomright.x > topleft.x && bottomright.y > topleft.y)
        textedit_.movewindow(topleft.x, topleft.y, bottomright.x - topleft.x, bottomright.y - topleft.y);
    }
  }
  // Typed sizes and orientations go when their combo is left.
  if (!sizecombo_.exists()) sizecombo_.subclassdlgitem(1250, this);
  if (!orientcombo_.exists()) orientcombo_.subclassdlgitem(1254, this);
  auto fill = [this](uint32_t id, const std::vector<std::string>& items) {
    auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(id));
    if (c == nullptr) return;
    c->resetcontent();
    for (const std::string& s : items) c->addstring(s);
  };
  if (auto* sizes = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1250))) FillTextSizeCombo(*sizes);
  AttachStyleButton(boldbutton_, 7249, this, false);
  AttachStyleButton(italicbutton_, 7250, this, true);
  fill(1254, {res(21564), res(21565), res(23591)});
  // The value edits evaluate in the view's document and keep the text as
  // typed: the commands take the value the page works out.
  for (auto [edit, id] : {std::pair{&widthedit_, 2287u}, std::pair{&lengthedit_, 5564u}, std::pair{&gapedit_, 2436u}}) {
    if (!edit->exists() && !edit->subclassdlgitem(id, this)) continue;
    edit->SetReformat(false);
    edit->SetCadView(OwnerView());
  }
  // Extension lines are lengths: they show in the current units' format.
  if (const CCadApp* app = GetCadApp()) {
    const unitformat& units = app->GetUnitFormat(-1);
    for (CValueEdit* edit : {&lengthedit_, &gapedit_})
      if (edit->exists()) edit->SetFormat(units.letter, units.places);
  }
  // Each entry's value is its index, as the commands take it.
  struct pictures {
    CPictureComboBox* combo;
    uint32_t id;
    int count;
  };
  // The counts fix the range of entries: 12 heads are the items 0 to 11. The 7 head sizes are the
  // items 0 to 6 but stand for sizes 1 to 7, so showproperties subtracts one and ApplyComboItem
  // adds it again.
  for (const pictures& p : {pictures{&heads_, 2286, 12}, pictures{&headsizes_, 2460, 7}, pictures{&positions_, 3413, 3},
                             pictures{&radiusforms_, 5562, 3}, pictures{&diameterforms_, kDiameterMode, 2}}) {
    if (!p.combo->exists() && !p.combo->subclassdlgitem(p.id, this)) continue;
    p.combo->resetcontent();
    for (int i = 0; i < p.count; ++i) p.combo->AddItem(i);
  }
  if (fonts_.exists() || fonts_.subclassdlgitem(1245, this)) InitFontCombo(this, &fonts_, true, true);
  // The number formats are never shown here; they are filled all the same
  // so that they show what the selection holds.
  fill(kUnits, DimensionUnitTexts());
  fill(kRounding, RoundingTexts());
  for (uint32_t id : {kMmSpin, kInchSpin})
    if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(id))) spin->setrange(0, 6);
  if (!colour_.exists() && colour_.subclassdlgitem(7251, this)) {
    // The pointer over the colour button gives it the focus, leaving it
    // gives it back to the page.
    FocusOnHover(&colour_, this);
  }
  {
    // The palette with a first row for the view's own text colour, opening
    // downward.
    CKMView* view = OwnerView();
    // Without a view, blue stands in for the text colour. showproperties works the colour out in
    // the same way and updates the first row of the list, so the two should stay alike.
    const qb::colorref textcolour = view != nullptr && view->GetZView() != nullptr
                                        ? static_cast<qb::colorref>(igettextcolor(view->GetZView()))
                                        : qb::rgbcolor(0, 0, 255);
    if (!CreateColourDropDown(this, &colour_, textcolour, false)) return false;
  }
  LoadProperties();
  return true;
}

// Without a block the last one kept is shown again. This is how oninitdialog shows a block that
// was handed over before the window existed.
void CGuiDimPage::LoadProperties(const zseldimprops* block) {
  if (block != nullptr) block_ = *block;
  textuniform_ = block_.textUniform != 0;
  // Lengths follow the design size as the document's dimension defaults
  // say.
  if (CKMView* view = OwnerView())
    if (CCadApp* app = GetCadApp()) {
      zdimprops defaults{};
      app->TransferDimensionDefaults(&defaults, 1, view);
      // With no view or no application scaled_ keeps its last value.
      scaled_ = defaults.sclrbd != 0;
    }
  bold_ = italic_ = false;
  // Differing styles, "TTF R" and the style of a font that is not TrueType all leave both flags
  // off.
  if (block_.styleUniform != 0) {
    const std::string style = block_.fontStyle;
    bold_ = style == "TTF B" || style == "TTF BI";
    italic_ = style == "TTF I" || style == "TTF BI";
  }
  // This has to come before the flags are cleared: a change notification raised by filling a field
  // goes through oncommand, which marks the field dirty.
  if (exists()) showproperties();
  // Filling the fields is no typing of the user's.
  sizedirty_ = orientdirty_ = widthdirty_ = lengthdirty_ = gapdirty_ = textdirty_ = false;
}

// In format_ a -1 means that the dimensions differ, and it shows as an empty field or no choice.
// Trailing zeros and rounding have only on and off there, so a mixed selection shows them as off.
void CGuiDimPage::showformat() {
  const zseldimprops& b = block_;
  format_.formatIndex = b.formatUniform != 0 ? FormatIndexOf(b.formatLetter) : -1;
  format_.inchDecimals = b.inchDecUniform != 0 ? b.inchDecimals : -1;
  format_.mmDecimals = b.mmDecimals >= 0 ? b.mmDecimals : -1;
  format_.trailZeros = b.trailZerosUniform != 0 ? b.trailZeros : 0;
  // Rounding counts as on only for a shared value above 0; otherwise the index becomes -1 and the
  // list shows no choice.
  format_.roundingOn = b.roundingUniform != 0 && b.rounding > 0 ? 1 : 0;
  format_.roundingIndex = format_.roundingOn != 0 ? RoundingIndexOf(b.rounding) : -1;
  for (int i = 0; i < 4; ++i)
    checkdlgbutton(kFormatRadios[i], i == format_.formatIndex ? qb::kChecked : qb::kUnchecked);
  setdlgitemtext(kInchDecimals, format_.inchDecimals >= 0 ? std::to_string(format_.inchDecimals) : std::string());
  setdlgitemtext(kMmDecimals, format_.mmDecimals >= 0 ? std::to_string(format_.mmDecimals) : std::string());
  checkdlgbutton(kTrailing, format_.trailZeros != 0 ? qb::kChecked : qb::kUnchecked);
  auto enable = [this](std::initializer_list<uint32_t> ids, bool on) {
    for (uint32_t id : ids)
      if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
  };
  if (auto* units = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kUnits))) {
    // A shared type beyond the entries of the combo is treated like a differing one. The number
    // format controls then stay enabled or disabled as they were.
    const int type = b.unitTypeUniform != 0 && b.unitType >= 0 && b.unitType < units->getcount() ? b.unitType : -1;
    units->setcursel(type);
    if (type >= 0) {
      // A unit type without millimetres (or inches) has no use for their
      // format; "the document's own" follows the document.
      const bool metric = std::fabs(UnitScale() - 1.0f) <= 0.005f;
      enable({kMmLabel, kMmDecimals, kMmSpin}, !(type == 1 || type == 5 || (type == 0 && !metric)));
      enable({kInchGroup, kFormatRadios[0], kFormatRadios[1], kFormatRadios[2], kFormatRadios[3], kInchLabel,
              kInchDecimals, kInchSpin, kRoundOn, kRounding},
             !(type == 2 || type == 6 || (type == 0 && metric)));
    }
  }
  const CCadApp* app = GetCadApp();
  setdlgitemtext(kFormatRadios[3], res(app != nullptr && app->IsTwentieths() != 0 ? 23617 : 23616));
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kDiameterMode))) {
    // State 1 chooses the shared mode, state 0 turns the combo off, and another state leaves it on
    // with nothing chosen.
    c->setcursel(b.diameterModeState == 1 && b.diameterMode >= 0 && b.diameterMode < c->getcount() ? b.diameterMode
                                                                                                 : -1);
    c->enablewindow(b.diameterModeState != 0);
  }
  checkdlgbutton(kRoundOn, format_.roundingOn != 0 ? qb::kChecked : qb::kUnchecked);
  if (auto* list = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kRounding)))
    list->setcursel(format_.roundingIndex >= 0 && format_.roundingIndex < list->getcount() ? format_.roundingIndex : -1);
}

// Only reads block_ and converts its lengths into what the fields count, the reverse of the part
// functions. It may be called again at any time while the window exists, but it overwrites what
// has been typed.
void CGuiDimPage::showproperties() {
  const zseldimprops& b = block_;
  const float unit = UnitScale();
  const float inch = InchLength();
  auto combo = [this](uint32_t id) { return dynamic_cast<qb::desk::ComboBox*>(getdlgitem(id)); };
  // A value outside the list clears the choice instead of selecting a wrong entry.
  auto choose = [&](uint32_t id, bool uniform, int item) {
    qb::desk::ComboBox* c = combo(id);
    if (c == nullptr) return;
    c->setcursel(uniform && item >= 0 && item < c->getcount() ? item : -1);
  };
  auto enable = [this](uint32_t id, bool on) {
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
  };
  // The size as the combo's entries count it; an entry that begins with it
  // is chosen, otherwise the text stands in the edit field.
  if (qb::desk::ComboBox* c = combo(1250)) {
    c->setcursel(-1);
    setdlgitemtext(1250, std::string());
    if (b.sizeUniform != 0 && inch > 0.0f) {
      // With an inch of 25.4 a stored size of 3.048 gives 3.048 * 100 / 25.4, shown as "12.00".
      const std::string text = fmt("%.2f", static_cast<double>(b.size) * 100.0 / inch);
      int found = -1;
      // rfind with position 0 tests only the beginning of the entry, so whatever follows the
      // number does not matter. The loop stops at the first match.
      for (int i = 0; i < c->getcount() && found < 0; ++i)
        if (c->getlbtext(i).rfind(text, 0) == 0) found = i;
      if (found >= 0) c->setcursel(found);
      else setdlgitemtext(1250, text);
    }
  }
  // Orientation: level, upright and parallel are entries, others a number.
  if (qb::desk::ComboBox* c = combo(1254)) {
    c->setcursel(-1);
    setdlgitemtext(1254, std::string());
    if (b.orientUniform != 0) {
      int item = -1;
      // The core reports a parallel text as the angle 999, which must not appear as a number. The
      // comparisons allow 0.005 for rounding, so 89.996 still counts as upright.
      if (std::fabs(b.orientation) <= 0.005f) item = 0;
      else if (std::fabs(b.orientation - 90.0f) <= 0.005f) item = 1;
      else if (std::fabs(b.orientation - 999.0f) <= 0.005f) item = 2;
      if (item >= 0) c->setcursel(item);
      else setdlgitemtext(1254, fmt("%.2f", b.orientation));
    }
  }
  // The stored text is the core's bytes.
  const size_t length = static_cast<size_t>(std::clamp<int32_t>(b.textLength, 0, sizeof b.text - 1));
  const std::string text = b.textUniform != 0 ? qb::toutf8(std::string(b.text, length)) : std::string();
  if (textedit_.exists()) textedit_.SetTextWithNl(text);
  else setdlgitemtext(1251, text);
  // Reverses DimStrokeWidthPart: 0.17639 with an inch of 25.4 shows as 0.50.
  setdlgitemtext(2287, b.widthUniform != 0 && inch > 0.0f
                           ? fmt("%.2f", static_cast<double>(b.strokeWidth) * 72.0 / inch)
                           : std::string());
  choose(2286, b.headTypeUniform != 0, b.headType);
  // Size 1 is entry 0; a size of 0 gives -1 and chooses nothing.
  choose(2460, b.headSizeUniform != 0, b.headSize - 1);
  choose(3413, b.posTypeUniform != 0, b.posType);
  choose(5562, b.radiusModeState == 1, b.radiusMode);
  enable(5562, b.radiusModeState != 0);
  // Extension lines: none selected leaves the edits off, differing ones
  // empty.
  struct extension {
    CValueEdit* edit;
    uint32_t id;
    int32_t state;
    float value;
  };
  for (const extension& e : {extension{&lengthedit_, 5564, b.extLengthState, b.extLength},
                             extension{&gapedit_, 2436, b.extGapState, b.extGap}}) {
    // The stored lengths are in millimetres: 3.175 with a unit scale of 25.4 shows as 0.125.
    setdlgitemtext(e.id, e.state == 1 ? fmt("%.3f", static_cast<double>(e.value / unit)) : std::string());
    // The edit goes off together with its keypad button.
    if (e.edit->exists()) e.edit->EnableWindow(e.state != 0);
    else enable(e.id, e.state != 0);
  }
  // Font and colour: what the dimensions share, nothing when they differ.
  if (fonts_.exists()) {
    // strnlen ends at the array's size, so a name that fills the whole field without a terminating
    // zero is read correctly.
    const std::string name(b.fontName, strnlen(b.fontName, sizeof b.fontName));
    const std::string shown = qb::toutf8(name);
    // A font missing from the list is shown as no choice, so that the page does not name a font
    // the dimensions do not have.
    if (b.fontUniform == 0 || FindFontBeginning(&fonts_, shown) < 0) fonts_.setcursel(-1);
    else SelectFontByName(&fonts_, shown);
  }
  if (colour_.exists()) {
    CKMView* view = OwnerView();
    const qb::colorref textcolour = view != nullptr && view->GetZView() != nullptr
                                        ? static_cast<qb::colorref>(igettextcolor(view->GetZView()))
                                        : qb::rgbcolor(0, 0, 255);
    // Dimensions without a colour of their own show the view's text colour.
    const bool owncolourless = b.colourUniform != 0 && (b.noOwnColour != 0 || b.cmyk[0] < 0);
    const bool shared = b.colourUniform != 0 && !owncolourless;
    // Grey stands for dimensions whose colours differ.
    colour_.SetIndicatorColour(owncolourless ? textcolour
                               : shared      ? CmykToColour(b.cmyk[0], b.cmyk[1], b.cmyk[2], b.cmyk[3])
                                             : qb::rgbcolor(192, 192, 192));
    if (CDropDownListBox* list = colour_.GetDropDownList()) {
      // The first row stands for the view's text colour, which may have
      // changed since the list was made.
      if (list->GetCount() > 0) list->SetItemColour(0, static_cast<intptr_t>(textcolour), textcolour);
      list->SetCurSel(owncolourless ? 0 : shared ? list->FindColor(b.cmyk[0], b.cmyk[1], b.cmyk[2], b.cmyk[3]) : -1);
      // The CMYK dialog opens on the colour the dimensions share, on none
      // when they differ or have none of their own.
      if (shared) list->SetCurrentColor(b.cmyk[0], b.cmyk[1], b.cmyk[2], b.cmyk[3]);
      else list->SetCurrentColor(-1, -1, -1, -1);
    }
    colour_.Redraw();
  }
  // While the view overrides the dimensions' number format the page says
  // so.
  if (qb::desk::Window* notice = getdlgitem(5438)) {
    CKMView* view = OwnerView();
    zdimformat format{};
    const bool overridden = view != nullptr && view->GetZView() != nullptr &&
                            igetplotdimformat(view->GetZView(), reinterpret_cast<uint8_t*>(&format)) != 0;
    clearmsg();
    notice->showwindow(overridden ? qb::kShowNormal : qb::kShowHide);
  }
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(7249)), bold_);
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(7250)), italic_);
  const std::string style = b.fontStyle;
  // The style buttons stay usable when the styles differ, since a click then gives all the
  // dimensions one style. They go off only for a shared style that is none of the TrueType ones.
  const bool truetype =
      b.styleUniform == 0 || style == "TTF R" || style == "TTF B" || style == "TTF I" || style == "TTF BI";
  enable(7249, truetype);
  enable(7250, truetype);
  showformat();
  checkdlgbutton(5561, scaled_ ? qb::kChecked : qb::kUnchecked);
}

// Puts a text into a field as if it had been typed, so that the next ApplyPendingEdits or loss of
// focus can take it up. Without a window only the dirty flag is set; an id not listed gets its
// text but no flag.
void CGuiDimPage::SetFieldText(uint32_t id, const std::string& text) {
  if (exists()) setdlgitemtext(id, text);
  switch (id) {
    case 1250: sizedirty_ = true; break;
    case 1254: orientdirty_ = true; break;
    case 2287: widthdirty_ = true; break;
    case 5564: lengthdirty_ = true; break;
    case 2436: gapdirty_ = true; break;
    case 1251: textdirty_ = true; break;
    default: break;
  }
}

// Lets the core write the selected items of the given kind as command text and makes "cha ... lev
// 0 to " of it, to which a part is appended. The result is empty without a view, without a
// selection or when the core names no item; callers must take this as nothing to change and send
// no command.
std::string CGuiDimPage::GetChangePrefix(int kind) {
  CKMView* view = OwnerView();
  if (view == nullptr) return std::string();
  CViewSelection* selection = view->GetViewSelection();
  if (selection->IsEmpty()) return std::string();
  // One byte longer than the length passed on and filled with zeros, so the text is terminated and
  // reads as empty if nothing is written.
  char buffer[1601] = {};
  igetselitemtext(view->GetZDoc(), view->GetZView(), selection->Record(), kind, 0, 1600, buffer, 1);
  clearmsg();
  if (buffer[0] == '\0') return std::string();
  return "cha " + qb::toutf8(buffer) + " lev 0 to ";
}

// Once there is a view, the undo step is opened and closed on every path, also when the command
// fails. The result tells whether the command itself went through, and only then does the sheet
// count a change.
bool CGuiDimPage::RunPageCommand(const std::string& text, bool hideselection, bool recolor, bool palette) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  const bool ok = g->LogCommandChecked(&hint, text);
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  // Runs before EndUndo, so the recolouring belongs to the same undo step as the font change that
  // asked for it.
  if (recolor) g->RunCommand("recolor");
  // A new colour is seen at once: the redraw of the step shows no
  // selection marks.
  CViewSelection* selection = view->GetViewSelection();
  // The kind is set to 0 only until the step has ended. It must be restored after EndUndo and not
  // earlier, or the marks would be back for the redraw; without restoring it the selection would
  // lose its kind.
  const int keptkind = selection->Kind();
  if (hideselection) {
    selection->SetKind(0);
    hint.GetHintRecord()->selchanged = 0;
    view->SetSelectionFlag(0);
  }
  if (palette) view->RebuildPalette(0);
  if (view->GetZDoc() != nullptr && view->GetZDoc()->docmode == 4) g->AfterCommand(&hint);
  g->EndUndo(&hint);
  if (hideselection) selection->SetKind(keptkind);
  return ok;
}

// The millimetres in one unit of the view. A missing view or a scale that is not positive counts
// as 1, so callers can divide by the result.
float CGuiDimPage::UnitScale() {
  CKMView* view = OwnerView();
  const float u = view != nullptr ? view->GetUnitScale() : 1.0f;
  return u > 0.0f ? u : 1.0f;
}

// An inch in the view's units: 25.4 when they are millimetres, 1 when the scale is 25.4.
float CGuiDimPage::InchLength() { return 25.4f / UnitScale(); }

// Without a view it fails and leaves the value untouched, so callers set it beforehand.
bool CGuiDimPage::evaluate(const std::string& text, float* value) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  int failed = 0;
  *value = view->EvaluateReal(text, &failed);
  clearmsg();
  return failed == 0;
}

// Shows the reason and returns to the field with its whole text selected, ready to be typed over.
// A caption of 0 gives an empty title. The dirty flag is left to the caller, which must set it
// again itself.
void CGuiDimPage::refuse(uint32_t id, const DimRefusal& refusal) {
  if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
  qb::desk::messagebox(this, res(refusal.message), refusal.caption != 0 ? res(refusal.caption) : std::string(),
                       qb::kBoxOk | qb::kBoxIconWarning);
  if (id == 1251 && textedit_.exists()) {
    textedit_.setfocus();
    textedit_.SetSelection(0, -1);
  } else if (qb::desk::Window* w = getdlgitem(id)) {
    w->setfocus();
    if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, -1);
  }
}

// True means that the text was acceptable, not that something changed: an empty field or a
// selection without dimensions gives true as well. The dirty flag is cleared first and comes back
// only with a refusal.
bool CGuiDimPage::ApplySize(const std::string& text) {
  sizedirty_ = false;
  if (text.empty()) return true;
  if (OwnerView() == nullptr) return false;
  float v = 0.0f;
  const bool ok = evaluate(text, &v);
  // The factor is asked for only when the text evaluated and lengths are scaled. A result of 0
  // makes DimSizePart write a fixed length.
  const float factor = ok && scaled_ ? igetmsizefactor(OwnerView()->GetZDoc(), v) : 0.0f;
  clearmsg();
  std::string part;
  DimRefusal r;
  if (!DimSizePart(text, v, ok, InchLength(), scaled_, factor, &part, &r)) {
    sizedirty_ = true;
    refuse(1250, r);
    return false;
  }
  const std::string prefix = GetChangePrefix(5);
  // Without this update ApplyExtension would go on comparing with the half text size from before
  // the change, since it reads block_ and not the document.
  if (!prefix.empty() && RunPageCommand(prefix + part, false, false, false)) {
    // The extension lengths are judged against the new text size.
    CViewSelection* selection = OwnerView()->GetViewSelection();
    auto record = std::make_unique<zitemproperties>();
    igetallproperties(OwnerView()->GetZDoc(), OwnerView()->GetZView(), selection->Record()->refs, record.get());
    clearmsg();
    block_.halfMaxTextSize = record->dimension.halfMaxTextSize;
  }
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  return true;
}

bool CGuiDimPage::ApplyOrientation(const std::string& text) {
  orientdirty_ = false;
  if (text.empty()) return true;
  if (OwnerView() == nullptr) return false;
  float v = 0.0f;
  const bool ok = evaluate(text, &v);
  std::string part;
  DimRefusal r;
  if (!DimOrientPart(text, v, ok, &part, &r)) {
    orientdirty_ = true;
    refuse(1254, r);
    return false;
  }
  const std::string prefix = GetChangePrefix(5);
  if (!prefix.empty()) RunPageCommand(prefix + part, false, false, false);
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  return true;
}

// The two flags decide which refusals open a message. A refusal that is not told still keeps the
// field dirty and clears valuesAccepted, so the sheet knows about it. The selection is looked at
// first: with no dimension to change, the text is accepted without being evaluated.
bool CGuiDimPage::ApplyStrokeWidth(const std::string& text, bool rangemessage, bool formulamessage) {
  widthdirty_ = false;
  if (text.empty()) return true;
  if (OwnerView() == nullptr) return false;
  const std::string prefix = GetChangePrefix(5);
  if (prefix.empty()) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
    return true;
  }
  int failed = 0;
  const float v = EvalRealExpr(OwnerView()->GetZDoc(), OwnerView()->GetZView(), text, &failed);
  const float w = InchLength() * v / 72.0f;
  // igetmsizefactor is given hundredths of an inch, as in ApplySize, and 0.254 mm is one of them.
  // 36 points in an inch view make w 0.5, and 25.4 * 0.5 / 0.254 = 50.
  const float factor = scaled_ && failed == 0 ? igetmsizefactor(OwnerView()->GetZDoc(), UnitScale() * w / 0.254f) : 0;
  clearmsg();
  std::string part;
  DimRefusal r;
  if (!DimStrokeWidthPart(v, failed == 0, InchLength(), scaled_, factor, &part, &r)) {
    widthdirty_ = true;
    // 21466 is the refusal of a text that does not evaluate; any other message here concerns the
    // range.
    if ((r.message == 21466 && formulamessage) || (r.message != 21466 && rangemessage)) refuse(2287, r);
    else if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    return false;
  }
  RunPageCommand(prefix + part, false, false, false);
  widthapplied_ = true;
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  return true;
}

// Serves both fields: gap selects the extension gap, otherwise the extension length is meant. Only
// the one edited is sent, but the text in the other field must evaluate too, because the two are
// judged together.
bool CGuiDimPage::ApplyExtension(bool gap, const std::string& text) {
  (gap ? gapdirty_ : lengthdirty_) = false;
  if (text.empty()) return true;
  if (OwnerView() == nullptr) return false;
  const std::string prefix = GetChangePrefix(5);
  if (prefix.empty()) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
    return true;
  }
  int failed = 0;
  const float v = EvalRealExpr(OwnerView()->GetZDoc(), OwnerView()->GetZView(), text, &failed);
  if (failed != 0) {
    (gap ? gapdirty_ : lengthdirty_) = true;
    refuse(gap ? 2436 : 5564, DimRefusal{21466, 21466});
    return false;
  }
  // The other length is judged with it; left empty it does not count.
  const std::string othertext = exists() ? getdlgitemtext(gap ? 5564 : 2436) : std::string();
  // Left at 0 when the other field is empty or there is no window; the pair then fits whatever v
  // is.
  float other = 0.0f;
  if (!othertext.empty()) {
    other = EvalRealExpr(OwnerView()->GetZDoc(), OwnerView()->GetZView(), othertext, &failed);
    if (failed != 0) {
      (gap ? gapdirty_ : lengthdirty_) = true;
      // The message leads to the other field, whose text is at fault, while the dirty flag stays
      // with the edited one, which has not been sent yet.
      refuse(gap ? 5564 : 2436, DimRefusal{21466, 21466});
      return false;
    }
  }
  const float unit = UnitScale();
  // In an inch view with a half text size of 2.54 mm, a length of 0.05 is 1.27 mm and too short
  // beside a gap of 0.2, which is 5.08 mm; the edit is refused.
  if (!DimExtensionFits(v, other, block_.halfMaxTextSize, unit)) {
    (gap ? gapdirty_ : lengthdirty_) = true;
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    // This message contains the limit, converted to the units the field is typed in. refuse can
    // show fixed texts only, so the box and the return to the field are done here.
    const std::string message = res(18508) + " " + FormatLengthForUnits(block_.halfMaxTextSize / unit, -1) + " " +
                                res(unit > 1.0f ? 23514 : 22143);
    qb::desk::messagebox(this, message, std::string(), qb::kBoxOk | qb::kBoxIconWarning);
    if (qb::desk::Window* w = getdlgitem(gap ? 2436 : 5564)) {
      w->setfocus();
      if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, -1);
    }
    return false;
  }
  // Again in hundredths of an inch: 0.125 in an inch view gives 25.4 * 0.125 / 0.254 = 12.5.
  const float factor = scaled_ ? igetmsizefactor(OwnerView()->GetZDoc(), unit * v / 0.254f) : 0.0f;
  clearmsg();
  RunPageCommand(prefix + DimExtensionPart(gap, v, scaled_, factor), false, false, false);
  (gap ? gapapplied_ : lengthapplied_) = true;
  // The core may have moved the other length to keep clear of the texts:
  // it shows what the dimensions now hold.
  if (block_.halfMaxTextSize < unit * other) {
    CViewSelection* selection = OwnerView()->GetViewSelection();
    auto record = std::make_unique<zitemproperties>();
    igetallproperties(OwnerView()->GetZDoc(), OwnerView()->GetZView(), selection->Record()->refs, record.get());
    clearmsg();
    const zseldimprops& now = record->dimension;
    block_.extLength = now.extLength, block_.extLengthState = now.extLengthState;
    block_.extGap = now.extGap, block_.extGapState = now.extGapState;
    const int32_t state = gap ? now.extLengthState : now.extGapState;
    if (state == 1 && exists()) {
      // Setting the text can mark the other field as typed in. Its flag is therefore put back,
      // which also preserves an edit still waiting there.
      const bool dirty = gap ? lengthdirty_ : gapdirty_;
      setdlgitemtext(gap ? 5564 : 2436, fmt("%.3f", static_cast<double>((gap ? now.extLength : now.extGap) / unit)));
      (gap ? lengthdirty_ : gapdirty_) = dirty;
    }
  }
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  return true;
}

// The text is taken literally and not evaluated. An empty part, from an empty field over differing
// texts, ends here without a command.
bool CGuiDimPage::ApplyText(const std::string& text) {
  if (OwnerView() == nullptr) return false;
  textdirty_ = false;
  std::string part;
  DimRefusal r;
  if (!DimTextPart(text, textuniform_, &part, &r)) {
    textdirty_ = true;
    refuse(1251, r);
    return false;
  }
  if (part.empty()) return true;
  const std::string prefix = GetChangePrefix(5);
  if (!prefix.empty()) RunPageCommand(prefix + part, false, false, false);
  return true;
}

// An item of -1, no choice, is turned away before a command is built. False means either that
// there was nothing to do or that the command failed.
bool CGuiDimPage::ApplyComboItem(uint32_t id, int item) {
  if (item < 0) return false;
  std::string part;
  int kind = 5;
  switch (id) {
    case 1254:
      part = DimOrientItemPart(item);
      // The chosen entry replaces whatever was typed, so leaving the combo must not send that text
      // as well.
      orientdirty_ = false;
      break;
    case 2286: part = " headtype " + std::to_string(item); break;
    case 2460: part = " headsize " + std::to_string(item + 1); break;
    case 3413: part = " postype " + std::to_string(item); break;
    case 5562:
      // The radius suffix needs a prefix of another kind than the other properties; with no such
      // item selected the prefix is empty and nothing is sent.
      kind = 7;
      part = " RDSUFFIX " + std::to_string(item);
      break;
    default: return false;
  }
  const std::string prefix = GetChangePrefix(kind);
  if (prefix.empty() || part.empty()) return false;
  return RunPageCommand(prefix + part, false, false, false);
}

// The style text names bold and italic together, so the state of the other button is sent along or
// it would be lost. The button changes even with no dimension selected, and the next font command
// uses its state.
bool CGuiDimPage::ToggleBold() {
  bold_ = !bold_;
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(7249)), bold_);
  const std::string prefix = GetChangePrefix(5);
  if (prefix.empty()) return false;
  return RunPageCommand(prefix + " font `" + DimStyleText(bold_, italic_) + "`", false, true, false);
}

bool CGuiDimPage::ToggleItalic() {
  italic_ = !italic_;
  ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(7250)), italic_);
  const std::string prefix = GetChangePrefix(5);
  if (prefix.empty()) return false;
  return RunPageCommand(prefix + " font `" + DimStyleText(bold_, italic_) + "`", false, true, false);
}

// The buttons and flags are settled before the command is built, because the TrueType part takes
// bold_ and italic_ from them.
bool CGuiDimPage::ApplyFontItem(int item) {
  if (!fonts_.exists() || item < 0 || item >= fonts_.getcount()) return false;
  const std::string name = fonts_.getlbtext(item);
  const std::string prefix = GetChangePrefix(5);
  if (prefix.empty()) return false;
  // The style buttons follow the chosen entry: a stroke font has no
  // styles, a face made in one style only keeps that style.
  auto show = [this](uint32_t id, bool on, bool enabled) {
    ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(id)), on);
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(enabled);
  };
  if (fonts_.getitemdata(item) == CFontCombo::kTableFont) {
    // The states stay for the next TrueType face.
    show(7249, false, false);
    show(7250, false, false);
    return RunPageCommand(prefix + TableFontPart(name, TableFontWorkspace(name)), false, false, false);
  }
  // With bold_ off and italic_ on, choosing a face made only in bold turns bold_ on, locks its
  // button and leaves italic free, so the command asks for both. A face with any style keeps the
  // two states as they are.
  if (const ztruetype_tag* face = fonts_.FontAt(item)) {
    if (face->anystyle != 0) {
      show(7249, bold_, true);
      show(7250, italic_, true);
    } else if (face->boldface != 0) {
      bold_ = true;
      show(7249, true, false);
      show(7250, italic_, true);
    } else if (face->italicface != 0) {
      italic_ = true;
      show(7250, true, false);
      show(7249, bold_, true);
    }
  }
  return RunPageCommand(prefix + TrueTypeFontPart(name, bold_, italic_), false, true, false);
}

bool CGuiDimPage::ApplyColourRow(int row) {
  CDropDownListBox* list = colour_.GetDropDownList();
  int usedefault = 0;
  // The pick shows on the button at once; the default row gives up the
  // dimensions' own colour.
  if (list == nullptr || !PickColour(list, &colour_, this, row, &usedefault, true)) return false;
  // A palette row leaves its colour as the list's, as the CMYK dialog does.
  int c = -1, m = -1, y = -1, k = -1;
  // For the default row the components stay -1, and c < 0 below tells ColourPart that no colour of
  // its own is wanted.
  if (usedefault == 0) list->GetCurrentColor(&c, &m, &y, &k);
  const std::string prefix = GetChangePrefix(5);
  if (prefix.empty()) return false;
  return RunPageCommand(prefix + ColourPart(c < 0, c, m, y, k), true, false, true);
}

// The size goes before the extension lengths because ApplySize renews the half text size they are
// judged against. A refused size, orientation or width stops the rest at once, so the user deals
// with one field at a time.
bool CGuiDimPage::ApplyPendingEdits() {
  if (!exists() && OwnerView() != nullptr) return true;
  if (sizedirty_ && !ApplySize(getdlgitemtext(1250))) return false;
  if (orientdirty_ && !ApplyOrientation(getdlgitemtext(1254))) return false;
  if (widthdirty_ && !ApplyStrokeWidth(getdlgitemtext(2287), true, true)) return false;
  bool ok = true;
  // The call stands before && ok so that it runs in any case: the gap is still tried after a
  // refused length, and one refusal is enough for a false result.
  if (lengthdirty_) ok = ApplyExtension(false, getdlgitemtext(5564)) && ok;
  if (gapdirty_) ok = ApplyExtension(true, getdlgitemtext(2436)) && ok;
  return ok;
}

// The low word of wparam is the control's id and the high word the notification. The Apply results
// are dropped by the comma operator: true only says that the message was handled.
bool CGuiDimPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(id));
  if (combo != nullptr && code == qb::kNotifyComboSelChange) {
    // The entry's text is read from the list, since the edit field need not hold the new choice
    // yet when this notification arrives.
    if (id == 1250) return ApplySize(combo->getlbtext(combo->getcursel())), true;
    if (id == 1245) return ApplyFontItem(combo->getcursel()), true;
    return ApplyComboItem(id, combo->getcursel()), true;
  }
  switch (id) {
    case 1250:
    case 1254:
      // Typing only marks the field; the command goes when the focus leaves. Passing through an
      // unchanged field sends nothing.
      if (code == qb::kNotifyComboEditUpdate || code == qb::kNotifyComboEditChange) {
        (id == 1250 ? sizedirty_ : orientdirty_) = true;
        return true;
      }
      if (code == qb::kNotifyComboKillFocus) {
        if (id == 1250 && sizedirty_) ApplySize(getdlgitemtext(1250));
        if (id == 1254 && orientdirty_) ApplyOrientation(getdlgitemtext(1254));
        return true;
      }
      break;
    // These edits are only marked here. Their values are taken in windowproc, when the edit sends
    // WM_VALUEEDIT_CHANGED.
    case 2287:
    case 5564:
    case 2436:
      if (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditChange) {
        (id == 2287 ? widthdirty_ : id == 5564 ? lengthdirty_ : gapdirty_) = true;
        return true;
      }
      break;
    case 1251:
      if (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditChange) {
        textdirty_ = true;
        return true;
      }
      if (code == qb::kNotifyEditKillFocus) {
        if (textdirty_) ApplyText(getdlgitemtext(1251));
        return true;
      }
      break;
    default: break;
  }
  if (code == 0 && id == 7249) return ToggleBold(), true;
  if (code == 0 && id == 7250) return ToggleItalic(), true;
  // The four lengths are sent again so that the dimensions change between fixed lengths and
  // multiples of #MSIZE. Empty fields are skipped by the Apply methods, so differing values stay
  // as they are. The size goes first, as in ApplyPendingEdits.
  if (code == 0 && id == 5561) {
    scaled_ = isdlgbuttonchecked(5561) == qb::kChecked;
    ApplySize(getdlgitemtext(1250));
    ApplyStrokeWidth(getdlgitemtext(2287), true, true);
    ApplyExtension(false, getdlgitemtext(5564));
    ApplyExtension(true, getdlgitemtext(2436));
    return true;
  }
  return CGuiPropPage::oncommand(wparam, lparam);
}

// For a closed list wparam holds the control's id and lparam the chosen row. A committed value
// edit is answered with 0 when its value is accepted and 2 when it is refused.
intptr_t CGuiDimPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgDropDownClosed && static_cast<uint32_t>(wparam) == 7251) {
    ApplyColourRow(static_cast<int>(lparam));
    return 0;
  }
  if (message == WM_VALUEEDIT_CHANGED) {
    const uint32_t id = static_cast<uint32_t>(wparam);
    if (id == 2287 || id == 5564 || id == 2436) return onvaluecommitted(id) ? 0 : 2;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

// An edit that was not typed in counts as accepted and sends no command, which keeps rounded
// display values from being written back to the dimensions.
bool CGuiDimPage::onvaluecommitted(uint32_t id) {
  const std::string text = getdlgitemtext(id);
  if (id == 2287) {
    if (!widthdirty_) return true;
    // A range refusal is told once the field is left; a text that does
    // not evaluate the edit has told itself.
    qb::desk::Window* edit = getdlgitem(id);
    // If the focus is still in the edit, a range refusal stays silent, so the user can go on
    // typing.
    const bool left = edit == nullptr || qb::desk::getfocus() != edit->handle();
    return ApplyStrokeWidth(text, left, false);
  }
  if (!(id == 5564 ? lengthdirty_ : gapdirty_)) return true;
  return ApplyExtension(id == 2436, text);
}
