/*
 * Runs the stripping commands of the layout view: ordering one-ups and members by clicks, chopping
 * at even spacing, dragging a strip rule, placing the lower mounting bar and repeating elements.
 * Command ids lead to RunStrippingCommand, which acts at once or makes a tool current. In the
 * tools, a released mouse button is turned into world coordinates and passed to Click, which
 * drives a core object, sets status_ and has the view redrawn after a change. The two order tools
 * keep a core sequence with its undo step between clicks, so EndSequence has to close it before it
 * is dropped. The chop and drag tools own the preview lists they draw.
 */
#include "mfg/frontend/strippingtools.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "app/viewselection.h"
#include "app/plothint.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/itemnumbers.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "iface/items.h"
#include "core/model/work.h"
#include "korvid/screendraw.h"
#include "korvid/viewdraw.h"
#include "mfg/frontend/commandtexts.h"
#include "mfg/stripping/dragstrip.h"
#include "mfg/stripping/sequence.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/striprules.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "res/commandids.h"
#include "ui/param/modalkeypad.h"

namespace {

using qb::mfgfront::text;
using qb::mfgfront::tellbox;

// Texts of the stripping front end.
enum : uint32_t {
  kTextTwoOneups = 28780,
  kTextNoOneup = 28781,
  kTextNoMember = 28782,
  kTextNoLine = 28783,
  kTextNoStripRule = 28784,
  kTextNoBar = 28785,
  kTextSecondLine = 28786,
  kTextChopWaiting = 28787,
  kTextDragTo = 28788,
  kTextNoSequence = 28789,
  kTextOrdered = 28790,
  kTextBarDone = 28791,
  kTextChopStored = 28792,
  kTextRuleMoved = 28793,
  kTextNoChop = 28794,
  kTextNotStripping = 28795,
  kTextNoRepeat = 28796,
  kTextSelectFirst = 28797,
  kTextNoCopies = 28798,
};

// Pixels around the pointer within which a click takes what lies there.
constexpr double kPickPixels = 6;

std::string prompt(int id) {
  // Only the first line of the string is shown. Without a line break find returns npos, and substr
  // then gives the whole text.
  const std::string t = text(static_cast<uint32_t>(id));
  return t.substr(0, t.find('\n'));
}

std::string withnumber(uint32_t id, int n) {
  // Only the first %d is replaced, by hand and not through printf, so a %s in the same text
  // survives for the caller to fill in, as the chop tool does with its spacing.
  std::string pattern = text(id);
  const size_t at = pattern.find("%d");
  if (at != std::string::npos) pattern.replace(at, 2, std::to_string(n));
  return pattern;
}

std::string length(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", static_cast<double>(v));
  return s;
}

// The whole picture drawn anew and the layout marked changed: an order or
// a strip rule may reach anywhere on the sheet.
void redrawchanged(CMfgView* view) {
  if (view == nullptr) return;
  // The hint must ask for the full redraw before DocumentChanged takes it.
  CKMPlotHint hint(view);
  hint.GetHintRecord()->redrawall = 1;
  view->DocumentChanged(&hint);
  clearmsg();
}

// The numbers drawn by the core's screen driver onto the painted window.
// The window's world into the screen driver's plot units (0.29 to a pixel
// on the screen, y up from the window's bottom): the numbers are drawn
// where the window shows the items, at its zoom.
ztransform_tag plotmapping(CGWnd* window, const zview_tag* view) {
  // Three points are enough to describe the window's mapping: where the world's origin lands, and
  // where one unit along x and along y lands. The differences from the origin give the matrix, so
  // zoom and any rotation are carried along.
  const CCoord o = window->WorldToDevice(CCoord(0.0f, 0.0f));
  const CCoord ex = window->WorldToDevice(CCoord(1.0f, 0.0f));
  const CCoord ey = window->WorldToDevice(CCoord(0.0f, 1.0f));
  const int kind = gwork != nullptr ? gwork->devicekind : 0;
  // Without a gwork the device counts as kind 0 and gets the 0.29 scale; kinds other than 0 and 1
  // are drawn unscaled.
  const float k = kind == 0 || kind == 1 ? 0.29f : 1.0f;
  const float h = static_cast<float>(viewpixelheight(view));
  ztransform_tag t{};
  // Pixel y runs down and plot y runs up, hence h - o.y and the minus signs. Example at 0.29: a
  // view 600 pixels high, 100 pixels to the unit, origin at pixel (50, 550). Then tx = 0.29 * 50 =
  // 14.5, m11 = 0.29 * 100 = 29, ty = 0.29 * (600 - 550) = 14.5 and m22 = -0.29 * (450 - 550) =
  // 29.
  t.tx = k * o.x;
  t.m11 = k * (ex.x - o.x);
  t.m12 = k * (ey.x - o.x);
  t.ty = k * (h - o.y);
  t.m21 = -k * (ex.y - o.y);
  t.m22 = -k * (ey.y - o.y);
  return t;
}

int drawn(CISequenceOneups* seq, ztransform_tag* t) { return seq->drawItemNumbers(t); }
// The links between members are shown too.
int drawn(CISequence* seq, ztransform_tag* t) { return seq->drawItemNumbers(t, 1); }

template <class Sequence>
void drawnumbers(Sequence* seq, CGWnd* window, qb::DeviceContext* dc) {
  if (seq->view == nullptr) return;
  // The output target is shared by all drawing of the core, so the one in force is kept and put
  // back. A return added between the two setoutputtarget calls would leave later output going to
  // this window's device context.
  zwnddata_tag* keepwindow = getoutputwindow();
  qb::DeviceContext* keepdc = getoutputdc();
  setoutputtarget(window->GetWndData(), dc);
  ztransform_tag t = plotmapping(window, seq->view);
  drawn(seq, &t);
  setoutputtarget(keepwindow, keepdc);
  clearmsg();
}

// A layout holds no strip layer until its first strip rule: the layer is
// made then, inside the rule's undo step (which the caller opened), so that
// the rules have a place and the undo takes the layer away with them.
void ensurestriplayer(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* strip = findsubsection(doc->rootsection, "STRIP");
  clearmsg();
  if (strip != nullptr) return;
  // The new layer is numbered 100 above the last item, so a last number of 240 gives 340. Near the
  // top of the range the number is held at kMaxItemNumber.
  const int number = lastitemnum(doc->rootsection) + 100;
  strip = newnamedtreenode("STRIP");
  addsectionnode(strip, "STRIP", number > kMaxItemNumber ? kMaxItemNumber : number, doc->rootsection);
  // Recorded after the node hangs in the tree; this needs the open undo step that stripstep
  // provides.
  undorecordnode(doc, strip);
  clearmsg();
}

// One undo step around a store of strip rules: the store opens it itself
// (and it is closed here) unless the strip layer must be made first, when
// it is opened here for both. A store that changes nothing then leaves no
// step behind.
class stripstep {
 public:
  // Whether a step was open is noted before anything is opened here, because the destructor
  // decides by it. A step that belongs to an outer caller is left open for that caller to close.
  explicit stripstep(zdoc_tag* doc) : doc_(doc), wasopen_(doc != nullptr && doc->undo.stepopen != 0) {
    if (doc_ == nullptr || doc_->rootsection == nullptr) return;
    zitemtree* strip = findsubsection(doc_->rootsection, "STRIP");
    clearmsg();
    // With the layer in place no step is opened here, so a store that does nothing costs no undo
    // step.
    if (strip != nullptr) return;
    if (!wasopen_) {
      beginundostep(doc_);
      openundostep(doc_);
    }
    ensurestriplayer(doc_);
  }
  ~stripstep() {
    // Closes the step no matter whether the constructor or the store opened it, provided none was
    // open before. The stepopen test covers a store that opened none.
    if (doc_ != nullptr && !wasopen_ && doc_->undo.stepopen != 0) endundostep(doc_);
    clearmsg();
  }
  stripstep(const stripstep&) = delete;
  stripstep& operator=(const stripstep&) = delete;

