/*
 * Rebuilds saved animations from numbered text and number variables of a source document, tying
 * each record to the designs, folds and faces of the current one. restoreanimvars makes three
 * passes over record names; for each record the three line readers fill a z3dchange with fold,
 * bend and placement entries, and the record's TIME variable then decides whether it exists.
 * Records go onto the behind or ahead list of an animation, in number order. Only after all passes
 * are duplicate fold entries of the plain animation pruned and its still design chosen, because
 * that choice weighs the fold changes.
 */
#include "3d/render/animvars.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "3d/render/animtimeline.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSeenFolds = 100;

// The buffer is static and shared by all calls, so the text is copied out before the next read can
// overwrite it. On failure *out keeps its old value.
bool readtext(zdoc_tag* src, const std::string& name, std::string* out) {
  if (!varexists(src, name.c_str())) return false;
  static char buffer[kVarTextSize + 1];
  const int ok = gettextvarbyname(src, name.c_str(), buffer, kVarTextSize);
  clearmsg();
  if (ok == 0) return false;
  *out = buffer;
  return true;
}

bool readreal(zdoc_tag* src, const std::string& name, float* out) {
  if (!varexists(src, name.c_str())) return false;
  float v = 0.0f;
  const int ok = getrealvarbyname(src, name.c_str(), &v);
  clearmsg();
  if (ok == 0) return false;
  *out = v;
  return true;
}

bool allfinite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Builds the name of one line variable: record "ANIM.R2.", kind "F" and j 3 give "ANIM.R2.F3$".
std::string numbered(const std::string& record, const char* kind, int j) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%d$", kind, j);
  return record + b;
}

// The fold a saved fold number names: the last unbroken fold of that
// number, else the fold at that place of the working list.
zfold* foldbynumber(zfolddesign* d, int number) {
  zfold* found = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->number == number && f->excluded == 0) found = f;
  if (found != nullptr || number < 1) return found;
  int k = 0;
  for (zfold* f = d->workingfolds; f != nullptr; f = f->working)
    if (++k == number) return f;
  return nullptr;
}

// Adds at the tail so the entries stay in line order, which prunefoldentries relies on to find the
// last one. held takes the fold's values as they are at loading time, beside the values from the
// line.
void appendfold(z3dchange* r, zfolddesign* d, zfold* f, const float v[3]) {
  z3dchangefold* e = newchangefold();
  e->fold = f;
  e->design = d;
  for (int i = 0; i < 3; ++i) e->values[i] = v[i];
  e->held[0] = f->angle;
  e->held[1] = f->angle2;
  e->held[2] = f->value3;
  z3dchangefold** tail = &r->folds;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
}

// Reads F1, F2 and so on until a number is missing. An unreadable line, or one naming an unknown
// design or fold, ends the reading; a line with a non-finite value is merely passed over. "2 7 90"
// gives fold 7 of design 2 the values 90, 0, 0.
void readfoldlines(zdoc_tag* doc, zdoc_tag* src, const std::string& rec, z3dchange* r) {
  std::set<int> seen;
  std::string text;
  for (int j = 1; readtext(src, numbered(rec, "F", j), &text); ++j) {
    int dn = 0, fn = 0;
    float v[3] = {0, 0, 0};
    const int n = std::sscanf(text.c_str(), "%d %d %f %f %f", &dn, &fn, &v[0], &v[1], &v[2]);
    if (n < 3) break;
    zfolddesign* d = dn >= 1 ? nthdesign(doc, dn) : nullptr;
    if (d == nullptr) break;
    // In design 1 the first line for a fold number below 100 wins and later ones are ignored.
    // Elsewhere repeats are all appended, and pruning keeps the last.
    if (dn == 1 && fn < kSeenFolds && seen.count(fn) != 0) continue;
    zfold* f = foldbynumber(d, fn);
    if (f == nullptr) break;
    if (dn == 1 && fn < kSeenFolds) seen.insert(fn);
    if (n < 5) v[2] = 0;
    if (n < 4) v[1] = 0;
    if (!allfinite(v, 3)) continue;
    appendfold(r, d, f, v);
  }
}

