// voveved-analyse-bench: voveved-probe analyse of a 10-minute recording
// (the tests' planted recording, clean, read 50 times a second: some 60 k
// changes): reading it, measuring it, and writing the text, the JSON and
// the page, each timed five times; against the targets of under a second
// for the whole and under 2 MB for the page beside the recording it carries.
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/html_report.h"
#include "analysis/json_report.h"
#include "analysis/text_report.h"
#include "bench_timing.h"
#include "analysis/planted_recordings.h"
#include "recording/recording.h"

int main() {
    constexpr double kSeconds = 600, kTargetSeconds = 1;
    constexpr size_t kTargetPage = 2 * 1000 * 1000;
    const char kFile[] = "analyse-bench.jsonl";
    if (!writePlantedRecording("clean", kFile, kSeconds, 50)) {
        printf("cannot write %s\n", kFile);
        return 1;
    }
    std::vector<double> measuring, writing, whole;
    size_t page = 0, text = 0, json = 0;
    for (int run = 0; run < 5; ++run) {
        double t0 = now();
        Analysis a;
        std::string error;
        if (!analyseFile(kFile, DeviceFilter(), true, &a, &error)) {
            printf("%s\n", error.c_str());
            return 1;
        }
        double t2 = now();
        std::ostringstream textOut, jsonOut, htmlOut;
        writeAnalysisText(a, textOut);
        writeAnalysisJson(a, jsonOut);
        writeAnalysisHtml(a, htmlOut);
        double t3 = now();
        measuring.push_back(t2 - t0);
        writing.push_back(t3 - t2);
        whole.push_back(t3 - t0);
        text = textOut.str().size();
        json = jsonOut.str().size();
        page = htmlOut.str().size();
    }
    size_t recording =
        static_cast<size_t>(std::ifstream(kFile, std::ios::binary | std::ios::ate).tellg());
    remove(kFile);
    printf("voveved-analyse-bench: a %.0f s recording, five runs\n", kSeconds);
    auto row = [](const char* what, const std::vector<double>& v) {
        Spread s = spread(v);
        printf("  %-34s median %7.1f ms  p10 %7.1f  p90 %7.1f\n", what, s.median * 1000,
               s.p10 * 1000, s.p90 * 1000);
    };
    row("reading, checking and measuring it", measuring);
    row("writing text, JSON and the page", writing);
    row("the whole", whole);
    printf("  text %zu bytes, JSON %zu bytes, page %zu bytes (the recording it carries %zu)\n",
           text, json, page, recording);
    bool fast = spread(whole).median < kTargetSeconds, small = page - recording < kTargetPage;
    printf("target analyse of 10 minutes under %.0f s: %s\n", kTargetSeconds,
           fast ? "met" : "MISSED");
    printf("target its page under 2 MB beside its recording: %s\n", small ? "met" : "MISSED");
    return fast && small ? 0 : 1;
}