 private:
  zdoc_tag* doc_;
  bool wasopen_;
};

// Whether a bar at the height would lie inside the sheet: the bar itself
// refuses one that does not, but only after the strip layer was made for it.
bool barinsheet(zdoc_tag* doc, float y) {
  zitemtree* sheet = doc != nullptr && doc->rootsection != nullptr ? findsubsection(doc->rootsection, "SHEET") : nullptr;
  clearmsg();
  // A layout without a sheet, or with one of empty extent, has no room for a bar.
  if (sheet == nullptr || isextentempty(&sheet->extent)) return false;
  // Only the height counts, with a margin of 0.005 at both edges. On a sheet from 0 to 20, heights
  // strictly between 0.005 and 19.995 pass.
  return y > sheet->extent.ymin + 0.005f && y < sheet->extent.ymax - 0.005f;
}

float picktolerance(CGWnd* window) {
  // The tolerance shrinks in world units as the user zooms in: at 100 pixels to the unit, 6 pixels
  // are 0.06. Without a window, or when the conversion gives no usable positive number, 0.1 is
  // used.
  const float t = window != nullptr ? window->DeviceToWorldLength(kPickPixels) : 0.1f;
  return std::isfinite(t) && t > 0 ? t : 0.1f;
}

}  // namespace

// ---------------------------------------------------------------- one-ups

CStripOneupSequenceTool::CStripOneupSequenceTool(int id, bool automatic) : CTool(id, 0), automatic_(automatic) {}

CStripOneupSequenceTool::~CStripOneupSequenceTool() { EndSequence(); }

CMfgView* CStripOneupSequenceTool::mfgview() const { return dynamic_cast<CMfgView*>(GetKMView()); }

// A new tool is made current before it has its view: it looks at the
// layout once it has.
bool CStripOneupSequenceTool::Start(CCadView* view) {
  const bool started = CTool::Start(view);
  OnActivate();
  return started;
}

void CStripOneupSequenceTool::OnActivate() {
  status_.clear();
  CMfgView* view = mfgview();
  if (view == nullptr) return;
  // This only warns. The tool stays current, and Click asks again, since the layout can change in
  // the meantime.
  if (view != nullptr && view->GetZDoc() != nullptr && iCanUseSeqOneupsTool(view->GetZDoc()) == 0)
    status_ = text(kTextTwoOneups);
  clearmsg();
  ShowStatusPrompt();
  // The numbers come on the picture.
  if (view != nullptr) view->Invalidate(true);
}

void CStripOneupSequenceTool::Restart() {
  CTool::Restart();
  EndSequence();
  OnActivate();
}

void CStripOneupSequenceTool::Stop() {
  EndSequence();
  // The numbers go with the tool.
  if (CMfgView* view = mfgview()) view->Invalidate(true);
}

