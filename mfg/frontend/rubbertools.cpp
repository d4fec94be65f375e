/*
 * Routes the rubber commands of a manufacturing view to the core rubber routines. RunRubberCommand
 * sorts a command id three ways: work on the selected outline, a point tool that waits for clicks,
 * or a run at once. The editing paths read their settings anew through ReadRubberSettings, so
 * nothing is cached between commands, and its list of types is never empty, which the users of
 * types.front() rely on. The point tool owns its preview lines and the split it holds, and gives
 * both up in release. Results are told in the frame text or, for commands that fail without a
 * tool, in a message box.
 */
#include "mfg/frontend/rubbertools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "app/viewtools.h"
#include "core/lang/message.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/rubbervars.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "defaults/catalogue/rubber.h"
#include "iface/docvars.h"
#include "iface/items.h"
#include "iface/mfgoutput.h"
#include "iface/mfgtooling.h"
#include "mfg/frontend/commandtexts.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "res/commandids.h"

namespace {

using qb::mfgfront::text;
using qb::mfgfront::formatted;
using qb::mfgfront::commandname;
using qb::mfgfront::commandprompt;
using qb::mfgfront::tellbox;

// Texts shared with the blanking front end: "%s cannot be completed" and
// "%s done".
enum : uint32_t { kTextFailed = 28749, kTextDone = 28750 };

// The laser codes of the rubber check: rules without width, rules of the
// types rubber never follows, edges no selection serves.
constexpr int kCheckCodes[] = {24, 25, 26};

// Rubber may reach anywhere on the board: the view is drawn anew whole.
void redraw(CMfgView* view) {
  CKMPlotHint hint(view);
  hint.GetHintRecord()->redrawall = 1;
  view->DocumentChanged(&hint);
}

// Decides for both RunRubberCommand and CreateRubberTool which ids become a click tool. An id
// added here also needs a case in CRubberPointTool::Click, or its clicks end in the default branch
// and are told as failed.
bool ispointcommand(int id) {
  switch (id) {
    case qb::cmd::kRubArea:
    case qb::cmd::kRubAddInArea:
    case qb::cmd::kRubAddOpenOut:
    case qb::cmd::kRubDeleteOpenOut:
    case qb::cmd::kRubMoveSplit:
    case qb::cmd::kRubCoverArea:
    case qb::cmd::kRubProperties:
      return true;
    default:
      return false;
  }
}

// Cuts a name that is too long to size - 1 characters and always ends it with a null.
void copyname(char* into, size_t size, const std::string& from) {
  std::snprintf(into, size, "%s", from.c_str());
}

// The separator kinds as the property sheet lists them.
constexpr int kSeparatorKinds = 3;

}  // namespace

