/*
 * Looks up the background picture in a document's section "BACKGRD" and shows it as a flat picture
 * in a view's window. Painting wraps the found item in a temporary section, makes the window the
 * flat painter's output for one scope, and unhooks the item again before the section is freed.
 * Fitting writes the window's transform and sets background mode 2; the paint later passes that
 * same transform to the flat painter. The picture stays owned by the document throughout, also
 * where a function returns it.
 */
#include "3d/render/backgroundimage.h"

#include "3d/render/dragbitmap.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/ws/viewfit.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "korvid/screendraw.h"
#include "platform/base/dc.h"

namespace {

// Window units of the flat painter per pixel.
constexpr float kPlotPerPixel = 0.29f;

zitemtree* backgroundleaf(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* sec = findsubsection(doc->rootsection, "BACKGRD");
  clearmsg();
  if (sec == nullptr) return nullptr;
  zitemtree* best = nullptr;
  foreachsectionentry(sec, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_IMAGE) return;
    // The comparison is strict: of images numbered 3 and 7 the 7 is taken, and among equal numbers
    // the one visited first stays.
    if (best == nullptr || n->firstnum > best->firstnum) best = n;
  });
  return best;
}

// Takes the lent image out of the temporary section's leaves so that
// freeing the tree leaves it with its document.
void unlendimages(zitemtree* n) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    n->item = nullptr;
    return;
  }
  unlendimages(n->left);
  unlendimages(n->right);
}

// The window is the view's output for the paint, as a flat paint has it:
// screen device, the whole window visible; all given back after.
class lentwindow {
 public:
  lentwindow(zview_tag* view, zwnddata_tag* wnd)
      : view_(view), savedwindow_(getoutputwindow()), saveddc_(getoutputdc()), savedkind_(gwork->devicekind) {
    // The initialiser list has already read the old window, context and device kind, so
    // overwriting them may start here.
    gwork->devicekind = 1;
    setoutputtarget(wnd, wnd->dc);
    newoutdevice(&device_);
    device_->flags[1] = 1;
    savedchannel_ = view->plot.channel;
    view->plot.channel = device_;
    // The box is in plot units, not pixels: a window 1000 pixels wide is 290 units wide.
    const zsize_tag box{0.0f, wnd->width * kPlotPerPixel, 0.0f, wnd->height * kPlotPerPixel};
    wnd->visxmin = box.xmin, wnd->visxmax = box.xmax, wnd->visymin = box.ymin, wnd->visymax = box.ymax;
    device_->extent = device_->extent2 = box;
    resetcolors();
  }
  ~lentwindow() {
    // The view gets its old channel back before the device is freed, so it does not point at a
    // freed device.
    view_->plot.channel = savedchannel_;
    freeoutdevice(&device_);
    setoutputtarget(savedwindow_, saveddc_);
    gwork->devicekind = savedkind_;
  }
  // A copy would free the same device a second time in its destructor.
  lentwindow(const lentwindow&) = delete;
  lentwindow& operator=(const lentwindow&) = delete;

 private:
  zview_tag* view_;
  zwnddata_tag* savedwindow_;
  qb::DeviceContext* saveddc_;
  int16_t savedkind_;
  zoutdevice* device_ = nullptr;
  zoutdevice* savedchannel_ = nullptr;
};

}  // namespace

zimageitem* peekbackgroundimage(zdoc_tag* doc) {
  zitemtree* leaf = backgroundleaf(doc);
  return leaf != nullptr ? static_cast<zimageitem*>(leaf->item) : nullptr;
}

zimageitem* getbackgroundimage(zdoc_tag* doc) {
  zimageitem* im = peekbackgroundimage(doc);
  if (im != nullptr) unloadimagedata(im);
  return im;
}

zitemtree* makebackgroundsection(zdoc_tag* doc) {
  zitemtree* leaf = backgroundleaf(doc);
  if (leaf == nullptr) return nullptr;
  zitemtree* sec = newnamedtreenode("BACKGRD");
  if (sec == nullptr) return nullptr;
  // makeitemnode gets the address of a local pointer, so the document's leaf keeps its item
  // whatever the call does to the slot.
  zitem* slot = leaf->item;
  zitemtree* lent = makeitemnode(doc, &slot);
  if (lent == nullptr) {
    // Nothing has been lent yet, so the plain tree call may free the section here.
    ideletetree_impl(&sec);
    return nullptr;
  }
  lent->extent = leaf->extent;
  ijointree_impl(lent, sec);
  sec->extent = leaf->extent;
  return sec;
}

void freebackgroundsection(zitemtree** section) {
  if (section == nullptr || *section == nullptr) return;
  unlendimages((*section)->left);
  unlendimages((*section)->right);
  ideletetree_impl(section);
}

bool paintbackgroundonly(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd) {
  if (view == nullptr || wnd == nullptr || wnd->dc == nullptr) return false;
  // Made before anything is changed: without a picture the window and the render context stay as
  // they were.
  zitemtree* sec = makebackgroundsection(doc);
  if (sec == nullptr) return false;
  zenviron env{};
  initenviron(doc, sec, &env);
  zseldata none{};
  iinitseldata_impl(&none);
  // The picture is drawn by the flat painter: the 3D context has nothing
  // to hold on to meanwhile, and the next scene frame starts afresh.
  releaserendercontext();
  // A copy takes the window's size, so the view's own camera keeps its values.
  z3dcamera camera = view->camera;
  camera.words[0] = wnd->width;
  camera.words[1] = wnd->height;
  fillbackground(&camera, wnd->dc);
  {
    const lentwindow lent(view, wnd);
    paintsection(&env, &none, &wnd->transform);
    // Lines still gathered have to go out while the lent device is the output; the end of this
    // scope puts the old target back.
    flushpolyline();
  }
  idelseldata_impl(&none);
  freebackgroundsection(&sec);
  wnd->dc->flush();
  return true;
}

zitem* iscaleToFitBackgrdImage_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd) {
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr || wnd == nullptr) return nullptr;
  zitemtree* leaf = backgroundleaf(doc);
  if (leaf == nullptr) return nullptr;
  const zsize_tag& e = leaf->extent;
  const float w = wnd->width * kPlotPerPixel, h = wnd->height * kPlotPerPixel;
  const float s = calcfitscale(w, h, &e, 1.0f);
  // An empty window or a picture without size gives no usable scale: the
  // window keeps the transform it had.
  if (!(s > 0.0f) || s >= 1e10f) return nullptr;
  ztransform_tag& t = wnd->transform;
  t.m11 = t.m22 = s;
  t.m12 = t.m21 = 0.0f;
  // Puts the middle of the picture on the middle of the window. With w 290, scale 2 and an extent
  // from 0 to 100, tx is 145 - 100 = 45 and the picture spans 45 to 245.
  t.tx = w / 2.0f - s * (e.xmin + e.xmax) / 2.0f;
  t.ty = h / 2.0f - s * (e.ymin + e.ymax) / 2.0f;
  doc->foldmodel->backgroundmode = 2;
  wnd->visxmin = 0.0f, wnd->visxmax = w, wnd->visymin = 0.0f, wnd->visymax = h;
  if (view->plot.channel != nullptr) view->plot.channel->extent = view->plot.channel->extent2 = {0.0f, w, 0.0f, h};
  view->disptrans1 = t;
  return leaf->item;
}
