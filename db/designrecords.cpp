// Design records kept by the database server: listed, read and written
// with their styles, user-field values, print items and thumbnails.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "db/family.h"

using namespace qbdb;

namespace {

const char* const kDesignClass = "{7D271C23-BBCA-11D4-BA2D-00105AABC44B}";
const char* const kStyleClass = "{40AE85F2-AEBC-11D5-81CD-0050DA63D684}";
const char* const kFieldValueClass = "{671194F0-AEBC-11D5-81CD-0050DA63D684}";
const char* const kThumbClass = "{22F26EFC-B2C6-11D5-81D0-0050DA63D684}";
const char* const kDesignItemClass = "{9C1D4E8D-34DD-11D5-8192-0050DA63D684}";

const ObjectKind kDesignObj{kDesignClass, "Design", "dbDesign", 32, 33, 34, 35, 2, 40, 0};

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

Session openDesign(IDispatch* login, IDispatch* connection) {
  Session s = openSession(kDesignObj, connection, login ? LoginUse::Given : LoginUse::Verified, login);
  return s;
}

void putKey(Obj& o, const char* name, int resourceId, int revision) {
  o.putText(3, name ? name : "");
  o.putI4(4, resourceId);
  o.putI2(5, static_cast<int16_t>(revision));
}

// Days of the civil calendar from 1970-01-01.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = static_cast<long long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// An automation date counts days from 1899-12-30.
const double kOleEpoch = 25569.0;

// "y-m-d" as an automation date at midnight; false for a text that is no
// date of the years 100 to 9999.
bool dateOfText(const char* text, double& out) {
  int y = 0, m = 0, d = 0;
  char extra = 0;
  if (std::sscanf(text, "%d-%d-%d%c", &y, &m, &d, &extra) != 3) return false;
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > mdays[m - 1] + (m == 2 && leap)) return false;
  out = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))) + kOleEpoch;
  return true;
}

void textOfDate(double date, char* out, size_t size) {
  out[0] = 0;
  if (date == 0) return;
  int y = -1, m = -1, d = -1;
  if (std::isfinite(date) && date > -657435.0 && date < 2958466.0)
    civilFromDays(static_cast<long long>(std::floor(date - kOleEpoch)), y, m, d);
  std::snprintf(out, size, "%d-%d-%d", y, m, d);
}

void readDesign(Obj& o, DesignDBEnt* r, int metric) {
  r->status = 2;
  o.copyText(3, r->name, 256);
  r->revision = static_cast<int16_t>(o.getI4(5));
  r->resourceId = o.getI4(4);
  o.copyText(36, r->resourceText, 41);
  o.copyText(6, r->description, 81);
  o.copyText(28, r->shortDescription1, 21);
  o.copyText(29, r->shortDescription2, 21);
  o.copyText(30, r->shortDescription3, 21);
  o.copyText(25, r->author, 41);
  o.copyText(31, r->revisionSummary, 81);
  double scale = metric ? 1.0 : 25.4;
  for (int i = 0; i < 3; ++i) r->dimensions[i] = ToFloatField(o.getR8(16 + i) / scale);
  r->caliper = ToFloatField(o.getR8(22) / scale);
  r->blankWidth = ToFloatField(o.getR8(19));
  r->blankHeight = ToFloatField(o.getR8(20));
  r->outlineValue = ToFloatField(o.getR8(21));
  r->ruleLength = ToFloatField(o.getR8(24));
  r->grain = o.getI4(23) == 1 ? 1 : 2;
  r->ownerId = o.getI4(8);
  r->ownerPubId = o.getI4(7);
  r->customerId = o.getI4(11);
  r->customerPubId = o.getI4(10);
  r->designerId = o.getI4(13);
  r->designerPubId = o.getI4(12);
  r->salesId = o.getI4(15);
  r->salesPubId = o.getI4(14);
  r->boardId = o.getI4(9);
  textOfDate(o.getR8(26), r->revisionDate, sizeof r->revisionDate);
  textOfDate(o.getR8(27), r->saveDate, sizeof r->saveDate);
}

