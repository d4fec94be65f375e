// Illustrator 3 and 8 files of the exchange writer: the structuring
// comments, our procset prologue, layers (Illustrator 8), rule paths in
// the colours and dashes the export tuning gives, texts, images (as CMYK
// rasters, Illustrator 8 only) and the trailer.
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/exchange/exportnames.h"
#include "core/geom/boxclip.h"
#include "core/geom/itempieces.h"
#include "core/geom/linechains.h"
#include "core/exchange/exporttuning.h"
#include "core/exchange/exportwalk.h"
#include "core/exchange/psfontname.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/curves.h"
#include "core/geom/linechains.h"
#include "core/graphics/images.h"
#include "plot/imageplot.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/style/labeltables.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/transform.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/plotshapes.h"
#include "core/style/ruletypes.h"
#include "core/style/textruns.h"
#include "korvid/channels.h"
#include "korvid/settings.h"
#include "plot/plotstate.h"
#include "platform/base/paths.h"

namespace {

constexpr double kPoints = 72.0 / 25.4;
constexpr size_t kMaxLayers = 100;  // names in the layer table
constexpr size_t kMaxFonts = 39;    // names in the header's font list

struct aiout {
  FILE* f = nullptr;
  int kind = 5;
  int decimals = 3;
  double resolution = 600;  // of image rasters, dots an inch
  bool resolutiongiven = false;
  // The command's window in output coordinates: it bounds resampled images.
  bool haswindow = false;
  zsize_tag window{0, 0, 0, 0};
  zexportwindow cut;  // the same window as the rules are cut at
  // The resampled copies of pictures made for this file.
  zimagecache* images = nullptr;
  zexporttuning tuning;
  const zenviron* env = nullptr;
  ztransform_tag transform = {0, 0, 1, 0, 0, 1};
  ~aiout() {
    releaseimagecontext(&images);
    freeexporttuning(&tuning);
  }
  // Illustrator files are exchange text files: lines end with CR LF.
  void line(const std::string& s) const { std::fprintf(f, "%s\r\n", s.c_str()); }
  std::string num(double mm) const {
    char t[40];
    formatexportnum(mm * kPoints, decimals, false, t);
    return t;
  }
};

// Text gathered with bare line feeds, written with the file's CR LF ends.
void putlines(const std::string& text, FILE* f) {
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    std::fwrite(text.data() + from, 1, at - from, f);
    std::fputs("\r\n", f);
    from = at + 1;
  }
  std::fwrite(text.data() + from, 1, text.size() - from, f);
}

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  char t[1024];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(t, sizeof t, f, ap);
  va_end(ap);
  return t;
}

// The prologue files lie beside the plot prologue unless a setting names
// them.
std::string datafile(const char* name) {
  const char* own = getenvsetting(name);
  if (own != nullptr && own[0] != '\0') return own;
  std::string beside = getenvsetting("AI3PROLOGP");
  const size_t cut = beside.find_last_of('/');
  if (cut == std::string::npos) return name;
  return beside.substr(0, cut + 1) + name;
}

// Line by line, each cut to 132 characters and ended by a newline
// whatever the file's own line ends; false when the file cannot be opened.
bool copyfilelines(const aiout& out, const char* name) {
  FILE* in = std::fopen(qb::tosyspath(datafile(name)).c_str(), "rb");
  if (in == nullptr) return false;
  constexpr size_t kLineChars = 132;
  std::string text;
  bool open = false;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c == '\n') {
      out.line(text);
      text.clear();
      open = false;
      continue;
    }
    open = true;
    if (c != '\r' && text.size() < kLineChars) text.push_back(static_cast<char>(c));
  }
  if (open) out.line(text);
  std::fclose(in);
  return true;
}

// Walks the design under its placement. Section nodes keep the group
// state: a painted group and the non-empty sections inside it open an
// Illustrator group (mark 1) that their level end closes (mark 2), and the
// rules of a painted group are written as its plain rule 14.
template <typename Visit, typename Mark>
void walkitems(const aiout& out, Visit visit, Mark mark) {
  zseldata filter;
  iinitseldata_impl(&filter);
  isetallselect_impl(&filter);
  zsearch* search = nullptr;
  ztransform_tag t = out.transform;
  // With tuning number 7 the tooling rules wait for the end of the walk
  // and come as offset chains.
  const bool holdback = out.tuning.header[6] != 0;
  const bool nonuniform = scalesdiffer(t);
  zitem* later = nullptr;
  zitem* latertail = nullptr;
  zgroupstate group;
  initstyle(&group);
  constexpr int kDepths = 50;
  bool groupflags[kDepths] = {};
  bool inside = false;
  // The class of the top-level section (the layer) the walk is in.
  int layerclass = 0;
  auto pass = [&](zitem* item) {
    if (group.present() && item->type == ITEM_LINE) {
      zitem* copy = icopyitem_impl(item);
      if (copy != nullptr) {
        zlineitem* l = static_cast<zlineitem*>(copy);
        l->typecode = 14;
        l->pointage = 0;
        l->bridgeset = 0;
        setitembridges(nullptr, copy);
        visit(copy, true, layerclass, group);
        idelitemlist_impl(&copy);
        return;
      }
    }
    if (group.present() && item->type == ITEM_BEZIER) {
      zitem* next = item->next;
      item->next = nullptr;
      zitem* copy = icopyitem_impl(item);
      item->next = next;
      if (copy != nullptr) {
        zbezieritem* b = static_cast<zbezieritem*>(copy);
        b->typecode = 14;
        b->pointage = 0;
        b->flag = 0;
        visit(copy, true, layerclass, group);
        ideleteitem_impl(&copy);
        return;
      }
    }
    visit(item, group.present(), layerclass, group);
  };
  // With a window only what lies inside it is written: rules cut at its
  // edges, texts whose cell reaches into it.
  auto clipped = [&](zitem* item) {
    if (!out.haswindow || (item->type != ITEM_LINE && item->type != ITEM_BEZIER && item->type != ITEM_TEXT)) {
      pass(item);
      return;
    }
    zitem* copy = icopyitem_impl(item);
    zitem* pieces = nullptr;
    clipexportitem(copy, out.cut, out.transform, &pieces);
    for (zitem* p = pieces; p != nullptr && msgok(); p = p->next) pass(p);
    idelitemlist_impl(&pieces);
  };
  auto keep = [&](zitem* item) {
    if (holdback && heldbackrule(item)) {
      zitem* copy = icopyitem_impl(item);
      appenditemtail(copy, &later, &latertail);
      return;
    }
    clipped(item);
  };
  startsearch(out.env, &filter, nullptr, 0, &t, nullptr, 0, &search);
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    const int depth = search->sectionlevel;
    if (item->type == ITEM_SECEND) {
      updategroupstate(search, item, &group);
      if (depth >= 0 && depth < kDepths) {
        inside = groupflags[depth];
        if (inside) mark(2);
        groupflags[depth] = false;
      }
    } else if (item->type == ITEM_SECTION) {
      if (depth == 1) {
        const int cls = assection(item)->typecode;
        layerclass = cls == 12 ? 8 : cls;
      }
      if (isgroupnode(item)) {
        if (group.level == 0) inside = true;
        updategroupstate(search, item, &group, out.kind);
      } else if (inside) {
        const zitemtree* node =
            search->top > 0 && static_cast<size_t>(search->top) < search->nodes.size() ? search->nodes[search->top] : nullptr;
        inside = !treenodeempty(node);
      }
      if (inside && depth >= 0 && depth < kDepths) {
        groupflags[depth] = true;
        mark(1);
      }
    } else if (nonuniform && item->type == ITEM_LINE && static_cast<const zlineitem*>(item)->geom.radius > 0.1f) {
      zitem* pieces = approxscaledarcitem(static_cast<const zlineitem*>(item), t);
      for (zitem* p = pieces; p != nullptr && msgok(); p = p->next) keep(p);
      idelitemlist_impl(&pieces);
    } else {
      keep(item);
    }
    givebacksearchitem(search, &item);
  }
  if (search != nullptr) endsearch(&search);
  // Groups a damaged walk left open are closed.
  for (int d = kDepths - 1; d >= 0; --d) {
    if (groupflags[d]) mark(2);
  }
  initstyle(&group);
  offsetlaterchains(out.env != nullptr ? out.env->document : nullptr, &later);
  // The chains are cut at the window once they lie where they are drawn.
  if (out.haswindow) later = cliplist(later, &out.window);
  for (zitem* p = later; p != nullptr && msgok(); p = p->next) visit(p, false, 0, group);
  idelitemlist_impl(&later);
}

