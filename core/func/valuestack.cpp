#include "core/func/valuestack.h"

#include <cmath>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"

namespace {

zparsedcmd& stacks() { return gwork->parsedcmd; }

// Characters of the top text (length through *length), or null when the
// text stack is empty.
const char* toptextspan(int* length) {
  const zparsedcmd& p = stacks();
  if (p.textcount < 1) {
    *length = 0;
    return nullptr;
  }
  return cmdtextslot(p.textcount, length);
}

// Common part of toptext and toptextupper: the bounds of the copy.
const char* checkedtop(int* length) {
  int len = 0;
  const char* t = toptextspan(&len);
  if (t == nullptr) {
    setmsg("UIDMIS");
    *length = 0;
    return nullptr;
  }
  if (len >= kTextArgSize) {
    setmsg("UITBUF");
    *length = 0;
    return nullptr;
  }
  *length = len;
  return t;
}

}  // namespace

int realtop() { return stacks().valuecount; }
int texttop() { return stacks().textcount; }

bool needreals(int n) {
  if (stacks().valuecount < n) {
    setmsg("UIDMIS");
    return false;
  }
  return true;
}

bool needtexts(int n) {
  if (stacks().textcount < n) {
    setmsg("UIDMIS");
    return false;
  }
  return true;
}

float& realat(int k) {
  zparsedcmd& p = stacks();
  return p.values[p.valuecount - k];
}

bool popreal(float* out) {
  zparsedcmd& p = stacks();
  if (p.valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  *out = p.values[p.valuecount];
  popcmdvalue();
  return true;
}

void pushreal(float value) { pushcmdvalue(value); }

void replacereals(int drop, float value) {
  if (!needreals(drop + 1)) return;
  for (int k = 0; k < drop; ++k) popcmdvalue();
  realat(0) = value;
}

void pushtext(const char* text, int length) { pushcmdtext(text, length < 0 ? 0 : length); }

bool toptext(char* out, int* length) {
  const char* t = checkedtop(length);
  if (t == nullptr) {
    out[0] = '\0';
    return false;
  }
  if (*length > 0) std::memcpy(out, t, static_cast<size_t>(*length));
  out[*length] = '\0';
  return true;
}

bool toptextupper(char* out, int* length) {
  const char* t = checkedtop(length);
  if (t == nullptr) {
    out[0] = '\0';
    return false;
  }
  int n = *length;
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
      // A double-byte character: neither byte is a letter to upper-case.
      out[i] = t[i];
      out[i + 1] = t[i + 1];
      ++i;
      continue;
    }
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : t[i];
  }
  out[n] = '\0';
  return true;
}

bool poptextstr(bool upper, char* out) {
  int len = 0;
  bool ok = upper ? toptextupper(out, &len) : toptext(out, &len);
  if (ok) popcmdtext();
  return ok;
}

void droptext() { popcmdtext(); }

void replacetoptext(const char* text, int length) {
  zparsedcmd& p = stacks();
  if (p.textcount < 1) {
    setmsg("UIDMIS");
    return;
  }
  if (length < 0) length = 0;
  int start = p.textstart[p.textcount];
  if (length > kCmdTextStoreSize - start) {
    setmsg("UITBUF");
    return;
  }
  // The source may lie inside the pool itself (an edit of the top text).
  if (length > 0) std::memmove(p.textstore + start, text, static_cast<size_t>(length));
  p.textlen = static_cast<int16_t>(start + length);
}

zitem* popitemref() {
  static char path[kTextArgSize + 1];
  int plen = 0;
  if (!toptext(path + 1, &plen)) return nullptr;
  popcmdtext();
  float n = 0;
  if (!popreal(&n)) return nullptr;
  float c = n * 100.0f;
  float r = std::floor(c + 0.5f);
  // Written so that a number that is not a number is refused too.
  if (!(c >= 0.9f && c <= 30000.1f) || std::fabs(r - c) > 0.02f) {
    setmsg("UILINV");
    return nullptr;
  }
  int number = static_cast<int>(r);
  zitem* item = nullptr;
  zenviron env;
  copyitembypath(path + 1, plen, number, &item, &env);
  if (msgis("USNNOT") && (plen == 0 || (path[1] != '^' && path[1] != ':'))) {
    // A section named without '^' is also sought one level up.
    clearmsg();
    path[0] = '^';
    if (item != nullptr) ideleteitem_impl(&item);
    copyitembypath(path, plen + 1, number, &item, &env);
  }
  if (!msgok()) {
    if (item != nullptr) ideleteitem_impl(&item);
    return nullptr;
  }
  if (item == nullptr) setmsg("UILNEX");
  return item;
}

bool popitemgeom(zgeomline* out) {
  zitem* item = popitemref();
  if (item == nullptr) return false;
  bool ok = item->type == ITEM_LINE;
  if (ok) {
    *out = asline(item)->geom;
  } else {
    setmsg("UILDAT");
  }
  ideleteitem_impl(&item);
  return ok;
}

bool popcurvegeom(zgeomline* out, int* construction) {
  zitem* item = popitemref();
  if (item == nullptr) return false;
  bool ok = true;
  if (item->type == ITEM_LINE) {
    *out = asline(item)->geom;
    *construction = 0;
  } else if (item->type == ITEM_CONLINE) {
    const zconline con = conlineofitem(ascon(item));
    icongeomline_impl(&con, out);
    *construction = 1;
  } else {
    setmsg("UILDAT");
    ok = false;
  }
  ideleteitem_impl(&item);
  return ok;
}

zitem* popline() {
  if (!needreals(9)) return nullptr;
  zgeomline g;
  g.sweep = realat(0);
  g.length = realat(1);
  g.radius = realat(2);
  g.centrey = realat(3);
  g.centrex = realat(4);
  g.endy = realat(5);
  g.endx = realat(6);
  g.starty = realat(7);
  g.startx = realat(8);
  for (int k = 0; k < 9; ++k) popcmdvalue();
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->next = nullptr;
  l->pointage = 0;
  l->bridgeset = 0;
  l->bridgekind = 0;
  l->bridge = nullptr;
  l->geom = g;
  return item;
}

void pushline(const zgeomline& g) {
  if (realtop() > kMaxCmdValues - 9) {
    setmsg("UIDSUR");
    return;
  }
  const float v[9] = {g.startx, g.starty, g.endx, g.endy, g.centrex, g.centrey, g.radius, g.length, g.sweep};
  for (float f : v) pushcmdvalue(f);
}

float unitscale() { return getdocunitscale(); }
