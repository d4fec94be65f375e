// The structure dump for testing.
#include "core/geom/transform.h"
#include "core/model/structuredump.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/ws/cmdlog.h"
#include "platform/base/paths.h"

namespace {

constexpr double kDegree = 0.01745329;
constexpr float kFullCircle = 6.273185482025147f;
constexpr int kDumpTextChars = 40;

void put(std::string* out, const char* format, ...) {
  char buffer[8192];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) out->append(buffer, static_cast<size_t>(n < static_cast<int>(sizeof buffer) ? n : sizeof buffer - 1));
}

double degrees(float radians) { return static_cast<double>(radians) / kDegree; }

void ruletail(std::string* out, int subtype, int type, int pointage, const zlineitem* line) {
  if (subtype >= 1 && subtype <= 99) put(out, " subtype %d", subtype);
  if (line != nullptr && line->bridge != nullptr && line->bridge->count > 0) put(out, " bri %d", line->bridge->count);
  if (subtype < 101 && type < 265) {
    if (pointage == 255) {
      put(out, " type %d poi 1.5\n", type);
    } else if (pointage >= 250 && pointage <= 254) {
      put(out, " type %d poi 99\n", type);
    } else {
      put(out, " type %d poi %d\n", type, pointage);
    }
  } else {
    put(out, " type 4\n");
  }
}

void dumpline(std::string* out, const zlineitem* l) {
  const zgeomline& g = l->geom;
  if (g.radius > 0.0f && std::fabs(g.sweep) > kFullCircle) {
    put(out, "CENTRE %7.3f %9.3f radius %8.3f", g.centrex, g.centrey, g.sweep < 0.0f ? -g.radius : g.radius);
  } else {
    put(out, "FROM %8.3f %9.3f TO %8.3f %9.3f", g.startx, g.starty, g.endx, g.endy);
    if (g.radius > 0.0f) {
      if (std::fabs(g.sweep) > 3.1415927f) {
        put(out, " ARC AT %7.3f", degrees(iatang_impl(&g)));
      } else if (g.radius > 0.006f && !samepoint(zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy})) {
        put(out, " radius %8.3f", g.sweep < 0.0f ? -g.radius : g.radius);
      }
    }
  }
  ruletail(out, l->bridgeset, l->typecode, l->pointage, l);
}

void dumpsection(std::string* out, const zsectionitem* s, const zitemtree* node) {
  char name[11];
  std::memcpy(name, s->name, 10);
  name[10] = '\0';
  if (s->include != 0) {
    char file[sizeof s->u.filename];
    std::memcpy(file, s->u.filename, sizeof file);
    file[sizeof file - 1] = '\0';
    float x = s->placement.tx;
    float y = s->placement.ty;
    if (node != nullptr && node->header != nullptr && node->header->placement != nullptr) {
      x = node->header->placement->transform.tx;
      y = node->header->placement->transform.ty;
    }
    put(out, "!Include %s sec %.*s pos %5.2f %5.2f\n", file, 10, s->name, x, y);
  } else if (s->typecode < 1) {
    put(out, "Section %.*s\n", 10, s->name);
  } else if (s->u.sub.strokecode < 1) {
    put(out, "Section %10s class %d\n", name, s->typecode);
  } else {
    put(out, "Section %10s class %d stroke %d\n", name, s->typecode, s->u.sub.strokecode);
  }
}

