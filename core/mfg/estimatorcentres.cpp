// Cost centres: the processes of a layout's production route, each given
// by its cost expressions, with the default centres that new designs and
// items take, the prompted variables, and their CCEN. variables.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"

namespace {

// Loads a layout's cost centres from the document's variables, keeps them in the estimating
// context, edits them by number and writes them back. A centre is its own first entry; kinds 4 and
// 5 can hold further entries for the other designs or items, and forentries and entryof hide that
// split. A second list holds the defaults, which syncdefaultcentres lines up with the centres so
// that later edits can use one number for both. Loading falls back to the defaults when nothing
// usable was saved. Operations that change the use, expressions or prompted values of listed
// centres set costrun to 0.
constexpr int kExprTextMax = 4095;
// Indexed by zcostslot, so the order must follow that enumeration; the same names serve reading
// and writing.
const char* const kSlotMembers[CX_COUNT] = {"MKRT$", "MKRC$", "MKRS$", "MKRTA$", "MKRCA$",
                                            "MKRSA$", "SPD$", "RUNW$", "COSTH$", "COSTS$"};
// The members every centre keeps; kind 4 adds the three of further items.
const zcostslot kBaseSlots[] = {CX_MKRT, CX_MKRC, CX_MKRS, CX_SPD, CX_RUNW, CX_COSTH, CX_COSTS};
const zcostslot kFurtherSlots[] = {CX_MKRTA, CX_MKRCA, CX_MKRSA};

// A null document gives a null context, which the exported operations test for, mostly through
// hascentre.
zlayestim* context(zdoc_tag* doc) { return doc != nullptr ? getestimatecontext(doc) : nullptr; }

// Centre numbers are 0-based here, while the CCEN.C records count from 1. The null test comes
// first, so the result of context() can be passed in untested.
bool hascentre(const zlayestim* c, int n) {
  return c != nullptr && n >= 0 && n < static_cast<int>(c->centres.size());
}

void setname(char* out, const char* text) {
  // Longer names are cut to kEstCentreNameSize - 1 bytes, and null becomes an empty name.
  std::snprintf(out, kEstCentreNameSize, "%s", text != nullptr ? text : "");
}

// A prompted variable name is kept only up to six characters.
bool setpvarname(char* out, const char* text) {
  // The name is emptied before the length test, so a refused text leaves an empty name, which the
  // rest of the code takes as having no prompted variable.
  out[0] = '\0';
  if (text == nullptr || std::strlen(text) > 6) return false;
  std::snprintf(out, 8, "%s", text);
  return true;
}

// The prefix brings its own closing dot: "CCEN.C1." and "TYPE" give "CCEN.C1.TYPE".
std::string member(const std::string& prefix, const char* name) { return prefix + name; }

float realmember(zdoc_tag* doc, const std::string& name) {
  float v = 0.0f;
  // A missing variable counts as 0 and not as an error, hence the clearmsg. Where absence matters,
  // as for TYPE and NCEN, the callers read the variable directly.
  if (getrealvarbyname(doc, name.c_str(), &v) == 0) {
    clearmsg();
    return 0.0f;
  }
  return v;
}

std::string textmember(zdoc_tag* doc, const std::string& name, int capacity) {
  // The buffer is shared by all calls, so the text is copied into the returned string before the
  // next read overwrites it. The capacity passed in must not exceed kVarTextSize.
  static char buffer[kVarTextSize + 1];
  if (gettextvarbyname(doc, name.c_str(), buffer, capacity) == 0) {
    clearmsg();
    return std::string();
  }
  return std::string(buffer);
}

// Visits the centre itself as entry 0 and then its further entries in order. The callback gets
// references and may change them, but it must not add or remove entries, as that would invalidate
// the loop.
template <class F>
void forentries(zcostcentre& centre, F fn) {
  fn(centre);
  for (zcostcentre& e : centre.entries) fn(e);
}

int entrycount(const zcostcentre& centre) { return 1 + static_cast<int>(centre.entries.size()); }

// Below kind 4 any number gives the centre itself. For kinds 4 and 5 with three designs or items,
// entries holds two: number 0 gives the centre, 2 gives entries[1], and 3 gives null. The -1 that
// means every entry to the setters has to be handled before this call, since here it gives the
// first entry.
zcostcentre* entryof(zcostcentre& centre, int n) {
  if (n <= 0 || centre.type < 4) return &centre;
  if (n > static_cast<int>(centre.entries.size())) return nullptr;
  return &centre.entries[static_cast<size_t>(n - 1)];
}

// The expression slot a parameter number names; -1 for none.
int slotofparameter(int p) {
  // Parameters 1 to 6 are slots 0 to 5 directly; 8 and 9 have no slot and give -1.
  if (p >= 1 && p <= 6) return p - 1;
  switch (p) {
    case 7: return CX_SPD;
    case 10: return CX_RUNW;
    case 11: return CX_COSTH;
    case 12: return CX_COSTS;
    default: return -1;
  }
}

void readcostexpr(zdoc_tag* doc, const std::string& name, zcostexpr* slot) {
  // A missing variable leaves an empty expression rather than failing the centre.
  setcostexpr(slot, textmember(doc, name, kExprTextMax).c_str());
}

void readcostexprs(zdoc_tag* doc, const std::string& prefix, zcostcentre* e, bool further) {
  for (zcostslot s : kBaseSlots) readcostexpr(doc, member(prefix, kSlotMembers[s]), &e->expressions[s]);
  if (further)
    for (zcostslot s : kFurtherSlots) readcostexpr(doc, member(prefix, kSlotMembers[s]), &e->expressions[s]);
  // An absent USED reads as 0, so such an entry comes back switched off.
  e->active = realmember(doc, member(prefix, "USED")) != 0.0f ? 1 : 0;
}

void writecostexprs(zdoc_tag* doc, const std::string& prefix, const zcostcentre& e, bool further) {
  const auto write = [&](zcostslot s) {
    const std::string& t = e.expressions[s].text;
    // Text beyond kExprTextMax is cut to the length that readcostexpr asks for. The temporary made
    // by substr lives until the call ends, so its pointer stays valid for it.
    settextvarbyname(doc, member(prefix, kSlotMembers[s]).c_str(),
                     t.size() > kExprTextMax ? t.substr(0, kExprTextMax).c_str() : t.c_str());
  };
  for (zcostslot s : kBaseSlots) write(s);
  if (further)
    for (zcostslot s : kFurtherSlots) write(s);
  setrealvarbyname(doc, member(prefix, "USED").c_str(), e.active);
}

// The prompted value of an entry: "CCEN.%s" for a sheet-level centre,
// "CCEN.D%d.%s" or "CCEN.I%d.%s" with number k for the others.
std::string pvarvariable(const zcostcentre& e, int kind, int k) {
  // With the name GLUE, kind 2 gives "CCEN.GLUE", and number 2 gives "CCEN.D2.GLUE" for kind 4 and
  // "CCEN.I2.GLUE" for kind 5. The centre's own number is not part of it, so sheet-level centres
  // with the same prompted name share one saved value.
  char var[64];
  if (kind <= 3) {
    std::snprintf(var, sizeof var, "CCEN.%s", e.paramname);
  } else {
    std::snprintf(var, sizeof var, "CCEN.%c%d.%s", kind == 4 ? 'D' : 'I', k, e.paramname);
  }
  return var;
}

void readcostvalue(zdoc_tag* doc, int kind, int k, zcostcentre* e) {
  // Without a name there is no variable to read, so the value is 0. The name is taken from the
  // entry itself and has to be set before this call.
  e->pvalue = e->paramname[0] != '\0' ? realmember(doc, pvarvariable(*e, kind, k)) : 0.0f;
}

zcostcentre* defaultnamed(zlayestim* c, const char* name) {
  // Names are compared exactly, case included, and the first match wins. The pointer is into
  // defcentres and holds only until that list changes.
  for (zcostcentre& d : c->defcentres)
    if (std::strcmp(d.name, name) == 0) return &d;
  return nullptr;
}

// Reads centre n (1-based) of the CCEN. records: 1 read, 0 a read failure,
// 2 a per-design or per-item centre while full estimating is off.
int readcentre(zdoc_tag* doc, int n, const int* designmap, const int* itemmap, zcostcentre* out) {
  zlayestim* c = context(doc);
  char buf[32];
  std::snprintf(buf, sizeof buf, "CCEN.C%d.", n);
  const std::string prefix = buf;
  // The name with its closing dot stands for the record as a whole; if it is absent, the centre
  // cannot be read.
  if (!varexists(doc, prefix.c_str())) return 0;
  float kindvalue = 0.0f;
  if (getrealvarbyname(doc, member(prefix, "TYPE").c_str(), &kindvalue) == 0) {
    clearmsg();
    return 0;
  }
  const int kind = static_cast<int>(kindvalue);
  // Only whole kinds from 1 to 5 pass: 2.5 becomes 2, differs from the value read, and fails.
  if (kindvalue != static_cast<float>(kind) || kind < 1 || kind > 5) return 0;
  // This is tested before anything is written to out, so a result of 2 leaves it untouched.
  if (kind >= 4 && (c->flags & 1) == 0) return 2;
  *out = newcostcentre();
  out->type = kind;
  setpvarname(out->paramname, textmember(doc, member(prefix, "PVARN$"), kVarTextSize).c_str());
  out->pvardesc = textmember(doc, member(prefix, "PVARD$"), kVarTextSize);
  setname(out->name, textmember(doc, member(prefix, "NAME$"), kVarTextSize).c_str());
  if (kind <= 3) {
    readcostexprs(doc, prefix, out, false);
    readcostvalue(doc, kind, 0, out);
    return 1;
  }
  const int m = kind == 4 ? c->ndesigns : c->nitems;
  const int* map = kind == 4 ? designmap : itemmap;
  // Runs at least once, so the centre gets its first entry even when there are no designs or
  // items; i < m below then keeps the map from being read.
  for (int i = 0; i < (m < 1 ? 1 : m); ++i) {
    zcostcentre entry = newcostcentre();
    // Entry 0 is written straight into the centre; the others are built in the local record and
    // appended at the end of the pass.
    zcostcentre* e = i == 0 ? out : &entry;
    if (i > 0) {
      // Further entries carry their own copy of the centre's name and prompted name; readcostvalue
      // needs the latter to form the variable.
      e->type = kind;
      setname(e->name, out->name);
      std::memcpy(e->paramname, out->paramname, sizeof e->paramname);
    }
    // The map turns a present position into the 0-based one it was saved under. If map[1] is 0,
    // the second design reads record D1.; a negative value means that there is no saved record to
    // use.
    const int s = i < m ? map[i] : -1;
    if (s >= 0) {
      std::snprintf(buf, sizeof buf, "%c%d.", kind == 4 ? 'D' : 'I', s + 1);
      const std::string record = prefix + buf;
      // One missing entry record fails the whole centre, and loadcostcentres then goes back to the
      // defaults.
      if (!varexists(doc, record.c_str())) return 0;
      readcostexprs(doc, record, e, kind == 4);
      readcostvalue(doc, kind, s + 1, e);
    } else if (const zcostcentre* d = defaultnamed(c, out->name)) {
      // The copy from the default also replaces the description, so the one saved with the centre
      // is put back for the first entry. Without a default of that name, the entry stays used with
      // empty expressions.
      const std::string desc = out->pvardesc;
      copycostcentre(*d, e);
      if (i == 0) out->pvardesc = desc;
    }
    // Set after the copy, because copycostcentre takes over the default's kind and sets the index
    // to 0.
    e->type = kind;
    e->index = i;
    if (i > 0) out->entries.push_back(*e);
  }
  return 1;
}

// The centre list made afresh from the defaults: for kinds 4 and 5 one
// entry per design or item.
void centresfromdefaults(zlayestim* c) {
  c->centres.clear();
  for (const zcostcentre& d : c->defcentres) {
    zcostcentre centre = newcostcentre();
    copycostcentre(d, &centre);
    // A kind 4 default with three designs gives the centre and two further entries, indexed 1 and
    // 2. With none or one, the centre stands alone.
    const int m = d.type == 4 ? c->ndesigns : d.type == 5 ? c->nitems : 1;
    for (int i = 1; i < m; ++i) {
      zcostcentre e = newcostcentre();
      copycostcentre(d, &e);
      e.index = i;
      centre.entries.push_back(e);
    }
    c->centres.push_back(centre);
  }
}

// The n-th prompted variable (0-based): its centre, the entry it was found
// at and how many used entries of the centre come before it.
bool findpromptedvar(zlayestim* c, int n, int* centre, int* before) {
  if (c == nullptr || n < 0) return false;
  // count runs on over all centres, while used starts again at each. With two used entries in the
  // first prompted centre and three in the second, n = 3 is found in the second centre with one
  // used entry before it.
  int count = 0;
  for (size_t k = 0; k < c->centres.size(); ++k) {
    zcostcentre& cc = c->centres[k];
    if (cc.paramname[0] == '\0') continue;
    int used = 0;
    bool hit = false;
    forentries(cc, [&](zcostcentre& e) {
      // forentries cannot be stopped early, so once found, the remaining entries are passed over
      // here.
      if (hit || e.active == 0) return;
      if (count == n) {
        hit = true;
        return;
      }
      ++count;
      ++used;
    });
    if (hit) {
      *centre = static_cast<int>(k);
      *before = used;
      return true;
    }
  }
  return false;
}

// The first centre whose prompted variable has that name, -1 none.
int centreofpvar(const zlayestim* c, const char* name) {
  for (size_t k = 0; k < c->centres.size(); ++k)
    if (c->centres[k].paramname[0] != '\0' && std::strcmp(c->centres[k].paramname, name) == 0)
      return static_cast<int>(k);
  return -1;
}

}  // namespace

