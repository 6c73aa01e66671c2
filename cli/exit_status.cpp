/*
 * Prints the message, then chooses by dynamic type, so classes derived from BadInput also give 2.
 */
#include "cli/exit_status.h"

#include "errors/errors.h"

namespace vcli {

int exitStatusOf(const std::exception& error, std::ostream& err) {
    err << "voxtera: " << error.what() << "\n";
    return dynamic_cast<const verrors::BadInput*>(&error) ? kExitBadInput : kExitFailure;
}

}  // namespace vcli
