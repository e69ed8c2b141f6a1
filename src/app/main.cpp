/*
 * Starts the desktop program. The failure handler goes in before QApplication, whose constructor
 * can already raise a fatal Qt message, and is disarmed once start() returns.
 */
#include "QuorvelApplication.h"
#include "host/StartFailure.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[])
{
    qv::app::installStartFailureHandler();
    try {
        QApplication application(argc, argv);
        qv::app::QuorvelApplication quorvel(application.arguments());
        quorvel.start();
        qv::app::startupCompleted();
        return application.exec();
    } catch (const std::exception& error) {
        qv::app::failStart(error.what());
    }
}
