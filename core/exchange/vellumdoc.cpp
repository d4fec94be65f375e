// The Vellum document: the data segment (models, sheets, work planes),
// the layer, symbol, variable and frame segments, symbol references, and
// the queries the import makes (models, layers, variables, design side).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/exchange/vellum.h"

namespace {

bool reading(const io_buf* io) { return io->mode == 'r'; }

// A count read from the file, checked against the bytes left (each element
// takes at least per bytes).
void checkcount(io_buf* io, int32_t n, size_t per) {
  // The extra 1 leaves slack: with 10 bytes left and 4 per element, 3 passes and 4 fails. The test
  // therefore bounds the allocation that follows but does not prove that the elements are there,
  // which is why the callers also look at pastend or at a read result. In recovery mode ioFail
  // unwinds, so callers go on without testing a result.
  if (n < 0 || (per > 0 && static_cast<size_t>(n) > vtlBytesLeft(io) / per + 1))
    ioFail(io, kVtlCorrupt, "SBad data in file");
}

// The class version of the file record decides which fields exist. Every F test below must hold
// alike for reading and writing, because both run through the same code.
int16_t filever(io_buf* io) {
  int v = vtlClassVersion(io, VT_FILE, 15);
  return static_cast<int16_t>(v > 15 ? 15 : v);
}

// Declared early because modelio skips a variable section nested in a model.
void skipvarsection(io_buf* io);

// Moves one model in either direction. A result of -1 means the list ended early; documentbody
// then leaves this model out and keeps the ones already linked.
int modelio(io_buf* io, vtlDocument* doc, vtlModel* m, int F) {
  // The data segment's end marker where a model should begin: the list
  // was cut short.
  if (reading(io) && (vtlBytesLeft(io) < 2 || (io->data[io->pos] == 0xFF && io->data[io->pos + 1] == 0xFF)))
    return -1;
  vtlNameIO(&m->name, io);
  if (F >= 6) {
    // Stays 0 when writing, so a written model announces no variable section of its own even if
    // the one read had it.
    int32_t flag = 0;
    vtlFormat(io, "i", &flag);
    if (flag == 1 && reading(io)) skipvarsection(io);
  }
  if (F >= 10) {
    int32_t count = 0;
    // A freshly allocated model has no planes, so when reading this counts 0 and the count from
    // the file replaces it.
    for (vtlObj* p = m->planes; p != nullptr; p = p->next) ++count;
    vtlFormat(io, "ii", &count, &m->planeindex);
    if (reading(io)) {
      checkcount(io, count, 2);
      vtlObj** tail = &m->planes;
      for (int32_t i = 0; i < count; ++i) {
        int end = 0;
        vtlObj* o = vtlReadObject(io, &end);
        if (end == -1) return -1;
        // Unlike the object list below, where a missing object is skipped, a plane that is absent
        // or of another type counts as corruption.
        if (o == nullptr || o->type != VT_WPLANE) ioFail(io, kVtlCorrupt, "SBad data in file");
        *tail = o;
        tail = &o->next;
      }
    } else {
      for (vtlObj* p = m->planes; p != nullptr; p = p->next) vtlWriteObject(io, p);
    }
  }
  int32_t count = 0;
  for (vtlObj* o = m->objects; o != nullptr; o = o->next) ++count;
  vtlFormat(io, "l", &count);
  if (!reading(io)) {
    for (vtlObj* o = m->objects; o != nullptr; o = o->next) vtlWriteObject(io, o);
    return 0;
  }
  checkcount(io, count, 2);
  vtlObj** tail = &m->objects;
  for (int32_t i = 0; i < count; ++i) {
    int end = 0;
    vtlObj* o = vtlReadObject(io, &end);
    if (end == -1) return -1;
    // An object that could not be read still uses up one turn of the count. The list may end
    // shorter than the file said, and a later write counts the list afresh.
    if (o == nullptr) continue;
    // Cleared before linking so that the list ends here if this turns out to be the last object.
    o->next = nullptr;
    *tail = o;
    tail = &o->next;
  }
  (void)doc;
  return 0;
}

void identity(double* m) {
  // The multiples of 5 (0, 5, 10, 15) are the diagonal of a 4 by 4 matrix stored row after row.
  for (int k = 0; k < 16; ++k) m[k] = k % 5 == 0 ? 1.0 : 0.0;
}

vtlSheetView* newsheetview() {
  auto* v = static_cast<vtlSheetView*>(vtlAlloc(sizeof(vtlSheetView)));
  // The descriptors move just three components of these points, so the fourth has to be set here.
  // Files below version 12 do not hold the points at all and keep these defaults.
  v->p1[3] = v->p2[3] = 1.0;
  for (auto& t : v->xf) identity(t);
  return v;
}

// One pass serves both directions: reading makes a new view for each turn and links it, writing
// walks the existing list with wv. The order of the vtlFormat calls is the layout of the file.
void sheetio(io_buf* io, vtlSheet* s, int F) {
  vtlNameIO(&s->name, io);
  vtlFormat(io, "c4s", &s->raw, s->values);
  int32_t views = 0;
  for (vtlSheetView* v = s->views; v != nullptr; v = v->next) ++views;
  vtlFormat(io, "i", &views);
  if (reading(io)) checkcount(io, views, 8);
  vtlSheetView** tail = &s->views;
  vtlSheetView* wv = s->views;
  for (int32_t i = 0; i < views; ++i) {
    vtlSheetView* v = reading(io) ? newsheetview() : wv;
    vtlNameIO(&v->name, io);
    vtlFormat(io, "4d i", v->r, &v->model);
    if (F >= 2) vtlFormat(io, "i", &v->second);
    if (F >= 12) vtlFormat(io, "s s 3d s 3d d d", &v->s1, &v->s2, v->p1, &v->s3, v->p2, &v->d1, &v->d2);
    vtlFormat(io, "x 2d 3d 3d 3d 16d16d16d16d", &v->x, v->two, v->q[0], v->q[1], v->q[2], v->xf[0], v->xf[1],
              v->xf[2], v->xf[3]);
    if (reading(io)) {
      *tail = v;
      tail = &v->next;
      // Leaves the sheet half filled; documentbody tests pastend right after this call and fails
      // the whole read there.
      if (io->pastend) return;
    } else {
      wv = wv->next;
    }
  }
  vtlFormat(io, "3d ll", s->point, &s->l1, &s->l2);
  // The file holds the scale times 72: 0.5 in memory is 36 in the file. When reading, the product
  // is overwritten by the stored value, and the division below brings it back to memory units;
  // when writing, the division restores what was there.
  double scale = s->scale * 72.0;
  vtlFormat(io, "d 16d 16d", &scale, s->xf1, s->xf2);
  s->scale = scale / 72.0;
  if (F >= 3) vtlFormat(io, "4d d", s->r4, &s->r1);
  if (F >= 11) vtlFormat(io, "3c", s->ccc);
}

vtlSheet* newsheet() {
  auto* s = static_cast<vtlSheet*>(vtlAlloc(sizeof(vtlSheet)));
  // The file supplies three components of the point, so the fourth is set once here.
  s->point[3] = 1.0;
  identity(s->xf1);
  identity(s->xf2);
  return s;
}

// Named frames: a count, then per frame its name field and "s 3d 3d 3d".
void framesbody(io_buf* io, vtlDocument* doc, bool keep) {
  // With keep false the frames are still read, so that the stream ends up behind them, but they
  // are not linked to the document.
  int32_t count = 0;
  for (vtlNamedFrame* f = doc->frames; f != nullptr; f = f->next) ++count;
  vtlFormat(io, "i", &count);
  if (!reading(io)) {
    for (vtlNamedFrame* f = doc->frames; f != nullptr; f = f->next) {
      vtlNameIO(&f->name, io);
      vtlFormat(io, "s 3d 3d 3d", &f->value, f->a, f->b, f->c);
    }
    return;
  }
  checkcount(io, count, 4);
  // New frames go behind those already listed, since both the data segment of a version 8 file and
  // the frame segment can add to this list.
  vtlNamedFrame** tail = &doc->frames;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (int32_t i = 0; i < count; ++i) {
    auto* f = static_cast<vtlNamedFrame*>(vtlAlloc(sizeof(vtlNamedFrame)));
    vtlNameIO(&f->name, io);
    vtlFormat(io, "s 3d 3d 3d", &f->value, f->a, f->b, f->c);
    if (io->pastend) ioFail(io, kVtlCorrupt, "SBad data in file");
    if (keep) {
      *tail = f;
      tail = &f->next;
    }
  }
}

// One variable record: "il" with class index 0 and the body length.
bool varrecord(io_buf* io, char name[257], size_t* end) {
  // Returns false for the "$END" record that closes a section. In either case the record has been
  // entered, so each call must be paired with endvarrecord.
  int32_t ci = 0, stored = 0;
  if (vtlFormat(io, "il", &ci, &stored) < 0) ioFail(io, kVtlCorrupt, "Tfile corrupted in var section");
  if (ci != 0) ioFail(io, kVtlCorrupt, "Tfile corrupted in var section");
  // The stored number is not used directly as a length; vtlRecordLength turns it into one, which
  // is then checked against what is left of the enclosing record.
  const uint32_t len = vtlRecordLength(io, static_cast<uint32_t>(stored));
  if (len > vtlBytesLeft(io)) ioFail(io, kVtlCorrupt, "Tfile corrupted in var section");
  *end = vtlTell(io) + len;
  // Checked before the push: readends has kVtlMaxDepth + 1 slots and the index is raised first, so
  // the highest slot used is kVtlMaxDepth.
  if (io->readdepth >= kVtlMaxDepth) ioFail(io, kVtlCorrupt, "SBad data in file");
  // From here vtlBytesLeft measures to the end of this record, which bounds the counts read inside
  // it.
  io->readends[++io->readdepth] = *end;
  // Goes in as the room for the name and comes back as its length; the buffer has one byte more
  // for the terminator.
  int16_t n = 256;
  vtlFormat(io, "C", &n, name);
  name[n < 256 ? n : 256] = '\0';
  return std::strcmp(name, "$END") != 0;
}

void endvarrecord(io_buf* io, size_t end) {
  --io->readdepth;
  // Whatever the body's reader left over, or took too much of, the next record starts at the
  // recorded end.
  if (vtlTell(io) != end && !vtlSeek(io, end)) ioFail(io, kVtlCorrupt, "TBad seek");
  // An overrun inside one variable is forgiven, as the position is known again after the seek.
  // Left set, the flag would make later checks fail the whole file.
  io->pastend = false;
}

void skipvarsection(io_buf* io) {
  for (;;) {
    char name[257];
    size_t end = 0;
    // The "$END" record is closed like the others before returning, so reading goes on directly
    // behind the section.
    const bool more = varrecord(io, name, &end);
    endvarrecord(io, end);
    if (!more) return;
  }
}

// Writes the closing record on which varrecord reports false; without it the reading loops would
// run on into whatever follows.
void writevarend(io_buf* io) {
  vtlBeginRecord(io, 0);
  int16_t n = 4;
  char end[] = "$END";
  vtlFormat(io, "C", &n, end);
  vtlEndRecord(io, true);
}

// Copies the variables known here into document fields and advances the stream past what it used.
// For other names nothing is read, and vtlVarSegment keeps the whole body as bytes.
void interpret(io_buf* io, vtlDocument* doc, const char* name) {
  if (std::strcmp(name, "$COLORTBL") == 0) {
    int32_t count = 0;
    vtlFormat(io, "i", &count);
    checkcount(io, count, 5);
    for (int32_t i = 0; i < count; ++i) {
      int32_t index = 0;
      char* cname = nullptr;
      int16_t rgb[3] = {0, 0, 0};
      vtlFormat(io, "iS3s", &index, &cname, rgb);
      // The name is read only to get past it.
      vtlFree(cname);
      // Entries with an index outside the sixteen colours are read, to keep the position right,
      // and dropped.
      if (index >= 0 && index < 16)
        for (int k = 0; k < 3; ++k) doc->colours[index][k] = rgb[k];
    }
  } else if (std::strcmp(name, "$PENWEIGHTS") == 0) {
    int32_t count = 0;
    vtlFormat(io, "i", &count);
    // pens has 16 places. With a stored count of 20, sixteen values are taken and the last four
    // stay unread; vtlVarSegment then keeps them as the variable's remaining bytes.
    if (count > 16) count = 16;
    if (count < 0) count = 0;
    vtlFormat(io, "*R", count, doc->pens);
    doc->pencount = count;
  } else if (std::strcmp(name, "$PARAMS") == 0) {
    int16_t count = 0, total = 0;
    vtlFormat(io, "iiss", &doc->param1, &doc->param2, &count, &total);
    vtlParam** tail = &doc->params;
    while (*tail != nullptr) tail = &(*tail)->next;
    // The second condition ends the loop at the end of the record when the count promises more
    // pairs than it holds.
    for (int i = 0; i < count && vtlBytesLeft(io) > 0; ++i) {
      char n[257], v[257];
      // Set again on each turn, because the call below replaces the room with the actual lengths.
      int16_t nl = 256, vl = 256;
      vtlFormat(io, "CC", &nl, n, &vl, v);
      auto* p = static_cast<vtlParam*>(vtlAlloc(sizeof(vtlParam)));
      p->name = vtlStrDup(nullptr, n, static_cast<size_t>(nl));
      p->value = vtlStrDup(nullptr, v, static_cast<size_t>(vl));
      *tail = p;
      tail = &p->next;
    }
  }
}

}  // namespace

