/*
 * Builds the page where a book is chosen and processed, and shows what is known of the chosen
 * book. The constructor creates the widgets, lays them out and hands the drive box, folder list
 * and file list to a Picker, which afterwards holds the selection. When a book is shown, the
 * previous book's traces are wiped first and the new figures filled in after. An idle flag passed
 * along that path keeps a run's progress on screen while the user looks at another book. Drive,
 * folder and chosen book are copied from the picker into the settings; on the way back the drive
 * and folder are restored.
 */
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

// Widgets are created without a parent and get one through the layouts, which also makes this tab
// their owner in the end. That fixes the order of the work: create, lay out, chain the tab order,
// then build the picker on the finished widgets. A widget left out of the layouts would stay a
// parentless window of its own.
LibraryTab::LibraryTab(QWidget* parent) : QWidget(parent) {
    // Library picker.
    bookSourceFrame =
        makeGroup("bookSourceFrame", QStringLiteral("Откуда брать тексты?"),
                  QStringLiteral("Текст должен быть в кодировке Кирилица для Windows"));
    bookDriveBox = named(new QComboBox, "bookDriveBox");
    bookFolderList = named(new QListWidget, "bookFolderList");
    bookFileList = named(new QListWidget, "bookFileList");
    // A long file name scrolls instead of being cut.
    bookFileList->setTextElideMode(Qt::ElideNone);
    bookFileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        auto* v = new QVBoxLayout(bookSourceFrame);
        v->setContentsMargins(4, 4, 4, 4);
        v->addWidget(bookDriveBox);
        // Spare height is shared 2 to 3 between folders and files; the drive box has no stretch
        // and keeps its natural height.
        v->addWidget(bookFolderList, 2);
        v->addWidget(bookFileList, 3);
    }

    // Preview, size and sounding time.
    bookPreview = named(new QListWidget, "bookPreview");
    bookPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fileSizeLabel = makeLabel("fileSizeLabel", QStringLiteral("Размер файла"));
    fileSizeBox = named(new QLineEdit, "fileSizeBox");
    fileSizeBox->setReadOnly(true);
    // Ten digits measured in the box's own font, so the minimum follows the user's font size
    // instead of a fixed pixel count.
    fileSizeBox->setMinimumWidth(
        fileSizeBox->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    fileSizeBox->setToolTip(QStringLiteral("Здесь будет указан размер выделенного файла"));
    fileSizeLabel->setBuddy(fileSizeBox);
    listeningTimeFrame = makeGroup("listeningTimeFrame", QStringLiteral("время звучания"));
    listeningTimeBox = named(new QLineEdit, "listeningTimeBox");
    listeningTimeBox->setReadOnly(true);
    // Room for a long book's estimate, the box's frame and margins included.
    listeningTimeBox->setMinimumWidth(
        listeningTimeBox->fontMetrics().horizontalAdvance(QStringLiteral("≈ 0000 ч 00 мин")) + 16);
    listeningTimeBox->setToolTip(QStringLiteral("Примерное время звучания выделенной книги"));
    listeningTimeBox->setAccessibleName(QStringLiteral("Время звучания"));
    // The estimate carries its own units; the label stays for the settings of older layouts.
    listeningTimeUnits = makeLabel("listeningTimeUnits", QString());
    // An explicit hide() outlasts the showing of the parent, and a hidden widget takes no room in
    // the layout, so the box beside it gets the whole frame.
    listeningTimeUnits->hide();
    {
        auto* h = new QHBoxLayout(listeningTimeFrame);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(listeningTimeBox, 1);
        h->addWidget(listeningTimeUnits);
    }

    // Delete and recode.
    bookToolsFrame = makeGroup("bookToolsFrame", QStringLiteral("Дополнительная обработка файла"));
    deleteBookButton = makeButton("deleteBookButton", QStringLiteral("Удалить"),
                                  QStringLiteral("Удалить файл из библиотеки!!!"));
    codePageHint =
        makeLabel("codePageHint", QStringLiteral("          укажите                      "
                                                 "кодировку             исходного файла"));
    // Narrow enough that the three parts stand on lines of their own, as they always did.
    codePageHint->setWordWrap(true);
    codePageHint->setAlignment(Qt::AlignCenter);
    // Measured from the longest of the three parts plus two spaces. A fixed pixel width would
    // break the lines elsewhere under another font.
    codePageHint->setFixedWidth(
        codePageHint->fontMetrics().horizontalAdvance(QStringLiteral("исходного файла  ")));
    // Three line heights and 4 pixels to spare, so a short window cannot squeeze the third line
    // out of the grid.
    codePageHint->setMinimumHeight(codePageHint->fontMetrics().lineSpacing() * 3 + 4);
    dosButton = makeButton("dosButton", QStringLiteral("DOS"));
    koiButton = makeButton("koiButton", QStringLiteral("KOI"));
    isoButton = makeButton("isoButton", QStringLiteral("ISO"));
    // Its caption carries the book's title: shortened, never widening the right column.
    recodeButton = named(new ElidedButton(QStringLiteral("Перекодировать файл")), "recodeButton");
    recodeButton->setToolTip(QStringLiteral("Записать новый файл в виндусовой кодировке"));
    // Offered once a book that needs it is chosen (or a code page was pressed for it).
    recodeButton->setEnabled(false);
    // Checkable, so a pressed code page stays visibly down. clearBook() relies on this too:
    // setChecked() does nothing on a button that is not checkable.
    for (QPushButton* b : {dosButton, koiButton, isoButton}) b->setCheckable(true);
    {
        auto* g = new QGridLayout(bookToolsFrame);
        g->setContentsMargins(4, 4, 4, 4);
        g->addWidget(deleteBookButton, 0, 0, 1, 3);
        g->addWidget(codePageHint, 1, 0, 1, 3, Qt::AlignHCenter);
        g->addWidget(dosButton, 2, 0);
        g->addWidget(koiButton, 2, 1);
        g->addWidget(isoButton, 2, 2);
        g->addWidget(recodeButton, 3, 0, 1, 3);
    }

    // Start, continue, stop, settings.
    startFrame = makeGroup("startFrame", QString());
    startButton = makeButton("startButton", QStringLiteral("&Начать обработку текстового файла"),
                             QStringLiteral("Начать обработку текста"));
    // The button groups keep the picker's narrow margins: the menu bar above the tabs leaves
    // the design height no room for wider ones.
    {
        auto* v = new QVBoxLayout(startFrame);
        v->setContentsMargins(4, 4, 4, 4);
        v->addWidget(startButton);
    }
    sessionFrame = makeGroup("sessionFrame", QStringLiteral("мультисессия"));
    continueButton = makeButton("continueButton", QStringLiteral("&Продолжить сеанс"));
    finishButton = makeButton("finishButton", QStringLiteral("&Закончить сеанс"),
                              QStringLiteral("Прервать обработку до следующего раза"));
    cmdStopRun = makeButton("cmdStopRun", QStringLiteral("&Остановить"),
                            QStringLiteral("Остановить озвучку, не закрывая программу: продолжить "
                                           "можно кнопкой «Продолжить сеанс»"));
    cmdStopRun->hide();  // only while a run is in progress
    {
        auto* v = new QVBoxLayout(sessionFrame);
        v->setContentsMargins(4, 4, 4, 4);
        v->addWidget(continueButton);
        v->addWidget(cmdStopRun);
        v->addWidget(finishButton);
    }
    settingsFrame = makeGroup("settingsFrame", QStringLiteral("настройки"));
    saveSettingsButton = makeButton("saveSettingsButton", QStringLiteral("Сохранить"),
                                    QStringLiteral("Сохранить настройки"));
    loadSettingsButton = makeButton("loadSettingsButton", QStringLiteral("Загрузить"),
                                    QStringLiteral("Загрузить ранее сохраненную конфигурацию"));
    {
        auto* h = new QHBoxLayout(settingsFrame);
        h->setContentsMargins(4, 4, 4, 4);
        h->addWidget(saveSettingsButton);
        h->addWidget(loadSettingsButton);
    }

    // Progress of a run.
    bookProgressBar = named(new QProgressBar, "bookProgressBar");
    chunkProgressBar = named(new QProgressBar, "chunkProgressBar");
    bookProgressLabel = makeLabel("bookProgressLabel", QStringLiteral("книга"));
    chunkProgressLabel = makeLabel("chunkProgressLabel", QStringLiteral("фрагмент"));
    bookProgressBar->setAccessibleName(QStringLiteral("Ход обработки книги"));
    chunkProgressBar->setAccessibleName(QStringLiteral("Ход озвучивания фрагмента"));
    // The element type is deduced from the first entry alone, which is why std::pair is spelled
    // out there; the second pair of braces is then converted to it.
    for (auto [bar, label] :
         {std::pair{bookProgressBar, bookProgressLabel}, {chunkProgressBar, chunkProgressLabel}}) {
        // The maximum is 1 and not 0 because Qt draws a bar whose minimum and maximum are both 0
        // as a moving busy indicator. clearBook() and showBook() keep to the same lower limit.
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(14);
        // The tooltip is copied from the accessible name, so the names have to be set before this
        // loop runs.
        bar->setToolTip(bar->accessibleName());
        label->setBuddy(bar);
        label->setToolTip(bar->accessibleName());
    }
    currentChunkLabel = makeLabel("currentChunkLabel", QStringLiteral("текущий блок"));
    currentChunkBox = named(new QLineEdit, "currentChunkBox");
    currentChunkLabel->setBuddy(currentChunkBox);
    currentChunkBox->setReadOnly(true);
    currentChunkBox->setMaximumWidth(70);
    statusBox = named(new QPlainTextEdit, "statusBox");
    statusBox->setReadOnly(true);
    // Beyond 500 text blocks the oldest are dropped from the top, so the messages of a long run
    // cannot grow without limit.
    statusBox->setMaximumBlockCount(500);
    statusBox->setMaximumHeight(56);

    // Left: the picker; middle: preview and what is known of the book; right: the buttons.
    auto* middle = new QVBoxLayout;
    middle->addWidget(bookPreview, 1);
    auto* info = new QHBoxLayout;
    auto* size = new QVBoxLayout;
    size->addWidget(fileSizeLabel);
    size->addWidget(fileSizeBox);
    info->addLayout(size, 1);
    info->addWidget(listeningTimeFrame);
    middle->addLayout(info);

    auto* right = new QVBoxLayout;
    right->addWidget(startFrame);
    right->addWidget(sessionFrame);
    right->addWidget(bookToolsFrame);
    right->addWidget(settingsFrame);
    right->setSpacing(2);
    // The stretch at the end takes up the spare height; without it the four groups would be spread
    // down the column.
    right->addStretch(1);

    auto* top = new QHBoxLayout;
    bookSourceFrame->setMinimumWidth(150);
    // The stretch factors are 3, 5 and 3: with 1100 pixels to share, the columns get about 300,
    // 500 and 300, as far as their minimum widths allow.
    top->addWidget(bookSourceFrame, 3);
    top->addLayout(middle, 5);
    top->addLayout(right, 3);

    auto* chunkRow = new QHBoxLayout;
    chunkRow->addWidget(currentChunkLabel);
    chunkRow->addWidget(currentChunkBox);
    chunkRow->addWidget(statusBox, 1);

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
    // Unlike RunSummary, this offer is not touched by clearBook(), so choosing another book does
    // not withdraw it.
    ResumeOffer->hide();

    // Constructed on the tab itself, this is the layout that adopts the others. Widgets put into
    // top, bars and chunkRow become children of the tab when those layouts are added here.
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    // The only row with a stretch factor: a taller window enlarges the lists and the preview,
    // while bars, notices and status keep their height.
    all->addLayout(top, 1);
    auto* bars = new QGridLayout;
    bars->setVerticalSpacing(2);
    bars->addWidget(bookProgressLabel, 0, 0);
    bars->addWidget(bookProgressBar, 0, 1);
    bars->addWidget(chunkProgressLabel, 1, 0);
    bars->addWidget(chunkProgressBar, 1, 1);
    // The caption column is as wide as the longer caption and the bars take the rest, so both bars
    // begin and end at the same place.
    bars->setColumnStretch(1, 1);
    all->addLayout(bars);
    all->addWidget(RunSummary);
    all->addWidget(ResumeOffer);
    all->addLayout(chunkRow);

    // Tab goes from the books to the buttons that act on them, then to the tools.
    QWidget* order[] = {bookDriveBox,       bookFolderList,     bookFileList,     bookPreview,
                        startButton,        continueButton,     cmdStopRun,       finishButton,
                        saveSettingsButton, loadSettingsButton, deleteBookButton, dosButton,
                        koiButton,          isoButton,          recodeButton,     statusBox};
    // Each call links one neighbouring pair, so the 16 widgets need 15 calls and k starts at 1. Qt
    // requires both widgets to be in the same window, hence the loop comes after the layouts have
    // given them their parent. Hidden widgets such as cmdStopRun keep their place in the chain and
    // are skipped until shown.
    for (std::size_t k = 1; k < std::size(order); ++k) setTabOrder(order[k - 1], order[k]);

    // Comes last because it works on the three finished widgets. readInto() and showValues() count
    // on m_picker being set from here on.
    m_picker = new Picker(bookDriveBox, bookFolderList, bookFileList, QStringLiteral("*"), this);
}

