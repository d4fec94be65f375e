// A step of the 3D undo list: what the 3D editing commands are about to
// change, noted before they change it.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zdesignrange;

// One fold's angle before a change.
struct zundoangle {
  zfolddesign* design;
  zfold* fold;
  float angle, angle2, value3;
};

// A design named by the step, with the number of its base face.
struct zundodesign {
  zfolddesign* design;
  int32_t baseface;
};

struct z3dundostep {
  int16_t state = 0;
  std::vector<zundoangle> angles;       // newest first
  std::vector<zundodesign> designs;
  zfolddesign* removed = nullptr;       // designs taken out, chained through next, owned
  zdesignrange* groups = nullptr;       // copies of the design groups, owned
  z3dundostep* next = nullptr;
  ~z3dundostep();
};

// The 3D state's open undo step, or none.
z3dundostep* open3dundostep(zdoc_tag* doc);
// A fold entry with the fold's present angles; nothing without a step.
void recordfold(z3dundostep* undo, zfolddesign* design, zfold* fold);
// The design joins the step's removed designs, at their end.
void recorddesign(z3dundostep* undo, zfolddesign* design);
// Copies of the state's design groups whose first design number is above n.
void recordgroups(zdoc_tag* doc, z3dundostep* undo, int n);
// The list becomes the step's group list (the step owns it).
void setundogroups(zdesignrange* groups, z3dundostep* undo);

// True when the design is in the document's design list.
bool designexists(zdoc_tag* doc, const zfolddesign* design);
// The n-th design (from 1), none past the end.
zfolddesign* nthdesign(zdoc_tag* doc, int n);
// True when a design of the current 3D document works with the fold.
bool foldinanydesign(const zfold* fold);
// Drops the step's entries of designs and folds that are gone; with clear
// set the kept design entries lose their base face number.
void pruneundorecord(zdoc_tag* doc, int clear, z3dundostep* undo);

// The design that stands for the design's tear-away group: itself unless
// it is a piece, else the group's last whole design. hasgroup tells
// whether it has a group at all.
zfolddesign* groupmaindesign(zdoc_tag* doc, zfolddesign* design, bool* hasgroup);
void usegroupmain(zdoc_tag* doc, zfolddesign** design);
// True when some design of the design's group is on stage.
bool groupshown(zdoc_tag* doc, const zfolddesign* design);
// The group number a copy of other takes beside design: none for an
// ungrouped other, design's own group when it has one, else the next
// number after those of the designs before other.
int groupnumberfor(zdoc_tag* doc, const zfolddesign* design, const zfolddesign* other);