std::string textof(const ztextitem* t) {
  const zlongstring* s = t->calctext != nullptr && longstrlen(t->calctext) > 0 ? t->calctext : t->text;
  const int n = longstrlen(s);
  if (n <= 0) return std::string();
  std::string b(static_cast<size_t>(n) + 1, '\0');
  copylongtext(s, b.data(), n + 1);
  b.resize(std::strlen(b.c_str()));
  return b;
}

// Texts of the file (titles, layer names, text lines) as PostScript strings.
std::string psbody(const std::string& s) { return psstringbody(s); }

// A Bezier curve is looked up as a line of its rule type, pointage and flag.
zlineitem lineprobe(const zbezieritem* b) {
  zlineitem l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.type = ITEM_LINE;
  l.typecode = b->typecode;
  l.pointage = b->pointage;
  l.bridgeset = b->flag;
  l.geom.radius = -1;
  return l;
}

// Texts are looked up as rule 20, or 14 in a painted group, with the class
// of their layer as the flag byte.
const zexporttunerecord* recordof(const aiout& out, const zitem* item, double* width, int textcode = 20,
                                  int textflag = 0) {
  int code = 0;
  *width = 0;
  const zexporttunerecord* r = nullptr;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = static_cast<const zlineitem*>(item);
    r = findexportrecordline(&out.tuning, out.env->document, l, &code, width);
  } else if (item->type == ITEM_BEZIER) {
    const zlineitem l = lineprobe(static_cast<const zbezieritem*>(item));
    r = findexportrecordline(&out.tuning, out.env->document, &l, &code, width);
  } else {
    code = textcode;
    r = findexportrecord(&out.tuning, textflag, nullptr, &code, nullptr, width, nullptr);
  }
  return code == -2 ? nullptr : r;
}

std::string dashof(const char* text) {
  if (text == nullptr || text[0] == '\0' || std::strcmp(text, "*") == 0 || strcasecmp(text, "continuous") == 0)
    return "[]0 d";
  if (strcasecmp(text, "dashed") == 0) return "[7 2]0 d";
  if (strcasecmp(text, "dashdot") == 0) return "[7 2 2 2]0 d";
  if (strcasecmp(text, "dotted") == 0) return "[2 2]0 d";
  return std::string("[") + text + "]0 d";
}

void rulestyle(const aiout& out, const zexporttunerecord* r, int code, double width) {
  const double w = r != nullptr && r->outwidth > 0 ? r->outwidth : width;
  // A rule of no width is drawn one point wide.
  out.line((w > 0 ? out.num(w) : std::string("1")) + " w");
  out.line("0 J");
  out.line("1 j");
  out.line(dashof(r != nullptr ? r->linetype : nullptr));
  std::string name;
  if (r != nullptr && r->colourname[0] != '\0' && std::strcmp(r->colourname, "*") != 0) {
    name = r->colourname;
  } else {
    // The rule type's display name; a special rule's is the design's own.
    const char* shown = code >= 0 && code <= 272 ? getlinetypename(code) : nullptr;
    const zruletype* t = shown == nullptr && out.env->document != nullptr ? findruletype(out.env->document, code)
                                                                           : nullptr;
    if (shown == nullptr && t != nullptr && t->name[0] != '\0') shown = t->name;
    if (shown != nullptr && shown[0] != '\0') name = std::string("Plenor_") + shown;
    else name = "Plenor_type_" + std::to_string(code);
  }
  const double c = r != nullptr ? r->cyan : 0, m = r != nullptr ? r->magenta : 0, y = r != nullptr ? r->yellow : 0,
               k = r != nullptr ? r->black : 100;
  out.line(format("%4.2f %4.2f %4.2f %4.2f (%s) 0 X", c / 100, m / 100, y / 100, k / 100, name.c_str()));
}

void fillcolour(const aiout& out, const zexporttunerecord* r) {
  if (r != nullptr && r->colourname[0] != '\0' && std::strcmp(r->colourname, "*") != 0)
    out.line(format("%4.2f %4.2f %4.2f %4.2f (%s) 0 x", r->cyan / 100, r->magenta / 100, r->yellow / 100,
                    r->black / 100, r->colourname));
  else if (r != nullptr)
    out.line(format("%4.2f %4.2f %4.2f %4.2f k", r->cyan / 100, r->magenta / 100, r->yellow / 100, r->black / 100));
  else
    out.line("1.00 0.50 0.00 0.00 k");
}

// Lines, arcs and Bezier curves whose ends are finite.
bool finitepath(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy);
  }
  for (const zcoord_tag& q : static_cast<const zbezieritem*>(item)->p)
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  return true;
}

zcoord_tag pathstart(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    return {g.startx, g.starty};
  }
  return static_cast<const zbezieritem*>(item)->p[0];
}

zcoord_tag pathend(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    return {g.endx, g.endy};
  }
  return static_cast<const zbezieritem*>(item)->p[3];
}

// The segments of a line, arc (as Bezier curves) or Bezier curve, with a
// move to its start when a path begins there.
void writeaisegment(const aiout& out, const zitem* item, bool move) {
  const zcoord_tag s = pathstart(item);
  if (move) out.line(out.num(s.x) + " " + out.num(s.y) + " m");
  if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = static_cast<const zbezieritem*>(item);
    out.line(out.num(b->p[1].x) + " " + out.num(b->p[1].y) + " " + out.num(b->p[2].x) + " " + out.num(b->p[2].y) +
             " " + out.num(b->p[3].x) + " " + out.num(b->p[3].y) + " c");
    return;
  }
  const zlineitem* l = static_cast<const zlineitem*>(item);
  const zgeomline& g = l->geom;
  if (g.radius < 0) {
    out.line(out.num(g.endx) + " " + out.num(g.endy) + " L");
    return;
  }
  zitem* copy = icopyitem_impl(l);
  zitem* curves = nullptr;
  const double quarters = std::ceil(std::fabs(g.sweep) / 1.5707964);
  const int n = std::isfinite(quarters) ? static_cast<int>(std::clamp(quarters, 1.0, 8.0)) : 1;
  arctobeziers(copy, n, &curves);
  for (zitem* c = curves; c != nullptr; c = c->next) {
    if (c->type != ITEM_BEZIER) continue;
    const zbezieritem* b = static_cast<const zbezieritem*>(c);
    out.line(out.num(b->p[1].x) + " " + out.num(b->p[1].y) + " " + out.num(b->p[2].x) + " " + out.num(b->p[2].y) +
             " " + out.num(b->p[3].x) + " " + out.num(b->p[3].y) + " c");
  }
  idelitemlist_impl(&curves);
}

