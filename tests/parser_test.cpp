// The parser: diagnostics of small programs (text and line), the operator
// trees it builds, and the shapes of declarations and statements.
#include <gtest/gtest.h>

#include "parse_support.h"

namespace {

#define TOO_FEW_TEXT "Warning: Essential attribute(s) missing - too few points.\nUsing default values"
#define TOO_FEW "1: " TOO_FEW_TEXT
#define NO_COLOR_TEXT "Warning: Essential attribute COLOR missing for the object.\nUsing default color"
// a point-list error skips the rest of the attribute list
#define SKIPPED "1: " TOO_FEW_TEXT " | 1: " NO_COLOR_TEXT

// One row of the diagnostics table. In these rows a program would start exactly when none of its
// messages begins with "Error"; warnings and texts such as "Expected function identifier" don't
// stop it.
struct diag_case {
  const char *program;
  // The whole output in order, joined by " | ". A message carries its line number, or "box" when
  // it came through a message box; an empty string means that nothing was reported.
  const char *messages;
  bool starts;
};

// Each program is one or more lines; "MAIN" stands for "int main() ".
const diag_case diagnostics[] = {
    {"int main() { }", "", true},
    {"a, b; float f = 1.5; text t = \"x\";", "", true},
    // expressions
    {"int a;\nint main() { a = (1 + 2; }", "2: Error: Misses end parenthesis ')' in expression.", false},
    {"int a;\nint main() { a = -; }",
     "2: Error: Token in illegal context | 2: Error: Unary operator without operand", false},
    // the offending token is handed back after the skip, so recovery cascades
    {"int a;\nint main() { a = - -a; }",
     "2: Error: Token in illegal context | 2: Error: Unary operator without operand | "
     "2: Error: Token in illegal context | 2: Error: Illegal statement | 2: Error: Illegal statement | "
     "2: Abnormal termination of function",
     false},
    {"int a;\nint main() { a = f(); }",
     "2: Error: Token in illegal context | box: Error: There is no matching declaration for identifier 'f',",
     false},
    {"int a;\nint main() { a = g(1 2); }\nint g(int x) { }", "2: Error in parameter (index) list", false},
    {"int main() {\n return;\n}", "2: Error: Token in illegal context | 3: Abnormal termination of function", false},
    {"text t;\nint main() { t = -t; }", "2: Error: Operator '-' cannot take this operand", false},
    {"float x;\nint main() { x = ++x; }", "2: Error: Operator '++' cannot take this operand", false},
    {"text t;\nint main() { t = #t; }", "", true},
    // statements
    {"int main() {\n 5;\n}", "2: Error: Unknown statement", false},
    {"int main() {\n if (1) 5; }", "2: Error: Unknown symbol 5 in this context", false},
    {"int main() {\n x = 1;\n}",
     "2: Error: Illegal statement | box: Error: There is no matching declaration for identifier 'x',", false},
    {"int main() { const int K = 1;\n K = 2; }",
     "2: Error: Illegal statement | box: Error: There is no matching declaration for identifier 'K',", false},
    {"int k[3];\nint main() { k = 1; }", "2: Error: Illegal statement", false},
    {"int main() { f;\n g(1); }\nint f() { }",
     "box: Error: There is no matching declaration for identifier 'g',", false},
    {"int main() { if ; }", "1: Error: No left parenthesis '(' in if test", false},
    {"int main() { if 1 x; }",
     "1: Error: No left parenthesis '(' in if test | 1: Error in 'if', misses ';'? | "
     "1: Abnormal termination of function", false},
    {"int main() { while 1; }",
     "1: Error: No left parenthesis '(' in while test | 1: Error: Unknown statement", false},
    {"int main() { int i; for i; }",
     "1: Error: No left parenthesis '(' in for-statement | 1: Error: Illegal statement", false},
    {"int main() { int i;\n for (; i < 3; i = i + 1) ; }",
     "2: Error: Expected assignment or call as init in for-statement", false},
    {"int main() { int i; switch i; }",
     "1: Error: No left parenthesis '(' in switch-statement | 1: Error: Illegal statement", false},
    {"int main() { int i; switch (i) i; }", "1: Error in switch-statement, lacks left brace '{' ?", false},
    {"int main() { int i; switch (i) { case 1 i = 2; } }",
     "1: Error: Colon missed after case-expression in switch-statement | 1: Error: Illegal statement | "
     "1: Error: Illegal statement | 1: Abnormal termination of function", false},
    {"int main() { int i; switch (i) { case 1: i = 2; break; } }",
     "1: Error: Unreachable simulation code in switch-statement", false},
    {"int main() { int i; switch (i) { case 1: i = 2; break case 2: i = 3; } }", "", true},
    {"int main() { int i;\n if (i) { i = 1;", 
     "2: Warning: Opening brace '{' lacks matching closing brace '}' | 2: Abnormal termination of function",
     true},  // neither text begins with "Error"
    // declarations
    {"int main() { int a b; }",
     "1: Error in integer declaration | 1: Error: Unknown statement | 1: Abnormal termination of function", false},
    {"int main() { float a = 1 2;\n a = 3; }", "1: Error in floating point declaration", false},
    {"int main() { text ; }", "1: Error: Missing identifier name in text declaration", false},
    {"int main() { float ; }", "1: Error: Missing identifier name in floating point declaration", false},
    {"int main() { text a 1, b; a = b; }", "1: Error in text declaration", false},
    {"int main() { int i; switch (i) { case 1: i = 2;",
     "1: Error in switch-statement misses right brace '}'? | 1: Abnormal termination of function", false},
    {"object o(expr c) { }\nint main() { o 5; }", "2: Error: Expected ',' or ';', found '5'", false},
    {"int main() { int k[2] = 3; }",
     "1: Error: Too few levels of braces in array declaration | 1: Error: Unknown statement", false},
    {"int main() { int k[2] = {{1}}; }",
     "1: Error: Token in illegal context | 1: Error: Token in illegal context", false},
    {"int main() { const int K = -5, L = 7; const float F = 5; }",
     "1: Error: Illegal assignment in constant declaration", false},
    {"int main() { const K = 1; }",
     "1: Error: Missing type in constant declaration(s) | 1: Error in constant declaration(s) | "
     "1: Error: Unknown statement | 1: Abnormal termination of function",
     false},
    {"int main() { const int 5; }",
     "1: Error: Expected constant identifier, found '5' | 1: Error in integer constant declaration(s) | "
     "1: Error: Unknown statement | 1: Abnormal termination of function",
     false},
    {"int main() { const text T 1; }",
     "1: Error: Expected assignment '=' to constant, found '1' | 1: Error in text constant declaration(s) | "
     "1: Error: Unknown statement | 1: Abnormal termination of function",
     false},
    {"int x, ;", "1: Error: Missing identifier name in integer declaration", false},
    {"float x 1, y;", "1: Error in integer declaration", false},
    // functions and objects
    {"int a;\nint f(int a) { }", "2: Error: Parameter 'a' already declared", false},
    {"int f(int b, float b) { }", "1: Error: Parameter 'b' already declared", false},
    {"int f(bogus x) { }\nint main() { }", "1: Error: Illegal type 'bogus' in function declaration", false},
    {"int f(int) { }\nint main() { }", "1: Error: Expected identifier in parameter-list found ')'.", false},
    {"int f(int a[) { }", "1: Error: Closing bracket ']' is missing", false},
    {"int f(int a b) { }", "1: Error: Illegal symbol 'b' after identifier. Expected ')' or ','", false},
    {"int f() x", "1: Error: Expected '{', found 'x'.", false},
    {"int main() { }\n;\nint g() { }", "2: Expected function identifier", true},
    {"object o { }", "1: Error: Expected '{', found '}'.", false},
    {"object o(expr c, bogus d, points) { }",
     "1: Expected attribute type specifier, found bogus | 1: Expected attribute identifier, found )", true},
    // graphics
    {"int main() { box points = ((10, 10), (50, 40)), color = 3; }", "", true},
    {"int main() { int x; box points = ((0,0),(1,1)), color = 3\n x = 1; x = 2; }",
     "2: Error: Expected ',' or ';', found 'x'", false},
    {"int main() { box points = ((0,0),(1,1)), color 3; }",
     "1: Error: Expected '=' after attribute, found '3'", false},
    {"int main() { box points = ((0,0),(1,1)), bogus = 1, color = 1; }",
     "1: Warning: Unknown attribute 'bogus' | 1: Error: Expected ',' or ';', found 'bogus' | "
     "1: Warning: Essential attribute COLOR missing for the object.\nUsing default color", false},
    {"int main() { line points = ((0,0),(1,1),(2,2)), color = 1; }",
     "1: Warning: Object contains redundant points. Ignoring", true},
    {"int main() { box color = 1; }",
     "1: Warning: Essential attribute(s) missing - too few points.\nUsing default values", true},
    {"int main() { box points = ((0,0),(1,1)); }",
     "1: Warning: Essential attribute COLOR missing for the object.\nUsing default color", true},
    {"int main() { polygon points = ((0,0),(1,1)), fill = 1, image = \"a.gif\"; }", "", true},
    {"int main() { polygon points = ((0,0),(1,1)), image = \"a.gif\"; }",
     "1: Warning: Essential attribute COLOR missing for the object.\nUsing default color", true},
    {"int main() { image points = ((0,0)), color = 1; }",
     "1: Warning: Essential attribute IMAGE missing for the object.\nUsing default image", true},
    {"int main() { textobj points = ((0,0)), color = 1; }",
     "1: Warning: Essential attribute OUTTEXT or OUTINT or OUTFLOAT missing.\n Using default text", true},
    {"int main() { textobj points = ((0,0)), outint = 1, outfloat = 2.0, color = 1; }",
     "box: Warning: Attempt to set OUTFLOAT-attribute when OUTTEXT- or OUTINT-attribute\nis already set. Ignoring",
     true},
    {"int main() { textobj points = ((0,0)), outfloat = 1.0, outint = 2, outtext = \"a\", color = 1; }",
     "box: Warning: Attempt to set OUTINT-attribute when OUTTEXT- or OUTFLOAT-attribute\nis already set. Ignoring | "
     "box: Warning: Attempt to set OUTTEXT-attribute when OUTINT- or OUTFLOAT-attribute\nis already set. Ignoring",
     true},
    {"int main() { box points = ((0,0),(1,1)), color = 1, decimals = 2, outint = 1, outfloat = 1.0; }",
     "box: Warning: The DECIMALS-attribute is not valid for that object | "
     "box: Warning: The OUTINT-attribute is not valid for that object | "
     "box: Warning: The OUTFLOAT-attribute is not valid for that object",
     true},
    {"int main() { image points = ((0,0)), image = \"a\", color = 1, fill = 1, lw = 2, dsh = 1, font = \"f\"; }",
     "", true},
    {"int main() { box points = ((0,0),(1,1)), color = 1, col = 2; }",
     "box: Error: Attempt to set same attribute multiple times", false},
    {"int main() { inputarea points = ((0,0),(1,1)), color = 1; }",
     "1: Warning: Illegal attribute for inputobject", true},
    {"int main() { box points = (1, 2), color = 1; }",
     "1: Error: No opening parenthesis '(' in point list | " SKIPPED, false},
    {"int main() { box points = ((1 2)), color = 1; }",
     "1: Error: Expected ',' between expressions in point, found 2 | " SKIPPED, false},
    {"int main() { box points = ((1, 2) 3), color = 1; }",
     "1: Error: No closing parenthesis ')' in point | " SKIPPED, false},
    {"int main() { inputarea points = ((0,0),(1,1)), translation = (PageUp : f); }\nint f() { }",
     "1: Warning: Unknown event 'PageUp' ignored", true},
    {"int main() { inputarea points = ((0,0),(1,1)), translation = (Button1 f); }",
     "1: Error: Missing colon ':' after events", false},
    {"int main() { inputarea points = ((0,0),(1,1)), translation = x; }",
     "1: Error: No opening parenthesis '(' in translation list | 1: Error: Expected ',' or ';', found 'x'", false},
    {"int main() { window points = ((0,0),(9,9));\n box points = ((0,0),(1,1)), color = 1;\n"
     " inputarea points = ((0,0),(1,1));\n endwindow; }",
     "", true},
    {"int main() { window points = ((0,0),(9,9));\n { }",
     "2: Error: Simulation code started inside window declaration.\n", false},
    {"int main() { window points = ((0,0),(9,9));\n window; endwindow; }",
     "2: Error: Nested window declarations are not allowed.\n | 2: Error: Unknown statement", false},
    {"int main() { window points = ((0,0),(9,9));\n endwindow }",
     "2: Error: endwindow is missing semicolon | 2: Abnormal termination of function", false},
    {"int x; int main() { window points = ((0,0),(9,9));\n x = 1;\n endwindow; }",
     "2: Error: Unknown command in this context", false},
    {"object o(expr c) { box points = ((0,0),(1,1)), color = c; }\nint main() { o c = 3, d = 4; }",
     "2: Error: Expected ',' or ';', found 'd'", false},
    {"object o(expr c, points p, translation t) {\n box points = p, color = c;\n"
     " inputarea points = p, translation = t; }\n"
     "int main() { o c = 3, p = ((1,1),(2,2)), t = (Button1 : f); }\nint f() { }",
     "", true},
    {"object o(expr c, points p) {\n box points = c, color = 1; }",
     "2: Error: No opening parenthesis '(' in point list | 2: " TOO_FEW_TEXT " | 2: " NO_COLOR_TEXT, false},
    {"object o(translation t) {\n t = 1; }",
     "2: Attribute parameter 't' as lvalue | 2: Error: Illegal statement", false},
};

// The full message string is compared, so an additional, lost or reordered diagnostic fails the
// row. Changing how the parser recovers from an error therefore often changes rows whose first
// message stays the same.
TEST(Parser, DiagnosticsTable) {
  for (const diag_case &c : diagnostics) {
    // A new parse per row keeps the declarations and messages of one program out of the next.
    parsed p(c.program);
    EXPECT_EQ(p.messages(), c.messages) << c.program;
    EXPECT_EQ(p.would_start(), c.starts) << c.program;
  }
}

// A source expression and its tree in prefix form. The letter after the operator is the kind
// picked from the operands: A for int, B for float, C for text. Thus 1 + 2.0 gives add.B, while #t
// on a text gives freeze.C.
struct expr_case {
  const char *expr;
  const char *tree;
};

// The rows pin down precedence and grouping. Power groups to the left, so 2 ** 3 ** 2 is 8 ** 2 =
// 64 and not 512, and a unary minus binds tighter than power. Shifts sit below addition and above
// comparison: a << 1 + 2 shifts by 3. Equality binds tighter than &, and & tighter than |.
// Division is of kind B even for two ints, and a function name without parentheses is a call.
const expr_case expressions[] = {
    {"7 / 2", "(div.B 7 2)"},
    {"7 % 2", "(rem.A 7 2)"},
    {"2 ** 3", "(pow.A 2 3)"},
    {"1.5 << 2", "(shl.A 1.5 2)"},
    {"x >> 1", "(shr.A x 1)"},
    {"a - b - e", "(sub.A (sub.A a b) e)"},
    {"2 ** 3 ** 2", "(pow.A (pow.A 2 3) 2)"},
    {"a < b == d < e", "(eq.A (lt.A a b) (lt.A d e))"},
    {"a & b == d", "(bitand.A a (eq.A b d))"},
    {"a | b & d", "(bitor.A a (bitand.A b d))"},
    {"a || b && d", "(or.A a (and.A b d))"},
    {"a or b and d", "(or.A a (and.A b d))"},
    {"a <> b", "(ne.A a b)"},
    {"a + b * d", "(add.A a (mul.A b d))"},
    {"a << 1 + 2", "(shl.A a (add.A 1 2))"},
    {"a >= 1 << 2", "(ge.A a (shl.A 1 2))"},
    {"(a + b) * d", "(mul.A (add.A a b) d)"},
    {"-x ** 2", "(pow.B (neg.B x) 2)"},
    {"-a ** 2", "(pow.A (neg.A a) 2)"},
    {"-(-a)", "(neg.A (neg.A a))"},
    {"!x", "(not.B x)"},
    {"+a", "(plus.A a)"},
    {"++a", "(inc.A a)"},
    {"#a + #x", "(add.B (freeze.A a) (freeze.B x))"},
    {"#t", "(freeze.C t)"},
    {"1 + 2.0", "(add.B 1 2)"},
    {"x * 2 + 1", "(add.B (mul.B x 2) 1)"},
    {"1 + 2 + x", "(add.B (add.A 1 2) x)"},
    {"t + 1", "(add.B t 1)"},
    {"k[a][b + 1]", "k[a][(add.A b 1)]"},
    {"k[a, b]", "k[a][b]"},
    {"K + 1", "(add.A const:K 1)"},
    {"g(1, x) * 2", "(mul.A (call:g 1 x) 2)"},
    {"h", "(call:h)"},
};

TEST(Parser, OperatorTrees) {
  for (const expr_case &c : expressions) {
    // Declares the names used by the table, with g and h ahead of main so that their return types
    // are known when the operator kinds are chosen. The expression becomes the right side of an
    // assignment to an int, which doesn't affect its own kind: 7 / 2 remains div.B.
    std::string program = "int a, b, d, e, k[2][2]; float x; text t;\nint g(int p, float q) { }\n"
                          "float h() { }\nint main() { const int K = 3; a = " +
                          std::string(c.expr) + "; }";
    parsed p(program);
    EXPECT_EQ(p.messages(), "") << c.expr;
    action *body = p.function("main")->body;
    // A failed ASSERT leaves the whole test, not just this row, because the pointers are followed
    // on the next line.
    ASSERT_TRUE(body && body->expr) << c.expr;
    // The root of the statement is the assignment itself, so the expression under test is its
    // right operand.
    EXPECT_EQ(tree(body->expr->right), c.tree) << c.expr;
  }
}

// The assignment operator follows the type of the left side and not that of the value: a = 1.5 is
// still the int form, and x = 1 the float form. An array element counts as its element type, so
// k[1] takes l_ass.
TEST(Parser, AssignmentKindsFollowTheTarget) {
  parsed p("int a, k[2]; float x; text t;\nint main() { a = 1.5; x = 1; t = \"s\"; k[1] = 2; }");
  EXPECT_EQ(p.messages(), "");
  action *s = p.function("main")->body;
  const char *want[] = {"(l_ass.A a 1.5)", "(r_ass.B x 1)", "(t_ass.C t \"s\")", "(l_ass.A k[1] 2)"};
  for (const char *w : want) {
    // The list must be long enough for the four expected statements; stopping here avoids
    // following a null action.
    ASSERT_TRUE(s);
    EXPECT_EQ(tree(s->expr), w);
    EXPECT_EQ(s->expr->type, DO_PARSE);
    s = s->next;
  }
}

// The local v hides any built-in of that name, and later is used twice before it is declared, once
// with an argument and once as a bare name. Both uses wait on the pending list until its
// definition is parsed.
TEST(Parser, VariablesHideBuiltinsAndPendingCallsResolve) {
  parsed p("int main() { int v; v = later(v) + later; }\nfloat later(int q) { }");
  EXPECT_EQ(p.messages(), "");
  op *rhs = p.function("main")->body->expr->right;
  // the kind of the operator is chosen before the call is resolved
  EXPECT_EQ(tree(rhs), "(add.A (call:later v) (call:later))");
  // Resolution fills in the operand's float type, although the addition above it was already fixed
  // as kind A. Code that reads the tree can't infer the operand's type from the operator's kind.
  EXPECT_EQ(rhs->left.o->flag, 34);
  EXPECT_EQ(rhs->left.o->vtype, VT_FLOAT);
  // A call that found its function must leave the list, or it would be reported as undeclared at
  // the end.
  EXPECT_EQ(p.sim->pending, nullptr);
}

// Three bare names become three pending calls, yet one message appears, and it names the last call
// written. Neither b nor the first a gets a message of its own.
TEST(Parser, UnresolvedNameIsReportedOnceForTheLastUse) {
  parsed p("int main() { a; b; a; }");
  EXPECT_EQ(p.messages(), "box: Error: There is no matching declaration for identifier 'a',");
  EXPECT_FALSE(p.would_start());
}

// The variable list has three stretches: locals in source order (x, y), value parameters reversed
// (b, a), then reference parameters in source order (c, d). first_param and first_byref point into
// this same list at the start of the latter two stretches.
TEST(Parser, ParameterAndLocalOrder) {
  parsed p("int f(int a, int b, ref int c, ref int d) { int x; float y; }");
  fdecl *f = p.function("f");
  std::string order;
  for (vdecl *v = f->vars; v; v = v->next) order += v->name;
  EXPECT_EQ(order, "xybacd");
  EXPECT_STREQ(static_cast<vdecl *>(f->first_param)->name, "b");
  EXPECT_STREQ(f->first_byref->name, "c");
  std::string formals;
  // The separate formals list keeps the order in which a caller writes the arguments; the digit
  // added to the name is byref, 0 or 1.
  for (formal *m = f->formals; m; m = m->next) formals += std::string(m->decl->name) + char('0' + m->byref);
  EXPECT_EQ(formals, "a0b0c1d1");
}

TEST(Parser, FunctionRecords) {
  parsed p("float area(float w, float h) { return w * h; }\nint sum(int a[], ref int n) { }\n"
           "int main() { }\nint main() { int second; }");
  fdecl *area = p.function("area");
  EXPECT_EQ(area->rettype, VT_FLOAT);
  // Value parameters are linked in reverse, so h comes ahead of w.
  EXPECT_STREQ(area->vars->name, "h");
  EXPECT_STREQ(area->vars->next->name, "w");
  // A return statement keeps its value in retexpr, not in expr.
  EXPECT_EQ(tree(area->body->retexpr), "(mul.B w h)");
  fdecl *sum = p.function("sum");
  // Type 17 is an int array; the float array in InitialiserTrees has 18. The number of dimensions
  // is held separately in ndims.
  EXPECT_EQ(sum->formals->decl->type, 17);
  EXPECT_EQ(sum->formals->decl->ndims, 1);
  // An array parameter is passed by reference even without the word ref in the source.
  EXPECT_EQ(sum->formals->byref, 1);
  EXPECT_EQ(sum->formals->next->byref, 1);
  // newest first: the second main is found
  EXPECT_STREQ(p.function("main")->vars->name, "second");
  // New functions go to the front of the list, the opposite of the global variables, which are
  // appended.
  EXPECT_STREQ(p.sim->functions->name, "main");
}

// A declaration without a type makes ints, so a and b print as type 1. The later float a is still
// added to the list as type 2, but a lookup stops at the first a, and main's assignment is
// therefore the int form.
TEST(Parser, GlobalsKeepDeclarationOrderAndTheFirstNameWins) {
  parsed p("a, b;\nfloat a = 2.5;\nint main() { a = 1; }");
  std::string order;
  for (vdecl *v = p.sim->vars; v; v = v->next) order += std::string(v->name) + char('0' + v->type);
  EXPECT_EQ(order, "a1b1a2");
  EXPECT_EQ(p.function("main")->body->expr->fn.i, l_ass);
}

// Thousands of names take the lookups' index through many growths; it
// still finds what a walk of the lists finds: the first global of a name,
// the last function.
TEST(Parser, ManyNamesResolveAsTheListsDo) {
  std::string text;
  // Declares 3000 ints and 3000 int functions, interleaved so that both kinds of name are added
  // side by side.
  for (int k = 0; k < 3000; k++) {
    std::string n = std::to_string(k);
    text += "int g" + n + ";\nint f" + n + "() { return " + n + "; }\n";
  }
  // A second g7 and a second f7, both float, separate the two rules: the variable must still
  // resolve to the old int one, the function to the new float one.
  text += "float g7;\nfloat f7() { }\nint main() { g7 = 1; g2999 = f1500 + 1; }\n";
  parsed p(text);
  EXPECT_EQ(p.messages(), "");
  // Walks the list from its head as the reference for find_var. The name is tested first because a
  // record left by a bad declaration can have a null one.
  auto first_global = [&](const std::string &name) {
    for (vdecl *v = p.sim->vars; v; v = v->next)
      if (v->name && name == v->name) return v;
    // The cast gives both returns the same type, which the lambda's deduced return type requires.
    return static_cast<vdecl *>(nullptr);
  };
  // 7 is the name declared twice, 63 and 64 lie on either side of a power of two, 2999 is the
  // last, and 3000 was never declared, so that both sides must give null there.
  for (int k : {0, 7, 63, 64, 1500, 2999, 3000}) {
    std::string g = "g" + std::to_string(k), f = "f" + std::to_string(k);
    // Pointers are compared, so another record with the same name doesn't pass.
    EXPECT_EQ(find_var(as_scope(p.sim), g.c_str()), first_global(g)) << g;
    EXPECT_EQ(find_function(p.sim, f.c_str()), p.function(f.c_str())) << f;
  }
  EXPECT_EQ(find_var(as_scope(p.sim), "g7")->type, VT_INT);
  EXPECT_EQ(find_function(p.sim, "f7")->rettype, VT_FLOAT);
  EXPECT_EQ(find_function(p.sim, "f3000"), nullptr);
  EXPECT_EQ(p.function("main")->body->expr->fn.i, l_ass);
}

TEST(Parser, InitialiserTrees) {
  parsed p("int main() { int a, b = 2, k[3] = {1, 2, 3}; float m[2][2] = {{1.0, 2.0}, {3.0, 4.0}}; }");
  EXPECT_EQ(p.messages(), "");
  vdecl *v = p.function("main")->vars;
  // A variable without an initialiser has a null init, which is how it differs from one set to 0.
  EXPECT_EQ(v->init, nullptr);
  v = v->next;
  EXPECT_EQ(tree(v->init->expr), "2");
  v = v->next;
  EXPECT_EQ(v->type, 17);
  EXPECT_EQ(v->ndims, 1);
  std::string items;
  // A flat initialiser is a chain of items linked by next, one expression each, in source order. A
  // scalar such as b uses the same form with a single item.
  for (init_item *i = v->init; i; i = i->next) items += tree(i->expr);
  EXPECT_EQ(items, "123");
  v = v->next;
  EXPECT_EQ(v->type, 18);
  EXPECT_EQ(v->ndims, 2);
  std::string rows;
  for (init_item *r = v->init; r; r = r->next) {
    // An item that stands for an inner pair of braces has no expression; its elements hang from
    // child. A walker must therefore test expr before using it.
    EXPECT_EQ(r->expr, nullptr);
    for (init_item *i = r->child; i; i = i->next) rows += tree(i->expr) + " ";
    rows += "/ ";
  }
  EXPECT_EQ(rows, "1 2 / 3 4 / ");
}

// A constant is stored as a finished value, so -5 is the number itself and not a negation tree.
// Which member of value holds it depends on the declared type, and a name after a comma takes the
// same type as the one before.
TEST(Parser, Constants) {
  parsed p("int main() { const int K = -5, L = 7; const float F = 2.5; const text T = \"t\"; }");
  EXPECT_EQ(p.messages(), "");
  constdecl *c = p.function("main")->consts;
  EXPECT_EQ(c->value.i, -5);
  EXPECT_EQ(c->next->value.i, 7);
  EXPECT_EQ(c->next->next->value.f, 2.5);
  EXPECT_STREQ(c->next->next->next->value.t, "t");
  // last_const must follow the tail of the list, which keeps the constants in source order.
  EXPECT_EQ(p.function("main")->last_const, c->next->next->next);
}

// Two faulty declarations, "int ;" and "const int 5;", each leave a record with a null name in the
// lists. A lookup that compared names without a null test would crash on them.
TEST(Parser, UnnamedRecordsArePassedOverByLookups) {
  parsed p("int main() { int ; int a; const int 5; a = 1; }");
  fdecl *f = p.function("main");
  EXPECT_EQ(f->vars->name, nullptr);
  // The unnamed variable comes first, so finding a means stepping past it to the second record.
  EXPECT_EQ(find_var(as_scope(f), "a"), f->vars->next);
  EXPECT_EQ(find_const(as_scope(f), "a"), nullptr);
  // b is declared nowhere, so the search can't stop early at a match and has to get past the
  // unnamed records.
  EXPECT_FALSE(name_in_use(as_scope(f), "b"));
}

// A control statement is an outer action whose body holds the chain of its parts; the statement
// that follows it in the source is next of the outer action. Confusing the two levels would run an
// else branch as ordinary code.
TEST(Parser, IfElseWhileShapes) {
  parsed p("int a, b, x;\nint main() { if (a) b = 1; else b = 2; b = 3; while (x) { a = 1; b = 2; } }");
  EXPECT_EQ(p.messages(), "");
  action *s = p.function("main")->body;
  action *c = s->body;
  EXPECT_EQ(c->routine, if_routine);
  EXPECT_EQ(tree(c->cond), "a");
  EXPECT_EQ(tree(c->body->expr), "(l_ass.A b 1)");
  // The else branch is the action after the if action in that inner chain, and it carries its
  // statement directly in expr.
  ASSERT_TRUE(c->next);
  EXPECT_EQ(tree(c->next->expr), "(l_ass.A b 2)");
  EXPECT_EQ(tree(s->next->expr), "(l_ass.A b 3)");
  // The first step leads past b = 3 and the second to the outer action of the while, whose body is
  // the loop proper.
  action *w = s->next->next->body;
  EXPECT_EQ(w->routine, while_routine);
  EXPECT_EQ(tree(w->body->expr), "(l_ass.A a 1)");
  EXPECT_EQ(tree(w->body->next->expr), "(l_ass.A b 2)");
}

// The init part becomes an ordinary action placed ahead of the loop, and the step is appended to
// the end of the body chain. Each round then runs f(i) followed by i = i + 1, with only cond left
// to test.
TEST(Parser, ForShape) {
  parsed p("int i;\nint main() { for (i = 0; i < 10; i = i + 1) f(i); i = 5; }\nint f(int n) { }");
  EXPECT_EQ(p.messages(), "");
  action *init = p.function("main")->body;
  EXPECT_EQ(tree(init->expr), "(l_ass.A i 0)");
  action *loop = init->next->body;
  EXPECT_EQ(loop->routine, for_routine);
  EXPECT_EQ(tree(loop->cond), "(lt.A i 10)");
  ASSERT_TRUE(loop->body->call);
  // Type '!' marks a call to a function defined in the program. f is declared after main, so this
  // also shows that the call was resolved at the end.
  EXPECT_EQ(loop->body->call->type, '!');
  EXPECT_EQ(tree(loop->body->next->expr), "(l_ass.A i (add.A i 1))");
  // The step must be the last link of the body, otherwise something would run after i has moved
  // on.
  EXPECT_EQ(loop->body->next->next, nullptr);
  EXPECT_EQ(tree(init->next->next->expr), "(l_ass.A i 5)");
}

TEST(Parser, SwitchShape) {
  // Code before the first case is legal and goes into the body of the switch action itself. The
  // word break closes a case and takes no semicolon: in the diagnostics table, "break;" is
  // reported as unreachable code.
  parsed p("int i, a;\nint main() { switch (i) { a = 9; case 1: a = 1; a = 2; break case 2.0: a = 3; } }");
  EXPECT_EQ(p.messages(), "");
  action *c = p.function("main")->body->body;
  EXPECT_EQ(c->routine, switch_routine);
  EXPECT_EQ(tree(c->body->next->expr), "(l_ass.A a 9)");  // after the "{" action
  // The cases are siblings of the switch action, linked by next, not children in its body.
  action *k1 = c->next, *k2 = k1->next;
  EXPECT_EQ(tree(k1->cond), "1");
  EXPECT_EQ(tree(k1->body->expr), "(l_ass.A a 1)");
  EXPECT_EQ(tree(k1->body->next->expr), "(l_ass.A a 2)");
  EXPECT_EQ(tree(k2->cond), "2");
  // The printed tree shows 2.0 as "2", so the flag has to confirm that the literal stayed a float;
  // the tree alone would also accept an int.
  EXPECT_EQ(k2->cond->flag, 2);
  EXPECT_EQ(tree(k2->body->expr), "(l_ass.A a 3)");
  EXPECT_EQ(k2->next, nullptr);
}

TEST(Parser, BareBlockEndsTheFunctionBody) {
  // The brace that closes the inner block also closes main. What follows is read at the top level,
  // where an untyped a = 2 is a valid declaration, and the brace left over draws the message.
  parsed p("int a;\nint main() { { a = 1; } a = 2; }");
  EXPECT_TRUE(p.would_start());  // a = 2 became a global declaration
  EXPECT_EQ(p.messages(), "2: Expected function identifier");
}

TEST(Parser, GraphicObjectRecords) {
  parsed p("int c;\nint main() { box points = ((10, 10), (50, 40)), color = c; }");
  gobject *g = p.function("main")->body->gobject;
  ASSERT_TRUE(g);
  EXPECT_EQ(g->kind, KIND_BOX);
  EXPECT_EQ(g->is_decl, 1);
  EXPECT_EQ(g->npoints, 2);
  // The points lie flat in one array as x0, y0, x1, y1, so index 2 is the x of the second point,
  // 50, and point n starts at 2n.
  EXPECT_EQ(tree(g->points->expr.pairs()[2]), "50");
  EXPECT_EQ(g->points->owner_kind, OWNER_GOBJECT);
  EXPECT_EQ(g->color->code, TOK_COLOR);
  EXPECT_EQ(tree(g->color->expr.expr()), "c");
  // The attribute points back to the object that owns it, the counterpart of the owner_kind tag
  // tested on points.
  EXPECT_EQ(g->color->object(), g);
  // level and active are not written in the program, yet both records are created.
  ASSERT_TRUE(g->level && g->active);
  EXPECT_EQ(g->active->value.i(), 1);
  // An attribute left at its default has a value but no expression; here active is 1 with nothing
  // to evaluate.
  EXPECT_EQ(g->active->expr.expr(), nullptr);
}

// Parsing stores what the program wrote as an expression and leaves value at its initial setting.
// The source says lw = 3, ea = 90, sb = 0 and fill = 1, while the values read 1, 360, 1 and 0;
// each number written differs from the default so that the two can't be confused.
TEST(Parser, InitialAttributeValues) {
  parsed p("int main() { arc points = ((0,0),(1,1)), col = 1, lw = 3, ea = 90, sb = 0, fill = 1; "
           "textobj points = ((0,0)), font = \"f\", col = 2; }");
  gobject *arc = p.function("main")->body->gobject;
  EXPECT_EQ(arc->linewidth->value.i(), 1);
  EXPECT_EQ(arc->endangle->value.i(), 360);
  EXPECT_EQ(arc->savebackground->value.i(), 1);
  EXPECT_EQ(arc->fill->value.i(), 0);
  gobject *txt = p.function("main")->body->next->gobject;
  EXPECT_STREQ(txt->font->value.t(), "");
  // No output attribute is given for this object, so outtext falls back to the text "0".
  EXPECT_STREQ(txt->outtext->value.t(), "0");
}

TEST(Parser, TranslationEventsInReverseOrder) {
  // The first entry has one event with two modifiers, the second has three alternative events
  // separated by bars. A comma divides the entries.
  parsed p("int x;\nint main() { inputarea points = ((0,0),(1,1)), translation = "
           "(ShiftMask CtrlMask Release Button1 : { x = 1; }, \"a\" | Release \"b\" | F3 : { x = 2; }); }");
  EXPECT_EQ(p.messages(), "");
  inputarea *ia = p.function("main")->body->inputarea;
  translation_entry *t = ia->translation->expr.translations();
  // The entries keep their source order; only the events inside an entry are reversed.
  ASSERT_TRUE(t && t->next);
  event_spec *e = t->events;
  EXPECT_EQ(e->type, EV_BUTTON_RELEASE);
  EXPECT_EQ(e->detail, 1);
  // Both modifier words end up in the single mods field of the event.
  EXPECT_EQ(e->mods, 24u);
  EXPECT_EQ(tree(t->body->expr), "(l_ass.A x 1)");
  e = t->next->events;  // F3, then "b" released, then "a"
  // F3 stands after Release "b" in the source and is still a press: Release affects only the event
  // it precedes. A function key is identified by key, whereas a character or a button uses detail.
  EXPECT_EQ(e->type, EV_KEY_PRESS);
  EXPECT_EQ(e->key, 13);
  EXPECT_EQ(e->next->type, EV_KEY_RELEASE);
  EXPECT_EQ(e->next->detail, 'b');
  EXPECT_EQ(e->next->next->detail, 'a');
  EXPECT_EQ(e->next->next->next, nullptr);
  EXPECT_EQ(tree(t->next->body->expr), "(l_ass.A x 2)");
}

// The declarations between window and endwindow are collected in the window record instead of
// becoming statements of main. Drawable objects and input areas go into separate lists.
TEST(Parser, WindowBlock) {
  parsed p("int main() { window points = ((0,0),(99,99)), level = 2, color = 5;\n"
           " box points = ((0,0),(1,1)), color = 1;\n line points = ((0,0),(1,1)), color = 1;\n"
           " inputarea points = ((0,0),(1,1));\n endwindow; }");
  EXPECT_EQ(p.messages(), "");
  typwin *w = p.function("main")->body->window;
  ASSERT_TRUE(w && w->level && w->active);
  EXPECT_EQ(w->kind, KIND_WINDOW);
  EXPECT_EQ(w->npoints, 2);
  EXPECT_EQ(tree(w->level->expr.expr()), "2");
  ASSERT_TRUE(w->objects);
  EXPECT_EQ(w->objects->kind, KIND_LINE);  // the last declared first
  // Objects in a window are chained through next2.
  EXPECT_EQ(w->objects->next2->kind, KIND_BOX);
  EXPECT_EQ(w->inputareas->kind, KIND_INPUTAREA);
}

TEST(Parser, ObjectDeclarationAndUse) {
  // The object is declared with three parameters, but its use supplies only c and p; leaving out t
  // brings no message.
  parsed p("object o(expr c, points p, translation t) {\n box points = p, color = c; }\n"
           "int main() { o c = 3, p = ((1,1),(2,2),(3,3)); }");
  EXPECT_EQ(p.messages(), "");
  odecl *o = p.sim->objects;
  // first_param is cast according to its owner: to aparam for an object here, to vdecl for a
  // function in ParameterAndLocalOrder.
  auto *ap = static_cast<aparam *>(o->first_param);
  EXPECT_STREQ(ap->name, "t");  // newest first
  EXPECT_EQ(ap->kind, 2);
  gobject *g = o->body->gobject;
  // Points given by a parameter have no coordinates yet, only a mark that they come from the
  // caller. In an ordinary expression the parameter shows up as a "param:" operand instead.
  EXPECT_TRUE(g->points->expr.from_param());
  EXPECT_EQ(tree(g->color->expr.expr()), "param:c");
  act *use = p.function("main")->body->call;
  ASSERT_TRUE(use);
  EXPECT_EQ(use->type, 128);
  EXPECT_EQ(use->target, o);
  // The arguments of an object use are obj_arg records behind the args pointer that function calls
  // use for their own argument type, so the cast is right only for an act of type 128.
  auto *arg = reinterpret_cast<obj_arg *>(use->args);
  EXPECT_STREQ(arg->name, "p");  // newest first
  EXPECT_EQ(arg->kind, 4);
  EXPECT_EQ(arg->npoints, 3);
  EXPECT_STREQ(arg->next->name, "c");
  EXPECT_EQ(tree(arg->next->value.expr()), "3");
}

// Repeats one opening construct 5000 times without closing it. Expecting a single message shows
// that the parser gives up at once, with no further complaint about the thousands of missing ends.
TEST(Parser, NestingDeeperThanTheLimitIsOneParseError) {
  for (const char *open : {"(", "if (1) {", "while (1) ", "-(", "f(", "k[", "switch (1) { case 1: "}) {
    std::string prog = "int f(int x) { } int k[2];\nint main() { k[0] = ";
    if (std::strchr(open, ' ')) prog = "int main() {\n";
    for (int i = 0; i < 5000; i++) prog += open;
    parsed p(prog);
    EXPECT_EQ(p.messages(), "2: Error: Program nested too deeply") << open;
    EXPECT_FALSE(p.would_start());
  }
  // The array gets 301 dimensions, more than the 300 braces, so the initialiser can't be refused
  // for having too many levels of braces before the nesting limit is reached.
  std::string braces = "int main() { int k[1]";
  for (int i = 0; i < 300; i++) braces += "[1]";
  braces += " = ";
  for (int i = 0; i < 300; i++) braces += "{";
  parsed p(braces);
  EXPECT_EQ(p.messages(), "1: Error: Program nested too deeply");
}

// The counterpart of the test above: 150 pairs of parentheses must go through without a message,
// so the limit can't be lowered beneath that.
TEST(Parser, NestingWithinTheLimitParses) {
  std::string prog = "int a;\nint main() { a = ";
  for (int i = 0; i < 150; i++) prog += "(";
  prog += "1";
  for (int i = 0; i < 150; i++) prog += ")";
  prog += "; }";
  parsed p(prog);
  EXPECT_EQ(p.messages(), "");
}

TEST(Parser, EvalStatementParsesOneStatement) {
  parsed p("int a;\nint main() { }\nint f() { }");
  // The statement is parsed on its own after the program, and its final semicolon may be left out.
  // With a null scope, names such as a are still found among the globals.
  action *s = eval_statement("a = a + 1", nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(tree(s->expr), "(l_ass.A a (add.A a 1))");
  // The caller owns the returned actions and has to free them.
  action_list_free(s, 1);
  s = eval_statement("f;", as_scope(p.function("main")));
  EXPECT_EQ(s->call->type, '!');
  // The call already has its target when eval_statement returns, since no end of program will come
  // to resolve it.
  EXPECT_EQ(s->call->target, p.function("f"));
  action_list_free(s, 1);
  s = eval_statement("nothere(1);", nullptr);
  // For the same reason an unknown name is reported by this call itself.
  EXPECT_EQ(p.messages(), "box: Error: There is no matching declaration for identifier 'nothere',");
  action_list_free(s, 1);
  // The lexer must be off the text input again, even though the last statement failed.
  EXPECT_FALSE(lex_text_mode());
}

}  // namespace

namespace {

// Records given up after an error may hold calls that are resolved only
// at the end; resolving them must not touch freed memory.
TEST(Parser, GivenUpRecordsWithPendingCalls) {
  // Each program makes a call to g inside something the parser then drops or leaves unfinished: a
  // for without its body, expressions lacking an operand, an index without an assignment, an open
  // initialiser, an attribute the object doesn't take, or attributes and translations set twice.
  const char *programs[] = {
      "int g(int x) { }\nint main() { int i; for (i = 0; i < 1; g(1)",
      "int g(int x) { }\nint main() { int a; a = g(1) + ; }",
      "int g(int x) { }\ntext t;\nint main() { t = -g(1) - ; }",
      "int g(int x) { }\nint k[2];\nint main() { k[g(1)] 5; }",
      "int g(int x) { }\nint main() { int k[2] = {g(1), g(2)",
      "int g(int x) { }\nint main() { box decimals = g(1), points = ((0,0),(1,1)), color = 1; }",
      "int g(int x) { }\nint main() { box color = g(1), color = g(2), points = ((g(3),0),(1,1)), "
      "points = ((g(4), 1)); }",
      "int g(int x) { }\nint main() { inputarea points = ((0,0),(1,1)), tr = (Button1 : g(1)), "
      "tr = (Button2 : g(2)); }",
  };
  for (const char *prog : programs) {
    parsed p(prog);
    // The assertion only shows that an error was met. The main check is that building and
    // destroying p finishes without a stale access, which a memory checker would make visible.
    EXPECT_FALSE(p.messages().empty()) << prog;
  }
}

}  // namespace

namespace {

// Runs the player as a separate process with --check. The exit code is 0 when there are only
// warnings and 2 when the program would not start or the file can't be read.
TEST(Check, ExitCodeTellsWhetherTheProgramWouldStart) {
  temp_file good("int main() { box points = ((0,0),(1,1)); }\n");
  run_result r = run_player({"--check", good.path});
  EXPECT_EQ(r.code, 0);
  // On the command line a diagnostic reads path, line, severity and text. The newline inside the
  // message becomes a space, which keeps one diagnostic on one line.
  EXPECT_EQ(r.err, good.path + ":1: warning: Essential attribute COLOR missing for the object. "
                               "Using default color\n");
  EXPECT_EQ(r.out, "");
  temp_file bad("int main() {\n 5;\n}\n");
  r = run_player({"--check", bad.path});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, bad.path + ":2: error: Unknown statement\n");
  // The second argument is the working directory; the relative name is echoed as it was given,
  // without a line number, because nothing was parsed.
  r = run_player({"--check", "missing.oxa"}, "/tmp");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "missing.oxa: error: Could not open file missing.oxa.\n");
  // A directory must be treated like a file that can't be opened. On Linux fopen on a directory
  // succeeds for reading, so a check of the open alone would not notice it.
  r = run_player({"--check", "/tmp"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "/tmp: error: Could not open file /tmp.\n");
}

}  // namespace

