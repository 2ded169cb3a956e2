#include "graphics/frames.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/render.h"

static std::string frames_dir;

bool png_write(const char *path, const pixmap *p) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  std::vector<uint8_t> row(size_t(p->width) * 3);
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(p->width), uint32_t(p->height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Frames are written as fast as zlib can: the quickest level, and one
    // filter instead of trying all five on every row.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int y = 0; y < p->height; y++) {
      const uint8_t *s = pixmap_row(p, y);
      for (int x = 0; x < p->width; x++) {
        const palette_entry &e = logical_palette.entries[s[x]];
        row[3 * size_t(x)] = e.red;
        row[3 * size_t(x) + 1] = e.green;
        row[3 * size_t(x) + 2] = e.blue;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

// Each frame is written under a name of its own and renamed when whole, so
// that a frame's name never holds a part of a picture. After the first
// failure (a full disk) no more frames are written.
static void write_frame(const pixmap *buffer, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05d.png", number);
  std::string path = frames_dir + name, part = frames_dir + "/.writing.png";
  bool ok = png_write(part.c_str(), buffer) && std::rename(part.c_str(), path.c_str()) == 0;
  if (ok) return;
  int e = errno;
  unlink(part.c_str());
  std::fprintf(stderr, "orvanta: cannot write %s: %s; no more frames are written\n",
               path.c_str(), std::strerror(e ? e : EIO));
  output_failed = true;
  frame_hook = nullptr;
}

// A folder is usable when a file can be made in it.
static bool usable(const char *dir) {
  std::string probe = std::string(dir) + "/.probe-XXXXXX";
  int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool frames_to(const char *dir) {
  frames_dir = dir;
  struct stat st {};
  bool there = stat(dir, &st) == 0;
  if (!there && mkdir(dir, 0777) != 0) {
    std::fprintf(stderr, "orvanta: cannot make %s: %s\n", dir, std::strerror(errno));
    return false;
  }
  if (there && !S_ISDIR(st.st_mode)) errno = ENOTDIR;
  if ((there && !S_ISDIR(st.st_mode)) || !usable(dir)) {
    std::fprintf(stderr, "orvanta: cannot write frames into %s: %s\n", dir, std::strerror(errno));
    return false;
  }
  frame_hook = write_frame;
  return true;
}
