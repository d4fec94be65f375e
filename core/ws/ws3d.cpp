/*
 * Writes and reads the 3D part of a workspace file: models with their meshes, designs with their
 * folds, animations, tagged extension records and mesh vectors. write3dareas and read3dareas run
 * the steps with the designs first, because the later areas refer to designs and models by
 * position. Writer and reader share zlayout3d, so a changed record needs the writer, the reader
 * and the size table changed together. A save may hold just the base designs, and the index
 * helpers then renumber what is written. Writers stop on the message code; the reader also has
 * zareareader's bad flag.
 */
#include "core/ws/ws3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wslayout.h"

namespace {

// Written into the 12-byte header. The reader answers -2 to a file with a higher number instead of
// guessing at its records.
constexpr int16_t kRecordVersion = 1;
constexpr int kCurrentLayout = 0;    // the save's own version
// Stands for "no value" in face parameters: written for marked faces without parameters, and
// filled in for animation faces whose short record has no such fields.
constexpr float kNoFaceParam = 3.14159274f;

// These two are shared by all saves. A version other than kCurrentLayout overrides what
// writerlayout would choose and stays in force until setws3dlayout is called again.
int glayoutversion = kCurrentLayout;
int glayoutformat = 4;

// ---------------------------------------------------------------- writing

// One record built in memory and written as one allocation.
struct zrec {
  // The append methods do not check the room left, so a caller must keep one record within
  // kBlockSize. Long data is therefore split into many small records.
  uint8_t b[kBlockSize];
  int n = 0;
  void u8(int v) { b[n++] = static_cast<uint8_t>(v & 0xFF); }
  void i16(int v) {
    wsput16(b + n, v);
    n += 2;
  }
  void i32(int32_t v) {
    wsput32(b + n, v);
    n += 4;
  }
  void real(float v) {
    wsputreal(b + n, v);
    n += 4;
  }
  void bytes(const void* p, int count) {
    std::memcpy(b + n, p, static_cast<size_t>(count));
    n += count;
  }
  void put() {
    // After an error the bytes are dropped, yet n still goes back to 0. Callers can go on filling
    // records without testing the message code at each field.
    if (n > 0 && msgok()) wswriterecord(b, n);
    n = 0;
  }
};

// The text is an allocation of its own behind the record that holds its length. The limit must
// equal the one given to textlength there, or the reader would take the wrong number of bytes. An
// empty text writes nothing, and the reader takes nothing for length 0.
void writetextbytes(const std::string& text, int limit) {
  const int n = static_cast<int>(text.size() < static_cast<size_t>(limit) ? text.size() : static_cast<size_t>(limit));
  if (n > 0 && msgok()) wswriterecord(reinterpret_cast<const uint8_t*>(text.data()), n);
}

int textlength(const std::string& text, int limit) {
  return static_cast<int>(text.size() < static_cast<size_t>(limit) ? text.size() : static_cast<size_t>(limit));
}

void writecolourrec(zrec* r, const zcolourrec& c) {
  for (float v : c.cmyk) r->real(v);
  r->i32(static_cast<int32_t>(c.ambient));
  r->i32(static_cast<int32_t>(c.base));
  r->i32(static_cast<int32_t>(c.specular));
  r->i32(static_cast<int32_t>(c.fourth));
}

// One point (x, y, z) as its own allocation.
void writepoint3(zrec* r, const float* p) {
  r->real(p[0]);
  r->real(p[1]);
  r->real(p[2]);
  r->put();
}

void writetransform3d(zrec* r, const zmatrix3d& m) {
  for (float v : m.m) r->real(v);
}

int percentbyte(float v) {
  // Rounds to whole percent and clamps: 49.6 gives 50, -3 gives 0 and 140 gives 100, so the value
  // fits the single byte of the old design record.
  const long r = std::lround(static_cast<double>(v));
  return static_cast<int>(r < 0 ? 0 : (r > 100 ? 100 : r));
}

// The area's empty reservation, start and end at the current position.
void emptyarea(zwsstate* st, int16_t key) {
  // An area that is present but empty differs from a missing one: read3ddesigns returns 0 for the
  // first and -1 for the second, and read3dareas marks the document as 3D only when an area is
  // present.
  copywsentries(st->embedsave, 0, key, 0, 0);
  if (msgok()) setwstocentry(st->embedsave, key, 1);
}

const z3dscene* sceneof(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? &doc->foldmodel->scene : nullptr;
}

// When alldesigns is 0, only base designs take part in the save. This test alone does not ask
// whether a design has any content; issavedfold adds that.
bool counted(const zwsstate* st, const zfolddesign& d) { return st->fold.alldesigns != 0 || d.isbase != 0; }

// Positions among the written models (0 not written).
std::vector<int> modelnumbers(const zdoc_tag* doc, const zwsstate* st) {
  // The scene must exist, since it is used untested; the callers check it first. With three models
  // of which the second is not saved the result is 1, 0, 2.
  const z3dscene* s = sceneof(doc);
  std::vector<int> numbers(s->models.size(), 0);
  int next = 0;
  for (size_t m = 0; m < s->models.size(); ++m) {
    if (groupsaved(doc, st, static_cast<int>(m + 1))) numbers[m] = ++next;
  }
  return numbers;
}

// Layout of the versions a file may carry (the reader's table).
struct zlayout3d {
  // File version and area format together choose the record sizes. The reader fills them from the
  // file, the writer from writerlayout.
  int version;
  int format;
  int headersize() const {
    if (format == 1) return 0;
    // The header grows in steps: 4 bytes for the model and pair counts, 10 with the 32-bit design
    // count and the base count, 12 with the record version.
    if (version < 10360) return 4;
    if (version < 10800) return 10;
    return 12;
  }
  bool modelname() const { return format == 4 && version >= 10370; }
  bool oldmesh() const { return version < 10360; }
  int designsize() const {
    // The 69 bytes are thickness 4, one flag byte, three words 6, transform 48, eight colour
    // percentages 8 and two text lengths 2. Format 2 on adds the model word, giving 71. Full
    // colour records, three reals and a third text length bring it to 140; a second thickness and
    // two more bytes make 146.
    if (format == 1) return 69;
    if (version < 10360) return 71;
    if (version < 10800) return 140;
    return 146;
  }
  bool labels() const { return version >= 10800; }
  // Four line coordinates, a value, two bytes and two face words make 26; the fold's own number
  // adds two more.
  int foldsize() const { return format <= 2 ? 26 : 28; }
  bool bases() const { return version >= 10360; }
};

zlayout3d writerlayout(const zwsstate* st) {
  // An explicit layout wins over the target revision. Without either, version 32767 lies above
  // every threshold in zlayout3d and so selects the newest layout.
  if (glayoutversion != kCurrentLayout) return {glayoutversion, glayoutformat};
  // A save for an older revision carries the older file version: its 3D
  // area takes the layout that version's readers expect.
  if (st->targetrev >= 1 && st->targetrev <= 5) return {kWsOldFileVersion, 4};
  return {32767, 4};
}

}  // namespace

// Decides whether texture coordinates are written at all. There must be two per vertex: 4 vertices
// hold 12 floats and need 8 coordinates, otherwise the result is 0. A texture of the mesh goes
// before its print group, and a group too large for 16 bits gives 0 as well.
int16_t meshtextureword(const z3dmesh& mesh) {
  if (mesh.texcoords.size() != 2 * mesh.vertices.size() / 3 || mesh.vertices.size() % 3 != 0) return 0;
  if (mesh.texture != 0) return mesh.texture;
  if (mesh.printgroup > 0 && mesh.printgroup <= INT16_MAX) return static_cast<int16_t>(mesh.printgroup);
  return 0;
}

