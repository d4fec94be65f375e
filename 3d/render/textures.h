// Textures: sides chosen as powers of two from an image's size, the
// texture resolution and the texture level; the one place a GL texture
// object is made, with the halving retry that lowers the device's limit,
// and faded copies of images.
#pragma once

#include <cstdint>

struct zimageitem;
struct zdoc_tag;

struct ztexture {
  int32_t width = 0, height = 0;
  uint32_t name = 0;
};

int pow2atleast512(int n);
int pow2atleast128(int n);
// n when it is a power of two of at least 512, else the largest power of
// two below pow2atleast512(n).
int pow2below(int n);
// Texels along one side for a wanted size at a texture level (1 to 4): a
// power of two of at least 4, capped at 1024, 2048 or 4096 by the level
// (doubled with doublecap from level 2 on), and by the device's limit when
// known (devicemax > 0).
int texturesize(int wanted, int level, bool doublecap, int devicemax);
// Texture sides of an image: hint -2 keeps the pixels' proportions in
// powers of two; a positive hint is design units per texel over the
// image's extent.
void texturesides(const zimageitem* image, float hint, int level, bool doublecap, int devicemax, int* width,
                  int* height);
// The filtering a texture gets for the image-filter setting: 2
// anisotropic only where the device filters so, 1 linear, else 0 nearest.
int texturefilter(int imagefilter, bool anisotropic, float maxanisotropy);
// Binds a texture for drawing, modulated by the material and filtered as
// the document's image filter now says (a texture made before the setting
// changed follows it); none unbinds and turns texturing off.
void drawSetTexture(const zdoc_tag* doc, const ztexture* texture);
// A channel faded towards white: v x s + (1 - s) x 255, s = strength / 100.
int fadedchannel(int value, float strength);
// Nearest-neighbour resampling into width x height RGB texels (rows
// packed); the caller frees it with delete[]. None without pixels.
uint8_t* resampleimage(const zimageitem* image, int height, int width);
// Makes a GL texture of RGB texels (with alpha: one alpha byte a texel;
// taking the buffer); none when the document is short of graphics memory
// and force is clear.
ztexture* makeGLtexture1(zdoc_tag* doc, uint8_t* pixels, int height, int width, bool force, bool alpha = false);
// A texture of the image, halving its larger side while the upload fails
// and a side is above 1024; a size that works after a failure becomes the
// device's limit.
ztexture* makeTexture(zdoc_tag* doc, const zimageitem* image, float hint, bool force);
void deletetexture(ztexture** texture);
// Forgets a texture: live, its GL object is deleted too; otherwise (the
// context already gone) only the record.
void forgettexture(ztexture** texture, bool live);
// The largest texture side the device takes (0 before it is known).
int devicetexturemax();
// A texture of a copy of the image faded by the strength.
ztexture* fadedtexture(zdoc_tag* doc, const zimageitem* image, float strength);
// Test hook: uploads with a side above this are refused as too large (0: off).
extern int gtextureuploadlimit;
// Textures made since the start, for the reuse checks.
int64_t texturesmade();
