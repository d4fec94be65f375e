// Base face, fold order and the joints where folds close loops; the angle
// propagation through the joints and the fold selection.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/geomtypes.h"

struct zdoc_tag;

constexpr int kJointFolds = 16;
constexpr int kJointFaces = 5;

// Folds whose angles are tied because their faces close a loop. Kinds: 0
// folds between the same two faces, 1 a tube of four panels, 2 a tube
// through a link, 3 a flattened tube, 4 a mirrored pair of curved folds, 5 a
// gusset (main fold first), 6 and 7 four folds at a point, 8 five.
struct zfoldjoint {
  int32_t kind = 0;
  int32_t nfolds = 0;
  int32_t nfaces = 0;
  zfold* folds[kJointFolds] = {};
  zfoldface* faces[kJointFaces] = {};
  zfolddesign* partner = nullptr;
  float vertex[2] = {0, 0};
  int32_t variant = 0;
  float refangles[5] = {0, 0, 0, 0, 0};
  uint32_t statestamp = 0;  // the angle pass that gave it a state
  int32_t state = 0;
  zfoldjoint* next = nullptr;
};

// ---- joint records
zfoldjoint* newjoint(zfolddesign* design, zfolddesign* partner, int kind, zfold* const* folds,
                     zfoldface* const* faces, int count, int rotation);
void freejoint(zfoldjoint* joint);
// A cleared record from the pool, on no design's list.
zfoldjoint* takejointrecord();
void freejointlist(zfolddesign* design);
void unlinkjoint(zfolddesign* design, zfoldjoint* joint);
int32_t livejoints();
void drainjointpool();
bool jointhasfold(const zfoldjoint* joint, const zfold* fold);
// The last joint of kind 4 or 5 that lists the fold, or none.
zfoldjoint* findfoldjoint(const zfolddesign* design, const zfold* fold);

// ---- geometry of fold lines
float foldlength(const zfold* fold);
// Fills the middle point and direction from the ends.
void setfoldline(zfold* fold);

// ---- base face and fold order
bool movefold(zfold* fold, zfold** from, zfold** to);
void shortfoldslast(const zfolddesign* design, zfold** list);
int jointpriority(const zfolddesign* design, const zfold* fold);
void sortbyjointpriority(const zfolddesign* design, zfold** list);
zfold* takeedgefolds(zfolddesign* design);
void takefacefolds(zfolddesign* design, int mode, zfoldface* face, zfold** list, zfold** queue);
void orderfolds(zdoc_tag* doc, zfolddesign* design, int mode, int check, zfold** queue);
void makebaseface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int mode);

// Calls fn on each fold of a list from head through its link in order,
// meeting the folds through order (what the list held when last made)
// while each link read after fn agrees with it, and following the links
// from the first that differs.
template <class F>
void eachlinked(const std::vector<zfold*>& order, zfold* head, zfold* zfold::*link, F&& fn) {
  zfold* f = head;
  if (!order.empty() && f == order[0]) {
    for (size_t k = 0;; ++k) {
      zfold* cur = order[k];
      fn(cur);
      zfold* next = cur->*link;
      if (k + 1 >= order.size() || next != order[k + 1]) {
        f = next;
        break;
      }
    }
  }
  for (; f != nullptr; f = f->*link) fn(f);
}

// The design's working list, met through the design's copy of its order.
template <class F>
void eachworking(zfolddesign* d, F&& fn) {
  eachlinked(d->workingorder, d->workingfolds, &zfold::working, fn);
}
// Reverses a fold: faces, ends and direction swap; its items keep their way.
void reversefold(zfold* fold);

// ---- the loop search
int findloopjoints(zfolddesign* design, zfold* fold, zfold** done);
void jointfaces(const zfolddesign* design, const zfold* fold, zfoldface** a, zfoldface** b);
int facefolds(const zfolddesign* design, zfold* done, const zfoldface* face, const zfold* except, zfold** out);
zfold* pairedfold(const zfolddesign* design, zfold* fold);
bool foldsclose(const zfold* a, const zfold* b, float t);
bool tiedbyjoints(zfolddesign* design, zfold* const* folds);
int pairjoint(zfolddesign* design, zfold* f, zfoldface* a, zfold* x, zfoldface* b);
int gussetjoint(zfolddesign* design, zfold* f, zfoldface* a, zfold* x, zfoldface* xa, zfold* y, zfoldface* b);
int tubejoint(zfolddesign* design, zfold* f, zfoldface* a, zfold* x, zfoldface* xa, zfold* z, zfoldface* yb, zfold* y,
              zfoldface* b);
