// The GIF recorder on giflib's encoder.
#include "graphics/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/host.h"
#include "base/memory.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"

namespace {

// A GIF delay is a 16-bit count of hundredths, so one image lasts at most 655.35 seconds.
enum { MAX_DELAY = 65535, ERROR_SIZE = 512 };

}  // namespace

struct gif_recorder {
  GifFileType *gif;        // none before the open and after a failure
  char *path;
  char error[ERROR_SIZE];  // empty while all goes well
  bool started;            // the screen's size and colours are known
  bool screen_written;     // and in the file
  int screen_w, screen_h;
  // Fixed by the first presentation; flush writes a table with an image only when the image's
  // colours differ from these.
  uint8_t global[256][3];  // the screen's colours
  uint8_t last[256][3];    // the colours of the latest image
  uint32_t first_tick;
  // Sum of the delays after rounding and clamping; taking each delay from this total keeps
  // rounding errors from adding up.
  int64_t shown;           // hundredths given to the images written
  int frames;

  // The image whose delay waits for the next presentation.
  bool pending;
  int x, y, w, h;
  uint32_t tick;
  uint8_t table[256][3];
  int transparent;          // the index of pixels that keep their colour, or -1
  uint8_t *pixels;
  size_t capacity;

  // Packed as 0xRRGGBB, screen_w to a row; the pending image already counts as drawn.
  uint32_t *screen;         // the colour of each pixel as the images so far left it
};

namespace {

void fail(gif_recorder *r, const char *why) {
  // The first reason stays and later ones are dropped. The text is formatted before the close,
  // because `why` may point to a buffer that later library calls overwrite.
  if (r->error[0]) return;
  std::snprintf(r->error, sizeof r->error, "Cannot record to %s: %s", r->path, why);
  if (r->gif) {
    int code;
    EGifCloseFile(r->gif, &code);
    r->gif = nullptr;
  }
}

// A giflib call's result; a failure stops the recording.
bool ok(gif_recorder *r, int result) {
  if (result == GIF_OK) return true;
  // Read before fail, which closes the encoder and frees the structure holding the code.
  int code = r->gif ? r->gif->Error : 0;
  bool written = code == E_GIF_ERR_WRITE_FAILED || code == E_GIF_ERR_DISK_IS_FULL;
  fail(r, written && errno ? std::strerror(errno) : GifErrorString(code));
  return false;
}

void copy_colours(uint8_t (*to)[3], const palette_entry *from) {
  for (int i = 0; i < 256; i++) {
    to[i][0] = from[i].red;
    to[i][1] = from[i].green;
    to[i][2] = from[i].blue;
  }
}

// Red ends up highest: {255, 128, 0} gives 0xFF8000.
uint32_t pack(const uint8_t *c) { return uint32_t(c[0]) << 16 | c[1] << 8 | c[2]; }

// giflib copies the colours, so the array may live on the stack; the caller frees the map.
ColorMapObject *colour_map(const uint8_t (*colours)[3]) {
  GifColorType c[256];
  for (int i = 0; i < 256; i++) c[i] = {colours[i][0], colours[i][1], colours[i][2]};
  return GifMakeMapObject(256, c);
}

// The screen descriptor and the loop, before the first image is written.
void write_screen(gif_recorder *r) {
  r->screen_written = true;
  int width = r->screen_w, height = r->screen_h;
  EGifSetGifVersion(r->gif, true);
  ColorMapObject *map = colour_map(r->global);
  bool done = ok(r, EGifPutScreenDesc(r->gif, width, height, 8, 0, map));
  GifFreeMapObject(map);
  if (!done) return;
  // Loop for ever.
  static const uint8_t loop[3] = {1, 0, 0};
  ok(r, EGifPutExtensionLeader(r->gif, APPLICATION_EXT_FUNC_CODE)) &&
      ok(r, EGifPutExtensionBlock(r->gif, 11, "NETSCAPE2.0")) &&
      ok(r, EGifPutExtensionBlock(r->gif, 3, loop)) && ok(r, EGifPutExtensionTrailer(r->gif));
}

// Hundredths from the first presentation to `tick`, rounded.
int64_t hundredths(const gif_recorder *r, uint32_t tick) {
  // The unsigned difference survives a wrap of the tick: from 4294967290 to 14 is 20 ms, which
  // gives 2.
  return (int64_t(uint32_t(tick - r->first_tick)) + 5) / 10;
}

// The pending image, shown until `tick`.
void flush(gif_recorder *r, uint32_t tick) {
  if (!r->pending) return;
  r->pending = false;
  int64_t delay = hundredths(r, tick) - r->shown;
  delay = delay < 0 ? 0 : delay > MAX_DELAY ? int64_t(MAX_DELAY) : delay;
  r->shown += delay;
  if (!r->gif) return;
  if (!r->screen_written) write_screen(r);
  if (!r->gif) return;

  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.DelayTime = int(delay);
  gcb.TransparentColor = r->transparent < 0 ? NO_TRANSPARENT_COLOR : r->transparent;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  if (!ok(r, EGifPutExtension(r->gif, GRAPHICS_EXT_FUNC_CODE, 4, ext))) return;

  bool local = std::memcmp(r->table, r->global, sizeof r->global) != 0;
  ColorMapObject *map = local ? colour_map(r->table) : nullptr;
  // giflib drops, without freeing, the copy it kept of the last image's own table.
  if (!map && r->gif->Image.ColorMap) {
    GifFreeMapObject(r->gif->Image.ColorMap);
    r->gif->Image.ColorMap = nullptr;
  }
  bool done = ok(r, EGifPutImageDesc(r->gif, r->x, r->y, r->w, r->h, false, map));
  GifFreeMapObject(map);
  for (int row = 0; done && row < r->h; row++)
    done = ok(r, EGifPutLine(r->gif, r->pixels + size_t(row) * r->w, r->w));
}

}  // namespace

