// Parts of placed models gathered into a model of their own, and a copy of
// a folded design kept reading its master's face sections.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct z3dundostep;

// The selected parts of the selected placed models moved into one new
// model, carried by a new design standing where the first selected design
// stands (the parts of other designs keep their place in the scene); models
// left without a part go with their designs. The new design, or none when
// no part was selected.
zfolddesign* groupsolidparts(zdoc_tag* doc);
// A folded copy takes its master's design section and, face by face in
// list order, the master's face sections (the master's sections found or
// made first). Nothing for a placed model or a design without a master.
void syncwithmaster(zdoc_tag* doc, zfolddesign* design);
// Every selected part leaves its model and is kept by the step (freed
// without one); the designs of the models that lost parts are drawn anew
// and the shadow goes. The number of parts taken out.
int deleteselparts(zdoc_tag* doc, z3dundostep* undo);