// The panel widths of four folds in cycle order (across the first fold's
// direction, from each fold's middle to the next one's).
void tubewidths(zfold* const* folds, float widths[4], float offsets[4]);

// ---- joint set-up after a rebuild's walk
void facepairjoints(zfolddesign* design);
void equaljointangles(zfolddesign* design);
void settletubejoints(zdoc_tag* doc, zfolddesign* design);
void orderfivefoldjoints(zfolddesign* design);
// A tube posed once from the fold after its only flat (or loop) fold.
void settlefourfoldjoint(zdoc_tag* doc, zfolddesign* design, zfoldjoint* joint);
// Tubes whose opposite panels are equal: flat folds take their neighbours'.
void equalpaneltubes(zfolddesign* design);
void mirroredcurvepairs(zfolddesign* design);
void doublefoldjoints(zfolddesign* design);

// ---- links between designs
// The link entry of kind 1 that names the fold (or whose partner does), the
// last one found; none when there is none.
zlinkentry* findlinkentry(const zfolddesign* design, const zfold* fold);
// Appends, breadth first, the designs reached through link entries of a
// kind above 0 (kind 2 only with follow); at most capacity designs.
int collectlinkeddesigns(zfolddesign** designs, int count, bool follow, int capacity);
// The design first, then those linked to it as above; at most 100 (the
// array must hold them). Returns the count.
int linkeddesigns(zfolddesign* design, zfolddesign** designs, bool follow);
// Adds the joint to the entry's joints once. The slots grow past six:
// dropping a seventh would leave a closed pair a joint short. Always true.
bool addjointtolink(zfoldjoint* joint, zlinkentry* link);

// ---- size limits: 0 when the design may be folded, 14 when too large
int checkfoldlimits(int mode, zfolddesign* design);
struct zitemgroup;
// The curved panel (kind 3) of a strip face (kind 4); none otherwise.
zfoldface* curvepanelface(const zfolddesign* design, const zfoldface* face);
// The bend radius of the fold whose line passes within 0.5 of the item's
// middle (of the point halfway along the chain), else 0.
float foldradiusatitem(const zfolddesign* design, const zitem* item);
float foldradiusatchain(const zfolddesign* design, zitem* chain, zfold** fold);
// Item groups without items back to their pool.
void dropemptygroups(zitemgroup** list);
// Drops the smallest loops until at most keep are left.
void thinloops(int keep, zholesec** list);
bool dropemptyloops(zholesec** list);
zfold* nearestcurvefold(const zfolddesign* design, zfold* fold);

