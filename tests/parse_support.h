// Parsing a program text into a fresh instance for the tests, with its
// diagnostics in a compact form, and a printer for expression trees.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "base/memory.h"
#include "records/action.h"
#include "records/operators.h"
#include "records/objects.h"
#include "parser/lexer.h"
#include "records/model.h"
#include "builtins/builtins.h"
#include "records/release.h"
#include "parser/parser.h"
#include "support.h"

// A box of a parse message becomes "LINE: TEXT"; any other box "box: TEXT".
inline std::string compact(const std::string &box) {
  // The file name in this frame must equal the one that parsed gives its instance, or every parse
  // message would come out as "box:".
  const std::string frame = "Error: Parse error: \"t.oxa\", at line ";
  std::string s = box;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  if (s.compare(0, frame.size(), frame) == 0) {
    s = s.substr(frame.size());
    // A text such as "2: Error: Unknown statement.\n." loses its last three characters. The size
    // test keeps size() - 3 from wrapping around on a shorter text.
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, ".\n.") == 0) s.resize(s.size() - 3);
    return s;
  }
  // Drops the seven characters of the outer "Error: " only, so "Error: Warning: X" becomes "box:
  // Warning: X".
  if (s.compare(0, 7, "Error: ") == 0) s = s.substr(7);
  return "box: " + s;
}

// Parses one text on construction and keeps the instance alive for inspection. The host is
// declared first, so it is in place before parsing and outlives the sim_dispose call in the
// destructor.
struct parsed {
  scoped_host host;
  sim_instance *sim;
  explicit parsed(const std::string &text) {
    // The error bits are global and would otherwise carry over from an earlier parse. For the same
    // reason would_start speaks for the latest parse, not for this object in particular.
    run_state = 0;
    sim = sim_create(8, 8, 0);
    sim->file_name = xstrdup("t.oxa");
    // An empty text is opened with size 1, as fmemopen may refuse a size of 0; the byte read is
    // then the string's terminator. The stream is read-only, so the const_cast leads to no write.
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size() ? text.size() : 1, "rb");
    parse_program(f);
    std::fclose(f);
  }
  ~parsed() { sim_dispose(); }
  bool would_start() const { return !(run_state & RS_ERROR); }
  std::string messages() const {
    std::string out;
    for (auto &b : host.rec.boxes) out += (out.empty() ? "" : " | ") + compact(b);
    return out;
  }
  fdecl *function(const char *name) const { return find_function(sim->functions, name); }
};

// Names an operator by the address of its routine. Integer, float and text variants share a name;
// the kind letter printed by tree tells them apart. An unlisted routine gives "?".
inline std::string op_name(const op *o) {
  static const std::map<void *, const char *> names = {
      {(void *)op_or_i, "or"}, {(void *)op_or_f, "or"}, {(void *)op_and_i, "and"},
      {(void *)op_and_f, "and"}, {(void *)op_bitor_i, "bitor"}, {(void *)op_bitor_f, "bitor"},
      {(void *)op_bitand_i, "bitand"}, {(void *)op_bitand_f, "bitand"}, {(void *)op_eq_i, "eq"},
      {(void *)op_eq_f, "eq"}, {(void *)op_ne_i, "ne"}, {(void *)op_ne_f, "ne"},
      {(void *)op_lt_i, "lt"}, {(void *)op_lt_f, "lt"}, {(void *)op_le_i, "le"},
      {(void *)op_le_f, "le"}, {(void *)op_gt_i, "gt"}, {(void *)op_gt_f, "gt"},
      {(void *)op_ge_i, "ge"}, {(void *)op_ge_f, "ge"}, {(void *)op_shl_i, "shl"},
      {(void *)op_shr_i, "shr"}, {(void *)op_add_i, "add"}, {(void *)op_add_f, "add"},
      {(void *)op_sub_i, "sub"}, {(void *)op_sub_f, "sub"}, {(void *)op_mul_i, "mul"},
      {(void *)op_mul_f, "mul"}, {(void *)op_div_f, "div"}, {(void *)op_rem_i, "rem"},
      {(void *)op_rem_f, "rem"}, {(void *)op_pow_i, "pow"}, {(void *)op_pow_f, "pow"},
      {(void *)op_plus_i, "plus"}, {(void *)op_plus_f, "plus"}, {(void *)op_neg_i, "neg"},
      {(void *)op_neg_f, "neg"}, {(void *)op_not_i, "not"}, {(void *)op_not_f, "not"},
      {(void *)op_inc_i, "inc"}, {(void *)op_freeze_i, "freeze"}, {(void *)op_freeze_f, "freeze"},
      {(void *)op_freeze_t, "freeze"}, {(void *)l_ass, "l_ass"}, {(void *)r_ass, "r_ass"},
      {(void *)t_ass, "t_ass"}};
  // The table holds untyped addresses, so the routine is read through one member of fn whatever
  // its real signature is.
  auto it = names.find(reinterpret_cast<void *>(o->fn.i));
  return it == names.end() ? "?" : it->second;
}

// (name.KIND left right) for operators, the value or name for leaves.
inline std::string tree(const op *o) {
  if (!o) return "NULL";
  char buf[64];
  switch (o->flag) {
    case 1: return std::to_string(o->left.i);
    // %g prints 2.0 as "2", the same as the integer 2, so a test that cares about the difference
    // has to check flag too.
    case 2: snprintf(buf, sizeof buf, "%g", o->left.f); return buf;
    case 3: return std::string("\"") + o->left.t + "\"";
    case 5: case 6: case 7: return std::string("const:") + static_cast<constdecl *>(o->left.p)->name;
    case 9: case 10: case 11: return static_cast<vdecl *>(o->left.p)->name;
    case 17: case 18: case 19: {
      auto *r = static_cast<array_ref *>(o->left.p);
      std::string s = static_cast<vdecl *>(r->target)->name;
      // A whole array has no indexes and prints as its bare name, an element as k[1][2].
      for (expr_item *i = r->indexes; i; i = i->next) s += "[" + tree(i->expr) + "]";
      return s;
    }
    case 33: case 34: case 35: {
      auto *a = static_cast<act *>(o->left.p);
      std::string s = std::string("call:") + static_cast<fdecl *>(a->target)->name;
      for (expr_item *i = a->args; i; i = i->next) s += " " + tree(i->expr);
      return "(" + s + ")";
    }
    case 128: return std::string("param:") + static_cast<aparam *>(o->left.p)->name;
    case 'A': case 'B': case 'C': {
      std::string s = "(" + op_name(o) + "." + static_cast<char>(o->flag) + " " + tree(o->left.o);
      // Unary operators leave right null, which gives "(neg.A a)" with a single operand.
      if (o->right) s += " " + tree(o->right);
      return s + ")";
    }
    // Covers kinds without a printed form: a built-in call, flag '&', comes out as "flag38".
    default: return "flag" + std::to_string(o->flag);
  }
}