void readbendlines(zdoc_tag* doc, zdoc_tag* src, const std::string& rec, z3dchange* r) {
  std::string text;
  for (int j = 1; readtext(src, numbered(rec, "B", j), &text); ++j) {
    int dn = 0, fn = 0;
    float v[5] = {0, 0, 0, 0, 0};
    int n = std::sscanf(text.c_str(), "%d %d %f %f %f %f %f", &dn, &fn, &v[0], &v[1], &v[2], &v[3], &v[4]);
    if (n < 7) {
      // The short form has one value. The first scan may have filled more: "1 4 0.5 0.2 0.3"
      // matches five fields and leaves 0.2 and 0.3 behind, so the second and third values are
      // zeroed again and the last two become half turns.
      n = std::sscanf(text.c_str(), "%d %d %f", &dn, &fn, &v[0]);
      if (n < 3) break;
      v[1] = v[2] = 0;
      v[3] = v[4] = kPi;
    }
    zfolddesign* d = dn >= 1 ? nthdesign(doc, dn) : nullptr;
    zfoldface* face = d != nullptr && fn >= 1 ? getfacebynumber(d, fn) : nullptr;
    if (face == nullptr) break;
    if (!allfinite(v, 5)) continue;
    // The line holds the third value first, then the first, second,
    // fourth and fifth.
    const float bend[5] = {v[1], v[2], v[0], v[3], v[4]};
    z3dchangecurve* e = addcurvechange(r, d, face, bend);
    // A repeat copy's faces carry no bends of their own until a frame
    // bends them; the frame needs one to swap with.
    if (d->copynumber >= 1) newfaceangles(face);
    // Kept in line order, as the lines were numbered.
    if (r->curves == e && e->next != nullptr) {
      // The new entry is unlinked first, so the walk to the tail starts behind it; clearing its
      // next pointer then makes it the end of the list rather than a loop.
      r->curves = e->next;
      z3dchangecurve** tail = &r->curves;
      while (*tail != nullptr) tail = &(*tail)->next;
      e->next = nullptr;
      *tail = e;
    }
  }
}

void readposelines(zdoc_tag* doc, zdoc_tag* src, const std::string& rec, z3dchange* r) {
  std::string text;
  for (int j = 1; readtext(src, numbered(rec, "T", j), &text); ++j) {
    int dn = 0, hidden = 0;
    float v[12] = {};
    const int n = std::sscanf(text.c_str(), "%d %f %f %f %f %f %f %f %f %f %f %f %f %d", &dn, &v[0], &v[1], &v[2],
                              &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &hidden);
    // The design number and all twelve placement values are required; the fourteenth field, the
    // hidden mark, may be absent and then counts as 0.
    if (n < 13) break;
    if (n < 14) hidden = 0;
    // Any number below 2 means the first design of the list.
    zfolddesign* d = dn < 2 ? doc->foldmodel->designlist : nthdesign(doc, dn);
    if (d == nullptr) break;
    if (!allfinite(v, 12)) continue;
    z3dchangedesign* e = adddesignchange(r, d);
    // Column by column of a matrix stored row by row.
    static const int place[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    // Values 0, 1, 2 go to m[0], m[3], m[6], the next three to m[1], m[4], m[7]; the last three
    // values are the translation in m[9] to m[11].
    for (int i = 0; i < 9; ++i) e->placement.m[place[i]] = v[i];
    for (int i = 0; i < 3; ++i) e->placement.m[9 + i] = v[9 + i];
    e->invisible = static_cast<int16_t>(hidden != 0 ? 1 : 0);
    e->basefacenumber = static_cast<int16_t>(d->basefacep != nullptr ? getfacenumber(d, d->basefacep) : 0);
  }
}

// Keeps the last entry of each fold and drops those of broken folds.
void prunefoldentries(z3dchange* r) {
  // The entries are gathered first because the links are rebuilt below. Walking backwards, the
  // first sight of a fold is its last entry: for A, B, A the second A and B stay, and the second
  // reversal restores the order B, A.
  std::vector<z3dchangefold*> keep;
  for (z3dchangefold* e = r->folds; e != nullptr; e = e->next) keep.push_back(e);
  z3dchangefold* head = nullptr;
  z3dchangefold** tail = &head;
  std::set<const zfold*> later;
  std::vector<z3dchangefold*> kept;
  for (auto it = keep.rbegin(); it != keep.rend(); ++it) {
    z3dchangefold* e = *it;
    if (e->fold == nullptr || e->fold->excluded != 0 || !later.insert(e->fold).second) {
      releasechangefold(&e);
      continue;
    }
    kept.push_back(e);
  }
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    (*it)->next = nullptr;
    *tail = *it;
    tail = &(*it)->next;
  }
  r->folds = head;
}

