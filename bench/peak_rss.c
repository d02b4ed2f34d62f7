/* Runs a program and prints the peak resident set size of that child in KiB,
 * as the kernel accounts it: peak_rss PROGRAM [ARGUMENT...]. The peak also
 * covers this launcher's own pages in the child between fork and exec, so
 * the launcher is kept small and static and the figure is an upper bound. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        int null = open("/dev/null", 1);
        dup2(null, 1);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    printf("%ld\n", usage.ru_maxrss);
    return 0;
}
