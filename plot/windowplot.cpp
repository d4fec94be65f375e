/*
 * Draws a plot command off screen by swapping the current output target, letting the ordinary
 * paint code run, and putting the target back. plottowindow is the hub: it saves the global and
 * channel state, points output at a recorded metafile or a small raster, paints, and passes the
 * result to the writers. File failures travel through the message code, which the next step tests
 * with msgok. A bitmap without a file name goes to coreoutputs->plotblock, where the thumbnail
 * function collects it after running a PLOT BITMAP command. The state in gwork, gplot, gmetafile
 * and coreoutputs is shared, so two such plots must not overlap.
 */
#include "plot/windowplot.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/graphics/imagefiles.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/outdevices.h"
#include "korvid/screendraw.h"
#include "platform/base/metafiledc.h"
#include "platform/base/rasterdc.h"
#include "plot/extents.h"
#include "plot/channels.h"
#include "plot/paint.h"
#include "plot/plotoptions.h"
#include "plot/plotstate.h"

namespace {

// The 16 colours of the standard VGA palette, in the order bitmaps index them.
constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Least squared distance over red, green and blue, with red in the low byte of the colorref. Only
// a strictly smaller distance replaces the best, so a tie keeps the lower index: (64, 0, 0) is
// 4096 from both black and (128, 0, 0) and gives 0.
int nearestvga(qb::colorref c) {
  const int r = static_cast<int>(c & 0xff), g = static_cast<int>((c >> 8) & 0xff), b = static_cast<int>((c >> 16) & 0xff);
  int best = 0;
  long bestd = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = r - kVga[i][0], dg = g - kVga[i][1], db = b - kVga[i][2];
    const long d = dr * dr + dg * dg + db * db;
    if (bestd < 0 || d < bestd) {
      bestd = d;
      best = i;
    }
  }
  return best;
}

// Low byte first, as BMP fields are stored whatever the host's byte order. The vector must already
// hold both bytes; nothing is appended.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  put16(v, at, x & 0xffff);
  put16(v, at + 2, x >> 16);
}

// The text of the OUTput keyword, empty when the command has none.
std::string outputkeytext() {
  if (!haskey(KEY_OUTPUT)) return std::string();
  const zkeyslot& slot = keyslot(KEY_OUTPUT);
  if (slot.textcount <= 0) return std::string();
  int length = 0;
  const char* text = cmdtextslot(slot.firsttext, &length);
  // Copied by the slot's length, not up to a terminator.
  return text != nullptr && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

}  // namespace

