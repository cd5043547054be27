#include "window/dictionary_tab.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dictionary/complex_check.h"
#include "dictionary/duplicates.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/plural.h"
#include "window/block_list_view.h"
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

constexpr int kBlocks = 5;
int blockAt(int k) {
    return vd::kFirstBlock + k;
}

const char* const kListNames[kBlocks] = {"List2", "List3", "List4", "List5", "List6"};
const char* const kListTips[kBlocks] = {"Блок словаря ГЛЮКИ", "Блок словаря СЛОВОСОЧЕТАНИЯ",
                                        "Блок словаря ИМЕНА И НАЗВАНИЯ", "ОСНОВНОЙ блок словаря",
                                        "Блок словаря ОБЩИЕ ПРАВИЛА"};
const char* const kCountNames[kBlocks] = {"Text21", "Text24", "Text25", "Text26", "Text27"};
const char* const kCountTips[kBlocks] = {
    "Количество записей в блоке ГЛЮКИ", "Количество записей в блоке СЛОВОСОЧЕТАНИЯ",
    "Количество записей в блоке ИМЕНА И НАЗВАНИЯ", "Количество записей в ОСНОВНОМ блоке",
    "Количество записей в блоке ОБЩИЕ ПРАВИЛА"};
const char* const kAddNames[kBlocks] = {"Command12", "Command13", "Command14", "Command15",
                                        "Command16"};
const char* const kAddCaptions[kBlocks] = {" Глюки", "Словосо-четания", "Имена и назва- ния",
                                           "Основ- ной сло- варь", "Общие правила"};
const char* const kAddTips[kBlocks] = {"Добавить в ГЛЮКИ", "Добавить в СЛОВОСОЧЕТАНИЯ",
                                       "Добавить в ИМЕНА И НАЗВАНИЯ", "Добавить в ОСНОВНОЙ СЛОВАРЬ",
                                       "Добавить в ОБЩИЕ ПРАВИЛА"};
const char* const kRowNames[vd::kRowCount] = {"Text1",  "Text7",  "Text8",  "Text9", "Text10",
                                              "Text11", "Text12", "Text13", "Text14"};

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
    buildUi();
    refreshFromDictionary();
    // A quit during a wait leaves the nested loop; the scan must not go on with a dying window.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        m_quitting = true;
        Wait(0);
    });
}

DictionaryTab::~DictionaryTab() {
    m_quitting = true;
    if (m_waitLoop) m_waitLoop->quit();
}

