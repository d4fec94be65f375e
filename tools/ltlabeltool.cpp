/*
 * Turns two picks, a text and a set of label properties into one LTLABEL command for a line. The
 * strip's controls and the properties dialog feed the tool, which keeps the properties in def_ and
 * the text in labeltext_. While state_ is 0 the cursor's item proposes a text and a pick fixes the
 * point on the rule; in state 1 the next pick fixes the label's position. EndPickStep turns both
 * points into expressions, ExecuteLabel joins them with def_ and sends the command, and Restart
 * begins the next label. Start has to run first, since it attaches the view, fetches def_ and
 * creates the strip.
 */
#include "tools/ltlabeltool.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <cstdio>

#include "tools/autoanchor.h"
#include "app/appservices.h"
#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/style/ruledefs.h"
#include "defaults/catalogue/designsets.h"
#include "iface/annotations.h"
#include "iface/chains.h"
#include "iface/draftaids.h"
#include "iface/expressions.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/plotstyles.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/ltlabelpages.h"
#include "tools/toolbarbits.h"
#include "tools/toolpick.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"

namespace {

using toolbarbits::barof;
using toolbarbits::textwidth;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr int kLabelSectionClass = 906;
constexpr int kAnnotationKind = 5;

std::string fixed(float value, int places) { return FormatValue(value, 68, places); }

// The list handed back by iDeleteAutoHorizVert belongs to the caller, so it is freed here.
void dropautoalignments(CCadView* view) {
  if (view == nullptr || view->GetZView() == nullptr) return;
  zitem* lines = iDeleteAutoHorizVert(view->GetZView());
  if (lines != nullptr) idelitemlist(&lines);
}

}  // namespace

// Source 0 gives the name, 1 the name and the label, 2 the label alone. With name "Cut" and label
// "A" they give "Cut", "Cut A" and "A". An empty result falls back to the name, so source 2 with
// an empty label still gives "Cut".
std::string ProposedLabelText(int source, const std::string& rulename, const std::string& rulelabel) {
  std::string text;
  if (source == 0 || source == 1) text = rulename;
  if ((source == 1 || source == 2) && !rulelabel.empty()) text += (text.empty() ? "" : " ") + rulelabel;
  return text.empty() ? rulename : text;
}

// Returns the id of the message to show, or 0 for an accepted size. 800 itself passes; the negated
// comparison refuses zero, negative values and also NaN.
uint32_t LabelSizeCheck(float points) { return points > 800.0f || !(points > 0.0f) ? 21711 : 0; }

std::string LtLabelText(const std::string& text, const std::string& position, const std::string& rule,
                        const zltlabeldefaults& d, float unit) {
  // The unit is only ever a divisor below, so zero or a negative value is replaced by 1.
  const float u = unit > 0.0f ? unit : 1.0f;
  const std::string label = QuoteText(TranslateRuleTypeName(text), '"');
  // The size arithmetic reduces to d.size / u: a stored 8.128 (32 points) in a document with u =
  // 25.4 comes out as 0.32, and with u = 1 as 8.128.
  std::string out = "LTLABEL " + label + " POS " + position + " TO " + rule + " FONT '" + std::string(d.fontfile) +
                    "' '" + std::string(d.fontname) + "' SIZE " + fixed(d.size * 100.0f / 25.4f * (25.4f / u) / 100.0f, 3) +
                    " ORIENT " + fixed(d.rot, 2) + " EXPAND " + fixed(d.kern, 3) + " WSCALE " + fixed(d.scale, 3);
  char buffer[256];
  // The clause is left out when the default colour applies, so the command then names no colour at
  // all.
  if (d.dfclr == 0) {
    std::snprintf(buffer, sizeof buffer, " CMYK %d %d %d %d ''", d.clr[0], d.clr[1], d.clr[2], d.clr[3]);
    out += buffer;
  }
  out += " HEADTYPE " + std::to_string(d.artype) + " HEADSIZE " + std::to_string(d.arsize) + " SWIDTH " +
         fixed(d.arthck / u * (25.4f / u) / 72.0f, 5) + " LONG " + (d.withex != 0 ? "1" : "0") + " EXTLEN " +
         fixed(d.extlen / u, 5) + " BORDER " + (d.border != 0 ? "1" : "0");
  // As with the text colour, no fill clause is written unless a fill is in use.
  if (d.usefil != 0) {
    std::snprintf(buffer, sizeof buffer, " FCMYK %d %d %d %d ''", d.cfill[0], d.cfill[1], d.cfill[2], d.cfill[3]);
    out += buffer;
  }
  return out;
}

