// The image registry: JPEG loading, the cache's order, eviction, reuse and
// release, the lifetime of pictures that objects still show, scaling, the
// default picture, the extension rules and the image probe.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "driver/driver.h"
#include "base/tempfile.h"
#include "base/list.h"
#include "graphics/image.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "records/model.h"
#include "http_server.h"
#include "net/url.h"
#include "support.h"

namespace {

using bytes = std::string;

// A JPEG of w by h from a colour function, or grey when `grey`.
template <class F>
bytes make_jpeg(int w, int h, F colour, bool grey = false, int quality = 100) {
  // Compresses into memory with libjpeg. `colour` returns 0xRRGGBB for a position, or a grey level
  // in the low byte. The error manager has to be in place before the compressor is created, since
  // creation can already report errors.
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Starting from null and 0 makes libjpeg allocate the buffer itself and grow it as needed; the
  // caller frees it.
  unsigned char *buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  // TRUE keeps the file baseline, so it has the SOF0 marker that resize_jpeg looks for.
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  // Three bytes per pixel is also enough for a grey row, which uses the first third.
  std::vector<unsigned char> row(size_t(w) * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; x++) {
      uint32_t v = colour(x, int(c.next_scanline));
      if (grey) row[x] = uint8_t(v);
      else {
        row[3 * x] = uint8_t(v >> 16);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v);
      }
    }
    JSAMPROW r = row.data();
    // Each call advances next_scanline by the row written, which is what ends the loop.
    jpeg_write_scanlines(&c, &r, 1);
  }
  // `buf` and `size` are final only after this call, and the buffer outlives the compressor, so it
  // is copied and freed below.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  bytes out(reinterpret_cast<char *>(buf), size);
  free(buf);
  return out;
}

// One colour, (100, 150, 200), all over, so compression leaves equal pixels and tests can compare
// any two of them.
bytes flat_jpeg(int w, int h) {
  return make_jpeg(w, h, [](int, int) { return 0x6496c8u; });
}

// A GIF with a 128-colour table (cube colours 10 + i) whose codes are one
// byte each: a clear code every 100 pixels keeps the code size at 8 bits.
bytes make_gif(int w, int h, const std::vector<uint8_t> &px, int transparent = -1) {
  // Needs the palette built and pixel values below 128. The result is a valid LZW stream without
  // any compression.
  bytes s = "GIF89a";
  auto put16 = [&](int v) {
    s += char(v & 0xff);
    s += char(v >> 8);
  };
  put16(w);
  put16(h);
  // 0x80 for a global table plus size 6, which means 2 << 6 = 128 colours.
  s += char(0x86);
  s += bytes(2, '\0');
  for (int i = 0; i < 128; i++) {
    // Pixel value v stands for palette index 11 + v; the tests below count on this offset.
    const palette_entry &e = logical_palette.entries[10 + 1 + i];
    s += char(e.red);
    s += char(e.green);
    s += char(e.blue);
  }
  if (transparent >= 0) s += bytes("\x21\xf9\x04\x01\x00\x00", 6) + char(transparent) + '\0';
  s += ',';
  put16(0);
  put16(0);
  put16(w);
  put16(h);
  s += '\0';
  s += char(7);
  bytes codes;
  for (size_t i = 0; i < px.size(); i++) {
    // Code size 7 makes 0x80 the clear code and 130 the first free entry. A hundred pixels add 99
    // entries, up to 229, still below the 256 at which codes would grow to 9 bits. The test is
    // also true for i = 0, so the stream begins with a clear.
    if (i % 100 == 0) codes += char(0x80);
    codes += char(px[i]);
  }
  codes += char(0x81);
  // A data block's length is a single byte, so the codes are cut into pieces of at most 255.
  for (size_t i = 0; i < codes.size(); i += 255) {
    size_t n = std::min<size_t>(255, codes.size() - i);
    s += char(n);
    s += codes.substr(i, n);
  }
  s += '\0';
  s += ';';
  return s;
}