// ---- typed values of variables

namespace {
// Past the end of its bytes a variable reads as FF bytes.
int varbyte(vtlVar* v) { return v->pos < v->count ? v->bytes[v->pos++] : (++v->pos, 0xFF); }

// skiplist and varvalue call each other, as a list may hold lists.
vtlDocValue varvalue(vtlVar* v, int hv, int depth);

// A list is a count followed by that many pairs of values. The values are decoded only to move the
// position and are then discarded.
void skiplist(vtlVar* v, int hv, int depth) {
  const int32_t n = vtlReadDocVarInt(v);
  // Lists nest only so deep; a pair takes at least two bytes.
  if (n < 0 || depth > 16) return;
  // A huge count ends as soon as the variable's bytes are used up.
  for (int32_t i = 0; i < n && v->pos < v->count; ++i) {
    varvalue(v, hv, depth + 1);
    varvalue(v, hv, depth + 1);
  }
}

vtlDocValue varvalue(vtlVar* v, int hv, int depth) {
  vtlDocValue d;
  // A value is one type byte and then its data. Past the end the byte reads as FF, which becomes
  // type 8, so a read beyond the data yields an unknown value.
  const int stored = varbyte(v);
  // Type bytes above 8 are folded into 8; the debug line below still shows the byte itself.
  const int t = stored > 8 ? 8 : stored;
  d.type = t;
  switch (t) {
    case 1: d.b = vtlReadDocVarBool(v); break;
    case 2: d.i = vtlReadDocVarInt(v); break;
    case 3: d.r = vtlReadDocVarReal(v); break;
    // Files of header version 5 and later use the longer text form with escapes, earlier ones the
    // short form.
    case 4: case 5: d.t = hv > 4 ? vtlReadDocVarText(v) : vtlReadDocVarShortText(v); break;
    // The contents are not returned. The caller sees only type 7, with the position behind the
    // list.
    case 7: skiplist(v, hv, depth); break;
    case 8: vtlDebug("!!!WARNING!!! Unknown Type: %d\n", stored); break;
    default: break;
  }
  return d;
}
}  // namespace

