// COPy and DUPlicate.
#include "core/cmds/copyitems.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/rulemapping.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/graphics/images.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/consoleline.h"
#include "core/lang/itemcollect.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/outstages.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

constexpr int kMaxCopyDepth = 50;
constexpr int kMaxDuplicateDepth = 49;
// Item numbers above this restart low in a rebuilt sub-section.
constexpr int kRestartAbove = 10000;

bool similarity(const ztransform_tag& t) {
  const float a = std::fabs(t.m11), b = std::fabs(t.m12), c = std::fabs(t.m21), d = std::fabs(t.m22);
  const float sum = a + b + c + d;
  if (sum <= 0.0f) return false;
  return std::fabs((a + c) - (b + d)) / sum <= 1e-5f;
}

// Numbers of the top-level entries of a marked list; fn(item, depth).
template <typename F>
void eachentry(zitem* list, F fn) {
  int depth = 0;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECEND) {
      --depth;
      continue;
    }
    fn(i, depth);
    if (i->type == ITEM_SECTION) ++depth;
  }
}

// A marked list as nested sections of one list (a reversed copy keeps the
// nesting; only plain lists are reversed item by item).
zitem* reversedcopy(const zitem* list) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(list, &tail);
  zitem* out = nullptr;
  reversenestedlist(true, &copy, false, &out);
  return out;
}

// A big selection's list lies all over memory: its counts are taken in the
// pass that builds it rather than in passes of their own.
struct zcopysource {
  zitem* list = nullptr;     // marked list of the selection
  int plain = 0;             // plain items in it
  int sections = 0;          // top-level sub-sections
  int entries = 0;           // top-level entries (a sub-section counts once)
  int maxdepth = 0;          // deepest sub-section nesting
  int firstnum = 30001;      // lowest and highest top-level source numbers
  int lastnum = 0;
  int depth = 0;             // nesting at the end of the list so far
};

// Sub-sections left without items (and not includes) taken out of a
// marked list.
void dropemptysections(zitem** list) {
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (i->type == ITEM_SECTION && assection(i)->include == 0 && i->next != nullptr &&
        i->next->type == ITEM_SECEND) {
      zitem* end = i->next;
      *link = end->next;
      ideleteitem_impl(&i);
      ideleteitem_impl(&end);
      // The section around may be empty now.
      link = list;
      continue;
    }
    link = &i->next;
  }
}

// Counts one more item of the list (in list order).
void countentry(zcopysource* src, const zitem* i) {
  if (i->type == ITEM_SECEND) {
    --src->depth;
    return;
  }
  if (i->type != ITEM_SECTION) ++src->plain;
  if (src->depth == 0) {
    ++src->entries;
    if (i->type == ITEM_SECTION) ++src->sections;
    const int n = static_cast<const zitemhdr*>(i)->itemnum;
    if (n < src->firstnum) src->firstnum = n;
    if (n > src->lastnum) src->lastnum = n;
  }
  if (i->type == ITEM_SECTION && ++src->depth > src->maxdepth) src->maxdepth = src->depth;
}

void countsource(zcopysource* src) {
  const zitem* list = src->list;
  *src = zcopysource{};
  src->list = const_cast<zitem*>(list);
  for (const zitem* i = list; i != nullptr; i = i->next) countentry(src, i);
}

