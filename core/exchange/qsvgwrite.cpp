// SAVe ... SVG and RUXOSVG: the drawing as plain SVG 1.1 for viewers, or as
// QSVG, the system's own SVG-like format with layers, one-ups, text groups
// and the bridged and unbridged forms of rules, whose colours are rule type
// codes for the reading program to map. QSVG keeps the design's y axis; plain
// SVG turns it over.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/cmds/outputselect.h"
#include "core/lang/keygetters.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/view.h"
#include "core/exchange/exportnames.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itempieces.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/style/fonts.h"
#include "core/style/pencolours.h"
#include "core/style/plotshapes.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "core/geom/transform.h"
#include "core/style/textruns.h"
#include "korvid/context.h"
#include "plot/plotstate.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

// The file under a stream that ends every line with CR LF, as exchange text
// files do, while the writer writes plain line feeds. Closing it tells
// whether everything reached the file.
struct zcrlffile {
  FILE* file;
  bool failed;
};

ssize_t crlfwrite(void* cookie, const char* data, size_t size) {
  zcrlffile* c = static_cast<zcrlffile*>(cookie);
  size_t from = 0;
  for (size_t i = 0; i <= size && !c->failed; ++i) {
    if (i < size && data[i] != '\n') continue;
    if (i > from && std::fwrite(data + from, 1, i - from, c->file) != i - from) c->failed = true;
    if (i < size && std::fputs("\r\n", c->file) == EOF) c->failed = true;
    from = i + 1;
  }
  if (c->failed) return -1;
  return static_cast<ssize_t>(size);
}

int crlfclose(void* cookie) {
  zcrlffile* c = static_cast<zcrlffile*>(cookie);
  bool failed = c->failed || std::ferror(c->file) != 0;
  failed = std::fclose(c->file) != 0 || failed;
  delete c;
  return failed ? -1 : 0;
}

FILE* opencrlf(const char* path) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return nullptr;
  cookie_io_functions_t io{};
  io.write = crlfwrite;
  io.close = crlfclose;
  zcrlffile* c = new zcrlffile{file, false};
  FILE* f = fopencookie(c, "w", io);
  if (f == nullptr) {
    std::fclose(file);
    delete c;
  }
  return f;
}

constexpr double kPi = 3.14159265358979;

std::string fmt(const char* f, double v) {
  char t[64];
  std::snprintf(t, sizeof t, f, v);
  return t;
}
std::string num(double v) { return fmt("%5.3f", v); }

// Markup characters as entities; the rest from the system code page to UTF-8.
std::string xmltext(const std::string& text) {
  std::string out, run;
  auto flush = [&] {
    if (!run.empty()) out += qb::toutf8(run);
    run.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      // A double-byte character is never taken for markup.
      run += text.substr(i, 2);
      ++i;
      continue;
    }
    const char* entity = c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;"
                         : c == '\'' ? "&apos;" : nullptr;
    if (entity != nullptr) {
      flush();
      out += entity;
    } else {
      run.push_back(static_cast<char>(c));
      if (run.size() >= 4095) flush();
    }
  }
  flush();
  return out;
}

std::string textof(const ztextitem* t) {
  const zlongstring* s = t->calctext != nullptr && longstrlen(t->calctext) > 0 ? t->calctext : t->text;
  const int n = longstrlen(s);
  if (n <= 0) return std::string();
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  copylongtext(s, buf.data(), n + 1);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool finite(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    return std::isfinite(g.length) && std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) &&
           std::isfinite(g.endy) && (g.radius < 0 || (std::isfinite(g.centrex) && std::isfinite(g.centrey)));
  }
  if (item->type == ITEM_BEZIER) {
    for (const zcoord_tag& p : static_cast<const zbezieritem*>(item)->p)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
  }
  return false;
}

