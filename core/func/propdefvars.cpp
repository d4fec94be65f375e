/*
 * Keeps the default properties of arrows, dimensions, texts, hatches, graphics, labels, print
 * areas, dynamic art and geometry as named variables under "PDEF." in a document. Each save
 * function defines the records first and then writes the members through zdefrec, which joins the
 * record's root to the member name. The matching restore function reads the same names back and
 * returns 1, or 0 when a required member is missing; optional members fall back to a default.
 * Messages from the variable store are cleared after each access, so that return value is the only
 * sign of failure.
 */
#include "core/func/propdefvars.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/work.h"

namespace {

// One family's record variable: reads and writes of its members, every
// failure of the store swallowed.
class zdefrec {
 public:
  // The root must end in a dot, as member names are simply appended: "PDEF.ARR." and "HEAD" make
  // "PDEF.ARR.HEAD".
  zdefrec(zdoc_tag* doc, const char* root) : doc_(doc), root_(root) {}

  // ---- reading: true when the member is there
  bool real(const char* member, float* out) {
    // The value is read into a local first, so *out keeps its old content when the member is
    // missing. Callers that set a default beforehand depend on this.
    float v = 0.0f;
    const bool ok = doc_ != nullptr && getrealvarbyname(doc_, (root_ + member).c_str(), &v) != 0;
    // A missing member is a normal case here, so its message must not reach the user. A message
    // that was pending before the call is lost as well.
    clearmsg();
    if (ok) *out = v;
    return ok;
  }
  template <class T>
  bool whole(const char* member, T* out) {
    // The stored number loses its fraction and is then limited to the range of the target type, so
    // an odd value in a document cannot wrap around in a narrow field.
    float v = 0.0f;
    if (!real(member, &v)) return false;
    *out = clampto<T>(truncvalue(v));
    return true;
  }
  template <class T>
  bool flag(const char* member, T* out) {
    // Any positive value reads as 1, zero and negative ones as 0. A stored 0.4 gives 1 here,
    // whereas whole would make it 0.
    float v = 0.0f;
    if (!real(member, &v)) return false;
    *out = v > 0.0f ? 1 : 0;
    return true;
  }
  bool text(const char* member, char* field, int size) {
    // The buffer is shared by all records and calls, so the text is copied to the field before
    // returning and two reads must not run at the same time.
    static char buffer[kVarTextSize + 1];
    const bool ok = doc_ != nullptr && gettextvarbyname(doc_, (root_ + member).c_str(), buffer, kVarTextSize) != 0;
    clearmsg();
    if (ok) copyfieldtext(field, size, buffer);
    return ok;
  }

  // ---- writing
  void define(const char* record) {
    // Takes the full record name; the root is not put in front as it is for members.
    definevarbyname(doc_, record);
    clearmsg();
  }
  // Numbers are stored as float, so a whole number is exact only up to 16777216 in size. There is
  // no check for a null document here, which is why the save functions make it first.
  void put(const char* member, float value) {
    setrealvarbyname(doc_, (root_ + member).c_str(), value);
    clearmsg();
  }
  void puttext(const char* member, const char* field, size_t size) {
    // A field may be filled to its last character without a terminator; the bounded copy supplies
    // one for the store.
    const std::string t(field, strnlen(field, size));
    settextvarbyname(doc_, (root_ + member).c_str(), t.c_str());
    clearmsg();
  }

  // The colour group: the default-colour flag (1 when absent) and four
  // components (0 when absent, which also sets the flag).
  template <class F>
  void colours(const char* flagname, const char* stem, int32_t comps[4], F* dflag) {
    // The flag is worked on as a 32-bit number and converted to the caller's type at the end. With
    // a stored flag of 0 and components 10, 20, missing, 40 the result is 10, 20, 0, 40 and a flag
    // of 1, so an incomplete colour is not taken for a chosen one.
    int32_t f = 1;
    if (!whole(flagname, &f)) f = 1;
    for (int i = 0; i < 4; ++i) {
      const std::string m = stem + std::to_string(i);
      if (!whole(m.c_str(), &comps[i])) {
        comps[i] = 0;
        f = 1;
      }
    }
    *dflag = clampto<F>(f);
  }
  template <class F>
  void putcolours(const char* flagname, const char* stem, const int32_t comps[4], F dflag) {
    // Writes the names that colours reads: the flag, then the stem followed by 0 to 3, such as
    // "CLR0" to "CLR3".
    put(flagname, static_cast<float>(dflag));
    for (int i = 0; i < 4; ++i) put((stem + std::to_string(i)).c_str(), static_cast<float>(comps[i]));
  }

