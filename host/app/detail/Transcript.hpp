#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace devhost {

// The transcript as a person reads it. Lines pass through whole, except that
// - a host error code (a negative decimal the host's API answers) is printed by its name with
//   its hex value: "APIERR_MODULCMDNOTSUPPORTED (0x81060014)";
// - when an answers folder is given, a line longer than LongLine characters is written whole
//   to a numbered file there and replaced by a summary (what kind of text it holds, how many
//   items, the first items; a captured viewpoint as its camera, planes and component counts)
//   that names the file. Without the folder long lines stay whole.
class TranscriptBuffer : public std::streambuf {
public:
    static constexpr std::size_t LongLine = 300;

    TranscriptBuffer(std::ostream& target, std::optional<std::filesystem::path> answersFolder);
    ~TranscriptBuffer() override;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void EmitLine();

    std::ostream& target_;
    std::optional<std::filesystem::path> answersFolder_;
    std::string line_;
    int saved_ = 0;
};

// The line as the transcript prints it (both rewrites above); `saveWhole` writes the whole
// line and answers the name it was saved under (empty when not saved); without it a long line
// stays whole.
std::string TranscriptLine(const std::string& line,
                           const std::function<std::string(const std::string&)>& saveWhole);

// How many characters the UTF-8 text holds; the transcript counts and cuts in characters, never
// inside one.
std::size_t CountCharacters(std::string_view utf8);
// The text's first `count` characters.
std::string FirstCharacters(const std::string& utf8, std::size_t count);

// "APIERR_BADPARS (0x81060003)" for a host error code, or nothing for another number.
std::optional<std::string> HostCodeName(long long code);

}  // namespace devhost
