// Boards, their media, flutes and the board hierarchy, with their caches.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "db/family.h"
#include "platform/base/codepage.h"

using namespace qbdb;

namespace qbdb {
std::string mediumKey(int paper, int flute) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08x_%08x", static_cast<unsigned>(paper), static_cast<unsigned>(flute));
  return buf;
}
}  // namespace qbdb

namespace {

const float kLen = 25.4f, kWeight = 4882.4277f, kArea = 10.76391f;
const float kLenInv = 0.03937008f, kWeightInv = 0.00020481614f, kAreaInv = 0.09290304f;

enum { kInsert = 1, kUpdate = 2, kDelete = 3, kSelect = 4, kMove = 6, kSelectXml = 13 };

struct ICaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return qb::compareicase(a, b) < 0; }
};

std::map<int, BoardDBEnt*> g_boards;
std::vector<HierarchicalDBEnt*> g_hierarchy;
std::map<int, BoardMediumDBEnt*> g_mediaById;
std::map<std::string, BoardMediumDBEnt*, ICaseLess> g_mediaByKey;
std::map<int, BoardFluteDBEnt*> g_flutes;


template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

// ---- board cache --------------------------------------------------------------

void clearBoards() {
  for (auto& [id, b] : g_boards) DB_FreeBoardEnt(b);
  g_boards.clear();
}
void cacheInsertBoard(const BoardDBEnt* r) {
  if (g_boards.count(r->keyId)) return;
  BoardDBEnt* c;
  DB_NewBoardEnt(c);
  DB_CopyBoardEnt(r, c, 7);
  g_boards[r->keyId] = c;
}
// One board read or made: an empty cache is one not yet filled, and the
// board alone in it would pass for the whole table.
void cacheAddBoard(const BoardDBEnt* r) {
  if (!g_boards.empty()) cacheInsertBoard(r);
}
void cacheReplaceBoard(const BoardDBEnt* r) {
  auto it = g_boards.find(r->keyId);
  if (it != g_boards.end()) DB_CopyBoardEnt(r, it->second, 7);
}
void cacheRemoveBoard(int id) {
  auto it = g_boards.find(id);
  if (it == g_boards.end()) return;
  DB_FreeBoardEnt(it->second);
  g_boards.erase(it);
}
void storeBoards(const std::vector<BoardDBEnt*>& list) {
  clearBoards();
  for (BoardDBEnt* b : list) cacheInsertBoard(b);
}

void freeNode(HierarchicalDBEnt* n) { ::operator delete(n); }
void clearHierarchy() {
  for (HierarchicalDBEnt* n : g_hierarchy) freeNode(n);
  g_hierarchy.clear();
}
HierarchicalDBEnt* copyNode(const HierarchicalDBEnt* n) {
  if (n->hierKind == 1) {
    BoardDBEnt* b;
    DB_NewBoardEnt(b);
    DB_CopyBoardEnt(reinterpret_cast<const BoardDBEnt*>(n), b, 31);
    return &b->header;
  }
  BoardFolderDBEnt* f;
  DB_NewBoardFolderEnt(f);
  DB_CopyBoardFolderEnt(reinterpret_cast<const BoardFolderDBEnt*>(n), f);
  return &f->header;
}

// ---- medium cache -------------------------------------------------------------

void clearMedia() {
  for (auto& [id, m] : g_mediaById) DB_FreeBoardMediumEnt(m);
  g_mediaById.clear();
  g_mediaByKey.clear();
}
void cacheInsertMedium(const BoardMediumDBEnt* r) {
  if (g_mediaById.count(r->identifier)) return;
  BoardMediumDBEnt* c;
  DB_NewBoardMediumEnt(c);
  *c = *r;
  g_mediaById[c->identifier] = c;
  g_mediaByKey[mediumKey(c->paperId, c->fluteId)] = c;
}
void cacheRemoveMedium(int id) {
  auto it = g_mediaById.find(id);
  if (it == g_mediaById.end()) return;
  auto k = g_mediaByKey.find(mediumKey(it->second->paperId, it->second->fluteId));
  if (k != g_mediaByKey.end() && k->second == it->second) g_mediaByKey.erase(k);
  DB_FreeBoardMediumEnt(it->second);
  g_mediaById.erase(it);
}

void clearFlutes() {
  for (auto& [id, f] : g_flutes) DB_FreeBoardFluteEnt(f);
  g_flutes.clear();
}

// ---- transfers ----------------------------------------------------------------

