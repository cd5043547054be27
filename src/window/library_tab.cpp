#include "window/library_tab.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

#include <QLocale>

#include "conversion/job_parameters.h"
#include "text/cp1251.h"
#include "text/human_units.h"
#include "text/plural.h"
#include "window/picker.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

LibraryTab::LibraryTab(QWidget* parent) : QWidget(parent) {
    // Library picker.
    Frame1 = makeGroup("Frame1", QStringLiteral("Откуда брать тексты?"),
                       QStringLiteral("Текст должен быть в кодировке Кирилица для Windows"));
    Drive1 = named(new QComboBox, "Drive1");
    Dir1 = named(new QListWidget, "Dir1");
    File1 = named(new QListWidget, "File1");
    // A long file name scrolls instead of being cut.
    File1->setTextElideMode(Qt::ElideNone);
    File1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        auto* v = new QVBoxLayout(Frame1);
        v->setContentsMargins(4, 4, 4, 4);
        v->addWidget(Drive1);
        v->addWidget(Dir1, 2);
        v->addWidget(File1, 3);
    }

    // Preview, size and sounding time.
    List1 = named(new QListWidget, "List1");
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Label5 = makeLabel("Label5", QStringLiteral("Размер файла"));
    Text2 = named(new QLineEdit, "Text2");
    Text2->setReadOnly(true);
    Text2->setMinimumWidth(Text2->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    Text2->setToolTip(QStringLiteral("Здесь будет указан размер выделенного файла"));
    Label5->setBuddy(Text2);
    Frame16 = makeGroup("Frame16", QStringLiteral("время звучания"));
    Text4 = named(new QLineEdit, "Text4");
    Text4->setReadOnly(true);
    // Room for a long book's estimate, the box's frame and margins included.
    Text4->setMinimumWidth(
        Text4->fontMetrics().horizontalAdvance(QStringLiteral("≈ 0000 ч 00 мин")) + 16);
    Text4->setToolTip(QStringLiteral("Примерное время звучания выделенной книги"));
    Text4->setAccessibleName(QStringLiteral("Время звучания"));
    // The estimate carries its own units; the label stays for the settings of older layouts.
    Label11 = makeLabel("Label11", QString());
    Label11->hide();
    {
        auto* h = new QHBoxLayout(Frame16);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(Text4, 1);
        h->addWidget(Label11);
    }

    // Delete and recode.
    Frame12 = makeGroup("Frame12", QStringLiteral("Дополнительная обработка файла"));
    Command7 = makeButton("Command7", QStringLiteral("Удалить"),
                          QStringLiteral("Удалить файл из библиотеки!!!"));
    Label9 = makeLabel("Label9", QStringLiteral("          укажите                      "
                                                "кодировку             исходного файла"));
    // Narrow enough that the three parts stand on lines of their own, as they always did.
    Label9->setWordWrap(true);
    Label9->setAlignment(Qt::AlignCenter);
    Label9->setFixedWidth(
        Label9->fontMetrics().horizontalAdvance(QStringLiteral("исходного файла  ")));
    Label9->setMinimumHeight(Label9->fontMetrics().lineSpacing() * 3 + 4);
    Command11 = makeButton("Command11", QStringLiteral("DOS"));
    Command18 = makeButton("Command18", QStringLiteral("KOI"));
    Command19 = makeButton("Command19", QStringLiteral("ISO"));
    // Its caption carries the book's title: shortened, never widening the right column.
    Command20 = named(new ElidedButton(QStringLiteral("Перекодировать файл")), "Command20");
    Command20->setToolTip(QStringLiteral("Записать новый файл в виндусовой кодировке"));
    // Offered once a book that needs it is chosen (or a code page was pressed for it).
    Command20->setEnabled(false);
    for (QPushButton* b : {Command11, Command18, Command19}) b->setCheckable(true);
    {
        auto* g = new QGridLayout(Frame12);
        g->setContentsMargins(4, 4, 4, 4);
        g->addWidget(Command7, 0, 0, 1, 3);
        g->addWidget(Label9, 1, 0, 1, 3, Qt::AlignHCenter);
        g->addWidget(Command11, 2, 0);
        g->addWidget(Command18, 2, 1);
        g->addWidget(Command19, 2, 2);
        g->addWidget(Command20, 3, 0, 1, 3);
    }

    // Start, continue, stop, settings.
    Frame15 = makeGroup("Frame15", QString());
    Command1 = makeButton("Command1", QStringLiteral("&Начать обработку текстового файла"),
                          QStringLiteral("Начать обработку текста"));
    // The button groups keep the picker's narrow margins: the menu bar above the tabs leaves
    // the design height no room for wider ones.
    {
        auto* v = new QVBoxLayout(Frame15);
        v->setContentsMargins(4, 4, 4, 4);
        v->addWidget(Command1);
    }
    Frame4 = makeGroup("Frame4", QStringLiteral("мультисессия"));
    Command21 = makeButton("Command21", QStringLiteral("&Продолжить сеанс"));
    Command10 = makeButton("Command10", QStringLiteral("&Закончить сеанс"),
                           QStringLiteral("Прервать обработку до следующего раза"));
    cmdStopRun = makeButton("cmdStopRun", QStringLiteral("&Остановить"),
                            QStringLiteral("Остановить озвучку, не закрывая программу: продолжить "
                                           "можно кнопкой «Продолжить сеанс»"));
    cmdStopRun->hide();  // only while a run is in progress
    {
        auto* v = new QVBoxLayout(Frame4);
        v->setContentsMargins(4, 4, 4, 4);
        v->addWidget(Command21);
        v->addWidget(cmdStopRun);
        v->addWidget(Command10);
    }
    Frame11 = makeGroup("Frame11", QStringLiteral("настройки"));
    Command6 =
        makeButton("Command6", QStringLiteral("Сохранить"), QStringLiteral("Сохранить настройки"));
    Command4 = makeButton("Command4", QStringLiteral("Загрузить"),
                          QStringLiteral("Загрузить ранее сохраненную конфигурацию"));
    {
        auto* h = new QHBoxLayout(Frame11);
        h->setContentsMargins(4, 4, 4, 4);
        h->addWidget(Command6);
        h->addWidget(Command4);
    }

    // Progress of a run.
    ProgressBar1 = named(new QProgressBar, "ProgressBar1");
    ProgressBar2 = named(new QProgressBar, "ProgressBar2");
    ProgressLabel1 = makeLabel("ProgressLabel1", QStringLiteral("книга"));
    ProgressLabel2 = makeLabel("ProgressLabel2", QStringLiteral("фрагмент"));
    ProgressBar1->setAccessibleName(QStringLiteral("Ход обработки книги"));
    ProgressBar2->setAccessibleName(QStringLiteral("Ход озвучивания фрагмента"));
    for (auto [bar, label] :
         {std::pair{ProgressBar1, ProgressLabel1}, {ProgressBar2, ProgressLabel2}}) {
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(14);
        bar->setToolTip(bar->accessibleName());
        label->setBuddy(bar);
        label->setToolTip(bar->accessibleName());
    }
    Label3 = makeLabel("Label3", QStringLiteral("текущий блок"));
    Text17 = named(new QLineEdit, "Text17");
    Label3->setBuddy(Text17);
    Text17->setReadOnly(true);
    Text17->setMaximumWidth(70);
    Text18 = named(new QPlainTextEdit, "Text18");
    Text18->setReadOnly(true);
    Text18->setMaximumBlockCount(500);
    Text18->setMaximumHeight(56);

    // Left: the picker; middle: preview and what is known of the book; right: the buttons.
    auto* middle = new QVBoxLayout;
    middle->addWidget(List1, 1);
    auto* info = new QHBoxLayout;
    auto* size = new QVBoxLayout;
    size->addWidget(Label5);
    size->addWidget(Text2);
    info->addLayout(size, 1);
    info->addWidget(Frame16);
    middle->addLayout(info);

    auto* right = new QVBoxLayout;
    right->addWidget(Frame15);
    right->addWidget(Frame4);
    right->addWidget(Frame12);
    right->addWidget(Frame11);
    right->setSpacing(2);
    right->addStretch(1);

    auto* top = new QHBoxLayout;
    Frame1->setMinimumWidth(150);
    top->addWidget(Frame1, 3);
    top->addLayout(middle, 5);
    top->addLayout(right, 3);

    auto* chunkRow = new QHBoxLayout;
    chunkRow->addWidget(Label3);
    chunkRow->addWidget(Text17);
    chunkRow->addWidget(Text18, 1);

    // The end of a run: what was made, and beside it the way to the book's folder.
    RunSummary = named(new QWidget, "RunSummary");
    RunSummaryText = makeLabel("RunSummaryText", QString());
    RunSummaryText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long folder path is cut at the window's edge (the tooltip has it whole) rather than
    // widening the window past its design size.
    RunSummaryText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cmdOpenFolder = makeButton("cmdOpenFolder", QStringLiteral("Открыть папку книги"));
    cmdOpenFolder->hide();
    RunSummaryRow = new QHBoxLayout(RunSummary);
    RunSummaryRow->setContentsMargins(0, 0, 0, 0);
    RunSummaryRow->addWidget(RunSummaryText, 1);
    RunSummaryRow->addWidget(cmdOpenFolder);
    RunSummary->hide();

    ResumeOffer = named(new QWidget, "ResumeOffer");
    ResumeOfferText = makeLabel("ResumeOfferText", QString());
    cmdResumeOffer = makeButton("cmdResumeOffer", QStringLiteral("Продолжить"));
    cmdResumeOfferDismiss = makeButton("cmdResumeOfferDismiss", QStringLiteral("Не сейчас"));
    {
        auto* h = new QHBoxLayout(ResumeOffer);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(ResumeOfferText, 1);
        h->addWidget(cmdResumeOffer);
        h->addWidget(cmdResumeOfferDismiss);
    }
    ResumeOffer->hide();

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(top, 1);
    auto* bars = new QGridLayout;
    bars->setVerticalSpacing(2);
    bars->addWidget(ProgressLabel1, 0, 0);
    bars->addWidget(ProgressBar1, 0, 1);
    bars->addWidget(ProgressLabel2, 1, 0);
    bars->addWidget(ProgressBar2, 1, 1);
    bars->setColumnStretch(1, 1);
    all->addLayout(bars);
    all->addWidget(RunSummary);
    all->addWidget(ResumeOffer);
    all->addLayout(chunkRow);

    // Tab goes from the books to the buttons that act on them, then to the tools.
    QWidget* order[] = {Drive1,     Dir1,      File1,     List1,    Command1, Command21,
                        cmdStopRun, Command10, Command6,  Command4, Command7, Command11,
                        Command18,  Command19, Command20, Text18};
    for (std::size_t k = 1; k < std::size(order); ++k) setTabOrder(order[k - 1], order[k]);

    m_picker = new Picker(Drive1, Dir1, File1, QStringLiteral("*"), this);
}