namespace {

void writemesh(zrec* r, const z3dmesh& mesh, const zlayout3d& lay) {
  const int32_t v = mesh.vertexcount();
  // The record's texture word says whether coordinates follow.
  const int16_t word = meshtextureword(mesh);
  const bool coords = word != 0;
  // The offsets carry one entry more than there are polygons, so three offsets mean two polygons.
  // A mesh without offsets is written with 0 polygons and a single 0, because the reader always
  // takes one entry more than the polygon count.
  const int32_t polys = mesh.offsets.empty() ? 0 : static_cast<int32_t>(mesh.offsets.size()) - 1;
  r->i32(v);
  r->i32(static_cast<int32_t>(mesh.indices.size()));
  r->i32(polys);
  // This choice fixes the record size: 42 bytes with the four plain colour values, 58 with the
  // full colour record. The reader takes the same sizes.
  if (lay.oldmesh()) {
    for (float c : mesh.colour.cmyk) r->real(c);
  } else {
    writecolourrec(r, mesh.colour);
  }
  r->real(mesh.specular);
  r->real(mesh.value1);
  r->real(mesh.value2);
  r->i16(word);
  r->put();
  // Vertices, coordinates, indices and offsets go out one small record at a time, which lets a
  // mesh of any size run across blocks. The reader must take them in the same pieces, since a
  // piece that does not fit moves whole to the next block.
  for (int32_t i = 0; i < v && msgok(); ++i) writepoint3(r, &mesh.vertices[static_cast<size_t>(3 * i)]);
  for (int32_t i = 0; coords && i < v && msgok(); ++i) {
    r->real(mesh.texcoords[2 * i]);
    r->real(mesh.texcoords[2 * i + 1]);
    r->put();
  }
  for (size_t i = 0; i < mesh.indices.size() && msgok(); ++i) {
    r->i32(mesh.indices[i]);
    r->put();
  }
  if (mesh.offsets.empty()) {
    r->i32(0);
    r->put();
  }
  for (size_t i = 0; i < mesh.offsets.size() && msgok(); ++i) {
    r->i32(mesh.offsets[i]);
    r->put();
  }
}

void writelabelrec(zrec* r, const zlabelentry& e) {
  // The 9 bytes are two 4-byte values and the text length; readlabelrec takes exactly that before
  // the text.
  r->real(e.value);
  r->i32(e.ivalue);
  r->u8(textlength(e.text, 255));
  r->put();
  writetextbytes(e.text, 255);
}

void writelabelrec2(zrec* r, const zlabelentry2& e) {
  r->real(e.a);
  r->real(e.b);
  r->u8(textlength(e.text, 255));
  r->put();
  writetextbytes(e.text, 255);
}

void writelabels(zrec* r, const zfolddesign& d) {
  // Both counts are capped at the limits the reader enforces, as it rejects a design with more
  // entries.
  const int a = static_cast<int>(d.labels1.size() < kMaxLabels1 ? d.labels1.size() : kMaxLabels1);
  const int b = static_cast<int>(d.labels2.size() < kMaxLabels2 ? d.labels2.size() : kMaxLabels2);
  r->u8(a);
  r->u8(b);
  r->u8(d.haslabel3 ? 1 : 0);
  r->u8(d.labelbyte);
  for (uint8_t v : d.labelbytes) r->u8(v);
  for (float v : d.labelvalues) r->real(v);
  r->put();
  for (int i = 0; i < a; ++i) writelabelrec(r, d.labels1[static_cast<size_t>(i)]);
  for (int i = 0; i < b; ++i) writelabelrec(r, d.labels2[static_cast<size_t>(i)]);
  if (d.haslabel3) writelabelrec(r, d.label3);
  // The fourth list has no count of its own: the reader expects as many entries as in the second
  // list. Missing ones are filled with blanks and surplus ones are not written.
  for (int i = 0; i < b; ++i) {
    static const zlabelentry2 blank;
    writelabelrec2(r, static_cast<size_t>(i) < d.labels4.size() ? d.labels4[static_cast<size_t>(i)] : blank);
  }
}

// ---------------------------------------------------------------- reading

// The bytes of one area, taken record by record; a record that does not
// fit in the rest of its block starts the next one, as the writer placed it.
struct zareareader {
  // Walks an area from pos to end, both positions in the file. Once bad is set, every later take
  // fails too. The pointer take returns is into rec and holds only until the next take, so values
  // needed later must be read or copied before then.
  uint8_t fc = 0;
  int32_t pos = 0;
  int32_t end = 0;
  bool bad = false;
  uint8_t rec[kBlockSize];

  const uint8_t* take(int n) {
    if (bad || n <= 0 || n > kBlockSize) {
      bad = true;
      return nullptr;
    }
    // With 10 bytes left in the block and a record of 12, the position moves to the start of the
    // next block. The skipped bytes are never looked at.
    if (pos % kBlockSize + n > kBlockSize) pos = (pos / kBlockSize + 1) * kBlockSize;
    if (pos + n > end) {
      bad = true;
      return nullptr;
    }
    const int16_t page = getblock(fc, pos / kBlockSize);
    // A block that cannot be had counts as a damaged area: the message is cleared and the caller
    // sees just the null.
    if (page == 0) {
      clearmsg();
      bad = true;
      return nullptr;
    }
    std::memcpy(rec, pagedata(page) + pos % kBlockSize, static_cast<size_t>(n));
    pos += n;
    return rec;
  }
  // No record of n bytes more can follow.
  bool atend(int n) const {
    // Makes the same block skip as take but on a copy of the position, so it tells in advance
    // whether a take of n bytes would run past the end.
    int32_t p = pos;
    if (p % kBlockSize + n > kBlockSize) p = (p / kBlockSize + 1) * kBlockSize;
    return p + n > end;
  }
  // At least count records of n bytes can still follow.
  bool room(int64_t count, int n) const {
    // Gaps at block ends are not counted, so false is certain while true does not promise that all
    // takes will succeed. It is asked before vectors are sized, so that a damaged count cannot
    // cause a huge allocation. The product is formed in 64 bits to avoid overflow.
    return count >= 0 && count * static_cast<int64_t>(n) <= static_cast<int64_t>(end) - pos;
  }
  bool readwstextbytes(int length, std::string* out, int keep) {
    out->clear();
    if (length <= 0) return true;
    // All length bytes are consumed even when fewer are kept, so a text too long for its field is
    // cut without shifting the records behind it.
    const uint8_t* p = take(length);
    if (p == nullptr) return false;
    out->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(length < keep ? length : keep));
    return true;
  }
};

struct zrd {
  // Reads fields in file order from a record already taken and does not check its length. The
  // bytes read must not exceed those asked of take.
  const uint8_t* p;
  int o = 0;
  int u8() { return p[o++]; }
  int i16() {
    const int v = wsget16(p + o);
    o += 2;
    return v;
  }
  int32_t i32() {
    const int32_t v = wsget32(p + o);
    o += 4;
    return v;
  }
  float real() {
    const float v = wsgetreal(p + o);
    o += 4;
    return v;
  }
};

void readcolourrec(zrd* r, zcolourrec* c) {
  for (float& v : c->cmyk) v = r->real();
  c->ambient = static_cast<uint32_t>(r->i32());
  c->base = static_cast<uint32_t>(r->i32());
  c->specular = static_cast<uint32_t>(r->i32());
  c->fourth = static_cast<uint32_t>(r->i32());
}

void readpoint3(const uint8_t* e, float* p) {
  for (int c = 0; c < 3; ++c) p[c] = wsgetreal(e + 4 * c);
}

void readtransform3d(zrd* r, zmatrix3d* m) {
  for (float& v : m->m) v = r->real();
}

bool readlabelrec(zareareader* a, zlabelentry* e) {
  const uint8_t* t = a->take(9);
  if (t == nullptr) return false;
  zrd er{t};
  e->value = er.real();
  e->ivalue = er.i32();
  // The length is read from the record before the call, which matters because reading the text
  // overwrites the buffer the record lies in.
  return a->readwstextbytes(er.u8(), &e->text, 255);
}

bool readlabelrec2(zareareader* a, zlabelentry2* e) {
  const uint8_t* t = a->take(9);
  if (t == nullptr) return false;
  zrd er{t};
  e->a = er.real();
  e->b = er.real();
  return a->readwstextbytes(er.u8(), &e->text, 255);
}

bool findarea(const zwsstate* st, int16_t key, int32_t* start, int32_t* end) {
  *start = *end = 0;
  // False has two meanings, told apart by msgok: with a clear message the area is missing or
  // empty, with a message set the lookup failed.
  if (!findwstockey(st->filecode, st->tocpos, key, start, end)) {
    if (msgis("ATABLE")) clearmsg();
    return false;
  }
  return msgok() && *end > *start;
}

}  // namespace

void setws3dlayout(int version, int format) {
  // Version 0 returns the choice to writerlayout; a format of 0 or less becomes 4.
  glayoutversion = version;
  glayoutformat = format > 0 ? format : 4;
}

// ---------------------------------------------------------------- fold subset

bool issavedfold(const zwsstate* st, const zfolddesign& d) {
  // A design needs content, either a placed model or faces, besides being part of this save. Every
  // place that numbers or writes designs must use this same test, or the positions would drift
  // apart.
  return (d.model > 0 || !d.faces.empty()) && counted(st, d);
}

// Counts the saved designs before n and adds one. If designs 1 and 3 are saved, design 3 becomes
// 2. It does not test whether n itself is saved; callers that need this ask issavedfold first.
int savedfoldindex(const zdoc_tag* doc, const zwsstate* st, int n) {
  const z3dscene* s = sceneof(doc);
  int index = 1;
  for (int i = 0; s != nullptr && i < n - 1 && i < static_cast<int>(s->designs.size()); ++i)
    if (issavedfold(st, s->designs[static_cast<size_t>(i)])) ++index;
  return index;
}

// A model is written as soon as one design of this save places it.
bool groupsaved(const zdoc_tag* doc, const zwsstate* st, int model) {
  const z3dscene* s = sceneof(doc);
  if (s == nullptr) return false;
  for (const zfolddesign& d : s->designs)
    if (d.model == model && counted(st, d)) return true;
  return false;
}

// Translates a pair of design numbers into positions among the counted designs and tells whether
// any counted design lies between them, ends included. With designs 2 and 4 counted, the pair 4, 2
// becomes 2, 1: the order of the ends is kept though the search uses the lower and the higher. A
// false result makes the caller drop the pair.
bool foldrangeindex(const zdoc_tag* doc, const zwsstate* st, int a, int b, int* outa, int* outb) {
  *outa = a;
  *outb = b;
  const z3dscene* s = sceneof(doc);
  if (s == nullptr) return false;
  const int low = a < b ? a : b;
  const int high = a < b ? b : a;
  int seen = 0;
  bool between = false;
  for (int i = 1; i <= static_cast<int>(s->designs.size()); ++i) {
    if (!counted(st, s->designs[static_cast<size_t>(i - 1)])) continue;
    ++seen;
    if (i == a) *outa = seen;
    if (i == b) *outb = seen;
    if (i >= low && i <= high) between = true;
  }
  return between;
}