// ---- angle propagation
struct zfoldangleentry {
  zfold* fold = nullptr;
  zfolddesign* design = nullptr;
  void* link = nullptr;
  int16_t status = 0;   // 0 unknown, 1 given, 2 solved unchanged, 3 solved changed
  float angle = 0.0f;
};
struct zjointstate {
  zfoldjoint* joint = nullptr;
  int16_t done = 0;
  int32_t slots[kJointFolds] = {};  // entry index + 1, 0 empty
};
// The folds a propagation set as it went, with their angles before, in
// order. The room is kept from pass to pass and written in place: a drag
// step sets most of its folds this way.
struct zleftangle {
  zfold* fold;
  float angle;
};
struct zleftangles {
  std::vector<zleftangle> room;  // its size is the room; the first count are held
  size_t count = 0;
  void clear() { count = 0; }
  void push_back(const zleftangle& a) {
    if (count == room.size()) room.resize(room.empty() ? 64 : 2 * room.size());
    room[count++] = a;
  }
};
struct zfoldsolution {
  zjointstate* states = nullptr;
  int32_t nstates = 0;
  int32_t capstates = 0;
  zfoldangleentry* entries = nullptr;
  int32_t nentries = 0;
  int32_t capentries = 0;
  // Non-zero: the pass whose joints were indexed, the selected folds that
  // none of them lists left without entries for the applying to set.
  uint32_t leftstamp = 0;
  // Set by the caller: the selection marks of the selected designs' folds
  // are cleared already.
  int32_t marksclear = 0;
  // Set by the caller when the applying notes no undo: the propagation
  // sets the angles of the folds it leaves as it walks the selection
  // (leftset), keeping their angles before (left) for a failure to put
  // back, the designs to invalidate (touched) and the other selected folds
  // with their designs in selection order (others).
  int32_t setleft = 0;
  int32_t leftset = 0;
  zleftangles left;
  std::vector<zfolddesign*> touched;
  std::vector<std::pair<zfolddesign*, zfold*>> others;
  // The designs the propagation indexed, each with whether one of its
  // joints joins folds at a point (kinds 6 to 8), for the applying.
  std::vector<std::pair<const zfolddesign*, bool>> pointdesigns;
  // The states' allocated room (capstates is the pass's bound).
  int32_t roomstates = 0;
};
void freefoldsolution(zfoldsolution* solution);
// An empty solution that keeps the room of its arrays and lists for the
// next pass; freefoldsolution gives it back.
void clearfoldsolution(zfoldsolution* solution);
// The measured angle of a gusset's side fold posed at the trial angle.
float bendfoldangle(zdoc_tag* doc, zfolddesign* design, float trial, zfold* side, zfoldjoint* joint);
// 0 no joint reached, 1 solved, 2 a joint could not be solved.
int propagatefoldangles(zdoc_tag* doc, int mode, float degrees, zfoldsolution* solution);
// ---- joints of folds meeting at one point
// Cosines and sines of the turns between consecutive folds around the point;
// true when the folds run clockwise (the sines are then negated).
bool jointsectorangles(const float* point, zfold* const* folds, int count, float* sines, float* cosines);
// How far a set of fold angles (one per fold) leaves the joint open.
float jointclosureerror(const float* point, zfold* const* folds, int count, int start, const float* angles);
void recordjointangle(zfolddesign* design, zfold* fold);
// angles[k] for the fold at (start + k) mod 5; 0 when it cannot be reached.
int solvefivefoldadjacent(const zjointstate& state, const zfoldsolution* s, int start, float* angles);
int solvefivefoldapart(const zjointstate& state, const zfoldsolution* s, int start, float* angles);
// angles[i] for state position i; 0 when it cannot be solved.
int solvefourfoldjoint(zdoc_tag* doc, int kind, const zjointstate& state, const zfoldsolution* s, float* angles);
int limitfourfoldangle(zdoc_tag* doc, const zjointstate& state, zfoldsolution* s, const zfold* fold, float* angle,
                       float* angles);
// Brings a pair joint's folds (kind 4 or 5) into line with one of them.
void syncpairjoint(zfoldjoint* joint, zfold* fold);
// Angles of slots 1 to 3 of a four-bar from slot 0's angle and the widths.
void solvequadlinkage(float theta, const float widths[4], float out[3]);

// ---- the four-fold frame
// One fold position of a four-fold frame; a fifth record closes the frame
// (only its direction and transform: the start slot's after one turn).
struct zfourfoldslot {
  zfold* fold = nullptr;
  zfold* before = nullptr;   // the fold, or the one its link names across the join
  zfold* after = nullptr;    // the next slot's fold, replaced the same way
  float ref[2] = {0, 0};
  zfoldface* face = nullptr; // between this fold and the next
  zfolddesign* design = nullptr;
  zlinkentry* link = nullptr;
  zfoldjoint* pair = nullptr;
  float width = 0.0f;        // to the next slot, across the two folds' mean direction
  float dir[2] = {0, 0};
  ztransform_tag transform{0, 0, 1, 0, 0, 1};
  int16_t status = 0;
  int16_t convention = 0;    // 0 a, 1 -a, 2 a + pi, 3 pi - a
  int16_t side = 0;
  float angle = 0.0f;        // in the frame's convention
};
// An angle in a frame's convention (0 a, 1 -a, 2 a + pi, 3 pi - a), within
// (-pi, pi]; inline, as a tube's solve converts each slot at every step.
inline float fourfoldconvention(float a, int convention) {
  constexpr float pi = 3.14159265f;
  switch (convention) {
    case 1: a = -a; break;
    case 2: a = a + pi; break;
    case 3: a = pi - a; break;
    default: return a;
  }
  // Within (-pi, pi] the reduction below takes away a zero of a's own sign,
  // which leaves every value but -0 as it is and makes -0 +0: so does the
  // sum, without the division (the same bits for every float).
  if (a > -pi && a <= pi) return a + 0.0f;
  a -= std::trunc(a / (2 * pi)) * 2 * pi;
  if (!(a > -pi)) a += 2 * pi;
  if (a > pi) a -= 2 * pi;
  return a;
}
// Slot i holds the state's position (start + i) mod 4; faces may be none
// (the joint's own). The last link gets the last slot's link entry. The
// pair joints of the state's positions may be given (else looked up).
void buildfourfoldframe(const zjointstate& state, const zfoldsolution* s, zfoldface* const* faces, int start,
                        zfourfoldslot* frame, int kind, zlinkentry** lastlink, zfoldjoint* const* pairs = nullptr);