void CStripOneupSequenceTool::ShowStatusPrompt() {
  if (CCadView* view = GetCadView()) view->SetFrameText(status_.empty() ? prompt(GetId()) : status_, 0);
}

void CStripOneupSequenceTool::EndSequence() {
  // Does nothing when no sequence runs, so Stop, Restart, Escape and the destructor can all call
  // it in any order. The undo step is closed while the sequence that holds it still exists.
  if (seq_ == nullptr) return;
  seq_->CloseUndo();
  seq_.reset();
  clearmsg();
}

void CStripOneupSequenceTool::CornerPattern(const zsize_tag& box, zcoord_tag at, uint32_t flags, int* corner,
                                            int* pattern) {
  // Corners count 1 lower left, 2 lower right, 3 upper left, 4 upper right; a click exactly on a
  // middle line counts as left or lower. Patterns count 1 rows, 2 columns, and 2 more when
  // turning. In a box of 40 by 30 from the origin, a click at (30, 10) with Shift and Control
  // gives corner 2 and pattern 4.
  const bool right = at.x > 0.5f * (box.xmin + box.xmax);
  const bool top = at.y > 0.5f * (box.ymin + box.ymax);
  *corner = (top ? 3 : 1) + (right ? 1 : 0);
  const bool columns = (flags & qb::kModShift) != 0;
  const bool turning = (flags & qb::kModControl) != 0;
  *pattern = (columns ? 2 : 1) + (turning ? 2 : 0);
}

void CStripOneupSequenceTool::changed() { redrawchanged(mfgview()); }

bool CStripOneupSequenceTool::Click(zcoord_tag at, uint32_t flags) {
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  if (iCanUseSeqOneupsTool(doc) == 0) {
    clearmsg();
    status_ = text(kTextTwoOneups);
    ShowStatusPrompt();
    return false;
  }
  // The sequence is made at the first click and kept for the following ones, so that they continue
  // one order.
  if (seq_ == nullptr) {
    seq_ = std::make_unique<CISequenceOneups>();
    if (seq_->Init(doc, view->GetZView(), view->GetWndData()) == 0) {
      clearmsg();
      // A sequence that could not start is not kept: a seq_ that is set has been through a
      // successful Init, and the code below and OnPaint rely on that.
      seq_.reset();
      status_ = text(kTextTwoOneups);
      ShowStatusPrompt();
      return false;
    }
  }
  int done = 0;
  if (automatic_) {
    // The quadrant is taken within the one-ups' own section; when that is missing or empty, the
    // extent of the whole layout stands in.
    zsize_tag box = seq_->l1env.node != nullptr ? seq_->l1env.node->extent : zsize_tag{};
    if (isextentempty(&box) && doc->rootsection != nullptr) box = doc->rootsection->extent;
    int corner = 1, pattern = 1;
    CornerPattern(box, at, flags, &corner, &pattern);
    done = seq_->AutoSequence(corner, pattern);
    // Each automatic order is a step of its own.
    EndSequence();
  } else {
    const float tolerance = picktolerance(view);
    // Shift starts a range at the one-up under the pointer, even in the middle of an order.
    // Otherwise the first click, while place is still 0, starts the order over all one-ups, and
    // each later click takes the next.
    if ((flags & qb::kModShift) != 0) done = seq_->StartSequenceRange(&at, tolerance);
    else if (seq_->place == 0) done = seq_->StartSequenceAll(&at, tolerance);
    else done = seq_->SequenceNext(&at, tolerance);
  }
  clearmsg();
  // A click that hits nothing leaves the sequence running, so the user can simply click again.
  if (done == 0) {
    status_ = text(kTextNoOneup);
  } else {
    status_.clear();
    changed();
  }
  ShowStatusPrompt();
  return done != 0;
}

void CStripOneupSequenceTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (view == nullptr) return;
  const CCoord at = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Click(at.ToCore(), flags);
}

void CStripOneupSequenceTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  (void)view, (void)repeat, (void)flags;
  if (key != qb::kKeyEscape) return;
  // The sequence ends; the next click starts a new one.
  EndSequence();
  status_.clear();
  ShowStatusPrompt();
}

void CStripOneupSequenceTool::OnPaint(CGWnd* window, qb::DeviceContext* dc) {
  CMfgView* view = mfgview();
  if (window == nullptr || dc == nullptr || view == nullptr || view->GetZDoc() == nullptr) return;
  // A running sequence draws its own numbers, so the picture follows each click.
  if (seq_ != nullptr) return drawnumbers(seq_.get(), window, dc);
  // Before the first pick the numbers are those the layout holds.
  CISequenceOneups shown;
  if (findoneupsection(view->GetZDoc(), &shown.l1env) == 0) {
    clearmsg();
    return;
  }
  // Only the fields the drawing needs are set, without Init: painting must not start a sequence,
  // which is left to Click.
  shown.document = view->GetZDoc();
  shown.view = view->GetZView();
  drawnumbers(&shown, window, dc);
}

// ---------------------------------------------------------------- members

CStripSequenceTool::CStripSequenceTool(int id) : CTool(id, 0) {}

CStripSequenceTool::~CStripSequenceTool() { EndSequence(); }

CMfgView* CStripSequenceTool::mfgview() const { return dynamic_cast<CMfgView*>(GetKMView()); }