// Finds the written position of the design that stands for n's master; a design without a master
// is its own. When the save holds only bases, the first base with the same master takes its place.
// If there is none, the result is one past the last written design, a number that names no design
// in the file.
int basepositionof(const zdoc_tag* doc, const zwsstate* st, int n) {
  const z3dscene* s = sceneof(doc);
  if (s == nullptr || n < 1 || n > static_cast<int>(s->designs.size())) return 0;
  const zfolddesign& d = s->designs[static_cast<size_t>(n - 1)];
  const int master = d.master > 0 ? d.master : n;
  int target = 0;
  if (st->fold.alldesigns) {
    target = master;
  } else {
    for (int i = 1; i <= static_cast<int>(s->designs.size()) && target == 0; ++i) {
      const zfolddesign& b = s->designs[static_cast<size_t>(i - 1)];
      if (b.isbase && (b.master > 0 ? b.master : i) == master) target = i;
    }
  }
  int written = 0;
  for (const zfolddesign& x : s->designs)
    if (issavedfold(st, x)) ++written;
  if (target < 1 || target > static_cast<int>(s->designs.size())) return written + 1;
  return savedfoldindex(doc, st, target);
}

void buildcopytable(zdoc_tag* doc, zwsstate* st) {
  // The table is emptied even when nothing follows, so no pairs of an earlier save remain.
  // alldesigns must be set before the call, since a save of all designs needs no pairs.
  st->fold.copycount = 0;
  const z3dscene* s = sceneof(doc);
  if (s == nullptr || st->fold.alldesigns) return;
  const int n = static_cast<int>(s->designs.size());
  for (int i = 1; i <= n && msgok(); ++i) {
    const zfolddesign& d = s->designs[static_cast<size_t>(i - 1)];
    if (d.isbase) continue;
    // The first design placed from its model (or, without one, its own
    // master).
    bool first = true;
    if (d.model > 0) {
      // Earlier bases are looked at as well as copies. With a copy 1, a base 2 and a copy 3 of one
      // model, only the pair 1, 2 is made; with the base first there would be none.
      for (int j = 1; j < i && first; ++j)
        if (s->designs[static_cast<size_t>(j - 1)].model == d.model) first = false;
    } else if (d.master > 0 && d.master != i) {
      first = false;
    }
    if (!first) continue;
    int base = 0;
    for (int j = 1; j <= n && base == 0; ++j) {
      const zfolddesign& b = s->designs[static_cast<size_t>(j - 1)];
      if (!b.isbase) continue;
      // A design with a model is matched by that model; one without is matched by a base that
      // names it as master.
      if (d.model > 0 ? b.model == d.model : b.master == i) base = j;
    }
    if (base == 0) continue;
    if (st->fold.copycount >= kWsMaxCopyPairs) {
      // The table holds 20 pairs: a document with more is refused rather
      // than written with diagrams under the wrong names.
      setmsg("UWSCPY");
      return;
    }
    st->fold.copies[st->fold.copycount] = static_cast<int16_t>(i);
    st->fold.bases[st->fold.copycount] = static_cast<int16_t>(base);
    ++st->fold.copycount;
  }
}

void countfoldbases(zdoc_tag* doc, zwsstate* st) {
  // Everything about the fold subset starts from zero here, so this must run before the other
  // functions that read st->fold.
  st->fold = zfoldsave{};
  const z3dscene* s = sceneof(doc);
  int bases = 0, others = 0;
  if (s != nullptr) {
    for (const zfolddesign& d : s->designs) (d.isbase ? bases : others) += 1;
  }
  // Two bases and three other designs give a save of the bases alone. If either sort is missing
  // there is nothing to separate, and all designs are saved. The pair table is built last because
  // it depends on this flag.
  st->fold.alldesigns = (bases == 0 || others == 0) ? 1 : 0;
  st->fold.designcount = static_cast<int16_t>(bases + others);
  setrealvarbyname(doc, "FOLD.NBASES", static_cast<float>(bases > 0 ? bases : others));
  buildcopytable(doc, st);
}

bool foldsectiontest(zdoc_tag* doc, zwsstate* st, zitemtree* node, char* name, int16_t* code,
                     zitemtree** content) {
  *content = node;
  // Section names are ten bytes without a terminator, hence the raw copy here and the terminated
  // one below for sscanf.
  std::memcpy(name, node->header->name, 10);
  *code = node->header->classcode;
  const z3dscene* s = sceneof(doc);
  int n = 0;
  char text[11];
  std::memcpy(text, node->header->name, 10);
  text[10] = '\0';
  // Sections that are not named D with a number, and all sections of a document without a scene,
  // pass unchanged. A D section whose design does not exist or is not saved gives false.
  if (s == nullptr || text[0] != 'D' || std::sscanf(text, "D%d", &n) != 1) return true;
  if (n < 1 || n > static_cast<int>(s->designs.size())) return false;
  if (!issavedfold(st, s->designs[static_cast<size_t>(n - 1)])) return false;
  // The class code is a multiple of the design number and is rescaled with it: code 6 of D3,
  // renumbered to 2, becomes 6 / 3 * 2 = 4.
  const int f = savedfoldindex(doc, st, n);
  *code = static_cast<int16_t>((*code / n) * f);
  char renamed[16];
  // The padding makes exactly ten characters, so the copy fills the whole name field and leaves no
  // digits of the old name behind.
  std::snprintf(renamed, sizeof renamed, "D%-9d", f);
  std::memcpy(name, renamed, 10);
  // A base whose diagram lies with its copy takes the copy's items.
  const zitemtree* parent = node->header->parentnode;
  // Only the content pointer changes: the section keeps the base's new name and code. If the
  // copy's section is not found, the base's own items are used.
  for (int k = 0; k < st->fold.copycount && parent != nullptr; ++k) {
    if (st->fold.bases[k] != n) continue;
    char copyname[16];
    std::snprintf(copyname, sizeof copyname, "D%d", st->fold.copies[k]);
    zitemtree* copy = findsubsection(const_cast<zitemtree*>(parent), copyname);
    if (copy != nullptr) *content = copy;
    break;
  }
  return true;
}

// ---------------------------------------------------------------- 3D designs

void write3ddesigns(zdoc_tag* doc, zwsstate* st) {
  // Writes the area in the order the reader expects: header, models, pairs, designs, bases,
  // extent. All numbers in it are positions among what is written, not those of the open document.
  const z3dscene* s = sceneof(doc);
  if (s == nullptr || !msgok()) return;
  const zlayout3d lay = writerlayout(st);
  const bool subset = st->savetype == 2;
  const std::vector<int> models = modelnumbers(doc, st);
  int modelcount = 0;
  for (int m : models) modelcount += m > 0 ? 1 : 0;
  std::vector<zdesignpair> pairs;
  for (const zdesignpair& p : s->pairs) {
    int a = 0, b = 0;
    if (foldrangeindex(doc, st, p.first, p.second, &a, &b))
      pairs.push_back({static_cast<int16_t>(a), static_cast<int16_t>(b)});
  }
  int written = 0;
  for (const zfolddesign& d : s->designs) written += issavedfold(st, d) ? 1 : 0;
  const int bases = subset ? 0 : static_cast<int>(s->bases.size());
  if (subset) setrealvarbyname(doc, "FOLDA.NBASES", static_cast<float>(st->fold.designcount));

  zrec r;
  const int hs = lay.headersize();
  if (hs > 0) {
    r.i16(modelcount);
    // The header holds the count of pairs left after filtering, so the pairs must be translated
    // before it is written.
    r.i16(static_cast<int>(pairs.size()));
    if (hs >= 10) {
      r.i32(written);
      r.i16(bases);
    }
    if (hs >= 12) r.i16(kRecordVersion);
    r.put();
  }
  bool started = hs > 0;
  // The area's start is entered after its first record is out, and its end after the last. Layouts
  // without a header have no certain first record, so markstart does the same behind whichever
  // record comes first.
  if (started && msgok()) setwstocentry(st->embedsave, kWsKey3d4, 0);
  auto markstart = [&]() {
    if (!started && msgok()) {
      setwstocentry(st->embedsave, kWsKey3d4, 0);
      started = true;
    }
  };
  for (size_t m = 0; m < s->models.size() && msgok(); ++m) {
    if (models[m] == 0) continue;
    const z3dmodel& model = s->models[m];
    r.i16(model.id);
    r.i16(model.value2);
    r.i32(static_cast<int32_t>(model.meshes.size()));
    r.i16(static_cast<int>(model.entries.size()));
    if (lay.modelname()) r.u8(textlength(model.name, 255));
    r.put();
    markstart();
    if (lay.modelname()) writetextbytes(model.name, 255);
    for (const z3dmesh& mesh : model.meshes) writemesh(&r, mesh, lay);
    for (const z3dmodelentry& e : model.entries) {
      r.i16(e.id);
      r.real(e.values[0]);
      r.real(e.values[1]);
      r.real(e.values[2]);
      // Values 4 and 3 stand in this swapped order in the file; the reader swaps them back.
      // Changing one side alone would exchange the two.
      r.real(e.values[4]);
      r.real(e.values[3]);
      r.put();
    }
  }
  for (const zdesignpair& p : pairs) {
    r.i16(p.first);
    r.i16(p.second);
    r.put();
    markstart();
  }
  for (size_t i = 0; i < s->designs.size() && msgok(); ++i) {
    const zfolddesign& d = s->designs[i];
    if (!issavedfold(st, d)) continue;
    // This one word holds either the model's written position or the base position. The reader
    // tells them apart by the face count, taking it as a model when the design has no faces.
    const int number = d.model > 0 && static_cast<size_t>(d.model) <= models.size()
                           ? models[static_cast<size_t>(d.model - 1)]
                           : basepositionof(doc, st, static_cast<int>(i + 1));
    // The fields of each branch must add up to designsize exactly, because the reader takes the
    // record in one piece of that size.
    if (lay.designsize() >= 140) {
      r.real(d.thickness);
      if (lay.designsize() == 146) {
        r.real(d.thickness2);
        r.u8(d.byte1);
      }
      r.u8(d.byte2);
      r.i16(d.baseface);
      r.i16(static_cast<int>(d.faces.size()));
      r.i16(static_cast<int>(d.folds.size()));
      r.i16(number);
      writetransform3d(&r, d.transform);
      writecolourrec(&r, d.colour1);
      r.real(d.specular1);
      writecolourrec(&r, d.colour2);
      r.real(d.specular2);
      r.real(d.value);
      if (lay.designsize() == 146) r.u8(d.byte3);
      r.u8(textlength(d.text1, 255));
      r.u8(textlength(d.text2, 255));
      r.u8(textlength(d.text3, 255));
    } else {
      r.real(d.thickness);
      r.u8(d.byte2);
      r.i16(d.baseface);
      r.i16(static_cast<int>(d.faces.size()));
      r.i16(static_cast<int>(d.folds.size()));
      if (lay.designsize() == 71) r.i16(number);
      writetransform3d(&r, d.transform);
      // The old record keeps just the four colour percentages. The reader rebuilds the other
      // colour values from them.
      for (float c : d.colour1.cmyk) r.u8(percentbyte(c));
      for (float c : d.colour2.cmyk) r.u8(percentbyte(c));
      r.u8(textlength(d.text1, 255));
      r.u8(textlength(d.text2, 255));
    }
    r.put();
    markstart();
    // The texts follow in the order of their lengths in the record, and the third exists just
    // where its length was written.
    writetextbytes(d.text1, 255);
    writetextbytes(d.text2, 255);
    if (lay.designsize() >= 140) writetextbytes(d.text3, 255);
    if (lay.labels()) writelabels(&r, d);
    for (const zfold& f : d.folds) {
      for (float v : f.line) r.real(v);
      r.real(f.value);
      r.u8(f.byte1);
      r.u8(f.byte2);
      r.i16(f.face1);
      r.i16(f.face2);
      if (lay.foldsize() == 28) r.i16(f.number);
      r.put();
    }
  }
  if (lay.bases()) {
    for (int b = 0; b < bases && msgok(); ++b) {
      const zfoldbase& base = s->bases[static_cast<size_t>(b)];
      for (float v : base.points) r.real(v);
      r.real(base.value1);
      r.real(base.value2);
      r.i16(base.word);
      r.u8(base.kind);
      for (uint8_t v : base.bytes) r.u8(v);
      r.put();
    }
    // The six extent values are written even when there are no bases; the reader always expects
    // these 24 bytes in layouts with bases.
    for (float v : s->extent) r.real(v);
    r.put();
    markstart();
  }
  if (!started) emptyarea(st, kWsKey3d4);
  else if (msgok()) setwstocentry(st->embedsave, kWsKey3d4, 1);
}