// Clearing comes first because it resets the tooltips, the code page buttons and the recode offer
// as well as the texts. Pass idle as false while a run is going on, and the bars and the chunk box
// stay as they are. When idle, the book bar's maximum is the book's own, but at least 1: a
// bookProgressMaximum of 0 gives 1, one of 40 gives 40, and the value stays at the 0 set by
// clearBook().
void LibraryTab::showBook(const library::BookInfo& info, bool idle) {
    clearBook(idle);
    // The preview lines are held in Windows-1251 and must be converted before Qt can show them;
    // passed on raw, Cyrillic would be garbled.
    for (const auto& line : info.preview) bookPreview->addItem(q(text::cp1251ToUtf8(line)));
    showFileSize(info.fileSize);
    // Has to follow showFileSize(), which replaces the tooltip: the size of the text is appended
    // to the byte count put there. With equal sizes the addition would tell nothing new, so it is
    // left out.
    if (info.fileSize != info.size)
        fileSizeBox->setToolTip(
            fileSizeBox->toolTip() +
            QStringLiteral("; текст для озвучивания — %1")
                .arg(q(text::sizeInUnits(info.size, QLocale().decimalPoint().toStdString()))));
    // repaint() draws at once instead of queuing an update, so the size is visible even if the
    // caller stays busy before the event loop runs again.
    fileSizeBox->repaint();
    listeningTimeBox->setText(q(text::approximateDuration(info.soundingSeconds)));
    listeningTimeBox->setToolTip(QStringLiteral("%1 час").arg(q(info.estimate)));
    listeningTimeBox->repaint();
    // During a continued run the bars follow the run's chunks, not the book clicked.
    if (idle)
        bookProgressBar->setMaximum(
            clampToInt(std::max<std::int64_t>(1, info.bookProgressMaximum)));
}

