// valtype: the value type of an expression record, by its kind code.
#include "base/messages.h"
#include "records/op.h"

uint8_t valtype(op *o) {
  if (!o) {
    report(MSG_ERROR, load_message(4285, nullptr));
    return 0;
  }
  uint8_t t;
  switch (o->flag) {
    case 17: case 18: case 19: {
      auto *r = static_cast<array_ref *>(o->left.p);
      t = r && r->indexes ? o->flag - 16 : o->flag - 13;
      break;
    }
    case 1: case 5: case 9: case 33: case 37: case 65: case 128: t = VT_INT; break;
    case 2: case 6: case 10: case 34: case 38: case 66: t = VT_FLOAT; break;
    case 3: case 7: case 11: case 35: case 39: case 67: t = VT_TEXT; break;
    default:
      report(MSG_ERROR, msg(4286, o->flag));
      return 0;
  }
  return o->vtype = t;
}
