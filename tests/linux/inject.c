/* inject: runs a program under ptrace and injects faults into its system calls,
 * for randexit's tests (Linux 5.3 or later on x86-64, aarch64 or arm; one thread, no children).
 *
 * Usage: inject [--log FILE] [--path PATH] RULE... -- PROGRAM [ARG...]
 *   getrandom=ERR          every getrandom is skipped and fails with ERR (ENOSYS, EPERM, EINTR, ... or a number)
 *   getrandom-empty        every getrandom is skipped and returns 0, as no working kernel does
 *   getrandom-eintr=N[,N...] the Nth getrandom is skipped and fails with EINTR, before the rules above
 *   read=HEX[/N,N,...]     every read(2) on a descriptor that the program opened, with open or openat,
 *                          on PATH spelt exactly so (default /dev/urandom) is skipped and gets the next
 *                          bytes of HEX written into its buffer: the kth such read at most the kth N,
 *                          reads after the list as many as they ask; never more than asked; 0 (end of
 *                          file) once HEX is used up
 *   read-eintr=N[,N...]    the Nth read on such a descriptor (all counted) is skipped and fails with EINTR;
 *                          read-eintr=all: every one
 *   poll=ERR               every poll or ppoll is skipped and fails with ERR
 *   poll-eintr=N[,N...]    the Nth poll or ppoll is skipped and fails with EINTR; poll-eintr=all: every one
 *   write-fds=FD[,FD...]   the descriptors whose writes the write rules and the log cover (default 1);
 *                          write-fds=all: every descriptor
 *   write=N[,N...]         the kth covered write that runs has its count cut to the kth N (if smaller):
 *                          the kernel really writes those bytes; writes after the list run as they are
 *   write-eintr=N[,N...]   the Nth covered write (all counted) is skipped and fails with EINTR;
 *                          write-eintr=all: every one
 *   close-eintr, close-eio close(1) really runs, then its result is replaced by EINTR or EIO
 *   entropy-count=N        ioctl(RNDGETENTCNT) on a descriptor opened on PATH is skipped and answers N,
 *                          whatever the descriptor is, as only the kernel's random devices do
 * Exit status: the program's, 128+signal if a signal ended it, 125 if inject itself failed.
 * The log gets a line for each getrandom, poll and ppoll, each opening of PATH and each read and
 * RNDGETENTCNT on it, each covered write and each close(1) it changes. The line is written when the
 * call returns and ends with what the program got back, read from its registers after the rules
 * acted: returned=N, or returned=-ENAME for a failure; an RNDGETENTCNT line also has count=N, the
 * count in the program's memory then.
 * Build: CMake's randexit_inject target (tests/linux.cmake), with the project's warnings.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <elf.h>
#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/random.h>

#if defined(__x86_64__)
#define NATIVE_ARCH 0xc000003eu /* AUDIT_ARCH_X86_64 */
typedef struct user_regs_struct regs_t;
#define RET(r) ((r).rax)
#define ARG2(r) ((r).rdx)
#elif defined(__aarch64__)
#define NATIVE_ARCH 0xc00000b7u /* AUDIT_ARCH_AARCH64 */
typedef struct user_regs_struct regs_t;
#define RET(r) ((r).regs[0])
#define ARG2(r) ((r).regs[2])
#ifndef NT_ARM_SYSTEM_CALL
#define NT_ARM_SYSTEM_CALL 0x404
#endif
#elif defined(__arm__)
#define NATIVE_ARCH 0x40000028u /* AUDIT_ARCH_ARM */
typedef struct user_regs regs_t;
#define RET(r) ((r).uregs[0])
#define ARG2(r) ((r).uregs[2])
#define SET_SYSCALL 23 /* PTRACE_SET_SYSCALL */
#else
/* cppcheck-suppress preprocessorErrorDirective ; cppcheck does not define the compiler's processor macros */
#error "inject knows the registers of x86-64, aarch64 and arm only"
#endif