// A recorded box without its caption.
std::string text_of(const std::string &box) { return box.substr(box.find(": ") + 2); }

std::vector<std::string> cache_names() {
  std::vector<std::string> v;
  // The list's head holds the default picture and is skipped, so image_count is one more than the
  // number of names.
  for (image_entry *e = image_cache ? image_cache->next : nullptr; e; e = e->next)
    v.push_back(e->name);
  return v;
}

// Gives each test a recording host, an 8-bit display and a cache that holds nothing but the
// default picture.
struct Image : ::testing::Test {
  scoped_host sh;
  std::string err;
  void SetUp() override {
    palette_build();
    display_depth = 8;
    run_state = 0;
    image_free_default();
    image_init();
  }
  void TearDown() override {
    image_free_default();
    run_state = 0;
  }
  std::vector<std::string> &boxes() { return sh.rec.boxes; }
  // Each call replaces `err` with what that one lookup wrote to the error stream.
  picture *get(const std::string &name) {
    testing::internal::CaptureStderr();
    picture *p = image_get(name.c_str());
    err = testing::internal::GetCapturedStderr();
    return p;
  }
};

TEST_F(Image, JpegMapsToThePalette) {
  // Four quarters of cube colours; the middle of each keeps its index.
  const uint32_t quarters[4] = {0xfa0000, 0x00c832, 0x3264fa, 0xfafafa};
  // The index is 1 for the right half plus 2 for the lower half: (48, 12) falls in quarter 1, (16,
  // 36) in quarter 2.
  temp_file f(make_jpeg(64, 48, [&](int x, int y) { return quarters[(x >= 32) + 2 * (y >= 24)]; }),
              ".jpg");
  picture *p = get(f.path);
  ASSERT_NE(p, default_picture);
  EXPECT_EQ(p->width, 64);
  EXPECT_EQ(p->height, 48);
  EXPECT_EQ(p->transparent, -1);
  EXPECT_EQ(p->mask, nullptr);
  EXPECT_TRUE(boxes().empty());
  // JPEG blurs colours where quarters meet inside a block, so just the middle of each is compared.
  const int centres[4][2] = {{16, 12}, {48, 12}, {16, 36}, {48, 36}};
  for (int q = 0; q < 4; q++) {
    uint32_t c = quarters[q];
    EXPECT_EQ(*pixmap_at(p->pix, centres[q][0], centres[q][1]),
              palette_nearest(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)))
        << "quarter " << q;
  }
}

TEST_F(Image, GreyJpegMapsToThePaletteToo) {
  temp_file f(make_jpeg(32, 32, [](int x, int) { return x < 16 ? 128u : 253u; }, true), ".jpg");
  picture *p = get(f.path);
  ASSERT_EQ(p->width, 32);
  EXPECT_EQ(*pixmap_at(p->pix, 8, 16), 248);  // the static grey 128
  EXPECT_EQ(*pixmap_at(p->pix, 24, 16), 245); // the ramp's 253
}

TEST_F(Image, CmykJpegMapsToThePalette) {
  // Adobe's inverted samples: full cyan "ink" 0 and black "ink" 0 is red.
  jpeg_compress_struct c;
  jpeg_error_mgr jerr;
  c.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&c);
  unsigned char *buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  // Written out here because make_jpeg handles one or three components and this file needs four.
  c.image_width = c.image_height = 16;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(16 * 4);
  for (int x = 0; x < 16; x++) {
    // Inverted, 255 means no ink: no cyan, full magenta and yellow, no black, which is red.
    row[4 * x] = 255;
    row[4 * x + 1] = row[4 * x + 2] = 0;
    row[4 * x + 3] = 255;
  }
  while (c.next_scanline < 16) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  temp_file f(bytes(reinterpret_cast<char *>(buf), size), ".jpg");
  free(buf);
  picture *p = get(f.path);
  ASSERT_EQ(p->width, 16);
  EXPECT_EQ(*pixmap_at(p->pix, 8, 8), palette_nearest(255, 0, 0));
}

