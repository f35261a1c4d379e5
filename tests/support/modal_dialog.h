#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

// Runs `step` on the dialog of type `Dialog` once it is shown modally. The step must end it
// (OK or Cancel); whatever happens, the dialog is closed afterwards so a failing test never
// hangs. `shown` counts the dialogs met; without `required` a missing dialog is no failure.
template <class Dialog>
void WhenModalDialogShows(std::function<void(Dialog&)> step, int* shown = nullptr,
                          bool required = true) {
    QTimer::singleShot(0, [step = std::move(step), shown, required] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (required)
                ADD_FAILURE() << "no such dialog is shown";
            return;
        }
        if (shown != nullptr)
            ++*shown;
        step(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the step left the dialog open";
            dialog->reject();
        }
    });
}

// The same for a dialog that shows only after more events have run (a question asked in the
// middle of a script run): the step runs once the dialog is the active modal widget; a
// dialog that does not show within `limitMs` fails the test.
template <class Dialog>
void WhenModalDialogAppears(std::function<void(Dialog&)> step, int limitMs = 20000) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, limitMs, step = std::move(step)] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && clock->elapsed() < limitMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog == nullptr) {
            ADD_FAILURE() << "the dialog did not show";
            return;
        }
        step(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the step left the dialog open";
            dialog->reject();
        }
    });
    timer->start();
}

} // namespace kx::test
