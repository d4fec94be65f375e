/*
 * Opens a document from a file or takes one already loaded, settles which section and item
 * selection to show, and draws the result into a window or an image file. One plot record carries
 * this state from opening, through option setting and plotting, to closing. The drawing itself
 * works on global state (current document, current view, output target, message code), so each
 * drawing call saves what was current, installs a temporary view and target, and puts the old ones
 * back afterwards. An open must succeed before a plot, and a record must be closed to release the
 * document it may own. Failures travel as a six-character message code, which has to be copied
 * before any clean-up clears it.
 */
#include "korvid/docplots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmds/outputselect.h"
#include "core/fold/foldmodel.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/palette.h"
#include "korvid/plotcore.h"
#include "korvid/strokefont.h"
#include "korvid/viewmarkers.h"
#include "plot/plotlists.h"
#include "platform/base/paths.h"

namespace {

// Hands the pending message to the caller as exactly six characters with no terminator, then
// clears it together with the stop flag. The buffer may be null when the caller does not want the
// code.
void copycodeout(char* code) {
  if (code != nullptr) std::memcpy(code, gwork->messagecode, 6);
  clearmsg();
  gwork->stopflag = 0;
}

// What a window plot changes and gives back.
struct zwindowtarget {
  // The first four members hold what was current before the plot. The temporary view and the
  // device belong to the plot itself and are released when it ends.
  zwnddata_tag* window;
  qb::DeviceContext* dc;
  zview_tag* view;
  int16_t kind;
  zview_tag temp;
  zoutdevice* device;
};

int32_t blankwidth = -1;  // width of two blanks, measured once

// Must be paired with endtileplot on the same target record, which needs the saved values. A null
// window is accepted: the output then has no device context, and no extent is set on the new
// device.
void begindocplot(zdocplot* record, zwnddata_tag* window, zwindowtarget* t) {
  t->window = getoutputwindow();
  t->dc = getoutputdc();
  t->view = getcurview();
  t->kind = gwork->devicekind;
  gwork->stopflag = 0;
  gwork->devicekind = 1;
  iinitview_impl(&t->temp);
  t->temp.numberingon = record->itemnumbers;
  // A style chosen for the plot draws it in place of the work's default.
  if (record->styleflag != 0 && record->style != nullptr) t->temp.viewoptions.plotstyle = record->style;
  setcurview(&t->temp);
  setoutputtarget(window, window != nullptr ? window->dc : nullptr);
  qb::DeviceContext* dc = getoutputdc();
  if (dc != nullptr && window != nullptr) {
    // A document in docmode 2 is drawn without this clip. The matching reset in endtileplot is
    // unconditional, so it covers both cases.
    if (record->doc == nullptr || record->doc->docmode != 2) {
      const qb::dcrect clip{0, 0, window->width, window->height};
      dc->setcliprect(&clip);
    }
    if (blankwidth < 0) {
      int32_t w = 0, h = 0;
      blankwidth = dc->textextent("  ", 2, &w, &h) ? w : 0;
    }
  }
  newoutdevice(&t->device);
  // Pixels become millimetres here: a window 1000 pixels wide gives an xmax of 290.
  if (window != nullptr) t->device->extent = zsize_tag{0.0f, window->width * kPixelMm, 0.0f, window->height * kPixelMm};
  t->device->extent2 = t->device->extent;
  t->device->flags[1] = 1;
  // The section is painted through the window's channel, which the
  // temporary view lends (it is released here, not with the view).
  t->temp.plot.channel = t->device;
}

// Undoes begindocplot. It also clears the message code, so a caller that needs to know how the
// plot went must read the code first.
void endtileplot(zwindowtarget* t) {
  // Queued line segments have to be drawn while the plot's window is still the output target;
  // after the switch below they would go to the previous one.
  flushpolyline();
  clearmsg();
  qb::DeviceContext* dc = getoutputdc();
  if (dc != nullptr) dc->setcliprect(nullptr);
  setoutputtarget(t->window, t->dc);
  // The device is taken off the view before it is freed, so that freeview below does not meet a
  // pointer to a released device.
  t->temp.plot.channel = nullptr;
  freeoutdevice(&t->device);
  gwork->devicekind = t->kind;
  gwork->stopflag = 0;
  resetcolors();
  setcurview(t->view);
  freeview(&t->temp);
}

// The extent of the plotted section under the selection.
void computeextent(zdocplot* record) {
  record->extent = zsize_tag{0, 0, 0, 0};
  if (record->env.node == nullptr) return;
  zsize_tag e;
  outputextent(&record->env, &record->selection, &e);
  // An xmin of 1e10 or more is taken to mean that nothing was measured, and the extent then stays
  // all zero.
  if (e.xmin < 1e10f) record->extent = e;
  clearmsg();
}

// The class-range block of a selection text put first.
void setclassblock(zseldata* selection, const char* text) {
  zselblock* found = nullptr;
  // Every old class block goes, so the new one is the only one left. Null, empty or unparsable
  // text therefore leaves the selection with no class block at all, and a parse error is not
  // reported.
  zselblock* previous = nullptr;
  while (findclassblock(selection, &found, &previous)) removeselblock(selection, SELK_CLASSES);
  if (text == nullptr || text[0] == '\0') return;
  zselblock* block = parserangetext(text, SELK_CLASSES);
  if (block == nullptr) {
    clearmsg();
    return;
  }
  block->nextblock = selection->blocks;
  selection->blocks = block;
}

// Last step of an open, shared by the file and the loaded-document cases. The order matters: the
// section is settled first, then the selection for it, and only then the extent, which is measured
// under both.
void finishopen(zdocplot* record, bool chosen, const char* selectiontext, const zsize_tag* extent) {
  if (!chosen && record->env.node != nullptr) {
    // When the caller named no section, a subsection called FOLDED is preferred to the one found
    // so far. Not finding it is no error, hence the cleared message.
    zitemtree* folded = findsubsection(record->env.node, "FOLDED");
    clearmsg();
    if (folded != nullptr) {
      zenviron e;
      initenviron(record->env.document, folded, &e);
      record->env = e;
    }
  }
  // What a plot of this kind shows; a class text given by the caller then
  // takes the place of the kind's classes.
  outputfilter(record->plotkind, -1, nullptr, &record->selection, &record->env, 0);
  clearmsg();
  if (selectiontext != nullptr && selectiontext[0] != '\0') setclassblock(&record->selection, selectiontext);
  if (extent != nullptr) record->extent = *extent;
  else computeextent(record);
}

// Draws one pass and returns 1 on success. A normal pass clears the output and paints the section;
// a highlight pass clears nothing and draws only the chosen items over what is already there.
int plotonce(zdocplot* record, zwnddata_tag* window, bool highlight) {
  zwindowtarget t{};
  begindocplot(record, window, &t);
  if (record->doc != nullptr) {
    // The palette is built from the document under the current selection, before any painting.
    zpalettebuild build{};
    newpalettestart(0, nullptr, &build);
    addpalettedoc(record->doc, &record->selection, &build);
    int changed = 0;
    buildpalette(&build, &changed);
  }
  const uint8_t sheet = record->plotkind == 4;
  const ztransform_tag transform = docplottransform(record, window);
  if (!highlight) {
    clearoutputrgb(record->background);
    paintsection(&record->env, &record->selection, &transform);
  } else {
    // The items named by the highlight text (or the list given) drawn as
    // highlighted over the plot.
    zitem* list = record->highlightitems != nullptr ? icopyitemlist_impl(record->highlightitems, nullptr) : nullptr;
    // The reference text is looked up only when the record has no highlight list, so a list takes
    // precedence over the text.
    if (list == nullptr && record->highlight[0] != '\0' && record->doc != nullptr) {
      zenviron found;
      itemfromreftext(record->doc, nullptr, record->highlight, &found, &list);
      clearmsg();
    }
    if (list != nullptr) {
      // The flag is global, so it is put back at once; otherwise later drawing would come out
      // highlighted too.
      const uint8_t saved = gwork->highlightdrawing;
      gwork->highlightdrawing = 1;
      plotitemlist(record->doc, &t.temp, t.device, &transform, nullptr, list);
      gwork->highlightdrawing = saved;
    }
  }
  if (msgok() && record->tiles != 0 && record->tilecount > 0) {
    // The root of the determinant's absolute value is the mean scale and ignores rotation and
    // mirroring. With m11 = 2, m22 = -2 and no cross terms, s is 2, and a tile value of 5 is drawn
    // as 10.
    const float s = std::sqrt(std::fabs(transform.m11 * transform.m22 - transform.m12 * transform.m21));
    float values[8];
    for (int k = 0; k < 8; ++k) values[k] = record->tilevalues[k] * s;
    drawsampletiles(values, record->tilecount, &transform);
  }
  const bool ok = msgok();
  if (ok) record->plotted = 1;
  (void)sheet;
  char code[6];
  // The code is carried across endtileplot, which clears it, so that the caller still finds the
  // reason for a failure.
  std::memcpy(code, gwork->messagecode, 6);
  endtileplot(&t);
  std::memcpy(gwork->messagecode, code, 6);
  return ok ? 1 : 0;
}

// A text in the stroke font on the output, in pixels: origin and height in
// a frame whose y runs up from the bottom pixel row `bottom`. Arcs go as
// short chords.
void strokepixeltext(const char* text, int length, zcoord_tag origin, float height, int32_t bottom) {
  auto px = [bottom](float x, float y) {
    // Device rows run downwards, so y is subtracted from the bottom row: with bottom 99, a y of 20
    // lands in row 79.
    return qb::dcpoint{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(bottom - y))};
  };
  auto segment = [&](float x0, float y0, float x1, float y1) {
    const qb::dcpoint a = px(x0, y0), b = px(x1, y1);
    addpolysegment(a.x, a.y, b.x, b.y);
  };
  zcoord_tag advance, up;
  strokecharaxes(height, 0.0f, 0.0f, &advance, &up);
  zitem* list = nullptr;
  for (int k = 0; k < length; ++k) {
    drawstrokechar(static_cast<uint8_t>(text[k]), k + 1, origin, advance, up, &list);
    for (zitem* i = list; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      if (g.radius <= 0.0f) {
        segment(g.startx, g.starty, g.endx, g.endy);
        continue;
      }
      // The sweep is in radians and is split into eight equal steps from the start angle. A sweep
      // of pi/2 gives chords of pi/16 each.
      const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      constexpr int kChords = 8;
      float x = g.startx, y = g.starty;
      for (int c = 1; c <= kChords; ++c) {
        const float a = a0 + g.sweep * static_cast<float>(c) / kChords;
        // The last chord ends on the stored end point rather than a computed one, so rounding
        // leaves no gap to the next stroke.
        const float nx = c == kChords ? g.endx : g.centrex + g.radius * std::cos(a);
        const float ny = c == kChords ? g.endy : g.centrey + g.radius * std::sin(a);
        segment(x, y, nx, ny);
        x = nx;
        y = ny;
      }
    }
  }
  idelitemlist_impl(&list);
}

}  // namespace

