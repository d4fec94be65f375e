#include "core/mfg/windowplacement.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <algorithm>

#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/func/docvars.h"
#include "core/geom/transform.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/graphics/printitems.h"
#include "core/lang/evaluate.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/windowhelpers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/textitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/graphicsconvert.h"
#include "core/style/typetables.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "korvid/plotcore.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kFileNames = 5;
constexpr int kBomWindow = 6;

struct zclassbit {
  unsigned bit;
  int classes[2];
};

// Class codes chosen by the bits of the first and second flag words.
constexpr zclassbit kFirstClasses[] = {{0x200, {1, -1}}, {0x100, {2, -1}}, {0x80, {3, -1}}, {0x40, {4, -1}},
                                       {0x20, {5, -1}},  {0x10, {6, -1}},  {0x8, {7, -1}},  {0x2, {9, -1}},
                                       {0x1, {10, -1}},  {0x4, {8, 12}}};
constexpr zclassbit kSecondClasses[] = {{0x1, {14, -1}},   {0x2, {15, -1}},   {0x4, {18, -1}},  {0x8, {16, -1}},
                                        {0x10, {17, -1}},  {0x20, {19, -1}},  {0x40, {20, -1}}, {0x80, {21, -1}},
                                        {0x100, {22, -1}}, {0x200, {23, -1}}, {0x400, {25, -1}}, {0x800, {24, -1}}};

float readvar(zdoc_tag* doc, const char* name, bool* defined) {
  float v = 0;
  const bool ok = doc != nullptr && igetirealvar_impl(doc, name, &v) != 0;
  clearmsg();
  if (defined != nullptr) *defined = ok;
  return ok ? v : 0.0f;
}

zitemtree* topnode(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  return doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
}

bool emptyextent(const zsize_tag& e) { return !(e.xmin <= e.xmax && e.ymin <= e.ymax) || e.xmin >= 1e10f; }

// The extent of the box under the transform.
zsize_tag transformedextent(const zsize_tag& e, const ztransform_tag& t) {
  zsize_tag out{1e11f, -1e11f, 1e11f, -1e11f};
  const float xs[2] = {e.xmin, e.xmax}, ys[2] = {e.ymin, e.ymax};
  for (float x : xs)
    for (float y : ys) {
      const float px = t.m11 * x + t.m12 * y + t.tx, py = t.m21 * x + t.m22 * y + t.ty;
      out.xmin = std::fmin(out.xmin, px);
      out.xmax = std::fmax(out.xmax, px);
      out.ymin = std::fmin(out.ymin, py);
      out.ymax = std::fmax(out.ymax, py);
    }
  return out;
}

// Moves the transform so that the content's extent sits at the window's
// anchor point inside the rectangle shrunk by the margin.
void alignintowindow(const zfilewinitem* w, const zsize_tag& extent, ztransform_tag* t) {
  const zsize_tag moved = transformedextent(extent, *t);
  const float left = w->corner1.x + w->margin, right = w->corner2.x - w->margin;
  const float bottom = w->corner1.y + w->margin, top = w->corner2.y - w->margin;
  const int j = w->anchor >= 0 && w->anchor <= 8 ? w->anchor : 0;
  const float fx = static_cast<float>(j % 3) / 2.0f, fy = static_cast<float>(j / 3) / 2.0f;
  const float targetleft = left + fx * ((right - left) - (moved.xmax - moved.xmin));
  const float targettop = top - fy * ((top - bottom) - (moved.ymax - moved.ymin));
  t->tx += targetleft - moved.xmin;
  t->ty += targettop - moved.ymax;
}

bool hasflags(const zfilewinitem* w) { return w->filetype != 3 && (w->ivals[0] != 0 || w->ivals[1] != 0); }

void addclassbits(const zfilewinitem* w, zseldata* filter) {
  const unsigned first = static_cast<unsigned>(w->ivals[0]), second = static_cast<unsigned>(w->ivals[1]);
  if ((first & 0x3FF) == 0 && (second & 0xFFF) == 0) return;
  removeselblock(filter, SELK_CLASSES);
  appendselrange(filter, SELK_CLASSES, 0, 0);
  for (const zclassbit& b : kFirstClasses)
    if ((first & b.bit) != 0)
      for (int c : b.classes)
        if (c >= 0) appendselrange(filter, SELK_CLASSES, c, c);
  for (const zclassbit& b : kSecondClasses)
    if ((second & b.bit) != 0) appendselrange(filter, SELK_CLASSES, b.classes[0], b.classes[0]);
  appendselrange(filter, SELK_CLASSES, 100, 32767);
}

// A copy of what the filter finds below the environment under the
// transform, limited to the print item's layers when one is given.
zitemtree* searchcopy(const zenviron* env, const zseldata* filter, const ztransform_tag& t, int printitem,
                      int treemode) {
  zsearch* state = nullptr;
  startsearch(env, filter, nullptr, 1, &t, nullptr, 0, &state);
  if (state != nullptr && printitem > 0 && env->document != nullptr) {
    int count = 0;
    getprintitemoverlay(env->document, printitem, &state->overlay, &count);
    state->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    state->overlayactive = count > 0 ? 1 : 0;
    clearmsg();
  }
  zitemtree* tree = nullptr;
  if (state != nullptr) treefromsearch(&state, treemode, &tree, nullptr);
  clearmsg();
  return tree;
}

