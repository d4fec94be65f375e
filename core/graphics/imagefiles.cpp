// The library calls run in functions that keep only plain pointers and
// numbers between setjmp and the library's long jump; whatever they made is
// found in a job record and released by the caller.
#include "core/graphics/imagefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>
#include <jerror.h>

#include "core/graphics/images.h"
#include "core/lang/msgfile.h"
#include "core/style/pencolours.h"
#include "korvid/channels.h"
#include "platform/base/paths.h"

namespace {

// Copies exactly six bytes and no terminator, so each code passed here is six characters long. A
// caller that wants a C string supplies seven bytes with the last already zero, as readimagefile
// does.
void setcode(char* code, const char* c) {
  if (code != nullptr) std::memcpy(code, c, 6);
}

// Folds only ASCII letters, whatever the locale; a null name gives an empty string.
std::string upper(const char* s) {
  std::string u = s != nullptr ? s : "";
  for (char& ch : u)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return u;
}

// ---- PNG

// Bytes from memory, or from a channel when one is given.
struct pngsource {
  const uint8_t* data;
  size_t length;
  // Advanced by pngread on the memory path only; it never passes length, because each request is
  // checked before the copy.
  size_t pos;
  zdevice* chan;
};

// libpng requires that its error handler does not return. The jump lands at the setjmp in
// pngreadrun or pngwriterun, which then returns false.
void pngerror(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngwarning(png_structp, png_const_charp) {}

// Channel pieces until the request is filled; a short piece is the end.
bool pngchannelread(zdevice* chan, png_bytep out, png_size_t n) {
  char piece[kChannelLineMax + 1];
  png_size_t done = 0;
  while (done < n) {
    // A request larger than kChannelLineMax is split; the last piece asks only for what is left,
    // so out is never written past n.
    const int want = static_cast<int>(std::min<png_size_t>(n - done, kChannelLineMax));
    int got = 0;
    readchannelblock(chan, want, piece, &got);
    if (got <= 0 || channelstate(chan) != kChanOk) return false;
    std::memcpy(out + done, piece, static_cast<size_t>(got));
    done += static_cast<png_size_t>(got);
    if (got < want) break;
  }
  // An end that falls exactly on the last requested byte is a success; ending earlier is a
  // failure.
  return done == n;
}

// libpng counts on getting all n bytes, so a shortfall must go through png_error. That call does
// not return, hence no code follows for the failed case.
void pngread(png_structp png, png_bytep out, png_size_t n) {
  pngsource* s = static_cast<pngsource*>(png_get_io_ptr(png));
  if (s->chan != nullptr) {
    if (!pngchannelread(s->chan, out, n)) png_error(png, "end of data");
    return;
  }
  // Comparing with the remainder instead of adding n to pos keeps a huge n from wrapping round.
  // With length 100 and pos 90, a request for 11 bytes is refused and one for 10 passes.
  if (n > s->length - s->pos) png_error(png, "end of data");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

// Everything acquired during the read is stored here at once, because locals changed after setjmp
// have no dependable value after the long jump. pngreadjobrun starts it zeroed, so a null pointer
// means the step was not reached.
struct pngreadjob {
  pngsource src;
  int mode;               // 0 new image, 1 header only, 2 into job.image
  zimageitem* image;
  // Set only when pngreadrun created the image itself. It decides whether a failure may destroy
  // the image or must leave it to the caller who passed it in.
  bool made;
  png_bytep* rows;
  png_structp png;
  png_infop info;
  int32_t width, height;
  bool badcolour;
};

// The library part of a PNG read; false on any failure.
bool pngreadrun(pngreadjob* j) {
  j->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngerror, pngwarning);
  if (j->png == nullptr) return false;
  j->info = png_create_info_struct(j->png);
  if (j->info == nullptr) return false;
  // Must stand before the first call that can report an error; a jump without a filled buffer is
  // undefined. Later failures in the library, and the png_error calls in pngread, come back here
  // with a nonzero value.
  if (setjmp(png_jmpbuf(j->png))) return false;
  // A width or height above 30000 makes png_read_info fail, before any image memory is requested
  // from newimage.
  png_set_user_limits(j->png, 30000, 30000);
  png_set_chunk_malloc_max(j->png, 8u * 1024 * 1024);
  png_set_read_fn(j->png, &j->src, pngread);
  png_read_info(j->png, j->info);
  int depth = png_get_bit_depth(j->png, j->info);
  int colour = png_get_color_type(j->png, j->info);
  // Only the high byte of each 16-bit sample is kept, so the image never has more than 8 bits a
  // channel.
  if (depth == 16) png_set_strip_16(j->png);
  // Palette pixels of 1 or 2 bits are unpacked to one index a byte and so become depth 8. Those of
  // 4 bits stay two to a byte, which leaves just depths 4 and 8 for the palette case below.
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    if (depth < 4) png_set_packing(j->png);
  } else if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
    // grey stays packed
  } else if (depth < 8) {
    png_set_packing(j->png);
  }
  // Grey with alpha becomes plain grey and RGBA becomes RGB; the alpha values are dropped, not
  // blended with a background.
  if (colour & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(j->png);
  png_set_interlace_handling(j->png);
  // Applies the transformations requested above, so it must follow them. Depth and colour type are
  // then fetched again, since the image has to match the rows as delivered and not as stored in
  // the file.
  png_read_update_info(j->png, j->info);
  depth = png_get_bit_depth(j->png, j->info);
  colour = png_get_color_type(j->png, j->info);
  j->width = static_cast<int32_t>(png_get_image_width(j->png, j->info));
  j->height = static_cast<int32_t>(png_get_image_height(j->png, j->info));
  int kind;
  int bits;
  if (colour == PNG_COLOR_TYPE_GRAY) {
    bits = depth;
    // Grey depths 1, 2, 4 and 8 map to kinds 0, 1, 2 and 3; writepngimage relies on the same
    // numbering.
    kind = depth == 1 ? 0 : depth == 2 ? 1 : depth == 4 ? 2 : 3;
  } else if (colour == PNG_COLOR_TYPE_RGB) {
    bits = 24;
    kind = 4;
  } else if (colour == PNG_COLOR_TYPE_PALETTE) {
    bits = depth;
    kind = depth == 4 ? 5 : 6;
  } else {
    j->badcolour = true;
    return false;
  }
  // Modes 0 and 1 both create an image. Its format packs the bits into the low byte and the kind
  // above it: RGB gives 24 | (4 << 8) = 1048, and 8-bit grey gives 8 | (3 << 8) = 776.
  if (j->mode != 2) {
    j->image = newimage(j->width, j->height, bits | (kind << 8), 100, bits > 1 ? 2 : 0);
    if (j->image == nullptr) return false;
    j->made = true;
  } else if (j->image->width != j->width || j->image->height != j->height || imagebits(j->image) != bits ||
             j->image->pixels == nullptr) {
    // Reading into an existing image needs the same size and bit count, and pixel memory already
    // in place. jpegreadrun differs here: it allocates missing pixels itself.
    return false;
  }
  // In mode 2 a palette the image already has is kept, and the one in the file is ignored.
  if (colour == PNG_COLOR_TYPE_PALETTE && (j->mode != 2 || j->image->palette == nullptr)) {
    png_colorp pal = nullptr;
    int count = 0;
    if (png_get_PLTE(j->png, j->info, &pal, &count) == 0 || count <= 0) return false;
    j->image->palette = inewimagepal_impl(count);
    if (j->image->palette == nullptr) return false;
    for (int k = 0; k < count; ++k) {
      // Palette entries hold 16 bits a channel with the file's byte on top: 255 is stored as
      // 65280. writepngimage shifts right by 8 and gets 255 back.
      j->image->palette->entries[3 * k] = static_cast<uint16_t>(pal[k].red << 8);
      j->image->palette->entries[3 * k + 1] = static_cast<uint16_t>(pal[k].green << 8);
      j->image->palette->entries[3 * k + 2] = static_cast<uint16_t>(pal[k].blue << 8);
    }
  }
  // The header-only image has its size, format and palette by now, but no row has been decoded
  // into it.
  if (j->mode == 1) return true;
  // The library writes straight into the image's own rows, so both sides must agree on the row
  // length; a longer library row would run into the next one and, at the end, past the block.
  if (png_get_rowbytes(j->png, j->info) != static_cast<size_t>(j->image->rowbytes)) return false;
  j->rows = new png_bytep[static_cast<size_t>(j->height)];
  // The offset is computed in 64 bits because row number times row length can exceed 32 bits in a
  // large image.
  for (int32_t r = 0; r < j->height; ++r) j->rows[r] = j->image->pixels + static_cast<int64_t>(r) * j->image->rowbytes;
  png_read_image(j->png, j->rows);
  // Reads the chunks after the picture data. An error there fails the whole read, even though the
  // rows are already filled.
  png_read_end(j->png, nullptr);
  return true;
}

// Runs a read and releases what it left behind. On success it returns the new image or, in mode 2,
// the one passed in; on failure it returns null and sets the code. A failed mode 2 read does not
// destroy the caller's image, but some of its rows may already be overwritten.
zimageitem* pngreadjobrun(const uint8_t* data, size_t length, int mode, zimageitem* into, char* code,
                          zdevice* chan = nullptr) {
  pngreadjob j{};
  j.src = {data, length, 0, chan};
  j.mode = mode;
  j.image = into;
  // Missing input, or mode 2 without a target, is refused before the library is touched. The job
  // is still all null then, and the cleanup below has nothing to release.
  const bool ok = (data != nullptr || chan != nullptr) && (mode != 2 || into != nullptr) && pngreadrun(&j);
  // Done here and not in pngreadrun, so that an ordinary return and a long jump share one cleanup
  // path.
  if (j.png != nullptr) png_destroy_read_struct(&j.png, j.info != nullptr ? &j.info : nullptr, nullptr);
  delete[] j.rows;
  if (!ok) {
    if (j.made) destroyimageitem(&j.image);
    setcode(code, "PNGERR");
    return nullptr;
  }
  return j.image;
}

struct pngwritejob {
  std::vector<uint8_t>* out;
  int32_t width, height;
  int colour, depth;
  const uint8_t* pixels;
  int64_t stride;
  int rowlength;          // bytes handed to the library per row
  // When set, rows hold four bytes a pixel while the PNG is written as RGB; pngwriterun squeezes
  // each row through scratch.
  int skipalpha;          // RGBA rows written as RGB
  png_color palette[256];
  int palettecount;
  const char* comment;
  uint8_t* scratch;
  png_structp png;
  png_infop info;
};

// The output vector was registered as the library's I/O pointer; each call appends, so on failure
// it can hold the start of a file.
void pngwrite(png_structp png, png_bytep data, png_size_t n) {
  std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Has to be supplied although there is nothing to flush: given a null flush function, libpng falls
// back on one that treats the I/O pointer as a FILE.
void pngflush(png_structp) {}

bool pngwriterun(pngwritejob* j) {
  j->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngerror, pngwarning);
  if (j->png == nullptr) return false;
  j->info = png_create_info_struct(j->png);
  if (j->info == nullptr) return false;
  if (setjmp(png_jmpbuf(j->png))) return false;
  png_set_write_fn(j->png, j->out, pngwrite, pngflush);
  // The strongest zlib level, which trades time for size.
  png_set_compression_level(j->png, 9);
  png_set_IHDR(j->png, j->info, static_cast<png_uint_32>(j->width), static_cast<png_uint_32>(j->height), j->depth,
               j->colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palette and comment must be set before png_write_info, which writes the chunks that precede
  // the pixels.
  if (j->colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(j->png, j->info, j->palette, j->palettecount);
  png_text text;
  if (j->comment != nullptr && j->comment[0] != '\0') {
    std::memset(&text, 0, sizeof text);
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>(j->comment);
    png_set_text(j->png, j->info, &text, 1);
  }
  png_write_info(j->png, j->info);
  for (int32_t r = 0; r < j->height; ++r) {
    // The stride may be longer than the pixels of a row. The library takes only as many bytes as
    // width, depth and colour type call for, so padding never reaches the file.
    const uint8_t* row = j->pixels + j->stride * r;
    if (j->skipalpha) {
      // Drops each fourth byte: pixel 2 is copied from bytes 8 to 10 of the row to bytes 6 to 8 of
      // scratch.
      for (int32_t x = 0; x < j->width; ++x) std::memcpy(j->scratch + 3 * x, row + 4 * x, 3);
      png_write_row(j->png, j->scratch);
    } else {
      png_write_row(j->png, const_cast<png_bytep>(row));
    }
  }
  png_write_end(j->png, j->info);
  return true;
}

// The caller fills in the picture fields; png, info and scratch are set and released here. The job
// record itself stays with the caller.
bool pngwritejobrun(pngwritejob* j) {
  j->png = nullptr;
  j->info = nullptr;
  // Allocated before setjmp is entered, and reached through the job, so it is freed even if the
  // library jumps out in the middle of a row.
  j->scratch = j->skipalpha ? new uint8_t[3 * static_cast<size_t>(j->width)] : nullptr;
  const bool ok = pngwriterun(j);
  if (j->png != nullptr) png_destroy_write_struct(&j->png, j->info != nullptr ? &j->info : nullptr);
  delete[] j->scratch;
  return ok;
}

// ---- JPEG

struct jpegerror {
  // Must remain the first member: the library knows only the address of pub, and jpegexit casts
  // that address back to the whole record to find jump.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// The library's default handler ends the process. This one jumps to the setjmp of the running job,
// so a bad file costs only that read or write.
void jpegexit(j_common_ptr c) { longjmp(reinterpret_cast<jpegerror*>(c->err)->jump, 1); }
void jpegmessage(j_common_ptr) {}

// Bytes that end before the picture does are an error, not a grey rest.
void jpegemit(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) jpegexit(c);
  // Other warnings about damaged data are counted and decoding goes on; trace messages, with
  // levels of zero and up, are ignored.
  if (level < 0) ++c->err->num_warnings;
}

struct jpegreadjob {
  const uint8_t* data;
  size_t length;
  int mode;
  zimageitem* image;
  bool made;
  uint8_t* row;
  jpeg_decompress_struct cinfo;
  jpegerror err;
  // Tells jpegreadjobrun whether cinfo was set up and may be destroyed. It stays false if the
  // create call itself fails.
  bool created;
  int32_t width, height;
};

bool jpegreadrun(jpegreadjob* j) {
  // Fills the record with the library's defaults, so the replacements below must come after it.
  j->cinfo.err = jpeg_std_error(&j->err.pub);
  j->err.pub.error_exit = jpegexit;
  j->err.pub.output_message = jpegmessage;
  j->err.pub.emit_message = jpegemit;
  // Placed before the create call because that call can already report an error, such as a library
  // that does not match its header.
  if (setjmp(j->err.jump)) return false;
  jpeg_create_decompress(&j->cinfo);
  j->created = true;
  // The memory manager exists only after the create call, so the limit cannot be set earlier.
  j->cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
  // The library reads directly from these bytes, which must therefore stay in place until decoding
  // ends.
  jpeg_mem_src(&j->cinfo, const_cast<unsigned char*>(j->data), static_cast<unsigned long>(j->length));
  jpeg_read_header(&j->cinfo, TRUE);
  j->width = static_cast<int32_t>(j->cinfo.image_width);
  j->height = static_cast<int32_t>(j->cinfo.image_height);
  const bool grey = j->cinfo.jpeg_color_space == JCS_GRAYSCALE;
  // Both four-ink forms are decoded as CMYK and converted row by row to RGB, so the image gets 24
  // bits a pixel for them too.
  const bool cmyk = j->cinfo.jpeg_color_space == JCS_CMYK || j->cinfo.jpeg_color_space == JCS_YCCK;
  const int bits = grey ? 8 : 24;
  if (j->mode != 2) {
    j->image = newimage(j->width, j->height, bits, 100, 2);
    if (j->image == nullptr) return false;
    j->made = true;
    j->image->itemnum = 100;
  } else if (j->image->width != j->width || j->image->height != j->height || imagebits(j->image) != bits) {
    return false;
  } else if (j->image->pixels == nullptr) {
    // The image was made from the header alone: its rows come now.
    if (j->image->rowbytes <= 0 || j->image->rowbytes != imagerowbytes(j->width, bits)) return false;
    // The block belongs to the image from here on. If decoding fails later, it stays attached to
    // the caller's image.
    j->image->pixels = allocimageblock(static_cast<int64_t>(j->image->rowbytes) * j->height);
    if (j->image->pixels == nullptr) return false;
  }
  if (j->mode == 1) return true;
  // Takes effect only between reading the header and starting the decompressor. For YCCK files the
  // library does the step to CMYK.
  j->cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&j->cinfo);
  // The row holds what the library gives: its components times the width.
  const int comps = j->cinfo.output_components;
  // The conversion below reads four bytes a pixel for CMYK, and the others expect one or three;
  // any other count would misread the row.
  if ((grey && comps != 1) || (!grey && comps != (cmyk ? 4 : 3))) return false;
  if (static_cast<int32_t>(j->cinfo.output_width) != j->width) return false;
  j->row = new uint8_t[static_cast<size_t>(j->width) * static_cast<size_t>(comps)];
  while (j->cinfo.output_scanline < j->cinfo.output_height) {
    // Taken before the read, which advances output_scanline; afterwards the row would land one
    // line too low.
    const int32_t r = static_cast<int32_t>(j->cinfo.output_scanline);
    JSAMPROW rows[1] = {j->row};
    if (jpeg_read_scanlines(&j->cinfo, rows, 1) != 1) return false;
    uint8_t* dest = j->image->pixels + static_cast<int64_t>(r) * j->image->rowbytes;
    if (cmyk) {
      for (int32_t x = 0; x < j->width; ++x) {
        const uint8_t* p = j->row + 4 * x;
        // The samples are treated as inverted ink: 255 is no ink, (255 - 255) / 2.55 = 0 percent,
        // and 0 is full ink, 255 / 2.55 = 100 percent.
        cmykpercenttorgb((255 - p[0]) / 2.55f, (255 - p[1]) / 2.55f, (255 - p[2]) / 2.55f, (255 - p[3]) / 2.55f,
                         dest + 3 * x);
      }
    } else {
      std::memcpy(dest, j->row, static_cast<size_t>(j->image->rowbytes));
    }
  }
  jpeg_finish_decompress(&j->cinfo);
  return true;
}

// The JPEG counterpart of pngreadjobrun, with the same modes, ownership and null on failure. It
// works from memory only, so channel readers collect the bytes first.
zimageitem* jpegreadjobrun(const uint8_t* data, size_t length, int mode, zimageitem* into, char* code) {
  jpegreadjob* j = new jpegreadjob{};
  j->data = data;
  j->length = length;
  j->mode = mode;
  j->image = into;
  // Empty input is turned away before the library runs, and mode 2 again needs an image to fill.
  const bool ok = data != nullptr && length > 0 && (mode != 2 || into != nullptr) && jpegreadrun(j);
  if (j->created) jpeg_destroy_decompress(&j->cinfo);
  delete[] j->row;
  // Copied out of the job because deleting it comes before the decision to destroy or return the
  // image.
  zimageitem* image = j->image;
  const bool made = j->made;
  delete j;
  if (!ok) {
    if (made) destroyimageitem(&image);
    setcode(code, "JPGERR");
    return nullptr;
  }
  return image;
}

struct jpegwritejob {
  int32_t width, height;
  int components;         // 1 grey, 3 RGB
  int quality;
  const uint8_t* pixels;
  int64_t stride;
  bool invert;
  const char* comment;
  uint8_t* row;
  // Starts null so that the library allocates the buffer itself; jpegwritejobrun copies the result
  // and frees it.
  unsigned char* out;
  unsigned long outsize;
  jpeg_compress_struct cinfo;
  jpegerror err;
  bool created;
};

bool jpegwriterun(jpegwritejob* j) {
  j->cinfo.err = jpeg_std_error(&j->err.pub);
  j->err.pub.error_exit = jpegexit;
  j->err.pub.output_message = jpegmessage;
  if (setjmp(j->err.jump)) return false;
  jpeg_create_compress(&j->cinfo);
  j->created = true;
  // out and outsize hold the finished stream only once jpeg_finish_compress has run.
  jpeg_mem_dest(&j->cinfo, &j->out, &j->outsize);
  j->cinfo.image_width = static_cast<JDIMENSION>(j->width);
  j->cinfo.image_height = static_cast<JDIMENSION>(j->height);
  j->cinfo.input_components = j->components;
  j->cinfo.in_color_space = j->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Derives its settings from the input colour space, which must be set first. It would also
  // overwrite a quality chosen earlier.
  jpeg_set_defaults(&j->cinfo);
  // Out-of-range qualities are pulled in, not refused: 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&j->cinfo, std::clamp(j->quality, 1, 100), TRUE);
  jpeg_start_compress(&j->cinfo, TRUE);
  // A marker may be written only after the compressor has started and before the first row. Its
  // length field has 16 bits, so the text is cut at 65000 bytes.
  if (j->comment != nullptr && j->comment[0] != '\0')
    jpeg_write_marker(&j->cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(j->comment),
                      static_cast<unsigned int>(std::min<size_t>(std::strlen(j->comment), 65000)));
  const size_t n = static_cast<size_t>(j->width) * j->components;
  j->row = new uint8_t[n];
  while (j->cinfo.next_scanline < j->cinfo.image_height) {
    // next_scanline is advanced by each write, so it serves as both loop counter and row index.
    const uint8_t* src = j->pixels + j->stride * j->cinfo.next_scanline;
    // Inversion swaps the ends of the scale, 0 to 255 and 200 to 55. The work goes through a row
    // of its own because the source pixels must not change.
    for (size_t i = 0; i < n; ++i) j->row[i] = j->invert ? static_cast<uint8_t>(255 - src[i]) : src[i];
    JSAMPROW rows[1] = {j->row};
    jpeg_write_scanlines(&j->cinfo, rows, 1);
  }
  jpeg_finish_compress(&j->cinfo);
  return true;
}

// out is assigned only on success; after a failure it keeps what it held before.
bool jpegwritejobrun(jpegwritejob* j, std::vector<uint8_t>* out) {
  const bool ok = jpegwriterun(j);
  if (j->created) jpeg_destroy_compress(&j->cinfo);
  delete[] j->row;
  if (ok && j->out != nullptr) out->assign(j->out, j->out + j->outsize);
  // The library's memory destination allocates with malloc, so delete would be wrong here. A null
  // pointer is harmless.
  std::free(j->out);
  return ok;
}

// The rest of a channel's bytes in pieces of 128; false when the channel
// fails or holds more than the limit.
bool readchannelbytes(zdevice* chan, std::vector<uint8_t>* bytes, size_t limit) {
  bytes->clear();
  if (chan == nullptr || chan->open == nullptr) return false;
  char piece[kChannelLineMax + 1];
  for (;;) {
    int got = 0;
    readchannelblock(chan, 128, piece, &got);
    // Checked before the byte count, so that a failing channel is not mistaken for one that has
    // ended.
    if (channelstate(chan) != kChanOk) return false;
    if (got <= 0) break;
    // Reaching the limit exactly is allowed. On refusal the bytes gathered so far stay in the
    // vector, and callers ignore them.
    if (bytes->size() + static_cast<size_t>(got) > limit) return false;
    bytes->insert(bytes->end(), piece, piece + got);
  }
  return true;
}

// The bytes written to a channel; false when it reports a failure.
bool writechannelall(zdevice* chan, const uint8_t* data, size_t length) {
  if (chan == nullptr || chan->open == nullptr) return false;
  for (size_t done = 0; done < length;) {
    // Output goes in pieces of at most 128 bytes: 300 bytes are sent as 128, 128 and 44.
    const int n = static_cast<int>(std::min<size_t>(length - done, 128));
    writechannelbytes(chan, reinterpret_cast<const char*>(data + done), n);
    if (channelstate(chan) != kChanOk) return false;
    done += static_cast<size_t>(n);
  }
  return channelstate(chan) == kChanOk;
}

// A freshly read image set up and entered in the store; a JPEG keeps the
// bytes it came from as its compressed copy.
zimageitem* finishreadimage(zimageitem* image, const std::vector<uint8_t>* jpegbytes) {
  // Lets the readers pass their result straight in, failed or not.
  if (image == nullptr) return nullptr;
  if (jpegbytes != nullptr) {
    uint8_t* block = allocimageblock(static_cast<int64_t>(jpegbytes->size()));
    // Without memory for the copy the image is still returned, decoded but with no compressed
    // bytes and its encoding left as it was.
    if (block != nullptr) {
      std::memcpy(block, jpegbytes->data(), jpegbytes->size());
      image->encoding = 3;
      image->source = block;
      image->sourcelen = static_cast<int32_t>(jpegbytes->size());
    }
  } else {
    image->encoding = 2;
  }
  setupimageitem(image, 0, 0.0f, 0.0f, 1);
  return image;
}

}  // namespace

// ---- memory buffers

bool appendimagebuffer(zimagebuffer* buffer, const uint8_t* data, size_t length) {
  if (buffer == nullptr) return false;
  // Written as a subtraction so the sum cannot wrap; the first test ensures that kImageFileMax -
  // length is not negative.
  if (length > kImageFileMax || buffer->used > kImageFileMax - length) return false;
  if (buffer->used + length > buffer->capacity) {
    size_t capacity = buffer->capacity;
    while (capacity < buffer->used + length) capacity += kImageBufferStep;
    // If realloc fails the old block is still valid and the buffer is left unchanged, so its
    // contents survive a false result. A null start makes this the first allocation.
    auto* grown = static_cast<uint8_t*>(std::realloc(buffer->start, capacity));
    if (grown == nullptr) return false;
    buffer->start = grown;
    buffer->capacity = capacity;
  }
  if (length > 0) std::memcpy(buffer->start + buffer->used, data, length);
  buffer->used += length;
  // Appending always leaves the position at the end, wherever it stood before.
  buffer->position = buffer->used;
  return true;
}

// The record is reset after the release, so a second call finds nothing to free and the buffer can
// be filled again.
void freeimagebuffer(zimagebuffer* buffer) {
  if (buffer == nullptr) return;
  std::free(buffer->start);
  *buffer = zimagebuffer{};
}

// ---- files

std::string imagesyspath(const char* name) { return qb::tosyspath(qb::resolvepath(name != nullptr ? name : "")); }

// Returns either the complete file or false with an empty vector. An empty file counts as read.
bool readwholefile(const char* name, std::vector<uint8_t>* bytes, size_t limit) {
  bytes->clear();
  if (name == nullptr || name[0] == '\0') return false;
  std::FILE* f = std::fopen(imagesyspath(name).c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = true;
  uint8_t buf[65536];
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    if (n > 0) {
      if (bytes->size() + n > limit) {
        ok = false;
        break;
      }
      bytes->insert(bytes->end(), buf, buf + n);
    }
    // A short count means the end or an error, and ferror tells which. A file of exactly 65536
    // bytes takes a second pass that reads nothing.
    if (n < sizeof buf) {
      ok = std::ferror(f) == 0;
      break;
    }
  }
  std::fclose(f);
  if (!ok) bytes->clear();
  return ok;
}

// Writes a temporary file and renames it over the target, so other readers of the name find the
// old contents or the complete new ones, never a part.
bool writefileatomic(const char* name, const uint8_t* data, size_t length) {
  if (name == nullptr || name[0] == '\0') return false;
  const std::string target = imagesyspath(name);
  if (!qb::replaceablebyrename(target)) return false;
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  // The temporary file lies in the target's own folder, because a rename cannot cross file
  // systems: /a/b.png is written through /a/.qbimgXXXXXX.
  std::string temp = (slash == std::string::npos ? std::string("./") : folder) + ".qbimgXXXXXX";
  // Replaces the six X in the string itself, so temp holds the real name for the later chmod,
  // rename and unlink.
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < length) {
    // A write may take fewer bytes than offered; the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, data + done, length - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the target name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  // mkstemp creates the file for its owner alone, so the mode is widened first. The mask can be
  // read only by setting it, hence the two calls; a mask of 022 gives mode 0644.
  if (ok) {
    // The new file takes the permissions a plain create would have given.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    ok = std::rename(temp.c_str(), target.c_str()) == 0;
  }
  // Any failure after the file was created removes it, and the target stays as it was.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// ---- readers

zimageitem* readimagebytes(const uint8_t* data, size_t length, int kind, char* code) {
  // Kind 3 means JPEG and everything else is taken as PNG.
  return kind == 3 ? jpegreadjobrun(data, length, 0, nullptr, code) : pngreadjobrun(data, length, 0, nullptr, code);
}

// The image must already have pixels and match the PNG's size and bit count.
bool readpngintoimage(const uint8_t* data, size_t length, zimageitem* image, char* code) {
  return image != nullptr && pngreadjobrun(data, length, 2, image, code) != nullptr;
}

// Unlike the PNG version this accepts an image without pixels, such as one made from the header
// alone, and allocates them.
bool readjpegintoimage(const uint8_t* data, size_t length, zimageitem* image, char* code) {
  return image != nullptr && jpegreadjobrun(data, length, 2, image, code) != nullptr;
}

// The results 3 and 2 are the kinds used throughout the readers and writers; 0 means neither
// format was recognised.
int imagesignature(const uint8_t* data, size_t length) {
  if (data != nullptr && length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return 3;
  if (data != nullptr && length >= 8 && std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) == 0) return 2;
  return 0;
}

// Gives the part after the last dot in capitals: scan.old.jpg yields JPG. In a.b/c the dot belongs
// to the folder, so the result is empty.
std::string lastextension(const char* name) {
  const std::string u = upper(name);
  const size_t slash = u.find_last_of("/\\");
  const size_t dot = u.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return u.substr(dot + 1);
}

int imagefiletype(const char* name, const uint8_t* data, size_t length) {
  // The bytes tell first: a name may carry any number of extensions.
  const int signature = imagesignature(data, length);
  // Content outranks the name, so a PNG saved as photo.jpg is type 2.
  if (signature != 0) return signature;
  const std::string ext = lastextension(name);
  // With unrecognised bytes the name decides, and any extension outside these four falls to PNG,
  // whose reader then reports the failure.
  return ext == "JPG" || ext == "JPEG" || ext == "JPE" || ext == "JFIF" ? 3 : 2;
}

zimageitem* readimagefile(const char* name) {
  std::vector<uint8_t> bytes;
  if (!readwholefile(name, &bytes)) return nullptr;
  const bool jpeg = imagefiletype(name, bytes.data(), bytes.size()) == 3;
  // Seven bytes with the last one zero. The code is not passed on; callers see only null for any
  // failure.
  char code[7] = "      ";
  zimageitem* image = readimagebytes(bytes.data(), bytes.size(), jpeg ? 3 : 2, code);
  return finishreadimage(image, jpeg ? &bytes : nullptr);
}

// Streams from the channel through pngread, without collecting the file in memory first.
zimageitem* readpngimage(int mode, zimageitem* image, char* code, zdevice* source) {
  if (source == nullptr || source->open == nullptr) {
    setcode(code, "PNGERR");
    return nullptr;
  }
  return pngreadjobrun(nullptr, 0, mode, image, code, source);
}

zimageitem* readpngimage(int mode, zimageitem* image, char* code, const uint8_t* data, size_t length) {
  return pngreadjobrun(data, length, mode, image, code);
}

// Takes image before mode, the reverse of readpngimage. The whole rest of the channel is read
// first, within kImageFileMax.
zimageitem* readjpegimage(zimageitem* image, int mode, char* code, zdevice* source) {
  std::vector<uint8_t> bytes;
  if (!readchannelbytes(source, &bytes, kImageFileMax)) {
    setcode(code, "JPGERR");
    return nullptr;
  }
  return jpegreadjobrun(bytes.data(), bytes.size(), mode, image, code);
}

zimageitem* readjpegimage(zimageitem* image, int mode, char* code, const uint8_t* data, size_t length) {
  return jpegreadjobrun(data, length, mode, image, code);
}

// Unlike the readers above, this one also passes the image through finishreadimage. For a JPEG the
// collected bytes are needed twice, for decoding and as the kept copy.
zimageitem* readimagechannel(zdevice* chan, int kind, char* code) {
  if (kind != 3) return finishreadimage(readpngimage(0, nullptr, code, chan), nullptr);
  std::vector<uint8_t> bytes;
  if (!readchannelbytes(chan, &bytes, kImageFileMax)) {
    setcode(code, "JPGERR");
    return nullptr;
  }
  return finishreadimage(jpegreadjobrun(bytes.data(), bytes.size(), 0, nullptr, code), &bytes);
}

namespace {

// Returns 1 with the size, 0 when the file cannot be read, and 3 when its contents are not usable
// as the given kind. In both failures width and height are 0.
int headersize(const char* name, int kind, int32_t* width, int32_t* height, char* code) {
  *width = *height = 0;
  std::vector<uint8_t> bytes;
  if (!readwholefile(name, &bytes)) {
    setcode(code, "UFANEX");
    return 0;
  }
  zimageitem* image = kind == 3 ? jpegreadjobrun(bytes.data(), bytes.size(), 1, nullptr, code)
                                : pngreadjobrun(bytes.data(), bytes.size(), 1, nullptr, code);
  if (image == nullptr) return 3;
  *width = image->width;
  *height = image->height;
  // The image served only to carry the header's numbers and is not entered in the store.
  destroyimageitem(&image);
  return 1;
}

}  // namespace

int getpngsize(const char* name, int32_t* width, int32_t* height, char* code) {
  return headersize(name, 2, width, height, code);
}

int getjpegsize(const char* name, int32_t* width, int32_t* height, char* code) {
  return headersize(name, 3, width, height, code);
}

// ---- writers

bool writepngimage(const zimageitem* image, std::vector<uint8_t>* out, char* code) {
  out->clear();
  if (image == nullptr || image->pixels == nullptr) {
    setcode(code, "PNGERR");
    return false;
  }
  pngwritejob* j = new pngwritejob{};
  j->out = out;
  j->width = image->width;
  j->height = image->height;
  j->pixels = image->pixels;
  j->stride = image->rowbytes;
  switch (image->pixelkind) {
    case 0: case 1: case 2: case 3:
      j->colour = PNG_COLOR_TYPE_GRAY;
      // Grey kinds keep their packing, so a 1-bit image is written as a 1-bit PNG.
      j->depth = imagebits(image);
      break;
    case 4:
      j->colour = PNG_COLOR_TYPE_RGB;
      j->depth = 8;
      break;
    default: {
      j->colour = PNG_COLOR_TYPE_PALETTE;
      j->depth = image->pixelkind == 5 ? 4 : 8;
      const zimagepal* p = image->palette;
      // A PNG palette holds at most 256 entries, which is also the size of the job's array;
      // further entries are dropped.
      j->palettecount = p != nullptr ? std::min(p->count, 256) : 0;
      for (int k = 0; k < j->palettecount; ++k)
        j->palette[k] = png_color{static_cast<png_byte>(p->entries[3 * k] >> 8),
                                  static_cast<png_byte>(p->entries[3 * k + 1] >> 8),
                                  static_cast<png_byte>(p->entries[3 * k + 2] >> 8)};
      // An indexed PNG is invalid without a palette, so an image lacking one is refused before
      // anything is written.
      if (j->palettecount == 0) {
        delete j;
        setcode(code, "PNGERR");
        return false;
      }
    }
  }
  const bool ok = pngwritejobrun(j);
  delete j;
  if (!ok) {
    out->clear();
    setcode(code, "PNGERR");
  }
  return ok;
}

bool writejpegimage(const zimageitem* image, int quality, std::vector<uint8_t>* out, char* code) {
  out->clear();
  // Only 8-bit grey and 24-bit RGB can be encoded; packed grey and palette images fail with the
  // code and are not converted.
  if (image == nullptr || image->pixels == nullptr || (image->pixelkind != 3 && image->pixelkind != 4)) {
    setcode(code, "JPGERR");
    return false;
  }
  jpegwritejob* j = new jpegwritejob{};
  j->width = image->width;
  j->height = image->height;
  j->components = image->pixelkind == 3 ? 1 : 3;
  j->quality = quality;
  j->pixels = image->pixels;
  j->stride = image->rowbytes;
  // Images with polarity 0 are stored with their samples reversed, which the row loop in
  // jpegwriterun does.
  j->invert = imagepolarity(image) == 0;
  const bool ok = jpegwritejobrun(j, out);
  delete j;
  if (!ok) {
    out->clear();
    setcode(code, "JPGERR");
  }
  return ok;
}

// The picture is encoded completely in memory first, so an encoding error sends nothing to the
// channel. A channel error can still leave part of it written.
bool writepngimage(const zimageitem* image, char* code, zdevice* dest) {
  std::vector<uint8_t> bytes;
  if (!writepngimage(image, &bytes, code)) return false;
  if (writechannelall(dest, bytes.data(), bytes.size())) return true;
  setcode(code, "PNGERR");
  return false;
}

// Failing to append, through lack of memory or the size limit, leaves the earlier contents of dest
// in place.
bool writepngimage(const zimageitem* image, char* code, zimagebuffer* dest) {
  std::vector<uint8_t> bytes;
  if (!writepngimage(image, &bytes, code)) return false;
  if (appendimagebuffer(dest, bytes.data(), bytes.size())) return true;
  setcode(code, "PNGERR");
  return false;
}

bool writejpegimage(const zimageitem* image, int quality, char* code, zdevice* dest) {
  std::vector<uint8_t> bytes;
  if (!writejpegimage(image, quality, &bytes, code)) return false;
  if (writechannelall(dest, bytes.data(), bytes.size())) return true;
  setcode(code, "JPGERR");
  return false;
}

// The appended bytes follow whatever the buffer already holds, since nothing resets it first.
bool writejpegimage(const zimageitem* image, int quality, char* code, zimagebuffer* dest) {
  std::vector<uint8_t> bytes;
  if (!writejpegimage(image, quality, &bytes, code)) return false;
  if (appendimagebuffer(dest, bytes.data(), bytes.size())) return true;
  setcode(code, "JPGERR");
  return false;
}

namespace {

// Where the image's compressed copy lies: the store entry's when the image
// has one (what the item points at may have been dropped since), else its own.
const zimageitem* compressedcopy(const zimageitem* image) {
  const zimageitem* e = image->shared;
  // An image with a separate store entry depends on that entry alone: if the entry has no copy the
  // answer is null, even when the image's own source is set.
  if (e != nullptr && e != image) return e->encoding >= 2 && e->source != nullptr && e->sourcelen > 0 ? e : nullptr;
  return image->source != nullptr && image->sourcelen > 0 ? image : nullptr;
}

}  // namespace

// Sends the compressed bytes exactly as they were kept, with no decoding; false when there are
// none.
bool writeimagedata(const zimageitem* image, zdevice* chan) {
  const zimageitem* holder = image != nullptr ? compressedcopy(image) : nullptr;
  if (holder == nullptr) return false;
  return writechannelall(chan, holder->source, static_cast<size_t>(holder->sourcelen));
}

// Kinds 2 and 3 encode the pixels anew as PNG or JPEG, and any other kind saves the kept
// compressed bytes. Returns 1 or 0, and message is written only on failure.
int isavebitmapimage_impl(zimageitem* image, int kind, int quality, const char* filename, char* message,
                          int messagesize) {
  char code[7] = "      ";
  std::vector<uint8_t> bytes;
  bool ok = false;
  if (image != nullptr) {
    if (kind == 2 || kind == 3) {
      // Comes before the writers because they refuse an image whose pixels are null.
      decodeimagedata(image);
      ok = kind == 2 ? writepngimage(image, &bytes, code) : writejpegimage(image, quality, &bytes, code);
    } else if (compressedcopy(image) != nullptr) {
      const zimageitem* holder = compressedcopy(image);
      bytes.assign(holder->source, holder->source + holder->sourcelen);
      ok = true;
    } else {
      setcode(code, "PNGERR");
    }
  }
  // A failed file write replaces the blank code, so the message tells it apart from an encoding
  // error.
  if (ok && !writefileatomic(filename, bytes.data(), bytes.size())) {
    ok = false;
    setcode(code, "UIFWRT");
  }
  if (!ok && message != nullptr && messagesize > 0) {
    char text[kMsgTextSize];
    int16_t n = 0;
    lookupmessage(code, text, &n);
    // Leaves room for the terminator: with messagesize 10, at most 9 characters are copied.
    const int len = std::min<int>(n, messagesize - 1);
    std::memcpy(message, text, static_cast<size_t>(len));
    message[len] = '\0';
  }
  return ok ? 1 : 0;
}

// The arguments select the row format: a palette with a positive count means one index byte a
// pixel, count -1 means RGB, and anything else means RGBA. Returns 1 only when both encoding and
// file writing succeed.
int writepngfile(int32_t width, int32_t height, const uint32_t* palette, int count, const uint8_t* rows,
                 const char* filename, const char* comment) {
  if (width <= 0 || height <= 0 || rows == nullptr) return 0;
  std::vector<uint8_t> bytes;
  pngwritejob* j = new pngwritejob{};
  j->out = &bytes;
  j->width = width;
  j->height = height;
  j->pixels = rows;
  j->comment = comment;
  j->depth = 8;
  if (palette != nullptr && count > 0) {
    j->colour = PNG_COLOR_TYPE_PALETTE;
    j->palettecount = std::min(count, 256);
    // Colours are packed with red in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and
    // blue 0xFF.
    for (int k = 0; k < j->palettecount; ++k)
      j->palette[k] = png_color{static_cast<png_byte>(palette[k] & 255), static_cast<png_byte>((palette[k] >> 8) & 255),
                                static_cast<png_byte>((palette[k] >> 16) & 255)};
    // Rows are padded to a multiple of four bytes: width 5 gives (40 + 31) / 32 = 2 words, so 8
    // bytes.
    j->stride = ((static_cast<int64_t>(width) * 8 + 31) / 32) * 4;
  } else if (count == -1) {
    j->colour = PNG_COLOR_TYPE_RGB;
    // The same padding for three bytes a pixel: width 5 needs 15 bytes and gives (120 + 31) / 32 =
    // 4 words, so 16 bytes.
    j->stride = ((static_cast<int64_t>(width) * 24 + 31) / 32) * 4;
  } else {
    // Rows of four bytes a pixel: the fourth is the pixel's alpha.
    j->colour = PNG_COLOR_TYPE_RGB_ALPHA;
    j->stride = static_cast<int64_t>(width) * 4;
  }
  const bool ok = pngwritejobrun(j);
  delete j;
  return ok && writefileatomic(filename, bytes.data(), bytes.size()) ? 1 : 0;
}

int writejpegfile(int32_t width, int32_t height, int quality, const uint8_t* rows, const char* filename,
                  const char* comment) {
  if (width <= 0 || height <= 0 || rows == nullptr) return 0;
  std::vector<uint8_t> bytes;
  jpegwritejob* j = new jpegwritejob{};
  j->width = width;
  j->height = height;
  j->components = 3;
  j->quality = quality;
  j->pixels = rows;
  // The caller's rows must be padded to four bytes, as for RGB in writepngfile.
  j->stride = ((static_cast<int64_t>(width) * 24 + 31) / 32) * 4;
  j->comment = comment;
  const bool ok = jpegwritejobrun(j, &bytes);
  delete j;
  return ok && writefileatomic(filename, bytes.data(), bytes.size()) ? 1 : 0;
}

// Expects unpadded rows of four bytes a pixel. A negative alpha leaves the fourth byte out of the
// file; zero and above keep it as it is, without applying the value.
int writepngrgba(int32_t width, int32_t height, int alpha, const uint8_t* pixels, const char* filename,
                 const char* comment) {
  if (width <= 0 || height <= 0 || pixels == nullptr) return 0;
  std::vector<uint8_t> bytes;
  pngwritejob* j = new pngwritejob{};
  j->out = &bytes;
  j->width = width;
  j->height = height;
  j->pixels = pixels;
  j->stride = static_cast<int64_t>(width) * 4;
  j->comment = comment;
  j->depth = 8;
  j->colour = alpha < 0 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
  j->skipalpha = alpha < 0;
  const bool ok = pngwritejobrun(j);
  delete j;
  return ok && writefileatomic(filename, bytes.data(), bytes.size()) ? 1 : 0;
}

void cmykpercenttorgb(float c, float m, float y, float k, uint8_t rgb[3]) {
  // The document's own conversion, so that a picture shows the colours its
  // calibration gives the same inks elsewhere.
  float r = 0.0f, g = 0.0f, b = 0.0f;
  cmyktorgb(c, m, y, k, &r, &g, &b);
  const float percent[3] = {r, g, b};
  // Clamped before the cast, since a value such as 256 would otherwise wrap to 0 and turn a full
  // channel dark.
  for (int ch = 0; ch < 3; ++ch) rgb[ch] = static_cast<uint8_t>(std::clamp(percenttobyte(percent[ch]), 0, 255));
}
