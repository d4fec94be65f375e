// The 3D view made into an ordinary section of flat items, for pasting a
// folded design into a flat one and for printing: the rendered picture as
// "G3DIMAGE" and the visible edges as "E".
#include <cstring>

#include "core/fold/boardtexture.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/vectoroutput.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/plotcore.h"

void make3dimagesec(zdoc_tag* doc, zview_tag* view, int printing, zitemtree** section, int* mode) {
  if (section != nullptr) *section = nullptr;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (mode != nullptr) *mode = s != nullptr ? s->viewmode : 0;
  if (s == nullptr || view == nullptr || section == nullptr) return;
  // Pictures may be asked of OpenGL while the view itself is drawn
  // without it.
  const bool switched = getuseopengl() == 0 && getuseopenglbitmaps() != 0;
  if (switched) setuseopengl(1);
  zview_tag work{};
  iinitview_impl(&work);
  work.camera = view->camera;
  int W = 0, H = 0;
  fitvectorcamera(doc, s, &work, &W, &H);
  zitemtree* top = newnamedtreenode(" ");
  // Views of modes 1 and 4 are edges only on the screen; a print always
  // takes the picture.
  // The picture stands for the document's folded section: without one
  // there is nothing folded to show.
  zitemtree* folded = doc->rootsection != nullptr ? findsubsection(doc->rootsection, "FOLDED") : nullptr;
  clearmsg();
  const bool picture =
      folded != nullptr && (printing != 0 || (s->viewmode != 1 && s->viewmode != 4)) && W > 0 && H > 0;
  if (picture) {
    zdoc_tag* saved = getcurdoc();
    setcurdoc(doc);
    zimageitem* image = render3dimage(doc, &work, W, H, printing != 0 ? 2 : 0);
    setcurdoc(saved);
    if (image != nullptr) {
      // The picture spans its pixels; the edges were drawn on the same
      // window.
      image->corners[0] = {0.0f, 0.0f};
      image->corners[1] = {static_cast<float>(W), 0.0f};
      image->corners[2] = {static_cast<float>(W), static_cast<float>(H)};
      image->corners[3] = {0.0f, static_cast<float>(H)};
      image->fourcorner = 1;
      zitemtree* holder = addsubsection(doc, top, "G3DIMAGE", 100, 0);
      zitemtree* tree = nullptr;
      image->next = nullptr;
      treeadditems(doc, image, 1, &tree);
      if (tree != nullptr && holder != nullptr) ijointree_impl(tree, holder);
      else destroyimageitem(&image);
    }
    clearmsg();
  }
  // A print is the picture alone; the screen's section carries the visible
  // edges with the dimensions and box drawn over the view.
  if (printing == 0) {
    const int16_t savedflag = s->edgemeshflag;
    s->edgemeshflag = 1;
    zitemtree* edges = iCalcEdgesBitmap_impl(doc, &work);
    s->edgemeshflag = savedflag;
    zitemtree* e = edges != nullptr ? addsubsection(doc, top, "E", 200, 0) : nullptr;
    if (e != nullptr) {
      ijointree_impl(edges, e);
      if (!s->dims3d.empty() || s->bboxflag != 0) add3ddimssection(doc, &work.camera, W, H, e);
      clearmsg();
    } else if (edges != nullptr) {
      ideletetree_impl(&edges);
    }
  }
  const ztransform_tag shrink{0.0f, 0.0f, 0.29f, 0.0f, 0.0f, 0.29f};
  transformsectiontree(&shrink, top);
  freeview(&work);
  if (switched) setuseopengl(0);
  *section = top;
}
