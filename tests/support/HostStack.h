#pragma once

// Runs a piece of a test on a thread with the stack of the host's
// user-interface thread (1 MiB), so that a reader that recursed over deep
// input overflows here as it would in the host, instead of passing on the
// main thread's 8 MiB. The work's result (or its exception) is handed back to
// the calling thread, where the test checks it: the QTest macros belong to the
// test's own thread.

#include <QThread>
#include <exception>
#include <memory>
#include <optional>

constexpr uint kHostStackBytes = 1024 * 1024;

template<typename Work>
auto RunOnHostStack(Work work)
{
    std::optional<decltype(work())> result;
    std::exception_ptr error;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
    }));
    thread->setStackSize(kHostStackBytes);
    thread->start();
    thread->wait();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
