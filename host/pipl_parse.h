// Reads the plug-in's property list (PiPL) bytes as a host does: a header, then
// properties of vendor, key, id and length-counted data padded to 4 bytes, all
// little-endian, so the four-character codes appear reversed in the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vhost {

struct PiplProperty {
    std::string vendor;  // e.g. "8BIM"
    std::string key;     // e.g. "kind", "name", "eVER"
    uint32_t id = 0;
    std::vector<uint8_t> data;  // without the padding
};

struct PiplVersion {
    uint16_t major = 0, minor = 0;
    std::string text() const { return std::to_string(major) + "." + std::to_string(minor); }
};

struct PiplInfo {
    uint32_t listVersion = 0;
    std::vector<PiplProperty> properties;  // in file order

    // Decoded from the properties; absent when the list has no such property.
    std::optional<std::string> kind, name, category, matchName, entryPoint;
    std::optional<PiplVersion> piplVersion, apiVersion;
    std::optional<uint32_t> version, outFlags, outFlags2, reservedInfo;
    std::optional<uint16_t> infoFlags;
};

// Throws std::runtime_error naming what is wrong when the bytes are not a PiPL
// (short, a header word other than 1, a property running past the end, a count
// that does not match).
PiplInfo parsePipl(const std::vector<uint8_t>& bytes);

// Four-character code of a little-endian 32-bit word as the bytes spell it reversed.
std::string fourCharCode(uint32_t word);

std::string hexString(const std::vector<uint8_t>& bytes);

}  // namespace vhost