// Under path words, STRetch or OFFset the search enters includes and their
// copies are plain sections.
void gather(const zenviron* env, bool duplicate, zoutstage* stages, bool modified, zcopysource* src) {
  zsearch* search = nullptr;
  startcmdsearch(env, &commandfilter, 0, &identitytrans, stages, haskey(KEY_COORD) ? 5 : 2, &search);
  zitem* tail = nullptr;
  zitem* beforetail = nullptr;
  bool first = true;
  int depth = 0;
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    if (!msgok()) {
      ideleteitem_impl(&item);
      break;
    }
    // The searched section's own marker pair frames the walk.
    if (first && item->type == ITEM_SECTION && ashdr(item)->itemnum == 0) {
      first = false;
      ideleteitem_impl(&item);
      ++depth;
      continue;
    }
    first = false;
    // Items of another design duplicated into a sheet layout bring their
    // special rule types over.
    if (duplicate && env->auxflag != 0 && env->document != nullptr) {
      const zdoc_tag* here = getcurdoc();
      if (here != nullptr && (here->docmode == 3 || here->docmode == 6)) mapspecialruletypes(env, item);
      if (!msgok()) {
        ideleteitem_impl(&item);
        break;
      }
    }
    if (!duplicate && (item->type == ITEM_SECTION || item->type == ITEM_SECEND)) {
      ideleteitem_impl(&item);
      continue;
    }
    if (duplicate && !modified && item->type == ITEM_SECTION && assection(item)->include != 0 &&
        search != nullptr)
      skipsearchnode(search);
    if (modified && item->type == ITEM_SECTION) {
      if (assection(item)->include != 0) std::memset(&assection(item)->u, 0, sizeof assection(item)->u);
      assection(item)->include = 0;
    }
    beforetail = tail;
    appenditemtail(item, &src->list, &tail);
    countentry(src, item);
  }
  if (search != nullptr) endsearch(&search);
  // Drop a trailing unmatched end marker of the searched section (the one
  // before the last is known; further ones are looked for).
  // An end marker dropped changes no count but the depth; anything else
  // dropped, or the list reshaped, and the counts are taken again.
  bool recount = modified;
  while (src->depth < 0 && src->list != nullptr) {
    if (tail != nullptr && tail->type == ITEM_SECEND && beforetail != nullptr && beforetail->next == tail) {
      ideleteitem_impl(&beforetail->next);
      tail = beforetail;
      beforetail = nullptr;
    } else if (tail != nullptr && tail->type == ITEM_SECEND && src->list == tail) {
      ideleteitem_impl(&src->list);
      tail = nullptr;
    } else {
      dellastitem(&src->list);
      tail = beforetail = nullptr;
      recount = true;
    }
    ++src->depth;
  }
  if (modified) dropemptysections(&src->list);
  if (recount) countsource(src);
}

// The number of a block name: a letter followed by digits only; 0 otherwise.
int blocknamenumber(const char* name) {
  if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) return 0;
  int n = 0, i = 1;
  for (; i < 10 && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10 + (name[i] - '0');
  for (int j = i; j < 10; ++j)
    if (name[j] != ' ') return 0;
  return i > 1 ? n : 0;
}

}  // namespace

int maxblocknumber() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  int most = 0;
  std::vector<zitemtree*> stack{doc->rootsection};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr || n->kind == TREE_LEAF || n->kind == TREE_INCLUDE) continue;
    if (n->header != nullptr && n->header->classcode == 909) {
      zitemtree* block = nullptr;
      finditembynum(n, 500, &block);
      if (block != nullptr && block->header != nullptr) {
        const int k = blocknamenumber(block->header->name);
        if (k > most) most = k;
      }
    }
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
  return most;
}

void renumberblocks(zitem* const* lists, int count) {
  const int most = maxblocknumber();
  if (most <= 0) return;
  int k = most;
  for (int l = 0; l < count; ++l) {
    int depth = 0;
    int inside = 0;  // depth of the class-909 section being scanned, 0 none
    for (zitem* i = lists[l]; i != nullptr; i = i->next) {
      if (i->type == ITEM_SECEND) {
        if (depth == inside) inside = 0;
        --depth;
        continue;
      }
      if (i->type != ITEM_SECTION) continue;
      ++depth;
      zsectionitem* s = assection(i);
      if (inside == 0 && s->typecode == 909) {
        inside = depth;
      } else if (inside > 0 && s->name[0] == 'B') {
        char name[16];
        std::snprintf(name, sizeof name, "B%d", ++k);
        std::memset(s->name, ' ', sizeof s->name);
        std::memcpy(s->name, name, std::min<size_t>(std::strlen(name), sizeof s->name));
      }
    }
  }
}

