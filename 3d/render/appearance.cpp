// The appearance of the selected 3D designs read back for the property
// pages: board, texture, paper and flute settings and colours. Where the
// selected designs disagree a getter answers its "mixed" value instead.
// Placed models are skipped by the board getters; every entry of the
// selection counts as its whole design.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "3d/render/appearance.h"
#include "3d/render/designlinks.h"
#include "3d/scene/boardsettings.h"
#include "3d/scene/selection.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/render3d.h"
#include "core/fold/tearpieces.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

namespace {

// Null both without a current document and without a 3D state in it, so every getter tests the
// result before use.
z3dstate* currentstate() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

bool modeldesign(const zfolddesign* d) { return d->model != 0; }

// The selected designs in selection order, each once.
std::vector<zfolddesign*> selecteddesigns(const z3dstate* s) {
  std::vector<zfolddesign*> out;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && std::find(out.begin(), out.end(), n->design) == out.end()) out.push_back(n->design);
  return out;
}

// The selection order survives the filtering, so front() is the first selected board, the one the
// others are compared with.
std::vector<zfolddesign*> boarddesigns(const z3dstate* s) {
  std::vector<zfolddesign*> out = selecteddesigns(s);
  out.erase(std::remove_if(out.begin(), out.end(), modeldesign), out.end());
  return out;
}

// The model number counts from 1: model 3 is models[2]. A negative number or one past the end
// gives null although modeldesign() still answers true, so callers must test both.
const z3dmodel* modelof(const z3dstate* s, const zfolddesign* d) {
  if (d->model <= 0 || static_cast<size_t>(d->model) > s->scene.models.size()) return nullptr;
  return &s->scene.models[static_cast<size_t>(d->model) - 1];
}

// Copies at most limit bytes, cut at a whole character, and ends them.
void puttext(char* out, const std::string& text, size_t limit) {
  if (out == nullptr) return;
  const size_t end = std::min(text.size(), limit);
  size_t n = 0;
  while (n < end) {
    // A lead byte takes its trail byte with it, unless it is the very last byte of the text. With
    // limit 4 and three single bytes before a double-byte character, the copy stops at 3 because 3
    // + 2 exceeds 4.
    const size_t step = qb::isleadbyte(static_cast<uint8_t>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > end) break;
    n += step;
  }
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Agreement of texts over the designs: the first value, emptied when a
// later one differs or a design lacks it.
template <class Fn>
std::string commontext(const std::vector<zfolddesign*>& designs, Fn value) {
  // An emptied result cannot fill again: for "A", "B", "A" the second value clears it and the
  // third differs from the empty text. Callers therefore read an empty result as mixed, missing or
  // no design at all.
  std::string common;
  bool first = true;
  for (zfolddesign* d : designs) {
    std::string v;
    const bool has = value(d, &v);
    if (first) {
      common = has ? v : std::string();
      first = false;
    } else if (!has || v != common) {
      common.clear();
    }
    if (!has) common.clear();
  }
  return common;
}

// Visits the colour records of the selection: the inside of each design,
// or the outside of a board design, or each part of a placed model.
template <class Fn>
void visitcolours(const z3dstate* s, bool inside, Fn fn) {
  // The inside record is taken from the design itself even for a placed model. A model whose
  // number is out of range, or which has no meshes, yields no outside record, so fn may never be
  // called; callers keep a "first" flag to notice that.
  for (zfolddesign* d : selecteddesigns(s)) {
    if (inside) {
      fn(zcolourview::of(d->inside));
    } else if (!modeldesign(d)) {
      fn(zcolourview::of(d->outside));
    } else if (const z3dmodel* m = modelof(s, d)) {
      for (const z3dmesh& part : m->meshes) fn(zcolourview::of(part));
    }
  }
}

// The name after the last folder separator; a separator byte that trails
// a double-byte character is part of it.
std::string leafname(const char* path) {
  const std::string p = path != nullptr ? path : "";
  size_t start = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(p[i]);
    // The trail byte of a double-byte character can have the same value as a backslash, so it is
    // skipped and not taken for a folder separator. A path ending in a separator gives an empty
    // name.
    if (qb::isleadbyte(b) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (b == '/' || b == '\\') start = i + 1;
  }
  return p.substr(start);
}

// Names compared without regard to the case of single-byte letters; the
// bytes of double-byte characters must match exactly.
bool sameletters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    // Only x needs the lead byte test, since y must equal it. Lowering the trail byte would make
    // two different characters compare equal when their trail bytes differ just as upper and lower
    // case letters do.
    if (qb::isleadbyte(x) && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (qb::lowerascii(static_cast<char>(x)) != qb::lowerascii(static_cast<char>(y))) return false;
  }
  return true;
}

