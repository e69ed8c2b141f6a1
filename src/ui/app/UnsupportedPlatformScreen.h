#pragma once

#include <QStringList>
#include <QWidget>

namespace qv::ui {

// Shown instead of anything else when a facility the program needs is missing. Nothing was
// opened or changed; the heading takes keyboard focus.
class UnsupportedPlatformScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit UnsupportedPlatformScreen(const QStringList& missing, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_heading;
};

} // namespace qv::ui
