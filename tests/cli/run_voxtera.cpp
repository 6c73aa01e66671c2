/*
 * Runs a program as a child process with its output sent to two temporary files, then hands back
 * its exit status and both texts. Files rather than pipes let the parent wait first and read
 * afterwards, with no full pipe to block the child.
 */
#include "run_voxtera.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

RunResult runVoxtera(const std::vector<std::string>& args) { return runCommand(VOXTERA_CLI_FILE, args); }

RunResult runCommand(const std::string& command, const std::vector<std::string>& args) {
    char outName[] = "/tmp/voxtera-out-XXXXXX";
    char errName[] = "/tmp/voxtera-err-XXXXXX";
    int outFd = mkstemp(outName);
    int errFd = mkstemp(errName);
    RunResult result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        std::vector<char*> argv;
        std::string exe = command;
        argv.push_back(exe.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and the caller sees status 127.
        _exit(127);
    }
    int status = 0;
    // A failed fork or a child ended by a signal leaves status at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    close(outFd);
    close(errFd);
    result.out = slurp(outName);
    result.err = slurp(errName);
    unlink(outName);
    unlink(errName);
    return result;
}