// Fills the document's scene from the newest filled design area. The result is the number of
// designs, -1 when the file has no such area, -2 when its records are newer than known here, and
// -3 when it is damaged or could not be read. After -3 the scene may hold the parts read so far.
int read3ddesigns(zdoc_tag* doc, zwsstate* st) {
  static const int16_t keys[4] = {kWsKey3d4, kWsKey3d3, kWsKey3d2, kWsKey3d1};
  int32_t start = 0, end = 0;
  int format = 0;
  bool present = false;
  for (int k = 0; k < 4 && format == 0; ++k) {
    int32_t a = 0, b = 0;
    if (findwstockey(st->filecode, st->tocpos, keys[k], &a, &b)) {
      present = true;
      // An empty area does not end the search, so an older filled area is still used behind a
      // newer empty one. The key's place gives the format: index 0 is format 4, index 3 is format
      // 1.
      if (b > a) {
        format = 4 - k;
        start = a;
        end = b;
      }
    } else if (msgis("ATABLE")) {
      clearmsg();
    }
    if (!msgok()) return -3;
  }
  if (!present) return -1;
  // The old scene is thrown away before any record is read, and also when the area is empty.
  z3dstate* state = foldstate(doc);
  state->scene = z3dscene{};
  z3dscene& s = state->scene;
  if (format == 0) return 0;
  const zlayout3d lay{st->fileversion, format};
  zareareader a;
  a.fc = st->filecode;
  a.pos = start;
  a.end = end;
  int models = 0, pairs = 0, bases = 0;
  // -1 means the header gives no design count; the design loop then goes by the bytes left.
  int32_t designs = -1;
  if (lay.headersize() > 0) {
    const uint8_t* p = a.take(lay.headersize());
    if (p == nullptr) return -3;
    zrd r{p};
    models = r.i16();
    pairs = r.i16();
    if (lay.headersize() >= 10) {
      designs = r.i32();
      bases = r.i16();
    }
    if (lay.headersize() >= 12 && r.i16() > kRecordVersion) return -2;
    if (models < 0 || pairs < 0 || bases < 0) return -3;
  }
  // Models.
  for (int m = 0; m < models; ++m) {
    z3dmodel model;
    if (format == 4) {
      const uint8_t* p = a.take(lay.modelname() ? 11 : 10);
      if (p == nullptr) return -3;
      zrd r{p};
      model.id = static_cast<int16_t>(r.i16());
      model.value2 = static_cast<int16_t>(r.i16());
      const int32_t meshes = r.i32();
      const int entries = r.i16();
      const int namelength = lay.modelname() ? r.u8() : 0;
      if (!a.readwstextbytes(namelength, &model.name, 255)) return -3;
      // The counts are checked against the limit and the area before reserve, using the smallest
      // size a mesh can have.
      if (meshes < 0 || meshes > kMaxMeshCount || entries < 0 || !a.room(meshes, lay.oldmesh() ? 42 : 58))
        return -3;
      model.meshes.reserve(static_cast<size_t>(meshes));
      for (int32_t k = 0; k < meshes; ++k) {
        const uint8_t* q = a.take(lay.oldmesh() ? 42 : 58);
        if (q == nullptr) return -3;
        zrd mr{q};
        z3dmesh mesh;
        const int32_t v = mr.i32();
        const int32_t ni = mr.i32();
        const int32_t np = mr.i32();
        if (lay.oldmesh()) {
          for (float& c : mesh.colour.cmyk) c = mr.real();
        } else {
          readcolourrec(&mr, &mesh.colour);
        }
        mesh.specular = mr.real();
        mesh.value1 = mr.real();
        mesh.value2 = mr.real();
        mesh.texture = static_cast<int16_t>(mr.i16());
        if (lay.oldmesh()) {
          // Old files store four colour values only, so the remaining ones are derived from them
          // and the specular value just read.
          colourfromcmyk(&mesh.colour);
          setmaterialcolors(&mesh.colour, mesh.specular);
        }
        // Counts beyond the limit, or beyond what the area still holds,
        // come only from a damaged file.
        if (v < 0 || ni < 0 || np < 0 || v > kMaxMeshCount || ni > kMaxMeshCount || np > kMaxMeshCount) return -3;
        // Each vertex takes 12 bytes, or 20 with texture coordinates. Four textured vertices, six
        // indices and two polygons need 80 + 24 + 12 = 116 bytes. The check comes before the
        // vectors are sized.
        const int64_t need = static_cast<int64_t>(v) * (mesh.texture != 0 ? 20 : 12) + static_cast<int64_t>(ni) * 4 +
                             (static_cast<int64_t>(np) + 1) * 4;
        if (need > static_cast<int64_t>(a.end) - a.pos) return -3;
        mesh.vertices.resize(static_cast<size_t>(v) * 3);
        for (int32_t i = 0; i < v; ++i) {
          const uint8_t* e = a.take(12);
          if (e == nullptr) return -3;
          readpoint3(e, &mesh.vertices[static_cast<size_t>(3 * i)]);
        }
        if (mesh.texture != 0) {
          mesh.texcoords.resize(static_cast<size_t>(v) * 2);
          for (int32_t i = 0; i < v; ++i) {
            const uint8_t* e = a.take(8);
            if (e == nullptr) return -3;
            mesh.texcoords[static_cast<size_t>(2 * i)] = wsgetreal(e);
            mesh.texcoords[static_cast<size_t>(2 * i + 1)] = wsgetreal(e + 4);
          }
        }
        mesh.indices.resize(static_cast<size_t>(ni));
        for (int32_t i = 0; i < ni; ++i) {
          const uint8_t* e = a.take(4);
          if (e == nullptr) return -3;
          mesh.indices[static_cast<size_t>(i)] = wsget32(e);
        }
        mesh.offsets.resize(static_cast<size_t>(np) + 1);
        for (int32_t i = 0; i <= np; ++i) {
          const uint8_t* e = a.take(4);
          if (e == nullptr) return -3;
          mesh.offsets[static_cast<size_t>(i)] = wsget32(e);
        }
        model.meshes.push_back(std::move(mesh));
      }
      if (!a.room(entries, 22)) return -3;
      for (int k = 0; k < entries; ++k) {
        const uint8_t* q = a.take(22);
        if (q == nullptr) return -3;
        zrd er{q};
        z3dmodelentry e;
        e.id = static_cast<int16_t>(er.i16());
        e.values[0] = er.real();
        e.values[1] = er.real();
        e.values[2] = er.real();
        e.values[4] = er.real();
        e.values[3] = er.real();
        model.entries.push_back(e);
      }
    } else {
      // The older model layout: its vertices become one mesh; its faces and
      // folds are passed over.
      const uint8_t* p = a.take(14);
      if (p == nullptr) return -3;
      zrd r{p};
      model.id = static_cast<int16_t>(r.i16());
      model.value2 = static_cast<int16_t>(r.i16());
      const int32_t v = r.i32();
      const int32_t faces = r.i32();
      const int folds = r.i16();
      // Sizes of the old face and fold records matter only for stepping over them. They still have
      // to be taken one by one, because the block skips depend on each record's size.
      const int facesize = model.id == 1 ? 39 : 12;
      if (v < 0 || faces < 0 || folds < 0 || v > kMaxMeshCount || faces > kMaxMeshCount ||
          static_cast<int64_t>(v) * 12 + static_cast<int64_t>(faces) * facesize + static_cast<int64_t>(folds) * 26 >
              static_cast<int64_t>(a.end) - a.pos)
        return -3;
      z3dmesh mesh;
      mesh.vertices.resize(static_cast<size_t>(v) * 3);
      for (int32_t i = 0; i < v; ++i) {
        const uint8_t* e = a.take(12);
        if (e == nullptr) return -3;
        readpoint3(e, &mesh.vertices[static_cast<size_t>(3 * i)]);
      }
      for (int32_t i = 0; i < faces; ++i)
        if (a.take(facesize) == nullptr) return -3;
      for (int i = 0; i < folds; ++i)
        if (a.take(26) == nullptr) return -3;
      model.meshes.push_back(std::move(mesh));
    }
    s.models.push_back(std::move(model));
  }
  if (!a.room(pairs, 4)) return -3;
  for (int k = 0; k < pairs; ++k) {
    const uint8_t* p = a.take(4);
    if (p == nullptr) return -3;
    s.pairs.push_back({wsget16(p), wsget16(p + 2)});
  }
  // Designs: as many as the header says, else up to the area's end.
  const int dsize = lay.designsize();
  const int tailsize = lay.bases() ? bases * 66 + 24 : 0;
  // Without a count, reading goes on while another record fits and more remains than the bases and
  // the extent take up at the end.
  for (int32_t k = 0; designs < 0 ? !a.atend(dsize) && a.end - a.pos > tailsize : k < designs; ++k) {
    const uint8_t* p = a.take(dsize);
    if (p == nullptr) return -3;
    zrd r{p};
    zfolddesign d;
    int len1 = 0, len2 = 0, len3 = 0, number = 0;
    d.thickness = r.real();
    if (dsize == 146) {
      d.thickness2 = r.real();
      d.byte1 = static_cast<uint8_t>(r.u8());
    } else {
      // Older records hold a single thickness, so the second is set to half of it: 3.0 gives 1.5.
      d.thickness2 = d.thickness / 2.0f;
    }
    d.byte2 = static_cast<uint8_t>(r.u8());
    d.baseface = static_cast<int16_t>(r.i16());
    const int faces = r.i16();
    const int folds = r.i16();
    if (dsize != 69) number = r.i16();
    readtransform3d(&r, &d.transform);
    if (dsize >= 140) {
      readcolourrec(&r, &d.colour1);
      d.specular1 = r.real();
      readcolourrec(&r, &d.colour2);
      d.specular2 = r.real();
      d.value = r.real();
      if (dsize == 146) d.byte3 = static_cast<uint8_t>(r.u8());
      len1 = r.u8();
      len2 = r.u8();
      len3 = r.u8();
    } else {
      for (float& c : d.colour1.cmyk) c = static_cast<float>(r.u8());
      for (float& c : d.colour2.cmyk) c = static_cast<float>(r.u8());
      colourfromcmyk(&d.colour1);
      colourfromcmyk(&d.colour2);
      len1 = r.u8();
      len2 = r.u8();
    }
    if (faces < 0 || folds < 0) return -3;
    // At most 19 and 59 characters of the first two texts are kept, though the file may hold up to
    // 255. Old records leave the third length at 0, which reads nothing.
    if (!a.readwstextbytes(len1, &d.text1, 19) || !a.readwstextbytes(len2, &d.text2, 59) || !a.readwstextbytes(len3, &d.text3, 255)) return -3;
    if (lay.labels()) {
      const uint8_t* q = a.take(19);
      if (q == nullptr) return -3;
      zrd lr{q};
      const int na = lr.u8();
      const int nb = lr.u8();
      d.haslabel3 = static_cast<uint8_t>(lr.u8() == 1 ? 1 : 0);
      d.labelbyte = static_cast<uint8_t>(lr.u8());
      for (uint8_t& v : d.labelbytes) v = static_cast<uint8_t>(lr.u8());
      for (float& v : d.labelvalues) v = lr.real();
      // More entries than a design holds come from a damaged file.
      if (na > kMaxLabels1 || nb > kMaxLabels2) return -3;
      d.labels1.resize(static_cast<size_t>(na));
      for (auto& e : d.labels1)
        if (!readlabelrec(&a, &e)) return -3;
      d.labels2.resize(static_cast<size_t>(nb));
      for (auto& e : d.labels2)
        if (!readlabelrec(&a, &e)) return -3;
      if (d.haslabel3 && !readlabelrec(&a, &d.label3)) return -3;
      // Sized by the count of the second list, as the writer fills this list up to the same
      // length.
      d.labels4.resize(static_cast<size_t>(nb));
      for (auto& e : d.labels4)
        if (!readlabelrec2(&a, &e)) return -3;
    }
    const int fsize = lay.foldsize();
    if (!a.room(folds, fsize)) return -3;
    d.folds.resize(static_cast<size_t>(folds));
    for (zfold& f : d.folds) {
      const uint8_t* q = a.take(fsize);
      if (q == nullptr) return -3;
      zrd fr{q};
      for (float& v : f.line) v = fr.real();
      f.value = fr.real();
      f.byte1 = static_cast<uint8_t>(fr.u8());
      f.byte2 = static_cast<uint8_t>(fr.u8());
      f.face1 = static_cast<int16_t>(fr.i16());
      f.face2 = static_cast<int16_t>(fr.i16());
      if (fsize == 28) f.number = static_cast<int16_t>(fr.i16());
    }
    // The faces themselves are rebuilt from the design's items; their
    // count and the marks of the extension records are kept.
    d.faces.resize(static_cast<size_t>(faces));
    if (faces > 0 && d.thickness < 0.1f) d.thickness = 0.1f;
    d.filenumber = number;
    // A number of 0 on a design without faces ends up as master 0, that is, no master. filenumber
    // keeps the word as it stood in the file.
    if (faces == 0 && number >= 1) d.model = number;
    else d.master = number;
    s.designs.push_back(std::move(d));
  }
  if (lay.bases()) {
    if (!a.room(bases, 66)) return -3;
    for (int b = 0; b < bases; ++b) {
      const uint8_t* p = a.take(66);
      if (p == nullptr) return -3;
      zrd r{p};
      zfoldbase base;
      for (float& v : base.points) v = r.real();
      base.value1 = r.real();
      base.value2 = r.real();
      base.word = static_cast<int16_t>(r.i16());
      base.kind = static_cast<uint8_t>(r.u8());
      for (uint8_t& v : base.bytes) v = static_cast<uint8_t>(r.u8());
      s.bases.push_back(base);
    }
    const uint8_t* p = a.take(24);
    if (p == nullptr) return -3;
    for (int i = 0; i < 6; ++i) s.extent[i] = wsgetreal(p + 4 * i);
  }
  // A placed model whose number names no model read keeps no model.
  for (zfolddesign& d : s.designs)
    if (d.model > static_cast<int>(s.models.size())) {
      // This check has to wait until all designs and models are in. From here on a positive model
      // number can be used as an index into the models without a further test.
      d.master = d.model;
      d.model = 0;
    }
  // Recorded only after a complete read. readmeshvectors relies on it and works for format 4
  // alone.
  st->level3d = static_cast<int16_t>(format);
  return designs >= 0 ? designs : static_cast<int>(s.designs.size());
}