#define GET_SYSCALL_INFO 0x420e /* PTRACE_GET_SYSCALL_INFO */
enum { INFO_ENTRY = 1, INFO_EXIT = 2 };
struct syscall_info { /* the start of the kernel's struct ptrace_syscall_info */
    uint8_t op, pad[3];
    uint32_t arch;
    uint64_t ip, sp;
    union { struct { uint64_t nr, args[6]; } entry; struct { int64_t rval; } exit; } u;
};

#define MAX_LIST 128
#define MAX_FD 1024
struct list { size_t n; int all; unsigned long v[MAX_LIST]; }; /* all: every N */

static const struct { const char *name; int value; } errnames[] = {
    {"EPERM", EPERM}, {"ENOENT", ENOENT}, {"EINTR", EINTR}, {"EIO", EIO}, {"EBADF", EBADF}, {"EAGAIN", EAGAIN},
    {"ENOMEM", ENOMEM}, {"EACCES", EACCES}, {"EFAULT", EFAULT}, {"ENODEV", ENODEV}, {"EINVAL", EINVAL},
    {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE}, {"ENOSYS", ENOSYS}, {"EDQUOT", EDQUOT}, {"ENOTTY", ENOTTY},
    {"EFBIG", EFBIG}, {"EMFILE", EMFILE},
};

static FILE *logfile;
static const char *watched_path = "/dev/urandom";
static int getrandom_err, poll_err, close_err, have_read_rule; /* 0: leave the call alone */
static int getrandom_empty;    /* getrandom-empty was given */
static int have_entropy_count; /* entropy-count= was given */
static int entropy_count;      /* what it answers */
static unsigned char bytes[4096];
static size_t nbytes, bytes_used;
static struct list chunks, getrandom_eintr, read_eintr, poll_eintr, cuts, write_eintr, write_fds;
static unsigned long getrandoms_seen, reads_seen, reads_delivered, polls_seen, writes_seen, writes_run;
static unsigned char tracked[MAX_FD]; /* 1 for a descriptor open on watched_path */

/* What the syscall-exit stop must do for the call whose entry was just seen, and the start of its
 * log line, which that stop finishes with what the program got back. */
static struct {
    enum { NONE, TRACK_FD, LOG, SET_RETURN, RESTORE_COUNT, CLOSE_RESULT } what;
    long value;            /* SET_RETURN: the result to give; RESTORE_COUNT: the count asked */
    uintptr_t count_addr;  /* for an RNDGETENTCNT line: where the program's count is, or 0 */
    char line[2 * 4096 + 128];
} pending;

/* Says why inject cannot go on, and exits with 125. */
static void die(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("inject: ", stderr);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    exit(125);
}

/* Appends one line to the log, if there is one, and flushes it. */
static void logline(const char *fmt, ...)
{
    va_list ap;
    if (!logfile)
        return;
    va_start(ap, fmt);
    vfprintf(logfile, fmt, ap);
    va_end(ap);
    fputc('\n', logfile);
    fflush(logfile);
}

/* Writes "N", or "-ENAME" (or "-N" for an errno without a name here) for a failure, into text. */
static void format_result(char *text, size_t size, long result)
{
    if (result < 0 && result >= -4095)
        for (size_t i = 0; i < sizeof errnames / sizeof errnames[0]; i++)
            if (errnames[i].value == -result) {
                snprintf(text, size, "-%s", errnames[i].name);
                return;
            }
    snprintf(text, size, "%ld", result);
}

/* Starts the pending call's log line; on_exit_stop finishes it. */
static void begin_line(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(pending.line, sizeof pending.line, fmt, ap);
    va_end(ap);
}

/* Returns the errno that name (an E... name or a decimal number) stands for, or dies. */
static int parse_errno(const char *name)
{
    char *end;
    for (size_t i = 0; i < sizeof errnames / sizeof errnames[0]; i++)
        if (strcmp(name, errnames[i].name) == 0)
            return errnames[i].value;
    long v = strtol(name, &end, 10);
    if (*name == '\0' || *end != '\0' || v <= 0 || v > 4095)
        die("unknown error name '%s'", name);
    return (int)v;
}

