#include "app/interrupt_canceller.h"

#include "odbc/odbc_call_in_flight.h"

#include <cerrno>
#include <chrono>
#include <semaphore.h>

namespace kx {
namespace {

// How long a statement running when the signal came may take to end by itself.
constexpr int kGraceMs = 250;

sem_t interruptSemaphore;
std::atomic<bool> semaphoreReady{false};

void InitSemaphore() {
    static const bool initialised = [] {
        sem_init(&interruptSemaphore, 0, 0);
        semaphoreReady = true;
        return true;
    }();
    (void)initialised;
}

} // namespace

TKxInterruptCanceller::TKxInterruptCanceller() {
    InitSemaphore();
    // An interrupt left over from an earlier run is not this run's.
    while (sem_trywait(&interruptSemaphore) == 0) {
    }
    m_thread = std::thread([this] { Work(); });
}

TKxInterruptCanceller::~TKxInterruptCanceller() {
    m_end = true;
    sem_post(&interruptSemaphore);
    m_thread.join();
}

void TKxInterruptCanceller::Interrupt() {
    if (semaphoreReady)
        sem_post(&interruptSemaphore);
}

void TKxInterruptCanceller::Work() {
    for (;;) {
        while (sem_wait(&interruptSemaphore) != 0 && errno == EINTR) {
        }
        if (m_end)
            return;
        // The run stops before its next statement anyway; a statement about to end is let
        // end. A cancel that reaches the driver just as a statement completes can fail a
        // statement the database has already committed ("Function sequence error"), and
        // its log line would then say it failed. Only what is still running after a moment
        // is cancelled.
        for (int waited = 0; waited < kGraceMs && !m_end; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_end)
            return;
        KxCancelStatementInFlight();
    }
}

} // namespace kx
