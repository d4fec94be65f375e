// Resources and servers.
#include <cstring>

#include "db/family.h"

using namespace qbdb;

namespace {

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

void putResource(Obj& o, const ResourceDBEnt* r) {
  o.putI4(1, r->resourceId);
  o.putText(2, field(r->name).c_str());
  o.putText(3, field(r->path).c_str());
  o.putI4(4, r->serverId);
  o.putI2(5, r->firstFlag);
  o.putI2(6, r->secondFlag);
  o.putI2(7, r->thirdFlag);
}

void readResource(Obj& o, ResourceDBEnt* r) {
  r->resourceId = o.getI4(1);
  o.copyText(2, r->name, 41);
  std::string path = o.getText(3);
  CopyTrimmedText(r->path, path, 256);
  std::string server = o.getText(9);
  std::string full = server;
  if (!server.empty() && server.back() != '\\' && server.back() != '/') full += '\\';
  full += path;
  CopyTrimmedText(r->directory, full, 297);
  r->serverId = o.getI4(4);
  r->firstFlag = o.getI4(5);
  r->secondFlag = o.getI4(6);
  r->thirdFlag = o.getI4(7);
  r->server.serverId = r->serverId;
  CopyTrimmedText(r->server.path, server, 41);
  o.copyText(8, r->server.name, 21);
}

void putServer(Obj& o, const ServerDBEnt* s) {
  o.putI4(1, s->serverId);
  o.putText(2, field(s->name).c_str());
  o.putText(3, field(s->path).c_str());
}
void readServer(Obj& o, ServerDBEnt* s) {
  o.copyText(2, s->name, 21);
  o.copyText(3, s->path, 41);
  s->serverId = o.getI4(1);
}

void readResources(Session& s, std::vector<ResourceDBEnt*>& list) {
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "resourceObject->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    ResourceDBEnt* r;
    DB_NewResourceEnt(r);
    readResource(s.obj, r);
    list.push_back(r);
    int n = s.next();
    if (n == 12) break;
    if (n == 4) s.raise(4, "resourceObject->Next()");
  }
}

bool resourceCacheOn() { return generalCacheOn(); }

template <class Put, class Read>
void change(const ObjectKind& k, int action, const char* callText, Put put, Read read) {
  Session s = openSession(k, nullptr);
  put(s.obj);
  if (action == 1) s.obj.putI4(1, 0);
  int st = s.exec(action);
  if (st == 4 || st == 5 || (action != 1 && st == 11)) s.raise(st, callText);
  if (action == 1) read(s.obj);
  s.reset();
}

}  // namespace

void DB_GetAllResources(std::vector<ResourceDBEnt*>& list, IDispatch* login) {
  ResourceDBCache* cache = resourceCacheOn() ? GetResourceCache() : nullptr;
  if (cache && !cache->IsEmpty()) cache->GetAll(list);
  if (!list.empty()) return;
  Session s = openSession(kResourceObj, nullptr, LoginUse::Given, login, false);
  s.obj.putI2(5, 1);
  readResources(s, list);
  s.reset();
  if (cache) cache->Fill(list);
}

void DB_GetAllResources(std::vector<ResourceDBEnt*>& list, bool onlyFlagged) {
  ResourceDBCache* cache = resourceCacheOn() ? GetResourceCache() : nullptr;
  if (cache && !cache->IsEmpty()) {
    std::vector<ResourceDBEnt*> all;
    cache->GetAll(all);
    for (ResourceDBEnt* r : all) {
      if (!onlyFlagged || r->firstFlag) list.push_back(r);
      else DB_FreeResourceEnt(r);
    }
  }
  if (!list.empty()) return;
  Session s = openSession(kResourceObj, nullptr);
  if (onlyFlagged) s.obj.putI2(5, 1);
  readResources(s, list);
  s.reset();
  if (cache && !cache->Fill(list)) cache->Clear();
}

