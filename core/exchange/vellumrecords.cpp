// Vellum object records: the class table with its versions, the type
// registry, object records, references, groups, the common header and the
// property list, and the record bodies of every type the library keeps.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/exchange/vellum.h"

namespace {

constexpr int kFormats[10] = {100, 101, 212, 213, 250, 270, 271, 299, 300, 700};
struct knownclass {
  const char* name;
  int type;
  int16_t v[10];
};
const knownclass kKnown[13] = {
    {"file", VT_FILE, {5, 6, 11, 11, 11, 11, 11, 6, 12, 15}},
    {"adimen", VT_ADIMEN, {1, 1, 2, 2, 3, 3, 3, 3, 3, 4}},
    {"symbmast", VT_SYMBMAST, {1, 1, 2, 2, 2, 2, 3, 2, 2, 2}},
    {"textEd", VT_TEXTED, {2, 2, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"rdimen", VT_RDIMEN, {2, 2, 3, 3, 6, 6, 6, 6, 6, 6}},
    {"hatch", VT_HATCH, {2, 2, 3, 3, 3, 3, 3, 3, 3, 3}},
    {"gdt", VT_GDT, {1, 1, 3, 3, 3, 3, 3, 3, 3, 3}},
    {"label", VT_LABEL, {0, 0, 1, 1, 2, 2, 2, 2, 2, 2}},
    {"ldimen", VT_LDIMEN, {2, 2, 3, 4, 4, 5, 5, 5, 5, 5}},
    {"fill", VT_FILL, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ballon", VT_BALLOON, {1, 4, 1, 1, 4, 4, 4, 4, 4, 4}},
    {"arc", VT_ARC, {3, 3, 3, 3, 3, 4, 4, 4, 4, 4}},
    {"line", VT_LINE, {2, 2, 2, 2, 3, 3, 3, 3, 3, 3}},
};

const knownclass* known(int type) {
  for (const auto& k : kKnown)
    if (k.type == type) return &k;
  return nullptr;
}

int gReadFailures = 0;
int gCompanionDepth = 0;

// ------------------------------------------------------------ record bodies

void setpoint(double* p, double x, double y, double z, double w) {
  p[0] = x;
  p[1] = y;
  p[2] = z;
  p[3] = w;
}
void identity(double* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

bool reading(const io_buf* io) { return io->mode == 'r'; }

int lineio(vtlObj* o, io_buf* io) {
  auto* l = static_cast<vtlLine*>(o);
  const int v = vtlClassVersion(io, VT_LINE, 3);
  vtlHeaderIO(o, io);
  vtlFormat(io, "3d 3d", l->p1, l->p2);
  if (v >= 1 && l->style > 3) vtlFormat(io, "bb", &l->stylebytes[0], &l->stylebytes[1]);
  if (v >= 2) {
    vtlFormat(io, ".b .b", 1, &l->startmark, 1, &l->endmark);
    if (l->startmark != 0 || l->endmark != 0) {
      vtlFormat(io, "bf", &l->markkind, &l->marksize);
      if (v >= 3) vtlFormat(io, "3d", l->markdir);
    }
  }
  return 0;
}
void linesetup(vtlObj* o) {
  auto* l = static_cast<vtlLine*>(o);
  l->p1[3] = l->p2[3] = 1.0;
}

int arcio(vtlObj* o, io_buf* io) {
  auto* a = static_cast<vtlArc*>(o);
  const int v = vtlClassVersion(io, VT_ARC, 4);
  vtlHeaderIO(o, io);
  if (v == 0) return -1;
  if (v == 1) vtlFormat(io, "3d3d3d 3d", a->centre, a->start, a->end, a->axis2);
  else if (v == 2) vtlFormat(io, "3d3d3d 3d3d", a->centre, a->start, a->end, a->axis2, a->third);
  else vtlFormat(io, "3d3d3d 3d3db", a->centre, a->start, a->end, a->axis2, a->third, &a->closed);
  if (reading(io) && vtlVecEqual(a->start, a->end) != 0) a->closed = 1;
  if (v >= 4) {
    uint8_t marks = a->marks;
    vtlFormat(io, ".b .b", 1, &marks, 2, &marks);
    if (reading(io)) a->marks = static_cast<uint8_t>((a->marks & 0x40) | (marks & 3));
    if ((marks & 3) != 0) vtlFormat(io, "bf3d", &a->markkind, &a->marksize, a->markdir);
  }
  return 0;
}
void arcsetup(vtlObj* o) {
  auto* a = static_cast<vtlArc*>(o);
  a->centre[3] = a->start[3] = a->end[3] = a->third[3] = 1.0;
}

int pointio(vtlObj* o, io_buf* io) {
  vtlHeaderIO(o, io);
  vtlFormat(io, "3d", static_cast<vtlPointObj*>(o)->pos);
  return 0;
}
void pointsetup(vtlObj* o) { static_cast<vtlPointObj*>(o)->pos[3] = 1.0; }

int ellipseio(vtlObj* o, io_buf* io) {
  auto* e = static_cast<vtlEllipse*>(o);
  vtlClassVersion(io, VT_ELLIPSE, 1);
  vtlHeaderIO(o, io);
  double m[9] = {e->axis1[0], e->axis2[0], e->centre[0], e->axis1[1], e->axis2[1],
                 e->centre[1], e->axis1[2], e->axis2[2], e->centre[2]};
  vtlFormat(io, "9d", m);
  if (reading(io)) {
    setpoint(e->axis1, m[0], m[3], m[6], 0.0);
    setpoint(e->axis2, m[1], m[4], m[7], 0.0);
    setpoint(e->centre, m[2], m[5], m[8], 1.0);
  }
  vtlFormat(io, "dd ss", &e->t0, &e->t1, &e->v1, &e->v2);
  return 0;
}
void ellipsesetup(vtlObj* o) { static_cast<vtlEllipse*>(o)->centre[3] = 1.0; }

int splineio(vtlObj* o, io_buf* io) {
  auto* s = static_cast<vtlSpline*>(o);
  vtlHeaderIO(o, io);
  if (vtlFormat(io, "ss ii ss", &s->order, &s->dim, &s->count, &s->cap, &s->value, &s->flags) < 0) return -1;
  const int coords = s->dim + 1;
  const int passes = s->dim + (s->flags & 1);
  if (reading(io)) {
    // Every coordinate and knot takes at least one byte: counts beyond the
    // bytes left are corrupt, whatever capacity the record claims.
    const size_t left = vtlBytesLeft(io);
    if (s->dim < 1 || s->dim > 4 || s->order < 1 || s->order > 64 || s->count < 0 || s->cap < 0 ||
        s->count > kVtlMaxSplinePoints ||
        static_cast<size_t>(s->count) * static_cast<size_t>(passes) + static_cast<size_t>(s->order) >
            left + 1) {
      ioFail(io, kVtlCorrupt, "SBad data in file");
      return -1;
    }
    const size_t pts = static_cast<size_t>(s->count > 0 ? s->count : 1);
    s->points = static_cast<double*>(vtlAlloc(sizeof(double) * pts * static_cast<size_t>(coords)));
    s->knots = static_cast<double*>(vtlAlloc(sizeof(double) * (static_cast<size_t>(s->order) + pts)));
    if (s->dim == 3)
      for (size_t j = 0; j < pts; ++j) s->points[j * 4 + 3] = 1.0;
  }
  int32_t mark = s->mark;
  if (!reading(io)) mark = s->companion != nullptr ? (s->mark != 0 ? s->mark : 1) : 0;
  vtlFormat(io, "l", &mark);
  s->mark = mark;
  for (int i = 0; i < passes; ++i)
    for (int32_t j = 0; j < s->count; ++j) vtlFormat(io, "d", &s->points[j * coords + i]);
  for (int32_t j = 0; j < s->order + s->count; ++j) vtlFormat(io, "d", &s->knots[j]);
  if (mark != 0) {
    if (gCompanionDepth >= 4) {
      ioFail(io, kVtlCorrupt, "SBad data in file");
      return -1;
    }
    if (reading(io)) s->companion = static_cast<vtlSpline*>(vtlNewObject(VT_SPLINE));
    ++gCompanionDepth;
    const int r = s->companion != nullptr ? splineio(s->companion, io) : -1;
    --gCompanionDepth;
    if (r != 0) return r;
  }
  return 0;
}

void grouplast(vtlGroup* g) {
  g->last = nullptr;
  for (vtlObj* m = g->members; m != nullptr; m = m->next) g->last = m;
}

int clumpio(vtlObj* o, io_buf* io) {
  auto* g = static_cast<vtlGroup*>(o);
  int v;
  if (o->type == VT_PANEL) {
    v = vtlClassVersion(io, VT_PANEL, 2);
    if (reading(io) && v == 0 && vtlClassVersion(io, VT_CLUMP, 2) >= 2) v = 2;
  } else {
    v = vtlClassVersion(io, VT_CLUMP, 2);
  }
  vtlHeaderIO(o, io);
  vtlFormat(io, "G", &g->members);
  grouplast(g);
  if (v >= 2) vtlFormat(io, "12d", g->xf);
  return 0;
}
void groupsetup(vtlObj* o) { identity(static_cast<vtlGroup*>(o)->xf); }

int hatchio(vtlObj* o, io_buf* io) {
  auto* h = static_cast<vtlHatch*>(o);
  const int v = vtlClassVersion(io, VT_HATCH, 3);
  vtlOpenScope(io);
  vtlHeaderIO(o, io);
  if (v >= 2) vtlFormat(io, "d", &h->real1);
  if (v >= 3) vtlFormat(io, "3d3d", h->u, h->v);
  vtlFormat(io, "Q", &h->pattern);
  vtlFormat(io, "G", &h->boundary);
  vtlCloseScope(io);
  // A reference to anything but a style is no pattern.
  if (h->pattern != nullptr && h->pattern->type != VT_STYLE) h->pattern = nullptr;
  return 0;
}
void hatchsetup(vtlObj* o) {
  auto* h = static_cast<vtlHatch*>(o);
  setpoint(h->u, 1, 0, 0, 0);
  setpoint(h->v, 0, 1, 0, 0);
}

int fillio(vtlObj* o, io_buf* io) {
  auto* h = static_cast<vtlHatch*>(o);
  vtlClassVersion(io, VT_FILL, io->headerversion > 2 ? 3 : 2);
  vtlOpenScope(io);
  vtlHeaderIO(o, io);
  vtlFormat(io, "dd 3d3d G", &h->real1, &h->real2, h->u, h->v, &h->boundary);
  vtlCloseScope(io);
  if (reading(io)) vtlJoinOutlines(&h->boundary);
  return 0;
}

int styleio(vtlObj* o, io_buf* io) {
  auto* s = static_cast<vtlStyle*>(o);
  const int v = vtlClassVersion(io, VT_STYLE, io->headerversion < 2 ? 2 : 4);
  int16_t code = static_cast<int16_t>(s->kind - 17);
  if (!reading(io) && (code < 0 || code > 3)) return -1;
  vtlFormat(io, "ss", &code, &s->datalen);
  if (reading(io)) s->kind = static_cast<uint8_t>(code >= 0 && code <= 3 ? code + 17 : 0);
  if (s->datalen != 0) {
    if (code == 3) {
      int32_t n = s->datalen;
      vtlFormat(io, "i", &n);
      if (reading(io)) {
        if (n < 0 || static_cast<size_t>(n) > vtlBytesLeft(io)) {
          ioFail(io, kVtlCorrupt, "SBad data in file");
          return -1;
        }
        s->data = static_cast<char*>(vtlAlloc(static_cast<size_t>(n) + 1));
        s->datalen = static_cast<int16_t>(n);
      }
      vtlFormat(io, "*c", n, s->data);
    } else {
      vtlFormat(io, "T", &s->data);
    }
  }
  switch (s->kind) {
    case 17:
      if (!reading(io)) s->namelen = static_cast<int16_t>(s->name != nullptr ? std::strlen(s->name) : 0);
      vtlFormat(io, "ffsssTc", &s->size, &s->real2, &s->bits, &s->value, &s->namelen, &s->name, &s->raw);
      break;
    case 18:
      vtlFormat(io, v >= 3 ? "xxxx" : "DDDD", &s->reals[0], &s->reals[1], &s->reals[2], &s->reals[3]);
      break;
    case 19:
      vtlFormat(io, v >= 3 ? "sxxxxx" : "sDDDDD", &s->align, &s->reals[0], &s->reals[1], &s->reals[2],
                &s->reals[3], &s->reals[4]);
      break;
    case 20: {
      vtlFormat(io, "iffff", &s->families, &s->freals[0], &s->freals[1], &s->freals[2], &s->freals[3]);
      if (reading(io)) {
        if (s->families < 0 || static_cast<size_t>(s->families) * 9 > vtlBytesLeft(io)) {
          ioFail(io, kVtlCorrupt, "SBad data in file");
          return -1;
        }
        s->familydata = static_cast<float*>(vtlAlloc(sizeof(float) * 19 * (s->families > 0 ? s->families : 1)));
      }
      for (int32_t i = 0; i < s->families; ++i) {
        float* f = s->familydata + 19 * i;
        int16_t a = static_cast<int16_t>(f[5]), w = static_cast<int16_t>(f[6]);
        if (!reading(io) && v < 4 && w > 6) w = 0;
        vtlFormat(io, "fffffssff", &f[0], &f[1], &f[2], &f[3], &f[4], &a, &w, &f[7], &f[8]);
        f[5] = a;
        f[6] = w;
        if (v >= 4) {
          int16_t b = static_cast<int16_t>(f[9]), c = static_cast<int16_t>(f[11]);
          vtlFormat(io, "sfs6f", &b, &f[10], &c, &f[12]);
          f[9] = b;
          f[11] = c;
        }
      }
      break;
    }
    default: break;
  }
  return 0;
}

int textio(vtlObj* o, io_buf* io) {
  auto* t = static_cast<vtlText*>(o);
  vtlClassVersion(io, VT_TEXTED, 1);
  vtlOpenScope(io);
  vtlHeaderIO(o, io);
  if (!reading(io)) {
    t->runcount = 0;
    for (vtlTextRun* r = t->runs; r != nullptr; r = r->next) ++t->runcount;
  }
  vtlFormat(io, "16ddds3dliQ", t->xf, &t->boxwidth, &t->real2, &t->value, t->origin, &t->align,
            &t->runcount, &t->base);
  if (t->base != nullptr && t->base->type != VT_STYLE) t->base = nullptr;
  if (reading(io)) {
    if (t->runcount < 0 || static_cast<size_t>(t->runcount) > vtlBytesLeft(io)) {
      ioFail(io, kVtlCorrupt, "SBad data in file");
      return -1;
    }
    vtlTextRun** tail = &t->runs;
    // The runs' heads with their formats come first, then their texts.
    vtlTextRun* first = nullptr;
    for (int32_t i = 0; i < t->runcount; ++i) {
      auto* r = static_cast<vtlTextRun*>(vtlAlloc(sizeof(vtlTextRun)));
      vtlFormat(io, "Qiiis", &r->para, &r->i1, &r->i2, &r->formats, &r->length);
      if (r->para != nullptr && r->para->type != VT_STYLE) r->para = nullptr;
      if (r->formats < 0 || static_cast<size_t>(r->formats) * 2 > vtlBytesLeft(io)) {
        ioFail(io, kVtlCorrupt, "SBad data in file");
        return -1;
      }
      const size_t nf = static_cast<size_t>(r->formats > 0 ? r->formats : 1);
      r->fonts = static_cast<vtlObj**>(vtlAlloc(sizeof(vtlObj*) * nf));
      r->fontpos = static_cast<int32_t*>(vtlAlloc(sizeof(int32_t) * nf));
      for (int32_t k = 0; k < r->formats; ++k) {
        vtlFormat(io, "Qi", &r->fonts[k], &r->fontpos[k]);
        if (r->fonts[k] != nullptr && r->fonts[k]->type != VT_STYLE) r->fonts[k] = nullptr;
      }
      *tail = r;
      tail = &r->next;
      if (first == nullptr) first = r;
      if (t->align == 0 && r->para != nullptr) {
        const int a = static_cast<vtlStyle*>(r->para)->align;
        t->align = a == 0 || a == 3 ? 16 : a == 1 ? 48 : a == 2 ? 32 : 0;
      }
    }
    for (vtlTextRun* r = first; r != nullptr; r = r->next) vtlFormat(io, "T", &r->text);
  } else {
    for (vtlTextRun* r = t->runs; r != nullptr; r = r->next) {
      r->length = static_cast<int16_t>(r->text != nullptr ? std::strlen(r->text) : 0);
      vtlFormat(io, "Qiiis", &r->para, &r->i1, &r->i2, &r->formats, &r->length);
      for (int32_t k = 0; k < r->formats; ++k) vtlFormat(io, "Qi", &r->fonts[k], &r->fontpos[k]);
    }
    for (vtlTextRun* r = t->runs; r != nullptr; r = r->next) vtlFormat(io, "T", &r->text);
  }
  vtlCloseScope(io);
  return 0;
}
void textsetup(vtlObj* o) {
  auto* t = static_cast<vtlText*>(o);
  identity(t->xf);
  t->origin[3] = 1.0;
}

int wplaneio(vtlObj* o, io_buf* io) {
  auto* w = static_cast<vtlWplane*>(o);
  vtlNameIO(&w->name, io);
  vtlFormat(io, "s 4d 3d 3d", &w->value, w->origin, w->axis1, w->axis2);
  return 0;
}

int instanceio(vtlObj* o, io_buf* io) {
  auto* in = static_cast<vtlInstance*>(o);
  const int v = vtlClassVersion(io, VT_INSTANC2, 1);
  vtlHeaderIO(o, io);
  if (vtlFormat(io, "Y16R", &in->ref, in->xf) < 0) return -1;
  if (v >= 1) vtlFormat(io, "SS", &in->t1, &in->t2);
  return 0;
}
void instancesetup(vtlObj* o) { identity(static_cast<vtlInstance*>(o)->xf); }

int regdataio(vtlObj* o, io_buf* io) {
  auto* r = static_cast<vtlRegData*>(o);
  vtlFormat(io, "SSSlS", &r->t1, &r->t2, &r->t3, &r->value, &r->t4);
  return 0;
}

int wallio(vtlObj* o, io_buf* io) {
  auto* w = static_cast<vtlWall*>(o);
  const int v = vtlClassVersion(io, VT_WALL, io->headerversion > 2 ? 1 : 0);
  vtlHeaderIO(o, io);
  if (v >= 1) {
    vtlFormat(io, "3d3d ds .b", w->start, w->end, &w->thickness, &w->side, 1, &w->flag);
  } else {
    uint8_t raw = static_cast<uint8_t>(w->side);
    vtlFormat(io, "3d3d dc .b", w->start, w->end, &w->thickness, &raw, 1, &w->flag);
    w->side = raw;
  }
  if (v < 2 && reading(io) && w->side != 0) w->side = static_cast<int16_t>((w->side & 0xF0F0) != 0 ? -1 : 1);
  vtlFormat(io, "G", &w->members);
  return 0;
}
void wallsetup(vtlObj* o) {
  auto* w = static_cast<vtlWall*>(o);
  w->start[3] = w->end[3] = 1.0;
}

// The picture bytes, in pieces of at most 16384; read bytes that are not
// a bitmap file get a bitmap file header in front.
int picturebytes(vtlPicture* p, io_buf* io) {
  if (reading(io)) {
    if (p->count < 0 || static_cast<size_t>(p->count) > vtlBytesLeft(io)) {
      ioFail(io, kVtlCorrupt, "SBad data in file");
      return -1;
    }
    if (p->count == 0) return 0;
    uint8_t* raw = static_cast<uint8_t*>(vtlAlloc(static_cast<size_t>(p->count)));
    for (int32_t at = 0; at < p->count; at += 16384) {
      const int n = p->count - at < 16384 ? p->count - at : 16384;
      vtlFormat(io, "*c", n, raw + at);
    }
    if (p->count >= 2 && raw[0] == 'B' && raw[1] == 'M') {
      p->bytes = raw;
      return 0;
    }
    const uint32_t total = static_cast<uint32_t>(p->count) + 14;
    p->bytes = static_cast<uint8_t*>(vtlAlloc(total));
    const uint8_t head[14] = {'B', 'M', uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16),
                              uint8_t(total >> 24), 0, 0, 0, 0, 54, 0, 0, 0};
    std::memcpy(p->bytes, head, 14);
    std::memcpy(p->bytes + 14, raw, static_cast<size_t>(p->count));
    vtlFree(raw);
    p->count = static_cast<int32_t>(total);
    return 0;
  }
  for (int32_t at = 0; at < p->count; at += 16384) {
    const int n = p->count - at < 16384 ? p->count - at : 16384;
    vtlFormat(io, "*c", n, p->bytes + at);
  }
  return 0;
}

int bitmapio(vtlObj* o, io_buf* io) {
  auto* p = static_cast<vtlPicture*>(o);
  const int v = vtlClassVersion(io, VT_BITMAP, 3);
  vtlHeaderIO(o, io);
  if (reading(io)) {
    setpoint(p->dir, 0, 0, 1, 0);
    p->three[1] = 1.0;
  }
  vtlFormat(io, "12d", p->xf);
  if (v >= 2) vtlFormat(io, "4d3d", p->dir, p->three);
  if (v >= 3) {
    vtlFormat(io, "l", &p->count);
  } else {
    vtlFormat(io, "sss ss", &p->dims[0], &p->dims[1], &p->dims[2], &p->dims[3], &p->dims[4]);
    if (reading(io)) {
      int64_t n = 1;
      for (int i = 1; i < 5; ++i) n *= p->dims[i];
      p->count = n < 0 || n > (int64_t(1) << 30) ? -1 : static_cast<int32_t>(n);
    }
  }
  return picturebytes(p, io);
}

int metaio(vtlObj* o, io_buf* io) {
  auto* p = static_cast<vtlPicture*>(o);
  const int v = vtlClassVersion(io, VT_META, 2);
  vtlHeaderIO(o, io);
  if (reading(io)) {
    setpoint(p->dir, 0, 0, 1, 0);
    p->three[1] = 1.0;
  }
  vtlFormat(io, "12dl", p->xf, &p->count);
  if (v >= 2) vtlFormat(io, "4d3d", p->dir, p->three);
  if (v >= 3) vtlFormat(io, "iiii", &p->ints[0], &p->ints[1], &p->ints[2], &p->ints[3]);
  return picturebytes(p, io);
}
void picturesetup(vtlObj* o) { identity(static_cast<vtlPicture*>(o)->xf); }

int cloneio(vtlObj* o, io_buf* io) {
  auto* c = static_cast<vtlClone*>(o);
  if (reading(io)) c->doc = io->doc;
  vtlHeaderIO(o, io);
  vtlFormat(io, "16d S 6d", c->xf, &c->name, c->reals);
  return 0;
}
void clonesetup(vtlObj* o) { identity(static_cast<vtlClone*>(o)->xf); }

// ---- annotation

bool corruptcount(io_buf* io, int32_t n, size_t per) {
  if (n < 0 || (reading(io) && static_cast<size_t>(n) * per > vtlBytesLeft(io) + per)) {
    ioFail(io, kVtlCorrupt, "SBad data in file");
    return true;
  }
  return false;
}

int frameio(vtlFrame* f, io_buf* io, int v) {
  vtlFormat(io, "id 3d", &f->cells, &f->size, f->pos);
  if (v >= 2) vtlFormat(io, "16d", f->xf1);
  if (v >= 3) vtlFormat(io, "16d", f->xf2);
  if (corruptcount(io, f->cells, 2)) return -1;
  if (reading(io))
    f->cellv = static_cast<vtlFrame::cell*>(vtlAlloc(sizeof(vtlFrame::cell) * (f->cells > 0 ? f->cells : 1)));
  for (int32_t i = 0; i < f->cells; ++i) {
    vtlFrame::cell* c = &f->cellv[i];
    vtlFormat(io, "si", &c->value, &c->count);
    if (corruptcount(io, c->count, 1)) return -1;
    if (reading(io)) c->codes = static_cast<int8_t*>(vtlAlloc(static_cast<size_t>(c->count) + 1));
    vtlFormat(io, "*b", c->count, c->codes);
  }
  return 0;
}
void framesetup(vtlFrame* f) {
  identity(f->xf1);
  identity(f->xf2);
  f->pos[3] = 1.0;
}

int gdtio(vtlObj* o, io_buf* io) {
  auto* g = static_cast<vtlGdt*>(o);
  int v = vtlClassVersion(io, VT_GDT, 3);
  if (!reading(io) && io->headerversion < 3) v = 1;
  vtlHeaderIO(o, io);
  if (reading(io)) {
    identity(g->frame.xf1);
    identity(g->frame.xf2);
  }
  return frameio(&g->frame, io, v);
}
void gdtsetup(vtlObj* o) { framesetup(&static_cast<vtlGdt*>(o)->frame); }

int labelio(vtlObj* o, io_buf* io) {
  auto* l = static_cast<vtlLabel*>(o);
  const int v = vtlClassVersion(io, VT_LABEL, 2);
  vtlHeaderIO(o, io);
  vtlFormat(io, "3d3d3d i", l->p[0], l->p[1], l->p[2], &l->value1);
  if (v >= 1) vtlFormat(io, "i", &l->value2);
  if (frameio(&l->frame, io, vtlClassVersion(io, VT_GDT, 3)) != 0) return -1;
  if (v >= 2) vtlFormat(io, "ddd", &l->reals[0], &l->reals[1], &l->reals[2]);
  return 0;
}
void labelsetup(vtlObj* o) {
  auto* l = static_cast<vtlLabel*>(o);
  for (auto& p : l->p) p[3] = 1.0;
  framesetup(&l->frame);
}

int balloonio(vtlObj* o, io_buf* io) {
  auto* b = static_cast<vtlBalloon*>(o);
  const int v = vtlClassVersion(io, VT_BALLOON, 4);
  if (reading(io)) identity(b->xf);
  vtlHeaderIO(o, io);
  vtlFormat(io, "3d3d3d ddd bb SS", b->p[0], b->p[1], b->p[2], &b->reals[0], &b->reals[1], &b->reals[2], &b->shape,
            &b->byte2, &b->t1, &b->t2);
  if (v >= 1) vtlFormat(io, "16d", b->xf);
  if (v >= 3) {
    vtlFormat(io, "ddd", &b->ext1, &b->ext2, &b->margin);
  } else if (reading(io)) {
    b->ext1 = b->ext2 = b->reals[1];
    b->margin = 0.2 * b->reals[1];
  }
  if (reading(io)) {
    b->content = vtlReadObject(io, nullptr);
    if (b->shape > 5) b->content2 = vtlReadObject(io, nullptr);
  } else {
    vtlWriteObject(io, b->content);
    if (b->shape > 5 && b->content2 != nullptr) vtlWriteObject(io, b->content2);
  }
  return 0;
}
void balloonsetup(vtlObj* o) {
  for (auto& p : static_cast<vtlBalloon*>(o)->p) p[3] = 1.0;
}

// The size of the font style of the first format of the first run of the
// dimension's text object; 0 when there is none.
float dimtextsize(const vtlDim* d) {
  const vtlText* t = d->textobj;
  if (t == nullptr || t->runs == nullptr || t->runs->formats <= 0 || t->runs->fonts[0] == nullptr) return 0;
  return static_cast<const vtlStyle*>(t->runs->fonts[0])->size;
}

void formatgroup(vtlDim* d, io_buf* io, bool texts) {
  vtlFormat(io, "bbbbffb", &d->fb[0], &d->fb[1], &d->fb[2], &d->fb[3], &d->height, &d->freal, &d->fb7);
  if (texts) vtlFormat(io, "fSS", &d->fsreal, &d->prefix, &d->suffix);
}

int dimbody(vtlDim* d, io_buf* io) {
  if (io->headerversion != 3) vtlClassVersion(io, VT_DIMEN, 4);
  vtlHeaderIO(d, io);
  const int v = vtlClassVersion(io, VT_DIMEN, 4);
  if (v <= 1) return 0;
  if (!reading(io)) d->textflag = d->textobj != nullptr ? 1 : 0;
  vtlFormat(io, "Sffbbbbi", &d->text, &d->f1, &d->f2, &d->b[0], &d->b[1], &d->b[2], &d->b[3], &d->textflag);
  if (reading(io) && d->text == nullptr) d->text = vtlStrDup(nullptr, "", 0);
  if (d->textflag == 0) return 0;
  if (v <= 4) {
    if (d->textobj == nullptr) d->textobj = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
    return textio(d->textobj, io);
  }
  if (reading(io)) {
    vtlObj* t = vtlReadObject(io, nullptr);
    d->textobj = t != nullptr && t->type == VT_TEXTED ? static_cast<vtlText*>(t) : nullptr;
  } else {
    vtlWriteObject(io, d->textobj);
  }
  return 0;
}

int dimenio(vtlObj* o, io_buf* io) { return dimbody(static_cast<vtlDim*>(o), io); }

int adimenio(vtlObj* o, io_buf* io) {
  auto* d = static_cast<vtlDim*>(o);
  const int v = vtlClassVersion(io, VT_ADIMEN, 4);
  if (const int r = dimbody(d, io)) return r;
  vtlFormat(io, "3d 3d 3d 3d 3d 3d 3d", d->p[0], d->p[1], d->p[2], d->p[3], d->p[4], d->p[5], d->p[6]);
  if (v <= 1) {
    vtlFormat(io, "f", &d->r[0]);
    return 0;
  }
  vtlFormat(io, "3d", d->p[7]);
  vtlFormat(io, v == 2 ? "2f" : "4f", d->r);
  if (v >= 3) formatgroup(d, io, v >= 4);
  return 0;
}
void adimensetup(vtlObj* o) {
  auto* d = static_cast<vtlDim*>(o);
  for (int i = 0; i < 6; ++i) d->p[i][3] = 1.0;
  setpoint(d->p[6], 0, 0, 1, 0);
  setpoint(d->p[7], 1, 0, 0, 0);
}

int ldimenio(vtlObj* o, io_buf* io) {
  auto* d = static_cast<vtlDim*>(o);
  const int v = vtlClassVersion(io, VT_LDIMEN, 5);
  if (const int r = dimbody(d, io)) return r;
  double* P1 = d->p[0];
  double* P2 = d->p[1];
  double* P3 = d->p[2];
  double* D = d->p[3];
  double* E = d->p[4];
  double* G = d->p[5];
  double* H = d->p[6];
  int16_t dirclass = d->kind;
  if (!reading(io) && d->kind == 4)
    dirclass = static_cast<int16_t>(std::fabs(E[0]) < 1e-7 ? 0 : std::fabs(E[1]) < 1e-7 ? 1 : 2);
  if (v == 0) {
    char* extra = nullptr;
    vtlFormat(io, "3d3d3d fSSs", P1, P2, P3, &d->r[0], &d->text, &extra, &d->kind);
    vtlFree(extra);
  } else if (v == 1) {
    vtlFormat(io, "3d3d3d ffs", P1, P2, P3, &d->r[0], &d->r[1], &d->kind);
  } else if (v == 2) {
    vtlFormat(io, "3d3d3d ffsc3d", P1, P2, P3, &d->r[0], &d->r[1], &d->kind, &d->c, D);
    if (d->kind == 4 || d->kind == 5) vtlFormat(io, "3d", E);
  } else if (v == 3) {
    vtlFormat(io, "3d3d3d ffsc3ds", P1, P2, P3, &d->r[0], &d->r[1], &dirclass, &d->c, D, &d->kind);
    if (d->kind == 4 || d->kind == 5) vtlFormat(io, "3d", E);
  } else {
    vtlFormat(io, "3d3d3d ffs c3ds 3d3d3d", P1, P2, P3, &d->r[0], &d->r[1], &dirclass, &d->c, D, &d->kind, E, G, H);
    if (v >= 5) {
      vtlFormat(io, "fb fs 6f", &d->r[2], &d->byte1, &d->r[3], &d->s1, d->six);
      formatgroup(d, io, true);
    }
  }
  if (!reading(io)) return 0;
  if (E[0] == 0 && E[1] == 0 && E[2] == 0 && E[3] == 0) {
    if (d->kind == 0) std::memcpy(E, H, sizeof(double) * 4);
    else if (d->kind == 1) std::memcpy(E, G, sizeof(double) * 4);
    else if (d->kind == 2) {
      const double dx = P2[0] - P1[0], dy = P2[1] - P1[1], dz = P2[2] - P1[2];
      const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (len > 0) setpoint(E, dx / len, dy / len, dz / len, 0);
    }
  }
  const float size = dimtextsize(d);
  if (v < 5 && size != 0) {
    // The first and third reals of the newest form's "fb fs ff ff ff".
    d->height = d->fsreal = size;
    d->r[2] = d->six[0] = 0.4f * size;
  }
  return 0;
}
void ldimensetup(vtlObj* o) {
  auto* d = static_cast<vtlDim*>(o);
  for (int i = 0; i < 3; ++i) d->p[i][3] = 1.0;
  setpoint(d->p[5], 1, 0, 0, 0);
  setpoint(d->p[6], 0, 1, 0, 0);
}

int arclendiio(vtlObj* o, io_buf* io) {
  auto* d = static_cast<vtlDim*>(o);
  const int v = vtlClassVersion(io, VT_ARCLENDI, io->formatversion > 212 ? 5 : 4);
  if (const int r = dimbody(d, io)) return r;
  if (v < 4) return -1;
  vtlFormat(io, "3d3d3d 3d3d3d ffs 3d", d->p[0], d->p[1], d->p[2], d->p[3], d->p[4], d->p[5], &d->r[0], &d->r[1],
            &d->s1, d->p[6]);
  if (v >= 5) {
    vtlFormat(io, "ff", &d->r[2], &d->r[3]);
    formatgroup(d, io, false);
  }
  return 0;
}

int rdimenio(vtlObj* o, io_buf* io) {
  auto* d = static_cast<vtlDim*>(o);
  const int v = vtlClassVersion(io, VT_RDIMEN, 6);
  if (const int r = dimbody(d, io)) return r;
  if (v == 0) return -1;
  vtlFormat(io, "3d3d3d ff", d->p[0], d->p[1], d->p[2], &d->r[0], &d->r[1]);
  if (v >= 2) vtlFormat(io, "b", &d->byte1);
  if (v >= 3) vtlFormat(io, "3d3d", d->p[3], d->p[4]);
  if (v >= 4) vtlFormat(io, "b", &d->fb7);
  if (v >= 5) vtlFormat(io, "b", &d->fb[2]);
  if (v >= 6) {
    formatgroup(d, io, true);
  } else if (reading(io)) {
    const float size = dimtextsize(d);
    if (size != 0) d->height = d->fsreal = size;
  }
  return 0;
}
void rdimensetup(vtlObj* o) {
  auto* d = static_cast<vtlDim*>(o);
  for (int i = 0; i < 3; ++i) d->p[i][3] = 1.0;
  setpoint(d->p[3], 0, 0, 1, 0);
  setpoint(d->p[4], 1, 0, 0, 0);
}

// Types whose contents the import does not use: their records are
// skipped by length on reading (only the header is kept).
int opaqueio(vtlObj* o, io_buf* io) {
  if (o->type == VT_VOLUME || o->type == VT_NURBSURF || o->type == VT_BEZIER || o->type == VT_PATH)
    return 0;
  vtlHeaderIO(o, io);
  return 0;
}

// Release routines free what an object owns outside itself. Styles and
// other objects reached through references are shared within their scope
// and stay: the pool releases them with the document.
void stylerelease(vtlObj* o) {
  auto* s = static_cast<vtlStyle*>(o);
  vtlFreePtr(reinterpret_cast<void**>(&s->data));
  if (s->kind == 17) vtlFreePtr(reinterpret_cast<void**>(&s->name));
  if (s->kind == 20) vtlFreePtr(reinterpret_cast<void**>(&s->familydata));
}
void textrelease(vtlObj* o) {
  auto* t = static_cast<vtlText*>(o);
  for (vtlTextRun* r = t->runs; r != nullptr;) {
    vtlTextRun* n = r->next;
    vtlFree(r->fonts);
    vtlFree(r->fontpos);
    vtlFree(r->text);
    vtlFree(r);
    r = n;
  }
  t->runs = nullptr;
  t->base = nullptr;
}
void dimrelease(vtlObj* o) {
  auto* d = static_cast<vtlDim*>(o);
  vtlFreeObject(d->textobj);
  d->textobj = nullptr;
  vtlFreePtr(reinterpret_cast<void**>(&d->text));
  vtlFreePtr(reinterpret_cast<void**>(&d->prefix));
  vtlFreePtr(reinterpret_cast<void**>(&d->suffix));
}

const vtlTypeInfo kTypes[45] = {
    {nullptr, 0, nullptr, nullptr, nullptr},
    {"line", sizeof(vtlLine), lineio, linesetup, nullptr},
    {"point", sizeof(vtlPointObj), pointio, pointsetup, nullptr},
    {"ellipse", sizeof(vtlEllipse), ellipseio, ellipsesetup, nullptr},
    {"spline", sizeof(vtlSpline), splineio, nullptr, nullptr},
    {"clump", sizeof(vtlGroup), clumpio, groupsetup, nullptr},
    {"hatch", sizeof(vtlHatch), hatchio, hatchsetup, nullptr},
    {"fill", sizeof(vtlHatch), fillio, hatchsetup, nullptr},
    {"wall", sizeof(vtlWall), wallio, wallsetup, nullptr},
    {"instanc2", sizeof(vtlInstance), instanceio, instancesetup, nullptr},
    {"arc", sizeof(vtlArc), arcio, arcsetup, nullptr},
    {"arctan", sizeof(vtlArc), arcio, arcsetup, nullptr},
    {"arcctr", sizeof(vtlArc), arcio, arcsetup, nullptr},
    {"arc3pt", sizeof(vtlArc), arcio, arcsetup, nullptr},
    {"dimen", sizeof(vtlDim), dimenio, nullptr, dimrelease},
    {"adimen", sizeof(vtlDim), adimenio, adimensetup, dimrelease},
    {"ldimen", sizeof(vtlDim), ldimenio, ldimensetup, dimrelease},
    {"arclendi", sizeof(vtlDim), arclendiio, nullptr, dimrelease},
    {"rdimen", sizeof(vtlDim), rdimenio, rdimensetup, dimrelease},
    {"raddimen", sizeof(vtlDim), rdimenio, rdimensetup, dimrelease},
    {"diadimen", sizeof(vtlDim), rdimenio, rdimensetup, dimrelease},
    {"wplane", sizeof(vtlWplane), wplaneio, nullptr, nullptr},
    {"bitmap", sizeof(vtlPicture), bitmapio, picturesetup, nullptr},
    {"meta", sizeof(vtlPicture), metaio, picturesetup, nullptr},
    {"style", sizeof(vtlStyle), styleio, nullptr, stylerelease},
    {"symbmast", 0, nullptr, nullptr, nullptr},
    {"textEd", sizeof(vtlText), textio, textsetup, textrelease},
    {"balloon", sizeof(vtlBalloon), balloonio, balloonsetup, nullptr},
    {"gdt", sizeof(vtlGdt), gdtio, gdtsetup, nullptr},
    {"label", sizeof(vtlLabel), labelio, labelsetup, nullptr},
    {"colorTab", sizeof(vtlOpaque), opaqueio, nullptr, nullptr},
    {"file", 0, nullptr, nullptr, nullptr},
    {"gobject", 0, nullptr, nullptr, nullptr},
    {"layrtbl", 0, nullptr, nullptr, nullptr},
    {"#bezier", sizeof(vtlBezier), opaqueio, nullptr, nullptr},
    {"#path", sizeof(vtlGroup), opaqueio, nullptr, nullptr},
    {"clone", sizeof(vtlClone), cloneio, clonesetup, nullptr},
    {"brline", sizeof(vtlLine), lineio, linesetup, nullptr},
    {"brarc", sizeof(vtlArc), arcio, arcsetup, nullptr},
    {"brspline", sizeof(vtlSpline), splineio, nullptr, nullptr},
    {"brellips", sizeof(vtlEllipse), ellipseio, ellipsesetup, nullptr},
    {"panel", sizeof(vtlGroup), clumpio, groupsetup, nullptr},
    {"RegData", sizeof(vtlRegData), regdataio, nullptr, nullptr},
    {"volume", sizeof(vtlOpaque), opaqueio, nullptr, nullptr},
    {"nurbsurf", sizeof(vtlOpaque), opaqueio, nullptr, nullptr},
};

}  // namespace

void vtlRestartReadFailures() { gReadFailures = 0; }

const vtlTypeInfo* vtlTypeInfoOf(int type) {
  if (type < 1 || type > 44) return nullptr;
  return &kTypes[type];
}

// ------------------------------------------------------------ class table

int vtlTypeByName(const char* name) {
  if (name == nullptr) return 0;
  const char* n = std::strcmp(name, "ballon") == 0 ? "balloon" : name;
  for (int i = 1; i <= 44; ++i)
    if (std::strcmp(kTypes[i].name, n) == 0) return i;
  return 0;
}

namespace {
void growclasses(io_buf* io, int need) {
  if (need <= io->classcap) return;
  int cap = io->classcap == 0 ? 16 : io->classcap;
  while (cap < need) cap *= 2;
  auto* grown = static_cast<vtlClass*>(std::realloc(io->classes, sizeof(vtlClass) * cap));
  if (grown == nullptr) std::abort();
  std::memset(grown + io->classcap, 0, sizeof(vtlClass) * (cap - io->classcap));
  io->classes = grown;
  io->classcap = cap;
}
}  // namespace

int vtlClassIndex(io_buf* io, int type) {
  for (int i = 0; i < io->classcount; ++i)
    if (io->classes[i].type == type) return i;
  growclasses(io, io->classcount + 1);
  vtlClass* c = &io->classes[io->classcount];
  c->type = type;
  c->version = 0;
  std::snprintf(c->name, sizeof c->name, "%s", type >= 1 && type <= 44 ? kTypes[type].name : "");
  return io->classcount++;
}

int16_t vtlClassVersion(io_buf* io, int type, int highest) {
  if (io->mode == 'r') {
    for (int i = 0; i < io->classcount; ++i)
      if (io->classes[i].type == type) return io->classes[i].version;
    return 0;
  }
  const int ci = vtlClassIndex(io, type);
  vtlClass* c = &io->classes[ci];
  if (c->version == 0) {
    const knownclass* k = known(type);
    if (k != nullptr) {
      int col = 9;
      for (int i = 0; i < 10; ++i) {
        if (kFormats[i] >= io->formatversion) {
          col = i;
          break;
        }
      }
      c->version = k->v[col];
    } else {
      c->version = static_cast<int16_t>(highest);
    }
  }
  return c->version;
}

int vtlDeriveFormatVersion(io_buf* io) {
  if (io->classcount == 0) return 100;
  for (int f = 0; f < 10; ++f) {
    bool match = true;
    for (int i = 0; i < io->classcount; ++i) {
      const knownclass* k = known(io->classes[i].type);
      if (k == nullptr) continue;
      if (k->v[f] != io->classes[i].version) {
        vtlDebug("match failed: v%d: type '%s' expected version %d, got version %d\n", kFormats[f], k->name,
                 k->v[f], io->classes[i].version);
        match = false;
      }
    }
    if (match) return kFormats[f];
  }
  for (int i = 0; i < io->classcount; ++i)
    vtlDebug("match failed: class '%.31s' version %d\n", io->classes[i].name, io->classes[i].version);
  return 999;
}

void vtlClassSegment(io_buf* io, int phase) {
  if (phase == 2) {
    int32_t count = 0;
    // A class takes at least one byte.
    if (vtlFormat(io, "i", &count) < 0 || count < 0 || count > kVtlMaxClasses ||
        static_cast<size_t>(count) > vtlBytesLeft(io)) {
      ioFail(io, kVtlCorrupt, "SFile has been corrupted. Cannot read.");
      return;
    }
    io->classcount = 0;
    growclasses(io, count);
    for (int32_t i = 0; i < count; ++i) {
      char name[257];
      int16_t len = 256;
      vtlFormat(io, "C", &len, name);
      name[len < 256 ? len : 256] = '\0';
      int16_t version = 0;
      if (io->headerversion != 0) vtlFormat(io, "s", &version);
      vtlClass* c = &io->classes[i];
      c->type = vtlTypeByName(name);
      c->version = version;
      std::snprintf(c->name, sizeof c->name, "%.27s", name);
      io->classcount = i + 1;
    }
    if (io->pastend) ioFail(io, kVtlCorrupt, "SFile has been corrupted. Cannot read.");
  } else if (phase == 3) {
    int32_t count = io->classcount;
    vtlFormat(io, "i", &count);
    for (int32_t i = 0; i < count; ++i) {
      const vtlClass* c = &io->classes[i];
      char name[32];
      std::snprintf(name, sizeof name, "%s", c->type >= 1 && c->type <= 44 ? kTypes[c->type].name : c->name);
      auto len = static_cast<int16_t>(std::strlen(name));
      vtlFormat(io, "C", &len, name);
      int16_t version = c->version;
      if (io->headerversion != 0) vtlFormat(io, "s", &version);
    }
  } else if (phase == 4 || phase == 5) {
    std::free(io->classes);
    io->classes = nullptr;
    io->classcount = io->classcap = 0;
  }
}

// ------------------------------------------------------------ objects

vtlObj* vtlNewObject(int type) {
  const vtlTypeInfo* t = vtlTypeInfoOf(type);
  if (t == nullptr || t->size == 0) return nullptr;
  auto* o = static_cast<vtlObj*>(vtlAlloc(t->size));
  o->type = static_cast<int16_t>(type);
  if (t->setup != nullptr) t->setup(o);
  return o;
}

vtlObj* vtlNewObjectForClass(io_buf* io, int classindex, char name[12]) {
  if (name != nullptr) name[0] = '\0';
  if (classindex < 0 || classindex >= io->classcount) return nullptr;
  const vtlClass* c = &io->classes[classindex];
  if (name != nullptr) std::snprintf(name, 12, "%.11s", c->name);
  if (c->type == 0) return nullptr;
  return vtlNewObject(c->type);
}

vtlObj* vtlReadObject(io_buf* io, int* end) {
  if (end != nullptr) *end = 0;
  int32_t ci = 0, stored = 0;
  if (vtlFormat(io, "il", &ci, &stored) < 0 || ci < 0) {
    if (end != nullptr) *end = -1;
    return nullptr;
  }
  const uint32_t length = vtlRecordLength(io, static_cast<uint32_t>(stored));
  const size_t start = vtlTell(io);
  if (length > vtlBytesLeft(io) || io->readdepth >= kVtlMaxDepth) {
    ioFail(io, kVtlCorrupt, "SBad data in file");
    if (end != nullptr) *end = -1;
    return nullptr;
  }
  io->readends[++io->readdepth] = start + length;
  char name[12];
  vtlObj* obj = vtlNewObjectForClass(io, ci, name);
  if (obj != nullptr) {
    const vtlTypeInfo* t = vtlTypeInfoOf(obj->type);
    const int r = t->io(obj, io);
    if (r != 0 || io->pastend) {
      if (gReadFailures < 10) {
        ++gReadFailures;
        vtlAlert("WError reading object of type ^0", name);
      }
      vtlFreeObject(obj);
      obj = nullptr;
    }
  }
  --io->readdepth;
  if (vtlTell(io) != start + length && !vtlSeek(io, start + length)) ioFail(io, kVtlCorrupt, "TBad seek");
  io->pastend = false;
  return obj;
}

void vtlWriteObject(io_buf* io, vtlObj* obj) {
  if (obj == nullptr) return;
  while (obj->type == VT_BEZIER) obj = vtlBezierToSpline(static_cast<vtlBezier*>(obj));
  const vtlTypeInfo* t = vtlTypeInfoOf(obj->type);
  if (t == nullptr || t->io == nullptr) return;
  const int ci = vtlClassIndex(io, obj->type);
  vtlBeginRecord(io, ci);
  t->io(obj, io);
  vtlEndRecord(io, true);
}

namespace {
int newref(io_buf* io) {
  if (io->refcount + 1 >= io->refcap) {
    const int cap = io->refcap == 0 ? 64 : io->refcap * 2;
    auto* grown = static_cast<vtlObj**>(std::realloc(io->refs, sizeof(vtlObj*) * cap));
    if (grown == nullptr) std::abort();
    io->refs = grown;
    io->refcap = cap;
  }
  io->refs[++io->refcount] = nullptr;
  return io->refcount;
}
}  // namespace

vtlObj* vtlReadRef(io_buf* io) {
  int32_t index = 0;
  if (vtlFormat(io, "l", &index) < 0) return nullptr;
  if (index == 0) {
    const int num = newref(io);
    vtlObj* obj = vtlReadObject(io, nullptr);
    io->refs[num] = obj;
    return obj;
  }
  if (index >= 1 && index <= io->refcount) return io->refs[index];
  return nullptr;
}

void vtlWriteRef(io_buf* io, vtlObj* obj) {
  // No reference: an index no table holds, which reads back as none.
  if (obj == nullptr) {
    putlong(io, -1);
    return;
  }
  for (int i = 1; i <= io->refcount; ++i) {
    if (io->refs[i] == obj) {
      putlong(io, i);
      return;
    }
  }
  const int num = newref(io);
  io->refs[num] = obj;
  putlong(io, 0);
  vtlWriteObject(io, obj);
}

void vtlOpenScope(io_buf* io) { ++io->refdepth; }
void vtlCloseScope(io_buf* io) {
  if (io->refdepth > 0) --io->refdepth;
  if (io->refdepth == 0) io->refcount = 0;
}

namespace {
int32_t countmembers(vtlObj* list) {
  int32_t n = 0;
  for (vtlObj* o = list; o != nullptr; o = o->next)
    n += o->type == VT_PATH ? countmembers(static_cast<vtlGroup*>(o)->members) : 1;
  return n;
}
void writemembers(io_buf* io, vtlObj* list) {
  for (vtlObj* o = list; o != nullptr; o = o->next) {
    if (o->type == VT_PATH) writemembers(io, static_cast<vtlGroup*>(o)->members);
    else vtlWriteObject(io, o);
  }
}
}  // namespace

void vtlGroupIO(io_buf* io, vtlObj** head) {
  if (io->mode == 'w') {
    int32_t n = countmembers(*head);
    vtlFormat(io, "i", &n);
    writemembers(io, *head);
    return;
  }
  int32_t n = 0;
  vtlFormat(io, "i", &n);
  // Every record takes at least two bytes.
  if (n < 0 || static_cast<size_t>(n) > vtlBytesLeft(io) / 2) {
    ioFail(io, kVtlCorrupt, "SBad data in file");
    *head = nullptr;
    return;
  }
  vtlObj** tail = head;
  *tail = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    int end = 0;
    vtlObj* o = vtlReadObject(io, &end);
    if (end == -1) break;
    if (o == nullptr) continue;
    o->next = nullptr;
    *tail = o;
    tail = &o->next;
  }
}

int vtlHeaderIO(vtlObj* obj, io_buf* io) {
  const int hv = io->headerversion;
  const int v = vtlClassVersion(io, VT_GOBJECT, hv < 3 ? 2 : hv < 7 ? 3 : 7);
  if (v == 0) return vtlFormat(io, "ss", &obj->style, &obj->width);
  if (v == 1) return vtlFormat(io, "ssbbL", &obj->style, &obj->width, &obj->color, &obj->flagbyte, obj);
  if (v == 2)
    return vtlFormat(io, "ssbbLi", &obj->style, &obj->width, &obj->color, &obj->flagbyte, obj, &obj->attrint);
  const int r = vtlFormat(io, "ssbbLil", &obj->style, &obj->width, &obj->color, &obj->flagbyte, obj,
                          &obj->attrint, &obj->attrlong);
  vtlPropsIO(&obj->props, io);
  return r;
}

// ------------------------------------------------------------ properties

namespace {
vtlProps* newprops(int count, int text) {
  const int cap = (count + 1) & ~1;
  const int tcap = (text + 7) & ~7;
  const long bytes = 8L + 4L * cap + tcap;
  if (count < 0 || text < 0 || bytes >= 32768) return nullptr;
  auto* p = static_cast<vtlProps*>(vtlAlloc(sizeof(vtlProps)));
  p->cap = static_cast<int16_t>(cap);
  p->textcap = static_cast<int16_t>(tcap);
  p->entries = static_cast<vtlProps::entry*>(vtlAlloc(sizeof(vtlProps::entry) * (cap > 0 ? cap : 1)));
  p->text = static_cast<char*>(vtlAlloc(static_cast<size_t>(tcap) + 1));
  return p;
}
void freeprops(vtlProps* p) {
  if (p == nullptr) return;
  vtlFree(p->entries);
  vtlFree(p->text);
  vtlFree(p);
}
}  // namespace

void vtlFreeObject(vtlObj* obj) {
  if (obj == nullptr) return;
  const vtlTypeInfo* t = vtlTypeInfoOf(obj->type);
  if (t != nullptr && t->release != nullptr) t->release(obj);
  freeprops(obj->props);
  vtlFree(obj);
}

void vtlPropsIO(vtlProps** props, io_buf* io) {
  if (io->mode == 'w') {
    vtlProps* p = *props;
    int32_t zero = 0;
    int16_t count = p != nullptr ? p->count : 0, used = p != nullptr ? p->used : 0;
    vtlFormat(io, "iiss", &zero, &zero, &count, &used);
    if (p == nullptr) return;
    int off = 0;
    for (int i = 0; i < p->count; ++i) {
      int16_t nl = p->entries[i].namelen, vl = static_cast<int16_t>(p->entries[i].valuelen);
      vtlFormat(io, "CC", &nl, p->text + off, &vl, p->text + off + nl);
      off += nl + vl;
    }
    return;
  }
  freeprops(*props);
  *props = nullptr;
  int32_t first = 0, second = 0;
  int16_t count = 0, used = 0;
  vtlFormat(io, "iiss", &first, &second, &count, &used);
  if (first != 0 || (count == 0 && used == 0)) return;
  vtlProps* p = newprops(count, used);
  if (p == nullptr) return;
  *props = p;
  for (int i = 0; i < count; ++i) {
    int16_t room = static_cast<int16_t>(p->textcap - p->used);
    vtlFormat(io, "C", &room, p->text + p->used);
    const int nl = room > 255 ? 255 : room;
    p->used = static_cast<int16_t>(p->used + room);
    int16_t vroom = static_cast<int16_t>(p->textcap - p->used);
    vtlFormat(io, "C", &vroom, p->text + p->used);
    p->used = static_cast<int16_t>(p->used + vroom);
    p->entries[i].namelen = static_cast<uint8_t>(nl);
    p->entries[i].valuelen = static_cast<uint16_t>(vroom + (room - nl));
    p->count = static_cast<int16_t>(i + 1);
    if (io->pastend) break;
  }
}

const char* vtlPropGet(const vtlProps* props, const char* name, char* buffer, int size) {
  if (props == nullptr || name == nullptr || buffer == nullptr || size <= 0) return nullptr;
  int off = 0;
  const size_t want = std::strlen(name);
  for (int i = 0; i < props->count; ++i) {
    const int nl = props->entries[i].namelen, vl = props->entries[i].valuelen;
    if (static_cast<size_t>(nl) <= want && std::memcmp(props->text + off, name, static_cast<size_t>(nl)) == 0) {
      const int n = vl < size - 1 ? vl : size - 1;
      std::memcpy(buffer, props->text + off + nl, static_cast<size_t>(n));
      buffer[n] = '\0';
      return buffer;
    }
    off += nl + vl;
  }
  return nullptr;
}

int vtlPropSet(vtlProps** props, const char* name, const char* value) {
  const size_t nl = std::strlen(name) > 255 ? 255 : std::strlen(name);
  const size_t vl = std::strlen(value);
  vtlProps* p = *props;
  // Entries after the name's entry are rebuilt in a new block: simple and
  // the lists are short.
  int count = p != nullptr ? p->count : 0;
  int used = p != nullptr ? p->used : 0;
  int found = -1, foundoff = 0, off = 0;
  for (int i = 0; i < count; ++i) {
    const int enl = p->entries[i].namelen, evl = p->entries[i].valuelen;
    if (static_cast<size_t>(enl) == nl && std::memcmp(p->text + off, name, nl) == 0) {
      found = i;
      foundoff = off;
      break;
    }
    off += enl + evl;
  }
  const int newused = found >= 0 ? used - p->entries[found].valuelen + static_cast<int>(vl)
                                 : used + static_cast<int>(nl + vl);
  vtlProps* q = newprops(found >= 0 ? count : count + 1, newused + (found >= 0 ? 0 : 9));
  if (q == nullptr) return kVtlPropsFull;
  int out = 0;
  off = 0;
  for (int i = 0; i < count; ++i) {
    const int enl = p->entries[i].namelen, evl = p->entries[i].valuelen;
    std::memcpy(q->text + out, p->text + off, static_cast<size_t>(enl));
    if (i == found) {
      std::memcpy(q->text + out + enl, value, vl);
      q->entries[i] = {static_cast<uint8_t>(enl), static_cast<uint16_t>(vl)};
      out += enl + static_cast<int>(vl);
    } else {
      std::memcpy(q->text + out + enl, p->text + off + enl, static_cast<size_t>(evl));
      q->entries[i] = p->entries[i];
      out += enl + evl;
    }
    off += enl + evl;
  }
  (void)foundoff;
  q->count = static_cast<int16_t>(count);
  if (found < 0) {
    std::memcpy(q->text + out, name, nl);
    std::memcpy(q->text + out + nl, value, vl);
    q->entries[count] = {static_cast<uint8_t>(nl), static_cast<uint16_t>(vl)};
    out += static_cast<int>(nl + vl);
    q->count = static_cast<int16_t>(count + 1);
  }
  q->used = static_cast<int16_t>(out);
  freeprops(p);
  *props = q;
  return 0;
}

int vtlPropSetLinetype(vtlProps** props, const char* value) { return vtlPropSet(props, ".linetype", value); }

bool vtlPropHas(const vtlObj* obj, const char* name) {
  char buf[128];
  return obj != nullptr && vtlPropGet(obj->props, name, buf, sizeof buf) != nullptr;
}

void vtlPropText(const vtlObj* obj, const char* name, char* buffer, int size) {
  if (size <= 0) return;
  buffer[0] = '\0';
  if (obj != nullptr) vtlPropGet(obj->props, name, buffer, size);
}

int vtlPropLinetype(const vtlObj* obj) {
  char buf[64];
  if (obj == nullptr || vtlPropGet(obj->props, ".linetype", buf, sizeof buf) == nullptr) return 0;
  return static_cast<int>(std::strtol(buf, nullptr, 10));
}

double vtlPropReal(const vtlObj* obj, const char* name) {
  char buf[128];
  if (obj == nullptr || vtlPropGet(obj->props, name, buf, sizeof buf) == nullptr) return 0.0;
  return std::strtod(buf, nullptr);
}

// ------------------------------------------------------------ geometry helpers

bool vtlPointsMeet(const double* a, const double* b, double tolerance) {
  double s = 0;
  for (int i = 0; i < 4; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s <= tolerance;
}

double vtlDist2(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1];
  return std::sqrt(dx * dx + dy * dy);
}

double vtlAngleDeg(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return 0.0;
  double a = std::atan2(y, x) * (180.0 / 3.14159265358979323846);
  if (a < 0) a += 360.0;
  return a;
}

double vtlArcRadius(const vtlArc* arc) {
  double s = 0;
  for (int i = 0; i < 4; ++i) s += (arc->start[i] - arc->centre[i]) * (arc->start[i] - arc->centre[i]);
  return std::sqrt(s);
}

void vtlArcFrame(const vtlArc* arc, double m[16]) {
  double u[4], v[4];
  for (int i = 0; i < 4; ++i) {
    u[i] = arc->start[i] - arc->centre[i];
    v[i] = arc->axis2[i];
  }
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2] + u[3] * u[3];
  double n[4] = {v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2], v[0] * u[1] - v[1] * u[0], 0.0};
  for (int i = 0; i < 3; ++i) n[i] = uu != 0 ? n[i] / uu : 0.0;
  for (int i = 0; i < 4; ++i) {
    m[i] = u[i];
    m[4 + i] = v[i];
    m[8 + i] = n[i];
    m[12 + i] = arc->centre[i];
  }
}

