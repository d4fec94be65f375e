// Nests of designs: the pooled nest records, the manual nests kept in the
// layout's LAY.NEST. variables, and the ordering of nest lists.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/model/doc.h"

namespace {

// Nest records come from a free list and go back to it a list at a time. loadmannests fills the
// layout's manual list from document variables, findmannest and mannestoffset look up a design
// pair in it, and savemannests writes it back. assemblenestlists takes over four candidate lists
// and files them, sorted, under both designs of a pair. choosenests then picks one nest per pair
// and rotation, and nestgains turns the picks into saved length and effective area, so these three
// run in that order.
zlaynest* gfreenests = nullptr;
int gnestsmade = 0;
// Records waiting in gfreenests. gnestsmade never falls, so made minus free is the number in use.
int gnestsfree = 0;

// The last design, in design order, whose document has that file name.
zlaydesign* designoffile(zlayestim* c, const char* file) {
  zlaydesign* found = nullptr;
  for (int d = 0; d < c->ndesigns; ++d) {
    const zdoc_tag* doc = c->designrecs[d]->document;
    if (doc != nullptr && strcasecmp(doc->docfilename, file) == 0) found = c->designrecs[d];
  }
  return found;
}

const char* filename(const zlaydesign* d) {
  return d != nullptr && d->document != nullptr ? d->document->docfilename : "";
}

}  // namespace

zlaynest* newnestrecord() {
  zlaynest* n = gfreenests;
  if (n != nullptr) {
    gfreenests = n->next;
    --gnestsfree;
  } else {
    n = new zlaynest{};
    ++gnestsmade;
  }
  *n = zlaynest{};
  // The gap starts below zero because extendrowpattern takes the larger of gutter and gap: against
  // a gutter of 0, a gap of -1 changes nothing.
  n->gap = -1.0f;
  return n;
}

// Leaves *list null. Pointers into the list, such as a design's chosen entries, are not cleared,
// so choosenests has to run again after a list is replaced.
void releasenestlist(zlaynest** list) {
  while (*list != nullptr) {
    zlaynest* n = *list;
    *list = n->next;
    n->next = gfreenests;
    gfreenests = n;
    ++gnestsfree;
  }
}

zpoolcount nestpoolcount() { return {gnestsmade, gnestsfree}; }

// Returns the first record that fits d1 leading d2 with d1 turned as r1 says, or null. conflict
// means the record fits when read from its other end; reversematch means it pairs one design with
// itself in opposite directions.
zlaynest* findmannest(zlayestim* c, const zlaydesign* d1, const zlaydesign* d2, int r1, bool* conflict,
                      bool* reversematch) {
  *conflict = false;
  *reversematch = false;
  const uint8_t rev = r1 != 0 ? 1 : 0;
  for (zlaynest* n = c->mannests; n != nullptr; n = n->next) {
    if (n->design1 == d1 && n->design2 == d2 && n->leaderrev == rev) return n;
    if (n->design1 == d2 && n->design2 == d1) {
      // Half a turn of the pair swaps leader and follower and flips both rotations. A record with
      // leader 0 and follower 1 thus also describes its follower leading with rotation 0, which 1
      // != 0 finds.
      if (n->followerrev != rev) {
        *conflict = true;
        return n;
      }
      if (d1 == d2 && n->leaderrev != n->followerrev) {
        *conflict = true;
        *reversematch = true;
        return n;
      }
    }
  }
  return nullptr;
}

// The return value says that a nest exists for this leader and its rotation; applies says whether
// it also fits the follower's rotation.
bool mannestoffset(zlayestim* c, const zdoc_tag* leader, const zdoc_tag* follower, int leaderrev,
                   int followerrev, bool* applies, float* offset) {
  *applies = false;
  *offset = 0.0f;
  const zlaydesign* d1 = nullptr;
  const zlaydesign* d2 = nullptr;
  for (int d = 0; d < c->ndesigns; ++d) {
    if (c->designrecs[d]->document == leader) d1 = c->designrecs[d];
    if (c->designrecs[d]->document == follower) d2 = c->designrecs[d];
  }
  if (d1 == nullptr || d2 == nullptr) return false;
  bool conflict = false;
  bool reverse = false;
  const zlaynest* n = findmannest(c, d1, d2, leaderrev, &conflict, &reverse);
  if (n == nullptr) return false;
  const uint8_t frev = followerrev != 0 ? 1 : 0;
  const uint8_t lrev = leaderrev != 0 ? 1 : 0;
  if (conflict && reverse) {
    // Reading the record backwards still needs opposite rotations. With a record 0/1 and across 2,
    // asking for 1/0 gives an offset of -2.
    if (frev == lrev) return false;
    *applies = true;
    *offset = -n->across;
    return true;
  }
  *offset = n->across;
  *applies = conflict ? frev != n->leaderrev : frev == n->followerrev;
  return true;
}