std::unique_ptr<zdocplot> newdocplot() {
  std::unique_ptr<zdocplot> p(new zdocplot{});
  initdocplot(p.get());
  return p;
}

// Overwrites the pointers without releasing what they held. A record that is already open must go
// through closedocplot first, or its document and lists are lost.
void initdocplot(zdocplot* record) {
  gwork->stopflag = 0;
  record->ownsdoc = 0;
  record->doc = nullptr;
  record->plotcount = 1;
  for (int32_t& c : record->counters) c = 0;
  record->flag = 1;
  record->transform = ztransform_tag{0, 0, 1, 0, 0, 1};
  record->background = qb::rgbcolor(255, 255, 255);
  record->words[0] = record->words[1] = 0;
  record->list = nullptr;
  record->flags2[0] = record->flags2[1] = 1;
  record->owntransform = 0;
  record->mirrored = 0;
  record->ratioflag = 0;
  record->ratio = 1.0f;
  record->styleflag = 0;
  record->style = nullptr;
  record->itemnumbers = 0;
  record->plotted = 0;
  record->picture = 0;
  record->tiles = 0;
  record->tilecount = 0;
  record->highlight[0] = '\0';
  record->highlightitems = nullptr;
  record->selecteditems = nullptr;
  record->env = zenviron{};
  iinitseldata_impl(&record->selection);
}

