// The GIF decoder against giflib on generated files, and its messages on
// broken ones. The files come from a small encoder here, which controls what
// giflib's encoder does not: code sizes, sub-block lengths, a table that
// stays full before its clear code, stray bytes.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "driver/driver.h"
#include "graphics/gif.h"
#include "graphics/image.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "support.h"

namespace {

using bytes = std::string;

struct rgb {
  uint8_t r, g, b;
};

// 253 colours of the palette whose nearest index is their own index.
int distinct_index(int i) {
  // Built on the first call and kept. It holds 224 indexes from 1 to 225 without 10, then 28 from
  // 227 to 254, so argument 8 gives 9 and argument 9 gives 11.
  static std::vector<int> order = [] {
    std::vector<int> v;
    for (int k = 1; k < 226; k++)
      if (k != 10) v.push_back(k);  // 10 is black, as 0 is
    for (int k = 227; k < 255; k++) v.push_back(k);
    return v;
  }();
  // The remainder lets a 256-colour table be filled: from argument 252 on, the indexes start again
  // at 1, so its last four colours repeat its first four.
  return order[i % order.size()];
}

// Takes its colours from logical_palette, which must be built first. A different `shift` gives a
// table of the same size with other colours.
std::vector<rgb> table(int n, int shift = 0) {
  std::vector<rgb> t;
  for (int i = 0; i < n; i++) {
    const palette_entry &e = logical_palette.entries[distinct_index(i + shift)];
    t.push_back({e.red, e.green, e.blue});
  }
  return t;
}

// Packs codes into bytes, lowest bit first, as GIF wants them. Putting 4, 1 and 5 at 3 bits each
// gives 4 + 8 + 320 = 332: byte 0x4c goes out and one bit, 1, waits in `acc`. At most 7 bits wait
// between calls, so a 12-bit code fits easily.
struct bit_writer {
  bytes out;
  uint32_t acc = 0;
  int n = 0;
  void put(int code, int size) {
    acc |= uint32_t(code) << n;
    n += size;
    while (n >= 8) {
      out += char(acc & 0xff);
      acc >>= 8;
      n -= 8;
    }
  }
  // Pads the last byte with zero bits. When the codes ended on a byte boundary nothing is added.
  void flush() {
    if (n) out += char(acc & 0xff);
    acc = n = 0;
  }
};

// Adds up over all calls of lzw, so a test that reads it sets it to 0 just before the encoding it
// means to measure.
int full_clears;  // clear codes written because the table was full

// LZW with the code sizes a reader sees; `defer` codes are written with a
// full table before the clear code that empties it.
bytes lzw(const std::vector<uint8_t> &px, int m, int defer) {
  // Two tables are tracked. `dict` and `enc_next` are the encoder's own strings; `dnext`, `dlimit`
  // and `dsize` follow the table of a reader, which lags behind because it completes an entry one
  // code later. The reader's count decides the width of each code. `px` must not be empty.
  bit_writer bw;
  const int clear = 1 << m, eoi = clear + 1;
  int dnext = 0, dlimit = 0, dsize = 0, emitted = 0;
  auto dreset = [&] {
    dnext = clear + 2;
    dlimit = 2 * clear;
    dsize = m + 1;
    emitted = 0;
  };
  auto emit = [&](int code) {
    // The first code after a clear adds no entry for a reader and the second adds one, so growth
    // is counted from the third. With m = 2, dnext starts at 6 and dlimit at 8: three codes take 3
    // bits, and the fourth finds dnext at 8 and takes 4. The width stays at 12 once dlimit is
    // 4096.
    if (emitted >= 2 && dnext < 4096 && ++dnext >= dlimit && dlimit < 4096) {
      dlimit *= 2;
      dsize++;
    }
    bw.put(code, dsize);
    emitted++;
  };
  std::map<int, int> dict;
  int enc_next = clear + 2, full = 0;
  dreset();
  emit(clear);
  // Emitting the clear code counted it in `emitted`. Without this second reset the width would
  // grow one code too early.
  dreset();
  int cur = px[0];
  for (size_t i = 1; i < px.size(); i++) {
    // Codes stay below 4096 and pixels below 256, so each pair of string and next pixel has a key
    // of its own.
    int key = cur * 256 + px[i];
    auto it = dict.find(key);
    if (it != dict.end()) {
      cur = it->second;
      continue;
    }
    emit(cur);
    if (enc_next < 4096) {
      // The longest known string has been written; that string plus the new pixel becomes the next
      // entry.
      dict[key] = enc_next++;
    } else if (++full > defer) {
      // Once the table is full, strings are still matched but none are added. With `defer` 0 the
      // first code written in that state is followed by the clear; with 700 it is the 701st.
      full_clears++;
      // The clear code must go out before the reset, since a reader still expects it at the old,
      // wide size.
      emit(clear);
      dreset();
      dict.clear();
      enc_next = clear + 2;
      full = 0;
    }
    // The pixel that broke the match is not covered by the code just written, so it starts the
    // next string, also after a clear.
    cur = px[i];
  }
  // The string still being matched at the end of the pixels has not been written yet.
  emit(cur);
  emit(eoi);
  bw.flush();
  return bw.out;
}

// What encode is to write. The defaults describe a plain 16 by 16 image, but the caller must
// supply a colour table and w * h pixels whose values lie inside that table.
struct gif_file {
  int screen_w = 0, screen_h = 0;  // 0: the image's size
  std::vector<rgb> global, local;
  int m = 0;                       // 0: from the colour table size
  int w = 16, h = 16;
  bool interlaced = false;
  // A negative value leaves out the graphic control extension altogether.
  int transparent = -1;
  bool stray = false;
  // Data bytes per sub-block, from 1 to 255: the length is stored in one byte, and 0 would keep
  // encode's loop from advancing.
  int block = 255;
  int defer = 0;
  std::vector<uint8_t> pixels;     // top row first
};

// Low byte first, as GIF stores its 16-bit numbers: 300 becomes 44, 1.
void put16(bytes &s, int v) {
  s += char(v & 0xff);
  s += char(v >> 8);
}

// The size field of a colour table: the smallest b for which 2 << b holds n colours. 16 colours
// give 3, 5 give 2 (room for 8), and 2 or fewer give 0.
int size_bits(size_t n) {
  int b = 0;
  while ((2u << b) < n) b++;
  return b;
}

// The format knows only power-of-two tables, so the rest is filled with black: 5 colours are
// written as 8.
void put_table(bytes &s, const std::vector<rgb> &t) {
  size_t n = 2u << size_bits(t.size());
  for (size_t i = 0; i < n; i++) {
    rgb c = i < t.size() ? t[i] : rgb{0, 0, 0};
    s += char(c.r);
    s += char(c.g);
    s += char(c.b);
  }
}

// The order in which rows are stored. Interlacing makes four passes; 10 rows come as 0, 8, 4, 2,
// 6, 1, 3, 5, 7, 9. In a low image some passes are empty: a single row is all in the first.
std::vector<int> row_order(int h, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < h; y++) rows.push_back(y);
    return rows;
  }
  static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; p++)
    for (int y = start[p]; y < h; y += step[p]) rows.push_back(y);
  return rows;
}

