// The three setters: which item kind takes which attribute, and the
// warnings of the refusals.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "records/objects.h"
#include "parser/attrs.h"
#include "parser/lexer.h"
#include "support.h"

namespace {

// The order here is the key to the table below: position i in a takes string answers for codes[i],
// so adding or moving a code means editing every string at the same place. The elements are single
// bytes, which lets sizeof serve as the element count in the loops.
const uint8_t codes[] = {TOK_ACTIVE,    TOK_SAVEBG,     TOK_LEVEL,    TOK_COLOR,
                         TOK_DASHES,    TOK_LINEWIDTH,  TOK_FILL,     TOK_IMAGE,
                         TOK_TEXTURE,   TOK_STARTANGLE, TOK_ENDANGLE, TOK_FONT,
                         TOK_DECIMALS,  TOK_OUTINT,     TOK_OUTFLOAT, TOK_OUTTEXT,
                         TOK_POINTS,    TOK_TRANSLATION};

// One letter per code above: y taken, n refused silently, w refused with a
// warning box.
const struct {
  uint8_t kind;
  // Eighteen letters, read by position. In the KIND_BOX row, position 9 (TOK_STARTANGLE) is n, and
  // position 12 (TOK_DECIMALS) is w.
  const char *takes;
} objects[] = {
    {KIND_ARC, "yyyyyyyyyyynwwwnyn"},     {KIND_BOX, "yyyyyyyyynnnwwwnyn"},
    {KIND_IMAGE, "yyynnnnyynnnwwwnyn"},   {KIND_LINE, "yyyyyynnynnnwwwnyn"},
    {KIND_POINT, "yyyyyynyynnnwwwnyn"},   {KIND_POLYGON, "yyyyyyyyynnnwwwnyn"},
    {KIND_TEXTOBJ, "yyyynnnyynnyyyyyyn"},
};

TEST(Setters, GraphicObjectsByKind) {
  for (auto &o : objects)
    for (size_t i = 0; i < sizeof codes; i++) {
      // A fresh host for each pair keeps a warning recorded for one code from turning the next
      // code's n into w.
      scoped_host h;
      gobject *g = gobject_decl_new(o.kind);
      // Everything but the code stays zero, so the setter is driven by the code alone.
      parsed_attr pa{};
      pa.code = codes[i];
      set_gobject_attr(g, &pa);
      nattr **slot = gobject_slot(g, codes[i]);
      // A filled slot wins over a recorded box, so y says nothing about warnings. The slot pointer
      // itself may be null, hence the double test.
      char got = slot && *slot ? 'y' : h.rec.boxes.empty() ? 'n' : 'w';
      EXPECT_EQ(got, o.takes[i]) << "kind " << int(o.kind) << " code " << int(codes[i]);
      if (slot && *slot) {
        EXPECT_EQ((*slot)->code, codes[i]);
        EXPECT_EQ((*slot)->owner_kind, OWNER_GOBJECT);
        // The attribute must point back to the very object it was set on, not just to one of the
        // same kind.
        EXPECT_EQ((*slot)->object(), g);
      }
      gobject_decl_free(g);
    }
}

// A new attribute holds its initial value as the type its readers ask for;
// a read of another type finds nothing.
TEST(Setters, InitialValuesHeldByTheirType) {
  const struct {
    uint8_t kind, code, tag;
    int32_t i;
    // Null means that no text may be readable, while "" demands a text that is present and empty.
    const char *t;
  } cases[] = {
      {KIND_ARC, TOK_ACTIVE, VAL_INT, 1, nullptr},      {KIND_ARC, TOK_SAVEBG, VAL_INT, 1, nullptr},
      {KIND_ARC, TOK_LINEWIDTH, VAL_INT, 1, nullptr},   {KIND_ARC, TOK_ENDANGLE, VAL_INT, 360, nullptr},
      {KIND_ARC, TOK_STARTANGLE, VAL_INT, 0, nullptr},  {KIND_ARC, TOK_COLOR, VAL_INT, 0, nullptr},
      {KIND_ARC, TOK_DASHES, VAL_INT, 0, nullptr},      {KIND_ARC, TOK_TEXTURE, VAL_INT, 0, nullptr},
      {KIND_ARC, TOK_LEVEL, VAL_INT, 0, nullptr},       {KIND_ARC, TOK_FILL, VAL_INT, 0, nullptr},
      {KIND_ARC, TOK_IMAGE, VAL_TEXT, 0, ""},           {KIND_ARC, TOK_POINTS, VAL_NONE, 0, nullptr},
      {KIND_TEXTOBJ, TOK_FONT, VAL_TEXT, 0, ""},        {KIND_TEXTOBJ, TOK_OUTTEXT, VAL_TEXT, 0, "0"},
      {KIND_TEXTOBJ, TOK_OUTINT, VAL_INT, 0, nullptr},  {KIND_TEXTOBJ, TOK_OUTFLOAT, VAL_FLOAT, 0, nullptr},
      {KIND_TEXTOBJ, TOK_DECIMALS, VAL_INT, 0, nullptr},
  };
  for (auto &c : cases) {
    scoped_host h;
    gobject *g = gobject_decl_new(c.kind);
    parsed_attr pa{};
    pa.code = c.code;
    set_gobject_attr(g, &pa);
    // The slot is dereferenced unchecked, so list only pairs marked y in the table above.
    nattr *a = *gobject_slot(g, c.code);
    ASSERT_TRUE(a) << int(c.code);
    EXPECT_EQ(a->value.tag, c.tag) << int(c.code);
    // Rows of another type carry 0 in i, so this also checks that reading a text, a float or an
    // empty value as an int gives 0.
    EXPECT_EQ(a->value.i(), c.i) << int(c.code);
    if (c.t) EXPECT_STREQ(a->value.t(), c.t) << int(c.code);
    else EXPECT_EQ(a->value.t(), nullptr) << int(c.code);
    EXPECT_EQ(a->value.f(), 0.0) << int(c.code);
    EXPECT_EQ(a->value.points(), nullptr) << int(c.code);
    // Declarations apply the ints they hold; the rest is applied when the
    // item is made.
    EXPECT_EQ(a->applied.i(), c.tag == VAL_INT && c.code != TOK_OUTINT ? c.i : 0) << int(c.code);
    EXPECT_EQ(a->applied.layout(), nullptr) << int(c.code);
    gobject_decl_free(g);
  }
}

TEST(Setters, RefusalTexts) {
  scoped_host h;
  gobject *box = gobject_decl_new(KIND_BOX);
  // These are the w columns of the KIND_BOX row. One host serves all three, so the boxes pile up
  // in loop order.
  for (uint8_t c : {TOK_DECIMALS, TOK_OUTINT, TOK_OUTFLOAT}) {
    parsed_attr pa{};
    pa.code = c;
    set_gobject_attr(box, &pa);
  }
  gobject_decl_free(box);
  // Fatal on purpose: the lines below index the vector.
  ASSERT_EQ(h.rec.boxes.size(), 3u);
  EXPECT_EQ(h.rec.boxes[0], "Error: Warning: The DECIMALS-attribute is not valid for that object\n");
  EXPECT_EQ(h.rec.boxes[1], "Error: Warning: The OUTINT-attribute is not valid for that object\n");
  EXPECT_EQ(h.rec.boxes[2], "Error: Warning: The OUTFLOAT-attribute is not valid for that object\n");
}

TEST(Setters, WindowsAndInputAreas) {
  for (size_t i = 0; i < sizeof codes; i++) {
    scoped_host h;
    run_state = 0;
    typwin *w = window_decl_new();
    inputarea *ia = inputarea_decl_new();
    parsed_attr pa{};
    pa.code = codes[i];
    set_window_attr(w, &pa);
    bool window_takes = w->active || w->level || w->points || w->savebackground;
    // Checked before the input area's setter runs, because both setters report to the same host.
    EXPECT_TRUE(h.rec.boxes.empty()) << "windows ignore silently";
    set_inputarea_attr(ia, &pa);
    bool area_takes = ia->active || ia->level || ia->points || ia->translation;
    uint8_t c = codes[i];
    EXPECT_EQ(window_takes, c == TOK_ACTIVE || c == TOK_LEVEL || c == TOK_POINTS || c == TOK_SAVEBG);
    EXPECT_EQ(area_takes, c == TOK_ACTIVE || c == TOK_LEVEL || c == TOK_POINTS || c == TOK_TRANSLATION);
    // An input area refuses loudly: TOK_COLOR gives exactly one box, TOK_LEVEL none.
    EXPECT_EQ(h.rec.boxes.size(), area_takes ? 0u : 1u) << int(c);
    window_decl_free(w);
    inputarea_decl_free(ia);
  }
}

TEST(Completion, SuppliesTheEssentialAttributes) {
  scoped_host h;
  // Must exist before the completion: its third argument is the colour expected of the polygon
  // below, which was given none.
  sim_instance *sim = sim_create(8, 8, 0x123456);
  gobject *g = gobject_decl_new(KIND_POLYGON);
  complete_gobject(g);
  ASSERT_TRUE(g->points && g->color && g->level && g->active);
  EXPECT_EQ(g->color->value.i(), 0x123456);
  EXPECT_EQ(g->level->value.i(), 0);
  EXPECT_EQ(g->active->value.i(), 1);
  // The points attribute is supplied, yet it holds no points.
  EXPECT_EQ(g->npoints, 0);
  EXPECT_EQ(h.rec.boxes.size(), 2u);  // too few points, no colour
  gobject_decl_free(g);
  typwin *w = window_decl_new();
  complete_window(w);
  EXPECT_TRUE(w->points && w->level && w->active);
  window_decl_free(w);
  (void)sim;
  // Takes no argument, so the instance made above is not named here; leaving it out would let it
  // outlive the test.
  sim_dispose();
}

}  // namespace