void appendrecord(z3dchange** list, z3dchange* r) {
  while (*list != nullptr) list = &(*list)->next;
  *list = r;
}

}  // namespace

void restoreanimvars(zdoc_tag* src) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || src == nullptr) return;
  z3dstate* s = foldstate(doc);
  if (s->animlist != nullptr) return;
  z3danimation* plain = nullptr;
  z3danimation* config = nullptr;
  int plaincount = 0, configcount = 0;
  for (int pass = 1; pass <= 3; ++pass) {
    const char* stem = pass == 1 ? "ANIM.U" : (pass == 2 ? "ANIM.R" : "ANIMC.R");
    for (int k = 1;; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%d.", stem, k);
      const std::string rec = name;
      z3dchange* r = newchange();
      readfoldlines(doc, src, rec, r);
      readbendlines(doc, src, rec, r);
      readposelines(doc, src, rec, r);
      float time = 0.0f;
      // TIME is the test for the record's existence. Without it the series ends, and the record
      // just filled is freed as it was never linked to a list.
      if (!readreal(src, rec + "TIME", &time)) {
        freechange(&r);
        break;
      }
      r->duration = std::isfinite(time) ? time : 0.0f;
      z3danimation*& a = pass == 3 ? config : plain;
      // An animation is created only once its first record is found, so a document without records
      // gets none.
      if (a == nullptr) a = newanimation(doc, pass == 3 ? 1 : 0);
      appendrecord(pass == 1 ? &a->behind : &a->ahead, r);
      ++(pass == 3 ? configcount : plaincount);
    }
    float ftime = 1.0f;
    if (pass == 2 && plain != nullptr) {
      if (!readreal(src, "ANIM.FTIME", &ftime) || !std::isfinite(ftime)) ftime = 1.0f;
      plain->firstduration = ftime;
      // By the end of pass 2 plaincount covers both lists, so two ANIM.U and three ANIM.R records
      // make six frames: five steps and the current frame. This also runs when only ANIM.U records
      // were found.
      plain->framecount = plaincount + 1;
      zframeinfo* table = frametable(plain);
      for (int n = 1; table != nullptr && n <= plain->framecount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ANIM.SF%d", n);
        float v = 0.0f;
        if (readreal(src, name, &v) && v > 0) table[n].scaletofit = 1;
      }
    }
    if (pass == 3 && config != nullptr) {
      if (!readreal(src, "ANIMC.FTIME", &ftime) || !std::isfinite(ftime)) ftime = 1.0f;
      config->firstduration = ftime;
      config->framecount = configcount + 1;
    }
  }
  if (plain != nullptr) {
    for (z3dchange* r = plain->behind; r != nullptr; r = r->next) prunefoldentries(r);
    for (z3dchange* r = plain->ahead; r != nullptr; r = r->next) prunefoldentries(r);
    choosestilldesign(doc, plain);
  }
  // The config animation becomes current only if its first duration is exactly 1, which is also
  // the value taken when ANIMC.FTIME is missing or not finite. Otherwise the plain one is current,
  // or none.
  s->curanim = config != nullptr && config->firstduration == 1.0f ? config : plain;
  clearmsg();
}