// ---------------------------------------------------------------- animations

void writeanimations(zdoc_tag* doc, zwsstate* st) {
  // Writes the animations into the area chosen by animkey. Fold and face movements go only into
  // the extended area; the plain one holds placements. Design numbers are turned into saved
  // positions.
  const z3dscene* s = sceneof(doc);
  if (s == nullptr || !msgok() || st->animkey == 0) return;
  const zlayout3d lay = writerlayout(st);
  const int16_t key = st->animkey;
  std::vector<const zanimation*> list;
  for (const zanimation& a : s->animations)
    if (a.frames.size() >= 2) list.push_back(&a);
  if (list.empty() || st->savetype == 2) {
    emptyarea(st, key);
    return;
  }
  const bool modern = lay.version >= 10800;
  // Form 2 adds two values to each fold record and four to each face record. It is used only in
  // the newer layout and when the document's extension level is 2; the form word tells the reader
  // which sizes to take.
  const int form = modern && foldextensionlevel(doc) == 2 ? 2 : 1;
  const bool extended = key == kWsKeyAnimExt;
  zrec r;
  r.i16(static_cast<int>(list.size()));
  if (modern) r.i16(form);
  r.put();
  if (msgok()) setwstocentry(st->embedsave, key, 0);
  auto designnumber = [&](int32_t n) {
    // A design outside the save becomes 0. On reading, a fold movement with design 0 is dropped,
    // while faces and placements stay in the list with design 0.
    if (n < 1 || n > static_cast<int32_t>(s->designs.size())) return 0;
    return issavedfold(st, s->designs[static_cast<size_t>(n - 1)]) ? savedfoldindex(doc, st, n) : 0;
  };
  auto group = [&](const zanimgroup& g) {
    r.i16(extended ? static_cast<int>(g.folds.size()) : 0);
    if (extended) r.i16(static_cast<int>(g.faces.size()));
    r.i16(static_cast<int>(g.places.size()));
    r.real(g.value);
    r.put();
    for (size_t i = 0; extended && i < g.folds.size(); ++i) {
      const zanimfold& f = g.folds[i];
      int fold = f.fold;
      if (f.design >= 1 && f.design <= static_cast<int32_t>(s->designs.size())) {
        const zfolddesign& d = s->designs[static_cast<size_t>(f.design - 1)];
        // The fold's own number is stored in preference to its position in the list. The reader
        // looks for that number first and falls back to the position.
        if (f.fold >= 1 && f.fold <= static_cast<int>(d.folds.size()) && d.folds[static_cast<size_t>(f.fold - 1)].number >= 1)
          fold = d.folds[static_cast<size_t>(f.fold - 1)].number;
      }
      r.i16(designnumber(f.design));
      r.i16(fold);
      r.real(f.value);
      if (form == 2) {
        r.real(f.value2);
        r.real(f.value3);
      }
      r.put();
    }
    for (size_t i = 0; extended && i < g.faces.size(); ++i) {
      const zanimface& f = g.faces[i];
      r.i16(designnumber(f.design));
      r.i16(f.face);
      r.real(f.values[0]);
      if (form == 2)
        for (int k = 1; k < 5; ++k) r.real(f.values[k]);
      r.put();
    }
    for (const zanimplace& p : g.places) {
      r.i16(designnumber(p.design));
      writetransform3d(&r, p.transform);
      if (modern) r.u8(p.byte);
      r.put();
    }
  };
  for (const zanimation* a : list) {
    if (!msgok()) break;
    r.i16(static_cast<int>(a->frames.size()));
    r.i16(static_cast<int>(a->groups1.size()));
    r.i16(static_cast<int>(a->groups2.size()));
    r.real(a->value);
    r.i16(textlength(a->name, 255));
    r.put();
    writetextbytes(a->name, 255);
    if (modern) {
      // All frame values come first and then all texts, so these two loops must not be merged; the
      // reader also makes two passes. Older layouts store the frame count alone.
      for (const zanimframe& f : a->frames) {
        r.u8(f.value);
        r.put();
      }
      for (const zanimframe& f : a->frames) {
        r.u8(textlength(f.text, 255));
        r.put();
        writetextbytes(f.text, 255);
      }
    }
    for (const zanimgroup& g : a->groups1) group(g);
    for (const zanimgroup& g : a->groups2) group(g);
  }
  if (msgok()) setwstocentry(st->embedsave, key, 1);
}

