/*
 * Builds and runs the REBLEND, CHAMFER and BLEND3 commands from lines picked one after another.
 * Each tool's PickStep stores a pick's line, item text and point by stage, and the last pick leads
 * to BuildCommand. For a pair of lines, trimtests asks the core which parts to keep and on which
 * side the new piece lies, and the text builders put the answers into words. Lengths are kept in
 * world units in the document's tool memory and divided by the unit for the edit fields. The
 * chamfer's mode and values also pass through one shared ChamferState, which the bar and the tool
 * both read and write.
 */
#include "tools/blendtools.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/designpreviews.h"
#include "iface/geometry.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "tools/toolbarbits.h"

namespace {

using toolbarbits::barof;
using toolbarbits::textwidth;
using toolbarbits::unitof;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr uint32_t kEditStyle = 0x50000080;  // child, visible, auto scroll

CKMDoc* docof(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  return k != nullptr ? k->GetDocument() : nullptr;
}

// The rectangle holds edges, while movewindow takes a width and a height. False means the control
// could not be made or attached.
bool makestatic(qb::desk::Static* s, qb::desk::Window* parent, const std::string& text, qb::winrect r) {
  QWidget* w = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, text, parent->widget());
  if (w == nullptr || !s->attach(w, parent, 0xFFFF)) return false;
  s->movewindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  return true;
}

bool makeedit(CToolKMEdit* e, qb::desk::Window* parent, qb::winrect r) {
  return e->Create(kEditStyle, r, parent, 1137, 1, 0, true);
}

// Takes the keyboard focus as well as selecting, so the next key typed replaces the old value.
void selectall(CToolKMEdit& e) {
  if (!e.exists()) return;
  e.setfocus();
  e.setsel(0, -1);
}

// The two trim tests of a pair of picks: side and part flags; false when
// the lines do not meet.
bool trimtests(const zgeomline& g1, const zgeomline& g2, CCoord p1, CCoord p2, bool* left, bool* k1, bool* k2,
               bool secondside) {
  // The core takes pointers to lines that it may write to, so it works on copies and the caller's
  // picks stay as they were.
  zgeomline a = g1, b = g2;
  char s1 = 0, b1 = 0, s2 = 0, b2 = 0;
  const zcoord_tag q1{p1.x, p1.y}, q2{p2.x, p2.y};
  const int n = igettrimtype(&a, &b, 1, q1, q2, &s1, &b1);
  clearmsg();
  if (n == 0) return false;
  // The same question with the lines swapped gives the second line's part flag. Each order also
  // reports a side: the blend uses the first order's, the chamfer the second's. The outputs are
  // left untouched when the first query finds no meeting.
  igettrimtype(&b, &a, 1, q2, q1, &s2, &b2);
  clearmsg();
  *left = (secondside ? s2 : s1) != 0;
  *k1 = b1 != 0;
  *k2 = b2 != 0;
  return true;
}