int vtlVecDiv(int n, const double* v, double divisor, double* out) {
  if (divisor == 0.0) return -4;
  for (int i = 0; i < n; ++i) out[i] = v[i] / divisor;
  return 0;
}

int vtlVecNormalize(const double* v, double* out) {
  double s = 0;
  for (int i = 0; i < 4; ++i) s += v[i] * v[i];
  if (vtlVecDiv(4, v, std::sqrt(s), out) != 0) {
    for (int i = 0; i < 4; ++i) out[i] = 0.0;
    return -4;
  }
  return 0;
}

int vtlVecEqual(const double* a, const double* b) {
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return 0;
  return 1;
}

void vtlVecTimesMatrix(const double* v, const double* m, double* out) {
  double r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = 0.0;
    for (int j = 0; j < 4; ++j) r[i] += v[j] * m[j * 4 + i];
  }
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}

void vtlTranspose(const double* m, double* out) {
  double t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
  for (int i = 0; i < 16; ++i) out[i] = t[i];
}

void vtlSetVec(int n, double* v, ...) {
  va_list ap;
  va_start(ap, v);
  for (int i = 0; i < n; ++i) v[i] = static_cast<double>(va_arg(ap, int));
  va_end(ap);
}

namespace {
// Crout's method on an n by n matrix, pivoting on the values scaled by their
// row's largest element so that a row of large numbers does not win the pivot
// by size alone.
int ludecompose(int n, double* a, int* perm, double* scale) {
  for (int r = 0; r < n; ++r) {
    double big = 0.0;
    for (int c = 0; c < n; ++c) big = std::max(big, std::fabs(a[r * n + c]));
    if (big == 0.0) return -4;
    scale[r] = big;
    perm[r] = r;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double s = a[i * n + j];
      for (int k = 0; k < i; ++k) s -= a[i * n + k] * a[k * n + j];
      a[i * n + j] = s;
    }
    double big = -1.0;
    int piv = j;
    for (int i = j; i < n; ++i) {
      double s = a[i * n + j];
      for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[k * n + j];
      a[i * n + j] = s;
      const double v = std::fabs(s) / scale[i];
      if (v > big) {
        big = v;
        piv = i;
      }
    }
    if (piv != j) {
      for (int k = 0; k < n; ++k) std::swap(a[piv * n + k], a[j * n + k]);
      std::swap(scale[piv], scale[j]);
      std::swap(perm[piv], perm[j]);
    }
    if (a[j * n + j] == 0.0) return -1;
    for (int i = j + 1; i < n; ++i) a[i * n + j] /= a[j * n + j];
  }
  return 0;
}