void CStripSequenceTool::EndSequence() {
  if (seq_ == nullptr) return;
  // The undo step and the view are dealt with first, since both need the sequence object that
  // reset destroys below.
  seq_->EndUndo();
  // The view goes back to the layer it worked in: left in the sequence's
  // own section, the next start would wrap that section in another.
  zview_tag* v = seq_->view;
  // The view is put back only while it still works in the sequence's section. If it has moved
  // elsewhere since, that newer place is left alone.
  if (v != nullptr && viewenv_.node != nullptr && v->workenv.node == seq_->sequenceenv.node)
    icopyenviron_impl(&viewenv_, &v->workenv);
  // Cleared so that a later end cannot bring back a place saved for an earlier sequence.
  viewenv_ = zenviron{};
  seq_.reset();
  clearmsg();
}

bool CStripSequenceTool::ready() {
  // Called ahead of the work on clicks and keys. It keeps a sequence whose group still exists and
  // otherwise makes a new one on the current layer, so after true seq_ can be used without further
  // checks.
  if (seq_ != nullptr) {
    // The layer may have gone under the tool.
    seq_->CheckDeleted();
    if (seq_->group != nullptr) return true;
    EndSequence();
  }
  CMfgView* view = mfgview();
  CMfgDoc* layout = view != nullptr ? view->GetMfgDocument() : nullptr;
  if (layout == nullptr || view->GetZDoc() == nullptr) return false;
  seq_ = std::make_unique<CISequence>();
  // The working place is saved before Init, which may move the view into the sequence's section;
  // EndSequence restores it from here, also when Init fails.
  icopyenviron_impl(&view->GetZView()->workenv, &viewenv_);
  const int done = seq_->Init(view->GetZDoc(), view->GetZView(), view->GetWndData(), layout->GetCurrentMfgLayer());
  clearmsg();
  if (done == 0) {
    // A step the attempt opened is closed, empty or not.
    EndSequence();
    return false;
  }
  return true;
}

bool CStripSequenceTool::Start(CCadView* view) {
  const bool started = CTool::Start(view);
  OnActivate();
  return started;
}

void CStripSequenceTool::OnActivate() {
  status_.clear();
  if (mfgview() == nullptr) return;
  // The sequence is started on activation, not at the first click, because OnPaint shows numbers
  // only when one exists.
  if (!ready()) status_ = text(kTextNoSequence);
  ShowStatusPrompt();
  if (CMfgView* view = mfgview()) view->Invalidate(true);
}

void CStripSequenceTool::Restart() {
  CTool::Restart();
  EndSequence();
  OnActivate();
}

void CStripSequenceTool::Stop() {
  EndSequence();
  if (CMfgView* view = mfgview()) view->Invalidate(true);
}

void CStripSequenceTool::ShowStatusPrompt() {
  if (CCadView* view = GetCadView()) view->SetFrameText(status_.empty() ? prompt(GetId()) : status_, 0);
}

void CStripSequenceTool::changed() { redrawchanged(mfgview()); }

bool CStripSequenceTool::Click(zcoord_tag at, uint32_t flags) {
  CMfgView* view = mfgview();
  if (view == nullptr || !ready()) {
    status_ = text(kTextNoSequence);
    ShowStatusPrompt();
    return false;
  }
  const float tolerance = picktolerance(view);
  int done = 0;
  // Control is looked at first, so Control with Shift chooses members and starts no range.
  if ((flags & qb::kModControl) != 0) {
    // A choice of members, for the group and reverse keys; nothing moves.
    done = seq_->SelectItem(0, 1, &at, tolerance);
    clearmsg();
    status_ = done != 0 ? std::string() : text(kTextNoMember);
    // A choice only needs repainting; the document is not marked changed.
    if (done != 0) view->Invalidate(true);
    ShowStatusPrompt();
    return done != 0;
  }
  // The same scheme as for one-ups, with current telling whether an order has begun: Shift starts
  // a range, the first plain click an order over all, later clicks the next member.
  if ((flags & qb::kModShift) != 0) done = seq_->StartSequenceRange(&at, tolerance);
  else if (seq_->current == 0) done = seq_->StartSequenceAll(&at, tolerance);
  else done = seq_->SequenceNext(&at, tolerance);
  clearmsg();
  status_ = done != 0 ? std::string() : text(kTextNoMember);
  if (done != 0) changed();
  ShowStatusPrompt();
  return done != 0;
}

bool CStripSequenceTool::Key(uint32_t key) {
  // False stands both for a key that means nothing here and for one that could not be applied.
  // Each action is asked for by its Can check first, so a refused key leaves the order as it was.
  if (!ready()) return false;
  int done = 0;
  switch (key) {
    case 'R':
      done = seq_->CanReverse() != 0 ? seq_->Reverse() : 0;
      break;
    case 'G':
      done = seq_->CanMakeGroup() != 0 ? seq_->MakeGroup() : 0;
      break;
    case 'U':
      done = seq_->CanUnGroup() != 0 ? seq_->UnGroup() : 0;
      break;
    case qb::kKeyBack:
      if (seq_->CanExitGroup() != 0) {
        seq_->ExitGroup();
        done = 1;
      }
      break;
    default:
      // An unknown key leaves before the status is cleared, so the text on show stays.
      return false;
  }
  clearmsg();
  status_.clear();
  if (done != 0) changed();
  ShowStatusPrompt();
  return done != 0;
}

