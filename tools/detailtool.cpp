/*
 * Turns two mouse drags into one "detail window" command and builds the texts of the related
 * detail commands. state_ carries the tool: a press moves it from 0 to 1 or from 2 to 3, and a
 * release goes through SetState to 2 or 4. State 2 shows the clip contour, state 4 runs the
 * command and at once becomes 5, which IsFinished reports. Both drags need the mouse capture, and
 * CheckCapture steps back one state when it is gone. The free functions work on plain values and
 * leave the tool's state alone.
 */
#include "tools/detailtool.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/autoanchor.h"
#include "app/appservices.h"
#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/propdefaults.h"
#include "iface/expressions.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/selectionqueries.h"
#include "iface/viewservices.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/messages.h"
#include "tools/toolpick.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"
#include "ui/common/util/texthelpers.h"

namespace {

constexpr int kDetailSectionClass = 905;
constexpr int kAnnotationKind = 5;

}  // namespace

// A clip of 10 by 20 and a detail of 30 by 40 give ratios 3 and 2, so "2.500". A clip with no
// width or no height gives "0.000" rather than a division by zero.
std::string DetailScaleText(CCoord c1, CCoord c2, CCoord d1, CCoord d2) {
  const float cw = std::fabs(c2.x - c1.x), ch = std::fabs(c2.y - c1.y);
  const float s = (cw > 0.0f && ch > 0.0f)
                      ? (std::fabs(d2.y - d1.y) / ch + std::fabs(d2.x - d1.x) / cw) / 2.0f
                      : 0.0f;
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

// Corners (0,0) and (4,2) give side 3 about (2,1), so (0.5,-0.5) and (3.5,2.5). The lower corner
// comes out first whichever way the drag ran.
void SquareCorners(CCoord a, CCoord b, CCoord* outa, CCoord* outb) {
  const float side = (std::fabs(b.x - a.x) + std::fabs(b.y - a.y)) / 2.0f;
  const CCoord m((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
  *outa = CCoord(m.x - side / 2.0f, m.y - side / 2.0f);
  *outb = CCoord(m.x + side / 2.0f, m.y + side / 2.0f);
}

// Border types 0 and 1 stay 0 and 1 with a border and become 2 and 3 without one.
int DetailOption(int bordertype, bool showborder) { return showborder ? bordertype : bordertype + 2; }

std::string DetailPointText(CCoord p) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %.3f%s %.3f%s", "COORD(", p.x, "*#M, ", p.y, "*#M)");
  return text;
}

// The label must arrive already quoted, and without one the font and size words are left out too.
// The layer part brings its own leading space.
std::string DetailCommandText(const DetailCommandInput& in) {
  std::string text = "detail window " + in.clip1 + " " + in.clip2 + " pos " + in.centre + " scale " + in.scale +
                     " shape " + FormatLengthForUnits(static_cast<float>(in.shape), -1) + " opt " +
                     FormatLengthForUnits(static_cast<float>(in.option), -1);
  if (!in.label.empty()) text += " text " + in.label + " font " + in.fonts + " SIZE TSIZE ";
  return text + in.layer;
}

std::string DetailFontsText(const ztextpropdefaults& t) {
  // strnlen stops at the field's size, so a name that fills its field without a terminator is not
  // read past its end.
  auto field = [](const char* f, size_t size) { return qb::toutf8(std::string(f, strnlen(f, size))); };
  return "`" + field(t.fontfile, sizeof t.fontfile) + "` `" + field(t.fontname, sizeof t.fontname) + "` ";
}

std::string DetailScaleCommand(const std::string& reference, const std::string& typed, const std::string& layer) {
  return reference + " scale " + typed + layer;
}

std::string DetailShapeCommand(const std::string& reference, int shape, CCoord c1, CCoord c2, float unit,
                               const std::string& layer) {
  std::string text = reference + " shape " + std::to_string(shape);
  if (shape == 2 || shape == 4) {
    // A unit of zero or less counts as 1, which keeps the division defined. With unit 10 the
    // corner (25,50) is written as "(   2.50,   5.00)".
    const float u = unit > 0.0f ? unit : 1.0f;
    char window[160];
    std::snprintf(window, sizeof window, "(%7.2f,%7.2f) (%7.2f,%7.2f)", c1.x / u, c1.y / u, c2.x / u, c2.y / u);
    text += std::string(" window ") + window;
  }
  return text + layer;
}

std::string DetailOptionCommand(const std::string& reference, int bordertype, bool showborder,
                                const std::string& layer) {
  return reference + " option " + std::to_string(DetailOption(bordertype, showborder)) + layer;
}

std::string DetailTextCommand(const std::string& reference, const std::string& text, const std::string& fonts,
                              const std::string& layer) {
  return reference + " text " + QuoteText(text, '"') + " font " + fonts + " SIZE TSIZE " + layer;
}

std::string DetailDeleteTextCommand(const std::string& textitems) { return "delete " + textitems + " group"; }

// ---------------------------------------------------------------- the tool

CDetailTool::~CDetailTool() = default;

// Also fetches the view's text sizes on each call, before the early returns. The result decides
// whether Restart leaves the tool usable or finished.
bool CDetailTool::CanStart() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  // The label statement names the design's text size.
  if (k != nullptr) k->ApplyTextSizes(false);
  if (k == nullptr || !checkpending_ || !checkenabled_) return true;
  // Cleared before the check is made, so one tool object checks the layer once, whatever the
  // outcome; later calls return true.
  checkpending_ = false;
  zdoc_tag* doc = view->GetZDoc();
  if (doc != nullptr && iCheckLayerHasSecClass(doc, doc->curoneup, kDetailSectionClass) != 0) {
    clearmsg();
    return true;
  }
  clearmsg();
  const int kinds[] = {kAnnotationKind};
  return k->EnsureLayerKind(kinds, 1, 22133, 18507);
}

void CDetailTool::Restart() {
  CCadView* view = GetCadView();
  zdetailprops d{};
  if (CCadApp* app = GetCadApp()) app->TransferDetailDefaults(&d, 1, view != nullptr ? view->GetView() : nullptr);
  // The record counts shapes from 0, the command from 1. Without an application the zeroed record
  // gives shape 1, option 2 and no label.
  shape_ = d.values[0] + 1;
  option_ = DetailOption(d.values[1], d.values[3] != 0);
  label_ = d.values[2] != 0 ? "`" + qb::toutf8(d.name) + "`" : std::string();
  state_ = 0;
  SetAppSnapFlags(0x701);
  // State 5 makes a refused tool count as finished, and ShowStatusPrompt then clears the prompt.
  // The base class is restarted all the same.
  if (!CanStart()) state_ = 5;
  CDragTool::Restart();
  // A highlight left from a clip window picked before goes off the screen.
  if (view != nullptr && view->GetItemList(0, 0) != nullptr) {
    view->FreeItemList(0);
    view->Invalidate(false);
  }
  ShowStatusPrompt();
}

void CDetailTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  // Entering the same state again rebuilds what belongs to it: in state 2 the contour is made
  // anew.
  if (!on) SetState(state_);
}

void CDetailTool::SetState(int state) {
  EraseRubberBand();
  state_ = state;
  CCadView* view = GetCadView();
  // States 1 and 3 are the drags and keep the capture; each other state gives it up.
  if (state != 1 && state != 3) qb::desk::releasecapture();
  if (state == 2 && view != nullptr) {
    CCoord a = clip1_, b = clip2_;
    // Only the contour is squared. clip1_ and clip2_ keep the corners as dragged, and the command
    // is built from those.
    if (shape_ == 1 || shape_ == 3) SquareCorners(clip1_, clip2_, &a, &b);
    zitem* contour = icontouritemlist(view->GetZDoc(), view->GetZView(), a.x, a.y, b.x, b.y, shape_);
    clearmsg();
    view->SetItemList(0, contour, 0xFF80FF, 1);
    view->Invalidate(false);
  }
  if (state == 4) {
    RunCommand();
    if (view != nullptr) {
      view->FreeItemList(0);
      view->Invalidate(false);
    }
    state_ = 5;
  }
  ShowStatusPrompt();
}

void CDetailTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  static const uint32_t kIds[4] = {22260, 22261, 22262, 22263};
  // The table has entries for states 0 to 3 only, so this test must come before the lookup.
  if (view->IsInputBlocked() || state_ > 3) return view->SetFrameText(std::string(), 0);
  view->SetFrameText(std::string(qb::res::string(kIds[state_])), 0);
}

