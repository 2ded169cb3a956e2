// The GIF decoder. Problems go two ways: texts on the error stream, which
// let the program go on, and catalogue errors at level 1, which stop it.
// Broken data never leads outside the tables: codes are at most 12 bits,
// the stack is bounded and the first code after a clear must be a colour.
#include "graphics/gif.h"

#include <cstring>

#include "base/errstream.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/settings.h"
#include "graphics/image.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"

namespace {

enum { MAX_CODES = 4096, STACK_SIZE = 8192 };

struct gif_state {
  FILE *file;
  uint8_t *color_map;
  bool raw;                    // color_map stays as given: the file's own indexes
  uint8_t rgb[256][3];         // the colours of the table last read
  uint8_t global_rgb[256][3];  // the screen's table
  int global_count;
  int transparent_colour;  // of the last graphic control extension, or -1
  int disposal, user_input, delay;
  bool zero_data_block;

  // Code reader: the current data block and a bit accumulator.
  uint8_t block[256];
  int block_len, block_pos;
  uint32_t bits;
  int nbits;
  bool done;

  // LZW decoder.
  int data_size, code_size, clear_code, end_code, next_code, code_limit;
  int first_code, old_code;
  bool fresh;
  int prefix[MAX_CODES], suffix[MAX_CODES];
  int stack[STACK_SIZE];
  int sp;
};

void err(const char *text) { std::fputs(text, error_stream); }

bool read_bytes(gif_state *g, void *buf, size_t n) {
  return std::fread(buf, 1, n, g->file) == n;
}

bool read_color_map(gif_state *g, int entries) {
  for (int i = 0; i < entries; i++) {
    uint8_t rgb[3];
    if (!read_bytes(g, rgb, 3)) {
      report(MSG_ERROR, msg(4153));
      return false;
    }
    std::memcpy(g->rgb[i], rgb, 3);
    if (!g->raw) g->color_map[i] = palette_nearest(rgb[0], rgb[1], rgb[2]);
  }
  return true;
}

int gif_data_block(gif_state *g, uint8_t *buf) {
  uint8_t count;
  if (!read_bytes(g, &count, 1)) {
    report(MSG_ERROR, msg(4154));
    return -1;
  }
  g->zero_data_block = count == 0;
  if (count && !read_bytes(g, buf, count)) {
    report(MSG_ERROR, msg(4155));
    return -1;
  }
  return count;
}

// Skips data blocks up to the terminating empty one; false on a failure.
bool skip_blocks(gif_state *g) {
  uint8_t buf[256];
  int n;
  while ((n = gif_data_block(g, buf)) > 0) {
  }
  return n == 0;
}

void gif_extension(gif_state *g, int label) {
  if (label == 0xF9) {
    uint8_t buf[256] = {};
    int n = gif_data_block(g, buf);
    if (n > 0) {
      g->disposal = (buf[0] >> 2) & 7;
      g->user_input = (buf[0] >> 1) & 1;
      g->delay = buf[1] | (buf[2] << 8);
      // A block too short to hold the index names no colour.
      if ((buf[0] & 1) && n >= 4) g->transparent_colour = buf[3];
    }
  }
  skip_blocks(g);
}

int gif_get_code(gif_state *g, int size, bool reset) {
  if (reset) {
    g->bits = 0;
    g->nbits = 0;
    g->block_len = g->block_pos = 0;
    g->done = false;
    return 0;
  }
  // Blocks of any length are joined: the stream is one run of bits.
  while (g->nbits < size) {
    if (g->block_pos < g->block_len) {
      g->bits |= uint32_t(g->block[g->block_pos++]) << g->nbits;
      g->nbits += 8;
      continue;
    }
    if (g->done) {
      if (g->nbits == 0) report(MSG_ERROR, msg(4156));
      return -1;
    }
    int n = gif_data_block(g, g->block);
    if (n <= 0) {
      g->done = true;
      g->block_len = 0;
      if (n < 0) return -1;
    } else {
      g->block_len = n;
    }
    g->block_pos = 0;
  }
  int code = int(g->bits & ((1u << size) - 1));
  g->bits >>= size;
  g->nbits -= size;
  return code;
}

void reset_tables(gif_state *g) {
  g->code_size = g->data_size + 1;
  g->code_limit = 2 * g->clear_code;
  g->next_code = g->clear_code + 2;
  for (int i = 0; i < MAX_CODES; i++) {
    g->prefix[i] = 0;
    g->suffix[i] = i < g->clear_code ? i : 0;
  }
  g->sp = 0;
}

bool lzw_init(gif_state *g, int min_size) {
  if (min_size < 1 || min_size > 8) return false;  // colours beyond 256
  g->data_size = min_size;
  g->clear_code = 1 << min_size;
  g->end_code = g->clear_code + 1;
  reset_tables(g);
  gif_get_code(g, 0, true);
  g->fresh = true;
  return true;
}

// The first code of a run, after the start or a clear code: a colour.
int first_of_run(gif_state *g) {
  int code;
  do code = gif_get_code(g, g->code_size, false);
  while (code == g->clear_code);
  if (code < 0) return code;
  if (code >= g->clear_code) return -2;  // the end code, or nothing known
  g->first_code = g->old_code = code;
  return code;
}

bool push(gif_state *g, int v) {
  if (g->sp == STACK_SIZE) return false;
  g->stack[g->sp++] = v;
  return true;
}

int gif_lzw_byte(gif_state *g) {
  if (g->fresh) {
    g->fresh = false;
    return first_of_run(g);
  }
  if (g->sp > 0) return g->stack[--g->sp];
  for (;;) {
    int code = gif_get_code(g, g->code_size, false);
    if (code < 0) return code;
    if (code == g->clear_code) {
      reset_tables(g);
      return first_of_run(g);
    }
    if (code == g->end_code) {
      if (!g->zero_data_block && !skip_blocks(g)) report(MSG_ERROR, msg(4157));
      return -2;
    }
    int incoming = code;
    if (code >= g->next_code) {
      push(g, g->first_code);
      code = g->old_code;
    }
    while (code >= g->clear_code) {
      // A self-reference, or a longer loop that fills the stack.
      if (g->prefix[code] == code || !push(g, g->suffix[code])) {
        report(MSG_ERROR, msg(4158));
        return -2;
      }
      code = g->prefix[code];
    }
    g->first_code = g->suffix[code];
    if (!push(g, g->first_code)) {
      report(MSG_ERROR, msg(4158));
      return -2;
    }
    if (g->next_code < MAX_CODES) {
      g->prefix[g->next_code] = g->old_code;
      g->suffix[g->next_code] = g->first_code;
      g->next_code++;
      if (g->next_code >= g->code_limit && g->code_limit < MAX_CODES) {
        g->code_limit *= 2;
        g->code_size++;
      }
    }
    g->old_code = incoming;
    if (g->sp > 0) return g->stack[--g->sp];
  }
}

void gif_read_image(gif_state *g, picture *p, bool interlaced) {
  p->pix = pixmap_create(p->width, p->height);
  if (p->transparent != -1) p->mask = pixmap_create(p->width, p->height);
  static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  int x = 0, y = 0, pass = 0, v;
  while ((v = gif_lzw_byte(g)) >= 0) {
    uint8_t index = g->color_map[v];
    *pixmap_at(p->pix, x, y) = index;
    if (p->mask) *pixmap_at(p->mask, x, y) = index == p->transparent ? 0 : 255;
    if (++x < p->width) continue;
    x = 0;
    if (!interlaced) {
      if (++y == p->height) break;
      continue;
    }
    y += step[pass];
    // Short pictures skip the passes that hold none of their rows.
    while (y >= p->height && pass < 3) y = start[++pass];
    if (y >= p->height) break;
  }
}

// The header and the screen descriptor with its colour table; false when
// that table is cut short.
bool read_screen(gif_state *g, uint8_t *screen) {
  uint8_t buf[6] = {};
  if (!read_bytes(g, buf, 6)) err("Error: error reading magic number\n");
  if (std::memcmp(buf, "GIF", 3)) err("Error: not a GIF file\n");
  if (std::memcmp(buf + 3, "87a", 3) && std::memcmp(buf + 3, "89a", 3))
    err("Error: bad version number, not '87a' or '89a'\n");

  std::memset(screen, 0, 7);
  if (!read_bytes(g, screen, 7)) err("Error: failed to read screen descriptor\n");
  if (screen[4] & 0x80) {
    g->global_count = 2 << (screen[4] & 7);
    if (!read_color_map(g, g->global_count)) return false;
    std::memcpy(g->global_rgb, g->rgb, sizeof g->rgb);
  }
  if (screen[6]) {
    double r = (screen[6] + 15) / 64.0;
    std::fprintf(error_stream, "Warning : non-square pixels in GIF-file (%c %f)\n",
                 r < 1 ? 'x' : 'y', r < 1 ? 1 / r : r);
  }
  return true;
}

enum next_kind { NEXT_IMAGE, NEXT_TRAILER, NEXT_EOF, NEXT_BROKEN };

// Reads up to and with the next image descriptor (9 bytes into `desc`),
// taking in the extensions on the way.
next_kind next_image(gif_state *g, uint8_t *desc) {
  for (int c; (c = std::fgetc(g->file)) != EOF;) {
    if (c == ';') return NEXT_TRAILER;
    if (c == '!') {
      int label = std::fgetc(g->file);
      if (label == EOF) {
        err("Error: OF / read error on extention function code\n");
        return NEXT_BROKEN;
      }
      gif_extension(g, label);
      continue;
    }
    if (c != ',') {
      if (!setting("RedirectStderr"))
        std::fprintf(error_stream, "Warning: bogus character 0x%02x, ignoring\n", c);
      continue;
    }
    std::memset(desc, 0, 9);
    if (!read_bytes(g, desc, 9)) {
      err("Error: couldn't read left/top/width/height\n");
      return NEXT_BROKEN;
    }
    return NEXT_IMAGE;
  }
  return NEXT_EOF;
}

// The image after descriptor `desc` into `result`; false when there is none.
bool read_image(gif_state *g, const uint8_t *desc, picture *result) {
  int width = desc[4] | (desc[5] << 8), height = desc[6] | (desc[7] << 8);
  int flags = desc[8];
  if ((flags & 0x80) && !read_color_map(g, 1 << ((flags & 7) + 1))) return false;
  // Taken after a local table, whose colours the picture uses.
  int transparent = g->transparent_colour < 0 ? -1 : g->color_map[g->transparent_colour];
  int min_size = std::fgetc(g->file);
  if (min_size == EOF) {
    err("Error: EOF / read error on image data\n");
    return false;
  }
  if (!lzw_init(g, min_size)) {
    err("Error: error reading image\n");
    return false;
  }
  // An empty or oversized picture is no picture.
  if (!width || !height || !image_size_ok(width, height)) return false;
  result->width = width;
  result->height = height;
  result->transparent = transparent;
  gif_read_image(g, result, flags & 0x40);
  return true;
}

}  // namespace

