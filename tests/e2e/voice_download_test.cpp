// vocarta-cli voices --download against a local HTTP server: a voice arrives whole, with
// progress and its size; a download cut off halfway, a settings file that is no voice's, a
// file that is no model and a missing voice leave nothing behind and keep the voice there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process_runner_posix.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// Serves a folder; a file with a NAME.cut beside it announces its whole size but sends half
// and closes the connection.
const char* const kServer = R"(import http.server, os, sys
root, portfile = sys.argv[1], sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = os.path.join(root, self.path.lstrip("/"))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        data = open(path, "rb").read()
        cut = os.path.isfile(path + ".cut")
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[: len(data) // 2] if cut else data)
        self.close_connection = True
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_port))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
)";

// Each test gets its own server process and temporary folder. Tests first put voices on the server
// with serve(), then fetch them with download() and look at the result through voiceFiles().
class VoiceDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here returns from SetUp before anything is started, and the test body does not
        // run.
        if (runCommand({"python3", "-c", "import http.server"}).exitCode != 0)
            GTEST_SKIP() << "python3 is not installed (it serves the test's voices)";
        writeFile(m_dir.file("server.py"), kServer);
        // The served folder need not exist yet: the server looks up a path when a request comes,
        // so voices can be added or replaced while it runs.
        m_pid = m_runner.start({"python3", m_dir.file("server.py"), root(), m_dir.file("port")});
        // Waits up to 500 * 10 ms = 5 seconds. The server writes the port under a temporary name
        // and renames it, so once the file exists the number in it is complete and the socket is
        // already bound.
        for (int i = 0; i < 500 && !fs::exists(m_dir.file("port")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(m_dir.file("port"))) << "the local server did not start";
        m_url = "http://127.0.0.1:" + readFile(m_dir.file("port")) + "/";
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed assertion in SetUp; m_pid is still -1 if no
        // server was started.
        if (m_pid > 0) m_runner.terminate(m_pid);
    }

    std::string root() const { return m_dir.file("served"); }
    std::string voices() const { return m_dir.file("voices"); }

    // Puts a voice on the server: LANG/LOCALE/SPEAKER/QUALITY/NAME.onnx(.json).
    std::string serve(const std::string& name, const std::string& model, const std::string& json) {
        // The name is cut at its first and last dash, so it needs two. For ru_RU-test-medium they
        // stand at 5 and 10: the locale is ru_RU, the speaker is the 10 - 5 - 1 = 4 characters
        // "test", the quality is medium, and the folder becomes ru/ru_RU/test/medium.
        const std::string locale = name.substr(0, name.find('-'));
        const std::string speaker =
            name.substr(name.find('-') + 1, name.rfind('-') - name.find('-') - 1);
        const fs::path dir = fs::path(root()) / locale.substr(0, 2) / locale / speaker /
                             name.substr(name.rfind('-') + 1);
        fs::create_directories(dir);
        writeFile((dir / (name + ".onnx")).string(), model);
        writeFile((dir / (name + ".onnx.json")).string(), json);
        // The model's path lets a test put further files beside it, such as a .cut marker. Serving
        // a name again overwrites its two files but leaves such extras.
        return (dir / (name + ".onnx")).string();
    }

    RunResult download(const std::string& name) {
        return runCommand({cliPath(), "voices", "--download", name, "--voices-dir", voices()}, {},
                          {"VOCARTA_VOICES_URL=" + m_url});
    }

    // Lists whatever is in the folder, so a partial download left behind shows up too. The error
    // code turns a missing folder into an empty list instead of an exception, and sorting is
    // needed because directory order is unspecified.
    std::vector<std::string> voiceFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(voices(), ec)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_dir;
    platform::PosixProcessRunner m_runner;
    int m_pid = -1;
    std::string m_url;
};

// The fill letter tells one served model from another. The size is 200001 bytes, and 200001 / 1024
// = 195.3, hence the 195 КБ in the expected messages.
std::string fakeModel(char fill) {
    return "\x08" + std::string(200000, fill);  // an ONNX model starts with its version field
}