// The tree mode of the copy for the output mode (the settings' path mode):
// special rules keep their patterns only for mode 1.
int contenttreemode(const zoutputsettings* settings) {
  const int mode = settings != nullptr ? settings->pathmode : 0;
  if (mode == 0) return 10;
  return mode == 2 || mode == 3 ? 11 : 9;
}

// The sections of the scratch node copied under the transform into the
// content; the scratch node is freed.
void addplacedsections(zitemtree** scratch, const ztransform_tag& t, zitemtree* content) {
  if (*scratch == nullptr) return;
  std::vector<zitemtree*> entries;
  foreachsectionentry(*scratch, [&](zitemtree* n) {
    if (n->header != nullptr) entries.push_back(n);
  });
  for (zitemtree* n : entries) {
    zitemtree* copy = duplicatetree(n, &t);
    if (copy == nullptr) continue;
    ijointree_impl(copy, content);
    copy->header->parentnode = content;
    updateancestors(copy);
  }
  ideletetree_impl(scratch);
}

// An empty section node that is in no tree.
zitemtree* scratchsection() {
  zitemtree* n = newnamedtreenode("SCRATCH");
  n->kind = TREE_SECTION;
  n->left = n->right = nullptr;
  return n;
}

bool belongstolayout(const zdoc_tag* doc) {
  const zdoc_tag* top = doc != nullptr ? doc->docchaintop : nullptr;
  return top != nullptr && top != doc && top->docmode == 3;
}

float fitofcontent(const zfilewinitem* w, const zsize_tag& e) {
  const float W = (w->corner2.x - w->corner1.x) - 2 * w->margin;
  const float H = (w->corner2.y - w->corner1.y) - 2 * w->margin;
  return std::fmin(W / std::fmax(e.xmax - e.xmin, 0.005f), H / std::fmax(e.ymax - e.ymin, 0.005f));
}

// An image item placed already, in a new node as the image group "IMAGE".
zitemtree* imagegroupnode(zitem* item) {
  zitemtree* node = newtreenode();
  // A fresh node is an empty leaf; items go below an inner node.
  node->kind = TREE_INNER;
  node->left = nullptr;
  node->right = nullptr;
  zitemtree* group = newnamedtreenode("IMAGE");
  group->left = group->right = nullptr;
  addsectionnode(group, "IMAGE", 100, nullptr);
  group->header->classcode = kSectionClassImages;
  zitemtree* leaf = nullptr;
  additemnode(getcurdoc(), item, group, &leaf);
  if (leaf != nullptr) {
    // The leaf is measured as placed, the image's pixel box included.
    zsize_tag placed{1e11f, -1e11f, 1e11f, -1e11f};
    iitemextent_impl(item, &placed);
    leaf->extent = placed;
    updateancestors(leaf);
  }
  // Joined once filled, so that the holder takes the image's extent.
  ijointree_impl(group, node);
  group->header->parentnode = node;
  clearmsg();
  return node;
}

// What a 3D design shows in a window: a rendered picture of its view, or,
// for a view of edges, the picture section of the view.
struct zfoldedpicture {
  zimageitem* image = nullptr;
  zitemtree* section = nullptr;
};

constexpr int kPictureSide = 2000;
constexpr int32_t kPictureResolution = 150;

// A picture size within the maxima in the proportion w : h.
void picturesizewithin(double w, double h, int maxw, int maxh, int* outw, int* outh) {
  if (!(w > 0) || !(h > 0)) {
    w = 4;
    h = 3;
  }
  const double s = std::fmin(maxw / w, maxh / h);
  *outw = std::max(1, static_cast<int>(std::lround(w * s)));
  *outh = std::max(1, static_cast<int>(std::lround(h * s)));
}

// The proportion of the view's picture: its window, else its camera's.
void viewproportion(const zview_tag* v, double* w, double* h) {
  *w = v->winwidth;
  *h = v->winheight;
  if (*w <= 0 || *h <= 0) {
    *w = v->camera.words[0];
    *h = v->camera.words[1];
  }
}

zfoldedpicture foldedpicture(zdoc_tag* source, zview_tag* view, const zfilewinitem* w, int stateflag) {
  zfoldedpicture out;
  z3dstate* state = source->foldmodel;
  if (view == nullptr || state == nullptr) return out;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  zview_tag work{};
  iinitview_impl(&work);
  work.camera = view->camera;
  // The picture goes onto a printed page: drawn on white, whatever the
  // view's own background.
  work.camera.background = 0x00FFFFFFu;
  work.winwidth = view->winwidth;
  work.winheight = view->winheight;
  // Bitmaps are drawn through OpenGL for the picture when it is there.
  const int bitmaps = getuseopenglbitmaps();
  const bool switched = getuseopengl() != 0 && bitmaps == 0;
  if (switched) iSetUseOpenGLbitmaps_impl(1);
  double pw = 0, ph = 0;
  if (stateflag != 0) {
    pw = w->corner2.x - w->corner1.x;
    ph = w->corner2.y - w->corner1.y;
  } else {
    viewproportion(view, &pw, &ph);
  }
  auto render = [&](int maxw, int maxh) {
    int W = 0, H = 0;
    picturesizewithin(pw, ph, maxw, maxh, &W, &H);
    setcamera3d(source, &work, W, H, 1, 4.0f);
    setcurdoc(source);
    zimageitem* image = render3dimage(source, &work, W, H, 0);
    setcurdoc(saveddoc);
    setcurview(savedview);
    return image;
  };
  if (stateflag == 0 && (state->viewmode == 1 || state->viewmode == 4)) {
    // Views of edges are drawn as lines, which a bitmap would lose.
    int mode = 0;
    make3dimagesec(source, &work, 0, &out.section, &mode);
    setcurdoc(saveddoc);
    setcurview(savedview);
  } else {
    // The window's proportion with its longer side at 2,000 pixels, or the
    // view's within 2,000 by 2,400.
    out.image = render(kPictureSide, stateflag != 0 ? kPictureSide : 2400);
    if (out.image == nullptr && getuseopengl() == 0) out.image = render(1000, 1200);
  }
  if (switched) iSetUseOpenGLbitmaps_impl(bitmaps);
  freeview(&work);
  clearmsg();
  if (out.image != nullptr) {
    // Sized by its pixels at the picture resolution, top-left at the origin.
    out.image->xres = out.image->yres = kPictureResolution;
    out.image->unitflag = 0;
    out.image->fourcorner = 0;
    out.image->trans = ztransform_tag{0, 0, 1, 0, 0, 1};
    out.image->next = nullptr;
  }
  return out;
}

}  // namespace

