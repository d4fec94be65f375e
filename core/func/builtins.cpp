#include "core/func/builtins.h"

#include <cmath>
#include <cstring>

#include "core/func/textutil.h"
#include "core/func/valuestack.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "korvid/context.h"

namespace {

// The comparison tolerance of the relational operators, as single precision.
constexpr float kTolerance = 0.0001f;

zparsedcmd& stacks() { return gwork->parsedcmd; }

// Two operands a (below) and b (top) are on the real stack; "UIDMIS" otherwise.
inline bool twooperands() {
  if (stacks().valuecount < 2) {
    setmsg("UIDMIS");
    return false;
  }
  return true;
}

inline bool oneoperand() {
  if (stacks().valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  return true;
}

// The result of a two-operand operator goes into a's slot.
inline void setbinary(float value) {
  zparsedcmd& p = stacks();
  p.values[p.valuecount - 1] = value;
  popcmdvalue();
}

float degrees(float radians) { return radians / kDegToRad; }

}  // namespace

// ---------------------------------------------------------------- operators

void bftconcat(int) {
  zparsedcmd& p = stacks();
  if (p.textcount < 2) {
    setmsg("UIDMIS");
    return;
  }
  // The lower text now runs to the end of the top one; no characters move.
  --p.textcount;
  if (p.textmark > p.textcount) p.textmark = p.textcount;
}

void bfor(int) {
  if (!twooperands()) return;
  float a = realat(1), b = realat(0);
  setbinary((a != 0.0f || b != 0.0f) ? 1.0f : 0.0f);
}

void bfand(int) {
  if (!twooperands()) return;
  float a = realat(1), b = realat(0);
  setbinary((a == 0.0f || b == 0.0f) ? 0.0f : a);
}

void bfnot(int) {
  if (!oneoperand()) return;
  float& t = realat(0);
  t = t == 0.0f ? 1.0f : 0.0f;
}

void bfrelation(int index) {
  if (!twooperands()) return;
  float a = realat(1), b = realat(0);
  bool r = false;
  double diff = std::fabs(static_cast<double>(b - a));
  switch (index) {
    case OP_EQ: r = diff < kTolerance; break;
    case OP_NE: r = diff >= kTolerance; break;
    case OP_LT: r = a < b - kTolerance; break;
    case OP_LE: r = a <= b + kTolerance; break;
    case OP_GT: r = a > b + kTolerance; break;
    case OP_GE: r = a >= b - kTolerance; break;
    default: return;
  }
  setbinary(r ? 1.0f : 0.0f);
}

void bfarith(int index) {
  if (!twooperands()) return;
  float a = realat(1), b = realat(0);
  float r = index == OP_ADD ? a + b : index == OP_SUB ? a - b : a * b;
  setbinary(r);
}

void bfdiv(int) {
  if (!twooperands()) return;
  float b = realat(0);
  popcmdvalue();
  float& a = realat(0);
  // The limit is formed in single precision, so 1e11 / 10 is refused too.
  float limit = std::fabs(b) * 1e10f;
  if (std::fabs(static_cast<double>(a)) >= static_cast<double>(limit)) {
    setmsg("UIDIVZ");
    return;
  }
  a = a / b;
}

void bfusub(int) {
  if (!oneoperand()) return;
  realat(0) = -realat(0);
}

// ---------------------------------------------------------------- numbers

void bfabsolute(int) {
  if (oneoperand()) realat(0) = std::fabs(realat(0));
}

void bfarctan(int) {
  if (!oneoperand()) return;
  float& x = realat(0);
  x = static_cast<float>(std::atan(static_cast<double>(x)) / 0.01745329052209854);
}

void bfcossin(int index) {
  if (!oneoperand()) return;
  float& x = realat(0);
  if (std::fabs(x) > 720.0f) {
    setmsg("UIDARG");
    return;
  }
  float r = x * kDegToRad;
  x = index == FUNC_COS ? static_cast<float>(std::cos(static_cast<double>(r)))
                        : static_cast<float>(std::sin(static_cast<double>(r)));
}

void bfsqrt(int) {
  if (!oneoperand()) return;
  float& x = realat(0);
  if (x < 0.0f) {
    setmsg("UIDARG");
    return;
  }
  x = std::sqrt(x);
}

// Without a current document there is no unit to round to: the constant
// stays as written, as it does in a document of the other unit.
void bfinch(int) {
  if (!oneoperand()) return;
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->unitscale < 10.0f) realat(0) = inchtomm(realat(0));
}

void bfmm(int) {
  if (!oneoperand()) return;
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->unitscale > 10.0f) realat(0) = mmtoinch(realat(0));
}

void bfxord(int) {
  if (twooperands()) popcmdvalue();
}

void bfyord(int) {
  if (!twooperands()) return;
  setbinary(realat(0));
}

