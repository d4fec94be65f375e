/*
 * Carries the fold state of a 3D design into named document variables and back again. Saving runs
 * through savedesignfoldvars, which numbers the folds afresh, writes each fold under that number,
 * then lets the base face, bend, reference, closure, view and animation writers refer to folds by
 * the same numbers before the design's own are put back. Restoring goes the other way: folds are
 * matched by their stored identity text, not by position, and bend edges then find their faces
 * through the restored lists of fold numbers. A name prefix per design copy keeps several designs
 * apart in one document, so writer and reader must build names identically.
 */
#include "core/fold/foldvars.h"

#include "core/fold/closurepanels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/fold/boardlook.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/longitems.h"
#include "core/fold/storedclosures.h"
#include "core/fold/surfaces3d.h"
#include "core/func/numformat.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"

namespace {

constexpr float kPif = 3.14159265f;
// Radians in one degree. The state holds angles in radians and the view variables hold degrees, so
// the writers divide by this: 0.5235988 becomes 30.
constexpr float kDegree = 0.01745329f;

// The format must take one string and then one int, in that order. The result is cut at 95
// characters, so prefixes have to stay short.
std::string fmt(const char* f, const std::string& a, int n) {
  char b[96];
  std::snprintf(b, sizeof b, f, a.c_str(), n);
  return b;
}

void setreal(zdoc_tag* d, const std::string& name, float v) { setrealvarbyname(d, name.c_str(), v); }
void settext(zdoc_tag* d, const std::string& name, const std::string& v) {
  settextvarbyname(d, name.c_str(), v.c_str());
}
// The names "<prefix><letter><n>" (text ones with "$") of one fold.
class foldvarnames {
 public:
  // A prefix is cut at 63 characters. With the letter, up to ten digits, the "$" and the
  // terminator, a name then takes at most 76 of the 96 bytes.
  explicit foldvarnames(const std::string& prefix) {
    plen_ = prefix.size() < 64 ? prefix.size() : 63;
    std::memcpy(buf_, prefix.data(), plen_);
  }
  // Digits come out lowest first and are laid down reversed, one place past the prefix so that the
  // letter's slot stays free: 205 is collected as 5, 0, 2 and stored as "205". A negative number
  // counts as 0.
  void number(int n) {
    char digits[12];
    int k = 0;
    unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    dlen_ = static_cast<size_t>(k);
    for (int i = 0; i < k; ++i) buf_[plen_ + 1 + i] = digits[k - 1 - i];
  }
  // Needs a call of number() first. The result points into the object's own buffer and holds only
  // until the next call. After number(12) on "FOLDA.", with('I', true) gives "FOLDA.I12$" and a
  // following with('F') gives "FOLDA.F12", because the terminator is set anew each time.
  const char* with(char letter, bool text = false) {
    buf_[plen_] = letter;
    size_t end = plen_ + 1 + dlen_;
    if (text) buf_[end++] = '$';
    buf_[end] = '\0';
    return buf_;
  }

 private:
  char buf_[96] = {};
  size_t plen_ = 0, dlen_ = 0;
};

// Removes a variable that may be there. Most saves find nothing to remove,
// and a miss through the deletion path formats its "undefined" report only
// to clear it again; looking first costs one lookup.
void dropvar(zdoc_tag* d, const char* name) {
  if (varexists(d, name)) deletevarbyname(d, name);
}
bool getreal(zdoc_tag* d, const std::string& name, float* v) { return getrealvarbyname(d, name.c_str(), v) != 0; }
bool gettext(zdoc_tag* d, const std::string& name, std::string* out) {
  static char b[kVarTextSize + 1];
  // A failed read empties the output instead of leaving it as it was, so only the return value
  // tells a missing variable from an empty one.
  const bool ok = gettextvarbyname(d, name.c_str(), b, kVarTextSize) != 0;
  *out = ok ? b : "";
  return ok;
}

// A fold that has no place among the saved ones.
bool foldskipped(const zfold* f) {
  // The fold writer and the bend writer both ask this, so that the numbers in a bend's fold list
  // belong to folds that were written.
  if (f->name == nullptr || f->name[0] == '\0' || f->excluded == 1) return true;
  // The conversion records the rule-206 shape in foldkind; linekind only
  // carries it over a fold-order reset.
  return (f->foldkind == 5 || f->linekind == 5) && f->items != nullptr && f->items->type == ITEM_LINE &&
         static_cast<const zitemhdr*>(f->items)->typecode == 101;
}

// The identity text of a repeated fold without its "#n" suffix; the text
// itself when it has none.
std::string withoutsuffix(const char* t) {
  // Cuts at the last "#": "(A,0.12)#2" becomes "(A,0.12)". A "#" in first place is no suffix.
  // Callers compare lengths before and after to learn whether anything was cut.
  const char* hash = std::strrchr(t, '#');
  if (hash == nullptr || hash == t) return t;
  return std::string(t, static_cast<size_t>(hash - t));
}

// A number already given wins; a fold without one is named by its working position. The result is
// 0 for no fold, or for an unnumbered fold without a design.
int foldnumberof(const zfolddesign* d, const zfold* f) {
  if (f == nullptr) return 0;
  if (f->number >= 1) return f->number;
  return d != nullptr ? workingfoldposition(d, f) : 0;
}

// The record name must end in a dot, since the entry names are appended directly. Fold, curve and
// design entries each count from 1, so the record "ANIM.U1." holds "ANIM.U1.F1$", "ANIM.U1.B1$"
// and "ANIM.U1.T1$" side by side.
void writeframe(zdoc_tag* doc3d, zdoc_tag* t, const std::string& rec, const z3dchange* r) {
  definevarbyname(t, rec.c_str());
  setreal(t, rec + "TIME", r->duration);
  int n = 0;
  for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next)
    settext(t, fmt("%sF%d$", rec, ++n),
            foldentrytext(getdesignnumber(doc3d, e->design), foldnumberof(e->design, e->fold), e->values[0],
                          e->values[1], e->values[2]));
  n = 0;
  for (const z3dchangecurve* e = r->curves; e != nullptr; e = e->next)
    settext(t, fmt("%sB%d$", rec, ++n),
            curveentrytext(getdesignnumber(doc3d, e->design), getfacenumber(e->design, e->face), e->bend));
  n = 0;
  for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
    const float* m = e->placement.m;
    char b[400];
    // The matrix keeps each column's three components together, while the text runs across the
    // columns: all first components (0, 3, 6), then the second, then the third. The shift from
    // slots 9 to 11 follows with four decimals, and the invisible flag ends the line.
    std::snprintf(b, sizeof b, "%d %8.6f %8.6f %8.6f %8.6f %8.6f %8.6f %8.6f %8.6f %8.6f %6.4f %6.4f %6.4f %d",
                  getdesignnumber(doc3d, e->design), m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8], m[9],
                  m[10], m[11], static_cast<int>(e->invisible));
    settext(t, fmt("%sT%d$", rec, ++n), b);
  }
}

