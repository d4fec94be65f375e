#include "3d/render/pipeline.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "3d/render/animtimeline.h"
#include "3d/render/backgroundimage.h"
#include "3d/render/boundingbox.h"
#include "3d/render/camera.h"
#include "3d/render/d3dpath.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/dragpreview.h"
#include "3d/render/edgepass.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/extras.h"
#include "3d/render/floorshadow.h"
#include "3d/render/glcontext.h"
#include "3d/render/offscreen.h"
#include "3d/render/scenegeometry.h"
#include "3d/scene/designset.h"
#include "core/fold/rangefault.h"
#include "3d/render/solidbuffers.h"
#include "3d/render/viewvars.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/plotcore.h"
#include "korvid/screendraw.h"
#include "platform/base/dc.h"
#include "platform/base/rasterdc.h"

int gtestbuildshortage = 0;

namespace {

bool imagesizeok(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         static_cast<int64_t>(width) * height * 3 <= kImageBytesMax;
}

bool hasdesigns(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->designlist != nullptr;
}

// A camera without a lens takes the default one and keeps its angles,
// look and target; one never set up at all takes the default camera. One
// without a distance stands 1.4 x the scene's diagonal away.
void preparecamera(zdoc_tag* doc, z3dcamera* c) {
  if (c->viewangle == 0.0f) {
    const bool blank = c->azimuth == 0.0f && c->elevation == 0.0f && c->roll == 0.0f && c->perspective == 0 &&
                       c->transparency == 0 && c->background == 0;
    if (blank) {
      const int w = c->words[0], h = c->words[1];
      const float dist = c->distance;
      resetcamera3d(c);
      c->words[0] = w;
      c->words[1] = h;
      c->distance = dist;
    } else {
      resetcameralens(c);
    }
  }
  if (c->distance == 0.0f) {
    const float d = scenediagonaldistance(doc);
    if (d > 0.0f) {
      c->distance = d;
      float box[6];
      if (designsextent3d(doc, box))
        for (int k = 0; k < 3; ++k) c->target[k] = (box[k] + box[k + 3]) / 2;
    }
    placeeye(c);
  }
  setviewmatrix(c);
}

}  // namespace

ztilegrid tilegrid(int width, int height, int tilewidth, int tileheight) {
  ztilegrid g;
  if (width <= 0 || height <= 0 || tilewidth <= 0 || tileheight <= 0) return g;
  g.tilewidth = tilewidth;
  g.tileheight = tileheight;
  g.columns = (width + tilewidth - 1) / tilewidth;
  g.rows = (height + tileheight - 1) / tileheight;
  g.lastwidth = width - tilewidth * (g.columns - 1);
  g.lastheight = height - tileheight * (g.rows - 1);
  return g;
}

void limitimagepixels(int32_t limit, int* width, int* height) {
  if (limit <= 0 || *width <= 0 || *height <= 0) return;
  const int64_t pixels = static_cast<int64_t>(*width) * *height;
  if (pixels <= limit) return;
  const double k = std::sqrt(static_cast<double>(limit) / static_cast<double>(pixels));
  int w = std::max(1, static_cast<int>(*width * k));
  int h = std::max(1, static_cast<int>(*height * k));
  // Rounding may leave a row or column too many.
  while (static_cast<int64_t>(w) * h > limit && (w > 1 || h > 1)) {
    if (w >= h && w > 1) --w;
    else --h;
  }
  *width = w;
  *height = h;
}