/* Fills l from "N,N,..." (decimal numbers, none below min), or from "all" where all is allowed, or dies. */
static void parse_list(const char *text, struct list *l, unsigned long min, int all_allowed)
{
    char *end;
    if (all_allowed && strcmp(text, "all") == 0) {
        l->all = 1;
        return;
    }
    for (l->n = 0;; text = end + 1) {
        unsigned long v = strtoul(text, &end, 10);
        if (end == text || *text == '-' || v < min || l->n == MAX_LIST || (*end != ',' && *end != '\0'))
            die("bad number list at '%s'", text);
        l->v[l->n++] = v;
        if (*end == '\0')
            return;
    }
}

/* Tells whether l holds v. */
static int in_list(const struct list *l, unsigned long v)
{
    if (l->all)
        return 1;
    for (size_t i = 0; i < l->n; i++)
        if (l->v[i] == v)
            return 1;
    return 0;
}

/* Takes "HEX[/N,N,...]" into bytes and chunks, or dies. */
static void parse_read(const char *text)
{
    const char *slash = strchr(text, '/');
    size_t len = slash ? (size_t)(slash - text) : strlen(text);
    if (len % 2 != 0 || len / 2 > sizeof bytes)
        die("bad byte string in read=%s", text);
    for (nbytes = 0; nbytes < len / 2; nbytes++) {
        char pair[3] = {text[2 * nbytes], text[2 * nbytes + 1], '\0'};
        if (!isxdigit((unsigned char)pair[0]) || !isxdigit((unsigned char)pair[1]))
            die("bad byte string in read=%s", text);
        bytes[nbytes] = (unsigned char)strtoul(pair, NULL, 16);
    }
    if (slash)
        parse_list(slash + 1, &chunks, 0, 0);
    have_read_rule = 1;
}

/* Copies n bytes between buf and the tracee's memory at addr (into it if write), a word at
 * a time, keeping the other bytes of the words it writes; returns 0, or -1 with errno. */
static int tracee_mem(pid_t pid, uintptr_t addr, void *buf, size_t n, int write)
{
    for (unsigned char *p = buf; n > 0;) {
        uintptr_t base = addr & ~(uintptr_t)(sizeof(long) - 1);
        size_t off = (size_t)(addr - base), k = sizeof(long) - off < n ? sizeof(long) - off : n;
        errno = 0;
        long word = ptrace(PTRACE_PEEKDATA, pid, (void *)base, NULL);
        if (errno != 0)
            return -1;
        memcpy(write ? (unsigned char *)&word + off : p, write ? p : (unsigned char *)&word + off, k);
        if (write && ptrace(PTRACE_POKEDATA, pid, (void *)base, (void *)word) == -1)
            return -1;
        addr += k, p += k, n -= k;
    }
    return 0;
}

/* Tells whether the NUL-terminated string at the tracee's addr is watched_path. */
static int is_watched_path(pid_t pid, uintptr_t addr)
{
    char text[4096];
    size_t want = strlen(watched_path) + 1;
    return want <= sizeof text && tracee_mem(pid, addr, text, want, 0) == 0 && memcmp(text, watched_path, want) == 0;
}

/* Reads (set 0) or writes (set 1) the tracee's general registers, or dies. */
static void regs_io(pid_t pid, regs_t *r, int set)
{
    struct iovec io = {r, sizeof *r};
    if (ptrace(set ? PTRACE_SETREGSET : PTRACE_GETREGSET, pid, (void *)(uintptr_t)NT_PRSTATUS, &io) == -1)
        die("cannot %s registers: %s", set ? "set" : "get", strerror(errno));
}

