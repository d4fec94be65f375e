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
#include "iface/geometry.h"
#include "iface/itemmakers.h"
#include "iface/items.h"
#include "iface/viewsettings.h"
#include "app/kmapp.h"
#include "app/appservices.h"
#include "ui/common/util/formatting.h"
#include <algorithm>
#include "iface/selectionqueries.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Radians in one degree: SnapToGuides multiplies the angle of GetSnapAngle by it before handing
// the step on.
constexpr double kDegree = 0.01745329;

}  // namespace

// Truncates the quotient to get the multiple on the zero side, then compares it with the next one
// outward. With step 5, 7.5 lies between 5 and 10 and gives 5, while -8 lies between -5 and -10
// and gives -10. A zero or negative step means no rounding and returns the value as it came.
double RoundToStep(double value, double step) {
  if (step <= 0.0) return value;
  const double q = value / step;
  const double t = std::trunc(q);
  const double near0 = t * step;
  // The direction comes from the value's sign, not from t: for -2 with step 5, t is zero, and the
  // outer neighbour still has to be -5.
  const double far = (value < 0.0 ? t - 1.0 : t + 1.0) * step;
  // A tie goes to the multiple nearer zero.
  return std::fabs(value - far) < std::fabs(value - near0) ? far : near0;
}

// A found point decides the kind by its text alone, so itemtype and arc count just for a bare
// item. A found point whose text names no item's point is 7, the same answer as for an item type
// the switch does not list.
int SnapKindOf(bool pointfound, const std::string& pointtext, int itemtype, bool arc) {
  if (pointfound) {
    if (!IsSnappedPointText(pointtext)) return 7;
    if (pointtext.find("START") != std::string::npos || pointtext.find("END") != std::string::npos) return 5;
    return 6;
  }
  switch (itemtype) {
    case ITEM_LINE: return arc ? 1 : 0;
    case ITEM_CONLINE: return arc ? 3 : 2;
    case ITEM_BEZIER: return 4;
    case ITEM_TEXT: return 8;
    case ITEM_DIM1: case ITEM_DIM2: case ITEM_DIM3: case ITEM_DIM4: return 9;
    case ITEM_ARROW: return 10;
    case ITEM_IMAGE: return 11;
    case ITEM_FILEWIN: return 15;
    default: return 7;
  }
}

// The words lie at consecutive string ids from 22001, so kind 9 reads 22010. Kinds 5 and 6 share
// one word, and their test must stay ahead of the range test, which would give 6 the id 22007.
// Kind 7 and numbers outside 0 to 15 give an empty word.
std::string SnapKindWord(int kind) {
  if (kind == 5 || kind == 6) return res(22006);
  if (kind == 15) return res(23736);
  if (kind >= 0 && kind <= 14 && kind != 7) return res(22001 + static_cast<uint32_t>(kind));
  return std::string();
}

std::string FreePointStatus(const std::string& pointtext, CCoord world, float unit) {
  // The command language's coordinate text is for the commands; the user
  // reads the point in the document's unit.
  if (pointtext.find("COORD") == std::string::npos) return pointtext;
  // Written as a negated comparison so that a NaN unit is replaced too, along with zero and
  // negative ones; the divisions below need a usable divisor. With unit 25.4 a world x of 50.8 is
  // shown as 2.
  if (!(unit > 0.0f)) unit = 1.0f;
  return "(" + FormatLengthForUnits(world.x / unit, -1) + ", " + FormatLengthForUnits(world.y / unit, -1) + ")";
}

// Takes x from one expression and y from another: "A" and "B" give "(XORD(A),YORD(B))". The kept
// text thus names what each coordinate was aligned with and holds no fixed numbers.
std::string AlignedPointText(const std::string& xexpression, const std::string& yexpression) {
  return "(XORD(" + xexpression + "),YORD(" + yexpression + "))";
}

// The step is in degrees, with a setting of its own for a close-up window. Without a view it is 0,
// which RoundToStep takes as no rounding.
float CDragTool::GetSnapAngle() const {
  CCadView* view = GetCadView();
  if (view == nullptr) return 0.0f;
  return view->GetValue(window_ != nullptr && window_->IsCloseUp() ? 22041 : 22040);
}

// The answer is in world units whatever the document's unit. A unit scale above 1.005 selects the
// inch settings, whose value is converted at the end: a step of 0.125 becomes 3.175. Callers must
// not scale it again.
float CDragTool::GetSnapLength() const {
  CCadView* view = GetCadView();
  if (view == nullptr) return 0.0f;
  const bool inch = view->GetUnitScale() - 1.0f > 0.005f;
  const bool close = window_ != nullptr && window_->IsCloseUp();
  const float world = view->GetValue(close ? (inch ? 22146 : 22043) : (inch ? 22145 : 22042));
  return inch ? world * 25.4f : world;
}

