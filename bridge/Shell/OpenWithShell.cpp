#include "Shell/OpenWithShell.hpp"

#include "Windows/ShellApi.hpp"

void OpenWithShell(std::string operation, std::string file) {
    ShellExecuteA(nullptr, operation.c_str(), file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
