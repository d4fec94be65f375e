// Record families and the record transfer helpers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "db/client.h"
#include "db/dbclient.h"
#include "platform/base/codepage.h"

namespace {

// A fixed set of six characters, independent of the locale. Bytes above 127 may be negative as
// char, which std::isspace does not accept; here they simply count as text, so halves of
// double-byte characters with such values are kept.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text of nothing but blanks gives an empty string: the first loop runs to the end and the
// second has nothing left to do.
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A text field that may lack its terminator is read within its size.
template <size_t N>
std::string field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

// The result is terminated even when the source fills its array. With a size of 4, the
// unterminated bytes ABCD arrive as ABC. Bytes behind the terminator keep their old content. Both
// arrays must have the same size, which the template enforces.
template <size_t N>
void copyField(char (&dst)[N], const char (&src)[N]) {
  size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Equality for record texts: outer blanks are ignored and the inexact comparison is used, so
// padded and unpadded fields agree.
template <size_t N>
bool textEq(const char (&a)[N], const char (&b)[N]) {
  return CompareTrimmedText(field(a), field(b), false) == 0;
}

// One body releases every vector record.
void freeVectorRecord(void* r) { ::operator delete(r); }

// No destructor runs, which suits the plain data records here. Every pointer must come from
// newVector, because operator delete has to be paired with operator new.
template <class T>
void freeVector(std::vector<T*>& v) {
  for (T* p : v) freeVectorRecord(p);
  v.clear();
}

// Returns raw storage with undefined content, so the DB_New functions run the matching DB_Init
// right after it. Running out of memory throws, so the result needs no null check.
template <class T>
T* newVector() { return static_cast<T*>(::operator new(sizeof(T))); }
// Records chained by pointer come from calloc and are released with std::free. They start zeroed
// and the result may be null, so the two allocators must not be mixed.
template <class T>
T* newList() { return static_cast<T*>(std::calloc(1, sizeof(T))); }

}  // namespace

// ---- helpers ----------------------------------------------------------------

namespace qbdb {
// The destination must not overlap the source, because its first byte is cleared before the source
// is read. Size counts source bytes and needs no terminator; capacity includes room for the
// terminator.
void copyTrimmed(char* dest, const char* src, size_t size, size_t capacity) {
  if (!dest || capacity == 0) return;
  dest[0] = 0;
  // Trimmed where it lies: every record read passes its texts through here.
  size_t b = 0, e = size;
  while (b < e && isSpace(src[b])) ++b;
  while (e > b && isSpace(src[e - 1])) --e;
  if (b == e) return;
  size_t len = e - b;
  // A text of capacity - 1 bytes still fits whole. With a capacity of 3, " AB " trims to 2 bytes
  // and is copied as it is, while three bytes go to qb::wholechars with a limit of 2, so that a
  // cut does not split a character.
  size_t n = len < capacity ? len : qb::wholechars(src + b, len, capacity - 1);
  std::memcpy(dest, src + b, n);
  dest[n] = 0;
}
}  // namespace qbdb


// The source is taken by value, so a string built from dest itself still works: its bytes are held
// apart before dest is cleared.
void CopyTrimmedText(char* dest, std::string src, size_t capacity) {
  qbdb::copyTrimmed(dest, src.data(), src.size(), capacity);
}

// Converting a double beyond the float range is undefined, so the value is clamped to the largest
// float first: 1e39 becomes about 3.4e38. Infinities are clamped the same way and NaN becomes 0.
float ToFloatField(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
  if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
  return static_cast<float>(v);
}

// A fixed tolerance, whatever the size of the values: 0.125 equals 0.130 but not 0.135. It is not
// transitive, so don't use it for sorting or as a key. NaN equals nothing, itself included.
bool FloatsEqual(float a, float b) { return std::fabs(static_cast<float>(a - b)) < 0.006f; }

// The result is reduced to -1, 0 or 1, so callers can rely on those values and not only on the
// sign.
int CompareTrimmedText(std::string a, std::string b, bool exact) {
  a = trimmed(a);
  b = trimmed(b);
  int r = exact ? std::strcmp(a.c_str(), b.c_str()) : qb::compareicase(a, b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Null counts as an empty text and therefore equals one made only of blanks.
bool EqualTrimmedText(const char* a, const char* b, bool exact) {
  return CompareTrimmedText(a ? a : "", b ? b : "", exact) == 0;
}

namespace qbdb {
// Finds the shortest decimal that converts back to the same float, so 0.1f gives 0.1 and not
// 0.10000000149. For 16777216 six digits give 16777200 and seven give 16777220, both different
// floats; eight restore it. Nine digits are enough for any finite float.
double decimalOfFloat(float f) {
  if (!std::isfinite(f)) return f;
  char buf[48];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    double d = std::strtod(buf, nullptr);
    if (static_cast<float>(d) == f) return d;
  }
  return f;
}
}  // namespace qbdb

// Divides the leading number of the text by the factor and writes the quotient back: "12.5 mm"
// with 2.5 becomes "5.000000", and what followed the number is gone. A return of 0 can mean a zero
// quotient or an untouched text, so it does not signal failure by itself.
float ScaleValueText(char* text, double factor, size_t capacity) {
  if (!text || capacity == 0) return 0;
  std::string src(text, strnlen(text, capacity - 1));
  char* end = nullptr;
  double v = std::strtod(src.c_str(), &end);
  // A text without a number, or a quotient that does not fit, is left alone.
  if (end == src.c_str() || !std::isfinite(v) || factor == 0 || !std::isfinite(factor)) return 0;
  double q = v / factor;
  if (!std::isfinite(q)) return 0;
  // Large enough for any finite double in this format: up to 309 digits before the point, seven
  // characters after them and a sign.
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%lf", q);
  // The length is tested before the text is touched. "5.000000" has 8 characters, so a capacity of
  // 9 holds it and one of 8 leaves the text as it was.
  if (n < 0 || static_cast<size_t>(n) >= capacity) return 0;
  std::memcpy(text, buf, static_cast<size_t>(n) + 1);
  return static_cast<float>(q);
}

int FormatScaledValue(char* dest, double a, double b, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  int n = std::snprintf(dest, capacity, "%lf", a * b);
  // A number cut short would read as a different number, so the text is emptied instead. 2.5 times
  // 4 gives "10.000000" and returns 9, which needs a capacity of 10.
  if (n < 0 || static_cast<size_t>(n) >= capacity) { dest[0] = 0; return 0; }
  return n;
}

// ---- the exception ----------------------------------------------------------

namespace {
// Cuts like copyTrimmed but keeps outer blanks. Null leaves an empty text, so the exception can be
// built without an object, call or message.
void bounded(char* dst, size_t size, const char* src) {
  dst[0] = 0;
  if (!src || !*src) return;
  size_t len = std::strlen(src);
  size_t n = len < size ? len : qb::wholechars(src, len, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}
}  // namespace

CDBCException::CDBCException(const char* object, int c, const char* callText, const char* msg) {
  bounded(objectName, sizeof objectName, object);
  code = c;
  bounded(call, sizeof call, callText);
  bounded(message, sizeof message, msg);
}

extern "C" {

// ---- boards -----------------------------------------------------------------

static void initHeader(HierarchicalDBEnt* h, int kind) {
  h->name[0] = 0;
  h->description[0] = 0;
  h->identifier = 0;
  h->hierKind = kind;
}

// The zeroing has to come first, since the header, the kind and the -1 defaults are laid over it.
// A zero in a colour is therefore a set value and differs from the initial -1.
void DB_InitBoardEnt(BoardDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  initHeader(&r->header, 1);
  r->entityKind = 6;
  for (auto& l : r->layers) l.colour = -1;
  for (auto& m : r->media) m.colour = -1;
  r->transparency = -1.0f;
  r->outsideColour = r->outsideSpecular = r->outsideAmbient = -1;
  r->insideColour = r->insideSpecular = r->insideAmbient = -1;
  r->onp = r->inp = r->enp = r->wopt = -1;
}
void DB_NewBoardEnt(BoardDBEnt*& r) { r = newVector<BoardDBEnt>(); DB_InitBoardEnt(r); }

// The mask picks groups: 8 the header, 0x10 the kind, 1 the code, texts and figures, 4 the layers,
// media and double totals, 2 the block from transparency on. Groups not asked for keep the
// destination's values. These bits are not the ones DB_CompareBoardEnt uses, where 8 is the
// caliper.
void DB_CopyBoardEnt(const BoardDBEnt* s, BoardDBEnt* d, uint32_t mask) {
  if (!s || !d || s == d) return;
  if (mask & 8) {
    copyField(d->header.name, s->header.name);
    copyField(d->header.description, s->header.description);
    d->header.identifier = s->header.identifier;
    d->header.hierKind = s->header.hierKind;
  }
  if (mask & 0x10) d->entityKind = s->entityKind;
  if (mask & 1) {
    d->keyId = s->keyId;
    d->status = s->status;
    copyField(d->code, s->code);
    copyField(d->description, s->description);
    copyField(d->flute, s->flute);
    copyField(d->test, s->test);
    d->caliper = s->caliper; d->testValue = s->testValue; d->insideLoss = s->insideLoss;
    d->outsideGain = s->outsideGain; d->crrv = s->crrv; d->weightPerArea = s->weightPerArea;
    d->costPerArea = s->costPerArea;
  }
  if (mask & 4) {
    std::memcpy(d->layers, s->layers, sizeof d->layers);
    std::memcpy(d->media, s->media, sizeof d->media);
    d->weightDouble = s->weightDouble;
    d->areaDouble = s->areaDouble;
  }
  if (mask & 2) {
    // Copies everything from transparency up to, but not including, enp in one block. The
    // declaration order matters: a field moved into or out of that range changes what is copied.
    std::memcpy(&d->transparency, &s->transparency,
                offsetof(BoardDBEnt, enp) - offsetof(BoardDBEnt, transparency));
    d->enp = s->enp;
    d->wopt = s->wopt;
  }
}

// The mask goes in as the fields to compare and comes back as those that differ. Asking for 0xB
// when only the code differs returns false with mask 2. The top bit is dropped; any other bit
// without a test here stays set and makes the result false.
bool DB_CompareBoardEnt(const BoardDBEnt* a, const BoardDBEnt* b, uint32_t& mask) {
  mask &= 0x7FFFFFFFu;
  if ((mask & 1) && a->keyId == b->keyId) mask &= ~1u;
  if ((mask & 2) && textEq(a->code, b->code)) mask &= ~2u;
  if ((mask & 4) && textEq(a->description, b->description)) mask &= ~4u;
  if ((mask & 0x10) && textEq(a->flute, b->flute)) mask &= ~0x10u;
  if ((mask & 0x100) && textEq(a->test, b->test)) mask &= ~0x100u;
  // Walks seven consecutive floats starting at caliper, matched by position with the bits below.
  // Both the record's field order and this table must change together.
  const float* fa = &a->caliper;
  const float* fb = &b->caliper;
  const uint32_t bits[7] = {8, 0x200, 0x20, 0x40, 0x80, 0x400, 0x800};
  for (int i = 0; i < 7; ++i)
    if ((mask & bits[i]) && FloatsEqual(fa[i], fb[i])) mask &= ~bits[i];
  return mask == 0;
}

void DB_InitBoardFluteEnt(BoardFluteDBEnt* r) { std::memset(r, 0, sizeof *r); r->entityKind = 8; }
void DB_NewBoardFluteEnt(BoardFluteDBEnt*& r) { r = newVector<BoardFluteDBEnt>(); DB_InitBoardFluteEnt(r); }
void DB_CopyBoardFluteEnt(const BoardFluteDBEnt* s, BoardFluteDBEnt* d) {
  d->identifier = s->identifier;
  copyField(d->code, s->code);
  d->height = s->height; d->pitch = s->pitch; d->third = s->third;
  d->entityKind = s->entityKind;
}

// Boards carry 1 and folders 2 in the header, which tells them apart when both are reached through
// HierarchicalDBEnt pointers.
void DB_InitBoardFolderEnt(BoardFolderDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  initHeader(&r->header, 2);
  r->entityKind = 7;
}
void DB_NewBoardFolderEnt(BoardFolderDBEnt*& r) { r = newVector<BoardFolderDBEnt>(); DB_InitBoardFolderEnt(r); }
void DB_CopyBoardFolderEnt(const BoardFolderDBEnt* s, BoardFolderDBEnt* d) {
  // The initialisation below clears the destination, so copying a record onto itself would lose
  // its content.
  if (s == d) return;
  DB_InitBoardFolderEnt(d);
  d->folderId = s->folderId;
  copyField(d->folderName, s->folderName);
  copyField(d->header.name, s->header.name);
  copyField(d->header.description, s->header.description);
  d->header.identifier = s->header.identifier;
  d->header.hierKind = s->header.hierKind;
  d->entityKind = s->entityKind;
}

void DB_InitBoardMediumEnt(BoardMediumDBEnt* r) { std::memset(r, 0, sizeof *r); r->entityKind = 9; }
void DB_NewBoardMediumEnt(BoardMediumDBEnt*& r) { r = newVector<BoardMediumDBEnt>(); DB_InitBoardMediumEnt(r); }
// Whole-record assignment, so fields added later are copied too. The field-by-field copies in this
// file have to be extended by hand.
void DB_CopyBoardMediumEnt(const BoardMediumDBEnt* s, BoardMediumDBEnt* d) { *d = *s; }

void DB_FreeBoardEnt(BoardDBEnt* r) { freeVectorRecord(r); }
void DB_FreeBoardFluteEnt(BoardFluteDBEnt* r) { freeVectorRecord(r); }
void DB_FreeBoardFolderEnt(BoardFolderDBEnt* r) { freeVectorRecord(r); }
void DB_FreeBoardMediumEnt(BoardMediumDBEnt* r) { freeVectorRecord(r); }
void DB_FreeCompanyEnt(CompanyDBEnt* r) { freeVectorRecord(r); }
void DB_FreeCompanyTypeEnt(CompanyTypeDBEnt* r) { freeVectorRecord(r); }
void DB_FreePersonEnt(PersonDBEnt* r) { freeVectorRecord(r); }
void DB_FreePersonEntList(std::vector<PersonDBEnt*>& list) { freeVector(list); }
void DB_FreeResourceEnt(ResourceDBEnt* r) { freeVectorRecord(r); }
void DB_FreeServerEnt(ServerDBEnt* r) { freeVectorRecord(r); }

void DB_FreeBoardEntList(std::vector<BoardDBEnt*>& l) { freeVector(l); }
void DB_FreeBoardFluteEntList(std::vector<BoardFluteDBEnt*>& l) { freeVector(l); }
void DB_FreeBoardMediumEntList(std::vector<BoardMediumDBEnt*>& l) { freeVector(l); }
void DB_FreeCompanyEntList(std::vector<CompanyDBEnt*>& l) { freeVector(l); }
void DB_FreeCompanyTypeList(std::vector<CompanyTypeDBEnt*>& l) { freeVector(l); }
void DB_FreeResourceEntList(std::vector<ResourceDBEnt*>& l) { freeVector(l); }
void DB_FreeServerEntList(std::vector<ServerDBEnt*>& l) { freeVector(l); }
// The entries are released through header pointers without regard to the record behind them. Each
// pointer must therefore be the very address newVector returned.
void DB_FreeBoardHierarchy(std::vector<HierarchicalDBEnt*>& l) { freeVector(l); }

// ---- records the server fills --------------------------------------------

void DB_InitAutonumEnt(AutonumDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  r->word4 = 1;
  r->word56 = 1;
}
void DB_NewAutonumEnt(AutonumDBEnt*& r) { r = newVector<AutonumDBEnt>(); DB_InitAutonumEnt(r); }
// Copying a record onto itself returns early, since copyField must not be given the same array
// twice.
void DB_CopyAutonumEnt(const AutonumDBEnt* s, AutonumDBEnt* d) {
  if (s == d) return;
  d->word0 = s->word0;
  d->word4 = s->word4;
  d->word8 = s->word8;
  copyField(d->text12, s->text12);
  copyField(d->text33, s->text33);
  d->word56 = s->word56;
}
void DB_FreeAutonumEnt(AutonumDBEnt* r) { freeVectorRecord(r); }
void DB_FreeAutonumEntList(std::vector<AutonumDBEnt*>& l) { freeVector(l); }

void DB_InitBlobEnt(BlobDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  r->word260 = -1;
}
void DB_NewBlobEnt(BlobDBEnt*& r) { r = newVector<BlobDBEnt>(); DB_InitBlobEnt(r); }
void DB_FreeBlobEnt(BlobDBEnt* r) { freeVectorRecord(r); }
void DB_FreeBlobEntList(std::vector<BlobDBEnt*>& l) { freeVector(l); }

void DB_InitCounterEnt(CounterDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewCounterEnt(CounterDBEnt*& r) { r = newVector<CounterDBEnt>(); DB_InitCounterEnt(r); }
void DB_CopyCounterEnt(const CounterDBEnt* s, CounterDBEnt* d) {
  if (s == d) return;
  d->word0 = s->word0;
  copyField(d->text4, s->text4);
  d->word28 = s->word28;
}
void DB_FreeCounterEnt(CounterDBEnt* r) { freeVectorRecord(r); }
void DB_FreeCounterEntList(std::vector<CounterDBEnt*>& l) { freeVector(l); }

// The embedded design is initialised after the zeroing; the other way round its defaults would be
// wiped.
void DB_InitEmbDesignEnt(EmbDesignDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  DB_InitDesignEnt(&r->design);
}
void DB_NewEmbDesignEnt(EmbDesignDBEnt*& r) { r = newVector<EmbDesignDBEnt>(); DB_InitEmbDesignEnt(r); }
void DB_FreeEmbDesignEnt(EmbDesignDBEnt* r) { freeVectorRecord(r); }
void DB_FreeEmbDesignEntList(std::vector<EmbDesignDBEnt*>& l) { freeVector(l); }

void DB_InitDesignStyleTreeEnt(DesignStyleTreeDBEnt* r) { std::memset(r, 0, sizeof *r); }
// calloc already leaves the node zeroed, which is all DB_InitDesignStyleTreeEnt would do. The
// pointer may be null when memory runs out.
void DB_NewDesignStyleTreeEnt(DesignStyleTreeDBEnt** r) { *r = newList<DesignStyleTreeDBEnt>(); }
// Frees the root and all below it, but not the root's own siblings: a subtree can be released
// while the rest of its level stays. The caller must unlink it first.
void DB_FreeDesignStyleTree(DesignStyleTreeDBEnt* root) {
  // A deep tree must not exhaust the stack: the walk keeps its own list of
  // nodes still to free.
  std::vector<DesignStyleTreeDBEnt*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    DesignStyleTreeDBEnt* n = pending.back();
    pending.pop_back();
    // Both links are read before the node is freed. For a root with child A, whose sibling is B,
    // the order is root, A, B.
    if (n->child) pending.push_back(n->child);
    if (n != root && n->next) pending.push_back(n->next);
    std::free(n);
  }
}

void DB_InitRevisionEnt(RevisionDBEnt* r) { std::memset(r, 0, sizeof *r); }

// ---- companies and persons ------------------------------------------------

void DB_InitCompanyEnt(CompanyDBEnt* r) { std::memset(r, 0, sizeof *r); r->fieldMask = 0xFFFF; }
void DB_NewCompanyEnt(CompanyDBEnt*& r) { r = newVector<CompanyDBEnt>(); DB_InitCompanyEnt(r); }
// The destination comes first here, as in the customer, owner, designer and salesperson copies;
// the other record copies take the source first. The field mask is not copied, so the destination
// keeps its own.
void DB_CopyCompanyEnt(CompanyDBEnt* d, const CompanyDBEnt* s) {
  if (d == s) return;
  d->keyId = s->keyId;
  d->pubKey = s->pubKey;
  copyField(d->name, s->name); copyField(d->location, s->location); copyField(d->addr1, s->addr1);
  copyField(d->addr2, s->addr2); copyField(d->city, s->city); copyField(d->state, s->state);
  copyField(d->zip, s->zip); copyField(d->country, s->country); copyField(d->phone, s->phone);
  copyField(d->fax, s->fax); copyField(d->typeCode, s->typeCode); copyField(d->number, s->number);
  d->flags = s->flags;
  copyField(d->typeDescription, s->typeDescription);
}
// Zip, phone, fax and type do not take part. The number counts only if both records have bit 0x100
// in their field mask, which DB_InitCompanyEnt sets; clearing it in one record leaves the number
// out.
bool DB_CompareCompanyEnt(const CompanyDBEnt* a, const CompanyDBEnt* b) {
  if (!textEq(a->name, b->name) || !textEq(a->location, b->location) || !textEq(a->addr1, b->addr1) ||
      !textEq(a->addr2, b->addr2) || !textEq(a->city, b->city) || !textEq(a->state, b->state) ||
      !textEq(a->country, b->country))
    return false;
  if ((a->fieldMask & 0x100) && (b->fieldMask & 0x100)) return textEq(a->number, b->number);
  return true;
}

void DB_InitCustomerEnt(CustomerDBEnt* r) { DB_InitCompanyEnt(&r->company); r->status = 0; r->next = nullptr; }
void DB_InitOwnerEnt(OwnerDBEnt* r) { DB_InitCustomerEnt(r); }
// List records may come back null, hence the test before initialising.
void DB_NewCustomerEnt(CustomerDBEnt** r) { *r = newList<CustomerDBEnt>(); if (*r) DB_InitCustomerEnt(*r); }
void DB_NewOwnerEnt(OwnerDBEnt** r) { DB_NewCustomerEnt(r); }
// A null source leaves a freshly initialised record. The link stays null, so the copy is not tied
// to the source's list and freeing it as a list releases only itself. The two records must differ,
// as the destination is cleared first.
void DB_CopyCustomerEnt(CustomerDBEnt* d, const CustomerDBEnt* s) {
  DB_InitCustomerEnt(d);
  if (!s) return;
  DB_CopyCompanyEnt(&d->company, &s->company);
  d->status = s->status;
  d->next = nullptr;
}
void DB_CopyOwnerEnt(OwnerDBEnt* d, const OwnerDBEnt* s) { DB_CopyCustomerEnt(d, s); }
bool DB_CompareCustomerEnt(const CustomerDBEnt* a, const CustomerDBEnt* b) {
  return DB_CompareCompanyEnt(&a->company, &b->company);
}
bool DB_CompareOwnerEnt(const OwnerDBEnt* a, const OwnerDBEnt* b) { return DB_CompareCustomerEnt(a, b); }
// Location decides only when the names tie. "Acme" in "Boston" against "Acme " in "Austin" ties
// after trimming, and the result is 1.
int DB_SortCustomerEnt(const CustomerDBEnt* a, const CustomerDBEnt* b) {
  int r = CompareTrimmedText(field(a->company.name), field(b->company.name), false);
  return r ? r : CompareTrimmedText(field(a->company.location), field(b->company.location), false);
}
void DB_FreeCustomerEntList(CustomerDBEnt* h) {
  // The link is saved before its record is freed, because it can't be read afterwards. An empty
  // list is simply null.
  while (h) { CustomerDBEnt* n = h->next; std::free(h); h = n; }
}
void DB_FreeOwnerEntList(OwnerDBEnt* h) { DB_FreeCustomerEntList(h); }

void DB_InitPersonEnt(PersonDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewPersonEnt(PersonDBEnt*& r) { r = newVector<PersonDBEnt>(); DB_InitPersonEnt(r); }
// Copies keys and names only. The person's company keys are left alone, so DB_CopyDesignerEnt adds
// them itself.
void DB_CopyPersonEnt(const PersonDBEnt* s, PersonDBEnt* d) {
  d->keyId = s->keyId;
  d->pubKey = s->pubKey;
  copyField(d->lastName, s->lastName); copyField(d->firstName, s->firstName); copyField(d->thirdName, s->thirdName);
}

void DB_InitDesignerEnt(DesignerDBEnt* r) {
  DB_InitPersonEnt(&r->person);
  DB_InitCompanyEnt(&r->company);
  r->status = 0;
  r->next = nullptr;
}
void DB_InitSalespersonEnt(SalesPersonDBEnt* r) { DB_InitDesignerEnt(r); }
void DB_NewDesignerEnt(DesignerDBEnt** r) { *r = newList<DesignerDBEnt>(); if (*r) DB_InitDesignerEnt(*r); }
void DB_NewSalespersonEnt(SalesPersonDBEnt** r) { DB_NewDesignerEnt(r); }
void DB_CopyDesignerEnt(DesignerDBEnt* d, const DesignerDBEnt* s) {
  DB_InitDesignerEnt(d);
  if (!s) return;
  DB_CopyCompanyEnt(&d->company, &s->company);
  DB_CopyPersonEnt(&s->person, &d->person);
  d->person.companyKeyId = s->person.companyKeyId;
  d->person.companyPubKey = s->person.companyPubKey;
  d->status = s->status;
  d->next = nullptr;
}
void DB_CopySalespersonEnt(SalesPersonDBEnt* d, const SalesPersonDBEnt* s) { DB_CopyDesignerEnt(d, s); }
// Names are compared first, then the companies. When the names match, bit 0x400000 is set in the
// second record's field mask and stays set after the call, which is why that parameter is not
// const.
bool DB_CompareDesignerEnt(const DesignerDBEnt* a, DesignerDBEnt* b) {
  if (!textEq(a->person.lastName, b->person.lastName) || !textEq(a->person.firstName, b->person.firstName)) return false;
  b->company.fieldMask |= 0x400000;
  return DB_CompareCompanyEnt(&a->company, &b->company);
}
bool DB_CompareSalespersonEnt(const SalesPersonDBEnt* a, SalesPersonDBEnt* b) { return DB_CompareDesignerEnt(a, b); }
int DB_SortDesignerEnt(const DesignerDBEnt* a, const DesignerDBEnt* b) {
  int r = CompareTrimmedText(field(a->person.lastName), field(b->person.lastName), false);
  return r ? r : CompareTrimmedText(field(a->person.firstName), field(b->person.firstName), false);
}
// The nodes come from calloc through DB_NewDesignerEnt, so they go back with std::free and not
// with the vector helpers.
void DB_FreeDesignerEntList(DesignerDBEnt* h) {
  while (h) { DesignerDBEnt* n = h->next; std::free(h); h = n; }
}
void DB_FreeSalesPersonEntList(SalesPersonDBEnt* h) { DB_FreeDesignerEntList(h); }

void DB_InitCompanyTypeEnt(CompanyTypeDBEnt*& r) { std::memset(r, 0, sizeof *r); }
void DB_NewCompanyTypeEnt(CompanyTypeDBEnt*& r) { r = newVector<CompanyTypeDBEnt>(); DB_InitCompanyTypeEnt(r); }
void DB_CopyCompanyTypeEnt(const CompanyTypeDBEnt* s, CompanyTypeDBEnt* d) {
  copyField(d->code, s->code);
  copyField(d->description, s->description);
}

// The buffer must hold 41 bytes, the size of the description field. The code is compared exactly
// and the first match wins; with no match, or a null code, the text is empty.
void DB_FindCompanyTypeDescr(const char* code, char* out) {
  std::vector<CompanyTypeDBEnt*> list;
  try {
    DB_GetAllCompanyTypes(nullptr, list);
  } catch (...) {
    // A failed query may have added records already. They are freed before the exception goes on,
    // which leaves the output buffer untouched.
    DB_FreeCompanyTypeList(list);
    throw;
  }
  if (out) out[0] = 0;
  for (CompanyTypeDBEnt* t : list)
    if (code && out && std::strncmp(t->code, code, sizeof t->code) == 0) {
      copyField(*reinterpret_cast<char(*)[41]>(out), t->description);
      break;
    }
  DB_FreeCompanyTypeList(list);
}

// ---- resources and servers ------------------------------------------------

void DB_InitServerEnt(ServerDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewServerEnt(ServerDBEnt*& r) { r = newVector<ServerDBEnt>(); DB_InitServerEnt(r); }
void DB_CopyServerEnt(const ServerDBEnt* s, ServerDBEnt* d) {
  d->serverId = s->serverId;
  copyField(d->name, s->name);
  copyField(d->path, s->path);
}

// The three flags start at 1, so a record that is never filled has them on. The embedded server
// follows the overall zeroing.
void DB_InitResourceEnt(ResourceDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  r->entityKind = 10;
  r->secondFlag = r->firstFlag = r->thirdFlag = 1;
  DB_InitServerEnt(&r->server);
}
void DB_NewResourceEnt(ResourceDBEnt*& r) { r = newVector<ResourceDBEnt>(); DB_InitResourceEnt(r); }
void DB_NewResourceEntPtr(ResourceDBEnt** r) { *r = newList<ResourceDBEnt>(); if (*r) DB_InitResourceEnt(*r); }
// The self test comes before the initialisation, which would otherwise clear the source as well.
void DB_CopyResourceEnt(const ResourceDBEnt* s, ResourceDBEnt* d) {
  if (s == d) return;
  DB_InitResourceEnt(d);
  d->entityKind = s->entityKind;
  d->resourceId = s->resourceId;
  copyField(d->name, s->name);
  copyField(d->path, s->path);
  copyField(d->directory, s->directory);
  d->serverId = s->serverId;
  d->firstFlag = s->firstFlag;
  d->secondFlag = s->secondFlag;
  d->thirdFlag = s->thirdFlag;
  DB_CopyServerEnt(&s->server, &d->server);
}
// Clearing the destination only drops its pointers; records it still owns must be released first
// with DB_FreeResourceEntList. The lists must not be the same object. The new records belong to
// the destination.
void DB_CopyResourceEntList(const std::vector<ResourceDBEnt*>& s, std::vector<ResourceDBEnt*>& d) {
  d.clear();
  for (const ResourceDBEnt* r : s) {
    ResourceDBEnt* c;
    DB_NewResourceEnt(c);
    DB_CopyResourceEnt(r, c);
    d.push_back(c);
  }
}
// One agreeing feature is enough, the number or the directory. The directories are compared byte
// for byte, with case and outer blanks counting, unlike textEq.
bool DB_ResourceInList(std::vector<ResourceDBEnt*>& list, const ResourceDBEnt* r) {
  for (const ResourceDBEnt* e : list)
    if (e->resourceId == r->resourceId || field(e->directory) == field(r->directory)) return true;
  return false;
}

}  // extern "C"