void DictionaryTab::buildUi() {
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* top = new QVBoxLayout(this);

    // Block lists with their count boxes and add buttons.
    auto* blocks = new QHBoxLayout;
    for (int k = 0; k < kBlocks; ++k) {
        auto* col = new QVBoxLayout;
        auto* view = new QListView;
        view->setObjectName(QString::fromUtf8(kListNames[k]));
        view->setToolTip(QString::fromUtf8(kListTips[k]));
        view->setFont(mono);
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setItemDelegate(new EntryDelegate(view));
        // Small when the overlap frame needs the room; a click shows a long entry whole in
        // the wide middle row.
        view->setMinimumHeight(40);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_models[static_cast<std::size_t>(k)] = new BlockListModel(m_dict, blockAt(k), this);
        view->setModel(m_models[static_cast<std::size_t>(k)]);
        const int block = blockAt(k);
        connect(view, &QListView::clicked, this,
                [this, block](const QModelIndex& i) { onListClicked(block, i); });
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
    top->addLayout(blocks, 1);

    auto* lower = new QHBoxLayout;
    top->addLayout(lower);

    // The nine edit rows, each with its speak button; the middle one framed.
    auto* rowsBox = new QVBoxLayout;
    rowsBox->setSpacing(3);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(1);
    for (int k = 0; k < vd::kRowCount; ++k) {
        auto* speakBtn = makePictureButton(("Command" + std::to_string(25 + k)).c_str(),
                                           "audio-volume-high", QStringLiteral("♪"), QString());
        connect(speakBtn, &QPushButton::clicked, this, [this, k] { onSpeakRow(k); });
        auto* row = makeEdit(kRowNames[k]);
        row->setFont(mono);
        row->setFrame(k == 4);
        speakBtn->setFixedSize(36, row->sizeHint().height());
        speakButtons[static_cast<std::size_t>(k)] = speakBtn;
        rows[static_cast<std::size_t>(k)] = row;
        grid->addWidget(speakBtn, k, 0);
        grid->addWidget(row, k, 1);
    }
    rowsBox->addLayout(grid);
    Command17 = makeButton("Command17", QStringLiteral("Занести исправления в словарь"),
                           QStringLiteral("Нажмите, если Вы корректировали эти записи"));
    connect(Command17, &QPushButton::clicked, this, [this] { onWriteBack(); });
    rowsBox->addWidget(Command17);

    // The pronunciation tester, in the tools column: word "=" / pronunciation "Проверить ".
    auto* tester = new QGridLayout;
    tester->setSpacing(3);
    Text5 = makeEdit("Text5");
    Text5->setFont(mono);
    Command8 = makeButton("Command8", QStringLiteral("="),
                          QStringLiteral("Произнести стандартными средствами SAPI-4 (без "
                                         "использования словарей)"));
    Text6 = makeEdit("Text6");
    Text6->setFont(mono);
    Command5 = makeButton("Command5", QStringLiteral("Проверить "));
    Command5->setIcon(QIcon::fromTheme(QStringLiteral("audio-volume-high")));
    connect(Command8, &QPushButton::clicked, this, [this] { onTesterEquals(); });
    connect(Command5, &QPushButton::clicked, this, [this] { onTesterCheck(); });
    tester->addWidget(Text5, 0, 0);
    tester->addWidget(Command8, 0, 1);
    tester->addWidget(Text6, 1, 0);
    tester->addWidget(Command5, 1, 1);
    tester->setColumnStretch(0, 1);
    lower->addLayout(rowsBox, 3);

    // Version, counts, saving and the tools.
    auto* tools = new QVBoxLayout;
    tools->setSpacing(3);
    Label2 = makeLabel("Label2", QStringLiteral("Версия словаря"));
    Text15 = makeEdit("Text15");
    Text15->setFont(mono);
    Text16 = makeEdit("Text16", QStringLiteral("Количество записей"));
    Text16->setReadOnly(true);
    Command9 = makeButton("Command9", QStringLiteral("Сохранить словарь"),
                          QStringLiteral("Сохраняет Ваши изменения в текущем словаре"));
    Check7 = makeCheck("Check7", QStringLiteral("Объединять словари"), false);
    Command23 = makeButton("Command23", QStringLiteral("Удалить повторы"),
                           QStringLiteral("Убирает повторы и пустые строчки"));
    Command24 = makeButton("Command24", QStringLiteral("Найти разночтения"),
                           QStringLiteral("Ишет разные правила для одного и того же слова"));
    Command34 = makePictureButton("Command34", "edit-find", QStringLiteral("Проверка"),
                                  QStringLiteral("Комплексная проверка словаря"));
    connect(Command9, &QPushButton::clicked, this, [this] { onSave(); });
    connect(Command23, &QPushButton::clicked, this, [this] { onRemoveDuplicates(); });
    connect(Command24, &QPushButton::clicked, this, [this] { onFindConflicts(); });
    connect(Command34, &QPushButton::clicked, this, [this] { onComplexCheck(); });
    auto* version = new QHBoxLayout;
    version->addWidget(Label2);
    version->addWidget(Text15, 1);
    tools->addLayout(version);
    tools->addWidget(Text16);
    tools->addWidget(Command9);
    tools->addWidget(Check7);
    tools->addWidget(Command23);
    tools->addWidget(Command24);
    tools->addWidget(Command34);
    tools->addStretch(1);
    tools->addLayout(tester);
    lower->addLayout(tools, 1);

    // The overlap frame, hidden until the scan shows a pair.
    Frame17 = makeGroup("Frame17", QStringLiteral("анализ наложений словаря"));
    auto* f = new QGridLayout(Frame17);
    f->setContentsMargins(6, 2, 6, 4);
    f->setVerticalSpacing(2);
    Label12 = makeLabel("Label12", QStringLiteral("запись блока  "));
    // The block names stand in plain read-only boxes.
    auto blockNameBox = [](const char* name) {
        QLineEdit* e = makeEdit(name);
        e->setFrame(false);
        e->setReadOnly(true);
        return e;
    };
    Text22 = blockNameBox("Text22");
    Text19 = makeEdit("Text19");
    Text19->setFont(mono);
    Label13 = makeLabel("Label13", QStringLiteral("перекрывается записью блока"));
    Text23 = blockNameBox("Text23");
    Text20 = makeEdit("Text20");
    Text20->setFont(mono);
    Command36 = makePictureButton("Command36", "edit-delete", QStringLiteral("✕"),
                                  QStringLiteral("Удалить запись!"));
    Command37 = makePictureButton("Command37", "document-save", QStringLiteral("✓"),
                                  QStringLiteral("Занести исправления в словарь"));
    Command35 = makePictureButton("Command35", "edit-delete", QStringLiteral("✕"),
                                  QStringLiteral("Удалить запись!"));
    Command39 = makePictureButton("Command39", "document-save", QStringLiteral("✓"),
                                  QStringLiteral("Занести исправления в словарь"));
    Command38 = makeButton("Command38", QStringLiteral("пропустить"));
    Command40 = makePictureButton("Command40", "media-skip-forward", QStringLiteral("»"),
                                  QStringLiteral("пропустить блок"));
    // Two lines: the entry of block X ... is overlapped by the entry of block Y ..., each with
    // its delete and correct buttons; low enough to fit under the rows at the design size.
    int nameWidth = 0;
    for (int b = vd::kFirstBlock; b < vd::kFirstBlock + kBlocks; ++b)
        nameWidth =
            std::max(nameWidth, Text22->fontMetrics().horizontalAdvance(q(vd::blockName(b))));
    for (QLineEdit* e : {Text22, Text23}) e->setFixedWidth(nameWidth + 12);
    f->addWidget(Label12, 0, 0);
    f->addWidget(Text22, 0, 1);
    f->addWidget(Text19, 0, 2);
    f->addWidget(Command36, 0, 3);
    f->addWidget(Command37, 0, 4);
    f->addWidget(Command40, 0, 5);
    f->addWidget(Label13, 1, 0);
    f->addWidget(Text23, 1, 1);
    f->addWidget(Text20, 1, 2);
    f->addWidget(Command35, 1, 3);
    f->addWidget(Command39, 1, 4);
    f->addWidget(Command38, 1, 5);
    // Where the check stands, the wait's countdown, and the way out of the check.
    Countdown = makeLabel("Countdown", QString());
    StopCheck = makeButton("StopCheck", QStringLiteral("закончить проверку"),
                           QStringLiteral("Прекратить комплексную проверку"));
    f->addWidget(Countdown, 2, 0, 1, 3);
    f->addWidget(StopCheck, 2, 3, 1, 3);
    f->setColumnStretch(2, 1);
    // Deleting cannot be undone: it is asked about first, the wait held meanwhile.
    auto confirmDelete = [this](QLineEdit* entry) {
        m_asking = true;
        updateWait();
        const bool yes = askUser(
            this, QStringLiteral("Удалить запись «%1» из словаря?").arg(entry->text().trimmed()));
        m_asking = false;
        updateWait();
        return yes;
    };
    connect(Command36, &QPushButton::clicked, this, [this, confirmDelete] {
        if (confirmDelete(Text19)) onAnswer(vd::OverlapAnswer::DeleteFirst);
    });
    connect(Command37, &QPushButton::clicked, this,
            [this] { onAnswer(vd::OverlapAnswer::ReplaceFirst); });
    connect(Command35, &QPushButton::clicked, this, [this, confirmDelete] {
        if (confirmDelete(Text20)) onAnswer(vd::OverlapAnswer::DeleteSecond);
    });
    connect(Command39, &QPushButton::clicked, this,
            [this] { onAnswer(vd::OverlapAnswer::ReplaceSecond); });
    connect(Command38, &QPushButton::clicked, this, [this] { onAnswer(vd::OverlapAnswer::Skip); });
    connect(Command40, &QPushButton::clicked, this,
            [this] { onAnswer(vd::OverlapAnswer::SkipBlock); });
    connect(StopCheck, &QPushButton::clicked, this, [this] { onStopCheck(); });
    // Enter in an entry box takes its correction, Escape skips the pair.
    connect(Text19, &QLineEdit::returnPressed, Command37, &QPushButton::click);
    connect(Text20, &QLineEdit::returnPressed, Command39, &QPushButton::click);
    // Typing a correction, or just standing in an entry box, holds the wait.
    for (QLineEdit* e : {Text19, Text20})
        connect(e, &QLineEdit::textEdited, this, [this] { updateWait(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { updateWait(); });
    Frame17->hide();
    top->addWidget(Frame17);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { onTimer(); });
    StopCheck->setEnabled(false);
    m_tick = new QTimer(this);
    m_tick->setInterval(250);
    connect(m_tick, &QTimer::timeout, this, [this] { updateWait(); });
}

bool DictionaryTab::mergeChecked() const {
    return Check7->isChecked();
}

void DictionaryTab::setDictionaryFolder(const QString& folder) {
    m_folder = folder;
}

QString DictionaryTab::dictionaryFolder() const {
    if (!m_folder.isEmpty()) return m_folder;
    if (!m_dict.digalo.empty()) return QFileInfo(q(m_dict.digalo)).absolutePath();
    return QDir::currentPath();
}

// ---- showing ----

void DictionaryTab::syncLists() {
    for (auto* m : m_models) m->sync();
}

void DictionaryTab::showRows() {
    for (int k = 0; k < vd::kRowCount; ++k)
        rows[static_cast<std::size_t>(k)]->setText(qcp(m_editor.row(k)));
}

void DictionaryTab::showCounts() {
    for (int k = 0; k < kBlocks; ++k)
        countBoxes[static_cast<std::size_t>(k)]->setText(
            QString::number(m_dict.block(blockAt(k)).count()));
}

// The record-count box while a tool runs: repainted at most every 50 ms so that a long walk
// stays a walk and not a stream of repaints.
void DictionaryTab::setRecordCount(long long n, bool force) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!force && now - m_lastCountPaint < 50) return;
    m_lastCountPaint = now;
    Text16->setText(QString::number(n));
    Text16->repaint();
}

