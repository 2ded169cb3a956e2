// The optimizer: attribute expressions into run form, with constant
// folding and the registration of the variables each attribute reads.
#pragma once

#include "records/op.h"

struct nattr;

// `op` is a parse-time tree. *is_constant becomes 1 when the result is a
// literal; *has_call becomes 1 when it contains a call (never cleared here).
op *optimize(op *o, nattr *a, int *is_constant, int *has_call);
// The same for a tree an object use bound to a parameter, which may be in
// run form: a use of an object inside its own use binds its arguments as
// copied through the enclosing use's bindings.
op *optimize_bound(op *o, nattr *a, int *is_constant, int *has_call);