TEST_F(VoiceDownload, AVoiceArrivesWholeWithProgressAndSize) {
    const std::string json = readFile(fixture("piper/ru_RU-test-medium.onnx.json"));
    const std::string served = serve("ru_RU-test-medium", fakeModel('a'), json);
    // On the server the card has the same name for any voice; the download must store it under the
    // voice's name, as the file list below expects.
    writeFile((fs::path(served).parent_path() / "MODEL_CARD").string(), "Licence: test\n");
    const RunResult r = download("ru_RU-test-medium");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Голос ru_RU-test-medium скачан в " + voices() + " (195 КБ)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("Скачиваю ru_RU-test-medium.onnx: 195 КБ из 195 КБ (100 %)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(voiceFiles(),
              (std::vector<std::string>{"ru_RU-test-medium.MODEL_CARD", "ru_RU-test-medium.onnx",
                                        "ru_RU-test-medium.onnx.json"}));
    EXPECT_EQ(readFile(voices() + "/ru_RU-test-medium.MODEL_CARD"), "Licence: test\n");
    EXPECT_EQ(readFile(voices() + "/ru_RU-test-medium.onnx"), fakeModel('a'));
    EXPECT_EQ(readFile(voices() + "/ru_RU-test-medium.onnx.json"), json);
}

TEST_F(VoiceDownload, WhatIsNotAWholeVoiceLeavesNothingAndKeepsTheVoiceThere) {
    const std::string json = readFile(fixture("piper/ru_RU-test-medium.onnx.json"));
    serve("ru_RU-test-medium", fakeModel('a'), json);
    // This good download puts the 'a' model in place, which the failing cases must not disturb. No
    // card is served here, so it also shows that a voice without one is accepted.
    ASSERT_EQ(download("ru_RU-test-medium").exitCode, 0);
    // The same voice again, now cut off halfway: the one there stays.
    const std::string served = serve("ru_RU-test-medium", fakeModel('b'), json);
    // The server now announces 200001 bytes for the 'b' model but sends 100000.
    writeFile(served + ".cut", "");
    serve("ru_RU-cut-medium", fakeModel('c'), json);
    // Unlike the voice above, this one has no earlier copy, so a cut download must leave no file
    // under its name.
    writeFile(
        served.substr(0, served.find("/ru/")) + "/ru/ru_RU/cut/medium/ru_RU-cut-medium.onnx.cut",
        "");
    // In these two voices one file is good and the other is not: first the settings are a web
    // page, then the model, which starts with '<' instead of the version byte.
    serve("ru_RU-notjson-medium", fakeModel('d'), "<html>not a voice</html>");
    serve("ru_RU-notonnx-medium", "<html>" + std::string(5000, 'x'), json);
    // The last two names must be refused as names, not reported as missing: one has no dashes, the
    // other holds a path step upwards.
    struct Case {
        std::string name, says;
    } cases[] = {
        {"ru_RU-test-medium", "Загрузка «ru_RU-test-medium.onnx» оборвалась"},
        {"ru_RU-cut-medium", "оборвалась"},
        {"ru_RU-notjson-medium", "Файл голоса «ru_RU-notjson-medium.onnx.json» не годится"},
        {"ru_RU-notonnx-medium", "не модель голоса ONNX"},
        {"ru_RU-missing-medium", "не найден"},
        {"missing", "Неверное имя нейронного голоса «missing»"},
        {"ru_RU-../x-medium", "Неверное имя"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = download(c.name);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The cases share one voices folder, so a file left by one of them would fail the later
        // ones too.
        EXPECT_EQ(voiceFiles(), (std::vector<std::string>{"ru_RU-test-medium.onnx",
                                                          "ru_RU-test-medium.onnx.json"}));
    }
    // Had the cut download replaced the voice, the bytes would be 'b' here, which the file names
    // alone could not show.
    EXPECT_EQ(readFile(voices() + "/ru_RU-test-medium.onnx"), fakeModel('a'));
}

}  // namespace
}  // namespace vocarta::testing
