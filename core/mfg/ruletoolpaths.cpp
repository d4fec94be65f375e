// The conversion of a die's rule items into tool paths: the items are put
// into connected order, cut into continuous runs, each run matched against
// the tooling record's output filters, and every tool pass of the matching
// filter made into its own path node (the laser paths of the chain).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/bridgedpieces.h"
#include "core/geom/chaingroups.h"
#include "core/geom/transform.h"
#include "core/mfg/chainorder.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/neighbourtrim.h"
#include "core/mfg/offsets.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/specialrecord.h"
#include "core/mfg/textoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/rulequeries.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"

using namespace laserpath;

namespace {

// Besides the tool codes 140 to 169 this one also bypasses the filter match. It is written onto
// items whose filter pair names a tool above 30, and the walk may take items of this code into a
// neighbouring run.
constexpr int kSizeOnly = 215;
// Items of this code end a run and are deleted in the walk, so they don't reach a path node.
constexpr int kGapCode = 99;

// The arguments of one rulestotoolpaths call, bundled for the helpers below it. The pointers are
// borrowed: nothing here is freed through this struct. When a loop is converted again,
// chaintoolpaths passes the fields on, except that sizeonlymode becomes 0.
struct zconvstate {
  zdoc_tag* doc;
  const zoutputtooling* tooling;
  int chainclass;
  void* neighbours;
  int kind;
  void* specials;
  uint8_t byteflag;
  int orderflag;
  int sizeonlymode;
  zlaserprocesserrors* errors;
};

// The range mirrors the 139 + tool number written by filtertoolforcode: tool 1 gives 140 and tool
// 30 gives 169.
bool istoolcode(int c) { return (c >= 140 && c <= 169) || c == kSizeOnly; }
bool isrubbercode(int c) { return c == 220 || c == 221; }
bool geometric(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// Items other than lines and beziers read as 0, so a test for width 0 also catches texts; setwidth
// leaves such items unchanged.
int16_t widthof(const zitem* i) {
  if (isline(i)) return asline(i)->pointage;
  if (i != nullptr && i->type == ITEM_BEZIER) return asbezier(i)->pointage;
  return 0;
}
void setwidth(zitem* i, int16_t w) {
  if (isline(i)) asline(i)->pointage = w;
  else if (i != nullptr && i->type == ITEM_BEZIER) asbezier(i)->pointage = w;
}
// Lines keep this value in bridgeset and beziers in flag; the walk compares the two as one number.
int penof(const zitem* i) {
  if (isline(i)) return asline(i)->bridgeset;
  if (i != nullptr && i->type == ITEM_BEZIER) return asbezier(i)->flag;
  return 0;
}
// Other items get a far-off point, so they don't connect to real geometry. Two of them in a row
// yield the same point and therefore count as continuous.
zcoord_tag startpt(const zitem* i) { return geometric(i) ? startof(i) : zcoord_tag{1e10f, 1e10f}; }
zcoord_tag endpt(const zitem* i) { return geometric(i) ? endof(i) : zcoord_tag{1e10f, 1e10f}; }

// Takes the chain over in both cases, handing it to the error list or freeing it. Callers must
// pass a copy if they still need the items.
void report(int code, zitem* chain, zlaserprocesserrors* errors) {
  if (errors != nullptr) addlaserprocesserror(code, chain, errors);
  else freechain(&chain);
}

// Items joined into chains of connected items, in connected order.
zitem* connectedorder(zdoc_tag* doc, const zoutputtooling* tooling, int modeone, int closed, int sizeonlymode,
                      zitem* list, zlaserprocesserrors* errors) {
  if (list == nullptr) return nullptr;
  zitemgroup* groups = orderchains(doc, tooling, modeone, 1, closed, sizeonlymode, list, errors);
  clearpending();
  return joinchaingroups(&groups);
}

// An index of -1 from matchoutputfilter is allowed and gives null, so callers can chain the two
// calls and test once.
const zoutputfilter* filterat(const zoutputtooling* t, int index) {
  if (t == nullptr || t->filters == nullptr || index < 0 || index >= t->filtercount) return nullptr;
  return &t->filters[index];
}

// Tool numbers count from 1: number 1 is tools[0], while 0 and negative numbers mean no entry.
const ztoolentry* toolentry(const zoutputtooling* t, int number) {
  if (t == nullptr || number < 1 || number > kToolEntries) return nullptr;
  return &t->tools[number - 1];
}

// Also counted from 1, so a pair value of 0 has no pass record.
const zpassrecord* passrecord(const zoutputtooling* t, int value) {
  if (t == nullptr || t->passes == nullptr || value < 1 || value > t->passcount) return nullptr;
  return &t->passes[value - 1];
}

// The value field holds the bit pattern of a float. Copying the bytes reads it without converting
// the number and without breaking the aliasing rules.
float beamof(const ztoolentry* e) {
  float b = 0;
  std::memcpy(&b, &e->value, sizeof b);
  return b;
}

// The pattern of a special-rule chain marked on the board: its plain
// geometry under the tool of rule code 17, its texts under that of 18.
// Every line or arc of the list loses its bridges (kept to this file: the
// rule editing has a one-item service of that name).
void clearitembridges(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (isline(i)) setitembridges(nullptr, i);
}

// Works on a copy, so the caller keeps its chain. The result is up to two nodes, geometry first
// and texts second, or null when the expansion is empty. The specials pointer must be set, because
// the text branch reads the path mode from it.
zpathnode* specialrulemarks(const zconvstate& st, const zitem* chain) {
  zitem* pattern = expandrulelist(st.doc, false, copychain(chain));
  clearpending();
  if (pattern == nullptr) return nullptr;
  // The texts have to come out first, since the loop below deletes whatever is neither a line nor
  // a bezier.
  zitem* texts = taketextitems(&pattern);
  zpathnode* nodes = nullptr;
  int32_t toolcode = 17;
  // Without tooling the code stays 17 and the value 0. With a filter whose first pair names tool
  // 3, the code becomes 142 and the value is that pair's value.
  const int32_t value = filtertoolforcode(st.doc, st.tooling, 17, &toolcode);
  for (zitem** p = &pattern; *p != nullptr;) {
    zitem* i = *p;
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) {
      *p = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
      continue;
    }
    ashdr(i)->typecode = static_cast<int16_t>(toolcode);
    setwidth(i, 0);
    if (isline(i)) {
      setitembridges(nullptr, i);
      asline(i)->bridgeset = static_cast<uint8_t>(value & 0xff);
    }
    p = &i->next;
  }
  if (pattern != nullptr) appendpathlist(&nodes, newtoolpath(st.tooling, pattern));
  if (texts != nullptr) {
    const int mode = static_cast<const zspecialrules*>(st.specials)->pathmode;
    appendpathlist(&nodes, toolchainsforcode(st.doc, st.tooling, mode, st.kind, 18, texts));
  }
  return nodes;
}

// Once the marks exist, grouptoolpaths returns through here on every exit, including those where
// the rule chain itself came to nothing; a plain return would lose the marks.
zpathnode* withmarks(zpathnode* nodes, zpathnode* marks) {
  appendpathlist(&nodes, marks);
  return nodes;
}

// Compares only the outer ends; gaps between the items inside go unnoticed.
bool endsmeet(const zitem* chain) { return chain != nullptr && same(chainstart(chain), chainend(chain)); }

// Needed ahead of its definition because chaintoolpaths hands open runs to it.
zpathnode* grouptoolpaths(const zconvstate& st, int filterindex, zitem* chain);

// Takes the run over. A closed run of loop items goes back through rulestotoolpaths to be cut up
// again by code and filter; everything else goes straight to grouptoolpaths with the filter index
// found by the walk.
zpathnode* chaintoolpaths(const zconvstate& st, zitem* chain, int tool, bool loopflag) {
  if (chain == nullptr) return nullptr;
  if (loopflag && endsmeet(chain)) {
    // Loops with a negative area are turned round, so the conversion starts from one common
    // direction.
    if (calcchainarea(chain) < 0) reverseitemlist(&chain);
    // With a size-only mode the walk can have merged such items into the run. They are removed
    // here, which may leave nothing to convert.
    if (st.sizeonlymode != 0) {
      zitem* gone = extractitemsbyrule(kSizeOnly, &chain);
      freechain(&gone);
    }
    if (chain == nullptr) return nullptr;
    // Mode 1 ends the recursion: in that mode the walk leaves its loop flag false, so the inner
    // runs go on to grouptoolpaths.
    return rulestotoolpaths(st.doc, st.tooling, st.chainclass, st.neighbours, st.kind, 1, st.specials, chain,
                            st.byteflag, st.orderflag, 0, st.errors);
  }
  return grouptoolpaths(st, tool, chain);
}

}  // namespace

