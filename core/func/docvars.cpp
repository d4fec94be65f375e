/*
 * Reads and writes named variables of a document and maps whole records onto groups of them. The
 * local helpers each make one call to the variable store, reduce its result to true or false and
 * clear the message; the public functions add the null checks and build on them. Saving and
 * restoring the bridging formula depend on each other, because the variables present tell the
 * restore which method was saved. Standard-file information comes from a temporary document that
 * is loaded, read and released within one call.
 */
#include "core/func/docvars.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "platform/base/codepage.h"

namespace {

bool endsintext(const char* name) {
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  return n > 0 && name[n - 1] == '$';
}

bool getreal(zdoc_tag* doc, const std::string& name, float* value) {
  const bool ok = getrealvarbyname(doc, name.c_str(), value) != 0;
  clearmsg();
  return ok;
}

bool setreal(zdoc_tag* doc, const std::string& name, float value) {
  const bool ok = setrealvarbyname(doc, name.c_str(), value) != 0;
  clearmsg();
  return ok;
}

bool settext(zdoc_tag* doc, const std::string& name, const char* text) {
  const bool ok = settextvarbyname(doc, name.c_str(), text) != 0;
  clearmsg();
  return ok;
}

void deletevar(zdoc_tag* doc, const std::string& name) {
  deletevarbyname(doc, name.c_str());
  clearmsg();
}

// A missing variable empties the field and gives false. A text longer than the field is cut and
// still gives true.
bool gettext(zdoc_tag* doc, const std::string& name, char* field, int size) {
  static char buffer[kVarTextSize + 1];
  const bool ok = gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) != 0;
  clearmsg();
  copyfieldtext(field, size, ok ? buffer : "");
  return ok;
}

std::string indexed(const char* stem, int i) { return std::string(stem) + std::to_string(i); }

// The text of a field that need not be terminated when full.
std::string fieldtext(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The order is that of the inset array, so entry i names inset[i]. Index 4 is also used on its own
// when method 1 is saved.
constexpr const char* kInsetNames[6] = {"BRIF.INSETD", "BRIF.MINBRI", "BRIF.MAXBRI",
                                        "BRIF.ONEBRI", "BRIF.FACLIM", "BRIF.INSFAC"};

}  // namespace