bytes encode(const gif_file &g) {
  bytes s = "GIF89a";
  put16(s, g.screen_w ? g.screen_w : g.w);
  put16(s, g.screen_h ? g.screen_h : g.h);
  // 0x80 announces a global table and the low three bits give its size.
  s += char(g.global.empty() ? 0 : 0x80 | 0x70 | size_bits(g.global.size()));
  s += char(0);
  s += char(0);
  if (!g.global.empty()) put_table(s, g.global);
  // The length is given because the literal holds zero bytes. The block has 4 data bytes: flag 1
  // for transparency, a delay of two zero bytes and the colour index; a zero ends it.
  if (g.transparent >= 0) s += bytes("\x21\xf9\x04\x01\x00\x00", 6) + char(g.transparent) + '\0';
  if (g.stray) s += '\x07';
  s += ',';
  put16(s, 0);
  put16(s, 0);
  put16(s, g.w);
  put16(s, g.h);
  int flags = g.interlaced ? 0x40 : 0;
  if (!g.local.empty()) flags |= 0x80 | size_bits(g.local.size());
  s += char(flags);
  if (!g.local.empty()) put_table(s, g.local);
  // The count is rounded up to the table's written size, and a local table takes precedence over
  // the global one.
  int colours = 2 << size_bits((g.local.empty() ? g.global : g.local).size());
  // Bits per pixel, but at least 2, the smallest code size GIF allows: 4 colours give 2, 16 give
  // 4.
  int m = g.m ? g.m : std::max(2, size_bits(colours) + 1);
  s += char(m);
  std::vector<uint8_t> px;
  // `pixels` is top row first; the rows are compressed in file order, which differs when
  // interlaced.
  for (int y : row_order(g.h, g.interlaced))
    for (int x = 0; x < g.w; x++) px.push_back(g.pixels[size_t(y) * g.w + x]);
  bytes data = lzw(px, m, g.defer);
  for (size_t i = 0; i < data.size(); i += g.block) {
    size_t n = std::min(data.size() - i, size_t(g.block));
    s += char(n);
    s += data.substr(i, n);
  }
  s += '\0';
  s += ';';
  return s;
}