 private:
  template <class T>
  static T clampto(int32_t v) {
    // Only types narrower than 32 bits need limits. For an unsigned 8-bit field 300 becomes 255
    // and -5 becomes 0; a 32-bit field takes the value unchanged.
    if constexpr (sizeof(T) < sizeof(int32_t)) {
      constexpr int32_t lo = std::numeric_limits<T>::min();
      constexpr int32_t hi = std::numeric_limits<T>::max();
      if (v < lo) return static_cast<T>(lo);
      if (v > hi) return static_cast<T>(hi);
    }
    return static_cast<T>(v);
  }

  // Not owned. It may be null for reading, where members then count as missing.
  zdoc_tag* doc_;
  std::string root_;
};

// The two sizes bound the reads of the fields, so both arrays must have at least these lengths.
void putfont(zdefrec& r, const char* name, const char* file, const char* fontname, const char* fontfile) {
  r.puttext(name, fontname, kPropFontNameSize);
  r.puttext(file, fontfile, kPropFontFileSize);
}

// Without core settings the mode counts as off.
bool twentiethsmode() { return coresettings != nullptr && coresettings->twentieths != 0; }

}  // namespace

// Brings the rounding of format 'S' in line with the current setting; other formats are left
// alone. With twentieths on, the value becomes 20 whatever it was. With it off, 20 becomes 0 and
// other positive values become 16, so 8 turns into 16. The test for 20 must come before the one
// for positive values, or 20 would become 16 too. Zero and negative values stay.
void fixsixteenthsrounding(zdimprops* rec) {
  if (rec->format != 'S') return;
  if (twentiethsmode()) rec->rndval = 20;
  else if (rec->rndval == 20) rec->rndval = 0;
  else if (rec->rndval > 0) rec->rndval = 16;
}

// ---------------------------------------------------------------- arrows

void isavearrowpropdefaults_impl(zdoc_tag* doc, const zarrowprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.ARR.");
  // The outer record is defined before the one inside it, and both before the first member is
  // written. The other save functions keep this order.
  r.define("PDEF.");
  r.define("PDEF.ARR.");
  r.put("HEAD", static_cast<float>(rec->head));
  r.put("THICK", rec->thick);
  r.put("SIZE", rec->size);
}

// A null document needs no test of its own: the first read reports its member as missing and the
// result is 0.
int irestorearrowpropdefaults_impl(zdoc_tag* doc, zarrowprops* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.ARR.");
  // Reading stops at the first missing member. Fields read before it are already overwritten, so
  // after a 0 the record may be a mix of old and new values.
  return r.whole("HEAD", &rec->head) && r.real("THICK", &rec->thick) && r.real("SIZE", &rec->size) ? 1 : 0;
}

// ---------------------------------------------------------------- dimensions

void isavedimpropdefaults_impl(zdoc_tag* doc, const zdimprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.DIM.");
  r.define("PDEF.");
  r.define("PDEF.DIM.");
  putfont(r, "FONTN$", "FONTW$", rec->fontname, rec->fontfile);
  r.put("SIZE", rec->size);
  r.put("MSIZE", rec->msize);
  r.put("ROT", rec->rot);
  // The format letter is stored as a text of one character; a zero letter becomes an empty text.
  const char format[2] = {rec->format, '\0'};
  r.puttext("FORMT$", format, 1);
  r.put("NDEC", rec->ndec);
  r.put("WIDTH", rec->width);
  r.put("MWIDTH", rec->mwidth);
  r.put("HTYPE", rec->headtype);
  r.put("HSIZE", rec->headsize);
  r.put("MMDEC", rec->mmdec);
  r.put("TRAILZ", rec->trailz);
  r.put("POSTYP", rec->postype);
  r.put("UNITYP", rec->unittype);
  r.put("RNDVAL", rec->rndval);
  r.put("RSUFF", rec->rsuff);
  r.put("DSUFF", rec->dsuff);
  r.put("EXTL", rec->extl);
  r.put("MEXTL", rec->mextl);
  r.put("EXTG", rec->extg);
  r.put("MEXTG", rec->mextg);
  r.put("SCLRBD", rec->sclrbd);
  r.put("TEXTHR", rec->texthr);
  r.put("DRAWCL", rec->drawcl);
}