// Adds the file's animations to the scene and returns their count, 0 when there are none, -2 for a
// newer form and -3 for damage. The designs must be in place already, since numbers are checked
// against them.
int readanimations(zdoc_tag* doc, zwsstate* st) {
  int32_t start = 0, end = 0;
  bool extended = false;
  // A filled plain area is preferred; the extended one is tried only when that is missing or
  // empty. Which one it was decides the group header: 8 bytes, or 10 with the face count.
  if (!findarea(st, kWsKeyAnim, &start, &end)) {
    if (!msgok()) return -3;
    if (!findarea(st, kWsKeyAnimExt, &start, &end)) return msgok() ? 0 : -3;
    extended = true;
  }
  z3dscene& s = foldstate(doc)->scene;
  zareareader a;
  a.fc = st->filecode;
  a.pos = start;
  a.end = end;
  const bool modern = st->fileversion >= 10800;
  const uint8_t* p = a.take(modern ? 4 : 2);
  if (p == nullptr) return -3;
  const int count = wsget16(p);
  const int form = modern ? wsget16(p + 2) : 1;
  if (form > 2) return -2;
  if (count < 0 || !a.room(count, 12)) return -3;
  // These sizes mirror the writer: a fold is two words and one value, or three values in form 2; a
  // face is two words and one or five values; a placement is a word and a 48-byte transform, with
  // one more byte in newer files.
  const int foldsize = form == 2 ? 16 : 8;
  const int facesize = form == 2 ? 24 : 8;
  const int placesize = modern ? 51 : 50;
  const int groupsize = extended ? 10 : 8;
  const int ndesigns = static_cast<int>(s.designs.size());
  auto readgroup = [&](zanimgroup* g) {
    const uint8_t* q = a.take(groupsize);
    if (q == nullptr) return false;
    zrd r{q};
    const int nfold = r.i16();
    const int nface = extended ? r.i16() : 0;
    const int nplace = r.i16();
    g->value = r.real();
    if (nfold < 0 || nface < 0 || nplace < 0) return false;
    if (!a.room(nfold, foldsize) || !a.room(nface, facesize) || !a.room(nplace, placesize)) return false;
    std::vector<int> seen;
    for (int i = 0; i < nfold; ++i) {
      const uint8_t* e = a.take(foldsize);
      if (e == nullptr) return false;
      zrd fr{e};
      zanimfold f;
      f.design = fr.i16();
      const int number = fr.i16();
      f.value = fr.real();
      if (form == 2) {
        f.value2 = fr.real();
        f.value3 = fr.real();
      }
      // The record is already consumed, so dropping it here does not disturb the ones that follow.
      if (f.design < 1 || f.design > ndesigns) continue;
      const zfolddesign& d = s.designs[static_cast<size_t>(f.design - 1)];
      int found = 0;
      // The search does not stop at a hit, so the last fold with that number and a zero byte2 is
      // used. If there is none, the number is taken as a position, provided the design has that
      // many folds.
      for (size_t k = 0; k < d.folds.size(); ++k)
        if (number >= 1 && d.folds[k].number == number && d.folds[k].byte2 == 0) found = static_cast<int>(k + 1);
      if (found == 0 && number >= 1 && number <= static_cast<int>(d.folds.size())) found = number;
      if (found == 0) continue;
      // Within one group, a number below 100 is accepted once for design 1; later repeats are
      // skipped. Other designs and higher numbers may repeat.
      if (f.design == 1 && number < 100) {
        bool repeat = false;
        for (int n : seen) repeat = repeat || n == number;
        if (repeat) continue;
        seen.push_back(number);
      }
      f.fold = static_cast<int16_t>(found);
      g->folds.push_back(f);
    }
    for (int i = 0; i < nface; ++i) {
      const uint8_t* e = a.take(facesize);
      if (e == nullptr) return false;
      zrd fr{e};
      zanimface f;
      f.design = fr.i16();
      f.face = static_cast<int16_t>(fr.i16());
      f.values[0] = fr.real();
      if (form == 2) {
        for (int k = 1; k < 5; ++k) f.values[k] = fr.real();
      } else {
        // The short form has no such fields, so they get the same neutral values a face without
        // parameters has.
        f.values[1] = 0.0f;
        f.values[2] = 0.0f;
        f.values[3] = kNoFaceParam;
        f.values[4] = kNoFaceParam;
      }
      if (f.design < 1 || f.design > ndesigns) f.design = 0;
      g->faces.push_back(f);
    }
    for (int i = 0; i < nplace; ++i) {
      const uint8_t* e = a.take(placesize);
      if (e == nullptr) return false;
      zrd pr{e};
      zanimplace pl;
      pl.design = pr.i16();
      readtransform3d(&pr, &pl.transform);
      if (modern) pl.byte = static_cast<uint8_t>(pr.u8());
      if (pl.design < 1 || pl.design > ndesigns) pl.design = 0;
      g->places.push_back(pl);
    }
    return true;
  };
  for (int n = 0; n < count; ++n) {
    const uint8_t* q = a.take(12);
    if (q == nullptr) return -3;
    zrd r{q};
    zanimation anim;
    const int frames = r.i16();
    const int n1 = r.i16();
    const int n2 = r.i16();
    anim.value = r.real();
    const int namelength = r.i16();
    // A name is read as one record and can therefore not be longer than a block.
    if (frames < 0 || n1 < 0 || n2 < 0 || namelength < 0 || namelength > kBlockSize) return -3;
    if (!a.readwstextbytes(namelength, &anim.name, namelength)) return -3;
    if (!a.room(n1 + n2, groupsize)) return -3;
    // Each frame needs at least two bytes, one for its value and one for its text length, even
    // when the text is empty.
    if (modern && !a.room(2 * static_cast<int64_t>(frames), 1)) return -3;
    anim.frames.resize(static_cast<size_t>(frames));
    if (modern) {
      for (zanimframe& f : anim.frames) {
        const uint8_t* e = a.take(1);
        if (e == nullptr) return -3;
        f.value = e[0];
      }
      for (zanimframe& f : anim.frames) {
        const uint8_t* e = a.take(1);
        if (e == nullptr || !a.readwstextbytes(e[0], &f.text, 255)) return -3;
      }
    }
    anim.groups1.resize(static_cast<size_t>(n1));
    for (zanimgroup& g : anim.groups1)
      if (!readgroup(&g)) return -3;
    anim.groups2.resize(static_cast<size_t>(n2));
    for (zanimgroup& g : anim.groups2)
      if (!readgroup(&g)) return -3;
    s.animations.push_back(std::move(anim));
  }
  return count;
}

// ---------------------------------------------------------------- tagged records

