// The add-on's HTTP clients against the curl command-line client, on the stand-in cloud in a
// child process, like for like: in-process times of the add-on against curl's own transfer times
// (`-w %{time_total}`), both on one kept connection where the add-on keeps one; for the GETs also
// processor time (the add-on's thread against the curl process's, less its start-up). Figures: a
// GET of a 1 MiB body, 100 sequential issue-list reads, a 64 MiB multipart model upload, the
// upload's peak memory relative to the file size, and start-up (loading the add-on module until
// Initialize returns, in a child process) against one curl transfer of the same provider
// metadata and against a whole curl process fetching it. Each prints its ratio, the median of
// the rounds' ratios, on a line of its own.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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

// One GET of `target` by curl on a connection of its own: curl's transfer time.
double CurlTransfer(const std::string& target) {
    std::vector<std::string> command = CurlBase();
    for (const std::string& argument :
         {std::string("-o"), std::string("/dev/null"), cloud.BaseUrl() + target})
        command.push_back(argument);
    const auto out = ChildOutput(command);
    return out ? SumOfLines(*out) : -1;
}

// Wall and processor time of a stretch of work, in seconds (negative: not measured).
struct Cost {
    double wall = -1;
    double cpu = -1;
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// `count` GETs of `target` by curl over a connection it opened with an untimed first GET, as the
// add-on's are. Wall: the sum of curl's own times of those transfers (each must have reused the
// connection). Processor: the whole curl process's, less that of a curl process making the
// first GET alone (its start-up, connection and first transfer).
Cost CurlGets(const std::string& target, int count, bool withToken) {
    const auto run = [&](int transfers, double* cpu) {
        std::vector<std::string> command = {"curl",     "-sf",
                                            "--cacert", cloud.caFile.string(),
                                            "-w",       "%{time_total} %{num_connects}\n"};
        if (withToken) {
            command.push_back("-H");
            command.push_back("Authorization: Bearer " + cloud.token);
        }
        for (int i = 0; i < transfers; ++i) {
            command.push_back("-o");
            command.push_back("/dev/null");
            command.push_back(cloud.BaseUrl() + target);
        }
        return ChildOutput(command, {}, cpu);
    };
    double firstAlone = 0;
    double all = 0;
    if (!run(1, &firstAlone)) return {};
    const auto out = run(1 + count, &all);
    if (!out) return {};
    Cost cost{0, all - firstAlone};
    int transfers = 0;
    std::istringstream in(*out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        double seconds = 0;
        int connects = -1;
        std::istringstream(line) >> seconds >> connects;
        if (transfers++ == 0) continue;
        if (connects != 0) return {};
        cost.wall += seconds;
    }
    return transfers == 1 + count ? cost : Cost{};
}

// `count` GETs by the add-on's service client over the connection its untimed first GET opened
// (the client keeps it). All of the client's work runs on the calling thread.
Cost AddOnGetSeries(const std::string& target, int count, bool withToken, std::size_t expected) {
    mirlec::httpclient::SimpleClient client;
    if (withToken) client.SetBearerToken(GS::UniString(cloud.token, CC_UTF8));
    const GS::UniString url(cloud.BaseUrl() + target);
    const auto get = [&] {
        const auto result = client.Request(url, HTTP::MessageHeader::Method::Get);
        return result.status == 200 && (expected == 0 || result.body.ToUtf8().size() == expected);
    };
    if (!get()) return {};
    const auto begin = Clock::now();
    const double cpu = ThreadCpuSeconds();
    for (int i = 0; i < count; ++i)
        if (!get()) return {};
    return {Seconds(Clock::now() - begin), ThreadCpuSeconds() - cpu};
}

// The series on a thread started for it, as each curl series runs in a process started for it:
// the system places both afresh. On this thread the series would run where the last child
// process left it, often on the cloud's own processor, and then share it with the cloud.
Cost AddOnGets(const std::string& target, int count, bool withToken, std::size_t expected) {
    Cost cost;
    std::thread series([&] { cost = AddOnGetSeries(target, count, withToken, expected); });
    series.join();
    return cost;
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

// The add-on's figures and the anchor's, one pair per round, each pair measured under the same
// load. The ratio is the median of the rounds' ratios; a failed measurement spoils it.
struct Paired {
    std::vector<double> ours;
    std::vector<double> anchor;

    void Add(double oursValue, double anchorValue) {
        ours.push_back(oursValue);
        anchor.push_back(anchorValue);
    }
    double Ratio() const {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (ours[i] <= 0 || anchor[i] <= 0) return -1;
            ratios.push_back(ours[i] / anchor[i]);
        }
        return Median(ratios);
    }
};

void PrintRatio(const std::string& what, const Paired& paired) {
    const double ratio = paired.Ratio();
    if (ratio <= 0) {
        std::printf("%s: not measured\n", what.c_str());
        return;
    }
    std::printf("%s: %.2f\n", what.c_str(), ratio);
}

// The add-on first in even rounds, the anchor first in odd ones.
template <typename Ours, typename Anchor>
void InTurn(int round, Ours ours, Anchor anchor) {
    if (round % 2 == 0) {
        ours();
        anchor();
    } else {
        anchor();
        ours();
    }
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
        GS::UniString(cloud.token, CC_UTF8));