void closedocplot(zdocplot* record) {
  if (record == nullptr) return;
  if (record->ownsdoc != 0) {
    // The owned document is embedded in the record, so it must stop being the current document
    // before it is destroyed. A borrowed document is left untouched.
    if (getcurdoc() == &record->owndoc) setcurdoc(nullptr);
    destroydoc(&record->owndoc);
    // With the ownership mark gone, closing the record a second time does not destroy the document
    // again.
    record->ownsdoc = 0;
    record->doc = nullptr;
  }
  idelseldata_impl(&record->selection);
  idelitemlist_impl(&record->selecteditems);
  idelitemlist_impl(&record->highlightitems);
  gwork->stopflag = 0;
  clearmsg();
  gwork->pendingcode[0] = ' ';
}

void iclosedocplot_impl(zdocplot* record) {
  zcoreguard lock;
  closedocplot(record);
}

// Returns 1 with six blanks in the code buffer, or 0 with the message code there. A file name
// takes precedence over the environment and the section name; with a file, the section name goes
// to the restore instead of a search in the current document.
int iopendocplot_impl(int plotkind, const char* filename, int filetype, zenviron* env, const char* sectionname,
                      const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code,
                      const zdocplotrestore* restore) {
  zcoreguard lock;
  zdoc_tag* previous = getcurdoc();
  initdocplot(record);
  record->plotkind = plotkind;
  record->filetype = filetype;
  clearmsg();
  bool chosen = false;
  if (filename != nullptr && filename[0] != '\0') {
    zdoc_tag* doc = &record->owndoc;
    initdoc(doc);
    setcurdoc(doc);
    // Such a file is not restored here; only its mode is set.
    if (is3dimportfile(filename)) {
      doc->docmode = 2;
    } else {
      int status = 0;
      int oldformat = 0;
      char text[kRestoreTextSize + 1] = {0};
      const char* tuning = restore != nullptr && restore->tuning != nullptr && restore->tuning[0] != '\0'
                               ? restore->tuning
                               : nullptr;
      restorefile(doc, filename, restore != nullptr ? restore->option : 0, kRestoreInto,
                  sectionname != nullptr && sectionname[0] != '\0' ? sectionname : nullptr, nullptr, &oldformat,
                  tuning, 0, 0, 0, text, &status, nullptr);
      // A code beginning with W does not stop the open, so it is dropped before the test below.
      if (gwork->messagecode[0] == 'W') clearmsg();
      if (msgok()) {
        // The first match decides the mode: a document with both LAY variables gets mode 6 and
        // plot kind 4, whatever kind the caller asked for. Mode 1 is what remains when nothing
        // matches.
        if (varexists(doc, "LAY.CNTR")) {
          doc->docmode = 6;
          record->plotkind = 4;
        } else if (varexists(doc, "LAY.N1UPS")) {
          doc->docmode = 3;
        } else if (hasfoldedsection(doc)) {
          doc->docmode = 2;
        } else {
          doc->docmode = 1;
        }
        clearmsg();
      }
    }
    if (msgok() && doc->rootsection == nullptr) setmsg("FFAOPN");
    if (!msgok()) {
      // Ownership has not been recorded yet at this point, so the document is destroyed here and a
      // later closedocplot will not touch it.
      destroydoc(doc);
      setcurdoc(previous);
      copycodeout(code);
      return 0;
    }
    initenviron(doc, doc->rootsection, &record->env);
    record->ownsdoc = 1;
    record->doc = doc;
    // A section named for the file is what the caller wants shown.
    chosen = sectionname != nullptr && sectionname[0] != '\0';
  } else {
    zdoc_tag* cur = getcurdoc();
    // The order of choice is the given environment, then the named section, then the current
    // document's working environment. Only the first two count as chosen, so the last may still be
    // moved to a FOLDED subsection. With none of them the environment stays empty and the open
    // still succeeds.
    if (env != nullptr && env->node != nullptr) {
      icopyenviron_impl(env, &record->env);
      chosen = true;
    } else if (sectionname != nullptr && sectionname[0] != '\0') {
      findsectionincurrent(sectionname, static_cast<int>(std::strlen(sectionname)), &record->env);
      if (!msgok() || record->env.node == nullptr) {
        // The search can come back without a section and without a message; a code is set so that
        // the caller always learns why the open failed.
        if (msgok()) setmsg("USNNOT");
        copycodeout(code);
        return 0;
      }
      chosen = true;
    } else if (cur != nullptr) {
      icopyenviron_impl(&cur->workenv, &record->env);
    }
    record->doc = record->env.document;
  }
  // Runs while the opened document is still current; the previous one comes back only afterwards.
  finishopen(record, chosen, selectiontext, extent);
  setcurdoc(previous);
  if (code != nullptr) std::memcpy(code, "      ", 6);
  return 1;
}

