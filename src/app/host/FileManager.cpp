/*
 * Makes the path absolute and tries to show the file selected through the platform's own
 * interface. When that interface is not available, control falls through to the last statement,
 * which opens just the containing folder.
 */
#include "host/FileManager.h"

#include "platform/QtConversions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#ifdef Q_OS_WIN
#include <QDir>

#include <shlobj.h>
#else
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif

namespace qv::app {

void showInFileManager(const std::filesystem::path& file)
{
    const QString absolute = QFileInfo(pathToQString(file)).absoluteFilePath();
#ifdef Q_OS_WIN
    // Selecting through the shell API needs no command line, so nothing can be misquoted and no
    // other explorer.exe on the search path can be started.
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(absolute).utf16()))) {
        // With a count of 0 and no child array, the shell takes the item itself as the one to
        // select and opens its parent folder.
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        // ILCreateFromPathW hands ownership of the item list to the caller.
        ILFree(item);
        return;
    }
#else
    auto bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(service).value()) {
        auto call = QDBusMessage::createMethodCall(service,
                                                   QStringLiteral("/org/freedesktop/FileManager1"),
                                                   service,
                                                   QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
        bus.asyncCall(call);
        return;
    }
#endif
    // For /home/u/a.csv this opens /home/u.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
}

} // namespace qv::app
