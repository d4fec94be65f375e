// Expression functions on placed designs (the file of a section reference
// item) and on item numbers: the number of a section's reference item, the
// next item of a section or of the section tree, whether a section exists.
//
// Without a view the working section is the document's own, so the
// numbering functions answer from command files and other view-less callers.
#include <cmath>
#include <cstring>

#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/valuestack.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Functions on the file placed by a section reference item.
void placedfile(int index) {
  zitem* item = popitemref();
  if (item == nullptr) return;
  const zsectionitem* s = assection(item);
  if (item->type != ITEM_SECTION) {
    // The refusals here set a code and go on to the end of the function instead of returning,
    // because the popped item still has to be deleted there.
    setmsg("UILSEC");
  } else if (s->include == 0 || s->u.filename[0] == '\0') {
    setmsg("UILFIL");
  } else {
    const ztransform_tag& t = s->placement;
    switch (index) {
      case FUNC_FILENAME: pushtext(s->u.filename, static_cast<int>(std::strlen(s->u.filename))); break;
      case FUNC_FILEPOS: pushpoint(t.tx, t.ty); break;
      case FUNC_FILEROT: {
        int mirror = 0;
        float degrees = 0;
        // The mirror flag is asked for only because the call delivers both values; FILENEG reports
        // mirroring by itself.
        igetrotateandmirror_impl(&t, &mirror, &degrees);
        pushreal(degrees);
        break;
      }
      case FUNC_FILENEG: pushreal(transmirrors(&t) ? 1.0f : 0.0f); break;
      case FUNC_FILESCALE: pushreal(iscalefact_impl(&t)); break;
      // The remaining functions need the placed design itself, which is reached through the
      // current document; that is why only they fail with "UWSCUR" when there is none.
      default: {
        zdoc_tag* doc = getcurdoc();
        if (doc == nullptr) {
          setmsg("UWSCUR");
          break;
        }
        zdoc_tag* placed = addembeddoc(doc, s->u.filename);
        if (index == FUNC_NUMITEMS) {
          int16_t count = 0;
          getprintitemcount(placed, &count);
          pushreal(static_cast<float>(count));
          break;
        }
        char name[kTextArgSize];
        // On entry length is the room in name without the terminator, on return the length of the
        // text, which is what pushtext is given.
        int flag = 0, length = kTextArgSize - 1;
        getprintitemname(placed, s->typecode, &flag, name, &length);
        if (!msgok()) break;
        if (index == FUNC_ITEMNAME) pushtext(name, length);
        else pushreal(flag != 0 ? static_cast<float>(s->typecode) : 0.0f);
        break;
      }
    }
  }
  ideleteitem_impl(&item);
}

void itemofsection() {
  static char path[kTextArgSize + 1];
  int len = 0;
  if (!toptext(path, &len)) return;
  droptext();
  zenviron env;
  findsectionincurrent(path, len, &env);
  if (!msgok()) return;
  int n = 0;
  if (env.node != nullptr) {
    // A section numbered 0 takes the number of its parent instead, if it has one. The number is in
    // hundredths, so 235 is pushed as 2.35; without a node the answer is 0.
    n = env.node->firstnum;
    zitemtree* up = env.node->header != nullptr ? env.node->header->parentnode : nullptr;
    if (n == 0 && up != nullptr) n = up->firstnum;
  }
  pushreal(static_cast<float>(n) / 100.0f);
}

void sectionexists() {
  static char path[kTextArgSize + 1];
  int len = 0;
  if (!toptext(path, &len)) return;
  droptext();
  zenviron env;
  findsectionincurrent(path, len, &env);
  // The result has to be taken before clearmsg wipes the code it depends on. A missing section is
  // an answer here and not an error, so the statement must go on without a code.
  const bool found = msgok() && env.node != nullptr;
  clearmsg();
  pushreal(found ? 1.0f : 0.0f);
}

// The item number (hundredths, 0 allowed) of the numbering functions; false
// with "UILINV" or, without a loaded document, "UWSCUR".
bool numberarg(float value, int* number) {
  const float c = value * 100.0f;
  const float r = std::floor(c + 0.5f);
  // The number must lie between 0 and 300 and have at most two decimals, give or take float error.
  // 2.35 gives 235, while 2.355 gives 235.5, which is 0.5 away from a whole number and is refused.
  // NaN fails the negated range test.
  if (!(c >= -0.1f && c <= 30000.1f) || std::fabs(r - c) > 0.02f) {
    setmsg("UILINV");
    return false;
  }
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return false;
  }
  *number = static_cast<int>(r);
  return true;
}

int nextinsection(zitemtree* section, int d) {
  int m = nextitemnum(section, d, nullptr);
  // The first query may answer with d itself; asking again from d + 1 makes the result lie beyond
  // d. kNoItemAbove comes back when there is no further item.
  if (m == d) m = nextitemnum(section, d + 1, nullptr);
  return m;
}

void nextitemref(int index) {
  static char path[kTextArgSize + 1];
  static char text[kRefBufferSize + 16];
  // Both arguments are checked before either is taken, so a call with one missing does not consume
  // the other.
  if (!needreals(1) || !needtexts(1)) return;
  int d = 0;
  float x = 0;
  popreal(&x);
  if (!numberarg(x, &d)) return;
  int len = 0;
  if (!toptext(path, &len)) return;
  const zenviron* from = workingenviron();
  zenviron env;
  resolvesectionname(path, len, from, &env);
  if (!msgok()) return;
  int m = 0;
  int length = 0;
  if (index == FUNC_NEXT) {
    // NEXT stays in the named section, so the path can be reused as it was given.
    m = nextinsection(env.node, d);
    appendparenlist(text, &length, path, len, m, 1);
  } else {
    // NEXTINC may move env on to another section of the tree, so the path is built anew, relative
    // to the section the search started from.
    nextitemintree(d, &m, &env);
    if (!msgok()) return;
    static char relative[kRefPathSize];
    getrelativepath(&env, from, relative, kRefPathSize);
    appendparenlist(text, &length, relative, static_cast<int>(std::strlen(relative)), m, 1);
  }
  if (!msgok()) return;
  replacetoptext(text, length);
  // The reference text has already been put in place when "UILNXT" is set, so the text stack holds
  // the result even when no further item exists.
  if (msgok() && m == kNoItemAbove) setmsg("UILNXT");
}

void nextnumber() {
  if (!needreals(1)) return;
  int d = 0;
  if (!numberarg(realat(0), &d)) return;
  const zenviron* from = workingenviron();
  const int m = nextinsection(from != nullptr ? from->node : nullptr, d);
  if (m == kNoItemAbove) {
    setmsg("UILNXT");
    return;
  }
  // The argument is overwritten in place instead of being popped and pushed; on each failure above
  // it stays on the stack unchanged.
  realat(0) = static_cast<float>(m) / 100.0f;
}

}  // namespace

void itemnumberfunction(int index) {
  switch (index) {
    case FUNC_ITEM: itemofsection(); return;
    case FUNC_SECEXISTS: sectionexists(); return;
    case FUNC_NEXT:
    case FUNC_NEXTINC: nextitemref(index); return;
    case FUNC_NEXTNUM: nextnumber(); return;
    // An index not listed above goes to placedfile, which pops an item reference. A new function
    // that takes other arguments therefore needs its own case here.
    default: placedfile(index); return;
  }
}
