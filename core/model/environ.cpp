/*
 * Tracks where a section lies when documents are placed inside one another, and derives
 * transforms, path texts and item positions from that. An environment starts at depth 0;
 * enterenvinclude and leaveenvinclude then push and pop include nodes in slots 1..depth, moving
 * document and node along. Neither updates the transform, so calcenvtransform has to run after the
 * last crossing and before an item is placed. Paths are built by climbing from the section
 * outwards through the same slots.
 */
#include "core/model/environ.h"

#include <cstring>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

const ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

// Appends bytes to a terminated text of `length` bytes, cutting at the end.
void appendtext(char* text, int length, const char* add, int addlen) {
  if (text == nullptr || length <= 0) return;
  // The scan stays inside the buffer even when no terminator is there; the last byte then becomes
  // the terminator. With length 8 and ":ABC" in text, used is 4 and room 3, so a longer addition
  // is cut to three bytes.
  int used = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
  if (used >= length) used = length - 1;
  int room = length - 1 - used;
  if (addlen > room) addlen = room;
  if (addlen > 0) std::memcpy(text + used, add, static_cast<size_t>(addlen));
  text[used + (addlen > 0 ? addlen : 0)] = '\0';
}

void puttext(char* text, int length, const char* value) {
  if (text == nullptr || length <= 0) return;
  text[0] = '\0';
  appendtext(text, length, value, static_cast<int>(std::strlen(value)));
}

zplacement* placementof(const zitemtree* include) {
  return (include != nullptr && include->header != nullptr) ? include->header->placement : nullptr;
}

zdoc_tag* familytop(zdoc_tag* doc) {
  return (doc != nullptr && doc->docchaintop != nullptr) ? doc->docchaintop : doc;
}

// Full name sequence of an environment's section (the longest path the
// callers' buffers hold).
constexpr int kPathSize = 4096;

void fullpath(const zenviron* env, char* text) {
  text[0] = '\0';
  if (env != nullptr) appendsectionpath(env->depth, env->node, env, text, kPathSize);
}

}  // namespace

// --- Making and comparing

void initenviron(zdoc_tag* doc, zitemtree* node, zenviron* result) {
  if (result == nullptr) return;
  // The transform is set after this, since all zeroes would map every point to the origin.
  std::memset(static_cast<void*>(result), 0, sizeof *result);
  result->document = doc;
  result->node = node;
  result->transform = kIdentity;
}

void iinitplotenv_impl(zitemtree* node, zenviron* result) { initenviron(getcurdoc(), node, result); }

void icopyenviron_impl(const zenviron* source, zenviron* result) {
  if (source == nullptr || result == nullptr || source == result) return;
  result->document = source->document;
  result->node = source->node;
  int depth = source->depth;
  // Depth bounds the copy loop below, so it is forced into 0..kMaxIncludeDepth. Slots beyond it
  // keep what result held before and must not be read.
  if (depth < 0) depth = 0;
  if (depth > kMaxIncludeDepth) depth = kMaxIncludeDepth;
  result->depth = static_cast<int16_t>(depth);
  result->hastransform = source->hastransform;
  result->auxflag = source->auxflag;
  result->transform = source->transform;
  for (int i = 1; i <= depth; ++i) result->includes[i] = source->includes[i];
}

// Compares the place only: document, transform and flags may differ.
bool sameenviron(const zenviron* a, const zenviron* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->depth != b->depth || a->node != b->node) return false;
  for (int i = 1; i <= a->depth && i <= kMaxIncludeDepth; ++i) {
    if (a->includes[i] != b->includes[i]) return false;
  }
  return true;
}

bool environwithin(const zenviron* a, const zenviron* b) {
  if (a == nullptr || b == nullptr) return false;
  if (b->depth < a->depth) return false;
  for (int i = 1; i <= a->depth && i <= kMaxIncludeDepth; ++i) {
    if (a->includes[i] != b->includes[i]) return false;
  }
  // Finds what stands for b in a's document: b's own section at equal depth, else the include b
  // crossed next. With a at depth 1 and b at depth 3 that is b->includes[2]. Climbing from there
  // meets a->node if b lies in that section or below it.
  const zitemtree* n = b->depth == a->depth ? b->node : b->includes[a->depth + 1];
  while (n != nullptr) {
    if (n == a->node) return true;
    n = n->header != nullptr ? n->header->parentnode : nullptr;
  }
  return false;
}