void LibraryTab::showBook(const library::BookInfo& info, bool idle) {
    clearBook(idle);
    for (const auto& line : info.preview) List1->addItem(q(text::cp1251ToUtf8(line)));
    showFileSize(info.fileSize);
    if (info.fileSize != info.size)
        Text2->setToolTip(
            Text2->toolTip() +
            QStringLiteral("; текст для озвучивания — %1")
                .arg(q(text::sizeInUnits(info.size, QLocale().decimalPoint().toStdString()))));
    Text2->repaint();
    Text4->setText(q(text::approximateDuration(info.soundingSeconds)));
    Text4->setToolTip(QStringLiteral("%1 час").arg(q(info.estimate)));
    Text4->repaint();
    // During a continued run the bars follow the run's chunks, not the book clicked.
    if (idle)
        ProgressBar1->setMaximum(clampToInt(std::max<std::int64_t>(1, info.bookProgressMaximum)));
}

void LibraryTab::showFileSize(std::uint64_t bytes) {
    Text2->setText(q(text::sizeInUnits(bytes, QLocale().decimalPoint().toStdString())));
    Text2->setToolTip(q(text::countRu(static_cast<std::int64_t>(std::min<std::uint64_t>(
                                          bytes, std::numeric_limits<std::int64_t>::max())),
                                      "байт", "байта", "байт")));
}

