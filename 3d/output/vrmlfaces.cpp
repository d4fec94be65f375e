// VRML faces: the board's two surfaces and its edge, edge caps, the glued
// bodies of glue groups, and the image files of print, board and edge
// textures written beside the world.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <array>
#include <cstring>

#include "3d/output/vrmlwriter.h"
#include "3d/render/pipeline.h"
#include "3d/render/printimages.h"
#include "3d/scene/boardsettings.h"
#include "3d/scene/outlines.h"
#include "core/fold/foldrecords.h"
#include "core/fold/gluebody.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemextent.h"
#include "core/model/sectioncopy.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/rasterimages.h"

namespace {

// The quality must lie in 1 to 100. A zero, negative or larger setting, or no settings at all,
// falls back to 75.
int jpegquality() {
  const int q = coresettings != nullptr ? coresettings->jpegquality : 0;
  return q > 0 && q <= 100 ? q : 75;
}

// The base is joined on after formatting, so its length doesn't count against the 64 characters of
// the buffer. Only the short numbered part has to fit. A format with a single %d simply ignores b.
std::string fmt(const char* format, const std::string& base, int a, int b = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b);
  return base + buf;
}

// A picture written as JPEG under the name; none writes nothing (the url
// stays in the world file).
bool keepplot(zvrmlexport& x, const std::string& final, zimageitem* im) {
  // Ownership of the picture passes in here: it is destroyed below whether or not the encoding
  // worked, so a caller must not touch it afterwards.
  if (im == nullptr) return false;
  std::vector<uint8_t> bytes;
  char code[7] = "      ";
  const bool ok = writejpegimage(im, jpegquality(), &bytes, code);
  destroyimageitem(&im);
  return ok && vrmlkeepimage(x, final, bytes);
}

// Rows are three bytes a pixel, padded to a multiple of four bytes as the callers lay them out: 5
// pixels take 15 bytes and are stored in 16.
bool keeprows(zvrmlexport& x, const std::string& final, int w, int h, const std::vector<uint8_t>& rows) {
  return keepplot(x, final, rowstoimage(w, h, rows.data()));
}

// The box starts inverted, so the first point sets all four sides. With no points it stays
// inverted, and callers must not take it for a real extent.
void flatbox(const zvrmlfacegeom& g, float* x0, float* y0, float* x1, float* y1) {
  *x0 = *y0 = 1e30f;
  *x1 = *y1 = -1e30f;
  for (int k = 0; k < g.n; ++k) {
    *x0 = std::min(*x0, g.flat[2 * k]), *x1 = std::max(*x1, g.flat[2 * k]);
    *y0 = std::min(*y0, g.flat[2 * k + 1]), *y1 = std::max(*y1, g.flat[2 * k + 1]);
  }
}

// Indices count from 0 in the order images are first met, while file names and DEF names add 1. A
// design without a board image on that side gets -1, which callers test to choose between board
// and print pictures.
int boardindex(zvrmlexport& x, zfolddesign* d, int side, zimageitem** image) {
  *image = boardtextureimage(d, side);
  if (*image == nullptr) return -1;
  // Designs sharing a board image share its index.
  auto& map = x.boardindices;
  auto it = map.find(*image);
  if (it != map.end()) return it->second;
  // The size is read before the new key goes in. Otherwise the first image would get 1 instead of
  // 0.
  const int k = static_cast<int>(map.size());
  map[*image] = k;
  return k;
}

// The per-face image of a side in texture mode 1: only a face with print
// on that side has one.
bool faceimage(zvrmldesign& c, zfoldface* face, const zvrmlfacegeom& g, int side, std::string* name,
               zvrmlplacement* place) {
  // The placement is filled in before any return, since a board image and a print picture are both
  // laid over the face's own flat box.
  zvrmlexport& x = *c.x;
  float x0, y0, x1, y1;
  flatbox(g, &x0, &y0, &x1, &y1);
  // A floor on both sizes keeps the divisions here and in texcoords away from zero when a face is
  // flat in one direction.
  const float w = std::max(x1 - x0, 1e-3f), h = std::max(y1 - y0, 1e-3f);
  place->origin[0] = x0;
  place->origin[1] = y0;
  // The outside is seen mirrored, so u runs against x. Starting at x0 it goes from 0 down to -1,
  // which a repeating texture shows like 1 down to 0: a quarter of the way across, u is -0.25 and
  // reads as 0.75.
  place->axis1[0] = side == 0 ? -1.0f : 1.0f;
  place->axis1[1] = 0;
  place->axis2[0] = 0;
  place->axis2[1] = 1;
  place->width = w;
  place->height = h;
  const int board = side == 0 ? c.outboard : c.inboard;
  // A board image takes the place of a print picture here, and its file was already kept when the
  // index was looked up, so only the name is handed back.
  if (board >= 0) {
    *name = side == 0 ? c.outimage : c.inimage;
    return !name->empty();
  }
  // The artwork tree's address is also the key of the picture: faces that share one tree share one
  // file, under the name of the first face that asked for it.
  const void* print = side == 0 ? static_cast<const void*>(face->printitems) : face->backprintitems;
  if (print == nullptr) return false;
  *name = fmt(side == 0 ? "vr%df%d.jpg" : "vrb%df%d.jpg", x.base, c.texnumber, getfacenumber(c.design, face));
  auto known = c.faceimages.find(print);
  if (known != c.faceimages.end()) {
    *name = known->second;
    return true;
  }
  // The name is recorded before the master test, so a copy's later faces find it too. A design
  // that copies another returns the name without plotting anything.
  c.faceimages[print] = *name;
  if (c.design->masterp != nullptr && c.design->masterp != c.design) return true;
  // The budget is the pixel count for a length of refsize, so faces of every size get the same
  // print density. With a budget of 1024 and a refsize of 40, a face 10 wide gets 256 pixels.
  const int budget = x.o.resolution == 1 ? 700 : x.o.resolution == 2 ? 1024 : x.o.resolution == 3 ? 1500 : 2048;
  int X = std::max(8, static_cast<int>(budget * w / x.refsize));
  int Y = std::max(8, static_cast<int>(budget * h / x.refsize));
  X = std::min(X, 8192);
  Y = std::min(Y, 8192);
  // Truncation hurts the short side of a long face most, so that side gets one pixel back. With
  // budget 700 and refsize 100, a face of 50 by 10.1 gives 350 by 70; its rows are coarser than
  // its columns, so 70 becomes 71.
  if (h / Y > w / X && 2 * Y < X) ++Y;
  if (h / Y < w / X && 2 * X < Y) ++X;
  limitimagepixels(gwork->imagepixellimit, &X, &Y);
  // Built from w and h, not x1 and y1, so that the plotted area is the one the texture coordinates
  // divide by, even where the floor applied.
  const zsize_tag rect{x0, x0 + w, y0, y0 + h};
  keepplot(x, *name, plotsideprintflat(x.doc, c.design, face, side, rect, X, Y));
  return true;
}

