#include "window/paths_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>
#include <string>

#include "library/picker.h"
#include "window/picker.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

namespace {

// A picker's panel: its drive list over its folder list and, with `file`, its file list, named
// Drive<n>, Dir<n> and File<n>.
QGroupBox* pickerFrame(const char* name, const QString& title, const QString& toolTip, int n,
                       QComboBox*& drive, QListWidget*& dir, QListWidget** file) {
    QGroupBox* frame = makeGroup(name, title, toolTip);
    const std::string k = std::to_string(n);
    drive = named(new QComboBox, ("Drive" + k).c_str());
    dir = named(new QListWidget, ("Dir" + k).c_str());
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(drive);
    v->addWidget(dir, 3);
    if (file) {
        *file = named(new QListWidget, ("File" + k).c_str());
        v->addWidget(*file, 2);
    }
    return frame;
}

}  // namespace

PathsTab::PathsTab(QWidget* parent) : QWidget(parent) {
    Frame3 = pickerFrame("Frame3", QStringLiteral("Рабочий каталог"),
                         QStringLiteral("Здесь будет создана папка книги с тем же названием, что "
                                        "и её файл: в неё лягут MP3-файлы книги"),
                         2, Drive2, Dir2, nullptr);
    Frame5 = pickerFrame("Frame5", QStringLiteral("Где MP3 компрессор Lame?"),
                         QStringLiteral("Кодировщик MP3 (lame): укажите на программу, обычно "
                                        "/usr/bin/lame"),
                         4, Drive4, Dir4, &File4);
    EncoderFound = makeLabel("EncoderFound", QString());
    EncoderFound->setWordWrap(true);
    Frame5->layout()->addWidget(EncoderFound);
    Frame6 = pickerFrame("Frame6", QStringLiteral("Какой использовать словарь?"),
                         QStringLiteral("Выделите словарь"), 5, Drive5, Dir5, &File5);

    Frame8 = makeGroup("Frame8", QStringLiteral("Предварительные установки"));
    Command3 = makeButton("Command3", QStringLiteral("загрузить настройки"),
                          QStringLiteral("Загрузить ранее сохраненные пути и настройки Lame"));
    Command2 = makeButton("Command2", QStringLiteral("сохранить настройки"),
                          QStringLiteral("Сохранить настройки"));
    {
        auto* h = new QHBoxLayout(Frame8);
        h->addWidget(Command3);
        h->addWidget(Command2);
    }

    Label1 = makeLabel("Label1", QString());
    // The picture box; the speech engine it once also held is a service of the window now.
    Picture1 = named(new QFrame, "Picture1");
    Image1 = named(new QLabel, "Image1");
    const QIcon picture = QIcon::fromTheme(QStringLiteral("audio-x-generic"));
    if (!picture.isNull()) Image1->setPixmap(picture.pixmap(64, 64));
    Image1->setAlignment(Qt::AlignCenter);
    auto* pictureLayout = new QVBoxLayout(Picture1);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(Image1);

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(Frame3, 1);
    pickers->addWidget(Frame5, 1);
    pickers->addWidget(Frame6, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame8, 2);
    bottom->addStretch(1);
    bottom->addWidget(Picture1);
    bottom->addWidget(Label1);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(pickers, 1);
    all->addLayout(bottom);

    m_work = new Picker(Drive2, Dir2, nullptr, QString(), this);
    m_encoder =
        new Picker(Drive4, Dir4, File4, QString::fromLatin1(library::kExecutableFiles), this);
    m_dictionary = new Picker(Drive5, Dir5, File5, QStringLiteral("*.dic"), this);
}

void PathsTab::readInto(settings::Settings& s) const {
    s.workDrive = m_work->drive().toStdString();
    s.job.workFolder = m_work->folder().toStdString();
    s.dictionaryDrive = m_dictionary->drive().toStdString();
    s.dictionaryFolder = m_dictionary->folder().toStdString();
    s.dictionaryFile = m_dictionary->selectedFile().toStdString();
    s.encoderDrive = m_encoder->drive().toStdString();
    s.encoderFolder = m_encoder->folder().toStdString();
    s.encoderFile = m_encoder->selectedFile().toStdString();
    s.job.encoderPath = m_encoder->selectedPath().toStdString();
}

void PathsTab::showValues(const settings::Settings& s) {
    if (!s.workDrive.empty()) m_work->setDrive(q(s.workDrive));
    m_work->setFolder(q(s.job.workFolder));
    if (!s.dictionaryDrive.empty()) m_dictionary->setDrive(q(s.dictionaryDrive));
    m_dictionary->setFolder(q(s.dictionaryFolder));
    m_dictionary->selectFile(q(s.dictionaryFile));
    if (!s.encoderDrive.empty()) m_encoder->setDrive(q(s.encoderDrive));
    m_encoder->setFolder(q(s.encoderFolder));
    m_encoder->selectFile(q(s.encoderFile));
}

}  // namespace vocarta::window
