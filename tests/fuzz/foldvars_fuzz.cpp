// Generated variable sets of a 3D document read back as its view, display
// settings, lights, animations and designs of the older layout. Each input line is a name and a value:
// a name ending in "$" takes the rest of the line as text, any other a
// number; the records named by the name's dots are defined first. The
// document holds one design of three faces and two folds. Whatever the
// variables, the camera stays finite, the light count within the table,
// every animation entry names a design and fold of the document, and no
// restored fold that lacks a face is left unbroken.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "3d/render/animvars.h"
#include "3d/render/camera.h"
#include "3d/render/foldrestore.h"
#include "3d/render/viewvars.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zitem* square(float x) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[5][2] = {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}, {x, 0}};
  for (int i = 0; i < 4; ++i) appenditemtail(newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), &head, &tail);
  return head;
}

void builddesign(zdoc_tag* doc) {
  zfolddesign* d = newfolddesign();
  zfoldface** slot = &d->facelist;
  for (int i = 0; i < 3; ++i) {
    zfoldface* f = newfoldface();
    f->outlineitems = square(10.0f * i);
    *slot = f;
    slot = &f->next;
  }
  appenddesign(doc->foldmodel, d);
  zfoldface* a = d->facelist;
  zfold** fs = &d->foldlist;
  for (int i = 1; i <= 2; ++i, a = a->next) {
    zfold* f = newfold();
    f->firstface = a;
    f->secondface = a->next;
    f->number = static_cast<int16_t>(i);
    *fs = f;
    fs = &f->masterlink;
  }
  countfoldsfaces(d);
}

void setvariable(zdoc_tag* doc, const std::string& line) {
  const size_t sp = line.find(' ');
  const std::string name = line.substr(0, sp);
  if (name.empty() || name.size() > 60) return;
  // Names as the command language spells them: the store's own handling of
  // other bytes is not what this target looks at.
  for (char ch : name)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '$' || ch == '_')) return;
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
    definevarbyname(doc, name.substr(0, dot + 1).c_str());
  clearmsg();
  const std::string value = sp == std::string::npos ? "" : line.substr(sp + 1);
  if (name.back() == '$') {
    settextvarbyname(doc, name.c_str(), value.substr(0, 300).c_str());
  } else if (name.back() != '.') {
    setrealvarbyname(doc, name.c_str(), std::strtof(value.c_str(), nullptr));
  }
  clearmsg();
}

bool finite(const z3dcamera& c) {
  return std::isfinite(c.azimuth) && std::isfinite(c.elevation) && std::isfinite(c.distance) &&
         std::isfinite(c.viewangle) && std::isfinite(c.roll);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  newfolddocument(doc, false);
  new3dstate(&doc->foldmodel);
  setcurdoc(doc);
  builddesign(doc);
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0, lines = 0;
  while (start < text.size() && lines < 400) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    setvariable(doc, text.substr(start, end - start));
    start = end + 1;
    ++lines;
  }
  z3dcamera c;
  readview3d(doc, doc, &c);
  if (!finite(c)) std::abort();
  readviewsettings3d(doc, doc, &c);
  if (!finite(c)) std::abort();
  restoreviewparams3d(doc, doc, &c);
  readlightvars(doc, doc);
  const z3dstate* s = doc->foldmodel;
  if (s->lightcount < 1 || s->lightcount > kMaxLights) std::abort();
  for (int i = 0; i < s->lightcount; ++i)
    if (!std::isfinite(s->lightazimuth[i]) || !std::isfinite(s->lightelevation[i])) std::abort();
  restoreanimvars(doc);
  clearmsg();
  restorefolddesigns(doc, doc, 0);
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
      if (f->excluded == 0 && (f->firstface == nullptr || f->secondface == nullptr)) std::abort();
  for (const z3danimation* a = s->animlist; a != nullptr; a = a->next)
    for (const z3dchange* list : {a->behind, a->ahead})
      for (const z3dchange* r = list; r != nullptr; r = r->next)
        for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next)
          if (!designexists(doc, e->design) || e->fold == nullptr || !std::isfinite(e->values[0])) std::abort();
  clearmsg();
  setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
  return 0;
}
