// Values written into job scripts: quoted so the shell takes each as one word,
// whatever it holds.
#pragma once

#include <string>

namespace vfarm {

// 'text' with every ' written as '\'' ; plain words ([A-Za-z0-9_./:,+-]) as they are.
std::string shellQuoted(const std::string& text);

}  // namespace vfarm
