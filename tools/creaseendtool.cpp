/*
 * Drives the edit of one crease end in two clicks. The first Click() has iSelectCreaseEnd() fill
 * record_; while picked_ holds, each drawing of the rubber band sends the cursor through GapAt(),
 * which measures the gap and rebuilds the preview items; the second Click() turns record and gap
 * into one command and executes it. The record and the preview list belong to the tool and go back
 * through release(), which may run at any time. The edit mode and drag kind outlive a pick and are
 * copied into the record.
 */
#include "tools/creaseendtool.h"

#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "iface/counters.h"
#include "iface/items.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "tools/toolpick.h"

namespace {

constexpr uint32_t kTextPick = 21846;       // pick the crease end
constexpr uint32_t kTextDrag = 21847;       // drag its gap: %s the gap
constexpr uint32_t kTextLocked = 21848;     // the end picked cannot be edited
constexpr uint32_t kTextOptions = 21849;    // M: %s the edit mode; G: %s the drag kind
constexpr uint32_t kTextEditModes = 21850;  // 21850..21853, edit modes 0..3
constexpr uint32_t kTextDragKinds = 21855;  // 21855..21857, drag kinds 0..2

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The largest float has 39 digits before the point, so the text fits the 64 bytes with sign and
// decimals.
std::string number(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  return text;
}

}  // namespace

// A gap below zero is written as 0. With crease text "C1", no channel, edit mode 3, drag kind 1,
// gap 6, point (10, 20) and unit 2 the result is "SHORTCRE C1 NICKWIDTH 3.0000 BRIWIDTH 3.0000 GAP
// 1 FROM 5.0000,10.0000".
std::string CreaseEndCommandText(const zcreaseend& record, float gap, zcoord_tag point, float unit) {
  if (unit <= 0.0f) unit = 1.0f;
  // The channel the pick found decides the end the command edits, as it
  // did the pick's. The keywords give the edit mode back: "LENGTHS" the
  // channel's end, "NICKWIDTH" the nick, "BRIWIDTH" the bridge.
  const std::string g = number(std::fmax(gap, 0.0f) / unit);
  std::string text = "SHORTCRE " + qb::toutf8(record.creasetext);
  if (record.channelenv.node != nullptr && record.channeltext[0] != '\0')
    text += " ITEMREF " + qb::toutf8(record.channeltext);
  switch (record.editmode) {
    case 0: text += " LENGTHS " + g; break;
    case 1: text += " NICKWIDTH " + g; break;
    case 2: text += " BRIWIDTH " + g; break;
    default: text += " NICKWIDTH " + g + " BRIWIDTH " + g; break;
  }
  // Drag kind 0 gets no GAP keyword.
  if (record.dragkind == 1 || record.dragkind == 2) text += " GAP " + std::to_string(record.dragkind);
  text += " FROM " + number(point.x / unit) + "," + number(point.y / unit);
  return text;
}

CCreaseEndTool::~CCreaseEndTool() { release(); }

void CCreaseEndTool::Restart() {
  CDragTool::Restart();
  release();
  status_.clear();
  ShowStatusPrompt();
}

// The band is erased while picked_ and preview_ still stand, because release() clears both and
// HasRubberBand() follows picked_.
void CCreaseEndTool::Stop() {
  EraseRubberBand();
  release();
  CDragTool::Stop();
}

// The first case that applies wins: blocked input empties the line, a status text hides the
// prompts, and otherwise the prompt for the next click shows with the options behind it.
void CCreaseEndTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (!status_.empty()) return view->SetFrameText(status_, 0);
  char options[256];
  std::snprintf(options, sizeof options, res(kTextOptions).c_str(),
                res(kTextEditModes + static_cast<uint32_t>(editmode_)).c_str(),
                res(kTextDragKinds + static_cast<uint32_t>(dragkind_)).c_str());
  if (!picked_) return view->SetFrameText(res(kTextPick) + "  " + options, 0);
  char text[256];
  CKMView* k = GetKMView();
  // gap_ stays in the core's units; only the text shown is divided by the unit scale.
  const float unit = k != nullptr ? k->GetUnitScale() : 1.0f;
  std::snprintf(text, sizeof text, res(kTextDrag).c_str(), number(gap_ / unit).c_str());
  view->SetFrameText(std::string(text) + "  " + options, 0);
}