// Past the end this gives true, since the missing byte reads as FF.
bool vtlReadDocVarBool(vtlVar* v) { return varbyte(v) != 0; }

int32_t vtlReadDocVarInt(vtlVar* v) {
  size_t used = 0;
  // pos may already lie beyond count, because varbyte advances it even without data. Then nothing
  // is available, and the pointer below stays at the start of the bytes instead of running past
  // them.
  const size_t avail = v->pos < v->count ? static_cast<size_t>(v->count - v->pos) : 0;
  const int32_t r = vtlDecodeLong(v->bytes + (avail > 0 ? v->pos : 0), avail, &used);
  v->pos += static_cast<int32_t>(used);
  return r;
}

double vtlReadDocVarReal(vtlVar* v) {
  size_t used = 0;
  const size_t avail = v->pos < v->count ? static_cast<size_t>(v->count - v->pos) : 0;
  const double r = vtlDecodeDouble(v->bytes + (avail > 0 ? v->pos : 0), avail, &used);
  v->pos += static_cast<int32_t>(used);
  return r;
}

// The length is compared with the characters kept, and "@" is not kept. Length 3 over the bytes A,
// @, B, C gives "ABC" and consumes four bytes.
std::string vtlReadDocVarShortText(vtlVar* v) {
  const int n = varbyte(v);
  std::string out;
  while (static_cast<int>(out.size()) < n && v->pos < v->count) {
    const int c = varbyte(v);
    if (c == '@') continue;
    out += static_cast<char>(c);
  }
  return out;
}

