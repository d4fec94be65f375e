#include "mfg/frontend/blankingtools.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewtools.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/model/plothints.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "iface/items.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/frontend/commandtexts.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "res/commandids.h"

namespace {

using qb::mfgfront::text;
using qb::mfgfront::formatted;
using qb::mfgfront::commandname;
using qb::mfgfront::commandprompt;
using qb::mfgfront::tellbox;

// Texts of the blanking front end.
enum : uint32_t {
  kTextNoLayout = 28740,
  kTextFrameMisfit = 28741,
  kTextNeedFrame = 28742,
  kTextNeedUpperBoard = 28743,
  kTextChooseDesign = 28744,
  kTextNotPlaced = 28745,
  kTextPlaced = 28746,
  kTextNeedPusher = 28747,
  kTextSecondPoint = 28748,
  kTextFailed = 28749,
  kTextDone = 28750,
  kTextNoDesign = 28751,
  kTextNeedContour = 28752,
  kTextSecondLoopForm = 28753,
  kTextNoGridBar = 28754,
};

// The edits of one command in one undo step of the document, the view
// told what changed.
class blankingstep {
 public:
  explicit blankingstep(CMfgView* view) : view_(view), hint_(view) {
    BeginUndo(view_->GetZDoc(), view_->GetZView());
  }
  ~blankingstep() {
    EndUndo(view_->GetZDoc(), view_->GetZView());
    // The blanking layers are drawn anew whole: a part may reach anywhere
    // on the frame.
    hint_.GetHintRecord()->redrawall = 1;
    view_->DocumentChanged(&hint_);
    clearmsg();
  }
  blankingstep(const blankingstep&) = delete;
  blankingstep& operator=(const blankingstep&) = delete;
  zplothints* hints() { return hint_.GetHintRecord(); }

 private:
  CMfgView* view_;
  CKMPlotHint hint_;
};

bool framechangeguard = false;

// ---------------------------------------------------------------- placing

// How the pointer places the part: free, midway between the last part and
// the pointer (Ctrl), or lined up with the last part (Shift).
enum placemode { kPlaceFree = 0, kPlaceMidway = 1, kPlaceAligned = 2, kPlaceBoth = 3 };

// One kind of part placed by the tool: its parameter object behind the
// protocol the tool drives.
}  // namespace

class CBlankingPlacer {
 public:
  virtual ~CBlankingPlacer() = default;
  // The object reads its settings; false when it cannot place anything.
  virtual bool read(zdoc_tag* doc) = 0;
  // The text that says what is missing when read failed.
  virtual uint32_t missing() const { return kTextNeedFrame; }
  // The variable naming the library design of the part (none when the
  // part takes no design).
  virtual const char* designvariable() const { return nullptr; }
  // Parts drawn by two points (air holes) take a first point.
  virtual int points() const { return 1; }
  // Where the part goes for the pointer; last is the part placed before
  // (the object's reference point before the first).
  virtual zcoord_tag position(zdoc_tag* doc, zcoord_tag pointer, int mode, zcoord_tag last) = 0;
  // The drag lines at the position (the first point for two-point parts).
  virtual bool drag(zdoc_tag* doc, zcoord_tag first, zcoord_tag pos, zitem** items, int* valid) = 0;
  // The part created; the path of its component section, empty when
  // nothing was placed.
  virtual std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag first, zcoord_tag pos) = 0;
  // The point the first part is lined up with.
  virtual zcoord_tag reference() { return {0, 0}; }
  // A quarter turn (Space) for the parts that take an angle.
  virtual void turn() { angle = std::fmod(angle + 90.0f, 360.0f); }
  // The first of two points: false when nothing can start there.
  virtual bool takefirst(zdoc_tag*, zcoord_tag) { return true; }
  // A second click that grows what the first one took instead of making
  // the part (the doc is not changed); true when it did.
  virtual bool extend(zdoc_tag*, zcoord_tag, uint32_t) { return false; }

  float angle = 0;
  // The pick tolerance of the view, as a world length.
  float tolerance = 1;
  // How the layout repeats its edits onto congruent one-ups: 0 not, else
  // the congruence kind (1 as placed, 2 also half turned, 3 all turns).
  int repeat = 0;
};

namespace {

std::string numbered(const char* parent, const char* prefix, unsigned int n) {
  if (n == 0) return std::string();
  char path[kBlkPathSize];
  std::snprintf(path, sizeof path, "%s:%s%u", parent, prefix, n);
  return path;
}

class sbarplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  zcoord_tag reference() override { return p.RefPt(); }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int mode, zcoord_tag last) override {
    return p.PosPt(pointer, (mode & kPlaceMidway) != 0 ? 1 : 0, last);
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, 0, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0;
    if (p.Create(doc, view, hints, pos, n) == 0) return std::string();
    return numbered(":BLKFRAME:SBAR", "SBAR", n);
  }
  CIBlkSBarParams p;
};

class swordplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  zcoord_tag reference() override { return p.RefPt(); }
  zcoord_tag position(zdoc_tag* doc, zcoord_tag pointer, int mode, zcoord_tag last) override {
    if (mode == kPlaceMidway) return p.PosPt_Midway(last, pointer);
    // Lined up: the repeat gap from the part before.
    if (mode == kPlaceAligned) return p.PosPt_Offset(pointer, p.DetermineGapForRepeat(doc, pointer), last);
    return p.PosPt_Freehand(pointer);
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, 0, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0;
    if (p.Create(doc, view, hints, pos, n) == 0) return std::string();
    return numbered(":BLKFRAME:NSS", "S", n);
  }
  CIBlkNSSParams p;
};

class pcellplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  zcoord_tag reference() override { return p.RefPt(); }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int, zcoord_tag) override {
    return p.PosPt(pointer.y - p.RefPt().y);
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, 0, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0;
    if (p.Create(doc, view, hints, pos, n) == 0) return std::string();
    return numbered(":BLKFRAME:PCELL", "PC", n);
  }
  CIPCellParams p;
};

class hardwareplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  uint32_t missing() const override { return kTextChooseDesign; }
  const char* designvariable() const override { return "BLK.HWARE.NAM$"; }
  zcoord_tag reference() override { return {0, 0}; }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int mode, zcoord_tag last) override {
    return mode == kPlaceAligned ? p.PosPt(pointer, angle, last) : pointer;
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, angle, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0;
    if (p.Create(doc, view, hints, pos, angle, 1, n) == 0) return std::string();
    return numbered(":BLKFRAME:BLKHWARE", "N", n);
  }
  CIBlkHWareParams p;
};

class joggerplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  uint32_t missing() const override { return kTextChooseDesign; }
  const char* designvariable() const override { return "BLK.JGR.NAM$"; }
  zcoord_tag position(zdoc_tag* doc, zcoord_tag pointer, int mode, zcoord_tag last) override {
    // The jogger clings to a blank hole or the inner frame, which gives its
    // angle; the other modes keep that angle.
    if (mode == kPlaceFree) return p.PosPt_Cling(doc, pointer, 0, tolerance, onframe, angle);
    if (mode == kPlaceMidway) return p.PosPt_Midway(doc, last, pointer, angle);
    if (mode == kPlaceAligned) return p.PosPt_Align(doc, pointer, last, angle);
    // Both: at the repeat gap from the last one, toward the pointer.
    const float gap = p.OffsetBetweenToPoints() ? p.DetermineGapForRepeat(doc, pointer, 0) : 0;
    return p.PosPt_ToPoint(doc, pointer, last, gap, angle);
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, onframe != 0, angle, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0;
    if (p.Create(doc, view, hints, pos, angle, onframe, n) == 0) return std::string();
    return numbered(":BLKFRAME:JGR", "N", n);
  }
  CIBlkJoggerParams p;
  int onframe = 0;
};

class standoffplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override {
    // The pins stand between the pushers and the upper board.
    nopusher_ = CalcNumberOfPushers(doc) <= 0 || FindSectionByPath(doc, ":BLKUTOOL") == nullptr;
    clearmsg();
    return !nopusher_ && p.ReadParams(doc) != 0 && p.ParamsOK() != 0;
  }
  uint32_t missing() const override { return nopusher_ ? kTextNeedPusher : kTextChooseDesign; }
  const char* designvariable() const override { return "BLK.SOP.NAM$"; }
  zcoord_tag position(zdoc_tag* doc, zcoord_tag pointer, int, zcoord_tag) override {
    // Pins cling to the pusher under the pointer (its edge or air hole),
    // standing off it by their own size so as not to cross it.
    zsize_tag e{};
    itemlistextent(p.design, &e);
    const float size = std::fmax(std::fmax(std::fabs(e.xmin), std::fabs(e.xmax)), std::fmax(std::fabs(e.ymin), std::fabs(e.ymax)));
    return p.PosPt_Cling(doc, pointer, size + 1, std::fmax(tolerance, size), pusher, angle);
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, angle, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0;
    if (p.Create(doc, view, hints, pos, angle, pusher, n) == 0 || n == 0) return std::string();
    std::string parent = ":BLKPUSHER:SOP";
    if (pusher > 0) parent += ":N" + std::to_string(pusher);
    if (pusher > 0 && repeat > 0) repeatpin(doc, view, hints, n);
    return numbered(parent.c_str(), "PIN", n);
  }
  void turn() override {}
  // The pin placed on one pusher goes onto every pusher congruent with it,
  // its piece of the upper tool too.
  void repeatpin(zdoc_tag* doc, zview_tag* view, zplothints* hints, unsigned int n) {
    char parent[kBlkPathSize] = ":BLKPUSHER:PUSH";
    char name[16];
    std::snprintf(name, sizeof name, "N%u", pusher);
    zblkconginst* sisters = nullptr;
    if (FindCongruentSisters(doc, repeat, parent, name, &sisters) == 1 && sisters != nullptr) {
      for (const char* tool : {":BLKPUSHER", ":BLKUTOOL"}) {
        char source[kBlkPathSize], into[kBlkPathSize], pin[] = "PIN%d";
        std::snprintf(source, sizeof source, "%s:SOP:N%u:PIN%u", tool, pusher, n);
        std::snprintf(into, sizeof into, "%s:SOP:N%%d", tool);
        if (FindSectionByPath(doc, source) != nullptr)
          CopyToOnCongList2Tmpl(doc, view, hints, source, into, pin, &sisters);
      }
    }
    FreeCongList(&sisters);
    clearmsg();
  }
  CIBlkSOPParams p;
  unsigned int pusher = 0;

 private:
  bool nopusher_ = false;
};

class presserplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  uint32_t missing() const override { return kTextChooseDesign; }
  const char* designvariable() const override { return "BLK.PRS.NAM$"; }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int mode, zcoord_tag last) override {
    if (mode == kPlaceMidway) return p.PosPt_MidPt(last, pointer);
    // Its pressing zone's edge on the line through the pointer; with both
    // keys from the other side.
    if (mode == kPlaceAligned || mode == kPlaceBoth)
      return p.PosPt_OffLine(pointer, mode == kPlaceBoth ? 1 : 0, 0, angle);
    return pointer;
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, angle, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0;
    if (p.Create(doc, view, hints, pos, angle, n) == 0) return std::string();
    return numbered(":BLKUTOOL:PRS", "P", n);
  }
  CIPresserParams p;
};

class tboltplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  uint32_t missing() const override { return kTextChooseDesign; }
  const char* designvariable() const override { return "BLK.TBOLT.NAM$"; }
  zcoord_tag reference() override { return p.RefPt(); }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int mode, zcoord_tag) override {
    // On the nearer row at the pointer's distance from the centre line;
    // Ctrl puts the first bolt on the other side.
    const float dist = std::fabs(pointer.x - p.RefPt().x);
    return (mode & kPlaceMidway) != 0 ? p.MirPosPt(pointer, dist) : p.PosPt(pointer, dist);
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, pos, 0, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    unsigned int n = 0, n2 = 0;
    if (p.Create(doc, view, hints, pos, n, n2) == 0) return std::string();
    return numbered(":BLKUTOOL:TBOLT", "P", n);
  }
  void turn() override {}
  CITBoltParams p;
};

class airholeplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  uint32_t missing() const override { return kTextNeedUpperBoard; }
  int points() const override { return 2; }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int, zcoord_tag) override { return pointer; }
  bool drag(zdoc_tag* doc, zcoord_tag first, zcoord_tag pos, zitem** items, int* valid) override {
    int v = 0;
    const bool built = p.GetDragLines(doc, first, pos, items, v) != 0;
    *valid = v;
    return built;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag first, zcoord_tag pos) override {
    unsigned int pushernum = 0, uppernum = 0;
    if (p.Create(doc, view, hints, first, pos, pushernum, uppernum) == 0) return std::string();
    if (uppernum > 0) return numbered(":BLKUTOOL:AIRH", "N", uppernum);
    return numbered(":BLKPUSHER:AIRH", "N", pushernum);
  }
  void turn() override {}
  CIBlkAirHParams p;
};

zitem* linecopy(float x0, float y0, float x1, float y1, int16_t rule) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  if (l != nullptr) l->typecode = rule;
  return l;
}

// Strip rules taken into the lower tool from the window of two corners
// (kind false the strip rules, true the merged ones), repeated onto the
// congruent one-ups while the layout repeats.
class striprulesplacer : public CBlankingPlacer {
 public:
  explicit striprulesplacer(bool kind) : kind_(kind) {}
  bool read(zdoc_tag* doc) override { return doc != nullptr; }
  int points() const override { return 2; }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int, zcoord_tag) override { return pointer; }
  bool drag(zdoc_tag*, zcoord_tag first, zcoord_tag pos, zitem** items, int* valid) override {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const float c[5][2] = {{first.x, first.y}, {pos.x, first.y}, {pos.x, pos.y}, {first.x, pos.y}, {first.x, first.y}};
    for (int k = 0; k < 4; ++k) appenditemtail(linecopy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 0), &head, &tail);
    *items = head;
    *valid = 1;
    return head != nullptr;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag first, zcoord_tag pos) override {
    if (!Blk::IncludeStripRulesInBlanking(doc, view, hints, first, pos, repeat, kind_)) return std::string();
    return kind_ ? ":BLKLTOOL:LMER" : ":BLKLTOOL:BSTR";
  }
  void turn() override {}

 private:
  bool kind_;
};

