/*
 * Parses the arguments and hands them to App::Run, whose result is the exit code; a wrong command
 * line prints the error and usage to stderr and returns 2.
 */
#include <iostream>

#include "app/CommandLine.h"
#include "app/Run.h"
#include "app/monkey/Invariants.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = App::ParseCommandLine(args, error, App::Monkey::InvariantNames());
    if (!options) {
        std::cerr << "printshop: " << error << '\n' << App::UsageText();
        return 2;
    }
    if (options->help) {
        std::cout << App::UsageText() << '\n' << App::HelpText();
        return 0;
    }
    return App::Run(*options);
}