void write3dextras(zdoc_tag* doc, zwsstate* st, int level) {
  // Writes what the fixed records have no room for as a list of tagged records. Optional data is
  // written only where it is set, and a reader can skip a tag it does not know by the length.
  const z3dscene* s = sceneof(doc);
  if (s == nullptr || !msgok() || level == 0 || st->taggedkey == 0) return;
  const int16_t key = st->taggedkey;
  const bool subset = st->savetype == 2;
  bool any = false;
  zrec head;
  zrec body;
  auto emit = [&](char tag) {
    // Each record is a two-byte head, tag and length, followed by the body. The length is one
    // byte, so a body must not exceed 255 bytes. Writing the body also empties it for the next
    // record.
    head.u8(tag);
    head.u8(body.n);
    head.put();
    if (!any && msgok()) {
      setwstocentry(st->embedsave, key, 0);
      any = true;
    }
    body.put();
  };
  auto writepointtags = [&](const std::vector<zline4>& lines, char tag) {
    for (const zline4& l : lines) {
      for (float v : l) body.real(v);
      emit(tag);
    }
  };
  if (!subset) {
    for (const zfoldbase& b : s->bases) {
      // The reader gives these names to the bases in order, without a number. A base without a
      // name must therefore still produce a record, with length 0.
      body.bytes(b.name.data(), textlength(b.name, 255));
      emit('d');
    }
  }
  for (size_t i = 0; i < s->designs.size() && msgok(); ++i) {
    const zfolddesign& d = s->designs[i];
    if (!issavedfold(st, d)) continue;
    // Positions in these records count saved designs only, matching the order in the design area.
    const int32_t n = savedfoldindex(doc, st, static_cast<int>(i + 1));
    for (size_t f = 0; f < d.faces.size(); ++f) {
      const zfoldface& face = d.faces[f];
      if (!face.marker) continue;
      body.i32(n);
      body.i16(static_cast<int>(f + 1));
      body.real(face.hasparams ? face.params[2] : kNoFaceParam);
      emit('e');
      // Parameter 2 is already in the 'e' record. The others get a 'p' record only when one of the
      // first two exceeds 0.005.
      if (face.hasparams && (face.params[0] > 0.005f || face.params[1] > 0.005f)) {
        body.i32(n);
        body.i16(static_cast<int>(f + 1));
        body.real(face.params[0]);
        body.real(face.params[1]);
        body.real(face.params[3]);
        body.real(face.params[4]);
        emit('p');
      }
    }
    if (d.fflag) {
      body.i32(n);
      emit('f');
    }
    const int32_t number = d.model > 0 ? d.model : d.master;
    // Such a number does not fit the 16-bit word of the design record, so it is repeated here in
    // 32 bits and replaces the other on reading.
    if (number > 32767) {
      body.i32(n);
      body.i32(number);
      emit('i');
    }
    if (d.haslines) {
      body.i32(n);
      body.i32(d.linevalue);
      emit('t');
      // These lines carry no design number. They belong to the 't' record before them, so nothing
      // may be written in between.
      writepointtags(d.lines, 'u');
    }
    if (d.lengthvalue > 0.005f) {
      body.i32(n);
      body.real(d.lengthvalue);
      emit('l');
    }
    if (d.rflag && d.model == 0) {
      body.i32(n);
      emit('r');
    }
    for (const zlinegroup& g : d.groups) {
      body.i32(n);
      body.i16(g.face);
      for (int16_t v : g.values) body.i16(v);
      body.i32(g.value);
      for (float v : g.reals) body.real(v);
      body.i16(static_cast<int>(g.lines.size()));
      // The fields before the name take 32 bytes, which leaves 223 for the name within the
      // one-byte length.
      body.bytes(g.name.data(), textlength(g.name, 255 - 32));
      emit('g');
      writepointtags(g.lines, 'h');
    }
    for (size_t f = 0; f < d.folds.size(); ++f) {
      const zfold& fold = d.folds[f];
      body.i32(n);
      body.i16(static_cast<int>(f + 1));
      // One fold writes at most one record: the first value has priority, then the second, then
      // the last two together.
      if (std::fabs(fold.ext[0]) > 1e-5f) {
        body.real(fold.ext[0]);
        emit('k');
      } else if (std::fabs(fold.ext[1]) > 1e-5f) {
        body.real(fold.ext[1]);
        emit('w');
      } else if (std::fabs(fold.ext[2]) > 1e-4f || std::fabs(fold.ext[3]) > 1e-4f) {
        body.real(fold.ext[2]);
        body.real(fold.ext[3]);
        emit('s');
      } else {
        // The design and fold numbers are already in the body. Without this reset they would end
        // up at the front of the next record.
        body.n = 0;
      }
    }
    if (d.ovalue > 0) {
      body.i32(n);
      body.i16(d.ovalue);
      emit('o');
    }
    if (d.qvalues[0] > 0) {
      body.i32(n);
      for (int16_t v : d.qvalues) body.i16(v);
      body.real(d.qreal);
      emit('q');
    }
  }
  if (!subset) {
    for (size_t b = 0; b < s->bases.size(); ++b) {
      if (!s->bases[b].marker) continue;
      body.i16(static_cast<int>(b + 1));
      for (float v : s->bases[b].jvalues) body.real(v);
      emit('j');
    }
  }
  for (int which = 0; which < 2; ++which) {
    for (const zdesignlistentry& e : which == 0 ? s->listm : s->listn) {
      // Entries for designs outside the save are left out, since their number would have no
      // meaning in the file.
      if (e.design < 1 || e.design > static_cast<int32_t>(s->designs.size()) ||
          !issavedfold(st, s->designs[static_cast<size_t>(e.design - 1)]))
        continue;
      body.i32(savedfoldindex(doc, st, e.design));
      body.i16(e.face);
      body.i16(e.value);
      for (float v : e.reals) body.real(v);
      emit(which == 0 ? 'm' : 'n');
    }
  }
  const std::vector<int> models = modelnumbers(doc, st);
  for (size_t m = 0; m < s->models.size(); ++m) {
    if (models[m] == 0 || s->models[m].name.empty()) continue;
    body.i32(models[m]);
    writetransform3d(&body, s->models[m].transform);
    // Number and transform take 52 bytes, so at most 203 characters of the name fit. Unnamed
    // models write no record, and their transform is then not stored.
    body.bytes(s->models[m].name.data(), textlength(s->models[m].name, 255 - 52));
    emit('v');
  }
  if (!any) emptyarea(st, key);
  else if (msgok()) setwstocentry(st->embedsave, key, 1);
}

