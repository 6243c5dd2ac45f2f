/*
 * Reads one line from standard input for the command-line forms, turning terminal echo off around
 * the read only when stdin is a terminal and hiding was asked for, then restoring the saved
 * settings.
 */
#include "app/terminal_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace tvk {

std::string ReadInputLine(const char* prompt, bool hidden) {
    const bool tty = ::isatty(STDIN_FILENO);
    termios saved{};
    if (tty)
        std::fputs(prompt, stderr);
    const bool quiet = tty && hidden;
    if (quiet) {
        ::tcgetattr(STDIN_FILENO, &saved);
        termios noEcho = saved;
        noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &noEcho);
    }
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.push_back(static_cast<char>(c));
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed, so a newline is written to stderr to end the prompt's
        // line.
        std::fputc('\n', stderr);
    }
    // The loop stops at "\n", so a "\r\n" ending leaves only the "\r" to drop here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string ReadSecretLine(const char* prompt) {
    return ReadInputLine(prompt, true);
}

}  // namespace tvk