// Copies of a board design share the master they point to; a design without a master pointer is
// its own. Two designs belong together when this gives the same pointer.
const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

}  // namespace

// The words are filled in the same order as in the mesh overload below, so word 0 is the main
// colour and word 1 the ambient one whichever kind of record a visitor receives.
zcolourview zcolourview::of(const zfoldmaterial& m) {
  zcolourview v;
  v.words[0] = m.diffuse;
  v.words[1] = m.ambient;
  v.words[2] = m.specular;
  v.words[3] = m.emission;
  v.material = m.specularpercent;
  std::memcpy(v.cmyk, m.cmyk, sizeof v.cmyk);
  return v;
}

zcolourview zcolourview::of(const z3dmesh& part) {
  zcolourview v;
  v.words[0] = part.colour.base;
  v.words[1] = part.colour.ambient;
  v.words[2] = part.colour.specular;
  v.words[3] = part.colour.fourth;
  v.material = part.specular;
  std::memcpy(v.cmyk, part.colour.cmyk, sizeof v.cmyk);
  return v;
}

// The answer 0 covers no state, no boards and disagreement, as well as a common setting of 0.
int iget3DBoardStretch_impl() {
  z3dstate* s = currentstate();
  if (s == nullptr) return 0;
  const std::vector<zfolddesign*> ds = boarddesigns(s);
  if (ds.empty()) return 0;
  for (zfolddesign* d : ds)
    if (d->board.wopt != ds.front()->board.wopt) return 0;
  return ds.front()->board.wopt;
}

// file needs room for 260 bytes and is emptied before anything can fail. A board without an image
// or image name on that side counts as lacking a value, which makes the whole answer empty.
int iget3DBoardTexture_impl(int side, char* file) {
  z3dstate* s = currentstate();
  if (file != nullptr) file[0] = '\0';
  if (s == nullptr) return 0;
  const std::string common = commontext(boarddesigns(s), [&](zfolddesign* d, std::string* out) {
    const zimageitem* im = boardsideimage(d, side);
    if (im == nullptr || im->name == nullptr) return false;
    char name[260];
    const int n = copylongtext(im->name, name, 259);
    if (n <= 0) return false;
    *out = std::string(name, static_cast<size_t>(n));
    return true;
  });
  puttext(file, common, 259);
  return common.empty() ? 0 : 1;
}

float iget3DBoardTextureHeight_impl(int side) {
  z3dstate* s = currentstate();
  if (s == nullptr) return 0.0f;
  bool first = true;
  float common = 0.0f;
  for (zfolddesign* d : boarddesigns(s)) {
    const float h = side == 1 ? d->board.outimh : d->board.inimh;
    if (first) common = h;
    else if (std::fabs(h - common) > 0.005f) common = 0.0f;
    first = false;
  }
  return common;
}