void CCreaseEndTool::setoptions(int editmode, int dragkind) {
  editmode_ = editmode;
  dragkind_ = dragkind;
  // A picked end is measured anew: the drag's meaning changed with them.
  if (picked_) {
    EraseRubberBand();
    record_.editmode = editmode_;
    record_.dragkind = dragkind_;
    if (Window() != nullptr) GapAt(WorldPoint().ToCore());
  }
  ShowStatusPrompt();
}

// Drawing also measures: GapAt() replaces preview_ and gap_ for the present cursor, so the prompt
// is written after it to show the new gap.
void CCreaseEndTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (!picked_ || Window() == nullptr) return;
  GapAt(WorldPoint().ToCore());
  ShowStatusPrompt();
  if (preview_ == nullptr) return;
  SelectRubberBandPen(dc, 0);
  DrawItemList(dc, Window(), preview_);
  RestoreBlackPen(dc);
}

void CCreaseEndTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (Window() == nullptr) SetWindow(view);
  if (Window() == nullptr) return;
  EraseRubberBand();
  const CCoord at = Window()->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Click(at.ToCore());
  OnMouseMove(view, flags, x, y);
}

// Esc without a pick goes on to the base class. The options wrap round: edit mode 3 becomes (3 +
// 1) % 4 = 0.
void CCreaseEndTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyEscape && picked_) {
    // The end picked is let go; the next click picks anew.
    letgo();
    return;
  }
  if (key == qb::kKeyA + ('M' - 'A')) return setoptions((editmode_ + 1) % 4, dragkind_);
  if (key == qb::kKeyA + ('G' - 'A')) return setoptions(editmode_, (dragkind_ + 1) % 3);
  CDragTool::OnKeyDown(view, key, repeat, flags);
}

void CCreaseEndTool::CommandDone(CKMPlotHint* hint) {
  CDragTool::CommandDone(hint);
  letgo();
}

void CCreaseEndTool::letgo() {
  if (!picked_) return;
  EraseRubberBand();
  release();
  status_.clear();
  ShowStatusPrompt();
}

bool CCreaseEndTool::Click(zcoord_tag at) {
  CKMView* k = GetKMView();
  zdoc_tag* doc = k != nullptr ? k->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  if (!picked_) {
    release();
    status_.clear();
    // release() has just emptied the record, so the options must be put back before the pick reads
    // it.
    record_.editmode = editmode_;
    record_.dragkind = dragkind_;
    const int found = iSelectCreaseEnd(doc, k->GetZView(), &at, &record_);
    clearmsg();
    if (found == 0) {
      ShowStatusPrompt();
      return false;
    }
    if (record_.editable == 0) {
      // The crease stops short of its channel's end: nothing to drag.
      status_ = res(kTextLocked);
      // picked_ is not set yet, so release() would pass this record over; it is given back here
      // directly.
      iReleaseCreaseEnd(&record_);
      ShowStatusPrompt();
      return false;
    }
    picked_ = true;
    gap_ = record_.nickgap;
    ShowStatusPrompt();
    return true;
  }
  // The gap is measured again at the click itself, so it does not depend on the last drawing.
  const float gap = GapAt(at);
  lastcommand_ = CreaseEndCommandText(record_, gap, record_.point, k->GetUnitScale());
  // The command text is built before this, as release() empties the record. Letting go before
  // Execute() also means that a CommandDone() arriving during it finds nothing picked.
  release();
  if (CGeometryMgr* g = GeometryOf(GetCadView())) g->Execute(lastcommand_, false, false, nullptr, true);
  clearmsg();
  status_.clear();
  ShowStatusPrompt();
  return true;
}

// The first core call gives the gap and the second builds the crease items for it. Without a pick
// or a document the result is 0 and gap_ keeps its value, but the old preview is gone.
float CCreaseEndTool::GapAt(zcoord_tag at) {
  freepreview();
  CKMView* k = GetKMView();
  zdoc_tag* doc = k != nullptr ? k->GetZDoc() : nullptr;
  if (!picked_ || doc == nullptr) return 0.0f;
  gap_ = iDragCreaseEnd1(doc, k->GetZView(), &at, &record_);
  preview_ = iDdragCreaseEnd2(doc, 1, gap_, &record_);
  clearmsg();
  return gap_;
}

void CCreaseEndTool::freepreview() {
  if (preview_ != nullptr) idelitemlist(&preview_);
  preview_ = nullptr;
}

// picked_ tells whether the record holds anything to give back, so it is tested before it is
// cleared; a second call then does nothing more.
void CCreaseEndTool::release() {
  freepreview();
  if (picked_) iReleaseCreaseEnd(&record_);
  record_ = zcreaseend{};
  picked_ = false;
  gap_ = 0.0f;
}