void putBoard(Obj& o, const BoardDBEnt* r) {
  o.putI4(9, r->keyId);
  o.putR8(12, r->caliper); o.putR8(16, r->testValue); o.putR8(17, r->insideLoss); o.putR8(18, r->outsideGain);
  o.putR8(19, r->crrv); o.putR8(25, r->weightPerArea); o.putR8(26, r->costPerArea);
  o.putText(10, field(r->code).c_str()); o.putText(11, field(r->description).c_str());
  o.putText(13, field(r->flute).c_str()); o.putText(15, field(r->test).c_str());
  o.putI4(29, r->layers[0].keyId); o.putI4(30, r->media[0].mediumId); o.putI4(31, r->layers[1].keyId);
  o.putI4(32, r->media[1].mediumId); o.putI4(33, r->layers[2].keyId); o.putI4(34, r->layers[3].keyId);
  o.putI4(35, r->media[2].mediumId); o.putI4(36, r->layers[4].keyId); o.putI4(37, r->media[3].mediumId);
  o.putI4(38, r->layers[5].keyId);
  o.putR8(55, r->weightDouble); o.putR8(56, r->areaDouble);
  o.putR8(39, r->transparency);
  o.putI4(40, r->outsideColour); o.putI4(42, r->outsideSpecular); o.putI4(41, r->outsideAmbient);
  o.putI4(43, r->insideColour); o.putI4(45, r->insideSpecular); o.putI4(44, r->insideAmbient);
  o.putText(46, field(r->outsideImage).c_str()); o.putR8(47, r->outsideImageHeight); o.putI4(48, r->onp);
  o.putText(49, field(r->insideImage).c_str()); o.putR8(50, r->insideImageHeight); o.putI4(51, r->inp);
  o.putText(52, field(r->edgeImage).c_str()); o.putI4(53, r->enp); o.putI4(54, r->wopt);
}

void readBoard(Obj& o, BoardDBEnt* r, bool metric) {
  auto rd = [&](int id, float inv) { double v = o.getR8(id); return ToFloatField(metric ? v : v * inv); };
  r->keyId = o.getI4(9);
  r->caliper = rd(12, kLenInv);
  r->testValue = ToFloatField(o.getR8(16));
  r->insideLoss = rd(17, kLenInv);
  r->outsideGain = rd(18, kLenInv);
  r->crrv = rd(19, kLenInv);
  r->weightPerArea = rd(25, kWeightInv);
  r->costPerArea = rd(26, kAreaInv);
  r->status = 0;
  o.copyText(10, r->code, 26);
  o.copyText(11, r->description, 161);
  o.copyText(13, r->flute, 17);
  o.copyText(15, r->test, 7);
  r->layers[0].keyId = o.getI4(29); r->media[0].mediumId = o.getI4(30); r->layers[1].keyId = o.getI4(31);
  r->media[1].mediumId = o.getI4(32); r->layers[2].keyId = o.getI4(33); r->layers[3].keyId = o.getI4(34);
  r->media[2].mediumId = o.getI4(35); r->layers[4].keyId = o.getI4(36); r->media[3].mediumId = o.getI4(37);
  r->layers[5].keyId = o.getI4(38);
  double w = o.getR8(55), a = o.getR8(56);
  r->weightDouble = metric ? w : w * kWeightInv;
  r->areaDouble = metric ? a : a * kAreaInv;
  r->transparency = ToFloatField(o.getR8(39));
  r->outsideColour = o.getI4(40); r->outsideSpecular = o.getI4(42); r->outsideAmbient = o.getI4(41);
  r->insideColour = o.getI4(43); r->insideSpecular = o.getI4(45); r->insideAmbient = o.getI4(44);
  o.copyText(46, r->outsideImage, 256);
  r->outsideImageHeight = rd(47, kLenInv);
  r->onp = o.getI4(48);
  o.copyText(49, r->insideImage, 256);
  r->insideImageHeight = rd(50, kLenInv);
  r->inp = o.getI4(51);
  o.copyText(52, r->edgeImage, 256);
  r->enp = o.getI4(53);
  r->wopt = o.getI4(54);
}

void putMedium(Obj& o, const BoardMediumDBEnt* m) {
  o.putI4(10, m->identifier);
  o.putI4(9, m->paperId);
  o.putI4(11, m->fluteId);
}
void readMedium(Obj& o, BoardMediumDBEnt* m) {
  m->identifier = o.getI4(10);
  m->fluteId = o.getI4(11);
  m->paperId = o.getI4(9);
}

void putFlute(Obj& o, const BoardFluteDBEnt* f) {
  o.putI4(9, f->identifier);
  o.putR8(11, f->height);
  o.putR8(12, f->pitch);
  o.putR8(13, f->third);
  o.putText(10, field(f->code).c_str());
}
void readFlute(Obj& o, BoardFluteDBEnt* f, bool metric) {
  f->identifier = o.getI4(9);
  auto rd = [&](int id) { double v = o.getR8(id); return ToFloatField(metric ? v : v / 25.4); };
  f->height = rd(11);
  f->pitch = rd(12);
  f->third = rd(13);
  o.copyText(10, f->code, 5);
}

// ---- media --------------------------------------------------------------------

void fillMediumCache(IDispatch* txn) {
  clearMedia();
  std::vector<BoardMediumDBEnt*> list;
  try {
    Session s = openSession(kMediumObj, txn);
    std::string xml;
    int st;
    if (xmlPathFor(dbXMLMedia, xml)) {
      s.setXmlPath(xml.c_str());
      st = s.exec(kSelectXml);
    } else {
      st = s.exec(kSelect);
    }
    if (st == 4 || st == 5) s.raise(st, "mediumObject->Execute(ACTION_SELECT)");
    if (st != 11) {
      for (;;) {
        BoardMediumDBEnt* m;
        DB_NewBoardMediumEnt(m);
        readMedium(s.obj, m);
        list.push_back(m);
        int n = s.next();
        if (n == 12) break;
        if (n == 4) s.raise(4, "mediumObject->Next()");
      }
    }
  } catch (const CDBCException&) {
    DB_FreeBoardMediumEntList(list);
    clearMedia();
    throw;
  }
  for (BoardMediumDBEnt* m : list) cacheInsertMedium(m);
  DB_FreeBoardMediumEntList(list);
}