// The length from the start of the last tooth's period to the chain's end, or 0 when the first
// item is no zipper rule or no tooth fits. With length 95, period 10 and run plus land of 4,
// floor(101 / 10) gives 10 teeth and the result is 95 - 90 = 5.
float zipperphase(zdoc_tag* doc, const zitem* chain) {
  if (doc == nullptr || chain == nullptr || !isspecialcode(codeof(chain))) return 0.0f;
  const zruletype* rt = findruletype(doc, codeof(chain));
  if (rt == nullptr || rt->kind != RKIND_ZIPPER) return 0.0f;
  const float period = rt->repeatlen;
  // The negated comparison also rejects NaN, and the second test rejects infinity; both would
  // spoil the division below.
  if (!(period >= 0.1f) || !std::isfinite(period)) return 0.0f;
  const float h = listlength(chain);
  // A count of n teeth needs (n - 1) periods plus one run and land, hence the added period. The
  // tolerance keeps a last tooth that fits exactly from being lost to rounding.
  const float teeth = std::floor((h + period - zipperrun(rt) - rt->land + kTol) / period);
  if (!(teeth >= 1.0f) || !std::isfinite(teeth)) return 0.0f;
  return h - (teeth - 1.0f) * period;
}

// Unlinks the items in place and returns them; both lists keep their order. Walking by the address
// of the link lets the head be removed like any other item.
zitem* takenowidthitems(zitem** list) {
  zitem* out = nullptr;
  zitem** tail = &out;
  for (zitem** p = list; *p != nullptr;) {
    if (widthof(*p) == 0) {
      zitem* i = *p;
      *p = i->next;
      i->next = nullptr;
      *tail = i;
      tail = &i->next;
    } else {
      p = &(*p)->next;
    }
  }
  return out;
}

