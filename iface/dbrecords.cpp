#include "iface/dbrecords.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/model/selfilter.h"
#include "core/model/search.h"
#include "core/model/itemlist.h"
#include "core/model/environ.h"
#include "core/mfg/loops.h"
#include "core/mfg/chainutils.h"
#include "core/func/rulelength.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "plot/windowplot.h"
#include "iface/frame.h"

namespace {

// One field of an entity record and the variable below the group that
// holds it.
struct zdbfield {
  const char* var;   // "$" at the end: a text
  char kind;         // 'i' whole number, 'f' real, 't' text
  size_t offset;
  int size;          // text fields: bytes including the terminator
};

#define DBI(rec, member, var) {var, 'i', offsetof(rec, member), 0}
#define DBF(rec, member, var) {var, 'f', offsetof(rec, member), 0}
#define DBT(rec, member, var) {var, 't', offsetof(rec, member), static_cast<int>(sizeof(rec::member))}

const zdbfield kFirmFields[] = {
    DBI(zidbentity, keyid, "KEYID"),   DBI(zidbentity, pubkey, "PUBKEY"), DBI(zidbentity, status, "STATUS"),
    DBT(zidbentity, name, "NAME$"),    DBT(zidbentity, loc, "LOC$"),      DBT(zidbentity, addr1, "ADDR1$"),
    DBT(zidbentity, addr2, "ADDR2$"),  DBT(zidbentity, city, "CITY$"),    DBT(zidbentity, state, "STATE$"),
    DBT(zidbentity, zip, "ZIP$"),      DBT(zidbentity, cntry, "CNTRY$"),  DBT(zidbentity, phone, "PHONE$"),
    DBT(zidbentity, fax, "FAX$"),      DBT(zidbentity, type, "TYPE$"),    DBT(zidbentity, numbr, "NUMBR$"),
};

const zdbfield kPersonFields[] = {
    DBI(zidbentity, keyid, "KEYID"),   DBI(zidbentity, pubkey, "PUBKEY"), DBI(zidbentity, status, "STATUS"),
    DBT(zidbentity, name, "LNAME$"),   DBT(zidbentity, fname, "FNAME$"),  DBT(zidbentity, sname, "SNAME$"),
    DBT(zidbentity, cname, "CNAME$"),  DBT(zidbentity, loc, "LOC$"),      DBT(zidbentity, addr1, "ADDR1$"),
    DBT(zidbentity, addr2, "ADDR2$"),  DBT(zidbentity, city, "CITY$"),    DBT(zidbentity, state, "STATE$"),
    DBT(zidbentity, zip, "ZIP$"),      DBT(zidbentity, cntry, "CNTRY$"),  DBT(zidbentity, phone, "PHONE$"),
    DBT(zidbentity, fax, "FAX$"),      DBT(zidbentity, type, "TYPE$"),    DBT(zidbentity, numbr, "NUMBR$"),
};

const zdbfield kDesignFields[] = {
    DBT(zidbdesign, dbid, "DBID$"),     DBI(zidbdesign, status, "STATUS"), DBT(zidbdesign, name, "NAME$"),
    DBT(zidbdesign, path, "PATH$"),     DBT(zidbdesign, opath, "OPATH$"),  DBI(zidbdesign, rev, "REV"),
    DBT(zidbdesign, lprvc, "LPRVC$"),   DBI(zidbdesign, rscid, "RSCID"),   DBT(zidbdesign, desc, "DESC$"),
    DBT(zidbdesign, authr, "AUTHR$"),   DBT(zidbdesign, rvdat, "RVDAT$"),  DBT(zidbdesign, svdat, "SVDAT$"),
    DBT(zidbdesign, rvsum, "RVSUM$"),   DBT(zidbdesign, sdsc1, "SDSC1$"),  DBT(zidbdesign, sdsc2, "SDSC2$"),
    DBT(zidbdesign, sdsc3, "SDSC3$"),   DBI(zidbdesign, ownerkey, "OWNER.KEYID"),
    DBI(zidbdesign, customerkey, "CUST.KEYID"), DBI(zidbdesign, designerkey, "DSGNR.KEYID"),
    DBI(zidbdesign, salespersonkey, "SLSPN.KEYID"), DBI(zidbdesign, boardkey, "BOARD.KEYID"),
};

const zdbfield kRevisionFields[] = {
    DBI(zidbrevision, rev, "REV"),      DBT(zidbrevision, lprvc, "LPRVC$"), DBT(zidbrevision, authr, "AUTHR$"),
    DBT(zidbrevision, rvdat, "RVDAT$"), DBT(zidbrevision, svdat, "SVDAT$"), DBT(zidbrevision, rvsum, "RVSUM$"),
};

#undef DBI
#undef DBF
#undef DBT

const char* const kEntityGroups[] = {"DBREC.OWNER.", "DBREC.CUST.", "DBREC.DSGNR.", "DBREC.SLSPN.",
                                     "DBREC.BOARD.", "DBREC.STYLS.", "DBREC.USRFD."};

std::string varname(const char* prefix, const char* var) { return std::string(prefix) + var; }

// The records a variable lies in ("DBREC.", "DBREC.OWNER.", ...), made when
// missing; false when one cannot be made (a variable of another kind holds
// its name).
bool definerecords(zdoc_tag* doc, const std::string& name) {
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
    const std::string record = name.substr(0, dot + 1);
    if (!varexists(doc, record.c_str()) && definevarbyname(doc, record.c_str()) == 0) return false;
  }
  return true;
}

