#pragma once

#include "editing/ProposalEditingFacade.h"
#include "runtime/editing/ProposalEditing.h"
#include "window/ServiceSession.h"

#include <QObject>

namespace qv::app {

class WindowController;

// The editing commands on the window's open event, on the service thread. Each checks that the
// window still shows the revision the caller saw and controls the night, builds the request
// from the open event (actor, the pending proposal's key, the session), runs the service
// through the event controller's mutation gate (so other windows hear of it), and reads the
// open event again when the command committed or found the event or the draft moved on.
namespace editing_commands {

using Outcome = Result<runtime::ProposalEditingResult>;

Outcome
begin(ServiceSession& s, const ui::board::EventRef& event, domain::EditingEntrySource source);
Outcome adjust(ServiceSession& s,
               const ui::board::EventRef& event,
               const std::string& proposalId,
               const std::string& sessionId,
               const runtime::ProposalAdjustment& adjustment);
Outcome rebuild(ServiceSession& s, const ui::board::EventRef& event);
Outcome approve(ServiceSession& s, const ui::board::EventRef& event);
Outcome
chooseStart(ServiceSession& s, const ui::board::EventRef& event, runtime::StartChoice choice);

} // namespace editing_commands

// The board's editing facade on the real services. Answers on the GUI thread after the open
// event was read again, so the board shows the new draft by the time it hears the answer.
class ProposalEditingFacadeImpl final : public QObject, public ui::editing::ProposalEditingFacade
{
    Q_OBJECT

public:
    explicit ProposalEditingFacadeImpl(WindowController& controller, QObject* parent = nullptr);

    void begin(const ui::board::EventRef& event,
               domain::EditingEntrySource source,
               Done<ui::editing::EditingOutcome> done) override;
    void adjust(const ui::board::EventRef& event,
                const std::string& proposalId,
                const std::string& sessionId,
                const runtime::ProposalAdjustment& adjustment,
                Done<ui::editing::EditingOutcome> done) override;
    void rebuild(const ui::board::EventRef& event, Done<ui::editing::EditingOutcome> done) override;
    void approve(const ui::board::EventRef& event, Done<ui::editing::EditingOutcome> done) override;
    void chooseStart(const ui::board::EventRef& event,
                     ui::editing::StartChoice choice,
                     Done<ui::editing::EditingOutcome> done) override;

private:
    void run(std::function<editing_commands::Outcome(ServiceSession&)> work,
             Done<ui::editing::EditingOutcome> done);

    WindowController& m_controller;
    // A begin on its way: a second one is refused rather than queued behind it.
    bool m_entryPending = false;
};

} // namespace qv::app