gif_recorder *record_open(const char *path) {
  gif_recorder *r = alloc_zeroed<gif_recorder>();
  r->path = xstrdup(path);
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    fail(r, std::strerror(errno));
    return r;
  }
  int code = 0;
  // From here the descriptor belongs to giflib, and EGifCloseFile closes it; only a failed open
  // leaves it to be closed here.
  r->gif = EGifOpenFileHandle(fd, &code);
  if (!r->gif) {
    ::close(fd);
    fail(r, GifErrorString(code));
  }
  return r;
}

void record_frame(gif_recorder *r, const pixmap *p, const palette_entry *palette, int x, int y,
                  int w, int h, uint32_t tick) {
  if (!r->gif || !p) return;
  // The picture a recording began with gives way to a program's picture of
  // another size, as long as nothing is written.
  if (r->started && !r->screen_written && (p->width != r->screen_w || p->height != r->screen_h)) {
    r->started = r->pending = false;
    r->frames = 0;
    r->shown = 0;
    std::free(r->screen);
    r->screen = nullptr;
  }
  bool first = !r->started;
  if (first) {
    copy_colours(r->global, palette);
    std::memcpy(r->last, r->global, sizeof r->last);
    r->first_tick = tick;
    r->started = true;
    r->screen_w = p->width;
    r->screen_h = p->height;
    r->screen = static_cast<uint32_t *>(xmalloc(size_t(r->screen_w) * r->screen_h * 4));
  }
  uint8_t colours[256][3];
  copy_colours(colours, palette);
  uint32_t rgb[256];
  for (int i = 0; i < 256; i++) rgb[i] = pack(colours[i]);
  bool recolour = std::memcmp(colours, r->last, sizeof colours) != 0;
  std::memcpy(r->last, colours, sizeof colours);
  if (first || recolour) x = 0, y = 0, w = r->screen_w, h = r->screen_h;

  int right = x + w, bottom = y + h;
  int max_x = p->width < r->screen_w ? p->width : r->screen_w;
  int max_y = p->height < r->screen_h ? p->height : r->screen_h;
  x = x < 0 ? 0 : x;
  y = y < 0 ? 0 : y;
  right = right > max_x ? max_x : right;
  bottom = bottom > max_y ? max_y : bottom;
  if (right <= x || bottom <= y) return;

  // The pixels whose colour changes: their bounding box and their indexes.
  int left = right, top = bottom, end_x = x, end_y = y;
  bool used[256] = {};
  for (int j = y; j < bottom; j++) {
    const uint8_t *row = pixmap_at(p, 0, j);
    const uint32_t *seen = r->screen + size_t(j) * r->screen_w;
    for (int i = x; i < right; i++) {
      if (!first && seen[i] == rgb[row[i]]) continue;
      used[row[i]] = true;
      left = i < left ? i : left;
      end_x = i + 1 > end_x ? i + 1 : end_x;
      top = j < top ? j : top;
      end_y = j + 1;
    }
  }
  if (left >= end_x) return;   // the picture looks the same: the image before goes on

  flush(r, tick);
  if (!r->gif) return;
  r->pending = true;
  r->frames++;
  r->x = left, r->y = top, r->w = end_x - left, r->h = end_y - top;
  r->tick = tick;
  std::memcpy(r->table, colours, sizeof colours);
  size_t need = size_t(r->w) * r->h;
  if (need > r->capacity) {
    r->pixels = static_cast<uint8_t *>(xrealloc(r->pixels, need));
    r->capacity = need;
  }
  // Pixels that keep their colour become an unused index that lets the
  // image below show: long runs of it compress well.
  int keep = 0;
  while (keep < 256 && used[keep]) keep++;
  r->transparent = -1;
  for (int j = 0; j < r->h; j++) {
    const uint8_t *row = pixmap_at(p, r->x, r->y + j);
    uint32_t *seen = r->screen + size_t(r->y + j) * r->screen_w + r->x;
    uint8_t *out = r->pixels + size_t(j) * r->w;
    for (int i = 0; i < r->w; i++) {
      uint32_t c = rgb[row[i]];
      if (!first && seen[i] == c && keep < 256) {
        out[i] = uint8_t(keep);
        r->transparent = keep;
        continue;
      }
      out[i] = row[i];
      seen[i] = c;
    }
  }
}