// Counts every fold of the list, also those foldskipped leaves out, so a count of 1 means the
// design really has a single fold.
int countfolds(const zfolddesign* d) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  return n;
}

bool touches(const zfold* f, const zfoldface* face) { return f->firstface == face || f->secondface == face; }

int foldstouching(const zfolddesign* d, const zfoldface* face) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (touches(f, face)) ++n;
  return n;
}

// The word-split list of fold numbers: blanks and control characters part
// the words; longer words than the data model knows are cut.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::string w;
  for (const char* p = text;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // The terminator takes the same branch as a blank, so the last word is stored before the loop
    // ends. The unsigned type keeps bytes above 127 from comparing as negative and being taken for
    // blanks.
    if (c == 0 || c < 33) {
      if (!w.empty()) out.push_back(w);
      w.clear();
      if (c == 0) break;
    } else if (w.size() < 19) {
      w += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// Copy 1 and anything below it share the plain prefix; copy 3 gives "FOLDA.D3.".
std::string foldprefix(int copy) {
  if (copy <= 1) return "FOLDA.";
  char b[32];
  std::snprintf(b, sizeof b, "FOLDA.D%d.", copy);
  return b;
}

// The item number is written in hundredths, so item 12 in section A gives "(A,0.12)";
// anyitemfromidentity undoes this. The buffer grows with the path, so a long path is kept whole.
std::string foldidentity(const char* path, int item) {
  std::vector<char> b(std::strlen(path) + 64);
  std::snprintf(b.data(), b.size(), "(%s,%4.2f)", path, item * 0.01);
  return b.data();
}

std::string foldentrytext(int design, int fold, float angle, float v2, float v3) {
  char b[160];
  // An angle close to zero gets eight decimals, as six would lose most of its digits: 0.0000049 is
  // written as 0.00000490 and not as 0.000005.
  std::snprintf(b, sizeof b, std::fabs(angle) <= 1e-5f ? "%d %d %10.8f" : "%d %d %8.6f", design, fold, angle);
  std::string s = b;
  // The two further values are written together or not at all. If only the second one matters, the
  // first still goes out, which keeps its place in the text.
  if (std::fabs(v2) > 1e-4f || std::fabs(v3) > 1e-4f) {
    for (float v : {v2, v3}) {
      char r[64];
      int pos = 0;
      formatreal('D', 1, 4, r, 0, &pos, v);
      r[pos] = '\0';
      s += r;
    }
  }
  return s;
}

// The bend record holds D, E, A, B, C in slots 0 to 4, but the text leads with A from slot 2. The
// other four follow, D and E before B and C, only when D is above 0.005.
std::string curveentrytext(int design, int face, const float bend[5]) {
  char b[256];
  std::snprintf(b, sizeof b, std::fabs(bend[2]) <= 1e-5f ? "%d %d %10.8f" : "%d %d %8.6f", design, face, bend[2]);
  std::string s = b;
  if (bend[0] > 0.005f) {
    std::snprintf(b, sizeof b, " %6.4f %6.4f", bend[0], bend[1]);
    s += b;
    for (int i = 3; i < 5; ++i) {
      std::snprintf(b, sizeof b, std::fabs(bend[i]) <= 1e-5f ? " %10.8f" : " %8.6f", bend[i]);
      s += b;
    }
  }
  return s;
}

// ---------------------------------------------------------------- view

void saveviewvars(zdoc_tag* doc3d, zdoc_tag* t, zview_tag* view) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || t == nullptr || view == nullptr) return;
  const z3dstate* s = doc3d->foldmodel;
  const z3dcamera& c = view->camera;
  // Saving into the 3D document itself uses the "FOLD." group; any other target gets "FOLDA.".
  const bool own = t == doc3d;
  const std::string p = own ? "FOLD." : "FOLDA.";
  // A camera distance of zero or less counts as a view not set up yet. Its angles are then not
  // written, and neither are the lights further down.
  const bool set = c.distance > 0.0f;
  definevarbyname(t, p.c_str());
  setreal(t, p + "THICK", s->thickflag);
  setreal(t, p + "GRAPH", s->graphflag);
  if (set) {
    setreal(t, p + "LANGLE", s->lightazimuth[0] / kDegree);
    setreal(t, p + "LELEV", s->lightelevation[0] / kDegree);
    setreal(t, p + "VANGLE", c.azimuth / kDegree);
    setreal(t, p + "VELEV", c.elevation / kDegree);
    setreal(t, p + "PDIST", c.distance);
  } else {
    // The default of 30 degrees is written only where no angle is stored yet, so values from an
    // earlier save survive. Each pair is judged by its first name alone.
    if (!varexists(t, (p + "LANGLE").c_str())) {
      setreal(t, p + "LANGLE", 30.0f);
      setreal(t, p + "LELEV", 30.0f);
    }
    if (!varexists(t, (p + "VANGLE").c_str())) {
      setreal(t, p + "VANGLE", 30.0f);
      setreal(t, p + "VELEV", 30.0f);
    }
  }
  // These settings get fixed values in a foreign target, whatever the current state says.
  if (!own) {
    setreal(t, "FOLDA.CNTRST", 30.0f);
    setreal(t, "FOLDA.HIDE", 2.0f);
    setreal(t, "FOLDA.GRAPH", 2.0f);
    setreal(t, "FOLDA.STRUCT", 1.0f);
    setreal(t, "FOLDA.MINCAL", 0.0f);
    setreal(t, "FOLDA.BGMODE", 0.0f);
    setreal(t, "FOLDA.SHADOW", 0.0f);
  }
  setreal(t, p + "WIRE", static_cast<float>(s->viewmode));
  setreal(t, p + "CPINK", s->creasepink);
  setreal(t, p + "DIMVIS", s->dimvisible);
  setreal(t, p + "ROLL", c.roll / kDegree);
  setreal(t, p + "FOVIEW", c.viewangle / kDegree);
  setreal(t, p + "PERSP", c.perspective);
  setreal(t, p + "SMATES", s->showmates);
  // While a design is in focus the transparency is stored as 0, so the camera's present value does
  // not reach the variables.
  setreal(t, p + "TRANSP", s->focusdesign != nullptr ? 0.0f : static_cast<float>(c.transparency));
  setreal(t, p + "ALTEDG", s->alternateedges);
  if (own) {
    setreal(t, "FOLD.FILTER", static_cast<float>(s->imagefilter));
    setreal(t, "FOLD.SMEDGE", static_cast<float>(s->smoothedges));
    setreal(t, "FOLD.AXES", s->axesflag);
    setreal(t, "FOLD.BBOX", s->bboxflag);
    setreal(t, "FOLD.BACKGD", s->backgroundflag);
    setreal(t, "FOLD.SHINV", s->showinvisible);
    setreal(t, "FOLD.BGMODE", static_cast<float>(s->backgroundmode));
    setreal(t, "FOLD.SHADOW", s->shadowmode);
    setreal(t, "FOLD.SHADWI", s->shadowintensity);
    setreal(t, "FOLD.SHADWS", s->shadowsharpness);
  }
  setreal(t, p + "BCOLOR", static_cast<float>(c.background));
  if (!set) return;
  // The clamp keeps the loop below inside the light arrays. That loop starts at 2 because the
  // first light's angles were already written as LANGLE and LELEV.
  const int lights = s->lightcount < 0 ? 0 : (s->lightcount > kMaxLights ? kMaxLights : s->lightcount);
  setreal(t, p + "NLIGHT", static_cast<float>(s->lightcount));
  setreal(t, p + "L1COL", static_cast<float>(s->lightcolour[0]));
  for (int k = 2; k <= lights; ++k) {
    setreal(t, fmt("%sL%dANG", p, k), s->lightazimuth[k - 1] / kDegree);
    setreal(t, fmt("%sL%dELE", p, k), s->lightelevation[k - 1] / kDegree);
    setreal(t, fmt("%sL%dCOL", p, k), static_cast<float>(s->lightcolour[k - 1]));
  }
  // The camera's target and eye points are kept only in the 3D document's own variables, and only
  // with the background flag on.
  if (own && s->backgroundflag != 0) {
    setreal(t, "FOLD.VCENX", c.target[0]);
    setreal(t, "FOLD.VCENY", c.target[1]);
    setreal(t, "FOLD.VCENZ", c.target[2]);
    setreal(t, "FOLD.VPTX", c.eye[0]);
    setreal(t, "FOLD.VPTY", c.eye[1]);
    setreal(t, "FOLD.VPTZ", c.eye[2]);
  }
}