void gif_read(FILE *file, uint8_t *color_map, picture *result) {
  gif_state *g = alloc_zeroed<gif_state>();
  g->file = file;
  g->color_map = color_map;
  g->transparent_colour = -1;
  result->transparent = -1;
  std::rewind(file);

  uint8_t screen[7], desc[9];
  if (!read_screen(g, screen)) {
    delete g;
    return;
  }
  switch (next_image(g, desc)) {
    case NEXT_IMAGE: read_image(g, desc, result); break;
    case NEXT_TRAILER:
      std::fprintf(error_stream, "Error: only %d image%s found in file\n", 0, "");
      break;
    case NEXT_EOF: err("Error: EOF / read error on image data\n"); break;
    case NEXT_BROKEN: break;
  }
  delete g;
}

struct gif_frames {
  gif_state *g;
  uint8_t identity[256];
};

gif_frames *gif_frames_open(FILE *file, int *width, int *height) {
  gif_frames *r = alloc_zeroed<gif_frames>();
  for (int i = 0; i < 256; i++) r->identity[i] = uint8_t(i);
  gif_state *g = r->g = alloc_zeroed<gif_state>();
  g->file = file;
  g->color_map = r->identity;
  g->raw = true;
  g->transparent_colour = -1;
  std::rewind(file);
  uint8_t screen[7];
  bool ok = read_screen(g, screen);
  *width = screen[0] | (screen[1] << 8);
  *height = screen[2] | (screen[3] << 8);
  if (!ok) {
    gif_frames_close(r);
    return nullptr;
  }
  return r;
}

bool gif_frames_next(gif_frames *r, gif_frame *f) {
  gif_state *g = r->g;
  uint8_t desc[9];
  *f = gif_frame{};
  if (next_image(g, desc) != NEXT_IMAGE) return false;
  picture p{};
  p.transparent = -1;
  bool local = desc[8] & 0x80;
  if (!read_image(g, desc, &p)) return false;
  // Past the pixels to the end of the image's data.
  while (gif_lzw_byte(g) >= 0) {
  }
  f->left = desc[0] | (desc[1] << 8);
  f->top = desc[2] | (desc[3] << 8);
  f->width = p.width;
  f->height = p.height;
  f->delay = g->delay;
  f->disposal = g->disposal;
  f->transparent = p.transparent;
  f->local = local;
  f->colours = local ? 1 << ((desc[8] & 7) + 1) : g->global_count;
  std::memcpy(f->table, local ? g->rgb : g->global_rgb, sizeof f->table);
  f->pix = p.pix;
  pixmap_free(p.mask);
  // A graphic control extension governs only the image after it.
  g->delay = g->disposal = g->user_input = 0;
  g->transparent_colour = -1;
  return true;
}

void gif_frames_close(gif_frames *r) {
  if (!r) return;
  delete r->g;
  delete r;
}