// The style of a rule path outside painted groups, from the rule's record.
void recordpathstyle(const aiout& out, const zitem* item) {
  double width = 0;
  const zexporttunerecord* r = recordof(out, item, &width);
  rulestyle(out, r, static_cast<const zitemhdr*>(item)->typecode, width);
}

void classcolour(const aiout& out, int cls, const char* processop, const char* customop);

// A text fills in its record's colour when the record names its code; in a
// painted group the group's stroke comes first and its fill class's colour
// stands in for a record that does not name the code.
void writeaitext(const aiout& out, const ztextitem* t, int textcode, int textflag, const zgroupstate* group,
              const std::string& font) {
  const double h = t->cell.size;
  if (!(h > 0.005) || !std::isfinite(t->cell.anchorx) || !std::isfinite(t->cell.anchory)) return;
  double width = 0;
  int code = textcode;
  bool exact = false;
  const zexporttunerecord* r = findexportrecord(&out.tuning, textflag, nullptr, &code, nullptr, &width, &exact);
  if (code == -2) r = nullptr;
  const double a = t->cell.angle, s = t->cell.slant;
  double x = 0, y = 0;
  textlineorigin(t, &x, &y);
  char size[40];
  formatexportnum(h * 100 / 72 * kPoints, out.decimals, false, size);
  out.line("0 To");
  out.line(format("%5.3f %5.3f %5.3f %5.3f %s %s 0 Tp", std::cos(a), std::sin(a), std::cos(a) * std::tan(s) - std::sin(a),
                  std::tan(s) * std::sin(a) + std::cos(a), out.num(x).c_str(), out.num(y).c_str()));
  out.line("TP");
  out.line("0 Tr");
  if (group != nullptr && group->strokemode > 0) {
    out.line(out.num(group->strokewidth) + " w");
    out.line(std::to_string((group->strokemode - 1) / 3) + " J");
    out.line(std::to_string((group->strokemode - 1) % 3) + " j");
    out.line("[]0 d");
    classcolour(out, group->strokeclass, "K", "X");
  }
  if (group == nullptr) {
    fillcolour(out, exact ? r : nullptr);
  } else if (group->fillclass >= 1 && group->fillclass != 991) {
    // A text's style is that of Illustrator 8 in both versions: an image
    // group gives it no fill.
    if (exact) fillcolour(out, r);
    else classcolour(out, group->fillclass, "k", "x");
  }
  out.line(format("/_%s %s Tf", font.c_str(), size));
  out.line("0 Ta");
  const double wf = t->widthscale > 0 ? t->widthscale : 1;
  out.line(format("%5.3f Tz", wf * 100));
  out.line(format("%5.3f Tt", t->expand * 720 * wf));
  out.line("(" + psbody(textof(t)) + ") Tx");
  out.line("(\\r) TX");
  out.line("TO");
}

// ---- images (Illustrator 8)

struct zpt {
  double x, y;
};

double ringarea(const std::vector<zpt>& r) {
  double a = 0;
  for (size_t i = 0, n = r.size(); i < n; ++i) a += r[i].x * r[(i + 1) % n].y - r[(i + 1) % n].x * r[i].y;
  return a / 2;
}

void ringbox(const std::vector<zpt>& r, double* x0, double* y0, double* x1, double* y1) {
  *x0 = *y0 = 1e300;
  *x1 = *y1 = -1e300;
  for (const zpt& p : r) {
    *x0 = std::min(*x0, p.x);
    *y0 = std::min(*y0, p.y);
    *x1 = std::max(*x1, p.x);
    *y1 = std::max(*y1, p.y);
  }
}

double ringextent(const std::vector<zpt>& r) {
  double x0, y0, x1, y1;
  ringbox(r, &x0, &y0, &x1, &y1);
  return r.empty() ? 0 : (x1 - x0) + (y1 - y0);
}

// The clip items as point runs: lines and Beziers flattened finely enough
// for a clip outline, non-finite pieces left out.
std::vector<std::vector<zpt>> cliprunsof(const zitem* items) {
  std::vector<std::vector<zpt>> runs;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    std::vector<zpt> run;
    if (it->type == ITEM_LINE) {
      const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
      run.push_back({g.startx, g.starty});
      if (g.radius > 0 && std::isfinite(g.sweep) && std::fabs(g.sweep) < 7) {
        const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
        const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(g.sweep) / (M_PI / 32))));
        for (int i = 1; i < n; ++i) {
          const double a = a0 + g.sweep * i / n;
          run.push_back({g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)});
        }
      }
      run.push_back({g.endx, g.endy});
    } else if (it->type == ITEM_BEZIER) {
      const zcoord_tag* p = static_cast<const zbezieritem*>(it)->p;
      for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0, u = 1 - t;
        run.push_back({u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                       u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y});
      }
    }
    bool finite = !run.empty();
    for (const zpt& q : run) finite = finite && std::isfinite(q.x) && std::isfinite(q.y) && std::fabs(q.x) < 1e9 && std::fabs(q.y) < 1e9;
    if (finite) runs.push_back(std::move(run));
  }
  return runs;
}

// Joins the runs end to end into closed rings (a run is turned round when
// its far end meets); whatever does not close is closed by its last edge.
std::vector<std::vector<zpt>> ringsof(std::vector<std::vector<zpt>> runs) {
  std::vector<std::vector<zpt>> rings;
  std::vector<bool> used(runs.size(), false);
  auto near = [](const zpt& a, const zpt& b) { return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01; };
  for (size_t s = 0; s < runs.size(); ++s) {
    if (used[s]) continue;
    used[s] = true;
    std::vector<zpt> ring = runs[s];
    for (bool grown = true; grown && !near(ring.front(), ring.back());) {
      grown = false;
      for (size_t k = 0; k < runs.size(); ++k) {
        if (used[k]) continue;
        if (near(runs[k].back(), ring.back())) std::reverse(runs[k].begin(), runs[k].end());
        if (!near(runs[k].front(), ring.back())) continue;
        used[k] = true;
        ring.insert(ring.end(), runs[k].begin() + 1, runs[k].end());
        grown = true;
        break;
      }
    }
    if (ring.size() > 1 && near(ring.front(), ring.back())) ring.pop_back();
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  }
  return rings;
}