// Grid bars: the first click inside the frame, the second the direction
// (straight across or up); the bar runs through the first point from stop
// to stop (the frame, reference lines or, as the settings say, other bars)
// and may not cross another bar.
class gridbarplacer : public CBlankingPlacer {
 public:
  bool read(zdoc_tag* doc) override { return p.ReadParams(doc) != 0 && p.ParamsOK() != 0; }
  int points() const override { return 2; }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int, zcoord_tag) override { return pointer; }
  // Straight across or straight up, whichever the pointer is nearer.
  static float direction(zcoord_tag first, zcoord_tag pos) {
    const float dx = pos.x - first.x, dy = pos.y - first.y;
    if (std::fabs(dx) >= std::fabs(dy)) return dx >= 0 ? 0.0f : 180.0f;
    return dy >= 0 ? 90.0f : 270.0f;
  }
  bool drag(zdoc_tag* doc, zcoord_tag first, zcoord_tag pos, zitem** items, int* valid) override {
    // The bar as it would be made; where it cannot be, the line from the
    // stop nearest the first point to the pointer, dotted.
    *items = trial(doc, first, pos);
    *valid = *items != nullptr ? 1 : 0;
    if (*items != nullptr) return true;
    const float a = direction(first, pos) * 0.01745329f;
    const float along = (pos.x - first.x) * std::cos(a) + (pos.y - first.y) * std::sin(a);
    const zcoord_tag end{first.x + along * std::cos(a), first.y + along * std::sin(a)};
    zcoord_tag stop = first;
    if (p.GetClosestPtOnFrameAtAng(doc, first, direction(first, pos), stop) == 0) stop = first;
    *items = linecopy(stop.x, stop.y, end.x, end.y, 0);
    return *items != nullptr;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag first, zcoord_tag pos) override {
    zitem* copies = trial(doc, first, pos);
    if (copies == nullptr) return std::string();
    int created = 0;
    zitemtree* grid = GetOrCreateSection(doc, ":BLKFRAME:GRID", 0, &created);
    if (grid == nullptr) {
      idelitemlist(&copies);
      return std::string();
    }
    const int n = lastitemnum(grid) + 1;
    if (blkplacing::insertnamed(doc, view, hints, grid, "B", n, copies, 0) == nullptr) return std::string();
    return numbered(":BLKFRAME:GRID", "B", static_cast<unsigned int>(n));
  }
  // The lines of the bar through the first point in the direction, trimmed
  // to its stops in the scratch section, where it is tested against the
  // bars there are; none when it may not stand.
  zitem* trial(zdoc_tag* doc, zcoord_tag first, zcoord_tag pos) {
    if (doc == nullptr || !p.IsPtInsideFrame(first)) return nullptr;
    const float a = direction(first, pos) * 0.01745329f;
    char scratch[kBlkPathSize] = ":BLKFRAME:TMP";
    if (CreateCleanSection(doc, &scratch) == 0) return nullptr;
    int created = 0;
    zitemtree* bar = GetOrCreateSection(doc, ":BLKFRAME:TMP:BAR", 0, &created);
    if (bar == nullptr) return nullptr;
    zitem* line = linecopy(first.x, first.y, first.x + std::cos(a), first.y + std::sin(a), 0);
    static_cast<zitemhdr*>(line)->itemnum = 100;
    additemnode(doc, line, bar, nullptr);
    // The scratch bar is no part of any step: nothing of it is recorded.
    char path[kBlkPathSize] = ":BLKFRAME:TMP:BAR";
    TrimExtendGridBar(doc, nullptr, nullptr, path);
    std::strcpy(path, ":BLKFRAME:TMP:BAR");
    // A bar that found no stop at either end would stand free: none.
    const float reach = std::fmax(bar->extent.xmax - bar->extent.xmin, bar->extent.ymax - bar->extent.ymin);
    zitem* copies = nullptr;
    if (reach > 1.01f && IsGridBarValid(doc, path) != 0) {
      zitem* all = nullptr;
      gettreeitems(bar, &all);
      copies = CopyLineItems(all);
    }
    CreateCleanSection(doc, &scratch);
    clearmsg();
    return copies;
  }
  void turn() override {}
  CIBlkGridParams p;
};

// Contour lines moved across by hand: the first click takes the line of a
// blank hole (or pusher edge) nearest it, Shift-clicks on lines of the same
// contour grow the range that moves, and a click sets how far it moves.
class contourplacer : public CBlankingPlacer {
 public:
  explicit contourplacer(int pusher) : p(pusher) {}
  bool read(zdoc_tag* doc) override {
    zitemtree* contours = FindSectionByPath(doc, section());
    clearmsg();
    return contours != nullptr && lastitemnum(contours) > 0 && p.ReadParams(doc) != 0 && p.ParamsOK() != 0;
  }
  uint32_t missing() const override { return kTextNeedContour; }
  int points() const override { return 2; }
  zcoord_tag position(zdoc_tag*, zcoord_tag pointer, int, zcoord_tag) override { return pointer; }
  bool takefirst(zdoc_tag* doc, zcoord_tag at) override {
    short n = 0;
    if (!nearestline(doc, at, nullptr, &n)) return false;
    lo_ = hi_ = n;
    return true;
  }
  bool extend(zdoc_tag* doc, zcoord_tag at, uint32_t flags) override {
    if ((flags & qb::kModShift) == 0) return false;
    short n = 0;
    if (!nearestline(doc, at, path_, &n)) return true;
    p.AddToRange(doc, path_, lo_, n, lo_, hi_);
    clearmsg();
    return true;
  }
  bool drag(zdoc_tag* doc, zcoord_tag, zcoord_tag pos, zitem** items, int* valid) override {
    *items = p.GetDragLines(doc, across_, distance(pos), lo_, hi_, path_, static_cast<short>(p.AdjustRuleType()));
    *valid = *items != nullptr ? 1 : 0;
    clearmsg();
    return *items != nullptr;
  }
  std::string create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag, zcoord_tag pos) override {
    const int done = p.AdjustOffsetAtLine(doc, view, hints, across_, distance(pos), lo_, hi_, path_, p.IsPusherContour());
    clearmsg();
    return done != 0 ? std::string(path_) : std::string();
  }
  void turn() override {}
  CIAdjustContourParams p;

 private:
  const char* section() { return p.IsPusherContour() ? ":BLKPUSHER:PUSH" : ":BLKLTOOL:LHOLE"; }
  // How far the pointer lies across the line taken first.
  float distance(zcoord_tag pos) const {
    const float a = across_ * 0.01745329f;
    return (pos.x - mid_.x) * std::cos(a) + (pos.y - mid_.y) * std::sin(a);
  }
  // The contour line nearest the point among the contours (only that of
  // the contour at within when given); its number, and with the first
  // pick the contour's path, its direction across and its middle.
  bool nearestline(zdoc_tag* doc, zcoord_tag at, const char* within, short* number) {
    zitemtree* contours = FindSectionByPath(doc, section());
    if (contours == nullptr) return false;
    float best = 1e10f;
    const zitem* found = nullptr;
    char foundpath[kBlkPathSize] = {};
    foreachsectionentry(contours, [&](zitemtree* sub) {
      if (sub->kind == TREE_LEAF || sub->header == nullptr) return;
      char name[11];
      std::memcpy(name, sub->header->name, 10);
      name[10] = '\0';
      for (int k = 9; k >= 0 && name[k] == ' '; --k) name[k] = '\0';
      char path[kBlkPathSize];
      std::snprintf(path, sizeof path, "%s:%s", section(), name);
      if (within != nullptr && std::strcmp(path, within) != 0) return;
      foreachsectionentry(sub, [&](zitemtree* leaf) {
        if (leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_LINE) return;
        zitem* one = icopyitem_impl(leaf->item);
        zcoord_tag near{};
        float position = 0;
        if (one != nullptr && nearestlinepos(one, at, &near, &position) != nullptr) {
          const float d = std::hypot(near.x - at.x, near.y - at.y);
          if (d < best) {
            best = d;
            found = leaf->item;
            std::memcpy(foundpath, path, sizeof path);
          }
        }
        ideleteitem_impl(&one);
      });
    });
    clearmsg();
    if (found == nullptr) return false;
    *number = static_cast<short>(static_cast<const zitemhdr*>(found)->itemnum);
    if (within == nullptr) {
      std::memcpy(path_, foundpath, sizeof path_);
      const auto* line = static_cast<const zlineitem*>(found);
      across_ = std::atan2(line->geom.endy - line->geom.starty, line->geom.endx - line->geom.startx) / 0.01745329f - 90;
      mid_ = {(line->geom.startx + line->geom.endx) / 2, (line->geom.starty + line->geom.endy) / 2};
    }
    return true;
  }

  char path_[kBlkPathSize] = {};
  short lo_ = 0, hi_ = 0;
  float across_ = 0;
  zcoord_tag mid_{};
};

