// Papers, flutes and colours of the selected 3D designs. A change to a
// design reaches every copy of it (the designs sharing its master), so that
// copies never show a board or colour their master does not have.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "3d/render/glcontext.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/style/pencolours.h"
#include "korvid/context.h"

namespace {

z3dstate* curstate3d() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// The selected designs, each once.
std::vector<zfolddesign*> targets(z3dstate* s) {
  std::vector<zfolddesign*> out;
  for (zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && std::find(out.begin(), out.end(), n->design) == out.end()) out.push_back(n->design);
  return out;
}

// The other designs sharing the design's master.
template <class Fn>
void eachcopy(z3dstate* s, const zfolddesign* d, Fn fn) {
  const zfolddesign* m = masterof(d);
  for (zfolddesign* o = s->designlist; o != nullptr; o = o->next)
    if (o != d && masterof(o) == m) fn(o);
}

// The board build-up taken over by the copies of the changed designs.
void copiesfollowboard(z3dstate* s, const std::vector<zfolddesign*>& changed) {
  for (zfolddesign* d : changed) eachcopy(s, d, [&](zfolddesign* o) { o->board = d->board; });
}

void changedlook(z3dstate* s) {
  zdoc_tag* doc = getcurdoc();
  releasedesigngraphics(doc, false);
  s->selshown = 0;
}

void setname(std::string* to, const char* name) {
  if (name == nullptr) return;
  std::string n = name;
  if (n.size() > 40) n.resize(40);
  *to = n;
}

}  // namespace

int iset3DNumPapers_impl(int nmediums, int nliners, int hasextra) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return 0;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) {
    d->board.nmediums = static_cast<int16_t>(std::clamp(nmediums, 0, 4));
    d->board.nliners = static_cast<int16_t>(std::clamp(nliners, 0, 5));
    d->board.haslin3b = static_cast<int16_t>(hasextra != 0 ? 1 : 0);
  }
  copiesfollowboard(s, t);
  return t.empty() ? 0 : 1;
}

int iset3DPaperProperties_impl(int index, float value, int colour, const char* name) {
  z3dstate* s = curstate3d();
  if (s == nullptr || index < 0) return 0;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) {
    zboardbuild& b = d->board;
    zboardlayer* layer = nullptr;
    if (index > 8) {
      b.haslin3b = 1;
      layer = &b.lin3b;
    } else if (index % 2 == 0) {
      const int k = index / 2;
      if (b.nliners < k + 1) b.nliners = static_cast<int16_t>(k + 1);
      layer = &b.liners[k];
    } else {
      const int k = (index - 1) / 2;
      if (b.nmediums < k + 1) b.nmediums = static_cast<int16_t>(k + 1);
      layer = &b.mediums[k];
    }
    if (std::isfinite(value)) layer->caliper = value;
    layer->colour = colour;
    setname(&layer->name, name);
  }
  copiesfollowboard(s, t);
  return t.empty() ? 0 : 1;
}

int iset3DFluteProperties_impl(int flute, float a, float b, const char* name) {
  z3dstate* s = curstate3d();
  if (s == nullptr || flute < 0 || flute >= 4) return 0;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) {
    zboardflute& f = d->board.flutes[flute];
    if (std::isfinite(a)) f.height = a;
    if (std::isfinite(b)) f.pitch = b;
    setname(&f.name, name);
  }
  copiesfollowboard(s, t);
  return t.empty() ? 0 : 1;
}

void iset3dcmykcolor_impl(int side, float c, float m, float y, float k) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return;
  const float v[4] = {c, m, y, k};
  std::vector<zfolddesign*> t = targets(s);
  std::vector<zfolddesign*> all = t;
  for (zfolddesign* d : t) eachcopy(s, d, [&](zfolddesign* o) {
      if (std::find(all.begin(), all.end(), o) == all.end()) all.push_back(o);
    });
  for (zfolddesign* d : all) {
    zfoldmaterial& mat = side == 0 ? d->outside : d->inside;
    for (int i = 0; i < 4; ++i) mat.cmyk[i] = std::isfinite(v[i]) ? std::clamp(v[i], 0.0f, 100.0f) : 0.0f;
  }
  if (!all.empty()) changedlook(s);
}

void iset3ddescolor_impl(int side, int what, int colour) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return;
  const uint32_t rgb = static_cast<uint32_t>(colour) & 0xFFFFFFu;
  if (what == 0) {
    float c, m, y, k;
    rgbtocmyk(static_cast<float>(rgb & 0xFF), static_cast<float>((rgb >> 8) & 0xFF),
              static_cast<float>((rgb >> 16) & 0xFF), &c, &m, &y, &k);
    iset3dcmykcolor_impl(side, c, m, y, k);
  }
  std::vector<zfolddesign*> all = targets(s);
  const size_t selected = all.size();
  for (size_t i = 0; i < selected; ++i) eachcopy(s, all[i], [&](zfolddesign* o) {
      if (std::find(all.begin(), all.end(), o) == all.end()) all.push_back(o);
    });
  for (zfolddesign* d : all) {
    zfoldmaterial& mat = side == 0 ? d->outside : d->inside;
    switch (what) {
      case 0:
        setmaterialfromcolour(&mat, rgb, mat.specularpercent);
        break;
      case 1:
        mat.ambient = rgb;
        break;
      case 2:
        mat.diffuse = rgb;
        break;
      case 3: {
        mat.specular = rgb;
        const int top = std::max({rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF});
        mat.specularpercent = static_cast<float>(top / 2.55);
        break;
      }
      case 4:
        mat.emission = rgb;
        break;
      default:
        break;
    }
  }
  if (!all.empty()) changedlook(s);
}