// Mixes required members, which end the function with 0, and optional ones, which get a default.
// The order matters where a default is taken from another member. After a 0 the record is partly
// filled.
int irestoredimpropdefaults_impl(zdoc_tag* doc, zdimprops* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.DIM.");
  if (!r.text("FONTN$", rec->fontname, kPropFontNameSize) || !r.text("FONTW$", rec->fontfile, kPropFontFileSize) ||
      !r.real("SIZE", &rec->size))
    return 0;
  // Falls back to the ordinary size, so it must come after "SIZE" has been read.
  if (!r.real("MSIZE", &rec->msize)) rec->msize = rec->size;
  if (!r.real("ROT", &rec->rot)) return 0;
  // Room for the letter and a terminator; only the first character is kept.
  char format[2] = {0, 0};
  if (!r.text("FORMT$", format, sizeof format)) return 0;
  rec->format = format[0];
  if (!r.whole("NDEC", &rec->ndec) || !r.real("WIDTH", &rec->width) || !r.whole("HTYPE", &rec->headtype)) return 0;
  // A record without a head size is still accepted and gets 5.
  if (!r.whole("HSIZE", &rec->headsize)) rec->headsize = 5;
  if (!r.whole("MMDEC", &rec->mmdec)) return 0;
  // A negative count in the document is taken as no decimals.
  if (rec->mmdec < 0) rec->mmdec = 0;
  if (!r.whole("TRAILZ", &rec->trailz) || !r.whole("POSTYP", &rec->postype)) return 0;
  if (!r.whole("UNITYP", &rec->unittype)) rec->unittype = 0;
  if (!r.whole("RNDVAL", &rec->rndval)) rec->rndval = 0;
  if (!r.whole("RSUFF", &rec->rsuff)) rec->rsuff = 0;
  if (!r.whole("DSUFF", &rec->dsuff)) rec->dsuff = 0;
  if (!r.real("EXTL", &rec->extl)) rec->extl = 0.0f;
  // The two extension values with an M fall back to their plain counterparts, which must be
  // settled first. With "EXTL" at 2 and no "MEXTL" both become 2; with neither, both become 0.
  if (!r.real("MEXTL", &rec->mextl)) rec->mextl = rec->extl;
  if (!r.real("EXTG", &rec->extg)) rec->extg = 0.0f;
  if (!r.real("MEXTG", &rec->mextg)) rec->mextg = rec->extg;
  if (!r.whole("SCLRBD", &rec->sclrbd)) rec->sclrbd = 0;
  if (!r.whole("TEXTHR", &rec->texthr)) rec->texthr = 0;
  if (!r.whole("DRAWCL", &rec->drawcl)) rec->drawcl = 0;
  // Uses the width read further up, by the same rule as the size.
  if (!r.real("MWIDTH", &rec->mwidth)) rec->mwidth = rec->width;
  // Must come after both the format and the rounding are read. It follows the setting in force
  // now, not the one at saving: a stored 16 with format 'S' comes back as 20 when twentieths are
  // on.
  fixsixteenthsrounding(rec);
  return 1;
}

// ---------------------------------------------------------------- text

void isavetextpropdefaults_impl(zdoc_tag* doc, const ztextpropdefaults* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.TEXT.");
  r.define("PDEF.");
  r.define("PDEF.TEXT.");
  putfont(r, "FONTN$", "FONTW$", rec->fontname, rec->fontfile);
  r.put("SIZE", rec->size);
  r.put("ROT", rec->rot);
  r.put("ALI", static_cast<float>(rec->ali));
  r.put("KERN", rec->kern);
  r.put("SCALE", rec->scale);
  // Stores the flag beside the components, so that a default colour can be told from a chosen one
  // with the same numbers.
  r.putcolours("DFCLR", "CLR", rec->clr, rec->dfclr);
}

int irestoretextpropdefaults_impl(zdoc_tag* doc, ztextpropdefaults* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.TEXT.");
  // These seven members are all required, and the first missing one ends the restore.
  if (!r.text("FONTN$", rec->fontname, kPropFontNameSize) || !r.text("FONTW$", rec->fontfile, kPropFontFileSize) ||
      !r.real("SIZE", &rec->size) || !r.real("ROT", &rec->rot) || !r.whole("ALI", &rec->ali) ||
      !r.real("KERN", &rec->kern) || !r.real("SCALE", &rec->scale))
    return 0;
  // The colour cannot make the restore fail: missing parts become 0 and switch the default colour
  // on.
  r.colours("DFCLR", "CLR", rec->clr, &rec->dfclr);
  return 1;
}