void refitconvertedcontent(const zfilewinitem* w, zitemtree* content, bool fitting, const float* scales, int nscales,
                           float* scale) {
  if (w == nullptr || content == nullptr || scale == nullptr) return;
  zsize_tag e = content->extent;
  if (getcurdoc() != nullptr) {
    zenviron env{};
    initenviron(getcurdoc(), content, &env);
    filteredextent(nullptr, &env, &e);
    clearmsg();
  }
  if (emptyextent(e)) return;
  float factor = 1.0f;
  if (fitting) {
    float wanted = *scale * fitofcontent(w, e);
    if (std::fabs(w->scale + 1) <= 0.005f && scales != nullptr) {
      for (int k = nscales - 1; k >= 0; --k)
        if (scales[k] <= wanted || std::fabs(scales[k] - wanted) <= 0.005f) {
          wanted = scales[k];
          break;
        }
    }
    if (*scale > 1e-10f) factor = wanted / *scale;
    *scale = wanted;
  }
  // Re-placed without a turn: the content is turned already.
  ztransform_tag t{0, 0, factor, 0, 0, factor};
  alignintowindow(w, e, &t);
  transformsectiontree(&t, content);
}

zitemtree* makewindowcontent(zdoc_tag* source, const zfilewinitem* w, zview_tag* view, int oneup,
                             const zwindowrun& run, int filenum, zwindowresult* result, const char* filename) {
  if (result != nullptr) *result = zwindowresult{};
  if (source == nullptr || w == nullptr) return nullptr;
  // A 3D design shows a rendered picture of its view.
  const bool folded = source->docmode == 2;
  zfoldedpicture picture;
  zfilewinitem fromfile{};
  if (folded) {
    zview_tag* v = view != nullptr ? view : (source == getcurdoc() ? getcurview() : nullptr);
    picture = foldedpicture(source, v, w, run.stateflag);
    if (picture.image == nullptr && picture.section == nullptr) return nullptr;
    if (picture.image != nullptr && filename != nullptr && filename[0] != '\0') {
      // A picture of a file records where it came from and is centred.
      picture.image->sourcecode = 4;
      setlongstr(&picture.image->name, filename, static_cast<int>(std::strlen(filename)));
      fromfile = *w;
      fromfile.anchor = 4;
      w = &fromfile;
    }
  }
  const zoutputsettings* settings = run.settings;
  const bool flags = hasflags(w);
  zseldata filter{};
  iinitseldata_impl(&filter);
  zdoc_tag* shown = source;
  zitemtree* node = topnode(source);
  zview_tag* v = view != nullptr ? view : (source == getcurdoc() ? getcurview() : nullptr);
  bool rubbersheet = false;
  int sheet = -1;
  int printitem = 0;
  const int kind = w->filetype;
  const bool layout = source->docmode == 3;
  // A design placed in a layout counts as one of the layout's designs.
  int dockind = source->docmode;
  if ((dockind == 0 || dockind == 1) && belongstolayout(source)) dockind = 4;
  const bool design = dockind == 1 || dockind == 4;
  bool fromtemp = false;
  if (!folded && !flags && source == getcurdoc() &&
      (kind == 2 || (kind == 4 && (layout || source->docmode == 1))) &&
      (run.tempoutput != nullptr || (kind == 4 && dockind != 4))) {
    if (run.tempoutput != nullptr) {
      node = run.tempoutput;
      fromtemp = true;
    }
  } else if (layout) {
    if (kind == 1) {
      zdoc_tag* one = nullptr;
      int id = 0;
      if (nthlayoutdesign(source, 1, filenum < 1 ? 1 : filenum, 0, &one, &id) == 0 || one == nullptr) {
        idelseldata_impl(&filter);
        clearmsg();
        return nullptr;
      }
      shown = one;
      node = topnode(one);
      printitem = id;
      if (flags) {
        appendselrange(&filter, SELK_ITEMS, 100, 10000);
      } else if (v != nullptr) {
        // The one-up is seen as the current view shows the layout; the
        // design's own numbered sections stay visible when the view limits
        // classes at all.
        zview_tag* current = getcurview() != nullptr ? getcurview() : v;
        idelseldata_impl(&filter);
        icopyseldata_impl(&current->viewfilter, &filter);
        appendselrangefrom100(&filter, SELK_CLASSES, 32767);
      }
    } else if (flags) {
      if (layerwindowfilter(source, w->ivals[0], w->ivals[1], &filter) == 0 && v != nullptr)
        copysectionfilter(&v->viewfilter, &filter);
      if ((w->ivals[0] & 0x200000) != 0) {
        appendselrange(&filter, SELK_CLASSES, 0, 0);
        appendselrange(&filter, SELK_CLASSES, 100, 32767);
      }
      if (w->ivals[0] == 0x2000 && w->ivals[1] == 0 && run.report != nullptr) {
        sheet = windowrubbersheet(run.report);
        rubbersheet = sheet > 0;
      }
    } else if (v != nullptr) {
      copysectionfilter(&v->viewfilter, &filter);
    }
  } else if (design) {
    int16_t items = 0;
    getprintitemcount(source, &items);
    clearmsg();
    if (kind == 1) printitem = filenum < 1 ? 1 : filenum;
    if (flags) {
      appendselrange(&filter, SELK_ITEMS, 100, 10000);
      if (kind == 2 && items > 0) {
        const int ofdesign = belongstolayout(source) ? oneupofdesign(source) : 0;
        printitem = ofdesign != 0 ? ofdesign : (oneup >= 1 ? oneup : source->curprintitem);
      }
    } else if (v != nullptr) {
      if (kind == 1 || (kind == 2 && dockind == 4)) {
        // The classes of the sections the view shows; a placed design is
        // shown from its top.
        if (kind == 2 && source->rootsection != nullptr) {
          // The view's classes are gathered from the working section, so
          // that goes back to the top as well.
          initenviron(source, source->rootsection, &source->workenv);
          node = source->rootsection;
        }
        appendselrange(&filter, SELK_CLASSES, 0, 0);
        addviewsectionclasses(source, &v->viewfilter, &filter);
        appendselrange(&filter, SELK_CLASSES, 100, 32767);
      } else if (kind == 2 && oneup < 1) {
        copysectionfilter(&v->viewfilter, &filter);
      } else if (kind == 2) {
        printitem = oneup;
      }
    }
    // Print items only narrow a design that has them.
    if (items <= 0) printitem = 0;
    if (printitem > 0 && findprintitemid(source, printitem) == 0) {
      clearmsg();
      idelseldata_impl(&filter);
      return nullptr;
    }
  }
  if (flags) addclassbits(w, &filter);
  const unsigned first = static_cast<unsigned>(w->ivals[0]), second = static_cast<unsigned>(w->ivals[1]);
  const bool classbits = flags && ((first & 0x3FF) != 0 || (second & 0xFFF) != 0);
  if (classbits && (first & 0x4) == 0 && !design && !(layout && (kind == 1 || kind == 2))) {
    // Classes alone choose rules and texts: no graphics, images or masks.
    filter.kindflags[SELF_STROKE] = 0;
    filter.kindflags[SELF_IMAGE] = 0;
    filter.kindflags[SELF_MASK] = 0;
    filter.kindflags[SELF_GRAPHICS] = 0;
    filter.graphicsmode = 2;
  }
  // The settings' bar identification is what asks for the blanking frame:
  // the window then shows no arrows or graphics and is fitted to the
  // frame's inside.
  const bool blanking = !folded && settings != nullptr && settings->baridentification != 0;
  if (blanking) {
    filter.kindflags[SELF_ARROW] = 0;
    filter.kindflags[SELF_GRAPHICS] = 0;
    filter.graphicsmode = 2;
  }
  // Rubber fills stand in for the rubber layer of a layout's window.
  const bool rubberwanted = settings != nullptr && shown->docmode == 3 &&
                            (settings->rubberfill != 0 || settings->rubberoutline != 0);
  int rubberbits = 0, rubberlabels = 0, rubberlayoutlabels = 0;
  if (rubberwanted)
    rubberbits = rubberfillchoice(shown, settings->rubberfill != 0, settings->rubberoutline != 0, &filter,
                                  &rubberlabels, &rubberlayoutlabels);
  bool defined = false;
  const float grainvalue = readvar(shown, "GRAIN", &defined);
  const bool graindefined = defined;
  const int sidevalue = static_cast<int>(readvar(shown, "SIDE", nullptr));
  const float dsidevalue = readvar(shown, "DSIDE", &defined);
  const int dieside = defined ? (dsidevalue >= 0 ? 1 : -1) : 0;

  zenviron env{};
  zitemtree* sheetnode = nullptr;
  if (rubbersheet) {
    initenviron(shown, topnode(shown), &env);
    sheetnode = findrubbersheetlayout(&env, sheet);
  }
  initenviron(shown, sheetnode != nullptr ? sheetnode : node, &env);
  zsize_tag extent{};
  // The selection is copied once in place and measured as copied, so that
  // what is measured is exactly what is shown; it is then moved into the
  // window.
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  const int treemode = contenttreemode(settings);
  zitemtree* copied = nullptr;
  if (folded) {
    extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    if (picture.image != nullptr)
      iitemextent_impl(picture.image, &extent);
    else
      extent = picture.section->extent;
  } else if (sheetnode != nullptr) {
    extent = sheetnode->extent;
  } else {
    copied = searchcopy(&env, &filter, identity, printitem, treemode);
    extent = copied != nullptr ? copied->extent : zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    if (blanking && copied != nullptr) {
      zitemtree* inner = findsection(shown, shown->rootsection, ":BLKFRAME:FRAME:INNER");
      clearmsg();
      zitemtree* whole = topnode(shown);
      if (inner != nullptr && !emptyextent(inner->extent))
        extent = inner->extent;
      else if (whole != nullptr && !emptyextent(whole->extent))
        extent = whole->extent;
    }
  }
  zitemtree* content = nullptr;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  int mirrored = 0;
  float shownscale = 1.0f;
  if (!emptyextent(extent)) {
    mirrored = windowmirrors(shown, w);
    float angle = 0;
    const float scale = windowfitscale(w, shown, &extent, run.scales, run.nscales, &angle);
    shownscale = scale;
    if (result != nullptr) {
      result->scale = scale;
      result->side = mirrored ? -sidevalue : sidevalue;
      result->dieside = mirrored ? -dieside : dieside;
      int grain = !graindefined || std::lround(grainvalue) == 1 ? 1 : 2;
      float a = std::remainder(angle, 2 * kPi);
      if (std::fabs(std::fabs(a) - kPi / 2) <= 1e-5f) grain = 3 - grain;
      result->grain = grain;
    }
    if (scale >= 1e-10f) {
      const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
      t = ztransform_tag{0, 0, c, -s, s, c};
      if (mirrored) {
        t.m11 = -t.m11;
        t.m12 = -t.m12;
      }
      alignintowindow(w, extent, &t);
      if (picture.image != nullptr) {
        itranspitem_impl(&t, picture.image);
        picture.image->itemnum = 100;
        content = imagegroupnode(picture.image);
        picture.image = nullptr;
      } else if (picture.section != nullptr) {
        transformsectiontree(&t, picture.section);
        content = picture.section;
        picture.section = nullptr;
      } else if (sheetnode != nullptr) {
        content = duplicatetree(sheetnode, &t);
      } else {
        transformsectiontree(&t, copied);
        content = copied;
        copied = nullptr;
      }
      if (content != nullptr && emptyextent(content->extent) && content->left == nullptr) ideletetree_impl(&content);
    }
  }
  if (copied != nullptr) ideletetree_impl(&copied);
  if (picture.image != nullptr) destroyimageitem(&picture.image);
  if (picture.section != nullptr) ideletetree_impl(&picture.section);
  if (content != nullptr && !fromtemp) {
    // Rubber fills and the crease-end annotation of the source, made in the
    // source's coordinates and placed like the content.
    zitemtree* scratch = nullptr;
    zdoc_tag* host = getcurdoc();
    zview_tag* hostview = getcurview();
    if (rubberwanted && (rubberbits != 0 || rubberlabels != 0 || rubberlayoutlabels != 0)) {
      scratch = scratchsection();
      setcurdoc(shown);
      outputrubberfills(nullptr, &t, mirrored != 0, rubberbits, rubberlabels != 0, rubberlayoutlabels != 0, true,
                        scratch, settings);
      setcurdoc(host);
      setcurview(hostview);
      clearmsg();
    }
    if (settings != nullptr && (settings->optionword & 0x800) != 0 && (shown->docmode == 3 || dockind == 4)) {
      zenviron marksenv{};
      initenviron(shown, node, &marksenv);
      zitem* marks = outputcounterannotation(&marksenv, settings, nullptr, shown, &filter);
      clearmsg();
      if (marks != nullptr) {
        if (scratch == nullptr) scratch = scratchsection();
        zitemtree* cc = newnamedtreenode("CCANN");
        addsectionnode(cc, "CCANN", std::min(lastitemnum(content) + 1, 29990), scratch);
        addnumbereditems(shown, cc, marks);
      }
    }
    addplacedsections(&scratch, t, content);
  }
  // The output's graphics records may restyle the content (texts, line
  // widths, dimensions); what changed size is fitted again.
  if (content != nullptr && wantsgraphicsconversion(run.graphics1, run.graphics2)) {
    zenviron converted{};
    initenviron(getcurdoc() != nullptr ? getcurdoc() : shown, content, &converted);
    const int changed = convertoutputgraphics(&converted, run.graphics1, run.graphics2);
    clearmsg();
    if (changed != 0) {
      const bool fitting = folded || (w->scale <= 0 && std::fabs(w->scale + 2) > 0.005f);
      refitconvertedcontent(w, content, fitting, run.scales, run.nscales, &shownscale);
      if (result != nullptr) result->scale = shownscale;
    }
  }
  // The one-ups of a layout shown whole go out through their designs'
  // filtered copies, labelled as the settings ask. The content is placed
  // already, so the labels need no further transform.
  const bool wholelayout = shown == source && layout &&
                           (fromtemp ? treemode == 10 && (kind == 2 || kind == 4)
                                     : kind == 4 || (kind == 2 && printitem <= 0));
  if (content != nullptr && wholelayout) {
    zdoc_tag* host = getcurdoc();
    zview_tag* hostview = getcurview();
    setcurdoc(shown);
    const ztransform_tag placed{0, 0, 1, 0, 0, 1};
    filterincludes(&filter, 0, content, const_cast<void*>(run.specialrules), settings != nullptr ? settings->labelmode : 0,
                   settings != nullptr ? settings->labelsize : 0.0f, &placed);
    setcurdoc(host);
    setcurview(hostview);
    clearmsg();
  }
  if (content != nullptr) {
    if (shown->docmode == 3 && result != nullptr && rubberlabels != 0) keeprubberlabelsize(content, result->scale);
    if (rubbersheet) {
      const zsize_tag window{w->corner1.x, w->corner2.x, w->corner1.y, w->corner2.y};
      croprubberlabels(window, content);
    }
    if (shown != getcurdoc() && getcurdoc() != nullptr) {
      zenviron dest{};
      initenviron(getcurdoc(), topnode(getcurdoc()), &dest);
      mergeruletypes(shown, 0, &dest);
    }
    // Under a plot style the special rules are drawn out as the plot draws
    // them, as in the output itself.
    if (settings != nullptr && settings->plotstyle != nullptr) expandwindowspecialrules(content);
    stripcalctexts(content);
  }
  idelseldata_impl(&filter);
  clearmsg();
  return content;
}