TEST_F(Image, JpegColoursByDisplayDepth) {
  // Each pair is a display depth and the number that palette indexes must stay below at that
  // depth.
  const int depths[][2] = {{1, 17}, {4, 16}, {8, 256}, {24, 256}};
  // Red grows with x and green with y, each from 0 to 252 in steps of 4, over a constant blue of
  // 64, so that many different colours occur.
  bytes data = make_jpeg(64, 64, [](int x, int y) { return uint32_t(x * 4) << 16 | y << 10 | 0x40; });
  for (auto &d : depths) {
    image_free_default();
    display_depth = d[0];
    temp_file f(data, ".jpg");
    picture *p = get(f.path);
    ASSERT_EQ(p->width, 64);
    int top = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) top = std::max<int>(top, *pixmap_at(p->pix, x, y));
    EXPECT_LT(top, d[1]) << "depth " << d[0];
    // The upper bound alone would pass if every pixel became 0. At depth 4 the largest index must
    // lie from 8 to 15.
    EXPECT_GE(top, d[1] / 2) << "depth " << d[0];
  }
  display_depth = 8;
}

TEST_F(Image, BrokenJpegShowsTheBoxAndGivesTheDefault) {
  bytes good = flat_jpeg(40, 30);
  // Both files keep the two-byte start marker, so the reader gets past the signature. One goes on
  // with garbage, the other ends at once.
  bytes garbage = good.substr(0, 2) + bytes(200, '\x55');
  bytes no_image = good.substr(0, 2) + "\xff\xd9";
  for (const bytes &data : {garbage, no_image}) {
    boxes().clear();
    temp_file f(data, ".jpg");
    picture *p = get(f.path);
    EXPECT_EQ(p, default_picture);
    // The library's message comes first, then the general warning that the default is used.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].rfind("JPEG Error: ", 0), 0u) << boxes()[0];
    EXPECT_EQ(text_of(boxes()[1]), "Warning: Could not open image " + f.path + ", using default.\n")
        << boxes()[1];
  }
  // A picture that failed to load leaves no entry behind; the one counted is the default.
  EXPECT_EQ(image_count, 1);
}

TEST_F(Image, TruncatedJpegStillGivesAPicture) {
  bytes good = make_jpeg(64, 64, [](int x, int y) { return uint32_t(x * 4) << 16 | y * 4; });
  // libjpeg treats a premature end of data as a warning and fills in what is missing, so the full
  // size is kept.
  temp_file f(good.substr(0, good.size() / 2), ".jpg");
  picture *p = get(f.path);
  EXPECT_NE(p, default_picture);
  EXPECT_EQ(p->width, 64);
}

// The SOF marker's height and width fields, patched.
bytes resize_jpeg(bytes data, int w, int h) {
  // After the two marker bytes come two of length and one of precision; then height and width
  // follow, high byte first. The compressed data is left alone and no longer matches the size.
  size_t sof = data.find("\xff\xc0");
  data[sof + 5] = char(h >> 8);
  data[sof + 6] = char(h);
  data[sof + 7] = char(w >> 8);
  data[sof + 8] = char(w);
  return data;
}

TEST_F(Image, OversizedPicturesAreUnreadable) {
  // The first two are one past the largest side, 16384. The third has allowed sides but 81 million
  // pixels.
  const int sizes[][2] = {{16385, 8}, {8, 16385}, {9000, 9000}};
  for (auto &s : sizes) {
    boxes().clear();
    temp_file j(resize_jpeg(flat_jpeg(16, 16), s[0], s[1]), ".jpg");
    EXPECT_EQ(get(j.path), default_picture);
    // A single box, the general warning: the size is refused without an error message from the
    // JPEG library.
    ASSERT_EQ(boxes().size(), 1u) << s[0] << "x" << s[1];
    EXPECT_NE(boxes()[0].find("Could not open image"), std::string::npos);
  }
  // The largest allowed side still loads.
  temp_file wide(resize_jpeg(flat_jpeg(16, 16), 16384, 8), ".jpg");
  picture *p = get(wide.path);
  EXPECT_EQ(p->width, 16384);
}

