// The group colour and stroke verbs: COLOR sets or reads the class number
// (the colour index) of groups, STROKE their stroke style, hole marker,
// class and width, BACKCOLOR the drawing colour slots of the screen.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/work.h"
#include "core/style/ruleappend.h"
#include "core/ws/handlers.h"
#include "core/ws/holegroups.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "korvid/drawcolours.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

// The header is tested for null here because plain tree nodes carry none; a placement in the
// header marks an include just as the node kind does.
bool isinclude(const zitemtree* n) {
  return n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr);
}

// Reads the header without a null test, so pass only nodes that have one, as subsections returns.
// Class codes are 1000 plus the class number: 1007 is a group of class 7, 1000 a group with no
// class number.
bool isgroup(const zitemtree* n) { return n->header->classcode >= 1000 && n->header->classcode <= 1999; }

// The command's filter keywords bound what the scan reaches, as a search
// with that filter would: LEVel stops the descent.
bool mayenter(int level) { return commandfilter.level == 0 || commandfilter.level > level; }

// The filter is built from the command's keywords for a scan (or reset to
// all kinds) and left reset to all kinds, however the command ends.
struct zcmdfilterscope {
  // With build false the filter is only reset, so keywords on the line do not narrow the scan.
  // Building can fail through the message code, which cmdcolor tests right after.
  explicit zcmdfilterscope(zdoc_tag* doc, bool build = true) {
    idelseldata_impl(&commandfilter);
    if (build) initselfilter(doc, 0);
  }
  ~zcmdfilterscope() { idelseldata_impl(&commandfilter); }
  zcmdfilterscope(const zcmdfilterscope&) = delete;
  zcmdfilterscope& operator=(const zcmdfilterscope&) = delete;
};

// The sub-sections and includes directly in a section, in number order.
std::vector<zitemtree*> subsections(zitemtree* section) {
  std::vector<zitemtree*> out;
  std::vector<zitemtree*> stack;
  if (section == nullptr || section->kind == TREE_LEAF) return out;
  // The right child is pushed first so that the left one is popped first; that keeps number order
  // without recursion.
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    // A node with a header is a section of its own: it is listed but not entered, so deeper
    // sections are left to the caller's own descent.
    if (n->header != nullptr) {
      out.push_back(n);
      continue;
    }
    if (n->kind == TREE_LEAF) continue;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return out;
}

// The sections a scan starts from: the command section's sub-sections, or
// with item references the sections they name and the sections referenced.
std::vector<zitemtree*> scanroots(zenviron* cmdsection, bool* failed) {
  *failed = false;
  if (keyslot(kFreeValuesKey).textcount <= 0) return subsections(cmdsection->node);
  std::vector<zitemtree*> roots;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, cmdsection);
  if (!msgok()) {
    *failed = true;
    return roots;
  }
  for (zselitemref* r = refs; r != nullptr; r = r->next) {
    // A reference to another section makes that whole section a root. Only a reference into the
    // command section itself is resolved through its item ranges, against the first numbers of the
    // sub-sections.
    if (r->env.node != cmdsection->node) {
      roots.push_back(r->env.node);
      continue;
    }
    for (zitemtree* s : subsections(r->env.node)) {
      for (zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
        // A range whose end lies below its start counts as the single number it starts with: from
        // 300, to 0 matches 300 only.
        const int to = range->to < range->from ? range->from : range->to;
        if (s->firstnum >= range->from && s->firstnum <= to) {
          roots.push_back(s);
          // One match is enough; going on would add the section twice when two ranges of this
          // reference cover it.
          break;
        }
      }
    }
  }
  idelselitemlst_impl(&refs);
  return roots;
}

// Widens a copy of the extent, so the group's own extent stays as it is. A stroke is drawn outside
// the items, hence the margin. An empty extent holds no real bounds to widen and is skipped.
void growdamage(const zitemtree* group, float widen) {
  zsize_tag e = group->extent;
  if (isextentempty(&e)) return;
  e.xmin -= widen;
  e.xmax += widen;
  e.ymin -= widen;
  e.ymax += widen;
  growrefreshbybox(&e);
}

const zvarname* varname(int k) {
  const zparsedcmd& pc = gwork->parsedcmd;
  return k < pc.varnamecount ? &pc.varnames[k] : nullptr;
}

// A result without a variable name on the line is dropped silently, so a query may name fewer
// variables than there are results.
void setresult(int k, float value) {
  const zvarname* name = varname(k);
  if (name != nullptr && msgok()) setrealvar(getcurdoc(), name, 1, value);
}

// ---------------------------------------------------------------- COLOR