// ---------------------------------------------------------------- animations

void markconfigcurrent(zdoc_tag* doc3d) {
  // For this animation firstduration serves as a flag, not a time: 1 when it is the current
  // animation or when no animation of kind 0 exists, otherwise 0.
  z3danimation* k = findanimation(doc3d, 1);
  if (k == nullptr) return;
  const bool current = doc3d->foldmodel->curanim == k || findanimation(doc3d, 0) == nullptr;
  k->firstduration = current ? 1.0f : 0.0f;
}

void saveanimvars(zdoc_tag* doc3d, zdoc_tag* t) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || t == nullptr) return;
  z3danimation* a = findanimation(doc3d, 0);
  z3danimation* k = findanimation(doc3d, 1);
  // Must come before the writing below, which stores the flag set here as ANIMC.FTIME.
  if (k != nullptr) markconfigcurrent(doc3d);
  // Both groups are deleted before anything is written, also when an animation no longer exists,
  // so that frames of an earlier save do not mix with the new ones.
  deletevarbyname(t, "ANIM.");
  deletevarbyname(t, "ANIMC.");
  if (a != nullptr) {
    definevarbyname(t, "ANIM.");
    setreal(t, "ANIM.FTIME", a->firstduration);
    // Changes behind the current state become U records and those ahead become R records, each
    // numbered from 1 in list order.
    int n = 0;
    for (const z3dchange* r = a->behind; r != nullptr; r = r->next) {
      char rec[32];
      std::snprintf(rec, sizeof rec, "ANIM.U%d.", ++n);
      writeframe(doc3d, t, rec, r);
    }
    n = 0;
    for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) {
      char rec[32];
      std::snprintf(rec, sizeof rec, "ANIM.R%d.", ++n);
      writeframe(doc3d, t, rec, r);
    }
    // The frame table is used from index 1 up to and including framecount. Only frames with the
    // flag set leave a variable, so a missing SF name means the flag is off.
    if (a->frametable != nullptr && a->framecount >= 1)
      for (int e = 1; e <= a->framecount; ++e)
        if (a->frametable[e].scaletofit != 0) {
          char name[32];
          std::snprintf(name, sizeof name, "ANIM.SF%d", e);
          setreal(t, name, 1.0f);
        }
  }
  if (k != nullptr) {
    definevarbyname(t, "ANIMC.");
    setreal(t, "ANIMC.FTIME", k->firstduration);
    // Only the list ahead is written for this animation.
    int n = 0;
    for (const z3dchange* r = k->ahead; r != nullptr; r = r->next) {
      char rec[32];
      std::snprintf(rec, sizeof rec, "ANIMC.R%d.", ++n);
      writeframe(doc3d, t, rec, r);
    }
  }
}

