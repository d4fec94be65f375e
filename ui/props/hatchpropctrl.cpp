/*
 * Runs the hatch property dialog, keeping a set of member values in step with its controls. Values
 * come in through ExchangeProps or ShowSelectionProps, which set the members, write the controls
 * and then renew visibility, enabling and the preview. What the user does comes in through
 * oncommand and windowproc; the edit and button handlers compare the new value with the stored
 * member and tell the manager only of a difference. Because readdialog overwrites the members from
 * the controls, old values must be copied before it runs. The manager may be null, and the control
 * then just keeps its values.
 */
#include "ui/props/hatchpropctrl.h"

#include <QLineEdit>

#include "platform/qt/messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>

#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "defaults/catalogue/catalogs.h"
#include "defaults/searchlistpaths.h"
#include "iface/plotstyles.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/filepaths.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"
#include "ui/common/controls/colourlist.h"
#include "ui/dialogs/smalldialogs.h"
#include "ui/props/hatchareaoptions.h"
#include "ui/props/hatchctrlrules.h"
#include "ui/props/hatchvalues.h"

namespace {

constexpr uint32_t kCatalogue = 7535, kCustomRadio = 7150, kName = 2440, kTreeId = 1695;
constexpr uint32_t kOutline = 2457, kFill = 2458, kCross = 2456, kAngle = 2438, kCrossAngle = 2439;
constexpr uint32_t kStraight = 2434, kFromDesign = 2435, kSpacing = 2437, kPatternFile = 2441, kBrowse = 1006;
constexpr uint32_t kScale = 2442, kRuleLine = 2426, kStroke = 2427, kRuleTypes = 2460, kPoints = 2461;
constexpr uint32_t kSubtypes = 2462, kStrokeWidth = 2436, kStrokeColour = 1004, kFillColour = 1005;
constexpr uint32_t kMiter = 2428, kButt = 2431, kNoBack = 7151, kBackFill = 1045;
constexpr uint32_t kUpdateDefaults = 1198, kPreview = 1188, kPreviewLabel = 6072, kLarge = 1046, kSmall = 1049;
constexpr uint32_t kAreaOptions = 1199, kMark = 7559;

// The place of an id in its array is the value the member and the record hold: kFromDesign stands
// second, so choosing it makes pattern_ 1. Changing the order would change the meaning of stored
// records.
const uint32_t kBackGroup[] = {kNoBack, kBackFill};
const uint32_t kPatternGroup[] = {kStraight, kFromDesign};
const uint32_t kKindGroup[] = {kRuleLine, kStroke};
const uint32_t kJoinGroup[] = {kMiter, kMiter + 1, kMiter + 2};
const uint32_t kCapGroup[] = {kButt, kButt + 1, kButt + 2};
const uint32_t kCustomGroup[] = {kCatalogue, kCustomRadio};
const uint32_t kSizeGroup[] = {kLarge, kSmall};

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Gives the place of the first checked button, or -1 when none is checked. The rest of the control
// uses -1 for values the selected hatches do not share.
template <size_t N>
int radio(const qb::desk::Dialog& d, const uint32_t (&ids)[N]) {
  for (size_t k = 0; k < N; ++k)
    if (d.getdlgitem(ids[k]) != nullptr && d.isdlgbuttonchecked(ids[k]) != 0) return static_cast<int>(k);
  return -1;
}

// A value of -1 matches no place, so every button is cleared and a later radio() gives -1 again.
template <size_t N>
void setradio(qb::desk::Dialog& d, const uint32_t (&ids)[N], int value) {
  for (size_t k = 0; k < N; ++k) d.checkdlgbutton(ids[k], static_cast<int>(k) == value ? 1 : 0);
}

template <size_t N>
bool ingroup(uint32_t id, const uint32_t (&ids)[N]) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text is converted before it is cut, so the size counts bytes of the record's own encoding.
// Clearing the field first and copying at most size - 1 bytes keeps a closing zero: a field of 8
// takes 7 bytes. The size must be at least 1.
void copyfield(char* out, size_t size, const std::string& utf8) {
  const std::string core = qb::fromutf8(utf8);
  std::memset(out, 0, size);
  std::memcpy(out, core.data(), std::min(core.size(), size - 1));
}

// strnlen stops at the field's end, so a field filled to its last byte without a closing zero is
// read no further.
std::string field(const char* text, size_t size) { return qb::toutf8(std::string(text, strnlen(text, size))); }

}  // namespace

CHatchPropCtrl::CHatchPropCtrl(qb::desk::Window* parent) : qb::desk::Dialog(27917), parent_(parent) {}

// The window is destroyed here while virtual calls still reach this class, so a destroy message is
// handled by this class's windowproc and not by the base alone.
CHatchPropCtrl::~CHatchPropCtrl() {
  tree_.Clear();
  destroywindow();
}

// May be called again for a window that exists: it is then only moved to its place and shown. A
// null host falls back to the parent given to the constructor.
bool CHatchPropCtrl::CreateIn(qb::desk::Window* host) {
  if (host == nullptr) host = parent_;
  if (!exists() && !createmodeless(host)) return false;
  const qb::winrect own = windowrect();
  movewindow(10, 10, own.right - own.left, own.bottom - own.top);
  showwindow(qb::kShowNormal);
  return true;
}

// ---------------------------------------------------------------- window

