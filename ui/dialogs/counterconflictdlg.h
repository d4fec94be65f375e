// The counter subtype conflicts of a layout's one-ups, listed for the user
// (mfg set for a manufacturing layout; scale the document's unit scale).
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

struct zcntconflict;
class CKMView;

// "折线通道冲突": one row a conflict, widths and depths in the document's
// units; the depth column only when asked for.
class CCounterSubtypeConflictDlg : public qb::desk::Dialog {
 public:
  CCounterSubtypeConflictDlg(const zcntconflict* list, bool depths, float scale);
  bool oninitdialog() override;
  struct Row {
    std::string file, subtype, along, across, depth;
  };
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  bool depths_;
  float scale_;
  std::vector<Row> rows_;
};

// The dialog's answer; -1 when it could not be shown.
int ShowCounterSubtypeConflicts(CKMView* view, const zcntconflict* list, bool mfg, float scale);
