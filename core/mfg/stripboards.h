// The stored layout of the female ("FSTRIP") and male ("MSTRIP") stripping
// boards: the helpers that add groups to them, and the repair of the female
// board that rebuilds older layouts and files stray loops where they belong.
//
// Female board: STRIPOUT:DIE holds FIXED (the outline at the die, rule type
// 175) and MOD (groups G<k>); STRIPIN holds one hole loop per H<k> (rule
// type 176); GEOM holds U<k> groups of left-overs NL<k>; MOD holds the
// connected modification groups M<n> (rule type 180).
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Rule types with a role on the boards.
constexpr int16_t kRuleBoardFixed = 175;
constexpr int16_t kRuleBoardHole = 176;
constexpr int16_t kRuleBoardMod = 180;
constexpr int16_t kRuleElementOutline = 190;
constexpr int16_t kRuleComponentMark = 203;

// Section classes of the boards.
constexpr int16_t kBoardClassMarked = 99;  // only during a repair
constexpr int16_t kBoardClassGroup = 1000;

// The direct sub-section of that name; none when missing.
zitemtree* boardchild(zitemtree* section, const char* name);
// A new empty sub-section under the number, of the class.
zitemtree* addboardsection(zitemtree* parent, const char* name, int number, int16_t classcode = 0);
// Next numbers of the board groups: G and H (highest + 10, at least 100) and
// their k = (number - 90) / 10.
int nexttennumber(const zitemtree* section);

// Adds the detached section to the die's MOD (made when missing) as the
// next G<k> of class 1000.
void addmodgroup(zdoc_tag* doc, zitemtree* die, zitemtree* section);
// The U group of the board's GEOM (both made when missing) that takes the
// next left-over.
zitemtree* getgeomgroup(zdoc_tag* doc, zitemtree* board);
// Files the items (consumed) as connected groups M<n> of FSTRIP:MOD.
void addfemalemods(zdoc_tag* doc, zitem* items, bool undo);
// Takes the female modifications (rule type 180) out of the section's
// groups and single items; each taken child counts and is removed.
zitem* takegeommods(zdoc_tag* doc, zitemtree* section, int* counter, bool undo);

// Rebuilds an older female board and moves its stray loops into place; 1
// when a section was taken over or a modification moved, else 0.
int ifixLowerBoard_impl(zdoc_tag* doc);

// The board repairs a restored document gets (female board first, then
// the male board); the message code is left as it was.
void repairstripboards(zdoc_tag* doc);