/* At a syscall-entry stop, makes the call none at all (number -1); its exit stop still comes. */
static void skip_syscall(pid_t pid)
{
#if defined(__x86_64__)
    if (ptrace(PTRACE_POKEUSER, pid, (void *)offsetof(struct user, regs.orig_rax), (void *)-1L) == -1)
        die("cannot skip a system call: %s", strerror(errno));
#elif defined(__aarch64__)
    int nr = -1;
    struct iovec io = {&nr, sizeof nr};
    if (ptrace(PTRACE_SETREGSET, pid, (void *)(uintptr_t)NT_ARM_SYSTEM_CALL, &io) == -1)
        die("cannot skip a system call: %s", strerror(errno));
#else
    if (ptrace(SET_SYSCALL, pid, NULL, (void *)-1L) == -1)
        die("cannot skip a system call: %s", strerror(errno));
#endif
}

/* Skips the call at this entry stop and has its exit stop return value. */
static void skip_returning(pid_t pid, long value)
{
    skip_syscall(pid);
    pending.what = SET_RETURN, pending.value = value;
}

/* Applies the read rules to a read of asked bytes into the tracee's buf on a watched fd. */
static void on_watched_read(pid_t pid, unsigned long long fd, uintptr_t buf, size_t asked)
{
    pending.what = LOG;
    begin_line("read fd=%llu asked=%zu", fd, asked);
    if (in_list(&read_eintr, ++reads_seen)) {
        skip_returning(pid, -EINTR);
        return;
    }
    if (!have_read_rule)
        return;
    size_t k = nbytes - bytes_used;
    if (reads_delivered < chunks.n && chunks.v[reads_delivered] < k)
        k = chunks.v[reads_delivered];
    k = asked < k ? asked : k;
    reads_delivered++;
    if (tracee_mem(pid, buf, bytes + bytes_used, k, 1) != 0) {
        skip_returning(pid, -EFAULT);
        begin_line("read fd=%llu asked=%zu (buffer not writable)", fd, asked);
        return;
    }
    skip_returning(pid, (long)k);
    char hex[2 * sizeof bytes + 1] = "";
    for (size_t i = 0; i < k; i++)
        snprintf(hex + 2 * i, 3, "%02x", bytes[bytes_used + i]);
    bytes_used += k;
    begin_line("read fd=%llu asked=%zu delivered=%zu bytes=%s", fd, asked, k, hex);
}

/* Applies the write rules to a write of asked bytes to a covered fd. */
static void on_covered_write(pid_t pid, unsigned int fd, unsigned long asked)
{
    pending.what = LOG;
    begin_line("write fd=%u asked=%lu", fd, asked);
    if (in_list(&write_eintr, ++writes_seen)) {
        skip_returning(pid, -EINTR);
    } else if (writes_run++ < cuts.n && cuts.v[writes_run - 1] < asked) {
        regs_t r;
        regs_io(pid, &r, 0);
        pending.what = RESTORE_COUNT, pending.value = (long)asked;
        ARG2(r) = (__typeof__(ARG2(r)))cuts.v[writes_run - 1];
        regs_io(pid, &r, 1);
        begin_line("write fd=%u asked=%lu cut=%lu", fd, asked, cuts.v[writes_run - 1]);
    }
}

