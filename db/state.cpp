// Process-wide state of the client: application name, the global
// connection, the cache switches, the resource cache and the XML table.
#include <cmath>
#include <cstring>

#include "db/client.h"
#include "db/control.h"
#include "platform/base/codepage.h"

namespace qbdb {
namespace {

// The resource cache and the path table are made on first use, so both pointers may be null at any
// time.
struct State {
  bool globalOpen = false;
  bool generalCache = false;
  bool boardCache = false;
  ResourceDBCache* resources = nullptr;
  uint32_t xmlMask = 0;
  std::vector<std::string>* xmlPaths = nullptr;
};
State g;

// Turns a single-bit value into its bit number: 8 gives log2 = 3, and 3.05 is cut to 3. The small
// addend keeps a logarithm that lands just under a whole number from being cut to the one below.
// Zero has no bit and gives -1, which DB_SetXMLDb turns away.
int xmlIndex(uint32_t entity) {
  if (entity == 0) return -1;
  return static_cast<int>(std::log2(static_cast<double>(entity)) + 0.05);
}

}  // namespace

bool generalCacheOn() { return g.generalCache; }
bool boardCacheOn() { return g.boardCache; }

bool xmlPathFor(dbXMLEntities entity, std::string& path) {
  char* p = nullptr;
  if (!DB_SetXMLDb(dbXMLQuery, entity, p) || !p) return false;
  // Copied, because p points into the path table, where a later set or clear can change or free
  // it.
  path = p;
  return true;
}

ResourceDBCache* GetResourceCache() {
  if (!g.resources) g.resources = new ResourceDBCache;
  return g.resources;
}

void releaseResourceCache() {
  delete g.resources;
  g.resources = nullptr;
}

}  // namespace qbdb

using namespace qbdb;

// ---- the resource cache -----------------------------------------------------

bool ResourceDBCache::NameLess::operator()(const std::string& a, const std::string& b) const {
  // Names that differ only in case are equal here, neither one being less than the other.
  return qb::compareicase(a, b) < 0;
}

// The process's cache forgets itself, so that the next use makes a new one.
ResourceDBCache::~ResourceDBCache() {
  Clear();
  if (g.resources == this) g.resources = nullptr;
}

// Appends a copy of each record in the order of the name map. The copies belong to the caller, who
// frees them as Reload does with its list.
bool ResourceDBCache::GetAll(std::vector<ResourceDBEnt*>& out) {
  if (byId_.empty()) return false;
  for (auto& [name, r] : byName_) {
    ResourceDBEnt* c;
    DB_NewResourceEnt(c);
    DB_CopyResourceEnt(r, c);
    out.push_back(c);
  }
  return true;
}

// Replaces the whole content, except that an empty list changes nothing and answers false. The
// entries must not be null; they are copied, so the caller keeps its own.
bool ResourceDBCache::Fill(std::vector<ResourceDBEnt*>& in) {
  if (in.empty()) return false;
  Clear();
  for (ResourceDBEnt* r : in) {
    // Records of another kind are skipped, and of two with the same id the first one wins.
    if (r->entityKind != 10 || byId_.count(r->resourceId)) continue;
    ResourceDBEnt* c;
    DB_NewResourceEnt(c);
    DB_CopyResourceEnt(r, c);
    byId_[c->resourceId] = c;
    // The name may fill its array without a closing zero, hence the bounded length. Both maps
    // point to the same copy.
    byName_.emplace(std::string(c->name, strnlen(c->name, sizeof c->name)), c);
  }
  return true;
}

// Hands out a copy that the caller must free; changing it does not touch the cache.
ResourceDBEnt* ResourceDBCache::Get(int id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  ResourceDBEnt* c;
  DB_NewResourceEnt(c);
  DB_CopyResourceEnt(it->second, c);
  return c;
}

// Refuses an id that is already held; Update is the way to change such a record.
bool ResourceDBCache::Add(const ResourceDBEnt* r) {
  if (!r || r->entityKind != 10 || byId_.count(r->resourceId)) return false;
  ResourceDBEnt* c;
  DB_NewResourceEnt(c);
  DB_CopyResourceEnt(r, c);
  byId_[c->resourceId] = c;
  byName_.emplace(std::string(c->name, strnlen(c->name, sizeof c->name)), c);
  // The kept record array was built from the earlier content, so every change has to drop it.
  haveArray_ = false;
  array_ = Value();
  return true;
}

