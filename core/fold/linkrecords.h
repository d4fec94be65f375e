// The folding solver's link records of a design as the fold model reads,
// copies and hands them out. The records are the design's joints
// (`zfoldjoint` on `zfolddesign::joints`): a kind, up to 16 folds, faces and
// an owner design (the joint's partner design; none for a record of the
// design alone). Kind 3 ties folds to one angle; kinds 4 and 5 mark folds
// that others drive. A mate (`zfoldmate::links`) holds the records made when
// its pair was closed; a glue link entry (`zlinkentry::joints`) those that
// run through it. Both only point at records the design lists own.
#pragma once

struct zfold;
struct zfoldface;
struct zfolddesign;
struct zfoldjoint;

// A cleared record from the pool, on no list; back to the pool.
zfoldjoint* takelinkrecord();
void givelinkrecord(zfoldjoint** slot);
// The record of kind 4 or 5 that holds the fold (the last one), or none.
zfoldjoint* drivinglink(const zfolddesign* design, const zfold* fold);
// Every other fold of the design's kind-3 records holding the fold takes
// the angle; their faces are marked changed.
void propagatelinkedangle(float angle, zfolddesign* design, zfold* fold);
// Every other fold of the design's kind-3 records holding the fold takes
// the fold's angle and the selection mark, so that the next pose moves it.
void spreadjointangle(zfolddesign* design, zfold* fold);
// The source's records of its own (owner the source or none) duplicated
// onto the target: folds mapped by place, faces by list position, the owner
// the target. A record whose face or fold has no match goes back to the
// pool. The target's own records, made for faces it no longer has, go first.
void copylinkrecords(zfolddesign* source, zfolddesign* target);
// The design's record with as many faces, every one of them listed; none.
zfoldjoint* findlinkbyfaces(const zfolddesign* design, zfoldface* const* faces, int count);
// Takes the record off the design's list; false when it was not on it.
bool unlinklinkrecord(zfolddesign* design, const zfoldjoint* record);