std::string reblendref(CCadView* view, const std::string& t1, const std::string& t2, bool k1) {
  if (view == nullptr || view->GetZDoc() == nullptr) return std::string();
  char out[512] = {};
  // The part number must match the first KEEP value in the command: k1 gives 2 in both places.
  // Texts go to the core in its code page and the answer comes back as UTF-8, empty when nothing
  // was written.
  igetreblendiref(view->GetZDoc(), view->GetZView(), qb::fromutf8(t1).c_str(), qb::fromutf8(t2).c_str(), k1 ? 2 : 1,
                  out);
  clearmsg();
  return qb::toutf8(out);
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string ReblendText(const std::string& radius, const std::string& first, const std::string& second, bool beyond1,
                        bool beyond2, bool left, const std::string& itemref) {
  // Radius 3 with items A and B, only the first kept beyond, and left set gives: REBLEND 3 A B
  // KEEP 2 1 LEFT.
  std::string text = "REBLEND " + radius + " " + first + " " + second + (beyond1 ? " KEEP 2" : " KEEP 1") +
                     (beyond2 ? " 2" : " 1") + (left ? " LEFT" : " RIGHT");
  if (!itemref.empty()) text += " ITEMREF " + itemref;
  return text;
}

std::string ChamferValueText(int mode, const std::string& first, const std::string& second,
                             const std::string& angle) {
  // An empty first length counts as 0. Mode 1 repeats the length, so 5 gives "5 5"; mode 2 with 5
  // and 8 gives "5 8"; mode 3 with 5 and no angle gives "5  0 AT 45".
  const std::string l1 = first.empty() ? "0" : first;
  std::string v;
  if (mode == 2) v = second.empty() ? "0" : second;
  else if (mode == 3) v = " 0 AT " + (angle.empty() ? std::string("45") : angle);
  else v = l1;
  return l1 + " " + v;
}

std::string ChamferText(const std::string& first, const std::string& second, const std::string& values,
                        bool beyond1, bool beyond2, bool left, const std::string& itemref) {
  std::string text = "CHAMFER  " + first + " " + second + " BY " + values + " " + (beyond1 ? " KEEP 2" : " KEEP 1") +
                     (beyond2 ? " 2" : " 1") + (left ? " LEFT" : " RIGHT");
  if (!itemref.empty()) text += " ITEMREF " + itemref;
  return text;
}

// Compares the four pairings of end points, X and Y apart, so ends at (10, 0) and (10.004, 0.003)
// touch. Lines that merely cross between their ends do not.
bool LinesTouch(const zgeomline& a, const zgeomline& b) {
  const float ax[2] = {a.startx, a.endx}, ay[2] = {a.starty, a.endy};
  const float bx[2] = {b.startx, b.endx}, by[2] = {b.starty, b.endy};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      if (std::fabs(ax[i] - bx[j]) <= 0.005f && std::fabs(ay[i] - by[j]) <= 0.005f) return true;
  return false;
}

ChamferState& CurrentChamfer() {
  // One state serves the whole program and outlives each tool, so the mode carries over from one
  // chamfer to the next, while lengths are loaded again from the document.
  static ChamferState state;
  return state;
}

std::string BuildReblendText(CCadView* view, const std::string& radius, const std::string& text1,
                             const std::string& text2, const zgeomline& g1, const zgeomline& g2, CCoord p1, CCoord p2,
                             bool wantref) {
  if (view == nullptr || text1.empty() || text2.empty()) return std::string();
  bool left = false, k1 = false, k2 = false;
  // Lines that do not meet give an empty text, which callers must take as "no command". The item
  // reference is worked out only on request; the three line blend goes without it.
  if (!trimtests(g1, g2, p1, p2, &left, &k1, &k2, false)) return std::string();
  const std::string ref = wantref ? reblendref(view, text1, text2, k1) : std::string();
  return ReblendText(radius, text1, text2, k1, k2, left, ref);
}

// ---------------------------------------------------------------- blend

CTrimBlendTool::~CTrimBlendTool() {
  if (edit_.exists()) edit_.destroywindow();
  if (label_.exists()) label_.destroywindow();
}

bool CTrimBlendTool::CreateControls() {
  // The edit is made last, so its existence shows that the label is there too and a second Start
  // reuses both.
  if (edit_.exists()) return true;
  CCadView* view = GetCadView();
  qb::desk::Window* bar = barof(view);
  if (bar == nullptr || !bar->exists()) return false;
  const std::string caption = res(22122);
  const int w = textwidth(bar, caption);
  if (!makestatic(&label_, bar, caption, {4, 4, w + 4, 20})) return false;
  // A caption 40 pixels wide puts the label at 4 to 44 and the edit at 48 to 113.
  if (!makeedit(&edit_, bar, {w + 8, 3, w + 73, 21})) return false;
  edit_.SetCadView(view);
  edit_.SetTool(this);
  return true;
}

bool CTrimBlendTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  // The result does not matter here: without an edit, RadiusStep and BuildCommand both work with a
  // radius of 0.
  CreateControls();
  Restart();
  return true;
}

void CTrimBlendTool::Stop() {
  ShowPrompts(false);
  CPickingTool::Stop();
}

void CTrimBlendTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  if (!edit_.exists()) return;
  // Blocked input stops the prompts from being shown but not from being hidden, so Stop can put
  // them away at such a time.
  if (show && view != nullptr && view->IsInputBlocked()) return;
  label_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
  edit_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
  if (show) selectall(edit_);
}

