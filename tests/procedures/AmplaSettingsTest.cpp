/*
 * Checks the shipped table of six Q/N pairs with their list items, and how parseAmplaSettings
 * fills six entries from "Q;N;" lines. A line that does not parse falls back to (15, 2), extra
 * lines are dropped, and entries a short text lacks keep the shipped pairs. Each item is the text
 * of its Q.
 */
#include "procedures/AmplaSettings.h"

#include <gtest/gtest.h>

using namespace z5::procedures;

TEST(AmplaSettings, ShippedListAndParsedLines) {
    const AmplaSettingsTable shipped = defaultAmplaSettings();
    EXPECT_EQ(shipped.items, (std::array<std::string, 6>{"3", "10", "15", "20", "25", "30"}));
    EXPECT_EQ(shipped.pairs[5].Q, 30);
    EXPECT_EQ(shipped.pairs[5].N, 5);

    struct Case {
        const char* text;
        std::array<int, 6> q;
        std::array<int, 6> n;
        std::array<const char*, 6> items;
    };
    // In the second case a line whose Q parses but whose N does not ("10;y;", or a bare "10")
    // still falls back wholly, so its Q is 15, not 10. The third case shows that a missing
    // trailing semicolon still parses.
    const Case cases[] = {
        {"6;1;\r\n12;2;\r\n24;3;\r\n48;4;\r\n7;5;\r\n9;6;\r\n",
         {6, 12, 24, 48, 7, 9},
         {1, 2, 3, 4, 5, 6},
         {"6", "12", "24", "48", "7", "9"}},
        // A line that does not parse gives (15, 2) and the item "15".
        {"x;2;\n10;y;\n10\n20;3;\n25;4;\n30;5;\n",
         {15, 15, 15, 20, 25, 30},
         {2, 2, 2, 3, 4, 5},
         {"15", "15", "15", "20", "25", "30"}},
        // Eight lines fill six entries.
        {"1;1\n2;2\n3;3\n4;4\n5;5\n6;6\n7;7\n8;8\n",
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6},
         {"1", "2", "3", "4", "5", "6"}},
        // A short list keeps the shipped pairs after its lines.
        {"12;1;\n",
         {12, 10, 15, 20, 25, 30},
         {1, 2, 3, 3, 4, 5},
         {"12", "10", "15", "20", "25", "30"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const AmplaSettingsTable table = parseAmplaSettings(c.text);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(table.pairs[i].Q, c.q[i]) << i;
            EXPECT_EQ(table.pairs[i].N, c.n[i]) << i;
            EXPECT_EQ(table.items[i], c.items[i]) << i;
        }
    }
}