const char *record_error(const gif_recorder *r) { return r->error[0] ? r->error : nullptr; }
const char *record_path(const gif_recorder *r) { return r->path; }
int record_frames(const gif_recorder *r) { return r->frames; }

bool record_close(gif_recorder *r, uint32_t tick, char *why, int size) {
  flush(r, tick);
  bool empty = r->gif && !r->frames;
  if (r->gif) {
    int code = 0;
    errno = 0;
    if (EGifCloseFile(r->gif, &code) != GIF_OK) {
      r->gif = nullptr;
      fail(r, code == E_GIF_ERR_CLOSE_FAILED && errno ? std::strerror(errno) : GifErrorString(code));
    }
    r->gif = nullptr;
  }
  // A GIF needs one image; without any the file would be one no viewer opens.
  if (empty && !r->error[0]) {
    ::unlink(r->path);
    std::snprintf(r->error, sizeof r->error, "Nothing was recorded (no picture was shown)");
  }
  bool done = !r->error[0];
  if (!done && why && size > 0) std::snprintf(why, size_t(size), "%s", r->error);
  std::free(r->pixels);
  std::free(r->screen);
  std::free(r->path);
  delete r;
  return done;
}

static gif_recorder *the_recording;

bool recording_start(const char *path, char *why, int size) {
  // The old file is finished before the new one is opened, even when both have the same path.
  recording_stop(nullptr, 0);
  gif_recorder *r = record_open(path);
  if (!record_error(r)) {
    the_recording = r;
    return true;
  }
  record_close(r, 0, why, size);
  return false;
}

bool recording_on() { return the_recording != nullptr; }
const char *recording_path() { return the_recording ? the_recording->path : nullptr; }

void recording_present(const pixmap *p, int x, int y, int w, int h) {
  if (!the_recording) return;
  record_frame(the_recording, p, logical_palette.entries, x, y, w, h, host_tick());
  if (!record_error(the_recording)) return;
  // The run goes on without its recording; say so once, where it is seen.
  char why[ERROR_SIZE];
  // Copies the reason out before the recorder is freed; with the_recording null, later
  // presentations return at once.
  recording_stop(why, sizeof why);
  std::fprintf(stderr, "orvanta: %s\n", why);
  show_status(why);
}

bool recording_stop(char *why, int size) {
  gif_recorder *r = the_recording;
  the_recording = nullptr;
  return !r || record_close(r, host_tick(), why, size);
}

namespace {

bool is_folder(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of `key` in user-dirs.dirs ("$HOME/..." or absolute), or "".
std::string user_dir(const char *key, const std::string &home) {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  std::string file = config && *config ? std::string(config) : home + "/.config";
  FILE *f = std::fopen((file + "/user-dirs.dirs").c_str(), "r");
  if (!f) return "";
  std::string found;
  char line[4096];
  size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    // The loop does not stop at a match, so the last usable line for the key wins.
    if (std::strncmp(line, key, n) || line[n] != '=' || line[n + 1] != '"') continue;
    char *value = line + n + 2, *end = std::strchr(value, '"');
    if (!end) continue;
    *end = 0;
    // With home /home/u, "$HOME/Videos" becomes /home/u/Videos. The check after the fifth
    // character refuses longer names such as $HOMES.
    if (!std::strncmp(value, "$HOME", 5) && (value[5] == '/' || !value[5]))
      found = home + (value + 5);
    else if (value[0] == '/')
      found = value;
  }
  std::fclose(f);
  return found;
}

// The program's file name without folder, query and extension, in letters
// that any file system takes.
std::string program_stem(const char *program) {
  std::string p = program ? program : "";
  // The query goes first, since it may hold slashes and dots: "demo/logo.app?x=a/b" ends as
  // "logo".
  p = p.substr(0, p.find_first_of("?#"));
  p = p.substr(p.find_last_of('/') + 1);
  size_t dot = p.find_last_of('.');
  // A dot in first place is no extension; such a name is replaced below.
  if (dot != std::string::npos && dot > 0) p.erase(dot);
  for (char &c : p)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  return p.empty() || p[0] == '.' ? "orvanta" : p;
}

}  // namespace

char *recording_file_name(const char *program, time_t now) {
  const char *h = std::getenv("HOME");
  std::string home = h && *h ? h : ".";
  std::string folder = user_dir("XDG_VIDEOS_DIR", home);
  if (folder.empty() || !is_folder(folder)) folder = home;
  struct tm t {};
  localtime_r(&now, &t);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &t);
  std::string base = folder + "/" + program_stem(program) + "-" + stamp;
  std::string path = base + ".gif";
  struct stat st {};
  // lstat also finds a link whose target is gone, so that name counts as taken. The second file of
  // the same second ends in -2.gif.
  for (int k = 2; lstat(path.c_str(), &st) == 0; k++) path = base + "-" + std::to_string(k) + ".gif";
  return xstrdup(path.c_str());
}
