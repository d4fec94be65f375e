// Writing sections, items and variables of a document into an old-format
// workspace, and the save that grows the workspace until the design fits.
#include "core/ws/oldwswrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/consoleline.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgerules.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "core/ws/oldwsfile.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/channels.h"
#include "platform/base/paths.h"

namespace {

// One open section of the writer: its record, the chain of its records and
// its extent record.
struct zoldwritesec {
  // Number of the section's own record, kept so that endsection can find it again once the items
  // are written.
  int16_t record;
  // Chain that receives the records of the items in this section.
  int16_t chain;
  uint8_t extkind;    // 3 a real extent, 0 none
  int16_t conlines;   // construction lines written into it
  // In the order xmin, xmax, ymin, ymax, as extentfield writes them.
  float bounds[4];
};

// State of the save in progress. The back of sections is the innermost open one, and newrecordin
// puts every item there.
struct zoldwriter {
  std::vector<zoldwritesec> sections;
  int16_t varchain = 0;
  int16_t textchain = 0;
  zoldleftout leftout{};
};

zoldwriter* gwriter = nullptr;

// Makes the state on first use, so it also works again after freeoldwriter, then with all counts
// at zero.
zoldwriter& wr() {
  if (gwriter == nullptr) gwriter = new zoldwriter();
  return *gwriter;
}

// The largest value a signed 16-bit length field can hold.
constexpr int kMaxOldText = 32767;

// The bytes of one field, built before any record is made so that an item
// holding a value the format cannot encode is left out whole.
struct zfieldbytes {
  // A field can't be larger than a page, so one page of buffer is enough for any of them.
  uint8_t b[kOldPageSize];
  int n = 0;
  bool ok = true;
  // A value that does not fit in the page adds nothing and clears ok. Nothing sets ok again, so
  // one test after the last value covers the whole field.
  void i16(int v) {
    if (n + 2 > kOldPageSize) {
      ok = false;
      return;
    }
    oldput16(b + n, v);
    n += 2;
  }
  // When only the encoding fails, four bytes are still added. Later values keep their places, but
  // the field must not be used because ok is false.
  void real(float v) {
    int32_t x = 0;
    if (!putoldreal(v, &x)) ok = false;
    if (n + 4 > kOldPageSize) {
      ok = false;
      return;
    }
    oldput32(b + n, x);
    n += 4;
  }
  // Characters blank-padded to width.
  void chars(const char* text, int length, int width) {
    // Text shorter than width is filled with blanks and longer text is cut: "AB" at width 4
    // becomes "AB" and two blanks.
    if (n + width > kOldPageSize) {
      ok = false;
      return;
    }
    for (int i = 0; i < width; ++i) b[n + i] = i < length ? static_cast<uint8_t>(text[i]) : ' ';
    n += width;
  }
};

// Does not look at f.ok. A field that can fail has to be tested before its record is made.
bool putblock(const zoldrec& rec, int field, const zfieldbytes& f) {
  return putoldfield(rec, field, OLDFIELD_BLOCK, f.b, f.n);
}

// The defined length of a block field of a type (0 after an internal error).
int fieldlength(int type, int field) {
  int off = 0, kind = 0, len = 0;
  if (!oldtypefield(type, field, &off, &kind, &len)) return 0;
  return len;
}

// Written as a negated comparison so that a NaN xmin counts as empty too. The inverted start
// extent of saveoldworkspace (1e11 to -1e11) is also caught here.
bool emptyextent(const zsize_tag& e) { return !(e.xmin < 1e10f) || e.xmin > e.xmax || e.ymin > e.ymax; }

// Field 6: the kind plus four times the construction lines, then the bounds.
zfieldbytes extentfield(uint8_t kind, int conlines, const float* bounds) {
  // Kind 3 with 2 construction lines is stored as 3 + 4 * 2 = 11, and kind 0 with 2 lines as 8.
  // With kind 0 the bounds are replaced by zeros, so the huge values of an empty extent never
  // reach the encoder.
  zfieldbytes f;
  f.i16(kind + 4 * conlines);
  for (int i = 0; i < 4; ++i) f.real(kind == 0 ? 0.0f : bounds[i]);
  return f;
}

// Translation first, then the four matrix terms. The result's ok tells whether all six could be
// encoded.
zfieldbytes placementfield(const ztransform_tag& t) {
  zfieldbytes f;
  const float v[6] = {t.tx, t.ty, t.m11, t.m12, t.m21, t.m22};
  for (float x : v) f.real(x);
  return f;
}

// Takes exactly ten characters, so name10 must have ten readable bytes; a terminator is not looked
// for.
zfieldbytes namefield(const char* name10) {
  zfieldbytes f;
  f.chars(name10, 10, 10);
  return f;
}

// Makes a record in the chain of the innermost open section. With no section open it sets "ADSDEF"
// and makes nothing.
bool newrecordin(int type, zoldrec* rec) {
  zoldwriter& w = wr();
  if (w.sections.empty()) {
    setmsg("ADSDEF");
    return false;
  }
  return newoldrecord(type, w.sections.back().chain, rec);
}

// The text field (length and first chunk) of a text of at most 32,767
// characters.
bool textfield(const char* text, int length, zfieldbytes* f) {
  // The chunks go into the text chain first, because the field must hold the number of the first
  // one. Callers therefore do their checks for unencodable values before this call, or the chunks
  // of a dropped item would stay in the file.
  const int16_t first = writeoldtext(text, length);
  if (!msgok()) return false;
  f->i16(length);
  f->i16(first);
  return true;
}

// Writes a line or arc with its bridges squeezed into one code and one width. Codes 1 to 251 are a
// bridge count, 252 to 254 come from encodeendbridges, 255 stands for bridge kind 4, and 0 means
// no bridges were stored.
void writeline(const zlineitem* line) {
  zoldwriter& w = wr();
  static zbridgedata bri;
  copybridgedata(line->bridgekind, line->bridge, &bri);
  zgeomline g = line->geom;
  int code = 0;
  float width = 0.0f;
  // Nicks are not written, so a line that has them counts as having lost something even if its
  // bridges can be encoded.
  bool lost = bri.nickcount > 0;
  if (line->bridgekind == 4 || bri.kind == 4) {
    // The width stays 0 with this code.
    code = 255;
  } else if (bri.kind == 1 && bri.count >= 1 && bri.count <= 251 && bri.style == 0) {
    // The limit of 251 in the test keeps a plain count from being read as one of the codes from
    // 252 up.
    code = bri.count;
    width = bri.width;
  } else if (bri.kind == 3) {
    // The call works on copies, so the geometry stays untouched if the end bridges turn out not to
    // be encodable.
    zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    float length = g.length;
    int trimmed = 0;
    encodeendbridges(line, &s, &e, &length, &trimmed);
    if (trimmed >= 252) {
      // Bridges at the ends are folded into the line: it is written shorter
      // by their widths and the code tells the reader where they were.
      if (g.radius >= 0.0f && g.length > 0.0f) {
        // Code 254 takes off two bridge widths, the others one. An arc of length 10 and sweep 90
        // with bridges of width 1 at both ends gets 90 * (10 - 2) / 10 = 72. The old g.length is
        // needed here, so it is replaced only afterwards.
        const float cut = bri.width * (trimmed == 254 ? 2.0f : 1.0f);
        g.sweep = g.sweep * (g.length - cut) / g.length;
      }
      g.startx = s.x;
      g.starty = s.y;
      g.endx = e.x;
      g.endy = e.y;
      g.length = length;
      code = trimmed;
      width = bri.width;
    } else {
      // The line is still written, at full length and with code 0; only its bridges are counted as
      // left out.
      lost = true;
    }
  } else if (bri.kind != 0) {
    lost = true;
  }
  zfieldbytes f;
  f.i16(line->itemnum);
  f.i16(line->typecode);
  f.i16(line->pointage);
  f.i16(code);
  f.real(width);
  f.real(g.startx);
  f.real(g.starty);
  f.real(g.endx);
  f.real(g.endy);
  // A negative radius marks a straight line. Arcs have three more reals, and the record type
  // chosen below must agree with that.
  const bool arc = g.radius >= 0.0f;
  if (arc) {
    f.real(g.centrex);
    f.real(g.centrey);
    f.real(g.sweep);
  }
  // Tested before the bridges are counted, so a line that is dropped whole appears once in the
  // report and not also under bridges.
  if (!f.ok) {
    ++w.leftout.bigreals;
    return;
  }
  if (lost) ++w.leftout.bridges;
  zoldrec rec;
  if (!newrecordin(arc ? OLDREC_ARC : OLDREC_LINE, &rec)) return;
  putblock(rec, 1, f);
}

// Writes a sub-section or an include. Only a sub-section is pushed on the stack and needs an
// endsection later; an include is a single record holding a file name and a placement.
void writesection(const zsectionitem* s) {
  zoldwriter& w = wr();
  const bool empty = emptyextent(s->extent);
  const float bounds[4] = {s->extent.xmin, s->extent.xmax, s->extent.ymin, s->extent.ymax};
  const uint8_t kind = empty ? 0 : 3;
  zfieldbytes ext = extentfield(kind, 0, bounds);
  if (!ext.ok) ext = extentfield(0, 0, bounds);
  zfieldbytes name = namefield(s->name);
  if (s->include != 0) {
    // An include without a usable placement would land in the wrong place, so it is left out whole
    // and counted.
    zfieldbytes place = placementfield(s->placement);
    if (!place.ok) {
      ++w.leftout.bigreals;
      return;
    }
    zfieldbytes file;
    // The file name field's width comes from the type definition and is checked against the range
    // this code expects before the name is padded to it.
    const int width = fieldlength(OLDREC_INCLUDE, 7);
    if (width < 1 || width > 260) {
      oldinternalerror("ADDFNM");
      return;
    }
    file.chars(s->u.filename, static_cast<int>(strnlen(s->u.filename, sizeof s->u.filename)), width);
    zoldrec rec;
    if (!newrecordin(OLDREC_INCLUDE, &rec)) return;
    putblock(rec, 9, name);
    putblock(rec, 6, ext);
    putblock(rec, 8, place);
    putblock(rec, 7, file);
    putoldint(rec, 12, s->itemnum);
    return;
  }
  zoldrec rec;
  if (!newrecordin(OLDREC_SECTION, &rec)) return;
  const int16_t number = rec.number;
  // The sub-section's own chain, separate from the parent's chain that holds its record.
  const int16_t chain = makeoldchain(0);
  if (!msgok()) return;
  putblock(rec, 9, name);
  putblock(rec, 6, ext);
  // A sub-section keeps its items in its own coordinates: the identity
  // placement, which readers compose with the parent's.
  putblock(rec, 8, placementfield(identitytrans));
  putoldint(rec, 10, chain);
  putoldint(rec, 12, s->itemnum);
  zoldwritesec sec{number, chain, kind, 0, {bounds[0], bounds[1], bounds[2], bounds[3]}};
  // From here on newrecordin puts items into this section's chain, until endsection takes it off
  // again.
  w.sections.push_back(sec);
}

// Closes the innermost section. A surplus end marker finds the stack empty and does nothing.
void endsection() {
  zoldwriter& w = wr();
  if (w.sections.empty()) return;
  const zoldwritesec sec = w.sections.back();
  w.sections.pop_back();
  // Without construction lines the extent field written when the section was opened is already
  // right. Otherwise it is written again, since the count is known only now.
  if (sec.conlines == 0) return;
  zoldrec rec;
  if (!locateoldrecord(sec.record, &rec)) return;
  zfieldbytes ext = extentfield(sec.extkind, sec.conlines, sec.bounds);
  putblock(rec, 6, ext);
}

// Both reasons for leaving a text out, its length and its reals, are tested before anything is
// written.
void writetext(const ztextitem* t) {
  zoldwriter& w = wr();
  const int length = longstrlen(t->text);
  if (length > kMaxOldText) {
    ++w.leftout.longtexts;
    return;
  }
  zfieldbytes head;
  head.i16(t->itemnum);
  head.i16(t->typecode);
  head.i16(t->justify);
  zfieldbytes cell;
  const ztextcell& c = t->cell;
  for (float v : {c.size, c.angle, c.slant, c.anchorx, c.anchory, c.width, c.height}) cell.real(v);
  if (!cell.ok) {
    ++w.leftout.bigreals;
    return;
  }
  std::vector<char> chars(static_cast<size_t>(length) + 1);
  int16_t got = 0;
  if (length > 0) igettextstr_impl(t->text, chars.data(), &got);
  zfieldbytes text;
  // The length stored is the number of characters actually copied, and an empty text is stored as
  // length 0 with first chunk 0.
  if (!textfield(chars.data(), length > 0 ? got : 0, &text)) return;
  zoldrec rec;
  if (!newrecordin(OLDREC_TEXT, &rec)) return;
  putblock(rec, 2, head);
  putblock(rec, 3, cell);
  putblock(rec, 4, text);
}

void writearrow(const zarrowitem* a) {
  zfieldbytes f;
  f.i16(a->itemnum);
  f.i16(a->typecode);
  for (float v : {a->start.x, a->start.y, a->end.x, a->end.y, a->headsize}) f.real(v);
  if (!f.ok) {
    ++wr().leftout.bigreals;
    return;
  }
  zoldrec rec;
  if (!newrecordin(OLDREC_ARROW, &rec)) return;
  putblock(rec, 15, f);
}

// kind is the item type and selects the record type. All three real-holding fields are tested
// before the text goes into the text chain.
void writedimension(const zdimitem* d, int kind) {
  zfieldbytes head;
  head.i16(d->itemnum);
  head.i16(d->typecode);
  head.real(d->value);
  head.i16(d->format);
  zfieldbytes cell;
  const ztextcell& c = d->cell;
  for (float v : {c.size, c.angle, c.slant, c.anchorx, c.anchory, c.width, c.height}) cell.real(v);
  zfieldbytes pts;
  const zdimpoints& p = d->pts;
  for (float v : {p.a.x, p.a.y, p.b.x, p.b.y, p.g.x, p.g.y, p.h.x, p.h.y, p.e1, p.e2}) pts.real(v);
  if (!head.ok || !cell.ok || !pts.ok) {
    ++wr().leftout.bigreals;
    return;
  }
  // Forces the stored length into 0 to kDimTextSize, so that no characters are read beyond the
  // item's text buffer.
  int n = d->textlen;
  if (n < 0) n = 0;
  if (n > kDimTextSize) n = kDimTextSize;
  zfieldbytes text;
  if (!textfield(d->text, n, &text)) return;
  zoldrec rec;
  // Relies on the four dimension item types and the four record types being numbered consecutively
  // in the same order: ITEM_DIM1 + 2 gives OLDREC_DIMFIRST + 2.
  if (!newrecordin(OLDREC_DIMFIRST + kind - ITEM_DIM1, &rec)) return;
  putblock(rec, 4, text);
  putblock(rec, 16, head);
  putblock(rec, 3, cell);
  putblock(rec, 17, pts);
}

void writeconline(const zconitem* c) {
  zfieldbytes f;
  f.i16(c->itemnum);
  f.i16(c->typecode);
  f.i16(c->kind);
  for (float v : {c->point.x, c->point.y, c->vector.x, c->vector.y}) f.real(v);
  if (!f.ok) {
    ++wr().leftout.bigreals;
    return;
  }
  zoldrec rec;
  if (!newrecordin(OLDREC_CONLINE, &rec)) return;
  putblock(rec, 19, f);
  // Counted only after a successful write; endsection adds the total to the section's extent
  // field.
  if (msgok() && !wr().sections.empty()) ++wr().sections.back().conlines;
}

void writemask(const zmaskitem* m) {
  zfieldbytes f;
  f.i16(m->itemnum);
  f.i16(m->typecode);
  for (float v : {m->pos.x, m->pos.y, m->dir.x, m->dir.y, m->length, m->width}) f.real(v);
  if (!f.ok) {
    ++wr().leftout.bigreals;
    return;
  }
  zoldrec rec;
  if (!newrecordin(OLDREC_MASK, &rec)) return;
  putblock(rec, 18, f);
}

// Works on a copy, so the document keeps its curve. The expanded pieces go back through
// writeolditem one by one.
void writebezier(zdoc_tag* doc, const zitem* item) {
  zitem* list = icopyitem_impl(item);
  expandbeziers(doc, &list);
  // A curve the expansion had to leave as it was has no record of its own.
  for (zitem* p = list; p != nullptr && msgok(); p = p->next) {
    // Passing a remaining curve to writeolditem would lead straight back here without end, so it
    // is counted instead.
    if (p->type == ITEM_BEZIER) ++wr().leftout.beziers;
    else writeolditem(doc, p);
  }
  // The whole list is freed, also when a failure ended the loop above early. The next pointer is
  // read before its item is deleted.
  while (list != nullptr) {
    zitem* next = list->next;
    ideleteitem_impl(&list);
    list = next;
  }
}

// Writes a node of the section tree and everything below it in tree order;
// sections whose name begins with a blank are not written, their items go
// into the section that holds them.
void writenode(zdoc_tag* doc, const zitemtree* node) {
  if (node == nullptr || !msgok()) return;
  // The walk stands in for an item search and ends on the stop byte like one.
  if (gwork->stopflag != 0) {
    // The message makes msgok false, so the remaining calls of the walk return at once and the
    // save fails as a whole.
    setmsg("ZZSTOP");
    return;
  }
  if (node->header != nullptr) {
    zitem* s = sectionitemfromnode(node);
    if (s == nullptr) return;
    const bool include = node->kind == TREE_INCLUDE;
    // Includes are written whatever their name, since their content has no other place to go.
    const bool named = include || assection(s)->name[0] != ' ';
    if (named) writeolditem(doc, s);
    if (!include) {
      writenode(doc, node->left);
      writenode(doc, node->right);
      // Must match the writeolditem above. Closing a section that was not written would close its
      // parent, and later items would go into the wrong chain.
      if (named && msgok()) endsection();
    }
    ideleteitem_impl(&s);
    return;
  }
  if (node->kind == TREE_LEAF) {
    writeolditem(doc, node->item);
    return;
  }
  // An inner node holds nothing itself; left before right keeps the items in tree order.
  writenode(doc, node->left);
  writenode(doc, node->right);
}

// Writes the real and text variables that the format can hold. One that can't be stored is counted
// and skipped, and the loop goes on; any other message ends it.
void writevariables(zdoc_tag* doc) {
  zoldwriter& w = wr();
  static char text[kMaxOldText + 1];
  for (const zvarrecord* n = doc->varlist; n != nullptr && msgok(); n = n->next) {
    for (int i = 0; i < n->count && msgok(); ++i) {
      const uint32_t mag = n->keys[i];
      if (mag == static_cast<uint32_t>(kSpecialVarName)) continue;
      // The list stores names as positive magnitudes, while the name functions used here take the
      // negated value.
      const int32_t key = -static_cast<int32_t>(mag);
      const int32_t kind = varnamekind(key);
      if (kind == VARKIND_RECORD) {
        ++w.leftout.recordvars;
        continue;
      }
      char name[16] = {};
      int end = 0;
      iunpackvname_impl(key, 1, &end, name);
      // Names have room for four characters: "ABCD" is written, "ABCDE" is skipped.
      if (end >= 5) {
        ++w.leftout.longnames;
        continue;
      }
      int16_t w1 = 0, w2 = 0;
      packoldname(name, end, &w1, &w2);
      zvarslot* slot = varslotat(doc, n->slots[i]);
      if (kind == VARKIND_TEXT) {
        int length = 0;
        getslottextvalue(doc, n->slots[i], text, &length, kMaxOldText);
        // The text did not fit in the buffer. The message has to be cleared, or msgok would end
        // both loops and the save would fail over one long text.
        if (msgis("UITBUF")) {
          clearmsg();
          ++w.leftout.longtexts;
          continue;
        }
        writeoldtextvar(w1, w2, text, length);
      } else {
        const float value = slot != nullptr ? slot->real : 0.0f;
        int32_t stored = 0;
        // A trial encoding, so that no variable record is made for a value that can't be stored.
        if (!putoldreal(value, &stored)) {
          ++w.leftout.bigreals;
          continue;
        }
        writeoldrealvar(w1, w2, value);
      }
    }
  }
}

// ---- the file of a named save: created exclusively beside the target

std::string folderof(const std::string& path) {
  // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The temporary file is made in the target's own folder because rename can't move a file to
// another file system.
std::FILE* createtemp(const std::string& folder, std::string* name) {
  static int counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "/OLDWS%d_%d.TMP", static_cast<int>(::getpid() % 100000), ++counter);
    const std::string candidate = folder + buf;
    // O_EXCL makes the open fail if the name is taken, so an existing file is never overwritten.
    // Only that failure leads to another try with the next counter value; any other error gives up
    // at once.
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::FILE* f = ::fdopen(fd, "w+b");
      if (f == nullptr) {
        ::close(fd);
        ::unlink(candidate.c_str());
        break;
      }
      *name = candidate;
      return f;
    }
    if (errno != EEXIST) break;
  }
  setmsg("UFAOPN");
  return nullptr;
}