namespace {

bool nativeextension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;
  std::string ext = name.substr(dot);
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return ext == ".QRD" || ext == ".MFG" || ext == ".Q3D";
}

// The file name as a text centred in the window.
zitemtree* filenametext(const zfilewinitem* w, const std::string& name) {
  const float len = static_cast<float>(name.size());
  const float height = std::fmin((w->corner2.x - w->corner1.x) / (len + 1.0f) / 0.7f, 25.4f);
  const float cx = (w->corner1.x + w->corner2.x) / 2, cy = (w->corner1.y + w->corner2.y) / 2;
  int16_t fontnumber = 20;
  zfont* font = getcurtextfont(getcurdoc(), &fontnumber);
  clearmsg();
  const zcoord_tag start{cx - (len + 0.6f) * 0.35f * height, cy - height / 2};
  zitem* item = nullptr;
  newtextitem(font, 0.0f, 1.0f, name.c_str(), static_cast<int>(name.size()), start,
              ztextsas{height, 0.0f, 0.2618f}, fontnumber, &item);
  clearmsg();
  if (item == nullptr) return nullptr;
  astext(item)->itemnum = 100;
  zitemtree* node = newtreenode();
  // A fresh node is an empty leaf; items go below an inner node.
  node->kind = TREE_INNER;
  node->left = nullptr;
  node->right = nullptr;
  zitemtree* leaf = nullptr;
  treeadditemcur(item, node, &leaf);
  return node;
}