namespace {

// DrawViewSnapPoint makes this same call to show the circle and to take it off, so both calls need
// the same device point. A window that is null or no longer exists is passed over.
void xorcircle(CGWnd* window, CCoord at) {
  qb::desk::Window* w = window != nullptr ? window->GetWindow() : nullptr;
  if (w == nullptr || !w->exists()) return;
  qb::desk::ClientDC dc(*w);
  SelectRubberBandPen(&dc.dc());
  DrawCircle(&dc.dc(), at, 7.0f);
  RestoreBlackPen(&dc.dc());
}

}  // namespace

// First takes off a circle that is still shown, then, unless quiet, evaluates the view's snap text
// and draws a new one. The window, device point and shown flag are kept together for the next
// call. An empty text, or a coordinate that fails to evaluate, leaves no circle and no frame text.
void CDragTool::DrawViewSnapPoint(bool quiet) {
  // A command may have moved what the text names since: the circle goes
  // where it was drawn.
  if (circleshown_) {
    circleshown_ = false;
    // The remembered window is only compared here, and drawn into when it is still the tool's
    // window. After a change of window the old circle is just forgotten, and the old pointer is
    // not followed.
    if (circlewindow_ == window_) xorcircle(circlewindow_, circleat_);
    circlewindow_ = nullptr;
  }
  if (quiet) return;
  CCadView* view = GetCadView();
  if (view == nullptr || window_ == nullptr) return;
  const std::string text = view->GetSnapText();
  if (text.empty()) return;
  int failx = 0, faily = 0;
  const float x = view->EvaluateReal("xord(" + text + ")", &failx);
  const float y = view->EvaluateReal("yord(" + text + ")", &faily);
  if (failx != 0 || faily != 0) return;
  const float unit = view->GetUnitScale();
  // The expressions give document units, while the window converts from world units. In a document
  // with unit scale 25.4, an xord of 2 becomes 50.8 before the conversion.
  circleat_ = window_->WorldToDevice(CCoord(x * unit, y * unit));
  circlewindow_ = window_;
  circleshown_ = true;
  xorcircle(window_, circleat_);
  view->SetFrameText(std::string(qb::res::string(21462)) + " " + std::string(qb::res::string(22009)), 1);
}

void CDragTool::SetViewFlagByte(uint8_t value, bool skip) {
  CCadView* view = GetCadView();
  if (skip || view == nullptr || view->GetZView() == nullptr) return;
  view->GetZView()->toolmark = value;
  view->Invalidate(false);
}

uint8_t CDragTool::GetViewFlagByte() const {
  CCadView* view = GetCadView();
  return view != nullptr && view->GetZView() != nullptr ? view->GetZView()->toolmark : 0;
}

void CDragTool::SetViewSnapText(const std::string& text) {
  if (CCadView* view = GetCadView()) view->SetSnapText(text);
}

// The quiet call takes the circle off from its stored device point; emptying the text alone would
// leave the circle on the screen.
void CDragTool::ClearViewSnapText() {
  DrawViewSnapPoint(true);
  if (CCadView* view = GetCadView()) view->SetSnapText(std::string());
}

