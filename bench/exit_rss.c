/* Prints, in KiB, the resident set of a program at the moment it exits, read
 * from /proc/PID/smaps_rollup while ptrace holds it there: exit_rss PROGRAM
 * [ARGUMENT...]. ru_maxrss cannot tell: the kernel keeps the high-water mark
 * of the memory a process had before its exec, here the forking parent's, so
 * /usr/bin/time reports about 450 KB for a tool whose resident set at exit is
 * about 52 KiB. A sample taken earlier would miss what the exit path touched. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: exit_rss PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        return 2;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execv(argv[1], argv + 1); /* stops with SIGTRAP once the new image is in place */
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return 1;
    }
    ptrace(PTRACE_SETOPTIONS, child, NULL, (void *)PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, child, NULL, NULL);
    long rss = -1;
    while (waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            char path[64];
            snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)child);
            FILE *rollup = fopen(path, "r");
            char line[256];
            while (rollup != NULL && fgets(line, sizeof line, rollup) != NULL) {
                if (sscanf(line, "Rss: %ld kB", &rss) == 1) {
                    break;
                }
            }
            if (rollup != NULL) {
                fclose(rollup);
            }
        }
        ptrace(PTRACE_CONT, child, NULL, NULL);
    }
    if (rss < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 1;
    }
    printf("%ld\n", rss);
    return 0;
}