namespace {

// Whether the section node is section inner or one of the sections holding it.
bool holdssection(const zitemtree* node, const zitemtree* inner) {
  if (node == nullptr || node->header == nullptr) return false;
  for (const zitemtree* s = inner; s != nullptr; s = s->header != nullptr ? s->header->parentnode : nullptr)
    if (s == node) return true;
  return false;
}

}  // namespace

int deleteitemrange(const zenviron* env, int first, int last, const zitemtree* keepparent, int keepnumber) {
  if (env == nullptr || env->node == nullptr) return 0;
  zdoc_tag* doc = env->document != nullptr ? env->document : getcurdoc();
  // The view may work inside a section the range takes away: it is found
  // again by its path afterwards, not left on a freed node.
  zview_tag* view = getcurview();
  char workpath[4096] = {};
  const bool rebind = view != nullptr && view->workenv.node != env->node && view->workenv.document == doc &&
                      holdssection(env->node, view->workenv.node);
  if (rebind) getenvironpath(&view->workenv, workpath, sizeof workpath);
  int count = 0;
  int n = nextitemnum(env->node, first < 1 ? 1 : first, nullptr);
  while (msgok() && n <= last && n <= kMaxItemNumber) {
    if (n == keepnumber && env->node == keepparent) {
      n = nextitemnum(env->node, n + 1, nullptr);
      continue;
    }
    zitemtree* node = nullptr;
    finditembynum(env->node, n, &node);
    // The section that is to take the items may itself lie in the range (a
    // new layer section numbered after the items): it stays, or the items
    // would go with the place made for them.
    if (holdssection(node, keepparent)) {
      n = nextitemnum(env->node, n + 1, nullptr);
      continue;
    }
    // What goes is redrawn with the damage of the run.
    if (node != nullptr && gwork->refreshopen != 0) {
      zenviron damaged = *env;
      damaged.node = node;
      growrefreshbynode(&damaged);
    }
    undosaveitem(doc, env, n);
    if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr) eraseenvitem(env, node->item);
    // The node found goes; a second look-up by number would find it again.
    if (node != nullptr) {
      unlinktreenode(node);
      ideletetree_impl(&node);
    }
    ++count;
    n = nextitemnum(env->node, n + 1, nullptr);
  }
  if (rebind) {
    zenviron root{}, found{};
    initenviron(doc, doc->rootsection, &root);
    char code[7] = "      ";
    zkeepmsg keep;
    lookupsection(static_cast<int>(std::strlen(workpath)), workpath, &root, &found, code);
    if (msgok() && code[0] == ' ' && found.node != nullptr) {
      view->workenv = found;
    } else {
      clearmsg();
      view->workenv = root;
    }
    const int highest = previtemnum(view->workenv.node, kMaxItemNumber, nullptr);
    view->curitem = static_cast<uint16_t>(highest + view->itemstep);
  }
  return count;
}