// The pixel data is built first because the headers hold its size. An all-white 100 x 100 bitmap
// has one run a row, the bytes 100 and 255 (index 15 in both nibbles), and two closing bytes: 400
// bytes of data in a file of 518.
std::vector<uint8_t> encoderle4bitmap(const qb::RasterDC& dc) {
  const int32_t w = dc.width(), h = dc.height();
  std::vector<uint8_t> bits;
  // Rows bottom-up, each as runs of one colour (encoded mode: count, then
  // the colour in both nibbles), closed by an end of line; the last by the
  // end of the bitmap.
  for (int32_t y = h - 1; y >= 0; --y) {
    int32_t x = 0;
    while (x < w) {
      const int c = nearestvga(dc.getpixel(x, y));
      // The count is one byte, so a run stops at 255 and a longer stretch continues in the next
      // pair. Palette indices are compared, not raw colours, so slightly different neighbours can
      // share a run.
      int32_t n = 1;
      while (x + n < w && n < 255 && nearestvga(dc.getpixel(x + n, y)) == c) ++n;
      bits.push_back(static_cast<uint8_t>(n));
      bits.push_back(static_cast<uint8_t>((c << 4) | c));
      x += n;
    }
    bits.push_back(0);
    bits.push_back(y == 0 ? 1 : 0);
  }
  // Without rows the loop wrote no end of bitmap, so it is added here.
  if (h <= 0) {
    bits.push_back(0);
    bits.push_back(1);
  }
  // File header, info header and 16 palette entries of 4 bytes, so the pixels start at byte 118.
  // Fields not set below stay 0, among them the number of colours used, where 0 means all 16.
  constexpr uint32_t kBitsOffset = 14 + 40 + 64;
  std::vector<uint8_t> out(kBitsOffset, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<uint32_t>(bits.size()) + kBitsOffset);
  put32(out, 10, kBitsOffset);
  put32(out, 14, 40);
  put32(out, 18, static_cast<uint32_t>(w));
  // A positive height marks the rows as bottom-up, which matches the order of the loop above.
  put32(out, 22, static_cast<uint32_t>(h));
  put16(out, 26, 1);
  put16(out, 28, 4);
  put32(out, 30, 2);  // RLE4
  put32(out, 34, static_cast<uint32_t>(bits.size()));
  for (int i = 0; i < 16; ++i) {
    // Palette entries are stored blue, green, red, then a zero byte.
    out[54 + 4 * i] = kVga[i][2];
    out[55 + 4 * i] = kVga[i][1];
    out[56 + 4 * i] = kVga[i][0];
  }
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

bool writebitmap(const qb::RasterDC& dc, const char* file, bool tomemory) {
  const std::vector<uint8_t> bytes = encoderle4bitmap(dc);
  if (tomemory) {
    // The old block goes and the size drops to 0 before the allocation is tested, so a failure
    // leaves a null block of size 0 instead of a stale pointer.
    std::free(coreoutputs->plotblock);
    coreoutputs->plotblock = std::malloc(bytes.size());
    coreoutputs->plotblocksize = 0;
    if (coreoutputs->plotblock == nullptr) return false;
    std::memcpy(coreoutputs->plotblock, bytes.data(), bytes.size());
    coreoutputs->plotblocksize = static_cast<int32_t>(bytes.size());
    return true;
  }
  if (file == nullptr || file[0] == '\0') {
    setmsg("UFAOPN");
    return false;
  }
  if (!writefileatomic(file, bytes.data(), bytes.size())) {
    // A folder that cannot take a new file is an opening failure; anything
    // later a failed write. Either way the old file stays as it was.
    const std::filesystem::path target(imagesyspath(file));
    // A bare file name has no parent path; the current directory is then the folder tested.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    setmsg(::access(folder.c_str(), W_OK) != 0 ? "UFAOPN" : "UIFWRT");
    return false;
  }
  return true;
}

namespace {

// The metafile being recorded by the plot in metafile mode.
std::unique_ptr<qb::MetafileDC> gmetafile;

// The extent of everything the environment plots, moved so that its lower
// left corner lies at (1, 1) by the transform's translation, grown by 1.
zsize_tag metafileextent(const zenviron* env, ztransform_tag* transform) {
  zsize_tag e{};
  plotextent(env, nullptr, false, transform, &e);
  // An unusable measurement becomes a zero box, which keeps NaN and infinity out of the
  // translation below.
  if (!std::isfinite(e.xmin) || !std::isfinite(e.ymin) || !std::isfinite(e.xmax) || !std::isfinite(e.ymax) ||
      e.xmax < e.xmin || e.ymax < e.ymin)
    e = zsize_tag{0, 0, 0, 0};
  // A plot measured from x = -4 to 6 has tx raised by 5, is measured again as 1 to 11, and is
  // returned as 0 to 12. The transform is changed in place, so the painting must use the same one.
  transform->tx += 1.0f - e.xmin;
  transform->ty += 1.0f - e.ymin;
  plotextent(env, nullptr, false, transform, &e);
  if (!std::isfinite(e.xmin) || !std::isfinite(e.ymin) || !std::isfinite(e.xmax) || !std::isfinite(e.ymax) ||
      e.xmax < e.xmin || e.ymax < e.ymin)
    e = zsize_tag{1, 1, 1, 1};
  return zsize_tag{e.xmin - 1, e.xmax + 1, e.ymin - 1, e.ymax + 1};
}

// Clamped before the cast, because converting a double beyond the int32 range is undefined.
// Negative values become 0, which startmetafile rejects.
int32_t truncunits(double v) { return static_cast<int32_t>(std::clamp(v, 0.0, 2.0e9)); }

// The largest coordinate the metafile's 16-bit records hold.
constexpr double kMetafileMaxUnits = 32767.0;

// The placeable size: the extent in the reference device's hundredths of a
// millimetre, both sides shrunk alike when the larger would not fit the
// header's signed 16-bit box.
void placeablesize(const zsize_tag& e, uint16_t* width, uint16_t* height) {
  const double k = gplot.metafilescale * kPixelMm * 100.0;
  double w = std::trunc((static_cast<double>(e.xmax) - e.xmin) * k);
  double h = std::trunc((static_cast<double>(e.ymax) - e.ymin) * k);
  const double big = std::max(w, h);
  // Both sides are scaled by the larger one, which keeps the proportions: 65534 by 1000 becomes
  // 32767 by 500.
  if (big > kMetafileMaxUnits) {
    w = std::trunc(w * kMetafileMaxUnits / big);
    h = std::trunc(h * kMetafileMaxUnits / big);
  }
  *width = static_cast<uint16_t>(std::clamp(w, 0.0, kMetafileMaxUnits));
  *height = static_cast<uint16_t>(std::clamp(h, 0.0, kMetafileMaxUnits));
}

}  // namespace

bool writemetafilefile(const char* file, uint16_t width, uint16_t height, const std::vector<uint8_t>& bits) {
  const std::vector<uint8_t> header = qb::placeableheader(width, height, 1000);
  const std::string target = imagesyspath(file);
  const size_t slash = target.find_last_of('/');
  // The temporary file lies in the target's own folder because rename cannot move a file across
  // file systems.
  std::string temp = (slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1)) + ".qbwmfXXXXXX";
  const int fd = ::mkstemp(temp.data());
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (f == nullptr) {
    // The descriptor can be open although fdopen failed; then it and its file have to be removed
    // here.
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
    }
    setmsg("UFAOPN");
    return false;
  }
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  // The bits go out in pieces of 16384 bytes; the first failed piece ends it.
  for (size_t at = 0; ok && at < bits.size(); at += kMetafilePiece) {
    // The last piece is the remainder: 40000 bytes go out as 16384, 16384 and 7232.
    const size_t n = std::min(kMetafilePiece, bits.size() - at);
    ok = std::fwrite(bits.data() + at, 1, n, f) == n;
  }
  // ok stands last so that the flush and the close run even after a failed write. Buffered data
  // may fail to reach the disk only at this point, so both results count.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    // The new file takes the permissions a plain create would have given.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    // The target is touched only here, after the complete file has been closed; a failed rename
    // falls into the cleanup below.
    ok = std::rename(temp.c_str(), target.c_str()) == 0;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    setmsg("UIFWRT");
  }
  return ok;
}

