// The GIF recorder: files it writes are read back image by image with the
// player's own decoder, composed as a viewer composes them, and compared
// with the pictures that were presented.
#include <gif_lib.h>
#include <png.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "graphics/gif.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/record.h"
#include "support.h"

namespace {

using rgb_picture = std::vector<uint32_t>;   // 0xRRGGBB, row by row from the top

// The result runs row by row from the top, the same order as the composed screen in decode, so the
// two vectors can be compared directly. An entry with red 0x12, green 0x34 and blue 0x56 gives
// 0x123456.
rgb_picture through_palette(const pixmap *p, const palette_entry *pal) {
  rgb_picture out;
  for (int y = 0; y < p->height; y++)
    for (int x = 0; x < p->width; x++) {
      const palette_entry &e = pal[*pixmap_at(p, x, y)];
      out.push_back(uint32_t(e.red) << 16 | e.green << 8 | e.blue);
    }
  return out;
}

// Owns the pixmaps in frames and frees them on destruction. A copy would free them a second time,
// so it is passed by reference. frames and composed grow together and share their indices.
struct decoded_gif {
  int width = 0, height = 0;
  std::vector<gif_frame> frames;
  std::vector<rgb_picture> composed;   // the screen after each image
  ~decoded_gif() {
    for (gif_frame &f : frames) pixmap_free(f.pix);
  }
};

// Reads every image and composes it over the ones before (they all stay).
void decode(const std::string &path, decoded_gif &d) {
  scoped_host sh;
  FILE *in = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(in) << path;
  gif_frames *r = gif_frames_open(in, &d.width, &d.height);
  ASSERT_TRUE(r);
  // Pixels that no image has covered yet stay 0, which is black.
  rgb_picture screen(size_t(d.width) * d.height, 0);
  gif_frame f;
  while (gif_frames_next(r, &f)) {
    for (int y = 0; y < f.height; y++)
      for (int x = 0; x < f.width; x++) {
        // Held as an int because f.transparent is negative when the image has no transparent
        // index; no pixel can then match it.
        int index = *pixmap_at(f.pix, x, y);
        if (index == f.transparent) continue;   // the image below shows
        const uint8_t *c = f.table[index];
        int sx = f.left + x, sy = f.top + y;
        // An image may reach past the right or bottom of the screen. Those pixels are dropped,
        // since writing them would land in the next row or beyond the vector.
        if (sx < d.width && sy < d.height)
          screen[size_t(sy) * d.width + sx] = uint32_t(c[0]) << 16 | c[1] << 8 | c[2];
      }
    // The pixmap now belongs to d, so the loop must not free it.
    d.frames.push_back(f);
    d.composed.push_back(screen);
  }
  gif_frames_close(r);
  std::fclose(in);
  // The message is evaluated only when the check fails, and then boxes has a first element to
  // print.
  EXPECT_TRUE(sh.rec.boxes.empty()) << sh.rec.boxes[0];
}

// giflib reads the same images, places, delays and colours.
void expect_giflib_agrees(const std::string &path, const decoded_gif &d) {
  int error = 0;
  GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_TRUE(gif) << GifErrorString(error);
  // DGifSlurp loads all images with their extension blocks into SavedImages, which the loop below
  // relies on.
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, d.width);
  EXPECT_EQ(gif->SHeight, d.height);
  // Fatal on a mismatch, because the loop uses giflib's count to index d.frames.
  ASSERT_EQ(size_t(gif->ImageCount), d.frames.size());
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage &im = gif->SavedImages[i];
    const gif_frame &f = d.frames[i];
    GraphicsControlBlock gcb;
    // This fails for an image without a graphics control block, so the test also demands that
    // every image has one, even if its delay is zero.
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK) << i;
    EXPECT_EQ(gcb.DelayTime, f.delay) << i;
    EXPECT_EQ(im.ImageDesc.Left, f.left) << i;
    EXPECT_EQ(im.ImageDesc.Top, f.top) << i;
    // The sizes must agree before the pixels are compared: f.width and f.height drive the indexing
    // of RasterBits.
    ASSERT_EQ(im.ImageDesc.Width, f.width) << i;
    ASSERT_EQ(im.ImageDesc.Height, f.height) << i;
    // An image's own colour table takes precedence over the screen's table.
    const ColorMapObject *map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < f.height; y++)
      for (int x = 0; x < f.width; x++) {
        uint8_t raw = im.RasterBits[size_t(y) * f.width + x];
        // The raw indices are compared before the colours, so two different indices that happen to
        // share a colour still count as a disagreement.
        ASSERT_EQ(raw, *pixmap_at(f.pix, x, y)) << i << " at " << x << "," << y;
        const GifColorType &c = map->Colors[raw];
        ASSERT_EQ(c.Red, f.table[raw][0]);
        ASSERT_EQ(c.Green, f.table[raw][1]);
        ASSERT_EQ(c.Blue, f.table[raw][2]);
      }
  }
  DGifCloseFile(gif, &error);
}