zcostcentre newcostcentre() {
  // The braces zero the numbers and empty the texts; only kind and use start at 1.
  zcostcentre e{};
  e.type = 1;
  e.active = 1;
  return e;
}

bool layoutdependent(const char* text) {
  std::string upper = text != nullptr ? text : "";
  // Matching ignores case. The cast to unsigned char is needed because toupper is undefined for
  // negative values, which bytes above 127 may be.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // These are plain substring matches, so "2*#run" counts as dependent, and so does a longer word
  // that contains one of the keys.
  for (const char* key : {"#RUN", "#NUP", "#MKRT", "#SHTSIZE", "RULELEN"})
    if (upper.find(key) != std::string::npos) return true;
  return false;
}

void setcostexpr(zcostexpr* slot, const char* text) {
  slot->text = text != nullptr ? text : "";
  // The old value belonged to the old text. The text is read once more on the next line, so it
  // must not point into the slot's own string.
  slot->value = 0.0f;
  slot->layoutdependent = layoutdependent(text) ? 1 : 0;
}

// Copies one entry only: the target's further entries stay as they are, and its index becomes 0,
// so a caller that needs another index sets it afterwards.
void copycostcentre(const zcostcentre& from, zcostcentre* to) {
  to->type = from.type;
  to->active = from.active;
  to->index = 0;
  std::memcpy(to->name, from.name, sizeof to->name);
  std::memcpy(to->paramname, from.paramname, sizeof to->paramname);
  to->pvardesc = from.pvardesc;
  to->pvalue = from.paramname[0] != '\0' ? from.pvalue : 0.0f;
  for (int s = 0; s < CX_COUNT; ++s) to->expressions[s] = from.expressions[s];
}

