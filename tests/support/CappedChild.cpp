#include "support/CappedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace TestSupport {

CappedRun RunCapped(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& stderrFile, const CappedLimits& limits) {
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string errPath = stderrFile.string();
    const rlim_t bytes = static_cast<rlim_t>(limits.memoryMb) << 20;
    CappedRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        rlimit mem{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &mem);
        rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        const int devnull = ::open("/dev/null", O_WRONLY);
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(devnull, 1);
        ::dup2(errFd, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    run.started = true;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start >
            std::chrono::duration<double>(limits.seconds)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace TestSupport
