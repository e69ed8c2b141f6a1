/*
 * Turns a failure during start into a line on stderr and a fixed exit status. The message handler
 * ends the process on a fatal message only while s_starting is true and passes other messages to
 * the handler it replaced.
 */
#include "host/StartFailure.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace qv::app {
namespace {

std::atomic<bool> s_starting{true};
QtMessageHandler s_previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && s_starting.load())
        failStart(message.toLocal8Bit().constData());
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

void installStartFailureHandler()
{
    s_previousHandler = qInstallMessageHandler(handleMessage);
}

void startupCompleted()
{
    s_starting.store(false);
}

void failStart(const char* description)
{
    std::fprintf(stderr, "Quorvel failed to start: %s\n", description);
    std::fflush(stderr);
    // _Exit runs no destructors or atexit handlers and need not flush streams, hence the explicit
    // flush above.
    std::_Exit(kStartFailureExitStatus);
}

} // namespace qv::app
