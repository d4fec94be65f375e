// Upkeep of the temporary output once it is built: its deletion (with the
// output state of the work record), copies of a section into a layer, the
// move of the whole output into the die as a saw section, the rule-type test
// and the page count.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputslot.h"
#include "core/mfg/outputupkeep.h"
#include "core/mfg/treemoves.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

namespace {

const ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};
constexpr int kSubDocKind = 5;
constexpr int kCopyNumber = 15000;
constexpr int kSawClass = 954;

// The section at the path from the working section; none (the code cleared)
// when it is missing.
zitemtree* lookup(const char* path, zenviron* found) {
  // The start is the working section, or the root when there is none. A section counts as found
  // only if the code stayed blank, no message is pending and a node came back; on failure the
  // message is cleared, so callers need only test for null.
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr || path == nullptr) return nullptr;
  zenviron from = doc->workenv;
  if (from.node == nullptr) initenviron(doc, doc->rootsection, &from);
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  *found = zenviron{};
  lookupsection(static_cast<int>(std::strlen(path)), path, &from, found, code);
  if (code[0] != ' ' || !msgok() || found->node == nullptr) {
    clearmsg();
    return nullptr;
  }
  return found->node;
}

std::string trimmedname(const char* name) {
  // The name field holds at most 10 characters and may lack a closing zero, so the read is limited
  // to that length.
  std::string s(name, strnlen(name, 10));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

void freeoutputsubdocs(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  for (zdoc_tag* d = top->docchainnext; d != nullptr;) {
    // The link is read before the document is deleted, since the deletion takes the link with it.
    // Only sub-documents of the output kind go, and doc itself is spared even if it is of that
    // kind.
    zdoc_tag* next = d->docchainnext;
    if (d->dockind == kSubDocKind && d != doc) deletedoc(d);
    d = next;
  }
}

// A missing section is no error here: the call then does nothing but clear the message.
void removesectionatpath(const char* path) {
  zenviron env{};
  if (zitemtree* node = lookup(path, &env)) {
    unlinktreenode(node);
    ideletetree_impl(&node);
  }
  clearmsg();
}

void ideletetempoutput_impl(zdoc_tag* doc, int keep, zoutputtooling** holder) {
  // The tooling record kept by the running output goes back to its owner.
  if (holder != nullptr) *holder = outputtoolingslot();
  setoutputtoolingslot(nullptr);
  // The work record is reset whatever keep says; keep protects only the section and its
  // sub-documents.
  for (int16_t& w : gwork->outputstate) w = 0;
  gwork->outputlimit = kOutputLimitStart;
  gwork->outputgraphics2 = nullptr;
  gwork->reportwindowwords[0] = 0;
  gwork->reportwindowwords[1] = 1;
  zdoc_tag* cur = doc != nullptr ? doc : getcurdoc();
  if (keep == 0) {
    zenviron env{};
    if (zitemtree* node = lookup(":TEMPOUTPUT", &env)) {
      unlinktreenode(node);
      ideletetree_impl(&node);
      // The sub-documents belong to the output, so they go only when its section was found and
      // deleted.
      freeoutputsubdocs(cur);
    }
    clearmsg();
  }
  if (cur != nullptr) {
    deletevarbyname(cur, "OUTCM.");
    deletevarbyname(cur, "OUTPT.");
  }
  clearmsg();
}

// Copies the chosen items of a section, with their sub-sections, into "U1" under the target. The
// result is 0 when either section is missing, 1 when items were copied and 2 when none matched; in
// the last case an empty "U1" is still made. When a record is given it must be a transform.
int icopytolayer_impl(const char* section, const char* target, const char* types, const char* codes, void* record,
                      int clear) {
  zdoc_tag* doc = getcurdoc();
  zenviron srcenv{};
  zenviron dstenv{};
  zitemtree* src = lookup(section, &srcenv);
  zitemtree* dst = src != nullptr ? lookup(target, &dstenv) : nullptr;
  if (src == nullptr || dst == nullptr || doc == nullptr) {
    clearmsg();
    return 0;
  }
  // Emptying the target changes its extent, so the sections above it are updated before anything
  // is added.
  if (clear != 0) {
    cleartreenode(dst);
    updateancestors(dst);
  }
  zseldata filter{};
  iinitseldata_impl(&filter);
  // The class list first, then the rule types, as the type sets are read.
  zselblock** tail = &filter.blocks;
  if (codes != nullptr && codes[0] != '\0') {
    if (zselblock* b = parserangetext(codes, SELK_CLASSES)) {
      *tail = b;
      tail = &b->nextblock;
    }
  }
  if (types != nullptr && types[0] != '\0') {
    if (zselblock* b = parserangetext(types, SELK_TYPES)) *tail = b;
  }
  const ztransform_tag transform =
      record != nullptr ? *static_cast<const ztransform_tag*>(record) : kIdentity;

  // The source section itself comes first and is copied as "U1".
  zitemtree* current = dst;
  zitemtree* u1 = nullptr;
  auto makeu1 = [&] {
    u1 = newnamedtreenode("U1");
    addsectionnode(u1, "U1", kCopyNumber, dst);
    u1->header->classcode = 0;
    return u1;
  };
  int copied = 0;
  // With an error pending nothing is copied, but "U1" is still made below and the result is 2.
  if (msgok()) {
    // One entry for each open section: the node to return to and the last item number used in it.
    struct zlevel {
      zitemtree* node;
      int n;
    };
    std::vector<zlevel> stack;
    int n = 0;
    zitemtree* remembered = nullptr;
    zdoc_tag* rememberedsource = nullptr;
    zsearch* state = nullptr;
    startnearsearch(&srcenv, nullptr, 0.005f, &filter, 0, &transform, 1, &state);
    clearmsg();
    zitem* item = nullptr;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      // The first section delivered is the source itself, so it opens "U1" instead of getting a
      // node under its own name.
      if (item->type == ITEM_SECTION && u1 == nullptr && stack.empty()) {
        stack.push_back({current, n});
        current = makeu1();
        n = 0;
      } else if (item->type == ITEM_SECTION) {
        zsectionitem* s = assection(item);
        const std::string name = trimmedname(s->name);
        zitemtree* node = newnamedtreenode(name.c_str());
        addsectionnode(node, name.c_str(), s->itemnum, current);
        int klass = s->typecode;
        // Classes 1 to 100 become 0, while 101 and above are kept.
        if (klass >= 1 && klass <= 100) klass = 0;
        node->header->classcode = static_cast<int16_t>(klass);
        // An included design has a file name in this part of the record, so its stroke values are
        // set to zero instead of being read from there.
        node->header->stroke = s->include != 0 ? 0 : s->u.sub.strokecode;
        node->header->strokewidth = s->include != 0 ? 0.0f : s->u.sub.strokewidth;
        // Only the outermost included design is remembered. Its rule types are merged when its end
        // arrives, once all its items are in place, and designs nested in it fall under the same
        // merge.
        if (s->include != 0 && remembered == nullptr) {
          remembered = node;
          rememberedsource = igetdocdata1_impl(doc, s->u.filename);
          clearmsg();
        }
        stack.push_back({current, n});
        current = node;
        n = 0;
      } else if (item->type == ITEM_SECEND) {
        if (!stack.empty()) {
          if (current == remembered) {
            if (rememberedsource != nullptr && rememberedsource != doc) {
              zenviron e{};
              initenviron(doc, remembered, &e);
              mergeruletypes(rememberedsource, 0, &e);
              clearmsg();
            }
            remembered = nullptr;
            rememberedsource = nullptr;
          }
          current = stack.back().node;
          n = stack.back().n;
          stack.pop_back();
        }
      } else {
        // An item that arrives before any section still needs a home, so "U1" is opened for it
        // here.
        if (u1 == nullptr) {
          stack.push_back({current, n});
          current = makeu1();
        }
        zitemhdr* h = ashdr(item);
        // Numbers must rise within a section: items numbered 5, 5 and 3 become 5, 6 and 7.
        if (h->itemnum <= n) h->itemnum = static_cast<uint16_t>(n + 1);
        n = h->itemnum;
        additemnode(doc, item, current, nullptr);
        // The tree has the item now, so the pointer is cleared and the deletion at the end of the
        // loop is passed by.
        item = nullptr;
        ++copied;
        continue;
      }
      ideleteitem_impl(&item);
    }
    if (state != nullptr) endsearch(&state);
  }
  if (u1 == nullptr) makeu1();
  idelseldata_impl(&filter);
  clearmsg();
  return copied > 0 ? 1 : 2;
}