// The scale and offset that fit the extent into the window with its margin,
// centred; false when the extent is empty or nothing would show.
bool centredfit(const zfilewinitem* w, const zsize_tag& e, ztransform_tag* t) {
  if (emptyextent(e)) return false;
  const float W = (w->corner2.x - w->corner1.x) - 2 * w->margin;
  const float H = (w->corner2.y - w->corner1.y) - 2 * w->margin;
  const float s = std::fmin(W / std::fmax(e.xmax - e.xmin, 0.005f), H / std::fmax(e.ymax - e.ymin, 0.005f));
  if (!(s > 1e-10f)) return false;
  *t = ztransform_tag{0, 0, s, 0, 0, s};
  t->tx = (w->corner1.x + w->corner2.x) / 2 - s * (e.xmin + e.xmax) / 2;
  t->ty = (w->corner1.y + w->corner2.y) / 2 - s * (e.ymin + e.ymax) / 2;
  return true;
}

// The sections of a restored file that a window does not show (classes 11,
// 13, 99 and below 0), with all below them.
void dropunshownsections(zitemtree* section) {
  std::vector<int> drop;
  std::vector<zitemtree*> below;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
    const int c = n->header->classcode;
    if (c < 0 || c == 11 || c == 13 || c == 99) drop.push_back(n->firstnum);
    else below.push_back(n);
  });
  for (int number : drop) deleteitembynum(section, number);
  for (zitemtree* n : below) dropunshownsections(n);
}

