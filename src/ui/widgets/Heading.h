#pragma once

#include "widgets/PlainLabel.h"

namespace qv::ui {

// A heading of level 1 to 3 (the "headingLevel" property tools read), sized from the theme. A
// visually hidden heading keeps its place in the widget tree at zero size.
class Heading final : public PlainLabel
{
    Q_OBJECT
    Q_PROPERTY(int headingLevel READ headingLevel WRITE setHeadingLevel)

public:
    explicit Heading(const QString& text, int level = 1, QWidget* parent = nullptr);

    [[nodiscard]] int headingLevel() const { return m_level; }
    void setHeadingLevel(int level);
    void setVisuallyHidden(bool hidden);
    [[nodiscard]] bool isVisuallyHidden() const { return m_visuallyHidden; }

private:
    int m_level = 1;
    bool m_visuallyHidden = false;
};

} // namespace qv::ui