void FinishTiledPass(uint8_t** buffer, const uint8_t* tile, int width, int height, int tilewidth, int tileheight,
                     int thiswidth, int thisheight, int column, int row, bool lastrowfirst) {
  if (*buffer == nullptr) return;
  if (tile == nullptr) {
    delete[] *buffer;
    *buffer = nullptr;
    return;
  }
  for (int r = 0; r < thisheight; ++r) {
    const int dest = height - tileheight * row - 1 - r;
    if (dest < 0 || dest >= height) continue;
    const int x = tilewidth * column;
    const int n = std::min(thiswidth, width - x);
    if (n <= 0) continue;
    // OpenGL's rows come bottom first, Direct3D's top first.
    const int from = lastrowfirst ? thisheight - 1 - r : r;
    std::memcpy(*buffer + (static_cast<size_t>(dest) * width + x) * 3, tile + static_cast<size_t>(from) * thiswidth * 3,
                static_cast<size_t>(n) * 3);
  }
}

zimageitem* makerenderbitmap(const uint8_t* buffer, int width, int height) {
  if (buffer == nullptr || width <= 0 || height <= 0) return nullptr;
  zimageitem* image = newimage(width, height, 24, 100, 2);
  if (image == nullptr) return nullptr;
  const int64_t stride = renderbitmapstride(width);
  std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
  for (int r = 0; r < height; ++r) {
    std::memcpy(row.data(), buffer + static_cast<size_t>(r) * width * 3, static_cast<size_t>(width) * 3);
    putimagerow(image, r, row.data(), image->rowbytes);
  }
  if (image->pixels == nullptr) {
    destroyimageitem(&image);
    return nullptr;
  }
  return image;
}

void release3dcontext() {
  zglrenderstate& s = renderstate();
  releaseglcontext(s.lastdoc);
  ++s.resets;
}

int releaserendercontext() {
  zglrenderstate& s = renderstate();
  if (s.lastdoc != nullptr) {
    release3dcontext();
    s.lastdoc = nullptr;
  }
  return 1;
}

int iClose3DdisplayLists_impl() { return releaserendercontext(); }

void settexturelevel(zdoc_tag* doc, int level) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr || level == st->texturelevel) return;
  const bool lower = level < st->texturelevel;
  st->texturelevel = static_cast<int16_t>(level);
  // Textures made at the old level go and are made again at the new one
  // as the designs are next drawn. Coming down after a shortage, the
  // smaller ones need no more room: the shortage is over.
  if (lower && st->outofmemory) st->outofmemory = 0;
  releasedesigngraphics(doc, false);
}

void close3dcontextfor(zdoc_tag* doc) {
  if (doc != nullptr && doc == renderstate().lastdoc) iClose3DdisplayLists_impl();
}

namespace {

bool anydesignshown(const zdoc_tag* doc) {
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (!d->invisible) return true;
  return false;
}

}  // namespace

bool edgecamerachanged(const zwnddata_tag* wnd, const z3dcamera* camera) {
  return std::fabs(wnd->edgeazimuth - camera->azimuth) > 1e-5f ||
         std::fabs(wnd->edgeelevation - camera->elevation) > 1e-5f ||
         std::fabs(wnd->edgefov - camera->viewangle) > 1e-5f || std::fabs(wnd->edgedist - camera->distance) > 0.005f ||
         wnd->edgeperspective != camera->perspective;
}

void retraceedges(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, const z3dcamera* camera) {
  // The trace pictures the frame's camera as it stands (a zoomed window's
  // own camera, never fitted again to the picture), and leaves the view its
  // drawing size.
  const z3dcamera saved = view->camera;
  const int16_t fitstate = view->fitstate;
  const int32_t winwidth = view->winwidth, winheight = view->winheight;
  view->camera = *camera;
  view->fitstate = 0;
  int w = 0, h = 0;
  zitemtree* tree = calcedgetree(doc, view, &w, &h, wnd);
  view->camera = saved;
  view->fitstate = fitstate;
  view->winwidth = winwidth;
  view->winheight = winheight;
  if (wnd->edgetree != nullptr) ideletetree_impl(&wnd->edgetree);
  wnd->edgetree = tree;
  wnd->edgewidth = w;
  wnd->edgeheight = h;
  wnd->edgeazimuth = camera->azimuth;
  wnd->edgeelevation = camera->elevation;
  wnd->edgeroll = camera->roll;
  wnd->edgedist = camera->distance;
  wnd->edgefov = camera->viewangle;
  wnd->edgeperspective = camera->perspective;
}