struct zcolorscan {
  // Both value and filter are full class codes (1000 plus the number). A filter of 1000 therefore
  // picks groups without a class number, while 0 switches the test off.
  int16_t value = 0;        // class to set
  int16_t filter = 0;       // COLOR: only groups of this class; 0 all
  bool variable = false;
  bool stroke = false;
  bool fill = false;
  // The value depth falls back to when a match closes. With 1 a match is open from the start and
  // never closes, so every group the scan reaches counts.
  int initial = 0;
  int depth = 0;            // section level of the open match, 0 none
  bool found = false;
  bool changed = false;
  int result = 0;
};

// False when the scan is over (a query answered).
bool colorlevel(zcolorscan* st, zitemtree* parent, const std::vector<zitemtree*>& sections, int level) {
  for (zitemtree* s : sections) {
    bool enter = !isinclude(s) && mayenter(level);
    if (isgroup(s)) {
      // The stroke code holds two things: the units digit is the stroke style, the tens mark hole
      // groups and their loop sections. Code 13 is a hole group with style 3.
      const int16_t code = s->header->stroke;
      if (st->depth == 0) {
        bool open = false;
        if (st->stroke && code % 10 > 0) open = true;
        // FILL opens at a hole group (10), or at a loop section (20) when the section above it
        // carries a hole or loop code itself.
        if (st->fill && (code == 10 || (code == 20 && parent != nullptr && parent->header != nullptr &&
                                        parent->header->stroke >= 10)))
          open = true;
        if (open) st->depth = level;
      }
      // Once a match is open, the groups nested in it count too, whatever their own stroke code. A
      // group that fails the class filter is left alone but still entered.
      if (st->depth > 0 && (st->filter == 0 || s->header->classcode == st->filter)) {
        if (st->variable) {
          // A group without a class number does not answer the query; the scan goes on into it.
          // The first non-zero number ends the scan: code 1007 gives 7.
          if (s->header->classcode % 1000 > 0) {
            st->result = s->header->classcode % 1000;
            st->found = true;
            return false;
          }
        } else {
          s->header->classcode = st->value;
          st->changed = true;
          const bool stroked = code % 10 > 0;
          growdamage(s, stroked ? s->header->strokewidth : 0.0f);
          // With STROKE the stroked group stands for its content, so the groups inside keep their
          // classes.
          if (st->stroke && stroked) enter = false;
        }
      }
    }
    if (enter && !colorlevel(st, s, subsections(s), level + 1)) return false;
    // Closes the match when the scan leaves the section that opened it. A match opened at level 2
    // stays open through levels 3 and deeper and ends after that level 2 section, so its next
    // sibling is judged afresh.
    if (st->depth != st->initial && level <= st->depth) st->depth = st->initial;
  }
  return true;
}

void colorscan(zcolorscan* st, zenviron* cmdsection) {
  bool failed = false;
  const std::vector<zitemtree*> roots = scanroots(cmdsection, &failed);
  if (failed) {
    // References that name nothing reach no group: the scan is empty.
    clearmsg();
    return;
  }
  // Reset here because cmdcolor may scan a second time with another initial value.
  st->depth = st->initial;
  colorlevel(st, cmdsection->node, roots, 1);
}

// Reads the file into a temporary document and copies its rule types into the command section's
// document, or the current one if the section has none.
void appendrules(zenviron* cmdsection) {
  char file[260];
  getkeypath(KEY_APPEND, file);
  if (!msgok()) return;
  auto* source = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (source == nullptr) return;
  initdoc(source);
  int status = 0;
  int oldformat = 0;
  char text[kRestoreTextSize + 1] = {0};
  restorefile(source, file, 0, kRestoreQuiet, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text, &status, nullptr);
  // A message code that starts with W does not stop the append; any other failure of the restore
  // does.
  if (gwork->messagecode[0] == 'W') clearmsg();
  if (msgok()) {
    zdoc_tag* target = cmdsection->document != nullptr ? cmdsection->document : getcurdoc();
    appendruletypes(target, source);
    if (msgis("UIVUND")) clearmsg();
  }
  // freedoc releases what the document holds, free the record itself, so the order matters.
  freedoc(source);
  std::free(source);
}

// ---------------------------------------------------------------- STROKE

struct zstrokescan {
  bool hasclass = false, hasstroke = false, fill = false, haswidth = false, variable = false;
  int16_t cls = 0;          // CLAss mod 1000
  int16_t k = 0;            // STROKE value
  float width = 0.0f;       // SWIDth, world units
  int depth = 0;
  int initial = 0;
  bool changed = false;
  bool holeseen = false;
  // Survives from group to group within one scan, so a group without a class number passes on the
  // number of the one met before it.
  int lastclass = 0;        // the latest non-zero class number met
  bool found = false;
  float resultwidth = 0.0f;
  int resultstyle = 0;
  int resultclass = 0;
};