// Applies the tagged records to the scene already read. The extended area is preferred to the
// plain one. A damaged area ends the loop quietly and what was read so far stays; the result is 1
// whenever an area was found and 0 otherwise.
int read3dextras(zdoc_tag* doc, zwsstate* st) {
  int32_t start = 0, end = 0;
  if (!findarea(st, kWsKeyTaggedExt, &start, &end)) {
    if (!msgok() || !findarea(st, kWsKeyTagged, &start, &end)) {
      clearmsg();
      return 0;
    }
  }
  z3dscene& s = foldstate(doc)->scene;
  zareareader a;
  a.fc = st->filecode;
  a.pos = start;
  a.end = end;
  const int ndesigns = static_cast<int>(s.designs.size());
  auto nthdesign = [&](int32_t n) -> zfolddesign* {
    return n >= 1 && n <= ndesigns ? &s.designs[static_cast<size_t>(n - 1)] : nullptr;
  };
  size_t nextbase = 0;
  // Both pointers aim into vectors of the scene. The designs do not grow in this loop, and the
  // group pointer is renewed with each 'g', so neither is used after its vector has moved.
  zfolddesign* lined = nullptr;   // the design of the last "t"
  zlinegroup* group = nullptr;    // the last "g"
  while (!a.atend(2)) {
    const uint8_t* h = a.take(2);
    if (h == nullptr) break;
    const char tag = static_cast<char>(h[0]);
    const int length = h[1];
    // Holds the longest body a one-byte length allows, which is 255 bytes. The bytes past a short
    // body are 0.
    uint8_t body[256] = {0};
    if (length > 0) {
      const uint8_t* b = a.take(length);
      if (b == nullptr) break;
      std::memcpy(body, b, static_cast<size_t>(length));
    }
    zrd r{body};
    // A record shorter than its tag needs is passed over.
    auto need = [&](int n) { return length >= n; };
    switch (tag) {
      case 'd':
        if (nextbase < s.bases.size()) s.bases[nextbase++].name.assign(reinterpret_cast<const char*>(body), length);
        break;
      case 'e':
      case 'p':
        if (need(tag == 'e' ? 10 : 22)) {
          zfolddesign* d = nthdesign(r.i32());
          const int f = r.i16();
          if (d != nullptr && f >= 1 && f <= static_cast<int>(d->faces.size())) {
            zfoldface& face = d->faces[static_cast<size_t>(f - 1)];
            if (tag == 'e') {
              face.marker = 1;
              face.params[2] = r.real();
            } else {
              face.hasparams = 1;
              face.params[0] = r.real();
              face.params[1] = r.real();
              face.params[3] = r.real();
              face.params[4] = r.real();
            }
          }
        }
        break;
      case 'f':
        if (need(4))
          if (zfolddesign* d = nthdesign(r.i32())) d->fflag = 1;
        break;
      case 'r':
        if (need(4))
          if (zfolddesign* d = nthdesign(r.i32())) d->rflag = 1;
        break;
      case 'i':
        if (need(8))
          if (zfolddesign* d = nthdesign(r.i32())) {
            const int32_t number = r.i32();
            d->filenumber = number;
            // The number counts as a model only when the design has no faces and that model was
            // read; otherwise it is the master. The field not chosen is cleared, so a design never
            // keeps both.
            if (d->faces.empty() && number >= 1 && number <= static_cast<int32_t>(s.models.size())) {
              d->model = number;
              d->master = 0;
            } else {
              d->master = number;
              d->model = 0;
            }
          }
        break;
      case 't':
        // Cleared before the checks, so the lines behind a short or misdirected record are dropped
        // and not added to the previous design.
        lined = nullptr;
        if (need(8))
          if (zfolddesign* d = nthdesign(r.i32())) {
            d->linevalue = r.i32();
            d->haslines = 1;
            lined = d;
          }
        break;
      case 'u':
        // Lines without their design's "t" record are dropped.
        if (need(16) && lined != nullptr) lined->lines.push_back({r.real(), r.real(), r.real(), r.real()});
        break;
      case 'l':
        if (need(8))
          if (zfolddesign* d = nthdesign(r.i32())) d->lengthvalue = r.real();
        break;
      case 'g':
        group = nullptr;
        if (need(32))
          if (zfolddesign* d = nthdesign(r.i32())) {
            zlinegroup g;
            g.face = static_cast<int16_t>(r.i16());
            for (int16_t& v : g.values) v = static_cast<int16_t>(r.i16());
            g.value = r.i32();
            for (float& v : g.reals) v = r.real();
            // The line count is read and not used; the lines are gathered from the 'h' records
            // that follow.
            r.i16();
            g.name.assign(reinterpret_cast<const char*>(body + 32), static_cast<size_t>(length - 32));
            d->groups.push_back(std::move(g));
            group = &d->groups.back();
          }
        break;
      case 'h':
        // Elements of a braced list are evaluated from left to right, so the four reads keep the
        // file's order. Ordinary function arguments would not guarantee this.
        if (need(16) && group != nullptr) group->lines.push_back({r.real(), r.real(), r.real(), r.real()});
        break;
      case 'k':
      case 'w':
      case 's':
        if (need(tag == 's' ? 14 : 10)) {
          zfolddesign* d = nthdesign(r.i32());
          const int f = r.i16();
          if (d != nullptr && f >= 1 && f <= static_cast<int>(d->folds.size())) {
            // The tags fill separate slots, and slots without a record keep their value.
            zfold& fold = d->folds[static_cast<size_t>(f - 1)];
            if (tag == 'k') fold.ext[0] = r.real();
            if (tag == 'w') fold.ext[1] = r.real();
            if (tag == 's') {
              fold.ext[2] = r.real();
              fold.ext[3] = r.real();
            }
          }
        }
        break;
      case 'o':
        if (need(6))
          if (zfolddesign* d = nthdesign(r.i32())) d->ovalue = static_cast<int16_t>(r.i16());
        break;
      case 'q':
        if (need(14))
          if (zfolddesign* d = nthdesign(r.i32())) {
            for (int16_t& v : d->qvalues) v = static_cast<int16_t>(r.i16());
            d->qreal = r.real();
          }
        break;
      case 'j':
        if (need(14)) {
          const int b = r.i16();
          if (b >= 1 && b <= static_cast<int>(s.bases.size())) {
            zfoldbase& base = s.bases[static_cast<size_t>(b - 1)];
            base.marker = 1;
            for (float& v : base.jvalues) v = r.real();
          }
        }
        break;
      case 'm':
      case 'n':
        if (need(24)) {
          zdesignlistentry e;
          e.design = r.i32();
          e.face = static_cast<int16_t>(r.i16());
          e.value = static_cast<int16_t>(r.i16());
          for (float& v : e.reals) v = r.real();
          (tag == 'm' ? s.listm : s.listn).push_back(e);
        }
        break;
      case 'v':
        if (need(52)) {
          const int m = r.i32();
          if (m >= 1 && m <= static_cast<int>(s.models.size())) {
            z3dmodel& model = s.models[static_cast<size_t>(m - 1)];
            readtransform3d(&r, &model.transform);
            model.hastransform = 1;
            // The name here replaces the one from the model record, and the mark tells that the
            // transform came from the file.
            model.name.assign(reinterpret_cast<const char*>(body + 52), static_cast<size_t>(length - 52));
          }
        }
        break;
      default:
        // Records of kinds this reader does not know are skipped by their
        // length.
        break;
    }
  }
  return 1;
}

// ---------------------------------------------------------------- mesh vectors

void writemeshvectors(zdoc_tag* doc, zwsstate* st) {
  // Writes one block of vectors per mesh, each behind a 10-byte head with the model's written
  // position, the mesh's number in it and the vertex count.
  const z3dscene* s = sceneof(doc);
  if (s == nullptr || !msgok() || st->meshvectors == 0) return;
  const std::vector<int> models = modelnumbers(doc, st);
  zrec r;
  bool any = false;
  for (size_t m = 0; m < s->models.size() && msgok(); ++m) {
    if (models[m] == 0) continue;
    for (size_t k = 0; k < s->models[m].meshes.size(); ++k) {
      const z3dmesh& mesh = s->models[m].meshes[k];
      // The vectors must match the vertices in number, because the reader stops at the first head
      // whose count differs from the mesh.
      if (!mesh.hasvectors || mesh.vectors.size() != mesh.vertices.size()) continue;
      r.i16(models[m]);
      r.i32(static_cast<int32_t>(k + 1));
      r.i32(mesh.vertexcount());
      r.put();
      if (!any && msgok()) setwstocentry(st->embedsave, kWsKeyMeshVectors, 0);
      any = true;
      for (size_t v = 0; v < mesh.vectors.size() && msgok(); v += 3) writepoint3(&r, &mesh.vectors[v]);
    }
  }
  if (!any) emptyarea(st, kWsKeyMeshVectors);
  else if (msgok()) setwstocentry(st->embedsave, kWsKeyMeshVectors, 1);
}

// Attaches the vectors to meshes already read. They are optional: any mismatch ends the reading
// without a message, and the meshes completed before it keep theirs.
void readmeshvectors(zdoc_tag* doc, zwsstate* st) {
  if (st->level3d != 4) return;
  z3dscene& s = foldstate(doc)->scene;
  if (s.models.empty()) return;
  int32_t start = 0, end = 0;
  if (!findarea(st, kWsKeyMeshVectors, &start, &end)) {
    clearmsg();
    return;
  }
  zareareader a;
  a.fc = st->filecode;
  a.pos = start;
  a.end = end;
  size_t model = 0;
  size_t mesh = 0;
  while (!a.atend(10)) {
    const uint8_t* h = a.take(10);
    if (h == nullptr) return;
    const int m = wsget16(h);
    const int32_t k = wsget32(h + 2);
    const int32_t count = wsget32(h + 6);
    // Records come in increasing model and mesh order.
    if (m < 1 || static_cast<size_t>(m) > s.models.size() || static_cast<size_t>(m) < model + 1) return;
    // model is the index of the current model and mesh the lowest mesh index still allowed in it.
    // After mesh 2 of model 1 the next must be mesh 3 or later; a head for model 2 starts again at
    // mesh 1.
    if (static_cast<size_t>(m) != model + 1) {
      model = static_cast<size_t>(m - 1);
      mesh = 0;
    }
    z3dmodel& target = s.models[model];
    if (k < 1 || static_cast<size_t>(k) > target.meshes.size() || static_cast<size_t>(k) < mesh + 1) return;
    mesh = static_cast<size_t>(k - 1);
    z3dmesh& into = target.meshes[mesh];
    if (count != into.vertexcount() || !a.room(count, 12)) return;
    // Collected aside and moved in at the end, so a mesh whose data breaks off stays without
    // vectors instead of having half of them.
    std::vector<float> vectors(static_cast<size_t>(count) * 3);
    for (int32_t v = 0; v < count; ++v) {
      const uint8_t* e = a.take(12);
      if (e == nullptr) return;
      readpoint3(e, &vectors[static_cast<size_t>(3 * v)]);
    }
    into.vectors = std::move(vectors);
    into.hasvectors = 1;
    ++mesh;
  }
}

// ---------------------------------------------------------------- together

void write3dareas(zdoc_tag* doc, zwsstate* st) {
  // Nothing is written unless the save asks for format 4 and the document is a 3D one.
  if (st == nullptr || st->level3d != 4 || !is3ddocument(doc)) return;
  write3ddesigns(doc, st);
  writeanimations(doc, st);
  // The level follows from the key: 1 for the plain area, 2 for the extended one and 0 for none,
  // in which case nothing is written.
  write3dextras(doc, st, st->taggedkey == kWsKeyTagged ? 1 : (st->taggedkey == kWsKeyTaggedExt ? 2 : 0));
  writemeshvectors(doc, st);
}

// Returns 0 on success or when the file has no 3D area, -2 for newer records and -3 for damage.
// Trouble in the tagged records or mesh vectors does not fail the read, and a message left by them
// is cleared.
int read3dareas(zdoc_tag* doc, zwsstate* st) {
  const int designs = read3ddesigns(doc, st);
  if (designs == -1) return 0;
  // Set as soon as an area was present, before the failures are returned, so a document whose 3D
  // data is empty or unreadable still counts as a 3D one.
  doc->docmode = 2;
  if (designs == -2) return -2;
  if (designs < 0) return -3;
  const int animations = readanimations(doc, st);
  if (animations == -2) return -2;
  if (animations < 0) return -3;
  read3dextras(doc, st);
  readmeshvectors(doc, st);
  clearmsg();
  return 0;
}