// Builds the settings in layers: the document's parameters, then the factory defaults over most of
// them, then the rubber types, and last the selections, which refer to the types by position. The
// document may be null; the result then rests on the defaults, with one type and one selection.
CRubberSettings ReadRubberSettings(zdoc_tag* doc) {
  CRubberSettings s;
  const CRubberGeneralDefaults general;
  const CRubberCreaseMaskDef crease;
  const CRubberCutCreaseDef cutcrease;
  const CRubberBoltHolesDef bolts;
  const CRubberCoverDef cover;
  // The separators as the document keeps them; the rest as the factory set.
  readrubberparams(doc, &s.params, nullptr, nullptr, nullptr, nullptr);
  // These assignments must follow the read above, since they replace what it put into the same
  // fields. A field not assigned here, such as useSep, keeps the value that came from the
  // document.
  zRubberParams& p = s.params;
  p.roundSplitFlag = general.GetBool("AddBlend") ? 1 : 0;
  p.splitCornerRadius = general.GetFloat("BlendRadius");
  p.extraEdgeLines = general.GetBool("MakeSplits") ? 1 : 0;
  p.maxLengthOutside = general.GetFloat("MaxLength");
  p.maxLengthInside = general.GetFloat("MaxLengthInside");
  p.splitSlotWidth = general.GetFloat("SplitWidth");
  p.separatorWidth = general.GetFloat("TrimGap");
  p.counterLineCut = general.GetBool("TrimAgainstCounter") ? 1 : 0;
  p.counterLineOffset = general.GetFloat("TrimCounterGap");
  p.minPieceLength = general.GetFloat("MinLength");
  p.creaseBaseA = crease.GetFloat("Offset1");
  p.creaseStep1A = crease.GetFloat("Offset2");
  p.creaseStep2A = crease.GetFloat("Offset3");
  p.creaseAngle1A = crease.GetFloat("Angle1");
  p.creaseAngle2A = crease.GetFloat("Angle2");
  p.creaseBaseB = cutcrease.GetFloat("CutCreaseOffset1");
  p.creaseStep1B = cutcrease.GetFloat("CutCreaseOffset2");
  p.creaseStep2B = cutcrease.GetFloat("CutCreaseOffset3");
  p.creaseAngle1B = cutcrease.GetFloat("CutCreaseAngle1");
  p.creaseAngle2B = cutcrease.GetFloat("CutCreaseAngle2");
  p.curveMode = 1;
  p.subtractBoltHoles = bolts.GetBool("SubtractBoltHoles") ? 1 : 0;
  p.boltHoleSize = bolts.GetFloat("BoltHoleClearance");
  p.boltHoleSize2 = bolts.GetFloat("RegHoleClearance");
  p.boltHoleOffset = bolts.GetFloat("LPHOffset");
  s.tack = general.GetFloat("OpenTackWidth");

  zRubberCoverParams& c = s.cover;
  c.coverMode = general.GetBool("MakePlasticCover") ? 1 : 0;
  c.coverFlag = cover.GetBool("OutsideOnly") ? 1 : 0;
  c.coverRuleOffset = cover.GetFloat("OffsetFromCut");
  c.coverCrease = cover.GetFloat("OffsetFromCrease");
  c.marginLeft = cover.GetFloat("LeftAllowance");
  c.marginRight = cover.GetFloat("RightAllowance");
  c.marginTop = cover.GetFloat("TopAllowance");
  c.marginBottom = cover.GetFloat("LeadEdge");
  c.onLayout = cover.GetInt("RelativeTo") != 0 ? 1 : 0;
  c.subtractBoltHoles = cover.GetBool("SubtractBoltHoles") ? 1 : 0;
  c.boltHoleSize = cover.GetFloat("BoltHoleClearance");
  c.boltHoleSize2 = cover.GetFloat("RegHoleClearance");
  c.boltHoleOffset = cover.GetFloat("LPHOffset");

  int count = 0;
  // The stored types are copied by value into the vector, so the array can be given back at once.
  zRubberType* stored = doc != nullptr ? getRubberTypes(doc, &count) : nullptr;
  for (int k = 0; k < count; ++k) s.types.push_back(stored[k]);
  deleteRubberTypes(stored);
  // A document without types still gets one. Click and outlinecommand take types.front() without
  // asking, so this fallback has to stay.
  if (s.types.empty()) {
    // The factory rubber type: its sheet, strip and colour.
    const CRubberTypeItem factory(nullptr, "");
    zRubberType t{};
    copyname(t.name, sizeof t.name, qb::fromutf8(commandname(qb::cmd::kRubAuto)));
    t.thick = factory.GetFloat("Thickness");
    t.sizex = factory.GetFloat("SizeX");
    t.sizey = factory.GetFloat("SizeY");
    t.width = factory.GetFloat("Width");
    t.off = factory.GetFloat("OffsetFromRule");
    t.profil = factory.GetInt("Type");
    t.revbl = factory.GetBool("Reversible") ? 1 : 0;
    // Packs the colour with red in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 *
    // 256 = 33023, or 0x0080FF.
    t.color = static_cast<uint32_t>(factory.GetInt("ColorRed")) | static_cast<uint32_t>(factory.GetInt("ColorGreen")) << 8 |
              static_cast<uint32_t>(factory.GetInt("ColorBlue")) << 16;
    s.types.push_back(t);
  }
  for (zRubberType& t : s.types) t.index = -1;

  zRubberTypeSelect* sels = nullptr;
  int n = 0;
  // A second read fetches only the selections. The array it hands out belongs to this function and
  // is released with std::free below; without a document it stays null, which free accepts.
  if (doc != nullptr) readrubberparams(doc, nullptr, &sels, &n, nullptr, nullptr);
  for (int k = 0; k < n; ++k) {
    zRubberTypeSelect e = sels[k];
    using rubbervars::name;
    char type[256] = {};
    // The variables count from 1 while k counts from 0, so the first selection is read from
    // RUBP.RS1. A variable that cannot be read gives an empty type name, which leads to the first
    // type.
    if (igetitextvar(doc, name("RUBP.RS%d.TYPE$", k + 1).text, type) == 0) type[0] = '\0';
    const int number = type[0] != '\0' ? findrubbertypebyname(doc, type) : 0;
    // Turns the one-based type number into an index into s.types. With three types, number 3 gives
    // index 2, while 0 or 4 falls back to index 0, so the index always fits the list.
    e.rubberType = number > 0 && number <= static_cast<int>(s.types.size()) ? number - 1 : 0;
    // A selection without a USE variable counts as in use, because the fallback is 1.
    e.inUse = rubbervars::real(doc, name("RUBP.RS%d.USE", k + 1), 1.0f) > 0 ? 1 : 0;
    // The edge classes a selection serves are not kept in the document:
    // every class is served.
    for (int cls = 0; cls < kRubberEdgeClasses; ++cls) e.classOn[cls] = 1;
    s.selections.push_back(e);
  }
  std::free(sels);
  clearmsg();
  // The selection made here points at index 0, which exists because the types were completed
  // first.
  if (s.selections.empty()) {
    // The factory selection: every rule, the strip width and offset of the
    // rubber type it gives.
    const CRubberSelectionData factory(nullptr, "");
    zRubberTypeSelect e{};
    e.rubberType = 0;
    e.inUse = 1;
    e.stripWidth = factory.GetFloat("Width");
    e.ruleOffset = factory.GetFloat("OffsetFromRule");
    e.slotWidth = factory.GetFloat("SlotWidth");
    e.angleDeg = factory.GetFloat("AngleLimit");
    for (int cls = 0; cls < kRubberEdgeClasses; ++cls) e.classOn[cls] = 1;
    s.selections.push_back(e);
  }
  return s;
}