// Counts the section itself and its parents without crossing includes; no section gives 0.
int envsectiondepth(const zenviron* env) {
  int count = 0;
  for (const zitemtree* n = env != nullptr ? env->node : nullptr; n != nullptr;
       n = n->header != nullptr ? n->header->parentnode : nullptr) {
    ++count;
  }
  return count;
}

// --- Crossing includes

bool enterenvinclude(zenviron* env, zitemtree* include) {
  if (env == nullptr) return false;
  zplacement* p = placementof(include);
  zdoc_tag* doc = p != nullptr ? p->document : nullptr;
  // Nothing is changed until both refusals are past. An include with no placed document cannot
  // recurse; it is still pushed, leaving document and node null.
  if (doc != nullptr) {
    // Every document on the chain, and the family top it was placed from.
    bool recursive = doc == env->document || doc == familytop(env->document);
    for (int i = 1; i <= env->depth && i <= kMaxIncludeDepth && !recursive; ++i) {
      zplacement* q = placementof(env->includes[i]);
      if (q != nullptr && (q->document == doc || familytop(q->document) == doc)) recursive = true;
    }
    if (recursive) {
      setmsg("RECINC");
      return false;
    }
  }
  if (env->depth >= kMaxIncludeDepth) {
    setmsg("ENVINC");
    return false;
  }
  ++env->depth;
  env->includes[env->depth] = include;
  env->document = doc;
  env->node = doc != nullptr ? doc->rootsection : nullptr;
  return true;
}

void leaveenvinclude(zenviron* env, zdoc_tag* outerdoc) {
  if (env == nullptr || env->depth <= 0) return;
  // Fetched before the slot is cleared, because its parentnode becomes the new section in the last
  // step.
  zitemtree* include = env->includes[env->depth];
  env->includes[env->depth] = nullptr;
  --env->depth;
  if (outerdoc == nullptr) {
    if (env->depth > 0) {
      zplacement* p = placementof(env->includes[env->depth]);
      outerdoc = p != nullptr ? p->document : nullptr;
    } else {
      // env->document is still the inner document here, so this must come before the assignment
      // below.
      outerdoc = familytop(env->document);
    }
  }
  env->document = outerdoc;
  env->node = (include != nullptr && include->header != nullptr) ? include->header->parentnode : nullptr;
}

// --- Transform

void calcenvtransform(bool withcmdtransform, zenviron* env) {
  if (env == nullptr) return;
  env->hastransform = 0;
  env->transform = kIdentity;
  const int level = gwork->execlevel;
  // The command transform goes in first and so ends up outermost, applied after the include
  // placements. A level or index out of range counts as no command transform.
  if (withcmdtransform && level >= 0 && level < kExecLevels) {
    const int index = gwork->execlevels[level].transform;
    if (index >= 1 && index <= kExecLevels) {
      env->transform = gwork->cmdtransforms[index];
      env->hastransform = 1;
    }
  }
  for (int i = 1; i <= env->depth && i <= kMaxIncludeDepth; ++i) {
    const zplacement* placement = placementof(env->includes[i]);
    if (placement == nullptr) continue;
    const ztransform_tag& p = placement->transform;
    if (env->hastransform == 0) {
      env->transform = p;
      env->hastransform = 1;
      continue;
    }
    // T then P: a point of the inner section goes through P first.
    const ztransform_tag t = env->transform;
    // r is env->transform itself, so old values are read from the copy t. If T doubles and shifts
    // x by 10 and P shifts x by 3, tx becomes 10 + 2 * 3 = 16. Inner x 1 then gives 16 + 2 = 18,
    // the same as 4 through P and then T.
    ztransform_tag& r = env->transform;
    r.tx = t.tx + t.m11 * p.tx + t.m12 * p.ty;
    r.ty = t.ty + t.m21 * p.tx + t.m22 * p.ty;
    r.m11 = t.m11 * p.m11 + t.m12 * p.m21;
    r.m12 = t.m11 * p.m12 + t.m12 * p.m22;
    r.m21 = t.m21 * p.m11 + t.m22 * p.m21;
    r.m22 = t.m21 * p.m12 + t.m22 * p.m22;
  }
}

// --- Path texts

