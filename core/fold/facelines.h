// The lines drawn inside a face of a converted design. Cut lines that close
// into loops become holes of the face; the rest stay inside lines, freed of
// repeats and of lines lying on the outline, and made straight.
#pragma once

#include <vector>

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zfoldface;
struct zfolddesign;

// Sorts the face's inside lines: closed cut chains join its outline as
// holes (its loops formed again, those outside its first loop dropped and
// multiloop 2), the rest stay in insidelines, segmented. A face without
// inside lines whose outline is broken (multiloop 2) only gets its loops
// formed again.
void mergefacelines(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// The list (taken) cut into its runs: a run ends with the item whose end
// meets the run's start within 0.01, or with the list.
std::vector<zitem*> outlineruns(zitem** list);
// The groups whose ends meet within 0.005 leave the list, in order, as the
// returned list.
zitemgroup* takeclosedchains(zitemgroup** groups);
// Open chains are joined end to end where exactly one other end lies within
// 0.025 of an end (turned round where needed) until nothing joins; the
// chains that close then (the short ones dropped, their joints closed) go
// to the closed list. Chains shorter than 0.025 leave the open list too.
void joinopenchains(zitemgroup** groups, zitemgroup** closed);
// Groups whose items add up to less than the minimum go, with their items.
void dropshortchains(zitemgroup** groups, float minimum);
// Items of the list lying on the outline (the midpoint within
// caliper * 0.1 + 0.1 of it, running along it) are freed; true when any was.
bool droplinesonoutline(const zfolddesign* design, const zitem* outline, zitem** list);
// The face's inside lines without the chains (tolerance 0.005) whose every
// item has its midpoint within 0.2 of the outline.
void prunefacelines(zfoldface* face);
// A face carrying many inside lines (kManyFaceLines or more) has each run
// of them (items following end to start within 0.005) pruned so; fewer are
// left alone.
constexpr int kManyFaceLines = 500;
void thinfacelines(zfoldface* face);
