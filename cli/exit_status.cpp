/*
 * Sorts the exception that ended a command by its dynamic type and prints its message to `err`.
 */
#include "cli/exit_status.h"

#include "cli/cli_error.h"
#include "composition/composition_error.h"
#include "composition/shot_error.h"
#include "media/media_error.h"

namespace vcli {

namespace {

bool isBadInput(const std::exception& e) {
    // The pointer form of dynamic_cast gives null on a mismatch, and classes derived from these
    // match too.
    return dynamic_cast<const BadInput*>(&e) || dynamic_cast<const vshot::ShotInputError*>(&e) ||
           dynamic_cast<const vshot::CompositionError*>(&e) || dynamic_cast<const vmedia::ReadError*>(&e);
}

}  // namespace

int exitStatusOf(const std::exception& error, std::ostream& err) {
    err << "voxtera: " << error.what() << "\n";
    return isBadInput(error) ? kExitBadInput : kExitFailure;
}

}  // namespace vcli