int lusolve(int n, const double* lu, const int* perm, const double* rhs, double* x, double* y) {
  for (int i = 0; i < n; ++i) {
    double s = rhs[perm[i]];
    for (int k = 0; k < i; ++k) s -= lu[i * n + k] * y[k];
    y[i] = s;
  }
  for (int i = n - 1; i >= 0; --i) {
    if (lu[i * n + i] == 0.0) return -1;
    double s = y[i];
    for (int k = i + 1; k < n; ++k) s -= lu[i * n + k] * x[k];
    x[i] = s / lu[i * n + i];
  }
  return 0;
}
}  // namespace

int vtlLuDecompose(double* m, int* perm) {
  double scale[4];
  return ludecompose(4, m, perm, scale);
}

int vtlLuSolve(const double* lu, const int* perm, const double* rhs, double* x) {
  double y[4];
  return lusolve(4, lu, perm, rhs, x, y);
}

int vtlSolve(int n, const double* rhs, const double* m, double* x) {
  if (n < 1) return -1;
  const size_t elems = static_cast<size_t>(n) * static_cast<size_t>(n);
  if (n == 4) {
    double a[16];
    vtlTranspose(m, a);
    int perm[4];
    const int rc = vtlLuDecompose(a, perm);
    return rc != 0 ? rc : vtlLuSolve(a, perm, rhs, x);
  }
  double fixed[16 + 3 * 4];
  int fperm[4];
  double* work = fixed;
  int* perm = fperm;
  std::unique_ptr<double[]> heap;
  std::unique_ptr<int[]> heapperm;
  if (elems > 16) {
    heap.reset(new (std::nothrow) double[elems + 2 * static_cast<size_t>(n)]);
    heapperm.reset(new (std::nothrow) int[static_cast<size_t>(n)]);
    if (heap == nullptr || heapperm == nullptr) return -3;
    work = heap.get();
    perm = heapperm.get();
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) work[c * n + r] = m[r * n + c];
  double* scale = work + elems;
  double* y = scale + n;
  const int rc = ludecompose(n, work, perm, scale);
  return rc != 0 ? rc : lusolve(n, work, perm, rhs, x, y);
}