// g.points holds the n outside points first and the n inside points after them, so side selects
// the half. With close the list is ended; without it a comma is left for the next half. Points are
// written relative to the pivot.
void facepoints(vrmltext& t, const char* indent, const zvrmlfacegeom& g, float scale, int side, bool close,
                zpt3 pivot) {
  for (int i = 0; i < g.n; ++i) {
    const zpt3& p = g.points[side * g.n + i];
    vrmlpoint(t, indent, p.x - pivot.x, p.y - pivot.y, p.z - pivot.z, scale);
    if (close && i == g.n - 1) {
      t.put("\n");
      t.put(indent);
      t.put("] }\n");
    } else {
      t.put(",\n");
    }
  }
}

// kind 1 inside shifted by -n, 2 outside shifted by +n, 3 outside as they are.
void faceindices(vrmltext& t, const zvrmlfacegeom& g, int kind, bool more) {
  // The polygons index g.points, where inside points start at n. The world file lists the inside
  // first, so inside indices drop by n and outside ones rise by n when both share a list. In a
  // shape of its own the outside keeps its numbers. With n = 4, inside point 5 is written as 1 and
  // outside point 1 as 5.
  const auto& polys = kind == 1 ? g.inside : g.outside;
  const int shift = kind == 1 ? -g.n : kind == 2 ? g.n : 0;
  char buf[16];
  for (size_t j = 0; j < polys.size(); ++j) {
    if (j > 0 && (j + 1) % 5 == 0) t.put("\n    ");
    for (int32_t v : polys[j]) {
      const int n = std::snprintf(buf, sizeof buf, " %d,", v + shift);
      t.s.append(buf, static_cast<size_t>(n));
    }
    t.put(" -1");
    if (j + 1 < polys.size()) t.put(",");
    else t.put(more ? "," : "\n");
  }
}

// Each flat point is measured from the placement's origin, projected on its two axes and divided
// by the size along each. With origin x 10, axis1 (-1, 0) and width 10, a point at x 7.5 gets u =
// 0.25. One pair per surface point is written, in the order of facepoints.
void texcoords(vrmltext& t, const char* indent, const zvrmlfacegeom& g, const zvrmlplacement& pl) {
  t.put("texCoord TextureCoordinate { point [");
  for (int i = 0; i < g.n; ++i) {
    if (i > 0 && (i + 1) % 5 == 0) {
      t.put("\n");
      t.put(indent);
    }
    const float dx = g.flat[2 * i] - pl.origin[0], dy = g.flat[2 * i + 1] - pl.origin[1];
    const float u = (dx * pl.axis1[0] + dy * pl.axis1[1]) / pl.width;
    const float v = (dx * pl.axis2[0] + dy * pl.axis2[1]) / pl.height;
    t.f(" %6.4f %6.4f", u, v);
    t.put(i + 1 < g.n ? "," : " ] }\n");
  }
}

// The appearance of one shape: side 1 the inside names, 0 the outside's.
void appearance(zvrmldesign& c, int side, const zfoldmaterial& m, const std::string& image, int board) {
  zvrmlexport& x = *c.x;
  vrmltext& t = x.t;
  const char* mat = side == 1 ? "INMAT" : "OUTMAT";
  const std::string url = vrmlbasename(image);
  // Without a board image the picture can differ from face to face, so only the material is shared
  // under a DEF name and the texture is written out for each shape.
  if (board < 0) {
    t.line("appearance Appearance {");
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", mat, c.number);
    // A DEF has to come before any USE of its name, and the set remembers what the world already
    // defines. The flags note which of the design's two materials exist in the file.
    if (x.defined.insert(name).second) {
      t.f("material DEF %s Material {\n", name);
      vrmlmaterial(t, m, c.design->transparency);
      t.line("}");
      auto& flags = x.designmaterials[c.number];
      (side == 1 ? flags.first : flags.second) = true;
    } else {
      t.f("material USE %s\n", name);
    }
    if (!url.empty()) {
      t.line("texture ImageTexture {");
      t.f("url [ \"%s\" ]\n", url.c_str());
      t.line("}");
    }
    t.line("}");
    return;
  }
  // With a board image, material and picture go together, so the whole appearance is defined once
  // per board index and reused by every later shape with that index.
  char app[32], matb[32];
  std::snprintf(app, sizeof app, "%s%d", side == 1 ? "INAPP" : "OUTAPP", board + 1);
  std::snprintf(matb, sizeof matb, "%s%d", side == 1 ? "INMATB" : "OUTMATB", board + 1);
  if (x.defined.insert(app).second) {
    t.f("appearance DEF %s Appearance {\n", app);
    t.f("material DEF %s Material {\n", matb);
    vrmlmaterial(t, m, c.design->transparency);
    t.line("}");
    if (!url.empty()) {
      t.line("texture ImageTexture {");
      t.f("url [ \"%s\" ]\n", url.c_str());
      t.line("}");
    }
    t.line("}");
  } else {
    t.f("appearance USE %s\n", app);
  }
}

