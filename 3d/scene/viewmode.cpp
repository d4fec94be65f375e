// The display settings of a 3D view as one set: render mode, board
// thickness, printed graphics, transparency, crease colour, perspective,
// dimensions, hidden designs, background colour and image, axes; the
// background picture and the texture detail level.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "3d/render/backgrounddraw.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/glcontext.h"
#include "3d/render/gluedraw.h"
#include "3d/render/printimages.h"
#include "3d/render/recordgraphics.h"
#include "3d/render/renderstate.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/renderrecord.h"
#include "core/fold/render3d.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/rasterimages.h"

namespace {

bool hasbackgroundimage(const zdoc_tag* doc) {
  return doc->rootsection != nullptr && findsubsection(doc->rootsection, "BACKGRD") != nullptr;
}

}  // namespace

int16_t* iget3DViewMode_impl(zdoc_tag* doc, zview_tag* view, int16_t* wire, int16_t* thick, int16_t* graph,
                             int16_t* transp, int16_t* cpink, int16_t* persp, int16_t* dimvis, int16_t* shinv,
                             int* bcolor, int16_t* backgd, int16_t* axes) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return nullptr;
  const z3dcamera& c = view->camera;
  if (wire != nullptr) *wire = static_cast<int16_t>(s->viewmode);
  if (thick != nullptr) *thick = s->thickflag;
  if (graph != nullptr) *graph = s->graphflag;
  if (transp != nullptr) *transp = c.transparency;
  if (cpink != nullptr) *cpink = s->creasepink;
  if (persp != nullptr) *persp = c.perspective;
  if (dimvis != nullptr) *dimvis = s->dimvisible;
  if (shinv != nullptr) *shinv = s->showinvisible;
  if (bcolor != nullptr) *bcolor = static_cast<int>(c.background);
  if (backgd != nullptr) *backgd = s->backgroundflag;
  if (axes != nullptr) *axes = s->axesflag;
  return wire;
}

void iset3DViewMode_impl(int wire, int thick, int graph, int transp, int cpink, int persp, int dimvis, int shinv,
                         int bcolor, int backgd, int axes) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return;
  z3dcamera& c = view->camera;
  const int oldwire = s->viewmode;
  // Modes 0 and 2 draw from the same display data.
  const bool modechanged = oldwire != wire && !((oldwire == 0 && wire == 2) || (oldwire == 2 && wire == 0));
  const bool thickchanged = s->thickflag != thick;
  const bool stale = modechanged || thickchanged || s->graphflag != graph || c.transparency != transp;
  const bool colourchanged = c.background != static_cast<uint32_t>(bcolor);

  s->viewmode = wire;
  s->thickflag = static_cast<int16_t>(thick);
  s->graphflag = static_cast<int16_t>(graph);
  c.transparency = static_cast<int16_t>(transp);
  c.perspective = static_cast<int16_t>(persp);
  c.background = static_cast<uint32_t>(bcolor);
  s->creasepink = static_cast<int16_t>(cpink);
  s->dimvisible = static_cast<int16_t>(dimvis);
  s->showinvisible = static_cast<int16_t>(shinv);
  s->axesflag = static_cast<int16_t>(axes);
  // The background image can only be on while there is one.
  s->backgroundflag = static_cast<int16_t>(backgd != 0 && hasbackgroundimage(doc) ? backgd : 0);

  if (stale) {
    releasedesigngraphics(doc, false);
    if (thickchanged) rebuildall3d(doc, false);
    if ((oldwire == 3) != (wire == 3)) rebuildgluedprints(doc);
  }
  // The kept background was made with the old colour, or is not shown.
  if (s->backgroundflag == 0 || colourchanged) {
    const zglrenderstate& gl = renderstate();
    freebackgroundcache(gl.context != nullptr && makeglcurrent());
  }
  dropdragbitmap(doc);
  zglrenderstate& r = renderstate();
  r.dragtimer = 2;
  r.dragtime = gdragclock();
  if (transp == 0) s->sectiondesign = nullptr;
}

