/*
 * Builds the tab on which the conversion options are set, and copies its controls to and from a
 * `JobParameters` object. The constructor takes starting values from default parameters, then
 * arranges the widgets in nested layouts. `showValues` and `readInto` are counterparts: a field
 * added to one needs its line in the other, or the setting is lost on the way. The encoder option
 * line is the only holder of the sound setting. The preset box just writes into that line when the
 * user picks an item, and follows it through `showSoundPreset` whenever its text changes.
 */
#include "window/parameters_tab.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "conversion/job_parameters.h"
#include "conversion/sound_presets.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

using conversion::JobParameters;

ParametersTab::ParametersTab(QWidget* parent) : QWidget(parent) {
    // A default object supplies the starting state of the controls, so the defaults are kept in
    // one place; the encoder count is the exception.
    const JobParameters d;

    trimTailsCheck = makeCheck("trimTailsCheck", QStringLiteral("Обрезать хвосты"), d.trimTails,
                               QStringLiteral("Однократное \"Конец блока ...\""));
    minimiseCheck =
        makeCheck("minimiseCheck", QStringLiteral("Сворачивать при работе"), d.minimise,
                  QStringLiteral("Минимизировать окно программы после  запуска обработки файла"));
    shutDownCheck = makeCheck("shutDownCheck",
                              QStringLiteral("После выполнения выключить компьютер"), d.shutDown);
    deleteWavCheck = makeCheck("deleteWavCheck", QStringLiteral("Удалять WAV"), d.deleteWav);
    deleteTxtCheck = makeCheck("deleteTxtCheck", QStringLiteral("Удалять TXT"), d.deleteTxt);
    CheckNormalise =
        makeCheck("CheckNormalise", QStringLiteral("Читать числа и сокращения"), d.normalise,
                  QStringLiteral("«Глава XII» — «глава двенадцатая», «в 1812 г.» — «в тысяча "
                                 "восемьсот двенадцатом году», «т. д.» — «так далее»"));

    const QString engineTip = QStringLiteral("Укажите здесь каким голосом озвучить текст");
    voiceFrame = makeGroup("voiceFrame", QStringLiteral("Голосовые параметры"), engineTip);
    lstEngine = named(new QListWidget, "lstEngine");
    lstEngine->setToolTip(engineTip);
    (new QVBoxLayout(voiceFrame))->addWidget(lstEngine);

    // Text preparation: pause, chunk size, text only, and the three voices.
    textToolsFrame = makeGroup("textToolsFrame", QStringLiteral("Дополнительная обработка текста"));
    const QString pauseTip = QStringLiteral(
        "Добавлять или нет паузы по 0,5 секунды в конце абзацев? (по умолчанию - \\pau=500\\)");
    pauseGroup = makeGroup("паузы", QStringLiteral("паузы в конце абзаца"), pauseTip);
    (new QVBoxLayout(pauseGroup))
        ->addWidget(makeValueSlider("pauseSlider", conversion::kPauseRange, 100, d.paragraphPause,
                                    &pauseSlider, QStringLiteral("мс"), pauseTip));
    chunkSizeLabel = makeLabel("chunkSizeLabel", QStringLiteral("Размер кусочков"));
    // The helper returns the widget to place in the layout and hands back the slider itself
    // through the pointer argument. Only the slider is kept as a member, for reading and setting
    // the value.
    QWidget* chunkSize =
        makeValueSlider("chunkMinutesSlider", conversion::kChunkMinutesRange, 5, d.chunkMinutes,
                        &chunkMinutesSlider, QStringLiteral("мин"),
                        QStringLiteral("Примерная длительность фрагмента в минутах"));
    // Despite its name, this box stands for `textOnly`: the text is processed and nothing is
    // voiced.
    singleFileCheck = makeCheck("singleFileCheck", QStringLiteral("Единым   файлом"), d.textOnly,
                                QStringLiteral("Только обработка текста (без озвучки)"));

    dialogueFrame = makeGroup("dialogueFrame", QStringLiteral("Анализ диалогов"));
    speedFrame = makeGroup("speedFrame", QStringLiteral("Скорость речи"));
    pitchFrame = makeGroup("pitchFrame", QStringLiteral("Высота голоса"));
    // Each panel holds three slider rows, top to bottom: narration, direct speech, author.
    auto sliderColumn = [](QGroupBox* frame, conversion::IntRange range, int tickStep,
                           const QString& unit,
                           std::initializer_list<std::tuple<const char*, int, QSlider**>> rows) {
        auto* v = new QVBoxLayout(frame);
        v->setContentsMargins(4, 2, 4, 2);
        // Each row carries the address of a member pointer, through which the new slider reaches
        // the tab. The order of the rows is the order on screen, so it must match that of the
        // labels in the first grid column.
        for (const auto& [name, value, slider] : rows)
            v->addWidget(makeValueSlider(name, range, tickStep, value, slider, unit));
    };
    sliderColumn(speedFrame, conversion::kSpeedRange, 5, QStringLiteral("слов/мин"),
                 {{"narrationSpeedSlider", d.narrationSpeed, &narrationSpeedSlider},
                  {"speechSpeedSlider", d.speechSpeed, &speechSpeedSlider},
                  {"authorSpeedSlider", d.authorSpeed, &authorSpeedSlider}});
    sliderColumn(pitchFrame, conversion::kPitchRange, 10, QStringLiteral("Гц"),
                 {{"narrationPitchSlider", d.narrationPitch, &narrationPitchSlider},
                  {"speechPitchSlider", d.speechPitch, &speechPitchSlider},
                  {"authorPitchSlider", d.authorPitch, &authorPitchSlider}});
    narrationLabel = makeLabel("narrationLabel", QStringLiteral("Простое повествование"));
    speechLabel = makeLabel("speechLabel", QStringLiteral("Прямая речь в диалогах"));
    authorLabel = makeLabel("authorLabel", QStringLiteral("Авторские замечания в диалогах"));
    listenButton =
        makePictureButton("listenButton", "audio-headphones", QStringLiteral("Прослушать"),
                          QStringLiteral("Произнести тестовую фразу с заданными параметрами"));
    {
        // The row labels stand level with the slider rows of both panels.
        auto* g = new QGridLayout(dialogueFrame);
        g->setContentsMargins(4, 4, 4, 4);
        auto* labels = new QVBoxLayout;
        // The labels start a little lower than the two frames beside them, whose titles take up
        // the top; equal stretch then shares the remaining height among the three rows.
        labels->addSpacing(18);
        for (auto* l : {narrationLabel, speechLabel, authorLabel}) {
            l->setWordWrap(true);
            labels->addWidget(l, 1);
        }
        g->addLayout(labels, 0, 0);
        g->addWidget(speedFrame, 0, 1);
        g->addWidget(pitchFrame, 0, 2);
        g->addWidget(listenButton, 0, 3, Qt::AlignCenter);
        // The speeds' unit is the longer one: their sliders get as much room as the pitches'.
        g->setColumnStretch(1, 3);
        g->setColumnStretch(2, 2);
    }
    {
        auto* v = new QVBoxLayout(textToolsFrame);
        v->setContentsMargins(4, 4, 4, 4);
        auto* row = new QHBoxLayout;
        row->addWidget(pauseGroup, 1);
        auto* size = new QVBoxLayout;
        size->addWidget(chunkSizeLabel);
        size->addWidget(chunkSize);
        row->addLayout(size, 1);
        row->addWidget(singleFileCheck);
        v->addLayout(row);
        v->addWidget(dialogueFrame);
    }

    encoderOptionsFrame =
        makeGroup("encoderOptionsFrame", QStringLiteral("Параметры командной строки Lame"));
    encoderOptionsBox = named(new QLineEdit(q(d.encoderOptions)), "encoderOptionsBox");
    encoderOptionsBox->setToolTip(QStringLiteral("Здесь Вы можете поменять параметры Lame"));
    // Created empty here and filled further down, once the preset row that goes above the option
    // line exists.
    auto* encoderBox = new QVBoxLayout(encoderOptionsFrame);

    JobsLabel = makeLabel("JobsLabel", QStringLiteral("Потоков кодировщика"));
    Jobs = named(new QSpinBox, "Jobs");
    // The range comes before the value, because a spin box clamps a new value to the range it has
    // at that moment.
    Jobs->setRange(conversion::kJobsRange.min, conversion::kJobsRange.max);
    // Until saved settings say otherwise, as many as the command line would run.
    Jobs->setValue(conversion::defaultEncoderJobs());
    Jobs->setToolTip(
        QStringLiteral("Сколько фрагментов может озвучиваться и кодироваться одновременно"));

    // Sound and announcement.
    CheckAnnounce = makeCheck(
        "CheckAnnounce", QStringLiteral("Объявлять фрагменты"), d.announceChunks,
        QStringLiteral("Каждый фрагмент, кроме первого, начинается словами «блок N», каждый "
                       "кончается словами «конец блока N»"));

    CheckM4b = makeCheck(
        "CheckM4b", QStringLiteral("Собрать книгу в M4B с главами"), d.buildM4b,
        QStringLiteral("Когда все фрагменты готовы, рядом с папкой книги появляется один файл "
                       "«<название>.m4b» с главами, тегами и обложкой (нужен ffmpeg)"));

    // Sound presets over the encoder option line.
    SoundLabel = makeLabel("SoundLabel", QStringLiteral("Звук"));
    SoundPreset = named(new QComboBox, "SoundPreset");
    // Presets are added in list order, so an item's index is also its index in `soundPresets()`.
    // The key goes along as item data, by which `showSoundPreset` finds the item again.
    for (const auto& preset : conversion::soundPresets())
        SoundPreset->addItem(q(preset.name), QString::fromLatin1(preset.key));
    // The entry for the user's own options must stay last: both the handler below and
    // `showSoundPreset` treat the index after the presets as this one. With 3 presets they take 0
    // to 2, and this is 3.
    SoundPreset->addItem(QStringLiteral("Свои параметры"), QString());
    for (int i = 0; i < static_cast<int>(conversion::soundPresets().size()); ++i)
        SoundPreset->setItemData(i, q(conversion::soundPresets()[i].description), Qt::ToolTipRole);
    SoundPreset->setToolTip(QStringLiteral("Качество MP3: чем выше, тем больше файлы"));
    SoundDetails = named(new QPushButton(QStringLiteral("Подробнее")), "SoundDetails");
    SoundDetails->setCheckable(true);
    SoundDetails->setToolTip(QStringLiteral("Показать параметры кодировщика как есть"));
    // Hidden explicitly, to match the unchecked details button; a widget hidden this way stays
    // hidden when the tab is shown.
    encoderOptionsBox->setVisible(false);
    // `toggled` also fires when code calls `setChecked`, so opening the line from a handler or
    // from `showValues` works just like a click.
    connect(SoundDetails, &QPushButton::toggled, encoderOptionsBox, &QWidget::setVisible);
    // `activated` comes only from a choice by the user, not from `setCurrentIndex`. The box can
    // therefore follow the option line without writing back into it.
    connect(SoundPreset, &QComboBox::activated, this, [this](int index) {
        const auto& presets = conversion::soundPresets();
        // A preset replaces the whole option line, and the resulting text change brings
        // `showSoundPreset` round to select the same preset. Choosing the last item leaves the
        // text as it is and only opens the line for editing.
        if (index >= 0 && index < static_cast<int>(presets.size()))
            encoderOptionsBox->setText(q(presets[static_cast<std::size_t>(index)].options));
        else
            SoundDetails->setChecked(true);  // their own line: here it is
    });
    // `textChanged` covers typing as well as `setText`, so saved settings, presets and manual
    // edits all keep the box in step.
    connect(encoderOptionsBox, &QLineEdit::textChanged, this, [this] { showSoundPreset(); });
    // The line got its default text before the connection was made, so the first match has to be
    // asked for by hand.
    showSoundPreset();

    auto* checks = new QVBoxLayout;
    for (auto* c : {trimTailsCheck, minimiseCheck, shutDownCheck, deleteWavCheck, deleteTxtCheck,
                    CheckNormalise})
        checks->addWidget(c);
    auto* jobsRow = new QHBoxLayout;
    jobsRow->addWidget(JobsLabel);
    jobsRow->addWidget(Jobs);
    jobsRow->addStretch(1);
    checks->addLayout(jobsRow);
    checks->addWidget(CheckAnnounce);
    checks->addWidget(CheckM4b);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(SoundLabel);
    soundRow->addWidget(SoundPreset);
    soundRow->addWidget(SoundDetails);
    soundRow->addStretch(1);
    encoderBox->addLayout(soundRow);
    encoderBox->addWidget(encoderOptionsBox);
    // Takes up spare height at the end of the column, keeping the boxes together at the top.
    checks->addStretch(1);

    auto* right = new QVBoxLayout;
    // Only the engine list has a stretch here, so it gets the extra height while the check boxes
    // keep their natural size.
    right->addWidget(voiceFrame, 1);
    right->addLayout(checks);

    auto* top = new QHBoxLayout;
    top->addWidget(textToolsFrame, 5);
    top->addLayout(right, 2);

    // Installing this layout on the tab makes the tab the parent of the widgets in the nested
    // layouts, and so their owner.
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(top, 1);
    all->addWidget(encoderOptionsFrame);
}

