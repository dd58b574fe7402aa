// The reference's key table against the header's list: one row per position,
// in order, with its constant, DirectInput key and code.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include "voveved.h"

namespace {

// Expands the header's key list into the lines the document must hold; a list entry ending in
// ESCAPE gives `DIK_ESCAPE` and 0x01, both from one token.
std::vector<std::string> expectedRows() {
    struct Key {
        const char* name;
        const char* dik;
        int code;
    };
#define KEY(name, dik) {#name, #dik, DIK_##dik},
    const Key keys[] = {VOVEVED_KEYS(KEY)};
#undef KEY
    std::vector<std::string> rows;
    for (const Key& key : keys) {
        char row[96];
        // The position is the number of rows already stored, so the first key gets 0.
        snprintf(row, sizeof row, "| %d | `kKey%s` | `DIK_%s` | 0x%02X |", int(rows.size()),
                 key.name, key.dik, key.code);
        rows.push_back(row);
    }
    return rows;
}

// The table rows of the section, after its header and separator lines.
std::vector<std::string> documentedRows(std::ifstream& doc) {
    std::vector<std::string> rows;
    std::string line;
    // Without this heading the loop runs to the end of the file and the result is empty.
    while (std::getline(doc, line) && line != "## Key positions") {
    }
    int tableLines = 0;
    while (std::getline(doc, line) && line.rfind("## ", 0) != 0) {
        // The count grows only on lines starting with a bar, so text between heading and table
        // does not use up the two skipped lines.
        if (line.rfind("|", 0) == 0 && ++tableLines > 2) {
            rows.push_back(line);
        }
    }
    return rows;
}

TEST(DocKeyTable, ListsEveryPositionAsTheHeaderDoes) {
    std::ifstream doc(VOVEVED_REFERENCE_MD);
    ASSERT_TRUE(doc.is_open()) << VOVEVED_REFERENCE_MD;
    const std::vector<std::string> documented = documentedRows(doc);
    const std::vector<std::string> expected = expectedRows();
    ASSERT_EQ(expected.size(), size_t(kKeyCount));
    for (size_t i = 0; i < expected.size(); ++i) {
        // Stops the test here, before documented[i] would read past its end.
        ASSERT_LT(i, documented.size()) << "missing, and the rest after it:\n" << expected[i];
        EXPECT_EQ(documented[i], expected[i]);
    }
    EXPECT_EQ(documented.size(), expected.size()) << "rows beyond the last position";
}

}  // namespace
