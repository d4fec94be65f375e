/*
 * Copies an animation so that frames bending a face turn the folds between that face's strips.
 * copyanimationforstrips walks the source's ahead list in order, maps designs and folds through
 * subof and foldin, and appends to a new animation. For a frame with bends it detaches the fold
 * turns and poses, and bendframes deals them out over the sub-frames along with the strip angles
 * from stripangles. Later frames look up their starting values in the frames already converted, so
 * the list has to be built first to last.
 */
#include "core/fold/stripanim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fold/designmoves.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/stripexport.h"
#include "core/fold/stripfaces.h"
#include "core/fold/tearsteps.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"

namespace {

constexpr float kPi = 3.14159265f;

// A design without an entry in the map stands for itself.
zfolddesign* subof(const zdesignmap& map, zfolddesign* d) {
  for (const auto& [g, s] : map)
    if (g == d) return s;
  return d;
}

// The fold of d at the place of f, a fold of owner.
zfold* foldin(zfolddesign* d, zfold* f, const zfolddesign* owner) {
  if (d == nullptr || f == nullptr) return nullptr;
  if (d == owner) return f;
  // f may already belong to d although d is not the owner; only a fold missing from d's list needs
  // the search by place.
  for (const zfold* g = d->foldlist; g != nullptr; g = g->masterlink)
    if (g == f) return f;
  return nearestfoldto(d, f);
}

z3dchange* insertafter(z3danimation* a, z3dchange* after) {
  z3dchange* r = newchange();
  if (after == nullptr) {
    z3dchange** tail = &a->ahead;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = r;
  } else {
    r->next = after->next;
    after->next = r;
  }
  return r;
}

void appenddesignentry(z3dchange* frame, z3dchangedesign* e) {
  z3dchangedesign** tail = &frame->designs;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
}

void appendfoldentry(z3dchange* frame, z3dchangefold* e) {
  z3dchangefold** tail = &frame->folds;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
}

// values[0] is where the turn ends and held[0] where it starts; the other two values are equal on
// both sides, so they stay put during the frame.
z3dchangefold* foldentry(zfolddesign* d, zfold* f, float start, float end, const float rest[2]) {
  z3dchangefold* e = newchangefold();
  e->fold = f;
  e->design = d;
  e->values[0] = end;
  e->values[1] = rest[0];
  e->values[2] = rest[1];
  e->held[0] = start;
  e->held[1] = rest[0];
  e->held[2] = rest[1];
  e->next = nullptr;
  return e;
}

// Blending sweeps instead of raw angles makes the turn pass through flat: from sweep -3 to 3,
// halfway is 0, an angle of pi. Results lie in (0, 2 pi], so an angle of 0 comes back as 2 pi.
float blendangle(float a, float b, float t) {
  const float sa = bendsweep(a), sb = bendsweep(b);
  return kPi + sa + (sb - sa) * t;
}

// The strip folds of a frame that bends one face: the frame and the
// sub-frames after it (made, or with reuse those already made) share its
// duration, the bend blending from its shape before the frame to the
// entry's; without reuse each sub-frame also takes the frame's poses and
// fold turns at its share of the way.
struct zbendframe {
  const std::vector<const z3dchange*>* source;
  size_t index;
  const z3dchangecurve* bend;
  zfolddesign* substitute;
  const std::vector<zframepose>* poses;
  const std::vector<z3dchangefold*>* folds;
  int subframes;
  bool reuse;
  const zstriprecord* strip;
};
void bendframes(const zbendframe& b, z3danimation* anim, z3dchange* frame, std::vector<zfold*>* marked) {
  const zstriprecord& strip = *b.strip;
  const int h = std::max(1, b.subframes);
  const float d = (*b.source)[b.index]->duration / static_cast<float>(h);
  // The shape the bend starts the frame in.
  const float flat[5] = {0, 0, kPi, kPi, kPi};
  const zfoldface* face = b.bend->face;
  const float* startrec = face != nullptr && face->bendrecord != nullptr ? face->bendrecord : flat;
  // The nearest earlier source frame that bends this face gives the start; the face's own
  // bendrecord, or else flat, remains only where there is none.
  for (size_t j = b.index; j-- > 0;) {
    bool found = false;
    for (const z3dchangecurve* c = (*b.source)[j]->curves; c != nullptr && !found; c = c->next)
      if (c->face == b.bend->face) {
        startrec = c->bend;
        found = true;
      }
    if (found) break;
  }
  const zbendshape start = bendshapeof(startrec), end = bendshapeof(b.bend->bend);
  const zstripplan plan{strip.count, strip.margin, strip.pitch};
  const size_t n = static_cast<size_t>(std::max(strip.count, 1));
  std::vector<float> from(n, kPi), to(n, kPi);
  stripangles(start, strip.length, plan, from.data());
  std::vector<zfold*> stripfolds(n, nullptr);
  for (size_t i = 1; i < n && i < strip.folds.size(); ++i)
    stripfolds[i] = foldin(b.substitute, strip.folds[i], strip.copy);
  z3dchange* f = frame;
  for (int k = 1; k <= h; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(h);
    const float t0 = static_cast<float>(k - 1) / static_cast<float>(h);
    // The first bend adds the frames; each further bend of the same source frame walks those
    // already there, so they all need the same subframes count.
    if (k > 1) f = b.reuse && f->next != nullptr ? f->next : insertafter(anim, f);
    f->duration = d;
    stripangles(blendshapes(start, end, t), strip.length, plan, to.data());
    // Only the bend that makes the sub-frames adds these, otherwise a frame with two bends would
    // carry each pose and turn twice.
    if (!b.reuse) {
      for (const zframepose& p : *b.poses) {
        z3dchangedesign* e = newchangedesign();
        *e = *p.entry;
        e->next = nullptr;
        for (int c = 0; c < 3; ++c) e->placement.m[9 + c] = p.from[c] + (p.to[c] - p.from[c]) * t;
        appenddesignentry(f, e);
      }
      // A sub-frame's turn runs from share t0 to share t: with 4 sub-frames, a fold going from pi
      // to pi + 0.8 takes pi + 0.2 to pi + 0.4 in the second.
      for (const z3dchangefold* e : *b.folds)
        appendfoldentry(f, foldentry(e->design, e->fold, blendangle(e->held[0], e->values[0], t0),
                                     blendangle(e->held[0], e->values[0], t), &e->values[1]));
    }
    for (size_t i = 1; i < n; ++i) {
      zfold* sf = stripfolds[i];
      if (sf == nullptr) continue;
      const float rest[2] = {sf->angle2, sf->value3};
      appendfoldentry(f, foldentry(b.substitute, sf, from[i], to[i], rest));
      // On its first appearance in the whole animation a strip fold is set to the angle its bend
      // starts from; marked is shared by all source frames, so later ones leave that angle alone.
      if (k == 1 && std::find(marked->begin(), marked->end(), sf) == marked->end()) {
        sf->angle = from[i];
        marked->push_back(sf);
      }
    }
    from = to;
  }
}

// Each table entry gets a string of its own; null comes back for a null title or when malloc
// fails.
char* copytitle(const char* t) {
  if (t == nullptr) return nullptr;
  const size_t n = std::strlen(t) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  if (c != nullptr) std::memcpy(c, t, n);
  return c;
}

}  // namespace

