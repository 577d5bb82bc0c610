/*
 * Runs one child process on Windows. spawn builds the command line and an environment block, makes
 * three pipes, and starts the child suspended. The child is placed in a kill-on-close job before
 * it runs, so whatever it starts stays inside the job. Four threads then share state under m_mutex
 * and wake one another through m_changed. The writer feeds queued stdin chunks, two readers decode
 * stdout and stderr, and the supervisor waits for the child's exit or a terminate request. On exit
 * the supervisor kills the job, sets m_exited, and joins the other threads. Only then does it set
 * m_finished and report terminated, so that event always comes after all output.
 */
#include "platform/win32/win32_child_process.hpp"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <map>
#include <optional>

#include "common/utf8.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/utf16.hpp"

namespace zenlark {

namespace {

// Upper-casing gives environment names a case-blind key.
std::wstring upper(std::wstring_view text) {
    std::wstring result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return result;
}

// The host's environment with `extra` laid over it, as the block CreateProcessW
// takes: "NAME=value" entries, each ending in a NUL, and one more NUL. Names
// compare without case, as Windows compares them.
std::wstring environment_block(const std::map<std::string, std::string>& extra) {
    // Because entries are keyed by name, a later entry replaces an earlier one with the same name.
    // The block comes out ordered by upper-cased name.
    std::map<std::wstring, std::wstring> entries; // upper-cased name -> entry
    if (wchar_t* inherited = GetEnvironmentStringsW()) {
        for (wchar_t const* entry = inherited; *entry; entry += wcslen(entry) + 1) {
            std::wstring_view const text(entry);
            // Entries such as "=C:=C:\\work" (a drive's folder) start with '='.
            auto const name_end = text.find(L'=', 1);
            entries[upper(text.substr(0, name_end))] = std::wstring(text);
        }
        FreeEnvironmentStringsW(inherited);
    }
    for (auto const& [name, value] : extra) {
        auto const wide_name = to_utf16(name);
        // An extra "path" replaces an inherited "Path", since both are keyed "PATH"; the entry
        // keeps the caller's spelling.
        entries[upper(wide_name)] = wide_name + L'=' + to_utf16(value);
    }
    std::wstring block;
    for (auto const& [name, entry] : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    // The final NUL ends the block after the last entry's own NUL.
    block.push_back(L'\0');
    return block;
}

struct PipeEnds {
    UniqueHandle child, parent;
};

// The child's end is inheritable, the host's is not.
std::optional<PipeEnds> make_pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0))
        return std::nullopt;
    // child_reads picks the child's end: the read end for stdin, the write end for stdout and
    // stderr.
    PipeEnds ends{UniqueHandle(child_reads ? read_end : write_end),
                  UniqueHandle(child_reads ? write_end : read_end)};
    // The host's end stays out of the child. A child holding its own stdin's write end would never
    // see end of input.
    SetHandleInformation(ends.parent.get(), HANDLE_FLAG_INHERIT, 0);
    return ends;
}

// When the last handle to this job closes, even when the host dies, every process in the job is
// killed.
UniqueHandle make_kill_on_close_job() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // A job without the limit would not kill on close, so it is dropped and spawn reports a
    // failure.
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits))
        job.reset();
    return job;
}

// Only the three pipe ends are inherited, not every inheritable handle the host
// holds at that moment (another spawn's pipes, on another thread).
class InheritedHandles {
  public:
    // The first call only reports the size the list needs; the list is then built in m_storage.
    explicit InheritedHandles(std::initializer_list<HANDLE> handles) : m_handles(handles) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        auto* list = attributes();
        // This is true only if the list was built and the handle list attached. The list points
        // into m_handles, which therefore lives as long as the list does.
        m_ready =
            InitializeProcThreadAttributeList(list, 1, 0, &size) &&
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                      m_handles.size() * sizeof(HANDLE), nullptr, nullptr);
    }
    ~InheritedHandles() {
        if (!m_storage.empty())
            DeleteProcThreadAttributeList(attributes());
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    bool ready() const { return m_ready; }
    LPPROC_THREAD_ATTRIBUTE_LIST attributes() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
    }

  private:
    std::vector<HANDLE> m_handles;
    std::vector<char> m_storage;
    bool m_ready = false;
};

// GetLastError is read at once, so this must run before any other Win32 call.
Error failure(const std::string& what) {
    return Error{what + ": " + win32_error_text(GetLastError())};
}

} // namespace

