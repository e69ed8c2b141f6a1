#pragma once

#include <QFrame>

class QVBoxLayout;

namespace qv::ui {

// A framed surface that groups one thing (a court, a template, a running event). Give it an
// accessible name when it is a labelled region ("Court 1").
class Card final : public QFrame
{
    Q_OBJECT

public:
    explicit Card(QWidget* parent = nullptr);

    [[nodiscard]] QVBoxLayout* contentLayout() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
};

} // namespace qv::ui
