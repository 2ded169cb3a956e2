// valtype: the value type of an expression record, by its kind code.
#include "base/messages.h"
#include "records/op.h"

// Besides returning the type it stores it in o->vtype; the two failure paths return 0 and leave
// vtype as it was.
uint8_t valtype(op *o) {
  if (!o) {
    report(MSG_ERROR, load_message(4285, nullptr));
    return 0;
  }
  uint8_t t;
  switch (o->flag) {
    case F_INT_ARRAY: case F_FLOAT_ARRAY: case F_TEXT_ARRAY: {
      auto *r = static_cast<array_ref *>(o->left.p);
      // Indexes pick one element: for F_FLOAT_ARRAY (18), 18 & 3 = 2, VT_FLOAT. Without them it is
      // the whole array: 2 + 4 - 1 = 5, VT_FLOAT_ARRAY.
      t = r && r->indexes ? vt_of(o->flag) : vt_of(o->flag) + VT_INT_ARRAY - VT_INT;
      break;
    }
    case F_INT_LIT: case F_INT_CONST: case F_INT_VAR: case F_INT_USERCALL: case F_INT_BUILTIN: case F_INT_OPER: case F_APARAM: t = VT_INT; break;
    case F_FLOAT_LIT: case F_FLOAT_CONST: case F_FLOAT_VAR: case F_FLOAT_USERCALL: case F_FLOAT_BUILTIN: case F_FLOAT_OPER: t = VT_FLOAT; break;
    case F_TEXT_LIT: case F_TEXT_CONST: case F_TEXT_VAR: case F_TEXT_USERCALL: case F_TEXT_BUILTIN: case F_TEXT_OPER: t = VT_TEXT; break;
    default:
      report(MSG_ERROR, msg(4286, o->flag));
      return 0;
  }
  return o->vtype = t;
}