void copyitems(bool newsection, bool timesgiven, bool replacing) {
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
  const bool duplicate = gwork->parsedcmd.cmdcode == VERB_DUPLICATE;
  const bool dimensions = gwork->parsedcmd.cmdcode == VERB_DIMENSION;
  if (haskey(KEY_PIPE) && haskey(KEY_PROCESS)) {
    setmsg("UIKDUP");
    return;
  }
  float offset = 0.0f;
  if (haskey(KEY_OFFSET)) {
    getkeylength(KEY_OFFSET, getdocunitscale(), &offset);
    if (!msgok()) return;
  }
  // The dimension stage measures from the extension point when one is given.
  zcoord_tag extendpoint{};
  const bool extend = dimensions && haskey(KEY_EXTEND);
  if (extend) {
    getkeypoint(KEY_EXTEND, getdocunitscale(), &extendpoint);
    if (!msgok()) return;
  }
  // Path words, OFFset and the dimension stage reshape what the item search
  // hands out (STRetch alone is read as the copy's transform).
  const bool pathwords = haskey(KEY_PIPE) || haskey(KEY_PROCESS);
  const bool modified = pathwords || haskey(KEY_OFFSET) || dimensions;
  // COPy and the replacing form take the section's own items unless told
  // otherwise; the replaced numbers are those of that section.
  initselfilter(doc, gwork->parsedcmd.cmdcode == VERB_COPY || replacing ? 1 : 0);
  if (!msgok()) return;
  int16_t times = 1;
  if (timesgiven && keyslot(KEY_TIMES).valuecount > 0) getkeycount(keyslot(KEY_TIMES).firstvalue, &times);
  ztransform_tag step = identitytrans;
  if (msgok()) getcmdtransform(&step);
  const bool similar = similarity(step);
  if (msgok() && !similar && times > 1) {
    unparsekeyword(KEY_TIMES, doc->unitscale);
    setmsg("UIKCON");
  }
  const zenviron saved = view->workenv;
  const int savedcur = view->curitem;
  const int savedstep = view->itemstep > 0 ? view->itemstep : 100;
  zitemtree* made = nullptr;
  int madenumber = 0;
  if (msgok() && replacing) {
    bool restricted = false;
    int ranges = 0;
    filterrestricts(nullptr, &restricted, &ranges);
    if (restricted || ranges + keyslot(kFreeValuesKey).textcount > 1) setmsg("UITLIM");
    // Without a current position the section has no number left for the
    // copies that replace the range.
    if (msgok() && view->curitem == 0) setmsg("UIDPOS");
    if (msgok() && haskey(KEY_SECTION)) {
      unparsekeyword(KEY_SECTION, doc->unitscale);
      setmsg("UIKCON");
    }
  }
  zenviron env{};
  if (msgok()) getcmdsection(&env, replacing ? 1 : 0);
  zcopysource src;
  if (msgok()) {
    zstageholder stages{};
    if (pathwords) buildstages(doc, &stages);
    if (msgok() && dimensions) {
      // The extension point rides on the stage: width and height hold it,
      // parameter 1 says it was given.
      zoutstage* dim = insertstage(STAGE_AUTODIM, &stages);
      dim->parameter = extend ? 1.0f : 0.0f;
      dim->width = extendpoint.x;
      dim->height = extendpoint.y;
    } else if (msgok() && haskey(KEY_OFFSET)) {
      insertstage(STAGE_TABLE, &stages)->parameter = offset;
    }
    if (msgok()) gather(&env, duplicate, stages.first, modified, &src);
    else freestages(doc, &stages.first);
  }
  if (msgok() && src.list == nullptr && !replacing) setmsg("WILNON");
  if (msgok() && src.maxdepth + worksectionlevel(view) > kMaxCopyDepth) setmsg("UWSLEV");
  // DUPlicate keeps a working position for each depth it rebuilds.
  if (msgok() && duplicate && src.maxdepth > kMaxDuplicateDepth) setmsg("UWSLEV");
  // Nothing has changed yet: the step opens once there is something to place.
  if (msgok() && src.list != nullptr) openundostep(doc);
  if (msgok() && newsection) {
    made = newsubsection(timesgiven ? "CT" : "C");
    if (made != nullptr && msgok()) {
      madenumber = made->firstnum;
      initenviron(doc, made, &view->workenv);
      view->curitem = 100;
    }
  }
  // The replaced items go first; their copies take their numbers.
  if (msgok() && replacing && src.list != nullptr) {
    int depth = 0;
    for (const zitem* i = src.list; i != nullptr && msgok(); i = i->next) {
      if (i->type == ITEM_SECEND) {
        --depth;
        continue;
      }
      if (depth == 0) deleteitemrange(&env, static_cast<const zitemhdr*>(i)->itemnum,
                                      static_cast<const zitemhdr*>(i)->itemnum);
      if (i->type == ITEM_SECTION) ++depth;
    }
    view->curitem = static_cast<uint16_t>(src.firstnum);
    view->workenv = env;
  }
  // Room for every copy before the next item in use.
  const int entries = duplicate ? src.entries : src.plain;
  int cur = view->curitem;
  int stepn = view->itemstep > 0 ? view->itemstep : 100;
  int next = nextitemnum(view->workenv.node, cur, nullptr);
  const bool append = next > kMaxItemNumber;
  const bool relative =
      duplicate && !modified && keyslot(kFreeValuesKey).textcount <= 1 && src.firstnum <= src.lastnum;
  bool userelative = relative || replacing;
  const int span = relative || replacing ? src.lastnum - src.firstnum : 0;
  const int total = entries * times;
  // Room is reckoned wide: many repeats of many items pass any 16-bit number.
  auto needed = [&](bool rel, int step, bool last) -> long long {
    return rel ? static_cast<long long>(times) * (step + span) - (last ? 0 : step)
               : static_cast<long long>(step) * (last ? total : total - 1);
  };
  if (msgok() && total > 0 && !replacing) {
    if (cur <= 0) {
      setmsg("UILFUL");
    } else if (userelative && cur + needed(true, stepn, false) >= next) {
      userelative = false;
    }
    if (msgok() && !userelative && cur + needed(false, stepn, true) > next - 1 + (append ? 0 : 1)) {
      int fit = 0;
      itemnumberstep(cur, next, total, stepn, &fit);
      if (fit <= 0) {
        clearmsg();
        setmsg("UILFUL");
      } else {
        stepn = fit;
      }
    }
    if (msgok() && cur + needed(userelative, stepn, false) > kMaxItemNumber) setmsg("UILFUL");
    if (msgok() && append && cur + needed(userelative, stepn, true) > kMaxItemNumber) setmsg("UILFUL");
  }
  // The pictures of a design read from another file stay in the store
  // while its document goes and the copies take them over.
  const bool holdimages = msgok() && env.auxflag != 0 && env.document != nullptr;
  if (holdimages) {
    adjustimageuse(1);
    releasedocref(&env);
  }
  zitem* reversed = nullptr;
  if (msgok() && haskey(KEY_REVERSE) && src.list != nullptr) reversed = reversedcopy(src.list);
  int placedplain = 0, placedsections = 0;
  const int firstnew = cur;
  ztransform_tag t = step;
  for (int i = 1; i <= times && msgok() && src.list != nullptr; ++i) {
    const bool rev = reversed != nullptr && (i % 2) == 1;
    // The last round places the list itself rather than a copy of it.
    zitem** from = rev ? &reversed : &src.list;
    zitem* copy = nullptr;
    if (i == times) {
      copy = *from;
      *from = nullptr;
    } else {
      zitem* tail = nullptr;
      copy = icopyitemlist_impl(*from, &tail);
    }
    const int base = cur;
    // Rebuilt sub-sections keep their source numbers while these ascend; a
    // number not above the last one placed at its depth follows that one, and
    // under step numbering a first number high in the range starts again low
    // so the rebuilt section keeps room to grow.
    std::vector<int> lastin(static_cast<size_t>(src.maxdepth) + 2, 0);
    auto subnumber = [&](const zitem* item, int depth) {
      const int last = lastin[static_cast<size_t>(depth)];
      int n = static_cast<const zitemhdr*>(item)->itemnum;
      if (last == 0) {
        if (!userelative && n > kRestartAbove) n = 100;
      } else if (n <= last) {
        n = last + 1;
      }
      return n;
    };
    // Reversed sub-sections run downwards and may follow their last number
    // past the top: that copy is refused before any of it is placed, as two
    // items under one number would hide one of them.
    if (rev && src.maxdepth > 0) {
      bool full = false;
      int depth = 0;
      for (const zitem* item = copy; item != nullptr && !full; item = item->next) {
        if (item->type == ITEM_SECEND) {
          --depth;
          continue;
        }
        if (depth > 0 && static_cast<size_t>(depth) < lastin.size()) {
          const int n = subnumber(item, depth);
          full = n > kMaxItemNumber;
          lastin[static_cast<size_t>(depth)] = n;
        }
        if (item->type == ITEM_SECTION) {
          ++depth;
          if (static_cast<size_t>(depth) < lastin.size()) lastin[static_cast<size_t>(depth)] = 0;
        }
      }
      std::fill(lastin.begin(), lastin.end(), 0);
      if (full) {
        idelitemlist_impl(&copy);
        setmsg("WILNUM");
        break;
      }
    }
    // One pass over the list: numbered, counted, echoed and placed.
    nodesfrommarkedlist(view->workenv.node, copy, [&](zitem* item, int depth) {
      itranspitem_impl(&t, item);
      if (item->type != ITEM_SECTION) ++placedplain;
      if (depth > 0 && static_cast<size_t>(depth) < lastin.size()) {
        zitemhdr* h = ashdr(item);
        int& last = lastin[static_cast<size_t>(depth)];
        int n = subnumber(item, depth);
        if (n > kMaxItemNumber) {
          if (msgok()) setmsg("WILNUM");
          n = kMaxItemNumber;
        }
        h->itemnum = static_cast<uint16_t>(n);
        last = n;
      }
      if (item->type == ITEM_SECTION && static_cast<size_t>(depth) + 1 < lastin.size())
        lastin[static_cast<size_t>(depth) + 1] = 0;
      if (depth == 0) {
        zitemhdr* h = ashdr(item);
        if (userelative) {
          const int rel = h->itemnum - src.firstnum;
          h->itemnum = static_cast<uint16_t>(rev ? base + span - rel : base + rel);
        } else {
          h->itemnum = static_cast<uint16_t>(cur);
          cur += stepn;
        }
        if (item->type == ITEM_SECTION) {
          ++placedsections;
          if (assection(item)->include == 0) assection(item)->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
        }
      }
      if (item->type != ITEM_SECTION) echoitem(item);
    });
    if (userelative) cur = base + span + stepn;
    iaddtrans_impl(t, step, &t);
  }
  idelitemlist_impl(&reversed);
  if (holdimages) adjustimageuse(-1);
  idelitemlist_impl(&src.list);
  if (msgok() && total > 0 && cur > firstnew) {
    const int last = cur - 1 > kMaxItemNumber ? kMaxItemNumber : cur - 1;
    undorecordrange(doc, &view->workenv, firstnew, last);
  }
  {
    zkeepmsg keep;
    idelseldata_impl(&commandfilter);
    releasedocref(&env);
  }
  if (newsection) {
    view->workenv = saved;
    if (made != nullptr) {
      view->curitem = static_cast<uint16_t>(madenumber + 100);
      if (msgok()) undorecordenvitem(doc, &view->workenv, madenumber);
    }
  } else if (replacing) {
    view->workenv = saved;
    view->curitem = static_cast<uint16_t>(savedcur);
  } else if (msgok() && total > 0) {
    int after = cur;
    if (append) {
      int last = 0;
      curlastitemnum(&last);
      after = (last / savedstep + 1) * savedstep;
      stepn = savedstep;
    }
    view->curitem = static_cast<uint16_t>(after > kMaxItemNumber ? 0 : after);
    view->itemstep = static_cast<int16_t>(stepn);
  } else {
    view->curitem = static_cast<uint16_t>(savedcur);
    view->itemstep = static_cast<int16_t>(savedstep);
  }
  if (!msgok()) {
    if (msgis("WILNUM") || msgis("UILSPA")) {
      clearmsg();
      setmsg("UILFUL");
    }
    view->itemstep = static_cast<int16_t>(savedstep);
    return;
  }
  if (summariesshown() && !replacing) {
    if (placedplain > 0) printcountline(placedplain, dimensions ? " dimension" : " item", dimensions ? " created." : " copied.");
    if (duplicate && placedsections > 0) printcountline(placedsections, " section", " copied.");
    if (placedplain <= 0 && placedsections <= 0) printmessagetext("WILNON");
  }
  if (!haskey(KEY_CP) && !newsection && !replacing) initviewcurrentitem(view);
}

