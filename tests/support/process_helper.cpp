// A child for the process runner's own tests; the first argument says what it does:
//   cat             copies standard input to standard output
//   echo            the same a character at a time, passing each line on at once
//   args A...       writes each argument on its own line
//   env NAME        writes the value of NAME, or "<unset>"
//   exit N          exits with status N after writing "bye" to standard error
//   cwd             writes its working directory (UTF-8)
//   input           writes "closed" if standard input cannot be read, else "open"
//   flood N         writes N bytes to standard output and to standard error, in
//                   turns; exits with 7 if a write fails
//   sleep           waits on standard input without ever reading it
#include "tests/support/BinaryStandardStreams.h"
#include "tests/support/Unicode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

int Cat()
{
    static char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        if (std::fwrite(buffer, 1, got, stdout) != got)
            return 7;
        if (got < sizeof buffer)
            return std::fflush(stdout) == 0 ? 0 : 7;
    }
}

int Echo()
{
    // A character at a time, so that a line is passed on before more arrives.
    for (int c = std::getc(stdin); c != EOF; c = std::getc(stdin)) {
        std::putc(c, stdout);
        if (c == '\n')
            std::fflush(stdout);
    }
    return 0;
}

int Flood(std::size_t total)
{
    const std::string block(4096, 'x');
    for (std::size_t done = 0; done < total; done += block.size()) {
        const std::size_t size = std::min(block.size(), total - done);
        if (std::fwrite(block.data(), 1, size, stdout) != size ||
            std::fwrite(block.data(), 1, size, stderr) != size)
            return 7;
    }
    return std::fflush(stdout) == 0 ? 0 : 7;
}

} // namespace

int main(int argc, char **argv)
{
    varnelo::test::UseBinaryStandardStreams();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cat")
        return Cat();
    if (mode == "echo")
        return Echo();
    if (mode == "args") {
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        return 0;
    }
    if (mode == "env" && argc > 2) {
        const char *value = std::getenv(argv[2]);
        std::printf("%s", value != nullptr ? value : "<unset>");
        return 0;
    }
    if (mode == "exit" && argc > 2) {
        std::fputs("bye", stderr);
        return std::atoi(argv[2]);
    }
    if (mode == "cwd") {
        std::printf("%s", varnelo::test::PathToUtf8(std::filesystem::current_path()).c_str());
        return 0;
    }
    if (mode == "input") {
        char byte = 0;
        const bool readable = std::fread(&byte, 1, 1, stdin) == 1 || !std::ferror(stdin);
        std::printf("%s", readable ? "open" : "closed");
        return 0;
    }
    if (mode == "flood" && argc > 2)
        return Flood(std::strtoull(argv[2], nullptr, 10));
    if (mode == "sleep") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::fprintf(stderr, "process_helper: unknown mode '%s'\n", mode.c_str());
    return 64;
}
