// INClude: another design file placed as include sections of the working
// section, once or as a rectangular array.
#include "core/cmds/includecmd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

constexpr int kMaxIncludeLevels = 50;
// Bounds each step as well as a step times its count, so a long row of short steps is refused too.
constexpr float kMaxLength = 1000000.0f;

// Width of the index part of a name: a direction that is not repeated adds none, while 12 columns
// add two digits.
int indexdigits(int count) {
  if (count < 2) return 0;
  if (count < 10) return 1;
  if (count < 100) return 2;
  return 3;
}

// Lower-case letters and path separators are not accepted, which is what stops the backward scan
// in includesectionname at the folder.
bool isupperdigitpoint(char c) { return c == '.' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// The embedded document of the file in the current document's family,
// restored from the file as named (its folder kept) when it is not loaded
// yet; none with the restore's code, the
// document freed, on failure.
zdoc_tag* loadincludedoc(zdoc_tag* top, const char* filename, int search) {
  zdoc_tag* doc = addembeddoc(top, filename);
  if (doc == nullptr) {
    setmsg("UFANEX");
    return nullptr;
  }
  // A document with a root section is already restored and is returned as it is, so includes of
  // one file share it.
  if (doc->rootsection != nullptr) return doc;
  auto dir = static_cast<zwsdirectory*>(std::calloc(1, sizeof(zwsdirectory)));
  if (dir == nullptr) std::abort();
  std::snprintf(dir->filename, sizeof dir->filename, "%s", filename);
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  restorebytype(doc, 0, kRestoreEmbedded, nullptr, nullptr, nullptr, nullptr, 0, search, dir, 0, nullptr, text,
                &status);
  std::free(dir);
  if (msgok() && doc->rootsection == nullptr) setmsg("UFAINC");
  if (!msgok()) {
    // The code is kept aside so that deletedoc runs with no message pending, then put back so the
    // caller still sees why the load failed.
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
    deletedoc(doc);
    std::memcpy(gwork->messagecode, code, 6);
    return nullptr;
  }
  doc->loaded = 1;
  initenviron(doc, doc->rootsection, &doc->workenv);
  return doc;
}

int includesectionname(const char* filename, int xdigits, int ydigits, char* name) {
  std::memset(name, ' ', 10);
  if (haskey(KEY_SECTION)) {
    int16_t count = 0;
    getkeyname(KEY_SECTION, name, &count);
    if (!msgok()) return 0;
    // A name given with SECTION is not shortened here: 8 characters with two column digits and one
    // row digit make 11 and are refused.
    if (count + xdigits + ydigits > 10) {
      setmsg("USNLNG");
      return 0;
    }
    return count;
  }
  const int length = static_cast<int>(std::strlen(filename));
  // Takes the tail of the path: "parts/BRACKET.QRD" yields "BRACKET.QRD", then "BRACKETQRD"
  // without its point, and "BRACKET" once cut for two index digits.
  int start = length;
  while (start > 0 && isupperdigitpoint(filename[start - 1])) --start;
  char base[300];
  int n = 0;
  // Stopping at 298 leaves room in base for the "S" that may be put in front and for the
  // terminator.
  for (int i = start; i < length && n < 298; ++i) base[n++] = filename[i];
  base[n] = '\0';
  char* lastpoint = std::strrchr(base, '.');
  if (lastpoint != nullptr) {
    std::memmove(lastpoint, lastpoint + 1, std::strlen(lastpoint + 1) + 1);
    --n;
  }
  if (n > 0 && base[0] >= '0' && base[0] <= '9') {
    std::memmove(base + 1, base, static_cast<size_t>(n) + 1);
    base[0] = 'S';
    ++n;
  }
  if (n == 0) {
    setmsg("UFANAM");
    return 0;
  }
  // A name taken from the file is held to 9 characters with its digits, one less than a SECTION
  // name may use.
  if (n + xdigits + ydigits > 9) n = 9 - xdigits - ydigits;
  if (n < 1) {
    setmsg("USNLNG");
    return 0;
  }
  // The base must be a name the command language could write: a point left
  // inside it ("A.B.QRD") would make sections no command can reach.
  for (int i = 0; i < n; ++i) {
    const char c = base[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      setmsg("UISNAM");
      return 0;
    }
  }
  std::memcpy(name, base, static_cast<size_t>(n));
  return n;
}

// The command's values and the section name are checked before the file is loaded, so a mistyped
// command leaves no new embedded document behind.
void cmdinclude() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (view->workenv.node == nullptr) {
    setmsg("UILCUR");
    return;
  }
  int32_t klass = 0;
  if (haskey(KEY_CLASS)) getkeycount32(KEY_CLASS, &klass);
  if (!msgok()) return;
  if (worksectionlevel(view) >= kMaxIncludeLevels) {
    setmsg("UWSLEV");
    return;
  }
  char filename[260] = {};
  getkeypath(kFreeValuesKey, filename);
  if (!msgok()) return;
  if (filename[0] == '\0') {
    setmsg("UIDMIS");
    return;
  }
  int16_t nx = 1, ny = 1;
  const zkeyslot& times = keyslot(KEY_TIMES);
  if (times.valuecount > 0) getkeycount(times.firstvalue, &nx);
  if (msgok() && times.valuecount > 1) getkeycount(times.firstvalue + 1, &ny);
  if (!msgok()) return;
  const int xdigits = indexdigits(nx), ydigits = indexdigits(ny);
  const float unit = editunitscale();
  float dx = 0.0f, dy = 0.0f;
  const zkeyslot& step = keyslot(KEY_STEP);
  if (step.valuecount > 0) {
    dx = cmdvalue(step.firstvalue) * unit;
    // One step value serves both directions when at most one of them repeats, as the other is then
    // multiplied by zero; a 3 by 2 array needs two values.
    if (step.valuecount > 1)
      dy = cmdvalue(step.firstvalue + 1) * unit;
    else if (nx < 2 || ny < 2)
      dy = dx;
    else
      setmsg("UIISTP");
  } else if (nx >= 2 || ny >= 2) {
    setmsg("UIISTP");
  }
  if (!msgok()) return;
  if (std::fabs(dx) > kMaxLength || std::fabs(dy) > kMaxLength || std::fabs(nx * dx) > kMaxLength ||
      std::fabs(ny * dy) > kMaxLength) {
    setmsg("UILSIZ");
    return;
  }
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  char base[10];
  const int baselen = includesectionname(filename, xdigits, ydigits, base);
  if (!msgok()) return;
  const int count = nx * ny;
  if (count <= 0) return;
  zdoc_tag* included = loadincludedoc(doc, filename, 1);
  if (!msgok() || included == nullptr) {
    if (msgok()) setmsg("UFANEX");
    return;
  }
  int cur = view->curitem;
  int stepn = view->itemstep > 0 ? view->itemstep : 100;
  if (cur <= 0) {
    setmsg("UILCUR");
    return;
  }
  const int next = nextitemnum(view->workenv.node, cur, nullptr);
  // The whole array must fit before the next item. With cur 300, step 100 and 5 copies the end is
  // 800; if next is 700, a smaller step is asked for. The long long product keeps a large array
  // from overflowing.
  if (cur + static_cast<long long>(stepn) * count > next ||
      cur + static_cast<long long>(stepn) * (count - 1) > kMaxItemNumber) {
    int fit = 0;
    itemnumberstep(cur, next, count, stepn, &fit);
    if (!msgok() || fit <= 0) return;
    stepn = fit;
  }
  int placed = 0;
  // Columns run fastest, and a message ends both loops while the includes placed so far stay.
  for (int j = 1; j <= ny && msgok(); ++j) {
    for (int i = 1; i <= nx && msgok(); ++i) {
      if (cur > kMaxItemNumber) {
        setmsg("WILNUM");
        break;
      }
      char name[11];
      std::memcpy(name, base, 10);
      char digits[16];
      int k = 0;
      // Zero-padded column, then row: in a 12 by 3 array, column 4 of row 2 gives "042", so the
      // base "PLATE" becomes "PLATE042".
      if (xdigits > 0) k += std::snprintf(digits + k, sizeof digits - static_cast<size_t>(k), "%0*d", xdigits, i);
      if (ydigits > 0) k += std::snprintf(digits + k, sizeof digits - static_cast<size_t>(k), "%0*d", ydigits, j);
      if (baselen + k <= 10) std::memcpy(name + baselen, digits, static_cast<size_t>(k));
      uniquesectionname(1, &view->workenv, name);
      if (!msgok()) break;
      zitem* item = newsectionitem();
      zsectionitem* s = assection(item);
      std::memcpy(s->name, name, 10);
      s->include = 1;
      std::snprintf(s->u.filename, sizeof s->u.filename, "%s", filename);
      s->typecode = static_cast<int16_t>(klass);
      s->itemnum = static_cast<uint16_t>(cur);
      s->placement = t;
      // The first copy sits at the command's own placement; with dx 20 the third column is moved
      // 40 along x.
      s->placement.tx += static_cast<float>(i - 1) * dx;
      s->placement.ty += static_cast<float>(j - 1) * dy;
      // In a working section with a transform of its own the placement is combined with the
      // inverse, or that transform would displace the include from where the command put it.
      if (view->workenv.hastransform != 0) {
        ztransform_tag back;
        const ztransform_tag& w = view->workenv.transform;
        inverttrans(w.tx, w.ty, w.m11, w.m12, w.m21, w.m22, &back);
        iaddtrans_impl(s->placement, back, &s->placement);
      }
      openundostep(doc);
      zitemtree* node = addincludenode(item, included, view->workenv.node);
      // The item is freed whether or not a node came back, so nothing below may use it.
      ideleteitem_impl(&item);
      if (node == nullptr) {
        setmsg("UFAINC");
        break;
      }
      node->header->parentnode = view->workenv.node;
      undorecordenvitem(doc, &view->workenv, cur);
      ++placed;
      cur += stepn;
    }
  }
  // Echoing a section draws the whole working section again, so one echo
  // shows every include placed.
  if (placed > 0) {
    zitem* shown = newsectionitem();
    echoitem(shown);
    ideleteitem_impl(&shown);
  }
  if (msgis("WILNUM")) {
    clearmsg();
    setmsg("UILFUL");
  }
  // Also reached after a failure part way, so cur stands past the includes already placed. Beyond
  // the last number it becomes 0, which makes the next INCLUDE stop at "UILCUR"; a step reduced to
  // fit stays in the view.
  view->curitem = static_cast<uint16_t>(cur > kMaxItemNumber ? 0 : cur);
  view->itemstep = static_cast<int16_t>(stepn);
}