std::unique_ptr<CBlankingPlacer> makeplacer(int id) {
  switch (id) {
    case qb::cmd::kBlkPlaceSupportBar: return std::make_unique<sbarplacer>();
    case qb::cmd::kBlkPlaceSword: return std::make_unique<swordplacer>();
    case qb::cmd::kBlkPlacePhotocell: return std::make_unique<pcellplacer>();
    case qb::cmd::kBlkPlaceHardware: return std::make_unique<hardwareplacer>();
    case qb::cmd::kBlkPlaceJogger: return std::make_unique<joggerplacer>();
    case qb::cmd::kBlkPlaceStandOffPin: return std::make_unique<standoffplacer>();
    case qb::cmd::kBlkPlacePresser: return std::make_unique<presserplacer>();
    case qb::cmd::kBlkPlaceTBolt: return std::make_unique<tboltplacer>();
    case qb::cmd::kBlkPlaceAirHole: return std::make_unique<airholeplacer>();
    case qb::cmd::kBlkIncludeStripRules: return std::make_unique<striprulesplacer>(false);
    case qb::cmd::kBlkIncludeMergeRules: return std::make_unique<striprulesplacer>(true);
    case qb::cmd::kBlkPlaceGridBar: return std::make_unique<gridbarplacer>();
    case qb::cmd::kBlkAdjustBlankHole: return std::make_unique<contourplacer>(0);
    case qb::cmd::kBlkAdjustPusherEdge: return std::make_unique<contourplacer>(1);
    default: return nullptr;
  }
}

}  // namespace

CBlankingPlaceTool::CBlankingPlaceTool(int id, std::unique_ptr<CBlankingPlacer> placer)
    : CDragTool(id, 0), placer_(std::move(placer)) {}

CBlankingPlaceTool::~CBlankingPlaceTool() { freelines(); }

bool CBlankingPlaceTool::Initialize() { return true; }

// Every start and every choice of the command again reads the settings
// anew (the frame, boards or design may have come since).
void CBlankingPlaceTool::Restart() {
  CDragTool::Restart();
  freelines();
  status_.clear();
  readsettings();
  ShowStatusPrompt();
}

void CBlankingPlaceTool::readsettings() {
  ready_ = false;
  havefirst_ = false;
  haslast_ = false;
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  ready_ = placer_->read(doc);
  // A part taken from a library asks for its design once.
  if (!ready_ && placer_->missing() == kTextChooseDesign && placer_->designvariable() != nullptr && choosedesign(doc))
    ready_ = placer_->read(doc);
  clearmsg();
  if (!ready_) {
    const uint32_t why = placer_->missing();
    tellbox(why == kTextChooseDesign ? formatted(kTextNoDesign, commandname(GetId())) : text(why));
  }
}

bool CBlankingPlaceTool::HasRubberBand() { return ready_ && (placer_->points() == 1 || havefirst_); }

void CBlankingPlaceTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (!status_.empty()) return view->SetFrameText(status_, 0);
  view->SetFrameText(havefirst_ ? text(kTextSecondPoint) : commandprompt(GetId()), 0);
}

