// The add-on's model work against the size of the model: capturing a viewpoint's components,
// restoring a selection of 1,000 components, a snapshot of the 3D window, rebuilding the marker
// table, and the peak memory, for models of 1k, 10k and 100k elements in the stand-in host.
//
// Every size runs in a process of its own (this program started again with --elements=N), so
// that one size's peak memory and heap do not weigh on the next, and the sizes take turns over
// a few rounds. Times are CPU time of the process, the median of a few repetitions after one
// uncounted, with wall time beside them; a busy machine stretches wall time but hardly CPU time.
// The growth ratios from 10k to 100k elements close the output.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../ChildOutput.hpp"

#include "ACAPI/APIGuid.hpp"
#include "Capture/ViewpointService.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"
#include "InputOutput/FileSystem.hpp"
#include "KR_DTO/Snapshot.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "Spheres/SphereLib.hpp"
#include "Spheres/SphereTracker.hpp"

namespace {

constexpr int kSelected = 1000;  // components restored as the selection
constexpr int kMarkers = 100;    // marker spheres in the model
constexpr int kRounds = 5;       // child processes per size, the sizes taking turns

// Seven element types the capture lists, one after the other through the grid.
constexpr API_ElemTypeID kTypes[] = {1, 2, 3, 4, 5, 6, 8};

struct Times {
    double cpu = 0;   // seconds of the process's CPU time
    double wall = 0;  // seconds
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of `repetitions` runs of the work, measured one at a time, after one run that is
// not counted: the first pays for first touches (fresh heap pages, caches filled), which no
// later capture in a session pays again.
template <typename Work>
Times Measure(int repetitions, Work&& work) {
    work();
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int r = 0; r < repetitions; ++r) {
        const double cpuBegin = CpuSeconds();
        const auto wallBegin = std::chrono::steady_clock::now();
        work();
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count());
        cpu.push_back(CpuSeconds() - cpuBegin);
    }
    return {Median(cpu), Median(wall)};
}

// A cube grid of unit boxes one unit apart, the types taking turns.
void BuildModel(vhost::Model& model, int elements) {
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(elements))));
    for (int n = 0; n < elements; ++n) {
        const double x = 2.0 * (n % side);
        const double y = 2.0 * ((n / side) % side);
        const double z = 2.0 * (n / (side * side));
        vhost::ElementSpec spec;
        spec.type = kTypes[n % std::size(kTypes)];
        spec.box = API_Box3D{x, y, z, x + 1, y + 1, z + 1};
        model.AddElement(spec);
    }
}

// Issues whose viewpoints have pinpoints: the marker spheres the rebuild finds again.
void PlaceMarkers() {
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    for (int i = 0; i < kMarkers; ++i) {
        pellaro::models::Issue issue;
        issue.Id.Set(i + 1);
        pellaro::models::Viewpoint viewpoint;
        viewpoint.Id.Set(1000 + i);
        pellaro::models::PinPoint pinpoint;
        pinpoint.Position.Set(pellaro::models::Xyz(1.0 * i, 2.0, 3.0));
        viewpoint.Pinpoint.Set(pinpoint);
        issue.Viewpoints.Push(viewpoint);
        tracker->CreateSpheresForIssues(issue);
    }
}

