// The blanking tool in a layout's window: the commands that build its frame,
// boards and contours, and the placing tools through which the user drives
// the parameter objects of the parts placed one by one (drag lines while the
// pointer moves, the part created where it is clicked).
#pragma once

#include <memory>

class CTool;
class CMfgDoc;
class CMfgView;
struct zdoc_tag;

// The placing tool of a blanking command; null for other ids.
std::unique_ptr<CTool> CreateBlankingTool(int id);
// A blanking command of the view: a placing command makes its tool current,
// the others run at once in an undo step of their own.
void RunBlankingCommand(CMfgView* view, int id);
// Whether the frame built before still stands where the layout's one-ups
// and the frame settings put it (true also when no frame was built).
bool BlankingFrameFits(zdoc_tag* doc);
// After a change of the layout a frame that no longer fits is built again,
// in an undo step of its own. True when it was rebuilt.
bool KeepBlankingFrame(CMfgDoc* doc);

void InstallBlankingTools();
void RemoveBlankingTools();
