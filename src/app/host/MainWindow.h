#pragma once

#include <QMainWindow>

#include <optional>

class QStackedWidget;

namespace qv::ui {
class SaveConfirmation;
}

namespace qv::app {

// The single main window "Quorvel". It has two presentations: normal (decorated, 1280x900 to
// start with) and board (full screen without decorations) for the TV, switched with F11.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kInitialWidth = 1280;
    static constexpr int kInitialHeight = 900;

    MainWindow();

    // Shows a screen in the window's root area; the window takes ownership.
    void setScreen(QWidget* screen);
    [[nodiscard]] QWidget* screen() const;

    // Switches presentation; answers an error text on failure (Qt reports none today).
    std::optional<QString> toggleWindowChrome();
    [[nodiscard]] bool inBoardPresentation() const;

    [[nodiscard]] ui::SaveConfirmation* saveConfirmation() const { return m_saveConfirmation; }

private:
    QWidget* m_root;
    QStackedWidget* m_screens;
    ui::SaveConfirmation* m_saveConfirmation;
    QRect m_normalGeometry;
};

} // namespace qv::app