// Gives at most two guides, the one of the x alignment first, each running in device coordinates
// from the alignment's point to the cursor. The last member is true when the direction's bit is
// set in alignflags, or for both directions when used is false. With used true and alignflags
// 0x200, the first guide gets true and the second false.
std::vector<AlignmentGuide> FindAlignmentGuides(zview_tag* view, CGWnd* window, CCoord cursor, int alignflags,
                                                bool used) {
  std::vector<AlignmentGuide> guides;
  if (view == nullptr || window == nullptr) return guides;
  float value = 0.0f;
  std::vector<char> expression(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  const CCoord to = window->WorldToDevice(cursor);
  if (igetHorizAlign(view, &value, aid.get(), expression.data()))
    guides.push_back({window->WorldToDevice(CCoord(aid->point.x, aid->point.y)), to, (alignflags & 0x200) != 0 || !used});
  if (igetVertAlign(view, &value, aid.get(), expression.data()))
    guides.push_back({window->WorldToDevice(CCoord(aid->point.x, aid->point.y)), to, (alignflags & 0x400) != 0 || !used});
  clearmsg();
  return guides;
}

// Moves the pick to the crossing of the two guides. It reads the pick fields, so PickAt fills them
// first and AlignHoverToGuides puts substitutes in them. On success it overwrites the snap point,
// its text, the found flag and the kind (6); on false these four keep their values.
bool CDragTool::AlignToGuides() {
  CCadView* view = GetCadView();
  if (view == nullptr || !IsAlignmentEnabled()) return false;
  // A point of an item is what the user aimed at: it is never moved.
  if (pointfound_ && IsSnappedPointText(pointtext_)) return false;
  // A picked line under the automatic line modes, or a construction line
  // under the construction modes, is taken as it is.
  const int flags = GetAppSnapFlags();
  if (haspicked_ && ((pickedtype_ == ITEM_LINE && flags >= 0x4000) || (pickedtype_ == ITEM_CONLINE && (flags & 0x3000) != 0))) {
    // The call hands back a list of items that is freed here; dropping the result would leak it.
    zitem* lines = iDeleteAutoHorizVert(view->GetZView());
    idelitemlist(&lines);
    return false;
  }
  CCoord at;
  std::string text;
  if (!GuideCrossing(&at, &text)) return false;
  snappoint_ = at;
  pointfound_ = true;
  pointtext_ = text;
  snapkind_ = 6;
  return true;
}

// Both alignments must answer: the first gives x and its expression, the second y. If either is
// missing, neither output is written, so callers may keep their old point. The text may be null
// when just the position is wanted. One aid record serves both lookups because its point is not
// used here.
bool CDragTool::GuideCrossing(CCoord* at, std::string* text) const {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr) return false;
  float x = 0.0f, y = 0.0f;
  std::vector<char> xtext(kDraftAidText + 8, '\0'), ytext(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  const bool both = igetHorizAlign(view->GetZView(), &x, aid.get(), xtext.data()) &&
                    igetVertAlign(view->GetZView(), &y, aid.get(), ytext.data());
  clearmsg();
  if (!both) return false;
  *at = CCoord(x, y);
  if (text != nullptr) *text = AlignedPointText(qb::toutf8(xtext.data()), qb::toutf8(ytext.data()));
  return true;
}

// Runs the core's pick, turns it into texts, stores the pick fields, then lets the guides move the
// point and checks the required line type. False means nothing was found or the line type was
// refused. In both cases the fields and the view's snap point have already been updated, so a
// caller must go by the answer and not by those fields. The status is optional.
bool CDragTool::PickAt(CGWnd* window, CCoord world, std::string* status) {
  CCadView* view = GetCadView();
  if (window == nullptr || view == nullptr || view->GetZDoc() == nullptr) return false;
  // Under the over/under length the tool places the point by that length,
  // so the pick does not snap.
  const int snapflags = GetAppSnapFlags() & ~(OverUnderApplies() ? 0x100 : 0);
  SetAlignOptions();
  zpickresult pick{};
  iprompt_select(&pick, view->GetZDoc(), view->GetZView(), window->GetWndData(), zcoord_tag{world.x, world.y},
                 pickaperture_, snapflags, static_cast<int>(GetMarkerFlags()), pickmode_, 1);
  clearmsg();
  const bool item = pick.item != nullptr;
  // The texts the command will keep: the item and, when one was found, its
  // point, in the core's words.
  std::string itemtext, pointtext, itemref;
  // The reference texts are built with this view's document and view current, and the former ones
  // are put back afterwards. There is no return in between; one added there would leave the wrong
  // document current for later calls.
  zdoc_tag* olddoc = getcurdoc();
  zview_tag* oldview = getcurview();
  setcurdoc(view->GetZDoc());
  setcurview(view->GetZView());
  if (item) {
    std::vector<char> buffer(4100, '\0');
    int length = 0;
    formatitemreftext(buffer.data(), &length, &pick, 0);
    // A text that does not fit is dropped whole, not cut, since a shortened reference could name
    // something else. The string then stays empty and is handled like a missing one.
    if (length > 0 && length < 4096) itemtext.assign(buffer.data(), static_cast<size_t>(length));
    // The item itself, without the end the pick names, for the type query.
    std::fill(buffer.begin(), buffer.end(), '\0');
    length = 0;
    // Picks with a literal or a group mode get no plain item reference. itemtext_ then ends up
    // empty, GetPickedLineType answers -1, and the line type check lets the pick through.
    if (pick.literallen <= 0 && pick.groupmode <= 0)
      appendparenlist(buffer.data(), &length, pick.path, pick.pathlen, getitemnumber(pick.item), 0);
    if (length > 0 && length < 4096) itemref.assign(buffer.data(), static_cast<size_t>(length));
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
  // A line with a radius is an arc; a construction item of a circle kind is
  // a construction circle.
  const bool arc = item && ((type == ITEM_LINE && pick.line.radius >= 0.0f) ||
                            (type == ITEM_CONLINE && static_cast<const zconitem*>(pick.item)->kind > 0));
  const CCoord picked(pick.point.x, pick.point.y);
  // What later steps need from the pick is copied into the fields here, ahead of clearpickresult.
  // After that call pick.item must not be used; the code below works from the local item, type and
  // arc.
  haspicked_ = item;
  pickedtype_ = type;
  pickedline_ = item ? pick.line : zgeomline{};
  pickeddirection_ = item ? CCoord(pick.line.endx - pick.line.startx, pick.line.endy - pick.line.starty) : CCoord();
  clearpickresult(&pick);
  auto trim = [](std::string t) {
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    return qb::toutf8(t);
  };
  itemtext = trim(itemtext);
  pointtext = trim(pointtext);
  // The member takes the plain item reference, not the local itemtext, which may also name an end.
  // The local one becomes pointtext_ when the pick gave a bare item.
  itemtext_ = qb::toutf8(itemref);
  pointfound_ = !pointtext.empty();
  const bool found = item || pointfound_;
  std::string text;
  if (pointfound_) {
    // The snap point is set just when the core gave a point. A bare item changes the text and the
    // kind and leaves snappoint_ as it was.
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
  // Comes after the fields are filled, because the guide rule reads them and may replace point,
  // text and kind. It is also tried when nothing was picked, so a crossing of guides over empty
  // space still makes the pick succeed.
  if (AlignToGuides()) {
    alignused_ = true;
    // A free coordinate (or a bare item) aligned with the guides.
    text = res(21462) + " " + SnapKindWord(snapkind_);
  } else if (!found) {
    text = res(22000) + " " + (itemtext.empty() ? res(pointtext.find("COORD") == std::string::npos && !pointtext.empty() ? 22006 : 22007) : SnapKindWord(snapkind_));
    if (status != nullptr) *status = text;
    view->SetSnapPoint(snappoint_, snapkind_);
    return false;
  } else {
    text = snapkind_ == 7 ? FreePointStatus(pointtext_, snappoint_, view->GetUnitScale())
                          : res(21462) + " " + SnapKindWord(snapkind_);
  }
  view->SetSnapPoint(snappoint_, snapkind_);
  // -1 stands for no requirement here, and from GetPickedLineType for a type that could not be
  // told; either way the pick is accepted. A mismatch puts the wanted type's name into the message
  // and returns before extenditems_ grows, so a refused pick adds nothing to that list.
  if (requiredlinetype_ != -1) {
    const int type = GetPickedLineType();
    if (type != -1 && type != requiredlinetype_) {
      text = res(23855);
      const std::string name = res(32000 + static_cast<uint32_t>(requiredlinetype_));
      if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
      if (status != nullptr) *status = text;
      return false;
    }
  }
  if (status != nullptr) *status = text;
  // The core extends the item at a snapped point until the next command.
  if (snapkind_ == 5 || snapkind_ == 6) extenditems_.push_back(pointtext_);
  return true;
}

// Asks the command language for the type through the plain item reference. The answer is -1 unless
// the pick is a line or a curve with both texts present and the evaluation succeeds.
int CDragTool::GetPickedLineType() const {
  CCadView* view = GetCadView();
  if (view == nullptr || !haspicked_ || (pickedtype_ != ITEM_LINE && pickedtype_ != ITEM_BEZIER) || pointtext_.empty() ||
      itemtext_.empty())
    return -1;
  int failed = 0;
  const float type = view->EvaluateReal("TYPE(" + itemtext_ + ")", &failed);
  // Converting NaN, or infinity, to int is undefined in C++, so such an answer is turned away
  // before the cast.
  if (failed != 0 || !std::isfinite(type)) return -1;
  return static_cast<int>(type);
}

// Stores a straight line of length 1 for DrawIntersectionMarks to cross with an alignment guide;
// the radius of -1 marks it as no arc. The angle is in radians: from (10, 5) with angle 0 the line
// runs to (11, 5).
void CDragTool::MakeAngleGuide(CCoord point, float angle) {
  // The angle is a world direction (y up), as the drawing tools hold it.
  guideline_ = zgeomline{};
  guideline_.length = 1.0f;
  guideline_.radius = -1.0f;
  guideline_.startx = point.x, guideline_.starty = point.y;
  guideline_.endx = point.x + std::cos(angle), guideline_.endy = point.y + std::sin(angle);
  guideline_.sweep = angle;
  guidelineset_ = true;
}

// The offset shifts the line sideways: point (10, 5) with offset 2 gives a line from (12, 5) to
// (12, 15). The sweep holds its direction, a quarter turn. The three guide makers share one field,
// so the last call wins.
void CDragTool::MakeVerticalGuide(CCoord point, float offset) {
  guideline_ = zgeomline{};
  guideline_.length = 10.0f;
  guideline_.radius = -1.0f;
  guideline_.startx = point.x + offset, guideline_.starty = point.y;
  guideline_.endx = point.x + offset, guideline_.endy = point.y + 10.0f;
  guideline_.sweep = 1.5707961f;
  guidelineset_ = true;
}

// Here the offset moves the line in y: point (10, 5) with offset 2 gives a line from (10, 7) to
// (20, 7).
void CDragTool::MakeHorizontalGuide(CCoord point, float offset) {
  guideline_ = zgeomline{};
  guideline_.length = 10.0f;
  guideline_.radius = -1.0f;
  guideline_.startx = point.x, guideline_.starty = point.y + offset;
  guideline_.endx = point.x + 10.0f, guideline_.endy = point.y + offset;
  guideline_.sweep = 0.0f;
  guidelineset_ = true;
}

// Crosses the tool's own guide line with one alignment guide and, when the cursor is near the
// crossing, makes that the snap point. It needs a guide set earlier by one of the makers and gives
// up if the point is already aligned. A null context skips the drawing alone; the state is still
// set.
bool CDragTool::DrawIntersectionMarks(CCoord device, qb::DeviceContext* dc) {
  CCadView* view = GetCadView();
  if (pointaligned_ || view == nullptr || view->GetZView() == nullptr || window_ == nullptr || !guidelineset_)
    return false;
  // The guide of the x alignment runs upright through its point, that of
  // the y alignment level.
  float value = 0.0f;
  std::vector<char> expression(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  zgeomline guide{};
  guide.radius = -1.0f;
  guide.length = 10.0f;
  // A set bit in alignflags_ bars its direction; SnapToGuides sets these bits. The y alignment
  // gets its turn when x is barred or has no guide, so one guide at most is crossed.
  if ((alignflags_ & 0x200) == 0 && igetHorizAlign(view->GetZView(), &value, aid.get(), expression.data())) {
    guide.startx = guide.endx = value;
    guide.starty = aid->point.y;
    guide.endy = aid->point.y + 10.0f;
  } else if ((alignflags_ & 0x400) == 0 && igetVertAlign(view->GetZView(), &value, aid.get(), expression.data())) {
    guide.starty = guide.endy = value;
    guide.startx = aid->point.x;
    guide.endx = aid->point.x + 10.0f;
  } else {
    clearmsg();
    return false;
  }
  clearmsg();
  zcoord_tag p1{}, p2{}, p3{}, p4{};
  // Exactly one crossing is accepted, so p1 is the point; parallel lines are turned away here.
  if (iintersectlines(guide, guideline_, &p1, &p2, &p3, &p4) != 1) {
    clearmsg();
    return false;
  }
  const CCoord at(p1.x, p1.y);
  // A crossing at the guide line's own start would put the new point on the point the line starts
  // from.
  if (std::hypot(at.x - guideline_.startx, at.y - guideline_.starty) <= 0.005f) return false;
  const CCoord cursor = window_->DeviceToWorld(device);
  // Both points are in world units here, so the tolerance has to be one in world units as well.
  if (std::hypot(at.x - cursor.x, at.y - cursor.y) > SnapTolerance()) return false;
  if (dc != nullptr) {
    SelectRubberBandPen(dc);
    DrawSnapMark(dc, window_->WorldToDevice(at), 4, false);
    RestoreBlackPen(dc);
  }
  snappoint_ = at;
  markshown_ = true;
  pointaligned_ = true;
  alignused_ = true;
  return true;
}

// Picks under the cursor without committing to it and rebuilds the marks. An item's point comes
// first, then the guides' crossing; a bare item's marks are added when neither exists, centre
// marks whenever no item's point was found. True means there is a point to snap to; marks may have
// been added even when the answer is false.
bool CDragTool::HoverSnap() {
  markshown_ = false;
  hoverlineends_ = false;
  marks_.clear();
  CCadView* view = GetCadView();
  if (view == nullptr || window_ == nullptr || view->GetZDoc() == nullptr) return false;
  // EndPick compares the cursor with this point to tell whether the marks still belong to it.
  markpoint_ = world_;
  markpointset_ = true;
  SetAlignOptions();
  zpickresult pick{};
  // The hover's pick takes the marking flags on top of the word.
  iprompt_select(&pick, view->GetZDoc(), view->GetZView(), window_->GetWndData(), zcoord_tag{world_.x, world_.y}, 0.0f,
                 GetAppSnapFlags() | 0xC800, static_cast<int>(GetMarkerFlags()), pickmode_, 1);
  clearmsg();
  // A point of an item is the snap mark; a bare item shows its end, mid
  // and centre points as the marker word asks.
  const bool point = pick.item != nullptr && pick.snapped != 0;
  CCoord at(pick.point.x, pick.point.y);
  // Without a point of an item, the crossing of the view's guides is the
  // point the hover offers.
  const bool aligned = !point && AlignHoverToGuides(pick, &at);
  if (aligned) {
    pointaligned_ = true;
    alignused_ = true;
  }
  if (!point && !aligned && pick.item != nullptr) AddItemMarks(pick.item, pick.line);
  if (!point) AddCentreMarks(pick.item);
  // The mark calls above read the picked item, so the pick is released after them and not sooner.
  clearpickresult(&pick);
  if (!point && !aligned) return false;
  hover_ = at;
  // The marked point is the snap point: the guides run to it and the
  // cursor is taken there.
  snappoint_ = at;
  markshown_ = true;
  return true;
}

// Saves and restores the pick fields that AlignToGuides reads or writes, so hovering does not
// change the last real pick. A further field used by that method has to be added to both halves,
// and there must be no return between them. The point is passed out before the restore puts the
// old snappoint_ back.
bool CDragTool::AlignHoverToGuides(const zpickresult& hover, CCoord* at) {
  // The tool's own alignment rule runs on the hover pick: the pick state
  // stands in for it for the call and comes back afterwards.
  const std::string pointtext = pointtext_;
  const int snapkind = snapkind_;
  const CCoord snappoint = snappoint_;
  const bool pointfound = pointfound_, haspicked = haspicked_;
  const int pickedtype = pickedtype_;
  const zgeomline pickedline = pickedline_;
  const CCoord pickeddirection = pickeddirection_;
  haspicked_ = hover.item != nullptr;
  pickedtype_ = hover.item != nullptr ? hover.item->type : 0;
  pickedline_ = hover.item != nullptr ? hover.line : zgeomline{};
  pickeddirection_ = hover.item != nullptr ? CCoord(hover.line.endx - hover.line.startx, hover.line.endy - hover.line.starty)
                                           : CCoord();
  pointfound_ = false;
  pointtext_.clear();
  snapkind_ = 7;
  const bool aligned = AlignToGuides();
  if (aligned) *at = snappoint_;
  pointtext_ = pointtext;
  snapkind_ = snapkind;
  snappoint_ = snappoint;
  pointfound_ = pointfound;
  haspicked_ = haspicked;
  pickedtype_ = pickedtype;
  pickedline_ = pickedline;
  pickeddirection_ = pickeddirection;
  return aligned;
}

uint32_t CDragTool::GetMarkerFlags() const {
  CKMApp* app = GetKMApp();
  return app != nullptr ? app->GetDrawingFlags() : 0;
}

// Bit 1 of the marker word turns these marks off, bit 4 asks for ends and bit 8 for the middle of
// a line. Construction items get none, nor does a full circle under automatic extension.
void CDragTool::AddItemMarks(const zitem* item, const zgeomline& g, uint32_t marker) {
  if ((marker & 1) != 0 || item->type == ITEM_CONLINE) return;
  const bool autoextend = (marker & kDrawAutoExtend) != 0;
  // The limit is slightly below a whole turn in radians, so that float rounding in the sweep does
  // not make a full circle look open.
  const bool full = g.radius > 0.0f && std::fabs(g.sweep) > 6.2831755f;
  if (full && autoextend) return;
  const CCoord start(g.startx, g.starty), end(g.endx, g.endy);
  if ((marker & 4) != 0) {
    marks_.push_back({start, kRubberBandColour});
    // A full circle ends where it starts.
    if (!full) marks_.push_back({end, kRubberBandColour});
    if (item->type == ITEM_LINE && g.radius <= 0.0f) {
      hoverlineends_ = true;
      hoverstart_ = start;
      hoverend_ = end;
    }
  }
  if (autoextend && item->type == ITEM_BEZIER) AddInflectionMarks(item);
  if ((marker & 8) != 0 && item->type == ITEM_LINE) {
    CCoord mid((start.x + end.x) / 2.0f, (start.y + end.y) / 2.0f);
    if (g.radius >= 0.0f) {
      // The middle of an arc lies on the curve: the start's angle about the centre plus half the
      // sweep. With centre (0, 0), radius 10, start (10, 0) and a quarter turn, it is about (7.07,
      // 7.07); the chord's middle (5, 5) would be off the arc.
      const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2.0;
      mid = CCoord(static_cast<float>(g.centrex + g.radius * std::cos(a)),
                   static_cast<float>(g.centrey + g.radius * std::sin(a)));
    }
    marks_.push_back({mid, kRubberBandColour});
  }
}

// Appends an item's points to the caller's list, leaving what is already there. Lines and curves
// are handled; other types, a null argument or bit 1 in the marker word add nothing.
void CDragTool::CollectSnapPoints(std::vector<CCoord>* points, const zitem* item, uint32_t marker) {
  if (points == nullptr || item == nullptr || (marker & 1) != 0) return;
  zgeomline g{};
  if (item->type == ITEM_LINE) {
    g = asline(item)->geom;
  } else if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = asbezier(item);
    // A curve is passed on as its two end control points with a negative radius, so the mark code
    // does not treat it as an arc.
    g.startx = b->p[0].x, g.starty = b->p[0].y, g.endx = b->p[3].x, g.endy = b->p[3].y;
    g.radius = -1.0f;
  } else {
    return;
  }
  // The marks go on a list of their own; the hover's stay as they were.
  std::vector<mark> saved;
  // AddItemMarks writes to marks_ and the hovered line's ends, so the list is emptied by this swap
  // and all of it is put back after the points are copied out.
  saved.swap(marks_);
  const bool lineends = hoverlineends_;
  const CCoord start = hoverstart_, end = hoverend_;
  AddItemMarks(item, g, marker);
  for (const mark& m : marks_) points->push_back(m.point);
  marks_.swap(saved);
  hoverlineends_ = lineends, hoverstart_ = start, hoverend_ = end;
  if (item->type != ITEM_LINE || g.radius <= 0.0f) return;
  // Arcs and circles add their centre without asking for bit 4 or 8. A full circle under bit 4
  // also adds four quadrant points: centre (0, 0) with radius 5 gives (5, 0), (-5, 0), (0, 5) and
  // (0, -5). This holds under automatic extension too, where AddItemMarks itself returns early.
  points->push_back(CCoord(g.centrex, g.centrey));
  if ((marker & 4) != 0 && std::fabs(g.sweep) > 6.2831755f)
    for (const CCoord d : {CCoord(g.radius, 0), CCoord(-g.radius, 0), CCoord(0, g.radius), CCoord(0, -g.radius)})
      points->push_back(CCoord(g.centrex + d.x, g.centrey + d.y));
}

void CDragTool::AddInflectionMarks(const zitem* item) {
  zcoord_tag points[8]{};
  // The clamp turns a negative answer into no points and keeps the loop inside the array.
  const int n = std::clamp(igetBezierInflectC(item, points), 0, 4);
  clearmsg();
  if (n == 0 || window_ == nullptr) return;
  zsize_tag box{};
  iitemextent(item, &box);
  const zbezieritem* b = asbezier(item);
  const CCoord start = window_->WorldToDevice(CCoord(b->p[0].x, b->p[0].y));
  const CCoord end = window_->WorldToDevice(CCoord(b->p[3].x, b->p[3].y));
  for (int i = 0; i < n; ++i) {
    const zcoord_tag& p = points[i];
    // Only the points where the curve reaches its extent's border.
    const bool border = std::fabs(p.x - box.xmin) <= 0.005f || std::fabs(p.x - box.xmax) <= 0.005f ||
                        std::fabs(p.y - box.ymin) <= 0.005f || std::fabs(p.y - box.ymax) <= 0.005f;
    if (!border) continue;
    const CCoord d = window_->WorldToDevice(CCoord(p.x, p.y));
    // Measured in device units: a point less than 6 from either end of the curve is left out,
    // however far the view is zoomed.
    if (std::hypot(d.x - start.x, d.y - start.y) < 6.0f || std::hypot(d.x - end.x, d.y - end.y) < 6.0f) continue;
    marks_.push_back({CCoord(p.x, p.y), kCentreMarkColour});
  }
}

void CDragTool::AddCentreMarks(const zitem* item) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr || (GetMarkerFlags() & 1) != 0) return;
  const zcoord_tag cursor{world_.x, world_.y};
  const int option = (GetMarkerFlags() & kDrawAutoExtend) != 0 ? 1 : 0;
  if (iGetCenSnapList(view->GetZView(), item != nullptr ? 1 : 0, option, item, &cursor) <= 0) return;
  clearmsg();
  // The points are read from the list kept in the view and copied into marks_; the list itself is
  // not freed here.
  for (const zsnappoint* p = view->GetZView()->censnaps; p != nullptr; p = p->next)
    marks_.push_back({CCoord(p->point.x, p->point.y), kCentreMarkColour});
}

// Needs a bit in each of two words. The marker bit is the one that makes AddItemMarks and
// AddCentreMarks add nothing, so those marks and this snap exclude each other.
bool CDragTool::IsSnapOn() { return (GetAppSnapFlags() & 0x100) != 0 && (GetMarkerFlags() & 1) != 0; }

bool CDragTool::IsAlignmentEnabled() const {
  if (shift_ || OverUnderApplies()) return false;
  CKMApp* app = GetKMApp();
  // An exact comparison: both alignment bits must be on, and a further bit in the answer would
  // also turn alignment off.
  return app != nullptr && app->GetAutoHorizVertBits() == 0x101;
}

// Also sends 0 when alignment is off or there is no rubber band, which replaces options left in
// the view by an earlier call.
void CDragTool::SetAlignOptions() {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr) return;
  int options = 0;
  if (IsAlignmentEnabled() && HasRubberBand()) {
    // The application pointer needs no test here, since IsAlignmentEnabled has just answered true
    // and does so only with an application.
    const int bits = GetKMApp()->GetAutoHorizVertBits();
    options = (bits & 0x100) | (bits & 1) | alignmode_;
  }
  isetDAOpts(view->GetZView(), options, 0, 0);
}