/* At a syscall-entry stop: applies the rules to call nr with arguments a, leaving in pending what its exit needs. */
static void on_entry(pid_t pid, uint64_t nr, const uint64_t *a)
{
    pending.what = NONE, pending.count_addr = 0;
    if (nr == SYS_getrandom) {
        pending.what = LOG;
        begin_line("getrandom buf=0x%llx count=%llu flags=%llu", (unsigned long long)a[0], (unsigned long long)a[1],
                   (unsigned long long)a[2]);
        if (in_list(&getrandom_eintr, ++getrandoms_seen))
            skip_returning(pid, -EINTR);
        else if (getrandom_err)
            skip_returning(pid, -getrandom_err);
        else if (getrandom_empty)
            skip_returning(pid, 0);
    } else if (
#ifdef SYS_poll
        nr == SYS_poll ||
#endif
        nr == SYS_ppoll) {
        pending.what = LOG;
        begin_line("%s nfds=%llu", nr == SYS_ppoll ? "ppoll" : "poll", (unsigned long long)a[1]);
        if (in_list(&poll_eintr, ++polls_seen))
            skip_returning(pid, -EINTR);
        else if (poll_err)
            skip_returning(pid, -poll_err);
#ifdef SYS_open
    } else if (nr == SYS_open && is_watched_path(pid, (uintptr_t)a[0])) {
        pending.what = TRACK_FD;
#endif
    } else if (nr == SYS_openat && is_watched_path(pid, (uintptr_t)a[1])) {
        pending.what = TRACK_FD;
    } else if (nr == SYS_close) {
        if (a[0] < MAX_FD)
            tracked[a[0]] = 0; /* on Linux the descriptor is gone whatever close returns */
        if (a[0] == 1 && close_err) {
            pending.what = CLOSE_RESULT;
            begin_line("close fd=1");
        }
    } else if (nr == SYS_read && a[0] < MAX_FD && tracked[a[0]]) {
        on_watched_read(pid, (unsigned long long)a[0], (uintptr_t)a[1], (size_t)a[2]);
    } else if (nr == SYS_write && in_list(&write_fds, (unsigned int)a[0])) { /* the kernel's fd is 32 bits */
        on_covered_write(pid, (unsigned int)a[0], (unsigned long)a[2]);
    } else if (nr == SYS_ioctl && a[0] < MAX_FD && tracked[a[0]] &&
               (uint32_t)a[1] == (uint32_t)RNDGETENTCNT) { /* the kernel reads the request as 32 bits; musl sign-extends it */
        pending.what = LOG, pending.count_addr = (uintptr_t)a[2];
        begin_line("ioctl fd=%llu RNDGETENTCNT", (unsigned long long)a[0]);
        if (!have_entropy_count)
            return;
        if (tracee_mem(pid, (uintptr_t)a[2], (unsigned char *)&entropy_count, sizeof entropy_count, 1) != 0)
            skip_returning(pid, -EFAULT);
        else
            skip_returning(pid, 0);
    }
}

/* At a syscall-exit stop: finishes what on_entry left pending, given the kernel's result rval. */
static void on_exit_stop(pid_t pid, int64_t rval)
{
    regs_t r;
    if (pending.what == TRACK_FD && rval >= 0 && rval < MAX_FD) {
        tracked[rval] = 1;
        logline("open path=%s fd=%lld (watched)", watched_path, (long long)rval);
    } else if (pending.what >= LOG) {
        regs_io(pid, &r, 0);
        if (pending.what != LOG) {
            if (pending.what == CLOSE_RESULT) {
                size_t used = strlen(pending.line);
                snprintf(pending.line + used, sizeof pending.line - used, " real=%lld", (long long)rval);
                RET(r) = (__typeof__(RET(r)))-close_err;
            } else if (pending.what == SET_RETURN) {
                RET(r) = (__typeof__(RET(r)))pending.value;
            } else { /* the caller may count on the register keeping its count */
                ARG2(r) = (__typeof__(ARG2(r)))pending.value;
            }
            regs_io(pid, &r, 1);
            regs_io(pid, &r, 0); /* what the program will see, not what was meant */
        }
        char result[32], count[32] = "";
        format_result(result, sizeof result, (long)RET(r));
        int got;
        if (pending.count_addr &&
            tracee_mem(pid, pending.count_addr, (unsigned char *)&got, sizeof got, 0) == 0)
            snprintf(count, sizeof count, " count=%d", got);
        logline("%s%s returned=%s", pending.line, count, result);
    }
    pending.what = NONE;
}