namespace {

// The view paints from the document's "FOLDED" section: bound to it again
// after the background changed, whether or not the picture was taken.
void rebindfolded(zdoc_tag* doc, zview_tag* view) {
  if (view == nullptr || doc->rootsection == nullptr) return;
  zitemtree* folded = findsubsection(doc->rootsection, "FOLDED");
  clearmsg();
  if (folded != nullptr) initenviron(doc, folded, &view->workenv);
}

}  // namespace

int iSet3DBackGroundImage_impl(zdoc_tag* doc, zview_tag* view, const char* file) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->rootsection == nullptr) return 0;
  if (file == nullptr || file[0] == '\0') return 0;
  // Read as any imported picture is, so that a failure brings the
  // loader's own code back; a picture that cannot be read leaves the old
  // one in place.
  zitem* pasted = nullptr;
  zimageitem* loaded = nullptr;
  const int code = pasteimage(doc, file, &pasted, &loaded, 0);
  zimageitem* picture = nullptr;
  if (code == 1 && loaded != nullptr) {
    zitem* keep = loaded->next;
    loaded->next = nullptr;
    zitem* tail = nullptr;
    zitem* copy = icopyitemlist_impl(loaded, &tail);
    loaded->next = keep;
    picture = copy != nullptr ? asimage(copy) : nullptr;
  }
  if (pasted != nullptr) idelitemlist_impl(&pasted);
  if (picture == nullptr) {
    clearmsg();
    rebindfolded(doc, view);
    return code != 1 ? code : 3;
  }
  zitemtree* old = findsubsection(doc->rootsection, "BACKGRD");
  clearmsg();
  if (old != nullptr) {
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  const int number = std::min(lastitemnum(doc->rootsection) + 100, kMaxItemNumber);
  zitemtree* sec = newnamedtreenode("BACKGRD");
  addsectionnode(sec, "BACKGRD", number, doc->rootsection);
  sec->header->parentnode = doc->rootsection;
  picture->itemnum = 400;
  additemnode(doc, picture, sec, nullptr);
  clearmsg();
  doc->foldmodel->backgroundflag = 1;
  // The view stays as the picture was placed against it.
  if (view != nullptr) view->fitstate = 0;
  savefoldvars(0);
  rebindfolded(doc, view);
  return 1;
}

int iSet3DGraphicRes_impl(int level) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  const int old = s->graphicres;
  // A level outside 1 to 4 sizes textures as the first does: kept as that.
  s->graphicres = static_cast<uint16_t>(level >= 1 && level <= 4 ? level : 1);
  s->graphicresdone = 1;
  if (s->graphicres == old) return 0;
  // Print images made finer than the new level still serve: only what
  // was drawn from them goes.
  if (s->graphicres < old && s->printimagesbuilt != 0) {
    releasedesigngraphics(doc, true);
    s->printimagesbuilt = 0;
    return 1;
  }
  // The textures were sized for the old level; the masters' print images
  // are made again at the new one, each side that had one. Glued faces
  // draw from their own designs' pictures, so their prints come along.
  std::vector<zfolddesign*> printed;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    const zrenderrecord* r = d->renderrecord;
    const bool master = d->masterp == nullptr || d->masterp == d;
    if (master && d->facelist != nullptr && r != nullptr && (r->images[0] != nullptr || r->images[1] != nullptr))
      printed.push_back(d);
  }
  releasedesigngraphics(doc, true);
  iClearShadow_impl(doc);
  for (zfolddesign* d : printed) {
    releasedesignside(doc, d, 1);
    releasedesignside(doc, d, 2);
    buildprintimages(doc, d, std::max<int>(s->graphicres, 1));
  }
  // Glued faces show their designs' prints, made again just above.
  if (!printed.empty()) rebuildgluedprints(doc);
  // A master still without its prints gets them, as after any change of
  // the looks.
  refreshprintimages(doc);
  s->printimagesbuilt = static_cast<int16_t>(!printed.empty() && s->graphicres > old ? 1 : 0);
  return 1;
}
