#pragma once
// Picker: a drive list, a folder list and (optionally) a file list that follow each other.
//
// A drive is a mount point; the folder list shows the way from the drive's root down to the
// current folder, then its subfolders; the file list shows the current folder's files that
// match the pattern. Changes cascade drive -> folder -> files whether they come from the
// user or from code (the settings load), as the lists of the original program did. What
// the lists hold comes from library/picker.h; this class only shows it.
#include <QComboBox>
#include <QHash>
#include <QListWidget>
#include <QObject>
#include <QString>

namespace vocarta::window {

class Picker : public QObject {
    Q_OBJECT
  public:
    // `files` may be null (the working-folder picker has no file list).
    Picker(QComboBox* drives, QListWidget* folders, QListWidget* files, QString pattern,
           QObject* parent = nullptr);

    QString drive() const;
    QString folder() const { return m_folder; }
    QString selectedFile() const;  // empty when none is selected
    // Folder + "/" + selected file, or empty.
    QString selectedPath() const;

    // The drive's remembered folder (its root the first time) is shown.
    void setDrive(const QString& mountPoint);
    // Shows `path`; its drive follows. A folder that cannot be read keeps the lists usable
    // and says why through message().
    void setFolder(const QString& path);
    // Selects `name` in the file list without counting as a click; false when not listed.
    bool selectFile(const QString& name);
    void refreshFiles();
    void refreshDrives();

  signals:
    void folderChanged(const QString& folder);
    void fileClicked(const QString& name);
    void message(const QString& text);

  private:
    void fillFolders();
    void onDriveChosen(int index);

    QComboBox* m_drives;
    QListWidget* m_folders;
    QListWidget* m_files;
    QString m_pattern;
    QString m_folder;
    QHash<QString, QString> m_lastFolderOfDrive;
    bool m_settingDrive = false;
};

// Folder + "/" + name without doubling the "/" of a root.
QString joinPath(const QString& folder, const QString& name);

}  // namespace vocarta::window
