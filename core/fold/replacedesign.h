// Replacing a 3D design by a newer version of its flat design: the old
// design and its copies take the new faces and folds where they stand, and
// the newly added designs go again.
#pragma once

#include <string>
#include <vector>

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zfoldface;
struct zfoldmate;

// The number of faces of the two designs whose flat extents coincide
// (sizes and places within 0.05) under one common flat offset, with that
// offset from the new design to the old one.
int facematchscore(zfolddesign* old, zfolddesign* fresh, float offset[2]);

// Among the own masters before stop, the one that best matches the new
// design: the higher face score wins; on an equal positive score a design
// whose file name (without folder, any case) is the given name beats one
// whose is not. Designs of the exclusion list are passed over. Score -1
// and none when there is no candidate.
zfolddesign* bestmatchdesign(zdoc_tag* doc, zfolddesign* stop, const char* name, zfolddesign* fresh,
                             const std::vector<zfolddesign*>& exclude, int* score, float offset[2]);

// Moves the design's flat geometry (face outlines, holes and inside lines,
// folds and mate folds, glue flaps and labels, and its flat section) by the
// offset.
void shiftdesignflat(zfolddesign* design, float dx, float dy);

struct zreplacepair {
  zfolddesign* old = nullptr;
  zfolddesign* fresh = nullptr;
  float offset[2] = {0, 0};
  int score = -1;
};
// Each newly added design that is not a tear-away piece paired with the
// main design of its best-matching old design; two new designs never share
// one old design (the lower score loses it, and tries again without it).
// Only pairs with an old design come back.
std::vector<zreplacepair> pairreplacementdesigns(zdoc_tag* doc, const char* name, zfolddesign* first);

// The name a copy of a placed model takes: the name without its file
// extension and without a trailing "(...)" count (and the blanks before
// it), then " (n)" with the least n from 1 that no name of taken has.
std::string solidcopyname(const std::string& name, const std::vector<std::string>& taken);
// A copy of the design's placed model appended to the scene's models under
// a name of its own; the copy's number (from 1), 0 when the design carries
// none.
int copysolidrecord(zdoc_tag* doc, zfolddesign* design);
// A new design record at the end of the list with the design's two
// appearance blocks and placement and the given model number; with
// makesection it gets its own empty "D%d" section under "UNFOLDED".
zfolddesign* newdesigncopy(zdoc_tag* doc, zfolddesign* design, bool makesection, int model);
// newdesigncopy with its section, carrying a copy of the design's placed
// model under a name of its own.
zfolddesign* copydesignwithsolid(zdoc_tag* doc, zfolddesign* design);

// What still names the faces and folds a design has just been given anew
// (from the master, the design whose faces it took) moves onto the new
// ones; the old faces and folds are still whole, the old folds none when
// the design kept its folds. Mode 1 keeps each mate whose face has a face
// at its place that holds the mate's point (within 0.005), on that face and
// with the nearest new fold for an old one; any other mate is released from
// its partner (its mate folds and solver links go) and removed. Mode 2
// gives the design copies of the master's mates instead: an old mate hands
// its partner to the new mate within 0.1 of its point when nothing else
// ties the pair, and is released otherwise; the old mates go. Mode 0 keeps
// the mates as they are. In every mode, first, the mates' folds, the mate
// folds and the design's link records take the faces at the places of old
// faces and the nearest new folds for old ones; in modes 1 and 2 a link
// record without folds goes.
// A mate moved to another face; when its old face listed it, the new face
// lists it instead.
void movefacelabel(zfoldmate* mate, zfoldface* to);
void carryattachments(zdoc_tag* doc, int mode, zfold* oldfolds, zfoldface* oldfaces, zfolddesign* master,
                      zfolddesign* design);
