// Characteristics: the style tree's entries, with their cache.
#include <cstring>

#include "db/family.h"
#include "platform/base/codepage.h"

using namespace qbdb;

namespace {

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

std::vector<CharacteristicDBEnt*> g_cache;

void clearCache() { DB_FreeCharacteristicEntList(g_cache); }

void putChar(Obj& o, const CharacteristicDBEnt* r) {
  o.putText(11, field(r->header.description).c_str());
  o.putText(9, field(r->code).c_str());
  o.putText(13, field(r->header.name).c_str());
  o.putText(10, field(r->codeDescription).c_str());
}

void readChar(Obj& o, CharacteristicDBEnt* r) {
  o.copyText(10, r->codeDescription, 41);
  o.copyText(9, r->code, 21);
  o.copyText(13, r->header.name, 256);
  o.copyText(11, r->header.description, 256);
  r->header.identifier = o.getI4(15);
}

void withDependents(CharacteristicDBEnt* r, std::vector<CharacteristicDBEnt*>& affected, int action, bool emptyKey,
                    const char* callText) {
  Session s = openSession(kHierStylesObj, nullptr);
  putChar(s.obj, r);
  if (emptyKey) s.obj.putText(13, "");
  int st = s.exec(action);
  if (st != 0) s.raise(st, callText);
  for (;;) {
    CharacteristicDBEnt* c;
    DB_NewCharacteristicEnt(c);
    readChar(s.obj, c);
    affected.push_back(c);
    int n = s.next();
    if (n == 12 || n == 4) break;
  }
  s.reset();
}

}  // namespace

namespace qbdb {

void reloadCharacteristicCache(bool reload) {
  if (!generalCacheOn() || g_cache.empty()) return;
  clearCache();
  if (!reload) return;
  std::vector<CharacteristicDBEnt*> list;
  try {
    DB_GetAllCharacteristics(list);
  } catch (const CDBCException&) {
    clearCache();
  }
  DB_FreeCharacteristicEntList(list);
}

}  // namespace qbdb

extern "C" {

void DB_InitCharacteristicEnt(CharacteristicDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewCharacteristicEnt(CharacteristicDBEnt*& r) {
  r = static_cast<CharacteristicDBEnt*>(::operator new(sizeof(CharacteristicDBEnt)));
  DB_InitCharacteristicEnt(r);
}
void DB_CopyCharacteristicEnt(const CharacteristicDBEnt* s, CharacteristicDBEnt* d) {
  if (s != d) std::memcpy(d, s, sizeof *d);
}
void DB_FreeCharacteristicEnt(CharacteristicDBEnt* r) { ::operator delete(r); }
void DB_FreeCharacteristicEntList(std::vector<CharacteristicDBEnt*>& list) {
  for (CharacteristicDBEnt* r : list) ::operator delete(r);
  list.clear();
}

void DB_GetAllCharacteristics(std::vector<CharacteristicDBEnt*>& list) {
  if (generalCacheOn() && !g_cache.empty()) {
    // The cache replaces whatever the caller's list held.
    DB_FreeCharacteristicEntList(list);
    for (const CharacteristicDBEnt* c : g_cache) {
      CharacteristicDBEnt* n;
      DB_NewCharacteristicEnt(n);
      DB_CopyCharacteristicEnt(c, n);
      list.push_back(n);
    }
    return;
  }
  {
    Session s = openSession(kHierStylesObj, nullptr);
    s.obj.putI2(12, 4);
    int st = s.exec(4);
    if (st == 4 || st == 5) s.raise(st, "dbHStyles->Execute(ACTION_SELECT)");
    if (st != 11) {
      for (;;) {
        CharacteristicDBEnt* c;
        DB_NewCharacteristicEnt(c);
        readChar(s.obj, c);
        list.push_back(c);
        int n = s.next();
        if (n == 12) break;
        if (n == 4) s.raise(4, "dbHStyles->Next()");
      }
    }
  }
  if (generalCacheOn()) {
    clearCache();
    for (const CharacteristicDBEnt* c : list) {
      CharacteristicDBEnt* n;
      DB_NewCharacteristicEnt(n);
      DB_CopyCharacteristicEnt(c, n);
      g_cache.push_back(n);
    }
  }
}

unsigned char DB_GetCharacteristic(CharacteristicDBEnt* r) {
  Session s = openSession(kHierStylesObj, nullptr);
  s.obj.putI2(12, 1);
  putChar(s.obj, r);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "dbHStyles->Execute(ACTION_SELECT)");
  unsigned char found = 0;
  if (st != 11) {
    s.obj.copyText(10, r->codeDescription, 41);
    found = 1;
  }
  s.reset();
  return found;
}

unsigned char DB_GetCharacteristicByKey(const char* key, const std::vector<CharacteristicDBEnt*>& list,
                                        CharacteristicDBEnt* out) {
  std::string k = key ? key : "";
  for (const CharacteristicDBEnt* c : list) {
    if (!c || !qb::equalsicase(field(c->header.name), k)) continue;
    if (out) DB_CopyCharacteristicEnt(c, out);
    return 1;
  }
  return 0;
}

void DB_SetCharacteristic(CharacteristicDBEnt* r) {
  Session s = openSession(kHierStylesObj, nullptr);
  putChar(s.obj, r);
  int st = s.exec(2);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "dbHStyles->Execute(ACTION_UPDATE)");
  s.reset();
}

void DB_AddNewCharacteristicWithDep(CharacteristicDBEnt* r, std::vector<CharacteristicDBEnt*>& affected) {
  affected.clear();
  withDependents(r, affected, 7, true, "dbHStyles->Execute(ACTION_INSERT)");
}

void DB_DeleteCharacteristicWithDep(CharacteristicDBEnt* r, std::vector<CharacteristicDBEnt*>& affected) {
  withDependents(r, affected, 8, false, "dbHStyles->Execute(ACTION_DELETE)");
}

}  // extern "C"