TEST_F(Image, GifWithTransparencyGetsAMask) {
  std::vector<uint8_t> px(30 * 20);
  for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t(i % 7);
  temp_file f(make_gif(30, 20, px, 3), ".gif");
  picture *p = get(f.path);
  ASSERT_EQ(p->width, 30);
  ASSERT_NE(p->mask, nullptr);
  // The picture keeps the palette index, not the raw 3 of the file: 11 + 3 = 14.
  EXPECT_EQ(p->transparent, 10 + 1 + 3);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 30; x++) {
      int v = px[size_t(y) * 30 + x];
      ASSERT_EQ(*pixmap_at(p->pix, x, y), 11 + v);
      ASSERT_EQ(*pixmap_at(p->mask, x, y), v == 3 ? 0 : 255);
    }
}

TEST_F(Image, CacheOrderAndReuse) {
  temp_file a(flat_jpeg(8, 8), ".jpg"), b(flat_jpeg(9, 9), ".jpg"), c(flat_jpeg(10, 10), ".jpg");
  picture *pa = get(a.path);
  get(b.path);
  get(c.path);
  // While there is room, a new picture goes to the end of the list.
  EXPECT_EQ(cache_names(), (std::vector<std::string>{a.path, b.path, c.path}));
  // Three files and the default picture.
  EXPECT_EQ(image_count, 4);
  sh.rec.statuses.clear();
  // The same pointer and no status messages show that the cached picture was returned.
  EXPECT_EQ(get(a.path), pa);  // no second decoding
  EXPECT_TRUE(sh.rec.statuses.empty());
  EXPECT_EQ(cache_names(), (std::vector<std::string>{a.path, b.path, c.path}));
  get(c.path);
  // A hit moves the entry to the front, here c from the last place.
  EXPECT_EQ(cache_names(), (std::vector<std::string>{c.path, a.path, b.path}));
  EXPECT_EQ(image_count, 4);
}

TEST_F(Image, StatusLineWhileLoading) {
  temp_file a(flat_jpeg(8, 8), ".jpg");
  get(a.path);
  EXPECT_EQ(sh.rec.statuses,
            (std::vector<std::string>{"Getting remote image", "Creating image", "OK"}));
}

TEST_F(Image, FullCacheEvictsTheLastAndHeldPicturesStayValid) {
  std::vector<std::unique_ptr<temp_file>> files;
  // Widths from 8 to 71 tell the pictures apart.
  for (int i = 0; i < 64; i++) files.emplace_back(new temp_file(flat_jpeg(8 + i, 8), ".jpg"));
  for (int i = 0; i < 63; i++) get(files[i]->path);
  // 63 files and the default picture fill the cache.
  EXPECT_EQ(image_count, 64);
  picture *oldest = image_cache->next->pic;
  picture *last = list_last(image_cache)->pic;  // files[62]
  // The hold must come before the next load: that load evicts this entry, and without a second
  // reference the picture would be freed with it.
  picture_hold(last);                           // as an image object does
  picture *fresh = get(files[63]->path);
  EXPECT_EQ(image_count, 64);
  std::vector<std::string> names = cache_names();
  EXPECT_EQ(names.size(), 63u);
  // In a full cache the new picture goes to the front, unlike in one with room, and the last entry
  // leaves.
  EXPECT_EQ(names.front(), files[63]->path);
  EXPECT_EQ(names[1], files[0]->path);
  EXPECT_EQ(std::count(names.begin(), names.end(), files[62]->path), 0);
  EXPECT_EQ(fresh->width, 8 + 63);
  // The evicted picture is still whole for its holder.
  EXPECT_EQ(last->width, 8 + 62);
  // Column 69 and row 7 are the far corner of a 70 by 8 picture. Both pictures have the same flat
  // colour, so the pixels must match.
  EXPECT_EQ(*pixmap_at(last->pix, 69, 7), *pixmap_at(oldest->pix, 0, 0));
  picture_drop(last);
  // Asking again loads it afresh and evicts the next.
  EXPECT_EQ(get(files[62]->path)->width, 8 + 62);
  EXPECT_EQ(cache_names().front(), files[62]->path);
  // The order was 63, 0 to 61. Loading 62 pushed 61 out, which leaves 60 at the end.
  EXPECT_EQ(cache_names().back(), files[60]->path);
}

