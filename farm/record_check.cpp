/*
 * Refuses farm input by throwing at the first value that breaks a rule, with a message that quotes
 * the value. A whole record goes through checkRecord: the job folder's path, then its name, job
 * ids and chunks, then the shot's paths and texts, then the scheduling options. The path and
 * option checks can also be called on their own, so fresh input and a stored record meet the same
 * rules. Nothing is corrected or stored here, and a caller must run the check before it uses the
 * values.
 */
#include "farm/record_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "farm/farm_error.h"

namespace vfarm {

namespace {

// sbatch's options that only say where, when, on what and on whose account a job
// runs. What runs, its environment, its files and the job's own shape (array,
// name, dependency, CPUs, partition, time, requeue) stay the farm's.
const std::set<std::string> kSchedulingOptions{
    "account",          "begin",         "cluster-constraint", "comment",         "constraint",
    "contiguous",       "cores-per-socket", "cpu-freq",        "cpus-per-gpu",    "deadline",
    "delay-boot",       "distribution",  "exclude",            "exclusive",       "gpu-bind",
    "gpu-freq",         "gpus",          "gpus-per-node",      "gpus-per-socket", "gpus-per-task",
    "gres",             "gres-flags",    "hold",               "licenses",        "mail-type",
    "mail-user",        "mcs-label",     "mem",                "mem-per-cpu",     "mem-per-gpu",
    "mincpus",          "nice",          "no-kill",            "nodelist",        "nodes",
    "ntasks",           "ntasks-per-core", "ntasks-per-node",  "ntasks-per-socket", "overcommit",
    "oversubscribe",    "power",         "priority",           "profile",         "qos",
    "reboot",           "reservation",   "signal",             "sockets-per-node", "spread-job",
    "switches",         "threads-per-core", "time-min",        "tmp",             "use-min-nodes",
    "wckey",
};

// The cast matters: where char is signed, the bytes of a UTF-8 letter are negative and would count
// as below 0x20, so accented file names would be refused.
bool controlCharacter(char c) { return (unsigned char)c < 0x20 || c == 0x7f; }

bool hasControlCharacter(const std::string& text) { return std::any_of(text.begin(), text.end(), controlCharacter); }

// Digits alone, with no sign, space or array suffix: "4711" passes, while "", "-1" and "4711_2" do
// not. The length is not limited, as the id stays text.
bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// isalnum is undefined for negative values, hence the cast to unsigned char.
bool isJobName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum((unsigned char)c) || c == '-' || c == '_';
           });
}

// Escaping keeps a refused value from putting a raw newline or terminal code into the error
// message.
std::string quotedValue(const std::string& text) { return "\"" + escaped(text) + "\""; }

void requireText(const std::string& what, const std::string& text) {
    if (hasControlCharacter(text))
        throw FarmInputError(what + " " + quotedValue(text) + " has a control character; the farm takes none");
}

// The set is sorted, so the list in the message is alphabetical: "--account, --begin, ...".
std::string allowedOptions() {
    std::string list;
    for (const std::string& name : kSchedulingOptions) list += (list.empty() ? "--" : ", --") + name;
    return list;
}

// The whole word is tested for control characters first, so one hidden in the value of a permitted
// option is refused too. The name must then match the set in full, which also refuses shortened
// spellings such as --acc=vfx.
void requireSchedulingOption(const std::string& arg) {
    requireText("--sbatch-arg", arg);
    // For "--account=vfx" the '=' is at 9, so 7 characters from position 2 give "account". Without
    // an '=' the count is huge and substr stops at the end, so "--hold" gives "hold". A short
    // option or a loose word gives "", which is not in the set.
    const std::string name = arg.rfind("--", 0) == 0 ? arg.substr(2, arg.find('=') - 2) : "";
    if (kSchedulingOptions.count(name)) return;
    const std::string why = arg.empty() || arg[0] != '-' ? "is not an option (sbatch would take a word for its script)"
                            : name.empty() ? "is not a long option with its value in the same word (--account=vfx)"
                                           : "is not an option the farm passes on";
    throw FarmInputError("--sbatch-arg " + quotedValue(arg) + " " + why + "; the farm passes only options choosing " +
                         "where, when and on whose account its jobs run: " + allowedOptions());
}

