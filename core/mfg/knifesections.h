// Knife sections of a layout: the sections beside each one-up that carry the
// rules taken out of its design (a double knife kept once, a rule edited for
// one one-up only), and the list of designs that such edits changed.
#pragma once

#include <vector>

#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Rule type the copy left behind in a design gets once a knife section
// carries the rule instead.
constexpr int kSupersededRule = 99;

// ---- changed designs
// The list lives in the work record (gwork->changeddesigns), newest first.
// Adds the design unless it is listed already; nothing while the window
// front end drives the core, or when the list is full.
void notechangeddesign(const zenviron* design, int flag);
int changeddesigncount();
// Entry i looked up again among the documents reachable from the current
// one (its top document and the designs it holds): false when the design
// or its section is gone. The environment is the design's section with the
// transform noted.
bool changeddesignat(int i, zenviron* env, int* flag);
// The file entry i is saved to (folder included; empty when unknown), or
// none past the list.
const char* changeddesignpath(int i);
// Entry i taken out of the list; the later ones move up.
void dropchangeddesign(int i);
void clearchangeddesigns();

// ---- sections by number
// The section item of that number in the section, made (with the name,
// blank-padded to ten) when there is none; number 0 is the next free number
// (the last number rounded down to a hundred, plus 100). "UILSEC" when the
// number holds something that is not a section. Null on failure.
zitemtree* enternumberedsection(zdoc_tag* doc, zitemtree* section, int number, const char* name);
// The name with the number written after its last non-blank character, cut
// to ten characters.
void appendnumbertoname(const char* name, int number, char* out10);
// The next number for a new item of a knife section: the last number rounded
// down to a hundred, plus 100 (100 in an empty section).
int nextknifenumber(const zitemtree* section);

// ---- one-ups
// The one-up (include node directly under a section of the top document)
// through which the environment reaches its section, or none.
zitemtree* oneupofenv(const zenviron* env);
// The knife section of a one-up in the section holding it (found from the
// tree when not given): the entry numbered one above it when that is
// a section ("UILSEC" when it is an item), else a new section "KNIFE" plus
// the first five characters of the one-up's name. Null on failure.
zitemtree* oneupknifesection(zdoc_tag* doc, zitemtree* oneup, zitemtree* holder = nullptr);

// A rule of an included design edited for one one-up alone: a copy goes into
// the knife section of every one-up of that design beside it (in layout
// coordinates, the design's rule type carried over), the design's item gets
// rule type 99, and the knife section's environment and the copy's number
// of the one-up the environment runs through are returned. False when the
// item cannot be localised.
bool localiseoneupitem(zdoc_tag* doc, const zenviron* env, int itemnum, zenviron* outenv, int* outnum);
// The same for a run of items (a rule path, lines, arcs or a Bezier): the
// copies are numbered in steps of 100 in each knife section, the design's
// items take the given rule type, and the design is noted as changed only
// when asked; *outnum is the number of the copy of item `picked`, and
// *outnums (when given) the numbers of the picked one-up's copies in the
// order of the items.
bool copypathtosplitsections(zdoc_tag* doc, const zenviron* env, const std::vector<int>& itemnums, int picked,
                        int16_t rule, bool note, zenviron* outenv, int* outnum, std::vector<int>* outnums = nullptr);
