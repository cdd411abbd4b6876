// Uploads a model of the given size (in MiB) to the service named by the deployment settings,
// with the access token in VESSIK_TEST_TOKEN, and prints how far the process's peak resident size
// rose during the upload, relative to the file's size (the file was in memory before). Exits 1 when
// the upload failed.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Authentication/PellaroAuthenticator.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::getenv("VESSIK_TEST_TOKEN") == nullptr) return 2;
    const std::size_t bytes = std::stoul(argv[1]) << 20;
    IO::FileSystem::SetRoot(std::filesystem::temp_directory_path() /
                            ("vessik-upload-child-" + std::to_string(getpid())));
    mirlec::services::authentication::PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(
        GS::UniString(std::getenv("VESSIK_TEST_TOKEN"), CC_UTF8));
    auto client = std::make_shared<mirlec::services::PellaroClient>();
    GSHandle file = BMAllocateHandle(static_cast<GSSize>(bytes), 0, 0);
    if (file == nullptr) return 1;
    for (std::size_t i = 0; i < bytes; ++i) (*file)[i] = static_cast<char>('A' + i % 26);
    const long before = PeakResidentKiB();
    const bool ok = client->CreateModel("hub-north", 101, "big.ifc", file, nullptr).has_value();
    const long after = PeakResidentKiB();
    BMKillHandle(&file);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                    ("vessik-upload-child-" + std::to_string(getpid())),
                                ignored);
    if (!ok) return 1;
    std::printf("%.3f\n",
                static_cast<double>(after - before) * 1024.0 / static_cast<double>(bytes));
    return 0;
}
