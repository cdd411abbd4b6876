// devhost: the stand-in host as a program. Loads an add-on module, starts it on its main thread
// and plays a session script, printing a readable transcript to stdout.
//
//   devhost <module.so> [script]      (the script is read from stdin when not given or "-")
//
// Host error codes print by name; with VESSIK_HOST_ANSWERS naming a folder, each line over 300
// characters is written whole to a numbered file there and prints as a summary (Transcript.hpp).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Host/detail/Host.hpp"
#include "detail/Session.hpp"
#include "detail/Transcript.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: devhost <module.so> [script|-]\n";
        return devhost::Session::ScriptFailed;
    }
    std::vector<std::string> lines;
    std::string line;
    if (argc == 3 && std::string(argv[2]) != "-") {
        std::ifstream script(argv[2]);
        if (!script) {
            std::cerr << "devhost: cannot read the script " << argv[2] << "\n";
            return devhost::Session::ScriptFailed;
        }
        while (std::getline(script, line)) lines.push_back(line);
    } else {
        while (std::getline(std::cin, line)) lines.push_back(line);
    }

    std::optional<std::filesystem::path> answers;
    if (const char* folder = std::getenv("VESSIK_HOST_ANSWERS"); folder != nullptr && *folder)
        answers = folder;
    // Everything printed to stdout passes through the transcript's line rewriting.
    std::ostream plain(std::cout.rdbuf());
    devhost::TranscriptBuffer transcript(plain, answers);
    std::streambuf* const original = std::cout.rdbuf(&transcript);
    struct Restore {
        std::streambuf* original;
        ~Restore() { std::cout.rdbuf(original); }
    } restore{original};

    vhost::Host host;  // this thread is the host's main thread
    devhost::Session session(host, std::cout);
    if (!session.Load(argv[1])) return devhost::Session::LoadFailed;
    try {
        return session.Run(lines);
    } catch (const std::logic_error& e) {  // a fault of devhost's own, such as its verb table
        std::cerr << e.what() << "\n";
        return devhost::Session::ScriptFailed;
    }
}
