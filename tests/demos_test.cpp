// The Http demo against a real server on 127.0.0.1: the address typed into
// its field names the folder it fetches the picture and the visitor from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "http_server.h"
#include "support.h"

namespace {

TEST(Demos, HttpFetchesPictureAndProgramFromTheServerTyped) {
  http_server server;
  ASSERT_GT(server.port, 0);
  std::string demos = std::string(SOURCE_DIR) + "/demos";
  std::filesystem::create_directories(server.root + "/pictures");
  server.put("pictures/postcard.gif", slurp(demos + "/pictures/postcard.gif"));
  server.put("visitor.oxa", slurp(demos + "/visitor.oxa"));
  temp_file events("50 type \"" + server.url("/files/") + "\"\n70 key Return\n600 key Escape\n",
                   ".ev");
  run_result r = run_player({"--headless", "--virtual-time", "--print-globals", "--events",
                             events.path, "http.oxa"},
                            demos);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("reached = 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("runs = 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pic_w = 240\npic_h = 140\n"), std::string::npos) << r.out;
  // The visitor's own picture came from beside it, the server.
  std::string log = slurp(server.root + "/requests.log");
  EXPECT_NE(log.find("/files/pictures/postcard.gif"), std::string::npos) << log;
  EXPECT_NE(log.find("/files/visitor.oxa"), std::string::npos) << log;
}

}  // namespace