bool lookupMedium(BoardMediumDBEnt* r, IDispatch* txn) {
  if (boardCacheOn()) {
    if (g_mediaById.empty()) fillMediumCache(txn);
    BoardMediumDBEnt* found = nullptr;
    if (r->identifier) {
      auto it = g_mediaById.find(r->identifier);
      if (it != g_mediaById.end()) found = it->second;
    } else {
      auto it = g_mediaByKey.find(mediumKey(r->paperId, r->fluteId));
      if (it != g_mediaByKey.end()) found = it->second;
    }
    if (found) { *r = *found; return true; }
  }
  Session s = openSession(kMediumObj, txn);
  if (r->identifier) s.obj.putI4(10, r->identifier);
  else { s.obj.putI4(9, r->paperId); s.obj.putI4(11, r->fluteId); }
  int st = s.exec(kSelect);
  if (st == 4 || st == 5) s.raise(st, "mediumObject->Execute(ACTION_SELECT)");
  if (st == 11) return false;
  readMedium(s.obj, r);
  if (boardCacheOn()) cacheInsertMedium(r);
  return true;
}

void insertMedium(BoardMediumDBEnt* r, IDispatch* txn) {
  Session s = openSession(kMediumObj, txn);
  putMedium(s.obj, r);
  s.obj.putI4(10, 0);
  int st = s.exec(kInsert);
  if (st == 4 || st == 5) s.raise(st, "mediumObject->Execute(ACTION_INSERT)");
  readMedium(s.obj, r);
}

bool findOrCreateMedium(IDispatch* txn, BoardMediumDBEnt* r, int paper, int flute) {
  DB_InitBoardMediumEnt(r);
  r->paperId = paper;
  r->fluteId = flute;
  if (lookupMedium(r, txn)) return false;
  insertMedium(r, txn);
  return true;
}

bool mediumHasDependents(IDispatch* txn, const BoardMediumDBEnt* r) {
  Session s = openSession(kMediumObj, txn);
  putMedium(s.obj, r);
  return static_cast<IMedium&>(*s.family).HasDependents() != 0;
}

void deleteMedium(IDispatch* txn, const BoardMediumDBEnt* r) {
  Session s = openSession(kMediumObj, txn);
  putMedium(s.obj, r);
  int st = s.exec(kDelete);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "mediumObject->Execute(ACTION_DELETE)");
}

// Media slots with a paper and a flute but no medium get theirs.
void completeMedia(IDispatch* txn, BoardDBEnt* r, std::vector<BoardMediumDBEnt>& created) {
  for (auto& slot : r->media) {
    if (slot.mediumId != 0 || !slot.paperId || !slot.fluteId) continue;
    BoardMediumDBEnt m;
    bool made = findOrCreateMedium(txn, &m, slot.paperId, slot.fluteId);
    slot.mediumId = m.identifier;
    if (made) created.push_back(m);
  }
}

// ---- hierarchy nodes ----------------------------------------------------------

void putNode(Obj& o, const HierarchicalDBEnt* n) {
  if (n->hierKind == 1) {
    auto* b = reinterpret_cast<const BoardDBEnt*>(n);
    o.putI4(10, b->keyId);
    o.putText(12, field(b->code).c_str());
    o.putText(13, field(b->description).c_str());
  } else {
    auto* f = reinterpret_cast<const BoardFolderDBEnt*>(n);
    o.putI4(11, f->folderId);
    o.putText(14, field(f->folderName).c_str());
  }
  o.putText(16, field(n->description).c_str());
  o.putText(9, field(n->name).c_str());
}

HierarchicalDBEnt* readNode(Obj& o) {
  HierarchicalDBEnt* h;
  if (int id = o.getI4(10)) {
    BoardDBEnt* b;
    DB_NewBoardEnt(b);
    b->keyId = id;
    b->status = 0;
    o.copyText(12, b->code, 26);
    o.copyText(13, b->description, 161);
    b->header.hierKind = 1;
    h = &b->header;
  } else {
    BoardFolderDBEnt* f;
    DB_NewBoardFolderEnt(f);
    f->folderId = o.getI4(11);
    o.copyText(14, f->folderName, 256);
    f->header.hierKind = 2;
    h = &f->header;
  }
  o.copyText(9, h->name, 256);
  o.copyText(16, h->description, 256);
  h->identifier = o.getI4(17);
  return h;
}