/* Takes one rule from the command line into the settings, or dies. */
static void parse_rule(const char *rule)
{
    if (strncmp(rule, "getrandom=", 10) == 0)
        getrandom_err = parse_errno(rule + 10);
    else if (strncmp(rule, "getrandom-eintr=", 16) == 0)
        parse_list(rule + 16, &getrandom_eintr, 1, 0);
    else if (strcmp(rule, "getrandom-empty") == 0)
        getrandom_empty = 1;
    else if (strncmp(rule, "read=", 5) == 0)
        parse_read(rule + 5);
    else if (strncmp(rule, "read-eintr=", 11) == 0)
        parse_list(rule + 11, &read_eintr, 1, 1);
    else if (strncmp(rule, "poll=", 5) == 0)
        poll_err = parse_errno(rule + 5);
    else if (strncmp(rule, "poll-eintr=", 11) == 0)
        parse_list(rule + 11, &poll_eintr, 1, 1);
    else if (strncmp(rule, "write-fds=", 10) == 0)
        parse_list(rule + 10, &write_fds, 0, 1);
    else if (strncmp(rule, "write=", 6) == 0)
        parse_list(rule + 6, &cuts, 0, 0);
    else if (strncmp(rule, "write-eintr=", 12) == 0)
        parse_list(rule + 12, &write_eintr, 1, 1);
    else if (strcmp(rule, "close-eintr") == 0)
        close_err = EINTR;
    else if (strcmp(rule, "close-eio") == 0)
        close_err = EIO;
    else if (strncmp(rule, "entropy-count=", 14) == 0)
        have_entropy_count = 1, entropy_count = atoi(rule + 14);
    else
        die("unknown rule '%s'", rule);
}

/* Runs the program under the rules and exits with its status. */
int main(int argc, char **argv)
{
    int i = 1, status, sig = 0, started = 0;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
            if (!(logfile = fopen(argv[++i], "we"))) /* e: close-on-exec */
                die("cannot open %s: %s", argv[i], strerror(errno));
        } else if (strcmp(argv[i], "--path") == 0 && i + 1 < argc) {
            watched_path = argv[++i];
        } else {
            parse_rule(argv[i]);
        }
    }
    if (write_fds.n == 0 && !write_fds.all)
        write_fds.n = 1, write_fds.v[0] = 1;
    if (i + 1 >= argc)
        die("usage: inject [--log FILE] [--path PATH] RULE... -- PROGRAM [ARG...]");
    fflush(NULL);
    pid_t pid = fork();
    if (pid == -1)
        die("fork: %s", strerror(errno));
    if (pid == 0) { /* the tracee: stops so that the options are set before it runs the program */
        if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) == -1 || raise(SIGSTOP) != 0)
            _exit(125);
        execvp(argv[i + 1], argv + i + 1);
        fprintf(stderr, "inject: cannot run %s: %s\n", argv[i + 1], strerror(errno));
        _exit(127);
    }
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        die("the program did not stop for tracing");
    if (ptrace(PTRACE_SETOPTIONS, pid, NULL,
               (void *)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC)) == -1)
        die("PTRACE_SETOPTIONS: %s", strerror(errno));
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, NULL, (void *)(long)sig) == -1)
            die("PTRACE_SYSCALL: %s", strerror(errno));
        sig = 0;
        while (waitpid(pid, &status, 0) == -1)
            if (errno != EINTR)
                die("waitpid: %s", strerror(errno));
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            struct syscall_info info;
            if (ptrace(GET_SYSCALL_INFO, pid, (void *)sizeof info, &info) <= 0)
                die("PTRACE_GET_SYSCALL_INFO: %s (Linux 5.3 or later is needed)", strerror(errno));
            if (!started || info.arch != NATIVE_ARCH)
                continue; /* inject's own child before the exec, or a compat-mode call */
            if (info.op == INFO_ENTRY)
                on_entry(pid, info.u.entry.nr, info.u.entry.args);
            else if (info.op == INFO_EXIT)
                on_exit_stop(pid, info.u.exit.rval);
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            started = 1;
        } else {
            sig = WSTOPSIG(status); /* a signal for the program: pass it on */
        }
    }
}