void startmetafile(zoutdevice* ch, const zenviron* env, ztransform_tag* transform) {
  if (getoutputfilename()[0] == '\0') {
    setmsg("UIDMIS");
    return;
  }
  const zsize_tag e = metafileextent(env, transform);
  if (ch != nullptr) {
    ch->extent = e;
    ch->extent2 = e;
  }
  // A hundred logical units to a unit of the plot, fewer when the picture
  // would pass the 16-bit coordinates of the records.
  const double side = std::max(static_cast<double>(e.xmax), static_cast<double>(e.ymax));
  // The extent starts near 0, so its maxima are the largest coordinates. A side of 402 would need
  // 40200 units at scale 100, so the scale drops to 32767 / 402, about 81.5.
  gplot.metafilescale = side * 100.0 > kMetafileMaxUnits ? kMetafileMaxUnits / side : 100.0;
  gplot.metafilewidth = truncunits((static_cast<double>(e.xmax) - e.xmin) * gplot.metafilescale);
  gplot.metafileheight = truncunits((static_cast<double>(e.ymax) - e.ymin) * gplot.metafilescale);
  const int32_t w = gplot.metafilewidth, h = gplot.metafileheight;
  if (w <= 0 || h <= 0 || !std::isfinite(gplot.metafilescale)) {
    setmsg("UIDEMF");
    return;
  }
  // The screen driver draws plot units times the plot scale, rows counted
  // down from the device height.
  gwork->plotscale = static_cast<float>(gplot.metafilescale);
  // plottowindow saved the plot scale and this height before the call and puts them back.
  gwork->deviceheight = h;
  gmetafile = std::make_unique<qb::MetafileDC>(w, h);
  gmetafile->setmapmode(qb::kMapText);
}

