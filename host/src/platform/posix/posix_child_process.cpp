/*
 * Starts a child with fork and execvpe over four close-on-exec pipes: stdin, stdout, stderr, and a
 * report pipe through which the child sends errno if chdir or exec fails. Each child then has one
 * reader thread that polls its output pipes, its stdin, a pidfd and an eventfd. The public calls
 * only change state under m_mutex and signal the eventfd, and the reader thread acts on that state
 * on its next pass. The thread decodes output as UTF-8, holds reading back under UntilTaken
 * pacing, sends SIGTERM and later SIGKILL to the group, reaps the child, drains the pipes and
 * reports the exit last.
 */
#include "platform/posix/posix_child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/utf8.hpp"

extern char** environ;

namespace zenlark {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

void close_fd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Entries whose name is overridden are dropped and the overrides are appended at the end. For
// example, PATH=/bin in environ with extra {PATH: /opt} gives a single PATH=/opt. An entry without
// '=' uses its whole text as the name.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view const text(*entry);
        auto const name = text.substr(0, text.find('='));
        if (!extra.contains(std::string(name)))
            entries.emplace_back(text);
    }
    for (auto const& [name, value] : extra)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into the strings' buffers, so the strings must stay alive and unchanged until
// exec; the final nullptr ends the array as exec requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Between fork and exec in a multi-threaded parent: async-signal-safe calls only.
[[noreturn]] void exec_child(pid_t parent, Pipe in, Pipe out, Pipe err, int report, char** argv,
                             char** envp, const char* cwd) {
    // Gives the child its own group, so that kill(-pid) reaches it and anything it starts.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127); // the host died before the line above took effect
    // The pipe originals are close-on-exec, but the dup2 copies on 0, 1 and 2 are not, so only
    // these survive the exec.
    dup2(in.read, 0);
    dup2(out.write, 1);
    dup2(err.write, 2);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            signal(sig, SIG_DFL); // the host ignores SIGPIPE; children must not inherit that
    }
    // Marks every descriptor from 3 up close-on-exec instead of closing it. The report pipe
    // therefore stays open until a successful exec closes it, which the parent sees as EOF.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (cwd && chdir(cwd) != 0) {
        int const failure = errno;
        (void)!::write(report, &failure, sizeof failure);
        _exit(127);
    }
    // Returns only on failure; errno then goes to the parent over the report pipe.
    execvpe(argv[0], argv, envp);
    int const failure = errno;
    (void)!::write(report, &failure, sizeof failure);
    _exit(127);
}

} // namespace