// Takes the texts over and returns a single node, or null when no output is left. The code and
// value come from the filter that matches a plain line of the given code.
zpathnode* toolchainsforcode(zdoc_tag* doc, const zoutputtooling* tooling, int mode, int kind, int code,
                             zitem* texts) {
  if (texts == nullptr) return nullptr;
  int32_t textcode = code;
  const int32_t textvalue = filtertoolforcode(doc, tooling, code, &textcode);
  textoutputlist(doc, mode, kind, code, false, &texts);
  clearpending();
  // Texts that kept their font are engraved as single lines where the path
  // mode asks for it; otherwise they would reach the tool as text items.
  if (tooling != nullptr ? mode >= 2 : mode == 2) {
    texts = engravetexts(doc, texts, mode, code);
  }
  // In this mode the filter is chosen by the first item of the finished list rather than by the
  // given code. The answer may be -1, in which case the list is dropped below.
  if (tooling != nullptr && mode == 1 && texts != nullptr) textcode = outputfiltercode(doc, tooling, texts);
  // The loop and the return that follow rely on the list pointer being null after this.
  if (textcode < 0) freechain(&texts);
  for (zitem* i = texts; i != nullptr; i = i->next) {
    if (i->type < ITEM_LINE) continue;
    ashdr(i)->typecode = static_cast<int16_t>(textcode);
    setwidth(i, 0);
    if (isline(i)) {
      setitembridges(nullptr, i);
      asline(i)->bridgeset = static_cast<uint8_t>(textvalue & 0xff);
    }
  }
  return texts != nullptr ? newtoolpath(tooling, texts) : nullptr;
}

