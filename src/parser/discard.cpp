// The parking list of parse records given up after an error.
#include "parser/discard.h"

#include <vector>

#include "base/list.h"
#include "records/release.h"
#include "records/objects.h"
#include "records/model.h"

namespace {

// Collects given-up records in one list, each tagged with its kind, until discard_flush passes it
// to the release routine for that kind. Null pointers are not queued, and a record may be parked
// only once, or the flush would free it twice.
struct parked {
  uint8_t what;
  attr_source p;
};

std::vector<parked> parking;

}  // namespace

enum : uint8_t { PARK_OP = 0, PARK_ACTION = 1, PARK_INIT = 2, PARK_VALUE = 3 };

void discard_op(op *o) {
  if (o) parking.push_back({PARK_OP, source_of(o)});
}

void discard_action(action *a) {
  if (a) parking.push_back({PARK_ACTION, {SRC_NONE, a}});
}

void discard_init(init_item *it) {
  if (it) parking.push_back({PARK_INIT, {SRC_NONE, it}});
}

// A value that comes from a parameter is left out, as it only names the parameter.
void discard_value(attr_source value) {
  if (value.p && !value.from_param()) parking.push_back({PARK_VALUE, value});
}

void discard_flush() {
  for (parked &x : parking) switch (x.what) {
      case PARK_OP: op_free(x.p.expr()); break;
      case PARK_ACTION: action_list_free(static_cast<action *>(x.p.p), 1); break;
      case PARK_INIT: init_list_free(static_cast<init_item *>(x.p.p)); break;
      default: source_free(x.p, 0); break;
    }
  parking.clear();
  parking.shrink_to_fit();
}