void syncdefaultcentres(zlayestim* c) {
  std::vector<zcostcentre> aligned;
  // Marks defaults already matched, so that centres of the same name each get their own. With
  // defaults A, B, A and centres A, A, C, the new list is the first A, the second A and a blank C;
  // B is dropped.
  std::vector<bool> taken(c->defcentres.size(), false);
  for (const zcostcentre& centre : c->centres) {
    size_t k = 0;
    while (k < c->defcentres.size() && (taken[k] || std::strcmp(c->defcentres[k].name, centre.name) != 0)) ++k;
    zcostcentre d = newcostcentre();
    if (k < c->defcentres.size()) {
      taken[k] = true;
      d = c->defcentres[k];
    } else {
      setname(d.name, centre.name);
    }
    // The centre decides the kind, and a default never keeps further entries, since
    // centresfromdefaults makes them from the present counts.
    d.type = centre.type;
    d.entries.clear();
    aligned.push_back(d);
  }
  c->defcentres = std::move(aligned);
}

int loadcostcentres(zdoc_tag* doc, const int* designmap, const int* itemmap, bool changed) {
  zlayestim* c = context(doc);
  float ncen = 0.0f;
  const bool saved = getrealvarbyname(doc, "CCEN.NCEN", &ncen) != 0;
  clearmsg();
  // When the designs or items have changed, the list in memory no longer fits them; emptying it
  // makes the test below read the records again through the maps.
  if (changed) c->centres.clear();
  bool failed = false;
  if (saved && ncen >= 1.0f && c->centres.empty()) {
    // The count is limited while still a float, so that the conversion to int cannot overflow.
    const int n = ncen > 100000.0f ? 100000 : static_cast<int>(ncen);
    for (int k = 1; k <= n; ++k) {
      zcostcentre centre;
      const int r = readcentre(doc, k, designmap, itemmap, &centre);
      if (r == 0) {
        failed = true;
        break;
      }
      if (r == 2) {
        // Reading stops at the first centre that needs full estimating. Centres read before it are
        // kept, and the defaults step in only if there were none.
        if (c->centres.empty()) centresfromdefaults(c);
        break;
      }
      c->centres.push_back(std::move(centre));
    }
  }
  // A layout without saved centres starts from the defaults as well.
  if (failed || c->centres.empty()) {
    // Empties the list first, so the centres read before a failure do not stay mixed with the
    // defaults.
    centresfromdefaults(c);
    if (failed && c->centres.empty()) return 0;
  }
  if (!c->centres.empty()) syncdefaultcentres(c);
  return 1;
}