int iget3DBoardTextureWidth_impl(int kind) {
  z3dstate* s = currentstate();
  if (s == nullptr) return -1;
  const std::vector<zfolddesign*> ds = boarddesigns(s);
  if (ds.empty()) return -1;
  // Kind 1 reads onp, kind 2 inp and any other kind enp. Here -1 stands for no boards or
  // disagreement, so a common 0 can still be told apart.
  auto width = [&](const zfolddesign* d) { return kind == 1 ? d->board.onp : kind == 2 ? d->board.inp : d->board.enp; };
  for (zfolddesign* d : ds)
    if (width(d) != width(ds.front())) return -1;
  return width(ds.front());
}

int iget3DBoardTextureOn_impl(int side) {
  z3dstate* s = currentstate();
  if (s == nullptr || side < 1 || side > 3) return 2;
  int shown = 0, hidden = 0;
  for (zfolddesign* d : boarddesigns(s)) {
    // The flags are read from the master, so copies answer as their master does.
    const zfolddesign* o = masterof(d);
    // Each side uses two bits: side 1 has bits 4 and 0, side 2 bits 5 and 1, side 3 bits 6 and 2.
    // One design without the higher bit makes the whole answer 2. For side 1, flags 0x11 count as
    // shown and 0x10 as hidden, while 0x01 answers 2. With no boards selected the result is 0.
    if ((o->texflags & (1 << (side + 3))) == 0) return 2;
    if ((o->texflags & (1 << (side - 1))) != 0) ++shown;
    else ++hidden;
  }
  if (shown > 0 && hidden > 0) return 2;
  return shown > 0 ? 1 : 0;
}

int iget3DFlute_impl(int index, char* name) {
  z3dstate* s = currentstate();
  if (name != nullptr) name[0] = '\0';
  if (s == nullptr || index < 0 || index >= 4) return 0;
  const std::string common = commontext(boarddesigns(s), [&](zfolddesign* d, std::string* out) {
    *out = index < d->board.nmediums ? d->board.flutes[index].name : std::string();
    return true;
  });
  puttext(name, common, 40);
  return common.empty() ? 0 : 1;
}

int iget3DNumPapers_impl(int* mediums, int* liners, int* extra) {
  z3dstate* s = currentstate();
  int m = 0, l = 0, x = 0;
  const std::vector<zfolddesign*> ds = s != nullptr ? boarddesigns(s) : std::vector<zfolddesign*>{};
  for (zfolddesign* d : ds) {
    // These are the largest counts in the selection, not agreed ones: boards with one and two
    // mediums answer 2. The outputs are written even when nothing is selected, as zeros.
    m = std::max<int>(m, d->board.nmediums);
    l = std::max<int>(l, d->board.nliners);
    if (d->board.haslin3b != 0) x = 1;
  }
  if (mediums != nullptr) *mediums = m;
  if (liners != nullptr) *liners = l;
  if (extra != nullptr) *extra = x;
  return ds.empty() ? 0 : 1;
}

void iget3DPaper_impl(int index, char* name) {
  z3dstate* s = currentstate();
  if (name != nullptr) name[0] = '\0';
  if (s == nullptr || index < 0) return;
  const std::string common = commontext(boarddesigns(s), [&](zfolddesign* d, std::string* out) {
    const zboardbuild& b = d->board;
    out->clear();
    // Papers alternate: index 0 is liners[0], 1 is mediums[0], 2 is liners[1], up to 8 for
    // liners[4]. Index 9 would fall on a fifth medium, beyond the four allowed, and is used for
    // lin3b instead. Higher indexes give an empty name.
    if (index == 9) {
      if (b.haslin3b != 0) *out = b.lin3b.name;
    } else if (index % 2 == 0) {
      const int k = index / 2;
      if (k < b.nliners && k < 5) *out = b.liners[k].name;
    } else {
      const int k = index / 2;
      if (k < b.nmediums && k < 4) *out = b.mediums[k].name;
    }
    return true;
  });
  puttext(name, common, 40);
}