double vtlArcSweep(const vtlArc* arc) {
  if (arc->closed != 0) return 360.0;
  double f[16], x[4] = {0, 0, 0, 0};
  vtlArcFrame(arc, f);
  if (vtlSolve(4, arc->end, f, x) != 0) return 0.0;
  return vtlAngleDeg(x[0], x[1]);
}

namespace {
void copyheader(vtlObj* to, const vtlObj* from) {
  to->style = from->style;
  to->width = from->width;
  to->color = from->color;
  to->flagbyte = from->flagbyte;
  to->layer = from->layer;
  to->attrint = from->attrint;
  to->attrlong = from->attrlong;
}
}  // namespace

vtlObj* vtlSplineToBeziers(const vtlSpline* spline) {
  if (spline == nullptr) return nullptr;
  const vtlSpline* s = spline;
  if ((s->flags & 2) == 0) {
    s = spline->companion;
    if (s == nullptr || (s->flags & 2) == 0) return nullptr;
  }
  if (s->points == nullptr) return nullptr;
  const int coords = s->dim + 1;
  vtlObj* head = nullptr;
  vtlObj** tail = &head;
  for (int i = 3; i < s->count; i += 3) {
    auto* b = static_cast<vtlBezier*>(vtlNewObject(VT_BEZIER));
    copyheader(b, spline);
    for (int k = 0; k < 4; ++k) {
      const double* p = s->points + static_cast<size_t>(i - 3 + k) * coords;
      b->p[k][0] = p[0];
      b->p[k][1] = s->dim >= 2 ? p[1] : 0.0;
      b->p[k][2] = s->dim >= 3 ? p[2] : 0.0;
      b->p[k][3] = 1.0;
    }
    *tail = b;
    tail = &b->next;
  }
  return head;
}