// Clips at the right and bottom only, so x and y must not be negative. On a pixmap 8 wide, x = 5
// with w = 8 sets columns 5 to 7.
void fill(pixmap *p, int x, int y, int w, int h, uint8_t index) {
  for (int j = y; j < y + h && j < p->height; j++)
    for (int i = x; i < x + w && i < p->width; i++) *pixmap_at(p, i, j) = index;
}

// A given seed and size give the same picture every time, because the number sequence of
// std::mt19937 is fixed by the standard. Different seeds make successive pictures differ.
void noise(pixmap *p, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < p->height; y++)
    for (int x = 0; x < p->width; x++) *pixmap_at(p, x, y) = uint8_t(rng());
}

// Tests here change the global logical_palette, so it is rebuilt before each test and again
// afterwards, to keep the changes from reaching later tests.
struct RecordTest : ::testing::Test {
  temp_file out{"", ".gif"};
  void SetUp() override { palette_build(); }
  void TearDown() override { palette_build(); }
};

// One presentation: what is drawn before it, the rectangle shown, the time.
struct step {
  const char *what;
  // A negative index is tested first and covers the whole pixmap with noise, whatever fw says.
  int fx, fy, fw, fh, index;   // a filled rectangle (fw 0: none, index -1: noise)
  int palette_index;           // an entry that changes first, or -1
  // Zero does not mean black here: it puts back the entry as it was when check_steps began.
  uint32_t palette_rgb;
  int x, y, w, h;              // the presented rectangle
  uint32_t tick;
  // What the file holds for it: the image's place (iw 0: no image, -1: some
  // part of the presented rectangle), its table, and whether pixels in it
  // keep the colour below (-1: either).
  int ix, iy, iw, ih;
  bool local;
  // Steps that leave this out accept an image with or without a transparent index.
  int keeps = -1;
};