// Saves the message around the output, so that printing progress can't change the result the save
// is about to report. The code is six bytes without a terminator.
void consoleout(const char* text) {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  outline(text);
  std::memcpy(gwork->messagecode, keep, 6);
}

// The next larger step, or 0 when there is none. A save that began at 300 pages goes on with 500,
// and one that filled 1,200 or more falls back to the native format.
int nextsize(int n) {
  if (n <= 239) return 240;
  if (n <= 499) return 500;
  if (n <= 799) return 800;
  if (n <= 1199) return 1200;
  return 0;
}

// Builds one line from the counts that are not zero, such as "1 Bezier curve, 3 texts too long".
// quiet suppresses only the line; the warning is set either way.
void reportleftout(bool quiet) {
  const zoldleftout& l = wr().leftout;
  const struct {
    int count;
    const char* one;
    const char* many;
  } parts[] = {
      {l.beziers, "Bezier curve", "Bezier curves"},
      {l.bridges, "line's bridges", "lines' bridges"},
      {l.bigreals, "item or variable with a value of 1e10 or more", "items or variables with values of 1e10 or more"},
      {l.longtexts, "text too long", "texts too long"},
  };
  std::string line = "  Left out of the old format workspace:";
  bool any = false;
  for (const auto& p : parts) {
    if (p.count == 0) continue;
    line += any ? ", " : " ";
    line += std::to_string(p.count) + " " + (p.count == 1 ? p.one : p.many);
    any = true;
  }
  if (!any) return;
  if (!quiet) consoleout((line + ".").c_str());
  setmsg("WOLDOM");
}

