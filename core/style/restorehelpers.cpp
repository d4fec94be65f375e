// Restore and drawing helpers.
#include "core/style/restorehelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/func/stdfiles.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/style/dimdraw.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"
#include "platform/base/codepage.h"

namespace {

constexpr int16_t kLowerEtchRule = 178;

// Only a to z are folded, whatever the locale; other bytes come back unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void keepeofcode() {
  if (!msgis("UIFEOF")) return;
  // Six bytes are copied without a terminating zero, so pendingcode has to be read by length.
  std::memcpy(gwork->pendingcode, "UIFEOF", 6);
  gwork->messagecode[0] = ' ';
}

void setdrawmode(zdrawdevice* device, bool on) {
  // The lock is tested before anything is written, so drawmode keeps its value in both refused
  // cases.
  if (device->modelock != 0) {
    if (on) setmsg("ADVERS");
    return;
  }
  device->drawmode = on ? 1 : 0;
}

bool isprefixof(const char* token, int length, const char* keyword) {
  const int n = static_cast<int>(std::strlen(keyword));
  // This length test also keeps the loop inside the token, which needs no terminating zero. Token
  // "restart" with keyword "REST" gives true, "res" gives false.
  if (length <= 0 || length < n) return false;
  for (int i = 0; i < n;) {
    const int step = static_cast<int>(qb::charlen(keyword + i));
    if (step > 1) {
      if (std::memcmp(token + i, keyword + i, static_cast<size_t>(step)) != 0) return false;
      i += step;
      continue;
    }
    if (upper(token[i]) != upper(keyword[i])) return false;
    ++i;
  }
  return true;
}

void copyasloweretch(const zitem* chain, zitem** list) {
  // The end of the list is found once and carried along, so copies keep the order of the chain and
  // an empty list starts with the first copy. The source chain is not changed.
  zitem* tail = *list;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zitem* copy = icopyitem_impl(it);
    // An item that cannot be copied is left out and the rest still follow.
    if (copy == nullptr) continue;
    copy->next = nullptr;
    if (copy->type >= ITEM_LINE && copy->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(copy)->typecode = kLowerEtchRule;
    if (copy->type == ITEM_LINE) {
      zlineitem* l = asline(copy);
      l->pointage = 0;
      l->bridgeset = 0;
      setitembridges(nullptr, copy);
    } else if (copy->type == ITEM_BEZIER) {
      asbezier(copy)->pointage = 0;
      asbezier(copy)->flag = 0;
    }
    if (tail != nullptr) tail->next = copy;
    else *list = copy;
    tail = copy;
  }
}

void clearsmallarcbridges(zitem* chain) {
  for (zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const float r = asline(it)->geom.radius;
    // Both limits are exclusive: radius 14.9 loses its bridges, while 15 and anything at or below
    // 0 keep them.
    if (r > 0.0f && r < 15.0f) setitembridges(nullptr, it);
  }
}

zstdcfnrec* clearstdfileinfo(zstdcfnrec* rec) {
  // Only the first character of each text is cleared; what follows the zero stays in the buffer.
  rec->file[0] = '\0';
  rec->iform[0] = '\0';
  rec->dir[0] = '\0';
  rec->res[0] = '\0';
  rec->kind = 0;
  rec->oldmenus = 0;
  return rec;
}

void echoenvitem(const zenviron* env, const zitem* item) {
  if (item == nullptr || !curviewshown()) return;
  freedimlines(getcurdoc());
  if (env == nullptr || env->hastransform == 0) {
    echoitem(item);
    return;
  }
  // The caller's item is const and stays in section coordinates; the transform is undone on a
  // private copy, which is deleted after drawing.
  zitem* copy = icopyitem_impl(item);
  if (copy == nullptr) return;
  copy->next = nullptr;
  if (copy->type == ITEM_LINE) {
    untransline(&env->transform, asline(copy));
  } else {
    const ztransform_tag& t = env->transform;
    ztransform_tag inverse;
    inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inverse);
    itranspitem_impl(&inverse, copy);
  }
  echoitem(copy);
  ideleteitem_impl(&copy);
}

void refreshembeddedextents(zdoc_tag* doc) {
  if (doc == nullptr) return;
  // A design read into an embedded document changes the extents of the
  // includes that place it in the documents above, so those are refreshed
  // first, outermost down. Documents keep no count of refreshes they owe:
  // every one of the chain is refreshed, which is always correct.
  std::vector<zdoc_tag*> chain;
  // The walk goes upward through docchaintop and stops at 64 documents, or at one already
  // collected, so a chain that loops back on itself still ends.
  for (zdoc_tag* d = doc; d != nullptr && chain.size() < 64; d = d->docchaintop) {
    if (std::find(chain.begin(), chain.end(), d) != chain.end()) break;
    chain.push_back(d);
  }
  // The chain was gathered from the inside out, so it is run backwards to start at the top.
  // Documents without a root section are passed over.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if ((*it)->rootsection != nullptr) refreshincludeextents((*it)->rootsection);
}