// ---------------------------------------------------------------- property sheet

namespace {

enum : uint32_t { kPropType = 1001, kPropReshape = 1002, kPropWidth = 1003, kPropKind = 1004, kPropDistance = 1005 };

// Shows what the selected elements have in common and reports only what the user changed. In
// props_ a "same" flag means that the elements share the value; in result the same flag means that
// the value is to be applied. What they do not share starts blank or without a choice, so leaving
// it alone changes nothing.
class CRubberPropertiesDlg : public qb::desk::Dialog {
 public:
  CRubberPropertiesDlg(const zrubberproperties& props, const std::vector<zRubberType>& types, float distance)
      : Dialog(qb::cmd::kRubProperties), props_(props), types_(types), distance_(distance) {}
  bool oninitdialog() override {
    // The type's index is kept as item data, so that onok finds the type by index whatever the
    // row. Names are converted to UTF-8 for the list but compared in their stored form; if two
    // types share the name, the later one is preselected.
    if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPropType))) {
      int found = -1;
      for (size_t k = 0; k < types_.size(); ++k) {
        const int at = box->addstring(qb::toutf8(types_[k].name));
        box->setitemdata(at, k);
        if (props_.sametype != 0 && std::strcmp(types_[k].name, props_.typename_) == 0) found = at;
      }
      box->setcursel(found);
      firsttype_ = found;
    }
    if (props_.samesepwidth != 0) {
      char value[32];
      std::snprintf(value, sizeof value, "%.3f", static_cast<double>(props_.sepwidth));
      setdlgitemtext(kPropWidth, value);
    }
    if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPropKind))) {
      for (int k = 0; k < kSeparatorKinds; ++k) box->addstring(std::to_string(k));
      // Rows are filled in order from 0, so a separator kind and its row are the same number; onok
      // relies on this when it stores the row as sepkind.
      box->setcursel(props_.samesepkind != 0 ? props_.sepkind : -1);
      firstkind_ = props_.samesepkind != 0 ? props_.sepkind : -1;
    }
    checkdlgbutton(kPropReshape, qb::kChecked);
    // The distance is for information: onok never reads this field, and it stays blank when there
    // was no point or no positive distance.
    if (distance_ > 0) {
      char value[32];
      std::snprintf(value, sizeof value, "%.3f", static_cast<double>(distance_));
      setdlgitemtext(kPropDistance, value);
    }
    return true;
  }
  void onok() override {
    // Cleared on each attempt, since a bad width below returns with the dialog open and may leave
    // a type already noted from that attempt.
    result = zrubberproperties{};
    type = -1;
    if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPropType))) {
      const int at = box->getcursel();
      // Only a type chosen anew moves the elements.
      if (at >= 0 && at != firsttype_) {
        result.sametype = 1;
        type = static_cast<int>(box->getitemdata(at));
      }
    }
    const std::string width = getdlgitemtext(kPropWidth);
    // An empty width means "leave as it is", which is also how the field starts when the elements
    // differ. Otherwise strtof must find a finite number of zero or more at the start; text after
    // the number is ignored.
    if (!width.empty()) {
      char* end = nullptr;
      const float w = std::strtof(width.c_str(), &end);
      if (end == width.c_str() || !std::isfinite(w) || w < 0) return;  // stays open on a bad width
      // The tolerance is half of the last digit shown. A width of 3.1754 appears as 3.175 and
      // reads back 0.0004 away, so an untouched field is not taken for a change.
      if (props_.samesepwidth == 0 || std::fabs(w - props_.sepwidth) > 0.0005f) {
        result.samesepwidth = 1;
        result.sepwidth = w;
      }
    }
    if (auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPropKind))) {
      const int at = box->getcursel();
      if (at >= 0 && at != firstkind_) {
        result.samesepkind = 1;
        result.sepkind = at;
      }
    }
    reshape = isdlgbuttonchecked(kPropReshape) == qb::kChecked;
    enddialog(qb::kAnswerOk);
  }

  zrubberproperties result{};
  int type = -1;
  bool reshape = true;

 private:
  zrubberproperties props_;
  // Held by reference: the caller's list must outlive the dialog, as settings does in
  // EditRubberProperties.
  const std::vector<zRubberType>& types_;
  float distance_;
  // The rows preselected at the start, -1 for none; onok compares against them to tell a new
  // choice from an untouched one.
  int firsttype_ = -1;
  int firstkind_ = -1;
};

}  // namespace