// The fixed seed makes the same pixels on every run, so a failure can be repeated.
std::vector<uint8_t> random_pixels(int n, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  // Runs make long strings as well as short ones.
  for (int i = 0; i < n; i++) v[i] = (i && rng() % 3 == 0) ? v[i - 1] : uint8_t(rng() % colours);
  return v;
}

// Owns the two pixmaps of `pic` and frees them at the end, so it must not be copied, and each
// decoding needs a fresh one.
struct decoded {
  picture pic{};
  uint8_t color_map[256]{};
  std::string err;
  std::vector<std::string> boxes;
  ~decoded() {
    pixmap_free(pic.pix);
    pixmap_free(pic.mask);
  }
};

void decode(const bytes &data, decoded &d) {
  temp_file f(data, ".gif");
  scoped_host sh;
  // Cleared before and after, so that an error in one file does not carry over into the next
  // decoding or test.
  run_state = 0;
  FILE *in = std::fopen(f.path.c_str(), "rb");
  ASSERT_TRUE(in);
  testing::internal::CaptureStderr();
  gif_read(in, d.color_map, &d.pic);
  d.err = testing::internal::GetCapturedStderr();
  std::fclose(in);
  d.boxes = sh.rec.boxes;
  run_state = 0;
}

// giflib's reading of the first image: its raw colour indexes.
struct oracle {
  // A width of 0 means that giflib could not read the file.
  int w = 0, h = 0;
  std::vector<uint8_t> raster;
};

oracle giflib_read(const bytes &data) {
  temp_file f(data, ".gif");
  int error = 0;
  GifFileType *gif = DGifOpenFileName(f.path.c_str(), &error);
  oracle o;
  if (!gif) return o;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    SavedImage &im = gif->SavedImages[0];
    o.w = im.ImageDesc.Width;
    o.h = im.ImageDesc.Height;
    // Copied because closing the file releases giflib's raster. DGifSlurp has already put
    // interlaced rows in their places, so this is top row first.
    o.raster.assign(im.RasterBits, im.RasterBits + size_t(o.w) * o.h);
  }
  DGifCloseFile(gif, &error);
  return o;
}

struct GifTest : ::testing::Test {
  // table and distinct_index read the palette, so it has to exist before a test body runs.
  void SetUp() override { palette_build(); }
};

