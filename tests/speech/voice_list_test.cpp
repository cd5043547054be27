// The one voice list: eSpeak's Russian voices, then the neural voices of the voices folder.
#include "speech/voice_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "speech/espeak_engine.h"
#include "support/test_support.h"

namespace vocarta::speech {
namespace {

namespace fs = std::filesystem;
using namespace vocarta::testing;
using conversion::VoiceEngine;

// A voices folder with the test voice's settings under `names`; the models are dummies,
// since listing reads only the settings.
void addVoice(const TempDir& d, const std::string& name, const std::string& json) {
    // The model and its settings pair up by name: the settings file is the model's full name with
    // ".json" added.
    writeFile(d.file(name + ".onnx"), "dummy");
    writeFile(d.file(name + ".onnx.json"), json);
}

// Two complete voices are mixed with four kinds of incomplete ones: a model without settings,
// settings without a model, settings that are not JSON, and a folder named like a model. Only the
// complete ones may be listed, and the broken ones must be passed over without an exception.
TEST(VoiceList, InstalledNeuralVoicesWithNamesSourceAndLicence) {
    const std::string json = readFile(fixture("piper/ru_RU-test-medium.onnx.json"));
    TempDir d;
    addVoice(d, "ru_RU-irina-medium", json);
    addVoice(d, "en_US-ljspeech-medium", json);
    writeFile(d.file("ru_RU-irina-medium.MODEL_CARD"),
              "# Model card for irina (medium)\n\n* Language: ru_RU\n\n## Dataset\n\n"
              "* URL: https://example.org/irina\n* License: CC-BY 4.0\n");
    writeFile(d.file("ru_RU-denis-medium.onnx"), "no settings: not a voice");
    writeFile(d.file("ru_RU-dmitri-medium.onnx.json"), json);  // no model
    addVoice(d, "ru_RU-broken-medium", "{not json");
    fs::create_directory(d.path() / "folder.onnx");

    // The Russian voice was added first, yet the English one is expected first: the order must not
    // depend on how the files were created.
    const auto voices = installedNeuralVoices(d.str());
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].id, "piper:en_US-ljspeech-medium");
    EXPECT_EQ(voices[0].shownName, "en_US-ljspeech-medium (нейросеть)");
    EXPECT_EQ(voices[0].engine, VoiceEngine::Neural);
    EXPECT_EQ(voices[0].source, "test") << "the settings' dataset";
    EXPECT_EQ(voices[1].id, "piper:ru_RU-irina-medium");
    // A known speaker gets a Russian name, while ljspeech above keeps its file name.
    EXPECT_EQ(voices[1].shownName, "Ирина (нейросеть)");
    EXPECT_EQ(voices[1].licence, "CC-BY 4.0") << "from the model card";
    EXPECT_EQ(voices[1].source, "test");

    // A voices folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(installedNeuralVoices(d.file("none")).empty());
}

TEST(VoiceList, EspeakVoicesFirstThenTheNeuralOnes) {
    TempDir d;
    addVoice(d, "ru_RU-irina-medium", readFile(fixture("piper/ru_RU-test-medium.onnx.json")));
    EspeakEngine engine;
    engine.initialise();
    const auto& voices = registerVoices(engine, d.str());
    // One neural voice was added, hence the one on top of eSpeak's own count.
    ASSERT_EQ(voices.size(), static_cast<std::size_t>(engine.engineCount() + 1));
    EXPECT_EQ(voices[0].id, "espeak:ru");
    EXPECT_EQ(voices[0].shownName, engine.engineName(1));
    // The engine numbers its voices from 1 and the list from 0, so voice n sits at index n - 1.
    for (int n = 1; n <= engine.engineCount(); ++n) {
        EXPECT_EQ(voices[n - 1].id, "espeak:" + engine.voiceName(n));
        EXPECT_EQ(voices[n - 1].engine, VoiceEngine::Espeak);
    }
    EXPECT_EQ(voices.back().id, "piper:ru_RU-irina-medium");
    // Compares addresses: registerVoices must return the shared list itself, not an equal copy.
    EXPECT_EQ(&conversion::knownVoices(), &voices);
    // The known voices outlive this test, so they are emptied lest later tests in the same process
    // see a voice whose folder is gone.
    conversion::setKnownVoices({});
}

}  // namespace
}  // namespace vocarta::speech
