#include "korvid/autodimcmds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmds/dimformattexts.h"
#include "core/func/anchors.h"
#include "core/func/markersize.h"
#include "core/func/numformat.h"
#include "core/geom/autodim.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"
#include "plot/autodimfeed.h"

namespace {

int runcommandline(const char* command) {
  char code[7] = "      ";
  return iruncommand_impl(getcurdoc(), getcurview(), nullptr, command, code);
}

const zautodimservices kRealServices{dimpointref, anchorexpression, runcommandline};
const zautodimservices* gservices = &kRealServices;

// A number by the display formatter, letter D.
std::string number(double value, int decimals) {
  char buffer[64];
  int pos = 0;
  formatnumber(value, 'D', 0, decimals, buffer, 0, &pos);
  return std::string(buffer, static_cast<size_t>(pos));
}

// Appends a piece while it fits the buffer; false when it does not.
bool append(std::string* text, const std::string& piece, int size) {
  if (text->size() + piece.size() + 1 > static_cast<size_t>(size)) return false;
  *text += piece;
  return true;
}

enum : int { kDimLinear = 5, kDimAngular = 6, kDimRadial = 7 };

// The command of one proposal without its settings, or "" when the
// proposal is dropped.
std::string proposalcommand(const zseldata* filter, const zdimitem* d, bool* failed) {
  *failed = false;
  char r1text[kDimRefTextSize], r2text[kDimRefTextSize];
  const int kind = d->type == kDimLinear || d->type == kDimAngular ? d->type : kDimRadial;
  const float size = d->cell.size;
  char line[kAutoDimCommandSize];
  if (kind == kDimRadial) {
    const int r = gservices->pointref(filter, kind, d->pts.b, d->pts.h, size, r2text);
    if (!msgok()) {
      *failed = true;
      return std::string();
    }
    if (r != 1) return std::string();
    const int n = std::snprintf(line, sizeof line, "RADIUS %s%s", r2text,
                                samepoint(d->pts.g, d->pts.h) ? " CENTER" : "");
    return n < static_cast<int>(sizeof line) ? std::string(line) : std::string();
  }
  int r1 = gservices->pointref(filter, kind, d->pts.a, d->pts.g, size, r1text);
  int r2 = msgok() ? gservices->pointref(filter, kind, d->pts.b, d->pts.h, size, r2text) : 0;
  if (!msgok()) {
    *failed = true;
    return std::string();
  }
  if (r1 <= 0 || r2 <= 0) return std::string();
  const char* suffix = "";
  if (r1 > 1) {
    if (r2 < 2) {
      // The plain reference goes first.
      char swap[kDimRefTextSize];
      std::memcpy(swap, r1text, sizeof swap);
      std::memcpy(r1text, r2text, sizeof swap);
      std::memcpy(r2text, swap, sizeof swap);
      std::swap(r1, r2);
    } else {
      if (kind == kDimAngular) return std::string();
      const float dx = d->pts.b.x - d->pts.a.x, dy = d->pts.b.y - d->pts.a.y;
      const float length = std::sqrt(dx * dx + dy * dy);
      const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
      if (std::fabs(uy) < 1e-5f) suffix = " AT 0";
      else if (std::fabs(ux) < 1e-5f) suffix = " AT 90";
      else return std::string();
    }
  }
  int n = 0;
  if (kind == kDimLinear) n = std::snprintf(line, sizeof line, "DISTANCE %s %s%s", r1text, r2text, suffix);
  else if (r2 == 3) n = std::snprintf(line, sizeof line, "ANGLE %s HOR %s", r1text, r2text);
  else if (r2 == 4) n = std::snprintf(line, sizeof line, "ANGLE %s VERT %s", r1text, r2text);
  else n = std::snprintf(line, sizeof line, "ANGLE %s %s", r1text, r2text);
  return n < static_cast<int>(sizeof line) ? std::string(line) : std::string();
}

// "LOGGEOM \"%s\"" of a command; empty when it does not fit.
std::string logged(const std::string& command) {
  const std::string text = "LOGGEOM \"" + command + "\"";
  return text.size() < static_cast<size_t>(kAutoDimCommandSize) ? text : std::string();
}

}  // namespace