void insertNode(IDispatch* txn, HierarchicalDBEnt* n) {
  Session s = openSession(kHierObj, txn);
  putNode(s.obj, n);
  int st = s.exec(kInsert);
  if (st != 0) s.raise(st, "hierBoardObject->Execute(ACTION_INSERT)");
  HierarchicalDBEnt* back = readNode(s.obj);
  if (n->hierKind == 1) {
    DB_CopyBoardEnt(reinterpret_cast<BoardDBEnt*>(back), reinterpret_cast<BoardDBEnt*>(n), 8);
    reinterpret_cast<BoardDBEnt*>(n)->header.hierKind = 1;
  } else {
    DB_CopyBoardFolderEnt(reinterpret_cast<BoardFolderDBEnt*>(back), reinterpret_cast<BoardFolderDBEnt*>(n));
  }
  freeNode(back);
}

void deleteNode(IDispatch* txn, const HierarchicalDBEnt* n) {
  Session s = openSession(kHierObj, txn);
  putNode(s.obj, n);
  int st = s.exec(kDelete);
  if (st != 0) s.raise(st, "hierBoardObject->Execute(ACTION_DELETE)");
}

void fillBoardCache() {
  clearBoards();
  std::vector<BoardDBEnt*> list;
  try {
    DB_GetAllBoards(1, list);
  } catch (const CDBCException&) {
    DB_FreeBoardEntList(list);
    clearBoards();
    throw;
  }
  storeBoards(list);
  DB_FreeBoardEntList(list);
}

long completeBoardNodes(std::vector<HierarchicalDBEnt*>& list, int metric) {
  long count = 0;
  for (HierarchicalDBEnt* n : list) {
    if (n->hierKind != 1) continue;
    auto* b = reinterpret_cast<BoardDBEnt*>(n);
    auto it = g_boards.find(b->keyId);
    if (it != g_boards.end()) DB_CopyBoardEnt(it->second, b, 7);
    if (!metric) DB_ConvBoardEntUnits(b, 0);
    ++count;
  }
  return count;
}

// Runs body inside one transaction; a failure rolls it back and travels on.
template <class F>
void inTransaction(F body) {
  IDispatch* t = DBC_StartTransaction();
  try {
    body(t);
  } catch (const CDBCException&) {
    try { DBC_RollbackTransaction(t); } catch (const CDBCException&) {}
    throw;
  }
  DBC_CommitTransaction(t);
}

}  // namespace

namespace qbdb {

void clearBoardFamilyCaches() {
  clearHierarchy();
  clearBoards();
  clearMedia();
  clearFlutes();
}

int boardCacheService(bool reload) {
  if (!boardCacheOn()) return 0;
  if (g_hierarchy.empty()) return 1;
  clearHierarchy();
  clearBoards();
  clearMedia();
  // The flute reload clears the flute cache itself; emptied here first it
  // would find nothing to reload and leave the flutes uncached.
  if (!reload) {
    clearFlutes();
    return 1;
  }
  bool ok;
  try {
    std::vector<HierarchicalDBEnt*> list;
    long count = 0;
    DB_GetBoardHierarchy(1, list, count);
    DB_FreeBoardHierarchy(list);
    fillMediumCache(nullptr);
    ok = fluteCacheReload(true) != 0;   // catches its own failure
  } catch (const CDBCException&) {
    ok = false;
  }
  if (!ok) clearBoardFamilyCaches();
  return ok ? 1 : 0;
}

int fluteCacheReload(bool reload) {
  if (!boardCacheOn()) return 0;
  if (!g_flutes.empty()) {
    clearFlutes();
    if (reload) {
      std::vector<BoardFluteDBEnt*> list;
      try {
        DB_GetAllBoardFlutes(1, list);
      } catch (const CDBCException&) {
        DB_FreeBoardFluteEntList(list);
        clearFlutes();
        return 0;
      }
      DB_FreeBoardFluteEntList(list);
    }
  }
  return 1;
}

}  // namespace qbdb