struct ArrayGuard {
  Value a;
  ~ArrayGuard() {
    for (Value& e : a.arr)
      if (e.d) e.d->Release();
  }
};

template <class T, class Fill>
Value listArray(const T* head, const char* clsid, const char* module, Fill fill) {
  Value a;
  a.vt = VT::Array;
  for (const T* r = head; r; r = r->next) {
    IDispatch* d = CreateDispatch(clsid);
    if (d) {
      try {
        fill(r, d);
      } catch (const AutomationError&) {
        d->Release();
        for (Value& e : a.arr) if (e.d) e.d->Release();
        throw CDBCException(module, 203, "SafeArrayPutElement", "");
      }
    }
    a.arr.push_back(Value::disp(d));
  }
  return a;
}

void updateWith(IDispatch* connection, const char* name, int resourceId, int revision, int dispid, const Value& a) {
  Session s = openDesign(nullptr, connection);
  putKey(s.obj, name, resourceId, revision);
  s.obj.put(dispid, a);
  int st = s.exec(2);
  if (st != 0) s.raise(st, "designDB->Execute(ACTION_UPDATE)");
}

}  // namespace

extern "C" {

int DB_GetAllDesigns(unsigned char, Value* filter, DesignDBEnt** head) {
  if (head) *head = nullptr;
  Session s = openDesign(nullptr, nullptr);
  if (filter && filter->vt == VT::Array) s.obj.put(1, *filter);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "designDB->Execute()");
  if (st == 11) return 0;
  int count = s.obj.getI4(37);
  DesignDBEnt** tail = head;
  for (;;) {
    DesignDBEnt* r;
    DB_NewDesignEnt(&r);
    s.obj.copyText(3, r->name, 256);
    r->revision = static_cast<int16_t>(s.obj.getI4(5));
    r->resourceId = s.obj.getI4(4);
    s.obj.copyText(36, r->resourceText, 41);
    s.obj.copyText(6, r->description, 81);
    if (tail) {
      *tail = r;
      tail = &r->next;
    } else {
      DB_FreeDesignEntList(r);
    }
    int n = s.next();
    if (n == 12) break;
    if (n == 4) s.raise(4, "designDB->Execute()");
  }
  return count;
}

void DB_GetDesignEntity(IDispatch* login, int metric, DesignDBEnt* r, bool* found) {
  if (found) *found = false;
  Session s = openDesign(login, nullptr);
  putKey(s.obj, field(r->name).c_str(), r->resourceId, r->revision);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "designDB->Execute()");
  if (st == 11) return;
  readDesign(s.obj, r, metric);
  int id = 0;
  if (DB_GetDatabaseID(&id) == 0) r->databaseId = id;
  s.reset();
  if (found) *found = true;
}