bool CStripSequenceTool::EnterAt(zcoord_tag at) {
  CMfgView* view = mfgview();
  if (view == nullptr || !ready()) return false;
  const int done = seq_->EnterGroup(&at, picktolerance(view));
  clearmsg();
  status_ = done != 0 ? std::string() : text(kTextNoMember);
  // Entering a group changes what is worked on, not the order, so a repaint is enough.
  if (done != 0) view->Invalidate(true);
  ShowStatusPrompt();
  return done != 0;
}

void CStripSequenceTool::OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) {
  (void)flags;
  if (view == nullptr) return;
  const CCoord at = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  EnterAt(at.ToCore());
}

bool CStripSequenceTool::AutoOrder() {
  if (!ready()) {
    status_ = text(kTextNoSequence);
    ShowStatusPrompt();
    return false;
  }
  // The status says ordered and the picture is redrawn whatever AutoSequence did, as its outcome
  // is not looked at.
  seq_->AutoSequence();
  clearmsg();
  status_ = text(kTextOrdered);
  changed();
  ShowStatusPrompt();
  return true;
}

void CStripSequenceTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (view == nullptr) return;
  const CCoord at = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Click(at.ToCore(), flags);
}

void CStripSequenceTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  (void)view, (void)repeat, (void)flags;
  if (key != qb::kKeyEscape) {
    Key(key);
    return;
  }
  // The order so far is kept as one undo step; a click starts anew.
  EndSequence();
  status_.clear();
  ShowStatusPrompt();
}

void CStripSequenceTool::OnPaint(CGWnd* window, qb::DeviceContext* dc) {
  // Unlike ready, this makes no sequence: a paint while none runs draws no numbers.
  if (window == nullptr || dc == nullptr || seq_ == nullptr || seq_->group == nullptr) return;
  drawnumbers(seq_.get(), window, dc);
}

// ---------------------------------------------------------------- even chop

CStripEvenChopTool::CStripEvenChopTool(int id) : CDragTool(id, 0), chop_(std::make_unique<CIEvenChop>()) {}

CStripEvenChopTool::~CStripEvenChopTool() {
  // The tool owns two lists, the moving preview in lines_ and the rules waiting to be stored in
  // waiting_; what was not handed to the layer is freed here.
  freelines();
  if (waiting_ != nullptr) idelitemlist(&waiting_);
}

CMfgView* CStripEvenChopTool::mfgview() const { return dynamic_cast<CMfgView*>(GetKMView()); }

float CStripEvenChopTool::tolerance() const { return picktolerance(window_ != nullptr ? window_ : GetCadView()); }

bool CStripEvenChopTool::Initialize() {
  // The spacing is asked once per start of the tool.
  if (spacing_ <= 0) askspacing();
  return true;
}

bool CStripEvenChopTool::askspacing() {
  CMfgView* view = mfgview();
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  // spacing_ is held in world units and shown in the user's. With a unit scale of 0.5, a spacing
  // of 2 is shown as 4.00, and an entry of 6 is kept as 3.
  const float unit = view->GetUnitScale() > 0 ? view->GetUnitScale() : 1.0f;
  CModalKeypadDlg dialog(view, 0, spacing_ > 0 ? length(spacing_ / unit) : std::string(), 0, nullptr);
  if (dialog.DoModal() != qb::kAnswerOk) return false;
  int failed = 0;
  const float value = view->EvaluateReal(dialog.ResultText(), &failed);
  clearmsg();
  // A bad, zero or negative entry leaves the earlier spacing in force.
  if (failed != 0 || !std::isfinite(value) || value <= 0) return false;
  spacing_ = value * unit;
  return true;
}

void CStripEvenChopTool::Restart() {
  CDragTool::Restart();
  // Everything about the current row is dropped, but spacing_ is kept, so a restart does not have
  // to ask for it again.
  freelines();
  if (waiting_ != nullptr) idelitemlist(&waiting_);
  chop_ = std::make_unique<CIEvenChop>();
  status_.clear();
  ShowStatusPrompt();
}

// The tool goes through three stages: state 0 waits for the first line, a state other than 0 moves
// a preview with the pointer, and a filled waiting_ holds finished rules that can still be
// adjusted. Only the last two have something to draw.
bool CStripEvenChopTool::HasRubberBand() { return chop_->state != 0 || waiting_ != nullptr; }

void CStripEvenChopTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (!status_.empty()) return view->SetFrameText(status_, 0);
  view->SetFrameText(chop_->state == 0 ? prompt(GetId()) : text(kTextSecondLine), 0);
}

void CStripEvenChopTool::freelines() {
  if (lines_ != nullptr) idelitemlist(&lines_);
  lines_ = nullptr;
}

int CStripEvenChopTool::Count() const { return chop_->count; }

const zitem* CStripEvenChopTool::LinesAt(zcoord_tag at) {
  // The list returned stays the tool's and is good only until the next call. Once rules are
  // waiting they are shown wherever the pointer is.
  freelines();
  if (waiting_ != nullptr) return waiting_;
  if (chop_->state == 0) return nullptr;
  int count = 0;
  chop_->GetDragLines(&at, spacing_, &lines_, &count);
  clearmsg();
  return lines_;
}

