// The argument reports: the line of the argument item.
#include "base/messages.h"
#include "records/op.h"

// Without an item the line is passed as -1.
void report_line(const expr_item *item, const char *text) {
  report_caption("Parameter error", item ? item->line : -1, text);
}

void report_line(const expr_item *item, const std::string &text) {
  report_line(item, text.c_str());
}

void report_arg(const expr_item *item, int format_number, int argno,
                const char *function) {
  // The item supplies only the line; a NULL function name goes into the message as an empty text.
  std::string t = msg(format_number, argno, function ? function : "");
  report_caption("Paameter error", item ? item->line : -1, t.c_str());  // sic
}