// ---------------------------------------------------------------- one design

void writefacexformvars(zdoc_tag* t, const char* stem, int index, zfolddesign* d) {
  if (t == nullptr || stem == nullptr || d == nullptr) return;
  char group[40];
  std::snprintf(group, sizeof group, "%s%d.", stem, index);
  definevarbyname(t, group);
  // The base face's transform comes first; the design's own is used only when there is no base
  // face.
  const zmatrix3d& m = d->basefacep != nullptr ? d->basefacep->facetransform : d->transform;
  static const char* const kCols[3] = {"X", "Y", "Z"};
  char name[64];
  // The letter names the component and the digit the column, counted from 1, so "Y3" is slot 2 * 3
  // + 1 = 7. restorebasetransform relies on the same names and slots.
  for (int comp = 0; comp < 3; ++comp)
    for (int col = 0; col < 3; ++col) {
      std::snprintf(name, sizeof name, "%s%s%d", group, kCols[comp], col + 1);
      setrealvarbyname(t, name, m.m[col * 3 + comp]);
    }
  static const char* const kShifts[3] = {"SHIFTX", "SHIFTY", "SHIFTZ"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(name, sizeof name, "%s%s", group, kShifts[i]);
    setrealvarbyname(t, name, m.m[9 + i]);
  }
}

void writebasefacevars(zdoc_tag* t, zfolddesign* d, int design, int nsaved, const char* list) {
  if (t == nullptr || d == nullptr) return;
  const std::string p = foldprefix(design);
  if (nsaved > 0) settext(t, p + "BASEF$", list != nullptr ? list : "");
  writefacexformvars(t, (p + "BS").c_str(), 1, d);
  // A single fold touches both faces, so its number alone cannot tell which of them is the base.
  // The face's own number is stored as well, or 0 without a base face, and basefaceswapped reads
  // it back.
  if (countfolds(d) == 1) {
    const int position = d->basefacep != nullptr ? getfacenumber(d, d->basefacep) : 0;
    setreal(t, p + "BASEFN", static_cast<float>(position));
  }
}