bool CHatchPropCtrl::oninitdialog() {
  // The mark that says the area options are in use, inside their button.
  if (qb::desk::Window* button = item(kAreaOptions); button != nullptr && !mark_.exists()) {
    if (QWidget* w = qb::desk::makecontrol("STATIC", qb::kStyleChild, std::string(), button->widget()))
      if (mark_.attach(w, button, kMark)) {
        mark_.movewindow(3, 3, 15, 15);
        mark_.setimage(12511);
      }
  }
  linetypes_.subclassdlgitem(kRuleTypes, this);
  FillHatchRuleTypes(&linetypes_, nullptr, nullptr);
  if (auto* points = dynamic_cast<qb::desk::ComboBox*>(item(kPoints))) {
    points->resetcontent();
    for (const char* t : {"0", "1", "1.5", "2", "3", "4", "5", "6", "7", "8", "9"}) {
      const int i = points->addstring(t);
      // Item data is a whole number, so 1.5 is stored as 255; atoi would turn it into 1 and give
      // two rows the same value. SetPointage finds its row by this number.
      points->setitemdata(i, std::strcmp(t, "1.5") == 0 ? 255 : static_cast<uintptr_t>(std::atoi(t)));
    }
  }
  subtypes_.subclassdlgitem(kSubtypes, this);
  subtypes_.Fill();
  // A pointage set before the window existed was only stored, as there was no list to select in.
  // This repeats the call now that the rows are there.
  SetPointage(pointage_);
  spacing_.subclassdlgitem(kSpacing, this);
  angleedit_.subclassdlgitem(kAngle, this);
  crossedit_.subclassdlgitem(kCrossAngle, this);
  scaleedit_.subclassdlgitem(kScale, this);
  strokeedit_.subclassdlgitem(kStrokeWidth, this);
  if (patternedit_.subclassdlgitem(kPatternFile, this)) {
    patternedit_.SetTextMode(true);
    patternedit_.SetKeypadLink(0);
  }
  // The control checks its own values when an edit is left.
  for (CValueEdit* e : {&spacing_, &angleedit_, &crossedit_, &scaleedit_, static_cast<CValueEdit*>(&strokeedit_)}) {
    e->NoCommitOnFocusLoss();
    e->SetKeypadLink(0);
  }
  // The four value edits of the hatch lines carry a keypad button.
  for (CValueEdit* e : {&spacing_, &angleedit_, &crossedit_, &scaleedit_})
    if (e->exists() && e->GetButtonWnd() == nullptr) e->AttachKeypadButton(this, 1, false);
  // Applies a format word that came before the edits existed; SetValueFormat had only stored it
  // then.
  SetValueFormat(valueformat_);
  // The colour buttons drop the palette under themselves.
  const struct {
    CDropDownButton* button;
    uint32_t id;
    qb::winrect units;
  } colours[] = {{&strokebutton_, kStrokeColour, {320, 43, 360, 57}}, {&fillbutton_, kFillColour, {134, 172, 174, 186}}};
  for (const auto& c : colours) {
    if (!c.button->exists()) {
      c.button->CreateButton(mapdialogrect(c.units), this, c.id);
      c.button->SetUp(true, nullptr, 0, 0, 12019, qb::rgbcolor(192, 192, 192), true);
      c.button->CreateDropDownDlg();
    }
  }
  showcolour(strokebutton_, stroke_);
  showcolour(fillbutton_, fillcolour_);
  // Lines need a spacing once they are on again.
  if (width_ < 0.005f && (fill_ == 0 || pattern_ == 1)) width_ = 0.125f;
  // The edits are filled through showedit and not directly, so they start as not dirty and can be
  // left without being judged.
  showedit(kSpacing, FormatDecimal(width_));
  showedit(kAngle, FormatDecimal(angle_));
  showedit(kCrossAngle, FormatDecimal(crossangle_));
  showedit(kScale, FormatDecimal(scale_));
  showedit(kStrokeWidth, FormatDecimal(strokepoints_));
  setdlgitemtext(kPatternFile, patternfile_);
  writedialog();
  tree_.subclassdlgitem(kTreeId, this);
  // ShowCatalogChoice does not fill the tree itself. The choice must therefore be on before the
  // window is created if the tree is to have rows.
  if (catalogchoice_) fillcatalog();
  showswitches();
  layout();
  enabling();
  areaoptionsbutton();
  return true;
}

void CHatchPropCtrl::fillcatalog() {
  // The catalogue is loaded once and kept until the window is destroyed; a window created anew
  // loads it again.
  if (catalog_ == nullptr) catalog_ = std::make_unique<CHatchCatalog>(nullptr, "");
  tree_.Fill(catalog_.get());
  clearmsg();
}

intptr_t CHatchPropCtrl::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case kMsgDropDownClosed: {
      const uint32_t id = static_cast<uint32_t>(wparam);
      if (id == kStrokeColour || id == kFillColour) {
        OnColourChosen(id, static_cast<int>(lparam));
        return 0;
      }
      break;
    }
    case kMsgHatchCatalogSelChanged:
      if (static_cast<uint32_t>(lparam) == kTreeId) OnCatalogSelChanged();
      return 0;
    case WM_VALUEEDIT_CHANGED:
      // A finished entry: the pattern file's, or a value edit's Enter.
      if (static_cast<uint32_t>(wparam) == kPatternFile) OnPatternFileEntered();
      else OnValueEditDone(static_cast<uint32_t>(wparam));
      return 0;
    case qb::kMsgMouseMove: {
      // A colour button under the pointer takes the focus, unless its list
      // is open; the pointer gone, the control takes it back.
      const qb::winpoint at{qb::xparam(lparam), qb::yparam(lparam)};
      for (CDropDownButton* b : {&strokebutton_, &fillbutton_}) {
        if (!b->exists()) continue;
        const qb::winrect r = b->windowrect();
        // The button's rectangle is in screen coordinates and the pointer in client ones, so the
        // top left corner is converted and the size taken from the rectangle. The right and bottom
        // edges do not belong to the button.
        const qb::winpoint tl = screentoclient({r.left, r.top});
        const bool over = at.x >= tl.x && at.y >= tl.y && at.x < tl.x + (r.right - r.left) && at.y < tl.y + (r.bottom - r.top);
        if (over && !b->IsDropped() && qb::desk::getfocus() != b->handle()) b->setfocus();
        else if (!over && qb::desk::getfocus() == b->handle()) setfocus();
      }
      break;
    }
    case qb::kMsgDestroy:
      // The rows go before the catalogue they were filled from, so none of them outlives it.
      tree_.Clear();
      catalog_.reset();
      break;
    default: break;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