bool ResourceDBCache::Update(const ResourceDBEnt* r) {
  if (!r || r->entityKind != 10) return false;
  auto it = byId_.find(r->resourceId);
  if (it == byId_.end()) return false;
  // The name map is keyed by name: re-key the entry when the name changes.
  for (auto n = byName_.begin(); n != byName_.end(); ++n)
    if (n->second == it->second) { byName_.erase(n); break; }
  // Copied into the existing object, so the pointer in the id map stays good. Only the name entry
  // is made again, and its key comes from the new name.
  DB_CopyResourceEnt(r, it->second);
  byName_.emplace(std::string(it->second->name, strnlen(it->second->name, sizeof it->second->name)), it->second);
  haveArray_ = false;
  array_ = Value();
  return true;
}

bool ResourceDBCache::Remove(const ResourceDBEnt* r) {
  if (!r || r->entityKind != 10) return false;
  auto it = byId_.find(r->resourceId);
  if (it == byId_.end()) return false;
  // The name entries go before the record is freed, since this loop reads the id through their
  // pointers.
  for (auto n = byName_.begin(); n != byName_.end();)
    if (n->second->resourceId == r->resourceId) n = byName_.erase(n);
    else ++n;
  DB_FreeResourceEnt(it->second);
  byId_.erase(it);
  haveArray_ = false;
  array_ = Value();
  return true;
}

bool ResourceDBCache::IsEmpty() { return byId_.empty(); }

void ResourceDBCache::Clear() {
  haveArray_ = false;
  array_ = Value();
  // Records are freed through the id map alone; the name map points to the same objects, and
  // freeing there too would free them twice.
  for (auto& [id, r] : byId_) DB_FreeResourceEnt(r);
  byId_.clear();
  byName_.clear();
}

bool ResourceDBCache::Reload() {
  Clear();
  std::vector<ResourceDBEnt*> list;
  try {
    // The list itself is thrown away and nothing is filled here: the cache holds afterwards what
    // this call has put into it. True therefore means that the read did not throw, not that there
    // are records.
    DB_GetAllResources(list, false);
  } catch (...) {
    // Whatever ended the read, no half-read cache is served afterwards.
    DB_FreeResourceEntList(list);
    Clear();
    return false;
  }
  DB_FreeResourceEntList(list);
  return true;
}

// Gives one byte block per record, a raw image of the structure, so a reader must use the same
// structure layout. The array is built on the first request and kept until the content changes.
bool ResourceDBCache::GetRecordArray(Value* out) {
  if (!out || byId_.empty()) return false;
  if (!haveArray_) {
    Value a;
    a.vt = VT::Array;
    for (auto& [id, r] : byId_) {
      Value b;
      b.vt = VT::Bytes;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(r);
      b.bytes.assign(p, p + sizeof(ResourceDBEnt));
      a.arr.push_back(std::move(b));
    }
    array_ = std::move(a);
    haveArray_ = true;
  }
  *out = array_;
  return true;
}

// ---- exported state functions -------------------------------------------

