// Draws the pallet model's two wood pictures: data/palletwood.jpg (long
// grain streaks, 256 x 128) and data/palletwoodend.jpg (growth rings of
// the end grain, 128 x 128).
//   g++ -O1 scripts/palletwood.cpp -ljpeg -o /tmp/palletwood && (cd data && /tmp/palletwood)
#include <cmath>
#include <cstdio>
#include <vector>
#include <jpeglib.h>
static void write(const char* name, int w, int h, const std::vector<unsigned char>& px) {
  FILE* f = std::fopen(name, "wb");
  jpeg_compress_struct c; jpeg_error_mgr e;
  c.err = jpeg_std_error(&e); jpeg_create_compress(&c); jpeg_stdio_dest(&c, f);
  c.image_width = w; c.image_height = h; c.input_components = 3; c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c); jpeg_set_quality(&c, 85, TRUE); jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) { JSAMPROW r = const_cast<unsigned char*>(&px[c.next_scanline * w * 3]); jpeg_write_scanlines(&c, &r, 1); }
  jpeg_finish_compress(&c); jpeg_destroy_compress(&c); std::fclose(f);
}
static double noise(double x, double y) { return std::sin(x * 0.9 + std::sin(y * 0.37) * 2.1) * 0.5 + std::sin(x * 2.3 + y * 0.11) * 0.25; }
static void shade(double t, unsigned char* p) {
  const double base[3] = {196, 150, 96}, dark[3] = {140, 96, 55};
  for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(base[k] + (dark[k] - base[k]) * t);
}
int main() {
  // Long grain: streaks along x, wavering across.
  int w = 256, h = 128; std::vector<unsigned char> px(w * h * 3);
  for (int y = 0; y < h; ++y) for (int x = 0; x < w; ++x) {
    double v = y * 0.45 + 3.0 * noise(x * 0.05, y * 0.2) + 1.5 * std::sin(x * 0.013);
    double t = 0.5 + 0.5 * std::sin(v); t = t * t;
    shade(t * 0.85 + 0.1 * (0.5 + 0.5 * noise(x * 0.7, y * 1.3)), &px[(y * w + x) * 3]);
  }
  write("palletwood.jpg", w, h, px);
  // End grain: growth rings round a centre off the picture's middle.
  w = 128; h = 128; px.assign(w * h * 3, 0);
  for (int y = 0; y < h; ++y) for (int x = 0; x < w; ++x) {
    double dx = x - 40.0, dy = y - 150.0, r = std::sqrt(dx * dx + dy * dy);
    double v = r * 0.6 + 1.2 * noise(x * 0.1, y * 0.1);
    double t = 0.5 + 0.5 * std::sin(v); t = t * t * t;
    shade(t * 0.9 + 0.1 * (0.5 + 0.5 * noise(x * 1.1, y * 0.9)), &px[(y * w + x) * 3]);
  }
  write("palletwoodend.jpg", w, h, px);
}
