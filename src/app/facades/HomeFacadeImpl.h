#pragma once

#include "home/HomeFacade.h"

#include <QObject>

namespace qv::app {

class WindowController;

// Home on the window's services: the running night, the templates and courts, and starting a
// night, which is then opened in this window. Answers are dropped once this object is gone.
class HomeFacadeImpl final : public QObject, public ui::HomeFacade
{
    Q_OBJECT

public:
    HomeFacadeImpl(WindowController& controller, QObject* parent);

    void load(std::function<void(Result<ui::HomeData>)> done) override;
    void start(const ui::ClubEventStart& request,
               std::function<void(Result<ui::StartedClubNight>)> done) override;

private:
    WindowController& m_controller;
};

} // namespace qv::app