int setreal(zdoc_tag* doc, const std::string& name, float value) {
  if (!definerecords(doc, name)) return 0;
  return setrealvarbyname(doc, name.c_str(), value);
}

int settext(zdoc_tag* doc, const std::string& name, const std::string& text) {
  if (!definerecords(doc, name)) return 0;
  return settextvarbyname(doc, name.c_str(), text.c_str());
}

// Reads the fields into the record: 0 when a variable has the wrong kind
// or a text does not fit its field. A missing variable leaves its field
// zero or empty. Texts never run past their field.
template <size_t N>
int readfields(zdoc_tag* doc, const char* prefix, const zdbfield (&fields)[N], void* rec) {
  char* base = static_cast<char*>(rec);
  int ok = 1;
  for (const zdbfield& f : fields) {
    const std::string name = varname(prefix, f.var);
    char* at = base + f.offset;
    if (f.kind == 't') {
      at[0] = '\0';
      if (gettextvarbyname(doc, name.c_str(), at, f.size - 1) == 0) ok = 0;
      continue;
    }
    float value = 0.0f;
    const bool exists = varexists(doc, name.c_str());
    if (exists && getrealvarbyname(doc, name.c_str(), &value) == 0) ok = 0;
    if (f.kind == 'i') {
      const int32_t v = static_cast<int32_t>(value);
      std::memcpy(at, &v, sizeof v);
    } else {
      std::memcpy(at, &value, sizeof value);
    }
  }
  return ok;
}

// Writes the fields; a text field is taken up to its terminator or its
// size, whichever comes first. 0 when a write failed.
template <size_t N>
int writefields(zdoc_tag* doc, const char* prefix, const zdbfield (&fields)[N], const void* rec) {
  const char* base = static_cast<const char*>(rec);
  int ok = 1;
  for (const zdbfield& f : fields) {
    const std::string name = varname(prefix, f.var);
    const char* at = base + f.offset;
    int r = 0;
    if (f.kind == 't') {
      const std::string text(at, strnlen(at, static_cast<size_t>(f.size)));
      r = settext(doc, name, text);
    } else if (f.kind == 'i') {
      int32_t v = 0;
      std::memcpy(&v, at, sizeof v);
      r = setreal(doc, name, static_cast<float>(v));
    } else {
      float v = 0.0f;
      std::memcpy(&v, at, sizeof v);
      r = setreal(doc, name, v);
    }
    if (r == 0) ok = 0;
  }
  return ok;
}

bool usable(zdoc_tag* doc) {
  if (doc != nullptr) return true;
  setmsg("UWSCUR");
  return false;
}

}  // namespace

// ---- bodies

int iIDBInitVars_impl(zdoc_tag* doc, int mode) {
  if (!usable(doc)) return 0;
  // Mode 0 keeps what the design already holds; any other starts afresh.
  if (mode != 0 && varexists(doc, "DBREC.")) deletevarbyname(doc, "DBREC.");
  int ok = 1;
  auto define = [&](const std::string& name) {
    if (!varexists(doc, name.c_str()) && (!definerecords(doc, name) || definevarbyname(doc, name.c_str()) == 0))
      ok = 0;
  };
  for (const zdbfield& f : kDesignFields) define(varname("DBREC.", f.var));
  for (const char* group : {"DBREC.OWNER.", "DBREC.CUST."})
    for (const zdbfield& f : kFirmFields) define(varname(group, f.var));
  for (const char* group : {"DBREC.DSGNR.", "DBREC.SLSPN."})
    for (const zdbfield& f : kPersonFields) define(varname(group, f.var));
  for (const char* id : {"KEYID", "STATUS", "L1ID", "M1ID", "L2ID", "M2ID", "L3AID", "L3BID", "M3ID", "L4ID", "M4ID", "L5ID"})
    define(varname("DBREC.BOARD.", id));
  for (const char* name : {"DBREC.DCTTR.KEYID", "DBREC.PPRSS.KEYID", "DBREC.STRPT.KEYID", "DBREC.STYLS.NUM",
                           "DBREC.STYLS.STATUS", "DBREC.USRFD.NUM", "DBREC.USRFD.STATUS"})
    define(name);
  return ok;
}

