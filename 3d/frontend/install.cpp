/*
 * Hands the program the functions that build the 3D document and view, run the preview and open
 * the rendering options, and adds the 3D property pages. Removal puts an empty set of makers in
 * place of the full one and takes the pages out again.
 */
#include "3d/frontend/install.h"

#include <memory>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/preview3d.h"
#include "3d/frontend/proppages3d.h"
#include "3d/frontend/renderingdlgs.h"
#include "3d/frontend/view3d.h"
#include "app/designwindow.h"

void Install3DWindows() {
  FoldedWindowMakers makers;
  makers.document = [] { return std::unique_ptr<CKMDoc>(std::make_unique<C3DDoc>()); };
  makers.view = [] { return std::unique_ptr<CKMView>(std::make_unique<C3DView>()); };
  makers.preview = [](CDesView* view) { Run3DPreview(view); };
  makers.previewfollow = [](CDesView* view) { PreviewFollowsActiveDesign(view); };
  makers.previewshown = [] { return PreviewShownFlag(); };
  makers.renderingoptions = [](qb::desk::Window* parent) { RunRenderingOptions(parent); };
  SetFoldedWindowMakers(std::move(makers));
  Install3DSheetPages();
}

void Remove3DWindows() {
  SetFoldedWindowMakers(FoldedWindowMakers{});
  Remove3DSheetPages();
}
