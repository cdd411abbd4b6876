#include "detail/Session.hpp"

#include <cctype>
#include <string_view>

#include "DG/Browser.hpp"
#include "DG/detail/HostUi.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Testing/detail/TimeScale.hpp"
#include "Windows/ShellApi.hpp"
#include "detail/ScriptLine.hpp"
#include "detail/Transcript.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

// Scripts the add-on ran in its pages.
constexpr const char* ScriptChannel = "script";

// Channels printed after every line as they grow; the others only by their dump lines.
const char* const ActivityChannels[] = {vhost::channel::AddOn,
                                        vhost::channel::Menu,
                                        vhost::channel::Command,
                                        vhost::channel::Notify,
                                        vhost::channel::View,
                                        vhost::channel::Save,
                                        vhost::channel::Automation,
                                        vhost::channel::Process,
                                        "undo",
                                        "input",
                                        ScriptChannel};

// "<window title>: <script>", a long script (one carrying an image) cut short.
std::string ScriptEntry(const DG::BrowserBase& browser, const GS::UniString& script) {
    constexpr std::size_t Shown = 100;
    const auto record = browser.GetRecordPtr();
    std::string entry = record->panel ? record->panel->title.ToUtf8() + ": " : std::string();
    const std::string text = script.ToUtf8();
    const std::size_t characters = CountCharacters(text);
    if (characters <= Shown) return entry + text;
    return entry + FirstCharacters(text, Shown) + "... (" + std::to_string(characters) +
           " characters)";
}

}  // namespace

Session::Session(vhost::Host& host, std::ostream& out) : host_(host), out_(out) {
    scriptHook_ = vhost::ui::OnScript([](DG::BrowserBase& browser, const GS::UniString& script) {
        vhost::Record(ScriptChannel, ScriptEntry(browser, script));
    });
}

Session::~Session() {
    vhost::ui::RemoveHook(scriptHook_);
    vhost::SetShellOpenHandler({});
    host_.Loop().SetIdleHandler({});
}

bool Session::Load(const std::string& modulePath) {
    modulePath_ = modulePath;
    out_ << "devhost: loading " << modulePath << "\n";
    std::string error;
    module_ = vhost::AddOnModule::Open(modulePath, &error);
    if (!module_) {
        out_ << "devhost: cannot load the module: " << error << "\n";
        return false;
    }
    const vhost::StartResult start = vhost::StartAddOn(module_->GetEntryPoints());
    out_ << "add-on: \"" << start.environment.addOnInfo.name.ToUtf8() << "\" \""
         << start.environment.addOnInfo.description.ToUtf8() << "\"\n";
    PrintNewActivity();
    if (!start.running) {
        out_ << "devhost: the add-on did not start\n";
        // FreeData has run. What the module queued or registered goes while its code is there.
        host_.Loop().DropPending();
        host_.AddOn().Clear();
        module_.reset();
        return false;
    }
    running_ = true;
    return true;
}

int Session::Run(const std::vector<std::string>& lines) {
    FindVerb("");  // builds the verb table now: a fault in it throws here, not inside the loop
    lines_ = lines;
    next_ = 0;
    host_.Loop().SetIdleHandler([this] { return FeedNextLine(); });
    // Each line runs when the loop is idle; a day is only the outer bound of a stuck session.
    host_.Loop().RunUntil([this] { return failed_ || (next_ >= lines_.size() && !awaited_); },
                          std::chrono::hours(24));
    host_.Loop().SetIdleHandler({});
    // The end of the script is a line too: what the last line posted runs before the add-on goes.
    if (!failed_) host_.Loop().RunUntilIdle();
    PrintNewActivity();
    if (running_) {
        out_ << "devhost: unloading\n";
        Unload();
    }
    PrintNewActivity();
    return failed_ ? ScriptFailed : Ok;
}

bool Session::FeedNextLine() {
    if (feedingSuspended_ > 0 || failed_) return false;
    if (awaited_) return !StillAwaiting();
    if (next_ >= lines_.size()) return false;
    const std::string line = lines_[next_++];
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty() || words[0][0] == '#') return true;
    PrintNewActivity();  // what tasks did since the last line
    out_ << "> " << line << "\n";
    if (!Execute(words, line)) failed_ = true;
    PrintNewActivity();
    return true;
}