// `optional` lets an empty path through and nothing else: a path that is given must still be
// absolute.
void requireAbsoluteFarmPath(const std::string& what, const std::string& path, bool optional) {
    if (optional && path.empty()) return;
    requireFarmPath(what, path);
    // An empty path gets through requireFarmPath, whose loop has nothing to look at, so it is
    // caught here before path[0] is read.
    if (path.empty() || path[0] != '/') throw FarmInputError(what + " " + quotedValue(path) + " is not an absolute path");
}

void checkJobs(const JobRecord& r) {
    if (!isJobName(r.name))
        throw FarmInputError("\"name\" " + quotedValue(r.name) +
                             ": a job's name is letters, digits, '-' and '_' (submit makes it from the composition's)");
    if (!isNumber(r.id)) throw FarmInputError("\"id\" " + quotedValue(r.id) + " is not a job id (a number)");
    for (const Submission& s : r.submissions) {
        if (!isNumber(s.arrayJob))
            throw FarmInputError("\"submissions\": \"arrayJob\" " + quotedValue(s.arrayJob) + " is not a job id (a number)");
        // An empty finisher id is accepted as a submission without one; the array job's id has no
        // such exception.
        if (!s.finisherJob.empty() && !isNumber(s.finisherJob))
            throw FarmInputError("\"submissions\": \"finisherJob\" " + quotedValue(s.finisherJob) +
                                 " is not a job id (a number)");
    }
    // The range is stored beside the frames it describes, so it is worked out again and compared.
    // A record in which one of the two was edited alone is refused.
    for (const Chunk& c : r.chunks)
        if (c.frames.empty() || c.range != rangeText(c.frames))
            throw FarmInputError("\"chunks\": chunk " + std::to_string(c.index) + "'s \"range\" " + quotedValue(c.range) +
                                 " is not its frames (" + rangeText(c.frames) + ")");
}

// The composition, output, voxtera and plugin paths are required; video and settings may be empty.
// Background, preset and sets are held to the text rule alone, so a backslash or a relative name
// passes there.
void checkShot(const JobRecord& r) {
    requireAbsoluteFarmPath("\"composition\"", r.shot.composition, false);
    requireAbsoluteFarmPath("\"output\"", r.shot.output, false);
    requireAbsoluteFarmPath("\"video\"", r.video, true);
    requireAbsoluteFarmPath("\"voxtera\"", r.voxtera, false);
    requireAbsoluteFarmPath("\"plugin\"", r.plugin, false);
    requireAbsoluteFarmPath("\"settings\"", r.shot.settings, true);
    if (r.shot.background) requireText("\"background\"", *r.shot.background);
    requireText("\"preset\"", r.shot.preset);
    for (const std::string& set : r.shot.sets) requireText("\"sets\"", set);
}

}  // namespace

// A newline becomes the four characters \x0a, which fit the buffer with their terminating zero. A
// backslash already in the text stays as it is, so the result is for reading and cannot be
// reliably turned back.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", (unsigned char)c);
        out += controlCharacter(c) ? std::string(code) : std::string(1, c);
    }
    return out;
}

// Slurm drops a backslash from file names and then stops expanding %A and %a;
// a newline or other control character breaks the scheduler's listings.
void requireFarmPath(const std::string& what, const std::string& path) {
    // Stops at the first character it refuses, and the message names that one. An empty path
    // passes, so callers that need one must test for it.
    for (char c : path) {
        if (c != '\\' && !controlCharacter(c)) continue;
        const std::string character = c == '\\' ? "a backslash (\\)" : "a control character (" + escaped(std::string(1, c)) + ")";
        throw FarmInputError(what + " " + escaped(path) + " has " + character +
                             ", which Slurm does not pass on as it is; the farm takes none in a path: rename it");
    }
}

void requireSchedulingOptions(const std::vector<std::string>& sbatchArgs, const std::string& partition,
                              const std::string& timeLimit) {
    // Empty partition and time texts pass, as they hold no control character.
    requireText("--partition", partition);
    requireText("--time", timeLimit);
    for (const std::string& arg : sbatchArgs) requireSchedulingOption(arg);
}

void checkRecord(const JobRecord& r, const std::string& recordFile) {
    try {
        requireFarmPath("the job folder", r.folder);
        checkJobs(r);
        checkShot(r);
        requireSchedulingOptions(r.sbatchArgs, r.partition, r.timeLimit);
    } catch (const FarmInputError& e) {
        // The message of the inner check is kept and the record's file put before it. Exceptions
        // of other types go through as they are.
        throw FarmInputError(recordFile + ": " + e.what() + " (submit writes no such record; it was changed since)");
    }
}

}  // namespace vfarm