// ---------------------------------------------------------------- hatches

void isavehatchpropdefaults_impl(zdoc_tag* doc, const zhatchprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.HATCH.");
  r.define("PDEF.");
  r.define("PDEF.HATCH.");
  r.put("WID", rec->wid);
  r.put("ANGL", rec->angl);
  r.put("ANGC", rec->angc);
  r.put("CRH", rec->crh);
  r.put("OUTL", rec->outl);
  r.put("HTYPE", rec->htype);
  // The size of the field itself is the limit, so this only works while the member is an array and
  // not a pointer.
  r.puttext("LTYPE$", rec->ltype, sizeof rec->ltype);
  r.put("POI", rec->poi);
  r.put("STYPE", rec->stype);
  // The components are stored one by one as "CMYK0" to "CMYK3"; the restore function builds the
  // same names.
  for (int i = 0; i < 4; ++i) r.put(("CMYK" + std::to_string(i)).c_str(), static_cast<float>(rec->cmyk[i]));
  r.put("JOIN", static_cast<float>(rec->join));
  r.put("ECAP", static_cast<float>(rec->ecap));
  r.put("SWID", rec->swid);
  r.put("CUS", rec->cus);
  r.put("POPT", static_cast<float>(rec->popt));
  r.put("NOHAT", rec->nohat);
  r.puttext("NAME$", rec->name, sizeof rec->name);
  r.puttext("PFILE$", rec->pfile, sizeof rec->pfile);
  r.put("BKOPT", static_cast<float>(rec->bkopt));
  for (int i = 0; i < 4; ++i) r.put(("FCMYK" + std::to_string(i)).c_str(), static_cast<float>(rec->fcmyk[i]));
  r.put("PREVO", static_cast<float>(rec->prevo));
  r.put("SCA", rec->sca);
  r.put("LAYU", rec->layu);
  r.puttext("LAYN$", rec->layn, sizeof rec->layn);
  r.put("LAYC", static_cast<float>(rec->layc));
  r.put("LAYB", rec->layb);
  r.put("OFFU", rec->offu);
  r.put("OFF1", rec->off1);
  r.put("OFF2", rec->off2);
}

int irestorehatchpropdefaults_impl(zdoc_tag* doc, zhatchprops* rec) {
  if (rec == nullptr) return 0;
  // The defaults go in before anything is read, so optional members further down may be missing
  // without a test. It also means that a restore that returns 0 has already reset the caller's
  // record.
  sethatchresetdefaults(rec);
  zdefrec r(doc, "PDEF.HATCH.");
  if (!r.real("WID", &rec->wid) || !r.real("ANGL", &rec->angl) || !r.real("ANGC", &rec->angc) ||
      !r.whole("CRH", &rec->crh) || !r.whole("OUTL", &rec->outl) || !r.whole("HTYPE", &rec->htype) ||
      !r.text("LTYPE$", rec->ltype, sizeof rec->ltype) || !r.whole("POI", &rec->poi))
    return 0;
  // All four components are required here, unlike the second set, "FCMYK", below.
  for (int i = 0; i < 4; ++i)
    if (!r.whole(("CMYK" + std::to_string(i)).c_str(), &rec->cmyk[i])) return 0;
  if (!r.whole("JOIN", &rec->join) || !r.whole("ECAP", &rec->ecap) || !r.real("SWID", &rec->swid)) return 0;
  // From here on members are optional. The results are ignored on purpose, because a failed read
  // leaves the default in place.
  r.whole("STYPE", &rec->stype);
  r.whole("CUS", &rec->cus);
  r.whole("POPT", &rec->popt);
  r.whole("NOHAT", &rec->nohat);
  r.text("NAME$", rec->name, sizeof rec->name);
  r.text("PFILE$", rec->pfile, sizeof rec->pfile);
  r.whole("BKOPT", &rec->bkopt);
  for (int i = 0; i < 4; ++i) r.whole(("FCMYK" + std::to_string(i)).c_str(), &rec->fcmyk[i]);
  r.whole("PREVO", &rec->prevo);
  // Only the whole-number part of the scale and the offsets comes back.
  float v = 0.0f;
  // A stored scale of 2.5 comes back as 2 and one of 0.75 as 0. The test is needed because v would
  // otherwise carry 0 or an earlier value into the field.
  if (r.real("SCA", &v)) rec->sca = static_cast<float>(truncvalue(v));
  r.whole("LAYU", &rec->layu);
  r.text("LAYN$", rec->layn, sizeof rec->layn);
  r.whole("LAYC", &rec->layc);
  r.whole("LAYB", &rec->layb);
  r.whole("OFFU", &rec->offu);
  // The same v is used again; each assignment depends on its own read having succeeded.
  if (r.real("OFF1", &v)) rec->off1 = static_cast<float>(truncvalue(v));
  if (r.real("OFF2", &v)) rec->off2 = static_cast<float>(truncvalue(v));
  return 1;
}