extern "C" {

void DB_LoadDataBaseDll(const char* applicationName, bool open) {
  setClientApplicationName(applicationName);
  // A failed open leaves the flag false, so a later call tries again; with a connection open, only
  // the name is set anew.
  if (open && !g.globalOpen) g.globalOpen = openGlobalConnection();
}

void DB_UnLoadDataBaseDll(bool close) {
  // The caches are emptied while the connection is still open, and the cache object itself goes
  // last.
  DB_SetCache(dbCacheClear, dbCacheAll);
  if (close && g.globalOpen) {
    closeGlobalConnection();
    g.globalOpen = false;
  }
  releaseResourceCache();
}

// No operation of this system attaches a design-database control, so the
// control-based functions answer "no control".
int DB_VerifyConnection() { return DB_VerifyConnectionWReconnect(true); }
int DB_VerifyConnectionWReconnect(bool) { return 0; }

int DB_ReopenConnection() {
  int result = 10;
  if (!g.globalOpen && result == 0) g.globalOpen = openGlobalConnection();
  return result;
}

int DB_CloseConnection() {
  if (g.globalOpen) {
    closeGlobalConnection();
    g.globalOpen = false;
  }
  // The answer is that of the control check and says nothing about whether a connection was
  // closed.
  return CheckDesignControl();
}

int DB_StartTransaction() { return CheckDesignControl(); }
int DB_CommitTransaction() { return CheckDesignControl(); }
int DB_RollbackTransaction() { return CheckDesignControl(); }

void DB_GetError(char* message, long* code) {
  if (message) message[0] = 0;
  (void)code;
}

int DB_GetSWFeature(DBSwFeature, bool* supported) {
  if (supported) *supported = false;
  return CheckDesignControl();
}

int DB_GetDatabaseID(int* id) {
  if (id) *id = 0;
  return CheckDesignControl();
}

// Except where a switch-on or switch-off returns a fixed value, the answer is the state of a
// switch, not success: clearing with the general cache off returns false although the clearing was
// done.
bool DB_SetCache(dbCache op, dbEntityCache kind) {
  switch (op) {
    case dbCacheQuery:
      return kind == dbCacheBoardHierarchy || kind == dbCacheBoardFlutes ? g.boardCache : g.generalCache;
    case dbCacheOn:
      // The two board kinds share one switch, and turning either on turns on the general cache
      // too.
      if (kind == dbCacheAll || kind == dbCacheBoardHierarchy || kind == dbCacheBoardFlutes) {
        g.generalCache = g.boardCache = true;
        return true;
      }
      // The range test relies on the numeric values of the enumeration, so renumbering it changes
      // which kinds are accepted here.
      if ((kind >= 1 && kind <= 5) || kind == dbCacheResources) {
        g.generalCache = true;
        return true;
      }
      return g.generalCache;
    case dbCacheOff:
      if (kind == dbCacheAll) {
        DB_SetCache(dbCacheClear, dbCacheAll);
        // Switched off, no cache may outlive the switch: a later switch-on
        // would serve what another program has changed meanwhile.
        clearBoardFamilyCaches();
        clearCompanyTypeCache();
        reloadUserFieldCache(false);
        reloadCharacteristicCache(false);
        dropRoleLists();
        GetResourceCache()->Clear();
        g.generalCache = g.boardCache = false;
        return false;
      }
      // Drops the board switch and leaves the general one. Kinds other than this and "all" change
      // nothing when switched off.
      if (kind == dbCacheBoardHierarchy) {
        clearBoardFamilyCaches();
        g.boardCache = false;
      }
      return g.generalCache;
    case dbCacheClear:
    case dbCacheReload: {
      bool reload = op == dbCacheReload;
      switch (kind) {
        case dbCacheAll:
          ReloadDesignerList(reload);
          ReloadCustomerList(reload);
          reloadUserFieldCache(reload);
          reloadCharacteristicCache(reload);
          reloadCompanyTypeCache(reload);
          boardCacheService(reload);
          fluteCacheReload(reload);
          // A reload makes the resource cache if there is none, while a clear leaves a missing one
          // missing.
          if (reload) GetResourceCache()->Reload();
          else if (g.resources) g.resources->Clear();
          break;
        case dbCacheCustomers:
          // Company types go along with the customers, but clearing company types alone leaves the
          // customers in place.
          ReloadCustomerList(reload);
          reloadCompanyTypeCache(reload);
          break;
        case dbCacheDesigners: ReloadDesignerList(reload); break;
        case dbCacheCompanyTypes: reloadCompanyTypeCache(reload); break;
        case dbCacheBoardHierarchy: boardCacheService(reload); fluteCacheReload(reload); break;
        case dbCacheBoardFlutes: fluteCacheReload(reload); break;
        case dbCacheUserFields: reloadUserFieldCache(reload); break;
        case dbCacheCharacteristics: reloadCharacteristicCache(reload); break;
        case dbCacheResources:
          if (reload) GetResourceCache()->Reload();
          else if (g.resources) g.resources->Clear();
          break;
        default: break;
      }
      return g.generalCache;
    }
    default:
      return g.generalCache;
  }
}

// Keeps a mask bit and a path per entity: value 4 has index 2, so it uses bit 2 and slot 2. The
// pointer a query returns belongs to the table; the caller must not free it, nor use it after that
// entity is set or cleared.
bool DB_SetXMLDb(dbXMLdb op, dbXMLEntities entity, char*& path) {
  int index = xmlIndex(static_cast<uint32_t>(entity));
  switch (op) {
    case dbXMLQuery:
      // The answer is the asked entity's own bit, with its own path.
      path = nullptr;
      if (index < 0 || index > 31 || !(g.xmlMask & (1u << index)) || !g.xmlPaths) return false;
      path = (*g.xmlPaths)[index].data();
      return true;
    case dbXMLSet:
      if (!g.xmlPaths) g.xmlPaths = new std::vector<std::string>(32);
      // An empty path is refused rather than taken as a clear, so a set bit has a path that was
      // not empty when set.
      if (index < 0 || index > 31 || !path || !*path) return false;
      g.xmlMask |= 1u << index;
      (*g.xmlPaths)[index] = path;
      return true;
    case dbXMLClear:
      if (index >= 0 && index <= 31) {
        g.xmlMask &= ~(1u << index);
        if (g.xmlPaths) (*g.xmlPaths)[index].clear();
      }
      // With the last bit gone the table is freed, and the next set builds it anew.
      if (g.xmlMask == 0) {
        delete g.xmlPaths;
        g.xmlPaths = nullptr;
      }
      return true;
    default:
      return true;
  }
}

}  // extern "C"