extern "C" {

void DB_ConvBoardEntUnits(BoardDBEnt* r, int toMetric) {
  if (!r) return;
  float l = toMetric ? kLen : kLenInv, w = toMetric ? kWeight : kWeightInv, a = toMetric ? kArea : kAreaInv;
  r->caliper *= l; r->insideLoss *= l; r->outsideGain *= l; r->crrv *= l;
  r->outsideImageHeight *= l; r->insideImageHeight *= l;
  r->weightPerArea *= w; r->weightDouble *= w;
  r->costPerArea *= a; r->areaDouble *= a;
}

void DB_GetAllBoards(int metric, std::vector<BoardDBEnt*>& list) {
  Session s = openSession(kBoardObj, nullptr);
  std::string xml;
  int st;
  if (xmlPathFor(dbXMLBoards, xml)) {
    s.setXmlPath(xml.c_str());
    st = s.exec(kSelectXml);
  } else {
    st = s.exec(kSelect);
  }
  if (st == 4 || st == 5) s.raise(st, "boardObject->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    BoardDBEnt* b;
    DB_NewBoardEnt(b);
    readBoard(s.obj, b, metric != 0);
    list.push_back(b);
    int n = s.next();
    if (n == 12) break;
    if (n == 4) s.raise(4, "boardObject->Next()");
  }
}

void DB_GetAllBoardsCache(std::vector<BoardDBEnt*>& list) {
  if (!boardCacheOn()) return DB_GetAllBoards(1, list);
  if (g_boards.empty()) fillBoardCache();
  for (auto& [id, b] : g_boards) {
    BoardDBEnt* c;
    DB_NewBoardEnt(c);
    DB_CopyBoardEnt(b, c, 7);
    list.push_back(c);
  }
}

unsigned char DB_GetBoard(int metric, BoardDBEnt* r) {
  if (boardCacheOn() && !g_boards.empty()) {
    auto it = g_boards.find(r->keyId);
    if (it != g_boards.end()) {
      DB_CopyBoardEnt(it->second, r, 247);
      if (!metric) DB_ConvBoardEntUnits(r, 0);
      return 1;
    }
  }
  Session s = openSession(kBoardObj, nullptr);
  s.obj.putI4(9, r->keyId);
  int st = s.exec(kSelect);
  if (st == 4 || st == 5) s.raise(st, "boardObject->Execute(ACTION_SELECT)");
  if (st == 11) return 0;
  readBoard(s.obj, r, true);
  if (boardCacheOn()) cacheAddBoard(r);
  if (!metric) DB_ConvBoardEntUnits(r, 0);
  return 1;
}

void DB_AddNewBoard(BoardDBEnt* r) {
  std::vector<BoardMediumDBEnt> created;
  try {
    inTransaction([&](IDispatch* t) {
      completeMedia(t, r, created);
      if (boardCacheOn())
        for (auto& m : created) cacheInsertMedium(&m);
      Session s = openSession(kBoardObj, t);
      putBoard(s.obj, r);
      s.obj.putI4(9, 0);
      int st = s.exec(kInsert);
      if (st != 0) s.raise(st, "boardObject->Execute(ACTION_INSERT)");
      readBoard(s.obj, r, true);
      s = Session();
      r->header.hierKind = 1;
      insertNode(t, &r->header);
    });
  } catch (const CDBCException&) {
    for (auto& m : created) cacheRemoveMedium(m.identifier);
    throw;
  }
  if (boardCacheOn()) {
    cacheAddBoard(r);
    clearHierarchy();
  }
}

void DB_SetBoard(BoardDBEnt* r) {
  BoardDBEnt* stored;
  DB_NewBoardEnt(stored);
  stored->keyId = r->keyId;
  std::vector<BoardMediumDBEnt> created, deleted;
  try {
    DB_GetBoard(1, stored);
    inTransaction([&](IDispatch* t) {
      completeMedia(t, r, created);
      std::vector<int> replaced;
      for (int i = 0; i < 4; ++i)
        if (stored->media[i].mediumId && stored->media[i].mediumId != r->media[i].mediumId)
          replaced.push_back(stored->media[i].mediumId);
      {
        Session s = openSession(kBoardObj, t);
        putBoard(s.obj, r);
        int st = s.exec(kUpdate);
        if (st != 0) s.raise(st, "boardObject->Execute(ACTION_UPDATE)");
      }
      for (int id : replaced) {
        BoardMediumDBEnt m;
        DB_InitBoardMediumEnt(&m);
        m.identifier = id;
        if (!lookupMedium(&m, t)) continue;
        if (!mediumHasDependents(t, &m)) {
          deleteMedium(t, &m);
          deleted.push_back(m);
        }
      }
    });
  } catch (const CDBCException&) {
    DB_FreeBoardEnt(stored);
    throw;
  }
  DB_FreeBoardEnt(stored);
  if (boardCacheOn()) {
    cacheReplaceBoard(r);
    for (auto& m : deleted) cacheRemoveMedium(m.identifier);
    for (auto& m : created) cacheInsertMedium(&m);
  }
}

void DB_DeleteBoard(BoardDBEnt* r) {
  std::vector<int> deleted;
  BoardDBEnt* stored;
  DB_NewBoardEnt(stored);
  stored->keyId = r->keyId;
  try {
    // The stored board names the media to look at once it is gone.
    bool found = DB_GetBoard(1, stored) != 0;
    inTransaction([&](IDispatch* t) {
      deleteNode(t, &r->header);
      {
        Session s = openSession(kBoardObj, t);
        putBoard(s.obj, r);
        int st = s.exec(kDelete);
        if (st != 0) s.raise(st, "boardObject->Execute(ACTION_DELETE)");
      }
      if (!found) return;
      for (auto& slot : stored->media) {
        if (!slot.mediumId) continue;
        BoardMediumDBEnt m;
        DB_InitBoardMediumEnt(&m);
        m.identifier = slot.mediumId;
        if (!lookupMedium(&m, t)) continue;
        if (!mediumHasDependents(t, &m)) {
          deleteMedium(t, &m);
          deleted.push_back(m.identifier);
        }
      }
    });
  } catch (const CDBCException&) {
    DB_FreeBoardEnt(stored);
    throw;
  }
  DB_FreeBoardEnt(stored);
  if (boardCacheOn()) {
    cacheRemoveBoard(r->keyId);
    for (int id : deleted) cacheRemoveMedium(id);
    clearHierarchy();
  }
}

void DB_BoardReplaceBoard(BoardDBEnt* r, int newBoardId) {
  Session s = openSession(kBoardObj, nullptr);
  putBoard(s.obj, r);
  int st = static_cast<IBoard&>(*s.family).Replace(newBoardId);
  if (st != 0) s.raise(st, "boardObject->Replace(newBoardID)");
}

short DB_BoardHasDependents(BoardDBEnt* r, std::vector<BoardDBEnt*>& list) {
  short answer;
  {
    Session s = openSession(kBoardObj, nullptr);
    putBoard(s.obj, r);
    answer = static_cast<IBoard&>(*s.family).HasDependents();
  }
  if (answer != 2) return answer;
  // With the caches off nothing keeps them current: read them afresh.
  bool off = !boardCacheOn();
  if (off) { clearMedia(); clearBoards(); }
  if (g_mediaById.empty()) fillMediumCache(nullptr);
  if (g_boards.empty()) fillBoardCache();
  std::set<int> media;
  for (auto& [id, m] : g_mediaById)
    if (m->paperId == r->keyId) media.insert(id);
  for (auto& [id, b] : g_boards) {
    if (!b->layers[0].keyId) continue;
    // L1, M1, L2, M2, L3A, L3B, M3, L4, M4, L5; an empty L3B is passed over.
    struct Step { bool layer; int index; };
    const Step walk[] = {{true, 0}, {false, 0}, {true, 1}, {false, 1}, {true, 2},
                         {true, 3}, {false, 2}, {true, 4}, {false, 3}, {true, 5}};
    bool match = false;
    for (const Step& st : walk) {
      int v = st.layer ? b->layers[st.index].keyId : b->media[st.index].mediumId;
      if (!v) {
        if (st.layer && st.index == 3) continue;
        break;
      }
      if (st.layer ? v == r->keyId : media.count(v) != 0) { match = true; break; }
    }
    if (match) {
      BoardDBEnt* c;
      DB_NewBoardEnt(c);
      DB_CopyBoardEnt(b, c, 31);
      list.push_back(c);
    }
  }
  if (off) { clearMedia(); clearBoards(); }
  return answer;
}

void DB_GetBoardPapers(int metric, BoardDBEnt* r) {
  if (!r) return;
  auto paperInto = [&](int id, char* code, char* desc, float& cal, int32_t& colour) {
    BoardDBEnt* p;
    DB_NewBoardEnt(p);
    p->keyId = id;
    try { DB_GetBoard(metric, p); } catch (...) { DB_FreeBoardEnt(p); throw; }
    std::memcpy(code, p->code, 26);
    code[25] = 0;
    std::memcpy(desc, p->description, 161);
    desc[160] = 0;
    cal = p->caliper;
    colour = p->outsideColour;
    DB_FreeBoardEnt(p);
  };
  for (auto& l : r->layers)
    if (l.keyId) paperInto(l.keyId, l.code, l.description, l.caliper, l.colour);
  for (auto& m : r->media) {
    if (!m.mediumId) continue;
    BoardMediumDBEnt med;
    DB_InitBoardMediumEnt(&med);
    med.identifier = m.mediumId;
    lookupMedium(&med, nullptr);
    m.paperId = med.paperId;
    m.fluteId = med.fluteId;
    paperInto(m.paperId, m.code, m.description, m.caliper, m.colour);
    BoardFluteDBEnt f;
    DB_InitBoardFluteEnt(&f);
    f.identifier = m.fluteId;
    DB_GetBoardFlute(metric, &f);
    std::memcpy(m.flute, f.code, sizeof f.code);
    m.flute[sizeof f.code - 1] = 0;
    m.fluteHeight = f.height;
    m.flutePitch = f.pitch;
  }
}

void DB_SaveBoardXML(const char* file) { saveTableXml(kBoardObj, file); }
void DB_SaveBoardFolderXML(const char* file) { saveTableXml(kFolderObj, file); }
void DB_SaveHierarchicalBoardXML(const char* file) { saveTableXml(kHierObj, file); }
void DB_SaveBoardMediumXML(const char* file) { saveTableXml(kMediumObj, file); }
void DB_SaveBoardFluteXML(const char* file) { saveTableXml(kFluteObj, file); }

// ---- hierarchy ----------------------------------------------------------------

void DB_GetBoardHierarchy(int metric, std::vector<HierarchicalDBEnt*>& list, long& count) {
  count = 0;
  if (boardCacheOn() && !g_hierarchy.empty()) {
    DB_FreeBoardHierarchy(list);
    for (HierarchicalDBEnt* n : g_hierarchy) list.push_back(copyNode(n));
    count = completeBoardNodes(list, metric);
    return;
  }
  if (!list.empty()) return;
  {
    Session s = openSession(kHierObj, nullptr);
    std::string xml;
    int st;
    if (xmlPathFor(dbXMLHierarchy, xml)) {
      s.setXmlPath(xml.c_str());
      st = s.exec(kSelectXml);
    } else {
      st = s.exec(kSelect);
    }
    if (st == 4 || st == 5) s.raise(st, "hierBoardObject->Execute(ACTION_SELECT)");
    if (st != 11) {
      for (;;) {
        list.push_back(readNode(s.obj));
        int n = s.next();
        if (n == 12) break;
        if (n == 4) {
          DB_FreeBoardHierarchy(list);
          s.raise(4, "hierBoardObject->Next()");
        }
      }
    }
  }
  try {
    fillBoardCache();
    count = completeBoardNodes(list, metric);
  } catch (const CDBCException&) {
    clearBoards();
    DB_FreeBoardHierarchy(list);
    count = 0;
    throw;
  }
  if (boardCacheOn()) {
    clearHierarchy();
    for (HierarchicalDBEnt* n : list) {
      // The cache keeps metric values.
      HierarchicalDBEnt* c = copyNode(n);
      if (c->hierKind == 1 && !metric) DB_ConvBoardEntUnits(reinterpret_cast<BoardDBEnt*>(c), 1);
      g_hierarchy.push_back(c);
    }
  } else {
    clearBoards();
  }
}

BoardFolderDBEnt* DB_AddBoardFolderToHierarchy(BoardFolderDBEnt* folder) {
  inTransaction([&](IDispatch* t) {
    {
      Session s = openSession(kFolderObj, t);
      s.obj.putI4(9, folder->folderId);
      s.obj.putText(10, field(folder->folderName).c_str());
      s.obj.putI4(9, 0);
      int st = s.exec(kInsert);
      if (st == 4 || st == 5) s.raise(st, "folderObject->Execute(ACTION_INSERT)");
      folder->folderId = s.obj.getI4(9);
      s.obj.copyText(10, folder->folderName, 256);
    }
    folder->header.hierKind = 2;
    insertNode(t, &folder->header);
  });
  if (boardCacheOn()) clearHierarchy();
  return folder;
}

void DB_SetBoardFolder(BoardFolderDBEnt* folder) {
  Session s = openSession(kFolderObj, nullptr);
  s.obj.putI4(9, folder->folderId);
  s.obj.putText(10, field(folder->folderName).c_str());
  int st = s.exec(kUpdate);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "folderObject->Execute(ACTION_UPDATE)");
  clearHierarchy();
}