TEST_F(Image, ReleaseWithTheProgramThatLoadedIt) {
  sim_instance *saved = current_sim;
  sim_instance a{}, b{};
  temp_file fa(flat_jpeg(8, 8), ".jpg"), fb(flat_jpeg(9, 9), ".jpg"), fc(flat_jpeg(10, 10), ".jpg");
  // The program that is current during a load becomes the owner of the entry.
  current_sim = &a;
  picture *pa = get(fa.path);
  get(fc.path);
  picture_hold(pa);
  current_sim = &b;
  get(fb.path);
  get(fa.path);  // found, so it stays a's
  // Drops both of a's pictures, fa and fc, although b asked for fa later. fb and the default
  // remain, hence a count of 2.
  image_release_owner(&a);
  // Restored before the checks, because `a` and `b` are local and must not stay reachable through
  // the global.
  current_sim = saved;
  EXPECT_EQ(cache_names(), (std::vector<std::string>{fb.path}));
  EXPECT_EQ(image_count, 2);
  // The test's own hold keeps the picture whole after its cache entry is gone.
  EXPECT_EQ(pa->width, 8);
  EXPECT_EQ(*pixmap_at(pa->pix, 7, 7), *pixmap_at(pa->pix, 0, 0));
  picture_drop(pa);
}

TEST_F(Image, NamesThatGiveTheDefault) {
  // The extension rule is case-sensitive: the file exists, but ".GIF" is not recognised.
  temp_file upper(flat_jpeg(8, 8), ".GIF");
  struct named {
    std::string name;
    const char *err;
    bool warned;
  };
  const named cases[] = {
      {upper.path, "Warning: Unknown extension for image %s.\nUsing default image\n", true},
      {"/nonexistent/picture.gif", "", true},
      {upper.path.substr(0, upper.path.size() - 4), "", true},  // no such file
      {"", "", false},
  };
  for (const named &c : cases) {
    boxes().clear();
    EXPECT_EQ(get(c.name), default_picture) << c.name;
    std::string want_err = c.err;
    // The temporary file's name is known only at run time, so it is filled in here.
    if (size_t at = want_err.find("%s"); at != std::string::npos) want_err.replace(at, 2, c.name);
    EXPECT_EQ(err, want_err) << c.name;
    if (c.warned) {
      ASSERT_EQ(boxes().size(), 1u) << c.name;
      EXPECT_EQ(text_of(boxes()[0]), "Warning: Could not open image " + c.name + ", using default.\n");
    } else {
      EXPECT_TRUE(boxes().empty()) << c.name;
    }
  }
  EXPECT_EQ(image_count, 1);
  // These cases are warnings; none of them may stop the program.
  EXPECT_EQ(run_state, 0u);
}

