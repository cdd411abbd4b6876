#pragma once

#include <string>

// Opens `file` (a web address or a document) with the system shell's `operation` ("open"),
// shown normally. What the shell answers is not looked at.
void OpenWithShell(std::string operation, std::string file);
