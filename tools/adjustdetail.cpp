/*
 * Drags a detail to move its source window, move its position, or stretch one side of either.
 * State 1 waits for a detail to be picked and state 0 holds one ready. Pressing the button turns
 * the chosen option 0, 1 or 2 into drag state 2, 3 or 4. Follow recomputes the dragged geometry
 * from the cursor, both for the rubber band and on release, and RunCommand then writes it as one
 * "detail" command. props_ keeps the values as read, so each drag can be computed from the
 * original. The mouse capture marks a live drag, and losing it cancels the change.
 */
#include "tools/adjustdetail.h"

#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/autoanchor.h"
#include "app/appservices.h"
#include "app/cadview.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "iface/chains.h"
#include "iface/expressions.h"
#include "iface/items.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "iface/viewservices.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/messages.h"
#include "tools/toolbarbits.h"
#include "tools/toolpick.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

float cross(CCoord a, CCoord b) { return a.x * b.y - a.y * b.x; }

}  // namespace

// The box's diagonals cut the plane into four wedges, and cross products tell which one holds p: 1
// right, 2 left, 3 top, 4 bottom. In the box (0,0) to (10,4), the point (9,3) is (4,1) from the
// centre and lies in wedge 1.
int DetailSideAt(CCoord a, CCoord b, CCoord p) {
  // The corners may come in any order, so they are sorted first.
  const CCoord lo(std::fmin(a.x, b.x), std::fmin(a.y, b.y)), hi(std::fmax(a.x, b.x), std::fmax(a.y, b.y));
  const CCoord c((lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f);
  const CCoord v(p.x - c.x, p.y - c.y);
  const CCoord ur(hi.x - c.x, hi.y - c.y), ul(lo.x - c.x, hi.y - c.y);
  const CCoord ll(lo.x - c.x, lo.y - c.y), lr(hi.x - c.x, lo.y - c.y);
  if (cross(lr, v) >= 0.0f && cross(v, ur) > 0.0f) return 1;
  if (cross(ur, v) >= 0.0f && cross(v, ul) > 0.0f) return 3;
  if (cross(ul, v) >= 0.0f && cross(v, ll) > 0.0f) return 2;
  // Also the answer for a point exactly at the centre or a box without size, since the strict
  // tests above then fail.
  return 4;
}

// Only the dragged side follows the cursor and the opposite one stays, so the centre moves half as
// far. With centre x 0, half width 10 and the right side dragged to 14, the new centre and the
// offset are both 2.
void DragDetailSide(int side, CCoord centre, float halfw, float halfh, CCoord cursor, CCoord* d1, CCoord* d2,
                    CCoord* newcentre, float* offset) {
  CCoord a(centre.x - halfw, centre.y - halfh), b(centre.x + halfw, centre.y + halfh);
  switch (side) {
    case 1: b.x = cursor.x; break;
    case 2: a.x = cursor.x; break;
    case 3: b.y = cursor.y; break;
    default: a.y = cursor.y; break;
  }
  *d1 = a;
  *d2 = b;
  *newcentre = CCoord((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
  *offset = side <= 2 ? newcentre->x - centre.x : newcentre->y - centre.y;
}

void MoveClipForDetailSide(int side, float offset, float scale, CCoord* clip1, CCoord* clip2) {
  // The offset is measured on the detail as drawn, so it is divided by the scale: 6 at scale 2
  // moves the clip edge by 3. A zero scale leaves it undivided.
  const float move = scale != 0.0f ? offset / scale : offset;
  switch (side) {
    case 1: clip2->x += move; break;
    case 2: clip1->x += move; break;
    case 3: clip2->y += move; break;
    default: clip1->y += move; break;
  }
}

std::string AdjustDetailPointText(CCoord p) {
  char text[96];
  // The parts are joined with blanks, so (1.5, 2) becomes "COORD( 1.500 , 2.000 )".
  std::snprintf(text, sizeof text, "%s %.3f %c %.3f %c", "COORD(", p.x, ',', p.y, ')');
  return text;
}

// ---------------------------------------------------------------- controls

int CAdjustDetailControls::BuildControls(qb::desk::Window* host) {
  (void)host;
  int x = 5;
  for (int i = 0; i < 3; ++i) {
    const std::string text = res(22264 + static_cast<uint32_t>(i));
    const uint32_t style = i == 0 ? 0x50020009u : 0x50000009u;
    QWidget* b = qb::desk::makecontrol("BUTTON", style, text, widget());
    // One button that cannot be made or attached fails the whole strip.
    if (b == nullptr || !buttons_[i].attach(b, this, kFirstId + static_cast<uint32_t>(i))) return 0;
    // Each button is as wide as its text plus 25, and the next one starts where it ends, so longer
    // texts widen the strip.
    const int w = toolbarbits::textwidth(this, text) + 25;
    buttons_[i].movewindow(x, 5, w, 20);
    x += w;
  }
  SetStripWidth(x + 5);
  SetOption(0);
  return 1;
}

// Gives 0 when no button is checked or none exists yet, so callers get a usable option in every
// case.
int CAdjustDetailControls::Option() const {
  for (int i = 0; i < 3; ++i)
    if (buttons_[i].exists() && buttons_[i].getcheck() == 1) return i;
  return 0;
}

// Sets all three buttons, so the previous choice goes off. A number outside 0 to 2 leaves none
// checked, which Option() then reads as 0.
void CAdjustDetailControls::SetOption(int option) {
  for (int i = 0; i < 3; ++i)
    if (buttons_[i].exists()) buttons_[i].setcheck(i == option ? 1 : 0);
}

void CAdjustDetailControls::EnableButtons(bool on) {
  for (qb::desk::Button& b : buttons_)
    if (b.exists()) b.enablewindow(on);
}

bool CAdjustDetailControls::ButtonsEnabled() const {
  // The first button can speak for all three, as EnableButtons switches them together.
  return buttons_[0].exists() && buttons_[0].isenabled();
}

// ---------------------------------------------------------------- the tool

CAdjustDetailTool::~CAdjustDetailTool() {
  FreeMovedItems();
  if (controls_.exists()) controls_.destroywindow();
}

// Clears the pointer as well, so it may be called at any time and more than once.
void CAdjustDetailTool::FreeMovedItems() {
  if (moved_ != nullptr) idelitemlist(&moved_);
  moved_ = nullptr;
}

bool CAdjustDetailTool::Initialize() {
  CCadView* view = GetCadView();
  controls_.SetTool(this);
  controls_.SetView(view);
  if (!controls_.exists() && !controls_.CreateAndFit(toolbarbits::barof(view))) return false;
  // The buttons stay disabled until state 0, when there is a detail to work on.
  controls_.EnableButtons(false);
  sel_.SetOwner(view);
  sel_.SetKind(1);
  return true;
}

// Once the tool has picked by itself, its own selection counts. Before that the view's does, so a
// detail selected before the tool started can be used at once.
CViewSelection* CAdjustDetailTool::UsedSelection() {
  CCadView* view = GetCadView();
  if (ownpick_ || view == nullptr) return &sel_;
  return view->GetViewSelection();
}

// Reads the selected detail into props_. Without a detail, or with one whose word is 2, it shows a
// message and returns false.
bool CAdjustDetailTool::TakeDetail() {
  CCadView* view = GetCadView();
  CViewSelection* s = UsedSelection();
  if (view == nullptr || s->IsEmpty()) return false;
  auto record = std::make_unique<zitemproperties>();
  igetallproperties(view->GetZDoc(), view->GetZView(), s->Record()->refs, record.get());
  clearmsg();
  // Copied before the checks, so props_ is overwritten even when the answer is false. Rely on it
  // only after true.
  props_ = record->detail;
  if (record->detailcount > 0) {
    if (props_.word != 2) return true;
    view->SetFrameText(res(22273), 0);
    return false;
  }
  view->SetFrameText(res(22272), 0);
  return false;
}

void CAdjustDetailTool::Restart() {
  if (controls_.exists() && !controls_.isvisible()) ShowPrompts(true);
  CCadView* view = GetCadView();
  sel_.SetOwner(view);
  const bool viewempty = view == nullptr || view->GetViewSelection()->IsEmpty();
  if (viewempty && sel_.IsEmpty()) {
    if (view != nullptr) view->SetFrameText(res(22272), 0);
  } else if (TakeDetail()) {
    // After a drag this path takes the same detail up again with freshly read values, so several
    // changes can follow each other without a new pick.
    SetState(0);
    CDragTool::Restart();
    return;
  } else if (view != nullptr) {
    // What was selected is no usable detail, so it is dropped and the tool goes on to pick its
    // own.
    view->GetViewSelection()->Clear(true);
  }
  sel_.Clear(false);
  sel_.SetKind(1);
  SetState(1);
}

void CAdjustDetailTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  // Entering the state again restores the buttons, snap flags and status text.
  if (!on) SetState(state_);
}

void CAdjustDetailTool::SetState(int state) {
  state_ = state;
  if (state == 0) {
    FreeMovedItems();
    controls_.SetOption(lastoption_);
    SetAppSnapFlags(0x8F00);
    controls_.EnableButtons(true);
    shape_ = props_.shape;
    // Half sizes in the clip window's units. Multiplied by scale_ they give the half sizes of the
    // detail as drawn.
    clipw_ = std::fabs(props_.clip2.x - props_.clip1.x) / 2.0f;
    cliph_ = std::fabs(props_.clip2.y - props_.clip1.y) / 2.0f;
    // Both positions start equal. pos_ stays the fixed origin of a drag while newpos_ follows the
    // cursor.
    pos_ = newpos_ = CCoord(props_.position.x, props_.position.y);
    clip1_ = CCoord(props_.clip1.x, props_.clip1.y);
    clip2_ = CCoord(props_.clip2.x, props_.clip2.y);
    scale_ = props_.scale;
  } else if (state == 1) {
    controls_.EnableButtons(false);
    // From here on UsedSelection answers with the tool's own selection.
    ownpick_ = true;
  } else {
    // States 2, 3 and 4 are options 0, 1 and 2. Remembering the option lets state 0 check the same
    // button after the drag.
    lastoption_ = state - 2;
    controls_.EnableButtons(false);
    if (state == 3) {
      // The detail's items follow the cursor from its position.
      FreeMovedItems();
      draginfo_.SetView(GetCadView());
      draginfo_.SetMoveDrag(UsedSelection(), pos_, pos_);
      movedat_ = pos_;
    }
  }
  ShowStatusPrompt();
}

void CAdjustDetailTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  // State 1 leaves the line alone, so the message from Restart or TakeDetail stays readable. The 0
  // in the table below is therefore not used.
  if (view == nullptr || state_ == 1) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  static const uint32_t kIds[5] = {22267, 0, 22268, 22269, 22271};
  view->SetFrameText(res(kIds[state_]), 0);
}

void CAdjustDetailTool::ShowPrompts(bool show) {
  if (!controls_.exists()) return;
  CCadView* view = GetCadView();
  // While the view blocks input, a request to show the strip hides it instead.
  if (show && view != nullptr && view->IsInputBlocked()) show = false;
  controls_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

// Decides whether the drag takes the clip window or the detail, whichever outline is nearer to p,
// and then which side of it.
void CAdjustDetailTool::FindSide(CCoord p) {
  CCadView* view = GetCadView();
  const float hw = clipw_ * scale_, hh = cliph_ * scale_;
  const CCoord d1(pos_.x - hw, pos_.y - hh), d2(pos_.x + hw, pos_.y + hh);
  // Without a view both distances keep this value, and the tie below goes to the clip window.
  float toclip = 1e11f, todetail = 1e11f;
  if (view != nullptr) {
    // The outlines are built in the detail's real shape, so the distance is right for shapes other
    // than rectangles too. Both lists are owned here and freed after measuring.
    zitem* c = icontouritemlist(view->GetZDoc(), view->GetZView(), clip1_.x, clip1_.y, clip2_.x, clip2_.y, shape_);
    zitem* d = icontouritemlist(view->GetZDoc(), view->GetZView(), d1.x, d1.y, d2.x, d2.y, shape_);
    const zcoord_tag at{p.x, p.y};
    toclip = idistfromlines(&at, c);
    todetail = idistfromlines(&at, d);
    idelitemlist(&c);
    idelitemlist(&d);
    clearmsg();
  }
  clipside_ = todetail >= toclip;
  side_ = clipside_ ? DetailSideAt(clip1_, clip2_, p) : DetailSideAt(d1, d2, p);
}

void CAdjustDetailTool::Follow(CCoord c) {
  if (state_ == 2) {
    // The window keeps its size and is centred on the cursor.
    clip1_ = CCoord(c.x - clipw_, c.y - cliph_);
    clip2_ = CCoord(c.x + clipw_, c.y + cliph_);
  } else if (state_ == 3) {
    newpos_ = c;
  } else if (state_ == 4 && clipside_) {
    // Starts again from the values as read, so only the dragged side differs however often this
    // runs.
    clip1_ = CCoord(props_.clip1.x, props_.clip1.y);
    clip2_ = CCoord(props_.clip2.x, props_.clip2.y);
    switch (side_) {
      case 1: clip2_.x = c.x; break;
      case 2: clip1_.x = c.x; break;
      case 3: clip2_.y = c.y; break;
      default: clip1_.y = c.y; break;
    }
  } else if (state_ == 4) {
    // Measured from the unchanged pos_, so offset_ is the whole shift since the press and does not
    // add up over mouse moves.
    DragDetailSide(side_, pos_, clipw_ * scale_, cliph_ * scale_, c, &newd1_, &newd2_, &newpos_, &offset_);
  }
}

void CAdjustDetailTool::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (state_ == 0) {
    // The base class takes in the press point first, before Window() is asked for.
    CDragTool::OnMouseMove(view, flags, x, y);
    CGWnd* w = Window() != nullptr ? Window() : v;
    if (w == nullptr) return;
    const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    const int option = controls_.Option();
    // The side is settled once, at the press. Searching again during the drag could jump to
    // another side as the outlines move.
    if (option == 2) FindSide(p);
    SetState(option == 0 ? 2 : option == 1 ? 3 : 4);
    // Gives the new state its geometry at once, so a release without any movement still has valid
    // values.
    Follow(p);
  } else if (state_ != 1) {
    return;
  }
  // In state 1 the capture only brings the release back to this view. In a drag state, its loss is
  // also what cancels the drag.
  if (k != nullptr) k->setcapture();
}

void CAdjustDetailTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (k == nullptr) return;
  // A drag whose capture was taken away ends without a change.
  if (state_ >= 2 && state_ <= 4 && qb::desk::getcapture() != k->GetHwnd()) {
    qb::desk::releasecapture();
    controls_.EnableButtons(false);
    Restart();
    return;
  }
  CDragTool::OnMouseMove(view, flags, x, y);
  CGWnd* w = Window() != nullptr ? Window() : v;
  const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  if (state_ >= 2 && state_ <= 4) {
    EraseRubberBand();
    // The release point may differ from the last one drawn, so the geometry is brought up to date
    // before the command is built.
    Follow(p);
    RunCommand();
    qb::desk::releasecapture();
    Restart();
    // Normally Restart has taken the detail up again. If it fell back to state 1, the code goes on
    // and this release also serves as a pick.
    if (state_ != 1) return;
  }
  if (state_ != 1) return;
  EraseRubberBand();
  PickDetail(p);
  qb::desk::releasecapture();
}