bool CHatchPropCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  const uint32_t code = qb::hiword(wparam);
  switch (id) {
    case kSpacing:
    case kAngle:
    case kCrossAngle:
    case kScale:
    case kStrokeWidth:
    case kName:
      // Enter has often judged the entry already through WM_VALUEEDIT_CHANGED. Leaving the edit
      // afterwards compares equal to the stored value and tells the manager nothing more.
      if (code == qb::kNotifyEditKillFocus) return OnValueEditDone(id), true;
      break;
    case kPoints:
      if (code == qb::kNotifyComboSelChange) {
        auto* points = dynamic_cast<qb::desk::ComboBox*>(item(kPoints));
        const int sel = points != nullptr ? points->getcursel() : -1;
        if (sel >= 0) OnPointageText(points->getlbtext(sel));
        return true;
      }
      // A picked row counts at once, typed text only when the box is left. After a pick, this
      // second call finds the same value and stops in OnPointageText.
      if (code == qb::kNotifyComboKillFocus) return OnPointageText(getdlgitemtext(kPoints)), true;
      break;
    case kSubtypes:
      if (code == qb::kNotifyComboSelChange) return OnSubTypeChosen(), true;
      break;
    case kBrowse:
      if (code == qb::kNotifyButtonClicked) return OnBrowsePatternFile(), true;
      break;
    case kAreaOptions:
      if (code == qb::kNotifyButtonClicked) return OnAreaOptions(), true;
      break;
    case kUpdateDefaults:
      if (code == qb::kNotifyButtonClicked) return OnUpdateDefaults(), true;
      break;
    default:
      if (code == qb::kNotifyButtonClicked &&
          (ingroup(id, kBackGroup) || ingroup(id, kPatternGroup) || ingroup(id, kKindGroup) ||
           ingroup(id, kJoinGroup) || ingroup(id, kCapGroup) || ingroup(id, kCustomGroup) ||
           ingroup(id, kSizeGroup) || id == kCross || id == kOutline || id == kFill)) {
        OnButton(id);
        return true;
      }
      break;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- exchange

void CHatchPropCtrl::readdialog() {
  // Without a window the members are the only copy of the values and stay as they are, so the
  // getters also work before creation.
  if (!exists()) return;
  bk_ = radio(*this, kBackGroup);
  pattern_ = radio(*this, kPatternGroup);
  linekind_ = radio(*this, kKindGroup);
  join_ = radio(*this, kJoinGroup);
  cap_ = radio(*this, kCapGroup);
  custom_ = radio(*this, kCustomGroup);
  previewsize_ = radio(*this, kSizeGroup);
  cross_ = isdlgbuttonchecked(kCross) != 0 ? 1 : 0;
  outline_ = isdlgbuttonchecked(kOutline) != 0 ? 1 : 0;
  fill_ = isdlgbuttonchecked(kFill) != 0 ? 1 : 0;
  name_ = getdlgitemtext(kName);
}

// Writes only the radios, the check boxes and the name. The value edits, lists and colours are
// written by their own setters, so a caller that changes those members directly must show them
// itself.
void CHatchPropCtrl::writedialog() {
  if (!exists()) return;
  setradio(*this, kBackGroup, bk_);
  setradio(*this, kPatternGroup, pattern_);
  setradio(*this, kKindGroup, linekind_);
  setradio(*this, kJoinGroup, join_);
  setradio(*this, kCapGroup, cap_);
  setradio(*this, kCustomGroup, custom_);
  setradio(*this, kSizeGroup, previewsize_);
  checkdlgbutton(kCross, cross_ != 0 ? 1 : 0);
  checkdlgbutton(kOutline, outline_ != 0 ? 1 : 0);
  checkdlgbutton(kFill, fill_ != 0 ? 1 : 0);
  setdlgitemtext(kName, name_);
}

// On an empty or unreadable text the result is false and the value is left untouched, so callers
// can put their fallback in it beforehand.
bool CHatchPropCtrl::evaluate(uint32_t id, float* value) {
  const std::string text = getdlgitemtext(id);
  if (text.empty()) return false;
  int failed = 0;
  const float v = manager != nullptr ? manager->EvalExpression(text, &failed) : EvalReal(text, &failed);
  clearmsg();
  if (failed != 0) return false;
  *value = v;
  return true;
}

// Each getter reads its edit afresh and falls back to the stored member when there is no window or
// the text does not evaluate. The members hold display units and the factor converts them: a
// spacing of 0.5 with a unitFactor of 25.4 gives 12.7 mm, and a stroke of 2 points gives about
// 0.706 mm.
#define QB_HATCH_EDIT_GET(getter, member, edit, factor) \
  float CHatchPropCtrl::getter() {                     \
    float v = member;                                   \
    if (exists()) evaluate(edit, &v);                   \
    return v * (factor);                                \
  }
QB_HATCH_EDIT_GET(Width, width_, kSpacing, unitFactor)
QB_HATCH_EDIT_GET(AngleLine, angle_, kAngle, 1.0f)
QB_HATCH_EDIT_GET(AngleCross, crossangle_, kCrossAngle, 1.0f)
QB_HATCH_EDIT_GET(Scale, scale_, kScale, 1.0f)
QB_HATCH_EDIT_GET(StrokeWidth, strokepoints_, kStrokeWidth, 0.35277778f)
#undef QB_HATCH_EDIT_GET

void CHatchPropCtrl::SetWidth(float mm) {
  // width_ stays in display units, since the getter multiplies by unitFactor. Storing the
  // millimetres here would convert them twice.
  width_ = HatchLengthToDisplay(mm, unitFactor);
  if (exists()) showedit(kSpacing, FormatDecimal(width_));
}
void CHatchPropCtrl::SetAngleLine(float degrees) {
  angle_ = degrees;
  if (exists()) showedit(kAngle, FormatDecimal(angle_));
}
void CHatchPropCtrl::SetAngleCross(float degrees) {
  crossangle_ = degrees;
  if (exists()) showedit(kCrossAngle, FormatDecimal(crossangle_));
}
void CHatchPropCtrl::SetScale(float scale) {
  scale_ = scale;
  if (exists()) showedit(kScale, FormatDecimal(scale_));
}
void CHatchPropCtrl::SetStrokeWidth(float mm) {
  // Takes millimetres but stores points, which is what the edit shows; the getter turns them back.
  strokepoints_ = StrokeWidthToPoints(mm);
  if (exists()) showedit(kStrokeWidth, FormatDecimal(strokepoints_));
}

// The getter refreshes every radio and check box member, not only its own, and the setter writes
// all of them back. A member that is out of step with its control would thus overwrite it. The
// last argument is true for values that decide which controls are shown or enabled.
#define QB_HATCH_RADIO(getter, setter, member, relayout)     \
  int CHatchPropCtrl::getter() {                             \
    readdialog();                                            \
    return member;                                           \
  }                                                          \
  void CHatchPropCtrl::setter(int value) {                   \
    member = value;                                          \
    writedialog();                                           \
    if (relayout && exists()) layout(), enabling();          \
  }
QB_HATCH_RADIO(CrossHatch, SetCrossHatch, cross_, true)
QB_HATCH_RADIO(BkOption, SetBkOption, bk_, true)
QB_HATCH_RADIO(HatchType, SetHatchType, linekind_, true)
QB_HATCH_RADIO(StrokeJoin, SetStrokeJoin, join_, false)
QB_HATCH_RADIO(StrokeCap, SetStrokeCap, cap_, false)
QB_HATCH_RADIO(Custom, SetCustom, custom_, true)
QB_HATCH_RADIO(PreviewOption, SetPreviewOption, previewsize_, false)
QB_HATCH_RADIO(PatternOption, SetPatternOption, pattern_, true)
#undef QB_HATCH_RADIO

int CHatchPropCtrl::ShowOutline() {
  readdialog();
  return outline_;
}
// The argument switches the outline off: SetShowOutline(1) stores 0, and ShowOutline then returns
// 0.
void CHatchPropCtrl::SetShowOutline(int off) {
  outline_ = off != 0 ? 0 : 1;
  writedialog();
}
int CHatchPropCtrl::NoHatch() {
  readdialog();
  return fill_ != 0 ? 0 : 1;
}
void CHatchPropCtrl::SetNoHatch(int nohatch) {
  // The box says that the hatch is filled, the record that it is not, so the value is turned round
  // here and again in NoHatch. SetNoHatch(1) clears the box, and NoHatch then returns 1.
  fill_ = nohatch != 0 ? 0 : 1;
  writedialog();
  if (exists()) enabling();
}
std::string CHatchPropCtrl::Name() {
  if (exists()) name_ = getdlgitemtext(kName);
  return name_;
}
void CHatchPropCtrl::SetName(const std::string& name) {
  name_ = name;
  if (exists()) setdlgitemtext(kName, name);
}
std::string CHatchPropCtrl::PatternFile() {
  if (exists()) patternfile_ = getdlgitemtext(kPatternFile);
  return patternfile_;
}
void CHatchPropCtrl::SetPatternFile(const std::string& path) {
  patternfile_ = path;
  if (exists()) setdlgitemtext(kPatternFile, path);
}

// Looks for the row by its item data. A value without a row, such as 12, leaves no row selected
// and is written as text instead. The member is set even when the list is not there yet.
void CHatchPropCtrl::SetPointage(int pointage) {
  pointage_ = pointage;
  auto* points = dynamic_cast<qb::desk::ComboBox*>(item(kPoints));
  if (points == nullptr) return;
  int row = -1;
  for (int i = 0; i < points->getcount() && row < 0; ++i)
    if (static_cast<int>(points->getitemdata(i)) == pointage) row = i;
  points->setcursel(row);
  if (row < 0) points->settext(pointage == 255 ? "1.5" : std::to_string(pointage));
}

void CHatchPropCtrl::SetSubType(int subtype) {
  subtype_ = subtype < 0 ? 0 : subtype;
  if (subtypes_.exists()) subtypes_.SelectNumber(subtype_);
}

// The entry chosen in the list wins. When the list gives no text, the last rule type set is
// returned, so a mixed selection yields the earlier value and not an empty one.
std::string CHatchPropCtrl::LineType() {
  if (!linetypes_.exists()) return ruletype_;
  const std::string t = GetHatchRuleType(&linetypes_);
  return t.empty() ? ruletype_ : t;
}

void CHatchPropCtrl::SetLineType(const std::string& text, int pointsize) {
  ruletype_ = text.empty() ? "0" : text;
  int code = 0;
  // Holds the number when the text is one and -1 for a name: "7" gives 7, while a named rule type
  // gives -1. An empty text has become "0" by now and so gives 0.
  ruletypecode_ = ParseIntAtLeast(ruletype_, -2147483647, code) ? code : -1;
  if (linetypes_.exists()) SetHatchRuleType(&linetypes_, ruletype_, pointsize);
}

void CHatchPropCtrl::GetStrokeColor(int32_t out[4]) const { std::memcpy(out, stroke_, sizeof stroke_); }
void CHatchPropCtrl::GetFillColor(int32_t out[4]) const { std::memcpy(out, fillcolour_, sizeof fillcolour_); }

// Only stores and shows the colour. Telling the manager is left to OnColourChosen, so loading a
// selection through this setter does not count as a change by the user.
void CHatchPropCtrl::SetStrokeColor(const int32_t cmyk[4]) {
  std::memcpy(stroke_, cmyk, sizeof stroke_);
  showcolour(strokebutton_, stroke_);
}
void CHatchPropCtrl::SetFillColor(const int32_t cmyk[4]) {
  std::memcpy(fillcolour_, cmyk, sizeof fillcolour_);
  showcolour(fillbutton_, fillcolour_);
}

void CHatchPropCtrl::showcolour(CDropDownButton& button, const int32_t c[4]) {
  if (!button.exists()) return;
  // One negative component is enough to make the colour unset: the button turns light grey and its
  // list has no selection. The caller's values are left as they are, so stroke_ may hold
  // negatives.
  const bool unset = c[0] < 0 || c[1] < 0 || c[2] < 0 || c[3] < 0;
  button.SetIndicatorColour(unset ? qb::rgbcolor(192, 192, 192) : CmykToColour(c[0], c[1], c[2], c[3]));
  if (CDropDownListBox* list = button.GetDropDownList()) {
    list->SetCurSel(unset ? -1 : list->FindColor(c[0], c[1], c[2], c[3]));
    if (!unset) list->SetCurrentColor(c[0], c[1], c[2], c[3]);
  }
  button.Redraw();
}

// Direction 1 reads the control into the record; any other value loads the record into the
// control. Reading fills only the fields named below, so callers first set the others with
// iinithatchpropdefaults.
void CHatchPropCtrl::ExchangeProps(HatchProps* r, int direction) {
  if (r == nullptr) return;
  if (direction == 1) {
    // Must come first, because many fields below are copied straight from members that only
    // readdialog brings up to date.
    readdialog();
    // A custom_ of -1 for mixed hatches becomes 0 here, while the radio values such as linekind_
    // and join_ are passed on as -1.
    r->cus = static_cast<uint8_t>(custom_ == 1 ? 1 : 0);
    r->wid = Width();
    r->angc = AngleCross();
    r->angl = AngleLine();
    r->crh = static_cast<uint8_t>(cross_);
    r->outl = static_cast<uint8_t>(outline_);
    r->htype = static_cast<int16_t>(linekind_);
    r->poi = static_cast<int16_t>(pointage_);
    r->stype = static_cast<int16_t>(subtype_);
    copyfield(r->ltype, sizeof r->ltype, LineType());
    std::memcpy(r->cmyk, stroke_, sizeof r->cmyk);
    r->join = join_;
    r->ecap = cap_;
    r->swid = StrokeWidth();
    std::memcpy(r->fcmyk, fillcolour_, sizeof r->fcmyk);
    copyfield(r->name, sizeof r->name, Name());
    copyfield(r->pfile, sizeof r->pfile, PatternFile());
    r->popt = pattern_;
    r->nohat = static_cast<uint8_t>(fill_ != 0 ? 0 : 1);
    r->bkopt = bk_;
    r->prevo = previewsize_;
    r->sca = Scale();
    LayerOptionsToProps(&layer_, r);
    OffsetOptionsToProps(&offset_, r);
    return;
  }
  // From here to writedialog nothing may call readdialog: it would replace the members just loaded
  // with the old state of the controls. For the same reason the radio members are assigned
  // directly and written together, not through setters that each renew the layout.
  custom_ = r->cus;
  SetWidth(r->wid);
  SetAngleCross(r->angc);
  SetAngleLine(r->angl);
  cross_ = r->crh;
  outline_ = r->outl;
  linekind_ = r->htype;
  SetPointage(r->poi);
  SetSubType(r->stype);
  SetLineType(field(r->ltype, sizeof r->ltype), r->poi);
  SetStrokeColor(r->cmyk);
  join_ = r->join;
  cap_ = r->ecap;
  SetStrokeWidth(r->swid);
  SetFillColor(r->fcmyk);
  name_ = field(r->name, sizeof r->name);
  SetPatternFile(field(r->pfile, sizeof r->pfile));
  pattern_ = r->popt;
  fill_ = r->nohat != 0 ? 0 : 1;
  bk_ = r->bkopt;
  previewsize_ = r->prevo;
  SetScale(r->sca);
  PropsToLayerOptions(r, &layer_);
  PropsToOffsetOptions(r, &offset_);
  writedialog();
  layout();
  enabling();
  areaoptionsbutton();
  // UpdatePreview calls this method back with direction 1, which only reads, so the two do not
  // call each other endlessly. It must follow writedialog, as it takes the values from the
  // controls.
  UpdatePreview();
}

void CHatchPropCtrl::ShowSelectionProps(const HatchSelProps& sel) {
  // Works on a copy, since the custom flags may be changed below while the caller's block has to
  // stay as it is.
  HatchSelProps s = sel;
  if (!(s.sameWidth && s.sameAngleLine && s.sameAngleCross && s.sameCrossHatch && s.sameShowOutline &&
        s.sameHatchType && s.sameLineType && s.samePointage && s.sameStrokeColor && s.sameStrokeJoin &&
        s.sameStrokeCap && s.sameBkOption && s.sameName && s.samePatternOption))
    s.sameCustom = 0;
  // Hatches that share Custom 0 should match a row of the catalogue. Their values are made into a
  // record and looked up; when no row fits, the copy switches to custom so that the values
  // themselves are shown.
  if (s.sameCustom && s.Custom == 0) {
    HatchProps r{};
    iinithatchpropdefaults(&r);
    SelPropsToHatchProps(&s, &r);
    // Codes 41 to 80 are replaced by a name, so 40 goes into the record as a number and 41 as the
    // manager's name for it.
    if (s.LineType > 40 && s.LineType <= 80 && manager != nullptr)
      copyfield(r.ltype, sizeof r.ltype, manager->GetSpecialRuleName(s.LineType));
    if (SelectCatalogEntry(&r, &tree_, 0) == 0) s.Custom = 1;
  }
  // Empties an edit whose value the hatches do not share. The member keeps its last value, and the
  // getter returns that one because an empty text does not evaluate.
  auto blank = [this](uint32_t id) {
    if (exists()) showedit(id, "");
  };
  if (s.sameWidth) SetWidth(s.Width);
  else blank(kSpacing);
  if (s.sameAngleLine) SetAngleLine(s.AngleLine);
  else blank(kAngle);
  if (s.sameAngleCross) SetAngleCross(s.AngleCross);
  else blank(kCrossAngle);
  if (s.sameStrokeWidth) SetStrokeWidth(s.StrokeWidth);
  else blank(kStrokeWidth);
  if (s.samePointage) SetPointage(s.Pointage);
  else if (auto* points = dynamic_cast<qb::desk::ComboBox*>(item(kPoints))) points->setcursel(-1);
  if (s.sameSubType) SetSubType(s.SubType);
  else if (subtypes_.exists()) subtypes_.setcursel(-1);
  if (s.sameLineType) {
    std::string text = std::to_string(s.LineType);
    if (s.LineType > 40 && s.LineType <= 80) {
      if (manager != nullptr) text = manager->GetSpecialRuleName(s.LineType);
      else text = res(23279) + " " + std::to_string(s.LineType);
    }
    SetLineType(text, s.Pointage);
  } else if (linetypes_.exists()) {
    linetypes_.setcursel(-1);
  }
  // The check boxes have no mixed state, so hatches that differ are shown with cross off, outline
  // on and fill off. The radio groups use -1 instead and show no choice.
  cross_ = s.sameCrossHatch ? s.CrossHatch : 0;
  outline_ = s.sameShowOutline ? s.ShowOutline : 1;
  fill_ = s.sameNoHatch ? (s.NoHatch != 0 ? 0 : 1) : 0;
  linekind_ = s.sameHatchType ? s.HatchType : -1;
  join_ = s.sameStrokeJoin ? s.StrokeJoin : -1;
  cap_ = s.sameStrokeCap ? s.StrokeCap : -1;
  bk_ = s.sameBkOption ? s.BkOption : -1;
  pattern_ = s.samePatternOption ? s.PatternOption : -1;
  if (s.sameStrokeColor) {
    SetStrokeColor(s.StrokeColor);
  } else {
    // Negative components make showcolour draw the unset grey, so no hatch's colour appears to
    // hold for all.
    const int32_t grey[4] = {-1, -1, -1, -1};
    SetStrokeColor(grey);
  }
  if (s.sameFillColor) SetFillColor(s.FillColor);
  name_ = s.sameName ? std::string(qb::toutf8(std::string(s.Name, strnlen(s.Name, sizeof s.Name)))) : "";
  // Pattern file and scale are shown only when all hatches take their pattern from a design.
  // Otherwise they are reset, so that nothing of the last selection remains in them.
  if (s.samePatternOption && s.PatternOption == 1) {
    SetPatternFile(qb::toutf8(std::string(s.PatternFile, strnlen(s.PatternFile, sizeof s.PatternFile))));
    SetScale(s.Scale);
  } else {
    SetPatternFile("");
    SetScale(1.0f);
  }
  custom_ = s.sameCustom ? s.Custom : -1;
  writedialog();
  layout();
  enabling();
  areaoptionsbutton();
  UpdatePreview();
}

// ---------------------------------------------------------------- rules

void CHatchPropCtrl::showedit(uint32_t id, const std::string& text) {
  setdlgitemtext(id, text);
  // What the control shows is no entry of the user's: a blank for values
  // the hatches do not share must not be refused when the edit is left.
  CValueEdit* e = id == kStrokeWidth ? &strokeedit_ : valueedit(id);
  if (e != nullptr && e->exists()) e->SetDirty(0);
}

// Covers only the four edits that have a keypad button. The stroke width gives null, so callers
// that need its dirty flag name strokeedit_ themselves, while layout and enabling treat it as an
// ordinary control.
CValueEdit* CHatchPropCtrl::valueedit(uint32_t id) {
  CValueEdit* e = id == kSpacing ? &spacing_ : id == kAngle ? &angleedit_ : id == kCrossAngle ? &crossedit_
                  : id == kScale ? &scaleedit_ : nullptr;
  return e != nullptr && e->exists() ? e : nullptr;
}

void CHatchPropCtrl::layout() {
  if (!exists()) return;
  // The state is taken from the members and not from the controls, so after a click readdialog has
  // to run before this.
  HatchCtrlState st;
  st.custom = custom_;
  st.catalogchoice = catalogchoice_;
  st.linekind = linekind_;
  st.pattern = pattern_;
  st.background = bk_;
  st.outline = outline_ != 0;
  st.fill = fill_ != 0;
  st.cross = cross_ != 0;
  for (const auto& [id, on] : HatchCtrlVisibility(st)) {
    // The value edits go with their keypad buttons.
    if (CValueEdit* e = valueedit(id)) {
      e->ShowWindow(on ? qb::kShow : qb::kShowHide);
      continue;
    }
    qb::desk::Window* w = item(id);
    // The colour buttons are created in code and held as members, so they are addressed directly
    // and not through the dialog item.
    if (id == kStrokeColour) w = &strokebutton_;
    if (id == kFillColour) w = &fillbutton_;
    if (w != nullptr && w->exists()) w->showwindow(on ? qb::kShow : qb::kShowHide);
  }
}

void CHatchPropCtrl::enabling() {
  if (!exists()) return;
  // The line kind and the pattern are not passed on here, unlike in layout. An enabling rule that
  // depends on either needs it set in this state first.
  HatchCtrlState st;
  st.custom = custom_;
  st.catalogchoice = catalogchoice_;
  st.background = bk_;
  st.outline = outline_ != 0;
  st.fill = fill_ != 0;
  st.cross = cross_ != 0;
  for (const auto& [id, on] : HatchCtrlEnabling(st)) {
    if (CValueEdit* e = valueedit(id)) e->EnableWindow(on);
    else if (qb::desk::Window* w = item(id)) w->enablewindow(on);
  }
}

bool CHatchPropCtrl::AreaOptionsMarked() const {
  // Layer options count only while they are allowed, offset options at all times. With layer
  // options in use but not allowed and no offset in use, the mark stays hidden.
  return areaoptions_ && ((layer_.UseOptions && allowLayerOptions) || offset_.UseOptions);
}

void CHatchPropCtrl::areaoptionsbutton() {
  if (!exists()) return;
  if (qb::desk::Window* b = item(kAreaOptions)) b->showwindow(areaoptions_ ? qb::kShow : qb::kShowHide);
  if (mark_.exists()) mark_.showwindow(AreaOptionsMarked() ? qb::kShow : qb::kShowHide);
}

void CHatchPropCtrl::showswitches() {
  if (!exists()) return;
  for (uint32_t id : {kCatalogue, kCustomRadio})
    if (qb::desk::Window* w = item(id)) w->showwindow(catalogchoice_ ? qb::kShow : qb::kShowHide);
  for (uint32_t id : {kPreview, kPreviewLabel, kLarge, kSmall})
    if (qb::desk::Window* w = item(id)) w->showwindow(previewon_ ? qb::kShow : qb::kShowHide);
  if (qb::desk::Window* w = item(kUpdateDefaults)) w->showwindow(updatedefaults_ ? qb::kShow : qb::kShowHide);
  areaoptionsbutton();
}

void CHatchPropCtrl::ShowCatalogChoice(bool on) {
  catalogchoice_ = on;
  showswitches();
  // The catalogue choice is part of the visibility rules, so the value controls are laid out
  // again. The other switches are not part of them and need no layout.
  layout();
}
void CHatchPropCtrl::ShowAreaOptions(bool on) {
  areaoptions_ = on;
  areaoptionsbutton();
}
void CHatchPropCtrl::ShowPreview(bool on) {
  previewon_ = on;
  // The flag is kept twice: previewon_ shows the controls and stops UpdatePreview early, and the
  // preview object refuses to work while its own is off. Switching on draws nothing until the next
  // UpdatePreview.
  preview_.ShowPreview(on);
  showswitches();
}
void CHatchPropCtrl::ShowUpdateDefaults(bool on) {
  updatedefaults_ = on;
  showswitches();
}

void CHatchPropCtrl::SetValueFormat(int word) {
  valueformat_ = word;
  // Zero means that no format was given, and the edits keep the one they have.
  if (word == 0) return;
  // The word carries the format letter low and the places above it.
  const char letter = static_cast<char>(word & 0xFF);
  // For example 0x0366 gives the letter 'f' from 0x66 and 3 places.
  const int places = (word >> 8) & 0xFF;
  for (CValueEdit* e : {&spacing_, &angleedit_, &crossedit_, &scaleedit_, static_cast<CValueEdit*>(&strokeedit_)})
    if (e->exists()) e->SetFormat(letter, places);
}

void CHatchPropCtrl::BindValueEdits(CCadView* view) {
  for (CValueEdit* e : {&spacing_, &angleedit_, &crossedit_, &scaleedit_, static_cast<CValueEdit*>(&strokeedit_)})
    e->SetCadView(view);
}

// ---------------------------------------------------------------- handlers

void CHatchPropCtrl::refuse(uint32_t id, uint32_t message) {
  // A message of 0 refuses silently. Either way the focus goes back to the edit with its whole
  // text selected, so the next typing replaces it.
  if (message != 0) ShowAppMessageBoxById(message, qb::kBoxOk | qb::kBoxIconWarning, handle());
  if (auto* e = dynamic_cast<qb::desk::Edit*>(item(id))) {
    e->setfocus();
    e->setsel(0, -1);
  }
}

// Returns false only for a refused entry. An accepted one is stored first, then previewed and last
// told to the manager, so a manager that reads the control back finds the new value.
bool CHatchPropCtrl::OnValueEditDone(uint32_t id) {
  if (id == kName) {
    const std::string before = name_;
    name_ = getdlgitemtext(kName);
    // Names are compared without regard to case: changing "Wall" to "WALL" is stored but not
    // reported.
    if (lower(before) != lower(name_) && manager != nullptr) manager->OnNameChanged(name_);
    return true;
  }
  qb::desk::Window* w = item(id);
  // Spacing and scale count only while they are shown.
  if ((id == kSpacing || id == kScale) && w != nullptr && !w->isvisible()) return true;
  // An edit the user emptied does not evaluate and is refused like any
  // such text; one left blank for values the hatches do not share is no
  // entry and may be passed through.
  const std::string text = getdlgitemtext(id);
  if (text.empty()) {
    const CValueEdit* e = id == kStrokeWidth ? &strokeedit_ : valueedit(id);
    if (e == nullptr || !e->exists() || e->GetDirty() == 0) return true;
  }
  float value = 0.0f;
  const uint32_t refused = CheckRealText(text, 0.0f, &value);
  if (refused != 0) {
    // A text that does not evaluate is told by no message of its own.
    refuse(id, refused == 22329 ? 22329 : 0);
    return false;
  }
  // The scale has a lower limit of its own: 0.005 evaluates well but is refused with the same
  // message as other values out of range.
  if (id == kScale && value < 0.01f) {
    refuse(id, 22329);
    return false;
  }
  // Judged: an edit emptied later is a new entry.
  if (CValueEdit* e = id == kStrokeWidth ? &strokeedit_ : valueedit(id)) e->SetDirty(0);
  // Any id not named here ends at strokepoints_, and at OnStrokeWidthChanged in the switch below.
  // A new value edit needs a branch in both places.
  float* stored = id == kSpacing   ? &width_
                  : id == kAngle   ? &angle_
                  : id == kCrossAngle ? &crossangle_
                  : id == kScale   ? &scale_
                                   : &strokepoints_;
  const float before = *stored;
  *stored = value;
  // The value is stored even when the difference does not count as a change; only the preview and
  // the manager are spared.
  if (!IsHatchValueChange(before, value)) return true;
  UpdatePreview();
  if (manager == nullptr) return true;
  // The spacing is handed over in millimetres, but the stroke width in points as typed, unlike
  // StrokeWidth(), which returns millimetres.
  switch (id) {
    case kSpacing: manager->OnWidthChanged(HatchLengthFromDisplay(value, unitFactor)); break;
    case kAngle: manager->OnAngleLineChanged(value); break;
    case kCrossAngle: manager->OnAngleCrossChanged(value); break;
    case kScale: manager->OnScaleChanged(value); break;
    default: manager->OnStrokeWidthChanged(value); break;
  }
  return true;
}

bool CHatchPropCtrl::OnPointageText(const std::string& text) {
  int value = 0;
  const uint32_t refused = ReadHatchPointsText(text, &value);
  if (refused != 0) {
    ShowMessageBoxByIds(refused, 21874, qb::kBoxOk | qb::kBoxIconWarning, handle());
    if (qb::desk::Window* c = item(kPoints)) {
      // The text of an editable combo box sits in an inner QLineEdit, which is null for a box
      // without one; the focus is set in both cases.
      if (auto* q = qobject_cast<QComboBox*>(c->widget()); q != nullptr && q->lineEdit() != nullptr)
        q->lineEdit()->selectAll();
      c->setfocus();
    }
    return false;
  }
  // Picking a row and leaving the box both lead here, so this test keeps one choice from being
  // reported twice.
  if (value == pointage_) return true;
  pointage_ = value;
  UpdatePreview();
  if (manager != nullptr) manager->OnPointageChanged(value);
  return true;
}

void CHatchPropCtrl::OnSubTypeChosen() {
  const int sel = subtypes_.getcursel();
  if (sel < 0) return;
  // The row is not the subtype: NumberOf translates it, as SelectNumber does the other way round
  // in SetSubType.
  const int number = subtypes_.NumberOf(sel);
  if (number == subtype_) return;
  subtype_ = number;
  if (manager != nullptr) manager->OnSubTypeChanged(number);
}

void CHatchPropCtrl::OnButton(uint32_t id) {
  // These copies must be taken before readdialog overwrites the members. They are what tells a
  // real change from a click on the button already chosen.
  const int bk = bk_, pattern = pattern_, kind = linekind_, join = join_, cap = cap_, custom = custom_;
  const int size = previewsize_, cross = cross_, outline = outline_, fill = fill_;
  readdialog();
  // Brings the dialog and the preview up to date before the manager hears of the change. Only
  // groups that change which controls are shown ask for a new layout.
  auto done = [this](bool relayout) {
    if (relayout) layout();
    enabling();
    UpdatePreview();
  };
  if (ingroup(id, kBackGroup)) {
    if (bk_ == bk) return;
    done(true);
    if (manager != nullptr) manager->OnBkOptionChanged(bk_);
  } else if (ingroup(id, kKindGroup)) {
    if (linekind_ == kind) return;
    done(true);
    if (manager != nullptr) manager->OnHatchTypeChanged(linekind_);
  } else if (ingroup(id, kPatternGroup)) {
    if (pattern_ == pattern) return;
    done(true);
    if (manager != nullptr) manager->OnPatternOptionChanged(pattern_);
  } else if (ingroup(id, kJoinGroup)) {
    if (join_ == join) return;
    done(false);
    if (manager != nullptr) manager->OnStrokeJoinChanged(join_);
  } else if (ingroup(id, kCapGroup)) {
    if (cap_ == cap) return;
    done(false);
    if (manager != nullptr) manager->OnStrokeCapChanged(cap_);
  } else if (id == kCross) {
    if (cross_ == cross) return;
    done(false);
    if (manager != nullptr) manager->OnCrossHatchChanged(cross_);
  } else if (id == kOutline) {
    if (outline_ == outline) return;
    done(false);
    // The manager expects whether the outline is off, so a ticked box is passed as 0 and a cleared
    // one as 1.
    if (manager != nullptr) manager->OnOutlineOffChanged(outline_ != 0 ? 0 : 1);
  } else if (id == kFill) {
    if (fill_ == fill) return;
    done(false);
    if (manager != nullptr) manager->OnNoHatchChanged(fill_ != 0 ? 0 : 1);
  } else if (ingroup(id, kCustomGroup)) {
    if (custom_ == custom) return;
    // On the way back to the catalogue the current values are looked up among its rows. When none
    // fits, the selection is cleared, so that no row is marked whose values the control does not
    // hold.
    if (custom_ == 0) {
      HatchProps r{};
      iinithatchpropdefaults(&r);
      ExchangeProps(&r, 1);
      if (SelectCatalogEntry(&r, &tree_, 0) == 0) tree_.SelectItem(nullptr);
    }
    done(true);
    if (manager != nullptr) manager->OnCustomChanged(custom_);
  } else if (ingroup(id, kSizeGroup)) {
    if (previewsize_ == size) return;
    // The size belongs to the preview and not to the hatch, so no value is sent and the manager is
    // only marked as modified.
    UpdatePreview();
    if (manager != nullptr) manager->SetModified();
  }
}

void CHatchPropCtrl::OnColourChosen(uint32_t button, int index) {
  CDropDownButton& b = button == kStrokeColour ? strokebutton_ : fillbutton_;
  CDropDownListBox* list = b.GetDropDownList();
  // Without a list, or when the choice does not go through, the stored colour stays and nothing is
  // reported.
  if (list == nullptr || !ChooseDropDownColour(list, index, this)) return;
  int32_t chosen[4];
  // An index inside the table names a fixed colour. From kTableSize on, the colour is the one the
  // list holds as its current colour.
  if (index < CDropDownListBox::kTableSize) {
    const auto& t = list->Table()[static_cast<size_t>(index)];
    chosen[0] = t.c, chosen[1] = t.m, chosen[2] = t.y, chosen[3] = t.k;
  } else {
    int c, m, y, k;
    list->GetCurrentColor(&c, &m, &y, &k);
    chosen[0] = c, chosen[1] = m, chosen[2] = y, chosen[3] = k;
  }
  int32_t* stored = button == kStrokeColour ? stroke_ : fillcolour_;
  // Choosing the colour already in use ends here, so it causes neither a new preview nor a
  // command.
  if (std::memcmp(stored, chosen, sizeof chosen) == 0) return;
  if (button == kStrokeColour) SetStrokeColor(chosen);
  else SetFillColor(chosen);
  UpdatePreview();
  if (manager == nullptr) return;
  if (button == kStrokeColour) manager->OnStrokeColorChanged(chosen[0], chosen[1], chosen[2], chosen[3]);
  else manager->OnFillColorChanged(chosen[0], chosen[1], chosen[2], chosen[3]);
}

void CHatchPropCtrl::OnPatternFileEntered() {
  qb::desk::Window* w = item(kPatternFile);
  if (w != nullptr && !w->isvisible()) return;
  const std::string before = patternfile_;
  patternfile_ = getdlgitemtext(kPatternFile);
  const bool changed = lower(before) != lower(patternfile_);
  if (changed) UpdatePreview();
  // Runs even when the text has not changed, but only while the pattern comes from a design. With
  // the check on, a file that is not found returns before the manager is told.
  if (checkPatternExists && pattern_ == 1) {
    std::string found;
    if (!FileExistsOnPath(patternfile_, &found)) {
      std::string message = res(21800);
      // Puts the file name in place of the first %1; a message without that mark is shown as it
      // is.
      if (const size_t at = message.find("%1"); at != std::string::npos) message.replace(at, 2, patternfile_);
      ShowAppMessageBox(message, qb::kBoxOk | qb::kBoxIconWarning, handle());
      refuse(kPatternFile, 0);
      // Still an entry to judge: the next departure checks it again.
      if (auto* e = w != nullptr ? qobject_cast<QLineEdit*>(w->widget()) : nullptr) e->setModified(true);
      if (patternedit_.exists()) patternedit_.SetDirty(1);
      return;
    }
  }
  if (changed && manager != nullptr) manager->OnPatternFileChanged(patternfile_);
}

void CHatchPropCtrl::OnBrowsePatternFile() {
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = handle();
  call.filename = patternfile_;
  call.defaultext = res(22298);
  // Text and pattern alternate between the bars. The string for the default extension also serves,
  // after a star, as the first pattern.
  call.filter = res(22297) + "|*" + res(22298) + "|" + res(61442) + "|*.*";
  call.flags = qb::kFilePathMustExist | qb::kFileMustExist;
  const qb::desk::filedialogresult got = qb::desk::filedialog(call);
  if (!got.ok || got.paths.empty()) return;
  std::string path = got.paths.front();
  // The path is shortened in place where the search list allows. The question is put by the
  // function passed in, and only choice 1 counts as consent.
  ReducePathToSearchList(&path, [this] {
    CFileNameWarningDlg question(this);
    question.DoModal();
    return question.choice == 1;
  });
  clearmsg();
  SetPatternFile(path);
  UpdatePreview();
  // Passes on the shortened path that SetPatternFile stored. There is no comparison with the
  // earlier file, so picking the same one again is reported too.
  if (manager != nullptr) manager->OnPatternFileChanged(patternfile_);
}

void CHatchPropCtrl::OnCatalogSelChanged() {
  CHatchCatalogData* row = tree_.GetItemContainer(tree_.GetSelectedItem());
  if (row == nullptr) return;
  HatchProps r{};
  // A row that gives no record leaves the control and the manager as they were.
  if (!CatalogRowRecord(row, &r)) return;
  ExchangeProps(&r, 0);
  // The whole record goes to the manager in one call, after the control has loaded it, and not as
  // a separate change for each value.
  if (manager != nullptr) manager->OnCatalogEntryChosen(&r);
  areaoptionsbutton();
}

void CHatchPropCtrl::OnAreaOptions() {
  CHatchPositionOptionsDialog dlg(this);
  dlg.Load(&layer_, &offset_, unitFactor);
  dlg.layerallowed = allowLayerOptions;
  // Only OK copies the dialog's values back. Load and Store are given the same unitFactor, so the
  // lengths are converted alike in both directions.
  if (dlg.DoModal() == qb::kAnswerOk) dlg.Store(&layer_, &offset_, unitFactor);
  areaoptionsbutton();
  if (manager != nullptr) manager->OnAreaOptionsChanged(&layer_, &offset_);
}

void CHatchPropCtrl::OnUpdateDefaults() {
  HatchProps r{};
  // The defaults go in first, so that fields the control has no entry for hold usable values once
  // ExchangeProps has written the others.
  iinithatchpropdefaults(&r);
  ExchangeProps(&r, 1);
  if (manager != nullptr) manager->OnUpdateDefaults(&r, nullptr);
}

void CHatchPropCtrl::UpdatePreview() {
  if (!previewon_) return;
  // The radios are read directly, since the member may not yet follow a click. Without a window
  // the member is all there is.
  const int size = exists() ? radio(*this, kSizeGroup) : previewsize_;
  if (size != -1 && exists()) {
    const hatchpreviewlabels labels = HatchPreviewLabels(unitFactor);
    setdlgitemtext(kLarge, labels.large);
    setdlgitemtext(kSmall, labels.small);
  }
  HatchProps r{};
  iinithatchpropdefaults(&r);
  ExchangeProps(&r, 1);
  // A size of -1 is passed on as well, because that call closes the plot of the last size. The
  // main frame is looked up only when a command will be built.
  preview_.UpdatePreview(r, unitFactor, size, size != -1 ? HatchPreviewMainFrame(this) : nullptr);
  qb::desk::Window* w = item(kPreview);
  if (w == nullptr) return;
  auto* label = qobject_cast<QLabel*>(w->widget());
  QImage picture;
  if (label != nullptr) {
    // Inside the static's frame.
    const QRect c = label->contentsRect();
    if (preview_.Shown() && preview_.Paint(c.width(), c.height(), &picture))
      label->setPixmap(QPixmap::fromImage(picture));
    else
      label->clear();
  }
  // The picture is hidden when the command failed or no size is chosen, so the control shows no
  // hatch that does not match its values.
  w->showwindow(preview_.Shown() ? qb::kShow : qb::kShowHide);
}