// Draws and presents `steps` on a W by H pixmap, closes at `close`, and
// checks every image the file holds against what was presented.
void check_steps(const std::string &path, int W, int H, const std::vector<step> &steps,
                 uint32_t close) {
  pixmap *p = pixmap_create(W, H);
  // Kept so that a step can undo an earlier palette change exactly.
  palette_entry first[256];
  std::memcpy(first, logical_palette.entries, sizeof first);
  gif_recorder *r = record_open(path.c_str());
  ASSERT_EQ(record_error(r), nullptr);
  // shown and imaged get one element for each image expected in the file, in file order. The
  // pointers lead into steps, which must stay unchanged until the end.
  std::vector<rgb_picture> shown;
  std::vector<const step *> imaged;
  for (const step &s : steps) {
    if (s.index < 0) noise(p, 7);
    else if (s.fw) fill(p, s.fx, s.fy, s.fw, s.fh, uint8_t(s.index));
    if (s.palette_index >= 0) {
      if (s.palette_rgb) set_palette_index(s.palette_index, int32_t(s.palette_rgb));
      else logical_palette.entries[s.palette_index] = first[s.palette_index];
    }
    // Called for steps without an image too, since the recorder itself has to decide that nothing
    // needs writing.
    record_frame(r, p, logical_palette.entries, s.x, s.y, s.w, s.h, s.tick);
    // Both a positive iw and -1 count as an image.
    if (s.iw) {
      // The whole pixmap is kept, not just the presented rectangle. A step that expects an image
      // must therefore leave nothing drawn but unpresented, or the comparison with the composed
      // screen fails.
      shown.push_back(through_palette(p, logical_palette.entries));
      imaged.push_back(&s);
    }
  }
  // Asked before the close, so the count has to include an image the recorder may still be holding
  // back.
  EXPECT_EQ(record_frames(r), int(imaged.size()));
  ASSERT_TRUE(record_close(r, close, nullptr, 0));
  pixmap_free(p);

  decoded_gif d;
  // A fatal failure inside decode returns only from decode. The size checks that follow stop this
  // function before it indexes missing frames.
  decode(path, d);
  ASSERT_EQ(d.width, W);
  ASSERT_EQ(d.height, H);
  ASSERT_EQ(d.frames.size(), imaged.size());
  for (size_t i = 0; i < imaged.size(); i++) {
    const step &s = *imaged[i];
    const gif_frame &f = d.frames[i];
    // With iw -1 the place depends on where the noise put certain pixels, so it is not compared.
    if (s.iw > 0) {
      EXPECT_EQ(f.left, s.ix) << s.what;
      EXPECT_EQ(f.top, s.iy) << s.what;
      EXPECT_EQ(f.width, s.iw) << s.what;
      EXPECT_EQ(f.height, s.ih) << s.what;
    }
    if (s.keeps >= 0) {
      EXPECT_EQ(f.transparent >= 0, s.keeps == 1) << s.what;
    }
    EXPECT_EQ(f.local, s.local) << s.what;
    EXPECT_EQ(f.disposal, 1) << s.what;   // left in place
    // An image lasts until the next step that has an image, not the next step. In the first test
    // the image at 120 is followed by empty steps at 130 and 131 and an image at 200, so its delay
    // is 80 / 10 = 8.
    uint32_t next = i + 1 < imaged.size() ? imaged[i + 1]->tick : close;
    EXPECT_EQ(f.delay, int(next - s.tick) / 10) << s.what;
    // Compared inside EXPECT_TRUE so that a failure prints the step's name instead of two whole
    // pictures.
    EXPECT_TRUE(d.composed[i] == shown[i]) << s.what;
  }
  expect_giflib_agrees(path, d);
}

TEST_F(RecordTest, ComposedImagesAreThePresentedPictures) {
  const int W = 96, H = 64;
  // Places are clipped to the 96 by 64 screen. The rectangle at 80, 50 of 40 by 40 keeps 96 - 80 =
  // 16 columns and 64 - 50 = 14 rows; the one at -10, -10 of 15 by 16 keeps 5 by 6. An own table
  // is expected as long as entry 77 differs from its first colour.
  const std::vector<step> steps = {
      {"first: always the whole screen", 10, 10, 20, 20, 40, -1, 0, 10, 10, 20, 20, 0,
       0, 0, W, H, false},
      {"a rectangle", 50, 5, 30, 12, 200, -1, 0, 50, 5, 30, 12, 40, 50, 5, 30, 12, false},
      {"beyond the right and bottom edges", 80, 50, 16, 14, 13, -1, 0, 80, 50, 40, 40, 80,
       80, 50, 16, 14, false},
      {"before the left and top edges", 0, 0, 5, 6, 14, -1, 0, -10, -10, 15, 16, 120,
       0, 0, 5, 6, false},
      {"empty: no image", 0, 0, 0, 0, 0, -1, 0, 20, 20, 0, 9, 130, 0, 0, 0, 0, false},
      {"outside: no image", 0, 0, 0, 0, 0, -1, 0, W + 1, 0, 9, 9, 131, 0, 0, 0, 0, false},
      {"noise over everything", 0, 0, W, H, -1, -1, 0, 0, 0, W, H, 200, 0, 0, -1, 0, false},
      {"a palette change: every pixel of the entry, own table", 3, 3, 4, 4, 77, 77, 0x123456,
       3, 3, 4, 4, 240, 0, 0, -1, 0, true},
      {"the changed palette stays: own table", 60, 30, 8, 8, 77, -1, 0, 60, 30, 8, 8, 250,
       0, 0, -1, 0, true},
      {"back to the first palette", 1, 60, 2, 2, 5, 77, 0, 1, 60, 2, 2, 300,
       0, 0, -1, 0, false},
  };
  check_steps(out.path, W, H, steps, 330);
}