// Copies the controls as they stand, without checks of its own: the sliders and the spin box can
// only hold values within their ranges. The option line is passed on as UTF-8 exactly as typed,
// whether or not it matches a preset.
void ParametersTab::readInto(conversion::JobParameters& p) const {
    p.encoderOptions = encoderOptionsBox->text().toStdString();
    p.chunkMinutes = chunkMinutesSlider->value();
    p.narrationSpeed = narrationSpeedSlider->value();
    p.speechSpeed = speechSpeedSlider->value();
    p.authorSpeed = authorSpeedSlider->value();
    p.narrationPitch = narrationPitchSlider->value();
    p.speechPitch = speechPitchSlider->value();
    p.authorPitch = authorPitchSlider->value();
    p.paragraphPause = pauseSlider->value();
    p.minimise = minimiseCheck->isChecked();
    p.trimTails = trimTailsCheck->isChecked();
    p.shutDown = shutDownCheck->isChecked();
    p.textOnly = singleFileCheck->isChecked();
    p.deleteWav = deleteWavCheck->isChecked();
    p.deleteTxt = deleteTxtCheck->isChecked();
    p.normalise = CheckNormalise->isChecked();
    p.jobs = Jobs->value();
    p.announceChunks = CheckAnnounce->isChecked();
    p.buildM4b = CheckM4b->isChecked();
}