void loadmannests(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  float v = 0.0f;
  int count = 0;
  if (getrealvarbyname(doc, "LAY.NEST.NNESTS", &v) != 0) count = static_cast<int>(v);
  clearmsg();
  // Returning before the release keeps the nests already in memory when the document holds no
  // count.
  if (count < 1) return;
  releasenestlist(&c->mannests);
  char var[48];
  char file1[kVarTextSize + 1];
  char file2[kVarTextSize + 1];
  for (int k = 1; k <= count && msgok(); ++k) {
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.FILE1$", k);
    if (!varexists(doc, var) || gettextvarbyname(doc, var, file1, kVarTextSize) == 0) {
      setmsg("UIVTYP");
      break;
    }
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.FILE2$", k);
    if (!varexists(doc, var) || gettextvarbyname(doc, var, file2, kVarTextSize) == 0) {
      setmsg("UIVTYP");
      break;
    }
    int rev1 = 0;
    int rev2 = 0;
    float xoff = 0.0f;
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.REV1", k);
    getintvarbyname(doc, var, &rev1);
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.REV2", k);
    getintvarbyname(doc, var, &rev2);
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.XOFF", k);
    getrealvarbyname(doc, var, &xoff);
    // The loop goes on only while msgok holds, so a message left by reading these three values
    // must not survive.
    clearmsg();
    zlaydesign* d1 = designoffile(c, file1);
    zlaydesign* d2 = designoffile(c, file2);
    if (d1 == nullptr || d2 == nullptr) continue;
    bool conflict = false;
    bool reverse = false;
    // An entry that matches an earlier one, even from the other end, overwrites it instead of
    // adding a second. New records go to the head, so the list runs opposite to the variable
    // numbers.
    zlaynest* n = findmannest(c, d1, d2, rev1 > 0, &conflict, &reverse);
    if (n == nullptr) {
      n = newnestrecord();
      n->next = c->mannests;
      c->mannests = n;
    }
    n->across = xoff;
    n->leaderrev = rev1 > 0 ? 1 : 0;
    n->followerrev = rev2 > 0 ? 1 : 0;
    n->design1 = d1;
    n->design2 = d2;
    n->manual = 1;
  }
}

void savemannests(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  if (c->mannests == nullptr) {
    deletevarbyname(doc, "LAY.NEST.");
    clearmsg();
    return;
  }
  definevarbyname(doc, "LAY.NEST.");
  char var[48];
  int k = 0;
  for (const zlaynest* n = c->mannests; n != nullptr; n = n->next) {
    ++k;
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.", k);
    definevarbyname(doc, var);
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.FILE1$", k);
    settextvarbyname(doc, var, filename(n->design1));
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.FILE2$", k);
    settextvarbyname(doc, var, filename(n->design2));
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.REV1", k);
    setrealvarbyname(doc, var, n->leaderrev != 0 ? 1.0f : 0.0f);
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.REV2", k);
    setrealvarbyname(doc, var, n->followerrev != 0 ? 1.0f : 0.0f);
    std::snprintf(var, sizeof var, "LAY.NEST.N%d.XOFF", k);
    setrealvarbyname(doc, var, n->across);
  }
  setrealvarbyname(doc, "LAY.NEST.NNESTS", static_cast<float>(k));
  clearmsg();
}

void sortnests(zlaynest** list) {
  // A list is plain while no nest is manual or picked by choosenests. Only then does a wide range
  // improve the quality, where lower is better: quality 5 with a range from 1 to 3 becomes 3. The
  // change is stored, so sorting a plain list twice applies it twice.
  bool plain = true;
  for (const zlaynest* n = *list; n != nullptr; n = n->next)
    if (n->usable != 0 || n->manual != 0) plain = false;
  if (plain)
    for (zlaynest* n = *list; n != nullptr; n = n->next) n->quality -= n->rangehigh - n->rangelow;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (zlaynest** link = list; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      zlaynest* a = *link;
      zlaynest* b = a->next;
      // The strict test keeps equal nests in their order and lets the loop end.
      if (b->quality < a->quality) {
        a->next = b->next;
        b->next = a;
        *link = b;
        swapped = true;
      }
    }
  }
}

