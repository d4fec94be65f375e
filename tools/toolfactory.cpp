/*
 * Maps a command id to a newly made tool object and hands over its sole ownership. Nothing is
 * started or attached to a view here: the split tool, for one, gets its view later through Start.
 * Each tool class in the switch needs its full definition for make_unique, hence the long include
 * list, while callers see only the factory function and a forward declaration of CTool.
 */
#include "tools/toolfactory.h"

#include "tools/adjustarc.h"
#include "tools/arc3pts.h"
#include "tools/arrowtool.h"
#include "tools/blendtools.h"
#include "tools/contools.h"
#include "tools/creaseendtool.h"
#include "tools/adjustdetail.h"
#include "tools/detailtool.h"
#include "tools/dimkinds.h"
#include "tools/dimtools.h"
#include "tools/extendtool.h"
#include "tools/grouptools.h"
#include "tools/lassotool.h"
#include "tools/linetool.h"
#include "tools/ltlabeltool.h"
#include "tools/measuretool.h"
#include "tools/movetool.h"
#include "tools/paragraphtext.h"
#include "tools/scalemirror.h"
#include "tools/selecttoolnew.h"
#include "tools/shapetools.h"
#include "tools/trimtools.h"

// The result goes out as a pointer to the base, so a new tool class must derive publicly from
// CTool, and the caller needs the full CTool definition where the pointer is destroyed. Two calls
// with the same id give two separate objects.
std::unique_ptr<CTool> CreateDrawingTool(int id) {
  switch (id) {
    case 25520: return std::make_unique<CSelectToolNew>();
    case 25528: return std::make_unique<CTxLineAO>();
    case 25512: return std::make_unique<CSplitTool>();
    case 25514: return std::make_unique<CTrimExtendTool>();
    case 25513: return std::make_unique<CTrimExtendCornerTool>();
    case 25725: return std::make_unique<CTrimInteriorTool>();
    case 25541: return std::make_unique<CDimDistTool>();
    case 25526: return std::make_unique<CMoveTool>();
    case 25602: return std::make_unique<CCopyTool>();
    case 25527: return std::make_unique<CGenRotateTool>();
    case 25595: return std::make_unique<CGroupTool>();
    case 25525: return std::make_unique<CScaleTool>();
    case 25733: return std::make_unique<CCopyMirrorLineTool>();
    case 25594: return std::make_unique<CUngroupTool>();
    case 25511: return std::make_unique<CTrimBlendTool>();
    case 25787: return std::make_unique<CTrimChamferTool>();
    case 25870: return std::make_unique<CBlend3LinesTool>();
    case 25536: return std::make_unique<CTxRectHVTool>();
    case 25537: return std::make_unique<CTxRectFLTool>();
    case 25534: return std::make_unique<CTxCircleRadTool>();
    case 25535: return std::make_unique<CEllipseTool>();
    case 25612: return std::make_unique<CDimDistAlignTool>();
    case 25544: return std::make_unique<CDimAngleTool>();
    case 25546: return std::make_unique<CDimHorzAngleTool>();
    case 25545: return std::make_unique<CDimVertAngleTool>();
    case 25547: return std::make_unique<CDimRadiusTool>();
    case 25502: return std::make_unique<CConLine>();
    case 25504: return std::make_unique<CConDiv>();
    case 25696: return std::make_unique<CTxArcThreePts>();
    case 25627: return std::make_unique<CAdjustArc>();
    case 25517: return std::make_unique<CStretchByLassoTool>();
    case 25603: return std::make_unique<CMeasureTool>();
    case 25597: return std::make_unique<CExtendTool>();
    case 25561: return std::make_unique<CArrowTool>();
    case 25862: return std::make_unique<CLinetypeLabelTool>();
    case 25559: return std::make_unique<CDetailTool>();
    case 25618: return std::make_unique<CAdjustDetailTool>();
    case 25560: return std::make_unique<CParagraphTextTool>();
    // The one label taken from a class constant. Case values must differ, so giving kToolId a
    // number already listed above stops the build instead of hiding a tool.
    case CCreaseEndTool::kToolId: return std::make_unique<CCreaseEndTool>();
    // Callers have to test for null before they use the result.
    default: return nullptr;
  }
}
