#pragma once

#include "home/HomeFacade.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qv::ui {

// Home: resume the running club night, or start one from an event template. It loads when it
// is built and again on Retry; it holds no rules of its own beyond ordering the cards.
class HomeScreen final : public QWidget
{
    Q_OBJECT

public:
    // `admin` offers the template set-up when no template can be started.
    HomeScreen(HomeFacade& facade, bool admin, QWidget* parent = nullptr);

    void reload();

    // The line a template card shows: "12.5 min · 4 courts · $8.00".
    [[nodiscard]] static QString templateSummary(const domain::ClubEventProfile& clubTemplate);
    // The active templates in the order of their cards: the selected default first, then by
    // name, then id.
    [[nodiscard]] static std::vector<domain::ClubEventProfile> cardOrder(const HomeData& data);

signals:
    void resumeRequested(const QString& eventId);
    void setUpRequested();
    void diagnosticsRequested();
    // A night was started from the dialog.
    void clubEventStarted(const QString& eventId);

private:
    void clearContent();
    void showLoading();
    void showFailure();
    void showData(const HomeData& home);
    void addRunningCard(const RunningClubNight& running);
    void addSetUpRequired(TemplateResolution resolution);
    void addTemplateCards(const HomeData& home);
    void addDiagnosticsLink();
    void openStartDialog(const domain::ClubEventProfile& clubTemplate);

    HomeFacade& m_facade;
    bool m_admin;
    QVBoxLayout* m_content;
    std::optional<HomeData> m_data;
    std::uint64_t m_loadGeneration = 0;
};

} // namespace qv::ui
