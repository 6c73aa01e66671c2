/*
 * Does the atomic write with Win32 calls: create the temporary, write it in chunks, flush, close,
 * then move it over the target. Once the temporary exists, a failing step throws, and the
 * TemporaryFile's destructor closes and deletes it. The handle must be closed before the move,
 * because it is opened without sharing and Windows would refuse to rename the file.
 */
#include "media/atomic_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "host/win32_error.h"
#include "media/media_error.h"

namespace vmedia {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw WriteError("cannot write " + path + ": " + what + ": " + vhost::lastErrorText());
}

// Closes the file and deletes it unless released.
class TemporaryFile {
public:
    TemporaryFile(std::string path, HANDLE file) : path_(std::move(path)), file_(file) {}
    ~TemporaryFile() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        if (!kept_) DeleteFileA(path_.c_str());
    }
    HANDLE handle() const { return file_; }
    bool close() {
        const BOOL ok = CloseHandle(file_);
        // Marks the handle as gone, so the destructor does not close it twice.
        file_ = INVALID_HANDLE_VALUE;
        return ok != 0;
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    HANDLE file_;
    bool kept_ = false;
};

}  // namespace

std::string temporaryPathFor(const std::string& path) {
    return temporaryPathFor(path, long(GetCurrentProcessId()));
}

void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = temporaryPathFor(path);
    DeleteFileA(temp.c_str());  // left over by an earlier process of the same id
    HANDLE handle = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("creating " + temp, path);
    TemporaryFile file(temp, handle);

    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile counts in 32 bits, so at most 1 GiB goes at a time: 2.5 GiB is written as 1, 1
        // and 0.5.
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A write of no bytes counts as a failure, since the loop would otherwise never end.
        if (!WriteFile(file.handle(), bytes.data() + done, chunk, &written, nullptr) || written == 0)
            fail("writing " + temp, path);
        done += written;
    }
    if (!FlushFileBuffers(file.handle())) fail("flushing " + temp, path);
    if (!file.close()) fail("closing " + temp, path);
    // Unlike rename(), replacing an existing file has to be asked for.
    if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("renaming " + temp, path);
    file.keep();
}

}  // namespace vmedia