bool iIDBIsDBRecDefined_impl(zdoc_tag* doc) { return doc != nullptr && varexists(doc, "DBREC."); }

void iIDBInitEntityStatus_impl(zdoc_tag* doc, int status) {
  if (!usable(doc)) return;
  for (const char* group : kEntityGroups) setreal(doc, varname(group, "STATUS"), static_cast<float>(status));
}

int iIDBGetDBRecStatus_impl(zdoc_tag* doc, int* status) {
  if (status != nullptr) *status = 0;
  if (!usable(doc)) return 0;
  float value = 0.0f;
  if (getrealvarbyname(doc, "DBREC.STATUS", &value) == 0) return 0;
  if (status != nullptr) *status = static_cast<int>(value);
  return 1;
}

void iIDBSetDBRecStatus_impl(zdoc_tag* doc, int status) {
  if (usable(doc)) setreal(doc, "DBREC.STATUS", static_cast<float>(status));
}

int iIDBGetDesignEnt_impl(zdoc_tag* doc, zidbdesign* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  std::memset(rec, 0, sizeof *rec);
  return readfields(doc, "DBREC.", kDesignFields, rec);
}

int iIDBSetDesignEnt_impl(zdoc_tag* doc, const zidbdesign* rec, int /*flag*/) {
  if (rec == nullptr || !usable(doc)) return 0;
  return writefields(doc, "DBREC.", kDesignFields, rec);
}

int iIDBGetDesignEntCalc_impl(zdoc_tag* doc, zview_tag* view, zidbdesign* rec) {
  // Measured on the view's working section; the export gives a view of its
  // own bound to the document when the caller has none.
  if (rec == nullptr || !usable(doc)) return 0;
  // Lookups that fail quietly along the way leave nothing behind: the
  // caller's code comes back at the end.
  char saved[6];
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  auto real = [&](const char* name) {
    float value = 0.0f;
    if (!varexists(doc, name) || getrealvarbyname(doc, name, &value) != 1) value = 0.0f;
    return std::isfinite(value) ? value : 0.0f;
  };
  rec->dimensions[0] = real("L");
  rec->dimensions[1] = real("W");
  rec->dimensions[2] = real("D");
  rec->grain = real("GRAIN") == 1.0f ? 1 : 2;
  rec->caliper = real("CAL");
  rec->blankwidth = rec->blankheight = rec->blankarea = rec->rulelength = 0.0f;
  zenviron env{};
  if (view != nullptr && view->workenv.node != nullptr) icopyenviron_impl(&view->workenv, &env);
  else if (doc->workenv.node != nullptr) icopyenviron_impl(&doc->workenv, &env);
  else initenviron(doc, doc->rootsection, &env);
  if (env.node == nullptr) {
    std::memcpy(gwork->messagecode, saved, sizeof saved);
    return 1;
  }
  zseldata blank{};
  iinitseldata_impl(&blank);
  parsetypeset(&blank, nullptr, "1..9,13,41..79,93,94,96");
  zsize_tag extent{};
  if (searchextent(&env, &blank, &extent) == 1) {
    rec->blankwidth = extent.xmax - extent.xmin;
    rec->blankheight = extent.ymax - extent.ymin;
  }
  rec->rulelength = static_cast<float>(sumrulelength(0, false, &env, &blank));
  idelseldata_impl(&blank);
  // The blank's area is the gross area of the whole design (print item 0),
  // measured as the area report measures it; a design without a closed
  // outline still has its other figures.
  zdoc_tag* was = getcurdoc();
  setcurdoc(doc);
  float gross = 0.0f, net = 0.0f;
  calcdesignarea(0, &gross, &net);
  setcurdoc(was);
  if (std::isfinite(gross)) rec->blankarea = std::fabs(gross);
  std::memcpy(gwork->messagecode, saved, sizeof saved);
  return 1;
}

int iIDBGetLayoutEnt_impl(zdoc_tag* doc, zidblayout* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  std::memset(rec, 0, sizeof *rec);
  int ok = readfields(doc, "DBREC.", kDesignFields, &rec->design);
  float value = 0.0f;
  if (varexists(doc, "LAY.RUN") && getrealvarbyname(doc, "LAY.RUN", &value) == 0) ok = 0;
  rec->run = static_cast<int32_t>(value);
  if (varexists(doc, "LAY.SHTX") && getrealvarbyname(doc, "LAY.SHTX", &rec->sheetwidth) == 0) ok = 0;
  if (varexists(doc, "LAY.SHTY") && getrealvarbyname(doc, "LAY.SHTY", &rec->sheetheight) == 0) ok = 0;
  if (iIDBGetLayoutMachines_impl(doc, &rec->diecutterkey, &rec->presskey, &rec->stripperkey) == 0) ok = 0;
  const std::pair<const char*, char*> names[3] = {
      {"DPRS.NAME2$", rec->diecuttername}, {"PPRS.NAME2$", rec->pressname}, {"SR.NAME2$", rec->strippername}};
  for (const auto& [var, at] : names)
    if (varexists(doc, var) && gettextvarbyname(doc, var, at, kDbNameSize - 1) == 0) ok = 0;
  return ok;
}

