// What the renderer holds for a 3D document that is going: the context
// when the document was the last one drawn, the drag picture taken over
// its window, the display data of its designs and the shadow's texture.
#include "3d/render/dragbitmap.h"
#include "3d/render/floorshadow.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"

void releaserenderdoc(zdoc_tag* doc) { close3dcontextfor(doc); }

void releasedragbitmap(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  // The picture is the renderer's one: it is this document's only while
  // the document holds it, another window's drag keeps its own.
  if (doc->foldmodel->dragoverlay != 2) return;
  freedragbitmap3d(doc);
  zglrenderstate& s = renderstate();
  s.dragtimer = 0;
  s.dragtime = 0;
  doc->foldmodel->dragoverlay = 0;
}

void releasedisplaydata(zdoc_tag* doc) { rebuildall3d(doc, true); }

void releaseshadowobjects(const zshadowgrid* shadow) { dropshadowtextureof(shadow); }