// The box gets the size in readable units with the locale's decimal sign; the tooltip keeps the
// byte count.
void LibraryTab::showFileSize(std::uint64_t bytes) {
    fileSizeBox->setText(q(text::sizeInUnits(bytes, QLocale().decimalPoint().toStdString())));
    // The count is capped before the cast: 2^63 bytes would otherwise turn negative as a signed
    // number, and now gives 9223372036854775807. The three word forms follow Russian counting, as
    // in 1 байт, 2 байта, 5 байт.
    fileSizeBox->setToolTip(q(text::countRu(static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                bytes, std::numeric_limits<std::int64_t>::max())),
                                            "байт", "байта", "байт")));
}

// The caption decides both text and state. An empty one withdraws the offer by restoring the
// neutral text and disabling the button, so the two cannot disagree.
void LibraryTab::offerRecoding(const QString& caption) {
    recodeButton->setText(caption.isEmpty() ? QStringLiteral("Перекодировать файл") : caption);
    recodeButton->setEnabled(!caption.isEmpty());
}

// Wipes what belongs to the book last shown, and the summary of the last run with it. The picker's
// selection is left alone, so readInto() still finds the chosen file afterwards.
void LibraryTab::clearBook(bool idle) {
    bookPreview->clear();
    fileSizeBox->clear();
    // showFileSize() overwrote this hint with a byte count, so it is put back here. The wording
    // repeats the constructor's, and so does the listening time's below; change them together.
    fileSizeBox->setToolTip(QStringLiteral("Здесь будет указан размер выделенного файла"));
    listeningTimeBox->clear();
    listeningTimeBox->setToolTip(QStringLiteral("Примерное время звучания выделенной книги"));
    for (QPushButton* b : {dosButton, koiButton, isoButton}) b->setChecked(false);
    offerRecoding({});
    // What the last run left is not this book's.
    RunSummary->hide();
    RunSummaryText->clear();
    cmdOpenFolder->hide();
    if (idle) {
        for (QProgressBar* bar : {bookProgressBar, chunkProgressBar}) {
            // A bar left at 40 falls outside the new range, which makes Qt reset it to a state
            // before its minimum; setValue(0) then brings it to a proper start.
            bar->setMaximum(1);
            bar->setValue(0);
        }
        currentChunkBox->clear();
    }
}

// With no file selected, the book path and title already in s are kept, while drive and folder are
// overwritten in either case. Fields not named here stay untouched, so s may already carry values
// from elsewhere.
void LibraryTab::readInto(settings::Settings& s) const {
    const QString book = m_picker->selectedFile();
    if (!book.isEmpty()) {
        s.job.bookPath = m_picker->selectedPath().toStdString();
        // The title is derived from the bare file name, not from the full path stored above it.
        s.job.bookName = conversion::titleFromFileName(book.toStdString());
    }
    s.libraryDrive = m_picker->drive().toStdString();
    s.libraryFolder = m_picker->folder().toStdString();
}

// Restores where the user was browsing, not the book: s.job.bookPath is not read here, so this is
// not a full inverse of readInto().
void LibraryTab::showValues(const settings::Settings& s) {
    // An empty drive means none was saved, and the picker stays on its present one. The folder is
    // set after the drive so that the saved folder has the last word, and it is passed on even
    // when empty.
    if (!s.libraryDrive.empty()) m_picker->setDrive(q(s.libraryDrive));
    m_picker->setFolder(q(s.libraryFolder));
}

}  // namespace vocarta::window