namespace {

// Numbers a list's top-level entries from 100 by the preferred step, or a
// smaller one that fits them all (named as a series when asked); false with
// "UILSPA" when they cannot fit, before anything has moved. Numbers past the
// top would make items overwrite each other.
bool numberseries(zitem* list, int preferred, bool names) {
  int entries = 0;
  eachentry(list, [&](zitem*, int depth) { entries += depth == 0 ? 1 : 0; });
  if (entries == 0) return true;
  int step = 0;
  if (itemnumberstep(100, 29900, entries, preferred, &step) <= 0 || step <= 0) {
    if (msgok()) setmsg("UILSPA");
    return false;
  }
  int n = 100, sections = 0;
  eachentry(list, [&](zitem* item, int depth) {
    if (depth != 0) return;
    ashdr(item)->itemnum = static_cast<uint16_t>(n);
    n += step;
    if (!names || item->type != ITEM_SECTION || assection(item)->include != 0) return;
    char name[32];
    std::memset(name, ' ', sizeof name);
    const int len = std::snprintf(name, sizeof name, "S%d", ++sections);
    if (len > 0 && len < static_cast<int>(sizeof name)) name[len] = ' ';
    std::memcpy(assection(item)->name, name, sizeof assection(item)->name);
    if (ashdr(item)->typecode < 100) ashdr(item)->typecode = 0;
  });
  return true;
}

}  // namespace

