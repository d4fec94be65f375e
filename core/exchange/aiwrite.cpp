// Illustrator 3 and 8 files of the exchange writer: the structuring
// comments, our procset prologue, layers (Illustrator 8), rule paths in
// the colours and dashes the export tuning gives, texts and the trailer.
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/exchange/exporttuning.h"
#include "core/exchange/exportwalk.h"
#include "core/geom/curves.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/transform.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"
#include "korvid/channels.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

constexpr double kPoints = 72.0 / 25.4;

struct aiout {
  FILE* f = nullptr;
  int kind = 5;
  int decimals = 3;
  zexporttuning tuning;
  const zenviron* env = nullptr;
  ztransform_tag transform = {0, 0, 1, 0, 0, 1};
  ~aiout() { freeexporttuning(&tuning); }
  void line(const std::string& s) const { std::fprintf(f, "%s\n", s.c_str()); }
  std::string num(double mm) const {
    char t[40];
    formatexportnum(mm * kPoints, decimals, false, t);
    return t;
  }
};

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

void copyfilelines(const aiout& out, const char* name) {
  FILE* in = std::fopen(qb::tosyspath(datafile(name)).c_str(), "rb");
  if (in == nullptr) {
    setmsgfilename(name);
    setmsg("UFANEX");
    return;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out.f);
  std::fclose(in);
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
  auto keep = [&](zitem* item) {
    if (holdback && heldbackrule(item)) {
      zitem* next = item->next;
      item->next = nullptr;
      zitem* copy = icopyitemlist_impl(item, nullptr);
      item->next = next;
      appenditemtail(copy, &later, &latertail);
      return;
    }
    if (group.present() && item->type == ITEM_LINE) {
      zitem* next = item->next;
      item->next = nullptr;
      zitem* copy = icopyitemlist_impl(item, nullptr);
      item->next = next;
      if (copy != nullptr) {
        zlineitem* l = static_cast<zlineitem*>(copy);
        l->typecode = 14;
        l->pointage = 0;
        l->bridgeset = 0;
        setitembridges(nullptr, copy);
        visit(copy, true, layerclass);
        idelitemlist_impl(&copy);
        return;
      }
    }
    visit(item, group.present(), layerclass);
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
  for (zitem* p = later; p != nullptr && msgok(); p = p->next) visit(p, false, 0);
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

// A PostScript string body: the parentheses and backslash escaped.
std::string psbody(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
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
    const zruletype* t = out.env->document != nullptr ? findruletype(out.env->document, code) : nullptr;
    if (t != nullptr && t->name[0] != '\0') name = std::string("Plenor_") + t->name;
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

void rulepath(const aiout& out, const zlineitem* l) {
  double width = 0;
  const zexporttunerecord* r = recordof(out, l, &width);
  const zgeomline& g = l->geom;
  if (!std::isfinite(g.startx) || !std::isfinite(g.starty) || !std::isfinite(g.endx) || !std::isfinite(g.endy))
    return;
  rulestyle(out, r, l->typecode, width);
  out.line(out.num(g.startx) + " " + out.num(g.starty) + " m");
  if (g.radius < 0) {
    out.line(out.num(g.endx) + " " + out.num(g.endy) + " L");
  } else {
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
  out.line("S");
}

void text(const aiout& out, const ztextitem* t, int textcode, int textflag) {
  const double h = t->cell.size;
  if (!(h > 0.005) || !std::isfinite(t->cell.anchorx) || !std::isfinite(t->cell.anchory)) return;
  double width = 0;
  const zexporttunerecord* r = recordof(out, t, &width, textcode, textflag);
  const double a = t->cell.angle, s = t->cell.slant;
  // The line starts a little inside its base point.
  const double x = t->cell.anchorx + 0.3 * h * std::cos(a) - 0.35 * h * std::sin(a);
  const double y = t->cell.anchory + 0.3 * h * std::sin(a) + 0.35 * h * std::cos(a);
  char size[40];
  formatexportnum(h * 100 / 72 * kPoints, out.decimals, false, size);
  out.line("0 To");
  out.line(format("%5.3f %5.3f %5.3f %5.3f %s %s 0 Tp", std::cos(a), std::sin(a), std::cos(a) * std::tan(s) - std::sin(a),
                  std::tan(s) * std::sin(a) + std::cos(a), out.num(x).c_str(), out.num(y).c_str()));
  out.line("TP");
  out.line("0 Tr");
  fillcolour(out, r);
  out.line(format("/_%s %s Tf", "Helvetica", size));
  out.line("0 Ta");
  const double wf = t->widthscale > 0 ? t->widthscale : 1;
  out.line(format("%5.3f Tz", wf * 100));
  out.line(format("%5.3f Tt", t->expand * 720 * wf));
  out.line("(" + psbody(textof(t)) + ") Tx");
  out.line("(\\r) TX");
  out.line("TO");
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
  readexporttuning(kind, -1, tuningname, &out.tuning);
  clearmsg();
  out.decimals = out.tuning.header[0] > 0 && out.tuning.header[0] <= 9 ? out.tuning.header[0] : 3;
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
  };
  std::vector<zentry> entries;
  size_t layercount = 0;
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  bool fonts = false;
  auto grow = [&](float x, float y) {
    e.xmin = std::fmin(e.xmin, x);
    e.xmax = std::fmax(e.xmax, x);
    e.ymin = std::fmin(e.ymin, y);
    e.ymax = std::fmax(e.ymax, y);
  };
  walkitems(out, [&](zitem* item, bool ingroup, int layerclass) {
    if (item->type != ITEM_LINE && item->type != ITEM_TEXT) return;
    double width = 0;
    const int textcode = ingroup ? 14 : 20;
    const zexporttunerecord* r = recordof(out, item, &width, textcode, layerclass);
    int code = 0;
    if (item->type == ITEM_LINE) {
      if (static_cast<const zlineitem*>(item)->typecode < 0) return;
      findexportrecordline(&out.tuning, out.env->document, static_cast<const zlineitem*>(item), &code, &width);
    } else {
      code = textcode;
      findexportrecord(&out.tuning, layerclass, nullptr, &code, nullptr, &width, nullptr);
      fonts = true;
    }
    if (code == -2) return;
    const std::string layer = r != nullptr && r->layer[0] != '\0' ? r->layer : "0";
    size_t k = 0;
    while (k < names.size() && names[k] != layer) ++k;
    if (k == names.size()) {
      names.push_back(layer);
      flags.push_back(r != nullptr ? r->layerflag : 0);
      ++layercount;
    }
    zitem* next = item->next;
    item->next = nullptr;
    zitem* copy = icopyitem_impl(item);
    item->next = next;
    entries.push_back({copy, static_cast<int>(k), 0, textcode, layerclass});
    if (item->type == ITEM_LINE) {
      const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
      grow(g.startx, g.starty);
      grow(g.endx, g.endy);
      if (g.radius > 0) {
        grow(g.centrex - g.radius, g.centrey - g.radius);
        grow(g.centrex + g.radius, g.centrey + g.radius);
      }
    } else {
      const ztextcell& c = static_cast<const ztextitem*>(item)->cell;
      grow(c.anchorx, c.anchory);
    }
  }, [&](int m) { entries.push_back({nullptr, -1, m, 20, 0}); });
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
  if (user.empty()) out.line("%%For: (PlenorCAD)");
  else out.line("%%For: (Ruxo-Graphics - PlenorCAD " + version + " " + version + "," + user + ")");
  std::string title = filename;
  const size_t cut = title.find_last_of("/\\:");
  if (cut != std::string::npos) title.erase(0, cut + 1);
  out.line("%%Title: (" + psbody(title) + ")");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64];
  std::strftime(date, sizeof date, "%m/%d/%Y %H:%M", &local);
  out.line(std::string("%%CreationDate: ") + date);
  out.line("%%BoundingBox: " + out.num(e.xmin) + " " + out.num(e.ymin) + " " + out.num(e.xmax) + " " + out.num(e.ymax));
  out.line("%AI5_ArtSize: " + out.num((e.xmax - e.xmin) * 1.2) + " " + out.num((e.ymax - e.ymin) * 1.2));
  out.line("%%DocumentProcessColors: Cyan Magenta Yellow Black");
  if (fonts) out.line("%%DocumentFonts: Helvetica");
  out.line("%%DocumentSuppliedResources: procset Adobe_packedarray 2.0 0");
  out.line("%%+ procset Adobe_cmykcolor 1.1 0");
  out.line("%%+ procset Adobe_cshow 1.1 0");
  out.line("%%+ procset Adobe_IllustratorA_AI3 1.0 1");
  out.line("%AI3_ColorUsage: Color");
  out.line("%AI3_DocumentPreview: None");
  out.line("%%EndComments");
  copyfilelines(out, kind == 6 && out.tuning.header[7] == 0 ? "AI8LAYERPROLOG" : "AI3PROLOG");
  if (fonts) {
    copyfilelines(out, "AI3SETUP");
    out.line("%AI3_BeginEncoding: _Helvetica Helvetica");
    out.line("[/_Helvetica/Helvetica 0 0 1 TZ");
    out.line("%AI3_EndEncoding AdobeType");
  }
  out.line("%%EndSetup");
  for (size_t k = 0; k < layercount; ++k) {
    if (layers) {
      out.line("%AI5_BeginLayer");
      out.line(format("1 1 %d 1 0 0 1 %d 79 128 255 0 50 Lb", 1 - flags[k], static_cast<int>(k)));
      out.line("(" + psbody(names[k]) + ") Ln");
    }
    for (const zentry& x : entries) {
      if (x.mark != 0) {
        out.line(x.mark == 1 ? "u" : "U");
      } else if (x.layer == static_cast<int>(k)) {
        if (x.item->type == ITEM_LINE) rulepath(out, static_cast<const zlineitem*>(x.item));
        else text(out, static_cast<const ztextitem*>(x.item), x.textcode, x.textflag);
      }
    }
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
  if (std::fclose(out.f) != 0 || !ok) return -1;
  return 1;
}