int iget3dcmykcolor_impl(int inside, float* c, float* m, float* y, float* k) {
  z3dstate* s = currentstate();
  float v[4] = {0, 0, 0, 0};
  bool first = true, agree = true;
  if (s != nullptr)
    visitcolours(s, inside != 0, [&](const zcolourview& r) {
      if (first) {
        std::memcpy(v, r.cmyk, sizeof v);
        first = false;
        return;
      }
      // Black is left out: the page shows it apart.
      for (int i = 0; i < 3; ++i)
        if (std::fabs(r.cmyk[i] - v[i]) > 0.005f) agree = false;
    });
  // The values are those of the first record even when the result is 0 for disagreement; black too
  // is always the first record's. Without any record they are zeros and the result is 0.
  if (c != nullptr) *c = v[0];
  if (m != nullptr) *m = v[1];
  if (y != nullptr) *y = v[2];
  if (k != nullptr) *k = v[3];
  return !first && agree ? 1 : 0;
}

int iget3ddescolor_impl(int inside, int kind, z3dcolourpick* colour) {
  z3dstate* s = currentstate();
  // Kinds 0 and 2 both read the main colour; kind 1 reads word 1, kind 3 word 2 and all others
  // word 3.
  const int word = kind == 0 || kind == 2 ? 0 : kind == 1 ? 1 : kind == 3 ? 2 : 3;
  // White is answered when there is no record. Otherwise the first record's word is given, also
  // when later ones differ and the result is 0.
  uint32_t v = 0xFFFFFFu;
  bool first = true, agree = true;
  if (s != nullptr)
    visitcolours(s, inside != 0, [&](const zcolourview& r) {
      if (first) v = r.words[word];
      else if (r.words[word] != v) agree = false;
      first = false;
    });
  if (colour != nullptr) colour->colour = v;
  return !first && agree ? 1 : 0;
}

bool iget3dAdvanceColor_impl(int inside) {
  z3dstate* s = currentstate();
  bool advanced = false;
  if (s != nullptr)
    visitcolours(s, inside != 0, [&](const zcolourview& r) {
      // A plain material is worked out from the main colour alone. A record counts as advanced
      // when its second word is not the one so derived, or its fourth word is set; one such record
      // in the selection is enough.
      zfoldmaterial plain;
      setmaterialfromcolour(&plain, r.words[0], 0.0f);
      if (r.words[3] != 0 || r.words[1] != plain.ambient) advanced = true;
    });
  return advanced;
}