void edgecaps(zvrmldesign& c, zfoldface* face, zpt3 pivot) {
  zvrmlexport& x = *c.x;
  vrmltext& t = x.t;
  const bool textured = !c.edgeimage.empty();
  zvrmledgecaps caps;
  // Leaving before the first line is written matters: a shape begun without points or triangles
  // would stay half open in the file.
  if (!vrmledgecapgeometry(x, c.design, face, textured, &caps) || caps.points.empty() || caps.triangles.empty())
    return;
  t.line("Shape {");
  char app[32];
  // Caps take the design's inside material. The appearance is named after the edge image's index,
  // so designs with the same edge image reuse it.
  std::snprintf(app, sizeof app, "EDGECAPP%d", c.edgeboard + 1);
  if (x.defined.insert(app).second) {
    t.f("appearance DEF %s Appearance {\n", app);
    t.line("material Material {");
    vrmlmaterial(t, c.design->inside, c.design->transparency);
    t.line("}");
    if (textured) {
      t.line("texture ImageTexture {");
      t.f("url [ \"%s\" ]\n", vrmlbasename(c.edgeimage).c_str());
      t.line("}");
    }
    t.line("}");
  } else {
    t.f("appearance USE %s\n", app);
  }
  t.line("geometry IndexedFaceSet {");
  t.line("coord Coordinate { point [");
  const size_t np = caps.points.size();
  for (size_t i = 0; i < np; ++i) {
    const zpt3& p = caps.points[i];
    vrmlpoint(t, "  ", p.x - pivot.x, p.y - pivot.y, p.z - pivot.z, x.scale);
    t.put(i + 1 < np ? ",\n" : "\n  ] }\n");
  }
  t.put("coordIndex [\n  ");
  // Triangles are stored flat, three indices each. A leftover of one or two indices is dropped by
  // the division.
  const size_t nt = caps.triangles.size() / 3;
  for (size_t k = 0; k < nt; ++k) {
    if (k > 0) t.put(",");
    if (k >= 3 && (k - 3) % 5 == 0) t.put("\n  ");
    t.f(" %d %d %d -1", caps.triangles[3 * k], caps.triangles[3 * k + 1], caps.triangles[3 * k + 2]);
  }
  t.line(" ]");
  // Texture coordinates are written only when there is a pair for each point, because they are
  // matched to the points by position.
  if (textured && caps.coordinates.size() >= 2 * np) {
    t.put("texCoord TextureCoordinate { point [");
    for (size_t i = 0; i < np; ++i) {
      if (i >= 3 && (i - 3) % 5 == 0) t.put("\n  ");
      t.f(" %6.4f %6.4f", caps.coordinates[2 * i], caps.coordinates[2 * i + 1]);
      t.put(i + 1 < np ? "," : " ] }\n");
    }
  }
  t.line("convex TRUE");
  t.line("creaseAngle 0.3490");
  t.line("}");
  t.line("}");
}

}  // namespace

// Both kinds of slash count as separators. A path ending in one gives an empty name, which
// vrmlface takes as no texture.
std::string vrmlbasename(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Bytes go to a temporary file, and the pair of temporary and final name is queued in x.images.
// Nothing is written under the final name here. A name already claimed returns true at once, so
// each picture is written at most once per export.
bool vrmlkeepimage(zvrmlexport& x, const std::string& final, const std::vector<uint8_t>& bytes) {
  if (!x.imagenames.insert(final).second) return true;
  // The folder is used as a plain prefix, so it has to end with its separator. mkstemp replaces
  // the six X's in place, which is why the string must be writable.
  std::string temp = x.folder + ".qbvrimgXXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    x.imagesfailed = true;
    return false;
  }
  bool ok = true;
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop carries on from where it stopped. A result
  // of zero or less ends it as a failure.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // Some write errors are reported only on closing, so a failed close counts as a failed picture
  // and the temporary file is removed.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    x.imagesfailed = true;
    return false;
  }
  // mkstemp makes a file that only its owner can read. The umask can be read only by setting it,
  // so it is set to 0 and put back at once. A mask of 022 then gives the picture the usual 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temp.c_str(), 0666 & ~mask);
  x.images.push_back({temp, final});
  return true;
}

bool vrmlkeepimage(zvrmlexport& x, const std::string& final, const zimageitem* image) {
  if (image == nullptr) return false;
  // Checked before any work, so that a picture used by many faces isn't decoded and encoded again
  // for each of them.
  if (x.imagenames.count(final) != 0) return true;
  zimageitem* im = const_cast<zimageitem*>(image);
  std::vector<uint8_t> bytes;
  const bool png = final.size() >= 4 && (final.compare(final.size() - 4, 4, ".png") == 0);
  // Source data already in the format the name calls for is copied byte for byte, which avoids a
  // second loss of JPEG quality. Anything else is decoded in place, hence the const_cast, and
  // encoded anew.
  if (im->encoding == (png ? 2 : 3) && im->source != nullptr && im->sourcelen > 0) {
    bytes.assign(im->source, im->source + im->sourcelen);
  } else {
    decodeimagedata(im);
    char code[7] = "      ";
    const bool ok = png ? writepngimage(im, &bytes, code) : writejpegimage(im, jpegquality(), &bytes, code);
    if (!ok) {
      // Claiming the name even on failure stops later shapes from trying the same encoding again.
      x.imagenames.insert(final);
      return false;
    }
  }
  return vrmlkeepimage(x, final, bytes);
}

// Gives a power of two for each side. The long side follows the resolution and doubles, up to
// 8192, for shapes narrower than about 1 to 3, where the print would otherwise get too few pixels
// across.
void vrmldesignimagesize(int resolution, float width, float height, int* pw, int* ph) {
  int L = resolution == 1 ? 1024 : resolution == 2 ? 2048 : resolution == 3 ? 4096 : 8192;
  const float lo = std::min(width, height), hi = std::max(width, height);
  const float ratio = hi > 0 ? lo / hi : 1.0f;
  if (ratio < 0.3334f) L = std::min(L * 2, 8192);
  // The factor 0.8 lets the short side fall up to a fifth below true proportion before it jumps to
  // the next power of two. At resolution 2, a design of 30 by 15 wants 2048 * 0.8 * 0.5 = 819 and
  // gets 1024, so the picture is 2048 by 1024.
  const int wanted = static_cast<int>(L * 0.8f * ratio + 0.5f);
  int s = 512;
  while (s < wanted && s < 8192) s *= 2;
  const int shortside = std::max(s, 8);
  L = std::max(L, 8);
  if (width >= height) {
    *pw = L;
    *ph = shortside;
  } else {
    *pw = shortside;
    *ph = L;
  }
}