void CTrimBlendTool::Restart() {
  if (edit_.exists() && !edit_.isvisible()) ShowPrompts(true);
  CPickingTool::Restart();
  CKMDoc* doc = docof(GetCadView());
  // Only a positive stored radius is written to the field; otherwise the field keeps the text it
  // has.
  if (doc != nullptr && doc->GetToolMemory().trimblendlength > 0.0f && edit_.exists())
    edit_.SetValue(doc->GetToolMemory().trimblendlength / unitof(GetCadView()));
  selectall(edit_);
}

void CTrimBlendTool::ShowStatusPrompt() { CPickingTool::ShowStatusPrompt(); }

void CTrimBlendTool::ValueAccepted(float value) {
  if (edit_.exists()) edit_.setsel(0, -1);
  // Stored in world units: 0.25 at a unit of 72 is kept as 18, and Restart divides it back to
  // 0.25.
  if (CKMDoc* doc = docof(GetCadView())) doc->GetToolMemory().trimblendlength = value * unitof(GetCadView());
}

void CTrimBlendTool::OpenKeypad() {
  if (edit_.exists()) edit_.OnKeypadButton();
}

void CTrimBlendTool::PickStep(const ToolPick& pick) {
  if (stage_ == 0) {
    // A pick without an item, or one that RejectOneUpLine turns down, starts the whole sequence
    // over, even at the second line.
    if (pick.itemtext.empty() || RejectOneUpLine(pick)) return Restart();
    first_ = pick.line;
    firsttext_ = pick.itemtext;
    firstpoint_ = pick.point;
    SetStage(1);
    Highlight(pick);
    return;
  }
  if (stage_ == 1) {
    if (pick.itemtext.empty() || RejectOneUpLine(pick)) return Restart();
    second_ = pick.line;
    secondtext_ = pick.itemtext;
    secondpoint_ = pick.point;
    Highlight(pick);
  }
  // Reached after the second pick, and again at stage 2 when the radius was refused before; the
  // two stored lines are then used without picking them anew.
  RadiusStep();
}

// Checks the radius and runs the command. On false the stage stays at 2 and the lines are kept, so
// the user can correct the value and try again; on true the tool is ready for a new first line.
bool CTrimBlendTool::RadiusStep() {
  stage_ = 2;
  ShowStatusPrompt();
  int error = 0;
  float value = 0.0f;
  if (edit_.exists() && !edit_.text().empty()) {
    value = edit_.GetValue(&error);
    if (error != 0) return false;
    // BuildCommand reads the radius from the field's text, so the tidied form written here is what
    // goes into the command. An empty field skips this and counts as 0.
    edit_.settext(edit_.FormatForDisplay(value));
  }
  ValueAccepted(value);
  // Zero passes and makes a sharp corner command; only values below it are refused.
  if (value < 0.0f) {
    ShowError(22125);
    selectall(edit_);
    return false;
  }
  BuildCommand();
  SetStage(0);
  return true;
}

void CTrimBlendTool::BuildCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->FreeItemList(12);
  const std::string r = edit_.exists() && !edit_.text().empty() ? edit_.text() : std::string("0");
  // An empty result means that an item text is missing or the lines do not meet, and both show the
  // same message.
  const std::string text =
      BuildReblendText(view, r, firsttext_, secondtext_, first_, second_, firstpoint_, secondpoint_, true);
  if (text.empty()) ShowError(22118);
  else RunTool(text, true);
  // A refusal stays in sight over the prompt until the next click.
  ShowStatusPrompt();
}

// ---------------------------------------------------------------- chamfer bar

bool CChamferBarWindow::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (id >= 5574 && id <= 5576) {
    // The button ids run in the order of the modes: 5574 gives mode 1 and 5576 gives mode 3.
    bar_->SetMode(static_cast<int>(id - 5573));
    return true;
  }
  return qb::desk::Window::oncommand(wparam, lparam);
}

