/*
 * Turns progress snapshots and the closing summary into plain text, without printing anything or
 * keeping state between calls. Parts that have nothing to say are left out, so a line grows from
 * the frame count through running frames, speed and time left to the caller's status.
 */
#include "shot/shot_words.h"

#include <algorithm>
#include <cstdio>

#include "shot/duration_text.h"

namespace vshot {

namespace {

// "2, 5-7, 9": sorted, runs joined.
std::string frameRuns(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::string frames;
    for (size_t i = 0; i < numbers.size();) {
        // i and j mark the first and last number of a run: 5, 6, 7 becomes "5-7", while a lone 9
        // leaves j at i and prints once. A repeated number ends the run, since it is not one
        // higher.
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        frames += (frames.empty() ? "" : ", ") + std::to_string(numbers[i]) +
                  (j > i ? "-" + std::to_string(numbers[j]) : "");
        i = j + 1;
    }
    return frames;
}

}  // namespace

std::string progressLine(const ShotProgress& p) {
    const int total = p.total;
    std::string line = "frame " + std::to_string(std::min(p.finished + 1, total)) + " of " + std::to_string(total);
    if (p.finished == total) line = std::to_string(total) + " of " + std::to_string(total) + " frames";
    for (const auto& [frame, fraction] : p.running)
        line += " | #" + std::to_string(frame) + " " + std::to_string(int(fraction * 100 + 0.5)) + "%";
    // Fractions of running frames count towards the time left but not towards frames/s. With 2 of
    // 12 finished, two more half done and 6 s elapsed, partial is 3: 0.33 frames/s is shown, and 9
    // frames at 0.5 a second leave 18 s.
    double partial = p.finished;
    for (const auto& entry : p.running) partial += entry.second;
    // Waiting for half a second and some progress avoids a wild first estimate and a division by
    // zero.
    if (p.elapsedSeconds > 0.5 && partial > 0) {
        if (p.finished > 0) {
            char fps[32];
            std::snprintf(fps, sizeof fps, "%.2f", p.finished / p.elapsedSeconds);
            line += std::string(" | ") + fps + " frames/s";
        }
        if (p.finished < total) line += " | " + durationText((total - partial) / (partial / p.elapsedSeconds)) + " left";
    }
    if (!p.status.empty()) line += " | " + p.status;
    return line;
}

std::string frameFailedLine(int frame, const std::string& message) {
    return "frame " + std::to_string(frame) + " failed: " + message;
}

std::vector<std::string> summaryLines(const ShotSummary& s, bool withRate) {
    std::vector<std::string> lines;
    char text[160];
    if (withRate && s.written > 0) {
        std::snprintf(text, sizeof text, "%d frames written in %s (%.2f frames/s)", s.written,
                      durationText(s.elapsedSeconds).c_str(), s.written / s.elapsedSeconds);
        lines.push_back(text);
    }
    if (s.renderedElsewhere > 0)
        lines.push_back(std::to_string(s.renderedElsewhere) + " frames were rendered by other processes sharing the folder");
    if (s.interrupted)
        lines.push_back("interrupted; " + std::to_string(s.written) + " of " + std::to_string(s.total) +
                        " frames written, none half written");
    if (!s.failures.empty()) {
        // Failures come in the order they were reported; frameRuns() sorts its own copy.
        std::vector<int> numbers;
        for (const auto& f : s.failures) numbers.push_back(f.first);
        lines.push_back(std::to_string(s.failures.size()) + " of " + std::to_string(s.total) +
                        " frames failed: " + frameRuns(numbers));
    }
    return lines;
}

}  // namespace vshot
