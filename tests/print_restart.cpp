// Prints, each time its main starts, the process id, and once it goes on, its
// name (/proc/self/comm), whether it was started with the C library's
// huge-page setting, whether a large block from malloc may be backed by huge
// pages (the kernel's THPeligible for its mapping), and its environment, one
// "env" line per variable.
#include "app/HugePageRestart.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern char **environ;

namespace {

bool StartedWithHugePageAllocations()
{
    std::ifstream file("/proc/self/environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    return environment.find(std::string("GLIBC_TUNABLES=glibc.malloc.hugetlb=1") + '\0') !=
           std::string::npos;
}

std::string ThpEligible(const void *block)
{
    const auto address = reinterpret_cast<unsigned long>(block);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) // a mapping's first line
            inside = address >= from && address < to;
        else if (inside && line.rfind("THPeligible:", 0) == 0)
            return line.substr(line.find_last_of(' ') + 1);
    }
    return "?";
}

std::string Name()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

int main(int, char *argv[])
{
    std::printf("start %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    varnelo::RestartWithHugePageAllocations(argv);
    void *block = std::malloc(64u << 20);
    std::printf("running %d name=%s started-with-hugetlb=%d thp-eligible=%s\n",
                static_cast<int>(getpid()), Name().c_str(),
                StartedWithHugePageAllocations() ? 1 : 0, ThpEligible(block).c_str());
    std::free(block);
    for (char **variable = environ; *variable; ++variable)
        std::printf("env %s\n", *variable);
    return 0;
}
