// The parking list of parse records given up after an error.
#include "parser/discard.h"

#include <vector>

#include "base/list.h"
#include "records/release.h"
#include "records/objects.h"
#include "records/model.h"

namespace {

struct parked {
  uint8_t what, code;
  void *p;
};

std::vector<parked> parking;

}  // namespace

enum : uint8_t { PARK_OP = 0, PARK_ACTION = 1, PARK_INIT = 2, PARK_VALUE = 3 };

void discard_op(op *o) {
  if (o) parking.push_back({PARK_OP, 0, o});
}

void discard_action(action *a) {
  if (a) parking.push_back({PARK_ACTION, 0, a});
}

void discard_init(init_item *it) {
  if (it) parking.push_back({PARK_INIT, 0, it});
}

// A value with from_param set is never parked, which is why discard_flush can pass 0 for it.
void discard_value(uint8_t code, uint8_t from_param, void *value) {
  if (value && !from_param) parking.push_back({PARK_VALUE, code, value});
}

void discard_flush() {
  // Nothing checks for duplicates, so a record, or a part of one already parked, must not be
  // parked again or it would be freed twice.
  for (parked &x : parking) switch (x.what) {
      case PARK_OP: op_free(static_cast<op *>(x.p)); break;
      case PARK_ACTION: action_list_free(static_cast<action *>(x.p), 1); break;
      case PARK_INIT: init_list_free(static_cast<init_item *>(x.p)); break;
      default: parsed_value_free(x.code, 0, x.p); break;
    }
  parking.clear();
  // clear() keeps the capacity; this asks the vector to give it back.
  parking.shrink_to_fit();
}
