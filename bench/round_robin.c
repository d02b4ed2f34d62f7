/* Times commands round-robin: every round runs each command once, so that a
 * shared machine's drift falls on all of them alike (hyperfine runs each
 * command's runs back to back). The order changes every round, by a shuffle
 * with a fixed seed: a plain rotation would keep the same command before each
 * one, and what a heavy command leaves behind (caches, clock speed) would
 * always fall on the same neighbour.
 *   round_robin ROUNDS WARMUP SAMPLES-FILE -- COMMAND... [-- COMMAND...]
 * Each command runs with its standard output on /dev/null and must exit 0.
 * SAMPLES-FILE gets one line per run: command index, wall time in ns. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static long long Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char **argv)
{
    if (argc < 6 || strcmp(argv[4], "--") != 0) {
        fprintf(stderr, "usage: round_robin ROUNDS WARMUP SAMPLES-FILE -- COMMAND... [-- COMMAND...]\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    const int warmup = atoi(argv[2]);
    FILE *samples = fopen(argv[3], "w");
    if (samples == NULL) {
        perror(argv[3]);
        return 2;
    }
    char **commands[64];
    int count = 0;
    for (int i = 4; i < argc && count < 64; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL; /* ends the previous command's argument vector */
            if (i + 1 < argc) {
                commands[count++] = &argv[i + 1];
            }
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int order[64];
    for (int k = 0; k < count; ++k) {
        order[k] = k;
    }
    unsigned long long state = 0x9E3779B97F4A7C15ULL;
    for (int round = 0; round < warmup + rounds; ++round) {
        for (int k = count - 1; k > 0; --k) { /* Fisher-Yates, xorshift64 */
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            const int j = (int)(state % (unsigned long long)(k + 1));
            const int swap = order[k];
            order[k] = order[j];
            order[j] = swap;
        }
        for (int k = 0; k < count; ++k) {
            const int which = order[k];
            const long long start = Now();
            pid_t child;
            if (posix_spawnp(&child, commands[which][0], &actions, NULL, commands[which], environ) != 0) {
                perror(commands[which][0]);
                return 1;
            }
            int status = 0;
            waitpid(child, &status, 0);
            const long long elapsed = Now() - start;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fprintf(stderr, "round_robin: %s did not exit 0\n", commands[which][0]);
                return 1;
            }
            if (round >= warmup) {
                fprintf(samples, "%d\t%lld\n", which, elapsed);
            }
        }
    }
    return fclose(samples) == 0 ? 0 : 1;
}
