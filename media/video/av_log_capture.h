// FFmpeg's own log, kept off standard error: its last error line is added to the
// message that names the file instead.
#pragma once

#include <string>

namespace vmedia {

// Routes FFmpeg's log here (once per process).
void captureAvLog();
// The last error FFmpeg logged since the last call, "" if none; clears it.
std::string takeAvLogError();
// The last error `context` (a decoder, a demuxer) logged since the last call for
// it, "" if none; clears it.
std::string takeAvLogErrorOf(const void* context);

}  // namespace vmedia
