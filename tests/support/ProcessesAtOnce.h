// Several processes doing the same thing at the same moment: forked children that wait at one
// barrier and are let go together, as programs started at once are. Each runs `body` with its
// index and ends; an exception in it makes the child fail.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <vector>

namespace testsupport {

// How many children failed (or could not be made).
inline int RunInProcessesAtOnce(int processes, const std::function<void(int index)>& body) {
    int gate[2];
    if (::pipe(gate) != 0) return processes;
    std::vector<pid_t> children;
    int failed = 0;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            ++failed;
            continue;
        }
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0) {
            }  // returns 0 once the parent closes its end: all go at once
            int code = 0;
            try {
                body(i);
            } catch (const std::exception&) {
                code = 1;
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t pid : children) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed;
}

}  // namespace testsupport