namespace {

// Takes the chain over and cuts it into continuous pieces. A piece that runs into a closed loop is
// divided again, so that laserrulepath gets the open part and the loop in separate calls, marked 0
// and 1.
zpathnode* toolpassnodes(const zconvstate& st, const ztoolentry* entry, const ztoolpair* pair,
                         const zpassrecord* pass, int pathkind, float twinwidth, zitem* chain) {
  // Zipper teeth are laid from the chain's start; the beam's path is split
  // where the last tooth's period begins.
  const float phase = zipperphase(st.doc, chain);
  // Dropping the open pieces can leave the chain empty; the loop below then does not run and the
  // result is null.
  if (entry->kind == 5 && entry->passes > 1 && !st.byteflag) dropnonloops(st.doc, &chain, st.errors);
  zpathnode* nodes = nullptr;
  while (chain != nullptr) {
    zitem* piece = chain;
    zitem* last = chain;
    while (last->next != nullptr && same(endpt(last), startpt(last->next))) last = last->next;
    chain = last->next;
    last->next = nullptr;
    zitem* loop = nullptr;
    splitofftailloop(&piece, &loop);
    if (piece != nullptr)
      appendpathlist(&nodes, laserrulepath(st.doc, nullptr, st.tooling, entry, pair, st.byteflag, 0, pathkind,
                                           chain == nullptr ? phase : 0.0f, twinwidth, piece, st.errors));
    if (loop != nullptr)
      appendpathlist(&nodes, laserrulepath(st.doc, nullptr, st.tooling, entry, pair, st.byteflag, 1, pathkind, 0.0f,
                                           twinwidth, loop, st.errors));
  }
  // A pass whose paths go to the path orderer keeps them apart.
  const bool apart = pass != nullptr && pass->orderflag != 0;
  // Without a pass record, or with a zero order flag in it, the pieces end up joined.
  if (!apart && nodes != nullptr && nodes->next != nullptr) joinpathlist(nodes);
  return nodes;
}

// Takes the chain over. The code, width and rule type of the first item stand for the whole chain,
// which works because the walk ends runs where these change. With a filter, each tool pair yields
// its own nodes; without one, a single plain node is made.
zpathnode* grouptoolpaths(const zconvstate& st, int filterindex, zitem* chain) {
  if (chain == nullptr) return nullptr;
  const zoutputtooling* tooling = st.tooling;
  // Curves stay as they are only with tooling and one of these three kinds; otherwise they are
  // expanded, which may replace the head of the chain, so the code and width are read afterwards.
  if (!(tooling != nullptr && (st.kind == 4 || st.kind == 5 || st.kind == 11))) {
    expandbeziers(st.doc, &chain);
    clearpending();
    if (chain == nullptr) return nullptr;
  }
  const int g = codeof(chain);
  const int16_t w = widthof(chain);
  const zruletype* rt = isspecialcode(g) && st.doc != nullptr ? findruletype(st.doc, g) : nullptr;
  int pathkind;
  if (st.chainclass == 0) pathkind = 0;
  else if (st.chainclass == 1) pathkind = 2;
  else {
    // Value 2 is kept for chain class 1, so a burn type of 2 is moved to 5. A burn type of 0
    // becomes 1, the value also used for plain rules.
    pathkind = rt != nullptr ? rt->burntype : 1;
    if (pathkind == 0) pathkind = 1;
    if (pathkind == 2) pathkind = 5;
  }
  const zoutputfilter* filter = filterat(tooling, filterindex);
  int piecemode = 0;
  // Zero leaves bridged lines whole. The value -2 also makes the zero-width pieces go through the
  // filter's default pair further down.
  if (pathkind == 1) piecemode = (tooling != nullptr && filter != nullptr && filter->pieceflag && st.chainclass != 3) ? -2 : -1;
  // The special rules' patterns marked on the board.
  zpathnode* marks = nullptr;
  if (st.specials != nullptr && rt != nullptr) {
    // Comes before the marks, which are made from a copy of this chain and so start without the
    // bridges too.
    if (st.neighbours == nullptr) clearitembridges(chain);
    marks = specialrulemarks(st, chain);
  }
  // Offset rules.
  if (rt != nullptr && rt->kind == RKIND_SIDBEV) {
    if (tooling != nullptr && pathkind != 0 && pathkind != 2 && pathkind != 5) {
      // Kept so that there is something to report if the offset leaves no geometry; report then
      // owns it.
      zitem* copy = copychain(chain);
      offsetanychain(rt->width, 1, &chain);
      clearpending();
      if (chain == nullptr) {
        report(8, copy, st.errors);
        return withmarks(nullptr, marks);
      }
      freechain(&copy);
      if (pathkind != 1)
        for (zitem* i = chain; i != nullptr; i = i->next)
          if (i->type >= ITEM_LINE) ashdr(i)->typecode = 1;
    } else if (st.kind != 10) {
      // Here the rule stays in its place and only its code changes to 1.
      for (zitem* i = chain; i != nullptr; i = i->next)
        if (i->type >= ITEM_LINE) ashdr(i)->typecode = 1;
    }
  }
  // Width flags and bridged pieces.
  {
    zitem* out = nullptr;
    for (zitem* it = chain; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      // Raised so that takenowidthitems does not draw out a whole rule that came in with width 0.
      // The branch without tooling puts the original width back at the end.
      if (widthof(it) == 0) setwidth(it, 1);
      if (piecemode != 0 && laserrulekind(st.doc, codeof(it)) == 1 && !(pathkind == 2 && rt != nullptr) &&
          isline(it) && asline(it)->bridge != nullptr && asline(it)->bridgekind > 0) {
        zitem* pieces = nullptr;
        // The pieces take the place of the line, which is deleted right after.
        bridgedlines(it, piecemode, 0.0f, &pieces);
        clearpending();
        ideleteitem_impl(&it);
        append(&out, pieces);
      } else {
        // A whole rule butts against its neighbours; bridged pieces keep
        // their gaps.
        if (st.neighbours != nullptr) trimtoneighbours(it, static_cast<const zneighbours*>(st.neighbours));
        append(&out, it);
      }
      it = next;
    }
    chain = out;
  }
  if (chain == nullptr) return withmarks(nullptr, marks);
  zpathnode* nodes = nullptr;
  if (tooling != nullptr && filter != nullptr) {
    // These items leave the chain before the pairs are run, so they get a single pass with the
    // default pair instead of one for every pair.
    zitem* nowidth = piecemode == -2 ? takenowidthitems(&chain) : nullptr;
    float twin = 0.0f;
    const int narrow = narrowtwinpass(tooling, filterindex, &twin);
    zpathnode* separate = nullptr;
    // A stored count beyond the array, or a negative one, must not drive the loop.
    const int pairs = std::clamp(filter->paircount, 0, kMaxToolPairs);
    for (int j = 0; j < pairs && chain != nullptr; ++j) {
      const ztoolpair& pair = filter->pairs[j];
      // Every pair consumes a chain, so all but the last get a copy. With three pairs, the first
      // two work on copies and the third uses up the original.
      zitem* c = j == pairs - 1 ? chain : copychain(chain);
      if (j == pairs - 1) chain = nullptr;
      // Such a pair has no beam pass: its items are recoded as size-only, lose their bridges and
      // go into a plain node.
      if (pair.tool > 30) {
        for (zitem* i = c; i != nullptr; i = i->next) {
          if (i->type < ITEM_LINE) continue;
          ashdr(i)->typecode = kSizeOnly;
          if (isline(i)) {
            setitembridges(nullptr, i);
            asline(i)->bridgeset = 0;
          }
        }
        zpathnode* n = newpathnode(c);
        n->groupkey = 0;
        appendpathlist(&nodes, n);
        continue;
      }
      const ztoolentry* entry = toolentry(tooling, pair.tool);
      if (entry == nullptr) {
        freechain(&c);
        continue;
      }
      zpathnode* made = toolpassnodes(st, entry, &pair, passrecord(tooling, pair.value), pathkind,
                                      j == narrow ? twin : 0.0f, c);
      // Passes that share the default pair's value are collected apart while there are zero-width
      // items. They are ordered and joined on their own and follow the other nodes.
      if (nowidth != nullptr && pair.value == filter->defaultpair.value) appendpathlist(&separate, made);
      else appendpathlist(&nodes, made);
    }
    // Still holds items only when the filter has no pairs, as the last pair takes the chain.
    freechain(&chain);
    if (nowidth != nullptr) {
      const ztoolentry* entry = toolentry(tooling, filter->defaultpair.tool);
      if (filter->defaultpair.tool > 0 && entry != nullptr)
        appendpathlist(&nodes, toolpassnodes(st, entry, &filter->defaultpair,
                                             passrecord(tooling, filter->defaultpair.value), pathkind, 0.0f, nowidth));
      else
        freechain(&nowidth);
    }
    if (separate != nullptr) {
      orderpathlist(0, nullptr, &separate);
      if (separate != nullptr && separate->next != nullptr) joinpathlist(separate);
      appendpathlist(&nodes, separate);
    }
    return withmarks(nodes, marks);
  }
  // Without tooling: special rules reduced to their base rules.
  if (pathkind == 2 && st.doc != nullptr) {
    chain = expandrulelist(st.doc, false, chain);
    clearpending();
  }
  if (st.kind == 0 || st.kind == 7 || st.kind == 8 || st.kind == 9 || st.kind == 11) setitemsgenerictype(st.doc, chain);
  // Replaces the 1 set above for width 0 and gives items from the expansion the width of the rule
  // they came from.
  for (zitem* i = chain; i != nullptr; i = i->next) setwidth(i, w);
  if (chain == nullptr) return withmarks(nullptr, marks);
  zpathnode* n = newtoolpath(nullptr, chain);
  n->orderflag = st.orderflag ? 1 : 0;
  return withmarks(n, marks);
}

}  // namespace