void CStripEvenChopTool::DrawRubberBand(qb::DeviceContext* dc) {
  // The lines are worked out anew only while no band is drawn; otherwise the list of the last
  // drawing is used again, so the same lines come out. That is why the callers erase the band
  // before they free or change the lists.
  if (!drawn_) LinesAt(world_.ToCore());
  const zitem* shown = waiting_ != nullptr ? waiting_ : lines_;
  if (shown == nullptr || window_ == nullptr) return;
  SelectRubberBandPen(dc, 0);
  DrawItemList(dc, window_, shown);
  RestoreBlackPen(dc);
}

bool CStripEvenChopTool::Click(zcoord_tag at) {
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  // With rules waiting, a click anywhere accepts them; its position does not matter.
  if (waiting_ != nullptr) {
    store();
    return true;
  }
  if (chop_->state == 0) {
    if (spacing_ <= 0 && !askspacing()) return false;
    const int picked = chop_->SelectFirstLine(doc, &at, tolerance());
    clearmsg();
    status_ = picked != 0 ? std::string() : text(kTextNoLine);
    ShowStatusPrompt();
    return picked != 0;
  }
  freelines();
  float distance = 0;
  int count = 0;
  // The distance and count handed back are not used; the chop object's own spacing and count are
  // read from here on.
  chop_->SecondClick(&at, tolerance(), &distance, &count, &waiting_);
  clearmsg();
  if (waiting_ == nullptr) {
    status_ = text(kTextNoChop);
    ShowStatusPrompt();
    return false;
  }
  status_.clear();
  // Key 0 changes nothing and only writes the status text for the waiting rules.
  Key(0);
  return true;
}

bool CStripEvenChopTool::Key(uint32_t key) {
  if (waiting_ == nullptr) return false;
  zitem* rules = nullptr;
  bool used = true;
  // A digit sets the number of rules directly; plus and minus keep the spacing and change the
  // number by one, from 4 to 5 or to 3. At a count of 1, minus is not taken and falls through to
  // the unused keys, so the count never drops below 1 this way.
  if (key >= '1' && key <= '9') {
    chop_->ChangeNumber(static_cast<int>(key - '0'), &rules);
  } else if (key == qb::kKeyAdd || key == 0xBB) {
    chop_->ChangeSpacingNumber(chop_->spacing, chop_->count + 1, &rules);
  } else if ((key == qb::kKeySubtract || key == 0xBD) && chop_->count > 1) {
    chop_->ChangeSpacingNumber(chop_->spacing, chop_->count - 1, &rules);
  } else if (key == qb::kKeyReturn) {
    store();
    return true;
  } else if (key != 0) {
    used = false;
  }
  clearmsg();
  // The waiting rules are replaced only when the chop gave a new list; if it gave none, the old
  // ones stay and can still be stored.
  if (rules != nullptr) {
    idelitemlist(&waiting_);
    waiting_ = rules;
  }
  std::string t = withnumber(kTextChopWaiting, chop_->count);
  // withnumber filled in the count and left the %s, which takes the spacing in the user's units.
  const size_t at = t.find("%s");
  if (at != std::string::npos) {
    const float unit = GetCadView() != nullptr && GetCadView()->GetUnitScale() > 0 ? GetCadView()->GetUnitScale() : 1.0f;
    t.replace(at, 2, length(chop_->spacing / unit));
  }
  status_ = t;
  ShowStatusPrompt();
  return used;
}

void CStripEvenChopTool::store() {
  CMfgView* view = mfgview();
  if (view == nullptr || waiting_ == nullptr) return;
  // The rules go to the strip layer, which takes them over.
  zitem* rules = waiting_;
  // Cleared before the insertion, so that neither a restart nor the destructor frees a list that
  // now belongs to the layer.
  waiting_ = nullptr;
  // Read now because the chop object is replaced before the status text needs the count.
  const int count = chop_->count;
  {
    // The inner block ends the undo step before the document is reported as changed.
    stripstep step(view->GetZDoc());
    chop_->InsertChopLines(rules, view->GetZView());
  }
  redrawchanged(view);
  // The next row starts from a new first line.
  chop_ = std::make_unique<CIEvenChop>();
  status_ = withnumber(kTextChopStored, count);
  ShowStatusPrompt();
}

void CStripEvenChopTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (window_ == nullptr) return;
  // The band comes off while its lines still exist. The mouse move at the end brings it back at
  // the same point for the stage the click led to.
  EraseRubberBand();
  const CCoord at = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Click(at.ToCore());
  OnMouseMove(view, flags, x, y);
}

void CStripEvenChopTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  // Escape first gives up the row in progress; only with nothing begun does it reach the base
  // class.
  if (key == qb::kKeyEscape && (waiting_ != nullptr || chop_->state != 0)) {
    EraseRubberBand();
    freelines();
    if (waiting_ != nullptr) idelitemlist(&waiting_);
    chop_ = std::make_unique<CIEvenChop>();
    status_.clear();
    ShowStatusPrompt();
    return;
  }
  if (waiting_ != nullptr) {
    EraseRubberBand();
    // While rules wait, keys go to Key first, and only those it does not use are passed on to the
    // base class.
    if (Key(key)) {
      RepeatLastMove();
      return;
    }
  }
  CDragTool::OnKeyDown(view, key, repeat, flags);
}

// ---------------------------------------------------------------- drag

CStripDragTool::CStripDragTool(int id) : CDragTool(id, 0), drag_(std::make_unique<CIDragStrip>()) {}