void setautodimservices(const zautodimservices* services) {
  gservices = services != nullptr ? services : &kRealServices;
}

bool dimsettingstext(const zdimitem* dim, bool radial, char* text, int size) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return false;
  const zdimprops& d = doc->propdefaults.dim;
  const float scale = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  const bool metric = scale <= 1.0f;
  std::string s = text;
  std::string out;
  out += std::string(" FONT `") + d.fontfile + "` `" + d.fontname + "` SIZE DSIZE";
  if (std::fabs(d.rot - 999.0f) <= 0.005f) out += " PARALLEL";
  else out += " ORIENT " + number(d.rot, 2);
  out += " HEADTYPE " + std::to_string(d.headtype);
  out += " SWIDTH " + number((metric ? d.mwidth : d.width) / scale, 5);
  out += " POSTYPE " + std::to_string(d.postype == 2 ? 0 : d.postype);
  const float extension = metric ? d.mextl : d.extl;
  if (std::fabs(extension) > 0.005f) {
    out += " EXTLEN ";
    const float msize = markersize(doc);
    clearmsg();
    if (doc->reldimsize != 0 && msize > 0.0f) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%7.5f*#MSIZE", static_cast<double>(extension / (scale * msize)));
      out += buffer;
    } else {
      out += number(extension / scale, 5);
    }
  }
  if (radial) out += " RDSUFFIX " + std::to_string(d.rsuff);
  const std::string rounding = scale <= 1.0f || d.rndval < 1 ? "" : " DIMROUND " + std::to_string(d.rndval);
  char code[16];
  if (dim != nullptr && dim->type == kDimAngular) {
    out += " FORMAT 2";
  } else if (d.unittype == 0 && metric) {
    formatcodetext('D', d.mmdec, d.trailz != 0, code);
    out += std::string(" FORMAT ") + code;
  } else if (d.unittype == 0) {
    formatcodetext(d.format != '\0' ? d.format : 'D', d.ndec, d.trailz != 0, code);
    out += " " + rounding + " FORMAT " + code;
  } else {
    char units[64];
    dimformattext(d.unittype, metric, d, units);
    out += " " + (" UNITTYPE " + std::to_string(d.unittype) + " ") + " " + rounding + " " + units;
  }
  if (!append(&s, out, size)) return false;
  std::memcpy(text, s.c_str(), s.size() + 1);
  return true;
}

int autodimcommands(int oneup, int mode, const zseldata* filter, zitem* proposals) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  int count = 0;
  bool opened = false;
  bool stopped = false;
  char savedcode[6];
  std::memset(savedcode, ' ', sizeof savedcode);
  while (proposals != nullptr) {
    zitem* item = proposals;
    proposals = proposals->next;
    item->next = nullptr;
    if (!stopped) {
      auto* d = static_cast<zdimitem*>(item);
      bool failed = false;
      std::string command = proposalcommand(filter, d, &failed);
      if (failed) {
        // A service that is not there ends the run; its code is the answer.
        std::memcpy(savedcode, gwork->messagecode, 6);
        stopped = true;
      }
      char ref[kRefBufferSize];
      ref[0] = '\0';
      if (!command.empty() && mode != kAutoDimKeep) {
        igetnextitemref_impl(oneup, 0, ref);
        clearmsg();
      }
      char settings[kAutoDimCommandSize];
      settings[0] = '\0';
      const bool radial = item->type != 5 && item->type != 6;
      if (!command.empty() && !dimsettingstext(d, radial, settings, sizeof settings)) command.clear();
      if (!command.empty()) {
        zsize_tag extent;
        itemextent(doc, item, 0, &extent);
        const zcoord_tag anchor = radial ? d->pts.g : zcoord_tag{d->cell.anchorx, d->cell.anchory};
        char expr[kAnchorTextSize];
        expr[0] = '\0';
        gservices->anchor(view != nullptr ? &view->viewfilter : nullptr, 1, &extent, anchor, expr, 0);
        clearmsg();
        std::string full = command + " EXTEND " + expr + settings;
        full += mode == kAutoDimKeep ? std::string(" KEEP") : std::string(" CP ITEMREF ") + ref;
        const std::string run = mode == kAutoDimKeep ? full : logged(full);
        if (full.size() < static_cast<size_t>(kAutoDimCommandSize) && !run.empty()) {
          if (!opened && mode != kAutoDimKeep) {
            opened = true;
            beginundostep(doc);
            if (mode == kAutoDimReplace) {
              char section[32];
              if (oneup == 0) std::snprintf(section, sizeof section, ":S");
              else std::snprintf(section, sizeof section, ":O%d", oneup);
              const std::string del = logged(std::string("DELETE SEC ") + section + " LEVEL ALL DIM");
              gservices->run(del.c_str());
              setcurdoc(doc);
              setcurview(view);
            }
          }
          if (gservices->run(run.c_str()) != 0) ++count;
        }
        setcurdoc(doc);
        setcurview(view);
      }
    }
    ideleteitem_impl(&item);
  }
  if (opened && doc != nullptr && doc->undo.stepopen != 0) {
    clearcmdstate();
    endundostep(doc);
  }
  clearmsg();
  if (stopped) std::memcpy(gwork->messagecode, savedcode, 6);
  return count;
}

