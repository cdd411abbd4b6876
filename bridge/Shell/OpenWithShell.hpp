#pragma once

#include <string>

// Opens the web address `file` (UTF-8) with the system shell's `operation` ("open"), shown
// normally, through the shell's wide call so that any character of the address arrives intact.
// Only an http or https address the URL reader accepts is handed over: anything else (a file, a
// share, a program, another protocol the system has a handler for) could start a program, so it
// is refused with a debug line naming its scheme. What the shell answers is not looked at.
void OpenWithShell(std::string operation, std::string file);