// The restored file fitted and centred in the window; none when it does
// not restore or holds nothing.
zitemtree* restoredcontent(const zfilewinitem* w, const std::string& name) {
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  auto* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  if (doc == nullptr || view == nullptr) {
    std::free(doc);
    std::free(view);
    return nullptr;
  }
  initdoc(doc);
  iinitview_impl(view);
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  zitemtree* node = nullptr;
  if (restoredesignfile(doc, name.c_str()) != 0 && msgok() && topnode(doc) != nullptr) {
    zenviron env{};
    initenviron(doc, topnode(doc), &env);
    zsize_tag e{};
    filteredextent(nullptr, &env, &e);
    ztransform_tag t{};
    if (centredfit(w, e, &t)) node = duplicatetree(topnode(doc), &t);
    if (node != nullptr) dropunshownsections(node);
    if (node != nullptr && saveddoc != nullptr) {
      zenviron dest{};
      initenviron(saveddoc, topnode(saveddoc), &dest);
      mergeruletypes(doc, 0, &dest);
    }
  }
  clearmsg();
  setcurdoc(saveddoc);
  setcurview(savedview);
  freeview(view);
  destroydoc(doc);
  std::free(doc);
  std::free(view);
  return node;
}

// A picture file read by the image readers, fitted and centred in the
// window as an image group "IMAGE"; none when it does not read.
zitemtree* picturecontent(const zfilewinitem* w, const std::string& name) {
  zimageitem* image = readimagefile(name.c_str());
  clearmsg();
  if (image == nullptr) return nullptr;
  zitem* item = image;
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  iitemextent_impl(item, &e);
  ztransform_tag t{};
  if (!centredfit(w, e, &t)) {
    ideleteitem_impl(&item);
    return nullptr;
  }
  itranspitem_impl(&t, item);
  image->itemnum = 100;
  return imagegroupnode(item);
}

}  // namespace

