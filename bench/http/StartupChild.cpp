// Loads the add-on module given as the argument into a fresh stand-in host and starts it; prints
// the seconds from before the module was opened until Initialize returned. The deployment
// settings come from the environment. Exits 1 when the add-on did not start.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Host/detail/AddOnModule.hpp"
#include "Host/detail/Host.hpp"
#include "InputOutput/FileSystem.hpp"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto root = std::filesystem::temp_directory_path() /
                      ("vessik-bench-startup-" + std::to_string(getpid()));
    IO::FileSystem::SetRoot(root);
    int code = 1;
    {
        vhost::Host host;
        const auto begin = std::chrono::steady_clock::now();
        std::string error;
        auto module = vhost::AddOnModule::Open(argv[1], &error);
        if (module != nullptr) {
            const vhost::StartResult start = vhost::StartAddOn(module->GetEntryPoints());
            const auto end = std::chrono::steady_clock::now();
            if (start.running && start.initializeResult == 0) {
                std::printf("%.6f\n", std::chrono::duration<double>(end - begin).count());
                code = 0;
            }
            // The figure is out; unloading is not measured.
            std::fflush(stdout);
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
            _exit(code);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return code;
}