// Aligns one coordinate and leaves the other. The text pairs the guide's expression with the free
// coordinate as a number in document units: y 50.8 with unit 25.4 is formatted from 2. x is tried
// first, and y follows when x is barred or has no guide. On false, point and text are untouched.
bool CDragTool::AlignFreePoint(CCoord* point, std::string* text) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr) return false;
  float value = 0.0f;
  std::vector<char> expression(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  if ((alignflags_ & 0x200) == 0 && igetHorizAlign(view->GetZView(), &value, aid.get(), expression.data())) {
    point->x = value;
    const float unit = view->GetUnitScale();
    *text = "CooRD((XORD(" + qb::toutf8(expression.data()) + ")," + FormatValue(point->y / unit, 68, 3) + "*#m))";
    return true;
  }
  std::fill(expression.begin(), expression.end(), '\0');
  if ((alignflags_ & 0x400) == 0 && igetVertAlign(view->GetZView(), &value, aid.get(), expression.data())) {
    point->y = value;
    const float unit = view->GetUnitScale();
    *text = "CooRD((" + FormatValue(point->x / unit, 68, 3) + "*#m,YORD(" + qb::toutf8(expression.data()) + ")))";
    return true;
  }
  return false;
}

// False says the marks are stale for this cursor. True says they belong to it, whether or not the
// point is then aligned; a free point (kind 7) is moved to a guide when the snap is on.
bool CDragTool::EndPick() {
  // The marks were made for another cursor point. The cursor as it came is
  // compared: a snap or guide that moved it since is what the marks show.
  const CCoord cursor = GetMouseWorldPoint();
  if (!markpointset_ || std::hypot(cursor.x - markpoint_.x, cursor.y - markpoint_.y) >= 0.005f) return false;
  if (snapkind_ != 7 || !IsSnapOn()) return true;
  CCoord p = pointfound_ ? snappoint_ : world_;
  std::string text;
  if (!AlignFreePoint(&p, &text)) return true;
  snapkind_ = 6;
  snappoint_ = p;
  pointtext_ = text;
  pointfound_ = true;
  return true;
}

