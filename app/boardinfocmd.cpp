// The board information command of a view. The dialog belongs to the
// manufacturing dialogs, which install it at start-up; without them the
// command does nothing.
#include <utility>

#include "app/boardinfocmd.h"
#include "app/cadview.h"
#include "app/desdoc.h"

namespace {

BoardInfoCommand& handler() {
  static BoardInfoCommand command;
  return command;
}

}  // namespace

void SetBoardInfoCommand(BoardInfoCommand command) { handler() = std::move(command); }

void CKMView::OnBoardInfo() {
  // A layout or counter sheet document is a design document's kind too,
  // but its board is not the design's.
  CKMDoc* doc = GetDocument();
  if (dynamic_cast<CDesDoc*>(doc) == nullptr || doc->KindCode() != kKindDesign || !handler()) return;
  handler()(this);
}

void CKMView::OnUpdateBoardInfo(qb::desk::CommandUI& ui) {
  ui.enable(dynamic_cast<CDesDoc*>(GetDocument()) != nullptr);
}
