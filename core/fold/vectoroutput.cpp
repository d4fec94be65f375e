/*
 * Turns the edges seen in a 3D view into a flat drawing and saves it, or compares it with a file.
 * iOutputVectorDesign_impl fits a working view to the picture size, has the edges calculated as a
 * section tree and passes that tree to writeedgedesign, which mirrors it and hands it on as a
 * temporary design. State borrowed on the way, namely the scene's edge flag and the document's top
 * section, model, mode and file name, has to be put back on the way out.
 */
#include "core/fold/vectoroutput.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fold/boardtexture.h"
#include "core/fold/boxtree.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/tempdesigns.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/ws/wssave.h"

namespace {

// Copies of the tree's items, turned upside down: the picture's y runs down.
zitem* mirroredcopies(zdoc_tag* doc, zitemtree* tree) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zseldata filter;
  iinitseldata_impl(&filter);
  zenviron env;
  initenviron(doc, tree, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, nullptr, 1, &state);
  const ztransform_tag flip{0, 0, 1, 0, 0, -1};
  zitem* item = nullptr;
  while (state != nullptr && nextnearitem(&state, &item) != nullptr && item != nullptr) {
    // Section markers are dropped because writeedgedesign builds a new tree around the copies; an
    // item that is not kept has to be freed here.
    if (item->type == ITEM_SECEND || item->type == ITEM_SECTION) {
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_LINE) transline(&flip, static_cast<zlineitem*>(item));
    item->next = nullptr;
    appenditemtail(item, &head, &tail);
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  return head;
}

}  // namespace

bool backgroundsize(zdoc_tag* doc, float* w, float* h) {
  zitemtree* bg = doc->rootsection != nullptr ? findsubsection(doc->rootsection, "BACKGRD") : nullptr;
  if (bg == nullptr) return false;
  bool found = false;
  foreachsectionentry(bg, [&](zitemtree* n) {
    // The first image leaf wins; w and h stay untouched when there is none.
    if (found || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_IMAGE) return;
    *w = n->extent.xmax - n->extent.xmin;
    *h = n->extent.ymax - n->extent.ymin;
    found = true;
  });
  return found;
}

// The scene's extent as the camera projects it.
void projectedscene(const z3dstate* s, const z3dcamera* camera, float* w, float* h) {
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  const float* e = s->sceneextent;
  for (int k = 0; k < 8; ++k) {
    // The three bits of k choose between minimum and maximum on each axis: k = 5 takes the maximum
    // x, minimum y and maximum z.
    const zpt3 p{e[(k & 1) != 0 ? 3 : 0], e[(k & 2) != 0 ? 4 : 1], e[(k & 4) != 0 ? 5 : 2]};
    float q[2];
    projectdepth(camera, p, camera->view, q);
    for (int i = 0; i < 2; ++i) {
      lo[i] = std::fmin(lo[i], q[i]);
      hi[i] = std::fmax(hi[i], q[i]);
    }
  }
  *w = hi[0] > lo[0] ? hi[0] - lo[0] : 0.0f;
  *h = hi[1] > lo[1] ? hi[1] - lo[1] : 0.0f;
}

void vectorpicturesize(float w, float h, int* width, int* height) {
  // The 3D picture rule: 2 x 2000 pixels shared in proportion, each side
  // at most 2400.
  fitimagesize(w, h, 2000, 2400, width, height);
}