zimageitem* draw3dscene(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int mode, void* dc, int width, int height,
                        int extrasarg) {
  zglrenderstate& s = renderstate();
  if (s.suspended) return nullptr;
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  // While an animation context goes, nothing is drawn at all, not even the
  // background of an empty scene.
  if (s.animationbusy) return nullptr;
  // What the six-axis device moved since the last frame.
  if (mode == kRenderWindow) apply3dmousemotion(doc, view);
  // A window editing the background picture shows it flat, and only it.
  if (mode == kRenderWindow && doc->foldmodel->backgroundmode == 2) {
    paintbackgroundonly(doc, view, wnd);
    return nullptr;
  }
  // A scene without designs is only its background: no reason to start
  // the graphics system, but a window must not keep the last scene drawn.
  if (!hasdesigns(doc)) {
    if (mode == kRenderWindow && view != nullptr && wnd != nullptr && wnd->dc != nullptr) {
      z3dcamera c = view->camera;
      // A camera never set up has no colour of its own yet: the default's.
      if (c.viewangle == 0.0f) resetcamera3d(&c);
      c.words[0] = width;
      c.words[1] = height;
      fillbackground(&c, wnd->dc);
    }
    return nullptr;
  }
  ensurecapabilities();
  if (s.animationbusy) return nullptr;
  z3dstate* st = doc->foldmodel;
  st->entered = 1;
  // An image ends a view change under way: the drag's start no longer
  // stands for what the window shows.
  if ((mode == kRenderImage || mode == kRenderShadowed) && view != nullptr) view->drag.startx = -1;
  // A shadow is cast while the setting is on, unless the shadows are hidden
  // or a cross section is being placed. Its grid is built by frames of its
  // own (one a light), so before this frame begins; it is kept until the
  // scene or the lights change.
  const bool asked = mode == kRenderShadowed;
  if (asked) mode = kRenderImage;
  int shadowkind = 0;
  if (st->shadowmode > 0 && st->hideshadows == 0 && st->csecactive == 0) {
    shadowkind = asked ? 2 : 1;
    if (st->shadowgrid == nullptr) buildshadowgrid(doc);
  }
  s.drawing = 1;
  if (view != nullptr && view->camera.viewangle < 0.005f) view->fitstate = 1;
  // An image is made no larger than the pixel limit allows; a window's
  // frame is the window's size whatever the limit, and a size no image can
  // have is refused below as it stands.
  if (mode == kRenderImage && gwork != nullptr && imagesizeok(width, height))
    limitimagepixels(gwork->imagepixellimit, &width, &height);
  z3dcamera local{};
  z3dcamera* camera = nullptr;
  bool refitted = false;
  // A zoomed window shows a magnified part of its view through a camera
  // of its own, brought up to date from the view's; the view keeps its
  // size and fit.
  const bool zoomed = view != nullptr && mode != kRenderImage && wnd != nullptr && wnd->zoom > 0.0f;
  if (zoomed) {
    preparecamera(doc, &view->camera);
    updatezoomcamera(&view->camera, wnd);
    camera = &wnd->zoomcamera;
    camera->words[0] = width;
    camera->words[1] = height;
  } else if (view != nullptr) {
    if (mode == kRenderImage) {
      local = view->camera;
      camera = &local;
    } else {
      camera = &view->camera;
    }
    const bool changed = width != s.lastwidth || height != s.lastheight || doc != s.lastdoc;
    camera->words[0] = width;
    camera->words[1] = height;
    // The view's drawing size is its window's: an image of the view, of
    // whatever size, leaves it as it is.
    if (mode != kRenderImage) {
      view->winwidth = width;
      view->winheight = height;
      s.lastwidth = width;
      s.lastheight = height;
    }
    const bool unset = camera->viewangle == 0.0f || camera->distance == 0.0f;
    // A window over a background picture takes the view kept with the
    // document once instead of a fit: the picture was taken from that view.
    if (mode != kRenderImage && !unset && view->fitstate == 1 && st->backgroundflag != 0 &&
        peekbackgroundimage(doc) != nullptr) {
      readview3d(doc, doc, camera);
      st->backgroundflag = 1;
      camera->words[0] = width;
      camera->words[1] = height;
      view->fitstate = 0;
    }
    preparecamera(doc, camera);
    // A view fitted automatically follows its window and its document;
    // one oriented to the background picture keeps that orientation.
    if (view->fitstate == 1 && (changed || unset || mode == kRenderImage) && st->backgroundmode == 0) {
      refitted = true;
      // An image of a fitted view is fitted to its own size; the fit is
      // kept for the next image of the same size and look.
      zview_tag* f = view;
      const bool same = mode == kRenderImage && f->fitdoc == doc && f->fitwidth == width && f->fitheight == height &&
                        f->fitangles[0] == view->camera.azimuth && f->fitangles[1] == view->camera.elevation &&
                        f->fitangles[2] == view->camera.roll && f->fitperspective == view->camera.perspective &&
                        !unset;
      if (same) {
        // The fit is of the geometry only: the view's look stays its own.
        const int16_t transparency = camera->transparency;
        const uint32_t background = camera->background;
        *camera = f->fitcamera;
        camera->transparency = transparency;
        camera->background = background;
      } else {
        fitcamera3d(doc, camera, width, height, 0, 0.3f);
        if (mode == kRenderImage) {
          f->fitdoc = doc;
          f->fitwidth = width;
          f->fitheight = height;
          f->fitangles[0] = view->camera.azimuth;
          f->fitangles[1] = view->camera.elevation;
          f->fitangles[2] = view->camera.roll;
          f->fitperspective = view->camera.perspective;
          f->fitcamera = *camera;
        }
      }
      if (mode != kRenderImage) view->fitstate = 1;
    }
  }
  // A window that shows its edges keeps the tree of the visible edges of
  // its camera's picture; an image without a window would throw its tree
  // away unused, so it is not traced.
  const bool edges = view != nullptr && st->viewmode > 1 && wnd != nullptr && wnd->wantedges != 0;
  if (camera != nullptr && edges && st->edgepass == 0 && (mode != kRenderImage || extrasarg != 0) &&
      (refitted || wnd->edgetree == nullptr || edgecamerachanged(wnd, camera)) && anydesignshown(doc)) {
    retraceedges(doc, view, wnd, camera);
    ensurecapabilities();
  }
  zimageitem* result = nullptr;
  if (camera != nullptr) result = draw3dscene1(doc, view, camera, wnd, mode, dc, width, height, extrasarg, shadowkind, 0);
  s.drawing = 0;
  s.stampnext = 0;
  releasecurrentcontext();
  finishpendingcontextrelease();
  return result;
}