void DictionaryTab::refreshFromDictionary() {
    m_editor.dictionaryLoaded();
    m_cleanGeneration = m_dict.generation();
    syncLists();
    Text15->setText(qcp(m_dict.version));
    Text16->setText(QString::number(m_dict.dicItem()));
    showCounts();
}

// Row widgets -> editor; false (with a message) when a row holds characters cp1251 lacks.
bool DictionaryTab::pullRows() {
    try {
        for (int k = 0; k < vd::kRowCount; ++k)
            m_editor.setRow(k, cpOf(rows[static_cast<std::size_t>(k)]->text(), "строка правки"));
    } catch (const Error& e) {
        report(q(e.what()));
        return false;
    }
    return true;
}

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
    emit speechQueued();
}

void DictionaryTab::setRunInProgress(bool running) {
    for (QPushButton* b : speakButtons) b->setEnabled(!running);
    for (QPushButton* b : {Command8, Command5, Command34}) b->setEnabled(!running);
}

// ---- the editor ----

void DictionaryTab::onListClicked(int block, const QModelIndex& index) {
    if (!index.isValid()) return;
    m_editor.showNeighbourhood(block, static_cast<std::size_t>(index.row()));
    if (m_editor.neighbourhoodShown() && m_editor.blok() == block) showRows();
}