int writeedgedesign(zdoc_tag* doc, zitemtree* edges, int mode, const char* file) {
  if (doc == nullptr || edges == nullptr) return 0;
  // The dimensions stay a section of their own inside the edges.
  zitemtree* dims = findsubsection(edges, "DIMS");
  // Taken out before the copies are made, as the search would otherwise mix the dimensions in with
  // the edges, and deleting the edges would free them.
  if (dims != nullptr) unlinktreenode(dims);
  zitem* items = mirroredcopies(doc, edges);
  ideletetree_impl(&edges);
  if (items == nullptr) {
    if (dims != nullptr) ideletetree_impl(&dims);
    return 0;
  }
  zitemtree* top = newnamedtreenode(" ");
  zitemtree* section = addsubsection(doc, top, "EDGES", 100, 0);
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 1, &tree);
  if (tree != nullptr && section != nullptr) ijointree_impl(tree, section);
  if (dims != nullptr && section != nullptr) {
    const ztransform_tag flip{0, 0, 1, 0, 0, -1};
    transformsectiontree(&flip, dims);
    // The class code is held over the call and written back, so the section keeps it whatever
    // addsectionnode sets.
    const int16_t kind = dims->header->classcode;
    addsectionnode(dims, "DIMS", lastitemnum(section) + 10, section);
    dims->header->classcode = kind;
    dims->header->parentnode = section;
    updateancestors(dims);
  } else if (dims != nullptr) {
    ideletetree_impl(&dims);
  }
  zitemtree* savedroot = doc->rootsection;
  const std::string savedname = doc->docfilename;
  int result = 0;
  if (mode == 0) {
    // The edges make a flat design: the 3D scene stays out of the file.
    z3dstate* const savedstate = doc->foldmodel;
    const int32_t savedmode = doc->docmode;
    // The document only borrows top for the save. Its own section must be back in place before top
    // is deleted below, or it would be left pointing at freed memory.
    doc->rootsection = top;
    doc->foldmodel = nullptr;
    doc->docmode = 1;
    result = savedesignfile(doc, file, 0);
    // A message raised during the save counts as failure and is cleared, so the caller learns of
    // it from the 0 alone.
    if (!msgok()) {
      result = 0;
      clearmsg();
    }
    doc->rootsection = savedroot;
    doc->foldmodel = savedstate;
    doc->docmode = savedmode;
  } else {
    result = iCompareDesign_impl(doc, nullptr, top, file);
  }
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", savedname.c_str());
  ideletetree_impl(&top);
  return result;
}

void fitvectorcamera(zdoc_tag* doc, const z3dstate* s, zview_tag* work, int* width, int* height) {
  float w = 0.0f, h = 0.0f;
  const bool background = backgroundsize(doc, &w, &h);
  if (!background) {
    setcamera3d(doc, work, 0, 0, 4, 0.0f);
    projectedscene(s, &work->camera, &w, &h);
  }
  vectorpicturesize(w, h, width, height);
  if (!background && w > 0.0f && h > 0.0f && *width > 0) {
    // Compares the picture's proportion with the scene's. For a scene of 100 by 200 in a picture
    // of 1600 by 2400 this is 1.5 / 2 = 0.75, and the view angle shrinks to three quarters; a
    // factor of 1 or more leaves the angle alone. The camera is then set again, now for the final
    // pixel size.
    const float factor = (static_cast<float>(*height) / *width) / (h / w);
    if (factor < 1.0f) work->camera.viewangle *= factor;
    setcamera3d(doc, work, *width, *height, 4, 0.0f);
  }
  // The working view stands for the picture: the edge pass sizes its
  // images by the view's window.
  if (*width > 0 && *height > 0) {
    work->winwidth = *width;
    work->winheight = *height;
  }
}

int iOutputVectorDesign_impl(zdoc_tag* doc, zview_tag* view, int mode, const char* file) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return 0;
  zview_tag work{};
  iinitview_impl(&work);
  work.camera = view->camera;
  const int16_t savedflag = s->edgemeshflag;
  s->edgemeshflag = 1;
  int W = 0, H = 0;
  fitvectorcamera(doc, s, &work, &W, &H);
  int result = 0;
  zitemtree* edges = iCalcEdgesBitmap_impl(doc, &work);
  // The dimensions and the bounding box drawn over the view belong in the
  // drawing too; a view that cannot give them gives no drawing.
  if (edges != nullptr && (!s->dims3d.empty() || s->bboxflag != 0)) {
    add3ddimssection(doc, &work.camera, W, H, edges);
    // The null test that follows relies on the pointer being cleared along with the tree.
    if (!msgok()) ideletetree_impl(&edges);
  }
  if (edges != nullptr) result = writeedgedesign(doc, edges, mode, file);
  s->edgemeshflag = savedflag;
  freeview(&work);
  return result;
}