// Sliders and the spin box clamp what they are given, so a value outside the range is shown as the
// nearest limit, and a later `readInto` returns that limit. Setting the option line also updates
// the preset box by way of `textChanged`. The details line is opened for options that match no
// preset, but is not closed for those that do, so a line the user has opened stays open.
void ParametersTab::showValues(const conversion::JobParameters& p) {
    encoderOptionsBox->setText(QString::fromStdString(p.encoderOptions));
    chunkMinutesSlider->setValue(p.chunkMinutes);
    narrationSpeedSlider->setValue(p.narrationSpeed);
    speechSpeedSlider->setValue(p.speechSpeed);
    authorSpeedSlider->setValue(p.authorSpeed);
    narrationPitchSlider->setValue(p.narrationPitch);
    speechPitchSlider->setValue(p.speechPitch);
    authorPitchSlider->setValue(p.authorPitch);
    pauseSlider->setValue(p.paragraphPause);
    minimiseCheck->setChecked(p.minimise);
    trimTailsCheck->setChecked(p.trimTails);
    shutDownCheck->setChecked(p.shutDown);
    singleFileCheck->setChecked(p.textOnly);
    deleteWavCheck->setChecked(p.deleteWav);
    deleteTxtCheck->setChecked(p.deleteTxt);
    CheckNormalise->setChecked(p.normalise);
    Jobs->setValue(p.jobs);
    CheckAnnounce->setChecked(p.announceChunks);
    CheckM4b->setChecked(p.buildM4b);
    // A line of the user's own is shown as it is.
    if (!conversion::soundPresetOfOptions(p.encoderOptions)) SoundDetails->setChecked(true);
}

void ParametersTab::showSoundPreset() {
    // The match is made on the option text and is null when no preset has these options.
    const conversion::SoundPreset* preset =
        conversion::soundPresetOfOptions(encoderOptionsBox->text().toStdString());
    // Starts at the last item, the user's own parameters, which remains the answer when nothing
    // matches.
    int index = SoundPreset->count() - 1;
    // Storing the match in `index` also ends the loop, since `index` is its bound. With 4 items
    // the search starts with `index` 3; a match at 1 sets it to 1, and the next `i`, 2, is no
    // longer below it. A null preset keeps the loop from starting, so its key is not touched.
    for (int i = 0; preset && i < index; ++i)
        if (SoundPreset->itemData(i).toString() == QString::fromLatin1(preset->key)) index = i;
    // Silences the box's own signals until the function returns: this selection mirrors the text
    // and is no choice by the user.
    const QSignalBlocker quiet(SoundPreset);
    SoundPreset->setCurrentIndex(index);
}

}  // namespace vocarta::window
