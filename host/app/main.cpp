// devhost: the stand-in host as a program. Loads an add-on module, starts it on its main thread
// and plays a session script, printing a readable transcript to stdout.
//
//   devhost <module.so> [script]      (the script is read from stdin when not given or "-")

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Host/detail/Host.hpp"
#include "detail/Session.hpp"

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