// A ring cut to the convex image outline.
std::vector<zpt> cutring(const std::vector<zpt>& ring, const std::vector<zpt>& quad) {
  const double orient = ringarea(quad) >= 0 ? 1 : -1;
  std::vector<zpt> out = ring;
  for (size_t e = 0; e < quad.size() && !out.empty(); ++e) {
    const zpt a = quad[e], b = quad[(e + 1) % quad.size()];
    auto side = [&](const zpt& p) { return orient * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)); };
    std::vector<zpt> in;
    for (size_t i = 0, n = out.size(); i < n; ++i) {
      const zpt p = out[i], q = out[(i + 1) % n];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) in.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        in.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    out = std::move(in);
  }
  return out.size() >= 3 ? out : std::vector<zpt>();
}

// The clip path of an image: 0 when nothing of it shows (nothing written),
// 1 for a clip that "Q" must close, 2 when no clip is needed.
int writeaiclippath(const aiout& out, const zitem* clipitems, const std::vector<zpt>& quad, std::string* text) {
  const char* open = "0 O\n0 g\n0 XR\n";
  if (clipitems == nullptr) {
    *text += open;
    return 2;
  }
  std::vector<std::vector<zpt>> regions;
  for (const std::vector<zpt>& ring : ringsof(cliprunsof(clipitems))) {
    std::vector<zpt> r = cutring(ring, quad);
    if (!r.empty() && std::fabs(ringarea(r)) > 1e-9) regions.push_back(std::move(r));
  }
  if (regions.empty()) return 0;
  if (regions.size() == 1) {
    const double e = ringextent(regions[0]);
    if (e < 0.005) return 0;
    if (std::fabs(e - ringextent(quad)) < 0.005 &&
        std::fabs(std::fabs(ringarea(regions[0])) - std::fabs(ringarea(quad))) < 0.005 * e) {
      *text += open;
      return 2;
    }
  }
  *text += "q\n*u\nu\n0 XR\n";
  for (size_t k = 0; k < regions.size(); ++k) {
    if (k > 0) *text += "h\nW\nn\n0 XR\n";
    for (size_t i = 0; i < regions[k].size(); ++i)
      *text += out.num(regions[k][i].x) + " " + out.num(regions[k][i].y) + (i == 0 ? " m\n" : " L\n");
  }
  *text += "h\nW\nn\nU\n*U\n0 O\n0 g\n";
  return 1;
}

// The raster's opening: its matrix from the corners P0 (origin), P1 (end
// of the first row direction) and P2 (where the rows start).
void writeairasterbegin(const aiout& out, int32_t rows, int32_t columns, zpt p0, zpt p1, zpt p2, std::string* text) {
  const double l1 = std::hypot(p1.x - p0.x, p1.y - p0.y), l2 = std::hypot(p2.x - p0.x, p2.y - p0.y);
  const double e1x = l1 > 0 ? (p1.x - p0.x) / l1 : 1, e1y = l1 > 0 ? (p1.y - p0.y) / l1 : 0;
  const double e2x = l2 > 0 ? (p2.x - p0.x) / l2 : 0, e2y = l2 > 0 ? (p2.y - p0.y) / l2 : 1;
  const int digits = std::min(out.decimals + 2, 6);
  auto num = [&](double v) {
    char t[40];
    formatexportnum(v, digits, false, t);
    return std::string(t);
  };
  const double sa = l1 / columns * kPoints, sc = l2 / rows * kPoints;
  const std::string m = num(e1x * sa) + " " + num(e1y * sa) + " " + num(e2x * sc) + " " + num(e2y * sc) + " " +
                        out.num(p2.x) + " " + out.num(p2.y);
  *text += "%AI5_File:\n%AI5_BeginRaster\n() 0 XG\n";
  *text += format("[ %s ] %d %d 0 Xh\n", m.c_str(), columns, rows);
  *text += format("[ %s ] 0 0 %d %d %d %d 8 4 0 0 0 0\n", m.c_str(), columns, rows, columns, rows);
  *text += format("%%%%BeginData: %lld\n", static_cast<long long>(rows) * columns * 62 / 10 + 3);
  *text += "XI\n";
}

void writeairasterend(std::string* text) { *text += "%%EndData\nXH\n%AI5_EndRaster\nF\n/BBAccumRotation (0.000000) XT\n"; }

// Raster data lines: every pixel as its three colour bytes taken from 255
// and a black byte, in lines of 60 lower-case hexadecimal digits.
struct zhexlines {
  std::string* text;
  FILE* f;  // where the lines go once enough of them wait
  std::string digits;
  void pixel(const uint8_t rgb[3]) {
    for (int k = 0; k < 3; ++k) appendhexbyte(static_cast<unsigned char>(255 - rgb[k]), &digits);
    appendhexbyte(0, &digits);
    if (digits.size() >= 60) flush(60);
  }
  void flush(size_t n) {
    *text += "%" + digits.substr(0, n) + "\n";
    digits.erase(0, n);
    if (f != nullptr && text->size() >= 65536) {
      putlines(*text, f);
      text->clear();
    }
  }
  void finish() {
    while (!digits.empty()) flush(std::min<size_t>(60, digits.size()));
  }
};

