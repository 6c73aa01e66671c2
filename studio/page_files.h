// The page's files (HTML, CSS, JavaScript modules), embedded in the binary at
// build time from studio/page.
#pragma once

#include <cstddef>
#include <string>

namespace studio {

struct PageFile {
    const char* name;  // "index.html", "app.js", ...
    const char* contentType;
    const char* data;
    std::size_t size;
};

// Null for a name the page does not have.
const PageFile* findPageFile(const std::string& name);

}  // namespace studio