void savecostcentres(zdoc_tag* doc) {
  zlayestim* c = context(doc);
  char buf[64];
  int n = 0;
  for (const zcostcentre& centre : c->centres) {
    ++n;
    std::snprintf(buf, sizeof buf, "CCEN.C%d.", n);
    const std::string prefix = buf;
    // The record itself is defined before its members, as readcentre looks for it by this name.
    definevarbyname(doc, prefix.c_str());
    setrealvarbyname(doc, member(prefix, "TYPE").c_str(), static_cast<float>(centre.type));
    settextvarbyname(doc, member(prefix, "PVARN$").c_str(), centre.paramname);
    settextvarbyname(doc, member(prefix, "PVARD$").c_str(), centre.pvardesc.c_str());
    settextvarbyname(doc, member(prefix, "NAME$").c_str(), centre.name);
    const bool haspvar = centre.paramname[0] != '\0';
    if (centre.type <= 3) {
      writecostexprs(doc, prefix, centre, false);
      if (haspvar) setrealvarbyname(doc, pvarvariable(centre, centre.type, 0).c_str(), centre.pvalue);
      continue;
    }
    const char letter = centre.type == 4 ? 'D' : 'I';
    for (int k = 1; k <= entrycount(centre); ++k) {
      // Entry 1 is the centre itself, so entry 2 is entries[0]; the saved numbers follow the
      // present order of designs or items.
      const zcostcentre& e = k == 1 ? centre : centre.entries[static_cast<size_t>(k - 2)];
      std::snprintf(buf, sizeof buf, "%c%d.", letter, k);
      const std::string record = prefix + buf;
      definevarbyname(doc, record.c_str());
      writecostexprs(doc, record, e, centre.type == 4);
      if (haspvar) {
        // The prompted values sit in a record outside the centre's own, which has to be defined as
        // well.
        std::snprintf(buf, sizeof buf, "CCEN.%c%d.", letter, k);
        definevarbyname(doc, buf);
        setrealvarbyname(doc, pvarvariable(centre, centre.type, k).c_str(), e.pvalue);
      }
    }
  }
  setrealvarbyname(doc, "CCEN.NCEN", static_cast<float>(n));
  clearmsg();
}