void DB_DeleteBoardFolder(BoardFolderDBEnt* folder) {
  inTransaction([&](IDispatch* t) {
    deleteNode(t, &folder->header);
    Session s = openSession(kFolderObj, t);
    s.obj.putI4(9, folder->folderId);
    s.obj.putText(10, field(folder->folderName).c_str());
    int st = s.exec(kDelete);
    if (st == 4 || st == 5) s.raise(st, "folderObject->Execute(ACTION_DELETE)");
  });
  if (boardCacheOn()) clearHierarchy();
}

void DB_MoveToBoardFolder(HierarchicalDBEnt* node, BoardFolderDBEnt* target) {
  {
    Session s = openSession(kHierObj, nullptr);
    putNode(s.obj, node);
    s.obj.putText(16, field(target->header.name).c_str());
    int st = s.exec(kMove);
    if (st != 0) s.raise(st, "hierBoardObject->Execute(ACTION_MOVE)");
    s.obj.copyText(16, node->description, 256);
    s.obj.copyText(9, node->name, 256);
    node->identifier = s.obj.getI4(17);
  }
  if (boardCacheOn()) clearHierarchy();
}

// ---- media ----------------------------------------------------------------------

bool DB_GetBoardMedium(BoardMediumDBEnt* r) { return lookupMedium(r, nullptr); }