TEST_F(RecordTest, OnlyTheColoursThatChangeAreWritten) {
  const int W = 40, H = 30;
  // The far pixels are (2, 2) and (30, 20), the second drawn at tick 60 but not shown until 80.
  // The box around both is 30 - 2 + 1 = 29 by 20 - 2 + 1 = 19. In the last step the recoloured box
  // is written although the presented rectangle is a single pixel elsewhere.
  const std::vector<step> steps = {
      {"first", 0, 0, 0, 0, 0, -1, 0, 0, 0, W, H, 0, 0, 0, W, H, false, 0},
      {"a box in a whole-screen presentation", 10, 10, 4, 4, 100, -1, 0, 0, 0, W, H, 20,
       10, 10, 4, 4, false, 0},
      {"no change: no image", 0, 0, 0, 0, 0, -1, 0, 0, 0, W, H, 50, 0, 0, 0, 0, false},
      {"drawn, not yet presented", 30, 20, 1, 1, 101, -1, 0, 0, 0, 0, 0, 60, 0, 0, 0, 0, false},
      {"two far pixels: what lies between keeps its colour", 2, 2, 1, 1, 101, -1, 0,
       0, 0, W, H, 80, 2, 2, 29, 19, false, 1},
      {"an entry no pixel uses changes: no image", 0, 0, 0, 0, 0, 150, 0x010203,
       0, 0, 1, 1, 100, 0, 0, 0, 0, false},
      {"an entry in use changes: its pixels, own table", 0, 0, 0, 0, 0, 100, 0x0a0b0c,
       0, 0, 1, 1, 120, 10, 10, 4, 4, true, 0},
  };
  check_steps(out.path, W, H, steps, 150);
}

TEST_F(RecordTest, TheScreenTableIsTheProgramPaletteAndTheAnimationLoops) {
  // Changed before the recorder opens, so the file's table must hold the current palette and not
  // the one palette_build makes.
  set_palette_index(3, 0xfedcba);
  pixmap *p = pixmap_create(4, 4);
  gif_recorder *r = record_open(out.path.c_str());
  record_frame(r, p, logical_palette.entries, 0, 0, 4, 4, 0);
  ASSERT_TRUE(record_close(r, 10, nullptr, 0));
  pixmap_free(p);
  decoded_gif d;
  decode(out.path, d);
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.frames[0].colours, 256);
  for (int i = 0; i < 256; i++) {
    const palette_entry &e = logical_palette.entries[i];
    EXPECT_EQ(d.frames[0].table[i][0], e.red) << i;
    EXPECT_EQ(d.frames[0].table[i][1], e.green) << i;
    EXPECT_EQ(d.frames[0].table[i][2], e.blue) << i;
  }
  // The search string below is given a length of 16, 11 letters and 5 bytes, because its zero
  // bytes would otherwise end it early. The loop count in it is 0, which means without end.
  std::string data = slurp(out.path);
  EXPECT_EQ(data.substr(0, 6), "GIF89a");
  // The application extension that asks viewers to loop for ever.
  EXPECT_NE(data.find(std::string("NETSCAPE2.0\x03\x01\x00\x00\x00", 16)), std::string::npos);
}

TEST_F(RecordTest, DelaysAreProgramTimeInHundredths) {
  struct {
    const char *what;
    std::vector<uint32_t> ticks;   // presentations, then the close
    // Times are rounded from the start of the recording and the delays are their differences.
    // Ticks 15, 29 and 45 after the start round to 2, 3 and 5 hundredths, giving 2, 1, 2. After
    // the long pause 70000 is cut to 65535, the most 16 bits hold, and the next delay is 70100 -
    // 65535 = 4565.
    std::vector<int> delays;
  } cases[] = {
      {"rounded without drift", {1000, 1015, 1029, 1045, 1045, 2045, 2100}, {2, 1, 2, 0, 100, 5}},
      {"across the wrap of the tick", {0xfffffff0u, 0x10, 0x20}, {3, 2}},
      {"a long pause is the longest delay, then time catches up",
       {0, 700000, 701000}, {65535, 4565}},
      {"a single image lasts until the close", {500, 500}, {0}},
  };
  pixmap *p = pixmap_create(8, 8);
  for (auto &c : cases) {
    gif_recorder *r = record_open(out.path.c_str());
    // The last tick is the close, so it gets no presentation.
    for (size_t i = 0; i + 1 < c.ticks.size(); i++) {
      // A new index each time makes every presentation change pixels; an unchanged picture would
      // add no image and shift the delays.
      fill(p, 0, 0, 8, 8, uint8_t(i + 20));
      record_frame(r, p, logical_palette.entries, 0, 0, 8, 8, c.ticks[i]);
    }
    ASSERT_TRUE(record_close(r, c.ticks.back(), nullptr, 0)) << c.what;
    decoded_gif d;
    decode(out.path, d);
    std::vector<int> got;
    for (const gif_frame &f : d.frames) got.push_back(f.delay);
    EXPECT_EQ(got, c.delays) << c.what;
  }
  pixmap_free(p);
}