int iIDBSetLayoutEnt_impl(zdoc_tag* doc, const zidblayout* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  int ok = writefields(doc, "DBREC.", kDesignFields, &rec->design);
  ok &= setreal(doc, "LAY.RUN", static_cast<float>(rec->run));
  ok &= setreal(doc, "DBREC.DCTTR.KEYID", static_cast<float>(rec->diecutterkey));
  ok &= setreal(doc, "DBREC.PPRSS.KEYID", static_cast<float>(rec->presskey));
  ok &= setreal(doc, "DBREC.STRPT.KEYID", static_cast<float>(rec->stripperkey));
  return ok;
}

int iIDBGetLayoutMachines_impl(zdoc_tag* doc, int* diecutter, int* press, int* stripper) {
  if (!usable(doc)) return 0;
  int ok = 1;
  const char* names[3] = {"DBREC.DCTTR.KEYID", "DBREC.PPRSS.KEYID", "DBREC.STRPT.KEYID"};
  int* outs[3] = {diecutter, press, stripper};
  for (int i = 0; i < 3; ++i) {
    float value = 0.0f;
    if (varexists(doc, names[i]) && getrealvarbyname(doc, names[i], &value) == 0) ok = 0;
    if (outs[i] != nullptr) *outs[i] = static_cast<int>(value);
  }
  return ok;
}

int iIDBGetRevisionEnt_impl(zdoc_tag* doc, zidbrevision* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  std::memset(rec, 0, sizeof *rec);
  return readfields(doc, "DBREC.", kRevisionFields, rec);
}

int iIDBSetRevisionEnt_impl(zdoc_tag* doc, const zidbrevision* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  return writefields(doc, "DBREC.", kRevisionFields, rec);
}

int iIDBSetRevNum_impl(zdoc_tag* doc, int rev) {
  if (!usable(doc)) return 0;
  return setreal(doc, "DBREC.REV", static_cast<float>(rev));
}

void iIDBResetCurrentRevisionDate_impl(zdoc_tag* doc) {
  if (!usable(doc)) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[kDbDateSize];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  settext(doc, "DBREC.RVDAT$", text);
}

int iIDBSetOrigFile_impl(zdoc_tag* doc, const char* path) {
  if (!usable(doc)) return 0;
  return settext(doc, "DBREC.OPATH$", path != nullptr ? path : "");
}