namespace {

// A global variable named sin and a local constant named sqrt take precedence over the built-ins,
// while cos and fabs remain calls. Looking up built-ins first would turn the first two operands
// into calls as well.
TEST(Parser, BuiltinCallsAndWhatHidesThem) {
  parsed p("int sin;\nfloat x;\nint main() { const float sqrt = 2.0; x = sin + sqrt + cos(1) + fabs; "
           "floor(2.5); }");
  EXPECT_EQ(p.messages(), "");
  op *rhs = p.function("main")->body->expr->right;
  // ((sin + sqrt) + cos(1)) + fabs: a variable, a constant, two built-ins
  op *fabs_call = rhs->right, *cos_call = rhs->left.o->right;
  EXPECT_EQ(rhs->left.o->left.o->left.o->flag, 9);
  EXPECT_EQ(rhs->left.o->left.o->right->flag, 6);
  // '&' marks a built-in call, on the operand as well as on its act, where a program's own
  // function has '!'.
  EXPECT_EQ(cos_call->flag, '&');
  auto *a = static_cast<act *>(cos_call->left.p);
  EXPECT_EQ(a->type, '&');
  // For a built-in, target holds the address of the C++ function and not a declaration record,
  // hence the cast before the comparison.
  EXPECT_EQ(a->target, reinterpret_cast<void *>(builtin_lookup("cos")->float_fn));
  ASSERT_TRUE(a->args);
  EXPECT_EQ(tree(a->args->expr), "1");
  // A built-in named without parentheses is still a call, with a null argument list, and parsing
  // doesn't complain about the missing argument.
  EXPECT_EQ(static_cast<act *>(fabs_call->left.p)->args, nullptr);
  act *stmt = p.function("main")->body->next->call;
  // A built-in may also stand alone as a statement; its result is simply not used.
  ASSERT_TRUE(stmt);
  EXPECT_EQ(stmt->type, '&');
  EXPECT_EQ(p.sim->pending, nullptr);
}

}  // namespace