// The first matching filter wins, so the order of the filters matters. Without a match the last
// one serves as the fallback: with four filters that is index 3. Only tooling without filters
// gives -1.
int matchoutputfilter(zdoc_tag* doc, const zoutputtooling* tooling, const zitem* item) {
  if (tooling == nullptr || tooling->filters == nullptr || tooling->filtercount <= 0) return -1;
  for (int k = 0; k < tooling->filtercount; ++k) {
    const zoutputfilter& f = tooling->filters[k];
    // A filter open to all kinds in this graphics mode is left to section items; otherwise it
    // would catch every rule before the later filters are tried.
    if (item->type != ITEM_SECTION && seldataallkinds(&f.filter) && f.filter.graphicsmode == 1) continue;
    if (itempassesselfilter(doc, f.filter, item)) return k;
  }
  return tooling->filtercount - 1;
}

// Tests a temporary unit line carrying the code, since the filters work on items. Returns the
// value of the first pair; toolcode keeps the given code when there is no filter or no pair.
int32_t filtertoolforcode(zdoc_tag* doc, const zoutputtooling* tooling, int code, int32_t* toolcode) {
  if (toolcode != nullptr) *toolcode = code;
  if (tooling == nullptr) return 0;
  zitem* unit = newlinexy(0, 0, 1, 0);
  ashdr(unit)->typecode = static_cast<int16_t>(code);
  const zoutputfilter* f = filterat(tooling, matchoutputfilter(doc, tooling, unit));
  ideleteitem_impl(&unit);
  if (f == nullptr || f->paircount <= 0) return 0;
  if (toolcode != nullptr) *toolcode = 139 + f->pairs[0].tool;
  return f->pairs[0].value;
}