// Halving the longer side keeps powers of two and evens out the shape. With a limit of 4000000,
// 4096 by 2048 becomes 2048 by 2048 and then 1024 by 2048. The product is taken in 64 bits so it
// can't overflow, and a limit of 0 or less means none.
void vrmllimitdesignimage(int32_t limit, int* pw, int* ph) {
  if (limit <= 0) return;
  while (static_cast<int64_t>(*pw) * *ph > limit && (*pw > 1 || *ph > 1)) {
    int& longer = *pw >= *ph ? *pw : *ph;
    longer = std::max(1, longer / 2);
  }
}

// Returns the width to height ratio of the source picture, or 0 when there is no usable picture or
// it couldn't be kept.
float vrmlbgimage(zvrmlexport& x, zimageitem* image, const std::string& name) {
  if (image == nullptr) return 0.0f;
  decodeimagedata(image);
  const int w = image->width, h = image->height;
  if (w <= 0 || h <= 0) return 0.0f;
  const int longside = std::max(w, h);
  if (longside <= 1024) {
    if (!vrmlkeepimage(x, name, image)) return 0.0f;
  } else {
    // The long side comes down to 1024 and the other in proportion, at least 1 pixel: 4000 by 3000
    // becomes 1024 by 768. Pixels are picked, not averaged, and the products are 64-bit because a
    // side times 1024 could overflow an int.
    const int nw = std::max(1, static_cast<int>(static_cast<int64_t>(w) * 1024 / longside));
    const int nh = std::max(1, static_cast<int>(static_cast<int64_t>(h) * 1024 / longside));
    const int stride = (nw * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * nh, 255);
    for (int r = 0; r < nh; ++r) {
      const int sr = static_cast<int>(static_cast<int64_t>(r) * h / nh);
      for (int c = 0; c < nw; ++c)
        getimagepixel(image, sr, static_cast<int>(static_cast<int64_t>(c) * w / nw),
                      &rows[static_cast<size_t>(r) * stride + 3 * static_cast<size_t>(c)]);
    }
    if (!keeprows(x, name, nw, nh, rows)) return 0.0f;
  }
  // Taken from the original size, since rounding in the reduced one would shift the ratio
  // slightly.
  return static_cast<float>(w) / static_cast<float>(h);
}

// Each byte is mixed with white by the show-through in percent: at 50, a value of 200 becomes 100
// + 127.5, rounded to 228. White stays white, so the padding bytes in the rows aren't changed.
void vrmlfade(std::vector<uint8_t>* rgb, float showthrough) {
  const float s = std::clamp(showthrough / 100.0f, 0.0f, 1.0f);
  for (uint8_t& c : *rgb) c = static_cast<uint8_t>(std::lround(c * s + (1.0f - s) * 255.0f));
}

namespace {

// While alive, every face of the design draws from copies of its artwork;
// the originals come back (and the copies go) when it ends.
class artworkcopies {
 public:
  // The original pointers are stored before they are replaced, as the destructor restores from
  // this list alone. The faces must therefore outlive the guard. A null design makes a guard that
  // does nothing.
  explicit artworkcopies(zfolddesign* d) {
    if (d == nullptr) return;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      kept_.push_back({f, f->printitems, f->backprintitems});
      f->printitems = duplicatetree(f->printitems, nullptr);
      f->backprintitems = duplicatetree(f->backprintitems, nullptr);
      // Any message the copying left behind is dropped, so it isn't mistaken for an error of the
      // export.
      clearmsg();
    }
  }
  // The trees hanging on the faces at this point are the copies, so they are deleted first and the
  // originals put back after. In the other order the user's artwork would be deleted.
  ~artworkcopies() {
    for (const kept& k : kept_) {
      ideletetree_impl(&k.face->printitems);
      ideletetree_impl(&k.face->backprintitems);
      k.face->printitems = k.print;
      k.face->backprintitems = k.backprint;
    }
  }
  // A copied guard would delete and restore the same trees twice.
  artworkcopies(const artworkcopies&) = delete;
  artworkcopies& operator=(const artworkcopies&) = delete;

 private:
  struct kept {
    zfoldface* face;
    zitemtree* print;
    zitemtree* backprint;
  };
  std::vector<kept> kept_;
};

}  // namespace