// ---------------------------------------------------------------- graphics

void isavegraphicspropdefaults_impl(zdoc_tag* doc, const zgraphicsprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.GRAPH.");
  r.define("PDEF.");
  r.define("PDEF.GRAPH.");
  r.puttext("FCNAM$", rec->fcname, sizeof rec->fcname);
  r.puttext("SCNAM$", rec->scname, sizeof rec->scname);
  r.put("WID", rec->wid);
  r.put("CAP", static_cast<float>(rec->cap));
  r.put("JOIN", static_cast<float>(rec->join));
  // Two colour sets share the record and differ only in their first letter, F or S, matching the
  // prefixes of the two names above.
  for (int i = 0; i < 4; ++i) r.put(("FCMYK" + std::to_string(i)).c_str(), static_cast<float>(rec->fcmyk[i]));
  for (int i = 0; i < 4; ++i) r.put(("SCMYK" + std::to_string(i)).c_str(), static_cast<float>(rec->scmyk[i]));
}

int irestoregraphicspropdefaults_impl(zdoc_tag* doc, zgraphicsprops* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.GRAPH.");
  // All members of this record are required; there are no defaults to fall back on.
  if (!r.text("FCNAM$", rec->fcname, sizeof rec->fcname) || !r.text("SCNAM$", rec->scname, sizeof rec->scname) ||
      !r.real("WID", &rec->wid) || !r.whole("CAP", &rec->cap) || !r.whole("JOIN", &rec->join))
    return 0;
  // A missing component ends the restore, where the text defaults would put in 0 and go on.
  for (int i = 0; i < 4; ++i)
    if (!r.whole(("FCMYK" + std::to_string(i)).c_str(), &rec->fcmyk[i])) return 0;
  for (int i = 0; i < 4; ++i)
    if (!r.whole(("SCMYK" + std::to_string(i)).c_str(), &rec->scmyk[i])) return 0;
  return 1;
}

// ---------------------------------------------------------------- line-type labels

void isavelinetypelabeldef_impl(zdoc_tag* doc, const zltlabeldefaults* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.LTLBL.");
  r.define("PDEF.");
  r.define("PDEF.LTLBL.");
  putfont(r, "FONTN$", "FONTW$", rec->fontname, rec->fontfile);
  r.put("SIZE", rec->size);
  r.put("ROT", rec->rot);
  r.put("KERN", rec->kern);
  r.put("SCALE", rec->scale);
  // Uses the same names as the text defaults; the different root keeps the two groups apart.
  r.putcolours("DFCLR", "CLR", rec->clr, rec->dfclr);
  r.put("ARSIZE", static_cast<float>(rec->arsize));
  r.put("ARTYPE", static_cast<float>(rec->artype));
  r.put("ARTHCK", rec->arthck);
  for (int i = 0; i < 4; ++i) r.put(("CFILL" + std::to_string(i)).c_str(), static_cast<float>(rec->cfill[i]));
  r.put("BORDER", rec->border);
  r.put("USEFIL", rec->usefil);
  r.put("WITHEX", rec->withex);
  r.put("EXTLEN", rec->extlen);
}