namespace {
uint8_t* drawframepixels(zdoc_tag* doc, zview_tag* view, z3dcamera* camera, zwnddata_tag* wnd, void* dc, int width,
                         int height, int extrasarg, int shadowkind, int retry, bool bgr, qb::DeviceContext* into,
                         bool* put);

// A frame read back as one tile goes into the window's picture from the
// read-back's own rows (bottom first): a raster picture takes them whole,
// any other context row by row as blue, green, red.
void putframerows(qb::DeviceContext* dc, const uint8_t* rgbx, int width, int height) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * 4;
  const uint8_t* top = rgbx + (height - 1) * stride;
  if (auto* raster = dynamic_cast<qb::RasterDC*>(dc)) {
    raster->blitrgbxrows(0, 0, top, width, height, -stride);
    return;
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int r = 0; r < height; ++r) {
    const uint8_t* p = top - r * stride;
    for (int i = 0; i < width; ++i) {
      row[3 * i] = p[4 * i + 2];
      row[3 * i + 1] = p[4 * i + 1];
      row[3 * i + 2] = p[4 * i];
    }
    dc->blitbgrrow(0, r, row.data(), width);
  }
}
}  // namespace

zimageitem* draw3dscene1(zdoc_tag* doc, zview_tag* view, z3dcamera* camera, zwnddata_tag* wnd, int mode, void* dc,
                         int width, int height, int extrasarg, int shadowkind, int retry) {
  zglrenderstate& s = renderstate();
  if (doc == nullptr || doc->foldmodel == nullptr || camera == nullptr) return nullptr;
  // A frame into a window is drawn off screen and put into the window's
  // device context: the scene's context needs no window system.
  if (mode == kRenderWindow || mode == kRenderCamera) {
    // While the user drags, the window's held picture stands in for the
    // scene.
    bool dropped = false;
    // A frame that starts the context afresh (the image frame's own change
    // test) lets a held picture go: it shows the scene as it was.
    const z3dstate* st = doc->foldmodel;
    const int wire = view != nullptr ? st->viewmode : 0;
    const bool reset = doc != s.lastdoc || camera->transparency != s.lasttransparency ||
                       viewmodereset(s.lastwire, wire) || st->smoothedges != s.lastsmoothedges;
    if (mode == kRenderWindow && dragbitmapframe(doc, wnd, mode, reset, &dropped)) {
      if (reset && s.lastdoc != nullptr) {
        release3dcontext();
        s.lastdoc = nullptr;
      }
      blitdragbitmap(doc, view, wnd, width, height);
      return nullptr;
    }
    s.windowframe = 1;
    s.framedropped = dropped ? 1 : 0;
    // The frame's pixels go into the window as they were read back, blue
    // first as the window takes them: the image an image frame wraps them
    // in would hand them over unchanged.
    bool put = false;
    uint8_t* buffer = drawframepixels(doc, view, camera, wnd, dc, width, height, extrasarg, shadowkind, retry, true,
                                      wnd != nullptr ? wnd->dc : nullptr, &put);
    s.windowframe = 0;
    s.framedropped = 0;
    if (!put && buffer != nullptr && wnd != nullptr && wnd->dc != nullptr)
      for (int r = 0; r < height; ++r) wnd->dc->blitbgrrow(0, r, buffer + static_cast<size_t>(r) * width * 3, width);
    delete[] buffer;
    return nullptr;
  }
  if (mode != kRenderImage) return nullptr;
  uint8_t* buffer =
      drawframepixels(doc, view, camera, wnd, dc, width, height, extrasarg, shadowkind, retry, false, nullptr, nullptr);
  if (buffer == nullptr) return nullptr;
  // The framebuffer stays with the context for the next image.
  zimageitem* image = makerenderbitmap(buffer, width, height);
  delete[] buffer;
  return image;
}