// Returns true only when properties were handed to the core routine. A missing document or
// selection, Cancel and an unchanged dialog all give false. The selection list is not released
// here; Click, which made it, does that afterwards.
bool EditRubberProperties(CMfgView* view, zselitemref** selection, const zcoord_tag* at, float reach) {
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr || selection == nullptr || *selection == nullptr) return false;
  zrubberproperties props{};
  getRubberProperties(doc, *selection, &props);
  // The separator distance depends on the clicked point, so without one it is 0 and the dialog
  // leaves the field blank.
  const float distance = at != nullptr ? getSeparatorDist(doc, reach, *at) : 0.0f;
  clearmsg();
  CRubberSettings settings = ReadRubberSettings(doc);
  CRubberPropertiesDlg dialog(props, settings.types, distance);
  if (dialog.domodal(nullptr) != qb::kAnswerOk) return false;
  const zrubberproperties& chosen = dialog.result;
  // The reshape box alone is no change: without a new type, width or kind the edit is skipped
  // whatever it says.
  if (chosen.sametype == 0 && chosen.samesepwidth == 0 && chosen.samesepkind == 0) return false;
  // dialog.type is an index into the same settings.types the dialog listed. Without a new type the
  // empty record only fills the variable, and a null pointer is passed instead.
  zRubberType type = dialog.type >= 0 ? settings.types[static_cast<size_t>(dialog.type)] : zRubberType{};
  setRubberProperties(doc, view->GetZView(), *selection, &chosen, chosen.sametype != 0 ? &type : nullptr,
                      dialog.reshape ? 1 : 0);
  clearmsg();
  redraw(view);
  return true;
}