// Makes the given document current so that the section name, or the default environment, is
// resolved in it. The inner call restores only to this document, so the caller's document and view
// are put back here. The core guard is taken again inside, so it has to allow nesting.
int iopendocplotgpdoc_impl(zdoc_tag* doc, int plotkind, zenviron* env, const char* sectionname,
                           const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code) {
  zcoreguard lock;
  zdoc_tag* previous = getcurdoc();
  zview_tag* previousview = getcurview();
  isetcurrdocview(doc, nullptr);
  const int r = iopendocplot_impl(plotkind, nullptr, 0, env, sectionname, selectiontext, extent, record, code);
  setcurdoc(previous);
  setcurview(previousview);
  return r;
}

int iplotdocplot_impl(zdocplot* record, int itemnumbers, zwnddata_tag* window) {
  zcoreguard lock;
  record->itemnumbers = static_cast<uint8_t>(itemnumbers);
  int ok = plotonce(record, window, false);
  // The highlight is a second pass over the finished plot and is skipped when the first pass
  // failed.
  if (ok && (record->highlight[0] != '\0' || record->highlightitems != nullptr)) ok = plotonce(record, window, true);
  clearmsg();
  return ok;
}

// Draws a frame and a centred text for one rectangle over the existing window contents, without
// clearing them. The record's transform is used as it stands, so it must already be the one the
// plot was drawn with. The window and the rectangle must not be null.
void iplotdocplottilerect_impl(zdocplot* record, zwnddata_tag* window, const char* text, const zsize_tag* rect,
                               int frame) {
  zcoreguard lock;
  record->itemnumbers = 1;
  zwindowtarget t{};
  begindocplot(record, window, &t);
  const ztransform_tag& m = record->transform;
  auto map = [&](float x, float y) {
    return zcoord_tag{m.tx + m.m11 * x + m.m12 * y, m.ty + m.m21 * x + m.m22 * y};
  };
  const zcoord_tag a = map(rect->xmin, rect->ymin), b = map(rect->xmax, rect->ymax);
  auto px = [&](zcoord_tag p) {
    // Millimetres to pixels, with y flipped: in a window 400 pixels high, the point (29, 29)
    // becomes column 100, row 299.
    return qb::dcpoint{static_cast<int32_t>(std::lround(p.x / kPixelMm)),
                       static_cast<int32_t>(std::lround(window->height - 1 - p.y / kPixelMm))};
  };
  if (frame != 0) {
    setpen(7);
    // Only two opposite corners are mapped and the other two are combined from them, so the frame
    // is always parallel to the window's sides. That fits scaling, mirroring and quarter turns.
    const qb::dcpoint p0 = px(a), p1 = px(zcoord_tag{b.x, a.y}), p2 = px(b), p3 = px(zcoord_tag{a.x, b.y});
    addpolysegment(p0.x, p0.y, p1.x, p1.y);
    addpolysegment(p1.x, p1.y, p2.x, p2.y);
    addpolysegment(p2.x, p2.y, p3.x, p3.y);
    addpolysegment(p3.x, p3.y, p0.x, p0.y);
  }
  if (text != nullptr && text[0] != '\0') {
    const float height = igetmarkersize_impl(window);
    const int len = static_cast<int>(std::strlen(text));
    const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    // Each character is taken to be as wide as the text is high. For four characters at height 2
    // the text starts 4.1 mm left of the centre and 1.1 mm below it, before the division turns
    // this into pixels.
    const zcoord_tag origin{(cx - (len * 0.5f + 0.05f) * height) / kPixelMm, (cy - 0.55f * height) / kPixelMm};
    strokepixeltext(text, len, origin, height / kPixelMm, window->height - 1);
  }
  endtileplot(&t);
}