// ---- the exported operations

int iILAddDefCostCenter(zdoc_tag* doc, const char* name, int kind, int used, const char* pvarname,
                        const char* pvardesc, float pvalue) {
  zlayestim* c = context(doc);
  if (c == nullptr) return 0;
  zcostcentre d = newcostcentre();
  d.type = kind;
  d.active = used != 0 ? 1 : 0;
  setname(d.name, name);
  // A prompted name of more than six characters is dropped, with its description and value, but
  // the default is still added.
  if (setpvarname(d.paramname, pvarname) && d.paramname[0] != '\0') {
    d.pvardesc = pvardesc != nullptr ? pvardesc : "";
    d.pvalue = pvalue;
  }
  c->defcentres.push_back(d);
  return 1;
}

int iILSetDefCostCenterParameter(zdoc_tag* doc, int parameter, const char* text) {
  zlayestim* c = context(doc);
  const int slot = slotofparameter(parameter);
  if (c == nullptr || c->defcentres.empty() || slot < 0) return 0;
  // Goes to the default added last, so each iILAddDefCostCenter must be followed by its own
  // parameters before the next one is added.
  setcostexpr(&c->defcentres.back().expressions[slot], text);
  return 1;
}

int iILAddCostCenter(zdoc_tag* doc, int position, const char* name, int kind, int usedfor) {
  zlayestim* c = context(doc);
  if (c == nullptr || kind < 1 || kind > 5) return 0;
  if (kind >= 4 && (c->flags & 1) == 0) return 0;
  zcostcentre centre = newcostcentre();
  centre.type = kind;
  setname(centre.name, name);
  const int m = kind == 4 ? c->ndesigns : kind == 5 ? c->nitems : 1;
  if (kind >= 4 && m >= 2) {
    // Entries added here stand for their design or item by their place
    // alone: their index stays 0, as the first entry's.
    const zcostcentre first = centre;
    // The copy was taken while the centre had no entries, so the new entries hold none of their
    // own.
    for (int i = 1; i < m; ++i) centre.entries.push_back(first);
    int i = 0;
    forentries(centre, [&](zcostcentre& e) {
      // A negative usedfor switches every entry on, otherwise only the entry of that number: 1 of
      // 3 gives 0, 1, 0. With a single entry this is not reached and it stays on.
      e.active = usedfor < 0 || usedfor == i ? 1 : 0;
      ++i;
    });
  }
  // A position of 0 or less inserts at the front, and one past the end appends.
  const size_t at = position <= 0 ? 0 : std::min(static_cast<size_t>(position), c->centres.size());
  c->centres.insert(c->centres.begin() + static_cast<std::ptrdiff_t>(at), std::move(centre));
  // Gives the inserted centre a default at the same number, by name or blank, which the operations
  // that edit both lists rely on.
  syncdefaultcentres(c);
  c->costrun = 0;
  return 1;
}