void appendsectionpath(int depth, const zitemtree* node, const zenviron* env, char* text, int length) {
  // The path is built from the innermost section outwards, then written
  // outermost first; an explicit list keeps deep nesting off the stack.
  const zitemtree* chain[512];
  int count = 0;
  const zitemtree* n = node;
  int d = depth;
  // Stops at the root of the top document, which adds nothing to the path.
  while (n != nullptr && n->header != nullptr && !(d == 0 && n->parent == nullptr)) {
    if (count == static_cast<int>(sizeof chain / sizeof chain[0])) break;
    chain[count++] = n;
    const zitemtree* above = n->header->parentnode;
    // No parent but depth left means the root of a placed document: the climb goes on at the
    // include node that placed it, one level out.
    if (above == nullptr && d > 0) {
      above = (env != nullptr && d <= kMaxIncludeDepth) ? env->includes[d] : nullptr;
      --d;
    }
    n = above;
  }
  for (int i = count - 1; i >= 0; --i) {
    const char* name = chain[i]->header->name;
    if (name[0] == ' ') continue;
    // Room for a colon and ten name characters; appendtext takes the length, so no terminator is
    // needed.
    char part[11];
    int len = 0;
    part[len++] = ':';
    for (int k = 0; k < 10; ++k) {
      if (name[k] != ' ' && name[k] != '\0') part[len++] = name[k];
    }
    appendtext(text, length, part, len);
  }
}

void getenvironpath(const zenviron* env, char* text, int length) {
  if (text == nullptr || length <= 0) return;
  text[0] = '\0';
  if (env != nullptr) appendsectionpath(env->depth, env->node, env, text, length);
  if (text[0] == '\0') puttext(text, length, ":");
}

void nodepathtext(const zitemtree* node, char* text) {
  if (text == nullptr) return;
  if (node == nullptr || node->header == nullptr) {
    puttext(text, kPathSize, ":");
    return;
  }
  zenviron env;
  // Depth is 0 here, so the path ends at the root of node's own document and shows no includes.
  initenviron(getcurdoc(), const_cast<zitemtree*>(node), &env);
  getenvironpath(&env, text, kPathSize);
}

void getrelativepath(const zenviron* a, const zenviron* b, char* text, int length) {
  if (text == nullptr || length <= 0) return;
  static char p[kPathSize];
  static char q[kPathSize];
  fullpath(a, p);
  if (gwork->fullpathflag != 0) {
    puttext(text, length, p[0] != '\0' ? p : ":");
    return;
  }
  fullpath(b != nullptr && b->node != nullptr ? b : nullptr, q);
  const size_t plen = std::strlen(p);
  const size_t qlen = std::strlen(q);
  // b's path has to end at a colon in a's path, so :A is a prefix of :A:B but not of :AB. For :A:B
  // seen from :A, qlen is 2 and the text is B; equal paths give an empty text.
  if (b != nullptr && b->node != nullptr && plen >= qlen && std::memcmp(p, q, qlen) == 0 &&
      (plen == qlen || p[qlen] == ':')) {
    puttext(text, length, plen == qlen ? "" : p + qlen + 1);
    return;
  }
  // When a is the top root and b is deeper, a lone colon tells this from the empty text of equal
  // paths.
  puttext(text, length, (p[0] == '\0' && q[0] != '\0') ? ":" : p);
}

void pathfromworking(const zsearch* state, char* text, int length) {
  if (text == nullptr || length <= 0) return;
  text[0] = '\0';
  if (state == nullptr) return;
  const zenviron* working = nullptr;
  // The view's working section is preferred to the document's; with neither, working is null and
  // the full path results.
  if (zview_tag* view = getcurview()) {
    working = &view->workenv;
  } else if (zdoc_tag* doc = getcurdoc()) {
    working = &doc->workenv;
  }
  getrelativepath(&state->environment, working, text, length);
}

// --- Placing items

void addtransformeditemto(zdoc_tag* doc, zitem* item, const zenviron* env, zitemtree** result) {
  if (result != nullptr) *result = nullptr;
  if (item == nullptr || env == nullptr) return;
  // The item arrives in top-level coordinates and is changed in place. Lines are handed the
  // forward transform through untransline; other types get the inverse worked out here.
  if (env->hastransform != 0) {
    if (item->type == ITEM_LINE) {
      untransline(&env->transform, asline(item));
    } else {
      const ztransform_tag& t = env->transform;
      ztransform_tag inverse;
      inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inverse);
      itranspitem_impl(&inverse, item);
    }
  }
  additemnode(doc, item, env->node, result);
}

void addtransformeditem(zitem* item, const zenviron* env) {
  if (env == nullptr) return;
  zitemtree* added = nullptr;
  addtransformeditemto(env->document, item, env, &added);
}