zitemtree* copygroups(const ztransform_tag* transform, const char* prefix, int classcode, bool keep) {
  return copygroups(transform, prefix, classcode, keep, false);
}

zitemtree* copygroups(const ztransform_tag* transform, const char* prefix, int classcode, bool keep, bool series) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return nullptr;
  }
  constexpr int kMaxLists = 200;
  std::vector<zcollectentry> entries(kMaxLists);
  int count = 0;
  collectcmditems(1, transform, &count, entries.data(), kMaxLists);
  if (!msgok()) {
    dropcollected(entries.data(), count);
    return nullptr;
  }
  int items = 0;
  for (int i = 0; i < count; ++i) items += entries[static_cast<size_t>(i)].items != nullptr ? 1 : 0;
  {
    std::vector<zitem*> lists;
    for (int i = 0; i < count; ++i) lists.push_back(entries[static_cast<size_t>(i)].items);
    renumberblocks(lists.data(), count);
  }
  if (items == 0) {
    setmsg("WILNON");
    return nullptr;
  }
  // Several lists each go into a wrapper of their own, numbered inside by
  // hundreds unless they lay out as a series.
  const int preferred = series || count <= 1 ? view->itemstep : 100;
  for (int i = 0; i < count; ++i) {
    if (!numberseries(entries[static_cast<size_t>(i)].items, preferred, series)) {
      for (int j = 0; j < count; ++j) idelitemlist_impl(&entries[static_cast<size_t>(j)].items);
      return nullptr;
    }
  }
  // The new section's place is settled before any source goes, so that a
  // refused place loses nothing.
  const zenviron workbefore = view->workenv;
  const uint16_t curbefore = view->curitem;
  openundostep(doc);
  zitemtree* made = newsubsection(prefix);
  if (made == nullptr || !msgok()) {
    for (int i = 0; i < count; ++i) idelitemlist_impl(&entries[static_cast<size_t>(i)].items);
    return nullptr;
  }
  const int number = made->firstnum;
  zitemtree* parent = view->workenv.node;
  if (!keep) {
    const zkeyslot& slot = keyslot(kFreeValuesKey);
    for (int i = 0; i < count && msgok(); ++i) {
      const zcollectentry& e = entries[static_cast<size_t>(i)];
      zenviron src{};
      if (e.reference > 0) {
        // References are read from where the command started.
        const zenviron here = view->workenv;
        view->workenv = workbefore;
        getkeysection(slot.firsttext + e.reference - 1, &src);
        view->workenv = here;
      } else {
        src = workbefore;
      }
      if (msgok()) deleteitemrange(&src, e.first, e.last, parent, number);
    }
    // Section nodes move as their parent loses nodes: found anew.
    made = nullptr;
    finditembynum(parent, number, &made);
    if (made == nullptr) {
      for (int i = 0; i < count; ++i) idelitemlist_impl(&entries[static_cast<size_t>(i)].items);
      setmsg("UILNEX");
      return nullptr;
    }
  }
  if (made->header != nullptr) made->header->classcode = static_cast<int16_t>(classcode);
  int stepn = 0;
  itemnumberstep(100, 29900, count, view->itemstep, &stepn);
  if (stepn <= 0) {
    clearmsg();
    stepn = 1;
  }
  int n = 100;
  for (int i = 0; i < count; ++i) {
    zitem*& list = entries[static_cast<size_t>(i)].items;
    if (list == nullptr) continue;
    if (count > 1) {
      prependsectionitem('I', i + 1, n, &list);
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      appenditem(&list, end);
      n += stepn;
    }
    nodesfrommarkedlist(made, list);
    list = nullptr;
  }
  if (haskey(KEY_HORIZONTAL)) relayoutdims(doc, transform, made);
  undorecordenvitem(doc, &view->workenv, number);
  // The new section was found through the view's working section; the view
  // stays where the command started, where the rest of the design is picked.
  view->curitem = workbefore.node == parent ? static_cast<uint16_t>(number + 100) : curbefore;
  view->workenv = workbefore;
  return made;
}