namespace {

zlaynest* copylist(const zlaynest* from, int followerflag) {
  zlaynest* head = nullptr;
  zlaynest** tail = &head;
  for (const zlaynest* n = from; n != nullptr; n = n->next) {
    zlaynest* copy = newnestrecord();
    *copy = *n;
    // The assignment also copied the source's link, which would tie the copy to the old list.
    copy->next = nullptr;
    if (followerflag >= 0) copy->followerrev = static_cast<uint8_t>(followerflag);
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

zlaynest* joinlists(zlaynest* a, zlaynest* b) {
  if (a == nullptr) return b;
  zlaynest* t = a;
  while (t->next != nullptr) t = t->next;
  t->next = b;
  return a;
}

void setlist(zlaynest** slot, zlaynest* list) {
  releasenestlist(slot);
  sortnests(&list);
  *slot = list;
}

}  // namespace

// Takes ownership of the four lists on every path. Lists 2 and 3 have the leader turned, lists 1
// and 3 the follower.
void assemblenestlists(zlayestim* c, int a, int b, zlaynest* combos[4]) {
  if (a < 0 || b < 0 || a >= c->ndesigns || b >= c->ndesigns) {
    for (int k = 0; k < 4; ++k) releasenestlist(&combos[k]);
    return;
  }
  zlaydesign* da = c->designrecs[a];
  zlaydesign* db = c->designrecs[b];
  // One design with both copies turned is the unturned pair seen from its other end, so list 3 is
  // rebuilt from list 0.
  if (a == b) {
    releasenestlist(&combos[3]);
    combos[3] = copylist(combos[0], 1);
  }
  // Seen from b, both rotations flip: list 3, with both turned, becomes b unturned followed by a
  // unturned. The copies come before the joins below, which relink the originals and may change
  // their quality.
  zlaynest* bnormal = joinlists(copylist(combos[3], 0), copylist(combos[1], 1));
  zlaynest* bturned = joinlists(copylist(combos[2], 0), copylist(combos[0], 1));
  setlist(&da->nests[0][b], joinlists(combos[0], combos[1]));
  setlist(&da->nests[1][b], joinlists(combos[2], combos[3]));
  // The nodes now belong to the design's lists; releasing them through combos would put live
  // records in the pool.
  for (int k = 0; k < 4; ++k) combos[k] = nullptr;
  if (a == b) {
    // One design with itself: the lists seen from either side are the same.
    releasenestlist(&bnormal);
    releasenestlist(&bturned);
    return;
  }
  setlist(&db->nests[0][a], bnormal);
  setlist(&db->nests[1][a], bturned);
}

void choosenests(zlayestim* c) {
  for (int i = 0; i < c->ndesigns; ++i) {
    zlaydesign* d = c->designrecs[i];
    for (int side = 0; side < 2; ++side) {
      for (int j = 0; j < c->ndesigns; ++j) {
        zlaynest* pick = d->nests[side][j];
        // Without rotation, a nest with a turned follower is passed over unless it is manual. The
        // pair is left with no choice if none remains.
        if (d->allowrotate == 0)
          while (pick != nullptr && pick->followerrev != 0 && pick->manual == 0) pick = pick->next;
        d->chosen[side][j] = pick;
        if (pick != nullptr) pick->usable = 1;
      }
    }
  }
}

void nestgains(zlayestim* c) {
  for (int i = 0; i < c->ndesigns; ++i) {
    zlaydesign* d = c->designrecs[i];
    const float a = d->length;
    float gain[2] = {0.0f, 0.0f};
    for (int side = 0; side < 2; ++side) {
      float best = 0.0f;
      float own = 0.0f;
      bool anybest = false;
      for (int j = 0; j < c->ndesigns; ++j) {
        const zlaydesign* e = c->designrecs[j];
        const zlaynest* n = d->chosen[side][j];
        if (n == nullptr || n->usable == 0) continue;
        const float g = std::min(a / 2.0f, e->length / 2.0f);
        const float lead = side == 0 ? d->extent[3] : -d->extent[2];
        const float follow = n->followerrev != 0 ? -e->extent[3] : e->extent[2];
        // The overlap of the two designs, at most half the shorter one. With both 10 long, extents
        // -5 and 5, and along 8, it is 5 + 5 - 8 = 2.
        const float l = std::min(lead - follow - n->along, g);
        if (!anybest || l > best) best = l;
        anybest = true;
        if (j == i) own = l;
      }
      // Nesting with itself counts in full unless another design does better; then the mean is
      // used, so own 2 and best 4 give 3.
      gain[side] = own < best ? (own + best) / 2.0f : own;
    }
    d->nestgains[0] = gain[0];
    d->nestgains[1] = gain[1];
    d->effectivearea = (d->length - (gain[0] + gain[1]) / 2.0f) * d->height;
  }
}
