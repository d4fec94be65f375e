// How a picking tool finds the point the user means: the core's pick under
// the cursor, the point text a command keeps, the snap kind, alignment to
// the view's guides and the rounding of lengths and angles to the snap
// steps.
#include <cmath>
#include <cstring>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/viewtools.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/view.h"
#include "iface/draftaids.h"
#include "iface/selectionqueries.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/messages.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr double kRightAngle = 1.5707961;
constexpr double kDegree = 0.01745329;

}  // namespace

double RoundToStep(double value, double step) {
  if (step <= 0.0) return value;
  const double q = value / step;
  const double t = std::trunc(q);
  const double near0 = t * step;
  const double far = (value < 0.0 ? t - 1.0 : t + 1.0) * step;
  // A tie goes to the multiple nearer zero.
  return std::fabs(value - far) < std::fabs(value - near0) ? far : near0;
}

int SnapKindOf(bool pointfound, const std::string& pointtext, int itemtype, bool arc) {
  if (pointfound) {
    if (!IsSnappedPointText(pointtext)) return 7;
    if (pointtext.find("START") != std::string::npos || pointtext.find("END") != std::string::npos) return 5;
    return 6;
  }
  switch (itemtype) {
    case ITEM_LINE: return arc ? 1 : 0;
    case ITEM_CONLINE: return 2;
    case ITEM_BEZIER: return 4;
    case ITEM_TEXT: return 8;
    case ITEM_DIM1: case ITEM_DIM2: case ITEM_DIM3: case ITEM_DIM4: return 9;
    case ITEM_ARROW: return 10;
    case ITEM_IMAGE: return 11;
    case ITEM_FILEWIN: return 15;
    default: return 7;
  }
}

std::string SnapKindWord(int kind) {
  if (kind == 5 || kind == 6) return res(22006);
  if (kind == 15) return res(23736);
  if (kind >= 0 && kind <= 14 && kind != 7) return res(22001 + static_cast<uint32_t>(kind));
  return std::string();
}

std::string AlignedPointText(const std::string& xexpression, const std::string& yexpression) {
  return "(XORD(" + xexpression + "),YORD(" + yexpression + "))";
}

float CDragTool::GetSnapAngle() const {
  CCadView* view = GetCadView();
  if (view == nullptr) return 0.0f;
  return view->GetValue(window_ != nullptr && window_->IsCloseUp() ? 22041 : 22040);
}

float CDragTool::GetSnapLength() const {
  CCadView* view = GetCadView();
  if (view == nullptr) return 0.0f;
  const bool inch = view->GetUnitScale() - 1.0f > 0.005f;
  const bool close = window_ != nullptr && window_->IsCloseUp();
  const float world = view->GetValue(close ? (inch ? 22146 : 22043) : (inch ? 22145 : 22042));
  return inch ? world * 25.4f : world;
}

float CDragTool::SnapScalar(float value) const {
  const double step = shift_ ? kRightAngle : GetSnapAngle() * kDegree;
  return static_cast<float>(RoundToStep(value, step));
}

CCoord CDragTool::SnapLength(CCoord anchor, CCoord point, bool* snapped) const {
  if (snapped != nullptr) *snapped = false;
  const double dx = point.x - anchor.x, dy = point.y - anchor.y;
  const double d = std::hypot(dx, dy);
  const double step = GetSnapLength();
  CCadView* view = GetCadView();
  if (d < 0.005 || step <= 0.0 || view == nullptr) return point;
  const double rounded = RoundToStep(d, step);
  const CGWnd* w = window_ != nullptr ? window_ : view;
  const double tolerance = w->DeviceToWorldLength(view->GetValue(22039));
  if (std::fabs(rounded - d) >= tolerance) return point;
  if (snapped != nullptr) *snapped = true;
  return CCoord(static_cast<float>(anchor.x + dx * rounded / d), static_cast<float>(anchor.y + dy * rounded / d));
}

CCoord CDragTool::SnapAngleLength(CCoord anchor, CCoord point, float step, bool forced, bool* snapped) const {
  if (snapped != nullptr) *snapped = false;
  const double dx = point.x - anchor.x, dy = point.y - anchor.y;
  if (std::hypot(dx, dy) < 0.005 || step <= 0.0f) return point;
  const double angle = RoundToStep(std::atan2(dy, dx), step);
  const double ux = std::cos(angle), uy = std::sin(angle);
  const double along = dx * ux + dy * uy;
  const CCoord foot(static_cast<float>(anchor.x + ux * along), static_cast<float>(anchor.y + uy * along));
  CCadView* view = GetCadView();
  const CGWnd* w = window_ != nullptr ? window_ : view;
  const double tolerance = w != nullptr && view != nullptr ? w->DeviceToWorldLength(view->GetValue(22039)) : 0.0;
  if (!forced && std::hypot(point.x - foot.x, point.y - foot.y) >= tolerance) return point;
  if (snapped != nullptr) *snapped = true;
  return foot;
}