std::string vtlReadDocVarText(vtlVar* v) {
  // Noted before the length byte is read: past the end that byte would be FF and look like a long
  // text.
  const bool past = v->pos >= v->count;
  const int n = varbyte(v);
  std::string out;
  if (past || n < 2) return out;
  static const uint8_t table[5] = {0xFF, 0xB0, 0xB1, 0xD8, 0xAD};
  // The length byte is one more than the number of bytes that follow: 4 announces three. A length
  // below 2 is therefore an empty text.
  for (int i = 0; i < n - 1 && v->pos < v->count; ++i) {
    int c = varbyte(v);
    if (c == 0xFF) {
      // FF starts a two-byte code, and the extra ++i charges its second byte to the length. Codes
      // 1 to 5 index the table and 7 to 25 give a capital letter: 7 is 'A' + 7, an "H", and 25 is
      // "Z". Other codes add nothing.
      const int k = varbyte(v);
      ++i;
      if (k >= 1 && k <= 5) c = table[k - 1];
      else if (k >= 7 && k <= 25) c = 'A' + k;
      else continue;
    }
    if (c == 0 || c == 0xFF) continue;
    out += static_cast<char>(c);
  }
  return out;
}

vtlDocValue vtlReadDocVarValue(vtlVar* v, int headerversion) { return varvalue(v, headerversion, 0); }

// Starts at the pair count, so the caller must already have read the type byte of the list.
void vtlSkipDocVarList(vtlVar* v, int headerversion) { skiplist(v, headerversion, 0); }

namespace {
}  // namespace

// ------------------------------------------------------------ name field

void vtlNameIO(char** name, io_buf* io) {
  // From version 10 the name is a text of variable length; before that it fills a fixed field of
  // 64 characters.
  if (vtlClassVersion(io, VT_FILE, 15) >= 10) {
    vtlFormat(io, "S", name);
    return;
  }
  char field[65];
  std::memset(field, 0, sizeof field);
  // Longer names are cut to 64 characters. A name of exactly 64 has no terminator in the file,
  // which is why the buffer has a 65th byte.
  if (!reading(io) && *name != nullptr) std::strncpy(field, *name, 64);
  vtlFormat(io, "*c", 64, field);
  if (reading(io)) {
    field[64] = '\0';
    vtlStrDup(name, field, std::strlen(field));
  }
}

// ------------------------------------------------------------ segments

void vtlLayerSegment(io_buf* io, int phase) {
  vtlDocument* doc = io->doc;
  // The release phases have nothing to do here, because the layers live in the document's pool.
  if (doc == nullptr || (phase != 2 && phase != 3)) return;
  if (phase == 2) {
    const int v = vtlClassVersion(io, VT_LAYRTBL, 1);
    int32_t count = 0;
    vtlFormat(io, "i", &count);
    checkcount(io, count, 3);
    // Room for at least one, so layers is set even when the table is empty.
    doc->layers = static_cast<vtlLayer*>(vtlAlloc(sizeof(vtlLayer) * (count > 0 ? count : 1)));
    for (int32_t i = 0; i < count; ++i) {
      vtlLayer* l = &doc->layers[i];
      // Four byte fields share this number, d lowest, then a, b and c: 0x04030201 gives d 1, a 2,
      // b 3 and c 4. In version 0 tables only d is taken and the others stay zero.
      int32_t attr = 0;
      vtlFormat(io, "Sls", &l->name, &attr, &l->inuse);
      l->d = static_cast<uint8_t>(attr);
      if (v != 0) {
        l->a = static_cast<uint8_t>(attr >> 8);
        l->b = static_cast<uint8_t>(attr >> 16);
        l->c = static_cast<uint8_t>(attr >> 24);
      }
      if (io->headerversion >= 7) vtlFormat(io, "sssd", &l->v[0], &l->v[1], &l->v[2], &l->real);
      doc->layercount = i + 1;
      if (io->pastend) ioFail(io, kVtlCorrupt, "SBad data in file");
    }
    return;
  }
  if (io->headerversion > 2) vtlClassVersion(io, VT_LAYRTBL, 1);
  int32_t count = doc->layercount;
  vtlFormat(io, "i", &count);
  for (int32_t i = 0; i < count; ++i) {
    vtlLayer* l = &doc->layers[i];
    // The reverse of the unpacking above; both must keep the same byte order.
    int32_t attr = l->d | (l->a << 8) | (l->b << 16) | (static_cast<int32_t>(l->c) << 24);
    vtlFormat(io, "Sls", &l->name, &attr, &l->inuse);
    if (io->headerversion >= 7) vtlFormat(io, "sssd", &l->v[0], &l->v[1], &l->v[2], &l->real);
  }
}

