/*
 * Handles process-wide start-up on POSIX. Broken pipes are ignored, a job can run on a thread with
 * an 8 MiB stack whose exception comes back as text, and a restart execs the running program's own
 * file.
 */
#include "platform/startup.hpp"

#include <csignal>
#include <exception>
#include <pthread.h>
#include <unistd.h>

namespace zenlark {

void ignore_broken_pipes() {
    // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

struct LargeStackJob {
    const std::function<void()>* work;
    std::string* failure;
};

void* run_job(void* argument) {
    // The job lives on the caller's stack; this is sound because run_on_large_stack joins the
    // thread before it returns.
    auto* job = static_cast<LargeStackJob*>(argument);
    try {
        (*job->work)();
    } catch (const std::exception& error) {
        *job->failure = error.what();
    } catch (...) {
        *job->failure = "unknown failure";
    }
    return nullptr;
}

} // namespace

bool run_on_large_stack(const std::function<void()>& work, std::string& failure) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    LargeStackJob job{&work, &failure};
    pthread_t thread;
    int const created = pthread_create(&thread, &attributes, run_job, &job);
    // The attributes matter only while the thread is being created, so they are released whatever
    // pthread_create returned.
    pthread_attr_destroy(&attributes);
    if (created != 0)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

void restart_self(const std::vector<std::string>& arguments) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> pointers;
    pointers.reserve(copies.size() + 1);
    for (auto& argument : copies)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // /proc/self/exe names the running file even if it was started under another name;
    // arguments[0] becomes argv[0]. execv returns only on failure.
    execv("/proc/self/exe", pointers.data());
}

} // namespace zenlark