bool CDragTool::AlignToGuides() {
  CCadView* view = GetCadView();
  if (view == nullptr || shift_) return false;
  // A point of an item is what the user aimed at: it is never moved.
  if (pointfound_ && IsSnappedPointText(pointtext_)) return false;
  float x = 0.0f, y = 0.0f;
  std::vector<char> xtext(kDraftAidText + 8, '\0'), ytext(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  if (!igetHorizAlign(view->GetZView(), &x, aid.get(), xtext.data())) return false;
  if (!igetVertAlign(view->GetZView(), &y, aid.get(), ytext.data())) return false;
  snappoint_ = CCoord(x, y);
  pointfound_ = true;
  pointtext_ = AlignedPointText(qb::toutf8(xtext.data()), qb::toutf8(ytext.data()));
  snapkind_ = 6;
  return true;
}

bool CDragTool::PickAt(CGWnd* window, CCoord world, std::string* status) {
  CCadView* view = GetCadView();
  if (window == nullptr || view == nullptr || view->GetZDoc() == nullptr) return false;
  const int snapflags = GetAppSnapFlags();
  zpickresult pick{};
  iprompt_select(&pick, view->GetZDoc(), view->GetZView(), window->GetWndData(), zcoord_tag{world.x, world.y},
                 pickmode_, (snapflags & 0x100) != 0 ? 1 : 0, 0, 0, 1);
  clearmsg();
  const bool item = pick.item != nullptr;
  // The texts the command will keep: the item and, when one was found, its
  // point, in the core's words.
  std::string itemtext, pointtext;
  zdoc_tag* olddoc = getcurdoc();
  zview_tag* oldview = getcurview();
  setcurdoc(view->GetZDoc());
  setcurview(view->GetZView());
  if (item) {
    std::vector<char> buffer(4100, '\0');
    int length = 0;
    formatitemreftext(buffer.data(), &length, &pick, 0);
    if (length > 0 && length < 4096) itemtext.assign(buffer.data(), static_cast<size_t>(length));
    if (pick.snapped != 0) {
      std::fill(buffer.begin(), buffer.end(), '\0');
      length = 0;
      formatitemreftext(buffer.data(), &length, &pick, 1);
      if (length > 0 && length < 4096) pointtext.assign(buffer.data(), static_cast<size_t>(length));
    }
  }
  clearmsg();
  setcurdoc(olddoc);
  setcurview(oldview);
  const int type = item ? pick.item->type : 0;
  const bool arc = item && type == ITEM_LINE && pick.line.radius >= 0.0f;
  const CCoord picked(pick.point.x, pick.point.y);
  haspicked_ = item;
  pickedline_ = item ? pick.line : zgeomline{};
  pickeddirection_ = item ? CCoord(pick.line.endx - pick.line.startx, pick.line.endy - pick.line.starty) : CCoord();
  clearpickresult(&pick);
  auto trim = [](std::string t) {
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    return qb::toutf8(t);
  };
  itemtext = trim(itemtext);
  pointtext = trim(pointtext);
  pointfound_ = !pointtext.empty();
  const bool found = item || pointfound_;
  std::string text;
  if (pointfound_) {
    snappoint_ = picked;
    pointtext_ = pointtext;
    snapkind_ = SnapKindOf(true, pointtext, type, arc);
  } else if (item) {
    pointtext_ = itemtext;
    snapkind_ = SnapKindOf(false, std::string(), type, arc);
  } else {
    snapkind_ = 7;
    pointtext_.clear();
  }
  if (!found) {
    // Nothing under the cursor: a free coordinate unless it can be aligned.
    if (AlignToGuides()) {
      text = res(21462) + " " + SnapKindWord(snapkind_);
    } else {
      text = res(22000) + " " + (itemtext.empty() ? res(pointtext.find("COORD") == std::string::npos && !pointtext.empty() ? 22006 : 22007) : SnapKindWord(snapkind_));
      if (status != nullptr) *status = text;
      view->SetSnapPoint(snappoint_, snapkind_);
      return false;
    }
  } else {
    text = snapkind_ == 7 ? pointtext_ : res(21462) + " " + SnapKindWord(snapkind_);
  }
  if (status != nullptr) *status = text;
  view->SetSnapPoint(snappoint_, snapkind_);
  view->SetSnapText(pointtext_);
  return true;
}

bool CDragTool::HoverSnap() {
  markshown_ = false;
  CCadView* view = GetCadView();
  if (view == nullptr || window_ == nullptr || view->GetZDoc() == nullptr) return false;
  zpickresult pick{};
  iprompt_select(&pick, view->GetZDoc(), view->GetZView(), window_->GetWndData(), zcoord_tag{world_.x, world_.y},
                 pickmode_, 1, 0, 0, 1);
  clearmsg();
  // Only a point of an item is marked; a bare item or nothing is not.
  const bool point = pick.item != nullptr && pick.snapped != 0;
  const CCoord at(pick.point.x, pick.point.y);
  clearpickresult(&pick);
  if (!point) return false;
  hover_ = at;
  markshown_ = true;
  return true;
}
