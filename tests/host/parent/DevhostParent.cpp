// A test program's stand-in that starts devhost as the tests do and then waits to be killed:
//
//     devhost_parent <devhost> <module> <script> [NAME=value...]
//
// devhost gets this process's environment plus the NAME=value pairs, and shares its standard
// output and error; among the transcript's lines this program writes "devhost <pid>" (in one
// write, so whole). It exits 2 when devhost cannot start.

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
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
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
