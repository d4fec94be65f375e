// Expression functions that read facts of a referenced item (section name
// and path, class, stroke, texts, file number, kind, number format,
// justification), convert between item reference texts and the item
// references of the value stacks, and find the construction line or arc a
// line lies on; and the front end's test whether an expression intersects a
// given item.
#include <cmath>
#include <cstring>
#include <string>

#include "core/func/builtins.h"
#include "core/func/exprhelpers.h"
#include "core/func/fnhelpers.h"
#include "core/func/itemreffns.h"
#include "core/func/numformat.h"
#include "core/func/valuestack.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The item of the reference on the stacks, or null (code set).
struct zitemcopy {
  // The reference is popped at the moment the object is declared, so the place of the declaration
  // in a function decides when the stacks change. The destructor deletes the item on every way
  // out, which is why the functions below can simply return.
  zitem* item = popitemref();
  ~zitemcopy() {
    if (item != nullptr) ideleteitem_impl(&item);
  }
};

void pushstring(const std::string& s) { pushtext(s.data(), static_cast<int>(s.size())); }

// Section reference attributes.
void sectionattribute(int index) {
  zitemcopy ref;
  if (ref.item == nullptr) return;
  if (ref.item->type != ITEM_SECTION) {
    setmsg("UILSEC");
    return;
  }
  const zsectionitem* s = assection(ref.item);
  // A placed design carries no stroke of its own.
  const bool stroked = s->include == 0;
  switch (index) {
    case FUNC_SECTION: {
      std::string name;
      // The name is a character array of fixed size, padded with blanks or zeros; both are dropped
      // wherever they occur.
      for (char c : s->name)
        if (c != ' ' && c != '\0') name += c;
      pushstring(name);
      return;
    }
    case FUNC_CLASS: pushreal(static_cast<float>(s->typecode)); return;
    case FUNC_STROKE: pushreal(stroked ? static_cast<float>(s->u.sub.strokecode) : 0.0f); return;
    case FUNC_SWIDTH: pushreal(stroked ? s->u.sub.strokewidth / unitscale() : 0.0f); return;
    default: return;
  }
}

// The section a path names from the working section, tried from the
// document's working section when the view's does not hold it.
bool resolvefromworking(const char* path, int len, zenviron* env) {
  const zenviron* from = workingenviron();
  zdoc_tag* doc = getcurdoc();
  findsectionbyname(path, len, from, env);
  // The second attempt is made only for "USNNOT"; other failures stand. It is skipped when the
  // first search already started from the document's own section, as it would repeat the same
  // lookup. The code is cleared so that the result depends on the second attempt alone.
  if (msgis("USNNOT") && doc != nullptr && from != &doc->workenv) {
    clearmsg();
    findsectionbyname(path, len, &doc->workenv, env);
  }
  return msgok();
}

void sectionaddress() {
  static char path[kTextArgSize + 1];
  int len = 0;
  // The path is part of the item reference, which lies on the stacks as a path text and a number
  // (see textitemref). It has to be copied and resolved before ref is declared below, because that
  // takes the reference off.
  if (!toptext(path, &len)) return;
  zenviron holder;
  if (!resolvefromworking(path, len, &holder)) return;
  zitemcopy ref;
  if (ref.item == nullptr) return;
  if (ref.item->type != ITEM_SECTION) {
    setmsg("UILSEC");
    return;
  }
  char name[11];
  int n = 0;
  for (char c : assection(ref.item)->name)
    if (static_cast<unsigned char>(c) >= '!') name[n++] = c;
  zenviron section;
  // The name is looked up from the section that holds the item, not from the working section, so
  // equal names elsewhere are not confused with it.
  findsectionbyname(name, n, &holder, &section);
  if (!msgok()) return;
  zdoc_tag* doc = getcurdoc();
  static char relative[kRefPathSize];
  getrelativepath(&section, doc != nullptr ? &doc->workenv : nullptr, relative, kRefPathSize);
  pushstring(std::string(":") + relative);
}