void CBlankingPlaceTool::DrawRubberBand(qb::DeviceContext* dc) {
  // Drawn anew at the pointer; an erase draws what was drawn.
  if (!drawn_) rebuild(world_, mouseflags_);
  if (lines_ == nullptr || window_ == nullptr) return;
  SelectRubberBandPen(dc, valid_ ? 0 : 2);
  DrawItemList(dc, window_, lines_);
  RestoreBlackPen(dc);
}

void CBlankingPlaceTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (window_ == nullptr || !ready_) return;
  EraseRubberBand();
  const CCoord at = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  Place(at.ToCore(), flags);
  OnMouseMove(view, flags, x, y);
}

void CBlankingPlaceTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeySpace) {
    EraseRubberBand();
    placer_->turn();
    RepeatLastMove();
    return;
  }
  if (key == qb::kKeyEscape && havefirst_) {
    EraseRubberBand();
    havefirst_ = false;
    RepeatLastMove();
    return;
  }
  CDragTool::OnKeyDown(view, key, repeat, flags);
}

bool CBlankingPlaceTool::Place(zcoord_tag at, uint32_t flags) {
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr || !ready_) return false;
  const zcoord_tag pos = positionfor(doc, at, flags);
  if (placer_->points() == 2 && !havefirst_) {
    if (!placer_->takefirst(doc, pos)) {
      status_ = formatted(kTextNotPlaced, commandname(GetId()));
      ShowStatusPrompt();
      return false;
    }
    first_ = pos;
    havefirst_ = true;
    status_.clear();
    ShowStatusPrompt();
    return false;
  }
  if (placer_->extend(doc, pos, flags)) return false;
  std::string placed;
  // Where the drag lines say the part may not go, the click changes
  // nothing (no empty step is left to undo).
  rebuild(CCoord(at), flags);
  if (lines_ != nullptr && valid_) {
    blankingstep step(view);
    placed = placer_->create(doc, view->GetZView(), step.hints(), first_, pos);
  }
  freelines();
  havefirst_ = false;
  if (placed.empty()) {
    status_ = formatted(kTextNotPlaced, commandname(GetId()));
  } else {
    status_ = formatted(kTextPlaced, placed);
    last_ = pos;
    haslast_ = true;
  }
  lastplaced_ = placed;
  // The settings read again: the part placed is now in the way of the next.
  placer_->read(doc);
  clearmsg();
  ShowStatusPrompt();
  return !placed.empty();
}

const zitem* CBlankingPlaceTool::LinesAt(zcoord_tag at, uint32_t flags, bool* valid) {
  rebuild(CCoord(at), flags);
  if (valid != nullptr) *valid = valid_;
  return lines_;
}

float CBlankingPlaceTool::Angle() const { return placer_->angle; }

CMfgView* CBlankingPlaceTool::mfgview() const { return dynamic_cast<CMfgView*>(GetKMView()); }

void CBlankingPlaceTool::freelines() {
  if (lines_ != nullptr) idelitemlist(&lines_);
  lines_ = nullptr;
}

zcoord_tag CBlankingPlaceTool::positionfor(zdoc_tag* doc, zcoord_tag at, uint32_t flags) {
  int mode = kPlaceFree;
  if ((flags & qb::kModControl) != 0) mode |= kPlaceMidway;
  if ((flags & qb::kModShift) != 0) mode |= kPlaceAligned;
  placer_->tolerance = std::fmax(SnapTolerance(), 0.01f) * 4;
  CMfgView* view = mfgview();
  CKMDoc* layout = view != nullptr ? view->GetDocument() : nullptr;
  placer_->repeat = layout != nullptr ? layout->GetAutoRepeatCount() : 0;
  const zcoord_tag last = haslast_ ? last_ : placer_->reference();
  return placer_->position(doc, at, mode, last);
}

void CBlankingPlaceTool::rebuild(CCoord at, uint32_t flags) {
  freelines();
  valid_ = false;
  CMfgView* view = mfgview();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr || !ready_) return;
  const zcoord_tag pos = positionfor(doc, at.ToCore(), flags);
  int valid = 0;
  zitem* items = nullptr;
  if (placer_->drag(doc, first_, pos, &items, &valid)) lines_ = items;
  else if (items != nullptr) idelitemlist(&items);
  valid_ = valid != 0;
  clearmsg();
}

bool CBlankingPlaceTool::choosedesign(zdoc_tag* doc) {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return false;
  PromptFileCall call;
  call.open = true;
  call.title = formatted(kTextChooseDesign, commandname(GetId()));
  call.codes = {15, 3};
  std::string path;
  int type = 0;
  if (!app->PromptFileName(&path, &type, call) || path.empty()) return false;
  std::string bytes = qb::fromutf8(path);
  if (bytes.size() >= static_cast<size_t>(kBlkTextSize)) return false;
  char value[kBlkTextSize] = {};
  std::memcpy(value, bytes.data(), bytes.size());
  const bool stored = blksettext(doc, placer_->designvariable(), value);
  clearmsg();
  return stored;
}

