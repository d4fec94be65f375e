// Design records kept by the database server: listed, read and written
// with their styles, user-field values, print items and thumbnails.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "db/designobjects.h"

using namespace qbdb;

namespace qbdb {

const char* const kDesignClass = "{7D271C23-BBCA-11D4-BA2D-00105AABC44B}";
const char* const kStyleClass = "{40AE85F2-AEBC-11D5-81CD-0050DA63D684}";
const char* const kFieldValueClass = "{671194F0-AEBC-11D5-81CD-0050DA63D684}";
const char* const kThumbClass = "{22F26EFC-B2C6-11D5-81D0-0050DA63D684}";
const char* const kDesignItemClass = "{9C1D4E8D-34DD-11D5-8192-0050DA63D684}";

IDesign* createDesignObject() {
  IDispatch* d = CreateDispatch(kDesignClass);
  if (!d) throw CDBCException("Design", 201, "dbDesign->CreateDispatch", "");
  return new IDesign(d);
}

}  // namespace qbdb

namespace {

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

template <size_t N>
void copyInto(char (&dest)[N], const std::string& text, size_t capacity) {
  copyTrimmed(dest, text.data(), text.size(), capacity < N ? capacity : N);
}

// The objects of one call: the log-in (the caller's or a verified one made
// here), the connection (the caller's or the call's own) and the design
// object, after Reset, Login and Connection.
struct DesignCall {
  Obj login, conn;
  std::unique_ptr<IDesign> d;

  // The error text is read before anything is released.
  [[noreturn]] void raise(int status, const char* callText) {
    std::string e;
    try {
      e = d->GetErrorText();
    } catch (const AutomationError&) {
    }
    d.reset();
    conn.reset();
    login.reset();
    throw CDBCException("Design", status, callText, e.c_str());
  }