// ---------------------------------------------------------------- the strip

bool CLinetypeLabelCtrl::Create(qb::desk::Window* parent, CCadView* view, CLinetypeLabelTool* tool) {
  // The tool and view are set before the test for an existing window, so a second call rebinds the
  // strip without building its controls again.
  tool_ = tool;
  SetView(view);
  if (exists()) return true;
  if (parent == nullptr || !parent->exists()) return false;
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = {0, 0, 600, 27};
  p.parent = parent;
  p.id = kControlStripId;
  if (!create(p)) return false;
  const int a = textwidth(this, "A");
  int x = 12;
  // Makes the native control inside the strip and attaches it to its wrapper with the id that
  // oncommand switches on. The strip's own window must exist by now, as widget() is the parent.
  auto place = [&](qb::desk::Window* w, const char* kind, uint32_t style, const std::string& text, uint32_t id) {
    QWidget* c = qb::desk::makecontrol(kind, style, text, widget());
    return c != nullptr && w->attach(c, this, id);
  };
  // Places a caption at the running x and moves x past it by the text's width plus the gap, so the
  // calls must stay in left-to-right order.
  auto label = [&](qb::desk::Static* s, const std::string& text, int gap) {
    if (!place(s, "STATIC", qb::kStyleChild | qb::kStyleVisible, text, 0xFFFF)) return false;
    const int width = textwidth(this, text);
    s->movewindow(x, 4, width, 16);
    x += width + gap;
    return true;
  };
  if (!label(&sizelabel_, res(22585) + ":", 6)) return false;
  if (!place(&sizecombo_, "COMBOBOX", 0x50A00042, "", 2460)) return false;
  // Widths follow the font through a, the width of "A": with a = 7 the box is 56 wide and x moves
  // on by 68. The 400 is far taller than the strip because a combo's height includes its dropped
  // list.
  sizecombo_.movewindow(x, 3, 8 * a, 400);
  x += 8 * a + 12;
  if (!place(&propbutton_, "BUTTON", qb::kStyleChild | qb::kStyleVisible, "...", 1004)) return false;
  propbutton_.movewindow(x, 3, 25, 21);
  x += 25 + 12;
  const std::string defaults = res(18360);
  if (!place(&defaultsbutton_, "BUTTON", qb::kStyleChild | qb::kStyleVisible, defaults, 1198)) return false;
  const int dw = textwidth(this, defaults) + 24;
  defaultsbutton_.movewindow(x, 3, dw, 21);
  x += dw + 12;
  if (!label(&textlabel_, res(22554) + ":", 3)) return false;
  if (!place(&textedit_, "EDIT", 0x50000080, "", 2436)) return false;
  textedit_.movewindow(x, 3, 40 * a, 20);
  x += 40 * a + 12;
  if (!label(&sourcelabel_, res(18524), 3)) return false;
  if (!place(&sourcecombo_, "COMBOBOX", 0x50A00003, "", 2461)) return false;
  sourcecombo_.movewindow(x, 3, 30 * a, 400);
  x += 30 * a + 4;
  // Only now is the full width known, so the provisional 600 is replaced by where the last control
  // ended.
  movewindow(0, 0, x, 27);
  SetStripWidth(x);

  // The rows are 8 to 28 by 2, 32 to 48 by 4, 56 to 96 by 8, then 100. They carry two decimals
  // because ShowSize looks for an exact match with text formatted that way.
  for (int s = 8; s <= 28; s += 2) sizecombo_.addstring(fixed(static_cast<float>(s), 2));
  for (int s = 32; s <= 48; s += 4) sizecombo_.addstring(fixed(static_cast<float>(s), 2));
  for (int s = 56; s <= 96; s += 8) sizecombo_.addstring(fixed(static_cast<float>(s), 2));
  sizecombo_.addstring("100.00");
  ShowSize();
  FillLabelKindCombo(sourcecombo_);
  CLineTypeLabelOpt options(nullptr, "");
  int source = 0;
  // A failed load, a missing entry or a value outside 0 to 2 all end as source 0.
  if (options.Load(kDefaultsSystemThenUser, 1) == 0) {
    const CCADDefault* opt = options.Find("TextOpt");
    source = opt != nullptr ? opt->GetInt() : 0;
  }
  if (source < 0 || source > 2) source = 0;
  SelectComboByData(sourcecombo_, static_cast<uintptr_t>(source));
  if (tool_ != nullptr) tool_->SetTextSource(source);
  sourcecombo_.enablewindow(true);
  return true;
}