// Empty or null text clears the stored highlight text but repaints nothing and returns 0, as does
// a record not yet plotted. Otherwise the whole plot is repainted, which also removes an earlier
// highlight. Text beyond 255 characters is cut off.
int iselitemdocplot_impl(zdocplot* record, const char* text, zwnddata_tag* window) {
  std::snprintf(record->highlight, sizeof record->highlight, "%s", text != nullptr ? text : "");
  if (record->highlight[0] == '\0' || record->plotted == 0) return 0;
  return iplotdocplot_impl(record, record->itemnumbers, window);
}

int isavedocplot_impl(zdocplot* record, int itemnumbers, const char* filename, const char* comment, int filetype,
                      int32_t width, int32_t height) {
  zcoreguard lock;
  record->itemnumbers = static_cast<uint8_t>(itemnumbers);
  // A fitted transform belongs to a window, so unless the record is marked as having its own, the
  // rendering starts from the identity.
  const ztransform_tag transform = record->owntransform != 0 ? record->transform : ztransform_tag{0, 0, 1, 0, 0, 1};
  setoutputfilename(filename);
  zdoc_tag* savedoc = getcurdoc();
  zview_tag* saveview = getcurview();
  zview_tag temp{};
  setcurdoc(record->doc);
  iinitview_impl(&temp);
  temp.numberingon = record->itemnumbers;
  setcurview(&temp);
  zbitmapplot bitmap;
  int ok = 0;
  if (beginbitmapplot(width, height, filetype, qb::rgbcolor(255, 255, 255), &bitmap)) {
    renderplotbitmap(record->doc, &temp, &record->env, &record->selection, &transform, 0, &record->extent, 0, 0,
                     width, height, 0.0f, filetype, 80, 0);
    if (msgok()) {
      // File types that write no file give the picture back as an image, which nobody needs here.
      zimageitem* image = finishbitmap(&bitmap, comment);
      if (image != nullptr) destroyimageitem(&image);
      ok = msgok() ? 1 : 0;
    } else {
      // A failed rendering writes no file.
      char code[6];
      std::memcpy(code, gwork->messagecode, 6);
      bitmap.filetype = 6;
      finishbitmap(&bitmap, nullptr);
      std::memcpy(gwork->messagecode, code, 6);
    }
  }
  gwork->devicekind = 0;
  setcurdoc(savedoc);
  setcurview(saveview);
  freeview(&temp);
  setoutputfilename("");
  if (ok) record->plotted = 1;
  return ok;
}