Result<std::unique_ptr<Win32ChildProcess>> Win32ChildProcess::spawn(const SpawnRequest& request,
                                                                    ChildEvents events) {
    std::vector<std::wstring> args;
    for (auto const& argument : request.args)
        args.push_back(to_utf16(argument));
    // With no application name, CreateProcessW looks up the line's first token as the program.
    std::wstring line = command_line(to_utf16(request.program), args);
    std::wstring environment = environment_block(request.env);
    std::wstring const cwd = to_utf16(request.cwd);

    auto input = make_pipe(true);
    auto output = make_pipe(false);
    auto errors = make_pipe(false);
    // Pipes already made are closed by their handles on this early return.
    if (!input || !output || !errors)
        return failure("cannot create pipes");
    UniqueHandle job = make_kill_on_close_job();
    if (!job)
        return failure("cannot create a job object");

    // This object must outlive CreateProcessW, because startup.lpAttributeList points into it.
    InheritedHandles inherited{input->child.get(), output->child.get(), errors->child.get()};
    if (!inherited.ready())
        return failure("cannot limit the inherited handles");
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input->child.get();
    startup.StartupInfo.hStdOutput = output->child.get();
    startup.StartupInfo.hStdError = errors->child.get();
    startup.lpAttributeList = inherited.attributes();

    // Suspended until it is in the job, so nothing it starts can escape it.
    PROCESS_INFORMATION started{};
    DWORD const flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                        EXTENDED_STARTUPINFO_PRESENT;
    // Inheritance must be switched on for the handle list to apply; the list then narrows it to
    // the three child ends.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                        cwd.empty() ? nullptr : cwd.c_str(), &startup.StartupInfo, &started))
        return failure("cannot start " + request.program);
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    // If the job assignment fails, the still-suspended child is ended before it runs a single
    // instruction; the job and pipes close on return.
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        auto error = failure("cannot place " + request.program + " in a job object");
        TerminateProcess(process.get(), 1);
        return error;
    }
    ResumeThread(thread.get());

    ProcessId const pid = started.dwProcessId;
    // Only the host's pipe ends move on; the child ends close when spawn returns. Otherwise the
    // host would hold a write end and the readers would never see the broken pipe.
    Handles handles{std::move(process), std::move(job), std::move(input->parent),
                    std::move(output->parent), std::move(errors->parent)};
    return std::unique_ptr<Win32ChildProcess>(
        new Win32ChildProcess(pid, std::move(handles), std::move(events), request.pacing));
}

// m_wake is an auto-reset event that wakes the supervisor. The threads start only after every
// member is initialised.
Win32ChildProcess::Win32ChildProcess(ProcessId pid, Handles handles, ChildEvents events,
                                     OutputPacing pacing)
    : m_pid(pid), m_handles(std::move(handles)),
      m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_events(std::move(events)),
      m_pacing(pacing) {
    m_writer = std::thread([this] { feed_input(); });
    m_out_reader =
        std::thread([this] { read_output(m_handles.output.get(), m_events.stdout_text); });
    m_err_reader =
        std::thread([this] { read_output(m_handles.errors.get(), m_events.stderr_text); });
    m_supervisor = std::thread([this] { supervise(); });
}

// A zero grace kills at once. The supervisor joins the other three threads, so all four have ended
// before any member is destroyed.
Win32ChildProcess::~Win32ChildProcess() {
    if (!finished())
        terminate(0);
    if (m_supervisor.joinable())
        m_supervisor.join();
}

bool Win32ChildProcess::finished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

// Writing only queues the bytes; the writer thread does the blocking pipe writes.
Result<> Win32ChildProcess::write(std::string bytes) {
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return Error{"the child process has ended"};
        if (m_input_closed || m_input_closing)
            return Error{"the child's standard input is closed"};
        m_input.push_back(std::move(bytes));
    }
    m_changed.notify_all();
    return success();
}

// Bytes already queued are still written; the writer closes stdin once the queue is empty.
void Win32ChildProcess::close_input() {
    {
        std::lock_guard lock(m_mutex);
        m_input_closing = true;
    }
    m_changed.notify_all();
}

// This never waits on the pipes, so a child flooding its output or blocking its stdin cannot delay
// the kill.
void Win32ChildProcess::terminate(int grace_ms) {
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_input_closing = true;
        m_input.clear();
        // A negative grace counts as 0. The supervisor reads this value once only, so a later call
        // with a shorter grace does not bring the kill forward.
        m_kill_after_ms = std::max(grace_ms, 0);
    }
    m_changed.notify_all();
    // The event wakes the supervisor from its wait so it can set the deadline.
    SetEvent(m_wake.get());
}

// Readers are woken only when the count drops below the limit. For example, with a limit of
// 1,048,576, a count of 1,048,600 minus 100 taken leaves 1,048,500 and wakes them. Over-reported
// bytes stop the count at 0.
void Win32ChildProcess::output_taken(std::size_t bytes) {
    bool room_opened = false;
    {
        std::lock_guard lock(m_mutex);
        bool const was_full = m_in_flight >= output_in_flight_limit;
        m_in_flight -= std::min(bytes, m_in_flight);
        room_opened = was_full && m_in_flight < output_in_flight_limit;
    }
    if (room_opened)
        m_changed.notify_all();
}

// The count rises before the sink runs, so a sink that reports taken bytes right away keeps the
// total balanced.
void Win32ChildProcess::emit(const std::function<void(std::string)>& sink, std::string text) {
    if (!sink || text.empty())
        return;
    if (m_pacing == OutputPacing::UntilTaken) {
        std::lock_guard lock(m_mutex);
        m_in_flight += text.size();
    }
    // m_events_mutex serialises the callbacks, which come from three different threads.
    std::lock_guard lock(m_events_mutex);
    sink(std::move(text));
}

