// The information filter's steps: rebuild history, standard answers,
// tooling variables, one-ups, one-up layers, overlays by class and the
// layers of a layout.
#pragma once

#include <cstdint>

struct zdoc_tag;

void clearrebuildinfo(zdoc_tag* doc);
void clearstandardanswers(zdoc_tag* doc);
// The tooling groups of a layout go; the board sizes, positions, laser
// flags and offsets of the die and the stripping boards are kept.
void clearlayouttooling(zdoc_tag* doc);
void clearoneups(zdoc_tag* doc);
void deleteoneuplayers(zdoc_tag* doc);
// With c below 0 the overlays of classes 1 to 25 whose flag (indexed by
// class less one) is 0 go, with c above 0 every overlay of class c; nothing
// in a layout or without a readable overlay count.
void deleteoverlaysbyclass(zdoc_tag* doc, const uint8_t* flags, int c);
void deletedesignoverlays(zdoc_tag* doc, const uint8_t* flags);
// Flags: one-ups, die and strip, female and male stripping boards, one-up
// layers, blanking layers, rule paths, rubber layers.
void deletelayoutlayers(zdoc_tag* doc, const uint8_t* flags);
