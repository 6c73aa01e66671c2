// The system's text for the calling thread's last Windows error (GetLastError),
// for messages: "The specified module could not be found (126)". Windows only.
#pragma once

#include <string>

namespace vhost {

std::string lastErrorText();

}  // namespace vhost
