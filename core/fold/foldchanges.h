// Change records of a 3D document (undo and redo steps, the pending edits
// since the current frame, animation frames and the configurations pose) and
// the animations built from them.
//
// Applying a record swaps the values it holds with the live ones, so the
// same record applied again leads back.
#pragma once

#include <cstdint>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zfoldmate;
struct zitem;
struct z3dstate;

struct z3dchangedesign {
  zfolddesign* design = nullptr;
  int16_t basefacenumber = 0;     // place of the base face in the face list; 0 keeps the current one
  int16_t invisible = 0;
  zmatrix3d placement = kIdentity3d;  // of the base face, else of the design
  float refpoint[3] = {0, 0, 0};
  float point2[3] = {0, 0, 0};
  int32_t ivalue1 = 0;
  float reals2[2] = {0, 0};
  int32_t offsetfilled = 0;       // 1: filled by a frame-offset update
  float reals3[3] = {0, 0, 0};
  z3dchangedesign* next = nullptr;
};

struct z3dchangefold {
  zfold* fold = nullptr;
  zfolddesign* design = nullptr;
  float values[3] = {0, 0, 0};    // angle and the two reals after it, to be applied
  float held[3] = {0, 0, 0};      // what the fold held when last applied
  z3dchangefold* next = nullptr;
};

struct z3dchangecurve {
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  float bend[5] = {0, 0, 0, 0, 0};  // D, E, A, B, C
  int32_t further[2] = {0, 0};
  z3dchangecurve* next = nullptr;
};

// A node of the mate changes of a record (released or engaged mates).
struct z3dmatechange {
  void* mate = nullptr;
  int16_t kind = 0;
  z3dmatechange* next = nullptr;
};

// A design's structure taken out by an edit (faces, folds and mates, all
// owned), put back when the record is applied.
struct z3dsaveddesign {
  zfolddesign* design = nullptr;  // not owned
  zfoldface* faces = nullptr;
  zfold* folds = nullptr;
  zfoldmate* mates = nullptr;
  z3dsaveddesign* next = nullptr;
};

