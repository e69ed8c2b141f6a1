#pragma once

#include "widgets/ModalDialog.h"

#include <functional>

namespace qv::ui {

// A question before an action that cannot simply be taken back ("Mark Ana Lee as left?"): the
// title asks, the message explains, Cancel keeps everything and the action button confirms.
// Both texts are shown literally.
class ConfirmDialog final : public ModalDialog
{
    Q_OBJECT

public:
    ConfirmDialog(const QString& question,
                  const QString& message,
                  const QString& actionLabel,
                  QWidget* parent = nullptr);
};

// Opens a ConfirmDialog that deletes itself; `confirmed` runs once the action was confirmed.
void confirmAction(QWidget* parent,
                   const QString& question,
                   const QString& message,
                   const QString& actionLabel,
                   std::function<void()> confirmed);

} // namespace qv::ui