// Expects the fold numbers of the running save to be in place already, since the texts are built
// from them. Only bend-shaped faces are counted, which leaves no gaps in the numbering;
// restorebendedges stops at the first missing entry.
void writebendvars(zdoc_tag*, zdoc_tag* t, zfolddesign* d, int design) {
  if (t == nullptr || d == nullptr) return;
  const std::string p = foldprefix(design);
  const bool onefold = countfolds(d) == 1;
  int k = 0;
  for (const zfoldface* face = d->facelist; face != nullptr; face = face->next) {
    if (face->bendshaped == 0) continue;
    ++k;
    // However many folds touch the face, the whole list is kept.
    std::string text;
    for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      // A skipped fold may still carry a number from before the save, so the number alone does not
      // show that it was written.
      if (f->number <= 0 || foldskipped(f) || !touches(f, face)) continue;
      if (!text.empty()) text += ' ';
      text += std::to_string(f->number);
    }
    // With one fold both of its faces would get the text "1". The first face is marked "1F"
    // instead, which restorebendedges looks for.
    if (onefold && d->foldlist != nullptr && d->foldlist->firstface == face) text = "1F";
    settext(t, fmt("%sBE%d$", p, k), text);
    const float* b = face->bendrecord;  // D, E, A, B, C
    // The angle is written even without a record, with pi standing in, because the reader ends its
    // scan where an angle is missing. The other four members are then removed, so that older
    // values do not linger.
    setreal(t, fmt("%sBE%dA", p, k), b != nullptr ? b[2] : kPif);
    const char* const members[4] = {"B", "C", "D", "E"};
    // The record's order is D, E, A, B, C, so B and C come from slots 3 and 4, and D and E from
    // slots 0 and 1.
    const int slots[4] = {3, 4, 0, 1};
    for (int i = 0; i < 4; ++i) {
      const std::string name = fmt("%sBE%d", p, k) + members[i];
      if (b != nullptr) setreal(t, name, b[slots[i]]);
      else dropvar(t, name.c_str());
    }
  }
}

void writerefvars(zdoc_tag* doc3d, zdoc_tag* t, zfolddesign* d, int design) {
  if (t == nullptr || d == nullptr) return;
  definevarbyname(t, "FOLDA.");
  writebendvars(doc3d, t, d, design);
  const std::string p = foldprefix(design);
  // The references of the design items under its longest cuts.
  int nlong = 0;
  // Only text items get a number, and NLONG counts just those, so it can be smaller than the
  // length of the list.
  for (const zitem* l = d->longitems; l != nullptr; l = l->next)
    if (l->type == ITEM_TEXT) settext(t, fmt("%sLI%d$", p, ++nlong), gettextitemstr(l));
  setreal(t, p + "NLONG", static_cast<float>(nlong));
  int n = 0;
  // The mate's name may fill its array without a terminator, hence the bounded length. Mates that
  // are not engaged are left out of the names and of NMATE.
  for (const zfoldmate* m = d->mates; m != nullptr; m = m->next)
    if (m->engaged != 0) settext(t, fmt("%sMI%d$", p, ++n), std::string(m->name, strnlen(m->name, sizeof m->name)));
  setreal(t, p + "NMATE", static_cast<float>(n));
}

void saveclosurevars(zdoc_tag* doc3d, zdoc_tag* t, zfolddesign* d, int copy) { saveclosurevar(doc3d, t, d, copy); }


// Does nothing for a design without a base face. The fold entries must be written before the base
// face, bend, closure and animation variables, which name folds by the numbers given in the loop.
void savedesignfoldvars(zdoc_tag* doc3d, zview_tag* view, zfolddesign* d, zdoc_tag* t, int copy) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || d == nullptr || t == nullptr) return;
  if (d->basefacep == nullptr) return;
  z3dstate* s = doc3d->foldmodel;
  if (copy < 1) copy = 1;
  const std::string p = foldprefix(copy);
  // The tolerance belongs to the whole 3D state, so it is stored once, with the first copy, and a
  // negative one is not stored.
  if (copy == 1 && s->tolerance >= 0.0f) {
    definevarbyname(t, "FOLDA.");
    setreal(t, "FOLDA.TRES", s->tolerance);
  }
  const bool faces = d->facelist != nullptr;
  if (faces) {
    // For copy 1 the design's prefix is the "FOLDA." group itself, so the second definition is
    // enough.
    if (copy != 1) definevarbyname(t, "FOLDA.");
    definevarbyname(t, p.c_str());
  }
  // The folds are numbered afresh for the variables and the stored closure;
  // the design keeps its own numbers once they are written.
  int32_t* orders = savefoldorders(d);
  foldvarnames names(p);
  int n = 0;
  std::string basetext;
  zfold* lastbase = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (foldskipped(f)) continue;
    ++n;
    f->number = static_cast<int16_t>(n);
    // Five names per fold differ only in their letter: the prefix and the
    // number are laid down once.
    names.number(n);
    setrealvarbyname(t, names.with('A'), f->angle);
    settextvarbyname(t, names.with('I', true), f->name != nullptr ? f->name : "");
    setrealvarbyname(t, names.with('O'), static_cast<float>(n));
    // Values near zero are removed rather than written. The restore reads a missing F or S as 0,
    // while one left from an earlier save would bring back an old value.
    if (std::fabs(f->angle2) > 1e-4f) setrealvarbyname(t, names.with('F'), f->angle2);
    else dropvar(t, names.with('F'));
    if (std::fabs(f->value3) > 1e-4f) setrealvarbyname(t, names.with('S'), f->value3);
    else dropvar(t, names.with('S'));
    if (f->firstface == d->basefacep) {
      char num[16];
      std::snprintf(num, sizeof num, basetext.empty() ? "%d" : " %d", n);
      // The list stops growing at whole numbers: one that would take the text to 4095 characters
      // or more is left out, never cut in half.
      if (basetext.size() + std::strlen(num) < 4095) {
        basetext += num;
        lastbase = f;
      }
    }
  }
  if (faces) {
    setreal(t, p + "NFOLDS", static_cast<float>(n));
    (void)lastbase;
    writebasefacevars(t, d, copy, n, basetext.c_str());
    writerefvars(doc3d, t, d, copy);
    saveclosurevars(doc3d, t, d, copy);
    // These two work by presence: set flags are written as 1, cleared ones are deleted.
    if (d->edgecrush != 0) setreal(t, p + "ECRUSH", 1.0f);
    else deletevarbyname(t, (p + "ECRUSH").c_str());
    if (d->invisible != 0) setreal(t, p + "INVIS", 1.0f);
    else deletevarbyname(t, (p + "INVIS").c_str());
  }
  definevarbyname(t, "FOLDA.");
  setreal(t, "FOLDA.IGNCON", d->ignoreconnected != 0 ? 1.0f : 0.0f);
  if (view != nullptr && view->camera.viewangle > 1e-5f) {
    saveviewvars(doc3d, t, view);
    // The frames name the design's folds by the numbers just written: a
    // restore gives the folds those numbers, and its animations find them.
    saveanimvars(doc3d, t);
    setreal(t, "FOLDA.FIXGAP", s->fixgap);
    setreal(t, "FOLDA.EXTCR", s->extendcrease);
  }
  // Has to stay behind every writer that reads the fold numbers. A return between savefoldorders
  // and this line would leave the design with the numbers of the save.
  restorefoldorders(d, orders);
  writeboardappearance(doc3d, t, d);
}

