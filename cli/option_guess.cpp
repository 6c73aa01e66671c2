/*
 * Builds the hint for a mistyped long option from what CLI11 left over after a failed parse. It
 * gathers the long names of the reached subcommand and its parents and compares the left-over
 * arguments with them in turn; the first that has a close name ends the search.
 */
#include "cli/option_guess.h"

#include <algorithm>
#include <vector>

#include "session/set_values.h"
#include "composition/text_match.h"

namespace vcli {

namespace {

// The subcommand the user reached, deepest first, then its parents.
std::vector<const CLI::App*> reachedCommands(const CLI::App& app) {
    std::vector<const CLI::App*> chain{&app};
    for (;;) {
        // Called without a filter, CLI11 returns the subcommands that were parsed, not all that
        // exist. Each goes to the front, so the deepest comes first.
        const std::vector<CLI::App*> parsed = chain.front()->get_subcommands();
        if (parsed.empty()) return chain;
        chain.insert(chain.begin(), parsed.front());
    }
}

// Walks the chain backwards to put the program first, as in "voxtera render".
std::string commandName(const std::vector<const CLI::App*>& chain) {
    std::string name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) name += (name.empty() ? "" : " ") + (*it)->get_name();
    return name;
}

}  // namespace

std::string optionGuess(const CLI::App& app) {
    const std::vector<const CLI::App*> chain = reachedCommands(app);
    std::vector<std::string> names;
    for (const CLI::App* command : chain)
        for (const CLI::Option* option : command->get_options())
            for (const std::string& name : option->get_lnames())
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    for (const std::string& arg : app.remaining(true)) {
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) continue;
        // Drops the dashes and any value: --jbos=4 has its '=' at 6, so 4 characters are taken,
        // "jbos".
        const std::string typed = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
        const std::vector<std::string> close = vshot::closeFieldNames(typed, names);
        if (close.empty()) continue;
        std::vector<std::string> flags;
        for (const std::string& name : close) flags.push_back("--" + name);
        const std::string command = commandName(chain);
        return command + ": unknown option --" + typed + "; did you mean " + vshot::joined(flags, ", ") + "? (" +
               command + " --help lists every option)";
    }
    return "";
}

}  // namespace vcli
