// A rendered frame handed from a shot's renderer to the process that encodes
// its video: the straight RGBA as it is behind a small header (size, checksum),
// so that neither side deflates or inflates a picture that lives a second.
// Written whole or not at all under its name, as every frame file is, but not
// flushed to disk: it is read at once and removed, and a shot whose machine
// stops leaves no video to complete.
#pragma once

#include <string>

#include "media/image_io.h"

namespace vshot {

// WriteError naming the file when it cannot be written; nothing is left then.
void writeHandedFrame(const std::string& path, const vmedia::RgbaImage& frame);

// Reads a handed frame into `into`, whose memory is kept when the size is the
// same; false (nothing read) when the file is not one. ReadError naming the
// file when it is one but cut short, longer or damaged.
bool readHandedFrame(const std::string& path, vmedia::RgbaImage& into);

// A handed frame, else any picture loadImage reads; ReadError naming the file.
void readFrameFile(const std::string& path, vmedia::RgbaImage& into);

}  // namespace vshot
