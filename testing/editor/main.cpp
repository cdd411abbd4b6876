// The stand-in for the external paint program (see README.md): changes, keeps, empties or fails
// to edit the image file it is given, as its environment says.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Logging is off when VESSIK_EDITOR_LOG is unset or empty, and a file that cannot be opened is
// skipped without an error.
void Log(const std::string& line) {
    const std::string path = Env("VESSIK_EDITOR_LOG");
    if (path.empty()) return;
    // One write per line, appended, so that two editors' lines never mix.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

// Reports false only when the file cannot be opened; bytes replaces whatever the string held.
bool ReadAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write decides the result, so a failed open or a short write both
    // give false.
    return static_cast<bool>(out);
}

// Blocks until every writer of the FIFO has closed it (the test holds it open while it wants
// the editor open).
void Hold() {
    const std::string fifo = Env("VESSIK_EDITOR_HOLD");
    if (fifo.empty()) return;
    // Opening a FIFO for reading blocks until a writer opens it, and the read loop below ends at
    // end of file, once all writers have closed.
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    Log("holding");
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
}

std::string Mode(const char* path) {
    struct stat info {};
    // "-" stands for a path that cannot be examined; otherwise the permission bits print in octal,
    // such as "644".
    if (stat(path, &info) != 0) return "-";
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(info.st_mode & 07777));
    return text;
}

// Exit codes: 0 for done, 3 for the "fail" mode, 2 for an I/O error or an unknown mode.
// "unchanged" returns before the file is read.
int Edit(const std::string& mode, const std::string& image) {
    if (mode == "unchanged") return 0;
    if (mode == "fail") return 3;
    std::string bytes;
    if (!ReadAll(image, bytes)) return 2;
    if (mode == "empty") return WriteAll(image, "") ? 0 : 2;
    // Every byte is inverted and then the old access and change times are put back, so the
    // contents differ while the modification time stays the same.
    if (mode == "same-time") {
        struct stat before {};
        if (stat(image.c_str(), &before) != 0) return 2;
        for (char& c : bytes) c = static_cast<char>(~c);
        if (!WriteAll(image, bytes)) return 2;
        const timespec times[2] = {before.st_atim, before.st_mtim};
        return utimensat(AT_FDCWD, image.c_str(), times, 0) == 0 ? 0 : 2;
    }
    if (mode == "change") {
        std::string replacement = bytes + "+edited";
        const std::string source = Env("VESSIK_EDITOR_IMAGE");
        // When VESSIK_EDITOR_IMAGE is set, that file's contents replace the "+edited" text
        // entirely; when it cannot be read, the image is left untouched.
        if (!source.empty() && !ReadAll(source, replacement)) return 2;
        return WriteAll(image, replacement) ? 0 : 2;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Log("start " + std::to_string(getpid()) + " " + std::to_string(argc - 1) + " " +
        (argc > 1 ? argv[1] : ""));
    if (argc > 1) {
        const std::string image = argv[1];
        // Without a "/" find_last_of gives npos, and the whole path is used as the folder.
        const std::string folder = image.substr(0, image.find_last_of('/'));
        Log("perm " + Mode(image.c_str()) + " " + Mode(folder.c_str()));
    }
    const std::string mode =
        Env("VESSIK_EDITOR_MODE").empty() ? "change" : Env("VESSIK_EDITOR_MODE");
    // The start and permission lines are logged even for a wrong argument count, before this
    // refusal.
    if (argc != 2) return 2;
    Hold();
    const int code = Edit(mode, argv[1]);
    Log("end " + mode);
    return code;
}
