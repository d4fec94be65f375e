// Who shows a design's board information when a view is asked to.
#pragma once

#include <functional>

class CKMView;

using BoardInfoCommand = std::function<void(CKMView* view)>;
// Null removes the handler.
void SetBoardInfoCommand(BoardInfoCommand command);