void writemetafile(qb::MetafileDC* metafile, const zenviron* env, ztransform_tag* transform) {
  const char* file = getoutputfilename();
  if (metafile == nullptr || file[0] == '\0') return;
  // Measured on a copy so the caller's transform stays put. startmetafile has already moved the
  // corner to (1, 1), so this pass shifts by about nothing and finds the same extent.
  ztransform_tag t = *transform;
  const zsize_tag e = metafileextent(env, &t);
  const std::vector<uint8_t>& bits = metafile->close();
  uint16_t w = 0, h = 0;
  placeablesize(e, &w, &h);
  writemetafilefile(file, w, h, bits);
}

int plottowindow(zoutdevice* ch, zenviron env, zseldata* filter, const ztransform_tag* transform, const void* layers,
                 zplotoptions* options, bool endmarker) {
  const bool metafile = gwork->devicekind == 2;
  ztransform_tag movedtransform = transform != nullptr ? *transform : ztransform_tag{0, 0, 1, 0, 0, 1};
  // Taken before startmetafile changes the channel. The bitmap branch saves its own set later,
  // when the metafile target may be installed, so the two are undone in reverse order: bitmap
  // first, then metafile.
  qb::DeviceContext* metasaveddc = getoutputdc();
  zwnddata_tag* metasavedwindow = getoutputwindow();
  const zsize_tag metasavedextent = ch != nullptr ? ch->extent : zsize_tag{};
  const zsize_tag metasavedclip = ch != nullptr ? ch->extent2 : zsize_tag{};
  zwnddata_tag metawindow{};
  const float savedplotscale = gwork->plotscale;
  const int32_t saveddeviceheight = gwork->deviceheight;
  if (metafile) {
    gmetafile.reset();
    startmetafile(ch, &env, &movedtransform);
    // startmetafile returns nothing; its failure shows only in the message code.
    if (!msgok()) {
      gmetafile.reset();
      gwork->plotscale = savedplotscale;
      gwork->deviceheight = saveddeviceheight;
      return 0;
    }
    transform = &movedtransform;
    metawindow.dc = gmetafile.get();
    metawindow.width = gmetafile->width();
    metawindow.height = gmetafile->height();
    // metawindow is a local, so the previous target must be back before this function returns.
    setoutputtarget(&metawindow, gmetafile.get());
  }
  const bool bitmap = haskey(KEY_BITMAP);
  std::unique_ptr<qb::RasterDC> dc;
  zwnddata_tag window{};
  qb::DeviceContext* saveddc = getoutputdc();
  zwnddata_tag* savedwindow = getoutputwindow();
  const int16_t savedkind = gwork->devicekind;
  const zsize_tag savedextent = ch != nullptr ? ch->extent : zsize_tag{};
  const zsize_tag savedclip = ch != nullptr ? ch->extent2 : zsize_tag{};
  if (bitmap) {
    // Without the keyword the output name already set stays in force.
    if (haskey(KEY_OUTPUT)) setoutputfilename(outputkeytext().c_str());
    dc = std::make_unique<qb::RasterDC>(kBitmapPlotSide, kBitmapPlotSide, qb::rgbcolor(255, 255, 255));
    window.dc = dc.get();
    window.width = kBitmapPlotSide;
    window.height = kBitmapPlotSide;
    setoutputtarget(&window, dc.get());
    gwork->devicekind = 3;
    if (ch != nullptr) {
      // Pixel coordinates are inclusive: 100 pixels run from 0 to 99.
      ch->extent = zsize_tag{0, kBitmapPlotSide - 1.0f, 0, kBitmapPlotSide - 1.0f};
      ch->extent2 = ch->extent;
    }
  }
  gplot.tileplot = haskey(KEY_TILE) ? 1 : 0;
  paintsection(getcurview(), ch, env, filter, true, plotitemscopy(), transform, layers, options, endmarker);
  gplot.tileplot = 0;
  // Has to run while the target is still this plot's, before the picture is encoded or closed.
  flushpolyline();
  bool ok = msgok();
  if (bitmap) {
    if (ok) {
      const std::string file = getoutputfilename();
      // An empty name selects the memory block instead of a file.
      ok = writebitmap(*dc, file.c_str(), file.empty());
    }
    setoutputtarget(savedwindow, saveddc);
    gwork->devicekind = savedkind;
    if (ch != nullptr) {
      ch->extent = savedextent;
      ch->extent2 = savedclip;
    }
  }
  if (metafile) {
    setoutputtarget(metasavedwindow, metasaveddc);
    if (ch != nullptr) {
      ch->extent = metasavedextent;
      ch->extent2 = metasavedclip;
    }
    if (ok) {
      // Must precede the reset of gmetafile and of metafilescale, since placeablesize still reads
      // the scale.
      writemetafile(gmetafile.get(), &env, &movedtransform);
      ok = msgok();
    }
    gmetafile.reset();
    gplot.metafilescale = 1.0;
    gwork->plotscale = savedplotscale;
    gwork->deviceheight = saveddeviceheight;
  }
  return ok ? 1 : 0;
}