void iget3dBoardProperties_impl(zboardrec* r) {
  z3dstate* s = currentstate();
  if (r == nullptr) return;
  std::memset(r, 0, sizeof *r);
  if (s == nullptr) return;
  int models = 0, boards = 0;
  bool firstvisit = true;
  struct values {
    float caliper, insideloss, tearsize, insidegloss, outsidegloss, transparency, insidevisibility;
    int16_t reversed, edgecrush, edgeband;
    std::string flute, board;
    uint8_t bothsides, visible;
  };
  // The first visit stores its values and raises the flags; later visits only lower flags and
  // never change the stored values. Everything is thus compared with the first design, and a flag
  // lowered once by a difference is not raised again by a later match.
  auto visit = [&](const values& v) {
    if (firstvisit) {
      r->caliper = v.caliper;
      r->insideloss = v.insideloss;
      r->tearsize = v.tearsize;
      r->reversed = v.reversed;
      r->edgecrush = v.edgecrush;
      r->edgeband = v.edgeband;
      puttext(r->flutename, v.flute, sizeof r->flutename - 1);
      puttext(r->boardname, v.board, sizeof r->boardname - 1);
      r->insidegloss = v.insidegloss;
      r->outsidegloss = v.outsidegloss;
      r->transparency = v.transparency;
      r->insidevisibility = v.insidevisibility;
      r->viewbothsides = v.bothsides;
      r->visible = v.visible;
      for (int i = 0; i < 16; ++i)
        if (i != 6 && i != 7) r->apply[i] = 1;
      firstvisit = false;
      return;
    }
    auto clear = [&](int flag, bool differs) {
      if (differs) r->apply[flag] = 0;
    };
    clear(kBoardCaliper, std::fabs(v.caliper - r->caliper) > 0.005f);
    clear(kBoardInsideLoss, std::fabs(v.insideloss - r->insideloss) > 0.005f);
    clear(kBoardReversed, v.reversed != r->reversed);
    clear(kBoardEdgeCrush, v.edgecrush != r->edgecrush);
    clear(kBoardEdgeBand, v.edgeband != r->edgeband);
    clear(kBoardTearSize, std::fabs(v.tearsize - r->tearsize) > 0.01f);
    clear(kBoardFluteName, v.flute != r->flutename);
    clear(kBoardName, v.board != r->boardname);
    clear(kBoardInsideGloss, std::fabs(v.insidegloss - r->insidegloss) > 0.01f);
    clear(kBoardOutsideGloss, std::fabs(v.outsidegloss - r->outsidegloss) > 0.01f);
    clear(kBoardTransparency, std::fabs(v.transparency - r->transparency) > 0.01f);
    clear(kBoardInsideVisibility, std::fabs(v.insidevisibility - r->insidevisibility) > 0.01f);
    clear(kBoardViewBothSides, v.bothsides != r->viewbothsides);
    clear(kBoardVisible, v.visible != r->visible);
  };
  for (zfolddesign* d : selecteddesigns(s)) {
    // Placed models and glued bodies are solids: the board page tells them.
    if (modeldesign(d) || d->gluegroup != nullptr) ++models;
    else ++boards;
    // The board page's tear-point controls and edge band box are for board
    // designs: a placed model or a glued body has no board edges. Only a
    // torn-off piece whose folds hold tear points has a tear-point size.
    if (!modeldesign(d) && d->gluegroup == nullptr) {
      r->apply[7] = 1;
      if (d->tearpart != 0 && hastearpoints(d)) r->apply[6] = 1;
    }
    // The list is positional and must follow the member order of values. strnlen bounds the two
    // texts because their arrays may be full, with no ending zero.
    values v{d->thickness,
             d->reals3[2],
             d->tearpointsize,
             d->inside.specularpercent,
             d->outside.specularpercent,
             d->transparency,
             0.0f,
             d->reversed,
             d->edgecrush,
             d->edgeband,
             std::string(d->flutecode, strnlen(d->flutecode, sizeof d->flutecode)),
             std::string(d->boarddesc, strnlen(d->boarddesc, sizeof d->boarddesc)),
             static_cast<uint8_t>(d->gluegroup != nullptr ? d->gluegroup->samebothsides : 0),
             static_cast<uint8_t>(d->invisible == 0 ? 1 : 0)};
    const z3dmodel* m = modeldesign(d) ? modelof(s, d) : nullptr;
    if (m != nullptr && !m->meshes.empty()) {
      // This replaces the glue group's answer for a placed model: two or more meshes count as both
      // sides. Each mesh is then visited separately, so parts with a specular of 0.2 and 0.5 lower
      // the outside gloss flag within a single model.
      v.bothsides = m->meshes.size() >= 2 ? 1 : 0;
      for (const z3dmesh& part : m->meshes) {
        v.outsidegloss = part.specular;
        visit(v);
      }
    } else {
      visit(v);
    }
  }
  // 0 means boards only or nothing selected, 2 solids only, and 1 a mixture of both.
  r->gluekind = static_cast<int16_t>(models == 0 ? 0 : boards == 0 ? 2 : 1);
  // The first visit raised the tear size flag for whatever was selected; it is taken back unless
  // some torn-off board piece with tear points raised flag 6.
  if (r->apply[6] == 0) r->apply[kBoardTearSize] = 0;
}