TEST_F(Image, FileWithoutExtensionGivesWidthZeroSilently) {
  temp_file f(flat_jpeg(8, 8), "");
  testing::internal::CaptureStderr();
  // Calls the loader directly, past the cache and the default picture. The result therefore
  // belongs to the test, which drops it.
  picture *p = image_load(f.path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(p->width, 0);
  picture_drop(p);
}

TEST_F(Image, Extents) {
  temp_file f(flat_jpeg(21, 13), ".jpg");
  // Values no picture can have, so the failing call below can be shown to leave both outputs
  // untouched.
  int32_t w = -5, h = -6;
  EXPECT_EQ(image_extents(f.path.c_str(), &w, &h), 1);
  EXPECT_EQ(w, 21);
  EXPECT_EQ(h, 13);
  w = -5;
  h = -6;
  EXPECT_EQ(image_extents("/nonexistent.jpg", &w, &h), 0);
  EXPECT_EQ(w, -5);
  EXPECT_EQ(h, -6);
  EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(Image, DefaultPicture) {
  picture *d = default_picture;
  ASSERT_EQ(d->width, 88);
  ASSERT_EQ(d->height, 123);
  EXPECT_EQ(d->transparent, 0);
  EXPECT_EQ(d->owner, 1);
  int opaque = 0;
  for (int y = 0; y < 123; y++)
    for (int x = 0; x < 88; x++) {
      uint8_t v = *pixmap_at(d->pix, x, y);
      // Index 0 is the transparent one, so the mask must be 0 at exactly those pixels.
      ASSERT_EQ(*pixmap_at(d->mask, x, y), v ? 255 : 0);
      opaque += v != 0;
    }
  EXPECT_EQ(*pixmap_at(d->mask, 0, 0), 0);
  EXPECT_EQ(*pixmap_at(d->mask, 87, 122), 0);
  EXPECT_EQ(*pixmap_at(d->mask, 44, 60), 255);
  // More than half of the 10824 pixels must be visible, which rules out an empty picture.
  EXPECT_GT(opaque, 88 * 123 / 2);
  EXPECT_EQ(image_count, 1);
  EXPECT_EQ(image_cache->pic, d);
}

TEST_F(Image, ScaleByNearestNeighbour) {
  std::vector<uint8_t> px(4 * 6);
  // All 24 pixels differ, so a sample taken from the wrong place is noticed.
  for (int i = 0; i < 24; i++) px[i] = uint8_t(i);
  temp_file f(make_gif(4, 6, px, 5), ".gif");
  picture *p = get(f.path);
  ASSERT_EQ(p->width, 4);
  struct scaled {
    int w, h;
  };
  // Covers shrinking, enlarging and negative sizes, of which only the magnitude counts.
  for (scaled s : {scaled{2, 2}, scaled{-2, 3}, scaled{9, -13}, scaled{1, 1}}) {
    picture *q = image_scale(p, s.w, s.h);
    int w = std::abs(s.w), h = std::abs(s.h);
    ASSERT_NE(q, p);
    EXPECT_EQ(q->owner, 0);
    ASSERT_EQ(q->width, w);
    ASSERT_EQ(q->height, h);
    EXPECT_EQ(q->transparent, p->transparent);
    ASSERT_NE(q->mask, nullptr);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        // Integer division picks the source pixel. At width 9, x = 8 gives 32 / 9 = 3, the last
        // column; at height 13, y = 12 gives 72 / 13 = 5, the last row.
        int sx = x * 4 / w, sy = y * 6 / h;
        ASSERT_EQ(*pixmap_at(q->pix, x, y), *pixmap_at(p->pix, sx, sy)) << x << "," << y;
        ASSERT_EQ(*pixmap_at(q->mask, x, y), *pixmap_at(p->mask, sx, sy));
      }
    picture_drop(q);
  }
  EXPECT_EQ(p->width, 4);  // the cached picture keeps its size
  EXPECT_EQ(p->height, 6);
  // An unchanged size returns the picture itself with one more reference, so it is dropped like a
  // copy.
  picture *same = image_scale(p, 4, 6);
  EXPECT_EQ(same, p);
  picture_drop(same);
  // The default picture keeps its own size whatever is asked for.
  picture *d = image_scale(default_picture, 200, 300);
  EXPECT_EQ(d, default_picture);
  EXPECT_EQ(d->width, 88);
  picture_drop(d);
  // A box too large for a copy shows the picture as it is.
  picture *big = image_scale(p, 100000, 100000);
  EXPECT_EQ(big, p);
  picture_drop(big);
  picture *empty = image_scale(p, 0, 5);
  EXPECT_EQ(empty->width, 0);
  picture_drop(empty);
  // Every result was dropped once, so the cache's reference is the one left. A higher count would
  // mean that a path returning `p` itself leaked.
  EXPECT_EQ(p->refs, 1);
}

TEST_F(Image, RemotePicturesComeThroughTheLoader) {
  http_server server;
  // The port stays 0 when the server could not be started.
  ASSERT_NE(server.port, 0);
  url_init();
  server.put("pic.jpg", flat_jpeg(12, 7));
  server.put("bad.jpg", flat_jpeg(12, 7).substr(0, 2) + bytes(100, '\x33'));
  std::string good = server.url("/files/pic.jpg"), bad = server.url("/files/bad.jpg");
  std::string missing = server.url("/files/none.gif");
  picture *p = get(good);
  ASSERT_NE(p, default_picture);
  EXPECT_EQ(p->width, 12);
  EXPECT_EQ(p->height, 7);
  EXPECT_EQ(get(good), p);
  // The server's log confirms that the second lookup did not go to the network.
  EXPECT_EQ(server.requests("/files/pic.jpg"), 1);
  EXPECT_EQ(cache_names(), std::vector<std::string>{good});
  boxes().clear();
  EXPECT_EQ(get(missing), default_picture);
  ASSERT_FALSE(boxes().empty());
  // The last box is compared, since loading may show others before it.
  EXPECT_EQ(text_of(boxes().back()), "Warning: Could not open image " + missing + ", using default.\n");
  // A corrupt picture from the network shows the library's box and goes on.
  boxes().clear();
  EXPECT_EQ(get(bad), default_picture);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].rfind("JPEG Error: ", 0), 0u);
  EXPECT_EQ(text_of(boxes()[1]), "Warning: Could not open image " + bad + ", using default.\n");
  image_free_default();
  // Ends the network library and removes the temporary directory, so that nothing of the remote
  // loads reaches later tests.
  WWWFree();
  temp_dir_remove();
  run_state = 0;
}