void DB_SetDesignEntity(IDispatch* connection, int metric, bool update, DesignDBEnt* r) {
  double revDate = 0, saveDate = 0;
  bool haveRev = r->revisionDate[0] != 0, haveSave = r->saveDate[0] != 0;
  // A date that is no date is refused before anything is sent.
  if ((haveRev && !dateOfText(r->revisionDate, revDate)) || (haveSave && !dateOfText(r->saveDate, saveDate)))
    throw CDBCException("Design", 5, "designDB->Execute()", "the date is not a date of the calendar");
  if (!metric) {
    for (float& d : r->dimensions) d = ToFloatField(d * 25.4);
    r->caliper = ToFloatField(r->caliper * 25.4);
  }
  Session s = openDesign(nullptr, connection);
  putKey(s.obj, field(r->name).c_str(), r->resourceId, r->revision);
  s.obj.putText(6, field(r->description).c_str());
  s.obj.putText(25, field(r->author).c_str());
  struct Party { int pubDispid, idDispid, pub, id; };
  for (Party p : {Party{7, 8, r->ownerPubId, r->ownerId}, Party{10, 11, r->customerPubId, r->customerId},
                  Party{12, 13, r->designerPubId, r->designerId}, Party{14, 15, r->salesPubId, r->salesId}}) {
    if (!update && p.id == 0) continue;
    s.obj.putI4(p.pubDispid, p.pub);
    s.obj.putI4(p.idDispid, p.id);
  }
  if (update || r->boardId != 0) s.obj.putI4(9, r->boardId);
  s.obj.putText(28, field(r->shortDescription1).c_str());
  s.obj.putText(29, field(r->shortDescription2).c_str());
  s.obj.putText(30, field(r->shortDescription3).c_str());
  s.obj.putText(31, field(r->revisionSummary).c_str());
  for (int i = 0; i < 3; ++i) s.obj.putR8(16 + i, r->dimensions[i]);
  s.obj.putR8(19, r->blankWidth);
  s.obj.putR8(20, r->blankHeight);
  s.obj.putR8(21, r->outlineValue);
  s.obj.putR8(22, r->caliper);
  s.obj.putI2(23, r->grain);
  s.obj.putR8(24, r->ruleLength);
  if (haveRev) s.obj.putR8(26, revDate);
  if (haveSave) s.obj.putR8(27, saveDate);
  // The caller's record stays in millimetres, as it was sent.
  int st = s.exec(update ? 2 : 1);
  if (st != 0) s.raise(st, "designDB->Execute()");
}

void DB_GetLatestRev(int* revision, const char* name, int resourceId, bool* found) {
  if (found) *found = false;
  Session s = openDesign(nullptr, nullptr);
  s.obj.putText(3, name ? name : "");
  s.obj.putI4(4, resourceId);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "designDB->Execute()");
  if (st == 11) return;
  int count = s.obj.getI4(37);
  int best = 0;
  for (;;) {
    int r = static_cast<int16_t>(s.obj.getI4(5));
    if (r > best) best = r;
    int n = s.next();
    if (n == 12 || n == 4) break;
  }
  if (revision) *revision = best;
  s.reset();
  if (found) *found = count > 0;
}

void DB_SetDesignStyles(IDispatch* connection, const char* name, int resourceId, int revision,
                        DesignStyleDBEnt* styles) {
  ArrayGuard g{listArray(styles, kStyleClass, "Design", [](const DesignStyleDBEnt* st, IDispatch* d) {
    put(d, 1, Value::i2(2));
    put(d, 2, Value::text(field(st->code)));
    put(d, 3, Value::text(field(st->name)));
  })};
  updateWith(connection, name, resourceId, revision, 43, g.a);
}

void DB_SetDesignPrintItems(IDispatch* connection, const char* name, int resourceId, int revision,
                            PrintItemDBEnt* items) {
  if (!items) return;
  ArrayGuard g{listArray(items, kDesignItemClass, "Projects", [&](const PrintItemDBEnt* p, IDispatch* d) {
    method(d, 6);
    put(d, 1, Value::text(name ? name : ""));
    put(d, 2, Value::i4(resourceId));
    put(d, 3, Value::i2(static_cast<int16_t>(revision)));
    put(d, 4, Value::i2(static_cast<int16_t>(p->printItemId)));
    put(d, 5, Value::text(field(p->name)));
  })};
  updateWith(connection, name, resourceId, revision, 42, g.a);
}

