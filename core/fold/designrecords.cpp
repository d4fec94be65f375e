#include "core/fold/designrecords.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/model/doc.h"

namespace {

zcolourrec colourof(const zfoldmaterial& m) {
  zcolourrec c{};
  std::memcpy(c.cmyk, m.cmyk, sizeof c.cmyk);
  c.base = m.diffuse;
  c.ambient = m.ambient;
  c.specular = m.specular;
  c.fourth = 0;
  return c;
}

void materialof(const zcolourrec& c, float specular, zfoldmaterial* m) {
  setmaterialfromcolour(m, c.base, std::isfinite(specular) ? specular : 0.0f);
  std::memcpy(m->cmyk, c.cmyk, sizeof c.cmyk);
}

void copytext(const std::string& s, char* out, size_t size) {
  std::snprintf(out, size, "%.*s", static_cast<int>(size - 1), s.c_str());
}

bool finitematrix(const zmatrix3d& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

// A marked face of the file gets its bend record, made flat (0, 0, 0, pi,
// pi) and given what the file holds: A from the face's mark, the rest from
// its parameters when it has them.
void bendrecordfrom(const zfoldface& rf, zfoldface* f) {
  if (!rf.marker && !rf.hasparams) return;
  float* b = static_cast<float*>(std::calloc(5, sizeof(float)));
  if (b == nullptr) return;
  b[3] = b[4] = 3.14159265f;
  auto take = [&](int slot, float v) {
    if (std::isfinite(v)) b[slot] = v;
  };
  if (rf.marker) take(2, rf.params[2]);
  if (rf.hasparams) {
    take(3, rf.params[0]);
    take(4, rf.params[1]);
    take(0, rf.params[3]);
    take(1, rf.params[4]);
  }
  f->bendrecord = b;
}

// The faces a standing fold places: the folds place them from the others.
std::unordered_set<const zfoldface*> placedfaces(const zfolddesign& d) {
  std::unordered_set<const zfoldface*> placed;
  for (const zfold* f = d.foldlist; f != nullptr; f = f->masterlink)
    if (f->excluded == 0 && f->firstface != nullptr && f->secondface != nullptr) placed.insert(f->secondface);
  return placed;
}

// Where a folded design without a base face stands: the placement of its
// first face that no fold places. Moving or copying such a design moves its
// faces, so this is what the file must keep for it to open where it was.
zmatrix3d unbasedplacement(const zfolddesign& d) {
  const std::unordered_set<const zfoldface*> placed = placedfaces(d);
  for (const zfoldface* f = d.facelist; f != nullptr; f = f->next)
    if (placed.count(f) == 0) return f->facetransform;
  return d.facelist != nullptr ? d.facelist->facetransform : d.transform;
}

zfolddesign recordof(const std::unordered_map<const zfolddesign*, int>& numbers, const zfolddesign& d) {
  zfolddesign r;
  r.thickness = d.caliper();
  r.thickness2 = d.caliper() / 2.0f;
  r.byte1 = d.byte1;
  r.byte2 = d.byte2;
  r.byte3 = d.byte3;
  r.value = d.value;
  r.isbase = d.isbase;
  r.model = d.model;
  if (d.model == 0) {
    const zfolddesign* master = d.masterp != nullptr ? d.masterp : &d;
    const auto at = numbers.find(master);
    r.master = at != numbers.end() ? at->second : d.master;
  }
  int faces = 0;
  for (const zfoldface* f = d.facelist; f != nullptr; f = f->next) ++faces;
  r.faces.resize(static_cast<size_t>(faces));
  // A face's bend record (D, E, A, B, C) goes into the file as the face's
  // parameters B, C, A, D, E.
  size_t at = 0;
  for (const zfoldface* f = d.facelist; f != nullptr; f = f->next, ++at) {
    const float* b = f->bendrecord;
    if (b == nullptr) continue;
    zfoldface& rf = r.faces[at];
    rf.marker = 1;
    rf.hasparams = 1;
    const int order[5] = {3, 4, 2, 0, 1};
    for (int k = 0; k < 5; ++k) rf.params[k] = b[order[k]];
  }
  const int base = d.basefacep != nullptr ? getfacenumber(&d, d.basefacep) : 0;
  r.baseface = static_cast<int16_t>(d.model == 0 && base > 0 ? base : 0);
  r.transform = d.model != 0 ? d.transform : (d.basefacep != nullptr ? d.basefacep->facetransform : unbasedplacement(d));
  r.colour1 = colourof(d.outside);
  r.specular1 = d.outside.specularpercent;
  r.colour2 = colourof(d.inside);
  r.specular2 = d.inside.specularpercent;
  r.text1 = d.flutecode;
  r.text2 = d.boarddesc;
  r.text3 = d.designname;
  // The label and extension values ride along as they came.
  r.labelbyte = d.labelbyte;
  std::memcpy(r.labelbytes, d.labelbytes, sizeof r.labelbytes);
  std::memcpy(r.labelvalues, d.labelvalues, sizeof r.labelvalues);
  r.labels1 = d.labels1;
  r.labels2 = d.labels2;
  r.haslabel3 = d.haslabel3;
  r.label3 = d.label3;
  r.labels4 = d.labels4;
  r.haslines = d.haslines;
  r.linevalue = d.linevalue;
  r.lines = d.lines;
  r.lengthvalue = d.lengthvalue;
  r.fflag = d.fflag;
  r.rflag = d.rflag;
  r.ovalue = d.ovalue;
  std::memcpy(r.qvalues, d.qvalues, sizeof r.qvalues);
  r.qreal = d.qreal;
  r.groups = d.groups;
  for (const zfold* f = d.foldlist; f != nullptr; f = f->masterlink) {
    zfold k;
    k.line[0] = f->start[0];
    k.line[1] = f->start[1];
    k.line[2] = f->end[0];
    k.line[3] = f->end[1];
    k.value = f->angle;
    k.byte1 = f->reversedangle != 0 ? 1 : 0;
    k.byte2 = f->excluded != 0 ? 1 : 0;
    k.face1 = static_cast<int16_t>(f->firstface != nullptr ? getfacenumber(&d, f->firstface) : 0);
    k.face2 = static_cast<int16_t>(f->secondface != nullptr ? getfacenumber(&d, f->secondface) : 0);
    k.number = f->number;
    std::memcpy(k.ext, f->ext, sizeof k.ext);
    // The fold's offset and layer offset are its "s" values.
    k.ext[2] = f->angle2;
    k.ext[3] = f->value3;
    r.folds.push_back(k);
  }
  return r;
}

}  // namespace

std::vector<zfolddesign> designrecordsof(zdoc_tag* doc) {
  std::vector<zfolddesign> records;
  if (doc == nullptr || doc->foldmodel == nullptr) return records;
  std::unordered_map<const zfolddesign*, int> numbers;
  int n = 0;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) numbers.emplace(d, ++n);
  records.reserve(static_cast<size_t>(n));
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    records.push_back(recordof(numbers, *d));
  return records;
}