// ---------------------------------------------------------------- the point tool

CRubberPointTool::CRubberPointTool(int id) : CDragTool(id, 0) {}

CRubberPointTool::~CRubberPointTool() { release(); }

// Starting over drops a split that was picked up and the last result text, so the command's own
// prompt shows again.
void CRubberPointTool::Restart() {
  CDragTool::Restart();
  release();
  status_.clear();
  ShowStatusPrompt();
}

// The piece tool previews its loop at any time, the split tool only between picking up and putting
// down; holding_ is set for no other command.
bool CRubberPointTool::HasRubberBand() { return GetId() == qb::cmd::kRubAddInArea || holding_; }

void CRubberPointTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // The outcome of the last click takes the place of the prompt until a restart, a pick-up or
  // Escape with a split in hand clears it.
  if (!status_.empty()) return view->SetFrameText(status_, 0);
  view->SetFrameText(commandprompt(GetId()), 0);
}

void CRubberPointTool::DrawRubberBand(qb::DeviceContext* dc) {
  // Lines are rebuilt only while nothing is drawn. With drawn_ set, the kept lines_ are used
  // again, so that pass covers the very items that are on the screen.
  if (!drawn_) rebuild(world_.ToCore(), mouseflags_);
  if (lines_ == nullptr || window_ == nullptr) return;
  SelectRubberBandPen(dc, 0);
  DrawItemList(dc, window_, lines_);
  RestoreBlackPen(dc);
}

void CRubberPointTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (window_ == nullptr) return;
  // The band goes first, because Click may release the lines it consists of. The mouse move at the
  // end brings the tool up to date at the same position after the edit.
  EraseRubberBand();
  const CCoord at = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Click(at.ToCore(), flags);
  OnMouseMove(view, flags, x, y);
}

void CRubberPointTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  // Escape is taken here only while a split is held; otherwise it goes to the base tool like other
  // keys.
  if (key == qb::kKeyEscape && holding_) {
    // The split picked up is let go where it was.
    EraseRubberBand();
    release();
    status_.clear();
    ShowStatusPrompt();
    return;
  }
  CDragTool::OnKeyDown(view, key, repeat, flags);
}

CMfgView* CRubberPointTool::mfgview() const { return dynamic_cast<CMfgView*>(GetKMView()); }

// The pick reach of the view as a world length.
float CRubberPointTool::distance() const { return std::fmax(SnapTolerance(), 0.01f) * 4; }

void CRubberPointTool::freelines() {
  if (lines_ != nullptr) idelitemlist(&lines_);
  lines_ = nullptr;
}

// Gives up the preview and the held split, and may be called at any time. The split's data is
// deleted only while holding_ is set, that is after initMoveRubberSplit answered 1; the record is
// then zeroed so that the next pick-up starts empty.
void CRubberPointTool::release() {
  freelines();
  if (holding_) delRubberSplitData(&split_);
  split_ = zrubbersplitdata{};
  holding_ = false;
}

// Makes the preview for one position. The old list is freed before anything else, so lines_ is
// null afterwards when there is no document or the command has nothing to preview.
void CRubberPointTool::rebuild(zcoord_tag at, uint32_t flags) {
  freelines();
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  if (GetId() == qb::cmd::kRubAddInArea) {
    // The die loop the piece will fill.
    lines_ = dieloopat(doc, nullptr, at);
  } else if (holding_) {
    // Shift and the slot width are passed as in Click's makeMoveRubberSplit call; change both
    // together, or the preview no longer matches what the click does.
    const CRubberSettings s = ReadRubberSettings(doc);
    lines_ = dragMoveRubberSplit(doc, distance(), (flags & qb::kModShift) != 0 ? 1 : 0, s.params.splitSlotWidth,
                                 &split_, &at);
  }
  clearmsg();
}

// The list returned stays the tool's own: it is valid until the next rebuild or release, and the
// caller must not free it.
const zitem* CRubberPointTool::LinesAt(zcoord_tag at, uint32_t flags) {
  rebuild(at, flags);
  return lines_;
}