vtlSpline* vtlBezierToSpline(const vtlBezier* b) {
  auto make = [&](int16_t flags, const double* knots) {
    auto* s = static_cast<vtlSpline*>(vtlNewObject(VT_SPLINE));
    copyheader(s, b);
    s->order = 4;
    s->dim = 3;
    s->count = s->cap = 4;
    s->value = 1;
    s->flags = flags;
    s->points = static_cast<double*>(vtlAlloc(sizeof(double) * 16));
    s->knots = static_cast<double*>(vtlAlloc(sizeof(double) * 8));
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 4; ++i) s->points[k * 4 + i] = i == 3 ? 1.0 : b->p[k][i];
    for (int i = 0; i < 8; ++i) s->knots[i] = knots[i];
    return s;
  };
  const double k1[8] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0, 4.0 / 3.0, 4.0 / 3.0, 4.0 / 3.0, 4.0 / 3.0};
  const double k2[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  vtlSpline* s = make(6, k1);
  s->companion = make(4, k2);
  s->mark = 1;
  return s;
}

// ------------------------------------------------------------ outlines

namespace {

bool joinable(const vtlObj* o) {
  return o->type == VT_LINE || (o->type >= VT_ARC && o->type <= VT_ARC3PT) || o->type == VT_PATH;
}

bool ends(vtlObj* o, const double** a, const double** b) {
  if (o->type == VT_LINE) {
    auto* l = static_cast<vtlLine*>(o);
    *a = l->p1;
    *b = l->p2;
    return true;
  }
  if (o->type >= VT_ARC && o->type <= VT_ARC3PT) {
    auto* c = static_cast<vtlArc*>(o);
    const bool rev = (c->marks & 0x40) != 0;
    *a = rev ? c->end : c->start;
    *b = rev ? c->start : c->end;
    return true;
  }
  if (o->type == VT_PATH) {
    auto* g = static_cast<vtlGroup*>(o);
    if (g->members == nullptr || g->last == nullptr) return false;
    const double* x;
    const double* y;
    if (!ends(g->members, a, &x) || !ends(g->last, &y, b)) return false;
    return true;
  }
  return false;
}

void reverse(vtlObj* o) {
  if (o->type == VT_LINE) {
    auto* l = static_cast<vtlLine*>(o);
    for (int i = 0; i < 4; ++i) std::swap(l->p1[i], l->p2[i]);
  } else if (o->type >= VT_ARC && o->type <= VT_ARC3PT) {
    static_cast<vtlArc*>(o)->marks ^= 0x40;
  } else if (o->type == VT_PATH) {
    auto* g = static_cast<vtlGroup*>(o);
    vtlObj* prev = nullptr;
    vtlObj* m = g->members;
    g->last = m;
    while (m != nullptr) {
      vtlObj* n = m->next;
      reverse(m);
      m->next = prev;
      prev = m;
      m = n;
    }
    g->members = prev;
  }
}

void appendmember(vtlGroup* g, vtlObj* m) {
  m->next = nullptr;
  if (g->last != nullptr) g->last->next = m;
  else g->members = m;
  g->last = m;
}

// Joins R then P into the outline that stands in R's place, which it
// returns. The caller keeps the list: P leaves it.
vtlObj* joinsegments(vtlObj* r, vtlObj* p) {
  if (r->type == VT_PATH && p->type == VT_PATH) {
    auto* gr = static_cast<vtlGroup*>(r);
    auto* gp = static_cast<vtlGroup*>(p);
    for (vtlObj* m = gp->members; m != nullptr;) {
      vtlObj* n = m->next;
      appendmember(gr, m);
      m = n;
    }
    gp->members = gp->last = nullptr;
    vtlFreeObject(gp);
    return r;
  }
  if (p->type == VT_PATH) {
    auto* gp = static_cast<vtlGroup*>(p);
    r->next = gp->members;
    gp->members = r;
    if (gp->last == nullptr) gp->last = r;
    return p;
  }
  if (r->type == VT_PATH) {
    appendmember(static_cast<vtlGroup*>(r), p);
    return r;
  }
  auto* g = static_cast<vtlGroup*>(vtlNewObject(VT_PATH));
  copyheader(g, r);
  appendmember(g, r);
  appendmember(g, p);
  return g;
}

// The end points of the segments still to be offered as partners, by cell
// of a grid coarser than the joining tolerance: two points that meet lie in
// the same or neighbouring cells, rounding of the cell number included.
// A segment's ends change only once it is the one being extended, and from
// then on it is never a partner again, so the cells are filled once. Each
// cell lists its segments in list order.
class endgrid {
 public:
  static constexpr double kCell = 1e-3;