void DictionaryTab::onAdd(int block) {
    std::string w, p;
    try {
        w = cpOf(Text5->text(), "слово");
        p = cpOf(Text6->text(), "произношение");
    } catch (const Error& e) {
        report(q(e.what()));
        return;
    }
    const vd::AddResult r = m_editor.addRule(block, w, p, dictionaryFolder().toStdString());
    if (!r.logError.empty()) report(q(r.logError));
    syncLists();
    showRows();
    auto* view = lists[static_cast<std::size_t>(block - vd::kFirstBlock)];
    view->scrollTo(view->model()->index(static_cast<int>(r.position), 0));
    Text5->clear();
    Text6->clear();
    repaint();
}

void DictionaryTab::onWriteBack() {
    if (!pullRows()) return;
    const vd::WriteBack wb = m_editor.writeBack([this](int n) { setRecordCount(n, false); });
    if (!wb.written) {
        report(q(wb.message));
        return;
    }
    setRecordCount(static_cast<long long>(wb.removal.total), true);
    Command23->setText(q(wb.removal.caption()));
    syncLists();
    showRows();
}

void DictionaryTab::onRemoveDuplicates() {
    const vd::DuplicateRemoval r =
        m_editor.removeDuplicates([this](int n) { setRecordCount(n, false); });
    setRecordCount(static_cast<long long>(r.total), true);
    Command23->setText(q(r.caption()));
    syncLists();
    int deleted = 0;
    for (int n : r.deleted) deleted += n;
    report(QStringLiteral("Удалено %1; всего удалено %2, осталось %3")
               .arg(q(text::countRu(r.povtor, "повтор", "повтора", "повторов")),
                    q(text::countRu(deleted, "запись", "записи", "записей")),
                    q(text::countRu(static_cast<std::int64_t>(r.total), "запись", "записи",
                                    "записей"))));
}