namespace {

// The board's fields and their variables: ids under "DBREC.BOARD.", the
// rest under "BRD.".
struct zboardfield {
  std::string var;
  char kind;
  size_t offset;
  int size;
};

std::vector<zboardfield> makeboardfields() {
  std::vector<zboardfield> f;
  auto add = [&](const std::string& var, char kind, size_t offset, int size) { f.push_back({var, kind, offset, size}); };
  add("DBREC.BOARD.KEYID", 'i', offsetof(zidbboard, keyId), 0);
  add("DBREC.BOARD.STATUS", 'i', offsetof(zidbboard, status), 0);
  add("BRD.BRD$", 't', offsetof(zidbboard, code), kDbBoardCodeSize);
  add("BRD.BDD$", 't', offsetof(zidbboard, description), kDbBoardDescSize);
  add("BRD.FLU$", 't', offsetof(zidbboard, flute), kDbBoardFluteSize);
  add("BRD.TST$", 't', offsetof(zidbboard, test), kDbBoardTestSize);
  const char* measures[] = {"CAL", "TEST", "IL", "OG", "CRRV", "WGHARA", "CSTARA"};
  for (int i = 0; i < 7; ++i)
    add(std::string("BRD.") + measures[i], 'f', offsetof(zidbboard, caliper) + i * sizeof(float), 0);
  const char* liners[kDbBoardLiners][2] = {{"LIN1", "L1ID"},  {"LIN2", "L2ID"}, {"LIN3", "L3AID"},
                                           {"LIN3B", "L3BID"}, {"LIN4", "L4ID"}, {"LIN5", "L5ID"}};
  for (int i = 0; i < kDbBoardLiners; ++i) {
    const size_t at = offsetof(zidbboard, layers) + i * sizeof(BoardLayerDBEnt);
    const std::string p = std::string("BRD.") + liners[i][0] + ".";
    add(std::string("DBREC.BOARD.") + liners[i][1], 'i', at + offsetof(BoardLayerDBEnt, keyId), 0);
    add(p + "BRD$", 't', at + offsetof(BoardLayerDBEnt, code), kDbBoardCodeSize);
    add(p + "BDD$", 't', at + offsetof(BoardLayerDBEnt, description), kDbBoardDescSize);
    add(p + "CAL", 'f', at + offsetof(BoardLayerDBEnt, caliper), 0);
    add(p + "COLOR", 'i', at + offsetof(BoardLayerDBEnt, colour), 0);
  }
  for (int i = 0; i < kDbBoardMediums; ++i) {
    const size_t at = offsetof(zidbboard, media) + i * sizeof(BoardMediumSlotDBEnt);
    const std::string p = "BRD.MED" + std::to_string(i + 1) + ".";
    add("DBREC.BOARD.M" + std::to_string(i + 1) + "ID", 'i', at + offsetof(BoardMediumSlotDBEnt, mediumId), 0);
    add(p + "BRD$", 't', at + offsetof(BoardMediumSlotDBEnt, code), kDbBoardCodeSize);
    add(p + "BDD$", 't', at + offsetof(BoardMediumSlotDBEnt, description), kDbBoardDescSize);
    add(p + "CAL", 'f', at + offsetof(BoardMediumSlotDBEnt, caliper), 0);
    add(p + "COLOR", 'i', at + offsetof(BoardMediumSlotDBEnt, colour), 0);
    add(p + "FLU$", 't', at + offsetof(BoardMediumSlotDBEnt, flute), kDbBoardFluteSize);
    add(p + "FLUH", 'f', at + offsetof(BoardMediumSlotDBEnt, fluteHeight), 0);
    add(p + "FLUP", 'f', at + offsetof(BoardMediumSlotDBEnt, flutePitch), 0);
  }
  add("BRD.TRANSP", 'f', offsetof(zidbboard, transparency), 0);
  const char* colours[6] = {"OCOL", "OSPEC", "OAMB", "ICOL", "ISPEC", "IAMB"};
  for (int i = 0; i < 6; ++i)
    add(std::string("BRD.") + colours[i], 'i', offsetof(zidbboard, outsideColour) + i * sizeof(int32_t), 0);
  add("BRD.OIMG$", 't', offsetof(zidbboard, outsideImage), kDbBoardImageSize);
  add("BRD.OIMH", 'f', offsetof(zidbboard, outsideImageHeight), 0);
  add("BRD.ONP", 'i', offsetof(zidbboard, onp), 0);
  add("BRD.IIMG$", 't', offsetof(zidbboard, insideImage), kDbBoardImageSize);
  add("BRD.IIMH", 'f', offsetof(zidbboard, insideImageHeight), 0);
  add("BRD.INP", 'i', offsetof(zidbboard, inp), 0);
  add("BRD.EIMG$", 't', offsetof(zidbboard, edgeImage), kDbBoardImageSize);
  add("BRD.ENP", 'i', offsetof(zidbboard, enp), 0);
  add("BRD.WOPT", 'i', offsetof(zidbboard, wopt), 0);
  return f;
}

const std::vector<zboardfield>& boardfields() {
  static const std::vector<zboardfield> fields = makeboardfields();
  return fields;
}

// At most room - 1 bytes of text, never ending on the first byte of a
// double-byte character.
void copycut(char* to, const char* from, int room) {
  size_t n = std::strlen(from);
  if (n > static_cast<size_t>(room - 1)) {
    n = static_cast<size_t>(room - 1);
    size_t i = 0;
    while (i < n) {
      const size_t width = static_cast<unsigned char>(from[i]) >= 0x81 ? 2 : 1;
      if (i + width > n) break;
      i += width;
    }
    n = i;
  }
  std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

void initboardrecord(zidbboard* rec) {
  if (rec == nullptr) return;
  std::memset(rec, 0, sizeof *rec);
  rec->header.hierKind = 1;
  rec->entityKind = 6;
  for (BoardLayerDBEnt& l : rec->layers) l.colour = -1;
  for (BoardMediumSlotDBEnt& m : rec->media) m.colour = -1;
  rec->transparency = -1.0f;
  for (int32_t* c : {&rec->outsideColour, &rec->outsideSpecular, &rec->outsideAmbient, &rec->insideColour,
                     &rec->insideSpecular, &rec->insideAmbient})
    *c = -1;
  rec->onp = rec->inp = rec->enp = rec->wopt = -1;
}

int iIDBGetBoardEnt_impl(zdoc_tag* doc, zidbboard* rec) {
  if (rec == nullptr || !usable(doc)) return 1;
  std::memset(rec, 0, sizeof *rec);
  rec->header.hierKind = 1;
  // A colour the design does not set stays "not given", so that the 3D
  // side falls back on its board defaults rather than black.
  for (int32_t* c : {&rec->outsideColour, &rec->outsideSpecular, &rec->outsideAmbient, &rec->insideColour,
                     &rec->insideSpecular, &rec->insideAmbient})
    *c = -1;
  char* base = reinterpret_cast<char*>(rec);
  std::vector<char> text(kVarTextSize + 1);
  for (const zboardfield& f : boardfields()) {
    const char* name = f.var.c_str();
    if (!varexists(doc, name)) continue;
    char* at = base + f.offset;
    if (f.kind == 't') {
      if (gettextvarbyname(doc, name, text.data(), kVarTextSize) == 1) {
        const char* from = text.data();
        while (*from == ' ') ++from;
        size_t n = std::strlen(from);
        while (n > 0 && from[n - 1] == ' ') --n;
        std::string trimmed(from, n);
        copycut(at, trimmed.c_str(), f.size);
      }
      continue;
    }
    float value = 0.0f;
    if (getrealvarbyname(doc, name, &value) != 1 || !std::isfinite(value)) continue;
    if (f.kind == 'i') {
      const int32_t v = std::fabs(value) < 2.1e9f ? static_cast<int32_t>(value) : 0;
      std::memcpy(at, &v, sizeof v);
    } else {
      std::memcpy(at, &value, sizeof value);
    }
  }
  const bool database = varexists(doc, "DBREC.BOARD.KEYID") && varexists(doc, "DBREC.BOARD.STATUS");
  return database ? 0 : 1;
}

int iIDBSetBoardEnt_impl(zdoc_tag* doc, const zidbboard* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  const char* base = reinterpret_cast<const char*>(rec);
  int ok = 1;
  for (const zboardfield& f : boardfields()) {
    const char* at = base + f.offset;
    int r = 0;
    if (f.kind == 't') {
      r = settext(doc, f.var, std::string(at, strnlen(at, static_cast<size_t>(f.size))));
    } else if (f.kind == 'i') {
      int32_t v = 0;
      std::memcpy(&v, at, sizeof v);
      r = setreal(doc, f.var, static_cast<float>(v));
    } else {
      float v = 0.0f;
      std::memcpy(&v, at, sizeof v);
      r = setreal(doc, f.var, v);
    }
    if (r == 0) ok = 0;
  }
  // The board's caliper is the design's too.
  return setreal(doc, "CAL", rec->caliper) & ok;
}

bool iIDBIsBoardCorrugated_impl(const zidbboard* rec) {
  if (rec == nullptr) return false;
  return rec->flute[0] != '\0' || rec->layers[0].code[0] != '\0';
}

int iIDBSetCustomerEnt_impl(zdoc_tag* doc, const zidbentity* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  return writefields(doc, "DBREC.CUST.", kFirmFields, rec);
}

int iIDBSetOwnerEnt_impl(zdoc_tag* doc, const zidbentity* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  return writefields(doc, "DBREC.OWNER.", kFirmFields, rec);
}

int iIDBGetDesignerEnt_impl(zdoc_tag* doc, zidbentity* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  std::memset(rec, 0, sizeof *rec);
  return readfields(doc, "DBREC.DSGNR.", kPersonFields, rec);
}

int iIDBSetDesignerEnt_impl(zdoc_tag* doc, const zidbentity* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  return writefields(doc, "DBREC.DSGNR.", kPersonFields, rec);
}

int iIDBGetSalesPersonEnt_impl(zdoc_tag* doc, zidbentity* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  std::memset(rec, 0, sizeof *rec);
  return readfields(doc, "DBREC.SLSPN.", kPersonFields, rec);
}

int iIDBSetSalesPersonEnt_impl(zdoc_tag* doc, const zidbentity* rec) {
  if (rec == nullptr || !usable(doc)) return 0;
  return writefields(doc, "DBREC.SLSPN.", kPersonFields, rec);
}

int iIDBSetDesignStyles_impl(zdoc_tag* doc, int count, const zidbstyle* styles, int flag) {
  if (!usable(doc) || count < 0 || (count > 0 && styles == nullptr)) return 0;
  // With the flag, entries past the new count go.
  if (flag != 0) {
    float old = 0.0f;
    if (varexists(doc, "DBREC.STYLS.NUM")) getrealvarbyname(doc, "DBREC.STYLS.NUM", &old);
    for (int i = count + 1; i <= static_cast<int>(old); ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "DBREC.STYLS.S%d.", i);
      if (varexists(doc, name)) deletevarbyname(doc, name);
    }
  }
  int ok = setreal(doc, "DBREC.STYLS.NUM", static_cast<float>(count));
  for (int i = 0; i < count && ok != 0; ++i) {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "DBREC.STYLS.S%d.", i + 1);
    const std::string name(styles[i].name, strnlen(styles[i].name, sizeof styles[i].name));
    const std::string code(styles[i].code, strnlen(styles[i].code, sizeof styles[i].code));
    ok &= settext(doc, varname(prefix, "NAME$"), name);
    ok &= settext(doc, varname(prefix, "CODE$"), code);
  }
  return ok;
}

