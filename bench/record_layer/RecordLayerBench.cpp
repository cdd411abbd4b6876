// Reading and writing a page of 100 of the service's issues through the record layer, against
// RapidJSON alone doing the same work, and the memory an empty issue record takes. The read
// anchor parses a private copy of the text in place, as the record layer does, and walks every
// value into plain variables; the write anchor writes RapidJSON's DOM of the page. With simdjson
// at hand its DOM reads the same page too, for information. Prints the ratios (CPU time, wall
// time beside) and the size at the end of the run.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(BENCH_WITH_SIMDJSON)
#include <simdjson.h>
#endif

#include "Json/Serialization.hpp"
#include "Models/IssueRecords.hpp"

// Counts the bytes the program asks operator new for, to see what an empty record allocates.
namespace {
// Only the replaced operator new below adds to this and nothing subtracts, so it is a running
// total of bytes requested, not of bytes alive. EmptyIssueBytes reads it only as the difference of
// two readings.
std::size_t allocatedBytes = 0;
}

// Every allocation through the plain operator new passes here, including the record layer's own,
// and array new reaches it too through its default form. So the counter sees whatever an Issue
// allocates when it is made.
void* operator new(std::size_t size) {
    allocatedBytes += size;
    // A request of zero bytes still gets a distinct one-byte block, since operator new must return
    // a unique non-null pointer. The counter adds the zero as asked.
    void* block = std::malloc(size == 0 ? 1 : size);
    // Failure throws, as the standard operator new does. No new-handler is consulted before giving
    // up.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
// The blocks come from malloc in the replaced operator new above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    std::free(block);
}
// The sized form ignores the size and frees the same way, so a block goes back to malloc whichever
// delete the caller uses.
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace pellaro::models;

// The object itself plus whatever it allocates when made.
std::size_t EmptyIssueBytes() {
    // The two readings sit right around make_unique, so the difference covers the Issue object
    // plus whatever its constructor allocates, and nothing else. For example, readings of 5000 and
    // 5480 report 480 bytes.
    const std::size_t before = allocatedBytes;
    const auto issue = std::make_unique<Issue>();
    const std::size_t heap = allocatedBytes - before;
    // Keeps the object from being dropped as unused, so its allocation really happens between the
    // two readings.
    benchmark::DoNotOptimize(issue.get());
    // make_unique's own block is the object.
    return heap;
}

constexpr int IssuesPerPage = 100;
// Seconds in a day. Issue n is created n days after the base second, is due fourteen days later
// and was last modified two hours after creation.
constexpr Int64 Day = 86400;

// A date `seconds` after 2024-01-01.
Mirlec::Json::DateTime Date(Int64 seconds) {
    // A fixed base second means every run builds and serializes the same text.
    return Mirlec::Json::DateTime(static_cast<GSTime>(1704067200 + seconds));
}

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
    // The n % 100 gives at most 100 distinct suffixes, so n of 5 and of 105 produce the same
    // IfcGuid. The %02d keeps the suffix at two digits.
    c.IfcGuid.Set(Text("2O2Fr$t4X7Zf8NOew3FL%02d", n % 100));
    c.OriginatingSystem.Set("Archiad-64");
    c.AuthoringToolId.Set(Text("8F3C1A2B-0000-4000-8000-0000000%05d", n));
    return c;
}