void bfnthnick(int index) {
  if (!oneoperand()) return;
  float& n = realat(0);
  int count = 0;
  float width = 0;
  // The entry number is cut, not rounded: 1.7 reads the first.
  const int k = std::fabs(n) < 1e6f ? static_cast<int>(std::trunc(n)) : 0;
  if (!nthnick(k, &count, &width)) {
    if (msgok()) setmsg("UIDVAL");
    n = 0;
    return;
  }
  n = index == FUNC_NTHNICKN ? static_cast<float>(count) : width / unitscale();
}

// ---------------------------------------------------------------- texts

void bfslength(int) {
  zparsedcmd& p = stacks();
  if (p.textcount < 1) {
    setmsg("UIDMIS");
    return;
  }
  int len = 0;
  cmdtextslot(p.textcount, &len);
  popcmdtext();
  pushcmdvalue(static_cast<float>(len));
}

void bfpack(int) {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return;
  squeezeblanks(buf, &len);
  replacetoptext(buf, len);
}

// ---------------------------------------------------------------- item inquiries

namespace {

// One inquiry on an item copy; returns false (code set) when the kind has no
// such value.
bool inquire(int index, zitem* item) {
  const int type = item->type;
  const bool isdim = type >= ITEM_DIM1 && type <= ITEM_DIM4;
  switch (index) {
    case FUNC_AT:
    case FUNC_FINISH: {
      bool at = index == FUNC_AT;
      if (type == ITEM_LINE) {
        const zgeomline& g = asline(item)->geom;
        pushreal(degrees(at ? iatang_impl(&g) : ifinishang_impl(&g)));
      } else if (type == ITEM_BEZIER) {
        const zbezieritem* b = asbezier(item);
        float dist = 0, ang = 0;
        if (at) {
          distangle(b->p[0], b->p[1], &dist, &ang);
        } else {
          distangle(b->p[2], b->p[3], &dist, &ang);
        }
        pushreal(degrees(ang));
      } else if (type == ITEM_CONLINE || (at && type == ITEM_MASK)) {
        zcoord_tag v = type == ITEM_CONLINE ? ascon(item)->vector : asmask(item)->dir;
        float len = 0, ang = 0;
        igetdistangle_impl(v.x, v.y, &len, &ang);
        pushreal(degrees(ang));
      } else {
        setmsg("UILDAT");
        return false;
      }
      return true;
    }
    case FUNC_START:
    case FUNC_END: {
      bool start = index == FUNC_START;
      zcoord_tag p{};
      if (type == ITEM_LINE) {
        const zgeomline& g = asline(item)->geom;
        p = start ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
      } else if (type == ITEM_ARROW) {
        p = start ? asarrow(item)->start : asarrow(item)->end;
      } else if (type == ITEM_BEZIER) {
        p = start ? asbezier(item)->p[0] : asbezier(item)->p[3];
      } else if (type == ITEM_CONLINE && ascon(item)->kind == 0) {
        const zconitem* c = ascon(item);
        if (start) {
          p = c->point;
        } else {
          pushlength(c->point.x + 100.0f * c->vector.x);
          pushlength(c->point.y + 100.0f * c->vector.y);
          return true;
        }
      } else {
        setmsg("UILDAT");
        return false;
      }
      pushpoint(p.x, p.y);
      return true;
    }
    case FUNC_CONTROL1:
    case FUNC_CONTROL2: {
      if (type != ITEM_BEZIER) {
        setmsg("UILDAT");
        return false;
      }
      zcoord_tag p = asbezier(item)->p[index == FUNC_CONTROL1 ? 1 : 2];
      pushpoint(p.x, p.y);
      return true;
    }
    case FUNC_RADIUS: {
      zgeomline g{};
      if (type == ITEM_LINE) {
        g = asline(item)->geom;
      } else if (type == ITEM_CONLINE) {
        const zconline con = conlineofitem(ascon(item));
        icongeomline_impl(&con, &g);
      } else if (type == ITEM_ARROW) {
        curvetogeomline(asarrow(item), &g);
      } else {
        setmsg("UILDAT");
        return false;
      }
      if (g.radius < 0.0f) {
        setmsg("UILARC");
        return false;
      }
      pushlength(g.sweep < 0.0f ? -g.radius : g.radius);
      return true;
    }
    case FUNC_LENGTH:
      if (type == ITEM_LINE || type == ITEM_BEZIER) {
        pushlength(itemlength(item));
      } else if (type == ITEM_ARROW) {
        zgeomline g{};
        curvetogeomline(asarrow(item), &g);
        pushlength(g.length);
      } else if (type == ITEM_MASK) {
        pushlength(asmask(item)->length);
      } else {
        setmsg("UILDAT");
        return false;
      }
      return true;
    case FUNC_WIDTH:
      if (type == ITEM_LINE) {
        // The line's own bridge kind decides what its shared record counts.
        zbridgedata b;
        igetbridgedata_impl(item, &b);
        pushlength(b.width);
      } else if (type == ITEM_MASK) {
        pushlength(asmask(item)->width);
      } else if (type == ITEM_BEZIER) {
        pushreal(0.0f);
      } else {
        setmsg("UILDAT");
        return false;
      }
      return true;
    case FUNC_BRIDGES:
      if (type == ITEM_LINE) {
        zbridgedata b;
        igetbridgedata_impl(item, &b);
        pushreal(static_cast<float>(b.count));
      } else if (type == ITEM_BEZIER) {
        pushreal(0.0f);
      } else {
        setmsg("UILDAT");
        return false;
      }
      return true;
    case FUNC_POINTAGE:
    case FUNC_SUBTYPE:
      if (type == ITEM_LINE) {
        const zlineitem* l = asline(item);
        pushreal(index == FUNC_POINTAGE ? static_cast<float>(l->pointage) : static_cast<float>(l->bridgeset));
      } else if (type == ITEM_BEZIER) {
        const zbezieritem* b = asbezier(item);
        pushreal(index == FUNC_POINTAGE ? static_cast<float>(b->pointage) : static_cast<float>(b->flag));
      } else {
        setmsg("UILDAT");
        return false;
      }
      return true;
    case FUNC_TYPE:
      if (type == ITEM_SECTION || type == ITEM_SECEND) {
        setmsg("UILDAT");
        return false;
      }
      pushreal(static_cast<float>(ashdr(item)->typecode));
      return true;
    case FUNC_IMAGETYPE:
      if (type != ITEM_IMAGE) {
        setmsg("UILDAT");
        return false;
      }
      pushreal(static_cast<float>(asimage(item)->pixelkind));
      return true;
    case FUNC_VALUE:
      if (!isdim) {
        setmsg("UILTXT");
        return false;
      }
      pushreal(asdim(item)->value);
      return true;
    case FUNC_ORIENT:
    case FUNC_SLANT: {
      const ztextcell* cell = type == ITEM_TEXT ? &astext(item)->cell : isdim ? &asdim(item)->cell : nullptr;
      if (cell == nullptr) {
        setmsg("UILTXT");
        return false;
      }
      pushreal(degrees(index == FUNC_ORIENT ? cell->angle : cell->slant));
      return true;
    }
    case FUNC_SIZE:
      if (type == ITEM_TEXT) {
        pushlength(astext(item)->cell.size);
      } else if (type == ITEM_ARROW) {
        pushlength(asarrow(item)->headsize);
      } else if (isdim) {
        pushlength(asdim(item)->cell.size);
      } else {
        setmsg("UILTXT");
        return false;
      }
      return true;
    case FUNC_POSITION:
      if (type == ITEM_TEXT) {
        pushpoint(astext(item)->cell.anchorx, astext(item)->cell.anchory);
      } else if (isdim) {
        pushpoint(asdim(item)->cell.anchorx, asdim(item)->cell.anchory);
      } else if (type == ITEM_MASK) {
        pushpoint(asmask(item)->pos.x, asmask(item)->pos.y);
      } else {
        setmsg("UILTXT");
        return false;
      }
      return true;
    case FUNC_EXPAND:
    case FUNC_WSCALE:
      if (type != ITEM_TEXT) {
        setmsg("UILTXT");
        return false;
      }
      pushreal(index == FUNC_EXPAND ? astext(item)->expand : astext(item)->widthscale);
      return true;
    default: return false;
  }
}

}  // namespace

