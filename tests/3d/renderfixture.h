// A 3D document with a tube carton built face by face: a glue flap and four
// panels side by side, folded at each crease, and a view to draw it through.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "buildpaths.h"
#include "../core/fold/foldfixture.h"
#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/pipeline.h"
#include "3d/scene/projection.h"
#include "core/fold/designmoves.h"
#include "core/fold/helpers3d.h"
#include "core/fold/foldtransform.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/sectionpath.h"
#include "core/graphics/imagefiles.h"
#include "core/geom/itemends.h"
#include "core/graphics/images.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

#ifndef QB_TEST_OUTPUT_DIR
#define QB_TEST_OUTPUT_DIR "test-output/3d"
#endif

// Every design of the document that is its own master keeps its flat
// faces in its section "D<n>", as a converted design does: a "FACE<k>"
// per face whose "OUTSIDE" holds a copy of the face's outline. Sections
// that hold something already are left alone.
inline void flatsections(zdoc_tag* doc) {
  zitemtree* u = findunfoldedsec(doc);
  clearmsg();
  if (u == nullptr) return;
  const int step = unfoldednumstep(doc);
  auto section = [](zitemtree* parent, const std::string& name, int number) {
    zitemtree* n = findsubsection(parent, name.c_str());
    clearmsg();
    if (n != nullptr) return n;
    n = newnamedtreenode(name.c_str());
    addsectionnode(n, name.c_str(), number, parent);
    if (n->header != nullptr) n->header->parentnode = parent;
    return n;
  };
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    ++n;
    if (d->facelist == nullptr || (d->masterp != nullptr && d->masterp != d)) continue;
    zitemtree* sec = section(u, "D" + std::to_string(n), n * step);
    if (!treenodeempty(sec)) continue;
    int k = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      ++k;
      zitemtree* out = section(section(sec, "FACE" + std::to_string(k), k * 10), "OUTSIDE", 10);
      int number = 1;
      for (zitem* i = icopyitemlist_impl(f->outlineitems, nullptr); i != nullptr; ++number) {
        zitem* next = i->next;
        i->next = nullptr;
        static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(number);
        additemnode(doc, i, out, nullptr);
        i = next;
      }
    }
    d->facesection = sec;
  }
  findallfacesecs(doc, doc->foldmodel->designlist);
  clearmsg();
}

class RenderDocTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    view_ = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  }
  void TearDown() override {
    // The context holds graphics of this document: they go with it.
    close3dcontextfor(doc_);
    for (zitemtree*& t : printtrees_) ideletetree_impl(&t);
    std::free(view_);
    FoldDocTest::TearDown();
  }
  // The view as an 800 x 600 window on a camera just reset.
  void window800() {
    resetcamera3d(&view_->camera);
    view_->camera.words[0] = 800;
    view_->camera.words[1] = 600;
    view_->winwidth = 800;
    view_->winheight = 600;
  }
  // The scene painted as a window's frame into the raster of that size.
  void paintwindow(qb::DeviceContext* dc, int width, int height) {
    zwnddata_tag window{};
    window.dc = dc;
    window.width = width;
    window.height = height;
    draw3dscene(doc_, view_, &window, kRenderWindow, nullptr, width, height, 1);
  }
  // The window pixel of a flat point of a face as the view shows it.
  void facepixel(zfolddesign* d, zfoldface* f, float x, float y, int* px, int* py) {
    const zpt3 p = xformflatpt(x, y, followedby(f->facetransform, d->transform));
    const float q[3] = {p.x, p.y, p.z};
    z3dcamera cam = view_->camera;
    float fx = 0, fy = 0;
    project3dpoint(&cam, cam.view, q, &fx, &fy);
    *px = static_cast<int>(std::lround(fx));
    *py = static_cast<int>(std::lround(fy));
  }
  // Panels of the given widths left to right from x 0, height h, each
  // crease folded by angle (pi: flat); the caliper gives the board edges.
  zfolddesign* tube(const std::vector<float>& widths, float h, float angle, float caliper = 0.5f,
                    uint32_t outside = 0x00A05020u) {
    std::vector<zitem*> outlines;
    float x = 0;
    for (float w : widths) {
      outlines.push_back(foldtest::outline({{x, 0}, {x + w, 0}, {x + w, h}, {x, h}}));
      x += w;
    }
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (zitem* o : outlines) {
      zfoldface* f = newfoldface();
      f->outlineitems = o;
      *slot = f;
      slot = &f->next;
    }
    appenddesign(state(), d);
    countfoldsfaces(d);
    d->reals3[1] = caliper;
    setmaterialfromcolour(&d->outside, outside, 0.0f);
    setmaterialfromcolour(&d->inside, 0x00D8E8F0u, 0.0f);
    x = 0;
    zfoldface* a = d->facelist;
    for (size_t i = 0; i + 1 < widths.size(); ++i) {
      x += widths[i];
      zfold* f = fold(d, a, a->next, x, 0, x, h, angle);
      calcft(doc_, d, f, true);
      a = a->next;
    }
    return d;
  }
  // Two flat panels 100 wide and 60 high, moved x along.
  zfolddesign* flatpanels(float x) {
    zfolddesign* d = tube({100, 100}, 60, 3.14159265f);
    zmatrix3d t = kIdentity3d;
    t.m[9] = x;
    transformdesign(t, d);
    return d;
  }
  // The showcase carton: a 15 glue flap and panels 100, 60, 100, 60 wide,
  // 40 high, every crease at 90 degrees.
  zfolddesign* carton() { return tube({15, 100, 60, 100, 60}, 40, 1.5707964f); }
  static std::filesystem::path outdir() {
    std::filesystem::path p(QB_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(p);
    return p;
  }
  // The outline of a box added to the face's print section of a side (0
  // outside, 1 inside; made when missing), its items numbered on from 100
  // as print items are; the fixture frees the section.
  void printbox(zfoldface* f, int side, float x0, float y0, float x1, float y1, int16_t rule = 5) {
    zitemtree*& slot = side == 0 ? f->printitems : f->backprintitems;
    zitemtree* root = slot;
    if (root == nullptr) {
      root = newnamedtreenode(side == 0 ? "PRINT" : "BACKPRINT");
      printtrees_.push_back(root);
    }
    int& number = printnumbers_[root];
    number = std::max(number, 100);
    zitem* box = foldtest::outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, rule);
    for (; box != nullptr; ++number) {
      zitem* next = box->next;
      box->next = nullptr;
      static_cast<zitemhdr*>(box)->itemnum = static_cast<uint16_t>(number);
      additemnode(doc_, box, root, nullptr);
      box = next;
    }
    slot = root;
  }
  zview_tag* view_ = nullptr;
  std::vector<zitemtree*> printtrees_;
  std::map<const zitemtree*, int> printnumbers_;  // the next item number of each
};

