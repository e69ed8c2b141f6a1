/*
 * Maps each player action to its appearance and to the facade call that carries it out. The two
 * switches are independent but cover the same enumerators, so a new action needs a case in both.
 * Neither keeps state; everything sendPlayerAction needs is passed in.
 */
#include "club-board/PlayerActions.h"

#include <QCoreApplication>

namespace qv::ui::board {
namespace {

// Free functions have no QObject::tr, so the context is spelled out here. Translations must be
// filed under exactly this context, or the English source text is shown.
QString tr(const char* text)
{
    return QCoreApplication::translate("qv::ui::board::PlayerActions", text);
}

} // namespace

PlayerActionLook lookOf(runtime::PlayerAction action)
{
    using runtime::PlayerAction;
    switch (action) {
    case PlayerAction::PAIR:
        return {QStringLiteral("\u221e"), tr("Pair Player"), Tone::Info};
    case PlayerAction::REMOVE_PAIRING:
        return {QStringLiteral("\u2702"), tr("Remove Pairing"), Tone::Info};
    case PlayerAction::MARK_AWAY:
        return {QStringLiteral("\u2615"), tr("Mark Away"), Tone::Warning};
    case PlayerAction::LEAVE_EVENT:
        return {QStringLiteral("\u2715"), tr("Leave Event"), Tone::Danger};
    case PlayerAction::RETURN_TO_WAITING:
        return {QStringLiteral("\u21a9"), tr("Return to Waiting"), Tone::Success};
    case PlayerAction::STAY_AFTER_ROUND:
        return {QStringLiteral("\u21a9"), tr("Stay After This Round"), Tone::Success};
    case PlayerAction::BREAK_AFTER_ROUND:
        return {QStringLiteral("\u231b\u2615"), tr("Take Break After This Round"), Tone::Warning};
    case PlayerAction::LEAVE_AFTER_ROUND:
        return {QStringLiteral("\u231b\u2715"), tr("Leave After This Round"), Tone::Danger};
    }
    // Reached only for a value outside the listed enumerators; the look then has no glyph or label
    // and the Neutral tone. Leaving out a default case lets compilers warn when an enumerator is
    // not handled.
    return {};
}

void sendPlayerAction(ClubBoardFacade& facade,
                      const EventRef& event,
                      const runtime::PlayerView& player,
                      runtime::PlayerAction action,
                      ClubBoardFacade::Done<CommandReport> done)
{
    using domain::FutureDisposition;
    using runtime::PlayerAction;
    switch (action) {
    case PlayerAction::PAIR:
        return;
    case PlayerAction::REMOVE_PAIRING:
        // The view's pairingId is optional, and without one there is nothing to remove, so no call
        // is sent.
        if (player.pairingId)
            facade.removePairing(event, *player.pairingId, std::move(done));
        return;
    case PlayerAction::MARK_AWAY:
        facade.markAway(event, player.id, std::move(done));
        return;
    case PlayerAction::LEAVE_EVENT:
        facade.leaveEvent(event, player.id, std::move(done));
        return;
    case PlayerAction::RETURN_TO_WAITING:
        facade.returnToWaiting(event, player.id, std::move(done));
        return;
    // The three after-round actions share one facade call and differ only in the disposition
    // passed, whereas the immediate actions above each have a call of their own.
    case PlayerAction::STAY_AFTER_ROUND:
        facade.setFutureDisposition(
            event, player.id, FutureDisposition::RETURN_TO_WAITING, std::move(done));
        return;
    case PlayerAction::BREAK_AFTER_ROUND:
        facade.setFutureDisposition(event, player.id, FutureDisposition::GO_AWAY, std::move(done));
        return;
    case PlayerAction::LEAVE_AFTER_ROUND:
        facade.setFutureDisposition(
            event, player.id, FutureDisposition::LEAVE_EVENT, std::move(done));
        return;
    }
}

} // namespace qv::ui::board
