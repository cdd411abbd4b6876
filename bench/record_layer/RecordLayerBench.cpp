// Reading and writing a page of 100 of the service's issues through the record layer, against
// parsing and writing the same text with RapidJSON's DOM alone, and the memory an empty issue
// record takes. Prints the two ratios and the size at the end of the run.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Json/Serialization.hpp"
#include "Models/IssueRecords.hpp"

// Counts the bytes the program asks operator new for, to see what an empty record allocates.
namespace {
std::size_t allocatedBytes = 0;
}

void* operator new(std::size_t size) {
    allocatedBytes += size;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
// The blocks come from malloc in the replaced operator new above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace pellaro::models;

// The object itself plus whatever it allocates when made.
std::size_t EmptyIssueBytes() {
    const std::size_t before = allocatedBytes;
    const auto issue = std::make_unique<Issue>();
    const std::size_t heap = allocatedBytes - before;
    benchmark::DoNotOptimize(issue.get());
    // make_unique's own block is the object.
    return heap;
}

constexpr int IssuesPerPage = 100;
constexpr GSTime Day = 86400;
constexpr GSTime Start = 1704067200;  // 2024-01-01

GS::UniString Text(const char* format, int n) {
    return GS::UniString::Printf(format, n);
}

ShortUser MakeUser(int n) {
    ShortUser u;
    u.Id.Set(1000 + n);
    u.UserName.Set(Text("user%d", n));
    u.Email.Set(Text("user%d@example.com", n));
    u.FirstName.Set(Text("First%d", n));
    u.LastName.Set(Text("Last%d", n));
    u.AvatarUrl.Set(Text("https://images.example.com/avatars/%d.png", n));
    return u;
}

ColorItem MakeColorItem(int n) {
    ColorItem c;
    c.Id.Set(n);
    c.Name.Set(Text("Entry %d", n));
    c.Color.Set("#3a7bd5");
    return c;
}

template <typename Component>
Component MakeComponent(int n) {
    Component c;
    c.IfcGuid.Set(Text("2O2Fr$t4X7Zf8NOew3FL%02d", n % 100));
    c.OriginatingSystem.Set("Archiad-64");
    c.AuthoringToolId.Set(Text("8F3C1A2B-0000-4000-8000-0000000%05d", n));
    return c;
}

Viewpoint MakeViewpoint(int issue, int n) {
    Viewpoint vp;
    vp.Id.Set(issue * 10 + n);
    vp.IssueId.Set(issue);
    vp.ViewType.Set("ThreeD");
    Image& image = vp.Image.Emplace();
    image.ThumbnailUrl.Set(
        Text("https://files.example.com/thumbs/%d.png?sig=abcdef0123456789", issue));
    image.ThumbnailUrlExpiration.Set(Start + issue * Day);
    image.Id.Set(Text("img-%d", issue * 10 + n));
    image.Name.Set("snapshot.png");
    image.Size.Set(48213 + issue);
    image.Date.Set(Start + issue * Day);
    image.Url.Set(Text("https://files.example.com/full/%d.png?sig=abcdef0123456789", issue));
    image.UrlExpiration.Set(Start + issue * Day + 3600);
    PerspectiveCamera& camera = vp.PerspectiveCamera.Emplace();
    camera.CameraPosition.Set(Xyz(12.345678 + issue, -4.25 * n, 1.7));
    camera.CameraDirection.Set(Xyz(0.70710678118, -0.70710678118, 0.0));
    camera.CameraUpVector.Set(Xyz(0.0, 0.0, 1.0));
    camera.FieldOfView.Set(60.0);
    PinPoint& pin = vp.Pinpoint.Emplace();
    pin.Name.Set(Text("Pin %d", issue));
    pin.Position.Set(Xyz(3.5 * issue, 2.25, 0.125));
    pin.Element1.Set(MakeComponent<Element>(issue));
    vp.Source.Set("Archicad");
    vp.ViewName.Set(Text("3D view %d", n));
    vp.ModelName.Set("Office building");
    for (int c = 0; c < 3; ++c) {
        Comment comment;
        comment.Id.Set(issue * 100 + n * 10 + c);
        comment.Author.Set(MakeUser(c));
        comment.CreationDate.Set(Start + issue * Day + c * 60);
        comment.Comment.Set(Text("Please check the clearance at this opening, round %d.", c));
        comment.UniqueId.Set(Text("c-%d", issue * 100 + c));
        vp.Comments.Push(comment);
    }
    vp.ViewUniqueId.Set(Text("view-%d", n));
    vp.WasCreatedFromSheetInstance.Set(false);
    Viewstate& state = vp.ViewState.Emplace();
    for (int c = 0; c < 5; ++c)
        state.SelectedElements.Push(MakeComponent<BcfComponent>(issue * 10 + c));
    for (int c = 0; c < 5; ++c)
        state.HiddenElements.Push(MakeComponent<BcfComponent>(issue * 20 + c));
    state.ClipMode.Set("ClippingPlanes");
    for (int p = 0; p < 3; ++p) {
        ClippingPlane plane;
        plane.Location.Set(Xyz(1.5 * p, -2.0, 3.0 + issue));
        plane.Direction.Set(Xyz(p == 0 ? 1.0 : 0.0, p == 1 ? 1.0 : 0.0, p == 2 ? -1.0 : 0.0));
        state.ClippingPlanes.Push(plane);
    }
    return vp;
}

Issue MakeIssue(int n) {
    Issue issue;
    issue.Id.Set(50000 + n);
    issue.ProjectId.Set(77);
    issue.Title.Set(Text("Door clashes with duct in corridor %d", n));
    issue.Number.Set(n + 1);
    issue.Description.Set(
        Text("The door leaf of D-%d hits the supply duct when opened.\n"
             "Move the duct up by 150 mm or swap the door swing.",
             n));
    issue.Group.Set("Coordination");
    issue.Author.Set(MakeUser(n % 7));
    issue.AssignedTo.Set(MakeUser(n % 5));
    issue.LastModificationAuthor.Set(MakeUser(n % 3));
    issue.LastModificationDate.Set(Start + n * Day + 7200);
    issue.DueDate.Set(Start + (n + 14) * Day);
    issue.CreationDate.Set(Start + n * Day);
    issue.DefaultViewpointId.Set(n * 10);
    for (int d = 0; d < 2; ++d) {
        IdName discipline;
        discipline.Id.Set(d + 1);
        discipline.Name.Set(d == 0 ? "Architecture" : "HVAC");
        issue.Disciplines.Push(discipline);
    }
    issue.ProjectPhase.Set(MakeColorItem(3));
    issue.ProjectZone.Set(MakeColorItem(4));
    ColorWithOrder& priority = issue.Priority.Emplace();
    priority.Id.Set(2);
    priority.Order.Set(2);
    priority.Name.Set("High");
    priority.Color.Set("#ff0000");
    Status& status = issue.Status.Emplace();
    status.Id.Set(1);
    status.Name.Set("Open");
    status.Color.Set("#00aa00");
    issue.Type.Set(MakeColorItem(5));
    NotifyList& notify = issue.NotifyList.Emplace();
    notify.UsersToNotify.Push(MakeUser(1));
    for (int a = 0; a < 2; ++a) {
        CustomAttribute attribute;
        attribute.Id.Set(a + 10);
        attribute.Name.Set(a == 0 ? "Cost impact" : "Level");
        attribute.IsMandatory.Set(a == 0);
        if (a == 0) attribute.PredefinedValues.Push(MakeColorItem(20));
        if (a == 1) attribute.TextValue.Set("Level 2");
        issue.CustomAttributes.Push(attribute);
    }
    issue.CreationSource.Set("Addin");
    for (int v = 0; v < 2; ++v) issue.Viewpoints.Push(MakeViewpoint(n, v));
    return issue;
}

struct Page {
    Page() {
        for (int n = 0; n < IssuesPerPage; ++n) issues.Push(MakeIssue(n));
        text = Mirlec::Json::SerializeArray(issues, true);
        document.Parse(text.ToCStr().Get());
    }
    GS::Array<Issue> issues;
    GS::UniString text;
    rapidjson::Document document;
};

const Page& ThePage() {
    static const Page page;
    return page;
}

void ReadRecordLayer(benchmark::State& state) {
    const GS::UniString& text = ThePage().text;
    for (auto _ : state) {
        GS::Array<Issue> issues = Mirlec::Json::DeserializeArray<Issue>(text);
        benchmark::DoNotOptimize(issues);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.ToUtf8().size()));
}