void LibraryTab::offerRecoding(const QString& caption) {
    Command20->setText(caption.isEmpty() ? QStringLiteral("Перекодировать файл") : caption);
    Command20->setEnabled(!caption.isEmpty());
}

void LibraryTab::clearBook(bool idle) {
    List1->clear();
    Text2->clear();
    Text2->setToolTip(QStringLiteral("Здесь будет указан размер выделенного файла"));
    Text4->clear();
    Text4->setToolTip(QStringLiteral("Примерное время звучания выделенной книги"));
    for (QPushButton* b : {Command11, Command18, Command19}) b->setChecked(false);
    offerRecoding({});
    // What the last run left is not this book's.
    RunSummary->hide();
    RunSummaryText->clear();
    cmdOpenFolder->hide();
    if (idle) {
        for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
            bar->setMaximum(1);
            bar->setValue(0);
        }
        Text17->clear();
    }
}

void LibraryTab::readInto(settings::Settings& s) const {
    const QString book = m_picker->selectedFile();
    if (!book.isEmpty()) {
        s.job.bookPath = m_picker->selectedPath().toStdString();
        s.job.nazvanie = conversion::titleFromFileName(book.toStdString());
    }
    s.libraryDrive = m_picker->drive().toStdString();
    s.libraryFolder = m_picker->folder().toStdString();
}

void LibraryTab::showValues(const settings::Settings& s) {
    if (!s.libraryDrive.empty()) m_picker->setDrive(q(s.libraryDrive));
    m_picker->setFolder(q(s.libraryFolder));
}

}  // namespace vocarta::window