Result<std::unique_ptr<PosixChildProcess>>
PosixChildProcess::spawn(const SpawnRequest& request, ChildEvents events, ProcessGuard* guard) {
    // argv[0] is the program itself, followed by the request's arguments.
    std::vector<std::string> argv_strings{request.program};
    argv_strings.insert(argv_strings.end(), request.args.begin(), request.args.end());
    std::vector<std::string> env_strings = merged_environment(request.env);
    auto argv = pointers(argv_strings);
    auto envp = pointers(env_strings);

    Pipe in, out, err, report;
    auto open_pipe = [](Pipe& pipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        pipe = {ends[0], ends[1]};
        return true;
    };
    auto close_all = [&] {
        for (Pipe* pipe : {&in, &out, &err, &report}) {
            close_fd(pipe->read);
            close_fd(pipe->write);
        }
    };
    // Pipes that were never opened still hold -1, and close_fd skips those.
    if (!open_pipe(in) || !open_pipe(out) || !open_pipe(err) || !open_pipe(report)) {
        close_all();
        return Error{std::string("cannot create pipes: ") + std::strerror(errno)};
    }

    pid_t const parent = getpid();
    pid_t const pid = fork();
    if (pid == 0)
        exec_child(parent, in, out, err, report.write, argv.data(), envp.data(),
                   request.cwd.empty() ? nullptr : request.cwd.c_str());
    if (pid < 0) {
        close_all();
        return Error{std::string("cannot start ") + request.program + ": " + std::strerror(errno)};
    }
    setpgid(pid, pid); // also here, so the group exists before anyone signals it
    if (guard)
        guard->watch(pid);
    // The parent's copy of report.write must be closed, or the read below would never see EOF
    // after a successful exec.
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    close_fd(report.write);

    int failure = 0;
    ssize_t got;
    // Blocks until exec succeeds (EOF, got == 0) or the child writes its errno (got > 0); EINTR
    // retries.
    while ((got = read(report.read, &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close_fd(report.read);
    if (got > 0) {
        // The failed child has already called _exit; it is reaped here so that no zombie is left.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        if (guard)
            guard->forget(pid);
        close_fd(in.write);
        close_fd(out.read);
        close_fd(err.read);
        return Error{"cannot start " + request.program + ": " + std::strerror(failure)};
    }

    // Non-blocking, so reads and writes in the reader thread return EAGAIN instead of stalling it.
    for (int fd : {in.write, out.read, err.read})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The result is -1 where pidfd_open is unavailable; run then treats the end of both output
    // streams as the exit.
    int const pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return std::unique_ptr<PosixChildProcess>(new PosixChildProcess(
        pid, pidfd, in.write, out.read, err.read, std::move(events), request.pacing, guard));
}

PosixChildProcess::PosixChildProcess(pid_t pid, int pidfd, int in, int out, int err,
                                     ChildEvents events, OutputPacing pacing, ProcessGuard* guard)
    : m_pid(pid), m_pidfd(pidfd), m_stdout(out), m_stderr(err),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_events(std::move(events)), m_pacing(pacing),
      m_guard(guard), m_stdin(in) {
    // Started last, once every member is initialised, because the thread reads them immediately.
    m_reader = std::thread([this] { run(); });
}

PosixChildProcess::~PosixChildProcess() {
    // terminate(0) sets a kill deadline of now, so SIGTERM and SIGKILL follow each other on the
    // thread's next pass and the join below cannot wait on a live child.
    if (!finished())
        terminate(0);
    if (m_reader.joinable())
        m_reader.join();
    // The descriptors are closed only after the join, because the reader thread uses them until it
    // ends.
    close_fd(m_pidfd);
    close_fd(m_stdout);
    close_fd(m_stderr);
    close_fd(m_wake);
    close_fd(m_stdin);
}

bool PosixChildProcess::finished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

// Adds 1 to the eventfd counter, which makes the reader's poll return.
void PosixChildProcess::wake() {
    std::uint64_t const one = 1;
    (void)!::write(m_wake, &one, sizeof one);
}

Result<> PosixChildProcess::write(std::string bytes) {
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return Error{"the child process has ended"};
        if (m_stdin < 0 || m_close_input)
            return Error{"the child's standard input is closed"};
        // Only queued here; the reader thread writes the bytes once stdin is writable.
        m_input.push_back(std::move(bytes));
    }
    wake();
    return success();
}

void PosixChildProcess::close_input() {
    {
        std::lock_guard lock(m_mutex);
        // Stdin is actually closed by the reader once the queue has drained.
        m_close_input = true;
    }
    wake();
}

void PosixChildProcess::terminate(int grace_ms) {
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_close_input = true;
        m_input.clear();
        // Any value of 0 or more makes the reader signal on its next pass. The deadline is
        // computed once, so a later call does not move it.
        m_kill_after_ms = grace_ms;
    }
    wake();
}

void PosixChildProcess::output_taken(std::size_t bytes) {
    bool room_opened = false;
    {
        std::lock_guard lock(m_mutex);
        // A wake is sent only when the count drops from at or above the limit to below it, since
        // reading stops only at the limit. For example, at limit + 100 in flight, taking 200
        // leaves limit − 100, which resumes reading.
        bool const was_full = m_in_flight >= output_in_flight_limit;
        m_in_flight -= std::min(bytes, m_in_flight);
        room_opened = was_full && m_in_flight < output_in_flight_limit;
    }
    if (room_opened)
        wake();
}

void PosixChildProcess::run() {
    using Clock = std::chrono::steady_clock;
    Utf8StreamDecoder out_decoder, err_decoder;
    Clock::time_point kill_at{};
    bool kill_pending = false;
    bool signalled = false;

    // Bytes are counted before the sink gets them, so the count includes text that has not been
    // acknowledged yet. Empty text, such as a decoder still holding a partial UTF-8 sequence, is
    // skipped.
    auto emit = [this](const std::function<void(std::string)>& sink, std::string text) {
        if (!sink || text.empty())
            return;
        if (m_pacing == OutputPacing::UntilTaken) {
            std::lock_guard lock(m_mutex);
            m_in_flight += text.size();
        }
        sink(std::move(text));
    };
    // One read of what is there, so that a child writing without pause cannot keep
    // this loop from its other duties (stdin, terminate, pacing); false once the
    // stream has ended.
    auto pump = [&](int& fd, Utf8StreamDecoder& decoder,
                    const std::function<void(std::string)>& sink) {
        char buffer[65536];
        for (;;) {
            ssize_t const n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                emit(sink, decoder.decode(std::string_view(buffer, static_cast<std::size_t>(n))));
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return true;
            // EOF or a hard error flushes the decoder's remainder, closes the descriptor, and
            // leaves the variable at -1.
            emit(sink, decoder.finish());
            close_fd(fd);
            return false;
        }
    };
    // Repeats single reads until FIONREAD reports nothing pending or the stream ends; this is used
    // after reaping, when no further wakes will come.
    auto pump_all = [&](int& fd, Utf8StreamDecoder& decoder,
                        const std::function<void(std::string)>& sink) {
        while (fd >= 0 && pump(fd, decoder, sink)) {
            int available = 0;
            if (ioctl(fd, FIONREAD, &available) != 0 || available == 0)
                return;
        }
    };

    for (;;) {
        bool want_write = false;
        bool reading = true;
        {
            std::lock_guard lock(m_mutex);
            // Under UntilTaken pacing the output pipes drop out of the poll at the limit, so a
            // fast child blocks on a full pipe instead of growing memory here.
            reading = m_pacing == OutputPacing::Unbounded || m_in_flight < output_in_flight_limit;
            if (m_close_input && m_stdin >= 0 && m_input.empty())
                close_fd(m_stdin); // closing stdin first lets a well-behaved server leave
            want_write = m_stdin >= 0 && !m_input.empty();
            // The first pass after terminate sends SIGTERM to the whole group and starts the grace
            // timer.
            if (m_kill_after_ms >= 0 && !signalled) {
                kill(-m_pid, SIGTERM);
                signalled = true;
                kill_at = Clock::now() + std::chrono::milliseconds(m_kill_after_ms);
                kill_pending = true;
            }
        }
        // Up to five entries: stdout, stderr, stdin, pidfd, and the wake eventfd, which is always
        // present.
        pollfd fds[5];
        nfds_t count = 0;
        int out_index = -1, err_index = -1, in_index = -1, pid_index = -1;
        if (m_stdout >= 0 && reading) {
            out_index = static_cast<int>(count);
            fds[count++] = {m_stdout, POLLIN, 0};
        }
        if (m_stderr >= 0 && reading) {
            err_index = static_cast<int>(count);
            fds[count++] = {m_stderr, POLLIN, 0};
        }
        if (want_write) {
            in_index = static_cast<int>(count);
            fds[count++] = {m_stdin, POLLOUT, 0};
        }
        if (m_pidfd >= 0) {
            pid_index = static_cast<int>(count);
            fds[count++] = {m_pidfd, POLLIN, 0};
        }
        fds[count++] = {m_wake, POLLIN, 0};

        // Waits indefinitely unless a kill is pending, and then at most until the deadline,
        // clamped to 0 once it has passed. For example, with a 2000 ms grace and 500 ms gone, the
        // timeout is 1500.
        int timeout = -1;
        if (kill_pending) {
            auto const left =
                std::chrono::duration_cast<std::chrono::milliseconds>(kill_at - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        if (m_pidfd < 0 && m_stdout < 0 && m_stderr < 0)
            break; // without a pidfd, the end of both streams stands for the exit
        int const ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        // Checked after every poll, whatever woke it, so SIGKILL follows even while other
        // descriptors are busy.
        if (kill_pending && Clock::now() >= kill_at) {
            kill(-m_pid, SIGKILL);
            kill_pending = false;
        }
        if (ready <= 0)
            continue;

        std::uint64_t drained;
        (void)!read(m_wake, &drained, sizeof drained);
        // revents also covers POLLHUP and POLLERR, which makes pump read the EOF and close the
        // stream.
        if (out_index >= 0 && fds[out_index].revents)
            pump(m_stdout, out_decoder, m_events.stdout_text);
        if (err_index >= 0 && fds[err_index].revents)
            pump(m_stderr, err_decoder, m_events.stderr_text);
        if (in_index >= 0 && fds[in_index].revents) {
            std::lock_guard lock(m_mutex);
            // A partial write erases only the bytes that were written, so the rest is sent first
            // on a later pass.
            while (!m_input.empty() && m_stdin >= 0) {
                auto& front = m_input.front();
                ssize_t const n = ::write(m_stdin, front.data(), front.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && errno == EAGAIN)
                    break;
                // Any other error, such as EPIPE after the child closed its stdin, drops the queue
                // and closes stdin, so later write calls fail with "closed".
                if (n < 0) {
                    std::string const reason = std::strerror(errno);
                    m_input.clear();
                    close_fd(m_stdin);
                    if (m_events.error)
                        m_events.error("cannot write to the child's standard input: " + reason);
                    break;
                }
                front.erase(0, static_cast<std::size_t>(n));
                if (front.empty())
                    m_input.pop_front();
            }
        }
        // A readable pidfd means the child has exited.
        if (pid_index >= 0 && fds[pid_index].revents)
            break;
    }

    // Not yet reaped, so the group id cannot have been reused: end any stragglers.
    kill(-m_pid, SIGKILL);
    int status = 0;
    // Blocks until the child exits; the group SIGKILL above ensures this also ends when the loop
    // left without a pidfd or because poll failed.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Removed from the guard only after reaping, so the guard never kills a group id that could
    // have been reused.
    if (m_guard)
        m_guard->forget(m_pid);
    // Output written just before the exit is still in the pipes (a pipe's worth at most).
    pump_all(m_stdout, out_decoder, m_events.stdout_text);
    pump_all(m_stderr, err_decoder, m_events.stderr_text);
    emit(m_events.stdout_text, out_decoder.finish());
    emit(m_events.stderr_text, err_decoder.finish());
    {
        std::lock_guard lock(m_mutex);
        // Set only after all output has been emitted, so once finished() is true the only callback
        // still to come is terminated.
        m_finished = true;
        m_input.clear();
        close_fd(m_stdin);
    }
    std::optional<int> code, signal;
    // Exactly one of code or signal is set for a normal exit or a kill; a status that is neither
    // leaves both empty.
    if (WIFEXITED(status))
        code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        signal = WTERMSIG(status);
    if (m_events.terminated)
        m_events.terminated(code, signal);
}

} // namespace zenlark
