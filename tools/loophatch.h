// The command that hatches a closed loop, "LOOPHATCH", written from a hatch
// property record: spacing and angles, scale, colours, an included pattern,
// a description, a stroke pattern or a line type, and two offsets.
#pragma once

#include <string>

class CKMView;
class CMainFrame;
struct zdoc_tag;
struct zview_tag;
struct zhatchprops;

// The command, or "" for a null record, a mode that is none of the three
// forms (below 0 update, 0 keep from, 1 keep), or a declined line-type
// warning. Lengths are written divided by the unit factor.
std::string BuildLoopHatchCommand(float unit, CKMView* view, CMainFrame* frame, zdoc_tag* doc, zview_tag* zview,
                                  const zhatchprops* record, int mode, const std::string& reference,
                                  const std::string& offset, const std::string& offset2);
// The line type code of a name (0 none; 0 without a view or document).
int ResolveLineTypeForView(CKMView* view, const std::string& name);
int ResolveLineTypeForDocument(CMainFrame* frame, zdoc_tag* doc, zview_tag* zview, const std::string& name);
// Whether the current layer takes the line type without a warning.
bool CheckLayerLineType(CKMView* view, int code);