namespace {

// ---------------------------------------------------------------- commands

// What a command that builds a whole part of the tool answers: the text to
// tell, empty when all went well.
std::string rebuildframe(CMfgView* view) {
  zdoc_tag* doc = view->GetZDoc();
  int result = 0;
  {
    blankingstep step(view);
    result = RebuildFrame(doc, view->GetZView(), step.hints());
  }
  if (result == -1 || result == -3) return text(kTextNoLayout);
  if (result == 0) {
    // Built all the same: the status bar says it does not fit the machine.
    view->SetFrameText(text(kTextFrameMisfit), 0);
  }
  return std::string();
}

template <class Params>
std::string recalc(CMfgView* view, int id, Params& params) {
  zdoc_tag* doc = view->GetZDoc();
  if (params.ReadParams(doc) == 0) {
    clearmsg();
    return formatted(kTextFailed, commandname(id));
  }
  int result = 0;
  {
    blankingstep step(view);
    result = params.RecalcAll(doc, view->GetZView(), step.hints());
  }
  return result != 0 ? std::string() : text(kTextNeedContour);
}

std::string runcommand(CMfgView* view, int id) {
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zview = view->GetZView();
  switch (id) {
    case qb::cmd::kBlkRebuildFrame:
      return rebuildframe(view);
    case qb::cmd::kBlkLowerBoard:
    case qb::cmd::kBlkUpperBoard: {
      int result = 0;
      {
        blankingstep step(view);
        result = id == qb::cmd::kBlkLowerBoard ? MakeLowerBlkBoardEdge(doc, zview, step.hints())
                                               : MakeUpperBlkBoardEdge(doc, zview, step.hints());
      }
      if (result == -3) return text(kTextNoLayout);
      if (result < 0) return text(kTextNeedFrame);
      if (result == 0) view->SetFrameText(text(kTextFrameMisfit), 0);
      return std::string();
    }
    case qb::cmd::kBlkComboHoles: {
      blankingstep step(view);
      MakeBlkComboHole(doc, zview, step.hints());
      return std::string();
    }
    case qb::cmd::kBlkDesignContours: {
      int result = 0;
      {
        blankingstep step(view);
        result = MakeDesignContours(doc, zview, step.hints());
      }
      return result != 0 ? std::string() : text(kTextNeedContour);
    }
    case qb::cmd::kBlkBlankHoles: {
      CIBlkHoleParams params;
      std::string told = recalc(view, id, params);
      // Loops that form otherwise with the second knife, or only with the
      // strip rules taken in, are worth a word on the status bar.
      if (told.empty() && (params.AreThereAnyK2KBlanks(doc) != 0 ||
                           params.AreThereDoubleKnifeBlanksConnectedByIncludedStrip(doc) != 0))
        view->SetFrameText(text(kTextSecondLoopForm), 0);
      clearmsg();
      return told;
    }
    case qb::cmd::kBlkPusherEdges: {
      CIPushEdgeParams params;
      return recalc(view, id, params);
    }
    case qb::cmd::kBlkPusherAirHoles:
    case qb::cmd::kBlkUpperAirHoles: {
      CIPushAirHParams params(id == qb::cmd::kBlkUpperAirHoles ? 1 : 0);
      return recalc(view, id, params);
    }
    case qb::cmd::kBlkPusherPins: {
      const int pushers = CalcNumberOfPushers(doc);
      if (pushers <= 0) return text(kTextNeedPusher);
      CKMDoc* layout = view->GetDocument();
      const int repeat = layout != nullptr ? layout->GetAutoRepeatCount() : 0;
      blankingstep step(view);
      std::vector<bool> done(static_cast<size_t>(pushers) + 1, false);
      for (int n = 1; n <= pushers; ++n) {
        if (done[static_cast<size_t>(n)]) continue;
        AddStandOffPins(doc, zview, step.hints(), n);
        if (repeat <= 0) continue;
        // While the layout repeats, a pusher's pins go onto the pushers
        // congruent with it, which then need none of their own.
        char parent[kBlkPathSize] = ":BLKPUSHER:PUSH";
        char name[16];
        std::snprintf(name, sizeof name, "N%d", n);
        zblkconginst* sisters = nullptr;
        if (FindCongruentSisters(doc, repeat, parent, name, &sisters) == 1 && sisters != nullptr) {
          for (const char* tool : {":BLKPUSHER", ":BLKUTOOL"}) {
            char source[kBlkPathSize], into[kBlkPathSize];
            std::snprintf(source, sizeof source, "%s:SOP:N%d", tool, n);
            std::snprintf(into, sizeof into, "%s:SOP:N%%d", tool);
            if (FindSectionByPath(doc, source) != nullptr)
              CopyToOnCongList(doc, zview, step.hints(), source, into, &sisters, 1, 0);
          }
          for (const zblkconginst* s = sisters; s != nullptr; s = s->next)
            if (s->number > n && s->number <= pushers) done[static_cast<size_t>(s->number)] = true;
        }
        FreeCongList(&sisters);
        clearmsg();
      }
      return std::string();
    }
    case qb::cmd::kBlkClearStripRules:
    case qb::cmd::kBlkClearMergeRules: {
      blankingstep step(view);
      Blk::ClearAllIncludeStripRulesInBlanking(doc, zview, step.hints(), id == qb::cmd::kBlkClearMergeRules);
      return std::string();
    }
    case qb::cmd::kBlkShowStripRules:
    case qb::cmd::kBlkHideStripRules: {
      blankingstep step(view);
      Blk::ShowStripRulesIncludedForBlanking(doc, id == qb::cmd::kBlkShowStripRules);
      return std::string();
    }
    case qb::cmd::kBlkReverseGridBar: {
      // The bar drawn last runs the other way; the status bar tells where
      // it now starts and ends and where it would be continued.
      zitemtree* grid = FindSectionByPath(doc, ":BLKFRAME:GRID");
      if (grid == nullptr || lastitemnum(grid) <= 0) return text(kTextNoGridBar);
      char path[kBlkPathSize];
      const int last = lastitemnum(grid);
      zitemtree* bar = nullptr;
      foreachsectionentry(grid, [&](zitemtree* n) {
        if (n->header != nullptr && n->firstnum == last) bar = n;
      });
      if (bar == nullptr) return text(kTextNoGridBar);
      char name[11];
      std::memcpy(name, bar->header->name, 10);
      name[10] = '\0';
      for (int k = 9; k >= 0 && name[k] == ' '; --k) name[k] = '\0';
      std::snprintf(path, sizeof path, ":BLKFRAME:GRID:%s", name);
      int result = 0;
      {
        blankingstep step(view);
        result = ReverseGridBar(doc, zview, step.hints(), path);
      }
      if (result == 0) return formatted(kTextFailed, commandname(id));
      zitemtree* now = FindSectionByPath(doc, ":BLKFRAME:GRID");
      const int newest = now != nullptr ? lastitemnum(now) : 0;
      zcoord_tag start{}, end{};
      char reference[kBlkPathSize + 40] = {};
      std::snprintf(path, sizeof path, ":BLKFRAME:GRID:%s", name);
      if (GetGridBarStart(doc, path, &start) != 0 && GetGridBarEnd(doc, path, &end) != 0 &&
          GetGridBarRestartInfo(doc, path, static_cast<short>(newest), &start, &end, reference) != 0) {
        char told[kBlkPathSize + 160];
        std::snprintf(told, sizeof told, "%s %.2f,%.2f - %.2f,%.2f", reference, start.x, start.y, end.x, end.y);
        view->SetFrameText(qb::toutf8(told), 0);
      }
      clearmsg();
      return std::string();
    }
    default:
      return std::string();
  }
}

}  // namespace