// An image of a placed group: its clip from the group's image section,
// then either its own pixels (an upright, undistorted image) or a rendering
// of it over the area it covers, written to the file as it is made. False
// when nothing of it shows; without a file only that is found out.
bool writeaiimage(aiout& out, zimageitem* image, const zgroupstate& group, FILE* f) {
  std::string text;
  if (image->width <= 0 || image->height <= 0) return false;
  for (const zcoord_tag& q : image->corners)
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || std::fabs(q.x) > 1e7 || std::fabs(q.y) > 1e7) return false;
  decodeimagedata(image);
  clearmsg();
  if (image->pixels == nullptr) return false;
  makegreypalette(image);
  // The clip: the line and Bezier items of the image section, placed.
  zitem* clip = nullptr;
  zitem* cliptail = nullptr;
  if (group.imagesection != nullptr) {
    foreachsectionentry(const_cast<zitemtree*>(group.imagesection), [&](zitemtree* n) {
      if (n->kind != TREE_LEAF || n->item == nullptr) return;
      if (n->item->type != ITEM_LINE && n->item->type != ITEM_BEZIER) return;
      zitem* next = n->item->next;
      n->item->next = nullptr;
      zitem* copy = icopyitem_impl(n->item);
      n->item->next = next;
      if (copy == nullptr) return;
      itranspitem_impl(&group.imagetransform, copy);
      appenditemtail(copy, &clip, &cliptail);
    });
  }
  const double pixel = 25.4 / out.resolution;
  // A picture read from a file is written at the resolution asked for, when
  // the output allows resampling: an upright copy of what shows of it.
  if (f != nullptr && out.resolutiongiven && gplot.resample > 0 && image->sourcecode == 1) {
    zimageitem* copy = resampleimage(image, &out.images, out.haswindow ? &out.window : nullptr, pixel, clip);
    if (copy != nullptr) image = copy;
  }
  // The raster is written without further resampling.
  struct zkeepresample {
    int16_t saved = gplot.resample;
    zkeepresample() { gplot.resample = 0; }
    ~zkeepresample() { gplot.resample = saved; }
  } keep;
  const zpt p[4] = {{image->corners[0].x, image->corners[0].y}, {image->corners[1].x, image->corners[1].y},
                    {image->corners[2].x, image->corners[2].y}, {image->corners[3].x, image->corners[3].y}};
  const double l1 = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), l2 = std::hypot(p[2].x - p[0].x, p[2].y - p[0].y);
  const double l3 = std::hypot(p[3].x - p[2].x, p[3].y - p[2].y), l4 = std::hypot(p[3].x - p[1].x, p[3].y - p[1].y);
  const double dev = std::max(std::fabs(l1 - l3), std::fabs(l2 - l4));
  const double u = dev * 0.25 / pixel;
  const double across = std::max(l2, l4);
  const double v = across > 0 ? std::sqrt(u * std::max(l1, l3) / across) + 0.6 : 0.6;
  const int n1 = static_cast<int>(std::clamp(std::floor(std::min(u, v)), 1.0, 1e6));
  const int n2 = static_cast<int>(std::clamp(std::floor(u / n1 + 0.4), 1.0, 1e6));
  auto slanted = [](zpt a, zpt b) {
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    return l > 0 && std::fabs((b.x - a.x) / l) > 1e-5 && std::fabs((b.y - a.y) / l) > 1e-5;
  };
  const bool render = n1 > 1 || n2 > 1 || slanted(p[0], p[1]) || slanted(p[0], p[2]);
  const std::vector<zpt> quad = {p[0], p[1], p[3], p[2]};
  const int clipped = writeaiclippath(out, clip, quad, &text);
  if (clipped == 0 || f == nullptr) {
    idelitemlist_impl(&clip);
    return clipped != 0;
  }
  zhexlines hex{&text, f, {}};
  uint8_t rgb[3];
  if (!render) {
    writeairasterbegin(out, image->height, image->width, p[0], p[1], p[2], &text);
    for (int32_t r = 0; r < image->height; ++r)
      for (int32_t c = 0; c < image->width; ++c) {
        if (!getimagepixel(image, r, c, rgb)) rgb[0] = rgb[1] = rgb[2] = 255;
        hex.pixel(rgb);
      }
  } else {
    // The area: the image's extent, cut to the clip's.
    double x0, y0, x1, y1;
    ringbox(quad, &x0, &y0, &x1, &y1);
    if (clip != nullptr) {
      std::vector<zpt> all;
      for (const std::vector<zpt>& run : cliprunsof(clip)) all.insert(all.end(), run.begin(), run.end());
      double cx0, cy0, cx1, cy1;
      ringbox(all, &cx0, &cy0, &cx1, &cy1);
      if (!all.empty()) {
        x0 = std::max(x0, cx0);
        y0 = std::max(y0, cy0);
        x1 = std::min(x1, cx1);
        y1 = std::min(y1, cy1);
      }
    }
    const double w = x1 - x0, h = y1 - y0;
    if (!(w > 0) || !(h > 0)) {
      // Nothing to render: the clip path waiting in the buffer goes too.
      idelitemlist_impl(&clip);
      return false;
    }
    const double size = std::max(w, h) / std::max(image->width, image->height);
    const int32_t rows = std::max<int32_t>(1, static_cast<int32_t>(h / size + 0.5));
    const int32_t columns = std::max<int32_t>(1, static_cast<int32_t>(w / size + 0.5));
    writeairasterbegin(out, rows, columns, {x0, y0}, {x1, y0}, {x0, y1}, &text);
    // Each output pixel is sampled through the inverse of the image's corner
    // mapping (all four corners, so a distorted image keeps its shape) and
    // blends the four image pixels around that point by their distance:
    // turned and scaled images keep their edges smooth instead of stepping
    // from pixel to pixel. White where the image is not.
    zimagemap map{};
    const bool mapped = initimagemapping(image, &map);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) {
        const double px = x0 + (c + 0.5) * w / columns, py = y1 - (r + 0.5) * h / rows;
        double s = -1, t = -1;
        if (!mapped || !imagemappoint(&map, px, py, &s, &t) || !(s >= 0 && s < 1 && t >= 0 && t < 1)) {
          rgb[0] = rgb[1] = rgb[2] = 255;
          hex.pixel(rgb);
          continue;
        }
        sampleimagecolour(image, s, t, rgb);
        hex.pixel(rgb);
      }
  }
  hex.finish();
  writeairasterend(&text);
  if (clipped == 1) text += "Q\n";
  putlines(text, f);
  idelitemlist_impl(&clip);
  return true;
}

// The colour of a group class (its print colour, class - 1000) or the
// default blue, with the process or custom operator.
void classcolour(const aiout& out, int cls, const char* processop, const char* customop) {
  zprintcolor c{};
  if (cls >= 1001 && cls <= 32767 && out.env->document != nullptr &&
      getprintcolor(out.env->document, true, cls - 1000, &c)) {
    if (c.name[0] != '\0')
      out.line(format("%4.2f %4.2f %4.2f %4.2f (%.20s) 0 %s", c.cyan / 100, c.magenta / 100, c.yellow / 100,
                      c.black / 100, c.name, customop));
    else
      out.line(format("%4.2f %4.2f %4.2f %4.2f %s", c.cyan / 100, c.magenta / 100, c.yellow / 100, c.black / 100,
                      processop));
    return;
  }
  out.line(format("%4.2f %4.2f %4.2f %4.2f %s", 1.0, 0.5, 0.0, 0.0, processop));
}

// An arrow as paths: its shaft stroked with round caps, its head filled,
// both in the colour of the group's fill class.
void writeaiarrow(const aiout& out, const zarrowitem* arrow, int layerclass, bool ingroup, int fillclass) {
  double width = 0;
  int code = ingroup ? 14 : 20;
  findexportrecord(&out.tuning, layerclass, nullptr, &code, nullptr, &width, nullptr);
  double w = arrow->width;
  if (!(w >= 0.005)) w = width;
  if (!(w >= 0.005)) w = 0.5 * 25.4 / 72;
  const int cls = fillclass > 0 ? fillclass : 1000;
  zplotlist pieces;
  arrowitemtolines(arrow, true, static_cast<float>(w), &pieces);
  // The pieces of one kind in an order that joins them end to start (a
  // head's sides come apart from its tip), turned round where needed.
  std::vector<zlineitem*> order;
  for (zitem* p = pieces.head; p != nullptr; p = p->next)
    if (p->type == ITEM_LINE) order.push_back(static_cast<zlineitem*>(p));
  auto meets = [](float x, float y, float u, float v) { return std::fabs(x - u) < 0.005 && std::fabs(y - v) < 0.005; };
  for (size_t i = 1; i < order.size(); ++i) {
    const zgeomline& prev = order[i - 1]->geom;
    const int kind = order[i - 1]->pointage == kStyleFilled;
    for (size_t k = i; k < order.size() && (order[k]->pointage == kStyleFilled) == kind; ++k) {
      const zgeomline& g = order[k]->geom;
      const bool forward = meets(g.startx, g.starty, prev.endx, prev.endy);
      if (!forward && !meets(g.endx, g.endy, prev.endx, prev.endy)) continue;
      if (!forward) reverseline(order[k]);
      std::swap(order[i], order[k]);
      break;
    }
  }
  int mark = -1;
  zcoord_tag at{0, 0};
  for (const zlineitem* l : order) {
    const zgeomline& g = l->geom;
    if (!std::isfinite(g.startx) || !std::isfinite(g.starty) || !std::isfinite(g.endx) || !std::isfinite(g.endy))
      continue;
    const int m = l->pointage == kStyleFilled ? 2 : 0;
    bool move = false;
    if (m != mark) {
      if (mark != -1) out.line(mark == 2 ? "f" : "S");
      if (m == 2) {
        classcolour(out, cls, "k", "x");
      } else {
        out.line(out.num(w) + " w");
        out.line("1 J");
        out.line("0 j");
        out.line("[]0 d");
        classcolour(out, cls, "K", "X");
      }
      mark = m;
      move = true;
    }
    if (move || std::fabs(g.startx - at.x) >= 0.005 || std::fabs(g.starty - at.y) >= 0.005)
      out.line(out.num(g.startx) + " " + out.num(g.starty) + " m");
    writeaisegment(out, l, false);
    at = {g.endx, g.endy};
  }
  if (mark != -1) out.line(mark == 2 ? "f" : "S");
  idelitemlist_impl(&pieces.head);
}