void vtlSymbolSegment(io_buf* io, int phase) {
  vtlDocument* doc = io->doc;
  if (doc == nullptr || (phase != 2 && phase != 3)) return;
  if (phase == 2) {
    int32_t count = 0;
    vtlFormat(io, "i", &count);
    // Leaves before the class version is asked for. The writer stops at the same point for an
    // empty table, so both sides agree on the layout.
    if (count == 0) return;
    checkcount(io, count, 2);
    const int v = vtlClassVersion(io, VT_SYMBMAST, 2);
    doc->symbols = static_cast<vtlSymbol*>(vtlAlloc(sizeof(vtlSymbol) * count));
    doc->symbolcap = count;
    for (int32_t i = 0; i < count; ++i) {
      // The file lists the masters last to first: of three, the first one read goes to index 2.
      // The writing loop below runs downwards to match, which keeps the indices held by symbol
      // references valid.
      vtlSymbol* s = &doc->symbols[count - 1 - i];
      // Defaults for the older layouts, which hold neither flags nor a base point.
      s->flags = 1;
      s->base[3] = 1.0;
      if (v == 0) vtlFormat(io, "SG", &s->name, &s->objects);
      else if (v == 1) vtlFormat(io, "SGl", &s->name, &s->objects, &s->value);
      else vtlFormat(io, "SGl3d.s", &s->name, &s->objects, &s->value, s->base, 1, &s->flags);
      if (io->pastend) ioFail(io, kVtlCorrupt, "SBad data in file");
    }
    doc->symbolcount = count;
    return;
  }
  // A trial pass over all symbols with output switched off: the descriptors run but no bytes are
  // produced. The former setting is put back before the count is written.
  const bool was = io->output;
  io->output = false;
  for (int32_t i = 0; i < doc->symbolcount; ++i) vtlFormat(io, "SG", &doc->symbols[i].name, &doc->symbols[i].objects);
  io->output = was;
  int32_t count = doc->symbolcount;
  vtlFormat(io, "i", &count);
  if (count == 0) return;
  const int v = vtlClassVersion(io, VT_SYMBMAST, 2);
  for (int32_t i = count - 1; i >= 0; --i) {
    vtlSymbol* s = &doc->symbols[i];
    if (v == 0) vtlFormat(io, "SG", &s->name, &s->objects);
    else if (v == 1) vtlFormat(io, "SGl", &s->name, &s->objects, &s->value);
    else vtlFormat(io, "SGl3d.s", &s->name, &s->objects, &s->value, s->base, 1, &s->flags);
  }
}

void vtlVarSegment(io_buf* io, int phase) {
  vtlDocument* doc = io->doc;
  if (doc == nullptr || (phase != 2 && phase != 3)) return;
  if (phase == 2) {
    vtlVar** tail = &doc->vars;
    for (;;) {
      char name[257];
      size_t end = 0;
      if (!varrecord(io, name, &end)) {
        // The end record was entered as well and must be left before returning.
        endvarrecord(io, end);
        return;
      }
      // This style is kept in its own field and not in the variable list, so vtlFindVar does not
      // find it; the writer puts it out separately, ahead of the list.
      if (std::strcmp(name, "$CHSTYLE") == 0) {
        vtlOpenScope(io);
        doc->chstyle = vtlReadRef(io);
        vtlCloseScope(io);
      } else {
        interpret(io, doc, name);
        auto* v = static_cast<vtlVar*>(vtlAlloc(sizeof(vtlVar)));
        std::snprintf(v->name, sizeof v->name, "%s", name);
        // Interpreting may have run past the record, so the start is held at its end. What lies
        // between is kept raw: a variable read completely leaves a count of 0, an unknown one its
        // whole body.
        const size_t at = vtlTell(io) < end ? vtlTell(io) : end;
        v->count = static_cast<int32_t>(end - at);
        // The additional byte gives even an empty variable a block of its own.
        v->bytes = static_cast<uint8_t*>(vtlAlloc(static_cast<size_t>(v->count) + 1));
        if (v->count > 0) std::memcpy(v->bytes, io->data + at, static_cast<size_t>(v->count));
        // The bytes were copied straight from the file image, which does not move the stream.
        vtlSeek(io, end);
        *tail = v;
        tail = &v->next;
      }
      endvarrecord(io, end);
    }
  }
  // Opens a record and writes its name; the caller adds the body and must close it with
  // vtlEndRecord.
  auto begin = [&](const char* name) {
    vtlBeginRecord(io, 0);
    char buf[257];
    std::snprintf(buf, sizeof buf, "%s", name);
    auto n = static_cast<int16_t>(std::strlen(buf));
    vtlFormat(io, "C", &n, buf);
  };
  if (doc->chstyle != nullptr) {
    begin("$CHSTYLE");
    vtlOpenScope(io);
    vtlWriteRef(io, doc->chstyle);
    vtlCloseScope(io);
    vtlEndRecord(io, true);
  }
  // The values the reader interpreted come first, then the bytes it left.
  for (vtlVar* v = doc->vars; v != nullptr; v = v->next) {
    // Pens, parameters and colours are written only when a variable of that name is in the list.
    // Filling the document fields alone puts nothing into the file.
    begin(v->name);
    if (std::strcmp(v->name, "$PENWEIGHTS") == 0) {
      int32_t count = doc->pencount < 0 ? 0 : doc->pencount > 16 ? 16 : doc->pencount;
      vtlFormat(io, "i", &count);
      vtlFormat(io, "*R", count, doc->pens);
    } else if (std::strcmp(v->name, "$PARAMS") == 0) {
      int16_t count = 0, total = 0;
      // Both numbers stand before the pairs, so the list is walked twice. total adds the text
      // lengths without terminators: name "A" with value "12" counts 3.
      for (vtlParam* p = doc->params; p != nullptr; p = p->next) {
        ++count;
        total = static_cast<int16_t>(total + (p->name != nullptr ? std::strlen(p->name) : 0) +
                                     (p->value != nullptr ? std::strlen(p->value) : 0));
      }
      vtlFormat(io, "iiss", &doc->param1, &doc->param2, &count, &total);
      for (vtlParam* p = doc->params; p != nullptr; p = p->next) {
        char n[257], val[257];
        std::snprintf(n, sizeof n, "%s", p->name != nullptr ? p->name : "");
        std::snprintf(val, sizeof val, "%s", p->value != nullptr ? p->value : "");
        auto nl = static_cast<int16_t>(std::strlen(n)), vl = static_cast<int16_t>(std::strlen(val));
        vtlFormat(io, "CC", &nl, n, &vl, val);
      }
    } else if (std::strcmp(v->name, "$COLORTBL") == 0) {
      // The reader keeps only the sixteen colours: writing the bytes it
      // left alone would lose the table.
      int32_t count = 16;
      vtlFormat(io, "i", &count);
      for (int32_t i = 0; i < 16; ++i) {
        // The reader freed the colour names, so none can be written back.
        char* empty = nullptr;
        vtlFormat(io, "iS3s", &i, &empty, doc->colours[i]);
      }
    }
    // Follows directly on the interpreted part, completing the body as it was split when read.
    vtlFormat(io, "*c", v->count, v->bytes);
    vtlEndRecord(io, true);
  }
  writevarend(io);
}