// `plain` is the file for giflib when `data` holds what giflib refuses.
void expect_agrees(const bytes &data, const char *what, int transparent = -1,
                   const bytes &plain = "") {
  oracle o = giflib_read(plain.empty() ? data : plain);
  // Without this check a file that giflib rejects would leave nothing to compare with.
  ASSERT_GT(o.w, 0) << what << ": giflib read nothing";
  decoded d;
  decode(data, d);
  ASSERT_EQ(d.pic.width, o.w) << what;
  ASSERT_EQ(d.pic.height, o.h) << what;
  EXPECT_TRUE(d.boxes.empty()) << what << ": " << d.boxes[0];
  int wrong = 0;
  for (int y = 0; y < o.h; y++)
    for (int x = 0; x < o.w; x++) {
      uint8_t raw = o.raster[size_t(y) * o.w + x];
      uint8_t got = *pixmap_at(d.pic.pix, x, y);
      // giflib gives raw indexes and the decoder palette indexes, so the raw value goes through
      // the decoder's own map. The first three differences are printed, the rest just counted.
      if (got != d.color_map[raw] && wrong++ < 3)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << int(got)
                      << ", giflib colour " << int(raw) << " maps to " << int(d.color_map[raw]);
      if (transparent >= 0) {
        // Compared after mapping: a raw index that shares its palette index with the transparent
        // one counts as transparent too.
        uint8_t want = d.color_map[raw] == d.color_map[transparent] ? 0 : 255;
        if (*pixmap_at(d.pic.mask, x, y) != want && wrong++ < 3)
          ADD_FAILURE() << what << ": mask at " << x << "," << y;
      }
    }
  EXPECT_EQ(wrong, 0) << what;
  if (transparent < 0) {
    EXPECT_EQ(d.pic.mask, nullptr) << what;
    EXPECT_EQ(d.pic.transparent, -1) << what;
  } else {
    ASSERT_NE(d.pic.mask, nullptr) << what;
    EXPECT_EQ(d.pic.transparent, d.color_map[transparent]) << what;
  }
}

TEST_F(GifTest, AgreesWithGiflibOnEveryMinimumCodeSize) {
  for (int m = 2; m <= 8; m++) {
    gif_file g;
    g.global = table(1 << m);
    g.w = 37;
    g.h = 23;
    g.pixels = random_pixels(g.w * g.h, 1 << m, m);
    bytes data = encode(g);
    // The code size byte follows the 13 bytes of header and screen, the table and the 10 bytes of
    // image descriptor. This proves that encode chose the size under test.
    ASSERT_EQ(data[13 + 3 * (1 << m) + 10], char(m));
    expect_agrees(data, ("code size " + std::to_string(m)).c_str());
  }
}

