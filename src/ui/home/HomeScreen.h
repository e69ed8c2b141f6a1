#pragma once

#include <QWidget>

namespace qv::ui {

class PlainLabel;

// Home: where an operator resumes the running club night or starts one.
class HomeScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit HomeScreen(QWidget* parent = nullptr);

    void setOrganisation(const QString& name, const QString& sportLabel);
    void setSignedInUser(const QString& displayName, const QString& roleLabel);

signals:
    void logoutRequested();

private:
    PlainLabel* m_organisation;
    PlainLabel* m_user;
};

} // namespace qv::ui