int irestorelinetypelabeldef_impl(zdoc_tag* doc, zltlabeldefaults* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.LTLBL.");
  // Only the font, size, rotation, kerning and scale are required. The arrow, fill and border
  // members that follow have defaults, so a record without them is still accepted.
  if (!r.text("FONTN$", rec->fontname, kPropFontNameSize) || !r.text("FONTW$", rec->fontfile, kPropFontFileSize) ||
      !r.real("SIZE", &rec->size) || !r.real("ROT", &rec->rot) || !r.real("KERN", &rec->kern) ||
      !r.real("SCALE", &rec->scale))
    return 0;
  r.colours("DFCLR", "CLR", rec->clr, &rec->dfclr);
  if (!r.whole("ARSIZE", &rec->arsize)) rec->arsize = 0;
  if (!r.whole("ARTYPE", &rec->artype)) rec->artype = 0;
  if (!r.real("ARTHCK", &rec->arthck)) rec->arthck = 0.0f;
  // A missing fill component becomes 0 on its own; the other three keep what was stored.
  for (int i = 0; i < 4; ++i)
    if (!r.whole(("CFILL" + std::to_string(i)).c_str(), &rec->cfill[i])) rec->cfill[i] = 0;
  if (!r.whole("BORDER", &rec->border)) rec->border = 0;
  if (!r.whole("USEFIL", &rec->usefil)) rec->usefil = 0;
  if (!r.whole("WITHEX", &rec->withex)) rec->withex = 0;
  // The one default in this group that is not zero.
  if (!r.real("EXTLEN", &rec->extlen)) rec->extlen = 25.4f;
  return 1;
}

// ---------------------------------------------------------------- material labels

void isavematedef_impl(zdoc_tag* doc, const zmatelabelprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.MATE.");
  r.define("PDEF.");
  r.define("PDEF.MATE.");
  // Only the font's name is stored for this family, not its file, and the restore function does
  // not ask for one.
  r.puttext("FONTN$", rec->fontname, kPropFontNameSize);
  r.puttext("NAME$", rec->name, sizeof rec->name);
  r.put("SIZE", rec->size);
  r.put("TYPE", static_cast<float>(rec->type));
  r.put("SIDE", static_cast<float>(rec->side));
  r.put("SHN", rec->shn);
  r.put("SHSD", rec->shsd);
  r.put("BEADW", rec->beadw);
  r.put("TRSP", static_cast<float>(rec->trsp));
  r.put("RCLR", static_cast<float>(rec->rclr));
  r.put("GCLR", static_cast<float>(rec->gclr));
  r.put("BCLR", static_cast<float>(rec->bclr));
}

int irestorematedef_impl(zdoc_tag* doc, zmatelabelprops* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.MATE.");
  // All twelve members are required and read in this order, so a missing one leaves the later
  // fields untouched. A new member added to this chain would make records saved without it fail to
  // restore.
  return r.text("FONTN$", rec->fontname, kPropFontNameSize) && r.text("NAME$", rec->name, sizeof rec->name) &&
                 r.real("SIZE", &rec->size) && r.whole("TYPE", &rec->type) && r.whole("SIDE", &rec->side) &&
                 r.whole("SHN", &rec->shn) && r.whole("SHSD", &rec->shsd) && r.real("BEADW", &rec->beadw) &&
                 r.whole("TRSP", &rec->trsp) && r.whole("RCLR", &rec->rclr) && r.whole("GCLR", &rec->gclr) &&
                 r.whole("BCLR", &rec->bclr)
             ? 1
             : 0;
}

// ---------------------------------------------------------------- print areas

