/*
 * Keeps the latest error text twice, once for the whole process and once by context, and taking
 * one leaves the other. One mutex guards both, as FFmpeg may log from several threads. Nothing
 * arrives until captureAvLog has run.
 */
#include "media/video/av_log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace vmedia {
namespace {

std::mutex logMutex;
std::string lastError;
std::map<const void*, std::string> errorsOf;  // by the context that logged them

void keepErrors(void* context, int level, const char* format, va_list args) {
    // FFmpeg's levels fall as severity rises, so errors and worse pass.
    if (level > AV_LOG_ERROR) return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    std::lock_guard<std::mutex> lock(logMutex);
    lastError = text;
    if (!context) return;
    // This bounds the map at 256 entries; errors not yet taken are dropped with the rest.
    if (errorsOf.size() >= 256) errorsOf.clear();  // contexts that log and are never asked
    errorsOf[context] = text;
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

namespace vmedia {

std::string takeAvLogErrorOf(const void* context) {
    std::lock_guard<std::mutex> lock(logMutex);
    // The pointer is only a key and is never followed here.
    const auto it = errorsOf.find(context);
    if (it == errorsOf.end()) return "";
    std::string text = std::move(it->second);
    errorsOf.erase(it);
    return text;
}

}  // namespace vmedia
