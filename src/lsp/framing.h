// JSON-RPC framing of the language server protocol: a header block with
// Content-Length, a blank line, and that many bytes of body.
#pragma once

#include <cstddef>
#include <string>

// Collects what arrives in pieces and hands out whole bodies.
struct frame_reader {
  std::string buf;
  void feed(const char *data, size_t n) { buf.append(data, n); }
  // 1: a body in *body; 0: more input is needed; -1: a bad header block was
  // dropped, *why says what was wrong (the next message is read after it).
  int next(std::string *body, std::string *why);
};

// The body with its header.
std::string frame(const std::string &body);

// Bodies larger than this are refused as a bad header.
enum : size_t { FRAME_MAX_BODY = 64u << 20, FRAME_MAX_HEADER = 8192 };