void dumpitem(std::string* out, zitem* item, const zitemtree* node) {
  if (item == nullptr) {
    put(out, "!NIL\n");
    return;
  }
  switch (item->type) {
    case ITEM_SECEND: put(out, "OLD ^\n"); break;
    case ITEM_LINE: dumpline(out, asline(item)); break;
    case ITEM_BEZIER: {
      const zbezieritem* b = asbezier(item);
      put(out, "BEZIER FROM %6.3f %7.3f TO %6.3f %7.3f CONTROL1 %6.3f %7.3f CONTROL2 %6.3f %7.3f", b->p[0].x,
          b->p[0].y, b->p[3].x, b->p[3].y, b->p[1].x, b->p[1].y, b->p[2].x, b->p[2].y);
      ruletail(out, b->flag, b->typecode, b->pointage, nullptr);
      break;
    }
    case ITEM_SECTION: dumpsection(out, assection(item), node); break;
    case ITEM_TEXT: {
      const ztextitem* t = astext(item);
      const std::string text = longstrtext(t->text);
      const int shown = text.size() < static_cast<size_t>(kDumpTextChars) ? static_cast<int>(text.size())
                                                                          : kDumpTextChars;
      put(out, "TEXT \"%.*s\" type %d POS %6.2f %6.2f SIZE %5.3f ORIENT %5.3f", shown, text.data(), t->typecode,
          t->cell.anchorx, t->cell.anchory, t->cell.size, degrees(t->cell.angle));
      put(out, t->justify == 6 ? " BOTTOM LEFT\n" : t->justify == 7 ? " BOTTOM CENTER\n" : "\n");
      break;
    }
    case ITEM_ARROW: put(out, "ARROW type %d\n", asarrow(item)->typecode); break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      static const char* const kinds[] = {"!Distance", "!Angle", "!Radius", "!Diameter"};
      zdimitem* d = asdim(item);
      put(out, "%s size %5.3f\n", kinds[item->type - ITEM_DIM1], d->cell.size);
      char text[4096];
      int16_t length = 0;
      char saved[6];
      std::memcpy(saved, gwork->messagecode, sizeof saved);
      clearmsg();
      dimensiontext(d, text, &length);
      // A text the formatter cannot give is left empty.
      if (!msgok() || length < 0) length = 0;
      if (length > 4095) length = 4095;
      text[length] = '\0';
      std::memcpy(gwork->messagecode, saved, sizeof saved);
      put(out, "TEXT '%s' CEN POS %5.3f %5.3f FONT `TTF R` `Arial` SIZE %5.3f\n", text, d->cell.anchorx,
          d->cell.anchory, d->cell.size);
      break;
    }
    case ITEM_CONLINE: {
      const zconitem* c = ascon(item);
      float length = 0.0f;
      float angle = 0.0f;
      igetdistangle_impl(c->vector.x, c->vector.y, &length, &angle);
      put(out, "CON FROM %7.2f%8.2f AT %7.2f\n", c->point.x, c->point.y, degrees(angle));
      break;
    }
    case ITEM_IMAGE: {
      const zimageitem* im = asimage(item);
      const zcoord_tag* c = im->corners;
      put(out, "FROM %5.3f %5.3f TO %5.3f %5.3f TYPE 0\n", c[0].x, c[0].y, c[1].x, c[1].y);
      put(out, "TO %5.3f %5.3f TYPE 0\n", c[3].x, c[3].y);
      put(out, "TO %5.3f %5.3f TYPE 0\n", c[2].x, c[2].y);
      put(out, "TO %5.3f %5.3f TYPE 0\n", c[0].x, c[0].y);
      break;
    }
    case ITEM_FILEWIN: {
      const zfilewinitem* w = asfilewin(item);
      put(out, "FILEWIN WIN %5.3f %5.3f %5.3f %5.3f FILENUM %d\n", w->corner1.x, w->corner1.y, w->corner2.x,
          w->corner2.y, w->filenum);
      break;
    }
    default: put(out, "!itemtype %d\n", item->type); break;
  }
}

std::string unpacked(uint32_t key) {
  char name[16] = {};
  int end = 0;
  iunpackvname_impl(-static_cast<int32_t>(key), 1, &end, name);
  return std::string(name, static_cast<size_t>(end > 0 ? end : 0));
}

void dumpvars(std::string* out, zdoc_tag* doc, const zvarrecord* chain, const std::string& prefix) {
  for (const zvarrecord* node = chain; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      const std::string name = unpacked(node->keys[i]);
      // Values that change from run to run are left out.
      if (prefix.empty() && (name == "DATE$" || name == "DTR$" || name == "TIM$")) continue;
      const std::string full = prefix + name;
      const zvarslot* slot = varslotat(doc, node->slots[i]);
      put(out, "%s=", full.c_str());
      switch (varnamekind(-static_cast<int32_t>(node->keys[i]))) {
        case VARKIND_TEXT: put(out, "%s\n", slot != nullptr ? longstrtext(slot->text).c_str() : ""); break;
        case VARKIND_RECORD:
          put(out, " (Record)\n");
          if (slot != nullptr) dumpvars(out, doc, slot->members, full);
          break;
        default: put(out, "%5.3f\n", slot != nullptr ? slot->real : 0.0f); break;
      }
    }
  }
}

}  // namespace

std::string structuredump(zdoc_tag* doc) {
  std::string out;
  if (doc == nullptr) return out;
  zlogscan scan{};
  int lines = 0;
  if (beginlogscan(doc, &scan) != 0) {
    char text[kLogTextSize];
    while (igetnextresizecmd_impl(&scan, text) != kLogEnd) {
      if (lines++ == 0) put(&out, "Log file:\n");
      put(&out, "%s\n", text);
    }
  }
  if (lines == 0) put(&out, "No log file\n");
  put(&out, "\nWorkspace:\n");
  zsearch* state = nullptr;
  if (doc->workenv.node != nullptr) startnearsearch(&doc->workenv, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    zitemtree* node = nullptr;
    if (item->type == ITEM_SECTION) finditembynum(searchsectionnode(state), assection(item)->itemnum, &node);
    dumpitem(&out, item, node);
    ideleteitem_impl(&item);
  }
  put(&out, "\nVariables:\n");
  dumpvars(&out, doc, doc->varlist, "");
  return out;
}

int isavefortesting_impl(zdoc_tag* doc, zview_tag* /*view*/, const char* path) {
  clearmsg();
  if (doc == nullptr || path == nullptr) return 0;
  const std::string text = structuredump(doc);
  clearmsg();
  std::FILE* file = std::fopen(qb::tosyspath(qb::resolvepath(path)).c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  clearmsg();
  return written && closed ? 1 : 0;
}