int iGet3DBackGroundImage_impl(zdoc_tag* doc, char* file) {
  if (file != nullptr) file[0] = '\0';
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* sec = findsubsection(doc->rootsection, "BACKGRD");
  clearmsg();
  if (sec == nullptr) return 0;
  zitemtree* leaf = nullptr;
  finditembynum(sec, 400, &leaf);
  clearmsg();
  // The item may be cast to an image only after its type has been checked, and item is read only
  // on a leaf.
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_IMAGE) return 0;
  const zimageitem* im = static_cast<const zimageitem*>(leaf->item);
  char name[260];
  const int n = im->name != nullptr ? copylongtext(im->name, name, 259) : 0;
  if (n <= 0) return 0;
  name[n] = '\0';
  // The ending zero is copied along, so file must hold up to 260 bytes. A null file still gets the
  // answer 1 when an image name exists.
  if (file != nullptr) std::memcpy(file, name, static_cast<size_t>(n) + 1);
  return 1;
}

// The design of the given name that is its own master (a placed model or
// the first of a board design's copies); names compare without their folder
// and without regard to case.
zfolddesign* masterdesignnamed(zdoc_tag* doc, const char* name) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || name == nullptr) return nullptr;
  const std::string want = leafname(name);
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (masterof(d) == d && sameletters(leafname(d->designname), want)) return d;
  return nullptr;
}

// Answers 0 when no design is picked, 2 for a picked design without faces and 1 for one with
// faces.
int iGetEmbedName_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol, char* name) {
  if (name != nullptr) name[0] = '\0';
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(tol)) return 0;
  zfolddesign* d = pick3ddesign(doc, view, x, y, tol, nullptr, nullptr);
  if (d == nullptr) return 0;
  uniquedesignname(doc, d->designname[0] != '\0' ? d->designname : "Design", d);
  // The name is read from the design only after uniquedesignname has been called for it, so the
  // caller gets the name the design then carries. An unnamed design is offered "Design" as its
  // starting name.
  puttext(name, d->designname, sizeof d->designname - 1);
  return d->facelist == nullptr ? 2 : 1;
}

int iUpdate3dEmbedName_impl(zdoc_tag* doc, const char* oldname, const char* newname) {
  zfolddesign* master = masterdesignnamed(doc, oldname);
  if (master == nullptr || newname == nullptr) return 0;
  if (modeldesign(master)) {
    puttext(master->designname, newname, sizeof master->designname - 1);
    return 1;
  }
  // The master and all its copies are renamed together. They are matched by pointer, not by name,
  // so changing names during the walk does not affect which designs are found.
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (masterof(d) == master) puttext(d->designname, newname, sizeof d->designname - 1);
  return 1;
}

int igetEmbedBoard_impl(const char* name, int* caliper, char* flute, char* description) {
  zfolddesign* d = masterdesignnamed(getcurdoc(), name);
  if (d == nullptr) return 0;
  if (caliper != nullptr) {
    const float c = d->caliper();
    // The caller's int receives the bits of a float, not a rounded number: a caliper of 1.0
    // arrives as 0x3F800000 and must be read back as a float.
    std::memcpy(caliper, &c, sizeof c);
  }
  puttext(flute, std::string(d->flutecode, strnlen(d->flutecode, sizeof d->flutecode)), sizeof d->flutecode - 1);
  puttext(description, std::string(d->boarddesc, strnlen(d->boarddesc, sizeof d->boarddesc)), sizeof d->boarddesc - 1);
  // The result is the design's flute flag, so 0 can mean either no such design or a design whose
  // flag is 0.
  return d->fluteflag;
}

// The value is stored as given in the current 3D state; without one the call does nothing.
// iSetSmoothEdges_impl works the same way.
void iSetImageFilter_impl(int on) {
  if (z3dstate* s = currentstate()) s->imagefilter = on;
}

void iSetSmoothEdges_impl(int on) {
  if (z3dstate* s = currentstate()) s->smoothedges = on;
}