void DictionaryTab::onFindConflicts() {
    const auto c = m_editor.findConflicts();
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
    vd::ComplexCheck check(m_editor, m_dict, [this](int n) { setRecordCount(n, false); });
    const vd::DuplicateRemoval& r = check.removal();
    setRecordCount(static_cast<long long>(r.total), true);
    Command23->setText(q(r.caption()));
    syncLists();
    showRows();

    m_shown.reset();  // a pair left from an earlier check is no longer answered
    Frame17->hide();
    vd::OverlapScan& scan = check.overlaps();
    m_firstEntries = 0;
    for (int b = vd::kFirstScanBlock; b <= vd::kLastBlock; ++b)
        m_firstEntries += static_cast<long long>(m_dict.block(b).count());
    m_left = m_firstEntries;
    m_overlapsShown = 0;
    m_leaveCheck = false;
    scan.setProgress([this](long long left) {
        m_left = left;
        setRecordCount(left, false);
    });
    m_scan = &scan;
    StopCheck->setEnabled(true);
    while (auto ov = scan.next()) {
        m_shown = *ov;
        ++m_overlapsShown;
        // Long rules show from their start; the whole text is in the tooltip.
        for (auto [box, entry] : {std::pair{Text19, &ov->firstEntry}, {Text20, &ov->secondEntry}}) {
            box->setText(qcp(*entry));
            box->setCursorPosition(0);
            box->setToolTip(box->text());
        }
        Text22->setText(q(vd::blockName(ov->firstBlock)));
        Text23->setText(q(vd::blockName(ov->secondBlock)));
        // The frame stays up until the check ends: answers do not move the buttons under
        // the pointer.
        Frame17->show();
        setRecordCount(m_left, true);  // the countdown as the core last reported it
        showCountdown();
        syncLists();
        repaint();
        emit overlapShown();
        Wait(m_answerWait);
        syncLists();
        if (m_quitting || m_leaveCheck) break;
    }
    m_scan = nullptr;
    m_checkRunning = false;
    StopCheck->setEnabled(false);
    if (m_quitting) return;
    if (!m_shown) Frame17->hide();  // a pair waited out stays for a late answer
    setRecordCount(r.examined, true);
    showCounts();
    const QString shown = q(text::countRu(m_overlapsShown, "наложение", "наложения", "наложений"));
    report(m_leaveCheck ? QStringLiteral("Комплексная проверка прервана: показано %1").arg(shown)
           : m_overlapsShown == 0
               ? QStringLiteral("Комплексная проверка закончена: наложений не найдено")
               : QStringLiteral("Комплексная проверка закончена: показано %1").arg(shown));
    Countdown->setText(QString());
    repaint();
}

