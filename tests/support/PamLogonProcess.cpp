// Compiled into each test binary that logs on through PAM itself. Under
// zelvano_requires_pam (tests/services/DocService.cmake) the test's
// environment names pam_wrapper in ZELVANO_TEST_PAM_PRELOAD, not in
// LD_PRELOAD: pam_wrapper gives every process it is loaded into a config
// folder of its own for as long as it lives, out of a few dozen for the whole
// machine, so the test's wrappers and the programs it starts (openssl, psql,
// the shell's commands) must not load it. Before main the binary starts
// itself once more with the library preloaded, and once it runs under it
// takes the preload out of its environment again for its children.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// glibc hands a constructor the program's arguments.
[[gnu::constructor]] void runUnderPamWrapper(int, char **argv, char **)
{
    const char *wanted = std::getenv("ZELVANO_TEST_PAM_PRELOAD");
    if (!wanted || !*wanted)
        return;
    const char *given = std::getenv("LD_PRELOAD");
    const std::string current = given ? given : "";
    if (current.compare(0, std::strlen(wanted), wanted) == 0) {
        const std::string others = current.substr(std::strlen(wanted));
        const std::size_t first = others.find_first_not_of(' ');
        if (first == std::string::npos)
            unsetenv("LD_PRELOAD");
        else
            setenv("LD_PRELOAD", others.c_str() + first, 1);
        return;
    }
    const std::string preload = current.empty() ? std::string(wanted) : wanted + (" " + current);
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // By its own path, which also names the process (ps, /proc/PID/comm).
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        execv(self, argv);
    }
    std::perror("cannot start again under pam_wrapper");
    std::_Exit(127);
}

} // namespace