// The loop sections of a hole group take its class; a group of loose items
// gets them wrapped into one loop section "P1".
void markloopsections(zstrokescan* st, zitemtree* group) {
  bool anyloop = false;
  for (zitemtree* s : subsections(group)) {
    // Loop sections have a stroke code of 10 or more; other sub-sections neither take the class
    // nor count as loops.
    if (s->header->stroke < 10) continue;
    anyloop = true;
    // A loop section that has its own class number keeps it. With lastclass 5, code 1000 becomes
    // 1005 and 1003 stays.
    if (s->header->classcode == 1000) s->header->classcode = static_cast<int16_t>(1000 + st->lastclass);
  }
  if (!anyloop && (group->left != nullptr || group->right != nullptr)) {
    zitemtree* p1 = wrapsectioncontent(group);
    if (p1 != nullptr) {
      p1->header->stroke = kLoopSectionStroke;
      p1->header->strokewidth = 0.0f;
    }
  }
}

// Returns false once a query is answered, which ends the scan at all levels. Depth works as in
// colorlevel.
bool strokelevel(zstrokescan* st, const std::vector<zitemtree*>& sections, int level) {
  for (zitemtree* s : sections) {
    bool enter = !isinclude(s);
    if (isgroup(s)) {
      zsechead* h = s->header;
      if (h->classcode % 1000 > 0) st->lastclass = h->classcode % 1000;
      const int style = h->stroke % 10;
      bool matching = st->depth > 0;
      if (!matching) {
        if (style > 0) matching = true;
        else if (st->hasstroke && st->k < 0 && h->stroke >= 10 && h->stroke <= 19) matching = true;
        else if (st->fill && h->stroke == 10) matching = true;
        // Remembered for cmdstroke: if nothing matched, hole groups seen here make the second scan
        // look at those rather than at all groups.
        if (h->stroke == 10 && !st->fill) st->holeseen = true;
        if (matching) st->depth = level;
      }
      // An unmatched hole group is passed over whole, so the strokes of its loop sections are not
      // taken for groups of their own.
      if (!matching && h->stroke == 10) enter = false;
      if (matching) {
        if (st->variable) {
          if (style > 0) {
            st->found = true;
            st->resultwidth = h->strokewidth;
            st->resultstyle = style;
            st->resultclass = h->classcode % 1000;
            return false;
          }
        } else {
          if (st->hasstroke) {
            const int tens = h->stroke / 10;
            // 10 turns the group into a hole group and -10 removes the marker, both keeping the
            // style: 3 becomes 13 and 13 becomes 3. Other values replace the units digit and keep
            // the tens; a negative one wraps, so -3 on code 12 gives 17.
            if (st->k == 10) h->stroke = static_cast<int16_t>(style + 10);
            else if (st->k == -10) h->stroke = static_cast<int16_t>(style);
            else h->stroke = static_cast<int16_t>(tens * 10 + ((st->k % 10) + 10) % 10);
          }
          if (h->stroke >= 10) markloopsections(st, s);
          growdamage(s, h->strokewidth);
          if (st->hasclass) h->classcode = static_cast<int16_t>(1000 + st->cls);
          if (st->haswidth) h->strokewidth = st->width;
          st->changed = true;
          // The changed group is not entered, so STROKE acts on the outermost match and leaves the
          // groups inside it as they were.
          enter = false;
        }
      }
    }
    if (enter && !strokelevel(st, subsections(s), level + 1)) return false;
    if (st->depth != st->initial && level <= st->depth) st->depth = st->initial;
  }
  return true;
}

void strokescan(zstrokescan* st, zenviron* cmdsection) {
  bool failed = false;
  const std::vector<zitemtree*> roots = scanroots(cmdsection, &failed);
  // Unlike in colorscan the message stays set, and cmdstroke ends with it.
  if (failed) return;
  st->depth = st->initial;
  st->lastclass = 0;
  strokelevel(st, roots, 1);
}

}  // namespace