void textattribute(int index) {
  zitemcopy ref;
  if (ref.item == nullptr) return;
  const int type = ref.item->type;
  const bool isdim = type >= ITEM_DIM1 && type <= ITEM_DIM4;
  // Each type answers only some of the functions: text items all four, dimensions only TEXT, file
  // windows only FILENUM. Every other combination falls through to "UILTXT" at the end.
  if (type == ITEM_TEXT) {
    const ztextitem* t = astext(ref.item);
    switch (index) {
      case FUNC_TEXT: pushstring(longstrtext(t->text)); return;
      case FUNC_CALCEXPR: pushstring(longstrtext(t->calctext)); return;
      case FUNC_DESC: pushstring(longstrtext(t->desc)); return;
      case FUNC_FILENUM: pushreal(static_cast<float>(t->filenum)); return;
      default: break;
    }
  } else if (isdim && index == FUNC_TEXT) {
    const zdimitem* d = asdim(ref.item);
    // The stored length is held to 0..kDimTextSize before it is used, so the copy stays inside the
    // text array.
    int n = d->textlen;
    if (n < 0) n = 0;
    if (n > kDimTextSize) n = kDimTextSize;
    pushtext(d->text, n);
    return;
  } else if (type == ITEM_FILEWIN && index == FUNC_FILENUM) {
    pushreal(static_cast<float>(asfilewin(ref.item)->filenum));
    return;
  }
  setmsg("UILTXT");
}

void itemexists() {
  zitemcopy ref;
  // A reference that does not resolve is an expected outcome: its code is cleared and the answer
  // is 0, so the statement continues.
  if (ref.item == nullptr) clearmsg();
  pushreal(ref.item != nullptr ? 1.0f : 0.0f);
}

const char* kindname(const zitem* item) {
  switch (item->type) {
    // A negative radius marks a straight line, so lines and arcs share one item type and are told
    // apart here.
    case ITEM_LINE: return asline(item)->geom.radius < 0.0f ? "LINE" : "ARC";
    case ITEM_SECTION: return "SECTION";
    case ITEM_TEXT: return "TEXT";
    case ITEM_ARROW: return "ARROW";
    case ITEM_DIM1: return "DISTANCE";
    case ITEM_DIM2: return "ANGLE";
    case ITEM_DIM3: return "RADIUS";
    case ITEM_DIM4: return "DIAMETER";
    case ITEM_CONLINE: return static_cast<const zconitem*>(item)->kind == 0 ? "CONLINE" : "CONARC";
    case ITEM_MASK: return "MASK";
    case ITEM_BEZIER: return "BEZIER";
    case ITEM_IMAGE: return "IMAGE";
    case ITEM_FILEWIN: return "FILEWIN";
    default: return "";
  }
}

void itemtype() {
  zitemcopy ref;
  if (ref.item == nullptr) {
    // As in itemexists, an unresolved reference is not an error; the kind is then an empty text.
    clearmsg();
    pushtext("", 0);
    return;
  }
  const char* name = kindname(ref.item);
  pushtext(name, static_cast<int>(std::strlen(name)));
}

void dimensionformat() {
  zitemcopy ref;
  if (ref.item == nullptr) return;
  const int type = ref.item->type;
  if (type < ITEM_DIM1 || type > ITEM_DIM4) {
    setmsg("UILTXT");
    return;
  }
  char letter = 'D';
  int width = 0, decimals = 0;
  decodenumformat(static_cast<uint16_t>(asdim(ref.item)->format), &letter, &width, &decimals);
  std::string r = std::to_string(decimals);
  // The text is the number of decimals followed by a mark for the notation. Two decimals give "2"
  // for 'D', "2/" for 'F' and "2//" for 'Q'; another letter is appended as it is. The width is
  // decoded but does not appear.
  if (letter == 'F') r += "/";
  else if (letter == 'Q') r += "//";
  else if (letter != 'D') r += letter;
  pushstring(r);
}

void justification() {
  zitemcopy ref;
  if (ref.item == nullptr) return;
  if (ref.item->type != ITEM_TEXT) {
    setmsg("UILTXT");
    return;
  }
  const int c = astext(ref.item)->justify;
  // The code counts through a grid of three by three, row by row from the top left. 0 gives "TOP
  // LEFT", 5 gives "RIGHT", 7 gives "BOTTOM" and 4 gives "CENTER"; a middle row or column is named
  // only when both are in the middle.
  const int row = c / 3, column = c % 3;
  std::string r;
  auto add = [&r](const char* w) {
    if (!r.empty()) r += ' ';
    r += w;
  };
  if (row == 0) add("TOP");
  if (row == 2) add("BOTTOM");
  if (column == 0) add("LEFT");
  if (column == 2) add("RIGHT");
  if (column == 1 && row == 1) add("CENTER");
  pushstring(r);
}

