// Ctrl+C and a polite kill reach the event loop once, and leave the default
// handlers behind them, so that a second signal still ends the program.
#include "seqstudio/support/app_test_support.h"

#include "base/termination_requests.h"

#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

bool hasDefaultHandler(int signalNumber)
{
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST(TerminationRequests, TheFirstSignalReachesTheEventLoopAndTheDefaultsComeBack)
{
    apptest::app();
    {
        TerminationRequests requests;
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            EXPECT_FALSE(hasDefaultHandler(s)) << s;
        QList<int> received;
        QObject::connect(&requests, &TerminationRequests::requested, [&](int s) { received << s; });
        // Two before the loop runs: one close is asked for, not two.
        ::raise(SIGTERM);
        ::raise(SIGINT);
        QElapsedTimer t;
        t.start();
        while (received.isEmpty() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        EXPECT_EQ(received, QList<int>{SIGTERM});
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            EXPECT_TRUE(hasDefaultHandler(s)) << s;
    }
    {
        // Gone without a signal: the defaults are back as well.
        TerminationRequests requests;
    }
    EXPECT_TRUE(hasDefaultHandler(SIGHUP));
}

} // namespace
