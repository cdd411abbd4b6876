// The add-on's HTTP clients against the curl command-line client, on the stand-in cloud in a
// child process: a GET of a 1 MiB body, and a multipart model upload of 64 MiB. Prints the
// ratio of each pair, and the upload's peak memory relative to the file size.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Authentication/PellaroAuthenticator.hpp"
#include "CloudServer.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Pellaro/PellaroClient.hpp"

extern char** environ;

namespace {

constexpr std::size_t getBytes = 1u << 20;
constexpr std::size_t uploadBytes = 64u << 20;
const char* const getPath = "/files/bench/one-mebibyte.bin";
const char* const modelsPath = "/v3/hubs/hub-north/projects/101/Models";

struct Cloud {
    pid_t pid = -1;
    int keepAlive = -1;  // closing it stops the child
    std::string hostPort;
    std::string token;
    std::filesystem::path folder;
    std::filesystem::path caFile;
    std::filesystem::path modelFile;

    std::string BaseUrl() const { return "https://" + hostPort; }
};

Cloud cloud;

// The child: serves the stand-in cloud until the parent closes its end of `control`.
[[noreturn]] void ServeCloud(int report, int control, const std::filesystem::path& caFile) {
    vessik::cloud::CloudServer server;
    server.Start();
    server.WriteCaPem(caFile);
    server.PutFile(getPath, "application/octet-stream", std::string(getBytes, 'x'));
    const std::string line = server.HostPort() + " " + server.MintAccessToken() + "\n";
    if (write(report, line.data(), line.size()) < 0) _exit(1);
    close(report);
    char byte = 0;
    while (read(control, &byte, 1) > 0) {
    }
    server.Stop();
    _exit(0);
}

bool StartCloud() {
    cloud.folder =
        std::filesystem::temp_directory_path() / ("vessik-bench-http-" + std::to_string(getpid()));
    std::filesystem::create_directories(cloud.folder);
    cloud.caFile = cloud.folder / "ca.pem";
    int report[2];
    int control[2];
    if (pipe(report) != 0 || pipe(control) != 0) return false;
    // No thread exists yet, so the child may start its own.
    cloud.pid = fork();
    if (cloud.pid == 0) {
        close(report[0]);
        close(control[1]);
        ServeCloud(report[1], control[0], cloud.caFile);
    }
    close(report[1]);
    close(control[0]);
    cloud.keepAlive = control[1];
    std::string line;
    char c = 0;
    while (read(report[0], &c, 1) == 1 && c != '\n') line += c;
    close(report[0]);
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    cloud.hostPort = line.substr(0, blank);
    cloud.token = line.substr(blank + 1);
    return true;
}

void StopCloud() {
    if (cloud.keepAlive >= 0) close(cloud.keepAlive);
    if (cloud.pid > 0) waitpid(cloud.pid, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(cloud.folder, ignored);
}

// Runs a program with its arguments (no shell); true when it exited with 0.
bool Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

GSHandle MakeModelHandle() {
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(uploadBytes), 0, 0);
    for (std::size_t i = 0; i < uploadBytes; ++i) (*handle)[i] = static_cast<char>('A' + i % 26);
    return handle;
}

void GetAddOn(benchmark::State& state) {
    mirlec::httpclient::SimpleClient client;
    const GS::UniString url(cloud.BaseUrl() + getPath);
    for (auto _ : state) {
        const auto result = client.Request(url, HTTP::MessageHeader::Method::Get);
        if (result.status != 200 || result.body.ToUtf8().size() != getBytes) {
            state.SkipWithError("the GET failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(getBytes));
}

void GetCurl(benchmark::State& state) {
    const std::vector<std::string> command{"curl",
                                           "-sf",
                                           "-o",
                                           "/dev/null",
                                           "--cacert",
                                           cloud.caFile.string(),
                                           cloud.BaseUrl() + getPath};
    for (auto _ : state) {
        if (!Run(command)) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(getBytes));
}

void UploadAddOn(benchmark::State& state) {
    auto client = std::make_shared<mirlec::services::PellaroClient>();
    GSHandle file = MakeModelHandle();
    for (auto _ : state) {
        if (!client->CreateModel("hub-north", 101, "bench.ifc", file, nullptr)) {
            state.SkipWithError("the upload failed");
            break;
        }
    }
    BMKillHandle(&file);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(uploadBytes));
}

void UploadCurl(benchmark::State& state) {
    const std::vector<std::string> command{
        "curl",
        "-sf",
        "-o",
        "/dev/null",
        "--cacert",
        cloud.caFile.string(),
        "-H",
        "Authorization: Bearer " + cloud.token,
        "-F",
        "bench.ifc=@" + cloud.modelFile.string() + ";type=application/ifc;filename=bench.ifc",
        cloud.BaseUrl() + modelsPath};
    for (auto _ : state) {
        if (!Run(command)) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(uploadBytes));
}

BENCHMARK(GetAddOn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(GetCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(UploadAddOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(UploadCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const char* what, const std::string& ours, const std::string& anchor) const {
        const auto a = times_.find(ours);
        const auto b = times_.find(anchor);
        if (a == times_.end() || b == times_.end() || b->second <= 0) {
            std::printf("%s: add-on / curl: not measured\n", what);
            return;
        }
        std::printf("%s: add-on / curl: %.2f\n", what, a->second / b->second);
    }

private:
    std::map<std::string, double> times_;
};

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One upload measured alone, before anything else grows the process: the rise of its peak
// resident size over the file's size. The caller's own copy of the file counts as 1.
double UploadPeakOverFileSize() {
    auto client = std::make_shared<mirlec::services::PellaroClient>();
    const long before = PeakResidentKiB();
    GSHandle file = MakeModelHandle();
    const bool ok = client->CreateModel("hub-north", 101, "bench.ifc", file, nullptr).has_value();
    const long after = PeakResidentKiB();
    BMKillHandle(&file);
    if (!ok) return -1;
    return static_cast<double>(after - before) * 1024.0 / static_cast<double>(uploadBytes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!StartCloud()) {
        std::fprintf(stderr, "the stand-in cloud did not start\n");
        return 1;
    }
    IO::FileSystem::SetRoot(cloud.folder / "host");
    setenv("VESSIK_API_HOST", cloud.hostPort.c_str(), 1);
    setenv("VESSIK_CA_FILE", cloud.caFile.c_str(), 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    mirlec::services::authentication::PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(
        GS::UniString(cloud.token));

    const double peak = UploadPeakOverFileSize();

    cloud.modelFile = cloud.folder / "bench.ifc";
    {
        GSHandle file = MakeModelHandle();
        std::ofstream(cloud.modelFile, std::ios::binary)
            .write(*file, static_cast<std::streamsize>(uploadBytes));
        BMKillHandle(&file);
    }

    std::printf("GET of %zu bytes; multipart model upload of %zu bytes\n", getBytes, uploadBytes);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("GET 1 MiB", "GetAddOn/min_time:2.000/real_time",
                        "GetCurl/min_time:2.000/real_time");
    reporter.PrintRatio("upload 64 MiB", "UploadAddOn/iterations:6/real_time",
                        "UploadCurl/iterations:6/real_time");
    if (peak < 0) {
        std::printf("upload peak memory / file size: not measured (the upload failed)\n");
    } else {
        std::printf("upload peak memory / file size: %.2f (the caller's file included)\n", peak);
    }
    benchmark::Shutdown();
    StopCloud();
    return 0;
}