int iILDeleteCostCenter(zdoc_tag* doc, int n) {
  zlayestim* c = context(doc);
  if (!hascentre(c, n)) return 0;
  c->centres.erase(c->centres.begin() + n);
  // The default goes too, so that those after it keep the numbers of their centres.
  if (n < static_cast<int>(c->defcentres.size())) c->defcentres.erase(c->defcentres.begin() + n);
  c->costrun = 0;
  return 1;
}

int iILMoveCostCenterDown(zdoc_tag* doc, int n) {
  zlayestim* c = context(doc);
  if (!hascentre(c, n) || !hascentre(c, n + 1)) return 0;
  std::swap(c->centres[static_cast<size_t>(n)], c->centres[static_cast<size_t>(n + 1)]);
  return 1;
}

int iILGetNumOfCostCenters(zdoc_tag* doc) {
  zlayestim* c = context(doc);
  return c != nullptr ? static_cast<int>(c->centres.size()) : 0;
}

int iILGetCostCenterName(zdoc_tag* doc, int n, char* name) {
  zlayestim* c = context(doc);
  name[0] = '\0';
  if (!hascentre(c, n)) return 0;
  const zcostcentre& centre = c->centres[static_cast<size_t>(n)];
  // The whole array is copied, so name must have room for kEstCentreNameSize bytes. The result is
  // the kind, with 0 for no such centre.
  std::memcpy(name, centre.name, sizeof centre.name);
  return centre.type;
}