// ---------------------------------------------------------------- restoring

int restorefoldentry(zdoc_tag* src, int copy, int count, const char* identity, int length, zfold* fold) {
  // The identity needs no terminator when a length is given; a negative length means it is
  // measured. Returns 1 only if the fold was changed.
  if (src == nullptr || identity == nullptr || fold == nullptr) return 0;
  // Kept whole: a section path may fill most of a short buffer by itself.
  const std::string id(identity, static_cast<size_t>(length < 0 ? std::strlen(identity) : length));
  const std::string p = foldprefix(copy);
  struct values {
    float a = 0, o = 0, f = 0, s = 0;
  };
  // Only the angle is required. The order and the two further values stay 0 when their variables
  // are missing.
  auto readvalues = [&](int i, values* v) {
    if (!getreal(src, fmt("%sA%d", p, i), &v->a)) return false;
    getreal(src, fmt("%sO%d", p, i), &v->o);
    getreal(src, fmt("%sF%d", p, i), &v->f);
    getreal(src, fmt("%sS%d", p, i), &v->s);
    return true;
  };
  auto apply = [&](const values& v) {
    fold->angle = v.a;
    fold->angle2 = v.f;
    fold->value3 = v.s;
    fold->number = static_cast<int16_t>(static_cast<int>(v.o));
  };
  bool applied = false;
  bool hasfallback = false;
  values fallback;
  // An equal identity with a readable angle ends the scan at once. One that matches only after
  // losing its suffix is just remembered, and a later one replaces it: for "(A,0.12)" with stored
  // "(A,0.12)#1" and "(A,0.12)#2", the second is used.
  for (int i = 1; i <= count && !applied; ++i) {
    std::string stored;
    if (!gettext(src, fmt("%sI%d$", p, i), &stored)) continue;
    values v;
    if (stored == id) {
      if (!readvalues(i, &v)) continue;
      apply(v);
      applied = true;
    } else if (withoutsuffix(stored.c_str()) == id && stored.size() != id.size()) {
      if (readvalues(i, &v)) {
        fallback = v;
        hasfallback = true;
      }
    }
  }
  // A suffixed match is weaker evidence and counts only if it also has an order of at least 1; an
  // exact match is taken without that test.
  if (!applied && hasfallback && static_cast<int>(fallback.o) >= 1) {
    apply(fallback);
    applied = true;
  }
  return applied ? 1 : 0;
}

