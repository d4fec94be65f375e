#include "core/style/labeltables.h"

#include <cstring>
#include <string>

namespace {

// Owned texts; an empty string stands for none.
std::string guilabels[kGuiLabels];
std::string typenames[kLineTypeNames];

struct zstartname {
  int index;
  const char* text;
};

constexpr zstartname kGuiStart[] = {
    {0, "mm"},          {1, "\""},            {2, "{R}"},          {3, "{o}"},
    {4, " DIA"},        {5, "Print item"},    {6, "Design"},       {7, "3D"},
    {8, "Manufacturing"}, {9, "Symbol"},      {10, "horizontal"},  {11, "vertical"},
    {12, "inside"},     {13, "outside"},      {14, "unprinted"},   {15, "printed"},
    {16, "millimeters"}, {17, "inches"},      {18, "in"},          {19, "pointage"},
    {20, "{\xD8}"},     {21, "Adjacent Designs"}, {22, "BOM Table"}, {23, "Die Knife Side"},
    {24, "Die Back Side"},
};

constexpr zstartname kTypeStart[] = {
    {0, "Annotation"}, {1, "Cut"}, {2, "Crease"}, {3, "Generic perf"}, {4, "Partial cut"},
    {5, "Generic cut and crease"}, {6, "Generic perf in channel"}, {7, "Glue assist"},
    {8, "Reverse crease"}, {9, "Reverse partial cut"}, {10, "Print registration"},
    {11, "Outside bleed"}, {12, "Unknifed diecut"}, {13, "Generic special rule"},
    {14, "Print images"}, {15, "Partial cut and crease"}, {16, "Half crease"}, {17, "Nick"},
    {18, "Die etch"}, {19, "Side bevel"}, {20, "Dimensions and text"}, {23, "Form lines 1"},
    {24, "Form lines 2"}, {31, "Axes"}, {32, "Construction line 3"},
    {33, "Construction line 2"}, {34, "Construction line 1"}, {84, "Glue-to"},
    {85, "Outside coating"}, {92, "Upper stripping board"}, {93, "Stripping rule"},
    {94, "Carrier rule"}, {95, "Lower stripping board"}, {96, "Scrap knife"},
    {97, "Usable limit of sheet"}, {98, "Edge of sheet"}, {100, "With grain crease"},
    {101, "Cross grain crease"}, {102, "Crease end tool"}, {103, "Periphery tool"},
    {104, "Chamfer tool"}, {105, "With grain slot tool"}, {106, "Cross grain slot tool"},
    {107, "Name tool"}, {108, "Positioning hole tool"}, {109, "Milling tool"},
    {110, "Counter mill outline"}, {111, "Position holes tool 2"}, {112, "Counter slot"},
    {113, "Reverse chamfer"}, {120, "Sample knife"}, {121, "Sample partial cut knife"},
    {122, "Sample crease with grain"}, {123, "Sample crease cross grain"},
    {124, "Sample pen 1"}, {125, "Sample pen 2"}, {126, "Sample pen 3"}, {127, "Sample pen 4"},
    {128, "Sample reverse partial cut"}, {129, "Sample reverse crease"},
    {130, "Sample reverse crease cross grain"}, {131, "Sample counter knife"},
    {132, "Sample counter router with grain"}, {133, "Sample counter router cross grain"},
    {134, "Sample counter pen"}, {135, "Sample V-notch crease"}, {136, "Sample V-notch cut"},
    {137, "Sample drill hole"}, {170, "Die board edge"}, {171, "Die registration hole"},
    {172, "Lead hole"}, {173, "Unknifed lead in"}, {174, "Die split"},
    {175, "Lower board edge"}, {176, "Lower stripping hole"}, {177, "Lower registration hole"},
    {178, "Lower etch"}, {179, "Unknifed lower"}, {180, "Hole inside modifier"},
    {181, "Hole outside modifier"}, {182, "Hole interference"}, {183, "Upper board edge"},
    {184, "Stripping block"}, {185, "Block pin"}, {186, "Upper stripping rule"},
    {187, "Pusher base"}, {188, "Pusher active part"}, {189, "Pusher shoulder"},
    {190, "Pusher clearance"}, {191, "Upper air hole"}, {192, "Upper registration hole"},
    {193, "Upper etch"}, {194, "Unknifed upper"}, {195, "Front waste edge"},
    {196, "Front waste registration hole"}, {197, "Front waste etch"},
    {198, "Blanker board edge"}, {199, "Blanker pusher"}, {200, "Blanker registration hole"},
    {201, "Blanker etch"}, {202, "Unknifed blanker"}, {203, "Stripping component alignment"},
    {204, "Stripping component carrier alignment"}, {205, "Tear"}, {206, "Bend"},
    {207, "Annotation2"}, {208, "Annotation3"}, {209, "Annotation4"}, {210, "Annotation5"},
    {211, "Glue"}, {212, "Inside bleed"}, {213, "Inside coating"}, {214, "Delete under"},
    {215, "Size only"}, {216, "Laser position holes"}, {217, "Die bolt holes"},
    {218, "Balance knife"}, {219, "Gripper fingers"}, {220, "Rubber inside edge"},
    {221, "Rubber outline"}, {222, "Rubber name"}, {223, "Second height crease"},
    {224, "Matrix crease"}, {225, "Sample 2nd height crease with grain"},
    {226, "Sample 2nd height crease cross grain"}, {227, "Blanker lower board edge"},
    {228, "Blank hole"}, {229, "Blanker lower registration hole"},
    {230, "Blanker lower etch"}, {231, "Blanker upper board edge"},
    {232, "Blanker upper air hole"}, {233, "Blanker upper registration hole"},
    {234, "Blanker upper etch"}, {235, "Blanker pusher edge"},
    {236, "Blanker pusher air hole"}, {237, "Blanker pusher registration hole"},
    {238, "Blanker pusher etch"}, {239, "Blanker frame"}, {240, "Blanker non-stop sword"},
    {241, "Blanker photocell"}, {242, "Blanker grid"}, {243, "Blanker support bar"},
    {244, "Component active part"}, {245, "Component edge"}, {246, "Component clearance"},
    {247, "Component annotation"}, {251, "Partial cut perf"},
    {252, "Reverse partial cut perf"}, {253, "Partial cut perf in channel"},
    {254, "Second height cut crease"}, {255, "Second height partial cut crease"},
    {260, "Tear tape"}, {261, "Edge band"}, {262, "Print area"}, {263, "Ink free area"},
    {264, "Place holder"},
};

void settext(std::string* entry, const char* text) { *entry = text != nullptr ? text : ""; }

const char* gettext(const std::string& entry) { return entry.empty() ? nullptr : entry.c_str(); }

}  // namespace

void initlabeltables() {
  freelabeltables();
  for (const zstartname& s : kGuiStart) guilabels[s.index] = s.text;
  for (int i = 140; i <= 169; ++i) typenames[i] = "Tool " + std::to_string(i - 139);
  for (const zstartname& s : kTypeStart) typenames[s.index] = s.text;
}

void isetguilabel(int index, const char* text) {
  if (index >= 0 && index < kGuiLabels) settext(&guilabels[index], text);
}

const char* getguilabel(int index) {
  return index >= 0 && index < kGuiLabels ? gettext(guilabels[index]) : nullptr;
}

void isetlinetypename(int index, const char* text) {
  if (index >= 0 && index < kLineTypeNames) settext(&typenames[index], text);
}

const char* getlinetypename(int index) {
  return index >= 0 && index < kLineTypeNames ? gettext(typenames[index]) : nullptr;
}

void freelabeltables() {
  for (std::string& s : guilabels) std::string().swap(s);
  for (std::string& s : typenames) std::string().swap(s);
}
