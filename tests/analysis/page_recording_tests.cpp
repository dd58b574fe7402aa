// The recording a page carries: byte for byte between its two lines, each
// "</" written "<\/" wherever it falls against the chunks it is copied in,
// and read back (the escape undone) as the file it came from.
#include <direct.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "analysis/page_recording.h"
#include "command/probe.h"
#include "planted_recordings.h"
#include "recording/recording.h"

namespace {

constexpr size_t kChunk = 64 * 1024;  // as page_recording.cpp copies

std::string block(const std::string& inside) {
    return std::string(rec::kPageRecordingBegin) + "\n" + inside + rec::kPageRecordingEnd + "\n";
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines between the page's two, the escape undone: what a reader of
// the page reads.
std::string carried(const std::string& page) {
    std::string begin = std::string("\n") + rec::kPageRecordingBegin + "\n",
                end = std::string("\n") + rec::kPageRecordingEnd + "\n";
    size_t from = page.find(begin), to = page.find(end, from + 1);
    if (from == std::string::npos || to == std::string::npos) return "(no block)";
    std::string inside = page.substr(from + begin.size(), to + 1 - from - begin.size());
    for (size_t at; (at = inside.find("<\\/")) != std::string::npos;) inside.erase(at + 1, 1);
    return inside;
}

TEST(PageRecording, EachEndTagIsEscapedWhereverItFalls) {
    const std::string a(kChunk - 1, 'a');
    static const struct {
        const char* what;
        std::string file, inside;
    } kCases[] = {
        {"none", "{\"event\":\"recording\"}\n", "{\"event\":\"recording\"}\n"},
        {"in a line", "{\"name\":\"a</script>b</\"}\n", "{\"name\":\"a<\\/script>b<\\/\"}\n"},
        {"'<' ends a chunk, '/' starts the next", a + "</b>\n", a + "<\\/b>\n"},
        {"'<' ends a chunk, no '/' after it", a + "<a\n", a + "<a\n"},
        {"'<' ends the file, no newline", "x\n<", "x\n<\n"},
        {"a last line without its newline", "{}\n{}", "{}\n{}\n"},
        {"CRLF kept", "{}\r\n{\"n\":\"</\"}\r\n", "{}\r\n{\"n\":\"<\\/\"}\r\n"},
        {"a chunk all '<' but its first byte", "x" + std::string(kChunk - 1, '<') + "/\n",
         "x" + std::string(kChunk - 1, '<') + "\\/\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        write("page-recording.jsonl", c.file);
        std::ostringstream out;
        ASSERT_TRUE(writePageRecording("page-recording.jsonl", out));
        EXPECT_EQ(out.str(), block(c.inside));
        std::string back = carried("\n" + out.str()), want = c.file;
        if (want.back() != '\n') want += "\n";
        EXPECT_EQ(back, want);
    }
    remove("page-recording.jsonl");
}

// A page analysed again carries the same recording, not itself.
TEST(PageRecording, APageGivesTheBlockItCarries) {
    std::string inside = "{\"event\":\"recording\", \"name\":\"<\\/x\"}\n{}\r\n";
    write("page-recording.html",
          "<!DOCTYPE html>\n<html><body><pre>text</pre>\n" + block(inside) + "</body></html>\n");
    std::ostringstream out;
    ASSERT_TRUE(writePageRecording("page-recording.html", out));
    EXPECT_EQ(out.str(), block("{\"event\":\"recording\", \"name\":\"<\\/x\"}\n{}\n"));
    write("page-recording.html", "<!DOCTYPE html>\n<html><body></body></html>\n");
    EXPECT_FALSE(writePageRecording("page-recording.html", out));
    remove("page-recording.html");
    EXPECT_FALSE(writePageRecording("no-such-recording.jsonl", out));
}

// The page analyse writes carries the file it read; a name that holds an
// end tag stays inside the block (the browser's check sees it inert).
TEST(PageRecording, AnalyseCarriesTheRecordingInThePage) {
    _mkdir("analysis-pages");
    ASSERT_TRUE(writePlantedRecording("clean", "analysis-pages/endTagName.jsonl"));
    std::string file = read("analysis-pages/endTagName.jsonl");
    for (size_t at; (at = file.find("Planted Stick")) != std::string::npos;) {
        file.replace(at, 13, "Planted </script><h1>Stick");
    }
    write("analysis-pages/endTagName.jsonl", file);
    std::ostringstream out, err;
    ASSERT_EQ(runProbe({"analyse", "analysis-pages/endTagName.jsonl", "--html",
                        "analysis-pages/endTagName.html"},
                       out, err),
              0)
        << err.str();
    EXPECT_EQ(carried(read("analysis-pages/endTagName.html")), file);
    std::ostringstream json;
    ASSERT_EQ(runProbe({"analyse", "analysis-pages/endTagName.jsonl", "--json"}, json, err), 0);
    write("analysis-pages/endTagName.json", json.str());
}

}  // namespace