extern "C" {

void DB_GetAllResourcesLogin(std::vector<ResourceDBEnt*>& list, IDispatch* login) { DB_GetAllResources(list, login); }

void DB_AddNewResource(ResourceDBEnt* r) {
  change(kResourceObj, 1, "resourceObject->Execute(ACTION_INSERT)", [&](Obj& o) { putResource(o, r); },
         [&](Obj& o) { readResource(o, r); });
}
void DB_SetResource(ResourceDBEnt* r) {
  change(kResourceObj, 2, "resourceObject->Execute(ACTION_UPDATE)", [&](Obj& o) { putResource(o, r); }, [](Obj&) {});
}
void DB_DeleteResource(ResourceDBEnt* r) {
  change(kResourceObj, 3, "resourceObject->Execute(ACTION_DELETE)", [&](Obj& o) { putResource(o, r); }, [](Obj&) {});
}
void DB_AddNewServer(ServerDBEnt* r) {
  change(kServerObj, 1, "serverObject->Execute(ACTION_INSERT)", [&](Obj& o) { putServer(o, r); },
         [&](Obj& o) { readServer(o, r); });
}
void DB_SetServer(ServerDBEnt* r) {
  change(kServerObj, 2, "serverObject->Execute(ACTION_UPDATE)", [&](Obj& o) { putServer(o, r); }, [](Obj&) {});
}
void DB_DeleteServer(ServerDBEnt* r) {
  change(kServerObj, 3, "serverObject->Execute(ACTION_DELETE)", [&](Obj& o) { putServer(o, r); }, [](Obj&) {});
}

void DB_GetAllResourcesByServerID(int serverId, std::vector<ResourceDBEnt*>& list) {
  Session s = openSession(kResourceObj, nullptr);
  s.obj.putI4(4, serverId);
  readResources(s, list);
  s.reset();
}

void DB_GetAllServers(std::vector<ServerDBEnt*>& list) {
  Session s = openSession(kServerObj, nullptr);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "serverObject->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    ServerDBEnt* r;
    DB_NewServerEnt(r);
    readServer(s.obj, r);
    list.push_back(r);
    int n = s.next();
    if (n == 12) break;
    if (n == 4) s.raise(4, "serverObject->Next()");
  }
  s.reset();
}

unsigned char DB_GetResource(IDispatch* login, ResourceDBEnt* r) {
  ResourceDBCache* cache = resourceCacheOn() ? GetResourceCache() : nullptr;
  if (cache && !cache->IsEmpty()) {
    if (ResourceDBEnt* c = cache->Get(r->resourceId)) {
      DB_CopyResourceEnt(c, r);
      DB_FreeResourceEnt(c);
      return 1;
    }
  }
  Session s = openSession(kResourceObj, nullptr, LoginUse::Given, login);
  s.obj.putI4(1, r->resourceId);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "resourceObject->Execute(ACTION_SELECT)");
  if (st == 11) return 0;
  readResource(s.obj, r);
  s.reset();
  return 1;
}

unsigned char DB_GetServer(ServerDBEnt* r) {
  Session s = openSession(kServerObj, nullptr);
  s.obj.putI4(1, r->serverId);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "serverObject->Execute(ACTION_SELECT)");
  if (st == 11) return 0;
  readServer(s.obj, r);
  s.reset();
  return 1;
}

unsigned char DB_ResourceHasDependents(ResourceDBEnt* r) {
  Session s = openSession(kResourceObj, nullptr);
  putResource(s.obj, r);
  int answer = s.obj.call(20);
  s.reset();
  return static_cast<unsigned char>(answer & 0xFF);
}

long DB_VerifyResource(const char* path, ResourceDBEnt* r, int flag) {
  Session s = openSession(kResourceObj, nullptr);
  ResourceDBCache* cache = resourceCacheOn() ? GetResourceCache() : nullptr;
  Value cached;
  if (cache && !cache->IsEmpty()) cache->GetRecordArray(&cached);
  int32_t result = 0;
  qbdb::method(s.obj.get(), 23, {Value::text(path), Value::i2(flag), cached, Value::i4ref(&result)});
  if (result > 0) {
    readResource(s.obj, r);
    if (cache && !cache->IsEmpty()) {
      ResourceDBEnt* c = cache->Get(result);
      if (!c) cache->Add(r);
      else DB_FreeResourceEnt(c);
    }
  }
  s.reset();
  return result;
}

}  // extern "C"