// Escape, not taken by the focused control (an entry box, a button of the frame), comes up
// here: while the frame is up it skips the pair.
void DictionaryTab::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && Frame17->isVisible()) {
        Command38->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DictionaryTab::onStopCheck() {
    if (!m_checkRunning) return;
    m_leaveCheck = true;
    m_shown.reset();
    Wait(0);
}

bool DictionaryTab::holdsTheWait() const {
    if (m_asking || Text19->hasFocus() || Text20->hasFocus()) return true;
    return m_shown && (Text19->text() != qcp(m_shown->firstEntry) ||
                       Text20->text() != qcp(m_shown->secondEntry));
}

// Holds the wait while the user works on an answer; when they stop, it starts afresh.
void DictionaryTab::updateWait() {
    if (!waiting()) return;
    if (holdsTheWait()) {
        if (!m_held) Timer1->stop();
        m_held = true;
    } else if (m_held) {
        m_held = false;
        Timer1->start(m_waitInterval);
    }
    showCountdown();
}

void DictionaryTab::showCountdown() {
    const long long n = std::max<long long>(m_firstEntries, 1);
    const long long k = std::clamp<long long>(m_firstEntries - m_left + 1, 1, n);
    QString text = QStringLiteral("наложение %1 · запись %2 из %3")
                       .arg(m_overlapsShown)
                       .arg(k)
                       .arg(m_firstEntries);
    if (waiting()) {
        if (m_held)
            text += QStringLiteral(" · ожидание остановлено на время правки");
        else
            text += QStringLiteral(" · ответ ждём ещё %1 с")
                        .arg((std::max(Timer1->remainingTime(), 0) + 999) / 1000);
    }
    Countdown->setText(text);
}

void DictionaryTab::onAnswer(vd::OverlapAnswer a) {
    std::string replacement;
    if (a == vd::OverlapAnswer::ReplaceFirst || a == vd::OverlapAnswer::ReplaceSecond) {
        try {
            replacement =
                cpOf((a == vd::OverlapAnswer::ReplaceFirst ? Text19 : Text20)->text(), "запись");
        } catch (const Error& e) {
            report(q(e.what()));
            return;  // the frame stays, so the user can correct the text
        }
    }
    vd::AnswerResult res;
    if (m_scan && m_scan->current() && waiting()) {
        res = m_scan->answer(a, replacement);
    } else if (m_shown) {
        // The frame outlived its wait: only the two entries it shows may change.
        res = vd::applyAnswerToShown(m_dict, *m_shown, a, replacement);
    }
    m_shown.reset();
    if (!res.applied && !res.message.empty()) report(q(res.message));
    if (!m_checkRunning) Frame17->hide();  // during the check it stays up for the next pair
    syncLists();
    Wait(0);
}

void DictionaryTab::Wait(double seconds) {
    if (seconds <= 0) {
        m_waitInterval = 0;
        Timer1->stop();
        if (m_waitLoop) m_waitLoop->quit();
        return;
    }
    if (m_waitLoop) return;  // one wait at a time; the scan is the only caller
    m_waitInterval = static_cast<int>(seconds * 1000);
    m_held = false;
    Timer1->start(m_waitInterval);
    m_tick->start();
    updateWait();
    QEventLoop loop;
    m_waitLoop = &loop;
    while (m_waitInterval > 0 && !m_quitting) {
        loop.exec();
        // Left without Wait(0) or the timer: the application is quitting.
        if (m_waitInterval > 0) m_quitting = true;
    }
    m_waitLoop = nullptr;
    Timer1->stop();
    m_tick->stop();
    m_held = false;
}

void DictionaryTab::onTimer() {
    m_waitInterval = 0;
    if (m_waitLoop) m_waitLoop->quit();
}

// ---- saving and the tester ----

void DictionaryTab::onSave() {
    if (Text15->text().trimmed().isEmpty()) {
        // The version names the file: without one it would be "Vocarta_ .dic".
        report(QStringLiteral("Словарь не сохранён: укажите версию словаря"));
        return;
    }
    try {
        m_dict.version = cpOf(Text15->text(), "версия словаря");
        const std::string path = m_dict.save(dictionaryFolder().toStdString());
        m_cleanGeneration = m_dict.generation();
        report(QStringLiteral("Словарь сохранён: %1").arg(q(path)));
    } catch (const Error& e) {
        report(q(e.what()));
    }
}

void DictionaryTab::onTesterEquals() {
    Text6->setText(Text5->text());
    m_editor.clearRows();
    showRows();
    repaint();
    try {
        speak(cpOf(Text6->text(), "текст"));
    } catch (const Error& e) {
        report(q(e.what()));
    }
}

void DictionaryTab::onTesterCheck() {
    try {
        speak(cpOf(Text6->text(), "текст"));
    } catch (const Error& e) {
        report(q(e.what()));
    }
}

void DictionaryTab::onSpeakRow(int k) {
    std::string row;
    try {
        row = cpOf(rows[static_cast<std::size_t>(k)]->text(), "строка правки");
    } catch (const Error& e) {
        report(q(e.what()));
        return;
    }
    if (auto t = vd::Editor::spokenText(row)) speak(*t);
}

}  // namespace vocarta::window
