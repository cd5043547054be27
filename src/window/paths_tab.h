#pragma once
// The "Пути" tab: the working-folder, encoder and dictionary pickers, the settings buttons,
// the version label and the picture. Only widgets.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace vocarta::window {

class PathsTab : public QWidget {
    Q_OBJECT
  public:
    explicit PathsTab(QWidget* parent = nullptr);

    QGroupBox* Frame3;
    QComboBox* Drive2;
    QListWidget* Dir2;
    QGroupBox* Frame8;
    QPushButton* Command3;
    QPushButton* Command2;
    QGroupBox* Frame5;
    QComboBox* Drive4;
    QListWidget* Dir4;
    QListWidget* File4;
    QGroupBox* Frame6;
    QComboBox* Drive5;
    QListWidget* Dir5;
    QListWidget* File5;
    QLabel* Label1;
    QFrame* Picture1;
    QLabel* Image1;
};

}  // namespace vocarta::window
