#pragma once
// Secrets the command-line forms read from standard input, never from the command line.
#include <string>

namespace tvk {

// One line of standard input: without echo, after `prompt` on stderr, when stdin is a terminal;
// as it comes otherwise (a script's pipe). A final "\r" is dropped.
std::string ReadSecretLine(const char* prompt);
// The same with the typing shown (a verification code).
std::string ReadInputLine(const char* prompt, bool hidden = false);

}  // namespace tvk