// Prepares names, placements and pictures for texture mode 2, where one picture per side covers
// the whole design. vrmlface later reads them from c, so this has to run before the faces are
// written.
void vrmldesignimages(zvrmldesign& c) {
  zvrmlexport& x = *c.x;
  zfolddesign* d = c.design;
  // The flat extent of the whole design from its faces.
  std::vector<zvrmlfacegeom> faces;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    zvrmlfacegeom g;
    // Faces without geometry are left out of the extent as well as out of the world. If none
    // remain, nothing is set in c.
    if (!vrmlfacegeometry(x, d, f, &g)) continue;
    float a, b, e, h;
    flatbox(g, &a, &b, &e, &h);
    x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, e), y1 = std::max(y1, h);
    faces.push_back(std::move(g));
  }
  if (faces.empty()) return;
  const float w = std::max(x1 - x0, 1e-3f), h = std::max(y1 - y0, 1e-3f);
  const bool turned = d->grain == 2;
  // The whole-design picture is plotted from the faces' artwork once its
  // arcs are cubic curves; a copy of another design shares the master's.
  // The curves are made on copies of the artwork, so the export leaves the
  // user's design as it was.
  const bool master = d->masterp == nullptr || d->masterp == d;
  // The guard has to stand before the arcs are converted and live until both sides are plotted,
  // which its scope to the end of the function ensures.
  artworkcopies copies(master ? d : nullptr);
  if (master) facearcstobeziers(d);
  for (int side = 0; side < 2; ++side) {
    zvrmlplacement& pl = side == 0 ? c.outplace : c.inplace;
    pl = vrmldesignplacement(x0, y0, x0 + w, y0 + h, side, turned);
    std::string& name = side == 0 ? c.outimage : c.inimage;
    zimageitem* board = nullptr;
    const int k = boardindex(x, d, side == 0 ? 1 : 2, &board);
    (side == 0 ? c.outboard : c.inboard) = k;
    if (k >= 0) {
      char ext[16] = "x.jpg";
      // The helper works on a file name, so a one-letter stem is passed in and ext + 1 skips it
      // again, leaving only the extension with its dot.
      setimageextension(board, ext, sizeof ext);
      name = fmt(side == 0 ? "vobd%d" : "vibd%d", x.base, k + 1) + (ext + 1);
      vrmlkeepimage(x, name, board);
      continue;
    }
    name = fmt(side == 0 ? "vr%d.jpg" : "vrb%d.jpg", x.base, c.texnumber);
    // By now the copy has its name and placement, which its faces need. Only the plotting is left
    // to the master.
    if (d->masterp != nullptr && d->masterp != d) continue;
    // The picture is plotted as the design lies and turned with its
    // placement, so each texel still lands where its print is.
    int pw, ph;
    vrmldesignimagesize(x.o.resolution, w, h, &pw, &ph);
    vrmllimitdesignimage(gwork->imagepixellimit, &pw, &ph);
    const zsize_tag rect{x0, x0 + w, y0, y0 + h};
    zimageitem* im = plotsideprintflat(x.doc, d, nullptr, side, rect, pw, ph);
    // The turned picture is a new image, so the plotted one is destroyed here. If turning fails,
    // im becomes null and keepplot writes nothing.
    if (turned && im != nullptr) {
      zimageitem* t = vrmlturnimage(im, side);
      destroyimageitem(&im);
      im = t;
    }
    keepplot(x, name, im);
  }
}

// The placement turns flat coordinates into u and v through texcoords. Unturned, the outside
// measures from x1 leftwards and the inside from x0 rightwards, so both run from 0 to 1.
zvrmlplacement vrmldesignplacement(float x0, float y0, float x1, float y1, int side, bool turned) {
  zvrmlplacement pl;
  const float w = x1 - x0, h = y1 - y0;
  if (!turned) {
    pl.origin[0] = side == 0 ? x1 : x0;
    pl.origin[1] = y0;
    pl.axis1[0] = side == 0 ? -1.0f : 1.0f;
    pl.width = w;
    pl.height = h;
    return pl;
  }
  // Both axes a quarter turn on, (a, b) to (-b, a), as the board texture
  // turns for this grain; the origin goes to the corner the turned axes
  // start from.
  pl.axis1[0] = 0.0f;
  pl.axis1[1] = side == 0 ? -1.0f : 1.0f;
  pl.axis2[0] = -1.0f;
  pl.axis2[1] = 0.0f;
  // For the outside this gives u = (y1 - y) / h and v = (x1 - x) / w; for the inside u = (y - y0)
  // / h with the same v. Width and height swap because u now runs along the design's height.
  pl.origin[0] = x1;
  pl.origin[1] = side == 0 ? y1 : y0;
  pl.width = h;
  pl.height = w;
  return pl;
}

// The caller owns the result, and the source is left alone. This mapping and the turned case of
// vrmldesignplacement belong together: changing one alone would move the print on the faces.
zimageitem* vrmlturnimage(const zimageitem* im, int side) {
  if (im == nullptr || im->width <= 0 || im->height <= 0) return nullptr;
  const int W = im->width, H = im->height;
  // The turned picture is H wide and W high.
  const int stride = (H * 3 + 3) / 4 * 4;
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * W, 255);
  for (int r = 0; r < W; ++r)
    for (int col = 0; col < H; ++col) {
      // For a picture 3 wide and 2 high the result is 2 wide and 3 high. Its first pixel comes
      // from row 0, column 2 on the outside, and from row 1, column 0 on the inside.
      const int sr = side == 0 ? col : H - 1 - col;
      const int sc = side == 0 ? W - 1 - r : r;
      getimagepixel(im, sr, sc, &rows[static_cast<size_t>(r) * stride + 3 * static_cast<size_t>(col)]);
    }
  return rowstoimage(H, W, rows.data());
}

// Edge images have an index map of their own, apart from the boards'. With no edge image the name
// is left as it was, and edgecaps writes untextured caps if it is empty.
void vrmledgeimage(zvrmldesign& c) {
  zvrmlexport& x = *c.x;
  zimageitem* image = boardtextureimage(c.design, 3);
  if (image == nullptr) return;
  auto it = x.edgeindices.find(image);
  if (it == x.edgeindices.end()) it = x.edgeindices.emplace(image, static_cast<int>(x.edgeindices.size())).first;
  c.edgeboard = it->second;
  char ext[16] = "x.jpg";
  setimageextension(image, ext, sizeof ext);
  c.edgeimage = fmt("vrc%d", x.base, c.edgeboard + 1) + (ext + 1);
  vrmlkeepimage(x, c.edgeimage, image);
}