void Win32ChildProcess::feed_input() {
    HANDLE const pipe = m_handles.input.get();
    for (;;) {
        std::string chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock,
                           [this] { return !m_input.empty() || m_input_closing || m_exited; });
            // After close_input, a non-empty queue is still drained; the loop stops on an empty
            // queue or once the child has exited.
            if (m_exited || m_input.empty())
                break;
            chunk = std::move(m_input.front());
            m_input.pop_front();
        }
        for (std::size_t offset = 0; offset < chunk.size();) {
            DWORD written = 0;
            // Each WriteFile writes at most 1 MiB. A write blocked on a full pipe fails once the
            // supervisor kills the job, which frees this thread.
            auto const size =
                static_cast<DWORD>(std::min<std::size_t>(chunk.size() - offset, 1 << 20));
            if (!WriteFile(pipe, chunk.data() + offset, size, &written, nullptr)) {
                std::string const reason = win32_error_text(GetLastError());
                bool exited = false;
                {
                    std::lock_guard lock(m_mutex);
                    m_input.clear();
                    m_input_closed = true;
                    exited = m_exited;
                }
                // Once the child has exited, a failed write is expected and is not reported.
                if (!exited && m_events.error) {
                    std::lock_guard lock(m_events_mutex);
                    m_events.error("cannot write to the child's standard input: " + reason);
                }
                m_handles.input.reset();
                return;
            }
            offset += written;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_input.clear();
        m_input_closed = true;
    }
    m_handles.input.reset(); // the child sees end of input
}

// The decoder holds an incomplete UTF-8 sequence between reads. A 3-byte character split 2+1
// across reads comes out whole on the second read.
void Win32ChildProcess::read_output(HANDLE pipe, const std::function<void(std::string)>& sink) {
    Utf8StreamDecoder decoder;
    char buffer[65536];
    for (;;) {
        // Under pacing, reading waits while the in-flight count is at the limit. m_exited lifts
        // the wait so the pipe is drained to its end.
        if (m_pacing == OutputPacing::UntilTaken) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock,
                           [this] { return m_exited || m_in_flight < output_in_flight_limit; });
        }
        DWORD got = 0;
        // Fails with ERROR_BROKEN_PIPE once every process holding the write end has ended.
        if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0)
            break;
        emit(sink, decoder.decode(std::string_view(buffer, got)));
    }
    // finish hands on whatever bytes the decoder still holds once the pipe has ended.
    emit(sink, decoder.finish());
}

void Win32ChildProcess::supervise() {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> kill_at;
    bool killed = false;
    HANDLE const waits[] = {m_handles.process.get(), m_wake.get()};
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            // The deadline is fixed when the supervisor first sees a terminate request and is
            // never moved later.
            if (m_kill_after_ms >= 0 && !kill_at)
                kill_at = Clock::now() + std::chrono::milliseconds(m_kill_after_ms);
        }
        DWORD timeout = INFINITE;
        if (kill_at && !killed) {
            auto const left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*kill_at - Clock::now());
            // A deadline that has already passed gives a zero wait, so the kill happens on this
            // pass.
            timeout = static_cast<DWORD>(std::max<std::int64_t>(0, left.count()));
        }
        // Index 0 means the child exited. Index 1 is a wake, which loops back to pick up a new
        // deadline. A timeout falls through to the kill.
        DWORD const woke = WaitForMultipleObjects(2, waits, FALSE, timeout);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED)
            break;
        // After the kill, the loop keeps waiting for the process handle to signal that the child
        // has ended.
        if (kill_at && !killed && Clock::now() >= *kill_at) {
            TerminateJobObject(m_handles.job.get(), 1);
            killed = true;
        }
    }
    // Whatever the child started and left running goes with it, which also
    // closes the last write ends of the output pipes.
    TerminateJobObject(m_handles.job.get(), 1);
    DWORD exit_code = 0;
    // If the exit code cannot be read, it is reported as unknown. The signal is always empty on
    // Windows.
    bool const known = GetExitCodeProcess(m_handles.process.get(), &exit_code);
    {
        std::lock_guard lock(m_mutex);
        // m_exited releases the writer and any paced reader before the joins below.
        m_exited = true;
    }
    m_changed.notify_all();
    // The readers end once the job's processes are gone and the last write ends have closed.
    m_out_reader.join();
    m_err_reader.join();
    m_writer.join();
    {
        std::lock_guard lock(m_mutex);
        // m_finished is set only after every thread has joined, so write fails from now on and the
        // destructor will not terminate again.
        m_finished = true;
        m_input.clear();
    }
    // terminated is always the last event, sent after all the output.
    if (m_events.terminated) {
        std::lock_guard lock(m_events_mutex);
        m_events.terminated(known ? std::optional<int>(static_cast<int>(exit_code)) : std::nullopt,
                            std::nullopt);
    }
}

} // namespace zenlark