// Controls that were not created are passed over, so this can be called before Create.
void CLinetypeLabelCtrl::ShowChildControls(bool show) {
  for (qb::desk::Window* w : std::initializer_list<qb::desk::Window*>{
           &sizelabel_, &sizecombo_, &propbutton_, &defaultsbutton_, &textlabel_, &textedit_, &sourcelabel_, &sourcecombo_})
    if (w->exists()) w->showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

// Converts the stored size back to points, the inverse of ApplySize: 8.128 shows as 32.00 and
// selects that row. A size without a row, such as 30, clears the selection and is written as free
// text. Without a tool 20 points is shown.
void CLinetypeLabelCtrl::ShowSize() {
  if (!sizecombo_.exists()) return;
  const float points = tool_ != nullptr ? tool_->GetLabelDef().size * 100.0f / 25.4f : 20.0f;
  const std::string text = fixed(points, 2);
  const int at = sizecombo_.findstringexact(-1, text);
  if (at >= 0) sizecombo_.setcursel(at);
  else {
    sizecombo_.setcursel(-1);
    sizecombo_.settext(text);
  }
}

// Writes the edit without it counting as typing: writing_ makes taketext ignore notifications
// raised during settext, and text_ already equals the new text for one that comes later. The tool
// is not told, so callers set its text themselves. The source list is enabled only while the text
// is empty.
void CLinetypeLabelCtrl::ShowText(const std::string& text) {
  text_ = text;
  writing_ = true;
  if (textedit_.exists()) textedit_.settext(text);
  writing_ = false;
  if (sourcecombo_.exists()) sourcecombo_.enablewindow(text.empty());
}

void CLinetypeLabelCtrl::takesize(const std::string& text) {
  if (tool_ == nullptr || tool_->ApplySize(text)) return;
  // ApplySize has already shown its message; the focus goes back so the user can correct the
  // value.
  sizecombo_.setfocus();
}

void CLinetypeLabelCtrl::taketext() {
  // Notifications from a strip that is hidden or still being written to are not user input.
  if (writing_ || tool_ == nullptr || !isvisible() || !textedit_.isvisible()) return;
  const std::string text = textedit_.text();
  // Only a change the user made: a focus leaving an untouched edit keeps
  // the proposal as it is.
  if (text == text_) return;
  text_ = text;
  tool_->SetLabelText(text);
  sourcecombo_.enablewindow(text.empty());
}

bool CLinetypeLabelCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits hold the control's id and the next 16 the notification code. Whatever is not
  // handled below goes on to the base class.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  if (tool_ == nullptr) return CControlsWindow::oncommand(wparam, lparam);
  switch (id) {
    case 2460:
      if (code == qb::kNotifyComboSelChange) {
        const int at = sizecombo_.getcursel();
        // The chosen row is read directly; the box's own text serves only when no row is selected.
        takesize(at >= 0 ? sizecombo_.getlbtext(at) : sizecombo_.text());
        return true;
      }
      if (code == qb::kNotifyComboKillFocus) return takesize(sizecombo_.text()), true;
      break;
    case 1004:
      if (code == qb::kNotifyButtonClicked) return tool_->EditProperties(), true;
      break;
    case 1198:
      if (code == qb::kNotifyButtonClicked) return tool_->SaveLabelDefaults(), true;
      break;
    case 2436:
      // Each edit is taken as it is typed. Leaving the box afterwards finds the text unchanged and
      // does nothing.
      if (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditKillFocus) return taketext(), true;
      break;
    case 2461:
      if (code == qb::kNotifyComboSelChange) {
        if (sourcecombo_.getcursel() >= 0) tool_->ChangeTextSource(static_cast<int>(GetComboSelectionData(sourcecombo_)));
        return true;
      }
      break;
    default:
      break;
  }
  return CControlsWindow::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- the tool

CLinetypeLabelTool::~CLinetypeLabelTool() {
  // The strip holds a pointer to this tool, so its window must not outlive it.
  FreePreview();
  if (controls_.exists()) controls_.destroywindow();
}

// Frees the preview and clears the pointer, which DrawRubberBand tests before painting. Resetting
// lastdrawn_ makes its distance test start afresh from next to the origin.
void CLinetypeLabelTool::FreePreview() {
  if (dragitems_ != nullptr) idelitemlist(&dragitems_);
  dragitems_ = nullptr;
  lastdrawn_ = CCoord(1e-10f, 1e-10f);
}

bool CLinetypeLabelTool::Start(CCadView* view) {
  // Attach comes first because Initialize reads the view back through GetCadView.
  Attach(view);
  controls_.SetView(view);
  layercheckpending_ = true;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&def_, 1, view != nullptr ? view->GetView() : nullptr);
  if (!Initialize()) return false;
  // Create returns early for a strip that already exists, so the size just fetched into def_ has
  // to be shown here as well.
  controls_.ShowSize();
  SetWindow(view);
  Restart();
  return true;
}