    const double peak = UploadPeakOverFileSize();

    cloud.modelFile = cloud.folder / "bench.ifc";
    {
        GSHandle file = MakeModelHandle();
        std::ofstream(cloud.modelFile, std::ios::binary)
            .write(*file, static_cast<std::streamsize>(uploadBytes));
        BMKillHandle(&file);
    }

    // Rounds interleave the add-on and curl, so both see the same machine load, and take turns
    // at going first. The GETs run over a connection opened beforehand, on both sides. One
    // untimed round first: the first exchanges of a process set up what later ones reuse.
    constexpr int rounds = 7;
    constexpr int gets = 40;
    constexpr int reads = 100;
    Paired getWall, getCpu, readWall, upload, startUp, startUpProcess;
    auto uploader = std::make_shared<mirlec::services::PellaroClient>();
    GSHandle model = MakeModelHandle();
    for (int round = -1; round < rounds; ++round) {
        Cost getOurs, getCurl, readOurs, readCurl;
        double upOurs = -1, upCurl = -1, startOurs = -1, startCurl = -1, startCurlProcess = -1;
        InTurn(
            round, [&] { getOurs = AddOnGets(getPath, gets, false, getBytes); },
            [&] { getCurl = CurlGets(getPath, gets, false); });
        if (round < 0) continue;
        InTurn(
            round, [&] { readOurs = AddOnGets(issuesPath, reads, true, 0); },
            [&] { readCurl = CurlGets(issuesPath, reads, true); });
        InTurn(
            round, [&] { upOurs = AddOnUpload(*uploader, model); }, [&] { upCurl = CurlUpload(); });
        // The cloud may still be releasing the uploads: an untimed request waits that out, so
        // neither start-up pays for it.
        CurlTransfer(discoveryPath);
        InTurn(
            round, [&] { startOurs = AddOnStartUp(); },
            [&] {
                startCurl = CurlTransfer(discoveryPath);
                startCurlProcess = CurlProcess();
            });
        getWall.Add(getOurs.wall, getCurl.wall);
        getCpu.Add(getOurs.cpu, getCurl.cpu);
        readWall.Add(readOurs.wall, readCurl.wall);
        upload.Add(upOurs, upCurl);
        startUp.Add(startOurs, startCurl);
        startUpProcess.Add(startOurs, startCurlProcess);
    }
    BMKillHandle(&model);

    std::printf(
        "medians of %d interleaved rounds: %d GETs of %zu bytes and %d issue-list reads over a "
        "kept connection, a %zu-byte model upload, one start-up\n",
        rounds, gets, getBytes, reads, uploadBytes);
    PrintRatio("GET 1 MiB: add-on / curl", getWall);
    PrintRatio("GET 1 MiB: add-on / curl (CPU time)", getCpu);
    PrintRatio("100 reads: add-on / curl", readWall);
    PrintRatio("upload 64 MiB: add-on / curl", upload);
    if (peak < 0) {
        std::printf("upload peak memory / file size: not measured (the upload failed)\n");
    } else {
        std::printf("upload peak memory / file size: %.2f\n", peak);
    }
    PrintRatio("start-up: add-on / curl", startUp);
    PrintRatio("start-up: add-on / curl process", startUpProcess);
    std::printf(
        "(seconds, add-on / curl: GET %.4f / %.4f, CPU %.4f / %.4f; reads %.4f / %.4f; upload %.4f "
        "/ %.4f; start-up %.4f / %.4f, curl process %.4f)\n",
        Median(getWall.ours), Median(getWall.anchor), Median(getCpu.ours), Median(getCpu.anchor),
        Median(readWall.ours), Median(readWall.anchor), Median(upload.ours), Median(upload.anchor),
        Median(startUp.ours), Median(startUp.anchor), Median(startUpProcess.anchor));
    benchmark::Shutdown();
    StopCloud();
    return 0;
}