int iIDBSetDesignStyleStatus_impl(zdoc_tag* doc, int status) {
  if (!usable(doc)) return 0;
  return setreal(doc, "DBREC.STYLS.STATUS", static_cast<float>(status));
}

int iIDBSetUserFieldStatus_impl(zdoc_tag* doc, int status) {
  if (!usable(doc)) return 0;
  return setreal(doc, "DBREC.USRFD.STATUS", static_cast<float>(status));
}

void iIDBSetUserFieldTextVar_impl(zdoc_tag* doc, int field, const char* text, int flag) {
  if (!usable(doc) || field < 1) return;
  char name[48];
  std::snprintf(name, sizeof name, "DBREC.USRFD.U%d.VAL$", field);
  if (settext(doc, name, text != nullptr ? text : "") == 0) return;
  // With the flag the field counts among the record's fields.
  if (flag != 0) {
    float num = 0.0f;
    if (varexists(doc, "DBREC.USRFD.NUM")) getrealvarbyname(doc, "DBREC.USRFD.NUM", &num);
    if (static_cast<int>(num) < field) setreal(doc, "DBREC.USRFD.NUM", static_cast<float>(field));
  }
}

// The database takes the design's print items as the front end lists them;
// every kind of record asks for the same list.
int iIDBGetDesignPrintItems_impl(zdoc_tag* doc, int /*kind*/, zprintitem** list) {
  if (list == nullptr) return 0;
  *list = nullptr;
  if (!usable(doc)) return 0;
  return igetprintitems_impl(doc, list);
}