// Carries out the command at one point and returns whether it succeeded. Apart from picking up a
// split and a missing document, every case falls through to the common end, which redraws after a
// change and sets the status text.
bool CRubberPointTool::Click(zcoord_tag at, uint32_t flags) {
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  zview_tag* zview = view->GetZView();
  CRubberSettings s = ReadRubberSettings(doc);
  const int congruent = igetRubberCongruent();
  const int id = GetId();
  // At least 0.04, since distance() raises the snap tolerance to 0.01 or more and then takes it
  // four times.
  const float reach = distance();
  int result = 0;
  switch (id) {
    case qb::cmd::kRubArea:
      result = makeRubberArea(doc, zview, s.types.data(), static_cast<int>(s.types.size()), s.selections.data(),
                              static_cast<int>(s.selections.size()), &s.params, &s.cover, congruent, &at);
      break;
    case qb::cmd::kRubAddInArea: {
      // The piece stands off the rules by the strip offset of the main
      // selection's type, for cutting and creasing rules alike.
      const zRubberType& type = s.types.front();
      result = addRubberCoord(doc, zview, &s.params, congruent, s.params.useSep != 0 ? 1 : 0, &s.types.front(), &at,
                              type.off, type.off);
      break;
    }
    case qb::cmd::kRubAddOpenOut:
      result = addOpenOut(doc, zview, congruent, s.tack, reach, &at);
      break;
    case qb::cmd::kRubDeleteOpenOut:
      result = deleteOpenOut(doc, zview, congruent, reach, &at);
      break;
    case qb::cmd::kRubCoverArea:
      result = makePlasticCoverArea(doc, zview, &s.cover, congruent, &at);
      break;
    case qb::cmd::kRubMoveSplit:
      // Moving a split takes two clicks. The first picks it up and returns early with true:
      // nothing has changed yet, so neither a redraw nor a "done" text follows. If nothing is
      // picked up, result stays 0 and the click is told as failed.
      if (!holding_) {
        if (initMoveRubberSplit(doc, congruent, reach, &at, &split_) == 1) {
          holding_ = true;
          status_.clear();
          clearmsg();
          ShowStatusPrompt();
          return true;
        }
        break;
      }
      result = makeMoveRubberSplit(doc, zview, congruent, reach, (flags & qb::kModShift) != 0 ? 1 : 0,
                                   s.params.splitSlotWidth, &split_, &at);
      // The split is let go whether the move succeeded or not, so the click after this one picks
      // up afresh.
      release();
      break;
    case qb::cmd::kRubProperties: {
      zselitemref* ref = nullptr;
      if (selectRubberElmt(doc, zview, reach, &at, &ref) > 0 && ref != nullptr) {
        clearmsg();
        // Redrawn before the dialog opens, so that the elements just selected show while it is up.
        // Cancel or an unchanged dialog leaves result 0 and is reported like a failure.
        redraw(view);
        result = EditRubberProperties(view, &ref, &at, reach) ? 1 : 0;
      }
      // The list from selectRubberElmt belongs to this case and is released on both paths, whether
      // the dialog ran or not.
      idelselitemlst_impl(&ref);
      break;
    }
    default:
      break;
  }
  clearmsg();
  if (result != 0) redraw(view);
  status_ = formatted(result != 0 ? kTextDone : kTextFailed, commandname(id));
  ShowStatusPrompt();
  return result != 0;
}

// ---------------------------------------------------------------- commands

