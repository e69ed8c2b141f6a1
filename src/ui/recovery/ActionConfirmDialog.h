#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>

namespace qv::ui {
class ActionButton;
}

namespace qv::ui::recovery {

class RecoveryAlert;

// Asks before a recovery action that changes what the night records. It remembers the revision
// it was opened on: once the night moves on, it warns and its confirm button stays disabled
// until it is opened again on the new state. It cannot be closed while its call runs.
class ActionConfirmDialog final : public QDialog
{
    Q_OBJECT

public:
    ActionConfirmDialog(const QString& title,
                        const QStringList& text,
                        const QString& confirmLabel,
                        std::int64_t revision,
                        QWidget* parent = nullptr);

    [[nodiscard]] std::int64_t revision() const { return m_revision; }
    [[nodiscard]] ActionButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] bool busy() const { return m_busy; }

    void setShownRevision(std::int64_t revision);
    void setAvailable(bool available);
    void setBusy(bool busy);
    void showMessage(const QString& message);

signals:
    void confirmed();

public slots:
    void done(int result) override;

private:
    void updateState();

    std::int64_t m_revision;
    bool m_moved = false;
    bool m_available = true;
    bool m_busy = false;
    RecoveryAlert* m_warning;
    RecoveryAlert* m_message;
    ActionButton* m_cancel;
    ActionButton* m_confirm;
};

} // namespace qv::ui::recovery
