// Shape-specialised evaluation: a run-time node gets, when it is made, the
// routines that compute its integer and its float value for exactly its
// shape (operator and operand kinds), so that evaluating it does not look
// at its kind again. Every routine gives what the evaluator's general forms
// give, reports and stops included.
#pragma once

#include "records/op.h"

// Sets o->ri and o->rf for a node whose children are already set; a text
// node keeps NULL in both, and so do shapes left to the general forms.
void op_specialize(op *o);

// The evaluator's general forms, for nodes of any shape.
int32_t calc_any(op *o);
double f_calc_any(op *o);
// The element an array access addresses, or NULL when the addressing failed
// (reported) or the array has no storage.
void *element(op *o);