void vtlFrameSegment(io_buf* io, int phase) {
  if (phase != 2 && phase != 3) return;
  // Without a document the segment is still read through, into this throwaway one and with keep
  // false.
  vtlDocument none{};
  vtlDocument* doc = io->doc != nullptr ? io->doc : &none;
  // A number ahead of the frame count: dropped when reading, written as 0.
  int32_t ignored = 0;
  vtlFormat(io, "i", &ignored);
  framesbody(io, doc, io->doc != nullptr);
}

int vtlSymbFormatIO(io_buf* io, void* first, int count) {
  vtlDocument* doc = io->doc;
  auto* refs = static_cast<vtlSymbRef*>(first);
  const int v = vtlClassVersion(io, VT_STYLE, io->headerversion >= 2 ? 2 : 1);
  for (int k = 0; k < count; ++k) {
    vtlSymbRef* r = &refs[k];
    if (reading(io)) {
      char* name = nullptr;
      // The older layout has no index; -1 then leads to the search by name.
      int32_t n = 0, index = -1;
      if (v > 0) vtlFormat(io, "Sii", &name, &n, &index);
      else vtlFormat(io, "Si", &name, &n);
      r->master = -1;
      if (doc != nullptr) {
        // An index within the table is taken without comparing names. The search below runs only
        // when this gave nothing, and its first match wins.
        if (v > 0 && index >= 0 && index < doc->symbolcount) r->master = index;
        for (int i = 0; r->master < 0 && i < doc->symbolcount; ++i)
          if (name != nullptr && doc->symbols[i].name != nullptr && std::strcmp(doc->symbols[i].name, name) == 0)
            r->master = i;
        if (r->master < 0) {
          if (v == 0) vtlAlert("WSymbol not found: ^0", name);
          if (doc->symbolcount >= doc->symbolcap) {
            // Capacity goes from 0 to 8 and then doubles. Growing moves the whole table, so a
            // vtlSymbol pointer held across this call goes stale; references therefore hold an
            // index.
            const int cap = doc->symbolcap == 0 ? 8 : doc->symbolcap * 2;
            auto* grown = static_cast<vtlSymbol*>(vtlAlloc(sizeof(vtlSymbol) * cap));
            if (doc->symbolcount > 0) std::memcpy(grown, doc->symbols, sizeof(vtlSymbol) * doc->symbolcount);
            vtlFree(doc->symbols);
            doc->symbols = grown;
            doc->symbolcap = cap;
          }
          // A reference to an unknown symbol adds an entry with the name but no objects, so master
          // is a valid index afterwards whenever there is a document.
          vtlSymbol* s = &doc->symbols[doc->symbolcount];
          s->name = name;
          s->flags = 1;
          // The new symbol now owns the text; clearing the pointer keeps the vtlFree below from
          // releasing it.
          name = nullptr;
          r->master = doc->symbolcount++;
        }
      } else {
        vtlDebug("[symbFormatIO] symb==0");
      }
      vtlFree(name);
      // Each pair takes at least two bytes, so larger counts are refused before anything is
      // allocated. This reports -1 to the caller instead of going through ioFail.
      if (n < 0 || static_cast<size_t>(n) > vtlBytesLeft(io) / 2) return -1;
      r->count = n;
      r->names = static_cast<char**>(vtlAlloc(sizeof(char*) * (n > 0 ? n : 1)));
      r->values = static_cast<double*>(vtlAlloc(sizeof(double) * (n > 0 ? n : 1)));
      for (int32_t i = 0; i < n; ++i) vtlFormat(io, "Sd", &r->names[i], &r->values[i]);
      if (io->pastend) return -1;
    } else {
      // A master outside the table is written with a null name.
      char* name = doc != nullptr && r->master >= 0 && r->master < doc->symbolcount ? doc->symbols[r->master].name
                                                                                  : nullptr;
      int32_t n = r->count, index = r->master;
      if (v > 0) vtlFormat(io, "Sii", &name, &n, &index);
      else vtlFormat(io, "Si", &name, &n);
      for (int32_t i = 0; i < n; ++i) vtlFormat(io, "Sd", &r->names[i], &r->values[i]);
    }
  }
  return 0;
}

// ------------------------------------------------------------ document

vtlDocument* vtlNewDocument() {
  // The document itself comes from the pool current at the call, not from its own. Callers make
  // doc->pool current before filling it and release the two separately.
  auto* doc = static_cast<vtlDocument*>(vtlAlloc(sizeof(vtlDocument)));
  vtlPoolInit(&doc->pool);
  return doc;
}