// The construction line or arc of the document on which a line or arc lies.
void lineconstruction(int index) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  zgeomline line{};
  if (!popitemgeom(&line)) return;
  const zenviron* env = &doc->workenv;
  const zseldata* filter = nullptr;
  // LINECON searches the document's working section without a filter, whereas LINEPCON takes the
  // section and filter of the current view and so needs a displayed document.
  if (index == FUNC_LINEPCON) {
    zview_tag* view = getcurview();
    if (doc->displayed == 0 || view == nullptr) {
      setmsg("UIPNOC");
      return;
    }
    env = &view->workenv;
    filter = &view->viewfilter;
  }
  if (env->node == nullptr) {
    pushtext("", 0);
    return;
  }
  // The search takes an item to look around, so the geometry from the stacks is wrapped in a
  // temporary line item. It is deleted only after the search has ended.
  zitem* probe = nullptr;
  allocitem(&probe, ITEM_LINE);
  asline(probe)->geom = line;
  zsearch* state = nullptr;
  startnearsearch(env, probe, GEOMTOL, filter, 0, nullptr, 1, &state);
  std::string found;
  bool matched = false;
  const zcoord_tag start{line.startx, line.starty}, end{line.endx, line.endy};
  while (state != nullptr && !matched) {
    zitem* item = nullptr;
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_CONLINE) {
      const zconline con = conlineofitem(ascon(item));
      zgeomline g{};
      icongeomline_impl(&con, &g);
      zcoord_tag foot{};
      float pos = 0, dist = 0;
      iprojpoint_impl(start, &g, &foot, &pos, &dist);
      // Both ends must lie on the construction geometry. The second projection is made only when
      // the first has passed, and it overwrites dist.
      bool match = std::fabs(dist) < GEOMTOL;
      if (match) {
        iprojpoint_impl(end, &g, &foot, &pos, &dist);
        match = std::fabs(dist) < GEOMTOL;
      }
      if (match) {
        // Straight lines carry the same negative radius, so two of them
        // always agree.
        const float h = std::fabs(line.radius - g.radius);
        // Two ends on a circle do not yet prove the same arc, so the radii are compared too. The
        // tolerance shrinks as the arc turns further: radius 10 and length 20 allow 0.02 * 0.5 *
        // 0.5 = 0.005, while radius 100 and length 10 would allow 2, where the fixed limit of 0.5
        // takes over.
        const float r = line.length > GEOMTOL ? line.radius / line.length : 0.0f;
        match = h < 0.5f && !(line.length > GEOMTOL && h > 0.02f * r * r);
      }
      if (match) {
        static char path[kRefPathSize];
        pathfromworking(state, path, kRefPathSize);
        static char text[kRefBufferSize];
        int length = 0;
        appendparenlist(text, &length, path, static_cast<int>(std::strlen(path)), getitemnumber(item), 1);
        // The text is copied out before the item is deleted. Setting matched ends the loop, so the
        // first match found is the one reported.
        found.assign(text, static_cast<size_t>(length));
        matched = true;
      }
    }
    ideleteitem_impl(&item);
  }
  // After a match the search is still open and has to be ended here. The message code is tested
  // only after this cleanup, and when nothing matched an empty text is pushed.
  if (state != nullptr) endsearch(&state);
  ideleteitem_impl(&probe);
  if (!msgok()) return;
  pushstring(found);
}