void CDetailTool::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  // Runs first because it checks the capture: a drag that lost it falls back to state 0 or 2, and
  // this press then starts that window again.
  OnMouseMove(view, flags, x, y);
  CGWnd* w = Window() != nullptr ? Window() : GetCadView();
  if (w == nullptr) return;
  const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  CKMView* k = GetCadView() != nullptr ? GetCadView()->GetView() : nullptr;
  if (state_ == 0) {
    clip1_ = p;
    state_ = 1;
  } else if (state_ == 2) {
    EraseRubberBand();
    detail1_ = p;
    state_ = 3;
  } else {
    return;
  }
  // CheckCapture compares the capture with this view's handle, so without this call the next mouse
  // move would give up the drag.
  if (k != nullptr) k->setcapture();
  ShowStatusPrompt();
}

void CDetailTool::CheckCapture() {
  if (state_ != 1 && state_ != 3) return;
  CCadView* v = GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (k == nullptr || qb::desk::getcapture() == k->handle()) return;
  EraseRubberBand();
  // Only the current window is forgotten: a lost detail drag returns to 2, with the clip window
  // still valid.
  state_ = state_ == 1 ? 0 : 2;
  ShowStatusPrompt();
}

void CDetailTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  // A drag given up here drops to state 0 or 2, so the release that follows sets no corner.
  CheckCapture();
  if (state_ != 1 && state_ != 3) return;
  // A corner released over a close-up window is that window's point.
  CGWnd* w = MoveThroughCloseUps(view, flags, &x, &y);
  if (w == nullptr) w = Window() != nullptr ? Window() : GetCadView();
  if (w == nullptr) return;
  const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  // Both sides are measured from the pressed corner and each must exceed 0.005, so a drag of 5 by
  // 0.003 is not accepted. This also keeps a clip side of zero away from the scale.
  const CCoord first = state_ == 1 ? clip1_ : detail1_;
  // A window of no size is no window: the drag goes on.
  if (std::fabs(p.x - first.x) <= 0.005f || std::fabs(p.y - first.y) <= 0.005f) return;
  EraseRubberBand();
  if (state_ == 1) {
    // The corner must be stored before SetState, which reads it at once for the contour; detail2_
    // likewise for the command.
    clip2_ = p;
    SetState(2);
  } else {
    detail2_ = p;
    SetState(4);
  }
}

void CDetailTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  CheckCapture();
  if (state_ == 1 || state_ == 3) {
    MoveThroughCloseUps(view, flags, &x, &y);
    return;
  }
  CDragTool::OnMouseMove(view, flags, x, y);
}

std::string CDetailTool::Anchored(CCoord point, CCoord a, CCoord b) {
  const std::string text = DetailPointText(point);
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return text;
  // The order is low x, high x, low y, high y, so the two corners may come from a drag in either
  // direction.
  const zsize_tag box{std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.y, b.y)};
  return AutoAnchorText(view, &box, point, text);
}

void CDetailTool::RunCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // The command places the detail by its centre, and the size of the detail window enters only
  // through the scale.
  centre_ = CCoord((detail1_.x + detail2_.x) / 2.0f, (detail1_.y + detail2_.y) / 2.0f);
  DetailCommandInput in;
  in.clip1 = Anchored(clip1_, clip1_, clip2_);
  in.clip2 = Anchored(clip2_, clip1_, clip2_);
  in.centre = Anchored(centre_, detail1_, detail2_);
  in.scale = DetailScaleText(clip1_, clip2_, detail1_, detail2_);
  in.shape = shape_;
  in.option = option_;
  in.label = label_;
  // Font defaults are fetched only for a label, since DetailCommandText ignores the fonts without
  // one.
  if (!label_.empty()) {
    ztextpropdefaults t{};
    if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&t, 1, view->GetView());
    in.fonts = DetailFontsText(t);
  }
  std::vector<char> layer(4200, '\0');
  igetlayertext(view->GetZDoc(), view->GetZView(), layer.data());
  clearmsg();
  in.layer = " layer " + qb::toutf8(layer.data());
  // Kept before it is executed, so LastCommand gives the text even when there is no geometry
  // manager.
  lastcommand_ = DetailCommandText(in);
  if (CGeometryMgr* g = GeometryOf(view)) g->ExecuteItemCommand(lastcommand_, 0);
}

void CDetailTool::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (w == nullptr || (state_ != 1 && state_ != 3)) return;
  const CCoord first = state_ == 1 ? clip1_ : detail1_;
  CCoord a = first, b = WorldPoint();
  // Circle and square show the squared box in both drags; the other two shapes follow the pointer
  // freely while the clip window is dragged.
  if (shape_ == 1 || shape_ == 3) {
    SquareCorners(first, WorldPoint(), &a, &b);
  } else if (state_ == 3) {
    // The detail keeps the clip window's proportions.
    const float angle = std::atan2(clip2_.y - clip1_.y, clip2_.x - clip1_.x);
    // The clip's diagonal is tried with both slopes, as the detail may be dragged along either
    // diagonal, and the corner nearer the pointer wins. This shapes the preview only: detail2_
    // takes the released point itself.
    const CCoord f1 = RightAngleCorner(first, WorldPoint(), angle);
    const CCoord f2 = RightAngleCorner(first, WorldPoint(), -angle);
    const CCoord c = WorldPoint();
    b = Distance2D(f1, c) <= Distance2D(f2, c) ? f1 : f2;
  }
  const CCoord da = w->WorldToDevice(a), db = w->WorldToDevice(b);
  // Shapes 1 and 2 are round, 3 and 4 have corners; the squaring above makes 1 a circle and 3 a
  // square.
  if (shape_ == 1 || shape_ == 2) DrawEllipse(dc, da, db);
  else DrawRectangle(dc, da, db);
}