void Session::Await(std::function<std::optional<bool>()> poll, std::chrono::milliseconds timeout,
                    std::function<std::string()> whyTimedOut) {
    awaited_ =
        Awaited{std::move(poll), std::chrono::steady_clock::now() + vhost::testing::Scaled(timeout),
                std::move(whyTimedOut)};
}

bool Session::StillAwaiting() {
    // Taken out first: the poll may run the loop, and a settled line must not run twice.
    Awaited awaited = std::move(*awaited_);
    awaited_.reset();
    const std::optional<bool> outcome = awaited.poll();
    if (!outcome && std::chrono::steady_clock::now() < awaited.deadline) {
        awaited_ = std::move(awaited);
        return true;
    }
    if (!outcome) Fail(awaited.whyTimedOut());
    if (!outcome || !*outcome) failed_ = true;
    PrintNewActivity();
    return false;
}

bool Session::Fail(const std::string& message) {
    out_ << "  error: " << message << "\n";
    return false;
}

void Session::PrintNewActivity() {
    for (const char* channel : ActivityChannels) {
        const std::vector<std::string> entries = vhost::Recorded(channel);
        std::size_t& seen = seen_[channel];
        if (seen > entries.size()) seen = 0;
        for (; seen < entries.size(); ++seen) PrintEntry(channel, entries[seen]);
    }
}

void Session::PrintEntry(const std::string& channel, const std::string& entry) {
    // A final line end closes the entry, as the add-on's debug output writes it, and is no empty
    // line of the transcript; the entry's further lines stand indented under its first.
    std::string_view text = entry;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const std::string label = "  " + channel + ": ";
    std::string printed = label;
    for (const char c : text) {
        printed += c;
        if (c == '\n') printed.append(label.size(), ' ');
    }
    out_ << printed << "\n";
}

void Session::Dump(const std::string& channel) {
    const std::vector<std::string> entries = vhost::Recorded(channel);
    if (entries.empty()) out_ << "  (no " << channel << " entries)\n";
    for (const std::string& entry : entries) PrintEntry(channel, entry);
    vhost::ClearRecorded(channel);
    seen_[channel] = 0;
}

void Session::Unload() {
    vhost::StopAddOn(module_->GetEntryPoints());
    running_ = false;
    // Nothing of the module may run once its code is gone.
    const USize dropped = host_.Loop().DropPending();
    if (dropped != 0)
        out_ << "  devhost: dropped " << dropped
             << " queued task(s) that had not run when the add-on was unloaded\n";
    host_.AddOn().Clear();
    module_.reset();
}

bool Session::Reload() {
    return Load(modulePath_);
}

std::string Session::ExpandNames(const std::string& text) const {
    // "$name" (letters, digits, "_", "-") becomes the guid text of a remembered name; an
    // unknown name stays as written.
    std::string expanded;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        if (text[i] == '$') {
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '_' || text[end] == '-'))
                ++end;
            const auto it = names_.find(text.substr(i + 1, end - i - 1));
            if (end > i + 1 && it != names_.end()) {
                expanded += it->second.ToUniString().ToUtf8();
                i = end;
                continue;
            }
            end = i + 1;
        }
        expanded += text[i];
        i = end;
    }
    return expanded;
}

bool Session::ResolveGuid(const std::string& word, GS::Guid* guid) const {
    if (!word.empty() && word[0] == '$') {
        const auto it = names_.find(word.substr(1));
        if (it == names_.end()) return false;
        *guid = it->second;
        return true;
    }
    *guid = GS::Guid(word.c_str());
    return !guid->IsNull();
}

void Session::Remember(const std::vector<std::string>& words, std::size_t asIndex,
                       const GS::Guid& guid) {
    std::string name = "last";
    if (asIndex + 1 < words.size()) name = words[asIndex + 1];
    names_[name] = guid;
    names_["last"] = guid;
    out_ << "  $" << name << " = " << guid.ToUniString().ToUtf8() << "\n";
}

bool Session::RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    ++feedingSuspended_;
    const bool ok = host_.Loop().RunUntil(done, vhost::testing::Scaled(timeout));
    --feedingSuspended_;
    return ok;
}

bool Session::Execute(const std::vector<std::string>& words, const std::string& line) {
    const Verb* verb = FindVerb(words[0]);
    if (!running_ && (verb == nullptr || !verb->whenUnloaded))
        return Fail("the add-on is unloaded");
    if (verb == nullptr || words.size() < verb->minWords || words.size() > verb->maxWords)
        return Fail("unknown line");
    return verb->play(*this, ScriptLine{words, line});
}

}  // namespace devhost