void storedesignrecords(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->designlist == nullptr) return;
  doc->foldmodel->scene.designs = designrecordsof(doc);
}

zfolddesign* designfromrecord(const zfolddesign& r) {
  zfolddesign* d = newfolddesign();
  d->thickness = r.thickness;
  d->thickness2 = r.thickness2;
  d->reals3[1] = std::isfinite(r.thickness) ? r.thickness : 0.0f;
  d->byte1 = r.byte1;
  d->byte2 = r.byte2;
  d->byte3 = r.byte3;
  d->value = r.value;
  d->isbase = r.isbase;
  d->model = r.model;
  d->master = r.master;
  d->baseface = r.baseface;
  // A folded design stands where its base face is placed.
  if (d->model > 0) d->transform = r.transform;
  materialof(r.colour1, r.specular1, &d->outside);
  materialof(r.colour2, r.specular2, &d->inside);
  d->colour1 = r.colour1;
  d->colour2 = r.colour2;
  d->specular1 = r.specular1;
  d->specular2 = r.specular2;
  copytext(r.text1, d->flutecode, sizeof d->flutecode);
  d->fluteflag = d->flutecode[0] != '\0' ? 1 : 0;
  copytext(r.text2, d->boarddesc, sizeof d->boarddesc);
  copytext(r.text3, d->designname, sizeof d->designname);
  d->labelbyte = r.labelbyte;
  std::memcpy(d->labelbytes, r.labelbytes, sizeof d->labelbytes);
  std::memcpy(d->labelvalues, r.labelvalues, sizeof d->labelvalues);
  d->labels1 = r.labels1;
  d->labels2 = r.labels2;
  d->haslabel3 = r.haslabel3;
  d->label3 = r.label3;
  d->labels4 = r.labels4;
  d->haslines = r.haslines;
  d->linevalue = r.linevalue;
  d->lines = r.lines;
  d->lengthvalue = r.lengthvalue;
  d->fflag = r.fflag;
  d->rflag = r.rflag;
  d->ovalue = r.ovalue;
  std::memcpy(d->qvalues, r.qvalues, sizeof d->qvalues);
  d->qreal = r.qreal;
  d->groups = r.groups;
  // A placed model has no faces of its own.
  const int faces = d->model > 0 ? 0 : static_cast<int>(r.faces.size());
  zfoldface** slot = &d->facelist;
  for (int i = 0; i < faces; ++i) {
    zfoldface* f = newfoldface();
    bendrecordfrom(r.faces[static_cast<size_t>(i)], f);
    *slot = f;
    slot = &f->next;
  }
  zfold** fs = &d->foldlist;
  for (const zfold& k : r.folds) {
    if (faces == 0) break;
    zfold* f = newfold();
    float line[4];
    for (int i = 0; i < 4; ++i) line[i] = std::isfinite(k.line[i]) ? k.line[i] : 0.0f;
    f->start[0] = line[0];
    f->start[1] = line[1];
    f->end[0] = line[2];
    f->end[1] = line[3];
    f->angle = std::isfinite(k.value) ? k.value : 3.14159265f;
    f->reversedangle = k.byte1 != 0 ? 1 : 0;
    f->excluded = k.byte2 != 0 ? 1 : 0;
    f->number = k.number;
    std::memcpy(f->ext, k.ext, sizeof f->ext);
    f->angle2 = std::isfinite(k.ext[2]) ? k.ext[2] : 0.0f;
    f->value3 = std::isfinite(k.ext[3]) ? k.ext[3] : 0.0f;
    f->firstface = k.face1 >= 1 && k.face1 <= faces ? getfacebynumber(d, k.face1) : nullptr;
    f->secondface = k.face2 >= 1 && k.face2 <= faces ? getfacebynumber(d, k.face2) : nullptr;
    const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
    const float len = std::sqrt(dx * dx + dy * dy);
    f->direction[0] = len > 0.005f ? dx / len : 0.0f;
    f->direction[1] = len > 0.005f ? dy / len : 0.0f;
    *fs = f;
    fs = &f->masterlink;
  }
  countfoldsfaces(d);
  // A placement far out of any scene is a damaged one: the base face
  // stands unmoved instead.
  zmatrix3d t = r.transform;
  const bool far = std::fabs(t.m[9]) >= 1e9f && std::fabs(t.m[10]) >= 1e9f && std::fabs(t.m[11]) >= 1e9f;
  if (far || !finitematrix(t)) t = kIdentity3d;
  if (faces > 0 && r.baseface >= 1 && r.baseface <= faces) {
    zfoldface* base = getfacebynumber(d, r.baseface);
    base->facetransform = t;
    d->basefacep = base;
  } else {
    d->baseface = 0;
    // Without a base face the faces no fold places take the placement, and
    // the folds set the others down from them.
    const std::unordered_set<const zfoldface*> placed = placedfaces(*d);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (placed.count(f) == 0) f->facetransform = t;
  }
  if (d->model > 0 && !finitematrix(d->transform)) d->transform = kIdentity3d;
  return d;
}
