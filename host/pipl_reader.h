// Reads a named section out of an ELF64 library file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vhost {

// The bytes of section `section` in the ELF64 file at `path`; throws HostError when
// the file cannot be read, is no ELF64 file, or has no such section with contents.
std::vector<uint8_t> readElfSection(const std::string& path, const std::string& section);

}  // namespace vhost
