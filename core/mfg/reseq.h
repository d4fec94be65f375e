// Resequencing of tool paths: line, arc and Bezier items are reordered into
// continuous runs with few and short pen-up moves, reversed where the rules
// allow, and optionally grouped into "LINES" sections of at most 100 items.
#pragma once

#include <cstdint>

struct zitem;
struct zreseqstate;

// One open resequencing channel (kind 15 of the tool-path output).
struct zreseqchannel {
  int16_t kind = 15;
  zreseqstate* state = nullptr;
  zitem* output = nullptr;  // the result, appended at the final section end; the caller takes it
};

// Unit mode when the command being executed carries "TOP"; reversible.
zreseqchannel* reseqopen();
// One item or section marker; the channel copies what it keeps.
void reseqput(zreseqchannel* channel, const zitem* item, float unitscale);
// Frees the state and what it still holds (not the output list).
void reseqclose(zreseqchannel** channel);

// Mode 0..4 (see the table in reseq.cpp); the list head is replaced by copies
// of its items in resequenced order. An empty list is left alone.
void reseqlines(int mode, float unitscale, zitem** list);
// Only line, arc and Bezier items are kept; each rule type is resequenced
// on its own, and the groups are joined in increasing rule type.
void reseqbyrule(float unitscale, zitem** list);
