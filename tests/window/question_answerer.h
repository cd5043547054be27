#pragma once
// The answering user of the window tests: the questions the window asks before an action
// that cannot be undone (message boxes named "Question") are recorded and answered with the
// next of `answers`, «Да» when none is left.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <vector>

namespace vocarta::testing {

struct Questions {
    std::vector<QString> asked;
    std::deque<bool> answers;
    void reset() {
        asked.clear();
        answers.clear();
    }
};
inline Questions& questions() {
    static Questions q;
    return q;
}

// Looks for a shown question while its box waits; called once for the application.
inline void installQuestionAnswerer(QApplication* app) {
    auto* t = new QTimer(app);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("Question") || !box->isVisible()) return;
        Questions& qs = questions();
        qs.asked.push_back(box->text());
        bool yes = true;
        if (!qs.answers.empty()) {
            yes = qs.answers.front();
            qs.answers.pop_front();
        }
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    t->start();
}

}  // namespace vocarta::testing