int iAutoDimension_impl(int oneup, int mode, const zcoord_tag* corner1, const zcoord_tag* corner2,
                        const float* point) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr) return 0;
  // The window and point are this command's own: a later dimensioning
  // copy must not find them.
  const zautodimcontext saved = gautodimcontext;
  zautodimcontext& ctx = gautodimcontext;
  ctx = zautodimcontext{};
  if (corner1 != nullptr && corner2 != nullptr) {
    ctx.windowflag = 1;
    ctx.window = {std::fmin(corner1->x, corner2->x), std::fmax(corner1->x, corner2->x),
                  std::fmin(corner1->y, corner2->y), std::fmax(corner1->y, corner2->y)};
  }
  if (point != nullptr) {
    ctx.pointflag = 1;
    ctx.point = {point[0], point[1]};
  }
  zseldata filter{};
  iinitseldata_impl(&filter);
  filter.graphicsmode = 2;
  if (view != nullptr) copyselblockkind(&view->viewfilter, &filter, 8);
  // The lines and arcs of the working section (inside the window), in the
  // order found.
  const zenviron* env = view != nullptr ? &view->workenv : &doc->workenv;
  zitem* window = nullptr;
  if (ctx.windowflag != 0) {
    zsize_tag grown = ctx.window;
    grown.xmin -= 0.005f;
    grown.xmax += 0.005f;
    grown.ymin -= 0.005f;
    grown.ymax += 0.005f;
    window = windowitemfromextent(&grown);
  }
  zitem* collected = nullptr;
  zitem** tail = &collected;
  zsearch* state = nullptr;
  startnearsearch(env, window, 0.005f, &filter, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr && msgok()) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE && static_cast<zlineitem*>(item)->geom.length > 0.005f) {
      *tail = item;
      tail = &item->next;
      item->next = nullptr;
    } else {
      ideleteitem_impl(&item);
    }
  }
  if (state != nullptr) endsearch(&state);
  if (window != nullptr) ideleteitem_impl(&window);
  clearmsg();
  zautodimwork work{};
  initautodimtarget(doc, &work.accumulator, true);
  gautodimcontext = saved;
  zitem* start = nullptr;
  zitem* end = nullptr;
  allocitem(&start, ITEM_SECTION);
  allocitem(&end, ITEM_SECEND);
  // The collected lines are one outline: its end completes the set, and the
  // feed takes the dimensions built from it.
  autodimfeeditem(doc, &work, start);
  for (zitem* i = collected; i != nullptr; i = i->next) autodimfeeditem(doc, &work, i);
  autodimfeeditem(doc, &work, end);
  ideleteitem_impl(&start);
  ideleteitem_impl(&end);
  while (collected != nullptr) {
    zitem* next = collected->next;
    collected->next = nullptr;
    ideleteitem_impl(&collected);
    collected = next;
  }
  zitem* proposals = work.results;
  autodimfree(&work);
  const int count = autodimcommands(oneup, mode, &filter, proposals);
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  idelseldata_impl(&filter);
  std::memcpy(gwork->messagecode, code, 6);
  return count;
}