// Lays the plots out row by row in one image and writes it as a single file. The records are
// marked as plotted only when the file succeeded; the first failing cell stops the rest.
int isavercdocplot_impl(zdocplot* const* records, const char* const* captions, int count, int captioncount,
                        int columns, int itemnumbers, const char* filename, const char* comment, int filetype,
                        int32_t width, int32_t height) {
  zcoreguard lock;
  if (records == nullptr || count <= 0 || columns <= 0) return 0;
  // Rounds up so that a partly filled last row still counts: five plots in two columns need three
  // rows.
  const int rows = (count + columns - 1) / columns;
  const int32_t cellw = width / columns;
  // Captions are a fiftieth of the image height but at least 6 pixels, and each row gives up twice
  // that for its band. At height 1000 with three rows, the caption height is 20 and each cell is
  // 333 - 40 = 293 pixels high.
  const float captionheight = captioncount > 0 ? std::max(6.0f, height / 50.0f) : 0.0f;
  const int32_t cellh = static_cast<int32_t>(height / rows - 2 * captionheight);
  setoutputfilename(filename);
  // Each cell is drawn, like a single saved plot, with its own document and
  // a temporary view current.
  zdoc_tag* savedoc = getcurdoc();
  zview_tag* saveview = getcurview();
  zview_tag temp{};
  iinitview_impl(&temp);
  temp.numberingon = static_cast<uint8_t>(itemnumbers);
  setcurview(&temp);
  zbitmapplot bitmap;
  int ok = 0;
  // Captions in a low image can use up the whole row; a cell without a positive size ends in a
  // return of 0 and no file.
  if (cellw > 0 && cellh > 0 && beginbitmapplot(width, height, filetype, qb::rgbcolor(255, 255, 255), &bitmap)) {
    for (int i = 0; i < count && msgok(); ++i) {
      zdocplot* r = records[i];
      r->itemnumbers = static_cast<uint8_t>(itemnumbers);
      const int32_t x1 = (i % columns) * cellw;
      const int32_t y1 = static_cast<int32_t>((i / columns) * (cellh + 2 * captionheight));
      const ztransform_tag t = r->owntransform != 0 ? r->transform : ztransform_tag{0, 0, 1, 0, 0, 1};
      setcurdoc(r->doc);
      renderplotbitmap(r->doc, &temp, &r->env, &r->selection, &t, 0, &r->extent, x1, y1, x1 + cellw,
                       y1 + cellh, 0.0f, filetype, 80, 0);
    }
    // Each caption centred in the band its row keeps under the cell.
    for (int j = 0; j < captioncount && j < count && captions != nullptr && msgok(); ++j) {
      if (captions[j] == nullptr || captions[j][0] == '\0') continue;
      const int len = static_cast<int>(std::strlen(captions[j]));
      const float cx = (j % columns) * cellw + cellw / 2.0f;
      const float top = (j / columns) * (cellh + 2 * captionheight) + cellh;
      // Cells are placed from the top, while the stroke text counts y from the bottom. With cells
      // 293 high, a caption height of 20 and image height 1000, a second-row caption has top = 333
      // + 293 = 626 and its origin at y = 999 - 656 = 343.
      const zcoord_tag origin{cx - len * 0.5f * captionheight, height - 1 - (top + 1.5f * captionheight)};
      setpen(7);
      strokepixeltext(captions[j], len, origin, captionheight, height - 1);
    }
    // Caption strokes still in the queue must reach the bitmap before it is written.
    flushpolyline();
    if (msgok()) {
      zimageitem* image = finishbitmap(&bitmap, comment);
      if (image != nullptr) destroyimageitem(&image);
      ok = msgok() ? 1 : 0;
    } else {
      char code[6];
      std::memcpy(code, gwork->messagecode, 6);
      bitmap.filetype = 6;
      finishbitmap(&bitmap, nullptr);
      std::memcpy(gwork->messagecode, code, 6);
    }
  }
  gwork->devicekind = 0;
  setcurdoc(savedoc);
  setcurview(saveview);
  freeview(&temp);
  setoutputfilename("");
  if (ok)
    for (int i = 0; i < count; ++i) records[i]->plotted = 1;
  return ok;
}

// ---- options

void isetdocplotbackgroundcolor_impl(qb::colorref colour, zdocplot* record) { record->background = colour; }

// Replaces the class choice only; the record's extent is not measured again.
void isetdocplotclasssel_impl(const char* classtext, zdocplot* record) {
  setclassblock(&record->selection, classtext);
}

// The document is borrowed. The ownership mark stays as it is, so a document the record opened
// earlier is still destroyed on closing. A null document changes nothing.
void isetdocplotdocument_impl(zdoc_tag* doc, const zseldata* selection, zdocplot* record) {
  if (doc == nullptr) return;
  record->doc = doc;
  initenviron(doc, doc->rootsection, &record->env);
  if (selection != nullptr) {
    zselblock* found = nullptr;
    zselblock* previous = nullptr;
    // Only the class block is taken over, and only when the given selection has one; otherwise the
    // record keeps its own classes.
    if (findclassblock(selection, &found, &previous)) {
      while (findclassblock(&record->selection, &found, &previous)) removeselblock(&record->selection, SELK_CLASSES);
      copyclassblock(selection, &record->selection);
    }
  }
  computeextent(record);
}

// Returns the tile count, or 0 when the file cannot be opened or does not have the expected
// layout. The values are then partly filled at best and must not be used.
int readsampletiles(const char* filename, float values[8]) {
  for (int k = 0; k < 8; ++k) values[k] = 0.0f;
  std::FILE* f = std::fopen(qb::tosyspath(qb::resolvepath(filename)).c_str(), "r");
  if (f == nullptr) return 0;
  char line[132];
  auto next = [&](char* out) {
    if (std::fgets(out, sizeof line, f) == nullptr) return false;
    // The rest of an overlong line is not a line of its own.
    if (std::strchr(out, '\n') == nullptr) {
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
    }
    return true;
  };
  bool found = false;
  while (next(line)) {
    if (std::strlen(line) >= 3 && std::strncmp(line, "PCL", 3) == 0) {
      found = true;
      break;
    }
  }
  int count = 0;
  float v = 0.0f;
  // The line after the PCL line supplies the first two values as its third and fourth words. Two
  // further lines are skipped, and the one after them holds the count and the other six values.
  bool ok = found && next(line) && scannthreal(line, 3, &values[0]) == 1 && scannthreal(line, 4, &values[1]) == 1;
  ok = ok && next(line) && next(line) && next(line);
  if (ok && scannthreal(line, 1, &v) == 1) {
    count = static_cast<int>(v);
    static const int kOrder[6] = {6, 7, 4, 5, 2, 3};  // values 7, 8, 5, 6, 3, 4
    // Words 2 to 7 fill the array in pairs from the back: word 2 goes to values[6], word 3 to
    // values[7], and word 7 to values[3].
    for (int k = 0; k < 6 && ok; ++k) ok = scannthreal(line, k + 2, &values[kOrder[k]]) == 1;
  } else {
    ok = false;
  }
  std::fclose(f);
  return ok ? std::max(count, 0) : 0;
}

