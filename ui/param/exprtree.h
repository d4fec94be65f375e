// A formula of the core's expression language as a tree of function nodes:
// units choices, cases, steps, minimum and maximum, rounding, number-to-text
// and concatenation. Anything else is one leaf holding its source text, so
// that a formula the tree does not understand is written back unchanged.
//
// The tree is a model of its own; the editor dialog mirrors it into its list
// of items. Nodes know no neighbours: parent, children and siblings are the
// tree's. Texts are UTF-8, as everywhere in the front end.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct zdoc_tag;
struct zview_tag;

// What a node holds.
enum ExprNodeKind : int32_t {
  kExprConcat = 0,
  kExprText = 1,
  kExprTextVar = 2,
  kExprNumText = 3,
  kExprFormat = 4,
  kExprNumber = 5,
  kExprUnits = 6,
  kExprBUnits = 7,
  kExprTUnits = 8,
  kExprCase = 9,
  kExprBCase = 10,
  kExprTCase = 11,
  kExprStep = 13,
  kExprMin = 14,
  kExprMax = 15,
  kExprMinMax = 16,
  kExprRound = 17,
  kExprRoundUp = 18,
  kExprRoundDown = 19,
};

// Where a node stands under its parent.
enum ExprNodeRole : int32_t {
  kRoleRoot = 0,
  kRoleUnits = 1,  // 1..3: UNITS, BUNITS, TUNITS branches
  kRoleIf = 4,     // 4..6: IF branches of CASE, BCASE, TCASE
  kRoleElse = 7,   // 7..9: ELSE branches
  kRoleStepNext = 10,
  kRoleStepFirst = 11,
  kRoleStepOtherwise = 12,
  kRolePart = 13,
  kRoleNumTextValue = 14,
  kRoleNumTextFormat = 15,
  kRoleMinValue = 16,
  kRoleMinLimit = 17,
  kRoleMaxValue = 18,
  kRoleMaxLimit = 19,
  kRoleMinMaxValue = 20,
  kRoleMinMaxLower = 21,
  kRoleMinMaxUpper = 22,
  kRoleRoundValue = 23,
  kRoleRoundStep = 24,
  kRoleRoundUpValue = 25,
  kRoleRoundUpStep = 26,
  kRoleRoundDownValue = 27,
  kRoleRoundDownStep = 28,
};

// The grammar goal of a calculated text.
constexpr int kExprGoalText = 323;
// Formula texts edited in the front end stop here (string 22243).
constexpr size_t kMaxFormulaText = 2000;
// A formula's length as the core counts it: code-page bytes, not the
// edit's UTF-8, so that a Chinese text constant counts two, not three.
size_t FormulaTextLength(const std::string& text);

struct CExprTreeNode {
  int32_t role = 0;
  std::string condition;   // IF condition; "M"/"I" of a units branch; a step branch's upper limit
  std::string stepvar;     // step branch: the variable of its STEP node
  std::string lowerlimit;  // step branch after the first: the limit of the branch before
  int32_t comparison = 0;  // step branch: 1 under a STEPUP ("<=" limits)
  int32_t kind = kExprNumber;
  std::string value;       // source text of a leaf; the variable of a STEP node
  int32_t stepup = 0;      // STEP node: 1 = STEPUP
  int32_t format = 0;      // number format node: 0 default .. 4 sixteenths
  int32_t decimals = 3;
  int32_t trailing = 1;
  // Bracket pairs written around a function node, as the formula had them;
  // a leaf keeps its brackets in its value.
  int32_t brackets = 0;

  void Reset();
  void InitRole(int32_t r, const std::string& cond);
  void InitBranch(int32_t r, const std::string& cond, const std::string& var, const std::string& lower,
                  int32_t cmp);
  void CopyFrom(const CExprTreeNode& other);
  void SetContent(int32_t k, const std::string& v) {
    kind = k;
    value = v;
  }
  void SetFormat(int32_t f, int32_t d, int32_t t);
  void SetStepBounds(const std::string& var, const std::string& lower, int32_t cmp) {
    stepvar = var;
    lowerlimit = lower;
    comparison = cmp;
  }
  void SetCondition(const std::string& cond);
  std::string GetLabel(const std::string& exprname) const;
};

// Items are small handles; kNoItem stands for the invisible root above the
// tree's top items and for "none".
using ExprItem = int32_t;
constexpr ExprItem kNoItem = -1;
// Insertion places besides an item to insert after.
constexpr ExprItem kInsertFirst = -2;
constexpr ExprItem kInsertLast = -3;

class CExprTree {
 public:
  explicit CExprTree(std::string exprname = "") : name_(std::move(exprname)) {}

  // A new item with the node under parent (kNoItem: a top item), after
  // the item given or first or last; kNoItem when the place is not a child
  // of the parent.
  ExprItem InsertItem(ExprItem parent, ExprItem after, const CExprTreeNode& node);
  // The item and its whole subtree go.
  void DeleteItem(ExprItem item);
  void DeleteAll();
  bool Valid(ExprItem item) const;

  ExprItem Root() const { return top_.empty() ? kNoItem : top_.front(); }
  ExprItem Parent(ExprItem item) const;
  const std::vector<ExprItem>& Children(ExprItem item) const;
  ExprItem Child(ExprItem item, size_t index) const;
  ExprItem NextSibling(ExprItem item) const;
  ExprItem PrevSibling(ExprItem item) const;