// Item reference text into the path (in place of the text) and the number.
void textitemref() {
  std::string t;
  {
    static char buf[kTextArgSize + 1];
    int len = 0;
    if (!toptext(buf, &len)) return;
    t.assign(buf, static_cast<size_t>(len));
  }
  size_t first = 0, last = t.size();  // [first, last)
  // Pairs of outer parentheses are peeled off together: "((A,5))" leaves "A,5". "(A,5" fails with
  // "UIDCLO", "()" with "UIDMIS", and "A,5)" with "UIDOPN" below.
  while (first < last && t[first] == '(') {
    if (t[last - 1] != ')') {
      setmsg("UIDCLO");
      return;
    }
    ++first;
    --last;
    if (first >= last) break;
  }
  if (first >= last) {
    setmsg("UIDMIS");
    return;
  }
  if (t[last - 1] == ')') {
    setmsg("UIDOPN");
    return;
  }
  const std::string inner = t.substr(first, last - first);
  // The last comma separates the number, so earlier commas stay in the path. Without a comma the
  // whole text is the number and the path is empty.
  const size_t comma = inner.rfind(',');
  std::string path, number;
  if (comma != std::string::npos) {
    path = inner.substr(0, comma);
    number = inner.substr(comma + 1);
  } else {
    number = inner;
  }
  // The path replaces the text before the number is parsed, so after a malformed number the text
  // stack already holds the path. Only the pushed real completes the reference.
  replacetoptext(path.data(), static_cast<int>(path.size()));
  if (!msgok()) return;
  float v = 0;
  parsenumbertext(number.data(), static_cast<int>(number.size()), &v);
  if (!msgok()) return;
  pushreal(v);
}

void itemrefsoftext() {
  static char text[kTextArgSize + 1];
  static char out[kTextArgSize + 1];
  int len = 0;
  if (!toptextupper(text, &len)) return;
  {
    // The call works in the command text of the running statement; the inner block ends the
    // keeper's life, and so restores that text, before the result is put on the stack.
    zcmdtextkeeper keep;
    igetitemrefs_impl(text, out);
  }
  replacetoptext(out, static_cast<int>(std::strlen(out)));
}

// The reference text of the section reference item that holds the section
// a path names.
void sectionitemaddress(int index) {
  static char path[kTextArgSize + 1];
  int len = 0;
  if (!toptextupper(path, &len)) return;
  zenviron env;
  if (index == FUNC_INCREF) {
    zdoc_tag* doc = getcurdoc();
    if (doc == nullptr || (doc->loaded & 0xff) == 0) {
      setmsg("UWSCUR");
      return;
    }
    // INCREF resolves the path from the working section alone, while ISECADDR may also fall back
    // on the document's section through resolvefromworking.
    findsectionbyname(path, len, workingenviron(), &env);
    if (!msgok()) return;
  } else if (!resolvefromworking(path, len, &env)) {
    return;
  }
  const zenviron* working = workingenviron();
  zenviron parent;
  char code[6];
  // The path "^" leads from the section to its parent, where the reference item lies. A first
  // character other than a blank in code means that there is no such parent, and the answer is
  // then an empty text.
  lookupsection(1, "^", &env, &parent, code);
  // The top is held by no item; INCREF takes the working section itself as
  // no reference either (ISECADDR still names the item that holds it).
  if (env.node == nullptr || env.node->header == nullptr || code[0] != ' ' ||
      (index == FUNC_INCREF && working != nullptr && env.node == working->node)) {
    replacetoptext("", 0);
    return;
  }
  static char relative[kRefPathSize];
  getrelativepath(&parent, working, relative, kRefPathSize);
  static char text[kRefBufferSize];
  int length = 0;
  // The reference joins the path of the parent with the number of the section's node, since the
  // item that places the section is numbered within its parent.
  appendparenlist(text, &length, relative, static_cast<int>(std::strlen(relative)), env.node->firstnum, 1);
  if (!msgok()) return;
  replacetoptext(text, length);
}

void sectionnameofref() {
  std::string t;
  {
    static char buf[kTextArgSize + 1];
    int len = 0;
    if (!toptext(buf, &len)) return;
    t.assign(buf, static_cast<size_t>(len));
  }
  size_t start = 0;
  // Works on the text alone and looks up no section. In "END(:A,2.5)" the path runs from the last
  // '(' to the last comma, which gives ":A"; blanks after the parenthesis are skipped. Without a
  // comma after that point the result is empty.
  const size_t open = t.rfind('(');
  if (open != std::string::npos) {
    start = open + 1;
    while (start < t.size() && t[start] == ' ') ++start;
  }
  const size_t comma = t.rfind(',');
  if (comma != std::string::npos && comma >= start) {
    const std::string path = t.substr(start, comma - start);
    replacetoptext(path.data(), static_cast<int>(path.size()));
  } else {
    replacetoptext("", 0);
  }
}

