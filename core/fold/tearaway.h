// Tear-away animations: a tear group's intact design is hidden, its pieces
// shown, the strip of faces along the tear peeled back and the torn piece
// moved away, as frames of the document's ordinary animation.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct z3dchange;
struct z3danimation;

struct ztearchainentry {
  zfoldface* face;
  zfold* fold;            // to the next chain face; none for the last
  int16_t curl;
  int32_t peel;           // the step may peel away in the animation
};

// Owned by the caller; only the chain is allocated (with malloc) inside.
struct zTearAwayAnimData {
  ztearchainentry* chain;
  int32_t chainlength;
  int32_t stepcount;
  int16_t animpresent;
  int16_t replacesframes;
  int16_t continues;
  int16_t longearlier;
  int16_t middlenarrow;
  int16_t chainend;
  int16_t curls;
  int16_t mostlycurls;
  int16_t builderflag;
  int16_t wholepiece;
  int16_t narrowinside;
  int16_t curlback;
  int16_t deleteonly;
  int16_t moveinvisible;
  int32_t firstrun;
  int32_t startframe;
  int32_t endframe;
  int32_t currentframe;
  int32_t narrowindex;
  float curlbacksize;
  float totaltime;
  float movedistance;
  float turnangle;
  float movedirection;
  float moveduration;
  float peelangle;
  float curlangle;
  float curlsize;
  zfolddesign* design;
  zfoldface* startface;
  float startpoint[2];
  float endpoint[2];
  float teardirection[2];
  float tearlength;
  float stepunit;
  float stepspan;
  // ---- the tear path and its steps
  int32_t chainfound;     // steps the path search found
  int16_t endmode;        // how the far end is looked for (0, 1 or 2)
  int16_t stripfound;     // the path is a marked tear strip
  int16_t endbystrip;     // the ends came from the strip geometry
  float tablength;        // length of the tear tab
  int32_t selstep;        // the step chosen by the user, -1 none
  int32_t stripindex;     // first step of the second chain after a strip tear
  int16_t somepeel, mostpeel;
  float peelrate;         // below 1e-5 only one step may peel
  int16_t stripsteps, allowpeel;
};

void cleartearawaydata(zTearAwayAnimData* data);
int inittearaway(zdoc_tag* doc, int mode, zTearAwayAnimData* data);
// The width of a chain face across the tear: its bend length when it has
// bend data, else the distance between the folds on either side, else its
// span along the tear.
float chainfacewidth(const zTearAwayAnimData* data, int index);
float stepduration(const zTearAwayAnimData* data, int index);
// Marks the chain faces that curl (those with bend data wide enough for a
// step) and sets the curls and mostly-curls flags from the share of the
// chain's width they take (over 15 and 85 %); with the flag each curling
// face without a bend record gets a flat one. The mostly-curls flag.
int setcurlflags(zTearAwayAnimData* data, bool create);
// The fold of the design along the face whose line the face's bend starts
// on; none for a face without bend data.
zfold* bendreferencefold(const zfolddesign* design, const zfoldface* face);
float totaltearduration(const zTearAwayAnimData* data);
// Scales the step unit and span so that the steps take the total time.
void scaletearsteps(zTearAwayAnimData* data);
float facespan(const zfoldface* face, const float direction[2]);
int thinfaceindex(const zTearAwayAnimData* data);
float upfacingarea(const zfolddesign* design);
zfolddesign* groupleader(zdoc_tag* doc, zfolddesign* design);
void setgroupinvisible(zdoc_tag* doc, zfolddesign* design, bool rest);
void addgroupentries(zdoc_tag* doc, zfolddesign* design, z3dchange* frame, bool torn);
int removetearframes(zdoc_tag* doc, zTearAwayAnimData* data);
z3dchange* tearstepframes(zTearAwayAnimData* data, z3danimation* anim, z3dchange* previous, int first, int last,
                          int index);
// The frames behind go after the frames ahead; the first frame whose
// duration has the bit pattern goes to the front. 1 when found.
int takestartpose(z3danimation* anim, uint32_t bits);
// The frame before the design's tear-away frames (0 none); the animation
// stays where it was with the flag, else goes there.
int findtearstart(zdoc_tag* doc, z3danimation* anim, bool stay, zfolddesign* design);
bool grouphastearframes(zdoc_tag* doc, zfolddesign* design);
// 0 nothing to remove, 2 frames remain, 3 the animation was deleted.
int removeteardesignframes(zdoc_tag* doc, zfolddesign* design);
// 0 when the animation holds no tear-away of the design, else 1 when the
// design has a narrow strip face, 2 when not.
int tearstate(zdoc_tag* doc, zfolddesign* design);
// Moves the animation to the target frame applying only the design
// entries of the design's tear group (visibility and placement).
void jumpgroupframes(z3danimation* anim, zdoc_tag* doc, zfolddesign* design, int target);
// The design's entries in every frame follow a change of its base face
// transform away from the old one.
void reexpressentries(z3danimation* anim, zfolddesign* design, const zmatrix3d& old);
bool curlflagfor(const zTearAwayAnimData* data, int last, int index, const zfold* bendfold, const zfold* fold);
void classifytearchain(zTearAwayAnimData* data, const z3danimation* anim);
// The earlier tear-away of the design in the animation: the frame found
// (0 none), whether it only showed the design and whether it moved the
// piece as a whole.
int findtearframes(zdoc_tag* doc, z3danimation* anim, zfolddesign* design, int* continues, int* wholemove);
// Reads an earlier tear-away of the record's design back into the record.
void analysetearaway(int mode, zdoc_tag* doc, zTearAwayAnimData* data);
// Frames of the ordinary animation from the current one on: 1 + behind + ahead.
void recountframes(z3danimation* anim);

struct zpt3;
struct zitem;
// The outline's items carried through the flat part of the transform.
void transformoutline2d(const zmatrix3d& transform, zitem* outline);
// Some tear mark (rule 105) of B's outlines lies on one of A's.
bool sharestearedge(const zfolddesign* a, const zfolddesign* b);
// The pieces of the design's group that the animation's earlier tear-away
// moves (by more than 0.1); their number.
int movingtearpieces(zdoc_tag* doc, zfolddesign* design, z3danimation* anim, std::vector<zfolddesign*>* list);
// The piece and the pieces that leave with it when it is torn away whole:
// those lying face down on one already listed and sharing a tear edge with
// it or with a moving piece; the direction becomes their area-weighted
// mean downward normal. 0 (empty list) for a design of no group or a whole
// design.
int companionpieces(zdoc_tag* doc, zfolddesign* design, z3danimation* anim, std::vector<zfolddesign*>* list,
                    zpt3* direction);
