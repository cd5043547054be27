// A book in an e-book format in the window's library: it shows its preview, size and
// sounding time as its imported text has them, and starts.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <filesystem>

#include "import/book_import.h"
#include "platform/process_runner_posix.h"
#include "support/test_support.h"
#include "text/human_units.h"
#include "text/plural.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(WindowEbook, Fb2ShowsItsTextAndStarts) {
    qtApp();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    std::string body = "<body><section><title><p>Глава первая</p></title>";
    for (int k = 0; k < 30; ++k)
        body += "<p>Он шёл по дороге и думал о том, как хорошо было бы вернуться домой.</p>";
    writeFile(lib.file("kniga.fb2"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook "
              "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
              "<book-title>Книга</book-title></title-info></description>" +
                  body + "</section></body></FictionBook>");
    writeCopyEncoder(tools.str());

    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto shown = showWindow({&engine, &runner, &shutdown});
    window::MainWindow& w = *shown;
    ASSERT_TRUE(chooseBookForRun(w, lib, work, tools, QStringLiteral("kniga.fb2")));

    // The preview, size and sounding time are those of the text the conversion will read.
    auto* preview = child<QListWidget>(w, "bookPreview");
    ASSERT_GE(preview->count(), 3);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("Глава первая"));
    EXPECT_EQ(preview->item(1)->text(), QString());
    const std::string imported = import::importedText(import::importBook(lib.file("kniga.fb2")));
    // The size is the e-book file's; the tooltip tells that of the text too.
    const auto fileSize = static_cast<std::int64_t>(fs::file_size(lib.file("kniga.fb2")));
    const std::string point = QLocale().decimalPoint().toStdString();
    EXPECT_EQ(child<QLineEdit>(w, "fileSizeBox")->text().toStdString(),
              text::sizeInUnits(fileSize, point));
    EXPECT_EQ(child<QLineEdit>(w, "fileSizeBox")->toolTip().toStdString(),
              text::countRu(fileSize, "байт", "байта", "байт") + "; текст для озвучивания — " +
                  text::sizeInUnits(imported.size(), point));
    EXPECT_NE(imported.size(), static_cast<std::size_t>(fileSize));
    EXPECT_NE(imported.size(), fileSize);
    EXPECT_FALSE(child<QLineEdit>(w, "listeningTimeBox")->text().isEmpty());

    QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"),
                      Qt::LeftButton);                                        // save the settings
    QTest::mouseClick(child<QPushButton>(w, "startButton"), Qt::LeftButton);  // start
    const fs::path book = work.path() / "kniga";
    EXPECT_EQ(readFile((book / "kniga.txt").string()), imported);
    EXPECT_TRUE(fs::exists(book / "kniga.meta.json"));
    EXPECT_TRUE(fs::exists(book / "0001.mp3"));
    EXPECT_FALSE(w.runInProgress());
}

}  // namespace
}  // namespace vocarta::testing
