#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace qv::ui {

// The small dark panel that confirms a saved file, fixed 12 px from the bottom-right corner of
// its parent and above every sibling. Each new confirmation replaces the previous text and
// restarts the 10-second timer after which the panel hides.
class SaveConfirmation final : public QFrame
{
    Q_OBJECT

public:
    explicit SaveConfirmation(QWidget* parent);

    // fileName may be empty ("the file"); folder is "exports" or "Downloads".
    void showSaved(const QString& fileName, const QString& folder);
    void showFailed(const QString& fileName);
    void setOpenFolderAction(std::function<void()> action) { m_openFolder = std::move(action); }

    [[nodiscard]] QString text() const;
    static constexpr int kHideAfterMs = 10000;
    static constexpr int kMargin = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(const QString& text, bool offerOpenFolder);
    void reposition();

    QLabel* m_label;
    QPushButton* m_openFolderButton;
    QToolButton* m_closeButton;
    QTimer* m_hideTimer;
    std::function<void()> m_openFolder;
};

} // namespace qv::ui