zitemtree* makefilenamewindow(zdoc_tag* source, const zfilewinitem* w, zview_tag* view, int side, int grain,
                              int dieside) {
  if (w == nullptr || w->filename == nullptr) return nullptr;
  const int length = longstrlen(w->filename);
  if (length <= 0 || length > 4095) return nullptr;
  std::string expr(static_cast<size_t>(length) + 1, '\0');
  copylongtext(w->filename, expr.data(), length + 1);
  expr.resize(std::strlen(expr.c_str()));
  if (expr.empty()) return nullptr;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  gwork->report.side = side;
  gwork->report.dieside = dieside;
  // The source's own grain, side and die side are set for the evaluation
  // where it defines them and the window asks for other values.
  struct zsaved {
    const char* name;
    float value;
    bool changed;
  } saved[3] = {{"GRAIN", 0, false}, {"SIDE", 0, false}, {"DSIDE", 0, false}};
  const float wanted[3] = {static_cast<float>(grain), static_cast<float>(side), static_cast<float>(dieside)};
  if (source != nullptr) {
    for (int k = 0; k < 3; ++k) {
      bool defined = false;
      saved[k].value = readvar(source, saved[k].name, &defined);
      if (defined && wanted[k] != 0 && wanted[k] != saved[k].value)
        saved[k].changed = setrealvarbyname(source, saved[k].name, wanted[k]) != 0;
    }
  }
  std::string value(kEvalTextSize, '\0');
  const int ok = source != nullptr ? evaltextinview(source, view, expr.c_str(), value.data()) : 0;
  value.resize(std::strlen(value.c_str()));
  gwork->report.side = 0;
  gwork->report.dieside = 0;
  for (auto& s : saved)
    if (s.changed) setrealvarbyname(source, s.name, s.value);
  setcurdoc(saveddoc);
  setcurview(savedview);
  clearmsg();
  if (ok == 0 || value.empty()) return nullptr;
  // Other files are pictures for the image readers; any file that does not
  // read shows its name.
  zitemtree* node = nativeextension(value) ? restoredcontent(w, value) : picturecontent(w, value);
  if (node == nullptr) node = filenametext(w, value);
  setcurdoc(saveddoc);
  setcurview(savedview);
  clearmsg();
  return node;
}

namespace {

struct zfoundwindow {
  zitemtree* section = nullptr;  // nearest enclosing node with a header
  zfilewinitem* window = nullptr;
};

template <typename P>
bool findwindow(zitemtree* n, zitemtree* section, P&& wanted, zfoundwindow* found) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return false;
  if (n->header != nullptr) section = n;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && n->item->type == ITEM_FILEWIN && wanted(asfilewin(n->item))) {
      found->section = section;
      found->window = asfilewin(n->item);
      return true;
    }
    return false;
  }
  return findwindow(n->left, section, wanted, found) || findwindow(n->right, section, wanted, found);
}

zreportsource* sourceof(const zwindowrun& run, int filenum) {
  const size_t index = static_cast<size_t>(filenum < 1 ? 1 : filenum) - 1;
  if (run.sources == nullptr || index >= run.sources->size()) return nullptr;
  return (*run.sources)[index];
}

int countwindows(zitemtree* n, bool* fullsize) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return 0;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_FILEWIN) return 0;
    if (std::fabs(asfilewin(n->item)->scale + 2) <= 0.005f) *fullsize = true;
    return 1;
  }
  return countwindows(n->left, fullsize) + countwindows(n->right, fullsize);
}

// written marks the file numbers whose entries a window has set in this
// run: the scales start at 1, so an entry's value cannot tell.
void storeresult(const zfilewinitem& w, zdoc_tag* doc, const zwindowresult& r, const zwindowarrays& a,
                 std::vector<bool>* written) {
  const int filenum = w.filenum < 1 ? 1 : w.filenum;
  if (w.filetype == 1) {
    // On a layout the window shows the one-up of its file number, and the
    // one-up arrays are indexed by that number itself.
    const int at = doc != nullptr && doc->docmode == 3 ? filenum : filenum - 1;
    if (at < 0 || at >= kReportFiles) return;
    if (a.oneupx != nullptr) a.oneupx[at] = r.scale;
    if (a.sides != nullptr) a.sides[at] = static_cast<float>(r.side);
    if (a.grains != nullptr) a.grains[at] = static_cast<float>(r.grain);
    if (a.diesides != nullptr) a.diesides[at] = static_cast<float>(r.dieside);
    return;
  }
  const int at = filenum - 1;
  if (at >= kReportFiles) return;
  // The first kind-3 window of a file number decides its values; other
  // kinds always write.
  if (w.filetype == 3 && (*written)[static_cast<size_t>(at)]) return;
  (*written)[static_cast<size_t>(at)] = true;
  auto put = [&](float* arr, float v) {
    if (arr != nullptr) arr[at] = v;
  };
  put(a.windowx, r.scale);
  put(a.sides, static_cast<float>(r.side));
  put(a.grains, static_cast<float>(r.grain));
  put(a.diesides, static_cast<float>(r.dieside));
}

}  // namespace