int imovetempoutput_impl(const char* path) {
  if (path == nullptr) return 0;
  const char* colon = std::strrchr(path, ':');
  if (colon == nullptr) return 0;
  // An older section at the path goes first, so that it no longer counts when the parent's last
  // item number is read below.
  removesectionatpath(path);
  const std::string parentpath(path, static_cast<size_t>(colon - path));
  zenviron penv{};
  zenviron oenv{};
  // A path with a single leading colon, such as ":SAW", leaves an empty parent path, which stands
  // for the root.
  zitemtree* parent = lookup(parentpath.empty() ? ":" : parentpath.c_str(), &penv);
  zitemtree* out = parent != nullptr ? lookup(":TEMPOUTPUT", &oenv) : nullptr;
  if (parent == nullptr || out == nullptr || out == parent) {
    clearmsg();
    return 0;
  }
  const int last = lastitemnum(parent);
  // A parent whose last number is 300 gives 400, and an empty parent gives 100. A last number
  // above 29899 leaves no room, and the move is refused with a message.
  const int number = last > 0 ? last + 100 : 100;
  if (number > 29999) {
    setmsg("UILSPA");
    return 0;
  }
  zitemtree* saw = newnamedtreenode("DIESAW");
  addsectionnode(saw, "DIESAW", number, parent);
  saw->header->classcode = kSawClass;
  // Only the contents move: the output section itself stays, and the sections above it are updated
  // because it is now empty.
  moveitemtree(out, saw);
  updateancestors(out);
  clearmsg();
  return 1;
}

// Answers 1 if any line or curve of the output has a type from from to to, both included, and 0 if
// none has or there is no output.
int outputhastypes(int from, int to) {
  zenviron env{};
  if (lookup(":TEMPOUTPUT", &env) == nullptr) return 0;
  zseldata filter{};
  iinitseldata_impl(&filter);
  filter.graphicsmode = 2;
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &state);
  clearmsg();
  int found = 0;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      const int t = ashdr(item)->typecode;
      if (t >= from && t <= to) found = 1;
    }
    ideleteitem_impl(&item);
    // One hit is enough. The search is then still open, which is why it is closed after the loop.
    if (found != 0) break;
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  clearmsg();
  return found;
}

int iislinetypeinoutput_impl(int type) { return outputhastypes(type, type); }

int igetnumoutputpages_impl() {
  int pages = 0;
  for (int page = 1;; ++page) {
    clearmsg();
    char path[32];
    std::snprintf(path, sizeof path, ":TEMPOUTPUT:PAGE%d", page);
    zenviron env{};
    // Counting stops at the first missing page: with PAGE1, PAGE2 and PAGE4 the answer is 2.
    // Without an output it is 0.
    if (lookup(path, &env) == nullptr) break;
    pages = page;
  }
  clearmsg();
  return pages;
}
