#pragma once

#include "matching/engine/EngineEnums.h"

#include <QComboBox>

namespace qv::ui {

// The operator's choice of matching emphasis: "Skill balance" or "Partner variety".
class EmphasisChoice final : public QComboBox
{
    Q_OBJECT

public:
    explicit EmphasisChoice(QWidget* parent = nullptr);

    [[nodiscard]] matching::MatchingPolicy emphasis() const;
    void setEmphasis(matching::MatchingPolicy emphasis);
};

} // namespace qv::ui