void isaveprintareadef_impl(zdoc_tag* doc, const zprintareaprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.PAREA.");
  r.define("PDEF.");
  r.define("PDEF.PAREA.");
  // The two texts have records of their own inside the print area. They are defined before members
  // such as "T1.SIZE" are written, which are reached through the outer root.
  r.define("PDEF.PAREA.T1.");
  r.define("PDEF.PAREA.T2.");
  putfont(r, "T1.FONTN$", "T1.FONTW$", rec->t1fontname, rec->t1fontfile);
  r.put("T1.SIZE", rec->t1size);
  r.put("T1.SIDEL", static_cast<float>(rec->t1sidel));
  r.puttext("T1.TEXT$", rec->t1text, sizeof rec->t1text);
  putfont(r, "T2.FONTN$", "T2.FONTW$", rec->t2fontname, rec->t2fontfile);
  r.put("T2.SIZE", rec->t2size);
  r.put("T2.SIDEL", static_cast<float>(rec->t2sidel));
  r.puttext("T2.TEXT$", rec->t2text, sizeof rec->t2text);
  r.putcolours("DFCLR", "CLR", rec->clr, rec->dfclr);
  // The same value is stored under two names; the restore function reads only "T2.USE".
  r.put("T2.USE", static_cast<float>(rec->t2use));
  r.put("USET2", static_cast<float>(rec->t2use));
  r.put("UARROW", static_cast<float>(rec->uarrow));
  r.put("ARSIZE", rec->arsize);
  r.put("ARTHCK", rec->arthck);
  r.put("ARTYPE", static_cast<float>(rec->artype));
  r.puttext("FRONT$", rec->front, sizeof rec->front);
  r.puttext("BACK$", rec->back, sizeof rec->back);
  r.puttext("LEFT$", rec->left, sizeof rec->left);
  r.puttext("RIGHT$", rec->right, sizeof rec->right);
  r.puttext("TOP$", rec->top, sizeof rec->top);
  r.puttext("BOT$", rec->bot, sizeof rec->bot);
  r.puttext("OTH$", rec->oth, sizeof rec->oth);
  r.puttext("INKF$", rec->inkf, sizeof rec->inkf);
  r.puttext("COPYF$", rec->copyf, sizeof rec->copyf);
  r.puttext("PDP$", rec->pdp, sizeof rec->pdp);
  r.put("PAVIS", static_cast<float>(rec->pavis));
  r.put("PAPVIS", static_cast<float>(rec->papvis));
  r.put("IFINV", static_cast<float>(rec->ifinv));
  r.put("IFPVIS", static_cast<float>(rec->ifpvis));
  r.put("IFBOT", static_cast<float>(rec->ifbot));
  r.put("BCROFF", static_cast<float>(rec->bcroff));
  r.put("BLEED", rec->bleed);
  r.put("BLEED2", rec->bleed2);
  r.put("IDEAL", rec->ideal);
  r.put("FAC", rec->fac);
}

int irestoreprintareadef_impl(zdoc_tag* doc, zprintareaprops* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.PAREA.");
  // Both texts must be complete, even when the second is not in use. The side members go through
  // flag, so any positive number comes back as 1.
  if (!r.text("T1.FONTN$", rec->t1fontname, kPropFontNameSize) ||
      !r.text("T1.FONTW$", rec->t1fontfile, kPropFontFileSize) || !r.real("T1.SIZE", &rec->t1size) ||
      !r.flag("T1.SIDEL", &rec->t1sidel) || !r.text("T1.TEXT$", rec->t1text, sizeof rec->t1text) ||
      !r.text("T2.FONTN$", rec->t2fontname, kPropFontNameSize) ||
      !r.text("T2.FONTW$", rec->t2fontfile, kPropFontFileSize) || !r.real("T2.SIZE", &rec->t2size) ||
      !r.flag("T2.SIDEL", &rec->t2sidel) || !r.text("T2.TEXT$", rec->t2text, sizeof rec->t2text))
    return 0;
  // Cannot fail, so a record without colours gets the default colour and the restore goes on.
  r.colours("DFCLR", "CLR", rec->clr, &rec->dfclr);
  // "T2.USE" and the arrow type keep their whole number, while "UARROW" is reduced to 0 or 1.
  if (!r.whole("T2.USE", &rec->t2use) || !r.flag("UARROW", &rec->uarrow) || !r.real("ARSIZE", &rec->arsize) ||
      !r.real("ARTHCK", &rec->arthck) || !r.whole("ARTYPE", &rec->artype) ||
      !r.text("FRONT$", rec->front, sizeof rec->front) || !r.text("BACK$", rec->back, sizeof rec->back) ||
      !r.text("LEFT$", rec->left, sizeof rec->left) || !r.text("RIGHT$", rec->right, sizeof rec->right) ||
      !r.text("TOP$", rec->top, sizeof rec->top) || !r.text("BOT$", rec->bot, sizeof rec->bot) ||
      !r.text("OTH$", rec->oth, sizeof rec->oth) || !r.text("INKF$", rec->inkf, sizeof rec->inkf))
    return 0;
  // The one text here that may be missing. It is emptied so that the caller's earlier text does
  // not stay behind.
  if (!r.text("COPYF$", rec->copyf, sizeof rec->copyf)) rec->copyf[0] = '\0';
  if (!r.text("PDP$", rec->pdp, sizeof rec->pdp) || !r.flag("PAVIS", &rec->pavis) ||
      !r.flag("PAPVIS", &rec->papvis) || !r.flag("IFINV", &rec->ifinv) || !r.flag("IFPVIS", &rec->ifpvis) ||
      !r.flag("IFBOT", &rec->ifbot) || !r.flag("BCROFF", &rec->bcroff) || !r.real("BLEED", &rec->bleed) ||
      !r.real("BLEED2", &rec->bleed2))
    return 0;
  // Members without a stored value get fixed numbers: 1016 for "IDEAL" and 1 for "FAC", the same
  // as for dynamic art.
  if (!r.real("IDEAL", &rec->ideal)) rec->ideal = 1016.0f;
  if (!r.real("FAC", &rec->fac)) rec->fac = 1.0f;
  return 1;
}