  void add(const double* p, int slot) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return;
    std::vector<int>& v = cells_[key(cell(p[0]), cell(p[1]))].slots;
    if (v.empty() || v.back() != slot) v.push_back(slot);
  }

  // Calls test(slot) for the segments near p after slot r, in list order
  // within each cell, until it accepts one; slots from below are skipped.
  template <typename Alive, typename Test>
  void near(const double* p, int r, const int& below, Alive&& alive, Test&& test) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return;
    const long long cx = cell(p[0]), cy = cell(p[1]);
    for (long long dx = -1; dx <= 1; ++dx) {
      for (long long dy = -1; dy <= 1; ++dy) {
        auto it = cells_.find(key(cx + dx, cy + dy));
        if (it == cells_.end()) continue;
        entries& e = it->second;
        while (e.from < e.slots.size() && (e.slots[e.from] <= r || !alive(e.slots[e.from]))) ++e.from;
        for (size_t k = e.from; k < e.slots.size(); ++k) {
          const int s = e.slots[k];
          if (below >= 0 && s >= below) break;
          if (alive(s) && test(s)) break;
        }
      }
    }
  }

 private:
  struct entries {
    std::vector<int> slots;
    size_t from = 0;
  };
  static long long cell(double v) {
    const double q = std::floor(v / kCell);
    constexpr double lim = 4.0e18;
    return q < -lim ? static_cast<long long>(-lim) : q > lim ? static_cast<long long>(lim) : static_cast<long long>(q);
  }
  // Cells that share a key merge their lists, which only adds candidates.
  static uint64_t key(long long x, long long y) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(y) + 0x632BE59BD9B4E019ULL);
  }
  std::unordered_map<uint64_t, entries> cells_;
};

