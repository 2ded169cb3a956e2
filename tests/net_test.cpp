// The URL loader against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "driver/driver.h"
#include "base/settings.h"
#include "base/tempfile.h"
#include "http_server.h"
#include "net/url.h"
#include "support.h"

namespace {

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Takes over a string from the loader and frees it. Null becomes "(none)", so a failed load can be
// compared like any other result.
std::string take(char *s) {
  std::string r = s ? s : "(none)";
  std::free(s);
  return r;
}

// Counts the statuses that begin with `head`.
int count_prefix(const std::vector<std::string> &v, const std::string &head) {
  int n = 0;
  // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
  for (auto &s : v) n += s.rfind(head, 0) == 0;
  return n;
}

// One server for the whole suite; every test uses paths of its own.
class Net : public ::testing::Test {
 protected:
  static http_server *served;
  const http_server &server = *served;
  scoped_host host;
  // Some tests lower the limits to provoke stalls and timeouts; TearDown puts these values back.
  url_limits saved = url_limit;

  static void SetUpTestSuite() { served = new http_server; }
  static void TearDownTestSuite() { delete served; }
  void SetUp() override {
    ASSERT_NE(server.port, 0);
    run_state = 0;
    url_init();
  }
  void TearDown() override {
    // WWWFree drops the loader's entries and deletes the files it fetched. It comes before the
    // directory that holds them is removed.
    WWWFree();
    temp_dir_remove();
    url_limit = saved;
    run_state = 0;
  }
  std::vector<std::string> &statuses() { return host.rec.statuses; }
};

http_server *Net::served;

TEST_F(Net, FetchesOnceAndReuses) {
  server.put("a.oxa", "int main() {}\n");
  std::string u = server.url("/files/a.oxa");
  std::string first = take(loadURL(u.c_str(), 1));
  ASSERT_NE(first, "(none)");
  EXPECT_EQ(slurp(first), "int main() {}\n");
  // The file lies directly in the private directory, not in a subdirectory of it.
  EXPECT_EQ(std::string(temp_dir()), first.substr(0, first.rfind('/')));
  EXPECT_EQ(take(loadURL(u.c_str(), 1)), first);
  EXPECT_EQ(take(getURL(u.c_str())), first);
  // Three loads, one request: loadURL and getURL share the same record of fetched URLs.
  EXPECT_EQ(server.requests("/files/a.oxa"), 1);
  EXPECT_STREQ(localFileURL(first.c_str()), u.c_str());
  EXPECT_EQ(count_prefix(statuses(), "Loading URL " + u), 1);
  EXPECT_EQ(count_prefix(statuses(), "Connecting to " + u), 1);
  EXPECT_EQ(statuses().back(), "Loaded " + u + " succesfully");
  // The first URL loaded becomes the base.
  EXPECT_STREQ(base_url, u.c_str());
}

TEST_F(Net, ResolvesRelativeUrlsAgainstTheBase) {
  server.put("b.oxa", "bee");
  // The base is stored simplified: "./" and "sub/../" cancel out and "#top" is dropped. "../b.oxa"
  // then goes up from /files/dir/ to /files/b.oxa.
  setBaseURL(server.url("/files/dir/./sub/../main.oxa#top").c_str(), 0);
  EXPECT_EQ(std::string(base_url), server.url("/files/dir/main.oxa"));
  std::string local = take(loadURL("../b.oxa", 1));
  EXPECT_EQ(slurp(local), "bee");
  EXPECT_EQ(server.requests("/files/b.oxa"), 1);
  EXPECT_STREQ(localFileURL(local.c_str()), server.url("/files/b.oxa").c_str());
}

// Without a base, plain paths become file URLs. Port 80 is dropped from an http URL while 8080 and
// 81 stay, and fragments go while queries are kept. ".." at the root stays at the root, and an
// empty segment counts as one: in /a//b/../c the ".." removes only b.
TEST(SimplifyURL, Cases) {
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  struct {
    const char *base, *in, *out;
  } cases[] = {
      {nullptr, "x.oxa", nullptr},  // the current directory, below
      {nullptr, "  /a/./b/../c.oxa \n", "file://localhost/a/c.oxa"},
      {nullptr, "/my dir/100%.oxa", "file://localhost/my%20dir/100%25.oxa"},
      {nullptr, "/a/b/.", "file://localhost/a/b/"},
      {nullptr, "/a/..", "file://localhost/"},
      {nullptr, "/../../a//b/../c", "file://localhost/a//c"},
      {nullptr, "HTTP://h:80/a/../b.oxa#frag", "http://h/b.oxa"},
      {nullptr, "http://h:8080/q.oxa?x=1&y=2", "http://h:8080/q.oxa?x=1&y=2"},
      {nullptr, "file:///home/a/b.oxa", "file://localhost/home/a/b.oxa"},
      {"http://h:81/d/e.oxa", "f.oxa", "http://h:81/d/f.oxa"},
      {"http://h:81/d/e.oxa", "/g.oxa", "http://h:81/g.oxa"},
      {"http://h:81/d/e.oxa", "../../up.oxa", "http://h:81/up.oxa"},
      {"http://h:81/d/e.oxa", "https://other/x", "https://other/x"},
      {"file://localhost/home/a/b.oxa", "c.oxa", "file://localhost/home/a/c.oxa"},
  };
  for (auto &c : cases) {
    // Set directly on the global, so that simplifyURL sees the base exactly as the table has it.
    // The global is freed and cleared after each case, which leaves no base for the next one.
    base_url = c.base ? strdup(c.base) : nullptr;
    std::string want = c.out ? c.out : std::string("file://localhost") + cwd + "/x.oxa";
    EXPECT_EQ(take(simplifyURL(c.in)), want) << c.in;
    std::free(base_url);
    base_url = nullptr;
  }
}

TEST(SimplifyURL, RemovesControlCharactersWithAnError) {
  scoped_host h;
  run_state = 0;
  // The carriage return and line feed are taken out, which joins "a" and "Host:", and the space is
  // escaped as %20. A result still comes back although the removal counts as an error.
  EXPECT_EQ(take(simplifyURL("http://h/a\r\nHost: evil")), "http://h/aHost:%20evil");
  ASSERT_EQ(h.rec.boxes.size(), 1u);
  EXPECT_EQ(h.rec.boxes[0], "Error: Removed characters from URL to prevent security holes\n");
  EXPECT_TRUE(run_state & RS_ERROR);
  run_state = 0;
}

TEST_F(Net, HttpErrorsAndRefusedConnectionsFailAndAreTriedAgain) {
  std::string missing = server.url("/files/late.oxa");
  EXPECT_EQ(take(loadURL(missing.c_str(), 1)), "(none)");
  EXPECT_EQ(statuses().back(), "Error occured on loading " + missing);
  EXPECT_EQ(take(loadURL(server.url("/status?code=500").c_str(), 1)), "(none)");
  // A port with no listener refuses the connection, which is a different failure from the HTTP
  // statuses above.
  std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x.oxa";
  EXPECT_EQ(take(loadURL(refused.c_str(), 1)), "(none)");
  // Nothing of the failures stays: no entry, no file in the private directory.
  server.put("late.oxa", "now here");
  std::string local = take(loadURL(missing.c_str(), 1));
  EXPECT_EQ(slurp(local), "now here");
  // The failed load was not remembered, so the second attempt went to the server again.
  EXPECT_EQ(server.requests("/files/late.oxa"), 2);
  WWWFree();
  temp_dir_remove();
  EXPECT_FALSE(exists(local));
  // TearDown shuts the loader down once more, so it is started again here.
  url_init();
}

TEST_F(Net, SlowBodyShowsProgress) {
  // Ten chunks of 4096 bytes with 20 ms pauses give the loader time for several progress texts.
  // How many depends on timing, so only a minimum of three is checked.
  std::string u = server.url("/slow?size=40960&chunk=4096&ms=20");
  std::string local = take(loadURL(u.c_str(), 1));
  EXPECT_EQ(slurp(local).size(), 40960u);
  int reads = count_prefix(statuses(), "Read ");
  EXPECT_GE(reads, 3);
  // The last progress text before completion shows the whole length.
  ASSERT_GE(statuses().size(), 2u);
  // The last status is the "Loaded" text, so the final progress text is the one before it. 40960
  // bytes are 40K at 1024 bytes each.
  EXPECT_EQ(statuses()[statuses().size() - 2], "Read 100%(40K/40K) of " + u);
  EXPECT_EQ(count_prefix(statuses(), "Stalled"), 0);
}

TEST_F(Net, UnknownLengthShowsBytes) {
  std::string u = server.url("/nolength?size=3000");
  take(loadURL(u.c_str(), 1));
  // Without a length there is no percentage. The one text of this form is the final count, checked
  // in full below.
  EXPECT_EQ(count_prefix(statuses(), "Loading " + u + " "), 1) << "final count";
  EXPECT_NE(std::find(statuses().begin(), statuses().end(), "Loading " + u + " 3000 bytes."),
            statuses().end());
}

TEST_F(Net, StallShowsFromTheSeventhIdlePeriodAndProgressSilencesIt) {
  // The server pauses for 1000 ms, which is 25 periods of 40 ms, long enough for the stall text to
  // appear. Half of the 20480 bytes, 10K, has arrived by then.
  url_limit.stall_ms = 40;
  std::string u = server.url("/stall?size=20480&ms=1000");
  std::string local = take(loadURL(u.c_str(), 1));
  EXPECT_EQ(slurp(local).size(), 20480u);
  auto &s = statuses();
  auto first_stall = std::find_if(s.begin(), s.end(),
                                  [](auto &t) { return t.rfind("Stalled", 0) == 0; });
  ASSERT_NE(first_stall, s.end());
  EXPECT_EQ(*first_stall, "Stalled 50%(10K/20K) of " + u);
  // Searches from the end, so this is the last text of its kind. The search below covers only what
  // came after it, and finding nothing there returns last_read.
  auto last_read = std::find(s.rbegin(), s.rend(), "Read 100%(20K/20K) of " + u);
  ASSERT_NE(last_read, s.rend());
  // Progress silenced it: no stall text after the data came.
  EXPECT_EQ(std::find_if(s.rbegin(), last_read, [](auto &t) { return t.rfind("Stalled", 0) == 0; }),
            last_read);
  EXPECT_EQ(s.back(), "Loaded " + u + " succesfully");
}

TEST_F(Net, LowSpeedLimitEndsAStalledTransfer) {
  url_limit.low_speed_bytes = 1000;
  // The server is silent for 4000 ms, so the transfer falls under the limit of 1000 bytes per
  // second long before the rest would come.
  url_limit.low_speed_s = 1;
  std::string u = server.url("/stall?size=200&ms=4000");
  EXPECT_EQ(take(loadURL(u.c_str(), 1)), "(none)");
  EXPECT_EQ(statuses().back(), "Error occured on loading " + u);
}

// A load that fails says which URL and why, in a few words: the status the
// server gave, a refused connection, a host that does not exist, a server
// that went silent after its headers.
TEST_F(Net, AFailedLoadNamesItsUrlAndCause) {
  // Shortens the wait for the silent server, and also supplies the "1 s" in its expected cause.
  url_limit.low_speed_s = 1;
  struct row {
    std::string url, cause;
  } table[] = {
      {server.url("/files/absent.oxa"), "HTTP status 404"},
      {server.url("/status?code=503"), "HTTP status 503"},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/x.oxa", "connection refused"},
      {"http://no-such-host.invalid/x.oxa", "host not found"},
      {server.url("/silent"), "timed out: no data for 1 s"},
  };
  for (const row &r : table) {
    EXPECT_EQ(take(loadURL(r.url.c_str(), 1)), "(none)") << r.url;
    EXPECT_EQ(last_url_failure().url, r.url);
    EXPECT_EQ(last_url_failure().cause, r.cause) << r.url;
    // The transfers failed by themselves; the user stopped none of them.
    EXPECT_FALSE(last_url_failure().stopped);
    EXPECT_EQ(url_failure_text(), " (" + r.url + ": " + r.cause + ")");
  }
  // A load that works forgets the last failure.
  server.put("here.oxa", "x");
  take(loadURL(server.url("/files/here.oxa").c_str(), 1));
  EXPECT_EQ(url_failure_text(), "");
}

// A length beyond 32 bits shows as it is.
TEST_F(Net, AHugeLengthShowsInFull) {
  std::string u = server.url("/trickle?ms=20&length=5000000000000");
  // With 0 loadURL returns without waiting, so the transfer moves on only in the pollURLs calls
  // below.
  take(loadURL(u.c_str(), 0));
  // The limit of 2000 rounds of 5 ms ends the loop after roughly ten seconds if no progress text
  // comes.
  for (int i = 0; i < 2000 && count_prefix(statuses(), "Read ") == 0; i++) {
    pollURLs();
    usleep(5000);
  }
  auto read = std::find_if(statuses().begin(), statuses().end(),
                           [](auto &t) { return t.rfind("Read ", 0) == 0; });
  ASSERT_NE(read, statuses().end());
  // 5000000000000 / 1024 is exactly 4882812500, a number that does not fit in 32 bits.
  EXPECT_EQ(*read, "Read 0%(0K/4882812500K) of " + u);
}

// A host whose pump plays the user pressing Back while the transfer waits.
struct back_host : recording_host {
  int pumps = 0;
  void pump() override {
    // Tests for exactly the fifth call, so the flag is set once and the transfer is already under
    // way by then.
    if (++pumps == 5) run_state |= RS_EXIT;
  }
};

TEST_F(Net, TheUserCanStopAWaitedTransfer) {
  back_host b;
  host_install(&b);
  std::string u = server.url("/stall?size=2000&ms=4000");
  // The server would pause for 4000 ms. The load comes back because the waiting loop calls pump
  // and then sees the flag in run_state.
  EXPECT_EQ(take(loadURL(u.c_str(), 1)), "(none)");
  EXPECT_EQ(b.statuses.back(), "Error occured on loading " + u);
  // b is destroyed when the test returns, so the fixture's host has to be back in place before
  // TearDown runs.
  host_install(&host.rec);
}

TEST_F(Net, GzipBodyArrivesDecoded) {
  std::string text(5000, 'z');
  text += "end\n";
  server.put("g.txt", text);
  std::string local = take(loadURL(server.url("/gzip?name=g.txt").c_str(), 1));
  EXPECT_EQ(slurp(local), text);
  std::string log = server.log();
  size_t line = log.find("/gzip?name=g.txt ");
  ASSERT_NE(line, std::string::npos);
  // The search starts at position 10 to pass over the "gzip" in the path itself. A match must
  // therefore come from what the server logged behind the path.
  EXPECT_NE(log.substr(line, log.find('\n', line) - line).find("gzip", 10), std::string::npos);
}

TEST_F(Net, RedirectsOnlyToHttp) {
  server.put("target.oxa", "target");
  std::string ok = server.url("/redirect?to=/files/target.oxa");
  EXPECT_EQ(slurp(take(loadURL(ok.c_str(), 1))), "target");
  const char *elsewhere[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x"};
  // A redirect must not lead out of HTTP: following the first of these would turn a remote URL
  // into a read of a local file.
  for (const char *to : elsewhere)
    EXPECT_EQ(take(loadURL(server.url(std::string("/redirect?to=") + to).c_str(), 1)), "(none)")
        << to;
}

TEST_F(Net, SendsTheBaseAsReferer) {
  server.put("r.oxa", "r");
  std::string base = server.url("/files/main.oxa");
  setBaseURL(base.c_str(), 0);
  take(loadURL("r.oxa", 1));
  // The request names the base and not the requested URL, so the server can tell which program
  // asked.
  EXPECT_NE(server.log().find("/files/r.oxa referer=" + base), std::string::npos);
}

TEST_F(Net, ReloadFetchesAgain) {
  server.put("p.oxa", "one");
  std::string u = server.url("/files/p.oxa");
  std::string local = take(loadURL(u.c_str(), 1));
  server.put("p.oxa", "two");
  // The reload goes by the local file name and writes the new content into that same file, so its
  // path stays valid.
  EXPECT_EQ(reloadURL(local.c_str()), 1);
  EXPECT_EQ(slurp(local), "two");
  EXPECT_EQ(server.requests("/files/p.oxa"), 2);
  EXPECT_EQ(statuses().back(), "Loaded URL " + u + " into local file " + local);
  // A file without a URL gives 0 and a status.
  EXPECT_EQ(reloadURL("/no/such/file"), 0);
  EXPECT_EQ(statuses().back(), "Could not find any URL associated with local file /no/such/file");
}

// A Reload that fails keeps the URL of the program's file, so that the
// player can name it; the file itself is gone, and the next load of the URL
// fetches it again.
TEST_F(Net, AFailedReloadKeepsTheUrlAndTheNextLoadFetchesAgain) {
  server.put("gone.oxa", "one");
  std::string u = server.url("/files/gone.oxa");
  std::string local = take(loadURL(u.c_str(), 1));
  // Removing the served file makes the reload fail with status 404.
  std::remove((server.root + "/gone.oxa").c_str());
  EXPECT_EQ(reloadURL(local.c_str()), 0);
  EXPECT_EQ(statuses().back(), "Could not load URL " + u + " into local file " + local);
  EXPECT_EQ(last_url_failure().cause, "HTTP status 404");
  // Asserted first, because building a string from a null pointer is undefined.
  ASSERT_NE(localFileURL(local.c_str()), nullptr);
  EXPECT_EQ(std::string(localFileURL(local.c_str())), u);
  EXPECT_FALSE(exists(local));
  server.put("gone.oxa", "two");
  // The URL is still tied to its old local name, so the new content appears under the same path.
  EXPECT_EQ(take(loadURL(u.c_str(), 1)), local);
  EXPECT_EQ(slurp(local), "two");
}

TEST_F(Net, ReloadOfAUserFileFetchesIntoATemporaryFile) {
  temp_file mine("mine");
  server.put("s.oxa", "served");
  std::string u = server.url("/files/s.oxa");
  std::string fu = "file://localhost" + mine.path;
  // A local file URL gives the path of the file itself and makes no copy.
  std::string local = take(loadURL(fu.c_str(), 0));
  EXPECT_EQ(local, mine.path);
  // Ties the user's own file to a served URL. A reload must then leave that file as it is, so the
  // content goes into a temporary file that becomes the program file.
  setLocalFileURL(u.c_str(), mine.path.c_str());
  EXPECT_EQ(reloadURL(mine.path.c_str()), 1);
  EXPECT_EQ(slurp(mine.path), "mine");
  EXPECT_NE(std::string(get_program_file()), mine.path);
  EXPECT_EQ(slurp(get_program_file()), "served");
  // The program file is a global and would otherwise still name the fetched file in later tests.
  set_program_file(nullptr);
}

TEST_F(Net, BackgroundTransferAdvancesInPollURLs) {
  std::string u = server.url("/slow?size=8192&chunk=1024&ms=10");
  std::string local = take(loadURL(u.c_str(), 0));
  ASSERT_NE(local, "(none)");
  // Nothing waits here, so each pollURLs call moves the transfer along. The limit of 2000 rounds
  // keeps a lost completion text from hanging the test.
  for (int i = 0; i < 2000 && statuses().back() != "Loaded " + u + " succesfully"; i++) {
    pollURLs();
    usleep(2000);
  }
  EXPECT_EQ(slurp(local).size(), 8192u);
  // A later waited request for the same URL is served from the same file.
  EXPECT_EQ(take(loadURL(u.c_str(), 1)), local);
  EXPECT_EQ(server.requests("/slow?size=8192&chunk=1024&ms=10"), 1);
}

TEST_F(Net, WaitingTakesOverABackgroundTransfer) {
  std::string u = server.url("/slow?size=8000&chunk=1000&ms=10");
  std::string local = take(loadURL(u.c_str(), 0));
  // The second load waits for the running transfer and returns the same file, complete with its
  // 8000 bytes.
  EXPECT_EQ(take(loadURL(u.c_str(), 1)), local);
  EXPECT_EQ(slurp(local).size(), 8000u);
}

TEST_F(Net, FileUrlsAreReadInPlaceAndNeverDeleted) {
  char t[] = "/tmp/orvanta-net-XXXXXX";
  ASSERT_TRUE(mkdtemp(t));
  std::string path = std::string(t) + "/my prog%.oxa";
  std::ofstream(path) << "keep";
  // In the URL the space is written as %20 and the percent sign as %25; the loader must decode
  // both to find the file.
  std::string u = "file://localhost" + std::string(t) + "/my%20prog%25.oxa";
  std::string local = take(loadURL(u.c_str(), 1));
  EXPECT_EQ(local, path);
  server.put("f.oxa", "fetched");
  std::string fetched = take(loadURL(server.url("/files/f.oxa").c_str(), 1));
  // Deletes what the loader fetched. The local file was only read in place, so it has to survive.
  WWWFree();
  EXPECT_FALSE(exists(fetched));
  EXPECT_EQ(slurp(path), "keep");
  temp_dir_remove();
  url_init();
  // rmdir removes only an empty directory, so the file goes first.
  unlink(path.c_str());
  rmdir(t);
}

// The access policy of openURL for local files, under each combination of
// the two settings.
TEST_F(Net, OpenUrlObeysTheAccessSettings) {
  temp_file data("data");
  temp_file ini("", ".ini");
  // Each row gives the two settings, the mode, whether the open succeeds and which warning
  // appears. "rw" needs both settings, and its refusal is reported as one for writing even where
  // only read access is off.
  struct {
    int access, write;
    const char *mode;
    bool opens;
    const char *warning;
  } cases[] = {
      {0, 0, "r", false, "4388"}, {0, 0, "w", false, "4387"}, {0, 0, "rw", false, "4387"},
      {1, 0, "r", true, nullptr}, {1, 0, "w", false, "4387"}, {1, 0, "rw", false, "4387"},
      {0, 1, "r", false, "4388"}, {0, 1, "w", true, nullptr}, {0, 1, "rw", false, "4387"},
      {1, 1, "r", true, nullptr}, {1, 1, "w", true, nullptr}, {1, 1, "rw", true, nullptr},
  };
  for (auto &c : cases) {
    std::ofstream(ini.path) << "[Orvanta]\nAllowLocalAccess=" << c.access
                            << "\nAllowLocalWrite=" << c.write << "\n";
    settings_load(ini.path.c_str());
    // Written anew for each case, since a case that opened the file for writing has emptied it.
    std::ofstream(data.path) << "data";
    host.rec.boxes.clear();
    run_state = 0;
    int fd = openURL(data.path.c_str(), c.mode);
    std::string what = std::to_string(c.access) + std::to_string(c.write) + c.mode;
    EXPECT_EQ(fd > 0, c.opens) << what;
    // A refusal is a warning: it shows a box but sets no stop flag.
    EXPECT_EQ(run_state, 0u) << what;
    if (c.warning) {
      ASSERT_EQ(host.rec.boxes.size(), 1u) << what;
      std::string reading = "Error: Warning: Å(Oxa) program is trying to open local file for ";
      reading += std::string(c.warning) == "4388" ? "reading." : "writing.";
      // Only the beginning is compared, up to the word that tells reading from writing.
      EXPECT_EQ(host.rec.boxes[0].substr(0, reading.size()), reading) << what;
    } else {
      EXPECT_TRUE(host.rec.boxes.empty()) << what;
    }
    if (fd > 0) {
      // Writing modes truncate.
      EXPECT_EQ(slurp(data.path), std::strchr(c.mode, 'w') ? "" : "data") << what;
      close(fd);
    }
  }
  // The settings are global, so loading a path that does not exist drops the values of this test.
  settings_load("/nonexistent");
}

// A file made by openURL is data (the umask applies), and a descriptor 0
// (standard input closed) is a descriptor like any other.
TEST_F(Net, OpenUrlMakesDataFilesAndAcceptsDescriptorZero) {
  temp_file ini("", ".ini");
  std::ofstream(ini.path) << "[Orvanta]\nAllowLocalAccess=1\nAllowLocalWrite=1\n";
  settings_load(ini.path.c_str());
  temp_file data("");
  // The file must not exist, or openURL would open it with the mode temp_file gave it instead of
  // creating it.
  unlink(data.path.c_str());
  // The umask belongs to the whole process and is put back right after the open. A file created
  // with 0666 under 022 ends up as 0644.
  mode_t old = umask(022);
  int fd = openURL(data.path.c_str(), "w");
  umask(old);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st {};
  ASSERT_EQ(stat(data.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Keeps standard input under another number. Once 0 is closed, the next open gets it, because
  // POSIX hands out the lowest free descriptor.
  int in = dup(0);
  close(0);
  fd = openURL(data.path.c_str(), "r");
  EXPECT_EQ(fd, 0);
  EXPECT_TRUE(url_descriptor(0));
  if (fd >= 0) close(fd);
  // Puts standard input back on descriptor 0 before the copy is closed.
  dup2(in, 0);
  close(in);
  settings_load("/nonexistent");
}

TEST_F(Net, OpenUrlOfARemoteFileIsReadOnly) {
  server.put("d.txt", "remote data");
  std::string u = server.url("/files/d.txt");
  int fd = openURL(u.c_str(), "w");
  ASSERT_GT(fd, 0);
  // The open succeeds despite the mode "w", but the descriptor refuses writes, so the fetched file
  // keeps its content.
  EXPECT_EQ(write(fd, "x", 1), -1);
  close(fd);
  std::string local = take(loadURL(u.c_str(), 1));
  EXPECT_EQ(slurp(local), "remote data");
}

}  // namespace

namespace {

// A remote file opened with openURL is read while it still arrives.
TEST_F(Net, RemoteFileIsReadableWhileItArrives) {
  std::string u = server.url("/stall?size=2000&ms=500");
  int fd = openURL(u.c_str(), "r");
  ASSERT_GT(fd, 0);
  // Polls until the newest status is the given text, for at most 3000 rounds, so a missing text
  // leads to a failed check and not to a hang.
  auto poll_until = [&](const std::string &text) {
    for (int i = 0; i < 3000 && statuses().back() != text; i++) {
      pollURLs();
      usleep(1000);
    }
  };
  // The percentage comes from the bytes, 1000 of 2000, while the K figures are rounded down: 1000
  // / 1024 is 0 and 2000 / 1024 is 1.
  poll_until("Read 50%(0K/1K) of " + u);
  char buf[4096];
  EXPECT_EQ(read(fd, buf, sizeof buf), 1000);
  // Zero means only that nothing more has arrived yet. The same descriptor keeps its place at byte
  // 1000 and delivers the other half once the transfer is complete.
  EXPECT_EQ(read(fd, buf, sizeof buf), 0);
  poll_until("Loaded " + u + " succesfully");
  EXPECT_EQ(read(fd, buf, sizeof buf), 1000);
  close(fd);
}

}  // namespace