Viewpoint MakeViewpoint(int issue, int n) {
    Viewpoint vp;
    // With n being 0 or 1, issue * 10 + n is unique across the page. For example, issue 7's second
    // viewpoint gets 71, and issue 7's first gets 70, the value DefaultViewpointId points to.
    vp.Id.Set(issue * 10 + n);
    vp.IssueId.Set(issue);
    vp.ViewType.Set("ThreeD");
    Image& image = vp.Image.Emplace();
    image.ThumbnailUrl.Set(
        Text("https://files.example.com/thumbs/%d.png?sig=abcdef0123456789", issue));
    image.ThumbnailUrlExpiration.Set(Date(issue * Day));
    image.Id.Set(Text("img-%d", issue * 10 + n));
    image.Name.Set("snapshot.png");
    image.Size.Set(48213 + issue);
    image.Date.Set(Date(issue * Day));
    image.Url.Set(Text("https://files.example.com/full/%d.png?sig=abcdef0123456789", issue));
    image.UrlExpiration.Set(Date(issue * Day + 3600));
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
        // Comment ids combine issue, viewpoint and comment. For example, issue 3, viewpoint 1,
        // comment 2 gives 312.
        comment.Id.Set(issue * 100 + n * 10 + c);
        comment.Author.Set(MakeUser(c));
        comment.CreationDate.Set(Date(issue * Day + c * 60));
        comment.Comment.Set(Text("Please check the clearance at this opening, round %d.", c));
        comment.UniqueId.Set(Text("c-%d", issue * 100 + c));
        vp.Comments.Push(comment);
    }
    vp.ViewUniqueId.Set(Text("view-%d", n));
    vp.WasCreatedFromSheetInstance.Set(false);
    Viewstate& state = vp.ViewState.Emplace();
    // Selected components use issue * 10 + c and hidden ones issue * 20 + c. So for issue 0 both
    // lists hold the same five components, while for issue 1 they are 10–14 against 20–24.
    for (int c = 0; c < 5; ++c)
        state.SelectedElements.Push(MakeComponent<BcfComponent>(issue * 10 + c));
    for (int c = 0; c < 5; ++c)
        state.HiddenElements.Push(MakeComponent<BcfComponent>(issue * 20 + c));
    state.ClipMode.Set("ClippingPlanes");
    for (int p = 0; p < 3; ++p) {
        ClippingPlane plane;
        plane.Location.Set(Xyz(1.5 * p, -2.0, 3.0 + issue));
        // Each of the three planes faces one axis: p 0 gives +x, p 1 gives +y and p 2 gives −z.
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
    issue.LastModificationDate.Set(Date(n * Day + 7200));
    issue.DueDate.Set(Date((n + 14) * Day));
    issue.CreationDate.Set(Date(n * Day));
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
    // The first attribute is mandatory and carries a predefined value. The second is optional and
    // carries a text value, so the page holds both value shapes.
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
    // Two viewpoints per issue makes 200 viewpoints, 600 viewpoint comments and 300 clipping
    // planes on the page.
    for (int v = 0; v < 2; ++v) issue.Viewpoints.Push(MakeViewpoint(n, v));
    return issue;
}

struct Page {
    // Built once: the 100 issues, the record layer's text of them, and a RapidJSON DOM parsed from
    // that text. Readers and writers on both sides therefore work on identical content.
    Page() {
        for (int n = 0; n < IssuesPerPage; ++n) issues.Push(MakeIssue(n));
        text = Mirlec::Json::SerializeArray(issues, true);
        // The DOM is parsed from the record layer's own output, so WriteRawRapidJson writes the
        // same values that WriteRecordLayer serializes.
        document.Parse(text.ToCStr(0, text.GetLength(), CC_UTF8, 0).Get());
    }
    GS::Array<Issue> issues;
    GS::UniString text;
    rapidjson::Document document;
};

const Page& ThePage() {
    // A function-local static is built on first call. main calls this before any benchmark runs,
    // so building the page is in no timing.
    static const Page page;
    return page;
}

void ReadRecordLayer(benchmark::State& state) {
    const GS::UniString& text = ThePage().text;
    for (auto _ : state) {
        // The whole array is built each iteration and destroyed at the end of the loop body, so
        // the time includes freeing the records.
        GS::Array<Issue> issues = Mirlec::Json::DeserializeArray<Issue>(text);
        benchmark::DoNotOptimize(issues);
    }
    // Throughput is counted in UTF-8 bytes, the same measure the anchors use, so the figures
    // compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.ToUtf8().size()));
}

// What a walk reads out of the values, so that none of the reads can be left out.
struct Walked {
    std::int64_t integers = 0;
    double reals = 0;
    std::size_t texts = 0;
    std::size_t flags = 0;
};

