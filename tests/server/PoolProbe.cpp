// gemtide-pool-probe: a test program for the worker pool and the server's
// reading of verifier answers. Each mode misbehaves (or answers) in one way:
//   read            read standard input, print "read <bytes>"
//   spin            burn CPU for ever
//   sleep           sleep for ever
//   alloc <MB>      allocate and touch MB megabytes; "allocated" or "allocation failed" (exit 3)
//   orphan          start a grandchild that sleeps for ever, print its pid, exit
//   flood           write 8 MB to standard output
//   quit            exit at once without reading its input
//   script          the input's first line says what to do: "<exit> <answer line>"
//                   (print the answer, exit with <exit>), "spin", "sleep" or "eat"
//                   (allocate until the memory limit, then answer "too-costly
//                   memory" as gemtide-verify does); a scripted verifier for the
//                   server's handling of every answer
// Built without sanitizers: their shadow memory cannot live under an address-space limit.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "read") {
        const std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::printf("read %zu\n", in.size());
        return 0;
    }
    if (mode == "spin") {
        volatile unsigned long x = 0;
        for (;;)
            x = x + 1;
    }
    if (mode == "sleep") {
        for (;;)
            pause();
    }
    if (mode == "alloc" && argc > 2) {
        const std::size_t mb = std::strtoul(argv[2], nullptr, 10);
        try {
            std::vector<char*> blocks;
            for (std::size_t i = 0; i < mb; ++i) {
                char* b = new char[1 << 20];
                std::memset(b, 1, 1 << 20);
                blocks.push_back(b);
            }
            std::puts("allocated");
            return 0;
        } catch (const std::bad_alloc&) {
            std::puts("allocation failed");
            return 3;
        }
    }
    if (mode == "orphan") {
        const pid_t child = fork();
        if (child == 0) {
            close(1);
            for (;;)
                pause();
        }
        std::printf("%d\n", static_cast<int>(child));
        return 0;
    }
    if (mode == "flood") {
        const std::string chunk(1 << 16, 'x');
        for (int i = 0; i < 128; ++i)
            std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        return 0;
    }
    if (mode == "quit") return 0;
    if (mode == "script") {
        std::string first;
        std::getline(std::cin, first);
        if (first == "spin") {
            volatile unsigned long x = 0;
            for (;;)
                x = x + 1;
        }
        if (first == "sleep") {
            for (;;)
                pause();
        }
        if (first == "eat") {
            std::set_new_handler([] {
                static const char kAnswer[] = "too-costly memory\n";
                [[maybe_unused]] auto n = write(1, kAnswer, sizeof kAnswer - 1);
                _exit(5);
            });
            for (;;)
                std::memset(new char[1 << 20], 1, 1 << 20);
        }
        const auto space = first.find(' ');
        std::printf("%s\n", first.substr(space + 1).c_str());
        return std::atoi(first.c_str());
    }
    std::fprintf(stderr, "gemtide-pool-probe: unknown mode\n");
    return 2;
}
