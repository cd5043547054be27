#include "window/paths_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

#include "window/widget_helpers.h"

namespace vocarta::window {

namespace {

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

void fillPicker(QGroupBox* frame, QComboBox* drive, QListWidget* dir, QListWidget* file) {
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(drive);
    v->addWidget(dir, 3);
    if (file) v->addWidget(file, 2);
}

}  // namespace

PathsTab::PathsTab(QWidget* parent) : QWidget(parent) {
    Frame3 = makeGroup("Frame3", QStringLiteral("Рабочий каталог"),
                       QStringLiteral("Здесь будет сформированы *.bat файл и папка  с названиями "
                                      "идентичными обрабатываемому файлу "));
    Drive2 = named(new QComboBox, "Drive2");
    Dir2 = named(new QListWidget, "Dir2");
    fillPicker(Frame3, Drive2, Dir2, nullptr);

    Frame5 = makeGroup("Frame5", QStringLiteral("Где MP3 компрессор Lame?"),
                       QStringLiteral("Укажите на программу Lame.exe"));
    Drive4 = named(new QComboBox, "Drive4");
    Dir4 = named(new QListWidget, "Dir4");
    File4 = named(new QListWidget, "File4");
    fillPicker(Frame5, Drive4, Dir4, File4);

    Frame6 = makeGroup("Frame6", QStringLiteral("Какой использовать словарь?"),
                       QStringLiteral("Выделите словарь"));
    Drive5 = named(new QComboBox, "Drive5");
    Dir5 = named(new QListWidget, "Dir5");
    File5 = named(new QListWidget, "File5");
    fillPicker(Frame6, Drive5, Dir5, File5);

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
}

}  // namespace vocarta::window
