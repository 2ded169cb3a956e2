// JPEG decoding with libjpeg's colour quantisation to an external colour
// map: the entries of the program palette. Errors come back through a long
// jump to jpeg_read, which frees what it made; nothing on that path has a
// destructor.
#include "graphics/jpeg.h"

#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

#include "graphics/image.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "base/host.h"

namespace {

struct error_mgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void error_exit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  host_message_box("JPEG Error", text);
  std::longjmp(reinterpret_cast<error_mgr *>(cinfo->err)->jump, 1);
}

int colour_count() {
  int depth = display_depth ? display_depth : (the_host() ? the_host()->display_depth() : 8);
  if (depth == 1) return 17;
  if (depth == 4) return 16;
  return 256;  // also for depths that name no table size
}

// The colour map as libjpeg wants it: one row of samples per component.
JSAMPARRAY palette_map(j_decompress_ptr cinfo, int n) {
  if (logical_palette.version == 0) palette_build();
  JSAMPARRAY map = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                               JPOOL_IMAGE, JDIMENSION(n), 3);
  for (int i = 0; i < n; i++) {
    map[0][i] = color_table[i].red;
    map[1][i] = color_table[i].green;
    map[2][i] = color_table[i].blue;
  }
  return map;
}

// When libjpeg quantised to a map of its own (four-component pictures),
// the palette index for each of its entries.
void own_map_to_palette(j_decompress_ptr cinfo, uint8_t *to_palette) {
  for (int i = 0; i < 256; i++) to_palette[i] = uint8_t(i);
  if (!cinfo->colormap || cinfo->out_color_components != 4) return;
  for (int i = 0; i < cinfo->actual_number_of_colors && i < 256; i++) {
    // Adobe's inverted CMYK: each sample is 255 minus the ink.
    int c = cinfo->colormap[0][i], m = cinfo->colormap[1][i];
    int y = cinfo->colormap[2][i], k = cinfo->colormap[3][i];
    to_palette[i] = palette_nearest(uint8_t(c * k / 255), uint8_t(m * k / 255),
                                    uint8_t(y * k / 255));
  }
}

}  // namespace

void jpeg_read(FILE *file, picture *result) {
  jpeg_decompress_struct cinfo;
  error_mgr jerr;
  // Volatile: they change between setjmp and a possible long jump.
  pixmap *volatile pix = nullptr;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = error_exit;
  result->transparent = -1;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    pixmap_free(pix);
    result->width = result->height = 0;
    result->pix = nullptr;
    return;
  }
  jpeg_create_decompress(&cinfo);
  std::rewind(file);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  if (!image_size_ok(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  // Grey pictures would otherwise be quantised to a grey map of the
  // library's own instead of the palette.
  if (cinfo.out_color_space == JCS_GRAYSCALE) cinfo.out_color_space = JCS_RGB;
  cinfo.quantize_colors = TRUE;
  int n = colour_count();
  cinfo.colormap = palette_map(&cinfo, n);
  cinfo.actual_number_of_colors = n;
  jpeg_start_decompress(&cinfo);

  uint8_t to_palette[256];
  own_map_to_palette(&cinfo, to_palette);
  int width = int(cinfo.output_width), height = int(cinfo.output_height);
  pix = pixmap_create(width, height);
  JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
      cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    int y = int(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
    uint8_t *row = pixmap_at(pix, 0, y);
    for (int x = 0; x < width; x++) row[x] = to_palette[line[0][x]];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  result->width = width;
  result->height = height;
  result->pix = pix;
}
