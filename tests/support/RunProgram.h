#pragma once
// Runs the printshop program as a user would, capturing what it prints.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace TestSupport {

struct ProgramResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

inline ProgramResult RunPrintshop(const std::string& args) {
    std::string command = std::string(PRINTSHOP_BINARY) + " " + args + " 2>&1";
    ProgramResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
    int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace TestSupport