// Images, file windows, record variables and long names have no place in
// the format at all and go quietly; the warning is for what the format has a
// place for but could not take, which would otherwise vanish unnoticed.
bool anyleftout() {
  const zoldleftout& l = wr().leftout;
  return l.beziers + l.bigreals + l.bridges + l.longtexts > 0;
}

}  // namespace

// Also ends the life of the reference that oldleftout returned.
void freeoldwriter() {
  delete gwriter;
  gwriter = nullptr;
}

// The reference stays valid until freeoldwriter, but its counts start again with every attempt of
// a later save.
const zoldleftout& oldleftout() { return wr().leftout; }

void beginoldws(int size, const zsize_tag& rootextent) {
  zoldwriter& w = wr();
  // A save that failed partway can leave sections open, so the stack is emptied first.
  w.sections.clear();
  w.varchain = 0;
  w.textchain = 0;
  createoldws(size);
  if (!msgok()) return;
  const int16_t rootchain = goldws->roots[2];
  zoldrec rec;
  if (!newoldrecord(OLDREC_SECTION, rootchain, &rec)) return;
  const int16_t chain = makeoldchain(0);
  if (!msgok()) return;
  char blank[10];
  // The root section is given a name of ten blanks.
  std::memset(blank, ' ', sizeof blank);
  const bool empty = emptyextent(rootextent);
  const float bounds[4] = {rootextent.xmin, rootextent.xmax, rootextent.ymin, rootextent.ymax};
  zfieldbytes ext = extentfield(empty ? 0 : 3, 0, bounds);
  if (!ext.ok) ext = extentfield(0, 0, bounds);
  putblock(rec, 9, namefield(blank));
  putblock(rec, 6, ext);
  putblock(rec, 8, placementfield(identitytrans));
  putoldint(rec, 10, chain);
  putoldint(rec, 12, 0);
  // The root is the bottom of the stack, so items can be written right away. One final endsection
  // has to close it.
  w.sections.push_back(zoldwritesec{rec.number, chain, static_cast<uint8_t>(empty ? 0 : 3), 0,
                                    {bounds[0], bounds[1], bounds[2], bounds[3]}});
  w.varchain = makeoldchain(OLDREC_VARIABLE);
  if (!msgok()) return;
  if (!newoldrecord(OLDREC_WSDEF, rootchain, &rec)) return;
  putoldint(rec, 20, w.varchain);
  putoldint(rec, 21, -1);
  w.textchain = makeoldchain(0);
  if (!msgok()) return;
  if (!newoldrecord(OLDREC_TEXTDEF, rootchain, &rec)) return;
  putoldint(rec, 20, w.textchain);
}

