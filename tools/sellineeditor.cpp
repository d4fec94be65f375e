#include "tools/seleditors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/gwnd.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "core/model/doc.h"
#include "core/model/itemrefs.h"
#include "core/model/sectiontree.h"
#include "iface/annotations.h"
#include "iface/pointdrags.h"
#include "iface/expressions.h"
#include "platform/base/codepage.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "korvid/context.h"
#include "platform/qt/messages.h"
#include "platform/base/winmsg.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "iface/propdefaults.h"
#include "tools/toolpick.h"
#include "platform/base/resources.h"
#include "platform/qt/cursors.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"
#include "tools/dimdraw.h"
#include "tools/txprompts.h"
#include "ui/common/util/evaluation.h"
#include "ui/props/guipropsheet.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"
#include "tools/selecttoolnew.h"

CCoord SnapLineEnd(CCoord fixed, CCoord handle, CCoord cursor, float step, float tolerance, float reach, bool shift,
                   bool* marked) {
  *marked = false;
  const double dx = cursor.x - fixed.x, dy = cursor.y - fixed.y, len = std::hypot(dx, dy);
  if (len < 0.005) return cursor;
  auto along = [&](double angle) {
    const double ux = std::cos(angle), uy = std::sin(angle), d = dx * ux + dy * uy;
    return CCoord(static_cast<float>(fixed.x + ux * d), static_cast<float>(fixed.y + uy * d));
  };
  auto near = [&](CCoord p, float limit) { return std::hypot(p.x - cursor.x, p.y - cursor.y) < limit; };
  const double here = std::atan2(dy, dx);
  // Counted from the line's own direction: the same line longer or
  // shorter, or its perpendicular.
  const double axis = std::atan2(handle.y - fixed.y, handle.x - fixed.x);
  if (!shift && step > 0.0f) {
    const double turn = RoundToStep(here - axis, step);
    const double quarters = turn / 1.5707963267948966;
    if (std::fabs(quarters - std::round(quarters)) < 1e-4) {
      const CCoord p = along(axis + std::round(quarters) * 1.5707963267948966);
      if (near(p, reach)) {
        *marked = true;
        return p;
      }
    }
  }
  // Then (with Shift at once) the quarter turns from the x axis.
  const CCoord p = along(RoundToStep(here, 1.5707964));
  *marked = near(p, tolerance);
  return *marked ? p : cursor;
}

std::string CommandValue(float v, float unit) {
  const bool inch = std::fabs(unit - 25.4f) < 0.005f;
  return FixedNumber(v / unit) + (inch ? "*#I" : "*#M");
}

std::string MovePointCommandText(const std::string& name, const std::string& from, bool pointsnap,
                                 const std::string& point, CCoord delta, float unit) {
  if (pointsnap) return "MOVEPOINT " + name + " FROM " + from + " POS " + point;
  return "MOVEPOINT " + name + " FROM " + from + " BY " + CommandValue(delta.x, unit) + " " +
         CommandValue(delta.y, unit);
}

std::string LineTurnCommandText(const std::string& sel, float angle, bool horizontal) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(angle / 6.2831855f * 360.0f));
  return "GROUP ABOUT HANDLE(`" + sel + "`, 5) ROT " + text + (horizontal ? " HORIZ" : "");
}