std::unique_ptr<CTool> CreateBlankingTool(int id) {
  std::unique_ptr<CBlankingPlacer> placer = makeplacer(id);
  if (placer == nullptr) return nullptr;
  return std::make_unique<CBlankingPlaceTool>(static_cast<int>(id), std::move(placer));
}

void RunBlankingCommand(CMfgView* view, int id) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  if (makeplacer(id) != nullptr) {
    view->SelectTool(id);
    return;
  }
  framechangeguard = true;
  const std::string told = runcommand(view, id);
  framechangeguard = false;
  clearmsg();
  if (!told.empty()) tellbox(told);
  else if (id != qb::cmd::kBlkRebuildFrame || BlankingFrameFits(view->GetZDoc()))
    view->SetFrameText(formatted(kTextDone, commandname(id)), 1);
}

bool BlankingFrameFits(zdoc_tag* doc) {
  zsize_tag inner{}, layout{};
  if (doc == nullptr || GetBlankingFrameInnerDim(doc, &inner) != 1 || GetLayoutSize(doc, &layout) == 0) {
    clearmsg();
    return true;
  }
  // The inner opening stands off the layout by the frame's margins.
  const float expected[4] = {layout.xmin - blkFrameLeft(doc), layout.xmax + blkFrameRight(doc),
                             layout.ymin - blkFrameBottom(doc), layout.ymax + blkFrameTop(doc)};
  const float found[4] = {inner.xmin, inner.xmax, inner.ymin, inner.ymax};
  clearmsg();
  for (int i = 0; i < 4; ++i)
    if (std::fabs(expected[i] - found[i]) > 0.01f) return false;
  return true;
}

bool KeepBlankingFrame(CMfgDoc* doc) {
  if (doc == nullptr || framechangeguard) return false;
  auto* view = dynamic_cast<CMfgView*>(doc->GetActiveKMView());
  zdoc_tag* z = view != nullptr ? view->GetZDoc() : nullptr;
  if (z == nullptr) return false;
  // Not inside another edit's step, and not after an undo or redo: a step
  // of its own there would end that edit early or drop the steps waiting
  // to be redone (and undoing the rebuild would only bring it back).
  if (z->undo.stepopen != 0 || z->undo.redolist != nullptr || z->undo.redorunning != 0) return false;
  if (BlankingFrameFits(z)) return false;
  framechangeguard = true;
  rebuildframe(view);
  framechangeguard = false;
  clearmsg();
  return true;
}

void InstallBlankingTools() {
  SetMfgToolMaker(CreateBlankingTool);
  for (uint32_t id = qb::cmd::kBlkRebuildFrame; id <= qb::cmd::kBlkAdjustPusherEdge; ++id)
    SetMfgViewCommand(id, [id](CMfgView* view) { RunBlankingCommand(view, static_cast<int>(id)); });
  SetMfgChangeListener([](CMfgDoc* doc) { KeepBlankingFrame(doc); });
}

void RemoveBlankingTools() {
  SetMfgToolMaker(nullptr);
  for (uint32_t id = qb::cmd::kBlkRebuildFrame; id <= qb::cmd::kBlkAdjustPusherEdge; ++id) SetMfgViewCommand(id, nullptr);
  SetMfgChangeListener(nullptr);
}