// ---- exports

int iIDBInitVars(zdoc_tag* doc, int mode) {
  return frbracket(doc, nullptr, [&] { return iIDBInitVars_impl(doc, mode); });
}
bool iIDBIsDBRecDefined(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return iIDBIsDBRecDefined_impl(doc); });
}
void iIDBInitEntityStatus(zdoc_tag* doc, int status) {
  frbracket(doc, nullptr, [&] { iIDBInitEntityStatus_impl(doc, status); });
}
int iIDBGetDBRecStatus(zdoc_tag* doc, int* status) {
  return frbracket(doc, nullptr, [&] { return iIDBGetDBRecStatus_impl(doc, status); });
}
void iIDBSetDBRecStatus(zdoc_tag* doc, int status) {
  frbracket(doc, nullptr, [&] { iIDBSetDBRecStatus_impl(doc, status); });
}
int iIDBGetDesignEnt(zdoc_tag* doc, zidbdesign* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBGetDesignEnt_impl(doc, rec); });
}
int iIDBSetDesignEnt(zdoc_tag* doc, const zidbdesign* rec, int flag) {
  return frbracket(doc, nullptr, [&] { return iIDBSetDesignEnt_impl(doc, rec, flag); });
}
int iIDBGetDesignEntCalc(zdoc_tag* doc, zview_tag* view, zidbdesign* rec) {
  // Without a view the design is measured through a fresh one of its own,
  // never through a view the front end holds.
  zview_tag temporary{};
  const bool own = view == nullptr && doc != nullptr;
  if (own) view = iinitdocview(doc, &temporary);
  const int r = frbracket(doc, view, [&] { return iIDBGetDesignEntCalc_impl(doc, view, rec); });
  if (own) freeview(&temporary);
  return r;
}
int iIDBGetLayoutEnt(zdoc_tag* doc, zidblayout* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBGetLayoutEnt_impl(doc, rec); });
}
int iIDBSetLayoutEnt(zdoc_tag* doc, const zidblayout* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBSetLayoutEnt_impl(doc, rec); });
}
int iIDBGetLayoutMachines(zdoc_tag* doc, int* diecutter, int* press, int* stripper) {
  return frbracket(doc, nullptr, [&] { return iIDBGetLayoutMachines_impl(doc, diecutter, press, stripper); });
}
int iIDBGetRevisionEnt(zdoc_tag* doc, zidbrevision* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBGetRevisionEnt_impl(doc, rec); });
}
int iIDBSetRevisionEnt(zdoc_tag* doc, const zidbrevision* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBSetRevisionEnt_impl(doc, rec); });
}
int iIDBSetRevNum(zdoc_tag* doc, int rev) {
  return frbracket(doc, nullptr, [&] { return iIDBSetRevNum_impl(doc, rev); });
}
void iIDBResetCurrentRevisionDate(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iIDBResetCurrentRevisionDate_impl(doc); });
}
int iIDBSetOrigFile(zdoc_tag* doc, const char* path) {
  return frbracket(doc, nullptr, [&] { return iIDBSetOrigFile_impl(doc, path); });
}
int iIDBGetBoardEnt(zdoc_tag* doc, zidbboard* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBGetBoardEnt_impl(doc, rec); });
}
int iIDBSetBoardEnt(zdoc_tag* doc, const zidbboard* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBSetBoardEnt_impl(doc, rec); });
}
bool iIDBIsBoardCorrugated(const zidbboard* rec) {
  return frforward([&] { return iIDBIsBoardCorrugated_impl(rec); });
}
int iIDBSetCustomerEnt(zdoc_tag* doc, const zidbentity* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBSetCustomerEnt_impl(doc, rec); });
}
int iIDBSetOwnerEnt(zdoc_tag* doc, const zidbentity* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBSetOwnerEnt_impl(doc, rec); });
}
int iIDBGetDesignerEnt(zdoc_tag* doc, zidbentity* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBGetDesignerEnt_impl(doc, rec); });
}
int iIDBSetDesignerEnt(zdoc_tag* doc, const zidbentity* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBSetDesignerEnt_impl(doc, rec); });
}
int iIDBGetSalesPersonEnt(zdoc_tag* doc, zidbentity* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBGetSalesPersonEnt_impl(doc, rec); });
}
int iIDBSetSalesPersonEnt(zdoc_tag* doc, const zidbentity* rec) {
  return frbracket(doc, nullptr, [&] { return iIDBSetSalesPersonEnt_impl(doc, rec); });
}
int iIDBSetDesignStyles(zdoc_tag* doc, int count, const zidbstyle* styles, int flag) {
  return frbracket(doc, nullptr, [&] { return iIDBSetDesignStyles_impl(doc, count, styles, flag); });
}
int iIDBSetDesignStyleStatus(zdoc_tag* doc, int status) {
  return frbracket(doc, nullptr, [&] { return iIDBSetDesignStyleStatus_impl(doc, status); });
}
int iIDBSetUserFieldStatus(zdoc_tag* doc, int status) {
  return frbracket(doc, nullptr, [&] { return iIDBSetUserFieldStatus_impl(doc, status); });
}
void iIDBSetUserFieldTextVar(zdoc_tag* doc, int field, const char* text, int flag) {
  frbracket(doc, nullptr, [&] { iIDBSetUserFieldTextVar_impl(doc, field, text, flag); });
}
int iIDBGetDesignPrintItems(zdoc_tag* doc, int kind, zprintitem** list) {
  return frbracket(doc, nullptr, [&] { return iIDBGetDesignPrintItems_impl(doc, kind, list); });
}

