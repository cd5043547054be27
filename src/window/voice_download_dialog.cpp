/*
 * Asks for a voice name, then fetches that voice on a worker thread while a window-modal dialog
 * shows how far it is. The worker posts each report to the window's thread, where the label, the
 * bar and the time left are updated. Shared pointers keep the error text, the clock and the
 * current file name alive for both sides. When the thread finishes, the dialog is closed first and
 * then the outcome goes to the caller's callback, after startVoiceDownload has returned.
 */
#include "window/voice_download_dialog.h"

#include <QElapsedTimer>
#include <QInputDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <cmath>
#include <memory>

#include "text/error.h"
#include "text/human_units.h"

namespace vocarta::window {
namespace {

const char* const kOffered[] = {"ru_RU-irina-medium", "ru_RU-denis-medium", "ru_RU-dmitri-medium",
                                "ru_RU-ruslan-medium", "en_US-ljspeech-medium"};

// The count must not be negative: the cast to unsigned would turn it into a huge size.
QString size(std::int64_t bytes) {
    return QString::fromStdString(text::sizeInUnits(static_cast<std::uint64_t>(bytes), ","));
}

}  // namespace

const char* const* offeredNeuralVoices(int* count) {
    *count = static_cast<int>(std::size(kOffered));
    return kOffered;
}

// Assumes the rest comes at the average pace so far: 26 seconds for 40 of 140 bytes gives 26 * 100
// / 40 = 65, shown as 1:05. The first second tells nothing, and the check on got also keeps the
// division from zero. Minutes are not split into hours, so 3700 seconds read 61:40.
QString timeLeftText(double seconds, std::int64_t got, std::int64_t total) {
    if (got <= 0 || total <= 0 || seconds < 1.0 || got > total) return {};
    const auto left = static_cast<long long>(std::llround(seconds * double(total - got) / got));
    return QStringLiteral("осталось %1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

bool startVoiceDownload(QWidget* parent, conversion::VoiceSource& source,
                        const std::string& voicesDir,
                        std::function<void(const QString& message, bool ok)> done) {
    QStringList names;
    for (const char* n : kOffered) names << QString::fromLatin1(n);
    bool ok = false;
    const QString name =
        QInputDialog::getItem(parent, QStringLiteral("Скачать голос"),
                              QStringLiteral("Нейросетевой голос (русские: Ирина, Денис, Дмитрий, "
                                             "Руслан; английский — для проверки):"),
                              names, 0, true, &ok)
            .trimmed();
    // A name of blanks alone counts as a cancel.
    if (!ok || name.isEmpty()) return false;
    const std::string dir = voicesDir.empty() ? source.defaultVoicesDir() : voicesDir;

    auto* dialog = new QProgressDialog(QStringLiteral("Скачиваю голос %1…").arg(name), QString(), 0,
                                       1000, parent);
    dialog->setObjectName(QStringLiteral("VoiceDownloadProgress"));
    dialog->setWindowTitle(QStringLiteral("Скачать голос"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    // A file that is done fills the bar; without these two calls the dialog would reset and hide
    // itself then, even with another file to come.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setValue(0);
    dialog->show();

    // What the thread reports, read on the window's thread.
    struct Outcome {
        std::string error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto clock = std::make_shared<QElapsedTimer>();
    auto currentFile = std::make_shared<std::string>();
    clock->start();
    QPointer<QProgressDialog> shown(dialog);
    const std::string voice = name.toStdString();
    // source is held by reference, so it must outlive the thread. An exception leaving this
    // function would end the program, hence the catches.
    QThread* thread = QThread::create([&source, voice, dir, outcome, shown, clock, currentFile] {
        try {
            source.download(
                voice, dir, [=](const std::string& file, std::int64_t got, std::int64_t total) {
                    QMetaObject::invokeMethod(
                        shown.data(),
                        [=] {
                            if (!shown) return;
                            // The pace is counted per file: without the restart, time spent on one
                            // file would inflate the estimate for the next.
                            if (file != *currentFile) {
                                *currentFile = file;
                                clock->restart();
                            }
                            QString line = QStringLiteral("Скачиваю %1: %2")
                                               .arg(QString::fromStdString(file), size(got));
                            if (total > 0) {
                                line += QStringLiteral(" из %1").arg(size(total));
                                // Brings the scale back after a file of unknown size has set it to
                                // 0.
                                shown->setMaximum(1000);
                                // A share in thousandths, as byte counts may exceed the bar's int:
                                // 15000000 of 60000000 gives 250.
                                shown->setValue(static_cast<int>(got * 1000 / total));
                                const QString left =
                                    timeLeftText(clock->elapsed() / 1000.0, got, total);
                                if (!left.isEmpty()) line += QStringLiteral(", ") + left;
                            } else {
                                shown->setMaximum(0);  // no size known: a busy bar
                            }
                            shown->setLabelText(line);
                        },
                        Qt::QueuedConnection);
                });
        } catch (const Error& e) {
            outcome->error = e.what();
        } catch (const std::exception& e) {
            outcome->error = std::string("Голос не скачан: ") + e.what();
        }
    });
    // The dialog as context brings this call to the window's thread. The error is written before
    // the thread finishes, so it is read here without a lock.
    QObject::connect(thread, &QThread::finished, dialog, [=] {
        dialog->close();
        dialog->deleteLater();
        if (outcome->error.empty())
            done(QStringLiteral("Голос %1 скачан в «%2»").arg(name, QString::fromStdString(dir)),
                 true);
        else
            done(QString::fromStdString(outcome->error), false);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

}  // namespace vocarta::window