bool CLinetypeLabelTool::Initialize() {
  qb::desk::Window* bar = barof(GetCadView());
  if (bar == nullptr || bar->widget() == nullptr) return false;
  return controls_.Create(bar, GetCadView(), this);
}

void CLinetypeLabelTool::Stop() {
  ShowPrompts(false);
  CDragTool::Stop();
}

void CLinetypeLabelTool::SaveLabelDefaults() {
  CCadView* view = GetCadView();
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&def_, 0, view != nullptr ? view->GetView() : nullptr);
}

// True lets the tool go on, also when there is no view or the check is off or already spent. A
// current layer that has the class leaves the check pending, so it is repeated at the next
// Restart.
bool CLinetypeLabelTool::CheckLabelLayer() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr || !layercheckpending_ || !layercheckon_) return true;
  zdoc_tag* doc = view->GetZDoc();
  if (doc != nullptr && iCheckLayerHasSecClass(doc, doc->curoneup, kLabelSectionClass) != 0) {
    clearmsg();
    return true;
  }
  clearmsg();
  // Cleared before the call, so EnsureLayerKind is reached at most once for each Start.
  layercheckpending_ = false;
  const int kinds[] = {kAnnotationKind};
  return k->EnsureLayerKind(kinds, 1, 22133, 18451);
}

// Runs at the start and after each placed label. Texts, points and the typed flag are cleared,
// while def_ and source_ carry over to the next label.
void CLinetypeLabelTool::Restart() {
  FreePreview();
  typed_ = false;
  labeltext_.clear();
  controls_.ShowText(std::string());
  droptool_ = 0;
  positiontext_.clear();
  ruletext_.clear();
  rulename_.clear();
  rulelabel_.clear();
  haverulepoint_ = false;
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  // droptool_ was zeroed above and is raised again only here, ahead of the base class's Restart.
  if (!CheckLabelLayer()) droptool_ = 1;
  CDragTool::Restart();
  SetState(0);
}

void CLinetypeLabelTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  // The snap flags belong to the application and may have changed meanwhile, so resuming sets them
  // and the prompt again for the current state.
  if (!on) SetState(state_);
}

// State 0 waits for the point on the rule, state 1 for the label's position. Go through here
// rather than assigning state_, so that snap flags and prompt stay in step with it.
void CLinetypeLabelTool::SetState(int state) {
  state_ = state;
  SetAppSnapFlags(state == 0 ? 0xFF00 : 0x700);
  ShowStatusPrompt();
}

void CLinetypeLabelTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // While input is blocked the prompt is emptied instead of left showing an old step.
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (state_ == 0) view->SetFrameText(res(18358), 0);
  else view->SetFrameText(res(labeltext_.empty() ? 18446 : 18359), 0);
}

void CLinetypeLabelTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  // Only showing is held back by blocked input; hiding still goes through.
  if (show && view != nullptr && view->IsInputBlocked()) return;
  controls_.ShowChildControls(show);
  if (controls_.exists()) controls_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

void CLinetypeLabelTool::SetLabelText(const std::string& text) {
  labeltext_ = text;
  // Emptying the text does not reset typed_, so proposals stay off until Restart once the user has
  // entered something.
  if (!text.empty()) typed_ = true;
}

bool CLinetypeLabelTool::EditProperties() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return false;
  // The dialog receives the address of def_, while the text travels as a copy and is taken over
  // only on OK.
  CLinetypeLabelPropDlg dlg(k, &def_);
  dlg.labeltext = labeltext_;
  if (dlg.domodal(nullptr) != qb::kAnswerOk) return false;
  controls_.ShowSize();
  // Only a changed text is stored. Otherwise pressing OK for another property would mark a mere
  // proposal as typed and stop it following the cursor.
  if (dlg.labeltext != labeltext_) {
    controls_.ShowText(dlg.labeltext);
    SetLabelText(dlg.labeltext);
    k->setfocus();
  }
  return true;
}