TEST_F(RecordTest, AFileThatCannotBeWrittenIsNamedWithTheReason) {
  struct {
    const char *what;
    std::string path;
    // The large noisy picture is meant to reach the device during recording, the small one not
    // before the close. /dev/full can be opened, but writes to it fail.
    int side;       // of the presented pictures
    bool at_open;   // the reason is known before any picture
    const char *reason;
  } cases[] = {
      {"missing folder", "/nonexistent-folder/run.gif", 8, true, "No such file or directory"},
      {"a folder", "/tmp", 8, true, "Is a directory"},
      {"full device, while recording", "/dev/full", 200, false, "No space left on device"},
      {"full device, at the close", "/dev/full", 4, false, "No space left on device"},
  };
  for (auto &c : cases) {
    pixmap *p = pixmap_create(c.side, c.side);
    noise(p, 3);
    gif_recorder *r = record_open(c.path.c_str());
    EXPECT_EQ(record_error(r) != nullptr, c.at_open) << c.what;
    // Presentations go on even when opening has failed, so record_frame must accept a recorder
    // that already holds an error, and the first reason must survive until the close.
    for (int i = 0; i < 3; i++)
      record_frame(r, p, logical_palette.entries, 0, 0, c.side, c.side, uint32_t(i * 100));
    char why[600] = "";
    EXPECT_FALSE(record_close(r, 400, why, sizeof why)) << c.what;
    EXPECT_EQ(std::string(why), "Cannot record to " + c.path + ": " + c.reason) << c.what;
    pixmap_free(p);
  }
}

// A GIF holds at least one image: a run that presented nothing leaves no
// file, and says so.
TEST_F(RecordTest, ANoPresentationRunLeavesNoFile) {
  gif_recorder *r = record_open(out.path.c_str());
  char why[600] = "";
  EXPECT_FALSE(record_close(r, 100, why, sizeof why));
  EXPECT_STREQ(why, "Nothing was recorded (no picture was shown)");
  // Whatever was at the path before the close must be gone as well, not left as an empty file.
  EXPECT_NE(access(out.path.c_str(), F_OK), 0);
}

// The first image, not yet written, gives way to a presentation of another
// size; once a second image has come the screen stays.
TEST_F(RecordTest, TheFirstImageGivesWayToAnotherSize) {
  pixmap *screen = pixmap_create(64, 40), *program = pixmap_create(20, 10);
  noise(screen, 1);
  noise(program, 2);
  gif_recorder *r = record_open(out.path.c_str());
  record_frame(r, screen, logical_palette.entries, 0, 0, 64, 40, 0);
  record_frame(r, program, logical_palette.entries, 0, 0, 20, 10, 50);
  // Without new noise the picture would equal the one before it and bring no second image.
  noise(program, 3);
  record_frame(r, program, logical_palette.entries, 0, 0, 20, 10, 100);
  record_frame(r, screen, logical_palette.entries, 0, 0, 64, 40, 150);   // clipped to 20 by 10
  ASSERT_TRUE(record_close(r, 200, nullptr, 0));
  decoded_gif d;
  decode(out.path, d);
  EXPECT_EQ(d.width, 20);
  EXPECT_EQ(d.height, 10);
  ASSERT_EQ(d.frames.size(), 3u);
  // Counted from the presentation at 50 to the one at 100. The replaced first image leaves no time
  // behind.
  EXPECT_EQ(d.frames[0].delay, 5);
  pixmap_free(screen);
  pixmap_free(program);
}

