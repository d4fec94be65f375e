// What the manufacturing view selects besides items: a mask of element
// kinds, the selection of manufacturing elements with its delete, repeat
// and paint operations, and the type filter of Edit > Selection mask.
#pragma once

#include "mfg/frontend/outputtools.h"

#include <memory>
#include <string>
#include <vector>

#include "app/mfgview.h"


struct zselitemref;
struct zitem;
class CKMPlotHint;
class CMfgView;
class CGWnd;
namespace qb {
class DeviceContext;
}

// A manufacturing element of the view's selection (a rule path, a female
// hole, a blanking grid element), known here by what the selection asks
// of it.
class CMfgElement {
 public:
  virtual ~CMfgElement() = default;
  // A new list of the element's item references (the caller frees it), with
  // their count.
  virtual zselitemref* ItemRefs(int* count) = 0;
  virtual void Delete(CKMPlotHint* hint) = 0;
  virtual int Kind() const = 0;
  virtual void Paint(CGWnd* window, qb::DeviceContext* dc) = 0;
  virtual void PaintOverlay(CGWnd* window, qb::DeviceContext* dc) = 0;
  // The items of a rule path, whose hints join its own (null otherwise).
  virtual zitem* PathItems() { return nullptr; }
  // Holes go after everything they were cut for.
  virtual bool IsFemaleHole() const { return false; }
  // A rule path's item number, -1 for every other element.
  virtual int RulePathNumber() const { return -1; }
  // What the element itself shows joins the hint.
  virtual void AddToHint(CKMPlotHint* hint) { (void)hint; }
};

// A bar of the blanking grid: its bar is the grid section "<name>:IN".
class CBlkGridElement : public CMfgElement {
 public:
  virtual std::string GridBarName() const = 0;
  // Nonzero when the bar was repeated by the value.
  virtual int Repeat(CKMPlotHint* hint, int value) = 0;
};

// A contiguous range of element kinds, each with its flag.
class CMfgSelMask {
 public:
  CMfgSelMask(int first, int last);
  virtual ~CMfgSelMask() = default;
  virtual int Accepts(const CMfgElement* element) const;
  int AcceptsKind(int kind) const;
  bool IsExactly(int kind) const { return count == 1 && kinds.size() == 1 && kinds[0] == kind; }

  int count = 0;
  std::vector<int> kinds;
  std::vector<int> flags;
};

class CMfgElementSelection {
 public:
  explicit CMfgElementSelection(CMfgView* owner) : owner_(owner) {}
  ~CMfgElementSelection();
  CMfgElementSelection(const CMfgElementSelection&) = delete;
  CMfgElementSelection& operator=(const CMfgElementSelection&) = delete;

  int Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  // The selection takes the element (null keeps an empty node).
  void Add(CMfgElement* element);
  // The k-th element that is there, from 0; null when there are fewer.
  CMfgElement* Element(int k) const;
  bool AllOfKind(int kind) const;
  bool AnyOfKind(int kind) const;
  // The references of every element in one list: each later element's in
  // front of those gathered so far.
  zselitemref* CollectRefs() const;
  void Clear();
  void DeleteAll();
  void ClearHints(CKMPlotHint* hint);
  // The selected elements drawn again in every view of the layout.
  void Refresh();
  // The elements the mask accepts (every one without a mask) deleted as
  // one step; the others stay selected.
  void DeleteSelection(const CMfgSelMask* mask = nullptr);
  void Repeat();
  void Paint(CGWnd* window, qb::DeviceContext* dc);
  // 0: nothing started.
  int DragStart(float x, float y, const CMfgSelMask* mask);
  void WindowSelect(float x1, float y1, float x2, float y2);

  // The nodes waiting for reuse, shared by every selection.
  static int FreeNodes();
  static void ReleaseFreeNodes();

 private:
  struct node {
    CMfgElement* element = nullptr;
    node* next = nullptr;
  };
  static node*& freelist();
  // The hints of every element (and of a rule path's items), drawn as
  // selected or not.
  void AddHints(CKMPlotHint* hint, int selected);
  CMfgView* owner_;
  int count_ = 0;
  node* first_ = nullptr;
  node* last_ = nullptr;
};

// The 50 element types of Edit > Selection mask, one flag each.
constexpr int kMfgElementTypes = 50;
// The type filter's dialog over the flags; true when confirmed.
bool EditMfgTypeFilter(CMfgSelMask& filter);

// What a manufacturing view keeps of these: its element selection (empty
// with the view), its type filter (every type on) and how it labels its
// one-ups (mode, size in millimetres, slant in radians).
class CMfgFrontParts : public CMfgViewParts {
 public:
  explicit CMfgFrontParts(CMfgView* view) : selection(view), view_(view) {}
  int ElementCount() const override { return selection.Count(); }
  bool AllElementsOfKind(int kind) const override { return selection.AllOfKind(kind); }
  bool AnyElementOfKind(int kind) const override { return selection.AnyOfKind(kind); }
  bool SequenceToolAvailable(int layer) override;
  void DeleteElements(bool rubbermask) override;
  std::vector<int> CollectRulePaths(CKMPlotHint* hint) override;
  void ClearElements(bool redraw) override;
  void PaintElements(CGWnd* window, qb::DeviceContext* dc) override { selection.Paint(window, dc); }
  void PaintLabels(CGWnd* window, qb::DeviceContext* dc) override;
  bool PickRubberElement(const CCoord& at, float tolerance) override;
  // A pick goes to the selection's drag start under the kind range asked
  // for (the type filter when none); a box to its window selection.
  int PickElements(const CCoord& at, float tolerance, int mode, int maskfirst, int masklast,
                   CKMPlotHint* hint) override;
  int SelectElementsInBox(const CCoord& a, const CCoord& b, float tolerance, int mode, int maskfirst, int masklast,
                          CKMPlotHint* hint) override;
  zselitemref* CollectElementRefs() override { return selection.CollectRefs(); }
  void SwitchRubberGroup(const zselitemref* ref) override;
  int RepeatGridBars(const std::function<int(float)>& valuefor, CKMPlotHint* hint) override;
  void RefreshElements() override { selection.Refresh(); }
  CMfgElementSelection selection;
  CMfgSelMask typefilter{0, kMfgElementTypes - 1};
  int16_t labelmode = 0;
  float labelsize = 5.08f;
  float labelslant = 0.0f;
  // The temporary output as this view shows it: drawn alone, and the
  // layers it drew before; what the output and mark dialogs asked last.
  bool outputshown = false;
  std::vector<int32_t> layersbeforeoutput;
  OutputRequest lastoutput;
  int markshape = 0;
  float marksize = 10.0f;
  float markgap = 2.0f;
  float markmargin = 10.0f;
  int markrule = 1;
  // What the rule path dialog mapped each rule to last (path types by
  // their names, code page 936), and whether the alternate types were on.
  struct RulePathChoice {
    int16_t code = 0;
    std::string name;
    int16_t pointage = 0;
    uint8_t subtype = 0;
    std::string primary, alternate;
    float angle = 45.0f;
  };
  std::vector<RulePathChoice> rulepathchoices;
  bool rulepathalternate = true;

 private:
  CMfgView* view_;
};
// The view's parts, made on first use.
CMfgFrontParts* MfgFrontParts(CMfgView* view);