int iDBGetDesignRLEThumbnail_impl(void** address, int32_t* size) {
  // Cleared first, so a failed call hands back null and 0.
  if (address != nullptr) *address = nullptr;
  if (size != nullptr) *size = 0;
  zwork_tag* w = gwork;
  // Running a command replaces the parsed command and the command text: the
  // caller's are put back afterwards.
  auto parsed = std::make_unique<zparsedcmd>(w->parsedcmd);
  auto text = std::make_unique<char[]>(sizeof w->cmdtext);
  std::memcpy(text.get(), w->cmdtext, sizeof w->cmdtext);
  const int16_t textlen = w->cmdtextlen;
  // Starts from a clean message code, so that msgok after the run speaks for this command alone.
  clearmsg();
  clearcmdstate();
  bool actualc = false;
  for (zplotstyle* s = w->plotstylelist; s != nullptr && !actualc; s = s->next)
    actualc = strncasecmp(s->name, "ACTUALC", kStyleNameSize) == 0;
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  zenviron savedenv{};
  const bool swapped = view != nullptr && doc != nullptr;
  // The plot is run with the document's environment in the current view; the view's own is put
  // back at the end.
  if (swapped) {
    savedenv = view->workenv;
    icopyenviron_impl(&doc->workenv, &view->workenv);
  }
  // Views with graphics in the image also plot class 8, with images and text; the others use
  // NOGRAPH.
  const bool full = view != nullptr && view->graphicsinimage != 0;
  const char* line = actualc ? (full ? "PLOT BITMAP CLASS 0..2,8,100.. LINE BEZIER IMAGE TEXT STYLE ACTUALC"
                                     : "PLOT BITMAP CLASS 0..2,100.. LINE BEZIER NOGRAPH STYLE ACTUALC")
                             : (full ? "PLOT BITMAP CLASS 0..2,8,100.. LINE BEZIER IMAGE TEXT"
                                     : "PLOT BITMAP CLASS 0..2,100.. LINE BEZIER NOGRAPH");
  // With any earlier block gone, a non-null block after the run can only come from this run.
  std::free(coreoutputs->plotblock);
  coreoutputs->plotblock = nullptr;
  coreoutputs->plotblocksize = 0;
  setoutputfilename("");
  runcommandtext(line);
  const bool ok = msgok() && coreoutputs->plotblock != nullptr;
  clearmsg();
  // Ownership passes to the caller only when both pointers were given; otherwise the block is
  // freed, though the result is still 1 if a bitmap was made.
  if (ok && address != nullptr && size != nullptr) {
    *address = coreoutputs->plotblock;
    *size = coreoutputs->plotblocksize;
  } else {
    std::free(coreoutputs->plotblock);
  }
  // Forgotten without a free: the block now belongs to the caller or is already released, and a
  // later bitmap plot would free it again through this pointer.
  coreoutputs->plotblock = nullptr;
  coreoutputs->plotblocksize = 0;
  if (swapped) view->workenv = savedenv;
  w->parsedcmd = *parsed;
  std::memcpy(w->cmdtext, text.get(), sizeof w->cmdtext);
  w->cmdtextlen = textlen;
  return ok ? 1 : 0;
}