void numberofref() {
  std::string t;
  {
    static char buf[kTextArgSize + 1];
    int len = 0;
    if (!toptext(buf, &len)) return;
    t.assign(buf, static_cast<size_t>(len));
  }
  const size_t open = t.rfind('(');
  size_t start = open != std::string::npos ? open + 1 : 0;
  const size_t comma = t.rfind(',');
  // The number starts after the last comma or, without one, after the last '(': both "END(:A,2.5)"
  // and "(2.5)" give 2.5. It ends at the next ')' or, if there is none, at the end of the text.
  if (comma != std::string::npos && comma + 1 >= start) start = comma + 1;
  size_t end = t.find(')', start);
  if (end == std::string::npos) end = t.size();
  droptext();
  float v = 0;
  parsenumbertext(t.data() + start, static_cast<int>(end - start), &v);
  if (!msgok()) return;
  pushreal(v);
}

}  // namespace

void itemreffunction(int index) {
  switch (index) {
    case FUNC_SECTION:
    case FUNC_CLASS:
    case FUNC_STROKE:
    case FUNC_SWIDTH: sectionattribute(index); return;
    case FUNC_SECADDR: sectionaddress(); return;
    case FUNC_TEXT:
    case FUNC_CALCEXPR:
    case FUNC_DESC:
    case FUNC_FILENUM: textattribute(index); return;
    case FUNC_ITEMEXISTS: itemexists(); return;
    case FUNC_ITEMTYPE: itemtype(); return;
    case FUNC_FORMAT: dimensionformat(); return;
    case FUNC_JUSTIFY: justification(); return;
    case FUNC_LINECON:
    case FUNC_LINEPCON: lineconstruction(index); return;
    // Unlike its neighbours this index is an operator: it turns a reference text into the path and
    // number that popitemref expects, so it has to run before the functions that take an item.
    case OP_TEXTIREF: textitemref(); return;
    case FUNC_ITEMREFS: itemrefsoftext(); return;
    case FUNC_ISECADDR:
    case FUNC_INCREF: sectionitemaddress(index); return;
    case FUNC_ISECNAME: sectionnameofref(); return;
    case FUNC_INUMBER: numberofref(); return;
    default: return;
  }
}

int iinteritemrefs_impl(const char* reference, const char* expression, char* out) {
  // Returns 0 when the expression is no usable intersection, 1 when it intersects other items, and
  // 2 when the given reference takes part, with the other reference in out. For 0 and 1 out is
  // left empty.
  out[0] = '\0';
  if (reference == nullptr || expression == nullptr) return 0;
  if (std::strlen(expression) >= static_cast<size_t>(kTextArgSize)) return 0;
  static char refs[kTextArgSize + 1];
  int first = 0;
  {
    // The front end may ask while a statement is running, so its command text is kept around the
    // call; first is copied out of the block for the test below.
    zcmdtextkeeper keep;
    first = igetitemrefs_impl(expression, refs);
  }
  if (first != FUNC_INTERSECT) return 0;
  const std::string all(refs);
  // The references are separated by blanks and the text is split at the last one. Both halves must
  // be non-empty, otherwise there are not two references to compare.
  const size_t blank = all.rfind(' ');
  if (blank == std::string::npos || blank == 0 || blank + 1 >= all.size()) return 0;
  const std::string a = all.substr(0, blank);
  const std::string b = all.substr(blank + 1);
  // With both halves shorter than kTextArgSize, a buffer of that size is enough for out,
  // terminator included.
  if (a.size() >= static_cast<size_t>(kTextArgSize) || b.size() >= static_cast<size_t>(kTextArgSize)) return 0;
  // The comparison is by exact text, so the reference must be spelled the way igetitemrefs_impl
  // writes it; another path to the same item does not match.
  if (a == reference) {
    std::memcpy(out, b.c_str(), b.size() + 1);
    return 2;
  }
  if (b == reference) {
    std::memcpy(out, a.c_str(), a.size() + 1);
    return 2;
  }
  return 1;
}
