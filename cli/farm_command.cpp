/*
 * Declares the `farm` command tree and routes the parsed subcommand to the vfarm function that
 * does the work. Registration binds the options to fields of one FarmCommand, parsing fills them,
 * and runFarmCommand then asks the stored subcommand pointers which one was given. The plug-in's
 * version ties two commands together: `submit` passes it on with the job, and `check-plugin`
 * compares it with the version read on the node.
 */
#include "cli/farm_command.h"

#include <iostream>
#include <memory>

#include "cli/exit_status.h"
#include "cli/info_command.h"
#include "cli/shot_options.h"
#include "cli/subcommand.h"
#include "errors/errors.h"

namespace vcli {

namespace {

// What a submission asks of the scheduler, besides the shot.
void addSubmitCommand(FarmCommand& c) {
    // A reference into `c`, not a copy: the options below store the addresses of these fields and
    // write them at parse time, so `c` must stay where it is from here until the command has run.
    vfarm::SubmitOptions& o = c.submitOptions;
    c.submit = c.farm->add_subcommand(
        "submit",
        "Check the shot as `render` does (nothing is submitted for a bad file), write the job folder "
        "OUT_FOLDER/.voxtera-farm/NAME-JOBID (job scripts, job.json with the frame plan, logs/), submit the array "
        "and the finishing job (afterany) with sbatch, and print the job id.");
    addShotOptions(*c.submit, o.shot, ShotCommand::FarmSubmit);
    c.submit->add_option("--chunk", o.chunk, "Frames per array task")->capture_default_str();
    c.submit->add_option("--cpus-per-task", o.cpusPerTask,
                         "CPUs each task asks for; it renders with as many worker processes (--jobs)")
        ->capture_default_str();
    // One field serves both spellings: CLI11 reads the `!` as a negated flag, so --no-requeue
    // stores false, and with neither given the field keeps its initial value.
    c.submit->add_flag("--requeue,!--no-requeue", o.requeue,
                       "A task whose node dies (or is taken out) runs again on another node and renders only the "
                       "frames still missing (sbatch --requeue; the default); --no-requeue leaves its chunk failed, "
                       "for `farm resume`");
    c.submit->add_option("--partition", o.partition, "The Slurm partition (sbatch --partition)");
    c.submit->add_option("--time", o.timeLimit, "Time limit per task (sbatch --time, e.g. 30 or 1:00:00)");
    // An option bound to a list would otherwise go on taking the words that follow it. With extra
    // arguments refused, each --sbatch-arg takes one value, and a second value needs the option
    // again.
    c.submit->add_option("--sbatch-arg", o.sbatchArgs,
                         "One more sbatch option for every job (repeatable), as one word --NAME=VALUE, of those "
                         "choosing where, when and on whose account the jobs run (--account, --qos, --constraint, "
                         "--exclude, --nodelist, --mem, --gres, --reservation, --begin, --hold, ...), e.g. "
                         "--sbatch-arg=--account=vfx; options changing what runs or its environment are refused")
        ->allow_extra_args(false);
}

void addStatusCommand(FarmCommand& c) {
    c.status = c.farm->add_subcommand(
        "status",
        "Chunks pending, running, done and failed (from squeue/sacct and the output folder), frames written of all, "
        "the failures with their frames and the messages of the task logs, elapsed and estimated time left.");
    // `status`, `resume`, `cancel` and `finish` all write their positional to the same `c.job`;
    // that works because only one of them can be given in a run.
    c.status->add_option("JOB", c.job, "The job id submit printed, or the job folder")->required();
    c.status->add_flag("--json", c.json,
                       "One JSON object: job, name, folder, output, chunks {total, pending, running, done, failed}, "
                       "frames {written, total}, elapsedSeconds, remainingSeconds (null when unknown), finisher, "
                       "chunkList [{index, frames, state, schedulerState, task, node, missing, failures [{frame, message}], "
                       "messages, log}], report (the finishing job's, or null)");
}

// The commands on a submitted job, named by its id or folder.
void addJobCommands(FarmCommand& c) {
    c.resume = c.farm->add_subcommand("resume",
                                      "Resubmit the chunks that ended with frames missing (their written frames are "
                                      "kept), and a new finishing job.");
    c.resume->add_option("JOB", c.job, "The job id or the job folder")->required();

    c.cancel = c.farm->add_subcommand(
        "cancel", "Cancel the job's pending and running tasks and its finishing job (scancel); written frames stay.");
    c.cancel->add_option("JOB", c.job, "The job id or the job folder")->required();

    c.finish = c.farm->add_subcommand("finish",
                                      "Run by the finishing job: check that every frame exists and decodes, write "
                                      "report.json and report.txt in the job folder. Exit status 1 when frames are "
                                      "missing or broken.");
    c.finish->add_option("FOLDER", c.job, "The job folder")->required();

    c.checkPlugin = c.farm->add_subcommand(
        "check-plugin", "Run by each task: fail (exit status 1) unless the plug-in is the version the job was submitted with.");
    // Required, since a forgotten option would leave the field's initial value to be compared as
    // if it were the submitted version.
    c.checkPlugin->add_option("--expect", c.expectedVersion, "The plug-in's version word at submission")->required();
}

}  // namespace

void addFarmCommand(CLI::App& app, FarmCommand& c) {
    c.farm = app.add_subcommand(
        "farm",
        "Render a composition file's frames on a Slurm cluster: one job array, a task per chunk of frames, each "
        "running `voxtera render ... --frames A-B --skip-existing` on its node, then a finishing job that checks "
        "every frame. The composition, its footage and the output folder must be on a file system every node "
        "sees, and voxtera installed at the same path on every node.");
    // Exactly one subcommand: a bare `voxtera farm`, or two subcommands at once, ends as a parse
    // error before runFarmCommand is reached.
    c.farm->require_subcommand(1);
    addSubmitCommand(c);
    addStatusCommand(c);
    addJobCommands(c);
}

namespace {

// Submission and the check on the node both read the version here, so they compare like with like.
// A plug-in that states no version counts as 0.
long pluginVersion(const std::string& pluginPath) { return long(readPluginInfo(pluginPath).pipl.version.value_or(0)); }

// Run by each task before it renders: mixed installs on a farm make mixed frames.
int checkPluginVersion(const std::string& pluginPath, long expected) {
    const long version = pluginVersion(pluginPath);
    // Any difference fails, a newer version as much as an older one. The exception is not a
    // BadInput, so exitStatusOf turns it into status 1.
    if (version != expected)
        throw verrors::Failure("the plug-in " + pluginPath + " is version " + std::to_string(version) +
                            ", but the job was submitted with version " + std::to_string(expected) +
                            "; install the same Voxtera on every node (mixed versions make mixed frames)");
    std::cout << "plug-in version " << version << ", as submitted\n";
    return kExitOk;
}

}  // namespace

int runFarmCommand(const FarmCommand& c, const std::string& pluginPath) {
    // A CLI11 subcommand converts to true when it was given on the command line. The pointers are
    // set by addFarmCommand, so that and the parsing must come first.
    if (*c.submit) {
        return vfarm::submitJob(pluginPath, pluginVersion(pluginPath), c.submitOptions, std::cout);
    }
    if (*c.status) return vfarm::showStatus(c.job, c.json, std::cout);
    if (*c.resume) return vfarm::resumeJob(c.job, std::cout);
    if (*c.cancel) return vfarm::cancelJob(c.job, std::cout);
    if (*c.finish) return vfarm::finishJob(c.job, std::cout);
    if (*c.checkPlugin) return checkPluginVersion(pluginPath, c.expectedVersion);
    // Reached only when no subcommand was parsed, which require_subcommand(1) already rules out
    // for a parsed `farm`.
    return kExitBadInput;
}

Subcommand addFarmSubcommand(CLI::App& app, CommandContext& context) {
    // On the heap and shared with the action, so the addresses CLI11 holds stay valid after this
    // function returns.
    auto farm = std::make_shared<FarmCommand>();
    addFarmCommand(app, *farm);
    // `context` is captured by reference and its pluginPath read when the action runs, so a path
    // set after registration still counts; the context must outlive the action.
    return {farm->farm, [farm, &context] { return runFarmCommand(*farm, context.pluginPath); }};
}

}  // namespace vcli