float placereportwindows(const zwindowrun& run, const zwindowarrays& arrays) {
  float enlargement = 1.0f;
  if (run.report == nullptr) return enlargement;
  bool fullsize = false;
  const int windows = countwindows(run.report, &fullsize);
  zdoc_tag* host = getcurdoc();
  // Measuring the full-size windows takes the alternate of a design only.
  auto resolve = [&](const zfilewinitem& w, zdoc_tag** doc, zview_tag** view, int* oneup, const char** name,
                     bool measuring) {
    *doc = nullptr;
    *view = nullptr;
    *oneup = 0;
    *name = "";
    if (w.filetype == 1) {
      *doc = host;
      *view = getcurview();
      if (host == nullptr) {
        zreportsource* s = sourceof(run, 1);
        if (s != nullptr) {
          *doc = s->doc;
          *view = s->view;
          *name = s->filename;
        }
      }
      return;
    }
    if (w.filetype < 2 || w.filetype > kFileNames) return;
    zreportsource* s = sourceof(run, w.filenum);
    if (s == nullptr) return;
    *doc = s->doc;
    *view = s->view;
    *oneup = s->oneup;
    *name = s->filename;
    const int m = s->doc != nullptr ? s->doc->docmode : -1;
    const bool alternate = measuring ? m == 1 : (m == 0 || m == 1 || m == 4 || m == 5);
    if (w.filetype == 3 && windows > 1 && alternate && s->altdoc != nullptr) {
      *doc = s->altdoc;
      *view = s->altview;
    }
  };
  if (fullsize) {
    std::vector<zfilewinitem*> full;
    std::function<void(zitemtree*)> walk = [&](zitemtree* n) {
      if (n == nullptr || n->kind == TREE_INCLUDE) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_FILEWIN) {
          zfilewinitem* w = asfilewin(n->item);
          if (w->filetype >= 1 && w->filetype <= 4 && std::fabs(w->scale + 2) <= 0.005f) full.push_back(w);
        }
        return;
      }
      walk(n->left);
      walk(n->right);
    };
    walk(run.report);
    for (zfilewinitem* w : full) {
      zdoc_tag* doc = nullptr;
      zview_tag* view = nullptr;
      int oneup = 0;
      const char* name = "";
      resolve(*w, &doc, &view, &oneup, &name, true);
      if (doc == nullptr) continue;
      zwindowresult r{};
      zitemtree* content = makewindowcontent(doc, w, view, 0, run, w->filenum, &r, name);
      if (content == nullptr) continue;
      if (!emptyextent(content->extent)) {
        const float fit = fitofcontent(w, content->extent);
        if (fit > 1e-10f) enlargement = std::fmax(enlargement, 1.0f / fit);
      }
      ideletetree_impl(&content);
    }
    if (std::fabs(enlargement - 1.0f) > 0.005f) {
      const ztransform_tag t{0, 0, enlargement, 0, 0, enlargement};
      transformsectiontree(&t, run.report);
    }
  }
  std::vector<bool> written(kReportFiles, false);
  for (int pass = 0; pass < 2; ++pass) {
    for (;;) {
      zfoundwindow found{};
      const bool any = findwindow(run.report, nullptr,
                                  [&](const zfilewinitem* w) { return (w->filetype == kFileNames) == (pass == 1); },
                                  &found);
      if (!any) break;
      zitemtree* section = found.section != nullptr ? found.section : run.report;
      zitem* copied = icopyitem_impl(found.window);
      const int number = found.window->itemnum;
      deleteitembynum(section, number);
      clearmsg();
      if (copied == nullptr) break;
      const zfilewinitem& w = *asfilewin(copied);
      zitemtree* content = nullptr;
      if (w.filetype != kBomWindow) {
        zdoc_tag* doc = nullptr;
        zview_tag* view = nullptr;
        int oneup = 0;
        const char* name = "";
        resolve(w, &doc, &view, &oneup, &name, false);
        const int filenum = w.filenum < 1 ? 1 : w.filenum;
        if (doc != nullptr && w.filetype == kFileNames) {
          const int at = filenum - 1;
          const bool inrange = at < kReportFiles;
          auto get = [&](const float* arr) { return inrange && arr != nullptr ? static_cast<int>(arr[at]) : 0; };
          content = makefilenamewindow(doc, &w, view, get(arrays.sides), get(arrays.grains), get(arrays.diesides));
        } else if (doc != nullptr) {
          // A source read from a file may be shown in the 3D mode the caller
          // asks for, without its selected dimensions; its own state comes
          // back afterwards.
          std::vector<int32_t> kept;
          const bool keep = run.stateflag != 0 && view != nullptr && doc->foldmodel != nullptr;
          if (keep) {
            keep3dviewstate(doc, &kept);
            doc->foldmodel->dimselection = 0;
            if (name != nullptr && name[0] != '\0' && run.viewstate != nullptr)
              doc->foldmodel->viewmode = *run.viewstate;
          }
          zwindowresult r{};
          content = makewindowcontent(doc, &w, view, oneup, run, filenum, &r, name);
          if (keep) restore3dviewstate(doc, kept);
          storeresult(w, doc, r, arrays, &written);
        }
      }
      if (content != nullptr) {
        char name[16];
        std::snprintf(name, sizeof name, "FWIN%d", number);
        addsectionnode(content, name, number, section);
        content->header->classcode = 0;
      }
      ideleteitem_impl(&copied);
      clearmsg();
    }
  }
  (void)host;
  return enlargement;
}