namespace {

// The body of an image frame: its pixels as top-down rows of width x 3
// bytes (new[]), red first, or blue first with bgr; null when none. With
// into, a frame of one tile goes straight into that context instead: *put
// says so, and no pixels are returned.
uint8_t* drawframepixels(zdoc_tag* doc, zview_tag* view, z3dcamera* camera, zwnddata_tag* wnd, void* dc, int width,
                         int height, int extrasarg, int shadowkind, int retry, bool bgr, qb::DeviceContext* into,
                         bool* put) {
  (void)dc;
  zglrenderstate& s = renderstate();
  const int mode = kRenderImage;
  if (!imagesizeok(width, height)) return nullptr;
  z3dstate* st = doc->foldmodel;
  // Change detection: another document, another transparency, or a view
  // mode change to or from 3 starts the context afresh.
  const int wire = view != nullptr ? st->viewmode : 0;
  const int graphics = textureddrawing(st, wire) ? 1 : 0;
  bool reset = doc != s.lastdoc || camera->transparency != s.lasttransparency || viewmodereset(s.lastwire, wire);
  if (st->smoothedges != s.lastsmoothedges) {
    if (s.lastdoc != nullptr) release3dcontext();
    s.lastdoc = nullptr;
    reset = true;
  }
  if (reset && s.lastdoc != nullptr) {
    release3dcontext();
    s.lastdoc = nullptr;
  } else if (graphics != s.lastgraphics || (s.lastwire == 4 && wire != 4)) {
    releasedesigngraphics(doc, false);
  }
  camera->words[0] = width;
  camera->words[1] = height;
  // An empty scene is only background: no image.
  if (!hasdesigns(doc)) return nullptr;
  int kind = wire;
  if (st->edgepass) {
    kind = 4;
  } else if (kind == 4 && wnd != nullptr && wnd->wantedges == 0) {
    // Hidden lines need the edge tree; a window without one shows wires.
    kind = 1;
  }
  s.lasttransparency = camera->transparency;
  s.lastgraphics = graphics;
  s.lastwire = wire;
  s.lastsmoothedges = st->smoothedges;
  // With OpenGL off the Direct3D layer prepares its device for the window
  // (images: the invisible one) and draws through the same context.
  const bool d3d = !guseopengl;
  if (d3d) {
    void* target = wnd != nullptr ? static_cast<void*>(wnd) : static_cast<void*>(&s.d3d);
    // A window's frame comes here as an image, but its device is a
    // window's: it gets the samples an image goes without.
    const int devicemode = s.windowframe != 0 ? kRenderWindow : mode;
    if (!prepared3ddevice(st, target, false, devicemode, width, height)) return nullptr;
    d3dbeginframe();
  }
  if (!createglcontext()) return nullptr;
  if (!s.caps.glprobed && !InitialiseOpenGL()) return nullptr;
  if (!makeglcurrent()) return nullptr;
  s.lastdoc = doc;
  if (s.pendinglevel != 0) {
    settexturelevel(doc, s.pendinglevel);
    s.pendinglevel = 0;
  }
  // The first frame after an animation context was set starts the view's
  // play clock.
  if (s.stampnext != 0) {
    if (view != nullptr) {
      using namespace std::chrono;
      view->lastrotatetime =
          static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    s.stampnext = 0;
  }
  // The cross-section design shows its board at least a few pixels thick
  // while this frame lasts.
  zcaliperwidening widening;
  widensectioncaliper(doc, camera, &widening);
  // Placed models get their material groups before anything is drawn.
  const int16_t shortage = st->outofmemory;
  makemodelbuffers(doc, camera, mode);
  // Then each folded design's way of drawing, its buffers built with it;
  // a face that cannot be drawn gives the frame up.
  try {
    choosevertexbuffers(doc, camera, kind);
  } catch (const zrangefault&) {
    return nullptr;
  }
  if (gtestbuildshortage > 0) {
    --gtestbuildshortage;
    st->outofmemory = 1;
  }
  // Graphics memory that ran out while the buffers and textures were made:
  // all of it goes, and the frame starts again with smaller textures and
  // tiles (the shortage stays noted, so this happens once).
  if (st->outofmemory != shortage) {
    if (widening.design != nullptr) {
      widening.design->reals3[1] = widening.caliper;
      widening.design = nullptr;
    }
    release3dcontext();
    s.lastdoc = nullptr;
    return drawframepixels(doc, view, camera, wnd, dc, width, height, extrasarg, shadowkind, retry, bgr, into, put);
  }
  // Depth order of what is drawn, and the planes around it.
  // A window showing a magnified part of its view, and a play under way,
  // leave some extras out.
  const bool zoomed = s.windowframe != 0 && view != nullptr && wnd != nullptr && wnd->zoom > 0.0f;
  const bool playing = st->playing == 1;
  std::vector<zdrawentry> entries;
  float nearest = 1e10f;
  // Hidden designs may be shown (as ghosts) in a window, never in images,
  // and never while the shadow setting leaves visibility to the hidden flag.
  const int hiddenshown = s.windowframe && st->showinvisible && st->shadowmode >= 0 ? 1 : 0;
  markdraggeddesigns(doc);
  filldrawentries(doc, camera, kind, hiddenshown, &entries, &nearest);
  if (st->edgepass == 0 && st->shadowmode >= 0) sortdrawentries(&entries, st->sectiondesign);
  const float farplane = 1.6f * camera->distance;
  float nearplane = std::fmin(0.8f * nearest, 0.4f * camera->distance);
  // A scene that reaches behind the eye still gets a plane in front of it.
  if (!(nearplane > 0.0f)) nearplane = 0.01f * camera->distance;
  // The far plane must hold the scene behind the target too.
  float farthest = farplane;
  for (const zdrawentry& e : entries) farthest = std::fmax(farthest, e.depth * 1.01f);
  checkMaxVdist(camera, entries, st->dims3d, &nearplane, &farthest);
  if (!(nearplane > 0.0f) || !std::isfinite(farthest)) return nullptr;

  int tw = 0, th = 0;
  InitOffScreenRendering(st->outofmemory, width, height, retry, &tw, &th);
  if (tw == 0 || th == 0) {
    if (retry) return nullptr;  // a retry that again finds no target gives up
    return drawframepixels(doc, view, camera, wnd, dc, width, height, extrasarg, shadowkind, 1, bgr, into, put);
  }
  // Extras are drawn over ordinary frames only: not in edge passes, nor
  // while the shadow setting leaves visibility to the hidden flags.
  const bool sortflag = st->edgepass == 0 && st->shadowmode >= 0;
  const ztilegrid grid = tilegrid(width, height, tw, th);
  s.lasttiles = grid;
  // A frame of one tile is read back whole: into a context it needs no
  // buffer of its own.
  const bool onetile = !d3d && grid.columns == 1 && grid.rows == 1;
  const bool direct = onetile && into != nullptr && put != nullptr;
  bool drawn = false;
  uint8_t* buffer = nullptr;
  if (!direct) {
    buffer = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 3];
    if (buffer == nullptr) {
      DeleteGLFramebuffer();
      return nullptr;
    }
  }
  for (int col = 0; col < grid.columns; ++col) {
    for (int row = 0; row < grid.rows; ++row) {
      const int thisw = col == grid.columns - 1 ? grid.lastwidth : tw;
      const int thish = row == grid.rows - 1 ? grid.lastheight : th;
      const float fr[4] = {static_cast<float>(col * tw) / width, static_cast<float>(col * tw + thisw) / width,
                           static_cast<float>(row * th) / height, static_cast<float>(row * th + thish) / height};
      if (!BindGLFramebuffer(thisw, thish)) {
        FinishTiledPass(&buffer, nullptr, width, height, tw, th, thisw, thish, col, row);
        break;
      }
      Set3DRenderStates(doc, camera, width, height, thisw, thish, fr, nearplane, farthest);
      if (shadowkind != 0 && st->edgepass == 0) drawShadow(doc, camera);
      draw3ddesigns(doc, camera, entries, kind, view, col * grid.rows + row);
      draw3dextras(doc, view, camera, wnd, s.windowframe ? kRenderWindow : kRenderImage, kind, extrasarg, sortflag,
                   s.windowframe != 0 && s.framedropped != 0, zoomed, playing);
      glFinish();
      DetatchGLFrameBuffer();
      if (direct) {
        const uint8_t* rows = ReadBackBufferRows(thisw, thish);
        if (rows != nullptr) {
          putframerows(into, rows, width, height);
          drawn = true;
        }
        break;
      }
      // A frame of one tile is read back top row first and is the frame's
      // buffer as it stands.
      const bool whole = onetile && thisw == width && thish == height;
      uint8_t* tile = d3d ? d3dbackbufferbits(thisw, thish) : GetBackBufferBits(thisw, thish, bgr, whole);
      if (d3d && bgr && tile != nullptr)
        for (size_t i = 0; i < static_cast<size_t>(thisw) * thish; ++i) std::swap(tile[3 * i], tile[3 * i + 2]);
      if (whole && tile != nullptr) {
        delete[] buffer;
        buffer = tile;
        tile = nullptr;
      } else {
        FinishTiledPass(&buffer, tile, width, height, tw, th, thisw, thish, col, row, d3d);
      }
      delete[] tile;
      if (buffer == nullptr) break;
    }
    if (buffer == nullptr || direct) break;
  }
  ++s.framesdrawn;
  if (drawn) {
    *put = true;
    return nullptr;
  }
  // A shortage met while drawing shrinks tiles and textures and starts the
  // frame again, once.
  if (st->outofmemory && !retry && buffer == nullptr) {
    release3dcontext();
    s.lastdoc = nullptr;
    return drawframepixels(doc, view, camera, wnd, dc, width, height, extrasarg, shadowkind, 1, bgr, into, put);
  }
  if (buffer == nullptr) {
    DeleteGLFramebuffer();
    if (retry) return nullptr;
    return drawframepixels(doc, view, camera, wnd, dc, width, height, extrasarg, shadowkind, 1, bgr, into, put);
  }
  return buffer;
}

}  // namespace