// The style of a path in a painted group: the group's stroke (width, caps
// and joins from its stroke mode) in its stroke class's colour, then its
// fill class's colour, as a fill or, for an unfilled group, as a stroke.
void grouppathstyle(const aiout& out, const zgroupstate& g) {
  if (g.strokemode > 0) {
    out.line(out.num(g.strokewidth) + " w");
    out.line(std::to_string((g.strokemode - 1) / 3) + " J");
    out.line(std::to_string((g.strokemode - 1) % 3) + " j");
    out.line("[]0 d");
    classcolour(out, g.strokeclass, "K", "X");
  }
  if (g.fillclass < 1 || (g.fillclass == 991 && out.kind == 6)) return;
  if (!g.filled) {
    out.line("1 w");
    out.line("[]0 d");
    classcolour(out, g.fillclass, "K", "X");
  } else {
    classcolour(out, g.fillclass, "k", "x");
  }
}

// What ends a path: a stroke, a fill, both, or (an image group's own
// outline in Illustrator 8) nothing.
const char* writeaipaintop(const aiout& out, const zgroupstate* g) {
  if (g == nullptr) return "S";
  if (g->strokemode > 0) return g->fillclass > 0 ? "B" : "S";
  if (g->fillclass == 991 && out.kind == 6) return "";
  return g->filled ? "f" : "S";
}

// A text is written line by line, each line a text object of its own.
void text(const aiout& out, const ztextitem* t, int textcode, int textflag, const zgroupstate* group,
          const std::string& font) {
  zplotlist lines;
  textitemruns(out.env->document, t, &lines);
  for (zitem* p = lines.head; p != nullptr; p = p->next)
    if (p->type == ITEM_TEXT) writeaitext(out, static_cast<const ztextitem*>(p), textcode, textflag, group, font);
  idelitemlist_impl(&lines.head);
}

std::string username() {
  const struct passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_name != nullptr ? std::string(pw->pw_name).substr(0, 131) : std::string();
}

}  // namespace

int epsftuningmode(const char* tuning) {
  if (tuning == nullptr || tuning[0] == '\0') return 0;
  return exporttuningstate(tuning);
}