// Lays out three mode buttons and three captioned edits from left to right. The width of 600 is
// provisional, because the captions' widths are known only once their texts are measured.
bool CTrimChamferCtrls::Create(qb::desk::Window* parent) {
  if (window_.exists()) return true;
  if (parent == nullptr || !parent->exists()) return false;
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = {0, 0, 600, 24};
  p.parent = parent;
  p.id = 1770;
  if (!window_.create(p)) return false;
  static const uint32_t kButtons[3] = {5574, 5575, 5576};
  static const uint32_t kTips[3] = {22530, 22531, 22532};
  static const uint32_t kUp[3] = {880, 878, 881};
  int x = 12;
  for (int i = 0; i < 3; ++i) {
    QWidget* b = qb::desk::makecontrol("BUTTON", 0x5000000B, "", window_.widget());
    if (b == nullptr || !buttons_[i].attach(b, &window_, kButtons[i])) return false;
    buttons_[i].movewindow(x, 3, 25, 21);
    buttons_[i].setimage(kUp[i]);
    if (b != nullptr) b->setToolTip(QString::fromUtf8(res(kTips[i]).c_str()));
    x += 26;
  }
  // The buttons end at pixel 89 and x stands at 90 after the loop; adding 47 starts the first
  // label at 137, 48 pixels past the last button.
  x += 48 - 26 + 25;
  static const uint32_t kLabels[3] = {24382, 24383, 24384};
  int right = x;
  for (int i = 0; i < 3; ++i) {
    const std::string caption = res(kLabels[i]);
    const int w = textwidth(&window_, caption);
    if (!makestatic(&labels_[i], &window_, caption, {x, 4, x + w + 4, 20})) return false;
    // A caption 30 wide at x 137 puts its edit at 175 to 240 and the next label at 265.
    const int ex = x + w + 8;
    if (!makeedit(&edits_[i], &window_, {ex, 3, ex + 65, 21})) return false;
    right = ex + 65;
    x = ex + 90;
  }
  width_ = right + 4;
  window_.movewindow(0, 0, width_, 24);
  return true;
}

void CTrimChamferCtrls::LoadFromDocument() {
  CKMDoc* doc = docof(view_);
  if (doc == nullptr) return;
  ChamferState& s = CurrentChamfer();
  const float* m = doc->GetToolMemory().trimchamfer;
  s.first = m[0];
  s.second = m[1];
  // Both lengths are taken even when they are 0, but an angle that is not positive leaves the
  // present one in place.
  s.angle = m[2] > 0.0f ? m[2] : s.angle;
}

void CTrimChamferCtrls::Bind(CCadView* view, CTrimChamferTool* tool) {
  view_ = view;
  for (CToolKMEdit& e : edits_) {
    e.SetTool(tool);
    e.SetCadView(view);
  }
  // The values must be loaded before ApplyMode, which fills empty fields from the shared state.
  // The lines after it then overwrite the fields, including filled ones, wherever the stored value
  // is positive.
  LoadFromDocument();
  ApplyMode();
  const ChamferState& s = CurrentChamfer();
  const float u = unitof(view);
  if (edits_[0].exists() && s.first > 0.0f) edits_[0].SetValue(s.first / u);
  if (edits_[1].exists() && s.second > 0.0f) edits_[1].SetValue(s.second / u);
  if (edits_[2].exists() && s.angle > 0.0f) edits_[2].SetValue(s.angle);
  selectall(edits_[0]);
}

void CTrimChamferCtrls::SetMode(int mode) {
  // The document's tool memory holds two lengths and an angle but no mode, so the choice lives
  // only in the shared state.
  CurrentChamfer().mode = mode;
  ApplyMode();
  LoadFromDocument();
}

void CTrimChamferCtrls::ApplyMode() {
  const ChamferState& s = CurrentChamfer();
  if (window_.exists()) {
    // The mode's button shows pressed.
    static const uint32_t kUp[3] = {880, 878, 881}, kDown[3] = {879, 877, 882};
    for (int i = 0; i < 3; ++i) {
      buttons_[i].setcheck(i + 1 == s.mode ? 1u : 0u);
      buttons_[i].setimage(i + 1 == s.mode ? kDown[i] : kUp[i]);
    }
  }
  // The first length serves each mode, the second only mode 2 and the angle only mode 3. The angle
  // is the one value not divided by the unit.
  const bool on[3] = {true, s.mode == 2, s.mode == 3};
  const float values[3] = {s.first / unitof(view_), s.second / unitof(view_), s.angle};
  const float raw[3] = {s.first, s.second, s.angle};
  for (int i = 0; i < 3; ++i) {
    if (!edits_[i].exists()) continue;
    edits_[i].enablewindow(on[i]);
    labels_[i].enablewindow(on[i]);
    // Only an empty field is filled, so switching the mode keeps what the user has typed.
    if (on[i] && edits_[i].text().empty() && raw[i] > 0.0f) edits_[i].SetValue(values[i]);
  }
  selectall(edits_[0]);
}