void* iDBGetDesignRLEThumbnail(zdoc_tag* doc, zview_tag* view, void* dc, void** image, int* size) {
  if (image != nullptr) *image = nullptr;
  if (size != nullptr) *size = 0;
  // Without a view the design is plotted through one of its own.
  zview_tag temporary{};
  const bool own = view == nullptr && doc != nullptr;
  if (own) view = iinitdocview(doc, &temporary);
  qb::DeviceContext* const saveddc = getoutputdc();
  zwnddata_tag* const savedwindow = getoutputwindow();
  frbracket(doc, view, [&] {
    if (dc != nullptr) setoutputtarget(savedwindow, static_cast<qb::DeviceContext*>(dc));
    void* block = nullptr;
    int32_t bytes = 0;
    if (iDBGetDesignRLEThumbnail_impl(&block, &bytes) != 0) {
      if (image != nullptr && size != nullptr) {
        *image = block;
        *size = bytes;
      } else {
        std::free(block);
      }
    }
    setoutputtarget(savedwindow, saveddc);
  });
  if (own) freeview(&temporary);
  return saveddc;
}

int iIDBSetUserFields(zdoc_tag* doc, void* /*fields*/, int /*count*/) {
  return frbracket(doc, nullptr, [] { return 0; });
}
int iIDBGetDesignStyles(zdoc_tag* doc, void* /*styles*/, int /*count*/) {
  return frbracket(doc, nullptr, [] { return 0; });
}
int iIDBGetOwnerEnt(zdoc_tag* doc, void* /*rec*/) { return frbracket(doc, nullptr, [] { return 0; }); }
int iIDBGetCustomerEnt(zdoc_tag* doc, void* /*rec*/) { return frbracket(doc, nullptr, [] { return 0; }); }
int iIDBGetUserFields(zdoc_tag* doc, zview_tag* view, void* /*fields*/, int /*count*/, int /*flag*/) {
  return frbracket(doc, view, [] { return 0; });
}
int iIDBRecalcUserFields(zdoc_tag* doc, zview_tag* view, void* /*fields*/, int /*count*/) {
  return frbracket(doc, view, [] { return 0; });
}
void iIDBMapKMDBVarsd(zdoc_tag* doc) { frbracket(doc, nullptr, [] {}); }
void iMapDWBInfoToUserFields(zdoc_tag* doc, void* /*info*/, void* /*fields*/, int /*count*/) {
  frbracket(doc, nullptr, [] {});
}
void iIDBGetUserFieldTextVar(zdoc_tag* doc, int /*field*/, char* /*text*/, int /*length*/) {
  frbracket(doc, nullptr, [] {});
}