// Unlike filtertoolforcode it answers -1 when the first pair names no tool from 1 to 30: tool 5
// gives 144, tool 31 gives -1. The item is only read.
int outputfiltercode(zdoc_tag* doc, const zoutputtooling* tooling, const zitem* item) {
  if (tooling == nullptr || item == nullptr) return -1;
  const zitem* probe = item;
  zitem* line = nullptr;
  if (item->type == ITEM_TEXT) {
    // A text is tested as a horizontal line from its position.
    const ztextcell& c = static_cast<const ztextitem*>(item)->cell;
    const zcoord_tag at{c.anchorx, c.anchory};
    line = newlinexy(at.x, at.y, at.x + 1, at.y);
    // The filter has to see the text's own code on the substitute line.
    ashdr(line)->typecode = static_cast<const zitemhdr*>(item)->typecode;
    probe = line;
  }
  const zoutputfilter* f = filterat(tooling, matchoutputfilter(doc, tooling, probe));
  if (line != nullptr) ideleteitem_impl(&line);
  if (f == nullptr || f->paircount <= 0) return -1;
  const int t = f->pairs[0].tool;
  return t >= 1 && t <= 30 ? 139 + t : -1;
}

// Decides whether an item takes part in loop forming. Rule kinds 3 and 4 do so unless modeone is
// set; for the others the order flag of the first pair's pass decides. A missing filter or tool
// counts as yes, a missing pass record as no.
int itemwantsloops(zdoc_tag* doc, const zoutputtooling* tooling, int modeone, const zitem* item) {
  const int code = codeof(item);
  const int k = laserrulekind(doc, code);
  if (!modeone && (k == 3 || k == 4)) return 1;
  if (code == kGapCode || istoolcode(code)) return 0;
  const zoutputfilter* f = filterat(tooling, matchoutputfilter(doc, tooling, item));
  if (f == nullptr || f->paircount <= 0) return 1;
  if (f->pairs[0].tool <= 0) return 1;
  const zpassrecord* p = passrecord(tooling, f->pairs[0].value);
  if (p == nullptr) return 0;
  return (p->orderflag & 0xff) != 0 ? 1 : 0;
}

// Finds two kind 5 tools of different beam width where the wider one makes at least two passes,
// and returns the index of the narrower. With widths 0.3 (two passes) and 0.1 it returns 1 and
// sets twinwidth to 0.3. Without such a pair it returns -1 and leaves twinwidth alone, so the
// caller must preset it. If several pairs qualify, the last one found counts.
int narrowtwinpass(const zoutputtooling* tooling, int filter, float* twinwidth) {
  const zoutputfilter* f = filterat(tooling, filter);
  if (f == nullptr || f->paircount < 2) return -1;
  const int n = std::min(f->paircount, kMaxToolPairs);
  int result = -1;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const ztoolentry* a = toolentry(tooling, f->pairs[i].tool);
      const ztoolentry* b = toolentry(tooling, f->pairs[j].tool);
      if (a == nullptr || b == nullptr || a->kind != 5 || b->kind != 5 || a->passes <= 0 || b->passes <= 0) continue;
      const float wa = beamof(a), wb = beamof(b);
      if (!(std::fabs(wa - wb) > kTol)) continue;
      const ztoolentry* wide = wa > wb ? a : b;
      if (wide->passes < 2) continue;
      result = wa > wb ? j : i;
      if (twinwidth != nullptr) *twinwidth = std::max(wa, wb);
    }
  return result;
}

// Lets the walk keep separate loops of one pen in the same run. Either one tool with several
// passes or exactly two pairs forming a narrow twin will do.
bool filterhastwinpasses(const zoutputtooling* tooling, int filter) {
  const zoutputfilter* f = filterat(tooling, filter);
  if (f == nullptr) return false;
  if (f->paircount == 1) {
    const ztoolentry* e = toolentry(tooling, f->pairs[0].tool);
    return e != nullptr && e->kind == 5 && e->passes > 1;
  }
  float w = 0;
  return f->paircount == 2 && narrowtwinpass(tooling, filter, &w) >= 0;
}

// Searches for the last item that starts where the chain ends. With items running 0-1, 1-2, 2-3
// and 3-1, the chain ends at point 1, so the first item stays and the other three become the loop.
// If the match is the first item, the whole chain moves over and chain becomes null. Chains of
// fewer than three items are not split.
void splitofftailloop(zitem** chain, zitem** loop) {
  *loop = nullptr;
  if (chain == nullptr || *chain == nullptr || countlist(*chain) < 3) return;
  const zcoord_tag e = chainend(*chain);
  zitem* mark = nullptr;
  for (zitem* i = *chain; i != nullptr; i = i->next)
    if (geometric(i) && same(startof(i), e)) mark = i;
  if (mark == nullptr || codeof(mark) == kGapCode) return;
  if (mark == *chain) {
    *loop = *chain;
    *chain = nullptr;
    return;
  }
  zitem* before = *chain;
  while (before->next != mark) before = before->next;
  before->next = nullptr;
  *loop = mark;
}