int restoredesignfolds(zdoc_tag* src, zfolddesign* d) {
  if (src == nullptr || d == nullptr) return 0;
  const int copy = d->copynumber < 1 ? 1 : d->copynumber;
  const std::string p = foldprefix(copy);
  float nf = 0.0f;
  if (!getreal(src, p + "NFOLDS", &nf)) return 0;
  // Damaged counts read as none, and no scan runs past what a design can hold.
  const double c = static_cast<double>(nf) + 0.1;
  // The test is negated so that a count that is not a number fails it and gives 0. The added 0.1
  // keeps a value such as 2.99999 from being truncated to 2.
  const int count = !(c >= 1.0) ? 0 : (c > 32767.0 ? 32767 : static_cast<int>(c));
  // Each saved identity is read once: a design's folds are matched against
  // an index of them, with the same choice as one fold's scan makes.
  std::unordered_map<std::string, std::vector<int>> exact, suffixed;
  std::string stored;
  foldvarnames names(p);
  auto readreal = [&](int i, char letter, float* v) {
    // Set on each read, because entries are visited in the order of the matches and not one after
    // another.
    names.number(i);
    return getrealvarbyname(src, names.with(letter), v) != 0;
  };
  for (int i = 1; i <= count; ++i) {
    names.number(i);
    if (!gettext(src, names.with('I', true), &stored)) continue;
    exact[stored].push_back(i);
    const std::string cut = withoutsuffix(stored.c_str());
    if (cut.size() != stored.size()) suffixed[cut].push_back(i);
  }
  int n = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    // Only folds still numbered 0 are filled in; a fold that already has a number keeps its
    // values.
    if (f->name == nullptr || f->number != 0) continue;
    const std::string id = f->name;
    float a = 0.0f;
    int entry = 0;
    bool fallback = false;
    // Entries were indexed in rising order, so the lowest one with a readable angle wins here. The
    // suffixed ones below are walked backwards, so there the highest wins, as in restorefoldentry.
    auto e = exact.find(id);
    if (e != exact.end())
      for (int i : e->second)
        if (readreal(i, 'A', &a)) {
          entry = i;
          break;
        }
    if (entry == 0) {
      auto s2 = suffixed.find(id);
      if (s2 != suffixed.end())
        for (auto it = s2->second.rbegin(); it != s2->second.rend(); ++it)
          if (readreal(*it, 'A', &a)) {
            entry = *it;
            fallback = true;
            break;
          }
    }
    if (entry == 0) continue;
    float o = 0.0f, fv = 0.0f, sv = 0.0f;
    readreal(entry, 'O', &o);
    // The fold is left untouched, since nothing has been assigned to it yet.
    if (fallback && static_cast<int>(o) < 1) continue;
    readreal(entry, 'F', &fv);
    readreal(entry, 'S', &sv);
    f->angle = a;
    f->angle2 = fv;
    f->value3 = sv;
    f->number = static_cast<int16_t>(static_cast<int>(o));
    ++n;
  }
  return n;
}

// The numbers are those of the save, so each is resolved through its stored identity text and not
// through the folds' present numbers. Words without a stored identity or a matching fold are
// passed over, and the result never exceeds the capacity.
int foldsfromnumbers(zdoc_tag* src, zfolddesign* d, int copy, const char* list, zfold** result, int capacity) {
  if (src == nullptr || d == nullptr || list == nullptr || result == nullptr) return 0;
  const std::string p = foldprefix(copy);
  int n = 0;
  for (const std::string& w : words(list)) {
    if (n >= capacity) break;
    std::string id;
    if (!gettext(src, p + "I" + w + "$", &id)) continue;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      if (f->name == nullptr) continue;
      if (id == f->name || id == withoutsuffix(f->name)) {
        result[n++] = f;
        break;
      }
    }
  }
  return n;
}

zlineitem* itemfromidentity(zdoc_tag* doc, const char* identity) {
  zitem* i = anyitemfromidentity(doc, identity);
  return i != nullptr && i->type == ITEM_LINE ? static_cast<zlineitem*>(i) : nullptr;
}

zitem* anyitemfromidentity(zdoc_tag* doc, const char* identity) {
  if (doc == nullptr || identity == nullptr || doc->rootsection == nullptr) return nullptr;
  const char* open = std::strchr(identity, '(');
  if (open == nullptr) return nullptr;
  const char* comma = std::strchr(open, ',');
  if (comma == nullptr) return nullptr;
  // The path runs up to the first comma after the bracket; an empty path stands for the root
  // section.
  const std::string path(open + 1, static_cast<size_t>(comma - open - 1));
  std::string number(comma + 1);
  if (!number.empty() && number.back() == ')') number.pop_back();
  if (path.size() > 131 || number.size() > 131) return nullptr;
  float v = 0.0f;
  if (std::sscanf(number.c_str(), "%f", &v) != 1) return nullptr;
  // Turns the hundredths back into the item number: 0.12 gives 12. The 0.1 makes up for a product
  // just under the whole number, which truncation would drop by one.
  const int item = static_cast<int>(v * 100 + 0.1);
  zitemtree* sec = path.empty() ? doc->rootsection : findsection(doc, doc->rootsection, path.c_str());
  // Messages are cleared after each of the two lookups, so a failed search leaves no report
  // behind; the caller only sees the null result.
  clearmsg();
  if (sec == nullptr) return nullptr;
  zitemtree* leaf = nullptr;
  finditembynum(sec, item, &leaf);
  clearmsg();
  if (leaf == nullptr || leaf->kind != TREE_LEAF) return nullptr;
  return leaf->item;
}

int basefaceswapped(zdoc_tag* src, zfolddesign* d, const char* prefix, int* lineaway) {
  if (lineaway != nullptr) *lineaway = 0;
  if (src == nullptr || d == nullptr || prefix == nullptr) return 0;
  const std::string p = prefix;
  float fn = 0.0f;
  if (!getreal(src, p + "BASEFN", &fn)) return 0;
  const bool wantsecond = fn == 2.0f;
  bool away = false;
  std::string li;
  zfoldface* first = d->facelist;
  if (gettext(src, p + "LI1$", &li) && first != nullptr) {
    if (zlineitem* item = itemfromidentity(src, li.c_str())) {
      zcoord_tag mid{};
      igetmidpt_impl(item, &mid);
      float side = 0.0f;
      getrealvarbyname(src, "SIDE", &side);
      // A negative SIDE mirrors the midpoint in x before it is compared with the outline.
      if (side < 0.0f) mid.x = -mid.x;
      // Arcs and curves of the outline count as much as its lines.
      zcoord_tag near{};
      if (nearestitem(first->outlineitems, mid, &near, nullptr) != nullptr)
        away = std::hypot(near.x - mid.x, near.y - mid.y) > 0.1;
    }
  }
  if (lineaway != nullptr) *lineaway = away ? 1 : 0;
  // The two facts cancel out: saved face 2 with the landmark away means that face now comes first,
  // so the result is 0. Saved face 1 with the landmark away gives 1, provided a second face
  // exists.
  if (away != wantsecond) return first != nullptr && first->next != nullptr ? 1 : 0;
  return 0;
}