TEST_F(GifTest, AgreesWithGiflibOnLayouts) {
  struct layout {
    const char *what;
    int w, h, screen_w, screen_h;
    bool interlaced, global, local, stray;
    int block, defer, transparent, colours;
  };
  // Heights of 1 and 3 leave interlace passes empty. Short blocks split codes across block
  // boundaries, and the 200-row images are there to fill the code table.
  const layout cases[] = {
      {"interlaced, 10 rows", 13, 10, 0, 0, true, true, false, false, 255, 0, -1, 16},
      {"interlaced, 1 row", 9, 1, 0, 0, true, true, false, false, 255, 0, -1, 16},
      {"interlaced, 3 rows", 9, 3, 0, 0, true, true, false, false, 255, 0, -1, 16},
      {"interlaced, 5 rows", 9, 5, 0, 0, true, true, false, false, 255, 0, -1, 16},
      {"interlaced, 37 rows", 41, 37, 0, 0, true, true, false, false, 255, 0, -1, 64},
      {"local table over a global one", 20, 17, 0, 0, false, true, true, false, 255, 0, -1, 8},
      {"local table only", 20, 17, 0, 0, false, false, true, false, 255, 0, -1, 32},
      {"interlaced with a local table", 20, 19, 0, 0, true, true, true, false, 255, 0, -1, 8},
      {"smaller than the screen", 30, 20, 100, 80, false, true, false, false, 255, 0, -1, 16},
      {"one-byte data blocks", 25, 25, 0, 0, false, true, false, false, 1, 0, -1, 16},
      {"seven-byte data blocks", 25, 25, 0, 0, false, true, false, false, 7, 0, -1, 256},
      {"full table, clear at once", 200, 200, 0, 0, false, true, false, false, 255, 0, -1, 256},
      {"full table kept, later clear", 200, 200, 0, 0, false, true, false, false, 255, 700, -1, 256},
      {"full table, 4 colours", 300, 200, 0, 0, false, true, false, false, 255, 300, -1, 4},
      {"transparent colour 3", 24, 18, 0, 0, false, true, false, false, 255, 0, 3, 16},
      {"transparent, local table", 24, 18, 0, 0, false, true, true, false, 255, 0, 5, 16},
      {"stray byte before the image", 24, 18, 0, 0, false, true, false, true, 255, 0, -1, 16},
  };
  unsigned seed = 100;
  for (const layout &c : cases) {
    gif_file g;
    g.w = c.w;
    g.h = c.h;
    g.screen_w = c.screen_w;
    g.screen_h = c.screen_h;
    g.interlaced = c.interlaced;
    if (c.global) g.global = table(c.colours);
    if (c.local) g.local = table(c.colours, 77);
    g.stray = c.stray;
    g.block = c.block;
    g.defer = c.defer;
    g.transparent = c.transparent;
    g.pixels = random_pixels(c.w * c.h, c.colours, seed++);
    bytes plain;
    if (c.stray) {  // giflib stops at a stray byte
      g.stray = false;
      plain = encode(g);
      g.stray = true;
    }
    // Reset after the plain copy is encoded, so that the count belongs to `data` alone.
    full_clears = 0;
    bytes data = encode(g);
    // The label switches this check on: a case named for a full table must really have filled one.
    if (std::strstr(c.what, "full table")) {
      EXPECT_GT(full_clears, 0) << c.what;
    }
    expect_agrees(data, c.what, c.transparent, plain);
  }
}

TEST_F(GifTest, ColoursMapToTheNearestPaletteIndex) {
  gif_file g;
  g.global = table(16);
  g.global[1] = {255, 1, 2};   // nearest: pure red, 249
  g.global[2] = {49, 101, 2};  // nearest: cube (1, 2, 0)
  g.pixels = random_pixels(g.w * g.h, 16, 7);
  decoded d;
  decode(encode(g), d);
  for (int i = 3; i < 16; i++) EXPECT_EQ(d.color_map[i], distinct_index(i));
  EXPECT_EQ(d.color_map[1], 249);
  // The cube starts at 10 and its index is 10 + 36 * red + 6 * green + blue, so levels 1, 2, 0
  // give 58.
  EXPECT_EQ(d.color_map[2], 10 + 36 + 12);
}

TEST_F(GifTest, GiflibsOwnEncoderInterlaced) {
  temp_file f("", ".gif");
  int error = 0;
  GifFileType *gif = EGifOpenFileName(f.path.c_str(), false, &error);
  ASSERT_TRUE(gif);
  std::vector<GifColorType> colours(64);
  for (int i = 0; i < 64; i++) {
    const palette_entry &e = logical_palette.entries[distinct_index(i)];
    colours[i] = {e.red, e.green, e.blue};
  }
  ColorMapObject *cm = GifMakeMapObject(64, colours.data());
  const int w = 31, h = 27;
  std::vector<uint8_t> px = random_pixels(w * h, 64, 3);
  EGifSetGifVersion(gif, true);
  ASSERT_EQ(EGifPutScreenDesc(gif, w, h, 6, 0, cm), GIF_OK);
  ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, true, nullptr), GIF_OK);
  // giflib's encoder stores rows as they are handed over and the interlace argument just sets a
  // flag, so the rows must come in pass order.
  for (int y : row_order(h, true)) ASSERT_EQ(EGifPutLine(gif, &px[size_t(y) * w], w), GIF_OK);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(cm);
  std::FILE *in = std::fopen(f.path.c_str(), "rb");
  bytes data;
  // An int keeps a data byte 0xff apart from EOF.
  for (int c; (c = std::fgetc(in)) != EOF;) data += char(c);
  std::fclose(in);
  expect_agrees(data, "giflib's encoder");
  // expect_agrees relies on the decoder's own colour map. Here each of the 64 colours has a known
  // index, so the map is checked as well.
  decoded d;
  decode(data, d);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      ASSERT_EQ(*pixmap_at(d.pic.pix, x, y), distinct_index(px[size_t(y) * w + x]));
}