// A recursive depth-first walk, so its depth is the page's nesting depth.
void Walk(const rapidjson::Value& value, Walked& walked) {
    switch (value.GetType()) {
        case rapidjson::kObjectType:
            for (const auto& member : value.GetObject()) {
                const std::string_view name(member.name.GetString(), member.name.GetStringLength());
                // Member names are counted as text, so the walk touches every key as well as every
                // value.
                walked.texts += name.size();
                Walk(member.value, walked);
            }
            break;
        case rapidjson::kArrayType:
            for (const rapidjson::Value& element : value.GetArray()) Walk(element, walked);
            break;
        case rapidjson::kStringType: {
            const std::string_view text(value.GetString(), value.GetStringLength());
            walked.texts += text.size();
            break;
        }
        case rapidjson::kNumberType:
            // Integers that fit in 64 signed bits add to the integer sum. Every other number is
            // read as a double.
            if (value.IsInt64()) {
                walked.integers += value.GetInt64();
            } else {
                walked.reals += value.GetDouble();
            }
            break;
        case rapidjson::kTrueType:
        case rapidjson::kFalseType:
            walked.flags += value.GetBool() ? 1 : 0;
            break;
        case rapidjson::kNullType:
            break;
    }
}

void ReadRapidJsonInPlaceWithWalk(benchmark::State& state) {
    const std::string& text = ThePage().text.ToUtf8();
    for (auto _ : state) {
        // A private copy, parsed in place, numbers to the nearest double as the record layer
        // reads them.
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        // The copy includes the terminating NUL, which ParseInsitu needs. In-place parsing writes
        // decoded strings into the buffer, so it cannot run on the shared text.
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        rapidjson::Document document;
        // The full-precision flag makes RapidJSON round numbers to the nearest double instead of
        // taking its faster, less exact path.
        document.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(copy.get());
        Walked walked;
        Walk(document, walked);
        benchmark::DoNotOptimize(walked);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

#if defined(BENCH_WITH_SIMDJSON)
void Walk(simdjson::dom::element value, Walked& walked) {
    switch (value.type()) {
        case simdjson::dom::element_type::OBJECT:
            for (const auto field : simdjson::dom::object(value)) {
                walked.texts += field.key.size();
                Walk(field.value, walked);
            }
            break;
        case simdjson::dom::element_type::ARRAY:
            for (const simdjson::dom::element element : simdjson::dom::array(value))
                Walk(element, walked);
            break;
        case simdjson::dom::element_type::STRING:
            walked.texts += std::string_view(value).size();
            break;
        case simdjson::dom::element_type::INT64:
            walked.integers += std::int64_t(value);
            break;
        case simdjson::dom::element_type::UINT64:
            // An unsigned value above the signed range wraps when added. Only the sum needs to
            // change, so the read cannot be left out.
            walked.integers += static_cast<std::int64_t>(std::uint64_t(value));
            break;
        case simdjson::dom::element_type::DOUBLE:
            walked.reals += double(value);
            break;
        case simdjson::dom::element_type::BOOL:
            walked.flags += bool(value) ? 1 : 0;
            break;
        case simdjson::dom::element_type::NULL_VALUE:
            break;
    }
}

void ReadSimdjsonDomWithWalk(benchmark::State& state) {
    const std::string& text = ThePage().text.ToUtf8();
    // The parser sits outside the loop, so its internal buffers are kept between iterations. Only
    // the padded copy is new each time.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // padded_string copies the text and adds the padding that simdjson may read past the end.
        const simdjson::padded_string copy(text);
        simdjson::dom::element root;
        if (parser.parse(copy).get(root) != simdjson::SUCCESS) {
            // The benchmark is marked as failed and the loop stops. RatioReporter then drops its
            // runs, so no simdjson ratio is printed.
            state.SkipWithError("simdjson did not parse the page");
            break;
        }
        Walked walked;
        Walk(root, walked);
        benchmark::DoNotOptimize(walked);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
#endif

void WriteRecordLayer(benchmark::State& state) {
    const GS::Array<Issue>& issues = ThePage().issues;
    for (auto _ : state) {
        // This uses the same flag the page was built with, so the output matches ThePage().text.
        GS::UniString text = Mirlec::Json::SerializeArray(issues, true);
        benchmark::DoNotOptimize(text);
    }
}

void WriteRawRapidJson(benchmark::State& state) {
    const rapidjson::Document& document = ThePage().document;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        // Doubles get at most ten digits after the point. So the camera direction 0.70710678118,
        // written with eleven digits, comes out with ten.
        writer.SetMaxDecimalPlaces(10);
        document.Accept(writer);
        std::string text(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(text);
    }
}

// The unit only sets how times are displayed, not how they are measured.
BENCHMARK(ReadRecordLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadRapidJsonInPlaceWithWalk)->Unit(benchmark::kMicrosecond);
#if defined(BENCH_WITH_SIMDJSON)
BENCHMARK(ReadSimdjsonDomWithWalk)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(WriteRecordLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteRawRapidJson)->Unit(benchmark::kMicrosecond);

// Keeps the CPU and wall time per iteration of every benchmark it shows.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double cpu = 0;
        double wall = 0;
    };

    // With repetitions the medians are kept, else the one run's times.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Failed runs leave no times, so PrintRatio finds nothing for them and prints no
            // ratio.
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            const Times times{run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            // Of the aggregates only the median is kept, while mean, deviation and the others fall
            // through both branches. Among plain iterations a later run overwrites an earlier one
            // of the same name.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = times;
            } else if (run.run_type == Run::RT_Iteration) {
                times_[name] = times;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "<what>: <ratio>" of CPU time, the wall-time ratio beside it.
    void PrintRatio(const char* what, const std::string& ours, const std::string& anchor) const {
        // Medians win as soon as any were reported. With the default 15 repetitions they always
        // are, unless a flag on the command line turns repetitions off.
        const auto& times = medians_.empty() ? times_ : medians_;
        const auto a = times.find(ours);
        const auto b = times.find(anchor);
        // Without both sides, or with a zero anchor time, no line is printed rather than dividing
        // by zero.
        if (a == times.end() || b == times.end() || b->second.cpu <= 0 || b->second.wall <= 0)
            return;
        std::printf("%s: %.2f (CPU time; wall time %.2f)\n", what, a->second.cpu / b->second.cpu,
                    a->second.wall / b->second.wall);
    }

private:
    std::map<std::string, Times> times_;
    std::map<std::string, Times> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    // By default the benchmarks run as repetitions in random order, so that a busy machine
    // weighs on both sides of a ratio alike; the ratios are of the medians. Flags given on the
    // command line come later and win.
    std::vector<char*> args(argv, argv + argc);
    // These are writable arrays rather than string literals because Initialize takes char** and
    // may reorder or remove entries.
    char repetitions[] = "--benchmark_repetitions=15";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char minTime[] = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates, minTime});
    // Initialize lowers count as it removes the flags it recognizes, so it needs a pointer to a
    // mutable count.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Anything left over is a flag the library did not know, and the program exits with 1.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    // This is the first call of ThePage, so building the page happens here, outside every timed
    // loop.
    std::printf("page of %d issues, %zu bytes of JSON text\n", IssuesPerPage,
                ThePage().text.ToUtf8().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("read: record layer / RapidJSON in place with walk", "ReadRecordLayer",
                        "ReadRapidJsonInPlaceWithWalk");
    reporter.PrintRatio("write: record layer / raw RapidJSON", "WriteRecordLayer",
                        "WriteRawRapidJson");
#if defined(BENCH_WITH_SIMDJSON)
    reporter.PrintRatio("for information, read: record layer / simdjson DOM with walk",
                        "ReadRecordLayer", "ReadSimdjsonDomWithWalk");
#endif
    // This runs after the benchmarks. Since it reports a difference of two counter readings, the
    // total allocated before it does not matter.
    std::printf("empty issue record bytes: %zu\n", EmptyIssueBytes());
    benchmark::Shutdown();
    return 0;
}