// A window frame of the document's scene through the view, painted into a
// raster of w x h on white.
// The x extent of a list of items, over their ends.
inline std::pair<float, float> itemsxrange(const zitem* list) {
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    lo = std::min({lo, a.x, b.x});
    hi = std::max({hi, a.x, b.x});
  }
  return {lo, hi};
}

inline std::unique_ptr<qb::RasterDC> windowframe(zdoc_tag* doc, zview_tag* view, int w, int h,
                                                 int16_t wantedges = 0) {
  auto dc = std::make_unique<qb::RasterDC>(w, h, qb::rgbcolor(255, 255, 255));
  zwnddata_tag wnd{};
  wnd.dc = dc.get();
  wnd.width = w;
  wnd.height = h;
  wnd.wantedges = wantedges;
  draw3dscene(doc, view, &wnd, kRenderWindow, nullptr, w, h, 0);
  if (wnd.edgetree != nullptr) ideletetree_impl(&wnd.edgetree);
  return dc;
}

// A grid of fully shaded cells well around the document's designs, just
// under them, made the state's floor shadow.
inline zshadowgrid* darkshadowgrid(zdoc_tag* doc) {
  float box[6];
  EXPECT_TRUE(designsextent3d(doc, box));
  auto* g = new zshadowgrid;
  g->xmin = box[0] - 200;
  g->xmax = box[3] + 200;
  g->ymin = box[1] - 200;
  g->ymax = box[4] + 200;
  g->floorz = box[2] - 0.5f;
  g->rows = g->columns = 16;
  g->cells.assign(256, 0);
  doc->foldmodel->shadowgrid = g;
  return g;
}

// Pixels of an image whose red stands well over its green and blue.
inline int reddishpixels(const zimageitem* im) {
  int n = 0;
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t p[3];
      getimagepixel(im, r, c, p);
      if (p[0] > p[1] + 80 && p[0] > p[2] + 80) ++n;
    }
  return n;
}

// Share of pixels of an image that are not the background white.
inline double inked(const zimageitem* im) {
  int64_t n = 0;
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t p[3];
      if (getimagepixel(im, r, c, p) && !(p[0] == 255 && p[1] == 255 && p[2] == 255)) ++n;
    }
  return static_cast<double>(n) / (static_cast<double>(im->width) * im->height);
}

// How many pixels of two pictures of one size differ, and how many of
// those are darker in the first.
inline int differing(const zimageitem* a, const zimageitem* b, int* dark) {
  int n = 0;
  *dark = 0;
  for (int r = 0; r < a->height; ++r)
    for (int c = 0; c < a->width; ++c) {
      uint8_t p[3], q[3];
      getimagepixel(a, r, c, p);
      getimagepixel(b, r, c, q);
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
      ++n;
      if (p[0] + p[1] + p[2] < q[0] + q[1] + q[2]) ++*dark;
    }
  return n;
}

// The image written as an opaque PNG file, to be looked at.
inline void writepng(const zimageitem* im, const std::filesystem::path& file) {
  std::vector<uint8_t> rgba(static_cast<size_t>(im->width) * im->height * 4);
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t* p = &rgba[(static_cast<size_t>(r) * im->width + c) * 4];
      getimagepixel(im, r, c, p);
      p[3] = 255;
    }
  ASSERT_EQ(writepngrgba(im->width, im->height, -1, rgba.data(), file.string().c_str(), nullptr), 1);
}

// A document saved to a workspace file of its own and opened as a second
// document with its 3D designs rebuilt (the first stays current); the
// second document and its file go with it.
class ReopenedDoc {
 public:
  ReopenedDoc(zdoc_tag* doc, const std::string& stem)
      : file_(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()) + ".Q3D")) {
    EXPECT_EQ(savedesignfile(doc, file_.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    clearmsg();
    again_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(again_);
    EXPECT_EQ(restoredesignfile(again_, file_.string().c_str()), 1) << std::string(gwork->messagecode, 6);
    clearmsg();
    setcurdoc(again_);
    rebuild3dstate();
    clearmsg();
    setcurdoc(doc);
  }
  ~ReopenedDoc() {
    zdoc_tag* current = getcurdoc();
    setcurdoc(again_);
    close3dcontextfor(again_);
    freedoc(again_);
    std::free(again_);
    setcurdoc(current);
    std::filesystem::remove(file_);
  }
  ReopenedDoc(const ReopenedDoc&) = delete;
  ReopenedDoc& operator=(const ReopenedDoc&) = delete;
  zdoc_tag* doc() const { return again_; }

 private:
  std::filesystem::path file_;
  zdoc_tag* again_ = nullptr;
};