// ---------------------------------------------------------------- dynamic art

void isavedynamicartdef_impl(zdoc_tag* doc, const zdynamicartprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  zdefrec r(doc, "PDEF.DART.");
  r.define("PDEF.");
  r.define("PDEF.DART.");
  // Defined ahead of the members for the same reason as in the print area record.
  r.define("PDEF.DART.T1.");
  r.define("PDEF.DART.T2.");
  putfont(r, "T1.FONTN$", "T1.FONTW$", rec->t1fontname, rec->t1fontfile);
  r.put("T1.SIZE", rec->t1size);
  putfont(r, "T2.FONTN$", "T2.FONTW$", rec->t2fontname, rec->t2fontfile);
  r.put("T2.SIZE", rec->t2size);
  r.put("IDEAL", rec->ideal);
  r.put("FAC", rec->fac);
  r.putcolours("DFCLR", "CLR", rec->clr, rec->dfclr);
  // A second colour group in the same record; its own flag name and stem keep it from overwriting
  // the first.
  r.putcolours("FDFCLR", "FCLR", rec->fclr, rec->fdfclr);
  r.put("OFF", rec->off);
  r.put("ULI", static_cast<float>(rec->uli));
}

int irestoredynamicartdef_impl(zdoc_tag* doc, zdynamicartprops* rec) {
  if (rec == nullptr) return 0;
  zdefrec r(doc, "PDEF.DART.");
  // Only the fonts and sizes of the two texts are required; everything after them has a default.
  if (!r.text("T1.FONTN$", rec->t1fontname, kPropFontNameSize) ||
      !r.text("T1.FONTW$", rec->t1fontfile, kPropFontFileSize) || !r.real("T1.SIZE", &rec->t1size) ||
      !r.text("T2.FONTN$", rec->t2fontname, kPropFontNameSize) ||
      !r.text("T2.FONTW$", rec->t2fontfile, kPropFontFileSize) || !r.real("T2.SIZE", &rec->t2size))
    return 0;
  if (!r.real("IDEAL", &rec->ideal)) rec->ideal = 1016.0f;
  if (!r.real("FAC", &rec->fac)) rec->fac = 1.0f;
  // The two groups are judged separately: a gap in one switches the default colour on for that one
  // alone.
  r.colours("DFCLR", "CLR", rec->clr, &rec->dfclr);
  r.colours("FDFCLR", "FCLR", rec->fclr, &rec->fdfclr);
  if (!r.real("OFF", &rec->off)) rec->off = 3.175f;
  // A missing member counts as on, while a stored zero or negative value counts as off.
  if (!r.flag("ULI", &rec->uli)) rec->uli = 1;
  return 1;
}

// ---------------------------------------------------------------- geometry

void isavegeompropdefaults_impl(zdoc_tag* doc, const zgeomprops* rec) {
  if (doc == nullptr || rec == nullptr) return;
  // The root is the dimension record, not one named after geometry. "TYPE" and "POI" are not among
  // the names the dimension functions use, so the two families do not overwrite each other.
  zdefrec r(doc, "PDEF.DIM.");
  r.define("PDEF.");
  r.define("PDEF.GEOM.");
  // The two values live in the dimension record, which must be there.
  r.define("PDEF.DIM.");
  r.put("TYPE", rec->type);
  r.put("POI", rec->pointkind);
}

int irestoregeompropdefaults_impl(zdoc_tag* doc, zgeomprops* rec) {
  if (rec == nullptr) return 0;
  // Must be the same root as in the save function above, or the two values are not found.
  zdefrec r(doc, "PDEF.DIM.");
  // Both are required. If only the second is missing, the type has already been replaced although
  // the result is 0.
  return r.whole("TYPE", &rec->type) && r.whole("POI", &rec->pointkind) ? 1 : 0;
}