zbendshape bendshapeof(const float r[5]) {
  zbendshape s{r[0], r[1], {r[2], r[3], r[4]}};
  return s;
}

zbendshape blendshapes(const zbendshape& a, const zbendshape& b, float t) {
  zbendshape s{};
  s.p1 = a.p1 + (b.p1 - a.p1) * t;
  s.p2 = a.p2 + (b.p2 - a.p2) * t;
  for (int i = 0; i < 3; ++i) s.angles[i] = blendangle(a.angles[i], b.angles[i], t);
  return s;
}

void collectposes(const z3dchange* first, const z3dchange* frame, std::vector<zframepose>* table) {
  if (table == nullptr || frame == nullptr) return;
  for (const z3dchangedesign* e = frame->designs; e != nullptr; e = e->next) {
    zframepose p{e, {0, 0, 0}, {e->placement.m[9], e->placement.m[10], e->placement.m[11]}};
    bool found = false;
    // A later match overwrites an earlier one, so the last frame before this one decides.
    for (const z3dchange* c = first; c != nullptr && c != frame; c = c->next)
      for (const z3dchangedesign* g = c->designs; g != nullptr; g = g->next)
        if (g->design == e->design) {
          for (int k = 0; k < 3; ++k) p.from[k] = g->placement.m[9 + k];
          found = true;
        }
    // Without an earlier pose or a reference point the start is set to the target, and the design
    // stands still.
    if (!found && e->design != nullptr && !designrefpoint(e->design, p.from)) std::copy(p.to, p.to + 3, p.from);
    table->push_back(p);
  }
}