// Replaces the chain by its closed loops and reports the open pieces under code 4. The chain stays
// as it was when a line has a bridge or nothing open is found, and becomes null when it has no
// loops.
void dropnonloops(zdoc_tag* doc, zitem** chain, zlaserprocesserrors* errors) {
  if (chain == nullptr || *chain == nullptr) return;
  for (const zitem* i = *chain; i != nullptr; i = i->next)
    if (isline(i) && asline(i)->bridge != nullptr && asline(i)->bridgekind > 0) return;
  // The loop forming tells the closed loops from the open pieces, also
  // where a piece hangs off a loop.
  zitemtree* tree = nullptr;
  // The tree gets a copy, so the early returns can leave the caller's chain untouched.
  treeadditems(doc, copychain(*chain), 0, &tree);
  if (tree == nullptr) return;
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t openparts = 0;
  buildloops(8, 0.012f, tree, &gaps, &gross, &net, &openparts);
  idelitemlist_impl(&gaps);
  clearpending();
  const char* name = "NONLOOPS";
  // Open pieces may lie under either section name; the name that was found is used again to delete
  // the section.
  zitemtree* open = samplesubsection(tree, name);
  if (open == nullptr) {
    name = "OUTSIDEN";
    open = samplesubsection(tree, name);
  }
  clearpending();
  if (open == nullptr) {
    ideletetree_impl(&tree);
    return;
  }
  // Copies the geometry out of the tree, because the tree is deleted before the items are used.
  auto geometry = [](zitemtree* node) {
    zitem* out = nullptr;
    for (zitem* i = icopyitemlist_impl(gettreeitems(node, nullptr), nullptr); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      if (geometric(i)) append(&out, i);
      else ideleteitem_impl(&i);
      i = next;
    }
    return out;
  };
  zitem* pieces = geometry(open);
  // Has to come before the second collection, so that what is gathered from the tree then is the
  // loops.
  deletesamplesection(tree, name);
  clearpending();
  zitem* loops = geometry(tree);
  ideletetree_impl(&tree);
  if (pieces == nullptr) {
    freechain(&loops);
    return;
  }
  freechain(chain);
  *chain = loops;
  report(4, pieces, errors);
}