void vrmlface(zvrmldesign& c, zfoldface* face, zpt3 pivot) {
  zvrmlexport& x = *c.x;
  vrmltext& t = x.t;
  ++c.facecount;
  zvrmlfacegeom g;
  if (!vrmlfacegeometry(x, c.design, face, &g)) return;
  std::string outname, inname;
  zvrmlplacement outpl, inpl;
  bool outtex = false, intex = false;
  if (x.o.textures) {
    if (x.o.texturemode == 2) {
      outname = c.outimage, inname = c.inimage;
      outpl = c.outplace, inpl = c.inplace;
      outtex = !outname.empty(), intex = !inname.empty();
    } else {
      // Only the first face looks up the board textures. What it finds stays in c, where faceimage
      // reads it for this face and the later ones.
      if (c.outboard < 0 && c.inboard < 0 && c.facecount == 1) {
        // The board texture of a side: its index, and the image kept under
        // the side's name when it has one.
        auto boardside = [&](int side, const char* stem, int* index, std::string* name) {
          zimageitem* im = nullptr;
          *index = boardindex(x, c.design, side, &im);
          if (im == nullptr) return;
          char ext[16] = "x.jpg";
          setimageextension(im, ext, sizeof ext);
          *name = fmt(stem, x.base, *index + 1) + (ext + 1);
          vrmlkeepimage(x, *name, im);
        };
        boardside(1, "vobd%d", &c.outboard, &c.outimage);
        boardside(2, "vibd%d", &c.inboard, &c.inimage);
      }
      outtex = faceimage(c, face, g, 0, &outname, &outpl);
      intex = faceimage(c, face, g, 1, &inname, &inpl);
    }
    // A texture with no file name to point to is dropped here, so everything below can rely on the
    // two flags.
    if (vrmlbasename(outname).empty()) outtex = false;
    if (vrmlbasename(inname).empty()) intex = false;
  }
  if (!outtex) outname.clear();
  if (!intex) inname.clear();
  // With caps, edgecaps draws the board's thickness as a shape of its own and the side quads are
  // left out. An inside texture forces this, because the inside shape then holds just the n points
  // that have texture coordinates.
  const bool caps = (x.o.edgetextures != 0 || intex) && !x.o.vrml1;
  // A shape has one appearance, so surfaces that may look different need two shapes in a shared
  // Transform. Caps imply split; VRML 1 output has neither.
  const bool split = (x.o.textures != 0 || caps) && !x.o.vrml1;
  const int n = g.n;
  if (split) {
    t.line("Transform {");
    t.line("children [");
  }
  const char* ind = "      ";
  if (x.o.vrml1) {
    t.put("  Material { diffuseColor");
    vrmlcolour(t, c.colour);
    t.line(" }");
    t.line("  Coordinate3 { point [");
  } else {
    t.line("Shape {");
    // Unsplit, this one shape carries both surfaces and the edge, so it takes the outside's
    // material and board.
    appearance(c, 1, split ? c.design->inside : c.design->outside, inname, split ? c.inboard : c.outboard);
    t.line("geometry IndexedFaceSet {");
    t.line("coord Coordinate { point [");
  }
  facepoints(t, ind, g, x.scale, 1, caps, pivot);
  // Outside points follow the inside ones whenever this shape also holds side quads. They then
  // start at n, which is what the quads below and kind 2 rely on.
  if (!caps) facepoints(t, ind, g, x.scale, 0, true, pivot);
  t.put(x.o.vrml1 ? "  IndexedFaceSet {\n    coordIndex [\n" : "coordIndex [\n");
  faceindices(t, g, 1, !split && !caps);
  if (!split) faceindices(t, g, 2, true);
  if (!caps) {
    const int m = g.m;
    for (int i = 0; i < m; ++i) {
      // Each quad joins an outline edge of the inside to the same edge of the outside. The first m
      // points of either surface are taken as its outline, and the modulo closes it: with m = n =
      // 4, the last quad is 0, 3, 7, 4.
      t.f("%s %d, %d, %d, %d, -1", ind, (i + 1) % m, i, n + i, n + (i + 1) % m);
      t.put(i + 1 < m ? ",\n" : "\n");
    }
  }
  t.line(x.o.vrml1 ? "  ]" : " ]");
  if (intex) texcoords(t, ind, g, inpl);
  if (x.o.vrml1) {
    t.line("  }");
  } else {
    t.line("convex TRUE");
    t.line("creaseAngle 0.3490");
    t.line("}");
    t.line("}");
  }
  if (split) {
    t.line("Shape {");
    appearance(c, 0, c.design->outside, outname, c.outboard);
    t.line("geometry IndexedFaceSet {");
    t.line("coord Coordinate { point [");
    // The outside gets a point list of its own, so its polygons are written unshifted and its
    // texture coordinates match point for point.
    facepoints(t, ind, g, x.scale, 0, true, pivot);
    t.line(" coordIndex [");
    faceindices(t, g, 3, false);
    t.line(" ]");
    if (outtex) texcoords(t, ind, g, outpl);
    t.line("convex TRUE");
    t.line("creaseAngle 0.3490");
    t.line("}");
    t.line("}");
  }
  // Written before the children list is closed, so the caps move with the face's Transform.
  if (caps) edgecaps(c, face, pivot);
  if (split) {
    t.line("]");
    t.line("}");
  }
}