// ---- flutes ---------------------------------------------------------------------

void DB_ConvBoardFluteEntUnits(BoardFluteDBEnt* f, int toMetric) {
  if (!f) return;
  double k = toMetric ? 25.4 : 0.03937007874015748;
  f->height = ToFloatField(f->height * k);
  f->pitch = ToFloatField(f->pitch * k);
}

void DB_GetAllBoardFlutes(int metric, std::vector<BoardFluteDBEnt*>& list) {
  if (boardCacheOn() && !g_flutes.empty()) {
    for (auto& [id, f] : g_flutes) {
      BoardFluteDBEnt* c;
      DB_NewBoardFluteEnt(c);
      *c = *f;
      if (!metric) {
        DB_ConvBoardFluteEntUnits(c, 0);
        c->third = ToFloatField(f->third / 25.4);
      }
      list.push_back(c);
    }
  }
  if (!list.empty()) return;
  Session s = openSession(kFluteObj, nullptr, LoginUse::None);
  std::string xml;
  int st;
  if (xmlPathFor(dbXMLFlutes, xml)) {
    s.setXmlPath(xml.c_str());
    st = s.exec(kSelectXml);
  } else {
    st = s.exec(kSelect);
  }
  // A failed selection has no record to read: 5 fails like 4.
  if (st == 4 || st == 5) s.raise(st, "fluteObject->Execute(ACTION_SELECT)");
  // The cache takes the server's metric values as read: scaling the inch
  // values back would leave some of them a rounding step off.
  const bool cacheOn = boardCacheOn();
  std::vector<BoardFluteDBEnt> metricCopies;
  if (st != 11) {
    for (;;) {
      BoardFluteDBEnt* f;
      DB_NewBoardFluteEnt(f);
      readFlute(s.obj, f, metric != 0);
      list.insert(list.begin(), f);
      if (cacheOn) {
        BoardFluteDBEnt m;
        DB_InitBoardFluteEnt(&m);
        readFlute(s.obj, &m, true);
        metricCopies.push_back(m);
      }
      int n = s.next();
      if (n == 12) break;
      if (n == 4 || n == 203) s.raise(n, "fluteObject->Next()");
    }
  }
  if (cacheOn) {
    clearFlutes();
    for (const BoardFluteDBEnt& m : metricCopies) {
      if (g_flutes.count(m.identifier)) continue;
      BoardFluteDBEnt* c;
      DB_NewBoardFluteEnt(c);
      *c = m;
      g_flutes[c->identifier] = c;
    }
  }
}

