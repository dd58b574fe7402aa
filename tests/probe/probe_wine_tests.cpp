// The shipped probe executable, run as the user runs it, against Wine's own
// DirectInput and its keyboard and mouse.
#include <gtest/gtest.h>

#include "json_check.h"
#include "support/child_process.h"

namespace {

struct ChildRun {
    int exit;
    std::string output;  // stdout and stderr together
};

ChildRun probe(const std::string& args) {
    ChildRun run;
    run.exit = runChild("voveved-probe.exe " + args, &run.output);
    return run;
}

TEST(ProbeExecutable, ListsWinesKeyboardAndMouse) {
    ChildRun run = probe("");
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("inputSystemSetup() -> 0 kInputOk"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("    #0 \"Wine Keyboard\": "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("    #0 \"Wine Mouse\": "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("getKeyboardState(0) -> 0 kInputOk"), std::string::npos);
    EXPECT_NE(run.output.find("getMouseStateBothMode(1, 0) -> 0 kInputOk"), std::string::npos);
    EXPECT_NE(run.output.find("result: every call worked"), std::string::npos);
}

TEST(ProbeExecutable, JsonIsOneDocument) {
    ChildRun run = probe("--json");
    ASSERT_EQ(run.exit, 0) << run.output;
    Json json;
    std::string error;
    ASSERT_TRUE(parseJson(run.output, &json, &error)) << error << "\n" << run.output;
    EXPECT_EQ(json["keyboards"]["devices"][0]["name"].text, "Wine Keyboard");
    EXPECT_EQ(json["mice"]["devices"][0]["name"].text, "Wine Mouse");
    EXPECT_EQ(json["mice"]["devices"][0]["open"]["statusName"].text, "kInputOk");
    EXPECT_EQ(json["joysticks"]["devices"].size(), 0u);
    EXPECT_TRUE(json["worked"].flag);
}

TEST(ProbeExecutable, WatchEndsAfterItsSecondsWithTheCursorShown) {
    ChildRun run = probe("--watch --seconds 1");
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("keyboard #0 \"Wine Keyboard\""), std::string::npos);
    EXPECT_NE(run.output.find("\x1b[0m\x1b[?25h"), std::string::npos);
    EXPECT_NE(run.output.find("closeAllDevice() -> 0 kInputOk"), std::string::npos);
}

TEST(ProbeExecutable, BadArgumentsAndMissingLibrariesExitWithTwo) {
    const std::pair<const char*, const char*> cases[] = {
        {"--frobnicate", "unknown option \"--frobnicate\""},
        {"--dll nowhere.dll", "cannot load nowhere.dll"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        ChildRun run = probe(args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
}

}  // namespace