void CLinetypeLabelTool::ChangeTextSource(int source) {
  EraseRubberBand();
  source_ = source;
  // A typed text wins over the new source, which then first takes effect after Restart.
  if (!typed_) Propose();
}

// Assigns labeltext_ directly, since SetLabelText would set typed_ and end the proposals after the
// first one. With no name and no label the text becomes empty.
void CLinetypeLabelTool::Propose() {
  labeltext_ = rulename_.empty() && rulelabel_.empty() ? std::string() : ProposedLabelText(source_, rulename_, rulelabel_);
  controls_.ShowText(labeltext_);
}

// The text is evaluated as an expression in points, and a missing view counts as a failed
// evaluation. On refusal the message is shown and def_ keeps its old size.
bool CLinetypeLabelTool::ApplySize(const std::string& text) {
  CCadView* view = GetCadView();
  int failed = 0;
  const float v = view != nullptr ? view->EvaluateReal(text, &failed) : 0.0f;
  uint32_t refused = failed != 0 || view == nullptr ? 21466 : LabelSizeCheck(v);
  if (refused != 0) {
    ShowAppMessageBoxById(refused, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
    return false;
  }
  // Points are stored as v * 0.254, so 32 becomes 8.128; ShowSize and LtLabelText rely on this
  // scale.
  def_.size = v * 25.4f / 100.0f;
  return true;
}

void CLinetypeLabelTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  CDragTool::OnMouseMove(view, flags, x, y);
  CCadView* v = GetCadView();
  // Proposals are made only before the rule is picked and while the user has typed nothing.
  if (state_ != 0 || typed_ || v == nullptr || Window() == nullptr) return;
  ToolPick pick;
  if (PickItem(v, Window(), WorldPoint(), pickmode_, &pick) && !pick.itemtext.empty()) {
    int failed = 0;
    const int type = static_cast<int>(v->EvaluateReal("TYPE(" + pick.itemtext + ")", &failed));
    rulename_ = GetRuleTypeName(v->GetZDoc(), v->GetZView(), type);
    rulelabel_.clear();
    // Types 40 to 80 have rule data, numbered from zero: type 45 reads entry 5. Other types keep
    // an empty label.
    if (type >= 40 && type <= 80) {
      zruletexts texts;
      if (igetruledata(v->GetZDoc(), v->GetZView(), type - 40, &texts) != 0) rulelabel_ = qb::toutf8(texts.name);
    }
    clearmsg();
    Propose();
  } else {
    // Off any item the proposal is withdrawn, so a name from an item passed earlier cannot end up
    // in the label.
    rulename_.clear();
    rulelabel_.clear();
    Propose();
  }
}

std::string CLinetypeLabelTool::GetLabelPointText(CCoord point, const std::string& text) {
  // For these two snap kinds the text that came with the pick is used unchanged.
  if (GetSnapKind() == 5 || GetSnapKind() == 6) return text;
  CCadView* view = GetCadView();
  if (view == nullptr || Window() == nullptr) return text;
  ToolPick pick;
  const bool item = PickItem(view, Window(), point, pickmode_, &pick);
  const float u = view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  if (item && pick.copy != nullptr && (pick.type == ITEM_LINE || pick.type == ITEM_BEZIER)) {
    // Where along the item the point lies, so the label follows it: the
    // share of its length up to the nearest point, along an arc's or a
    // curve's own path.
    const zcoord_tag at{point.x, point.y};
    zcoord_tag nearest{};
    float position = 0.0f, distance = 0.0f, length = 0.0f;
    iprojpoint2(&at, pick.copy, &nearest, &position, &distance, &length);
    clearmsg();
    // An item of zero length gives 0, and the share is held within 0 to 1. At 30 along a length of
    // 120 the result is DIV(item, 0.2500).
    float t = length > 0.0f ? position / length : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    char out[600];
    std::snprintf(out, sizeof out, "DIV(%s, %.4f)", pick.itemtext.c_str(), t);
    return out;
  }
  // The search box reaches one unit to each side of the point, given as both x limits and then
  // both y limits.
  const zsize_tag box{point.x - 1.0f, point.x + 1.0f, point.y - 1.0f, point.y + 1.0f};
  // Coordinates are written in document units: x = 50.8 with a unit of 25.4 becomes 2. They
  // replace the pick's own text when an item was hit or that text is empty.
  const std::string coord =
      "COORD(" + FormatLengthForUnits(point.x / u, -1) + "," + FormatLengthForUnits(point.y / u, -1) + ")";
  return AutoAnchorText(view, &box, point, item || text.empty() ? coord : text);
}