namespace {

// The check's findings shown as fills of the view, one kind of fill per
// code; the count of entries.
int showcheck(CMfgView* view, const CRubberSettings& s) {
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zview = view->GetZView();
  CKMPlotHint hint(view);
  // Fills of the earlier check are removed first, code by code, so that only the present findings
  // remain in view.
  for (int code : kCheckCodes) iClearLaserErrorFills(zview, code, hint.GetHintRecord());
  zlaserprocesserrors report{};
  initlaserprocesserrors(&report);
  const int found = checkRubberErrors(doc, s.selections.data(), static_cast<int>(s.selections.size()), &report);
  for (int entry = 0; entry < laserreportcount(&report); ++entry) {
    zitem* chain = laserreportchain(&report, entry);
    if (chain == nullptr) continue;
    // The fills get a copy because the report frees its own chains below. The copy is passed by
    // address, and only what is still in it after the call is deleted here.
    zitem* copy = icopyitemlist_impl(chain, nullptr);
    iSetLaserErrorFills(zview, laserreportcode(&report, entry), &copy);
    if (copy != nullptr) idelitemlist(&copy);
  }
  freelaserprocesserrors(&report);
  clearmsg();
  hint.GetHintRecord()->redrawall = 1;
  view->DocumentChanged(&hint);
  return found;
}

// The sheet layouts tidied or deleted as one undo step: the routines record
// nothing of their own.
void sheetstep(CMfgView* view, void (*change)(zdoc_tag*)) {
  zdoc_tag* doc = view->GetZDoc();
  // The order carries the undo step: the section is saved before change alters it and recorded
  // after, both between beginrubberedit and endrubberedit.
  beginrubberedit(doc, view->GetZView());
  zitemtree* layouts = findsection(doc, doc->rootsection, "RLAYOUT");
  if (layouts != nullptr) undosavesection(doc, layouts);
  change(doc);
  if (layouts != nullptr) undorecordnode(doc, layouts);
  endrubberedit();
  clearmsg();
}

// What a command answers: 1 done, 0 nothing done (told as such), with the
// count shown on the status bar where there is one.
int runcommand(CMfgView* view, int id, int* count) {
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zview = view->GetZView();
  // The count starts at -1, which RunRubberCommand takes as "none to show"; 0 is a real count and
  // appears as ": 0".
  CRubberSettings s = ReadRubberSettings(doc);
  *count = -1;
  switch (id) {
    case qb::cmd::kRubAuto:
      return makeAllRubber(doc, zview, s.types.data(), static_cast<int>(s.types.size()), s.selections.data(),
                           static_cast<int>(s.selections.size()), &s.params, &s.cover);
    case qb::cmd::kRubBoltHoles: {
      // Asked first: only the elements a hole cuts change.
      const int cut = subtractBoltHoles(doc, zview, 1, s.params.boltHoleSize, s.params.boltHoleSize2,
                                        s.params.boltHoleOffset);
      clearmsg();
      if (cut <= 0) return 0;
      *count = subtractBoltHoles(doc, zview, 0, s.params.boltHoleSize, s.params.boltHoleSize2, s.params.boltHoleOffset);
      return *count > 0 ? 1 : 0;
    }
    case qb::cmd::kRubCover:
      return makePlasticCover(doc, zview, &s.cover);
    case qb::cmd::kRubSheetsCleanUp:
    case qb::cmd::kRubSheetsDelete:
      // Without a layout section the command answers 0 before an undo step is begun.
      if (findsection(doc, doc->rootsection, "RLAYOUT") == nullptr) {
        clearmsg();
        return 0;
      }
      sheetstep(view, id == qb::cmd::kRubSheetsCleanUp ? cleanUpRubberSheets : deleteAllRubberSheets);
      return 1;
    case qb::cmd::kRubCheck:
      *count = showcheck(view, s);
      // The check counts as done even when it finds nothing; the status bar then shows 0.
      return 1;
    case qb::cmd::kRubOutput: {
      // The output settings' label flag stays off: the pieces go out as cut.
      uint8_t settings[100] = {};
      zlaserprocesserrors errors{};
      initlaserprocesserrors(&errors);
      const int made = imakeRubberOutput(doc, 0, settings, nullptr, &errors);
      *count = laserreportcount(&errors);
      freelaserprocesserrors(&errors);
      // When no output was made, the count of report entries is dropped, since only the failure is
      // told.
      if (made == 0) *count = -1;
      return made;
    }
    default:
      return 0;
  }
}

// The view's selection holds rubber outline items that close into loops.
bool selectedoutline(CMfgView* view) {
  CViewSelection* sel = view->GetViewSelection();
  if (sel == nullptr || sel->IsEmpty()) return false;
  const bool closed = checkAddRubber(view->GetZDoc(), sel->Record()->refs) == 1;
  clearmsg();
  return closed;
}

// The selected outline added as rubber or cut out of it: 1 when it was,
// 0 when the selection gave nothing to work on. The selection is let go
// first, since the edit deletes the items it names.
int outlinecommand(CMfgView* view, int id) {
  CViewSelection* sel = view->GetViewSelection();
  if (sel == nullptr || sel->IsEmpty()) return 0;
  zdoc_tag* doc = view->GetZDoc();
  zselitemref* refs = nullptr;
  // The references are copied before Clear empties the selection; the copy belongs to this
  // function and is released at its end.
  copyselitemlist(sel->Record()->refs, &refs);
  sel->Clear(true);
  CRubberSettings s = ReadRubberSettings(doc);
  const int congruent = igetRubberCongruent();
  int result = 0;
  if (id == qb::cmd::kRubAddInArea) {
    result = addRubber(doc, view->GetZView(), &s.params, congruent, s.params.roundSplitFlag != 0 ? 1 : 0,
                       s.params.useSep != 0 ? 1 : 0, &s.types.front(), refs);
  } else {
    // Its answer is always 0: done is told when the selection held rubber
    // outline items, which it then deletes.
    zitem* items = selectedrubberitems(doc, refs);
    result = items != nullptr ? 1 : 0;
    // Only whether such items exist matters, so the list is freed before the subtraction, which
    // works from refs.
    if (items != nullptr) idelitemlist(&items);
    if (result != 0) subtractRubber(doc, view->GetZView(), &s.params, congruent, s.params.roundSplitFlag != 0 ? 1 : 0, refs);
  }
  idelselitemlst_impl(&refs);
  clearmsg();
  redraw(view);
  return result;
}

}  // namespace

