#include "media/video/av_log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace vmedia {
namespace {

std::mutex logMutex;
std::string lastError;

void keepErrors(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    std::lock_guard<std::mutex> lock(logMutex);
    lastError = text;
}

}  // namespace

void captureAvLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(keepErrors); });
}

std::string takeAvLogError() {
    std::lock_guard<std::mutex> lock(logMutex);
    std::string text;
    text.swap(lastError);
    return text;
}

}  // namespace vmedia
