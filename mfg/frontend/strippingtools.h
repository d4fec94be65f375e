// The stripping tools of a layout's window: the order of the one-ups (by
// hand, or from a start corner), the order of a layer's members, the even
// chop rules, the strip rule dragged sideways and the mounting bar. Each
// tool drives its core tool object as the user clicks; the sequence tools
// show the numbers on the picture while they are current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/viewtools.h"
#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

class CTool;
class CMfgView;
class CISequence;
class CISequenceOneups;
class CIEvenChop;
class CIDragStrip;
struct zdoc_tag;
struct zitem;

// The one-ups put in order: by hand, each click giving the one-up under the
// pointer the next place (the first click the first place, Shift the place
// it holds); or, the automatic kind, the click's corner of the layout
// starting rows (Shift columns, Ctrl turning at each row or column). The
// numbers stay on the picture while the tool is current; the picks of one
// sequence are one undo step.
class CStripOneupSequenceTool : public CTool {
 public:
  CStripOneupSequenceTool(int id, bool automatic);
  ~CStripOneupSequenceTool() override;
  bool Start(CCadView* view) override;
  void OnActivate() override;
  void Restart() override;
  void Stop() override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnPaint(CGWnd* window, qb::DeviceContext* dc) override;

  // A click at the world point with the keys of the flags: true when the
  // order changed.
  bool Click(zcoord_tag at, uint32_t flags);
  // The sequence under way ends (its undo step closes).
  void EndSequence();
  // The corner (1 bottom left .. 4 top right) and pattern a click at the
  // point with the flags chooses on the layout's box.
  static void CornerPattern(const zsize_tag& box, zcoord_tag at, uint32_t flags, int* corner, int* pattern);

 private:
  CMfgView* mfgview() const;
  void changed();
  bool automatic_;
  std::unique_ptr<CISequenceOneups> seq_;
  std::string status_;
};

// The members of the current layer put in order (the manual order tool of
// the layout): a click starts a sequence at the member under the pointer,
// each further click gives the next number, Shift continues from the
// member's own number; the automatic order replaces it all. Ctrl-clicks
// choose members, G groups them, U dissolves the chosen groups, R reverses
// the chosen run (or the whole group), a double click enters the group
// under the pointer and Backspace leaves it. The numbers and the links
// between members stay on the picture.
class CStripSequenceTool : public CTool {
 public:
  explicit CStripSequenceTool(int id);
  ~CStripSequenceTool() override;
  bool Start(CCadView* view) override;
  void OnActivate() override;
  void Restart() override;
  void Stop() override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnPaint(CGWnd* window, qb::DeviceContext* dc) override;

  bool Click(zcoord_tag at, uint32_t flags);
  // The automatic order of the current group; false without one.
  bool AutoOrder();
  // A key of the tool: true when it changed the order or the group.
  bool Key(uint32_t key);
  bool EnterAt(zcoord_tag at);
  void EndSequence();
  // The tool's sequence (none before the layer could be ordered).
  CISequence* Sequence() const { return seq_.get(); }

 private:
  CMfgView* mfgview() const;
  bool ready();
  void changed();
  std::unique_ptr<CISequence> seq_;
  // The view's working section before the sequence took it.
  zenviron viewenv_{};
  std::string status_;
};

// Chop rules at even spacing: a click on the first line, then on a second
// line (the rules divide the gap) or at a free point (the rules at the
// spacing up to it). The rules then wait: a digit key sets their number,
// + and - add or take away one at the same spacing, Enter or a click
// stores them as one undo step, Esc drops them.
class CStripEvenChopTool : public CDragTool {
 public:
  explicit CStripEvenChopTool(int id);
  ~CStripEvenChopTool() override;
  bool Initialize() override;
  void Restart() override;
  bool HasRubberBand() override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;

  void SetSpacing(float spacing) { spacing_ = spacing; }
  float Spacing() const { return spacing_; }
  bool Click(zcoord_tag at);
  bool Key(uint32_t key);
  // The rules waiting to be stored (the tool keeps them).
  const zitem* Waiting() const { return waiting_; }
  int Count() const;
  const zitem* LinesAt(zcoord_tag at);

 private:
  CMfgView* mfgview() const;
  bool askspacing();
  void store();
  void freelines();
  float tolerance() const;
  std::unique_ptr<CIEvenChop> chop_;
  float spacing_ = 0;
  zitem* lines_ = nullptr;
  zitem* waiting_ = nullptr;
  std::string status_;
};

// One strip rule dragged sideways: a click picks it, the rule follows the
// pointer as it would be rebuilt there (snapping to parallel strip rules),
// a second click stores it there in one undo step (Ctrl keeps the old rule
// as well), Esc lets it go.
class CStripDragTool : public CDragTool {
 public:
  explicit CStripDragTool(int id);
  ~CStripDragTool() override;
  bool Initialize() override { return true; }
  void Restart() override;
  bool HasRubberBand() override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;

  bool Click(zcoord_tag at, uint32_t flags);
  bool Picked() const { return picked_; }
  const zitem* LinesAt(zcoord_tag at);

 private:
  CMfgView* mfgview() const;
  float tolerance() const;
  void freelines();
  std::unique_ptr<CIDragStrip> drag_;
  bool picked_ = false;
  zitem* lines_ = nullptr;
  std::string status_;
};

// The mounting bar at the height clicked: strip rules through the waste it
// crosses and the bar line kept with the female board, in one undo step.
class CStripMountingBarTool : public CTool {
 public:
  explicit CStripMountingBarTool(int id) : CTool(id, 0) {}
  bool Start(CCadView* view) override;
  void OnActivate() override { ShowStatusPrompt(); }
  void Restart() override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  bool Click(zcoord_tag at);

 private:
  CMfgView* mfgview() const;
  std::string status_;
};

// The point text the mounting bar is given for a world point of a layout
// (document units).
std::string MountingBarPointText(zdoc_tag* doc, zcoord_tag at);

// The tool of a stripping command (or of the layout's manual order); null
// for other ids.
std::unique_ptr<CTool> CreateStrippingTool(int id);
// The stripping elements of the view's selection repeated onto the
// congruent one-ups (one undo step), or their copies there selected: the
// export's answer (-1 when the selection holds anything else).
int RepeatStrippingElements(CMfgView* view, bool select);
// A stripping command of the view: the tools become current, the automatic
// order runs on the manual order tool (made current for it).
void RunStrippingCommand(CMfgView* view, int id);
void InstallStrippingTools();
void RemoveStrippingTools();