CCoord AngleHandleOffset(CCoord a, CCoord b, float d) {
  const CCoord m((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
  const CCoord v(a.x - m.x, a.y - m.y);
  const float len = std::hypot(v.x, v.y);
  if (len < 0.005f) return m;
  return CCoord(m.x - v.y * d / len, m.y + v.x * d / len);
}

bool CSelLineEdittor::SelectedLine(CCoord* start, CCoord* end) const {
  CCadView* v = tool_->GetCadView();
  if (v == nullptr || v->GetViewSelection()->IsEmpty()) return false;
  zitem* items = nullptr;
  igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
  clearmsg();
  const bool one = items != nullptr && items->next == nullptr && items->type == ITEM_LINE &&
                   static_cast<const zlineitem*>(items)->geom.radius <= 0.0f;
  if (one) {
    const zlineitem* l = static_cast<const zlineitem*>(items);
    *start = CCoord(l->geom.startx, l->geom.starty);
    *end = CCoord(l->geom.endx, l->geom.endy);
  }
  if (items != nullptr) idelitemlist(&items);
  return one;
}

int CSelLineEdittor::HitTest(CCoord p) const {
  CCoord s, e;
  if (!SelectedLine(&s, &e)) return 0;
  CGWnd* w = tool_->DragWindow();
  const float t = WorldTolerance();
  if (std::hypot(s.x - p.x, s.y - p.y) < t) return 1;
  if (std::hypot(e.x - p.x, e.y - p.y) < t) return 2;
  const CCoord h = w->DeviceToWorld(AngleHandleOffset(w->WorldToDevice(s), w->WorldToDevice(e), 50.0f));
  if (std::hypot(h.x - p.x, h.y - p.y) <= std::fmax(t, w->DeviceToWorldLength(8.0f))) return 1024;
  return 0;
}

CPrompt* CSelLineEdittor::Prompt() const {
  if (handle_ == 1024) return &tool_->AnglePrompt();
  if (handle_ == 1 || handle_ == 2) return &tool_->LengthPrompt();
  return nullptr;
}

void CSelLineEdittor::PlacePrompts() {
  CSelectToolNew* t = tool_;
  CGWnd* w = t->window_;
  CPrompt* p = Prompt();
  if (p == nullptr || w == nullptr) return;
  const bool show = t->IsPromptMode();
  const CCoord box = PromptBoxSize(p);
  if (handle_ == 1024) {
    // Without an arc yet (a value typed before the turn shows), beside the cursor.
    const CCoord beside(t->device_.x + 10.0f, t->device_.y + 10.0f);
    ShowPromptAt(p, show && arcset_,
                 arcset_ ? ArcLabelCorner(arccentre_, arcbisector_, arcradius_, box.x, box.y) : beside);
    return;
  }
  ShowPromptAt(p, show && !lineendshort_,
               DimensionLabelCorner(w->WorldToDevice(t->movepress_), w->WorldToDevice(lineend_), box));
}

void CSelLineEdittor::Reset() {
  handle_ = 0;
  arcset_ = false;
  angle_ = 0.0f;
}

void CSelLineEdittor::Begin(CCadView* v, int kind) {
  CSelectToolNew* t = tool_;
  Reset();
  CCoord s0, e0;
  SelectedLine(&s0, &e0);
  handle_ = kind;
  UsePrompt(Prompt());
  v->GetViewSelection()->GetText(&name_);
  const float unit = v->GetUnitScale();
  CGWnd* w = t->window_;
  if (CKMView* k = v->GetView()) k->setcapture();
  if (kind == 1024) {
    t->movepress_ = w->DeviceToWorld(AngleHandleOffset(w->WorldToDevice(s0), w->WorldToDevice(e0), 50.0f));
    fixed_ = CCoord((s0.x + e0.x) / 2.0f, (s0.y + e0.y) / 2.0f);
    t->fromtext_ = HandleText(name_, 5);
    t->draginfo_.SetRotateDrag(v->GetViewSelection(), fixed_, t->movepress_);
    // Both guides while the line turns.
    if (!t->IsDrawn()) t->SetAlignMode(1536);
    return;
  }
  t->movepress_ = kind == 1 ? s0 : e0;
  fixed_ = kind == 1 ? e0 : s0;
  // Only the selected items are looked at, so the end is named through
  // the line itself even where other items meet it.
  std::string picked, pickname;
  PickSelectedEnd(v, t->movepress_, &picked, &pickname);
  t->fromtext_ = picked;
  if (!pickname.empty()) name_ = pickname;
  if (t->fromtext_.empty()) {
    char text[96];
    std::snprintf(text, sizeof text, "(%f,%f)", static_cast<double>(t->movepress_.x / unit),
                  static_cast<double>(t->movepress_.y / unit));
    t->fromtext_ = text;
  }
  t->draginfo_.SetMoveDrag(v->GetViewSelection(), t->movepress_, t->movepress_);
  if (!t->IsDrawn()) t->SetAlignMode(0);
}

void CSelLineEdittor::PickSelectedEnd(CCadView* v, CCoord at, std::string* point, std::string* name) const {
  point->clear();
  name->clear();
  zdoc_tag* doc = v->GetZDoc();
  const zselection* selection = v->GetViewSelection()->Record();
  if (doc == nullptr || selection == nullptr || selection->refs == nullptr) return;
  zpickresult pick{};
  int aligned = 0;
  iprompt_select_sel(&pick, doc, v->GetZView(), zcoord_tag{at.x, at.y}, WorldTolerance(), selection->refs, 0x8600,
                     static_cast<int>(tool_->GetMarkerFlags()), &aligned, 0);
  clearmsg();
  if (pick.item != nullptr) {
    zdoc_tag* olddoc = getcurdoc();
    zview_tag* oldview = getcurview();
    setcurdoc(doc);
    setcurview(v->GetZView());
    std::vector<char> buffer(kRefBufferSize + 8, '\0');
    int length = 0;
    if (pick.snapped != 0) {
      formatitemreftext(buffer.data(), &length, &pick, 1);
      if (msgok() && length > 0 && length < kRefBufferSize) point->assign(buffer.data(), static_cast<size_t>(length));
      point->erase(0, std::min(point->size(), point->find_first_not_of(' ')));
      clearmsg();
    }
    if (pick.literallen == 0 && pick.groupmode <= 0) {
      length = 0;
      buffer[0] = '\0';
      appendparenlist(buffer.data(), &length, pick.path, pick.pathlen, getitemnumber(pick.item), 0);
      if (msgok() && length > 0 && length < kRefBufferSize) name->assign(buffer.data(), static_cast<size_t>(length));
      clearmsg();
    }
    setcurdoc(olddoc);
    setcurview(oldview);
  }
  clearpickresult(&pick);
}

void CSelLineEdittor::End() {
  CSelEditor::End();
  CCadView* v = tool_->GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (k != nullptr && qb::desk::getcapture() == k->handle()) qb::desk::releasecapture();
  for (CPrompt* p : {static_cast<CPrompt*>(&tool_->AnglePrompt()), static_cast<CPrompt*>(&tool_->LengthPrompt())}) {
    p->Reset(v);
    p->SetState(0);
    p->Show(qb::kShowHide);
  }
}

void CSelLineEdittor::Finish(CCadView* v) {
  CSelectToolNew* t = tool_;
  if (handle_ == 1024) TrackAngle(t->world_);
  // A typed length moves the end exactly so far, a typed angle turns the
  // line exactly so far; a prompt refusing the release keeps the edit.
  bool typed = false;
  float typedlength = -1.0f;
  if (!PickPrompt(Prompt(), &typed)) return;
  if (typed && handle_ == 1024) angle_ = TypedTurn(Prompt()->Value());
  const float unit = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
  if (typed && handle_ != 1024) typedlength = Prompt()->Value() / unit;
  std::string sel;
  v->GetViewSelection()->GetText(&sel);
  const int kind = handle_;
  const bool copy = t->copy_;
  const CCoord press = t->movepress_;
  const std::string from = t->fromtext_, point = t->pointtext_;
  const float angle = angle_;
  CCoord delta(t->world_.x - press.x, t->world_.y - press.y);
  const bool pointsnap = typedlength < 0.0f && (t->snapkind_ == 5 || t->snapkind_ == 6) && !point.empty() &&
                         IsSnappedPointText(point);
  // The end the drag showed at this place, snapped onto its guide.
  if (kind != 1024 && !pointsnap && PointsEqual(t->drawnat_, t->world_))
    delta = CCoord(lineend_.x - press.x, lineend_.y - press.y);
  if (kind != 1024 && typedlength < 0.0f && !pointsnap) {
    // The length the user saw.
    float len = 0.0f;
    const CCoord u = UnitVector(CCoord(0.0f, 0.0f), delta, &len);
    const float shown = ShownValue(len / unit, std::fabs(unit - 25.4f) < 0.005f ? 1 : 0) * unit;
    if (len > 0.005f) delta = CCoord(u.x * shown, u.y * shown);
  }
  if (typedlength >= 0.0f) {
    float len = 0.0f;
    const CCoord u = UnitVector(CCoord(0.0f, 0.0f), delta, &len);
    if (len > 0.005f) delta = CCoord(u.x * typedlength * unit, u.y * typedlength * unit);
  }
  const std::string linename = name_;
  const float tol = WorldTolerance();
  t->EndEdit();
  CGeometryMgr* g = GeometryOf(v);
  if (g == nullptr || sel.empty()) return;
  zdimprops props{};
  igetdimpropdefaults(v->GetZDoc(), v->GetZView(), &props);
  clearmsg();
  CSelCommandBuilder builder;
  if (kind == 1024) {
    if (!copy && std::fabs(angle) < 1e-5f) return;
    const std::string suffix = LineTurnCommandText(sel, angle, props.texthr != 0);
    v->SetToolFlag(copy ? 1 : 0);
    // A turned copy becomes the selection, as the box editor's copies do.
    builder.RunTransform(v, suffix, nullptr, 1, -1, 0, nullptr, true, true, true, true, nullptr, true);
    v->SetToolFlag(0);
    return;
  }
  if (!copy && typedlength < 0.0f && !pointsnap && std::hypot(delta.x, delta.y) < 2.0f * tol) return;
  std::string name = linename.empty() ? sel : linename;
  if (copy) {
    // The line is copied in place and the copy's end moves: one step.
    CKMPlotHint hint(v);
    g->BeginUndo(&hint);
    v->SetToolFlag(1);
    std::string copied;
    // The copy, selected by the run, is named by the run's own text: its end
    // is the one that moves.
    builder.RunTransform(v, "", nullptr, 1, -1, 0, &copied, true, true, false, false, nullptr, false);
    v->SetToolFlag(0);
    if (!copied.empty()) name = copied;
    g->LogCommand(&hint, MovePointCommandText(name, from, pointsnap, point, delta, v->GetUnitScale()));
    g->EndUndo(&hint);
    hint.ClearHints();
  } else {
    g->Execute(MovePointCommandText(name, from, pointsnap, point, delta, v->GetUnitScale()), true, false, nullptr,
               true);
  }
  t->UpdateSelectionSummary();
}

CCoord CSelLineEdittor::TrackAngle(CCoord cursor) {
  CSelectToolNew* t = tool_;
  auto dir = [](CCoord a, CCoord b) { return std::atan2(b.y - a.y, b.x - a.x); };
  const double zero = dir(fixed_, t->movepress_);
  double a = dir(fixed_, cursor) - zero;
  // Steps counted from the handle's own direction (Shift: right angles),
  // taken when the cursor is within the tolerance of one.
  // In whole degrees of the step, so that a quarter turn is written as one.
  const double step = t->shift_ ? 90.0 : t->GetSnapAngle();
  const double len = std::hypot(cursor.x - fixed_.x, cursor.y - fixed_.y);
  CCoord at = cursor;
  if (step > 0.0 && len > 0.005) {
    const double r = std::round(a * 180.0 / 3.14159265358979323846 / step) * step * 3.14159265358979323846 / 180.0;
    const CCoord p(static_cast<float>(fixed_.x + std::cos(zero + r) * len),
                   static_cast<float>(fixed_.y + std::sin(zero + r) * len));
    if (std::hypot(p.x - cursor.x, p.y - cursor.y) < WorldTolerance()) {
      a = r;
      at = p;
    }
  }
  while (a < 0.0) a += 2.0 * 3.14159265358979323846;
  while (a >= 2.0 * 3.14159265358979323846) a -= 2.0 * 3.14159265358979323846;
  angle_ = static_cast<float>(a);
  return at;
}

void CSelLineEdittor::DragPreview(qb::DeviceContext* dc) {
  CSelectToolNew* t = tool_;
  const bool erasing = t->IsDrawn();
  if (!erasing) t->drawnat_ = t->world_;
  if (handle_ != 1024) return DrawEndDrag(dc, t->drawnat_);
  // Erasing draws exactly what was drawn.
  const CCoord at = erasing ? t->bandat_ : TrackAngle(t->drawnat_);
  t->bandat_ = at;
  if (std::hypot(at.x - t->lastdrawn_.x, at.y - t->lastdrawn_.y) > 0.005f) {
    FreePreview();
    preview_ = t->draginfo_.GetDragItems(at);
    t->lastdrawn_ = at;
  }
  DrawPreview(dc);
  if (!erasing && t->moved_ && TakesDraggedValue(Prompt())) Prompt()->SetValue(t->window_, angle_);
}

void CSelLineEdittor::DrawAnnotations(qb::DeviceContext* dc) {
  CSelectToolNew* t = tool_;
  CGWnd* w = t->window_;
  if (handle_ == 1024) return DrawAngleAnnotation(dc);
  CCadView* v = t->GetCadView();
  if (v == nullptr || w == nullptr) return;
  const CCoord handle = w->WorldToDevice(t->movepress_), end = w->WorldToDevice(lineend_);
  if (t->IsPromptMode()) {
    if (lineendshort_) return;
    // The prompt is the dimension's text: the arrows leave room for it.
    const CCoord box = PromptBoxSize(Prompt());
    t->Painter().DrawDimension(dc, end, handle, LayoutDimension(end, handle, box.x, box.y), true);
    RestoreBlackPen(dc);
    return;
  }
  // The length the end moves, while the button is held.
  if ((t->mouseflags_ & qb::kButtonLeft) == 0) return;
  // Short of an edit too: the user sees how far there is to go.
  const float moved = std::hypot(lineend_.x - t->movepress_.x, lineend_.y - t->movepress_.y);
  if (moved < 0.005f) return;
  txdim::DrawDimensionWithText(dc, handle, end, LengthText(moved, v->GetUnitScale()), kCentreMarkColour);
  RestoreBlackPen(dc);
}

void CSelLineEdittor::DrawAngleAnnotation(qb::DeviceContext* dc) {
  CSelectToolNew* t = tool_;
  CGWnd* window = t->window_;
  if (window == nullptr || dc == nullptr) return;
  CCoord s0, e0;
  if (!SelectedLine(&s0, &e0)) return;
  const CCoord c = window->WorldToDevice(CCoord((s0.x + e0.x) / 2.0f, (s0.y + e0.y) / 2.0f));
  const CCoord e = window->WorldToDevice(e0);
  const CCoord h(e.x - c.x, e.y - c.y);
  const float hl = std::hypot(h.x, h.y);
  if (hl < 0.5f) return;
  const float radius = std::max(80.0f, hl / 3.0f);
  // The screen turns the other way round from the design.
  double a = std::fmod(-static_cast<double>(angle_), 6.283185307179586);
  if (a < 0.0) a += 6.283185307179586;
  auto turned = [&](CCoord v, double by, float scale) {
    const double cs = std::cos(by), sn = std::sin(by);
    return CCoord(static_cast<float>(c.x + (cs * v.x - sn * v.y) * scale),
                  static_cast<float>(c.y + (sn * v.x + cs * v.y) * scale));
  };
  const float reach = std::hypot(t->device_.x - c.x, t->device_.y - c.y) / hl;
  txdim::DrawDimSegment(dc, c, turned(h, a - 1.5707963267948966, reach), 2, 0xFFFF00);
  RestoreBlackPen(dc);
  arcset_ = false;
  if (std::fabs(angle_) < 1e-5f) return;
  CCoord from = turned(h, 0.0, radius / hl), to = turned(h, a, radius / hl);
  CCoord end = e, turnedend = turned(h, a, 1.0f);
  if (a < 3.141592653589793) std::swap(from, to), std::swap(end, turnedend);
  if (radius > hl) {
    txdim::DrawDimSegment(dc, from, end, 2, kCentreMarkColour);
    txdim::DrawDimSegment(dc, to, turnedend, 2, kCentreMarkColour);
    RestoreBlackPen(dc);
  }
  t->Painter().DrawAngleDimension(dc, c, from, to, radius);
  arccentre_ = c;
  arcradius_ = radius;
  arcbisector_ = ArcLabelDirection(c, to, std::atan2(h.y, h.x) + ShortArcBisector(a),
                                   a < 3.141592653589793 ? a : 6.283185307179586 - a, radius);
  arcset_ = true;
  // In prompt mode the prompt shows the angle.
  if (t->IsPromptMode()) return;
  const std::string text = TurnText(angle_, true, true);
  int32_t w = 0, hgt = 0;
  qb::desk::QtDC measure(1, 1);
  if (!measure.textextentutf8(text, &w, &hgt) || w <= 0) return;
  t->Painter().DrawText(dc, ArcLabelCorner(c, arcbisector_, radius, static_cast<float>(w), static_cast<float>(hgt)),
                        text, kCentreMarkColour);
}

void CSelLineEdittor::DrawEndDrag(qb::DeviceContext* dc, CCoord cursor) {
  CSelectToolNew* t = tool_;
  CCadView* v = t->GetCadView();
  CGWnd* w = t->window_;
  if (v == nullptr || w == nullptr) return;
  const qb::winrect client = w->GetWindow() != nullptr ? w->GetWindow()->clientrect() : qb::winrect{};
  const float tolerance = WorldTolerance();
  const CCoord press = t->movepress_;
  // What is drawn now is what an erase draws again: worked out only when
  // drawing.
  if (!t->IsDrawn()) {
    const float moved = std::hypot(cursor.x - press.x, cursor.y - press.y);
    lineendshort_ = moved < 2.0f * tolerance;
    lineendmarked_ = false;
    lineend_ = cursor;
    if (!lineendshort_)
      lineend_ = SnapLineEnd(fixed_, press, cursor, t->GetSnapAngle() * 0.01745329f, tolerance, 2.0f * tolerance,
                             t->shift_, &lineendmarked_);
    if (std::hypot(lineend_.x - t->lastdrawn_.x, lineend_.y - t->lastdrawn_.y) > 0.005f) {
      FreePreview();
      float length = 0.0f;
      if (!lineendshort_)
        preview_ = igetptdragoneline(v->GetZDoc(), name_.c_str(), &length, zcoord_tag{lineend_.x, lineend_.y});
      clearmsg();
      t->lastdrawn_ = lineend_;
    }
  }
  const CCoord fixed = w->WorldToDevice(fixed_), end = w->WorldToDevice(lineend_);
  if (lineendshort_) {
    // Not far enough for an edit yet: the line's own course only.
    if (std::hypot(cursor.x - press.x, cursor.y - press.y) >= 0.005f)
      DrawExtensionLine(dc, w->WorldToDevice(press), fixed, client);
    return;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (preview_ != nullptr) w->DrawHints(dc, preview_, false);
  else DrawBandLine(dc, fixed, end, 0);
  RestoreBlackPen(dc);
  if (lineendmarked_) DrawExtensionLine(dc, end, fixed, client);
  if (!t->IsDrawn() && t->moved_ && TakesDraggedValue(Prompt()))
    Prompt()->SetValue(w, std::hypot(lineend_.x - press.x, lineend_.y - press.y));
}