void CAdjustDetailTool::PickDetail(CCoord p) {
  CCadView* view = GetCadView();
  CGWnd* w = Window() != nullptr ? Window() : view;
  if (view == nullptr || w == nullptr) return;
  // The pick distance is a device length, so it is converted to keep the same reach on screen at
  // any zoom.
  const float tolerance = w->DeviceToWorldLength(view->GetValue(22039));
  sel_.SetOwner(view);
  sel_.Clear(false);
  sel_.SetKind(1);
  sel_.SelectAtPoint(p.x, p.y, tolerance);
  clearmsg();
  ownpick_ = true;
  if (!sel_.IsEmpty() && TakeDetail()) {
    SetState(0);
    return;
  }
  // Nothing usable was hit: the selection is emptied and state 1 goes on, ready for the next
  // click.
  sel_.Clear(true);
}

void CAdjustDetailTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  // Same rule as on release: a drag that no longer holds the capture is dropped before anything
  // more is drawn.
  if (state_ >= 2 && state_ <= 4 && k != nullptr && qb::desk::getcapture() != k->GetHwnd()) {
    EraseRubberBand();
    qb::desk::releasecapture();
    controls_.EnableButtons(false);
    Restart();
    return;
  }
  CDragTool::OnMouseMove(view, flags, x, y);
}