namespace {

int documentbody(io_buf* io, vtlDocument* doc) {
  const int F = filever(io);
  doc->fileversion = static_cast<int16_t>(F);
  doc->headerversion = io->headerversion;
  vtlNameIO(&doc->name, io);
  if (F >= 14) {
    for (auto& lead : doc->lead) {
      if (reading(io)) {
        int end = 0;
        lead = vtlReadObject(io, &end);
      } else {
        // The layout has two lead objects in fixed places, so an absent one is written as an empty
        // record.
        if (lead == nullptr) lead = vtlNewObject(VT_REGDATA);
        vtlWriteObject(io, lead);
      }
    }
  }
  if (F >= 4) vtlFormat(io, "ssss", &doc->values[0], &doc->values[1], &doc->values[2], &doc->values[3]);
  if (F >= 5) {
    // Before version 15 there is exactly one block and no count. Writing such a version puts out
    // the first block only, however many the document has.
    int32_t blocks = F >= 15 ? doc->blockcount : 1;
    if (F >= 15) vtlFormat(io, "i", &blocks);
    if (reading(io)) {
      checkcount(io, blocks, 1);
      doc->blocks = static_cast<vtlDocument::block*>(vtlAlloc(sizeof(vtlDocument::block) * (blocks > 0 ? blocks : 1)));
      doc->blockcount = blocks;
    } else if (doc->blocks == nullptr) {
      // The zeroed element is a block of length 0, which the fixed single block of older versions
      // needs.
      doc->blocks = static_cast<vtlDocument::block*>(vtlAlloc(sizeof(vtlDocument::block)));
    }
    for (int32_t i = 0; i < blocks; ++i) {
      vtlDocument::block* b = &doc->blocks[i];
      vtlFormat(io, "i", &b->length);
      if (reading(io)) {
        if (b->length < 0 || static_cast<size_t>(b->length) > vtlBytesLeft(io))
          ioFail(io, kVtlCorrupt, "SBad data in file");
        b->bytes = static_cast<uint8_t*>(vtlAlloc(static_cast<size_t>(b->length) + 1));
      }
      vtlFormat(io, "*c", b->length, b->bytes);
    }
  }
  if (F >= 1) {
    int32_t count = 0;
    for (vtlObj* p = doc->planes; p != nullptr; p = p->next) ++count;
    vtlFormat(io, "i", &count);
    if (reading(io)) {
      checkcount(io, count, 8);
      vtlObj** tail = &doc->planes;
      for (int32_t i = 0; i < count; ++i) {
        // These planes are stored as bare bodies without an object record. When reading, the nodes
        // are therefore made first, and the loop below then fills them with the same call that
        // writes them.
        vtlObj* p = vtlNewObject(VT_WPLANE);
        *tail = p;
        tail = &p->next;
      }
    }
    for (vtlObj* p = doc->planes; p != nullptr; p = p->next) {
      vtlTypeInfoOf(VT_WPLANE)->io(p, io);
      if (io->pastend) ioFail(io, kVtlCorrupt, "SBad data in file");
    }
  }
  if (F == 8 && reading(io)) framesbody(io, doc, true);
  if (F >= 13) vtlFormat(io, "l", &doc->value13);
  // Models.
  const bool scope = io->headerversion >= 5;
  // The models share one reference scope, so it is opened around the whole list and must be closed
  // on the early return too.
  if (scope) vtlOpenScope(io);
  int32_t models = 0;
  for (vtlModel* m = doc->models; m != nullptr; m = m->next) ++models;
  vtlFormat(io, "i", &models);
  if (reading(io)) checkcount(io, models, 2);
  vtlModel** tail = &doc->models;
  vtlModel* wm = doc->models;
  for (int32_t i = 0; i < models; ++i) {
    vtlModel* m = reading(io) ? static_cast<vtlModel*>(vtlAlloc(sizeof(vtlModel))) : wm;
    if (modelio(io, doc, m, F) != 0) {
      vtlAlert("SUnexpected EOF", nullptr);
      // A list cut short is not a failure here: the models already linked stay, the sheets and the
      // colour table are not read, and the flag tells the caller that the document is partial.
      doc->truncated = true;
      if (scope) vtlCloseScope(io);
      return 0;
    }
    if (reading(io)) {
      *tail = m;
      tail = &m->next;
    } else {
      wm = wm->next;
    }
  }
  if (scope) vtlCloseScope(io);
  int32_t sheets = 0;
  for (vtlSheet* s = doc->sheets; s != nullptr; s = s->next) ++sheets;
  vtlFormat(io, "i", &sheets);
  if (reading(io)) checkcount(io, sheets, 8);
  vtlSheet** stail = &doc->sheets;
  vtlSheet* ws = doc->sheets;
  for (int32_t i = 0; i < sheets; ++i) {
    vtlSheet* s = reading(io) ? newsheet() : ws;
    sheetio(io, s, F);
    // Also catches the early return of sheetio, before the incomplete sheet is linked.
    if (io->pastend) ioFail(io, kVtlCorrupt, "SBad data in file");
    if (reading(io)) {
      *stail = s;
      stail = &s->next;
    } else {
      ws = ws->next;
    }
  }
  if (F >= 12) {
    vtlClassVersion(io, VT_COLORTAB, 4);
    int32_t count = doc->colourtabcount;
    vtlFormat(io, "i", &count);
    if (reading(io)) {
      // The smallest entry is one byte for each of the five numbers and 16 for the name, 21 in
      // all.
      checkcount(io, count, 21);
      doc->colourtab = static_cast<vtlColourEntry*>(vtlAlloc(sizeof(vtlColourEntry) * (count > 0 ? count : 1)));
      doc->hascolourtab = true;
    }
    for (int32_t i = 0; i < count; ++i) {
      vtlColourEntry* c = &doc->colourtab[i];
      vtlFormat(io, "ll3s16c", &c->a, &c->b, c->rgb, c->name);
      if (reading(io)) {
        // Raised entry by entry, so the count does not run ahead of what was filled when the loop
        // breaks off. vtlDocumentIO then fails the read on pastend.
        doc->colourtabcount = i + 1;
        if (io->pastend) break;
      }
    }
  }
  return 0;
}

}  // namespace