// A recording cut short anywhere reads as the images before the cut.
TEST_F(RecordTest, TruncatedRecordingsReadUpToTheCut) {
  pixmap *p = pixmap_create(40, 30);
  gif_recorder *r = record_open(out.path.c_str());
  for (int i = 0; i < 4; i++) {
    noise(p, unsigned(i));
    record_frame(r, p, logical_palette.entries, i * 5, i * 3, 20, 15, uint32_t(i * 50));
  }
  ASSERT_TRUE(record_close(r, 250, nullptr, 0));
  pixmap_free(p);
  std::string data = slurp(out.path);
  size_t previous = 0;
  // The cut moves on by 7 bytes and is limited to the file's size, so the last round reads the
  // whole file whatever its length. For 100 bytes the cuts end with 98 and 100.
  for (size_t step = 0;; step += 7) {
    size_t cut = std::min(step, data.size());
    temp_file part(data.substr(0, cut), ".gif");
    testing::internal::CaptureStderr();
    scoped_host sh;
    FILE *in = std::fopen(part.path.c_str(), "rb");
    int w, h;
    // A cut within the header can give a null reader. w and h are then not to be used, the loop is
    // skipped, and gif_frames_close is still called with null.
    gif_frames *fr = gif_frames_open(in, &w, &h);
    size_t n = 0;
    gif_frame f;
    while (fr && gif_frames_next(fr, &f)) {
      pixmap_free(f.pix);
      n++;
    }
    gif_frames_close(fr);
    std::fclose(in);
    testing::internal::GetCapturedStderr();
    // run_state is global, so it is reset to keep one cut's outcome from affecting the next.
    run_state = 0;
    // A longer piece of the file may never yield fewer images than a shorter one.
    EXPECT_GE(n, previous) << "cut at " << cut;
    EXPECT_LE(n, 4u) << "cut at " << cut;
    previous = n;
    if (cut == data.size()) break;
  }
  EXPECT_EQ(previous, 4u);   // the whole file holds every image
}

}  // namespace

