#pragma once

#include "domain/Player.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;

namespace qv::ui::board {

// The search field and sort choice of the board's player pickers, over the club's player search.
class PlayerFilter final : public QWidget
{
    Q_OBJECT

public:
    PlayerFilter(const QString& searchLabel, bool withSort, QWidget* parent = nullptr);

    // The players (in club creation order) that match the search, in the chosen order.
    [[nodiscard]] std::vector<domain::Player>
    apply(const std::vector<domain::Player>& players) const;
    [[nodiscard]] bool searching() const;
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    void reset();

signals:
    void changed();

private:
    QLineEdit* m_search;
    QComboBox* m_sort;
};

} // namespace qv::ui::board
