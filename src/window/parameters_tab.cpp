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
    const JobParameters d;

    Check2 = makeCheck("Check2", QStringLiteral("Обрезать хвосты"), d.trimTails,
                       QStringLiteral("Однократное \"Конец блока ...\""));
    Check1 =
        makeCheck("Check1", QStringLiteral("Сворачивать при работе"), d.minimise,
                  QStringLiteral("Минимизировать окно программы после  запуска обработки файла"));
    Check3 =
        makeCheck("Check3", QStringLiteral("После выполнения выключить компьютер"), d.shutDown);
    Check5 = makeCheck("Check5", QStringLiteral("Удалять WAV"), d.deleteWav);
    Check6 = makeCheck("Check6", QStringLiteral("Удалять TXT"), d.deleteTxt);
    CheckNormalise =
        makeCheck("CheckNormalise", QStringLiteral("Читать числа и сокращения"), d.normalise,
                  QStringLiteral("«Глава XII» — «глава двенадцатая», «в 1812 г.» — «в тысяча "
                                 "восемьсот двенадцатом году», «т. д.» — «так далее»"));

    const QString engineTip = QStringLiteral("Укажите здесь каким голосом озвучить текст");
    Frame2 = makeGroup("Frame2", QStringLiteral("Голосовые параметры"), engineTip);
    lstEngine = named(new QListWidget, "lstEngine");
    lstEngine->setToolTip(engineTip);
    VoiceNote = named(new QLabel(QStringLiteral("Голос всех ролей")), "VoiceNote");
    VoiceNote->setToolTip(QStringLiteral(
        "Выбранный голос читает и повествование, и прямую речь, и слова автора. Свой голос "
        "роли задают строки «Голос персонажа» и «Голос от автора» файла настроек или ключи "
        "vocarta-cli --character-voice и --author-voice"));
    DownloadVoice = named(new QPushButton(QStringLiteral("Скачать голос…")), "DownloadVoice");
    DownloadVoice->setToolTip(
        QStringLiteral("Скачать нейросетевой голос (например, русский «Ирина») в папку голосов"));
    {
        auto* v = new QVBoxLayout(Frame2);
        v->addWidget(lstEngine, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(VoiceNote, 1);
        row->addWidget(DownloadVoice);
        v->addLayout(row);
    }

    // Text preparation: pause, chunk size, text only, and the three voices.
    Frame7 = makeGroup("Frame7", QStringLiteral("Дополнительная обработка текста"));
    const QString pauseTip = QStringLiteral(
        "Добавлять или нет паузы по 0,5 секунды в конце абзацев? (по умолчанию - \\pau=500\\)");
    pauzy = makeGroup("паузы", QStringLiteral("паузы в конце абзаца"), pauseTip);
    (new QVBoxLayout(pauzy))
        ->addWidget(makeValueSlider("Slider8", conversion::kPauseRange, 100, d.paragraphPause,
                                    &Slider8, QStringLiteral("мс"), pauseTip));
    Label4 = makeLabel("Label4", QStringLiteral("Размер кусочков"));
    QWidget* chunkSize = makeValueSlider(
        "Slider1", conversion::kChunkMinutesRange, 5, d.chunkMinutes, &Slider1,
        QStringLiteral("мин"), QStringLiteral("Примерная длительность фрагмента в минутах"));
    Check4 = makeCheck("Check4", QStringLiteral("Единым   файлом"), d.textOnly,
                       QStringLiteral("Только обработка текста (без озвучки)"));

    Frame9 = makeGroup("Frame9", QStringLiteral("Анализ диалогов"));
    Frame13 = makeGroup("Frame13", QStringLiteral("Скорость речи"));
    Frame14 = makeGroup("Frame14", QStringLiteral("Высота голоса"));
    // Each panel holds three slider rows, top to bottom: narration, direct speech, author.
    auto sliderColumn = [](QGroupBox* frame, conversion::IntRange range, int tickStep,
                           const QString& unit,
                           std::initializer_list<std::tuple<const char*, int, QSlider**>> rows) {
        auto* v = new QVBoxLayout(frame);
        v->setContentsMargins(4, 2, 4, 2);
        for (const auto& [name, value, slider] : rows)
            v->addWidget(makeValueSlider(name, range, tickStep, value, slider, unit));
    };
    sliderColumn(Frame13, conversion::kSpeedRange, 5, QStringLiteral("слов/мин"),
                 {{"Slider2", d.narrationSpeed, &Slider2},
                  {"Slider3", d.speechSpeed, &Slider3},
                  {"Slider7", d.authorSpeed, &Slider7}});
    sliderColumn(Frame14, conversion::kPitchRange, 10, QStringLiteral("Гц"),
                 {{"Slider4", d.narrationPitch, &Slider4},
                  {"Slider5", d.speechPitch, &Slider5},
                  {"Slider6", d.authorPitch, &Slider6}});
    NeuralPitchNote = named(new QLabel(QStringLiteral("у нейросетевого голоса высота не меняется")),
                            "NeuralPitchNote");
    NeuralPitchNote->setWordWrap(true);
    NeuralPitchNote->setVisible(false);
    Label6 = makeLabel("Label6", QStringLiteral("Простое повествование"));
    Label7 = makeLabel("Label7", QStringLiteral("Прямая речь в диалогах"));
    Label8 = makeLabel("Label8", QStringLiteral("Авторские замечания в диалогах"));
    Command22 =
        makePictureButton("Command22", "audio-headphones", QStringLiteral("Прослушать"),
                          QStringLiteral("Произнести тестовую фразу с заданными параметрами"));
    {
        // The row labels stand level with the slider rows of both panels.
        auto* g = new QGridLayout(Frame9);
        g->setContentsMargins(4, 4, 4, 4);
        auto* labels = new QVBoxLayout;
        labels->addSpacing(18);
        for (auto* l : {Label6, Label7, Label8}) {
            l->setWordWrap(true);
            labels->addWidget(l, 1);
        }
        g->addLayout(labels, 0, 0);
        g->addWidget(Frame13, 0, 1);
        g->addWidget(Frame14, 0, 2);
        g->addWidget(Command22, 0, 3, Qt::AlignCenter);
        g->addWidget(NeuralPitchNote, 1, 2);
        // The speeds' unit is the longer one: their sliders get as much room as the pitches'.
        g->setColumnStretch(1, 3);
        g->setColumnStretch(2, 2);
    }
    {
        auto* v = new QVBoxLayout(Frame7);
        v->setContentsMargins(4, 4, 4, 4);
        auto* row = new QHBoxLayout;
        row->addWidget(pauzy, 1);
        auto* size = new QVBoxLayout;
        size->addWidget(Label4);
        size->addWidget(chunkSize);
        row->addLayout(size, 1);
        row->addWidget(Check4);
        v->addLayout(row);
        v->addWidget(Frame9);
    }

    Frame10 = makeGroup("Frame10", QStringLiteral("Параметры командной строки Lame"));
    Text3 = named(new QLineEdit(q(d.encoderOptions)), "Text3");
    Text3->setToolTip(QStringLiteral("Здесь Вы можете поменять параметры Lame"));
    auto* encoderBox = new QVBoxLayout(Frame10);

    JobsLabel = makeLabel("JobsLabel", QStringLiteral("Потоков кодировщика"));
    Jobs = named(new QSpinBox, "Jobs");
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
    for (const auto& preset : conversion::soundPresets())
        SoundPreset->addItem(q(preset.name), QString::fromLatin1(preset.key));
    SoundPreset->addItem(QStringLiteral("Свои параметры"), QString());
    for (int i = 0; i < static_cast<int>(conversion::soundPresets().size()); ++i)
        SoundPreset->setItemData(i, q(conversion::soundPresets()[i].description), Qt::ToolTipRole);
    SoundPreset->setToolTip(QStringLiteral("Качество MP3: чем выше, тем больше файлы"));
    SoundDetails = named(new QPushButton(QStringLiteral("Подробнее")), "SoundDetails");
    SoundDetails->setCheckable(true);
    SoundDetails->setToolTip(QStringLiteral("Показать параметры кодировщика как есть"));
    Text3->setVisible(false);
    connect(SoundDetails, &QPushButton::toggled, Text3, &QWidget::setVisible);
    connect(SoundPreset, &QComboBox::activated, this, [this](int index) {
        const auto& presets = conversion::soundPresets();
        if (index >= 0 && index < static_cast<int>(presets.size()))
            Text3->setText(q(presets[static_cast<std::size_t>(index)].options));
        else
            SoundDetails->setChecked(true);  // their own line: here it is
    });
    connect(Text3, &QLineEdit::textChanged, this, [this] { showSoundPreset(); });
    showSoundPreset();

    auto* checks = new QVBoxLayout;
    for (auto* c : {Check2, Check1, Check3, Check5, Check6, CheckNormalise}) checks->addWidget(c);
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
    encoderBox->addWidget(Text3);
    checks->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(Frame2, 1);
    right->addLayout(checks);

    auto* top = new QHBoxLayout;
    top->addWidget(Frame7, 5);
    top->addLayout(right, 2);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(top, 1);
    all->addWidget(Frame10);
}

