// Writing the items of a design as workspace records: item numbers and rule
// types only where they break the pattern, then the records of each kind.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgeexpand.h"
#include "core/mfg/bridgerules.h"
#include "core/model/extent.h"
#include "core/style/rulekinds.h"

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsitems.h"
#include "core/ws/wsrecords.h"

namespace {

void setpendingonce(const char* code) {
  if (gwork->pendingcode[0] == ' ' || gwork->pendingcode[0] == '\0')
    std::memcpy(gwork->pendingcode, code, 6);
}

}  // namespace

int ruletypefallback(int type) {
  if (type <= 255) return type;
  if (type == 262) return 10;
  if (type == 256) return 13;
  if (type <= 272) return 0;
  return type & 0xFF;
}

void writerulechange(zwsstate* /*st*/, const zitem* item) {
  int type = static_cast<const zitemhdr*>(item)->typecode;
  if (type == gwswrite.ruletype) return;
  if (type >= 0 && type <= 255) {
    putwsbyte(232, type);
  } else {
    putwsbyte(232, ruletypefallback(type & 0xFFFF));
    putwsshort(209, type);
  }
  gwswrite.ruletype = type;
}

namespace {

// Tack bridges: bridges with a tack style, or any bridges on a rule whose
// family carries them.
bool carriestackbridges(const zlineitem* line, const zbridgedata& rec) {
  if (rec.count <= 0) return false;
  const int cls = getrulekind(line->typecode);
  return rec.style > 0 || (cls >= 2 && cls <= 4);
}

// One piece inside a "B%d" sub-section: its number only where it breaks the
// pattern 100, 200, ..., its rule type where it changed.
void putpiece(zwsstate* st, zlineitem* piece, int num) {
  if (num != gwswrite.lastitem + 100) putwsshort(235, num);
  gwswrite.lastitem = num;
  piece->itemnum = static_cast<uint16_t>(num);
  writerulechange(st, piece);
  if (msgok()) putlinearc(piece, st);
}

// Writes the pieces of a cut line: one piece as the line itself, several as
// a sub-section named after the line's number.
void putpieces(zdoc_tag* doc, const zlineitem* line, zitem* pieces, bool tack, zwsstate* st) {
  if (pieces->next == nullptr) {
    // The item's own rule type went out before its tack type was known.
    writerulechange(st, pieces);
    if (msgok()) putlinearc(asline(pieces), st);
    return;
  }
  zsectionitem sec{};
  sec.type = ITEM_SECTION;
  sec.itemnum = line->itemnum;
  sec.typecode = static_cast<int16_t>(tack ? 0 : 1000);
  char name[16];
  std::snprintf(name, sizeof name, "B%d", line->itemnum);
  std::memset(sec.name, ' ', sizeof sec.name);
  std::memcpy(sec.name, name, std::min(std::strlen(name), sizeof sec.name));
  segmentextent(&line->geom, &sec.extent);
  putsectionstart(&sec, st);
  gwswrite.lastitem = -100;
  int num = 100;
  for (zitem* p = pieces; p != nullptr && msgok(); p = p->next, num += 100)
    putpiece(st, static_cast<zlineitem*>(p), num);
  if (msgok()) putsectionend(doc, st);
}

void freepieces(zitem* pieces) {
  while (pieces != nullptr) {
    zitem* next = pieces->next;
    ideleteitem_impl(&pieces);
    pieces = next;
  }
}

}  // namespace

void writebridgedline(zdoc_tag* doc, zlineitem* line, zwsstate* st) {
  static zbridgedata rec;
  copybridgedata(line->bridgekind, line->bridge, &rec);
  const bool tack = carriestackbridges(line, rec);
  // The tack rule type is the file's: the design's line keeps its own code.
  const int16_t former = line->typecode;
  if (tack) {
    tackbridgetype(doc, &rec, st, line);
    if (!msgok()) {
      line->typecode = former;
      return;
    }
  }
  // The file keeps one width per list and line: only a line whose widths
  // change is cut.
  zitem* pieces = splitbridgewidths(line);
  if (pieces == nullptr) {
    writerulechange(st, line);
    if (msgok()) putlinearc(line, st);
    line->typecode = former;
    return;
  }
  // The pieces stay with the write: the bridge tables written after all
  // items point at their bridge records.
  gwswrite.pieces.push_back(pieces);
  putpieces(doc, line, pieces, tack, st);
  line->typecode = former;
}

void writeexpandedline(zdoc_tag* doc, zlineitem* line, zwsstate* st) {
  static zbridgedata rec;
  copybridgedata(line->bridgekind, line->bridge, &rec);
  const bool tack = carriestackbridges(line, rec);
  // The bridge segments take the tack rule type, the rule pieces the line's
  // own code, which the design's line keeps.
  const int16_t former = line->typecode;
  if (tack) {
    tackbridgetype(doc, &rec, st, line);
    if (!msgok()) {
      line->typecode = former;
      return;
    }
  }
  // Old readers know no bridge records beyond a count, so every bridge
  // becomes a segment of its own; end bridges still fold into the line.
  zitem* pieces = splitatbridges(line, former, !tack, true);
  if (pieces == nullptr) {
    writerulechange(st, line);
    if (msgok()) putlinearc(line, st);
    line->typecode = former;
    return;
  }
  putpieces(doc, line, pieces, tack, st);
  freepieces(pieces);
  line->typecode = former;
}

void writewsitem(zwsstate* st, zitem* item, zdoc_tag* doc) {
  if (st == nullptr || !st->writer || !st->ownsfile || item == nullptr) return;
  int kind = item->type;
  // Most of a design, written in one piece.
  if (kind == ITEM_LINE && putplainline(asline(item))) return;
  if (kind != ITEM_SECEND) {
    int num = ashdr(item)->itemnum;
    if (num != gwswrite.lastitem + 100) {
      if (num <= gwswrite.lastitem) {
        num = gwswrite.lastitem + 1;
        int gui = getguirunning();
        if (gui == 0 || gui == 3) setpendingonce("UILEXT");
      }
      putwsshort(235, num);
    }
    gwswrite.lastitem = num;
  }
  if (kind != ITEM_SECEND && kind != ITEM_SECTION) writerulechange(st, item);
  if (!msgok()) return;
  switch (kind) {
    case ITEM_SECEND:
      putsectionend(doc, st);
      gwswrite.lastitem = -100;
      break;
    case ITEM_LINE: {
      zlineitem* line = asline(item);
      if (st->targetrev == 0 || line->bridge == nullptr)
        putlinearc(line, st);
      else if (st->targetrev <= 3)
        writeexpandedline(doc, line, st);
      else
        writebridgedline(doc, line, st);
      break;
    }
    case ITEM_SECTION:
      putsectionstart(assection(item), st);
      gwswrite.lastitem = -100;
      break;
    case ITEM_TEXT:
      puttextitem(astext(item), st);
      break;
    case ITEM_ARROW:
      putkind4item(asarrow(item), st);
      break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      putdimension(asdim(item), st);
      break;
    case ITEM_CONLINE:
      putconstline(ascon(item), st);
      break;
    case ITEM_MASK:
      putkind10item(asmask(item));
      break;
    case ITEM_BEZIER:
      putbezier(asbezier(item), st);
      break;
    case ITEM_IMAGE:
      putimageitem(asimage(item), st);
      break;
    case ITEM_FILEWIN:
      putreportwindow(asfilewin(item), st);
      break;
    default:
      break;
  }
}
