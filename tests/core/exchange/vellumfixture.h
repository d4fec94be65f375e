// Vellum drawings built in memory and written with the library's own write
// direction, for the reader and import tests (and the fuzz seeds).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/exchange/vellum.h"

struct vellumdrawing {
  vtlDocument* doc;
  vtlPool* old;
  std::vector<vtlModel*> models;
  int layercap = 64;

  explicit vellumdrawing(bool metric = true, int formatversion = 270) {
    doc = vtlNewDocument();
    old = vtlSetCurrentPool(&doc->pool);
    doc->metric = metric;
    doc->formatversion = static_cast<int16_t>(formatversion);
    doc->layers = static_cast<vtlLayer*>(vtlAlloc(sizeof(vtlLayer) * layercap));
  }
  ~vellumdrawing() {
    vtlSetCurrentPool(old);
    vtlReleaseDocument(doc);
  }
  vellumdrawing(const vellumdrawing&) = delete;
  vellumdrawing& operator=(const vellumdrawing&) = delete;

  char* text(const char* t) { return vtlStrDup(nullptr, t, std::strlen(t)); }

  int layer(const char* name) {
    vtlLayer* l = &doc->layers[doc->layercount];
    l->name = text(name);
    return doc->layercount++;
  }
  vtlModel* model(const char* name) {
    auto* m = static_cast<vtlModel*>(vtlAlloc(sizeof(vtlModel)));
    m->name = text(name);
    vtlModel** tail = &doc->models;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = m;
    models.push_back(m);
    return m;
  }
  // A sheet with one view of the model at index.
  void sheet(const char* name, const char* view, int modelindex) {
    auto* s = static_cast<vtlSheet*>(vtlAlloc(sizeof(vtlSheet)));
    s->name = text(name);
    s->scale = 1.0;
    auto* v = static_cast<vtlSheetView*>(vtlAlloc(sizeof(vtlSheetView)));
    v->name = text(view);
    v->model = modelindex;
    s->views = v;
    vtlSheet** tail = &doc->sheets;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = s;
  }
  static void append(vtlObj** head, vtlObj* o) {
    while (*head != nullptr) head = &(*head)->next;
    *head = o;
  }
  vtlLine* line(vtlModel* m, double x1, double y1, double x2, double y2, int layer = 0) {
    auto* l = static_cast<vtlLine*>(vtlNewObject(VT_LINE));
    l->p1[0] = x1;
    l->p1[1] = y1;
    l->p2[0] = x2;
    l->p2[1] = y2;
    l->layer = static_cast<int16_t>(layer);
    if (m != nullptr) append(&m->objects, l);
    return l;
  }
  // An arc about (cx, cy) from angle a0 over sweep (degrees, counter-clockwise).
  vtlArc* arc(vtlModel* m, double cx, double cy, double r, double a0, double sweep, int layer = 0) {
    auto* a = static_cast<vtlArc*>(vtlNewObject(VT_ARC));
    const double k = 3.14159265358979323846 / 180.0;
    a->centre[0] = cx;
    a->centre[1] = cy;
    a->start[0] = cx + r * std::cos(a0 * k);
    a->start[1] = cy + r * std::sin(a0 * k);
    a->end[0] = cx + r * std::cos((a0 + sweep) * k);
    a->end[1] = cy + r * std::sin((a0 + sweep) * k);
    a->axis2[0] = -r * std::sin(a0 * k);
    a->axis2[1] = r * std::cos(a0 * k);
    a->layer = static_cast<int16_t>(layer);
    if (m != nullptr) append(&m->objects, a);
    return a;
  }
  // A variable whose raw bytes are given.
  void var(const char* name, const std::vector<uint8_t>& bytes) {
    auto* v = static_cast<vtlVar*>(vtlAlloc(sizeof(vtlVar)));
    std::snprintf(v->name, sizeof v->name, "%s", name);
    v->count = static_cast<int32_t>(bytes.size());
    v->bytes = static_cast<uint8_t*>(vtlAlloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(v->bytes, bytes.data(), bytes.size());
    vtlVar** tail = &doc->vars;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = v;
  }
  // The drawing information list holding one text pair (header version 5
  // and up: texts with a length byte of n + 1).
  void drawinginfo(const char* key, const char* value) {
    std::vector<uint8_t> b = {7, 1};
    for (const char* t : {key, value}) {
      b.push_back(4);
      b.push_back(static_cast<uint8_t>(std::strlen(t) + 1));
      for (const char* p = t; *p != '\0'; ++p) b.push_back(static_cast<uint8_t>(*p));
    }
    var("aDrawingInfo", b);
  }
  int write(const std::string& path, int headerversion = 7) {
    return vtlWriteDocument(doc, path.c_str(), headerversion);
  }
};

inline std::vector<uint8_t> filebytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void putfilebytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
