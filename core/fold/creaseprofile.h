// Cross-sections of creases: 12 points and 12 normals across the fold
// line, from the measured tables by bend amount, from the closed form of
// bent creases, or from the board-layer profiles of the 3D surfaces.
#pragma once

struct zfolddesign;
struct zfold;
struct zfoldface;
struct zitem;

struct zcreaseprofile {
  float x[12], y[12];
  float nx[12], ny[12];
};

// The table profile k (0..8, bend -180 + 45 k degrees) of boards with a
// flute (A) or without (B), in the table frame (thickness 10).
const float* creasetable(bool flute, int k);
// Interpolated by the bend amount in degrees, before pivot and scale; the
// weights of the two profiles used come back when asked.
void tableprofile(bool flute, float benddegrees, zcreaseprofile* out, int* t = nullptr, float* u = nullptr);

// In world units, centred on the board's mid-thickness. False with the
// message code set when a service it needs cannot answer.
bool creaseprofile(const zfolddesign* design, const zfold* fold, float angle, const zfoldface* face, int code,
                   zcreaseprofile* out);
void bentcreaseprofile(const zfolddesign* design, bool swap, float cutangle, zcreaseprofile* out);
bool creaseinsets(const zfolddesign* design, int code, const zfold* fold, float insets[6]);
float creaseinset(const zfolddesign* design);
float foldoffset(const zfolddesign* design, float angle, int code);
int foldsideflag(const zfold* fold, const zfolddesign* design, int code);
int nearestoutlinetype(const zfold* fold);
void setfoldsideflags(zfolddesign* design);
// The caliper as the profiles use it: 0.2 at least.
float profilecaliper(const zfolddesign* design);
// The closed cross-section of a crease for the angle: 22 line items.
zitem* creaseprofilechain(const zfolddesign* design, float angle, int code);
