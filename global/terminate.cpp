// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/terminate.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace global {

namespace {

// The two ends of one socket pair: the handler writes into [0] and the event loop reads [1]. They
// stay -1 until set up.
int s_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one write.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
}

} // namespace

void quitOnTerminateSignals()
{
    // A second call returns here. If socketpair fails, no handler is installed and the signals
    // keep their default action.
    if (s_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        // Reading the byte keeps the notifier from firing again for it.
        [[maybe_unused]] const ssize_t got = ::read(s_pipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets a blocking call that a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace global