int isetdocplotsamtile_impl(const char* filename, zdocplot* record) {
  if (filename == nullptr || filename[0] == '\0') {
    record->tiles = 0;
    record->tilecount = 0;
    return 0;
  }
  record->tilecount = readsampletiles(filename, record->tilevalues);
  record->tiles = record->tilecount > 0;
  return record->tilecount;
}

// A null or empty name selects Plenor1. The flag is set even when no style is found, but
// begindocplot ignores a null style, so the default then applies.
void isetdocplotstyle_impl(const char* name, zdocplot* record) {
  record->styleflag = 1;
  record->style = findplotstylebyname(name != nullptr && name[0] != '\0' ? name : "Plenor1");
}

// Rebuilds the type part of the selection from six on/off flags, each standing for a set of item
// type ranges. The show argument drives a separate group of kind flags; when it is 0, the sample
// tiles are dropped as well.
void isetdocplottypes_impl(const int flags[6], int show, zdocplot* record) {
  // Pairs of first and last type, ended by -1. The third row fills all twelve places and has no
  // end mark, which is why the loop below also stops at 12.
  static const int16_t kRanges[6][12] = {
      {0, 98, 207, 213, -1},
      {100, 109, -1},
      {120, 120, 122, 130, 225, 226, 135, 138, 265, 266, 215, 215},
      {121, 121, -1},
      {131, 134, -1},
      {140, 169, 215, 215, -1},
  };
  bool any = false;
  for (int k = 0; k < 6; ++k) any = any || flags[k] != 0;
  removeselblock(&record->selection, SELK_TYPES);
  if (any) {
    zselblock* block = allocselblock();
    block->kind = SELK_TYPES;
    block->nextblock = nullptr;
    block->nextrange = nullptr;
    auto addrange = [&](int16_t from, int16_t to) {
      zselblock* r = allocselblock();
      r->kind = SELK_TYPES;
      r->nextblock = nullptr;
      r->nextrange = nullptr;
      r->u.i.rangefrom = from;
      r->u.i.rangeto = to;
      zselblock** tail = &block->nextrange;
      while (*tail != nullptr) tail = &(*tail)->nextrange;
      *tail = r;
    };
    bool all = true;
    for (int k = 0; k < 6; ++k) all = all && flags[k] != 0;
    if (all) {
      // With all six flags set, one range replaces the table. It also covers types that no row
      // lists, such as 170.
      addrange(0, 272);
    } else {
      for (int k = 0; k < 6; ++k) {
        if (flags[k] == 0) continue;
        for (int j = 0; j < 12 && kRanges[k][j] >= 0; j += 2) addrange(kRanges[k][j], kRanges[k][j + 1]);
      }
    }
    // The first range is carried by the block itself.
    zselblock* first = block->nextrange;
    // With only the second and fourth flags set, the chain is 100-109, 121-121: the block takes
    // 100-109 and keeps 121-121 as its next range. At least one flag is set here, so the chain is
    // never empty.
    block->u.i.rangefrom = first->u.i.rangefrom;
    block->u.i.rangeto = first->u.i.rangeto;
    block->nextrange = first->nextrange;
    // The entry is cut off from the chain before it is freed, because the rest of the chain now
    // belongs to the block.
    first->nextrange = nullptr;
    freeselblock(&first);
    block->nextblock = record->selection.blocks;
    record->selection.blocks = block;
  }
  uint8_t* f = record->selection.kindflags;
  const uint8_t some = any ? 1 : 0;
  for (int k : {0, 1, 2, 4, 5, 6}) f[k] = some;
  for (int k : {7, 8, 9, 11}) f[k] = static_cast<uint8_t>(show != 0);
  for (int k : {3, 10, 12}) f[k] = 0;
  if (show == 0) {
    record->tiles = 0;
    record->tilecount = 0;
    record->selection.graphicsmode = 2;
  } else {
    // Mode 2 goes with show off, 0 with show and some types, and 1 with show but no types.
    record->selection.graphicsmode = any ? 0 : 1;
  }
}

// ---- helpers

bool findclassblock(const zseldata* selection, zselblock** found, zselblock** previous) {
  *found = nullptr;
  *previous = nullptr;
  // Stays null when the class block is the first one, so the caller can tell that there is no
  // block before it.
  zselblock* prev = nullptr;
  for (zselblock* b = selection->blocks; b != nullptr; b = b->nextblock) {
    if (b->kind == SELK_CLASSES) {
      *found = b;
      *previous = prev;
      return true;
    }
    prev = b;
  }
  return false;
}

