// The catalogue of calculated texts "计算的表达式": a ready-made expression
// is chosen from the options' table, and when it holds estimating tokens
// their values are asked for ("函数参数") and written into it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/func/exprtexts.h"
#include "platform/qt/dialog.h"

class CCadView;
class CCalcExpTable;
class CSpecialRuleTable;
struct zdoc_tag;
struct zview_tag;

constexpr int kCalcTokens = 11;

class CCalcExpressionDlg : public qb::desk::Dialog {
 public:
  CCalcExpressionDlg(CCadView* view, std::string current, qb::desk::Window* parent);
  ~CCalcExpressionDlg() override;
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;

  // After OK: the expression (token values written in), title, sample text.
  const std::string& Expression() const { return expression_; }
  const std::string& Title() const { return title_; }
  const std::string& SampleText() const { return sample_; }
  // The table shown (rows may be added, then Refill) and the row chosen
  // (-1: nothing selected).
  CCalcExpTable* Table() const { return table_.get(); }
  void Refill();
  void SelectRow(int row);

 private:
  CCadView* view_;
  std::string current_;
  std::unique_ptr<CCalcExpTable> table_;
  std::string expression_, title_, sample_;
};

class CCalcExprParamDlg : public qb::desk::Dialog {
 public:
  CCalcExprParamDlg(CCadView* view, int count, zexprtoken* tokens, qb::desk::Window* parent);
  ~CCalcExprParamDlg() override;
  bool oninitdialog() override;
  void onok() override;

  const std::string& TitleText() const { return title_; }
  // The rows shown: their labels, values and ranges.
  int Rows() const { return rows_; }
  std::string RowLabel(int row) const;
  int RowValue(int row) const;
  void SetRowValue(int row, int value);
  bool LineTypeShown() const { return linetype_ >= 0; }
  // The rule type whose name a leaf of the line-type tree carries.
  int LineTypeCode(const std::string& name) const;
  void SelectLineType(const std::string& name);
  // Pixels the dialog lost to the hidden rows and tree.
  int Shrunk() const { return shrunk_; }

 private:
  void moveup(uint32_t id, int by);
  CCadView* view_;
  int count_;
  zexprtoken* tokens_;
  std::string title_;
  int rows_ = 0;
  int linetype_ = -1;
  int shrunk_ = 0;
  std::array<int, 5> min_{}, max_{};
  std::unique_ptr<CSpecialRuleTable> rules_;
};

// The label string, minimum and maximum of a token type's row (type 4, the
// line type, has none: false).
bool CalcTokenRow(int type, uint32_t* label, int* minimum, int* maximum);