// A 3D item record of the editing code: three arrays always there, two
// optional, all owned.
struct z3ditemrecord {
  float* arrays[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  int32_t count = 0;
  int32_t live = 1;
  z3ditemrecord* next = nullptr;
};

// An item record before and after an edit.
struct z3ditemversion {
  z3ditemrecord* before = nullptr;
  z3ditemrecord* after = nullptr;
  z3ditemversion* next = nullptr;
};

struct z3dblocknode {
  int32_t count = 0;
  float* points = nullptr;  // owned
  z3dblocknode* next = nullptr;
};
struct z3dblockrecord {
  z3dblocknode* blocks1 = nullptr;
  z3dblocknode* blocks2 = nullptr;
  zitem* items = nullptr;   // owned item chain
  z3dblockrecord* next = nullptr;
};

struct z3dfacenumber {
  int16_t number = 0;
  z3dfacenumber* next = nullptr;
};

// The whole design set as it was, restored in one piece.
struct z3dwholestate {
  zfolddesign* designs = nullptr;  // owned, freed as a design list
};

struct zdesignrange;

struct z3dchange {
  z3dchangedesign* designs = nullptr;  // recording order
  z3dchangefold* folds = nullptr;      // newest first
  z3dchangecurve* curves = nullptr;    // newest first
  int32_t flag = 0;
  // Every list and block below is owned by the record and freed with it.
  z3dsaveddesign* saved1 = nullptr;    // removed structure of designs (3D editing)
  z3dsaveddesign* saved2 = nullptr;
  zfolddesign* designcopies = nullptr; // designs removed or replaced by the step
  z3ditemversion* itemlists[3] = {nullptr, nullptr, nullptr};
  zdesignrange* rangelists[3] = {nullptr, nullptr, nullptr};
  z3dmatechange* mates = nullptr;
  z3dblockrecord* blockrecord = nullptr;
  z3dfacenumber* facenumbers = nullptr;
  z3dwholestate* wholestate = nullptr;
  float duration = 0.0f;               // seconds to reach this frame
  float frameoffset[3] = {0, 0, 0};    // scene translation at the frame it leads to
  z3dchange* next = nullptr;
};

// ---- records and their entries
z3dchange* newchange();
void clearchange(z3dchange* record);
void freechange(z3dchange** slot);
// Back to the free list without its contents (they were moved elsewhere).
void releasechange(z3dchange** slot);
void freechangelist(z3dchange** list);
bool changeempty(const z3dchange* record);

z3dchangedesign* newchangedesign();
void releasechangedesign(z3dchangedesign** slot);
z3dchangefold* newchangefold();
void releasechangefold(z3dchangefold** slot);
// Freeing the editing lists of a record. An item-version list freed with
// mode 1 frees each node's "after" record, or its "before" record when
// there is no "after"; with mode 0 only the "after" records go.
void freesaveddesigns(z3dsaveddesign** list);
void free3ditemrecord(z3ditemrecord* record);
void freeitemversions(z3ditemversion** list, int mode);
void freeblockrecord(z3dblockrecord** slot);
int32_t livesaveddesigns();
int32_t liveitemrecords();
z3dsaveddesign* newsaveddesign();
z3ditemrecord* new3ditemrecord();
int32_t livechangedesigns();
int32_t livechangefolds();
int32_t freechanges();
// Core shutdown: the change pools back to the heap.
void drainchangepools();

// Adds to the target (made when empty) the entries of the source for objects
// the target does not know yet; the source stays as it is.
void mergechange(const z3dchange* source, z3dchange** target);
// The record's entries take the present values of their objects.
void refreshchange(z3dchange* record);
// The 3D point of the centre of the face's flat extent.
void facecentre3d(zdoc_tag* doc, zfolddesign* design, zfoldface* face, float out[3]);

// Entries that note an object's present values (a frame or step built by
// hand, the tests, the renderer's recording).
z3dchangefold* addfoldchange(z3dchange* record, zfolddesign* design, zfold* fold, float angle, float angle2,
                             float value3);
z3dchangedesign* adddesignchange(z3dchange* record, zfolddesign* design);
z3dchangecurve* addcurvechange(z3dchange* record, zfolddesign* design, zfoldface* face, const float bend[5]);
// Swaps the record's values with the live ones and refolds what changed.
void swapchange(zdoc_tag* doc, z3dchange* record);

// ---- animations

struct zframeinfo {
  int16_t scaletofit = 0;
  float viewangle = 0.0f;
  char* title = nullptr;
};

// An animation of a 3D document: its frames as change records on both sides
// of the current frame.
struct z3danimation {
  int32_t framecount = 0;
  z3dchange* behind = nullptr;         // nearest first; each leads back
  z3dchange* ahead = nullptr;          // nearest first; each leads forward
  float firstduration = 0.0f;
  int16_t viewstate = 0;               // 0 to compute, 1 valid, 2 changing, 3 none needed
  zframeinfo* frametable = nullptr;    // framecount + 1 entries, entry 0 empty
  float curoffset[3] = {0, 0, 0};
  char name[100] = {};
  z3danimation* next = nullptr;
};

// The reserved name of the configurations record.
extern const char kConfigAnimName[8];

int32_t liveanimations();
z3danimation* findanimation(zdoc_tag* doc, int configurations);
z3danimation* newanimation(zdoc_tag* doc, int configurations);
// The frame table, made zero-filled on first use.
zframeinfo* frametable(z3danimation* anim);
void freeanimation(zdoc_tag* doc, z3danimation* anim);
void freeallanimations(zdoc_tag* doc);
// The animations of a state that is going, no pose given back.
void freestateanimations(z3dstate* state);
void drainanimationpool();
void invalidateframezoom(zdoc_tag* doc);
int stepframeforward(zdoc_tag* doc);
int stepframeback(zdoc_tag* doc);
int gotoframe(zdoc_tag* doc, int target);
// The configurations pose is given back and the ordinary animation made
// current; that animation is given back (none when there is none).
z3danimation* makeanimcurrent(zdoc_tag* doc);
// Frames before the current one plus one.
int currentframe(const z3danimation* anim);