void normalizearcs(vtlObj* o) {
  if (o->type != VT_PATH) return;
  for (vtlObj* m = static_cast<vtlGroup*>(o)->members; m != nullptr; m = m->next) {
    if (m->type < VT_ARC || m->type > VT_ARC3PT) continue;
    auto* a = static_cast<vtlArc*>(m);
    if ((a->marks & 0x40) == 0) continue;
    const double s = vtlArcSweep(a);
    double f[16];
    vtlArcFrame(a, f);
    const double t = (s - 90.0) * (3.14159265358979323846 / 180.0);
    const double vec[4] = {std::cos(t), std::sin(t), 0.0, 0.0};
    double out[4];
    vtlVecTimesMatrix(vec, f, out);
    for (int i = 0; i < 4; ++i) {
      a->axis2[i] = out[i];
      std::swap(a->start[i], a->end[i]);
    }
    a->marks &= static_cast<uint8_t>(~0x40);
  }
}

}  // namespace

void vtlJoinOutlines(vtlObj** head) {
  constexpr double kTol = 1e-8;
  // Joinable segments behind the others, each group in its order.
  vtlObj* others = nullptr;
  vtlObj** otail = &others;
  std::vector<vtlObj*> slot;
  for (vtlObj* o = *head; o != nullptr;) {
    vtlObj* n = o->next;
    o->next = nullptr;
    if (joinable(o)) {
      slot.push_back(o);
    } else {
      *otail = o;
      otail = &o->next;
    }
    o = n;
  }
  const int count = static_cast<int>(slot.size());
  std::vector<char> alive(slot.size(), 1);
  endgrid grid;
  for (int i = 0; i < count; ++i) {
    const double* a;
    const double* b;
    if (!ends(slot[i], &a, &b)) continue;
    grid.add(a, i);
    grid.add(b, i);
  }
  auto isalive = [&](int s) { return alive[static_cast<size_t>(s)] != 0; };
  // Each segment R in turn takes the first partner after it in the list
  // that meets one of its ends, until none is left.
  for (int r = 0; r < count; ++r) {
    if (!alive[static_cast<size_t>(r)]) continue;
    for (;;) {
      const double* a;
      const double* b;
      vtlObj* ro = slot[static_cast<size_t>(r)];
      if (!ends(ro, &a, &b)) break;
      int best = -1, how = 0;
      auto test = [&](int s) {
        vtlObj* p = slot[static_cast<size_t>(s)];
        if (p->style != ro->style || p->color != ro->color || p->layer != ro->layer || p->attrint != ro->attrint)
          return false;
        const double* c;
        const double* d;
        if (!ends(p, &c, &d)) return false;
        int h = 0;
        if (vtlPointsMeet(b, c, kTol)) h = 1;
        else if (vtlPointsMeet(d, a, kTol)) h = 2;
        else if (vtlPointsMeet(b, d, kTol)) h = 3;
        else if (vtlPointsMeet(a, c, kTol)) h = 4;
        if (h == 0) return false;
        if (best < 0 || s < best) {
          best = s;
          how = h;
        }
        return true;
      };
      grid.near(a, r, best, isalive, test);
      grid.near(b, r, best, isalive, test);
      if (best < 0) break;
      vtlObj* p = slot[static_cast<size_t>(best)];
      if (how == 2) {
        reverse(ro);
        reverse(p);
      } else if (how == 3) {
        reverse(p);
      } else if (how == 4) {
        reverse(ro);
      }
      slot[static_cast<size_t>(r)] = joinsegments(ro, p);
      alive[static_cast<size_t>(best)] = 0;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (!alive[static_cast<size_t>(i)]) continue;
    vtlObj* o = slot[static_cast<size_t>(i)];
    o->next = nullptr;
    *otail = o;
    otail = &o->next;
  }
  *head = others;
  for (vtlObj* o = *head; o != nullptr; o = o->next) normalizearcs(o);
}