// Returns 0 for an empty text and also on failure, so callers must check msgok to tell the two
// apart.
int16_t writeoldtext(const char* text, int length) {
  zoldwriter& w = wr();
  if (length <= 0) return 0;
  const int width = fieldlength(OLDREC_CHUNK, 41);
  if (width < 1) return 0;
  // Rounds up: with a width of 40, 100 characters take (100 + 39) / 40 = 3 chunks, the last
  // holding 20 characters and 20 blanks.
  const int chunks = (length + width - 1) / width;
  int16_t next = 0;
  // From the last chunk back, so that each chunk can name the one after it.
  for (int k = chunks - 1; k >= 0 && msgok(); --k) {
    const int from = k * width;
    const int n = length - from < width ? length - from : width;
    zfieldbytes f;
    f.chars(text + from, n, width);
    zoldrec rec;
    if (!newoldrecord(OLDREC_CHUNK, w.textchain, &rec)) return 0;
    putblock(rec, 41, f);
    // The last chunk is written first and gets 0, which marks the end of the text.
    putoldint(rec, 40, next);
    next = rec.number;
  }
  return msgok() ? next : 0;
}

// Does not report a value that can't be encoded as left out; writevariables tests for that
// beforehand.
void writeoldrealvar(int16_t word1, int16_t word2, float value) {
  zoldrec rec;
  if (!newoldfixedrecord(wr().varchain, &rec)) return;
  putoldint(rec, 24, word1);
  putoldint(rec, 25, word2 - 40);
  // The second name word is stored less 40 here and less 80 for a text variable, so reading the
  // word back needs the amount that belongs to the kind.
  putoldint(rec, 28, 1);
  putoldrealfield(rec, 27, value);
}