void CAdjustDetailTool::OnPaint(CGWnd* window, qb::DeviceContext* dc) {
  // The tool's own selection is painted from here, beneath whatever the base class draws.
  if (ownpick_) sel_.Paint(window, dc);
  CDragTool::OnPaint(window, dc);
}

// Writes the point as plain coordinates and lets AutoAnchorText work on that text, given the box.
// Without a view or document the plain text is used. The corners a and b may come in any order.
std::string CAdjustDetailTool::Anchored(CCoord point, CCoord a, CCoord b) {
  const std::string text = AdjustDetailPointText(point);
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return text;
  const zsize_tag box{std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.y, b.y)};
  return AutoAnchorText(view, &box, point, text);
}

void CAdjustDetailTool::RunCommand() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return;
  std::string selected;
  // Without a text naming the detail there is nothing to address, so no command is made and
  // lastcommand_ keeps its old value.
  if (UsedSelection()->GetText(&selected) != 0 || selected.empty()) return;
  const std::string reference = "detail " + selected;
  std::vector<char> layer(4200, '\0');
  igetlayertext(view->GetZDoc(), view->GetZView(), layer.data());
  clearmsg();
  const std::string layertext = " layer " + qb::toutf8(layer.data());
  const float hw = clipw_ * scale_, hh = cliph_ * scale_;
  std::string text;
  if (state_ == 2 || (state_ == 4 && clipside_)) {
    // Each corner is anchored by itself, but with the same box.
    text = reference + " window " + Anchored(clip1_, clip1_, clip2_) + " " + Anchored(clip2_, clip1_, clip2_);
  } else if (state_ == 3) {
    const CCoord a(newpos_.x - hw, newpos_.y - hh), b(newpos_.x + hw, newpos_.y + hh);
    text = reference + " pos " + Anchored(newpos_, a, b);
  } else if (state_ == 4) {
    // Stretching the detail changes its window and position together. The window starts from the
    // corners as read, so the command does not depend on earlier cursor positions.
    CCoord c1(props_.clip1.x, props_.clip1.y), c2(props_.clip2.x, props_.clip2.y);
    MoveClipForDetailSide(side_, offset_, scale_, &c1, &c2);
    text = reference + " window " + Anchored(c1, c1, c2) + " " + Anchored(c2, c1, c2) + " pos " +
           Anchored(newpos_, newd1_, newd2_);
  } else {
    return;
  }
  // Stored before the geometry manager is looked up, so the text is kept even if nothing is run.
  lastcommand_ = text + layertext;
  CGeometryMgr* g = k->GetGeometryMgr();
  if (g == nullptr) return;
  CKMPlotHint hint(k);
  // The command runs inside one undo step, so one undo takes back the whole drag.
  g->BeginUndo(&hint);
  g->LogCommandChecked(&hint, lastcommand_);
  g->EndUndo(&hint);
}

