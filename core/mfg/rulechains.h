// The items of a manufacturing layer as chains of like rules: runs of
// end-to-end items sharing a rule type code and pointage, handed on as item
// groups; optionally with the strip-out pieces merged into their outlines
// and the stripping outline's joints shaped.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zlaserprocesserrors;
struct zdieparams;

// Gap pieces of an outline; while they ride with the outline's items they
// carry this flag byte, which brings them back afterwards.
constexpr int kGapPieceCode = 215;

// The items of a list sorted into like runs inside the grouping.
struct zrulebucket {
  zitem* items;
  zitem* tail;
  uint8_t mark;
  zrulebucket* next;
  void* spare;
};

// The list (consumed) as groups of like rules. joinall chains every bucket
// (after collecting the kind 3 and 4 codes); stripouts merges strip-out
// pieces into their outlines; flagbyte keeps items of different flag bytes
// apart; outlinetype 1 rejoins 175 outlines with their gap pieces (and,
// with die parameters, shapes the joints), 2 does the same for 183.
zitemgroup* grouprulechains(zdoc_tag* doc, const zdieparams* params, bool joinall, bool stripouts, bool flagbyte,
                            int outlinetype, zitem* list, zlaserprocesserrors* errors);
// The items (consumed) in buckets of like code, pointage and (with
// flagbyte) flag byte; kind 3 and 4 codes lose their pointage and are
// matched against every bucket, others only against the last one unless
// searchall is set.
zrulebucket* bucketitemsbyrule(bool flagbyte, bool searchall, zitem* list);
// Back to the pool; their items are left alone.
void freerulebuckets(zrulebucket** list);
// The items of kind 3 and 4 codes chained per code and put, in ascending
// code order, after the other items (whose order stays).
void chainkinditems(zitem** list);
// The groups led by code (or a gap piece) chained again as one, the gap
// pieces riding along as code, each new chain started at its longest run
// of code after another code; appended at the end of the list.
void rejoinwithgaps(int code, zitemgroup** list);
// A closed chain rotated to start at the longest item of the code whose
// predecessor has another code; open chains stay as they are.
void startatlongestrun(int code, zitemgroup* group);
// New groups over copies of the chains, with their extents.
zitemgroup* copygroups(const zitemgroup* list);
// The chains joined in group order; the group records go back to the pool.
zitem* groupstolist(zitemgroup* list);
// The first item's rule type code, 0 for an empty chain.
int chainrulecode(const zitem* chain);
