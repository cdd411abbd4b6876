// The add-on's HTTP clients against the curl command-line client, on the stand-in cloud in a
// child process, like for like: in-process times of the add-on against curl's own transfer times
// (`-w %{time_total}`), both on one kept connection where the add-on keeps one. Figures: a GET of
// a 1 MiB body, 100 sequential issue-list reads, a 64 MiB multipart model upload, the upload's
// peak memory relative to the file size, and start-up (loading the add-on module until
// Initialize returns, in a child process) against one curl transfer of the same provider
// metadata and against a whole curl process fetching it. Each prints its ratio on a line of its
// own.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../ChildOutput.hpp"

#include "Authentication/PellaroAuthenticator.hpp"
#include "CloudServer.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace {

using vessik::bench::ChildOutput;

constexpr std::size_t getBytes = 1u << 20;
constexpr std::size_t uploadBytes = 64u << 20;
const char* const getPath = "/files/bench/one-mebibyte.bin";
const char* const modelsPath = "/v3/hubs/hub-north/projects/101/Models";
const char* const issuesPath = "/v3/hubs/hub-north/projects/101/Issues";
const char* const discoveryPath = "/.well-known/openid-configuration";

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

GSHandle MakeModelHandle() {
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(uploadBytes), 0, 0);
    for (std::size_t i = 0; i < uploadBytes; ++i) (*handle)[i] = static_cast<char>('A' + i % 26);
    return handle;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Sum of curl's own transfer times (one "-w %{time_total}" line per transfer).
double SumOfLines(const std::string& text) {
    double sum = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) sum += std::stod(line);
    return sum;
}

std::vector<std::string> CurlBase() {
    return {"curl", "-sf", "--cacert", cloud.caFile.string(), "-w", "%{time_total}\n"};
}

// `count` GETs of `target` by curl over one connection: curl's summed transfer times.
double CurlGets(const std::string& target, int count, bool withToken) {
    std::vector<std::string> command = CurlBase();
    if (withToken) {
        command.push_back("-H");
        command.push_back("Authorization: Bearer " + cloud.token);
    }
    for (int i = 0; i < count; ++i) {
        command.push_back("-o");
        command.push_back("/dev/null");
        command.push_back(cloud.BaseUrl() + target);
    }
    const auto out = ChildOutput(command);
    return out ? SumOfLines(*out) : -1;
}

// `count` GETs by the add-on's service client (one kept connection), in seconds.
double AddOnGets(const std::string& target, int count, bool withToken, std::size_t expected) {
    mirlec::httpclient::SimpleClient client;
    if (withToken) client.SetBearerToken(GS::UniString(cloud.token));
    const GS::UniString url(cloud.BaseUrl() + target);
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto result = client.Request(url, HTTP::MessageHeader::Method::Get);
        if (result.status != 200 || (expected != 0 && result.body.ToUtf8().size() != expected))
            return -1;
    }
    return Seconds(Clock::now() - begin);
}

double CurlUpload() {
    std::vector<std::string> command = CurlBase();
    for (const std::string& argument :
         {std::string("-o"), std::string("/dev/null"), std::string("-H"),
          "Authorization: Bearer " + cloud.token, std::string("-F"),
          "bench.ifc=@" + cloud.modelFile.string() + ";type=application/ifc;filename=bench.ifc",
          cloud.BaseUrl() + modelsPath})
        command.push_back(argument);
    const auto out = ChildOutput(command);
    return out ? SumOfLines(*out) : -1;
}

double AddOnUpload(mirlec::services::PellaroClient& client, GSConstHandle file) {
    const auto begin = Clock::now();
    if (!client.CreateModel("hub-north", 101, "bench.ifc", file, nullptr)) return -1;
    return Seconds(Clock::now() - begin);
}