// Without writeio the file is opened for reading; with it the given stream is used, and closed
// here as well.
int vtlDocumentIO(vtlDocument* doc, const char* path, io_buf* writeio) {
  io_buf* io = writeio;
  try {
    if (io == nullptr) {
      const int st = ioOpen(&io, path, path != nullptr ? static_cast<int>(std::strlen(path)) : 0, kVtlRead, 0, true,
                            doc);
      if (st != 0) return st;
    }
    documentbody(io, doc);
    if (reading(io) && io->pastend) ioFail(io, kVtlCorrupt, "SBad data in file");
    return ioClose(io);
  } catch (const vtlFailure& f) {
    // Failures raised by ioFail anywhere below arrive here, so callers get a status and no
    // exception of this type.
    return f.status;
  }
}

vtlDocument* vtlReadDocument(const char* path, int* status) {
  vtlDocument* doc = vtlNewDocument();
  // Everything the read allocates must land in the document's pool, which is freed as a whole on
  // failure. As vtlDocumentIO turns vtlFailure into a status, the old pool is put back in that
  // case too.
  vtlPool* old = vtlSetCurrentPool(&doc->pool);
  const int st = vtlDocumentIO(doc, path);
  vtlSetCurrentPool(old);
  if (status != nullptr) *status = st;
  if (st != 0) {
    vtlFreePool(&doc->pool);
    vtlFree(doc);
    return nullptr;
  }
  return doc;
}

void vtlReleaseDocument(vtlDocument* doc) {
  if (doc == nullptr) return;
  // The pool goes first, because its head lies inside the document block freed next.
  vtlFreePool(&doc->pool);
  vtlFree(doc);
}

int vtlWriteDocument(vtlDocument* doc, const char* path, int headerversion) {
  io_buf* io = nullptr;
  try {
    const int st = ioOpen(&io, path, static_cast<int>(std::strlen(path)), kVtlWrite, headerversion, true, doc);
    if (st != 0) return st;
    // Has to happen before documentbody asks for the version, as that decides which fields are
    // written. 0 leaves the version from ioOpen in place.
    if (doc->filever != 0) {
      const int ci = vtlClassIndex(io, VT_FILE);
      io->classes[ci].version = doc->filever;
    }
    return vtlDocumentIO(doc, path, io);
  } catch (const vtlFailure& f) {
    return f.status;
  }
}

// ------------------------------------------------------------ queries

vtlModel* vtlFindModel(vtlDocument* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return nullptr;
  for (vtlModel* m = doc->models; m != nullptr; m = m->next)
    if (m->name != nullptr && std::strcmp(m->name, name) == 0) return m;
  return nullptr;
}

int vtlFindLayer(vtlDocument* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return -1;
  for (int i = 0; i < doc->layercount; ++i)
    if (doc->layers[i].name != nullptr && std::strcmp(doc->layers[i].name, name) == 0) return i;
  return -1;
}

vtlVar* vtlFindVar(vtlDocument* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return nullptr;
  for (vtlVar* v = doc->vars; v != nullptr; v = v->next) {
    if (std::strcmp(v->name, name) == 0) {
      // Each lookup rewinds the variable, so a read in progress on it loses its place when the
      // same name is looked up again.
      v->pos = 0;
      return v;
    }
  }
  return nullptr;
}

int vtlDocVarInt(vtlDocument* doc, const char* name) {
  vtlVar* v = vtlFindVar(doc, name);
  // -1 stands for a missing variable and for one that is neither boolean nor integer; a stored -1
  // cannot be told apart from these.
  if (v == nullptr) return -1;
  const vtlDocValue d = vtlReadDocVarValue(v, doc->headerversion);
  if (d.type == 1) return d.b ? 1 : 0;
  if (d.type == 2) return d.i;
  return -1;
}

bool vtlDrawingInfo(vtlDocument* doc, const char* key, std::string* value) {
  vtlVar* v = vtlFindVar(doc, "aDrawingInfo");
  // The variable must hold a list, type 7. Its pairs are then read here rather than by skiplist,
  // which would discard them.
  if (v == nullptr || varbyte(v) != 7) return false;
  const int32_t n = vtlReadDocVarInt(v);
  for (int32_t i = 0; i < n && v->pos < v->count; ++i) {
    const vtlDocValue a = varvalue(v, doc->headerversion, 1);
    const vtlDocValue b = varvalue(v, doc->headerversion, 1);
    // A matching key whose value is not text does not end the search; a later pair with the same
    // key may still answer.
    if ((a.type == 4 || a.type == 5) && a.t == key && (b.type == 4 || b.type == 5)) {
      if (value != nullptr) *value = b.t;
      return true;
    }
  }
  return false;
}

int vtlDesignView(vtlDocument* doc) {
  if (doc == nullptr) return -1;
  // The variable has precedence: once it exists the drawing information is not consulted, even if
  // the variable yields -1. The result is 1 for outside, 0 for inside and -1 for unknown.
  if (vtlFindVar(doc, "gDesignView") != nullptr) return vtlDocVarInt(doc, "gDesignView");
  std::string v;
  if (!vtlDrawingInfo(doc, "designview", &v)) return -1;
  if (v == "Outside" || v == "outside" || v == "O" || v == "o") return 1;
  if (v == "Inside" || v == "inside" || v == "I" || v == "i") return 0;
  return -1;
}

int vtlCorrugationDirection(vtlDocument* doc) {
  if (doc == nullptr) return -1;
  // Same precedence as for the design view. The result is 1 for the Y spellings, 0 for the X
  // spellings and -1 for anything else.
  if (vtlFindVar(doc, "gCorrugationDirection") != nullptr) return vtlDocVarInt(doc, "gCorrugationDirection");
  std::string v;
  if (!vtlDrawingInfo(doc, "corrdir", &v)) return -1;
  if (v == "^Y" || v == "^y" || v == "Y^" || v == "y^" || v == "^") return 1;
  if (v == ">X" || v == ">x" || v == "X>" || v == "x>" || v == ">") return 0;
  return -1;
}
