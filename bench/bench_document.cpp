// What one studio change costs to read the document again: the JSON value read
// as it is, against writing it as text and reading that text back (locations and
// all), on the same document, alternating, with the footage from the cache.
//   build/bin/bench_document [COMPOSITION.json]   (default examples/dolly.json)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "composition/composition_loader.h"
#include "studio/document.h"

namespace {

using Clock = std::chrono::steady_clock;

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "examples/dolly.json";
    const studio::Document document = studio::Document::fromFile(path);
    const std::string folder = std::filesystem::absolute(path).parent_path().string();
    const vshot::ParamCatalog& catalog = vshot::paramCatalog();
    vmedia::FootageCache footage;
    constexpr int kRounds = 41, kReads = 20;
    std::vector<double> asValue, asText;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point a = Clock::now();
        for (int i = 0; i < kReads; ++i)
            vshot::compositionFromJson(vshot::Json(document.snapshot()), path, folder, catalog, footage);
        const Clock::time_point b = Clock::now();
        for (int i = 0; i < kReads; ++i)
            vshot::parseCompositionText(document.text(), path, folder, catalog, &footage);
        const Clock::time_point c = Clock::now();
        asValue.push_back(std::chrono::duration<double, std::milli>(b - a).count() / kReads);
        asText.push_back(std::chrono::duration<double, std::milli>(c - b).count() / kReads);
    }
    std::printf("%s: read as a value %.3f ms, as text written and parsed again %.3f ms (median of %d rounds); ratio %.2f\n",
                path.c_str(), medianMs(asValue), medianMs(asText), kRounds, medianMs(asText) / medianMs(asValue));
    return 0;
}
