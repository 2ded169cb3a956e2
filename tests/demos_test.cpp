// The Http demo against a real server on 127.0.0.1: the address typed into
// its field names the folder it fetches the picture and the visitor from.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "http_server.h"
#include "support.h"

namespace {

// The last frame written into `dir`, as RGB rows, with its width.
std::vector<uint8_t> last_frame(const std::string &dir, int *width) {
  std::string last;
  for (auto &e : std::filesystem::directory_iterator(dir))
    if (e.path().string() > last) last = e.path().string();
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> rgb;
  if (last.empty() || !png_image_begin_read_from_file(&img, last.c_str())) return rgb;
  img.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(img));
  png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr);
  *width = int(img.width);
  return rgb;
}

// The Http demo is typed the address of a folder on the server that holds
// the postcard and the visitor: the short one and one whose result lines
// are long.
class Http : public ::testing::TestWithParam<const char *> {};

TEST_P(Http, FetchesFromTheServerTypedAndKeepsClearOfThePostcard) {
  std::string folder = GetParam();
  http_server server;
  ASSERT_GT(server.port, 0);
  std::string demos = std::string(SOURCE_DIR) + "/demos";
  std::filesystem::create_directories(server.root + "/" + folder + "pictures");
  server.put(folder + "pictures/postcard.gif", slurp(demos + "/pictures/postcard.gif"));
  server.put(folder + "visitor.oxa", slurp(demos + "/visitor.oxa"));
  temp_file events("50 type \"" + server.url("/files/" + folder) + "\"\n70 key Return\n600 key Escape\n",
                   ".ev");
  std::string frames = std::filesystem::temp_directory_path() / ("http-frames-" + std::to_string(server.port));
  std::filesystem::remove_all(frames);
  run_result r = run_player({"--headless", "--virtual-time", "--print-globals", "--events",
                             events.path, "--frames", frames, "http.oxa"},
                            demos);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("reached = 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("runs = 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pic_w = 240\npic_h = 140\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ran and came back\"\n"), std::string::npos) << r.out;
  // The visitor's own picture came from beside it, the server.
  std::string log = slurp(server.root + "/requests.log");
  EXPECT_NE(log.find("/files/" + folder + "pictures/postcard.gif"), std::string::npos) << log;
  EXPECT_NE(log.find("/files/" + folder + "visitor.oxa"), std::string::npos) << log;
  // The lines that report the fetch stay left of the postcard (at x 384
  // from y 200), in the green of a step done.
  int width = 0;
  std::vector<uint8_t> rgb = last_frame(frames, &width);
  std::filesystem::remove_all(frames);
  ASSERT_EQ(width, 640);
  int green_left = 0, green_near = 0;
  for (int y = 196; y < 240; y++)
    for (int x = 0; x < 384; x++) {
      const uint8_t *p = &rgb[size_t(y * width + x) * 3];
      bool green = p[0] == 0x64 && p[1] == 0xFA && p[2] == 0x64;
      green_left += green;
      green_near += green && x >= 376;
    }
  EXPECT_GT(green_left, 100);
  EXPECT_EQ(green_near, 0);
}

INSTANTIATE_TEST_SUITE_P(Demos, Http, ::testing::Values("", "a-longer-folder-name/"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                           return i.index ? std::string("LongerFolder") : std::string("ServerRoot");
                         });

}  // namespace
