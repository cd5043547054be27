/*
 * Builds the dictionary page and ties its widgets to m_editor, which holds the edit rows and
 * carries out adds, write-backs and the clean-up tools. The lists read the dictionary itself
 * through a model and a filter, so a handler that changes entries calls syncLists() afterwards,
 * and showRows() where the editor's rows may differ. Text from the widgets is converted to cp1251
 * first; a character that does not fit is reported and the action dropped. onComplexCheck() loops
 * over overlapping pairs and waits inside m_frame; onAnswer() and onStopCheck() run during that
 * wait and end it.
 */
#include "window/dictionary_tab.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "dictionary/complex_check.h"
#include "dictionary/duplicates.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/plural.h"
#include "window/block_list_view.h"
#include "window/overlap_frame.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

namespace vd = vocarta::dictionary;

namespace {

QString qcp(std::string_view cp1251) {
    return q(text::cp1251ToUtf8(cp1251));
}
// Widget text -> cp1251; characters the code page lacks are refused with a message.
std::string cpOf(const QString& s, std::string_view what) {
    return text::utf8ToCp1251Strict(s.toStdString(), what);
}

// The tables below are indexed by the same k from 0 to 4, and blockAt(k) is the dictionary's
// number for that block. Their order must stay the same in all of them, or a list would get
// another block's caption or tooltip.
constexpr int kBlocks = 5;
int blockAt(int k) {
    return vd::kFirstBlock + k;
}

const char* const kListNames[kBlocks] = {"glitchesList", "phrasesList", "namesList", "mainList",
                                         "rulesList"};
const char* const kListTips[kBlocks] = {"Блок словаря ГЛЮКИ", "Блок словаря СЛОВОСОЧЕТАНИЯ",
                                        "Блок словаря ИМЕНА И НАЗВАНИЯ", "ОСНОВНОЙ блок словаря",
                                        "Блок словаря ОБЩИЕ ПРАВИЛА"};
const char* const kCountNames[kBlocks] = {"glitchesCount", "phrasesCount", "namesCount",
                                          "mainCount", "rulesCount"};
const char* const kCountTips[kBlocks] = {
    "Количество записей в блоке ГЛЮКИ", "Количество записей в блоке СЛОВОСОЧЕТАНИЯ",
    "Количество записей в блоке ИМЕНА И НАЗВАНИЯ", "Количество записей в ОСНОВНОМ блоке",
    "Количество записей в блоке ОБЩИЕ ПРАВИЛА"};
const char* const kAddNames[kBlocks] = {"addGlitchButton", "addPhraseButton", "addNameButton",
                                        "addMainButton", "addRuleButton"};
const char* const kAddCaptions[kBlocks] = {"Глюки", "Словосочетания", "Имена и названия",
                                           "Основной словарь", "Общие правила"};
const char* const kAddTips[kBlocks] = {"Добавить в ГЛЮКИ", "Добавить в СЛОВОСОЧЕТАНИЯ",
                                       "Добавить в ИМЕНА И НАЗВАНИЯ", "Добавить в ОСНОВНОЙ СЛОВАРЬ",
                                       "Добавить в ОБЩИЕ ПРАВИЛА"};
const char* const kRowNames[vd::kRowCount] = {"editRow1", "editRow2", "editRow3",
                                              "editRow4", "editRow5", "editRow6",
                                              "editRow7", "editRow8", "editRow9"};

// The edit is created without a parent; the layout it is put into gives it one. An empty tooltip
// is not set at all.
QLineEdit* makeEdit(const char* name, const QString& toolTip = {}) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromUtf8(name));
    if (!toolTip.isEmpty()) e->setToolTip(toolTip);
    return e;
}

}  // namespace

// ---- DictionaryTab ----