// Works in double because 2147483647 has no exact float. For example, -2.7 gives -2 and 3e9 gives
// 2147483647.
int32_t truncvalue(float value) {
  if (!(value == value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  if (t >= 2147483647.0) return 2147483647;
  if (t <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(t);
}

void copyfieldtext(char* field, int size, const char* text) {
  if (field == nullptr || size <= 0) return;
  const char* t = text != nullptr ? text : "";
  const size_t length = std::strlen(t);
  size_t used = 0;
  // Advances by whole characters. With a field of 5 bytes and three single-byte characters before
  // a double-byte one, 3 + 2 exceeds 4, so the copy ends after three.
  while (used < length) {
    size_t n = qb::charlen(t + used, t + length);
    // A zero length would keep the loop from ever advancing.
    if (n == 0) n = 1;
    if (used + n > static_cast<size_t>(size - 1)) break;
    used += n;
  }
  std::memcpy(field, t, used);
  field[used] = '\0';
}

// ---------------------------------------------------------------- access

int igetirealvar_impl(zdoc_tag* doc, const char* name, float* value) {
  *value = 0.0f;
  if (doc == nullptr || name == nullptr) return 0;
  return getreal(doc, name, value) ? 1 : 0;
}

int igetitextvar_impl(zdoc_tag* doc, const char* name, char* text, int capacity) {
  // Emptied before the other checks, so a null document or name still leaves the caller a valid
  // empty text.
  if (text != nullptr && capacity >= 0) text[0] = '\0';
  if (doc == nullptr || name == nullptr || text == nullptr || capacity < 0) return 0;
  const int ok = gettextvarbyname(doc, name, text, capacity);
  clearmsg();
  return ok;
}

int isetirealvar_impl(zdoc_tag* doc, const char* name, float value) {
  if (doc == nullptr || name == nullptr) return 0;
  if (endsintext(name)) return settext(doc, name, "") ? 1 : 0;
  return setreal(doc, name, value) ? 1 : 0;
}

int isetitextvar_impl(zdoc_tag* doc, const char* name, const char* text) {
  if (doc == nullptr || name == nullptr) return 0;
  return settext(doc, name, text != nullptr ? text : "") ? 1 : 0;
}

int icheckvarexists_impl(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return 0;
  // The test works by defining the name: a result of 1 means it was created just now and has to be
  // removed again, 2 that it was there before.
  const int r = definevarbyname(doc, name);
  clearmsg();
  if (r == 1) deletevar(doc, name);
  return r == 2 ? 1 : 0;
}

void ideleteivar_impl(zdoc_tag* doc, const char* name) {
  clearmsg();
  if (doc == nullptr || name == nullptr) return;
  deletevar(doc, name);
}

// ---------------------------------------------------------------- bridging formula

void isavebridgingformula_impl(zdoc_tag* doc, const zbridgeformula* rec) {
  if (doc == nullptr || rec == nullptr) return;
  definevarbyname(doc, "BRIF.");
  clearmsg();
  for (int i = 0; i < 5; ++i) setreal(doc, indexed("BRIF.WID", i), rec->widths[i]);
  for (int i = 0; i < 5; ++i) setreal(doc, indexed("BRIF.WLIM", i), rec->widthlimits[i]);
  if (rec->method == 1) {
    // Values of the other method must not stay behind. BRIF.FACLIM is left out of this list
    // because it is written again below.
    for (const char* n : {"BRIF.INSETD", "BRIF.MINBRI", "BRIF.MAXBRI", "BRIF.ONEBRI", "BRIF.TWOBRI", "BRIF.INSFAC"})
      deletevar(doc, n);
    for (int i = 0; i < 5; ++i) setreal(doc, indexed("BRIF.LLIM", i), rec->llim[i]);
    for (int i = 0; i < 5; ++i) setreal(doc, indexed("BRIF.ALIM", i), rec->alim[i]);
    // The width factor limit serves both methods.
    setreal(doc, kInsetNames[4], rec->inset[4]);
  } else {
    // These have to go: the restore takes the presence of BRIF.LLIM0 to BRIF.LLIM2 as the sign of
    // method 1.
    for (int i = 0; i < 5; ++i) deletevar(doc, indexed("BRIF.LLIM", i));
    for (int i = 0; i < 5; ++i) deletevar(doc, indexed("BRIF.ALIM", i));
    for (int i = 0; i < 6; ++i) setreal(doc, kInsetNames[i], rec->inset[i]);
  }
  setreal(doc, "BRIF.BRION", static_cast<float>(rec->bridgeson));
}

int irestorebridgingformula_impl(zdoc_tag* doc, zbridgeformula* rec) {
  if (rec == nullptr) return 0;
  for (int i = 0; i < 5; ++i) rec->widths[i] = rec->widthlimits[i] = rec->llim[i] = rec->alim[i] = 0.0f;
  rec->method = 1;
  rec->bridgeson = 1;
  if (doc == nullptr) return 0;
  // Only the first four widths and limits are required. The fifth of each is read at the end and
  // stays 0 when absent.
  for (int i = 0; i < 4; ++i) {
    if (!getreal(doc, indexed("BRIF.WID", i), &rec->widths[i])) return 0;
    if (!getreal(doc, indexed("BRIF.WLIM", i), &rec->widthlimits[i])) return 0;
  }
  // The method is not stored but inferred: if one of the first three LLIM values is missing, the
  // record is read as method 2.
  bool limits = true;
  for (int i = 0; i < 3 && limits; ++i) limits = getreal(doc, indexed("BRIF.LLIM", i), &rec->llim[i]);
  if (limits) {
    rec->method = 1;
    if (!getreal(doc, "BRIF.LLIM3", &rec->llim[3])) return 0;
    for (int i = 0; i < 4; ++i)
      if (!getreal(doc, indexed("BRIF.ALIM", i), &rec->alim[i])) return 0;
  } else {
    rec->method = 2;
    // Some limits may have been read before the gap was found. With LLIM0 and LLIM1 present and
    // LLIM2 missing, the first two are reset here.
    for (int i = 0; i < 3; ++i) rec->llim[i] = 0.0f;
    for (int i = 0; i < 6; ++i)
      if (!getreal(doc, kInsetNames[i], &rec->inset[i])) return 0;
  }
  float on = 0.0f;
  if (!getreal(doc, "BRIF.BRION", &on)) return 0;
  rec->bridgeson = static_cast<uint8_t>(truncvalue(on));
  // The results of these optional reads are ignored, so a missing fifth entry does not fail the
  // restore.
  getreal(doc, "BRIF.WID4", &rec->widths[4]);
  getreal(doc, "BRIF.WLIM4", &rec->widthlimits[4]);
  if (rec->method == 1) {
    getreal(doc, "BRIF.LLIM4", &rec->llim[4]);
    getreal(doc, "BRIF.ALIM4", &rec->alim[4]);
  }
  return 1;
}

// ---------------------------------------------------------------- print items

int isetprintitems_impl(zdoc_tag* doc, const zprintitem* first) {
  if (doc == nullptr) return 0;
  float v = 0.0f;
  // Both old values are needed later, and the count has to be read before the new one overwrites
  // it.
  const int oldcount = getreal(doc, "TYPES.NITEMS", &v) ? truncvalue(v) : 0;
  const int current = getreal(doc, "TYPES.CITEM", &v) ? truncvalue(v) : 0;
  definevarbyname(doc, "TYPES.");
  clearmsg();
  bool ok = true;
  bool currentkept = false;
  int32_t firstid = 1;
  int n = 0;
  for (const zprintitem* p = first; p != nullptr; p = p->next) {
    ++n;
    const std::string rec = "TYPES.I" + std::to_string(n) + ".";
    definevarbyname(doc, rec.c_str());
    clearmsg();
    // The write stands before "&& ok" so that it is still attempted after an earlier one has
    // failed; the result only remembers the failure.
    ok = settext(doc, rec + "NAME$", fieldtext(p->name, sizeof p->name).c_str()) && ok;
    ok = settext(doc, rec + "OV$", fieldtext(p->overlay, sizeof p->overlay).c_str()) && ok;
    ok = setreal(doc, rec + "ID", static_cast<float>(p->id)) && ok;
    if (n == 1) firstid = p->id;
    if (p->id == current) currentkept = true;
  }
  ok = setreal(doc, "TYPES.NITEMS", static_cast<float>(n)) && ok;
  // Going from 5 items to 3 deletes the records TYPES.I4. and TYPES.I5. here.
  for (int k = n + 1; k <= oldcount; ++k) deletevar(doc, "TYPES.I" + std::to_string(k) + ".");
  if (!currentkept) ok = setreal(doc, "TYPES.CITEM", static_cast<float>(firstid)) && ok;
  return ok ? 1 : 0;
}

int igetnprintitems_impl(zdoc_tag* doc) {
  float v = 0.0f;
  if (doc == nullptr || !getreal(doc, "TYPES.NITEMS", &v)) return 0;
  return truncvalue(v);
}

// ---------------------------------------------------------------- standard-file information

int igetwsstdfileinfo_impl(const char* file, int selector, zstdfileinfo* out) {
  if (out == nullptr) return 0;
  std::memset(out, 0, sizeof *out);
  if (file == nullptr) return 0;
  // The loaded document belongs to this function, which must release it on each path after the
  // null check.
  zdoc_tag* filedoc = readwsvarrecords(file);
  clearmsg();
  if (filedoc == nullptr) return 0;
  const std::string rec = selector == 1 ? "CFN.DSTD." : "CFN.STD.";
  // Each read runs only if those before it succeeded. After the first missing variable the
  // remaining fields keep the zeros set above, while those already read stay in out although the
  // result is 0.
  bool ok = gettext(filedoc, rec + "CFN$", out->cfn, sizeof out->cfn);
  float v = 0.0f;
  ok = ok && getreal(filedoc, rec + "STYPE", &v);
  // Rounds to nearest, so 2.7 gives 3. The clamp to 2e9 either way keeps the result within 32
  // bits, and since fmin passes over a NaN, that gives 2000000000.
  out->stype = ok ? static_cast<int32_t>(std::lround(std::fmax(std::fmin(v, 2e9f), -2e9f))) : 0;
  ok = ok && gettext(filedoc, rec + "IFRM$", out->ifrm, sizeof out->ifrm);
  ok = ok && gettext(filedoc, rec + "DIR$", out->dir, sizeof out->dir);
  ok = ok && gettext(filedoc, rec + "RES$", out->res, sizeof out->res);
  // Optional: its absence leaves oldmn at 0 and does not change the result.
  if (ok && getreal(filedoc, rec + "OLDMN", &v))
    out->oldmn = static_cast<int32_t>(std::lround(std::fmax(std::fmin(v, 2e9f), -2e9f)));
  // The texts in out are copies, so the document can go now; its contents are freed before the
  // object itself.
  freedoc(filedoc);
  delete filedoc;
  clearmsg();
  return ok ? 1 : 0;
}