void restorebendedges(zdoc_tag* doc3d, zdoc_tag* src, zfolddesign* first, zfolddesign* d) {
  if (src == nullptr || d == nullptr) return;
  int copy = d->copynumber < 1 ? 1 : d->copynumber;
  // Copies count from the first design of the group: with first as design 4, design 6 is copy 6 -
  // 4 + 1 = 3.
  if (first != nullptr && first != d)
    copy = getdesignnumber(doc3d, d) - getdesignnumber(doc3d, first) + 1;
  if (copy < 1) copy = 1;
  const std::string p = foldprefix(copy);
  float ign = 0.0f;
  // The flag is only ever switched on here; a stored 0 leaves the design's setting alone.
  if (getreal(src, "FOLDA.IGNCON", &ign) && ign > 0.0f) d->ignoreconnected = 1;
  const int nfolds = countfolds(d);
  std::vector<zfoldface*> chosen;
  // Entries are read until a text or an angle is missing, or until 100 faces are chosen. An entry
  // that finds no face is skipped without ending the scan.
  for (int k = 1; chosen.size() < 100; ++k) {
    std::string text;
    float a = 0.0f;
    if (!gettext(src, fmt("%sBE%d$", p, k), &text) || !getreal(src, fmt("%sBE%dA", p, k), &a)) break;
    zfold* listed[100];
    const int nl = foldsfromnumbers(src, d, copy, text.c_str(), listed, 100);
    auto taken = [&](const zfoldface* f) {
      for (const zfoldface* c : chosen)
        if (c == f) return true;
      return false;
    };
    zfoldface* face = nullptr;
    // Takes the first face in list order that is not yet taken and that all listed folds touch.
    // Comparing the counts first rules out faces with too few folds cheaply.
    for (zfoldface* f = d->facelist; f != nullptr && face == nullptr; f = f->next) {
      if (taken(f) || foldstouching(d, f) < nl) continue;
      bool all = true;
      for (int i = 0; i < nl && all; ++i) all = touches(listed[i], f);
      if (!all) continue;
      face = f;
      if (nfolds == 1 && f == d->facelist && chosen.empty()) {
        int away = 0;
        basefaceswapped(src, d, p.c_str(), &away);
        if (away != 0 && f->next != nullptr) face = f->next;
      }
    }
    // With a single fold both faces pass the touch test, so the stored text decides and replaces
    // the choice made above: "1F" is the fold's first face, anything else its second.
    if (nfolds == 1 && d->foldlist != nullptr)
      face = text == "1F" ? d->foldlist->firstface : d->foldlist->secondface;
    if (face == nullptr) continue;
    chosen.push_back(face);
    // An existing record is reused. A new one comes from calloc, so it has to be released with
    // free.
    if (face->bendrecord == nullptr) face->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
    // A bend edge read back is state to keep: without the mark the next save
    // would not write it again.
    face->bendshaped = 1;
    float* b = face->bendrecord;
    // Defaults go in before the optional members are read, so a missing D or E ends as 0 and a
    // missing B or C as pi, and nothing of a reused record remains.
    b[0] = 0.0f;
    b[1] = 0.0f;
    b[2] = a;
    b[3] = kPif;
    b[4] = kPif;
    const char* const members[4] = {"B", "C", "D", "E"};
    const int slots[4] = {3, 4, 0, 1};
    for (int i = 0; i < 4; ++i) {
      float v = 0.0f;
      if (getreal(src, fmt("%sBE%d", p, k) + members[i], &v)) b[slots[i]] = v;
    }
  }
}

// X1 decides whether a placement was stored at all; without it the design stays as it is and the
// result is 0. Other missing or non-finite values become 0. The values go into the design's own
// transform, even if they were saved from the base face.
int restorebasetransform(zdoc_tag* src, const char* bsprefix, zfolddesign* d) {
  if (src == nullptr || bsprefix == nullptr || d == nullptr) return 0;
  const std::string bs = fmt("%s%d.", bsprefix, 1);
  float v = 0.0f;
  if (!getreal(src, bs + "X1", &v)) return 0;
  static const char* const kCols[3] = {"X", "Y", "Z"};
  for (int comp = 0; comp < 3; ++comp)
    for (int col = 0; col < 3; ++col) {
      float x = 0.0f;
      getreal(src, fmt("%s%d", bs + kCols[comp], col + 1), &x);
      d->transform.m[col * 3 + comp] = std::isfinite(x) ? x : 0.0f;
    }
  const char* const shifts[3] = {"SHIFTX", "SHIFTY", "SHIFTZ"};
  for (int i = 0; i < 3; ++i) {
    float x = 0.0f;
    getreal(src, bs + shifts[i], &x);
    d->transform.m[9 + i] = std::isfinite(x) ? x : 0.0f;
  }
  // Set only once the whole transform has been filled in.
  d->placementrestored = 1;
  return 1;
}