// Takes the items over. They are first brought into connected order as the mode asks, then walked
// once and gathered into runs of like, touching items. Mode 2 keeps the given order, mode 3 also
// ends runs at a pen change, and mode 1 is the second round for a loop coming from chaintoolpaths.
zpathnode* rulestotoolpaths(zdoc_tag* doc, const zoutputtooling* tooling, int chainclass, void* neighbours,
                            int kind, int mode, void* specials, zitem* items, uint8_t byteflag,
                            int orderflag, int sizeonlymode, zlaserprocesserrors* errors) {
  if (items == nullptr) return nullptr;
  const zconvstate st{doc, tooling, chainclass, neighbours, kind, specials, byteflag, orderflag, sizeonlymode, errors};
  const bool closedmode = mode == 3;
  // In the second round a cutout loop is recognised by its first item and keeps its order.
  bool cutout = mode == 1 && (codeof(items) == 100 || codeof(items) == 101);
  // Loop forming.
  if (mode == 2) {
  } else if (mode == 0 && tooling != nullptr) {
    zitem* cut = nullptr;
    if (groupcutoutloops(&items, &cut)) cutout = true;
    zitem* looplist = nullptr;
    zitem* looptail = nullptr;
    zitem* apart = nullptr;
    zitem* aparttail = nullptr;
    for (zitem* it = items; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      const int c = codeof(it);
      // Items that need no loops skip the ordering and are appended last, behind the ordered
      // chains and the cutout loops.
      const bool toloops = geometric(it) && ((c == kSizeOnly && (sizeonlymode > 0 || cutout)) ||
                                             itemwantsloops(doc, tooling, 0, it));
      if (toloops) appenditemtail(it, &looplist, &looptail);
      else appenditemtail(it, &apart, &aparttail);
      it = next;
    }
    items = connectedorder(doc, tooling, 0, closedmode, sizeonlymode, looplist, errors);
    append(&items, cut);
    append(&items, apart);
  } else if (!(isrubbercode(codeof(items)) || cutout)) {
    zitem* rest = nullptr;
    zitem* resttail = nullptr;
    // Only lines and beziers can be ordered by their ends; the rest is set aside and put behind
    // them.
    for (zitem** p = &items; *p != nullptr;) {
      if (!geometric(*p)) {
        zitem* i = *p;
        *p = i->next;
        i->next = nullptr;
        appenditemtail(i, &rest, &resttail);
      } else {
        p = &(*p)->next;
      }
    }
    items = connectedorder(doc, nullptr, mode == 1, closedmode, sizeonlymode, items, errors);
    append(&items, rest);
  }
  if (items == nullptr) return nullptr;
  // Must precede the walk, which gives the items away or deletes them.
  if (errors != nullptr) itemlistextent(items, laserreportextent(errors));
  // The walk.
  zpathnode* result = nullptr;
  zpathnode** resulttail = &result;
  // Appends at the list's end without walking it again.
  auto emit = [&](zpathnode* more) {
    if (more == nullptr) return;
    *resulttail = more;
    while (*resulttail != nullptr) resulttail = &(*resulttail)->next;
  };
  // Two lists are gathered side by side: run for items matched to a filter, toolrun for items that
  // already carry a tool code. The latter become nodes directly, without another filter match.
  zitem* run = nullptr;
  zitem* runtail = nullptr;
  int runtool = 0;
  bool runloop = false;
  zitem* toolrun = nullptr;
  zitem* tooltail = nullptr;
  int lastcode = -1, lasttool = -1, lastpen = -1, lastwidth = -1;
  bool lastloop = false;
  zcoord_tag lastend{1e10f, 1e10f};
  auto flushrun = [&]() {
    if (run == nullptr) return;
    emit(chaintoolpaths(st, run, runtool, runloop));
    run = runtail = nullptr;
  };
  auto flushtools = [&]() {
    if (toolrun == nullptr) return;
    emit(newtoolpath(tooling, toolrun));
    toolrun = tooltail = nullptr;
  };
  for (zitem* it = items; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    int code = codeof(it);
    const int pen = penof(it);
    const int k = laserrulekind(doc, code);
    bool loop = false;
    if (tooling != nullptr && mode != 1) {
      if (k == 3 || k == 4) {
        loop = true;
        // Equal widths keep a change of pointage from splitting a loop.
        setwidth(it, 0);
      } else if (k == 1 && geometric(it) && widthof(it) == 0) {
        // Only a copy goes into the error list; the item itself is still converted.
        report(18, icopyitem_impl(it), errors);
      }
    }
    const int16_t width = widthof(it);
    int tool;
    bool multipass = false;
    // Negative values stand for items outside the filter match, -2 for a gap and -1 for a tool
    // code. Otherwise this is the filter index.
    if (tooling == nullptr) tool = 0;
    else if (code == kGapCode) tool = -2;
    else if (istoolcode(code)) tool = -1;
    else {
      tool = matchoutputfilter(doc, tooling, it);
      if (loop) multipass = filterhastwinpasses(tooling, tool);
    }
    bool changed;
    // The two rubber codes count as one, so going from 220 to 221 does not end a run.
    if (isrubbercode(code)) changed = !isrubbercode(lastcode);
    else changed = code != lastcode;
    // A size-only item may sit inside a rule without breaking it. In size-only mode 1, codes 1,
    // 215, 1 give one run: the middle item borrows the code, tool and loop flag of the one before
    // it, though its stored code stays 215.
    if (changed && (code == kSizeOnly) != (lastcode == kSizeOnly) && lastcode != -1) {
      const int other = code == kSizeOnly ? lastcode : code;
      if (sizeonlymode == 1 || cutout || other == 175 || other == 183) {
        changed = false;
        if (code == kSizeOnly) {
          tool = lasttool;
          code = lastcode;
          loop = lastloop;
        }
      }
    }
    const bool continuous = same(startpt(it), lastend);
    if (run != nullptr) {
      // A jump is accepted only for multi-pass loops of the same pen. A different filter is
      // accepted only between two loop items, because the loop is matched again in the second
      // round.
      bool close = changed || (!continuous && !(multipass && pen == lastpen)) || width != lastwidth ||
                   (closedmode && pen != lastpen) || (tool != lasttool && !(loop && lastloop));
      // Ends the run as soon as it has closed, so that each cutout loop gets its own path.
      if (!close && cutout && endsmeet(run)) close = true;
      if (close) flushrun();
    }
    // Pending tool items go out before a new run starts behind them, which keeps the nodes in the
    // order of the items.
    if (run == nullptr && toolrun != nullptr && (changed || !continuous)) flushtools();
    // Read now, because the item is deleted or handed to a list below.
    const zcoord_tag end = endpt(it);
    if (codeof(it) == kGapCode) {
      ideleteitem_impl(&it);
    } else if (tool < 0 && tooling != nullptr) {
      // Every tool path holds one stored code and one pen.
      if (toolrun != nullptr && (codeof(toolrun) != codeof(it) || penof(toolrun) != pen)) flushtools();
      appenditemtail(it, &toolrun, &tooltail);
    } else {
      if (run == nullptr) {
        // The first item sets the filter index and loop flag for the whole run.
        runtool = tool;
        runloop = loop;
      }
      appenditemtail(it, &run, &runtail);
    }
    // For a size-only item taken into a run this is the borrowed code, so the next rule item is
    // compared with the rule before it.
    lastcode = code;
    lasttool = tool;
    lastpen = pen;
    lastwidth = width;
    lastloop = loop;
    lastend = end;
    it = next;
  }
  // Whatever was still being gathered when the items ran out is turned into nodes here.
  flushrun();
  flushtools();
  return result;
}