bool DB_GetBoardFlute(int metric, BoardFluteDBEnt* r) {
  if (boardCacheOn()) {
    if (g_flutes.empty()) {
      std::vector<BoardFluteDBEnt*> tmp;
      try { DB_GetAllBoardFlutes(1, tmp); } catch (...) { DB_FreeBoardFluteEntList(tmp); throw; }
      DB_FreeBoardFluteEntList(tmp);
    }
    auto it = g_flutes.find(r->identifier);
    if (it != g_flutes.end()) {
      *r = *it->second;
      if (!metric) { DB_ConvBoardFluteEntUnits(r, 0); r->third = ToFloatField(it->second->third / 25.4); }
      return true;
    }
  }
  Session s = openSession(kFluteObj, nullptr);
  s.obj.putI4(9, r->identifier);
  int st = s.exec(kSelect);
  if (st == 4 || st == 5) s.raise(st, "fluteObject->Execute(ACTION_SELECT)");
  if (st == 11) return false;
  BoardFluteDBEnt m;
  DB_InitBoardFluteEnt(&m);
  readFlute(s.obj, &m, true);
  if (boardCacheOn() && !g_flutes.empty() && !g_flutes.count(m.identifier)) {
    BoardFluteDBEnt* c;
    DB_NewBoardFluteEnt(c);
    *c = m;
    g_flutes[c->identifier] = c;
  }
  readFlute(s.obj, r, metric != 0);
  return true;
}

void DB_AddNewBoardFlute(BoardFluteDBEnt* r) {
  Session s = openSession(kFluteObj, nullptr);
  putFlute(s.obj, r);
  s.obj.putI4(9, 0);
  int st = s.exec(kInsert);
  if (st == 4 || st == 5) s.raise(st, "fluteObject->Execute(ACTION_INSERT)");
  readFlute(s.obj, r, true);
  // An empty cache is one not yet filled: the new flute alone in it would
  // pass for the whole table.
  if (boardCacheOn() && !g_flutes.empty() && !g_flutes.count(r->identifier)) {
    BoardFluteDBEnt* c;
    DB_NewBoardFluteEnt(c);
    *c = *r;
    g_flutes[c->identifier] = c;
  }
}

void DB_SetBoardFlute(BoardFluteDBEnt* r) {
  Session s = openSession(kFluteObj, nullptr);
  putFlute(s.obj, r);
  int st = s.exec(kUpdate);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "fluteObject->Execute(ACTION_UPDATE)");
  if (boardCacheOn()) {
    auto it = g_flutes.find(r->identifier);
    if (it != g_flutes.end()) DB_CopyBoardFluteEnt(r, it->second);
  }
}

void DB_DeleteBoardFlute(BoardFluteDBEnt* r) {
  Session s = openSession(kFluteObj, nullptr);
  putFlute(s.obj, r);
  int st = s.exec(kDelete);
  if (st == 4 || st == 5) s.raise(st, "fluteObject->Execute(ACTION_DELETE)");
  if (boardCacheOn()) clearFlutes();
}

bool DB_BoardFluteHasDependents(BoardFluteDBEnt* r, std::vector<BoardDBEnt*>& list) {
  int answer;
  {
    Session s = openSession(kFluteObj, nullptr);
    putFlute(s.obj, r);
    answer = static_cast<IFlute&>(*s.family).HasDependents();
  }
  if (!answer) return false;
  bool off = !boardCacheOn();
  if (off) { clearMedia(); clearBoards(); }
  if (g_mediaById.empty()) fillMediumCache(nullptr);
  if (g_boards.empty()) fillBoardCache();
  std::set<int> media;
  for (auto& [id, m] : g_mediaById)
    if (m->fluteId == r->identifier) media.insert(id);
  for (auto& [id, b] : g_boards) {
    if (!b->media[0].mediumId) continue;
    for (auto& slot : b->media) {
      if (!slot.mediumId) break;
      if (media.count(slot.mediumId)) {
        BoardDBEnt* c;
        DB_NewBoardEnt(c);
        DB_CopyBoardEnt(b, c, 31);
        list.push_back(c);
        break;
      }
    }
  }
  if (off) { clearMedia(); clearBoards(); }
  return true;
}

}  // extern "C"