// True means the point was placed on the crossing of both guides. False may still have effects:
// bits added to alignflags_ bar a direction for DrawIntersectionMarks and AlignFreePoint. They are
// added to what is there and not reset here.
bool CDragTool::SnapToGuides(CCoord device, CCoord anchor, bool withitem) {
  CCadView* view = GetCadView();
  if (view == nullptr || window_ == nullptr || !IsAlignmentEnabled()) return false;
  if (pointfound_ && IsSnappedPointText(pointtext_)) return false;
  const CCoord at = window_->DeviceToWorld(device);
  bool snapped = false;
  const CCoord along = SnapAngleLength(anchor, at, GetSnapAngle() * static_cast<float>(kDegree), false, &snapped);
  const double direction = std::atan2(along.y - anchor.y, along.x - anchor.x);
  float hx = 0.0f, vy = 0.0f;
  std::vector<char> xtext(kDraftAidText + 8, '\0'), ytext(kDraftAidText + 8, '\0');
  auto haid = std::make_unique<zdraftaid>();
  auto vaid = std::make_unique<zdraftaid>();
  const bool h = igetHorizAlign(view->GetZView(), &hx, haid.get(), xtext.data());
  const bool v = igetVertAlign(view->GetZView(), &vy, vaid.get(), ytext.data());
  const bool pickedline = haspicked_ && (snapkind_ == 0 || snapkind_ == 1);
  if (!h || !v) {
    // A level run keeps y fixed, so the level guide of the y alignment runs parallel to it and is
    // barred; for an upright run it is the x guide. A sine or cosine under 0.005 allows about 0.3
    // degrees of slant.
    if (std::fabs(std::sin(direction)) < 0.005)
      alignflags_ |= 0x400;
    else if (std::fabs(std::cos(direction)) < 0.005)
      alignflags_ |= 0x200;
    return false;
  }
  auto take = [&]() {
    snappoint_ = CCoord(hx, vy);
    pointtext_ = AlignedPointText(qb::toutf8(xtext.data()), qb::toutf8(ytext.data()));
    pointfound_ = true;
    snapkind_ = 6;
    return true;
  };
  // With the direction not held to an angle step, the crossing is free to be taken. A picked line
  // goes before it when withitem is set, and then both directions are barred.
  if (!snapped) {
    if (!(withitem && pickedline)) return take();
    alignflags_ |= 0x600;
    return false;
  }
  if (withitem && pickedline) {
    // An arc has no single direction to compare, so the bits stay as they are.
    if (pickedline_.radius > 0.0f) return false;
    const double own = std::atan2(pickedline_.endy - pickedline_.starty, pickedline_.endx - pickedline_.startx);
    if (std::fabs(std::sin(own)) < 0.005)
      alignflags_ |= 0x200;
    else if (std::fabs(std::cos(own)) < 0.005)
      alignflags_ |= 0x400;
    else
      alignflags_ |= 0x600;
    return false;
  }
  if (std::fabs(std::sin(direction)) < 0.005) {
    alignflags_ |= 0x400;
    return false;
  }
  if (std::fabs(std::cos(direction)) < 0.005) {
    alignflags_ |= 0x200;
    return false;
  }
  // A quarter of the setting, but at least 2, compared with distances in device units: 20 gives 5,
  // while 4 would give 1 and is raised to 2.
  const float tolerance = std::max(2.0f, view->GetValue(22039) / 4.0f);
  const CCoord corner = window_->WorldToDevice(CCoord(hx, vy));
  const float tocorner = std::hypot(device.x - corner.x, device.y - corner.y);
  if (tocorner <= tolerance) {
    // With the snap on, the crossing must also be nearer to the cursor than either guide's own
    // point; otherwise the choice below bars one guide.
    if (!IsSnapOn()) return take();
    const CCoord first = window_->WorldToDevice(CCoord(haid->point.x, haid->point.y));
    const CCoord second = window_->WorldToDevice(CCoord(vaid->point.x, vaid->point.y));
    if (std::hypot(device.x - first.x, device.y - first.y) > tocorner &&
        std::hypot(device.x - second.x, device.y - second.y) > tocorner)
      return take();
  }
  // Bars the guide farther from the cursor. 3 off in x and 8 off in y sets 1024 (0x400), which
  // leaves the x alignment; a tie sets 512 (0x200).
  const float fromfirst = std::fabs(device.x - corner.x), fromsecond = std::fabs(device.y - corner.y);
  alignflags_ |= fromsecond > fromfirst ? 1024 : 512;
  return false;
}
