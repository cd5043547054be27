// Which encoders a run puts before the user: one a settings file names that is not the lame on
// PATH. The PATH of these tests is a folder of their own with a "lame" of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "conversion/encoder_command.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::conversion {
namespace {

namespace fs = std::filesystem;
using testing::ScopedCwd;
using testing::TempDir;
using testing::writeFile;

// PATH set to `dirs` while it lives.
class ScopedPath {
  public:
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable is changed.
    explicit ScopedPath(const std::string& dirs) {
        if (const char* p = std::getenv("PATH")) m_old = p;
        ::setenv("PATH", dirs.c_str(), 1);
    }
    // The environment belongs to the whole process, so without this the tests that run later would
    // look for programs in the temporary folder.
    ~ScopedPath() { ::setenv("PATH", m_old.c_str(), 1); }
    // A copy would put the old PATH back when it is destroyed, while the first object is still
    // meant to hold the new one.
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

  private:
    std::string m_old;
};

// The name may contain folders, which are created first. Mode 0755 matters because a freshly
// written file normally has no execute permission. The script itself does nothing and exits with
// success.
std::string writeProgram(const TempDir& d, const std::string& name) {
    const std::string path = d.file(name);
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// Consent takes three things together: the settings file named the encoder, the program exists,
// and it is a different file from the lame on PATH. The rows drop one condition at a time.
TEST(EncoderConsent, OnlyASettingsFileEncoderOtherThanTheLameOnPathNeedsIt) {
    TempDir d;
    const std::string lame = writeProgram(d, "bin/lame");
    const std::string other = writeProgram(d, "tools/evil.sh");
    const std::string copy = writeProgram(d, "tools/lame");  // called lame, but another file
    fs::create_symlink(lame, d.file("tools/lame-link"));
    // PATH holds only bin, so a lame installed on the machine cannot be found and tools is reached
    // only by naming it. Both guards are declared after the folder and so are undone before it is
    // destroyed.
    ScopedPath path(d.file("bin"));
    // The relative row "tools/evil.sh" depends on this working directory; its expected program is
    // the absolute path.
    ScopedCwd cwd(d.path());

    struct Case {
        const char* what;
        std::string configured;
        EncoderSource source;
        bool needsConsent;
        // The path that would be run, empty when the named file does not exist.
        std::string program;
    };
    // Files are compared by what they are, not by name: the link counts as the lame on PATH, the
    // copy called lame does not. The reported path is tidied (bin/../bin/lame becomes bin/lame),
    // but a link keeps its own path.
    const std::vector<Case> cases = {
        {"none named", "", EncoderSource::None, false, lame},
        {"the lame on PATH by name", "lame", EncoderSource::SettingsFile, false, lame},
        {"the lame on PATH by its path", lame, EncoderSource::SettingsFile, false, lame},
        {"the same lame by a longer path", d.file("bin/../bin/lame"), EncoderSource::SettingsFile,
         false, lame},
        {"a link to the lame on PATH", d.file("tools/lame-link"), EncoderSource::SettingsFile,
         false, d.file("tools/lame-link")},
        {"another program", other, EncoderSource::SettingsFile, true, other},
        {"another program, relative", "tools/evil.sh", EncoderSource::SettingsFile, true, other},
        {"another file called lame", copy, EncoderSource::SettingsFile, true, copy},
        {"another program the user chose", other, EncoderSource::User, false, other},
        {"a program that is not there", d.file("tools/gone"), EncoderSource::SettingsFile, false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EncoderCheck check = checkEncoder(c.configured, c.source);
        EXPECT_EQ(check.needsConsent, c.needsConsent);
        EXPECT_EQ(check.program, c.program);
        // The lame on PATH is reported in every row, even when the configured program is missing.
        EXPECT_EQ(check.defaultEncoder, lame);
    }
}

// The texts name the whole path; a no runs the lame on PATH, or nothing without one.
TEST(EncoderConsent, QuestionNoticeAndTheAnswerNo) {
    TempDir d;
    const std::string lame = writeProgram(d, "bin/lame");
    const std::string other = writeProgram(d, "tools/evil.sh");
    {
        // The inner block ends this PATH before the second one is set further down.
        ScopedPath path(d.file("bin"));
        const EncoderCheck c = checkEncoder(other, EncoderSource::SettingsFile);
        ASSERT_TRUE(c.needsConsent);
        const std::string question = encoderConsentQuestion(c);
        EXPECT_NE(
            question.find("Файл настроек называет MP3-кодировщиком программу «" + other + "»"),
            std::string::npos)
            << question;
        EXPECT_NE(question.find("«Нет» — озвучить с lame из PATH («" + lame + "»)"),
                  std::string::npos)
            << question;
        EXPECT_EQ(settingsEncoderNotice(c), "Кодировщик из файла настроек: " + other);
        const DeclinedEncoder no = declineEncoder(c);
        EXPECT_EQ(no.program, lame);
        EXPECT_NE(no.message.find("«" + other + "» из файла настроек не запущен"),
                  std::string::npos)
            << no.message;
    }
    ScopedPath path(d.file("tools"));  // no lame here
    const EncoderCheck c = checkEncoder(other, EncoderSource::SettingsFile);
    ASSERT_TRUE(c.needsConsent);
    // Without a lame on PATH the default is an empty string, and the wording of the "no" answer in
    // the question changes with it.
    EXPECT_EQ(c.defaultEncoder, "");
    EXPECT_NE(encoderConsentQuestion(c).find("«Нет» — озвучка не начнётся"), std::string::npos);
    try {
        // With no default to fall back on, declining has to throw. FAIL returns from the test and
        // does not throw, so the handler below sees only errors from this call.
        declineEncoder(c);
        FAIL() << "a no without lame on PATH must not run anything";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Озвучка не начата"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace vocarta::conversion