bool CLinetypeLabelTool::EndPickStep() {
  EndPick();
  CCadView* view = GetCadView();
  dropautoalignments(view);
  CCoord point = GetSnapPoint();
  if (state_ == 0) {
    rulepoint_ = point;
    haverulepoint_ = true;
    ruletext_ = GetLabelPointText(rulepoint_, pointtext_);
    // The snap is reset only after GetLabelPointText, which reads the snap kind, and before the
    // second pick begins.
    ResetSnap();
    SetState(1);
    return true;
  }
  // Shift lines the label up with the rule point along the longer offset: 30 across and 10 up
  // takes the rule point's y. It applies only to labels without an extension.
  if (shift_ && def_.withex == 0) {
    if (std::fabs(point.x - rulepoint_.x) >= std::fabs(point.y - rulepoint_.y)) point.y = rulepoint_.y;
    else point.x = rulepoint_.x;
    // The point was moved, so a kind of 5 or 6 must not make GetLabelPointText return the text of
    // the unmoved one.
    snapkind_ = 7;
  }
  positiontext_ = GetLabelPointText(point, pointtext_);
  // On failure the tool stays in state 1 with the rule point kept, so a text can be entered and
  // the position picked again.
  if (ExecuteLabel()) Restart();
  return true;
}

// True means the command was built and passed to the view's geometry manager if it has one; the
// outcome of the command is not read.
bool CLinetypeLabelTool::ExecuteLabel() {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  if (labeltext_.empty()) {
    view->SetFrameText(res(18446), 1);
    return false;
  }
  ResetSnap();
  if (ruletext_.empty() || positiontext_.empty()) return false;
  lastcommand_ = LtLabelText(labeltext_, positiontext_, ruletext_, def_, view->GetUnitScale());
  if (CGeometryMgr* g = GeometryOf(view)) g->ExecuteItemCommand(lastcommand_, 0);
  return true;
}

void CLinetypeLabelTool::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  CCadView* view = GetCadView();
  if (w == nullptr || view == nullptr || dc == nullptr) return;
  const bool full = state_ == 1 && haverulepoint_;
  CCoord c = WorldPoint();
  // The same constraint as in EndPickStep; the two must change together or the preview will differ
  // from the placed label.
  if (full && shift_ && def_.withex == 0) {
    if (std::fabs(c.x - rulepoint_.x) >= std::fabs(c.y - rulepoint_.y)) c.y = rulepoint_.y;
    else c.x = rulepoint_.x;
  }
  // The items are rebuilt only when the point moved by more than 0.005 on either axis; other
  // repaints reuse the list.
  if (std::fabs(c.x - lastdrawn_.x) > 0.005f || std::fabs(c.y - lastdrawn_.y) > 0.005f) {
    if (dragitems_ != nullptr) idelitemlist(&dragitems_);
    dragitems_ = nullptr;
    zlabeldefaults d{};
    // The names cross over: the preview's fontname takes the font file and its facename the font's
    // name.
    std::snprintf(d.fontname, sizeof d.fontname, "%s", def_.fontfile);
    std::snprintf(d.facename, sizeof d.facename, "%s", def_.fontname);
    d.size = def_.size;
    d.expand = def_.kern;
    d.angle = def_.rot;
    d.widthscale = def_.scale;
    d.longleader = def_.withex;
    d.extlen = def_.extlen;
    d.border = def_.border;
    // Before the rule is picked both ends of the preview lie at the cursor.
    const CCoord to = full ? rulepoint_ : c;
    const std::string text = qb::fromutf8(TranslateRuleTypeName(labeltext_));
    igetLinetypeLabelDrag(view->GetZDoc(), view->GetZView(), zcoord_tag{to.x, to.y}, zcoord_tag{c.x, c.y}, &d,
                          text.c_str(), full, &dragitems_);
    clearmsg();
    lastdrawn_ = c;
  }
  if (dragitems_ == nullptr) return;
  // The pen is changed for the preview alone and put back after drawing.
  SelectRubberBandPen(dc, 0, 0xFF80FF);
  w->DrawItemsWithText(dc, dragitems_);
  RestoreBlackPen(dc);
}