int iILSetCostCenterUsed(zdoc_tag* doc, int n, int entry, int used) {
  zlayestim* c = context(doc);
  if (!hascentre(c, n)) return 0;
  zcostcentre& centre = c->centres[static_cast<size_t>(n)];
  if (entry == -1) {
    forentries(centre, [&](zcostcentre& e) { e.active = used != 0 ? 1 : 0; });
  } else if (zcostcentre* e = entryof(centre, entry)) {
    e->active = used != 0 ? 1 : 0;
  } else {
    return 0;
  }
  c->costrun = 0;
  return 1;
}

int iILGetCostCenterUsed(zdoc_tag* doc, int n, int entry) {
  zlayestim* c = context(doc);
  if (!hascentre(c, n)) return 0;
  const zcostcentre* e = entryof(c->centres[static_cast<size_t>(n)], entry);
  return e != nullptr ? e->active : 0;
}

int iILSetCostCenterItemParameter(zdoc_tag* doc, int n, int entry, int parameter, const char* text) {
  zlayestim* c = context(doc);
  const int slot = slotofparameter(parameter);
  if (slot < 0 || !hascentre(c, n)) return 0;
  zcostcentre& centre = c->centres[static_cast<size_t>(n)];
  if (entry == -1) {
    forentries(centre, [&](zcostcentre& e) { setcostexpr(&e.expressions[slot], text); });
    if (n < static_cast<int>(c->defcentres.size()))
      setcostexpr(&c->defcentres[static_cast<size_t>(n)].expressions[slot], text);
  } else if (zcostcentre* e = entryof(centre, entry)) {
    setcostexpr(&e->expressions[slot], text);
  } else {
    return 0;
  }
  c->costrun = 0;
  return 1;
}

int iILGetCostCenterItemParameter(zdoc_tag* doc, int n, int entry, int parameter, char* text) {
  zlayestim* c = context(doc);
  text[0] = '\0';
  const int slot = slotofparameter(parameter);
  if (slot < 0 || !hascentre(c, n)) return 0;
  const zcostcentre* e = entryof(c->centres[static_cast<size_t>(n)], entry);
  if (e == nullptr) return 0;
  const std::string& t = e->expressions[slot].text;
  // The text is not cut, so the caller's buffer must hold the longest expression and its end. The
  // result is the length, and 0 also stands for an empty expression.
  std::memcpy(text, t.c_str(), t.size() + 1);
  return static_cast<int>(t.size());
}

int iILGetNumberOfPromptedVars(zdoc_tag* doc) {
  zlayestim* c = context(doc);
  if (c == nullptr) return 0;
  int count = 0;
  for (zcostcentre& centre : c->centres) {
    if (centre.paramname[0] == '\0') continue;
    // Counts by the same rule as findpromptedvar, so the valid numbers run from 0 to this count
    // less one.
    forentries(centre, [&](zcostcentre& e) { count += e.active != 0 ? 1 : 0; });
  }
  return count;
}