// Loading the add-on module until Initialize returned, in a child process (seconds).
double AddOnStartUp() {
#if !defined(BENCH_STARTUP_CHILD)
    return -1;
#else
    const auto out =
        ChildOutput({BENCH_STARTUP_CHILD, VESSIK_ADDON_MODULE},
                    {"VESSIK_IDENTITY_HOST=" + cloud.hostPort, "VESSIK_LOOPBACK_PORT=0"});
    return out ? std::stod(*out) : -1;
#endif
}

// A whole curl process fetching the provider metadata, from its start until it ended: its own
// library set-up and exit included (seconds).
double CurlProcess() {
    std::vector<std::string> command = {"curl",
                                        "-sf",
                                        "--cacert",
                                        cloud.caFile.string(),
                                        "-o",
                                        "/dev/null",
                                        cloud.BaseUrl() + discoveryPath};
    const auto begin = Clock::now();
    const auto out = ChildOutput(command);
    const double seconds = Seconds(Clock::now() - begin);
    return out ? seconds : -1;
}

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

void PrintRatio(const char* what, double ours, double anchor) {
    if (ours <= 0 || anchor <= 0) {
        std::printf("%s: add-on / curl: not measured\n", what);
        return;
    }
    std::printf("%s: add-on / curl: %.2f\n", what, ours / anchor);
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

    // Rounds interleave the add-on and curl, so both see the same machine load; medians.
    constexpr int rounds = 5;
    constexpr int gets = 20;
    constexpr int reads = 100;
    std::vector<double> getOurs, getCurl, readOurs, readCurl, upOurs, upCurl, startOurs, startCurl,
        startCurlProcess;
    auto uploader = std::make_shared<mirlec::services::PellaroClient>();
    GSHandle model = MakeModelHandle();
    for (int round = 0; round < rounds; ++round) {
        getOurs.push_back(AddOnGets(getPath, gets, false, getBytes));
        getCurl.push_back(CurlGets(getPath, gets, false));
        readOurs.push_back(AddOnGets(issuesPath, reads, true, 0));
        readCurl.push_back(CurlGets(issuesPath, reads, true));
        upOurs.push_back(AddOnUpload(*uploader, model));
        upCurl.push_back(CurlUpload());
        // The cloud may still be releasing the uploads: an untimed request waits that out, so
        // neither start-up pays for it.
        CurlGets(discoveryPath, 1, false);
        startOurs.push_back(AddOnStartUp());
        startCurl.push_back(CurlGets(discoveryPath, 1, false));
        startCurlProcess.push_back(CurlProcess());
    }
    BMKillHandle(&model);

    std::printf(
        "medians of %d interleaved rounds: %d GETs of %zu bytes, %d issue-list reads, "
        "a %zu-byte model upload, one start-up\n",
        rounds, gets, getBytes, reads, uploadBytes);
    PrintRatio("GET 1 MiB", Median(getOurs), Median(getCurl));
    PrintRatio("100 reads", Median(readOurs), Median(readCurl));
    PrintRatio("upload 64 MiB", Median(upOurs), Median(upCurl));
    if (peak < 0) {
        std::printf("upload peak memory / file size: not measured (the upload failed)\n");
    } else {
        std::printf("upload peak memory / file size: %.2f\n", peak);
    }
    PrintRatio("start-up", Median(startOurs), Median(startCurl));
    if (Median(startOurs) <= 0 || Median(startCurlProcess) <= 0) {
        std::printf("start-up: add-on / curl process: not measured\n");
    } else {
        std::printf("start-up: add-on / curl process: %.2f\n",
                    Median(startOurs) / Median(startCurlProcess));
    }
    std::printf(
        "(seconds: GET %.4f / %.4f, reads %.4f / %.4f, upload %.4f / %.4f, "
        "start-up %.4f / %.4f, curl process %.4f)\n",
        Median(getOurs), Median(getCurl), Median(readOurs), Median(readCurl), Median(upOurs),
        Median(upCurl), Median(startOurs), Median(startCurl), Median(startCurlProcess));
    benchmark::Shutdown();
    StopCloud();
    return 0;
}
