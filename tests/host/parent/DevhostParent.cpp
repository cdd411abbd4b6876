// A test program's stand-in that starts devhost as the tests do and then waits to be killed:
//
//     devhost_parent <devhost> <module> <script> [NAME=value...]
//
// devhost gets this process's environment with the NAME=value pairs in place of the variables
// of those names, and shares its standard output and error; among the transcript's lines this
// program writes "devhost <pid>" (in one write, so whole). It exits 2 when devhost cannot start.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../ChildProcess.hpp"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: devhost_parent <devhost> <module> <script> [NAME=value...]\n");
        return 2;
    }
    // A pair given replaces this process's variable of that name.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        for (int i = 4; i < argc && !replaced; ++i) {
            const std::string pair = argv[i];
            const std::size_t equals = pair.find('=');
            replaced =
                equals != std::string::npos && variable.starts_with(pair.substr(0, equals + 1));
        }
        if (!replaced) environment.push_back(variable);
    }
    for (int i = 4; i < argc; ++i) environment.emplace_back(argv[i]);
    const pid_t devhost = vhost::testing::StartChild({argv[1], argv[2], argv[3]}, &environment);
    if (devhost < 0) {
        std::perror("devhost_parent: devhost cannot start");
        return 2;
    }
    const std::string line = "devhost " + std::to_string(devhost) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return 2;
    for (;;) ::pause();
}
