// SPDX-License-Identifier: BSL-1.0
// Whether this test program can start itself again, as the death tests in the
// threadsafe style do to get a fresh process. A program built for another
// architecture and run by a user-mode emulator cannot, unless the kernel has
// the emulator registered for its format (binfmt_misc): its exec fails.
#ifndef ZUBCPRT_TESTS_SUPPORT_REEXEC_H
#define ZUBCPRT_TESTS_SUPPORT_REEXEC_H

#include <fcntl.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

namespace reexec {

// Null where the program can start itself again, else why not. Tried once, by
// starting the program to list no tests.
inline const char* unavailable() {
    static const char* const why = []() -> const char* {
        char self[PATH_MAX] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return "this program's own file cannot be read from /proc/self/exe";
        const pid_t child = fork();
        if (child < 0)
            return "no process can be started";
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execl(self, self, "--gtest_list_tests", "--gtest_filter=-*",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "the kernel cannot run this program again (an emulated architecture without "
                   "binfmt_misc for it): a fresh process is out of reach";
        return nullptr;
    }();
    return why;
}

} // namespace reexec

#endif
