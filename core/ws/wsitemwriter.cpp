// Writing the items of a design as workspace records: item numbers and rule
// types only where they break the pattern, then the records of each kind.
#include <cstring>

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

void writebridgedline(zdoc_tag* /*doc*/, zlineitem* line, zwsstate* st) {
  // Splitting where the bridge widths change needs the bridge expansion of
  // the bridging code.
  if (line->bridge == nullptr) {
    putlinearc(line, st);
    return;
  }
  setmsg("NOTIMP");
}

void writeexpandedline(zdoc_tag* /*doc*/, zlineitem* line, zwsstate* st) {
  if (line->bridge == nullptr) {
    putlinearc(line, st);
    return;
  }
  setmsg("NOTIMP");
}

void writewsitem(zwsstate* st, zitem* item, zdoc_tag* doc) {
  if (st == nullptr || !st->writer || !st->ownsfile || item == nullptr) return;
  int kind = item->type;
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
