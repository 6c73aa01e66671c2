/*
 * Extracts one section of an ELF64 file by name, working from the file's bytes without loading it
 * as a library. readElfSection reads the whole file, validates the header and the section table,
 * then searches the table using the section that holds the names. Offsets and sizes from the file
 * are checked against its length before they are followed, and failures are thrown as HostError.
 */
#include "host/pipl_reader.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "host/host.h"

namespace vhost {

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw HostError("cannot open '" + path + "'");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Written with a subtraction because offset + size could wrap around for 64-bit values taken from
// a file. The first test keeps that subtraction from going negative.
bool fits(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

template <typename T>
T readAt(const std::vector<uint8_t>& bytes, uint64_t offset) {
    // Copied out because the offset need not be aligned for T. There is no bounds check here;
    // callers do it first.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

}  // namespace

std::vector<uint8_t> readElfSection(const std::string& path, const std::string& section) {
    const std::vector<uint8_t> bytes = readFile(path);
    auto fail = [&](const std::string& why) { return HostError("'" + path + "': " + why); };

    // The size test must stay first, since the other two read bytes from the header.
    if (!fits(bytes, 0, sizeof(Elf64_Ehdr)) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64)
        throw fail("not an ELF64 file");
    const auto header = readAt<Elf64_Ehdr>(bytes, 0);
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0) throw fail("no section headers");

    uint64_t count = header.e_shnum;
    uint64_t namesIndex = header.e_shstrndx;
    if (!fits(bytes, header.e_shoff, sizeof(Elf64_Shdr))) throw fail("section headers outside the file");
    const auto first = readAt<Elf64_Shdr>(bytes, header.e_shoff);
    if (count == 0) count = first.sh_size;  // more sections than fit the header field
    // An index too large for the header field is marked SHN_XINDEX, and the real one is in section
    // 0's sh_link.
    if (namesIndex == SHN_XINDEX) namesIndex = first.sh_link;
    // Dividing the room left avoids overflow in count times header size. It also bounds every
    // index that sectionHeader is given below.
    if (count > (bytes.size() - header.e_shoff) / sizeof(Elf64_Shdr) || namesIndex >= count)
        throw fail("section headers outside the file");

    auto sectionHeader = [&](uint64_t i) { return readAt<Elf64_Shdr>(bytes, header.e_shoff + i * sizeof(Elf64_Shdr)); };
    const Elf64_Shdr names = sectionHeader(namesIndex);
    if (!fits(bytes, names.sh_offset, names.sh_size)) throw fail("section names outside the file");

    for (uint64_t i = 0; i < count; ++i) {
        const Elf64_Shdr sh = sectionHeader(i);
        if (sh.sh_name >= names.sh_size) continue;
        const char* name = reinterpret_cast<const char*>(bytes.data() + names.sh_offset + sh.sh_name);
        const size_t room = names.sh_size - sh.sh_name;
        // strnlen equal to room means the name has no terminator inside the table, and comparing
        // it as a C string would read past the end.
        if (strnlen(name, room) == room || section != name) continue;
        // A NOBITS section has a size but occupies no bytes in the file.
        if (sh.sh_type == SHT_NOBITS || !fits(bytes, sh.sh_offset, sh.sh_size))
            throw fail("section '" + section + "' has no contents in the file");
        return std::vector<uint8_t>(bytes.begin() + long(sh.sh_offset), bytes.begin() + long(sh.sh_offset + sh.sh_size));
    }
    throw fail("no section '" + section + "'");
}

}  // namespace vhost