void vrmlgluedbody(zvrmldesign& c, const zgluebody& body) {
  zvrmlexport& x = *c.x;
  vrmltext& t = x.t;
  const int g = body.group;
  // Each design of a glue group can write the body, but only the first one writes the image files.
  // The others name the same files.
  const bool writer = body.first == nullptr || body.first == c.design;
  // Materials: equal ones share an entry.
  struct entry {
    zfoldmaterial m;
    float transparency;
  };
  // An entry's position plus 1 is the number in the material's DEF name, so entries are only ever
  // added at the end. Materials are compared byte for byte, together with their transparency.
  std::vector<entry> table;
  auto index = [&](const zfoldmaterial& m, float tr) {
    for (size_t k = 0; k < table.size(); ++k)
      if (std::memcmp(&table[k].m, &m, sizeof m) == 0 && table[k].transparency == tr) return static_cast<int>(k);
    table.push_back({m, tr});
    return static_cast<int>(table.size()) - 1;
  };
  zfoldmaterial white;
  setmaterialfromcolour(&white, 0x00FFFFFFu, 0.0f);
  std::vector<std::string> front(body.nodes.size()), back(body.nodes.size());
  int d = 0;
  for (size_t k = 0; k < body.nodes.size(); ++k) {
    const zgluefacenode& node = body.nodes[k];
    if (node.graphic == nullptr) continue;
    // Counted for every node with a graphic, before the writer test, so that each design of the
    // group arrives at the same file names.
    ++d;
    char ext[16] = "x.jpg";
    setimageextension(node.graphic, ext, sizeof ext);
    front[k] = fmt("vr%dg%d", x.base, g, d) + (ext + 1);
    // A separate back picture is needed only where the two sides differ and at least half a
    // percent shows through. An empty name later means a plain white back.
    if (!body.samebothsides && node.showthrough >= 0.5f) back[k] = fmt("vr%div%d.jpg", x.base, g, d);
    if (!writer) continue;
    vrmlkeepimage(x, front[k], node.graphic);
    if (back[k].empty()) continue;
    // The back shows the graphic faded towards white by its show-through;
    // a show-through of 99.5 percent or more is the graphic as it is.
    zimageitem* im = const_cast<zimageitem*>(node.graphic);
    decodeimagedata(im);
    const int w = im->width, h = im->height;
    if (w <= 0 || h <= 0) continue;
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * h, 255);
    for (int r = 0; r < h; ++r)
      for (int col = 0; col < w; ++col) getimagepixel(im, r, col, &rows[static_cast<size_t>(r) * stride + 3 * col]);
    if (node.showthrough < 99.5f) vrmlfade(&rows, node.showthrough);
    keeprows(x, back[k], w, h, rows);
  }
  if (x.o.vrml1) {
    t.line("Separator {");
  } else {
    t.line("");
    t.line("Transform {");
    t.line("children [");
  }
  auto& routes = x.gluematerials[c.number];
  for (size_t k = 0; k < body.nodes.size(); ++k) {
    const zgluefacenode& node = body.nodes[k];
    const int npoints = static_cast<int>(node.points.size() / 3);
    // A graphic whose sides differ needs a second pass for the back, in white so that the material
    // doesn't tint the faded picture. Otherwise one pass is enough.
    const int passes = !body.samebothsides && node.graphic != nullptr ? 2 : 1;
    for (int pass = 1; pass <= passes; ++pass) {
      const zfoldmaterial& m = pass == 1 ? node.material : white;
      const int e = index(m, node.transparency);
      const bool textured = node.graphic != nullptr && (pass == 1 || !back[k].empty());
      if (x.o.vrml1) {
        t.line("    Separator {");
        t.put("    Material { diffuseColor");
        vrmlcolour(t, m.diffuse);
        t.line(" }");
        t.put("      Coordinate3 { point [");
      } else {
        t.line("    Shape {");
        t.line("      appearance Appearance {");
        char name[32];
        std::snprintf(name, sizeof name, "MAT%dM%d", c.number, e + 1);
        if (x.defined.insert(name).second) {
          t.f("      material DEF %s Material {\n", name);
          vrmlmaterial(t, m, node.transparency);
          t.line("      }");
          // Recorded once, with the DEF, so the list under this design's number has one entry per
          // material defined here, with its kept transparency and its number.
          routes.push_back({vrmlkeeptransparency(x, node.transparency), e + 1});
        } else {
          t.f("       material USE %s\n", name);
        }
        if (textured) {
          t.line("      texture ImageTexture {");
          t.f("        url [ \"%s\" ]\n", vrmlbasename(pass == 1 ? front[k] : back[k]).c_str());
          t.line("      }");
        }
        t.line("      }");
        t.line("      geometry IndexedFaceSet {");
        t.put("      coord Coordinate { point [");
      }
      for (int i = 0; i < npoints; ++i) {
        if (i >= 3 && (i - 3) % 6 == 0) t.put("\n      ");
        // Body points are passed through the design's transform before writing, unlike those of
        // single faces, which are written relative to a pivot.
        const zpt3 p = xformpt3d({node.points[3 * i], node.points[3 * i + 1], node.points[3 * i + 2]},
                                 c.design->transform);
        vrmlpoint(t, " ", p.x, p.y, p.z, x.scale);
      }
      t.line(" ] }");
      t.put(x.o.vrml1 ? "    IndexedFaceSet { coordIndex [" : "      coordIndex [");
      int count = 0;
      bool firstpoly = true;
      for (const auto& poly : node.polygons) {
        // This counter only breaks lines. Polygons count as 4, or 8 when written twice, so seven
        // single ones reach 28 and the eighth starts a new line.
        const int add = pass == 1 && body.samebothsides ? 8 : 4;
        if (!firstpoly) t.put(",");
        firstpoly = false;
        count += add;
        if (count > 28) {
          t.put("\n     ");
          count = 0;
        }
        if (pass == 1) {
          for (int32_t v : poly) t.f(" %d", v);
          t.put(" -1");
          // A polygon shows its front where its points run counterclockwise, so the reversed
          // second copy makes the same picture visible from behind. The second pass below reverses
          // its polygons for the same reason.
          if (body.samebothsides) {
            t.put(",");
            for (auto it = poly.rbegin(); it != poly.rend(); ++it) t.f(" %d", *it);
            t.put(" -1");
          }
        } else {
          for (auto it = poly.rbegin(); it != poly.rend(); ++it) t.f(" %d", *it);
          t.put(" -1");
        }
      }
      t.line(" ]");
      if (textured && !x.o.vrml1 && node.texcoords.size() >= 2 * static_cast<size_t>(npoints)) {
        // These defaults leave the coordinates unchanged, and they also stand when the graphic's
        // corners span no area, which avoids dividing by zero.
        float u0 = 0, v0 = 0, du = 1, dv = 1;
        if (node.normalise && node.graphic != nullptr) {
          const zimageitem* im = node.graphic;
          float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
          for (const zcoord_tag& q : im->corners) {
            lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
            hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
          }
          // Coordinates are rescaled so that the corners' box becomes 0 to 1. With corners from x
          // 2 to 6, a coordinate of 3 becomes (3 - 2) / 4 = 0.25.
          if (hi[0] > lo[0] && hi[1] > lo[1]) u0 = lo[0], v0 = lo[1], du = hi[0] - lo[0], dv = hi[1] - lo[1];
        }
        t.put("      texCoord TextureCoordinate { point [");
        for (int i = 0; i < npoints; ++i) {
          if (i >= 4 && (i - 4) % 7 == 0) t.put("\n      ");
          t.f(" %6.4f %6.4f", (node.texcoords[2 * i] - u0) / du, (node.texcoords[2 * i + 1] - v0) / dv);
        }
        t.line(" ] }");
      }
      if (x.o.vrml1) {
        t.line("    }");
        t.line("    }");
      } else {
        t.line("      convex TRUE");
        t.line("      creaseAngle 0.3490");
        t.line("      }");
        t.line("    }");
      }
    }
  }
  if (!x.o.vrml1) t.line("]");
  t.line("}");
}