void ReadRawRapidJson(benchmark::State& state) {
    const GS::UniString& text = ThePage().text;
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.ToCStr().Get());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.ToUtf8().size()));
}

void WriteRecordLayer(benchmark::State& state) {
    const GS::Array<Issue>& issues = ThePage().issues;
    for (auto _ : state) {
        GS::UniString text = Mirlec::Json::SerializeArray(issues, true);
        benchmark::DoNotOptimize(text);
    }
}

void WriteRawRapidJson(benchmark::State& state) {
    const rapidjson::Document& document = ThePage().document;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.SetMaxDecimalPlaces(10);
        document.Accept(writer);
        std::string text(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(ReadRecordLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadRawRapidJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteRecordLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteRawRapidJson)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of every benchmark it shows.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // With repetitions the medians are kept, else the one run's time.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration) {
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const char* what, const std::string& ours, const std::string& anchor) const {
        const auto& times = medians_.empty() ? times_ : medians_;
        const auto a = times.find(ours);
        const auto b = times.find(anchor);
        if (a == times.end() || b == times.end() || b->second <= 0) return;
        std::printf("%s: record layer / raw RapidJSON: %.2f\n", what, a->second / b->second);
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    // By default the four benchmarks run as repetitions in random order, so that a busy machine
    // weighs on both sides of a ratio alike; the ratios are of the medians. Flags given on the
    // command line come later and win.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=15";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char minTime[] = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates, minTime});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    std::printf("page of %d issues, %zu bytes of JSON text\n", IssuesPerPage,
                ThePage().text.ToUtf8().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("read", "ReadRecordLayer", "ReadRawRapidJson");
    reporter.PrintRatio("write", "WriteRecordLayer", "WriteRawRapidJson");
    std::printf("empty issue record bytes: %zu\n", EmptyIssueBytes());
    benchmark::Shutdown();
    return 0;
}
