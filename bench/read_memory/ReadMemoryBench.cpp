// What reading the service's largest honest answers costs in memory: a viewpoint hiding 300,000
// elements and a page of issues whose viewpoints are more than 64 MB of JSON, read as the REST
// client reads them. Prints, divided by the size of the text, the peak of the heap bytes alive
// during each read (blocks reserved whole count whole) and the peak rise of resident memory (in
// a child process per read, so that only what the read touched counts), beside a RapidJSON
// document parsed from the same text (the anchor), and the ratio of the two.

#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "../../tests/json/CountingAllocator.hpp"
#include "../../tests/service/LargeAnswers.hpp"
#include "Json/Serialization.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/ViewpointRecords.hpp"

namespace {

// RapidJSON's allocator over operator new, so that the anchor's memory is counted as well.
class NewAllocator {
public:
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size) { return size == 0 ? nullptr : ::operator new(size); }
    void* Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
        void* block = Malloc(newSize);
        if (original != nullptr && block != nullptr)
            std::memcpy(block, original, std::min(originalSize, newSize));
        Free(original);
        return block;
    }
    static void Free(void* block) { ::operator delete(block); }
};

using AnchorDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<NewAllocator>,
                               NewAllocator>;

// The most the heap bytes alive rose while `work` ran.
std::size_t HeapRise(const std::function<void()>& work) {
    const counting::Window window;
    work();
    return window.Rise();
}

// A "Vm...:" line of /proc/self/status, in bytes.
std::size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoul(line.substr(field.size())) * 1024;
    }
    return 0;
}

// The most the resident memory rose while `work` ran, in a child process.
std::size_t ResidentRise(const std::function<void()>& work) {
    int ends[2];
    if (pipe(ends) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const std::size_t before = StatusBytes("VmRSS:");
        work();
        const std::size_t rise = StatusBytes("VmHWM:") - before;
        const bool written = write(ends[1], &rise, sizeof rise) == sizeof rise;
        _exit(written ? 0 : 1);
    }
    close(ends[1]);
    std::size_t rise = 0;
    if (child < 0 || read(ends[0], &rise, sizeof rise) != sizeof rise) rise = 0;
    close(ends[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return rise;
}

void Measure(const char* what, const GS::UniString& text, const std::function<bool()>& readAll) {
    const std::string& utf8 = text.ToUtf8();
    const double bytes = static_cast<double>(utf8.size());
    bool whole = false;
    const auto ours = [&] { whole = readAll(); };
    const auto anchor = [&] {
        AnchorDocument document;
        document.Parse(utf8.c_str(), utf8.size());
    };
    const auto print = [&](const char* measure, std::size_t mine, std::size_t theirs) {
        std::printf("  %s / input: record layer %.2f, RapidJSON document %.2f; ratio %.2f\n",
                    measure, static_cast<double>(mine) / bytes, static_cast<double>(theirs) / bytes,
                    static_cast<double>(mine) / static_cast<double>(theirs));
    };
    const std::size_t heap = HeapRise(ours);
    std::printf("%s, %.1f MB of JSON%s\n", what, bytes / 1e6, whole ? "" : " (NOT READ WHOLE)");
    print("peak heap", heap, HeapRise(anchor));
    print("peak resident", ResidentRise(ours), ResidentRise(anchor));
}

}  // namespace

int main() {
    namespace large = vessik::largeanswers;
    constexpr std::size_t elements = 300'000;
    const std::string viewpointText = large::ViewpointText(3901, 1999, elements);
    {
        const GS::UniString text(viewpointText);
        Measure("a viewpoint hiding 300,000 elements", text, [&] {
            const auto read = Mirlec::Json::Deserialize<pellaro::models::Viewpoint>(text);
            return read.ViewState.HasValue() &&
                   read.ViewState.Get().HiddenElements.GetSize() == elements;
        });
    }
    {
        const GS::UniString text(
            large::IssuePageText(1999, viewpointText, large::ViewpointText(3902, 1999, elements)));
        Measure("a page of one issue with two such viewpoints", text, [&] {
            const auto read = Mirlec::Json::DeserializeArray<pellaro::models::Issue>(text);
            return read.GetSize() == 1 && read[0].Viewpoints.GetSize() == 2;
        });
    }
    return 0;
}