// Gives null for an id that is not a point command; those run through RunRubberCommand without a
// tool.
std::unique_ptr<CTool> CreateRubberTool(int id) {
  if (!ispointcommand(id)) return nullptr;
  return std::make_unique<CRubberPointTool>(id);
}

void RunRubberCommand(CMfgView* view, int id) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  // A closed outline selected in the rubber layer is added (or cut out)
  // at once; without one a piece is added where the user clicks.
  if (id == qb::cmd::kRubSubtract || (id == qb::cmd::kRubAddInArea && selectedoutline(view))) {
    // Subtracting always comes this way, even with nothing selected: outlinecommand then answers 0
    // and the message box tells it. Adding comes here only with a closed outline and otherwise
    // goes on to the click tool below.
    const int result = outlinecommand(view, id);
    if (result == 0) tellbox(formatted(kTextFailed, commandname(id)));
    else view->SetFrameText(formatted(kTextDone, commandname(id)), 1);
    return;
  }
  if (ispointcommand(id)) {
    // Selecting the tool edits nothing yet; its clicks do the work and report their own results.
    view->SelectTool(id);
    return;
  }
  int count = -1;
  const int result = runcommand(view, id, &count);
  clearmsg();
  if (result == 0) {
    tellbox(formatted(kTextFailed, commandname(id)));
    return;
  }
  redraw(view);
  std::string told = formatted(kTextDone, commandname(id));
  // With a count of 3 the text ends in ": 3"; the -1 of commands without a count adds nothing.
  if (count >= 0) told += ": " + std::to_string(count);
  view->SetFrameText(told, 1);
}

void InstallRubberTools() {
  // Registers the whole id range from kRubAuto to kRubSubtract, so the ids in between must all be
  // rubber commands, and a new one outside the range would not be reached. The id is captured by
  // value because the loop variable is gone when the command runs.
  for (uint32_t id = qb::cmd::kRubAuto; id <= qb::cmd::kRubSubtract; ++id)
    SetMfgViewCommand(id, [id](CMfgView* view) { RunRubberCommand(view, static_cast<int>(id)); });
}

void RemoveRubberTools() {
  // Walks the same range as the installation, so both ends have to be changed together.
  for (uint32_t id = qb::cmd::kRubAuto; id <= qb::cmd::kRubSubtract; ++id) SetMfgViewCommand(id, nullptr);
}