void ParametersTab::showNeuralVoiceChosen(bool neural) {
    NeuralPitchNote->setVisible(neural);
    const QString tip = neural ? NeuralPitchNote->text() : QString();
    for (QSlider* s : {Slider4, Slider5, Slider6}) s->setToolTip(tip);
}

void ParametersTab::readInto(conversion::JobParameters& p) const {
    p.encoderOptions = Text3->text().toStdString();
    p.chunkMinutes = Slider1->value();
    p.narrationSpeed = Slider2->value();
    p.speechSpeed = Slider3->value();
    p.authorSpeed = Slider7->value();
    p.narrationPitch = Slider4->value();
    p.speechPitch = Slider5->value();
    p.authorPitch = Slider6->value();
    p.paragraphPause = Slider8->value();
    p.minimise = Check1->isChecked();
    p.trimTails = Check2->isChecked();
    p.shutDown = Check3->isChecked();
    p.textOnly = Check4->isChecked();
    p.deleteWav = Check5->isChecked();
    p.deleteTxt = Check6->isChecked();
    p.normalise = CheckNormalise->isChecked();
    p.jobs = Jobs->value();
    p.announceChunks = CheckAnnounce->isChecked();
    p.buildM4b = CheckM4b->isChecked();
}

void ParametersTab::showValues(const conversion::JobParameters& p) {
    Text3->setText(QString::fromStdString(p.encoderOptions));
    Slider1->setValue(p.chunkMinutes);
    Slider2->setValue(p.narrationSpeed);
    Slider3->setValue(p.speechSpeed);
    Slider7->setValue(p.authorSpeed);
    Slider4->setValue(p.narrationPitch);
    Slider5->setValue(p.speechPitch);
    Slider6->setValue(p.authorPitch);
    Slider8->setValue(p.paragraphPause);
    Check1->setChecked(p.minimise);
    Check2->setChecked(p.trimTails);
    Check3->setChecked(p.shutDown);
    Check4->setChecked(p.textOnly);
    Check5->setChecked(p.deleteWav);
    Check6->setChecked(p.deleteTxt);
    CheckNormalise->setChecked(p.normalise);
    Jobs->setValue(p.jobs);
    CheckAnnounce->setChecked(p.announceChunks);
    CheckM4b->setChecked(p.buildM4b);
    // A line of the user's own is shown as it is.
    if (!conversion::soundPresetOfOptions(p.encoderOptions)) SoundDetails->setChecked(true);
}

void ParametersTab::showSoundPreset() {
    const conversion::SoundPreset* preset =
        conversion::soundPresetOfOptions(Text3->text().toStdString());
    int index = SoundPreset->count() - 1;
    for (int i = 0; preset && i < index; ++i)
        if (SoundPreset->itemData(i).toString() == QString::fromLatin1(preset->key)) index = i;
    const QSignalBlocker quiet(SoundPreset);
    SoundPreset->setCurrentIndex(index);
}

}  // namespace vocarta::window