// The design entry owns its outline list, so the list is freed along with it.
zvrmldesign::~zvrmldesign() { idelitemlist_impl(&outline); }

namespace {

// A closed path through copies of the section's lines and Bezier curves,
// of rule type 1 alone or of every rule type.
zitem* closedoutline(const zitem* items, bool anyrule) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    if (!anyrule && static_cast<const zitemhdr*>(i)->typecode != 1) continue;
    zitem* copy = icopyitem_impl(i);
    if (copy == nullptr) continue;
    // Cut loose first, so that one item is appended and not a chain.
    copy->next = nullptr;
    appenditemtail(copy, &head, &tail);
  }
  zitem* path = head != nullptr ? findclosedpath(0.0f, head) : nullptr;
  idelitemlist_impl(&head);
  return path;
}

// All four sides must agree within 0.005. This rejects closed paths that go round only part of the
// design, such as a hole or a single panel.
bool spans(const zitem* path, const zsize_tag& whole) {
  zsize_tag e;
  itemlistextent(path, &e);
  constexpr float kTolerance = 0.005f;
  return std::fabs(e.xmin - whole.xmin) <= kTolerance && std::fabs(e.xmax - whole.xmax) <= kTolerance &&
         std::fabs(e.ymin - whole.ymin) <= kTolerance && std::fabs(e.ymax - whole.ymax) <= kTolerance;
}

}  // namespace

zitem* vrmloutline(const zfolddesign* design) {
  if (design == nullptr || design->facesection == nullptr) return nullptr;
  // The flat extent is that of the faces' outlines; the section may also
  // hold board pictures that reach further.
  zsize_tag whole;
  clearextent(&whole);
  bool any = false;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlinesection == nullptr) continue;
    unionextent(&f->outlinesection->extent, &whole);
    any = true;
  }
  // Only without any face outline does the section's own extent stand in as the measure.
  if (!any) whole = design->facesection->extent;
  const zitem* items = gettreeitems(design->facesection, nullptr);
  // Items of rule type 1 are tried alone first, as other rules could lead the path astray. All
  // lines and curves are used only if that gives no path spanning the design. A rejected path is
  // freed before the next try.
  for (bool anyrule : {false, true}) {
    zitem* path = closedoutline(items, anyrule);
    if (path != nullptr && spans(path, whole)) return path;
    idelitemlist_impl(&path);
  }
  return nullptr;
}

// Writes the design's extra mesh as one more shape, with its material inline, so no DEF name is
// used up. Nothing is written when the surface is off, the mesh is absent or no triangle is
// usable.
void vrmlextrasurface(zvrmldesign& c) {
  const zfolddesign* d = c.design;
  const zextramesh& mesh = d->extramesh;
  if (d->extrasurface == 0 || !mesh.present()) return;
  zvrmlexport& x = *c.x;
  vrmltext& t = x.t;
  const int npoints = static_cast<int>(mesh.points.size() / 3);
  // Triangles naming a point the mesh lacks are left out, not written as a
  // broken index.
  std::vector<size_t> triangles;
  // Start positions are collected, not indices, and the points are all kept, so the remaining
  // triangles need no renumbering. An incomplete triple at the end is ignored.
  for (size_t k = 0; k + 2 < mesh.triangles.size(); k += 3) {
    bool ok = true;
    for (size_t j = k; j < k + 3; ++j) ok = ok && mesh.triangles[j] >= 0 && mesh.triangles[j] < npoints;
    if (ok) triangles.push_back(k);
  }
  if (triangles.empty()) return;
  if (x.o.vrml1) {
    t.line("    Separator {");
    t.put("    Material { diffuseColor");
    vrmlcolour(t, mesh.colour);
    t.line(" }");
    t.put("      Coordinate3 { point [");
  } else {
    zfoldmaterial m;
    setmaterialfromcolour(&m, mesh.colour, 30.0f);
    t.line("    Shape {");
    t.line("      appearance Appearance {");
    t.line("      material Material {");
    vrmlmaterial(t, m, d->transparency);
    t.line("      }");
    t.line("      }");
    t.line("      geometry IndexedFaceSet {");
    t.put("      coord Coordinate { point [");
  }
  for (int i = 0; i < npoints; ++i) {
    if (i > 0) t.put(",");
    if ((i + 1) % 5 == 0) t.put("\n      ");
    const float* q = &mesh.points[3 * static_cast<size_t>(i)];
    const zpt3 p = xformpt3d({q[0], q[1], q[2]}, d->transform);
    vrmlpoint(t, " ", p.x, p.y, p.z, x.scale);
  }
  t.line(" ] }");
  t.put(x.o.vrml1 ? "    IndexedFaceSet { coordIndex [" : "      coordIndex [");
  int count = 0;
  for (size_t n = 0; n < triangles.size(); ++n) {
    if (n > 0) t.put(",");
    // Four numbers a triangle, counted only to break lines: five triangles reach 20 and the sixth
    // starts a new line.
    count += 4;
    if (count > 20) {
      t.put("\n     ");
      count = 0;
    }
    const int32_t* v = &mesh.triangles[triangles[n]];
    t.f(" %d, %d, %d, -1", v[0], v[1], v[2]);
  }
  t.line(" ]");
  if (x.o.vrml1) {
    t.line("    }");
    t.line("    }");
  } else {
    // The angle is in radians, about 10 degrees. That is half the 0.3490 used for board faces, so
    // gentler bends already show as edges.
    t.line("      creaseAngle 0.1745");
    t.line("      }");
    t.line("    }");
  }
}