void bfiteminquiry(int index) {
  if (index == FUNC_CENTER || index == FUNC_CENTRE) {
    zgeomline g{};
    int construction = 0;
    if (!popcurvegeom(&g, &construction)) return;
    if (g.radius < 0.0f) {
      setmsg("UILARC");
      return;
    }
    pushpoint(g.centrex, g.centrey);
    return;
  }
  zitem* item = popitemref();
  if (item == nullptr) return;
  inquire(index, item);
  ideleteitem_impl(&item);
}

// ---------------------------------------------------------------- dispatcher

bool builtinonvalues(int index) {
  if (index < 0 || index >= kFunctionNameCount) return false;
  static const zbuiltinbody kOnValues[] = {
      bftconcat, bfor,      bfand,      bfnot,   bfrelation, bfarith, bfdiv,     bfusub,  bfabsolute,
      bfarctan,  bfcossin,  bfsqrt,     bfinch,  bfmm,       bfxord,  bfyord,    bfslength, bfpack,
      bfangle,   bfdistance, bftan,     bfarcsin, bfinteger, bfmod,   bfpower,   bfround,
  };
  const zbuiltinbody body = builtintokens[index].body;
  if (body == nullptr) return false;
  for (zbuiltinbody b : kOnValues)
    if (b == body) return true;
  return false;
}

void callbuiltin(int index) {
  // The operators run in place without the table: they are most of the calls.
  switch (index) {
    case OP_ADD:
    case OP_SUB:
    case OP_MULT: bfarith(index); return;
    case OP_DIV: bfdiv(index); return;
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: bfrelation(index); return;
    default: break;
  }
  if (index < 0 || index >= kFunctionNameCount) return;
  zbuiltinbody body = builtintokens[index].body;
  if (body != nullptr) body(index);
}