CStripDragTool::~CStripDragTool() { freelines(); }

CMfgView* CStripDragTool::mfgview() const { return dynamic_cast<CMfgView*>(GetKMView()); }

float CStripDragTool::tolerance() const { return picktolerance(window_ != nullptr ? window_ : GetCadView()); }

void CStripDragTool::freelines() {
  // idelitemlist gets the address of the list; the pointer is cleared as well, so a second call
  // finds nothing to free.
  if (lines_ != nullptr) idelitemlist(&lines_);
  lines_ = nullptr;
}

void CStripDragTool::Restart() {
  CDragTool::Restart();
  freelines();
  drag_ = std::make_unique<CIDragStrip>();
  picked_ = false;
  status_.clear();
  ShowStatusPrompt();
}

bool CStripDragTool::HasRubberBand() { return picked_; }

void CStripDragTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (!status_.empty()) return view->SetFrameText(status_, 0);
  view->SetFrameText(picked_ ? text(kTextDragTo) : prompt(GetId()), 0);
}

const zitem* CStripDragTool::LinesAt(zcoord_tag at) {
  freelines();
  if (!picked_) return nullptr;
  int snapped = 0;
  zcoord_tag from{}, to{};
  float angle = 0;
  // The preview uses the same offset calculation and tolerance as the second click, so the rule
  // lands where it was shown, snapping included.
  const float offset = drag_->GetDragOffset(&at, tolerance(), 0, 0, &snapped, &from, &to, &angle);
  lines_ = drag_->GetDragLines(offset);
  clearmsg();
  return lines_;
}

void CStripDragTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (!drawn_) LinesAt(world_.ToCore());
  if (lines_ == nullptr || window_ == nullptr) return;
  SelectRubberBandPen(dc, 0);
  DrawItemList(dc, window_, lines_);
  RestoreBlackPen(dc);
}

bool CStripDragTool::Click(zcoord_tag at, uint32_t flags) {
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  if (!picked_) {
    // The first click only needs to know whether a rule was hit. The list handed back is freed at
    // once, and drag_ serves the rest of the drag.
    zitem* rule = drag_->SelectStripRule(doc, &at, tolerance());
    clearmsg();
    picked_ = rule != nullptr;
    if (rule != nullptr) idelitemlist(&rule);
    status_ = picked_ ? std::string() : text(kTextNoStripRule);
    ShowStatusPrompt();
    return picked_;
  }
  freelines();
  int snapped = 0;
  zcoord_tag from{}, to{};
  float angle = 0;
  const float offset = drag_->GetDragOffset(&at, tolerance(), 0, 0, &snapped, &from, &to, &angle);
  const bool copy = (flags & qb::kModControl) != 0;
  zitem* preview = drag_->GetDragLines(offset);
  // The preview doubles as a test: when no lines come out for the offset, the rule cannot be
  // placed and nothing is moved.
  const bool placeable = preview != nullptr;
  if (preview != nullptr) idelitemlist(&preview);
  // Control held at the second click leaves the old rule and places a copy.
  if (placeable) drag_->MoveStripRule(offset, copy ? 1 : 0, view->GetZView());
  clearmsg();
  // The drag ends whether or not the rule could be placed, so the user picks a rule again after a
  // failure.
  picked_ = false;
  drag_ = std::make_unique<CIDragStrip>();
  status_ = placeable ? text(kTextRuleMoved) : text(kTextNoStripRule);
  if (placeable) redrawchanged(view);
  ShowStatusPrompt();
  return placeable;
}

void CStripDragTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (window_ == nullptr) return;
  EraseRubberBand();
  const CCoord at = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Click(at.ToCore(), flags);
  OnMouseMove(view, flags, x, y);
}

void CStripDragTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyEscape && picked_) {
    EraseRubberBand();
    freelines();
    picked_ = false;
    drag_ = std::make_unique<CIDragStrip>();
    status_.clear();
    ShowStatusPrompt();
    return;
  }
  CDragTool::OnKeyDown(view, key, repeat, flags);
}

// ---------------------------------------------------------------- mounting bar

std::string MountingBarPointText(zdoc_tag* doc, zcoord_tag at) {
  // The point goes out as text in the document's units: with a unit scale of 0.5, world (12, 3)
  // becomes "24.0000,6.0000". A missing document or a scale that is not positive counts as 1.
  const float unit = doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f;
  char t[96];
  std::snprintf(t, sizeof t, "%.4f,%.4f", static_cast<double>(at.x / unit), static_cast<double>(at.y / unit));
  return t;
}

bool CStripMountingBarTool::Start(CCadView* view) {
  const bool started = CTool::Start(view);
  ShowStatusPrompt();
  return started;
}

CMfgView* CStripMountingBarTool::mfgview() const { return dynamic_cast<CMfgView*>(GetKMView()); }

void CStripMountingBarTool::Restart() {
  CTool::Restart();
  status_.clear();
  ShowStatusPrompt();
}

void CStripMountingBarTool::ShowStatusPrompt() {
  if (CCadView* view = GetCadView()) view->SetFrameText(status_.empty() ? prompt(GetId()) : status_, 0);
}

