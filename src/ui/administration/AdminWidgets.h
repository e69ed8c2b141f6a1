#pragma once

#include "domain/Person.h"
#include "foundation/Error.h"

#include <QComboBox>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;

// Pieces the administration screens share: text conversion, the wording of refusals, the
// title row, the loading / failure / empty states of a list, the data table and the gender
// choice.
namespace qv::ui::admin {

[[nodiscard]] inline QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}
[[nodiscard]] inline std::string toStdString(const QString& text)
{
    return text.toStdString();
}

// Whether a refused rule of the record reached the form as a fault (the service could not build
// the record) or as an answer to show.
enum class RuleRefusal
{
    ShowMessage,
    IsFault
};

// The text a form shows for a refused call: the service's message, or the form's fixed text for
// a storage fault (and, with RuleRefusal::IsFault, for a broken record rule).
[[nodiscard]] QString refusalText(const Error& error,
                                  const QString& faultText,
                                  RuleRefusal rules = RuleRefusal::ShowMessage);

// "$1,234.50", and "12.50" as an amount field shows it.
[[nodiscard]] QString moneyText(std::int64_t amountMinor);
[[nodiscard]] QString moneyInputText(std::int64_t amountMinor);

// "/admin/players/<id>/edit" and the like, with the id percent-encoded.
[[nodiscard]] QString
recordPath(const QString& area, const std::string& id, const QString& tail = QString());

// A level-1 heading on the left and the page's actions on the right.
[[nodiscard]] QWidget* titleRow(QWidget* heading, std::initializer_list<QWidget*> actions);

// A page that scrolls as a whole: the widgets one under the other, at most `maxWidth` wide
// (0: as wide as the window), aligned left.
[[nodiscard]] QScrollArea* scrollPage(std::initializer_list<QWidget*> widgets, int maxWidth = 0);

// The buttons of a form in one row, left-aligned, in the order given.
[[nodiscard]] QWidget* buttonRow(std::initializer_list<QWidget*> buttons);

// The width forms are kept to so that lines stay readable.
inline constexpr int kFormMaxWidth = 720;

// Where a list stands: loading (a busy indicator and its text), failed (the message and, when
// offered, "Retry"), empty (a message), or showing its content.
class ListState final : public QStackedWidget
{
    Q_OBJECT

public:
    explicit ListState(QWidget* content, QWidget* parent = nullptr);

    void showLoading(const QString& text);
    void showFailure(const QString& message, bool offerRetry = false);
    void showEmpty(const QString& message);
    void showContent();

    [[nodiscard]] bool isLoading() const { return currentWidget() == m_loading; }
    [[nodiscard]] QString statusText() const;

signals:
    void retryRequested();

private:
    QWidget* m_loading;
    QProgressBar* m_progress;
    QLabel* m_loadingText;
    QWidget* m_failure;
    QLabel* m_failureText;
    QWidget* m_retry;
    QWidget* m_empty;
    QLabel* m_emptyText;
    QWidget* m_content;
};

// A read-only table of records: header row, one line per record, cells of plain text or of
// widgets (chips, buttons). Its accessible name is the table's name ("Club Players").
class DataTable final : public QTableWidget
{
    Q_OBJECT

public:
    DataTable(const QString& name, const QStringList& headers, QWidget* parent = nullptr);

    // Empties the table and makes room for `rows` lines.
    void reset(int rows);
    void setText(int row, int column, const QString& text, Qt::Alignment alignment = Qt::AlignLeft);
    // Places widgets side by side in a cell; the table owns them.
    void setWidgets(int row, int column, std::initializer_list<QWidget*> widgets);
    // The column takes the space left over.
    void stretchColumn(int column);
};

// "Female", "Male", "Other / not specified". A stored OTHER shows the last choice and stays
// OTHER unless another choice is made; a new choice there means UNSPECIFIED.
class GenderField final : public QComboBox
{
    Q_OBJECT

public:
    explicit GenderField(QWidget* parent = nullptr);

    void setGender(domain::Gender gender);
    [[nodiscard]] domain::Gender gender() const;

private:
    domain::Gender m_storedUnspecified = domain::Gender::UNSPECIFIED;
};

} // namespace qv::ui::admin
