// Prints, each time its main starts, the process id, and once it goes on, the
// tunables it sees, those it was started with, and whether a large block from
// malloc may be backed by huge pages (the kernel's THPeligible for its mapping).
#include "ui/HugePages.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace

int main(int, char *argv[])
{
    std::printf("start %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    varnelo::RestartWithHugePageAllocations(argv);
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    void *block = std::malloc(64u << 20);
    std::printf("running %d tunables=%s started-with-hugetlb=%d thp-eligible=%s\n",
                static_cast<int>(getpid()), tunables ? tunables : "-",
                StartedWithHugePageAllocations() ? 1 : 0, ThpEligible(block).c_str());
    std::free(block);
    return 0;
}
