// A new design's owner, designer and sales person: the defaults the user
// named, found in the design database and stored in the design's record.
#include <cstring>
#include <string>

#include "app/desdoc.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "core/lang/message.h"
#include "db/dbclient.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/startup.h"
#include "iface/appsettings.h"
#include "iface/dbrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

using namespace qbdef;

namespace {

// Both arrays are taken by reference, so their sizes are deduced and a plain pointer does not
// compile. strnlen stops at M, so a source field filled to its last byte without a terminating
// zero is not read past its end.
template <size_t N, size_t M>
void copyfield(char (&to)[N], const char (&from)[M]) {
  std::string text(from, strnlen(from, M));
  CopyToField(text, to, N);
}

// The first group of that kind among the children.
template <class T>
T* childgroup(const CDefaultContainer& parent) {
  // Relies on At<T>(k) giving null for a child of another kind. The first match wins, and the
  // callers have to handle a null result.
  for (size_t k = 0; k < parent.Count(); ++k)
    if (T* group = parent.At<T>(k)) return group;
  return nullptr;
}

// The option texts are UTF-8; the database keeps the program's code page.
void optionfield(const CDefaultContainer& group, const char* name, char* field, size_t size) {
  CopyToField(qb::fromutf8(group.GetText(name)), field, size);
}

// Fills the search record with what the options can name. Phone, fax and type code have no option
// here, so they come only from the record read back from the database.
void companyfromoptions(const CDefaultContainer& group, CompanyDBEnt& c) {
  optionfield(group, "Name", c.name, sizeof c.name);
  optionfield(group, "Location", c.location, sizeof c.location);
  optionfield(group, "Addr1", c.addr1, sizeof c.addr1);
  optionfield(group, "Addr2", c.addr2, sizeof c.addr2);
  optionfield(group, "City", c.city, sizeof c.city);
  optionfield(group, "State", c.state, sizeof c.state);
  optionfield(group, "Zip", c.zip, sizeof c.zip);
  optionfield(group, "Country", c.country, sizeof c.country);
  optionfield(group, "Number", c.number, sizeof c.number);
}

// The company's name is left out on purpose: it goes into name for a company entity but into cname
// for a person, so the two callers copy it themselves.
void companyfields(const CompanyDBEnt& c, zidbentity& e) {
  copyfield(e.loc, c.location);
  copyfield(e.addr1, c.addr1);
  copyfield(e.addr2, c.addr2);
  copyfield(e.city, c.city);
  copyfield(e.state, c.state);
  copyfield(e.zip, c.zip);
  copyfield(e.cntry, c.country);
  copyfield(e.phone, c.phone);
  copyfield(e.fax, c.fax);
  copyfield(e.type, c.typeCode);
  copyfield(e.numbr, c.number);
}

// A person default (designer or sales person) found, read and stored in
// the design; false when the database does not know it.
template <class Find, class Get, class Set>
bool applyperson(zdoc_tag* doc, const CDefaultContainer* role, Find find, Get get, Set set) {
  const auto* person = role != nullptr ? childgroup<CDefaultDBPerson>(*role) : nullptr;
  // No group, no person or no last name means that no default was asked for. That counts as
  // success, so the caller shows no warning.
  if (person == nullptr || person->GetText("LastName").empty()) return true;
  DesignerDBEnt rec;
  DB_InitDesignerEnt(&rec);
  optionfield(*person, "LastName", rec.person.lastName, sizeof rec.person.lastName);
  optionfield(*person, "FirstName", rec.person.firstName, sizeof rec.person.firstName);
  optionfield(*person, "ShortName", rec.person.thirdName, sizeof rec.person.thirdName);
  if (const auto* company = childgroup<CDefaultDBCompany>(*person)) companyfromoptions(*company, rec.company);
  bool found = false;
  // Works in two steps: find looks up the named person and leaves the keys in rec, then get reads
  // the full record by those keys. Both must return 0 and also set found.
  if (find(1, &rec, &found) != 0 || !found) return false;
  // Reset so that the true left by find cannot pass for an answer from get.
  found = false;
  if (get(1, rec.person.keyId, rec.person.pubKey, &rec, &found) != 0 || !found) return false;
  const zidbentity entity = DatabasePersonEntity(rec);
  set(doc, &entity);
  clearmsg();
  return true;
}

}  // namespace

zidbentity DatabaseCompanyEntity(const CustomerDBEnt& rec) {
  zidbentity e{};
  e.keyid = rec.company.keyId;
  e.pubkey = rec.company.pubKey;
  e.status = rec.status;
  copyfield(e.name, rec.company.name);
  companyfields(rec.company, e);
  return e;
}

// The keys and status are the person's own; the company contributes only its name, in cname, and
// its address fields. The last name takes the place that a company's name has in
// DatabaseCompanyEntity.
zidbentity DatabasePersonEntity(const DesignerDBEnt& rec) {
  zidbentity e{};
  e.keyid = rec.person.keyId;
  e.pubkey = rec.person.pubKey;
  e.status = rec.status;
  copyfield(e.name, rec.person.lastName);
  copyfield(e.fname, rec.person.firstName);
  copyfield(e.sname, rec.person.thirdName);
  copyfield(e.cname, rec.company.name);
  companyfields(rec.company, e);
  return e;
}

void CDesDoc::ApplyDatabaseDefaults() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr || iIsDatabaseEnabled() == 0 || iIsDatabaseConnected() == 0) return;
  CStartupDatabaseOptions options;
  if (options.Load(kOptionSystemThenUser, true) != 0) {
    ShowText(LastOptionsErrorText(), kMessageError);
    return;
  }
  const auto warn = [this](uint32_t id) { ShowText(std::string(qb::res::string(id)), kMessageWarning); };

  const auto* owner = childgroup<CDefaultDBOwner>(options);
  const auto* company = owner != nullptr ? childgroup<CDefaultDBCompany>(*owner) : nullptr;
  // An owner without a company name is passed over silently; the warning below is for a name that
  // was given but could not be found or read.
  if (company != nullptr && !company->GetText("Name").empty()) {
    OwnerDBEnt rec;
    DB_InitOwnerEnt(&rec);
    companyfromoptions(*company, rec.company);
    bool found = false;
    if (DB_FindOwnerEntity(1, &rec, &found) == 0 && found) {
      found = false;
      if (DB_GetOwnerEntity(1, rec.company.keyId, rec.company.pubKey, &rec, &found) != 0) found = false;
    }
    if (found) {
      const zidbentity entity = DatabaseCompanyEntity(rec);
      iIDBSetOwnerEnt(doc, &entity);
      clearmsg();
    } else {
      warn(19435);
    }
  }

  using getperson = int (*)(int, int, int, DesignerDBEnt*, bool*);
  // Designer and sales person are tried independently of the owner and of each other, so one
  // unknown name costs a warning and not the rest. The cast fixes the exact signature from which
  // the template deduces Get.
  if (!applyperson(doc, childgroup<CDefaultDBDesigner>(options), DB_FindDesignerEntity,
                   static_cast<getperson>(DB_GetDesignerEntity), iIDBSetDesignerEnt))
    warn(24526);
  if (!applyperson(doc, childgroup<CDefaultDBSalesperson>(options), DB_FindSalesPersonEntity,
                   static_cast<getperson>(DB_GetSalesPersonEntity), iIDBSetSalesPersonEnt))
    warn(24524);
}