float iILGetCostPromptedVarInfo(zdoc_tag* doc, int m, char* name, char* description) {
  zlayestim* c = context(doc);
  name[0] = '\0';
  description[0] = '\0';
  int k = 0;
  int j = 0;
  if (!findpromptedvar(c, m, &k, &j)) return 0.0f;
  const zcostcentre& centre = c->centres[static_cast<size_t>(k)];
  std::memcpy(description, centre.pvardesc.c_str(), centre.pvardesc.size() + 1);
  if (centre.type <= 3 || c->ndesigns == 0) {
    std::memcpy(name, centre.name, sizeof centre.name);
  } else if (centre.type == 4) {
    if (j < c->ndesigns && c->designrecs[j]->document != nullptr) {
      std::snprintf(name, kEstCentreNameSize, "%s", c->designrecs[j]->document->docfilename);
      char* dot = std::strrchr(name, '.');
      // A dot in first place is kept, as cutting there would leave nothing of the name.
      if (dot != nullptr && dot != name) *dot = '\0';
    }
  } else if (j < c->nitems) {
    std::snprintf(name, kEstCentreNameSize, "%s", c->items[j]->name);
  }
  // Centres with the same prompted name are answered from the first of them, which need not be the
  // centre found above.
  const zcostcentre* e = findcostcentre(c, centreofpvar(c, centre.paramname), j);
  return e != nullptr ? e->pvalue : 0.0f;
}

int iILSetCostPromptedVarValue(zdoc_tag* doc, int m, float value) {
  zlayestim* c = context(doc);
  int k = 0;
  int j = 0;
  if (!findpromptedvar(c, m, &k, &j)) return 0;
  // The value goes to the entry that the information of number m reads, so
  // that a value set for a later number reads back.
  zcostcentre* e = findcostcentre(c, centreofpvar(c, c->centres[static_cast<size_t>(k)].paramname), j);
  if (e == nullptr) return 0;
  e->pvalue = value;
  // The costs of the current layout follow the new value at once.
  c->costrun = 0;
  computecosts(doc, c->run, c->curlayout, true);
  checkoverruns(doc);
  return 1;
}

int iILSetCostCenterPVarDes(zdoc_tag* doc, int n, const char* pvarname, const char* description) {
  zlayestim* c = context(doc);
  if (!hascentre(c, n) || (pvarname != nullptr && std::strlen(pvarname) > 6)) return 0;
  const bool set = pvarname != nullptr && pvarname[0] != '\0';
  const auto apply = [&](zcostcentre& centre) {
    centre.pvardesc = set && description != nullptr ? description : "";
    // Each entry has its own copy of the prompted name, so all must change together; a null or
    // empty name clears them and the description.
    forentries(centre, [&](zcostcentre& e) { setpvarname(e.paramname, set ? pvarname : ""); });
  };
  apply(c->centres[static_cast<size_t>(n)]);
  if (n < static_cast<int>(c->defcentres.size())) apply(c->defcentres[static_cast<size_t>(n)]);
  c->costrun = 0;
  return 1;
}

int iILSetCostCenterPVarVal(zdoc_tag* doc, int, int entry, const char* pvarname, float value) {
  zlayestim* c = context(doc);
  if (c == nullptr || pvarname == nullptr || pvarname[0] == '\0') return 0;
  // The centre is found by its prompted name; the number passed in is not used.
  const int k = centreofpvar(c, pvarname);
  if (k < 0) return 0;
  zcostcentre& centre = c->centres[static_cast<size_t>(k)];
  if (entry == -1) {
    forentries(centre, [&](zcostcentre& e) { e.pvalue = value; });
    if (k < static_cast<int>(c->defcentres.size())) c->defcentres[static_cast<size_t>(k)].pvalue = value;
  } else if (zcostcentre* e = entryof(centre, entry)) {
    e->pvalue = value;
  } else {
    return 0;
  }
  c->costrun = 0;
  return 1;
}
