/*
 * Lets the user choose the work folder, the encoder program and the dictionary, and moves those
 * choices to and from the settings. Each choice has a panel of plain list widgets with a `Picker`
 * over it. The constructor builds the panels first, because the pickers are given their widgets.
 * After that `readInto` and `showValues` deal with the pickers alone and leave the lists to them.
 */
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
// <prefix>DriveBox, <prefix>FolderList and <prefix>FileList.
QGroupBox* pickerFrame(const char* name, const QString& title, const QString& toolTip,
                       const char* prefix, QComboBox*& drive, QListWidget*& dir,
                       QListWidget** file) {
    QGroupBox* frame = makeGroup(name, title, toolTip);
    const std::string k = prefix;
    // `drive` and `dir` are references to the tab's own member pointers, so the new widgets are
    // stored in the tab directly.
    drive = named(new QComboBox, (k + "DriveBox").c_str());
    dir = named(new QListWidget, (k + "FolderList").c_str());
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(drive);
    v->addWidget(dir, 3);
    // A null `file` means that only a folder is chosen, as for the work folder. Otherwise the
    // folder list and the file list share the height 3 to 2.
    if (file) {
        *file = named(new QListWidget, (k + "FileList").c_str());
        v->addWidget(*file, 2);
    }
    return frame;
}

}  // namespace

PathsTab::PathsTab(QWidget* parent) : QWidget(parent) {
    workFolderFrame =
        pickerFrame("workFolderFrame", QStringLiteral("Рабочий каталог"),
                    QStringLiteral("Здесь будет создана папка книги с тем же названием, что "
                                   "и её файл: в неё лягут MP3-файлы книги"),
                    "work", workDriveBox, workFolderList, nullptr);
    encoderFrame = pickerFrame("encoderFrame", QStringLiteral("Где MP3 компрессор Lame?"),
                               QStringLiteral("Кодировщик MP3 (lame): укажите на программу, обычно "
                                              "/usr/bin/lame"),
                               "encoder", encoderDriveBox, encoderFolderList, &encoderFileList);
    EncoderFound = makeLabel("EncoderFound", QString());
    EncoderFound->setWordWrap(true);
    // Goes below the file list, in the layout that `pickerFrame` has installed on the frame; the
    // label starts out empty.
    encoderFrame->layout()->addWidget(EncoderFound);
    dictionaryFrame = pickerFrame("dictionaryFrame", QStringLiteral("Какой использовать словарь?"),
                                  QStringLiteral("Выделите словарь"), "dictionary",
                                  dictionaryDriveBox, dictionaryFolderList, &dictionaryFileList);

    presetsFrame = makeGroup("presetsFrame", QStringLiteral("Предварительные установки"));
    loadPresetsButton =
        makeButton("loadPresetsButton", QStringLiteral("загрузить настройки"),
                   QStringLiteral("Загрузить ранее сохраненные пути и настройки Lame"));
    savePresetsButton = makeButton("savePresetsButton", QStringLiteral("сохранить настройки"),
                                   QStringLiteral("Сохранить настройки"));
    {
        auto* h = new QHBoxLayout(presetsFrame);
        h->addWidget(loadPresetsButton);
        h->addWidget(savePresetsButton);
    }

    pictureLabel = makeLabel("pictureLabel", QString());
    // The picture box; the speech engine it once also held is a service of the window now.
    pictureFrame = named(new QFrame, "pictureFrame");
    pictureImage = named(new QLabel, "pictureImage");
    const QIcon picture = QIcon::fromTheme(QStringLiteral("audio-x-generic"));
    // The icon theme may lack this picture, and the label then simply stays empty.
    if (!picture.isNull()) pictureImage->setPixmap(picture.pixmap(64, 64));
    pictureImage->setAlignment(Qt::AlignCenter);
    auto* pictureLayout = new QVBoxLayout(pictureFrame);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(pictureImage);

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(workFolderFrame, 1);
    pickers->addWidget(encoderFrame, 1);
    pickers->addWidget(dictionaryFrame, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(presetsFrame, 2);
    bottom->addStretch(1);
    bottom->addWidget(pictureFrame);
    bottom->addWidget(pictureLabel);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(pickers, 1);
    all->addLayout(bottom);

    // The tab is passed as the parent of all three pickers. This one has neither a file list nor a
    // file filter; the encoder's lists executables and the dictionary's lists `*.dic` files.
    m_work = new Picker(workDriveBox, workFolderList, nullptr, QString(), this);
    m_encoder = new Picker(encoderDriveBox, encoderFolderList, encoderFileList,
                           QString::fromLatin1(library::kExecutableFiles), this);
    m_dictionary = new Picker(dictionaryDriveBox, dictionaryFolderList, dictionaryFileList,
                              QStringLiteral("*.dic"), this);
}

// The encoder is stored twice: drive, folder and file separately, from which `showValues` restores
// the picker, and as one full path in the job parameters. Both come from the same picker in one
// call, so they agree. Fields of `s` not named here keep their values.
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

// Each picker is restored from the outside in: drive, folder, then file, since a file is selected
// within the folder chosen before it. An empty drive is skipped, which leaves the picker on its
// current one, while the folder and file are passed on even when empty. `encoderPath` is not read
// here, so the separate encoder fields decide what is shown.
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
