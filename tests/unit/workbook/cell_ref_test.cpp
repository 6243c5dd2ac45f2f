// A1 references and the text escapes of the .xlsx format.
#include "workbook/xlsx/cell_ref.h"

#include <gtest/gtest.h>

#include "workbook/xlsx/xml_util.h"

namespace tvk {
namespace {

// Cases parse against 1048576 rows and 16384 columns; XFD is the last column, so "XFE1" is one
// past it, and "cw12" shows lower case is accepted.
TEST(CellRef, ParsesAndFormatsReferences) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t row, col;
    } cases[] = {
        {"A1", true, 0, 0},
        {"CV5", true, 4, 99},
        {"cw12", true, 11, 100},
        {"$B$7", true, 6, 1},
        {"XFD1048576", true, 1048575, 16383},
        {"XFE1", false, 0, 0},
        {"A0", false, 0, 0},
        {"1A", false, 0, 0},
        {"", false, 0, 0},
        {"A1:B2", false, 0, 0},
        {"Ä1", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto ref = ParseCellRef(c.text, 1048576, 16384);
        // A case passes only when both row and column come back set, so a result flagging a
        // too-large row fails here.
        ASSERT_EQ(ref.has_value() && ref->row && ref->col, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*ref->row, c.row) << c.text;
            EXPECT_EQ(*ref->col, c.col) << c.text;
        }
    }
    // A row past the last one is told apart from a reference that is wrong.
    const auto below = ParseCellRef("A1048577", 1048576, 16384);
    // A row past the last, even one too long for any integer, still returns a value, flagged
    // rowTooLarge.
    ASSERT_TRUE(below);
    EXPECT_TRUE(below->rowTooLarge);
    const auto farBelow = ParseCellRef("A99999999999999999999999", 1048576, 16384);
    ASSERT_TRUE(farBelow);
    EXPECT_TRUE(farBelow->rowTooLarge);

    // 25/26 and 701/702 are where the letters grow by one, so each length change round-trips.
    for (uint32_t col : {0u, 25u, 26u, 99u, 100u, 701u, 702u, 16383u})
        EXPECT_EQ(ParseColumnLetters(ColumnLetters(col), 16384), col);
    EXPECT_EQ(ColumnLetters(99), "CV");
    EXPECT_EQ(FormatCellRef(4, 99), "CV5");
}

// _x005F_ escapes the underscore so a literal "_x000D_" survives; two surrogate escapes join into
// one character; malformed escapes stay as written.
TEST(XmlText, EscapesRoundTrip) {
    EXPECT_EQ(xml::DecodeEscapes("a_x000D_b"), "a\rb");
    EXPECT_EQ(xml::DecodeEscapes("_x005F_x000D_"), "_x000D_");
    EXPECT_EQ(xml::DecodeEscapes("_xD83D__xDE00_"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(xml::DecodeEscapes("_x12_ and _xZZZZ_"), "_x12_ and _xZZZZ_");
    for (const std::string text : {"plain", "a\rb", "_x000D_ literally", "<&\">", "tab\there", "\x01"}) {
        const std::string escaped = xml::Escape(text);
        EXPECT_EQ(escaped.find_first_of("<&\r\x01"), escaped.find("&")) << text;  // only entity ampersands
        pugi::xml_document doc;
        // Escaping, parsing and decoding must give back the original text, CR and control bytes
        // included.
        ASSERT_TRUE(doc.load_string(("<t>" + escaped + "</t>").c_str())) << escaped;
        EXPECT_EQ(xml::DecodeEscapes(doc.child("t").text().get()), text);
    }
}

}  // namespace
}  // namespace tvk
