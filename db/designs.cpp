// Designs, layouts and embedded designs. They are stored through the
// design-database control, which nothing in this system attaches: each
// control-based function clears its outputs and reports "no control" (9).
// The conversion of user-field values works without it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "db/client.h"
#include "db/control.h"

using namespace qbdb;

namespace qbdb {

CDesignDBControl* designControl() { return nullptr; }
int CheckDesignControl() { return designControl() ? 0 : 9; }

}  // namespace qbdb

namespace {

template <class T>
T* newList() { return static_cast<T*>(std::calloc(1, sizeof(T))); }

template <class T>
void freeChain(T* h) {
  while (h) {
    T* n = h->next;
    std::free(h);
    h = n;
  }
}

template <class T>
void clearOut(T** out) {
  if (out) *out = nullptr;
}

}  // namespace

extern "C" {

// ---- records ------------------------------------------------------------------

void DB_InitDesignEnt(DesignDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewDesignEnt(DesignDBEnt** r) { *r = newList<DesignDBEnt>(); }
void DB_FreeDesignEntList(DesignDBEnt* h) { freeChain(h); }
void DB_InitLayoutEnt(LayoutDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewLayoutEnt(LayoutDBEnt** r) { *r = newList<LayoutDBEnt>(); }
void DB_FreeLayoutEntList(LayoutDBEnt* h) { freeChain(h); }

void DB_InitDesignKeyEnt(DesignKeyDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewDesignKeyEnt(DesignKeyDBEnt*& r) {
  r = static_cast<DesignKeyDBEnt*>(::operator new(sizeof(DesignKeyDBEnt)));
  DB_InitDesignKeyEnt(r);
}
void DB_CopyDesignKeyEnt(const DesignKeyDBEnt* s, DesignKeyDBEnt* d) {
  if (s != d) std::memcpy(d, s, sizeof *d);
}
void DB_FreeDesignKeyEnt(DesignKeyDBEnt* r) { ::operator delete(r); }
void DB_FreeDesignKeyEntList(std::vector<DesignKeyDBEnt*>& list) {
  for (DesignKeyDBEnt* r : list) ::operator delete(r);
  list.clear();
}
void DB_CopyDesignKeyEntList(const std::vector<DesignKeyDBEnt*>& src, std::vector<DesignKeyDBEnt*>& dst) {
  dst.clear();
  for (const DesignKeyDBEnt* s : src) {
    DesignKeyDBEnt* c;
    DB_NewDesignKeyEnt(c);
    DB_CopyDesignKeyEnt(s, c);
    dst.push_back(c);
  }
}

void DB_InitPrintItemEnt(PrintItemDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewPrintItemEnt(PrintItemDBEnt** r) { *r = newList<PrintItemDBEnt>(); }
void DB_CopyPrintItemEnt(const PrintItemDBEnt* s, PrintItemDBEnt* d) {
  PrintItemDBEnt* keep = d->next;
  std::memcpy(d, s, sizeof *d);
  d->next = keep;
}
void DB_FreePrintItemEntList(PrintItemDBEnt* h) { freeChain(h); }

void DB_InitDesignKeyPrintItemEnt(DesignKeyPrintItemDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewDesignKeyPrintItemEnt(DesignKeyPrintItemDBEnt** r) { *r = newList<DesignKeyPrintItemDBEnt>(); }
void DB_CopyDesignKeyPrintItemEnt(const DesignKeyPrintItemDBEnt* s, DesignKeyPrintItemDBEnt* d) {
  DB_InitDesignKeyPrintItemEnt(d);
  d->key = s->key;
  d->item = s->item;
  d->item.next = nullptr;
  std::memcpy(d->values, s->values, sizeof d->values);
}
void DB_CopyDesignKeyPrintItemEntList(const DesignKeyPrintItemDBEnt* s, DesignKeyPrintItemDBEnt*& out) {
  out = nullptr;
  DesignKeyPrintItemDBEnt** tail = &out;
  for (; s; s = s->next) {
    DesignKeyPrintItemDBEnt* c;
    DB_NewDesignKeyPrintItemEnt(&c);
    DB_CopyDesignKeyPrintItemEnt(s, c);
    *tail = c;
    tail = &c->next;
  }
}
void DB_FreeDesignKeyPrintItemEntList(DesignKeyPrintItemDBEnt* h) { freeChain(h); }

void DB_InitDesignStyleEnt(DesignStyleDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewDesignStyleEnt(DesignStyleDBEnt** r) { *r = newList<DesignStyleDBEnt>(); }
void DB_CopyDesignStyleEnt(const DesignStyleDBEnt* s, DesignStyleDBEnt* d) {
  DB_InitDesignStyleEnt(d);
  std::memcpy(d->name, s->name, sizeof d->name);
  std::memcpy(d->code, s->code, sizeof d->code);
}
void DB_FreeDesignStyleEntList(DesignStyleDBEnt* h) { freeChain(h); }

void DB_InitMachineEnt(MachineDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewMachineEnt(MachineDBEnt** r) { *r = newList<MachineDBEnt>(); }
bool DB_CompareMachineEnt(const MachineDBEnt* a, const MachineDBEnt* b) {
  return EqualTrimmedText(a->name, b->name, false) && EqualTrimmedText(a->text, b->text, false);
}
void DB_FreeMachineEntList(MachineDBEnt* h) { freeChain(h); }

void DB_InitUserFieldDataEnt(UserFieldDataDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewUserFieldDataEnt(UserFieldDataDBEnt** r) { *r = newList<UserFieldDataDBEnt>(); }
void DB_CopyUserFieldDataEnt(const UserFieldDataDBEnt* s, UserFieldDataDBEnt* d) {
  DB_InitUserFieldDataEnt(d);
  d->keyId = s->keyId;
  d->number = s->number;
  std::memcpy(d->value, s->value, sizeof d->value);
}
void DB_CopyUserFieldDataEntList(const UserFieldDataDBEnt* s, UserFieldDataDBEnt*& out) {
  out = nullptr;
  UserFieldDataDBEnt** tail = &out;
  for (; s; s = s->next) {
    UserFieldDataDBEnt* c;
    DB_NewUserFieldDataEnt(&c);
    DB_CopyUserFieldDataEnt(s, c);
    *tail = c;
    tail = &c->next;
  }
}
void DB_FreeUserFieldDataEntList(UserFieldDataDBEnt* h) { freeChain(h); }

// ---- design and layout records ----------------------------------------------------

int DB_GetEmbDesignEntity(const char*, int, int, int, bool, DesignDBEnt*, bool* found) {
  if (found) *found = false;
  return CheckDesignControl();
}
int DB_SetEmbDesignEntity(const char*, int, int, int, bool, DesignDBEnt*) { return CheckDesignControl(); }
int DB_SetLayoutEntity(bool, bool, LayoutDBEnt*) { return CheckDesignControl(); }
int DB_GetHighestDesignRev(const char*, int, int* revision) {
  if (revision) *revision = -1;
  return CheckDesignControl();
}
int DB_GetHighestLayoutRev(const char*, int, int* revision) {
  if (revision) *revision = -1;
  return CheckDesignControl();
}
int DB_DeleteDesign(const char*, int, bool, int) { return CheckDesignControl(); }
int DB_DeleteLayout(const char*, int, bool, int) { return CheckDesignControl(); }
int DB_DeleteAllDBLayoutDesigns(const char*, int, int) { return CheckDesignControl(); }
int DB_GetDBAutoNumFile(int, int, char* path) {
  if (path) path[0] = 0;
  return CheckDesignControl();
}
bool DB_CheckAutoNumExistence(int, int) { return false; }

// ---- styles, print items, machines ---------------------------------------------------

int DB_GetAllDesignStyles(DesignStyleDBEnt** list) {
  clearOut(list);
  return CheckDesignControl();
}
int DB_GetDesignStyles(const char*, int, int, DesignStyleDBEnt** list) {
  clearOut(list);
  return CheckDesignControl();
}
int DB_GetDesignStyleName(const char*, char* name, bool* found) {
  if (name) name[0] = 0;
  if (found) *found = false;
  return CheckDesignControl();
}
int DB_AddDesignStyles(DesignStyleDBEnt*, bool) { return CheckDesignControl(); }
// The caller's chain stays as it is: nothing could be checked against it.
int DB_RemoveNonexistantStyles(DesignStyleDBEnt*&) { return CheckDesignControl(); }
int DB_SetEmbDesignStyles(const char*, int, int, int, DesignStyleDBEnt*) { return CheckDesignControl(); }
int DB_GetDesignPrintItems(const char*, int, int, PrintItemDBEnt** list) {
  clearOut(list);
  return CheckDesignControl();
}
int DB_GetLayoutPrintItems(const char*, int, int, DesignKeyPrintItemDBEnt** list) {
  clearOut(list);
  return CheckDesignControl();
}
int DB_SetEmbDesignPrintItems(const char*, int, int, int, PrintItemDBEnt*) { return CheckDesignControl(); }
int DB_UpdateLayoutPrintItems(const char*, int, int, int, PrintItemDBEnt*, int, int) { return CheckDesignControl(); }
int DB_SynchLayoutMachines(MachineDBEnt*, MachineDBEnt*, MachineDBEnt*) { return CheckDesignControl(); }
int GetDBAllLayMachines(int, MachineDBEnt** list) {
  clearOut(list);
  return CheckDesignControl();
}

// ---- user-field values ------------------------------------------------------------------

int DB_GetDesignUserFields(const char*, int, int, bool, UserFieldDBEnt*, UserFieldDataDBEnt** values) {
  clearOut(values);
  return CheckDesignControl();
}
int DB_GetLayoutUserFields(const char*, int, int, bool, UserFieldDBEnt*, UserFieldDataDBEnt** values) {
  clearOut(values);
  return CheckDesignControl();
}
int DB_GetEmbDesignUserFields(const char*, int, int, int, bool, UserFieldDBEnt*, UserFieldDataDBEnt** values) {
  clearOut(values);
  return CheckDesignControl();
}
int DB_SetLayoutUserFields(const char*, int, int, bool, bool, UserFieldDataDBEnt*) { return CheckDesignControl(); }
int DB_SetEmbDesignUserFields(const char*, int, int, int, bool, UserFieldDataDBEnt*) { return CheckDesignControl(); }

int DB_ConvertUserFields(UserFieldDataDBEnt* values, int kind, bool toDisplay) {
  UserFieldDBEnt* defs = nullptr;
  try {
    DB_GetAllUserFields(nullptr, kind, &defs);
  } catch (const CDBCException&) {
    return 0;
  }
  std::map<int, const UserFieldDBEnt*> byNumber;
  for (const UserFieldDBEnt* d = defs; d; d = d->next) byNumber.emplace(d->keyId, d);
  for (UserFieldDataDBEnt* v = values; v; v = v->next) {
    auto it = byNumber.find(v->keyId);
    if (it == byNumber.end() || it->second->unitTypeId == 0) continue;
    double factor = decimalOfFloat(it->second->factor);
    if (factor == 0) continue;
    double n = std::strtod(v->value, nullptr);
    n = toDisplay ? n / factor : n * factor;
    v->number = ToFloatField(n);
    FormatScaledValue(v->value, n, 1.0, sizeof v->value);
  }
  DB_FreeUserFieldEntList(defs);
  return 1;
}

// ---- thumbnails ------------------------------------------------------------------------------

int DB_GetDesignThumbnailDBX(const char*, int32_t, int32_t, std::vector<unsigned char>* picture) {
  if (picture) picture->clear();
  return CheckDesignControl();
}
int DB_SaveEmbDesignThumbnail(const char*, int, int, int, int16_t, long, const unsigned char*) {
  return CheckDesignControl();
}

// ---- boards and resources --------------------------------------------------------------------

int DB_AddNewBoardEx(bool, BoardDBEnt*) { return CheckDesignControl(); }
int DB_FindBoardEx(bool, BoardDBEnt*, bool* found) {
  if (found) *found = false;
  return CheckDesignControl();
}
int DB_FindBoardExByDesc(bool, BoardDBEnt*, bool* found) {
  if (found) *found = false;
  return CheckDesignControl();
}
int DB_ValidateResource(const char*, bool* found, int* resourceId, bool) {
  if (found) *found = false;
  if (resourceId) *resourceId = 0;
  return 0;
}

}  // extern "C"