int codeof(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

struct writer {
  FILE* f = nullptr;
  bool qsvg = true;
  double ysign = 1;
  std::vector<zitem*> run;  // pending path run (owned copies)
  int runcode = 0;
  zdoc_tag* doc = nullptr;
  zfont* font = nullptr;  // the output's own font, for texts whose font is not the document's
  bool layout = false, mirrored = false;
  // The paint of the group being walked: its colour and stroke classes and
  // stroke width from the depth they were set at, and the depth of a
  // filled group (0: none).
  int colourclass = 0, strokeclass = 0, paintlevel = 0, filledlevel = 0;
  double strokewidth = 0;

  std::string printcolour(int cls) const { return printcolourtext(doc, cls); }
  // The colour text of a run: a print colour for a colour class; for the
  // class of item colours that of the text rule; else that of the run's
  // first item. QSVG names rules by their codes, plain SVG by the pen
  // colours of the current plot style.
  std::string colourtext(const zitem* first) const {
    if (colourclass > 0 && colourclass != 1000) return printcolour(colourclass);
    zplotstyle* style = gwork != nullptr ? gwork->defaultstyle : nullptr;
    if (colourclass == 1000) return itemcolourtext(doc, style, colourclass, qsvg);
    return plotcolourtext(first, doc, style, qsvg);
  }

  // Turning y over must not write a zero as "-0.000".
  std::string y(double v) const { return num(v * ysign + 0.0); }

  void pathdata(const std::vector<const zitem*>& items, std::string* d) {
    double lastx = 0, lasty = 0;
    int online = 0;
    bool first = true;
    for (const zitem* item : items) {
      double sx, sy, ex, ey;
      if (item->type == ITEM_BEZIER) {
        const zbezieritem* b = static_cast<const zbezieritem*>(item);
        sx = b->p[0].x, sy = b->p[0].y, ex = b->p[3].x, ey = b->p[3].y;
      } else {
        const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
        sx = g.startx, sy = g.starty, ex = g.endx, ey = g.endy;
      }
      if (first) {
        *d += "M" + num(sx) + " " + y(sy);
        first = false;
      } else if (std::fabs(sx - lastx) >= 0.005 || std::fabs(sy - lasty) >= 0.005) {
        *d += online >= 4 ? "\n" : " ";
        if (online >= 4) online = 0;
        *d += "M" + num(sx) + " " + y(sy);
      }
      if (item->type == ITEM_BEZIER) {
        const zbezieritem* b = static_cast<const zbezieritem*>(item);
        *d += " C " + num(b->p[1].x) + " " + y(b->p[1].y) + " " + num(b->p[2].x) + " " + y(b->p[2].y) + " " +
              num(ex) + " " + y(ey);
      } else {
        const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
        if (g.radius < 0) {
          *d += " L" + num(ex) + " " + y(ey);
        } else {
          const int large = std::fabs(g.sweep) > kPi ? 1 : 0;
          const int sweepflag = qsvg ? (g.sweep > 0 ? 1 : 0) : (g.sweep < 0 ? 1 : 0);
          *d += " A " + num(g.radius) + " " + num(g.radius) + " 0 " + std::to_string(large) + " " +
                std::to_string(sweepflag) + " " + num(ex) + " " + y(ey);
        }
      }
      lastx = ex, lasty = ey;
      if (++online > 5) {
        *d += "\n";
        online = 0;
      }
    }
  }

  // Texts take the print colour of their group's colour class, else the
  // colour of the text rule.
  std::string textcolour() const {
    return itemcolourtext(doc, gwork != nullptr ? gwork->defaultstyle : nullptr, colourclass, qsvg);
  }

  void paint(const zitem* first, bool filled) {
    const std::string colour = colourtext(first);
    const std::string width = strokewidth != 0 ? num(strokewidth) : std::string("0.353");
    if (colour[0] != '#') {
      std::fprintf(f, "%s=\"%s\" />\n", filled ? "filltype" : "linetype", colour.c_str());
    } else if (!filled) {
      std::fprintf(f, "fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" />\n", colour.c_str(), width.c_str());
    } else if (strokeclass == 0) {
      std::fprintf(f, "fill=\"%s\" stroke=\"none\" />\n", colour.c_str());
    } else {
      std::fprintf(f, "fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" />\n", colour.c_str(),
                   printcolour(strokeclass).c_str(), width.c_str());
    }
  }

  // bridgeopt: -1 the unbridged, 1 the bridged variant, 0 a second-colour
  // part; written only when the run has a bridged variant (variant).
  void path(const std::vector<const zitem*>& items, int bridgeopt, bool filled, bool variant) {
    if (items.empty()) return;
    std::string d;
    pathdata(items, &d);
    if (qsvg) {
      if (variant) std::fprintf(f, "<Path bridgeopt=\"%d\" d=\"%s\"\n", bridgeopt, d.c_str());
      else std::fprintf(f, "<Path\nd=\"%s\"\n", d.c_str());
    } else {
      if (bridgeopt == -1) std::fputs("<!-- Unbridged -->\n", f);
      if (bridgeopt == 1) std::fputs("<!-- Bridged -->\n", f);
      std::fprintf(f, "<path d=\"%s\"\n", d.c_str());
    }
    paint(items.front(), filled);
  }

  // Arcs of more than a half turn go as two halves.
  static void splitarcs(std::vector<zitem*>* items) {
    std::vector<zitem*> out;
    for (zitem* item : *items) {
      if (item->type == ITEM_LINE) {
        zgeomline& g = static_cast<zlineitem*>(item)->geom;
        if (g.radius > 0 && std::fabs(g.sweep) > kPi * 0.98) {
          zitem* second = halvearcitem(item);
          out.push_back(item);
          if (second != nullptr) out.push_back(second);
          continue;
        }
      }
      out.push_back(item);
    }
    *items = out;
  }

  // A run of special rules: in a layout or a styled group drawn as their
  // generic rule, else expanded into the rules that draw them; items of a
  // second rule type among those make a part of their own colour.
  void specialrun(bool styled, std::vector<zitem*>* second, int* secondcode) {
    const zruletype* t = doc != nullptr ? findruletype(doc, runcode) : nullptr;
    if (layout || styled) {
      if (t != nullptr && t->gentype > 0)
        for (zitem* item : run) static_cast<zitemhdr*>(item)->typecode = t->gentype;
      return;
    }
    zitem* list = nullptr;
    zitem* tail = nullptr;
    for (zitem* item : run) {
      item->next = nullptr;
      appenditemtail(item, &list, &tail);
    }
    run.clear();
    list = expandrulelist(doc, mirrored, list);
    clearmsg();
    int first = 0;
    for (zitem* p = list; p != nullptr;) {
      zitem* next = p->next;
      p->next = nullptr;
      if (!finite(p)) {
        ideleteitem_impl(&p);
      } else {
        const int code = codeof(p);
        if (run.empty()) first = code;
        if (code == first) {
          run.push_back(p);
        } else {
          if (second->empty()) *secondcode = code;
          second->push_back(p);
        }
      }
      p = next;
    }
    if (!run.empty()) runcode = first;
  }

  void flushrun() {
    if (run.empty()) return;
    const bool filled = filledlevel > 0;
    const bool styled = strokewidth != 0 || filled || colourclass != 0;
    std::vector<zitem*> second;
    int secondcode = 0;
    if (runcode >= 41 && runcode <= 79) specialrun(styled, &second, &secondcode);
    splitarcs(&run);
    splitarcs(&second);
    std::vector<const zitem*> whole(run.begin(), run.end());
    std::vector<zitem*> bridged;
    std::vector<std::string> nicks;  // one list per bridged line
    double lenwhole = 0, lenbridged = 0;
    if (!styled && getrulekind(runcode) == 1) {
      for (zitem* item : run) {
        if (item->type == ITEM_LINE) lenwhole += static_cast<zlineitem*>(item)->geom.length;
        const zlineitem* l = item->type == ITEM_LINE ? static_cast<const zlineitem*>(item) : nullptr;
        if (l != nullptr && l->bridge != nullptr && l->bridge->count > 0) {
          zitem* pieces = nullptr;
          cutatbridges(item, l->typecode, &pieces);
          for (zitem* p = pieces; p != nullptr;) {
            zitem* next = p->next;
            p->next = nullptr;
            lenbridged += static_cast<const zlineitem*>(p)->geom.length;
            bridged.push_back(p);
            p = next;
          }
          // Each bridge of the rule is a nick: where it lies (its whole
          // width kept on the rule), its width and the rule's direction
          // there. A bridge at an end has no gap on both sides, so the
          // bridge data says where it is, not the pieces.
          zbridgedata bd{};
          if (igetbridgedata_impl(item, &bd) == 1 && bd.kind != 4) {
            std::string list;
            const zgeomline& g = l->geom;
            for (int i = 1; i <= bd.count && i <= kMaxBridges; ++i) {
              // The search hands the rule out with its bridges under the
              // placement already.
              double at = bridgecentre(&bd, i - 1, g.length);
              const double w = bd.varying != 0 ? bd.widths[i - 1] : bd.width;
              const double half = w / 2;
              if (g.length <= w) at = g.length / 2;
              else at = std::fmin(std::fmax(at, half), g.length - half);
              zcurvepoint cp{};
              if (!std::isfinite(at) || !pointtangentatdist(doc, item, static_cast<float>(at), &cp)) continue;
              if (!list.empty()) list += " ";
              list += "N" + num(cp.x) + " " + y(cp.y) + " " + num(w) + " " + num(cp.tx + 0.0) + " " +
                      num(cp.ty * ysign + 0.0);
            }
            if (!list.empty()) nicks.push_back(list);
          }
        } else {
          if (item->type == ITEM_LINE) lenbridged += static_cast<zlineitem*>(item)->geom.length;
          bridged.push_back(icopyitem_impl(item));
        }
      }
    }
    const bool variant = !bridged.empty() && lenbridged < lenwhole - 0.005;
    if (variant) {
      for (const std::string& n : nicks) std::fprintf(f, "<Nicks d=\"%s\"/>", n.c_str());
      path(whole, -1, filled, true);
      path(std::vector<const zitem*>(bridged.begin(), bridged.end()), 1, filled, true);
    } else {
      path(whole, 0, filled, false);
    }
    path(std::vector<const zitem*>(second.begin(), second.end()), 0, false, variant);
    for (zitem* p : second) ideleteitem_impl(&p);
    for (zitem* p : bridged) ideleteitem_impl(&p);
    for (zitem* p : run) ideleteitem_impl(&p);
    run.clear();
  }

  // The pending text run: the plot text lines of one font, height and
  // angle (and group colour), written as one text element.
  std::vector<zitem*> texts;
  int textclass = 0;

  void addtext(const ztextitem* t) {
    zplotlist lines;
    textitemruns(doc, t, &lines);
    for (zitem* p = lines.head; p != nullptr;) {
      zitem* next = p->next;
      p->next = nullptr;
      const ztextitem* l = p->type == ITEM_TEXT ? static_cast<const ztextitem*>(p) : nullptr;
      if (l == nullptr || !std::isfinite(l->cell.anchorx) || !std::isfinite(l->cell.anchory)) {
        ideleteitem_impl(&p);
        p = next;
        continue;
      }
      if (!texts.empty()) {
        const ztextitem* first = static_cast<const ztextitem*>(texts.front());
        if (first->typecode != l->typecode || std::fabs(first->cell.size - l->cell.size) > 0.005 ||
            std::fabs(first->cell.angle - l->cell.angle) > 1e-5 || textclass != colourclass)
          flushtexts();
      }
      if (texts.empty()) textclass = colourclass;
      texts.push_back(p);
      p = next;
    }
  }

  void flushtexts() {
    if (texts.empty()) return;
    const ztextitem* first = static_cast<const ztextitem*>(texts.front());
    const double h = first->cell.size, a = first->cell.angle;
    const double size = h * 100 / 72;
    const bool rotated = std::fabs(a) > 1e-5;
    double rot = -a;
    while (rot < 0) rot += 2 * kPi;
    while (rot >= 2 * kPi) rot -= 2 * kPi;
    const int keep = colourclass;
    colourclass = textclass;
    const std::string colour = textcolour();
    colourclass = keep;
    // The run's font by its number; without one the writer's default face.
    zfont* runfont = doc != nullptr ? getfont(doc, first->typecode) : nullptr;
    clearmsg();
    if (runfont == nullptr) runfont = font;
    std::string face = "Arial", cls = "monospace", weight = "normal", style = "normal";
    if (runfont != nullptr) {
      face = xmltext(std::string(runfont->face, strnlen(runfont->face, sizeof runfont->face)));
      svgfontstyle(runfont, &cls, &weight, &style);
    }
    if (qsvg) {
      std::fprintf(f, "<Text font-family=\"%s\" seriftype=\"%s\" font-weight=\"%s\" "
                      "font-style=\"%s\" font-size=\"%5.3f\"", face.c_str(), cls.c_str(), weight.c_str(),
                   style.c_str(), size);
      if (rotated) std::fprintf(f, " rotate=\"%4.2f\"", rot * 180 / kPi);
      std::fprintf(f, " %s=\"%s\">\n", colour[0] == '#' ? "fill" : "filltype", colour.c_str());
    } else {
      if (rotated) std::fprintf(f, "<g transform=\"rotate(%4.2f)\">\n", rot * 180 / kPi);
      std::fprintf(f, "<text font-family=\"%s\" font-weight=\"%s\" font-style=\"%s\" "
                      "font-size=\"%5.3f\" fill=\"%s\">\n", face.c_str(), weight.c_str(), style.c_str(), size,
                   colour.c_str());
    }
    for (zitem* p : texts) {
      const ztextitem* t = static_cast<const ztextitem*>(p);
      double x = 0, yy = 0;
      textlineorigin(t, &x, &yy);
      if (rotated) {
        const double c = std::cos(-a), s = std::sin(-a);
        const double rx = x * c - yy * s, ry = x * s + yy * c;
        x = rx, yy = ry;
      }
      const double length = std::fmax(0.0, t->cell.width - 0.46 * size);
      const std::string body = xmltext(textof(t).substr(0, 4095));
      std::fprintf(f, qsvg ? "<Tspan x=\"%5.3f\" y=\"%5.3f\" textLength=\"%5.3f\">\n%s\n</Tspan>\n"
                           : "<tspan x=\"%5.3f\" y=\"%5.3f\" textLength=\"%5.3f\">\n%s\n</tspan>\n",
                   x, qsvg ? yy : -yy, length, body.c_str());
    }
    std::fputs(qsvg ? "</Text>\n" : "</text>\n", f);
    if (!qsvg && rotated) std::fputs("</g>\n", f);
    for (zitem* p : texts) ideleteitem_impl(&p);
    texts.clear();
  }
};

// Walks the section's items under the placement, sections with their
// markers; visit says whether an entered section is skipped.
template <typename Visit>
void walk(const zenviron* env, const ztransform_tag* placement, Visit visit) {
  const zsize_tag all{-1e30f, 1e30f, -1e30f, 1e30f};
  zitem* window = windowitemfromextent(&all);
  zseldata filter;
  iinitseldata_impl(&filter);
  isetallselect_impl(&filter);
  zsearch* search = nullptr;
  startnearsearch(env, window, 0.005f, &filter, 0, placement, 1, &search);
  ideleteitem_impl(&window);
  while (search != nullptr) {
    zitem* item = nullptr;
    nextnearitem(&search, &item);
    if (item == nullptr) break;
    bool empty = false;
    zitemtree* node = nullptr;
    if (item->type == ITEM_SECTION && search->top > 0 && static_cast<size_t>(search->top) < search->nodes.size()) {
      node = search->nodes[search->top];
      empty = treenodeempty(node);
    }
    if (visit(item, empty, node) && search != nullptr) skipsearchnode(search);
    if (item != nullptr) ideleteitem_impl(&item);
  }
  if (search != nullptr) endsearch(&search);
}

std::string sectionname(const zsectionitem* s) {
  std::string n(s->name, strnlen(s->name, sizeof s->name));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

bool skippedclass(int c) { return c == 11 || c == 13 || c == 99; }

void grow(zsize_tag* e, double x, double y) {
  e->xmin = std::fmin(e->xmin, static_cast<float>(x));
  e->xmax = std::fmax(e->xmax, static_cast<float>(x));
  e->ymin = std::fmin(e->ymin, static_cast<float>(y));
  e->ymax = std::fmax(e->ymax, static_cast<float>(y));
}

zsize_tag qsvgextent(const zenviron* env, const ztransform_tag* placement) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  int depth = 0;
  walk(env, placement, [&](zitem*& item, bool, zitemtree*) {
    if (item->type == ITEM_SECTION) {
      const int c = codeof(item);
      // The walk hands out its starting section first: depth 1 is a layer.
      // Its level end follows even when the section is not entered.
      ++depth;
      return depth == 2 && (c == 8 || c == 11 || c == 12 || c == 13 || c == 17 || c == 99);
    }
    if (item->type == ITEM_SECEND) {
      if (depth > 0) --depth;
      return false;
    }
    // Each item by its own extent: an arc by the part of its circle it
    // covers, a text by its justified cell.
    zsize_tag x;
    itemextent(env->document, item, 0, &x);
    if (std::isfinite(x.xmin) && std::isfinite(x.xmax) && std::isfinite(x.ymin) && std::isfinite(x.ymax) &&
        x.xmin <= x.xmax && x.ymin <= x.ymax && std::fabs(x.xmin) < 1e10f && std::fabs(x.xmax) < 1e10f) {
      grow(&e, x.xmin, x.ymin);
      grow(&e, x.xmax, x.ymax);
    }
    return false;
  });
  e.xmin -= 0.18f;
  e.ymin -= 0.18f;
  e.xmax += 0.18f;
  e.ymax += 0.18f;
  return e;
}

}  // namespace

int writeqsvgdoc(const zenviron* section, const char* filename, bool variant, const ztransform_tag* transform,
                  zfont* font) {
  if (section == nullptr || filename == nullptr) return -1;
  writer w;
  w.font = font;
  w.qsvg = variant;
  w.ysign = variant ? 1 : -1;
  ztransform_tag placement = transform != nullptr ? *transform : ztransform_tag{0, 0, 1, 0, 0, 1};
  const zsize_tag e = qsvgextent(section, &placement);
  // A drawing pass left behind would share extension lines with this one.
  freedimlines(getcurdoc());
  const std::string path = qb::tosyspath(filename);
  w.f = opencrlf(path.c_str());
  if (w.f == nullptr) return -1;
  FILE* f = w.f;
  const bool layout = section->document != nullptr && islayoutdoc(section->document);
  if (!w.qsvg) {
    // The top left corner becomes the origin once y is turned over.
    placement.tx -= e.xmin;
    placement.ty -= e.ymax;
    std::fputs("<?xml version=\"1.0\" standalone=\"no\"?>\n", f);
    std::fputs("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n  "
               "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n", f);
    std::fprintf(f, "<svg width=\"%5.3f\" height=\"%5.3f\" version=\"1.1\"\n"
                    "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n",
                 static_cast<double>(e.xmax - e.xmin), static_cast<double>(e.ymax - e.ymin));
  } else {
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", f);
    std::fprintf(f, "<QSVG minx=\"%5.3f\" miny=\"%5.3f\" maxx=\"%5.3f\" maxy=\"%5.3f\" version=\"1.0\" doctype=\"%d\">\n",
                 e.xmin, e.ymin, e.xmax, e.ymax, layout ? 2 : 1);
  }
  // What each entered section writes when it ends (the working section
  // itself, handed out first, writes nothing), and the open layer's type.
  std::vector<std::string> closers;
  std::string layertype;
  w.doc = section->document;
  w.layout = layout;
  w.mirrored = transmirrors(&placement);
  walk(section, &placement, [&](zitem*& item, bool empty, zitemtree* node) {
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      if (!w.run.empty() && codeof(item) != w.runcode && w.filledlevel == 0) w.flushrun();
      if (finite(item)) {
        if (w.run.empty()) w.runcode = codeof(item);
        w.run.push_back(item);
        item = nullptr;
      }
      return false;
    }
    // A filled group's outline runs on through its sub-sections.
    const int here = static_cast<int>(closers.size()) - (item->type == ITEM_SECEND ? 1 : 0);
    if (w.filledlevel == 0 || w.filledlevel >= here) w.flushrun();
    if (item->type == ITEM_TEXT) {
      const ztextitem* t = static_cast<const ztextitem*>(item);
      if (std::isfinite(t->cell.anchorx) && std::isfinite(t->cell.anchory)) w.addtext(t);
      return false;
    }
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) w.flushtexts();
    if (item->type == ITEM_SECTION) {
      const zsectionitem* s = static_cast<const zsectionitem*>(item);
      const std::string name = sectionname(s);
      const int depth = static_cast<int>(closers.size());
      const int cls = s->typecode;
      if (depth == 0) {
        closers.push_back("");
        return false;
      }
      if (name.compare(0, 9, "TEXTGROUP") == 0) {
        if (w.qsvg) std::fputs("<TextGroup>\n", f);
        closers.push_back(w.qsvg ? "</TextGroup>\n" : "");
        return false;
      }
      // A skipped section still hands out its level end, which writes
      // nothing.
      if (depth == 1 && (skippedclass(cls) || empty)) {
        closers.push_back("");
        return true;
      }
      if (depth == 1) {
        std::string type, title;
        int number = 0;
        overlaylayername(w.doc, node, item, layout, &type, &number, &title);
        layertype = type;
        if (w.qsvg && !title.empty())
          std::fprintf(f, "<Layer type=\"%s\" class=\"%d\" name=\"%s\">\n", xmltext(type).c_str(), number,
                       xmltext(title).c_str());
        else if (w.qsvg)
          std::fprintf(f, "<Layer type=\"%s\" class=\"%d\">\n", xmltext(type).c_str(), number);
        else
          std::fprintf(f, "<!-- Start layer %s -->\n", xmltext(type).c_str());
        closers.push_back(w.qsvg ? "</Layer>\n" : "<!-- End layer -->\n");
        return false;
      }
      const bool oneuplayer = layertype == "L1";
      if (depth == 2 && oneuplayer && s->include) {
        const std::string one = xmltext(std::string(s->u.filename, strnlen(s->u.filename, sizeof s->u.filename)));
        if (w.qsvg) std::fprintf(f, "<Oneup name=\"%s\">\n", one.c_str());
        else std::fputs("<!-- Oneup -->\n", f);
        closers.push_back(w.qsvg ? "</Oneup>\n" : "<!-- End Oneup -->\n");
        return false;
      }
      if (oneuplayer) {
        if (w.qsvg) std::fprintf(f, "<OneupLayer class=\"%d\">\n", cls);
        else std::fprintf(f, "<!-- Start oneup layer class %d -->\n", cls);
        closers.push_back(w.qsvg ? "</OneupLayer>\n" : "<!-- End oneup layer -->\n");
        return false;
      }
      const int d = s->u.sub.strokecode;
      if (!s->include && ((cls >= 1001 && cls <= 1999) || (cls == 1000 && d > 0))) {
        if (d > 9 && w.filledlevel == 0) {
          w.filledlevel = depth;
          if (d == 20 && w.strokewidth != 0) w.colourclass = cls;
        }
        if (d % 10 > 0) {
          w.strokewidth = s->u.sub.strokewidth;
          w.strokeclass = cls;
        }
        if (w.paintlevel == 0) w.paintlevel = depth;
        if (cls > 1000 || w.colourclass == 0) w.colourclass = cls;
      }
      closers.push_back("");
      return false;
    }
    if (item->type == ITEM_SECEND) {
      const int depth = static_cast<int>(closers.size()) - 1;
      if (w.paintlevel > 0 && depth <= w.paintlevel) {
        w.colourclass = w.strokeclass = w.paintlevel = 0;
        w.strokewidth = 0;
      }
      if (w.filledlevel > 0 && depth <= w.filledlevel) w.filledlevel = 0;
      if (!closers.empty()) {
        std::fputs(closers.back().c_str(), f);
        if (closers.size() == 2) layertype.clear();
        closers.pop_back();
      }
    }
    return false;
  });
  w.flushrun();
  w.flushtexts();
  while (!closers.empty()) {
    std::fputs(closers.back().c_str(), f);
    closers.pop_back();
  }
  std::fputs(w.qsvg ? "</QSVG>\n" : "</svg>\n", f);
  // A file that could not be written whole is not left behind as if it were.
  const bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path.c_str());
    return -1;
  }
  return 0;
}

int outputsvgfile(const zenviron* section, const char* filename, bool qsvg, const ztransform_tag* transform) {
  char fontname[260] = {};
  zview_tag* view = getcurview();
  if (haskey(KEY_STYLE)) {
    getkeypath(KEY_STYLE, fontname);
  } else if ((gwork->parsedcmd.cmdcode == VERB_PLOT || gwork->parsedcmd.cmdcode == VERB_MPLOT) && view != nullptr) {
    std::memcpy(fontname, view->stylename, sizeof fontname - 1);
  }
  if (!msgok()) return 0;
  zfont* font = findfontname(fontname);
  if (!msgok()) return 0;
  zenviron env;
  if (section != nullptr && section->document != nullptr) {
    env = *section;
  } else {
    zdoc_tag* doc = getcurdoc();
    if (doc == nullptr) return -1;
    env = doc->workenv;
  }
  return writeqsvgdoc(&env, filename, qsvg, transform, font);
}