// Switches all three edits without regard to the mode. Start calls this before Restart, whose Bind
// runs ApplyMode and narrows the edits to those the mode uses.
void CTrimChamferCtrls::Enable(bool on) {
  if (!window_.exists()) return;
  for (int i = 0; i < 3; ++i) {
    buttons_[i].enablewindow(on);
    labels_[i].enablewindow(on);
    edits_[i].enablewindow(on);
  }
}

void CTrimChamferCtrls::Show(bool show) {
  if (window_.exists()) window_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

namespace {

std::string readedit(CToolKMEdit& e, int* error) {
  *error = 0;
  // An empty field is no error and leaves the default to ChamferValueText. For a filled one the
  // number is read only to detect an error, and the text itself goes into the command.
  if (!e.exists() || e.text().empty()) return std::string();
  e.GetValue(error);
  return e.text();
}

}  // namespace

std::string CTrimChamferCtrls::ReadFirst(int* error) { return readedit(edits_[0], error); }
std::string CTrimChamferCtrls::ReadSecond(int* error) { return readedit(edits_[1], error); }
std::string CTrimChamferCtrls::ReadAngle(int* error) { return readedit(edits_[2], error); }

// ---------------------------------------------------------------- chamfer

CTrimChamferTool::~CTrimChamferTool() = default;

bool CTrimChamferTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  if (bar_.Create(barof(view))) bar_.Enable(true);
  Restart();
  return true;
}

void CTrimChamferTool::Stop() {
  bar_.Show(false);
  CPickingTool::Stop();
}

void CTrimChamferTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  if (show && view != nullptr && view->IsInputBlocked()) return;
  bar_.Show(show);
}

// Copies the document's values over the shared state as LoadFromDocument does, leaving the fields
// themselves alone.
void CTrimChamferTool::EraseRubberBand() {
  CKMDoc* doc = docof(GetCadView());
  if (doc != nullptr) {
    ChamferState& s = CurrentChamfer();
    const float* m = doc->GetToolMemory().trimchamfer;
    s.first = m[0];
    s.second = m[1];
    if (m[2] > 0.0f) s.angle = m[2];
  }
  CPickingTool::EraseRubberBand();
}

void CTrimChamferTool::Restart() {
  bar_.Bind(GetCadView(), this);
  CPickingTool::Restart();
}

void CTrimChamferTool::ValueAccepted(float value) {
  (void)value;
  CKMDoc* doc = docof(GetCadView());
  const float u = unitof(GetCadView());
  ChamferState& s = CurrentChamfer();
  int e = 0;
  // The accepted value does not say which field it came from, so each filled field is read again
  // and an empty one keeps its old value. At a unit of 72 a length of 2 is stored as 144, while an
  // angle of 30 stays 30.
  if (bar_.Edit(0).exists() && !bar_.Edit(0).text().empty()) s.first = bar_.Edit(0).GetValue(&e) * u;
  if (bar_.Edit(1).exists() && !bar_.Edit(1).text().empty()) s.second = bar_.Edit(1).GetValue(&e) * u;
  if (bar_.Edit(2).exists() && !bar_.Edit(2).text().empty()) s.angle = bar_.Edit(2).GetValue(&e);
  if (doc != nullptr) {
    float* m = doc->GetToolMemory().trimchamfer;
    m[0] = s.first;
    m[1] = s.second;
    m[2] = s.angle;
  }
}

void CTrimChamferTool::OpenKeypad() {
  // Taken once before the loop, because opening the keypad may move the focus. If none of the
  // three fields has it, nothing opens.
  const auto focus = qb::desk::getfocus();
  for (int i = 0; i < 3; ++i) {
    CToolKMEdit& e = bar_.Edit(i);
    if (!e.exists() || e.handle() != focus) continue;
    e.OnKeypadButton();
    // The keys come back to the value the keypad serves.
    selectall(e);
    return;
  }
}