  void putKey(const char* name, int resourceId, int revision) {
    d->SetDesignName(name);
    d->SetResourceID(resourceId);
    d->SetRevision(static_cast<short>(revision));
  }
};

DesignCall openDesign(IDispatch* login, IDispatch* connection) {
  DesignCall c;
  if (login) {
    login->AddRef();
    c.login = Obj(login);
  } else {
    c.login = createVerifiedLogin();
  }
  if (connection) {
    connection->AddRef();
    c.conn = Obj(connection);
  } else {
    c.conn = getOperationConnection();
  }
  c.d.reset(createDesignObject());
  try {
    c.d->Reset();
    c.d->SetLogin(c.login.get());
    if (c.conn) c.d->SetConnection(c.conn.get());
  } catch (const AutomationError& e) {
    throw CDBCException("Design", 4, "CreateObject()", e.what());
  }
  return c;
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

void readDesign(IDesign& o, DesignDBEnt* r, int metric) {
  r->status = 2;
  copyInto(r->name, o.GetDesignName(), 256);
  r->revision = o.GetRevision();
  r->resourceId = o.GetResourceID();
  copyInto(r->resourceText, o.GetResourceName(), 41);
  copyInto(r->description, o.GetDescription(), 81);
  copyInto(r->shortDescription1, o.GetShortDescription1(), 21);
  copyInto(r->shortDescription2, o.GetShortDescription2(), 21);
  copyInto(r->shortDescription3, o.GetShortDescription3(), 21);
  copyInto(r->author, o.GetAuthor(), 41);
  copyInto(r->revisionSummary, o.GetRevisionSummary(), 81);
  double scale = metric ? 1.0 : 25.4;
  r->dimensions[0] = ToFloatField(o.GetLength() / scale);
  r->dimensions[1] = ToFloatField(o.GetWidth() / scale);
  r->dimensions[2] = ToFloatField(o.GetDepth() / scale);
  r->caliper = ToFloatField(o.GetCaliper() / scale);
  r->blankWidth = ToFloatField(o.GetBlankWidth());
  r->blankHeight = ToFloatField(o.GetBlankHeight());
  r->outlineValue = ToFloatField(o.GetBlankArea());
  r->ruleLength = ToFloatField(o.GetRuleLength());
  r->grain = o.GetGrain() == 1 ? 1 : 2;
  r->ownerId = o.GetOwnerID();
  r->ownerPubId = o.GetOwnerIDPub();
  r->customerId = o.GetCustomerID();
  r->customerPubId = o.GetCustomerIDPub();
  r->designerId = o.GetDesignerID();
  r->designerPubId = o.GetDesignerIDPub();
  r->salesId = o.GetSalespersonID();
  r->salesPubId = o.GetSalespersonIDPub();
  r->boardId = o.GetBoardID();
  textOfDate(o.GetRevisionDate(), r->revisionDate, sizeof r->revisionDate);
  textOfDate(o.GetSaveDate(), r->saveDate, sizeof r->saveDate);
}

struct ArrayGuard {
  Value a;
  ~ArrayGuard() {
    for (Value& e : a.arr)
      if (e.d) e.d->Release();
  }
};

// An object array, one element per record in list order: each element a
// new object of the wrapper W, filled from its record; an object that
// cannot be made leaves its element empty, and no half-filled array leaves.
template <class W, class T, class Fill>
Value listArray(const T* head, const char* clsid, const char* module, Fill fill) {
  ArrayGuard g;
  g.a.vt = VT::Array;
  for (const T* r = head; r; r = r->next) {
    IDispatch* d = CreateDispatch(clsid);
    if (d) {
      W w(d);
      try {
        fill(*r, w);
      } catch (const AutomationError&) {
        throw CDBCException(module, 203, "SafeArrayPutElement", "");
      }
      d = w.release();
    }
    g.a.arr.push_back(Value::disp(d));
  }
  Value a = std::move(g.a);
  g.a = Value();
  return a;
}

// Sends an array to the design revision named by the key and stores it.
template <class Put>
void updateWith(DesignCall& c, const char* name, int resourceId, int revision, Put put) {
  c.putKey(name, resourceId, revision);
  put(*c.d);
  int st = c.d->Execute(2);
  if (st != 0) c.raise(st, "designDB->Execute(ACTION_UPDATE)");
}

}  // namespace

extern "C" {

int DB_GetAllDesigns(unsigned char, Value* filter, DesignDBEnt** head) {
  if (head) *head = nullptr;
  DesignCall c = openDesign(nullptr, nullptr);
  if (filter && filter->vt == VT::Array) c.d->SetSearchFilter(*filter);
  int st = c.d->Execute(4);
  if (st == 4 || st == 5) c.raise(st, "designDB->Execute()");
  if (st == 11) return 0;
  int count = c.d->GetCount();
  DesignDBEnt** tail = head;
  for (;;) {
    DesignDBEnt* r;
    DB_NewDesignEnt(&r);
    copyInto(r->name, c.d->GetDesignName(), 256);
    r->revision = c.d->GetRevision();
    r->resourceId = c.d->GetResourceID();
    copyInto(r->resourceText, c.d->GetResourceName(), 41);
    copyInto(r->description, c.d->GetDescription(), 81);
    if (tail) {
      *tail = r;
      tail = &r->next;
    } else {
      DB_FreeDesignEntList(r);
    }
    int n = c.d->Next();
    if (n == 12) break;
    if (n == 4) c.raise(4, "designDB->Execute()");
  }
  return count;
}

void DB_GetDesignEntity(IDispatch* login, int metric, DesignDBEnt* r, bool* found) {
  if (found) *found = false;
  DesignCall c = openDesign(login, nullptr);
  c.putKey(field(r->name).c_str(), r->resourceId, r->revision);
  int st = c.d->Execute(4);
  if (st == 4 || st == 5) c.raise(st, "designDB->Execute()");
  if (st == 11) return;
  readDesign(*c.d, r, metric);
  int id = 0;
  if (DB_GetDatabaseID(&id) == 0) r->databaseId = id;
  c.d->Reset();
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
  DesignCall c = openDesign(nullptr, connection);
  IDesign& o = *c.d;
  c.putKey(field(r->name).c_str(), r->resourceId, r->revision);
  o.SetDescription(field(r->description).c_str());
  o.SetAuthor(field(r->author).c_str());
  // A party goes only with its key id, or always on an update.
  if (update || r->ownerId != 0) {
    o.SetOwnerIDPub(r->ownerPubId);
    o.SetOwnerID(r->ownerId);
  }
  if (update || r->customerId != 0) {
    o.SetCustomerIDPub(r->customerPubId);
    o.SetCustomerID(r->customerId);
  }
  if (update || r->designerId != 0) {
    o.SetDesignerIDPub(r->designerPubId);
    o.SetDesignerID(r->designerId);
  }
  if (update || r->salesId != 0) {
    o.SetSalespersonIDPub(r->salesPubId);
    o.SetSalespersonID(r->salesId);
  }
  if (update || r->boardId != 0) o.SetBoardID(r->boardId);
  o.SetShortDescription1(field(r->shortDescription1).c_str());
  o.SetShortDescription2(field(r->shortDescription2).c_str());
  o.SetShortDescription3(field(r->shortDescription3).c_str());
  o.SetRevisionSummary(field(r->revisionSummary).c_str());
  o.SetLength(r->dimensions[0]);
  o.SetWidth(r->dimensions[1]);
  o.SetDepth(r->dimensions[2]);
  o.SetBlankWidth(r->blankWidth);
  o.SetBlankHeight(r->blankHeight);
  o.SetBlankArea(r->outlineValue);
  o.SetCaliper(r->caliper);
  o.SetGrain(r->grain);
  o.SetRuleLength(r->ruleLength);
  if (haveRev) o.SetRevisionDate(revDate);
  if (haveSave) o.SetSaveDate(saveDate);
  // The caller's record stays in millimetres, as it was sent.
  int st = o.Execute(update ? 2 : 1);
  if (st != 0) c.raise(st, "designDB->Execute()");
}

void DB_GetLatestRev(int* revision, const char* name, int resourceId, bool* found) {
  if (found) *found = false;
  DesignCall c = openDesign(nullptr, nullptr);
  c.d->SetDesignName(name);
  c.d->SetResourceID(resourceId);
  int st = c.d->Execute(4);
  if (st == 4 || st == 5) c.raise(st, "designDB->Execute()");
  if (st == 11) return;
  int count = c.d->GetCount();
  int best = 0;
  for (;;) {
    int r = c.d->GetRevision();
    if (r > best) best = r;
    int n = c.d->Next();
    if (n == 12 || n == 4) break;
  }
  if (revision) *revision = best;
  c.d->Reset();
  if (found) *found = count > 0;
}

void DB_SetDesignStyles(IDispatch* connection, const char* name, int resourceId, int revision,
                        DesignStyleDBEnt* styles) {
  DesignCall c = openDesign(nullptr, connection);
  ArrayGuard g{listArray<IDesignStyle>(styles, kStyleClass, "Design", [](const DesignStyleDBEnt& st, IDesignStyle& o) {
    o.SetKind(2);
    o.SetStyleCode(field(st.code).c_str());
    o.SetStyleName(field(st.name).c_str());
  })};
  updateWith(c, name, resourceId, revision, [&](IDesign& o) { o.SetStyles(g.a); });
}

void DB_SetDesignPrintItems(IDispatch* connection, const char* name, int resourceId, int revision,
                            PrintItemDBEnt* items) {
  if (!items) return;
  DesignCall c = openDesign(nullptr, connection);
  ArrayGuard g{listArray<IDesignPrintItem>(items, kDesignItemClass, "Projects",
                                           [&](const PrintItemDBEnt& p, IDesignPrintItem& o) {
                                             o.Reset();
                                             o.SetDesignName(name);
                                             o.SetResourceID(resourceId);
                                             o.SetRevision(static_cast<short>(revision));
                                             o.SetPrintItemID(static_cast<short>(p.printItemId));
                                             o.SetPrintItemName(field(p.name).c_str());
                                           })};
  updateWith(c, name, resourceId, revision, [&](IDesign& o) { o.SetPrintItems(g.a); });
}

void DB_SetDesignUserFields(IDispatch* connection, const char* name, int resourceId, int revision, int metric,
                            UserFieldDataDBEnt* values, UserFieldDBEnt* definitions) {
  DesignCall c = openDesign(nullptr, connection);
  UserFieldDataDBEnt* copy = nullptr;
  DB_CopyUserFieldDataEntList(values, copy);
  UserFieldDBEnt* own = nullptr;
  if (!definitions) {
    try {
      DB_GetAllUserFields(c.login.get(), 1, &own);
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
        DB_GetUserField(c.login.get(), 1, v->keyId, &one, &found);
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
    ArrayGuard g{listArray<IDesignUserField>(copy, kFieldValueClass, "Design",
                                             [](const UserFieldDataDBEnt& v, IDesignUserField& o) {
                                               o.SetKeyID(static_cast<short>(v.keyId));
                                               o.SetKind(1);
                                               o.SetValue(field(v.value).c_str());
                                             })};
    updateWith(c, name, resourceId, revision, [&](IDesign& o) { o.SetUserFields(g.a); });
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
  DesignCall c = openDesign(login, nullptr);
  c.putKey(name, resourceId, revision);
  ArrayGuard g{c.d->GetThumbnails()};
  const Value& v = g.a;
  if (v.vt == VT::Array && !v.arr.empty() && v.arr[0].vt == VT::Dispatch && v.arr[0].d) {
    v.arr[0].d->AddRef();
    IThumbnail t(v.arr[0].d);
    if (kind) *kind = t.GetKind();
    Value b = t.GetBytes();
    if (b.vt == VT::Bytes && !b.bytes.empty() && size && bytes) {
      *size = static_cast<long>(b.bytes.size());
      *bytes = new unsigned char[b.bytes.size()];
      std::memcpy(*bytes, b.bytes.data(), b.bytes.size());
    }
  }
  c.d->Reset();
}

void DB_SaveDesignThumbnail(IDispatch* connection, const char* name, int resourceId, int revision, short kind,
                            long size, const unsigned char* bytes) {
  if (size < 0 || (size > 0 && !bytes))
    throw CDBCException("Design", 5, "designDB->Execute(ACTION_UPDATE)", "a thumbnail of negative size");
  DesignCall c = openDesign(nullptr, connection);
  IDispatch* d = CreateDispatch(kThumbClass);
  if (!d) return;
  IThumbnail t(d);
  Value b;
  b.vt = VT::Bytes;
  if (size > 0) b.bytes.assign(bytes, bytes + size);
  try {
    t.SetKind(kind);
    t.SetBytes(b);
  } catch (const AutomationError&) {
    throw CDBCException("Design", 203, "SafeArrayPutElement", "");
  }
  ArrayGuard g;
  g.a.vt = VT::Array;
  g.a.arr.push_back(Value::disp(t.release()));
  updateWith(c, name, resourceId, revision, [&](IDesign& o) { o.SetThumbnails(g.a); });
}

void DB_CopyMoveDesingProject(const char* name, int resourceId, int revision, int first, const char* text, int second,
                              short third) {
  DesignCall c = openDesign(nullptr, nullptr);
  c.putKey(name, resourceId, revision);
  int st = c.d->CopyMoveDesingProject(first, text, second, third);
  if (st != 0) c.raise(st, "designDB->CopyMoveDesingProject()");
}

}  // extern "C"