TEST_F(GifTest, StrayByteIsNamedAndSkipped) {
  gif_file g;
  g.global = table(4);
  g.stray = true;
  g.pixels = random_pixels(g.w * g.h, 4, 1);
  decoded d;
  decode(encode(g), d);
  EXPECT_EQ(d.err, "Warning: bogus character 0x07, ignoring\n");
  EXPECT_EQ(d.pic.width, 16);
}

// A valid little file to break in different places.
bytes sample(int w = 16, int h = 16) {
  gif_file g;
  g.global = table(4);
  g.w = w;
  g.h = h;
  g.pixels = random_pixels(w * h, 4, 9);
  return encode(g);
}

// A file around hand-written codes of size `m` + 1 (no growth needed).
bytes raw_codes(int m, const std::vector<int> &codes) {
  gif_file g;
  g.global = table(1 << m);
  g.pixels.assign(256, 0);
  bytes head = encode(g);
  // Keeps everything up to the code size byte. For m = 3 that is 13 + 24 + 10 = 47 bytes.
  head = head.substr(0, 13 + 3 * (2 << size_bits(g.global.size())) + 10);
  head += char(m);
  bit_writer bw;
  // The width is fixed. For m = 3 a reader starts at entry 10 and widens at 16, so up to seven
  // codes may follow a clear.
  for (int c : codes) bw.put(c, m + 1);
  bw.flush();
  return head + char(bw.out.size()) + bw.out + '\0' + ';';
}