namespace {

// Sets an environment variable for the life of the object. had tells a variable that was unset
// from one that was empty, so the destructor can restore either state.
struct scoped_env {
  std::string name;
  std::string saved;
  bool had;
  scoped_env(const char *n, const std::string &value) : name(n) {
    const char *v = std::getenv(n);
    had = v != nullptr;
    // Copied before setenv, which may invalidate the string getenv returned.
    if (had) saved = v;
    setenv(n, value.c_str(), 1);
  }
  ~scoped_env() {
    if (had) setenv(name.c_str(), saved.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

// Makes the last folder of the path only, so its parent must exist. An existing folder is no
// error, as the result of mkdir is ignored.
std::string make_folder(const std::string &path) {
  mkdir(path.c_str(), 0777);
  return path;
}

TEST(RecordingFileName, TheVideosFolderElseHomeNamedAfterProgramAndTime) {
  // A writable array, because mkdtemp puts the final name into it.
  char tmpl[] = "/tmp/orvanta-record-XXXXXX";
  std::string home = mkdtemp(tmpl);
  std::string config = make_folder(home + "/config");
  scoped_env h("HOME", home), c("XDG_CONFIG_HOME", config), tz("TZ", "UTC");
  // Makes the C library read the new TZ, so that local time is UTC and the expected names hold on
  // every machine.
  tzset();
  const time_t now = 1798115405;   // 2026-12-24 12:30:05 UTC
  struct {
    const char *what;
    std::string user_dirs;   // empty: no user-dirs.dirs
    const char *videos;      // a folder to make under home, or NULL
    const char *program;
    std::string want;
  } cases[] = {
      {"videos folder below home", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "Filme", "/a/b/logo.oxa",
       home + "/Filme/logo-2026-12-24-12-30-05.gif"},
      {"an absolute videos folder, among other keys",
       "# comment\nXDG_MUSIC_DIR=\"$HOME/m\"\nXDG_VIDEOS_DIR=\"" + home + "/abs\"\n", "abs",
       "game.oxa", home + "/abs/game-2026-12-24-12-30-05.gif"},
      {"the named folder is missing", "XDG_VIDEOS_DIR=\"$HOME/Gone\"\n", nullptr, "logo.oxa",
       home + "/logo-2026-12-24-12-30-05.gif"},
      {"no user-dirs.dirs", "", nullptr, "logo.oxa", home + "/logo-2026-12-24-12-30-05.gif"},
      {"a URL with a query", "", nullptr, "http://host/x/space menu.oxa?v=2",
       home + "/space_menu-2026-12-24-12-30-05.gif"},
      {"no program", "", nullptr, nullptr, home + "/orvanta-2026-12-24-12-30-05.gif"},
  };
  for (auto &k : cases) {
    std::string dirs = config + "/user-dirs.dirs";
    // Removes the file of the case before, so that a case with empty user_dirs really runs without
    // one.
    unlink(dirs.c_str());
    if (!k.user_dirs.empty()) {
      FILE *f = std::fopen(dirs.c_str(), "w");
      std::fputs(k.user_dirs.c_str(), f);
      std::fclose(f);
    }
    if (k.videos) make_folder(home + "/" + k.videos);
    // Choosing a name must not create the file: several cases expect the same name in the home
    // folder, and a leftover file would turn the later ones into "-2". The caller frees the
    // result.
    char *got = recording_file_name(k.program, now);
    EXPECT_EQ(std::string(got), k.want) << k.what;
    std::free(got);
  }
  // A second recording in the same second gets a file of its own.
  std::string first = home + "/logo-2026-12-24-12-30-05.gif";
  // An empty file is enough to take the name. The last case left no user-dirs.dirs, so the home
  // folder is still the one used.
  FILE *f = std::fopen(first.c_str(), "w");
  std::fclose(f);
  char *got = recording_file_name("logo.oxa", now);
  EXPECT_EQ(std::string(got), home + "/logo-2026-12-24-12-30-05-2.gif");
  std::free(got);
  std::string cleanup = "rm -rf '" + home + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace

namespace {

struct RunRecording : ::testing::Test {
  temp_file out{"", ".gif"};
  void SetUp() override { palette_build(); }
};

TEST_F(RunRecording, PresentationsAtProgramTimeUntilTheStop) {
  scoped_host sh;
  char why[600] = "";
  // The recording takes its ticks from this clock: 1000 to 1250 gives a delay of 25, and 1250 to
  // the stop at 1600 gives 35.
  sh.rec.now = 1000;
  ASSERT_TRUE(recording_start(out.path.c_str(), why, sizeof why)) << why;
  EXPECT_TRUE(recording_on());
  pixmap *p = pixmap_create(30, 20);
  recording_present(p, 0, 0, 30, 20);
  sh.rec.now = 1250;
  fill(p, 5, 5, 3, 3, 100);
  recording_present(p, 5, 5, 3, 3);
  sh.rec.now = 1600;
  EXPECT_TRUE(recording_stop(why, sizeof why)) << why;
  EXPECT_FALSE(recording_on());
  // Must be harmless without a recording; the two images counted below show that it added none.
  recording_present(p, 0, 0, 30, 20);   // nothing is recording
  pixmap_free(p);
  decoded_gif d;
  decode(out.path, d);
  ASSERT_EQ(d.frames.size(), 2u);
  EXPECT_EQ(d.frames[0].delay, 25);
  EXPECT_EQ(d.frames[1].delay, 35);
  EXPECT_TRUE(recording_stop(why, sizeof why));   // none going on
}

TEST_F(RunRecording, AFailedWriteEndsTheRecordingAndSaysSoOnce) {
  scoped_host sh;
  char why[600] = "";
  ASSERT_TRUE(recording_start("/dev/full", why, sizeof why));
  pixmap *p = pixmap_create(200, 200);
  testing::internal::CaptureStderr();
  // Presentations continue past the failure, so the exact comparisons below would catch a message
  // repeated by a later one.
  for (int i = 0; i < 5; i++) {
    noise(p, unsigned(i));
    sh.rec.now += 100;
    recording_present(p, 0, 0, 200, 200);
  }
  std::string err = testing::internal::GetCapturedStderr();
  pixmap_free(p);
  const std::string text = "Cannot record to /dev/full: No space left on device";
  EXPECT_EQ(err, "orvanta: " + text + "\n");
  EXPECT_EQ(sh.rec.statuses, std::vector<std::string>{text});
  EXPECT_FALSE(recording_on());
}

TEST_F(RunRecording, TheRunDoesNotStartWhenTheFileCannotBeMade) {
  // The program itself is valid, which leaves the recording path as the reason for exit code 2.
  temp_file program("int x;\nmain() { x = 1; }\n");
  run_result r = run_player({"--headless", "--record", "/nonexistent-folder/r.gif", program.path});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "orvanta: Cannot record to /nonexistent-folder/r.gif: No such file or directory\n");
}

}  // namespace

namespace {

// An RGB PNG as written by --frames.
bool png_read_rgb(const std::string &path, int *w, int *h, rgb_picture *out) {
  // libpng's simplified interface wants the structure zeroed and the version set before the first
  // call.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // Set between the two reading calls: it makes libpng convert to three bytes a pixel, and
  // PNG_IMAGE_SIZE below depends on it.
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means rows packed without padding, so the pixels can be read as one run of
  // triples.
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return false;
  *w = int(img.width);
  *h = int(img.height);
  out->clear();
  for (size_t i = 0; i + 2 < px.size(); i += 3)
    out->push_back(uint32_t(px[i]) << 16 | px[i + 1] << 8 | px[i + 2]);
  return true;
}

// A scripted run: a moving box, pauses of known program time, a colour
// change of the background's palette entry.
const char scripted_run[] = R"(int x = 4;
int c = 0xFF0000;
main() {
  resizeWindow(64, 40);
  box points = ((0, 0), (64, 40)), color = 0xFFFFFF, fill = 1;
  box points = ((x, 8), (x + 10, 18)), color = c, fill = 1;
  output;
  wait(100);
  x = 20;
  output;
  wait(250);
  x = 40;
  c = 0x0000FF;
  output;
  wait(30);
  setPaletteIndex(255, 0xFFFF00);
  x = 44;
  output;
  wait(70);
}
)";

TEST(RecordedRun, ImageByImageTheFramesOfTheSameRun) {
  char tmpl[] = "/tmp/orvanta-recorded-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string prog = dir + "/run.oxa", gif = dir + "/run.gif", frames = dir + "/frames";
  FILE *f = std::fopen(prog.c_str(), "w");
  std::fputs(scripted_run, f);
  std::fclose(f);
  // Both outputs come from one run, so the PNG frames and the GIF images show the same
  // presentations. With virtual time the delays can be compared exactly.
  run_result r = run_player({"--headless", "--virtual-time", "--frames", frames, "--record", gif, prog});
  ASSERT_EQ(r.code, 0) << r.err;
  decoded_gif d;
  decode(gif, d);
  // The first output presents the static picture, then the moving box.
  ASSERT_EQ(d.frames.size(), 5u);
  for (size_t i = 0; i < d.frames.size(); i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05zu.png", i);
    int w = 0, h = 0;
    rgb_picture png;
    ASSERT_TRUE(png_read_rgb(frames + name, &w, &h, &png)) << name;
    ASSERT_EQ(w, d.width) << name;
    ASSERT_EQ(h, d.height) << name;
    EXPECT_TRUE(d.composed[i] == png) << name;
  }
  std::vector<int> delays;
  for (const gif_frame &g : d.frames) delays.push_back(g.delay);
  // The static picture and the first box share a tick, hence 0. The rest are the script's waits of
  // 100, 250, 30 and 70 in hundredths.
  EXPECT_EQ(delays, (std::vector<int>{0, 10, 25, 3, 7}));
  EXPECT_FALSE(d.frames[3].local);
  // setPaletteIndex comes before the last output, so only that image needs its own table.
  EXPECT_TRUE(d.frames[4].local);
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05zu.png", d.frames.size());
  // The name is one past the last image. slurp is expected to give an empty string for it, so
  // content here would mean a presentation the GIF lacks.
  EXPECT_EQ(slurp(frames + name), "") << "a presentation more than images";
  std::string cleanup = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