bool CStripMountingBarTool::Click(zcoord_tag at) {
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  // Tested before stripstep, so a refused click makes neither a layer nor an undo step.
  if (!barinsheet(doc, at.y)) {
    status_ = text(kTextNoBar);
    ShowStatusPrompt();
    return false;
  }
  const std::string point = MountingBarPointText(doc, at);
  // The bar's rules and line are one step, closed here: the builder only
  // makes sure one is open.
  int done = 0;
  {
    stripstep step(doc);
    done = makeLowerMountingBar(doc, view->GetZView(), point.c_str());
  }
  status_ = done != 0 ? text(kTextBarDone) : text(kTextNoBar);
  if (done != 0) redrawchanged(view);
  ShowStatusPrompt();
  return done != 0;
}

void CStripMountingBarTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  (void)flags;
  if (view == nullptr) return;
  const CCoord at = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Click(at.ToCore());
}

// ---------------------------------------------------------------- commands

std::unique_ptr<CTool> CreateStrippingTool(int id) {
  // Ids that name no tool give null, among them the automatic member order and the two repeat
  // commands, which RunStrippingCommand carries out without a tool of their own. The caller owns
  // the tool returned.
  switch (id) {
    case qb::cmd::kStripOneupOrder: return std::make_unique<CStripOneupSequenceTool>(id, false);
    case qb::cmd::kStripOneupAutoOrder: return std::make_unique<CStripOneupSequenceTool>(id, true);
    case qb::cmd::kStripMemberOrder:
    case kToolManualOrder: return std::make_unique<CStripSequenceTool>(id);
    case qb::cmd::kStripEvenChop: return std::make_unique<CStripEvenChopTool>(id);
    case qb::cmd::kStripDragRule: return std::make_unique<CStripDragTool>(id);
    case qb::cmd::kStripMountingBar: return std::make_unique<CStripMountingBarTool>(id);
    default: return nullptr;
  }
}

int RepeatStrippingElements(CMfgView* view, bool select) {
  if (view == nullptr || view->GetZDoc() == nullptr) return 0;
  CViewSelection* selection = view->GetViewSelection();
  zselection* record = selection != nullptr ? selection->Record() : nullptr;
  // An empty selection is told in the status line and counts as nothing done.
  if (record == nullptr || record->refs == nullptr) {
    view->SetFrameText(text(kTextSelectFirst), 0);
    return 0;
  }
  CKMDoc* layout = view->GetDocument();
  // The count comes from the layout's tool memory; it is not checked here.
  const int count = layout != nullptr ? layout->GetToolMemory().repeatcount : 0;
  // Each element's own selection stays as it was: the repeats take copies.
  const int done = select ? SelectRepeatElements(view->GetZDoc(), view->GetZView(), record->refs, count)
                          : RepeatElements(view->GetZDoc(), view->GetZView(), record->refs, count);
  clearmsg();
  // The outcome has three cases: a negative one opens a message box, zero only changes the status
  // line, and a positive one is returned after the picture is updated.
  if (done < 0) {
    tellbox(text(kTextNotStripping));
    return done;
  }
  if (done == 0) {
    view->SetFrameText(text(select ? kTextNoCopies : kTextNoRepeat), 0);
    return 0;
  }
  if (select) {
    // The copies joined the selection's record: its marks, highlight and
    // content flags follow.
    selection->AddFromText(std::string(), nullptr);
    clearmsg();
  } else {
    // Repeating adds to the layout, so the document is reported as changed; selecting copies,
    // above, only updates the selection.
    redrawchanged(view);
  }
  view->SetFrameText(prompt(select ? qb::cmd::kStripSelectRepeats : qb::cmd::kStripRepeatElements), 0);
  return done;
}

void RunStrippingCommand(CMfgView* view, int id) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  if (id == qb::cmd::kStripRepeatElements || id == qb::cmd::kStripSelectRepeats) {
    RepeatStrippingElements(view, id == qb::cmd::kStripSelectRepeats);
    return;
  }
  if (id != qb::cmd::kStripAutoOrder) {
    view->SelectTool(id);
    return;
  }
  // The automatic order works on the manual order tool's group: the tool
  // is made current when it is not.
  CToolMgr* tools = view->GetToolMgr();
  // The cast tells by type, not by id, whether the member order tool is current, so a tool made
  // under either of its two ids is used as it is, with its sequence.
  auto* seq = tools != nullptr ? dynamic_cast<CStripSequenceTool*>(tools->GetCurrentTool()) : nullptr;
  if (seq == nullptr) {
    view->SelectTool(qb::cmd::kStripMemberOrder);
    // The current tool is asked for again, since SelectTool need not have made it current; if it
    // did not, nothing is ordered.
    seq = tools != nullptr ? dynamic_cast<CStripSequenceTool*>(tools->GetCurrentTool()) : nullptr;
  }
  if (seq != nullptr) seq->AutoOrder();
}

void InstallStrippingTools() {
  // Every id from the first to the last gets a handler, so the stripping ids must stay one
  // unbroken run with these two at its ends. The handler captures id by value, since the loop
  // variable goes on changing.
  for (uint32_t id = qb::cmd::kStripOneupOrder; id <= qb::cmd::kStripSelectRepeats; ++id)
    SetMfgViewCommand(id, [id](CMfgView* view) { RunStrippingCommand(view, static_cast<int>(id)); });
}

void RemoveStrippingTools() {
  // The range must stay the same as the one installed, or handlers would be left behind.
  for (uint32_t id = qb::cmd::kStripOneupOrder; id <= qb::cmd::kStripSelectRepeats; ++id) SetMfgViewCommand(id, nullptr);
}