// Output kinds 5 (Illustrator 3) and 6 (Illustrator 8); -1 when the file
// cannot be made.
int writeillustratorfile(const zenviron* section, const char* filename, const char* tuningname, int kind,
                         const ztransform_tag* transform) {
  aiout out;
  out.kind = kind;
  out.env = section;
  if (transform != nullptr) out.transform = *transform;
  // The command's item filter is made for the document like any command's;
  // the walk itself takes every item kind.
  if (section != nullptr && section->document != nullptr) {
    initselfilter(section->document, 0);
    // Only its check of the command's keywords counts: its blocks go back.
    idelseldata_impl(&commandfilter);
  }
  if (!msgok()) return 0;
  readexporttuning(kind, -1, tuningname, &out.tuning);
  clearmsg();
  out.decimals = std::clamp(out.tuning.header[0], 0, 15);
  // The EPSF keyword's second value is the resolution of image rasters.
  if (haskey(KEY_EPSF) && keyslot(KEY_EPSF).valuecount >= 2) {
    const double r = cmdvalue(keyslot(KEY_EPSF).firstvalue + 1);
    if (r >= 1 && r <= 1e5) {
      out.resolution = r;
      out.resolutiongiven = true;
    }
  }
  zsize_tag windowbox{0, 0, 0, 0};
  if (haskey(KEY_WINDOW)) {
    zcoord_tag p1{}, p2{};
    getkeybox(KEY_WINDOW, getdocunitscale(), true, &p1, &p2);
    if (msgok()) {
      const zsize_tag box = {std::min(p1.x, p2.x), std::max(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.y, p2.y)};
      // The drawing is cut at the window so grown and it is the file's box.
      const zsize_tag design =
          section != nullptr && section->node != nullptr ? section->node->extent : zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
      out.cut = exportwindow(box, design, out.transform);
      out.window = out.cut.placed;
      out.haswindow = true;
      windowbox = out.cut.design;
    }
    clearmsg();
  }
  // Both versions write their items layer by layer; only Illustrator 8
  // marks the layers, unless the tuning asks for none.
  const bool layers = kind == 6 && out.tuning.header[7] == 0;
  // What is written, by layer, and the extent of it.
  std::vector<std::string> names;
  std::vector<int> flags;
  // The items in walk order with their layer, and the group marks (layer
  // -1: 1 opens a group, 2 closes it) that every layer's pass writes.
  struct zentry {
    zitem* item;
    int layer;
    int mark;
    int textcode = 20, textflag = 0;
    int fillclass = 0;  // of an arrow's group
    bool grouped = false;
    zgroupstate group;  // of a rule path in a painted group
    std::string font;   // of a text
    bool runstart = false;  // begins a path: the first rule of a run written on its own
  };
  std::vector<zentry> entries;
  size_t layercount = 0;
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  // The fonts of the texts, each once, with their TrueType flags.
  std::vector<std::pair<std::string, bool>> fonts;
  std::string textfont;
  auto grow = [&](float x, float y) {
    e.xmin = std::fmin(e.xmin, x);
    e.xmax = std::fmax(e.xmax, x);
    e.ymin = std::fmin(e.ymin, y);
    e.ymax = std::fmax(e.ymax, y);
  };
  auto add = [&](zitem* item, bool ingroup, int layerclass, const zgroupstate& group) {
    // Images go into Illustrator 8 files only, on the layer their texts
    // would take.
    const bool image = item->type == ITEM_IMAGE && kind == 6;
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER && item->type != ITEM_TEXT && item->type != ITEM_ARROW &&
        !image)
      return;
    double width = 0;
    const int textcode = ingroup ? 14 : 20;
    const zexporttunerecord* r = recordof(out, item, &width, textcode, layerclass);
    int code = 0;
    if (item->type == ITEM_LINE) {
      if (static_cast<const zlineitem*>(item)->typecode < 0) return;
      findexportrecordline(&out.tuning, out.env->document, static_cast<const zlineitem*>(item), &code, &width);
    } else if (item->type == ITEM_BEZIER) {
      const zlineitem l = lineprobe(static_cast<const zbezieritem*>(item));
      if (l.typecode < 0) return;
      findexportrecordline(&out.tuning, out.env->document, &l, &code, &width);
    } else {
      code = textcode;
      findexportrecord(&out.tuning, layerclass, nullptr, &code, nullptr, &width, nullptr);
      if (item->type == ITEM_TEXT && static_cast<const ztextitem*>(item)->cell.size > 0) {
        const zfont* font = out.env->document != nullptr ? getfont(out.env->document, static_cast<const zitemhdr*>(item)->typecode) : nullptr;
        clearmsg();
        textfont = psfontname(font);
        bool known = false;
        for (const auto& f : fonts) known = known || f.first == textfont;
        // The header names at most 39 fonts; a text of a further font
        // still names its own.
        if (!known && fonts.size() < kMaxFonts) fonts.push_back({textfont, istruetypefont(font)});
      }
    }
    if (code == -2) return;
    const std::string layer = r != nullptr && r->layer[0] != '\0' ? r->layer : "0";
    size_t k = 0;
    while (k < names.size() && names[k] != layer) ++k;
    if (k == names.size()) {
      // The layer table is full: what would go on a further layer is not
      // written.
      if (names.size() >= kMaxLayers) return;
      names.push_back(layer);
      flags.push_back(r != nullptr ? r->layerflag : 0);
      ++layercount;
    }
    if (image) {
      zimageitem* im = static_cast<zimageitem*>(item);
      if (!writeaiimage(out, im, group, nullptr)) return;
      for (const zcoord_tag& c : im->corners) grow(c.x, c.y);
      zitem* next = item->next;
      item->next = nullptr;
      zitem* copy = icopyitem_impl(item);
      item->next = next;
      if (copy != nullptr) entries.push_back({copy, static_cast<int>(k), 0, textcode, layerclass, 0, ingroup, group, {}});
      return;
    }
    zitem* next = item->next;
    item->next = nullptr;
    zitem* copy = icopyitem_impl(item);
    item->next = next;
    entries.push_back({copy, static_cast<int>(k), 0, textcode, layerclass, group.fillclass, ingroup, group,
                       item->type == ITEM_TEXT ? textfont : std::string()});
    if (item->type == ITEM_LINE) {
      const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
      grow(g.startx, g.starty);
      grow(g.endx, g.endy);
      // An arc reaches out only as far as its sweep goes round the circle.
      if (g.radius > 0) {
        zsize_tag x;
        segmentextent(&g, &x);
        if (std::isfinite(x.xmin) && std::isfinite(x.xmax) && std::isfinite(x.ymin) && std::isfinite(x.ymax)) {
          grow(x.xmin, x.ymin);
          grow(x.xmax, x.ymax);
        }
      }
    } else if (item->type == ITEM_BEZIER) {
      for (const zcoord_tag& q : static_cast<const zbezieritem*>(item)->p) grow(q.x, q.y);
    } else if (item->type == ITEM_ARROW) {
      const zarrowitem* a = static_cast<const zarrowitem*>(item);
      grow(a->start.x, a->start.y);
      grow(a->end.x, a->end.y);
    } else {
      const ztextcell& c = static_cast<const ztextitem*>(item)->cell;
      grow(c.anchorx, c.anchory);
    }
  };
  // Consecutive rules of one special rule (outside painted groups, where
  // every rule is the group's plain rule) wait as a run and are written as
  // the plain rules that draw them: their path, and their pattern, whose
  // code does not change how a path is painted.
  zdoc_tag* const doc = out.env != nullptr ? out.env->document : nullptr;
  zitem* special = nullptr;
  zitem* specialtail = nullptr;
  int speciallayer = 0;
  auto ruleof = [](const zitem* item, int* code, int* pointage) {
    *code = static_cast<const zitemhdr*>(item)->typecode;
    *pointage = item->type == ITEM_LINE ? static_cast<const zlineitem*>(item)->pointage
                                        : static_cast<const zbezieritem*>(item)->pointage;
  };
  auto specialof = [&](const zitem* item) -> const zruletype* {
    if (doc == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return nullptr;
    const int code = static_cast<const zitemhdr*>(item)->typecode;
    if (code < 41 || code > 79) return nullptr;
    const zruletype* rt = findruletype(doc, code);
    // Perforation-like special rules are named by their code as they stand.
    return rt != nullptr && rt->kind != RKIND_PLAIN ? rt : nullptr;
  };
  auto flushspecial = [&] {
    zitem* list = special;
    special = specialtail = nullptr;
    if (list == nullptr) return;
    expandbeziers(doc, &list);
    const zruletype* rt = list != nullptr ? specialof(list) : nullptr;
    zgroupstate none;
    initstyle(&none);
    if (rt == nullptr) {
      for (zitem* p = list; p != nullptr && msgok(); p = p->next) add(p, false, speciallayer, none);
      idelitemlist_impl(&list);
      return;
    }
    writespecialrun(doc, rt, list, 0, [&](const zitem* pieces, int) {
      zitem* own = icopyitemlist_impl(pieces, nullptr);
      // Each run is a path of its own, even where the pattern starts at
      // the end of the rule's path.
      bool first = true;
      for (zitem* p = own; p != nullptr && msgok(); p = p->next) {
        const size_t before = entries.size();
        add(p, false, speciallayer, none);
        if (first && entries.size() > before) {
          entries.back().runstart = true;
          first = false;
        }
      }
      idelitemlist_impl(&own);
    });
  };
  walkitems(out, [&](zitem* item, bool ingroup, int layerclass, const zgroupstate& group) {
    if (!ingroup && specialof(item) != nullptr) {
      if (special != nullptr) {
        int c1, p1, c2, p2;
        ruleof(special, &c1, &p1);
        ruleof(item, &c2, &p2);
        if (c1 != c2 || p1 != p2) flushspecial();
      }
      zitem* copy = icopyitem_impl(item);
      if (copy != nullptr) appenditemtail(copy, &special, &specialtail);
      speciallayer = layerclass;
      return;
    }
    flushspecial();
    add(item, ingroup, layerclass, group);
  }, [&](int m) {
    flushspecial();
    entries.push_back({nullptr, -1, m, 20, 0, 0, false, {}, {}});
  });
  flushspecial();
  idelitemlist_impl(&special);
  // The layers come in the order the tuning names them, each with the flag
  // of the first record that names it; a layer no record names (the "0" of
  // items without a record layer) follows in the order it was met.
  {
    std::vector<size_t> order(names.size());
    std::vector<size_t> rank(names.size());
    std::vector<int> firstflag(names.size());
    for (size_t k = 0; k < names.size(); ++k) {
      order[k] = k;
      rank[k] = SIZE_MAX / 2 + k;
      firstflag[k] = flags[k];
      size_t pos = 0;
      for (const zexporttunerecord* t = out.tuning.records; t != nullptr; t = t->next, ++pos) {
        if (names[k] == t->layer) {
          rank[k] = pos;
          firstflag[k] = t->layerflag;
          break;
        }
      }
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank[a] < rank[b]; });
    std::vector<int> place(names.size());
    std::vector<std::string> sortednames;
    std::vector<int> sortedflags;
    for (size_t i = 0; i < order.size(); ++i) {
      place[order[i]] = static_cast<int>(i);
      sortednames.push_back(names[order[i]]);
      sortedflags.push_back(firstflag[order[i]]);
    }
    names.swap(sortednames);
    flags.swap(sortedflags);
    for (zentry& x : entries)
      if (x.layer >= 0) x.layer = place[static_cast<size_t>(x.layer)];
  }
  // The drawing box: the window, each side that lies within 15 mm inside
  // the design's edge or beyond it moved out by 1.5 mm; else the section's
  // extent. Both under the placement.
  const zsize_tag design = section->node != nullptr ? section->node->extent : zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  const bool hasdesign = design.xmin <= design.xmax && design.ymin <= design.ymax && design.xmin < 1e10f;
  if (out.haswindow) {
    itransextent_impl(&out.transform, &windowbox, &e);
  } else if (hasdesign) {
    itransextent_impl(&out.transform, &design, &e);
  }
  if (e.xmin > e.xmax) e = {0, 0, 0, 0};
  out.f = std::fopen(qb::tosyspath(filename).c_str(), "wb");
  if (out.f == nullptr) {
    for (zentry& x : entries) ideleteitem_impl(&x.item);
    return -1;
  }
  out.line("%!PS-Adobe-3.0");
  out.line(kind == 5 ? "%%Creator: Adobe Illustrator 3.0" : "%%Creator: Adobe Illustrator 8.0");
  out.line(kind == 5 ? "%%AI8_CreatorVersion: 3" : "%%AI8_CreatorVersion: 8");
  const std::string user = username();
  const std::string version(gwork->versiontext, strnlen(gwork->versiontext, sizeof gwork->versiontext));
  const std::string build(gwork->buildtext, strnlen(gwork->buildtext, sizeof gwork->buildtext));
  if (user.empty()) out.line("%%For: (PlenorCAD)");
  else out.line("%%For: (Ruxo-Graphics - PlenorCAD " + version + " " + build + "," + user + ")");
  out.line("%%Title: (" + psbody(exportdesignname(filename)) + ")");
  // Tuning number 11 of exactly 1 leaves the date out (2 drops only the
  // die formats' "Created by" line).
  if (out.tuning.header[10] != 1) {
    // The same date and time text as the die formats' "Created by" line.
    ztimestamp stamp{};
    timestamptext(&stamp);
    out.line("%%CreationDate: " + std::string(stamp.text, static_cast<size_t>(stamp.length)));
  }
  out.line("%%BoundingBox: " + out.num(e.xmin) + " " + out.num(e.ymin) + " " + out.num(e.xmax) + " " + out.num(e.ymax));
  out.line("%AI5_ArtSize: " + out.num((e.xmax - e.xmin) * 1.2) + " " + out.num((e.ymax - e.ymin) * 1.2));
  out.line("%%DocumentProcessColors: Cyan Magenta Yellow Black");
  for (size_t i = 0; i < fonts.size(); ++i)
    out.line((i == 0 ? "%%DocumentFonts: " : "%%+ ") + fonts[i].first.substr(0, 50));
  out.line("%%DocumentSuppliedResources: procset Adobe_packedarray 2.0 0");
  out.line("%%+ procset Adobe_cmykcolor 1.1 0");
  out.line("%%+ procset Adobe_cshow 1.1 0");
  out.line("%%+ procset Adobe_IllustratorA_AI3 1.0 1");
  out.line("%AI3_ColorUsage: Color");
  out.line("%AI3_DocumentPreview: None");
  out.line("%%EndComments");
  copyfilelines(out, kind == 6 && out.tuning.header[7] == 0 ? "AI8LAYERPROLOG" : "AI3PROLOG");
  if (!fonts.empty()) copyfilelines(out, "AI3SETUP");
  for (const auto& f : fonts) {
    out.line("%AI3_BeginEncoding: _" + f.first + " " + f.first);
    out.line("[/_" + f.first + "/" + f.first + " 0 0 1 TZ");
    out.line(f.second ? "%AI3_EndEncoding TrueType" : "%AI3_EndEncoding AdobeType");
  }
  out.line("%%EndSetup");
  for (size_t k = 0; k < layercount; ++k) {
    if (layers) {
      out.line("%AI5_BeginLayer");
      out.line(format("1 1 %d 1 0 0 1 %d 79 128 255 0 50 Lb", 1 - flags[k], static_cast<int>(k)));
      out.line("(" + psbody(names[k]) + ") Ln");
    }
    // Rules that follow on from the previous one's end continue its path:
    // in a painted group any, else those of the same rule type and pointage.
    const zentry* open = nullptr;
    const char* paint = "S";
    zcoord_tag end{0, 0};
    auto close = [&] {
      if (open != nullptr && paint[0] != '\0') out.line(paint);
      open = nullptr;
    };
    for (const zentry& x : entries) {
      if (x.mark != 0) {
        close();
        out.line(x.mark == 1 ? "u" : "U");
      } else if (x.layer == static_cast<int>(k)) {
        const bool path = x.item != nullptr && (x.item->type == ITEM_LINE || x.item->type == ITEM_BEZIER);
        if (path) {
          if (!finitepath(x.item)) continue;
          const zcoord_tag s = pathstart(x.item);
          bool follows = open != nullptr && !x.runstart && open->grouped == x.grouped &&
                         std::fabs(s.x - end.x) < 0.005 && std::fabs(s.y - end.y) < 0.005;
          if (follows && !x.grouped) {
            int c1, p1, c2, p2;
            ruleof(open->item, &c1, &p1);
            ruleof(x.item, &c2, &p2);
            follows = c1 == c2 && p1 == p2;
          }
          if (!follows) {
            close();
            if (x.grouped) grouppathstyle(out, x.group);
            else recordpathstyle(out, x.item);
            paint = writeaipaintop(out, x.grouped ? &x.group : nullptr);
            open = &x;
          }
          writeaisegment(out, x.item, !follows);
          end = pathend(x.item);
          continue;
        }
        close();
        if (x.item->type == ITEM_IMAGE)
          writeaiimage(out, static_cast<zimageitem*>(x.item), x.group, out.f);
        else if (x.item->type == ITEM_ARROW)
          writeaiarrow(out, static_cast<const zarrowitem*>(x.item), x.textflag, x.textcode == 14, x.fillclass);
        else
          text(out, static_cast<const ztextitem*>(x.item), x.textcode, x.textflag, x.grouped ? &x.group : nullptr,
               x.font);
      }
    }
    close();
    if (layers) {
      out.line("LB");
      out.line("%AI5_EndLayer--");
    }
  }
  for (zentry& x : entries) ideleteitem_impl(&x.item);
  for (const char* l : {"%%PageTrailer", "gsave annotatepage grestore showpage", "%%Trailer",
                        "Adobe_IllustratorA_AI3 /terminate get exec", "Adobe_typography_AI3 /terminate get exec",
                        "Adobe_customcolor /terminate get exec", "Adobe_cshow /terminate get exec",
                        "Adobe_cmykcolor /terminate get exec", "Adobe_packedarray /terminate get exec", "%%EOF"})
    out.line(l);
  const bool ok = std::ferror(out.f) == 0;
  if (std::fclose(out.f) != 0 || !ok) {
    // No half-written file is left behind.
    std::remove(qb::tosyspath(filename).c_str());
    return -1;
  }
  return 1;
}