void writeoldtextvar(int16_t word1, int16_t word2, const char* text, int length) {
  // The text goes first because the variable's record holds the number of its first chunk. If that
  // fails, no variable is made.
  const int16_t first = writeoldtext(text, length);
  if (!msgok()) return;
  zoldrec rec;
  if (!newoldfixedrecord(wr().varchain, &rec)) return;
  putoldint(rec, 24, word1);
  putoldint(rec, 25, word2 - 80);
  putoldint(rec, 28, 1);
  putoldint(rec, 29, length);
  putoldint(rec, 30, first);
}

// Does nothing once a message is set, so callers may go on passing items after a failure and check
// at the end.
void writeolditem(zdoc_tag* doc, zitem* item) {
  if (item == nullptr || !msgok()) return;
  zoldwriter& w = wr();
  switch (item->type) {
    case ITEM_SECEND: endsection(); break;
    case ITEM_LINE: writeline(asline(item)); break;
    case ITEM_SECTION: writesection(assection(item)); break;
    case ITEM_TEXT: writetext(astext(item)); break;
    case ITEM_ARROW: writearrow(asarrow(item)); break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: writedimension(asdim(item), item->type); break;
    case ITEM_CONLINE: writeconline(ascon(item)); break;
    case ITEM_MASK: writemask(asmask(item)); break;
    case ITEM_BEZIER: writebezier(doc, item); break;
    case ITEM_IMAGE: ++w.leftout.images; break;
    case ITEM_FILEWIN: ++w.leftout.filewindows; break;
    default: break;
  }
}

