// The expression tree editor "编辑表达式": a calculated text's formula as a
// tree of function nodes, the selected node's values in the panel beside
// it, the formula as text below; and the small dialogs of its commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/controls/valueedit.h"
#include "ui/param/editlogfiledlg.h"
#include "ui/param/exprtree.h"

class CKMDoc;
class CCadView;

// What the editor's owner checks of the texts typed into it.
class CEditExpTreeCustParams {
 public:
  explicit CEditExpTreeCustParams(CKMDoc* doc) : doc_(doc) {}
  virtual ~CEditExpTreeCustParams() = default;
  // Kind codes: 1 a number, step limit or step variable; 3 a condition; 5 a text value.
  virtual bool Validate(const std::string& text, const std::string& name, int kind) = 0;
  zdoc_tag* GetCoreDoc() const;
  zview_tag* GetCoreView() const;
  CCadView* GetActiveView() const;

 protected:
  CKMDoc* doc_;
};

// Calculated texts of a design: every text checked as a text expression,
// the core's message shown for a refused one.
class CDesDocEditTextExpTreeCustParams : public CEditExpTreeCustParams {
 public:
  using CEditExpTreeCustParams::CEditExpTreeCustParams;
  bool Validate(const std::string& text, const std::string& name, int kind) override;
};

// An empty text is valid; one check at a time (a check's message box
// cannot start a second one).
bool ValidateExprText(CEditExpTreeCustParams* cust, const std::string& text, const std::string& name, int kind);

constexpr int kExprKindText = 4;

// The variables a formula of the design can name, sorted: the document's
// own and those of its parametric menus (texts only with textonly).
std::vector<std::string> ListFormulaVariables(zdoc_tag* doc, bool textonly);

class CEditExpTreeDlg : public qb::desk::Dialog {
 public:
  CEditExpTreeDlg(std::string name, std::string text, int kind, CEditExpTreeCustParams* cust, int editword,
                  qb::desk::Window* parent);

  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // The formula: at the start the given one, after OK the written tree.
  const std::string& ExpressionText() const { return text_; }
  const std::string& CurrentExpression() const { return current_; }
  CExprTreeEditor& Editor() { return *editor_; }
  ExprItem Selected() const { return selected_; }
  bool TreeEnabled() const;
  // One step of the decimals' up-down control (up: 1, down: -1).
  void SpinDecimals(int delta);
  bool IsRebuildShown() const;
  bool IsOkShown() const;

  // ---- what the user does (also driven by tests)
  void SelectItem(ExprItem item);
  // Typed into the current expression box.
  void TypeExpression(const std::string& text);
  void Rebuild();
  void SetValueText(const std::string& text);  // edit 1961, then leaving it
  // An edit of the panel left (1961 value, 1963 text, 1020 limit, 2161 step
  // variable): its text checked and taken into the selected node.
  void EditLeft(uint32_t id);
  // The number format node's format, decimals (0 to 5) and trailing zeros;
  // -1 keeps one.
  void SetFormat(int format, int decimals, int trailing);
  // The command buttons; each opens its small dialog where it has one.
  void InsertUnits();
  void InsertIf();
  void InsertStatement();
  void InsertStep();
  void InsertMinMax();
  void InsertRound();
  void Delete();

  // 0, a writer's code, or 13 for a text too long.
  int UpdateExpression();
  void UpdateNodePanel();

 private:
  void filltree();
  void refresh();
  // The pending panel edit taken into the node; the item that now stands
  // for it (a step branch with a new limit is a new item).
  ExprItem commitpending(ExprItem leaving);
  CExprEdit* expredit(uint32_t id);
  void show(uint32_t id, bool on);
  void enable(uint32_t id, bool on);

  std::string name_;
  std::string text_;
  int kind_;
  CEditExpTreeCustParams* cust_;
  int editword_;
  qb::desk::Window* parent_;
  std::unique_ptr<CExprTreeEditor> editor_;
  std::string current_;
  ExprItem selected_ = kNoItem;
  ExprItem remembered_ = kNoItem;
  bool toolong_ = false;
  bool rebuilding_ = false;
  bool transferring_ = false;
  // The up-down control of the decimals (0 to 5), beside its buddy edit.
  qb::desk::Window spin_;
  bool typed_ = false;
  CKillFocusEdit value_;
  CExprEdit textvalue_{true}, limit_{true}, stepvar_{true};
  qb::desk::Edit currentedit_;
};

// "插入IF/ELSE": the IF expression, its value and the ELSE value.
class CExprTreeAddCaseDlg : public qb::desk::Dialog {
 public:
  CExprTreeAddCaseDlg(CEditExpTreeCustParams* cust, bool askelse, std::string ifexpr, std::string ifvalue,
                      std::string name, int editword = 0);
  bool oninitdialog() override;
  void onok() override;
  std::string ifexpr, ifvalue, elsevalue;

 private:
  CEditExpTreeCustParams* cust_;
  bool askelse_;
  std::string name_;
  int editword_;
  CExprEdit ifexpr_{true}, ifvalue_{true}, elsevalue_{true};
};

// "插入步长": the variable, limit, step value and otherwise value.
class CExprTreeAddStepDlg : public qb::desk::Dialog {
 public:
  CExprTreeAddStepDlg(CEditExpTreeCustParams* cust, bool first, std::string var, std::string limit,
                      std::string value, std::string name, int editword = 0);
  bool oninitdialog() override;
  void onok() override;
  std::string var, limit, value, otherwise;

 private:
  CEditExpTreeCustParams* cust_;
  bool first_;
  std::string name_;
  int editword_;
  CExprEdit var_{true}, limit_{true}, value_{true}, otherwise_{true};
};

// "插入近似函数": the kind (0 nearest, 1 up, 2 down) and the step.
class CEditExpTreeAddRoundDlg : public qb::desk::Dialog {
 public:
  explicit CEditExpTreeAddRoundDlg(CEditExpTreeCustParams* cust, int editword = 0)
      : qb::desk::Dialog(466), cust_(cust), editword_(editword) {}
  bool oninitdialog() override;
  void onok() override;
  int radio = 0;
  std::string limit;

 private:
  CEditExpTreeCustParams* cust_;
  int editword_;
  CExprEdit limit_{true};
};

// "插入最小/最大函数": 0 MINMAX, 1 MIN, 2 MAX.
class CEditExpTreeAddMinMaxDlg : public qb::desk::Dialog {
 public:
  CEditExpTreeAddMinMaxDlg() : qb::desk::Dialog(467) {}
  bool oninitdialog() override;
  void onok() override;
  int radio = 0;
};