void CTrimChamferTool::PickStep(const ToolPick& pick) {
  if (stage_ == 0) {
    if (pick.itemtext.empty() || RejectOneUpLine(pick)) return Restart();
    first_ = pick.line;
    firsttext_ = pick.itemtext;
    firstpoint_ = pick.point;
    SetStage(1);
    Highlight(pick);
    return;
  }
  if (stage_ == 1) {
    if (pick.itemtext.empty() || RejectOneUpLine(pick)) return Restart();
    second_ = pick.line;
    secondtext_ = pick.itemtext;
    secondpoint_ = pick.point;
    Highlight(pick);
  }
  BuildCommand();
  // The stage goes back to 0 whether or not a command was run, so a bad value means picking both
  // lines again, unlike the blend, which waits at its radius.
  SetStage(0);
}

std::string CTrimChamferTool::CommandText() {
  CCadView* view = GetCadView();
  if (view == nullptr) return std::string();
  bool left = false, k1 = false, k2 = false;
  if (!trimtests(first_, second_, firstpoint_, secondpoint_, &left, &k1, &k2, true)) {
    ShowError(22118);
    return std::string();
  }
  int e1 = 0, e2 = 0;
  const std::string l1 = bar_.ReadFirst(&e1);
  const int mode = CurrentChamfer().mode;
  std::string second, angle;
  // Only the field that the mode uses is read, so a bad entry left in a disabled one cannot hold
  // up the command.
  if (mode == 2) second = bar_.ReadSecond(&e2);
  else if (mode == 3) angle = bar_.ReadAngle(&e2);
  if (e1 != 0 || e2 != 0) return std::string();
  const std::string values = ChamferValueText(mode, l1, second, angle);
  const std::string ref = reblendref(view, firsttext_, secondtext_, k1);
  return ChamferText(firsttext_, secondtext_, values, k1, k2, left, ref);
}

void CTrimChamferTool::BuildCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->FreeItemList(12);
  const std::string text = CommandText();
  if (!text.empty()) RunTool(text, true);
  ShowStatusPrompt();
}

// ---------------------------------------------------------------- three lines

void CBlend3LinesTool::Restart() {
  for (std::string& t : texts_) t.clear();
  CPickingTool::Restart();
}

void CBlend3LinesTool::PickStep(const ToolPick& pick) {
  // The stage doubles as the index into the texts, lines and points, so it must stay within 0 to
  // 2.
  const int at = stage_;
  if (pick.itemtext.empty() || RejectOneUpLine(pick)) {
    // Only the first pick starts over; later ones wait for a usable item.
    if (at == 0) Restart();
    return;
  }
  texts_[at] = pick.itemtext;
  lines_[at] = pick.line;
  points_[at] = pick.point;
  if (at < 2) {
    Highlight(pick);
    SetStage(at + 1);
    return;
  }
  BuildCommand();
  SetStage(0);
}

// Cuts the two corners with reblends of radius 0 where needed, then blends the three lines.
// LogCommand returns true on failure, so trimmed is set when at least one cut went through.
void CBlend3LinesTool::BuildCommand() {
  CCadView* view = GetCadView();
  CGeometryMgr* g = GeometryOf(view);
  if (view == nullptr || g == nullptr || texts_[0].empty() || texts_[1].empty() || texts_[2].empty()) return;
  view->FreeItemList(12);
  const bool touch12 = LinesTouch(lines_[0], lines_[1]);
  const bool touch23 = LinesTouch(lines_[1], lines_[2]);
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  bool trimmed = false;
  // The cuts are skipped only when both corners already touch; if one is open, both pairs are run.
  if (!(touch12 && touch23)) {
    const std::string a =
        BuildReblendText(view, "0", texts_[0], texts_[1], lines_[0], lines_[1], points_[0], points_[1], false);
    int failed = 0;
    if (!a.empty() && !g->LogCommand(&hint, a, &failed)) trimmed = true;
    const std::string b =
        BuildReblendText(view, "0", texts_[1], texts_[2], lines_[1], lines_[2], points_[1], points_[2], false);
    if (!b.empty() && !g->LogCommand(&hint, b, &failed)) trimmed = true;
  }
  const bool bad = g->LogCommand(&hint, "BLEND3 " + texts_[0] + " " + texts_[1] + " " + texts_[2]);
  // The undo group must be closed first, so that the single Undo below takes back the cuts
  // together. With no cut made, that Undo is left out, since this command has nothing to take
  // back.
  g->EndUndo(&hint);
  // The corners cut for a blend the core refused are taken back with it.
  if (bad && trimmed) {
    if (CKMView* k = view->GetView()) k->Undo(false, false);
  }
}