void CAdjustDetailTool::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (w == nullptr || state_ < 2) return;
  // The shape is taken from the current cursor at each drawing, so the band does not rely on an
  // earlier call.
  Follow(WorldPoint());
  const float hw = clipw_ * scale_, hh = cliph_ * scale_;
  CCoord a = clip1_, b = clip2_;
  if (state_ == 3) {
    a = CCoord(newpos_.x - hw, newpos_.y - hh);
    b = CCoord(newpos_.x + hw, newpos_.y + hh);
  } else if (state_ == 4 && !clipside_) {
    a = newd1_;
    b = newd2_;
  }
  if (state_ == 3) {
    // Building the moved items is repeated only after a step of more than 0.005. Smaller moves
    // draw the list already held.
    if (moved_ == nullptr || std::hypot(newpos_.x - movedat_.x, newpos_.y - movedat_.y) > 0.005f) {
      FreeMovedItems();
      moved_ = draginfo_.GetDragItems(newpos_);
      movedat_ = newpos_;
    }
    // If no items came back, the frame of the detail is drawn below instead.
    if (moved_ != nullptr) return w->DrawHints(dc, moved_, false);
  }
  const CCoord da = w->WorldToDevice(a), db = w->WorldToDevice(b);
  if (shape_ == 1 || shape_ == 2) DrawEllipse(dc, da, db);
  else DrawRectangle(dc, da, db);
}