void DB_SetDesignUserFields(IDispatch* connection, const char* name, int resourceId, int revision, int metric,
                            UserFieldDataDBEnt* values, UserFieldDBEnt* definitions) {
  UserFieldDataDBEnt* copy = nullptr;
  DB_CopyUserFieldDataEntList(values, copy);
  UserFieldDBEnt* own = nullptr;
  if (!definitions) {
    try {
      DB_GetAllUserFields(nullptr, 1, &own);
    } catch (const CDBCException&) {
      own = nullptr;
    }
    definitions = own;
  }
  for (UserFieldDataDBEnt* v = copy; v; v = v->next) {
    UserFieldDBEnt* def = nullptr;
    UserFieldDBEnt one;
    if (!DB_FindUserField(definitions, v->keyId, &def)) {
      unsigned char found = 0;
      try {
        DB_GetUserField(nullptr, 1, v->keyId, &one, &found);
      } catch (const CDBCException&) {
        found = 0;
      }
      if (found) def = &one;
    }
    if (!def || def->unitTypeId == 0 || def->factor == 0 || !v->value[0]) continue;
    FormatScaledValue(v->value, v->number, metric ? 1.0 : decimalOfFloat(def->factor), sizeof v->value);
  }
  DB_FreeUserFieldEntList(own);
  try {
    ArrayGuard g{listArray(copy, kFieldValueClass, "Design", [](const UserFieldDataDBEnt* v, IDispatch* d) {
      put(d, 1, Value::i2(static_cast<int16_t>(v->keyId)));
      put(d, 2, Value::i2(1));
      put(d, 3, Value::text(field(v->value)));
    })};
    updateWith(connection, name, resourceId, revision, 44, g.a);
  } catch (...) {
    DB_FreeUserFieldDataEntList(copy);
    throw;
  }
  DB_FreeUserFieldDataEntList(copy);
}

void DB_GetDesignThumbnail(IDispatch* login, const char* name, int resourceId, int revision, long* size,
                           unsigned char** bytes, short* kind) {
  if (size) *size = 0;
  if (bytes) *bytes = nullptr;
  Session s = openDesign(login, nullptr);
  putKey(s.obj, name, resourceId, revision);
  Value v = qbdb::get(s.obj.get(), 45);
  ArrayGuard g{v};
  if (v.vt == VT::Array && !v.arr.empty() && v.arr[0].vt == VT::Dispatch && v.arr[0].d) {
    IDispatch* t = v.arr[0].d;
    if (kind) *kind = static_cast<short>(get(t, 1).asInt());
    Value b = get(t, 2);
    if (b.vt == VT::Bytes && !b.bytes.empty() && size && bytes) {
      *size = static_cast<long>(b.bytes.size());
      *bytes = new unsigned char[b.bytes.size()];
      std::memcpy(*bytes, b.bytes.data(), b.bytes.size());
    }
  }
  s.reset();
}

void DB_SaveDesignThumbnail(IDispatch* connection, const char* name, int resourceId, int revision, short kind,
                            long size, const unsigned char* bytes) {
  if (size < 0 || (size > 0 && !bytes))
    throw CDBCException("Design", 5, "designDB->Execute(ACTION_UPDATE)", "a thumbnail of negative size");
  IDispatch* t = CreateDispatch(kThumbClass);
  if (!t) return;
  Value a;
  a.vt = VT::Array;
  a.arr.push_back(Value::disp(t));
  ArrayGuard g{a};
  Value b;
  b.vt = VT::Bytes;
  if (size > 0) b.bytes.assign(bytes, bytes + size);
  try {
    put(t, 1, Value::i2(kind));
    put(t, 2, b);
  } catch (const AutomationError&) {
    throw CDBCException("Design", 203, "SafeArrayPutElement", "");
  }
  updateWith(connection, name, resourceId, revision, 45, g.a);
}

void DB_CopyMoveDesingProject(const char* name, int resourceId, int revision, int first, const char* text, int second,
                              short third) {
  Session s = openDesign(nullptr, nullptr);
  putKey(s.obj, name, resourceId, revision);
  int st = s.obj.call(47, {Value::i4(first), Value::text(text ? text : ""), Value::i4(second), Value::i2(third)});
  if (st != 0) s.raise(st, "designDB->CopyMoveDesingProject()");
}

}  // extern "C"