  CExprTreeNode& Node(ExprItem item) { return items_[static_cast<size_t>(item)].node; }
  const CExprTreeNode& Node(ExprItem item) const { return items_[static_cast<size_t>(item)].node; }
  const std::string& Label(ExprItem item) const { return items_[static_cast<size_t>(item)].label; }
  void Relabel(ExprItem item);
  bool Expanded(ExprItem item) const { return Valid(item) && items_[static_cast<size_t>(item)].expanded; }
  void SetExpanded(ExprItem item, bool on);
  const std::string& Name() const { return name_; }

  // The items in the order a tree control shows them, with their depth.
  void Flatten(std::vector<std::pair<ExprItem, int>>* out) const;

 private:
  struct entry {
    bool used = false;
    bool expanded = false;
    ExprItem parent = kNoItem;
    CExprTreeNode node;
    std::string label;
    std::vector<ExprItem> children;
  };
  std::vector<ExprItem>& kids(ExprItem item) {
    return item == kNoItem ? top_ : items_[static_cast<size_t>(item)].children;
  }
  std::string name_;
  std::vector<entry> items_;
  std::vector<ExprItem> top_;
  std::vector<ExprItem> free_;
};

// Appends the formula text of the item's subtree; 0, or the first error
// met (1..12), the output then holding what was written up to it.
int WriteExprTree(const CExprTree& tree, ExprItem item, std::string& out);

// The document the tree reads and converts in: the one given, else the
// application's; and a step limit's value in a document and view, failed
// set without a message. (exprtreecontext.cpp: the application's doorway.)
zdoc_tag* ExprTreeDocument(zdoc_tag* doc);
float ExprTreeEvalLimit(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed);

// The tree operations of the editor on one tree, in one document and view
// (the application's when none is given): reading a formula, the tree
// commands and the repairs they share. Texts past kMaxFormulaText are the
// caller's to refuse.
class CExprTreeEditor {
 public:
  CExprTreeEditor(zdoc_tag* doc, zview_tag* view, std::string exprname = "")
      : tree_(std::move(exprname)), doc_(doc), view_(view) {}

  CExprTree& Tree() { return tree_; }
  const CExprTree& Tree() const { return tree_; }
  zdoc_tag* Doc() const { return doc_; }
  zview_tag* View() const { return view_; }

  // The subtree of one formula text under parent, the node carrying its
  // role and condition; a text the core's scanner refuses is one numeric
  // value holding the whole text. Returns the new item.
  ExprItem ScanIntoTree(const std::string& text, const CExprTreeNode& node, ExprItem parent);
  // The tree of a whole formula: an empty text is a root text value with
  // an empty value.
  void Load(const std::string& text);
  // The formula of the whole tree ("0" without a root) and the writer's code.
  int Write(std::string* out) const;

  ExprItem CopySubtree(ExprItem source, ExprItem newparent, ExprItem after = kInsertLast);
  // The item after which a step branch with that limit goes; kInsertFirst
  // for the first place.
  ExprItem FindStepInsertPoint(ExprItem step, const std::string& limit);
  void RenumberStepBranches(ExprItem step);
  void RenumberCaseBranches(ExprItem casenode);
  void CollapseIntoChild(ExprItem child, ExprItem parent);

  // ---- the commands; each returns the item to select (kNoItem: nothing done)
  // Units branches around the item. *message: a string id to show (22243,
  // 22208..22211) or 0; a failed conversion keeps its branch unconverted.
  ExprItem InsertUnits(ExprItem item, uint32_t* message, std::string* detail);
  // The value becomes IF/ELSE (numbers) or TCASE (texts).
  ExprItem InsertIf(ExprItem item, const std::string& ifexpr, const std::string& ifvalue,
                    const std::string& elsevalue);
  // A further IF branch before a case branch.
  ExprItem InsertCaseEntry(ExprItem branch, const std::string& ifexpr, const std::string& ifvalue);
  // A further step branch placed by its limit.
  ExprItem InsertStepEntry(ExprItem branch, const std::string& var, const std::string& limit,
                           const std::string& value);
  ExprItem InsertStep(ExprItem item, const std::string& var, const std::string& limit, const std::string& value,
                      const std::string& otherwise);
  // radio 0 MINMAX, 1 MIN, 2 MAX.
  ExprItem InsertMinMax(ExprItem item, int radio);
  // radio 0 ROUND, 1 ROUNDUP, 2 ROUNDDOWN.
  ExprItem InsertRound(ExprItem item, int radio, const std::string& limit);
  // Deletes the item and repairs its parent; *message 22189 for the root.
  ExprItem Delete(ExprItem item, uint32_t* message);
  // A step branch whose limit changed: a new branch in its place by value.
  ExprItem ReplaceStepLimit(ExprItem branch, const std::string& limit);

  // iconvertunits on a formula: direction 1 to metric, 0 to inch. The text
  // stays unconverted on a failure, *message then naming it.
  void ConvertUnitsText(std::string& text, int direction, uint32_t* message, std::string* detail);

 // One scanned expression node (reading's own copy of the core's scan).
  struct scanned;

 private:
  void build(const scanned& s, const CExprTreeNode& node, ExprItem parent, ExprItem* made);
  ExprItem inplace(ExprItem item, const CExprTreeNode& node);
  void copychildren(ExprItem from, ExprItem to);
  float evallimit(const std::string& text, int* failed);

  CExprTree tree_;
  zdoc_tag* doc_;
  zview_tag* view_;
};