zimageitem* offscreen3dimage(zdoc_tag* doc, zview_tag* view, int width, int height, void* dc, int mode) {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  zimageitem* image = draw3dscene(doc, view, nullptr, mode == kRenderShadowed ? kRenderShadowed : kRenderImage, dc,
                                  width, height, 1);
  setcurdoc(saveddoc);
  setcurview(savedview);
  return image;
}

bool sceneheavy(zdoc_tag* doc) { return is3dheavy(doc) != 0; }

// ---- settings and queries the core declares

int getuseopengl() { return guseopengl; }

int setuseopengl(int on) {
  const int value = on != 0 ? 1 : 0;
  if (value != guseopengl) {
    iClose3DdisplayLists_impl();
    guseopengl = value;
  }
  return guseopengl;
}

int getuseopenglbitmaps() { return guseopenglbitmaps; }

int iSetUseOpenGLbitmaps_impl(int on) {
  guseopenglbitmaps = on != 0 ? 1 : 0;
  return on;
}

int iGetHardwareSupport_impl(zdoc_tag* doc, int* cap1, int* cap2, int* cap3) {
  zglrenderstate& s = renderstate();
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  const int32_t saved = st != nullptr ? st->smoothedges : 0;
  if (st != nullptr) st->smoothedges = 16;
  zdoc_tag* last = s.lastdoc;
  if (s.lastdoc == nullptr) s.lastdoc = doc;  // the probe reads the requested samples from it
  s.caps.glprobed = 0;
  ensurecapabilities();
  s.lastdoc = last;
  // With OpenGL off the limits are the Direct3D layer's, which draws
  // through the same context: its sample types, probed afresh.
  if (!guseopengl && s.caps.glprobed) {
    probed3dcaps();
    s.caps.maxsamples = bestmultisample(s.caps.d3dformat != 0 ? s.caps.d3dformat : kD3DFmtX8R8G8B8);
  }
  if (st != nullptr) st->smoothedges = saved;
  if (cap1 != nullptr) *cap1 = s.caps.maxtexsize;
  if (cap2 != nullptr) *cap2 = static_cast<int>(s.caps.maxanisotropy);
  if (cap3 != nullptr) *cap3 = s.caps.maxsamples;
  return s.caps.glprobed;
}

zimageitem* render3dimage(zdoc_tag* doc, zview_tag* view, int32_t width, int32_t height, int detail) {
  (void)detail;
  if (view == nullptr) view = getcurview();
  if (view == nullptr || !is3ddocument(doc)) return nullptr;
  return offscreen3dimage(doc, view, width, height, nullptr, kRenderImage);
}