TEST_F(GifTest, BrokenFilesGiveTheirTexts) {
  bytes ok = sample();
  size_t image_start = 13 + 12;  // header, screen, 4-colour table
  struct broken {
    const char *what;
    bytes data;
    const char *err;   // the error stream, in full
    const char *box;   // the first message box, or ""
    bool picture;
  };
  bytes huge = ok;
  // Low byte first, so the width becomes 0x4e20, or 20000. The field lies 5 bytes after the comma
  // at `image_start`.
  huge[image_start + 5] = char(0x20);  // width 0x2010
  huge[image_start + 6] = char(0x4e);
  bytes big_area = ok;  // 9000 by 9000: each side fits, the area does not
  big_area[image_start + 5] = char(9000 & 0xff);
  big_area[image_start + 6] = char(9000 >> 8);
  big_area[image_start + 7] = char(9000 & 0xff);
  big_area[image_start + 8] = char(9000 >> 8);
  bytes code12 = ok;
  code12[image_start + 10] = 12;
  // With m = 3, 8 is the clear code, 9 the end code and 10 the first free entry. Cutting two bytes
  // removes the block terminator and the trailer.
  bytes unended = raw_codes(3, {8, 1, 2, 3});  // no terminator, no trailer
  unended.resize(unended.size() - 2);
  bytes version = ok;
  version[4] = '8';
  // `picture` tells whether an image survives the error. In the circular case 11 comes while 10 is
  // the next free entry; taken as the prefix for the following code, it makes entry 11 refer to
  // itself. In the loop case 12 and 11 become each other's prefix.
  const broken cases[] = {
      {"only a trailer", bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14),
       "Error: only 0 image found in file\n", "", false},
      {"not a GIF", "PNG89a" + ok.substr(6), "Error: not a GIF file\n", "", true},
      {"bad version", version, "Error: bad version number, not '87a' or '89a'\n", "", true},
      {"three bytes", "GIF",
       "Error: error reading magic number\nError: bad version number, not '87a' or '89a'\n"
       "Error: failed to read screen descriptor\nError: EOF / read error on image data\n",
       "", false},
      {"short screen descriptor", ok.substr(0, 9),
       "Error: failed to read screen descriptor\nError: EOF / read error on image data\n", "",
       false},
      {"short colour table", ok.substr(0, 20), "", "Error: bad GIF-colormap\n", false},
      {"short image descriptor", ok.substr(0, image_start + 4),
       "Error: couldn't read left/top/width/height\n", "", false},
      {"no code size", ok.substr(0, image_start + 10), "Error: EOF / read error on image data\n",
       "", false},
      {"code size 12", code12, "Error: error reading image\n", "", false},
      {"no image", ok.substr(0, image_start), "Error: EOF / read error on image data\n", "",
       false},
      {"extension label missing", ok.substr(0, image_start) + "!",
       "Error: OF / read error on extention function code\n", "", false},
      {"cut inside a data block", ok.substr(0, image_start + 14), "",
       "Error: in reading GIF-DataBlock\n", true},
      {"cut before a block size", unended, "",
       "Error: in getting GIF-DataBlock size\n", true},
      {"too wide", huge, "", "", false},
      {"too many pixels", big_area, "", "", false},
      {"circular entry", raw_codes(3, {8, 1, 11, 0, 11, 9}), "",
       "Error: circular GIF table entry BIG ERROR\n", true},
      {"a loop of two entries", raw_codes(3, {8, 1, 12, 11, 0, 11, 9}), "",
       "Error: circular GIF table entry BIG ERROR\n", true},
      {"codes beyond the table", raw_codes(3, {8, 2, 15, 14, 13, 15, 9}), "", "", true},
      {"end code first", raw_codes(3, {8, 9}), "", "", true},
      {"no end code", raw_codes(3, {8, 1, 2, 3}), "", "Error: GIF ran off the end of bits\n", true},
  };
  for (const broken &c : cases) {
    decoded d;
    decode(c.data, d);
    EXPECT_EQ(d.err, c.err) << c.what;
    if (*c.box) {
      ASSERT_FALSE(d.boxes.empty()) << c.what;
      EXPECT_EQ(d.boxes[0].substr(d.boxes[0].find(": ") + 2), c.box) << c.what;
    } else {
      EXPECT_TRUE(d.boxes.empty()) << c.what << ": " << d.boxes[0];
    }
    // Width and pixmap must tell the same story: both present or both absent.
    EXPECT_EQ(d.pic.width > 0, c.picture) << c.what;
    EXPECT_EQ(d.pic.pix != nullptr, c.picture) << c.what;
  }
}

TEST_F(GifTest, MissingEndOfDataIsReported) {
  // The end code, then a data block that never ends.
  bytes data = raw_codes(3, {8, 1, 9});
  // Replaces terminator and trailer with a block that announces 5 bytes and holds 2. The literal
  // is split because "ab" would otherwise be read as more hex digits.
  data = data.substr(0, data.size() - 2) + "\x05" "ab";
  decoded d;
  decode(data, d);
  ASSERT_GE(d.boxes.size(), 2u);
  EXPECT_NE(d.boxes.back().find("missing EOD"), std::string::npos);
  EXPECT_EQ(d.pic.width, 16);
}

TEST_F(GifTest, ALevelOneErrorStopsTheProgram) {
  // Cut after 7 of the 12 colour table bytes. decode is not used here because it clears run_state,
  // the very thing under test.
  temp_file f(sample().substr(0, 20), ".gif");
  scoped_host sh;
  run_state = 0;
  FILE *in = std::fopen(f.path.c_str(), "rb");
  picture p{};
  uint8_t map[256] = {};
  gif_read(in, map, &p);
  std::fclose(in);
  EXPECT_TRUE(run_state & RS_ERROR);
  run_state = 0;
}

}  // namespace
