/*
 * Keeps a drive box, a folder list and an optional file list in step around one current folder.
 * Clicks, drive choices and calls from code all end in setFolder, which stores the folder, moves
 * the drive box to match, rebuilds the folder list, announces the change and refills the files.
 * The last folder of each drive is remembered for the next visit. Refills run with the list's
 * signals blocked, so they do not count as choices, and listing errors go out through message().
 */
#include "window/picker.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSignalBlocker>

#include "library/picker.h"
#include "text/error.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

namespace {

QIcon themeIcon(const char* name) {
    return QIcon::fromTheme(QString::fromLatin1(name));
}

}  // namespace

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith('/')) return folder + name;
    return folder + '/' + name;
}

Picker::Picker(QComboBox* drives, QListWidget* folders, QListWidget* files, QString pattern,
               QObject* parent)
    : QObject(parent),
      m_drives(drives),
      m_folders(folders),
      m_files(files),
      m_pattern(std::move(pattern)) {
    m_folders->setIconSize(QSize(16, 16));
    refreshDrives();
    connect(m_drives, &QComboBox::currentIndexChanged, this, &Picker::onDriveChosen);
    // A click or Enter on a folder opens it, as a double click did in the old lists; on the
    // folder shown it reads the folder again, for files that came since.
    auto open = [this](QListWidgetItem* item) {
        // The full path sits in UserRole because the row's text is only an indented name. It is
        // copied out before setFolder clears the list and deletes the item.
        if (item) setFolder(item->data(Qt::UserRole).toString());
    };
    connect(m_folders, &QListWidget::itemClicked, this, open);
    connect(m_folders, &QListWidget::itemActivated, this, open);
    if (m_files) {
        connect(m_files, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { emit fileClicked(item->text()); });
        connect(m_files, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { emit fileClicked(item->text()); });
    }
}

void Picker::refreshDrives() {
    // Without the blocker, adding the first drive to the emptied box would run onDriveChosen and
    // change the folder.
    QSignalBlocker block(m_drives);
    const QString current = m_drives->currentText();
    m_drives->clear();
    try {
        for (const auto& d : library::listDrives())
            m_drives->addItem(themeIcon("drive-harddisk"), q(d));
    } catch (const Error& e) {
        emit message(q(e.what()));
    }
    if (m_drives->count() == 0) m_drives->addItem(themeIcon("drive-harddisk"), QStringLiteral("/"));
    // Found again by name, since a newly mounted drive can shift the positions.
    const int k = m_drives->findText(current);
    m_drives->setCurrentIndex(k >= 0 ? k : 0);
}

QString Picker::drive() const {
    return m_drives->currentText();
}

QString Picker::selectedFile() const {
    if (!m_files) return {};
    // Asks for the selection, not the current item, which can remain after clearSelection().
    const auto items = m_files->selectedItems();
    if (items.isEmpty()) return {};
    return items.front()->text();
}

QString Picker::selectedPath() const {
    const QString name = selectedFile();
    return name.isEmpty() ? QString() : joinPath(m_folder, name);
}

void Picker::onDriveChosen(int index) {
    // m_settingDrive is set while setFolder itself moves the box. Reacting then would fill the
    // lists twice, and would swap a path that is not a directory for the drive's root.
    if (index < 0 || m_settingDrive) return;
    const QString d = m_drives->itemText(index);
    const QString remembered = m_lastFolderOfDrive.value(d, d);
    // A drive whose remembered folder is gone falls back to its root.
    setFolder(QFileInfo(remembered).isDir() ? remembered : d);
}

void Picker::setDrive(const QString& mountPoint) {
    int k = m_drives->findText(mountPoint);
    if (k < 0) {
        refreshDrives();
        k = m_drives->findText(mountPoint);
    }
    if (k < 0) {
        emit message(QStringLiteral("Диск «%1» не найден").arg(mountPoint));
        return;
    }
    if (k == m_drives->currentIndex()) {
        onDriveChosen(k);  // choosing the same drive again still re-points the lists
    } else {
        m_drives->setCurrentIndex(k);  // runs onDriveChosen
    }
}

void Picker::setFolder(const QString& path) {
    // One spelling per folder, so that comparing with m_folder works: "/books/../music/" becomes
    // "/music". An empty path means the process's current directory.
    QString folder =
        QDir::cleanPath(QFileInfo(path.isEmpty() ? QDir::currentPath() : path).absoluteFilePath());
    if (folder != m_folder && m_files) m_files->clear();  // a new folder starts unselected
    m_folder = folder;
    const QString d = q(library::driveOf(folder.toStdString()));
    m_lastFolderOfDrive[d] = folder;
    int k = m_drives->findText(d);
    if (k < 0) {
        refreshDrives();
        k = m_drives->findText(d);
    }
    if (k >= 0 && k != m_drives->currentIndex()) {
        m_settingDrive = true;
        m_drives->setCurrentIndex(k);
        m_settingDrive = false;
    }
    // Needs the drive box already moved, as drive() gives the root to start from. On a new folder,
    // folderChanged goes out while the file list is still empty.
    fillFolders();
    emit folderChanged(m_folder);
    refreshFiles();
}

void Picker::fillFolders() {
    QSignalBlocker block(m_folders);
    m_folders->clear();
    // The way down from the drive's root: every folder above, then the current one.
    const QString root = drive().isEmpty() ? QStringLiteral("/") : drive();
    QStringList chain;
    QString p = m_folder;
    // Climbs from the folder to the root: "/media/usb/books/fiction" on drive "/media/usb" gives
    // three entries, root first. A folder outside the root is listed alone.
    while (true) {
        chain.prepend(p);
        if (p == root || p == QStringLiteral("/") || !p.startsWith(root)) break;
        const QString up = QFileInfo(p).path();
        if (up == p) break;
        p = up;
    }
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& f : chain) {
        // The first row shows its whole path, as fileName() of "/" is empty. In the example above
        // the subfolders, at depth 3, are indented by six spaces.
        const QString name = depth == 0 ? f : QFileInfo(f).fileName();
        auto* item = new QListWidgetItem(themeIcon("folder-open"), QString(depth * 2, ' ') + name,
                                         m_folders);
        item->setData(Qt::UserRole, f);
        current = item;
        ++depth;
    }
    try {
        for (const auto& sub : library::listFolders(m_folder.toStdString())) {
            auto* item = new QListWidgetItem(themeIcon("folder"), QString(depth * 2, ' ') + q(sub),
                                             m_folders);
            item->setData(Qt::UserRole, joinPath(m_folder, q(sub)));
        }
    } catch (const Error& e) {
        emit message(q(e.what()));
    }
    if (current) m_folders->setCurrentItem(current);
}

void Picker::refreshFiles() {
    if (!m_files) return;
    QSignalBlocker block(m_files);
    // Read before the clear, so that a file still present stays selected after the refill.
    const QString selected = selectedFile();
    m_files->clear();
    try {
        for (const auto& name : library::listFiles(m_folder.toStdString(), m_pattern.toStdString()))
            m_files->addItem(q(name));
    } catch (const Error& e) {
        emit message(q(e.what()));
    }
    if (!selected.isEmpty()) selectFile(selected);
}

bool Picker::selectFile(const QString& name) {
    if (!m_files) return false;
    QSignalBlocker block(m_files);
    const auto found = m_files->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) {
        // Otherwise the earlier file would stay selected and selectedFile() would still return it.
        m_files->clearSelection();
        return false;
    }
    m_files->setCurrentItem(found.front());
    found.front()->setSelected(true);
    return true;
}

}  // namespace vocarta::window