DictionaryTab::DictionaryTab(vd::Dictionary& dict, conversion::SpeechEngine* engine,
                             QWidget* parent)
    : QWidget(parent), m_dict(dict), m_engine(engine), m_editor(dict) {
    // The order matters: refreshFromDictionary() writes into the widgets and models that buildUi()
    // creates, and the connection below uses m_frame, which is created there too.
    buildUi();
    refreshFromDictionary();
    // A quit during a wait leaves the nested loop; the scan must not go on with a dying window.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_frame->setQuitting(); });
}

DictionaryTab::~DictionaryTab() {
    // Sets the same flag as the aboutToQuit connection; onComplexCheck() tests it after each wait
    // and then returns without going on to its closing messages.
    m_frame->setQuitting();
}

void DictionaryTab::buildUi() {
    // This layout belongs to the tab, so the widgets in the layouts added to it become the tab's
    // children and are deleted with it. The lists have the stretch and take the spare height.
    auto* top = new QVBoxLayout(this);
    top->addLayout(buildBlockLists(), 1);
    auto* lower = new QHBoxLayout;
    lower->addLayout(buildEditRows(), 3);
    lower->addLayout(buildTools(), 1);
    top->addLayout(lower);
    top->addWidget(buildOverlapFrame());
}

// The filter over the lists, the block lists with their count boxes and add buttons.
QLayout* DictionaryTab::buildBlockLists() {
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* all = new QVBoxLayout;
    all->setSpacing(2);  // the filter stays close to the lists it filters
    Filter = makeEdit("DictionaryFilter",
                      QStringLiteral("Показать только записи, в которых есть этот текст"));
    Filter->setPlaceholderText(QStringLiteral("Найти в словаре…"));
    Filter->setAccessibleName(QStringLiteral("Найти в словаре"));
    Filter->setClearButtonEnabled(true);
    connect(Filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    all->addWidget(Filter);
    auto* blocks = new QHBoxLayout;
    for (int k = 0; k < kBlocks; ++k) {
        auto* col = new QVBoxLayout;
        auto* view = new QListView;
        view->setObjectName(QString::fromUtf8(kListNames[k]));
        view->setToolTip(QString::fromUtf8(kListTips[k]));
        view->setFont(mono);
        // Lets the view measure one row for the whole list, which matters for a long block. It
        // holds as long as the entries share one font and one line each.
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A view does not take ownership of its delegate, so the view is passed as the parent to
        // have it deleted in time. The models below get the tab as parent for the same reason.
        view->setItemDelegate(new EntryDelegate(view));
        // Small when the overlap frame needs the room; a click shows a long entry whole in
        // the wide middle row.
        view->setMinimumHeight(40);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_models[static_cast<std::size_t>(k)] = new BlockListModel(m_dict, blockAt(k), this);
        // The list shows its block through the filter; rows of the block are source rows.
        auto* shown = new QSortFilterProxyModel(this);
        shown->setSourceModel(m_models[static_cast<std::size_t>(k)]);
        shown->setFilterCaseSensitivity(Qt::CaseInsensitive);
        m_filtered[static_cast<std::size_t>(k)] = shown;
        view->setModel(shown);
        // A copy made in each pass: the click and add handlers capture it by value and so keep the
        // number of their own block.
        const int block = blockAt(k);
        // The clicked index counts the filtered rows. If the filter leaves rows 4 and 9 of the
        // block, a click on the second one arrives as row 1 and mapToSource() makes it row 9,
        // which is what the editor needs.
        connect(view, &QListView::clicked, this, [this, block, shown](const QModelIndex& i) {
            onListClicked(block, shown->mapToSource(i));
        });
        lists[static_cast<std::size_t>(k)] = view;

        auto* count = makeEdit(kCountNames[k], QString::fromUtf8(kCountTips[k]));
        count->setReadOnly(true);
        countBoxes[static_cast<std::size_t>(k)] = count;
        auto* add = makeButton(kAddNames[k], QString::fromUtf8(kAddCaptions[k]),
                               QString::fromUtf8(kAddTips[k]));
        connect(add, &QPushButton::clicked, this, [this, block] { onAdd(block); });
        addButtons[static_cast<std::size_t>(k)] = add;

        col->addWidget(view, 1);
        col->addWidget(count);
        col->addWidget(add);
        blocks->addLayout(col, 1);
    }
    all->addLayout(blocks, 1);
    return all;
}

void DictionaryTab::applyFilter() {
    // The text is matched literally, so characters such as "*" or "." stand for themselves, and an
    // empty text shows the whole block again. The counts come after it because they read the
    // filtered row numbers.
    for (auto* f : m_filtered) f->setFilterFixedString(Filter->text());
    showCounts();
}

// The nine edit rows, each with its speak button (the middle one framed), and write-back.
QLayout* DictionaryTab::buildEditRows() {
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* rowsBox = new QVBoxLayout;
    rowsBox->setSpacing(3);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(1);
    for (int k = 0; k < vd::kRowCount; ++k) {
        // The middle row is the entry clicked in a list; the others are its neighbours.
        auto* speakBtn = makePictureButton(
            ("speakRow" + std::to_string(1 + k)).c_str(), "audio-volume-high", QStringLiteral("♪"),
            k == vd::kRowCount / 2 ? QStringLiteral("Произнести выбранную запись")
                                   : QStringLiteral("Произнести запись в этой строке"));
        speakBtn->setAccessibleName(QStringLiteral("Произнести строку %1").arg(k + 1));
        // k is captured by value, so each button keeps the row it was made for.
        connect(speakBtn, &QPushButton::clicked, this, [this, k] { onSpeakRow(k); });
        auto* row = makeEdit(kRowNames[k]);
        row->setAccessibleName(QStringLiteral("Строка правки %1").arg(k + 1));
        row->setFont(mono);
        // Index 4 is the middle of the nine rows, the same one that vd::kRowCount / 2 picks for
        // the tooltip above (9 / 2 = 4).
        row->setFrame(k == 4);
        // Taken after the font and frame are set, since both affect the size hint. The fixed
        // height keeps a button from making its row taller than the edit beside it.
        speakBtn->setFixedSize(36, row->sizeHint().height());
        speakButtons[static_cast<std::size_t>(k)] = speakBtn;
        rows[static_cast<std::size_t>(k)] = row;
        grid->addWidget(speakBtn, k, 0);
        grid->addWidget(row, k, 1);
    }
    rowsBox->addLayout(grid);
    applyEditsButton =
        makeButton("applyEditsButton", QStringLiteral("Занести исправления в словарь"),
                   QStringLiteral("Нажмите, если Вы корректировали эти записи"));
    connect(applyEditsButton, &QPushButton::clicked, this, [this] { onWriteBack(); });
    rowsBox->addWidget(applyEditsButton);
    return rowsBox;
}

// Version, counts, saving, the clean-up tools and, below them, the pronunciation tester.
QLayout* DictionaryTab::buildTools() {
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The pronunciation tester: word "=" / pronunciation "Проверить ".
    auto* tester = new QGridLayout;
    tester->setSpacing(3);
    testWordBox = makeEdit("testWordBox");
    testWordBox->setFont(mono);
    speakPlainButton = makeButton("speakPlainButton", QStringLiteral("="),
                                  QStringLiteral("Произнести стандартными средствами SAPI-4 (без "
                                                 "использования словарей)"));
    testPronunciationBox = makeEdit("testPronunciationBox");
    testPronunciationBox->setFont(mono);
    speakTestButton = makeButton("speakTestButton", QStringLiteral("Проверить "));
    speakTestButton->setIcon(QIcon::fromTheme(QStringLiteral("audio-volume-high")));
    connect(speakPlainButton, &QPushButton::clicked, this, [this] { onTesterEquals(); });
    connect(speakTestButton, &QPushButton::clicked, this, [this] { onTesterCheck(); });
    tester->addWidget(testWordBox, 0, 0);
    tester->addWidget(speakPlainButton, 0, 1);
    tester->addWidget(testPronunciationBox, 1, 0);
    tester->addWidget(speakTestButton, 1, 1);
    tester->setColumnStretch(0, 1);

    auto* tools = new QVBoxLayout;
    tools->setSpacing(3);
    versionLabel = makeLabel("versionLabel", QStringLiteral("Версия словаря"));
    versionBox = makeEdit("versionBox");
    versionBox->setFont(mono);
    // Besides the total, this box shows the running count of a tool at work, through
    // setRecordCount().
    entryCountBox = makeEdit("entryCountBox", QStringLiteral("Количество записей"));
    entryCountBox->setReadOnly(true);
    saveDictionaryButton = makeButton("saveDictionaryButton", QStringLiteral("Сохранить словарь"),
                                      QStringLiteral("Сохраняет Ваши изменения в текущем словаре"));
    mergeDictionariesCheck =
        makeCheck("mergeDictionariesCheck", QStringLiteral("Объединять словари"), false);
    removeRepeatsButton = makeButton("removeRepeatsButton", QStringLiteral("Удалить повторы"),
                                     QStringLiteral("Убирает повторы и пустые строчки"));
    findDiscrepanciesButton =
        makeButton("findDiscrepanciesButton", QStringLiteral("Найти разночтения"),
                   QStringLiteral("Ишет разные правила для одного и того же слова"));
    complexCheckButton =
        makePictureButton("complexCheckButton", "edit-find", QStringLiteral("Проверка"),
                          QStringLiteral("Комплексная проверка словаря"));
    connect(saveDictionaryButton, &QPushButton::clicked, this, [this] { onSave(); });
    connect(removeRepeatsButton, &QPushButton::clicked, this, [this] { onRemoveDuplicates(); });
    connect(findDiscrepanciesButton, &QPushButton::clicked, this, [this] { onFindConflicts(); });
    connect(complexCheckButton, &QPushButton::clicked, this, [this] { onComplexCheck(); });
    auto* version = new QHBoxLayout;
    version->addWidget(versionLabel);
    version->addWidget(versionBox, 1);
    tools->addLayout(version);
    tools->addWidget(entryCountBox);
    tools->addWidget(saveDictionaryButton);
    tools->addWidget(mergeDictionariesCheck);
    tools->addWidget(removeRepeatsButton);
    tools->addWidget(findDiscrepanciesButton);
    tools->addWidget(complexCheckButton);
    tools->addStretch(1);
    tools->addLayout(tester);
    return tools;
}

// The overlap frame, hidden until the scan shows a pair; its widgets under their names here.
QWidget* DictionaryTab::buildOverlapFrame() {
    m_frame = new OverlapFrame;
    // The members set here point at the frame's own widgets and are no copies: onAnswer() reads
    // the corrected text of a pair through firstEntryBox and secondEntryBox.
    overlapFrame = m_frame;
    firstEntryLabel = m_frame->firstEntryLabel;
    firstBlockBox = m_frame->firstBlockBox;
    firstEntryBox = m_frame->firstEntryBox;
    secondEntryLabel = m_frame->secondEntryLabel;
    secondBlockBox = m_frame->secondBlockBox;
    secondEntryBox = m_frame->secondEntryBox;
    deleteSecondButton = m_frame->deleteSecondButton;
    deleteFirstButton = m_frame->deleteFirstButton;
    saveFirstButton = m_frame->saveFirstButton;
    skipPairButton = m_frame->skipPairButton;
    saveSecondButton = m_frame->saveSecondButton;
    skipBlockButton = m_frame->skipBlockButton;
    Countdown = m_frame->Countdown;
    StopCheck = m_frame->StopCheck;
    waitTimer = m_frame->waitTimer;
    // The frame only passes on what the user chose. The change to the dictionary and the end of
    // the wait happen in onAnswer() and onStopCheck().
    connect(m_frame, &OverlapFrame::answered, this, [this](vd::OverlapAnswer a) { onAnswer(a); });
    connect(m_frame, &OverlapFrame::stopRequested, this, [this] { onStopCheck(); });
    return m_frame;
}

bool DictionaryTab::mergeChecked() const {
    return mergeDictionariesCheck->isChecked();
}

void DictionaryTab::setDictionaryFolder(const QString& folder) {
    m_folder = folder;
}

// The folder for saving and for the editor's additions: the one set by setDictionaryFolder(), else
// the folder of the loaded dictionary file, else the current directory.
QString DictionaryTab::dictionaryFolder() const {
    if (!m_folder.isEmpty()) return m_folder;
    if (!m_dict.loadedPath.empty()) return QFileInfo(q(m_dict.loadedPath)).absolutePath();
    return QDir::currentPath();
}

// ---- showing ----

void DictionaryTab::syncLists() {
    // The models hold no entries, just a row number count that goes stale when a block changes.
    // Call this before using an index or a filtered count that depends on the change.
    for (auto* m : m_models) m->sync();
}

void DictionaryTab::showRows() {
    // Overwrites whatever was typed in the rows, so pullRows() has to come first where the typed
    // text matters.
    for (int k = 0; k < vd::kRowCount; ++k)
        rows[static_cast<std::size_t>(k)]->setText(qcp(m_editor.row(k)));
}

// Each block's entries; while the filter holds text, how many of them it shows.
void DictionaryTab::showCounts() {
    // While filtering, a box shows the filtered and the full number, such as "12 из 340".
    const bool filtering = Filter && !Filter->text().isEmpty();
    for (int k = 0; k < kBlocks; ++k) {
        const QString all = QString::number(m_dict.block(blockAt(k)).count());
        countBoxes[static_cast<std::size_t>(k)]->setText(
            filtering ? QStringLiteral("%1 из %2")
                            .arg(m_filtered[static_cast<std::size_t>(k)]->rowCount())
                            .arg(all)
                      : all);
    }
}

// The record-count box while a tool runs: repainted at most every 50 ms so that a long walk
// stays a walk and not a stream of repaints.
void DictionaryTab::setRecordCount(long long n, bool force) {
    // With calls at 0, 20, 40 and 60 ms the box is painted at 0 and at 60. A tool's last number
    // might fall into such a gap, so callers pass force for it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!force && now - m_lastCountPaint < 50) return;
    m_lastCountPaint = now;
    entryCountBox->setText(QString::number(n));
    // Painted at once, because a running tool does not return to the event loop, where an ordinary
    // update would be drawn.
    entryCountBox->repaint();
}

void DictionaryTab::refreshFromDictionary() {
    m_editor.dictionaryLoaded();
    // Remembers the generation that matches the file just loaded; onSave() moves it on after a
    // successful save.
    m_cleanGeneration = m_dict.generation();
    // The models are synced before showCounts(), which takes the filtered numbers from them.
    syncLists();
    versionBox->setText(qcp(m_dict.version));
    entryCountBox->setText(QString::number(m_dict.dicItem()));
    showCounts();
}

// Row widgets -> editor; false (with a message) when a row holds characters cp1251 lacks.
bool DictionaryTab::pullRows() {
    // Stops at the first row that cannot be converted. Earlier rows have then reached the editor
    // but not the dictionary, because onWriteBack() gives up on false.
    try {
        for (int k = 0; k < vd::kRowCount; ++k)
            m_editor.setRow(k, cpOf(rows[static_cast<std::size_t>(k)]->text(), "строка правки"));
    } catch (const Error& e) {
        report(q(e.what()));
        return false;
    }
    return true;
}

// Takes text already in cp1251, so callers convert first and report a failed conversion
// themselves. Without an engine it leaves a message and does nothing else.
void DictionaryTab::speak(const std::string& cp1251) {
    if (!m_engine) {
        report(QStringLiteral("Нет голосового движка: произнести нечем"));
        return;
    }
    try {
        m_engine->setOutputToSpeaker();
        m_engine->speak(cp1251);
    } catch (const Error& e) {
        report(q(e.what()));
        return;
    }
    // Sent only when the engine took the text: the paths above that report a problem return before
    // it.
    emit speechQueued();
}

// While a run is in progress the buttons that speak and the complex check are disabled; editing,
// saving and the other tools stay available.
void DictionaryTab::setRunInProgress(bool running) {
    for (QPushButton* b : speakButtons) b->setEnabled(!running);
    for (QPushButton* b : {speakPlainButton, speakTestButton, complexCheckButton})
        b->setEnabled(!running);
}

// ---- the editor ----

void DictionaryTab::onListClicked(int block, const QModelIndex& index) {
    // The index is already one of the block's own rows, because the caller has mapped it back
    // through the filter.
    if (!index.isValid()) return;
    m_editor.showNeighbourhood(block, static_cast<std::size_t>(index.row()));
    // The rows are redrawn only if the editor really shows a neighbourhood in this block;
    // otherwise text typed in them stays as it is.
    if (m_editor.neighbourhoodShown() && m_editor.shownBlock() == block) showRows();
}

void DictionaryTab::onAdd(int block) {
    std::string w, p;
    // Both texts are converted before the editor is called, so a character outside cp1251 leaves
    // the dictionary as it was and the two boxes filled for correction.
    try {
        w = cpOf(testWordBox->text(), "слово");
        p = cpOf(testPronunciationBox->text(), "произношение");
    } catch (const Error& e) {
        report(q(e.what()));
        return;
    }
    const vd::AddResult r = m_editor.addRule(block, w, p, dictionaryFolder().toStdString());
    // A log error is reported but does not stop the method: the lists are synced and the boxes
    // cleared as after an add without one.
    if (!r.logError.empty()) report(q(r.logError));
    syncLists();
    showRows();
    auto* view = lists[static_cast<std::size_t>(block - vd::kFirstBlock)];
    const auto k = static_cast<std::size_t>(block - vd::kFirstBlock);
    // r.position is a row of the block, so it is mapped into the filtered list; syncLists() has to
    // run first for the model to know the row. If the filter hides the new entry, the mapped index
    // is invalid and the list does not scroll.
    view->scrollTo(
        m_filtered[k]->mapFromSource(m_models[k]->index(static_cast<int>(r.position), 0)));
    testWordBox->clear();
    testPronunciationBox->clear();
    repaint();
}

void DictionaryTab::onWriteBack() {
    // The typed text has to reach the editor first, since writeBack() works on the editor's rows
    // and not on the widgets.
    if (!pullRows()) return;
    const vd::WriteBack wb = m_editor.writeBack([this](int n) { setRecordCount(n, false); });
    if (!wb.written) {
        report(q(wb.message));
        return;
    }
    // Forced, so that the final total is shown even when the last progress call was less than 50
    // ms ago.
    setRecordCount(static_cast<long long>(wb.removal.total), true);
    removeRepeatsButton->setText(q(wb.removal.caption()));
    syncLists();
    // The rows are read back from the editor, so the widgets show what it holds after the
    // write-back and the removal.
    showRows();
}

void DictionaryTab::onRemoveDuplicates() {
    const vd::DuplicateRemoval r =
        m_editor.removeDuplicates([this](int n) { setRecordCount(n, false); });
    setRecordCount(static_cast<long long>(r.total), true);
    removeRepeatsButton->setText(q(r.caption()));
    syncLists();
    // The message gives r.repeats and, apart from it, the sum of r.deleted. Counts of 2, 0, 1, 4
    // and 0 would add up to 7, shown as "7 записей".
    int deleted = 0;
    for (int n : r.deleted) deleted += n;
    report(QStringLiteral("Удалено %1; всего удалено %2, осталось %3")
               .arg(q(text::countRu(r.repeats, "повтор", "повтора", "повторов")),
                    q(text::countRu(deleted, "запись", "записи", "записей")),
                    q(text::countRu(static_cast<std::int64_t>(r.total), "запись", "записи",
                                    "записей"))));
}

void DictionaryTab::onFindConflicts() {
    const auto c = m_editor.findConflicts();
    // Runs with or without a find, since the search works on the editor's rows and the widgets
    // have to follow; the message below refers the user to them.
    showRows();
    if (!c)
        report(QStringLiteral("Разночтений не найдено"));
    else
        report(QStringLiteral("Разночтение в блоке «%1»: обе записи в строках правки")
                   .arg(q(vd::blockName(c->block))));
}

// ---- the complex check ----

void DictionaryTab::onComplexCheck() {
    if (m_checkRunning) {
        // A second check inside the first one's wait would fight it over the frame.
        report(QStringLiteral("Комплексная проверка уже идёт: ответьте на показанное наложение."));
        return;
    }
    m_checkRunning = true;
    // The removal result is read right after construction, before the scan for overlaps is
    // started. Both r and scan are references into check, which therefore has to outlive the loop
    // below.
    vd::ComplexCheck check(m_editor, m_dict, [this](int n) { setRecordCount(n, false); });
    const vd::DuplicateRemoval& r = check.removal();
    setRecordCount(static_cast<long long>(r.total), true);
    removeRepeatsButton->setText(q(r.caption()));
    syncLists();
    showRows();

    m_frame->forget();  // a pair left from an earlier check is no longer answered
    m_frame->hide();
    vd::OverlapScan& scan = check.overlaps();
    // Counted after the removal, so the total given to setPlace() covers the entries that are
    // still there. left starts at the same number and is then set by the scan's progress calls.
    long long firstEntries = 0;
    for (int b = vd::kFirstScanBlock; b <= vd::kLastBlock; ++b)
        firstEntries += static_cast<long long>(m_dict.block(b).count());
    long long left = firstEntries;
    int shown = 0;
    // Reset for each check: a stop left over from an earlier one would end this one after its
    // first pair.
    m_leaveCheck = false;
    scan.setProgress([this, &left](long long l) {
        left = l;
        setRecordCount(l, false);
    });
    // From here on onAnswer() can reach the scan. The pointer refers to a local object, so it is
    // cleared as soon as the loop ends, ahead of every return that follows.
    m_scan = &scan;
    m_frame->setCheckRunning(true);
    // One pass for each pair the scan finds. Clicks are handled inside wait(), so by the time it
    // returns onAnswer() may have changed the dictionary, and next() goes on from there.
    while (auto ov = scan.next()) {
        // The frame stays up until the check ends: answers do not move the buttons under
        // the pointer.
        m_frame->showPair(*ov);
        m_frame->setPlace(++shown, left, firstEntries);
        setRecordCount(left, true);  // the countdown as the core last reported it
        syncLists();
        repaint();
        // Emitted before the wait, because wait() returns only once the pair is answered, the time
        // is up or the check is ended.
        emit overlapShown();
        m_frame->wait(m_answerWait);
        syncLists();
        // Tested right after the wait, before next() would go on scanning for a user who has
        // stopped the check or quit.
        if (m_frame->quitting() || m_leaveCheck) break;
    }
    m_scan = nullptr;
    m_checkRunning = false;
    m_frame->setCheckRunning(false);
    if (m_frame->quitting()) return;
    if (!m_frame->shown()) m_frame->hide();  // a pair waited out stays for a late answer
    setRecordCount(r.examined, true);
    showCounts();
    const QString pairs = q(text::countRu(shown, "наложение", "наложения", "наложений"));
    // A stop takes precedence over the count, so a check that was interrupted is not reported as
    // finished.
    report(m_leaveCheck ? QStringLiteral("Комплексная проверка прервана: показано %1").arg(pairs)
           : shown == 0 ? QStringLiteral("Комплексная проверка закончена: наложений не найдено")
                        : QStringLiteral("Комплексная проверка закончена: показано %1").arg(pairs));
    m_frame->clearPlace();
    repaint();
}

void DictionaryTab::onStopCheck() {
    if (!m_checkRunning) return;
    // The flag is set before the wait ends, so the loop sees it when wait() returns. Forgetting
    // the pair also lets onComplexCheck() hide the frame, as no late answer is expected.
    m_leaveCheck = true;
    m_frame->forget();
    m_frame->endWait();
}

void DictionaryTab::onAnswer(vd::OverlapAnswer a) {
    std::string replacement;
    // The two replacing answers carry new text, taken from the box of the entry they replace. For
    // the others replacement stays empty.
    if (a == vd::OverlapAnswer::ReplaceFirst || a == vd::OverlapAnswer::ReplaceSecond) {
        try {
            replacement = cpOf(
                (a == vd::OverlapAnswer::ReplaceFirst ? firstEntryBox : secondEntryBox)->text(),
                "запись");
        } catch (const Error& e) {
            report(q(e.what()));
            return;  // the frame stays, so the user can correct the text
        }
    }
    vd::AnswerResult res;
    // An answer goes to the scan while the check is waiting on a current pair. If the wait has run
    // out, the check is over and m_scan is null, the pair still shown is handled below without the
    // scan.
    if (m_scan && m_scan->current() && m_frame->waiting()) {
        res = m_scan->answer(a, replacement);
    } else if (m_frame->shown()) {
        // The frame outlived its wait: only the two entries it shows may change.
        res = vd::applyAnswerToShown(m_dict, *m_frame->shown(), a, replacement);
    }
    // The pair is dropped whether or not the answer was applied, so the same pair cannot be
    // answered twice.
    m_frame->forget();
    if (!res.applied && !res.message.empty()) report(q(res.message));
    if (!m_checkRunning) m_frame->hide();  // during the check it stays up for the next pair
    syncLists();
    // Comes last, so that the pair is forgotten and the lists are in step before the loop in
    // onComplexCheck() goes on.
    m_frame->endWait();
}

void DictionaryTab::Wait(double seconds) {
    m_frame->wait(seconds);
}

bool DictionaryTab::waiting() const {
    return m_frame->waiting();
}

// ---- saving and the tester ----

void DictionaryTab::onSave() {
    if (versionBox->text().trimmed().isEmpty()) {
        // The version names the file: without one it would be "Vocarta_ .dic".
        report(QStringLiteral("Словарь не сохранён: укажите версию словаря"));
        return;
    }
    try {
        // If the conversion throws, neither the version nor the file is touched and the message
        // names the field.
        m_dict.version = cpOf(versionBox->text(), "версия словаря");
        const std::string path = m_dict.save(dictionaryFolder().toStdString());
        // Reached only when save() did not throw, so a failed save does not pass for a clean
        // state.
        m_cleanGeneration = m_dict.generation();
        report(QStringLiteral("Словарь сохранён: %1").arg(q(path)));
    } catch (const Error& e) {
        report(q(e.what()));
    }
}

void DictionaryTab::onTesterEquals() {
    // Copies the word over the pronunciation and then speaks that copy, so "Проверить" afterwards
    // repeats the same text until the user edits it. The edit rows are emptied as well.
    testPronunciationBox->setText(testWordBox->text());
    m_editor.clearRows();
    showRows();
    repaint();
    try {
        speak(cpOf(testPronunciationBox->text(), "текст"));
    } catch (const Error& e) {
        report(q(e.what()));
    }
}

void DictionaryTab::onTesterCheck() {
    // Speaks the pronunciation box as it stands and leaves the word and the edit rows alone.
    try {
        speak(cpOf(testPronunciationBox->text(), "текст"));
    } catch (const Error& e) {
        report(q(e.what()));
    }
}

void DictionaryTab::onSpeakRow(int k) {
    std::string row;
    try {
        // Read from the widget and not from the editor, so a correction can be heard before it is
        // written back.
        row = cpOf(rows[static_cast<std::size_t>(k)]->text(), "строка правки");
    } catch (const Error& e) {
        report(q(e.what()));
        return;
    }
    // spokenText() may give nothing for a row, and then nothing is spoken and no message appears.
    if (auto t = vd::Editor::spokenText(row)) speak(*t);
}

}  // namespace vocarta::window