std::string probe_path() {
  std::string bin = ORVANTA_BIN;
  // The probe is expected beside the main program. Without a slash, rfind gives npos, and adding 1
  // wraps to 0, which leaves the bare name.
  return bin.substr(0, bin.rfind('/') + 1) + "image-probe";
}

TEST(ImageProbe, WritesPixelsThroughThePaletteAndTheMask) {
  // This test has no fixture, so it builds the palette before make_gif reads it.
  palette_build();
  std::vector<uint8_t> px = {0, 1, 2, 3, 4, 5};
  temp_file gif(make_gif(3, 2, px, 4), ".gif");
  temp_file ppm("", ".ppm"), pgm("", ".pgm");
  std::string cmd = probe_path() + " " + gif.path + " " + ppm.path + " " + pgm.path;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string want = "P6\n3 2\n255\n";
  // The colour file shows all six pixels, the transparent one included; transparency appears just
  // in the mask file.
  for (uint8_t v : px) {
    const palette_entry &e = logical_palette.entries[11 + v];
    want += char(e.red);
    want += char(e.green);
    want += char(e.blue);
  }
  EXPECT_EQ(slurp(ppm.path), want);
  // Eleven header bytes and four opaque pixels make the 15. Then comes 0 for pixel 4, the
  // transparent one, and 255 for pixel 5. The zero is added separately to keep it out of the
  // literal.
  EXPECT_EQ(slurp(pgm.path), bytes("P5\n3 2\n255\n\xff\xff\xff\xff", 15) + '\0' + '\xff');
  temp_file missing("", ".ppm");
  std::string bad = probe_path() + " /nonexistent.gif " + missing.path + " 2>/dev/null";
  // std::system returns a wait status, from which the exit code has to be extracted.
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 1);
}

}  // namespace