z3danimation* copyanimationforstrips(zdoc_tag* doc, const z3danimation* source, const zdesignmap& map,
                                     const std::vector<zstriprecord>& strips) {
  if (source == nullptr) return nullptr;
  z3danimation* a = newanimation(doc, 0);
  if (a == nullptr) return nullptr;
  // At the end of the document's animations.
  z3dstate* s = doc->foldmodel;
  // When the new animation is at the head of the list it is unlinked before the walk to the tail;
  // hanging the head on its own tail would turn the list into a loop.
  if (s->animlist == a && a->next != nullptr) {
    s->animlist = a->next;
    a->next = nullptr;
    z3danimation* last = s->animlist;
    while (last->next != nullptr) last = last->next;
    last->next = a;
  }
  std::memcpy(a->name, source->name, sizeof a->name);
  a->firstduration = source->firstduration;
  std::vector<const z3dchange*> frames;
  for (const z3dchange* r = source->ahead; r != nullptr; r = r->next) frames.push_back(r);
  std::vector<zfold*> marked;
  for (size_t index = 0; index < frames.size(); ++index) {
    const z3dchange* src = frames[index];
    z3dchange* frame = insertafter(a, nullptr);
    frame->duration = src->duration;
    std::copy(src->frameoffset, src->frameoffset + 3, frame->frameoffset);
    for (const z3dchangedesign* e = src->designs; e != nullptr; e = e->next) {
      z3dchangedesign* c = newchangedesign();
      *c = *e;
      // The copied link still points into the source's list.
      c->next = nullptr;
      c->design = subof(map, e->design);
      appenddesignentry(frame, c);
    }
    for (const z3dchangefold* e = src->folds; e != nullptr; e = e->next) {
      zfolddesign* d = subof(map, e->design);
      zfold* f = foldin(d, e->fold, e->design);
      if (f == nullptr) continue;
      z3dchangefold* c = newchangefold();
      *c = *e;
      c->next = nullptr;
      c->design = d;
      c->fold = f;
      appendfoldentry(frame, c);
    }
    if (src->curves == nullptr) continue;
    // The frame's turns start where the latest earlier frame left each
    // fold; they go into every sub-frame, so they leave the frame.
    std::vector<z3dchangefold*> turns;
    for (z3dchangefold* e = frame->folds; e != nullptr;) {
      z3dchangefold* next = e->next;
      e->next = nullptr;
      // The fold's own angle holds where no earlier converted frame turns it.
      e->held[0] = e->fold->angle;
      for (const z3dchange* c = a->ahead; c != nullptr && c != frame; c = c->next)
        for (const z3dchangefold* g = c->folds; g != nullptr; g = g->next)
          if (g->fold == e->fold) e->held[0] = g->values[0];
      turns.push_back(e);
      e = next;
    }
    frame->folds = nullptr;
    std::vector<zframepose> poses;
    // This has to run while the entries still hang on the frame. The table points at them, so they
    // are kept until the sub-frames are made.
    collectposes(a->ahead, frame, &poses);
    // So do the poses: each sub-frame takes its part of the way.
    std::vector<z3dchangedesign*> posed;
    for (z3dchangedesign* e = frame->designs; e != nullptr; e = e->next) posed.push_back(e);
    frame->designs = nullptr;
    // With the old links left in, adding the entries back one at a time would tie the chain into a
    // loop.
    for (z3dchangedesign* e : posed) e->next = nullptr;
    struct zbendentry {
      const z3dchangecurve* curve;
      zfolddesign* substitute;
      const zstriprecord* strip;
    };
    std::vector<zbendentry> bends;
    int most = 0;
    for (const z3dchangecurve* c = src->curves; c != nullptr; c = c->next) {
      if (c->design == nullptr || c->face == nullptr) continue;
      zfolddesign* master = c->design->masterp != nullptr ? c->design->masterp : c->design;
      // The strip record is found through the master's face, because an entry may name the face of
      // another design sharing its section. Entries whose face was not cut are passed over.
      zfoldface* face = stripmasterface(master, c->face);
      const zstriprecord* strip = nullptr;
      for (const zstriprecord& k : strips)
        if (face != nullptr && k.masterface == face && k.count > 0) strip = &k;
      if (strip == nullptr) continue;
      bends.push_back({c, subof(map, c->design), strip});
      most = std::max(most, strip->count);
    }
    if (bends.empty()) {
      // Nothing of the frame bends a strip: it stays one frame.
      for (z3dchangedesign* e : posed) appenddesignentry(frame, e);
      for (z3dchangefold* e : turns) appendfoldentry(frame, e);
      continue;
    }
    // One count serves all bends of the frame: 0.6 s allows 4 sub-frames of 0.15 s each, but a
    // largest strip count of 3 brings that down to 3 of 0.2 s.
    const int h = stripsubframes(src->duration, most);
    for (size_t k = 0; k < bends.size(); ++k) {
      const zbendframe b{&frames, index, bends[k].curve, bends[k].substitute, &poses, &turns, h, k > 0, bends[k].strip};
      bendframes(b, a, frame, &marked);
    }
    for (z3dchangefold* e : turns) releasechangefold(&e);
    for (z3dchangedesign* e : posed) releasechangedesign(&e);
  }
  int records = 0;
  for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) ++records;
  // Frame 1 is the start, before any record, so the first record leads to frame 2.
  a->framecount = 1 + records;
  // The frame data goes to the converted frame starting where the source's
  // frame did.
  if (animhasframedata(source)) {
    zframeinfo* table = frametable(a);
    a->viewstate = 0;
    if (table != nullptr) {
      table[0] = source->frametable[0];
      table[0].title = copytitle(source->frametable[0].title);
      std::vector<float> starts(static_cast<size_t>(a->framecount) + 1, 0.0f);
      float t = 0.0f;
      int m = 2;
      for (const z3dchange* r = a->ahead; r != nullptr; r = r->next, ++m) {
        t += r->duration;
        starts[static_cast<size_t>(m)] = t;
      }
      float st = 0.0f;
      for (int k = 1; k <= source->framecount; ++k) {
        if (k >= 2 && static_cast<size_t>(k - 2) < frames.size()) st += frames[static_cast<size_t>(k - 2)]->duration;
        // Source durations 0.6 and 1 with only the first cut, into 4, give converted starts 0,
        // 0.15, 0.3, 0.45, 0.6 and 1.6, so source frame 2 lands on converted frame 5. The 0.001
        // absorbs rounding in the summed shares, and the search ends at the last frame at the
        // latest.
        int to = 1;
        while (to < a->framecount && starts[static_cast<size_t>(to)] < st - 0.001f) ++to;
        const zframeinfo& held = table[to];
        // Source frames that start at the same time land on one slot, and the first to bring a
        // title, scaletofit or viewangle keeps it.
        if (held.title != nullptr || held.scaletofit != 0 || held.viewangle != 0.0f) continue;
        table[to] = source->frametable[k];
        table[to].title = copytitle(source->frametable[k].title);
      }
    }
  }
  return a;
}