void orientfourfoldframe(zfourfoldslot* frame);
// What a tube's solve reads of each of a frame's first four slots.
struct zfourfoldbrief {
  zfold* fold;
  zfoldjoint* pair;
  float width;
  float angle;         // in the frame's convention
  int16_t convention;
};
// buildfourfoldframe's slots 0 to 3 as the brief gives them, without faces
// given, for a state none of whose entries has a link: a drag solves every
// tube at every step, and most of a whole frame is read by nobody then.
void buildfourfoldbrief(const zjointstate& state, const zfoldsolution* s, int start, int kind,
                        zfoldjoint* const* pairs, zfourfoldbrief* out);
// Each of the state's four entries gets the last design, of the design and
// those linked to it, whose fold list holds its fold.
void assignslotdesigns(zfolddesign* design, zfoldsolution* s, const zjointstate& state);
// A frame straight from four folds, while joints are being set up.
void fourfoldframe(zfolddesign* design, zfold* const* folds, zfoldface* const* faces, zfourfoldslot* frame);
// The sector angles of a four-fold frame: each fold line carried by its
// slot's transform (the closing step by the fifth record's), the sine after
// a slot of another convention than 0 negated; true when clockwise.
bool jointsectorangles(const float* point, const zfourfoldslot* frame, float* sines, float* cosines);
// Whether the frame's four fold lines meet in one point (written to point).
bool commonpoint(const zfolddesign* design, const zfourfoldslot* frame, float* point);
// Adds the joint to the link entries of the frame's four slots and to
// their partner entries, each once.
void registerjointfaces(zfoldjoint* joint, const zfourfoldslot* frame);

// ---- setting fold angles and the fold selection
// The body of setting the selected folds' angle, without the guard: a
// limit exceeded inside goes to the caller.
int setfoldangles(zdoc_tag* doc, int phase, float degrees);
void applyfoldangles(zdoc_tag* doc, zfoldsolution* solution, int phase, float degrees);
// The selected folds the propagation left marked as the propagation marks
// the folds it enters (when it fails before the angles are applied).
void markleftfolds(zdoc_tag* doc, const zfoldsolution* solution);
// The angles of the folds the propagation set as it walked put back, last
// first.
void restoreleftangles(zfoldsolution* solution);
bool foldanglechanged(zdoc_tag* doc, float degrees);
void clearselchangemarks(zdoc_tag* doc);
// The moved marks of the selected designs' faces and the selection marks
// of their folds cleared; true when one of those designs holds two to four
// closure folds (a closure can only be found there). The designs whose
// folds and faces the walk found without a bend are added to bendless.
bool clearselectionmarks(zdoc_tag* doc, std::vector<const zfolddesign*>* bendless = nullptr);
void clearchangemarks(zfolddesign* design);
int togglefoldsel(zdoc_tag* doc, zfolddesign* design, zfold* fold);
int selectfoldgroup(zdoc_tag* doc, zfolddesign* design, zfold* fold);
int selectfolds(zdoc_tag* doc, zfolddesign* design, zfold* fold, bool all);
void clearfoldsel(zdoc_tag* doc);
// The fold model's refresh of the selected designs after their angles
// changed. The designs in bendless (from the clearing of the marks before
// the step, no bend made since) are not walked again for a bend.
void refreshafterangles(zdoc_tag* doc, int mode, const std::vector<const zfolddesign*>* bendless = nullptr);

// ---- 3D undo of fold angles
void open3dundo(zdoc_tag* doc);
void trim3dundo(zdoc_tag* doc);
void notefoldangle(zdoc_tag* doc, zfolddesign* design, zfold* fold, float angle);
int undorecords3d(const zdoc_tag* doc);
void free3dundo(zdoc_tag* doc);
void free3dundosteps(z3dstate* state);

// The guarded entry of the base face: false after a limit was exceeded
// (logged as "Trying to set the base face").
bool guardedbaseface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int mode);