void cmdcolor() {
  zcolorscan st;
  st.variable = haskey(KEY_VARIABLE);
  st.stroke = haskey(KEY_STROKE);
  st.fill = haskey(KEY_FILL);
  const bool append = haskey(KEY_APPEND);
  zenviron cmdsection;
  getcmdsection(&cmdsection, st.variable ? 0 : 1);
  if (!msgok()) return;
  // Releases the document reference on each return from here on. The filter scope is declared
  // later and so is destroyed first, while the document is still held.
  struct zrelease {
    zenviron* env;
    ~zrelease() { releasedocref(env); }
  } release{&cmdsection};
  int16_t v = 0;
  if (haskey(KEY_COLOR)) {
    getkeycount(keyslot(KEY_COLOR).firstvalue, &v);
    if (!msgok()) return;
    st.filter = static_cast<int16_t>(1000 + v % 1000);
    // Groups picked by their colour may be one-ups of a layout: undoing the
    // change redraws the layout as a whole, not the groups' extents alone.
    marklayoutchanged(getcurdoc());
  }
  if (haskey(KEY_CLASS)) {
    getkeycount(keyslot(KEY_CLASS).firstvalue, &v);
    if (!msgok()) return;
    st.value = static_cast<int16_t>(1000 + v % 1000);
  } else if (!st.variable && !append) {
    setmsg("UIDMIS");
    return;
  }
  if (!st.variable) ibeginrefresh();
  const zcmdfilterscope filter(cmdsection.document != nullptr ? cmdsection.document : getcurdoc());
  if (!msgok()) return;
  if (append) {
    appendrules(&cmdsection);
    return;
  }
  // Without STROKE or FILL there is nothing to open a match, so each group reached counts from the
  // start.
  st.initial = !st.fill && !st.stroke ? 1 : 0;
  colorscan(&st, &cmdsection);
  if (!msgok()) return;
  if (st.variable) {
    setresult(0, static_cast<float>(st.result));
    return;
  }
  // STROKE or FILL found nothing and no COLOR filter was given: the scan is repeated over all
  // groups. With a filter an empty result stands.
  if (!st.changed && st.filter == 0 && st.initial == 0) {
    st.initial = 1;
    colorscan(&st, &cmdsection);
  }
  repaintdamaged();
}

void cmdstroke() {
  zstrokescan st;
  st.variable = haskey(KEY_VARIABLE);
  st.fill = haskey(KEY_FILL);
  zenviron cmdsection;
  getcmdsection(&cmdsection, 1);
  if (!msgok()) return;
  if (haskey(KEY_CLASS)) {
    int16_t v = 0;
    getkeycount(keyslot(KEY_CLASS).firstvalue, &v);
    if (!msgok()) return;
    st.hasclass = true;
    st.cls = static_cast<int16_t>(v % 1000);
  }
  if (haskey(KEY_STROKE)) {
    getkeyinteger(KEY_STROKE, &st.k);
    if (!msgok()) return;
    st.hasstroke = true;
  }
  if (haskey(KEY_SWIDTH)) {
    getkeylength(KEY_SWIDTH, getdocunitscale(), &st.width);
    if (!msgok()) return;
    st.haswidth = true;
  }
  if (!st.variable) ibeginrefresh();
  // Every group the references reach is looked at, whatever filter keywords
  // the line carries.
  const zcmdfilterscope filter(nullptr, false);
  strokescan(&st, &cmdsection);
  if (!msgok()) return;
  if (st.variable) {
    setresult(0, static_cast<float>(st.resultclass));
    setresult(1, static_cast<float>(st.resultstyle));
    // The width is held in world units and is handed back in document units, the reverse of
    // reading SWIDTH.
    setresult(2, st.resultwidth / getdocunitscale());
    return;
  }
  // Nothing matched: widen the scan once. If hole groups were passed by, they are taken as with
  // FILL; otherwise every group reached is.
  if (!st.changed) {
    if (!st.holeseen) {
      st.initial = 1;
    } else {
      st.fill = true;
    }
    strokescan(&st, &cmdsection);
  }
  if (st.changed) repaintdamaged();
}

void cmdbackcolor() {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  // Numbers beyond the available slots are ignored, and slots without a number keep their colour.
  const int n = slot.valuecount < kDrawColourSlots ? slot.valuecount : kDrawColourSlots;
  int entries[kDrawColourSlots];
  // Every number is checked before any slot changes.
  for (int i = 0; i < n; ++i) {
    // Rounds to the nearest index, 2.5 to 3. The test is written in the positive and negated so
    // that a NaN, which fails every comparison, is refused too.
    const double v = std::trunc(static_cast<double>(cmdvalue(slot.firstvalue + i)) + 0.5);
    if (!(v >= 0.0 && v < kPaletteEntries)) {
      setmsg("UIDVAL");
      return;
    }
    entries[i] = static_cast<int>(v);
  }
  for (int i = 0; i < n; ++i) setdrawcolourslot(i, entries[i]);
}
