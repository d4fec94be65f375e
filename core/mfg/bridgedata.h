// Bridge records of rule items: the expanded record callers fill and read,
// and the shared, use-counted records that items refer to.
//
// Items with equal bridges share one record through a table of 40 buckets;
// a shared record keeps only the floats it needs in one of four size classes
// recycled through free lists of their own.
#pragma once

#include <cstdint>

constexpr int kMaxBridges = 300;
constexpr int kMaxNicks = 120;

struct zbridgedata {
  int16_t kind;       // 0 none, 1 even, 2 between two insets, 3 explicit, 4 marked apart
  int16_t style;      // tack code, 0 for automatic bridges
  int16_t count;      // bridges, at most 300
  int16_t nickcount;  // nicks, at most 120
  int16_t nickattr;
  int16_t varying;    // 1 when single widths differ
  int32_t refcount;   // items referring to a shared record
  float width;
  float nickwidth;
  zbridgedata* next;  // chain of a bucket or of a free list
  // Expanded layout. A shared record stores instead, from `centres` on, one
  // compact block: nick centres, stored bridge centres, then (with `varying`)
  // nick widths and bridge widths.
  float centres[kMaxBridges];
  float nickcentres[kMaxNicks];
  float widths[kMaxBridges];
  float nickwidths[kMaxNicks];
};

// Empties the share table and the free lists (records are not freed).
void initbridgetable();
// Frees every pooled record; records still in use are left alone.
void freebridgepools();
// Bucket 0..39 of a record; layout 1 expanded, 0 shared.
int hashbridgedata(const zbridgedata* rec, int layout);
// A shared record of the right size class: style 0, use count 1, no link.
zbridgedata* allocbridgedata(int kind, int count, int nickcount, int varying);
// Unlinks a shared record from its bucket and pools it (its last use ended).
void freebridgedata(zbridgedata* rec);
// Enters a shared record at the head of its bucket.
void linkbridgedata(zbridgedata* rec);
// The first shared record of a bucket (the chain follows `next`).
zbridgedata* firstbridgeinbucket(int bucket);