// The message code is saved and put back, so this question neither hides an earlier message nor
// leaves one for a section that is not there.
bool hasfoldedsection(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  const bool found = findsubsection(doc->rootsection, "FOLDED") != nullptr;
  std::memcpy(gwork->messagecode, saved, 6);
  return found;
}

// Reads the n-th word, counted from 1, as a number; blanks and control characters separate words.
// For "A 12.5 7" and n = 2 the value is 12.5. The result is 1 only when a number was read, and a
// missing word gives 0.
int scannthreal(const char* text, int n, float* value) {
  if (text == nullptr || n < 1) return 0;
  int word = 0;
  int i = 0;
  // Keeps the longest possible word at 131 characters, which with its terminator exactly fills the
  // buffer below.
  const int limit = 131;
  while (i < limit && text[i] != '\0') {
    while (i < limit && text[i] != '\0' && static_cast<uint8_t>(text[i]) < '!') ++i;
    if (i >= limit || text[i] == '\0') break;
    const int start = i;
    while (i < limit && text[i] != '\0' && static_cast<uint8_t>(text[i]) >= '!') ++i;
    if (++word == n) {
      char buf[132];
      std::memcpy(buf, text + start, static_cast<size_t>(i - start));
      buf[i - start] = '\0';
      return std::sscanf(buf, "%f", value);
    }
  }
  return 0;
}

// Looks through the whole document for a text or dimension equal to the given text and moves the
// plot to the section holding it. Returns 1 for any hit, even when the plotted section stays the
// same.
int docplotfindtext(zdocplot* record, const char* text) {
  if (record == nullptr || text == nullptr || record->env.node == nullptr) return 0;
  zenviron whole;
  initenviron(record->env.document, record->env.document != nullptr ? record->env.document->rootsection : nullptr,
              &whole);
  if (whole.node == nullptr) return 0;
  zsearch* state = nullptr;
  startnearsearch(&whole, nullptr, 0.005f, nullptr, 0, nullptr, 0, &state);
  if (state == nullptr) {
    clearmsg();
    return 0;
  }
  zitemtree* hitnode = nullptr;
  zitem* item = nullptr;
  while (nextnearitem(&state, &item) != nullptr && item != nullptr) {
    char buf[256];
    int len = 0;
    if (item->type == ITEM_TEXT) {
      int16_t n = 0;
      const int total = longstrlen(astext(item)->text);
      // Texts that do not fit the buffer are passed over, not cut, so a long text cannot match by
      // its beginning.
      if (total > 0 && total < static_cast<int>(sizeof buf)) {
        igettextstr_impl(astext(item)->text, buf, &n);
        len = n;
      }
    } else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
      const zdimitem* d = asdim(item);
      len = std::clamp<int>(d->textlen, 0, std::min<int>(kDimTextSize, 255));
      std::memcpy(buf, d->text, static_cast<size_t>(len));
    }
    // The section markers of the walk are the caller's to free.
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) ideleteitem_impl(&item);
    if (len > 0) {
      // One leading blank in the item is ignored, so an item " A1" matches "A1". The lengths must
      // agree as well, so "A12" does not.
      int start = buf[0] == ' ' ? 1 : 0;
      if (len - start == static_cast<int>(std::strlen(text)) && std::memcmp(buf + start, text, static_cast<size_t>(len - start)) == 0) {
        // The section has to be asked for while the search is still open.
        hitnode = searchsectionnode(state);
        endsearch(&state);
        break;
      }
    }
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
  if (hitnode == nullptr) return 0;
  // A hit empties the selection, so the extent computed below is not limited by the earlier choice
  // of classes or types.
  idelseldata_impl(&record->selection);
  if (hitnode != record->env.node) {
    // The section directly below the plotted one that holds the hit.
    zitemtree* node = hitnode;
    zitemtree* below = nullptr;
    // Climbs from the hit and keeps the last node with a header. If the plotted section contains A
    // and A contains B with the hit, the result is A. A climb that runs out of parents means the
    // hit lies outside the plotted section, which then stays.
    while (node != nullptr && node != record->env.node) {
      if (node->header != nullptr) below = node;
      node = node->parent;
    }
    if (node == record->env.node && below != nullptr) {
      zenviron e;
      initenviron(record->env.document, below, &e);
      zsearch* s = nullptr;
      startnearsearch(&e, nullptr, 0.005f, nullptr, 0, nullptr, 0, &s);
      // The section is taken only if it contains at least one line, so a section of text alone
      // does not replace the plot.
      bool lines = false;
      zitem* it = nullptr;
      while (s != nullptr && nextnearitem(&s, &it) != nullptr && it != nullptr) {
        if (it->type == ITEM_LINE) {
          lines = true;
          endsearch(&s);
          break;
        }
        if (it->type == ITEM_SECTION || it->type == ITEM_SECEND) ideleteitem_impl(&it);
      }
      if (s != nullptr) endsearch(&s);
      clearmsg();
      if (lines) {
        record->env = e;
        computeextent(record);
      }
    }
  }
  return 1;
}