// Repeats the complete write at growing sizes until it fits, then puts the finished file in place
// and marks the document as old format.
void saveoldworkspace(zdoc_tag* doc, int size, const zfileiofns_tag* callbacks) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (docincomplete(doc)) {
    setmsg("UFAINC");
    return;
  }
  if (size < 1) {
    setmsg("UIDVAL");
    return;
  }
  // Without callbacks the document is saved under its own file name; with them there is no
  // temporary file and no rename.
  const bool named = callbacks == nullptr;
  std::string target;
  std::string temp;
  std::FILE* file = nullptr;
  if (named) {
    if (doc->docfilename[0] == '\0') {
      setmsg("UFANEX");
      return;
    }
    target = qb::tosyspath(qb::resolvepath(doc->docfilename));
    if (!qb::replaceablebyrename(target)) {
      setmsg("UFAOPN");
      return;
    }
    // The target is replaced only by a complete file: a failed save leaves
    // it as it was.
    file = createtemp(folderof(target), &temp);
    if (file == nullptr) return;
  }
  const bool quiet = gwork->filelevel != 0;
  int n = size;
  for (;;) {
    // Each attempt writes everything again, so counts kept from the last one would be reported
    // twice.
    wr().leftout = zoldleftout{};
    // Empties the file of the previous attempt. The stream is flushed first, so that no buffered
    // bytes of that attempt are written after the cut.
    if (file != nullptr && (std::fflush(file) != 0 || ::ftruncate(fileno(file), 0) != 0)) {
      setmsg("UFAWRI");
      break;
    }
    if (file != nullptr) std::rewind(file);
    useoldwritefile(file, callbacks);
    // Inverted bounds, which emptyextent recognises, serve a document without a root section.
    zsize_tag rootext = {1e11f, -1e11f, 1e11f, -1e11f};
    if (doc->rootsection != nullptr) rootext = doc->rootsection->extent;
    beginoldws(n, rootext);
    if (msgok()) {
      gwork->wssaving = 1;
      if (doc->rootsection != nullptr) {
        // The walk starts below the root, because beginoldws has already written and opened the
        // root section.
        writenode(doc, doc->rootsection->left);
        writenode(doc, doc->rootsection->right);
      }
      // Closes the root section, which also stores its construction line count.
      if (msgok()) endsection();
      gwork->wssaving = 0;
    }
    if (msgok()) writevariables(doc);
    endoldws(msgok());
    closeoldfile();
    // Only a full workspace leads to another attempt; success and every other failure leave the
    // loop.
    if (!msgis("FDPPHF")) break;
    clearmsg();
    if (!quiet) {
      const std::string line = "Workspace full at size " + std::to_string(n);
      consoleout(line.c_str());
    }
    const int next = nextsize(n);
    if (next == 0) {
      // Too big for the old format: the design is kept in the native one.
      if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
        ::unlink(temp.c_str());
      }
      saveworkspace(doc, nullptr, 1, named ? kSaveNamed : kSaveThroughCode, 0, callbacks, nullptr, nullptr, 0);
      // The native save worked, yet the message still tells the caller that the design did not fit
      // the old format. The document's format fields are not set on this path.
      if (msgok()) setmsg("FDPPHF");
      return;
    }
    n = next;
    if (!quiet) {
      const std::string line = " ... attempting to save with size " + std::to_string(n);
      consoleout(line.c_str());
    }
  }
  if (file != nullptr) {
    bool ok = msgok();
    // The data is forced to disk before the rename, so that the target's name can't come to stand
    // for a file whose content was not yet stored.
    if (ok && (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0)) {
      setmsg("UFAWRI");
      ok = false;
    }
    // fclose stands first in the condition so that the file is closed even after an earlier error,
    // while the message of that error is kept.
    if (std::fclose(file) != 0 && ok) {
      setmsg("UFAWRI");
      ok = false;
    }
    if (!ok) {
      ::unlink(temp.c_str());
      return;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
      ::unlink(temp.c_str());
      setmsg("UFAREN");
      return;
    }
  }
  if (!msgok()) return;
  doc->fileformat = kRestoreKindOld;
  // The size that finally fitted, which can be larger than the one asked for.
  doc->oldformatsize = n;
  if (!quiet) {
    const std::string line = std::string("  Saved as old format workspace in file ") + doc->docfilename + ".";
    consoleout(line.c_str());
  }
  // Comes last because it sets a message: after "WOLDOM" msgok may no longer hold, although the
  // file is already in place.
  if (anyleftout()) reportleftout(quiet);
}