// The components of `count` elements spread evenly over the model.
GS::Array<pellaro::models::BcfComponent> SpreadComponents(const vhost::Model& model, int count) {
    GS::Array<pellaro::models::BcfComponent> components;
    const int step = std::max<int>(1, static_cast<int>(model.GetElementCount()) / count);
    int n = 0;
    for (const auto& [guid, element] : model.Elements()) {
        if (n++ % step != 0 || static_cast<int>(components.GetSize()) == count) continue;
        pellaro::models::BcfComponent component;
        component.IfcGuid.Set(element.ifcGlobalId.ToUniString());
        components.Push(component);
    }
    return components;
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// For a profiler: builds the model, then captures or restores `rounds` times and nothing else.
int Repeat(int elements, const std::string& what, int rounds) {
    const auto root =
        std::filesystem::temp_directory_path() / ("vessik-bench-model-" + std::to_string(getpid()));
    IO::FileSystem::SetRoot(root);
    {
        vhost::Host host;
        host.GetModel().SetFrontWindow(APIWind_3DModelID);
        BuildModel(host.GetModel(), elements);
        const auto components = SpreadComponents(host.GetModel(), kSelected);
        for (int r = 0; r < rounds; ++r) {
            if (what == "capture") {
                ViewpointService::CaptureViewpoint();
            } else {
                ViewpointService::SelectComponents(components);
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}

// One size, in this process: prints "name cpu wall" lines the parent reads.
int RunSize(int elements) {
    const auto root =
        std::filesystem::temp_directory_path() / ("vessik-bench-model-" + std::to_string(getpid()));
    IO::FileSystem::SetRoot(root);
    int code = 0;
    {
        vhost::Host host;
        vhost::Model& model = host.GetModel();
        model.SetFrontWindow(APIWind_3DModelID);
        BuildModel(model, elements);
        PlaceMarkers();
        constexpr int repetitions = 9;

        std::size_t captured = 0;
        const Times capture = Measure(repetitions, [&] {
            const auto viewpoint = ViewpointService::CaptureViewpoint();
            captured = viewpoint->ViewpointViewState.Get().HiddenElements.GetSize();
        });
        if (captured < static_cast<std::size_t>(elements)) code = 1;

        const auto components = SpreadComponents(model, kSelected);
        const Times restore =
            Measure(repetitions, [&] { ViewpointService::SelectComponents(components); });
        if (model.Selection().size() != static_cast<std::size_t>(kSelected)) code = 1;
        model.ClearSelection();

        bool pictured = true;
        const Times snapshot = Measure(3, [&] {
            KR_DTO::Viewpoints::SnapshotHolder holder;
            KR_DTO::Viewpoints::Snapshot picture;
            KR_DTO::Viewpoints::Snapshot::Capture(holder, picture);
            pictured = pictured && holder.png != nullptr;
        });
        if (!pictured) code = 1;

        const Times rebuild =
            Measure(repetitions, [] { mirlec::services::SphereTracker::RestoreFromModel(); });
        if (mirlec::services::SphereTracker::GetInstance()->viewpointSpheres.GetSize() !=
            static_cast<USize>(kMarkers)) {
            code = 1;
        }

        std::printf("capture %.9f %.9f\n", capture.cpu / elements, capture.wall / elements);
        std::printf("restore %.9f %.9f\n", restore.cpu, restore.wall);
        std::printf("snapshot %.9f %.9f\n", snapshot.cpu, snapshot.wall);
        std::printf("rebuild %.9f %.9f\n", rebuild.cpu, rebuild.wall);
        std::printf("peak %.3f 0\n", static_cast<double>(PeakResidentKiB()) / 1024.0);
        mirlec::services::SphereTracker::ResetForTesting();
        mirlec::services::SphereLib::ResetForTesting();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return code;
}

// Runs this program for one size and reads its figures; none when it failed.
std::optional<std::map<std::string, Times>> RunChild(const char* self, int elements) {
    const auto out = vessik::bench::ChildOutput({self, "--elements=" + std::to_string(elements)});
    if (!out) return std::nullopt;
    std::map<std::string, Times> figures;
    std::istringstream in(*out);
    std::string name;
    Times t;
    while (in >> name >> t.cpu >> t.wall) figures[name] = t;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const bool sized = argc >= 2 && std::string(argv[1]).rfind("--elements=", 0) == 0;
    if (sized && argc == 2) return RunSize(std::atoi(argv[1] + 11));
    // --elements=N --repeat=capture|restore: the one operation again and again, for a profiler.
    if (sized && argc == 3 &&
        (std::string(argv[2]) == "--repeat=capture" ||
         std::string(argv[2]) == "--repeat=restore")) {
        return Repeat(std::atoi(argv[1] + 11), argv[2] + 9, 40);
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--elements=N [--repeat=capture|restore]]\n", argv[0]);
        return 2;
    }
    std::printf(
        "models of a cube grid of boxes over seven element types, %d markers; medians of %d "
        "interleaved rounds; CPU time (wall time)\n",
        kMarkers, kRounds);
    // The sizes take turns, round after round, so that a spell of a busier machine weighs on
    // every size alike; each growth ratio is the median of the rounds' own ratios.
    constexpr int kSizes[] = {1000, 10000, 100000};
    std::map<int, std::vector<std::map<std::string, Times>>> rounds;
    for (int round = 0; round < kRounds; ++round) {
        for (const int elements : kSizes) {
            const auto figures = RunChild(argv[0], elements);
            if (!figures) {
                std::printf("the model of %d elements failed\n", elements);
                return 1;
            }
            rounds[elements].push_back(*figures);
        }
    }
    const auto median = [&](int elements, const std::string& name, double Times::*field) {
        std::vector<double> values;
        for (const auto& figures : rounds[elements]) values.push_back(figures.at(name).*field);
        return Median(values);
    };
    for (const int elements : kSizes) {
        const auto cpu = [&](const char* name) { return median(elements, name, &Times::cpu); };
        const auto wall = [&](const char* name) { return median(elements, name, &Times::wall); };
        std::printf("capture: %.3f µs per element at %d (wall %.3f)\n", cpu("capture") * 1e6,
                    elements, wall("capture") * 1e6);
        std::printf("restore 1k components: %.2f ms at %d (wall %.2f)\n", cpu("restore") * 1e3,
                    elements, wall("restore") * 1e3);
        std::printf("snapshot: %.1f ms at %d (wall %.1f)\n", cpu("snapshot") * 1e3, elements,
                    wall("snapshot") * 1e3);
        std::printf("marker rebuild: %.2f ms at %d (wall %.2f)\n", cpu("rebuild") * 1e3, elements,
                    wall("rebuild") * 1e3);
        std::printf("peak memory: %.0f MB at %d\n", cpu("peak"), elements);
    }
    const auto growth = [&](const std::string& name, double perElementScale) {
        std::vector<double> ratios;
        for (int round = 0; round < kRounds; ++round) {
            ratios.push_back(perElementScale * rounds[100000][round].at(name).cpu /
                             rounds[10000][round].at(name).cpu);
        }
        return Median(ratios);
    };
    // Capture is per element, so its growth is that of the total: per element times ten.
    std::printf("capture 100k / 10k: %.2f\n", growth("capture", 10.0));
    std::printf("restore 100k / 10k: %.2f\n", growth("restore", 1.0));
    return 0;
}
