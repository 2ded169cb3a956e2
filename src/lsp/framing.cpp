// JSON-RPC framing: header blocks, Content-Length, bodies split over reads
// or several in one.
#include "lsp/framing.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The value of Content-Length in a header block, or -1.
long long content_length(const std::string &head) {
  long long len = -1;
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    at = end + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) return -1;
    // The comparison covers only the characters before the colon, so "Content" alone would match;
    // the length test demands the whole name.
    if (strncasecmp(line.c_str(), "Content-Length", colon) == 0 && colon == 14) {
      const char *v = line.c_str() + colon + 1;
      while (*v == ' ') v++;
      // strtoll would accept a sign, so a digit is demanded first: "-5" and an empty value both
      // give -1.
      if (!std::isdigit(static_cast<unsigned char>(*v))) return -1;
      char *stop;
      len = std::strtoll(v, &stop, 10);
      while (*stop == ' ') stop++;
      if (*stop) return -1;
    }
  }
  return len;
}

}  // namespace

int frame_reader::next(std::string *body, std::string *why) {
  size_t head_end = buf.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    if (buf.size() <= FRAME_MAX_HEADER) return 0;
    *why = "header without an end";
    buf.clear();
    return -1;
  }
  long long len = content_length(buf.substr(0, head_end));
  // An overlong number comes back from strtoll as the largest long long and is refused here too.
  if (len < 0 || static_cast<unsigned long long>(len) > FRAME_MAX_BODY) {
    *why = len < 0 ? "header without a valid Content-Length" : "body too large";
    buf.erase(0, head_end + 4);
    return -1;
  }
  size_t start = head_end + 4;
  // Nothing has been removed from buf yet, so the call can be repeated after more input and parses
  // the same header again.
  if (buf.size() - start < static_cast<size_t>(len)) return 0;
  body->assign(buf, start, static_cast<size_t>(len));
  buf.erase(0, start + static_cast<size_t>(len));
  return 1;
}

// The length counts the body's bytes, not its characters.
std::string frame(const std::string &body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