void copygroupsinplace(const ztransform_tag* transform) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (view->workenv.node == nullptr || view->curitem == 0) {
    setmsg("UILCUR");
    return;
  }
  const int cur = view->curitem;
  const int next = nextitemnum(view->workenv.node, cur, nullptr);
  constexpr int kMaxLists = 200;
  std::vector<zcollectentry> entries(kMaxLists);
  int count = 0;
  zcollectnumbering numbering;
  numbering.on = true;
  numbering.low = cur;
  numbering.high = next;
  collectcmditems(1, transform, &count, entries.data(), kMaxLists, &numbering);
  if (!msgok()) {
    dropcollected(entries.data(), count);
    return;
  }
  zitem* joined = nullptr;
  for (int i = 0; i < count; ++i) {
    iappitemlist_impl(entries[static_cast<size_t>(i)].items, &joined);
    entries[static_cast<size_t>(i)].items = nullptr;
  }
  if (joined == nullptr) {
    setmsg("WILNON");
    return;
  }
  openundostep(doc);
  int last = cur;
  eachentry(joined, [&](zitem* item, int depth) {
    if (item->type == ITEM_SECTION && ashdr(item)->typecode >= 1 && ashdr(item)->typecode <= 99)
      ashdr(item)->typecode = 0;
    if (depth == 0 && ashdr(item)->itemnum > last) last = ashdr(item)->itemnum;
  });
  nodesfrommarkedlist(view->workenv.node, joined);
  undorecordrange(doc, &view->workenv, cur, next > kMaxItemNumber ? kMaxItemNumber : next - 1);
  const int stepn = view->itemstep > 0 ? view->itemstep : 100;
  const int after = last + stepn - last % stepn;
  view->curitem = static_cast<uint16_t>(after >= next || after > kMaxItemNumber ? 0 : after);
}

void cmdcopy() {
  const bool times = haskey(KEY_TIMES);
  if (!times && (haskey(KEY_GROUP) || haskey(KEY_REGROUP) || haskey(KEY_FONT) || haskey(KEY_STROKE) ||
                 haskey(KEY_CONVKM5) || haskey(KEY_ITEMREF))) {
    ztransform_tag t = identitytrans;
    getcmdtransform(&t);
    if (!msgok()) return;
    if (haskey(KEY_ITEMREF))
      copygroups(&t, "C", 0, gwork->parsedcmd.cmdcode == VERB_DUPLICATE);
    else
      copygroupsinplace(&t);
    return;
  }
  copyitems(haskey(KEY_ITEMREF), times);
}
